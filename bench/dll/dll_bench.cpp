// The real DLL under Wine against the virtual devices: each operation next to the bare
// platform calls it has to make, in interleaved rounds within one process. Standard
// output (where the DLL's lines go) is whatever the caller made it; figures go to the
// results file.
//   dll_bench RESULTS LABEL SET VID PID [ROUNDS]
// SET names the device set ("standard" or "65"); VID:PID is the find's target, which
// has usage page FF00, usage 1. Transfers use the standard set's "numbered" device.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include <windows.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}
#include <hidclass.h>

#ifdef ZHID_BENCH_PEER
#include "hidapi.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <io.h>
#include <iostream>
#include <string>
#include <vector>

namespace {

double now() {
  static const double tick = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1e6 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * tick;
}

struct Variant {
  std::string name;
  std::function<void()> run;
  std::vector<double> micros, ratios;
};

struct Op {
  std::string name;
  int iterations;
  std::function<void()> bare;
  std::vector<Variant> variants;
  std::vector<double> bareMicros;
  // The library's lines of one call: bare + lines times the bare calls and one WriteFile
  // of each line's bytes to standard output.
  std::vector<std::string> lines = {};
  std::vector<double> bareLinesMicros = {};
  std::vector<double> linesRatios = {};
  std::vector<std::vector<double>> versus = {};  // library / each other variant, per round
};

double timed(const std::function<void()>& call, int iterations) {
  const double start = now();
  for (int i = 0; i < iterations; ++i) call();
  return (now() - start) / iterations;
}

// Median and quartiles, nearest rank.
struct Spread {
  double p25, median, p75;
};
Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)]; };
  return {at(0.25), at(0.5), at(0.75)};
}

// ---- the bare platform calls ----

struct Interface {
  std::string path;
};

template <typename Visit>
void walkPaths(Visit visit) {
  GUID guid;
  HidD_GetHidGuid(&guid);
  HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data); ++i) {
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr);
    auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(std::malloc(size));
    detail->cbSize = sizeof *detail;
    const bool ok = SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, nullptr);
    const bool more = !ok || visit(detail->DevicePath);
    std::free(detail);
    if (!more) break;
  }
  SetupDiDestroyDeviceInfoList(set);
}

HANDLE openPath(const char* path, DWORD access, DWORD flags) {
  return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
}

// Product string, preparsed data, capabilities and feature value capabilities.
bool queryRest(HANDLE h, HIDP_CAPS& caps) {
  WCHAR name[64] = {};
  HidD_GetProductString(h, name, sizeof name);
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (!HidD_GetPreparsedData(h, &preparsed)) return false;
  HidP_GetCaps(preparsed, &caps);
  HIDP_VALUE_CAPS values[10] = {};
  USHORT count = 10;
  HidP_GetValueCaps(HidP_Feature, values, &count, preparsed);
  HidD_FreePreparsedData(preparsed);
  return true;
}

void bareWalk() {
  walkPaths([](const char* path) {
    HANDLE h = openPath(path, 0, 0);
    if (h == INVALID_HANDLE_VALUE) return true;
    HIDD_ATTRIBUTES a{};
    a.Size = sizeof a;
    HIDP_CAPS caps{};
    if (HidD_GetAttributes(h, &a)) queryRest(h, caps);
    CloseHandle(h);
    return true;
  });
}

// What a find must do: open and read the attributes of each interface up to the match
// (their failures are lines of the walk), query a candidate further, open both handles.
void bareFind(const std::function<bool(const char*, const HIDD_ATTRIBUTES&)>& candidate) {
  std::string found;
  walkPaths([&](const char* path) {
    HANDLE h = openPath(path, 0, 0);
    if (h == INVALID_HANDLE_VALUE) return true;
    HIDD_ATTRIBUTES a{};
    a.Size = sizeof a;
    HIDP_CAPS caps{};
    const bool match = HidD_GetAttributes(h, &a) && candidate(path, a) && queryRest(h, caps) &&
                       caps.UsagePage == 0xFF00 && caps.Usage == 1;
    CloseHandle(h);
    if (match) found = path;
    return !match;
  });
  if (found.empty()) return;
  HANDLE send = openPath(found.c_str(), FILE_GENERIC_READ | FILE_GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL);
  HANDLE receive = openPath(found.c_str(), GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
  CloseHandle(send);
  CloseHandle(receive);
}

std::string pathOf(std::uint16_t vid, std::uint16_t pid) {
  std::string found;
  walkPaths([&](const char* path) {
    HANDLE h = openPath(path, 0, 0);
    if (h == INVALID_HANDLE_VALUE) return true;
    HIDD_ATTRIBUTES a{};
    a.Size = sizeof a;
    if (HidD_GetAttributes(h, &a) && a.VendorID == vid && a.ProductID == pid) found = path;
    CloseHandle(h);
    return found.empty();
  });
  return found;
}

std::uint8_t featureReportId(const std::string& path) {
  HANDLE h = openPath(path.c_str(), 0, 0);
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  HIDP_VALUE_CAPS values[10] = {};
  USHORT count = 10;
  if (HidD_GetPreparsedData(h, &preparsed)) {
    HidP_GetValueCaps(HidP_Feature, values, &count, preparsed);
    HidD_FreePreparsedData(preparsed);
  }
  CloseHandle(h);
  return count != 0 ? values[0].ReportID : 0;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: dll_bench RESULTS LABEL SET VID PID [ROUNDS]\n");
    return 2;
  }
  const char* resultsPath = argv[1];
  const std::string label = argv[2], setName = argv[3];
  const auto vid = static_cast<std::uint16_t>(std::strtoul(argv[4], nullptr, 16));
  const auto pid = static_cast<std::uint16_t>(std::strtoul(argv[5], nullptr, 16));
  const int rounds = argc > 6 ? std::atoi(argv[6]) : 31;

  const std::string target = pathOf(vid, pid);
  const std::string numbered = pathOf(0x7A01, 0x0001);
  if (target.empty() || numbered.empty()) {
    std::fprintf(stderr, "dll_bench: devices missing\n");
    return 1;
  }
  int interfaces = 0;
  walkPaths([&](const char*) { return ++interfaces, true; });

  std::vector<Op> ops;
  const int findIterations = setName == "standard" ? 4 : 1;
  ops.push_back({"walk (enumSystemHid)", setName == "standard" ? 4 : 1, bareWalk,
                 {{"library", [] { ZHID::ZHIDTools::enumSystemHid([](ZHID::ZHidDetail, bool&) {}); }, {}, {}}},
                 {}});

  auto byIds = [=](const char*, const HIDD_ATTRIBUTES& a) { return a.VendorID == vid && a.ProductID == pid; };
  Op findIds{"find by ids (initDevice + destroyDevice)", findIterations, [=] { bareFind(byIds); }, {}, {}};
  findIds.variants.push_back({"library", [=] { destroyDevice(initDevice(vid, pid, 1, 0xFF00)); }, {}, {}});
  // The find as it was: the walk queries every interface in full, then the detail is
  // printed and both handles opened (its one "Init Device:" line aside).
  findIds.variants.push_back({"before (full walk)", [=] {
                                ZHID::ZUSBDevice device;
                                ZHID::ZHidDetail found;
                                ZHID::ZHIDTools::enumSystemHid([&](ZHID::ZHidDetail d, bool& keepGoing) {
                                  if (d.vendorID != vid || d.productID != pid || d.capAbilities.Usage != 1 ||
                                      d.capAbilities.UsagePage != 0xFF00)
                                    return;
                                  found = d;
                                  keepGoing = false;
                                });
                                device.setDeviceDetail(found);
                                device.printDetail();
                                device.startDevice();
                              },
                              {}, {}});
#ifdef ZHID_BENCH_PEER
  // A peer that cannot open the target here (newer versions of one want configuration
  // manager calls Wine 8 lacks) would be timed failing: left out, and said so.
  if (hid_device* d = hid_open(vid, pid, nullptr)) {
    hid_close(d);
    findIds.variants.push_back({"peer hid_open", [=] {
                                  if (hid_device* d = hid_open(vid, pid, nullptr)) hid_close(d);
                                },
                                {}, {}});
  } else {
    std::fprintf(stderr, "dll_bench: the peer's hid_open fails here (%ls); left out\n", hid_error(nullptr));
  }
#endif
  ops.push_back(findIds);

  const std::string wanted = lower(target);
  auto byPath = [=](const char* path, const HIDD_ATTRIBUTES&) { return lower(path) == wanted; };
  ops.push_back({"find by path (initDevice3 + destroyDevice)", findIterations, [=] { bareFind(byPath); },
                 {{"library", [=] { destroyDevice(initDevice3(wanted.c_str())); }, {}, {}}}, {}});

  // Transfers on "numbered": the library's device and the bare handles, opened alike; its
  // report calls all go on its send handle.
  ZHidDevice* device = initDevice(0x7A01, 0x0001, 1, 0xFF00);
  HANDLE send = openPath(numbered.c_str(), FILE_GENERIC_READ | FILE_GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL);
  HANDLE receive = openPath(numbered.c_str(), GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
  if (device == nullptr || send == INVALID_HANDLE_VALUE || receive == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "dll_bench: cannot open the numbered device\n");
    return 1;
  }
  const std::uint8_t id = featureReportId(numbered);
  const std::uint8_t payload[7] = {1, 2, 3, 4, 5, 6, 7};
  std::uint8_t answer[64] = {};
  std::uint32_t count = 0;
  // A report request straight to the class driver on a synchronous handle, as the library
  // sends it.
  auto request = [](HANDLE h, DWORD code, void* in, DWORD inLength, void* out, DWORD outLength) {
    DWORD done = 0;
    DeviceIoControl(h, code, in, inLength, out, outLength, &done, nullptr);
  };
  Op feature{"feature set + get", 20,
             [=] {
               std::uint8_t report[8] = {id, 1, 2, 3, 4, 5, 6, 7};
               request(send, IOCTL_HID_SET_FEATURE, report, 8, nullptr, 0);
               std::uint8_t back[8] = {id};
               request(send, IOCTL_HID_GET_FEATURE, nullptr, 0, back, 8);
             },
             {{"library", [=]() mutable {
                 sendFeature(device, payload, 7);
                 readFeature(device, answer, &count);
               }, {}, {}},
              // The library's calls as they were: the HID service's on the same handles.
              {"HidD_* (as before)", [=] {
                 std::uint8_t report[8] = {id, 1, 2, 3, 4, 5, 6, 7};
                 HidD_SetFeature(send, report, 8);
                 std::uint8_t back[8] = {id};
                 HidD_GetFeature(send, back, 8);
               }, {}, {}}},
             {}};
  // The peer's calls, bare: one overlapped read-write handle, the HID service's set, and
  // the get as a class-driver request waited for through an event kept for it.
  HANDLE peerHandle = openPath(numbered.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  HANDLE peerEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (peerHandle != INVALID_HANDLE_VALUE && peerEvent != nullptr)
    feature.variants.push_back({"peer's calls", [=] {
                                  std::uint8_t report[8] = {id, 1, 2, 3, 4, 5, 6, 7};
                                  HidD_SetFeature(peerHandle, report, 8);
                                  std::uint8_t back[8] = {id};
                                  OVERLAPPED ol{};
                                  ol.hEvent = peerEvent;
                                  DWORD done = 0;
                                  if (!DeviceIoControl(peerHandle, IOCTL_HID_GET_FEATURE, back, 8, back, 8, &done, &ol) &&
                                      GetLastError() == ERROR_IO_PENDING)
                                    GetOverlappedResult(peerHandle, &ol, &done, TRUE);
                                },
                                {}, {}});
#ifdef ZHID_BENCH_PEER
  hid_device* peer = hid_open_path(numbered.c_str());
  if (peer != nullptr) {
    feature.variants.push_back({"peer hid_send/get_feature_report", [=] {
                                  const unsigned char report[8] = {id, 1, 2, 3, 4, 5, 6, 7};
                                  hid_send_feature_report(peer, report, 8);
                                  unsigned char back[8] = {id};
                                  hid_get_feature_report(peer, back, 8);
                                },
                                {}, {}});
  } else {
    std::fprintf(stderr, "dll_bench: the peer's hid_open_path fails here (%ls); left out\n", hid_error(nullptr));
  }
#endif
  ops.push_back(feature);
  ops.push_back({"output + input report", 20,
                 [=] {
                   std::uint8_t report[8] = {2, 1, 2, 3, 4, 5, 6, 7};
                   request(send, IOCTL_HID_SET_OUTPUT_REPORT, report, 8, nullptr, 0);
                   std::uint8_t back[8] = {2};
                   request(send, IOCTL_HID_GET_INPUT_REPORT, nullptr, 0, back, 8);
                 },
                 {{"library", [=]() mutable {
                     sendOutputReport(device, 2, payload, 7);
                     readInputReport(device, 2, answer, 8);
                   }, {}, {}},
                  {"HidD_* (as before)", [=] {
                     std::uint8_t report[8] = {2, 1, 2, 3, 4, 5, 6, 7};
                     HidD_SetOutputReport(send, report, 8);
                     std::uint8_t back[8] = {2};
                     HidD_GetInputReport(send, back, 8);
                   }, {}, {}}},
                 {}});
  ops.push_back({"write + read loopback", 20,
                 [=] {
                   std::uint8_t report[8] = {2, 1, 2, 3, 4, 5, 6, 7};
                   DWORD done = 0;
                   WriteFile(send, report, 8, &done, nullptr);
                   std::uint8_t back[8];
                   ReadFile(receive, back, 8, &done, nullptr);
                 },
                 {{"library", [=]() mutable {
                     const std::uint8_t report[8] = {2, 1, 2, 3, 4, 5, 6, 7};
                     std::uint32_t n = 0;
                     writeData(device, report, 8, &n);
                     readData(device, answer, 8, &n);
                   }, {}, {}}},
                 {}});

  // One console line: a refusal that makes no platform call.
  static ZHID::ZUSBDevice running;
  running.initDevice(0x7A01, 0x0001, 1, 0xFF00, 0);
  const std::string text = "initDevice : Device正在运行，请先停止Device!";
  const std::string crlf = text + "\r\n";
  const std::string lf = text + "\n";
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // Many lines a round against the noise of a short timing; fewer on a terminal, where
  // the stream's way costs milliseconds a line.
  const int lineIterations = label == "terminal" ? 100 : 1000;
  ops.push_back({"one console line", lineIterations,
                 [=] {
                   DWORD done = 0;
                   WriteFile(out, crlf.data(), static_cast<DWORD>(crlf.size()), &done, nullptr);
                 },
                 {{"library", [] { running.initDevice(0x7A01, 0x0001, 1, 0xFF00, 0); }, {}, {}},
                  {"stream line (as before)", [=] { std::cout << text << std::endl; }, {}, {}},
                  // The runtime's own write of the line: what a disk file's line goes
                  // through (it keeps an append-mode descriptor at the end).
                  {"runtime _write", [=] { _write(_fileno(stdout), lf.data(), static_cast<unsigned>(lf.size())); }, {}, {}}},
                 {}});

  ops[3].lines = {"sendFeatureToHandle:\r\n", "readFeatureFromHandle:\r\n"};
  ops[4].lines = {"sendOutputReportToHandle:\r\n", "readInputReportToHandle:\r\n"};
  ops[5].lines = {"writeDataToHandle:\r\n", "readDataFromHandle:\r\n"};
  // ZHID_BENCH_ONLY=TEXT keeps the operations whose name holds TEXT (a quicker look at one).
  if (const char* only = std::getenv("ZHID_BENCH_ONLY"))
    ops.erase(std::remove_if(ops.begin(), ops.end(),
                             [&](const Op& op) { return op.name.find(only) == std::string::npos; }),
              ops.end());
  for (int r = 0; r < rounds; ++r) {
    for (Op& op : ops) {
      auto bareLines = [&] {
        op.bare();
        for (const std::string& line : op.lines) {
          DWORD done = 0;
          WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
        }
      };
      // Alternate the order so that drift within a round favours neither side.
      if (r % 2 == 0) op.bareMicros.push_back(timed(op.bare, op.iterations));
      if (r % 2 == 0 && !op.lines.empty()) op.bareLinesMicros.push_back(timed(bareLines, op.iterations));
      // The variants too, so that none always comes first after the operation before.
      const std::size_t n = op.variants.size();
      for (std::size_t k = 0; k < n; ++k) {
        Variant& v = op.variants[r % 2 == 0 ? k : n - 1 - k];
        v.micros.push_back(timed(v.run, op.iterations));
      }
      if (r % 2 == 1 && !op.lines.empty()) op.bareLinesMicros.push_back(timed(bareLines, op.iterations));
      if (r % 2 == 1) op.bareMicros.push_back(timed(op.bare, op.iterations));
      for (Variant& v : op.variants) v.ratios.push_back(v.micros.back() / op.bareMicros.back());
      if (!op.lines.empty()) op.linesRatios.push_back(op.variants[0].micros.back() / op.bareLinesMicros.back());
      op.versus.resize(op.variants.size());
      for (std::size_t i = 1; i < op.variants.size(); ++i)
        op.versus[i].push_back(op.variants[0].micros.back() / op.variants[i].micros.back());
    }
  }
  destroyDevice(device);
  CloseHandle(send);
  CloseHandle(receive);
  if (peerHandle != INVALID_HANDLE_VALUE) CloseHandle(peerHandle);
  if (peerEvent != nullptr) CloseHandle(peerEvent);
#ifdef ZHID_BENCH_PEER
  if (peer != nullptr) hid_close(peer);
#endif

  std::FILE* results = std::fopen(resultsPath, "a");
  if (results == nullptr) return 1;
  auto row = [&](const std::string& op, const std::string& what, const std::vector<double>& micros,
                 const std::vector<double>& bareMicros, const std::vector<double>& ratios) {
    const Spread lib = spread(micros), bare = spread(bareMicros), ratio = spread(ratios);
    std::fprintf(results, "%s|%s|%d|%s|%s|%.2f|%.2f|%.2f|%.2f|%.2f|%.2f|%.4g|%.4g|%.4g\n", label.c_str(),
                 setName.c_str(), interfaces, op.c_str(), what.c_str(), lib.median, lib.p25, lib.p75, bare.median,
                 bare.p25, bare.p75, ratio.median, ratio.p25, ratio.p75);
  };
  for (const Op& op : ops) {
    for (std::size_t i = 0; i < op.variants.size(); ++i) {
      const Variant& v = op.variants[i];
      row(op.name, v.name + " / bare", v.micros, op.bareMicros, v.ratios);
      if (i == 0 && !op.lines.empty())
        row(op.name, v.name + " / (bare + WriteFile of its lines)", v.micros, op.bareLinesMicros, op.linesRatios);
      if (i > 0) row(op.name, "library / " + v.name, op.variants[0].micros, v.micros, op.versus[i]);
    }
  }
  std::fclose(results);
  return 0;
}
