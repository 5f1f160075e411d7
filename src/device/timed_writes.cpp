// ZUSBDevice: the writes with a timeout, raw and report-ID-framed.
#include <zhid/device.hpp>

#include "boundary.hpp"
#include "console.hpp"
#include "device/frame.hpp"
#include "device/timed_outcome.hpp"

#include <cstring>
#include <limits>

namespace ZHID {

namespace pf = zhid::platform;

namespace {

constexpr std::uint32_t noFrame = std::numeric_limits<std::uint32_t>::max();  // + 1 wraps

// One timed write, its console line when the device took it.
ZReadResult timedWrite(const ZUSBDevice* object, pf::Handle handle, const std::uint8_t* data, std::uint32_t length,
                       std::uint32_t& done, std::uint32_t timeoutMs) {
  const ZReadResult result = zhid::timedOutcome(object, pf::writeTimed(handle, data, length, done, timeoutMs));
  if (result == ZReadResult::data) zhid::printLine("writeDataToHandle:\n");
  return result;
}

}  // namespace

ZReadResult ZUSBDevice::writeDataTimeout(const std::uint8_t* data, std::uint32_t length,
                                         std::uint32_t& written, std::uint32_t timeoutMs) {
  if (!working) return zhid::refusedTimed(ZHID_ERROR_NOT_RUNNING);
  return timedWrite(this, writeHandle, data, length, written, timeoutMs);
}

ZReadResult ZUSBDevice::writeDataByReportIdTimeout(const std::uint8_t& reportID,
                                                   const std::uint8_t* data, std::uint32_t length,
                                                   std::uint32_t& written,
                                                   std::uint32_t timeoutMs) {
  if (!working) return zhid::refusedTimed(ZHID_ERROR_NOT_RUNNING);
  if (length == noFrame) return zhid::refusedTimed(ZHID_ERROR_BAD_LENGTH);
  return zhid::contained(ZReadResult::failed, [&] {
    zhid::SendStage stage;
    zhid::Frame frame(stage, std::size_t{length} + 1);
    frame.data()[0] = reportID;
    if (length != 0) std::memcpy(frame.data() + 1, data, length);
    return timedWrite(this, writeHandle, frame.data(), length + 1, written, timeoutMs);
  });
}

}  // namespace ZHID
