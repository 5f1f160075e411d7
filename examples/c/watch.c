/* A hotplug watch of the flat interface: the demo devices (VID 7A10) that are present
 * first, then whatever arrives or leaves until the watch ends. Here it ends once both
 * demo devices were reported. */
#include <stdio.h>
#include <windows.h>
#include <zhid/zhid.h>

static volatile LONG events;
static HANDLE both;

/* [readme watch] */
static void ZHID_CALL changed(ZHidWatch *watch, uint32_t event, const ZHidInfo *info,
                              const char *path, void *context) {
  printf("%s %04X:%04X %s\n", event == ZHID_WATCH_ARRIVAL ? "+" : "-", info->vendorID,
         info->productID, path);   /* unwatchDevices(watch) here would make this the last call */
  /* [readme end] */
  (void)watch;
  (void)context;
  fflush(stdout);
  if (InterlockedIncrement(&events) == 2) SetEvent(both);
/* [readme watch] */
}

/* [readme end] */
int main(void) {
  both = CreateEventA(NULL, TRUE, FALSE, NULL);
  /* [readme watch] */
  ZHidWatchFilter filter = {0x7A10, 0, 0, 0};
  ZHidWatch *watch = watchDevices(&filter, ZHID_WATCH_PRESENT_FIRST, changed, NULL);
  /* ... */
  /* [readme end] */
  WaitForSingleObject(both, 20000);
  /* [readme watch] */
  unwatchDevices(watch);
  /* [readme end] */
  printf("watch ended\n");
  CloseHandle(both);
  return 0;
}
