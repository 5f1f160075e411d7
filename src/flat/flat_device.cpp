// The flat device functions: device objects behind opaque pointers, and raw handles.
#include <zhid/device.hpp>
#include <zhid/zhid.h>

#include "boundary.hpp"
#include "console.hpp"
#include "errors/last_error.hpp"
#include "platform/platform.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace pf = zhid::platform;
using ZHID::ZUSBDevice;

namespace zhid {

struct DeviceInternals {
  static const ZHID::ZHidDetail& detail(const ZUSBDevice& device) { return device.detail; }
};

}  // namespace zhid

namespace {

ZUSBDevice* object(ZHidDevice* device) { return reinterpret_cast<ZUSBDevice*>(device); }

bool nullDevice() { return zhid::refuse(ZHID_ERROR_NULL_POINTER); }

// A null path is refused before any device object or handle exists.
std::nullptr_t nullPath() {
  zhid::setLastError(ZHID_ERROR_NULL_POINTER);
  return nullptr;
}

// Keeps the device object only when its find-and-start succeeded.
template <typename Start>
ZHidDevice* create(Start start) {
  auto device = std::make_unique<ZUSBDevice>();
  if (!start(*device)) return nullptr;
  return reinterpret_cast<ZHidDevice*>(device.release());
}

void printErrorCode(const char* label, std::uint32_t code) {
  (zhid::Line() << label << code).end();
}

}  // namespace

extern "C" {

// Every function runs its body through contained(): whatever fails inside (the device
// object's allocation, a path's copy) is its failure result, never an exception.

ZHidDevice* ZHID_CALL initDevice(uint16_t vendorID, uint16_t productID, uint16_t usage,
                                 uint16_t usagePage) {
  return initDevice2(vendorID, productID, usage, usagePage, 0);
}

ZHidDevice* ZHID_CALL initDevice2(uint16_t vendorID, uint16_t productID, uint16_t usage,
                                  uint16_t usagePage, uint16_t featureReportLength) {
  return zhid::contained<ZHidDevice*>(nullptr, [&] {
    return create([&](ZUSBDevice& device) {
      return device.initDevice(vendorID, productID, usage, usagePage, featureReportLength);
    });
  });
}

ZHidDevice* ZHID_CALL initDevice3(const char* path) {
  if (path == nullptr) return nullPath();
  return zhid::contained<ZHidDevice*>(nullptr, [&] {
    return create([&](ZUSBDevice& device) { return device.initDevice3(std::string(path)); });
  });
}

bool ZHID_CALL destroyDevice(ZHidDevice* device) {
  delete object(device);
  return true;
}

bool ZHID_CALL sendFeature(ZHidDevice* device, const uint8_t* data, uint32_t length) {
  if (device == nullptr) return nullDevice();
  return zhid::contained(false, [&] { return object(device)->sendFeature(data, length); });
}

bool ZHID_CALL readFeature(ZHidDevice* device, uint8_t* destination, uint32_t* length) {
  if (device == nullptr) return nullDevice();
  if (length != nullptr) *length = 0;
  return zhid::contained(false, [&] {
    ZUSBDevice& usb = *object(device);
    if (!usb.readFeature(destination)) return false;
    if (length != nullptr)
      *length = zhid::DeviceInternals::detail(usb).capAbilities.FeatureReportByteLength - 1u;
    return true;
  });
}

bool ZHID_CALL writeData(ZHidDevice* device, const uint8_t* data, uint32_t length,
                         uint32_t* written) {
  if (device == nullptr) return nullDevice();
  std::uint32_t count = 0;
  const bool ok =
      zhid::contained(false, [&] { return object(device)->writeData(data, length, count); });
  if (ok && written != nullptr) *written = count;
  return ok;
}

bool ZHID_CALL readData(ZHidDevice* device, uint8_t* buffer, uint32_t length, uint32_t* read) {
  if (device == nullptr) return nullDevice();
  std::uint32_t count = 0;
  const bool ok =
      zhid::contained(false, [&] { return object(device)->readData(buffer, length, count); });
  if (ok && read != nullptr) *read = count;
  return ok;
}

bool ZHID_CALL sendOutputReport(ZHidDevice* device, uint8_t reportID, const uint8_t* data,
                                uint32_t length) {
  if (device == nullptr) return nullDevice();
  return zhid::contained(false,
                         [&] { return object(device)->sendOutputReport(reportID, data, length); });
}

bool ZHID_CALL readInputReport(ZHidDevice* device, uint8_t reportID, uint8_t* destination,
                               uint32_t length) {
  if (device == nullptr) return nullDevice();
  return zhid::contained(
      false, [&] { return object(device)->readInputReport(reportID, destination, length); });
}

ZHidRawHandle ZHID_CALL initDevice4(const char* path) {
  if (path == nullptr) return nullPath();
  return zhid::contained<ZHidRawHandle>(nullptr, [&]() -> ZHidRawHandle {
    pf::Handle handle = pf::open(path, pf::accessRaw, pf::flagsOverlapped);
    if (handle == pf::invalidHandle()) {
      printErrorCode("[Error] CreateFile code:", zhid::lastErrorCode());
      return nullptr;
    }
    return handle;
  });
}

// A host's raw handle may be overlapped (initDevice4 opens it so): these go through the
// HID service's calls, which wait for an overlapped request themselves.
bool ZHID_CALL sendFeature1(ZHidRawHandle handle, uint8_t* report, uint32_t length) {
  return zhid::contained(false, [&] {
    if (pf::setFeatureAnyHandle(handle, report, length)) return true;
    printErrorCode("[Error] sendFeature1 code:", zhid::lastErrorCode());
    return false;
  });
}

bool ZHID_CALL readFeature1(ZHidRawHandle handle, uint8_t* report, uint32_t length) {
  return zhid::contained(false, [&] {
    if (pf::getFeatureAnyHandle(handle, report, length)) return true;
    printErrorCode("[Error] readFeature1 code:", zhid::lastErrorCode());
    return false;
  });
}

ZHidDevice* ZHID_CALL openDevice(const char* path) {
  if (path == nullptr) return nullPath();
  return zhid::contained<ZHidDevice*>(nullptr, [&] {
    return create([&](ZUSBDevice& device) { return device.openPath(std::string(path)); });
  });
}

bool ZHID_CALL writeDataByReportId(ZHidDevice* device, uint8_t reportID, const uint8_t* data,
                                   uint32_t length, uint32_t* written) {
  if (device == nullptr) return nullDevice();
  std::uint32_t count = 0;
  const bool ok = object(device)->writeDataByReportId(reportID, data, length, count);
  if (ok && written != nullptr) *written = count;
  return ok;
}

bool ZHID_CALL readDataByReportId(ZHidDevice* device, uint8_t reportID, uint8_t* destination,
                                  uint32_t length, uint32_t* read) {
  if (device == nullptr) return nullDevice();
  std::uint32_t count = 0;
  const bool ok = object(device)->readDataByReportId(reportID, destination, length, count);
  if (ok && read != nullptr) *read = count;
  return ok;
}

// The package members throw nothing: they stage in the device's buffers or contain
// their own allocation.
bool ZHID_CALL writeDataByPackage(ZHidDevice* device, uint8_t reportID, const uint8_t* data,
                                  uint32_t total, uint32_t packetSize) {
  if (device == nullptr) return nullDevice();
  return object(device)->writeDataByPackage(reportID, data, total, packetSize);
}

bool ZHID_CALL readDataByPackage(ZHidDevice* device, uint8_t reportID, uint8_t* destination,
                                 uint32_t packetSize, uint32_t count) {
  if (device == nullptr) return nullDevice();
  return object(device)->readDataByPackage(reportID, destination, packetSize, count);
}

}  // extern "C"
