// Replaces the program's operator new; a file of its own so that no caller sees the
// malloc and free behind new and delete.
#include "failing_new.hpp"

#include <cstdlib>
#include <limits>
#include <new>

namespace {
std::size_t failFrom = std::numeric_limits<std::size_t>::max();
}

void failNextAllocation(std::size_t size) { failFrom = size; }

void* operator new(std::size_t size) {
  if (size >= failFrom) {
    failFrom = std::numeric_limits<std::size_t>::max();
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The nothrow form too, so no block from another allocator reaches the free() above
// (the sanitizers' runtime does not forward it to a replaced operator new).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
