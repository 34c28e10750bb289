// Refusing an update image of 4 GiB or more: a sparse 4.4 GB file is judged
// by its size before anything is allocated or read, so the refusal costs a
// few system calls and no memory. Counters: peak_rss_growth_MiB, the growth
// of the process's peak resident memory over the whole benchmark (goal 0),
// and bytes_read of the file (goal 0); the time is that of one refusal.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "emulator/core/platform.h"
#include "framework/file_helpers.h"
#include "updatetool/fwu_image.h"

namespace {

long PeakRssKiB() {
  struct rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_RefuseSparseImageOf4_4GB(benchmark::State& state) {
  char dir[] = "/tmp/bench-refusal-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string path = std::string(dir) + "/big.bin";
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr || fclose(f) != 0 || truncate(path.c_str(), 4400000000) != 0) {
    state.SkipWithError("no sparse file");
    std::filesystem::remove_all(dir);
    return;
  }
  // The emulated port counts what is read; the file itself is a real one.
  emu::EmulatedPlatform platform;
  emu::EmulatorSession session(platform);
  const long before = PeakRssKiB();
  for (auto _ : state) {
    u8* image = nullptr;
    u32 size = 0;
    u32 status = FwuReadImageFile(path.c_str(), &image, &size);
    if (status != kErrFileTooBig) {
      state.SkipWithError("the image was not refused with 617");
      break;
    }
  }
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(PeakRssKiB() - before) / 1024.0;
  state.counters["bytes_read"] = static_cast<double>(platform.io[path].bytesRead);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RefuseSparseImageOf4_4GB);

}  // namespace

BENCHMARK_MAIN();
