/* Opens a device through the flat interface and sends a feature report, then reads it
 * back: zhid-feature VID PID USAGE USAGEPAGE [BYTE...], numbers in hexadecimal. */
#include <zhid/zhid.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned parse(const char *text) { return (unsigned)strtoul(text, NULL, 16); }

static void show(const char *label, const uint8_t *bytes, uint32_t length) {
  uint32_t i;
  printf("%s (%u bytes):", label, (unsigned)length);
  for (i = 0; i < length; ++i) printf(" %02x", bytes[i]);
  printf("\n");
}

int main(int argc, char **argv) {
  uint8_t payload[64] = {0}, answer[2048];
  uint32_t length = 0, answered = 0;
  ZHidDevice *device;
  int i, ok;

  if (argc < 5 || argc > 5 + 64) {
    fprintf(stderr, "usage: zhid-feature VID PID USAGE USAGEPAGE [BYTE...]\n");
    return 2;
  }
  for (i = 5; i < argc; ++i) payload[length++] = (uint8_t)parse(argv[i]);

  device = initDevice((uint16_t)parse(argv[1]), (uint16_t)parse(argv[2]), (uint16_t)parse(argv[3]),
                      (uint16_t)parse(argv[4]));
  if (!device) {
    printf("no device %s:%s with usage %s on page %s\n", argv[1], argv[2], argv[3], argv[4]);
    return 1;
  }
  show("sending feature payload", payload, length);
  ok = sendFeature(device, payload, length) && readFeature(device, answer, &answered);
  if (ok) {
    show("feature payload read back", answer, answered);
    ok = answered >= length && memcmp(answer, payload, length) == 0;
    printf(ok ? "round trip: the device returned what was sent\n"
              : "round trip: the device returned other bytes\n");
  } else {
    printf("feature transfer failed\n");
  }
  destroyDevice(device);
  return ok ? 0 : 1;
}
