#include <zhid/errors.h>
#include <zhid/tools.hpp>

#include "running_device.hpp"

#include <limits>
#include <numeric>
#include <optional>

namespace {

using sim::Bytes;
using sim::Lines;
using sim::Op;

constexpr std::uint32_t untouched = 0xDEADBEEF;
constexpr std::uint32_t maxLength = std::numeric_limits<std::uint32_t>::max();

Bytes counting(std::size_t n) {
  Bytes bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

std::vector<Bytes> frames(const std::vector<sim::Transfer>& transfers) {
  std::vector<Bytes> result;
  for (const sim::Transfer& t : transfers) result.push_back(t.bytes);
  return result;
}

class Data : public sim::RunningDevice {};

TEST_F(Data, WriteAndReadMoveRawBytesAndReportThePlatformsCount) {
  const Bytes report = counting(9);
  simDevice().writeDone = 8;
  std::uint32_t written = untouched;
  EXPECT_TRUE(device->writeData(report.data(), 9, written));
  EXPECT_EQ(written, 8u);
  simDevice().reads = {{{7, 8, 9}}};
  Bytes in(9, 0xEE);
  std::uint32_t read = untouched;
  EXPECT_TRUE(device->readData(in.data(), 9, read));
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(in, (Bytes{7, 8, 9, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(lines(), (Lines{"writeDataToHandle:", "readDataFromHandle:"}));
  ASSERT_EQ(w.transfers.size(), 2u);
  EXPECT_EQ(w.transfers[0].handle, sendHandle);
  EXPECT_EQ(w.transfers[0].bytes, report);
  EXPECT_EQ(w.transfers[1].handle, receiveHandle);
}

TEST_F(Data, FailuresStoreThePlatformsCountAndStoppedObjectsTouchNothing) {
  const Bytes report = counting(9);
  Bytes in(9, 0xEE);
  std::uint32_t written = untouched, read = untouched;
  simDevice().failing = {Op::write, Op::read};
  EXPECT_FALSE(device->writeData(report.data(), 9, written));
  EXPECT_FALSE(device->readData(in.data(), 9, read));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(read, 0u);

  device->stopDevice();
  w.transfers.clear();
  written = read = untouched;
  EXPECT_FALSE(device->writeData(report.data(), 9, written));
  EXPECT_FALSE(device->readData(in.data(), 9, read));
  EXPECT_FALSE(device->writeDataByReportId(report.data(), 5, written));
  EXPECT_FALSE(device->readDataByReportId(in.data(), 5, read));
  EXPECT_EQ(written, untouched);
  EXPECT_EQ(read, untouched);
  EXPECT_TRUE(w.transfers.empty());
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Data, ReportIdFramedWriteSendsIdThenPayload) {
  const Bytes five = counting(5);
  std::uint32_t written = 0;
  EXPECT_TRUE(device->writeDataByReportId(five.data(), 5, written));
  EXPECT_EQ(written, 6u);
  EXPECT_EQ(w.transfers.at(0).bytes, (Bytes{2, 1, 2, 3, 4, 5}));
  EXPECT_EQ(lines(), Lines{"writeDataToHandle:"});
}

TEST_F(Data, ReportIdFramedReadDropsTheIdAndZeroFillsAShortRead) {
  simDevice().reads = {{{0x99, 0xA, 0xB}}};
  Bytes in(6, 0xEE);
  std::uint32_t read = 0;
  EXPECT_TRUE(device->readDataByReportId(in.data(), 5, read));
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(in, (Bytes{0xA, 0xB, 0, 0, 0, 0xEE}));
  EXPECT_EQ(lines(), Lines{"readDataFromHandle:"});
}

struct Packing {
  const char* name;
  std::uint32_t total;
  std::vector<Bytes> frames;
};

class Package : public sim::RunningDevice, public ::testing::WithParamInterface<Packing> {};

TEST_P(Package, WritesFramesOfPacketSizePlusOne) {
  const Bytes data = counting(GetParam().total);
  EXPECT_TRUE(device->writeDataByPackage(data.data(), GetParam().total, 4));
  EXPECT_EQ(frames(w.transfersOf(Op::write)), GetParam().frames);
  for (const sim::Transfer& t : w.transfers) EXPECT_EQ(t.handle, sendHandle);
  EXPECT_EQ(lines(), Lines(GetParam().frames.size(), "writeDataToHandle:"));
}

INSTANTIATE_TEST_SUITE_P(
    PacketSize4, Package,
    ::testing::Values(
        Packing{"Ten", 10, {{2, 1, 2, 3, 4}, {2, 5, 6, 7, 8}, {2, 9, 10, 0, 0}}},
        Packing{"Eight", 8, {{2, 1, 2, 3, 4}, {2, 5, 6, 7, 8}}},
        Packing{"Three", 3, {{2, 1, 2, 3, 0}}},
        Packing{"Five", 5, {{2, 1, 2, 3, 4}, {2, 5, 0, 0, 0}}},
        Packing{"Zero", 0, {}}),
    [](const ::testing::TestParamInfo<Packing>& info) { return info.param.name; });

TEST_F(Data, PackageWriteStopsAtTheFirstFailedFrame) {
  simDevice().writesBeforeFailure = 1;
  const Bytes data = counting(10);
  EXPECT_FALSE(device->writeDataByPackage(data.data(), 10, 4));
  EXPECT_EQ(w.transfersOf(Op::write).size(), 2u);
  EXPECT_EQ(lines(), Lines{"writeDataToHandle:"});

  device->stopDevice();
  EXPECT_FALSE(device->writeDataByPackage(data.data(), 10, 4));
  EXPECT_EQ(lines(), Lines{});
}

// A package write succeeds only when every frame went out whole: a frame longer than the
// output report is refused before anything is written, and a frame the platform took in
// part stops the call with the library's code.
struct CutFrame {
  const char* name;
  std::uint16_t outputLength;
  std::uint32_t total, packetSize;
  std::optional<std::uint32_t> writeDone;  // the count each write reports; absent: all
  std::uint32_t code;                      // 0: the call succeeds
  std::size_t writes;
  std::size_t lines;
};

class PackageFrames : public sim::RunningDevice, public ::testing::WithParamInterface<CutFrame> {};

TEST_P(PackageFrames, SucceedOnlyWhenEachWentOutWhole) {
  const CutFrame& c = GetParam();
  withCaps(8, 9, c.outputLength);
  simDevice().writeDone = c.writeDone;
  w.transfers.clear();
  lines();
  const Bytes data = counting(c.total);
  sim::fail(0x12345678);
  EXPECT_EQ(device->writeDataByPackage(data.data(), c.total, c.packetSize), c.code == 0);
  if (c.code != 0) {
    EXPECT_EQ(ZHID::ZHIDTools::lastErrorCode(), c.code);
  }
  EXPECT_EQ(w.transfersOf(Op::write).size(), c.writes);
  EXPECT_EQ(lines(), Lines(c.lines, "writeDataToHandle:"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageFrames,
    ::testing::Values(
        CutFrame{"FrameLongerThanTheOutputReport", 9, 16, 9, std::nullopt, ZHID_ERROR_BAD_LENGTH, 0, 0},
        CutFrame{"FrameOfTheOutputReport", 9, 16, 8, std::nullopt, 0, 2, 2},
        CutFrame{"ShorterFrameThanTheOutputReport", 9, 16, 4, std::nullopt, 0, 4, 4},
        CutFrame{"OutputLengthUnknown", 0, 16, 9, std::nullopt, 0, 2, 2},
        CutFrame{"PlatformTookPartOfTheFirstFrame", 9, 16, 8, 8, ZHID_ERROR_PARTIAL_WRITE, 1, 0},
        CutFrame{"PlatformTookNothing", 9, 16, 8, 0, ZHID_ERROR_PARTIAL_WRITE, 1, 0},
        CutFrame{"PlatformTookMoreThanTheFrame", 9, 16, 4, 9, 0, 4, 4}),
    [](const ::testing::TestParamInfo<CutFrame>& info) { return info.param.name; });

TEST_F(Data, PackageReadDeliversPayloadsPacketByPacket) {
  simDevice().reads = {{{2, 1, 2, 3, 4}}, {{2, 5, 6, 7, 8}}, {{2, 9, 10, 11, 12}}};
  Bytes in(13, 0xEE);
  EXPECT_TRUE(device->readDataByPackage(in.data(), 4, 3));
  Bytes expected = counting(12);
  expected.push_back(0xEE);
  EXPECT_EQ(in, expected);
  EXPECT_EQ(lines(), Lines(3, "readDataFromHandle:"));
  for (const sim::Transfer& t : w.transfers) EXPECT_EQ(t.handle, receiveHandle);
}

TEST_F(Data, PackageReadOfAShortFrameDeliversZerosNotOlderBytes) {
  simDevice().reads = {{Bytes(5, 0x77)}, {Bytes(5, 0x77)}};
  Bytes in(8);
  ASSERT_TRUE(device->readDataByPackage(in.data(), 4, 2));
  simDevice().reads = {{{2, 1, 2, 3, 4}}, {{2, 5}}};
  EXPECT_TRUE(device->readDataByPackage(in.data(), 4, 2));
  EXPECT_EQ(in, (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST_F(Data, PackageReadFailureDeliversNothing) {
  simDevice().reads = {{{2, 1, 2, 3, 4}}, {{}, false}, {{2, 9, 10, 11, 12}}};
  Bytes in(12, 0xEE);
  EXPECT_FALSE(device->readDataByPackage(in.data(), 4, 3));
  EXPECT_EQ(in, Bytes(12, 0xEE));
  EXPECT_EQ(lines(), Lines{"readDataFromHandle:"});
  EXPECT_TRUE(device->readDataByPackage(in.data(), 4, 0));
}

TEST_F(Data, CallsBeyondTheStagingAreaOrWithoutProgressAreRefusedUntouched) {
  Bytes data(4096, 0x44);
  Bytes in(4096, 0xEE);
  std::uint32_t count = untouched;
  EXPECT_FALSE(device->writeDataByPackage(data.data(), 10, 0));
  EXPECT_FALSE(device->writeDataByPackage(data.data(), 10, maxLength));
  EXPECT_FALSE(device->writeDataByPackage(data.data(), 2041, 255));  // 2041 + 9 packets
  EXPECT_FALSE(device->writeDataByPackage(data.data(), maxLength, 4));
  EXPECT_FALSE(device->readDataByPackage(in.data(), 0, 3));
  EXPECT_FALSE(device->readDataByPackage(in.data(), maxLength, 1));
  EXPECT_FALSE(device->readDataByPackage(in.data(), 4, 410));  // 410 * 5 = 2050
  EXPECT_FALSE(device->readDataByPackage(in.data(), 0x7FFFFFFF, 0x10));
  EXPECT_FALSE(device->writeDataByReportId(data.data(), maxLength, count));
  EXPECT_FALSE(device->readDataByReportId(in.data(), maxLength, count));
  EXPECT_TRUE(w.transfers.empty());
  EXPECT_EQ(count, untouched);
  EXPECT_EQ(in, Bytes(4096, 0xEE));

  // The largest calls that fit (an output report that holds the frames).
  withCaps(8, 9, 256);
  EXPECT_TRUE(device->writeDataByPackage(data.data(), 2040, 255));
  EXPECT_EQ(w.transfersOf(Op::write).size(), 8u);
  for (int i = 0; i < 409; ++i) simDevice().reads.push_back({Bytes(5, 1)});
  EXPECT_TRUE(device->readDataByPackage(in.data(), 4, 409));
}

}  // namespace
