// Timed reads: the keypad (7A10:0001) loops each output report back as an input report,
// so the first read gets a report and the second one times out.
#include <zhid/zhid.hpp>

#include <cstdint>
#include <iostream>

static void readOne(ZHID::ZUSBDevice& device) {
  // [readme timed]
  std::uint8_t report[9];
  std::uint32_t read = 0;
  switch (device.readDataTimeout(report, sizeof report, read, 500)) {
    case ZHID::ZReadResult::data:     /* read bytes in report */ break;
    case ZHID::ZReadResult::timedOut: /* nothing within 500 ms */ break;
    case ZHID::ZReadResult::failed:
      std::cerr << ZHID::ZHIDTools::lastErrorCode() << ": " << ZHID::ZHIDTools::lastErrorText() << '\n';
  }
  // [readme end]
  std::cout << std::dec << "read " << read << " bytes" << '\n';
}

int main() {
  ZHID::ZUSBDevice device;
  if (!device.initDevice(0x7A10, 0x0001, 0x0001, 0xFF00, 0)) return 1;
  const std::uint8_t output[8] = {2, 10, 20, 30, 40, 50, 60, 70};  // report ID 2 first
  std::uint32_t written = 0;
  device.writeData(output, sizeof output, written);
  readOne(device);  // the looped-back report
  readOne(device);  // nothing more: a timeout
  return 0;
}
