// One million MAC register reads through the adapter's operation table, with
// tracing off, against the same number of direct calls of the slot's
// function; the handle sits in the first, the middle or the last of the 128
// entries of the handle table. Each run reports the ratio to the direct
// calls (goal: at most 2 in the first and in the last entry: the handle test
// costs the same wherever the handle is) and the formatting calls, locks and
// allocations made during the dispatched reads (goal: 0 each).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <time.h>

#include "bench/goals.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"

namespace {

// Counting of what the dispatch must not do, armed around the reads only.
bool gCounting = false;
uint64_t gFormats = 0;
uint64_t gLocks = 0;
uint64_t gAllocations = 0;

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {
int vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  static auto real = Next<int (*)(char*, size_t, const char*, va_list)>("vsnprintf");
  if (gCounting) ++gFormats;
  return real(buffer, size, format, args);
}
int snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = vsnprintf(buffer, size, format, args);
  va_end(args);
  return written;
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
  static auto real = Next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
  if (gCounting) ++gLocks;
  return real(mutex);
}
#if !defined(__SANITIZE_ADDRESS__)
// The sanitizers keep their own allocator; there allocations are not
// counted and the benchmark says so.
void* malloc(size_t size) {
  extern void* __libc_malloc(size_t);
  if (gCounting) ++gAllocations;
  return __libc_malloc(size);
}
// The library's own allocations are calloc's.
void* calloc(size_t count, size_t size) {
  extern void* __libc_calloc(size_t, size_t);
  if (gCounting) ++gAllocations;
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  extern void* __libc_realloc(void*, size_t);
  if (gCounting) ++gAllocations;
  return __libc_realloc(block, size);
}
#endif
}

namespace {

const uint32_t kReads = 1000000;

__attribute__((noinline)) VekStatus ReadRegister(VekAdapterHandle, uint32_t offset,
                                                 uint32_t* value) {
  *value = offset;
  return VEK_SUCCESS;
}

uint64_t NowNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// A full handle table whose entry at index holds the adapter read from.
struct Table {
  AdapterStructure records[VEK_MAX_ADAPTERS] = {};
  explicit Table(size_t index) {
    for (size_t i = 0; i < VEK_MAX_ADAPTERS; ++i) {
      records[i].Functions.ReadMacRegister32 = ReadRegister;
      Global_VekAdapters[i] = &records[i];
    }
    target = &records[index];
  }
  ~Table() {
    for (AdapterHandleTable::Entry& slot : Global_VekAdapters) slot = nullptr;
  }
  VekAdapterHandle target;
};

// The counters see a format, a lock and an allocation made on purpose.
bool CountingWorks() {
  gFormats = gLocks = gAllocations = 0;
  const char* volatile format = "%d";
  char text[8];
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  gCounting = true;
  void* volatile block = malloc(16);
  snprintf(text, sizeof(text), format, 1);
  pthread_mutex_lock(&mutex);
  gCounting = false;
  pthread_mutex_unlock(&mutex);
  free(block);
  benchmark::DoNotOptimize(text);
  if (gFormats == 0 || gLocks == 0 || gAllocations == 0) return false;
  // And they see the library's own: a traced read formats its line and
  // takes the debug lock.
  AdapterStructure record = {};
  record.Functions.ReadMacRegister32 = ReadRegister;
  AdapterStructure* saved = Global_VekAdapters[0];
  Global_VekAdapters[0] = &record;
  VekDebugPrintOpenFile("/dev/null");
  VekEnableDebugPrint(VEK_DEBUG_REG_READ);
  uint32_t value = 0;
  gFormats = gLocks = 0;
  gCounting = true;
  VekReadMacRegister32(&record, 0, &value);
  gCounting = false;
  VekEnableDebugPrint(0);
  VekDebugPrintCloseFile();
  Global_VekAdapters[0] = saved;
  return gFormats != 0 && gLocks != 0;
}

void BM_ReadMacRegister32Dispatch(benchmark::State& state) {
  static Table* table = nullptr;
  table = new Table(static_cast<size_t>(state.range(0)));
  VekEnableDebugPrint(0);
  if (!CountingWorks()) {
    delete table;
    state.SkipWithError("the counting of formats, locks and allocations is not in place");
    return;
  }
  VekStatus (*volatile direct)(VekAdapterHandle, uint32_t, uint32_t*) = ReadRegister;
  uint64_t dispatchedNs = 0, directNs = 0;
  uint32_t value = 0;
  bool failed = false;
  for (auto _ : state) {
    gFormats = gLocks = gAllocations = 0;
    uint64_t start = NowNs();
    gCounting = true;
    for (uint32_t i = 0; i < kReads; ++i) {
      failed |= VekReadMacRegister32(table->target, i, &value) != VEK_SUCCESS;
    }
    gCounting = false;
    uint64_t middle = NowNs();
    for (uint32_t i = 0; i < kReads; ++i) direct(table->target, i, &value);
    directNs += NowNs() - middle;
    dispatchedNs += middle - start;
    benchmark::DoNotOptimize(value);
  }
  delete table;
  if (failed) {
    state.SkipWithError("a dispatched read failed");
    return;
  }
  double runs = static_cast<double>(state.iterations());
  state.counters["index"] = static_cast<double>(state.range(0));
  state.counters["dispatch_ns"] = static_cast<double>(dispatchedNs) / runs / kReads;
  state.counters["direct_ns"] = static_cast<double>(directNs) / runs / kReads;
  double ratio = static_cast<double>(dispatchedNs) / static_cast<double>(directNs);
  // The first and the last entry carry the goal; the middle one is shown.
  if (state.range(0) == 0 || state.range(0) == VEK_MAX_ADAPTERS - 1) {
    bench_goals::RealTimeAtMost(state, "ratio", ratio, 2);
  } else {
    state.counters["ratio"] = ratio;
  }
  bench_goals::Exactly(state, "formats", static_cast<double>(gFormats), 0);
  bench_goals::Exactly(state, "locks", static_cast<double>(gLocks), 0);
  bench_goals::Exactly(state, "allocations", static_cast<double>(gAllocations), 0);
}
BENCHMARK(BM_ReadMacRegister32Dispatch)
    ->Arg(0)
    ->Arg(VEK_MAX_ADAPTERS / 2)
    ->Arg(VEK_MAX_ADAPTERS - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_GOALS_MAIN();
