// How many inputs a second each coverage-guided fuzz target runs: the
// target's own code (fuzz/targets/TARGET.cpp) linked with this file, given
// its seeds one after another, each a fresh copy of exactly its size.
//
//   BM_FuzzTarget     runs_per_s: inputs run per second of real time (goal
//                     at least 1,000; at least 250 for a target whose every
//                     input opens an adapter on an emulated device)
//
// The release build has neither the sanitizers nor the coverage counters of
// the fuzz preset, which run the same inputs several times slower: the
// fuzz runs print their own figure (fuzz/run.sh, "inputs/s").
#include <benchmark/benchmark.h>
#include <stdint.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/goals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(VEK_FUZZ_SEED_DIR, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

void BM_FuzzTarget(benchmark::State& state) {
  static const std::vector<std::vector<uint8_t>> seeds = Seeds();
  if (seeds.empty()) {
    state.SkipWithError("no seeds in " VEK_FUZZ_SEED_DIR);
    return;
  }
  size_t next = 0, runs = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::vector<uint8_t> input = seeds[next];
    next = (next + 1) % seeds.size();
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bench_goals::RealTimeAtLeast(state, "runs_per_s", seconds > 0 ? runs / seconds : 0,
                               VEK_FUZZ_RUNS_GOAL);
}
BENCHMARK(BM_FuzzTarget)->Name("BM_FuzzTarget/" VEK_FUZZ_TARGET)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_GOALS_MAIN();
