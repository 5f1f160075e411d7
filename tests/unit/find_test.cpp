// The find by identifiers and by path over a set that fails at every step: the same
// lines and the same choice as a walk that queries everything, but only candidates by
// their attributes are queried beyond them.
#include <zhid/device.hpp>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "discovery/discovery.hpp"
#include "sim_test.hpp"

#include <functional>
#include <string>

namespace {

using sim::Lines;
using ZHID::ZHidDetail;

std::string pathAt(int index) { return "\\\\?\\hid#find_" + std::to_string(index); }

// Matches are VID 0x1234, PID 0x0001, usage 1, page FF00, feature length 8.
std::vector<sim::Device> failingSet() {
  auto at = [](int index, std::uint16_t vid, std::uint16_t pid, std::uint16_t usage = 1) {
    sim::Device d = sim::device(pathAt(index), vid, pid, usage, 0xFF00, 8);
    d.product = sim::units("find " + std::to_string(index));
    return d;
  };
  std::vector<sim::Device> set = {
      at(0, 0x1234, 1), at(1, 0x1234, 1), at(2, 0x1234, 1), at(3, 0x9999, 1),
      at(4, 0x1234, 1), at(5, 0x1234, 1), at(6, 0x1234, 1, 2), at(7, 0x1234, 2),
      at(8, 0x9999, 9), at(9, 0x1234, 1), at(10, 0x1234, 1)};
  set[0].failDetailFetch = true;
  set[1].failOpen = true;          // a match by identifiers that cannot be opened
  set[2].failAttributes = true;
  set[3].failPreparsed = true;     // no candidate: never asked
  set[4].failPreparsed = true;     // a candidate that fails later
  set[5].invalidPreparsed = true;
  set[8].failOpen = true;          // no candidate, but its open fails first
  set[9].featureValueCaps = {sim::valueCap(5)};
  return set;
}

struct Find {
  const char* name;
  std::function<bool(ZHID::ZUSBDevice&)> member;  // the class interface's find, or
  std::function<ZHidDevice*()> flat;              // the flat one
  std::function<bool(const ZHidDetail&)> matches;
  std::vector<int> queried;  // indices queried beyond their attributes
};

class FindTranscript : public sim::SimTest, public ::testing::WithParamInterface<Find> {};

TEST_P(FindTranscript, IsTheWalksAndQueriesOnlyCandidates) {
  const Find& find = GetParam();
  w.devices = failingSet();

  // What a walk that queries every interface prints and chooses.
  ZHidDetail chosen;
  ZHID::ZHIDTools::enumSystemHid([&](ZHidDetail d, bool& keepGoing) {
    if (!find.matches(d)) return;
    chosen = d;
    keepGoing = false;
  });
  Lines expected = lines();
  ASSERT_EQ(expected, (Lines{"error : SetupDiGetDeviceInterfaceDetail", "error : CreateFile ",
                             "error : HidD_GetAttributes ", "error : CreateFile "}));
  ASSERT_EQ(chosen.devicePath, pathAt(9));
  expected.push_back("Init Device:");
  zhid::printHidDetail(chosen);
  for (const std::string& line : lines()) expected.push_back(line);
  w.queried.clear();
  w.opens.clear();

  if (find.member) {
    ZHID::ZUSBDevice device;
    lines();
    ASSERT_TRUE(find.member(device));
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(device.getDeviceDetail().devicePath, pathAt(9));
  } else {
    ZHidDevice* device = find.flat();
    ASSERT_NE(device, nullptr);
    expected.insert(expected.begin(), "+USBDevice");
    EXPECT_EQ(lines(), expected);
    destroyDevice(device);
  }
  std::vector<std::string> queried;
  for (int index : find.queried) {
    queried.push_back(pathAt(index));  // product string, then preparsed data
    queried.push_back(pathAt(index));
  }
  queried.push_back(pathAt(9));  // the start reads its reports
  EXPECT_EQ(w.queried, queried);
  EXPECT_EQ(w.successfulOpens().back().path, pathAt(9));  // its receive handle
}

bool byIds(const ZHidDetail& d) {
  return d.vendorID == 0x1234 && d.productID == 1 && d.capAbilities.Usage == 1 &&
         d.capAbilities.UsagePage == 0xFF00;
}

const std::vector<int> candidates = {4, 5, 6, 9};  // 1 and 2 fail before their attributes

INSTANTIATE_TEST_SUITE_P(
    Finds, FindTranscript,
    ::testing::Values(
        Find{"ClassByIds", [](ZHID::ZUSBDevice& d) { return d.initDevice(0x1234, 1, 1, 0xFF00, 0); },
             nullptr, byIds, candidates},
        Find{"ClassByIdsAndFeatureLength",
             [](ZHID::ZUSBDevice& d) { return d.initDevice(0x1234, 1, 1, 0xFF00, 8); }, nullptr, byIds,
             candidates},
        Find{"FlatByIds", nullptr, [] { return initDevice(0x1234, 1, 1, 0xFF00); }, byIds, candidates},
        Find{"FlatByIdsAndFeatureLength", nullptr, [] { return initDevice2(0x1234, 1, 1, 0xFF00, 8); },
             byIds, candidates},
        Find{"ClassByPath", [](ZHID::ZUSBDevice& d) { return d.initDevice3(pathAt(9)); }, nullptr,
             [](const ZHidDetail& d) { return d.devicePath == pathAt(9); }, {9}},
        Find{"FlatByPath", nullptr, [] { return initDevice3(pathAt(9).c_str()); },
             [](const ZHidDetail& d) { return d.devicePath == pathAt(9); }, {9}}),
    [](const ::testing::TestParamInfo<Find>& info) { return info.param.name; });

}  // namespace
