// What the transfer and removal tests share: the set's interface paths from the fixture,
// the lines a walk prints on the way to a device, the detail blocks of the devices they
// open, raw access to a device that bypasses the DLL, and bounded calls.
#pragma once

#include "console.hpp"
#include "zhid_fixture.h"

#include <windows.h>
extern "C" {
#include <hidsdi.h>
}

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using Bytes = std::vector<std::uint8_t>;

// A Console whose text is written out after all when nobody took it, as when an
// assertion left the test early: GoogleTest's own message went into the capture too.
class Capture {
 public:
  Capture() = default;
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  ~Capture() {
    if (taken_) return;
    for (const std::string& line : console_.lines()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  Lines lines() {
    taken_ = true;
    return console_.lines();
  }

 private:
  Console console_;
  bool taken_ = false;
};

// Bounds the waits for calls that must return, so a fault fails the program instead of
// hanging it; not a speed goal.
constexpr DWORD callBoundMs = 10000;
constexpr unsigned deviceWaitMs = 20000;

// The line the walk prints for an interface it cannot open.
const std::string walkOpenError = "error : CreateFile ";

inline const zhid_fixture_set* deviceSet() {
  static const zhid_fixture_set* set = zhid_fixture_load_default();
  return set;
}

inline const zhid_fixture_device* fixtureDevice(const char* tag) {
  return deviceSet() ? zhid_fixture_find(deviceSet(), tag) : nullptr;
}

// The present interface path of a device of the set, as the setup service spells it;
// empty when the device is not present.
inline std::string pathOf(const char* tag) {
  const zhid_fixture_device* device = fixtureDevice(tag);
  char path[ZHID_FIXTURE_MAX_PATH];
  if (device == nullptr || zhid_fixture_device_path(device, path, sizeof path) != 1) return {};
  return path;
}

// The interface paths in the setup service's index order, straight from the platform.
inline std::vector<std::string> platformPaths() {
  zhid_fixture_paths listed{};
  std::vector<std::string> paths;
  if (zhid_fixture_present_paths(&listed) != 0) return paths;
  for (std::size_t i = 0; i < listed.count; ++i) paths.emplace_back(listed.items[i]);
  zhid_fixture_free_paths(&listed);
  return paths;
}

// What a walk prints before it reaches path (every interface when path is not listed):
// one line for each listed interface it cannot open, which in the standard set is the
// unopenable one alone.
inline Lines walkLinesBefore(const std::string& path) {
  const std::string unopenable = pathOf("unopenable");
  Lines lines;
  for (const std::string& listed : platformPaths()) {
    if (_stricmp(listed.c_str(), path.c_str()) == 0) break;
    if (_stricmp(listed.c_str(), unopenable.c_str()) == 0) lines.push_back(walkOpenError);
  }
  return lines;
}

inline Lines fullWalkLines() { return walkLinesBefore(std::string()); }

inline Lines joined(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline std::string asciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The detail blocks of the devices the tests open, as devices.txt describes them; the
// numbers are hexadecimal whatever the stream's base was before.
inline Lines numberedBlock(const std::string& path) {
  return {"",
          "----- base info -----",
          "DevicePath: " + path,
          "VendorID: 0x7a01",
          "ProductID: 0x1",
          "VersionNumber: 100",
          "DeviceName: zhid A numbered",
          "----- capAbilities -----",
          "Usage: 0x1",
          "UsagePage: 0xff00",
          "Feature report: 4",
          "NumberFeatureValueCaps: 4",
          "FeatureReportByteLength: 8",
          "NumberInputValueCaps: 1",
          "InputReportByteLength: 8",
          "NumberOutputValueCaps: 1",
          "OutputReportByteLength: 8",
          "----- capAbilities Value -----",
          "capAbilitiesValue count: 4",
          "ReportID: 1",
          "ReportID: 2",
          "ReportID: 2",
          "ReportID: 2",
          ""};
}

// featureLength as the block prints it: "11" for twin17, "21" for twin33.
inline Lines twinBlock(const std::string& path, const std::string& featureLength) {
  return {"",
          "----- base info -----",
          "DevicePath: " + path,
          "VendorID: 0x7a01",
          "ProductID: 0x6",
          "VersionNumber: 600",
          "DeviceName: zhid twin",
          "----- capAbilities -----",
          "Usage: 0xf",
          "UsagePage: 0xff42",
          "Feature report: 1",
          "NumberFeatureValueCaps: 1",
          "FeatureReportByteLength: " + featureLength,
          "NumberInputValueCaps: 1",
          "InputReportByteLength: 9",
          "NumberOutputValueCaps: 0",
          "OutputReportByteLength: 0",
          "----- capAbilities Value -----",
          "capAbilitiesValue count: 1",
          "ReportID: 0",
          ""};
}

// A handle of the test's own on a device, for looking at it past the DLL.
class RawDevice {
 public:
  explicit RawDevice(const std::string& path, DWORD access = GENERIC_READ | GENERIC_WRITE)
      : handle_(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {}
  RawDevice(const RawDevice&) = delete;
  RawDevice& operator=(const RawDevice&) = delete;
  ~RawDevice() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

  // The device's current feature report of this ID, length bytes with the ID first;
  // empty when the fetch fails.
  Bytes feature(std::uint8_t id, std::size_t length) const {
    Bytes report(length, 0xEE);
    report[0] = id;
    if (!HidD_GetFeature(handle_, report.data(), static_cast<ULONG>(length))) return {};
    return report;
  }

  // Sets the device's feature report of this ID to filler, so what the DLL then sends is
  // told apart from what earlier programs left there.
  bool resetFeature(std::uint8_t id, std::size_t length, std::uint8_t filler = 0x5A) const {
    Bytes report(length, filler);
    report[0] = id;
    return HidD_SetFeature(handle_, report.data(), static_cast<ULONG>(length)) != FALSE;
  }

 private:
  HANDLE handle_;
};

// length bytes counting up from seed, so that every byte of a transfer is told apart.
inline Bytes pattern(std::size_t length, std::uint8_t seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
  return bytes;
}

inline Bytes concat(Bytes front, const Bytes& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

namespace internal {

inline DWORD WINAPI runCall(LPVOID call) {
  (*static_cast<const std::function<void()>*>(call))();
  return 0;
}

}  // namespace internal

// Runs call on a thread of its own and waits for it at most callBoundMs. A call still
// blocked then (a read no report will ever complete) cannot be abandoned safely, since
// it holds the test's locals, so the program ends with the reason on standard error.
inline void bounded(const char* what, const std::function<void()>& call) {
  HANDLE thread = CreateThread(nullptr, 0, internal::runCall,
                               const_cast<void*>(static_cast<const void*>(&call)), 0, nullptr);
  if (thread == nullptr || WaitForSingleObject(thread, callBoundMs) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "FATAL: %s did not return within %lu ms\n", what,
                 static_cast<unsigned long>(callBoundMs));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  CloseHandle(thread);
}

}  // namespace e2e
