// A ceiling on single heap allocations of the test program, so the tests can meet the
// allocation failures of a 32-bit process (or of a full heap) on any machine.
#pragma once

#include <cstddef>

namespace sim {

// While it lives, an operator new of more than limit bytes throws std::bad_alloc.
class AllocationCeiling {
 public:
  explicit AllocationCeiling(std::size_t limit);
  ~AllocationCeiling();
  AllocationCeiling(const AllocationCeiling&) = delete;
  AllocationCeiling& operator=(const AllocationCeiling&) = delete;

 private:
  std::size_t saved_;
};

}  // namespace sim
