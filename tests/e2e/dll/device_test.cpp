// ZUSBDevice of the real DLL over the virtual devices: finding and opening by
// identifiers and by path, the console lines of both, and every transfer family
// against the driver, which keeps the last feature and output report of each ID and
// loops every output report back as an input report.
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

using e2e::Bytes;
using e2e::Lines;
using e2e::Pid;
using ZHID::ZHidDetail;
using ZHID::ZUSBDevice;

const std::string running = "initDevice : Device正在运行，请先停止Device!";

// The block printDetail gives for the object's detail.
Lines blockOf(const ZUSBDevice& device) {
  e2e::Capture console;
  device.printDetail();
  return console.lines();
}

std::uint8_t firstFeatureReportId(const ZHidDetail& detail) {
  return detail.capAbilitiesValue.empty() ? 0 : detail.capAbilitiesValue.front().ReportID;
}

bool openByProduct(ZUSBDevice& device, std::uint16_t productID) {
  e2e::Capture console;
  const bool ok = device.initDevice(e2e::vendor, productID, 1, e2e::vendorPage, 0);
  console.lines();  // the init lines have tests of their own
  return ok;
}

// ---- finding and opening ----

TEST(Init, ByIdentifiersPrintsTheDetailBlockAndOpensBothHandlesOnTheDevice) {
  const std::string path = e2e::pathOf("numbered");
  ASSERT_FALSE(path.empty());
  e2e::Capture console;
  bool ok;
  {
    ZUSBDevice device;
    ok = device.initDevice(e2e::vendor, Pid::numbered, 1, e2e::vendorPage, 0);
    EXPECT_TRUE(device.isWork());
    EXPECT_EQ(device.getDeviceDetail().devicePath, path);
    const HANDLE handles[] = {device.getWriteHandle(), device.getReadHandle()};
    EXPECT_NE(handles[0], handles[1]);
    for (HANDLE handle : handles) {
      ASSERT_NE(handle, INVALID_HANDLE_VALUE);
      HIDD_ATTRIBUTES attributes{};
      attributes.Size = sizeof attributes;
      ASSERT_TRUE(HidD_GetAttributes(handle, &attributes));
      EXPECT_EQ(attributes.ProductID, Pid::numbered);
    }
    EXPECT_TRUE(device.stopDevice());
    EXPECT_FALSE(device.isWork());
    EXPECT_EQ(device.getWriteHandle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(device.getReadHandle(), INVALID_HANDLE_VALUE);
  }
  EXPECT_TRUE(ok);
  EXPECT_EQ(console.lines(), e2e::joined({{"+USBDevice"}, e2e::walkLinesBefore(path), {"Init Device:"},
                                          e2e::numberedBlock(path), {"~USBDevice"}}));
}

struct Match {
  const char* name;
  std::uint16_t productID, usage, usagePage, featureLength;
  const char* chosen;  // tag of the device the object must open; null: none matches
};

void PrintTo(const Match& c, std::ostream* os) { *os << c.name; }

class InitMatch : public ::testing::TestWithParam<Match> {};

TEST_P(InitMatch, OpensTheFirstMatchInSetupOrderOrFailsAfterTheWholeWalk) {
  const Match& m = GetParam();
  const std::string path = m.chosen ? e2e::pathOf(m.chosen) : std::string();
  if (m.chosen) {
    ASSERT_FALSE(path.empty()) << m.chosen << " is not present";
  }
  ZUSBDevice device;
  e2e::Capture console;
  const bool ok = device.initDevice(e2e::vendor, m.productID, m.usage, m.usagePage, m.featureLength);
  const Lines printed = console.lines();
  EXPECT_EQ(ok, m.chosen != nullptr);
  EXPECT_EQ(device.isWork(), ok);
  if (m.chosen) {
    EXPECT_EQ(device.getDeviceDetail().devicePath, path);
    EXPECT_EQ(printed, e2e::joined({e2e::walkLinesBefore(path), {"Init Device:"}, blockOf(device)}));
  } else {
    // The find prints nothing of its own: only the walk's line for the unopenable interface.
    EXPECT_EQ(printed, e2e::fullWalkLines());
    EXPECT_EQ(device.getWriteHandle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(device.getReadHandle(), INVALID_HANDLE_VALUE);
  }
}

// The twins share every identifier; twin17 was installed first, so it has the lower
// setup index.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, InitMatch,
    ::testing::Values(Match{"NumberedExactFeatureLength", Pid::numbered, 1, 0xFF00, 8, "numbered"},
                      Match{"TwinsAnyLengthTakesTheLowerIndex", Pid::twin, 0x0F, 0xFF42, 0, "twin17"},
                      Match{"TwinsLength17", Pid::twin, 0x0F, 0xFF42, 17, "twin17"},
                      Match{"TwinsLength33", Pid::twin, 0x0F, 0xFF42, 33, "twin33"},
                      Match{"NoSuchFeatureLength", Pid::numbered, 1, 0xFF00, 9, nullptr},
                      Match{"OtherUsage", Pid::numbered, 2, 0xFF00, 0, nullptr},
                      Match{"OtherUsagePage", Pid::twin, 0x0F, 0xFF00, 0, nullptr},
                      Match{"AbsentProduct", 0x00FF, 1, 0xFF00, 0, nullptr}),
    [](const ::testing::TestParamInfo<Match>& info) { return info.param.name; });

TEST(Init, TwinsOpenDifferentInterfaces) {
  ZUSBDevice low, high;
  e2e::Capture console;
  ASSERT_TRUE(low.initDevice(e2e::vendor, Pid::twin, 0x0F, 0xFF42, 0));
  ASSERT_TRUE(high.initDevice(e2e::vendor, Pid::twin, 0x0F, 0xFF42, 33));
  console.lines();
  EXPECT_EQ(low.getDeviceDetail().capAbilities.FeatureReportByteLength, 17);
  EXPECT_EQ(high.getDeviceDetail().capAbilities.FeatureReportByteLength, 33);
  EXPECT_NE(low.getDeviceDetail().devicePath, high.getDeviceDetail().devicePath);
}

struct PathCase {
  const char* name;
  std::string (*spelling)(std::string listed);
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class InitByPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(InitByPath, OpensTheListedInterfaceAndPrintsItsListedPath) {
  const std::string listed = e2e::pathOf("numbered");
  ASSERT_FALSE(listed.empty());
  ZUSBDevice device;
  e2e::Capture console;
  ASSERT_TRUE(device.initDevice3(GetParam().spelling(listed)));
  EXPECT_EQ(console.lines(),
            e2e::joined({e2e::walkLinesBefore(listed), {"Init Device:"}, e2e::numberedBlock(listed)}));
  EXPECT_TRUE(device.isWork());
  EXPECT_NE(device.getWriteHandle(), INVALID_HANDLE_VALUE);
  EXPECT_NE(device.getReadHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(device.getDeviceDetail().devicePath, listed);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, InitByPath,
    ::testing::Values(PathCase{"AsListed", [](std::string p) { return p; }},
                      PathCase{"UpperCase", [](std::string p) { return e2e::asciiUpper(p); }}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST(Init, ByPathOfNoListedInterfaceFailsAfterTheWholeWalk) {
  std::string missing = e2e::pathOf("numbered");
  ASSERT_FALSE(missing.empty());
  missing.replace(missing.find("pid_0001"), 8, "pid_00ff");
  ZUSBDevice device;
  e2e::Capture console;
  EXPECT_FALSE(device.initDevice3(missing));
  EXPECT_EQ(console.lines(), e2e::fullWalkLines());
  EXPECT_FALSE(device.isWork());
}

TEST(Init, RunningObjectRefusesToFindAnotherOrTakeADetailUntilStopped) {
  const std::string numbered = e2e::pathOf("numbered");
  const ZHidDetail unnumbered = e2e::find(Pid::unnumbered);
  ASSERT_FALSE(unnumbered.devicePath.empty());
  ZUSBDevice device;
  ASSERT_TRUE(openByProduct(device, Pid::numbered));
  const HANDLE write = device.getWriteHandle(), read = device.getReadHandle();

  e2e::Capture console;
  EXPECT_FALSE(device.initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage, 0));
  EXPECT_FALSE(device.initDevice3(unnumbered.devicePath));
  EXPECT_FALSE(device.setDeviceDetail(unnumbered));
  EXPECT_FALSE(device.startDevice());
  EXPECT_EQ(console.lines(), (Lines{running, running, "setDeviceDetail : Device正在运行，请先停止Device"}));
  EXPECT_TRUE(device.isWork());
  EXPECT_EQ(device.getDeviceDetail().devicePath, numbered);
  EXPECT_EQ(device.getWriteHandle(), write);
  EXPECT_EQ(device.getReadHandle(), read);

  // Stopped, the same object takes the other detail and starts on it, silently.
  e2e::Capture again;
  EXPECT_TRUE(device.stopDevice());
  EXPECT_TRUE(device.setDeviceDetail(unnumbered));
  EXPECT_TRUE(device.startDevice());
  EXPECT_EQ(again.lines(), Lines{});
  EXPECT_EQ(device.getDeviceDetail().devicePath, unnumbered.devicePath);
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  ASSERT_TRUE(HidD_GetAttributes(device.getWriteHandle(), &attributes));
  EXPECT_EQ(attributes.ProductID, Pid::unnumbered);
}

// ---- feature reports ----

struct FeatureCase {
  const char* tag;
  std::uint16_t productID;
  std::uint8_t reportId;    // of the first feature value capability (0: none or unnumbered)
  std::size_t reportBytes;  // what that report carries after its ID byte
};

void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.tag; }

class Feature : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(Feature, SentWithTheFirstCapabilitysReportIdZeroFilledAndReadBack) {
  const FeatureCase& c = GetParam();
  ZUSBDevice device;
  ASSERT_TRUE(openByProduct(device, c.productID));
  const ZHidDetail detail = device.getDeviceDetail();
  const std::size_t f = detail.capAbilities.FeatureReportByteLength;
  ASSERT_EQ(firstFeatureReportId(detail), c.reportId);
  e2e::RawDevice raw(detail.devicePath);
  ASSERT_TRUE(raw.valid());
  ASSERT_TRUE(raw.resetFeature(c.reportId, f));

  // A whole report of 0xA5 first, so that the short one after it shows the zero fill.
  const Bytes full(f - 1, 0xA5);
  Bytes back(f + 4, 0xEE);
  e2e::Capture console;
  ASSERT_TRUE(device.sendFeature(full.data(), static_cast<std::uint32_t>(full.size())));
  ASSERT_TRUE(device.readFeature(back.data()));
  EXPECT_EQ(Bytes(back.begin(), back.begin() + c.reportBytes), Bytes(c.reportBytes, 0xA5));

  const Bytes payload = e2e::pattern(c.reportBytes - 1, 0x31);
  ASSERT_TRUE(device.sendFeature(payload.data(), static_cast<std::uint32_t>(payload.size())));
  std::fill(back.begin(), back.end(), 0xEE);
  ASSERT_TRUE(device.readFeature(back.data()));
  EXPECT_EQ(console.lines(), (Lines{"sendFeatureToHandle:", "readFeatureFromHandle:", "sendFeatureToHandle:",
                                    "readFeatureFromHandle:"}));

  const Bytes zeros(f - 1 - payload.size(), 0);
  // Past the DLL: the device holds the report under the capability's ID.
  EXPECT_EQ(raw.feature(c.reportId, f), e2e::concat(e2e::concat({c.reportId}, payload), zeros));
  // readFeature delivers the report after its ID byte, f - 1 bytes and no more.
  EXPECT_EQ(back, e2e::concat(e2e::concat(payload, zeros), Bytes(5, 0xEE)));
}

// numbered: the first feature value capability is report 1's (3 bytes), not the longer
// report 2 that makes FeatureReportByteLength 8.
INSTANTIATE_TEST_SUITE_P(Devices, Feature,
                         ::testing::Values(FeatureCase{"numbered", Pid::numbered, 1, 3},
                                           FeatureCase{"unnumbered", Pid::unnumbered, 0, 8},
                                           FeatureCase{"longname", Pid::longname, 0, 2},
                                           FeatureCase{"manyvalues", Pid::manyvalues, 0, 12},
                                           FeatureCase{"novalues", Pid::novalues, 0, 4}),
                         [](const ::testing::TestParamInfo<FeatureCase>& info) { return info.param.tag; });

TEST(FeatureLength, PayloadThatLeavesNoRoomForTheIdOrNoneAtAllIsRefusedSilently) {
  ZUSBDevice device;
  ASSERT_TRUE(openByProduct(device, Pid::unnumbered));
  const Bytes data(16, 0x77);
  e2e::Capture console;
  EXPECT_FALSE(device.sendFeature(data.data(), 0));
  EXPECT_FALSE(device.sendFeature(data.data(), 9));  // FeatureReportByteLength
  EXPECT_EQ(console.lines(), Lines{});
}

// ---- output and input reports ----

struct ReportCase {
  const char* tag;
  std::uint16_t productID;
  std::uint8_t reportId;  // of the output and input reports
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.tag; }

const ReportCase reportDevices[] = {
    {"numbered", Pid::numbered, 2}, {"unnumbered", Pid::unnumbered, 0}, {"longname", Pid::longname, 0}};

std::string reportCaseName(const ::testing::TestParamInfo<ReportCase>& info) { return info.param.tag; }

class OutputInput : public ::testing::TestWithParam<ReportCase> {};

TEST_P(OutputInput, InputReportOfAnIdIsTheLastOutputReportOfThatId) {
  const ReportCase& c = GetParam();
  ZUSBDevice device;
  ASSERT_TRUE(openByProduct(device, c.productID));
  const std::size_t o = device.getDeviceDetail().capAbilities.OutputReportByteLength;
  const std::size_t i = device.getDeviceDetail().capAbilities.InputReportByteLength;
  ASSERT_EQ(o, i);  // so the loopback hands back whole reports

  const Bytes full(o - 1, 0xA5);
  const Bytes payload = e2e::pattern(o - 2, 0x41);
  Bytes back(i + 4, 0xEE);
  e2e::Capture console;
  ASSERT_TRUE(device.sendOutputReport(c.reportId, full.data(), static_cast<std::uint32_t>(full.size())));
  ASSERT_TRUE(device.sendOutputReport(c.reportId, payload.data(), static_cast<std::uint32_t>(payload.size())));
  ASSERT_TRUE(device.readInputReport(c.reportId, back.data(), static_cast<std::uint32_t>(back.size())));
  EXPECT_EQ(console.lines(),
            (Lines{"sendOutputReportToHandle:", "sendOutputReportToHandle:", "readInputReportToHandle:"}));
  // The whole input report with its ID first; the short payload zero-filled.
  EXPECT_EQ(back, e2e::concat(e2e::concat({c.reportId}, payload), {0, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_P(OutputInput, DestinationShorterThanTheInputReportIsRefusedSilently) {
  const ReportCase& c = GetParam();
  ZUSBDevice device;
  ASSERT_TRUE(openByProduct(device, c.productID));
  const std::uint32_t i = device.getDeviceDetail().capAbilities.InputReportByteLength;
  Bytes back(i, 0xEE);
  e2e::Capture console;
  EXPECT_FALSE(device.readInputReport(c.reportId, back.data(), i - 1));
  EXPECT_EQ(console.lines(), Lines{});
  EXPECT_EQ(back, Bytes(i, 0xEE));
}

INSTANTIATE_TEST_SUITE_P(Devices, OutputInput, ::testing::ValuesIn(reportDevices), reportCaseName);

// ---- data: raw reports, report-ID frames, packages ----

class Loopback : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Loopback, WrittenOutputReportsComeBackInOrderAsInputReports) {
  const ReportCase& c = GetParam();
  ZUSBDevice device;  // its receive handle is open before the writes, so it gets them
  ASSERT_TRUE(openByProduct(device, c.productID));
  const std::uint32_t o = device.getDeviceDetail().capAbilities.OutputReportByteLength;
  const std::uint32_t i = device.getDeviceDetail().capAbilities.InputReportByteLength;
  const Bytes first = e2e::concat({c.reportId}, e2e::pattern(o - 1, 0x10));
  const Bytes second = e2e::concat({c.reportId}, e2e::pattern(o - 1, 0x80));

  e2e::Capture console;
  std::uint32_t written[2] = {0, 0}, read[2] = {0, 0};
  ASSERT_TRUE(device.writeData(first.data(), o, written[0]));
  ASSERT_TRUE(device.writeData(second.data(), o, written[1]));
  Bytes back[2] = {Bytes(i, 0xEE), Bytes(i, 0xEE)};
  bool ok[2] = {false, false};
  e2e::bounded("readData", [&] {
    for (int k = 0; k < 2; ++k) ok[k] = device.readData(back[k].data(), i, read[k]);
  });
  EXPECT_EQ(console.lines(),
            (Lines{"writeDataToHandle:", "writeDataToHandle:", "readDataFromHandle:", "readDataFromHandle:"}));
  EXPECT_EQ(written[0], o);
  EXPECT_EQ(written[1], o);
  ASSERT_TRUE(ok[0] && ok[1]);
  EXPECT_EQ(read[0], i);
  EXPECT_EQ(read[1], i);
  EXPECT_EQ(back[0], first);
  EXPECT_EQ(back[1], second);
}

INSTANTIATE_TEST_SUITE_P(Devices, Loopback, ::testing::ValuesIn(reportDevices), reportCaseName);

TEST(ReportIdFrames, UnnumberedDeviceFramesWithIdZeroAndCountsTheIdByte) {
  ZUSBDevice device;
  ASSERT_TRUE(openByProduct(device, Pid::unnumbered));
  const Bytes data = e2e::pattern(8, 0x21);
  Bytes back(12, 0xEE);
  std::uint32_t written = 0, read = 0;
  bool ok = false;
  e2e::Capture console;
  ASSERT_TRUE(device.writeDataByReportId(data.data(), 8, written));
  e2e::bounded("readDataByReportId", [&] { ok = device.readDataByReportId(back.data(), 8, read); });
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "readDataFromHandle:"}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(written, 9u);
  EXPECT_EQ(read, 9u);
  EXPECT_EQ(back, e2e::concat(data, Bytes(4, 0xEE)));
}

TEST(ReportIdFrames, ReadDropsByteZeroWhateverIdItHolds) {
  // numbered's frames carry report 1 (its first feature capability's); the input
  // report read here is report 2's.
  ZUSBDevice device;
  ASSERT_TRUE(openByProduct(device, Pid::numbered));
  const Bytes report = e2e::concat({2}, e2e::pattern(7, 0x61));
  Bytes back(10, 0xEE);
  std::uint32_t written = 0, read = 0;
  bool ok = false;
  e2e::Capture console;
  ASSERT_TRUE(device.writeData(report.data(), 8, written));
  e2e::bounded("readDataByReportId", [&] { ok = device.readDataByReportId(back.data(), 7, read); });
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "readDataFromHandle:"}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(read, 8u);
  EXPECT_EQ(back, e2e::concat(Bytes(report.begin() + 1, report.end()), Bytes(3, 0xEE)));
}

TEST(ReportIdFrames, NumberedDeviceFramesWithItsFeatureReportIdWhichHasNoOutputReport) {
  ZUSBDevice device;
  ASSERT_TRUE(openByProduct(device, Pid::numbered));
  ASSERT_EQ(firstFeatureReportId(device.getDeviceDetail()), 1);
  const Bytes data = e2e::pattern(7, 0x21);
  std::uint32_t written = 0;
  e2e::Capture console;
  EXPECT_FALSE(device.writeDataByReportId(data.data(), 7, written));
  EXPECT_EQ(console.lines(), Lines{});
}

struct PackageCase {
  const char* tag;
  std::uint16_t productID;
  std::uint32_t total;   // bytes handed to writeDataByPackage
  std::uint32_t frames;  // output reports they make with packets of OutputReportByteLength - 1
};

void PrintTo(const PackageCase& c, std::ostream* os) { *os << c.tag; }

class Packages : public ::testing::TestWithParam<PackageCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openByProduct(device, GetParam().productID));
    packet = device.getDeviceDetail().capAbilities.OutputReportByteLength - 1u;
    ASSERT_EQ(device.getDeviceDetail().capAbilities.InputReportByteLength, packet + 1);
    data = e2e::pattern(GetParam().total, 0x01);
  }

  // count looped-back frames as plain reads deliver them; ok ends false if one failed.
  std::vector<Bytes> readFrames(std::uint32_t count, std::vector<std::uint32_t>& read, bool& ok) {
    std::vector<Bytes> frames(count, Bytes(packet + 1, 0xEE));
    read.assign(count, 0);
    ok = true;
    e2e::bounded("readData", [&] {
      for (std::uint32_t k = 0; k < count; ++k) ok = device.readData(frames[k].data(), packet + 1, read[k]) && ok;
    });
    return frames;
  }

  ZUSBDevice device;
  std::uint32_t packet = 0;
  Bytes data;
};

TEST_P(Packages, EachPacketGoesOutAsOneReportBehindTheIdTheLastZeroFilled) {
  const PackageCase& c = GetParam();
  std::vector<std::uint32_t> read;
  bool ok = false;
  // Whole packets of 0xA5 first, so bytes left from them would show in a short last one.
  const Bytes earlier(std::size_t{c.frames} * packet, 0xA5);
  {
    e2e::Capture quiet;
    ASSERT_TRUE(device.writeDataByPackage(earlier.data(), static_cast<std::uint32_t>(earlier.size()), packet));
    readFrames(c.frames, read, ok);
    quiet.lines();
    ASSERT_TRUE(ok);
  }

  e2e::Capture console;
  ASSERT_TRUE(device.writeDataByPackage(data.data(), c.total, packet));
  const std::vector<Bytes> frames = readFrames(c.frames, read, ok);
  const Lines printed = console.lines();
  Lines expected(c.frames, "writeDataToHandle:");
  expected.insert(expected.end(), c.frames, "readDataFromHandle:");
  EXPECT_EQ(printed, expected);
  ASSERT_TRUE(ok);

  Bytes padded = data;
  padded.resize(std::size_t{c.frames} * packet, 0);
  for (std::uint32_t k = 0; k < c.frames; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(read[k], packet + 1);
    EXPECT_EQ(frames[k], e2e::concat({0}, Bytes(padded.begin() + k * packet, padded.begin() + (k + 1) * packet)));
  }
}

TEST_P(Packages, ReadingAsManyPacketsGivesTheDataThenZeros) {
  const PackageCase& c = GetParam();
  const std::size_t span = std::size_t{c.frames} * packet;
  Bytes back(span + 4, 0xEE);
  bool ok = false;
  e2e::Capture console;
  ASSERT_TRUE(device.writeDataByPackage(data.data(), c.total, packet));
  e2e::bounded("readDataByPackage", [&] { ok = device.readDataByPackage(back.data(), packet, c.frames); });
  const Lines printed = console.lines();
  Lines expected(c.frames, "writeDataToHandle:");
  expected.insert(expected.end(), c.frames, "readDataFromHandle:");
  EXPECT_EQ(printed, expected);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back, e2e::concat(e2e::concat(data, Bytes(span - c.total, 0)), Bytes(4, 0xEE)));
}

// Neither device numbers its reports, so the frames carry ID 0 as their output reports do.
INSTANTIATE_TEST_SUITE_P(Devices, Packages,
                         ::testing::Values(PackageCase{"unnumbered", Pid::unnumbered, 20, 3},
                                           PackageCase{"longname", Pid::longname, 10, 3},
                                           PackageCase{"unnumberedWhole", Pid::unnumbered, 16, 2}),
                         [](const ::testing::TestParamInfo<PackageCase>& info) { return info.param.tag; });

// ---- stopped objects ----

// Every transfer of the object fails and prints nothing; reads return at once.
void expectEveryTransferRefused(ZUSBDevice& device) {
  Bytes buffer(64, 0xEE);
  const std::uint8_t two = 2;
  std::uint32_t count = 0;
  bool results[10];
  e2e::Capture console;
  e2e::bounded("transfers of a stopped object", [&] {
    results[0] = device.sendFeature(buffer.data(), 3);
    results[1] = device.readFeature(buffer.data());
    results[2] = device.sendOutputReport(two, buffer.data(), 7);
    results[3] = device.readInputReport(two, buffer.data(), 64);
    results[4] = device.writeData(buffer.data(), 8, count);
    results[5] = device.readData(buffer.data(), 8, count);
    results[6] = device.writeDataByReportId(buffer.data(), 7, count);
    results[7] = device.readDataByReportId(buffer.data(), 7, count);
    results[8] = device.writeDataByPackage(buffer.data(), 7, 7);
    results[9] = device.readDataByPackage(buffer.data(), 7, 1);
  });
  EXPECT_EQ(console.lines(), Lines{});
  for (int k = 0; k < 10; ++k) EXPECT_FALSE(results[k]) << "transfer " << k << " succeeded";
}

TEST(Stopped, ObjectStoppedAfterInitRefusesEveryTransfer) {
  ZUSBDevice device;
  ASSERT_TRUE(openByProduct(device, Pid::numbered));
  ASSERT_TRUE(device.stopDevice());
  expectEveryTransferRefused(device);
}

TEST(Stopped, ObjectNeverStartedRefusesEveryTransfer) {
  ZUSBDevice device;
  ASSERT_TRUE(device.setDeviceDetail(e2e::find(Pid::numbered)));
  expectEveryTransferRefused(device);
}

}  // namespace
