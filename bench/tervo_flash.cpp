// Module 3's NIC flash on the emulated Tervo controller, as counts and times:
// - programming through the firmware's host interface (ta05, programming
//   mode 0): the messages a region write sends, 1 KB per write message and
//   erases of at most three 4 KB sectors per message; 1 MiB must take exactly
//   1,024 write and 86 erase messages, and the cost grows linearly;
// - a bit-banged flash read (ta02) costs the same register accesses per
//   byte whatever the length (counted by the register file, whatever its
//   log keeps).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "vek.h"
#include "vek/adapters/module3/module3.h"

namespace {

class FlashBench {
 public:
  explicit FlashBench(const std::string& preset) {
    std::vector<std::string> settings = {"helper.installed=1", "helper.loaded=1"};
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", settings, &error)) return;
    emu::TervoBoard conf;
    if (!emu::TervoPreset(preset, &conf)) return;
    conf.address = emu::PciAddress{0, 0, 4, 0};
    if (conf.generation >= emu::TervoGeneration::kTa05) {
      conf.flashSecured = true;
      conf.flashDetect = 0x1C4;
    }
    nic = emu::AddTervoAdapter(platform_, conf);
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0) != VEK_SUCCESS) return;
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(4, 0);
    ok_ = VekInitializeAdapter(location, nullptr, &handle, VEK_ADAPTER_INIT_FLASH) == VEK_SUCCESS;
  }
  ~FlashBench() {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::TervoAdapter> nic;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

void BM_HostInterfaceProgramming(benchmark::State& state) {
  uint32_t size = static_cast<uint32_t>(state.range(0));
  FlashBench bench("tervo-ta05-copper");
  if (!bench.ok()) return state.SkipWithError("no adapter");
  bench.nic->registers().logging = false;
  std::vector<uint8_t> data(size);
  for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 5 + (i >> 10));
  size_t writes = 0, erases = 0;
  double realUs = 0;
  for (auto _ : state) {
    bench.nic->flashMessages.clear();
    auto start = std::chrono::steady_clock::now();
    if (VekWriteFlashRegion(bench.handle, data.data(), size, 0, nullptr) != VEK_SUCCESS)
      return state.SkipWithError("the region write failed");
    realUs +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    writes = erases = 0;
    for (const auto& m : bench.nic->flashMessages) {
      writes += m.command == 0x32 ? 1 : 0;
      erases += m.command == 0x35 ? 1 : 0;
    }
  }
  state.SetComplexityN(size);
  // 1 KB per write message; erases of at most three 4 KB sectors each.
  const double sectors = size / 4096.0;
  bench_goals::Exactly(state, "write_messages", static_cast<double>(writes), size / 1024.0);
  bench_goals::Exactly(state, "erase_messages", static_cast<double>(erases),
                       static_cast<double>((static_cast<uint32_t>(sectors) + 2) / 3));
  state.counters["real_us_per_KiB"] =
      realUs / (static_cast<double>(size / 1024) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HostInterfaceProgramming)
    ->RangeMultiplier(4)
    ->Range(0x10000, 0x100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Bytes read one at a time and as words over the bit-bang lines.
void BM_BitBangedReadAccessesPerByte(benchmark::State& state) {
  uint32_t bytes = static_cast<uint32_t>(state.range(0));
  bool words = state.range(1) != 0;
  FlashBench bench("tervo-ta02-sfp");
  if (!bench.ok()) return state.SkipWithError("no adapter");
  bench.nic->registers().logging = false;  // the counts do not need it
  uint64_t accesses = 0;
  for (auto _ : state) {
    const uint64_t before = bench.nic->registers().AccessCount();
    for (uint32_t at = 0; at < bytes; at += words ? 4 : 1) {
      VekStatus status;
      if (words) {
        uint32_t value = 0;
        status = VekSerialReadFlash32(bench.handle, at, &value);
      } else {
        uint8_t value = 0;
        status = VekSerialReadFlash8(bench.handle, at, &value);
      }
      if (status != VEK_SUCCESS) return state.SkipWithError("the read failed");
    }
    accesses = bench.nic->registers().AccessCount() - before;
  }
  bench_goals::SameAtEverySize(state, "accesses_per_byte", static_cast<double>(accesses) / bytes,
                               words ? "words" : "bytes");
}
BENCHMARK(BM_BitBangedReadAccessesPerByte)
    ->ArgsProduct({{64, 1024, 4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_GOALS_MAIN();
