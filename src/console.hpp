// The library's console lines: one message a line, each handed on whole, line end
// included, as one write to standard output or to the host's sink.
#pragma once

#include <zhid/console_sink.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

namespace zhid {

// The library's stream. Nothing is written through it any more; its flags hold the base
// that numbers are written in, which the detail dump switches and leaves.
inline std::ostream& console() { return std::cout; }

// One line built in place: text and numbers (in the stream's current base), then end()
// hands it on. Lines of usual length need no heap memory; nothing throws: a long line
// that cannot get memory is written as far as it got.
class Line {
 public:
  Line() {}  // user-provided: Line() must not zero the inline room
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  Line& operator<<(std::string_view text);
  Line& operator<<(char c) { return *this << std::string_view(&c, 1); }
  Line& operator<<(std::uint16_t value) { return number(value); }
  Line& operator<<(std::uint32_t value) { return number(value); }

  // Appends the line end and writes the line.
  void end();

 private:
  Line& number(std::uint32_t value);

  static constexpr std::size_t inlineSize = 512;
  char inline_[inlineSize];
  std::size_t size_ = 0;
  std::string spill_;  // used once a line outgrows the inline room, 2 bytes to spare
  bool cut_ = false;   // memory ran out: the rest of the line is dropped
};

// A line of one literal text whose "\n" the literal holds: printLine("Init Device:\n").
// To standard output it goes without being built or copied.
void printEndedLine(const char* line, std::size_t length);  // length counts the "\n"
template <std::size_t N>
void printLine(const char (&line)[N]) {
  static_assert(N >= 2, "a line of its own ends in \"\\n\"");
  printEndedLine(line, N - 1);
}

// Where lines go: null sink means standard output.
void setSink(ZHidConsoleSink sink, void* context);

}  // namespace zhid
