// Discovery internals shared by the class and the flat interfaces.
#pragma once

#include <zhid/detail.hpp>

#include "platform/platform.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zhid {

// What one interface reports when opened with query access.
struct InterfaceQuery {
  static constexpr std::uint16_t maxValueCaps = 10;
  platform::Attributes attributes;
  std::string name;
  HIDP_CAPS caps{};
  std::array<HIDP_VALUE_CAPS, maxValueCaps> valueCaps{};
  std::uint16_t valueCapCount = 0;
};

// Whether an interface is worth querying beyond its attributes.
using AttributeTest = std::function<bool(const std::string& path, const platform::Attributes&)>;

// Opens path with query access and reads attributes, product string and capabilities,
// printing the message of a failed step. Empty when the interface cannot be used, or
// (silently) when candidate refuses its attributes: then nothing more is read.
std::optional<InterfaceQuery> queryInterface(const std::string& path,
                                             const AttributeTest& candidate = nullptr);

// The product string as the library keeps it: the units up to the first wholly zero one
// (at most 64), each reduced to its low byte.
std::string narrowProductString(const std::uint16_t (&units)[64]);

enum class WalkEnd { finished, outOfMemory };

// Calls visit with the path of every present HID interface in index order until it
// returns false. Prints the failures of the detail fetch and "memory low!".
WalkEnd walkInterfacePaths(const std::function<bool(const std::string& path)>& visit);

// Fills detail from the interface at path; on failure detail is left as it was.
bool getHidDetail(std::string path, ZHID::ZHidDetail& detail);

// The first interface in index order whose attributes pass candidate and whose detail
// passes matches. Prints exactly what the walk of enumSystemHid prints on the way, since
// those lines come only from the steps up to the attributes.
std::optional<ZHID::ZHidDetail> findDetail(const AttributeTest& candidate,
                                           const std::function<bool(const ZHID::ZHidDetail&)>& matches);

// The console block of one detail. Switches the stream to hexadecimal and leaves it so.
void printHidDetail(const ZHID::ZHidDetail& detail);

// The report ID that transfers put in byte 0: that of the first feature value capability.
inline std::uint8_t reportIdOf(const ZHID::ZHidDetail& detail) {
  return detail.capAbilitiesValue.empty() ? 0 : detail.capAbilitiesValue.front().ReportID;
}

}  // namespace zhid
