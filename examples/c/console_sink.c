/* The console sink: the library's lines go to the host's function instead of standard
 * output, here marked and printed by the host itself, until the sink is taken away. The
 * device it looks for (7A10:0009) is not in the demo set: an open that fails prints two
 * lines. */
#include <stdio.h>
#include <zhid/zhid.h>

/* [readme sink] */
static void ZHID_CALL logLine(const char *line, uint32_t length, void *context) {
  fprintf((FILE *)context, "zhid: %.*s\n", (int)length, line);
}
/* [readme end] */

int main(void) {
  /* [readme sink] */
  setConsoleSink(logLine, stdout);   /* ... */
  /* [readme end] */
  destroyDevice(initDevice(0x7A10, 0x0009, 0x0001, 0xFF00));
  /* [readme sink] */
  setConsoleSink(NULL, NULL);
  /* [readme end] */
  printf("sink removed\n");
  destroyDevice(initDevice(0x7A10, 0x0009, 0x0001, 0xFF00));
  return 0;
}
