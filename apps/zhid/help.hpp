// The help texts: one for the tool, one for each command.
#pragma once

#include <string>

namespace zhidtool {

// The text for topic ("" for the tool, else a command name); a usage Failure for an
// unknown topic.
const std::string& helpText(const std::string& topic);

}  // namespace zhidtool
