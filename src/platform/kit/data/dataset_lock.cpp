/*
 * Implements the waiting side of lock retries: a sleeping waiter used when none is installed, a
 * plain wait that hands each pause to the waiter's Wait and never gives up, and RetryLock, which
 * repeats an attempt while it is refused. RetryLock begins one LockWait from the waiter at the
 * first refusal and keeps it for every later pause, so whatever that wait shows lasts until the
 * last try. The installed waiter is a pointer in a function-local static, set by
 * SetDefaultLockWaiter and read again by DefaultLockWaiter on each call.
 */
#include "platform/kit/data/dataset_lock.h"

#include <thread>

namespace kit {
namespace {

class SleepingWaiter final : public LockWaiter {
 public:
  void Wait(std::chrono::milliseconds interval) override { std::this_thread::sleep_for(interval); }
};

// The waits of a waiter that only knows Wait.
class PlainWait final : public LockWait {
 public:
  explicit PlainWait(LockWaiter& waiter) : waiter_(waiter) {}
  bool Pause(std::chrono::milliseconds interval) override {
    waiter_.Wait(interval);
    return true;
  }

 private:
  LockWaiter& waiter_;
};

LockWaiter*& InstalledWaiter() {
  static LockWaiter* installed = nullptr;
  return installed;
}

}  // namespace

std::unique_ptr<LockWait> LockWaiter::Begin(const LockSubject&) { return std::make_unique<PlainWait>(*this); }

LockWaiter& SleepingLockWaiter() {
  static SleepingWaiter waiter;
  return waiter;
}

LockWaiter& DefaultLockWaiter() {
  LockWaiter* installed = InstalledWaiter();
  return installed != nullptr ? *installed : SleepingLockWaiter();
}

void SetDefaultLockWaiter(LockWaiter* waiter) { InstalledWaiter() = waiter; }

std::function<void()> AfterQuietPeriod(std::chrono::milliseconds quiet, std::function<void()> alert) {
  // elapsed counts the retry intervals before this refusal: with quiet 1000 and the 500 ms
  // interval, the first refusal (elapsed 0) and the second (500) stay silent and the third (1000)
  // and every later one alert.
  return [quiet, alert = std::move(alert), elapsed = std::chrono::milliseconds(0)]() mutable {
    if (elapsed >= quiet && alert) alert();
    elapsed += kLockRetryInterval;
  };
}

dbf::Status RetryLock(const std::function<dbf::Status()>& attempt, int timeout_seconds, LockWaiter& waiter,
                      const std::function<void()>& after_refusal) {
  return RetryLock(attempt, timeout_seconds, waiter, LockSubject(), after_refusal);
}

dbf::Status RetryLock(const std::function<dbf::Status()>& attempt, int timeout_seconds, LockWaiter& waiter,
                      LockSubject subject, const std::function<void()>& after_refusal) {
  const bool for_ever = timeout_seconds <= 0;
  subject.for_ever = for_ever;
  // Counted in milliseconds so that the half seconds add up exactly.
  int64_t left_ms = for_ever ? 0 : int64_t{timeout_seconds} * 1000;
  std::unique_ptr<LockWait> wait;
  for (;;) {
    dbf::Status status = attempt();
    // Any failure other than a refused lock is returned at once, unchanged.
    if (status.ok() || status.kind() != dbf::ErrorKind::kLockRefused) return status;
    if (after_refusal) after_refusal();
    if (!for_ever && left_ms <= 0) return status;
    // The wait is begun only when a refusal is actually followed by a pause, so an attempt that
    // succeeds at once shows nothing.
    if (!wait) wait = waiter.Begin(subject);
    // A wait that may not be given up goes on whatever its pause answered.
    if (!wait->Pause(kLockRetryInterval) && subject.may_give_up) {
      return dbf::Status::Error(dbf::ErrorKind::kGivenUp, status.path(), "lock wait given up");
    }
    if (!for_ever) left_ms -= kLockRetryInterval.count();
  }
}

}  // namespace kit
