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

// Whether the setup service lists a present interface with that path: one query of the
// setup service, no device I/O. Unknown when the set or an interface's path could not be
// read, so that the answer cannot be told. Prints nothing.
enum class Listing { listed, absent, unknown };
Listing listing(const std::string& path);

}  // namespace zhid
