// The flat device listing: the present interfaces as 262-byte records.
#include <zhid/zhid.h>

#include "boundary.hpp"
#include "console.hpp"
#include "discovery/discovery.hpp"
#include "errors/last_error.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zhid {

namespace {

constexpr std::size_t maxPath = sizeof(ZHidInfo::devicePath) - 1;

bool getHidInfo(const std::string& path, ZHidInfo& info) {
  std::optional<InterfaceQuery> query = queryInterface(path);
  if (!query) return false;
  info = {};
  info.vendorID = query->attributes.vendorID;
  info.productID = query->attributes.productID;
  info.versionNumber = query->attributes.versionNumber;
  // A longer path is cut so the record keeps its terminator and its identifiers.
  std::memcpy(info.devicePath, path.data(), std::min(path.size(), maxPath));
  std::memcpy(info.deviceName, query->name.data(),
              std::min(query->name.size(), sizeof info.deviceName - 1));
  info.usage = query->caps.Usage;
  info.usagePage = query->caps.UsagePage;
  info.featureReportByteLength = query->caps.FeatureReportByteLength;
  return true;
}

void printListed(const ZHidInfo& info, std::uint32_t number) {
  (Line() << info.devicePath << ' ' << info.deviceName << ' ' << info.vendorID << ' '
          << info.productID << ' ' << info.usage << ' ' << info.usagePage << ' ' << number
          << info.featureReportByteLength)
      .end();
}

}  // namespace

}  // namespace zhid

// An allocation failure anywhere in the listing is the walk's: "memory low!" and false,
// with count and the host's memory untouched.
extern "C" bool ZHID_CALL getSystemHid(ZHidInfo** list, uint16_t capacity, uint16_t* count) {
  // Like every null out-pointer: touch nothing, walk nothing. A null list with room for
  // records would be written through.
  if (count == nullptr) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  if (capacity != 0 && (list == nullptr || *list == nullptr)) return zhid::refuse(ZHID_ERROR_NULL_POINTER);
  return zhid::containedWalk(false, [&] {
    std::vector<ZHidInfo> found;
    const zhid::WalkEnd end = zhid::walkInterfacePaths([&found](const std::string& path) {
      ZHidInfo info;
      if (zhid::getHidInfo(path, info)) {
        found.push_back(info);
        zhid::printListed(info, static_cast<std::uint32_t>(found.size()));
      }
      return true;
    });
    if (end == zhid::WalkEnd::outOfMemory) return false;

    *count = static_cast<std::uint16_t>(found.size());
    if (!found.empty()) {
      const std::uint32_t record = sizeof(ZHidInfo);
      (zhid::Line() << "size " << record << static_cast<std::uint32_t>(found.size()) * record).end();
      const std::size_t copied = std::min<std::size_t>(capacity, found.size());
      if (copied != 0) std::memcpy(*list, found.data(), copied * sizeof(ZHidInfo));
    }
    return true;
  });
}
