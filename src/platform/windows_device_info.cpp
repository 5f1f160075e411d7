// Device strings and capability report IDs over the real HID services.
#include "platform/device_info.hpp"

#include "errors/last_error.hpp"

#include <windows.h>
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <vector>

namespace zhid::platform {

static_assert(sizeof(HIDP_BUTTON_CAPS) == 72 && offsetof(HIDP_BUTTON_CAPS, ReportID) == 2);

namespace {

HIDP_REPORT_TYPE reportType(ReportKind kind) {
  switch (kind) {
    case ReportKind::input: return HidP_Input;
    case ReportKind::output: return HidP_Output;
    case ReportKind::feature: break;
  }
  return HidP_Feature;
}

// Queries the capabilities into an array of the caller's capacity and keeps their IDs.
template <typename Caps, typename Query>
std::uint32_t reportIds(Query query, std::uint8_t* ids, std::uint16_t& length) {
  std::vector<Caps> caps(std::max<std::uint16_t>(length, 1));
  USHORT count = length;
  const auto status = static_cast<std::uint32_t>(query(caps.data(), &count));
  const bool filled = status == static_cast<std::uint32_t>(HIDP_STATUS_SUCCESS) ||
                      status == static_cast<std::uint32_t>(HIDP_STATUS_BUFFER_TOO_SMALL);
  const std::uint16_t kept = filled ? std::min(count, length) : 0;
  for (std::uint16_t i = 0; i < kept; ++i) ids[i] = caps[i].ReportID;
  length = kept;
  return status;
}

BOOLEAN queryString(Handle handle, StringKind kind, void* buffer, std::uint32_t bytes) {
  switch (kind) {
    case StringKind::manufacturer: return HidD_GetManufacturerString(handle, buffer, bytes);
    case StringKind::product: return HidD_GetProductString(handle, buffer, bytes);
    case StringKind::serialNumber: break;
  }
  return HidD_GetSerialNumberString(handle, buffer, bytes);
}

}  // namespace

bool getDeviceString(Handle handle, StringKind kind, void* buffer, std::uint32_t bytes) {
  if (queryString(handle, kind, buffer, bytes)) return true;
  const DWORD code = GetLastError();
  zhid::setLastError(code);
  SetLastError(code);
  return false;
}

std::uint32_t getButtonReportIds(Preparsed preparsed, ReportKind kind, std::uint8_t* ids,
                                 std::uint16_t& length) {
  auto data = static_cast<PHIDP_PREPARSED_DATA>(preparsed);
  return reportIds<HIDP_BUTTON_CAPS>(
      [&](HIDP_BUTTON_CAPS* caps, USHORT* count) {
        return HidP_GetButtonCaps(reportType(kind), caps, count, data);
      },
      ids, length);
}

std::uint32_t getValueReportIds(Preparsed preparsed, ReportKind kind, std::uint8_t* ids,
                                std::uint16_t& length) {
  auto data = static_cast<PHIDP_PREPARSED_DATA>(preparsed);
  return reportIds<HIDP_VALUE_CAPS>(
      [&](HIDP_VALUE_CAPS* caps, USHORT* count) {
        return HidP_GetValueCaps(reportType(kind), caps, count, data);
      },
      ids, length);
}

}  // namespace zhid::platform
