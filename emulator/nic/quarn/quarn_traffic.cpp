// The queue engine of the Quarn controller: the per-queue enable registers
// (transmit 0x100000 + 4q, receive 0x120000 + 4q), whose status bit 2
// follows the request bit 0 after a few reads; and the descriptor engine,
// which finds a queue's ring as the controller does: through the segment
// descriptors programmed at 0xC0000-0xC0200 to the PD page or the direct
// segment in DMA memory, to the queue's context object there, unpacked with
// the controller's own field positions. A frame sent on a transmit queue
// comes back on the receive queue of the same number (queue 0 when that
// one is not running) while a loopback is on.

#include <string.h>

#include "emulator/nic/quarn/quarn_model.h"

namespace emu {

namespace {

constexpr uint32_t kTxEnable = 0x100000;
constexpr uint32_t kRxEnable = 0x120000;
constexpr uint32_t kTxTail = 0x108000;
constexpr uint32_t kRxTail = 0x128000;
constexpr uint32_t kRequest = 0x1;
constexpr uint32_t kStatus = 0x4;
constexpr uint32_t kSdHigh = 0xC0200;
constexpr uint32_t kSdLow = 0xC0100;
constexpr uint32_t kSdCommand = 0xC0000;

struct QueueState {
  bool status = false;     // what bit 2 shows
  uint32_t readsLeft = 0;  // reads before the status follows the request
};

// The status side of an enable register; the request side is the engine's
// write hook below.
void InstallQueue(QuarnController& c, uint32_t reg, std::shared_ptr<QueueState> state) {
  c.OnRead(reg, [&c, state](uint32_t held) {
    const bool requested = (held & kRequest) != 0;
    if (state->readsLeft != 0) {
      --state->readsLeft;
    } else if (!c.config.queueNeverStarts) {
      state->status = requested;
    }
    return state->status ? (held | kStatus) : (held & ~kStatus);
  });
}

uint64_t Bits(const uint8_t* image, uint32_t lsb, uint32_t width) {
  uint64_t value = 0;
  for (uint32_t b = 0; b < width; ++b) {
    const uint32_t at = lsb + b;
    value |= static_cast<uint64_t>((image[at / 8] >> (at % 8)) & 1) << b;
  }
  return value;
}

uint64_t Get64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

}  // namespace

struct QuarnTrafficEngine {
  explicit QuarnTrafficEngine(QuarnController& controller) : c(controller) {}
  QuarnController& c;
  std::map<uint32_t, uint64_t> sds;  // SD index -> high << 32 | low as programmed
  std::vector<std::shared_ptr<QueueState>> tx, rx;
  std::vector<uint32_t> txHead, rxHead;

  // Bytes of the HMC space, through the SD and PD tables.
  bool HmcRead(uint64_t address, uint8_t* out, uint32_t length) {
    auto sd = sds.find(static_cast<uint32_t>(address >> 21));
    if (sd == sds.end() || (sd->second & 1) == 0) return false;
    const uint64_t table = sd->second & ~0xFFFull;
    uint64_t physical;
    if (sd->second & 2) {
      physical = table + (address & 0x1FFFFF);
    } else {
      uint8_t slot[8];
      if (!QuarnDmaRead(c.platform, table + 8 * ((address >> 12) & 0x1FF), slot, 8)) return false;
      const uint64_t page = Get64(slot);
      if ((page & 1) == 0) return false;
      physical = (page & ~0xFFFull) + (address & 0xFFF);
    }
    return QuarnDmaRead(c.platform, physical, out, length);
  }

  // The context image of queue q of object kind k (1 transmit, 2 receive).
  bool Context(uint32_t k, uint32_t q, uint8_t* image, uint32_t length) {
    const uint32_t pf = c.config.pfId;
    if (q >= c.Reg(0xC6100 + 0x200 * k + 4 * pf)) return false;
    const uint64_t base = static_cast<uint64_t>(c.Reg(0xC6000 + 0x200 * k + 4 * pf) & 0x7FFF) << 9;
    const uint64_t size = 1ull << (c.Reg(k == 1 ? 0xC2004 : 0xC200C) & 0x3F);
    return HmcRead(base + q * size, image, length);
  }

  bool LoopbackOn() {
    const uint32_t port = 4 * c.config.port;
    return c.loopbackMode == 1 || (c.Reg(0x1E2000 + port) & 0x8000) != 0 ||
           (c.Reg(0x1E3050 + port) & 1) != 0 || (c.vsiInfo[3] & 0x40) != 0;
  }

  void Transmit(uint32_t q, uint32_t tail) {
    if (c.config.txPaused || q >= tx.size() || !tx[q]->status) return;
    uint8_t ctx[128] = {};
    if (!Context(1, q, ctx, sizeof(ctx))) return;
    const uint64_t ring = Bits(ctx, 32, 57) << 7;
    const uint32_t count = static_cast<uint32_t>(Bits(ctx, 161, 13));
    if (count == 0 || tail >= count) return;
    std::vector<uint8_t> frame;
    uint32_t& head = txHead[q];
    while (head != tail) {
      uint8_t d[16];
      if (!QuarnDmaRead(c.platform, ring + 16ull * head, d, 16)) return;
      uint64_t qw1 = Get64(d + 8);
      if ((qw1 & 0xF) == 0) {
        const uint32_t length = static_cast<uint32_t>((qw1 >> 34) & 0x3FFF);
        std::vector<uint8_t> data(length);
        if (length != 0 && QuarnDmaRead(c.platform, Get64(d), data.data(), length)) {
          frame.insert(frame.end(), data.begin(), data.end());
        }
        if (qw1 & 0x10) {
          if (LoopbackOn()) Receive(q < rx.size() && rx[q]->status ? q : 0, frame, {});
          frame.clear();
        }
        qw1 = (qw1 & ~0xFull) | 0xF;  // done
        QuarnDmaWrite(c.platform, ring + 16ull * head + 8, &qw1, 8);
      }
      head = (head + 1) % count;
    }
    if (Bits(ctx, 160, 1)) {
      const uint32_t value = head;
      QuarnDmaWrite(c.platform, Bits(ctx, 192, 64), &value, 4);
    }
  }

  bool Receive(uint32_t q, const std::vector<uint8_t>& frame, const QuarnRxWriteBack& extra) {
    if (q >= rx.size() || !rx[q]->status) return false;
    uint8_t ctx[32] = {};
    if (!Context(2, q, ctx, sizeof(ctx))) return false;
    const uint64_t ring = Bits(ctx, 32, 57) << 7;
    const uint32_t count = static_cast<uint32_t>(Bits(ctx, 89, 13));
    const uint32_t bufferBytes = static_cast<uint32_t>(Bits(ctx, 102, 7)) << 7;
    const uint32_t stride = Bits(ctx, 116, 1) ? 32 : 16;
    uint32_t& head = rxHead[q];
    if (count == 0 || head == c.Reg(kRxTail + 4 * q)) return false;  // no descriptor given
    const uint64_t at = ring + static_cast<uint64_t>(stride) * head;
    uint8_t d[32] = {};
    if (!QuarnDmaRead(c.platform, at, d, stride)) return false;
    const uint32_t length =
        static_cast<uint32_t>(frame.size() < bufferBytes ? frame.size() : bufferBytes);
    QuarnDmaWrite(c.platform, Get64(d), frame.data(), length);
    uint8_t w[32] = {};
    uint64_t qw0 = static_cast<uint64_t>(extra.vlan1) << 16 | static_cast<uint64_t>(extra.rssHash)
                                                                  << 32;
    uint64_t qw1 =
        0x3 | (extra.vlan1 != 0 ? 0x4 : 0) | static_cast<uint64_t>(extra.filter & 3) << 12 |
        static_cast<uint64_t>(extra.errors) << 19 | static_cast<uint64_t>(extra.packetType) << 30 |
        static_cast<uint64_t>(length) << 38;
    memcpy(w, &qw0, 8);
    memcpy(w + 8, &qw1, 8);
    if (stride == 32 && extra.vlan2 != 0) {
      const uint32_t dword4 = 1;
      const uint32_t dword5 = static_cast<uint32_t>(extra.vlan2) << 16;
      memcpy(w + 16, &dword4, 4);
      memcpy(w + 20, &dword5, 4);
    }
    QuarnDmaWrite(c.platform, at, w, stride);
    head = (head + 1) % count;
    return true;
  }
};

void QuarnInstallTraffic(QuarnController& c) {
  auto engine = std::make_shared<QuarnTrafficEngine>(c);
  c.traffic = engine;
  const uint32_t count =
      c.config.txQueuePairs > c.config.rxQueuePairs ? c.config.txQueuePairs : c.config.rxQueuePairs;
  for (uint32_t q = 0; q < count; ++q) {
    engine->tx.push_back(std::make_shared<QueueState>());
    engine->rx.push_back(std::make_shared<QueueState>());
    engine->txHead.push_back(0);
    engine->rxHead.push_back(0);
    InstallQueue(c, kTxEnable + 4 * q, engine->tx.back());
    InstallQueue(c, kRxEnable + 4 * q, engine->rx.back());
    QuarnTrafficEngine* e = engine.get();
    c.OnWrite(kTxTail + 4 * q, [e, q](uint32_t, uint32_t tail) { e->Transmit(q, tail); });
    // A queue whose request goes down starts again at descriptor 0.
    c.OnWrite(kTxEnable + 4 * q, [&c, e, q](uint32_t before, uint32_t written) {
      if (((before ^ written) & kRequest) != 0) e->tx[q]->readsLeft = c.config.queueEnableReads;
      if ((written & kRequest) == 0) e->txHead[q] = 0;
    });
    c.OnWrite(kRxEnable + 4 * q, [&c, e, q](uint32_t before, uint32_t written) {
      if (((before ^ written) & kRequest) != 0) e->rx[q]->readsLeft = c.config.queueEnableReads;
      if ((written & kRequest) == 0) e->rxHead[q] = 0;
    });
  }
  QuarnTrafficEngine* e = engine.get();
  c.OnWrite(kSdCommand, [&c, e](uint32_t, uint32_t written) {
    if ((written & 0x80000000u) == 0) return;
    const uint64_t value = static_cast<uint64_t>(c.Reg(kSdHigh)) << 32 | c.Reg(kSdLow);
    e->sds[written & 0xFFF] = value;
  });
}

bool QuarnReceiveFrame(QuarnController& c, uint32_t queue, const std::vector<uint8_t>& frame,
                       const QuarnRxWriteBack& writeBack) {
  return c.traffic != nullptr && c.traffic->Receive(queue, frame, writeBack);
}

}  // namespace emu
