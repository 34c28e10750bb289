// The queue engine of the Quarn controller as far as the tests reach it:
// the per-queue enable registers (transmit 0x100000 + 4q, receive
// 0x120000 + 4q), whose status bit 2 follows the request bit 0 after a few
// reads, or never when the scenario says the queues do not start.

#include "emulator/nic/quarn/quarn_model.h"

namespace emu {

namespace {

constexpr uint32_t kTxEnable = 0x100000;
constexpr uint32_t kRxEnable = 0x120000;
constexpr uint32_t kRequest = 0x1;
constexpr uint32_t kStatus = 0x4;

struct QueueState {
  bool status = false;     // what bit 2 shows
  uint32_t readsLeft = 0;  // reads before the status follows the request
};

void InstallQueue(QuarnController& c, uint32_t reg) {
  auto state = std::make_shared<QueueState>();
  c.OnWrite(reg, [&c, state](uint32_t before, uint32_t written) {
    if (((before ^ written) & kRequest) != 0) state->readsLeft = c.spec.queueEnableReads;
  });
  c.OnRead(reg, [&c, state](uint32_t held) {
    const bool requested = (held & kRequest) != 0;
    if (state->readsLeft != 0) {
      --state->readsLeft;
    } else if (!c.spec.queueNeverStarts) {
      state->status = requested;
    }
    return state->status ? (held | kStatus) : (held & ~kStatus);
  });
}

}  // namespace

void QuarnInstallTraffic(QuarnController& c) {
  const uint32_t count =
      c.spec.txQueuePairs > c.spec.rxQueuePairs ? c.spec.txQueuePairs : c.spec.rxQueuePairs;
  for (uint32_t q = 0; q < count; ++q) {
    InstallQueue(c, kTxEnable + 4 * q);
    InstallQueue(c, kRxEnable + 4 * q);
  }
}

}  // namespace emu
