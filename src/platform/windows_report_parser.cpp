// The HID parser's collection nodes, capabilities and report calls.
#include "platform/report_parser.hpp"

#include <windows.h>
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace zhid::platform {

static_assert(sizeof(HIDP_LINK_COLLECTION_NODE) == 16 + sizeof(void*));

namespace {

HIDP_REPORT_TYPE reportType(ReportKind kind) {
  switch (kind) {
    case ReportKind::input: return HidP_Input;
    case ReportKind::output: return HidP_Output;
    case ReportKind::feature: break;
  }
  return HidP_Feature;
}

PHIDP_PREPARSED_DATA parsed(Preparsed preparsed) { return static_cast<PHIDP_PREPARSED_DATA>(preparsed); }

std::uint32_t status(NTSTATUS value) { return static_cast<std::uint32_t>(value); }

// What button and value capabilities share, in the same places of both records.
template <typename Caps>
void copyCommon(const Caps& from, Capability& to) {
  to.reportId = from.ReportID;
  to.usagePage = from.UsagePage;
  to.bitField = from.BitField;
  to.linkCollection = from.LinkCollection;
  to.linkUsage = from.LinkUsage;
  to.linkUsagePage = from.LinkUsagePage;
  to.isAlias = from.IsAlias != 0;
  to.isRange = from.IsRange != 0;
  to.isStringRange = from.IsStringRange != 0;
  to.isDesignatorRange = from.IsDesignatorRange != 0;
  to.isAbsolute = from.IsAbsolute != 0;
  if (from.IsRange) {
    to.usageMin = from.Range.UsageMin;
    to.usageMax = from.Range.UsageMax;
    to.dataIndexMin = from.Range.DataIndexMin;
    to.dataIndexMax = from.Range.DataIndexMax;
  } else {
    to.usageMin = to.usageMax = from.NotRange.Usage;
    to.dataIndexMin = to.dataIndexMax = from.NotRange.DataIndex;
  }
  // The string and designator halves of the union are laid out alike either way.
  to.stringMin = from.Range.StringMin;
  to.stringMax = from.IsStringRange ? from.Range.StringMax : from.Range.StringMin;
  to.designatorMin = from.Range.DesignatorMin;
  to.designatorMax = from.IsDesignatorRange ? from.Range.DesignatorMax : from.Range.DesignatorMin;
}

template <typename Caps, typename Query, typename Convert>
std::uint32_t queryCaps(Query query, Convert convert, Capability* caps, std::uint16_t& length) {
  std::vector<Caps> raw(std::max<std::uint16_t>(length, 1));
  USHORT count = length;
  const std::uint32_t result = status(query(raw.data(), &count));
  const bool filled = result == status(HIDP_STATUS_SUCCESS) || result == status(HIDP_STATUS_BUFFER_TOO_SMALL);
  const std::uint16_t kept = filled ? std::min<std::uint16_t>(count, length) : 0;
  for (std::uint16_t i = 0; i < kept; ++i) {
    caps[i] = Capability{};
    copyCommon(raw[i], caps[i]);
    convert(raw[i], caps[i]);
  }
  length = kept;
  return result;
}

}  // namespace

std::uint32_t getLinkNodes(Preparsed preparsed, LinkNode* nodes, std::uint32_t& length) {
  std::vector<HIDP_LINK_COLLECTION_NODE> raw(std::max<std::uint32_t>(length, 1));
  ULONG count = length;
  const std::uint32_t result = status(HidP_GetLinkCollectionNodes(raw.data(), &count, parsed(preparsed)));
  const std::uint32_t kept = std::min<std::uint32_t>(count, length);
  for (std::uint32_t i = 0; i < kept; ++i) {
    const HIDP_LINK_COLLECTION_NODE& n = raw[i];
    nodes[i] = LinkNode{n.LinkUsage, n.LinkUsagePage, n.Parent, n.NumberOfChildren, n.NextSibling,
                        n.FirstChild, static_cast<std::uint8_t>(n.CollectionType), n.IsAlias != 0};
  }
  length = count;
  return result;
}

std::uint32_t getButtonCaps(Preparsed preparsed, ReportKind kind, Capability* caps,
                            std::uint16_t& length) {
  return queryCaps<HIDP_BUTTON_CAPS>(
      [&](HIDP_BUTTON_CAPS* raw, USHORT* count) {
        return HidP_GetButtonCaps(reportType(kind), raw, count, parsed(preparsed));
      },
      [](const HIDP_BUTTON_CAPS& raw, Capability& cap) {
        cap.isButton = true;
        // The documented record has its report count in the first two reserved bytes,
        // which this system's headers do not name.
        std::uint16_t reportCount = 0;
        std::memcpy(&reportCount, &raw.Reserved[0], sizeof reportCount);
        cap.reportCount = reportCount;
      },
      caps, length);
}

std::uint32_t getValueCaps(Preparsed preparsed, ReportKind kind, Capability* caps,
                           std::uint16_t& length) {
  return queryCaps<HIDP_VALUE_CAPS>(
      [&](HIDP_VALUE_CAPS* raw, USHORT* count) {
        return HidP_GetValueCaps(reportType(kind), raw, count, parsed(preparsed));
      },
      [](const HIDP_VALUE_CAPS& raw, Capability& cap) {
        cap.hasNull = raw.HasNull != 0;
        cap.bitSize = raw.BitSize;
        cap.reportCount = raw.ReportCount;
        cap.unitsExp = raw.UnitsExp;
        cap.units = raw.Units;
        cap.logicalMin = raw.LogicalMin;
        cap.logicalMax = raw.LogicalMax;
        cap.physicalMin = raw.PhysicalMin;
        cap.physicalMax = raw.PhysicalMax;
      },
      caps, length);
}

std::uint32_t initializeReport(Preparsed preparsed, ReportKind kind, std::uint8_t reportId,
                               void* report, std::uint32_t length) {
  return status(HidP_InitializeReportForID(reportType(kind), reportId, parsed(preparsed),
                                           static_cast<PCHAR>(report), length));
}

std::uint32_t setUsages(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                        std::uint16_t link, const std::uint16_t* usages, std::uint32_t& count,
                        void* report, std::uint32_t length) {
  ULONG n = count;
  const std::uint32_t result =
      status(HidP_SetUsages(reportType(kind), usagePage, link, const_cast<PUSAGE>(usages), &n,
                            parsed(preparsed), static_cast<PCHAR>(report), length));
  count = n;
  return result;
}

std::uint32_t unsetUsages(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                          std::uint16_t link, const std::uint16_t* usages, std::uint32_t& count,
                          void* report, std::uint32_t length) {
  ULONG n = count;
  const std::uint32_t result =
      status(HidP_UnsetUsages(reportType(kind), usagePage, link, const_cast<PUSAGE>(usages), &n,
                              parsed(preparsed), static_cast<PCHAR>(report), length));
  count = n;
  return result;
}

std::uint32_t getUsages(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                        std::uint16_t link, std::uint16_t* usages, std::uint32_t& count,
                        const void* report, std::uint32_t length) {
  ULONG n = count;
  const std::uint32_t result =
      status(HidP_GetUsages(reportType(kind), usagePage, link, usages, &n, parsed(preparsed),
                            static_cast<PCHAR>(const_cast<void*>(report)), length));
  count = n;
  return result;
}

std::uint32_t setUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                            std::uint16_t link, std::uint16_t usage, std::uint32_t value,
                            void* report, std::uint32_t length) {
  return status(HidP_SetUsageValue(reportType(kind), usagePage, link, usage, value,
                                   parsed(preparsed), static_cast<PCHAR>(report), length));
}

std::uint32_t getUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                            std::uint16_t link, std::uint16_t usage, std::uint32_t& value,
                            const void* report, std::uint32_t length) {
  ULONG v = 0;
  const std::uint32_t result =
      status(HidP_GetUsageValue(reportType(kind), usagePage, link, usage, &v, parsed(preparsed),
                                static_cast<PCHAR>(const_cast<void*>(report)), length));
  value = v;
  return result;
}

std::uint32_t setScaledUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                                  std::uint16_t link, std::uint16_t usage, std::int32_t value,
                                  void* report, std::uint32_t length) {
  return status(HidP_SetScaledUsageValue(reportType(kind), usagePage, link, usage, value,
                                         parsed(preparsed), static_cast<PCHAR>(report), length));
}

std::uint32_t getScaledUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                                  std::uint16_t link, std::uint16_t usage, std::int32_t& value,
                                  const void* report, std::uint32_t length) {
  LONG v = 0;
  const std::uint32_t result = status(
      HidP_GetScaledUsageValue(reportType(kind), usagePage, link, usage, &v, parsed(preparsed),
                               static_cast<PCHAR>(const_cast<void*>(report)), length));
  value = v;
  return result;
}

std::uint32_t setUsageValueArray(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                                 std::uint16_t link, std::uint16_t usage, const void* values,
                                 std::uint16_t bytes, void* report, std::uint32_t length) {
  return status(HidP_SetUsageValueArray(reportType(kind), usagePage, link, usage,
                                        static_cast<PCHAR>(const_cast<void*>(values)), bytes,
                                        parsed(preparsed), static_cast<PCHAR>(report), length));
}

}  // namespace zhid::platform
