// Interface paths as the platform hands them out: the setup service spells them in one
// case, the notifications in another, and the file service takes either.
#pragma once

#include <optional>
#include <string>

namespace zhid {

// Equal but for the case of ASCII letters.
bool samePath(const std::string& a, const std::string& b);

// The present interface's path as the setup service spells it (as a walk gives it);
// empty when no present interface has that path. Prints nothing.
std::optional<std::string> listedSpelling(const std::string& path);

}  // namespace zhid
