// The flat hotplug functions: a watch with a C callback, and the presence query.
#include <zhid/device.hpp>
#include <zhid/zhid.h>

#include "errors/last_error.hpp"
#include "watch/listener.hpp"
#include "watch/watch.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

// What the host holds. The callback's side keeps thrown alive past unwatchDevices from
// inside a call.
struct ZHidWatch {
  zhid::Listener* listener = nullptr;
  std::shared_ptr<std::atomic<bool>> thrown = std::make_shared<std::atomic<bool>>(false);
};

namespace {

// The record getSystemHid builds for the interface, from its detail.
ZHidInfo infoOf(const ZHID::ZHidDetail& detail) {
  ZHidInfo info{};
  info.vendorID = detail.vendorID;
  info.productID = detail.productID;
  info.versionNumber = detail.versionNumber;
  std::memcpy(info.devicePath, detail.devicePath.data(),
              std::min(detail.devicePath.size(), sizeof info.devicePath - 1));
  std::memcpy(info.deviceName, detail.deviceName.data(),
              std::min(detail.deviceName.size(), sizeof info.deviceName - 1));
  info.usage = detail.capAbilities.Usage;
  info.usagePage = detail.capAbilities.UsagePage;
  info.featureReportByteLength = detail.capAbilities.FeatureReportByteLength;
  return info;
}

}  // namespace

extern "C" {

ZHidWatch* ZHID_CALL watchDevices(const ZHidWatchFilter* filter, uint32_t flags, ZHidWatchCallback callback,
                                  void* context) {
  if (callback == nullptr) {
    zhid::setLastError(ZHID_ERROR_NULL_POINTER);
    return nullptr;
  }
  try {
    auto watch = std::make_unique<ZHidWatch>();
    ZHidWatch* handle = watch.get();
    std::shared_ptr<std::atomic<bool>> thrown = watch->thrown;
    auto deliver = [handle, thrown, callback, context](zhid::WatchEvent event, const ZHID::ZHidDetail& detail) {
      const ZHidInfo info = infoOf(detail);
      try {
        callback(handle, static_cast<uint32_t>(event), &info, detail.devicePath.c_str(), context);
        return true;
      } catch (...) {
        thrown->store(true);
        return false;
      }
    };
    const ZHidWatchFilter any{};
    if (!zhid::startWatch(filter != nullptr ? *filter : any, flags, deliver,
                          [handle](zhid::Listener* l) { handle->listener = l; }))
      return nullptr;
    return watch.release();
  } catch (...) {
    zhid::setLastError(ZHID_ERROR_NO_MEMORY);
    return nullptr;
  }
}

bool ZHID_CALL unwatchDevices(ZHidWatch* watch) {
  if (watch == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  zhid::stopWatch(watch->listener);
  const bool thrown = watch->thrown->load();  // after any call in progress
  delete watch;
  return !thrown;
}

bool ZHID_CALL isDevicePresent(ZHidDevice* device) {
  if (device == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return reinterpret_cast<const ZHID::ZUSBDevice*>(device)->isPresent();
}

}  // extern "C"
