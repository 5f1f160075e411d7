// The timed read of the simulated platform: scripted reads with delays, so timeouts and
// reports just inside them play out without real waiting.
#include "sim_platform.hpp"

#include "platform/timed_read.hpp"

#include <algorithm>
#include <cstring>

namespace zhid::platform {

TimedRead readTimed(Handle handle, void* data, std::uint32_t length, std::uint32_t& done,
                    std::uint32_t timeoutMs) {
  done = 0;
  sim::World& w = sim::world();
  if (w.keepRecords) {
    w.transfers.push_back({sim::Op::readTimed, handle, {}});
    w.readTimeouts.push_back(timeoutMs);
  }
  if (sim::injected("readTimed")) return TimedRead::failed;
  sim::Device* device = sim::deviceOf(handle);
  if (device == nullptr) return sim::fail(sim::errorInvalidHandle), TimedRead::failed;
  if (device->failing.count(sim::Op::readTimed))
    return sim::fail(device->errorCode), TimedRead::failed;
  // Waiting forever for a report that never comes would hang the test: fail instead.
  if (device->reads.empty())
    return timeoutMs == waitForever ? (sim::fail(device->errorCode), TimedRead::failed)
                                    : TimedRead::timedOut;
  sim::Read& next = device->reads.front();
  if (timeoutMs != waitForever && next.delayMs > timeoutMs) {
    next.delayMs -= timeoutMs;
    return TimedRead::timedOut;
  }
  const sim::Read read = std::move(next);
  device->reads.pop_front();
  if (!read.ok) return sim::fail(device->errorCode), TimedRead::failed;
  done = static_cast<std::uint32_t>(std::min<std::size_t>(read.bytes.size(), length));
  if (done != 0) std::memcpy(data, read.bytes.data(), done);
  return TimedRead::data;
}

}  // namespace zhid::platform
