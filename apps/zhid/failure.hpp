// The tool's exit codes and the one way it reports a failure: a Failure carries the
// exit code and the one line for standard error.
#pragma once

#include <stdexcept>
#include <string>

namespace zhidtool {

enum class Exit : int {
  ok = 0,
  failed = 1,     // the platform refused an open or a transfer
  usage = 2,      // bad command line, or a request the chosen device cannot take
  noDevice = 3,   // no interface matched the selection
  timedOut = 4,   // read: no input report within the timeout
  removed = 5,    // the device was removed during a transfer
};

class Failure : public std::runtime_error {
 public:
  Failure(Exit code, const std::string& message) : std::runtime_error(message), code_(code) {}
  Exit code() const { return code_; }

 private:
  Exit code_;
};

inline Failure usageError(const std::string& message) { return Failure(Exit::usage, message); }

}  // namespace zhidtool
