// A program's operator new that fails once on request (failing_new.cpp).
#pragma once

#include <cstddef>

// The next allocation of at least size bytes throws std::bad_alloc, once; the largest
// size_t disarms.
void failNextAllocation(std::size_t size);
