// Background reading over the simulated platform: every report once, in order, whole;
// the end by itself with its reason; stops from another thread, from inside the callback
// and by destruction; refusals; the class callback's exception kept for the host.
#include <zhid/errors.h>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "platform/threads.hpp"
#include "running_device.hpp"

#include <atomic>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

namespace pf = zhid::platform;
using sim::Bytes;
using sim::Lines;
using ZHID::ZHIDTools;

constexpr std::uint32_t boundMs = 10000;  // bounds waits that must end; not a speed goal

// What a reading delivered, filled on the library's thread.
struct Delivered {
  pf::Monitor lock;
  std::vector<Bytes> reports;
  bool ended = false;
  std::uint32_t code = 0, platformCode = 0;  // the reading thread's, at the last call
  std::function<void(const Bytes&)> during;  // run inside each report's call

  void take(const std::uint8_t* report, std::uint32_t length) {
    if (report == nullptr) {
      pf::Locked held(lock);
      EXPECT_EQ(length, 0u);
      ended = true;
      code = ZHIDTools::lastErrorCode();
      platformCode = ZHIDTools::lastPlatformErrorCode();
      lock.notifyAll();
      return;
    }
    const Bytes bytes(report, report + length);
    if (during) during(bytes);
    pf::Locked held(lock);
    reports.push_back(bytes);
    lock.notifyAll();
  }

  bool waitFor(const std::function<bool()>& done) {
    pf::Locked held(lock);
    for (std::uint32_t waited = 0; !done() && waited < boundMs; waited += 5) lock.wait(5);
    return done();
  }
  bool waitReports(std::size_t n) { return waitFor([&] { return reports.size() >= n; }); }
  bool waitEnd() { return waitFor([&] { return ended; }); }
  std::vector<Bytes> snapshot() {
    pf::Locked held(lock);
    return reports;
  }
};

// Waits a moment; the Windows toolchain's threads model has no std::this_thread.
void pause() {
  pf::Monitor idle;
  pf::Locked held(idle);
  idle.wait(1);
}

bool until(const std::function<bool()>& done) {
  for (std::uint32_t waited = 0; !done() && waited < boundMs; ++waited) pause();
  return done();
}

Bytes report(std::uint8_t n) { return {2, n, std::uint8_t(n + 1), 0, 0, 0, 0, 0, std::uint8_t(0xF0 | (n & 15))}; }

class Reading : public sim::RunningDevice {
 protected:
  bool start() {
    return device->startReading([this](const std::uint8_t* r, std::uint32_t n) { got.take(r, n); });
  }
  void queue(std::uint8_t n) { sim::queueRead(simDevice().path, {report(n)}); }

  Delivered got;
  Bytes buffer = Bytes(64, 0xEE);
  std::uint32_t count = 0;
};

TEST_F(Reading, EveryReportOnceInOrderThenTheEndWithItsReason) {
  struct Case {
    const char* what;
    std::function<void()> end;  // ends the reading by itself after report 3
    std::uint32_t code, platformCode;
  };
  const Case cases[] = {
      {"the read fails, the device still listed",
       [this] { sim::withReads([&] { simDevice().failing = {sim::Op::read}; }); }, 31, 31},
      {"the device unplugged", [this] { sim::unplug(simDevice().path); }, ZHID_ERROR_DEVICE_REMOVED,
       sim::errorInvalidHandle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simDevice().blockingReads = true;
    simDevice().errorCode = 31;
    got.reports.clear();
    got.ended = false;
    queue(1);
    ASSERT_TRUE(start());
    EXPECT_TRUE(device->isReading());
    ASSERT_TRUE(got.waitReports(1));
    queue(2);
    queue(3);
    ASSERT_TRUE(got.waitReports(3));
    c.end();
    ASSERT_TRUE(got.waitEnd());
    EXPECT_EQ(got.snapshot(), (std::vector<Bytes>{report(1), report(2), report(3)}));
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.platformCode, c.platformCode);
    EXPECT_FALSE(device->isReading());
    EXPECT_TRUE(device->stopReading());  // of a reading that ended: nothing to wait for
    EXPECT_EQ(lines(), Lines{});           // a reading prints nothing
    if (w.devices.empty()) break;
    simDevice().failing.clear();
  }
}

TEST_F(Reading, StopFromAnotherThreadEndsAWaitingReadAndLeavesLaterReportsForTheNextRead) {
  simDevice().blockingReads = true;
  queue(1);
  ASSERT_TRUE(start());
  ASSERT_TRUE(got.waitReports(1));
  EXPECT_TRUE(device->stopReading());  // the thread waits in a read
  EXPECT_FALSE(device->isReading());
  queue(2);
  EXPECT_EQ(got.snapshot(), std::vector<Bytes>{report(1)});
  EXPECT_FALSE(got.ended);  // a stop is no end by itself
  // Nothing was consumed by the cancelled read: the next read has report 2, and a new
  // reading the one after.
  ASSERT_TRUE(device->readData(buffer.data(), 9, count));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 9), report(2));
  ASSERT_TRUE(start());
  queue(3);
  ASSERT_TRUE(got.waitReports(2));
  device->stopReading();
  EXPECT_EQ(got.snapshot(), (std::vector<Bytes>{report(1), report(3)}));
  lines();
}

// The reading is the object's one reader: every host read form is refused beside it,
// inside its callback too, and takes nothing; after the stop they read again.
TEST_F(Reading, EveryReadFormBesideTheReadingIsRefusedAndTakesNothing) {
  simDevice().blockingReads = true;
  auto flat = reinterpret_cast<ZHidDevice*>(device.get());
  std::uint8_t id = 0;
  const struct {
    const char* what;
    std::function<bool()> read;  // true: it read (or did not fail)
  } reads[] = {
      {"readData", [&] { return device->readData(buffer.data(), 9, count); }},
      {"readDataByReportId", [&] { return device->readDataByReportId(2, buffer.data(), 8, count); }},
      {"readDataByPackage", [&] { return device->readDataByPackage(2, buffer.data(), 8, 1); }},
      {"readDataTimeout",
       [&] { return device->readDataTimeout(buffer.data(), 9, count, 0) != ZHID::ZReadResult::failed; }},
      {"readDataByReportIdTimeout",
       [&] { return device->readDataByReportIdTimeout(buffer.data(), 8, count, 0) != ZHID::ZReadResult::failed; }},
      {"readDataByPackageTimeout",
       [&] { return device->readDataByPackageTimeout(buffer.data(), 8, 1, 0) != ZHID::ZReadResult::failed; }},
      {"readReportTimeout",
       [&] { return device->readReportTimeout(buffer.data(), 64, id, count, 0) != ZHID::ZReadResult::failed; }},
      {"flat readData", [&] { return readData(flat, buffer.data(), 9, &count); }},
      {"flat readDataTimeout", [&] { return readDataTimeout(flat, buffer.data(), 9, &count, 0) >= 0; }},
  };
  std::vector<std::uint32_t> inside;  // the codes of the reads made inside the callback
  got.during = [&](const Bytes&) {
    for (const auto& r : reads) inside.push_back(r.read() ? 0 : getLastErrorCode());
  };
  ASSERT_TRUE(start());
  for (const auto& r : reads) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(r.read());
    EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_READING);
  }
  queue(1);
  ASSERT_TRUE(got.waitReports(1));  // the report went to the reading, whole
  EXPECT_EQ(got.snapshot(), std::vector<Bytes>{report(1)});
  EXPECT_EQ(inside, std::vector<std::uint32_t>(std::size(reads), ZHID_ERROR_READING));
  EXPECT_EQ(lines(), Lines{});
  device->stopReading();
  queue(2);
  ASSERT_TRUE(device->readData(buffer.data(), 9, count));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 9), report(2));
  EXPECT_EQ(device->readDataTimeout(buffer.data(), 9, count, 0), ZHID::ZReadResult::timedOut);
  lines();
}

TEST_F(Reading, StopInsideTheCallbackMakesThatCallTheLast) {
  simDevice().blockingReads = true;
  got.during = [&](const Bytes& r) {
    if (r == report(2)) {
      EXPECT_TRUE(device->stopReading());
    }
  };
  for (std::uint8_t n = 1; n <= 4; ++n) queue(n);
  ASSERT_TRUE(start());
  ASSERT_TRUE(got.waitReports(2));
  EXPECT_FALSE(device->isReading());
  EXPECT_TRUE(device->stopReading());
  EXPECT_EQ(got.snapshot(), (std::vector<Bytes>{report(1), report(2)}));
  EXPECT_EQ(simDevice().reads.size(), 2u);  // reports 3 and 4 stay queued
  EXPECT_FALSE(got.ended);
}

TEST_F(Reading, StopFromAnotherThreadMidCallWaitsForThatCall) {
  simDevice().blockingReads = true;
  std::atomic<bool> inCall{false}, release{false}, returned{false}, stopping{false}, stopped{false};
  std::atomic<bool> returnedBeforeStop{false}, callAfterStop{false};
  got.during = [&](const Bytes&) {
    if (stopped) callAfterStop = true;
    inCall = true;
    until([&] { return release.load(); });
    returned = true;
  };
  queue(1);
  queue(2);
  ASSERT_TRUE(start());
  ASSERT_TRUE(until([&] { return inCall.load(); }));
  pf::Thread stopper;
  ASSERT_TRUE(stopper.start([&] {
    stopping = true;
    device->stopReading();
    returnedBeforeStop = returned.load();
    stopped = true;
  }));
  ASSERT_TRUE(until([&] { return stopping.load(); }));
  for (int i = 0; i < 20; ++i) pause();  // into stopReading, most likely
  EXPECT_FALSE(stopped);                 // the call is still in progress
  release = true;
  stopper.join();
  EXPECT_TRUE(returnedBeforeStop);
  EXPECT_FALSE(callAfterStop);
  EXPECT_EQ(got.snapshot().front(), report(1));
}

TEST_F(Reading, DestroyingOrStoppingTheDeviceStopsTheReadingFirst) {
  simDevice().blockingReads = true;
  queue(1);
  ASSERT_TRUE(start());
  ASSERT_TRUE(got.waitReports(1));
  device->stopDevice();  // the reading waits in a read on the receive handle
  EXPECT_FALSE(device->isReading());
  ASSERT_TRUE(device->startDevice());
  ASSERT_TRUE(start());
  queue(2);
  ASSERT_TRUE(got.waitReports(2));
  device.reset();  // waiting again: the destructor stops it, then closes the handles
  EXPECT_EQ(got.snapshot(), (std::vector<Bytes>{report(1), report(2)}));
  EXPECT_FALSE(got.ended);
  EXPECT_EQ(w.openHandles(), 0);

  // Flat: destroyDevice, also from inside the callback.
  ASSERT_TRUE(w.devices[0].blockingReads);
  ZHidDevice* flat = initDevice(0x1234, 0x0001, 1, 0xFF00);
  ASSERT_NE(flat, nullptr);
  struct Seen {
    std::atomic<int> calls{0};
    std::atomic<bool> destroyed{false};
  } seen;
  auto callback = [](ZHidDevice* d, const uint8_t* r, uint32_t, void* context) {
    auto& s = *static_cast<Seen*>(context);
    ++s.calls;
    if (r != nullptr && r[1] == 5) {
      destroyDevice(d);
      s.destroyed = true;
    }
  };
  sim::queueRead(w.devices[0].path, {report(5)});
  sim::queueRead(w.devices[0].path, {report(6)});
  ASSERT_TRUE(startReading(flat, callback, &seen));
  ASSERT_TRUE(until([&] { return seen.destroyed.load(); }));
  EXPECT_EQ(seen.calls, 1);
  lines();
}

TEST_F(Reading, TheClassCallbacksExceptionEndsTheReadingAndIsKept) {
  simDevice().blockingReads = true;
  got.during = [](const Bytes& r) {
    if (r[1] == 2) throw std::runtime_error("host failure");
  };
  for (std::uint8_t n = 1; n <= 3; ++n) queue(n);
  ASSERT_TRUE(start());
  EXPECT_TRUE(until([&] { return !device->isReading(); }));
  const std::exception_ptr failure = device->readingFailure();
  ASSERT_NE(failure, nullptr);
  try {
    std::rethrow_exception(failure);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "host failure");
  }
  EXPECT_NE(device->readingFailure(), nullptr);  // kept after the stop
  device->stopReading();
  EXPECT_NE(device->readingFailure(), nullptr);
  EXPECT_EQ(got.snapshot(), std::vector<Bytes>{report(1)});
  EXPECT_FALSE(got.ended);  // no last call after an exception
  EXPECT_EQ(simDevice().reads.size(), 1u);
  got.during = nullptr;
  ASSERT_TRUE(start());  // a new reading forgets it
  EXPECT_EQ(device->readingFailure(), nullptr);
  ASSERT_TRUE(got.waitReports(2));
  device->stopReading();
}

TEST_F(Reading, RefusalsHaveTheirCodesAndStartNothing) {
  simDevice().blockingReads = true;
  auto flat = reinterpret_cast<ZHidDevice*>(device.get());
  auto noop = [](ZHidDevice*, const uint8_t*, uint32_t, void*) {};
  const struct {
    const char* what;
    std::function<bool()> call;
    std::uint32_t code;
  } refusals[] = {
      {"empty callback", [&] { return device->startReading(nullptr); }, ZHID_ERROR_NULL_POINTER},
      {"flat null device", [&] { return startReading(nullptr, noop, nullptr); }, ZHID_ERROR_NULL_POINTER},
      {"flat null callback", [&] { return startReading(flat, nullptr, nullptr); }, ZHID_ERROR_NULL_POINTER},
      {"flat stop of null", [&] { return stopReading(nullptr); }, ZHID_ERROR_NULL_POINTER},
      {"already reading", [&] { return start() && start(); }, ZHID_ERROR_READING},
      {"flat, already reading", [&] { return startReading(flat, noop, nullptr); }, ZHID_ERROR_READING},
      {"not running",
       [&] {
         device->stopDevice();
         return start();
       },
       ZHID_ERROR_NOT_RUNNING},
      {"no input reports",
       [&] {
         withCaps(8, 0, 9);
         return start();
       },
       ZHID_ERROR_BAD_LENGTH},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(r.call());
    EXPECT_EQ(getLastErrorCode(), r.code);
  }
  EXPECT_EQ(w.cancellableReads, 0);
  // A thread that cannot be made cancellable ends the reading at once, with the reason.
  withCaps(8, 9, 9);
  w.failReadCancel = true;
  ASSERT_TRUE(start());
  ASSERT_TRUE(got.waitEnd());
  EXPECT_EQ(got.code, sim::errorNotEnoughMemory);
  lines();
}

}  // namespace

namespace {

class InputBuffers : public sim::RunningDevice {};

TEST_F(InputBuffers, ReadAndSetOnTheReceiveHandleClassAndFlat) {
  auto flat = reinterpret_cast<ZHidDevice*>(device.get());
  std::uint32_t count = 0;
  ASSERT_TRUE(device->getInputBufferCount(count));
  EXPECT_EQ(count, 32u);
  ASSERT_TRUE(device->setInputBufferCount(4));
  ASSERT_TRUE(getInputBufferCount(flat, &count));
  EXPECT_EQ(count, 4u);
  ASSERT_TRUE(setInputBufferCount(flat, 512));
  ASSERT_TRUE(device->getInputBufferCount(count));
  EXPECT_EQ(count, 512u);
  EXPECT_EQ(lines(), Lines{});

  const struct {
    const char* what;
    std::function<bool()> call;
    std::uint32_t code;
  } refusals[] = {
      {"below the stack's range", [&] { return device->setInputBufferCount(1); }, sim::errorInvalidParameter},
      {"above it", [&] { return setInputBufferCount(flat, 513); }, sim::errorInvalidParameter},
      {"flat null device", [&] { return getInputBufferCount(nullptr, &count); }, ZHID_ERROR_NULL_POINTER},
      {"flat null count", [&] { return getInputBufferCount(flat, nullptr); }, ZHID_ERROR_NULL_POINTER},
      {"flat set of null", [&] { return setInputBufferCount(nullptr, 8); }, ZHID_ERROR_NULL_POINTER},
      {"the device gone",
       [&] {
         w.devices.clear();
         return device->getInputBufferCount(count);
       },
       ZHID_ERROR_DEVICE_REMOVED},
      {"not running",
       [&] {
         device->stopDevice();
         return setInputBufferCount(flat, 8);
       },
       ZHID_ERROR_NOT_RUNNING},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    count = 77;
    EXPECT_FALSE(r.call());
    EXPECT_EQ(getLastErrorCode(), r.code);
    EXPECT_EQ(count, 77u);
  }
  EXPECT_EQ(w.openHandles(), 0);
}

}  // namespace
