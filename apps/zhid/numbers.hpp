// Numbers and byte lists of the command line: decimal, or hexadecimal after 0x.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zhidtool {

// The value of text, between min and max; a usage Failure naming `what` otherwise.
std::uint32_t parseNumber(std::string_view text, std::uint32_t min, std::uint32_t max,
                          std::string_view what);

// Bytes from arguments that each hold one or more numbers separated by commas or
// blanks ("1 2", "1,2", "0x01, 0x02"). A bad item names its position, from 1.
std::vector<std::uint8_t> parseByteList(const std::vector<std::string>& arguments);

}  // namespace zhidtool
