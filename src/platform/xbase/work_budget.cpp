#include "platform/xbase/work_budget.h"

#include "platform/xbase/error.h"

namespace xbase {
namespace {

thread_local WorkBudget* budget_in_force = nullptr;

}  // namespace

WorkBudgetScope::WorkBudgetScope(WorkBudget& budget) : previous_(budget_in_force) { budget_in_force = &budget; }

WorkBudgetScope::~WorkBudgetScope() { budget_in_force = previous_; }

WorkBudget* CurrentWorkBudget() { return budget_in_force; }

bool TakeWork() {
  WorkBudget* budget = budget_in_force;
  if (budget == nullptr) return true;
  if (budget->left == 0) {
    budget->spent = true;
    return false;
  }
  --budget->left;
  return true;
}

void RaiseWorkSpent() {
  Raise(ErrorCode::kLimit, "Work budget exhausted", "code block", {}, kWorkSpentSubCode);
}

}  // namespace xbase
