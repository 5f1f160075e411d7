// The simulated device strings and capability report IDs.
#include "sim_platform.hpp"

#include "platform/device_info.hpp"

#include <algorithm>
#include <cstring>

namespace zhid::platform {

namespace {

constexpr std::uint32_t statusSuccess = 0x00110000;
constexpr std::uint32_t statusBufferTooSmall = 0xC0110007;
constexpr std::uint32_t errorInvalidHandle = 6;

// Null means the IDs have no list of their own: that is the case for feature values alone, and
// reportIds() then collects them from featureValueCaps. The feature case leaves the switch to
// reach the return below.
const std::vector<std::uint8_t>* idsOf(const sim::Device& device, ReportKind kind, bool buttons) {
  switch (kind) {
    case ReportKind::input: return buttons ? &device.inputButtonIds : &device.inputValueIds;
    case ReportKind::output: return buttons ? &device.outputButtonIds : &device.outputValueIds;
    case ReportKind::feature: break;
  }
  return buttons ? &device.featureButtonIds : nullptr;
}

// length is the room in ids on entry and the number of IDs written on return. With three IDs and
// room for two, two are copied, length stays 2 and the status is statusBufferTooSmall, so the
// caller isn't told the full count.
std::uint32_t reportIds(Preparsed preparsed, ReportKind kind, bool buttons, std::uint8_t* ids,
                        std::uint16_t& length) {
  const sim::Device& device = *static_cast<sim::Device*>(preparsed);
  if (device.invalidPreparsed) {
    length = 0;
    return statusInvalidPreparsedData;
  }
  std::vector<std::uint8_t> all;
  if (const std::vector<std::uint8_t>* list = idsOf(device, kind, buttons)) {
    all = *list;
  } else {
    // One ID per capability, repeats included: two capabilities of report 4 give 4 twice.
    for (const HIDP_VALUE_CAPS& cap : device.featureValueCaps) all.push_back(cap.ReportID);
  }
  const std::uint16_t kept = static_cast<std::uint16_t>(std::min<std::size_t>(all.size(), length));
  std::copy_n(all.begin(), kept, ids);
  // Has to be settled before length is overwritten with the smaller count.
  const bool fits = all.size() <= length;
  length = kept;
  return fits ? statusSuccess : statusBufferTooSmall;
}

}  // namespace

// As the virtual devices do: the units, then a terminator only where there is room.
bool getDeviceString(Handle handle, StringKind kind, void* buffer, std::uint32_t bytes) {
  const sim::Device* device = sim::deviceOf(handle);
  if (device == nullptr) return sim::fail(errorInvalidHandle);
  const std::vector<std::uint16_t>* text = nullptr;
  switch (kind) {
    case StringKind::manufacturer: text = device->manufacturer ? &*device->manufacturer : nullptr; break;
    case StringKind::product: text = device->noProduct ? nullptr : &device->product; break;
    case StringKind::serialNumber: text = device->serialNumber ? &*device->serialNumber : nullptr; break;
  }
  // An absent string fails with the device's own code, while a present but empty one succeeds.
  if (text == nullptr) return sim::fail(device->errorCode);
  std::vector<std::uint16_t> units = *text;
  // Counts whole UTF-16 units, so an odd last byte is left unused. Four units in 8 bytes fill the
  // room and get no terminator; in 10 bytes the room is five and a zero follows them.
  const std::size_t room = bytes / 2;
  if (units.size() < room) units.push_back(0);
  std::memcpy(buffer, units.data(), std::min(room, units.size()) * 2);
  return true;
}

std::uint32_t getButtonReportIds(Preparsed preparsed, ReportKind kind, std::uint8_t* ids,
                                 std::uint16_t& length) {
  return reportIds(preparsed, kind, true, ids, length);
}

std::uint32_t getValueReportIds(Preparsed preparsed, ReportKind kind, std::uint8_t* ids,
                                std::uint16_t& length) {
  return reportIds(preparsed, kind, false, ids, length);
}

}  // namespace zhid::platform
