// Module 0's test traffic through the emulated DMA engines in MAC loopback.
//
//   BM_RoundTrip/F          transmit, confirm and receive one 128-byte frame,
//                           F = 0 legacy (ga04), 1 extended (ga09), 2
//                           advanced (ga17); counters register_accesses per
//                           packet (goal 3: the transmit's tail write, the
//                           confirm's tail read and the receive give-back's
//                           tail write; the rest is descriptors in memory)
//                           and s_per_packet
//   BM_FreeCount/M          GetTransmitDescriptorCountOnQueue on a ga17 ring
//                           of 32 with 31 done descriptors, M = 1 the
//                           done-bit walk, 4 the head write-back word
//   BM_ConfirmTimeout       a confirm whose done bit never comes: 500
//                           polls; counter virtual_s_per_real_s = virtual
//                           seconds per real second
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_dma_model.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "vek.h"
#include "vek/adapters/module0/gelda_module.h"

namespace {

// The three boards, the helper driver loaded, one adapter started with
// traffic set-up, both units on and the MAC looping back.
class LoopbackBoard {
 public:
  LoopbackBoard(uint8_t device, uint32_t descriptorType, uint32_t method) {
    std::string error;
    if (!emu::BuildScenario(
            platform_, "reference",
            {"helper.installed=1", "helper.loaded=1",
             "nic.gelda=ga04-copper@02:00.0;ga09-copper@02:01.0;ga17-copper@02:02.0"},
            &error)) {
      return;
    }
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0) != VEK_SUCCESS) return;
    DeviceLocation at = {};
    at.Bus = 2;
    at.DeviceFunction = VEK_DEVICE_FUNCTION(device, 0);
    if (VekInitializeAdapter(at, nullptr, &handle_, 0xB0000000) != VEK_SUCCESS) return;
    if (VekStartAdapter(handle_) != VEK_SUCCESS) return;
    if (descriptorType == 1) {
      _VekGeldaSetTxDescriptorType(handle_, 1);
      _VekGeldaSetRxDescriptorType(handle_, 1);
    }
    _VekGeldaSetResourceCalculationMethod(handle_, method, 1);
    _VekGeldaSetupTxRxResources(handle_);
    VekSetReceiveUnit(handle_, 1);
    VekSetTransmitUnit(handle_, 1);
    uint32_t rctl = 0;
    VekReadMacRegister32(handle_, 0x100, &rctl);
    VekWriteMacRegister32(handle_, 0x100, (rctl & ~0xC0u) | 0x40);
    emu::PciAddress address;
    address.bus = 2;
    address.device = device;
    device_ = emu::FindGeldaDevice(platform_, address);
    ok_ = device_ != nullptr;
  }
  ~LoopbackBoard() {
    if (handle_ != nullptr) VekReleaseAdapter(handle_);
    if (session_) VekExitOs();
  }
  bool ok() const { return ok_; }
  VekAdapterHandle handle() const { return handle_; }
  emu::GeldaDevice& device() { return *device_; }
  emu::EmulatedPlatform& platform() { return platform_; }

  bool RoundTrip(std::vector<uint8_t>& frame, std::vector<uint8_t>& got) {
    if (VekTransmitDataOnQueueAndConfirm(handle_, 0, frame.data(),
                                         static_cast<uint32_t>(frame.size()), 0,
                                         nullptr) != VEK_SUCCESS) {
      return false;
    }
    uint32_t size = static_cast<uint32_t>(got.size()), flags = 0;
    return VekReceiveDataOnQueue(handle_, 0, got.data(), &size, &flags) == VEK_SUCCESS &&
           size == frame.size();
  }

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  VekAdapterHandle handle_ = nullptr;
  std::shared_ptr<emu::GeldaDevice> device_;
  bool ok_ = false;
};

const uint8_t kBoards[3] = {0, 1, 2};

void BM_RoundTrip(benchmark::State& state) {
  unsigned format = static_cast<unsigned>(state.range(0));
  LoopbackBoard board(kBoards[format], format == 0 ? 0 : 1, 1);
  if (!board.ok()) {
    state.SkipWithError("board not set up");
    return;
  }
  std::vector<uint8_t> frame(128, 0x5A), got(2048);
  // The accesses of one round trip, over a few of them.
  const uint64_t before = board.device().registers().AccessCount();
  for (int i = 0; i < 4; ++i) board.RoundTrip(frame, got);
  double accesses = static_cast<double>(board.device().registers().AccessCount() - before) / 4;
  board.device().registers().logging = false;
  for (auto _ : state) {
    if (!board.RoundTrip(frame, got)) {
      state.SkipWithError("round trip failed");
      return;
    }
  }
  bench_goals::Exactly(state, "register_accesses", accesses, 3);
  state.counters["s_per_packet"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoundTrip)->Arg(0)->Arg(1)->Arg(2)->Iterations(10000);

void BM_FreeCount(benchmark::State& state) {
  uint32_t method = static_cast<uint32_t>(state.range(0));
  LoopbackBoard board(2, 1, method);
  if (!board.ok()) {
    state.SkipWithError("board not set up");
    return;
  }
  std::vector<uint8_t> frame(128, 1), got(2048);
  for (int i = 0; i < 31; ++i) board.RoundTrip(frame, got);
  board.device().registers().logging = false;
  uint32_t count = 0;
  for (auto _ : state) {
    _VekGeldaGetTransmitDescriptorCountOnQueue(board.handle(), 0, &count);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_FreeCount)->Arg(1)->Arg(4);

void BM_ConfirmTimeout(benchmark::State& state) {
  LoopbackBoard board(0, 0, 1);
  if (!board.ok()) {
    state.SkipWithError("board not set up");
    return;
  }
  board.device().Behaviour<emu::GeldaDmaModel>()->doneNever = true;
  board.device().registers().logging = false;
  std::vector<uint8_t> frame(64, 2);
  uint64_t virtualNs = 0;
  auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    uint64_t before = board.platform().clock.NowNs();
    VekTransmitDataOnQueueAndConfirm(board.handle(), 0, frame.data(), 64, 500, nullptr);
    virtualNs += board.platform().clock.NowNs() - before;
    _VekGeldaSetupTxRxResources(board.handle());  // an empty ring again
  }
  double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  state.counters["virtual_s_per_real_s"] = real > 0 ? virtualNs / 1e9 / real : 0;
}
BENCHMARK(BM_ConfirmTimeout);

}  // namespace

BENCH_GOALS_MAIN();
