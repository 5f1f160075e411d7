// The e2e programs' names for the tests' shared standard output capture.
#pragma once

#include "capture.hpp"

namespace e2e {

using Console = zhid_test::StdoutCapture;
using Lines = zhid_test::Lines;

}  // namespace e2e
