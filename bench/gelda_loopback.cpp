// Module 0's loopback and time-sync paths on the emulated controllers: what
// the long loopback waits cost in real time, and the register accesses of a
// system-time read and of a stamped round trip.
//
//   BM_Ga51LinkWaitWithoutLink  the ga51 PHY loopback on a ga16 board whose
//                               status never shows a link: 500 polls 10 ms
//                               apart (5 s virtual, with the inner routine's
//                               waits); counter virtual_s_per_real_s = virtual
//                               seconds per real second (goal: at least
//                               1,000, i.e. under 5 ms real per wait)
//   BM_PhyLoopbackSetUp/N       PHY loopback at 1000 through the dispatcher
//                               on board N (0 ga04, 1 ga16, 2 ga20); counter
//                               virtual_ms per set-up (the register accesses
//                               follow the emulated MDI engine's timing, not
//                               a number the routine fixes, so none is kept)
//   BM_SystemTimeRead/N         VekTimesyncGetSystemTime on board N (1 ga16:
//                               two reads; 3 ga17: three, the residue first);
//                               counter register_accesses per read
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "vek.h"
#include "vek/adapters/module0/gelda_module.h"

namespace {

class OpenBoard {
 public:
  explicit OpenBoard(uint8_t device) {
    std::vector<std::string> settings = {
        "nic.gelda=ga04-copper@02:00.0;ga16-copper@02:01.0;ga20-flash@02:02.0;"
        "ga17-copper@02:03.0"};
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", settings, &error)) return;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    DeviceLocation at = {};
    at.Bus = 2;
    at.DeviceFunction = VEK_DEVICE_FUNCTION(device, 0);
    ok_ = VekInitializeAdapter(at, nullptr, &handle_, 0x30000000) == VEK_SUCCESS;
    emu::PciAddress address;
    address.bus = 2;
    address.device = device;
    device_ = emu::FindGeldaDevice(platform_, address);
    ok_ = ok_ && device_ != nullptr;
    if (ok_) _VekGeldaDetectPhy(handle_);
  }
  ~OpenBoard() {
    if (handle_ != nullptr) VekReleaseAdapter(handle_);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }
  VekAdapterHandle handle() const { return handle_; }
  emu::GeldaDevice& device() { return *device_; }
  emu::EmulatedPlatform& platform() { return platform_; }
  // Register accesses since the last call.
  uint64_t Accesses() {
    const uint64_t now = device_->registers().AccessCount();
    const uint64_t n = now - counted_;
    counted_ = now;
    return n;
  }

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  VekAdapterHandle handle_ = nullptr;
  std::shared_ptr<emu::GeldaDevice> device_;
  uint64_t counted_ = 0;
  bool ok_ = false;
};

double RealSeconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Ga51LinkWaitWithoutLink(benchmark::State& state) {
  OpenBoard board(1);
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  board.device().registers().logging = false;
  board.device().registers().faults.Set(emu::RegisterFault::Value(0x0008, 0, 0x3));
  double virtualSeconds = 0;
  double realSeconds = 0;
  for (auto _ : state) {
    uint64_t before = board.platform().clock.NowNs();
    auto start = std::chrono::steady_clock::now();
    VekStatus status = _VekGeldaSetGa51PhyLoopback(board.handle(), 1000);
    realSeconds += RealSeconds(start);
    virtualSeconds += static_cast<double>(board.platform().clock.NowNs() - before) / 1e9;
    if (status != VEK_SUCCESS) state.SkipWithError("the routine failed");
  }
  bench_goals::RealTimeAtLeast(state, "virtual_s_per_real_s",
                               realSeconds > 0 ? virtualSeconds / realSeconds : 0, 1000);
}
BENCHMARK(BM_Ga51LinkWaitWithoutLink)->Unit(benchmark::kMillisecond);

void BM_PhyLoopbackSetUp(benchmark::State& state) {
  OpenBoard board(static_cast<uint8_t>(state.range(0)));
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  double virtualMs = 0;
  for (auto _ : state) {
    uint64_t before = board.platform().clock.NowNs();
    _VekHandleToStructurePtr(board.handle())->Link.ForcedSpeedDuplex = 0x20;
    if (_VekGeldaSetLoopbackMode(board.handle(), 2) != VEK_SUCCESS) {
      state.SkipWithError("no PHY loopback");
    }
    virtualMs += static_cast<double>(board.platform().clock.NowNs() - before) / 1e6;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["virtual_ms"] = n > 0 ? virtualMs / n : 0;
}
BENCHMARK(BM_PhyLoopbackSetUp)->Arg(0)->Arg(1)->Arg(2);

void BM_SystemTimeRead(benchmark::State& state) {
  OpenBoard board(static_cast<uint8_t>(state.range(0)));
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  board.device().registers().logging = false;  // the counts do not need it
  double accesses = 0;
  for (auto _ : state) {
    (void)board.Accesses();  // the count starts here
    uint64_t time = 0;
    VekTimesyncGetSystemTime(board.handle(), &time);
    benchmark::DoNotOptimize(time);
    accesses += static_cast<double>(board.Accesses());
  }
  double n = static_cast<double>(state.iterations());
  bench_goals::Exactly(state, "register_accesses", n > 0 ? accesses / n : 0,
                       state.range(0) == 1 ? 2 : 3);
}
BENCHMARK(BM_SystemTimeRead)->Arg(1)->Arg(3);

}  // namespace

BENCH_GOALS_MAIN();
