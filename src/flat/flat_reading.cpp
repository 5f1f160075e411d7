// The flat background reading (a C callback per input report, over the device object's)
// and the input ring's size.
#include <zhid/device.hpp>
#include <zhid/zhid.h>

#include "errors/last_error.hpp"

#include <new>

namespace {

struct FlatReading {
  ZHidDevice* device;
  ZHidInputCallback callback;
  void* context;
};

bool deliver(const std::uint8_t* report, std::uint32_t length, void* context) {
  const FlatReading& reading = *static_cast<FlatReading*>(context);
  try {  // it must not throw; one that does all the same ends the reading
    reading.callback(reading.device, report, length, reading.context);
    return true;
  } catch (...) {
    return false;
  }
}

void release(void* context) { delete static_cast<FlatReading*>(context); }

ZHID::ZUSBDevice* object(ZHidDevice* device) { return reinterpret_cast<ZHID::ZUSBDevice*>(device); }

}  // namespace

extern "C" {

bool ZHID_CALL startReading(ZHidDevice* device, ZHidInputCallback callback, void* context) {
  if (device == nullptr || callback == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  auto* reading = new (std::nothrow) FlatReading{device, callback, context};
  if (reading == nullptr) return zhid::refuse(ZHID_ERROR_NO_MEMORY);
  return object(device)->startReadingWith(deliver, release, reading);
}

bool ZHID_CALL getInputBufferCount(ZHidDevice* device, uint32_t* count) {
  if (device == nullptr || count == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  std::uint32_t value = 0;
  if (!object(device)->getInputBufferCount(value)) return false;
  *count = value;
  return true;
}

bool ZHID_CALL setInputBufferCount(ZHidDevice* device, uint32_t count) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->setInputBufferCount(count);
}

bool ZHID_CALL stopReading(ZHidDevice* device) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return object(device)->stopReading();
}

}  // extern "C"
