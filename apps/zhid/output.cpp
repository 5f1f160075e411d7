#include "output.hpp"

#include <cstdio>

namespace zhidtool {
namespace {

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
  return text;
}

std::string escapeUnit(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", value);
  return text;
}

// The length of the well-formed UTF-8 sequence at text[at], or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  unsigned minimum = 0, value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, minimum = 0x80, value = lead & 0x1Fu;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, minimum = 0x800, value = lead & 0x0Fu;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, minimum = 0x10000, value = lead & 0x07u;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  return value >= minimum && value <= 0x10FFFF && !surrogate ? length : 0;
}

// Text for a terminal line: control characters become '?'.
std::string printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

}  // namespace

std::string bytesText(const std::uint8_t* bytes, std::size_t length, Format format) {
  std::string text;
  char item[8];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(item, sizeof item, format == Format::dec ? "%u" : "%02x", static_cast<unsigned>(bytes[i]));
    if (i != 0) text += ' ';
    text += item;
  }
  return text;
}

std::string listingLine(const Interface& device) {
  std::string line = printable(device.path) + ' ' + hex4(device.vendorId) + ':' + hex4(device.productId) + ' ' +
                     hex4(device.usagePage) + ':' + hex4(device.usage) + " in " +
                     std::to_string(device.inputLength) + " out " + std::to_string(device.outputLength) +
                     " feature " + std::to_string(device.featureLength);
  if (!device.product.empty()) line += " \"" + printable(device.product) + '"';
  if (!device.manufacturer.empty()) line += " manufacturer \"" + printable(device.manufacturer) + '"';
  else if (!device.vendorName.empty()) line += " vendor \"" + printable(device.vendorName) + '"';
  if (!device.serial.empty()) line += " serial \"" + printable(device.serial) + '"';
  return line;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++at;
    } else if (c < 0x20 || c == 0x7F) {
      out += escapeUnit(c);
      ++at;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++at;
    } else if (const std::size_t length = utf8Length(text, at)) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      out += escapeUnit(c);
      ++at;
    }
  }
  return out + '"';
}

namespace {

// The listing's fields, without the braces.
std::string jsonFields(const Interface& device) {
  auto number = [](const char* name, unsigned value) {
    return std::string("\"") + name + "\": " + std::to_string(value);
  };
  auto text = [](const char* name, const std::string& value) {
    return std::string("\"") + name + "\": " + (value.empty() ? "null" : jsonString(value));
  };
  return text("path", device.path) + ", " + number("vendorId", device.vendorId) + ", " +
         number("productId", device.productId) + ", " + number("version", device.version) + ", " +
         number("usagePage", device.usagePage) + ", " + number("usage", device.usage) + ", " +
         number("inputReportLength", device.inputLength) + ", " +
         number("outputReportLength", device.outputLength) + ", " +
         number("featureReportLength", device.featureLength) + ", " + text("product", device.product) + ", " +
         text("manufacturer", device.manufacturer) + ", " + text("serialNumber", device.serial);
}

}  // namespace

std::string jsonObject(const Interface& device) { return "{" + jsonFields(device) + "}"; }

std::string watchLine(Change change, const Interface& device) {
  if (change == Change::removal) return "removal " + printable(device.path);
  return "arrival " + listingLine(device);
}

std::string watchJson(Change change, const Interface& device) {
  if (change == Change::removal) return "{\"event\": \"removal\", \"path\": " + jsonString(device.path) + "}";
  return "{\"event\": \"arrival\", " + jsonFields(device) + "}";
}

}  // namespace zhidtool
