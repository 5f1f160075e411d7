// A report descriptor as text, for people: its bytes in hex, or one item a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zhiddescribe {

// The bytes in hex, 16 a line: "05 01 09 02 a1 01 ...".
std::vector<std::string> hexLines(const std::uint8_t* bytes, std::size_t length);

// One line an item: its bytes in hex, then the item indented by the collections open
// around it, with usage page and usage names, signed ranges, decoded units and flags:
//   "05 01           Usage Page (Generic Desktop Controls)"
//   "a1 01           Collection (Application)"
//   "09 30             Usage (X)"
// An End Collection with none open says so; a descriptor that ends inside an item ends
// with a line saying so.
std::vector<std::string> itemLines(const std::uint8_t* bytes, std::size_t length);

// The text of a unit item's value: "None", "SI Linear: cm", "SI Linear: cm^2 g s^-2",
// or "0x..." for a system that is not one of the four.
std::string unitText(std::uint32_t unit);

}  // namespace zhiddescribe
