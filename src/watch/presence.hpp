// Whether the device of a running device object is still there. Nothing runs for a
// host that never asks: one listener of removal notifications starts at the first query
// and then follows every tracked object, until the last one is untracked.
#pragma once

#include <string>

namespace zhid::presence {

// Follows the object's device from now on, as present. Called before the object opens
// its handles: while the listener runs, no removal after the open is missed; while it
// does not, the object's first query asks the setup service instead. Starts nothing.
void track(const void* object, const std::string& path);
// Forgets the object; the listener ends with the last one.
void untrack(const void* object);
// Whether the object is tracked and its path was not found removed. The first query of
// an object that the listener did not follow from its start starts the listener if need
// be, then asks the setup service once whether the path is still listed; later queries
// read what the listener recorded. No device I/O, no console lines. Without
// notifications every query asks the setup service; when that cannot tell, present.
bool present(const void* object);
// After a transfer of the object failed: whether its device is gone. True when its path
// was found removed, else asks the setup service once whether the path is still listed
// (recording the answer). Starts nothing; leaves the thread's last error as it was.
bool removedAfterFailure(const void* object);

}  // namespace zhid::presence
