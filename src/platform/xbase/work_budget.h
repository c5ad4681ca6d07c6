#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// The work a caller allows the texts it evaluates: processor time, counted on the clock of the
// thread that runs them while a scope of the budget is in force, and bytes of the values they
// build. The time is looked at before every statement of the caller's (TakeWork), every call of
// a code block a text made and every call of a function or method, so a run stops within one
// such call of its allowance, whatever the calls do. Bytes are counted where values are made or
// copied (ChargeBytes): a text's bytes past its inline room, an array's slots. They add up over
// the budget's life, values released included, so they bound what the texts can hold at once.

namespace xbase {

inline constexpr int kWorkSpentSubCode = 1452;

struct WorkBudget {
  // Processor time allowed over every scope of the budget, and bytes of values over its life.
  int64_t cpu_allowed_ns = std::numeric_limits<int64_t>::max();
  uint64_t bytes_allowed = std::numeric_limits<uint64_t>::max();
  bool spent = false;          // time was asked for when none was left, or the bytes ran out
  bool out_of_memory = false;  // the bytes ran out (or memory did, where the caller notes it)

  // Kept by the scopes and the checks.
  int64_t cpu_used_ns = 0;     // by the scopes that ended
  int scopes = 0;              // scopes of this budget open on the thread
  int64_t cpu_at_entry_ns = 0; // the thread's clock when the outermost scope opened
  int64_t cpu_seen_ns = 0;     // the time used, as last read from the thread's clock
  int64_t wall_seen_ns = 0;    // the coarse clock at that reading
  uint64_t bytes_charged = 0;
};

// Puts `budget` in force on this thread for the scope's life; scopes nest, the innermost in
// force, and time spent in nested scopes of one budget counts once.
class WorkBudgetScope {
 public:
  explicit WorkBudgetScope(WorkBudget& budget);
  ~WorkBudgetScope();
  WorkBudgetScope(const WorkBudgetScope&) = delete;
  WorkBudgetScope& operator=(const WorkBudgetScope&) = delete;

 private:
  WorkBudget& budget_;
  WorkBudget* previous_;
};

// The budget in force on this thread, or nullptr.
WorkBudget* CurrentWorkBudget();

// Whether the budget in force still allows work: true when it does (or none is in force); false
// once its time or bytes are spent, which marks it spent.
bool TakeWork();

// Counts `bytes` of a value made or copied against the budget in force. The charge that passes
// the allowance marks it spent and out of memory and throws std::bad_alloc, as memory running
// out would; later charges count nothing and throw nothing, so that the caller's own work can
// end the document.
void ChargeBytes(size_t bytes);

// Raises kLimit "Work budget exhausted" with sub-code kWorkSpentSubCode.
[[noreturn]] void RaiseWorkSpent();

}  // namespace xbase
