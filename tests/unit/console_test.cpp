// The console lines: one write each, numbers as the stream would write them, and the
// host's sink in place of standard output.
#include <zhid/device.hpp>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "console.hpp"
#include "discovery/discovery.hpp"
#include "sim_test.hpp"

#include <sstream>

namespace {

using sim::Lines;

struct Received {
  Lines lines;
  bool terminated = true;
};

void ZHID_CALL collect(const char* line, uint32_t length, void* context) {
  auto* received = static_cast<Received*>(context);
  received->lines.emplace_back(line, length);
  received->terminated = received->terminated && line[length] == '\0';
}

class Console : public sim::SimTest {
 protected:
  void TearDown() override {
    setConsoleSink(nullptr, nullptr);
    SimTest::TearDown();
  }
  Received received;
};

struct Format {
  const char* name;
  std::ios::fmtflags flags;
};

class NumberFormat : public Console, public ::testing::WithParamInterface<Format> {};

TEST_P(NumberFormat, IsTheStreamsOwn) {
  for (std::uint32_t value : {0u, 7u, 31u, 0xABCDu, 0xFFFFFFFFu}) {
    std::ostringstream expected;
    expected.flags(GetParam().flags);
    expected << "code:" << value;
    std::cout.flags(GetParam().flags);
    (zhid::Line() << "code:" << value).end();
    EXPECT_EQ(lines(), Lines{expected.str()});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, NumberFormat,
    ::testing::Values(Format{"Dec", std::ios::dec}, Format{"Hex", std::ios::hex}, Format{"Oct", std::ios::oct},
                      Format{"NoBase", std::ios::fmtflags{}},
                      Format{"HexShowbase", std::ios::hex | std::ios::showbase},
                      Format{"HexUpperShowbase", std::ios::hex | std::ios::uppercase | std::ios::showbase},
                      Format{"OctShowbase", std::ios::oct | std::ios::showbase}),
    [](const ::testing::TestParamInfo<Format>& info) { return info.param.name; });

TEST_F(Console, EachLineIsOneWriteWithItsLineEnd) {
  const std::string longPath = "\\\\?\\hid#" + std::string(600, 'p');  // beyond the inline room
  w.devices = {sim::device(longPath, 0x1234, 1)};
  ASSERT_TRUE(ZHID::ZUSBDevice().initDevice(0x1234, 1, 1, 0xFF00, 0));
  ASSERT_GE(w.consoleWrites.size(), 5u);
  EXPECT_EQ(w.consoleWrites[0], "+USBDevice\n");
  EXPECT_EQ(w.consoleWrites[1], "Init Device:\n");
  EXPECT_EQ(w.consoleWrites[2], "\n");
  EXPECT_EQ(w.consoleWrites[4], "DevicePath: " + longPath + "\n");
  EXPECT_EQ(w.consoleWrites.back(), "~USBDevice\n");
  EXPECT_EQ(lines().size(), w.consoleWrites.size());
}

TEST_F(Console, SinkReceivesEveryLineExactlyAndNothingReachesStandardOutput) {
  sim::Device d = sim::device("\\\\?\\hid#sink", 0x00FF, 1);
  d.product = {'a', 0x0100, 'b'};  // a zero byte inside the name
  w.devices = {d};
  setConsoleSink(collect, &received);
  ZHidInfo records[1];
  ZHidInfo* list = records;
  std::uint16_t count = 0;
  ASSERT_TRUE(getSystemHid(&list, 1, &count));
  EXPECT_EQ(initDevice(0x9999, 1, 1, 0xFF00), nullptr);
  EXPECT_EQ(received.lines, (Lines{std::string("\\\\?\\hid#sink a", 14) + " 255 1 1 65280 18", "size 262262",
                                   "+USBDevice", "~USBDevice"}));
  EXPECT_TRUE(received.terminated);
  EXPECT_EQ(lines(), Lines{});
  EXPECT_TRUE(w.consoleWrites.empty());
}

TEST_F(Console, BaseSwitchAppliesThroughTheSinkAndTheDefaultComesBack) {
  w.devices = {sim::device("\\\\?\\hid#sink", 0x00FF, 1)};
  ZHID::ZHIDTools::setConsoleSink(collect, &received);
  ZHidDevice* device = initDevice(0x00FF, 1, 1, 0xFF00);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(received.lines.size(), 22u);
  EXPECT_EQ(received.lines[5], "VendorID: 0xff");
  EXPECT_EQ(received.lines[6], "ProductID: 0x1");
  ZHidRawHandle raw = initDevice4("\\\\?\\hid#sink");
  w.devices[0].failing = {sim::Op::setFeature};
  w.devices[0].errorCode = 31;
  std::uint8_t report[8] = {};
  EXPECT_FALSE(sendFeature1(raw, report, 8));
  zhid::platform::close(raw);
  EXPECT_EQ(received.lines.back(), "[Error] sendFeature1 code:1f");
  EXPECT_EQ(lines(), Lines{});

  ZHID::ZHIDTools::setConsoleSink(nullptr, &received);
  const std::size_t before = received.lines.size();
  destroyDevice(device);
  EXPECT_EQ(lines(), Lines{"~USBDevice"});
  EXPECT_EQ(w.consoleWrites, std::vector<std::string>{"~USBDevice\n"});
  EXPECT_EQ(received.lines.size(), before);
}

}  // namespace
