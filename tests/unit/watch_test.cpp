// The hotplug watch and the presence query over the simulated platform, whose
// notification source the tests script: arrivals and removals in order, filters,
// present-first, unwatching inside and outside a call, several watches, failures.
#include <zhid/device.hpp>
#include <zhid/watcher.hpp>
#include <zhid/zhid.h>

#include "discovery/discovery.hpp"
#include "platform/threads.hpp"
#include "sim_test.hpp"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {

using sim::Lines;
using ZHID::ZHidDetail;
using ZHID::ZHidWatcher;
using Event = ZHidWatcher::Event;
namespace pf = zhid::platform;

constexpr std::uint32_t boundMs = 5000;

// Polls cond for at most boundMs; a missed notification fails the test, never hangs it.
bool eventually(const std::function<bool()>& cond) {
  // Nobody notifies this local monitor, so waiting on it is simply a pause of 2 ms. It is separate
  // from any monitor that cond locks for itself.
  pf::Monitor pause;
  pf::Locked held(pause);
  for (std::uint32_t waited = 0; waited < boundMs; waited += 2) {
    if (cond()) return true;
    pause.wait(2);
  }
  // One last look after the final pause, so a condition that came true during it still counts.
  return cond();
}

// Changes ASCII letters only and does not depend on the locale; digits and punctuation in the
// paths stay as they are.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

struct Seen {
  Event event;
  std::string path;
  bool operator==(const Seen& o) const { return event == o.event && path == o.path; }
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << (s.event == Event::arrival ? "arrival " : "removal ") << s.path;
}

using Events = std::vector<Seen>;

// Collects a watch's calls from its thread.
class Recorder {
 public:
  // The returned function keeps a pointer to this recorder, so the recorder must outlive the
  // watcher. The tests declare it first, which makes it the last to be destroyed.
  ZHidWatcher::Callback callback(std::function<void(const ZHidDetail&)> also = {}) {
    return [this, also](Event event, const ZHidDetail& detail) {
      add(event, detail);
      // Runs after the call is recorded and with the monitor released, so also may block, unwatch
      // or throw while the test still reads the recorder.
      if (also) also(detail);
    };
  }

  void add(Event event, const ZHidDetail& detail) {
    pf::Locked held(monitor_);
    // Both lists grow under one lock, so the event and the detail at the same index belong to the
    // same call.
    events_.push_back({event, detail.devicePath});
    details_.push_back(detail);
    monitor_.notifyAll();
  }

  // The calls so far, once there are at least count of them (or after boundMs).
  Events waitFor(std::size_t count) {
    // The result is ignored on purpose: after the bound the caller gets what there is, and its
    // comparison shows which call is missing or extra. The monitor is not held here because size()
    // locks it.
    eventually([&] { return size() >= count; });
    pf::Locked held(monitor_);
    return events_;
  }

  std::size_t size() {
    pf::Locked held(monitor_);
    return events_.size();
  }

  ZHidDetail detail(std::size_t i) {
    pf::Locked held(monitor_);
    // Returns a copy made under the lock, since a further call from the watch's thread may move
    // the list's storage.
    return details_.at(i);
  }

 private:
  pf::Monitor monitor_;
  Events events_;
  std::vector<ZHidDetail> details_;
};

Seen arrival(const std::string& path) { return {Event::arrival, path}; }
Seen removal(const std::string& path) { return {Event::removal, path}; }

// A and D share vendor and product and differ in the instance part alone, so they show that
// watches tell devices apart by path and not by their IDs.
const std::string pathA = "\\\\?\\hid#vid_7a01&pid_0001#0000#{4d1e55b2}";
const std::string pathB = "\\\\?\\hid#vid_7a01&pid_0002#0000#{4d1e55b2}";
const std::string pathC = "\\\\?\\hid#vid_1234&pid_0001#0000#{4d1e55b2}";
const std::string pathD = "\\\\?\\hid#vid_7a01&pid_0001#0001#{4d1e55b2}";
const std::string pathE = "\\\\?\\hid#vid_1234&pid_0003#0000#{4d1e55b2}";

class Watch : public sim::SimTest {
 protected:
  // a and d: 7A01:0001 usage 1 page FF00; b: 7A01:0002 usage 2; c: 1234:0001 page FF01.
  sim::Device a() {
    sim::Device d = sim::device(pathA, 0x7A01, 0x0001, 1, 0xFF00, 8);
    d.featureValueCaps = {sim::valueCap(2), sim::valueCap(3)};
    d.product = sim::units("Alpha");
    return d;
  }
  sim::Device b() { return sim::device(pathB, 0x7A01, 0x0002, 2, 0xFF00, 16); }
  sim::Device c() { return sim::device(pathC, 0x1234, 0x0001, 1, 0xFF01); }
  sim::Device d() { return sim::device(pathD, 0x7A01, 0x0001, 1, 0xFF00, 4); }
  sim::Device e() { return sim::device(pathE, 0x1234, 0x0003, 1, 0xFF01); }

  // The library's threads are done with the world once their sources are closed.
  void TearDown() override {
    // Watchers local to a test are destroyed before this runs, but a watch that ended itself in
    // its callback may still be closing its source, hence the wait.
    EXPECT_TRUE(eventually([] { return sim::notificationSourcesOpen() == 0; }));
    SimTest::TearDown();
  }

  // Gives the detail a direct lookup finds for the path, to compare with what a watch reported.
  // The device must still be in the world's list.
  ZHidDetail walkDetail(const std::string& path) {
    ZHidDetail detail;
    EXPECT_TRUE(zhid::getHidDetail(path, detail));
    return detail;
  }
};

void expectSameDetail(const ZHidDetail& got, const ZHidDetail& want) {
  EXPECT_EQ(got.devicePath, want.devicePath);
  EXPECT_EQ(got.vendorID, want.vendorID);
  EXPECT_EQ(got.productID, want.productID);
  EXPECT_EQ(got.versionNumber, want.versionNumber);
  EXPECT_EQ(got.deviceName, want.deviceName);
  EXPECT_EQ(std::memcmp(&got.capAbilities, &want.capAbilities, sizeof got.capAbilities), 0);
  // Ends the function when the sizes differ, because the loop below steps through both lists
  // together.
  ASSERT_EQ(got.capAbilitiesValue.size(), want.capAbilitiesValue.size());
  auto g = got.capAbilitiesValue.begin();
  for (const HIDP_VALUE_CAPS& cap : want.capAbilitiesValue) EXPECT_EQ((g++)->ReportID, cap.ReportID);
}

TEST_F(Watch, ReportsArrivalsAndTheirRemovalsInOrderWithTheWalksDetail) {
  w.devices = {a()};
  Recorder seen;
  ZHidWatcher watcher(seen.callback());
  ASSERT_TRUE(watcher.isWatching());
  EXPECT_EQ(sim::notificationSourcesOpen(), 1);

  // Notifications spell paths in upper case; the details keep the setup service's.
  {
    // The watch's thread may read the device list at any time, so changing it needs this lock. The
    // block ends before arrive() is called.
    sim::HeldWorld held;
    w.devices.push_back(b());
  }
  // The device has to be listed before its arrival is announced, because the watch looks up its
  // detail when it handles the notification.
  sim::arrive(upper(pathB));
  sim::leave(upper(pathA));  // present before the watch, never reported: no removal
  sim::leave(upper(pathB));
  {
    sim::HeldWorld held;
    w.devices.push_back(c());
  }
  sim::arrive(pathC);
  // Four notifications make three calls. They are handled in order, so once C is there the removal
  // of A has been handled and is known to have made none.
  EXPECT_EQ(seen.waitFor(3), (Events{arrival(pathB), removal(pathB), arrival(pathC)}));
  expectSameDetail(seen.detail(0), walkDetail(pathB));
  // A removal carries the same detail as the arrival did.
  expectSameDetail(seen.detail(1), walkDetail(pathB));
  expectSameDetail(seen.detail(2), walkDetail(pathC));

  watcher.unwatch();
  EXPECT_FALSE(watcher.isWatching());
  // Checked without waiting: when unwatch() returns to another thread, the source is already
  // closed.
  EXPECT_EQ(sim::notificationSourcesOpen(), 0);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(lines(), Lines{});  // the watch prints nothing of its own
}

struct FilterCase {
  const char* name;
  ZHidWatchFilter filter;
  // The last place of d matters below: its removal is reported in every row, so once it is seen,
  // unwanted removals of the earlier paths would be in the list too.
  std::vector<std::string> reported;  // in index order; d, last, passes every filter
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class WatchFilter : public Watch, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(WatchFilter, ReportsOnlyMatchingInterfacesAndOnlyTheirRemovals) {
  w.devices = {a(), b(), c(), d()};
  const FilterCase& fc = GetParam();
  Recorder seen;
  ZHidWatcher watcher(seen.callback(), fc.filter, ZHID_WATCH_PRESENT_FIRST);
  ASSERT_TRUE(watcher.isWatching());
  Events expected;
  for (const std::string& path : fc.reported) expected.push_back(arrival(path));
  EXPECT_EQ(seen.waitFor(expected.size()), expected);

  // Announces all four removals. Those of paths the filter kept out must make no call, since no
  // arrival was reported for them.
  for (const std::string& path : {pathA, pathB, pathC, pathD}) sim::leave(upper(path));
  for (const std::string& path : fc.reported) expected.push_back(removal(path));
  EXPECT_EQ(seen.waitFor(expected.size()), expected);
  watcher.unwatch();
  EXPECT_EQ(seen.size(), expected.size());
}

// The filter's fields are vendor, product, usage and usage page, and 0 matches anything. Product
// 0x0001 picks a, c and d, across two vendors; with all four fields set, only a and d remain.
INSTANTIATE_TEST_SUITE_P(
    Fields, WatchFilter,
    ::testing::Values(FilterCase{"None", {0, 0, 0, 0}, {pathA, pathB, pathC, pathD}},
                      FilterCase{"Vendor", {0x7A01, 0, 0, 0}, {pathA, pathB, pathD}},
                      FilterCase{"Product", {0, 0x0001, 0, 0}, {pathA, pathC, pathD}},
                      FilterCase{"Usage", {0, 0, 1, 0}, {pathA, pathC, pathD}},
                      FilterCase{"UsagePage", {0, 0, 0, 0xFF00}, {pathA, pathB, pathD}},
                      FilterCase{"All", {0x7A01, 0x0001, 1, 0xFF00}, {pathA, pathD}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

TEST_F(Watch, PresentFirstReportsThePresentOnesOnceWithTheWalksLines) {
  sim::Device unopenable = sim::device("\\\\?\\hid#unopenable", 0x7A01, 0x0009);
  // Present when the watch starts but impossible to query. It must be passed over without a call
  // and without keeping b from being reported.
  unopenable.failOpen = true;
  w.devices = {a(), unopenable, b()};
  Recorder seen;
  ZHidWatcher watcher(seen.callback(), ZHidWatchFilter{}, ZHID_WATCH_PRESENT_FIRST);
  ASSERT_TRUE(watcher.isWatching());
  EXPECT_EQ(seen.waitFor(2), (Events{arrival(pathA), arrival(pathB)}));

  sim::arrive(upper(pathA));  // already reported
  sim::Device later = sim::device("\\\\?\\hid#later-unopenable", 0x7A01, 0x000A);
  later.failOpen = true;
  {
    sim::HeldWorld held;
    w.devices.push_back(later);
    w.devices.push_back(c());
  }
  sim::arrive(later.path);  // cannot be queried: the walk's line, no call
  // A normal arrival behind the failing one: its call shows that the watch went on and that the
  // notifications before it are done.
  sim::arrive(pathC);
  EXPECT_EQ(seen.waitFor(3), (Events{arrival(pathA), arrival(pathB), arrival(pathC)}));
  watcher.unwatch();
  EXPECT_EQ(seen.size(), 3u);
  // One line comes from the device present at the start, the other from the later arrival.
  EXPECT_EQ(lines(), (Lines{"error : CreateFile ", "error : CreateFile "}));
}

TEST_F(Watch, UnwatchInsideTheCallbackMakesThatCallTheLast) {
  w.devices = {a(), b(), c()};
  Recorder seen;
  // The watcher is published before the first call, so the callback may use it at once.
  ZHidWatcher watcher(seen.callback([&watcher](const ZHidDetail&) { watcher.unwatch(); }),
                      ZHidWatchFilter{}, ZHID_WATCH_PRESENT_FIRST);
  // b and c were present as well, but the watch is ended within the call for a, so they are not
  // delivered.
  EXPECT_EQ(seen.waitFor(1), Events{arrival(pathA)});
  // The thread ends and releases the watch on its own.
  EXPECT_TRUE(eventually([] { return sim::notificationSourcesOpen() == 0; }));
  EXPECT_FALSE(watcher.isWatching());
  sim::arrive(pathD);
  EXPECT_EQ(seen.size(), 1u);
}

// Holds a callback inside its call. The callback sets entered, the test sets open, and both do so
// under the monitor.
struct Gate {
  pf::Monitor monitor;
  bool entered = false;
  bool open = false;
};

TEST_F(Watch, UnwatchFromAnotherThreadWaitsForTheCallInProgress) {
  w.devices = {a(), b()};
  Recorder seen;
  Gate gate;
  ZHidWatcher watcher(seen.callback([&gate](const ZHidDetail&) {
                        pf::Locked held(gate.monitor);
                        gate.entered = true;
                        gate.monitor.notifyAll();
                        while (!gate.open) gate.monitor.wait();
                      }),
                      ZHidWatchFilter{}, ZHID_WATCH_PRESENT_FIRST);
  // The test goes on only when the call is known to be in progress; otherwise unwatch() might find
  // nothing to wait for.
  ASSERT_TRUE(eventually([&] {
    pf::Locked held(gate.monitor);
    return gate.entered;
  }));

  // Set by the stopper thread and read by this one without a lock, hence atomic.
  std::atomic<bool> returned{false};
  pf::Thread stopper;
  ASSERT_TRUE(stopper.start([&] {
    watcher.unwatch();
    returned = true;
  }));
  // Holding the call for a while: unwatch must still be waiting at its end.
  {
    pf::Monitor pause;
    pf::Locked held(pause);
    pause.wait(100);
  }
  // Slow scheduling cannot make this fail: if the stopper starts late, returned is still false.
  EXPECT_FALSE(returned.load());
  {
    pf::Locked held(gate.monitor);
    gate.open = true;
    gate.monitor.notifyAll();
  }
  stopper.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(seen.size(), 1u);  // b was never delivered
  EXPECT_EQ(sim::notificationSourcesOpen(), 0);
}

TEST_F(Watch, NoCallAfterUnwatchWhileArrivalsKeepComing) {
  w.devices = {a()};
  Recorder seen;
  ZHidWatcher watcher(seen.callback());
  std::atomic<bool> pumping{true};
  pf::Thread pump;
  ASSERT_TRUE(pump.start([&] {
    while (pumping) {
      // a() stays in the list, so each of these arrivals can be queried, and the removal after it
      // makes the next arrival a new one to report.
      sim::arrive(pathA);
      sim::leave(pathA);
    }
  }));
  EXPECT_GE(seen.waitFor(4).size(), 4u);
  watcher.unwatch();
  // Taken after unwatch() has returned while the pump is still running. From here on the number
  // may not grow, neither through the pump nor through the hundred arrivals below.
  const std::size_t calls = seen.size();
  EXPECT_EQ(sim::notificationSourcesOpen(), 0);
  for (int i = 0; i < 100; ++i) sim::arrive(pathA);
  pumping = false;
  pump.join();
  EXPECT_EQ(seen.size(), calls);
}

TEST_F(Watch, SeveralWatchesAtOnceEachWithItsFilter) {
  Recorder vendor, other, all;
  ZHidWatcher first(vendor.callback(), ZHidWatchFilter{0x7A01, 0, 0, 0});
  ZHidWatcher second(other.callback(), ZHidWatchFilter{0x1234, 0, 0, 0});
  ZHidWatcher third(all.callback());
  // Each watch has a notification source of its own, unlike the presence queries below, which
  // share one.
  EXPECT_EQ(sim::notificationSourcesOpen(), 3);
  {
    sim::HeldWorld held;
    // Filled after the watches have started. None of them asked for present devices, so the calls
    // come from the arrivals below alone.
    w.devices = {a(), c(), d(), e()};
  }
  for (const std::string& path : {pathA, pathC, pathD, pathE}) sim::arrive(path);
  EXPECT_EQ(vendor.waitFor(2), (Events{arrival(pathA), arrival(pathD)}));
  EXPECT_EQ(other.waitFor(2), (Events{arrival(pathC), arrival(pathE)}));
  EXPECT_EQ(all.waitFor(4), (Events{arrival(pathA), arrival(pathC), arrival(pathD), arrival(pathE)}));

  // Moving a watcher moves its watch.
  ZHidWatcher moved(std::move(second));
  EXPECT_FALSE(second.isWatching());
  EXPECT_TRUE(moved.isWatching());
  sim::leave(pathC);
  EXPECT_EQ(other.waitFor(3).back(), removal(pathC));
}

// The exception is caught on the watch's thread and kept, so a throwing callback ends its own
// watch and not the process.
TEST_F(Watch, ThrowingCallbackEndsTheWatchAndLeavesItsException) {
  w.devices = {a(), b()};
  Recorder seen;
  ZHidWatcher watcher(seen.callback([](const ZHidDetail&) { throw std::runtime_error("host failure"); }),
                      ZHidWatchFilter{}, ZHID_WATCH_PRESENT_FIRST);
  ASSERT_TRUE(eventually([&] { return !watcher.isWatching(); }));
  // Must hold before the rethrow below, which needs an exception to be there.
  ASSERT_TRUE(watcher.failure());
  try {
    std::rethrow_exception(watcher.failure());
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "host failure");
  }
  sim::arrive(pathA);
  watcher.unwatch();
  // The recorder notes a call before it throws, so the one call counts. Neither b nor the arrival
  // after the end is delivered.
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(watcher.failure());  // kept after unwatch
}

TEST_F(Watch, RefusalsStartNothing) {
  Recorder seen;
  EXPECT_FALSE(ZHidWatcher(ZHidWatcher::Callback{}).isWatching());
  // A flag the watch does not know is refused and not ignored.
  EXPECT_FALSE(ZHidWatcher(seen.callback(), ZHidWatchFilter{}, 0x2).isWatching());
  sim::failNotifications();
  EXPECT_FALSE(ZHidWatcher(seen.callback()).isWatching());
  // Counts sources opened during the whole test, not those open now, so one that was opened and
  // closed again would show.
  EXPECT_EQ(sim::notificationSourcesOpened(), 0);
  EXPECT_FALSE(ZHidWatcher().isWatching());
  EXPECT_FALSE(ZHidWatcher().failure());
}

// ---- flat ----

struct FlatSeen {
  pf::Monitor monitor;
  std::vector<std::uint32_t> events;
  std::vector<ZHidInfo> records;
  std::vector<std::string> paths;
  // The three flags steer one callback. unwatchInside and throwInside are set before the watch
  // starts; unwatched is written without the monitor, and the test reads it after the source is
  // closed.
  bool unwatchInside = false;
  bool unwatched = false;
  bool throwInside = false;

  std::size_t size() {
    pf::Locked held(monitor);
    return events.size();
  }
};

void ZHID_CALL flatCallback(ZHidWatch* watch, uint32_t event, const ZHidInfo* info, const char* path,
                            void* context) {
  auto& seen = *static_cast<FlatSeen*>(context);
  {
    pf::Locked held(seen.monitor);
    seen.events.push_back(event);
    // Copies the record and the path, so the checks after the watch has ended do not rely on the
    // pointers given to this call.
    seen.records.push_back(*info);
    seen.paths.push_back(path);
  }
  // Done with the monitor released and after the call is noted, so a test can read the size while
  // this call ends the watch or throws.
  if (seen.unwatchInside) seen.unwatched = unwatchDevices(watch);
  if (seen.throwInside) throw std::runtime_error("host failure");
}

ZHidInfo listed(const std::string& path) {
  ZHidInfo records[8], *list = records;
  std::uint16_t count = 0;
  EXPECT_TRUE(getSystemHid(&list, 8, &count));
  // count is checked against 8 too, so the loop stays inside the array. Paths are compared up to
  // 124 characters, which lets one longer than a record holds still match its shortened form.
  for (std::uint16_t i = 0; i < count && i < 8; ++i)
    if (std::strncmp(records[i].devicePath, path.c_str(), 124) == 0) return records[i];
  ADD_FAILURE() << "not listed: " << path;
  return {};
}

TEST_F(Watch, FlatWatchGivesTheListingsRecordAndTheWholePath) {
  // 26 characters and 130 more make 156, too long for the record's path, so the whole path has to
  // come through the separate argument.
  const std::string longPath = "\\\\?\\hid#vid_7a01&pid_0001#" + std::string(130, 'x');
  sim::Device longOne = a();
  longOne.path = longPath;
  w.devices = {longOne, b(), c()};
  FlatSeen seen;
  const ZHidWatchFilter filter{0x7A01, 0, 0, 0};
  ZHidWatch* watch = watchDevices(&filter, ZHID_WATCH_PRESENT_FIRST, flatCallback, &seen);
  ASSERT_NE(watch, nullptr);
  ASSERT_TRUE(eventually([&] { return seen.size() == 2; }));
  sim::leave(upper(pathB));
  ASSERT_TRUE(eventually([&] { return seen.size() == 3; }));
  EXPECT_TRUE(unwatchDevices(watch));
  // Checked before the listings below, whose own lines are thrown away afterwards.
  EXPECT_EQ(lines(), Lines{});

  // Read without the monitor, which is fine because unwatchDevices() has returned and no further
  // call can come.
  EXPECT_EQ(seen.events, (std::vector<std::uint32_t>{ZHID_WATCH_ARRIVAL, ZHID_WATCH_ARRIVAL, ZHID_WATCH_REMOVAL}));
  EXPECT_EQ(seen.paths, (std::vector<std::string>{longPath, pathB, pathB}));
  const ZHidInfo first = listed(longPath), second = listed(pathB);
  lines();
  EXPECT_EQ(std::memcmp(&seen.records[0], &first, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&seen.records[1], &second, sizeof second), 0);
  // The removal brings the same record as the arrival, byte for byte.
  EXPECT_EQ(std::memcmp(&seen.records[2], &second, sizeof second), 0);
}

TEST_F(Watch, FlatUnwatchInsideTheCallbackAndAfterAThrow) {
  w.devices = {a(), b()};
  FlatSeen inside;
  inside.unwatchInside = true;
  // The handle is tested for null and not kept, because the callback may have ended the watch
  // before watchDevices() returns.
  ASSERT_NE(watchDevices(nullptr, ZHID_WATCH_PRESENT_FIRST, flatCallback, &inside), nullptr);
  ASSERT_TRUE(eventually([] { return sim::notificationSourcesOpen() == 0; }));
  EXPECT_EQ(inside.size(), 1u);
  EXPECT_TRUE(inside.unwatched);

  FlatSeen throwing;
  throwing.throwInside = true;
  ZHidWatch* watch = watchDevices(nullptr, ZHID_WATCH_PRESENT_FIRST, flatCallback, &throwing);
  ASSERT_NE(watch, nullptr);
  ASSERT_TRUE(eventually([&] { return throwing.size() == 1; }));
  // The size reaches 1 just before the throw. The unwatch waits for that call to end, so it knows
  // of the exception and returns false.
  EXPECT_FALSE(unwatchDevices(watch));  // released all the same
  EXPECT_EQ(throwing.size(), 1u);
}

TEST_F(Watch, FlatRefusals) {
  FlatSeen seen;
  EXPECT_EQ(watchDevices(nullptr, 0, nullptr, &seen), nullptr);
  EXPECT_EQ(watchDevices(nullptr, 0x80, flatCallback, &seen), nullptr);
  sim::failNotifications();
  EXPECT_EQ(watchDevices(nullptr, 0, flatCallback, &seen), nullptr);
  // Repeats the null callback so that the code checked next comes from this refusal and not from
  // the failing notifications above.
  EXPECT_EQ(watchDevices(nullptr, 0, nullptr, &seen), nullptr);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
  EXPECT_FALSE(unwatchDevices(nullptr));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
  EXPECT_FALSE(isDevicePresent(nullptr));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NULL_POINTER);
  EXPECT_EQ(seen.size(), 0u);
}

// ---- presence ----

class Presence : public Watch {};

TEST_F(Presence, ARemovalOfItsPathEndsPresenceForGoodWithoutIO) {
  w.devices = {a(), b()};
  ZHID::ZUSBDevice first, second;
  ASSERT_TRUE(first.initDevice(0x7A01, 0x0001, 1, 0xFF00, 0));
  ASSERT_TRUE(second.initDevice(0x7A01, 0x0002, 2, 0xFF00, 0));
  EXPECT_EQ(sim::notificationSourcesOpened(), 0);  // a start costs presence nothing
  // Counted after both starts, so that any later increase must come from the presence queries.
  const std::size_t opens = w.opens.size(), transfers = w.transfers.size();
  const int sets = w.setsMade;
  EXPECT_TRUE(first.isPresent());
  EXPECT_TRUE(second.isPresent());
  EXPECT_EQ(sim::notificationSourcesOpen(), 1);  // one listener for every device object
  EXPECT_EQ(w.setsMade, sets + 2);               // one check of each first query
  EXPECT_TRUE(first.isPresent());
  EXPECT_EQ(w.setsMade, sets + 2);  // later ones read the notifications

  sim::leave(upper(pathA));
  // The listener handles the notification on its own thread, so the change may take a moment to
  // show.
  EXPECT_TRUE(eventually([&] { return !first.isPresent(); }));
  EXPECT_TRUE(second.isPresent());
  sim::arrive(pathA);  // back, but the object's handles are not
  sim::leave(pathB);
  EXPECT_TRUE(eventually([&] { return !second.isPresent(); }));
  // A's return was announced before B's removal, and that removal has taken effect. So the return
  // has been handled, and it did not make the first object present again.
  EXPECT_FALSE(first.isPresent());
  // Presence and running are separate: the object keeps running until it is stopped, though its
  // device is gone.
  EXPECT_TRUE(first.isWork());
  EXPECT_EQ(w.opens.size(), opens);
  EXPECT_EQ(w.transfers.size(), transfers);
  EXPECT_EQ(w.setsMade, sets + 2);

  // A fresh start follows the device anew; one while the listener runs needs no check.
  // A stopped object is not present.
  first.stopDevice();
  EXPECT_FALSE(first.isPresent());
  ASSERT_TRUE(first.startDevice());
  EXPECT_TRUE(first.isPresent());
  // The listener is still running for the second object, so the restarted one is followed from its
  // start and its first query makes no set.
  EXPECT_EQ(w.setsMade, sets + 2);
  sim::leave(pathA);
  EXPECT_TRUE(eventually([&] { return !first.isPresent(); }));
  first.stopDevice();
  second.stopDevice();
  EXPECT_EQ(sim::notificationSourcesOpen(), 0);  // the listener ends with the last object
  lines();
}

// The first query of an object started before the listener ran asks the setup service
// whether its path is still listed; one that cannot tell counts as present and asks again.
TEST_F(Presence, TheFirstQueryAsksTheSetupServiceOnce) {
  struct Case {
    const char* what;
    std::function<void(sim::World&)> change;  // after the start, before the first query
    bool first;                               // the first query's answer
    bool asksAgain;                           // whether the second query checks again
  };
  // Removes the first device, which is a, so that b becomes devices[0].
  auto gone = [](sim::World& w) { w.devices.erase(w.devices.begin()); };
  const Case cases[] = {
      {"still listed", [](sim::World&) {}, true, false},
      {"listed in upper case", [](sim::World& w) { w.devices[0].path = upper(pathA); }, true, false},
      {"removed before the first query", gone, false, false},
      {"no set of interfaces", [](sim::World& w) { w.failDeviceSet = true; }, true, true},
      {"gone, another path unreadable",
       [gone](sim::World& w) {
         gone(w);
         // With b's path unreadable the search cannot rule out that it was the one looked for. The
         // answer is therefore unknown, which counts as present and is asked again.
         w.devices[0].failDetailFetch = true;
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh world, so neither failures nor counts carry over from the one
    // before.
    sim::reset();
    w.devices = {a(), b()};
    ZHID::ZUSBDevice device;
    ASSERT_TRUE(device.initDevice(0x7A01, 0x0001, 1, 0xFF00, 0));
    sim::leave(pathA);  // no listener yet: nobody hears it
    c.change(w);
    const int sets = w.setsMade;
    EXPECT_EQ(device.isPresent(), c.first);
    // A set that fails to open is not counted as made, so that case adds 0 and the others 1.
    EXPECT_EQ(w.setsMade, sets + (w.failDeviceSet ? 0 : 1));
    EXPECT_EQ(sim::notificationSourcesOpen(), 1);
    // Lifts this failure alone. In the case without a set the second query gets a real answer; in
    // the last case the unreadable path remains, so the second query is again undecided.
    w.failDeviceSet = false;
    const int later = w.setsMade;
    EXPECT_EQ(device.isPresent(), c.first);
    EXPECT_EQ(w.setsMade, later + (c.asksAgain ? 1 : 0));
    if (!c.first) {
      std::uint8_t report[8] = {};
      EXPECT_FALSE(device.readFeature(report));  // the removed device's transfer fails
      w.devices.insert(w.devices.begin(), a());
      // An answer of gone is final for this start: no new check is made, even with the path listed
      // again.
      EXPECT_FALSE(device.isPresent());  // back, but not this object's handles
    }
    device.stopDevice();
    EXPECT_EQ(sim::notificationSourcesOpen(), 0);
    EXPECT_EQ(w.setsOpen, 0);
  }
  lines();
}

TEST_F(Presence, FlatQueryAndObjectsThatNeverRan) {
  w.devices = {a()};
  ZHID::ZUSBDevice idle;
  // An object that was never started has no path to follow and is not present.
  EXPECT_FALSE(idle.isPresent());
  ZHidDevice* device = initDevice(0x7A01, 0x0001, 1, 0xFF00);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(isDevicePresent(device));
  sim::leave(pathA);
  EXPECT_TRUE(eventually([&] { return !isDevicePresent(device); }));
  destroyDevice(device);

  // A start whose receive open fails leaves nothing followed.
  w.devices[0].failOpenAccess = {pf::accessReceive};
  ZHID::ZUSBDevice half;
  EXPECT_FALSE(half.initDevice(0x7A01, 0x0001, 1, 0xFF00, 0));
  EXPECT_FALSE(half.isPresent());
  // The failed start must not leave the listener running, and the flat device, the one object
  // followed before, has been destroyed.
  EXPECT_EQ(sim::notificationSourcesOpen(), 0);
  lines();
}

// Without notifications every query asks the setup service.
TEST_F(Presence, WithoutNotificationsEachQueryAsksTheSetupService) {
  sim::failNotifications();
  w.devices = {a()};
  ZHID::ZUSBDevice device;
  ASSERT_TRUE(device.initDevice(0x7A01, 0x0001, 1, 0xFF00, 0));
  const int sets = w.setsMade;
  EXPECT_TRUE(device.isPresent());
  EXPECT_TRUE(device.isPresent());
  EXPECT_EQ(w.setsMade, sets + 2);
  w.devices[0].path = pathB;
  EXPECT_FALSE(device.isPresent());
  w.devices[0].path = pathA;
  // The path is listed again, but the object has been found gone once and stays so.
  EXPECT_FALSE(device.isPresent());
  // Three sets for four queries: the last one was answered from the earlier finding.
  EXPECT_EQ(w.setsMade, sets + 3);
  device.stopDevice();
  EXPECT_FALSE(device.isPresent());
  EXPECT_EQ(sim::notificationSourcesOpened(), 0);
  lines();
}

}  // namespace
