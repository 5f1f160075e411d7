// A blocking read on a synchronous handle that another thread can end: the background
// reading's, which must stop at once however long the device stays silent.
#pragma once

#include "platform/platform.hpp"

#include <cstdint>

namespace zhid::platform {

// One reading thread's means of being cancelled.
struct ReadCancel;

// On the thread that will read, before its first read. Null when the platform gives no
// way to reach the thread (its code recorded). Does not block.
ReadCancel* openReadCancel();
// Once no read and no cancelRead can run any more; from any thread.
void closeReadCancel(ReadCancel* cancel);

enum class CancellableRead { data, cancelled, failed };

// On the thread that opened cancel: read() until a report completes it (data, done
// holds the count) or it fails (failed, the platform's code recorded). Once cancelRead
// was called, before or during the read, it ends as cancelled, having consumed nothing,
// unless a report completed it first, which it then keeps (data). Blocks until one of
// these; a cancel ends the wait within the platform's cancel latency.
CancellableRead readCancellable(ReadCancel* cancel, Handle handle, void* data, std::uint32_t length,
                                std::uint32_t& done);

// From any thread: makes the read in progress, and every later one, end as cancelled.
// From another thread it returns once the reader is out of the platform's read, so no
// cancel reaches a later call of that thread; from the reading thread itself it only
// marks the cancel. Records nothing.
void cancelRead(ReadCancel* cancel);

}  // namespace zhid::platform
