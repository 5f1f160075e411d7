// The longest transfers the DLL makes, end to end: the large device's reports are 2048
// bytes with their ID byte, the staging buffers' size; the oversize device's are 2101, so
// every report call and every package refuses them before the platform is asked, while
// the raw and report-ID framed transfers, which stage nothing, pass them through.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using e2e::Bytes;
using e2e::Lines;
using e2e::Pid;
using ZHID::ZUSBDevice;

constexpr std::uint32_t largeLength = 2048;     // each report length of large, ID byte included
constexpr std::uint32_t oversizeLength = 2101;  // of oversize

bool openByProduct(ZUSBDevice& device, std::uint16_t productID) {
  e2e::Capture console;
  const bool ok = device.initDevice(e2e::vendor, productID, 1, e2e::vendorPage, 0);
  console.lines();  // the init lines have tests of their own
  return ok;
}

class Large : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openByProduct(device, Pid::large));
    const HIDP_CAPS& caps = device.getDeviceDetail().capAbilities;
    ASSERT_EQ(caps.FeatureReportByteLength, largeLength);
    ASSERT_EQ(caps.InputReportByteLength, largeLength);
    ASSERT_EQ(caps.OutputReportByteLength, largeLength);
  }
  ZUSBDevice device;
};

TEST_F(Large, FeatureReportOfTheStagingSizeGoesOutAndComesBackWhole) {
  const e2e::RawDevice raw(e2e::pathOf("large"));
  ASSERT_TRUE(raw.valid());
  ASSERT_TRUE(raw.resetFeature(0, largeLength));
  const Bytes payload = e2e::pattern(largeLength - 1, 0x11);
  Bytes back(largeLength, 0xEE);
  e2e::Capture console;
  EXPECT_FALSE(device.sendFeature(payload.data(), largeLength));  // no room for the ID byte
  ASSERT_TRUE(device.sendFeature(payload.data(), largeLength - 1));
  ASSERT_TRUE(device.readFeature(back.data()));
  EXPECT_EQ(console.lines(), (Lines{"sendFeatureToHandle:", "readFeatureFromHandle:"}));
  EXPECT_EQ(raw.feature(0, largeLength), e2e::concat({0}, payload));
  EXPECT_EQ(back, e2e::concat(payload, {0xEE}));
}

TEST_F(Large, OutputReportOfTheStagingSizeComesBackAsTheInputReport) {
  const Bytes payload = e2e::pattern(largeLength - 1, 0x23);
  Bytes back(largeLength + 1, 0xEE);
  e2e::Capture console;
  ASSERT_TRUE(device.sendOutputReport(0, payload.data(), largeLength - 1));
  ASSERT_TRUE(device.readInputReport(0, back.data(), largeLength + 1));
  EXPECT_EQ(console.lines(), (Lines{"sendOutputReportToHandle:", "readInputReportToHandle:"}));
  EXPECT_EQ(back, e2e::concat(e2e::concat({0}, payload), {0xEE}));
}

TEST_F(Large, DataOfTheStagingSizeInEveryFraming) {
  const Bytes payload = e2e::pattern(largeLength - 1, 0x37);
  const Bytes report = e2e::concat({0}, payload);
  Bytes raw(largeLength, 0xEE), framed(largeLength - 1, 0xEE), packaged(largeLength - 1, 0xEE);
  std::uint32_t written[2] = {}, read[2] = {};
  bool ok[3] = {};
  e2e::Capture console;
  ASSERT_TRUE(device.writeData(report.data(), largeLength, written[0]));
  ASSERT_TRUE(device.writeDataByReportId(payload.data(), largeLength - 1, written[1]));
  ASSERT_TRUE(device.writeDataByPackage(payload.data(), largeLength - 1, largeLength - 1));
  e2e::bounded("the reads", [&] {
    ok[0] = device.readData(raw.data(), largeLength, read[0]);
    ok[1] = device.readDataByReportId(framed.data(), largeLength - 1, read[1]);
    ok[2] = device.readDataByPackage(packaged.data(), largeLength - 1, 1);
  });
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "writeDataToHandle:", "writeDataToHandle:",
                                    "readDataFromHandle:", "readDataFromHandle:", "readDataFromHandle:"}));
  ASSERT_TRUE(ok[0] && ok[1] && ok[2]);
  EXPECT_EQ(written[0], largeLength);
  EXPECT_EQ(written[1], largeLength);
  EXPECT_EQ(read[0], largeLength);
  EXPECT_EQ(read[1], largeLength);
  EXPECT_EQ(raw, report);
  EXPECT_EQ(framed, payload);
  EXPECT_EQ(packaged, payload);
}

TEST_F(Large, FlatFunctionsCarryTheLongestReports) {
  e2e::Capture quiet;
  ZHidDevice* flat = initDevice(e2e::vendor, Pid::large, 1, e2e::vendorPage);
  quiet.lines();
  ASSERT_NE(flat, nullptr);
  const Bytes payload = e2e::pattern(largeLength - 1, 0x45);
  Bytes feature(largeLength - 1, 0xEE), input(largeLength, 0xEE);
  std::uint32_t length = 0;
  e2e::Capture console;
  EXPECT_TRUE(sendFeature(flat, payload.data(), largeLength - 1));
  EXPECT_TRUE(readFeature(flat, feature.data(), &length));
  EXPECT_TRUE(sendOutputReport(flat, 0, payload.data(), largeLength - 1));
  EXPECT_TRUE(readInputReport(flat, 0, input.data(), largeLength));
  EXPECT_EQ(console.lines(), (Lines{"sendFeatureToHandle:", "readFeatureFromHandle:",
                                    "sendOutputReportToHandle:", "readInputReportToHandle:"}));
  EXPECT_EQ(length, largeLength - 1);
  EXPECT_EQ(feature, payload);
  EXPECT_EQ(input, e2e::concat({0}, payload));
  e2e::Capture closing;
  destroyDevice(flat);
  closing.lines();
}

class Oversize : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openByProduct(device, Pid::oversize));
    const HIDP_CAPS& caps = device.getDeviceDetail().capAbilities;
    ASSERT_EQ(caps.FeatureReportByteLength, oversizeLength);
    ASSERT_EQ(caps.InputReportByteLength, oversizeLength);
    ASSERT_EQ(caps.OutputReportByteLength, oversizeLength);
  }
  ZUSBDevice device;
};

TEST_F(Oversize, ReportsLongerThanTheStagingBuffersAreRefusedUnsent) {
  const e2e::RawDevice raw(e2e::pathOf("oversize"));
  ASSERT_TRUE(raw.valid());
  ASSERT_TRUE(raw.resetFeature(0, oversizeLength));
  const Bytes payload = e2e::pattern(oversizeLength - 1, 0x51);
  Bytes back(oversizeLength, 0xEE);
  e2e::Capture console;
  EXPECT_FALSE(device.sendFeature(payload.data(), oversizeLength - 1));
  EXPECT_FALSE(device.sendFeature(payload.data(), 7));
  EXPECT_FALSE(device.readFeature(back.data()));
  EXPECT_FALSE(device.sendOutputReport(0, payload.data(), 7));
  EXPECT_FALSE(device.readInputReport(0, back.data(), oversizeLength));
  EXPECT_EQ(console.lines(), Lines{});
  EXPECT_EQ(back, Bytes(oversizeLength, 0xEE));
  EXPECT_EQ(raw.feature(0, oversizeLength), e2e::concat({0}, Bytes(oversizeLength - 1, 0x5A)));
}

TEST_F(Oversize, PackagesWhoseFrameExceedsTheStagingAreaAreRefusedUnwritten) {
  const Bytes payload = e2e::pattern(oversizeLength - 1, 0x63);
  Bytes back(oversizeLength, 0xEE);
  e2e::Capture console;
  EXPECT_FALSE(device.writeDataByPackage(payload.data(), oversizeLength - 1, oversizeLength - 1));
  EXPECT_FALSE(device.writeDataByPackage(payload.data(), 10, oversizeLength - 1));
  EXPECT_FALSE(device.readDataByPackage(back.data(), oversizeLength - 1, 1));
  EXPECT_EQ(console.lines(), Lines{});
  EXPECT_EQ(back, Bytes(oversizeLength, 0xEE));

  // Nothing went out: the first report read back is the one written now.
  const Bytes marker = e2e::concat({0}, Bytes(oversizeLength - 1, 0x7E));
  std::uint32_t written = 0, read = 0;
  bool ok = false;
  e2e::Capture quiet;
  ASSERT_TRUE(device.writeData(marker.data(), oversizeLength, written));
  e2e::bounded("readData", [&] { ok = device.readData(back.data(), oversizeLength, read); });
  quiet.lines();
  ASSERT_TRUE(ok);
  EXPECT_EQ(back, marker);
}

TEST_F(Oversize, RawAndReportIdFramedTransfersPassLongReportsThrough) {
  const Bytes payload = e2e::pattern(oversizeLength - 1, 0x75);
  const Bytes report = e2e::concat({0}, payload);
  Bytes raw(oversizeLength, 0xEE), framed(oversizeLength - 1, 0xEE);
  std::uint32_t written[2] = {}, read[2] = {};
  bool ok[2] = {};
  e2e::Capture console;
  ASSERT_TRUE(device.writeData(report.data(), oversizeLength, written[0]));
  ASSERT_TRUE(device.writeDataByReportId(payload.data(), oversizeLength - 1, written[1]));
  e2e::bounded("the reads", [&] {
    ok[0] = device.readData(raw.data(), oversizeLength, read[0]);
    ok[1] = device.readDataByReportId(framed.data(), oversizeLength - 1, read[1]);
  });
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "writeDataToHandle:", "readDataFromHandle:",
                                    "readDataFromHandle:"}));
  ASSERT_TRUE(ok[0] && ok[1]);
  EXPECT_EQ(written[0], oversizeLength);
  EXPECT_EQ(written[1], oversizeLength);
  EXPECT_EQ(read[0], oversizeLength);
  EXPECT_EQ(read[1], oversizeLength);
  EXPECT_EQ(raw, report);
  EXPECT_EQ(framed, payload);
}

TEST(Listing, RecordsCarryTheLongFeatureReportLengths) {
  ZHidInfo records[64];
  ZHidInfo* list = records;
  std::uint16_t count = 0;
  e2e::Capture console;
  ASSERT_TRUE(getSystemHid(&list, 64, &count));
  console.lines();
  ASSERT_LE(count, 64);
  int seen = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (records[i].vendorID != e2e::vendor) continue;
    if (records[i].productID == Pid::large) seen += records[i].featureReportByteLength == largeLength;
    if (records[i].productID == Pid::oversize) seen += records[i].featureReportByteLength == oversizeLength;
  }
  EXPECT_EQ(seen, 2);
}

}  // namespace
