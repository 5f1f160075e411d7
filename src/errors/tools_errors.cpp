// The class interface's last-error queries.
#include <zhid/tools.hpp>

#include "errors/last_error.hpp"

namespace ZHID {

std::uint32_t ZHIDTools::lastErrorCode() { return zhid::lastErrorCode(); }
std::string ZHIDTools::lastErrorText() { return zhid::errorText(zhid::lastErrorCode()); }

}  // namespace ZHID
