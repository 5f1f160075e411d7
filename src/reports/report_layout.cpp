// Finding each capability's bits: it is set in a zeroed report through the parser's own
// report calls, and the bits that changed are its place. The preparsed data's internal
// layout is never read: it is undocumented and differs between systems.
#include "reports/report_layout.hpp"

#include <algorithm>
#include <map>
#include <tuple>

namespace zhid::reports {

namespace {

constexpr std::uint32_t noBit = 0xFFFFFFFF;
constexpr std::size_t maxElements = 256;  // of an array probed

struct Span {
  std::uint32_t low = noBit;
  std::uint32_t high = 0;
  bool empty() const { return low == noBit; }
};

// The bits set in report (byte 0, the ID, left out).
Span setBits(const std::vector<std::uint8_t>& report, std::uint32_t from = 8) {
  Span span;
  for (std::uint32_t bit = from; bit < report.size() * 8; ++bit)
    if (report[bit / 8] >> (bit % 8) & 1) {
      if (span.empty()) span.low = bit;
      span.high = bit;
    }
  return span;
}

std::uint32_t readBits(const std::vector<std::uint8_t>& report, std::uint32_t offset, std::uint32_t count) {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < count && i < 32 && offset + i < report.size() * 8; ++i)
    value |= std::uint32_t{static_cast<std::uint32_t>(report[(offset + i) / 8] >> ((offset + i) % 8)) & 1u} << i;
  return value;
}

std::uint32_t bitLength(std::uint32_t value) {
  std::uint32_t bits = 0;
  while (value != 0) {
    ++bits;
    value >>= 1;
  }
  return bits;
}

class Prober {
 public:
  Prober(pf::Preparsed preparsed, pf::ReportKind kind, std::uint16_t length)
      : preparsed_(preparsed), kind_(kind), report_(length) {}

  std::vector<std::uint8_t>& fresh(std::uint8_t id) {
    std::fill(report_.begin(), report_.end(), 0);
    report_[0] = id;
    return report_;
  }

  void setButton(const pf::Capability& cap, const std::vector<std::uint16_t>& usages) {
    std::uint32_t count = static_cast<std::uint32_t>(usages.size());
    pf::setUsages(preparsed_, kind_, cap.usagePage, cap.linkCollection, usages.data(), count,
                  report_.data(), static_cast<std::uint32_t>(report_.size()));
  }

  bool setButtonChecked(const pf::Capability& cap, std::uint16_t usage) {
    std::uint32_t count = 1;
    return pf::setUsages(preparsed_, kind_, cap.usagePage, cap.linkCollection, &usage, count, report_.data(),
                         static_cast<std::uint32_t>(report_.size())) == pf::statusSuccess;
  }

  // A single usage's bits in a fresh report.
  Span buttonBits(const pf::Capability& cap, std::uint16_t usage) {
    fresh(cap.reportId);
    setButton(cap, {usage});
    return setBits(report_);
  }

  void setValue(const pf::Capability& cap, std::uint16_t usage) {
    const std::uint32_t mask = cap.bitSize >= 32 ? 0xFFFFFFFFu : (1u << cap.bitSize) - 1;
    pf::setUsageValue(preparsed_, kind_, cap.usagePage, cap.linkCollection, usage, mask,
                      report_.data(), static_cast<std::uint32_t>(report_.size()));
  }

  void setValueArray(const pf::Capability& cap) {
    const std::size_t bytes = (std::size_t{cap.bitSize} * cap.reportCount + 7) / 8;
    const std::vector<std::uint8_t> ones(bytes, 0xFF);
    pf::setUsageValueArray(preparsed_, kind_, cap.usagePage, cap.linkCollection, cap.usageMin,
                           ones.data(), static_cast<std::uint16_t>(bytes), report_.data(),
                           static_cast<std::uint32_t>(report_.size()));
  }

  const std::vector<std::uint8_t>& report() const { return report_; }

 private:
  pf::Preparsed preparsed_;
  pf::ReportKind kind_;
  std::vector<std::uint8_t> report_;
};

std::optional<Field> probeValue(Prober& prober, const pf::Capability& cap, pf::ReportKind kind) {
  prober.fresh(cap.reportId);
  if (cap.isRange) {
    for (std::uint32_t usage = cap.usageMin; usage <= cap.usageMax; ++usage)
      if (usage != 0) prober.setValue(cap, static_cast<std::uint16_t>(usage));
  } else if (cap.usageMin == 0) {
    return std::nullopt;  // usage 0 cannot be set safely
  } else if (cap.reportCount > 1) {
    prober.setValueArray(cap);
  } else {
    prober.setValue(cap, cap.usageMin);
  }
  const Span span = setBits(prober.report());
  if (span.empty()) return std::nullopt;
  Field field{kind, cap.reportId, false, span.low, cap.bitSize, cap.reportCount, cap};
  return field;
}

std::optional<Field> probeVariableButtons(Prober& prober, const pf::Capability& cap, pf::ReportKind kind) {
  prober.fresh(cap.reportId);
  for (std::uint32_t usage = cap.usageMin; usage <= cap.usageMax; ++usage)
    if (usage != 0) prober.setButton(cap, {static_cast<std::uint16_t>(usage)});
  const Span span = setBits(prober.report());
  if (span.empty()) return std::nullopt;
  const std::uint16_t count =
      cap.reportCount != 0 ? cap.reportCount : static_cast<std::uint16_t>(span.high - span.low + 1);
  Field field{kind, cap.reportId, false, span.low, 1, count, cap};
  return field;
}

// An array's element 0 holds a usage's index: the lowest bit of an odd index is the
// field's first bit. Usages set one after another fill the elements in turn, until the
// parser refuses one: their number is the count, and where a second odd index lands
// gives the elements' size. The logical range is that of the indices the parser writes.
std::optional<Field> probeArray(Prober& prober, const pf::Capability& cap, pf::ReportKind kind) {
  const std::uint16_t first = cap.usageMin == 0 ? 1 : cap.usageMin;
  if (first > cap.usageMax || cap.usageMax == 0) return std::nullopt;
  std::uint32_t offset = noBit;
  std::uint16_t odd = 0;
  for (std::uint32_t usage = first; usage <= cap.usageMax && usage <= first + 1u; ++usage) {
    const Span span = prober.buttonBits(cap, static_cast<std::uint16_t>(usage));
    if (!span.empty() && span.low < offset) {
      offset = span.low;
      odd = static_cast<std::uint16_t>(usage);
    }
  }
  if (offset == noBit) return std::nullopt;
  prober.buttonBits(cap, odd);
  const std::uint32_t oddIndex = readBits(prober.report(), offset, 32);
  Field field{kind, cap.reportId, false, offset, 0, 1, cap};
  field.cap.logicalMin = static_cast<std::int32_t>(oddIndex) - (odd - cap.usageMin);
  field.cap.logicalMax = field.cap.logicalMin + (cap.usageMax - cap.usageMin);

  // Odd indices first, so that each new element shows its first bit; then the others.
  std::vector<std::uint16_t> order;
  for (std::uint32_t u = odd; u <= cap.usageMax && order.size() < maxElements; u += 2)
    order.push_back(static_cast<std::uint16_t>(u));
  for (std::uint32_t u = first; u <= cap.usageMax && order.size() < maxElements; ++u)
    if ((u - odd) % 2 != 0) order.push_back(static_cast<std::uint16_t>(u));
  prober.fresh(cap.reportId);
  std::uint32_t count = 0;
  std::uint32_t secondStart = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::vector<std::uint8_t> before = prober.report();
    if (!prober.setButtonChecked(cap, order[i])) break;
    if (prober.report() == before) break;  // no element left for it
    ++count;
    if (count == 2 && (order[i] - odd) % 2 == 0) {
      for (std::uint32_t bit = offset + 1; bit < before.size() * 8; ++bit)
        if (!(before[bit / 8] >> (bit % 8) & 1) && (prober.report()[bit / 8] >> (bit % 8) & 1)) {
          secondStart = bit;
          break;
        }
    }
  }
  field.reportCount = static_cast<std::uint16_t>(std::max<std::uint32_t>(count, 1));
  std::uint32_t size = secondStart > offset ? secondStart - offset : 0;
  if (size == 0) {
    size = std::max<std::uint32_t>(bitLength(static_cast<std::uint32_t>(field.cap.logicalMax)), 1);
    field.sizeMeasured = false;
  }
  field.bitSize = static_cast<std::uint16_t>(size);
  return field;
}

std::optional<Field> probeButton(Prober& prober, const pf::Capability& cap, pf::ReportKind kind) {
  return (cap.bitField & 0x02) != 0 ? probeVariableButtons(prober, cap, kind) : probeArray(prober, cap, kind);
}

// One array's capabilities share their bits: the index range runs on across them.
void joinArrays(std::vector<Field>& fields) {
  std::map<std::tuple<std::uint8_t, std::uint32_t>, std::int32_t> lowest;
  for (const Field& f : fields)
    if (f.cap.isButton && (f.cap.bitField & 0x02) == 0) {
      auto key = std::make_tuple(f.reportId, f.bitOffset);
      auto [it, added] = lowest.emplace(key, f.cap.logicalMin);
      if (!added) it->second = std::min(it->second, f.cap.logicalMin);
    }
  std::map<std::tuple<std::uint8_t, std::uint32_t>, std::pair<std::int32_t, std::uint16_t>> joined;
  std::map<std::tuple<std::uint8_t, std::uint32_t>, std::uint16_t> counts;
  std::map<std::tuple<std::uint8_t, std::uint32_t>, bool> measured;
  for (const Field& f : fields)
    if (f.cap.isButton && (f.cap.bitField & 0x02) == 0) {
      auto key = std::make_tuple(f.reportId, f.bitOffset);
      auto& [maxIndex, size] = joined[key];
      maxIndex = std::max(maxIndex, f.cap.logicalMax);
      size = std::max(size, f.bitSize);
      counts[key] = std::max(counts[key], f.reportCount);
      if (f.sizeMeasured) measured[key] = true;
    }
  for (Field& f : fields)
    if (f.cap.isButton && (f.cap.bitField & 0x02) == 0) {
      auto key = std::make_tuple(f.reportId, f.bitOffset);
      f.cap.logicalMin = lowest[key];
      f.cap.logicalMax = joined[key].first;
      f.bitSize = joined[key].second;
      f.reportCount = counts[key];
      f.sizeMeasured = measured[key];
    }
}

// A one-slot array is at least as wide as its indices need; the bits after it up to the
// next field or byte boundary are taken as its own, not as padding: a slot narrower than
// the byte it starts in is rare, and the parser cannot tell the two apart.
void widenSingleSlots(std::vector<Field>& fields, const std::vector<std::size_t>& sorted) {
  for (std::size_t i : sorted) {
    Field& f = fields[i];
    if (f.sizeMeasured || f.reportCount != 1) continue;
    std::uint32_t to = (f.end() + 7) / 8 * 8;
    for (std::size_t j : sorted)
      if (fields[j].bitOffset > f.bitOffset) to = std::min(to, fields[j].bitOffset);
    if (to > f.end()) f.bitSize = static_cast<std::uint16_t>(to - f.bitOffset);
  }
}

std::vector<pf::Capability> capsOf(pf::Preparsed preparsed, pf::ReportKind kind, std::uint16_t count,
                                   bool buttons) {
  std::vector<pf::Capability> caps(count);
  std::uint16_t length = count;
  if (count != 0) (buttons ? pf::getButtonCaps : pf::getValueCaps)(preparsed, kind, caps.data(), length);
  caps.resize(length);
  return caps;
}

// Reports of one kind from its fields: gaps become padding, the longest report is padded
// to the kind's length.
void addReports(Layout& layout, pf::ReportKind kind, std::size_t firstField) {
  const std::uint16_t length = layout.kindLength(kind);
  std::map<std::uint8_t, std::vector<std::size_t>> byId;
  for (std::size_t i = firstField; i < layout.fields.size(); ++i) byId[layout.fields[i].reportId].push_back(i);
  if (byId.empty() && length > 1 && !layout.numbered) byId[0];  // a report of padding only
  if (byId.empty()) return;
  std::uint8_t longest = byId.begin()->first;
  std::uint32_t longestEnd = 0;
  std::map<std::uint8_t, std::uint32_t> ends;
  for (auto& [id, indices] : byId) {
    std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
      return layout.fields[a].bitOffset < layout.fields[b].bitOffset;
    });
    widenSingleSlots(layout.fields, indices);
    std::uint32_t end = 8;
    for (std::size_t i : indices) end = std::max(end, layout.fields[i].end());
    ends[id] = end;
    if (end > longestEnd) {
      longestEnd = end;
      longest = id;
    }
  }
  for (auto& [reportId, indices] : byId) {
    const std::uint8_t id = reportId;  // a lambda cannot capture a structured binding
    Report report{kind, id, 0, {}};
    std::uint32_t cursor = 8;
    auto pad = [&](std::uint32_t to) {
      Field gap{kind, id, true, cursor, static_cast<std::uint16_t>(to - cursor), 1, {}};
      gap.cap.reportId = id;
      gap.cap.bitField = 0x01;
      layout.fields.push_back(gap);
      report.fields.push_back(layout.fields.size() - 1);
      cursor = to;
    };
    for (std::size_t i : indices) {
      const std::uint32_t offset = layout.fields[i].bitOffset;
      if (offset > cursor) pad(offset);
      report.fields.push_back(i);
      cursor = std::max(cursor, layout.fields[i].end());
    }
    const std::uint32_t bytes = id == longest ? std::max<std::uint32_t>(length, (cursor + 7) / 8) : (cursor + 7) / 8;
    if (id == longest && bytes * 8 > cursor) pad(bytes * 8);
    report.byteLength = static_cast<std::uint16_t>(bytes);
    layout.reports.push_back(std::move(report));
  }
}

}  // namespace

std::uint16_t Layout::kindLength(pf::ReportKind kind) const {
  switch (kind) {
    case pf::ReportKind::input: return caps.InputReportByteLength;
    case pf::ReportKind::output: return caps.OutputReportByteLength;
    case pf::ReportKind::feature: break;
  }
  return caps.FeatureReportByteLength;
}

std::optional<Layout> probeLayout(pf::Preparsed preparsed) {
  Layout layout;
  if (pf::getCaps(preparsed, layout.caps) == pf::statusInvalidPreparsedData) return std::nullopt;
  std::uint32_t nodeCount = std::max<std::uint32_t>(layout.caps.NumberLinkCollectionNodes, 1);
  layout.nodes.resize(nodeCount);
  if (pf::getLinkNodes(preparsed, layout.nodes.data(), nodeCount) != pf::statusSuccess) return std::nullopt;
  layout.nodes.resize(std::min<std::size_t>(nodeCount, layout.nodes.size()));

  const std::uint16_t buttonCounts[] = {layout.caps.NumberInputButtonCaps, layout.caps.NumberOutputButtonCaps,
                                        layout.caps.NumberFeatureButtonCaps};
  const std::uint16_t valueCounts[] = {layout.caps.NumberInputValueCaps, layout.caps.NumberOutputValueCaps,
                                       layout.caps.NumberFeatureValueCaps};
  std::vector<pf::Capability> caps[kindCount][2];
  for (std::size_t k = 0; k < kindCount; ++k) {
    caps[k][0] = capsOf(preparsed, kindAt(k), buttonCounts[k], true);
    caps[k][1] = capsOf(preparsed, kindAt(k), valueCounts[k], false);
    for (const auto& list : caps[k])
      for (const pf::Capability& cap : list) layout.numbered = layout.numbered || cap.reportId != 0;
  }
  for (std::size_t k = 0; k < kindCount; ++k) {
    const pf::ReportKind kind = kindAt(k);
    const std::size_t first = layout.fields.size();
    if (layout.kindLength(kind) != 0) {
      Prober prober(preparsed, kind, layout.kindLength(kind));
      std::vector<Field> found;
      for (const pf::Capability& cap : caps[k][0])
        if (auto field = probeButton(prober, cap, kind)) found.push_back(*field);
      joinArrays(found);
      for (const pf::Capability& cap : caps[k][1])
        if (auto field = probeValue(prober, cap, kind)) found.push_back(*field);
      layout.fields.insert(layout.fields.end(), found.begin(), found.end());
    }
    addReports(layout, kind, first);
  }
  return layout;
}

}  // namespace zhid::reports
