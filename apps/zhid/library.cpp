#include "library.hpp"

#include <zhid/version.h>
#include <zhid/zhid.h>

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace zhidtool::lib {
// SEAM(console sink): a sink (setConsoleSink) that drops each line or writes it to
// standard error or standard output. Until then the library's lines are steered at the
// descriptor: the tool keeps a descriptor of its own on the original standard output,
// and descriptor 1, which the library's stream writes to, goes where the route says.
namespace {

struct Descriptors {
  int original = -1;  // the process's standard output
  int nul = -1;
  std::FILE* tool = nullptr;

  Descriptors() {
    std::fflush(stdout);
    original = _dup(1);
    nul = _open("NUL", _O_WRONLY);
    tool = original < 0 ? stdout : _fdopen(_dup(original), "w");
    if (tool == nullptr) tool = stdout;
  }
};

Descriptors& descriptors() {
  static Descriptors instance;
  return instance;
}

}  // namespace

void routeLibraryLines(LineRoute route) {
  Descriptors& d = descriptors();
  std::fflush(d.tool);
  std::fflush(stdout);
  const int target = route == LineRoute::hide ? d.nul : route == LineRoute::standardError ? 2 : d.original;
  if (target >= 0) _dup2(target, 1);
}

std::FILE* toolOutput() { return descriptors().tool; }

PlatformError lastError() {
  return {ZHID::ZHIDTools::lastErrorCode(), ZHID::ZHIDTools::lastErrorText()};
}

// SEAM(device strings): ZHIDTools::getPathStrings. Until then the product name of the
// detail (each UTF-16 unit narrowed to its low byte) and no manufacturer or serial.
Strings strings(const ZHID::ZHidDetail& detail) {
  Strings found;
  found.product = detail.deviceName.c_str();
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
