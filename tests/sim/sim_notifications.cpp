#include "sim_notifications.hpp"

#include "platform/notifications.hpp"
#include "platform/threads.hpp"

#include <algorithm>
#include <deque>
#include <new>
#include <vector>

namespace sim {

namespace pf = zhid::platform;

namespace {

struct Source {
  std::deque<pf::Notification> queued;
  bool woken = false;
};

// Shared by the test's thread and the library's: every member under the lock.
struct Notifications {
  pf::Monitor lock;
  std::vector<Source*> open;
  int opened = 0;
  bool fail = false;
  // The simulated world is not thread-safe: the source whose thread may use it now.
  Source* worldHolder = nullptr;
};

// With the lock held. A listener's thread holds the world from opening its source (a
// present-first walk) and from taking a notification until it asks for the next one or
// closes the source; the test's thread touches the world only while the listeners wait.
void holdWorld(Notifications& s, Source* source) {
  while (s.worldHolder != nullptr && s.worldHolder != source) s.lock.wait();
  s.worldHolder = source;
}

void releaseWorld(Notifications& s, Source* source) {
  if (s.worldHolder != source) return;
  s.worldHolder = nullptr;
  s.lock.notifyAll();
}

Notifications& state() {
  static Notifications* shared = new Notifications;  // outlives any thread at exit
  return *shared;
}

void queue(pf::Notification::Kind kind, const std::string& path) {
  Notifications& s = state();
  pf::Locked held(s.lock);
  for (Source* source : s.open) source->queued.push_back({kind, path});
  s.lock.notifyAll();
}

Source testThread;  // the token of a HeldWorld

}  // namespace

HeldWorld::HeldWorld() {
  pf::Locked held(state().lock);
  holdWorld(state(), &testThread);
}

HeldWorld::~HeldWorld() {
  pf::Locked held(state().lock);
  releaseWorld(state(), &testThread);
}

void arrive(const std::string& path) { queue(pf::Notification::Kind::arrival, path); }
void leave(const std::string& path) { queue(pf::Notification::Kind::removal, path); }

int notificationSourcesOpen() {
  pf::Locked held(state().lock);
  return static_cast<int>(state().open.size());
}

int notificationSourcesOpened() {
  pf::Locked held(state().lock);
  return state().opened;
}

void failNotifications(bool fail) {
  pf::Locked held(state().lock);
  state().fail = fail;
}

void resetNotifications() {
  pf::Locked held(state().lock);
  state().fail = false;
  state().opened = 0;
}

}  // namespace sim

namespace zhid::platform {

NotificationSource openNotifications() {
  sim::Notifications& s = sim::state();
  Locked held(s.lock);
  if (s.fail) return nullptr;
  auto* source = new (std::nothrow) sim::Source;
  if (source == nullptr) return nullptr;
  try {
    s.open.push_back(source);
  } catch (...) {
    delete source;
    return nullptr;
  }
  ++s.opened;
  sim::holdWorld(s, source);
  return source;
}

Notification nextNotification(NotificationSource handle) {
  sim::Notifications& s = sim::state();
  auto* source = static_cast<sim::Source*>(handle);
  Locked held(s.lock);
  sim::releaseWorld(s, source);
  for (;;) {
    if (!source->queued.empty()) {
      sim::holdWorld(s, source);
      Notification next = std::move(source->queued.front());
      source->queued.pop_front();
      return next;
    }
    if (source->woken) {
      source->woken = false;
      return {Notification::Kind::woken, {}};
    }
    s.lock.wait();
  }
}

void wakeNotifications(NotificationSource handle) {
  sim::Notifications& s = sim::state();
  Locked held(s.lock);
  static_cast<sim::Source*>(handle)->woken = true;
  s.lock.notifyAll();
}

void closeNotifications(NotificationSource handle) {
  sim::Notifications& s = sim::state();
  auto* source = static_cast<sim::Source*>(handle);
  Locked held(s.lock);
  s.open.erase(std::remove(s.open.begin(), s.open.end(), source), s.open.end());
  sim::releaseWorld(s, source);
  delete source;
}

}  // namespace zhid::platform
