// Random simulated devices: identifiers that collide, report lengths at and beyond the
// staging buffers, up to 20 value capabilities, product strings of any length, faults.
#include "harness.hpp"

namespace fuzz {

namespace {

std::string pathFor(Input& in, std::size_t index) {
  std::string path = "\\\\?\\hid#vid_7a01&pid_000" + std::to_string(index);
  if (in.chance(1)) path += std::string(in.in<std::size_t>(1, 300), 'x');  // beyond a record
  if (in.chance(1)) path[6] = 'I';                                         // listed in upper case
  return path;
}

std::vector<std::uint16_t> product(Input& in) {
  std::vector<std::uint16_t> units(in.in<std::size_t>(0, 70));  // 64 and more: no terminator
  for (std::uint16_t& unit : units) unit = in.chance(1) ? in.in<std::uint16_t>(0, 0xFFFF) : 'a';
  return units;
}

sim::Device randomDevice(Input& in, std::size_t index) {
  sim::Device d = sim::device(pathFor(in, index), in.chance(6) ? 0x7A01 : in.byte(),
                              in.in<std::uint16_t>(1, 3), in.in<std::uint16_t>(1, 2), 0xFF00,
                              in.reportLength(), in.reportLength(), in.reportLength());
  d.caps.NumberFeatureValueCaps = in.in<std::uint16_t>(0, 20);
  d.featureValueCaps.resize(in.chance(2) ? 0 : in.in<std::size_t>(1, 20));
  for (HIDP_VALUE_CAPS& cap : d.featureValueCaps) cap = sim::valueCap(in.byte());
  d.product = product(in);
  d.failDetailSize = in.chance(0) || in.in<int>(0, 63) == 0;
  d.failDetailFetch = in.in<int>(0, 63) == 0;
  d.failOpen = in.in<int>(0, 31) == 0;
  if (in.in<int>(0, 15) == 0) d.failOpenAccess = {in.chance(4) ? 0x80000000u : 0x0012019Fu};
  d.failAttributes = in.in<int>(0, 31) == 0;
  d.failPreparsed = in.in<int>(0, 31) == 0;
  d.invalidPreparsed = in.in<int>(0, 31) == 0;
  d.failCaps = in.in<int>(0, 31) == 0;
  for (int op = 0; op < 6; ++op)
    if (in.in<int>(0, 15) == 0) d.failing.insert(static_cast<sim::Op>(op));
  d.errorCode = in.in<std::uint32_t>(0, 0xFFFF);
  d.featureReply = in.bytes(in.chance(6) ? in.in<std::size_t>(0, 70) : in.in<std::size_t>(0, 4100));
  d.inputReply = in.bytes(in.chance(6) ? in.in<std::size_t>(0, 70) : in.in<std::size_t>(0, 4100));
  for (std::size_t n = in.in<std::size_t>(0, 8); n > 0; --n)
    d.reads.push_back({in.bytes(in.chance(6) ? in.in<std::size_t>(0, 70) : in.in<std::size_t>(0, 4100)),
                       !in.chance(1)});
  if (in.chance(2)) d.writeDone = in.length();
  d.writesBeforeFailure = in.chance(6) ? -1 : in.in<int>(0, 3);
  return d;
}

}  // namespace

sim::World makeWorld(Input& in) {
  sim::World w;
  for (std::size_t n = in.in<std::size_t>(0, 4), i = 0; i < n; ++i)
    w.devices.push_back(randomDevice(in, i));
  w.failDeviceSet = in.in<int>(0, 31) == 0;
  w.failAllocation = in.in<int>(0, 31) == 0;
  w.failCall = in.chance(2) ? in.in<std::uint64_t>(1, 200) : 0;
  return w;
}

}  // namespace fuzz
