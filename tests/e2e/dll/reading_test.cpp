// Reading beside writing on one device object of the real DLL, over the loopback of the
// virtual devices: every read form and background reading beside a writer thread (also
// while a watch runs and a device comes and goes), timed reads and background reading
// racing data, removal in the middle of a run, and background reading's stops.
// ZHID_STRESS_REPORTS (reports per run, default 2000) and ZHID_REMOVAL_CYCLES (default 3)
// make the long runs of `make stress`; the figures go to standard error.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "devices.hpp"
#include "handles.hpp"
#include "streams.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using e2e::Bytes;
using e2e::Lines;
using e2e::Pid;
namespace st = e2e::stream;
using ZHID::ZUSBDevice;

std::uint32_t setting(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

const std::uint32_t reports = setting("ZHID_STRESS_REPORTS", 2000);
const std::uint32_t removalCycles = setting("ZHID_REMOVAL_CYCLES", 3);

// A bound for a whole run that must end, far beyond its expected time: not a speed goal.
DWORD runBoundMs() { return 60000 + reports / 10; }

std::unique_ptr<ZUSBDevice> open(std::uint16_t pid) {
  auto device = std::make_unique<ZUSBDevice>();
  e2e::Capture console;
  const bool ok = device->initDevice(e2e::vendor, pid, 1, e2e::vendorPage, 0);
  console.lines();
  return ok ? std::move(device) : nullptr;
}

void mustEnd(st::Thread& thread, const char* what, DWORD ms) {
  if (thread.join(ms)) return;
  std::fprintf(stderr, "FATAL: %s did not end within %lu ms\n", what, static_cast<unsigned long>(ms));
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
}

struct Figures {
  std::uint32_t reports;
  double seconds;
};

// One stream through device by form; the tally's counts are the test's.
Figures stream(ZUSBDevice& device, std::uint8_t reportId, st::Form form, st::Tally& tally, std::uint32_t pauseMs = 0) {
  st::Reader reader(device, form, tally);
  st::Writer writer(device, reportId, tally, reader.done, pauseMs);
  const ULONGLONG start = GetTickCount64();
  {
    st::Thread reading([&] { reader.run(); });
    st::Thread writing([&] { writer.run(); });
    mustEnd(reading, st::nameOf(form), runBoundMs());
    mustEnd(writing, "the writer", runBoundMs());
  }
  EXPECT_EQ(reader.outcome.code, 0u) << st::nameOf(form);
  EXPECT_EQ(writer.outcome.code, 0u) << st::nameOf(form);
  return {tally.next(), (GetTickCount64() - start) / 1000.0};
}

void expectWhole(st::Tally& tally, const char* what, const Figures& figures) {
  EXPECT_EQ(tally.next(), tally.total()) << what;
  EXPECT_EQ(tally.lost(), 0u) << what;
  EXPECT_EQ(tally.repeated(), 0u) << what;
  EXPECT_EQ(tally.corrupted(), 0u) << what;
  std::fprintf(stderr, "%-42s %7u reports in %6.1f s, %6.0f reports/s, lost %llu, repeated %llu, corrupted %llu\n",
               what, figures.reports, figures.seconds, figures.seconds > 0 ? figures.reports / figures.seconds : 0.0,
               static_cast<unsigned long long>(tally.lost()), static_cast<unsigned long long>(tally.repeated()),
               static_cast<unsigned long long>(tally.corrupted()));
}

const st::Form everyForm[] = {st::Form::readData,
                              st::Form::readDataByReportId,
                              st::Form::readDataByPackage,
                              st::Form::readDataTimeout,
                              st::Form::readDataByReportIdTimeout,
                              st::Form::readDataByPackageTimeout,
                              st::Form::background};

TEST(Stream, EachReadFormBesideAWriterOnOneObjectLosesNothing) {
  auto device = open(Pid::unnumbered);
  ASSERT_NE(device, nullptr);
  e2e::Capture console;  // the transfers' own lines
  for (st::Form form : everyForm) {
    st::Tally tally(reports);
    const Figures figures = stream(*device, 0, form, tally);
    expectWhole(tally, st::nameOf(form), figures);
  }
  console.lines();
}

// A device of the test's own that comes and goes while the stream runs.
const char* const churnSet =
    "churn vid=7A01 pid=00E5 version=0E50 manufacturer=\"zhid tests\" product=\"zhid churn\" "
    "descriptor=[06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 09 02 95 08 81 02 09 03 91 02 C0]\n";

TEST(Stream, TheSameWhileAWatchRunsAndADeviceComesAndGoes) {
  zhid_fixture_set* own = zhid_fixture_parse(churnSet, "churn");
  ASSERT_NE(own, nullptr) << zhid_fixture_error();
  const zhid_fixture_device* churn = zhid_fixture_find(own, "churn");
  zhid_fixture_remove_tag("churn", e2e::deviceWaitMs);  // left over from an interrupted run

  std::atomic<int> arrivals{0}, removals{0};
  ZHID::ZHidWatcher watcher(
      [&](ZHID::ZHidWatcher::Event event, const ZHID::ZHidDetail&) {
        ++(event == ZHID::ZHidWatcher::Event::arrival ? arrivals : removals);
      },
      ZHidWatchFilter{e2e::vendor, 0x00E5, 0, 0});
  ASSERT_TRUE(watcher.isWatching());

  auto device = open(Pid::unnumbered);
  ASSERT_NE(device, nullptr);
  e2e::Capture console;
  for (st::Form form : {st::Form::background, st::Form::readDataTimeout}) {
    std::atomic<bool> done{false};
    int cycles = 0;
    st::Thread comings([&] {
      for (; !done; ++cycles) {
        if (zhid_fixture_install_device(churn, nullptr) != 0 || zhid_fixture_wait_device(churn, e2e::deviceWaitMs) != 0 ||
            zhid_fixture_remove_tag("churn", e2e::deviceWaitMs) != 0)
          break;
      }
    });
    st::Tally tally(reports);
    const Figures figures = stream(*device, 0, form, tally);
    done = true;
    mustEnd(comings, "the device's comings and goings", 2 * e2e::deviceWaitMs + 10000);
    const std::string what = std::string(st::nameOf(form)) + ", watch and " + std::to_string(cycles) + " comings";
    expectWhole(tally, what.c_str(), figures);
    EXPECT_GT(cycles, 0);
  }
  console.lines();
  device.reset();
  watcher.unwatch();
  EXPECT_GT(arrivals, 0);
  EXPECT_EQ(arrivals, removals);
  zhid_fixture_remove_tag("churn", e2e::deviceWaitMs);
  zhid_fixture_free(own);
}

TEST(Stream, TimedReadsAndBackgroundReadingRacingDataDeliverEachReportOnce) {
  auto device = open(Pid::unnumbered);
  ASSERT_NE(device, nullptr);
  e2e::Capture console;
  const std::uint32_t total = std::max<std::uint32_t>(reports / 4, 500);
  st::Tally tally(total);
  std::atomic<bool> done{false};
  st::Writer writer(*device, 0, tally, done, 3);
  std::uint32_t switches = 0;
  std::atomic<bool> ended{false};
  const ULONGLONG start = GetTickCount64();
  st::Thread writing([&] { writer.run(); });
  std::srand(20);
  while (!tally.complete() && !ended) {
    // Background reading for a while, stopped at a random moment...
    ASSERT_TRUE(device->startReading([&](const std::uint8_t* report, std::uint32_t length) {
      if (report == nullptr) ended = true;
      else if (length == st::payloadLength + 1) tally.take(report + 1);
    }));
    Sleep(static_cast<DWORD>(std::rand() % 30));
    device->stopReading();
    // ...then timed reads of random timeouts, polls among them.
    for (int n = 1 + std::rand() % 10; n > 0 && !tally.complete(); --n) {
      std::uint8_t payload[st::payloadLength];
      const int got = st::readOne(*device, st::Form::readDataTimeout, payload, std::rand() % 20);
      ASSERT_GE(got, 0);
      if (got > 0) tally.take(payload);
    }
    ++switches;
  }
  done = true;
  tally.wake();
  mustEnd(writing, "the writer", runBoundMs());
  EXPECT_FALSE(ended);
  EXPECT_EQ(writer.outcome.code, 0u);
  const std::string what = "racing, " + std::to_string(switches) + " switches";
  expectWhole(tally, what.c_str(), {tally.next(), (GetTickCount64() - start) / 1000.0});
  console.lines();
}

TEST(Stream, RemovalMidRunEndsBothThreadsWithDeviceRemovedThenTheDeviceReopens) {
  const zhid_fixture_device* removal = e2e::fixtureDevice("removal");
  ASSERT_NE(removal, nullptr);
  ASSERT_EQ(zhid_fixture_wait_device(removal, e2e::deviceWaitMs), 0) << zhid_fixture_error();
  {
    // Every form once first, so the platform's lazily made threads and timers are there.
    auto device = open(Pid::removal);
    ASSERT_NE(device, nullptr);
    e2e::Capture console;
    for (st::Form form : everyForm) {
      st::Tally tally(100);
      stream(*device, 3, form, tally);
    }
    console.lines();
  }
  // The fixture's own removal and install leave handles of Wine's behind in this process
  // (one a cycle here): measured first, so that only the library's count.
  const long fixtureBefore = e2e::processHandles();
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(zhid_fixture_remove_tag("removal", e2e::deviceWaitMs), 0) << zhid_fixture_error();
    ASSERT_EQ(zhid_fixture_install_device(removal, nullptr), 0) << zhid_fixture_error();
    ASSERT_EQ(zhid_fixture_wait_device(removal, e2e::deviceWaitMs), 0) << zhid_fixture_error();
  }
  const long fixturePerCycle = (e2e::processHandles() - fixtureBefore) / 2;
  long handlesAfterFirst = -1, handlesAfterLast = -1;
  ULONGLONG slowest = 0;
  for (std::uint32_t cycle = 0; cycle < removalCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    const st::Form form = everyForm[cycle % 7];
    {
      auto device = open(Pid::removal);
      ASSERT_NE(device, nullptr);
      e2e::Capture console;
      st::Tally tally(0xFFFFFFF0u);
      st::Reader reader(*device, form, tally);
      st::Writer writer(*device, 3, tally, reader.done);
      writer.untilFailure = true;  // the reader may end first: the writer must see the removal too
      st::Thread reading([&] { reader.run(); });
      st::Thread writing([&] { writer.run(); });
      std::atomic<bool> never{false};
      tally.waitFor(50, never);
      const ULONGLONG removedAt = GetTickCount64();
      ASSERT_EQ(zhid_fixture_remove_tag("removal", e2e::deviceWaitMs), 0) << zhid_fixture_error();
      mustEnd(reading, st::nameOf(form), e2e::callBoundMs);
      mustEnd(writing, "the writer", e2e::callBoundMs);
      if (reader.outcome.code != ZHID_ERROR_DEVICE_REMOVED || writer.outcome.code != ZHID_ERROR_DEVICE_REMOVED)
        std::fprintf(stderr, "cycle %u, %s: reader 0x%x (platform %u), writer 0x%x (platform %u)\n", cycle,
                     st::nameOf(form), reader.outcome.code, reader.outcome.platformCode, writer.outcome.code,
                     writer.outcome.platformCode);
      EXPECT_EQ(reader.outcome.code, ZHID_ERROR_DEVICE_REMOVED) << st::nameOf(form);
      EXPECT_EQ(writer.outcome.code, ZHID_ERROR_DEVICE_REMOVED) << st::nameOf(form);
      EXPECT_NE(reader.outcome.platformCode, 0u);
      EXPECT_EQ(tally.lost() + tally.repeated() + tally.corrupted(), 0u);
      slowest = std::max({slowest, reader.outcome.endedAt - removedAt, writer.outcome.endedAt - removedAt});
      e2e::bounded("destroying the object", [&] { device.reset(); });
      console.lines();
    }
    ASSERT_EQ(zhid_fixture_install_device(removal, nullptr), 0) << zhid_fixture_error();
    ASSERT_EQ(zhid_fixture_wait_device(removal, e2e::deviceWaitMs), 0) << zhid_fixture_error();
    // From the second cycle on: the first makes what the platform keeps once made.
    (cycle == 1 ? handlesAfterFirst : handlesAfterLast) = e2e::processHandles();
  }
  // Threads the platform starts and ends by itself (the timed calls' thread, a pool's
  // workers) may be alive at either count: a few handles either way, never one a cycle.
  const long grown = handlesAfterLast - handlesAfterFirst - fixturePerCycle * (removalCycles - 2);
  if (removalCycles > 2) {
    EXPECT_LE(std::labs(grown), 3L);
  }
  // Back after the last one: a fresh object streams again.
  auto device = open(Pid::removal);
  ASSERT_NE(device, nullptr);
  e2e::Capture console;
  st::Tally tally(100);
  const Figures figures = stream(*device, 3, st::Form::background, tally);
  expectWhole(tally, "after the reinstall", figures);
  console.lines();
  std::fprintf(stderr,
               "%u removal cycles: both threads ended at most %llu ms after the removal began; handles %ld after "
               "the second, %ld after the last, the fixture's own %ld a cycle: %ld more\n",
               removalCycles, static_cast<unsigned long long>(slowest), handlesAfterFirst, handlesAfterLast,
               fixturePerCycle, grown);
}

}  // namespace

namespace {

// Writes report seq of the stream to the unnumbered device.
bool writeSeq(ZUSBDevice& device, std::uint32_t seq) {
  std::uint8_t report[st::payloadLength + 1] = {0};
  st::encode(seq, report + 1);
  std::uint32_t written = 0;
  return device.writeData(report, sizeof report, written);
}

std::uint32_t seqOf(const std::uint8_t* report) {
  return report[1] | report[2] << 8 | report[3] << 16 | std::uint32_t{report[4]} << 24;
}

// The next report by a timed read, as a stream number; -1 for none within 2 s (a second
// read releases one that Wine's read path left waiting).
long nextByTimedRead(ZUSBDevice& device) {
  std::uint8_t report[st::payloadLength + 1];
  std::uint32_t read = 0;
  for (int attempt = 0; attempt < 2; ++attempt)
    if (device.readDataTimeout(report, sizeof report, read, 1000) == ZHID::ZReadResult::data)
      return static_cast<long>(seqOf(report));
  return -1;
}

TEST(BackgroundReading, StopInsideTheCallbackClassAndFlatLeavesTheLaterReportsForTheNextRead) {
  auto device = open(Pid::unnumbered);
  ASSERT_NE(device, nullptr);
  e2e::Capture console;
  // Class: the call of report 1 stops the reading; 2 and 3 stay for the timed reads.
  // A read of the host's beside the reading, inside its callback too, is refused.
  std::vector<std::uint32_t> seen;
  std::uint8_t report[st::payloadLength + 1];
  std::uint32_t read = 0, insideCode = 0;
  ASSERT_TRUE(device->startReading([&](const std::uint8_t* r, std::uint32_t) {
    if (r == nullptr) return;
    seen.push_back(seqOf(r));
    if (seqOf(r) == 0 && device->readDataTimeout(report, sizeof report, read, 0) == ZHID::ZReadResult::failed)
      insideCode = ZHID::ZHIDTools::lastErrorCode();
    if (seqOf(r) == 1) device->stopReading();
  }));
  EXPECT_FALSE(device->readData(report, sizeof report, read));
  EXPECT_EQ(ZHID::ZHIDTools::lastErrorCode(), ZHID_ERROR_READING);
  for (std::uint32_t seq = 0; seq < 4; ++seq) ASSERT_TRUE(writeSeq(*device, seq));
  e2e::bounded("the stop inside the callback", [&] {
    while (device->isReading()) Sleep(1);
  });
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(insideCode, ZHID_ERROR_READING);
  EXPECT_EQ(nextByTimedRead(*device), 2);
  EXPECT_EQ(nextByTimedRead(*device), 3);

  // Flat, on a device object of its own: the callback stops it by its device argument.
  ZHidDevice* flat = initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage);
  ASSERT_NE(flat, nullptr);
  struct Seen {
    std::vector<std::uint32_t> seqs;
    std::atomic<bool> stopped{false};
  } flatSeen;
  ASSERT_TRUE(startReading(
      flat,
      [](ZHidDevice* d, const uint8_t* report, uint32_t, void* context) {
        auto& s = *static_cast<Seen*>(context);
        if (report == nullptr) return;
        s.seqs.push_back(seqOf(report));
        if (seqOf(report) == 11) {
          stopReading(d);
          s.stopped = true;
        }
      },
      &flatSeen));
  for (std::uint32_t seq = 10; seq < 13; ++seq) ASSERT_TRUE(writeSeq(*device, seq));
  e2e::bounded("the flat stop inside the callback", [&] {
    while (!flatSeen.stopped) Sleep(1);
  });
  EXPECT_EQ(flatSeen.seqs, (std::vector<std::uint32_t>{10, 11}));
  EXPECT_EQ(readDataTimeout(flat, report, sizeof report, &read, 1000), ZHID_READ_DATA);
  EXPECT_EQ(seqOf(report), 12u);
  EXPECT_TRUE(destroyDevice(flat));
  console.lines();
}

TEST(BackgroundReading, StopFromAnotherThreadMidCallWaitsForIt) {
  auto device = open(Pid::unnumbered);
  ASSERT_NE(device, nullptr);
  e2e::Capture console;
  std::atomic<bool> inCall{false}, release{false}, returned{false}, stopped{false}, callAfterStop{false};
  std::atomic<bool> returnedBeforeStop{false};
  ASSERT_TRUE(device->startReading([&](const std::uint8_t* report, std::uint32_t) {
    if (report == nullptr) return;
    if (stopped) callAfterStop = true;
    inCall = true;
    while (!release) Sleep(1);
    returned = true;
  }));
  ASSERT_TRUE(writeSeq(*device, 0));
  ASSERT_TRUE(writeSeq(*device, 1));
  e2e::bounded("the first call", [&] {
    while (!inCall) Sleep(1);
  });
  st::Thread stopper([&] {
    device->stopReading();
    returnedBeforeStop = returned.load();
    stopped = true;
  });
  Sleep(100);  // into stopReading, most likely; the test holds either way
  EXPECT_FALSE(stopped);
  release = true;
  mustEnd(stopper, "stopReading", e2e::callBoundMs);
  EXPECT_TRUE(returnedBeforeStop);
  EXPECT_FALSE(callAfterStop);
  console.lines();
}

TEST(BackgroundReading, DestroyingTheDeviceStopsAWaitingReadingClassAndFlat) {
  auto device = open(Pid::unnumbered);
  ASSERT_NE(device, nullptr);
  std::atomic<int> calls{0};
  ASSERT_TRUE(device->startReading([&](const std::uint8_t*, std::uint32_t) { ++calls; }));
  Sleep(100);  // the reading waits in a read: nothing was written
  e2e::Capture console;
  e2e::bounded("destroying a reading object", [&] { device.reset(); });
  EXPECT_EQ(console.lines(), Lines{"~USBDevice"});
  EXPECT_EQ(calls, 0);  // a stop is no end by itself: no last call

  ZHidDevice* flat;
  {
    e2e::Capture opening;
    flat = initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage);
    opening.lines();
  }
  ASSERT_NE(flat, nullptr);
  ASSERT_TRUE(startReading(flat, [](ZHidDevice*, const uint8_t*, uint32_t, void* c) { ++*static_cast<std::atomic<int>*>(c); },
                           &calls));
  Sleep(100);
  e2e::Capture flatConsole;
  e2e::bounded("destroyDevice of a reading device", [&] { destroyDevice(flat); });
  EXPECT_EQ(flatConsole.lines(), Lines{"~USBDevice"});
  EXPECT_EQ(calls, 0);
}

}  // namespace

namespace {

TEST(InputBuffers, AFullRingDropsTheOldestReportsClassAndFlat) {
  auto device = open(Pid::unnumbered);
  ASSERT_NE(device, nullptr);
  std::uint32_t count = 0;
  ASSERT_TRUE(device->getInputBufferCount(count));
  EXPECT_EQ(count, 32u);  // the stack's default
  ASSERT_TRUE(device->setInputBufferCount(4));
  ASSERT_TRUE(getInputBufferCount(reinterpret_cast<ZHidDevice*>(device.get()), &count));
  EXPECT_EQ(count, 4u);
  EXPECT_FALSE(device->setInputBufferCount(1));
  EXPECT_EQ(ZHID::ZHIDTools::lastErrorCode(), 87u);  // ERROR_INVALID_PARAMETER

  e2e::Capture console;
  // Ten reports while nobody reads: the ring of four keeps the newest four.
  for (std::uint32_t seq = 0; seq < 10; ++seq) ASSERT_TRUE(writeSeq(*device, seq));
  Sleep(500);  // lets every report reach the ring
  std::vector<long> read;
  for (long seq; (seq = nextByTimedRead(*device)) >= 0;) read.push_back(seq);
  // Wine 8.0's ring, once it has wrapped, hands them out rotated (7 8 9 6 here); which
  // are kept is what the library documents.
  std::fprintf(stderr, "a ring of 4 after 10 reports gave:");
  for (long seq : read) std::fprintf(stderr, " %ld", seq);
  std::fprintf(stderr, "\n");
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<long>{6, 7, 8, 9}));

  // Flat, on an object of its own: a larger ring keeps them all.
  ZHidDevice* flat = initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage);
  ASSERT_NE(flat, nullptr);
  ASSERT_TRUE(setInputBufferCount(flat, 64));
  ASSERT_TRUE(device->setInputBufferCount(64));
  for (std::uint32_t seq = 0; seq < 40; ++seq) ASSERT_TRUE(writeSeq(*device, seq));
  Sleep(500);
  std::vector<long> flatRead;
  std::uint8_t report[st::payloadLength + 1];
  std::uint32_t length = 0;
  while (readDataTimeout(flat, report, sizeof report, &length, 500) == ZHID_READ_DATA)
    flatRead.push_back(static_cast<long>(seqOf(report)));
  std::vector<long> all;
  for (long seq = 0; seq < 40; ++seq) all.push_back(seq);
  EXPECT_EQ(flatRead, all);
  destroyDevice(flat);
  console.lines();
}

}  // namespace
