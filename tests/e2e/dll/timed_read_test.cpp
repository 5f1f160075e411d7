// Timed reads of the real DLL over the virtual devices, class and flat: a read that times
// out consumes nothing and leaves the device usable, one that gets a looped-back report
// delivers it whole, and polls never lose or split a report. Each call runs bounded, and
// the thread's error code is taken on the thread that made the call.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using e2e::Bytes;
using e2e::Lines;
using e2e::Pid;
using ZHID::ZHIDTools;
using ZHID::ZReadResult;
using ZHID::ZUSBDevice;

// Preset for the count that a read returns. No 9-byte report can yield it, so a 0 found afterwards
// was written by the call, and finding it intact shows that the call left the count alone.
constexpr std::uint32_t untouched = 0xDEADBEEF;
constexpr std::uint32_t reportLength = 9;  // "unnumbered": no IDs, input and output 9

// The capture takes the lines printed while opening, so a test's own capture, started afterwards,
// compares only the lines of its transfers.
bool openUnnumbered(ZUSBDevice& device) {
  e2e::Capture console;
  const bool ok = device.initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage, 0);
  console.lines();
  return ok;
}

// Starts out as failed, so a result that was never stored can't pass for data or a timeout.
struct Timed {
  ZReadResult result = ZReadResult::failed;
  std::uint32_t code = 0;
  ULONGLONG elapsedMs = 0;
};

template <typename Call>
Timed timed(const char* what, Call call) {
  // The lambda fills this local by reference. The error code is read in the same lambda, straight
  // after the call, because a later call or another thread could show a different one.
  Timed t;
  e2e::bounded(what, [&] {
    const ULONGLONG start = GetTickCount64();
    t.result = call();
    t.elapsedMs = GetTickCount64() - start;
    t.code = ZHIDTools::lastErrorCode();
  });
  return t;
}

TEST(TimedRead, TimesOutWithNothingConsumedThenTheNextLoopedBackReportArrivesWhole) {
  ZUSBDevice device;
  ASSERT_TRUE(openUnnumbered(device));
  Bytes back(reportLength, 0xEE);
  std::uint32_t read = untouched;
  e2e::Capture console;
  const Timed nothing =
      timed("readDataTimeout", [&] { return device.readDataTimeout(back.data(), reportLength, read, 200); });
  EXPECT_EQ(nothing.result, ZReadResult::timedOut);
  // The bound is below the requested 200 ms because GetTickCount64 advances in steps of typically
  // 10 to 16 ms, so a full wait can measure somewhat short.
  EXPECT_GE(nothing.elapsedMs, 150u);
  EXPECT_EQ(nothing.code, ZHID_ERROR_TIMEOUT);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(back, Bytes(reportLength, 0xEE));
  EXPECT_TRUE(device.isWork());

  // A device without report IDs still takes a leading ID byte of 0, so the 9 bytes are that 0 and
  // 8 of payload.
  const Bytes report = e2e::concat({0}, e2e::pattern(reportLength - 1, 0x30));
  std::uint32_t written = 0;
  ASSERT_TRUE(device.writeData(report.data(), reportLength, written));
  // The buffer still holds only 0xEE and the count is 0 from the timed-out read, so the values
  // checked below can come only from this call.
  const Timed arrived =
      timed("readDataTimeout", [&] { return device.readDataTimeout(back.data(), reportLength, read, 5000); });
  EXPECT_EQ(arrived.result, ZReadResult::data);
  EXPECT_EQ(read, reportLength);
  EXPECT_EQ(back, report);
  // One write and one read line: the read that timed out leaves no line.
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "readDataFromHandle:"}));
}

TEST(TimedRead, PollsTakeEachReportOnceWholeAndInOrder) {
  ZUSBDevice device;
  ASSERT_TRUE(openUnnumbered(device));
  const Bytes first = e2e::concat({0}, e2e::pattern(reportLength - 1, 0x50));
  const Bytes second = e2e::concat({0}, e2e::pattern(reportLength - 1, 0x70));
  std::uint32_t written = 0;
  e2e::Capture console;
  // Both reports are written before the first poll, so a read that merged them or dropped one
  // would show in the comparison below.
  ASSERT_TRUE(device.writeData(first.data(), reportLength, written));
  ASSERT_TRUE(device.writeData(second.data(), reportLength, written));

  std::vector<Bytes> got;
  int timeouts = 0;
  e2e::bounded("polling readDataTimeout", [&] {
    const ULONGLONG start = GetTickCount64();
    // With a timeout of 0 a poll may come before the report has looped back, so a timeout just
    // means another try. The loop ends after two reports, a failed read or 5 seconds.
    while (got.size() < 2 && GetTickCount64() - start < 5000) {
      Bytes back(reportLength, 0xEE);
      std::uint32_t read = 0;
      const ZReadResult r = device.readDataTimeout(back.data(), reportLength, read, 0);
      if (r == ZReadResult::failed) break;
      if (r == ZReadResult::timedOut) {
        ++timeouts;
        continue;
      }
      // Cutting the buffer to the returned count makes a short read differ in size from the report
      // that was written.
      back.resize(read);
      got.push_back(back);
    }
  });
  EXPECT_EQ(got, (std::vector<Bytes>{first, second}));
  // One more poll after both reports have to come up empty, which shows that neither is delivered
  // twice.
  Bytes back(reportLength, 0xEE);
  std::uint32_t read = untouched;
  EXPECT_EQ(timed("readDataTimeout", [&] { return device.readDataTimeout(back.data(), reportLength, read, 0); })
                .result,
            ZReadResult::timedOut);
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "writeDataToHandle:", "readDataFromHandle:",
                                    "readDataFromHandle:"}));
}

// Reports written past the DLL while timed reads keep timing out around them: each comes
// back once, whole and in order, and no read fails (no cancel outlives its read).
TEST(TimedRead, ReportsRacingTheTimeoutAreNeitherLostNorSplit) {
  constexpr int total = 60;
  ZUSBDevice device;
  ASSERT_TRUE(openUnnumbered(device));
  e2e::RawDevice writer(e2e::pathOf("unnumbered"));
  ASSERT_TRUE(writer.valid());
  // The thread gets a pointer to this struct, a local of the test, and uses the handle that writer
  // owns, so both have to outlive it.
  struct Sender {
    HANDLE handle;
    static DWORD WINAPI run(LPVOID argument) {
      const auto* sender = static_cast<const Sender*>(argument);
      for (int i = 0; i < total; ++i) {
        // The payload carries the report's number: report 7 is a 0 followed by eight bytes of 7.
        // The content alone thus shows order, loss and mixing, and total must stay within a byte
        // to keep the numbers distinct.
        Bytes report(reportLength, static_cast<std::uint8_t>(i));
        report[0] = 0;
        DWORD done = 0;
        WriteFile(sender->handle, report.data(), reportLength, &done, nullptr);
        // Pauses cycle through 1, 2, 3 and 4 ms while the read timeouts cycle through 0, 1 and 2
        // ms, so arrivals fall at shifting points around the expiry of a read.
        Sleep(1 + i % 4);
      }
      return 0;
    }
  } sender{writer.get()};

  e2e::Capture console;
  int next = 0, timeouts = 0;
  bool failed = false;
  HANDLE thread = CreateThread(nullptr, 0, Sender::run, &sender, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  e2e::bounded("timed reads racing the reports", [&] {
    const ULONGLONG start = GetTickCount64();
    for (std::uint32_t call = 0; next < total && !failed && GetTickCount64() - start < 8000; ++call) {
      Bytes back(reportLength, 0xEE);
      std::uint32_t read = 0;
      const ZReadResult r = device.readDataTimeout(back.data(), reportLength, read, call % 3);
      if (r == ZReadResult::timedOut) {
        ++timeouts;
        continue;
      }
      // Built from the number of reports accepted so far. If report 7 were lost, report 8 would
      // meet an expected 7 and end the loop, with next still naming the missing one; a repeated
      // report is caught the same way.
      Bytes expected(reportLength, static_cast<std::uint8_t>(next));
      expected[0] = 0;
      failed = r == ZReadResult::failed || read != reportLength || back != expected;
      if (!failed) ++next;
    }
  });
  WaitForSingleObject(thread, e2e::callBoundMs);
  CloseHandle(thread);
  EXPECT_FALSE(failed) << "report " << next << " wrong, or the read failed";
  EXPECT_EQ(next, total);
  // One line for each report delivered. Timeouts print nothing, and neither do the writes, which
  // go through the raw handle.
  EXPECT_EQ(console.lines(), Lines(static_cast<std::size_t>(next), "readDataFromHandle:"));
  std::printf("%d reports, %d timeouts around them\n", next, timeouts);
}

TEST(TimedRead, FramedAndPackagedReadsGetTheirFramesOrTimeOut) {
  ZUSBDevice device;
  ASSERT_TRUE(openUnnumbered(device));
  const Bytes data = e2e::pattern(16, 0x11);
  std::uint32_t written = 0, read = untouched;
  Bytes back(16, 0xEE);
  e2e::Capture console;
  ASSERT_TRUE(device.writeDataByReportId(data.data(), 8, written));
  EXPECT_EQ(timed("readDataByReportIdTimeout",
                  [&] { return device.readDataByReportIdTimeout(back.data(), 8, read, 5000); })
                .result,
            ZReadResult::data);
  // The count covers the whole report, ID byte included, though only the 8 payload bytes are
  // compared in the buffer.
  EXPECT_EQ(read, 9u);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 8), Bytes(data.begin(), data.begin() + 8));

  // Sixteen bytes in packages of 8 go out as two reports, hence the two write and two read lines
  // expected at the end.
  ASSERT_TRUE(device.writeDataByPackage(data.data(), 16, 8));
  back.assign(16, 0xEE);
  EXPECT_EQ(timed("readDataByPackageTimeout",
                  [&] { return device.readDataByPackageTimeout(back.data(), 8, 2, 5000); })
                .result,
            ZReadResult::data);
  EXPECT_EQ(back, data);
  // Both packages have been taken by now, so this read finds nothing and runs into its 100 ms.
  const Timed none = timed("readDataByPackageTimeout",
                           [&] { return device.readDataByPackageTimeout(back.data(), 8, 2, 100); });
  EXPECT_EQ(none.result, ZReadResult::timedOut);
  EXPECT_EQ(none.code, ZHID_ERROR_TIMEOUT);
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "readDataFromHandle:", "writeDataToHandle:",
                                    "writeDataToHandle:", "readDataFromHandle:", "readDataFromHandle:"}));
}

TEST(FlatTimedRead, TimesOutThenGetsTheReportAndRefusesANullDevice) {
  ZHidDevice* device;
  {
    // Scoped so that this capture ends before the test's main one begins; the device pointer is
    // declared outside to outlive it.
    e2e::Capture console;
    device = initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage);
    console.lines();
  }
  ASSERT_NE(device, nullptr);
  Bytes back(reportLength, 0xEE);
  std::uint32_t read = untouched, code = 0;
  int result = 99;
  e2e::Capture console;
  e2e::bounded("readDataTimeout", [&] {
    result = readDataTimeout(device, back.data(), reportLength, &read, 100);
    code = getLastErrorCode();
  });
  EXPECT_EQ(result, ZHID_READ_TIMEOUT);
  EXPECT_EQ(code, ZHID_ERROR_TIMEOUT);
  EXPECT_EQ(read, 0u);

  const Bytes report = e2e::concat({0}, e2e::pattern(reportLength - 1, 0x90));
  std::uint32_t written = 0;
  ASSERT_TRUE(writeData(device, report.data(), reportLength, &written));
  e2e::bounded("readDataTimeout", [&] { result = readDataTimeout(device, back.data(), reportLength, &read, 5000); });
  EXPECT_EQ(result, ZHID_READ_DATA);
  EXPECT_EQ(read, reportLength);
  EXPECT_EQ(back, report);

  read = untouched;
  // With a null device the count stays as it was, unlike a timeout, which sets it to 0. The call
  // is made directly on the test's thread, so the next line can read its error code there.
  EXPECT_EQ(readDataTimeout(nullptr, back.data(), reportLength, &read, 100), ZHID_READ_FAILED);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
  EXPECT_EQ(read, untouched);
  EXPECT_TRUE(destroyDevice(device));
  // The device is destroyed before this check because its closing line is part of the expected
  // output. The timeout and the null call add no line.
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "readDataFromHandle:", "~USBDevice"}));
}

}  // namespace
