/* What a hotplug watch reports and which interfaces it reports: shared by the class
 * interface (ZHID::ZHidWatcher) and the flat one (watchDevices). Compiles as C99 and
 * as C++. */
#ifndef ZHID_WATCH_TYPES_H
#define ZHID_WATCH_TYPES_H

#include <stdint.h>

/* The event of a watch's callback. */
#define ZHID_WATCH_ARRIVAL 1u /* an interface arrived (or, with ZHID_WATCH_PRESENT_FIRST, was there) */
#define ZHID_WATCH_REMOVAL 2u /* an interface whose arrival this watch reported has left */

/* Flags of a watch. */
#define ZHID_WATCH_PRESENT_FIRST 0x1u /* first report the interfaces present now, as arrivals */

/* The interfaces a watch reports: each field that is not 0 must equal the interface's
 * (HIDD_ATTRIBUTES VendorID, ProductID; HIDP_CAPS Usage, UsagePage). All 0: every
 * interface. */
typedef struct ZHidWatchFilter {
  uint16_t vendorID;
  uint16_t productID;
  uint16_t usage;
  uint16_t usagePage;
} ZHidWatchFilter;

#endif
