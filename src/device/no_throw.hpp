// Members of the class interface report failure as false: an allocation that fails
// inside one (a frame the heap cannot give, the walk's strings) ends it the same way.
#pragma once

#include <new>
#include <stdexcept>

namespace zhid {

template <typename Body>
bool falseOnAllocationFailure(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {  // a size beyond what a container can hold
    return false;
  }
}

}  // namespace zhid
