/*
 * Drives the flat C interface against a simulated set of devices and checks return values, printed
 * lines, transferred bytes and open handles. The first group creates a device object, moves
 * reports through it and destroys it, or works on a raw handle that the test closes itself. The
 * second group calls the listing and checks its count, its records and its lines. Tests change the
 * shared world w before or between calls, and lines() hands back what was printed since it was
 * last called, so a bare lines() drops setup output that a later comparison must not see.
 */
#include <zhid/zhid.h>

#include "discovery/discovery.hpp"
#include "sim_test.hpp"

#include <cstring>

namespace {

using sim::Bytes;
using sim::Lines;
using sim::Op;
namespace pf = zhid::platform;

// A start value that tells a count left alone from one set to 0: after the failures below, written
// still holds it while length has become 0.
constexpr std::uint32_t untouched = 0xDEADBEEF;

class Flat : public sim::SimTest {
 protected:
  // Device a has feature, output and input reports of 8, 9 and 9 bytes, and its feature report ID
  // is 2. Device b shares the vendor but differs in product and feature length, so each can be
  // picked by identifiers alone.
  void SetUp() override {
    SimTest::SetUp();
    sim::Device a = sim::device("\\\\?\\hid#a", 0x1234, 0x0001, 1, 0xFF00, 8, 9, 9);
    a.featureValueCaps = {sim::valueCap(2)};
    a.product = sim::units("Alpha");
    w.devices = {a, sim::device("\\\\?\\hid#b", 0x1234, 0x0002, 1, 0xFF00, 16)};
  }

};

TEST_F(Flat, CreationForAbsentIdentifiersPrintsBothLinesAndReturnsNull) {
  EXPECT_EQ(initDevice(0x9999, 1, 1, 0xFF00), nullptr);
  // The identifiers fit device a, but its feature length is 8, not 16, so the length alone rules
  // it out.
  EXPECT_EQ(initDevice2(0x1234, 1, 1, 0xFF00, 16), nullptr);
  EXPECT_EQ(initDevice3("\\\\?\\hid#nothing"), nullptr);
  EXPECT_EQ(lines(), (Lines{"+USBDevice", "~USBDevice", "+USBDevice", "~USBDevice", "+USBDevice",
                            "~USBDevice"}));
}

TEST_F(Flat, CreationOpensTheMatchingDeviceAndDestructionClosesIt) {
  ZHidDevice* byIds = initDevice(0x1234, 0x0001, 1, 0xFF00);
  ASSERT_NE(byIds, nullptr);
  Lines printed = lines();
  ASSERT_GE(printed.size(), 3u);
  EXPECT_EQ(printed[0], "+USBDevice");
  EXPECT_EQ(printed[1], "Init Device:");
  EXPECT_EQ(printed[4], "DevicePath: \\\\?\\hid#a");
  // A started device holds two handles, one to send and one to receive; three devices make the 6
  // below.
  EXPECT_EQ(w.openHandles(), 2);

  ZHidDevice* byLength = initDevice2(0x1234, 0x0002, 1, 0xFF00, 16);
  // The path is spelled in another case than the device's own, so this also shows that the match
  // ignores case.
  ZHidDevice* byPath = initDevice3("\\\\?\\HID#B");
  ASSERT_NE(byLength, nullptr);
  ASSERT_NE(byPath, nullptr);
  EXPECT_EQ(w.openHandles(), 6);
  lines();

  EXPECT_TRUE(destroyDevice(byIds));
  EXPECT_TRUE(destroyDevice(byLength));
  EXPECT_TRUE(destroyDevice(byPath));
  EXPECT_EQ(lines(), Lines(3, "~USBDevice"));
  EXPECT_EQ(w.openHandles(), 0);
}

// Destroying null counts as success, while each transfer on null returns false before it reaches
// the platform, prints or writes to the caller's memory.
TEST_F(Flat, NullDevicePointerTouchesNothing) {
  Bytes buffer(16, 0xEE);
  std::uint32_t count = untouched;
  EXPECT_TRUE(destroyDevice(nullptr));
  EXPECT_FALSE(sendFeature(nullptr, buffer.data(), 7));
  EXPECT_FALSE(readFeature(nullptr, buffer.data(), &count));
  EXPECT_FALSE(writeData(nullptr, buffer.data(), 9, &count));
  EXPECT_FALSE(readData(nullptr, buffer.data(), 9, &count));
  EXPECT_FALSE(sendOutputReport(nullptr, 1, buffer.data(), 8));
  EXPECT_FALSE(readInputReport(nullptr, 1, buffer.data(), 16));
  EXPECT_EQ(count, untouched);
  EXPECT_EQ(buffer, Bytes(16, 0xEE));
  EXPECT_EQ(lines(), Lines{});
  EXPECT_TRUE(w.transfers.empty());
}

TEST_F(Flat, TransfersForwardToTheDeviceObject) {
  ZHidDevice* device = initDevice(0x1234, 0x0001, 1, 0xFF00);
  ASSERT_NE(device, nullptr);
  lines();
  sim::Device& simDevice = w.devices[0];

  const Bytes payload{1, 2, 3, 4, 5, 6, 7};
  EXPECT_TRUE(sendFeature(device, payload.data(), 7));
  // The device object puts report ID 2 in front: 7 payload bytes become the 8 of the feature
  // report.
  EXPECT_EQ(w.transfersOf(Op::setFeature).at(0).bytes, (Bytes{2, 1, 2, 3, 4, 5, 6, 7}));

  simDevice.featureReply = {2, 9, 8, 7, 6, 5, 4, 3};
  Bytes feature(7);
  std::uint32_t length = untouched;
  EXPECT_TRUE(readFeature(device, feature.data(), &length));
  // The ID is stripped on the way back, so 8 received bytes give a length of 7.
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(feature, (Bytes{9, 8, 7, 6, 5, 4, 3}));

  EXPECT_TRUE(sendOutputReport(device, 4, payload.data(), 2));
  // A short payload is filled with zeros to the full output report: ID 4, two data bytes and six
  // zeros make 9.
  EXPECT_EQ(w.transfersOf(Op::setOutputReport).at(0).bytes, (Bytes{4, 1, 2, 0, 0, 0, 0, 0, 0}));
  simDevice.inputReply = {4, 1, 1, 1, 1, 1, 1, 1, 1};
  Bytes input(9);
  EXPECT_TRUE(readInputReport(device, 4, input.data(), 9));
  // Unlike readFeature, an input report keeps its ID as the first byte of the caller's buffer.
  EXPECT_EQ(input, (Bytes{4, 1, 1, 1, 1, 1, 1, 1, 1}));

  std::uint32_t written = untouched;
  EXPECT_TRUE(writeData(device, input.data(), 9, &written));
  EXPECT_EQ(written, 9u);
  simDevice.reads = {{{5, 5}}};
  std::uint32_t read = untouched;
  EXPECT_TRUE(readData(device, input.data(), 9, &read));
  // The count is what arrived, 2 bytes, not the 9 asked for.
  EXPECT_EQ(read, 2u);

  EXPECT_EQ(lines(), (Lines{"sendFeatureToHandle:", "readFeatureFromHandle:", "sendOutputReportToHandle:",
                            "readInputReportToHandle:", "writeDataToHandle:", "readDataFromHandle:"}));
  destroyDevice(device);
}

TEST_F(Flat, FailuresLeaveTheHostsCountsAndReportAZeroFeatureLength) {
  ZHidDevice* device = initDevice(0x1234, 0x0001, 1, 0xFF00);
  ASSERT_NE(device, nullptr);
  w.devices[0].failing = {Op::write, Op::read, Op::getFeature};
  Bytes buffer(9, 0xEE);
  std::uint32_t written = untouched, read = untouched, length = untouched;
  EXPECT_FALSE(writeData(device, buffer.data(), 9, &written));
  EXPECT_FALSE(readData(device, buffer.data(), 9, &read));
  EXPECT_FALSE(readFeature(device, buffer.data(), &length));
  EXPECT_EQ(written, untouched);
  EXPECT_EQ(read, untouched);
  EXPECT_EQ(length, 0u);
  destroyDevice(device);
}

TEST_F(Flat, RawHandleOpensForOverlappedWritingAndPassesReportsUnchanged) {
  ZHidRawHandle handle = initDevice4("\\\\?\\hid#a");
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(w.opens.size(), 1u);
  // Access and flags are separate arguments that share a value: generic write access in one,
  // overlapped mode in the other.
  EXPECT_EQ(w.opens[0].access, 0x40000000u);
  EXPECT_EQ(w.opens[0].flags, 0x40000000u);

  Bytes report{7, 1, 2, 3};
  EXPECT_TRUE(sendFeature1(handle, report.data(), 4));
  EXPECT_EQ(w.transfersOf(Op::setFeature).at(0).bytes, (Bytes{7, 1, 2, 3}));
  w.devices[0].featureReply = {7, 4, 5, 6};
  EXPECT_TRUE(readFeature1(handle, report.data(), 4));
  EXPECT_EQ(report, (Bytes{7, 4, 5, 6}));
  // The caller's buffer goes in as the request and comes back as the reply, so the recorded
  // request still shows the bytes from before the call.
  EXPECT_EQ(w.transfersOf(Op::getFeature).at(0).bytes, (Bytes{7, 1, 2, 3}));
  EXPECT_EQ(lines(), Lines{});
  pf::close(handle);  // the host closes raw handles itself
}

TEST_F(Flat, RawHandleFailuresPrintTheLastErrorInTheStreamsBase) {
  EXPECT_EQ(initDevice4("\\\\?\\hid#missing"), nullptr);
  ZHidRawHandle handle = initDevice4("\\\\?\\hid#a");
  w.devices[0].failing = {Op::setFeature, Op::getFeature};
  w.devices[0].errorCode = 31;
  Bytes report(4);
  EXPECT_FALSE(sendFeature1(handle, report.data(), 4));
  // The base stays set on std::cout, so only the last of the three codes prints in hexadecimal: 31
  // becomes 1f.
  std::cout << std::hex;
  EXPECT_FALSE(readFeature1(handle, report.data(), 4));
  EXPECT_EQ(lines(), (Lines{"[Error] CreateFile code:2", "[Error] sendFeature1 code:31",
                            "[Error] readFeature1 code:1f"}));
  pf::close(handle);
}

class Listing : public sim::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::Device a = sim::device("\\\\?\\hid#a", 0x1234, 0x0001, 1, 0xFF00, 8);
    a.attributes.versionNumber = 0x0203;
    a.product = sim::units("Alpha");
    sim::Device b = sim::device("\\\\?\\hid#b", 0x1234, 0x0002, 6, 1, 33);
    b.product = sim::units("Beta");
    sim::Device c = sim::device("\\\\?\\hid#c", 0x00FF, 0x0010, 2, 0xC, 0);
    w.devices = {a, b, c};
  }
};

TEST_F(Listing, CountsAllCopiesUpToCapacityAndPrintsALineEach) {
  ZHidInfo records[3];
  std::memset(records, 0xEE, sizeof records);
  ZHidInfo* list = records;
  std::uint16_t count = 0;
  EXPECT_TRUE(getSystemHid(&list, 2, &count));
  EXPECT_EQ(count, 3);
  // The last column is two numbers without a space, the running count and the feature length: 233
  // is device 2 with length 33. The size line likewise joins 262, the bytes of a record, and 786,
  // which is 3 times 262.
  EXPECT_EQ(lines(), (Lines{"\\\\?\\hid#a Alpha 4660 1 1 65280 18", "\\\\?\\hid#b Beta 4660 2 6 1 233",
                            "\\\\?\\hid#c  255 16 2 12 30", "size 262786"}));
  EXPECT_STREQ(records[0].devicePath, "\\\\?\\hid#a");
  EXPECT_STREQ(records[1].deviceName, "Beta");
  const Bytes third(reinterpret_cast<std::uint8_t*>(&records[2]),
                    reinterpret_cast<std::uint8_t*>(&records[3]));
  // The third device is counted and printed, but with capacity 2 its record must keep the fill
  // bytes.
  EXPECT_EQ(third, Bytes(262, 0xEE));
}

// Reads the record as raw bytes, so a change in packing or field order shows up here. Path and
// name take 125 bytes each, at 6 and 131, which puts the name at an odd offset.
TEST_F(Listing, RecordHoldsEachFieldAtItsOffset) {
  std::uint8_t raw[262];
  ZHidInfo* list = reinterpret_cast<ZHidInfo*>(raw);
  std::uint16_t count = 0;
  ASSERT_TRUE(getSystemHid(&list, 1, &count));
  auto u16 = [&raw](std::size_t at) { return static_cast<unsigned>(raw[at] | raw[at + 1] << 8); };
  EXPECT_EQ(u16(0), 0x1234u);
  EXPECT_EQ(u16(2), 0x0001u);
  EXPECT_EQ(u16(4), 0x0203u);
  EXPECT_STREQ(reinterpret_cast<char*>(raw + 6), "\\\\?\\hid#a");
  EXPECT_STREQ(reinterpret_cast<char*>(raw + 131), "Alpha");
  EXPECT_EQ(u16(256), 1u);
  EXPECT_EQ(u16(258), 0xFF00u);
  EXPECT_EQ(u16(260), 8u);
}

TEST_F(Listing, CapacityZeroReadsNeitherPointer) {
  std::uint16_t count = 0;
  EXPECT_TRUE(getSystemHid(nullptr, 0, &count));
  EXPECT_EQ(count, 3);
  ZHidInfo* none = nullptr;
  EXPECT_TRUE(getSystemHid(&none, 0, &count));
}

TEST_F(Listing, LinesFollowTheBaseThatADumpLeft) {
  zhid::printHidDetail(ZHID::ZHidDetail{});
  lines();
  std::uint16_t count = 0;
  ASSERT_TRUE(getSystemHid(nullptr, 0, &count));
  Lines printed = lines();
  // In hexadecimal, count 2 and length 33 join as 221, and the sizes 262 and 786 as 106 and 312.
  EXPECT_EQ(printed[1], "\\\\?\\hid#b Beta 1234 2 6 1 221");
  EXPECT_EQ(printed.back(), "size 106312");
}

// A failed open prints a message, while invalid preparsed data drops the device silently. Device c
// then gets number 1 and the first record, so left-out devices leave no gap.
TEST_F(Listing, UnusableDevicesAreLeftOutAfterTheirMessage) {
  w.devices[0].failOpen = true;
  w.devices[1].invalidPreparsed = true;
  ZHidInfo record;
  ZHidInfo* list = &record;
  std::uint16_t count = 0;
  ASSERT_TRUE(getSystemHid(&list, 1, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(lines(), (Lines{"error : CreateFile ", "\\\\?\\hid#c  255 16 2 12 10", "size 262262"}));
  EXPECT_STREQ(record.devicePath, "\\\\?\\hid#c");
}

// An empty result is still a success, and the count is overwritten with 0.
TEST_F(Listing, NothingFoundPrintsNoSizeLine) {
  w.devices.clear();
  std::uint16_t count = 7;
  EXPECT_TRUE(getSystemHid(nullptr, 0, &count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Listing, OutOfMemoryFailsWithoutTouchingTheCount) {
  w.failAllocation = true;
  std::uint16_t count = 7;
  EXPECT_FALSE(getSystemHid(nullptr, 0, &count));
  EXPECT_EQ(count, 7);
  EXPECT_EQ(lines(), Lines{"memory low!"});
}

TEST_F(Listing, LongPathIsTruncatedToFitWithItsTerminator) {
  const std::string path = "\\\\?\\hid#" + std::string(200, 'x');
  w.devices = {sim::device(path, 1, 2)};
  ZHidInfo record;
  std::memset(&record, 0xEE, sizeof record);
  ZHidInfo* list = &record;
  std::uint16_t count = 0;
  ASSERT_TRUE(getSystemHid(&list, 1, &count));
  // The path has 208 characters; 124 are kept, and the terminator fills the field's last byte. The
  // 0xEE fill would expose a missing terminator.
  EXPECT_EQ(std::string(record.devicePath), path.substr(0, 124));
  EXPECT_EQ(record.vendorID, 1);
  EXPECT_EQ(record.productID, 2);
}

}  // namespace
