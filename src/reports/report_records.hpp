// The public records of a probed layout, and the layout of an interface by its path.
#pragma once

#include <zhid/reports.h>

#include "reports/report_layout.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zhid::reports {

// Opens path for queries and probes it. Nothing when it cannot be opened (the platform's
// code recorded) or parsed (ZHID_ERROR_NOT_FOUND recorded). Allocates.
std::optional<Layout> layoutOfPath(const std::string& path);
// As layoutOfPath on an open handle.
std::optional<Layout> layoutOfHandle(pf::Handle handle);

std::vector<ZHidReport> reportRecords(const Layout& layout);
// In report order, each report's fields by bit offset.
std::vector<ZHidReportField> fieldRecords(const Layout& layout);

// Copies records into a host's array whose first record's size gives the stride; *count
// the number of records. False with ZHID_ERROR_BAD_LENGTH for a stride below this
// version's record or a capacity below the count (the first capacity records written).
template <typename Record>
bool deliverRecords(const std::vector<Record>& records, Record* array, std::uint32_t capacity,
                    std::uint32_t* count);

}  // namespace zhid::reports
