#include "console.hpp"
#include "discovery/discovery.hpp"

namespace zhid {

void printHidDetail(const ZHID::ZHidDetail& detail) {
  std::ostream& out = console();
  const HIDP_CAPS& caps = detail.capAbilities;
  out << std::endl;
  out << "----- base info -----" << std::endl;
  out << "DevicePath: " << detail.devicePath << std::endl;
  // The base switches here and stays hexadecimal for every later number on the stream.
  out << "VendorID: 0x" << std::hex << detail.vendorID << std::endl;
  out << "ProductID: 0x" << std::hex << detail.productID << std::endl;
  out << "VersionNumber: " << detail.versionNumber << std::endl;
  out << "DeviceName: " << detail.deviceName << std::endl;
  out << "----- capAbilities -----" << std::endl;
  out << "Usage: 0x" << std::hex << caps.Usage << std::endl;
  out << "UsagePage: 0x" << std::hex << caps.UsagePage << std::endl;
  out << "Feature report: " << caps.NumberFeatureValueCaps << std::endl;
  out << "NumberFeatureValueCaps: " << caps.NumberFeatureValueCaps << std::endl;
  out << "FeatureReportByteLength: " << caps.FeatureReportByteLength << std::endl;
  out << "NumberInputValueCaps: " << caps.NumberInputValueCaps << std::endl;
  out << "InputReportByteLength: " << caps.InputReportByteLength << std::endl;
  out << "NumberOutputValueCaps: " << caps.NumberOutputValueCaps << std::endl;
  out << "OutputReportByteLength: " << caps.OutputReportByteLength << std::endl;
  out << "----- capAbilities Value -----" << std::endl;
  out << "capAbilitiesValue count: " << static_cast<std::uint32_t>(detail.capAbilitiesValue.size())
      << std::endl;
  for (const HIDP_VALUE_CAPS& value : detail.capAbilitiesValue)
    out << "ReportID: " << static_cast<std::uint16_t>(value.ReportID) << std::endl;
  out << std::endl;
}

}  // namespace zhid
