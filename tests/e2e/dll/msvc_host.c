/* A host built for the Visual C++ ABI: clang for the *-pc-windows-msvc targets, linked by
 * lld-link against zhid.lib. No Visual C++ runtime is at hand, so it uses no C library:
 * its own entry point, output through kernel32. It lists the devices, opens one, sends a
 * feature report and reads it back. */
#include <zhid/zhid.h>

_Static_assert(sizeof(bool) == 1, "the flat interface's bool is one byte");
_Static_assert(sizeof(ZHidInfo) == 262, "the listing's record is packed to 262 bytes");

#define WINAPI __stdcall
__declspec(dllimport) void *WINAPI GetStdHandle(unsigned long which);
__declspec(dllimport) int WINAPI WriteFile(void *file, const void *data, unsigned long length,
                                           unsigned long *written, void *overlapped);
__declspec(dllimport) __declspec(noreturn) void WINAPI ExitProcess(unsigned int code);

/* What the compiler may call for copies and zero fills. */
void *memset(void *to, int value, size_t n) {
  volatile unsigned char *p = to;
  while (n--) *p++ = (unsigned char)value;
  return to;
}
void *memcpy(void *to, const void *from, size_t n) {
  volatile unsigned char *p = to;
  const unsigned char *q = from;
  while (n--) *p++ = *q++;
  return to;
}

static void print(const char *text) {
  unsigned long length = 0, written;
  while (text[length]) ++length;
  WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

static int failures;

static void check(int ok, const char *what) {
  if (ok) return;
  print("FAIL: ");
  print(what);
  print("\r\n");
  ++failures;
}

static int same(const char *a, const char *b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

static ZHidInfo records[64];

void start(void) {
  enum { vendor = 0x7A01, unnumbered = 0x0002, page = 0xFF00 };
  ZHidInfo *list = records;
  uint16_t count = 0, i;
  int found = 0;
  uint8_t payload[8] = {8, 7, 6, 5, 4, 3, 2, 1}, back[16];
  uint32_t length = 0;
  ZHidDevice *device;

  check(getLibraryVersion() == ZHID_VERSION, "getLibraryVersion");
  check(same(getLibraryVersionString(), ZHID_VERSION_STRING), "getLibraryVersionString");
  check(getSystemHid(&list, 64, &count), "getSystemHid");
  for (i = 0; i < count && i < 64; ++i)
    found |= records[i].vendorID == vendor && records[i].productID == unnumbered &&
             records[i].featureReportByteLength == 9;
  check(found, "the listing has the unnumbered device");

  device = initDevice(vendor, unnumbered, 1, page);
  check(device != 0, "initDevice");
  if (device) {
    check(sendFeature(device, payload, 8), "sendFeature");
    check(readFeature(device, back, &length) && length == 8, "readFeature");
    for (i = 0; i < 8; ++i) check(back[i] == payload[i], "the feature report came back");
  }
  check(destroyDevice(device), "destroyDevice");
  if (failures == 0) print("Visual C++ ABI host: listing and feature round trip work\r\n");
  ExitProcess(failures != 0);
}
