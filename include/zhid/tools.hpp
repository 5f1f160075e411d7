// ZHIDTools: the walk over the machine's HID interfaces.
#pragma once

#include <zhid/detail.hpp>
#include <zhid/errors.h>
#include <zhid/export.h>

#include <cstdint>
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

  // The calling thread's last error code after a failed call of the library (class or
  // flat): the platform's code of the failed step, or a ZHID_ERROR_* refusal code.
  static std::uint32_t lastErrorCode();
  // Its text, UTF-8: the platform's message (English where the system has it) or the
  // library's fixed English text; empty when the platform has none for the code.
  static std::string lastErrorText();
};

}  // namespace ZHID
