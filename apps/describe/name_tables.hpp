// The tables make_names.py makes from usb.ids: sorted by key, each name an offset into
// nameText.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zhiddescribe::tables {

struct NameEntry {
  std::uint32_t key;   // a page; (page << 16) | usage; a vendor ID
  std::uint32_t name;  // offset of its terminated name in nameText
};

extern const char nameText[];
extern const NameEntry usagePages[];
extern const std::size_t usagePagesCount;
extern const NameEntry usages[];
extern const std::size_t usagesCount;
extern const NameEntry vendors[];
extern const std::size_t vendorsCount;

}  // namespace zhiddescribe::tables
