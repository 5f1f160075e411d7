// The platform's arrival and removal notifications of HID interfaces. The library links
// exactly one implementation: the Windows one in this folder, or the tests' simulated one.
#pragma once

#include <string>

namespace zhid::platform {

using NotificationSource = void*;

struct Notification {
  enum class Kind { arrival, removal, woken, closed };
  Kind kind = Kind::closed;
  std::string path;  // the interface path of an arrival or removal, in any case
};

// Opens a source of the HID interfaces' arrivals and removals from now on, bound to the
// calling thread: only that thread may take its notifications and close it. Null when
// the platform gives none. Does not block.
NotificationSource openNotifications();

// On the source's thread: blocks until a notification is there, or the source was woken
// since the last woken result (woken), or it can deliver no more (closed, and so on
// every later call). Notifications come in the platform's order.
Notification nextNotification(NotificationSource source);

// From any thread, while the source is open: the source's next (or current)
// nextNotification returns woken once notifications already queued are taken.
void wakeNotifications(NotificationSource source);

// On the source's thread: stops the notifications and releases the source; what was
// still queued is dropped.
void closeNotifications(NotificationSource source);

}  // namespace zhid::platform
