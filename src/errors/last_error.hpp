// The calling thread's last error: the platform's code of a failed platform call (the
// platform layer records it before anything else runs) or a refusal code of the
// library's own (ZHID_ERROR_*).
#pragma once

#include <zhid/errors.h>

#include <cstdint>
#include <string>

namespace zhid {

// A platform's code (customer bit clear) is also kept as the platform's code; a library
// code clears that.
void setLastError(std::uint32_t code);
std::uint32_t lastErrorCode();
// The platform's code of the last failure when the last error is the platform's or
// ZHID_ERROR_DEVICE_REMOVED; 0 after the library's other refusals.
std::uint32_t lastPlatformErrorCode();
// Replaces the last error with ZHID_ERROR_DEVICE_REMOVED, keeping the platform's code.
void setDeviceRemoved();

// Both codes and the platform's own last error, for a call that must leave them as they
// were.
struct SavedError {
  std::uint32_t code;
  std::uint32_t platform;
  std::uint32_t system;
};
SavedError saveLastError();
void restoreLastError(SavedError saved);

// Records a refusal and gives false, so a refusal is one line: return refuse(CODE);
inline bool refuse(std::uint32_t code) {
  setLastError(code);
  return false;
}

// The fixed English text of one of the library's own codes; empty for any other code.
std::string libraryErrorText(std::uint32_t code);

// The text of any code: the library's own, else the platform's message.
std::string errorText(std::uint32_t code);

}  // namespace zhid
