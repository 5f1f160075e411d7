// A hotplug watch of the class interface: the demo devices (VID 7A10) that are present
// first, then whatever arrives or leaves until the watcher ends. Here it ends once both
// demo devices were reported. (mingw's win32 thread model has no std::mutex: an event.)
#include <windows.h>
#include <zhid/zhid.hpp>

#include <atomic>
#include <iostream>

int main() {
  std::atomic<int> events{0};
  HANDLE both = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  {
    // [readme watch]
    ZHID::ZHidWatcher watcher(
        [&](ZHID::ZHidWatcher::Event event, const ZHID::ZHidDetail& d) {
          std::cout << (event == ZHID::ZHidWatcher::Event::arrival ? "+ " : "- ") << d.devicePath << '\n';
          // [readme end]
          std::cout.flush();
          if (++events == 2) SetEvent(both);
    // [readme watch]
        },
        ZHidWatchFilter{0x7A10, 0, 0, 0}, ZHID_WATCH_PRESENT_FIRST);
    // ... until the watcher goes out of scope, or watcher.unwatch()
    // [readme end]
    WaitForSingleObject(both, 20000);
  }
  std::cout << "watch ended" << '\n';
  CloseHandle(both);
  return 0;
}
