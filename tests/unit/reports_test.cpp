// The rebuilt descriptor, the field list and the by-ID transfers over the simulated
// parser: small layouts whose bits the parser's report calls give away.
#include <zhid/device.hpp>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "heap_hooks.hpp"
#include "sim_test.hpp"

#include <cstring>
#include <functional>
#include <iterator>
#include <sstream>

namespace {

using sim::Bytes;
namespace pf = zhid::platform;

constexpr const char* mousePath = "\\\\?\\hid#mouse";
constexpr const char* vendorPath = "\\\\?\\hid#vendor";
constexpr std::uint8_t guard = 0xA5;

pf::Capability buttons(std::uint16_t page, std::uint16_t first, std::uint16_t last, std::uint16_t dataIndex) {
  pf::Capability c;
  c.isButton = true;
  c.usagePage = page;
  c.bitField = 0x02;
  c.isRange = true;
  c.isAbsolute = true;
  c.usageMin = first;
  c.usageMax = last;
  c.dataIndexMin = dataIndex;
  c.dataIndexMax = static_cast<std::uint16_t>(dataIndex + last - first);
  return c;
}

pf::Capability value(std::uint8_t id, std::uint16_t page, std::uint16_t usage, std::uint16_t bitField,
                     std::int32_t min, std::int32_t max, std::uint16_t dataIndex) {
  pf::Capability c;
  c.reportId = id;
  c.usagePage = page;
  c.bitField = bitField;
  c.isAbsolute = (bitField & 0x04) == 0;
  c.usageMin = c.usageMax = usage;
  c.logicalMin = min;
  c.logicalMax = max;
  c.dataIndexMin = c.dataIndexMax = dataIndex;
  return c;
}

sim::Field at(pf::ReportKind kind, pf::Capability cap, std::uint32_t offset, std::uint16_t bits, std::uint16_t count,
              std::uint16_t link = 0) {
  cap.linkCollection = link;
  return sim::Field{kind, cap, offset, bits, count};
}

// A boot mouse: 3 buttons, 5 bits of padding, X and Y of one main item, which the parser
// lists Y first, in a physical collection inside the application one.
sim::Device mouse() {
  sim::Device d = sim::device(mousePath, 0x1234, 0x0002, 2, 1, 0, 4, 0);
  d.caps.NumberLinkCollectionNodes = 2;
  d.caps.NumberInputButtonCaps = 1;
  d.caps.NumberInputValueCaps = 2;
  d.linkNodes = {pf::LinkNode{2, 1, 0, 1, 0, 1, 1, false}, pf::LinkNode{1, 1, 0, 0, 0, 0, 0, false}};
  const auto in = pf::ReportKind::input;
  d.fields = {at(in, buttons(9, 1, 3, 0), 8, 1, 3, 1), at(in, value(0, 1, 0x31, 0x06, -127, 127, 3), 24, 8, 1, 1),
              at(in, value(0, 1, 0x30, 0x06, -127, 127, 4), 16, 8, 1, 1)};
  return d;
}

// Vendor reports with IDs: feature 3 (4 bytes with its ID) and 4 (8, the longest), output
// 1 (3 bytes), input 2 (9 bytes).
sim::Device vendor() {
  sim::Device d = sim::device(vendorPath, 0x1234, 0x0006, 1, 0xFF00, 8, 9, 3);
  d.caps.NumberFeatureValueCaps = 2;
  d.caps.NumberOutputValueCaps = 1;
  d.caps.NumberInputValueCaps = 1;
  d.featureValueCaps = {sim::valueCap(3), sim::valueCap(4)};
  d.fields = {at(pf::ReportKind::feature, value(3, 0xFF00, 0x30, 0x02, 0, 255, 0), 8, 8, 3),
              at(pf::ReportKind::feature, value(4, 0xFF00, 0x40, 0x02, 0, 255, 1), 8, 8, 7),
              at(pf::ReportKind::output, value(1, 0xFF00, 0x10, 0x02, 0, 255, 0), 8, 8, 2),
              at(pf::ReportKind::input, value(2, 0xFF00, 0x20, 0x02, 0, 255, 0), 8, 8, 8)};
  return d;
}

constexpr const char* keyboardPath = "\\\\?\\hid#keyboard";

pf::Capability keys(std::uint8_t id, std::uint16_t page, std::uint16_t first, std::uint16_t last, std::int32_t min,
                    std::uint16_t dataIndex) {
  pf::Capability c = buttons(page, first, last, dataIndex);
  c.reportId = id;
  c.bitField = 0x00;
  c.logicalMin = min;
  c.logicalMax = min + (last - first);
  return c;
}

// Arrays outside the longest report of their kind: 6 key slots in input report 1 (9
// bytes) beside a vendor report 2 (16, the longest); feature report 3 (4 bytes) of 3
// slots, and report 4 (8) whose one 8-bit slot of indices 1..10 precedes a value.
sim::Device keyboard() {
  sim::Device d = sim::device(keyboardPath, 0x1234, 0x000B, 6, 1, 8, 16, 0);
  d.caps.NumberInputButtonCaps = 2;
  d.caps.NumberInputValueCaps = 1;
  d.caps.NumberFeatureButtonCaps = 2;
  d.caps.NumberFeatureValueCaps = 1;
  const auto in = pf::ReportKind::input;
  const auto feature = pf::ReportKind::feature;
  pf::Capability modifiers = buttons(7, 0xE0, 0xE7, 0);
  modifiers.reportId = 1;
  d.fields = {at(in, modifiers, 8, 1, 8),
              at(in, keys(1, 7, 0, 0x65, 0, 8), 24, 8, 6),
              at(in, value(2, 0xFF00, 0x20, 0x02, 0, 255, 110), 8, 8, 15),
              at(feature, keys(3, 0xFF00, 1, 10, 1, 0), 8, 8, 3),
              at(feature, keys(4, 0xFF00, 0x11, 0x1A, 1, 10), 8, 8, 1),
              at(feature, value(4, 0xFF00, 0x40, 0x02, 0, 255, 20), 16, 8, 6)};
  return d;
}

class RebuiltReports : public sim::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    w.devices = {mouse(), vendor(), keyboard()};
  }
};

TEST_F(RebuiltReports, TheRebuiltMouseDescriptorIsTheBootMousesOwn) {
  const Bytes rebuilt = ZHID::ZHIDTools::getPathReportDescriptor(mousePath);
  const Bytes expected{0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,              // collections
                       0x05, 0x09, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x03, 0x19, 0x01,  // buttons
                       0x29, 0x03, 0x81, 0x02,                                                    //
                       0x75, 0x05, 0x95, 0x01, 0x81, 0x01,                                        // padding
                       0x05, 0x01, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x09, 0x30,  // X and Y
                       0x09, 0x31, 0x81, 0x06, 0xC0, 0xC0};
  EXPECT_EQ(rebuilt, expected);

  std::uint32_t length = 0;
  Bytes buffer(expected.size() + 4, guard);
  EXPECT_FALSE(getPathReportDescriptor(mousePath, buffer.data(), 10, &length));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(buffer, Bytes(expected.size() + 4, guard));
}

std::string describe(const ZHidReportField& f) {
  std::ostringstream l;
  l << int(f.reportType) << ' ' << int(f.reportId) << " at " << f.bitOffset << ' ' << f.bitSize << 'x' << f.reportCount
    << " flags " << f.flags << " page " << f.usagePage << ' ' << f.usageMinimum << '-' << f.usageMaximum
    << " logical " << f.logicalMinimum << ".." << f.logicalMaximum << " depth " << int(f.collectionDepth);
  for (int i = 0; i < f.collectionDepth; ++i) l << ' ' << int(f.path[i].type) << ':' << f.path[i].usage;
  return l.str();
}

TEST_F(RebuiltReports, FieldsInBitOrderWithPaddingAndTheirCollectionPaths) {
  std::vector<ZHidReportField> fields;
  ASSERT_TRUE(ZHID::ZHIDTools::getPathReportFields(mousePath, fields));
  std::vector<std::string> lines;
  for (const ZHidReportField& f : fields) lines.push_back(describe(f));
  EXPECT_EQ(lines, (std::vector<std::string>{"0 0 at 8 1x3 flags 2 page 9 1-3 logical 0..1 depth 2 1:2 0:1",
                                             "0 0 at 11 5x1 flags 1 page 0 0-0 logical 0..0 depth 0",
                                             "0 0 at 16 8x1 flags 6 page 1 48-48 logical -127..127 depth 2 1:2 0:1",
                                             "0 0 at 24 8x1 flags 6 page 1 49-49 logical -127..127 depth 2 1:2 0:1"}));

  // The flat list: the host's stride from its first record, a short array refused.
  std::uint32_t count = 0;
  EXPECT_FALSE(getPathReportFields(mousePath, nullptr, 0, &count));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_EQ(count, 4u);
  std::vector<unsigned char> area(4 * (sizeof(ZHidReportField) + 8), guard);
  const std::uint32_t stride = sizeof(ZHidReportField) + 8;
  std::memcpy(area.data(), &stride, sizeof stride);
  ASSERT_TRUE(getPathReportFields(mousePath, reinterpret_cast<ZHidReportField*>(area.data()), 4, &count));
  for (std::size_t i = 0; i < 4; ++i) {
    ZHidReportField f;
    std::memcpy(&f, area.data() + i * stride, sizeof f);
    EXPECT_EQ(f.size, sizeof(ZHidReportField));
    EXPECT_EQ(describe(f), lines[i]);
    EXPECT_EQ(area[i * stride + sizeof f], guard) << "a newer host's bytes are its own";
  }
  ZHidReportField small{};
  small.size = 16;
  EXPECT_FALSE(getPathReportFields(mousePath, &small, 1, &count));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);

  std::vector<ZHidReport> reports;
  ASSERT_TRUE(ZHID::ZHIDTools::getPathReports(vendorPath, reports));
  std::vector<std::string> summary;
  for (const ZHidReport& r : reports)
    summary.push_back(std::to_string(r.type) + " " + std::to_string(r.id) + " " + std::to_string(r.byteLength));
  EXPECT_EQ(summary, (std::vector<std::string>{"0 2 9", "1 1 3", "2 3 4", "2 4 8"}));
}

TEST_F(RebuiltReports, ArraysKeepEverySlotAndTheirReportsTheirLengths) {
  std::vector<ZHidReport> reports;
  ASSERT_TRUE(ZHID::ZHIDTools::getPathReports(keyboardPath, reports));
  std::vector<std::string> lines;
  for (const ZHidReport& r : reports)
    lines.push_back(std::to_string(r.type) + " " + std::to_string(r.id) + " " + std::to_string(r.byteLength));
  std::vector<ZHidReportField> fields;
  ASSERT_TRUE(ZHID::ZHIDTools::getPathReportFields(keyboardPath, fields));
  for (const ZHidReportField& f : fields) lines.push_back(describe(f));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "0 1 9", "0 2 16", "2 3 4", "2 4 8",
                       "0 1 at 8 1x8 flags 2 page 7 224-231 logical 0..1 depth 1 1:6",
                       "0 1 at 16 8x1 flags 1 page 0 0-0 logical 0..0 depth 0",
                       "0 1 at 24 8x6 flags 0 page 7 0-101 logical 0..101 depth 1 1:6",
                       "0 2 at 8 8x15 flags 2 page 65280 32-32 logical 0..255 depth 1 1:6",
                       "2 3 at 8 8x3 flags 0 page 65280 1-10 logical 1..10 depth 1 1:6",
                       // One slot: the rest of its byte, up to the next field, is its own.
                       "2 4 at 8 8x1 flags 0 page 65280 17-26 logical 1..10 depth 1 1:6",
                       "2 4 at 16 8x6 flags 2 page 65280 64-64 logical 0..255 depth 1 1:6"}));
}

class ByIdTransfers : public RebuiltReports {
 protected:
  void SetUp() override {
    RebuiltReports::SetUp();
    device = std::make_unique<ZHID::ZUSBDevice>();
    ASSERT_TRUE(device->initDevice3(vendorPath));
    lines();
    w.transfers.clear();
  }
  void TearDown() override {
    device.reset();
    RebuiltReports::TearDown();
  }
  ZHidDevice* flat() { return reinterpret_cast<ZHidDevice*>(device.get()); }
  std::unique_ptr<ZHID::ZUSBDevice> device;
};

TEST_F(ByIdTransfers, FeatureSetZeroFillsAndRefusesMoreThanItsIdHolds) {
  const Bytes payload{1, 2, 3, 4};
  EXPECT_FALSE(setFeatureReport(flat(), 3, payload.data(), 4));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_FALSE(setFeatureReport(flat(), 9, payload.data(), 1));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NO_SUCH_REPORT);
  EXPECT_TRUE(w.transfers.empty()) << "nothing sent";
  ASSERT_TRUE(setFeatureReport(flat(), 3, payload.data(), 3));
  ASSERT_EQ(w.transfersOf(sim::Op::setFeature).size(), 1u);
  EXPECT_EQ(w.transfersOf(sim::Op::setFeature)[0].bytes, (Bytes{3, 1, 2, 3, 0, 0, 0, 0}));
  EXPECT_EQ(lines(), sim::Lines{});
}

TEST_F(ByIdTransfers, FeatureGetNeverWritesPastItsReportOrTheCapacity) {
  w.devices[1].featureReply = {3, 9, 8, 7, 6, 5, 4, 3};
  Bytes buffer(4 + 8, guard);
  std::uint32_t length = 0;
  EXPECT_FALSE(getFeatureReport(flat(), 3, buffer.data(), 3, &length));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(buffer, Bytes(12, guard));
  ASSERT_TRUE(getFeatureReport(flat(), 3, buffer.data(), 12, &length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(buffer, (Bytes{3, 9, 8, 7, guard, guard, guard, guard, guard, guard, guard, guard}));
  EXPECT_EQ(w.transfersOf(sim::Op::getFeature).back().bytes.size(), 8u) << "the parser's length";
}

TEST_F(ByIdTransfers, OutputPaddedToTheOutputLengthAndTheTimedReadGivesIdAndLength) {
  const Bytes payload{1, 2, 3};
  EXPECT_FALSE(writeOutputReport(flat(), 1, payload.data(), 3));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  ASSERT_TRUE(writeOutputReport(flat(), 1, payload.data(), 1));
  EXPECT_EQ(w.transfersOf(sim::Op::write).back().bytes, (Bytes{1, 1, 0}));

  w.devices[1].reads.push_back({{2, 1, 2, 3, 4, 5, 6, 7, 8}});
  Bytes buffer(9 + 4, guard);
  std::uint8_t id = 0;
  std::uint32_t length = 0;
  ASSERT_EQ(readReportTimeout(flat(), buffer.data(), 9, &id, &length, 100), ZHID_READ_DATA);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(length, 9u);
  EXPECT_EQ(buffer, (Bytes{2, 1, 2, 3, 4, 5, 6, 7, 8, guard, guard, guard, guard}));
}

TEST_F(ByIdTransfers, AllocateNothing) {
  const Bytes payload{1, 2, 3};
  Bytes buffer(16);
  std::uint32_t length = 0;
  w.devices[1].featureReply = Bytes(8, 3);
  w.devices[1].reads.push_back({Bytes(9, 2)});
  w.keepRecords = false;
  w.transfers.reserve(8);  // the simulated timed read's own records
  w.readTimeouts.reserve(8);
  std::uint8_t id = 0;
  const std::function<bool()> calls[] = {
      [&] { return setFeatureReport(flat(), 3, payload.data(), 3); },
      [&] { return getFeatureReport(flat(), 3, buffer.data(), 16, &length); },
      [&] { return writeOutputReport(flat(), 1, payload.data(), 2); },
      [&] { return readReportTimeout(flat(), buffer.data(), 16, &id, &length, 0) == ZHID_READ_DATA; },
      [&] { return getReportLength(flat(), ZHID_REPORT_FEATURE, 4, &length); }};
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    const std::size_t before = heap::allocations();
    EXPECT_TRUE(calls[i]()) << i;
    EXPECT_EQ(heap::allocations() - before, 0u) << i;
  }
  w.keepRecords = true;
}

}  // namespace
