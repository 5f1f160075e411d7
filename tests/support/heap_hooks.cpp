// A file of its own, so that no caller sees the malloc and free behind new and delete.
#include "heap_hooks.hpp"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// Constant-initialised: operator new runs before any dynamic initialisation.
std::atomic<std::size_t> count{0};
std::atomic<std::size_t> failFrom{none};
std::atomic<std::size_t> ceiling{none};

}  // namespace

namespace heap {

std::size_t allocations() { return count.load(std::memory_order_relaxed); }
void failNext(std::size_t size) { failFrom.store(size); }
Ceiling::Ceiling(std::size_t limit) : saved_(ceiling.exchange(limit)) {}
Ceiling::~Ceiling() { ceiling.store(saved_); }

}  // namespace heap

// The replaceable allocation functions; the other forms of new and delete forward here.
void* operator new(std::size_t size) {
  count.fetch_add(1, std::memory_order_relaxed);
  if (size > ceiling.load(std::memory_order_relaxed)) throw std::bad_alloc();
  std::size_t armed = failFrom.load(std::memory_order_relaxed);
  if (size >= armed && failFrom.compare_exchange_strong(armed, none)) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
// The nothrow form too, so no block from another allocator reaches the free() above
// (the sanitizers' runtime does not forward it to a replaced operator new).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
