/*
 * Checks the conversion of UTF-16 units to UTF-8 with a table of inputs, each passed with the
 * number of units that may be read and compared with the exact bytes expected.
 */
#include "discovery/utf8.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct Conversion {
  const char* name;
  std::vector<std::uint16_t> units;
  std::size_t count;  // units the converter may read
  std::string utf8;
};

// GoogleTest calls this to describe a parameter, so a failure shows the row's name and not its raw
// bytes.
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class Utf8 : public ::testing::TestWithParam<Conversion> {};

TEST_P(Utf8, ConvertsUpToTheFirstZeroUnit) {
  const Conversion& c = GetParam();
  EXPECT_EQ(zhid::utf8FromUtf16(c.units.data(), c.count), c.utf8);
}

// U+FFFD in UTF-8, expected once for each surrogate without a partner. In TwoHighsThenALow the
// first high one becomes this and the second still pairs with the low one.
const std::string replacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8,
    ::testing::Values(
        Conversion{"Ascii", {'Z', 'A', '-', '1'}, 4, "ZA-1"},
        Conversion{"TwoAndThreeByteForms", {0x00E9, 0x0100, 0x4E2D, 0xFFFD}, 4,
                   "\xC3\xA9\xC4\x80\xE4\xB8\xAD\xEF\xBF\xBD"},
        Conversion{"LastOfEachLength", {0x007F, 0x07FF, 0xFFFF}, 3, "\x7F\xDF\xBF\xEF\xBF\xBF"},
        Conversion{"SurrogatePair", {'a', 0xD83D, 0xDE00, 'b'}, 4, "a\xF0\x9F\x98\x80" "b"},
        Conversion{"HighestCodePoint", {0xDBFF, 0xDFFF}, 2, "\xF4\x8F\xBF\xBF"},
        Conversion{"UnpairedHighBeforeText", {0xD83D, 'x'}, 2, replacement + "x"},
        Conversion{"UnpairedHighAtTheEnd", {'x', 0xD83D}, 2, "x" + replacement},
        Conversion{"PairCutByTheCount", {0xD83D, 0xDE00}, 1, replacement},
        Conversion{"LoneLow", {0xDE00, 'y'}, 2, replacement + "y"},
        Conversion{"TwoHighsThenALow", {0xD83D, 0xD83D, 0xDE00}, 3, replacement + "\xF0\x9F\x98\x80"},
        Conversion{"StopsAtZero", {'a', 0, 'b'}, 3, "a"},
        Conversion{"Empty", {0}, 1, ""}));

}  // namespace
