// Streams of numbered reports through a device's loopback, for the reading tests and
// their long runs: a writer thread sends each report (in turns by every write form, paced
// below the input ring), a reader takes them by one read form or by background reading,
// and a tally counts what came lost, repeated or corrupted.
#pragma once

#include <zhid/zhid.hpp>

#include "support.hpp"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace e2e::stream {

constexpr std::uint32_t payloadLength = 8;  // the loopback devices' 8 data bytes
constexpr std::uint32_t tail = 0xFFFFFFFFu;  // marks reports sent after the last counted one
constexpr std::uint32_t window = 12;         // reports in flight at most: below the rings

inline void encode(std::uint32_t seq, std::uint8_t* payload) {
  for (int i = 0; i < 4; ++i) payload[i] = static_cast<std::uint8_t>(seq >> (8 * i));
  payload[4] = static_cast<std::uint8_t>(seq * 7);
  payload[5] = static_cast<std::uint8_t>(seq >> 3);
  payload[6] = static_cast<std::uint8_t>(~seq);
  std::uint8_t sum = 0x5A;
  for (int i = 0; i < 7; ++i) sum = static_cast<std::uint8_t>(sum + payload[i]);
  payload[7] = sum;
}

// What arrived, counted as it comes (from any thread).
class Tally {
 public:
  explicit Tally(std::uint32_t total) : total_(total) {}

  void take(const std::uint8_t* payload) {
    std::uint32_t seq = 0;
    for (int i = 0; i < 4; ++i) seq |= std::uint32_t{payload[i]} << (8 * i);
    std::uint8_t expected[payloadLength];
    encode(seq, expected);
    AcquireSRWLockExclusive(&lock_);
    if (std::memcmp(expected, payload, payloadLength) != 0) {
      ++corrupted_;
    } else if (seq == tail) {
    } else if (seq == next_) {
      ++next_;
    } else if (seq < next_) {
      ++repeated_;
    } else {
      lost_ += seq - next_;
      next_ = seq + 1;
    }
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&changed_);
  }

  // Whether every counted report arrived (or was found lost).
  bool complete() { return next() >= total_; }
  std::uint32_t next() {
    AcquireSRWLockShared(&lock_);
    const std::uint32_t n = next_;
    ReleaseSRWLockShared(&lock_);
    return n;
  }
  // Until at least n arrived or stop says so, in slices of 50 ms.
  void waitFor(std::uint32_t n, const std::atomic<bool>& stop) {
    AcquireSRWLockExclusive(&lock_);
    while (next_ < n && !stop) SleepConditionVariableSRW(&changed_, &lock_, 50, 0);
    ReleaseSRWLockExclusive(&lock_);
  }
  void wake() { WakeAllConditionVariable(&changed_); }

  std::uint32_t total() const { return total_; }
  std::uint64_t lost() const { return lost_; }
  std::uint64_t repeated() const { return repeated_; }
  std::uint64_t corrupted() const { return corrupted_; }

 private:
  const std::uint32_t total_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  std::uint32_t next_ = 0;
  std::uint64_t lost_ = 0, repeated_ = 0, corrupted_ = 0;
};

// How a thread of a stream ended: 0 when it finished, else its thread's last error.
struct Outcome {
  std::atomic<bool> finished{false};
  std::uint32_t code = 0;
  std::uint32_t platformCode = 0;
  ULONGLONG endedAt = 0;  // GetTickCount64 at the end

  void end(bool failed) {
    code = failed ? ZHID::ZHIDTools::lastErrorCode() : 0;
    platformCode = failed ? ZHID::ZHIDTools::lastPlatformErrorCode() : 0;
    endedAt = GetTickCount64();
    finished = true;
  }
};

// Sends reports 0 .. total-1 with the device's report ID, each by the next write form in
// turn, at most window ahead of the tally; then tail reports every 20 ms until the reader
// is done, so a report that Wine's read path left waiting in the ring is released (see
// the notes on a read that misses a report). pauseMs > 0: a random pause of up to that
// before each report. Ends at the first failed write.
struct Writer {
  Writer(ZHID::ZUSBDevice& device, std::uint8_t reportId, Tally& tally, const std::atomic<bool>& readerDone,
         std::uint32_t pauseMs = 0)
      : device(device), reportId(reportId), tally(tally), readerDone(readerDone), pauseMs(pauseMs) {}

  ZHID::ZUSBDevice& device;
  std::uint8_t reportId;
  Tally& tally;
  const std::atomic<bool>& readerDone;
  const std::uint32_t pauseMs;
  bool untilFailure = false;  // goes on after the reader is done, until a write fails
  Outcome outcome;

  bool send(std::uint32_t seq, std::uint32_t form) {
    std::uint8_t report[payloadLength + 1];
    report[0] = reportId;
    encode(seq, report + 1);
    std::uint32_t written = 0;
    switch (form % 4) {
      case 0: return device.writeData(report, sizeof report, written);
      case 1: return device.writeDataByReportId(reportId, report + 1, payloadLength, written);
      case 2: return device.writeDataByPackage(reportId, report + 1, payloadLength, payloadLength);
      default: return device.sendOutputReport(reportId, report + 1, payloadLength);
    }
  }

  void run() {
    for (std::uint32_t seq = 0; seq < tally.total(); ++seq) {
      if (seq >= window) tally.waitFor(seq - window + 1, readerDone);
      if (readerDone && !untilFailure) break;
      if (pauseMs != 0) Sleep(static_cast<DWORD>(std::rand() % (pauseMs + 1)));
      if (!send(seq, seq)) return outcome.end(true);
    }
    for (std::uint32_t n = 0; !readerDone || untilFailure; ++n) {
      if (!send(tail, n)) return outcome.end(true);
      Sleep(20);
    }
    outcome.end(false);
  }
};

// The read forms a reader thread may use, and background reading.
enum class Form {
  readData,
  readDataByReportId,
  readDataByPackage,
  readDataTimeout,
  readDataByReportIdTimeout,
  readDataByPackageTimeout,
  background
};

inline const char* nameOf(Form form) {
  switch (form) {
    case Form::readData: return "readData";
    case Form::readDataByReportId: return "readDataByReportId";
    case Form::readDataByPackage: return "readDataByPackage";
    case Form::readDataTimeout: return "readDataTimeout";
    case Form::readDataByReportIdTimeout: return "readDataByReportIdTimeout";
    case Form::readDataByPackageTimeout: return "readDataByPackageTimeout";
    case Form::background: return "background reading";
  }
  return "?";
}

// One report by a read form into payload: 1 a report, 0 a timeout, -1 a failure.
// A report shorter than the device's arrives zero-filled, so the tally counts it corrupted.
inline int readOne(ZHID::ZUSBDevice& device, Form form, std::uint8_t* payload, std::uint32_t timeoutMs) {
  std::uint8_t report[payloadLength + 1] = {};
  std::memset(payload, 0, payloadLength);
  std::uint32_t read = 0;
  auto timed = [](ZHID::ZReadResult r) { return r == ZHID::ZReadResult::data ? 1 : r == ZHID::ZReadResult::timedOut ? 0 : -1; };
  int result = -1;
  switch (form) {
    case Form::readData: result = device.readData(report, sizeof report, read) ? 1 : -1; break;
    case Form::readDataTimeout: result = timed(device.readDataTimeout(report, sizeof report, read, timeoutMs)); break;
    case Form::readDataByReportId: return device.readDataByReportId(payload, payloadLength, read) ? 1 : -1;
    case Form::readDataByPackage: return device.readDataByPackage(payload, payloadLength, 1) ? 1 : -1;
    case Form::readDataByReportIdTimeout:
      return timed(device.readDataByReportIdTimeout(payload, payloadLength, read, timeoutMs));
    case Form::readDataByPackageTimeout:
      return timed(device.readDataByPackageTimeout(payload, payloadLength, 1, timeoutMs));
    case Form::background: return -1;
  }
  if (result == 1 && read == payloadLength + 1) std::memcpy(payload, report + 1, payloadLength);
  return result;
}

// Takes reports by one form into the tally until it is complete or a read fails.
struct Reader {
  Reader(ZHID::ZUSBDevice& device, Form form, Tally& tally) : device(device), form(form), tally(tally) {}

  ZHID::ZUSBDevice& device;
  Form form;
  Tally& tally;
  std::atomic<bool> done{false};
  Outcome outcome;

  void run() {
    bool failed = false;
    if (form == Form::background) {
      const bool started = device.startReading([this](const std::uint8_t* report, std::uint32_t length) {
        if (report == nullptr) return outcome.end(true);  // on the reading's thread
        if (length == payloadLength + 1) take(report + 1);
      });
      if (!started) failed = true;
      while (started && !tally.complete() && !outcome.finished) tally.waitFor(tally.total(), outcome.finished);
      if (started && !outcome.finished) device.stopReading();
      if (outcome.finished) return finish();
    } else {
      std::uint8_t payload[payloadLength];
      while (!tally.complete()) {
        const int got = readOne(device, form, payload, 100);
        if (got < 0) {
          failed = true;
          break;
        }
        if (got > 0) take(payload);
      }
    }
    outcome.end(failed);
    finish();
  }

  void take(const std::uint8_t* payload) { tally.take(payload); }
  void finish() {
    done = true;
    tally.wake();
  }
};

// Runs call on a thread of its own; join() waits for it.
class Thread {
 public:
  explicit Thread(std::function<void()> call) : call_(std::move(call)) {
    handle_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
  }
  ~Thread() { join(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  bool started() const { return handle_ != nullptr; }
  // False when it did not end within ms.
  bool join(DWORD ms = INFINITE) {
    if (handle_ == nullptr) return true;
    if (WaitForSingleObject(handle_, ms) != WAIT_OBJECT_0) return false;
    CloseHandle(handle_);
    handle_ = nullptr;
    return true;
  }

 private:
  static DWORD WINAPI run(LPVOID self) {
    static_cast<Thread*>(self)->call_();
    return 0;
  }
  std::function<void()> call_;
  HANDLE handle_ = nullptr;
};

}  // namespace e2e::stream
