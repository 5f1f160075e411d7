// Where the library's console lines go, for both interfaces.
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "console.hpp"

extern "C" void ZHID_CALL setConsoleSink(ZHidConsoleSink sink, void* context) {
  zhid::setSink(sink, context);
}

namespace ZHID {

void ZHIDTools::setConsoleSink(ZHidConsoleSink sink, void* context) { zhid::setSink(sink, context); }

}  // namespace ZHID
