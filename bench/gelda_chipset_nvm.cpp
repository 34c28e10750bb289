// The chipset family's NVM commit on the emulated controllers: one commit
// programs 4,096 bytes (types 19-24) or 1,024 dwords (types 25-26) into the
// other bank, plus the two signature writes and the erase cycles the block
// code implies (one 4 KiB block here). Counters per commit: the program,
// erase and read cycles the flash controller ran and its register
// accesses; time per commit. A second case writes whole EEPROM images on a
// 256-word part: one word write per differing word, plus the checksum.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "os/os_calls.h"
#include "vek.h"
#include "vek/adapters/module0/gelda_module.h"

namespace {

uint64_t gAccesses = 0;
OsCalls gForward;
uint32_t Read32(const volatile void* address) {
  ++gAccesses;
  return gForward.memRead32(address);
}
void Write32(volatile void* address, uint32_t value) {
  ++gAccesses;
  gForward.memWrite32(address, value);
}
uint16_t Read16(const volatile void* address) {
  ++gAccesses;
  return gForward.memRead16(address);
}
void Write16(volatile void* address, uint16_t value) {
  ++gAccesses;
  gForward.memWrite16(address, value);
}

class GeldaBench {
 public:
  GeldaBench(const std::string& preset, uint32_t flags) {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {"nic.gelda=" + preset + "@02:00.0"}, &error)) {
      return;
    }
    device = emu::FindGeldaDevice(platform_, {0, 2, 0, 0});
    if (device == nullptr) return;
    device->registers().logging = false;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    DeviceLocation location = {};
    location.Bus = 2;
    location.DeviceFunction = VEK_DEVICE_FUNCTION(0, 0);
    ok_ = VekInitializeAdapter(location, nullptr, &handle, flags) == VEK_SUCCESS;
  }
  ~GeldaBench() {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::GeldaDevice> device;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

void Arm() {
  gAccesses = 0;
  gForward = Os();
  Os().memRead32 = Read32;
  Os().memWrite32 = Write32;
  Os().memRead16 = Read16;
  Os().memWrite16 = Write16;
}

void Disarm() {
  Os().memRead32 = gForward.memRead32;
  Os().memWrite32 = gForward.memWrite32;
  Os().memRead16 = gForward.memRead16;
  Os().memWrite16 = gForward.memWrite16;
}

void BM_ChipsetCommit(benchmark::State& state, const char* preset) {
  GeldaBench bench(preset, 0x70000000u);
  if (!bench.ok()) {
    state.SkipWithError("the emulated adapter did not open");
    return;
  }
  GeldaHw* hw = _VekGeldaHw(bench.handle);
  emu::GeldaFlashCycleCounts& counts = bench.device->chipsetFlash->counts;
  emu::GeldaFlashCycleCounts start = counts;
  Arm();
  uint16_t value = 0;
  for (auto _ : state) {
    ++value;
    gelda_write_nvm(hw, 0x30, 1, &value);
    if (gelda_update_nvm_checksum(hw) != GELDA_SUCCESS) {
      state.SkipWithError("the commit failed");
      break;
    }
  }
  Disarm();
  const double commits = static_cast<double>(state.iterations());
  state.counters["program_cycles_per_commit"] =
      static_cast<double>(counts.writes - start.writes) / commits;
  state.counters["erase_cycles_per_commit"] =
      static_cast<double>(counts.erases - start.erases) / commits;
  state.counters["read_cycles_per_commit"] =
      static_cast<double>(counts.reads - start.reads) / commits;
  state.counters["register_accesses_per_commit"] = static_cast<double>(gAccesses) / commits;
}

BENCHMARK_CAPTURE(BM_ChipsetCommit, words_type19, "tesk8lan")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChipsetCommit, dwords_type25, "ha08")->Unit(benchmark::kMillisecond);

void BM_EepromImage(benchmark::State& state) {
  const uint32_t differing = static_cast<uint32_t>(state.range(0));
  GeldaBench bench("ga06-copper", 0x30000000u);
  if (!bench.ok()) {
    state.SkipWithError("the emulated adapter did not open");
    return;
  }
  uint32_t words = 0;
  VekGetEepromSize(bench.handle, &words);
  std::vector<uint16_t> current = bench.device->nvm.words;
  uint64_t writes = 0;
  for (auto _ : state) {
    std::vector<uint16_t> image = current;
    for (uint32_t i = 0; i < differing; ++i) image[0x40 + i] ^= 0x0101;
    std::vector<uint16_t> before = bench.device->nvm.words;
    if (_VekGeldaWriteEepromImage(bench.handle, image.data(), words, 1, current.data()) !=
        VEK_SUCCESS) {
      state.SkipWithError("the image was not written");
      break;
    }
    for (uint32_t i = 0; i < words; ++i) writes += before[i] != bench.device->nvm.words[i];
    current = bench.device->nvm.words;
  }
  state.counters["words_changed_per_image"] =
      static_cast<double>(writes) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_EepromImage)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
