/*
 * Turns a listener's interface notifications into filtered arrival and removal events for a host.
 * startWatch checks its arguments, then gives the listener closures that share ownership of one
 * WatchState, which lives as long as one of them does. An arrival is respelled, queried for its
 * detail, matched against the filter, remembered and delivered. A removal is delivered when it
 * finds a remembered detail, which it takes out. A delivery that returns false asks the listener
 * to finish.
 */
#include "watch/watch.hpp"

#include "discovery/discovery.hpp"
#include "watch/listener.hpp"
#include "watch/paths.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace zhid {

namespace pf = platform;
using ZHID::ZHidDetail;

namespace {

constexpr std::uint32_t knownFlags = ZHID_WATCH_PRESENT_FIRST;

// What one watch's thread keeps: the details of the interfaces it reported as arrived
// and not yet as gone, so each removal pairs with an arrival.
class WatchState {
 public:
  WatchState(const ZHidWatchFilter& filter, WatchDelivery deliver)
      : filter_(filter), deliver_(std::move(deliver)) {}

  // The walk's way, with its failure lines, for interfaces present at the start.
  void present(Listener& listener) {
    walkInterfacePaths([&](const std::string& path) {
      if (listener.stopping()) return false;
      arrived(listener, path);
      return !listener.stopping();
    });
  }

  void notified(Listener& listener, const pf::Notification& notification) {
    if (notification.kind == pf::Notification::Kind::arrival) {
      // Checked before respelling, which saves a walk of the setup service for an interface
      // already reported.
      if (reported(notification.path) != reported_.end()) return;  // present-first had it
      // The detail carries the path as a walk spells it.
      arrived(listener, listedSpelling(notification.path).value_or(notification.path));
    } else if (notification.kind == pf::Notification::Kind::removal) {
      left(listener, notification.path);
    }
  }

 private:
  std::vector<ZHidDetail>::iterator reported(const std::string& path) {
    return std::find_if(reported_.begin(), reported_.end(),
                        [&](const ZHidDetail& d) { return samePath(d.devicePath, path); });
  }

  void arrived(Listener& listener, const std::string& path) {
    if (reported(path) != reported_.end()) return;
    ZHidDetail detail;
    // An interface whose detail cannot be read or does not match is not remembered, so its removal
    // later passes in silence.
    if (!getHidDetail(path, detail) || !matchesFilter(filter_, detail)) return;
    reported_.push_back(detail);
    deliver(listener, WatchEvent::arrival, detail);
  }

  void left(Listener& listener, const std::string& path) {
    auto found = reported(path);
    if (found == reported_.end()) return;
    // Moved out first, because the erase ends the element's life and the event still needs the
    // detail.
    const ZHidDetail detail = std::move(*found);
    reported_.erase(found);
    deliver(listener, WatchEvent::removal, detail);
  }

  void deliver(Listener& listener, WatchEvent event, const ZHidDetail& detail) {
    if (listener.stopping()) return;
    if (!deliver_(event, detail)) listener.finish();
  }

  const ZHidWatchFilter filter_;
  const WatchDelivery deliver_;
  std::vector<ZHidDetail> reported_;
};

}  // namespace

bool matchesFilter(const ZHidWatchFilter& filter, const ZHidDetail& detail) {
  // Zero in the filter accepts whatever the device has: with only vendorID 0x7A01 set, each
  // interface of that vendor matches.
  auto accepts = [](std::uint16_t wanted, std::uint16_t actual) { return wanted == 0 || wanted == actual; };
  return accepts(filter.vendorID, detail.vendorID) && accepts(filter.productID, detail.productID) &&
         accepts(filter.usage, detail.capAbilities.Usage) &&
         accepts(filter.usagePage, detail.capAbilities.UsagePage);
}

Listener* startWatch(const ZHidWatchFilter& filter, std::uint32_t flags, WatchDelivery deliver,
                     const std::function<void(Listener*)>& publish) {
  // One unknown bit refuses the whole call, even beside a known flag.
  if ((flags & ~knownFlags) != 0 || !deliver) return nullptr;
  try {
    auto state = std::make_shared<WatchState>(filter, std::move(deliver));
    Listener::First first;
    if (flags & ZHID_WATCH_PRESENT_FIRST) first = [state](Listener& l) { state->present(l); };
    return Listener::start(std::move(first), [state](Listener& l, const pf::Notification& n) {
      state->notified(l, n);
    }, publish);
  } catch (...) {
    return nullptr;  // no memory
  }
}

void stopWatch(Listener* watch) { Listener::stop(watch); }

}  // namespace zhid
