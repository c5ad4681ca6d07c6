#pragma once

// What a benchmark program's main (bench_main.cpp) runs after the benchmarks, before it ends
// what every program makes, while Qt still stands: a benchmark whose static objects hold
// windows, controls or datasets gives them back here, not at the program's exit.

#include <functional>

namespace bench {

// Steps run in the order they were added.
void AtEndOfRun(std::function<void()> step);

}  // namespace bench
