/* The reports of a device as its report descriptor lays them out: one ZHidReport per
 * report type and ID, one ZHidReportField per field, and the constants of the report
 * and usage calls. Compiles as C99 and as C++.
 *
 * Windows does not hand out a device's report descriptor. The library rebuilds one from
 * the HID parser's documented queries and report calls: the capabilities, the link
 * collection nodes, and each field's bit position, found by setting the field in a zeroed
 * report and seeing which bits change. A device serving the rebuilt descriptor gives the
 * same capabilities (every field the descriptor determines), collection nodes, report
 * lengths and bit positions as the original. What the parser does not tell cannot be
 * rebuilt:
 * - the order and form of the items (global items are written where they change; short
 *   items only, the smallest that hold each value; no Push/Pop, no delimiters, so no
 *   aliased usages);
 * - constant padding at the end of a report that is not the longest of its kind: the
 *   report calls only see the longest length, so such a report ends with its last field;
 *   the longest report of each kind is padded to the length the capabilities give;
 * - the bit layout of a constant field inside a report: it is one constant field per gap;
 * - fields with usage 0 (the parser makes no capability for them): their bits become
 *   constant padding;
 * - string and designator indices are kept, but not how they were declared (ranges as
 *   ranges, single ones as single);
 * - the volatile and buffered-bytes flags only as far as the capability's BitField keeps
 *   them;
 * - an array's logical range and element size as the parser writes its indices: some
 *   parsers (Wine's) number an array's usages from 1 whatever its logical minimum, and
 *   fill a wide index a byte at a time, so that two 16-bit indices show as four bytes;
 * - an array's slot count and size are found by setting distinct usages until the parser
 *   has no slot left and by where the second one lands; an array of one slot shows no
 *   size: it is rebuilt as reaching the next field or the end of its byte, whichever
 *   comes first, so a narrower slot followed by constant bits in the same byte cannot be
 *   told from a slot that fills them;
 * - a main item of several usages is rebuilt as one where its capabilities are adjacent
 *   and alike, else as one main item a capability. */
#ifndef ZHID_REPORTS_H
#define ZHID_REPORTS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Report types, the values of the parser's report types. */
#define ZHID_REPORT_INPUT 0
#define ZHID_REPORT_OUTPUT 1
#define ZHID_REPORT_FEATURE 2

/* The main item's data bits of a field (ZHidReportField.flags). */
#define ZHID_FIELD_CONSTANT 0x0001u
#define ZHID_FIELD_VARIABLE 0x0002u /* clear: an array of usage indices */
#define ZHID_FIELD_RELATIVE 0x0004u
#define ZHID_FIELD_WRAP 0x0008u
#define ZHID_FIELD_NONLINEAR 0x0010u
#define ZHID_FIELD_NO_PREFERRED 0x0020u
#define ZHID_FIELD_NULL_STATE 0x0040u
#define ZHID_FIELD_VOLATILE 0x0080u
#define ZHID_FIELD_BUFFERED_BYTES 0x0100u

/* Collection types of the collection path. */
#define ZHID_COLLECTION_PHYSICAL 0
#define ZHID_COLLECTION_APPLICATION 1
#define ZHID_COLLECTION_LOGICAL 2
#define ZHID_COLLECTION_REPORT 3
#define ZHID_COLLECTION_NAMED_ARRAY 4
#define ZHID_COLLECTION_USAGE_SWITCH 5
#define ZHID_COLLECTION_USAGE_MODIFIER 6

/* Collections a field's path keeps, outermost first. */
#define ZHID_COLLECTION_DEPTH 8

/* linkCollection argument of the usage calls: the first capability with the usage, in
 * whichever collection. */
#define ZHID_ANY_COLLECTION 0xFFFFu

/* Room for the longest report descriptor a USB device can have. A rebuild is seldom
 * longer than the device's own, but may be: a call with capacity 0 gives its size. */
#define ZHID_DESCRIPTOR_CAPACITY 65535u

#pragma pack(push, 1)

/* Versioned records, as ZHidLayout: the host sets size of the first record of its array
 * to sizeof the record before a call; that size is the stride of the array (a newer
 * host's larger records keep their later bytes untouched). The library fills each
 * record's fields of its version and sets each record's size to the bytes it filled. A
 * size smaller than the first version is refused (ZHID_ERROR_BAD_LENGTH). */

/* One report: its type (ZHID_REPORT_*), its ID (0 on a device without numbered reports)
 * and its length in bytes with the ID byte, as the buffers of the by-ID transfers hold
 * it. 12 bytes. */
typedef struct ZHidReport {
  uint32_t size;
  uint8_t type;
  uint8_t id;
  uint16_t byteLength;
  uint16_t fieldCount; /* its fields in the field list, padding included */
  uint16_t reserved;   /* 0 */
} ZHidReport;

/* One collection of a field's path. 5 bytes. */
typedef struct ZHidCollection {
  uint8_t type; /* ZHID_COLLECTION_* or a vendor's type */
  uint16_t usagePage;
  uint16_t usage;
} ZHidCollection;

/* One field: a button or value capability of the parser, or constant padding between
 * fields (flags ZHID_FIELD_CONSTANT, usagePage 0, no capability). An array field with
 * several usages or ranges is one record per capability, all of the same bits. 112
 * bytes.
 *
 * bitOffset counts from bit 0 of byte 0 of the report buffer, the ID byte (which is
 * there, 0, on a device without numbered reports), least significant bit first: a
 * field's value is bitSize bits, reportCount times in a row. */
typedef struct ZHidReportField {
  uint32_t size;
  uint8_t reportType;
  uint8_t reportId;
  uint8_t isButton;    /* a button capability: 1-bit variables or array indices */
  uint8_t isRange;     /* usageMinimum..usageMaximum; else both are the one usage */
  uint32_t bitOffset;
  uint16_t bitSize;
  uint16_t reportCount;
  uint16_t flags;      /* ZHID_FIELD_* */
  uint16_t usagePage;
  uint16_t usageMinimum;
  uint16_t usageMaximum;
  int32_t logicalMinimum;
  int32_t logicalMaximum;
  int32_t physicalMinimum;
  int32_t physicalMaximum;
  uint32_t unit;          /* the Unit item's value */
  int8_t unitExponent;    /* -8..7 */
  uint8_t reserved0;      /* 0 */
  uint16_t linkCollection; /* the parser's collection node index, for the usage calls */
  uint16_t dataIndexMinimum;
  uint16_t dataIndexMaximum;
  uint16_t stringMinimum;
  uint16_t stringMaximum;
  uint16_t designatorMinimum;
  uint16_t designatorMaximum;
  uint8_t collectionDepth; /* the whole depth; path holds its outermost levels */
  uint8_t reserved1;       /* 0 */
  ZHidCollection path[ZHID_COLLECTION_DEPTH];
  uint8_t reserved2[10];   /* 0 */
} ZHidReportField;

#pragma pack(pop)

typedef char zhid_report_size_check[sizeof(ZHidReport) == 12 ? 1 : -1];
typedef char zhid_collection_size_check[sizeof(ZHidCollection) == 5 ? 1 : -1];
typedef char zhid_field_size_check[sizeof(ZHidReportField) == 112 ? 1 : -1];
typedef char zhid_field_units_check[offsetof(ZHidReportField, unit) == 40 ? 1 : -1];
typedef char zhid_field_path_check[offsetof(ZHidReportField, path) == 62 ? 1 : -1];

#ifdef __cplusplus
}
#endif

#endif
