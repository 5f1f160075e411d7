// Report and data transfers stage in the device object's buffers: no heap allocation
// per call, class or flat, except for frames larger than a staging buffer.
#include <zhid/zhid.h>

#include "heap_hooks.hpp"
#include "running_device.hpp"

#include <functional>

namespace {

using sim::Bytes;
using sim::Op;

// Takes all output and keeps none. It sets up no character area, so text comes through one of
// these two functions, and both report success, which keeps the stream usable.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Call {
  const char* name;
  // Returns whether the call succeeded, because a call that gives up early would allocate nothing
  // and prove nothing. Calls that store data use buffer, the others ignore it.
  std::function<bool(ZHID::ZUSBDevice&, std::uint8_t* buffer)> run;
};

// Runs one call of the table per test. The count covers the whole program's allocations between
// two readings, so everything else that might allocate is kept out of that stretch.
class TransferMemory : public sim::RunningDevice, public ::testing::WithParamInterface<Call> {
 protected:
  // Allocations of one call, with the simulation's own records and output off.
  std::size_t allocationsOf(const std::function<bool()>& call) {
    Discard discard;
    std::streambuf* console = std::cout.rdbuf(&discard);
    w.keepRecords = false;
    // Read after recording and console output are switched off, and read again before they are
    // switched on, so that just the call lies between the two readings.
    const std::size_t before = heap::allocations();
    const bool ok = call();
    const std::size_t made = heap::allocations() - before;
    w.keepRecords = true;
    // Must happen before discard goes out of scope, or std::cout would be left with a destroyed
    // buffer.
    std::cout.rdbuf(console);
    // Checked after the second reading, since the test framework may allocate for itself.
    EXPECT_TRUE(ok);
    return made;
  }
};

ZHidDevice* flat(ZHID::ZUSBDevice& device) { return reinterpret_cast<ZHidDevice*>(&device); }

// Built once at file scope, outside any counted stretch. The longest use is the 1024 bytes of
// WriteDataByReportId.
const Bytes payload(1024, 0x5A);

TEST_P(TransferMemory, AllocatesNothing) {
  withCaps(8, 9, 64);  // room for the package writes' 64-byte frames
  simDevice().featureReply = Bytes(8, 1);
  simDevice().inputReply = Bytes(9, 2);
  // Eight reports are more than any call of the table takes; the package reads take three.
  for (int i = 0; i < 8; ++i) simDevice().reads.push_back({Bytes(9, 3)});
  Bytes buffer(2048);
  // The lambda is turned into a std::function before allocationsOf starts counting, so an
  // allocation for that conversion does not show in the result.
  EXPECT_EQ(allocationsOf([&] { return GetParam().run(*device, buffer.data()); }), 0u);
}

// The package writes use 63 payload bytes, 64 with the report ID. 1008 bytes are exactly 16 such
// packets; 1000 bytes are 15 packets and 55 bytes over, which makes a short last one.
INSTANTIATE_TEST_SUITE_P(
    Calls, TransferMemory,
    ::testing::Values(
        Call{"SendFeature", [](ZHID::ZUSBDevice& d, std::uint8_t*) { return d.sendFeature(payload.data(), 7); }},
        Call{"ReadFeature", [](ZHID::ZUSBDevice& d, std::uint8_t* b) { return d.readFeature(b); }},
        Call{"SendOutputReport",
             [](ZHID::ZUSBDevice& d, std::uint8_t*) { return d.sendOutputReport(2, payload.data(), 8); }},
        Call{"ReadInputReport", [](ZHID::ZUSBDevice& d, std::uint8_t* b) { return d.readInputReport(2, b, 9); }},
        Call{"WriteData",
             [](ZHID::ZUSBDevice& d, std::uint8_t*) {
               std::uint32_t n = 0;
               return d.writeData(payload.data(), 9, n);
             }},
        Call{"ReadData",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) {
               std::uint32_t n = 0;
               return d.readData(b, 9, n);
             }},
        Call{"WriteDataByReportId",
             [](ZHID::ZUSBDevice& d, std::uint8_t*) {
               std::uint32_t n = 0;
               // With the ID the frame has 1025 bytes and must still fit a staging buffer.
               return d.writeDataByReportId(payload.data(), 1024, n);
             }},
        Call{"ReadDataByReportId",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) {
               std::uint32_t n = 0;
               return d.readDataByReportId(b, 8, n);
             }},
        Call{"WriteDataByPackageFull",
             [](ZHID::ZUSBDevice& d, std::uint8_t*) { return d.writeDataByPackage(payload.data(), 1008, 63); }},
        Call{"WriteDataByPackageShortLast",
             [](ZHID::ZUSBDevice& d, std::uint8_t*) { return d.writeDataByPackage(payload.data(), 1000, 63); }},
        Call{"ReadDataByPackage", [](ZHID::ZUSBDevice& d, std::uint8_t* b) { return d.readDataByPackage(b, 8, 3); }},
        Call{"ReadDataTimeout",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) {
               std::uint32_t n = 0;
               return d.readDataTimeout(b, 9, n, 50) == ZHID::ZReadResult::data;
             }},
        Call{"ReadDataByReportIdTimeout",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) {
               std::uint32_t n = 0;
               // The reports have nine bytes, but the requested length decides how much is staged,
               // here 1000 bytes and the ID.
               return d.readDataByReportIdTimeout(b, 1000, n, 50) == ZHID::ZReadResult::data;
             }},
        Call{"ReadDataByPackageTimeout",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) {
               return d.readDataByPackageTimeout(b, 8, 3, 50) == ZHID::ZReadResult::data;
             }},
        Call{"FlatSendFeature",
             [](ZHID::ZUSBDevice& d, std::uint8_t*) { return sendFeature(flat(d), payload.data(), 7); }},
        Call{"FlatReadFeature",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) {
               std::uint32_t n = 0;
               // The scripted feature reply has 8 bytes and the stored count is 7, without the
               // report ID.
               return readFeature(flat(d), b, &n) && n == 7;
             }},
        Call{"FlatSendOutputReport",
             [](ZHID::ZUSBDevice& d, std::uint8_t*) { return sendOutputReport(flat(d), 2, payload.data(), 8); }},
        Call{"FlatReadInputReport",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) { return readInputReport(flat(d), 2, b, 9); }},
        Call{"FlatWriteData",
             [](ZHID::ZUSBDevice& d, std::uint8_t*) {
               std::uint32_t n = 0;
               return writeData(flat(d), payload.data(), 9, &n);
             }},
        Call{"FlatReadData",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) {
               std::uint32_t n = 0;
               return readData(flat(d), b, 9, &n);
             }},
        Call{"FlatReadDataTimeout",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) {
               std::uint32_t n = 0;
               return readDataTimeout(flat(d), b, 9, &n, 50) == ZHID_READ_DATA;
             }},
        Call{"FlatRawFeatures",
             [](ZHID::ZUSBDevice& d, std::uint8_t* b) {
               // These two take the platform handles and not the device object, and the send has
               // to succeed for the read to be tried.
               return sendFeature1(d.getWriteHandle(), b, 8) && readFeature1(d.getReadHandle(), b, 8);
             }}),
    [](const ::testing::TestParamInfo<Call>& info) { return info.param.name; });

class RefusedFind : public sim::RunningDevice {};

// A running device refuses a find with its line before any matcher is built, so the
// refusal allocates nothing, a long path included.
TEST_F(RefusedFind, AllocatesNothing) {
  // At 200 characters the string does not fit inside a std::string object, so a copy made during
  // the refusal would show as an allocation. The path itself is built before counting starts.
  const std::string path(200, 'p');
  Discard discard;
  std::streambuf* console = std::cout.rdbuf(&discard);
  w.keepRecords = false;
  const std::size_t before = heap::allocations();
  const bool byIds = device->initDevice(1, 1, 1, 0xFF00, 0);
  const bool byPath = device->initDevice3(path);
  const std::size_t made = heap::allocations() - before;
  w.keepRecords = true;
  std::cout.rdbuf(console);
  // The results are kept in variables and checked here, after the count is taken and the console
  // is restored.
  EXPECT_FALSE(byIds);
  EXPECT_FALSE(byPath);
  EXPECT_EQ(made, 0u);
}

class LargeFrames : public sim::RunningDevice {};

// Frames beyond a staging buffer still carry the report ID, the payload and zeros.
TEST_F(LargeFrames, AreBuiltAsSmallOnes) {
  const Bytes big(3000, 0x77);
  std::uint32_t written = 0;
  ASSERT_TRUE(device->writeDataByReportId(big.data(), 3000, written));
  Bytes framed(3001, 0x77);
  // The caller passes no ID; the object puts its own in front, which makes the frame 3001 bytes
  // long.
  framed[0] = 2;
  EXPECT_EQ(w.transfers.back().bytes, framed);

  // Packages stop at frames of the staging size: the largest, a short last one.
  withCaps(8, 9, 2048);
  // 2047 payload bytes and the ID make a frame of 2048. The three bytes given form one short
  // packet, and the rest of its frame must be zero.
  ASSERT_TRUE(device->writeDataByPackage(big.data(), 3, 2047));
  Bytes last(2048, 0);
  last[0] = 2;
  last[1] = last[2] = last[3] = 0x77;
  EXPECT_EQ(w.transfers.back().bytes, last);

  simDevice().reads = {{Bytes{2, 9, 8}}};
  Bytes in(3000, 0xEE);
  std::uint32_t read = 0;
  ASSERT_TRUE(device->readDataByReportId(in.data(), 3000, read));
  // Of the three bytes received the ID is dropped, so 9 and 8 come first and the other 2998 bytes
  // are zeroed over the 0xEE fill. The count still says 3.
  Bytes expected(3000, 0);
  expected[0] = 9;
  expected[1] = 8;
  EXPECT_EQ(in, expected);
  EXPECT_EQ(read, 3u);
}

}  // namespace
