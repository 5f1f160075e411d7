// Removal told as removal: every transfer and read of both interfaces that fails on a
// device that is gone ends with ZHID_ERROR_DEVICE_REMOVED, decided by presence (the
// removal notifications followed, or one query of the setup service after the failure),
// with the platform's code beside it; a failure on a device still listed keeps the
// platform's code.
#include <zhid/errors.h>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "running_device.hpp"

#include <functional>
#include <string>

namespace {

using sim::Bytes;
using sim::Op;
using ZHID::ZHIDTools;
using ZHID::ZReadResult;

constexpr std::uint32_t sentinel = 0x12345678;
constexpr std::uint32_t deviceFault = 31;  // ERROR_GEN_FAILURE, the sim's transfer failure

struct Path {
  const char* what;
  Op op;                        // the platform call it fails in
  std::function<bool()> call;   // true when it succeeded
};

class Removal : public sim::RunningDevice {
 protected:
  ZHidDevice* flat() { return reinterpret_cast<ZHidDevice*>(device.get()); }

  std::vector<Path> paths() {
    const std::uint8_t id = 2;
    auto failedRead = [](ZReadResult r) { return r != ZReadResult::failed; };
    return {
        {"sendFeature", Op::setFeature, [=] { return device->sendFeature(b(), 4); }},
        {"readFeature", Op::getFeature, [=] { return device->readFeature(b()); }},
        {"sendOutputReport", Op::setOutputReport, [=] { return device->sendOutputReport(id, b(), 4); }},
        {"readInputReport", Op::getInputReport, [=] { return device->readInputReport(id, b(), 64); }},
        {"writeData", Op::write, [=] { return device->writeData(b(), 9, count); }},
        {"readData", Op::read, [=] { return device->readData(b(), 9, count); }},
        {"writeDataByReportId", Op::write, [=] { return device->writeDataByReportId(b(), 4, count); }},
        {"readDataByReportId", Op::read, [=] { return device->readDataByReportId(b(), 4, count); }},
        {"writeDataByReportId(id)", Op::write, [=] { return device->writeDataByReportId(id, b(), 4, count); }},
        {"readDataByReportId(id)", Op::read, [=] { return device->readDataByReportId(id, b(), 4, count); }},
        {"writeDataByPackage", Op::write, [=] { return device->writeDataByPackage(b(), 8, 4); }},
        {"writeDataByPackage, short last", Op::write, [=] { return device->writeDataByPackage(b(), 7, 4); }},
        {"readDataByPackage", Op::read, [=] { return device->readDataByPackage(b(), 4, 2); }},
        {"readDataTimeout", Op::readTimed, [=] { return failedRead(device->readDataTimeout(b(), 9, count, 50)); }},
        {"readDataByReportIdTimeout", Op::readTimed,
         [=] { return failedRead(device->readDataByReportIdTimeout(b(), 4, count, 50)); }},
        {"readDataByPackageTimeout", Op::readTimed,
         [=] { return failedRead(device->readDataByPackageTimeout(b(), 4, 2, 50)); }},
        {"writeDataTimeout", Op::writeTimed,
         [=] { return failedRead(device->writeDataTimeout(b(), 9, count, 50)); }},
        {"writeDataByReportIdTimeout", Op::writeTimed,
         [=] { return failedRead(device->writeDataByReportIdTimeout(id, b(), 4, count, 50)); }},
        {"flat writeDataTimeout", Op::writeTimed,
         [=] { return writeDataTimeout(flat(), b(), 9, &count, 50) != ZHID_READ_FAILED; }},
        {"flat sendFeature", Op::setFeature, [=] { return sendFeature(flat(), b(), 4); }},
        {"flat readFeature", Op::getFeature, [=] { return readFeature(flat(), b(), &count); }},
        {"flat sendOutputReport", Op::setOutputReport, [=] { return sendOutputReport(flat(), id, b(), 4); }},
        {"flat readInputReport", Op::getInputReport, [=] { return readInputReport(flat(), id, b(), 64); }},
        {"flat writeData", Op::write, [=] { return writeData(flat(), b(), 9, &count); }},
        {"flat readData", Op::read, [=] { return readData(flat(), b(), 9, &count); }},
        {"flat writeDataByReportId", Op::write, [=] { return writeDataByReportId(flat(), id, b(), 4, &count); }},
        {"flat readDataByReportId", Op::read, [=] { return readDataByReportId(flat(), id, b(), 4, &count); }},
        {"flat writeDataByPackage", Op::write, [=] { return writeDataByPackage(flat(), id, b(), 8, 4); }},
        {"flat readDataByPackage", Op::read, [=] { return readDataByPackage(flat(), id, b(), 4, 2); }},
        {"flat readDataTimeout", Op::readTimed,
         [=] { return readDataTimeout(flat(), b(), 9, &count, 50) != ZHID_READ_FAILED; }},
    };
  }

  // The call fails; the codes the thread has afterwards, class and flat alike.
  void expectFailure(const Path& path, std::uint32_t code, std::uint32_t platformCode) {
    sim::fail(sentinel);
    EXPECT_FALSE(path.call());
    EXPECT_EQ(ZHIDTools::lastErrorCode(), code);
    EXPECT_EQ(getLastErrorCode(), code);
    EXPECT_EQ(ZHIDTools::lastPlatformErrorCode(), platformCode);
    EXPECT_EQ(getLastPlatformErrorCode(), platformCode);
    EXPECT_EQ(w.lastError, platformCode);  // the platform's own last error, as the host sees it
  }

  std::uint8_t* b() { return buffer.data(); }
  Bytes buffer = Bytes(4096, 0x11);
  std::uint32_t count = 0;
};

TEST_F(Removal, EveryPathOfBothInterfacesTellsARemovalFromAFailure) {
  simDevice().errorCode = deviceFault;
  for (const Path& path : paths()) {
    SCOPED_TRACE(path.what);
    // Still listed: the platform's failure as it was.
    simDevice().failing = {path.op};
    expectFailure(path, deviceFault, deviceFault);
    // Gone from the setup service's list: the one query after the failure tells.
    ASSERT_EQ(w.devices.size(), 1u);
    const sim::Device kept = w.devices[0];
    w.devices.clear();
    const int sets = w.setsMade;
    expectFailure(path, ZHID_ERROR_DEVICE_REMOVED, sim::errorInvalidHandle);
    EXPECT_EQ(w.setsMade, sets + 1);
    // Found removed stays removed: no further query.
    expectFailure(path, ZHID_ERROR_DEVICE_REMOVED, sim::errorInvalidHandle);
    EXPECT_EQ(w.setsMade, sets + 1);
    // A fresh start follows the device anew.
    w.devices = {kept};
    device->stopDevice();
    ASSERT_TRUE(device->startDevice());
    simDevice().failing.clear();
  }
  lines();
}

TEST_F(Removal, TheTextIsTheLibrarysAndTheSetupServiceThatCannotTellLeavesThePlatformsCode) {
  simDevice().errorCode = deviceFault;
  simDevice().failing = {Op::write};
  w.failDeviceSet = true;  // no list to look in: not proof of a removal
  const Path write = paths()[4];
  expectFailure(write, deviceFault, deviceFault);

  w.failDeviceSet = false;
  w.devices.clear();
  expectFailure(write, ZHID_ERROR_DEVICE_REMOVED, sim::errorInvalidHandle);
  EXPECT_EQ(ZHIDTools::lastErrorText(), "The device was removed.");
  char text[64];
  EXPECT_EQ(getLastErrorText(text, sizeof text), 23u);
  EXPECT_STREQ(text, "The device was removed.");
  // Asking for the text keeps both codes.
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_DEVICE_REMOVED);
  EXPECT_EQ(getLastPlatformErrorCode(), sim::errorInvalidHandle);

  // The library's other refusals have no platform code.
  EXPECT_FALSE(device->sendFeature(b(), 0));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_EQ(getLastPlatformErrorCode(), 0u);
}

TEST_F(Removal, ARemovalTheListenerHeardNeedsNoQuery) {
  simDevice().errorCode = deviceFault;
  ASSERT_TRUE(device->isPresent());  // starts the listener and follows the device
  sim::leave(simDevice().path);
  for (int waited = 0; device->isPresent() && waited < 10000; ++waited) {
    sim::HeldWorld pause;  // lets the listener's thread run
  }
  ASSERT_FALSE(device->isPresent());
  // Still listed, still failing: the notification decides.
  simDevice().failing = {Op::read};
  const int sets = w.setsMade;
  expectFailure(paths()[5], ZHID_ERROR_DEVICE_REMOVED, deviceFault);
  EXPECT_EQ(w.setsMade, sets);
}

}  // namespace
