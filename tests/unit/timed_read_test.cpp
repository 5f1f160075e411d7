/*
 * Runs the timed reads and writes of a device object against a simulated platform and checks how
 * they tell data, timeout and failure apart. A test scripts reports with a delay in milliseconds
 * on simDevice(), makes a call, then compares the result, the stored count, the buffer, the last
 * error code and the printed lines. The class reads come first, then the flat read, then the
 * writes of both interfaces through one table of forms. lines() hands over what was printed since
 * its previous call, so where it stands among the calls matters.
 */
#include <zhid/errors.h>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "running_device.hpp"

#include <functional>
#include <limits>

namespace {

using sim::Bytes;
using sim::Lines;
using sim::Op;
using ZHID::ZHIDTools;
using ZHID::ZReadResult;

// No call here stores this value as a count, so finding it afterwards proves that the count was
// left alone, and finding 0 proves that 0 was stored.
constexpr std::uint32_t untouched = 0xDEADBEEF;
constexpr std::uint32_t notConnected = 1167;  // what a removed device's read fails with

class TimedRead : public sim::RunningDevice {};

struct WaitCase {
  const char* name;
  sim::Read next;  // the only scripted report; none when its bytes are empty and it is ok
  std::uint32_t timeoutMs;
  ZReadResult result;
  std::uint32_t code;  // the thread's last error after a timeout or failure
};

class TimedWait : public sim::RunningDevice, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(TimedWait, TellsDataTimeoutAndFailureApart) {
  const WaitCase& c = GetParam();
  // NothingArrives has no bytes and is ok, so its script stays empty. RemovalEndsTheWait has no
  // bytes either, but its ok is false, which gets it scripted.
  if (!c.next.bytes.empty() || !c.next.ok) simDevice().reads = {c.next};
  // Set for every row, though just the failing read may report it: the rows that time out must
  // show ZHID_ERROR_TIMEOUT instead.
  simDevice().errorCode = notConnected;
  // No scripted report contains 0xEE, so a byte that still holds it was not written.
  Bytes in(9, 0xEE);
  std::uint32_t read = untouched;
  EXPECT_EQ(device->readDataTimeout(in.data(), 9, read, c.timeoutMs), c.result);
  // Exactly one platform wait, with the caller's timeout passed on unchanged, the values 0 and
  // 0xFFFFFFFF included.
  EXPECT_EQ(w.readTimeouts, std::vector<std::uint32_t>{c.timeoutMs});
  EXPECT_EQ(w.transfersOf(Op::readTimed).at(0).handle, receiveHandle);
  if (c.result == ZReadResult::data) {
    EXPECT_EQ(read, c.next.bytes.size());
    // Compares just the bytes the count covers: for ShortReport read is 2, and what the other
    // seven bytes hold is left open.
    EXPECT_EQ(Bytes(in.begin(), in.begin() + read), c.next.bytes);
    EXPECT_EQ(lines(), Lines{"readDataFromHandle:"});
  } else {
    // This class form stores 0 for a failed read as well as for a timeout; the flat form tested
    // below leaves the count alone on failure.
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(in, Bytes(9, 0xEE));
    EXPECT_EQ(lines(), Lines{});
    EXPECT_EQ(ZHIDTools::lastErrorCode(), c.code);
  }
  // Neither a timeout nor a failed read stops the object, so it still counts as running after
  // RemovalEndsTheWait.
  EXPECT_TRUE(device->isWork());
}

const Bytes report = {2, 1, 2, 3, 4, 5, 6, 7, 8};

// The limit is inclusive: in a 500 ms wait a report due at 499 or 500 is data and one due at 501
// is a timeout. A timeout of 0 follows the same rule, with delay 0 giving data and delay 1 a
// timeout.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimedWait,
    ::testing::Values(
        WaitCase{"NothingArrives", {}, 500, ZReadResult::timedOut, ZHID_ERROR_TIMEOUT},
        WaitCase{"ArrivesAfterTheTimeout", {report, true, 501}, 500, ZReadResult::timedOut,
                 ZHID_ERROR_TIMEOUT},
        WaitCase{"ArrivesJustBefore", {report, true, 499}, 500, ZReadResult::data, 0},
        WaitCase{"ArrivesAsTheTimeoutFires", {report, true, 500}, 500, ZReadResult::data, 0},
        WaitCase{"PollTakesAWaitingReport", {report, true, 0}, 0, ZReadResult::data, 0},
        WaitCase{"PollDoesNotWait", {report, true, 1}, 0, ZReadResult::timedOut, ZHID_ERROR_TIMEOUT},
        WaitCase{"NoLimit", {report, true, 100000}, 0xFFFFFFFF, ZReadResult::data, 0},
        WaitCase{"ShortReport", {{2, 9}, true, 10}, 500, ZReadResult::data, 0},
        WaitCase{"RemovalEndsTheWait", {{}, false, 20}, 5000, ZReadResult::failed, notConnected}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// Simulated delays run down across calls. Of the 800 ms the first two waits use 500 + 200 = 700,
// so the third wait of 100 just reaches the report.
TEST_F(TimedRead, AReportLateForOneReadArrivesWholeInTheNext) {
  simDevice().reads = {{report, true, 800}};
  Bytes in(9, 0xEE);
  std::uint32_t read = untouched;
  EXPECT_EQ(device->readDataTimeout(in.data(), 9, read, 500), ZReadResult::timedOut);
  EXPECT_EQ(device->readDataTimeout(in.data(), 9, read, 200), ZReadResult::timedOut);
  // The report must still be queued: a read that times out may not take it, or the next read would
  // have nothing to deliver.
  ASSERT_EQ(simDevice().reads.size(), 1u);
  EXPECT_EQ(device->readDataTimeout(in.data(), 9, read, 100), ZReadResult::data);
  EXPECT_EQ(read, 9u);
  EXPECT_EQ(in, report);
  EXPECT_EQ(lines(), Lines{"readDataFromHandle:"});
  // And an untimed read after a timeout still gets the next report.
  simDevice().reads = {{report, true, 50}};
  EXPECT_EQ(device->readDataTimeout(in.data(), 9, read, 10), ZReadResult::timedOut);
  // The buffer still holds the same report from the read above. Without clearing it the comparison
  // below would pass even if this read stored nothing.
  in.assign(9, 0);
  EXPECT_TRUE(device->readData(in.data(), 9, read));
  EXPECT_EQ(in, report);
}

// The caller asks for 5 payload bytes and the device sends three bytes in all: the ID 0x99, then
// 0xA and 0xB. The ID is dropped, two bytes are delivered and the other three of the five are
// zeroed.
TEST_F(TimedRead, ReportIdFramedReadDropsTheIdAndZeroFillsAShortRead) {
  simDevice().reads = {{{0x99, 0xA, 0xB}, true, 30}};
  // One byte longer than the length passed, so that a write past the fifth byte would show.
  Bytes in(6, 0xEE);
  std::uint32_t read = 0;
  EXPECT_EQ(device->readDataByReportIdTimeout(in.data(), 5, read, 100), ZReadResult::data);
  // The count is that of the platform's transfer, ID included, so it is 3 although two payload
  // bytes were delivered.
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(in, (Bytes{0xA, 0xB, 0, 0, 0, 0xEE}));
  EXPECT_EQ(lines(), Lines{"readDataFromHandle:"});

  in.assign(6, 0xEE);
  read = untouched;
  EXPECT_EQ(device->readDataByReportIdTimeout(in.data(), 5, read, 100), ZReadResult::timedOut);
  EXPECT_EQ(read, 0u);
  // The zero fill belongs to a read that got data; a timeout leaves even the requested five bytes
  // as they were.
  EXPECT_EQ(in, Bytes(6, 0xEE));
  EXPECT_EQ(lines(), Lines{});
}

class TimedPackage : public sim::RunningDevice {
 protected:
  // Scripts three packets, each a leading 2 and four payload bytes, so a call for 3 packets of 4
  // fills the 12-byte buffer. The second packet alone varies in delay and success. The assignment
  // replaces whatever an earlier script left queued.
  void script(std::uint32_t secondDelay, bool secondOk = true) {
    simDevice().reads = {{{2, 1, 2, 3, 4}, true, 10},
                         {{2, 5, 6, 7, 8}, secondOk, secondDelay},
                         {{2, 9, 10, 11, 12}, true, 10}};
  }
  Bytes in = Bytes(12, 0xEE);
};

TEST_F(TimedPackage, WaitsUpToTheTimeoutForEachPacket) {
  script(100);
  EXPECT_EQ(device->readDataByPackageTimeout(in.data(), 4, 3, 100), ZReadResult::data);
  EXPECT_EQ(in, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Each packet gets the full timeout. The delays add up to 10 + 100 + 10 = 120 ms, which one
  // limit of 100 for the whole call would not allow.
  EXPECT_EQ(w.readTimeouts, (std::vector<std::uint32_t>{100, 100, 100}));
  EXPECT_EQ(lines(), Lines(3, "readDataFromHandle:"));
  // With a packet count of 0 there is nothing to wait for, so the result is data although the
  // script is used up.
  EXPECT_EQ(device->readDataByPackageTimeout(in.data(), 4, 0, 100), ZReadResult::data);
}

TEST_F(TimedPackage, AFirstPacketThatDoesNotComeConsumesNothing) {
  script(10);
  // Makes the first packet later than the 100 ms timeout. Nothing has been taken by then, so the
  // result is timedOut and the caller can repeat the whole call.
  simDevice().reads.front().delayMs = 150;
  EXPECT_EQ(device->readDataByPackageTimeout(in.data(), 4, 3, 100), ZReadResult::timedOut);
  EXPECT_EQ(simDevice().reads.size(), 3u);
  EXPECT_EQ(in, Bytes(12, 0xEE));
  EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_TIMEOUT);
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(TimedPackage, ALaterPacketThatDoesNotComeOrFailsFailsTheCallAndDeliversNothing) {
  script(150);
  // The first packet is already consumed here, so the result is failed and not timedOut, which
  // would suggest that nothing was taken. The last error still tells that a timeout was the cause.
  EXPECT_EQ(device->readDataByPackageTimeout(in.data(), 4, 3, 100), ZReadResult::failed);
  EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_TIMEOUT);
  // The first packet did arrive, yet its four bytes are not handed over: the caller's buffer is
  // filled only when all packets are there.
  EXPECT_EQ(in, Bytes(12, 0xEE));
  EXPECT_EQ(lines(), Lines{"readDataFromHandle:"});

  script(10, false);
  EXPECT_EQ(device->readDataByPackageTimeout(in.data(), 4, 3, 100), ZReadResult::failed);
  EXPECT_EQ(ZHIDTools::lastErrorCode(), simDevice().errorCode);
  EXPECT_EQ(in, Bytes(12, 0xEE));
  EXPECT_EQ(lines(), Lines{"readDataFromHandle:"});
}

TEST_F(TimedRead, RefusalsTouchNothingAndSayWhy) {
  constexpr std::uint32_t maxLength = std::numeric_limits<std::uint32_t>::max();
  Bytes in(4096, 0xEE);
  std::uint32_t read = untouched;
  // Adding the report ID byte to maxLength would wrap to 0 in 32 bits. In the last call each
  // packet is 4 payload bytes and the ID, so 410 packets come to 410 * 5.
  const std::function<ZReadResult()> badLengths[] = {
      [&] { return device->readDataByReportIdTimeout(in.data(), maxLength, read, 5); },
      [&] { return device->readDataByPackageTimeout(in.data(), 0, 3, 5); },
      [&] { return device->readDataByPackageTimeout(in.data(), maxLength, 1, 5); },
      [&] { return device->readDataByPackageTimeout(in.data(), 4, 410, 5); },  // 2050 bytes
  };
  for (const auto& call : badLengths) {
    // Replaces the code left by the previous refusal, so that the code checked below must come
    // from this call.
    sim::fail(0);
    EXPECT_EQ(call(), ZReadResult::failed);
    EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  }
  EXPECT_TRUE(w.transfers.empty());

  device->stopDevice();
  EXPECT_EQ(device->readDataTimeout(in.data(), 9, read, 5), ZReadResult::failed);
  EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_NOT_RUNNING);
  EXPECT_EQ(device->readDataByReportIdTimeout(in.data(), 5, read, 5), ZReadResult::failed);
  EXPECT_EQ(device->readDataByPackageTimeout(in.data(), 4, 1, 5), ZReadResult::failed);
  EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_NOT_RUNNING);
  // A refusal leaves the count alone, unlike a read that reached the platform and failed, which
  // stores 0.
  EXPECT_EQ(read, untouched);
  EXPECT_EQ(in, Bytes(4096, 0xEE));
  EXPECT_TRUE(w.transfers.empty());
  EXPECT_EQ(lines(), Lines{});
}

}  // namespace

namespace {

class FlatTimedRead : public sim::RunningDevice {
 protected:
  void SetUp() override {
    // The base sets up the simulated world that initDevice searches, so it has to run first.
    // TearDown goes the other way round.
    RunningDevice::SetUp();
    flat = initDevice(0x1234, 0x0001, 1, 0xFF00);
    ASSERT_NE(flat, nullptr);
    // Drops what the opening printed, so that the test's own check of the lines starts from
    // nothing.
    lines();
  }
  void TearDown() override {
    destroyDevice(flat);
    RunningDevice::TearDown();
  }
  ZHidDevice* flat = nullptr;
};

TEST_F(FlatTimedRead, ReturnsTheThreeOutcomesAndStoresTheCountOnlyWhereThereIsOne) {
  Bytes in(9, 0xEE);
  std::uint32_t read = untouched;
  // With waits of 50 ms the first report arrives in time. The second needs 90, so one read times
  // out and the next gets it after the remaining 40. The third entry makes a read fail.
  simDevice().reads = {{report, true, 20}, {report, true, 90}, {{}, false, 0}};
  EXPECT_EQ(readDataTimeout(flat, in.data(), 9, &read, 50), ZHID_READ_DATA);
  EXPECT_EQ(read, 9u);
  EXPECT_EQ(in, report);
  read = untouched;
  EXPECT_EQ(readDataTimeout(flat, in.data(), 9, &read, 50), ZHID_READ_TIMEOUT);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_TIMEOUT);
  EXPECT_EQ(readDataTimeout(flat, in.data(), 9, &read, 50), ZHID_READ_DATA);  // the late one
  read = untouched;
  EXPECT_EQ(readDataTimeout(flat, in.data(), 9, &read, 50), ZHID_READ_FAILED);
  EXPECT_EQ(read, untouched);
  EXPECT_EQ(getLastErrorCode(), simDevice().errorCode);
  // The count pointer may be null. The script is used up, so a poll with timeout 0 ends as a
  // timeout.
  EXPECT_EQ(readDataTimeout(flat, in.data(), 9, nullptr, 0), ZHID_READ_TIMEOUT);
  // Five reads gave two results with data, and those alone print a line.
  EXPECT_EQ(lines(), Lines(2, "readDataFromHandle:"));

  EXPECT_EQ(readDataTimeout(nullptr, in.data(), 9, &read, 50), ZHID_READ_FAILED);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
  EXPECT_EQ(read, untouched);
}

}  // namespace

namespace {

// The timed writes, class and flat, raw and framed: the three outcomes, the count stored
// as the timed read stores it, the frame built as the untimed write builds it.
struct WriteCase {
  const char* name;
  bool hold;       // the device takes no output report
  bool fail;       // the write fails
  bool stopped;    // the object is not running
  // The class forms' ZReadResult values are cast to int and compared with this too, so the enum
  // and the ZHID_READ_* constants must keep equal numbers.
  int result;      // ZHID_READ_*
  std::uint32_t code;
};

class TimedWrite : public sim::RunningDevice, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(TimedWrite, TellsWrittenTimeoutAndFailureApartInBothInterfaces) {
  const WriteCase& c = GetParam();
  simDevice().holdWrites = c.hold;
  simDevice().errorCode = notConnected;
  // No write succeeds before the failure sets in, so the write of each of the four forms fails.
  if (c.fail) simDevice().writesBeforeFailure = 0;
  if (c.stopped) device->stopDevice();
  // The flat handle is the object's own address, so both interfaces act on the same device object
  // and its state.
  ZHidDevice* flat = reinterpret_cast<ZHidDevice*>(device.get());
  const Bytes payload = {1, 2, 3, 4, 5, 6, 7, 8};
  // The ID 9 in front of the payload. The raw forms pass these nine bytes, the framed forms pass 9
  // and the payload apart, and all must send the same.
  const Bytes framed = {9, 1, 2, 3, 4, 5, 6, 7, 8};
  struct Form {
    const char* name;
    std::function<int(std::uint32_t&)> call;
    Bytes sent;
  };
  const Form forms[] = {
      {"class raw",
       [&](std::uint32_t& n) { return static_cast<int>(device->writeDataTimeout(framed.data(), 9, n, 50)); },
       framed},
      {"class framed",
       [&](std::uint32_t& n) {
         return static_cast<int>(device->writeDataByReportIdTimeout(std::uint8_t{9}, payload.data(), 8, n, 50));
       },
       framed},
      {"flat raw", [&](std::uint32_t& n) { return writeDataTimeout(flat, framed.data(), 9, &n, 50); }, framed},
      {"flat framed",
       [&](std::uint32_t& n) { return writeDataByReportIdTimeout(flat, 9, payload.data(), 8, &n, 50); }, framed},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    // Cleared for each form, so that the single transfer and the single line checked below belong
    // to this call.
    w.transfers.clear();
    lines();
    std::uint32_t written = untouched;
    EXPECT_EQ(f.call(written), c.result);
    if (c.result == ZHID_READ_DATA) {
      // The framed forms pass 8 payload bytes and still get 9, because the count includes the
      // report ID.
      EXPECT_EQ(written, 9u);
      EXPECT_EQ(lines(), Lines{"writeDataToHandle:"});
    } else {
      EXPECT_EQ(lines(), Lines{});
      EXPECT_EQ(ZHIDTools::lastErrorCode(), c.code);
      // A timeout stores 0; the class form stores the platform's count even on failure.
      if (c.result == ZHID_READ_TIMEOUT) {
        EXPECT_EQ(written, 0u);
      }
    }
    if (c.stopped) {
      EXPECT_TRUE(w.transfers.empty());
    } else {
      ASSERT_EQ(w.transfers.size(), 1u);
      EXPECT_EQ(w.transfers[0].op, Op::writeTimed);
      EXPECT_EQ(w.transfers[0].handle, sendHandle);
      // The attempt is recorded with its bytes when the write is held or fails too, so the frame
      // is checked in those cases as well.
      EXPECT_EQ(w.transfers[0].bytes, f.sent);
    }
    EXPECT_EQ(device->isWork(), !c.stopped);
  }
  EXPECT_EQ(writeDataTimeout(nullptr, payload.data(), 8, nullptr, 50), ZHID_READ_FAILED);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimedWrite,
    ::testing::Values(WriteCase{"Taken", false, false, false, ZHID_READ_DATA, 0},
                      WriteCase{"Held", true, false, false, ZHID_READ_TIMEOUT, ZHID_ERROR_TIMEOUT},
                      WriteCase{"Failed", false, true, false, ZHID_READ_FAILED, notConnected},
                      WriteCase{"Stopped", false, false, true, ZHID_READ_FAILED, ZHID_ERROR_NOT_RUNNING}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

}  // namespace
