// What a running device object keeps of its reports for the by-ID transfers and the
// usage calls: the parser's data, the capabilities and each report's length. Read when
// the object starts (which may allocate), dropped when it stops; lookups in between
// allocate nothing. Kept beside the object, whose layout hosts have compiled in.
#pragma once

#include "platform/report_parser.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace zhid::reports {

namespace pf = platform;

struct DeviceReports {
  pf::Preparsed preparsed = nullptr;  // owned: freed when dropped
  HIDP_CAPS caps{};
  std::array<std::array<std::uint16_t, 256>, 3> lengths{};  // ID byte counted; 0: none
  std::array<std::vector<pf::Capability>, 3> valueCaps;
  std::array<std::vector<pf::Capability>, 3> buttonCaps;

  DeviceReports() = default;
  DeviceReports(const DeviceReports&) = delete;
  DeviceReports& operator=(const DeviceReports&) = delete;
  ~DeviceReports();

  std::uint16_t kindLength(std::size_t kind) const;
};

// Reads the reports of the device open on handle and keeps them for object, replacing
// any kept before. Throws nothing: where they cannot be read, none are kept.
void attach(const void* object, pf::Handle handle) noexcept;
void detach(const void* object) noexcept;
// The reports kept for object; null when none. Valid until object is detached.
const DeviceReports* find(const void* object) noexcept;

}  // namespace zhid::reports
