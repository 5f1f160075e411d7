// Calls at the edges of what the library accepts: refused or carried out, and never an
// exception, an oversized allocation or a copy through a null pointer.
#include <zhid/zhid.h>

#include "running_device.hpp"
#include "heap_hooks.hpp"

#include <algorithm>
#include <cstring>

namespace {

using sim::Bytes;
using sim::Lines;
using sim::Op;

constexpr std::uint32_t untouched = 0xDEADBEEF;

class Limits : public sim::RunningDevice {};

TEST_F(Limits, PackageFramesLongerThanTheStagingAreaAreRefusedBeforeAnyAllocation) {
  const heap::Ceiling ceiling(64 * 1024);
  const Bytes data(16, 0x44);
  for (std::uint32_t packetSize : {2048u, 4096u, 0x10000000u, 0x40000000u, 0x80000000u,
                                   0xFFFFFFFEu}) {
    EXPECT_FALSE(device->writeDataByPackage(data.data(), 10, packetSize)) << packetSize;
    EXPECT_FALSE(device->writeDataByPackage(data.data(), 0, packetSize)) << packetSize;
  }
  ZHID::ZUSBDevice neverStarted;
  EXPECT_FALSE(neverStarted.writeDataByPackage(data.data(), 10, 0x80000000u));
  EXPECT_TRUE(w.transfers.empty());
  lines();

  // The largest frame that fits (an output report of 2048 bytes): one zero-filled frame.
  withCaps(8, 9, 2048);
  EXPECT_TRUE(device->writeDataByPackage(data.data(), 10, 2047));
  const std::vector<sim::Transfer> sent = w.transfersOf(Op::write);
  ASSERT_EQ(sent.size(), 1u);
  Bytes expected(2048, 0);
  expected[0] = 2;
  std::copy_n(data.begin(), 10, expected.begin() + 1);
  EXPECT_EQ(sent[0].bytes, expected);
  EXPECT_EQ(lines(), Lines{"writeDataToHandle:"});
}

TEST_F(Limits, FramesTheHeapCannotGiveAreAFalseResultNotAnException) {
  const Bytes data(16, 0x44);
  Bytes in(16, 0xEE);
  std::uint32_t count = untouched;
  const heap::Ceiling ceiling(1024 * 1024);
  // A 32-bit process cannot hold these frames; here the ceiling stands in for that.
  EXPECT_FALSE(device->writeDataByReportId(data.data(), 0x7FFFFFFF, count));
  EXPECT_FALSE(device->readDataByReportId(in.data(), 0x80000000u, count));
  EXPECT_EQ(count, untouched);
  EXPECT_EQ(in, Bytes(16, 0xEE));
  EXPECT_TRUE(w.transfers.empty());
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Limits, AFindThatRunsOutOfMemoryIsAFalseResult) {
  const heap::Ceiling ceiling(0);
  ZHID::ZUSBDevice other;
  EXPECT_FALSE(other.initDevice(0x1234, 0x0001, 1, 0xFF00, 0));
  EXPECT_FALSE(other.initDevice3("\\\\?\\hid#running"));
  EXPECT_FALSE(other.isWork());
}

// A feature report of only its ID and an empty input report deliver nothing, so a
// destination of null is never handed to a copy.
TEST_F(Limits, EmptyReportsDeliverNothingToANullDestination) {
  withCaps(1, 0, 9);
  simDevice().featureReply = {2};
  EXPECT_TRUE(device->readFeature(nullptr));
  EXPECT_TRUE(device->readInputReport(4, nullptr, 0));
  EXPECT_EQ(lines(), (Lines{"readFeatureFromHandle:", "readInputReportToHandle:"}));
}

TEST_F(Limits, ListingWithANullCountTouchesNothing) {
  ZHidInfo record;
  std::memset(&record, 0xEE, sizeof record);
  ZHidInfo* list = &record;
  const std::size_t opens = w.opens.size();
  EXPECT_FALSE(getSystemHid(&list, 1, nullptr));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
  EXPECT_EQ(list, &record);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&record)[0], 0xEE);
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(w.opens.size(), opens);  // not walked
}

// Room for records but nowhere to put them: refused before the walk, not written through.
TEST_F(Limits, ListingWithANullListAndRoomIsRefused) {
  ZHidInfo* none = nullptr;
  const struct {
    const char* what;
    ZHidInfo** list;
  } cases[] = {{"null list", nullptr}, {"list of a null", &none}};
  const std::size_t opens = w.opens.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint16_t count = 77;
    EXPECT_FALSE(getSystemHid(c.list, 1, &count));
    EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(lines(), Lines{});
    EXPECT_EQ(w.opens.size(), opens);
  }
  std::uint16_t count = 0;
  EXPECT_TRUE(getSystemHid(nullptr, 0, &count));  // capacity 0: a count alone, as before
  EXPECT_EQ(count, 1u);
  lines();
}

}  // namespace
