// Locating the ECAM base on the emulated platform, with the ACPI root
// pointer at the last place of the BIOS area it can sit (the longest
// search): the mappings the first request makes against the bound of one
// 8-byte mapping per 16-byte step of the root-pointer search (8,192) plus
// one per table read, and those of a second request (goal 0, the base is
// cached). Counts come from one run, time per request as usual.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/physical_memory.h"
#include "vek.h"
#include "vek/src/firmware_tables.h"

namespace {

// The root pointer's 20 bytes end with the BIOS area.
constexpr uint64_t kLastRootPointer = 0xFFFE0;
constexpr unsigned kRootPointerSteps = 8192;

class TablePlatform {
 public:
  TablePlatform() {
    std::string error;
    ok_ = emu::BuildScenario(platform_, "reference", {"firmware.rsdp_address=0xFFFE0"}, &error);
    if (!ok_) return;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    ok_ = VekInitializeOsEx(0x101) == VEK_SUCCESS;
  }
  ~TablePlatform() {
    if (session_) VekExitOs();
  }
  bool ok() const { return ok_; }
  unsigned Mappings() { return emu::PhysMem(platform_)->mappingsMade; }

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

void BM_LocateEcamBase(benchmark::State& state) {
  TablePlatform platform;
  if (!platform.ok()) {
    state.SkipWithError("the emulated platform did not start");
    return;
  }
  unsigned first = 0, second = 0;
  for (auto _ : state) {
    _VekResetAcpiMcfgCache();
    uint32_t base = 0;
    unsigned before = platform.Mappings();
    if (VekGetPciExpressBaseAddress(&base) != VEK_SUCCESS) {
      state.SkipWithError("no ECAM base found");
      return;
    }
    first = platform.Mappings() - before;
    before = platform.Mappings();
    VekGetPciExpressBaseAddress(&base);
    second = platform.Mappings() - before;
    benchmark::DoNotOptimize(base);
  }
  unsigned rootPointer = static_cast<unsigned>((kLastRootPointer - VEK_BIOS_AREA_BASE) / 16 + 1);
  state.counters["first_request_mappings"] = first;
  state.counters["root_pointer_mappings"] = rootPointer;
  state.counters["table_mappings"] = first - rootPointer;
  state.counters["root_pointer_bound"] = kRootPointerSteps;
  state.counters["second_request_mappings"] = second;
}
BENCHMARK(BM_LocateEcamBase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
