// The console operation over the C runtime's standard output.
//
// Writing a line through the runtime's stream costs one write per character where
// standard output is a character device (the stream is unbuffered there), each after a
// console check. So a line goes out here as one write of its whole bytes: on a file or
// pipe by the runtime's own _write (one WriteFile of its text-mode translation, after
// the seek of an append-mode descriptor); on a character device it is translated here
// as _write would, since _write asks for a console before each write: for a console the
// text-mode bytes are widened by the runtime's mbstowcs (its locale) and written with one
// WriteConsoleW, as _write does; for any other device (NUL, /dev/null) written with one
// WriteFile.
#include "platform/console.hpp"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace zhid::platform {

namespace {

// Whether handle is a console. The answer costs a round trip, so the last one is kept
// for as long as standard output keeps its handle: the handle with the answer in its
// low bit, which a kernel handle leaves clear.
class ConsoleCheck {
 public:
  bool isConsole(HANDLE handle) {
    const auto key = reinterpret_cast<std::uintptr_t>(handle);
    const std::uintptr_t seen = last_.load(std::memory_order_acquire);
    if ((seen & ~std::uintptr_t{1}) == key) return (seen & 1) != 0;
    DWORD mode;
    const bool console = GetConsoleMode(handle, &mode) != FALSE;
    if ((key & 1) == 0) last_.store(key | (console ? 1 : 0), std::memory_order_release);
    return console;
  }

 private:
  std::atomic<std::uintptr_t> last_{1};  // no handle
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

// Text mode's translation: "\n" becomes "\r\n". out has room for 2 * length + 1.
std::size_t translate(const char* bytes, std::size_t length, char* out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\n') out[n++] = '\r';
    out[n++] = bytes[i];
  }
  out[n] = '\0';
  return n;
}

bool writeConsoleAll(HANDLE handle, const wchar_t* text, std::size_t length) {
  while (length != 0) {
    DWORD done = 0;
    if (!WriteConsoleW(handle, text, static_cast<DWORD>(length), &done, nullptr) || done == 0) return false;
    text += done;
    length -= done;
  }
  return true;
}

// The text-mode bytes, to a console widened and written at once, else as they are.
void writeTextMode(int fd, HANDLE handle, bool console, const char* bytes, std::size_t length) {
  char room[1024];
  wchar_t wide[1024];
  std::string narrowSpill;
  std::wstring wideSpill;
  char* narrow = room;
  wchar_t* widened = wide;
  if (2 * length + 1 > sizeof room) {
    narrowSpill.resize(2 * length + 1);
    wideSpill.resize(2 * length + 1);
    narrow = narrowSpill.data();
    widened = wideSpill.data();
  }
  const std::size_t n = translate(bytes, length, narrow);
  if (!console) {
    writeAll(handle, narrow, n);
    return;
  }
  // A zero byte widens to nothing, as when the runtime writes the bytes one by one.
  std::size_t units = 0;
  for (std::size_t at = 0; at < n; at += std::strlen(narrow + at) + 1) {
    const std::size_t part = std::mbstowcs(widened + units, narrow + at, n + 1 - units);
    if (part == static_cast<std::size_t>(-1)) {
      _write(fd, bytes, static_cast<unsigned>(length));  // let the runtime deal with it
      return;
    }
    units += part;
  }
  writeConsoleAll(handle, widened, units);
}

void writeCharacterDevice(int fd, const char* bytes, std::size_t length) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return;
  const bool console = consoleCheck.isConsole(handle);
  switch (modeOf(fd)) {
    case _O_TEXT: writeTextMode(fd, handle, console, bytes, length); break;
    case _O_BINARY: writeAll(handle, bytes, length); break;
    default: _write(fd, bytes, static_cast<unsigned>(length)); break;  // the wide modes
  }
}

}  // namespace

void writeConsole(const char* bytes, std::size_t length) {
  const DWORD lastError = GetLastError();
  std::fflush(stdout);  // what the host wrote before comes first
  const int fd = _fileno(stdout);
  if (fd >= 0) {
    if (_isatty(fd))
      writeCharacterDevice(fd, bytes, length);
    else
      _write(fd, bytes, static_cast<unsigned>(length));
  }
  SetLastError(lastError);
}

}  // namespace zhid::platform
