// ZUSBDevice: the report descriptor and field lists, and the reports of any ID with
// explicit lengths. The feature and output calls are send-side (the send handle, a stage
// on the caller's stack), the timed read is the receive side (the receive buffer).
#include <zhid/device.hpp>
#include <zhid/tools.hpp>

#include "boundary.hpp"
#include "device/background_reading.hpp"
#include "device/frame.hpp"
#include "device/removal.hpp"
#include "device/timed_outcome.hpp"
#include "errors/last_error.hpp"
#include "platform/timed_read.hpp"
#include "reports/descriptor.hpp"
#include "reports/device_reports.hpp"
#include "reports/report_records.hpp"

#include <cstring>

namespace ZHID {

namespace pf = zhid::platform;
namespace rp = zhid::reports;

namespace {

constexpr std::size_t feature = 2;
constexpr std::size_t output = 1;
constexpr std::size_t input = 0;

std::vector<std::uint8_t> descriptorOf(const std::string& path) {
  return zhid::contained(std::vector<std::uint8_t>{}, [&] {
    std::optional<rp::Layout> layout = rp::layoutOfPath(path);
    return layout ? rp::writeDescriptor(*layout) : std::vector<std::uint8_t>{};
  });
}

template <typename Record, typename Make>
bool recordsOf(const std::string& path, std::vector<Record>& records, Make make) {
  return zhid::contained(false, [&] {
    std::optional<rp::Layout> layout = rp::layoutOfPath(path);
    if (!layout) return false;
    records = make(*layout);
    return true;
  });
}

}  // namespace

std::vector<std::uint8_t> ZUSBDevice::getReportDescriptor() const { return descriptorOf(detail.devicePath); }

bool ZUSBDevice::getReports(std::vector<ZHidReport>& reports) const {
  return recordsOf(detail.devicePath, reports, rp::reportRecords);
}

bool ZUSBDevice::getReportFields(std::vector<ZHidReportField>& fields) const {
  return recordsOf(detail.devicePath, fields, rp::fieldRecords);
}

std::vector<std::uint8_t> ZHIDTools::getPathReportDescriptor(const std::string& path) { return descriptorOf(path); }

bool ZHIDTools::getPathReports(const std::string& path, std::vector<ZHidReport>& reports) {
  return recordsOf(path, reports, rp::reportRecords);
}

bool ZHIDTools::getPathReportFields(const std::string& path, std::vector<ZHidReportField>& fields) {
  return recordsOf(path, fields, rp::fieldRecords);
}

std::uint32_t ZUSBDevice::reportLength(std::uint8_t reportType, std::uint8_t reportID) const {
  const rp::DeviceReports* reports = working ? rp::find(this) : nullptr;
  if (reports == nullptr || reportType > 2) return 0;
  return reports->lengths[reportType][reportID];
}

bool ZUSBDevice::setFeatureReport(std::uint8_t reportID, const std::uint8_t* data, std::uint32_t length) {
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  const rp::DeviceReports* reports = rp::find(this);
  const std::uint32_t held = reports ? reports->lengths[feature][reportID] : 0;
  if (held == 0) return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
  const std::uint32_t f = reports->kindLength(feature);
  if (length > held - 1 || f > bufferSize) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  if (length != 0 && data == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  zhid::SendStage stage;
  std::memset(stage.data(), 0, f);
  stage[0] = reportID;
  if (length != 0) std::memcpy(stage.data() + 1, data, length);
  return pf::setFeature(writeHandle, stage.data(), f) || zhid::transferFailed(this);
}

bool ZUSBDevice::getFeatureReport(std::uint8_t reportID, std::uint8_t* buffer, std::uint32_t capacity,
                                  std::uint32_t& length) {
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  const rp::DeviceReports* reports = rp::find(this);
  const std::uint32_t held = reports ? reports->lengths[feature][reportID] : 0;
  if (held == 0) return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
  length = held;
  const std::uint32_t f = reports->kindLength(feature);
  if (capacity < held || f > bufferSize) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  if (buffer == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  zhid::SendStage stage;
  std::memset(stage.data(), 0, f);
  stage[0] = reportID;
  if (!pf::getFeature(writeHandle, stage.data(), f)) return zhid::transferFailed(this);
  std::memcpy(buffer, stage.data(), held);
  return true;
}

bool ZUSBDevice::writeOutputReport(std::uint8_t reportID, const std::uint8_t* data, std::uint32_t length) {
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  const rp::DeviceReports* reports = rp::find(this);
  const std::uint32_t held = reports ? reports->lengths[output][reportID] : 0;
  if (held == 0) return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
  const std::uint32_t o = reports->kindLength(output);
  if (length > held - 1 || o > bufferSize) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  if (length != 0 && data == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  zhid::SendStage stage;
  std::memset(stage.data(), 0, o);
  stage[0] = reportID;
  if (length != 0) std::memcpy(stage.data() + 1, data, length);
  std::uint32_t written = 0;
  return pf::write(writeHandle, stage.data(), o, written) || zhid::transferFailed(this);
}

ZReadResult ZUSBDevice::readReportTimeout(std::uint8_t* buffer, std::uint32_t capacity, std::uint8_t& reportID,
                                          std::uint32_t& length, std::uint32_t timeoutMs) {
  if (!working) return zhid::refusedTimed(ZHID_ERROR_NOT_RUNNING);
  if (zhid::reading::active(this)) return zhid::refusedTimed(ZHID_ERROR_READING);
  const rp::DeviceReports* reports = rp::find(this);
  if (reports == nullptr) return zhid::refusedTimed(ZHID_ERROR_NO_SUCH_REPORT);
  const std::uint32_t i = reports->kindLength(input);
  if (i == 0) return zhid::refusedTimed(ZHID_ERROR_NO_SUCH_REPORT);
  if (i > bufferSize) return zhid::refusedTimed(ZHID_ERROR_BAD_LENGTH);
  if (buffer == nullptr && capacity != 0) return zhid::refusedTimed(ZHID_ERROR_NULL_POINTER);
  std::memset(recvBuffer.data(), 0, i);
  std::uint32_t done = 0;
  const ZReadResult result = zhid::timedOutcome(this, pf::readTimed(readHandle, recvBuffer.data(), i, done, timeoutMs));
  if (result != ZReadResult::data) return result;
  reportID = recvBuffer[0];
  const std::uint32_t held = reports->lengths[input][reportID];
  length = held != 0 ? held : done;
  if (capacity != 0) std::memcpy(buffer, recvBuffer.data(), std::min(capacity, length));
  if (capacity < length) return zhid::refusedTimed(ZHID_ERROR_BAD_LENGTH);
  return ZReadResult::data;
}

}  // namespace ZHID
