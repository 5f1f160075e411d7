#include "watch.hpp"

#include "device.hpp"
#include "output.hpp"

#include <zhid/watcher.hpp>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <optional>
#include <string>

namespace zhidtool {
namespace {

struct Event {
  Change change;
  Interface device;
};

// Events from the library's thread to the main one. The platform's lock and condition
// variable: the win32-threads toolchain has no std::mutex.
class Queue {
 public:
  Queue() {
    InitializeSRWLock(&lock_);
    InitializeConditionVariable(&ready_);
  }
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  void push(Event event) {
    AcquireSRWLockExclusive(&lock_);
    events_.push_back(std::move(event));
    ReleaseSRWLockExclusive(&lock_);
    WakeConditionVariable(&ready_);
  }

  // The next event, waiting at most about waitMs; none when none came.
  std::optional<Event> pop(DWORD waitMs) {
    AcquireSRWLockExclusive(&lock_);
    if (events_.empty()) SleepConditionVariableSRW(&ready_, &lock_, waitMs, 0);
    std::optional<Event> event;
    if (!events_.empty()) {
      event = std::move(events_.front());
      events_.pop_front();
    }
    ReleaseSRWLockExclusive(&lock_);
    return event;
  }

 private:
  SRWLOCK lock_;
  CONDITION_VARIABLE ready_;
  std::deque<Event> events_;
};

// The criteria the library's filter takes; 0 there means any, so a wanted 0 (and the
// path) is left to matches().
ZHidWatchFilter filterOf(const Selector& select) {
  return {select.vendorId.value_or(0), select.productId.value_or(0), select.usage.value_or(0),
          select.usagePage.value_or(0)};
}

Interface pathOnly(const std::string& path) {
  Interface device;
  device.path = path;
  return device;
}

// Why the watch ended on its own: the exception that left the callback.
[[noreturn]] void watchEnded(const std::exception_ptr& failure) {
  if (failure) std::rethrow_exception(failure);
  throw Failure(Exit::failed, "the watch ended");
}

void print(const Request& request, const Event& event) {
  const std::string line = request.json ? watchJson(event.change, event.device) : watchLine(event.change, event.device);
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string eventsWithin(std::uint32_t seen, std::uint32_t wanted, std::uint32_t timeoutMs) {
  return std::to_string(seen) + " of " + std::to_string(wanted) + " events within " + std::to_string(timeoutMs) +
         " ms";
}

// Prints the events as they come until --count, --timeout or a stop; how many it printed.
std::uint32_t printEvents(Queue& queue, const ZHID::ZHidWatcher& watcher, const Request& request,
                          const std::atomic<bool>& stop) {
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds slice(100);  // how soon a stop is seen
  const std::optional<Clock::time_point> deadline =
      request.timeoutMs ? std::optional(Clock::now() + std::chrono::milliseconds(*request.timeoutMs)) : std::nullopt;
  std::uint32_t seen = 0;
  while (!request.events || seen < *request.events) {
    if (stop) break;
    if (!watcher.isWatching()) watchEnded(watcher.failure());
    std::chrono::milliseconds wait = slice;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0) break;
      wait = std::min(wait, left);
    }
    if (std::optional<Event> event = queue.pop(static_cast<DWORD>(wait.count()))) {
      print(request, *event);
      ++seen;
    }
  }
  return seen;
}

}  // namespace

Exit watch(const Request& request, const std::atomic<bool>& stop) {
  Queue queue;
  const Selector select = request.select;
  // The device's strings are asked for on arrival, while it is surely there.
  ZHID::ZHidWatcher watcher(
      [&queue, select](ZHID::ZHidWatcher::Event event, const ZHID::ZHidDetail& detail) {
        if (!matches(detail, select)) return;
        if (event == ZHID::ZHidWatcher::Event::arrival) queue.push({Change::arrival, describeInterface(detail)});
        else queue.push({Change::removal, pathOnly(detail.devicePath)});
      },
      filterOf(select), request.present ? ZHID_WATCH_PRESENT_FIRST : 0u);
  if (!watcher.isWatching()) throw transferFailure("starting the watch");
  // Everything that arrives from now on is reported: a script may start the device now.
  std::fputs("zhid: watching\n", stderr);
  std::fflush(stderr);

  const std::uint32_t seen = printEvents(queue, watcher, request, stop);
  if (request.events && seen < *request.events && !stop)
    throw Failure(Exit::timedOut, eventsWithin(seen, *request.events, *request.timeoutMs));
  return Exit::ok;
}

}  // namespace zhidtool
