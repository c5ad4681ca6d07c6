#!/bin/sh
# Runs a test program whole, its cases in a shuffled order: run-whole.sh PROGRAM [ARGS...].
# LeakSanitizer's scan at exit now and then stops a process whose every case passed with "Tracer
# caught signal 11" / "LeakSanitizer has encountered a fatal error" (its tracer thread faults
# while threads of the system libraries end). In that case alone, the run is repeated once, in a
# new order; any failing case, or any leak found, fails the run as it stands.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" --gtest_shuffle --gtest_brief=1 >"$output" 2>&1
status=$?
cat "$output"
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$output" &&
   grep -q "^\[  PASSED  \]" "$output" && ! grep -q "^\[  FAILED  \]" "$output"; then
  echo "run-whole.sh: the leak scan's tracer failed after every case passed; running once more."
  "$@" --gtest_shuffle --gtest_brief=1
  status=$?
fi
exit "$status"
