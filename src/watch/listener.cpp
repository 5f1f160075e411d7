#include "watch/listener.hpp"

#include <memory>
#include <new>
#include <utility>

namespace zhid {

namespace pf = platform;

Listener::Listener(First first, Handler handle) : first_(std::move(first)), handle_(std::move(handle)) {}

Listener* Listener::start(First first, Handler handle, const Publish& publish) {
  std::unique_ptr<Listener> listener;
  try {
    listener.reset(new Listener(std::move(first), std::move(handle)));
  } catch (...) {
    return nullptr;
  }
  Listener* self = listener.get();
  if (!self->thread_.start([self] { self->run(); })) return nullptr;
  bool open;
  {
    pf::Locked held(self->monitor_);
    while (self->phase_ == Phase::opening) self->monitor_.wait();
    open = self->phase_ == Phase::open;
  }
  if (!open) {
    self->thread_.join();
    return nullptr;
  }
  listener.release();
  if (publish) publish(self);
  pf::Locked held(self->monitor_);
  self->published_ = true;
  self->monitor_.notifyAll();
  return self;
}

void Listener::stop(Listener* listener) {
  if (listener == nullptr) return;
  {
    pf::Locked held(listener->monitor_);
    listener->stopping_ = true;
    if (listener->thread_.isCurrent()) {
      listener->ownerGone_ = true;  // the thread releases it once the call returns
      return;
    }
    if (listener->phase_ == Phase::open) pf::wakeNotifications(listener->source_);
  }
  listener->thread_.join();
  delete listener;
}

bool Listener::stopping() {
  pf::Locked held(monitor_);
  return stopping_;
}

void Listener::finish() {
  pf::Locked held(monitor_);
  stopping_ = true;
}

void Listener::run() {
  pf::NotificationSource source = nullptr;
  try {
    source = pf::openNotifications();
  } catch (...) {  // none, as the contract has it, whatever went wrong
  }
  {
    pf::Locked held(monitor_);
    source_ = source;
    phase_ = source != nullptr ? Phase::open : Phase::failed;
    monitor_.notifyAll();
  }
  if (source == nullptr) return;  // start() joins and releases
  {
    pf::Locked held(monitor_);
    while (!published_) monitor_.wait();
  }
  take();
  bool ownerGone;
  {
    // Closed under the lock, so a stop() from another thread never wakes a closed source.
    pf::Locked held(monitor_);
    pf::closeNotifications(source);
    source_ = nullptr;
    phase_ = Phase::closed;
    ownerGone = ownerGone_;
  }
  if (ownerGone) {
    thread_.detach();
    delete this;
  }
}

void Listener::take() {
  // An exception of first or a handler (no memory) costs that one call, not the thread.
  try {
    if (first_) first_(*this);
  } catch (...) {
  }
  while (!stopping()) {
    try {
      const pf::Notification next = pf::nextNotification(source_);
      if (next.kind == pf::Notification::Kind::closed) return;
      if (next.kind != pf::Notification::Kind::woken) handle_(*this, next);
    } catch (...) {
    }
  }
}

}  // namespace zhid
