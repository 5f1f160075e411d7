// Captures what the process writes to its standard output, at the file descriptor: C++
// streams, stdio, writes to descriptor 1 and, on Windows, writes to the Win32 standard
// output handle (the C runtime's _dup2 of descriptor 1 also sets that handle) all land in
// the capture, whichever module's runtime wrote them. The capture is a temporary file or,
// on request, a pipe (whose buffer, 64 KiB, bounds what a test may write).
#pragma once

#ifdef _WIN32
#include <fcntl.h>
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
inline int pipe(int ends[2]) { return ::_pipe(ends, 1 << 16, _O_BINARY); }
inline int read(int f, char* into, unsigned size) { return ::_read(f, into, size); }
#else
inline int dup(int f) { return ::dup(f); }
inline int dup2(int from, int to) { return ::dup2(from, to); }
inline int close(int f) { return ::close(f); }
inline int fileno(std::FILE* file) { return ::fileno(file); }
inline int pipe(int ends[2]) { return ::pipe(ends); }
inline int read(int f, char* into, unsigned size) { return static_cast<int>(::read(f, into, size)); }
#endif
}  // namespace fd

using Lines = std::vector<std::string>;

class StdoutCapture {
 public:
  enum class Into { file, pipe };

  explicit StdoutCapture(Into into = Into::file) {
    flushAll();
    int target = -1;
    if (into == Into::file) {
      file_ = std::tmpfile();
      if (file_ != nullptr) target = fd::fileno(file_);
    } else {
      int ends[2];
      if (fd::pipe(ends) == 0) {
        read_ = ends[0];
        target = ends[1];
      }
    }
    if (target >= 0) saved_ = fd::dup(1);
    if (saved_ < 0 || fd::dup2(target, 1) < 0) {
      if (saved_ >= 0) fd::close(saved_);
      saved_ = -1;
      release();
    }
    if (into == Into::pipe && target >= 0) fd::close(target);  // descriptor 1 holds it now
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  ~StdoutCapture() {
    restore();
    release();
  }

  // False when the capture could not start; lines() then says so in its only line.
  bool capturing() const { return file_ != nullptr || read_ >= 0; }

  // Ends the capture: every byte written, as it reached the file or pipe.
  std::string bytes() {
    restore();
    std::string all;
    char chunk[4096];
    if (file_ != nullptr) {
      std::rewind(file_);
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) != 0;) all.append(chunk, n);
    } else if (read_ >= 0) {
      for (int n; (n = fd::read(read_, chunk, sizeof chunk)) > 0;) all.append(chunk, static_cast<std::size_t>(n));
    }
    return all;
  }

  // Ends the capture: the lines written, without their CR LF; a last line without an end
  // counts too.
  Lines lines() {
    if (!capturing()) return {"(standard output could not be captured)"};
    Lines result;
    std::string line;
    for (const char c : bytes()) {
      if (c == '\n') {
        result.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line.push_back(c);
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
    fd::dup2(saved_, 1);  // also closes a pipe's write end, so its reader sees the end
    fd::close(saved_);
    saved_ = -1;
  }

  void release() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (read_ >= 0) fd::close(read_);
    read_ = -1;
  }

  std::FILE* file_ = nullptr;
  int read_ = -1;
  int saved_ = -1;
};

}  // namespace zhid_test
