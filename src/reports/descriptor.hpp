// A report descriptor rebuilt from a probed layout (see reports.h for what it keeps).
#pragma once

#include "reports/report_layout.hpp"

#include <cstdint>
#include <vector>

namespace zhid::reports {

// Collections in the parser's node order, each field inside its collection, the fields of
// each kind in the parser's data-index order and each report's in bit order, padding
// where the layout has gaps. Allocates.
std::vector<std::uint8_t> writeDescriptor(const Layout& layout);

}  // namespace zhid::reports
