/* The flat interface from C: list the interfaces, open the demo keypad (7A10:0001) by its
 * identifiers, send feature report 2 and read it back, and wait for an input report. */
#include <stdio.h>
/* [readme flat] */
#include <zhid/zhid.h>

/* [readme end] */
int main(void) {
  /* [readme flat] */
  ZHidInfo records[32], *list = records;
  uint16_t count;
  getSystemHid(&list, 32, &count);                 /* count: interfaces found */

  ZHidDevice *device = initDevice(0x7A10, 0x0001, 0x0001, 0xFF00);
  if (device) {
    uint8_t payload[7] = {1, 2, 3, 4, 5, 6, 7}, answer[64];
    uint32_t length;
    sendFeature(device, payload, sizeof payload);  /* report ID in byte 0, zero-filled */
    readFeature(device, answer, &length);          /* FeatureReportByteLength - 1 bytes */
    printf("feature report: %u bytes, first %u\n", (unsigned)length, answer[0]);

    /* Wait up to 500 ms for an input report; on failure, say why. */
    uint8_t report[9];
    uint32_t read;
    int got = readDataTimeout(device, report, sizeof report, &read, 500);
    if (got == ZHID_READ_FAILED) {
      char text[256];
      getLastErrorText(text, sizeof text);         /* UTF-8, always terminated */
      printf("error %u: %s\n", (unsigned)getLastErrorCode(), text);
    } else if (got == ZHID_READ_TIMEOUT) {
      printf("no input report within 500 ms\n");
    }
    destroyDevice(device);
  }
  /* [readme end] */
  return 0;
}
