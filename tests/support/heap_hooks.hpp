// The test programs' one replacement of operator new (heap_hooks.cpp): it counts
// allocations, fails one on request, and refuses sizes above a ceiling, so tests and the
// benchmark can count a call's allocations and meet the allocation failures of a 32-bit
// process or a full heap on any machine. A program gets it by linking zhid_heap_hooks.
#pragma once

#include <cstddef>

namespace heap {

// operator new calls of the program so far.
std::size_t allocations();

// The next allocation of at least size bytes throws std::bad_alloc, once; the largest
// size_t disarms.
void failNext(std::size_t size);

// While it lives, an allocation of more than limit bytes throws std::bad_alloc.
class Ceiling {
 public:
  explicit Ceiling(std::size_t limit);
  ~Ceiling();
  Ceiling(const Ceiling&) = delete;
  Ceiling& operator=(const Ceiling&) = delete;

 private:
  std::size_t saved_;
};

}  // namespace heap
