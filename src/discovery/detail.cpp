#include <zhid/detail.hpp>

#include <cstddef>
#include <utility>

namespace ZHID {

// The library reads these fields of the platform's records; their layout is fixed.
static_assert(sizeof(HIDP_CAPS) == 64);
static_assert(offsetof(HIDP_CAPS, Usage) == 0);
static_assert(offsetof(HIDP_CAPS, UsagePage) == 2);
static_assert(offsetof(HIDP_CAPS, InputReportByteLength) == 4);
static_assert(offsetof(HIDP_CAPS, OutputReportByteLength) == 6);
static_assert(offsetof(HIDP_CAPS, FeatureReportByteLength) == 8);
static_assert(offsetof(HIDP_CAPS, NumberInputValueCaps) == 48);
static_assert(offsetof(HIDP_CAPS, NumberOutputValueCaps) == 54);
static_assert(offsetof(HIDP_CAPS, NumberFeatureValueCaps) == 60);
static_assert(sizeof(HIDP_VALUE_CAPS) == 72);
static_assert(offsetof(HIDP_VALUE_CAPS, ReportID) == 2);

// Moving takes the strings and the list and leaves them empty in the source, whatever
// the standard library would otherwise leave there.
ZHidDetail::ZHidDetail(ZHidDetail&& other) noexcept
    : vendorID(other.vendorID),
      productID(other.productID),
      versionNumber(other.versionNumber),
      devicePath(std::move(other.devicePath)),
      deviceName(std::move(other.deviceName)),
      capAbilities(other.capAbilities),
      capAbilitiesValue(std::move(other.capAbilitiesValue)) {
  other.devicePath.clear();
  other.deviceName.clear();
  other.capAbilitiesValue.clear();
}

ZHidDetail& ZHidDetail::operator=(ZHidDetail&& other) noexcept {
  if (this == &other) return *this;
  vendorID = other.vendorID;
  productID = other.productID;
  versionNumber = other.versionNumber;
  devicePath = std::move(other.devicePath);
  deviceName = std::move(other.deviceName);
  capAbilities = other.capAbilities;
  capAbilitiesValue = std::move(other.capAbilitiesValue);
  other.devicePath.clear();
  other.deviceName.clear();
  other.capAbilitiesValue.clear();
  return *this;
}

}  // namespace ZHID
