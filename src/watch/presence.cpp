#include "watch/presence.hpp"

#include "watch/listener.hpp"
#include "watch/paths.hpp"

#include <algorithm>
#include <vector>

namespace zhid::presence {

namespace pf = platform;

namespace {

struct Entry {
  const void* object;
  std::string path;
  bool present;
};

// Never destroyed: device objects may be released during the process's exit, after the
// library's statics are gone.
struct Registry {
  pf::Monitor entriesLock;  // entries, also taken by the listener's thread
  std::vector<Entry> entries;
  pf::Monitor lifecycle;  // starting and stopping the listener; the listener never takes it
  Listener* listener = nullptr;
};

Registry& registry() {
  static Registry* shared = new Registry;
  return *shared;
}

void removed(const std::string& path) {
  Registry& r = registry();
  pf::Locked held(r.entriesLock);
  for (Entry& entry : r.entries)
    if (samePath(entry.path, path)) entry.present = false;
}

Listener* startListener() {
  return Listener::start({}, [](Listener&, const pf::Notification& n) {
    if (n.kind == pf::Notification::Kind::removal) removed(n.path);
  });
}

// Drops the object's entry; true when none is left.
bool erase(Registry& r, const void* object) {
  pf::Locked held(r.entriesLock);
  r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(),
                                 [object](const Entry& e) { return e.object == object; }),
                  r.entries.end());
  return r.entries.empty();
}

}  // namespace

// None of these lets an exception out (no memory for the registry): they run inside
// startDevice, stopDevice and the destructor.
void track(const void* object, const std::string& path) {
  try {
    Registry& r = registry();
    pf::Locked starting(r.lifecycle);
    if (r.listener == nullptr) r.listener = startListener();
    erase(r, object);
    Entry entry{object, path, true};
    pf::Locked held(r.entriesLock);
    r.entries.push_back(std::move(entry));
  } catch (...) {
    // The object goes untracked and counts as not present.
  }
}

void untrack(const void* object) {
  try {
    Registry& r = registry();
    pf::Locked stopping(r.lifecycle);
    if (!erase(r, object) || r.listener == nullptr) return;
    Listener::stop(r.listener);
    r.listener = nullptr;
  } catch (...) {
  }
}

bool present(const void* object) {
  try {
    Registry& r = registry();
    pf::Locked held(r.entriesLock);
    for (const Entry& entry : r.entries)
      if (entry.object == object) return entry.present;
  } catch (...) {
  }
  return false;
}

}  // namespace zhid::presence
