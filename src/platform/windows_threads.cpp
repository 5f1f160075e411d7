// The thread primitives over the platform's own (slim reader/writer lock, condition
// variable, CRT thread), since mingw's win32 thread model lacks the standard ones.
#include "platform/threads.hpp"

#include <windows.h>

#include <atomic>
#include <process.h>

namespace zhid::platform {

struct Monitor::Impl {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

Monitor::Monitor() : impl_(std::make_unique<Impl>()) {}
Monitor::~Monitor() = default;

void Monitor::lock() { AcquireSRWLockExclusive(&impl_->lock); }
void Monitor::unlock() { ReleaseSRWLockExclusive(&impl_->lock); }

bool Monitor::wait(std::uint32_t milliseconds) {
  const DWORD limit = milliseconds == forever ? INFINITE : milliseconds;
  return SleepConditionVariableSRW(&impl_->condition, &impl_->lock, limit, 0) != FALSE;
}

void Monitor::notifyAll() { WakeAllConditionVariable(&impl_->condition); }

struct Thread::Impl {
  HANDLE handle = nullptr;
  unsigned id = 0;
};

namespace {

unsigned __stdcall runBody(void* argument) {
  auto* body = static_cast<std::function<void()>*>(argument);
  try {
    (*body)();
  } catch (...) {
  }
  delete body;
  return 0;
}

}  // namespace

Thread::Thread() : impl_(std::make_unique<Impl>()) {}
Thread::~Thread() = default;

bool Thread::start(std::function<void()> body) {
  std::function<void()>* owned = nullptr;
  try {
    owned = new std::function<void()>(std::move(body));
  } catch (...) {
    return false;
  }
  // The CRT's own start, so the thread's C runtime state is set up and released.
  const std::uintptr_t handle = _beginthreadex(nullptr, 0, runBody, owned, 0, &impl_->id);
  if (handle == 0) {
    delete owned;
    return false;
  }
  impl_->handle = reinterpret_cast<HANDLE>(handle);
  return true;
}

void Thread::join() {
  if (impl_->handle == nullptr) return;
  WaitForSingleObject(impl_->handle, INFINITE);
  detach();
}

void Thread::detach() {
  if (impl_->handle != nullptr) CloseHandle(impl_->handle);
  impl_->handle = nullptr;
}

bool Thread::isCurrent() const { return impl_->handle != nullptr && GetCurrentThreadId() == impl_->id; }

namespace {

// The slot is taken on first use (of two threads racing, one gives its slot back) and
// given back when the library is unloaded; constant-initialised, so usable from any
// static initialiser. With no slot left in the process, thread_local stands in (one per
// tag, so the two words stay apart).
template <int Tag>
class WordSlot {
 public:
  constexpr WordSlot() = default;
  ~WordSlot() {
    const DWORD index = index_.exchange(TLS_OUT_OF_INDEXES);
    if (index != unset && index != TLS_OUT_OF_INDEXES) TlsFree(index);
  }
  WordSlot(const WordSlot&) = delete;
  WordSlot& operator=(const WordSlot&) = delete;

  std::uint32_t get() {
    const DWORD index = this->index();
    if (index == TLS_OUT_OF_INDEXES) return fallback;
    const DWORD lastError = GetLastError();  // TlsGetValue clears it
    const auto value = reinterpret_cast<std::uintptr_t>(TlsGetValue(index));
    SetLastError(lastError);
    return static_cast<std::uint32_t>(value);
  }
  void set(std::uint32_t value) {
    const DWORD index = this->index();
    if (index == TLS_OUT_OF_INDEXES)
      fallback = value;
    else
      TlsSetValue(index, reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)));
  }

 private:
  static constexpr DWORD unset = TLS_OUT_OF_INDEXES - 1;

  DWORD index() {
    const DWORD index = index_.load(std::memory_order_acquire);
    return index != unset ? index : allocate();
  }
  DWORD allocate() {
    const DWORD lastError = GetLastError();
    const DWORD mine = TlsAlloc();
    DWORD seen = unset;
    if (!index_.compare_exchange_strong(seen, mine, std::memory_order_acq_rel)) {
      if (mine != TLS_OUT_OF_INDEXES) TlsFree(mine);
      SetLastError(lastError);
      return seen;
    }
    SetLastError(lastError);
    return mine;
  }

  std::atomic<DWORD> index_{unset};
  static thread_local std::uint32_t fallback;
};

template <int Tag>
thread_local std::uint32_t WordSlot<Tag>::fallback = 0;

WordSlot<0> wordSlot;
WordSlot<1> platformSlot;

}  // namespace

std::uint32_t threadWord() { return wordSlot.get(); }
void setThreadWord(std::uint32_t value) { wordSlot.set(value); }
std::uint32_t platformWord() { return platformSlot.get(); }
void setPlatformWord(std::uint32_t value) { platformSlot.set(value); }

}  // namespace zhid::platform
