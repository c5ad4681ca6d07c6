#include "platform/xbase/work_budget.h"

#include <new>

#include "platform/os/cpu_clock.h"
#include "platform/xbase/error.h"

namespace xbase {
namespace {

thread_local WorkBudget* budget_in_force = nullptr;

// Reads the thread's processor clock into the budget's last reading.
void ReadClock(WorkBudget& budget) {
  budget.cpu_seen_ns = budget.cpu_used_ns + (os::ThreadCpuTimeNs() - budget.cpu_at_entry_ns);
  budget.wall_seen_ns = os::CoarseMonotonicNs();
}

bool TimeLeft(WorkBudget& budget) {
  // The thread cannot have used more processor time since the last reading than the coarse
  // clock moved, give or take a step of it: the system call waits until that could matter.
  const int64_t bound =
      budget.cpu_seen_ns + (os::CoarseMonotonicNs() - budget.wall_seen_ns) + 2 * os::CoarseClockStepNs();
  if (bound < budget.cpu_allowed_ns) return true;
  ReadClock(budget);
  return budget.cpu_seen_ns < budget.cpu_allowed_ns;
}

}  // namespace

WorkBudgetScope::WorkBudgetScope(WorkBudget& budget) : budget_(budget), previous_(budget_in_force) {
  budget_in_force = &budget;
  if (budget_.scopes++ == 0) {
    budget_.cpu_at_entry_ns = os::ThreadCpuTimeNs();
    budget_.cpu_seen_ns = budget_.cpu_used_ns;
    budget_.wall_seen_ns = os::CoarseMonotonicNs();
  }
}

WorkBudgetScope::~WorkBudgetScope() {
  if (--budget_.scopes == 0) budget_.cpu_used_ns += os::ThreadCpuTimeNs() - budget_.cpu_at_entry_ns;
  budget_in_force = previous_;
}

WorkBudget* CurrentWorkBudget() { return budget_in_force; }

bool TakeWork() {
  WorkBudget* budget = budget_in_force;
  if (budget == nullptr) return true;
  if (budget->spent) return false;
  if (TimeLeft(*budget)) return true;
  budget->spent = true;
  return false;
}

void ChargeBytes(size_t bytes) {
  WorkBudget* budget = budget_in_force;
  if (budget == nullptr || budget->out_of_memory) return;
  budget->bytes_charged += bytes;
  if (budget->bytes_charged <= budget->bytes_allowed) return;
  budget->spent = true;
  budget->out_of_memory = true;
  throw std::bad_alloc();
}

void RaiseWorkSpent() {
  Raise(ErrorCode::kLimit, "Work budget exhausted", "code block", {}, kWorkSpentSubCode);
}

}  // namespace xbase
