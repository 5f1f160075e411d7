// Runs a call on a thread of its own and waits for it: the per-thread state tests need
// one, and the Windows toolchain's threads model has no std::thread.
#pragma once

#include <functional>

#if defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#endif

namespace sim {

#if defined(_WIN32)
inline DWORD WINAPI runCall(LPVOID argument) {
  (*static_cast<const std::function<void()>*>(argument))();
  return 0;
}
#endif

inline void onOtherThread(const std::function<void()>& call) {
#if defined(_WIN32)
  HANDLE thread = CreateThread(nullptr, 0, runCall, const_cast<std::function<void()>*>(&call), 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
#else
  std::thread(call).join();
#endif
}

}  // namespace sim
