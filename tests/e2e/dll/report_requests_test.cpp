// The platform's report transfers, each one request of the HID class driver, against the
// HID service's own report calls on the same device and handles: every case gives the
// same result, the same error code and the same bytes both ways, in both directions (a
// report set one way is read back the other).
#include "platform/platform.hpp"

#include "errors/last_error.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <windows.h>
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace pf = zhid::platform;
using e2e::Bytes;

enum class Kind { feature, outputInput };

struct Case {
  const char* name;
  const char* tag;  // the device; null: a stopped device's invalid handles
  Kind kind;
  std::uint8_t id;
  std::uint32_t setLength, getLength;
  std::uint32_t own;      // the report ID's own length: a get gives that much, then zeros
  std::uint32_t setCode;  // 0: the sets succeed
  std::uint32_t getCode;  // 0: the gets succeed
  bool removed = false;   // the device is removed after its handles are opened
};

constexpr std::uint32_t invalidHandle = 6, accessDenied = 5, invalidParameter = 87,
                        invalidUserBuffer = 1784;

const Case cases[] = {
    {"feature ID 1 at the longest length", "numbered", Kind::feature, 1, 8, 8, 4, 0, 0},
    {"feature ID 1 at its own length", "numbered", Kind::feature, 1, 4, 4, 4, 0, 0},
    {"feature ID 2", "numbered", Kind::feature, 2, 8, 8, 8, 0, 0},
    {"feature without report IDs", "unnumbered", Kind::feature, 0, 9, 9, 9, 0, 0},
    {"the longest feature report", "large", Kind::feature, 0, 2048, 2048, 2048, 0, 0},
    {"a feature report of buttons only", "buttons", Kind::feature, 0x1B, 3, 3, 3, 0, 0},
    {"a refused feature report ID", "numbered", Kind::feature, 9, 8, 8, 0, invalidParameter, invalidParameter},
    {"feature on a removed device", "removal", Kind::feature, 3, 5, 5, 0, accessDenied, accessDenied, true},
    {"feature on a stopped device", nullptr, Kind::feature, 2, 8, 8, 0, invalidHandle, invalidHandle},
    {"output and input ID 2", "numbered", Kind::outputInput, 2, 8, 8, 8, 0, 0},
    {"a refused output and input ID", "numbered", Kind::outputInput, 1, 8, 8, 0, invalidParameter,
     invalidParameter},
    {"no output report at all", "buttons", Kind::outputInput, 0x1B, 0, 0, 0, invalidUserBuffer,
     invalidUserBuffer},
    {"output and input on a removed device", "removal", Kind::outputInput, 3, 9, 9, 0, accessDenied,
     accessDenied, true},
    {"input on a stopped device", nullptr, Kind::outputInput, 2, 8, 8, 0, invalidHandle, invalidHandle},
};

Bytes report(std::uint8_t id, std::uint32_t length, std::uint8_t seed) {
  Bytes bytes(length);
  for (std::uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  if (length != 0) bytes[0] = id;
  return bytes;
}

// A get's buffer before the call: the ID, then filler a failed call leaves alone.
Bytes request(std::uint8_t id, std::uint32_t length) {
  Bytes bytes(length, 0xEE);
  if (length != 0) bytes[0] = id;
  return bytes;
}

// What a get delivers after `set`: the report up to its ID's own length, then zeros.
Bytes readBack(const Case& c, const Bytes& set) {
  if (c.getCode != 0) return request(c.id, c.getLength);
  Bytes bytes(c.getLength, 0);
  std::copy_n(set.begin(), std::min(c.own, c.setLength), bytes.begin());
  return bytes;
}

struct Outcome {
  bool ok;
  std::uint32_t code;  // the platform's last error after a failure, else 0
  std::uint32_t recorded;  // the thread's recorded error after a failure, else 0
  Bytes bytes;
  bool operator==(const Outcome& o) const {
    return ok == o.ok && code == o.code && recorded == o.recorded && bytes == o.bytes;
  }
};

// Names the outcome in a failure message.
std::string show(const Outcome& o) {
  std::string text = o.ok ? "ok" : "failed " + std::to_string(o.code) + " recorded " + std::to_string(o.recorded);
  char hex[4];
  text += ":";
  for (std::uint8_t b : o.bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    text += hex;
  }
  return text;
}

// The HID service's call: its result, code and bytes (the thread's record untouched).
template <typename Call>
Outcome service(Call call, Bytes bytes) {
  SetLastError(0);
  const bool ok = call(bytes) != FALSE;
  const std::uint32_t code = ok ? 0 : GetLastError();
  return {ok, code, code, bytes};
}

// The platform's transfer: the same, with the code it records for the thread.
template <typename Call>
Outcome platform(Call call, Bytes bytes) {
  SetLastError(0);
  zhid::setLastError(0);
  const bool ok = call(bytes);
  return {ok, ok ? 0 : GetLastError(), ok ? 0 : zhid::lastErrorCode(), bytes};
}

struct Handles {
  HANDLE send = INVALID_HANDLE_VALUE, receive = INVALID_HANDLE_VALUE;
  ~Handles() {
    if (send != INVALID_HANDLE_VALUE) CloseHandle(send);
    if (receive != INVALID_HANDLE_VALUE) CloseHandle(receive);
  }
};

class ReportRequests : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    const zhid_fixture_device* device = e2e::fixtureDevice("removal");
    if (device == nullptr || !e2e::pathOf("removal").empty()) return;
    EXPECT_EQ(zhid_fixture_install_device(device, nullptr), 0) << zhid_fixture_error();
    EXPECT_EQ(zhid_fixture_wait_device(device, e2e::deviceWaitMs), 0) << zhid_fixture_error();
  }
};

TEST_P(ReportRequests, TheClassDriverRequestsMatchTheServiceCalls) {
  const Case& c = GetParam();
  Handles handles;
  if (c.tag != nullptr) {
    const std::string path = e2e::pathOf(c.tag);
    ASSERT_FALSE(path.empty()) << c.tag << " is not present";
    // Opened as a device object opens its two; its report calls all use the send handle.
    handles.send = pf::open(path, pf::accessSend, pf::flagsNormal);
    handles.receive = pf::open(path, pf::accessReceive, pf::flagsNormal);
    ASSERT_NE(handles.send, INVALID_HANDLE_VALUE);
    ASSERT_NE(handles.receive, INVALID_HANDLE_VALUE);
  }
  if (c.removed) {
    ASSERT_EQ(zhid_fixture_remove_tag(c.tag, e2e::deviceWaitMs), 0) << zhid_fixture_error();
  }

  const bool feature = c.kind == Kind::feature;
  auto serviceSet = [&](Bytes& r) {
    const auto length = static_cast<ULONG>(r.size());
    return feature ? HidD_SetFeature(handles.send, r.data(), length)
                   : HidD_SetOutputReport(handles.send, r.data(), length);
  };
  auto serviceGet = [&](Bytes& r) {
    const auto length = static_cast<ULONG>(r.size());
    return feature ? HidD_GetFeature(handles.send, r.data(), length)
                   : HidD_GetInputReport(handles.send, r.data(), length);
  };
  auto platformSet = [&](Bytes& r) {
    const auto length = static_cast<std::uint32_t>(r.size());
    return feature ? pf::setFeature(handles.send, r.data(), length)
                   : pf::setOutputReport(handles.send, r.data(), length);
  };
  auto platformGet = [&](Bytes& r) {
    const auto length = static_cast<std::uint32_t>(r.size());
    return feature ? pf::getFeature(handles.send, r.data(), length)
                   : pf::getInputReport(handles.send, r.data(), length);
  };
  const Bytes first = report(c.id, c.setLength, 0x10), second = report(c.id, c.setLength, 0x85);

  // The service sets the first report, the platform reads it back, and the service agrees.
  const Outcome set1 = service(serviceSet, first);
  const Outcome platformRead1 = platform(platformGet, request(c.id, c.getLength));
  const Outcome serviceRead1 = service(serviceGet, request(c.id, c.getLength));
  // The platform sets the second, the service reads it back, and the platform agrees.
  const Outcome set2 = platform(platformSet, second);
  const Outcome serviceRead2 = service(serviceGet, request(c.id, c.getLength));
  const Outcome platformRead2 = platform(platformGet, request(c.id, c.getLength));

  const Outcome setExpected{c.setCode == 0, c.setCode, c.setCode, first};
  EXPECT_EQ(set1, setExpected) << show(set1);
  EXPECT_EQ(set2, (Outcome{setExpected.ok, c.setCode, c.setCode, second})) << show(set2);
  const Outcome read1{c.getCode == 0, c.getCode, c.getCode, readBack(c, first)};
  const Outcome read2{c.getCode == 0, c.getCode, c.getCode, readBack(c, second)};
  EXPECT_EQ(platformRead1, read1) << show(platformRead1);
  EXPECT_EQ(serviceRead1, read1) << show(serviceRead1);
  EXPECT_EQ(serviceRead2, read2) << show(serviceRead2);
  EXPECT_EQ(platformRead2, read2) << show(platformRead2);
}

INSTANTIATE_TEST_SUITE_P(StandardSet, ReportRequests, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
