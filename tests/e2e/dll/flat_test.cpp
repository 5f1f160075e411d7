// The flat interface of the real DLL over the virtual devices: device objects behind
// opaque pointers, their creation and destruction lines and transfers, and the raw
// handle family. Numbers in the DLL's lines follow its stream's base, which the first
// detail dump of the process switches to hexadecimal for good; dllStreamHex follows it.
#include <zhid/zhid.h>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace {

using e2e::Bytes;
using e2e::Lines;
using e2e::Pid;

constexpr std::uint32_t untouched = 0xDEADBEEF;

bool dllStreamHex = false;

// A creation that succeeded has dumped its detail.
ZHidDevice* created(ZHidDevice* device) {
  if (device != nullptr) dllStreamHex = true;
  return device;
}

std::string inDllBase(std::uint32_t number) {
  std::ostringstream text;
  if (dllStreamHex) text << std::hex;
  text << number;
  return text.str();
}

ZHidDevice* openByProduct(std::uint16_t productID) {
  e2e::Capture console;
  ZHidDevice* device = created(initDevice(e2e::vendor, productID, 1, e2e::vendorPage));
  console.lines();  // the creation lines have tests of their own
  return device;
}

std::string missingPath() {
  std::string path = e2e::pathOf("numbered");
  const std::size_t at = path.find("pid_0001");
  if (at != std::string::npos) path.replace(at, 8, "pid_00ff");
  return path;
}

// The error code of the platform's own open of path the way initDevice4 opens it.
DWORD rawOpenError(const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  const DWORD code = GetLastError();
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return 0;
  }
  return code;
}

// ---- raw handles ----
// These come first: before any creation has dumped a detail, codes print in decimal.

struct OpenFailure {
  const char* name;
  std::string (*path)();
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class RawOpen : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(RawOpen, PathThatCannotBeOpenedPrintsTheCreateFileCode) {
  const std::string path = GetParam().path();
  ASSERT_FALSE(path.empty());
  const DWORD code = rawOpenError(path);
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  e2e::Capture console;
  EXPECT_EQ(initDevice4(path.c_str()), nullptr);
  EXPECT_EQ(console.lines(), Lines{"[Error] CreateFile code:" + inDllBase(code)});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RawOpen,
    ::testing::Values(OpenFailure{"NotListed", missingPath},
                      OpenFailure{"ListedWithoutDriver", [] { return e2e::pathOf("unopenable"); }}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

TEST(RawHandle, NullPathGivesNullSilently) {
  e2e::Capture console;
  EXPECT_EQ(initDevice4(nullptr), nullptr);
  EXPECT_EQ(console.lines(), Lines{});
}

// A failing fetch or set prints the code the platform gave. Report 9 is not among
// numbered's reports; the expected code comes from the same call made directly.
void expectFailingFeatureCallsPrintTheirCode() {
  const std::string path = e2e::pathOf("numbered");
  ASSERT_FALSE(path.empty());
  ZHidRawHandle handle = initDevice4(path.c_str());
  ASSERT_NE(handle, nullptr);
  Bytes report(8, 0);
  report[0] = 9;
  ASSERT_FALSE(HidD_GetFeature(handle, report.data(), 8));
  const DWORD readCode = GetLastError();
  ASSERT_FALSE(HidD_SetFeature(handle, report.data(), 8));
  const DWORD sendCode = GetLastError();
  ASSERT_NE(readCode, 0u);
  ASSERT_NE(sendCode, 0u);

  e2e::Capture console;
  EXPECT_FALSE(readFeature1(handle, report.data(), 8));
  EXPECT_FALSE(sendFeature1(handle, report.data(), 8));
  EXPECT_EQ(console.lines(), (Lines{"[Error] readFeature1 code:" + inDllBase(readCode),
                                    "[Error] sendFeature1 code:" + inDllBase(sendCode)}));
  EXPECT_TRUE(CloseHandle(handle));
}

TEST(RawHandle, FailingFeatureCallsPrintTheirCodeInTheStreamsBase) {
  expectFailingFeatureCallsPrintTheirCode();
}

struct RawFeatureCase {
  const char* tag;
  std::uint8_t reportId;
  std::size_t length;  // FeatureReportByteLength; the report fills it
};

void PrintTo(const RawFeatureCase& c, std::ostream* os) { *os << c.tag; }

class RawFeature : public ::testing::TestWithParam<RawFeatureCase> {};

TEST_P(RawFeature, HostReportPassesThroughUnchangedBothWays) {
  const RawFeatureCase& c = GetParam();
  const std::string path = e2e::pathOf(c.tag);
  ASSERT_FALSE(path.empty());
  e2e::RawDevice check(path);
  ASSERT_TRUE(check.resetFeature(c.reportId, c.length));
  e2e::Capture console;
  ZHidRawHandle handle = initDevice4(path.c_str());
  ASSERT_NE(handle, nullptr);

  Bytes report = e2e::concat({c.reportId}, e2e::pattern(c.length - 1, 0x51));
  const Bytes sent = report;
  EXPECT_TRUE(sendFeature1(handle, report.data(), static_cast<std::uint32_t>(c.length)));
  EXPECT_EQ(report, sent);
  EXPECT_EQ(check.feature(c.reportId, c.length), sent);  // what the device holds now

  Bytes back(c.length + 4, 0xEE);
  back[0] = c.reportId;
  EXPECT_TRUE(readFeature1(handle, back.data(), static_cast<std::uint32_t>(c.length)));
  EXPECT_EQ(back, e2e::concat(sent, Bytes(4, 0xEE)));
  EXPECT_EQ(console.lines(), Lines{});
  EXPECT_TRUE(CloseHandle(handle));
}

// numbered's report 2 fills the whole feature length.
INSTANTIATE_TEST_SUITE_P(Devices, RawFeature,
                         ::testing::Values(RawFeatureCase{"numbered", 2, 8}, RawFeatureCase{"unnumbered", 0, 9}),
                         [](const ::testing::TestParamInfo<RawFeatureCase>& info) { return info.param.tag; });

TEST(RawHandle, OpensForOverlappedWritingOnly) {
  const std::string path = e2e::pathOf("numbered");
  ASSERT_FALSE(path.empty());
  ZHidRawHandle handle = initDevice4(path.c_str());
  ASSERT_NE(handle, nullptr);
  Bytes buffer = e2e::concat({2}, e2e::pattern(7, 0x11));
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD count = 0;
  BOOL ok = WriteFile(handle, buffer.data(), 8, &count, &overlapped);
  if (!ok && GetLastError() == ERROR_IO_PENDING)
    ok = WaitForSingleObject(overlapped.hEvent, e2e::callBoundMs) == WAIT_OBJECT_0 &&
         GetOverlappedResult(handle, &overlapped, &count, FALSE);
  EXPECT_TRUE(ok) << "an overlapped write failed, error " << GetLastError();
  ResetEvent(overlapped.hEvent);
  EXPECT_FALSE(ReadFile(handle, buffer.data(), 8, &count, &overlapped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(overlapped.hEvent);
  EXPECT_TRUE(CloseHandle(handle));
}

// ---- device objects ----

struct Creation {
  const char* name;
  ZHidDevice* (*create)();
  const char* chosen;  // tag of the device opened; null: none
  Lines (*block)(const std::string& path);
};

void PrintTo(const Creation& c, std::ostream* os) { *os << c.name; }

class Create : public ::testing::TestWithParam<Creation> {};

TEST_P(Create, PrintsTheObjectAndTheDetailOrBothObjectLinesAndGivesNull) {
  const Creation& c = GetParam();
  const std::string path = c.chosen ? e2e::pathOf(c.chosen) : std::string();
  if (c.chosen) {
    ASSERT_FALSE(path.empty()) << c.chosen << " is not present";
  }
  e2e::Capture console;
  ZHidDevice* device = created(c.create());
  const Lines printed = console.lines();
  if (c.chosen) {
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(printed, e2e::joined({{"+USBDevice"}, e2e::walkLinesBefore(path), {"Init Device:"}, c.block(path)}));
    e2e::Capture destruction;
    EXPECT_TRUE(destroyDevice(device));
    EXPECT_EQ(destruction.lines(), Lines{"~USBDevice"});
  } else {
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(printed, e2e::joined({{"+USBDevice"}, e2e::fullWalkLines(), {"~USBDevice"}}));
  }
}

Lines twin17Block(const std::string& path) { return e2e::twinBlock(path, "11"); }
Lines twin33Block(const std::string& path) { return e2e::twinBlock(path, "21"); }

INSTANTIATE_TEST_SUITE_P(
    Ways, Create,
    ::testing::Values(
        Creation{"ByIdentifiers", [] { return initDevice(e2e::vendor, Pid::numbered, 1, 0xFF00); }, "numbered",
                 e2e::numberedBlock},
        Creation{"TwinsByIdentifiersTakeTheLowerIndex", [] { return initDevice(e2e::vendor, Pid::twin, 0x0F, 0xFF42); },
                 "twin17", twin17Block},
        Creation{"TwinsAnyFeatureLength", [] { return initDevice2(e2e::vendor, Pid::twin, 0x0F, 0xFF42, 0); },
                 "twin17", twin17Block},
        Creation{"TwinsFeatureLength33", [] { return initDevice2(e2e::vendor, Pid::twin, 0x0F, 0xFF42, 33); },
                 "twin33", twin33Block},
        Creation{"ByPath", [] { return initDevice3(e2e::pathOf("numbered").c_str()); }, "numbered",
                 e2e::numberedBlock},
        Creation{"ByUpperCasePath", [] { return initDevice3(e2e::asciiUpper(e2e::pathOf("numbered")).c_str()); },
                 "numbered", e2e::numberedBlock},
        Creation{"AbsentIdentifiers", [] { return initDevice(e2e::vendor, 0x00FF, 1, 0xFF00); }, nullptr, nullptr},
        Creation{"NoSuchFeatureLength", [] { return initDevice2(e2e::vendor, Pid::twin, 0x0F, 0xFF42, 9); }, nullptr,
                 nullptr},
        Creation{"PathNotListed", [] { return initDevice3(missingPath().c_str()); }, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<Creation>& info) { return info.param.name; });

TEST(CreateByNullPath, GivesNullWithoutAnObject) {
  e2e::Capture console;
  EXPECT_EQ(initDevice3(nullptr), nullptr);
  EXPECT_TRUE(destroyDevice(nullptr));
  EXPECT_EQ(console.lines(), Lines{});
}

// Owns a device object of the flat interface for one test.
class FlatDevice {
 public:
  explicit FlatDevice(std::uint16_t productID) : device_(openByProduct(productID)) {}
  FlatDevice(const FlatDevice&) = delete;
  FlatDevice& operator=(const FlatDevice&) = delete;
  ~FlatDevice() {
    e2e::Capture console;
    destroyDevice(device_);
    console.lines();
  }
  ZHidDevice* get() const { return device_; }

 private:
  ZHidDevice* device_;
};

TEST(FlatFeature, RoundTripStoresTheDeliveredLength) {
  // numbered frames with report 1, its first feature value capability's: 3 bytes.
  FlatDevice device(Pid::numbered);
  ASSERT_NE(device.get(), nullptr);
  e2e::RawDevice check(e2e::pathOf("numbered"));
  ASSERT_TRUE(check.resetFeature(1, 8));
  const Bytes payload = e2e::pattern(3, 0x71);
  Bytes back(12, 0xEE);
  std::uint32_t length = untouched;
  e2e::Capture console;
  EXPECT_TRUE(sendFeature(device.get(), payload.data(), 3));
  EXPECT_TRUE(readFeature(device.get(), back.data(), &length));
  EXPECT_EQ(console.lines(), (Lines{"sendFeatureToHandle:", "readFeatureFromHandle:"}));
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(back, e2e::concat(e2e::concat(payload, Bytes(4, 0)), Bytes(5, 0xEE)));
  EXPECT_EQ(check.feature(1, 8), e2e::concat(e2e::concat({1}, payload), Bytes(4, 0)));
}

TEST(FlatFeature, RefusedPayloadAndNullObjectReportFalse) {
  FlatDevice device(Pid::numbered);
  ASSERT_NE(device.get(), nullptr);
  const Bytes data(16, 0x33);
  Bytes back(16, 0xEE);
  std::uint32_t length = untouched;
  e2e::Capture console;
  EXPECT_FALSE(sendFeature(device.get(), data.data(), 8));  // leaves no room for the ID
  EXPECT_FALSE(sendFeature(nullptr, data.data(), 3));
  EXPECT_FALSE(readFeature(nullptr, back.data(), &length));
  EXPECT_EQ(console.lines(), Lines{});
  EXPECT_EQ(length, untouched);
  EXPECT_EQ(back, Bytes(16, 0xEE));
}

TEST(FlatData, LoopbackStoresBothCounts) {
  FlatDevice device(Pid::numbered);
  ASSERT_NE(device.get(), nullptr);
  const Bytes report = e2e::concat({2}, e2e::pattern(7, 0x05));
  Bytes back(12, 0xEE);
  std::uint32_t written = untouched, read = untouched;
  bool ok = false;
  e2e::Capture console;
  ASSERT_TRUE(writeData(device.get(), report.data(), 8, &written));
  e2e::bounded("readData", [&] { ok = readData(device.get(), back.data(), 8, &read); });
  EXPECT_EQ(console.lines(), (Lines{"writeDataToHandle:", "readDataFromHandle:"}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(read, 8u);
  EXPECT_EQ(back, e2e::concat(report, Bytes(4, 0xEE)));
}

TEST(FlatData, FailedTransfersLeaveTheCountsAlone) {
  FlatDevice device(Pid::numbered);
  ASSERT_NE(device.get(), nullptr);
  // Report 9 is not one of the device's; a buffer shorter than the input report
  // cannot take one, so the read fails at once.
  const Bytes report = e2e::concat({9}, e2e::pattern(7, 0x05));
  Bytes back(12, 0xEE);
  std::uint32_t written = untouched, read = untouched;
  bool ok = true;
  e2e::Capture console;
  EXPECT_FALSE(writeData(device.get(), report.data(), 8, &written));
  e2e::bounded("readData", [&] { ok = readData(device.get(), back.data(), 7, &read); });
  EXPECT_EQ(console.lines(), Lines{});
  EXPECT_FALSE(ok);
  EXPECT_EQ(written, untouched);
  EXPECT_EQ(read, untouched);
}

TEST(FlatReports, InputReportOfAnIdIsTheLastOutputReportOfThatId) {
  FlatDevice device(Pid::numbered);
  ASSERT_NE(device.get(), nullptr);
  const Bytes payload = e2e::pattern(6, 0x91);
  Bytes back(12, 0xEE);
  e2e::Capture console;
  EXPECT_TRUE(sendOutputReport(device.get(), 2, payload.data(), 6));
  EXPECT_TRUE(readInputReport(device.get(), 2, back.data(), 12));
  EXPECT_FALSE(readInputReport(device.get(), 2, back.data(), 7));  // shorter than the report
  EXPECT_EQ(console.lines(), (Lines{"sendOutputReportToHandle:", "readInputReportToHandle:"}));
  EXPECT_EQ(back, e2e::concat(e2e::concat({2}, payload), {0, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// Last: by now a creation has dumped a detail, so the codes print in hexadecimal.
TEST(RawHandleAfterADump, FailingFeatureCallsPrintTheirCodeInHexadecimal) {
  FlatDevice device(Pid::numbered);
  ASSERT_NE(device.get(), nullptr);
  ASSERT_TRUE(dllStreamHex);
  expectFailingFeatureCallsPrintTheirCode();
}

}  // namespace
