#include "library.hpp"

#include <zhid/version.h>
#include <zhid/zhid.h>

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace zhidtool::lib {
namespace {

std::atomic<LineRoute> route{LineRoute::hide};

// Each of the library's lines, as the route says: dropped, or written unchanged.
void ZHID_CALL sink(const char* line, std::uint32_t length, void*) {
  if (route == LineRoute::hide) return;
  std::FILE* stream = route == LineRoute::standardError ? stderr : stdout;
  std::fwrite(line, 1, length, stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

void routeLibraryLines(LineRoute newRoute) {
  static const bool installed = (setConsoleSink(sink, nullptr), true);
  (void)installed;
  std::fflush(stdout);
  route = newRoute;
}

PlatformError lastError() {
  return {ZHID::ZHIDTools::lastErrorCode(), ZHID::ZHIDTools::lastErrorText()};
}

Strings strings(const ZHID::ZHidDetail& detail) {
  Strings found;
  if (!ZHID::ZHIDTools::getPathStrings(detail.devicePath, found.manufacturer, found.product, found.serial))
    found.product = detail.deviceName.c_str();  // the walk's name, where the device cannot be asked again
  return found;
}

std::string libraryVersion() { return getLibraryVersionString(); }
std::string toolVersion() { return ZHID_VERSION_STRING; }

ReadResult readData(ZHID::ZUSBDevice& device, std::uint8_t* buffer, std::uint32_t length,
                    std::uint32_t& read, std::uint32_t timeoutMs) {
  switch (device.readDataTimeout(buffer, length, read, timeoutMs)) {
    case ZHID::ZReadResult::data: return ReadResult::data;
    case ZHID::ZReadResult::timedOut: return ReadResult::timedOut;
    case ZHID::ZReadResult::failed: break;
  }
  return ReadResult::failed;
}

}  // namespace zhidtool::lib
