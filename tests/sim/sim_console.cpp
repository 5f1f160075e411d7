// The simulated standard output: the fixture's std::cout buffer, which the tests capture,
// so the host's own lines and the library's keep their order. Every write is recorded.
#include "platform/console.hpp"
#include "sim_platform.hpp"

#include <iostream>

namespace zhid::platform {

// Throws nothing, as the real one: under a test's failing allocation a record is lost.
void writeConsole(const char* bytes, std::size_t length) {
  try {
    sim::World& w = sim::world();
    if (w.keepRecords) w.consoleWrites.emplace_back(bytes, length);
    if (std::streambuf* out = std::cout.rdbuf()) out->sputn(bytes, static_cast<std::streamsize>(length));
  } catch (...) {
  }
}

}  // namespace zhid::platform
