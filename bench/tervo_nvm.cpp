// Module 3's EEPROM roads on the emulated Tervo controller, as counts and
// times:
// - register accesses per EEPROM word on each road, counted by the register
//   file: the word read register (ta04) two when done shows on the first
//   poll, the same for every size; the bit-banged SPI part (ta02) what its
//   protocol gives per word, about 236 beside a cost per read; the host
//   interface (ta05) one command per 512 words;
// - a whole-EEPROM dump from 256 to 32,768 words (linear is the goal);
// - the ta04 flash update's 100-second time-out, a poll in virtual time,
//   in real milliseconds, with the helper driver and driverless (goal: under
//   one second, a ratio of at least 100 virtual to real).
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

class TervoBench {
 public:
  TervoBench(const std::string& preset, bool helper, uint32_t eepromWords = 0x4000) {
    std::vector<std::string> settings;
    if (helper) {
      settings.push_back("helper.installed=1");
      settings.push_back("helper.loaded=1");
    }
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", settings, &error)) return;
    emu::TervoBoard conf;
    if (!emu::TervoPreset(preset, &conf)) return;
    conf.address = emu::PciAddress{0, 0, 4, 0};
    conf.eepromWords = eepromWords;
    conf.image.resize(eepromWords, 0x1234);
    nic = emu::AddTervoAdapter(platform_, conf);
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(helper ? 0 : 0x101) != VEK_SUCCESS) return;
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(4, 0);
    ok_ = VekInitializeAdapter(location, nullptr, &handle, VEK_ADAPTER_INIT_NVM) == VEK_SUCCESS;
  }
  ~TervoBench() {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }
  TervoHw* Hw() const { return _VekTervoHw(handle); }
  double VirtualSeconds() const { return platform_.clock.NowNs() / 1e9; }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::TervoAdapter> nic;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

// The roads: 0 the word read register (ta04), 1 the bit-banged part (ta02),
// 2 the host interface (ta05).
const char* const kRoadPresets[] = {"tervo-ta04-copper", "tervo-ta02-sfp", "tervo-ta05-copper"};

int32_t ReadOnRoad(TervoHw* hw, int road, uint16_t first, uint16_t words, uint16_t* data) {
  switch (road) {
    case 0:
      return tervo_read_eerd_buffer_generic(hw, first, words, data);
    case 1:
      return tervo_read_eeprom_buffer_bit_bang_generic(hw, first, words, data);
    default:
      return tervo_read_ee_hostif_buffer_Ta05(hw, first, words, data);
  }
}

void BM_RegisterAccessesPerWord(benchmark::State& state) {
  int road = static_cast<int>(state.range(0));
  uint16_t words = static_cast<uint16_t>(state.range(1));
  TervoBench bench(kRoadPresets[road], true);
  if (!bench.ok()) return state.SkipWithError("no adapter");
  std::vector<uint16_t> data(words);
  bench.nic->registers().logging = false;  // the counts do not need it
  uint64_t accesses = 0;
  size_t commands = 0;
  for (auto _ : state) {
    const uint64_t before = bench.nic->registers().AccessCount();
    bench.nic->hostCommands.clear();
    if (ReadOnRoad(bench.Hw(), road, 0, words, data.data()) != TERVO_SUCCESS)
      return state.SkipWithError("read failed");
    accesses = bench.nic->registers().AccessCount() - before;
    commands = bench.nic->hostCommands.size();
  }
  const double perWord = static_cast<double>(accesses) / words;
  // The word read register: a start write and one read of the done word;
  // the host interface: one command per 512 words.
  if (road == 0) {
    bench_goals::Exactly(state, "accesses_per_word", perWord, 2);
  } else {
    // Not a count per word alone: the bit-banged part's reads and the host
    // interface's commands cost accesses of their own beside the words.
    state.counters["accesses_per_word"] = perWord;
  }
  if (road == 2) {
    bench_goals::Exactly(state, "host_commands", static_cast<double>(commands),
                         (words + 511) / 512);
  } else {
    bench_goals::Exactly(state, "host_commands", static_cast<double>(commands), 0);
  }
}
BENCHMARK(BM_RegisterAccessesPerWord)
    ->ArgsProduct({{0, 1, 2}, {64, 1024}})
    ->Unit(benchmark::kMillisecond);

void BM_WholeEepromDump(benchmark::State& state) {
  uint32_t words = static_cast<uint32_t>(state.range(0));
  TervoBench bench("tervo-ta04-copper", true, words);
  if (!bench.ok()) return state.SkipWithError("no adapter");
  bench.nic->registers().logging = false;
  std::vector<uint16_t> data(words);
  double realNs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (VekReadEepromBuffer16(bench.handle, 0, words, data.data()) != VEK_SUCCESS)
      return state.SkipWithError("dump failed");
    realNs +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetComplexityN(words);
  state.counters["real_ns_per_word"] =
      realNs / (static_cast<double>(words) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WholeEepromDump)
    ->RangeMultiplier(4)
    ->Range(256, 32768)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The flash update that never reports done: 20,000 polls 5 ms apart.
void BM_HundredSecondPoll(benchmark::State& state) {
  bool helper = state.range(0) != 0;
  TervoBench bench("tervo-ta04-copper", helper);
  if (!bench.ok()) return state.SkipWithError("no adapter");
  bench.nic->registers().logging = false;
  bench.nic->board.faults.flashUpdateNever = true;
  bench.nic->flashUpdating = true;
  double virtualSeconds = 0, realSeconds = 0;
  for (auto _ : state) {
    double before = bench.VirtualSeconds();
    auto start = std::chrono::steady_clock::now();
    if (tervo_poll_flash_update_done_Ta04(bench.Hw()) != TERVO_ERR_EEPROM)
      return state.SkipWithError("the poll did not time out");
    realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    virtualSeconds = bench.VirtualSeconds() - before;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["virtual_s"] = virtualSeconds;
  bench_goals::RealTimeBelow(state, "real_ms_per_timeout", realSeconds * 1000.0 / n, 1000);
  bench_goals::RealTimeAtLeast(state, "virtual_s_per_real_s", virtualSeconds * n / realSeconds,
                               100);
}
BENCHMARK(BM_HundredSecondPoll)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCH_GOALS_MAIN();
