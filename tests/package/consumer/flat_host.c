/* A C host of the flat interface, built against the installed package. */
#include <zhid/zhid.h>

#include <stdio.h>
#include <string.h>

/* Checks that the installed header and library agree on the version, that at least one interface
   is listed, and that eight feature bytes come back unchanged. */
int main(void) {
  static ZHidInfo records[64];
  ZHidInfo *list = records;
  uint16_t count = 0;
  uint8_t payload[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, back[16];
  uint32_t length = 0;
  int ok;
  ZHidDevice *device;

  if (getLibraryVersion() != ZHID_VERSION || !getSystemHid(&list, 64, &count) || count == 0) {
    printf("FAIL: version or listing\n");
    return 1;
  }
  device = initDevice(0x7A01, 0x0002, 1, 0xFF00);
  /* The && order keeps a NULL device from being used and reads length only after readFeature
     succeeded. */
  ok = device != NULL && sendFeature(device, payload, 8) && readFeature(device, back, &length) &&
       length == 8 && memcmp(back, payload, 8) == 0;
  destroyDevice(device);
  printf(ok ? "consumer flat host: %u interfaces, feature round trip works\n"
            : "FAIL: feature round trip (%u interfaces)\n", (unsigned)count);
  return !ok;
}
