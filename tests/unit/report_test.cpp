#include "running_device.hpp"

namespace {

using sim::Bytes;
using sim::Lines;
using sim::Op;

class Reports : public sim::RunningDevice {};

TEST_F(Reports, SendFeatureFramesThePayloadWithTheReportId) {
  const Bytes seven{1, 2, 3, 4, 5, 6, 7};
  EXPECT_TRUE(device->sendFeature(seven.data(), 7));
  const Bytes three{0xA, 0xB, 0xC};
  EXPECT_TRUE(device->sendFeature(three.data(), 3));
  EXPECT_EQ(lines(), (Lines{"sendFeatureToHandle:", "sendFeatureToHandle:"}));
  std::vector<sim::Transfer> sent = w.transfersOf(Op::setFeature);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].handle, sendHandle);
  EXPECT_EQ(sent[0].bytes, (Bytes{2, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(sent[1].bytes, (Bytes{2, 0xA, 0xB, 0xC, 0, 0, 0, 0}));
}

TEST_F(Reports, SendFeatureRefusesPayloadsThatDoNotFitAndSendsNothing) {
  const Bytes eight(8, 0x55);
  EXPECT_FALSE(device->sendFeature(eight.data(), 8));
  EXPECT_FALSE(device->sendFeature(eight.data(), 0));
  device->stopDevice();
  EXPECT_FALSE(device->sendFeature(eight.data(), 7));
  EXPECT_TRUE(w.transfers.empty());
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Reports, WithoutValueCapabilitiesTheReportIdIsZero) {
  withCaps(8, 9, 9, false);
  const Bytes one{0x77};
  EXPECT_TRUE(device->sendFeature(one.data(), 1));
  Bytes out(7, 0xEE);
  simDevice().featureReply = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_TRUE(device->readFeature(out.data()));
  EXPECT_EQ(w.transfersOf(Op::setFeature).at(0).bytes, (Bytes{0, 0x77, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(w.transfersOf(Op::getFeature).at(0).bytes, Bytes(8, 0));
}

TEST_F(Reports, ReadFeatureDeliversTheReportWithoutItsId) {
  simDevice().featureReply = {2, 10, 11, 12, 13, 14, 15, 16};
  Bytes out(8, 0xEE);
  EXPECT_TRUE(device->readFeature(out.data()));
  EXPECT_EQ(out, (Bytes{10, 11, 12, 13, 14, 15, 16, 0xEE}));
  EXPECT_EQ(lines(), Lines{"readFeatureFromHandle:"});
  std::vector<sim::Transfer> asked = w.transfersOf(Op::getFeature);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].handle, sendHandle);  // the receive handle is the reader's
  EXPECT_EQ(asked[0].bytes, (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Reports, FailedTransfersReturnFalseSilentlyAndLeaveTheDeviceRunning) {
  simDevice().failing = {Op::setFeature, Op::getFeature, Op::setOutputReport, Op::getInputReport};
  Bytes buffer(16, 0xEE);
  EXPECT_FALSE(device->sendFeature(buffer.data(), 7));
  EXPECT_FALSE(device->readFeature(buffer.data()));
  EXPECT_FALSE(device->sendOutputReport(1, buffer.data(), 8));
  EXPECT_FALSE(device->readInputReport(1, buffer.data(), 16));
  EXPECT_EQ(buffer, Bytes(16, 0xEE));
  EXPECT_EQ(lines(), Lines{});
  EXPECT_TRUE(device->isWork());
}

TEST_F(Reports, ReadFeatureNeedsARunningDeviceAndAFeatureReport) {
  Bytes out(8, 0xEE);
  withCaps(0, 9, 9);
  EXPECT_FALSE(device->readFeature(out.data()));
  withCaps(8, 9, 9);
  device->stopDevice();
  EXPECT_FALSE(device->readFeature(out.data()));
  EXPECT_TRUE(w.transfers.empty());
}

TEST_F(Reports, SendOutputReportUsesTheGivenIdAndZeroFills) {
  const Bytes three{1, 2, 3};
  const Bytes ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_TRUE(device->sendOutputReport(5, three.data(), 3));
  EXPECT_TRUE(device->sendOutputReport(6, nullptr, 0));
  EXPECT_TRUE(device->sendOutputReport(7, ten.data(), 10));  // cut to the report's length
  EXPECT_EQ(lines(), Lines(3, "sendOutputReportToHandle:"));
  std::vector<sim::Transfer> sent = w.transfersOf(Op::setOutputReport);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].handle, sendHandle);
  EXPECT_EQ(sent[0].bytes, (Bytes{5, 1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sent[1].bytes, (Bytes{6, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sent[2].bytes, (Bytes{7, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Reports, ReadInputReportDeliversTheWholeReportWithItsId) {
  simDevice().inputReply = {4, 1, 2, 3, 4, 5, 6, 7, 8};
  Bytes out(10, 0xEE);
  EXPECT_TRUE(device->readInputReport(4, out.data(), 10));
  EXPECT_EQ(out, (Bytes{4, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE}));
  EXPECT_EQ(lines(), Lines{"readInputReportToHandle:"});
  std::vector<sim::Transfer> asked = w.transfersOf(Op::getInputReport);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].handle, sendHandle);
  EXPECT_EQ(asked[0].bytes, (Bytes{4, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Reports, ReadInputReportNeverWritesPastTheCallersLength) {
  simDevice().inputReply = Bytes(9, 0x11);
  Bytes out(8, 0xEE);
  EXPECT_FALSE(device->readInputReport(4, out.data(), 8));
  EXPECT_EQ(out, Bytes(8, 0xEE));
  EXPECT_TRUE(w.transfers.empty());
}

TEST_F(Reports, ReadInputReportOfAStoppedDeviceFailsAtTheInvalidHandle) {
  device->stopDevice();
  Bytes out(9, 0xEE);
  EXPECT_FALSE(device->readInputReport(4, out.data(), 9));
  EXPECT_EQ(out, Bytes(9, 0xEE));
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Reports, ReportsBeyondTheStagingBuffersAreRefusedUnsent) {
  Bytes big(4096, 0x33);
  withCaps(2049, 2049, 2049);
  EXPECT_FALSE(device->sendFeature(big.data(), 7));
  EXPECT_FALSE(device->readFeature(big.data()));
  EXPECT_FALSE(device->sendOutputReport(1, big.data(), 7));
  EXPECT_FALSE(device->readInputReport(1, big.data(), 4096));
  withCaps(2048, 2048, 2048);
  EXPECT_FALSE(device->sendOutputReport(1, big.data(), 2048));  // payload beyond the buffer
  EXPECT_TRUE(w.transfers.empty());
  EXPECT_TRUE(device->sendOutputReport(1, big.data(), 2047));
  EXPECT_TRUE(device->sendFeature(big.data(), 2047));
  EXPECT_EQ(w.transfers.size(), 2u);
  EXPECT_EQ(w.transfers[0].bytes.size(), 2048u);
}

}  // namespace
