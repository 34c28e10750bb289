// Module 6's SPI flash driver on the emulated Sulto controller, as counts
// and times:
// - the bulk read of the 1 MiB flash area: one read header and a four-byte
//   data phase per word (goal: 256 data phases per KiB, 262,144 in all),
//   and the real time per MiB;
// - page programming of 1 MiB on 256-byte pages: one program command and one
//   busy wait per page (goal: 4,096 of each), and the real time per MiB.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/sulto/sulto_device.h"
#include "emulator/nic/sulto/sulto_spi.h"
#include "vek.h"
#include "vek/adapters/module6/module6.h"

namespace {

class SultoBench {
 public:
  SultoBench() {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {}, &error)) return;
    emu::SultoDeviceConfig conf;
    conf.address = emu::PciAddress{0, 0, 4, 0};
    nic = emu::AddSultoDevice(platform_, conf);
    // Millions of window accesses: the logs stay off.
    nic->bar0->logging = false;
    nic->bar4->logging = false;
    nic->spi->logHeaders = false;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(4, 0);
    ok_ = VekInitializeAdapter(location, nullptr, &handle, 1u << 30) == VEK_SUCCESS;
  }
  ~SultoBench() {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::SultoDevice> nic;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

constexpr uint32_t kMiB = 0x100000;

void BM_BulkReadOfTheFlashArea(benchmark::State& state) {
  SultoBench bench;
  if (!bench.ok()) {
    state.SkipWithError("no adapter");
    return;
  }
  std::vector<uint8_t> buffer(kMiB);
  uint64_t phases = 0;
  uint64_t headers = 0;
  for (auto _ : state) {
    bench.nic->spi->dataPhases = 0;
    uint32_t length = kMiB;
    size_t before = bench.nic->nor->Count(0x03);
    if (_VekSultoReadFlashImage(bench.handle, buffer.data(), &length, nullptr) != VEK_SUCCESS) {
      state.SkipWithError("read failed");
      return;
    }
    phases = bench.nic->spi->dataPhases;
    headers = bench.nic->nor->Count(0x03) - before;
  }
  state.counters["data_phases"] = static_cast<double>(phases);
  state.counters["data_phases_per_KiB"] = static_cast<double>(phases) / 1024.0;
  state.counters["read_headers"] = static_cast<double>(headers);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMiB);
}
BENCHMARK(BM_BulkReadOfTheFlashArea)->Unit(benchmark::kMillisecond);

void BM_PageProgrammingOfOneMiB(benchmark::State& state) {
  SultoBench bench;
  if (!bench.ok()) {
    state.SkipWithError("no adapter");
    return;
  }
  std::vector<uint8_t> image(kMiB);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  size_t programs = 0;
  size_t polls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.nic->nor->array.bytes.assign(bench.nic->nor->array.bytes.size(), 0xFF);
    bench.nic->nor->log.clear();
    state.ResumeTiming();
    if (_VekSultoWriteWholeFlash(bench.handle, image.data(), kMiB, 0, nullptr) != VEK_SUCCESS) {
      state.SkipWithError("write failed");
      return;
    }
    programs = bench.nic->nor->Count(0x02);
    // Each busy wait is one status command (its polls ride in it).
    polls = bench.nic->nor->Count(0x05);
  }
  state.counters["program_commands"] = static_cast<double>(programs);
  state.counters["busy_waits"] = static_cast<double>(polls);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMiB);
}
BENCHMARK(BM_PageProgrammingOfOneMiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
