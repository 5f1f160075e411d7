// The process's handles as the system's handle table counts them (Wine 8.0 answers
// GetProcessHandleCount with 0).
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace e2e {

// The documented layout of the handle table of SystemHandleInformation (class 16).
struct HandleEntry {
  USHORT processId;
  USHORT creatorBackTraceIndex;
  UCHAR objectTypeIndex;
  UCHAR handleAttributes;
  USHORT handleValue;
  PVOID object;
  ULONG grantedAccess;
};
struct HandleTable {
  ULONG count;
  HandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG systemHandleInformation = 16;

// The handles of this process in the system's table; -1 when it cannot be read.
inline long processHandles() {
  static const auto query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  std::vector<unsigned char> buffer(1 << 16);
  for (int attempt = 0; attempt < 8; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(systemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) {
      const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
      const USHORT self = static_cast<USHORT>(GetCurrentProcessId());
      long mine = 0;
      for (ULONG i = 0; i < table->count; ++i) mine += table->entries[i].processId == self;
      return mine;
    }
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 4096));
  }
  return -1;
}

}  // namespace e2e
