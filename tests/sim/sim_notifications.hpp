// The simulated notification source: a test scripts arrivals and removals, and every
// open source (a watch's, or the device objects' presence listener) queues them. The
// simulated world is used by one listener's thread at a time (see sim_notifications.cpp).
#pragma once

#include <string>

namespace sim {

// Queues an arrival or a removal of path at every source open now.
void arrive(const std::string& path);
void leave(const std::string& path);

// Sources opened and not yet closed; the fixture expects none after a test.
int notificationSourcesOpen();
// Sources opened since the last reset.
int notificationSourcesOpened();

// Makes openNotifications fail (the platform gives none) until the next reset.
void failNotifications(bool fail = true);

// Holds the simulated world for the test's thread while listeners may be using it: a
// test that changes the world during a watch does so inside one.
class HeldWorld {
 public:
  HeldWorld();
  ~HeldWorld();
  HeldWorld(const HeldWorld&) = delete;
  HeldWorld& operator=(const HeldWorld&) = delete;
};

// Forgets the faults and the counts; sources still open stay. sim::reset() calls it.
void resetNotifications();

}  // namespace sim
