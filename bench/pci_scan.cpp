// The bus scan of this machine's real sysfs PCI tree (count, list, and a
// device record for every function), against the system's own "lspci -n",
// which reads the same tree. The third benchmark times both in one run and
// reports the ratio (scan time / lspci time; at most 1 is the goal).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <vector>

#include "os/os_calls.h"
#include "vek.h"

namespace {

uint64_t NowNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// One scan as a program does it; returns the functions described, or -1.
int ScanOnce() {
  uint32_t count = 0;
  if (VekScanPciBus(nullptr, &count) != VEK_NOT_ENOUGH_SPACE) return -1;
  std::vector<DeviceLocation> locations(count);
  if (VekScanPciBus(locations.data(), &count) != VEK_SUCCESS) return -1;
  int described = 0;
  for (const DeviceLocation& location : locations) {
    VEK_DEVICE device;
    if (VekGetDeviceInformation(location, &device) == VEK_SUCCESS) ++described;
    benchmark::DoNotOptimize(device);
  }
  return described;
}

// Runs "lspci -n"; returns the functions it listed, or -1.
int LspciOnce() {
  const char* argv[] = {"lspci", "-n", nullptr};
  OsRunResult result = {};
  if (Os().run(argv, &result) != 0 || result.exitStatus != 0) {
    free(result.output);
    return -1;
  }
  int lines = 0;
  for (size_t i = 0; i < result.outputLen; ++i) lines += result.output[i] == '\n';
  free(result.output);
  return lines;
}

void BM_VekBusScan(benchmark::State& state) {
  int functions = 0;
  for (auto _ : state) functions = ScanOnce();
  if (functions < 0) state.SkipWithError("the sysfs PCI tree cannot be scanned");
  state.counters["functions"] = functions;
}
BENCHMARK(BM_VekBusScan)->Unit(benchmark::kMicrosecond);

void BM_LspciN(benchmark::State& state) {
  int functions = 0;
  for (auto _ : state) functions = LspciOnce();
  if (functions < 0) state.SkipWithError("lspci is not available");
  state.counters["functions"] = functions;
}
BENCHMARK(BM_LspciN)->Unit(benchmark::kMicrosecond);

void BM_ScanAgainstLspci(benchmark::State& state) {
  uint64_t scanNs = 0, lspciNs = 0;
  int scanned = 0, listed = 0;
  for (auto _ : state) {
    uint64_t start = NowNs();
    scanned = ScanOnce();
    uint64_t middle = NowNs();
    listed = LspciOnce();
    lspciNs += NowNs() - middle;
    scanNs += middle - start;
  }
  if (listed < 0) {
    state.SkipWithError("lspci is not available");
    return;
  }
  if (scanned != listed) {
    state.SkipWithError("the scan and lspci disagree on the number of functions");
    return;
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["functions"] = scanned;
  state.counters["scan_us"] = static_cast<double>(scanNs) / iterations / 1000.0;
  state.counters["lspci_us"] = static_cast<double>(lspciNs) / iterations / 1000.0;
  state.counters["ratio"] = static_cast<double>(scanNs) / static_cast<double>(lspciNs);
}
BENCHMARK(BM_ScanAgainstLspci)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
