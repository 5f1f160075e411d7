// Report descriptors as the tool and vhid check show them, and the names from usb.ids.
#include "items.hpp"
#include "names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zhiddescribe {
namespace {

// Pairs a descriptor with its complete expected listing. The text is compared exactly, so spacing
// matters as much as wording.
struct DescriptorCase {
  const char* what;
  // The raw bytes also appear in the hex column of lines, so a change here needs the same change
  // there.
  std::vector<std::uint8_t> bytes;
  // One string per item. The hex column is padded to 16 characters, then the text is indented two
  // spaces for each open collection. An End Collection lines up with the Collection it closes, so
  // the depth drops before that line is printed.
  std::vector<std::string> lines;
};

// Data is little-endian and limits are signed: 26 ff 00 is 255, and 15 81 is -127. In the last
// case Pop brings back the vendor page, so 09 05 prints as 0x0005 and not as a button. The
// extended usage 0b 38 02 0c 00 carries page 0x0c with usage 0x238 for itself alone: the 09 01
// after it is again a vendor usage. Two collections are opened, so the third c0 has none to close,
// and the final 26 needs 3 bytes where 2 are left.
const DescriptorCase descriptorCases[] = {
    {"demo keypad (examples/devices.txt): vendor page, numbered reports",
     {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x85, 0x02,
      0x09, 0x02, 0x95, 0x07, 0x81, 0x02, 0x09, 0x03, 0x91, 0x02, 0x09, 0x10, 0x95, 0x07, 0xB1, 0x02, 0xC0},
     {"06 00 ff        Usage Page (Vendor-defined 0xff00)",
      "09 01           Usage (0x0001)",
      "a1 01           Collection (Application)",
      "15 00             Logical Minimum (0)",
      "26 ff 00          Logical Maximum (255)",
      "75 08             Report Size (8)",
      "85 02             Report ID (2)",
      "09 02             Usage (0x0002)",
      "95 07             Report Count (7)",
      "81 02             Input (Data, Variable, Absolute)",
      "09 03             Usage (0x0003)",
      "91 02             Output (Data, Variable, Absolute)",
      "09 10             Usage (0x0010)",
      "95 07             Report Count (7)",
      "b1 02             Feature (Data, Variable, Absolute)",
      "c0              End Collection"}},
    {"boot keyboard: modifier bits, padding byte, LED output with padding, key array",
     {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
      0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
      0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
      0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0},
     {"05 01           Usage Page (Generic Desktop Controls)",
      "09 06           Usage (Keyboard)",
      "a1 01           Collection (Application)",
      "05 07             Usage Page (Keyboard)",
      "19 e0             Usage Minimum (Control Left)",
      "29 e7             Usage Maximum (GUI Right)",
      "15 00             Logical Minimum (0)",
      "25 01             Logical Maximum (1)",
      "75 01             Report Size (1)",
      "95 08             Report Count (8)",
      "81 02             Input (Data, Variable, Absolute)",
      "95 01             Report Count (1)",
      "75 08             Report Size (8)",
      "81 01             Input (Constant, Array, Absolute)",
      "95 05             Report Count (5)",
      "75 01             Report Size (1)",
      "05 08             Usage Page (LEDs)",
      "19 01             Usage Minimum (NumLock)",
      "29 05             Usage Maximum (Kana)",
      "91 02             Output (Data, Variable, Absolute)",
      "95 01             Report Count (1)",
      "75 03             Report Size (3)",
      "91 01             Output (Constant, Array, Absolute)",
      "95 06             Report Count (6)",
      "75 08             Report Size (8)",
      "15 00             Logical Minimum (0)",
      "25 65             Logical Maximum (101)",
      "05 07             Usage Page (Keyboard)",
      "19 00             Usage Minimum (No Event)",
      "29 65             Usage Maximum (Keyboard Application (Windows Key for Win95 or Compose))",
      "81 00             Input (Data, Array, Absolute)",
      "c0              End Collection"}},
    {"mouse: nested collections, signed relative axes",
     {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03,
      0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x01,
      0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06,
      0xC0, 0xC0},
     {"05 01           Usage Page (Generic Desktop Controls)",
      "09 02           Usage (Mouse)",
      "a1 01           Collection (Application)",
      "09 01             Usage (Pointer)",
      "a1 00             Collection (Physical)",
      "05 09               Usage Page (Buttons)",
      "19 01               Usage Minimum (Button 1 (Primary))",
      "29 03               Usage Maximum (Button 3 (Tertiary))",
      "15 00               Logical Minimum (0)",
      "25 01               Logical Maximum (1)",
      "95 03               Report Count (3)",
      "75 01               Report Size (1)",
      "81 02               Input (Data, Variable, Absolute)",
      "95 01               Report Count (1)",
      "75 05               Report Size (5)",
      "81 01               Input (Constant, Array, Absolute)",
      "05 01               Usage Page (Generic Desktop Controls)",
      "09 30               Usage (Direction-X)",
      "09 31               Usage (Direction-Y)",
      "15 81               Logical Minimum (-127)",
      "25 7f               Logical Maximum (127)",
      "75 08               Report Size (8)",
      "95 02               Report Count (2)",
      "81 06               Input (Data, Variable, Relative)",
      "c0                End Collection",
      "c0              End Collection"}},
    {"units, exponents, wide ranges, flags, push and pop, an extended usage, delimiters, a long "
     "item, an unmatched end and a descriptor that ends inside an item",
     {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x67, 0x21, 0xE1, 0x00, 0x00, 0x55, 0x0D,
      0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F, 0x35, 0x00, 0x47, 0xA0, 0x86, 0x01, 0x00, 0x75, 0x10, 0x95,
      0x01, 0xB1, 0xA2, 0x65, 0x14, 0x66, 0x01, 0x10, 0x81, 0x46, 0xA4, 0x05, 0x09, 0x09, 0x03, 0xB4,
      0x09, 0x05, 0x0B, 0x38, 0x02, 0x0C, 0x00, 0xA1, 0x02, 0xA9, 0x01, 0x09, 0x01, 0x09, 0x02, 0xA9,
      0x00, 0xC0, 0xC0, 0xC0, 0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x26, 0xFF},
     {"06 00 ff        Usage Page (Vendor-defined 0xff00)",
      "09 01           Usage (0x0001)",
      "a1 01           Collection (Application)",
      "85 03             Report ID (3)",
      "67 21 e1 00 00    Unit (SI Linear: cm^2 g s^-2)",
      "55 0d             Unit Exponent (-3)",
      "16 00 80          Logical Minimum (-32768)",
      "26 ff 7f          Logical Maximum (32767)",
      "35 00             Physical Minimum (0)",
      "47 a0 86 01 00    Physical Maximum (100000)",
      "75 10             Report Size (16)",
      "95 01             Report Count (1)",
      "b1 a2             Feature (Data, Variable, Absolute, No Preferred State, Volatile)",
      "65 14             Unit (English Rotation: deg)",
      "66 01 10          Unit (SI Linear: s)",
      "81 46             Input (Data, Variable, Relative, Null State)",
      "a4                Push",
      "05 09             Usage Page (Buttons)",
      "09 03             Usage (Button 3 (Tertiary))",
      "b4                Pop",
      "09 05             Usage (0x0005)",
      "0b 38 02 0c 00    Usage (Consumer: AC Pan)",
      "a1 02             Collection (Logical)",
      "a9 01               Delimiter (Open)",
      "09 01               Usage (0x0001)",
      "09 02               Usage (0x0002)",
      "a9 00               Delimiter (Close)",
      "c0                End Collection",
      "c0              End Collection",
      "c0              End Collection (no collection is open)",
      "fe 02 10 aa bb  Long Item (tag 0x10, 2 bytes)",
      "26 ff           (the descriptor ends inside this item: it needs 3 bytes, 2 are left)"}},
};

TEST(Describe, ItemLinesOfDescriptors) {
  for (const DescriptorCase& c : descriptorCases) {
    // Adds the description to any failure message in this pass of the loop, since the comparison
    // alone would not name the case.
    SCOPED_TRACE(c.what);
    // Compares the whole list, so a missing, extra or reordered line fails as well as a wrong one.
    EXPECT_EQ(itemLines(c.bytes.data(), c.bytes.size()), c.lines);
  }
}

TEST(Describe, HexLinesHoldSixteenBytes) {
  // 33 is two full lines of sixteen and one byte over, which checks both the line break and a
  // short last line.
  std::vector<std::uint8_t> bytes(33);
  // Multiples of 9 give neighbouring bytes different values, so a swapped or skipped byte shows.
  // The cast wraps past 255: index 29 is 261, stored as 0x05, and index 32 is 288, stored as 0x20.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 9);
  EXPECT_EQ(hexLines(bytes.data(), bytes.size()),
            (std::vector<std::string>{"00 09 12 1b 24 2d 36 3f 48 51 5a 63 6c 75 7e 87",
                                      "90 99 a2 ab b4 bd c6 cf d8 e1 ea f3 fc 05 0e 17", "20"}));
  // No bytes give no lines at all, not a single empty one.
  EXPECT_TRUE(hexLines(bytes.data(), 0).empty());
}

// Goes through the ways a name is made: taken from the list, built from the number, or given as
// plain hex when nothing is known.
TEST(Describe, NamesOfPagesUsagesAndVendors) {
  struct {
    // Some pages number their usages, so a name can be built without a list entry: 0x2A on the
    // button page is Button 42, and 0x41 on the Unicode page is U+0041. The two vendor rows take
    // the first vendor page and the highest page number; their usages stay hex.
    std::uint16_t page, usage;
    const char *pageName, *usageName;
  } const cases[] = {
      {0x01, 0x30, "Generic Desktop Controls", "Direction-X"},
      {0x09, 0x01, "Buttons", "Button 1 (Primary)"},
      {0x09, 0x2A, "Buttons", "Button 42"},  // the list ends; the page numbers its usages
      {0x0A, 0x03, "Ordinal", "Instance 3"},
      {0x10, 0x41, "Unicode", "U+0041"},
      {0x0C, 0x238, "Consumer", "AC Pan"},
      {0x20, 0x73, "0x0020", "0x0073"},  // a page usb.ids does not list
      {0xFF00, 0x01, "Vendor-defined 0xff00", "0x0001"},
      {0xFFFF, 0xFFFF, "Vendor-defined 0xffff", "0xffff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usagePageName(c.page), c.pageName);
    EXPECT_EQ(usageName(c.page, c.usage), c.usageName);
  }
  // Stops the test on a null result, as the text comparison that follows would have nothing to
  // read. vendorName returns a pointer, so that line compares characters and not addresses.
  ASSERT_NE(vendorName(0x0001), nullptr);
  EXPECT_STREQ(vendorName(0x0001), "Fry's Electronics");  // the first entry, the edge of the search
  // An unknown vendor gives null, unlike an unknown page or usage, which gets a hex text. The
  // caller has to handle the null; 0xFFFF also tries the highest possible ID.
  EXPECT_EQ(vendorName(0x7A10), nullptr);
  EXPECT_EQ(vendorName(0xFFFF), nullptr);
}

// A unit is read in 4-bit digits from the low end: the system, then the exponents of length, mass,
// time, temperature, current and luminous intensity. Digits 8 to F are negative, the digit minus
// 16.
TEST(Describe, UnitsInEachSystem) {
  struct {
    // In 0x00F0D121 the digits from the right are 1 for SI Linear, 2 for cm^2, 1 for g, D for
    // s^-3, 0 for no temperature and F for A^-1. The same temperature digit gives K in system 1
    // and F in system 3. An unknown system or a set top digit makes the whole number print as hex.
    std::uint32_t unit;
    const char* text;
  } const cases[] = {
      {0x0, "None"},
      {0x11, "SI Linear: cm"},
      {0x12, "SI Rotation: rad"},
      {0x13, "English Linear: in"},
      {0x14, "English Rotation: deg"},
      {0xF011, "SI Linear: cm s^-1"},           // velocity
      {0xE011, "SI Linear: cm s^-2"},           // acceleration
      {0x00010001, "SI Linear: K"},             // temperature
      {0x00100001, "SI Linear: A"},
      {0x01000001, "SI Linear: cd"},
      {0x00F0D121, "SI Linear: cm^2 g s^-3 A^-1"},  // volt
      {0x00010003, "English Linear: F"},
      {0x1, "SI Linear: no quantity"},
      {0xF, "0xf"},                             // vendor-defined system
      {0x10000011, "0x10000011"},               // a reserved nibble set
  };
  // std::hex makes a failure show the unit as it is written in the table. EXPECT lets the
  // remaining cases run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(unitText(c.unit), c.text) << std::hex << c.unit;
}

}  // namespace
}  // namespace zhiddescribe
