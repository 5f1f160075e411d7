#include "names.hpp"

#include "name_tables.hpp"

#include <algorithm>
#include <cstdio>

namespace zhiddescribe {
namespace {

using tables::NameEntry;

const char* find(const NameEntry* entries, std::size_t count, std::uint32_t key) {
  const NameEntry* end = entries + count;
  const NameEntry* at =
      std::lower_bound(entries, end, key, [](const NameEntry& entry, std::uint32_t k) { return entry.key < k; });
  return at != end && at->key == key ? tables::nameText + at->name : nullptr;
}

std::string hex4(const char* format, unsigned value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

constexpr std::uint16_t buttonPage = 0x09, ordinalPage = 0x0A, unicodePage = 0x10;

}  // namespace

std::string usagePageName(std::uint16_t page) {
  if (page >= 0xFF00) return hex4("Vendor-defined 0x%04x", page);
  if (const char* name = find(tables::usagePages, tables::usagePagesCount, page)) return name;
  return hex4("0x%04x", page);
}

std::string usageName(std::uint16_t page, std::uint16_t usage) {
  if (const char* name = find(tables::usages, tables::usagesCount, (std::uint32_t{page} << 16) | usage)) return name;
  // Pages whose usages are numbers rather than a list.
  if (page == buttonPage) return "Button " + std::to_string(usage);
  if (page == ordinalPage) return "Instance " + std::to_string(usage);
  if (page == unicodePage) return hex4("U+%04X", usage);
  return hex4("0x%04x", usage);
}

const char* vendorName(std::uint16_t vendorId) { return find(tables::vendors, tables::vendorsCount, vendorId); }

}  // namespace zhiddescribe
