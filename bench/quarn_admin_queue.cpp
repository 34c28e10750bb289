// Module 5's admin queue on the emulated Quarn controller:
//
// - BM_AdminCommands: 10,000 commands the firmware completes at once; reports
//   the 50 us waits per command (goal 0), register accesses per command and
//   commands per second;
// - BM_SendTimeOuts: 100 sends the firmware never completes; reports the
//   real time per time-out, the mean and the fastest (goal: the fastest
//   under 1 ms in release), and virtual time per real time;
// - BM_ShadowRamChecksum: the checksum of a 32,768-word shadow RAM over the
//   admin queue (goal: 16 read commands plus 2 word reads) and over SRCTL
//   (goal: 32,770 start writes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/quarn/quarn_hw_layer.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "vek.h"
#include "vek/adapters/module5/shared/quarn_hw.h"

namespace {

// The reference platform with one Quarn controller and its adapter open,
// the admin queue up.
class QuarnPlatform {
 public:
  explicit QuarnPlatform(uint16_t device) {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {"helper.installed=1", "helper.loaded=1"},
                            &error)) {
      return;
    }
    emu::QuarnControllerConfig conf;
    conf.deviceId = device;
    conf.address = {0, 0x3B, 0, 0};
    quarn = emu::AddQuarnAdapter(platform_, conf);
    layer = emu::QuarnHwLayer::Install(*quarn);
    quarn->function->registers->logging = false;
    platform_.trace.recording = false;  // the driver is measured, not the trace
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0) != VEK_SUCCESS) return;
    DeviceLocation location = {};
    location.Bus = 0x3B;
    location.DeviceFunction = VEK_DEVICE_FUNCTION(0, 0);
    if (VekInitializeAdapter(location, nullptr, &handle, 0) != VEK_SUCCESS) return;
    hw = QuarnHwOf(handle);
    ok_ = quarn_init_adminq(hw) == QUARN_SUCCESS;
  }
  ~QuarnPlatform() {
    if (ok_) quarn_shutdown_adminq(hw);
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }
  uint64_t NowUs() const { return platform_.clock.NowNs() / 1000; }

  std::shared_ptr<emu::QuarnController> quarn;
  std::shared_ptr<emu::QuarnHwLayer> layer;
  VekAdapterHandle handle = nullptr;
  QuarnHw* hw = nullptr;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

QuarnStatus Command(QuarnHw* hw) {
  uint64_t value = 0;
  return quarn_aq_debug_read_register(hw, 0x1C0480, &value, nullptr);
}

void BM_AdminCommands(benchmark::State& state) {
  QuarnPlatform p(0x1572);
  if (!p.ok()) {
    state.SkipWithError("no adapter");
    return;
  }
  const int kCommands = 10000;
  uint64_t virtualUs = 0;
  size_t writes = 0;
  size_t commands = 0;
  // The register file counts every access of the window.
  auto& registers = *p.quarn->function->registers;
  uint64_t accesses = 0;
  for (auto _ : state) {
    p.quarn->registerWrites.clear();
    const uint64_t before = registers.AccessCount();
    uint64_t start = p.NowUs();
    for (int i = 0; i < kCommands; ++i) {
      if (Command(p.hw) != QUARN_SUCCESS) state.SkipWithError("command failed");
    }
    virtualUs += p.NowUs() - start;
    writes += p.quarn->registerWrites.size();
    accesses += registers.AccessCount() - before;
    commands += kCommands;
  }
  // Every 50 us poll step moves the virtual clock by 50 us.
  bench_goals::Exactly(state, "waits_per_command", static_cast<double>(virtualUs) / 50.0 / commands,
                       0);
  state.counters["register_writes_per_command"] = static_cast<double>(writes) / commands;
  state.counters["register_accesses_per_command"] = static_cast<double>(accesses) / commands;
  state.counters["commands_per_second"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdminCommands)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SendTimeOuts(benchmark::State& state) {
  QuarnPlatform p(0x1572);
  if (!p.ok()) {
    state.SkipWithError("no adapter");
    return;
  }
  const int kSends = 100;
  double realUs = 0, bestUs = 1e300;
  uint64_t virtualUs = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSends; ++i) {
      // Answer the ones before so that the ring never fills.
      p.quarn->faults = {{0x0121, 0, true, false, 1, 0}};
      uint16_t reason = 0;
      uint64_t start = p.NowUs();
      auto real = std::chrono::steady_clock::now();
      if (quarn_aq_get_wake_event_reason(p.hw, &reason, nullptr) != QUARN_ERR_AQ_TIMEOUT) {
        state.SkipWithError("no time-out");
      }
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - real)
              .count();
      realUs += us;
      if (us < bestUs) bestUs = us;
      virtualUs += p.NowUs() - start;
      p.quarn->faults.clear();
      quarn_resume_aq(p.hw);
    }
  }
  // The goal is on the fastest send, the cost of the code itself: on a busy
  // machine the mean also carries what the other processes take.
  state.counters["real_us_per_timeout"] = realUs / (kSends * state.iterations());
  bench_goals::RealTimeBelow(state, "best_real_us_per_timeout", bestUs, 1000);
  state.counters["virtual_us_per_real_us"] = static_cast<double>(virtualUs) / realUs;
}
BENCHMARK(BM_SendTimeOuts)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ShadowRamChecksum(benchmark::State& state) {
  const bool adminQueue = state.range(0) == 1;
  QuarnPlatform p(adminQueue ? 0x37D0 : 0x1572);
  if (!p.ok()) {
    state.SkipWithError("no adapter");
    return;
  }
  size_t reads = 0;
  size_t starts = 0;
  for (auto _ : state) {
    if (adminQueue) quarn_acquire_nvm(p.hw, QUARN_RESOURCE_READ);
    p.layer->recorded.clear();
    p.quarn->registerWrites.clear();
    uint16_t checksum = 0;
    if (quarn_calc_nvm_checksum(p.hw, &checksum) != QUARN_SUCCESS) state.SkipWithError("failed");
    for (const auto& cmd : p.layer->recorded) reads += cmd.desc.Opcode == 0x0701;
    for (const auto& w : p.quarn->registerWrites)
      starts += w.first == 0xB6110 && (w.second & 0x40000000u);
    if (adminQueue) quarn_release_nvm(p.hw);
  }
  // The goals: 16 read commands plus 2 word reads over the admin queue,
  // 32,770 start writes over SRCTL.
  bench_goals::Exactly(state, "nvm_read_commands", static_cast<double>(reads) / state.iterations(),
                       adminQueue ? 18 : 0);
  bench_goals::Exactly(state, "srctl_starts", static_cast<double>(starts) / state.iterations(),
                       adminQueue ? 0 : 32770);
}
BENCHMARK(BM_ShadowRamChecksum)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCH_GOALS_MAIN();
