// ZUSBDevice: feature, output and input reports, each one request of the HID class driver.
// All are send-side calls: the send handle, and a staging area on the caller's stack.
#include <zhid/device.hpp>

#include "console.hpp"
#include "device/frame.hpp"
#include "errors/last_error.hpp"
#include "platform/platform.hpp"

#include <cstring>

namespace ZHID {

namespace pf = zhid::platform;

bool ZUSBDevice::sendFeature(const std::uint8_t* data, std::uint32_t length) {
  const std::uint32_t f = detail.capAbilities.FeatureReportByteLength;
  // The payload and the report-ID byte must fit in one feature report.
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (f > bufferSize || length == 0 || length >= f) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  zhid::SendStage stage;
  std::memset(stage.data(), 0, f);
  stage[0] = reportId();
  std::memcpy(stage.data() + 1, data, length);
  const bool ok = pf::setFeature(writeHandle, stage.data(), f);
  if (ok) zhid::printLine("sendFeatureToHandle:\n");
  return ok;
}

bool ZUSBDevice::readFeature(std::uint8_t* destination) {
  const std::uint32_t f = detail.capAbilities.FeatureReportByteLength;
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (f == 0 || f > bufferSize) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  zhid::SendStage stage;
  std::memset(stage.data(), 0, f);
  stage[0] = reportId();
  if (!pf::getFeature(writeHandle, stage.data(), f)) return false;
  zhid::printLine("readFeatureFromHandle:\n");
  if (f > 1) std::memcpy(destination, stage.data() + 1, f - 1);
  return true;
}

bool ZUSBDevice::sendOutputReport(const std::uint8_t& reportID, const std::uint8_t* data,
                                  std::uint32_t length) {
  const std::uint32_t o = detail.capAbilities.OutputReportByteLength;
  // The payload is staged whole behind the ID even where the report is shorter.
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (o > bufferSize || length > bufferSize - 1) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  zhid::SendStage stage;
  std::memset(stage.data(), 0, o);
  stage[0] = reportID;
  if (length != 0) std::memcpy(stage.data() + 1, data, length);
  const bool ok = pf::setOutputReport(writeHandle, stage.data(), o);
  if (ok) zhid::printLine("sendOutputReportToHandle:\n");
  return ok;
}

bool ZUSBDevice::readInputReport(const std::uint8_t& reportID, std::uint8_t* destination,
                                 std::uint32_t length) {
  const std::uint32_t i = detail.capAbilities.InputReportByteLength;
  // No running test of its own: a stopped device's invalid handle fails the fetch.
  if (i > bufferSize || length < i) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  zhid::SendStage stage;
  std::memset(stage.data(), 0, i);
  stage[0] = reportID;
  if (!pf::getInputReport(writeHandle, stage.data(), i)) return false;
  zhid::printLine("readInputReportToHandle:\n");
  if (i != 0) std::memcpy(destination, stage.data(), i);
  return true;
}

}  // namespace ZHID
