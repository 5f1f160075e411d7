#include "watch/paths.hpp"

#include "platform/handles.hpp"

#include <algorithm>
#include <cstring>

namespace zhid {

namespace pf = platform;

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::string> pathAt(pf::DeviceSet set, pf::InterfaceData& data) {
  const std::uint32_t header = pf::detailHeaderSize();
  const std::uint32_t required = pf::interfaceDetailSize(set, data);
  if (required < header) return std::nullopt;
  pf::UniqueBlock buffer(static_cast<unsigned char*>(pf::allocate(required)));
  if (!buffer) return std::nullopt;
  std::memcpy(buffer.get(), &header, sizeof header);  // the record's size field
  if (!pf::interfaceDetail(set, data, buffer.get(), required)) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(buffer.get()) + pf::detailPathOffset;
  return std::string(text, ::strnlen(text, required - pf::detailPathOffset));
}

}  // namespace

bool samePath(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

namespace {

// The listed spelling of path, and whether every interface's path could be read.
struct Search {
  std::optional<std::string> found;
  bool complete = false;
};

Search search(const std::string& path) {
  Search result;
  pf::DeviceSet raw = pf::openHidInterfaces();
  if (raw == pf::invalidHandle()) return result;
  pf::UniqueDeviceSet set(raw);
  result.complete = true;
  pf::InterfaceData data{};
  for (std::uint32_t index = 0; pf::enumInterface(set.get(), index, data); ++index) {
    std::optional<std::string> listed = pathAt(set.get(), data);
    if (!listed) result.complete = false;
    if (listed && samePath(*listed, path)) {
      result.found = std::move(listed);
      return result;
    }
  }
  if (pf::lastError() != pf::errorNoMoreItems) result.complete = false;  // the list broke off
  return result;
}

}  // namespace

std::optional<std::string> listedSpelling(const std::string& path) { return search(path).found; }

Listing listing(const std::string& path) {
  const Search result = search(path);
  if (result.found) return Listing::listed;
  return result.complete ? Listing::absent : Listing::unknown;
}

}  // namespace zhid
