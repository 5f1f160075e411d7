// The simulated notification source: a test scripts arrivals and removals, and every
// open source (a watch's, or the device objects' presence listener) queues them.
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

// Forgets the faults and the counts; sources still open stay. sim::reset() calls it.
void resetNotifications();

}  // namespace sim
