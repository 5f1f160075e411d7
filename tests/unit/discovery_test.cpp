/*
 * Walks the simulated HID interfaces and checks which details reach the callback, in which order
 * and with what content. enumSystemHid builds a ZHidDetail for an interface, passes it to the
 * callback with a flag that can end the walk, and moves on to the next index. An interface that
 * cannot be queried is skipped, while a missing device set or a lack of memory ends the whole
 * walk. zhid::getHidDetail, tested last, fills a detail for a single path.
 */
#include <zhid/tools.hpp>

#include "discovery/discovery.hpp"
#include "sim_test.hpp"

#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

using sim::Lines;
using ZHID::ZHidDetail;
using ZHID::ZHIDTools;

// Leaves the flag untouched, so the walk runs to its end and the result holds the delivered
// details in order.
std::vector<ZHidDetail> walkAll() {
  std::vector<ZHidDetail> seen;
  ZHIDTools::enumSystemHid([&seen](ZHidDetail d, bool&) { seen.push_back(std::move(d)); });
  return seen;
}

class Discovery : public sim::SimTest {};

TEST_F(Discovery, DeliversEveryDeviceInIndexOrderWithItsDetail) {
  sim::Device a = sim::device("\\\\?\\hid#a", 0x1111, 0x0001, 2, 0x0001, 8, 9, 7);
  a.attributes.versionNumber = 0x0203;
  a.product = sim::units("Alpha");
  a.caps.NumberFeatureValueCaps = 2;
  a.featureValueCaps = {sim::valueCap(4), sim::valueCap(5)};
  sim::Device b = sim::device("\\\\?\\hid#b", 0x2222, 0x0002);
  w.devices = {a, b};

  std::vector<ZHidDetail> seen = walkAll();
  ASSERT_EQ(seen.size(), 2u);
  const ZHidDetail& d = seen[0];
  EXPECT_EQ(d.devicePath, "\\\\?\\hid#a");
  EXPECT_EQ(d.vendorID, 0x1111);
  EXPECT_EQ(d.productID, 0x0001);
  EXPECT_EQ(d.versionNumber, 0x0203);
  EXPECT_EQ(d.deviceName, "Alpha");
  // Compares the whole capability structure byte for byte, so no field can be dropped or altered
  // unnoticed.
  EXPECT_EQ(std::memcmp(&d.capAbilities, &a.caps, sizeof a.caps), 0);
  ASSERT_EQ(d.capAbilitiesValue.size(), 2u);
  EXPECT_EQ(d.capAbilitiesValue.front().ReportID, 4);
  EXPECT_EQ(d.capAbilitiesValue.back().ReportID, 5);
  EXPECT_EQ(seen[1].devicePath, "\\\\?\\hid#b");
  // A device without feature value caps is still delivered, with an empty list.
  EXPECT_TRUE(seen[1].capAbilitiesValue.empty());
  EXPECT_EQ(lines(), Lines{});

  // Every query opens with access 0 and no flags, both share modes being the layer's.
  ASSERT_EQ(w.opens.size(), 2u);
  for (const sim::Open& open : w.opens) {
    EXPECT_EQ(open.access, 0u);
    EXPECT_EQ(open.flags, 0u);
  }
}

// A fault to plant in a simulated device and the lines its skipping must print; an empty list
// means it is skipped silently.
struct Fault {
  const char* name;
  std::function<void(sim::Device&)> inject;
  Lines printed;
};

class DiscoveryFault : public sim::SimTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(DiscoveryFault, IsSkippedWithItsMessageAndTheWalkGoesOn) {
  sim::Device bad = sim::device("\\\\?\\hid#bad", 0x1111, 1);
  GetParam().inject(bad);
  // The faulty device comes first. A walk that stopped at the fault would deliver nothing, so
  // seeing the good one proves that it went on.
  w.devices = {bad, sim::device("\\\\?\\hid#good", 0x2222, 2)};
  std::vector<ZHidDetail> seen = walkAll();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].devicePath, "\\\\?\\hid#good");
  EXPECT_EQ(lines(), GetParam().printed);
}

// The blank at the end of the CreateFile and HidD_GetAttributes messages is part of the text,
// since lines are compared exactly. The two preparsed-data faults print nothing.
INSTANTIATE_TEST_SUITE_P(
    Steps, DiscoveryFault,
    ::testing::Values(
        Fault{"DetailSize", [](sim::Device& d) { d.failDetailSize = true; },
              {"error : SetupDiGetDeviceInterfaceDetail"}},
        Fault{"DetailFetch", [](sim::Device& d) { d.failDetailFetch = true; },
              {"error : SetupDiGetDeviceInterfaceDetail"}},
        Fault{"Open", [](sim::Device& d) { d.failOpen = true; }, {"error : CreateFile "}},
        Fault{"Attributes", [](sim::Device& d) { d.failAttributes = true; },
              {"error : HidD_GetAttributes "}},
        Fault{"Preparsed", [](sim::Device& d) { d.failPreparsed = true; }, {}},
        Fault{"InvalidPreparsed", [](sim::Device& d) { d.invalidPreparsed = true; }, {}}),
    [](const ::testing::TestParamInfo<Fault>& info) { return info.param.name; });

TEST_F(Discovery, CallbackThatClearsKeepGoingIsCalledOnce) {
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1), sim::device("\\\\?\\hid#b", 2, 2),
               sim::device("\\\\?\\hid#c", 3, 3)};
  int calls = 0;
  ZHIDTools::enumSystemHid([&calls](ZHidDetail, bool& keepGoing) {
    // The flag arrives as true, so a callback that ignores it keeps the walk going.
    EXPECT_TRUE(keepGoing);
    ++calls;
    keepGoing = false;
  });
  EXPECT_EQ(calls, 1);
  // The flag is honoured before the next interface is touched: #b and #c are not even opened.
  EXPECT_EQ(w.opens.size(), 1u);
}

TEST_F(Discovery, NoDeviceSetEndsTheWalkSilently) {
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1)};
  // A device is listed, so the empty result can only come from the failed device set. The walk
  // ends without a message and without an open.
  w.failDeviceSet = true;
  EXPECT_TRUE(walkAll().empty());
  EXPECT_EQ(lines(), Lines{});
  EXPECT_TRUE(w.opens.empty());
}

TEST_F(Discovery, OutOfMemoryForTheDetailEndsTheWalk) {
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1), sim::device("\\\\?\\hid#b", 2, 2)};
  w.failAllocation = true;
  EXPECT_TRUE(walkAll().empty());
  // Two devices are listed but the message appears once, because lack of memory ends the walk
  // instead of skipping one interface.
  EXPECT_EQ(lines(), Lines{"memory low!"});
}

TEST_F(Discovery, MoreThanTenFeatureValueCapsKeepsTheFirstTen) {
  sim::Device d = sim::device("\\\\?\\hid#many", 1, 1);
  // Report IDs 1 to 12 go in. IDs 1 to 10 must come out in that order, and 11 and 12 are dropped.
  for (std::uint8_t id = 1; id <= 12; ++id) d.featureValueCaps.push_back(sim::valueCap(id));
  w.devices = {d};
  std::vector<ZHidDetail> seen = walkAll();
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].capAbilitiesValue.size(), 10u);
  std::uint8_t expected = 1;
  for (const HIDP_VALUE_CAPS& cap : seen[0].capAbilitiesValue) EXPECT_EQ(cap.ReportID, expected++);
}

struct Name {
  const char* name;
  // The product string as 16-bit units, the form in which the simulated device delivers it.
  std::vector<std::uint16_t> product;
  // A std::string and not a C string, because one case expects a zero byte inside the name.
  std::string expected;
};

class ProductName : public sim::SimTest, public ::testing::WithParamInterface<Name> {};

TEST_P(ProductName, IsNarrowedToLowBytes) {
  sim::Device d = sim::device("\\\\?\\hid#n", 1, 1);
  d.product = GetParam().product;
  w.devices = {d};
  std::vector<ZHidDetail> seen = walkAll();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].deviceName, GetParam().expected);
}

// Yields 64 letters, which fill 64 * 2 = 128 bytes and leave no room for a terminating zero. The
// alphabet runs twice (52 letters) and then A to L, so the expected name ends in L.
std::vector<std::uint16_t> sixtyFourUnits() {
  std::vector<std::uint16_t> text;
  for (int i = 0; i < 64; ++i) text.push_back(static_cast<std::uint16_t>('A' + i % 26));
  text.push_back('!');  // beyond the 128-byte buffer: never delivered
  return text;
}

// A unit keeps its low byte: 0x4E2D becomes 0x2D. The end is detected on the full 16 bits, so
// 0x0100 leaves a zero byte inside the name while a unit of 0 stops it. The literal "a\x2D" "b" is
// split because b would otherwise be read as another hex digit, and the length 3 keeps the
// constructor from stopping at the embedded zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductName,
    ::testing::Values(
        Name{"Ascii", sim::units("Keypad"), "Keypad"},
        Name{"Empty", {}, ""},
        Name{"SixtyFourUnitsUnterminated", sixtyFourUnits(),
             std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKL")},
        Name{"OutsideEightBits", {'a', 0x4E2D, 'b'}, "a\x2D" "b"},
        Name{"LowByteZeroIsKept", {'a', 0x0100, 'b'}, std::string("a\0b", 3)},
        Name{"ZeroUnitEndsIt", {'a', 'b', 0, 'c'}, "ab"}),
    [](const ::testing::TestParamInfo<Name>& info) { return info.param.name; });

TEST_F(Discovery, ExceptionOfTheCallbackLeavesTheWalkAndReleasesEverything) {
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1), sim::device("\\\\?\\hid#b", 2, 2)};
  // The exception must pass through enumSystemHid to the caller unchanged, and the second device
  // is then not opened.
  EXPECT_THROW(ZHIDTools::enumSystemHid([](ZHidDetail, bool&) { throw std::runtime_error("host"); }),
               std::runtime_error);
  EXPECT_EQ(w.opens.size(), 1u);
}

TEST_F(Discovery, EmptyCallableFailsAtTheFirstDeliveredDetailOnly) {
  // nullptr becomes an empty std::function. With no device it is never invoked, so nothing throws
  // until a detail has to be delivered.
  EXPECT_NO_THROW(ZHIDTools::enumSystemHid(nullptr));
  w.devices = {sim::device("\\\\?\\hid#a", 1, 1)};
  EXPECT_THROW(ZHIDTools::enumSystemHid(nullptr), std::bad_function_call);
}

TEST_F(Discovery, GetHidDetailAppendsAndLeavesTheDetailOnFailure) {
  sim::Device d = sim::device("\\\\?\\hid#a", 7, 8);
  d.featureValueCaps = {sim::valueCap(3)};
  w.devices = {d};
  ZHidDetail detail;
  // An entry put in beforehand shows that getHidDetail appends: ID 1 stays in front and the
  // device's ID 3 follows.
  detail.capAbilitiesValue = {sim::valueCap(1)};
  ASSERT_TRUE(zhid::getHidDetail("\\\\?\\hid#a", detail));
  ASSERT_EQ(detail.capAbilitiesValue.size(), 2u);
  EXPECT_EQ(detail.capAbilitiesValue.front().ReportID, 1);
  EXPECT_EQ(detail.capAbilitiesValue.back().ReportID, 3);

  ZHidDetail untouched;
  untouched.deviceName = "kept";
  // The open fails before anything is written to the detail, so a caller's earlier content
  // survives.
  EXPECT_FALSE(zhid::getHidDetail("\\\\?\\hid#missing", untouched));
  EXPECT_EQ(untouched.deviceName, "kept");
  EXPECT_EQ(lines(), Lines{"error : CreateFile "});
}

}  // namespace
