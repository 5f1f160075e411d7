// The discovery logic over the real Windows services under Wine. A prefix holds only
// Wine's own devices, which appear asynchronously, so nothing is assumed about their
// presence: whatever the walk delivers must agree with what the platform reports.
#include <zhid/tools.hpp>

#include "discovery/discovery.hpp"

#include <gtest/gtest.h>

#include <windows.h>
extern "C" {
#include <hidsdi.h>
}

#include <cstdio>
#include <cstring>
#include <io.h>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

// Captures standard output at the descriptor, where the library's console writes go.
class Captured {
 public:
  Captured() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = _dup(1);
    _dup2(_fileno(file_), 1);
  }
  ~Captured() {
    _dup2(saved_, 1);
    _close(saved_);
    std::fclose(file_);
  }
  // What was written; the temporary file, binary, gives the descriptor its mode.
  std::string text() {
    std::fflush(stdout);
    std::string result;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) result.push_back(static_cast<char>(c));
    return result;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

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
  bool ok = true;
  std::string printed;
  {
    Captured console;
    ok = zhid::getHidDetail("\\\\?\\hid#vid_0000&pid_0000#none#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                            detail);
    printed = console.text();
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(printed, "error : CreateFile \n");
  EXPECT_EQ(detail.deviceName, "kept");
}

}  // namespace
