// The device's report ID where feature reports carry only buttons, and the framed and
// packaged transfers with an explicit report ID, class and flat.
#include <zhid/device.hpp>
#include <zhid/zhid.h>

#include "running_device.hpp"
#include "sim_test.hpp"

#include <memory>

namespace {

using sim::Bytes;
using sim::Lines;
using sim::Op;
using ZHID::ZUSBDevice;

const std::string path = "\\\\?\\hid#buttons";

// A device whose feature report 0x1B is made of buttons alone, F = 3.
sim::Device buttonsDevice() {
  sim::Device d = sim::device(path, 0x7A01, 0x000B, 1, 0xFF00, 3, 5, 0);
  d.featureButtonIds = {0x1B, 0x1C};
  d.caps.NumberFeatureButtonCaps = 2;
  d.featureReply = {0x1B, 0xA5, 0x5A};
  return d;
}

class ButtonReportId : public sim::SimTest {
 protected:
  void TearDown() override {
    owned.reset();
    SimTest::TearDown();
  }

  Bytes sentFeatureId() {
    const std::uint8_t payload[2] = {1, 2};
    w.transfers.clear();
    EXPECT_TRUE(device.sendFeature(payload, 2));
    std::vector<sim::Transfer> sent = w.transfersOf(Op::setFeature);
    return sent.empty() ? Bytes{} : sent[0].bytes;
  }

  std::unique_ptr<ZUSBDevice> owned = std::make_unique<ZUSBDevice>();
  ZUSBDevice& device = *owned;
};

TEST_F(ButtonReportId, FeatureReportsOfButtonsOnlyUseTheFirstButtonCapsId) {
  w.devices = {buttonsDevice()};
  ASSERT_TRUE(device.initDevice(0x7A01, 0x000B, 1, 0xFF00, 0));
  EXPECT_EQ(sentFeatureId(), (Bytes{0x1B, 1, 2}));
  std::uint8_t answer[2] = {};
  w.transfers.clear();
  ASSERT_TRUE(device.readFeature(answer));
  EXPECT_EQ(w.transfersOf(Op::getFeature)[0].bytes, (Bytes{0x1B, 0, 0}));
  EXPECT_EQ(Bytes(answer, answer + 2), (Bytes{0xA5, 0x5A}));

  // The framed and packaged writes follow the same rule.
  std::uint32_t written = 0;
  w.transfers.clear();
  ASSERT_TRUE(device.writeDataByReportId(answer, 1, written));
  ASSERT_TRUE(device.writeDataByPackage(answer, 2, 2));
  EXPECT_EQ(w.transfersOf(Op::write)[0].bytes, (Bytes{0x1B, 0xA5}));
  EXPECT_EQ(w.transfersOf(Op::write)[1].bytes, (Bytes{0x1B, 0xA5, 0x5A}));

  // The detail and its dump do not change: the list stays empty.
  EXPECT_TRUE(device.getDeviceDetail().capAbilitiesValue.empty());
}

TEST_F(ButtonReportId, ValueCapabilitiesStillDecideAndNoButtonsMeansZero) {
  sim::Device withValues = buttonsDevice();
  withValues.featureValueCaps = {sim::valueCap(4)};
  withValues.caps.NumberFeatureValueCaps = 1;
  sim::Device none = buttonsDevice();
  none.path = "\\\\?\\hid#none";
  none.attributes.productID = 0x000C;
  none.featureButtonIds.clear();
  none.caps.NumberFeatureButtonCaps = 0;
  sim::Device failing = buttonsDevice();
  failing.path = "\\\\?\\hid#failing";
  failing.attributes.productID = 0x000D;
  w.devices = {withValues, none, failing};

  ASSERT_TRUE(device.initDevice(0x7A01, 0x000B, 1, 0xFF00, 0));
  EXPECT_EQ(sentFeatureId()[0], 4);
  device.stopDevice();
  ASSERT_TRUE(device.initDevice(0x7A01, 0x000C, 1, 0xFF00, 0));
  EXPECT_EQ(sentFeatureId()[0], 0);
  device.stopDevice();
  // Where the button query fails at start, the ID is 0 as before and the start succeeds.
  ASSERT_TRUE(device.initDevice(0x7A01, 0x000D, 1, 0xFF00, 0));
  device.stopDevice();
  w.devices[2].failPreparsed = true;
  ASSERT_TRUE(device.startDevice());
  EXPECT_EQ(sentFeatureId()[0], 0);
}

TEST_F(ButtonReportId, ADetailSetWhileStoppedTakesEffectAtTheNextStart) {
  w.devices = {buttonsDevice()};
  ASSERT_TRUE(device.initDevice(0x7A01, 0x000B, 1, 0xFF00, 0));
  device.stopDevice();
  ZHID::ZHidDetail detail = device.getDeviceDetail();
  detail.capAbilities.NumberFeatureButtonCaps = 0;  // the detail says: no buttons
  ASSERT_TRUE(device.setDeviceDetail(detail));
  ASSERT_TRUE(device.startDevice());
  EXPECT_EQ(sentFeatureId()[0], 0);
  device.stopDevice();
  detail.capAbilities.NumberFeatureButtonCaps = 2;
  ASSERT_TRUE(device.setDeviceDetail(detail));
  ASSERT_TRUE(device.startDevice());
  EXPECT_EQ(sentFeatureId()[0], 0x1B);
}

// ---- explicit report IDs ----

class ExplicitId : public sim::RunningDevice {};

TEST_F(ExplicitId, FramedAndPackagedWritesPutTheGivenIdInByteZero) {
  const Bytes payload = {1, 2, 3, 4, 5};
  std::uint32_t written = 0;
  ASSERT_TRUE(device->writeDataByReportId(std::uint8_t{7}, payload.data(), 3, written));
  EXPECT_EQ(written, 4u);
  ASSERT_TRUE(device->writeDataByPackage(std::uint8_t{9}, payload.data(), 5, 4));
  // The device's own ID (2) is still what the overloads without an ID use.
  ASSERT_TRUE(device->writeDataByReportId(payload.data(), 1, written));
  EXPECT_EQ(sim::world().transfersOf(Op::write).size(), 4u);
  std::vector<Bytes> sent;
  for (const sim::Transfer& t : w.transfersOf(Op::write)) sent.push_back(t.bytes);
  EXPECT_EQ(sent, (std::vector<Bytes>{{7, 1, 2, 3}, {9, 1, 2, 3, 4}, {9, 5, 0, 0, 0}, {2, 1}}));
  EXPECT_EQ(lines(), Lines(4, "writeDataToHandle:"));
}

TEST_F(ExplicitId, ReadsDeliverThePayloadsWhateverIdTheReportsCarry) {
  simDevice().reads = {{{5, 0xA1, 0xA2}}, {{6, 0xB1, 0xB2}}, {{6, 0xC1, 0xC2}}};
  Bytes framed(3, 0xEE);
  std::uint32_t read = 0;
  ASSERT_TRUE(device->readDataByReportId(std::uint8_t{6}, framed.data(), 3, read));
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(framed, (Bytes{0xA1, 0xA2, 0}));
  Bytes packaged(4, 0xEE);
  ASSERT_TRUE(device->readDataByPackage(std::uint8_t{6}, packaged.data(), 2, 2));
  EXPECT_EQ(packaged, (Bytes{0xB1, 0xB2, 0xC1, 0xC2}));
  EXPECT_EQ(lines(), Lines(3, "readDataFromHandle:"));
}

TEST_F(ExplicitId, RefusalsAreThoseOfTheTransfersWithoutAnId) {
  const Bytes payload(2048, 1);
  std::uint32_t count = 77;
  EXPECT_FALSE(device->writeDataByPackage(std::uint8_t{1}, payload.data(), 2040, 4));
  EXPECT_FALSE(device->writeDataByPackage(std::uint8_t{1}, payload.data(), 4, 0));
  Bytes in(2048);
  EXPECT_FALSE(device->readDataByPackage(std::uint8_t{1}, in.data(), 1024, 2));
  device->stopDevice();
  EXPECT_FALSE(device->writeDataByReportId(std::uint8_t{1}, payload.data(), 2, count));
  EXPECT_FALSE(device->readDataByReportId(std::uint8_t{1}, in.data(), 2, count));
  EXPECT_EQ(count, 77u);
  EXPECT_TRUE(w.transfers.empty());
}

TEST_F(ExplicitId, FlatFunctionsStoreCountsOnlyOnSuccess) {
  ZHidDevice* flat = reinterpret_cast<ZHidDevice*>(device.get());
  const std::uint8_t payload[4] = {1, 2, 3, 4};
  std::uint32_t count = 77;
  ASSERT_TRUE(::writeDataByReportId(flat, 0x11, payload, 2, &count));
  EXPECT_EQ(count, 3u);
  ASSERT_TRUE(::writeDataByPackage(flat, 0x12, payload, 4, 2));
  simDevice().reads = {{{0, 8, 9}}, {{0, 6}}, {{0, 7}}};
  std::uint8_t in[4] = {};
  ASSERT_TRUE(::readDataByReportId(flat, 0x11, in, 2, &count));
  EXPECT_EQ(count, 3u);
  ASSERT_TRUE(::readDataByPackage(flat, 0x12, in, 1, 2));
  EXPECT_EQ(Bytes(in, in + 2), (Bytes{6, 7}));
  std::vector<Bytes> sent;
  for (const sim::Transfer& t : w.transfersOf(Op::write)) sent.push_back(t.bytes);
  EXPECT_EQ(sent, (std::vector<Bytes>{{0x11, 1, 2}, {0x12, 1, 2}, {0x12, 3, 4}}));

  count = 77;
  simDevice().failing = {Op::write, Op::read};
  EXPECT_FALSE(::writeDataByReportId(flat, 0x11, payload, 2, &count));
  EXPECT_FALSE(::readDataByReportId(flat, 0x11, in, 2, &count));
  EXPECT_EQ(count, 77u);
  EXPECT_FALSE(::writeDataByPackage(flat, 0x12, payload, 4, 2));
  EXPECT_FALSE(::readDataByPackage(flat, 0x12, in, 1, 2));
  EXPECT_FALSE(::writeDataByReportId(nullptr, 1, payload, 2, &count));
  EXPECT_FALSE(::readDataByReportId(nullptr, 1, in, 2, &count));
  EXPECT_FALSE(::writeDataByPackage(nullptr, 1, payload, 2, 1));
  EXPECT_FALSE(::readDataByPackage(nullptr, 1, in, 1, 1));
  EXPECT_EQ(count, 77u);
}

}  // namespace
