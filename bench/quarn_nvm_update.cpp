// Module 5's NVM updates on the emulated Quarn controller, as command counts
// and times:
// - BM_ModuleUpdate: updating an M-byte module sends one erase and
//   ceil(M / 4,096) update commands (reported per run; goal exactly those);
// - BM_ShadowRamImage: a 64 KB shadow-RAM image goes out in 16 updates of
//   2,048 words (goal 16);
// - BM_StructuredImage: a whole structured image of 4, 8 and 16 MiB, with
//   every completion wait in virtual time; reports commands and real
//   milliseconds per MiB (goal: the same per MiB at every size).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "vek.h"
#include "vek/adapters/module5/module5.h"

namespace {

class QuarnBench {
 public:
  explicit QuarnBench(uint32_t flashSize = 0x400000) {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {"helper.installed=1", "helper.loaded=1"},
                            &error)) {
      return;
    }
    emu::QuarnSpec spec;
    spec.address = emu::PciAddress{0, 0x3B, 0, 0};
    spec.flashSize = flashSize;
    quarn = emu::AddQuarnAdapter(platform_, spec);
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0) != VEK_SUCCESS) return;
    DeviceLocation location = {};
    location.Bus = 0x3B;
    location.DeviceFunction = VEK_DEVICE_FUNCTION(0, 0);
    ok_ = VekInitializeAdapter(location, nullptr, &handle,
                               VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH |
                                   VEK_ADAPTER_INIT_STOP_OS_DRIVER) == VEK_SUCCESS;
  }
  ~QuarnBench() {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::QuarnController> quarn;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

void BM_ModuleUpdate(benchmark::State& state) {
  QuarnBench bench;
  if (!bench.ok()) {
    state.SkipWithError("no adapter");
    return;
  }
  uint32_t size = 0;
  VekGetFlashModuleSize(bench.handle, 7, &size);
  std::vector<uint8_t> module(size, 0x5A);
  uint32_t erases = 0, updates = 0;
  for (auto _ : state) {
    const uint32_t e = bench.quarn->nvm.erases, u = bench.quarn->nvm.updates;
    if (VekUpdateFlashModule(bench.handle, 7, module.data(), size) != VEK_SUCCESS) {
      state.SkipWithError("update failed");
      return;
    }
    erases = bench.quarn->nvm.erases - e;
    updates = bench.quarn->nvm.updates - u;
  }
  state.counters["module_bytes"] = size;
  state.counters["erases"] = erases;
  state.counters["updates"] = updates;
  state.counters["updates_goal"] = (size + 4095) / 4096;
}
BENCHMARK(BM_ModuleUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShadowRamImage(benchmark::State& state) {
  QuarnBench bench;
  if (!bench.ok()) {
    state.SkipWithError("no adapter");
    return;
  }
  std::vector<uint16_t> image(bench.quarn->SrSizeWords());
  for (uint32_t i = 0; i < image.size(); ++i) image[i] = bench.quarn->SrWord(i);
  uint32_t updates = 0;
  for (auto _ : state) {
    const uint32_t u = bench.quarn->nvm.updates;
    if (VekWriteEepromImage(bench.handle, image.data(), static_cast<uint32_t>(image.size()), 0,
                            nullptr) != VEK_SUCCESS) {
      state.SkipWithError("image write failed");
      return;
    }
    updates = bench.quarn->nvm.updates - u;
  }
  state.counters["words"] = static_cast<double>(image.size());
  state.counters["updates"] = updates;
}
BENCHMARK(BM_ShadowRamImage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StructuredImage(benchmark::State& state) {
  const uint32_t size = static_cast<uint32_t>(state.range(0)) << 20;
  QuarnBench bench(size);
  if (!bench.ok()) {
    state.SkipWithError("no adapter");
    return;
  }
  emu::QuarnImageSpec spec;
  spec.size = size;
  spec.fill = 7;
  std::vector<uint8_t> image = emu::BuildQuarnImage(spec);
  uint32_t commands = 0;
  double realMs = 0;
  for (auto _ : state) {
    const size_t before = bench.quarn->commands.size();
    const auto start = std::chrono::steady_clock::now();
    const VekStatus status = VekWriteSharedFlashImageEx(
        bench.handle, image.data(), static_cast<uint32_t>(image.size()), 0, nullptr);
    realMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (status != VEK_SUCCESS) {
      state.SkipWithError("image update failed");
      return;
    }
    commands = static_cast<uint32_t>(bench.quarn->commands.size() - before);
  }
  const double mib = static_cast<double>(size) / (1u << 20);
  state.counters["commands"] = commands;
  state.counters["commands_per_MiB"] = commands / mib;
  state.counters["real_ms_per_MiB"] = realMs / mib;
}
BENCHMARK(BM_StructuredImage)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
