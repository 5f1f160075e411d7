// Captures what the process writes to standard output at the descriptor, so the DLL's
// console lines (its own C++ stream, over the shared C runtime) are caught as well.
#pragma once

#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

namespace e2e {

class Console {
 public:
  Console() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = _dup(1);
    _dup2(_fileno(file_), 1);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() { restore(); }

  // Ends the capture: the lines written, without their CR LF.
  std::vector<std::string> lines() {
    restore();
    std::vector<std::string> result;
    std::rewind(file_);
    std::string line;
    for (int c; (c = std::fgetc(file_)) != EOF;) {
      if (c == '\n') {
        result.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line.push_back(static_cast<char>(c));
      }
    }
    if (!line.empty()) result.push_back(line);
    return result;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    _dup2(saved_, 1);
    _close(saved_);
    saved_ = -1;
  }

  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

using Lines = std::vector<std::string>;

}  // namespace e2e
