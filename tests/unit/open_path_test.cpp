// Opening a device object directly by its path, class and flat.
#include <zhid/device.hpp>
#include <zhid/zhid.h>

#include "sim_test.hpp"

#include <cstring>

namespace {

using sim::Lines;
using ZHID::ZUSBDevice;

const std::string pathA = "\\\\?\\hid#a";
const std::string pathB = "\\\\?\\hid#b";
const std::string running = "initDevice : Device正在运行，请先停止Device!";

class OpenPath : public sim::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::Device a = sim::device(pathA, 0x1234, 0x0001);
    a.failOpen = true;
    sim::Device b = sim::device(pathB, 0x1234, 0x0002, 3, 0xFF01, 8, 9, 9);
    b.featureValueCaps = {sim::valueCap(5)};
    b.product = sim::units("Bravo");
    w.devices = {a, b};
  }

  std::vector<std::string> pathsOf(const std::vector<sim::Open>& opens) {
    std::vector<std::string> paths;
    for (const sim::Open& open : opens) paths.push_back(open.path);
    return paths;
  }
};

TEST_F(OpenPath, GivesWhatInitDevice3GivesWithOneQueryAndNoWalk) {
  ZUSBDevice walked;
  ASSERT_TRUE(walked.initDevice3(pathB));
  Lines walkedLines = lines();
  ASSERT_EQ(walkedLines.front(), "+USBDevice");
  ASSERT_EQ(walkedLines[1], "error : CreateFile ");  // the walk met the unopenable one
  walkedLines.erase(walkedLines.begin(), walkedLines.begin() + 2);
  const std::size_t before = w.opens.size();
  EXPECT_EQ(w.setsMade, 1);

  ZUSBDevice direct;
  lines();
  ASSERT_TRUE(direct.openPath(pathB));
  EXPECT_EQ(lines(), walkedLines);
  EXPECT_EQ(w.setsMade, 1) << "no walk";
  const std::vector<sim::Open> opens(w.opens.begin() + before, w.opens.end());
  EXPECT_EQ(pathsOf(opens), (std::vector<std::string>{pathB, pathB, pathB}));
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_EQ(opens[0].access, 0u);
  EXPECT_TRUE(opens[0].closed);
  EXPECT_EQ(opens[1].handle, direct.getWriteHandle());
  EXPECT_EQ(opens[1].access, 0x0012019Fu);
  EXPECT_EQ(opens[2].handle, direct.getReadHandle());
  EXPECT_EQ(opens[2].access, 0x80000000u);

  const ZHID::ZHidDetail a = walked.getDeviceDetail(), b = direct.getDeviceDetail();
  EXPECT_EQ(b.devicePath, a.devicePath);
  EXPECT_EQ(b.deviceName, "Bravo");
  EXPECT_EQ(b.productID, a.productID);
  EXPECT_EQ(std::memcmp(&b.capAbilities, &a.capAbilities, sizeof a.capAbilities), 0);
  ASSERT_EQ(b.capAbilitiesValue.size(), 1u);
  EXPECT_EQ(b.capAbilitiesValue.front().ReportID, 5);
  EXPECT_TRUE(direct.isWork());
}

TEST_F(OpenPath, TheDetailKeepsThePathAsGiven) {
  ZUSBDevice direct, walked;
  ASSERT_TRUE(direct.openPath("\\\\?\\HID#B"));
  ASSERT_TRUE(walked.initDevice3("\\\\?\\HID#B"));
  EXPECT_EQ(direct.getDeviceDetail().devicePath, "\\\\?\\HID#B");
  EXPECT_EQ(walked.getDeviceDetail().devicePath, pathB) << "the walk gives the listed spelling";
}

TEST_F(OpenPath, FailuresKeepTheObjectStoppedWithItsDetail) {
  ZUSBDevice device;
  lines();
  EXPECT_FALSE(device.openPath(pathA));  // cannot be opened
  EXPECT_FALSE(device.openPath("\\\\?\\hid#missing"));
  EXPECT_EQ(lines(), (Lines{"error : CreateFile ", "error : CreateFile "}));
  EXPECT_TRUE(device.getDeviceDetail().devicePath.empty());
  EXPECT_FALSE(device.isWork());

  ASSERT_TRUE(device.openPath(pathB));
  lines();
  EXPECT_FALSE(device.openPath(pathB));
  EXPECT_EQ(lines(), Lines{running});
  EXPECT_TRUE(device.isWork());

  // A detail found but not started stays assigned, as with initDevice3.
  device.stopDevice();
  w.devices[1].failOpenAccess = {0x80000000u};
  EXPECT_FALSE(device.openPath(pathB));
  Lines printed = lines();
  ASSERT_GE(printed.size(), 2u);
  EXPECT_EQ(Lines(printed.end() - 2, printed.end()),
            (Lines{"error : CreateFile", "打开读取句柄失败"}));
  EXPECT_EQ(device.getDeviceDetail().devicePath, pathB);
}

TEST_F(OpenPath, FlatOpenDeviceCreatesOrPrintsBothLinesAndReturnsNull) {
  ZHidDevice* device = openDevice(pathB.c_str());
  ASSERT_NE(device, nullptr);
  Lines printed = lines();
  ASSERT_GE(printed.size(), 2u);
  EXPECT_EQ(Lines(printed.begin(), printed.begin() + 2), (Lines{"+USBDevice", "Init Device:"}));
  EXPECT_EQ(w.openHandles(), 2);
  destroyDevice(device);
  lines();
  EXPECT_EQ(openDevice(pathA.c_str()), nullptr);
  EXPECT_EQ(openDevice(nullptr), nullptr);
  EXPECT_EQ(lines(), (Lines{"+USBDevice", "error : CreateFile ", "~USBDevice"}));
}

}  // namespace
