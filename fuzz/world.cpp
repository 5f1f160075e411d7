// Random simulated devices: identifiers that collide, report lengths at and beyond the
// staging buffers, up to 20 value capabilities, product strings of any length, faults.
#include <algorithm>
#include "harness.hpp"

namespace fuzz {

namespace {

// The index goes in before any suffix, so two devices of one world get different paths even when
// their identifiers match.
std::string pathFor(Input& in, std::size_t index) {
  std::string path = "\\\\?\\hid#vid_7a01&pid_000" + std::to_string(index);
  if (in.chance(1)) path += std::string(in.in<std::size_t>(1, 300), 'x');  // beyond a record
  if (in.chance(1)) path[6] = 'I';                                         // listed in upper case
  return path;
}

std::vector<std::uint16_t> product(Input& in) {
  std::vector<std::uint16_t> units(in.in<std::size_t>(0, 70));  // 64 and more: no terminator
  // About one unit in eight is drawn from the full 16-bit range, so zeros can fall inside the
  // string and some units don't fit the low byte that deviceName keeps.
  for (std::uint16_t& unit : units) unit = in.chance(1) ? in.in<std::uint16_t>(0, 0xFFFF) : 'a';
  return units;
}

// Fields of the simulated parser inside their kind's length: values and buttons,
// variable and array, of a few IDs, possibly overlapping.
std::vector<sim::Field> fields(Input& in, HIDP_CAPS& caps) {
  // The size of this list doubles as the next data index, and a list left empty keeps the
  // capability counts the caller set.
  std::vector<sim::Field> list;
  // Indexed by kind, so the order has to match both the ReportKind cast and the columns of counts
  // below.
  const std::uint16_t lengths[] = {caps.InputReportByteLength, caps.OutputReportByteLength,
                                   caps.FeatureReportByteLength};
  for (std::size_t n = in.chance(3) ? in.in<std::size_t>(0, 12) : 0; n > 0; --n) {
    const int kind = in.in<int>(0, 2);
    const std::uint32_t bits = lengths[kind] * 8u;
    // A report of 0 or 1 bytes has no bits after the ID byte, and the offset range 8 to bits - 1
    // would be empty.
    if (bits < 16) continue;
    sim::Field f;
    f.kind = static_cast<zhid::platform::ReportKind>(kind);
    f.bitOffset = in.in<std::uint32_t>(8, bits - 1);
    // Offset, width and count are each limited by what the earlier picks left, so a field ends
    // inside its report. With 3 bytes (24 bits) and offset 20, the width is 1 to 4; width 3 then
    // allows a count of 4 / 3 = 1.
    f.elementBits = in.in<std::uint16_t>(1, static_cast<std::uint16_t>(std::min<std::uint32_t>(32, bits - f.bitOffset)));
    f.count = in.in<std::uint16_t>(1, static_cast<std::uint16_t>(std::max<std::uint32_t>(1, (bits - f.bitOffset) / f.elementBits)));
    f.cap.isButton = in.chance(3);
    f.cap.bitField = in.chance(5) ? 0x02 : 0x00;
    f.cap.reportId = in.chance(4) ? 0 : in.in<std::uint8_t>(0, 4);
    f.cap.usagePage = in.chance(4) ? 9 : 1;
    f.cap.usageMin = in.in<std::uint16_t>(0, 8);
    f.cap.usageMax = static_cast<std::uint16_t>(f.cap.usageMin + in.in<std::uint16_t>(0, 8));
    f.cap.isRange = f.cap.usageMax != f.cap.usageMin;
    // The minimum is at most 0 and the maximum at least 1, so the logical range is never empty or
    // reversed.
    f.cap.logicalMin = in.chance(4) ? 0 : -in.in<std::int32_t>(1, 100);
    f.cap.logicalMax = in.in<std::int32_t>(1, 1000);
    f.cap.physicalMax = in.chance(2) ? 0 : in.in<std::int32_t>(1, 1000);
    f.cap.dataIndexMin = static_cast<std::uint16_t>(list.size());
    list.push_back(f);
  }
  // Rows are value and button, columns the report kind: a feature button adds to counts[1][2].
  // Zeroing comes first so that the counts describe exactly the listed fields.
  std::uint16_t* counts[2][3] = {{&caps.NumberInputValueCaps, &caps.NumberOutputValueCaps, &caps.NumberFeatureValueCaps},
                                 {&caps.NumberInputButtonCaps, &caps.NumberOutputButtonCaps, &caps.NumberFeatureButtonCaps}};
  if (!list.empty())
    for (auto& row : counts)
      for (std::uint16_t* count : row) *count = 0;
  for (const sim::Field& f : list) ++*counts[f.cap.isButton][static_cast<int>(f.kind)];
  return list;
}

sim::Device randomDevice(Input& in, std::size_t index) {
  sim::Device d = sim::device(pathFor(in, index), in.chance(6) ? 0x7A01 : in.byte(),
                              in.in<std::uint16_t>(1, 3), in.in<std::uint16_t>(1, 2), 0xFF00,
                              in.reportLength(), in.reportLength(), in.reportLength());
  d.caps.NumberFeatureValueCaps = in.in<std::uint16_t>(0, 20);
  // Sized apart from the count above, so the announced number and the records present may differ.
  d.featureValueCaps.resize(in.chance(2) ? 0 : in.in<std::size_t>(1, 20));
  for (HIDP_VALUE_CAPS& cap : d.featureValueCaps) cap = sim::valueCap(in.byte());
  // Needs the report lengths already in caps, and replaces the feature value count set above when
  // it makes any field.
  d.fields = fields(in, d.caps);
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
  // Mostly short replies, with some up to 4100 bytes to pass the 2048-byte staging buffers.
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
  // A pick returns its low bound once the input is used up, so these tests against 0 then come
  // true and the faults switch on.
  w.failDeviceSet = in.in<int>(0, 31) == 0;
  w.failAllocation = in.in<int>(0, 31) == 0;
  // 0 means no failing call; the target resets it to that before releasing the held objects.
  w.failCall = in.chance(2) ? in.in<std::uint64_t>(1, 200) : 0;
  return w;
}

}  // namespace fuzz
