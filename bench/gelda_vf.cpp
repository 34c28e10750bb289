// Module 0's virtual functions on an emulated ga16 with one VF enabled,
// driverless.
//
//   BM_VfReceiveMailTimeout  VekReceiveVirtualMail with a silent PF driver:
//                            501 checks 1 ms apart in virtual time; counters
//                            virtual_s_per_real_s, virtual seconds per real
//                            second (goal: at least 100), and real_ms_per_
//                            timeout (goal: under 5 ms)
//   BM_VfOpenRelease         VekInitializeAdapter on the VF location (which
//                            opens the parent) and VekReleaseAdapter; time
//                            per pair
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/nic/gelda/gelda_vf_model.h"
#include "vek.h"

namespace {

class Ga16WithVf {
 public:
  Ga16WithVf() {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {"nic.gelda=ga16-copper@02:00.0"}, &error)) {
      return;
    }
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    DeviceLocation at = {};
    at.Bus = 2;
    if (VekInitializeAdapter(at, nullptr, &pf_, 0x30000000) != VEK_SUCCESS) return;
    uint32_t count = 1;
    if (VekEnableVirtualDevices(pf_, 1, 1) != VEK_SUCCESS ||
        VekScanForEnabledVirtualDevices(pf_, &vfLocation_, &count) != VEK_SUCCESS) {
      return;
    }
    emu::PciAddress address;
    address.bus = 2;
    device_ = emu::FindGeldaDevice(platform_, address);
    ok_ = device_ != nullptr && device_->vfs != nullptr;
  }
  ~Ga16WithVf() {
    if (pf_ != nullptr) VekReleaseAdapter(pf_);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }
  DeviceLocation vf() const { return vfLocation_; }
  emu::GeldaDevice& device() { return *device_; }
  emu::EmulatedPlatform& platform() { return platform_; }

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  VekAdapterHandle pf_ = nullptr;
  DeviceLocation vfLocation_ = {};
  std::shared_ptr<emu::GeldaDevice> device_;
  bool ok_ = false;
};

struct Mail {
  uint16_t unused;
  uint16_t length;
  uint32_t words[16];
};

void BM_VfReceiveMailTimeout(benchmark::State& state) {
  Ga16WithVf board;
  VekAdapterHandle vf = nullptr;
  if (!board.ok() || VekInitializeAdapter(board.vf(), nullptr, &vf, 0) != VEK_SUCCESS) {
    state.SkipWithError("no VF");
    return;
  }
  board.device().vfs->driver.answers = false;
  uint64_t virtualNs = 0;
  double realSeconds = 0;
  for (auto _ : state) {
    Mail mail = {};
    mail.length = 1;
    uint64_t before = board.platform().clock.NowNs();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(VekReceiveVirtualMail(vf, &mail));
    realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    virtualNs += board.platform().clock.NowNs() - before;
  }
  const double n = static_cast<double>(state.iterations());
  bench_goals::RealTimeAtLeast(state, "virtual_s_per_real_s",
                               static_cast<double>(virtualNs) / 1e9 / realSeconds, 100);
  bench_goals::RealTimeBelow(state, "real_ms_per_timeout", realSeconds * 1000.0 / n, 5);
  VekReleaseAdapter(vf);
}
BENCHMARK(BM_VfReceiveMailTimeout)->Unit(benchmark::kMillisecond);

void BM_VfOpenRelease(benchmark::State& state) {
  Ga16WithVf board;
  if (!board.ok()) {
    state.SkipWithError("no VF");
    return;
  }
  for (auto _ : state) {
    VekAdapterHandle vf = nullptr;
    if (VekInitializeAdapter(board.vf(), nullptr, &vf, 0) != VEK_SUCCESS) {
      state.SkipWithError("the VF did not open");
      break;
    }
    VekReleaseAdapter(vf);
  }
}
BENCHMARK(BM_VfOpenRelease)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCH_GOALS_MAIN();
