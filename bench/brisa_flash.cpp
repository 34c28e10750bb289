// The Brisa controller's flash paths on the emulated controller:
// - a 64 KiB module read over the admin queue: 16 NVM reads of 4 KiB, each
//   between one NVM ownership request and its release (commands per KiB);
// - a 1 MiB image written through the SPI engine to a 1 MiB part, half of
//   its dwords 0xFFFFFFFF: 256 sector erases, then 131,072 engine writes
//   (commands and time per MiB);
// - the whole-flash read over the admin queue: one NVM read per dword, each
//   with its ownership pair (commands per MiB);
// - an admin command the firmware never completes: 20 s of virtual time
//   (20,000 polls of 1 ms), under 2 ms of real time in release (the fastest
//   of the runs; the mean is shown beside it).
#include <benchmark/benchmark.h>

#include <string.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/brisa/brisa_device.h"
#include "emulator/nic/brisa/brisa_nvm_image.h"
#include "emulator/nic/brisa/brisa_presets.h"
#include "vek.h"
#include "vek/adapters/module7/brisa_i.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

class BrisaBench {
 public:
  explicit BrisaBench(emu::BrisaConfig spec, uint32_t flags = 0xF0000000u) {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {"helper.installed=1", "helper.loaded=1"},
                            &error)) {
      return;
    }
    spec.address = {0, 2, 0, 0};
    device = emu::AddBrisaDevice(platform_, spec);
    device->registers().logging = false;
    platform_.trace.recording = false;  // the driver is measured, not the trace
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0) != VEK_SUCCESS) return;
    DeviceLocation location = {};
    location.Bus = 2;
    location.DeviceFunction = VEK_DEVICE_FUNCTION(0, 0);
    ok_ = VekInitializeAdapter(location, nullptr, &handle, flags) == VEK_SUCCESS;
  }
  ~BrisaBench() {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::BrisaDevice> device;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

emu::BrisaConfig Preset(const char* name) {
  emu::BrisaConfig spec;
  emu::BrisaPreset(name, &spec);
  return spec;
}

void BM_ReadModule64KiB(benchmark::State& state) {
  BrisaBench bench(Preset("production"));
  if (!bench.ok()) {
    state.SkipWithError("the emulated controller did not open");
    return;
  }
  std::vector<uint8_t> buffer(0x10000);
  uint64_t reads = 0, requests = 0;
  for (auto _ : state) {
    const size_t r = bench.device->CountOpcode(0x0701);
    const uint32_t q = bench.device->resourceRequests[1];
    if (_VekBrisaReadFlashModule(bench.handle, 7, 0, buffer.data(), 0x10000) != VEK_SUCCESS) {
      state.SkipWithError("the module read failed");
      return;
    }
    // The size word read before the chunks is one more read and request.
    reads += bench.device->CountOpcode(0x0701) - r - 1;
    requests += bench.device->resourceRequests[1] - q - 1;
  }
  const double iterations = static_cast<double>(state.iterations());
  bench_goals::Exactly(state, "nvm_reads", static_cast<double>(reads) / iterations, 16);
  bench_goals::Exactly(state, "ownership_requests", static_cast<double>(requests) / iterations, 16);
  state.counters["commands_per_KiB"] = static_cast<double>(reads + 2 * requests) / iterations / 64;
}
BENCHMARK(BM_ReadModule64KiB)->Unit(benchmark::kMillisecond);

void BM_SpiWriteImage(benchmark::State& state) {
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  emu::BrisaConfig spec = Preset("spi");
  spec.flash = emu::BuildBrisaNvmImage({.flashSize = size});
  BrisaBench bench(spec);
  if (!bench.ok()) {
    state.SkipWithError("the emulated controller did not open");
    return;
  }
  std::vector<uint8_t> image(size);
  for (uint32_t i = 0; i < size; i += 4) {
    uint32_t dword = (i / 4) % 2 == 0 ? 0xFFFFFFFFu : 0x01020304u * (i / 4 + 1);
    memcpy(&image[i], &dword, 4);
  }
  uint64_t erases = 0, writes = 0;
  for (auto _ : state) {
    const uint32_t e = bench.device->spiCommands[0];
    const uint32_t w = bench.device->spiCommands[1];
    // As it is: no addresses carried, no checksum rewritten.
    if (_VekBrisaSpiWriteFlashImageEx(bench.handle, image.data(), size, 2, nullptr) !=
        VEK_SUCCESS) {
      state.SkipWithError("the image write failed");
      return;
    }
    erases += bench.device->spiCommands[0] - e;
    writes += bench.device->spiCommands[1] - w;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double mib = size / kMiB;
  bench_goals::Exactly(state, "sector_erases_per_MiB",
                       static_cast<double>(erases) / iterations / mib, 256);
  bench_goals::Exactly(state, "engine_writes_per_MiB",
                       static_cast<double>(writes) / iterations / mib, 131072);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_SpiWriteImage)->Arg(1 << 19)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_WholeFlashRead(benchmark::State& state) {
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  emu::BrisaConfig spec = Preset("production");
  spec.flash = emu::BuildBrisaNvmImage({.flashSize = size});
  spec.flashExposed = false;  // no window: every dword goes over the admin queue
  BrisaBench bench(spec);
  if (!bench.ok()) {
    state.SkipWithError("the emulated controller did not open");
    return;
  }
  bench.handle->Flash.FlashSize = size;
  std::vector<uint8_t> buffer(size);
  uint64_t commands = 0;
  for (auto _ : state) {
    const size_t before = bench.device->commands.size();
    uint32_t length = size;
    if (_VekBrisaReadFlashImage(bench.handle, buffer.data(), &length, nullptr) != VEK_SUCCESS) {
      state.SkipWithError("the flash read failed");
      return;
    }
    commands += bench.device->commands.size() - before;
  }
  // One read per dword, each between its ownership request and release.
  bench_goals::Exactly(
      state, "commands_per_MiB",
      static_cast<double>(commands) / static_cast<double>(state.iterations()) / (size / kMiB),
      3 * kMiB / 4);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_WholeFlashRead)->Arg(1 << 16)->Arg(1 << 17)->Unit(benchmark::kMillisecond);

void BM_SendTimeout(benchmark::State& state) {
  BrisaBench bench(Preset("production"), 0x70000000u);
  if (!bench.ok()) {
    state.SkipWithError("the emulated controller did not open");
    return;
  }
  bench.device->config.adminSilent = true;
  BrisaHw* hw = &BrisaInterface(bench.handle)->hw;
  double realMs = 0, bestMs = 1e300;
  for (auto _ : state) {
    AdminQDescriptor desc;
    brisa_fill_default_direct_cmd_desc(&desc, 0x0002);
    auto start = std::chrono::steady_clock::now();
    if (brisa_aq_send_command(hw, &desc, nullptr, 0, nullptr) != BRISA_ERR_AQ_TIMEOUT) {
      state.SkipWithError("the send did not time out");
      return;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    realMs += ms;
    if (ms < bestMs) bestMs = ms;
    // The slot stays taken until the firmware moves on: start over.
    state.PauseTiming();
    brisa_shutdown_controlq(hw, 1);
    bench.device->config.adminSilent = false;
    brisa_init_controlq(hw, 1);
    bench.device->config.adminSilent = true;
    state.ResumeTiming();
  }
  // The goal is on the fastest time-out, the cost of the code itself: on a
  // busy machine the mean also carries what the other processes take.
  state.counters["real_ms_per_timeout"] = realMs / static_cast<double>(state.iterations());
  bench_goals::RealTimeBelow(state, "best_real_ms_per_timeout", bestMs, 2);
}
BENCHMARK(BM_SendTimeout)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCH_GOALS_MAIN();
