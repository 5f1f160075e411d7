// The library calls the tool needs beyond the walk and the device object, in one place:
// the console sink, error codes, device strings, versions and timed reads.
#pragma once

#include <zhid/zhid.hpp>

#include <cstdint>
#include <string>

namespace zhidtool::lib {

// Where the library's own console lines go. The tool hides them unless --verbose
// sends them to standard error, unchanged; a --detail block goes to standard output.
enum class LineRoute { hide, standardError, standardOutput };
void routeLibraryLines(LineRoute route);

// The calling thread's last failure of a library call, code and text.
struct PlatformError {
  std::uint32_t code = 0;
  std::string text;
};
PlatformError lastError();

// The device's strings, UTF-8, empty where it has none.
struct Strings {
  std::string manufacturer;
  std::string product;
  std::string serial;
};
Strings strings(const ZHID::ZHidDetail& detail);

// The loaded zhid.dll's version, and the version of the headers the tool was built with.
std::string libraryVersion();
std::string toolVersion();

// One input report from the interrupt pipe, waiting at most timeoutMs.
enum class ReadResult { data, timedOut, failed };
ReadResult readData(ZHID::ZUSBDevice& device, std::uint8_t* buffer, std::uint32_t length,
                    std::uint32_t& read, std::uint32_t timeoutMs);

}  // namespace zhidtool::lib
