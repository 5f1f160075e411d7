// Background reading: a thread of the library's per device object that reads input
// reports on its receive handle and hands each to the host, until stopped or until the
// reads end by themselves (removal, failure).
#pragma once

#include "platform/platform.hpp"

#include <cstdint>

namespace zhid::reading {

// Hands one report to the host (report null and length 0: the reading ended by itself,
// the reason being the thread's last error); false ends the reading at once. Release
// frees the context once no call can come any more.
using Deliver = bool (*)(const std::uint8_t* report, std::uint32_t length, void* context);
using Release = void (*)(void* context);

// Starts reading reports of up to length bytes on handle for object. On failure (already
// reading, no memory, no thread) releases the context at once and records the code.
bool start(const void* object, platform::Handle handle, std::uint32_t length, Deliver deliver,
           Release release, void* context);
// Ends the object's reading. From any other thread it waits for a call in progress and
// for the thread's end; no call comes after it returns. From the reading thread (inside a
// call) it returns at once and that call is the last. The context is kept (see context)
// unless stopped from inside.
void stop(const void* object);
// stop, and the context released: the object is going away.
void forget(const void* object);
// Whether the object's reading runs: started, not stopped, not ended by itself. Cheap
// while no object of the process has a reading: every host read asks it, as it would be
// a second reader beside the library's thread.
bool active(const void* object);
// The context of the object's last reading while kept and released by owner; null
// otherwise.
void* context(const void* object, Release owner);

}  // namespace zhid::reading
