#include "discovery/device_info.hpp"

#include "boundary.hpp"
#include "discovery/utf8.hpp"
#include "errors/last_error.hpp"
#include "platform/handles.hpp"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

namespace zhid {

namespace pf = platform;

namespace {

// Room for any USB string (126 units) and more; the last unit always stays 0.
constexpr std::size_t stringUnits = 256;

pf::UniqueHandle openQuery(const std::string& path) {
  return pf::UniqueHandle(pf::open(path, pf::accessQuery, pf::flagsNone));
}

std::optional<pf::UniquePreparsed> preparsedOf(pf::Handle handle) {
  pf::Preparsed raw = nullptr;
  if (!pf::getPreparsedData(handle, raw)) return std::nullopt;
  return pf::UniquePreparsed(raw);
}

using IdQuery = std::uint32_t (*)(pf::Preparsed, pf::ReportKind, std::uint8_t*, std::uint16_t&);

// Marks the IDs of count capabilities; false when the parser rejects the data.
bool markIds(IdQuery query, pf::Preparsed preparsed, pf::ReportKind kind, std::uint16_t count,
             std::bitset<256>& used) {
  if (count == 0) return true;
  std::vector<std::uint8_t> ids(count);
  std::uint16_t length = count;
  if (query(preparsed, kind, ids.data(), length) == pf::statusInvalidPreparsedData) return false;
  for (std::uint16_t i = 0; i < std::min(length, count); ++i) used.set(ids[i]);
  return true;
}

bool listIds(pf::Preparsed preparsed, pf::ReportKind kind, std::uint16_t buttons,
             std::uint16_t values, std::uint16_t& count, std::uint8_t (&list)[256]) {
  std::bitset<256> used;
  if (!markIds(pf::getButtonReportIds, preparsed, kind, buttons, used) ||
      !markIds(pf::getValueReportIds, preparsed, kind, values, used))
    return false;
  count = 0;
  for (std::size_t id = 0; id < used.size(); ++id)
    if (used.test(id)) list[count++] = static_cast<std::uint8_t>(id);
  return true;
}

std::optional<std::uint8_t> queryFirstFeatureButtonReportId(pf::Handle handle,
                                                            std::uint16_t buttonCaps) {
  std::optional<pf::UniquePreparsed> preparsed = preparsedOf(handle);
  if (!preparsed) return std::nullopt;
  std::vector<std::uint8_t> ids(buttonCaps);
  std::uint16_t length = buttonCaps;
  pf::getButtonReportIds(preparsed->get(), pf::ReportKind::feature, ids.data(), length);
  if (length == 0) return std::nullopt;
  return ids[0];
}

}  // namespace

std::string deviceString(pf::Handle handle, pf::StringKind kind) {
  std::uint16_t units[stringUnits] = {};
  if (!pf::getDeviceString(handle, kind, units, sizeof units - sizeof units[0])) return {};
  return utf8FromUtf16(units, stringUnits);
}

std::optional<std::string> pathString(const std::string& path, pf::StringKind kind) {
  pf::UniqueHandle handle = openQuery(path);
  if (!handle.valid()) return std::nullopt;
  return deviceString(handle.get(), kind);
}

std::optional<DeviceStrings> pathStrings(const std::string& path) {
  pf::UniqueHandle handle = openQuery(path);
  if (!handle.valid()) return std::nullopt;
  return DeviceStrings{deviceString(handle.get(), pf::StringKind::manufacturer),
                       deviceString(handle.get(), pf::StringKind::product),
                       deviceString(handle.get(), pf::StringKind::serialNumber)};
}

bool pathLayout(const std::string& path, ZHidLayout& layout) {
  if (layout.size < sizeof(ZHidLayout)) return refuse(ZHID_ERROR_BAD_LENGTH);
  setLastError(ZHID_ERROR_NOT_FOUND);  // kept where the parser rejects the data
  pf::UniqueHandle handle = openQuery(path);
  if (!handle.valid()) return false;
  std::optional<pf::UniquePreparsed> preparsed = preparsedOf(handle.get());
  if (!preparsed) return false;
  HIDP_CAPS caps{};
  if (pf::getCaps(preparsed->get(), caps) != pf::statusSuccess) return false;

  ZHidLayout filled{};
  filled.size = sizeof(ZHidLayout);
  filled.usage = caps.Usage;
  filled.usagePage = caps.UsagePage;
  filled.inputReportByteLength = caps.InputReportByteLength;
  filled.outputReportByteLength = caps.OutputReportByteLength;
  filled.featureReportByteLength = caps.FeatureReportByteLength;
  filled.inputValueCaps = caps.NumberInputValueCaps;
  filled.inputButtonCaps = caps.NumberInputButtonCaps;
  filled.outputValueCaps = caps.NumberOutputValueCaps;
  filled.outputButtonCaps = caps.NumberOutputButtonCaps;
  filled.featureValueCaps = caps.NumberFeatureValueCaps;
  filled.featureButtonCaps = caps.NumberFeatureButtonCaps;
  if (!listIds(preparsed->get(), pf::ReportKind::input, caps.NumberInputButtonCaps,
               caps.NumberInputValueCaps, filled.inputReportIdCount, filled.inputReportIds) ||
      !listIds(preparsed->get(), pf::ReportKind::output, caps.NumberOutputButtonCaps,
               caps.NumberOutputValueCaps, filled.outputReportIdCount, filled.outputReportIds) ||
      !listIds(preparsed->get(), pf::ReportKind::feature, caps.NumberFeatureButtonCaps,
               caps.NumberFeatureValueCaps, filled.featureReportIdCount, filled.featureReportIds))
    return false;
  // Bytes after this version's record belong to the host.
  std::memcpy(&layout, &filled, sizeof filled);
  return true;
}

std::optional<std::uint8_t> firstFeatureButtonReportId(pf::Handle handle, std::uint16_t buttonCaps) {
  if (buttonCaps == 0) return std::nullopt;
  // A start that cannot have the list keeps report ID 0, as before.
  return contained<std::optional<std::uint8_t>>(std::nullopt, [&] {
    return queryFirstFeatureButtonReportId(handle, buttonCaps);
  });
}

}  // namespace zhid
