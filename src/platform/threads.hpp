// Threads and a lock with a condition, for the library's own threads (the hotplug
// watches). Not part of the simulated platform: the tests run the same primitives.
// mingw's win32 thread model has no std::thread or std::mutex, so Windows builds use the
// platform's own primitives and other builds the standard library's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zhid::platform {

// A mutex with one condition variable.
class Monitor {
 public:
  static constexpr std::uint32_t forever = 0xFFFFFFFF;

  Monitor();  // throws std::bad_alloc
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void lock();
  void unlock();
  // With the lock held: releases it until notified or milliseconds passed (forever:
  // no limit), then takes it again. False on timeout; may also wake spuriously.
  bool wait(std::uint32_t milliseconds = forever);
  void notifyAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class Locked {
 public:
  explicit Locked(Monitor& monitor) : monitor_(monitor) { monitor_.lock(); }
  ~Locked() { monitor_.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Monitor& monitor_;
};

// One thread of the library's. Must be joined or detached before it is destroyed.
class Thread {
 public:
  Thread();
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs body on a new thread; false when none could be started (body is then not
  // run). An exception leaving body is swallowed: none escapes the thread.
  bool start(std::function<void()> body);
  // Blocks until the thread has ended. Not from the thread itself.
  void join();
  // Lets the thread end on its own; the object can then be destroyed.
  void detach();
  // Whether the caller runs on this thread.
  bool isCurrent() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One 32-bit value per thread, 0 on a thread that never set it: the calling thread's
// last error. Neither call fails, blocks or changes the platform's own last error.
// On Windows a TLS slot of the platform's (mingw's thread_local goes through an emulation
// that costs a lookup per access); elsewhere thread_local.
std::uint32_t threadWord();
void setThreadWord(std::uint32_t value);
// A second such value: the platform's code beside a library code that replaced it.
std::uint32_t platformWord();
void setPlatformWord(std::uint32_t value);

}  // namespace zhid::platform
