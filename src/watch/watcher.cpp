// ZHidWatcher over the library's watch.
#include <zhid/watcher.hpp>

#include "watch/listener.hpp"
#include "watch/watch.hpp"

namespace ZHID {

bool ZHidWatcher::start(Deliver deliver, Release release, void* context, const ZHidWatchFilter& filter,
                        std::uint32_t flags) noexcept {
  std::shared_ptr<void> owned;
  try {
    // Released with the last copy of the delivery: when the watch is done with it, or at
    // once when it does not start. A failed allocation here releases it too.
    owned = std::shared_ptr<void>(context, release);
  } catch (...) {
    return false;
  }
  try {
    zhid::WatchDelivery bridge = [deliver, owned](zhid::WatchEvent event, const ZHidDetail& detail) {
      return deliver(static_cast<std::uint32_t>(event), detail, owned.get());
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

void ZHidWatcher::unwatch() noexcept { zhid::stopWatch(static_cast<zhid::Listener*>(std::exchange(watch_, nullptr))); }

}  // namespace ZHID
