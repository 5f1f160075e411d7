/* A host of the flat interface written in C: it links the import library and calls the
 * real DLL under Wine, in a prefix whose only devices are Wine's own. */
#include <zhid/zhid.h>

#include "capture.h"

#include <stdio.h>
#include <string.h>

/* Runs five scenarios against the DLL and compares its return values, caller buffers, last error
   and console lines with what is expected. Console lines are collected by bracketing calls with
   capture_begin and capture_end. CHECK may stand between the two, because its message goes to
   stderr and stays out of the captured stdout. A failed check is counted and the run goes on, and
   main turns the count into the exit code. */
static int failures;

/* The condition is evaluated once, which matters because many checks wrap a DLL call that prints.
   The do/while shell makes the macro one statement, so it can follow an if without braces. */
#define CHECK(cond)                                                    \
  do {                                                                 \
    if (!(cond)) {                                                     \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                      \
    }                                                                  \
  } while (0)

/* An index past the captured count is reported by the CHECK alone; the second test keeps strcmp
   from reading a row this capture did not fill. The arguments are expanded several times, so they
   must have no side effects. */
#define CHECK_LINE(lines, n, i, text) \
  do {                                        \
    CHECK((i) < (n));                         \
    if ((i) < (n) && strcmp((lines)[i], (text)) != 0) { \
      fprintf(stderr, "%s:%d: line %d is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, (int)(i), (lines)[i], (text)); \
      ++failures;                             \
    }                                         \
  } while (0)

/* Shared by the captures: capture_end fills it from row 0, and rows from the returned count on
   still hold text of earlier captures. */
static char lines[256][256];

static void creation_for_absent_identifiers_fails(void) {
  capture_t c;
  ZHidDevice *device;
  int n;
  capture_begin(&c);
  device = initDevice(0x0001, 0x0002, 0xABCD, 0xFF77);
  n = capture_end(&c, lines, 256);
  CHECK(device == NULL);
  /* Both lines appear although NULL comes back: the object is constructed, fails to find its
     device and is destroyed within the one call. */
  CHECK(n == 2);
  CHECK_LINE(lines, n, 0, "+USBDevice");
  CHECK_LINE(lines, n, 1, "~USBDevice");

  capture_begin(&c);
  device = initDevice3("\\\\?\\hid#vid_0001&pid_0002#none");
  n = capture_end(&c, lines, 256);
  CHECK(device == NULL);
  CHECK(n == 2);

  /* On NULL, destroying counts as success and sending as failure, and neither prints a line. */
  capture_begin(&c);
  CHECK(destroyDevice(NULL));
  CHECK(sendFeature(NULL, (const uint8_t *)"x", 1) == false);
  n = capture_end(&c, lines, 256);
  CHECK(n == 0);
}

static void listing_gives_well_formed_records(void) {
  ZHidInfo records[16];
  ZHidInfo *list = records;
  /* The start value 0xFFFF lets the check below tell that the call wrote count. */
  uint16_t count = 0xFFFF, shown, i;
  capture_t c;
  int n;
  /* A nonzero fill, so that a terminator found in the path or name was written by the call and not
     left from a cleared buffer. */
  memset(records, 0xEE, sizeof records);
  capture_begin(&c);
  CHECK(getSystemHid(&list, 16, &count));
  n = capture_end(&c, lines, 256);
  CHECK(count != 0xFFFF);
  /* count may exceed the 16 records offered, so only the filled ones are examined. */
  shown = count < 16 ? count : 16;
  /* The listing prints one line per interface and a closing size line, or nothing when there are
     none: 3 interfaces give 4 lines. */
  CHECK(n == (count ? count + 1 : 0));
  for (i = 0; i < shown; ++i) {
    char expected[512];
    const ZHidInfo *r = &records[i];
    CHECK(memchr(r->devicePath, 0, sizeof r->devicePath) != NULL);
    CHECK(memchr(r->deviceName, 0, sizeof r->deviceName) != NULL);
    CHECK(strncmp(r->devicePath, "\\\\?\\", 4) == 0);
    /* The listing line of each record, in the stream's decimal base. */
    snprintf(expected, sizeof expected, "%s %s %u %u %u %u %u%u", r->devicePath, r->deviceName,
             r->vendorID, r->productID, r->usage, r->usagePage, (unsigned)(i + 1),
             r->featureReportByteLength);
    CHECK_LINE(lines, n, i, expected);
  }
  if (count) {
    char size[64];
    /* Two numbers stand side by side without a space, 262 and then count times 262: two interfaces
       give "size 262524". */
    snprintf(size, sizeof size, "size 262%u", (unsigned)count * 262u);
    CHECK_LINE(lines, n, count, size);
  }

  /* With no list and capacity 0 the call must still succeed. */
  capture_begin(&c);
  CHECK(getSystemHid(NULL, 0, &count));
  capture_end(&c, lines, 256);
}

/* Strings and layouts of the listed interfaces agree with their records; nothing prints. */
static void listed_paths_give_strings_and_layouts(void) {
  ZHidInfo records[16];
  ZHidInfo *list = records;
  uint16_t count = 0, i;
  capture_t c;
  int n;
  capture_begin(&c);
  CHECK(getSystemHid(&list, 16, &count));
  capture_end(&c, lines, 256);
  /* This capture stays open over the loop and the failing calls below, so the count of 3 at the
     end also proves that the string and layout calls print nothing. */
  capture_begin(&c);
  for (i = 0; i < count && i < 16; ++i) {
    char product[ZHID_STRING_CAPACITY];
    ZHidLayout layout = {0};
    /* size goes in before the call and is checked again after it. */
    layout.size = sizeof layout;
    CHECK(getPathString(records[i].devicePath, ZHID_STRING_PRODUCT, product, sizeof product));
    /* Names of 64 characters or more are left out of the comparison. */
    if (strlen(records[i].deviceName) < 64) CHECK(strcmp(product, records[i].deviceName) == 0);
    CHECK(getPathLayout(records[i].devicePath, &layout));
    CHECK(layout.size == sizeof layout);
    CHECK(layout.usage == records[i].usage && layout.usagePage == records[i].usagePage);
    CHECK(layout.featureReportByteLength == records[i].featureReportByteLength);
    CHECK(layout.inputReportIdCount <= 256);
  }
  {
    /* text starts non-empty so that the check below shows the failed call emptied it. */
    char text[8] = "x";
    ZHidLayout small = {0};
    small.size = sizeof small - 1;
    CHECK(!getPathString("\\\\?\\hid#none", ZHID_STRING_SERIAL, text, sizeof text));
    CHECK(text[0] == 0);
    CHECK(!getPathLayout("\\\\?\\hid#none", &small));
    CHECK(!getDeviceLayout(NULL, &small));
    CHECK(openDevice("\\\\?\\hid#none") == NULL);
  }
  n = capture_end(&c, lines, 256);
  CHECK(n == 3); /* openDevice's alone */
  CHECK_LINE(lines, n, 0, "+USBDevice");
  CHECK_LINE(lines, n, 1, "error : CreateFile ");
  CHECK_LINE(lines, n, 2, "~USBDevice");
}

static void raw_handle_on_a_missing_path_prints_its_error_code(void) {
  capture_t c;
  ZHidRawHandle handle;
  int n;
  capture_begin(&c);
  handle = initDevice4("\\\\?\\hid#vid_0001&pid_0002#none#{4d1e55b2-f16f-11cf-88cb-001111000030}");
  n = capture_end(&c, lines, 256);
  CHECK(handle == NULL);
  CHECK(n == 1);
  CHECK_LINE(lines, n, 0, "[Error] CreateFile code:2");
  /* 2 is the Windows code for a file that is not found, the same number as in the printed line. */
  CHECK(getLastErrorCode() == 2);
}

static void timed_read_and_error_text_from_c(void) {
  char text[8];
  uint8_t buffer[9];
  /* 77 is a marker: a read refused for its NULL device must leave the count untouched. */
  uint32_t read = 77, length;
  CHECK(readDataTimeout(NULL, buffer, sizeof buffer, &read, 10) == ZHID_READ_FAILED);
  CHECK(read == 77);
  CHECK(getLastErrorCode() == ZHID_ERROR_NULL_POINTER);
  /* The result is the length of the full message, 27, while the 8-byte buffer receives 7
     characters and the terminator. */
  length = getLastErrorText(text, sizeof text);
  CHECK(length == strlen("A required pointer is null."));
  CHECK(strcmp(text, "A requi") == 0);
}

int main(void) {
  creation_for_absent_identifiers_fails();
  listing_gives_well_formed_records();
  raw_handle_on_a_missing_path_prints_its_error_code();
  timed_read_and_error_text_from_c();
  listed_paths_give_strings_and_layouts();
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
