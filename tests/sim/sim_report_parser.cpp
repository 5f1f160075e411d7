// The simulated parser's collection nodes, capabilities and report calls over the
// fields a test declares: enough of the real parser's rules to find bits by setting them.
#include "sim_platform.hpp"

#include <algorithm>
#include <cstring>

namespace zhid::platform {

namespace {

// Returned when length differs from the kind's report length in either direction: a longer buffer
// is refused as well as a shorter one.
constexpr std::uint32_t statusInvalidReportLength = 0xC0110003;
constexpr std::uint32_t statusIncompatibleReportId = 0xC011000A;
constexpr std::uint32_t statusValueOutOfRange = 0xC0110008;

// Bit 1 of bitField is HID's Variable flag. A button field with 0x02 set holds one bit per usage;
// with it clear, each element holds the index of a pressed usage, 0 meaning an empty slot. Value
// fields never count as arrays here, whatever their flags.
bool isArray(const sim::Field& f) { return f.cap.isButton && (f.cap.bitField & 0x02) == 0; }

// The opaque pointer is the address of the Device itself, so calls read its fields as they stand
// now. It is dereferenced unchecked, so it must point to a live Device.
const sim::Device& deviceOf(Preparsed preparsed) { return *static_cast<const sim::Device*>(preparsed); }

std::uint16_t kindLength(const sim::Device& d, ReportKind kind) {
  switch (kind) {
    case ReportKind::input: return d.caps.InputReportByteLength;
    case ReportKind::output: return d.caps.OutputReportByteLength;
    case ReportKind::feature: break;
  }
  return d.caps.FeatureReportByteLength;
}

// Writes value least significant bit first, with offset counted from the report's first byte, the
// ID. For example, offset 12, bits 4 and value 0xA set bits 13 and 15, which makes the upper half
// of byte 1 0xA.
void putBits(void* report, std::uint32_t offset, std::uint32_t bits, std::uint32_t value) {
  auto* bytes = static_cast<std::uint8_t*>(report);
  for (std::uint32_t i = 0; i < bits; ++i) {
    const std::uint32_t at = offset + i;
    const auto mask = static_cast<std::uint8_t>(1u << (at % 8));
    // Zero bits are cleared rather than skipped, so a new value fully replaces the old one. The i
    // < 32 test keeps the shift defined; a wider field gets zeros above bit 31.
    if (i < 32 && (value >> i & 1)) bytes[at / 8] |= mask;
    else bytes[at / 8] &= static_cast<std::uint8_t>(~mask);
  }
}

// The reverse of putBits. The result is not sign-extended, which is left to the caller, and bits
// past the 32nd are not read.
std::uint32_t takeBits(const void* report, std::uint32_t offset, std::uint32_t bits) {
  const auto* bytes = static_cast<const std::uint8_t*>(report);
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < bits && i < 32; ++i)
    value |= static_cast<std::uint32_t>(bytes[(offset + i) / 8] >> ((offset + i) % 8) & 1) << i;
  return value;
}

// The field of kind with the usage in report's ID; statusIncompatibleReportId where the
// usage is only in other reports.
template <typename Match>
std::uint32_t findField(const sim::Device& d, ReportKind kind, std::uint16_t page, std::uint16_t link,
                        std::uint16_t usage, const void* report, std::uint32_t length, Match match,
                        const sim::Field*& found) {
  // Comes before the ID byte is read, so a buffer of the wrong size is not touched.
  if (length != kindLength(d, kind)) return statusInvalidReportLength;
  const std::uint8_t id = *static_cast<const std::uint8_t*>(report);
  bool elsewhere = false;
  for (const sim::Field& f : d.fields)
    // A variable field's usages name its elements: one past its count is in no report.
    if (f.kind == kind && match(f) && f.cap.usagePage == page && usage >= f.cap.usageMin &&
        usage <= f.cap.usageMax && (link == 0 || link == f.cap.linkCollection) &&
        (isArray(f) || usage - f.cap.usageMin < f.count)) {
      if (f.cap.reportId != id) {
        // The search goes on, since a later field may carry the same usage under the wanted ID.
        // Among fields that fit, the first declared wins.
        elsewhere = true;
        continue;
      }
      found = &f;
      return statusSuccess;
    }
  return elsewhere ? statusIncompatibleReportId : statusUsageNotFound;
}

// Predicates for the Match parameters. They keep the two sorts of field apart: asking for a
// button's usage through a value call finds nothing.
auto values = [](const sim::Field& f) { return !f.cap.isButton; };
auto buttons = [](const sim::Field& f) { return f.cap.isButton; };

// Handles usages one by one, each with its own field lookup, so one call may span several fields.
// There is no rollback: on failure the usages before the failing one stay changed in the report.
std::uint32_t changeUsages(Preparsed preparsed, ReportKind kind, std::uint16_t page, std::uint16_t link,
                           const std::uint16_t* usages, std::uint32_t& count, void* report,
                           std::uint32_t length, bool on) {
  const sim::Device& d = deviceOf(preparsed);
  for (std::uint32_t i = 0; i < count; ++i) {
    const sim::Field* f = nullptr;
    const std::uint32_t status = findField(d, kind, page, link, usages[i], report, length, buttons, f);
    if (status != statusSuccess) {
      // Tells the caller how many usages were handled, which is also the index of the one that
      // failed. On success count keeps its value.
      count = i;
      return status;
    }
    if (!isArray(*f)) {
      putBits(report, f->bitOffset + (usages[i] - f->cap.usageMin), 1, on ? 1 : 0);
      continue;
    }
    // Array elements hold an index, not the usage. With logicalMin 1 and usageMin 0x10, usage 0x12
    // is stored as 1 + 2 = 3.
    const auto index = static_cast<std::uint32_t>(f->cap.logicalMin + (usages[i] - f->cap.usageMin));
    bool placed = false;
    for (std::uint16_t e = 0; e < f->count && !placed; ++e) {
      const std::uint32_t at = f->bitOffset + std::uint32_t{e} * f->elementBits;
      const std::uint32_t held = takeBits(report, at, f->elementBits);
      // Setting takes the first empty slot without looking for the index elsewhere, so a usage set
      // twice fills two slots. Unsetting clears the first slot that holds the index, and succeeds
      // with no change if none does.
      placed = on ? held == 0 : held == index;
      if (placed && on) putBits(report, at, f->elementBits, index);
      if (placed && !on) putBits(report, at, f->elementBits, 0);
    }
    if (on && !placed) {  // every slot taken, as the parser says it
      count = i;
      return statusBufferTooSmall;
    }
  }
  return statusSuccess;
}

// length is the capacity of caps on entry and the number written on return. Fields beyond the
// capacity are left out and the status is still success.
template <typename Match>
std::uint32_t capsOf(Preparsed preparsed, ReportKind kind, Match match, Capability* caps, std::uint16_t& length) {
  const sim::Device& d = deviceOf(preparsed);
  if (d.invalidPreparsed) {
    length = 0;
    return statusInvalidPreparsedData;
  }
  std::uint16_t n = 0;
  for (const sim::Field& f : d.fields)
    if (f.kind == kind && match(f) && n < length) {
      caps[n] = f.cap;
      caps[n].isButton = f.cap.isButton;
      caps[n].reportCount = isArray(f) ? 0 : f.count;  // as Wine's parser: no count for arrays
      // A value's size comes from the declared element width, the same one the bit calls use, so
      // the reported capability matches the report layout.
      if (!f.cap.isButton) caps[n].bitSize = f.elementBits;
      ++n;
    }
  length = n;
  return statusSuccess;
}

}  // namespace

std::uint32_t getLinkNodes(Preparsed preparsed, LinkNode* nodes, std::uint32_t& length) {
  const sim::Device& d = deviceOf(preparsed);
  std::vector<LinkNode> all = d.linkNodes;
  // A device that declares no nodes still gets a single root made from its top-level usage, so
  // callers find at least one collection.
  if (all.empty()) all.push_back(LinkNode{d.caps.Usage, d.caps.UsagePage, 0, 0, 0, 0, 1, false});
  std::copy_n(all.begin(), std::min<std::size_t>(all.size(), length), nodes);
  // Decided before length is overwritten with the full node count. A caller with too small a
  // buffer gets the nodes that fit and the size to ask for next.
  const bool fits = all.size() <= length;
  length = static_cast<std::uint32_t>(all.size());
  return fits ? statusSuccess : statusBufferTooSmall;
}

std::uint32_t getButtonCaps(Preparsed preparsed, ReportKind kind, Capability* caps, std::uint16_t& length) {
  return capsOf(preparsed, kind, buttons, caps, length);
}

std::uint32_t getValueCaps(Preparsed preparsed, ReportKind kind, Capability* caps, std::uint16_t& length) {
  return capsOf(preparsed, kind, values, caps, length);
}

std::uint32_t initializeReport(Preparsed preparsed, ReportKind kind, std::uint8_t reportId, void* report,
                               std::uint32_t length) {
  if (length != kindLength(deviceOf(preparsed), kind)) return statusInvalidReportLength;
  // The ID goes in after the clearing, which would otherwise erase it. The later calls compare
  // this first byte with a field's reportId.
  std::memset(report, 0, length);
  *static_cast<std::uint8_t*>(report) = reportId;
  return statusSuccess;
}

std::uint32_t setUsages(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage, std::uint16_t link,
                        const std::uint16_t* usages, std::uint32_t& count, void* report, std::uint32_t length) {
  return changeUsages(preparsed, kind, usagePage, link, usages, count, report, length, true);
}

std::uint32_t unsetUsages(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage, std::uint16_t link,
                          const std::uint16_t* usages, std::uint32_t& count, void* report, std::uint32_t length) {
  return changeUsages(preparsed, kind, usagePage, link, usages, count, report, length, false);
}

// Collects the pressed usages of every matching button field in declaration order. Unlike
// findField, it gives no error when the page or report ID matches no field: the result is success
// with count 0.
std::uint32_t getUsages(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage, std::uint16_t link,
                        std::uint16_t* usages, std::uint32_t& count, const void* report, std::uint32_t length) {
  const sim::Device& d = deviceOf(preparsed);
  if (length != kindLength(d, kind)) return statusInvalidReportLength;
  const std::uint8_t id = *static_cast<const std::uint8_t*>(report);
  std::vector<std::uint16_t> on;
  for (const sim::Field& f : d.fields) {
    if (f.kind != kind || !f.cap.isButton || f.cap.usagePage != usagePage || f.cap.reportId != id ||
        (link != 0 && link != f.cap.linkCollection))
      continue;
    if (!isArray(f)) {
      // The 32-bit counter can step past a usageMax of 0xffff, where a 16-bit one would wrap to 0.
      // The count test stops at the last declared bit when the usage range is longer than that.
      for (std::uint32_t u = f.cap.usageMin; u <= f.cap.usageMax && u - f.cap.usageMin < f.count; ++u)
        if (takeBits(report, f.bitOffset + (u - f.cap.usageMin), 1)) on.push_back(static_cast<std::uint16_t>(u));
      continue;
    }
    for (std::uint16_t e = 0; e < f.count; ++e) {
      const auto index = static_cast<std::int32_t>(takeBits(report, f.bitOffset + std::uint32_t{e} * f.elementBits, f.elementBits));
      // Undoes the index made in changeUsages: with logicalMin 1 and usageMin 0x10, index 3 gives
      // 0x12. Signed arithmetic lets an index below logicalMin land under usageMin, where the next
      // test drops it.
      const std::int32_t usage = f.cap.usageMin + (index - f.cap.logicalMin);
      if (index != 0 && usage >= f.cap.usageMin && usage <= f.cap.usageMax) on.push_back(static_cast<std::uint16_t>(usage));
    }
  }
  const bool fits = on.size() <= count;
  std::copy_n(on.begin(), std::min<std::size_t>(on.size(), count), usages);
  count = static_cast<std::uint32_t>(on.size());
  return fits ? statusSuccess : statusBufferTooSmall;
}

std::uint32_t setUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage, std::uint16_t link,
                            std::uint16_t usage, std::uint32_t value, void* report, std::uint32_t length) {
  const sim::Field* f = nullptr;
  const std::uint32_t status = findField(deviceOf(preparsed), kind, usagePage, link, usage, report, length, values, f);
  if (status != statusSuccess) return status;
  // Neighbouring usages share a field as consecutive elements: with 8-bit elements and usageMin
  // 0x30, usage 0x31 starts 8 bits in. The value is not checked against the logical range, and its
  // bits above the element width are dropped.
  putBits(report, f->bitOffset + std::uint32_t{f->elementBits} * (usage - f->cap.usageMin), f->elementBits, value);
  return statusSuccess;
}

std::uint32_t getUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage, std::uint16_t link,
                            std::uint16_t usage, std::uint32_t& value, const void* report, std::uint32_t length) {
  const sim::Field* f = nullptr;
  const std::uint32_t status = findField(deviceOf(preparsed), kind, usagePage, link, usage, report, length, values, f);
  if (status != statusSuccess) return status;
  value = takeBits(report, f->bitOffset + std::uint32_t{f->elementBits} * (usage - f->cap.usageMin), f->elementBits);
  return statusSuccess;
}

std::uint32_t setScaledUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage, std::uint16_t link,
                                  std::uint16_t usage, std::int32_t value, void* report, std::uint32_t length) {
  const sim::Field* f = nullptr;
  const std::uint32_t status = findField(deviceOf(preparsed), kind, usagePage, link, usage, report, length, values, f);
  if (status != statusSuccess) return status;
  const Capability& c = f->cap;
  // Equal physical limits would make the division below divide by zero, so such a field cannot be
  // scaled.
  if (c.physicalMax == c.physicalMin || value < c.physicalMin || value > c.physicalMax) return statusValueOutOfRange;
  // Multiplies in 64 bits before dividing, to keep precision. Logical 0 to 255 with physical 0 to
  // 100 turns 50 into 12750 / 100 = 127, the fraction cut off; getScaledUsageValue reads that back
  // as 49.
  const std::int64_t logical = c.logicalMin + (std::int64_t{value} - c.physicalMin) * (c.logicalMax - c.logicalMin) /
                                                  (c.physicalMax - c.physicalMin);
  putBits(report, f->bitOffset, f->elementBits, static_cast<std::uint32_t>(logical));
  return statusSuccess;
}

std::uint32_t getScaledUsageValue(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage, std::uint16_t link,
                                  std::uint16_t usage, std::int32_t& value, const void* report, std::uint32_t length) {
  const sim::Field* f = nullptr;
  const std::uint32_t status = findField(deviceOf(preparsed), kind, usagePage, link, usage, report, length, values, f);
  if (status != statusSuccess) return status;
  const Capability& c = f->cap;
  std::int64_t raw = takeBits(report, f->bitOffset, f->elementBits);
  // Sign-extends only fields whose logical range goes below zero: 0x81 in 8 bits is 129 - 256 =
  // -127, while a field starting at 0 keeps 129. The 64-bit type leaves room for the shift by 32
  // that a 32-bit element needs.
  if (c.logicalMin < 0 && (raw >> (f->elementBits - 1) & 1)) raw -= std::int64_t{1} << f->elementBits;
  if (c.physicalMax == c.physicalMin || raw < c.logicalMin || raw > c.logicalMax) return statusValueOutOfRange;
  value = static_cast<std::int32_t>(c.physicalMin + (raw - c.logicalMin) * (c.physicalMax - c.physicalMin) /
                                                        (c.logicalMax - c.logicalMin));
  return statusSuccess;
}

std::uint32_t setUsageValueArray(Preparsed preparsed, ReportKind kind, std::uint16_t usagePage, std::uint16_t link,
                                 std::uint16_t usage, const void* values, std::uint16_t bytes, void* report,
                                 std::uint32_t length) {
  const sim::Field* f = nullptr;
  const std::uint32_t status =
      findField(deviceOf(preparsed), kind, usagePage, link, usage, report, length, zhid::platform::values, f);
  if (status != statusSuccess) return status;
  // The whole field is copied as one packed run of bits, so elements need not be byte-sized. Three
  // 10-bit elements make 30 bits and need 4 bytes; spare input bits are ignored.
  const std::uint32_t bits = std::uint32_t{f->elementBits} * f->count;
  if (bytes * 8u < bits) return statusBufferTooSmall;
  for (std::uint32_t i = 0; i < bits; ++i)
    putBits(report, f->bitOffset + i, 1, takeBits(values, i, 1));
  return statusSuccess;
}

}  // namespace zhid::platform
