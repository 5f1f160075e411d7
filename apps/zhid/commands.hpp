// The commands, each run on a parsed request.
#pragma once

#include "failure.hpp"
#include "options.hpp"

namespace zhidtool {

// Runs the request; failures arrive as a Failure.
Exit run(const Request& request);

// Asks a running read to end cleanly (from the console control handler).
void requestStop();

}  // namespace zhidtool
