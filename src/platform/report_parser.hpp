// Platform operations of the HID parser beyond the capability counts: the link collection
// nodes, the whole button and value capabilities of each kind of report, and the report
// calls that read and write fields in a report buffer. All work on the preparsed data and
// the caller's buffer alone: no I/O, no blocking, nothing recorded as the thread's last
// error (a status is the result).
#pragma once

#include "platform/device_info.hpp"
#include "platform/platform.hpp"

#include <cstdint>

namespace zhid::platform {

constexpr std::uint32_t statusBufferTooSmall = 0xC0110007;  // HIDP_STATUS_BUFFER_TOO_SMALL
constexpr std::uint32_t statusUsageNotFound = 0xC0110004;   // HIDP_STATUS_USAGE_NOT_FOUND

// One collection node as the parser numbers them (node 0: the top-level collection).
struct LinkNode {
  std::uint16_t usage = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t parent = 0;
  std::uint16_t childCount = 0;
  std::uint16_t nextSibling = 0;
  std::uint16_t firstChild = 0;
  std::uint8_t type = 0;
  bool isAlias = false;
};

// A button or value capability with every field the descriptor determines. Button
// capabilities have no bit size or ranges of their own: bitSize 0, logical and physical
// 0, units 0; reportCount is the parser's where it gives one, else 0.
struct Capability {
  bool isButton = false;
  std::uint8_t reportId = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t bitField = 0;
  std::uint16_t linkCollection = 0;
  std::uint16_t linkUsage = 0;
  std::uint16_t linkUsagePage = 0;
  bool isAlias = false;
  bool isRange = false;
  bool isStringRange = false;
  bool isDesignatorRange = false;
  bool isAbsolute = false;
  bool hasNull = false;
  std::uint16_t bitSize = 0;
  std::uint16_t reportCount = 0;
  std::uint32_t unitsExp = 0;
  std::uint32_t units = 0;
  std::int32_t logicalMin = 0;
  std::int32_t logicalMax = 0;
  std::int32_t physicalMin = 0;
  std::int32_t physicalMax = 0;
  std::uint16_t usageMin = 0;  // Usage where not a range; then usageMax is the same
  std::uint16_t usageMax = 0;
  std::uint16_t stringMin = 0;
  std::uint16_t stringMax = 0;
  std::uint16_t designatorMin = 0;
  std::uint16_t designatorMax = 0;
  std::uint16_t dataIndexMin = 0;
  std::uint16_t dataIndexMax = 0;
};

// length: in, the capacity of nodes; out, the parser's count (also when the capacity was
// too small, then statusBufferTooSmall and the first length nodes stored). Returns the
// parser's status.
std::uint32_t getLinkNodes(Preparsed preparsed, LinkNode* nodes, std::uint32_t& length);
// The capabilities of one kind of report in the parser's order. length: in, the capacity
// of caps; out, how many were stored (0 when the query failed). Returns the parser's
// status.
std::uint32_t getButtonCaps(Preparsed preparsed, ReportKind kind, Capability* caps,
                            std::uint16_t& length);
std::uint32_t getValueCaps(Preparsed preparsed, ReportKind kind, Capability* caps,
                           std::uint16_t& length);

// The report calls, on a report of the kind's length (HIDP_CAPS) whose byte 0 is its ID.
// Each returns the parser's status. Never pass usage 0: the parser may write outside the
// report for it; the library refuses it before these calls.
std::uint32_t initializeReport(Preparsed preparsed, ReportKind kind, std::uint8_t reportId,
                               void* report, std::uint32_t length);
// count: in, how many usages; out, the parser's count (for getUsages, how many are on,
// also when the capacity was too small).
std::uint32_t setUsages(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                        std::uint16_t link, const std::uint16_t* usages, std::uint32_t& count,
                        void* report, std::uint32_t length);
std::uint32_t unsetUsages(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                          std::uint16_t link, const std::uint16_t* usages, std::uint32_t& count,
                          void* report, std::uint32_t length);
std::uint32_t getUsages(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                        std::uint16_t link, std::uint16_t* usages, std::uint32_t& count,
                        const void* report, std::uint32_t length);
std::uint32_t setUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                            std::uint16_t link, std::uint16_t usage, std::uint32_t value,
                            void* report, std::uint32_t length);
std::uint32_t getUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                            std::uint16_t link, std::uint16_t usage, std::uint32_t& value,
                            const void* report, std::uint32_t length);
std::uint32_t setScaledUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                                  std::uint16_t link, std::uint16_t usage, std::int32_t value,
                                  void* report, std::uint32_t length);
std::uint32_t getScaledUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                                  std::uint16_t link, std::uint16_t usage, std::int32_t& value,
                                  const void* report, std::uint32_t length);
// Sets every element of a value array (bytes: its bit size times count, rounded up).
std::uint32_t setUsageValueArray(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage,
                                 std::uint16_t link, std::uint16_t usage, const void* values,
                                 std::uint16_t bytes, void* report, std::uint32_t length);

}  // namespace zhid::platform
