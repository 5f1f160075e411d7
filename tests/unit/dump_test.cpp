/*
 * Pins the exact text that zhid::printHidDetail writes and the state in which it leaves std::cout.
 * The numbers come out in hexadecimal, and the stream stays in that base afterwards, which affects
 * whatever is printed next.
 */
#include "discovery/discovery.hpp"
#include "sim_test.hpp"

namespace {

using sim::Lines;

// The numbers read differently in decimal and hexadecimal, for example 16 as 10, 33 as 21 and 65
// as 41, so a line in the wrong base is noticed. NumberFeatureValueCaps is 18 although the list
// has two entries, which separates that field from the printed list count.
ZHID::ZHidDetail dumped() {
  ZHID::ZHidDetail d;
  d.devicePath = "\\\\?\\hid#vid_00ff&pid_0a0b#1";
  d.vendorID = 255;
  d.productID = 0x0A0B;
  d.versionNumber = 16;
  d.deviceName = "Pad";
  d.capAbilities.Usage = 0x3A;
  d.capAbilities.UsagePage = 0xFF01;
  d.capAbilities.NumberFeatureValueCaps = 18;
  d.capAbilities.FeatureReportByteLength = 33;
  d.capAbilities.NumberInputValueCaps = 1;
  d.capAbilities.InputReportByteLength = 65;
  d.capAbilities.NumberOutputValueCaps = 2;
  d.capAbilities.OutputReportByteLength = 17;
  d.capAbilitiesValue = {sim::valueCap(2), sim::valueCap(0x1F)};
  return d;
}

class Dump : public sim::SimTest {};

TEST_F(Dump, WritesTheWholeBlockInHexadecimalFromTheVendorLineOn) {
  zhid::printHidDetail(dumped());
  // The empty strings at both ends are blank lines. Digits are lower case and unpadded, so 0x0A0B
  // prints as a0b.
  EXPECT_EQ(lines(), (Lines{"",
                            "----- base info -----",
                            "DevicePath: \\\\?\\hid#vid_00ff&pid_0a0b#1",
                            "VendorID: 0xff",
                            "ProductID: 0xa0b",
                            "VersionNumber: 10",
                            "DeviceName: Pad",
                            "----- capAbilities -----",
                            "Usage: 0x3a",
                            "UsagePage: 0xff01",
                            "Feature report: 12",
                            "NumberFeatureValueCaps: 12",
                            "FeatureReportByteLength: 21",
                            "NumberInputValueCaps: 1",
                            "InputReportByteLength: 41",
                            "NumberOutputValueCaps: 2",
                            "OutputReportByteLength: 11",
                            "----- capAbilities Value -----",
                            "capAbilitiesValue count: 2",
                            "ReportID: 2",
                            "ReportID: 1f",
                            ""}));
}

TEST_F(Dump, EmptyListEndsWithCountZeroAndTheBaseStaysHexadecimal) {
  ZHID::ZHidDetail d;
  zhid::printHidDetail(d);
  Lines block = lines();
  ASSERT_GE(block.size(), 2u);
  EXPECT_EQ(block[block.size() - 2], "capAbilitiesValue count: 0");
  EXPECT_EQ(block.back(), "");

  // Plain output after a dump shows the base left behind: 255 appears as ff. The second dump only
  // adds lines after it, so index 0 is still this one.
  std::cout << 255 << std::endl;
  zhid::printHidDetail(dumped());
  EXPECT_EQ(lines()[0], "ff");
}

TEST_F(Dump, SecondDumpIsHexadecimalThroughout) {
  zhid::printHidDetail(dumped());
  lines();
  ZHID::ZHidDetail d = dumped();
  d.capAbilitiesValue = {sim::valueCap(10)};
  zhid::printHidDetail(d);
  Lines block = lines();
  // Indexes follow the full block above, counted from the blank line at 0. Here 10 is version 16
  // in hexadecimal.
  EXPECT_EQ(block[5], "VersionNumber: 10");
  EXPECT_EQ(block[18], "capAbilitiesValue count: 1");
  EXPECT_EQ(block[19], "ReportID: a");
}

}  // namespace
