/* A stand-in for zhid.dll on Linux, built against the very header zhid.py declares, so
 * that zhid.py's layer runs through ctypes for real: one device (7A10:0001 at path
 * "stub-path") that stores what it is sent and gives it back, a listing of two records,
 * the thread's last error as the library keeps it. stub_calls() counts the calls of each
 * export, so the test knows every declaration was used. */
#include <stdio.h>
#include <string.h>
#include <zhid/zhid.h>

static struct ZHidDevice {
  int open;
} device;
static uint8_t feature[7], pending[2048];
static uint32_t pendingLength;
static uint32_t lastCode;
static const char *lastText = "";
static ZHidConsoleSink sink;
static void *sinkContext;
static char calls[4096] = " ";

static void called(const char *name) {
  char word[64];
  snprintf(word, sizeof word, " %s ", name);
  if (!strstr(calls, word)) snprintf(calls + strlen(calls), sizeof calls - strlen(calls), "%s ", name);
}
const char *stub_calls(void) { return calls; }

static void line(const char *text) {
  if (sink) sink(text, (uint32_t)strlen(text), sinkContext);
}
static bool fail(uint32_t code, const char *text) {
  lastCode = code;
  lastText = text;
  return false;
}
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
static bool valid(ZHidDevice *d) { return d == &device && device.open ? true : fail(ZHID_ERROR_NULL_POINTER, "null device"); }
static void keep(const uint8_t *data, uint32_t length) {
  pendingLength = length < sizeof pending ? length : sizeof pending;
  memcpy(pending, data, pendingLength);
}

ZHidDevice *initDevice(uint16_t v, uint16_t p, uint16_t u, uint16_t page) {
  called("initDevice");
  return opened(v == 0x7A10 && p == 1 && u == 1 && page == 0xFF00);
}
ZHidDevice *initDevice2(uint16_t v, uint16_t p, uint16_t u, uint16_t page, uint16_t f) {
  called("initDevice2");
  return opened(v == 0x7A10 && p == 1 && u == 1 && page == 0xFF00 && f == 8);
}
ZHidDevice *initDevice3(const char *path) { called("initDevice3"); return opened(path && !strcmp(path, "stub-path")); }
ZHidDevice *openDevice(const char *path) { called("openDevice"); return opened(path && !strcmp(path, "stub-path")); }
bool destroyDevice(ZHidDevice *d) {
  called("destroyDevice");
  if (d == &device) device.open = 0;
  return true;
}
bool sendFeature(ZHidDevice *d, const uint8_t *data, uint32_t length) {
  called("sendFeature");
  if (!valid(d)) return false;
  if (length >= 8) return fail(ZHID_ERROR_BAD_LENGTH, "too long");
  memset(feature, 0, sizeof feature);
  memcpy(feature, data, length);
  return true;
}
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
  pendingLength = 0;
  return true;
}
int readDataTimeout(ZHidDevice *d, uint8_t *buffer, uint32_t length, uint32_t *read, uint32_t timeoutMs) {
  called("readDataTimeout");
  if (!valid(d)) return ZHID_READ_FAILED;
  if (!pendingLength) {
    *read = 0;
    return timeoutMs == 0xFFFFFFFFu ? (fail(ZHID_ERROR_TIMEOUT, "would block"), ZHID_READ_FAILED) : ZHID_READ_TIMEOUT;
  }
  *read = pendingLength < length ? pendingLength : length;
  memcpy(buffer, pending, *read);
  pendingLength = 0;
  return ZHID_READ_DATA;
}
bool sendOutputReport(ZHidDevice *d, uint8_t id, const uint8_t *data, uint32_t length) {
  called("sendOutputReport");
  if (!valid(d)) return false;
  pending[0] = id;
  memcpy(pending + 1, data, length);
  pendingLength = length + 1;
  return true;
}
bool readInputReport(ZHidDevice *d, uint8_t id, uint8_t *destination, uint32_t length) {
  called("readInputReport");
  if (!valid(d) || pending[0] != id || length < pendingLength) return fail(ZHID_ERROR_BAD_LENGTH, "no such report");
  memcpy(destination, pending, pendingLength);
  return true;
}
ZHidRawHandle initDevice4(const char *path) { called("initDevice4"); return path && !strcmp(path, "stub-path") ? (void *)&device : NULL; }
bool sendFeature1(ZHidRawHandle h, uint8_t *report, uint32_t length) {
  called("sendFeature1");
  return h == &device && length == 8 ? (memcpy(feature, report + 1, 7), true) : false;
}
bool readFeature1(ZHidRawHandle h, uint8_t *report, uint32_t length) {
  called("readFeature1");
  return h == &device && length == 8 ? (memcpy(report + 1, feature, 7), true) : false;
}
bool getSystemHid(ZHidInfo **list, uint16_t capacity, uint16_t *count) {
  called("getSystemHid");
  static const ZHidInfo records[2] = {
      {0x7A10, 0x0001, 0x0100, "stub-path", "zhid demo keypad", 0x0001, 0xFF00, 8},
      {0x7A10, 0x0002, 0x0210, "stub-path-2", "zhid demo sensor", 0x0002, 0xFF00, 9}};
  if (!count) return false;
  *count = 2;
  memcpy(*list, records, sizeof(ZHidInfo) * (capacity < 2 ? capacity : 2));
  return true;
}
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
bool readDataByReportId(ZHidDevice *d, uint8_t id, uint8_t *destination, uint32_t length, uint32_t *read) {
  called("readDataByReportId");
  if (!valid(d) || pending[0] != id) return fail(ZHID_ERROR_NOT_FOUND, "no such report");
  memcpy(destination, pending + 1, length);
  *read = length + 1;
  return true;
}
bool writeDataByPackage(ZHidDevice *d, uint8_t id, const uint8_t *data, uint32_t total, uint32_t packetSize) {
  called("writeDataByPackage");
  return packetSize ? frame(d, id, data, total) : fail(ZHID_ERROR_BAD_LENGTH, "packet size 0");
}
bool readDataByPackage(ZHidDevice *d, uint8_t id, uint8_t *destination, uint32_t packetSize, uint32_t count) {
  called("readDataByPackage");
  if (!valid(d) || pending[0] != id) return fail(ZHID_ERROR_NOT_FOUND, "no such report");
  memset(destination, 0, packetSize * count);
  memcpy(destination, pending + 1, pendingLength - 1 < packetSize * count ? pendingLength - 1 : packetSize * count);
  return true;
}
static bool text(int which, char *buffer, uint32_t capacity) {
  const char *s = which == ZHID_STRING_MANUFACTURER ? "zhid \xE4\xB8\xAD" : which == ZHID_STRING_PRODUCT ? "zhid demo keypad" : "";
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
  return path && !strcmp(path, "stub-path") ? text(which, buffer, capacity) : fail(2, "The system cannot find the file specified.");
}
static bool layout(ZHidLayout *l) {
  if (l->size < sizeof *l) return fail(ZHID_ERROR_BAD_LENGTH, "size");
  memset(l, 0, sizeof *l);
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
ZHidWatch *watchDevices(const ZHidWatchFilter *filter, uint32_t flags, ZHidWatchCallback callback, void *context) {
  called("watchDevices");
  ZHidInfo records[2], *list = records;
  uint16_t count;
  if (!callback) return (fail(ZHID_ERROR_NULL_POINTER, "null callback"), NULL);
  watch.on = 1;
  getSystemHid(&list, 2, &count);
  for (int i = 0; i < 2 && (flags & ZHID_WATCH_PRESENT_FIRST); i++)
    if (!filter || !filter->productID || filter->productID == records[i].productID)
      callback(&watch, ZHID_WATCH_ARRIVAL, &records[i], records[i].devicePath, context);
  return &watch;
}
bool unwatchDevices(ZHidWatch *w) {
  called("unwatchDevices");
  return w == &watch && watch.on ? (watch.on = 0, true) : fail(ZHID_ERROR_NULL_POINTER, "no watch");
}
bool isDevicePresent(ZHidDevice *d) { called("isDevicePresent"); return valid(d); }
void setConsoleSink(ZHidConsoleSink s, void *context) {
  called("setConsoleSink");
  sink = s;
  sinkContext = context;
}
uint32_t getLastErrorCode(void) { called("getLastErrorCode"); return lastCode; }
uint32_t getLastErrorText(char *buffer, uint32_t capacity) {
  called("getLastErrorText");
  if (buffer && capacity) snprintf(buffer, capacity, "%s", lastText);
  return (uint32_t)strlen(lastText);
}
