// Sorvent's all-features run on the emulated reference platform, from the
// command line to the exit value: start-up, the platform-access preparation
// (registers, rules, flash scan, dependency words) and every row of the
// display. Besides the time per run (CPU time is the one to watch: the
// engine's replies cost virtual time only) each run reports
//   engine_requests  requests sent to the engine's clients,
//   port_calls       calls through the system-call port (files, devices,
//                    mapped registers, time),
//   virtual_s        seconds on the platform's virtual clock,
//   repeated_cached  requests sent again although their answer is kept for
//                    the run (chipset information, the engine rules, the
//                    WLAN card's variable, the touch controller); any is an
//                    error.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/core/tool_run.h"
#include "framework/output.h"
#include "infotool/sorvent.h"
#include "tests/support/port_call_counter.h"

namespace {

// Requests whose answer is kept for the run, by the start of their text in
// the trace ("engine-mgmt f0 12 00 00").
bool Cached(const std::string& request) {
  return request.rfind("engine-mgmt f0 12 ", 0) == 0 ||  // chipset information
         request.rfind("engine-mgmt 03 02 ", 0) == 0 ||  // engine rules
         request.rfind("touch", 0) == 0 ||
         // a read of "/home/wlan_drv/nicSupport"
         request.find("2f 6e 69 63 53 75 70 70 6f 72 74") != std::string::npos;
}

void BM_SorventAllFeatures(benchmark::State& state) {
  uint64_t requests = 0, calls = 0, repeated = 0;
  double virtualSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto platform = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    if (!emu::BuildScenario(*platform, "reference", {}, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    platform->streams.input = "";
    auto session = std::make_unique<emu::EmulatorSession>(*platform);
    auto counter = std::make_unique<test_support::PortCallCounter>();
    std::string program = "Sorvent";
    char* argv[] = {program.data(), nullptr};
    state.ResumeTiming();

    int exitValue = emu::RunToolMain(SorventMain, 1, argv);

    state.PauseTiming();
    requests = platform->trace.Count("engine.request");
    calls = counter->calls();
    counter.reset();
    virtualSeconds = static_cast<double>(platform->clock.NowNs()) / 1e9;
    std::map<std::string, int> seen;
    repeated = 0;
    for (const emu::TraceEvent& e : platform->trace.OfKind("engine.request")) {
      if (Cached(e.text) && ++seen[e.text] > 1) ++repeated;
    }
    ResetFrameworkState();
    session.reset();
    platform.reset();
    if (exitValue != 0) {
      state.SkipWithError("the run did not succeed");
      break;
    }
    if (repeated != 0) {
      state.SkipWithError("a cached answer was asked for again");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["engine_requests"] = static_cast<double>(requests);
  state.counters["port_calls"] = static_cast<double>(calls);
  state.counters["virtual_s"] = virtualSeconds;
  state.counters["repeated_cached"] = static_cast<double>(repeated);
}
BENCHMARK(BM_SorventAllFeatures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
