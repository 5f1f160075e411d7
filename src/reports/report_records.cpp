#include "reports/report_records.hpp"

#include "errors/last_error.hpp"
#include "platform/handles.hpp"

#include <algorithm>
#include <cstring>

namespace zhid::reports {

namespace {

std::uint8_t typeOf(pf::ReportKind kind) { return static_cast<std::uint8_t>(kindIndex(kind)); }

ZHidReportField fieldRecord(const Layout& layout, const Field& f) {
  ZHidReportField r{};
  r.size = sizeof r;
  r.reportType = typeOf(f.kind);
  r.reportId = f.reportId;
  r.isButton = f.cap.isButton ? 1 : 0;
  r.isRange = f.cap.isRange ? 1 : 0;
  r.bitOffset = f.bitOffset;
  r.bitSize = f.bitSize;
  r.reportCount = f.reportCount;
  r.flags = f.cap.bitField;
  if (f.padding) return r;
  const pf::Capability& c = f.cap;
  r.usagePage = c.usagePage;
  r.usageMinimum = c.usageMin;
  r.usageMaximum = c.usageMax;
  r.logicalMinimum = c.isButton && (c.bitField & 0x02) != 0 ? 0 : c.logicalMin;
  r.logicalMaximum = c.isButton && (c.bitField & 0x02) != 0 ? 1 : c.logicalMax;
  r.physicalMinimum = c.physicalMin;
  r.physicalMaximum = c.physicalMax;
  r.unit = c.units;
  const std::uint32_t exponent = c.unitsExp & 0x0F;
  r.unitExponent = static_cast<std::int8_t>(exponent >= 8 ? static_cast<int>(exponent) - 16 : static_cast<int>(exponent));
  r.linkCollection = c.linkCollection;
  r.dataIndexMinimum = c.dataIndexMin;
  r.dataIndexMaximum = c.dataIndexMax;
  r.stringMinimum = c.stringMin;
  r.stringMaximum = c.stringMax;
  r.designatorMinimum = c.designatorMin;
  r.designatorMaximum = c.designatorMax;
  // The path from the top-level collection down to the field's own.
  std::vector<std::size_t> chain;
  for (std::size_t node = c.linkCollection; node < layout.nodes.size() && chain.size() <= layout.nodes.size();
       node = layout.nodes[node].parent) {
    chain.push_back(node);
    if (node == 0) break;
  }
  std::reverse(chain.begin(), chain.end());
  r.collectionDepth = static_cast<std::uint8_t>(std::min<std::size_t>(chain.size(), 255));
  for (std::size_t i = 0; i < chain.size() && i < ZHID_COLLECTION_DEPTH; ++i) {
    const pf::LinkNode& n = layout.nodes[chain[i]];
    r.path[i] = ZHidCollection{n.type, n.usagePage, n.usage};
  }
  return r;
}

}  // namespace

std::optional<Layout> layoutOfHandle(pf::Handle handle) {
  pf::Preparsed raw = nullptr;
  if (!pf::getPreparsedData(handle, raw)) return std::nullopt;
  const pf::UniquePreparsed preparsed(raw);
  std::optional<Layout> layout = probeLayout(preparsed.get());
  if (!layout) setLastError(ZHID_ERROR_NOT_FOUND);
  return layout;
}

std::optional<Layout> layoutOfPath(const std::string& path) {
  const pf::UniqueHandle handle(pf::open(path, pf::accessQuery, pf::flagsNone));
  if (!handle.valid()) return std::nullopt;
  return layoutOfHandle(handle.get());
}

std::vector<ZHidReport> reportRecords(const Layout& layout) {
  std::vector<ZHidReport> records;
  for (const Report& report : layout.reports)
    records.push_back(ZHidReport{sizeof(ZHidReport), typeOf(report.kind), report.id, report.byteLength,
                                 static_cast<std::uint16_t>(report.fields.size()), 0});
  return records;
}

std::vector<ZHidReportField> fieldRecords(const Layout& layout) {
  std::vector<ZHidReportField> records;
  for (const Report& report : layout.reports)
    for (std::size_t i : report.fields) records.push_back(fieldRecord(layout, layout.fields[i]));
  return records;
}

template <typename Record>
bool deliverRecords(const std::vector<Record>& records, Record* array, std::uint32_t capacity,
                    std::uint32_t* count) {
  if (count == nullptr) return refuse(ZHID_ERROR_NULL_POINTER);
  if (capacity != 0 && array == nullptr) return refuse(ZHID_ERROR_NULL_POINTER);
  std::uint32_t stride = sizeof(Record);
  if (capacity != 0) {
    std::memcpy(&stride, array, sizeof stride);
    if (stride < sizeof(Record)) return refuse(ZHID_ERROR_BAD_LENGTH);
  }
  *count = static_cast<std::uint32_t>(records.size());
  auto* bytes = reinterpret_cast<unsigned char*>(array);
  const std::size_t n = std::min<std::size_t>(capacity, records.size());
  for (std::size_t i = 0; i < n; ++i) std::memcpy(bytes + i * stride, &records[i], sizeof(Record));
  if (capacity < records.size()) return refuse(ZHID_ERROR_BAD_LENGTH);
  return true;
}

template bool deliverRecords<ZHidReport>(const std::vector<ZHidReport>&, ZHidReport*, std::uint32_t,
                                         std::uint32_t*);
template bool deliverRecords<ZHidReportField>(const std::vector<ZHidReportField>&, ZHidReportField*,
                                              std::uint32_t, std::uint32_t*);

}  // namespace zhid::reports
