// One check of a typed password against a "4.0" password record at the rounds that Save writes:
// the cost every log-in pays, which must stay well under half a second.

#include <string>

#include <benchmark/benchmark.h>

#include "shell/user_password.h"

namespace {

void BM_PasswordRecordCheck(benchmark::State& state) {
  const std::string record = *shell::MakePasswordRecord("Clave Buena", shell::PasswordMode::kTrimmed);
  const shell::PasswordRecord parsed = *shell::ParsePasswordRecord(record);
  for (auto _ : state) {
    benchmark::DoNotOptimize(shell::PasswordRecordMatches(parsed, "Clave Mala"));
  }
}
BENCHMARK(BM_PasswordRecordCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
