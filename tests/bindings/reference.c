/* The C side of the bindings' tests: one walk through every flat export against the
 * standard device set, printing what each call gives. The C# and Pascal hosts make the
 * same calls through their bindings and must print the very same lines, the library's
 * own console lines among them (compare.sh). */
#include <zhid/zhid.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

/* With n zero the line is the bare label, so a layout without report IDs of some type still prints
   its line. */
static void bytes(const char *label, const uint8_t *data, uint32_t n) {
  uint32_t i;
  printf("%s", label);
  for (i = 0; i < n; ++i) printf(" %02x", data[i]);
  printf("\n");
}

/* Reads the last error, so it belongs directly after the call that failed, before another library
   call can replace it. */
static void error(const char *what) {
  char text[256];
  getLastErrorText(text, sizeof text);
  printf("%s: error %08x %s\n", what, (unsigned)getLastErrorCode(), text);
}

static void layout(const char *label, const ZHidLayout *l) {
  printf("%s %04x:%04x in %u out %u feature %u caps %u %u %u %u %u %u\n", label, l->usage,
         l->usagePage, l->inputReportByteLength, l->outputReportByteLength,
         l->featureReportByteLength, l->inputValueCaps, l->inputButtonCaps, l->outputValueCaps,
         l->outputButtonCaps, l->featureValueCaps, l->featureButtonCaps);
  bytes("  input ids", l->inputReportIds, l->inputReportIdCount);
  bytes("  output ids", l->outputReportIds, l->outputReportIdCount);
  bytes("  feature ids", l->featureReportIds, l->featureReportIdCount);
}

/* Asks the open device when there is one, else the path. A string that cannot be had prints
   nothing, so the line then shows fewer quoted strings and no placeholder. */
static void strings(const char *label, ZHidDevice *device, const char *path) {
  int which;
  printf("%s", label);
  for (which = ZHID_STRING_MANUFACTURER; which <= ZHID_STRING_SERIAL; ++which) {
    char text[ZHID_STRING_CAPACITY];
    if (device ? getDeviceString(device, which, text, sizeof text)
               : getPathString(path, which, text, sizeof text))
      printf(" \"%s\"", text);
  }
  printf("\n");
}

/* Filled once by listing() and read by pathOf() for the rest of the run. Both loops stop at 64 as
   well as at found, so they stay inside the array whatever count the library gives. */
static ZHidInfo records[64];
static uint16_t found;

/* The path of the first listed interface with this product ID, or an empty string when there is
   none. The pointer leads into records, so it holds as long as records is not filled again. */
static const char *pathOf(uint16_t productID) {
  uint16_t i;
  for (i = 0; i < found && i < 64; ++i)
    if (records[i].vendorID == 0x7A01 && records[i].productID == productID) return records[i].devicePath;
  return "";
}

static void listing(void) {
  ZHidInfo *list = records;
  uint16_t count, i;
  /* The sizes show whether a binding declares its structures as large as the C header does. */
  printf("sizes %u %u %u\n", (unsigned)sizeof(ZHidInfo), (unsigned)sizeof(ZHidLayout),
         (unsigned)sizeof(ZHidWatchFilter));
  printf("version %u %s\n", (unsigned)getLibraryVersion(), getLibraryVersionString());
  /* With no list and a capacity of 0 this call only counts. The second call fills records, and
     "listed 1" means that both gave the same number. */
  getSystemHid(NULL, 0, &count);
  getSystemHid(&list, 64, &found);
  printf("listed %u\n", found == count);
  for (i = 0; i < found && i < 64; ++i) {
    const ZHidInfo *r = &records[i];
    /* Other vendors' devices depend on the machine and would make the output differ from run to
       run. */
    if (r->vendorID != 0x7A01) continue;
    printf("record %04x:%04x %04x %04x:%04x %u %s \"%s\"\n", r->vendorID, r->productID,
           r->versionNumber, r->usage, r->usagePage, r->featureReportByteLength, r->devicePath,
           r->deviceName);
  }
}

static void paths(void) {
  char text[ZHID_STRING_CAPACITY];
  ZHidLayout l;
  memset(&l, 0, sizeof l);
  /* The size goes in before the call, telling the library which structure the caller holds; the
     rest starts as zeros. */
  l.size = sizeof l;
  strings("path strings", NULL, pathOf(0x0001));
  strings("path strings", NULL, pathOf(0x0003));
  if (getPathLayout(pathOf(0x0001), &l)) layout("path layout", &l);
  /* The failure is wanted here, for the sake of its error line; a success would print nothing. */
  if (!getPathString(pathOf(0x0001), 9, text, sizeof text)) error("string 9");
}

static void numbered(void) {
  ZHidDevice *device = initDevice(0x7A01, 0x0001, 0x0001, 0xFF00);
  uint8_t data[16], in[2048];
  uint32_t n, i;
  ZHidLayout l;
  if (!device) {
    error("initDevice");
    return;
  }
  strings("device strings", device, NULL);
  memset(&l, 0, sizeof l);
  l.size = sizeof l;
  if (getDeviceLayout(device, &l)) layout("device layout", &l);

  /* Bytes 01 to 10 in hexadecimal. The feature send below takes the first seven, 01 to 07, and the
     send of 8 after it is there to be refused. */
  for (i = 0; i < 16; ++i) data[i] = (uint8_t)(i + 1);
  if (sendFeature(device, data, 7) && readFeature(device, in, &n)) bytes("feature", in, n);
  if (!sendFeature(device, data, 8)) error("feature of 8");

  /* writeData takes the report ID as the first byte, so these 8 bytes are ID 2 and the payload 11
     to 17. */
  data[0] = 2;
  for (i = 1; i < 8; ++i) data[i] = (uint8_t)(0x10 + i);
  if (writeData(device, data, 8, &n)) printf("written %u\n", (unsigned)n);
  if (readData(device, in, 8, &n)) bytes("read", in, n);
  /* The report written above has been read by now, so this shows the result of a timed read with
     nothing more sent. */
  printf("timed read %d\n", readDataTimeout(device, in, 8, &n, 50));

  data[0] = 2;
  for (i = 1; i < 8; ++i) data[i] = (uint8_t)(0x50 + i);
  /* The count gets a printf of its own because C does not fix the order in which arguments are
     evaluated: in a single call, n could be read before the write has set it. */
  printf("timed write %d", writeDataTimeout(device, data, 8, &n, 0xFFFFFFFFu));
  printf(" %u\n", (unsigned)n);
  if (readData(device, in, 8, &n)) bytes("read back", in, n);
  /* The by-ID calls take the ID as an argument and the payload alone, 60 to 66. The read back asks
     for 8 bytes, since it gives the ID too. */
  for (i = 0; i < 7; ++i) data[i] = (uint8_t)(0x60 + i);
  printf("timed write by ID %d", writeDataByReportIdTimeout(device, 2, data, 7, &n, 1000));
  printf(" %u\n", (unsigned)n);
  if (readData(device, in, 8, &n)) bytes("read back", in, n);

  for (i = 0; i < 7; ++i) data[i] = (uint8_t)(0x20 + i);
  if (sendOutputReport(device, 2, data, 7) && readInputReport(device, 2, in, 8)) bytes("input", in, 8);
  /* Takes the looped-back output report off the input queue; left there, it would come before the
     one that the read by ID below waits for. */
  if (readDataTimeout(device, in, 8, &n, 0xFFFFFFFFu) == ZHID_READ_DATA) bytes("looped back", in, n);

  for (i = 0; i < 7; ++i) data[i] = (uint8_t)(0x30 + i);
  if (writeDataByReportId(device, 2, data, 7, &n)) printf("written by ID %u\n", (unsigned)n);
  if (readDataByReportId(device, 2, in, 7, &n)) {
    printf("read by ID %u\n", (unsigned)n);
    bytes("  payload", in, 7);
  }
  /* 14 bytes, 40 to 4d, in packages of 7 make two reports, so the read asks for 2 packages of 7
     and fills in with 14 bytes. */
  for (i = 0; i < 14; ++i) data[i] = (uint8_t)(0x40 + i);
  if (writeDataByPackage(device, 2, data, 14, 7) && readDataByPackage(device, 2, in, 7, 2))
    bytes("packages", in, 14);
  printf("present %d\n", isDevicePresent(device));
  destroyDevice(device);
}

static uint8_t descriptor[ZHID_DESCRIPTOR_CAPACITY], pathDescriptor[ZHID_DESCRIPTOR_CAPACITY];

/* The rebuilt descriptor, reports, fields and the by-ID and usage calls. */
static void reports(void) {
  ZHidDevice *device = initDevice(0x7A01, 0x0001, 0x0001, 0xFF00), *buttons;
  ZHidReport r[16];
  ZHidReportField f[32];
  uint32_t n, m, count, i;
  uint8_t buffer[64], report[64], id;
  const uint8_t payload[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  const uint8_t output[7] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87};
  const uint16_t on[3] = {1, 3, 16}, off[1] = {3};
  uint16_t usages[16];
  int64_t value;
  int32_t scaled;
  /* No error line here: numbered() opened the same device before and has printed one if that
     failed. */
  if (!device) return;
  if (getReportDescriptor(device, descriptor, sizeof descriptor, &n)) bytes("descriptor", descriptor, n);
  /* The lengths are compared first, so memcmp runs only when both descriptors have n bytes. */
  if (getPathReportDescriptor(pathOf(0x0001), pathDescriptor, sizeof pathDescriptor, &m))
    printf("path descriptor %s\n", m == n && memcmp(descriptor, pathDescriptor, n) == 0 ? "the same" : "differs");
  memset(r, 0, sizeof r);
  /* Only the first element carries the structure's size, on behalf of the whole array. */
  r[0].size = sizeof r[0];
  if (getReports(device, r, 16, &count))
    for (i = 0; i < count && i < 16; ++i)
      printf("report %u %02x length %u fields %u\n", r[i].type, r[i].id, r[i].byteLength, r[i].fieldCount);
  /* Set anew before each call that takes the array, since the call above had it as its output. */
  r[0].size = sizeof r[0];
  if (getPathReports(pathOf(0x0001), r, 16, &count)) printf("path reports %u\n", (unsigned)count);
  memset(f, 0, sizeof f);
  f[0].size = sizeof f[0];
  if (getReportFields(device, f, 32, &count))
    for (i = 0; i < count && i < 32; ++i)
      printf("field %u %02x bits %u+%ux%u flags %04x usage %04x:%04x..%04x logical %d..%d link %u depth %u\n",
             f[i].reportType, f[i].reportId, (unsigned)f[i].bitOffset, f[i].bitSize, f[i].reportCount, f[i].flags,
             f[i].usagePage, f[i].usageMinimum, f[i].usageMaximum, (int)f[i].logicalMinimum,
             (int)f[i].logicalMaximum, f[i].linkCollection, f[i].collectionDepth);
  f[0].size = sizeof f[0];
  if (getPathReportFields(pathOf(0x0001), f, 32, &count)) printf("path fields %u\n", (unsigned)count);
  if (getReportLength(device, ZHID_REPORT_FEATURE, 2, &n)) printf("feature 2 length %u\n", (unsigned)n);
  /* The payload goes in without its ID, and the report is then fetched again, so the usage value
     below is taken from what the device returned. */
  if (setFeatureReport(device, 2, payload, 7) && getFeatureReport(device, 2, buffer, sizeof buffer, &n)) {
    bytes("feature 2", buffer, n);
    if (getUsageValue(device, ZHID_REPORT_FEATURE, 0xFF00, ZHID_ANY_COLLECTION, 0x11, buffer, n, &value))
      printf("usage 11 %d\n", (int)value);
  }
  /* From here on the usage calls work on this local report. It is not sent, so the device keeps
     the feature set above. */
  if (initializeReport(device, ZHID_REPORT_FEATURE, 2, report, sizeof report, &n)) {
    bytes("initialized", report, n);
    if (setUsageValue(device, ZHID_REPORT_FEATURE, 0xFF00, ZHID_ANY_COLLECTION, 0x11, 0x1234, report, n))
      bytes("usage 11 set", report, n);
    /* Success and failure each print a line, so the hosts must agree on either outcome, the error
       text included. */
    if (getScaledUsageValue(device, ZHID_REPORT_FEATURE, 0xFF00, ZHID_ANY_COLLECTION, 0x11, report, n, &scaled))
      printf("scaled %d\n", (int)scaled);
    else
      error("scaled");
    if (setScaledUsageValue(device, ZHID_REPORT_FEATURE, 0xFF00, ZHID_ANY_COLLECTION, 0x11, 5, report, n))
      bytes("scaled 5 set", report, n);
    else
      error("set scaled");
  }
  /* The wait has the largest timeout there is, so it is entered only after the write has
     succeeded; otherwise it could wait for a report that was never sent. */
  if (writeOutputReport(device, 2, output, 7) &&
      readReportTimeout(device, buffer, sizeof buffer, &id, &n, 0xFFFFFFFFu) == ZHID_READ_DATA) {
    printf("read report %02x\n", id);
    bytes("  bytes", buffer, n);
  }
  destroyDevice(device);

  buttons = initDevice(0x7A01, 0x000B, 0x0001, 0xFF00);
  /* Usages 1, 3 and 16 are switched on in a fresh report and listed while all three are still set.
     Switching 3 off afterwards leaves 1 and 16. */
  if (buttons && initializeReport(buttons, ZHID_REPORT_FEATURE, 0x1B, report, sizeof report, &n) &&
      setUsages(buttons, ZHID_REPORT_FEATURE, 0x09, ZHID_ANY_COLLECTION, on, 3, report, n)) {
    bytes("buttons on", report, n);
    if (getUsages(buttons, ZHID_REPORT_FEATURE, 0x09, ZHID_ANY_COLLECTION, report, n, usages, 16, &count)) {
      printf("usages");
      for (i = 0; i < count; ++i) printf(" %u", usages[i]);
      printf("\n");
    }
    if (unsetUsages(buttons, ZHID_REPORT_FEATURE, 0x09, ZHID_ANY_COLLECTION, off, 1, report, n))
      bytes("button 3 off", report, n);
  }
  destroyDevice(buttons);
}

static void others(void) {
  uint8_t data[16], in[16];
  uint32_t n;
  ZHidLayout l;
  ZHidDevice *device = initDevice2(0x7A01, 0x0006, 0x000F, 0xFF42, 33);
  ZHidRawHandle raw;
  memset(&l, 0, sizeof l);
  l.size = sizeof l;
  if (device && getDeviceLayout(device, &l)) layout("twin layout", &l);
  destroyDevice(device);

  memset(data, 0x5A, sizeof data);
  device = initDevice3(pathOf(0x0002));
  if (device && sendFeature(device, data, 8) && readFeature(device, in, &n)) bytes("unnumbered feature", in, n);
  destroyDevice(device);
  device = openDevice(pathOf(0x0002));
  if (device) strings("opened strings", device, NULL);
  destroyDevice(device);

  /* This open gives a bare platform handle, not a device object, so it is closed with CloseHandle
     and not with destroyDevice. */
  raw = initDevice4(pathOf(0x0001));
  if (raw) {
    uint8_t report[8] = {2, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    sendFeature1(raw, report, 8);
    /* Clears the payload but keeps the ID in the first byte, which names the report to read. The
       bytes printed are then the device's, not those left over from the send. */
    memset(report + 1, 0, 7);
    if (readFeature1(raw, report, 8)) bytes("raw feature", report, 8);
    CloseHandle(raw);
  }
  if (!initDevice(0x7A01, 0x00FF, 0x0001, 0xFF00)) error("absent");
}

static DWORD mainThread;
/* Signalled by the callback after it has filled the variables below; the main thread reads them
   only after waiting for it. */
static HANDLE arrived;
static char watchedPath[512];
static ZHidInfo watchedInfo;
static int otherThread;

static void ZHID_CALL changed(ZHidWatch *watch, uint32_t event, const ZHidInfo *info,
                              const char *path, void *context) {
  (void)watch;
  (void)context;
  /* The first arrival is kept and later events are ignored; a path already stored serves as the
     mark. */
  if (event != ZHID_WATCH_ARRIVAL || watchedPath[0]) return;
  /* Copied, because the main thread uses the values after this callback has returned. */
  watchedInfo = *info;
  strcpy(watchedPath, path);
  otherThread = GetCurrentThreadId() != mainThread;
  SetEvent(arrived);
}

static void ZHID_CALL sink(const char *line, uint32_t length, void *context) {
  /* The length bounds the output, so the line need not end in a zero byte. The context is the
     prefix that tells these lines from those on standard output. */
  printf("%s %.*s\n", (const char *)context, (int)length, line);
}

static void watchAndSink(void) {
  ZHidWatchFilter filter = {0x7A01, 0x0002, 0, 0};
  ZHidWatch *watch;
  /* The thread ID and the event must both be there before the watch starts, since the callback may
     run before watchDevices returns. */
  mainThread = GetCurrentThreadId();
  arrived = CreateEventA(NULL, TRUE, FALSE, NULL);
  /* With present-first, a device that is already there counts as an arrival, so nothing has to be
     plugged in. */
  watch = watchDevices(&filter, ZHID_WATCH_PRESENT_FIRST, changed, NULL);
  if (!watch) {
    error("watch");
    return;
  }
  WaitForSingleObject(arrived, INFINITE);
  printf("arrival %04x:%04x %s %s\n", watchedInfo.vendorID, watchedInfo.productID, watchedPath,
         otherThread ? "on a library thread" : "on the caller's thread");
  printf("unwatched %d\n", unwatchDevices(watch));
  CloseHandle(arrived);

  setConsoleSink(sink, (void *)"sink:");
  /* The open finds no device and its result is ignored: it runs for the console lines it sends to
     the sink. Passing NULL next gives them back to standard output. */
  initDevice(0x7A01, 0x00FF, 0x0001, 0xFF00);
  setConsoleSink(NULL, NULL);
}

/* Background reading: two reports looped back arrive on the library's thread. */
static HANDLE received;
static uint8_t inputs[2][8];
static uint32_t inputLengths[2], inputCalls;
static int inputOtherThread;

static void ZHID_CALL input(ZHidDevice *device, const uint8_t *report, uint32_t length, void *context) {
  (void)device;
  (void)context;
  /* A call without a report marks the end of the reading and is not stored. The count keeps the
     index within the two slots. */
  if (!report || inputCalls >= 2) return;
  memcpy(inputs[inputCalls], report, length < 8 ? length : 8);
  inputLengths[inputCalls] = length;
  /* mainThread was set in watchAndSink(), which therefore has to run before background(). */
  inputOtherThread = GetCurrentThreadId() != mainThread;
  /* Signalled at the second report, after its bytes, length and thread are stored. */
  if (++inputCalls == 2) SetEvent(received);
}

static void background(void) {
  ZHidDevice *device = initDevice(0x7A01, 0x0001, 0x0001, 0xFF00);
  uint8_t data[8];
  uint32_t n, i;
  if (!device) return;
  if (getInputBufferCount(device, &n)) printf("input buffers %u\n", (unsigned)n);
  if (setInputBufferCount(device, 16) && getInputBufferCount(device, &n)) printf("input buffers %u\n", (unsigned)n);
  /* A count of 0 is tried for its refusal; the platform code printed next belongs to that failure. */
  if (!setInputBufferCount(device, 0)) error("input buffers 0");
  printf("platform code %08x\n", (unsigned)getLastPlatformErrorCode());
  received = CreateEventA(NULL, TRUE, FALSE, NULL);
  printf("reading %d\n", startReading(device, input, NULL));
  /* A second start and a read of the caller's own are both tried while the reading runs, to show
     how each is refused. */
  if (!startReading(device, input, NULL)) error("reading twice");
  if (readDataTimeout(device, data, 8, &n, 0) == ZHID_READ_FAILED) error("read beside the reading");
  for (i = 0; i < 2; ++i) {
    data[0] = 2;
    /* Two different fills, seven bytes of 70 and then of 71, so the output shows the order in
       which the reports came back. */
    memset(data + 1, (int)(0x70 + i), 7);
    writeData(device, data, 8, &n);
  }
  WaitForSingleObject(received, INFINITE);
  /* Stopped before the event is closed, as the callback uses that event. */
  printf("stopped %d\n", stopReading(device));
  for (i = 0; i < 2; ++i) bytes("background", inputs[i], inputLengths[i]);
  printf("%s\n", inputOtherThread ? "on a library thread" : "on the caller's thread");
  CloseHandle(received);
  destroyDevice(device);
}

/* Background reading that ends by itself: the device is removed while it reads, by the
 * vhid tool that compare.sh names in ZHID_VHID (the script puts the device back after). The
 * callbacks are noted in order, so that the end shows as the one last call. */
static HANDLE ended;
/* Nine bytes each: the report ID 3 and 8 bytes of payload. */
static uint8_t removalInputs[2][9];
static uint32_t removalLengths[2], callCount, endCode;
static char calls[8], endText[256];

static void ZHID_CALL untilRemoved(ZHidDevice *device, const uint8_t *report, uint32_t length, void *context) {
  (void)device;
  (void)context;
  /* One letter for each call, r for a report and e for the end, so two reports and the removal
     read "rre". At most 7 are noted, which leaves the final zero byte in place. */
  if (callCount < sizeof calls - 1) calls[callCount] = report ? 'r' : 'e';
  ++callCount;
  if (report) {
    if (callCount <= 2) {
      memcpy(removalInputs[callCount - 1], report, length < 9 ? length : 9);
      removalLengths[callCount - 1] = length < 9 ? length : 9;
      if (callCount == 2) SetEvent(received);
    }
    return;
  }
  /* The last error belongs to a thread, so it is read here, on the thread of the callback, and
     kept for the main thread to print. */
  endCode = getLastErrorCode();
  getLastErrorText(endText, sizeof endText);
  SetEvent(ended);
}

/* Runs the tool and waits for it. Gives its exit code, or -1 when the variable is missing or too
   long or the process does not start. */
static int removeDevice(const char *tag) {
  char tool[1024], line[1100];
  STARTUPINFOA startup;
  PROCESS_INFORMATION process;
  /* Starts as 1, so a status that cannot be read does not pass for success. */
  DWORD status = 1;
  DWORD n = GetEnvironmentVariableA("ZHID_VHID", tool, sizeof tool);
  /* The call gives 0 for a variable that is missing or empty, and the size needed when the buffer
     is too small. */
  if (n == 0 || n >= sizeof tool) return -1;
  /* The quotes keep a tool path with spaces in one piece. The longest path, 1023 characters, makes
     1041 bytes with the tag "removal" and the final zero, which fits in 1100. */
  snprintf(line, sizeof line, "\"%s\" remove %s", tool, tag);
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessA(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return (int)status;
}

static void removedWhileReading(void) {
  ZHidDevice *device = initDevice(0x7A01, 0x0007, 0x0001, 0xFF00);
  uint8_t data[9];
  uint32_t n, i;
  if (!device) {
    error("removal device");
    return;
  }
  received = CreateEventA(NULL, TRUE, FALSE, NULL);
  ended = CreateEventA(NULL, TRUE, FALSE, NULL);
  printf("reading until removed %d\n", startReading(device, untilRemoved, NULL));
  for (i = 0; i < 2; ++i) {
    data[0] = 3;
    memset(data + 1, (int)(0x90 + i), 8);
    writeData(device, data, 9, &n);
  }
  /* Both reports must have arrived before the device goes, or the number of r calls before the e
     would depend on timing. */
  WaitForSingleObject(received, INFINITE);
  printf("removed %d\n", removeDevice("removal"));
  /* Bounded only so that a reading that never ends shows as a line of its own. */
  if (WaitForSingleObject(ended, 20000) != WAIT_OBJECT_0) printf("the reading did not end\n");
  printf("stopped %d\n", stopReading(device));
  for (i = 0; i < 2; ++i) bytes("before the removal", removalInputs[i], removalLengths[i]);
  printf("calls %s\n", calls);
  printf("reading ended: error %08x %s\n", (unsigned)endCode, endText);
  data[0] = 3;
  /* The device is gone but its object still exists, so this shows the error that a write gives in
     that state. */
  if (!writeData(device, data, 9, &n)) error("write after the end");
  CloseHandle(received);
  CloseHandle(ended);
  destroyDevice(device);
}

/* The order matters: listing() fills the records that pathOf() searches, watchAndSink() sets the
   thread ID that background() compares with, and the removal comes last because it takes a device
   away. */
int main(void) {
  listing();
  paths();
  numbered();
  reports();
  others();
  watchAndSink();
  background();
  removedWhileReading();
  return 0;
}
