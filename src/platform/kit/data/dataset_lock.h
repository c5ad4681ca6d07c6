#pragma once

#include <chrono>
#include <functional>

#include "platform/dbf/status.h"

namespace kit {

// How a dataset waits between two tries of a lock. The real one sleeps; a test passes its own,
// which may release the lock it is waiting for, so that no test sleeps.
class LockWaiter {
 public:
  virtual ~LockWaiter() = default;
  virtual void Wait(std::chrono::milliseconds interval) = 0;
};

// The waiter that sleeps the thread (no window message is processed meanwhile).
LockWaiter& SleepingLockWaiter();

// The interval between two tries of a refused lock or append.
inline constexpr std::chrono::milliseconds kLockRetryInterval{500};

// Tries `attempt` until it succeeds, fails with anything but kLockRefused, or the time-out runs
// out. Every refused try takes half a second off `timeout_seconds` and is followed, when time is
// left, by a wait of half a second and another try: a time-out of 5 gives eleven tries with ten
// waits between them. A time-out of 0 (or less) tries for ever. `after_refusal` (may be empty)
// runs after each refused try, before the wait. Answers the last try's status.
// How long a failed append keeps retrying in silence before the alert of a time-out of 0 shows
// (contention between stations appending at once lasts milliseconds).
inline constexpr std::chrono::milliseconds kAppendQuietPeriod{1000};

// An after_refusal for RetryLock that runs `alert` only for the refusals that come once `quiet`
// has passed since the first try (each refusal is followed by one kLockRetryInterval).
std::function<void()> AfterQuietPeriod(std::chrono::milliseconds quiet, std::function<void()> alert);

dbf::Status RetryLock(const std::function<dbf::Status()>& attempt, int timeout_seconds, LockWaiter& waiter,
                      const std::function<void()>& after_refusal = {});

}  // namespace kit
