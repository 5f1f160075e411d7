// A thread of the library's that takes the platform's arrival and removal notifications
// and hands each to a handler: the engine under the hotplug watches and the device
// objects' presence.
#pragma once

#include "platform/notifications.hpp"
#include "platform/threads.hpp"

#include <functional>

namespace zhid {

class Listener {
 public:
  // Both run on the listener's thread: first once, when the notifications are open and
  // before any is handled; handle once per arrival or removal, in the platform's order.
  using First = std::function<void(Listener&)>;
  using Handler = std::function<void(Listener&, const platform::Notification&)>;

  // Hands the new listener to its owner, on the starting thread, before first or handle
  // can run: so they may stop it through the owner's own handle.
  using Publish = std::function<void(Listener*)>;

  // Returns once the listener's notifications are open, so that everything arriving or
  // leaving afterwards reaches handle. Null when no thread or no notifications could be
  // had (publish is then not called).
  static Listener* start(First first, Handler handle, const Publish& publish = {});

  // Ends the listener and releases it. From any other thread: waits for a handler call
  // in progress and for the thread's end, so nothing is handled after it returns. From
  // the listener's own thread (inside first or handle): returns at once; nothing more
  // is handled and the thread releases the listener when the call returns.
  static void stop(Listener* listener);

  // Whether the listener was asked to stop, by stop() or by finish(). Handlers test it
  // before each call out of the library.
  bool stopping();
  // From the handlers: handle nothing more (the thread ends; the owner still stops it).
  void finish();

  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  Listener(First first, Handler handle);
  void run();
  void take();

  First first_;
  Handler handle_;
  platform::Monitor monitor_;
  platform::Thread thread_;
  enum class Phase { opening, open, failed, closed } phase_ = Phase::opening;  // guarded
  platform::NotificationSource source_ = nullptr;  // open while phase_ is open
  bool published_ = false;                         // guarded
  bool stopping_ = false;                          // guarded
  bool ownerGone_ = false;                         // guarded: stopped from its own thread
};

}  // namespace zhid
