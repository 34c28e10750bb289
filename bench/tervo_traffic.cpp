// Module 3's test traffic through the emulated Tervo DMA engine in MAC
// loopback (ta02, legacy descriptors, the done-bit count):
//
//   BM_LoopbackPackets/N   N packets of 128 bytes, each transmitted,
//                          confirmed, received and compared; counters
//                          register_accesses and descriptor_copies per packet
//                          (the goal: 3 and 4, the same for 10,000 packets as
//                          for 1,000, nothing grows with the run), the port's
//                          copies answered as whole ranges, the bytes copied
//                          one at a time and the mapping look-ups per packet
//                          (each the same at both counts), and real time per
//                          packet (goal under 30 us in release)
#include <benchmark/benchmark.h>

#include <string.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "emulator/nic/tervo/tervo_dma.h"
#include "vek.h"
#include "vek/adapters/module3/module3.h"

namespace {

class LoopbackBoard {
 public:
  LoopbackBoard() {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {"helper.installed=1", "helper.loaded=1"},
                            &error)) {
      return;
    }
    emu::TervoBoard conf;
    if (!emu::TervoPreset("tervo-ta02-sfp", &conf)) return;
    conf.address = emu::PciAddress{0, 0, 4, 0};
    nic_ = emu::AddTervoAdapter(platform_, conf);
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0) != VEK_SUCCESS) return;
    DeviceLocation at = {};
    at.DeviceFunction = VEK_DEVICE_FUNCTION(4, 0);
    if (VekInitializeAdapter(at, nullptr, &handle_, 0x80000000) != VEK_SUCCESS) return;
    if (VekStartAdapter(handle_) != VEK_SUCCESS) return;
    VekSetReceiveUnit(handle_, 1);
    VekSetTransmitUnit(handle_, 1);
    ok_ = _VekTervoApplyMacLoopbackMode(handle_) == VEK_SUCCESS;
  }
  ~LoopbackBoard() {
    if (handle_ != nullptr) VekReleaseAdapter(handle_);
    if (session_) VekExitOs();
  }
  bool ok() const { return ok_; }
  emu::TervoAdapter& nic() { return *nic_; }
  const emu::MmioMap& mmio() const { return platform_.mmio; }

  bool RoundTrip(std::vector<uint8_t>& frame, std::vector<uint8_t>& got) {
    if (VekTransmitDataOnQueueAndConfirm(handle_, 0, frame.data(),
                                         static_cast<uint32_t>(frame.size()), 100,
                                         nullptr) != VEK_SUCCESS) {
      return false;
    }
    uint32_t size = static_cast<uint32_t>(got.size()), status = 0;
    return VekReceiveDataOnQueue(handle_, 0, got.data(), &size, &status) == VEK_SUCCESS &&
           size == frame.size() && memcmp(got.data(), frame.data(), size) == 0;
  }

 private:
  emu::EmulatedPlatform platform_;
  std::shared_ptr<emu::TervoAdapter> nic_;
  std::unique_ptr<emu::EmulatorSession> session_;
  VekAdapterHandle handle_ = nullptr;
  bool ok_ = false;
};

void BM_LoopbackPackets(benchmark::State& state) {
  const int64_t packets = state.range(0);
  double accesses = 0, copies = 0, lookups = 0, rangeCopies = 0, byteCopies = 0, realUs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LoopbackBoard board;
    if (!board.ok()) {
      state.SkipWithError("board not set up");
      return;
    }
    std::vector<uint8_t> frame(128), got(2048);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 3);
    // The register file counts the accesses; its log stays on, as its cost
    // is in the time.
    const uint64_t accessesBefore = board.nic().registers().AccessCount();
    uint64_t copiesBefore = board.nic().dma->descriptorCopies;
    const emu::MmioMap& mmio = board.mmio();
    const uint64_t lookupsBefore = mmio.lookups;
    const uint64_t rangeBefore = mmio.rangeCopies;
    const uint64_t bytesBefore = mmio.byteCopies;
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < packets; ++i) {
      frame[0] = static_cast<uint8_t>(i);
      if (!board.RoundTrip(frame, got)) {
        state.SkipWithError("round trip failed");
        return;
      }
    }
    realUs +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const double n = static_cast<double>(packets);
    lookups = static_cast<double>(mmio.lookups - lookupsBefore) / n;
    rangeCopies = static_cast<double>(mmio.rangeCopies - rangeBefore) / n;
    byteCopies = static_cast<double>(mmio.byteCopies - bytesBefore) / n;
    accesses = static_cast<double>(board.nic().registers().AccessCount() - accessesBefore) / n;
    copies = static_cast<double>(board.nic().dma->descriptorCopies - copiesBefore) /
             static_cast<double>(packets);
    state.ResumeTiming();
  }
  bench_goals::Exactly(state, "register_accesses", accesses, 3);
  bench_goals::Exactly(state, "descriptor_copies", copies, 4);
  bench_goals::SameAtEverySize(state, "range_copies_per_packet", rangeCopies);
  bench_goals::SameAtEverySize(state, "bytes_copied_singly_per_packet", byteCopies);
  bench_goals::SameAtEverySize(state, "mapping_lookups_per_packet", lookups);
  bench_goals::RealTimeBelow(state, "real_us_per_packet",
                             realUs / static_cast<double>(packets * state.iterations()), 30);
}
BENCHMARK(BM_LoopbackPackets)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_GOALS_MAIN();
