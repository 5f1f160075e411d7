// ZHIDTools: the walk over the machine's HID interfaces.
#pragma once

#include <zhid/detail.hpp>
#include <zhid/export.h>
#include <zhid/layout.h>

#include <functional>
#include <string>

namespace ZHID {

class ZHID_API ZHIDTools {
 public:
  // Called once per interface that could be opened and queried, in the setup service's
  // index order. keepGoing is true on entry; clearing it ends the walk after the call.
  using Callback = std::function<void(ZHidDetail detail, bool& keepGoing)>;

  // Walks every present HID interface. Exceptions of the callback (and the
  // bad_function_call of an empty one) leave the walk; nothing is caught.
  static void enumSystemHid(Callback callback);

  // The manufacturer, product and serial-number strings of the interface at path, in
  // full UTF-8; a string the device lacks is empty. False, leaving all three as they
  // were, when path cannot be opened. Prints nothing.
  static bool getPathStrings(const std::string& path, std::string& manufacturer,
                             std::string& product, std::string& serial);
  // The report layout of the interface at path (see layout.h: the host sets
  // layout.size first). False when the size is refused or path cannot be opened or
  // parsed. Prints nothing.
  static bool getPathLayout(const std::string& path, ZHidLayout& layout);
};

}  // namespace ZHID
