// Removal told as removal: a transfer of a device object that failed because its device
// is gone ends with ZHID_ERROR_DEVICE_REMOVED, the platform's code kept beside it.
#pragma once

#include "errors/last_error.hpp"
#include "watch/presence.hpp"

namespace zhid {

// After a failed transfer of object (the platform's code already recorded): relabels it
// as a removal when presence says the device is gone. Gives false, for return.
inline bool transferFailed(const void* object) {
  if (presence::removedAfterFailure(object)) setDeviceRemoved();
  return false;
}

}  // namespace zhid
