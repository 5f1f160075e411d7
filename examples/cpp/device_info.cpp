// Strings, report layout, the direct open by path and an explicit report ID: finds the
// demo keypad's path in the listing, opens it directly, prints its strings and layout, and
// writes output report 2, which the keypad loops back as an input report.
#include <zhid/zhid.hpp>

#include <cstdint>
#include <iostream>
#include <string>

int main() {
  std::string path;
  ZHID::ZHIDTools::enumSystemHid([&path](ZHID::ZHidDetail d, bool& keepGoing) {
    if (d.vendorID == 0x7A10 && d.productID == 0x0001) {
      path = d.devicePath;
      keepGoing = false;
    }
  });
  const std::uint8_t data[7] = {7, 6, 5, 4, 3, 2, 1};

  // [readme info]
  ZHID::ZUSBDevice device;
  device.openPath(path);                         // one query of that interface, no walk
  std::string serial = device.getSerialNumberString();   // full UTF-8; "" when absent
  ZHidLayout layout{};
  layout.size = sizeof layout;                   // versioned: size first
  device.getLayout(layout);                      // lengths, capability counts, report IDs
  std::uint32_t written;
  device.writeDataByReportId(std::uint8_t{2}, data, 7, written);  // report 2, not the device's own ID
  // [readme end]

  std::cout << std::dec << device.getProductString() << ", serial \"" << serial << "\"\n"
            << "input " << layout.inputReportByteLength << ", output " << layout.outputReportByteLength
            << ", feature " << layout.featureReportByteLength << " bytes; output report ID "
            << int{layout.outputReportIds[0]} << '\n'
            << "wrote " << written << " bytes" << '\n';
  std::uint8_t echo[7];
  std::uint32_t read = 0;
  if (device.readDataByReportId(std::uint8_t{2}, echo, sizeof echo, read))
    std::cout << "looped back " << read << " bytes, first " << int{echo[0]} << '\n';
  return 0;
}
