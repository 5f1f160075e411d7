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
    /* Report 2's lengths (its ID byte counted) from the library size the buffers. */
    uint32_t featureLength = 0, inputLength = 0, length;
    getReportLength(device, ZHID_REPORT_FEATURE, 2, &featureLength);
    getReportLength(device, ZHID_REPORT_INPUT, 2, &inputLength);
    uint8_t *answer = malloc(featureLength), *report = malloc(inputLength);

    const uint8_t payload[7] = {1, 2, 3, 4, 5, 6, 7};
    setFeatureReport(device, 2, payload, sizeof payload);   /* ID 2, then the payload */
    getFeatureReport(device, 2, answer, featureLength, &length);  /* ID byte first */
    printf("feature report %u: %u bytes\n", answer[0], (unsigned)length);

    /* Wait up to 500 ms for an input report; on failure, say why. */
    uint8_t id;
    int got = readReportTimeout(device, report, inputLength, &id, &length, 500);
    if (got == ZHID_READ_FAILED) {
      char text[256];
      getLastErrorText(text, sizeof text);         /* UTF-8, always terminated */
      printf("error %u: %s\n", (unsigned)getLastErrorCode(), text);
    } else if (got == ZHID_READ_TIMEOUT) {
      printf("no input report within 500 ms\n");
    }
    free(answer);
    free(report);
    destroyDevice(device);
  }
  /* [readme end] */
  return 0;
}
