// The standard device set of tests/e2e/devices.txt, as the tests address it.
#pragma once

#include <zhid/zhid.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

constexpr std::uint16_t vendor = 0x7A01;
constexpr std::uint16_t vendorPage = 0xFF00;

struct Pid {
  static constexpr std::uint16_t numbered = 0x0001, unnumbered = 0x0002, longname = 0x0003,
                                 manyvalues = 0x0004, novalues = 0x0005, twin = 0x0006,
                                 removal = 0x0007, unopenable = 0x0008, large = 0x0009,
                                 oversize = 0x000A, buttons = 0x000B;
};

inline std::vector<ZHID::ZHidDetail> walk() {
  std::vector<ZHID::ZHidDetail> seen;
  ZHID::ZHIDTools::enumSystemHid([&seen](ZHID::ZHidDetail d, bool&) { seen.push_back(std::move(d)); });
  return seen;
}

// The first detail of the walk with this product ID (and feature length, if given).
inline ZHID::ZHidDetail find(std::uint16_t productID, std::uint16_t featureLength = 0) {
  for (ZHID::ZHidDetail& d : walk())
    if (d.vendorID == vendor && d.productID == productID &&
        (featureLength == 0 || d.capAbilities.FeatureReportByteLength == featureLength))
      return d;
  return {};
}

}  // namespace e2e
