// The console operation over the C runtime's standard output.
//
// Writing a line through the runtime's stream costs one write per character where
// standard output is a character device (the stream is unbuffered there), each after a
// console check. So a line goes out here as one write of its whole bytes: on a file or
// pipe by the runtime's own _write (one WriteFile of its text-mode translation); on a
// console by _write too, which converts for the console as the stream would; on any
// other character device (such as NUL or /dev/null) translated here and written with one
// WriteFile, since _write would ask for a console before each write.
#include "platform/console.hpp"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace zhid::platform {

namespace {

// Whether handle is a console. The answer costs a round trip, so the last one is kept
// for as long as standard output keeps its handle.
class ConsoleCheck {
 public:
  bool isConsole(HANDLE handle) {
    AcquireSRWLockExclusive(&lock_);
    if (handle != handle_) {
      DWORD mode;
      console_ = GetConsoleMode(handle, &mode) != FALSE;
      handle_ = handle;
    }
    const bool console = console_;
    ReleaseSRWLockExclusive(&lock_);
    return console;
  }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool console_ = false;
};

ConsoleCheck consoleCheck;

// The descriptor's mode without changing it: setting text mode on a text-mode descriptor
// changes nothing, so only another mode is put back.
int modeOf(int fd) {
  const int mode = _setmode(fd, _O_TEXT);
  if (mode != -1 && mode != _O_TEXT) _setmode(fd, mode);
  return mode;
}

bool writeAll(HANDLE handle, const char* bytes, std::size_t length) {
  while (length != 0) {
    DWORD done = 0;
    if (!WriteFile(handle, bytes, static_cast<DWORD>(length), &done, nullptr) || done == 0)
      return false;
    bytes += done;
    length -= done;
  }
  return true;
}

// What the runtime's text mode makes of the bytes, written with one WriteFile.
void writeTranslated(HANDLE handle, const char* bytes, std::size_t length) {
  char room[1024];
  std::string spill;
  char* out = room;
  if (2 * length > sizeof room) {
    spill.resize(2 * length);
    out = spill.data();
  }
  std::size_t n = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\n') out[n++] = '\r';
    out[n++] = bytes[i];
  }
  writeAll(handle, out, n);
}

void writeCharacterDevice(int fd, const char* bytes, std::size_t length) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return;
  if (consoleCheck.isConsole(handle)) {
    _write(fd, bytes, static_cast<unsigned>(length));
    return;
  }
  switch (modeOf(fd)) {
    case _O_TEXT: writeTranslated(handle, bytes, length); break;
    case _O_BINARY: writeAll(handle, bytes, length); break;
    default: _write(fd, bytes, static_cast<unsigned>(length)); break;  // the wide modes
  }
}

}  // namespace

void writeConsole(const char* bytes, std::size_t length) {
  const DWORD lastError = GetLastError();
  const int savedErrno = errno;
  std::fflush(stdout);  // what the host wrote before comes first
  const int fd = _fileno(stdout);
  if (fd >= 0) {
    if (_isatty(fd))
      writeCharacterDevice(fd, bytes, length);
    else
      _write(fd, bytes, static_cast<unsigned>(length));
  }
  errno = savedErrno;
  SetLastError(lastError);
}

}  // namespace zhid::platform
