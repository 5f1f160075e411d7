// ZHIDTools: strings and report layout of a listed path.
#include <zhid/tools.hpp>

#include "boundary.hpp"
#include "discovery/device_info.hpp"

namespace ZHID {

bool ZHIDTools::getPathStrings(const std::string& path, std::string& manufacturer,
                               std::string& product, std::string& serial) {
  return zhid::contained(false, [&] {
    std::optional<zhid::DeviceStrings> strings = zhid::pathStrings(path);
    if (!strings) return false;
    manufacturer = std::move(strings->manufacturer);
    product = std::move(strings->product);
    serial = std::move(strings->serialNumber);
    return true;
  });
}

bool ZHIDTools::getPathLayout(const std::string& path, ZHidLayout& layout) {
  return zhid::contained(false, [&] { return zhid::pathLayout(path, layout); });
}

}  // namespace ZHID
