// ZHidWatcher over the library's watch.
#include <zhid/watcher.hpp>

#include "watch/listener.hpp"
#include "watch/watch.hpp"

namespace ZHID {

namespace {

zhid::Listener* listener(void* watch) { return static_cast<zhid::Listener*>(watch); }

}  // namespace

bool ZHidWatcher::start(Delivery deliver, const ZHidWatchFilter& filter, std::uint32_t flags) noexcept {
  try {
    zhid::WatchDelivery bridge = [deliver = std::move(deliver)](zhid::WatchEvent event, const ZHidDetail& detail) {
      return deliver(static_cast<Event>(event), detail);
    };
    // Published before the first call, so a callback may unwatch through this object.
    return zhid::startWatch(filter, flags, std::move(bridge), [this](zhid::Listener* l) { watch_ = l; }) != nullptr;
  } catch (...) {
    return false;
  }
}

ZHidWatcher::ZHidWatcher(ZHidWatcher&& other) noexcept
    : watch_(std::exchange(other.watch_, nullptr)), failure_(std::move(other.failure_)) {}

ZHidWatcher& ZHidWatcher::operator=(ZHidWatcher&& other) noexcept {
  if (this != &other) {
    unwatch();
    watch_ = std::exchange(other.watch_, nullptr);
    failure_ = std::move(other.failure_);
  }
  return *this;
}

ZHidWatcher::~ZHidWatcher() { unwatch(); }

void ZHidWatcher::unwatch() noexcept { zhid::stopWatch(listener(std::exchange(watch_, nullptr))); }

}  // namespace ZHID
