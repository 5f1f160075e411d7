// A read and a write with a timeout on synchronous handles (the handles keep their flags).
#pragma once

#include "platform/platform.hpp"

#include <cstdint>

namespace zhid::platform {

enum class TimedRead { data, timedOut, failed };

// Waits without limit when timeoutMs is this value.
constexpr std::uint32_t waitForever = 0xFFFFFFFF;

// Reads up to length bytes like read(), but gives up when no report has completed the
// read after timeoutMs (0: take only a report already there). data: done holds the
// count; a report that completes as the timeout fires is delivered here. timedOut:
// nothing was consumed, done is 0, the handle stays usable, nothing is recorded.
// failed: done holds the platform's count and its error code is recorded (a device
// removed during the wait fails at once). Blocks the calling thread for at most about
// timeoutMs plus the platform's cancel latency; no cancel outlives the call or reaches
// another call of the thread. Any number of threads may be in timed calls at once; the
// process has one thread of the library's for all of them (while any runs, and a while
// after), whatever their rate.
TimedRead readTimed(Handle handle, void* data, std::uint32_t length, std::uint32_t& done,
                    std::uint32_t timeoutMs);

// Writes length bytes like write(), with the results of readTimed: data when the request
// completed (done holds the platform's count), timedOut when it was cancelled at the
// timeout before it completed (the device did not take it: nothing was written, done 0),
// failed as readTimed.
TimedRead writeTimed(Handle handle, const void* data, std::uint32_t length, std::uint32_t& done,
                     std::uint32_t timeoutMs);

}  // namespace zhid::platform
