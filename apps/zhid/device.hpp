// Finding interfaces by the command line's selection, and one opened interface.
#pragma once

#include "failure.hpp"
#include "options.hpp"
#include "output.hpp"

#include <zhid/zhid.hpp>

#include <memory>
#include <vector>

namespace zhidtool {

bool matches(const ZHID::ZHidDetail& detail, const Selector& select);

// The interfaces that match, in the walk's order; only the first when firstOnly.
std::vector<ZHID::ZHidDetail> matchingInterfaces(const Selector& select, bool firstOnly);

// The listing's view of a detail, with the device's strings.
Interface describeInterface(const ZHID::ZHidDetail& detail);

// The first matching interface, opened (a Failure with noDevice or failed otherwise).
class OpenDevice {
 public:
  explicit OpenDevice(const Selector& select);
  ZHID::ZUSBDevice& device() { return *device_; }
  const HIDP_CAPS& caps() const { return detail_.capAbilities; }

 private:
  void openPath(const Selector& select);

  ZHID::ZHidDetail detail_;
  std::unique_ptr<ZHID::ZUSBDevice> device_;
};

// A Failure of exit code failed: "<action> failed: error <code>: <text>"; of exit code
// removed, "<action> failed: the device was removed", when the library says so or, for
// a transfer on the raw handles of device, the device is no longer present.
Failure transferFailure(const std::string& action, const ZHID::ZUSBDevice* device = nullptr);

}  // namespace zhidtool
