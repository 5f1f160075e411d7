#include "discovery/utf8.hpp"

namespace zhid {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool isHigh(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append(std::string& text, char32_t c) {
  auto byte = [&text](char32_t b) { text.push_back(static_cast<char>(b)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string utf8FromUtf16(const std::uint16_t* units, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && units[i] != 0; ++i) {
    const std::uint16_t unit = units[i];
    if (isHigh(unit) && i + 1 < count && isLow(units[i + 1])) {
      append(text, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (isHigh(unit) || isLow(unit)) {
      append(text, replacement);
    } else {
      append(text, unit);
    }
  }
  return text;
}

}  // namespace zhid
