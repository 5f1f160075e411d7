// What a device tells about itself beyond the detail record: its strings, its report
// layout, and the report ID of its first feature button capability. None prints.
#pragma once

#include <zhid/layout.h>

#include "platform/device_info.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace zhid {

// The device's string in UTF-8; empty when it has none.
std::string deviceString(platform::Handle handle, platform::StringKind kind);

// The same through a query handle on path; empty when path cannot be opened.
std::optional<std::string> pathString(const std::string& path, platform::StringKind kind);

struct DeviceStrings {
  std::string manufacturer, product, serialNumber;
};
std::optional<DeviceStrings> pathStrings(const std::string& path);

// Fills layout from the interface at path as the record's rules say (see layout.h);
// false, with layout untouched, when the size is too small or the interface cannot be
// opened or parsed.
bool pathLayout(const std::string& path, ZHidLayout& layout);

// The ReportID of the first feature button capability of the open device, if it has one.
std::optional<std::uint8_t> firstFeatureButtonReportId(platform::Handle handle,
                                                       std::uint16_t buttonCaps);

}  // namespace zhid
