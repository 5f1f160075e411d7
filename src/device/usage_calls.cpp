// ZUSBDevice: fields of a report in the host's buffer, by usage, through the parser's
// report calls on the data kept since the start.
#include <zhid/device.hpp>

#include "boundary.hpp"
#include "errors/last_error.hpp"
#include "reports/device_reports.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ZHID {

namespace pf = zhid::platform;
namespace rp = zhid::reports;

namespace {

constexpr std::uint32_t statusIncompatibleReportId = 0xC011000A;
constexpr std::uint32_t statusReportDoesNotExist = 0xC0110010;

// A report of the host's, seen by the parser at its kind's length: the host's buffer
// itself where it is long enough, else a zero-padded copy written back on success.
class ParserView {
 public:
  ParserView(const std::uint8_t* report, std::uint32_t length, std::uint32_t kindLength)
      : host_(const_cast<std::uint8_t*>(report)), length_(length), kindLength_(kindLength) {
    if (length_ < kindLength_) {
      copy_.assign(kindLength_, 0);
      std::memcpy(copy_.data(), report, length_);
    }
  }
  std::uint8_t* data() { return copy_.empty() ? host_ : copy_.data(); }
  std::uint32_t size() const { return kindLength_; }
  void writeBack() {
    if (!copy_.empty()) std::memcpy(host_, copy_.data(), length_);
  }

 private:
  std::uint8_t* host_;
  std::uint32_t length_, kindLength_;
  std::vector<std::uint8_t> copy_;
};

bool refuseStatus(std::uint32_t status) {
  if (status == pf::statusUsageNotFound || status == statusIncompatibleReportId ||
      status == statusReportDoesNotExist)
    return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
  return zhid::refuse(status);
}

std::uint16_t collectionArgument(std::uint16_t linkCollection) {
  // 0 asks the parser for any collection.
  return linkCollection == ZHID_ANY_COLLECTION ? 0 : linkCollection;
}

// Checks a call on a report buffer; the kept reports, or null with the refusal recorded.
const rp::DeviceReports* checked(const ZUSBDevice& device, std::uint8_t reportType, const std::uint8_t* report,
                                 std::uint32_t length) {
  if (!device.isWork()) return zhid::refuse(ZHID_ERROR_NOT_RUNNING), nullptr;
  if (reportType > 2) return zhid::refuse(ZHID_ERROR_BAD_ARGUMENT), nullptr;
  if (report == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER), nullptr;
  const rp::DeviceReports* reports = rp::find(&device);
  if (reports == nullptr || length == 0 || reports->lengths[reportType][report[0]] == 0)
    return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT), nullptr;
  if (length < reports->lengths[reportType][report[0]]) return zhid::refuse(ZHID_ERROR_BAD_LENGTH), nullptr;
  return reports;
}

const pf::Capability* valueCap(const rp::DeviceReports& reports, std::uint8_t reportType, std::uint8_t id,
                               std::uint16_t page, std::uint16_t link, std::uint16_t usage) {
  for (const pf::Capability& cap : reports.valueCaps[reportType])
    if (cap.reportId == id && cap.usagePage == page && usage >= cap.usageMin && usage <= cap.usageMax &&
        (link == ZHID_ANY_COLLECTION || link == cap.linkCollection))
      return &cap;
  return nullptr;
}

pf::ReportKind kindOf(std::uint8_t reportType) { return static_cast<pf::ReportKind>(reportType); }

// A get leaves the host's buffer alone; a set or an initialization writes it back.
enum class Access { read, write };

template <typename Call>
bool onReport(const rp::DeviceReports& reports, std::uint8_t reportType, const std::uint8_t* report,
              std::uint32_t length, Access access, Call call) {
  return zhid::contained(false, [&] {
    ParserView view(report, length, reports.kindLength(reportType));
    const std::uint32_t status = call(view.data(), view.size());
    if (status != pf::statusSuccess) return refuseStatus(status);
    if (access == Access::write) view.writeBack();
    return true;
  });
}

bool changeUsages(const ZUSBDevice& device, bool on, std::uint8_t reportType, std::uint16_t usagePage,
                  std::uint16_t linkCollection, const std::vector<std::uint16_t>& usages, std::uint8_t* report,
                  std::uint32_t length) {
  const rp::DeviceReports* reports = checked(device, reportType, report, length);
  if (reports == nullptr) return false;
  if (std::find(usages.begin(), usages.end(), 0) != usages.end()) return zhid::refuse(ZHID_ERROR_BAD_ARGUMENT);
  if (usages.empty()) return true;
  return onReport(*reports, reportType, report, length, Access::write, [&](std::uint8_t* data, std::uint32_t size) {
    std::uint32_t count = static_cast<std::uint32_t>(usages.size());
    return (on ? pf::setUsages : pf::unsetUsages)(reports->preparsed, kindOf(reportType), usagePage,
                                                  collectionArgument(linkCollection), usages.data(), count,
                                                  data, size);
  });
}

}  // namespace

bool ZUSBDevice::initializeReport(std::uint8_t reportType, std::uint8_t reportID, std::uint8_t* buffer,
                                  std::uint32_t capacity, std::uint32_t& length) const {
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (reportType > 2) return zhid::refuse(ZHID_ERROR_BAD_ARGUMENT);
  const rp::DeviceReports* reports = rp::find(this);
  const std::uint32_t held = reports ? reports->lengths[reportType][reportID] : 0;
  if (held == 0) return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
  length = held;
  if (capacity < held) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  if (buffer == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return onReport(*reports, reportType, buffer, held, Access::write, [&](std::uint8_t* data, std::uint32_t size) {
    return pf::initializeReport(reports->preparsed, kindOf(reportType), reportID, data, size);
  });
}

bool ZUSBDevice::getUsageValue(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                               std::uint16_t usage, const std::uint8_t* report, std::uint32_t length,
                               std::int64_t& value) const {
  const rp::DeviceReports* reports = checked(*this, reportType, report, length);
  if (reports == nullptr) return false;
  if (usage == 0) return zhid::refuse(ZHID_ERROR_BAD_ARGUMENT);
  const pf::Capability* cap = valueCap(*reports, reportType, report[0], usagePage, linkCollection, usage);
  if (cap == nullptr) return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
  std::uint32_t raw = 0;
  if (!onReport(*reports, reportType, report, length, Access::read, [&](std::uint8_t* data, std::uint32_t size) {
        return pf::getUsageValue(reports->preparsed, kindOf(reportType), usagePage, cap->linkCollection, usage,
                                 raw, data, size);
      }))
    return false;
  value = raw;
  // Signed fields carry their sign in their top bit.
  if (cap->logicalMin < 0 && cap->bitSize > 0 && cap->bitSize < 32 && (raw >> (cap->bitSize - 1) & 1))
    value = static_cast<std::int64_t>(raw) - (std::int64_t{1} << cap->bitSize);
  else if (cap->logicalMin < 0 && cap->bitSize == 32)
    value = static_cast<std::int32_t>(raw);
  return true;
}

bool ZUSBDevice::setUsageValue(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                               std::uint16_t usage, std::int64_t value, std::uint8_t* report,
                               std::uint32_t length) const {
  const rp::DeviceReports* reports = checked(*this, reportType, report, length);
  if (reports == nullptr) return false;
  if (usage == 0) return zhid::refuse(ZHID_ERROR_BAD_ARGUMENT);
  const pf::Capability* cap = valueCap(*reports, reportType, report[0], usagePage, linkCollection, usage);
  if (cap == nullptr) return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
  const std::uint64_t mask = cap->bitSize >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << cap->bitSize) - 1;
  const auto raw = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & mask);
  return onReport(*reports, reportType, report, length, Access::write, [&](std::uint8_t* data, std::uint32_t size) {
    return pf::setUsageValue(reports->preparsed, kindOf(reportType), usagePage, cap->linkCollection, usage, raw,
                             data, size);
  });
}

bool ZUSBDevice::getScaledUsageValue(std::uint8_t reportType, std::uint16_t usagePage,
                                     std::uint16_t linkCollection, std::uint16_t usage,
                                     const std::uint8_t* report, std::uint32_t length,
                                     std::int32_t& value) const {
  const rp::DeviceReports* reports = checked(*this, reportType, report, length);
  if (reports == nullptr) return false;
  if (usage == 0) return zhid::refuse(ZHID_ERROR_BAD_ARGUMENT);
  const pf::Capability* cap = valueCap(*reports, reportType, report[0], usagePage, linkCollection, usage);
  if (cap == nullptr) return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
  std::int32_t scaled = 0;
  if (!onReport(*reports, reportType, report, length, Access::read, [&](std::uint8_t* data, std::uint32_t size) {
        return pf::getScaledUsageValue(reports->preparsed, kindOf(reportType), usagePage, cap->linkCollection,
                                       usage, scaled, data, size);
      }))
    return false;
  value = scaled;
  return true;
}

bool ZUSBDevice::setScaledUsageValue(std::uint8_t reportType, std::uint16_t usagePage,
                                     std::uint16_t linkCollection, std::uint16_t usage, std::int32_t value,
                                     std::uint8_t* report, std::uint32_t length) const {
  const rp::DeviceReports* reports = checked(*this, reportType, report, length);
  if (reports == nullptr) return false;
  if (usage == 0) return zhid::refuse(ZHID_ERROR_BAD_ARGUMENT);
  const pf::Capability* cap = valueCap(*reports, reportType, report[0], usagePage, linkCollection, usage);
  if (cap == nullptr) return zhid::refuse(ZHID_ERROR_NO_SUCH_REPORT);
  return onReport(*reports, reportType, report, length, Access::write, [&](std::uint8_t* data, std::uint32_t size) {
    return pf::setScaledUsageValue(reports->preparsed, kindOf(reportType), usagePage, cap->linkCollection, usage,
                                   value, data, size);
  });
}

bool ZUSBDevice::getUsages(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                           const std::uint8_t* report, std::uint32_t length,
                           std::vector<std::uint16_t>& usages) const {
  const rp::DeviceReports* reports = checked(*this, reportType, report, length);
  if (reports == nullptr) return false;
  return zhid::contained(false, [&] {
    std::vector<std::uint16_t> found(reports->kindLength(reportType) * 8u + 1u);
    std::uint32_t count = static_cast<std::uint32_t>(found.size());
    if (!onReport(*reports, reportType, report, length, Access::read, [&](std::uint8_t* data, std::uint32_t size) {
          return pf::getUsages(reports->preparsed, kindOf(reportType), usagePage, collectionArgument(linkCollection),
                               found.data(), count, data, size);
        }))
      return false;
    found.resize(std::min<std::size_t>(count, found.size()));
    usages = std::move(found);
    return true;
  });
}

bool ZUSBDevice::setUsages(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                           const std::vector<std::uint16_t>& usages, std::uint8_t* report,
                           std::uint32_t length) const {
  return changeUsages(*this, true, reportType, usagePage, linkCollection, usages, report, length);
}

bool ZUSBDevice::unsetUsages(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                             const std::vector<std::uint16_t>& usages, std::uint8_t* report,
                             std::uint32_t length) const {
  return changeUsages(*this, false, reportType, usagePage, linkCollection, usages, report, length);
}

}  // namespace ZHID
