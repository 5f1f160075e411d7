// A device's reports as the HID parser lays them out: every capability with the bits it
// occupies, found through the parser's report calls, the constant gaps between them, and
// the length of each report per type and ID. What the descriptor rebuild, the field
// list and the by-ID transfers work from.
#pragma once

#include "platform/report_parser.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zhid::reports {

namespace pf = platform;

constexpr std::size_t kindCount = 3;
inline std::size_t kindIndex(pf::ReportKind kind) { return static_cast<std::size_t>(kind); }
inline pf::ReportKind kindAt(std::size_t index) { return static_cast<pf::ReportKind>(index); }

// A field: one capability with its bits, or constant padding (no capability).
struct Field {
  pf::ReportKind kind = pf::ReportKind::input;
  std::uint8_t reportId = 0;
  bool padding = false;
  std::uint32_t bitOffset = 0;  // from bit 0 of the report's ID byte
  std::uint16_t bitSize = 0;    // of one element
  std::uint16_t reportCount = 0;
  pf::Capability cap;           // for array buttons: logicalMin/Max as probed, bitSize set
  bool sizeMeasured = true;     // false: a one-slot array, as wide as its indices need
  std::uint32_t bits() const { return std::uint32_t{bitSize} * reportCount; }
  std::uint32_t end() const { return bitOffset + bits(); }
};

struct Report {
  pf::ReportKind kind = pf::ReportKind::input;
  std::uint8_t id = 0;
  std::uint16_t byteLength = 0;      // ID byte counted
  std::vector<std::size_t> fields;   // indices into Layout::fields, by bit offset, padding included
};

struct Layout {
  HIDP_CAPS caps{};
  std::vector<pf::LinkNode> nodes;
  std::vector<Field> fields;   // per kind: the parser's button capabilities, then its value
                               // capabilities, then the padding fields
  std::vector<Report> reports; // input, output, feature; IDs ascending
  bool numbered = false;       // reports carry IDs
  std::uint16_t kindLength(pf::ReportKind kind) const;
};

// Reads the layout of the parsed interface; nothing when the parser rejects the data.
// Allocates; throws bad_alloc when memory runs out.
std::optional<Layout> probeLayout(pf::Preparsed preparsed);

}  // namespace zhid::reports
