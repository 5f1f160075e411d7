// Reads and writes with a timeout on synchronous handles. The calling thread does the
// transfer; one canceller thread of the library's, shared by every timed transfer of the
// process, cancels the caller's synchronous I/O at its deadline, and again every
// millisecond, then less often, until the caller is out of the transfer (a cancel that
// comes before the request reaches the driver finds nothing to cancel). So the process has at most one
// such thread whatever the rate of timed calls; it ends after a while without any.
//
// A caller marks itself finished, and leaves the canceller's list, under the lock that
// every cancel is issued under, so no cancel reaches a later call of the thread. A
// transfer that completes despite a cancel keeps its result; a cancelled one moved nothing.
#include "platform/timed_read.hpp"

#include "errors/last_error.hpp"

#include <windows.h>

namespace zhid::platform {

namespace {

constexpr LONGLONG ticksPerMs = 10000;  // 100 ns units
// A cancel that found nothing is repeated after 1 ms, then at doubling intervals up to
// 64 ms: a request the platform cannot withdraw is not asked again every millisecond.
constexpr LONGLONG firstRetryTicks = ticksPerMs;
constexpr LONGLONG lastRetryTicks = 64 * ticksPerMs;
constexpr DWORD idleMs = 2000;  // the canceller ends after this long without a timed call

LONGLONG now() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  // Whole seconds and the rest apart, so the product cannot overflow.
  return counter.QuadPart / frequency * 10000000 + counter.QuadPart % frequency * 10000000 / frequency;
}

// One timed call in progress, on its caller's stack.
struct Waiter {
  HANDLE caller = nullptr;  // the calling thread, with the right to cancel its I/O
  LONGLONG due = 0;         // when the next cancel is issued, in now()'s units
  LONGLONG retry = firstRetryTicks;
  bool cancelled = false;   // a cancel was issued
  Waiter* next = nullptr;
};

// The canceller's state: created once, kept for the life of the process.
struct Canceller {
  SRWLOCK lock = SRWLOCK_INIT;
  Waiter* waiters = nullptr;
  bool running = false;      // a canceller thread serves the list
  HANDLE wake = nullptr;     // auto-reset: a waiter with an earlier deadline came
  HANDLE timer = nullptr;    // the earliest deadline
};

Canceller canceller;

// Issues the cancels that are due, with the lock held; gives the time to the next one,
// or -1 when no call waits.
LONGLONG cancelDue() {
  LONGLONG next = -1;
  const LONGLONG t = now();
  for (Waiter* w = canceller.waiters; w != nullptr; w = w->next) {
    if (w->due <= t) {
      w->cancelled = true;
      CancelSynchronousIo(w->caller);
      w->due = t + w->retry;  // in case the request had not reached the driver yet
      if (w->retry < lastRetryTicks) w->retry *= 2;
    }
    const LONGLONG left = w->due - t;
    if (next < 0 || left < next) next = left;
  }
  return next;
}

DWORD WINAPI cancellerMain(void* module) {
  HANDLE events[2] = {canceller.wake, canceller.timer};
  AcquireSRWLockExclusive(&canceller.lock);
  for (;;) {
    const LONGLONG left = cancelDue();
    DWORD waitMs = idleMs;
    if (left >= 0) {
      LARGE_INTEGER due;
      due.QuadPart = -(left > 0 ? left : 1);  // relative
      SetWaitableTimer(canceller.timer, &due, 0, nullptr, nullptr, FALSE);
      waitMs = INFINITE;
    } else {
      CancelWaitableTimer(canceller.timer);
    }
    ReleaseSRWLockExclusive(&canceller.lock);
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, waitMs);
    AcquireSRWLockExclusive(&canceller.lock);
    if (woke == WAIT_TIMEOUT && canceller.waiters == nullptr) break;
  }
  canceller.running = false;
  ReleaseSRWLockExclusive(&canceller.lock);
  // The thread holds the module, so a host's FreeLibrary cannot unload the code it runs.
  FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
  return 0;
}

// With the lock held: a canceller thread runs, or false with the platform's code.
bool ensureCanceller() {
  if (canceller.running) return true;
  if (canceller.wake == nullptr) canceller.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (canceller.timer == nullptr) canceller.timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  if (canceller.wake == nullptr || canceller.timer == nullptr) return false;
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&cancellerMain), &module))
    return false;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, cancellerMain, module,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    const DWORD code = GetLastError();
    FreeLibrary(module);
    SetLastError(code);
    return false;
  }
  CloseHandle(thread);
  canceller.running = true;
  return true;
}

// Keeps a failed step's code as the thread's last error and in the platform's own.
TimedRead failedWith(DWORD code) {
  zhid::setLastError(code);
  SetLastError(code);
  return TimedRead::failed;
}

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

// The caller's entry in the canceller's list for the span of one transfer.
class Watched {
 public:
  explicit Watched(Waiter& waiter) : waiter_(waiter) {}
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

  bool enter(std::uint32_t timeoutMs) {
    AcquireSRWLockExclusive(&canceller.lock);
    if (!ensureCanceller()) {
      const DWORD code = GetLastError();
      ReleaseSRWLockExclusive(&canceller.lock);
      SetLastError(code);
      return false;
    }
    waiter_.due = now() + static_cast<LONGLONG>(timeoutMs) * ticksPerMs;
    waiter_.next = canceller.waiters;
    canceller.waiters = &waiter_;
    entered_ = true;
    ReleaseSRWLockExclusive(&canceller.lock);
    SetEvent(canceller.wake);
    return true;
  }

  // After the transfer: no cancel is issued for this call from here on.
  ~Watched() {
    if (!entered_) return;
    AcquireSRWLockExclusive(&canceller.lock);
    for (Waiter** link = &canceller.waiters; *link != nullptr; link = &(*link)->next) {
      if (*link == &waiter_) {
        *link = waiter_.next;
        break;
      }
    }
    ReleaseSRWLockExclusive(&canceller.lock);
  }

 private:
  Waiter& waiter_;
  bool entered_ = false;
};

// One synchronous transfer under the canceller's watch.
template <typename Transfer>
TimedRead timed(std::uint32_t& done, std::uint32_t timeoutMs, Transfer transfer) {
  done = 0;
  ThreadHandle caller;
  if (caller.get() == nullptr) return failedWith(GetLastError());
  Waiter waiter;
  waiter.caller = caller.get();
  DWORD count = 0;
  BOOL ok;
  DWORD code;
  {
    Watched watched(waiter);
    if (!watched.enter(timeoutMs)) return failedWith(GetLastError());
    ok = transfer(count);
    code = ok ? ERROR_SUCCESS : GetLastError();
  }
  done = count;
  if (ok) return TimedRead::data;
  if (code == ERROR_OPERATION_ABORTED && waiter.cancelled) {
    done = 0;
    return TimedRead::timedOut;
  }
  return failedWith(code);
}

}  // namespace

TimedRead readTimed(Handle handle, void* data, std::uint32_t length, std::uint32_t& done,
                    std::uint32_t timeoutMs) {
  if (timeoutMs == waitForever) {
    done = 0;
    return read(handle, data, length, done) ? TimedRead::data : TimedRead::failed;
  }
  return timed(done, timeoutMs, [&](DWORD& count) {
    return ReadFile(handle, data, length, &count, nullptr);
  });
}

TimedRead writeTimed(Handle handle, const void* data, std::uint32_t length, std::uint32_t& done,
                     std::uint32_t timeoutMs) {
  if (timeoutMs == waitForever) {
    done = 0;
    return write(handle, data, length, done) ? TimedRead::data : TimedRead::failed;
  }
  return timed(done, timeoutMs, [&](DWORD& count) {
    return WriteFile(handle, data, length, &count, nullptr);
  });
}

}  // namespace zhid::platform
