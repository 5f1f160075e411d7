// The hotplug watch and the presence query of the real DLL over virtual devices that the
// tests install and remove in the running prefix: arrivals with the right identifiers,
// removals, filters, presence turning false (also when first asked after the removal),
// unwatching with arrivals still coming.
// Every wait is bounded, so a missed notification fails the program within seconds.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using e2e::Lines;
using ZHID::ZHidDetail;
using ZHID::ZHidWatcher;

constexpr std::uint16_t watchedPid = 0x00E1, excludedPid = 0x00E2;
constexpr DWORD eventWaitMs = 20000;

// Two devices of this program's own, installed and removed by its tests. The report
// layout is that of the standard set's removal device: report ID 3, lengths 9 / 9 / 5.
const char* const ownSet =
    "watched vid=7A01 pid=00E1 version=0E10 manufacturer=\"zhid tests\" product=\"zhid watched\" descriptor=[\n"
    "  06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08\n"
    "  85 03 09 02 95 08 81 02 09 03 91 02 09 10 95 04 B1 02 C0 ]\n"
    "excluded vid=7A01 pid=00E2 version=0E20 manufacturer=\"zhid tests\" product=\"zhid excluded\" descriptor=[\n"
    "  06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08\n"
    "  85 03 09 02 95 08 81 02 09 03 91 02 09 10 95 04 B1 02 C0 ]\n";

// What a watch's thread reports, for the test's thread.
struct Seen {
  std::uint32_t event;
  std::string path;
  std::uint16_t vendorID, productID, versionNumber;
  std::string name;
  std::uint16_t usage = 0, usagePage = 0, featureLength = 0;
};

class Recorder {
 public:
  Recorder() {
    InitializeSRWLock(&lock_);
    InitializeConditionVariable(&changed_);
  }

  void add(const Seen& seen) {
    AcquireSRWLockExclusive(&lock_);
    seen_.push_back(seen);
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&changed_);
  }

  // The reports so far, once there are at least count (or after eventWaitMs).
  std::vector<Seen> waitFor(std::size_t count) {
    const DWORD start = GetTickCount();
    AcquireSRWLockExclusive(&lock_);
    while (seen_.size() < count && GetTickCount() - start < eventWaitMs)
      SleepConditionVariableSRW(&changed_, &lock_, 50, 0);
    std::vector<Seen> copy = seen_;
    ReleaseSRWLockExclusive(&lock_);
    return copy;
  }

  std::size_t size() { return waitFor(0).size(); }

  ZHidWatcher::Callback callback(std::function<void()> also = {}) {
    return [this, also](ZHidWatcher::Event event, const ZHidDetail& d) {
      add({static_cast<std::uint32_t>(event), d.devicePath, d.vendorID, d.productID, d.versionNumber,
           d.deviceName, d.capAbilities.Usage, d.capAbilities.UsagePage,
           d.capAbilities.FeatureReportByteLength});
      if (also) also();
    };
  }

 private:
  SRWLOCK lock_;
  CONDITION_VARIABLE changed_;
  std::vector<Seen> seen_;
};

bool eventually(const std::function<bool()>& cond) {
  const DWORD start = GetTickCount();
  while (!cond()) {
    if (GetTickCount() - start > eventWaitMs) return false;
    Sleep(5);
  }
  return true;
}

class Watch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = zhid_fixture_parse(ownSet, "watch devices");
    ASSERT_NE(set_, nullptr) << zhid_fixture_error();
  }
  static void TearDownTestSuite() { zhid_fixture_free(set_); }

  void SetUp() override {
    ASSERT_EQ(zhid_fixture_wait(e2e::deviceSet(), e2e::deviceWaitMs), 0) << zhid_fixture_error();
    removeOwn();  // left over from an interrupted run
  }
  void TearDown() override { removeOwn(); }

  static const zhid_fixture_device* own(const char* tag) { return zhid_fixture_find(set_, tag); }

  static std::string pathOf(const char* tag) {
    char path[ZHID_FIXTURE_MAX_PATH];
    return zhid_fixture_device_path(own(tag), path, sizeof path) == 1 ? path : "";
  }

  static void install(const char* tag) {
    ASSERT_EQ(zhid_fixture_install_device(own(tag), nullptr), 0) << zhid_fixture_error();
    ASSERT_EQ(zhid_fixture_wait_device(own(tag), e2e::deviceWaitMs), 0) << zhid_fixture_error();
  }

  static void remove(const char* tag) {
    ASSERT_EQ(zhid_fixture_remove_tag(tag, e2e::deviceWaitMs), 0) << zhid_fixture_error();
  }

  static void removeOwn() {
    for (const char* tag : {"watched", "excluded"})
      if (!pathOf(tag).empty()) zhid_fixture_remove_tag(tag, e2e::deviceWaitMs);
  }

  static zhid_fixture_set* set_;
};

zhid_fixture_set* Watch::set_ = nullptr;

TEST_F(Watch, ClassWatchReportsTheInstalledDeviceAndItsRemovalAndPresenceEnds) {
  Recorder seen;
  e2e::Capture quiet;
  ZHidWatcher watcher(seen.callback(), ZHidWatchFilter{e2e::vendor, watchedPid, 0, 0});
  ASSERT_TRUE(watcher.isWatching());
  install("excluded");  // filtered out: never reported
  install("watched");
  std::vector<Seen> events = seen.waitFor(1);
  EXPECT_EQ(quiet.lines(), Lines{});  // the watch prints nothing of its own
  const std::string path = pathOf("watched");
  ASSERT_EQ(events.size(), 1u) << "no arrival of the installed device";
  EXPECT_EQ(events[0].event, ZHID_WATCH_ARRIVAL);
  EXPECT_EQ(events[0].path, path);  // as the setup service spells it, not the notification
  EXPECT_EQ(events[0].vendorID, e2e::vendor);
  EXPECT_EQ(events[0].productID, watchedPid);
  EXPECT_EQ(events[0].versionNumber, 0x0E10);
  EXPECT_EQ(events[0].name, "zhid watched");
  EXPECT_EQ(events[0].usage, 1);
  EXPECT_EQ(events[0].usagePage, e2e::vendorPage);
  EXPECT_EQ(events[0].featureLength, 5);

  ZHID::ZUSBDevice device;
  {
    e2e::Capture console;
    const bool ok = device.initDevice(e2e::vendor, watchedPid, 1, e2e::vendorPage, 0);
    console.lines();
    ASSERT_TRUE(ok);
  }
  EXPECT_TRUE(device.isPresent());

  remove("watched");
  events = seen.waitFor(2);
  ASSERT_EQ(events.size(), 2u) << "no removal of the removed device";
  EXPECT_EQ(events[1].event, ZHID_WATCH_REMOVAL);
  EXPECT_EQ(events[1].path, path);
  EXPECT_EQ(events[1].productID, watchedPid);
  EXPECT_TRUE(eventually([&] { return !device.isPresent(); })) << "isPresent stayed true";
  EXPECT_TRUE(device.isWork());

  // A transfer still fails at once, as without the query.
  const std::uint8_t payload[4] = {1, 2, 3, 4};
  bool sent = true;
  e2e::bounded("sendFeature after the removal", [&] { sent = device.sendFeature(payload, 4); });
  EXPECT_FALSE(sent);

  watcher.unwatch();
  EXPECT_EQ(seen.size(), 2u);
}

struct FlatSeen {
  Recorder recorder;
  std::vector<ZHidInfo> records;  // written by the watch's thread before recorder.add
  bool unwatchInside = false;
  bool unwatched = false;
};

void ZHID_CALL flatCallback(ZHidWatch* watch, uint32_t event, const ZHidInfo* info, const char* path,
                            void* context) {
  auto& seen = *static_cast<FlatSeen*>(context);
  if (seen.unwatchInside && seen.records.empty()) seen.unwatched = unwatchDevices(watch);
  seen.records.push_back(*info);
  seen.recorder.add({event, path, info->vendorID, info->productID, info->versionNumber, info->deviceName,
                     info->usage, info->usagePage, info->featureReportByteLength});
}

TEST_F(Watch, FlatWatchPresentFirstRecordsAndPresenceOfAFlatDevice) {
  // The vendor's present interfaces as the walk gives them, in its order.
  std::vector<ZHidDetail> present;
  {
    e2e::Capture console;
    for (ZHidDetail& d : e2e::walk())
      if (d.vendorID == e2e::vendor) present.push_back(std::move(d));
    console.lines();
  }
  ASSERT_FALSE(present.empty());
  const std::size_t n = present.size();

  FlatSeen seen;
  const ZHidWatchFilter filter{e2e::vendor, 0, 0, 0};
  ZHidWatch* watch;
  {
    e2e::Capture quiet;
    watch = watchDevices(&filter, ZHID_WATCH_PRESENT_FIRST, flatCallback, &seen);
    ASSERT_NE(watch, nullptr);
    install("watched");
    ASSERT_EQ(seen.recorder.waitFor(n + 1).size(), n + 1);
    // The walk's line for the unopenable interface, as in a walk; nothing else.
    EXPECT_EQ(quiet.lines(), e2e::fullWalkLines());
  }
  const std::vector<Seen> events = seen.recorder.waitFor(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(present[i].devicePath);
    const ZHidInfo& record = seen.records[i];
    EXPECT_EQ(events[i].event, ZHID_WATCH_ARRIVAL);
    EXPECT_EQ(events[i].path, present[i].devicePath);
    EXPECT_STREQ(record.devicePath, present[i].devicePath.c_str());
    EXPECT_EQ(record.productID, present[i].productID);
    EXPECT_EQ(record.versionNumber, present[i].versionNumber);
    EXPECT_STREQ(record.deviceName, present[i].deviceName.c_str());
    EXPECT_EQ(record.usage, present[i].capAbilities.Usage);
    EXPECT_EQ(record.usagePage, present[i].capAbilities.UsagePage);
    EXPECT_EQ(record.featureReportByteLength, present[i].capAbilities.FeatureReportByteLength);
  }
  EXPECT_EQ(events[n].event, ZHID_WATCH_ARRIVAL);
  EXPECT_EQ(events[n].path, pathOf("watched"));
  EXPECT_EQ(events[n].productID, watchedPid);
  EXPECT_STREQ(seen.records[n].deviceName, "zhid watched");

  ZHidDevice* device;
  {
    e2e::Capture console;
    device = initDevice(e2e::vendor, watchedPid, 1, e2e::vendorPage);
    console.lines();
  }
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(isDevicePresent(device));
  remove("watched");
  EXPECT_EQ(seen.recorder.waitFor(n + 2).size(), n + 2);
  EXPECT_EQ(seen.recorder.waitFor(n + 2).back().event, ZHID_WATCH_REMOVAL);
  EXPECT_TRUE(eventually([&] { return !isDevicePresent(device); })) << "isDevicePresent stayed true";
  {
    e2e::Capture console;
    destroyDevice(device);
    console.lines();
  }
  EXPECT_TRUE(unwatchDevices(watch));
  EXPECT_EQ(seen.recorder.size(), n + 2);
}

// Opened while nothing follows presence (no query yet, no watch), removed, then asked
// for the first time: the setup service no longer lists the interface.
TEST_F(Watch, PresenceFirstAskedAfterTheRemovalIsFalseOnBothInterfaces) {
  install("watched");
  install("excluded");
  ZHID::ZUSBDevice device;
  ZHidDevice* flat;
  {
    e2e::Capture console;
    ASSERT_TRUE(device.initDevice(e2e::vendor, watchedPid, 1, e2e::vendorPage, 0));
    flat = initDevice(e2e::vendor, excludedPid, 1, e2e::vendorPage);
    console.lines();
  }
  ASSERT_NE(flat, nullptr);
  remove("watched");
  remove("excluded");
  {
    e2e::Capture quiet;
    EXPECT_FALSE(device.isPresent());
    EXPECT_FALSE(isDevicePresent(flat));
    EXPECT_FALSE(device.isPresent());  // and stays so
    EXPECT_EQ(quiet.lines(), Lines{});
  }
  EXPECT_TRUE(device.isWork());
  const std::uint8_t payload[4] = {1, 2, 3, 4};
  bool sent = true;
  e2e::bounded("sendFeature after the removal", [&] { sent = device.sendFeature(payload, 4); });
  EXPECT_FALSE(sent);
  e2e::Capture console;
  destroyDevice(flat);
  device.stopDevice();
  console.lines();
}

TEST_F(Watch, NoCallAfterUnwatchingWithArrivalsStillComing) {
  // Unwatched from another thread while the arrival is under way.
  Recorder early;
  ZHidWatcher watcher(early.callback());
  ASSERT_TRUE(watcher.isWatching());
  ASSERT_EQ(zhid_fixture_install_device(own("watched"), nullptr), 0) << zhid_fixture_error();
  watcher.unwatch();
  const std::size_t calls = early.size();

  // Unwatched from inside its first call, during the present-first walk.
  FlatSeen inside;
  inside.unwatchInside = true;
  ASSERT_NE(watchDevices(nullptr, ZHID_WATCH_PRESENT_FIRST, flatCallback, &inside), nullptr);
  EXPECT_EQ(inside.recorder.waitFor(1).size(), 1u);
  EXPECT_TRUE(inside.unwatched);

  // A later watch sees the next arrival; the ended ones do not.
  Recorder later;
  ZHidWatcher witness(later.callback(), ZHidWatchFilter{e2e::vendor, excludedPid, 0, 0});
  ASSERT_EQ(zhid_fixture_wait_device(own("watched"), e2e::deviceWaitMs), 0) << zhid_fixture_error();
  install("excluded");
  EXPECT_EQ(later.waitFor(1).size(), 1u);
  EXPECT_EQ(early.size(), calls);
  EXPECT_EQ(inside.recorder.size(), 1u);
}

}  // namespace
