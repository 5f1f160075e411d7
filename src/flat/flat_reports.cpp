// The flat report descriptor, report and field lists, by-ID transfers and usage calls:
// the class interface's, with the host's buffers and counts.
#include <zhid/device.hpp>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "boundary.hpp"
#include "errors/last_error.hpp"
#include "reports/report_records.hpp"

#include <cstring>
#include <vector>

using ZHID::ZHIDTools;
using ZHID::ZReadResult;
using ZHID::ZUSBDevice;

namespace {

ZUSBDevice* object(ZHidDevice* device) { return reinterpret_cast<ZUSBDevice*>(device); }

bool deliverBytes(const std::vector<std::uint8_t>& bytes, std::uint8_t* buffer, std::uint32_t capacity,
                  std::uint32_t* length) {
  if (bytes.empty()) return false;  // the failure's code is recorded
  *length = static_cast<std::uint32_t>(bytes.size());
  if (capacity < bytes.size()) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  if (buffer == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  std::memcpy(buffer, bytes.data(), bytes.size());
  return true;
}

template <typename Record, typename Query>
bool deliverList(Record* records, std::uint32_t capacity, std::uint32_t* count, Query query) {
  if (count == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return zhid::contained(false, [&] {
    std::vector<Record> list;
    if (!query(list)) return false;
    return zhid::reports::deliverRecords(list, records, capacity, count);
  });
}

bool deliverUsages(const std::vector<std::uint16_t>& found, std::uint16_t* usages, std::uint32_t capacity,
                   std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(found.size());
  if (capacity < found.size()) {
    if (usages != nullptr && capacity != 0) std::memcpy(usages, found.data(), capacity * sizeof(std::uint16_t));
    return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  }
  if (!found.empty()) std::memcpy(usages, found.data(), found.size() * sizeof(std::uint16_t));
  return true;
}

}  // namespace

extern "C" {

bool ZHID_CALL getReportDescriptor(ZHidDevice* device, uint8_t* buffer, uint32_t capacity, uint32_t* length) {
  if (device == nullptr || length == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return zhid::contained(false, [&] { return deliverBytes(object(device)->getReportDescriptor(), buffer, capacity, length); });
}

bool ZHID_CALL getPathReportDescriptor(const char* path, uint8_t* buffer, uint32_t capacity, uint32_t* length) {
  if (path == nullptr || length == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return zhid::contained(false, [&] { return deliverBytes(ZHIDTools::getPathReportDescriptor(path), buffer, capacity, length); });
}

bool ZHID_CALL getReports(ZHidDevice* device, ZHidReport* reports, uint32_t capacity, uint32_t* count) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return deliverList(reports, capacity, count, [&](std::vector<ZHidReport>& list) { return object(device)->getReports(list); });
}

bool ZHID_CALL getPathReports(const char* path, ZHidReport* reports, uint32_t capacity, uint32_t* count) {
  if (path == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return deliverList(reports, capacity, count, [&](std::vector<ZHidReport>& list) { return ZHIDTools::getPathReports(path, list); });
}

bool ZHID_CALL getReportFields(ZHidDevice* device, ZHidReportField* fields, uint32_t capacity, uint32_t* count) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return deliverList(fields, capacity, count, [&](std::vector<ZHidReportField>& list) { return object(device)->getReportFields(list); });
}

bool ZHID_CALL getPathReportFields(const char* path, ZHidReportField* fields, uint32_t capacity, uint32_t* count) {
  if (path == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return deliverList(fields, capacity, count,
                     [&](std::vector<ZHidReportField>& list) { return ZHIDTools::getPathReportFields(path, list); });
}

bool ZHID_CALL getReportLength(ZHidDevice* device, uint8_t reportType, uint8_t reportID, uint32_t* length) {
  if (device == nullptr || length == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  if (!object(device)->isWork()) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (reportType > ZHID_REPORT_FEATURE) return zhid::refuse(ZHID_ERROR_BAD_ARGUMENT);
  *length = object(device)->reportLength(reportType, reportID);
  return *length != 0 || zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
}

bool ZHID_CALL setFeatureReport(ZHidDevice* device, uint8_t reportID, const uint8_t* data, uint32_t length) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->setFeatureReport(reportID, data, length);
}

bool ZHID_CALL getFeatureReport(ZHidDevice* device, uint8_t reportID, uint8_t* buffer, uint32_t capacity,
                                uint32_t* length) {
  if (device == nullptr || length == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->getFeatureReport(reportID, buffer, capacity, *length);
}

bool ZHID_CALL writeOutputReport(ZHidDevice* device, uint8_t reportID, const uint8_t* data, uint32_t length) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->writeOutputReport(reportID, data, length);
}

int ZHID_CALL readReportTimeout(ZHidDevice* device, uint8_t* buffer, uint32_t capacity, uint8_t* reportID,
                                uint32_t* length, uint32_t timeoutMs) {
  if (device == nullptr || reportID == nullptr || length == nullptr) {
    zhid::refuse(ZHID_ERROR_NULL_POINTER);
    return ZHID_READ_FAILED;
  }
  const ZReadResult result = object(device)->readReportTimeout(buffer, capacity, *reportID, *length, timeoutMs);
  if (result == ZReadResult::timedOut) *length = 0;
  return static_cast<int>(result);
}

bool ZHID_CALL initializeReport(ZHidDevice* device, uint8_t reportType, uint8_t reportID, uint8_t* buffer,
                                uint32_t capacity, uint32_t* length) {
  if (device == nullptr || length == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->initializeReport(reportType, reportID, buffer, capacity, *length);
}

bool ZHID_CALL getUsageValue(ZHidDevice* device, uint8_t reportType, uint16_t usagePage, uint16_t linkCollection,
                             uint16_t usage, const uint8_t* report, uint32_t length, int64_t* value) {
  if (device == nullptr || value == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->getUsageValue(reportType, usagePage, linkCollection, usage, report, length, *value);
}

bool ZHID_CALL setUsageValue(ZHidDevice* device, uint8_t reportType, uint16_t usagePage, uint16_t linkCollection,
                             uint16_t usage, int64_t value, uint8_t* report, uint32_t length) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->setUsageValue(reportType, usagePage, linkCollection, usage, value, report, length);
}

bool ZHID_CALL getScaledUsageValue(ZHidDevice* device, uint8_t reportType, uint16_t usagePage,
                                   uint16_t linkCollection, uint16_t usage, const uint8_t* report, uint32_t length,
                                   int32_t* value) {
  if (device == nullptr || value == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->getScaledUsageValue(reportType, usagePage, linkCollection, usage, report, length, *value);
}

bool ZHID_CALL setScaledUsageValue(ZHidDevice* device, uint8_t reportType, uint16_t usagePage,
                                   uint16_t linkCollection, uint16_t usage, int32_t value, uint8_t* report,
                                   uint32_t length) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->setScaledUsageValue(reportType, usagePage, linkCollection, usage, value, report, length);
}

bool ZHID_CALL getUsages(ZHidDevice* device, uint8_t reportType, uint16_t usagePage, uint16_t linkCollection,
                         const uint8_t* report, uint32_t length, uint16_t* usages, uint32_t capacity,
                         uint32_t* count) {
  if (device == nullptr || count == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  if (capacity != 0 && usages == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return zhid::contained(false, [&] {
    std::vector<std::uint16_t> found;
    if (!object(device)->getUsages(reportType, usagePage, linkCollection, report, length, found)) return false;
    return deliverUsages(found, usages, capacity, count);
  });
}

bool ZHID_CALL setUsages(ZHidDevice* device, uint8_t reportType, uint16_t usagePage, uint16_t linkCollection,
                         const uint16_t* usages, uint32_t count, uint8_t* report, uint32_t length) {
  if (device == nullptr || (count != 0 && usages == nullptr)) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return zhid::contained(false, [&] {
    return object(device)->setUsages(reportType, usagePage, linkCollection,
                                     std::vector<std::uint16_t>(usages, usages + count), report, length);
  });
}

bool ZHID_CALL unsetUsages(ZHidDevice* device, uint8_t reportType, uint16_t usagePage, uint16_t linkCollection,
                           const uint16_t* usages, uint32_t count, uint8_t* report, uint32_t length) {
  if (device == nullptr || (count != 0 && usages == nullptr)) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return zhid::contained(false, [&] {
    return object(device)->unsetUsages(reportType, usagePage, linkCollection,
                                       std::vector<std::uint16_t>(usages, usages + count), report, length);
  });
}

}  // extern "C"
