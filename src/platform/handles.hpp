// Owners of platform resources, so every exit path releases them.
#pragma once

#include "platform/platform.hpp"

#include <memory>
#include <utility>

namespace zhid::platform {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }

  bool valid() const { return handle_ != invalidHandle(); }
  Handle get() const { return handle_; }
  Handle release() { return std::exchange(handle_, invalidHandle()); }
  void reset(Handle handle = invalidHandle()) {
    if (valid()) close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = invalidHandle();
};

struct DeviceSetCloser {
  void operator()(void* set) const { closeHidInterfaces(set); }
};
// Holds a valid set only: an invalid one is never stored.
using UniqueDeviceSet = std::unique_ptr<void, DeviceSetCloser>;

struct PreparsedFreer {
  void operator()(void* preparsed) const { freePreparsedData(preparsed); }
};
using UniquePreparsed = std::unique_ptr<void, PreparsedFreer>;

struct BlockReleaser {
  void operator()(unsigned char* block) const { release(block); }
};
using UniqueBlock = std::unique_ptr<unsigned char, BlockReleaser>;

}  // namespace zhid::platform
