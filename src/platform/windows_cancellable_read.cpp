// The cancellable read over a synchronous handle: ReadFile on the reading thread,
// CancelSynchronousIo of that thread from the canceller, again every millisecond until
// the reader is out of ReadFile (a cancel that comes before the read reaches the driver
// finds nothing to cancel). The reader enters and leaves ReadFile under the lock every
// cancel holds, so no cancel can reach another call of that thread.
#include "platform/cancellable_read.hpp"

#include "errors/last_error.hpp"

#include <windows.h>

#include <new>

namespace zhid::platform {

struct ReadCancel {
  HANDLE reader = nullptr;  // the reading thread, with the right to cancel its I/O
  SRWLOCK lock = SRWLOCK_INIT;
  bool reading = false;    // inside ReadFile
  bool cancelled = false;  // sticky
};

namespace {

constexpr DWORD retryMs = 1;

void recordFailure(DWORD code) {
  zhid::setLastError(code);
  SetLastError(code);
}

}  // namespace

ReadCancel* openReadCancel() {
  HANDLE thread = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    recordFailure(GetLastError());
    return nullptr;
  }
  auto* cancel = new (std::nothrow) ReadCancel;
  if (cancel == nullptr) {
    CloseHandle(thread);
    recordFailure(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  cancel->reader = thread;
  return cancel;
}

void closeReadCancel(ReadCancel* cancel) {
  if (cancel == nullptr) return;
  CloseHandle(cancel->reader);
  delete cancel;
}

CancellableRead readCancellable(ReadCancel* cancel, Handle handle, void* data, std::uint32_t length,
                                std::uint32_t& done) {
  done = 0;
  AcquireSRWLockExclusive(&cancel->lock);
  const bool cancelled = cancel->cancelled;
  cancel->reading = !cancelled;
  ReleaseSRWLockExclusive(&cancel->lock);
  if (cancelled) return CancellableRead::cancelled;

  DWORD count = 0;
  const BOOL ok = ReadFile(handle, data, length, &count, nullptr);
  const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  AcquireSRWLockExclusive(&cancel->lock);
  cancel->reading = false;
  const bool wasCancelled = cancel->cancelled;
  ReleaseSRWLockExclusive(&cancel->lock);

  done = count;
  if (ok) return CancellableRead::data;
  if (code == ERROR_OPERATION_ABORTED && wasCancelled) {
    done = 0;
    return CancellableRead::cancelled;
  }
  recordFailure(code);
  return CancellableRead::failed;
}

void cancelRead(ReadCancel* cancel) {
  const DWORD lastError = GetLastError();
  AcquireSRWLockExclusive(&cancel->lock);
  cancel->cancelled = true;
  while (cancel->reading && GetThreadId(cancel->reader) != GetCurrentThreadId()) {
    CancelSynchronousIo(cancel->reader);
    ReleaseSRWLockExclusive(&cancel->lock);
    Sleep(retryMs);
    AcquireSRWLockExclusive(&cancel->lock);
  }
  ReleaseSRWLockExclusive(&cancel->lock);
  SetLastError(lastError);
}

}  // namespace zhid::platform
