// Module 5's NVM updates on the emulated Quarn controller, as command counts
// and times:
// - BM_ModuleUpdate: updating an M-byte module sends one erase and
//   ceil(M / 4,096) update commands (goal exactly those);
// - BM_ShadowRamImage: a 64 KB shadow-RAM image goes out in 17 updates: 16
//   of 2,048 words and the checksum word's (goal 17);
// - BM_StructuredImage: a whole structured image written to flash parts of
//   4, 8 and 16 MiB, with every completion wait in virtual time. The image
//   is the same at each size (its modules take the first 4 MiB: the image
//   builder lays out one module set), so the work is the same too: the
//   goal is what follows from that, the same commands at every flash size
//   and a time within 1.5x of the 4 MiB one; it reports the commands, the
//   image's module bytes and the real time per command.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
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
    emu::QuarnControllerConfig spec;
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
  bench_goals::Exactly(state, "erases", erases, 1);
  bench_goals::Exactly(state, "updates", updates, (size + 4095) / 4096);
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
  bench_goals::Exactly(state, "updates", updates, image.size() / 2048 + 1);
}
BENCHMARK(BM_ShadowRamImage)->Unit(benchmark::kMillisecond)->Iterations(3);

struct ImageRun {
  bool ok = false;
  double commands = 0;
  double realMs = 0;
};

// The best real time of a few writes, and their command count.
ImageRun WriteStructuredImage(uint32_t flashMiB) {
  ImageRun run;
  const uint32_t size = flashMiB << 20;
  QuarnBench bench(size);
  if (!bench.ok()) return run;
  emu::QuarnImageConfig spec;
  spec.size = size;
  spec.fill = 7;
  std::vector<uint8_t> image = emu::BuildQuarnImage(spec);
  run.realMs = 1e300;
  for (int i = 0; i < 3; ++i) {
    const size_t before = bench.quarn->commands.size();
    const auto start = std::chrono::steady_clock::now();
    const VekStatus status = VekWriteSharedFlashImageEx(
        bench.handle, image.data(), static_cast<uint32_t>(image.size()), 0, nullptr);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (status != VEK_SUCCESS) return run;
    if (ms < run.realMs) run.realMs = ms;
    run.commands = static_cast<double>(bench.quarn->commands.size() - before);
  }
  run.ok = true;
  return run;
}

void BM_StructuredImage(benchmark::State& state) {
  ImageRun runs[3];
  const uint32_t sizes[3] = {4, 8, 16};
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      runs[i] = WriteStructuredImage(sizes[i]);
      if (!runs[i].ok) return state.SkipWithError("image update failed");
    }
  }
  uint32_t moduleBytes = 0;
  {
    QuarnBench bench;
    if (bench.ok()) {
      for (uint32_t id = 0; id <= 25; ++id) {
        uint32_t size = 0;
        if (VekGetFlashModuleSize(bench.handle, id, &size) == VEK_SUCCESS) moduleBytes += size;
      }
    }
  }
  state.counters["module_MiB"] = moduleBytes / static_cast<double>(1u << 20);
  state.counters["commands"] = runs[0].commands;
  state.counters["real_us_per_command"] = runs[0].realMs * 1000.0 / runs[0].commands;
  bench_goals::Exactly(state, "commands_8MiB_over_4MiB", runs[1].commands / runs[0].commands, 1);
  bench_goals::Exactly(state, "commands_16MiB_over_4MiB", runs[2].commands / runs[0].commands, 1);
  bench_goals::RealTimeAtMost(state, "time_16MiB_over_4MiB", runs[2].realMs / runs[0].realMs, 1.5);
}
BENCHMARK(BM_StructuredImage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCH_GOALS_MAIN();
