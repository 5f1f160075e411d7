// The cancellable read of the simulated platform: the scripted reads of a device, and,
// for a device with blockingReads, a wait for reads queued from another thread
// (queueRead) until a cancel or the device's unplugging.
#include "sim_platform.hpp"

#include "platform/cancellable_read.hpp"
#include "platform/threads.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace zhid::platform {

struct ReadCancel {
  bool cancelled = false;
};

}  // namespace zhid::platform

namespace sim {

namespace pf = zhid::platform;

namespace {

// Guards the devices' scripted reads and the list of devices while a reading thread
// may wait on them.
pf::Monitor& readMonitor() {
  static pf::Monitor* shared = new pf::Monitor;
  return *shared;
}

}  // namespace

void queueRead(const std::string& path, Read read) {
  pf::Locked held(readMonitor());
  for (Device& device : world().devices)
    if (device.path == path) device.reads.push_back(std::move(read));
  readMonitor().notifyAll();
}

void unplug(const std::string& path) {
  pf::Locked held(readMonitor());
  auto& devices = world().devices;
  devices.erase(std::remove_if(devices.begin(), devices.end(), [&](const Device& d) { return d.path == path; }),
                devices.end());
  readMonitor().notifyAll();
}

void withReads(const std::function<void()>& change) {
  pf::Locked held(readMonitor());
  change();
  readMonitor().notifyAll();
}

}  // namespace sim

namespace zhid::platform {

ReadCancel* openReadCancel() {
  if (sim::world().failReadCancel) {
    sim::fail(sim::errorNotEnoughMemory);
    return nullptr;
  }
  return new (std::nothrow) ReadCancel;
}

void closeReadCancel(ReadCancel* cancel) { delete cancel; }

CancellableRead readCancellable(ReadCancel* cancel, Handle handle, void* data, std::uint32_t length,
                                std::uint32_t& done) {
  done = 0;
  Locked held(sim::readMonitor());
  for (;;) {
    if (cancel->cancelled) return CancellableRead::cancelled;
    sim::Device* device = sim::deviceOf(handle);
    if (device == nullptr) return sim::fail(sim::errorInvalidHandle), CancellableRead::failed;
    if (device->failing.count(sim::Op::read)) return sim::fail(device->errorCode), CancellableRead::failed;
    if (!device->reads.empty()) {
      const sim::Read next = std::move(device->reads.front());
      device->reads.pop_front();
      if (!next.ok) return sim::fail(device->errorCode), CancellableRead::failed;
      done = static_cast<std::uint32_t>(std::min<std::size_t>(next.bytes.size(), length));
      if (done != 0) std::memcpy(data, next.bytes.data(), done);
      ++sim::world().cancellableReads;
      return CancellableRead::data;
    }
    if (!device->blockingReads) return sim::fail(device->errorCode), CancellableRead::failed;
    sim::readMonitor().wait();
  }
}

void cancelRead(ReadCancel* cancel) {
  Locked held(sim::readMonitor());
  cancel->cancelled = true;
  sim::readMonitor().notifyAll();
}

}  // namespace zhid::platform
