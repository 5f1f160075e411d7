#include <zhid/detail.hpp>

#include "discovery/discovery.hpp"
#include "sim_platform.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

using ZHID::ZHidDetail;

ZHidDetail sample() {
  ZHidDetail d;
  d.vendorID = 0x1234;
  d.productID = 0x5678;
  d.versionNumber = 0x0102;
  d.devicePath = "\\\\?\\hid#vid_1234&pid_5678#0000";
  d.deviceName = "Sample device with a name longer than the small-string buffer";
  d.capAbilities.FeatureReportByteLength = 8;
  d.capAbilitiesValue = {sim::valueCap(2), sim::valueCap(3)};
  return d;
}

TEST(Detail, DefaultIsEmptyAndZero) {
  ZHidDetail d;
  EXPECT_EQ(d.vendorID, 0);
  EXPECT_EQ(d.productID, 0);
  EXPECT_EQ(d.versionNumber, 0);
  EXPECT_TRUE(d.devicePath.empty());
  EXPECT_TRUE(d.deviceName.empty());
  const HIDP_CAPS zero{};
  EXPECT_EQ(std::memcmp(&d.capAbilities, &zero, sizeof zero), 0);
  EXPECT_TRUE(d.capAbilitiesValue.empty());
  EXPECT_EQ(zhid::reportIdOf(d), 0);
}

TEST(Detail, CopyIsDeepAndOutlivesItsSource) {
  auto source = std::make_unique<ZHidDetail>(sample());
  ZHidDetail copy(*source);
  ZHidDetail assigned;
  assigned = *source;
  source->capAbilitiesValue.push_back(sim::valueCap(9));
  source->deviceName[0] = 'X';
  source.reset();
  for (const ZHidDetail* d : {&copy, &assigned}) {
    EXPECT_EQ(d->devicePath, sample().devicePath);
    EXPECT_EQ(d->deviceName, sample().deviceName);
    EXPECT_EQ(d->capAbilitiesValue.size(), 2u);
    EXPECT_EQ(zhid::reportIdOf(*d), 2);
  }
  copy.capAbilitiesValue.push_back(sim::valueCap(7));
  EXPECT_EQ(assigned.capAbilitiesValue.size(), 2u);
}

TEST(Detail, SelfAssignmentChangesNothing) {
  ZHidDetail d = sample();
  const ZHidDetail& alias = d;
  d = alias;
  EXPECT_EQ(d.deviceName, sample().deviceName);
  EXPECT_EQ(d.capAbilitiesValue.size(), 2u);
  ZHidDetail& self = d;  // through an alias, as a host's self-move would arrive
  d = std::move(self);
  EXPECT_EQ(d.deviceName, sample().deviceName);
  EXPECT_EQ(d.capAbilitiesValue.size(), 2u);
}

TEST(Detail, MoveTakesStringsAndListAndKeepsNumbersInSource) {
  ZHidDetail source = sample();
  ZHidDetail moved(std::move(source));
  ZHidDetail second = sample();
  ZHidDetail assigned;
  assigned = std::move(second);
  for (ZHidDetail* left : {&source, &second}) {
    EXPECT_TRUE(left->devicePath.empty());
    EXPECT_TRUE(left->deviceName.empty());
    EXPECT_TRUE(left->capAbilitiesValue.empty());
    EXPECT_EQ(left->vendorID, 0x1234);
    EXPECT_EQ(left->capAbilities.FeatureReportByteLength, 8);
  }
  for (ZHidDetail* taken : {&moved, &assigned}) {
    EXPECT_EQ(taken->deviceName, sample().deviceName);
    EXPECT_EQ(taken->capAbilitiesValue.size(), 2u);
  }
}

TEST(Detail, ReportIdIsThatOfTheFirstValueCapability) {
  ZHidDetail d;
  d.capAbilitiesValue = {sim::valueCap(0x21), sim::valueCap(0x05)};
  EXPECT_EQ(zhid::reportIdOf(d), 0x21);
  d.capAbilitiesValue.pop_front();
  EXPECT_EQ(zhid::reportIdOf(d), 0x05);
  d.capAbilitiesValue.clear();
  EXPECT_EQ(zhid::reportIdOf(d), 0);
}

}  // namespace
