// The fixture of the logic tests: a fresh simulated world, the console captured, and a
// check after every test that each handle, set, block and preparsed record was released.
#pragma once

#include "sim_notifications.hpp"
#include "sim_platform.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace sim {

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    saved_ = std::cout.rdbuf(captured_.rdbuf());
    flags_ = std::cout.flags();
  }

  void TearDown() override {
    std::cout.rdbuf(saved_);
    std::cout.flags(flags_);
    const World& w = world();
    EXPECT_EQ(w.openHandles(), 0) << "handles left open";
    EXPECT_EQ(w.badCloses, 0) << "closes of handles that were not open";
    EXPECT_EQ(w.setsOpen, 0) << "device-information sets left open";
    EXPECT_EQ(w.preparsedHeld, 0) << "preparsed data not freed";
    EXPECT_EQ(w.blocksHeld, 0) << "detail buffers not released";
    for (const std::string& write : w.consoleWrites)
      EXPECT_TRUE(write.find('\n') == write.size() - 1) << "a console write that is not one whole line: " << write;
    EXPECT_EQ(notificationSourcesOpen(), 0) << "notification sources left open";
  }

  // The console lines written since the last call.
  std::vector<std::string> lines() {
    std::vector<std::string> result;
    std::istringstream in(captured_.str());
    for (std::string line; std::getline(in, line);) result.push_back(line);
    captured_.str({});
    return result;
  }

  World& w = world();

 private:
  std::ostringstream captured_;
  std::streambuf* saved_ = nullptr;
  std::ios::fmtflags flags_{};
};

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

}  // namespace sim
