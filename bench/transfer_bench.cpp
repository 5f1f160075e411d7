// Prints the cost of the library's own code per transfer over the simulated platform:
// time and heap allocations per call, both directions, class and flat interfaces.
// Report transfers should allocate nothing (the tests hold them to it); the figures here
// are for comparing builds, on an optimised one.
#include <zhid/device.hpp>
#include <zhid/zhid.h>

#include "heap_hooks.hpp"
#include "sim_platform.hpp"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

// The simulated standard output: discarded, not measured.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

sim::Device& simDevice() { return sim::world().devices[0]; }

template <typename Call>
void measure(const char* name, int iterations, Call call) {
  // Reads are scripted ahead: each read call takes one (packages take several).
  simDevice().reads.assign(static_cast<std::size_t>(iterations) * 4, sim::Read{std::vector<std::uint8_t>(65, 2)});
  const std::size_t before = heap::allocations();
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  for (int i = 0; i < iterations; ++i) ok = call() && ok;
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const std::size_t made = heap::allocations() - before;
  const double ns = std::chrono::duration<double, std::nano>(elapsed).count() / iterations;
  std::printf("%-40s %9.1f ns/call %7.2f allocations/call%s\n", name, ns,
              static_cast<double>(made) / iterations, ok ? "" : "  (calls failed)");
}

}  // namespace

int main() {
  sim::Device d = sim::device("\\\\?\\hid#bench", 0x1234, 1, 1, 0xFF00, 65, 65, 65);
  d.featureValueCaps = {sim::valueCap(2)};
  d.featureReply = std::vector<std::uint8_t>(65, 1);
  d.inputReply = std::vector<std::uint8_t>(65, 1);
  sim::world().devices = {d};
  sim::world().keepRecords = false;  // the simulation's own records are not the library's cost

  Discard discard;
  std::streambuf* console = std::cout.rdbuf(&discard);
  std::printf("library code per call over the simulated platform (lines discarded)\n");
  {
    ZHID::ZUSBDevice device;
    if (!device.initDevice(0x1234, 1, 1, 0xFF00, 0)) return 1;
    ZHidDevice* flat = reinterpret_cast<ZHidDevice*>(&device);  // what the flat functions hand out

    std::vector<std::uint8_t> payload(1024, 0x5A), buffer(2048);
    std::uint32_t count = 0;
    const int n = 20000;
    measure("sendFeature (64 bytes)", n, [&] { return device.sendFeature(payload.data(), 64); });
    measure("readFeature (64 bytes)", n, [&] { return device.readFeature(buffer.data()); });
    measure("sendOutputReport (64 bytes)", n, [&] { return device.sendOutputReport(2, payload.data(), 64); });
    measure("readInputReport (65 bytes)", n, [&] { return device.readInputReport(2, buffer.data(), 65); });
    measure("writeData (65 bytes)", n, [&] { return device.writeData(payload.data(), 65, count); });
    measure("readData (65 bytes)", n, [&] { return device.readData(buffer.data(), 65, count); });
    measure("writeDataByReportId (64 bytes)", n,
            [&] { return device.writeDataByReportId(payload.data(), 64, count); });
    measure("readDataByReportId (64 bytes)", n, [&] { return device.readDataByReportId(buffer.data(), 64, count); });
    measure("writeDataByPackage (1008 B, P=63)", n / 10,
            [&] { return device.writeDataByPackage(payload.data(), 1008, 63); });
    measure("writeDataByPackage (1000 B, P=63)", n / 10,
            [&] { return device.writeDataByPackage(payload.data(), 1000, 63); });
    measure("readDataByPackage (4 x 63 B)", n / 4, [&] { return device.readDataByPackage(buffer.data(), 63, 4); });
    measure("flat sendFeature (64 bytes)", n, [&] { return sendFeature(flat, payload.data(), 64); });
    measure("flat readFeature (64 bytes)", n, [&] { return readFeature(flat, buffer.data(), &count); });
    measure("flat sendOutputReport (64 bytes)", n, [&] { return sendOutputReport(flat, 2, payload.data(), 64); });
    measure("flat readInputReport (65 bytes)", n, [&] { return readInputReport(flat, 2, buffer.data(), 65); });
    measure("flat writeData (65 bytes)", n, [&] { return writeData(flat, payload.data(), 65, &count); });
    measure("flat readData (65 bytes)", n, [&] { return readData(flat, buffer.data(), 65, &count); });
  }
  std::cout.rdbuf(console);
  return 0;
}
