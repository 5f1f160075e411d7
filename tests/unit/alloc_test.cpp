// Allocation failures inside the library: every flat function and class member that
// allocates reports a failed allocation as its ordinary failure result, with its console
// line where it has one, and lets no exception out. This program's operator new fails
// once on request (heap_hooks.hpp).
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "heap_hooks.hpp"
#include "running_device.hpp"
#include "sim_test.hpp"

#include <limits>
#include <sstream>

namespace {

using sim::Lines;
using ZHID::ZHidDetail;
using ZHID::ZHIDTools;
using ZHID::ZUSBDevice;

// Longer than any allocation the library makes for an ordinary path or a device object,
// so that the path's own copy in the walk is what fails.
const std::string longPath = "\\\\?\\hid#" + std::string(20000, 'x');

class Allocation : public sim::SimTest {
 protected:
  void TearDown() override {
    heap::failNext(std::numeric_limits<std::size_t>::max());
    SimTest::TearDown();
  }
};

TEST_F(Allocation, CreatingADeviceObjectThatCannotBeAllocatedReturnsNull) {
  w.devices = {sim::device("\\\\?\\hid#a", 0x1234, 1)};
  ZHidDevice* created = nullptr;
  heap::failNext(sizeof(ZUSBDevice));
  EXPECT_NO_THROW(created = initDevice(0x1234, 1, 1, 0xFF00));
  EXPECT_EQ(created, nullptr);
  heap::failNext(sizeof(ZUSBDevice));
  EXPECT_NO_THROW(created = initDevice3("\\\\?\\hid#a"));
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NO_MEMORY);
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(w.openHandles(), 0);
}

TEST_F(Allocation, AFindWhoseWalkRunsOutOfMemoryFailsWithTheWalksLine) {
  w.devices = {sim::device(longPath, 0x1234, 1)};
  ZHidDevice* created = nullptr;
  heap::failNext(longPath.size());
  EXPECT_NO_THROW(created = initDevice2(0x1234, 1, 1, 0xFF00, 0));
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(lines(), (Lines{"+USBDevice", "memory low!", "~USBDevice"}));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NO_MEMORY);

  ZUSBDevice device;
  lines();
  heap::failNext(longPath.size());
  EXPECT_FALSE(device.initDevice(0x1234, 1, 1, 0xFF00, 0));
  EXPECT_EQ(lines(), Lines{"memory low!"});
  EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_NO_MEMORY);
  EXPECT_FALSE(device.isWork());
}

TEST_F(Allocation, TheClassWalkEndsQuietlyForTheHost) {
  w.devices = {sim::device(longPath, 0x1234, 1), sim::device("\\\\?\\hid#b", 0x1234, 2)};
  int calls = 0;
  heap::failNext(longPath.size());
  EXPECT_NO_THROW(ZHIDTools::enumSystemHid([&calls](ZHidDetail, bool&) { ++calls; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(lines(), Lines{"memory low!"});
}

TEST_F(Allocation, AListingWhoseRecordsCannotGrowReturnsFalseAndTouchesNothing) {
  // The records grow by doubling: the 17th needs room for 32.
  std::vector<sim::Device> devices;
  Lines listed;
  for (int i = 0; i < 17; ++i) {
    const std::string path = "\\\\?\\hid#" + std::to_string(10 + i);
    devices.push_back(sim::device(path, 0x1234, static_cast<std::uint16_t>(i), 1, 0xFF00, 8));
    std::ostringstream line;
    line << path << "  4660 " << i << " 1 65280 " << (i + 1) << 8;
    listed.push_back(line.str());
  }
  w.devices = devices;
  listed.back() = "memory low!";
  ZHidInfo records[2];
  ZHidInfo* list = records;
  std::uint16_t count = 0xBEEF;
  bool ok = true;
  heap::failNext(32 * sizeof(ZHidInfo));
  EXPECT_NO_THROW(ok = getSystemHid(&list, 2, &count));
  EXPECT_FALSE(ok);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NO_MEMORY);
  EXPECT_EQ(count, 0xBEEF);
  EXPECT_EQ(lines(), listed);
}

void ZHID_CALL ignore(ZHidWatch*, uint32_t, const ZHidInfo*, const char*, void*) {}

// Whichever allocation of a watch's start fails, in the caller's thread or the watch's
// own: no exception, no hang, nothing left open.
TEST_F(Allocation, AWatchWhoseStartCannotAllocateFailsOrWorks) {
  w.devices = {sim::device("\\\\?\\hid#a", 0x1234, 1)};
  for (std::size_t size = 1; size <= 1024; size *= 2) {
    SCOPED_TRACE(size);
    ZHidWatch* watch = nullptr;
    heap::failNext(size);
    EXPECT_NO_THROW(watch = watchDevices(nullptr, ZHID_WATCH_PRESENT_FIRST, ignore, nullptr));
    heap::failNext(std::numeric_limits<std::size_t>::max());
    if (size == 1) {
      EXPECT_EQ(watch, nullptr);
    }
    if (watch != nullptr) {
      EXPECT_TRUE(unwatchDevices(watch));
    }
    EXPECT_EQ(sim::notificationSourcesOpen(), 0);
  }
  lines();
}

// Whichever allocation of a first presence query fails (the listener's start, the setup
// service's paths): no exception, and never a removal that did not happen.
TEST_F(Allocation, APresenceQueryThatCannotAllocateNeverReportsARemoval) {
  w.devices = {sim::device("\\\\?\\hid#a", 0x1234, 1)};
  for (std::size_t size = 1; size <= 1024; size *= 2) {
    SCOPED_TRACE(size);
    ZUSBDevice device;
    ASSERT_TRUE(device.initDevice(0x1234, 1, 1, 0xFF00, 0));
    heap::failNext(size);
    EXPECT_NO_THROW(device.isPresent());
    heap::failNext(std::numeric_limits<std::size_t>::max());
    EXPECT_TRUE(device.isPresent());
    device.stopDevice();
    EXPECT_EQ(sim::notificationSourcesOpen(), 0);
  }
  lines();
}

TEST_F(Allocation, ALineThatCannotGrowIsCutAndTheRestOfTheBlockFollows) {
  ZHidDetail detail;
  detail.devicePath = longPath;
  ZUSBDevice device;
  ASSERT_TRUE(device.setDeviceDetail(detail));
  lines();
  heap::failNext(longPath.size());
  EXPECT_NO_THROW(device.printDetail());
  const Lines block = lines();
  ASSERT_EQ(block.size(), 20u);
  EXPECT_EQ(block[2], "DevicePath: ");
  EXPECT_EQ(block[3], "VendorID: 0x0");
}

class AllocationOfFrames : public sim::RunningDevice {
 protected:
  void TearDown() override {
    heap::failNext(std::numeric_limits<std::size_t>::max());
    RunningDevice::TearDown();
  }
};

TEST_F(AllocationOfFrames, ReportIdFramesThatCannotBeAllocatedFailWithoutATransfer) {
  const std::uint32_t length = 100000;
  std::vector<std::uint8_t> data(length, 0x11);
  std::uint32_t count = 0xDEADBEEF;
  bool ok = true;
  heap::failNext(length);
  EXPECT_NO_THROW(ok = device->writeDataByReportId(data.data(), length, count));
  EXPECT_FALSE(ok);
  heap::failNext(length);
  EXPECT_NO_THROW(ok = device->readDataByReportId(data.data(), length, count));
  EXPECT_FALSE(ok);
  EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_NO_MEMORY);
  ZHID::ZReadResult timed = ZHID::ZReadResult::data;
  heap::failNext(length);
  EXPECT_NO_THROW(timed = device->readDataByReportIdTimeout(data.data(), length, count, 10));
  EXPECT_EQ(timed, ZHID::ZReadResult::failed);
  EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_NO_MEMORY);
  EXPECT_EQ(count, 0xDEADBEEFu);
  EXPECT_TRUE(w.transfers.empty());
  EXPECT_EQ(lines(), Lines{});
  EXPECT_TRUE(device->isWork());
}

}  // namespace
