/* The flat interface from C: list the interfaces, open the demo keypad (7A10:0001) by its
 * identifiers, send feature report 2 and read it back, and wait for an input report, in
 * buffers of the lengths the library gives. */
/* [readme flat] */
#include <stdio.h>
#include <stdlib.h>
#include <zhid/zhid.h>

/* [readme end] */
int main(void) {
  /* [readme flat] */
  ZHidInfo records[32], *list = records;
  uint16_t count;
  getSystemHid(&list, 32, &count);                 /* count: interfaces found */

  ZHidDevice *device = initDevice(0x7A10, 0x0001, 0x0001, 0xFF00);
  if (device) {
    const uint8_t payload[7] = {1, 2, 3, 4, 5, 6, 7};
    uint32_t length;
    setFeatureReport(device, 2, payload, sizeof payload);   /* feature report 2, zero-filled */
    getReportLength(device, ZHID_REPORT_FEATURE, 2, &length);  /* its length, ID byte counted */
    uint8_t *answer = malloc(length);
    getFeatureReport(device, 2, answer, length, &length);   /* never more than length bytes */
    printf("feature report %u: %u bytes\n", answer[0], (unsigned)length);
    free(answer);

    /* Wait up to 500 ms for an input report of any ID; on failure, say why. */
    ZHidLayout layout = {0};
    layout.size = sizeof layout;
    getDeviceLayout(device, &layout);
    uint8_t *report = malloc(layout.inputReportByteLength);  /* the longest input report */
    uint8_t id;
    uint32_t read;
    int got = readReportTimeout(device, report, layout.inputReportByteLength, &id, &read, 500);
    free(report);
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
