// The hottest path of the library: VekReadMacRegister32 through an
// adapter's operation table with tracing off, against a direct call of the
// same slot function. The handle test scans the 128 entries of the handle
// table, so the record sits in the first, the middle or the last entry.
//
//   BM_DirectSlotCall          the slot function called through a pointer
//   BM_DispatchedRead/N        the public function, record in entry N
//   BM_DispatchAgainstDirect/N both in one run; counter ratio = dispatched
//                              time / direct time (goal: at most 4 in
//                              entry 0, growing linearly with N)
//   BM_DispatchCounts          1,000,000 dispatched reads counted for
//                              formatting calls, lock acquisitions and
//                              allocations (goal: 0 each)
//
// The counts come from wrappers this program puts in front of the C
// library's malloc, calloc, realloc, pthread_mutex_lock, snprintf and
// vsnprintf; a traced read first shows that the wrappers see the library's
// calls.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <time.h>

#include "vek/src/adapter/adapter_interface.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
int __vsnprintf(char* buffer, size_t size, const char* format, va_list args);
}

namespace {

bool gCounting = false;
uint64_t gAllocations = 0;
uint64_t gLocks = 0;
uint64_t gFormats = 0;

using MutexLock = int (*)(pthread_mutex_t*);
MutexLock gRealLock = nullptr;  // found at the first lock

}  // namespace

extern "C" {
void* malloc(size_t size) {
  if (gCounting) ++gAllocations;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  if (gCounting) ++gAllocations;
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  if (gCounting) ++gAllocations;
  return __libc_realloc(block, size);
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (gCounting) ++gLocks;
  if (gRealLock == nullptr) {
    gRealLock = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  }
  return gRealLock(mutex);
}
int vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  if (gCounting) ++gFormats;
  return __vsnprintf(buffer, size, format, args);
}
int snprintf(char* buffer, size_t size, const char* format, ...) {
  if (gCounting) ++gFormats;
  va_list args;
  va_start(args, format);
  int written = __vsnprintf(buffer, size, format, args);
  va_end(args);
  return written;
}
}

namespace {

uint64_t NowNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The slot: what a module's register read costs at the least.
__attribute__((noinline)) VekStatus SlotRead(VekAdapterHandle handle, uint32_t offset,
                                             uint32_t* value) {
  benchmark::DoNotOptimize(handle);
  *value = offset ^ 0x5A5A5A5Au;
  return VEK_SUCCESS;
}

// A record with only the read slot filled, in one entry of the handle table.
class PlacedRecord {
 public:
  explicit PlacedRecord(int entry) : entry_(entry) {
    record_ = static_cast<AdapterStructure*>(calloc(1, sizeof(AdapterStructure)));
    record_->SelfCheck = _VekCountValidationMagicNumber(record_);
    record_->Functions.ReadMacRegister32 = SlotRead;
    Global_VekAdapters[entry_] = record_;
  }
  ~PlacedRecord() {
    Global_VekAdapters[entry_] = nullptr;
    free(record_);
  }
  VekAdapterHandle handle() const { return record_; }

 private:
  int entry_;
  AdapterStructure* record_;
};

// The batch both loops of the comparison run between two clock reads.
constexpr int kBatch = 1000;

__attribute__((noinline)) uint32_t DispatchedBatch(VekAdapterHandle handle) {
  uint32_t sum = 0, value = 0;
  for (int i = 0; i < kBatch; ++i) {
    VekReadMacRegister32(handle, static_cast<uint32_t>(i) * 4, &value);
    sum += value;
  }
  return sum;
}

__attribute__((noinline)) uint32_t DirectBatch(VekAdapterHandle handle) {
  auto slot = handle->Functions.ReadMacRegister32;
  benchmark::DoNotOptimize(slot);
  uint32_t sum = 0, value = 0;
  for (int i = 0; i < kBatch; ++i) {
    slot(handle, static_cast<uint32_t>(i) * 4, &value);
    sum += value;
  }
  return sum;
}

void BM_DirectSlotCall(benchmark::State& state) {
  PlacedRecord record(0);
  for (auto _ : state) benchmark::DoNotOptimize(DirectBatch(record.handle()));
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_DirectSlotCall);

void BM_DispatchedRead(benchmark::State& state) {
  PlacedRecord record(static_cast<int>(state.range(0)));
  VekEnableDebugPrint(0);
  for (auto _ : state) benchmark::DoNotOptimize(DispatchedBatch(record.handle()));
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_DispatchedRead)->Arg(0)->Arg(64)->Arg(127);

void BM_DispatchAgainstDirect(benchmark::State& state) {
  PlacedRecord record(static_cast<int>(state.range(0)));
  VekEnableDebugPrint(0);
  uint64_t dispatchedNs = 0, directNs = 0;
  for (auto _ : state) {
    uint64_t start = NowNs();
    benchmark::DoNotOptimize(DispatchedBatch(record.handle()));
    uint64_t middle = NowNs();
    benchmark::DoNotOptimize(DirectBatch(record.handle()));
    directNs += NowNs() - middle;
    dispatchedNs += middle - start;
  }
  double reads = static_cast<double>(state.iterations()) * kBatch;
  state.counters["dispatched_ns"] = static_cast<double>(dispatchedNs) / reads;
  state.counters["direct_ns"] = static_cast<double>(directNs) / reads;
  state.counters["ratio"] = static_cast<double>(dispatchedNs) / static_cast<double>(directNs);
}
BENCHMARK(BM_DispatchAgainstDirect)->Arg(0)->Arg(64)->Arg(127);

void BM_DispatchCounts(benchmark::State& state) {
  constexpr int kReads = 1000000;
  PlacedRecord record(127);
  uint32_t value = 0;

  // A traced read must show up in the counts, or they would prove nothing.
  VekEnableDebugPrint(VEK_DEBUG_REG_READ);
  VekDebugPrintOpenFile("/dev/null");
  gFormats = gLocks = gAllocations = 0;
  gCounting = true;
  VekReadMacRegister32(record.handle(), 0, &value);
  gCounting = false;
  VekDebugPrintCloseFile();
  VekEnableDebugPrint(0);
  if (gFormats == 0 || gLocks == 0) {
    state.SkipWithError("the counting wrappers do not see the library's calls");
    return;
  }

  uint64_t formats = 0, locks = 0, allocations = 0;
  for (auto _ : state) {
    gFormats = gLocks = gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < kReads; ++i) {
      VekReadMacRegister32(record.handle(), static_cast<uint32_t>(i), &value);
      benchmark::DoNotOptimize(value);
    }
    gCounting = false;
    formats = gFormats;
    locks = gLocks;
    allocations = gAllocations;
  }
  state.counters["reads"] = kReads;
  state.counters["formatting_calls"] = static_cast<double>(formats);
  state.counters["locks"] = static_cast<double>(locks);
  state.counters["allocations"] = static_cast<double>(allocations);
  if (formats != 0 || locks != 0 || allocations != 0) {
    state.SkipWithError("the dispatch formatted, locked or allocated");
  }
}
BENCHMARK(BM_DispatchCounts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
