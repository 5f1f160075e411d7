// libFuzzer target: random simulated devices, then a random sequence of calls of both
// interfaces. After every call no set, buffer or preparsed record may be held and every
// open handle must belong to a held object; at the end of the sequence none may be open.
// Figures (calls, calls per second) are printed at exit.
#include "harness.hpp"

#include "platform/platform.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <streambuf>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point started;

// The library's console lines cost time and say nothing here.
class Discard : public std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void printFigures() {
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const std::uint64_t calls = fuzz::callsMade();
  std::fprintf(stderr, "zhid_fuzz: %llu calls in %.1f s, %.0f calls/s\n",
               static_cast<unsigned long long>(calls), seconds, seconds > 0 ? calls / seconds : 0.0);
}

void checkBalance(const fuzz::Held& held) {
  const sim::World& w = sim::world();
  if (w.setsOpen != 0) fuzz::finding("a device-information set left open");
  if (w.blocksHeld != 0) fuzz::finding("a detail buffer not released");
  if (w.preparsedHeld > fuzz::preparsedAccountedFor(held)) fuzz::finding("preparsed data not freed");
  if (w.badCloses != 0) fuzz::finding("a close of a handle that was not open");
  if (w.openHandles() != fuzz::handlesAccountedFor(held))
    fuzz::finding("open handles: " + std::to_string(w.openHandles()) + ", held objects account for " +
                  std::to_string(fuzz::handlesAccountedFor(held)));
}

void release(fuzz::Held& held) {
  fuzz::calling("release everything");
  held.objects.clear();
  for (ZHidDevice* device : held.flats) destroyDevice(device);
  held.flats.clear();
  for (ZHidRawHandle handle : held.raws) zhid::platform::close(handle);
  held.raws.clear();
  if (sim::world().openHandles() != 0) fuzz::finding("handles open after the sequence");
  if (sim::world().preparsedHeld != 0) fuzz::finding("preparsed data held after the sequence");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static Discard discard;
  std::cout.rdbuf(&discard);
  started = Clock::now();
  std::atexit(printFigures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::calling("");
  sim::reset();
  sim::world() = fuzz::makeWorld(in);
  std::cout.flags(std::ios::dec);
  fuzz::Held held;
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    try {
      if (in.chance(5)) fuzz::classCall(in, held);
      else fuzz::flatCall(in, held);
    } catch (const std::exception& e) {
      fuzz::finding(std::string("an exception left the library: ") + e.what());
    } catch (...) {
      fuzz::finding("an exception left the library");
    }
    checkBalance(held);
  }
  sim::world().failCall = 0;
  release(held);
  return 0;
}
