// Locating the ECAM base on the emulated platform, with the ACPI root
// pointer at the last place of the BIOS area it can sit (the longest
// search). The mappings the library makes are taken from the platform's
// mapping log and sorted by where they lie:
//   root_pointer_mappings   mappings inside the BIOS area: one 8-byte
//                           mapping per 16-byte step of the search up to the
//                           root pointer (8,191 to the last place, against
//                           the bound of 8,192 steps of the whole area), and
//                           one of the pointer's root-table address (goal:
//                           exactly those, 8,192);
//   table_mappings          mappings of the tables it leads to: the root
//                           table's header and then the whole table, one
//                           signature per entry up to the MCFG (the
//                           reference lists FACP, MCFG), and the MCFG's
//                           header and whole table (goal 6);
//   second_request_mappings those of a second request (goal 0: the base is
//                           kept).
// Counts come from one run, time per request as usual.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/physical_memory.h"
#include "vek.h"
#include "vek/src/firmware_tables.h"

namespace {

// The root pointer's 20 bytes end with the BIOS area.
constexpr uint64_t kLastRootPointer = 0xFFFE0;
constexpr unsigned kRootPointerSteps = VEK_BIOS_AREA_SIZE / 16;

class TablePlatform {
 public:
  TablePlatform() {
    std::string error;
    ok_ = emu::BuildScenario(platform_, "reference", {"firmware.rsdp_address=0xFFFE0"}, &error);
    if (!ok_) return;
    emu::PhysMem(platform_)->logMappings = true;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    ok_ = VekInitializeOsEx(0x101) == VEK_SUCCESS;
  }
  ~TablePlatform() {
    if (session_) VekExitOs();
  }
  bool ok() const { return ok_; }
  std::vector<emu::PhysicalMemory::MappingRecord>& Log() {
    return emu::PhysMem(platform_)->mappingLog;
  }

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

bool InBiosArea(const emu::PhysicalMemory::MappingRecord& m) {
  return m.physical >= VEK_BIOS_AREA_BASE &&
         m.physical + m.length <= VEK_BIOS_AREA_BASE + VEK_BIOS_AREA_SIZE;
}

void BM_LocateEcamBase(benchmark::State& state) {
  TablePlatform platform;
  if (!platform.ok()) {
    state.SkipWithError("the emulated platform did not start");
    return;
  }
  size_t rootPointer = 0, tables = 0, second = 0;
  for (auto _ : state) {
    _VekResetAcpiMcfgCache();
    uint32_t base = 0;
    platform.Log().clear();
    if (VekGetPciExpressBaseAddress(&base) != VEK_SUCCESS) {
      state.SkipWithError("no ECAM base found");
      return;
    }
    rootPointer = tables = 0;
    for (const auto& m : platform.Log()) (InBiosArea(m) ? rootPointer : tables) += 1;
    platform.Log().clear();
    VekGetPciExpressBaseAddress(&base);
    second = platform.Log().size();
    benchmark::DoNotOptimize(base);
  }
  const double steps = static_cast<double>((kLastRootPointer - VEK_BIOS_AREA_BASE) / 16 + 1);
  bench_goals::Exactly(state, "root_pointer_mappings", static_cast<double>(rootPointer), steps + 1);
  bench_goals::AtMost(state, "root_pointer_search_mappings", static_cast<double>(rootPointer - 1),
                      kRootPointerSteps);
  bench_goals::Exactly(state, "table_mappings", static_cast<double>(tables), 6);
  bench_goals::Exactly(state, "second_request_mappings", static_cast<double>(second), 0);
}
BENCHMARK(BM_LocateEcamBase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_GOALS_MAIN();
