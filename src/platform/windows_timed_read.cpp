// A read with a timeout on a synchronous handle. The calling thread reads; a thread-pool
// timer fires at the timeout and cancels the caller's synchronous I/O, again every
// millisecond until the caller is out of ReadFile (a cancel that comes before the read
// reaches the driver finds nothing to cancel). The caller marks itself finished under
// the lock that every cancel holds, then waits for the timer's callbacks, so no cancel
// can reach a later call of the thread and no callback outlives the call. A read that
// completes despite a cancel keeps its report; a cancelled one consumed nothing.
#include "platform/timed_read.hpp"

#include "errors/last_error.hpp"

#include <windows.h>

namespace zhid::platform {

namespace {

constexpr LONGLONG ticksPerMs = 10000;  // the timer's 100 ns units
constexpr DWORD retryMs = 1;

struct Watch {
  HANDLE reader = nullptr;  // the calling thread, with the right to cancel its I/O
  SRWLOCK lock = SRWLOCK_INIT;
  bool finished = false;   // the caller is out of ReadFile
  bool cancelled = false;  // a cancel was issued
};

void arm(PTP_TIMER timer, DWORD delayMs) {
  ULARGE_INTEGER due;
  due.QuadPart = static_cast<ULONGLONG>(-static_cast<LONGLONG>(delayMs) * ticksPerMs);  // relative
  FILETIME time{due.LowPart, due.HighPart};
  SetThreadpoolTimer(timer, &time, 0, 0);
}

void CALLBACK onTimeout(PTP_CALLBACK_INSTANCE, PVOID context, PTP_TIMER timer) {
  Watch& watch = *static_cast<Watch*>(context);
  AcquireSRWLockExclusive(&watch.lock);
  if (!watch.finished) {
    watch.cancelled = true;
    CancelSynchronousIo(watch.reader);
    arm(timer, retryMs);  // in case the read had not reached the driver yet
  }
  ReleaseSRWLockExclusive(&watch.lock);
}

// Keeps a failed step's code as the thread's last error and in the platform's own.
TimedRead failedWith(DWORD code) {
  zhid::setLastError(code);
  SetLastError(code);
  return TimedRead::failed;
}

class Timer {
 public:
  explicit Timer(Watch& watch) : timer_(CreateThreadpoolTimer(onTimeout, &watch, nullptr)) {}
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() {
    if (timer_ == nullptr) return;
    SetThreadpoolTimer(timer_, nullptr, 0, 0);
    WaitForThreadpoolTimerCallbacks(timer_, TRUE);
    CloseThreadpoolTimer(timer_);
  }
  PTP_TIMER get() const { return timer_; }

 private:
  PTP_TIMER timer_;
};

class ThreadHandle {
 public:
  ThreadHandle() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle_, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
  }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;
  ~ThreadHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

TimedRead readTimed(Handle handle, void* data, std::uint32_t length, std::uint32_t& done,
                    std::uint32_t timeoutMs) {
  done = 0;
  if (timeoutMs == waitForever)
    return read(handle, data, length, done) ? TimedRead::data : TimedRead::failed;

  ThreadHandle reader;
  if (reader.get() == nullptr) return failedWith(GetLastError());
  Watch watch;
  watch.reader = reader.get();
  Timer timer(watch);
  if (timer.get() == nullptr) return failedWith(GetLastError());
  arm(timer.get(), timeoutMs);

  DWORD count = 0;
  const BOOL ok = ReadFile(handle, data, length, &count, nullptr);
  const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  AcquireSRWLockExclusive(&watch.lock);
  watch.finished = true;
  ReleaseSRWLockExclusive(&watch.lock);

  done = count;
  if (ok) return TimedRead::data;
  if (code == ERROR_OPERATION_ABORTED && watch.cancelled) {
    done = 0;
    return TimedRead::timedOut;
  }
  return failedWith(code);
}

}  // namespace zhid::platform
