// Lists every present HID interface of the machine with its detail block.
#include <zhid/zhid.hpp>

#include <iostream>
#include <utility>

int main() {
  ZHID::ZUSBDevice printer;  // prints a detail block without opening anything
  unsigned listed = 0;
  ZHID::ZHIDTools::enumSystemHid([&](ZHID::ZHidDetail detail, bool&) {
    printer.setDeviceDetail(std::move(detail));
    printer.printDetail();
    ++listed;
  });
  std::cout << std::dec << listed << " HID interface(s) listed" << std::endl;
  return 0;
}
