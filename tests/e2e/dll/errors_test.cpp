// Error codes and texts of the real DLL over the virtual devices, class and flat: the
// platform's code of the step that failed, as the platform itself gives it for the same
// call, its message, the library's own refusals, and codes kept per thread.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using e2e::Bytes;
using e2e::Pid;
using ZHID::ZHIDTools;
using ZHID::ZUSBDevice;

std::string platformText(DWORD code) {
  char text[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
  return std::string(text, length);
}

std::string flatText() {
  char text[512];
  const std::uint32_t length = getLastErrorText(text, sizeof text);
  EXPECT_EQ(length, std::strlen(text));
  return text;
}

std::string missingPath() {
  std::string path = e2e::pathOf("numbered");
  const std::size_t at = path.find("pid_0001");
  if (at != std::string::npos) path.replace(at, 8, "pid_00ff");
  return path;
}

TEST(Errors, AFailedOpenGivesThePlatformsCodeAndMessage) {
  const std::string path = missingPath();
  HANDLE raw = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  const DWORD expected = GetLastError();
  ASSERT_EQ(raw, INVALID_HANDLE_VALUE);

  e2e::Capture console;
  EXPECT_EQ(initDevice4(path.c_str()), nullptr);
  console.lines();
  EXPECT_EQ(getLastErrorCode(), expected);
  EXPECT_EQ(ZHIDTools::lastErrorCode(), expected);
  EXPECT_EQ(flatText(), platformText(expected));
  EXPECT_FALSE(flatText().empty());
  EXPECT_EQ(ZHIDTools::lastErrorText(), platformText(expected));
}

TEST(Errors, AFailedTransferGivesTheCodeThePlatformGivesForTheSameCall) {
  ZUSBDevice device;
  {
    e2e::Capture console;
    ASSERT_TRUE(device.initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage, 0));
    console.lines();
  }
  // Shorter than the output report: the HID service refuses the write.
  const Bytes shortReport(4, 0);
  DWORD done = 0;
  e2e::RawDevice raw(e2e::pathOf("unnumbered"));
  ASSERT_TRUE(raw.valid());
  ASSERT_FALSE(WriteFile(raw.get(), shortReport.data(), 4, &done, nullptr));
  const DWORD expected = GetLastError();

  std::uint32_t written = 0;
  e2e::Capture console;
  EXPECT_FALSE(device.writeData(shortReport.data(), 4, written));
  EXPECT_EQ(console.lines(), e2e::Lines{});
  EXPECT_EQ(ZHIDTools::lastErrorCode(), expected);
  EXPECT_EQ(GetLastError(), expected);  // the host's own last error still holds it too
  EXPECT_EQ(ZHIDTools::lastErrorText(), platformText(expected));
}

TEST(Errors, RefusalsHaveTheLibrarysCodesAndTexts) {
  e2e::Capture console;
  ZUSBDevice stopped;
  const Bytes payload(4, 1);
  EXPECT_FALSE(stopped.sendFeature(payload.data(), 4));
  EXPECT_EQ(ZHIDTools::lastErrorCode(), ZHID_ERROR_NOT_RUNNING);
  EXPECT_EQ(ZHIDTools::lastErrorText(), "The device is not running.");
  EXPECT_FALSE(sendFeature(nullptr, payload.data(), 4));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
  EXPECT_FALSE(stopped.initDevice(e2e::vendor, 0x00FF, 1, e2e::vendorPage, 0));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NOT_FOUND);
  EXPECT_EQ(console.lines(), e2e::joined({{"+USBDevice"}, e2e::fullWalkLines()}));
}

TEST(Errors, CodesArePerThread) {
  e2e::Capture console;
  EXPECT_FALSE(sendFeature(nullptr, nullptr, 4));
  std::uint32_t there = 0;
  e2e::bounded("a failure on another thread", [&] {
    ZUSBDevice stopped;
    std::uint32_t count = 0;
    stopped.readData(nullptr, 4, count);
    there = getLastErrorCode();
  });
  EXPECT_EQ(there, ZHID_ERROR_NOT_RUNNING);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
  EXPECT_EQ(console.lines(), (e2e::Lines{"+USBDevice", "~USBDevice"}));
}

}  // namespace
