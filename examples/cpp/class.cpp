// The class interface: list every interface, then open the demo keypad (7A10:0001) by its
// identifiers and exchange feature reports.
// [readme class]
#include <zhid/zhid.hpp>
#include <iostream>
#include <vector>

// [readme end]
#include <cstdint>

int main() {
  // [readme class]
  // List every interface; keepGoing = false ends the walk.
  ZHID::ZHIDTools::enumSystemHid([](ZHID::ZHidDetail d, bool& keepGoing) {
    std::cout << d.devicePath << '\n';
  });

  // Open by identifiers (feature length 0: any) and exchange feature report 2 in a
  // buffer of the length the library gives.
  ZHID::ZUSBDevice device;
  if (device.initDevice(0x7A10, 0x0001, 0x0001, 0xFF00, 0)) {
    const std::uint8_t payload[7] = {1, 2, 3, 4, 5, 6, 7};
    device.setFeatureReport(2, payload, sizeof payload);   // feature report 2, zero-filled
    std::vector<std::uint8_t> answer(device.reportLength(ZHID_REPORT_FEATURE, 2));  // ID byte counted
    std::uint32_t length = 0;
    device.getFeatureReport(2, answer.data(), static_cast<std::uint32_t>(answer.size()), length);
    std::cout << "feature report " << int{answer[0]} << ": " << length << " bytes" << '\n';
  }
  // [readme end]
  return 0;
}
