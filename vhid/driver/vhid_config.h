/* Names and limits shared by the virtual HID minidriver and the fixture that
 * configures it: each device's values live under its devnode's
 * "Device Parameters" key. */
#ifndef ZHID_VHID_CONFIG_H
#define ZHID_VHID_CONFIG_H

#define ZHID_VHID_SERVICE "zhidvhid"
#define ZHID_VHID_HARDWARE_ID "root\\zhidvhid"

#define ZHID_VHID_VALUE_VENDOR "VendorID"             /* REG_DWORD */
#define ZHID_VHID_VALUE_PRODUCT "ProductID"           /* REG_DWORD */
#define ZHID_VHID_VALUE_VERSION "VersionNumber"       /* REG_DWORD */
#define ZHID_VHID_VALUE_DESCRIPTOR "ReportDescriptor" /* REG_BINARY */
/* Strings are REG_BINARY raw UTF-16LE units, no terminator, so that any unit
 * sequence (a full-length name, embedded U+0000) reaches the host unchanged. */
#define ZHID_VHID_VALUE_MANUFACTURER_STRING "ManufacturerString"
#define ZHID_VHID_VALUE_PRODUCT_STRING "ProductString"
#define ZHID_VHID_VALUE_SERIAL_STRING "SerialNumberString"
#define ZHID_VHID_VALUE_TAG "FixtureTag" /* REG_SZ, for the fixture only */
#define ZHID_VHID_VALUE_FLAGS "Flags"    /* REG_DWORD, ZHID_VHID_FLAG_*; absent: 0 */

/* Write-report requests (WriteFile) stay pending until they are cancelled or the device
 * is removed: the device never takes an output report that way. */
#define ZHID_VHID_FLAG_HOLD_OUTPUT 1u

#define ZHID_VHID_MAX_STRING_UNITS 126
#define ZHID_VHID_MAX_TAG 32 /* including the terminator */
/* The HID descriptor gives the report descriptor's length in 16 bits. */
#define ZHID_VHID_MAX_DESCRIPTOR 65535
#define ZHID_VHID_MAX_DESCRIPTOR_TEXT "65535"
/* One report with its ID byte: room for every length a host may send, and more. */
#define ZHID_VHID_MAX_REPORT 8192

#endif
