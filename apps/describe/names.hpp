// Names of HID usage pages, usages and USB vendors, from usb.ids (see make_names.py).
#pragma once

#include <cstdint>
#include <string>

namespace zhiddescribe {

// "Generic Desktop Controls"; a vendor-defined page "Vendor-defined 0xff00"; one that
// usb.ids does not name "0x0020".
std::string usagePageName(std::uint16_t page);

// "X", "Button 12", "Instance 3", "U+0041"; one that usb.ids does not name "0x0031".
std::string usageName(std::uint16_t page, std::uint16_t usage);

// The vendor's name, or nullptr when usb.ids does not know the ID.
const char* vendorName(std::uint16_t vendorId);

}  // namespace zhiddescribe
