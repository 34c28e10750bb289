// Taking and releasing buffers of an adapter's transmit-buffer pool in the
// order traffic does: each take is followed, half a pool later, by the
// release of that buffer, round-robin. Reports per pool size
//   examined_per_take  buffers the take looked at (goal 1: the next buffer
//                      is the free one, whatever the size of the pool),
// and the time per take and release, flat as the pool grows.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/transmit_buffer_pool.h"

namespace {

void BM_TakeAndReleaseRoundRobin(benchmark::State& state) {
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  auto adapter = std::make_unique<AdapterStructure>();
  std::vector<TransmitBuffer> buffers(count);
  adapter->TxPool.Buffers = buffers.data();
  adapter->TxPool.Count = count;
  VekInitializeSpinLock(&adapter->TxPool.Lock);

  std::deque<uint32_t> inFlight;
  uint64_t takes = 0;
  uint64_t examined = Global_TransmitBufferExaminations;
  for (auto _ : state) {
    uint32_t index = _VekGetNextAvailableTransmitBuffer(adapter.get(), 0);
    if (index == VEK_TX_BUFFER_NONE) {
      state.SkipWithError("the pool ran dry");
      break;
    }
    ++takes;
    inFlight.push_back(index);
    if (inFlight.size() > count / 2) {
      uint32_t oldest = inFlight.front();
      inFlight.pop_front();
      _VekReleaseTransmitBufferAt(adapter.get(), &oldest, 0);
    }
  }
  examined = Global_TransmitBufferExaminations - examined;
  state.counters["examined_per_take"] =
      takes == 0 ? 0.0 : static_cast<double>(examined) / static_cast<double>(takes);
  VekFreeSpinLock(&adapter->TxPool.Lock);
  adapter->TxPool.Buffers = nullptr;
}
BENCHMARK(BM_TakeAndReleaseRoundRobin)->Arg(64)->Arg(1024)->Arg(4096)->Arg(16384);

}  // namespace

BENCHMARK_MAIN();
