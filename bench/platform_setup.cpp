// What the emulated reference platform costs to build, and what a Sorvent
// run on it costs, with two SPI flash parts of 1 MiB and of 64 MiB each:
//
//   BM_ReferenceSetup/MiB      one platform built and taken down (0: the
//                              scenario's own two 8 MiB parts); real time
//                              per set-up (goal under 10 ms in release) and
//                              the heap the platform holds once built
//   BM_SorventRun/MiB          "sorvent" with no arguments on it, from
//                              set-up to exit; real time and the heap held
//                              at the run's end
//   BM_FlatInFlashSize         both sizes side by side: time and heap of 64
//                              MiB parts over those of 1 MiB parts (goal:
//                              within 1.5x in both), for the set-up and for
//                              the Sorvent run
//
// The heap is what malloc holds (its arenas and its mapped blocks), so a
// model that allocates its whole flash shows it whether it touches the
// pages or not.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/core/tool_run.h"
#include "framework/output.h"
#include "infotool/sorvent.h"

namespace {

double HeapBytes() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// 0: the sizes the scenario has (two parts of 8 MiB).
std::vector<std::string> PartSizes(int64_t mib) {
  if (mib == 0) return {};
  char size[32];
  snprintf(size, sizeof(size), "0x%llx", static_cast<unsigned long long>(mib) << 20);
  return {std::string("spi.part0_size=") + size, std::string("spi.part1_size=") + size};
}

struct Cost {
  double realMs = 0;
  double heapBytes = 0;
  bool ok = true;
};

// Builds the platform (and runs Sorvent on it when asked), then takes it
// down; the heap is read before the take-down.
Cost Measure(int64_t mib, bool runSorvent) {
  Cost cost;
  const double heapBefore = HeapBytes();
  auto start = std::chrono::steady_clock::now();
  auto platform = std::make_unique<emu::EmulatedPlatform>();
  std::string error;
  cost.ok = emu::BuildScenario(*platform, "reference", PartSizes(mib), &error);
  if (cost.ok && runSorvent) {
    platform->streams.input = "";
    emu::EmulatorSession session(*platform);
    std::string program = "Sorvent";
    char* argv[] = {program.data(), nullptr};
    cost.ok = emu::RunToolMain(SorventMain, 1, argv) == 0;
    ResetFrameworkState();
  }
  cost.realMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  cost.heapBytes = HeapBytes() - heapBefore;
  platform.reset();
  return cost;
}

void BM_ReferenceSetup(benchmark::State& state) {
  double realMs = 0, heap = 0;
  for (auto _ : state) {
    Cost cost = Measure(state.range(0), false);
    if (!cost.ok) return state.SkipWithError("the platform was not built");
    realMs += cost.realMs;
    heap = cost.heapBytes;
  }
  bench_goals::RealTimeBelow(state, "real_ms_per_setup",
                             realMs / static_cast<double>(state.iterations()), 10);
  state.counters["heap_MiB"] = heap / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReferenceSetup)->Arg(0)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_SorventRun(benchmark::State& state) {
  double realMs = 0, heap = 0;
  for (auto _ : state) {
    Cost cost = Measure(state.range(0), true);
    if (!cost.ok) return state.SkipWithError("the run did not succeed");
    realMs += cost.realMs;
    heap = cost.heapBytes;
  }
  state.counters["real_ms_per_run"] = realMs / static_cast<double>(state.iterations());
  state.counters["heap_MiB"] = heap / (1024.0 * 1024.0);
}
BENCHMARK(BM_SorventRun)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

// The best of a few tries of each size, so that a busy machine does not
// pass for a cost that grows.
void BM_FlatInFlashSize(benchmark::State& state) {
  Cost small[2], large[2];
  for (auto _ : state) {
    for (int sorvent = 0; sorvent < 2; ++sorvent) {
      Cost bestSmall, bestLarge;
      bestSmall.realMs = bestLarge.realMs = 1e300;
      for (int i = 0; i < 5; ++i) {
        Cost a = Measure(1, sorvent != 0);
        Cost b = Measure(64, sorvent != 0);
        if (!a.ok || !b.ok) return state.SkipWithError("the platform was not built");
        if (a.realMs < bestSmall.realMs) bestSmall.realMs = a.realMs;
        if (b.realMs < bestLarge.realMs) bestLarge.realMs = b.realMs;
        bestSmall.heapBytes = a.heapBytes;
        bestLarge.heapBytes = b.heapBytes;
      }
      small[sorvent] = bestSmall;
      large[sorvent] = bestLarge;
    }
  }
  bench_goals::RealTimeAtMost(state, "setup_time_64_over_1", large[0].realMs / small[0].realMs,
                              1.5);
  bench_goals::AtMost(state, "setup_heap_64_over_1", large[0].heapBytes / small[0].heapBytes, 1.5);
  bench_goals::RealTimeAtMost(state, "sorvent_time_64_over_1", large[1].realMs / small[1].realMs,
                              1.5);
  bench_goals::AtMost(state, "sorvent_heap_64_over_1", large[1].heapBytes / small[1].heapBytes,
                      1.5);
}
BENCHMARK(BM_FlatInFlashSize)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_GOALS_MAIN();
