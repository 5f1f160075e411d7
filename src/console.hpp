// The library's console lines: one message a line, each ended and flushed.
#pragma once

#include <iostream>
#include <string_view>

namespace zhid {

inline std::ostream& console() { return std::cout; }

inline void printLine(std::string_view text) { console() << text << std::endl; }

}  // namespace zhid
