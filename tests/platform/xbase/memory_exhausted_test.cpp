// Memory running out in the middle of building or releasing values: the n-th allocation of this
// thread fails (support/failing_allocator.h).

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "support/failing_allocator.h"

namespace {

// Allocations of this thread still to succeed before one fails; negative: none fails.
thread_local long allocations_before_failure = -1;
// Allocations of this thread so far.
thread_local unsigned long allocations_made = 0;

}  // namespace

bool testing_support::AllocationFails() {
  if (allocations_before_failure >= 0 && allocations_before_failure-- == 0) return true;
  ++allocations_made;
  return false;
}

namespace xbase {
namespace {

// While it lives, the allocation `failing` (1-based) of this thread from now on fails.
class FailingAllocation {
 public:
  explicit FailingAllocation(unsigned long failing) { allocations_before_failure = long(failing) - 1; }
  ~FailingAllocation() { allocations_before_failure = -1; }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // Whether the failing allocation was reached.
  static bool Reached() { return allocations_before_failure < 0; }
};

// What a scenario ended in: "" when it ran to its end, the error's "description (code)"
// otherwise, "bad_alloc" when the exception escaped as itself.
std::string Outcome(const std::function<void()>& scenario) {
  try {
    scenario();
    return "";
  } catch (const Error& error) {
    return error.object().description + " (" + std::to_string(int(error.object().general_code)) + ")";
  } catch (const std::bad_alloc&) {
    return "bad_alloc";
  }
}

// Runs `scenario` once to count its allocations, then once for every one of them with that
// allocation failing: each run must end in the run time's "Memory exhausted" error, never in
// an abort or a std::bad_alloc, and the scenario must still run whole afterwards.
void SweepFailures(const std::function<void()>& scenario) {
  const unsigned long before = allocations_made;
  scenario();
  const unsigned long total = allocations_made - before;
  ASSERT_GT(total, 0u);
  for (unsigned long failing = 1; failing <= total; ++failing) {
    std::string outcome;
    bool reached = false;
    {
      FailingAllocation failure(failing);
      outcome = Outcome(scenario);
      reached = FailingAllocation::Reached();
    }
    if (!reached) continue;  // this run took another way, with fewer allocations
    ASSERT_EQ(outcome, "Memory exhausted (11)") << "allocation " << failing << " of " << total;
  }
  EXPECT_EQ(Outcome(scenario), "");
}

// Builds arrays of arrays and hashes in one text and drops them, the way a filter, a report
// expression or a print format may.
constexpr const char* kNestedArrays =
    "a := {}, AEval(Array(12), {|n| a := {a, HB_Hash(\"k\", {n, a}), Array(2)}}), "
    "b := AClone(a), AAdd(b, {b[1], a}), Len(a)";

TEST(MemoryExhaustedTest, BuildingAndReleasingArraysEndsInTheRunTimesError) {
  // Each run assigns over the arrays of the run before, releasing them.
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  SweepFailures([&] { EvaluateText(kNestedArrays, {}, context); });
  SweepFailures([] { EvaluateText("{1, {2, {3, Array(4)}}, HB_Hash(\"a\", {{}}), ASize({}, 5)}"); });
}

// Releasing arrays, hashes and blocks nested in any way allocates nothing, so it cannot fail when
// memory is short.
TEST(MemoryExhaustedTest, ReleasingNestedArraysAllocatesNothing) {
  EvalContext context;
  context.variables = std::make_shared<Variables>();
  EvaluateText("a := {}, AEval(Array(20000), {|n, b| b := a, a := {a, HB_Hash(\"k\", {n, a}), {{|| b}}}}), Len(a)",
               {}, context);
  Value held = *context.variables->Find("a");
  context.variables.reset();
  const unsigned long before = allocations_made;
  {
    FailingAllocation failure(1);
    held.SetNil();
  }
  EXPECT_EQ(allocations_made, before);
}

// A guarded step around an evaluation that runs out of memory reports the run time's error and
// the program goes on.
TEST(MemoryExhaustedTest, AGuardedStepReportsExhaustedMemory) {
  const Expression expression = Expression::Compile("{1, {2, 3}, Array(10)}");
  ErrorRef reported;
  bool ran = true;
  {
    FailingAllocation failure(3);
    ran = GuardedStep([&] { expression.Evaluate(); }, [&](const ErrorRef& error) { reported = error; });
  }
  ASSERT_FALSE(ran);
  ASSERT_TRUE(reported);
  EXPECT_EQ(reported->general_code, ErrorCode::kMemory);
  EXPECT_EQ(reported->description, "Memory exhausted");
  EXPECT_EQ(reported->severity, Severity::kCatastrophic);
  EXPECT_EQ(expression.Evaluate().array().size(), 3u);
}

// The memory error is made before it is needed: raising it, and trapping a std::bad_alloc in a
// guarded step, allocate nothing.
TEST(MemoryExhaustedTest, TheMemoryErrorIsReadyBeforeItIsNeeded) {
  ErrorRef first;
  ErrorRef second;
  const unsigned long before = allocations_made;
  {
    FailingAllocation failure(1);  // the first allocation from here would fail
    GuardedStep([] { throw std::bad_alloc(); }, [&](const ErrorRef& error) { first = error; });
    GuardedStep([] { RaiseMemoryExhausted(); }, [&](const ErrorRef& error) { second = error; });
    EXPECT_FALSE(FailingAllocation::Reached());
  }
  EXPECT_EQ(allocations_made, before);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->general_code, ErrorCode::kMemory);
  EXPECT_STREQ(Error(first).what(), "Memory exhausted");
}

}  // namespace
}  // namespace xbase
