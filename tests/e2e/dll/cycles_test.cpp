// Two hundred cycles of every operation of both interfaces on the real DLL: at the end
// the process holds as many handles and as many heap bytes as after the first cycles.
// Wine 8.0 answers GetProcessHandleCount with 0, so handles are counted in the system's
// handle table.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "devices.hpp"
#include "handles.hpp"
#include "support.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using e2e::Bytes;
using e2e::Pid;

constexpr int warmUpCycles = 5;
constexpr int cycles = 200;

// Bytes in busy blocks of every heap of the process.
long long heapBytesInUse() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  long long bytes = 0;
  for (HANDLE heap : heaps) {
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    HeapUnlock(heap);
  }
  return bytes;
}

// The DLL's lines of some thousand calls go to the null device, not into the log.
class Silence {
 public:
  Silence() {
    std::fflush(stdout);
    saved_ = _dup(1);
    const int null = _open("NUL", _O_WRONLY);
    _dup2(null, 1);
    _close(null);
  }
  ~Silence() {
    std::fflush(stdout);
    _dup2(saved_, 1);
    _close(saved_);
  }
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;

 private:
  int saved_ = -1;
};

// One cycle of each operation on the unnumbered device (report ID 0, every report 9
// bytes; each write is looped back as an input report, so no read waits) and of the
// listing and the walk. Counts the calls that failed.
int cycle(const std::string& path) {
  int failures = 0;
  auto check = [&failures](bool ok) { failures += !ok; };

  ZHidInfo records[32];
  ZHidInfo* list = records;
  std::uint16_t count = 0;
  check(getSystemHid(&list, 32, &count));
  ZHID::ZHIDTools::enumSystemHid([](ZHID::ZHidDetail, bool&) {});

  const Bytes eight = e2e::pattern(8, 1);
  const Bytes report = e2e::concat({0}, eight);
  Bytes in(64);
  std::uint32_t moved = 0;
  {
    ZHID::ZUSBDevice object;
    check(object.initDevice(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage, 0));
    check(object.sendFeature(eight.data(), 8));
    check(object.readFeature(in.data()));
    check(object.sendOutputReport(0, eight.data(), 8));
    check(object.readInputReport(0, in.data(), 9));
    check(object.writeData(report.data(), 9, moved));
    check(object.readData(in.data(), 9, moved));
    check(object.writeDataByReportId(eight.data(), 8, moved));
    check(object.readDataByReportId(in.data(), 8, moved));
    check(object.writeDataByPackage(eight.data(), 8, 8));
    check(object.readDataByPackage(in.data(), 8, 1));
    check(object.stopDevice());
  }

  ZHidDevice* flat = initDevice3(path.c_str());
  check(flat != nullptr);
  std::uint32_t length = 0;
  check(sendFeature(flat, eight.data(), 8));
  check(readFeature(flat, in.data(), &length));
  check(sendOutputReport(flat, 0, eight.data(), 8));
  check(readInputReport(flat, 0, in.data(), 9));
  check(writeData(flat, report.data(), 9, &moved));
  check(readData(flat, in.data(), 9, &moved));
  destroyDevice(flat);
  destroyDevice(initDevice2(e2e::vendor, Pid::unnumbered, 1, e2e::vendorPage, 9));

  ZHidRawHandle raw = initDevice4(path.c_str());
  check(raw != nullptr);
  Bytes feature = report;
  check(sendFeature1(raw, feature.data(), 9));
  check(readFeature1(raw, feature.data(), 9));
  CloseHandle(raw);
  return failures;
}

TEST(Cycles, EveryOperationReleasesItsHandlesAndHeap) {
  const std::string path = e2e::pathOf("unnumbered");
  ASSERT_FALSE(path.empty());
  Silence quiet;
  int failures = 0;
  for (int i = 0; i < warmUpCycles; ++i) e2e::bounded("a cycle", [&] { failures += cycle(path); });
  const long handlesBefore = e2e::processHandles();
  const long long heapBefore = heapBytesInUse();
  for (int i = 0; i < cycles; ++i) e2e::bounded("a cycle", [&] { failures += cycle(path); });
  const long handlesAfter = e2e::processHandles();
  const long long heapAfter = heapBytesInUse();
  EXPECT_EQ(failures, 0);
  ASSERT_GT(handlesBefore, 0) << "the system's handle table could not be read";
  EXPECT_EQ(handlesAfter, handlesBefore);
  EXPECT_EQ(heapAfter, heapBefore);
  std::fprintf(stderr, "%d cycles: %ld handles before and %ld after, %lld heap bytes before and %lld after\n",
               cycles, handlesBefore, handlesAfter, heapBefore, heapAfter);
}

}  // namespace
