// ZHidWatcher: arrivals and removals of HID interfaces, as they happen.
#pragma once

#include <zhid/detail.hpp>
#include <zhid/export.h>
#include <zhid/watch_types.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace ZHID {

// Owns one watch: while it lives, its callback is called on a thread of the library's,
// one call at a time, once per interface that arrives (its detail as the walk builds it)
// and once per interface that leaves after this watch reported its arrival (the same
// detail). Movable, not copyable. Prints no console lines of its own; the walk's lines
// for an arriving interface that cannot be queried appear as in a walk.
class ZHID_API ZHidWatcher {
 public:
  enum class Event : std::uint32_t { arrival = ZHID_WATCH_ARRIVAL, removal = ZHID_WATCH_REMOVAL };
  using Callback = std::function<void(Event event, const ZHidDetail& detail)>;

  // Watches nothing.
  ZHidWatcher() noexcept = default;

  // Starts watching the interfaces that pass filter; flags: ZHID_WATCH_PRESENT_FIRST.
  // Every arrival after the constructor returns is reported. isWatching() is false when
  // no watch was started: an empty callback, an unknown flag, no thread or no
  // notifications from the platform. An exception of the callback is caught here, in
  // the host's code: it ends the watch (no further calls) and failure() keeps it.
  explicit ZHidWatcher(Callback callback, const ZHidWatchFilter& filter = ZHidWatchFilter{},
                       std::uint32_t flags = 0) {
    if (!callback) return;
    auto failure = std::make_shared<Failure>();
    Delivery deliver = [callback = std::move(callback), failure](Event event, const ZHidDetail& detail) {
      try {
        callback(event, detail);
        return true;
      } catch (...) {
        failure->error = std::current_exception();
        failure->thrown.store(true, std::memory_order_release);
        return false;
      }
    };
    failure_ = failure;
    if (!start(std::move(deliver), filter, flags)) failure_.reset();
  }

  // The other's watch moves here; assignment unwatches this one's first.
  ZHidWatcher(ZHidWatcher&& other) noexcept;
  ZHidWatcher& operator=(ZHidWatcher&& other) noexcept;
  ZHidWatcher(const ZHidWatcher&) = delete;
  ZHidWatcher& operator=(const ZHidWatcher&) = delete;
  ~ZHidWatcher();  // unwatch()

  // True from a successful start until unwatch() or a throwing callback.
  bool isWatching() const noexcept {
    return watch_ != nullptr && !(failure_ && failure_->thrown.load(std::memory_order_acquire));
  }

  // Ends the watch. From any other thread it waits for a callback in progress; no call
  // comes after it returns. From inside the callback it returns at once, and that call
  // is the last; the library's thread ends (and releases the callback) just after.
  void unwatch() noexcept;

  // The exception that ended the watch, or null. Kept after unwatch().
  std::exception_ptr failure() const noexcept {
    return failure_ && failure_->thrown.load(std::memory_order_acquire) ? failure_->error : nullptr;
  }

 private:
  struct Failure {
    std::atomic<bool> thrown{false};
    std::exception_ptr error;
  };
  // The library's side of a call; false ends the watch.
  using Delivery = std::function<bool(Event event, const ZHidDetail& detail)>;

  bool start(Delivery deliver, const ZHidWatchFilter& filter, std::uint32_t flags) noexcept;

  void* watch_ = nullptr;
  std::shared_ptr<Failure> failure_;
};

}  // namespace ZHID
