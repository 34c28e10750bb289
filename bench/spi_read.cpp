// Reading SPI flash through hardware sequencing on the emulated controller:
// the whole path of the tools' flash reads (access mode, range rule, access
// check, cycle engine) over the controller's register model. Each size
// reports the cycles one read took against the fewest the 64-byte and 4 KB
// rules allow, the cycles and time per MiB, and the fit of time to size
// (linear is the goal).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/spi_controller.h"
#include "engine/chipset_registers.h"
#include "engine/pci_helpers.h"
#include "engine/spi_hw_sequencing.h"
#include "engine/startup.h"
#include "framework/output.h"

namespace {

constexpr uint32_t kBiosRegion = 0x800000;  // 8 MiB of host-readable flash
constexpr double kMiB = 1024.0 * 1024.0;

// The reference platform with its flash scanned, as the information tool
// has it before its flash features.
class ScannedPlatform {
 public:
  ScannedPlatform() {
    std::string error;
    ok_ = emu::BuildScenario(platform_, "reference", {}, &error);
    if (!ok_) return;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    ResetFrameworkState();
    ResetEngineState();
    ok_ = PciUtilsInit() == 0 && PlatInfo_SpiInitializeFlashUsage() == 0;
    spi_ = emu::SpiController(platform_);
    // The trace would measure the emulator's bookkeeping, not the reads.
    if (spi_ != nullptr) spi_->traceCycles = false;
    ok_ = ok_ && spi_ != nullptr;
  }
  ~ScannedPlatform() {
    if (session_) ResetEngineState();
    session_.reset();
  }
  bool ok() const { return ok_; }
  emu::SpiControllerModel& spi() { return *spi_; }

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  std::shared_ptr<emu::SpiControllerModel> spi_;
  bool ok_ = false;
};

void BM_SpiReadHardwareSequencing(benchmark::State& state) {
  ScannedPlatform platform;
  if (!platform.ok()) {
    state.SkipWithError("the emulated flash could not be scanned");
    return;
  }
  uint32_t size = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> buffer(size);
  // Every 64-byte cycle stays inside a 4 KB sector from an aligned start.
  uint64_t fewest = (size + 63) / 64;
  uint64_t cycles = 0;
  for (auto _ : state) {
    platform.spi().cycles.clear();
    if (SpiRead(kBiosRegion, buffer.data(), size, 0, 0, 1) != 0) {
      state.SkipWithError("SpiRead failed");
      return;
    }
    cycles = platform.spi().cycles.size();
    benchmark::DoNotOptimize(buffer.data());
  }
  if (cycles != fewest) state.SkipWithError("more cycles than the 64-byte and 4 KB rules need");
  double mib = size / kMiB;
  state.SetComplexityN(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["cycles"] = static_cast<double>(cycles);
  state.counters["fewest_cycles"] = static_cast<double>(fewest);
  state.counters["cycles_per_MiB"] = static_cast<double>(cycles) / mib;
  state.counters["s_per_MiB"] =
      benchmark::Counter(mib * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpiReadHardwareSequencing)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
