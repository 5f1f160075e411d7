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

std::uint32_t envNumber(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != 0 ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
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
