// The DLL's boundary: no exception may unwind out of an exported function. The 32-bit
// DLL carries its own DWARF unwinder, which cannot see a host's frames, so an exception
// that left the DLL would end the host. Exported functions that can fail inside (an
// allocation, mostly) run their body through contained() and report the failure as
// their ordinary failure result instead.
#pragma once

#include "console.hpp"
#include "errors/last_error.hpp"

#include <utility>

namespace zhid {

template <typename Result, typename Body>
Result contained(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    setLastError(ZHID_ERROR_NO_MEMORY);  // what the library's code can throw: allocations
    return failure;
  }
}

// As contained(), for the walks, whose allocation failures print "memory low!".
template <typename Result, typename Body>
Result containedWalk(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    setLastError(ZHID_ERROR_NO_MEMORY);
    try {
      printLine("memory low!\n");
    } catch (...) {
    }
    return failure;
  }
}

}  // namespace zhid
