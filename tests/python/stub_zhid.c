/* A stand-in for zhid.dll on Linux, built against the very header zhid.py declares, so
 * that zhid.py's layer runs through ctypes for real: one device (7A10:0001 at path
 * "stub-path") that stores what it is sent and gives it back, a listing of two records,
 * the thread's last error as the library keeps it. stub_calls() counts the calls of each
 * export, so the test knows every declaration was used. */
#include <stdio.h>
#include <string.h>
#include <zhid/zhid.h>

/* Implements the flat interface in memory. The openers compare identifiers or a path and hand out
   the address of one static device, and calls on a device go through valid(), which wants that
   address and the open mark. Feature data rests in feature; output writes land in pending and come
   back through the input reads, so the device acts as a loopback with room for one report.
   Failures pass through fail(), which sets the code and text that getLastErrorCode and
   getLastErrorText return; a success leaves them as they were. The path variants share helpers
   with the device variants but need no open device. */
static struct ZHidDevice {
  int open;
} device;
/* feature holds the 7 payload bytes of an 8-byte report, without the ID byte. pending holds one
   report, and a new write replaces it; writers that take an ID put it in pending[0] and the
   payload behind it, while writeData and writeDataTimeout store the bytes as given. */
static uint8_t feature[7], pending[2048];
/* 0 means nothing is pending. The ID byte is counted when the writer stored one. */
static uint32_t pendingLength;
static uint32_t lastCode;
/* Only the pointer is kept, so the text passed to fail() must outlive the call; the callers here
   pass string literals. */
static const char *lastText = "";
static ZHidConsoleSink sink;
static void *sinkContext;
/* Starts with a space so that a name has one on both sides, which the search in called() relies
   on. */
static char calls[4096] = " ";

/* Records a name once, however often it is called. The spaces around the word keep one name from
   matching inside a longer one: with " initDevice2 " recorded, " initDevice " is not found and is
   still added. */
static void called(const char *name) {
  char word[64];
  snprintf(word, sizeof word, " %s ", name);
  if (!strstr(calls, word)) snprintf(calls + strlen(calls), sizeof calls - strlen(calls), "%s ", name);
}
const char *stub_calls(void) { return calls; }

/* Passes a console line to the sink, with its length excluding the terminator; without a sink the
   line is dropped. */
static void line(const char *text) {
  if (sink) sink(text, (uint32_t)strlen(text), sinkContext);
}
/* Returns false so that bool exports can record an error and return in one statement. Exports with
   another result type use it in a comma expression and supply their own value after it. */
static bool fail(uint32_t code, const char *text) {
  lastCode = code;
  lastText = text;
  return false;
}
/* Prints the constructor line first and, on a miss, the destructor line too, as a failed creation
   does in the library. Opening twice gives the same pointer, so one destroyDevice closes it for
   both holders. */
static ZHidDevice *opened(bool found) {
  line("+USBDevice");
  if (!found) {
    line("~USBDevice");
    fail(ZHID_ERROR_NOT_FOUND, "no present interface matched");
    return NULL;
  }
  device.open = 1;
  return &device;
}
/* A device that has been destroyed is refused with the same error as a null one, because
   destroyDevice clears open. */
static bool valid(ZHidDevice *d) { return d == &device && device.open ? true : fail(ZHID_ERROR_NULL_POINTER, "null device"); }
/* Stores raw bytes with no ID in front, cut to the 2048 bytes of pending. */
static void keep(const uint8_t *data, uint32_t length) {
  pendingLength = length < sizeof pending ? length : sizeof pending;
  memcpy(pending, data, pendingLength);
}

ZHidDevice *initDevice(uint16_t v, uint16_t p, uint16_t u, uint16_t page) {
  called("initDevice");
  return opened(v == 0x7A10 && p == 1 && u == 1 && page == 0xFF00);
}
/* f is the feature report length including the ID byte: 8 for the 7 bytes kept in feature. */
ZHidDevice *initDevice2(uint16_t v, uint16_t p, uint16_t u, uint16_t page, uint16_t f) {
  called("initDevice2");
  return opened(v == 0x7A10 && p == 1 && u == 1 && page == 0xFF00 && f == 8);
}
ZHidDevice *initDevice3(const char *path) { called("initDevice3"); return opened(path && !strcmp(path, "stub-path")); }
ZHidDevice *openDevice(const char *path) { called("openDevice"); return opened(path && !strcmp(path, "stub-path")); }
/* Succeeds for any pointer, NULL included, but only the stub's own device is marked closed. */
bool destroyDevice(ZHidDevice *d) {
  called("destroyDevice");
  if (d == &device) device.open = 0;
  return true;
}
bool sendFeature(ZHidDevice *d, const uint8_t *data, uint32_t length) {
  called("sendFeature");
  if (!valid(d)) return false;
  /* The report is 8 bytes with its ID, which leaves at most 7 for data. */
  if (length >= 8) return fail(ZHID_ERROR_BAD_LENGTH, "too long");
  /* Cleared first so that a short send leaves no older bytes: after 3 bytes, a read gives those 3
     and four zeros. */
  memset(feature, 0, sizeof feature);
  memcpy(feature, data, length);
  return true;
}
/* No capacity is passed, so destination must have room for the 7 bytes copied on success. */
bool readFeature(ZHidDevice *d, uint8_t *destination, uint32_t *length) {
  called("readFeature");
  if (!valid(d)) return false;
  memcpy(destination, feature, sizeof feature);
  *length = sizeof feature;
  return true;
}
bool writeData(ZHidDevice *d, const uint8_t *data, uint32_t length, uint32_t *written) {
  called("writeData");
  if (!valid(d)) return false;
  keep(data, length);
  *written = length;
  return true;
}
bool readData(ZHidDevice *d, uint8_t *buffer, uint32_t length, uint32_t *read) {
  called("readData");
  if (!valid(d) || !pendingLength) return fail(ZHID_ERROR_TIMEOUT, "nothing pending");
  *read = pendingLength < length ? pendingLength : length;
  memcpy(buffer, pending, *read);
  /* The whole report is consumed even if the buffer took only part: with 10 bytes pending and a
     length of 4, 4 are returned and the other 6 are gone. */
  pendingLength = 0;
  return true;
}
int readDataTimeout(ZHidDevice *d, uint8_t *buffer, uint32_t length, uint32_t *read, uint32_t timeoutMs) {
  called("readDataTimeout");
  if (!valid(d)) return ZHID_READ_FAILED;
  if (!pendingLength) {
    *read = 0;
    /* Nothing can arrive while the call runs, so it never sleeps. A finite timeout is reported at
       once and leaves the last error alone; the endless wait, 0xFFFFFFFF, could not end and is
       turned into a failure. */
    return timeoutMs == 0xFFFFFFFFu ? (fail(ZHID_ERROR_TIMEOUT, "would block"), ZHID_READ_FAILED) : ZHID_READ_TIMEOUT;
  }
  *read = pendingLength < length ? pendingLength : length;
  memcpy(buffer, pending, *read);
  pendingLength = 0;
  return ZHID_READ_DATA;
}
/* A timed write of more than 64 bytes is never taken: the timeout. */
int writeDataTimeout(ZHidDevice *d, const uint8_t *data, uint32_t length, uint32_t *written, uint32_t timeoutMs) {
  called("writeDataTimeout");
  (void)timeoutMs;
  if (!valid(d)) return ZHID_READ_FAILED;
  /* The comma expression sets written and the last error, then yields the timeout, so here a
     timeout does come with an error code. A length of exactly 64 is still taken. */
  if (length > 64) return (*written = 0, fail(ZHID_ERROR_TIMEOUT, "not taken"), ZHID_READ_TIMEOUT);
  keep(data, length);
  *written = length;
  return ZHID_READ_DATA;
}
int writeDataByReportIdTimeout(ZHidDevice *d, uint8_t id, const uint8_t *data, uint32_t length, uint32_t *written,
                               uint32_t timeoutMs) {
  called("writeDataByReportIdTimeout");
  (void)timeoutMs;
  if (!valid(d)) return ZHID_READ_FAILED;
  if (length > 64) return (*written = 0, fail(ZHID_ERROR_TIMEOUT, "not taken"), ZHID_READ_TIMEOUT);
  /* The ID goes in front of the data and counts as written: 64 data bytes give 65. */
  pending[0] = id;
  memcpy(pending + 1, data, length);
  pendingLength = length + 1;
  *written = length + 1;
  return ZHID_READ_DATA;
}
bool sendOutputReport(ZHidDevice *d, uint8_t id, const uint8_t *data, uint32_t length) {
  called("sendOutputReport");
  if (!valid(d)) return false;
  pending[0] = id;
  memcpy(pending + 1, data, length);
  /* The report keeps its given length plus the ID byte; writeOutputReport, by contrast, pads to
     the full report. */
  pendingLength = length + 1;
  return true;
}
/* Copies the stored report with its ID byte and does not consume it, so the same report can be
   fetched again. */
bool readInputReport(ZHidDevice *d, uint8_t id, uint8_t *destination, uint32_t length) {
  called("readInputReport");
  if (!valid(d) || pending[0] != id || length < pendingLength) return fail(ZHID_ERROR_BAD_LENGTH, "no such report");
  memcpy(destination, pending, pendingLength);
  return true;
}
/* The raw handle is the device's address, but this call neither marks the device open nor prints a
   line. The two functions that take the handle therefore compare the address and do not use
   valid(). */
ZHidRawHandle initDevice4(const char *path) { called("initDevice4"); return path && !strcmp(path, "stub-path") ? (void *)&device : NULL; }
bool sendFeature1(ZHidRawHandle h, uint8_t *report, uint32_t length) {
  called("sendFeature1");
  /* length must be the full 8 bytes. Byte 0 is the report ID, so the payload starts at report + 1;
     a refusal records no error. */
  return h == &device && length == 8 ? (memcpy(feature, report + 1, 7), true) : false;
}
bool readFeature1(ZHidRawHandle h, uint8_t *report, uint32_t length) {
  called("readFeature1");
  /* Fills bytes 1 to 7 and leaves the ID byte in report[0] as the caller set it. */
  return h == &device && length == 8 ? (memcpy(report + 1, feature, 7), true) : false;
}
bool getSystemHid(ZHidInfo **list, uint16_t capacity, uint16_t *count) {
  called("getSystemHid");
  static const ZHidInfo records[2] = {
      {0x7A10, 0x0001, 0x0100, "stub-path", "zhid demo keypad", 0x0001, 0xFF00, 8},
      {0x7A10, 0x0002, 0x0210, "stub-path-2", "zhid demo sensor", 0x0002, 0xFF00, 9}};
  /* This refusal leaves the last error unchanged. */
  if (!count) return false;
  *count = 2;
  /* count tells how many records exist, not how many were copied: a capacity of 1 gives one record
     and a count of 2. */
  memcpy(*list, records, sizeof(ZHidInfo) * (capacity < 2 ? capacity : 2));
  return true;
}
/* Stores a report as ID byte plus data for both writeDataByReportId and writeDataByPackage; the
   data is kept at its own length, without padding. */
static bool frame(ZHidDevice *d, uint8_t id, const uint8_t *data, uint32_t length) {
  if (!valid(d)) return false;
  pending[0] = id;
  memcpy(pending + 1, data, length);
  pendingLength = length + 1;
  return true;
}
bool writeDataByReportId(ZHidDevice *d, uint8_t id, const uint8_t *data, uint32_t length, uint32_t *written) {
  called("writeDataByReportId");
  return frame(d, id, data, length) ? (*written = length + 1, true) : false;
}
/* The ID must match the first stored byte. The payload is copied without it, yet read counts it: a
   length of 7 copies 7 bytes and reports 8. The report stays pending. */
bool readDataByReportId(ZHidDevice *d, uint8_t id, uint8_t *destination, uint32_t length, uint32_t *read) {
  called("readDataByReportId");
  if (!valid(d) || pending[0] != id) return fail(ZHID_ERROR_NOT_FOUND, "no such report");
  memcpy(destination, pending + 1, length);
  *read = length + 1;
  return true;
}
/* The data is kept as one piece whatever the packet size, which only has to be nonzero. */
bool writeDataByPackage(ZHidDevice *d, uint8_t id, const uint8_t *data, uint32_t total, uint32_t packetSize) {
  called("writeDataByPackage");
  return packetSize ? frame(d, id, data, total) : fail(ZHID_ERROR_BAD_LENGTH, "packet size 0");
}
bool readDataByPackage(ZHidDevice *d, uint8_t id, uint8_t *destination, uint32_t packetSize, uint32_t count) {
  called("readDataByPackage");
  if (!valid(d) || pending[0] != id) return fail(ZHID_ERROR_NOT_FOUND, "no such report");
  /* Space beyond the stored payload reads as zero. With 10 bytes written and 2 packets of 8 asked
     for, 16 bytes are cleared and 10 copied, leaving 6 zeros at the end. */
  memset(destination, 0, packetSize * count);
  memcpy(destination, pending + 1, pendingLength - 1 < packetSize * count ? pendingLength - 1 : packetSize * count);
  return true;
}
static bool text(int which, char *buffer, uint32_t capacity) {
  /* The manufacturer ends in a three-byte UTF-8 character, so a caller that counts characters
     instead of bytes falls short: it needs 5 + 3 + 1 = 9 bytes. */
  const char *s = which == ZHID_STRING_MANUFACTURER ? "zhid \xE4\xB8\xAD" : which == ZHID_STRING_PRODUCT ? "zhid demo keypad" : "";
  /* Tested before the capacity, so an unknown selector gives the argument error even with a tiny
     buffer. */
  if (which < 1 || which > 3) return fail(ZHID_ERROR_BAD_ARGUMENT, "unknown string");
  if (strlen(s) + 1 > capacity) return fail(ZHID_ERROR_BAD_LENGTH, "too small");
  strcpy(buffer, s);
  return true;
}
bool getDeviceString(ZHidDevice *d, int which, char *buffer, uint32_t capacity) {
  called("getDeviceString");
  return valid(d) && text(which, buffer, capacity);
}
bool getPathString(const char *path, int which, char *buffer, uint32_t capacity) {
  called("getPathString");
  /* 2 is the Windows code for a file that is not found, given with the system's wording for it. */
  return path && !strcmp(path, "stub-path") ? text(which, buffer, capacity) : fail(2, "The system cannot find the file specified.");
}
/* size works both ways: the caller sets it to the room it has, and the stub answers with the size
   it filled. A larger value is accepted, a smaller one is refused before anything is written. */
static bool layout(ZHidLayout *l) {
  if (l->size < sizeof *l) return fail(ZHID_ERROR_BAD_LENGTH, "size");
  memset(l, 0, sizeof *l);
  /* Set again because the memset has just cleared it. */
  l->size = sizeof *l;
  l->usage = 1;
  l->usagePage = 0xFF00;
  l->inputReportByteLength = l->outputReportByteLength = l->featureReportByteLength = 8;
  l->outputReportIdCount = 1;
  l->outputReportIds[0] = 2;
  return true;
}
bool getDeviceLayout(ZHidDevice *d, ZHidLayout *l) { called("getDeviceLayout"); return valid(d) && layout(l); }
bool getPathLayout(const char *path, ZHidLayout *l) {
  called("getPathLayout");
  return path && !strcmp(path, "stub-path") ? layout(l) : fail(2, "The system cannot find the file specified.");
}
uint32_t getLibraryVersion(void) { called("getLibraryVersion"); return ZHID_VERSION; }
const char *getLibraryVersionString(void) { called("getLibraryVersionString"); return ZHID_VERSION_STRING; }
static struct ZHidWatch {
  int on;
} watch;
/* There is one watch, and no events follow later: the callbacks come from inside this call, on the
   caller's thread, before the handle is returned. The filter is judged by productID alone, and a
   null filter or a productID of 0 lets both records through. */
ZHidWatch *watchDevices(const ZHidWatchFilter *filter, uint32_t flags, ZHidWatchCallback callback, void *context) {
  called("watchDevices");
  ZHidInfo records[2], *list = records;
  uint16_t count;
  if (!callback) return (fail(ZHID_ERROR_NULL_POINTER, "null callback"), NULL);
  /* Switched on before the callbacks, which receive this same watch. */
  watch.on = 1;
  /* Goes through the export itself, so getSystemHid also appears among the recorded calls. */
  getSystemHid(&list, 2, &count);
  /* The flag is part of the loop condition: without ZHID_WATCH_PRESENT_FIRST no callback is made. */
  for (int i = 0; i < 2 && (flags & ZHID_WATCH_PRESENT_FIRST); i++)
    if (!filter || !filter->productID || filter->productID == records[i].productID)
      callback(&watch, ZHID_WATCH_ARRIVAL, &records[i], records[i].devicePath, context);
  return &watch;
}
bool unwatchDevices(ZHidWatch *w) {
  called("unwatchDevices");
  /* Ends the watch only while it is on, so a second call for the same watch fails. */
  return w == &watch && watch.on ? (watch.on = 0, true) : fail(ZHID_ERROR_NULL_POINTER, "no watch");
}
bool isDevicePresent(ZHidDevice *d) { called("isDevicePresent"); return valid(d); }
void setConsoleSink(ZHidConsoleSink s, void *context) {
  called("setConsoleSink");
  sink = s;
  sinkContext = context;
}
uint32_t getLastErrorCode(void) { called("getLastErrorCode"); return lastCode; }
/* Returns the full length without the terminator even if the copy was cut or no buffer was given,
   so a caller can ask for the size first: "null device" gives 11. */
uint32_t getLastErrorText(char *buffer, uint32_t capacity) {
  called("getLastErrorText");
  if (buffer && capacity) snprintf(buffer, capacity, "%s", lastText);
  return (uint32_t)strlen(lastText);
}

/* Reports of any ID: the one device has input, output and feature report 2, 8 bytes each
 * with the ID byte; a value of usage 0x10 in byte 1 and buttons 1 to 8 in byte 2. */
static const uint8_t descriptor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0xC0};
/* Accepts ID 2 for the three report types and gives 8, ID byte included. On failure length is not
   written, so callers must test the result before using it. */
static bool lengthOf(uint8_t type, uint8_t id, uint32_t *length) {
  if (type > ZHID_REPORT_FEATURE || id != 2) return fail(ZHID_ERROR_NO_SUCH_REPORT, "no such report");
  *length = 8;
  return true;
}
/* Writes the needed length, 10, before it checks the capacity, so a caller refused for lack of
   room knows what to allocate. */
static bool giveDescriptor(uint8_t *buffer, uint32_t capacity, uint32_t *length) {
  *length = sizeof descriptor;
  if (capacity < sizeof descriptor) return fail(ZHID_ERROR_BAD_LENGTH, "too small");
  memcpy(buffer, descriptor, sizeof descriptor);
  return true;
}
bool getReportDescriptor(ZHidDevice *d, uint8_t *buffer, uint32_t capacity, uint32_t *length) {
  called("getReportDescriptor");
  return valid(d) && giveDescriptor(buffer, capacity, length);
}
bool getPathReportDescriptor(const char *path, uint8_t *buffer, uint32_t capacity, uint32_t *length) {
  called("getPathReportDescriptor");
  return path && !strcmp(path, "stub-path") ? giveDescriptor(buffer, capacity, length) : fail(2, "not found");
}
/* The count of 3 is given even when the capacity is too small. Only the first element's size is
   checked, so that is the one the caller must set; the loop writes size into all three. */
static bool giveReports(ZHidReport *reports, uint32_t capacity, uint32_t *count) {
  *count = 3;
  if (capacity < 3) return fail(ZHID_ERROR_BAD_LENGTH, "too small");
  if (reports[0].size != sizeof(ZHidReport)) return fail(ZHID_ERROR_BAD_LENGTH, "size");
  for (uint8_t type = 0; type < 3; type++) reports[type] = (ZHidReport){sizeof(ZHidReport), type, 2, 8, 2, 0};
  return true;
}
bool getReports(ZHidDevice *d, ZHidReport *reports, uint32_t capacity, uint32_t *count) {
  called("getReports");
  return valid(d) && giveReports(reports, capacity, count);
}
bool getPathReports(const char *path, ZHidReport *reports, uint32_t capacity, uint32_t *count) {
  called("getPathReports");
  return path && !strcmp(path, "stub-path") ? giveReports(reports, capacity, count) : fail(2, "not found");
}
/* Describes the one value field. As in giveReports, the count comes before the capacity check, and
   the caller's size is tested before the memset clears it. */
static bool giveFields(ZHidReportField *fields, uint32_t capacity, uint32_t *count) {
  *count = 1;
  if (capacity < 1) return fail(ZHID_ERROR_BAD_LENGTH, "too small");
  if (fields[0].size != sizeof(ZHidReportField)) return fail(ZHID_ERROR_BAD_LENGTH, "size");
  memset(fields, 0, sizeof *fields);
  fields[0].size = sizeof(ZHidReportField);
  fields[0].reportType = ZHID_REPORT_FEATURE;
  fields[0].reportId = 2;
  /* Bit 8 is the start of byte 1, just behind the ID byte, where getUsageValue and setUsageValue
     find the value. */
  fields[0].bitOffset = 8;
  fields[0].bitSize = 8;
  fields[0].usagePage = 0xFF00;
  fields[0].usageMinimum = fields[0].usageMaximum = 0x10;
  /* A negative minimum makes the field signed, in keeping with the int8_t cast in getUsageValue. */
  fields[0].logicalMinimum = -128;
  /* Says how many entries of path are filled: the single application collection set below. */
  fields[0].collectionDepth = 1;
  fields[0].path[0] = (ZHidCollection){ZHID_COLLECTION_APPLICATION, 0xFF00, 1};
  return true;
}
bool getReportFields(ZHidDevice *d, ZHidReportField *fields, uint32_t capacity, uint32_t *count) {
  called("getReportFields");
  return valid(d) && giveFields(fields, capacity, count);
}
bool getPathReportFields(const char *path, ZHidReportField *fields, uint32_t capacity, uint32_t *count) {
  called("getPathReportFields");
  return path && !strcmp(path, "stub-path") ? giveFields(fields, capacity, count) : fail(2, "not found");
}
bool getReportLength(ZHidDevice *d, uint8_t type, uint8_t id, uint32_t *length) {
  called("getReportLength");
  return valid(d) && lengthOf(type, id, length);
}
bool setFeatureReport(ZHidDevice *d, uint8_t id, const uint8_t *data, uint32_t length) {
  called("setFeatureReport");
  uint32_t whole;
  /* The order matters: whole has a value only once lengthOf has succeeded. */
  if (!valid(d) || !lengthOf(ZHID_REPORT_FEATURE, id, &whole)) return false;
  /* whole - 1 is 7, exactly the size of feature, so this check also bounds the memcpy below. */
  if (length > whole - 1) return fail(ZHID_ERROR_BAD_LENGTH, "too long");
  memset(feature, 0, sizeof feature);
  memcpy(feature, data, length);
  return true;
}
bool getFeatureReport(ZHidDevice *d, uint8_t id, uint8_t *buffer, uint32_t capacity, uint32_t *length) {
  called("getFeatureReport");
  /* Passing length on to lengthOf means it already holds 8 when a small buffer is refused. */
  if (!valid(d) || !lengthOf(ZHID_REPORT_FEATURE, id, length)) return false;
  if (capacity < *length) return fail(ZHID_ERROR_BAD_LENGTH, "too small");
  buffer[0] = id;
  memcpy(buffer + 1, feature, sizeof feature);
  return true;
}
bool writeOutputReport(ZHidDevice *d, uint8_t id, const uint8_t *data, uint32_t length) {
  called("writeOutputReport");
  uint32_t whole;
  if (!valid(d) || !lengthOf(ZHID_REPORT_OUTPUT, id, &whole)) return false;
  if (length > whole - 1) return fail(ZHID_ERROR_BAD_LENGTH, "too long");
  /* Pads to the full report: 3 data bytes are stored as the ID, the 3 bytes and four zeros, and a
     read then returns 8 bytes. */
  memset(pending, 0, whole);
  pending[0] = id;
  memcpy(pending + 1, data, length);
  pendingLength = whole;
  return true;
}
int readReportTimeout(ZHidDevice *d, uint8_t *buffer, uint32_t capacity, uint8_t *id, uint32_t *length,
                      uint32_t timeoutMs) {
  called("readReportTimeout");
  (void)timeoutMs;
  if (!valid(d)) return ZHID_READ_FAILED;
  /* Does not wait, whatever the timeout, and leaves id and length untouched. */
  if (!pendingLength) return ZHID_READ_TIMEOUT;
  *id = pending[0];
  *length = pendingLength;
  /* A short buffer receives the first bytes, but the report is consumed and the call fails. length
     still gives the full size: a capacity of 4 against 8 pending bytes copies 4, sets length to 8
     and returns ZHID_READ_FAILED. */
  memcpy(buffer, pending, capacity < pendingLength ? capacity : pendingLength);
  pendingLength = 0;
  return capacity < *length ? (fail(ZHID_ERROR_BAD_LENGTH, "too small"), ZHID_READ_FAILED) : ZHID_READ_DATA;
}
bool initializeReport(ZHidDevice *d, uint8_t type, uint8_t id, uint8_t *buffer, uint32_t capacity,
                      uint32_t *length) {
  called("initializeReport");
  if (!valid(d) || !lengthOf(type, id, length)) return false;
  if (capacity < *length) return fail(ZHID_ERROR_BAD_LENGTH, "too small");
  /* Clears just the report's 8 bytes; a larger buffer keeps its remaining content. */
  memset(buffer, 0, *length);
  buffer[0] = id;
  return true;
}
/* Knows a single value, usage 0x10 on page 0xFF00, in any of the report types. The length test
   guarantees that the report[1] its callers use lies inside the buffer. */
static bool usageAt(uint8_t type, uint16_t page, uint16_t usage, uint32_t length) {
  return type <= ZHID_REPORT_FEATURE && page == 0xFF00 && usage == 0x10 && length >= 8 ? true
         : fail(ZHID_ERROR_NO_SUCH_REPORT, "no such usage");
}
/* Byte 1 is read as signed, so 0xFF gives -1 and 0x7F gives 127. */
bool getUsageValue(ZHidDevice *d, uint8_t type, uint16_t page, uint16_t collection, uint16_t usage,
                   const uint8_t *report, uint32_t length, int64_t *value) {
  called("getUsageValue");
  (void)collection;
  if (!valid(d) || !usageAt(type, page, usage, length)) return false;
  *value = (int8_t)report[1];
  return true;
}
bool setUsageValue(ZHidDevice *d, uint8_t type, uint16_t page, uint16_t collection, uint16_t usage, int64_t value,
                   uint8_t *report, uint32_t length) {
  called("setUsageValue");
  (void)collection;
  if (!valid(d) || !usageAt(type, page, usage, length)) return false;
  /* Keeps the low 8 bits: -1 is stored as 0xFF, which getUsageValue turns back into -1. */
  report[1] = (uint8_t)value;
  return true;
}
/* The scaled value is ten times the raw byte, taken as unsigned: 5 gives 50. */
bool getScaledUsageValue(ZHidDevice *d, uint8_t type, uint16_t page, uint16_t collection, uint16_t usage,
                         const uint8_t *report, uint32_t length, int32_t *value) {
  called("getScaledUsageValue");
  (void)collection;
  if (!valid(d) || !usageAt(type, page, usage, length)) return false;
  *value = report[1] * 10;
  return true;
}
bool setScaledUsageValue(ZHidDevice *d, uint8_t type, uint16_t page, uint16_t collection, uint16_t usage,
                         int32_t value, uint8_t *report, uint32_t length) {
  called("setScaledUsageValue");
  (void)collection;
  if (!valid(d) || !usageAt(type, page, usage, length)) return false;
  /* The reverse of the factor of ten, by integer division: 57 is stored as 5 and reads back as 50. */
  report[1] = (uint8_t)(value / 10);
  return true;
}
/* Byte 2 holds one bit per button, bit 0 for usage 1. The first pass counts the set bits so that
   count is known even when the capacity is too small; the second fills the list in ascending
   order. 0x05 gives a count of 2 and the usages 1 and 3. */
bool getUsages(ZHidDevice *d, uint8_t type, uint16_t page, uint16_t collection, const uint8_t *report,
               uint32_t length, uint16_t *usages, uint32_t capacity, uint32_t *count) {
  called("getUsages");
  (void)type;
  (void)collection;
  if (!valid(d) || page != 9 || length < 8) return fail(ZHID_ERROR_NO_SUCH_REPORT, "no buttons");
  *count = 0;
  for (uint16_t u = 1; u <= 8; u++)
    if (report[2] & (1u << (u - 1))) (*count)++;
  if (capacity < *count) return fail(ZHID_ERROR_BAD_LENGTH, "too small");
  for (uint16_t u = 1, i = 0; u <= 8; u++)
    if (report[2] & (1u << (u - 1))) usages[i++] = u;
  return true;
}
/* Sets or clears button bits for setUsages and unsetUsages, leaving the other bits alone. Setting
   1 and 8 in an empty byte gives 0x81, and unsetting 8 then gives 0x01. The list is applied in
   order, so usages ahead of an invalid one have already changed the report when the call fails. */
static bool turn(ZHidDevice *d, uint16_t page, const uint16_t *usages, uint32_t count, uint8_t *report,
                 uint32_t length, bool on) {
  if (!valid(d) || page != 9 || length < 8) return fail(ZHID_ERROR_NO_SUCH_REPORT, "no buttons");
  for (uint32_t i = 0; i < count; i++) {
    /* Checked before the shift, since usage 0 would shift by -1 and usage 9 falls outside the
       byte. */
    if (usages[i] < 1 || usages[i] > 8) return fail(ZHID_ERROR_NO_SUCH_REPORT, "no such button");
    if (on)
      report[2] |= (uint8_t)(1u << (usages[i] - 1));
    else
      report[2] &= (uint8_t) ~(1u << (usages[i] - 1));
  }
  return true;
}
bool setUsages(ZHidDevice *d, uint8_t type, uint16_t page, uint16_t collection, const uint16_t *usages,
               uint32_t count, uint8_t *report, uint32_t length) {
  called("setUsages");
  (void)type;
  (void)collection;
  return turn(d, page, usages, count, report, length, true);
}
bool unsetUsages(ZHidDevice *d, uint8_t type, uint16_t page, uint16_t collection, const uint16_t *usages,
                 uint32_t count, uint8_t *report, uint32_t length) {
  called("unsetUsages");
  (void)type;
  (void)collection;
  return turn(d, page, usages, count, report, length, false);
}
