// ZHidDetail: what the library knows of one HID interface.
#pragma once

#include <zhid/export.h>
#include <zhid/hid_types.h>

#include <cstdint>
#include <list>
#include <string>

namespace ZHID {

// A plain record with value semantics: copies are deep, a moved-from record keeps its
// numbers and capabilities but has empty strings and an empty list.
struct ZHID_API ZHidDetail {
  std::uint16_t vendorID = 0;
  std::uint16_t productID = 0;
  std::uint16_t versionNumber = 0;
  std::string devicePath;  // as the setup service returned it; what device objects open
  std::string deviceName;  // product string, each UTF-16 unit reduced to its low byte
  HIDP_CAPS capAbilities{};
  std::list<HIDP_VALUE_CAPS> capAbilitiesValue;  // feature value capabilities, at most 10

  ZHidDetail() = default;
  ZHidDetail(const ZHidDetail&) = default;
  ZHidDetail& operator=(const ZHidDetail&) = default;
  ZHidDetail(ZHidDetail&& other) noexcept;
  ZHidDetail& operator=(ZHidDetail&& other) noexcept;
  ~ZHidDetail() = default;
};

}  // namespace ZHID
