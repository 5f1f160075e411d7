// ZHIDTools: the walk over the machine's HID interfaces.
#pragma once

#include <zhid/console_sink.h>
#include <zhid/detail.hpp>
#include <zhid/export.h>

#include <functional>

namespace ZHID {

class ZHID_API ZHIDTools {
 public:
  // Called once per interface that could be opened and queried, in the setup service's
  // index order. keepGoing is true on entry; clearing it ends the walk after the call.
  using Callback = std::function<void(ZHidDetail detail, bool& keepGoing)>;

  // Walks every present HID interface. Exceptions of the callback (and the
  // bad_function_call of an empty one) leave the walk; nothing is caught.
  static void enumSystemHid(Callback callback);

  // Sends every later console line of the library (both interfaces) to sink instead of
  // standard output, with context; null restores standard output. Numbers keep the
  // library's stream base. Takes effect for lines begun after it returns.
  static void setConsoleSink(ZHidConsoleSink sink, void* context);
};

}  // namespace ZHID
