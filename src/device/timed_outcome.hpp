// What a timed transfer of a device object tells its host, for the reads and the writes.
#pragma once

#include <zhid/device.hpp>

#include "device/removal.hpp"
#include "errors/last_error.hpp"
#include "platform/timed_read.hpp"

#include <cstdint>

namespace zhid {

// The host's result of one timed transfer of object: a timeout is recorded as the
// thread's last error like a failure, and a failure on a removed device as a removal.
inline ZHID::ZReadResult timedOutcome(const void* object, platform::TimedRead result) {
  switch (result) {
    case platform::TimedRead::data: return ZHID::ZReadResult::data;
    case platform::TimedRead::timedOut:
      setLastError(ZHID_ERROR_TIMEOUT);
      return ZHID::ZReadResult::timedOut;
    case platform::TimedRead::failed: break;
  }
  transferFailed(object);
  return ZHID::ZReadResult::failed;
}

// A timed call refused before any transfer.
inline ZHID::ZReadResult refusedTimed(std::uint32_t code) {
  setLastError(code);
  return ZHID::ZReadResult::failed;
}

}  // namespace zhid
