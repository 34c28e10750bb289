/*
 * Runs the descriptor rings synchronously: a host write of a transmit tail reaches the shared
 * queue engine through the hooks of InstallDma, and the engine's callback walks the ring before
 * that write returns. Buffers gather into a frame per queue until end of packet; a looped frame
 * then goes straight into the receive ring within the same call. Ring positions live in the queue
 * engine, while enables, buffer sizes and write-back addresses are read from the adapter's
 * registers, so a reset has to clear both. Host memory is touched only after a check that the
 * block is held.
 */
#include "emulator/nic/tervo/tervo_dma.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/tervo/tervo_internal.h"

namespace emu {

namespace {

constexpr uint32_t kCtrl = 0x00000;
// Either of the two bits, 26 or 3, is enough to reset the rings.
constexpr uint32_t kCtrlReset = 0x04000008;
constexpr uint32_t kRxControl = 0x3000;
constexpr uint32_t kMacControl = 0x4240;
constexpr uint32_t kMacLoopback = 0x8000;
constexpr uint32_t kTxDmaControl = 0x4A80;
constexpr uint32_t kQueueEnable = 1u << 25;
constexpr uint32_t kFramesSent = 0x40D4;
constexpr uint32_t kFramesReceived = 0x40D0;
constexpr uint32_t kContext = 0x20200000;
constexpr uint32_t kTypeMask = 0x20F00000;

uint32_t TxBank(uint32_t q) { return 0x6000 + 0x40 * q; }
// The upper range is also indexed by the full queue number, so queue 64 sits at 0xC000 + 0x1000 =
// 0xD000.
uint32_t RxBank(uint32_t q) { return (q < 64 ? 0x1000u : 0xC000u) + 0x40 * q; }
// Queue 3 uses 0x210C, queue 16 uses 0x1414 and queue 64 uses 0xD014.
uint32_t BufferSizeRegister(uint32_t q) {
  if (q < 16) return 0x2100 + 4 * q;
  return (q < 64 ? 0x1014u : 0xC014u) + 0x40 * q;
}

// Complementing twice restores the bytes, so the same helper serves reads and writes.
void Complement(uint8_t* d) {
  for (unsigned i = 0; i < 16; ++i) d[i] = static_cast<uint8_t>(~d[i]);
}

}  // namespace

TervoDmaEngine::TervoDmaEngine(EmulatedPlatform& platform, TervoAdapter& adapter)
    : platform_(platform), adapter_(adapter), engine_(platform, 16) {
  // All 128 pairs are registered on every generation; Enabled is what keeps the queues ta01 lacks
  // from running.
  for (uint32_t q = 0; q < kQueues; ++q) {
    QueuePairRegisters conf;
    conf.name = "queue " + std::to_string(q);
    conf.send = RingBank(TxBank(q));
    conf.receive = RingBank(RxBank(q));
    conf.lengthMask = 0xFFF80;
    conf.headMask = 0xFFFF;
    conf.lengthUnit = 16;
    engine_.AddQueuePair(conf);
  }
  // The callback holds this, so the engine object must stay at its address; InstallDma keeps it
  // behind a shared pointer.
  engine_.onSendTail = [this](size_t queue) { RunTransmit(queue); };
}

bool TervoDmaEngine::Inverted() const {
  return adapter_.board.generation == TervoGeneration::kTa01 && adapter_.board.revision == 0;
}

uint32_t TervoDmaEngine::Queues(bool transmit) const {
  if (adapter_.board.generation != TervoGeneration::kTa01) return kQueues;
  return transmit ? 32 : 64;
}

bool TervoDmaEngine::Enabled(size_t queue, bool transmit) const {
  uint32_t q = static_cast<uint32_t>(queue);
  // The range check comes first because on ta01 the register address of a queue beyond the limit
  // belongs to another unit.
  if (q >= Queues(transmit)) return false;
  return (adapter_.Get((transmit ? TxBank(q) : RxBank(q)) + 0x28) & kQueueEnable) != 0;
}

// One source is enough. Either PHY pointer may be null, in which case that PHY is passed over.
bool TervoDmaEngine::LoopsBack() const {
  if (loopbackPlug) return true;
  if (adapter_.Get(kMacControl) & kMacLoopback) return true;
  if (adapter_.phy22 && (adapter_.phy22->Stored(0) & 0x4000) != 0) return true;
  if (adapter_.phy45 && (adapter_.phy45->Get(3, 0) & 0x4000) != 0) return true;
  return false;
}

bool TervoDmaEngine::ReadDescriptor(size_t queue, DescriptorQueueEngine::Side side, uint32_t index,
                                    uint8_t* d) {
  uint64_t at = engine_.Base(queue, side) + 16ull * index;
  // Checked before the engine is asked, so a ring in freed memory is counted and never read.
  if (!DmaMemory(platform_).Held(at, 16)) {
    ++strayAccesses;
    return false;
  }
  if (!engine_.ReadDescriptor(queue, side, index, d)) return false;
  ++descriptorCopies;
  if (Inverted()) Complement(d);
  return true;
}

bool TervoDmaEngine::WriteDescriptor(size_t queue, DescriptorQueueEngine::Side side, uint32_t index,
                                     const uint8_t* d) {
  uint64_t at = engine_.Base(queue, side) + 16ull * index;
  if (!DmaMemory(platform_).Held(at, 16)) {
    ++strayAccesses;
    return false;
  }
  uint8_t stored[16];
  // The inversion is done on a copy, so the caller's descriptor keeps its plain values.
  memcpy(stored, d, 16);
  if (Inverted()) Complement(stored);
  ++descriptorCopies;
  return engine_.WriteDescriptor(queue, side, index, stored);
}

void TervoDmaEngine::RunTransmit(size_t queue) {
  const auto kSend = DescriptorQueueEngine::kSend;
  if (!Enabled(queue, true)) return;
  if (adapter_.board.generation != TervoGeneration::kTa01 && (adapter_.Get(kTxDmaControl) & 1) == 0)
    return;
  uint32_t entries = engine_.Entries(queue, kSend);
  uint32_t tail = engine_.Tail(queue, kSend);
  // An empty ring also ends here, before any head is compared with the tail.
  if (entries == 0 || tail >= entries) return;  // a tail past the ring stalls the queue
  DmaMemory memory(platform_);
  // Head equal to tail means nothing is queued. The tail was read once above, and the loop runs
  // until the head reaches it.
  while (engine_.Head(queue, kSend) != tail) {
    uint32_t head = engine_.Head(queue, kSend);
    if (head >= entries) return;
    uint8_t d[16];
    if (!ReadDescriptor(queue, kSend, head, d)) return;
    uint32_t dword2 = DescriptorWord(d, 2);
    if ((dword2 & kTypeMask) != kContext) {
      uint64_t address = uint64_t{DescriptorWord(d, 1)} << 32 | DescriptorWord(d, 0);
      uint32_t length = dword2 & 0xFFFF;
      // The partial frame outlives this call, so a frame whose descriptors arrive over several
      // tail writes is still put together. Reset discards it.
      std::vector<uint8_t>& frame = pending_[queue];
      size_t at = frame.size();
      if (memory.Held(address, length)) {
        frame.resize(at + length);
        memory.Read(address, frame.data() + at, length);
      } else if (length != 0) {
        // The descriptor is still consumed; the frame just lacks these bytes.
        ++strayAccesses;
      }
      if (dword2 & (1u << 24)) {
        // Only a legacy descriptor (bit 29 clear) with bit 30 set passes a VLAN tag on, from the
        // upper half of dword 3. Advanced data descriptors deliver with tag 0.
        bool legacy = (dword2 & 0x20000000) == 0;
        uint16_t vlan =
            legacy && (dword2 & 0x40000000) ? static_cast<uint16_t>(DescriptorWord(d, 3) >> 16) : 0;
        std::vector<uint8_t> whole;
        // The swap empties the queue's partial frame, so the next descriptor starts a new one.
        whole.swap(frame);
        adapter_.counters[kFramesSent] += 1;
        // Delivery must come before the push below, which moves the bytes out of whole.
        if (LoopsBack() && !dropFrames) Deliver(whole, vlan);
        sent.push_back(std::move(whole));
      }
    }
    if (!doneNever) {
      // Context descriptors get the done bit too, as do data descriptors that do not end a frame.
      SetDescriptorWord(d, 3, DescriptorWord(d, 3) | 1);
      WriteDescriptor(queue, kSend, head, d);
    }
    ++descriptorsConsumed;
    engine_.Advance(queue, kSend);
  }
  // Written once per walk, after the last descriptor, and also when the ring was already empty.
  // The early returns above skip it. Bits 1:0 are masked off the address because bit 0 is the
  // enable.
  uint32_t low = adapter_.Get(TxBank(static_cast<uint32_t>(queue)) + 0x38);
  if ((low & 1) != 0 && !doneNever) {
    uint64_t address =
        uint64_t{adapter_.Get(TxBank(static_cast<uint32_t>(queue)) + 0x3C)} << 32 | (low & ~3u);
    // With the knob on, a ring of 8 entries reports head 13, an index no ring position has.
    uint32_t head = headWritebackPastRing ? entries + 5 : engine_.Head(queue, kSend);
    if (memory.Held(address, 4))
      memory.Write(address, &head, 4);
    else
      ++strayAccesses;
  }
}

void TervoDmaEngine::Deliver(const std::vector<uint8_t>& frame, uint16_t vlan) {
  const auto kReceive = DescriptorQueueEngine::kReceive;
  size_t queue = receiveQueue < kQueues ? receiveQueue : 0;
  if ((adapter_.Get(kRxControl) & 1) == 0 || !Enabled(queue, false)) {
    ++framesMissed;
    return;
  }
  uint32_t entries = engine_.Entries(queue, kReceive);
  uint32_t head = engine_.Head(queue, kReceive);
  uint32_t tail = engine_.Tail(queue, kReceive);
  // Head equal to tail means no descriptor is armed, so the frame counts as missed, as it does
  // with receive switched off.
  if (entries == 0 || head == tail || tail >= entries || head >= entries) {
    ++framesMissed;
    return;
  }
  uint8_t d[16];
  if (!ReadDescriptor(queue, kReceive, head, d)) return;
  // The address is taken now because the write-back below reuses the same 16 bytes.
  uint64_t address = uint64_t{DescriptorWord(d, 1)} << 32 | DescriptorWord(d, 0);
  uint32_t control = adapter_.Get(BufferSizeRegister(static_cast<uint32_t>(queue)));
  // The low six bits give the buffer size in KB, so 4 means 4096 bytes; 0 stands for 2048. A
  // longer frame is cut to the buffer.
  uint32_t bufferBytes = (control & 0x3F) != 0 ? (control & 0x3F) * 1024 : 2048;
  uint32_t length = frame.size() < bufferBytes ? static_cast<uint32_t>(frame.size()) : bufferBytes;
  DmaMemory memory(platform_);
  if (!memory.Held(address, length)) {
    // Counts as a stray access and not as a missed frame; the head stays, so the same descriptor
    // is tried again for the next frame.
    ++strayAccesses;
    return;
  }
  memory.Write(address, frame.data(), length);
  // Bits 0 and 1 are done and end of packet; bit 3 says that a VLAN tag is present, which a tag of
  // 0 never sets.
  uint32_t status = 0x3 | (vlan != 0 ? 0x8 : 0);
  bool advanced = ((control >> 25) & 3) == 1;
  memset(d, 0, sizeof d);
  if (advanced) {
    SetDescriptorWord(d, 0, (rssType & 0xF) | dword0Extra);
    SetDescriptorWord(d, 1, rssHash);
    // The error byte sits at bits 31:24 of dword 2 here, but at bits 15:8 of dword 3 in the legacy
    // format.
    SetDescriptorWord(d, 2, status | statusExtra | uint32_t{receiveErrors} << 24);
    SetDescriptorWord(d, 3, length | uint32_t{vlan} << 16);
  } else {
    SetDescriptorWord(d, 0, static_cast<uint32_t>(address));
    SetDescriptorWord(d, 1, static_cast<uint32_t>(address >> 32));
    SetDescriptorWord(d, 2, length);
    SetDescriptorWord(d, 3, status | uint32_t{receiveErrors} << 8 | uint32_t{vlan} << 16);
  }
  WriteDescriptor(queue, kReceive, head, d);
  engine_.Advance(queue, kReceive);
  ++framesReceived;
  adapter_.counters[kFramesReceived] += 1;
}

// Only asks whether the memory is held: it reads no descriptors and leaves strayAccesses alone, so
// a test can call it at any point.
std::string TervoDmaEngine::RingsInFreedMemory() const {
  std::string found;
  DmaMemory memory(platform_);
  char text[96];
  for (uint32_t q = 0; q < kQueues; ++q) {
    for (int side = 0; side < 2; ++side) {
      auto s = static_cast<DescriptorQueueEngine::Side>(side);
      bool transmit = s == DescriptorQueueEngine::kSend;
      uint32_t entries = engine_.Entries(q, s);
      if (!Enabled(q, transmit) || entries == 0) continue;
      if (memory.Held(engine_.Base(q, s), 16ull * entries)) continue;
      snprintf(text, sizeof(text), "%s%s ring %u at 0x%llX", found.empty() ? "" : "; ",
               transmit ? "transmit" : "receive", q,
               static_cast<unsigned long long>(engine_.Base(q, s)));
      found += text;
    }
    // Past this limit on ta01 the transmit bank addresses are other units' registers, so the
    // write-back words are not looked up.
    if (q >= Queues(true)) continue;
    uint32_t low = adapter_.Get(TxBank(q) + 0x38);
    if ((low & 1) != 0 && Enabled(q, true)) {
      uint64_t address = uint64_t{adapter_.Get(TxBank(q) + 0x3C)} << 32 | (low & ~3u);
      if (!memory.Held(address, 4)) {
        snprintf(text, sizeof(text), "%shead write-back %u at 0x%llX", found.empty() ? "" : "; ", q,
                 static_cast<unsigned long long>(address));
        found += text;
      }
    }
  }
  return found;
}

void TervoDmaEngine::Reset() {
  engine_.Reset();
  for (uint32_t q = 0; q < kQueues; ++q) {
    pending_[q].clear();
    // Each side is bounded by its own queue count so that a reset on ta01 does not zero registers
    // of other units. The counters, sent frames and knobs survive.
    if (q < Queues(true))
      for (uint32_t reg : {TxBank(q) + 0x28, TxBank(q) + 0x38, TxBank(q) + 0x3C})
        adapter_.Set(reg, 0);
    if (q < Queues(false)) adapter_.Set(RxBank(q) + 0x28, 0);
  }
  adapter_.Set(kRxControl, 0);
  adapter_.Set(kTxDmaControl, 0);
}

void InstallDma(EmulatedPlatform& platform, TervoAdapter& a) {
  a.dma = std::make_shared<TervoDmaEngine>(platform, a);
  TervoDmaEngine* dma = a.dma.get();
  TervoRegisterBlock& r = *a.block;
  // ta01 has 32 transmit and 64 receive queues; its registers beyond them
  // are other units'.
  bool ta01 = a.board.generation == TervoGeneration::kTa01;
  uint32_t txQueues = ta01 ? 32 : TervoDmaEngine::kQueues;
  uint32_t rxQueues = ta01 ? 64 : TervoDmaEngine::kQueues;
  for (uint32_t q = 0; q < TervoDmaEngine::kQueues; ++q) {
    std::vector<uint32_t> banks;
    if (q < txQueues) banks.push_back(TxBank(q));
    if (q < rxQueues) banks.push_back(RxBank(q));
    for (uint32_t bank : banks) {
      // Base low and high, length, head and tail go to the queue engine, which makes a tail write
      // start the transmit walk.
      for (uint32_t reg : {0x00u, 0x04u, 0x08u, 0x10u, 0x18u}) {
        uint32_t offset = bank + reg;
        r.OnWrite(offset, [dma, offset](uint32_t v) { dma->engine().Write(offset, v); });
        r.OnRead(offset, [dma, offset]() {
          uint32_t v = 0;
          dma->engine().Read(offset, &v);
          return v;
        });
      }
      uint32_t control = bank + 0x28;
      TervoAdapter* self = &a;
      r.OnRead(control, [self, dma, control]() {
        uint32_t v = self->Get(control);
        // The knob hides the bit from the host's reads only. Enabled looks at the register without
        // this mask, so the queue itself still runs.
        return dma->queueNeverEnables ? v & ~kQueueEnable : v;
      });
    }
  }
  // The buffer-size registers of queues 0-15 answer at both places.
  for (uint32_t q = 0; q < 16; ++q) {
    TervoAdapter* self = &a;
    // For queue 3, 0x10D4 leads to 0x210C. One stored value serves both addresses, and Deliver
    // reads it at the second.
    uint32_t alias = 0x1014 + 0x40 * q, reg = BufferSizeRegister(q);
    r.OnWrite(alias, [self, reg](uint32_t v) { self->Set(reg, v); });
    r.OnRead(alias, [self, reg]() { return self->Get(reg); });
  }
  // A device reset stops every ring.
  auto previous = r.writes.find(kCtrl);
  // The earlier handler is copied before OnWrite replaces it, so whatever handles this register
  // has to be installed before InstallDma to be kept.
  std::function<void(uint32_t)> chained =
      previous != r.writes.end() ? previous->second : std::function<void(uint32_t)>();
  TervoAdapter* self = &a;
  r.OnWrite(kCtrl, [self, dma, chained](uint32_t v) {
    if (chained)
      chained(v);
    else
      self->Set(kCtrl, v);
    // Comes after the chained handler, so the queue enables are cleared last.
    if (v & kCtrlReset) dma->Reset();
  });
}

}  // namespace emu
