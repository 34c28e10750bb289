// Module 0 on the emulated ga04 copper board: what waits in virtual time
// cost in real time, and what the register and NVM paths cost per access.
//
//   BM_AutonegWaitWithoutPartner  VekResetLink with the wait-for-link flag and
//                                 no partner: 4.5 s of virtual negotiation
//                                 wait; counter virtual_s_per_real_s = virtual
//                                 seconds per real second (goal: at least
//                                 1,000, i.e. under 5 ms real per wait)
//   BM_MdicNeverReady             one MDI read whose engine never gets ready:
//                                 1,920 polls, 96 ms virtual; the same counter
//                                 (no goal: each poll is a register access)
//   BM_MacRegisterRead/0          VekReadMacRegister32 of the status register
//   BM_MacRegisterRead/1          a raw read of the same mapped window
//   BM_MacRegisterReadRatio       both in one run; counter ratio = library
//                                 time / raw time (goal: at most 2)
//   BM_MicrowireRead/N            gelda_read_nvm of N words (1 to 256) on the
//                                 8-address-bit part; counters
//                                 eecd_writes_per_word (each word after the
//                                 first: 71, the bit sequence's own count of
//                                 3 x 3 + 1 opcode, 3 x 8 + 1 address, 2 x 16
//                                 data and 4 standby writes), eecd_writes
//                                 (the whole read) and s_per_word (flat as
//                                 N grows: the read is linear)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "vek.h"
#include "vek/adapters/module0/gelda_module.h"

namespace {

// The reference platform with the copper boards (64 words at 02:00.0, 256
// words at 02:04.1), the layer started driverless and one adapter open.
class OpenBoard {
 public:
  explicit OpenBoard(const std::vector<std::string>& extra = {}, uint8_t device = 0,
                     uint8_t function = 0) {
    std::vector<std::string> settings = {"nic.gelda=ga04-copper@02:00.0;ga06-copper@02:04.1"};
    settings.insert(settings.end(), extra.begin(), extra.end());
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", settings, &error)) return;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    DeviceLocation at = {};
    at.Bus = 2;
    at.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
    ok_ = VekInitializeAdapter(at, nullptr, &handle_, 0x30000000) == VEK_SUCCESS;
    emu::PciAddress address;
    address.bus = 2;
    address.device = device;
    address.function = function;
    device_ = emu::FindGeldaDevice(platform_, address);
    // The access log would measure the emulator's bookkeeping.
    if (device_ != nullptr) device_->registers().logging = false;
    ok_ = ok_ && device_ != nullptr;
  }
  ~OpenBoard() {
    if (handle_ != nullptr) VekReleaseAdapter(handle_);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }
  VekAdapterHandle handle() const { return handle_; }
  GeldaHw* hw() const { return _VekGeldaHw(handle_); }
  emu::GeldaDevice& device() { return *device_; }
  emu::EmulatedPlatform& platform() { return platform_; }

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

void BM_AutonegWaitWithoutPartner(benchmark::State& state) {
  OpenBoard board({"nic.gelda_partner=none"});
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  gelda_init_phy_params(board.hw());
  LinkSettings settings = {};
  VekGetLinkSettings(board.handle(), &settings);
  settings.WaitForAutoNeg = 1;
  double virtualSeconds = 0;
  double realSeconds = 0;
  for (auto _ : state) {
    uint64_t before = board.platform().clock.NowNs();
    auto start = std::chrono::steady_clock::now();
    VekStatus status = VekResetLink(board.handle(), &settings, nullptr);
    realSeconds += RealSeconds(start);
    virtualSeconds += static_cast<double>(board.platform().clock.NowNs() - before) / 1e9;
    if (status != VEK_ADAPTER_NO_LINK) state.SkipWithError("a link came up");
  }
  bench_goals::RealTimeAtLeast(state, "virtual_s_per_real_s",
                               realSeconds > 0 ? virtualSeconds / realSeconds : 0, 1000);
  state.counters["virtual_s_per_wait"] =
      state.iterations() > 0 ? virtualSeconds / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_AutonegWaitWithoutPartner)->Unit(benchmark::kMillisecond);

void BM_MdicNeverReady(benchmark::State& state) {
  OpenBoard board;
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  board.hw()->phy_addr = 1;
  board.device().mdic.faults.neverReady = true;
  double virtualSeconds = 0;
  double realSeconds = 0;
  for (auto _ : state) {
    uint16_t data = 0;
    uint64_t before = board.platform().clock.NowNs();
    auto start = std::chrono::steady_clock::now();
    int result = gelda_read_phy_reg_mdic(board.hw(), 2, &data);
    realSeconds += RealSeconds(start);
    virtualSeconds += static_cast<double>(board.platform().clock.NowNs() - before) / 1e9;
    if (result != GELDA_ERR_PHY) state.SkipWithError("the read completed");
  }
  state.counters["virtual_s_per_real_s"] = realSeconds > 0 ? virtualSeconds / realSeconds : 0;
}
BENCHMARK(BM_MdicNeverReady)->Unit(benchmark::kMillisecond);

// Arg 0: through the library; 1: the raw mapped read.
void BM_MacRegisterRead(benchmark::State& state) {
  OpenBoard board;
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  const bool raw = state.range(0) == 1;
  const uint64_t status = board.handle()->RegisterWindow + 0x8;
  uint32_t value = 0;
  for (auto _ : state) {
    if (raw) {
      value = VekReadRegister32(status);
    } else {
      VekReadMacRegister32(board.handle(), 0x8, &value);
    }
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_MacRegisterRead)->Arg(0)->Arg(1);

void BM_MacRegisterReadRatio(benchmark::State& state) {
  OpenBoard board;
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  const uint64_t status = board.handle()->RegisterWindow + 0x8;
  constexpr int kReads = 20000;
  double library = 0;
  double raw = 0;
  for (auto _ : state) {
    uint32_t value = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i) {
      VekReadMacRegister32(board.handle(), 0x8, &value);
      benchmark::DoNotOptimize(value);
    }
    library += RealSeconds(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i) {
      value = VekReadRegister32(status);
      benchmark::DoNotOptimize(value);
    }
    raw += RealSeconds(start);
  }
  bench_goals::RealTimeAtMost(state, "ratio", raw > 0 ? library / raw : 0, 2);
}
BENCHMARK(BM_MacRegisterReadRatio)->Unit(benchmark::kMillisecond);

// The 256-word board, so that every count fits one part.
void BM_MicrowireRead(benchmark::State& state) {
  OpenBoard board({}, 4, 1);
  if (!board.ok()) {
    state.SkipWithError("the board did not open");
    return;
  }
  _VekGeldaInitNvmParams(board.handle());
  const uint16_t words = static_cast<uint16_t>(state.range(0));
  std::vector<uint16_t> buffer(words);
  // Counted reads of one word and of all of them, with the access log on.
  emu::RegisterFile& registers = board.device().registers();
  // The writes are read from the log: it must keep them all.
  const uint64_t droppedBefore = registers.logDropped;
  auto countedRead = [&](uint16_t count) {
    registers.logging = true;
    registers.log.clear();
    gelda_read_nvm(board.hw(), 0, count, buffer.data());
    size_t writes = registers.Count(0x0010, true);
    registers.logging = false;
    registers.log.clear();
    return static_cast<double>(writes);
  };
  const double one = countedRead(1);
  const double all = countedRead(words);
  const double dropped = static_cast<double>(registers.logDropped - droppedBefore);
  for (auto _ : state) {
    if (gelda_read_nvm(board.hw(), 0, words, buffer.data()) != GELDA_SUCCESS) {
      state.SkipWithError("the read failed");
      break;
    }
  }
  state.counters["eecd_writes"] = all;
  bench_goals::Exactly(state, "log_entries_dropped", dropped, 0);
  if (words > 1) {
    bench_goals::Exactly(state, "eecd_writes_per_word", (all - one) / (words - 1), 71);
  } else {
    state.counters["eecd_writes_per_word"] = one;
  }
  state.counters["s_per_word"] =
      benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_MicrowireRead)->Arg(1)->Arg(16)->Arg(64)->Arg(256);

}  // namespace

BENCH_GOALS_MAIN();
