// The fuzz target's shared pieces: the input's picks, guarded caller buffers, the state
// of one sequence, and findings, which print the call and the sequence and abort.
#pragma once

#include <zhid/device.hpp>
#include <zhid/zhid.h>

#include "sim_platform.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

// Prints the finding with the calls of the sequence so far and aborts.
[[noreturn]] void finding(const std::string& what);
// Names the call about to run; findings name it.
void calling(std::string call);
std::uint64_t callsMade();

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : fdp_(data, size) {}
  bool empty() { return fdp_.remaining_bytes() == 0; }
  bool chance(unsigned inEight) { return fdp_.ConsumeIntegralInRange<unsigned>(0, 7) < inEight; }
  template <typename T>
  T in(T low, T high) { return fdp_.ConsumeIntegralInRange<T>(low, high); }
  std::uint8_t byte() { return fdp_.ConsumeIntegral<std::uint8_t>(); }
  std::vector<std::uint8_t> bytes(std::size_t n);
  // A transfer length: a boundary of the staging buffers or of 32 bits, or any to 4100.
  std::uint32_t length();
  // A report length of the capabilities: a boundary, or any to 4096.
  std::uint16_t reportLength();

 private:
  FuzzedDataProvider fdp_;
};

// A caller's buffer with guard bytes on both sides; null when asked for one of none.
class Guarded {
 public:
  Guarded(std::size_t size, std::uint8_t fill, bool nullWhenEmpty = false);
  std::uint8_t* data() { return null_ ? nullptr : storage_.data() + guard; }
  std::size_t size() const { return size_; }
  std::vector<std::uint8_t> contents() const;
  // A finding when the callee wrote outside the buffer.
  void check() const;

 private:
  static constexpr std::size_t guard = 32;
  static constexpr std::uint8_t guardByte = 0xA5;
  std::vector<std::uint8_t> storage_;
  std::size_t size_;
  bool null_;
};

// What one sequence holds: device objects of both interfaces and raw handles.
struct Held {
  std::vector<std::unique_ptr<ZHID::ZUSBDevice>> objects;
  std::vector<ZHidDevice*> flats;
  std::vector<ZHidRawHandle> raws;
};

sim::World makeWorld(Input& in);
void classCall(Input& in, Held& held);
void flatCall(Input& in, Held& held);

// The handles the held objects account for; the rest would be leaks.
int handlesAccountedFor(const Held& held);
// The most preparsed records the held objects may keep: one a running object, for its
// by-ID transfers and usage calls.
int preparsedAccountedFor(const Held& held);
// The simulated device a path opens, or null.
sim::Device* deviceAt(const std::string& path);

}  // namespace fuzz
