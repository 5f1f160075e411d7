#include "numbers.hpp"

#include "failure.hpp"

#include <cctype>
#include <optional>

namespace zhidtool {
namespace {

int digitValue(char c, int base) {
  const unsigned char u = static_cast<unsigned char>(c);
  int value = -1;
  if (std::isdigit(u)) value = c - '0';
  else if (base == 16 && std::isxdigit(u)) value = std::tolower(u) - 'a' + 10;
  return value < base ? value : -1;
}

// The value of text, capped just above limit so that long inputs cannot wrap; empty
// when text is not a number.
std::optional<std::uint64_t> valueOf(std::string_view text, std::uint64_t limit) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = digitValue(c, base);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > limit) value = limit + 1;
  }
  return value;
}

bool isSeparator(char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); }

}  // namespace

std::uint32_t parseNumber(std::string_view text, std::uint32_t min, std::uint32_t max,
                          std::string_view what) {
  const std::string label(what);
  const std::optional<std::uint64_t> value = valueOf(text, max);
  if (!value)
    throw usageError(label + ": bad number '" + std::string(text) + "' (decimal, or hex with 0x)");
  if (*value < min || *value > max)
    throw usageError(label + ": " + std::string(text) + " is out of range (" + std::to_string(min) +
                     " to " + std::to_string(max) + ")");
  return static_cast<std::uint32_t>(*value);
}

std::vector<std::uint8_t> parseByteList(const std::vector<std::string>& arguments) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& argument : arguments) {
    std::size_t at = 0;
    while (at < argument.size()) {
      if (isSeparator(argument[at])) {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < argument.size() && !isSeparator(argument[end])) ++end;
      const std::string what = "byte " + std::to_string(bytes.size() + 1);
      bytes.push_back(static_cast<std::uint8_t>(
          parseNumber(std::string_view(argument).substr(at, end - at), 0, 255, what)));
      at = end;
    }
  }
  return bytes;
}

}  // namespace zhidtool
