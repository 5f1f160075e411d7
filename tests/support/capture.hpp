// Captures what the process writes to its standard output, at the file descriptor: C++
// streams, stdio, writes to descriptor 1 and, on Windows, writes to the Win32 standard
// output handle (the C runtime's _dup2 of descriptor 1 also sets that handle) all land in
// the capture, whichever module's runtime wrote them.
#pragma once

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace zhid_test {

namespace fd {
#ifdef _WIN32
inline int dup(int f) { return ::_dup(f); }
inline int dup2(int from, int to) { return ::_dup2(from, to); }
inline int close(int f) { return ::_close(f); }
inline int fileno(std::FILE* file) { return ::_fileno(file); }
#else
inline int dup(int f) { return ::dup(f); }
inline int dup2(int from, int to) { return ::dup2(from, to); }
inline int close(int f) { return ::close(f); }
inline int fileno(std::FILE* file) { return ::fileno(file); }
#endif
}  // namespace fd

using Lines = std::vector<std::string>;

class StdoutCapture {
 public:
  StdoutCapture() {
    flushAll();
    file_ = std::tmpfile();
    if (file_ == nullptr) return;
    saved_ = fd::dup(1);
    if (saved_ < 0 || fd::dup2(fd::fileno(file_), 1) < 0) {
      if (saved_ >= 0) fd::close(saved_);
      saved_ = -1;
      std::fclose(file_);
      file_ = nullptr;
    }
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  ~StdoutCapture() {
    restore();
    if (file_ != nullptr) std::fclose(file_);
  }

  // False when the capture could not start; lines() then says so in its only line.
  bool capturing() const { return file_ != nullptr; }

  // Ends the capture: the lines written, without their CR LF; a last line without an end
  // counts too.
  Lines lines() {
    if (file_ == nullptr) return {"(standard output could not be captured)"};
    restore();
    Lines result;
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
  static void flushAll() {
    std::cout.flush();
    std::fflush(stdout);
  }

  void restore() {
    if (saved_ < 0) return;
    flushAll();
    fd::dup2(saved_, 1);
    fd::close(saved_);
    saved_ = -1;
  }

  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace zhid_test
