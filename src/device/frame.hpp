// Where the transfers stage their reports and frames.
#pragma once

#include <zhid/device.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zhid {

// The staging area of one send-side call (writes, feature and output reports, input report
// requests), on the caller's stack: threads that send on one object at the same time never
// share bytes, and a reader, which stages in the object's receive buffer, shares none.
using SendStage = std::array<std::uint8_t, ZHID::ZUSBDevice::bufferSize>;

// A zeroed frame: in the given staging area where it fits, else on the heap.
class Frame {
 public:
  Frame(std::array<std::uint8_t, ZHID::ZUSBDevice::bufferSize>& staging, std::size_t size) {
    if (size <= staging.size()) {
      bytes_ = staging.data();
      std::memset(bytes_, 0, size);
    } else {
      heap_.assign(size, 0);
      bytes_ = heap_.data();
    }
  }
  std::uint8_t* data() { return bytes_; }

 private:
  std::uint8_t* bytes_ = nullptr;
  std::vector<std::uint8_t> heap_;
};

}  // namespace zhid
