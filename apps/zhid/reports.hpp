// A device's reports by type and ID, as the library lists them: the length of each,
// the refusal of one the device does not have, and a report's fields by name and value.
#pragma once

#include <zhid/reports.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zhidtool {

// "input", "output" or "feature".
const char* reportKind(std::uint8_t type);

// The length of report `id` of `type` (ZHID_REPORT_*), its ID byte counted. A usage
// Failure where the device has no such report, saying which it has:
//   "the device has no feature reports"
//   "the device has no feature report 9 (its feature reports: 3, 4)"
//   "the device has no feature report 1 (its feature reports have no ID: use 0)"
std::uint32_t reportLength(const std::vector<ZHidReport>& reports, std::uint8_t type, std::uint8_t id);

// Each field of the report in bytes (of `type`, its ID in byte 0, 0 on a device without
// report IDs), one line each, from the fields' bit positions; padding is left out:
//   "  Generic Desktop Controls: Direction-X = -3"     a value (signed where its logical
//                                                      minimum is negative; "null" out of range
//                                                      where it has a null state)
//   "  Vendor-defined 0xff00: 0x0012 = 239 1 2 3"      several values of one usage
//   "  Buttons: Button 1 (Primary), Button 3"          buttons that are on, or "none"
std::vector<std::string> decodeReport(const std::vector<ZHidReportField>& fields, std::uint8_t type,
                                      const std::uint8_t* bytes, std::size_t length);

}  // namespace zhidtool
