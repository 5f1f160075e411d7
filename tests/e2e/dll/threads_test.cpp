// The thread rules of a device object against the real DLL and the virtual devices: a
// reader beside a sender on one object, senders side by side, feature calls beside framed
// reads, timed writes to a device that takes no output report, and timed reads with data
// arriving at random intervals while the process's threads are counted. Reports carry a
// sequence number and a checksum; every one must arrive once, whole and in order.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using e2e::Bytes;
using e2e::Pid;
using ZHID::ZHIDTools;
using ZHID::ZReadResult;
using ZHID::ZUSBDevice;

// "unnumbered": no report IDs, input, output and feature reports of 8 bytes (lengths 9).
constexpr std::uint32_t reportLength = 9;

void ZHID_CALL discardLine(const char*, std::uint32_t, void*) {}

// The library's lines are not what these tests look at; thousands of them would only slow
// the runs down.
class Quiet {
 public:
  Quiet() { ZHIDTools::setConsoleSink(discardLine, nullptr); }
  ~Quiet() { ZHIDTools::setConsoleSink(nullptr, nullptr); }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

// Runs body on a thread of its own; join() waits for it, bounded.
class Worker {
 public:
  explicit Worker(std::function<void()> body) : body_(std::move(body)) {
    thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { join(); }
  bool join() {
    if (thread_ == nullptr) return joined_;
    joined_ = WaitForSingleObject(thread_, 120000) == WAIT_OBJECT_0;
    CloseHandle(thread_);
    thread_ = nullptr;
    return joined_;
  }

 private:
  static DWORD WINAPI run(LPVOID self) {
    static_cast<Worker*>(self)->body_();
    return 0;
  }
  std::function<void()> body_;
  HANDLE thread_ = nullptr;
  bool joined_ = false;
};

// Payload bytes 0..7 of a report: a source tag, a 32-bit sequence number, two filler
// bytes derived from it and a checksum over the rest.
Bytes stamped(std::uint8_t source, std::uint32_t sequence) {
  Bytes report(reportLength, 0);
  report[1] = source;
  for (int i = 0; i < 4; ++i) report[2 + i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  report[6] = static_cast<std::uint8_t>(sequence * 7 + source);
  report[7] = static_cast<std::uint8_t>(sequence * 13 + 1);
  std::uint8_t sum = 0;
  for (std::uint32_t i = 1; i < 8; ++i) sum = static_cast<std::uint8_t>(sum + report[i]);
  report[8] = static_cast<std::uint8_t>(~sum);
  return report;
}

struct Stamp {
  bool whole = false;
  std::uint8_t source = 0;
  std::uint32_t sequence = 0;
};

// Reads a stamp from a whole report (ID byte first).
Stamp stampOf(const std::uint8_t* report) {
  Stamp s;
  s.source = report[1];
  for (int i = 0; i < 4; ++i) s.sequence |= std::uint32_t{report[2 + i]} << (8 * i);
  const Bytes expected = stamped(s.source, s.sequence);
  s.whole = std::equal(expected.begin(), expected.end(), report);
  return s;
}

bool openUnnumbered(ZUSBDevice& device) {
  return device.initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage, 0);
}

// What a reader saw of each source: reports in order, none missing, none repeated.
struct Tally {
  std::vector<std::uint32_t> next;  // the sequence expected next, per source
  std::uint32_t broken = 0, outOfOrder = 0, total = 0;

  explicit Tally(std::size_t sources) : next(sources, 0) {}
  void take(const std::uint8_t* report) {
    const Stamp s = stampOf(report);
    ++total;
    if (!s.whole || s.source >= next.size()) {
      ++broken;
      return;
    }
    if (s.sequence != next[s.source]) ++outOfOrder;
    next[s.source] = s.sequence + 1;
  }
};

// The number of threads of this process, from a snapshot of the system's threads.
int threadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// The largest free block of the process's address space, in MB: what thread stacks eat.
unsigned long long largestFreeMb() {
  MEMORY_BASIC_INFORMATION info;
  SIZE_T largest = 0;
  for (const char* p = nullptr; VirtualQuery(p, &info, sizeof info) == sizeof info;) {
    if (info.State == MEM_FREE && info.RegionSize > largest) largest = info.RegionSize;
    const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    if (next <= p) break;
    p = next;
  }
  return static_cast<unsigned long long>(largest >> 20);
}

std::uint32_t envNumber(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != 0 ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

// ---- one reader beside senders on one object ----

constexpr std::uint8_t endMarker = 0xEE;  // a source that only unblocks a waiting reader

// One read of the reader's form: the whole reports it delivered, ID first (0: nothing in
// time), or -1 on failure.
using ReadForm = std::function<int(ZUSBDevice&, ZHidDevice*, std::vector<Bytes>&)>;
// One send of a sender's form: the stamps of source with sequences first, first + 1, ...
// (a form may send more than one report per call); false on failure.
using SendForm = std::function<bool(ZUSBDevice&, ZHidDevice*, std::uint8_t source, std::uint32_t first)>;

struct Read {
  const char* name;
  ReadForm read;
};
struct Send {
  const char* name;
  SendForm send;
  std::uint32_t perCall;  // reports per call
};

// Each whole report after its ID byte 0.
Bytes withId(const std::uint8_t* payload) {
  Bytes report(reportLength, 0);
  std::copy(payload, payload + reportLength - 1, report.begin() + 1);
  return report;
}

int one(std::vector<Bytes>& out, Bytes report) {
  out.push_back(std::move(report));
  return 1;
}

const Read reads[] = {
    {"readData",
     [](ZUSBDevice& d, ZHidDevice*, std::vector<Bytes>& out) {
       Bytes r(reportLength);
       std::uint32_t n = 0;
       return d.readData(r.data(), reportLength, n) ? one(out, r) : -1;
     }},
    {"readDataByReportId",
     [](ZUSBDevice& d, ZHidDevice*, std::vector<Bytes>& out) {
       Bytes p(reportLength - 1);
       std::uint32_t n = 0;
       return d.readDataByReportId(p.data(), reportLength - 1, n) ? one(out, withId(p.data())) : -1;
     }},
    {"readDataByPackage of 2",
     [](ZUSBDevice& d, ZHidDevice*, std::vector<Bytes>& out) {
       Bytes p(2 * (reportLength - 1));
       if (!d.readDataByPackage(p.data(), reportLength - 1, 2)) return -1;
       one(out, withId(p.data()));
       return 1 + one(out, withId(p.data() + reportLength - 1));
     }},
    {"readDataTimeout",
     [](ZUSBDevice& d, ZHidDevice*, std::vector<Bytes>& out) {
       Bytes r(reportLength);
       std::uint32_t n = 0;
       const ZReadResult got = d.readDataTimeout(r.data(), reportLength, n, 20);
       return got == ZReadResult::data ? one(out, r) : got == ZReadResult::timedOut ? 0 : -1;
     }},
    {"readDataByReportIdTimeout",
     [](ZUSBDevice& d, ZHidDevice*, std::vector<Bytes>& out) {
       Bytes p(reportLength - 1);
       std::uint32_t n = 0;
       const ZReadResult got = d.readDataByReportIdTimeout(p.data(), reportLength - 1, n, 20);
       return got == ZReadResult::data ? one(out, withId(p.data())) : got == ZReadResult::timedOut ? 0 : -1;
     }},
    {"readDataByPackageTimeout of 1",
     [](ZUSBDevice& d, ZHidDevice*, std::vector<Bytes>& out) {
       Bytes p(reportLength - 1);
       const ZReadResult got = d.readDataByPackageTimeout(p.data(), reportLength - 1, 1, 20);
       return got == ZReadResult::data ? one(out, withId(p.data())) : got == ZReadResult::timedOut ? 0 : -1;
     }},
    {"flat readDataTimeout",
     [](ZUSBDevice&, ZHidDevice* f, std::vector<Bytes>& out) {
       Bytes r(reportLength);
       std::uint32_t n = 0;
       const int got = readDataTimeout(f, r.data(), reportLength, &n, 20);
       return got == ZHID_READ_DATA ? one(out, r) : got == ZHID_READ_TIMEOUT ? 0 : -1;
     }},
    {"flat readDataByPackage of 1",
     [](ZUSBDevice&, ZHidDevice* f, std::vector<Bytes>& out) {
       Bytes p(reportLength - 1);
       return readDataByPackage(f, 0, p.data(), reportLength - 1, 1) ? one(out, withId(p.data())) : -1;
     }},
};

const Send sends[] = {
    {"writeDataByPackage of 2",
     [](ZUSBDevice& d, ZHidDevice*, std::uint8_t source, std::uint32_t first) {
       const Bytes a = stamped(source, first), b = stamped(source, first + 1);
       Bytes both(a.begin() + 1, a.end());
       both.insert(both.end(), b.begin() + 1, b.end());
       return d.writeDataByPackage(both.data(), static_cast<std::uint32_t>(both.size()), reportLength - 1);
     },
     2},
    {"sendOutputReport",
     [](ZUSBDevice& d, ZHidDevice*, std::uint8_t source, std::uint32_t first) {
       const Bytes r = stamped(source, first);
       return d.sendOutputReport(std::uint8_t{0}, r.data() + 1, reportLength - 1);
     },
     1},
    {"writeData and feature set and get",
     [](ZUSBDevice& d, ZHidDevice*, std::uint8_t source, std::uint32_t first) {
       const Bytes r = stamped(source, first);
       std::uint32_t n = 0;
       if (!d.writeData(r.data(), reportLength, n)) return false;
       // The feature report is this sender's alone: what it reads back is what it set.
       std::uint8_t back[8] = {};
       return d.sendFeature(r.data() + 1, 8) && d.readFeature(back) && std::equal(back, back + 8, r.begin() + 1);
     },
     1},
    {"writeDataTimeout",
     [](ZUSBDevice& d, ZHidDevice*, std::uint8_t source, std::uint32_t first) {
       const Bytes r = stamped(source, first);
       std::uint32_t n = 0;
       return d.writeDataTimeout(r.data(), reportLength, n, 5000) == ZReadResult::data;
     },
     1},
    {"flat writeDataByReportId",
     [](ZUSBDevice&, ZHidDevice* f, std::uint8_t source, std::uint32_t first) {
       const Bytes r = stamped(source, first);
       std::uint32_t n = 0;
       return writeDataByReportId(f, 0, r.data() + 1, reportLength - 1, &n);
     },
     1},
    {"flat readInputReport and sendOutputReport",
     [](ZUSBDevice&, ZHidDevice* f, std::uint8_t source, std::uint32_t first) {
       const Bytes r = stamped(source, first);
       std::uint8_t in[reportLength];
       return readInputReport(f, 0, in, reportLength) && sendOutputReport(f, 0, r.data() + 1, reportLength - 1);
     },
     1},
};

struct Overlap {
  const char* name;
  std::size_t read;                  // index in reads
  std::vector<std::size_t> senders;  // indexes in sends, one thread each
};

class ReaderBesideSenders : public ::testing::TestWithParam<Overlap> {};

// One reader thread and one or two sender threads on one object, paced below the input
// ring: every report arrives once, whole and in its sender's order, and the senders'
// feature reports read back as set.
TEST_P(ReaderBesideSenders, EveryReportArrivesOnceWholeAndInOrder) {
  const Overlap& o = GetParam();
  const std::uint32_t perSender = envNumber("ZHID_THREADS_REPORTS", 2000);
  Quiet quiet;
  ZUSBDevice device;
  ASSERT_TRUE(openUnnumbered(device));
  ZHidDevice* flat = reinterpret_cast<ZHidDevice*>(&device);
  const std::uint32_t expected = perSender * static_cast<std::uint32_t>(o.senders.size());
  std::atomic<std::uint32_t> sent{0}, received{0};
  std::atomic<bool> readerFailed{false};
  std::atomic<int> sendFailures{0};
  Tally tally(o.senders.size());
  std::uint32_t markers = 0;

  Worker reader([&] {
    std::vector<Bytes> got;
    while (received < expected) {
      got.clear();
      if (reads[o.read].read(device, flat, got) < 0) {
        readerFailed = true;
        return;
      }
      for (const Bytes& r : got) {
        if (r[1] == endMarker) {
          ++markers;
          continue;
        }
        tally.take(r.data());
        ++received;
      }
    }
  });
  {
    std::vector<std::unique_ptr<Worker>> senders;
    for (std::size_t i = 0; i < o.senders.size(); ++i) {
      const Send& form = sends[o.senders[i]];
      const std::uint8_t source = static_cast<std::uint8_t>(i);
      senders.push_back(std::make_unique<Worker>([&, source] {
        for (std::uint32_t seq = 0; seq < perSender && !readerFailed; seq += form.perCall) {
          while (sent - received >= 16 && !readerFailed) Sleep(0);
          sent += form.perCall;
          if (!form.send(device, flat, source, seq)) ++sendFailures;
        }
      }));
    }
  }
  // Wine's ring may keep a report from a read that started as it came until the next one
  // arrives: end markers release it, and a stalled reader.
  for (int i = 0; i < 100 && received < expected && !readerFailed; ++i) {
    Sleep(100);
    if (received < expected) {
      const Bytes marker = stamped(endMarker, 0);
      std::uint32_t n = 0;
      device.writeData(marker.data(), reportLength, n);
    }
  }
  ASSERT_TRUE(reader.join());
  std::printf("%s: %u of %u reports, %u broken, %u out of order, %u end markers\n", o.name,
              tally.total, expected, tally.broken, tally.outOfOrder, markers);
  EXPECT_FALSE(readerFailed) << ZHIDTools::lastErrorText();
  EXPECT_EQ(sendFailures.load(), 0);
  EXPECT_EQ(tally.total, expected);
  EXPECT_EQ(tally.broken, 0u);
  EXPECT_EQ(tally.outOfOrder, 0u);
  for (std::size_t i = 0; i < o.senders.size(); ++i) EXPECT_EQ(tally.next[i], perSender) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderBesideSenders,
    ::testing::Values(Overlap{"PackageWritesBesideReadData", 0, {0}},
                      Overlap{"PackageWritesBesideFramedReads", 1, {0}},
                      Overlap{"TwoOutputSendersBesideFramedReads", 1, {1, 1}},
                      Overlap{"FeatureCallsBesideTimedFramedReads", 4, {2}},
                      Overlap{"TimedWritesBesidePackageReads", 2, {3}},
                      Overlap{"FlatFramedWritesBesideTimedReads", 3, {4}},
                      Overlap{"FlatReportsBesideTimedPackageReads", 5, {5, 0}},
                      Overlap{"TwoFormsBesideFlatTimedReads", 6, {2, 1}},
                      Overlap{"FlatPackageReadsBesideFlatWrites", 7, {4}}),
    [](const ::testing::TestParamInfo<Overlap>& info) { return info.param.name; });

// ---- what else may run beside transfers ----

// Collects the library's lines from any thread, each as it came.
struct LineLog {
  SRWLOCK lock = SRWLOCK_INIT;
  std::vector<std::string> lines;
  static void ZHID_CALL take(const char* line, std::uint32_t length, void* self) {
    auto& log = *static_cast<LineLog*>(self);
    AcquireSRWLockExclusive(&log.lock);
    log.lines.emplace_back(line, length);
    ReleaseSRWLockExclusive(&log.lock);
  }
};

// A reader and two senders on one object, and beside them a thread of queries: the
// queries give the same answers throughout, each thread's refusal keeps its own code
// while the others fail with theirs, and every line of the three comes whole.
TEST(BesideTransfers, QueriesAnswerRefusalsKeepTheirThreadsCodeLinesComeWhole) {
  ZUSBDevice device;
  {
    Quiet quiet;
    ASSERT_TRUE(openUnnumbered(device));
  }
  const ZHID::ZHidDetail detail = device.getDeviceDetail();
  ZHidLayout layout{};
  layout.size = sizeof layout;
  ASSERT_TRUE(device.getLayout(layout));
  const std::string product = device.getProductString();
  const std::string serial = device.getSerialNumberString();

  LineLog log;
  ZHIDTools::setConsoleSink(LineLog::take, &log);
  constexpr std::uint32_t perSender = 300;
  const std::uint32_t expected = 2 * perSender;
  std::atomic<std::uint32_t> sent{0}, received{0}, reads{0};
  std::atomic<bool> done{false};
  std::atomic<int> wrongAnswers{0}, foreignCodes{0}, sendFailures{0};
  Tally tally(2);
  {
    Worker reader([&] {
      std::uint8_t report[reportLength];
      std::uint32_t n = 0;
      while (received < expected) {
        const ZReadResult r = device.readDataTimeout(report, reportLength, n, 200);
        if (r == ZReadResult::failed) return;
        if (r != ZReadResult::data) continue;
        ++reads;
        if (report[1] != endMarker) {
          tally.take(report);
          ++received;
        }
      }
    });
    Worker queries([&] {
      std::uint8_t buffer[64];
      while (!done) {
        ZHidLayout now{};
        now.size = sizeof now;
        const bool same = device.isWork() && device.isPresent() && device.getLayout(now) &&
                          std::memcmp(&now, &layout, sizeof now) == 0 &&
                          device.getDeviceDetail().devicePath == detail.devicePath &&
                          device.getProductString() == product && device.getSerialNumberString() == serial;
        if (!same) ++wrongAnswers;
        // A package of 0 bytes a packet: refused before anything is read.
        if (device.readDataByPackage(buffer, 0, 1) || ZHIDTools::lastErrorCode() != ZHID_ERROR_BAD_LENGTH)
          ++foreignCodes;
      }
    });
    {
      std::vector<std::unique_ptr<Worker>> senders;
      for (std::uint8_t source = 0; source < 2; ++source)
        senders.push_back(std::make_unique<Worker>([&, source] {
          const std::uint8_t feature[8] = {};
          for (std::uint32_t seq = 0; seq < perSender; ++seq) {
            while (sent - received >= 16) Sleep(0);
            ++sent;
            const Bytes report = stamped(source, seq);
            std::uint32_t n = 0;
            if (!device.writeData(report.data(), reportLength, n)) ++sendFailures;
            // The device has no feature report 0x77: refused with a code of its own.
            if (device.setFeatureReport(0x77, feature, sizeof feature) ||
                ZHIDTools::lastErrorCode() != ZHID_ERROR_NO_SUCH_REPORT)
              ++foreignCodes;
          }
        }));
    }
    for (int i = 0; i < 100 && received < expected; ++i) {  // releases a report Wine's ring kept
      Sleep(100);
      const Bytes marker = stamped(endMarker, 0);
      std::uint32_t n = 0;
      if (received < expected && device.writeData(marker.data(), reportLength, n)) ++sent;
    }
    done = true;
  }
  ZHIDTools::setConsoleSink(nullptr, nullptr);
  EXPECT_EQ(received.load(), expected);
  EXPECT_EQ(tally.total, expected);
  EXPECT_EQ(tally.broken, 0u);
  EXPECT_EQ(tally.outOfOrder, 0u);
  EXPECT_EQ(sendFailures.load(), 0);
  EXPECT_EQ(wrongAnswers.load(), 0);
  EXPECT_EQ(foreignCodes.load(), 0);
  // One whole line per write and per report read, nothing else.
  std::vector<std::string> want(sent.load(), "writeDataToHandle:");
  want.insert(want.end(), reads.load(), "readDataFromHandle:");
  std::sort(want.begin(), want.end());
  std::sort(log.lines.begin(), log.lines.end());
  EXPECT_EQ(log.lines, want);
}

// ---- timed reads: a bounded number of threads ----

// Short timed reads while reports arrive at random intervals, for ZHID_TIMED_READ_SECONDS
// (10 by default; make timed-reads runs 60): every report delivered once, and the
// process's thread count, sampled throughout, stays within a few of what it was before.
TEST(TimedReads, KeepTheThreadCountBoundedAndDeliverEveryReportOnce) {
  const std::uint32_t seconds = envNumber("ZHID_TIMED_READ_SECONDS", 10);
  Quiet quiet;
  ZUSBDevice device;
  ASSERT_TRUE(openUnnumbered(device));
  ZHidDevice* flat = reinterpret_cast<ZHidDevice*>(&device);
  const int before = threadCount();
  const unsigned long long freeBefore = largestFreeMb();
  std::atomic<int> peak{before};
  std::atomic<bool> writing{true}, sampling{true}, readerFailed{false};
  std::atomic<std::uint32_t> written{0}, received{0};
  std::uint32_t timeouts = 0;
  Tally tally(1);

  Worker sampler([&] {
    while (sampling) {
      const int n = threadCount();
      if (n > peak) peak = n;
      Sleep(10);
    }
  });
  Worker reader([&] {
    Bytes r(reportLength);
    for (std::uint32_t i = 0; writing || received < written; ++i) {
      std::uint32_t n = 0;
      // Class and flat in turn, 1 ms each.
      const int got = (i & 1) ? readDataTimeout(flat, r.data(), reportLength, &n, 1)
                              : static_cast<int>(device.readDataTimeout(r.data(), reportLength, n, 1));
      if (got == ZHID_READ_FAILED) {
        readerFailed = true;
        return;
      }
      if (got == ZHID_READ_TIMEOUT) {
        // A cancel that outlived its call would fail this thread's next synchronous call.
        std::uint8_t feature[8];
        if (++timeouts % 16 == 0 && !device.readFeature(feature)) {
          readerFailed = true;
          return;
        }
        continue;
      }
      tally.take(r.data());
      ++received;
    }
  });
  {
    Worker writer([&] {
      std::uint32_t seed = 12345;
      const ULONGLONG end = GetTickCount64() + seconds * 1000ull;
      for (std::uint32_t seq = 0; GetTickCount64() < end && !readerFailed; ++seq) {
        seed = seed * 1103515245u + 12345u;
        Sleep((seed >> 16) % 5);  // 0 to 4 ms apart
        while (written - received >= 16 && !readerFailed) Sleep(0);
        const Bytes report = stamped(0, seq);
        std::uint32_t n = 0;
        if (!device.writeData(report.data(), reportLength, n)) break;
        ++written;
      }
    });
  }
  // A report Wine's ring kept back is released by the reads that go on; bounded here.
  for (int i = 0; i < 50 && received < written && !readerFailed; ++i) Sleep(100);
  writing = false;
  const bool joined = reader.join();
  sampling = false;
  sampler.join();
  ASSERT_TRUE(joined);

  const unsigned long long freeAfter = largestFreeMb();
  // The accuracy of a 5 ms timeout with nothing arriving.
  LARGE_INTEGER frequency, start, stop;
  QueryPerformanceFrequency(&frequency);
  Bytes r(reportLength);
  std::uint32_t n = 0;
  double totalMs = 0;
  for (int i = 0; i < 100; ++i) {
    QueryPerformanceCounter(&start);
    EXPECT_EQ(device.readDataTimeout(r.data(), reportLength, n, 5), ZReadResult::timedOut);
    QueryPerformanceCounter(&stop);
    totalMs += 1000.0 * static_cast<double>(stop.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  }
  std::printf("timed reads of 1 ms for %u s (%u-bit): %u of %u reports delivered, %u timeouts; "
              "threads before %d, peak %d; largest free address block %llu MB before, %llu MB after; "
              "a 5 ms timeout returned in %.2f ms on average\n",
              seconds, static_cast<unsigned>(sizeof(void*) * 8), tally.total, written.load(), timeouts,
              before, peak.load(), freeBefore, freeAfter, totalMs / 100);
  EXPECT_FALSE(readerFailed) << ZHIDTools::lastErrorText();
  EXPECT_EQ(tally.total, written.load());
  EXPECT_EQ(tally.broken, 0u);
  EXPECT_EQ(tally.outOfOrder, 0u);
  // The sampler, reader and writer, the canceller, and a few of the platform's own.
  EXPECT_LE(peak.load(), before + 8);
}

// ---- timed writes ----

// A device that never takes an output report by write: the minidriver holds those
// requests until they are cancelled.
const char* holdingSet =
    "holding vid=7A01 pid=000C version=0C00 manufacturer=\"zhid tests\" product=\"zhid holding\" holdoutput "
    "descriptor=[06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 09 02 95 08 81 02 09 03 91 02 09 10 B1 02 C0]\n";

class HoldingDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    set_ = zhid_fixture_parse(holdingSet, "holding");
    ASSERT_NE(set_, nullptr) << zhid_fixture_error();
    ASSERT_EQ(zhid_fixture_install_device(&set_->devices[0], nullptr), 0) << zhid_fixture_error();
    ASSERT_EQ(zhid_fixture_wait_device(&set_->devices[0], e2e::deviceWaitMs), 0) << zhid_fixture_error();
  }
  void TearDown() override {
    if (set_ == nullptr) return;
    zhid_fixture_remove_tag("holding", e2e::deviceWaitMs);  // fails harmlessly when gone
    zhid_fixture_free(set_);
  }
  zhid_fixture_set* set_ = nullptr;
};

// A timed write to a device that holds it never reports it written: it times out where
// the platform withdraws the request (Windows), or, where the platform cannot (Wine 8's
// HID class driver waits on its own request to the minidriver and passes no cancel on),
// it fails when the device goes. Meanwhile nothing reaches the device: no report loops
// back, and the object's other handle still takes feature reports.
TEST_F(HoldingDevice, ATimedWriteItHoldsIsNeverReportedWritten) {
  Quiet quiet;
  ZUSBDevice device;
  ASSERT_TRUE(device.initDevice(e2e::vendor, 0x000C, 1, e2e::vendorPage, 0));
  const Bytes report = stamped(1, 1);
  std::atomic<int> result{99};
  std::atomic<std::uint32_t> code{0};
  std::atomic<std::uint32_t> written{0xDEADBEEF};
  const ULONGLONG start = GetTickCount64();
  std::atomic<ULONGLONG> elapsed{0};
  Worker writer([&] {
    std::uint32_t n = 0xDEADBEEF;
    const ZReadResult r = device.writeDataTimeout(report.data(), reportLength, n, 100);
    code = ZHIDTools::lastErrorCode();
    written = n;
    elapsed = GetTickCount64() - start;
    result = static_cast<int>(r);
  });
  Sleep(1000);
  const bool returned = result != 99;
  std::printf("timed write of 100 ms to a holding device: %s\n",
              returned ? ("returned after " + std::to_string(elapsed.load()) + " ms").c_str()
                       : "still waiting after 1000 ms (the platform withdrew nothing)");
  ZUSBDevice reader;
  ASSERT_TRUE(reader.initDevice(e2e::vendor, 0x000C, 1, e2e::vendorPage, 0));
  Bytes in(reportLength, 0xEE);
  std::uint32_t read = 0;
  e2e::bounded("readDataTimeout", [&] {
    EXPECT_EQ(reader.readDataTimeout(in.data(), reportLength, read, 100), ZReadResult::timedOut);
  });
  reader.stopDevice();
  ASSERT_EQ(zhid_fixture_remove_tag("holding", e2e::deviceWaitMs), 0) << zhid_fixture_error();
  ASSERT_TRUE(writer.join());
  EXPECT_NE(result.load(), static_cast<int>(ZReadResult::data));
  if (result == static_cast<int>(ZReadResult::timedOut)) {
    EXPECT_EQ(code.load(), ZHID_ERROR_TIMEOUT);
    EXPECT_EQ(written.load(), 0u);
  }
  std::printf("the held write ended with result %d, code %u\n", result.load(), code.load());
}

}  // namespace
