// The device's reports as the tool checks and decodes them, over hand-made report and
// field lists as the library gives them.
#include "failure.hpp"
#include "reports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zhidtool {
namespace {

ZHidReport report(std::uint8_t type, std::uint8_t id, std::uint16_t length) {
  ZHidReport r{};
  r.size = sizeof r;
  r.type = type;
  r.id = id;
  r.byteLength = length;
  return r;
}

std::string lengthOrMessage(const std::vector<ZHidReport>& reports, std::uint8_t type, std::uint8_t id) {
  try {
    return std::to_string(reportLength(reports, type, id));
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), Exit::usage);
    return failure.what();
  }
}

TEST(Reports, LengthOfTheReportNamedOrWhichTheDeviceHas) {
  // Feature 3 (121 bytes) and 4 (5), input and output 1 (9) and 2 (33); and a device
  // without report IDs.
  const std::vector<ZHidReport> numbered = {
      report(ZHID_REPORT_INPUT, 1, 9),    report(ZHID_REPORT_INPUT, 2, 33),   report(ZHID_REPORT_OUTPUT, 1, 9),
      report(ZHID_REPORT_OUTPUT, 2, 33),  report(ZHID_REPORT_FEATURE, 3, 121), report(ZHID_REPORT_FEATURE, 4, 5)};
  const std::vector<ZHidReport> unnumbered = {report(ZHID_REPORT_INPUT, 0, 9), report(ZHID_REPORT_FEATURE, 0, 9)};
  struct {
    const std::vector<ZHidReport>* reports;
    std::uint8_t type, id;
    const char* want;
  } const cases[] = {
      {&numbered, ZHID_REPORT_FEATURE, 4, "5"},
      {&numbered, ZHID_REPORT_FEATURE, 3, "121"},
      {&numbered, ZHID_REPORT_OUTPUT, 1, "9"},
      {&numbered, ZHID_REPORT_INPUT, 2, "33"},
      {&numbered, ZHID_REPORT_FEATURE, 9, "the device has no feature report 9 (its feature reports: 3, 4)"},
      {&numbered, ZHID_REPORT_FEATURE, 1, "the device has no feature report 1 (its feature reports: 3, 4)"},
      {&numbered, ZHID_REPORT_OUTPUT, 0, "the device has no output report 0 (its output reports: 1, 2)"},
      {&unnumbered, ZHID_REPORT_FEATURE, 0, "9"},
      {&unnumbered, ZHID_REPORT_FEATURE, 1,
       "the device has no feature report 1 (its feature reports have no ID: use 0)"},
      {&unnumbered, ZHID_REPORT_OUTPUT, 0, "the device has no output reports"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lengthOrMessage(*c.reports, c.type, c.id), c.want) << reportKind(c.type) << " " << int{c.id};
}

ZHidReportField field(std::uint8_t id, std::uint32_t bitOffset, std::uint16_t bitSize, std::uint16_t count,
                      std::uint16_t page, std::uint16_t usageMinimum, std::uint16_t usageMaximum,
                      std::int32_t logicalMinimum, std::int32_t logicalMaximum,
                      std::uint16_t flags = ZHID_FIELD_VARIABLE) {
  ZHidReportField f{};
  f.size = sizeof f;
  f.reportType = ZHID_REPORT_INPUT;
  f.reportId = id;
  f.bitOffset = bitOffset;
  f.bitSize = bitSize;
  f.reportCount = count;
  f.usagePage = page;
  f.usageMinimum = usageMinimum;
  f.usageMaximum = usageMaximum;
  f.isRange = usageMinimum != usageMaximum;
  f.logicalMinimum = logicalMinimum;
  f.logicalMaximum = logicalMaximum;
  f.flags = flags;
  return f;
}

ZHidReportField buttons(ZHidReportField f) {
  f.isButton = 1;
  return f;
}

ZHidReportField feature(ZHidReportField f) {
  f.reportType = ZHID_REPORT_FEATURE;
  return f;
}

TEST(Reports, DecodedFieldsByNameAndValue) {
  const std::uint16_t desktop = 0x01, keys = 0x07, button = 0x09, vendor = 0xFF00;
  const std::vector<ZHidReportField> fields = {
      // The standard set's numbered device, feature report 2: 8 bits, 16 bits, 4 x 8 bits;
      // its report 1 and input report 2 beside it.
      feature(field(1, 8, 8, 3, vendor, 0x20, 0x20, 0, 255)),
      feature(field(2, 8, 8, 1, vendor, 0x10, 0x10, 0, 255)),
      feature(field(2, 16, 16, 1, vendor, 0x11, 0x11, 0, 65535)),
      feature(field(2, 32, 8, 4, vendor, 0x12, 0x12, 0, 255)),
      field(2, 8, 8, 7, vendor, 0x02, 0x02, 0, 255),
      // A mouse as report 3: three buttons, five bits of padding, X and Y signed, a wheel
      // with a null state.
      buttons(field(3, 8, 1, 3, button, 1, 3, 0, 1)),
      field(3, 11, 5, 1, 0, 0, 0, 0, 0, ZHID_FIELD_CONSTANT),
      field(3, 16, 8, 2, desktop, 0x30, 0x31, -127, 127, ZHID_FIELD_VARIABLE | ZHID_FIELD_RELATIVE),
      field(3, 32, 8, 1, desktop, 0x38, 0x38, -127, 127, ZHID_FIELD_VARIABLE | ZHID_FIELD_NULL_STATE),
      // A keyboard as report 4: modifier bits, then a key array of three indices in two
      // records (usages 0..0x65, then 0xE0..0xE7 picked by indices 0x66..0x6D).
      buttons(field(4, 8, 1, 8, keys, 0xE0, 0xE7, 0, 1)),
      buttons(field(4, 16, 8, 3, keys, 0x00, 0x65, 0, 0x6D, 0)),
      buttons(field(4, 16, 8, 3, keys, 0xE0, 0xE7, 0, 0x6D, 0)),
  };
  struct {
    std::uint8_t type;
    std::vector<std::uint8_t> report;
    std::vector<std::string> lines;
  } const cases[] = {
      {ZHID_REPORT_FEATURE,
       {0x02, 0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03},
       {"  Vendor-defined 0xff00: 0x0010 = 222", "  Vendor-defined 0xff00: 0x0011 = 48813",
        "  Vendor-defined 0xff00: 0x0012 = 239 1 2 3"}},
      {ZHID_REPORT_FEATURE, {0x01, 0x09, 0x08, 0x00}, {"  Vendor-defined 0xff00: 0x0020 = 9 8 0"}},
      {ZHID_REPORT_INPUT,
       {0x02, 1, 2, 3, 4, 5, 6, 7},
       {"  Vendor-defined 0xff00: 0x0002 = 1 2 3 4 5 6 7"}},
      {ZHID_REPORT_INPUT,
       {0x03, 0xFD, 0xFD, 0x05, 0x80},  // padding bits set: not shown
       {"  Buttons: Button 1 (Primary), Button 3 (Tertiary)", "  Generic Desktop Controls: Direction-X = -3",
        "  Generic Desktop Controls: Direction-Y = 5", "  Generic Desktop Controls: Wheel = null"}},
      {ZHID_REPORT_INPUT,
       {0x03, 0x00, 0x7F, 0x81, 0x7F},
       {"  Buttons: none", "  Generic Desktop Controls: Direction-X = 127",
        "  Generic Desktop Controls: Direction-Y = -127", "  Generic Desktop Controls: Wheel = 127"}},
      {ZHID_REPORT_INPUT,
       {0x04, 0x06, 0x04, 0x00, 0x67},  // Shift Left, Alt Left; A, none, and index 0x67
       {"  Keyboard: Shift Left, Alt Left", "  Keyboard: A, Shift Left"}},
      {ZHID_REPORT_INPUT, {0x04, 0x00}, {"  Keyboard: none"}},  // a short report: the fields it holds
      {ZHID_REPORT_INPUT, {0x09, 0x01}, {}},                     // an ID without fields
      {ZHID_REPORT_OUTPUT, {0x02, 0x01}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(reportKind(c.type)) + " report " + std::to_string(c.report[0]));
    EXPECT_EQ(decodeReport(fields, c.type, c.report.data(), c.report.size()), c.lines);
  }
}

// The parser's answers where the tool has a device: the buttons it says are on, a value
// it reads, and a refusal for what it does not know.
class FakeParser : public ReportParser {
 public:
  bool buttonsOn(std::uint8_t, std::uint16_t page, const std::uint8_t*, std::size_t,
                 std::vector<std::uint16_t>& usages) const override {
    if (page != 0x07) return false;
    usages = {0xE1, 0x04};  // modifier and array slot of one page: one line
    return true;
  }
  bool value(std::uint8_t, const ZHidReportField&, std::uint16_t usage, const std::uint8_t*, std::size_t,
             std::int64_t& value) const override {
    if (usage != 0x30) return false;
    value = -1000;
    return true;
  }
};

TEST(Reports, DecodedWithTheParsersAnswersWhereItHasThem) {
  const std::vector<ZHidReportField> fields = {
      buttons(field(1, 8, 1, 3, 0x09, 1, 3, 0, 1)),                 // bits: the parser refuses
      buttons(field(1, 11, 1, 8, 0x07, 0xE0, 0xE7, 0, 1)),
      buttons(field(1, 19, 7, 1, 0x07, 0x00, 0x65, 1, 0x66, 0)),    // an array read wrong from its bits
      field(1, 32, 16, 2, 0x01, 0x30, 0x31, -32768, 32767),         // X from the parser, Y from its bits
      field(1, 64, 8, 2, 0xFF00, 0x30, 0x30, 0, 255),               // two values of one usage: bits
  };
  const std::uint8_t report[] = {0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0x07, 0x08};
  FakeParser parser;
  EXPECT_EQ(decodeReport(fields, ZHID_REPORT_INPUT, report, sizeof report, &parser),
            (std::vector<std::string>{"  Buttons: Button 1 (Primary), Button 3 (Tertiary)", "  Keyboard: Shift Left, A",
                                      "  Generic Desktop Controls: Direction-X = -1000",
                                      "  Generic Desktop Controls: Direction-Y = -2",
                                      "  Vendor-defined 0xff00: 0x0030 = 7 8"}));
}

}  // namespace
}  // namespace zhidtool
