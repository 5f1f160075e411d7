// The timed read and the error texts over the real Windows services under Wine, on an
// anonymous pipe: its reads block like a device's, and its writes are whole messages.
#include "errors/last_error.hpp"
#include "platform/timed_read.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace {

namespace pf = zhid::platform;

class Pipe {
 public:
  Pipe() { CreatePipe(&read_, &write_, nullptr, 0); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    CloseHandle(read_);
    closeWriter();
  }
  HANDLE reader() const { return read_; }
  bool send(std::uint32_t value) {
    DWORD done = 0;
    return WriteFile(write_, &value, sizeof value, &done, nullptr) && done == sizeof value;
  }
  void closeWriter() {
    if (write_ != nullptr) CloseHandle(write_);
    write_ = nullptr;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

// Runs body on a thread of its own; the destructor joins it.
class Helper {
 public:
  template <typename Body>
  explicit Helper(Body& body)
      : thread_(CreateThread(nullptr, 0, &run<Body>, &body, 0, nullptr)) {}
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() {
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
  }

 private:
  template <typename Body>
  static DWORD WINAPI run(LPVOID body) {
    (*static_cast<Body*>(body))();
    return 0;
  }
  HANDLE thread_;
};

TEST(RealTimedRead, TimesOutThenTakesWhatArrivesAndWaitsNoLongerThanNeeded) {
  Pipe pipe;
  std::uint32_t value = 0, done = 77;
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(pf::readTimed(pipe.reader(), &value, 4, done, 100), pf::TimedRead::timedOut);
  const ULONGLONG waited = GetTickCount64() - start;
  EXPECT_GE(waited, 90u);
  EXPECT_LT(waited, 5000u);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(pf::readTimed(pipe.reader(), &value, 4, done, 0), pf::TimedRead::timedOut);

  ASSERT_TRUE(pipe.send(0xA1));
  EXPECT_EQ(pf::readTimed(pipe.reader(), &value, 4, done, 0), pf::TimedRead::data);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(value, 0xA1u);

  auto later = [&] {
    Sleep(50);
    pipe.send(0xB2);
  };
  const ULONGLONG before = GetTickCount64();
  {
    Helper helper(later);
    EXPECT_EQ(pf::readTimed(pipe.reader(), &value, 4, done, 20000), pf::TimedRead::data);
  }
  EXPECT_LT(GetTickCount64() - before, 10000u);
  EXPECT_EQ(value, 0xB2u);
}

TEST(RealTimedRead, AFailureDuringTheWaitEndsItAtOnceWithThePlatformsCode) {
  Pipe pipe;
  auto breakIt = [&] {
    Sleep(50);
    pipe.closeWriter();
  };
  std::uint32_t value = 0, done = 0;
  const ULONGLONG start = GetTickCount64();
  {
    Helper helper(breakIt);
    EXPECT_EQ(pf::readTimed(pipe.reader(), &value, 4, done, 20000), pf::TimedRead::failed);
  }
  EXPECT_LT(GetTickCount64() - start, 10000u);
  EXPECT_EQ(zhid::lastErrorCode(), static_cast<std::uint32_t>(ERROR_BROKEN_PIPE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

// Messages sent while reads keep timing out around them: each arrives once, whole and in
// order, and no cancel meant for one read ends a later one.
TEST(RealTimedRead, MessagesRacingTheTimeoutAreNeitherLostNorSplit) {
  constexpr std::uint32_t total = 300;
  Pipe pipe;
  auto sender = [&] {
    for (std::uint32_t i = 0; i < total; ++i) {
      pipe.send(i);
      Sleep(i % 6);
    }
  };
  std::uint32_t expected = 0, timeouts = 0;
  const ULONGLONG start = GetTickCount64();
  {
    Helper helper(sender);
    for (std::uint32_t call = 0; expected < total && GetTickCount64() - start < 20000; ++call) {
      std::uint32_t value = 0xFFFFFFFF, done = 0;
      const pf::TimedRead result = pf::readTimed(pipe.reader(), &value, 4, done, call % 3);
      ASSERT_NE(result, pf::TimedRead::failed) << "code " << zhid::lastErrorCode();
      if (result == pf::TimedRead::timedOut) {
        ++timeouts;
        continue;
      }
      ASSERT_EQ(done, 4u);
      ASSERT_EQ(value, expected);
      ++expected;
    }
  }
  EXPECT_EQ(expected, total);
  std::printf("%u messages, %u timeouts around them\n", expected, timeouts);

  // A plain blocking read right after is not cancelled by anything left over.
  auto last = [&] {
    Sleep(30);
    pipe.send(0xC3);
  };
  Helper helper(last);
  std::uint32_t value = 0, done = 0;
  EXPECT_TRUE(pf::read(pipe.reader(), &value, 4, done));
  EXPECT_EQ(value, 0xC3u);
}

TEST(RealErrorText, IsThePlatformsMessageWithoutTheLineBreakOrEmpty) {
  char expected[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                expected, sizeof expected, nullptr);
  while (length > 0 && (expected[length - 1] == '\r' || expected[length - 1] == '\n')) --length;
  ASSERT_GT(length, 0u);
  EXPECT_EQ(pf::errorMessage(ERROR_FILE_NOT_FOUND), std::string(expected, length));
  EXPECT_EQ(zhid::errorText(ERROR_FILE_NOT_FOUND), std::string(expected, length));
  EXPECT_EQ(pf::errorMessage(0x2000ABCD), "");
}

}  // namespace
