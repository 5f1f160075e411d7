// Reports and values by usage: the demo gamepad (7A11:0001) has input report 1, X and Y
// axes (-127..127) and 8 buttons. Lists its reports, then builds an input report in a
// buffer of the host's and reads it back by usage.
#include <zhid/zhid.hpp>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

int main() {
  ZHID::ZUSBDevice pad;
  if (!pad.initDevice(0x7A11, 0x0001, 0x0005, 0x0001, 0)) return 1;
  std::vector<ZHidReport> reports;
  pad.getReports(reports);
  for (const ZHidReport& r : reports)
    std::cout << std::dec << "report type " << int{r.type} << " ID " << int{r.id} << ": " << r.byteLength
              << " bytes" << '\n';

  // [readme usages]
  std::vector<std::uint8_t> report(pad.reportLength(ZHID_REPORT_INPUT, 1));
  std::uint32_t length = 0;
  pad.initializeReport(ZHID_REPORT_INPUT, 1, report.data(), static_cast<std::uint32_t>(report.size()), length);
  pad.setUsageValue(ZHID_REPORT_INPUT, 0x01, ZHID_ANY_COLLECTION, 0x30, -5, report.data(), length);  // X
  // [readme end]
  pad.setUsages(ZHID_REPORT_INPUT, 0x09, ZHID_ANY_COLLECTION, {1, 3}, report.data(), length);
  // [readme usages]
  std::vector<std::uint16_t> pressed;
  pad.getUsages(ZHID_REPORT_INPUT, 0x09, ZHID_ANY_COLLECTION, report.data(), length, pressed);  // buttons
  // [readme end]

  std::int64_t x = 0;
  pad.getUsageValue(ZHID_REPORT_INPUT, 0x01, ZHID_ANY_COLLECTION, 0x30, report.data(), length, x);
  std::cout << "X " << x << ", buttons";
  for (std::uint16_t button : pressed) std::cout << ' ' << button;
  std::cout << "; the report:";
  for (std::uint32_t i = 0; i < length; i++) std::printf(" %02x", report[i]);
  std::cout << '\n';
  return 0;
}
