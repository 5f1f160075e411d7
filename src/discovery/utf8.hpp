// UTF-16 text as the HID service returns it, converted to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zhid {

// The units up to the first 0 unit (at most count) as UTF-8. Surrogate pairs become one
// code point; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(const std::uint16_t* units, std::size_t count);

}  // namespace zhid
