// ZUSBDevice: the device's strings and report layout, read through the detail's path.
#include <zhid/device.hpp>

#include "discovery/device_info.hpp"

namespace ZHID {

namespace pf = zhid::platform;

std::string ZUSBDevice::getManufacturerString() const {
  return zhid::pathString(detail.devicePath, pf::StringKind::manufacturer).value_or("");
}

std::string ZUSBDevice::getProductString() const {
  return zhid::pathString(detail.devicePath, pf::StringKind::product).value_or("");
}

std::string ZUSBDevice::getSerialNumberString() const {
  return zhid::pathString(detail.devicePath, pf::StringKind::serialNumber).value_or("");
}

bool ZUSBDevice::getLayout(ZHidLayout& layout) const {
  return zhid::pathLayout(detail.devicePath, layout);
}

}  // namespace ZHID
