#include "console.hpp"
#include "discovery/discovery.hpp"

namespace zhid {

namespace {

// Switches the library's stream to hexadecimal, where it stays for every later number.
void hexadecimal() { console() << std::hex; }

}  // namespace

void printHidDetail(const ZHID::ZHidDetail& detail) {
  const HIDP_CAPS& caps = detail.capAbilities;
  printLine("\n");
  printLine("----- base info -----\n");
  (Line() << "DevicePath: " << detail.devicePath).end();
  hexadecimal();
  (Line() << "VendorID: 0x" << detail.vendorID).end();
  (Line() << "ProductID: 0x" << detail.productID).end();
  (Line() << "VersionNumber: " << detail.versionNumber).end();
  (Line() << "DeviceName: " << detail.deviceName).end();
  printLine("----- capAbilities -----\n");
  (Line() << "Usage: 0x" << caps.Usage).end();
  (Line() << "UsagePage: 0x" << caps.UsagePage).end();
  (Line() << "Feature report: " << caps.NumberFeatureValueCaps).end();
  (Line() << "NumberFeatureValueCaps: " << caps.NumberFeatureValueCaps).end();
  (Line() << "FeatureReportByteLength: " << caps.FeatureReportByteLength).end();
  (Line() << "NumberInputValueCaps: " << caps.NumberInputValueCaps).end();
  (Line() << "InputReportByteLength: " << caps.InputReportByteLength).end();
  (Line() << "NumberOutputValueCaps: " << caps.NumberOutputValueCaps).end();
  (Line() << "OutputReportByteLength: " << caps.OutputReportByteLength).end();
  printLine("----- capAbilities Value -----\n");
  (Line() << "capAbilitiesValue count: " << static_cast<std::uint32_t>(detail.capAbilitiesValue.size()))
      .end();
  for (const HIDP_VALUE_CAPS& value : detail.capAbilitiesValue)
    (Line() << "ReportID: " << static_cast<std::uint16_t>(value.ReportID)).end();
  printLine("\n");
}

}  // namespace zhid
