/* Strings, report layout and packages from C: finds the demo keypad's path in the listing,
 * opens it directly, prints its manufacturer and layout, and sends 14 bytes as two packets
 * of output report 2, which the keypad loops back as input reports. */
#include <stdio.h>
#include <string.h>
#include <zhid/zhid.h>

int main(void) {
  ZHidInfo records[32], *list = records;
  uint16_t count = 0;
  const char *path = NULL;
  if (!getSystemHid(&list, 32, &count)) return 1;
  for (uint16_t i = 0; i < count && i < 32; i++)
    if (records[i].vendorID == 0x7A10 && records[i].productID == 0x0001) path = records[i].devicePath;
  if (!path) return 1;
  uint8_t data[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, back[14] = {0};
  uint32_t total = sizeof data;

  /* [readme info] */
  ZHidDevice *device = openDevice(path);         /* the same lines and handles as initDevice3 */
  char text[ZHID_STRING_CAPACITY];               /* holds any device string */
  getPathString(path, ZHID_STRING_MANUFACTURER, text, sizeof text);
  ZHidLayout layout = {0};
  layout.size = sizeof layout;
  getPathLayout(path, &layout);                  /* inputReportIds[0 .. inputReportIdCount) ... */
  writeDataByPackage(device, 2, data, total, layout.outputReportByteLength - 1);
  /* [readme end] */

  printf("manufacturer \"%s\"; output report %u bytes, ID %u\n", text,
         (unsigned)layout.outputReportByteLength, (unsigned)layout.outputReportIds[0]);
  if (readDataByPackage(device, 2, back, layout.inputReportByteLength - 1, 2))
    printf("looped back: %s\n", memcmp(back, data, sizeof data) == 0 ? "the same 14 bytes" : "other bytes");
  destroyDevice(device);
  return 0;
}
