#include "reports.hpp"

#include "failure.hpp"
#include "names.hpp"

#include <algorithm>

namespace zhidtool {
namespace {

std::string fieldName(std::uint16_t page, std::uint16_t usage) {
  return zhiddescribe::usagePageName(page) + ": " + zhiddescribe::usageName(page, usage);
}

// Bits [offset, offset + size) of the report, least significant first; false past its end.
bool bitsAt(const std::uint8_t* bytes, std::size_t length, std::size_t offset, unsigned size, std::uint32_t& value) {
  if (size == 0 || size > 32 || offset + size > length * 8) return false;
  value = 0;
  for (unsigned i = 0; i < size; ++i) {
    const std::size_t bit = offset + i;
    value |= std::uint32_t{(bytes[bit / 8] >> (bit % 8)) & 1u} << i;
  }
  return true;
}

std::int64_t logicalValue(const ZHidReportField& field, std::uint32_t raw) {
  if (field.logicalMinimum < 0 && field.bitSize < 32 && (raw >> (field.bitSize - 1)) & 1u)
    return static_cast<std::int64_t>(raw) - (std::int64_t{1} << field.bitSize);
  if (field.logicalMinimum < 0 && field.bitSize == 32) return static_cast<std::int32_t>(raw);
  return raw;
}

bool isPadding(const ZHidReportField& field) {
  return (field.flags & ZHID_FIELD_CONSTANT) && field.usagePage == 0;
}

std::string valueText(const ZHidReportField& field, std::int64_t value) {
  const bool inRange = field.logicalMinimum > field.logicalMaximum ||
                       (value >= field.logicalMinimum && value <= field.logicalMaximum);
  if (!inRange && (field.flags & ZHID_FIELD_NULL_STATE)) return "null";
  return std::to_string(value);
}

// A value field: one line per usage of a range, else one line with all its values. A
// usage of its own is asked of the parser; several values of one usage it cannot give.
void decodeValue(const ZHidReportField& field, const std::uint8_t* bytes, std::size_t length,
                 const ReportParser* parser, std::uint8_t type, std::vector<std::string>& lines) {
  const bool ownUsages = field.isRange || field.reportCount == 1;
  std::string joined;
  for (unsigned i = 0; i < field.reportCount; ++i) {
    const auto usage = static_cast<std::uint16_t>(std::min<unsigned>(field.usageMinimum + i, field.usageMaximum));
    std::int64_t value = 0;
    if (!ownUsages || parser == nullptr || !parser->value(type, field, usage, bytes, length, value)) {
      std::uint32_t raw = 0;
      if (!bitsAt(bytes, length, field.bitOffset + std::size_t{i} * field.bitSize, field.bitSize, raw)) return;
      value = logicalValue(field, raw);
    }
    if (field.isRange) lines.push_back("  " + fieldName(field.usagePage, usage) + " = " + valueText(field, value));
    else joined += (i == 0 ? "" : " ") + valueText(field, value);
  }
  if (!field.isRange) lines.push_back("  " + fieldName(field.usagePage, field.usageMinimum) + " = " + joined);
}

std::string buttonsLine(std::uint16_t page, const std::vector<std::string>& on) {
  std::string line = "  " + zhiddescribe::usagePageName(page) + ": ";
  if (on.empty()) return line + "none";
  for (std::size_t i = 0; i < on.size(); ++i) line += (i == 0 ? "" : ", ") + on[i];
  return line;
}

// Buttons as bits: bit i is usage usageMinimum + i.
void decodeButtonBits(const ZHidReportField& field, const std::uint8_t* bytes, std::size_t length,
                      std::vector<std::string>& lines) {
  std::vector<std::string> on;
  for (unsigned i = 0; i < field.reportCount; ++i) {
    std::uint32_t bit = 0;
    if (!bitsAt(bytes, length, field.bitOffset + std::size_t{i} * field.bitSize, field.bitSize, bit)) return;
    const unsigned usage = field.usageMinimum + i;
    if (bit != 0 && usage <= field.usageMaximum)
      on.push_back(zhiddescribe::usageName(field.usagePage, static_cast<std::uint16_t>(usage)));
  }
  lines.push_back(buttonsLine(field.usagePage, on));
}

// An array of indices: records [first, last) share its bits, their usages in order make
// the list an index picks from (the first record's logical minimum picking the first).
void decodeButtonArray(const ZHidReportField* first, const ZHidReportField* last, const std::uint8_t* bytes,
                       std::size_t length, std::vector<std::string>& lines) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> usages;
  for (const ZHidReportField* record = first; record != last; ++record)
    for (unsigned usage = record->usageMinimum; usage <= record->usageMaximum; ++usage)
      usages.emplace_back(record->usagePage, static_cast<std::uint16_t>(usage));
  std::vector<std::string> on;
  for (unsigned i = 0; i < first->reportCount; ++i) {
    std::uint32_t raw = 0;
    if (!bitsAt(bytes, length, first->bitOffset + std::size_t{i} * first->bitSize, first->bitSize, raw)) return;
    const std::int64_t index = logicalValue(*first, raw) - first->logicalMinimum;
    if (index < 0 || static_cast<std::uint64_t>(index) >= usages.size()) continue;
    const auto& usage = usages[static_cast<std::size_t>(index)];
    if (usage.second != 0) on.push_back(zhiddescribe::usageName(usage.first, usage.second));  // 0: no event
  }
  lines.push_back(buttonsLine(first->usagePage, on));
}

}  // namespace

const char* reportKind(std::uint8_t type) {
  return type == ZHID_REPORT_INPUT ? "input" : type == ZHID_REPORT_OUTPUT ? "output" : "feature";
}

std::uint32_t reportLength(const std::vector<ZHidReport>& reports, std::uint8_t type, std::uint8_t id) {
  std::string ids;
  bool numbered = false, any = false;
  for (const ZHidReport& report : reports) {
    if (report.type != type) continue;
    if (report.id == id) return report.byteLength;
    any = true;
    numbered = numbered || report.id != 0;
    ids += (ids.empty() ? "" : ", ") + std::to_string(report.id);
  }
  const std::string kind = reportKind(type);
  if (!any) throw usageError("the device has no " + kind + " reports");
  const std::string has = numbered ? "its " + kind + " reports: " + ids : "its " + kind + " reports have no ID: use 0";
  throw usageError("the device has no " + kind + " report " + std::to_string(id) + " (" + has + ")");
}

std::vector<std::string> decodeReport(const std::vector<ZHidReportField>& fields, std::uint8_t type,
                                      const std::uint8_t* bytes, std::size_t length, const ReportParser* parser) {
  std::vector<std::string> lines;
  if (length == 0) return lines;
  std::vector<ZHidReportField> own;
  for (const ZHidReportField& field : fields)
    if (field.reportType == type && field.reportId == bytes[0] && !isPadding(field)) own.push_back(field);
  std::vector<std::uint16_t> pagesDone;  // button pages the parser has answered for
  for (std::size_t i = 0; i < own.size();) {
    const ZHidReportField& field = own[i];
    std::vector<std::uint16_t> on;
    if (!field.isButton) {
      decodeValue(field, bytes, length, parser, type, lines);
      ++i;
    } else if (std::find(pagesDone.begin(), pagesDone.end(), field.usagePage) != pagesDone.end()) {
      ++i;
    } else if (parser != nullptr && parser->buttonsOn(type, field.usagePage, bytes, length, on)) {
      std::vector<std::string> names;
      for (std::uint16_t usage : on) names.push_back(zhiddescribe::usageName(field.usagePage, usage));
      lines.push_back(buttonsLine(field.usagePage, names));
      pagesDone.push_back(field.usagePage);
      ++i;
    } else if (field.flags & ZHID_FIELD_VARIABLE) {
      decodeButtonBits(field, bytes, length, lines);
      ++i;
    } else {
      std::size_t end = i + 1;
      while (end < own.size() && own[end].isButton && own[end].bitOffset == field.bitOffset) ++end;
      decodeButtonArray(&own[i], own.data() + end, bytes, length, lines);
      i = end;
    }
  }
  return lines;
}

}  // namespace zhidtool
