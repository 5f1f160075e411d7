#include "sim_alloc.hpp"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Constant-initialised: operator new runs before any dynamic initialisation.
std::atomic<std::size_t> ceiling{std::numeric_limits<std::size_t>::max()};

}  // namespace

namespace sim {

AllocationCeiling::AllocationCeiling(std::size_t limit) : saved_(ceiling.exchange(limit)) {}
AllocationCeiling::~AllocationCeiling() { ceiling.store(saved_); }

}  // namespace sim

// The replaceable allocation functions; the other forms of new and delete forward here.
void* operator new(std::size_t size) {
  if (size > ceiling.load(std::memory_order_relaxed)) throw std::bad_alloc();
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
