// What the tool prints: received reports, listing lines, the listing's JSON and watch events.
#pragma once

#include "options.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace zhidtool {

// One listed interface, as the tool shows it.
struct Interface {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t version = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t inputLength = 0;  // report lengths as the platform gives them: ID byte included
  std::uint16_t outputLength = 0;
  std::uint16_t featureLength = 0;
  std::string product;  // UTF-8; empty when the device has none
  std::string manufacturer;
  std::string serial;
  std::string vendorName;  // usb.ids's name of the vendor ID; listed where manufacturer is empty
};

// Bytes as hex ("02 de ad") or decimal ("2 222 173") text; raw is not text.
std::string bytesText(const std::uint8_t* bytes, std::size_t length, Format format);

// "PATH VVVV:PPPP UUUU:UUUU in I out O feature F "product" manufacturer "..." serial "..."",
// the strings only where the device has them; without a manufacturer string,
// vendor "..." where usb.ids names the vendor ID.
std::string listingLine(const Interface& device);

// A JSON string literal of text: UTF-8 passes, control characters and bytes that are not
// UTF-8 become \u escapes (such a byte read as the code point of its value).
std::string jsonString(std::string_view text);

// One interface as a JSON object on one line; absent strings are null.
std::string jsonObject(const Interface& device);

// What a watch reports, one line each.
enum class Change { arrival, removal };

// "arrival " and the listing line, or "removal PATH".
std::string watchLine(Change change, const Interface& device);

// {"event": "arrival", and the listing's fields} or {"event": "removal", "path": PATH}.
std::string watchJson(Change change, const Interface& device);

}  // namespace zhidtool
