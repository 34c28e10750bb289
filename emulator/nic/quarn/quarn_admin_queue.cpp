// The controller firmware's side of the admin queues: on a write of a send
// queue's tail it takes the descriptors from its head to the new tail out of
// the ring in DMA memory, reads their indirect buffers, answers each with the
// command's handler, writes back the buffer, the return value and the flags,
// and moves the head; events go into the receive buffers the driver gave it,
// moving the receive head.

#include <string.h>

#include "emulator/nic/quarn/quarn_model.h"

namespace emu {

namespace {

constexpr uint32_t kBal = 0x000, kBah = 0x100, kLen = 0x200, kHead = 0x300, kTail = 0x400;
constexpr uint32_t kArqBal = 0x080, kArqBah = 0x180, kArqLen = 0x280, kArqHead = 0x380,
                   kArqTail = 0x480;
constexpr uint32_t kEnable = 0x80000000u;
constexpr uint32_t kCritical = 0x40000000u;
constexpr uint16_t kUnknownOpcode = 9;  // the firmware's "no such command"
constexpr uint16_t kDone = 0x0003;      // descriptor done and completed

uint64_t Base(QuarnController& c, uint32_t low, uint32_t high) {
  return static_cast<uint64_t>(c.Reg(high)) << 32 | c.Reg(low);
}

// The fault that applies to this command, counted.
QuarnCommandFault* TakeFault(QuarnController& c, uint16_t opcode) {
  for (QuarnCommandFault& f : c.faults) {
    if (f.opcode != 0xFFFF && f.opcode != opcode) continue;
    if (f.count == 0) continue;
    if (f.skip > 0) {
      --f.skip;
      continue;
    }
    if (f.count > 0) --f.count;
    return &f;
  }
  return nullptr;
}

void Deliver(QuarnController& c, QuarnAqSet& set) {
  const uint32_t b = set.regBase;
  while (!set.pendingEvents.empty()) {
    uint32_t len = c.Reg(b + kArqLen);
    uint32_t count = len & 0x3FF;
    if ((len & kEnable) == 0 || count == 0) return;
    uint32_t tail = c.Reg(b + kArqTail) % count;
    if (set.arqHead % count == tail) return;  // every slot given to us is full
    uint64_t ring = Base(c, b + kArqBal, b + kArqBah);
    AdminQDescriptor slot = {};
    if (!QuarnDmaRead(c.platform, ring + 32ull * set.arqHead, &slot, sizeof(slot))) return;
    auto& [event, data] = set.pendingEvents.front();
    uint64_t buffer = static_cast<uint64_t>(slot.AddressHigh) << 32 | slot.AddressLow;
    uint32_t copied = static_cast<uint32_t>(data.size());
    if (copied > slot.DataLength) copied = slot.DataLength;
    if (copied > 0) QuarnDmaWrite(c.platform, buffer, data.data(), copied);
    AdminQDescriptor written = event;
    written.Flags = static_cast<uint16_t>(event.Flags | kDone);
    written.DataLength = static_cast<uint16_t>(copied);
    written.AddressHigh = slot.AddressHigh;
    written.AddressLow = slot.AddressLow;
    QuarnDmaWrite(c.platform, ring + 32ull * set.arqHead, &written, sizeof(written));
    set.pendingEvents.pop_front();
    set.arqHead = (set.arqHead + 1) % count;
  }
}

}  // namespace

void QuarnController::PostEvent(const AdminQDescriptor& desc, const std::vector<uint8_t>& data,
                                bool tools) {
  QuarnAqSet& set = tools ? toolsQueue : pfQueue;
  set.pendingEvents.emplace_back(desc, data);
  Deliver(*this, set);
}

void QuarnController::PostEventToActive(const AdminQDescriptor& desc,
                                        const std::vector<uint8_t>& data) {
  PostEvent(desc, data, lastQueueTools_);
}

void QuarnAqRegistersChanged(QuarnController& c, QuarnAqSet& set) { Deliver(c, set); }

void QuarnAqTail(QuarnController& c, QuarnAqSet& set) {
  const uint32_t b = set.regBase;
  uint32_t len = c.Reg(b + kLen);
  uint32_t count = len & 0x3FF;
  if (!c.firmwareRunning || c.config.blankNvm || (len & kEnable) == 0 || count == 0) return;
  uint32_t tail = c.Reg(b + kTail) % count;
  uint64_t ring = Base(c, b + kBal, b + kBah);
  c.lastQueueTools_ = &set == &c.toolsQueue;
  while (set.asqHead % count != tail && !set.critical) {
    QuarnCommand cmd;
    cmd.tools = &set == &c.toolsQueue;
    cmd.atNs = c.platform.clock.NowNs();
    if (!QuarnDmaRead(c.platform, ring + 32ull * set.asqHead, &cmd.desc, sizeof(cmd.desc))) return;
    const AdminQDescriptor sent = cmd.desc;
    uint64_t bufferAddress =
        static_cast<uint64_t>(cmd.desc.AddressHigh) << 32 | cmd.desc.AddressLow;
    const bool hasBuffer = (cmd.desc.Flags & 0x1000) != 0 && cmd.desc.DataLength > 0;
    if (hasBuffer) {
      cmd.buffer.resize(cmd.desc.DataLength);
      if (!QuarnDmaRead(c.platform, bufferAddress, cmd.buffer.data(), cmd.buffer.size())) {
        cmd.buffer.assign(cmd.desc.DataLength, 0);
      }
    }
    c.commands.push_back(sent);

    QuarnCommandFault* fault = TakeFault(c, cmd.desc.Opcode);
    if (fault != nullptr && fault->critical) {
      set.critical = true;
      break;
    }
    if (fault != nullptr && fault->noCompletion) break;

    // A command the firmware refuses (an error in the return value's low
    // byte) takes no effect.
    const bool refused = fault != nullptr && (fault->retval & 0xFF) != 0;
    auto handler = c.handlers.find(cmd.desc.Opcode);
    if (handler == c.handlers.end()) {
      cmd.retval = kUnknownOpcode;
    } else if (!refused) {
      handler->second(c, cmd);
    }
    if (!cmd.complete) break;
    if (fault != nullptr && fault->retval != 0) cmd.retval = fault->retval;

    if (hasBuffer) {
      size_t back = cmd.buffer.size() < sent.DataLength ? cmd.buffer.size() : sent.DataLength;
      QuarnDmaWrite(c.platform, bufferAddress, cmd.buffer.data(), back);
    }
    AdminQDescriptor written = cmd.desc;
    written.ReturnValue = cmd.retval;
    written.Flags = static_cast<uint16_t>(sent.Flags | kDone | (cmd.retval != 0 ? 0x0004 : 0));
    // An indirect command keeps its buffer address; a direct one's last
    // eight parameter bytes are the firmware's answer.
    if ((sent.Flags & 0x1000) != 0) {
      written.AddressHigh = sent.AddressHigh;
      written.AddressLow = sent.AddressLow;
    }
    QuarnDmaWrite(c.platform, ring + 32ull * set.asqHead, &written, sizeof(written));
    set.asqHead = (set.asqHead + 1) % count;
    if (c.resetPending) {
      c.resetPending = false;
      ++c.resets;
      c.FirmwareRestart();
      break;
    }
    // A handler may have reset the firmware (the queues are gone).
    if ((c.Reg(b + kLen) & kEnable) == 0) break;
  }
}

void QuarnInstallAdminQueue(QuarnController& c) {
  for (QuarnAqSet* set : {&c.pfQueue, &c.toolsQueue}) {
    const uint32_t b = set->regBase;
    c.OnWrite(b + kTail, [&c, set](uint32_t, uint32_t) { QuarnAqTail(c, *set); });
    c.OnWrite(b + kHead, [set](uint32_t, uint32_t written) { set->asqHead = written & 0x3FF; });
    c.OnRead(b + kHead, [set](uint32_t) { return set->asqHead; });
    c.OnWrite(b + kLen, [set](uint32_t before, uint32_t written) {
      if ((written & kEnable) != (before & kEnable)) {
        set->asqHead = 0;
        set->critical = false;
      }
    });
    c.OnRead(b + kLen, [set](uint32_t held) { return set->critical ? held | kCritical : held; });
    c.OnWrite(b + kArqHead, [set](uint32_t, uint32_t written) { set->arqHead = written & 0x3FF; });
    c.OnRead(b + kArqHead, [set](uint32_t) { return set->arqHead; });
    c.OnWrite(b + kArqLen, [&c, set](uint32_t before, uint32_t written) {
      if ((written & kEnable) != (before & kEnable)) set->arqHead = 0;
      QuarnAqRegistersChanged(c, *set);
    });
    c.OnWrite(b + kArqTail, [&c, set](uint32_t, uint32_t) { QuarnAqRegistersChanged(c, *set); });
  }
}

}  // namespace emu
