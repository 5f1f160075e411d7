// A fixture with one running device object on a simulated device whose report ID is 2.
#pragma once

#include <zhid/device.hpp>

#include "sim_test.hpp"

#include <memory>

namespace sim {

// Starts a device object on one simulated device before a test and drops what the startup
// produced, so the test sees only its own transfers. Tests reach the simulated side through
// simDevice() and can restart the object with other report lengths through withCaps().
class RunningDevice : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::Device d = sim::device("\\\\?\\hid#running", 0x1234, 0x0001, 1, 0xFF00, 8, 9, 9);
    d.featureValueCaps = {valueCap(2), valueCap(3)};
    w.devices = {d};
    device = std::make_unique<ZHID::ZUSBDevice>();
    ASSERT_TRUE(device->initDevice(0x1234, 0x0001, 1, 0xFF00, 0));
    sendHandle = device->getWriteHandle();
    receiveHandle = device->getReadHandle();
    lines();
    w.transfers.clear();
  }

  // The device object goes first, so its destructor runs before SimTest's teardown.
  void TearDown() override {
    device.reset();
    SimTest::TearDown();
  }

  sim::Device& simDevice() { return w.devices[0]; }

  // Replaces the running object's detail: stop, set, start.
  void withCaps(std::uint16_t feature, std::uint16_t input, std::uint16_t output, bool reportIds = true) {
    ZHID::ZHidDetail detail = device->getDeviceDetail();
    detail.capAbilities.FeatureReportByteLength = feature;
    detail.capAbilities.InputReportByteLength = input;
    detail.capAbilities.OutputReportByteLength = output;
    // Without value capabilities the detail carries no report IDs from them.
    if (!reportIds) detail.capAbilitiesValue.clear();
    device->stopDevice();
    ASSERT_TRUE(device->setDeviceDetail(detail));
    ASSERT_TRUE(device->startDevice());
    // Fetched again because the restart may have opened new handles.
    sendHandle = device->getWriteHandle();
    receiveHandle = device->getReadHandle();
  }

  std::unique_ptr<ZHID::ZUSBDevice> device;
  Handle sendHandle = nullptr;
  Handle receiveHandle = nullptr;
};

}  // namespace sim
