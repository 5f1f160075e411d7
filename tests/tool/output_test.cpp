// What the tool prints: report bytes, listing lines and JSON strings.
#include "output.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zhidtool {
namespace {

Interface numbered() {
  Interface d;
  d.path = "\\\\?\\hid#vid_7a01&pid_0001#0000#{x}";
  d.vendorId = 0x7A01;
  d.productId = 1;
  d.version = 0x100;
  d.usagePage = 0xFF00;
  d.usage = 1;
  d.inputLength = 8;
  d.outputLength = 8;
  d.featureLength = 8;
  d.product = "zhid A numbered";
  d.manufacturer = "zhid tests";
  d.serial = "ZA-0001";
  return d;
}

TEST(Output, ReportBytesInHexAndDecimal) {
  const std::uint8_t bytes[] = {0x02, 0xDE, 0x00, 0x0A};
  EXPECT_EQ(bytesText(bytes, 4, Format::hex), "02 de 00 0a");
  EXPECT_EQ(bytesText(bytes, 4, Format::dec), "2 222 0 10");
  EXPECT_EQ(bytesText(bytes, 0, Format::hex), "");
}

TEST(Output, ListingLineShowsOnlyTheStringsTheDeviceHas) {
  Interface d = numbered();
  EXPECT_EQ(listingLine(d),
            "\\\\?\\hid#vid_7a01&pid_0001#0000#{x} 7a01:0001 ff00:0001 in 8 out 8 feature 8 "
            "\"zhid A numbered\" manufacturer \"zhid tests\" serial \"ZA-0001\"");
  d.serial.clear();
  d.manufacturer.clear();
  d.product = std::string("a\0b\nc", 5);
  d.outputLength = 0;
  EXPECT_EQ(listingLine(d),
            "\\\\?\\hid#vid_7a01&pid_0001#0000#{x} 7a01:0001 ff00:0001 in 8 out 0 feature 8 \"a?b?c\"");
  // usb.ids's vendor name stands in for a missing manufacturer string only.
  d.vendorName = "Fry's\nElectronics";
  EXPECT_EQ(listingLine(d), "\\\\?\\hid#vid_7a01&pid_0001#0000#{x} 7a01:0001 ff00:0001 in 8 out 0 feature 8 "
                            "\"a?b?c\" vendor \"Fry's?Electronics\"");
  d.manufacturer = "zhid tests";
  EXPECT_EQ(listingLine(d), "\\\\?\\hid#vid_7a01&pid_0001#0000#{x} 7a01:0001 ff00:0001 in 8 out 0 feature 8 "
                            "\"a?b?c\" manufacturer \"zhid tests\"");
}

TEST(Output, JsonStringsEscapeWhatJsonNeeds) {
  EXPECT_EQ(jsonString("plain"), "\"plain\"");
  EXPECT_EQ(jsonString("\\\\?\\hid\"x\""), "\"\\\\\\\\?\\\\hid\\\"x\\\"\"");
  EXPECT_EQ(jsonString(std::string("a\0\x1f\x7f", 4)), "\"a\\u0000\\u001f\\u007f\"");
  EXPECT_EQ(jsonString("\xe4\xb8\xad\xc4\x80"), "\"\xe4\xb8\xad\xc4\x80\"");  // UTF-8 passes
  // Bytes that are not UTF-8: a lone continuation, a truncated sequence, an overlong
  // form, a surrogate.
  EXPECT_EQ(jsonString("\x80"), "\"\\u0080\"");
  EXPECT_EQ(jsonString("\xe4\xb8"), "\"\\u00e4\\u00b8\"");
  EXPECT_EQ(jsonString("\xc0\xaf"), "\"\\u00c0\\u00af\"");
  EXPECT_EQ(jsonString("\xed\xa0\x80"), "\"\\u00ed\\u00a0\\u0080\"");
}

TEST(Output, JsonObjectHasEveryFieldAndNullForMissingStrings) {
  Interface d = numbered();
  d.serial.clear();
  EXPECT_EQ(jsonObject(d),
            "{\"path\": \"\\\\\\\\?\\\\hid#vid_7a01&pid_0001#0000#{x}\", \"vendorId\": 31233, \"productId\": 1, "
            "\"version\": 256, \"usagePage\": 65280, \"usage\": 1, \"inputReportLength\": 8, "
            "\"outputReportLength\": 8, \"featureReportLength\": 8, \"product\": \"zhid A numbered\", "
            "\"manufacturer\": \"zhid tests\", \"serialNumber\": null}");
}

TEST(Output, WatchEventsAsLinesAndJson) {
  Interface d = numbered();
  d.serial.clear();
  EXPECT_EQ(watchLine(Change::arrival, d), "arrival " + listingLine(d));
  EXPECT_EQ(watchJson(Change::arrival, d), "{\"event\": \"arrival\", " + jsonObject(d).substr(1));
  Interface gone;
  gone.path = "\\\\?\\hid#x\n";
  EXPECT_EQ(watchLine(Change::removal, gone), "removal \\\\?\\hid#x?");
  EXPECT_EQ(watchJson(Change::removal, gone), "{\"event\": \"removal\", \"path\": \"\\\\\\\\?\\\\hid#x\\u000a\"}");
}

}  // namespace
}  // namespace zhidtool
