#include "library.hpp"

#include <windows.h>

#include <cstdio>

namespace zhidtool::lib {
namespace {

LineRoute route = LineRoute::hide;

}  // namespace

// SEAM(console sink): install a sink (setConsoleSink) that drops the line, or writes it
// to standard error behind "[zhid.dll] ", or to standard output, after `route`. Until
// then the library writes every line to standard output itself.
void routeLibraryLines(LineRoute newRoute) {
  std::fflush(stdout);
  route = newRoute;
}

// SEAM(error codes): getLastErrorCode and getLastErrorText. Until then the platform's
// own last-error code of this thread, with the platform's text for it.
PlatformError lastError() {
  PlatformError error;
  error.code = GetLastError();
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      error.code, 0, text, sizeof text, nullptr);
  error.text.assign(text, length);
  while (!error.text.empty() && (error.text.back() == '\n' || error.text.back() == '\r' || error.text.back() == ' '))
    error.text.pop_back();
  return error;
}

// SEAM(device strings): ZHIDTools::getPathStrings. Until then the product name of the
// detail (each UTF-16 unit narrowed to its low byte) and no manufacturer or serial.
Strings strings(const ZHID::ZHidDetail& detail) {
  Strings found;
  found.product = detail.deviceName.c_str();
  return found;
}

// SEAM(version): getLibraryVersionString and ZHID_VERSION_STRING.
std::string libraryVersion() { return "unknown"; }
std::string toolVersion() { return ZHID_TOOL_VERSION; }

// SEAM(timed reads): ZUSBDevice::readDataTimeout. Until then a read that blocks until a
// report arrives.
ReadResult readData(ZHID::ZUSBDevice& device, std::uint8_t* buffer, std::uint32_t length,
                    std::uint32_t& read, std::uint32_t) {
  return device.readData(buffer, length, read) ? ReadResult::data : ReadResult::failed;
}

bool readsHaveTimeouts() { return false; }

}  // namespace zhidtool::lib
