// Goals the benchmarks hold to. A benchmark sets a counter through one of
// the checks below; a value that misses its goal is printed and marks the
// run as failed, and BENCH_GOALS_MAIN's program then exits with 1. A
// benchmark that ends with an error (no adapter, a failed operation) fails
// the run as well, so a goal is never passed by not being measured.
//
// The counter's name says its unit and its value is in that unit; the
// goal is printed beside a miss:
//   "goal missed: BM_SendTimeout real_ms_per_timeout = 2.41 (goal < 2)"
//   "goal missed: BM_Read/4096 accesses_per_byte = 52 (goal == 244, as at BM_Read/64)"
// and the run ends with "N goals checked, M missed, F benchmarks failed".
//
// The RealTime checks are goals on real time, which another process on the
// machine can push past their bound; with VEK_BENCH_REAL_TIME=report in the
// environment (CI, on a shared machine) their misses are printed and
// counted but do not fail the run. Every other goal is a count and fails
// whatever the machine does.
#pragma once

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace bench_goals {

// Checks of the benchmark running now, by counter ("" when held): the
// library runs a benchmark more than once while it finds its iteration
// count, so a later check replaces an earlier one, and the reporter takes
// them over under the name of the run it reports.
struct Outcome {
  std::string miss;  // "" when held
  bool realTime = false;
  // A per-unit count judged against the benchmark's other sizes when the
  // run is reported (SameAtEverySize).
  bool perSize = false;
  double value = 0;
  std::string group;
};
inline std::map<std::string, Outcome>& Pending() {
  static std::map<std::string, Outcome> pending;
  return pending;
}
inline std::vector<Outcome>& Checked() {
  static std::vector<Outcome> checked;
  return checked;
}
inline std::vector<std::string>& Failures() {
  static std::vector<std::string> failures;
  return failures;
}

inline void Check(benchmark::State& state, const char* counter, double value, bool held,
                  const char* relation, double goal, bool realTime = false) {
  state.counters[counter] = value;
  char line[256] = "";
  if (!held) snprintf(line, sizeof(line), "%s = %g (goal %s %g)", counter, value, relation, goal);
  Pending()[counter] = {line, realTime};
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
// A count per unit (accesses per byte, per word, per packet) is the same at
// every size the benchmark runs: the first size reported sets the goal of
// the others. group tells apart the runs of one benchmark that differ in
// more than the size (a road, a width); runs of one group are compared.
inline void SameAtEverySize(benchmark::State& state, const char* counter, double value,
                            const std::string& group = "") {
  state.counters[counter] = value;
  Outcome outcome;
  outcome.perSize = true;
  outcome.value = value;
  outcome.group = group;
  Pending()[counter] = outcome;
}
// The value and the run that set the goal of each per-unit count, by
// benchmark, group and counter.
struct FirstSize {
  double value;
  std::string run;
};
inline std::map<std::string, FirstSize>& FirstSizes() {
  static std::map<std::string, FirstSize> first;
  return first;
}
// "" when the count is the one of the first size, else the miss.
inline std::string JudgeSize(const std::string& function, const std::string& run,
                             const std::string& counter, const Outcome& outcome) {
  const std::string key = function + "\n" + outcome.group + "\n" + counter;
  auto found = FirstSizes().find(key);
  if (found == FirstSizes().end()) {
    FirstSizes()[key] = {outcome.value, run};
    return "";
  }
  if (outcome.value == found->second.value) return "";
  char line[256] = "";
  snprintf(line, sizeof(line), "%s = %g (goal == %g, as at %s)", counter.c_str(), outcome.value,
           found->second.value, found->second.run.c_str());
  return line;
}

// The same on real time (or a ratio of real times).
inline void RealTimeBelow(benchmark::State& state, const char* counter, double value, double goal) {
  Check(state, counter, value, value < goal, "<", goal, true);
}
inline void RealTimeAtMost(benchmark::State& state, const char* counter, double value,
                           double goal) {
  Check(state, counter, value, value <= goal, "<=", goal, true);
}
inline void RealTimeAtLeast(benchmark::State& state, const char* counter, double value,
                            double goal) {
  Check(state, counter, value, value >= goal, ">=", goal, true);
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
      const std::string name = runs.front().benchmark_name();
      for (const auto& [counter, outcome] : Pending()) {
        Outcome checked = outcome;
        if (checked.perSize && !runs.front().error_occurred) {
          checked.miss = JudgeSize(runs.front().run_name.function_name, name, counter, outcome);
        }
        if (!checked.miss.empty()) checked.miss = name + " " + checked.miss;
        Checked().push_back(checked);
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
  const char* mode = getenv("VEK_BENCH_REAL_TIME");
  const bool reportRealTime = mode != nullptr && strcmp(mode, "report") == 0;
  size_t missed = 0, reported = 0;
  for (const std::string& failure : Failures()) fprintf(stderr, "%s\n", failure.c_str());
  for (const Outcome& check : Checked()) {
    if (check.miss.empty()) continue;
    if (check.realTime && reportRealTime) {
      fprintf(stderr, "real-time goal missed (reported only): %s\n", check.miss.c_str());
      ++reported;
      continue;
    }
    fprintf(stderr, "goal missed: %s\n", check.miss.c_str());
    ++missed;
  }
  fprintf(
      stderr,
      "%zu goals checked, %zu missed, %zu real-time goals missed and reported only, %zu benchmarks failed\n",
      Checked().size(), missed, reported, Failures().size());
  return missed == 0 && Failures().empty() ? 0 : 1;
}

}  // namespace bench_goals

#define BENCH_GOALS_MAIN() \
  int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
