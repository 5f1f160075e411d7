/*
 * Drives ZUSBDevice objects through find, open, refuse, stop and destroy against a simulated
 * platform. A test fills w.devices, calls the object and then compares what the simulation
 * recorded: printed lines, attempted opens, transfers and handles still open. lines() hands over
 * the output gathered since its last call and empties it, so a bare call discards earlier output
 * such as the constructor's. A successful initDevice or initDevice3 stores a detail, prints it and
 * goes on to open the send and then the receive handle, while setDeviceDetail stores a detail for
 * a later startDevice.
 */
#include <zhid/device.hpp>
#include <zhid/errors.h>
#include <zhid/tools.hpp>

#include "discovery/discovery.hpp"
#include "sim_test.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace {

using sim::Lines;
using ZHID::ZHIDTools;
using ZHID::ZUSBDevice;
namespace pf = zhid::platform;

// Shared by initDevice and initDevice3: both print this text with the initDevice prefix when
// refused on a running object.
const std::string running = "initDevice : Device正在运行，请先停止Device!";

class Device : public sim::SimTest {
 protected:
  // The console block of a detail, which does not depend on the stream's base.
  Lines blockOf(const ZHID::ZHidDetail& detail) {
    // Unread output would end up in the block, so it is taken out first and the check below fails
    // the test. Callers must therefore fetch their own lines() before calling this or initLines.
    Lines before = lines();
    zhid::printHidDetail(detail);
    Lines block = lines();
    EXPECT_EQ(before, Lines{});
    return block;
  }

  // Builds the expectation by printing the object's stored detail again, so it proves that the
  // find printed this detail under its heading. The wording of the block is not checked here.
  Lines initLines(const ZUSBDevice& device) {
    Lines expected{"Init Device:"};
    for (std::string& line : blockOf(device.getDeviceDetail())) expected.push_back(line);
    return expected;
  }
};

TEST_F(Device, NewObjectIsStoppedWithInvalidHandles) {
  {
    // The inner scope destroys the object before lines() is read, which brings the destructor's
    // line into the comparison.
    ZUSBDevice device;
    EXPECT_FALSE(device.isWork());
    EXPECT_EQ(device.getWriteHandle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(device.getReadHandle(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(device.getDeviceDetail().devicePath.empty());
    // Stopping an object that never started counts as success and opens nothing.
    EXPECT_TRUE(device.stopDevice());
    EXPECT_TRUE(w.opens.empty());
  }
  EXPECT_EQ(lines(), (Lines{"+USBDevice", "~USBDevice"}));
}

TEST_F(Device, StartOfANewObjectFailsAtTheSendHandle) {
  ZUSBDevice device;
  lines();
  EXPECT_FALSE(device.startDevice());
  // The detail has no path yet, so the send open fails. Only its message appears, which shows that
  // start gives up before it tries the receive handle.
  EXPECT_EQ(lines(), (Lines{"error : CreateFile", "打开写入句柄失败"}));
  EXPECT_FALSE(device.isWork());
}

TEST_F(Device, InitDeviceFindsPrintsAndOpensBothHandles) {
  sim::Device d = sim::device("\\\\?\\hid#vid_1234&pid_0001#0", 0x1234, 0x0001, 1, 0xFF00);
  d.featureValueCaps = {sim::valueCap(2)};
  // Both entries satisfy the search and differ in their paths. Had the walk gone past the first, a
  // second query open would make four opens instead of three.
  w.devices = {d, sim::device("\\\\?\\hid#other", 0x1234, 0x0001, 1, 0xFF00)};
  ZUSBDevice device;
  lines();
  ASSERT_TRUE(device.initDevice(0x1234, 0x0001, 1, 0xFF00, 0));
  const Lines printed = lines();
  EXPECT_EQ(printed, initLines(device));
  EXPECT_TRUE(device.isWork());

  // One query open (the walk stopped at the first match), then send and receive.
  std::vector<sim::Open> opens = w.successfulOpens();
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_EQ(opens[1].path, d.path);
  // Access and flags are spelled out as literals, so a change of the values passed to the platform
  // fails here.
  EXPECT_EQ(opens[1].access, 0x0012019Fu);
  EXPECT_EQ(opens[1].flags, 0x80u);
  EXPECT_EQ(opens[2].access, 0x80000000u);
  EXPECT_EQ(opens[2].flags, 0x80u);
  // The getters must return the very handles of these opens: index 1 is the send handle, index 2
  // the receive handle.
  EXPECT_EQ(device.getWriteHandle(), opens[1].handle);
  EXPECT_EQ(device.getReadHandle(), opens[2].handle);

  EXPECT_TRUE(device.stopDevice());
  EXPECT_FALSE(device.isWork());
  EXPECT_EQ(device.getWriteHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(device.getReadHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(w.openHandles(), 0);
  // A second stop finds both handles already reset and still reports success.
  EXPECT_TRUE(device.stopDevice());
}

// One search and the path it must select. The first five numbers go to initDevice in this order.
struct Match {
  const char* name;
  // A featureLength of 0 accepts a report of whatever length; another value must equal the
  // device's feature report length.
  std::uint16_t vendorID, productID, usage, usagePage, featureLength;
  const char* chosen;  // null: no match
};

class DeviceMatch : public Device, public ::testing::WithParamInterface<Match> {};

// The three devices differ only in path and feature length: 8, 16, 8. Asking for 16 passes over
// index 0 and takes index 1, asking for 8 takes index 0 and leaves #f8b alone, and 12 fits none.
TEST_P(DeviceMatch, ChoosesTheFirstMatchInIndexOrder) {
  w.devices = {sim::device("\\\\?\\hid#f8", 0x1234, 0x0001, 1, 0xFF00, 8),
               sim::device("\\\\?\\hid#f16", 0x1234, 0x0001, 1, 0xFF00, 16),
               sim::device("\\\\?\\hid#f8b", 0x1234, 0x0001, 1, 0xFF00, 8)};
  const Match& m = GetParam();
  ZUSBDevice device;
  const bool found = device.initDevice(m.vendorID, m.productID, m.usage, m.usagePage, m.featureLength);
  EXPECT_EQ(found, m.chosen != nullptr);
  // Without a match the new object keeps its empty detail, hence the empty path.
  EXPECT_EQ(device.getDeviceDetail().devicePath, m.chosen ? m.chosen : "");
}

// Each Other row changes a single key of the first row, so its failure can only come from that
// key.
INSTANTIATE_TEST_SUITE_P(
    Rules, DeviceMatch,
    ::testing::Values(Match{"AnyFeatureLength", 0x1234, 1, 1, 0xFF00, 0, "\\\\?\\hid#f8"},
                      Match{"ExactFeatureLength", 0x1234, 1, 1, 0xFF00, 16, "\\\\?\\hid#f16"},
                      Match{"FirstOfTwoWithLength", 0x1234, 1, 1, 0xFF00, 8, "\\\\?\\hid#f8"},
                      Match{"NoSuchFeatureLength", 0x1234, 1, 1, 0xFF00, 12, nullptr},
                      Match{"OtherVendor", 0x1235, 1, 1, 0xFF00, 0, nullptr},
                      Match{"OtherProduct", 0x1234, 2, 1, 0xFF00, 0, nullptr},
                      Match{"OtherUsage", 0x1234, 1, 2, 0xFF00, 0, nullptr},
                      Match{"OtherUsagePage", 0x1234, 1, 1, 0xFF01, 0, nullptr}),
    [](const ::testing::TestParamInfo<Match>& info) { return info.param.name; });

TEST_F(Device, FailedFindIsSilentAndKeepsThePreviousDetail) {
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1)};
  ZUSBDevice device;
  // The stored path is not in w.devices. setDeviceDetail accepts it all the same, because it does
  // not look the device up.
  ZHID::ZHidDetail previous;
  previous.devicePath = "\\\\?\\hid#previous";
  ASSERT_TRUE(device.setDeviceDetail(previous));
  lines();
  // Both kinds of find must return false without printing and without touching the stored detail,
  // so a host can search again and still hold the earlier result.
  EXPECT_FALSE(device.initDevice(9, 9, 1, 0xFF00, 0));
  EXPECT_FALSE(device.initDevice3("\\\\?\\hid#missing"));
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(device.getDeviceDetail().devicePath, "\\\\?\\hid#previous");
}

// listed is the spelling the system reports, asked the one handed to initDevice3.
struct PathCase {
  const char* name;
  const char* listed;
  const char* asked;
};

class DevicePath : public Device, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DevicePath, MatchesWithoutRegardToAsciiCase) {
  // The decoy stands at index 0, so vendorID 2 proves that the path was compared and not simply
  // the first device taken.
  w.devices = {sim::device("\\\\?\\hid#decoy", 1, 1), sim::device(GetParam().listed, 2, 2)};
  ZUSBDevice device;
  ASSERT_TRUE(device.initDevice3(GetParam().asked));
  // The detail keeps the listed spelling even where the caller asked in another case.
  EXPECT_EQ(device.getDeviceDetail().devicePath, GetParam().listed);
  EXPECT_EQ(device.getDeviceDetail().vendorID, 2);
  EXPECT_TRUE(device.isWork());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevicePath,
    ::testing::Values(
        PathCase{"Exact", "\\\\?\\hid#vid_1234&pid_abcd#7&1a", "\\\\?\\hid#vid_1234&pid_abcd#7&1a"},
        PathCase{"AskedInUpperCase", "\\\\?\\hid#vid_1234&pid_abcd#7&1a",
                 "\\\\?\\HID#VID_1234&PID_ABCD#7&1A"},
        PathCase{"ListedInUpperCase", "\\\\?\\HID#{00001124-0000}_VID&0002046D#8&2F",
                 "\\\\?\\hid#{00001124-0000}_vid&0002046d#8&2f"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST_F(Device, InitDevice3PrintsTheDetailLikeInitDevice) {
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1)};
  ZUSBDevice device;
  lines();
  ASSERT_TRUE(device.initDevice3("\\\\?\\hid#a"));
  const Lines printed = lines();
  EXPECT_EQ(printed, initLines(device));
}

TEST_F(Device, RunningObjectRefusesFindsDetailsAndStarts) {
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1), sim::device("\\\\?\\hid#b", 2, 2)};
  ZUSBDevice device;
  ASSERT_TRUE(device.initDevice(1, 1, 1, 0xFF00, 0));
  lines();
  // Counted after the start, so that a refused call which still queried or opened something would
  // raise the number.
  const std::size_t opens = w.opens.size();

  // Device 2 is present and would match on a stopped object; the refusal comes from the running
  // state alone.
  EXPECT_FALSE(device.initDevice(2, 2, 1, 0xFF00, 0));
  EXPECT_FALSE(device.initDevice3("\\\\?\\hid#b"));
  ZHID::ZHidDetail other;
  other.devicePath = "\\\\?\\hid#b";
  EXPECT_FALSE(device.setDeviceDetail(other));
  EXPECT_FALSE(device.startDevice());
  // Four refusals give three lines, as startDevice refuses without printing.
  EXPECT_EQ(lines(), (Lines{running, running, "setDeviceDetail : Device正在运行，请先停止Device"}));
  EXPECT_EQ(device.getDeviceDetail().devicePath, "\\\\?\\hid#a");
  EXPECT_EQ(w.opens.size(), opens);
  EXPECT_TRUE(device.isWork());
}

// A start whose receive open fails leaves nothing open, so no transfer goes through the
// send handle it had opened: each is refused as on a stopped object.
TEST_F(Device, FailedReceiveOpenClosesTheSendHandleAndEveryTransferIsRefused) {
  sim::Device d = sim::device("\\\\?\\hid#a", 1, 1);
  // Only opens with the receive access fail. The query open and the send open succeed, so the
  // object finds the device and fails at the last step.
  d.failOpenAccess = {pf::accessReceive};
  w.devices = {d};
  ZUSBDevice device;
  lines();
  EXPECT_FALSE(device.initDevice(1, 1, 1, 0xFF00, 0));
  Lines printed = lines();
  // The printed detail comes before the error, so only the last two lines are compared. This check
  // keeps end() - 2 inside the vector.
  ASSERT_GE(printed.size(), 2u);
  EXPECT_EQ(Lines(printed.end() - 2, printed.end()), (Lines{"error : CreateFile", "打开读取句柄失败"}));
  EXPECT_EQ(ZHIDTools::lastErrorCode(), sim::errorFileNotFound);  // the open's, not the close's

  // The found detail stays, so the host may retry.
  EXPECT_EQ(device.getDeviceDetail().devicePath, "\\\\?\\hid#a");
  EXPECT_FALSE(device.isWork());
  EXPECT_EQ(device.getWriteHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(device.getReadHandle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(w.openHandles(), 0);

  std::uint8_t buffer[64] = {};
  std::uint32_t count = 0;
  const std::uint8_t id = 2;
  // Pairs a call with the code it must leave. The call is stored as a lambda so that the code can
  // be read straight after it, before another call replaces it.
  struct Refusal {
    const char* what;
    std::function<bool()> call;
    std::uint32_t code;
  };
  const std::vector<Refusal> refusals = {
      {"writeDataByPackage", [&] { return device.writeDataByPackage(buffer, 16, 4); }, ZHID_ERROR_NOT_RUNNING},
      {"writeDataByPackage with an ID", [&] { return device.writeDataByPackage(id, buffer, 16, 4); },
       ZHID_ERROR_NOT_RUNNING},
      {"readDataByPackage", [&] { return device.readDataByPackage(buffer, 4, 2); }, ZHID_ERROR_NOT_RUNNING},
      {"writeData", [&] { return device.writeData(buffer, 9, count); }, ZHID_ERROR_NOT_RUNNING},
      {"writeDataByReportId", [&] { return device.writeDataByReportId(buffer, 4, count); }, ZHID_ERROR_NOT_RUNNING},
      {"sendFeature", [&] { return device.sendFeature(buffer, 4); }, ZHID_ERROR_NOT_RUNNING},
      {"readFeature", [&] { return device.readFeature(buffer); }, ZHID_ERROR_NOT_RUNNING},
      {"sendOutputReport", [&] { return device.sendOutputReport(id, buffer, 4); }, ZHID_ERROR_NOT_RUNNING},
      {"readInputReport", [&] { return device.readInputReport(id, buffer, 64); }, sim::errorInvalidHandle},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(r.call());
    EXPECT_EQ(ZHIDTools::lastErrorCode(), r.code);
  }
  // Only readInputReport reaches the platform, with the invalid handle that fails it.
  ASSERT_EQ(w.transfers.size(), 1u);
  EXPECT_EQ(w.transfers[0].handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(lines(), Lines{});

  // A repeated start fails alike and leaves nothing open either.
  EXPECT_FALSE(device.startDevice());
  EXPECT_EQ(w.openHandles(), 0);
  EXPECT_TRUE(device.stopDevice());
  EXPECT_EQ(w.openHandles(), 0);
}

TEST_F(Device, RetriedStartSucceedsOnceTheDeviceOpens) {
  sim::Device d = sim::device("\\\\?\\hid#a", 1, 1);
  d.failOpenAccess = {pf::accessReceive};
  w.devices = {d};
  ZUSBDevice device;
  ASSERT_FALSE(device.initDevice(1, 1, 1, 0xFF00, 0));
  // w.devices holds a copy of d, so the fault has to be cleared there; changing d would have no
  // effect.
  w.devices[0].failOpenAccess.clear();
  // The failed initDevice left its detail behind, so startDevice can open the device without a new
  // search.
  EXPECT_TRUE(device.startDevice());
  EXPECT_TRUE(device.isWork());
  EXPECT_EQ(w.openHandles(), 2);
}

TEST_F(Device, DestructionOfARunningObjectClosesBothHandles) {
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1)};
  // Held by pointer so that destruction happens at a chosen point, with the simulation still there
  // to be checked.
  auto device = std::make_unique<ZUSBDevice>();
  ASSERT_TRUE(device->initDevice(1, 1, 1, 0xFF00, 0));
  EXPECT_EQ(w.openHandles(), 2);
  lines();
  device.reset();
  EXPECT_EQ(lines(), Lines{"~USBDevice"});
  EXPECT_EQ(w.openHandles(), 0);
}

TEST_F(Device, SetDeviceDetailReplacesTheDetailThatStartOpens) {
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1)};
  ZUSBDevice device;
  ZHID::ZHidDetail detail;
  // Only the path is filled in, which is enough for startDevice to open the device.
  detail.devicePath = "\\\\?\\hid#a";
  EXPECT_TRUE(device.setDeviceDetail(detail));
  EXPECT_TRUE(device.startDevice());
  EXPECT_EQ(w.opens.back().path, "\\\\?\\hid#a");
}

}  // namespace
