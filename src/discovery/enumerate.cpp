#include <zhid/tools.hpp>

#include "boundary.hpp"
#include "console.hpp"
#include "discovery/discovery.hpp"
#include "errors/last_error.hpp"
#include "platform/handles.hpp"

#include <algorithm>
#include <cstring>

namespace zhid {

namespace pf = platform;

std::string narrowProductString(const std::uint16_t (&units)[64]) {
  std::string name;
  for (std::uint16_t unit : units) {
    if (unit == 0) break;
    name.push_back(static_cast<char>(unit & 0xFF));
  }
  return name;
}

std::optional<InterfaceQuery> queryInterface(const std::string& path, const AttributeTest& candidate) {
  pf::UniqueHandle handle(pf::open(path, pf::accessQuery, pf::flagsNone));
  if (!handle.valid()) {
    printLine("error : CreateFile \n");
    return std::nullopt;
  }

  InterfaceQuery query;
  if (!pf::getAttributes(handle.get(), query.attributes)) {
    printLine("error : HidD_GetAttributes \n");
    return std::nullopt;
  }
  if (candidate && !candidate(path, query.attributes)) return std::nullopt;

  // 128 bytes: 64 UTF-16 units, not necessarily terminated.
  std::uint16_t units[64] = {};
  pf::getProductString(handle.get(), units, sizeof units);
  query.name = narrowProductString(units);

  pf::Preparsed raw = nullptr;
  if (!pf::getPreparsedData(handle.get(), raw)) return std::nullopt;
  pf::UniquePreparsed preparsed(raw);
  pf::getCaps(preparsed.get(), query.caps);

  std::uint16_t count = InterfaceQuery::maxValueCaps;
  // A short buffer is not a failure: the first ten entries are what the library keeps.
  if (pf::getFeatureValueCaps(preparsed.get(), query.valueCaps.data(), count) ==
      pf::statusInvalidPreparsedData)
    return std::nullopt;
  query.valueCapCount = std::min(count, InterfaceQuery::maxValueCaps);
  return query;
}

namespace {

void fill(ZHID::ZHidDetail& detail, std::string path, InterfaceQuery& query) {
  detail.capAbilitiesValue.insert(detail.capAbilitiesValue.end(), query.valueCaps.begin(),
                                  query.valueCaps.begin() + query.valueCapCount);
  detail.devicePath = std::move(path);
  detail.vendorID = query.attributes.vendorID;
  detail.productID = query.attributes.productID;
  detail.versionNumber = query.attributes.versionNumber;
  detail.deviceName = std::move(query.name);
  detail.capAbilities = query.caps;
}

}  // namespace

bool getHidDetail(std::string path, ZHID::ZHidDetail& detail) {
  std::optional<InterfaceQuery> query = queryInterface(path);
  if (!query) return false;
  fill(detail, std::move(path), *query);
  return true;
}

namespace {

// The path of the interface, or empty after printing why it could not be fetched.
// Sets outOfMemory when the detail buffer could not be had.
std::optional<std::string> interfacePath(pf::DeviceSet set, pf::InterfaceData& data,
                                         bool& outOfMemory) {
  const std::uint32_t header = pf::detailHeaderSize();
  const std::uint32_t required = pf::interfaceDetailSize(set, data);
  if (required >= header) {
    pf::UniqueBlock buffer(static_cast<unsigned char*>(pf::allocate(required)));
    if (!buffer) {
      printLine("memory low!\n");
      setLastError(ZHID_ERROR_NO_MEMORY);
      outOfMemory = true;
      return std::nullopt;
    }
    std::memcpy(buffer.get(), &header, sizeof header);  // the record's size field
    if (pf::interfaceDetail(set, data, buffer.get(), required)) {
      const char* text = reinterpret_cast<const char*>(buffer.get()) + pf::detailPathOffset;
      const std::size_t room = required - pf::detailPathOffset;
      return std::string(text, ::strnlen(text, room));
    }
  }
  printLine("error : SetupDiGetDeviceInterfaceDetail\n");
  return std::nullopt;
}

}  // namespace

WalkEnd walkInterfacePaths(const std::function<bool(const std::string& path)>& visit) {
  pf::DeviceSet raw = pf::openHidInterfaces();
  if (raw == pf::invalidHandle()) return WalkEnd::finished;
  pf::UniqueDeviceSet set(raw);

  pf::InterfaceData data{};
  for (std::uint32_t index = 0; pf::enumInterface(set.get(), index, data); ++index) {
    bool outOfMemory = false;
    std::optional<std::string> path = interfacePath(set.get(), data, outOfMemory);
    if (outOfMemory) return WalkEnd::outOfMemory;
    if (path && !visit(*path)) break;
  }
  return WalkEnd::finished;
}

std::optional<ZHID::ZHidDetail> findDetail(const AttributeTest& candidate,
                                           const std::function<bool(const ZHID::ZHidDetail&)>& matches) {
  std::optional<ZHID::ZHidDetail> found;
  // As the class walk: an allocation failure prints "memory low!" and ends it.
  containedWalk(WalkEnd::outOfMemory, [&] {
    return walkInterfacePaths([&](const std::string& path) {
      std::optional<InterfaceQuery> query = queryInterface(path, candidate);
      if (!query) return true;
      ZHID::ZHidDetail detail;
      fill(detail, path, *query);
      if (!matches(detail)) return true;
      found = std::move(detail);
      return false;  // the first match in index order
    });
  });
  return found;
}

}  // namespace zhid

namespace ZHID {

void ZHIDTools::walkSystemHid(Visit visit, void* context) {
  zhid::containedWalk(zhid::WalkEnd::outOfMemory, [&] {
    return zhid::walkInterfacePaths([&](const std::string& path) {
      ZHidDetail detail;
      return !zhid::getHidDetail(path, detail) || visit(detail, context);
    });
  });
}

// The header's enumSystemHid, emitted and exported here as well for hosts that call it
// by its exported name.
[[maybe_unused]] __attribute__((used)) void (*const exportedEnumSystemHid)(ZHIDTools::Callback) =
    &ZHIDTools::enumSystemHid;

}  // namespace ZHID
