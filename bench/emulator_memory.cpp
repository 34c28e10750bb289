// The emulator's memory on long operations, with the platform trace and the
// register files' access logs on, as they are by default: the peak resident
// memory of a process that builds the reference platform, opens an adapter
// and runs one long operation on it, each in a process of its own:
// - a bit-banged erase of the 256-word Microwire EEPROM of an emulated
//   Selka controller (every word through the pins);
// - writing a 1 MiB image to the flash of the emulated two-port cluster
//   adapter through its command engine.
// Counters: peak_MiB (goal under 64 each), and the trace events and access
// log entries kept and dropped at the end (the trace and the logs keep the
// most recent part), beside the register accesses the register file counted
// (goal: the log's kept and dropped entries are every one of them).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/selka/selka_adapter.h"
#include "emulator/nic/vardo/vardo_card.h"
#include "vek.h"

namespace {

// What the child reports besides its peak.
struct Outcome {
  int ok = 0;
  double traceKept = 0;
  double traceDropped = 0;
  double logKept = 0;
  double logDropped = 0;
  double accesses = 0;  // the register file's own count
};

// Runs body in a child process; its peak resident memory in MiB (-1 when the
// child could not run) and what it reported.
double PeakMiBOf(const std::function<Outcome()>& body, Outcome* outcome) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fds[0]);
    Outcome result = body();
    ssize_t written = write(fds[1], &result, sizeof(result));
    _exit(written == static_cast<ssize_t>(sizeof(result)) ? 0 : 1);
  }
  close(fds[1]);
  Outcome result;
  ssize_t got = read(fds[0], &result, sizeof(result));
  close(fds[0]);
  int status = 0;
  struct rusage usage = {};
  if (wait4(pid, &status, 0, &usage) != pid || got != static_cast<ssize_t>(sizeof(result)) ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  *outcome = result;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

Outcome SelkaEepromErase() {
  Outcome out;
  emu::EmulatedPlatform platform;
  std::string error;
  if (!emu::BuildScenario(platform, "reference", {"helper.installed=1", "helper.loaded=1"},
                          &error)) {
    return out;
  }
  std::shared_ptr<emu::SelkaAdapter> nic = emu::AddSelkaAdapter(platform);
  {
    emu::EmulatorSession session(platform);
    if (VekInitializeOsEx(0) != VEK_SUCCESS) return out;
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(5, 0);
    VekAdapterHandle handle = nullptr;
    VekStatus status = VekInitializeAdapter(location, nullptr, &handle, VEK_ADAPTER_INIT_NVM);
    if (status == VEK_SUCCESS) status = VekEraseEepromImage(handle);
    if (handle != nullptr) (void)VekReleaseAdapter(handle);  // the erase decides
    (void)VekExitOs();                                       // nothing left to report
    out.ok = status == VEK_SUCCESS;
  }
  out.traceKept = static_cast<double>(platform.trace.Events().size());
  out.traceDropped = static_cast<double>(platform.trace.Dropped());
  out.logKept = static_cast<double>(nic->registers().log.size());
  out.logDropped = static_cast<double>(nic->registers().logDropped);
  out.accesses = static_cast<double>(nic->registers().AccessCount());
  return out;
}

Outcome VardoFlashWrite() {
  Outcome out;
  emu::EmulatedPlatform platform;
  std::string error;
  if (!emu::BuildScenario(platform, "reference", {}, &error)) return out;
  std::shared_ptr<emu::VardoCard> card = emu::AddVardoCard(platform, {});
  const uint32_t size = 1u << 20;
  std::vector<uint8_t> image(size);
  for (uint32_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 31 + (i >> 10));
  {
    emu::EmulatorSession session(platform);
    if (VekInitializeOsEx(VEK_OS_INIT_DRIVERLESS | VEK_OS_INIT_FALLBACK_TO_DRIVERLESS) !=
        VEK_SUCCESS) {
      return out;
    }
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(card->config.address.device, 0);
    VekAdapterHandle handle = nullptr;
    VekStatus status = VekInitializeAdapter(location, nullptr, &handle, 0x40000000u);
    if (status == VEK_SUCCESS) status = VekWriteFlashImage(handle, image.data(), size, nullptr);
    if (handle != nullptr) (void)VekReleaseAdapter(handle);  // the write decides
    (void)VekExitOs();                                       // nothing left to report
    out.ok = status == VEK_SUCCESS;
  }
  out.traceKept = static_cast<double>(platform.trace.Events().size());
  out.traceDropped = static_cast<double>(platform.trace.Dropped());
  out.logKept = static_cast<double>(card->Registers(0).log.size());
  out.logDropped = static_cast<double>(card->Registers(0).logDropped);
  out.accesses = static_cast<double>(card->Registers(0).AccessCount());
  return out;
}

void Measure(benchmark::State& state, Outcome (*operation)()) {
  double peak = 0;
  Outcome outcome;
  for (auto _ : state) {
    peak = PeakMiBOf(operation, &outcome);
    if (peak < 0 || outcome.ok == 0) {
      state.SkipWithError("the operation did not run to its end");
      return;
    }
  }
  bench_goals::Below(state, "peak_MiB", peak, 64);
  state.counters["trace_events_kept"] = outcome.traceKept;
  state.counters["trace_events_dropped"] = outcome.traceDropped;
  state.counters["log_entries_kept"] = outcome.logKept;
  state.counters["log_entries_dropped"] = outcome.logDropped;
  // What the log dropped it still counted: kept and dropped are every access.
  state.counters["register_accesses"] = outcome.accesses;
  bench_goals::Exactly(state, "log_entries_unaccounted",
                       outcome.accesses - outcome.logKept - outcome.logDropped, 0);
}

void BM_SelkaEepromErasePeak(benchmark::State& state) { Measure(state, SelkaEepromErase); }
void BM_FlashImageWrite1MiBPeak(benchmark::State& state) { Measure(state, VardoFlashWrite); }

BENCHMARK(BM_SelkaEepromErasePeak)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashImageWrite1MiBPeak)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_GOALS_MAIN();
