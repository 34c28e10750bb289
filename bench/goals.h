// Goals the benchmarks hold to. A benchmark sets a counter through one of
// the checks below; a value that misses its goal is printed and marks the
// run as failed, and BENCH_GOALS_MAIN's program then exits with 1. A
// benchmark that ends with an error (no adapter, a failed operation) fails
// the run as well, so a goal is never passed by not being measured.
//
// The counter's name says its unit and its value is in that unit; the
// goal is printed beside a miss:
//   "goal missed: BM_SendTimeout real_ms_per_timeout = 2.41 (goal < 2)"
// and the run ends with "N goals checked, M missed, F benchmarks failed".
#pragma once

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace bench_goals {

// Checks of the benchmark running now, by counter ("" when held): the
// library runs a benchmark more than once while it finds its iteration
// count, so a later check replaces an earlier one, and the reporter takes
// them over under the name of the run it reports.
inline std::map<std::string, std::string>& Pending() {
  static std::map<std::string, std::string> pending;
  return pending;
}
inline std::vector<std::string>& Checked() {
  static std::vector<std::string> checked;
  return checked;
}
inline std::vector<std::string>& Failures() {
  static std::vector<std::string> failures;
  return failures;
}

inline void Check(benchmark::State& state, const char* counter, double value, bool held,
                  const char* relation, double goal) {
  state.counters[counter] = value;
  char line[256] = "";
  if (!held) snprintf(line, sizeof(line), "%s = %g (goal %s %g)", counter, value, relation, goal);
  Pending()[counter] = line;
}

// value < goal
inline void Below(benchmark::State& state, const char* counter, double value, double goal) {
  Check(state, counter, value, value < goal, "<", goal);
}
// value <= goal
inline void AtMost(benchmark::State& state, const char* counter, double value, double goal) {
  Check(state, counter, value, value <= goal, "<=", goal);
}
// value >= goal
inline void AtLeast(benchmark::State& state, const char* counter, double value, double goal) {
  Check(state, counter, value, value >= goal, ">=", goal);
}
// value == goal (counts)
inline void Exactly(benchmark::State& state, const char* counter, double value, double goal) {
  Check(state, counter, value, value == goal, "==", goal);
}

// The console report, counting the runs that ended with an error.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        Failures().push_back("benchmark failed: " + run.benchmark_name() + ": " +
                             run.error_message);
      }
    }
    if (!runs.empty()) {
      for (const auto& check : Pending()) {
        Checked().push_back(check.second.empty() ? std::string()
                                                 : "goal missed: " + runs.front().benchmark_name() +
                                                       " " + check.second);
      }
      Pending().clear();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

inline int Main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  size_t missed = 0;
  for (const std::string& failure : Failures()) fprintf(stderr, "%s\n", failure.c_str());
  for (const std::string& check : Checked()) {
    if (check.empty()) continue;
    fprintf(stderr, "%s\n", check.c_str());
    ++missed;
  }
  fprintf(stderr, "%zu goals checked, %zu missed, %zu benchmarks failed\n", Checked().size(),
          missed, Failures().size());
  return missed == 0 && Failures().empty() ? 0 : 1;
}

}  // namespace bench_goals

#define BENCH_GOALS_MAIN() \
  int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
