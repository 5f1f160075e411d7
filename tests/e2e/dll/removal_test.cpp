// A device removed under an open device object: the read blocked on it returns false,
// every later transfer fails, and the object still goes away cleanly. Each test puts
// the "removal" device back, as later programs expect the whole set.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using e2e::Bytes;
using e2e::Lines;
using e2e::Pid;
using ZHID::ZUSBDevice;

constexpr std::uint32_t untouched = 0xDEADBEEF;

class Removal : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = e2e::fixtureDevice("removal");
    ASSERT_NE(device_, nullptr) << "the device set has no removal device: " << zhid_fixture_error();
    ASSERT_EQ(zhid_fixture_wait_device(device_, e2e::deviceWaitMs), 0) << zhid_fixture_error();
  }

  // Also after a failed test, so the programs after this one find the whole set.
  void TearDown() override {
    if (device_ != nullptr && !present()) reinstall();
  }

  bool present() const { return !e2e::pathOf("removal").empty(); }

  void remove() { ASSERT_EQ(zhid_fixture_remove_tag("removal", e2e::deviceWaitMs), 0) << zhid_fixture_error(); }

  void reinstall() {
    ASSERT_EQ(zhid_fixture_install_device(device_, nullptr), 0) << zhid_fixture_error();
    ASSERT_EQ(zhid_fixture_wait_device(device_, e2e::deviceWaitMs), 0) << zhid_fixture_error();
  }

  const zhid_fixture_device* device_ = nullptr;
};

struct BlockedRead {
  ZUSBDevice* device;
  HANDLE started;
  bool ok = true;
  std::uint32_t count = untouched;
  std::uint32_t code = 0, platformCode = 0;
  Bytes buffer = Bytes(9, 0xEE);
};

DWORD WINAPI readUntilDone(LPVOID argument) {
  auto* read = static_cast<BlockedRead*>(argument);
  SetEvent(read->started);
  read->ok = read->device->readData(read->buffer.data(), 9, read->count);
  read->code = ZHID::ZHIDTools::lastErrorCode();  // on the thread that read
  read->platformCode = ZHID::ZHIDTools::lastPlatformErrorCode();
  return 0;
}

TEST_F(Removal, BlockedReadReturnsFalseAndTheObjectFailsThenClosesCleanly) {
  auto device = std::make_unique<ZUSBDevice>();
  {
    e2e::Capture console;
    const bool ok = device->initDevice(e2e::vendor, Pid::removal, 1, e2e::vendorPage, 0);
    console.lines();
    ASSERT_TRUE(ok);
  }

  e2e::Capture console;
  BlockedRead blocked{device.get(), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, readUntilDone, &blocked, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(blocked.started, e2e::callBoundMs), WAIT_OBJECT_0);
  // Lets the read reach the driver; the test holds whether it has or not.
  Sleep(200);
  // Nothing was written, so no report can have completed the read.
  ASSERT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "readData returned with no report";

  remove();
  const DWORD waited = WaitForSingleObject(thread, e2e::callBoundMs);
  if (waited != WAIT_OBJECT_0) {
    std::fprintf(stderr, "FATAL: readData still blocked %lu ms after the removal\n",
                 static_cast<unsigned long>(e2e::callBoundMs));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  CloseHandle(thread);
  CloseHandle(blocked.started);
  EXPECT_FALSE(blocked.ok);
  EXPECT_EQ(blocked.buffer, Bytes(9, 0xEE));
  // Told as a removal, the platform's own code beside it.
  EXPECT_EQ(blocked.code, ZHID_ERROR_DEVICE_REMOVED);
  EXPECT_NE(blocked.platformCode, 0u);
  EXPECT_EQ(blocked.platformCode & 0x20000000u, 0u);
  std::fprintf(stderr, "blocked read ended with the platform's code %u\n", static_cast<unsigned>(blocked.platformCode));

  // Every transfer on the handles of the removed device fails, and at once.
  Bytes buffer(64, 0xEE);
  const std::uint8_t three = 3;
  std::uint32_t count = 0;
  bool results[13];
  std::uint32_t codes[13];
  e2e::bounded("transfers after the removal", [&] {
    const std::function<bool()> calls[13] = {
        [&] { return device->sendFeature(buffer.data(), 4); },
        [&] { return device->readFeature(buffer.data()); },
        [&] { return device->sendOutputReport(three, buffer.data(), 8); },
        [&] { return device->readInputReport(three, buffer.data(), 64); },
        [&] { return device->writeData(buffer.data(), 9, count); },
        [&] { return device->readData(buffer.data(), 9, count); },
        [&] { return device->writeDataByReportId(buffer.data(), 8, count); },
        [&] { return device->readDataByReportId(buffer.data(), 8, count); },
        [&] { return device->writeDataByPackage(buffer.data(), 8, 8); },
        [&] { return device->readDataByPackage(buffer.data(), 8, 1); },
        [&] { return device->readDataTimeout(buffer.data(), 9, count, 100) != ZHID::ZReadResult::failed; },
        [&] { return device->readDataByReportIdTimeout(buffer.data(), 8, count, 100) != ZHID::ZReadResult::failed; },
        [&] { return device->readDataByPackageTimeout(buffer.data(), 8, 1, 100) != ZHID::ZReadResult::failed; },
    };
    for (int k = 0; k < 13; ++k) {
      results[k] = calls[k]();
      codes[k] = ZHID::ZHIDTools::lastErrorCode();
    }
  });
  for (int k = 0; k < 13; ++k) {
    EXPECT_FALSE(results[k]) << "transfer " << k << " succeeded";
    EXPECT_EQ(codes[k], ZHID_ERROR_DEVICE_REMOVED) << "transfer " << k;
  }
  EXPECT_EQ(console.lines(), Lines{});

  e2e::Capture destruction;
  e2e::bounded("destroying the object", [&] { device.reset(); });
  EXPECT_EQ(destruction.lines(), Lines{"~USBDevice"});

  // Gone from the walk as well; back after the reinstall.
  ZUSBDevice again;
  e2e::Capture find;
  EXPECT_FALSE(again.initDevice(e2e::vendor, Pid::removal, 1, e2e::vendorPage, 0));
  EXPECT_EQ(find.lines(), e2e::fullWalkLines());
  reinstall();
  e2e::Capture refind;
  EXPECT_TRUE(again.initDevice(e2e::vendor, Pid::removal, 1, e2e::vendorPage, 0));
  refind.lines();
  // The fresh device takes frames behind report 3, its feature capability's and also
  // its output report's, and loops them back.
  const Bytes data = e2e::pattern(8, 0x21);
  Bytes back(12, 0xEE);
  std::uint32_t written = 0, read = 0;
  bool ok = false;
  e2e::Capture traffic;
  ASSERT_TRUE(again.writeDataByReportId(data.data(), 8, written));
  e2e::bounded("readData", [&] { ok = again.readData(back.data(), 9, read); });
  EXPECT_EQ(traffic.lines(), (Lines{"writeDataToHandle:", "readDataFromHandle:"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(written, 9u);
  EXPECT_EQ(read, 9u);
  EXPECT_EQ(back, e2e::concat(e2e::concat({3}, data), Bytes(3, 0xEE)));
}

TEST_F(Removal, FlatObjectStoresNoCountsAndAZeroFeatureLengthAfterwards) {
  ZHidDevice* device;
  {
    e2e::Capture console;
    device = initDevice(e2e::vendor, Pid::removal, 1, e2e::vendorPage);
    console.lines();
  }
  ASSERT_NE(device, nullptr);
  remove();

  const Bytes report = e2e::concat({3}, e2e::pattern(8, 0x40));
  Bytes back(16, 0xEE);
  std::uint32_t length = untouched, written = untouched, read = untouched;
  bool results[11];
  std::uint32_t codes[11], platformCodes[11];
  e2e::Capture console;
  e2e::bounded("flat transfers after the removal", [&] {
    const std::function<bool()> calls[11] = {
        [&] { return readFeature(device, back.data(), &length); },
        [&] { return writeData(device, report.data(), 9, &written); },
        [&] { return readData(device, back.data(), 9, &read); },
        [&] { return sendFeature(device, report.data(), 4); },
        [&] { return sendOutputReport(device, 3, report.data() + 1, 8); },
        [&] { return readInputReport(device, 3, back.data(), 16); },
        [&] { return readDataTimeout(device, back.data(), 9, &read, 100) != ZHID_READ_FAILED; },
        [&] { return writeDataByReportId(device, 3, report.data() + 1, 8, &written); },
        [&] { return readDataByReportId(device, 3, back.data(), 8, &read); },
        [&] { return writeDataByPackage(device, 3, report.data() + 1, 8, 8); },
        [&] { return readDataByPackage(device, 3, back.data(), 8, 1); },
    };
    for (int k = 0; k < 11; ++k) {
      results[k] = calls[k]();
      codes[k] = getLastErrorCode();
      platformCodes[k] = getLastPlatformErrorCode();
    }
  });
  for (int k = 0; k < 11; ++k) {
    EXPECT_FALSE(results[k]) << "transfer " << k << " succeeded";
    EXPECT_EQ(codes[k], ZHID_ERROR_DEVICE_REMOVED) << "transfer " << k;
    EXPECT_NE(platformCodes[k], 0u) << "transfer " << k;
  }
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(written, untouched);
  EXPECT_EQ(read, untouched);
  bool destroyed = false;
  e2e::bounded("destroyDevice", [&] { destroyed = destroyDevice(device); });
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(console.lines(), Lines{"~USBDevice"});

  reinstall();
  EXPECT_TRUE(present());
}

}  // namespace

namespace {

DWORD WINAPI removeSoon(LPVOID) {
  Sleep(300);
  zhid_fixture_remove_tag("removal", e2e::deviceWaitMs);
  return 0;
}

TEST_F(Removal, TimedReadEndsAtOnceAsAFailureWhenTheDeviceGoes) {
  auto device = std::make_unique<ZUSBDevice>();
  {
    e2e::Capture console;
    const bool ok = device->initDevice(e2e::vendor, Pid::removal, 1, e2e::vendorPage, 0);
    console.lines();
    ASSERT_TRUE(ok);
  }
  e2e::Capture console;
  Bytes back(9, 0xEE);
  std::uint32_t read = untouched, code = 0, platformCode = 0;
  ZHID::ZReadResult result = ZHID::ZReadResult::data;
  ULONGLONG elapsed = 0;
  // The read may wait 60 s; the removal, on a thread of its own, ends it long before.
  HANDLE thread = CreateThread(nullptr, 0, removeSoon, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  e2e::bounded("readDataTimeout during the removal", [&] {
    const ULONGLONG start = GetTickCount64();
    result = device->readDataTimeout(back.data(), 9, read, 60000);
    elapsed = GetTickCount64() - start;
    code = ZHID::ZHIDTools::lastErrorCode();  // on the thread that read
    platformCode = ZHID::ZHIDTools::lastPlatformErrorCode();
  });
  WaitForSingleObject(thread, e2e::callBoundMs + e2e::deviceWaitMs);
  CloseHandle(thread);
  EXPECT_FALSE(present());
  EXPECT_EQ(result, ZHID::ZReadResult::failed);
  EXPECT_LT(elapsed, 10000u);
  EXPECT_EQ(code, ZHID_ERROR_DEVICE_REMOVED);
  EXPECT_NE(platformCode, 0u);
  EXPECT_EQ(platformCode & 0x20000000u, 0u) << "a code of the platform's, not the library's";
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(back, Bytes(9, 0xEE));
  EXPECT_EQ(console.lines(), Lines{});
  std::printf("timed read ended with the platform's code %u\n", static_cast<unsigned>(platformCode));

  e2e::Capture destruction;
  e2e::bounded("destroying the object", [&] { device.reset(); });
  EXPECT_EQ(destruction.lines(), Lines{"~USBDevice"});
}

}  // namespace
