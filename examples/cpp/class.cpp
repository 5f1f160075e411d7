// The class interface: list every interface, then open the demo keypad (7A10:0001) by its
// identifiers and exchange feature reports.
// [readme class]
#include <zhid/zhid.hpp>
#include <iostream>

// [readme end]
#include <cstdint>

int main() {
  // [readme class]
  // List every interface; keepGoing = false ends the walk.
  ZHID::ZHIDTools::enumSystemHid([](ZHID::ZHidDetail d, bool& keepGoing) {
    std::cout << d.devicePath << '\n';
  });

  // Open by identifiers (feature length 0: any) and exchange feature reports.
  ZHID::ZUSBDevice device;
  if (device.initDevice(0x7A10, 0x0001, 0x0001, 0xFF00, 0)) {
    const std::uint8_t payload[7] = {1, 2, 3, 4, 5, 6, 7};
    device.sendFeature(payload, sizeof payload);
    std::uint8_t answer[64];
    device.readFeature(answer);
    std::cout << "feature report read back, first byte " << int{answer[0]} << '\n';
  }
  // [readme end]
  return 0;
}
