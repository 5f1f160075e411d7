// ZUSBDevice: the reads with a timeout, in the framings of the plain reads.
#include <zhid/device.hpp>

#include "boundary.hpp"
#include "device/background_reading.hpp"
#include "device/frame.hpp"
#include "console.hpp"
#include "device/timed_outcome.hpp"

#include <cstring>
#include <limits>

namespace ZHID {

namespace pf = zhid::platform;

namespace {

constexpr std::uint32_t noFrame = std::numeric_limits<std::uint32_t>::max();  // + 1 wraps

// One timed read, its console line when a report came.
ZReadResult timedRead(const ZUSBDevice* object, pf::Handle handle, std::uint8_t* data, std::uint32_t length,
                      std::uint32_t& done, std::uint32_t timeoutMs) {
  const ZReadResult result = zhid::timedOutcome(object, pf::readTimed(handle, data, length, done, timeoutMs));
  if (result == ZReadResult::data) zhid::printLine("readDataFromHandle:\n");
  return result;
}

}  // namespace

ZReadResult ZUSBDevice::readDataTimeout(std::uint8_t* destination, std::uint32_t length,
                                        std::uint32_t& read, std::uint32_t timeoutMs) {
  if (!working) return zhid::refusedTimed(ZHID_ERROR_NOT_RUNNING);
  if (zhid::reading::active(this)) return zhid::refusedTimed(ZHID_ERROR_READING);
  return timedRead(this, readHandle, destination, length, read, timeoutMs);
}

ZReadResult ZUSBDevice::readDataByReportIdTimeout(std::uint8_t* destination, std::uint32_t length,
                                                  std::uint32_t& read, std::uint32_t timeoutMs) {
  if (!working) return zhid::refusedTimed(ZHID_ERROR_NOT_RUNNING);
  if (zhid::reading::active(this)) return zhid::refusedTimed(ZHID_ERROR_READING);
  if (length == noFrame) return zhid::refusedTimed(ZHID_ERROR_BAD_LENGTH);
  return zhid::contained(ZReadResult::failed, [&] {
    zhid::Frame frame(recvBuffer, std::size_t{length} + 1);
    frame.data()[0] = reportId();
    const ZReadResult result = timedRead(this, readHandle, frame.data(), length + 1, read, timeoutMs);
    // As the untimed read: zero-filled past the received bytes, byte 0 dropped.
    if (result == ZReadResult::data && length != 0)
      std::memcpy(destination, frame.data() + 1, length);
    return result;
  });
}

ZReadResult ZUSBDevice::readDataByPackageTimeout(std::uint8_t* destination,
                                                 std::uint32_t packetSize, std::uint32_t count,
                                                 std::uint32_t timeoutMs) {
  if (packetSize == 0 || packetSize == noFrame) return zhid::refusedTimed(ZHID_ERROR_BAD_LENGTH);
  const std::uint32_t frame = packetSize + 1;
  if (std::uint64_t{count} * frame > bufferSize) return zhid::refusedTimed(ZHID_ERROR_BAD_LENGTH);
  if (!working) return zhid::refusedTimed(ZHID_ERROR_NOT_RUNNING);
  if (zhid::reading::active(this)) return zhid::refusedTimed(ZHID_ERROR_READING);

  std::uint8_t* area = recvBuffer.data();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* slot = area + std::size_t{i} * frame;
    std::memset(slot, 0, frame);
    std::uint32_t done = 0;
    const ZReadResult result = timedRead(this, readHandle, slot, frame, done, timeoutMs);
    if (result == ZReadResult::data) continue;
    // Packets already read are consumed: a later timeout can only be a failure.
    if (result == ZReadResult::timedOut && i != 0) return ZReadResult::failed;
    return result;
  }
  for (std::uint32_t i = 0; i < count; ++i)
    std::memcpy(destination + std::size_t{i} * packetSize, area + std::size_t{i} * frame + 1,
                packetSize);
  return ZReadResult::data;
}

}  // namespace ZHID
