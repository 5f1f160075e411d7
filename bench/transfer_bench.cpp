// Prints the cost of the device object's transfers over the simulated platform: time
// per call and heap allocations per call (report transfers and full packages stage in
// the object's own buffers and should allocate nothing).
#include <zhid/device.hpp>

#include "sim_platform.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <vector>

namespace {
std::size_t allocations = 0;
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Discards the console lines, which are not what is measured.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

template <typename Call>
void measure(const char* name, int iterations, Call call) {
  sim::world().transfers.clear();
  sim::world().transfers.reserve(static_cast<std::size_t>(iterations) * 8);
  const std::size_t before = allocations;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < iterations; ++i) call();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Each recorded transfer costs the simulated platform one allocation of its own.
  std::size_t recorded = 0;
  for (const sim::Transfer& t : sim::world().transfers) recorded += t.bytes.empty() ? 0 : 1;
  const std::size_t made = allocations - before - recorded;
  const double ns = std::chrono::duration<double, std::nano>(elapsed).count() / iterations;
  std::printf("%-34s %10.1f ns/call %8.2f allocations/call\n", name, ns,
              static_cast<double>(made) / iterations);
}

}  // namespace

int main() {
  sim::Device d = sim::device("\\\\?\\hid#bench", 0x1234, 1, 1, 0xFF00, 65, 65, 65);
  d.featureValueCaps = {sim::valueCap(2)};
  sim::world().devices = {d};

  Discard discard;
  std::streambuf* console = std::cout.rdbuf(&discard);
  ZHID::ZUSBDevice device;
  if (!device.initDevice(0x1234, 1, 1, 0xFF00, 0)) return 1;

  std::vector<std::uint8_t> payload(1024, 0x5A), buffer(2048);
  const int n = 20000;
  measure("sendFeature (64 bytes)", n, [&] { device.sendFeature(payload.data(), 64); });
  measure("sendOutputReport (64 bytes)", n, [&] { device.sendOutputReport(2, payload.data(), 64); });
  measure("writeDataByPackage (1008 B, P=63)", n / 10,
          [&] { device.writeDataByPackage(payload.data(), 1008, 63); });
  measure("writeDataByPackage (1000 B, P=63)", n / 10,
          [&] { device.writeDataByPackage(payload.data(), 1000, 63); });
  measure("writeDataByReportId (64 bytes)", n, [&] {
    std::uint32_t written = 0;
    device.writeDataByReportId(payload.data(), 64, written);
  });
  std::cout.rdbuf(console);
  return 0;
}
