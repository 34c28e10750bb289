// Full updates of 1, 8 and 32 MiB images on the emulated reference platform:
// putting the image together from its partition table (assembly only), and
// the whole road from buffer to the engine (assembly, START, the DATA
// messages, END) with the update then run to its end on the virtual clock.
// Each benchmark reports s_per_MiB, which should stay flat as the image
// grows: the work is one pass over the image and one message per piece. The
// copy baseline shows what the memory itself costs per MiB at each size.
#include <benchmark/benchmark.h>
#include <string.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/engine/update_images.h"
#include "engine/engine_queries.h"
#include "engine/tavik_transport.h"
#include "framework/output.h"
#include "framework/string_helpers.h"
#include "os/os_calls.h"
#include "updatetool/fwu_client.h"
#include "updatetool/fwu_image.h"

namespace {

constexpr uint32_t kMiB = 1u << 20;

std::vector<uint8_t> Image(uint32_t mib) {
  std::vector<uint8_t> image;
  std::string error;
  emu::BuildSampleImage("full", mib * kMiB, &image, &error);
  return image;
}

// Bytes per second, and the time per MiB of image (the inverted rate, in
// seconds with the usual prefix: 3.5m is 3.5 ms).
void PerMiB(benchmark::State& state, uint32_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  double mib = static_cast<double>(bytes) / kMiB * static_cast<double>(state.iterations());
  state.counters["s_per_MiB"] =
      benchmark::Counter(mib, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The engine's list as the reference platform gives it.
const FwuEnginePartition kReferenceEngine[] = {
    {FwuFourCc("LOCL"), 1, 1},
    {FwuFourCc("WCOD"), 0x5A43, 0x5A43},
    {FwuFourCc("PMCP"), 0, 0},
    {FwuFourCc("IOMP"), 0, 0},
};

void BM_FwuAssemble(benchmark::State& state) {
  const std::vector<uint8_t> image = Image(static_cast<uint32_t>(state.range(0)));
  const u32 size = static_cast<u32>(image.size());
  u32 sent = 0;
  for (auto _ : state) {
    FwuPartitionSlot slots[kFwuMaxSlots];
    u32 used = 0;
    u8* out = nullptr;
    if (FwuSelectFullUpdateSlots(image.data(), size, kReferenceEngine, 4, slots, &used) != 0 ||
        FwuAssembleSlots(image.data(), size, slots, used, &out, &sent) != 0) {
      state.SkipWithError("the image was refused");
      break;
    }
    benchmark::DoNotOptimize(out);
    ZelFreeMemory(out);
  }
  PerMiB(state, size);
  state.counters["assembled_bytes"] = sent;
}
BENCHMARK(BM_FwuAssemble)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The floor under the assembly: one zero-filled allocation of the same size
// and one copy into it. Past the caches, and once the allocation is a fresh
// mapping each time, both pay the same memory traffic and page faults.
void BM_CopyBaseline(benchmark::State& state) {
  const std::vector<uint8_t> image = Image(static_cast<uint32_t>(state.range(0)));
  const u32 size = static_cast<u32>(image.size());
  for (auto _ : state) {
    u8* out = static_cast<u8*>(ZelAllocateZeroMemory(size));
    memcpy(out, image.data(), size);
    benchmark::DoNotOptimize(out);
    ZelFreeMemory(out);
  }
  PerMiB(state, size);
}
BENCHMARK(BM_CopyBaseline)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_FwuFullUpdateSend(benchmark::State& state) {
  const std::vector<uint8_t> image = Image(static_cast<uint32_t>(state.range(0)));
  const u32 size = static_cast<u32>(image.size());
  uint64_t messages = 0;
  for (auto _ : state) {
    // A freshly booted platform per update: the engine takes one per boot.
    state.PauseTiming();
    auto platform = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    if (!emu::BuildScenario(*platform, "reference", {}, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    platform->streams.input = "";
    auto session = std::make_unique<emu::EmulatorSession>(*platform);
    ResetFrameworkState();
    ResetTavikTransport();
    ResetEngineQueries();
    FwuResetClientState();
    state.ResumeTiming();

    u32 status = FwuFullUpdateFromBuffer(image.data(), size, nullptr, nullptr);

    state.PauseTiming();
    messages = platform->trace.Count("engine.request");
    if (status != 0) {
      state.SkipWithError("the update was refused");
      break;
    }
    u32 inProgress = 1, percentage = 0, last = 0, reset = 0;
    for (int i = 0; i < 1000 && inProgress && status == 0; ++i) {
      status = FwuCheckUpdateProgress(&inProgress, &percentage, &last, &reset);
      Os().usleep(250000);
    }
    ResetFrameworkState();
    session.reset();
    platform.reset();
    state.ResumeTiming();
  }
  PerMiB(state, size);
  state.counters["engine_requests"] = static_cast<double>(messages);
}
BENCHMARK(BM_FwuFullUpdateSend)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
