// The thread primitives over the standard library, for builds other than Windows.
#include "platform/threads.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zhid::platform {

struct Monitor::Impl {
  std::mutex mutex;
  std::condition_variable condition;
};

Monitor::Monitor() : impl_(std::make_unique<Impl>()) {}
Monitor::~Monitor() = default;

void Monitor::lock() { impl_->mutex.lock(); }
void Monitor::unlock() { impl_->mutex.unlock(); }

bool Monitor::wait(std::uint32_t milliseconds) {
  std::unique_lock<std::mutex> held(impl_->mutex, std::adopt_lock);
  bool notified = true;
  if (milliseconds == forever)
    impl_->condition.wait(held);
  else
    notified = impl_->condition.wait_for(held, std::chrono::milliseconds(milliseconds)) ==
               std::cv_status::no_timeout;
  held.release();  // the caller still holds the lock
  return notified;
}

void Monitor::notifyAll() { impl_->condition.notify_all(); }

struct Thread::Impl {
  std::thread thread;
};

Thread::Thread() : impl_(std::make_unique<Impl>()) {}
Thread::~Thread() = default;

bool Thread::start(std::function<void()> body) {
  try {
    impl_->thread = std::thread([body = std::move(body)] {
      try {
        body();
      } catch (...) {
      }
    });
    return true;
  } catch (...) {
    return false;
  }
}

void Thread::join() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

void Thread::detach() {
  if (impl_->thread.joinable()) impl_->thread.detach();
}

bool Thread::isCurrent() const { return impl_->thread.get_id() == std::this_thread::get_id(); }

namespace {
thread_local std::uint32_t word = 0;
thread_local std::uint32_t platformCode = 0;
}  // namespace

std::uint32_t threadWord() { return word; }
void setThreadWord(std::uint32_t value) { word = value; }
std::uint32_t platformWord() { return platformCode; }
void setPlatformWord(std::uint32_t value) { platformCode = value; }

}  // namespace zhid::platform
