// Module 1 on the emulated Selka controller, as counts and times:
// - reading the 256-word Microwire EEPROM: clock pulses per word (goal 28:
//   3 command bits, 8 address bits, 16 data bits and the clean-up pulse),
//   virtual and real time per word;
// - one transmit: bytes copied through the port's DMA-memory copies per
//   frame (goal 14,336: the engine's four 2,048-byte staging copies plus the
//   reclaim's block reads), the copies the emulator answered as whole
//   ranges and the mapping look-ups per frame, and real time per frame
//   (goal under 0.5 ms in release).
#include <benchmark/benchmark.h>

#include <stddef.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/selka/selka_adapter.h"
#include "os/os_calls.h"
#include "vek.h"
#include "vek/adapters/module1/module1.h"

namespace {

const uint32_t kAllFlags = VEK_ADAPTER_INIT_COMMAND_REGISTER | VEK_ADAPTER_INIT_NVM |
                           VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_TX_RX;

class SelkaBench {
 public:
  explicit SelkaBench(uint32_t flags) {
    std::vector<std::string> settings = {"helper.installed=1", "helper.loaded=1"};
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", settings, &error)) return;
    nic = emu::AddSelkaAdapter(platform_);
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0) != VEK_SUCCESS) return;
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(5, 0);
    ok_ = VekInitializeAdapter(location, nullptr, &handle, flags) == VEK_SUCCESS;
  }
  ~SelkaBench() {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }
  uint64_t NowNs() const { return platform_.clock.NowNs(); }
  const emu::MmioMap& mmio() const { return platform_.mmio; }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::SelkaAdapter> nic;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

// Rising edges of the EEPROM clock (bit 0 of CSR byte 0x0E) in the log.
size_t ClockPulses(const emu::RegisterFile& registers) {
  size_t pulses = 0;
  bool high = false;
  for (const emu::RegisterAccess& access : registers.log) {
    if (!access.write || access.offset != 0x0E || access.width != 1) continue;
    bool clock = (access.value & 1) != 0;
    pulses += clock && !high ? 1 : 0;
    high = clock;
  }
  return pulses;
}

void BM_EepromReadPerWord(benchmark::State& state) {
  SelkaBench bench(VEK_ADAPTER_INIT_NVM);
  if (!bench.ok()) return state.SkipWithError("no adapter");
  const uint32_t words = 256;
  size_t pulses = 0;
  uint64_t virtualNs = 0;
  double realUs = 0;
  uint64_t dropped = 0;  // the pulses are read from the log: it must keep them all
  for (auto _ : state) {
    bench.nic->registers().log.clear();
    const uint64_t droppedBefore = bench.nic->registers().logDropped;
    uint64_t before = bench.NowNs();
    auto start = std::chrono::steady_clock::now();
    for (uint32_t word = 0; word < words; ++word) {
      uint16_t value = 0;
      if (VekReadEeprom16(bench.handle, word, &value) != VEK_SUCCESS)
        return state.SkipWithError("read failed");
    }
    realUs +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    virtualNs = bench.NowNs() - before;
    pulses = ClockPulses(bench.nic->registers());
    dropped += bench.nic->registers().logDropped - droppedBefore;
  }
  bench_goals::Exactly(state, "log_entries_dropped", static_cast<double>(dropped), 0);
  bench_goals::Exactly(state, "pulses_per_word", static_cast<double>(pulses) / words, 28);
  state.counters["virtual_us_per_word"] = static_cast<double>(virtualNs) / 1000.0 / words;
  state.counters["real_us_per_word"] =
      realUs / (static_cast<double>(words) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EepromReadPerWord)->Unit(benchmark::kMillisecond);

// Byte counts of the port's two DMA-memory copies, wrapped in front of the
// installed table for the measured stretch.
struct CopyCounter {
  CopyCounter() {
    forward = Os();
    bytes = 0;
    Os().memCopyFrom = [](void* dst, const volatile void* src, size_t count) {
      bytes += count;
      forward.memCopyFrom(dst, src, count);
    };
    Os().memCopyTo = [](volatile void* dst, const void* src, size_t count) {
      bytes += count;
      forward.memCopyTo(dst, src, count);
    };
  }
  ~CopyCounter() {
    Os().memCopyFrom = forward.memCopyFrom;
    Os().memCopyTo = forward.memCopyTo;
  }
  static inline OsCalls forward;
  static inline uint64_t bytes = 0;
};

void BM_TransmitBytesCopiedPerFrame(benchmark::State& state) {
  SelkaBench bench(kAllFlags);
  if (!bench.ok() || VekStartAdapter(bench.handle) != VEK_SUCCESS)
    return state.SkipWithError("no adapter");
  bench.nic->registers().logging = false;
  std::vector<uint8_t> frame(static_cast<size_t>(state.range(0)), 0x5A);
  uint64_t frames = 0;
  uint64_t copied = 0;
  const emu::MmioMap& mmio = bench.mmio();
  const uint64_t lookups = mmio.lookups;
  const uint64_t rangeCopies = mmio.rangeCopies;
  const uint64_t byteCopies = mmio.byteCopies;
  double realUs = 0;
  {
    CopyCounter counter;
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      if (VekTransmitData(bench.handle, frame.data(), static_cast<uint32_t>(frame.size()),
                          nullptr) != VEK_SUCCESS)
        return state.SkipWithError("transmit failed");
      realUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count();
      ++frames;
    }
    copied = CopyCounter::bytes;
  }
  const double n = static_cast<double>(frames);
  bench_goals::Exactly(state, "bytes_copied_per_frame", static_cast<double>(copied) / n, 14336);
  state.counters["range_copies_per_frame"] =
      static_cast<double>(mmio.rangeCopies - rangeCopies) / n;
  state.counters["bytes_copied_singly_per_frame"] =
      static_cast<double>(mmio.byteCopies - byteCopies) / n;
  state.counters["mapping_lookups_per_frame"] = static_cast<double>(mmio.lookups - lookups) / n;
  bench_goals::RealTimeBelow(state, "real_us_per_frame", realUs / n, 500);
}
BENCHMARK(BM_TransmitBytesCopiedPerFrame)->Arg(64)->Arg(1518)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCH_GOALS_MAIN();
