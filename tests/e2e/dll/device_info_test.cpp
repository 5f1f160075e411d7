// Device strings and the report layout record of the real DLL over the virtual devices,
// by path and by device object, class and flat.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using e2e::Bytes;
using e2e::Lines;
using e2e::Pid;

struct StringCase {
  const char* tag;
  const char* manufacturer;
  const char* product;
  const char* serial;
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.tag; }

// The 64-unit name, converted whole: U+4E2D and U+0100 are 3 and 2 bytes.
const char longProduct[] =
    "zhid C \xE4\xB8\xAD\xC4\x80 product name of 64 UTF-16 units, no terminator.......Z";

const StringCase stringCases[] = {
    {"numbered", "zhid tests", "zhid A numbered", "ZA-0001"},
    {"unnumbered", "zhid tests", "zhid B unnumbered", ""},
    {"longname", "zhid tests", longProduct, ""},
    {"buttons", "zhid tests", "zhid buttons", ""},
};

class Strings : public ::testing::TestWithParam<StringCase> {};

TEST_P(Strings, OfThePathInFullUtf8AndEmptyWhereTheDeviceHasNone) {
  const StringCase& c = GetParam();
  const std::string path = e2e::pathOf(c.tag);
  ASSERT_FALSE(path.empty());
  std::string m, p, s;
  e2e::Capture console;
  ASSERT_TRUE(ZHID::ZHIDTools::getPathStrings(path, m, p, s));
  EXPECT_EQ(m, c.manufacturer);
  EXPECT_EQ(p, c.product);
  EXPECT_EQ(s, c.serial);

  char buffer[ZHID_STRING_CAPACITY];
  const char* expected[] = {c.manufacturer, c.product, c.serial};
  const int which[] = {ZHID_STRING_MANUFACTURER, ZHID_STRING_PRODUCT, ZHID_STRING_SERIAL};
  for (int k = 0; k < 3; ++k) {
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(getPathString(path.c_str(), which[k], buffer, sizeof buffer)) << which[k];
    EXPECT_EQ(std::string(buffer), expected[k]);
  }
  EXPECT_EQ(console.lines(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Devices, Strings, ::testing::ValuesIn(stringCases));

TEST(Strings, OfDeviceObjectsClassAndFlat) {
  e2e::Capture console;
  ZHID::ZUSBDevice device;
  ASSERT_TRUE(device.initDevice(e2e::vendor, Pid::longname, 1, e2e::vendorPage, 0));
  ZHidDevice* flat = initDevice(e2e::vendor, Pid::numbered, 1, e2e::vendorPage);
  ASSERT_NE(flat, nullptr);
  console.lines();

  EXPECT_EQ(device.getManufacturerString(), "zhid tests");
  EXPECT_EQ(device.getProductString(), longProduct);
  EXPECT_EQ(device.getSerialNumberString(), "");
  EXPECT_EQ(device.getDeviceDetail().deviceName.size(), 64u) << "the detail keeps its narrowing";
  char buffer[ZHID_STRING_CAPACITY];
  ASSERT_TRUE(getDeviceString(flat, ZHID_STRING_SERIAL, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "ZA-0001");
  EXPECT_FALSE(getDeviceString(flat, ZHID_STRING_SERIAL, buffer, 7)) << "no room for the terminator";
  EXPECT_EQ(std::string(buffer), "");
  destroyDevice(flat);
}

TEST(Strings, OfAPathThatCannotBeOpened) {
  const std::string path = e2e::pathOf("unopenable");
  ASSERT_FALSE(path.empty());
  std::string m = "kept", p = "kept", s = "kept";
  char buffer[16] = "kept";
  e2e::Capture console;
  EXPECT_FALSE(ZHID::ZHIDTools::getPathStrings(path, m, p, s));
  EXPECT_FALSE(getPathString(path.c_str(), ZHID_STRING_PRODUCT, buffer, sizeof buffer));
  EXPECT_EQ(console.lines(), Lines{});
  EXPECT_EQ(m + p + s, "keptkeptkept");
  EXPECT_EQ(std::string(buffer), "");
}

// ---- the layout record ----

struct LayoutCase {
  const char* tag;
  std::uint16_t input, output, feature;
  std::uint16_t valueCaps[3], buttonCaps[3];  // input, output, feature
  Bytes ids[3];
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.tag; }

const LayoutCase layoutCases[] = {
    {"numbered", 8, 8, 8, {1, 1, 4}, {0, 0, 0}, {{2}, {2}, {1, 2}}},
    {"unnumbered", 9, 9, 9, {1, 1, 2}, {0, 0, 0}, {{0}, {0}, {0}}},
    {"manyvalues", 5, 0, 13, {1, 0, 12}, {0, 0, 0}, {{0}, {}, {0}}},
    {"novalues", 5, 5, 5, {1, 1, 0}, {0, 0, 0}, {{0}, {0}, {}}},  // padding has no capability
    {"buttons", 5, 0, 3, {1, 0, 0}, {0, 0, 1}, {{0x1C}, {}, {0x1B}}},
};

Bytes idsOf(const std::uint8_t* list, std::uint16_t count) { return Bytes(list, list + count); }

void expectLayout(const LayoutCase& c, const ZHidLayout& l) {
  EXPECT_EQ(l.size, sizeof(ZHidLayout));
  EXPECT_EQ(l.usage, 1);
  EXPECT_EQ(l.usagePage, 0xFF00);
  EXPECT_EQ(l.inputReportByteLength, c.input);
  EXPECT_EQ(l.outputReportByteLength, c.output);
  EXPECT_EQ(l.featureReportByteLength, c.feature);
  EXPECT_EQ((std::vector<int>{l.inputValueCaps, l.outputValueCaps, l.featureValueCaps}),
            (std::vector<int>{c.valueCaps[0], c.valueCaps[1], c.valueCaps[2]}));
  EXPECT_EQ((std::vector<int>{l.inputButtonCaps, l.outputButtonCaps, l.featureButtonCaps}),
            (std::vector<int>{c.buttonCaps[0], c.buttonCaps[1], c.buttonCaps[2]}));
  EXPECT_EQ(idsOf(l.inputReportIds, l.inputReportIdCount), c.ids[0]);
  EXPECT_EQ(idsOf(l.outputReportIds, l.outputReportIdCount), c.ids[1]);
  EXPECT_EQ(idsOf(l.featureReportIds, l.featureReportIdCount), c.ids[2]);
}

ZHidLayout blankLayout() {
  ZHidLayout layout;
  std::memset(&layout, 0xEE, sizeof layout);
  layout.size = sizeof layout;
  return layout;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, RecordsLengthsCountsAndIdsByPathAndByDeviceClassAndFlat) {
  const LayoutCase& c = GetParam();
  const std::string path = e2e::pathOf(c.tag);
  ASSERT_FALSE(path.empty());
  e2e::Capture console;
  ZHidLayout byPath = blankLayout(), flatPath = blankLayout();
  ASSERT_TRUE(ZHID::ZHIDTools::getPathLayout(path, byPath));
  ASSERT_TRUE(getPathLayout(path.c_str(), &flatPath));
  const Lines quiet = console.lines();
  EXPECT_EQ(quiet, Lines{});
  expectLayout(c, byPath);
  expectLayout(c, flatPath);

  ZHidDevice* device = openDevice(path.c_str());
  ASSERT_NE(device, nullptr);
  ZHidLayout ofDevice = blankLayout();
  ASSERT_TRUE(getDeviceLayout(device, &ofDevice));
  expectLayout(c, ofDevice);
  destroyDevice(device);
  ZHID::ZUSBDevice object;
  ASSERT_TRUE(object.openPath(path));
  ZHidLayout ofObject = blankLayout();
  ASSERT_TRUE(object.getLayout(ofObject));
  expectLayout(c, ofObject);
}

INSTANTIATE_TEST_SUITE_P(Devices, Layout, ::testing::ValuesIn(layoutCases));

TEST(Layout, RefusesASmallRecordAndAPathThatCannotBeOpened) {
  ZHidLayout layout = blankLayout();
  layout.size = sizeof layout - 1;
  EXPECT_FALSE(getPathLayout(e2e::pathOf("numbered").c_str(), &layout));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_EQ(layout.usage, 0xEEEE);
  layout.size = sizeof layout;
  EXPECT_FALSE(getPathLayout(e2e::pathOf("unopenable").c_str(), &layout));
  EXPECT_EQ(getLastErrorCode(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(layout.usage, 0xEEEE);
  char text[8];
  EXPECT_FALSE(getPathString(e2e::pathOf("numbered").c_str(), 0, text, sizeof text));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_ARGUMENT);
}

}  // namespace
