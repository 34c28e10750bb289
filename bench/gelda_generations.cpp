// Module 0's later generations on their emulated boards: the cost of the
// NVM, two-wire bus and sync paths.
//
//   BM_SpiPageWrite/N       gelda_write_nvm of N words on the ga14lan board's
//                           SPI EEPROM (32-byte pages); counters
//                           write_enables_per_page and status_reads_per_page
//                           (one write enable and one status poll sequence
//                           per page) and s_per_word (flat: linear in N)
//   BM_ShadowRamRead600     a 600-word read of the ga20 shadow RAM; counters
//                           eerd_starts_per_word (1) and sync_round_trips (2:
//                           512 + 88 words)
//   BM_SfpByteRead          one SFP byte over the software two-wire bus of
//                           ga18; counter clock_pulses_per_byte (goal 38:
//                           the 39 raises of the clock of a read, start,
//                           three bytes out with their acknowledges, the
//                           repeated start, eight bits in, the no-
//                           acknowledge bit and the stop, less the first
//                           start's, which finds the clock high after the
//                           previous stop)
//   BM_SfpEepromRead256     the whole lower page of the module, 256 bytes
//   BM_SyncTimeout          a software/firmware sync acquire against a claim
//                           held for ever: 200 x 5 ms of virtual time;
//                           counter real_ms_per_timeout (goal: under 5)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_ga15_model.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/nic/gelda/gelda_sync_models.h"
#include "vek.h"
#include "vek/adapters/module0/gelda_module.h"

namespace {

class OpenBoard {
 public:
  explicit OpenBoard(const std::string& preset) {
    std::vector<std::string> settings = {"nic.gelda=" + preset + "@02:00.0"};
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", settings, &error)) return;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    DeviceLocation at = {};
    at.Bus = 2;
    at.DeviceFunction = VEK_DEVICE_FUNCTION(0, 0);
    ok_ = VekInitializeAdapter(at, nullptr, &handle_, 0x30000000) == VEK_SUCCESS;
    emu::PciAddress address;
    address.bus = 2;
    address.device = 0;
    address.function = 0;
    device_ = emu::FindGeldaDevice(platform_, address);
    ok_ = ok_ && device_ != nullptr;
    if (ok_) {
      (void)gelda_setup_init_funcs(hw(), true);
      device_->registers().logging = false;
    }
  }
  ~OpenBoard() {
    if (handle_ != nullptr) VekReleaseAdapter(handle_);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }
  GeldaHw* hw() const { return _VekGeldaHw(handle_); }
  emu::GeldaDevice& device() { return *device_; }

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  VekAdapterHandle handle_ = nullptr;
  std::shared_ptr<emu::GeldaDevice> device_;
  bool ok_ = false;
};

double RealSeconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_SpiPageWrite(benchmark::State& state) {
  OpenBoard board("ga14lan-copper");
  if (!board.ok() || board.device().spi == nullptr) {
    state.SkipWithError("the board did not open");
    return;
  }
  const uint16_t words = static_cast<uint16_t>(state.range(0));
  std::vector<uint16_t> data(words, 0x1234);
  std::vector<uint16_t> copy;
  emu::SpiEeprom& spi = *board.device().spi;
  // One counted write starting on a page boundary.
  spi.log.clear();
  copy = data;
  gelda_write_nvm(board.hw(), 0x40, words, copy.data());
  double enables = 0, statusReads = 0;
  for (const auto& command : spi.log) {
    if (command.opcode == 0x06) ++enables;
    if (command.opcode == 0x05) ++statusReads;
  }
  const double pages = (words * 2 + 31) / 32;
  spi.log.clear();
  for (auto _ : state) {
    copy = data;
    if (gelda_write_nvm(board.hw(), 0x40, words, copy.data()) != GELDA_SUCCESS) {
      state.SkipWithError("the write failed");
      break;
    }
    spi.log.clear();
  }
  bench_goals::Exactly(state, "write_enables_per_page", enables / pages, 1);
  bench_goals::SameAtEverySize(state, "status_reads_per_page", statusReads / pages);
  state.counters["s_per_word"] =
      benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpiPageWrite)->Arg(16)->Arg(64)->Arg(256);

void BM_ShadowRamRead600(benchmark::State& state) {
  OpenBoard board("ga20-flash");
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  std::vector<uint16_t> words(600);
  emu::RegisterFile& registers = board.device().registers();
  registers.logging = true;
  registers.log.clear();
  // The writes are read from the log: it must keep them all.
  const uint64_t droppedBefore = registers.logDropped;
  gelda_read_nvm(board.hw(), 0, 600, words.data());
  double starts = static_cast<double>(registers.Count(0x14, true));
  double syncWrites = static_cast<double>(registers.Count(0x5B5C, true));
  const double dropped = static_cast<double>(registers.logDropped - droppedBefore);
  registers.logging = false;
  registers.log.clear();
  for (auto _ : state) {
    if (gelda_read_nvm(board.hw(), 0, 600, words.data()) != GELDA_SUCCESS) {
      state.SkipWithError("the read failed");
      break;
    }
  }
  bench_goals::Exactly(state, "eerd_starts_per_word", starts / 600, 1);
  bench_goals::Exactly(state, "log_entries_dropped", dropped, 0);
  bench_goals::Exactly(state, "sync_round_trips", syncWrites / 2, 2);
}
BENCHMARK(BM_ShadowRamRead600)->Unit(benchmark::kMillisecond);

void BM_SfpByteRead(benchmark::State& state) {
  OpenBoard board("ga18-copper");
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  board.device().sfp.present = true;
  auto* model = board.device().Behaviour<emu::GeldaGa15Model>();
  uint8_t byte = 0;
  gelda_read_i2c_byte_generic(board.hw(), 0, 0xA0, &byte);  // the bus at rest
  unsigned before = model->clockPulses;
  gelda_read_i2c_byte_generic(board.hw(), 1, 0xA0, &byte);
  double pulses = model->clockPulses - before;
  for (auto _ : state) {
    if (gelda_read_i2c_byte_generic(board.hw(), 2, 0xA0, &byte) != GELDA_SUCCESS) {
      state.SkipWithError("the read failed");
      break;
    }
  }
  bench_goals::Exactly(state, "clock_pulses_per_byte", pulses, 38);
}
BENCHMARK(BM_SfpByteRead);

void BM_SfpEepromRead256(benchmark::State& state) {
  OpenBoard board("ga18-copper");
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  board.device().sfp.present = true;
  for (auto _ : state) {
    for (unsigned offset = 0; offset < 256; ++offset) {
      uint8_t byte = 0;
      if (gelda_read_i2c_byte_generic(board.hw(), static_cast<uint8_t>(offset), 0xA0, &byte) !=
          GELDA_SUCCESS) {
        state.SkipWithError("the read failed");
        return;
      }
    }
  }
}
BENCHMARK(BM_SfpEepromRead256)->Unit(benchmark::kMillisecond);

void BM_SyncTimeout(benchmark::State& state) {
  OpenBoard board("ga17-copper");
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  board.device().Behaviour<emu::GeldaSwFwSync>()->Claim(0x40);
  double real = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int result = gelda_acquire_swfw_sync_ga15(board.hw(), 0x40);
    real += RealSeconds(start);
    if (result != GELDA_ERR_SWFW_SYNC) state.SkipWithError("the sync was granted");
  }
  bench_goals::RealTimeBelow(
      state, "real_ms_per_timeout",
      state.iterations() > 0 ? real * 1000 / static_cast<double>(state.iterations()) : 0, 5);
}
BENCHMARK(BM_SyncTimeout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_GOALS_MAIN();
