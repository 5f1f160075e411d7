#include "watch/presence.hpp"

#include "watch/listener.hpp"
#include "watch/paths.hpp"

#include "errors/last_error.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zhid::presence {

namespace pf = platform;

namespace {

struct Entry {
  const void* object;
  std::string path;
  std::uint64_t start;  // which track() made it, so a late answer finds its own entry
  bool followed;        // the listener has been open since before the object's opens
  bool removed;
};

// Never destroyed: device objects may be released during the process's exit, after the
// library's statics are gone.
struct Registry {
  pf::Monitor entriesLock;  // entries and starts, also taken by the listener's thread
  std::vector<Entry> entries;
  std::uint64_t starts = 0;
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
    if (samePath(entry.path, path)) entry.removed = true;
}

Listener* startListener() {
  return Listener::start({}, [](Listener&, const pf::Notification& n) {
    if (n.kind == pf::Notification::Kind::removal) removed(n.path);
  });
}

// With entriesLock held.
Entry* find(Registry& r, const void* object) {
  for (Entry& entry : r.entries)
    if (entry.object == object) return &entry;
  return nullptr;
}

// Drops the object's entry; true when none is left.
bool erase(Registry& r, const void* object) {
  pf::Locked held(r.entriesLock);
  r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(),
                                 [object](const Entry& e) { return e.object == object; }),
                  r.entries.end());
  return r.entries.empty();
}

// Starts the listener unless it runs, while the entry of that start is still there (so
// that no listener outlives the last entry). Whether it runs now.
bool listenerFor(Registry& r, const void* object, std::uint64_t start) {
  pf::Locked starting(r.lifecycle);
  {
    pf::Locked held(r.entriesLock);
    const Entry* entry = find(r, object);
    if (entry == nullptr || entry->start != start) return false;
  }
  if (r.listener == nullptr) r.listener = startListener();
  return r.listener != nullptr;
}

// The first query of an entry the listener did not follow from its start: the listener
// first, then the setup service, so that a removal falls before the check or reaches the
// listener.
bool firstQuery(Registry& r, const void* object, const std::string& path, std::uint64_t start) {
  const bool following = listenerFor(r, object, start);
  Listing found = Listing::unknown;
  try {
    found = listing(path);
  } catch (...) {  // no memory for a path: cannot tell
  }
  pf::Locked held(r.entriesLock);
  Entry* entry = find(r, object);
  if (entry == nullptr || entry->start != start) return false;  // stopped meanwhile
  if (found == Listing::absent) entry->removed = true;
  // Unknown: asked again next time, the listener covering whatever leaves from now on.
  if (found == Listing::listed && following) entry->followed = true;
  return !entry->removed;
}

}  // namespace

// None of these lets an exception out (no memory for the registry): they run inside
// startDevice, stopDevice, the destructor and the const query.
void track(const void* object, const std::string& path) {
  try {
    Registry& r = registry();
    pf::Locked starting(r.lifecycle);
    erase(r, object);
    Entry entry{object, path, 0, r.listener != nullptr, false};
    pf::Locked held(r.entriesLock);
    entry.start = ++r.starts;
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

bool removedAfterFailure(const void* object) {
  const SavedError saved = saveLastError();  // the query's own steps must not replace it
  bool removed = false;
  try {
    Registry& r = registry();
    std::string path;
    std::uint64_t start;
    {
      pf::Locked held(r.entriesLock);
      const Entry* entry = find(r, object);
      if (entry == nullptr) return false;
      removed = entry->removed;
      path = entry->path;
      start = entry->start;
    }
    if (!removed && listing(path) == Listing::absent) {
      removed = true;
      pf::Locked held(r.entriesLock);
      Entry* entry = find(r, object);
      if (entry != nullptr && entry->start == start) entry->removed = true;
    }
  } catch (...) {  // no memory for the path: cannot tell
  }
  restoreLastError(saved);
  return removed;
}

bool present(const void* object) {
  try {
    Registry& r = registry();
    std::string path;
    std::uint64_t start;
    {
      pf::Locked held(r.entriesLock);
      const Entry* entry = find(r, object);
      if (entry == nullptr || entry->removed) return false;
      if (entry->followed) return true;
      path = entry->path;
      start = entry->start;
    }
    return firstQuery(r, object, path, start);
  } catch (...) {
  }
  return false;
}

}  // namespace zhid::presence
