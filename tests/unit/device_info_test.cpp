// Device strings and the report layout record, class and flat.
#include <zhid/device.hpp>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "errors/last_error.hpp"
#include "sim_test.hpp"

#include <cstring>
#include <functional>
#include <ostream>

namespace {

using sim::Lines;
using ZHID::ZHIDTools;
using ZHID::ZUSBDevice;

const std::string pathA = "\\\\?\\hid#a";
const std::string pathB = "\\\\?\\hid#b";
const std::string missing = "\\\\?\\hid#missing";

class Strings : public sim::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::Device a = sim::device(pathA, 0x1234, 0x0001);
    a.manufacturer = std::vector<std::uint16_t>{'M', 0x00E9};
    a.product = {0x4E2D, 0xD83D, 0xDE00, 'P'};
    a.serialNumber = sim::units("ZA-0001");
    sim::Device b = sim::device(pathB, 0x1234, 0x0002);
    b.noProduct = true;
    w.devices = {a, b};
  }
  const std::string productA = "\xE4\xB8\xAD\xF0\x9F\x98\x80P";
};

TEST_F(Strings, OfAPathInFullUtf8AndEmptyWhereAbsent) {
  std::string m = "x", p = "x", s = "x";
  ASSERT_TRUE(ZHIDTools::getPathStrings(pathA, m, p, s));
  EXPECT_EQ(m, "M\xC3\xA9");
  EXPECT_EQ(p, productA);
  EXPECT_EQ(s, "ZA-0001");
  ASSERT_TRUE(ZHIDTools::getPathStrings(pathB, m, p, s));
  EXPECT_EQ(m, "");
  EXPECT_EQ(p, "");
  EXPECT_EQ(s, "");

  m = p = s = "kept";
  EXPECT_FALSE(ZHIDTools::getPathStrings(missing, m, p, s));
  EXPECT_EQ(m + p + s, "keptkeptkept");
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Strings, OfADeviceObjectRunningOrNot) {
  ZUSBDevice device;
  EXPECT_EQ(device.getProductString(), "");  // no path yet
  ASSERT_TRUE(device.initDevice(0x1234, 0x0001, 1, 0xFF00, 0));
  lines();
  EXPECT_EQ(device.getManufacturerString(), "M\xC3\xA9");
  EXPECT_EQ(device.getProductString(), productA);
  EXPECT_EQ(device.getSerialNumberString(), "ZA-0001");
  device.stopDevice();
  EXPECT_EQ(device.getSerialNumberString(), "ZA-0001");
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Strings, TheLongestUsbStringArrivesWholeAndALongerOneIsCutAt255Units) {
  std::vector<std::uint16_t> units(126, 0x4E2D);
  units.back() = 'Z';
  w.devices[0].serialNumber = units;
  w.devices[0].manufacturer = std::vector<std::uint16_t>(300, 'a');
  std::string m, p, s;
  ASSERT_TRUE(ZHIDTools::getPathStrings(pathA, m, p, s));
  std::string expected;
  for (int i = 0; i < 125; ++i) expected += "\xE4\xB8\xAD";
  EXPECT_EQ(s, expected + "Z");
  EXPECT_EQ(s.size() + 1, 377u);  // within ZHID_STRING_CAPACITY
  EXPECT_EQ(m, std::string(255, 'a'));
}

TEST_F(Strings, FlatCopiesWithTheTerminatorOrRefuses) {
  char buffer[ZHID_STRING_CAPACITY];
  ASSERT_TRUE(getPathString(pathA.c_str(), ZHID_STRING_PRODUCT, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), productA);
  ASSERT_TRUE(getPathString(pathA.c_str(), ZHID_STRING_MANUFACTURER, buffer, 4));  // 3 + NUL
  EXPECT_EQ(std::string(buffer), "M\xC3\xA9");
  ASSERT_TRUE(getPathString(pathB.c_str(), ZHID_STRING_PRODUCT, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "");

  struct Refusal {
    const char* path;
    int which;
    std::uint32_t capacity;
  };
  for (const Refusal& r : {Refusal{pathA.c_str(), ZHID_STRING_MANUFACTURER, 3},
                           Refusal{pathA.c_str(), 0, sizeof buffer},
                           Refusal{pathA.c_str(), 4, sizeof buffer},
                           Refusal{missing.c_str(), ZHID_STRING_SERIAL, sizeof buffer},
                           Refusal{nullptr, ZHID_STRING_SERIAL, sizeof buffer}}) {
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(getPathString(r.path, r.which, buffer, r.capacity)) << r.which << ' ' << r.capacity;
    EXPECT_EQ(buffer[0], '\0');
  }
  EXPECT_FALSE(getPathString(pathA.c_str(), ZHID_STRING_SERIAL, buffer, 0));
  EXPECT_FALSE(getPathString(pathA.c_str(), ZHID_STRING_SERIAL, nullptr, 8));
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Strings, FlatOfADeviceObject) {
  ZHidDevice* device = initDevice(0x1234, 0x0001, 1, 0xFF00);
  ASSERT_NE(device, nullptr);
  char buffer[ZHID_STRING_CAPACITY];
  ASSERT_TRUE(getDeviceString(device, ZHID_STRING_SERIAL, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "ZA-0001");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(getDeviceString(nullptr, ZHID_STRING_SERIAL, buffer, sizeof buffer));
  EXPECT_EQ(buffer[0], 'x');  // a null device touches nothing
  destroyDevice(device);
}

// ---- the layout record ----

class Layout : public sim::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::Device a = sim::device(pathA, 0x1234, 0x0001, 6, 0xFF42, 3, 8, 9);
    a.inputButtonIds = {5, 4};
    a.inputValueIds = {4, 1, 4};
    a.outputValueIds = {7};
    a.featureButtonIds = {0x1B};
    a.featureValueCaps = {sim::valueCap(9), sim::valueCap(2)};
    a.caps.NumberInputButtonCaps = 2;
    a.caps.NumberInputValueCaps = 3;
    a.caps.NumberOutputValueCaps = 1;
    a.caps.NumberFeatureButtonCaps = 1;
    a.caps.NumberFeatureValueCaps = 2;
    sim::Device b = sim::device(pathB, 0x1234, 0x0002, 1, 0xFF00, 9, 9, 0);
    b.inputValueIds = {0};
    b.featureValueCaps = {sim::valueCap(0)};
    b.caps.NumberInputValueCaps = 1;
    b.caps.NumberFeatureValueCaps = 1;
    w.devices = {a, b};
  }

  static ZHidLayout blank() {
    ZHidLayout layout;
    std::memset(&layout, 0xEE, sizeof layout);
    layout.size = sizeof layout;
    return layout;
  }

  static std::vector<std::uint8_t> ids(const std::uint8_t* list, std::uint16_t count) {
    return std::vector<std::uint8_t>(list, list + count);
  }
};

TEST_F(Layout, RecordsLengthsCountsAndTheDistinctIdsOfEachKind) {
  ZHidLayout layout = blank();
  ASSERT_TRUE(ZHIDTools::getPathLayout(pathA, layout));
  EXPECT_EQ(layout.size, 800u);
  EXPECT_EQ(layout.usage, 6);
  EXPECT_EQ(layout.usagePage, 0xFF42);
  EXPECT_EQ(layout.inputReportByteLength, 8);
  EXPECT_EQ(layout.outputReportByteLength, 9);
  EXPECT_EQ(layout.featureReportByteLength, 3);
  EXPECT_EQ(layout.inputValueCaps, 3);
  EXPECT_EQ(layout.inputButtonCaps, 2);
  EXPECT_EQ(layout.outputValueCaps, 1);
  EXPECT_EQ(layout.outputButtonCaps, 0);
  EXPECT_EQ(layout.featureValueCaps, 2);
  EXPECT_EQ(layout.featureButtonCaps, 1);
  EXPECT_EQ(ids(layout.inputReportIds, layout.inputReportIdCount), (sim::Bytes{1, 4, 5}));
  EXPECT_EQ(ids(layout.outputReportIds, layout.outputReportIdCount), (sim::Bytes{7}));
  EXPECT_EQ(ids(layout.featureReportIds, layout.featureReportIdCount), (sim::Bytes{2, 9, 0x1B}));
  EXPECT_EQ(layout.inputReportIds[3], 0) << "the lists are zero beyond their counts";

  // Unnumbered reports use ID 0; a kind of report the device lacks lists none.
  ASSERT_TRUE(ZHIDTools::getPathLayout(pathB, layout));
  EXPECT_EQ(ids(layout.inputReportIds, layout.inputReportIdCount), (sim::Bytes{0}));
  EXPECT_EQ(layout.outputReportIdCount, 0);
  EXPECT_EQ(ids(layout.featureReportIds, layout.featureReportIdCount), (sim::Bytes{0}));
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Layout, ALargerRecordKeepsItsLaterBytesAndLearnsTheFilledSize) {
  struct Later {
    ZHidLayout layout;
    std::uint32_t more;
  } later;
  std::memset(&later, 0xEE, sizeof later);
  later.layout.size = sizeof later;
  ASSERT_TRUE(ZHIDTools::getPathLayout(pathB, later.layout));
  EXPECT_EQ(later.layout.size, sizeof(ZHidLayout));
  EXPECT_EQ(later.more, 0xEEEEEEEEu);
}

TEST_F(Layout, RefusesWithoutTouchingTheRecord) {
  w.devices[1].invalidPreparsed = true;
  struct Refusal {
    const char* name;
    std::string path;
    std::uint32_t size;
  };
  for (const Refusal& r : {Refusal{"small size", pathA, 799}, Refusal{"zero size", pathA, 0},
                           Refusal{"absent path", missing, 800},
                           Refusal{"invalid preparsed data", pathB, 800}}) {
    ZHidLayout layout = blank();
    layout.size = r.size;
    EXPECT_FALSE(ZHIDTools::getPathLayout(r.path, layout)) << r.name;
    EXPECT_EQ(layout.size, r.size) << r.name;
    EXPECT_EQ(layout.usage, 0xEEEE) << r.name;
  }
  w.devices[0].failPreparsed = true;
  ZHidLayout layout = blank();
  EXPECT_FALSE(ZHIDTools::getPathLayout(pathA, layout));
}

// The capabilities query failing after the preparsed data was obtained is a failure of
// every form, never a layout of zeros.
TEST_F(Layout, AFailedCapabilitiesQueryIsAFailureWithTheRecordUntouched) {
  ZHidDevice* flat = initDevice(0x1234, 0x0001, 6, 0xFF42);
  ASSERT_NE(flat, nullptr);
  const ZUSBDevice& object = *reinterpret_cast<ZUSBDevice*>(flat);
  w.devices[0].failCaps = true;
  const int held = w.preparsedHeld;  // the running object's own, for its by-ID calls
  struct Form {
    const char* name;
    std::function<bool(ZHidLayout&)> query;
  };
  for (const Form& f : {Form{"class path", [](ZHidLayout& l) { return ZHIDTools::getPathLayout(pathA, l); }},
                        Form{"flat path", [](ZHidLayout& l) { return getPathLayout(pathA.c_str(), &l); }},
                        Form{"class device", [&](ZHidLayout& l) { return object.getLayout(l); }},
                        Form{"flat device", [&](ZHidLayout& l) { return getDeviceLayout(flat, &l); }}}) {
    SCOPED_TRACE(f.name);
    ZHidLayout layout = blank();
    sim::fail(0x12345678);
    EXPECT_FALSE(f.query(layout));
    EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_NOT_FOUND);
    EXPECT_EQ(layout.usage, 0xEEEE);
    EXPECT_EQ(layout.inputReportByteLength, 0xEEEE);
  }
  EXPECT_EQ(w.preparsedHeld, held);
  destroyDevice(flat);
}

TEST_F(Layout, OfADeviceObjectClassAndFlat) {
  ZHidDevice* flat = initDevice(0x1234, 0x0001, 6, 0xFF42);
  ASSERT_NE(flat, nullptr);
  ZHidLayout layout = blank();
  ASSERT_TRUE(getDeviceLayout(flat, &layout));
  EXPECT_EQ(ids(layout.featureReportIds, layout.featureReportIdCount), (sim::Bytes{2, 9, 0x1B}));
  layout = blank();
  const ZUSBDevice& object = *reinterpret_cast<ZUSBDevice*>(flat);
  ASSERT_TRUE(object.getLayout(layout));
  EXPECT_EQ(layout.inputReportIdCount, 3);
  ASSERT_TRUE(getPathLayout(pathB.c_str(), &layout));
  EXPECT_EQ(layout.featureReportByteLength, 9);

  EXPECT_FALSE(getDeviceLayout(nullptr, &layout));
  EXPECT_FALSE(getDeviceLayout(flat, nullptr));
  EXPECT_FALSE(getPathLayout(nullptr, &layout));
  EXPECT_FALSE(getPathLayout(pathA.c_str(), nullptr));
  destroyDevice(flat);
}

}  // namespace

// ---- error codes of the new functions ----

namespace codes {

struct Refusal {
  const char* name;
  std::function<bool()> call;
  std::uint32_t code;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

char buffer[16];
ZHidLayout small{799, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}};
const std::uint8_t payload[2] = {1, 2};
std::uint32_t count;

class Codes : public sim::SimTest, public ::testing::WithParamInterface<Refusal> {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::Device a = sim::device(pathA, 0x1234, 0x0001);
    a.serialNumber = sim::units("ZA-0001");
    sim::Device b = sim::device(pathB, 0x1234, 0x0002);
    b.invalidPreparsed = true;
    b.caps.NumberInputValueCaps = 1;  // so the layout asks the parser
    w.devices = {a, b};
  }
};

TEST_P(Codes, AFailedCallLeavesItsCode) {
  zhid::setLastError(0);
  EXPECT_FALSE(GetParam().call());
  EXPECT_EQ(getLastErrorCode(), GetParam().code);
  lines();
}

INSTANTIATE_TEST_SUITE_P(
    NewFunctions, Codes,
    ::testing::Values(
        Refusal{"PathStringOfAnAbsentPath",
                [] { return getPathString(missing.c_str(), ZHID_STRING_SERIAL, buffer, 16); }, 2},
        Refusal{"PathStringOfAnUnknownKind",
                [] { return getPathString(pathA.c_str(), 9, buffer, 16); }, ZHID_ERROR_BAD_ARGUMENT},
        Refusal{"PathStringThatDoesNotFit",
                [] { return getPathString(pathA.c_str(), ZHID_STRING_SERIAL, buffer, 7); },
                ZHID_ERROR_BAD_LENGTH},
        Refusal{"PathStringOfANullPath",
                [] { return getPathString(nullptr, ZHID_STRING_SERIAL, buffer, 16); },
                ZHID_ERROR_NULL_POINTER},
        Refusal{"PathStringIntoNoBuffer",
                [] { return getPathString(pathA.c_str(), ZHID_STRING_SERIAL, nullptr, 16); },
                ZHID_ERROR_NULL_POINTER},
        Refusal{"DeviceStringOfANullDevice",
                [] { return getDeviceString(nullptr, ZHID_STRING_SERIAL, buffer, 16); },
                ZHID_ERROR_NULL_POINTER},
        Refusal{"LayoutOfASmallRecord", [] { return getPathLayout(pathA.c_str(), &small); },
                ZHID_ERROR_BAD_LENGTH},
        Refusal{"LayoutOfRejectedPreparsedData",
                [] {
                  ZHidLayout layout{};
                  layout.size = sizeof layout;
                  return getPathLayout(pathB.c_str(), &layout);
                },
                ZHID_ERROR_NOT_FOUND},
        Refusal{"LayoutOfNoRecord", [] { return getPathLayout(pathA.c_str(), nullptr); },
                ZHID_ERROR_NULL_POINTER},
        Refusal{"OpenDeviceOfAnAbsentPath", [] { return openDevice(missing.c_str()) != nullptr; }, 2},
        Refusal{"OpenDeviceOfRejectedPreparsedData",
                [] { return openDevice(pathB.c_str()) != nullptr; }, ZHID_ERROR_NOT_FOUND},
        Refusal{"OpenDeviceOfANullPath", [] { return openDevice(nullptr) != nullptr; },
                ZHID_ERROR_NULL_POINTER},
        Refusal{"OpenPathWhileRunning",
                [] {
                  ZUSBDevice device;
                  return device.openPath(pathA) && device.openPath(pathA);
                },
                ZHID_ERROR_RUNNING},
        Refusal{"FramedWriteOfANullDevice",
                [] { return writeDataByReportId(nullptr, 1, payload, 2, &count); },
                ZHID_ERROR_NULL_POINTER},
        Refusal{"PackageReadOfANullDevice",
                [] { return readDataByPackage(nullptr, 1, reinterpret_cast<std::uint8_t*>(buffer), 1, 1); }, ZHID_ERROR_NULL_POINTER},
        Refusal{"FramedWriteOfAStoppedDevice",
                [] {
                  ZUSBDevice device;
                  return device.writeDataByReportId(std::uint8_t{1}, payload, 2, count);
                },
                ZHID_ERROR_NOT_RUNNING}));

}  // namespace codes
