// Figures, not a timed test: what rebuilding a report descriptor costs under Wine, for
// a small one (the corpus's boot mouse) and a large one made here (eight numbered
// reports of buttons and many values, input and feature), beside what opening the
// interface and fetching its parsed data costs alone. Fails only when a call fails.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "support.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Calls averaged into one figure. A call that fails ends the series, so a figure stands for this
// many successes or is -1.
constexpr int rounds = 20;
// Shared by both bench devices, so the product ID is what tells them apart when they are removed.
constexpr std::uint16_t benchVendor = 0x7A42;

// Each of the eight reports adds 116 bytes (35 of head, 48 of inputs, 32 of features, 1 end), so
// the result is 7 + 8 * 116 + 1 = 936 bytes.
e2e::Bytes largeDescriptor() {
  e2e::Bytes d{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
  for (std::uint8_t id = 1; id <= 8; ++id) {
    const e2e::Bytes report{0x85, id, 0x09, 0x02, 0xA1, 0x02,
                            // 16 buttons
                            0x05, 0x09, 0x19, 0x01, 0x29, 0x10, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x10,
                            0x81, 0x02,
                            // 12 signed 16-bit values of their own usages
                            0x06, 0x00, 0xFF, 0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x01};
    d.insert(d.end(), report.begin(), report.end());
    // A usage is a local item and lasts until the next main item, so each value needs its own.
    // Size, count and logical range are global and carry over from the head above.
    for (std::uint8_t u = 0; u < 12; ++u) d.insert(d.end(), {0x09, static_cast<std::uint8_t>(0x20 + u), 0x81, 0x02});
    for (std::uint8_t u = 0; u < 8; ++u) d.insert(d.end(), {0x09, static_cast<std::uint8_t>(0x40 + u), 0xB1, 0x02});
    d.push_back(0xC0);
  }
  d.push_back(0xC0);
  return d;
}

// Mean milliseconds of a call, or -1 at the first failure, which no time from a steady clock can
// equal.
template <typename Call>
double perCall(Call call) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i)
    if (!call()) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// The baseline for the rebuild figure. Access 0 is enough to fetch the parsed data, and sharing
// both ways lets other handles stay open.
bool openAndParse(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  PHIDP_PREPARSED_DATA pp = nullptr;
  const bool ok = HidD_GetPreparsedData(h, &pp);
  if (ok) HidD_FreePreparsedData(pp);
  CloseHandle(h);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  zhid_fixture_set* corpus = zhid_fixture_load(argv[1]);
  if (corpus == nullptr) return 1;
  const zhid_fixture_device* mouse = zhid_fixture_find(corpus, "bootmouse");
  zhid_fixture_device devices[2] = {*mouse, *mouse};
  devices[0].vendor_id = devices[1].vendor_id = benchVendor;
  std::snprintf(devices[0].tag, sizeof devices[0].tag, "benchsmall");
  std::snprintf(devices[1].tag, sizeof devices[1].tag, "benchlarge");
  // The small device keeps the mouse's product ID, the large one takes its own.
  devices[1].product_id = 0x00F0;
  const e2e::Bytes large = largeDescriptor();
  devices[1].descriptor_length = large.size();
  std::memcpy(devices[1].descriptor, large.data(), large.size());
  zhid_fixture_set set{2, devices};
  zhid_fixture_outcome outcomes[2];
  int status = zhid_fixture_install_each(&set, nullptr, e2e::deviceWaitMs, outcomes) == 0 ? 0 : 1;
  for (int i = 0; i < 2 && status == 0; ++i) {
    const std::string path = outcomes[i].path;
    // This first rebuild and the field list run outside the timing and give only the sizes
    // printed.
    const e2e::Bytes rebuilt = ZHID::ZHIDTools::getPathReportDescriptor(path);
    std::vector<ZHidReportField> fields;
    ZHID::ZHIDTools::getPathReportFields(path, fields);
    const double opened = perCall([&] { return openAndParse(path); });
    // An empty descriptor is the sign of failure here, which perCall turns into -1.
    const double rebuild = perCall([&] { return !ZHID::ZHIDTools::getPathReportDescriptor(path).empty(); });
    std::printf("%-5s descriptor of %4zu bytes (%3zu fields, rebuilt as %4zu bytes): %7.3f ms a rebuild by path; "
                "open + parsed data alone %7.3f ms\n",
                i == 0 ? "small" : "large", static_cast<std::size_t>(devices[i].descriptor_length), fields.size(),
                rebuilt.size(), rebuild, opened);
    if (rebuilt.empty() || rebuild < 0 || opened < 0) status = 1;
  }
  // Runs after a failed installation or measurement too, so that neither device outlives the
  // bench.
  zhid_fixture_remove_ids(benchVendor, devices[0].product_id, e2e::deviceWaitMs);
  zhid_fixture_remove_ids(benchVendor, devices[1].product_id, e2e::deviceWaitMs);
  zhid_fixture_free(corpus);
  return status;
}
