/* ZHidLayout: a device's report lengths, capability counts and report IDs, for hosts
 * that need them to build reports (input and output report lengths and IDs above all).
 * Compiles as C99 and as C++. */
#ifndef ZHID_LAYOUT_H
#define ZHID_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A versioned record: the host sets size to sizeof(ZHidLayout) before a call; the
 * library fills the fields it knows, sets size to the number of bytes it filled and
 * leaves any bytes after them alone, so later versions may add fields at the end. A size
 * smaller than this first version (800 bytes) is refused (ZHID_ERROR_BAD_LENGTH).
 *
 * Lengths are those of HIDP_CAPS: each counts the report-ID byte. The report-ID lists
 * hold the distinct IDs of the button and value capabilities of each kind of report, in
 * ascending order; a device without numbered reports lists the single ID 0, a kind of
 * report the device lacks lists none. */
typedef struct ZHidLayout {
  uint32_t size;
  uint16_t usage;
  uint16_t usagePage;
  uint16_t inputReportByteLength;
  uint16_t outputReportByteLength;
  uint16_t featureReportByteLength;
  uint16_t inputValueCaps;
  uint16_t inputButtonCaps;
  uint16_t outputValueCaps;
  uint16_t outputButtonCaps;
  uint16_t featureValueCaps;
  uint16_t featureButtonCaps;
  uint16_t inputReportIdCount;
  uint16_t outputReportIdCount;
  uint16_t featureReportIdCount;
  uint8_t inputReportIds[256];
  uint8_t outputReportIds[256];
  uint8_t featureReportIds[256];
} ZHidLayout;

typedef char zhid_layout_size_check[sizeof(ZHidLayout) == 800 ? 1 : -1];
typedef char zhid_layout_ids_check[offsetof(ZHidLayout, inputReportIds) == 32 ? 1 : -1];

#ifdef __cplusplus
}
#endif

#endif
