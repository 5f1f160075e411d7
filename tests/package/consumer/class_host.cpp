// A C++ host of the class interface, built against the installed package and linked
// fully static: the walk's exceptions reach it all the same.
#include <zhid/zhid.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

int main() {
  int listed = 0;
  ZHID::ZHIDTools::enumSystemHid([&listed](ZHID::ZHidDetail, bool&) { ++listed; });
  bool caught = false;
  try {
    ZHID::ZHIDTools::enumSystemHid([](ZHID::ZHidDetail, bool&) { throw std::runtime_error("host"); });
  } catch (const std::runtime_error&) {
    caught = true;
  }
  ZHID::ZUSBDevice device;
  const std::uint8_t payload[8] = {1, 3, 5, 7, 9, 11, 13, 15};
  std::uint8_t back[16] = {};
  const bool ok = listed > 0 && caught && device.initDevice(0x7A01, 0x0002, 1, 0xFF00, 0) &&
                  device.sendFeature(payload, sizeof payload) && device.readFeature(back) &&
                  std::equal(payload, payload + 8, back);
  std::printf(ok ? "consumer class host: %d interfaces, exception caught, feature round trip works\n"
                 : "FAIL: %d interfaces\n", listed);
  return ok ? 0 : 1;
}
