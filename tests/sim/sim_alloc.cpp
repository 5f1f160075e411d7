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
