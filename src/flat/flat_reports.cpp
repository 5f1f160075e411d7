// The flat report descriptor, report and field lists, by-ID transfers and usage calls.
#include <zhid/device.hpp>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "boundary.hpp"
#include "errors/last_error.hpp"

namespace {

bool notYet() { return zhid::refuse(ZHID_ERROR_NOT_FOUND); }

}  // namespace

extern "C" {

bool ZHID_CALL getReportDescriptor(ZHidDevice*, uint8_t*, uint32_t, uint32_t*) { return notYet(); }
bool ZHID_CALL getPathReportDescriptor(const char*, uint8_t*, uint32_t, uint32_t*) { return notYet(); }
bool ZHID_CALL getReports(ZHidDevice*, ZHidReport*, uint32_t, uint32_t*) { return notYet(); }
bool ZHID_CALL getPathReports(const char*, ZHidReport*, uint32_t, uint32_t*) { return notYet(); }
bool ZHID_CALL getReportFields(ZHidDevice*, ZHidReportField*, uint32_t, uint32_t*) { return notYet(); }
bool ZHID_CALL getPathReportFields(const char*, ZHidReportField*, uint32_t, uint32_t*) { return notYet(); }
bool ZHID_CALL getReportLength(ZHidDevice*, uint8_t, uint8_t, uint32_t*) { return notYet(); }
bool ZHID_CALL setFeatureReport(ZHidDevice*, uint8_t, const uint8_t*, uint32_t) { return notYet(); }
bool ZHID_CALL getFeatureReport(ZHidDevice*, uint8_t, uint8_t*, uint32_t, uint32_t*) { return notYet(); }
bool ZHID_CALL writeOutputReport(ZHidDevice*, uint8_t, const uint8_t*, uint32_t) { return notYet(); }
int ZHID_CALL readReportTimeout(ZHidDevice*, uint8_t*, uint32_t, uint8_t*, uint32_t*, uint32_t) {
  notYet();
  return ZHID_READ_FAILED;
}
bool ZHID_CALL initializeReport(ZHidDevice*, uint8_t, uint8_t, uint8_t*, uint32_t, uint32_t*) {
  return notYet();
}
bool ZHID_CALL getUsageValue(ZHidDevice*, uint8_t, uint16_t, uint16_t, uint16_t, const uint8_t*,
                             uint32_t, int64_t*) {
  return notYet();
}
bool ZHID_CALL setUsageValue(ZHidDevice*, uint8_t, uint16_t, uint16_t, uint16_t, int64_t, uint8_t*,
                             uint32_t) {
  return notYet();
}
bool ZHID_CALL getScaledUsageValue(ZHidDevice*, uint8_t, uint16_t, uint16_t, uint16_t,
                                   const uint8_t*, uint32_t, int32_t*) {
  return notYet();
}
bool ZHID_CALL setScaledUsageValue(ZHidDevice*, uint8_t, uint16_t, uint16_t, uint16_t, int32_t,
                                   uint8_t*, uint32_t) {
  return notYet();
}
bool ZHID_CALL getUsages(ZHidDevice*, uint8_t, uint16_t, uint16_t, const uint8_t*, uint32_t,
                         uint16_t*, uint32_t, uint32_t*) {
  return notYet();
}
bool ZHID_CALL setUsages(ZHidDevice*, uint8_t, uint16_t, uint16_t, const uint16_t*, uint32_t,
                         uint8_t*, uint32_t) {
  return notYet();
}
bool ZHID_CALL unsetUsages(ZHidDevice*, uint8_t, uint16_t, uint16_t, const uint16_t*, uint32_t,
                           uint8_t*, uint32_t) {
  return notYet();
}

}  // extern "C"
