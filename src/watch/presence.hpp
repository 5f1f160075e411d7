// Whether the device of a running device object is still there, from the removal
// notifications: one listener follows every tracked object while any is tracked.
#pragma once

#include <string>

namespace zhid::presence {

// Follows the object's device from now on, as present. Called before the object opens
// its handles, so a removal after the open is never missed. When the platform gives no
// notifications the object stays present until untracked.
void track(const void* object, const std::string& path);
// Forgets the object; the listener ends with the last one.
void untrack(const void* object);
// Whether the object is tracked and no removal of its path came since. No I/O.
bool present(const void* object);

}  // namespace zhid::presence
