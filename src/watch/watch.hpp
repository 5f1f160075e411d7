// The hotplug watch under both interfaces: arrivals with their detail, filtered, and
// the removals of what it reported, on a listener's thread.
#pragma once

#include <zhid/detail.hpp>
#include <zhid/watch_types.h>

#include <cstdint>
#include <functional>

namespace zhid {

class Listener;

enum class WatchEvent : std::uint32_t { arrival = ZHID_WATCH_ARRIVAL, removal = ZHID_WATCH_REMOVAL };

// Hands one event to the host. False ends the watch: nothing more is delivered.
using WatchDelivery = std::function<bool(WatchEvent event, const ZHID::ZHidDetail& detail)>;

bool matchesFilter(const ZHidWatchFilter& filter, const ZHID::ZHidDetail& detail);

// Starts a watch (see Listener::start for when it returns and for publish). Null for an
// unknown flag or an empty delivery, or when no thread or no notifications could be had.
Listener* startWatch(const ZHidWatchFilter& filter, std::uint32_t flags, WatchDelivery deliver,
                     const std::function<void(Listener*)>& publish = {});
// Listener::stop.
void stopWatch(Listener* watch);

}  // namespace zhid
