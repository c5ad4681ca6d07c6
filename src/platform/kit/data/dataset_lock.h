#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/dbf/status.h"

namespace kit {

// What a refused lock waits for, as a wait shown to the user names it.
struct LockSubject {
  enum class Kind {
    kRecord,  // a record's lock
    kTable,   // the table's file lock, or the header lock an append or a memo needs
  };
  Kind kind = Kind::kRecord;
  // The table as its users know it: its file name without the extension, in upper case.
  std::string table;
  // Whether the wait may be given up: nothing has been written yet by the operation that waits.
  bool may_give_up = true;
  // Whether the wait has no end (a time-out of 0). Only such waits are shown.
  bool for_ever = true;
};

// The waits of one refused lock, from its first refusal to its last try; whatever it shows goes
// with it.
class LockWait {
 public:
  virtual ~LockWait() = default;
  // Waits `interval` before the next try. False when the wait was given up (never for a subject
  // that may not be given up): no further try is made.
  virtual bool Pause(std::chrono::milliseconds interval) = 0;
};

// How a dataset waits between two tries of a lock. The real one sleeps, or shows long waits (the
// application installs one, DefaultLockWaiter); a test passes its own, which may release the lock
// it is waiting for, so that no test sleeps.
class LockWaiter {
 public:
  virtual ~LockWaiter() = default;
  virtual void Wait(std::chrono::milliseconds interval) = 0;
  // Begins the waits of one refused lock on `subject`. The base's waits hand every pause to Wait
  // and are never given up.
  virtual std::unique_ptr<LockWait> Begin(const LockSubject& subject);
  // Whether the waits are shown to the user (the append alert then says nothing more).
  virtual bool shows_waits() const { return false; }
};

// The waiter that sleeps the thread (no window message is processed meanwhile).
LockWaiter& SleepingLockWaiter();

// The waiter of datasets that were given none: the one installed, else the sleeping one. The
// application installs the window that shows long waits (screen/dialogs/lock_wait.h). `waiter`
// is borrowed and must outlive its use; null puts the sleeping one back.
LockWaiter& DefaultLockWaiter();
void SetDefaultLockWaiter(LockWaiter* waiter);

// The interval between two tries of a refused lock or append.
inline constexpr std::chrono::milliseconds kLockRetryInterval{500};

// How long a failed append keeps retrying in silence before the alert of a time-out of 0 shows
// (contention between stations appending at once lasts milliseconds).
inline constexpr std::chrono::milliseconds kAppendQuietPeriod{1000};

// An after_refusal for RetryLock that runs `alert` only for the refusals that come once `quiet`
// has passed since the first try (each refusal is followed by one kLockRetryInterval).
std::function<void()> AfterQuietPeriod(std::chrono::milliseconds quiet, std::function<void()> alert);

// Tries `attempt` until it succeeds, fails with anything but kLockRefused, or the time-out runs
// out. Every refused try takes half a second off `timeout_seconds` and is followed, when time is
// left, by a wait of half a second (one LockWait begun on `subject` at the first refusal) and
// another try: a time-out of 5 gives eleven tries with ten waits between them. A time-out of 0
// (or less) tries for ever. `after_refusal` (may be empty) runs after each refused try, before
// the wait. Answers the last try's status, or kGivenUp when the wait was given up.
dbf::Status RetryLock(const std::function<dbf::Status()>& attempt, int timeout_seconds, LockWaiter& waiter,
                      const std::function<void()>& after_refusal = {});
dbf::Status RetryLock(const std::function<dbf::Status()>& attempt, int timeout_seconds, LockWaiter& waiter,
                      LockSubject subject, const std::function<void()>& after_refusal = {});

}  // namespace kit
