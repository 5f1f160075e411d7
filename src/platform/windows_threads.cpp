// The thread primitives over the platform's own (slim reader/writer lock, condition
// variable, CRT thread), since mingw's win32 thread model lacks the standard ones.
#include "platform/threads.hpp"

#include <windows.h>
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

}  // namespace zhid::platform
