// The discovery logic over the real Windows services under Wine. A prefix holds only
// Wine's own devices, which appear asynchronously, so nothing is assumed about their
// presence: whatever the walk delivers must agree with what the platform reports.
#include <zhid/tools.hpp>

#include "capture.hpp"
#include "discovery/discovery.hpp"
#include "platform/console.hpp"
#include "platform/threads.hpp"
#include "watch/listener.hpp"

#include <gtest/gtest.h>

#include <windows.h>
extern "C" {
#include <hidsdi.h>
}

#include <cstring>
#include <iostream>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

TEST(RealPlatform, WalkAgreesWithWhatThePlatformReports) {
  std::vector<ZHID::ZHidDetail> seen;
  ZHID::ZHIDTools::enumSystemHid([&seen](ZHID::ZHidDetail d, bool&) { seen.push_back(std::move(d)); });

  for (const ZHID::ZHidDetail& d : seen) {
    SCOPED_TRACE(d.devicePath);
    EXPECT_EQ(d.devicePath.rfind("\\\\?\\", 0), 0u);
    HANDLE h = CreateFileA(d.devicePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    ASSERT_TRUE(HidD_GetAttributes(h, &attributes));
    EXPECT_EQ(d.vendorID, attributes.VendorID);
    EXPECT_EQ(d.productID, attributes.ProductID);
    EXPECT_EQ(d.versionNumber, attributes.VersionNumber);

    WCHAR name[64] = {};
    HidD_GetProductString(h, name, sizeof name);
    std::string narrowed;
    for (WCHAR unit : name) {
      if (unit == 0) break;
      narrowed.push_back(static_cast<char>(unit & 0xFF));
    }
    EXPECT_EQ(d.deviceName, narrowed);

    PHIDP_PREPARSED_DATA preparsed = nullptr;
    ASSERT_TRUE(HidD_GetPreparsedData(h, &preparsed));
    HIDP_CAPS caps{};
    HidP_GetCaps(preparsed, &caps);
    EXPECT_EQ(std::memcmp(&d.capAbilities, &caps, sizeof caps), 0);
    EXPECT_EQ(d.capAbilitiesValue.size(), std::min<std::size_t>(caps.NumberFeatureValueCaps, 10));
    HidD_FreePreparsedData(preparsed);
    CloseHandle(h);
  }
}

TEST(RealPlatform, MissingPathFailsAtCreateFile) {
  ZHID::ZHidDetail detail;
  detail.deviceName = "kept";
  zhid_test::StdoutCapture console;
  const bool ok = zhid::getHidDetail(
      "\\\\?\\hid#vid_0000&pid_0000#none#{4d1e55b2-f16f-11cf-88cb-001111000030}", detail);
  EXPECT_EQ(console.lines(), zhid_test::Lines{"error : CreateFile "});
  EXPECT_FALSE(ok);
  EXPECT_EQ(detail.deviceName, "kept");
}

// Starts and stops listeners; 0 when every one started.
DWORD WINAPI cycleListeners(LPVOID started) {
  for (int i = 0; i < 20; ++i) {
    zhid::Listener* listener = zhid::Listener::start({}, [](zhid::Listener&, const zhid::platform::Notification&) {});
    if (listener == nullptr) return 1;
    ++*static_cast<int*>(started);
    zhid::Listener::stop(listener);
  }
  return 0;
}

// The notification source's own thread is woken from another one, again and again:
// each listener starts (its window registered) and stops within the bound.
TEST(RealPlatform, ListenersStartAndStopFromAnotherThread) {
  struct Cycle {
    int started = 0;
  } cycle;
  HANDLE thread = CreateThread(nullptr, 0, cycleListeners, &cycle.started, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0) << "a listener did not stop";
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(cycle.started, 20);
}

// The thread's word (the last error's store) is the thread's own, and neither using it
// nor taking its slot disturbs the platform's last error the host may still read.
DWORD WINAPI wordOfANewThread(void* seen) {
  *static_cast<std::uint32_t*>(seen) = zhid::platform::threadWord();
  zhid::platform::setThreadWord(99);
  return 0;
}

TEST(RealPlatform, ThreadWordsArePerThreadAndLeaveTheLastErrorAlone) {
  SetLastError(1234);
  zhid::platform::setThreadWord(7);
  EXPECT_EQ(zhid::platform::threadWord(), 7u);
  EXPECT_EQ(GetLastError(), 1234u);
  std::uint32_t seen = 1;
  HANDLE thread = CreateThread(nullptr, 0, wordOfANewThread, &seen, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(seen, 0u);
  SetLastError(5678);
  EXPECT_EQ(zhid::platform::threadWord(), 7u);
  EXPECT_EQ(GetLastError(), 5678u);
}

// Console lines reach a file and a pipe byte for byte as the runtime would write them:
// in text mode every "\n" (inside a line too, at any place in a word) as CR LF, in binary
// mode as it is, each line with its end; lines longer than the write's own room as well.
// The descriptor's mode and the platform's last error are left as they were.
TEST(RealPlatform, ConsoleLinesAreWrittenInTheDescriptorsMode) {
  std::string longLine, longNoBreak(1023, 'z');
  for (int i = 0; i < 600; ++i) longLine += i % 37 == 36 ? '\n' : static_cast<char>('a' + i % 26);
  const std::vector<std::string> lines = {"", "a", "1234567", "12345678", "123456789", "\n", "ab\ncd",
                                          "1234567\n", "12345678\n", "\n\n", "x\ny\nz",
                                          "Device正在运行，请先停止Device!", longLine, longNoBreak};
  auto ended = [&](bool text) {
    std::string all;
    for (const std::string& line : lines) {
      for (const char c : line + "\n") {
        if (text && c == '\n') all += '\r';
        all += c;
      }
    }
    return all;
  };
  for (const bool pipe : {false, true}) {
    for (const int mode : {_O_TEXT, _O_BINARY}) {
      SCOPED_TRACE(std::string(pipe ? "pipe, " : "file, ") + (mode == _O_TEXT ? "text" : "binary"));
      zhid_test::StdoutCapture out(pipe ? zhid_test::StdoutCapture::Into::pipe : zhid_test::StdoutCapture::Into::file);
      ASSERT_TRUE(out.capturing());
      _setmode(1, mode);
      SetLastError(4321);
      for (const std::string& line : lines) {
        const std::string ended = line + "\n";
        zhid::platform::writeConsole(ended.data(), ended.size());
      }
      EXPECT_EQ(GetLastError(), 4321u);
      EXPECT_EQ(_setmode(1, mode), mode);
      EXPECT_EQ(out.bytes(), ended(mode == _O_TEXT));
    }
  }
}

// The tests' capture takes standard output however it is written: through a C++ stream,
// stdio, the descriptor, or the Win32 handle (which the C runtime's _dup2 points at it).
TEST(StdoutCapture, TakesEveryWayOfWritingStandardOutput) {
  zhid_test::StdoutCapture console;
  ASSERT_TRUE(console.capturing());
  std::cout << "stream" << std::endl;
  std::printf("stdio\n");
  std::fflush(stdout);
  _write(1, "descriptor\n", 11);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "handle\r\n", 8, &written, nullptr);
  EXPECT_EQ(console.lines(), (zhid_test::Lines{"stream", "stdio", "descriptor", "handle"}));
}

}  // namespace
