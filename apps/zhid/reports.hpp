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

// The HID parser's reading of a report, where the tool has a running device: it knows
// what a field list cannot say exactly (an array's index slots and their logical range).
class ReportParser {
 public:
  virtual ~ReportParser() = default;
  // The buttons of usagePage that are on in the report, in the parser's order.
  virtual bool buttonsOn(std::uint8_t type, std::uint16_t usagePage, const std::uint8_t* bytes, std::size_t length,
                         std::vector<std::uint16_t>& usages) const = 0;
  // The logical value of one usage of a value field.
  virtual bool value(std::uint8_t type, const ZHidReportField& field, std::uint16_t usage, const std::uint8_t* bytes,
                     std::size_t length, std::int64_t& value) const = 0;
};

// Each field of the report in bytes (of `type`, its ID in byte 0, 0 on a device without
// report IDs), one line each; padding is left out:
//   "  Generic Desktop Controls: Direction-X = -3"     a value (signed where its logical
//                                                      minimum is negative; "null" out of range
//                                                      where it has a null state)
//   "  Vendor-defined 0xff00: 0x0012 = 239 1 2 3"      several values of one usage
//   "  Buttons: Button 1 (Primary), Button 3"          buttons that are on, or "none"
// With a parser, buttons come from it, one line per usage page, and values of one usage
// each; the rest, and whatever the parser cannot read, from the fields' bit positions
// (one line per button field).
std::vector<std::string> decodeReport(const std::vector<ZHidReportField>& fields, std::uint8_t type,
                                      const std::uint8_t* bytes, std::size_t length,
                                      const ReportParser* parser = nullptr);

}  // namespace zhidtool
