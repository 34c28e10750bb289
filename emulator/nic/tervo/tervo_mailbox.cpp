// The PF/VF mailboxes of the controller and the physical function's driver
// that answers the VFs.
//
// Per VF index n (0-63): the 16-word message memory at 0x13000 + 0x40n; the
// PF's control 0x4B00 + 4n (write 0x8 takes the memory, bit 3 reads back
// while the PF holds it; 0x1 sends a message to the VF, 0x2 acknowledges
// the VF's, both giving the memory back); the VF's control, reached at PF
// offset 0x4C00 + 4n (write 0x4 takes the memory, bit 2 while held; 0x1
// sends, 0x2 acknowledges; a read shows 0x10 PF message, 0x20 PF
// acknowledge, 0x40 / 0x80 reset in progress / done, the last three cleared
// by the read). PF-side events: 0x710 + 4(n / 16) bit n % 16 VF message,
// bit 16 + n % 16 VF acknowledge; 0x700 + 4(n / 32) VF reset (on ta02 read
// at 0x600 / 0x1C0); each written 1 clears.
//
// The PF driver answers every VF message at once: it acknowledges it and,
// for requests with a reply, writes the reply into the memory and signals
// a message (the reply's kind set by TervoPfDriver).

#include "emulator/nic/tervo/tervo_internal.h"
#include "emulator/platform/pci_model.h"
#include "vek.h"

namespace emu {

namespace {

constexpr uint32_t kPfControl = 0x4B00, kVfControl = 0x4C00, kMemory = 0x13000;
constexpr uint32_t kEvents = 0x0710, kResets = 0x0700;
constexpr uint32_t kAck = 0x80000000, kNack = 0x40000000, kClearToSend = 0x20000000;
constexpr uint32_t kVfs = 64;

uint32_t Word(const TervoAdapter& a, uint32_t vf, uint32_t i) { return a.MailboxWord(vf, i); }
void SetWord(TervoAdapter& a, uint32_t vf, uint32_t i, uint32_t v) {
  a.Set(kMemory + 0x40 * vf + 4 * i, v);
}
void RaiseEvent(TervoAdapter& a, uint32_t reg, uint32_t bit) { a.Set(reg, a.Get(reg) | bit); }

// A VF's header in the PCI tree: it goes with its PF when that falls off
// the bus.
class VfHeader : public PciFunction {
 public:
  VfHeader(const PciAddress& address, const std::shared_ptr<NicFunction>& pf)
      : PciFunction(address, 256), pf_(pf) {}
  bool OffBus() override {
    std::shared_ptr<NicFunction> pf = pf_.lock();
    return pf != nullptr && pf->IsOffBus();
  }

 private:
  std::weak_ptr<NicFunction> pf_;
};

// The PF driver's answer to a VF's message.
void Answer(TervoAdapter& a, uint32_t vf) {
  std::vector<uint32_t> request(16);
  for (uint32_t i = 0; i < 16; ++i) request[i] = Word(a, vf, i);
  a.vfRequests.push_back(request);
  const TervoPfDriver& d = a.board.pfDriver;
  if (!d.answers) return;
  TervoAdapter::Mailbox& box = a.MailboxOf(vf);
  box.vfBits |= 0x20;  // the request is acknowledged
  uint32_t w0 = request[0];
  uint32_t type = w0 & 0xFFFF;
  uint32_t reply = w0;
  switch (type) {
    case 1:
      if (d.resetWithAddress) {
        uint8_t mac[8] = {};
        for (int i = 0; i < 6; ++i) mac[i] = d.vfAddress[i];
        mac[5] = static_cast<uint8_t>(mac[5] + vf);
        SetWord(a, vf, 1,
                mac[0] | mac[1] << 8 | mac[2] << 16 | static_cast<uint32_t>(mac[3]) << 24);
        SetWord(a, vf, 2, mac[4] | mac[5] << 8);
        SetWord(a, vf, 3, d.mcFilterType);
        reply = 0x80000001;
      } else {
        reply = 0x40000001;
      }
      break;
    case 2:
      reply = (d.refuseSetMac ? kNack : kAck) | 2 | kClearToSend;
      break;
    case 3:
      return;  // the multicast hashes have no reply
    case 4:
      reply = w0 | (d.vlanAck ? kAck : kNack) | kClearToSend;
      break;
    case 5:
      reply = w0 | (d.refuseMaxPacket ? kNack : kAck) | kClearToSend;
      break;
    case 6:
      reply = w0 | (d.refuseUnicast ? kNack : kAck) | kClearToSend;
      break;
    case 8:
      reply = (d.acceptApiVersion ? kAck : kNack) | 8 | kClearToSend;
      break;
    default:
      reply = w0 | kNack | kClearToSend;
      break;
  }
  SetWord(a, vf, 0, reply);
  box.vfBits |= 0x10;
}

}  // namespace

void InstallMailbox(EmulatedPlatform& platform, TervoAdapter& a) {
  if (a.board.generation == TervoGeneration::kTa01) return;
  TervoRegisterBlock& r = *a.block;
  TervoAdapter* self = &a;
  for (uint32_t vf = 0; vf < kVfs; ++vf) {
    r.OnWrite(kPfControl + 4 * vf, [self, vf](uint32_t v) {
      TervoAdapter::Mailbox& box = self->MailboxOf(vf);
      if ((v & 0x8) && !box.vfHolds && !self->board.faults.pfLockNever) box.pfHolds = true;
      if (!box.pfHolds) return;
      if (v & 0x1) {
        box.vfBits |= 0x10;
        box.pfHolds = false;
      }
      if (v & 0x2) {
        box.vfBits |= 0x20;
        box.pfHolds = false;
      }
    });
    r.OnRead(kPfControl + 4 * vf, [self, vf]() {
      const TervoAdapter::Mailbox& box = self->MailboxOf(vf);
      return (box.pfHolds ? 0x8u : 0u) | (box.vfHolds ? 0x4u : 0u);
    });
    r.OnWrite(kVfControl + 4 * vf, [self, vf](uint32_t v) {
      TervoAdapter::Mailbox& box = self->MailboxOf(vf);
      if ((v & 0x4) && !box.pfHolds && !self->board.faults.vfLockNever) box.vfHolds = true;
      if (!box.vfHolds) return;
      uint32_t events = kEvents + 4 * (vf / 16);
      if (v & 0x1) {
        box.vfHolds = false;
        RaiseEvent(*self, events, 1u << (vf % 16));
        Answer(*self, vf);
      }
      if (v & 0x2) {
        box.vfHolds = false;
        RaiseEvent(*self, events, 0x10000u << (vf % 16));
      }
    });
    r.OnRead(kVfControl + 4 * vf, [self, vf]() {
      TervoAdapter::Mailbox& box = self->MailboxOf(vf);
      uint32_t v = (box.vfHolds ? 0x4u : 0u) | (box.pfHolds ? 0x8u : 0u) | box.vfBits;
      box.vfBits &= ~0xB0u;
      return v;
    });
    // A VF's control register (0x300 + 4n in PF space): bit 26 resets the
    // VF, which shows its reset done and raises the PF's reset event.
    r.OnWrite(0x300 + 4 * vf, [self, vf](uint32_t v) {
      self->Set(0x300 + 4 * vf, v & ~0x04000000u);
      if ((v & 0x04000000) == 0) return;
      self->MailboxOf(vf).vfBits |= 0x80;
      RaiseEvent(*self, kResets + 4 * (vf / 32), 1u << (vf % 32));
    });
  }
  for (uint32_t reg : {kEvents, kEvents + 4, kEvents + 8, kEvents + 12, kResets, kResets + 4}) {
    r.OnWrite(reg, [self, reg](uint32_t v) { self->Set(reg, self->Get(reg) & ~v); });
  }
  // ta02 reads the reset events at 0x600 and 0x1C0.
  r.OnRead(0x600, [self]() { return self->Get(kResets); });
  r.OnRead(0x1C0, [self]() { return self->Get(kResets + 4); });

  // The window onto the VFs' configuration spaces: 0x11088 selects (VF
  // index << 16) | 0x80000000 | byte offset, 0x1108C reads or writes it.
  r.OnWrite(0x1108C, [self](uint32_t v) {
    uint32_t select = self->Get(0x11088);
    if (select & 0x80000000) self->vfConfig[select & 0x7FFFFFFF] = v;
  });
  r.OnRead(0x1108C, [self]() {
    uint32_t select = self->Get(0x11088);
    if ((select & 0x80000000) == 0) return 0u;
    auto it = self->vfConfig.find(select & 0x7FFFFFFF);
    return it != self->vfConfig.end() ? it->second : 0u;
  });

  // SR-IOV in extended configuration space: control at dword 90, VFs
  // (initial, total) at 91, NumVFs at 92, the first VF's offset 0x180 and
  // the stride 2 at 93.
  if (a.board.generation >= TervoGeneration::kTa02) {
    std::vector<uint8_t> body(20, 0);
    auto put = [&body](size_t at, uint32_t v) {
      for (int k = 0; k < 4; ++k) body[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    put(8, 64u | 64u << 16);
    put(16, 0x180u | 2u << 16);
    a.function->AddExtendedCapability(0x160, 0x10, body);
    for (uint32_t at : {0x168u, 0x170u})
      for (uint32_t k = 0; k < 4; ++k) a.function->writable[at + k] = 0xFF;
  }
  uint16_t vfDevice = a.board.generation == TervoGeneration::kTa04 ? 0x1515 : 0x10ED;
  for (uint32_t i = 0; i < a.board.vfFunctions && 48 + 2 * i < 128; ++i) {
    uint8_t byte = static_cast<uint8_t>(48 + 2 * i);
    PciAddress at = a.board.address;
    at.device = byte & 0x1F;
    at.function = byte >> 5;
    auto vf = std::make_shared<VfHeader>(at, a.function);
    vf->SetIds(VEK_MAKER_PCI_VENDOR_ID, vfDevice, 0x020000, a.board.revision,
               VEK_MAKER_PCI_VENDOR_ID, a.board.subsystem);
    Pci(platform)->Add(vf);
  }
}

}  // namespace emu
