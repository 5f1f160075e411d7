// The real DLL's console lines under Wine: in call order with the host's own printf and
// std::cout lines, byte for byte in text mode, on a file and on a pipe; and the console
// sink of both interfaces, which takes the lines whole, in the DLL stream's base, until
// standard output is restored.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "devices.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using e2e::Lines;

// Standard output redirected, at the descriptor and in text mode, to a temporary file or
// a pipe; bytes() ends the redirection and gives everything written, unconverted.
class Redirected : public zhid_test::StdoutCapture {
 public:
  explicit Redirected(bool pipe) : StdoutCapture(pipe ? Into::pipe : Into::file) { _setmode(1, _O_TEXT); }
};

// Host lines (printf without a flush, std::cout) between library lines.
void interleave() {
  std::printf("host printf 1\n");
  EXPECT_EQ(initDevice(0x7A01, 0x00FF, 1, 0xFF00), nullptr);  // +USBDevice, ~USBDevice
  std::cout << "host cout 2" << std::endl;
  std::printf("host printf 3\n");
  ZHID::ZUSBDevice device;  // +USBDevice
  std::printf("host printf 4\n");
}  // ~USBDevice

// The same as text: each line ends in CR LF.
std::string interleaved() {
  std::string text = "host printf 1\r\n+USBDevice\r\n";
  for (const std::string& line : e2e::fullWalkLines()) text += line + "\r\n";
  return text + "~USBDevice\r\nhost cout 2\r\nhost printf 3\r\n+USBDevice\r\nhost printf 4\r\n~USBDevice\r\n";
}

TEST(Console, HostAndLibraryLinesKeepCallOrderOnAFile) {
  Redirected out(false);
  interleave();
  EXPECT_EQ(out.bytes(), interleaved());
}

TEST(Console, HostAndLibraryLinesKeepCallOrderOnAPipe) {
  Redirected out(true);
  interleave();
  EXPECT_EQ(out.bytes(), interleaved());
}

struct Received {
  Lines lines;
};

void ZHID_CALL collect(const char* line, uint32_t length, void* context) {
  static_cast<Received*>(context)->lines.emplace_back(line, length);
}

// Runs before any dump of this process, so the DLL's stream is decimal at first.
TEST(Console, SinkTakesTheLinesInTheStreamsBaseUntilStandardOutputIsRestored) {
  const std::string path = e2e::pathOf("numbered");
  ASSERT_FALSE(path.empty());
  Received flat, member;
  e2e::Capture console;

  setConsoleSink(collect, &flat);
  ZHidInfo records[1];
  ZHidInfo* list = records;
  std::uint16_t count = 0;
  ASSERT_TRUE(getSystemHid(&list, 1, &count));
  const std::string decimalSize = "size 262" + std::to_string(262u * count);
  ASSERT_FALSE(flat.lines.empty());
  EXPECT_EQ(flat.lines.back(), decimalSize);

  ZHID::ZHIDTools::setConsoleSink(collect, &member);
  {
    ZHID::ZUSBDevice device;
    ASSERT_TRUE(device.initDevice(e2e::vendor, e2e::Pid::numbered, 1, e2e::vendorPage, 0));
  }
  EXPECT_EQ(member.lines, e2e::joined({{"+USBDevice"}, e2e::walkLinesBefore(path), {"Init Device:"},
                                       e2e::numberedBlock(path), {"~USBDevice"}}));

  member.lines.clear();
  ASSERT_TRUE(getSystemHid(&list, 1, &count));  // now hexadecimal
  std::ostringstream hexSize;
  hexSize << "size " << std::hex << 262u << 262u * count;
  ASSERT_FALSE(member.lines.empty());
  EXPECT_EQ(member.lines.back(), hexSize.str());
  EXPECT_EQ(console.lines(), Lines{});

  setConsoleSink(nullptr, nullptr);
  const std::size_t taken = member.lines.size();
  e2e::Capture restored;
  EXPECT_EQ(initDevice(0x7A01, 0x00FF, 1, 0xFF00), nullptr);
  EXPECT_EQ(restored.lines(), e2e::joined({{"+USBDevice"}, e2e::fullWalkLines(), {"~USBDevice"}}));
  EXPECT_EQ(member.lines.size(), taken);
}

}  // namespace
