#include "items.hpp"

#include "names.hpp"

#include <algorithm>
#include <cstdio>

namespace zhiddescribe {
namespace {

std::string hexBytes(const std::uint8_t* bytes, std::size_t length) {
  std::string text;
  char item[4];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(item, sizeof item, "%02x", static_cast<unsigned>(bytes[i]));
    if (i != 0) text += ' ';
    text += item;
  }
  return text;
}

std::string hexValue(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

// One short item, as read from the descriptor.
struct Item {
  unsigned type = 0;  // 0 main, 1 global, 2 local, 3 reserved
  unsigned tag = 0;
  unsigned size = 0;  // data bytes: 0, 1, 2 or 4
  std::uint32_t value = 0;

  std::int32_t signedValue() const {
    if (size == 1) return static_cast<std::int8_t>(value);
    if (size == 2) return static_cast<std::int16_t>(value);
    return static_cast<std::int32_t>(value);
  }
};

std::string mainFlags(unsigned tag, std::uint32_t flags) {
  std::string text = flags & 0x01 ? "Constant" : "Data";
  text += flags & 0x02 ? ", Variable" : ", Array";
  text += flags & 0x04 ? ", Relative" : ", Absolute";
  // The rest only where set: their cleared forms are what nearly every field has.
  static const char* const set[] = {"Wrap", "Nonlinear", "No Preferred State", "Null State", "Volatile",
                                    "Buffered Bytes"};
  for (unsigned bit = 3; bit <= 8; ++bit) {
    if ((flags & (1u << bit)) == 0 || (bit == 7 && tag == 0x8)) continue;  // input has no volatile bit
    text += ", ";
    text += set[bit - 3];
  }
  return text;
}

std::string collectionType(std::uint32_t type) {
  static const char* const names[] = {"Physical",        "Application", "Logical",       "Report",
                                      "Named Array",     "Usage Switch", "Usage Modifier"};
  if (type < sizeof names / sizeof names[0]) return names[type];
  if (type >= 0x80 && type <= 0xFF) return "Vendor-defined " + hexValue(type);
  return "Reserved " + hexValue(type);
}

// The state the names depend on: the usage page, with Push and Pop.
struct State {
  std::uint16_t usagePage = 0;
  std::vector<std::uint16_t> pushed;
  unsigned depth = 0;
};

// A local usage item's text: its usage named in the current page, or an extended
// usage (four bytes) with its own page.
std::string usageText(const Item& item, const State& state) {
  if (item.size == 4) {
    const auto page = static_cast<std::uint16_t>(item.value >> 16);
    return usagePageName(page) + ": " + usageName(page, static_cast<std::uint16_t>(item.value));
  }
  return usageName(state.usagePage, static_cast<std::uint16_t>(item.value));
}

std::string mainText(const Item& item, State& state) {
  switch (item.tag) {
    case 0x8: return "Input (" + mainFlags(item.tag, item.value) + ")";
    case 0x9: return "Output (" + mainFlags(item.tag, item.value) + ")";
    case 0xB: return "Feature (" + mainFlags(item.tag, item.value) + ")";
    case 0xA: return "Collection (" + collectionType(item.value) + ")";
    case 0xC: return "End Collection";
    default: (void)state; return "Reserved main item (tag " + hexValue(item.tag) + ", " + hexValue(item.value) + ")";
  }
}

std::string globalText(const Item& item, State& state) {
  const std::string number = std::to_string(item.value);
  const std::string signedNumber = std::to_string(item.signedValue());
  switch (item.tag) {
    case 0x0:
      state.usagePage = static_cast<std::uint16_t>(item.value);
      return "Usage Page (" + usagePageName(state.usagePage) + ")";
    case 0x1: return "Logical Minimum (" + signedNumber + ")";
    case 0x2: return "Logical Maximum (" + signedNumber + ")";
    case 0x3: return "Physical Minimum (" + signedNumber + ")";
    case 0x4: return "Physical Maximum (" + signedNumber + ")";
    case 0x5:  // a four-bit signed number, though some descriptors write it whole
      return "Unit Exponent (" +
             std::to_string(item.value <= 0xF ? static_cast<int>(item.value ^ 8u) - 8 : item.signedValue()) + ")";
    case 0x6: return "Unit (" + unitText(item.value) + ")";
    case 0x7: return "Report Size (" + number + ")";
    case 0x8: return "Report ID (" + number + ")";
    case 0x9: return "Report Count (" + number + ")";
    case 0xA: state.pushed.push_back(state.usagePage); return "Push";
    case 0xB:
      if (!state.pushed.empty()) {
        state.usagePage = state.pushed.back();
        state.pushed.pop_back();
      }
      return "Pop";
    default: return "Reserved global item (tag " + hexValue(item.tag) + ", " + hexValue(item.value) + ")";
  }
}

std::string localText(const Item& item, const State& state) {
  const std::string number = std::to_string(item.value);
  switch (item.tag) {
    case 0x0: return "Usage (" + usageText(item, state) + ")";
    case 0x1: return "Usage Minimum (" + usageText(item, state) + ")";
    case 0x2: return "Usage Maximum (" + usageText(item, state) + ")";
    case 0x3: return "Designator Index (" + number + ")";
    case 0x4: return "Designator Minimum (" + number + ")";
    case 0x5: return "Designator Maximum (" + number + ")";
    case 0x7: return "String Index (" + number + ")";
    case 0x8: return "String Minimum (" + number + ")";
    case 0x9: return "String Maximum (" + number + ")";
    case 0xA: return std::string("Delimiter (") + (item.value == 1 ? "Open" : item.value == 0 ? "Close" : number) + ")";
    default: return "Reserved local item (tag " + hexValue(item.tag) + ", " + hexValue(item.value) + ")";
  }
}

std::string itemText(const Item& item, State& state) {
  switch (item.type) {
    case 0: return mainText(item, state);
    case 1: return globalText(item, state);
    case 2: return localText(item, state);
    default: return "Reserved item (tag " + hexValue(item.tag) + ", " + hexValue(item.value) + ")";
  }
}

// "hex bytes" in a column, then the text indented by depth.
std::string line(const std::uint8_t* bytes, std::size_t length, unsigned depth, const std::string& text) {
  constexpr std::size_t column = 16;  // the widest short item, five bytes, and two blanks
  std::string out = hexBytes(bytes, length);
  out.append(out.size() + 2 <= column ? column - out.size() : 2, ' ');
  return out + std::string(2 * depth, ' ') + text;
}

}  // namespace

std::vector<std::string> hexLines(const std::uint8_t* bytes, std::size_t length) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < length; at += 16)
    lines.push_back(hexBytes(bytes + at, std::min<std::size_t>(16, length - at)));
  return lines;
}

std::vector<std::string> itemLines(const std::uint8_t* bytes, std::size_t length) {
  std::vector<std::string> lines;
  State state;
  for (std::size_t at = 0; at < length;) {
    const std::uint8_t prefix = bytes[at];
    const std::size_t left = length - at;
    if (prefix == 0xFE) {  // a long item: size and tag bytes, then its data
      const std::size_t size = left >= 2 ? bytes[at + 1] : 0;
      if (left < 3 || left < 3 + size) {
        lines.push_back(line(bytes + at, left, state.depth,
                             "(the descriptor ends inside this long item)"));
        break;
      }
      lines.push_back(line(bytes + at, 3 + size, state.depth,
                           "Long Item (tag " + hexValue(bytes[at + 2]) + ", " + std::to_string(size) + " bytes)"));
      at += 3 + size;
      continue;
    }
    Item item;
    item.size = (prefix & 3u) == 3u ? 4u : prefix & 3u;
    item.type = (prefix >> 2) & 3u;
    item.tag = prefix >> 4;
    if (left < 1 + item.size) {
      lines.push_back(line(bytes + at, left, state.depth,
                           "(the descriptor ends inside this item: it needs " + std::to_string(1 + item.size) +
                               " bytes, " + std::to_string(left) + " are left)"));
      break;
    }
    for (unsigned i = 0; i < item.size; ++i) item.value |= std::uint32_t{bytes[at + 1 + i]} << (8 * i);
    const bool ends = item.type == 0 && item.tag == 0xC;
    std::string text = itemText(item, state);
    if (ends && state.depth == 0) text += " (no collection is open)";
    if (ends && state.depth > 0) --state.depth;
    lines.push_back(line(bytes + at, 1 + item.size, state.depth, text));
    if (item.type == 0 && item.tag == 0xA) ++state.depth;
    at += 1 + item.size;
  }
  return lines;
}

std::string unitText(std::uint32_t unit) {
  if (unit == 0) return "None";
  static const char* const systems[] = {"None", "SI Linear", "SI Rotation", "English Linear", "English Rotation"};
  // Each quantity's unit in the four systems; its exponent is a signed nibble.
  static const char* const quantities[6][4] = {
      {"cm", "rad", "in", "deg"}, {"g", "g", "slug", "slug"}, {"s", "s", "s", "s"},
      {"K", "K", "F", "F"},       {"A", "A", "A", "A"},       {"cd", "cd", "cd", "cd"}};
  const unsigned system = unit & 0xFu;
  if (system == 0 || system > 4 || (unit >> 28) != 0) return hexValue(unit);
  std::string text;
  for (unsigned q = 0; q < 6; ++q) {
    const unsigned nibble = (unit >> (4 * (q + 1))) & 0xFu;
    if (nibble == 0) continue;
    const int exponent = static_cast<int>(nibble ^ 8u) - 8;
    text += text.empty() ? "" : " ";
    text += quantities[q][system - 1];
    if (exponent != 1) text += "^" + std::to_string(exponent);
  }
  return std::string(systems[system]) + ": " + (text.empty() ? "no quantity" : text);
}

}  // namespace zhiddescribe
