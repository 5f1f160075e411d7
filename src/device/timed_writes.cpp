// ZUSBDevice: the writes with a timeout, raw and report-ID-framed.
#include <zhid/device.hpp>

#include "boundary.hpp"
#include "console.hpp"
#include "device/frame.hpp"
#include "errors/last_error.hpp"
#include "platform/timed_read.hpp"

#include <cstring>
#include <limits>

namespace ZHID {

namespace pf = zhid::platform;

namespace {

constexpr std::uint32_t noFrame = std::numeric_limits<std::uint32_t>::max();  // + 1 wraps

ZReadResult refused(std::uint32_t code) {
  zhid::setLastError(code);
  return ZReadResult::failed;
}

// One timed write; a timeout is recorded as the thread's last error like a failure.
ZReadResult timedWrite(pf::Handle handle, const std::uint8_t* data, std::uint32_t length,
                       std::uint32_t& done, std::uint32_t timeoutMs) {
  switch (pf::writeTimed(handle, data, length, done, timeoutMs)) {
    case pf::TimedRead::data:
      zhid::printLine("writeDataToHandle:\n");
      return ZReadResult::data;
    case pf::TimedRead::timedOut:
      zhid::setLastError(ZHID_ERROR_TIMEOUT);
      return ZReadResult::timedOut;
    case pf::TimedRead::failed:
      break;
  }
  return ZReadResult::failed;
}

}  // namespace

ZReadResult ZUSBDevice::writeDataTimeout(const std::uint8_t* data, std::uint32_t length,
                                         std::uint32_t& written, std::uint32_t timeoutMs) {
  if (!working) return refused(ZHID_ERROR_NOT_RUNNING);
  return timedWrite(writeHandle, data, length, written, timeoutMs);
}

ZReadResult ZUSBDevice::writeDataByReportIdTimeout(const std::uint8_t& reportID,
                                                   const std::uint8_t* data, std::uint32_t length,
                                                   std::uint32_t& written,
                                                   std::uint32_t timeoutMs) {
  if (!working) return refused(ZHID_ERROR_NOT_RUNNING);
  if (length == noFrame) return refused(ZHID_ERROR_BAD_LENGTH);
  return zhid::contained(ZReadResult::failed, [&] {
    zhid::SendStage stage;
    zhid::Frame frame(stage, std::size_t{length} + 1);
    frame.data()[0] = reportID;
    if (length != 0) std::memcpy(frame.data() + 1, data, length);
    return timedWrite(writeHandle, frame.data(), length + 1, written, timeoutMs);
  });
}

}  // namespace ZHID
