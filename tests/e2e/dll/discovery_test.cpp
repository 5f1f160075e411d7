// The walk, the detail dump and the flat listing of the real DLL over the virtual
// devices. The tests run in this order on purpose: the listing's lines are decimal
// until the first dump switches the DLL's stream to hexadecimal for good.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

using e2e::Lines;
using e2e::Pid;
using e2e::pathOf;
using e2e::platformPaths;
using ZHID::ZHidDetail;

struct Expected {
  const char* tag;
  std::uint16_t productID, version, usage, usagePage;
  std::uint16_t input, output, feature;
  std::uint16_t featureValueCaps;  // as the parser counts them
  std::size_t listed;              // entries the detail keeps
  const char* name;                // null: the 64-unit name, checked apart
};

const Expected standardSet[] = {
    {"numbered", Pid::numbered, 0x0100, 1, 0xFF00, 8, 8, 8, 4, 4, "zhid A numbered"},
    {"unnumbered", Pid::unnumbered, 0x0200, 1, 0xFF00, 9, 9, 9, 2, 2, "zhid B unnumbered"},
    {"longname", Pid::longname, 0x0300, 1, 0xFF00, 5, 5, 3, 1, 1, nullptr},
    {"manyvalues", Pid::manyvalues, 0x0400, 1, 0xFF00, 5, 0, 13, 12, 10, "zhid D many values"},
    {"novalues", Pid::novalues, 0x0500, 1, 0xFF00, 5, 5, 5, 0, 0, "zhid E no values"},
    {"removal", Pid::removal, 0x0700, 1, 0xFF00, 9, 9, 5, 1, 1, "zhid removal"},
    {"buttons", Pid::buttons, 0x0B00, 1, 0xFF00, 5, 0, 3, 0, 0, "zhid buttons"},
};

TEST(Walk, DeliversEveryOpenableInterfaceInIndexOrderAndSkipsTheUnopenable) {
  e2e::Capture console;
  std::vector<ZHidDetail> seen = e2e::walk();
  const Lines printed = console.lines();
  EXPECT_EQ(printed, Lines{"error : CreateFile "});

  std::vector<std::string> expected = platformPaths();
  const std::string unopenable = pathOf("unopenable");
  ASSERT_FALSE(unopenable.empty());
  expected.erase(std::find(expected.begin(), expected.end(), unopenable));
  std::vector<std::string> walked;
  for (const ZHidDetail& d : seen) walked.push_back(d.devicePath);
  EXPECT_EQ(walked, expected);
}

TEST(Walk, DetailsCarryIdentifiersNamesAndCapabilities) {
  for (const Expected& e : standardSet) {
    SCOPED_TRACE(e.tag);
    const ZHidDetail d = e2e::find(e.productID);
    ASSERT_EQ(d.productID, e.productID);
    EXPECT_EQ(d.devicePath, pathOf(e.tag));
    EXPECT_EQ(d.versionNumber, e.version);
    if (e.name) {
      EXPECT_EQ(d.deviceName, e.name);
    }
    EXPECT_EQ(d.capAbilities.Usage, e.usage);
    EXPECT_EQ(d.capAbilities.UsagePage, e.usagePage);
    EXPECT_EQ(d.capAbilities.InputReportByteLength, e.input);
    EXPECT_EQ(d.capAbilities.OutputReportByteLength, e.output);
    EXPECT_EQ(d.capAbilities.FeatureReportByteLength, e.feature);
    EXPECT_EQ(d.capAbilities.NumberFeatureValueCaps, e.featureValueCaps);
    EXPECT_EQ(d.capAbilitiesValue.size(), e.listed);
  }
}

TEST(Walk, ProductStringOfSixtyFourUnitsIsNarrowedUnitByUnit) {
  const ZHidDetail d = e2e::find(Pid::longname);
  ASSERT_EQ(d.deviceName.size(), 64u);
  EXPECT_EQ(d.deviceName.substr(0, 7), "zhid C ");
  EXPECT_EQ(d.deviceName[7], '\x2D');  // U+4E2D
  EXPECT_EQ(d.deviceName[8], '\0');    // U+0100 keeps its place
  EXPECT_EQ(d.deviceName[9], ' ');
  EXPECT_EQ(d.deviceName.back(), 'Z');
}

TEST(Walk, TwinsComeInTheirSetupOrder) {
  std::vector<std::uint16_t> lengths;
  for (const ZHidDetail& d : e2e::walk())
    if (d.vendorID == e2e::vendor && d.productID == Pid::twin)
      lengths.push_back(d.capAbilities.FeatureReportByteLength);
  EXPECT_EQ(lengths, (std::vector<std::uint16_t>{17, 33}));
}

TEST(Walk, CallbackThatClearsKeepGoingIsCalledOnce) {
  int calls = 0;
  ZHID::ZHIDTools::enumSystemHid([&calls](ZHidDetail, bool& keepGoing) {
    ++calls;
    keepGoing = false;
  });
  EXPECT_EQ(calls, 1);
}

TEST(Walk, ExceptionsOfTheHostReachItAndTheWalkStaysUsable) {
  int calls = 0;
  EXPECT_THROW(ZHID::ZHIDTools::enumSystemHid([&calls](ZHidDetail, bool&) {
                 ++calls;
                 throw std::runtime_error("from the host");
               }),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
  e2e::Capture console;
  EXPECT_THROW(ZHID::ZHIDTools::enumSystemHid(nullptr), std::bad_function_call);
  console.lines();
  EXPECT_FALSE(e2e::walk().empty());
}

// Runs the flat listing and checks its records and lines against the walk, with the
// numbers in the given base.
void checkListing(std::ios::fmtflags base) {
  std::vector<ZHidDetail> walked = e2e::walk();
  std::vector<ZHidInfo> records(walked.size() + 4);
  std::memset(records.data(), 0xEE, records.size() * sizeof(ZHidInfo));
  ZHidInfo* list = records.data();
  std::uint16_t count = 0;
  e2e::Capture console;
  ASSERT_TRUE(getSystemHid(&list, static_cast<std::uint16_t>(records.size()), &count));
  const Lines printed = console.lines();
  ASSERT_EQ(count, walked.size());

  Lines expected;
  for (std::size_t i = 0; i < walked.size(); ++i) {
    const ZHidDetail& d = walked[i];
    const ZHidInfo& r = records[i];
    SCOPED_TRACE(d.devicePath);
    EXPECT_STREQ(r.devicePath, d.devicePath.c_str());
    EXPECT_EQ(std::memcmp(r.deviceName, d.deviceName.data(), d.deviceName.size()), 0);
    EXPECT_EQ(r.deviceName[d.deviceName.size()], '\0');
    EXPECT_EQ(r.vendorID, d.vendorID);
    EXPECT_EQ(r.productID, d.productID);
    EXPECT_EQ(r.versionNumber, d.versionNumber);
    EXPECT_EQ(r.usage, d.capAbilities.Usage);
    EXPECT_EQ(r.usagePage, d.capAbilities.UsagePage);
    EXPECT_EQ(r.featureReportByteLength, d.capAbilities.FeatureReportByteLength);
  }
  // The unopenable interface prints its line where the walk reaches it.
  const std::vector<std::string> paths = platformPaths();
  std::size_t next = 0;
  for (const std::string& path : paths) {
    if (next < walked.size() && walked[next].devicePath == path) {
      const ZHidInfo& r = records[next];
      std::ostringstream line;
      line.flags(base);
      line << r.devicePath << ' ' << r.deviceName << ' ' << r.vendorID << ' ' << r.productID << ' '
           << r.usage << ' ' << r.usagePage << ' ' << (next + 1) << r.featureReportByteLength;
      expected.push_back(line.str());
      ++next;
    } else {
      expected.push_back("error : CreateFile ");
    }
  }
  std::ostringstream size;
  size.flags(base);
  size << "size " << 262u << 262u * count;
  expected.push_back(size.str());
  EXPECT_EQ(printed, expected);
  const ZHidInfo& beyond = records[walked.size()];
  EXPECT_EQ(beyond.vendorID, 0xEEEE) << "a record past those found was written";
}

TEST(Listing, RecordsAndLinesAgreeWithTheWalkInDecimal) { checkListing(std::ios::dec); }

TEST(Listing, CapacitySmallerThanFoundCopiesOnlyThatMany) {
  ZHidInfo records[3];
  std::memset(records, 0xEE, sizeof records);
  ZHidInfo* list = records;
  std::uint16_t count = 0;
  e2e::Capture console;
  ASSERT_TRUE(getSystemHid(&list, 2, &count));
  console.lines();
  EXPECT_GT(count, 2);
  EXPECT_NE(records[1].vendorID, 0xEEEE);
  EXPECT_EQ(records[2].vendorID, 0xEEEE);
  EXPECT_TRUE(getSystemHid(nullptr, 0, &count));
}

TEST(Dump, InitDevicePrintsTheWholeBlockAndLeavesTheStreamHexadecimal) {
  const std::string path = pathOf("unnumbered");
  ZHID::ZUSBDevice device;
  e2e::Capture console;
  ASSERT_TRUE(device.initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage, 0));
  EXPECT_EQ(console.lines(), (Lines{"Init Device:",
                                    "",
                                    "----- base info -----",
                                    "DevicePath: " + path,
                                    "VendorID: 0x7a01",
                                    "ProductID: 0x2",
                                    "VersionNumber: 200",
                                    "DeviceName: zhid B unnumbered",
                                    "----- capAbilities -----",
                                    "Usage: 0x1",
                                    "UsagePage: 0xff00",
                                    "Feature report: 2",
                                    "NumberFeatureValueCaps: 2",
                                    "FeatureReportByteLength: 9",
                                    "NumberInputValueCaps: 1",
                                    "InputReportByteLength: 9",
                                    "NumberOutputValueCaps: 1",
                                    "OutputReportByteLength: 9",
                                    "----- capAbilities Value -----",
                                    "capAbilitiesValue count: 2",
                                    "ReportID: 0",
                                    "ReportID: 0",
                                    ""}));
  device.stopDevice();
  checkListing(std::ios::hex);
}

}  // namespace
