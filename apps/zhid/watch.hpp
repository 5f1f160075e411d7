// The watch command: arrivals and removals of the selected interfaces, as they happen.
#pragma once

#include "failure.hpp"
#include "options.hpp"

#include <atomic>

namespace zhidtool {

// Prints each event until --count events, --timeout or a stop (Ctrl+C).
Exit watch(const Request& request, const std::atomic<bool>& stop);

}  // namespace zhidtool
