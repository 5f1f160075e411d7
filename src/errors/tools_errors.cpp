// The class interface's last-error queries.
#include <zhid/tools.hpp>

#include "errors/last_error.hpp"

namespace ZHID {

std::uint32_t ZHIDTools::lastErrorCode() { return zhid::lastErrorCode(); }
std::string ZHIDTools::lastErrorText() {
  const zhid::SavedError saved = zhid::saveLastError();
  std::string text = zhid::errorText(saved.code);
  zhid::restoreLastError(saved);
  return text;
}
std::uint32_t ZHIDTools::lastPlatformErrorCode() { return zhid::lastPlatformErrorCode(); }

}  // namespace ZHID
