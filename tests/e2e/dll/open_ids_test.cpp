// The real DLL over the virtual devices: the direct open by path, the device's report ID
// where the feature report is made of buttons only, and transfers with explicit report
// IDs, class and flat.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using e2e::Bytes;
using e2e::Lines;
using e2e::Pid;
using ZHID::ZUSBDevice;

const std::string running = "initDevice : Device正在运行，请先停止Device!";

Lines buttonsBlock(const std::string& path) {
  return {"",
          "----- base info -----",
          "DevicePath: " + path,
          "VendorID: 0x7a01",
          "ProductID: 0xb",
          "VersionNumber: b00",
          "DeviceName: zhid buttons",
          "----- capAbilities -----",
          "Usage: 0x1",
          "UsagePage: 0xff00",
          "Feature report: 0",
          "NumberFeatureValueCaps: 0",
          "FeatureReportByteLength: 3",
          "NumberInputValueCaps: 1",
          "InputReportByteLength: 5",
          "NumberOutputValueCaps: 0",
          "OutputReportByteLength: 0",
          "----- capAbilities Value -----",
          "capAbilitiesValue count: 0",
          ""};
}

// ---- the direct open ----

TEST(OpenPath, PrintsAndOpensWhatInitDevice3DoesWithoutTheWalk) {
  const std::string path = e2e::pathOf("numbered");
  ASSERT_FALSE(path.empty());
  e2e::Capture console;
  {
    ZUSBDevice device;
    ASSERT_TRUE(device.openPath(path));
    EXPECT_EQ(device.getDeviceDetail().devicePath, path);
    const HANDLE handles[] = {device.getWriteHandle(), device.getReadHandle()};
    for (HANDLE handle : handles) {
      HIDD_ATTRIBUTES attributes{};
      attributes.Size = sizeof attributes;
      ASSERT_TRUE(HidD_GetAttributes(handle, &attributes));
      EXPECT_EQ(attributes.ProductID, Pid::numbered);
    }
    EXPECT_FALSE(device.openPath(path));
    EXPECT_FALSE(device.initDevice3(path));
  }
  EXPECT_EQ(console.lines(), e2e::joined({{"+USBDevice", "Init Device:"}, e2e::numberedBlock(path),
                                          {running, running, "~USBDevice"}}));
}

TEST(OpenPath, OfAnInterfaceThatCannotBeOpenedPrintsTheQuerysLine) {
  const std::string path = e2e::pathOf("unopenable");
  ASSERT_FALSE(path.empty());
  e2e::Capture console;
  {
    ZUSBDevice device;
    EXPECT_FALSE(device.openPath(path));
    EXPECT_FALSE(device.isWork());
  }
  EXPECT_EQ(ZHID::ZHIDTools::lastErrorCode(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(openDevice(path.c_str()), nullptr);
  EXPECT_EQ(getLastErrorCode(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(openDevice(nullptr), nullptr);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
  const Lines failed = {"+USBDevice", e2e::walkOpenError, "~USBDevice"};
  EXPECT_EQ(console.lines(), e2e::joined({failed, failed}));
}

TEST(OpenPath, FlatOpenDeviceGivesTheDeviceObjectAndItsLines) {
  const std::string path = e2e::pathOf("buttons");
  ASSERT_FALSE(path.empty());
  e2e::Capture console;
  ZHidDevice* device = openDevice(path.c_str());
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(destroyDevice(device));
  EXPECT_EQ(console.lines(), e2e::joined({{"+USBDevice", "Init Device:"}, buttonsBlock(path),
                                          {"~USBDevice"}}));
}

// ---- the feature report of buttons only ----

TEST(Buttons, FeatureReportsRoundTripWithTheButtonCapabilitysId) {
  const std::string path = e2e::pathOf("buttons");
  ASSERT_FALSE(path.empty());
  e2e::RawDevice raw(path);
  ASSERT_TRUE(raw.valid());
  ASSERT_TRUE(raw.resetFeature(0x1B, 3));

  ZUSBDevice device;
  {
    e2e::Capture console;
    ASSERT_TRUE(device.initDevice(e2e::vendor, Pid::buttons, 1, e2e::vendorPage, 0));
    EXPECT_EQ(console.lines(), e2e::joined({{"Init Device:"}, buttonsBlock(path)}));
  }
  const std::uint8_t payload[2] = {0xA5, 0x3C};
  std::uint8_t back[2] = {0, 0};
  e2e::Capture console;
  ASSERT_TRUE(device.sendFeature(payload, 2));
  EXPECT_EQ(raw.feature(0x1B, 3), (Bytes{0x1B, 0xA5, 0x3C}));
  ASSERT_TRUE(device.readFeature(back));
  EXPECT_EQ(Bytes(back, back + 2), (Bytes{0xA5, 0x3C}));
  EXPECT_EQ(console.lines(), (Lines{"sendFeatureToHandle:", "readFeatureFromHandle:"}));
}

TEST(Buttons, FlatFeatureReportsRoundTripToo) {
  const std::string path = e2e::pathOf("buttons");
  e2e::RawDevice raw(path);
  ASSERT_TRUE(raw.valid());
  ASSERT_TRUE(raw.resetFeature(0x1B, 3));
  e2e::Capture console;
  ZHidDevice* device = initDevice(e2e::vendor, Pid::buttons, 1, e2e::vendorPage);
  ASSERT_NE(device, nullptr);
  const std::uint8_t payload[2] = {0x81, 0x7E};
  std::uint8_t back[2] = {0, 0};
  std::uint32_t length = 0;
  EXPECT_TRUE(sendFeature(device, payload, 2));
  EXPECT_TRUE(readFeature(device, back, &length));
  destroyDevice(device);
  console.lines();
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(Bytes(back, back + 2), (Bytes{0x81, 0x7E}));
  EXPECT_EQ(raw.feature(0x1B, 3), (Bytes{0x1B, 0x81, 0x7E}));
}

// ---- explicit report IDs ----

// numbered's own report ID is 1, its first feature capability's, which has no output
// report; its output and input reports are report 2's, 7 bytes.
class ExplicitId : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::Capture console;
    ASSERT_TRUE(device.openPath(e2e::pathOf("numbered")));
    console.lines();
  }
  ZUSBDevice device;
};

TEST_F(ExplicitId, FramedWriteAndReadOfReport2LoopBack) {
  const Bytes data = e2e::pattern(7, 0x31);
  Bytes back(7, 0xEE);
  std::uint32_t written = 0, read = 0;
  bool ok = false;
  e2e::Capture console;
  ASSERT_TRUE(device.writeDataByReportId(std::uint8_t{2}, data.data(), 7, written));
  e2e::bounded("readDataByReportId", [&] { ok = device.readDataByReportId(std::uint8_t{2}, back.data(), 7, read); });
  std::uint32_t refused = 0;
  EXPECT_FALSE(device.writeDataByReportId(data.data(), 7, refused)) << "the device's own ID 1";
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "readDataFromHandle:"}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(read, 8u);
  EXPECT_EQ(back, data);
}

TEST_F(ExplicitId, PackagesOfReport2LoopBack) {
  const Bytes data = e2e::pattern(10, 0x41);
  Bytes back(14, 0xEE);
  bool ok = false;
  e2e::Capture console;
  ASSERT_TRUE(device.writeDataByPackage(std::uint8_t{2}, data.data(), 10, 7));
  e2e::bounded("readDataByPackage", [&] { ok = device.readDataByPackage(std::uint8_t{2}, back.data(), 7, 2); });
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "writeDataToHandle:", "readDataFromHandle:",
                                    "readDataFromHandle:"}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(back, e2e::concat(data, Bytes(4, 0)));
}

TEST(ExplicitIdFlat, FramedAndPackagedTransfersOfReport2LoopBack) {
  e2e::Capture console;
  ZHidDevice* device = openDevice(e2e::pathOf("numbered").c_str());
  ASSERT_NE(device, nullptr);
  const Bytes data = e2e::pattern(9, 0x51);
  Bytes framed(7, 0xEE), packaged(14, 0xEE);
  std::uint32_t written = 0, read = 0;
  bool ok[3] = {false, false, false};
  ok[0] = writeDataByReportId(device, 2, data.data(), 7, &written);
  ok[1] = writeDataByPackage(device, 2, data.data(), 9, 7);
  e2e::bounded("flat reads", [&] {
    ok[2] = readDataByReportId(device, 2, framed.data(), 7, &read) &&
            readDataByPackage(device, 2, packaged.data(), 7, 2);
  });
  destroyDevice(device);
  console.lines();
  ASSERT_TRUE(ok[0] && ok[1] && ok[2]);
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(read, 8u);
  EXPECT_EQ(framed, Bytes(data.begin(), data.begin() + 7));
  EXPECT_EQ(packaged, e2e::concat(data, Bytes(5, 0)));
}

}  // namespace
