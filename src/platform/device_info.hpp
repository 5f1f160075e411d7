// Platform operations for what a device tells about itself beyond the detail record:
// its strings and the report IDs of its button and value capabilities.
#pragma once

#include "platform/platform.hpp"

#include <cstdint>

namespace zhid::platform {

enum class StringKind { manufacturer, product, serialNumber };

// The device's string as UTF-16 units into a buffer of bytes bytes, which the caller
// zeroes: a terminator follows only where there is room. Does not block beyond the query.
// False when the device has no such string or the query fails, with the platform's code
// recorded as the thread's last error; the buffer may then hold anything the service
// left there.
bool getDeviceString(Handle handle, StringKind kind, void* buffer, std::uint32_t bytes);

enum class ReportKind { input, output, feature };

// The ReportID of each button (value) capability of one kind of report, in the parser's
// order. length: in, the capacity of ids; out, how many IDs were stored (at most the
// capacity: a short buffer keeps the first ones; 0 when the query failed). Returns the
// parser's status. Works on the preparsed data alone, no I/O.
std::uint32_t getButtonReportIds(Preparsed preparsed, ReportKind kind, std::uint8_t* ids,
                                 std::uint16_t& length);
std::uint32_t getValueReportIds(Preparsed preparsed, ReportKind kind, std::uint8_t* ids,
                                std::uint16_t& length);

}  // namespace zhid::platform
