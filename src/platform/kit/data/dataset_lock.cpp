#include "platform/kit/data/dataset_lock.h"

#include <thread>

namespace kit {
namespace {

class SleepingWaiter final : public LockWaiter {
 public:
  void Wait(std::chrono::milliseconds interval) override { std::this_thread::sleep_for(interval); }
};

}  // namespace

LockWaiter& SleepingLockWaiter() {
  static SleepingWaiter waiter;
  return waiter;
}

std::function<void()> AfterQuietPeriod(std::chrono::milliseconds quiet, std::function<void()> alert) {
  return [quiet, alert = std::move(alert), elapsed = std::chrono::milliseconds(0)]() mutable {
    if (elapsed >= quiet && alert) alert();
    elapsed += kLockRetryInterval;
  };
}

dbf::Status RetryLock(const std::function<dbf::Status()>& attempt, int timeout_seconds, LockWaiter& waiter,
                      const std::function<void()>& after_refusal) {
  const bool for_ever = timeout_seconds <= 0;
  // Counted in milliseconds so that the half seconds add up exactly.
  int64_t left_ms = for_ever ? 0 : int64_t{timeout_seconds} * 1000;
  for (;;) {
    dbf::Status status = attempt();
    if (status.ok() || status.kind() != dbf::ErrorKind::kLockRefused) return status;
    if (after_refusal) after_refusal();
    if (!for_ever && left_ms <= 0) return status;
    waiter.Wait(kLockRetryInterval);
    if (!for_ever) left_ms -= kLockRetryInterval.count();
  }
}

}  // namespace kit
