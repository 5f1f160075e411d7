/*
 * Turns fuzzer input into lengths and buffers, and stops the run when a rule is broken. Callers
 * name each call before making it, so a finding can print the sequence that led to it. Guarded
 * buffers report through the same path when bytes around them change. The two counting functions
 * work out from the held objects how many handles and preparsed data blocks should be open.
 */
#include "harness.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

std::vector<std::string> sequence;
// Keeps growing when the sequence is cleared, so it totals the whole run.
std::uint64_t calls = 0;

bool samePath(const std::string& a, const std::string& b) {
  // The size test must come first, as std::equal reads as many characters from b as a has. Only
  // ASCII letters are folded.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

void finding(const std::string& what) {
  std::fprintf(stderr, "zhid_fuzz finding: %s\n  in the sequence:\n", what.c_str());
  for (const std::string& call : sequence) std::fprintf(stderr, "    %s\n", call.c_str());
  // Never returns, so code after a failed check does not run.
  std::abort();
}

void calling(std::string call) {
  // An empty name starts a new sequence and is not counted as a call.
  if (call.empty()) {
    sequence.clear();
    return;
  }
  ++calls;
  sequence.push_back(std::move(call));
}

std::uint64_t callsMade() { return calls; }

std::vector<std::uint8_t> Input::bytes(std::size_t n) {
  std::vector<std::uint8_t> result = fdp_.ConsumeBytes<std::uint8_t>(n);
  result.resize(n, 0x5C);  // a short input still gives whole buffers
  return result;
}

std::uint32_t Input::length() {
  static constexpr std::uint32_t edges[] = {0,    1,    2,    4,    7,    8,    9,    63,
                                            64,   65,   2046, 2047, 2048, 2049, 4095, 4096,
                                            0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  if (chance(5)) return edges[in<std::size_t>(0, std::size(edges) - 1)];
  return in<std::uint32_t>(0, 4100);
}

std::uint16_t Input::reportLength() {
  static constexpr std::uint16_t edges[] = {0, 1, 2, 8, 9, 64, 65, 2047, 2048, 2049, 4096, 65535};
  if (chance(5)) return edges[in<std::size_t>(0, std::size(edges) - 1)];
  return in<std::uint16_t>(0, 4096);
}

// The caller's bytes lie between two guard areas, which exist even at size 0.
Guarded::Guarded(std::size_t size, std::uint8_t fill, bool nullWhenEmpty)
    : storage_(size + 2 * guard, guardByte), size_(size), null_(nullWhenEmpty && size == 0) {
  std::fill_n(storage_.begin() + guard, size, fill);
}

std::vector<std::uint8_t> Guarded::contents() const {
  return {storage_.begin() + guard, storage_.begin() + guard + size_};
}

void Guarded::check() const {
  auto intact = [](auto first, auto last) {
    return std::all_of(first, last, [](std::uint8_t b) { return b == guardByte; });
  };
  if (!intact(storage_.begin(), storage_.begin() + guard) ||
      !intact(storage_.end() - guard, storage_.end()))
    finding("a write outside the caller's buffer of " + std::to_string(size_) + " bytes");
}

sim::Device* deviceAt(const std::string& path) {
  for (sim::Device& device : sim::world().devices)
    if (samePath(device.path, path)) return &device;
  // Null means no match. A found pointer points into the world's own list and lasts only while
  // that list is unchanged.
  return nullptr;
}

int handlesAccountedFor(const Held& held) {
  const auto invalid = INVALID_HANDLE_VALUE;
  // A flat device counts as two handles and a raw one as one; objects count only the handles they
  // have open. Two flats, one raw and an object with one open handle give 2 * 2 + 1 + 1 = 6.
  int count = static_cast<int>(2 * held.flats.size() + held.raws.size());
  for (const auto& object : held.objects)
    count += (object->getWriteHandle() != invalid) + (object->getReadHandle() != invalid);
  return count;
}

int preparsedAccountedFor(const Held& held) {
  int count = 0;
  // The cast relies on a flat pointer being the address of a ZUSBDevice. Raw handles add nothing
  // here.
  for (ZHidDevice* device : held.flats) count += reinterpret_cast<ZHID::ZUSBDevice*>(device)->isWork();
  for (const auto& object : held.objects) count += object->isWork();
  return count;
}

}  // namespace fuzz
