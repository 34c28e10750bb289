// Writing whole images to the flash of the emulated Vardo cluster adapter
// through its command engine: a 1 MiB image takes 16 block erases and
// 262,144 word-program commands (one per 32-bit word), with the engine's
// write enables and status polls around each. Counters per MiB: the block
// erases, the program commands, every command the engine ran and the
// register accesses; and the time per MiB at two sizes (linear is the goal).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/vardo/vardo_card.h"
#include "os/os_calls.h"
#include "vek.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Register accesses that reach the port while armed.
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

class VardoFlashBench {
 public:
  VardoFlashBench() {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {}, &error)) return;
    card = emu::AddVardoCard(platform_, {});
    card->Registers(0).logging = false;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(card->config.address.device, 0);
    ok_ = VekInitializeAdapter(location, nullptr, &handle, 0x40000000u) == VEK_SUCCESS;
  }
  ~VardoFlashBench() {
    if (handle != nullptr) VekReleaseAdapter(handle);
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::VardoCard> card;

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  bool ok_ = false;
};

void BM_WriteImage(benchmark::State& state) {
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  VardoFlashBench bench;
  if (!bench.ok()) {
    state.SkipWithError("the emulated adapter did not open");
    return;
  }
  std::vector<uint8_t> image(size);
  for (uint32_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 31 + (i >> 10));
  uint64_t erases = 0, programs = 0, commands = 0;
  gAccesses = 0;
  gForward = Os();
  Os().memRead32 = Read32;
  Os().memWrite32 = Write32;
  for (auto _ : state) {
    const uint64_t e = bench.card->flashBlockErases;
    const uint64_t p = bench.card->flashProgramCommands;
    const uint64_t c = bench.card->flashCommands;
    if (VekWriteFlashImage(bench.handle, image.data(), size, nullptr) != VEK_SUCCESS) {
      state.SkipWithError("the image was not written");
      break;
    }
    erases += bench.card->flashBlockErases - e;
    programs += bench.card->flashProgramCommands - p;
    commands += bench.card->flashCommands - c;
  }
  Os().memRead32 = gForward.memRead32;
  Os().memWrite32 = gForward.memWrite32;
  const double mib = size / kMiB * static_cast<double>(state.iterations());
  state.counters["block_erases_per_MiB"] = static_cast<double>(erases) / mib;
  state.counters["programs_per_MiB"] = static_cast<double>(programs) / mib;
  state.counters["commands_per_MiB"] = static_cast<double>(commands) / mib;
  state.counters["register_accesses_per_MiB"] = static_cast<double>(gAccesses) / mib;
  state.counters["s_per_MiB"] =
      benchmark::Counter(mib, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

BENCHMARK(BM_WriteImage)->Arg(256 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
