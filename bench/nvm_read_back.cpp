// What the read-back of an EEPROM image write costs, in virtual time and in
// accesses of the function: the verified image write against the same
// write without its read-back. The goal is on virtual time, a count: the
// verified write takes at most 1.2 times the unverified one (each word's
// write cycle dominates the one read that checks it). The accesses are
// reported beside it: on a road whose write and read take the same
// register accesses, one read per word shows there in full.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/platform/pci_model.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"

namespace {

// The reference platform with one board placed by its setting, opened for
// its EEPROM; time and accesses are the clock's and the function's.
class Board {
 public:
  Board(const std::string& setting, uint8_t device) {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {setting}, &error)) return;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    emu::PciAddress address;
    address.device = device;
    nic_ = std::dynamic_pointer_cast<emu::NicFunction>(emu::Pci(platform_)->Find(address));
    if (!nic_) return;
    nic_->registers->logging = false;
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(device, 0);
    ok_ = VekInitializeAdapter(location, nullptr, &handle, VEK_ADAPTER_INIT_NVM) == VEK_SUCCESS;
  }
  ~Board() {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }

  struct Cost {
    uint64_t ns = 0;
    uint64_t accesses = 0;
  };
  // Runs step and adds its virtual time and accesses to cost.
  template <class F>
  bool Measure(Cost* cost, F step) {
    const uint64_t ns = platform_.clock.NowNs();
    const uint64_t accesses = nic_->busAccesses;
    bool ok = step();
    cost->ns += platform_.clock.NowNs() - ns;
    cost->accesses += nic_->busAccesses - accesses;
    return ok;
  }

  VekAdapterHandle handle = nullptr;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  std::shared_ptr<emu::NicFunction> nic_;
  bool ok_ = false;
};

// New contents for the image's words from 0x40 on (the pointer, address and
// checksum words before them keep the part's own values), so that every
// word is written.
void Refill(std::vector<uint16_t>& image, uint16_t round) {
  for (uint32_t i = 0x40; i < image.size(); ++i) image[i] = static_cast<uint16_t>(i * 3 + round);
}

bool WriteImage(Board& board, std::vector<uint16_t>& image) {
  return VekWriteEepromImage(board.handle, image.data(), static_cast<uint32_t>(image.size()), 1,
                             nullptr) == VEK_SUCCESS;
}

// The costs, and the goal on virtual time where one is held (goal false:
// the ratio is reported only).
void Report(benchmark::State& state, const Board::Cost& verified, const Board::Cost& plain,
            bool goal = true) {
  const double n = static_cast<double>(state.iterations());
  state.counters["virtual_ms_verified"] = static_cast<double>(verified.ns) / 1e6 / n;
  state.counters["virtual_ms_plain"] = static_cast<double>(plain.ns) / 1e6 / n;
  state.counters["accesses_verified_per_plain"] =
      static_cast<double>(verified.accesses) / static_cast<double>(plain.accesses);
  const double ratio = static_cast<double>(verified.ns) / static_cast<double>(plain.ns);
  if (goal) {
    bench_goals::AtMost(state, "virtual_time_verified_per_plain", ratio, 1.2);
  } else {
    state.counters["virtual_time_verified_per_plain"] = ratio;
  }
}

// The ta04 (module 3), whose words the framework reads back: the image
// written with the read-back and once more with it switched off on the
// record.
void BM_FrameworkReadBack(benchmark::State& state) {
  const uint32_t words = static_cast<uint32_t>(state.range(0));
  Board board("nic.tervo=tervo-ta04-copper@00:04.0", 4);
  if (!board.ok()) return state.SkipWithError("no adapter");
  std::vector<uint16_t> image(words);
  if (VekReadEepromBuffer16(board.handle, 0, words, image.data()) != VEK_SUCCESS) {
    return state.SkipWithError("the image could not be read");
  }
  Board::Cost verified, plain;
  uint16_t round = 0;
  for (auto _ : state) {
    Refill(image, ++round);
    if (!board.Measure(&verified, [&] { return WriteImage(board, image); })) {
      return state.SkipWithError("the verified write failed");
    }
    Refill(image, ++round);
    board.handle->EepromWritesReadBack = 1;
    bool written = board.Measure(&plain, [&] { return WriteImage(board, image); });
    board.handle->EepromWritesReadBack = 0;
    if (!written) return state.SkipWithError("the write without read-back failed");
  }
  Report(state, verified, plain);
}
BENCHMARK(BM_FrameworkReadBack)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);

// Modules 1 and 2, whose word writes read back themselves (the framework's
// word compare, one slot read per word): the image write as it runs, less
// the same read-back run on its own once per word. The second board's
// Microwire reads clock slowly against its 64-word part's write cycles
// (a read is about a quarter of a write there): its ratio, near 1.25, is
// reported and not held to the goal.
void BM_ModuleReadBack(benchmark::State& state) {
  const bool pondo = state.range(0) != 0;
  Board board(pondo ? "nic.pondo=00:05.0" : "nic.selka=00:05.0", 5);
  if (!board.ok()) return state.SkipWithError("no adapter");
  // The boards' parts: 256 words on the first, 64 on the second.
  const uint32_t words = pondo ? 64 : 256;
  std::vector<uint16_t> image(words);
  for (uint32_t i = 0; i < words; ++i) {
    if (VekReadEeprom16(board.handle, i, &image[i]) != VEK_SUCCESS) {
      return state.SkipWithError("the image could not be read");
    }
  }
  Board::Cost verified, readBack;
  uint16_t round = 0;
  for (auto _ : state) {
    Refill(image, ++round);
    if (!board.Measure(&verified, [&] { return WriteImage(board, image); })) {
      return state.SkipWithError("the write failed");
    }
    // The words the image write stored (the checksum word it wrote last
    // included): each read back once, as the write did.
    std::vector<uint16_t> stored(words);
    bool read = board.Measure(&readBack, [&] {
      for (uint32_t i = 0; i < words; ++i) {
        if (VekReadEeprom16(board.handle, i, &stored[i]) != VEK_SUCCESS) return false;
      }
      return true;
    });
    if (!read) return state.SkipWithError("the read-back failed");
  }
  Board::Cost plain;
  plain.ns = verified.ns - readBack.ns;
  plain.accesses = verified.accesses - readBack.accesses;
  Report(state, verified, plain, !pondo);
}
BENCHMARK(BM_ModuleReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCH_GOALS_MAIN();
