#include "device/background_reading.hpp"

#include "device/removal.hpp"
#include "errors/last_error.hpp"
#include "platform/cancellable_read.hpp"
#include "platform/threads.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace zhid::reading {

namespace pf = platform;

namespace {

struct Reader {
  Reader(const void* object, pf::Handle handle, std::uint32_t length, Deliver deliver, Release release,
         void* context)
      : object(object), handle(handle), buffer(length), deliver(deliver), release(release), context(context) {}
  ~Reader() { release(context); }

  const void* const object;
  const pf::Handle handle;
  std::vector<std::uint8_t> buffer;  // the reading's own staging area
  const Deliver deliver;
  const Release release;
  void* const context;
  pf::Thread thread;

  pf::Monitor monitor;  // guards what follows
  pf::ReadCancel* cancel = nullptr;
  bool stopping = false;
  bool ended = false;
  bool detachAtEnd = false;  // stopped from its own thread: nobody joins it
};

// Never destroyed: device objects may go away during the process's exit.
struct Registry {
  pf::Monitor lock;
  std::vector<std::shared_ptr<Reader>> readers;
  std::atomic<std::size_t> count{0};  // readers.size(), read without the lock
};

Registry& registry() {
  static Registry* shared = new Registry;
  return *shared;
}

std::shared_ptr<Reader> find(const void* object) {
  Registry& r = registry();
  pf::Locked held(r.lock);
  for (const auto& reader : r.readers)
    if (reader->object == object) return reader;
  return nullptr;
}

void erase(const void* object) {
  std::shared_ptr<Reader> dropped;  // released outside the lock
  Registry& r = registry();
  pf::Locked held(r.lock);
  auto found = std::find_if(r.readers.begin(), r.readers.end(),
                            [object](const std::shared_ptr<Reader>& reader) { return reader->object == object; });
  if (found == r.readers.end()) return;
  dropped = std::move(*found);
  r.readers.erase(found);
  r.count = r.readers.size();
}

bool stopping(Reader& reader) {
  pf::Locked held(reader.monitor);
  return reader.stopping;
}

// The last call, the reading already over for isReading: the thread's last error is
// the reason.
void endByItself(Reader& reader) {
  {
    const SavedError reason = saveLastError();
    pf::Locked held(reader.monitor);
    reader.ended = true;
    restoreLastError(reason);
  }
  reader.deliver(nullptr, 0, reader.context);
}

// The reads, until a stop, a failure or a callback that ends them.
void read(Reader& reader, pf::ReadCancel* cancel) {
  while (!stopping(reader)) {
    std::uint32_t done = 0;
    switch (pf::readCancellable(cancel, reader.handle, reader.buffer.data(),
                                static_cast<std::uint32_t>(reader.buffer.size()), done)) {
      case pf::CancellableRead::data:
        // Also when a stop came meanwhile: the report was consumed, so it is delivered.
        if (!reader.deliver(reader.buffer.data(), done, reader.context)) {
          pf::Locked held(reader.monitor);
          reader.ended = true;  // the callback ended it: isReading is false from now on
          return;
        }
        break;
      case pf::CancellableRead::cancelled:
        return;
      case pf::CancellableRead::failed:
        if (stopping(reader)) return;
        transferFailed(reader.object);
        endByItself(reader);
        return;
    }
  }
}

void run(const std::shared_ptr<Reader>& self) {
  pf::ReadCancel* cancel = pf::openReadCancel();
  {
    pf::Locked held(self->monitor);
    self->cancel = cancel;
  }
  if (cancel != nullptr)
    read(*self, cancel);
  else if (!stopping(*self))
    endByItself(*self);
  pf::Locked held(self->monitor);
  self->ended = true;
  self->cancel = nullptr;  // no cancelRead can run now: stop takes it under the lock
  pf::closeReadCancel(cancel);
  if (self->detachAtEnd) self->thread.detach();
}

}  // namespace

bool start(const void* object, pf::Handle handle, std::uint32_t length, Deliver deliver, Release release,
           void* context) {
  std::shared_ptr<Reader> reader;
  try {
    reader = std::make_shared<Reader>(object, handle, length, deliver, release, context);
  } catch (...) {
    release(context);
    return refuse(ZHID_ERROR_NO_MEMORY);
  }
  if (active(object)) return refuse(ZHID_ERROR_READING);  // releases this context
  erase(object);  // a reading that ended: its context goes now
  try {
    Registry& r = registry();
    pf::Locked held(r.lock);
    r.readers.push_back(reader);
    r.count = r.readers.size();
  } catch (...) {
    return refuse(ZHID_ERROR_NO_MEMORY);
  }
  // The thread keeps its reader alive: after a stop from inside, it is the last owner.
  if (!reader->thread.start([reader] { run(reader); })) {
    erase(object);
    return refuse(ZHID_ERROR_NO_MEMORY);  // no thread: out of resources
  }
  return true;
}

void stop(const void* object) {
  std::shared_ptr<Reader> reader = find(object);
  if (reader == nullptr) return;
  pf::ReadCancel* cancel;
  {
    pf::Locked held(reader->monitor);
    reader->stopping = true;
    if (reader->thread.isCurrent()) {
      reader->detachAtEnd = true;
      if (reader->cancel != nullptr) pf::cancelRead(reader->cancel);  // marks it only
      erase(object);
      return;
    }
    cancel = reader->cancel;
    // Cancelled under the lock, so the thread cannot close it meanwhile.
    if (cancel != nullptr) pf::cancelRead(cancel);
  }
  reader->thread.join();
}

void forget(const void* object) {
  stop(object);
  erase(object);
}

bool active(const void* object) {
  if (registry().count.load(std::memory_order_acquire) == 0) return false;
  std::shared_ptr<Reader> reader = find(object);
  if (reader == nullptr) return false;
  pf::Locked held(reader->monitor);
  return !reader->stopping && !reader->ended;
}

void* context(const void* object, Release owner) {
  std::shared_ptr<Reader> reader = find(object);
  return reader != nullptr && reader->release == owner ? reader->context : nullptr;
}

}  // namespace zhid::reading
