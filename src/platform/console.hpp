// The platform's console operation: the library's only way to standard output.
#pragma once

#include <cstddef>

namespace zhid::platform {

// Writes bytes (one whole line, its "\n" included) to the process's standard output as
// one write, after what the C runtime still buffers for it, so the host's own output
// keeps its order. The C runtime's text mode applies ("\n" becomes "\r\n"). Blocks until
// written; a failed write is dropped silently, and the thread's last-error code is left
// as it was.
void writeConsole(const char* bytes, std::size_t length);

}  // namespace zhid::platform
