// ZUSBDevice: the device's strings and report layout, read through the detail's path.
#include <zhid/device.hpp>

#include "boundary.hpp"
#include "discovery/device_info.hpp"

namespace ZHID {

namespace pf = zhid::platform;

namespace {

std::string stringOf(const std::string& path, pf::StringKind kind) {
  return zhid::contained(std::string(), [&] { return zhid::pathString(path, kind).value_or(""); });
}

}  // namespace

std::string ZUSBDevice::getManufacturerString() const {
  return stringOf(detail.devicePath, pf::StringKind::manufacturer);
}

std::string ZUSBDevice::getProductString() const {
  return stringOf(detail.devicePath, pf::StringKind::product);
}

std::string ZUSBDevice::getSerialNumberString() const {
  return stringOf(detail.devicePath, pf::StringKind::serialNumber);
}

bool ZUSBDevice::getLayout(ZHidLayout& layout) const {
  return zhid::contained(false, [&] { return zhid::pathLayout(detail.devicePath, layout); });
}

}  // namespace ZHID
