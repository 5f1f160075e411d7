// The flat device strings and report layout, of a device object or of a listed path.
#include <zhid/device.hpp>
#include <zhid/zhid.h>

#include "boundary.hpp"
#include "discovery/device_info.hpp"
#include "errors/last_error.hpp"

#include <cstring>
#include <optional>
#include <string>

namespace pf = zhid::platform;
using ZHID::ZUSBDevice;

namespace {

std::optional<pf::StringKind> stringKind(int which) {
  switch (which) {
    case ZHID_STRING_MANUFACTURER: return pf::StringKind::manufacturer;
    case ZHID_STRING_PRODUCT: return pf::StringKind::product;
    case ZHID_STRING_SERIAL: return pf::StringKind::serialNumber;
    default: return std::nullopt;
  }
}

// Copies text with its terminator, or leaves an empty string where it does not fit.
// No text: the query failed and recorded its code.
bool deliver(const std::optional<std::string>& text, char* buffer, std::uint32_t capacity) {
  if (buffer == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  if (capacity == 0) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  buffer[0] = '\0';
  if (!text) return false;
  if (text->size() >= capacity) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  std::memcpy(buffer, text->c_str(), text->size() + 1);
  return true;
}

}  // namespace

extern "C" {

// A failure inside (an allocation) leaves the empty string and a false result.
bool ZHID_CALL getDeviceString(ZHidDevice* device, int which, char* buffer, uint32_t capacity) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return zhid::contained(false, [&] {
    return getPathString(reinterpret_cast<ZUSBDevice*>(device)->getDeviceDetail().devicePath.c_str(),
                         which, buffer, capacity);
  });
}

bool ZHID_CALL getPathString(const char* path, int which, char* buffer, uint32_t capacity) {
  const std::optional<pf::StringKind> kind = stringKind(which);
  if (!deliver(std::string(), buffer, capacity)) return false;
  if (path == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  if (!kind) return zhid::refuse(ZHID_ERROR_BAD_ARGUMENT);
  return zhid::contained(false, [&] { return deliver(zhid::pathString(path, *kind), buffer, capacity); });
}

bool ZHID_CALL getDeviceLayout(ZHidDevice* device, ZHidLayout* layout) {
  if (device == nullptr || layout == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return reinterpret_cast<ZUSBDevice*>(device)->getLayout(*layout);
}

bool ZHID_CALL getPathLayout(const char* path, ZHidLayout* layout) {
  if (path == nullptr || layout == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return zhid::contained(false, [&] { return zhid::pathLayout(path, *layout); });
}

}  // extern "C"
