#include "device.hpp"

#include "failure.hpp"
#include "library.hpp"
#include "names.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace zhidtool {
namespace {

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string noDeviceMessage(const Selector& select) {
  if (select.empty()) return "no HID interface is present";
  return "no HID interface matched " + describe(select);
}

}  // namespace

bool matches(const ZHID::ZHidDetail& detail, const Selector& select) {
  const HIDP_CAPS& caps = detail.capAbilities;
  return (!select.vendorId || *select.vendorId == detail.vendorID) &&
         (!select.productId || *select.productId == detail.productID) &&
         (!select.usagePage || *select.usagePage == caps.UsagePage) &&
         (!select.usage || *select.usage == caps.Usage) &&
         (!select.path || equalIgnoringAsciiCase(*select.path, detail.devicePath));
}

std::vector<ZHID::ZHidDetail> matchingInterfaces(const Selector& select, bool firstOnly) {
  std::vector<ZHID::ZHidDetail> found;
  ZHID::ZHIDTools::enumSystemHid([&](ZHID::ZHidDetail detail, bool& keepGoing) {
    if (!matches(detail, select)) return;
    found.push_back(std::move(detail));
    keepGoing = !firstOnly;
  });
  if (found.empty()) throw Failure(Exit::noDevice, noDeviceMessage(select));
  return found;
}

Interface describeInterface(const ZHID::ZHidDetail& detail) {
  Interface device;
  device.path = detail.devicePath;
  device.vendorId = detail.vendorID;
  device.productId = detail.productID;
  device.version = detail.versionNumber;
  device.usagePage = detail.capAbilities.UsagePage;
  device.usage = detail.capAbilities.Usage;
  device.inputLength = detail.capAbilities.InputReportByteLength;
  device.outputLength = detail.capAbilities.OutputReportByteLength;
  device.featureLength = detail.capAbilities.FeatureReportByteLength;
  lib::Strings strings = lib::strings(detail);
  device.product = std::move(strings.product);
  device.manufacturer = std::move(strings.manufacturer);
  device.serial = std::move(strings.serial);
  if (const char* vendor = zhiddescribe::vendorName(detail.vendorID)) device.vendorName = vendor;
  return device;
}

OpenDevice::OpenDevice(const Selector& select) : device_(std::make_unique<ZHID::ZUSBDevice>()) {
  if (select.path) {
    openPath(select);
    return;
  }
  detail_ = std::move(matchingInterfaces(select, true).front());
  if (!device_->setDeviceDetail(detail_) || !device_->startDevice())
    throw transferFailure("opening " + detail_.devicePath);
}

// A path is opened directly, without a walk; the other criteria are then checked.
void OpenDevice::openPath(const Selector& select) {
  if (!device_->openPath(*select.path)) {
    const std::uint32_t code = ZHID::ZHIDTools::lastErrorCode();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ZHID_ERROR_NOT_FOUND)
      throw Failure(Exit::noDevice, noDeviceMessage(select));
    throw transferFailure("opening " + *select.path);
  }
  detail_ = device_->getDeviceDetail();
  if (!matches(detail_, select)) throw Failure(Exit::noDevice, noDeviceMessage(select));
}

Failure transferFailure(const std::string& action) {
  const lib::PlatformError error = lib::lastError();
  // The platform's codes read best in decimal, the library's own (customer bit set) in hex.
  char code[16];
  std::snprintf(code, sizeof code, error.code < 0x10000 ? "%lu" : "0x%08lx", static_cast<unsigned long>(error.code));
  std::string message = action + " failed: error " + code;
  if (!error.text.empty()) message += ": " + error.text;
  return Failure(Exit::failed, message);
}

}  // namespace zhidtool
