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
// detail). Movable, not copyable; one thread at a time uses the object, the callback's
// thread included. Prints no console lines of its own; the walk's lines for an arriving
// interface that cannot be queried appear as in a walk.
class ZHID_API ZHidWatcher {
 public:
  enum class Event : std::uint32_t { arrival = ZHID_WATCH_ARRIVAL, removal = ZHID_WATCH_REMOVAL };
  using Callback = std::function<void(Event event, const ZHidDetail& detail)>;

  // What the DLL's watch calls on its thread: deliver per event, returning whether the
  // watch goes on, and release once, when no call can come any more (also when the
  // watch did not start). Neither may throw: nothing can carry an exception back.
  using Deliver = bool (*)(std::uint32_t event, const ZHidDetail& detail, void* context);
  using Release = void (*)(void* context);

  // Watches nothing.
  ZHidWatcher() noexcept = default;

  // Starts watching the interfaces that pass filter; flags: ZHID_WATCH_PRESENT_FIRST.
  // Every arrival after the constructor returns is reported, and the callback may use
  // this object from its first call on. isWatching() is false when no watch was
  // started: an empty callback, an unknown flag, no thread or no notifications from the
  // platform. An exception of the callback is caught here, in the host's own code: it
  // ends the watch (no further calls) and failure() keeps it. Defined here so that the
  // host's compiler builds it; the DLL never sees the callback's exceptions.
  explicit ZHidWatcher(Callback callback, const ZHidWatchFilter& filter = ZHidWatchFilter{},
                       std::uint32_t flags = 0) {
    if (!callback) return;
    failure_ = std::make_shared<Failure>();
    if (!start(&State::deliver, &State::release, new State{std::move(callback), failure_}, filter, flags))
      failure_.reset();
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

  // The host's side of a watch, owned by the watch until it releases it.
  struct State {
    Callback callback;
    std::shared_ptr<Failure> failure;

    static bool deliver(std::uint32_t event, const ZHidDetail& detail, void* context) {
      State& state = *static_cast<State*>(context);
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
      try {
        state.callback(static_cast<Event>(event), detail);
      } catch (...) {
        state.failure->error = std::current_exception();
        state.failure->thrown.store(true, std::memory_order_release);
        return false;
      }
#else  // a host built without exceptions has nothing to carry
      state.callback(static_cast<Event>(event), detail);
#endif
      return true;
    }
    static void release(void* context) { delete static_cast<State*>(context); }
  };

  // The DLL's watch behind the constructor. Calls release(context) itself when it
  // fails. Throws nothing.
  bool start(Deliver deliver, Release release, void* context, const ZHidWatchFilter& filter,
             std::uint32_t flags) noexcept;

  void* watch_ = nullptr;
  std::shared_ptr<Failure> failure_;
};

}  // namespace ZHID
