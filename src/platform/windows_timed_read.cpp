// A read with a timeout on a synchronous handle. The calling thread reads; a watchdog
// thread waits for the timeout and then cancels the caller's synchronous I/O. The
// watchdog keeps cancelling until the caller is out of ReadFile (a cancel that comes
// before the read reaches the driver finds nothing to cancel), and the caller joins the
// watchdog before it returns, so no cancel can reach a later call of the thread. A read
// that completes despite the cancel keeps its report; a cancelled one consumed nothing.
#include "platform/timed_read.hpp"

#include "errors/last_error.hpp"

#include <windows.h>

namespace zhid::platform {

namespace {

class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }

 private:
  HANDLE handle_;
};

struct Watch {
  HANDLE reader;     // the calling thread, with the right to cancel its I/O
  HANDLE finished;   // set once the caller is out of ReadFile
  DWORD timeoutMs;
  bool cancelled = false;  // read by the caller only after joining the watchdog
};

DWORD WINAPI watchdog(LPVOID argument) {
  Watch& watch = *static_cast<Watch*>(argument);
  if (WaitForSingleObject(watch.finished, watch.timeoutMs) == WAIT_OBJECT_0) return 0;
  watch.cancelled = true;
  do {
    CancelSynchronousIo(watch.reader);
  } while (WaitForSingleObject(watch.finished, 1) == WAIT_TIMEOUT);
  return 0;
}

// Records the code of a failed set-up step; nothing has been read.
TimedRead setupFailed() {
  const DWORD code = GetLastError();
  zhid::setLastError(code);
  SetLastError(code);
  return TimedRead::failed;
}

TimedRead plainRead(Handle handle, void* data, std::uint32_t length, std::uint32_t& done) {
  return read(handle, data, length, done) ? TimedRead::data : TimedRead::failed;
}

}  // namespace

TimedRead readTimed(Handle handle, void* data, std::uint32_t length, std::uint32_t& done,
                    std::uint32_t timeoutMs) {
  done = 0;
  if (timeoutMs == waitForever) return plainRead(handle, data, length, done);

  OwnedHandle reader;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), reader.out(),
                       0, FALSE, DUPLICATE_SAME_ACCESS))
    return setupFailed();
  OwnedHandle finished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (finished.get() == nullptr) return setupFailed();
  Watch watch{reader.get(), finished.get(), timeoutMs};
  OwnedHandle thread(CreateThread(nullptr, 0, watchdog, &watch, 0, nullptr));
  if (thread.get() == nullptr) return setupFailed();

  DWORD count = 0;
  const BOOL ok = ReadFile(handle, data, length, &count, nullptr);
  const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  SetEvent(finished.get());
  WaitForSingleObject(thread.get(), INFINITE);

  done = count;
  if (ok) return TimedRead::data;
  if (code == ERROR_OPERATION_ABORTED && watch.cancelled) {
    done = 0;
    return TimedRead::timedOut;
  }
  zhid::setLastError(code);
  SetLastError(code);
  return TimedRead::failed;
}

}  // namespace zhid::platform
