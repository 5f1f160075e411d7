// ZUSBDevice: the report descriptor and field lists, by-ID transfers and usage calls.
#include <zhid/device.hpp>
#include <zhid/tools.hpp>

#include "errors/last_error.hpp"

namespace ZHID {

namespace {
bool notYet() { return zhid::refuse(ZHID_ERROR_NOT_FOUND); }
}  // namespace

std::vector<std::uint8_t> ZUSBDevice::getReportDescriptor() const { notYet(); return {}; }
bool ZUSBDevice::getReports(std::vector<ZHidReport>&) const { return notYet(); }
bool ZUSBDevice::getReportFields(std::vector<ZHidReportField>&) const { return notYet(); }
bool ZUSBDevice::setFeatureReport(std::uint8_t, const std::uint8_t*, std::uint32_t) { return notYet(); }
bool ZUSBDevice::getFeatureReport(std::uint8_t, std::uint8_t*, std::uint32_t, std::uint32_t&) {
  return notYet();
}
bool ZUSBDevice::writeOutputReport(std::uint8_t, const std::uint8_t*, std::uint32_t) { return notYet(); }
ZReadResult ZUSBDevice::readReportTimeout(std::uint8_t*, std::uint32_t, std::uint8_t&, std::uint32_t&,
                                          std::uint32_t) {
  notYet();
  return ZReadResult::failed;
}
std::uint32_t ZUSBDevice::reportLength(std::uint8_t, std::uint8_t) const { return 0; }
bool ZUSBDevice::initializeReport(std::uint8_t, std::uint8_t, std::uint8_t*, std::uint32_t,
                                  std::uint32_t&) const {
  return notYet();
}
bool ZUSBDevice::getUsageValue(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t,
                               const std::uint8_t*, std::uint32_t, std::int64_t&) const {
  return notYet();
}
bool ZUSBDevice::setUsageValue(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t, std::int64_t,
                               std::uint8_t*, std::uint32_t) const {
  return notYet();
}
bool ZUSBDevice::getScaledUsageValue(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                     const std::uint8_t*, std::uint32_t, std::int32_t&) const {
  return notYet();
}
bool ZUSBDevice::setScaledUsageValue(std::uint8_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                     std::int32_t, std::uint8_t*, std::uint32_t) const {
  return notYet();
}
bool ZUSBDevice::getUsages(std::uint8_t, std::uint16_t, std::uint16_t, const std::uint8_t*,
                           std::uint32_t, std::vector<std::uint16_t>&) const {
  return notYet();
}
bool ZUSBDevice::setUsages(std::uint8_t, std::uint16_t, std::uint16_t, const std::vector<std::uint16_t>&,
                           std::uint8_t*, std::uint32_t) const {
  return notYet();
}
bool ZUSBDevice::unsetUsages(std::uint8_t, std::uint16_t, std::uint16_t,
                             const std::vector<std::uint16_t>&, std::uint8_t*, std::uint32_t) const {
  return notYet();
}

std::vector<std::uint8_t> ZHIDTools::getPathReportDescriptor(const std::string&) { notYet(); return {}; }
bool ZHIDTools::getPathReports(const std::string&, std::vector<ZHidReport>&) { return notYet(); }
bool ZHIDTools::getPathReportFields(const std::string&, std::vector<ZHidReportField>&) {
  return notYet();
}

}  // namespace ZHID
