/* A host that ships only zhid.dll, as C#, Python or LabVIEW hosts do: it copies the DLL
 * it was built with into a folder of its own making (not the program's), loads it from
 * there by full path, finds every flat function by name and calls each one against the
 * virtual devices. */
#include <zhid/zhid.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

static int failures;

#define CHECK(cond)                                                              \
  do {                                                                           \
    if (!(cond)) {                                                               \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);   \
      ++failures;                                                                \
    }                                                                            \
  } while (0)

/* The flat interface, found by name in the loaded DLL. */
static struct {
  __typeof__(getLibraryVersion) *getLibraryVersion;
  __typeof__(getLibraryVersionString) *getLibraryVersionString;
  __typeof__(getSystemHid) *getSystemHid;
  __typeof__(initDevice) *initDevice;
  __typeof__(initDevice2) *initDevice2;
  __typeof__(initDevice3) *initDevice3;
  __typeof__(destroyDevice) *destroyDevice;
  __typeof__(sendFeature) *sendFeature;
  __typeof__(readFeature) *readFeature;
  __typeof__(writeData) *writeData;
  __typeof__(readData) *readData;
  __typeof__(sendOutputReport) *sendOutputReport;
  __typeof__(readInputReport) *readInputReport;
  __typeof__(initDevice4) *initDevice4;
  __typeof__(sendFeature1) *sendFeature1;
  __typeof__(readFeature1) *readFeature1;
} zhid;

static int resolve(HMODULE dll) {
  int missing = 0;
#define FIND(name)                                                        \
  do {                                                                    \
    zhid.name = (__typeof__(zhid.name))(void (*)(void))GetProcAddress(dll, #name); \
    if (zhid.name == NULL) {                                              \
      fprintf(stderr, "export not found: %s\n", #name);                   \
      missing = 1;                                                        \
    }                                                                     \
  } while (0)
  FIND(getLibraryVersion);
  FIND(getLibraryVersionString);
  FIND(getSystemHid);
  FIND(initDevice);
  FIND(initDevice2);
  FIND(initDevice3);
  FIND(destroyDevice);
  FIND(sendFeature);
  FIND(readFeature);
  FIND(writeData);
  FIND(readData);
  FIND(sendOutputReport);
  FIND(readInputReport);
  FIND(initDevice4);
  FIND(sendFeature1);
  FIND(readFeature1);
#undef FIND
  return !missing;
}

enum { vendor = 0x7A01, unnumbered = 0x0002, page = 0xFF00, length = 9 };

static ZHidInfo records[64];

/* The path of the unnumbered device from the listing, or empty. */
static void listing(char *path, size_t capacity) {
  ZHidInfo *list = records;
  uint16_t count = 0, i;
  path[0] = '\0';
  CHECK(zhid.getSystemHid(&list, 64, &count));
  CHECK(count > 0 && count <= 64);
  for (i = 0; i < count && i < 64; ++i)
    if (records[i].vendorID == vendor && records[i].productID == unnumbered)
      snprintf(path, capacity, "%s", records[i].devicePath);
  CHECK(path[0] != '\0');
}

static void transfers(ZHidDevice *device) {
  uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8}, report[length], back[64];
  uint32_t count = 0;
  CHECK(zhid.sendFeature(device, payload, 8));
  CHECK(zhid.readFeature(device, back, &count));
  CHECK(count == 8 && memcmp(back, payload, 8) == 0);

  report[0] = 0; /* no report IDs: byte 0 is 0 */
  memcpy(report + 1, payload, 8);
  CHECK(zhid.writeData(device, report, length, &count) && count == length);
  memset(back, 0xEE, sizeof back);
  CHECK(zhid.readData(device, back, length, &count) && count == length);
  CHECK(memcmp(back, report, length) == 0);

  payload[0] = 0x42;
  CHECK(zhid.sendOutputReport(device, 0, payload, 8));
  memset(back, 0xEE, sizeof back);
  CHECK(zhid.readInputReport(device, 0, back, length));
  CHECK(back[0] == 0 && memcmp(back + 1, payload, 8) == 0);
}

static void raw(const char *path) {
  uint8_t report[length] = {0, 9, 8, 7, 6, 5, 4, 3, 2}, back[length] = {0};
  ZHidRawHandle handle = zhid.initDevice4(path);
  CHECK(handle != NULL);
  if (handle == NULL) return;
  CHECK(zhid.sendFeature1(handle, report, length));
  CHECK(zhid.readFeature1(handle, back, length));
  CHECK(memcmp(back, report, length) == 0);
  CloseHandle(handle);
}

/* A fresh folder under the temporary one with a copy of the DLL beside this program. */
static int placeDll(char *folder, char *dll, size_t capacity) {
  char own[MAX_PATH], temp[MAX_PATH], *slash;
  GetModuleFileNameA(NULL, own, sizeof own);
  slash = strrchr(own, '\\');
  if (slash == NULL) return 0;
  strcpy(slash + 1, "zhid.dll");
  GetTempPathA(sizeof temp, temp);
  snprintf(folder, capacity, "%szhid-elsewhere-%lu", temp, (unsigned long)GetCurrentProcessId());
  snprintf(dll, capacity, "%s\\zhid.dll", folder);
  return CreateDirectoryA(folder, NULL) && CopyFileA(own, dll, FALSE);
}

int main(void) {
  char folder[MAX_PATH], path[MAX_PATH];
  HMODULE dll;
  ZHidDevice *device;
  if (!placeDll(folder, path, sizeof path)) {
    fprintf(stderr, "cannot place the DLL in %s\n", folder);
    return 1;
  }
  dll = LoadLibraryA(path);
  if (dll == NULL) {
    fprintf(stderr, "LoadLibraryA(\"%s\") failed: %lu\n", path, GetLastError());
    return 1;
  }
  if (!resolve(dll)) return 1;

  CHECK(zhid.getLibraryVersion() == ZHID_VERSION);
  CHECK(strcmp(zhid.getLibraryVersionString(), ZHID_VERSION_STRING) == 0);
  listing(path, sizeof path);

  device = zhid.initDevice(vendor, unnumbered, 1, page);
  CHECK(device != NULL);
  if (device) transfers(device);
  CHECK(zhid.destroyDevice(device));
  device = zhid.initDevice2(vendor, unnumbered, 1, page, length);
  CHECK(device != NULL);
  CHECK(zhid.destroyDevice(device));
  device = zhid.initDevice3(path);
  CHECK(device != NULL);
  CHECK(zhid.destroyDevice(device));
  raw(path);

  FreeLibrary(dll);
  snprintf(path, sizeof path, "%s\\zhid.dll", folder);
  DeleteFileA(path);
  RemoveDirectoryA(folder);
  fflush(stdout);
  if (failures == 0) printf("loaded by full path from a folder of its own: every flat function works\n");
  return failures != 0;
}
