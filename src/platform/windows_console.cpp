// The console operation over the C runtime's standard output.
//
// Writing a line through the runtime's stream costs one write per character where
// standard output is a character device (the stream is unbuffered there), each after a
// console check. So a line goes out here as one write of its whole bytes, translated as
// the runtime's text mode would ("\n" becomes "\r\n"):
// - on a disk file by the runtime's own _write, which also keeps an append-mode
//   descriptor's seek to the end;
// - on a console widened by the runtime's mbstowcs (its locale) and written with one
//   WriteConsoleW, which is what _write does there, without its console check per write;
// - on a pipe or another character device (NUL, /dev/null) with one WriteFile.
// A descriptor in another mode than text or binary (the wide ones) is left to _write, and
// so is a line whose write failed here (the handle's kind is then asked afresh).
#include "platform/console.hpp"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <new>
#include <string>

namespace zhid::platform {

namespace {

enum class Kind : std::uintptr_t { disk = 0, pipe = 1, console = 2, device = 3 };

// What standard output's handle is. Finding out costs round trips, so the last answer is
// kept for as long as the handle stays: the handle with the kind in its two low bits,
// which a kernel handle leaves clear.
class HandleKind {
 public:
  Kind of(HANDLE handle) {
    const auto key = reinterpret_cast<std::uintptr_t>(handle);
    const std::uintptr_t seen = last_.load(std::memory_order_acquire);
    if ((seen & ~std::uintptr_t{3}) == key && seen != noHandle) return static_cast<Kind>(seen & 3);
    const Kind kind = ask(handle);
    if ((key & 3) == 0) last_.store(key | static_cast<std::uintptr_t>(kind), std::memory_order_release);
    return kind;
  }

 private:
  static constexpr std::uintptr_t noHandle = 3;

  static Kind ask(HANDLE handle) {
    switch (GetFileType(handle)) {
      case FILE_TYPE_PIPE: return Kind::pipe;
      case FILE_TYPE_CHAR: {
        DWORD mode;
        return GetConsoleMode(handle, &mode) ? Kind::console : Kind::device;
      }
      default: return Kind::disk;  // and what cannot be told: the runtime decides
    }
  }

  std::atomic<std::uintptr_t> last_{noHandle};

 public:
  // After a failed write: the handle's value may have been reused for another kind.
  void forget() { last_.store(noHandle, std::memory_order_release); }
};

HandleKind handleKind;

// The descriptor's mode without changing it: setting text mode on a text-mode descriptor
// changes nothing, so only another mode is put back.
int modeOf(int fd) {
  const int mode = _setmode(fd, _O_TEXT);
  if (mode != -1 && mode != _O_TEXT) _setmode(fd, mode);
  return mode;
}

// Inline, as writeTextMode: each frame between the line's call and the write is one more
// return to fetch cold after it.
[[gnu::always_inline]] inline bool writeAll(HANDLE handle, const char* bytes, std::size_t length) {
  while (length != 0) {
    DWORD done = 0;
    if (!WriteFile(handle, bytes, static_cast<DWORD>(length), &done, nullptr) || done == 0)
      return false;
    bytes += done;
    length -= done;
  }
  return true;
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

// Text mode's translation: "\n" becomes "\r\n". A word at a time where a word holds no
// "\n", which is nearly always: the runtime's memchr and memcpy, and a byte loop, cost a
// good part of a write's own overhead. Out of line: inlined into the writer, its loop runs
// short of registers on i686.
[[gnu::noinline]] std::size_t translate(const char* bytes, std::size_t length, char* out) {
  using Word = std::uintptr_t;
  constexpr Word ones = ~Word{0} / 0xFF, highs = ones << 7, newlines = ones * '\n';
  std::size_t n = 0, i = 0;
  for (; i + sizeof(Word) <= length; i += sizeof(Word)) {
    Word word;
    std::memcpy(&word, bytes + i, sizeof word);
    const Word x = word ^ newlines;
    if (((x - ones) & ~x & highs) == 0) {
      std::memcpy(out + n, &word, sizeof word);
      n += sizeof word;
      continue;
    }
    for (std::size_t b = i; b != i + sizeof(Word); ++b) {
      if (bytes[b] == '\n') out[n++] = '\r';
      out[n++] = bytes[b];
    }
  }
  for (; i < length; ++i) {
    if (bytes[i] == '\n') out[n++] = '\r';
    out[n++] = bytes[i];
  }
  out[n] = '\0';
  return n;
}

// The translated bytes widened by the runtime's locale and written at once. A zero byte
// widens to nothing, as when the runtime writes the bytes one by one.
bool writeWidened(HANDLE handle, const char* narrow, std::size_t n) {
  wchar_t room[1024];
  std::wstring spill;
  wchar_t* widened = room;
  if (n + 1 > sizeof room / sizeof room[0]) {
    try {
      spill.resize(n + 1);
    } catch (...) {
      return false;
    }
    widened = spill.data();
  }
  std::size_t units = 0;
  for (std::size_t at = 0; at < n; at += std::strlen(narrow + at) + 1) {
    const std::size_t part = std::mbstowcs(widened + units, narrow + at, n + 1 - units);
    if (part == static_cast<std::size_t>(-1)) return false;
    units += part;
  }
  return writeConsoleAll(handle, widened, units);
}

// The text-mode bytes (room for 2 * length + 1), for a console widened, written at once.
// False when not written, or when a long line found no memory.
[[gnu::always_inline]] inline bool writeTextMode(HANDLE handle, Kind kind, const char* bytes, std::size_t length) {
  char room[1024];
  std::unique_ptr<char[]> spill;
  char* narrow = room;
  if (2 * length + 1 > sizeof room) {
    spill.reset(new (std::nothrow) char[2 * length + 1]);
    narrow = spill.get();
    if (narrow == nullptr) return false;
  }
  const std::size_t n = translate(bytes, length, narrow);
  return kind == Kind::console ? writeWidened(handle, narrow, n) : writeAll(handle, narrow, n);
}

// Whether a flush of the stream could write or commit anything. msvcrt's FILE layout is
// public in mingw's <stdio.h> (UCRT's is opaque: always flush there), and its flush writes
// the _ptr - _base bytes of a writing stream, then commits where _IOCOMMIT (0x4000) is set.
// Read without the stream's lock: what the host's thread wrote is there; a write racing on
// another thread has no order with this line to keep.
bool flushMayWrite(FILE* stream) {
#ifdef _UCRT
  (void)stream;
  return true;
#else
  const volatile FILE* s = stream;
  return s->_ptr != s->_base || (s->_flag & 0x4000) != 0;
#endif
}

// The stream's descriptor: the public field where the layout is public, as flushMayWrite.
int descriptorOf(FILE* stream) {
#ifdef _UCRT
  return _fileno(stream);
#else
  return stream->_file;
#endif
}

}  // namespace

void writeConsole(const char* bytes, std::size_t length) {
  const DWORD lastError = GetLastError();
  FILE* const out = stdout;
  if (flushMayWrite(out)) std::fflush(out);  // what the host wrote before comes first
  const int fd = descriptorOf(out);
  const auto handle = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
  if (handle != INVALID_HANDLE_VALUE) {
    const Kind kind = handleKind.of(handle);
    const int mode = kind == Kind::disk ? -1 : modeOf(fd);
    bool written = false;
    if (mode == _O_TEXT)
      written = writeTextMode(handle, kind, bytes, length);
    else if (mode == _O_BINARY)
      written = writeAll(handle, bytes, length);
    if (!written) {
      // Not done here (a disk file, a wide mode, a failure): the runtime's own write.
      if (mode == _O_TEXT || mode == _O_BINARY) handleKind.forget();
      _write(fd, bytes, static_cast<unsigned>(length));
    }
  }
  SetLastError(lastError);
}

}  // namespace zhid::platform
