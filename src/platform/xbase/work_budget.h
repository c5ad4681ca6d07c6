#pragma once

#include <cstdint>

// The work a caller allows the texts it evaluates, counted in units: every call of a code block
// a text made takes one, and the caller takes one for each step of its own (a statement, a turn
// of a loop). Nested calls (AEval in AEval, a block that calls itself) are counted one by one,
// so that no single text can run for minutes.

namespace xbase {

inline constexpr int kWorkSpentSubCode = 1452;

struct WorkBudget {
  uint64_t left = 0;
  bool spent = false;  // a unit was asked for when none was left
};

// Puts `budget` in force on this thread for the scope's life; scopes nest, the innermost in force.
class WorkBudgetScope {
 public:
  explicit WorkBudgetScope(WorkBudget& budget);
  ~WorkBudgetScope();
  WorkBudgetScope(const WorkBudgetScope&) = delete;
  WorkBudgetScope& operator=(const WorkBudgetScope&) = delete;

 private:
  WorkBudget* previous_;
};

// The budget in force on this thread, or nullptr.
WorkBudget* CurrentWorkBudget();

// Takes one unit from the budget in force: true when there was one (or no budget is in force);
// false when it is spent, which marks it spent.
bool TakeWork();

// Raises kLimit "Work budget exhausted" with sub-code kWorkSpentSubCode.
[[noreturn]] void RaiseWorkSpent();

}  // namespace xbase
