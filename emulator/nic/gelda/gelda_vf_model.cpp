/*
 * Emulates a controller's virtual functions and the PF driver they talk to. AttachGeldaVfs joins
 * the mailbox, the SR-IOV capability and a factory that makes each VF's windows. A VF's accesses
 * arrive in VfRegisters, which sends mailbox and buffer offsets to the shared mailbox, takes the
 * status from the PF and keeps the rest as storage. A message raises the mailbox callback, and
 * Answer replies according to the GeldaPfDriver knobs, which are read at each use and so can be
 * changed while running.
 */
#include "emulator/nic/gelda/gelda_vf_model.h"

#include <map>

#include "emulator/nic/gelda/gelda_mailbox_model.h"

namespace emu {

namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kCtrlReset = 1u << 26;
constexpr uint32_t kStatus = 0x0008;
constexpr uint32_t kBuffer = 0x0800;
constexpr uint32_t kMailbox = 0x0C40;
constexpr uint32_t kMailboxInReset = 1u << 6;  // the PF holds the VF in reset
constexpr uint32_t kMsgReset = 1;
constexpr uint32_t kMsgPfReady = 1u << 29;
constexpr uint32_t kMsgNack = 1u << 30;
constexpr uint32_t kMsgAck = 1u << 31;
constexpr uint16_t kVfDeviceId = 0x10CA;
constexpr unsigned kVfs = 8;

// One VF's registers in its window.
class VfRegisters : public RegisterBlock {
 public:
  VfRegisters(GeldaDevice& pf, GeldaVfFunctions& owner, unsigned vf)
      : pf_(pf), owner_(owner), vf_(vf) {}

  // A VF is a part of its PF's device: when that falls off the bus its
  // VFs go with it (their windows are placed beside the PF's BARs).
  uint32_t Read(uint64_t offset, unsigned width) override {
    uint32_t at = static_cast<uint32_t>(offset) & ~3u;
    uint32_t shift = 8 * (static_cast<uint32_t>(offset) & 3);
    // Full width is handled apart because shifting a 32-bit value by 32 is undefined. A one-byte
    // read at 0x0802 takes the dword at 0x0800 and shifts it by 16.
    uint32_t mask = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    // All ones in the width asked for: 0xFFFF for a 16-bit read.
    if (pf_.function->OffBus()) return mask;
    return (Dword(at) >> shift) & mask;
  }

  void Write(uint64_t offset, uint32_t value, unsigned width) override {
    if (pf_.function->OffBus()) return;
    uint32_t at = static_cast<uint32_t>(offset) & ~3u;
    if (width < 4) {
      uint32_t shift = 8 * (static_cast<uint32_t>(offset) & 3);
      uint32_t mask = ((1u << (8 * width)) - 1) << shift;
      value = (stored_[at] & ~mask) | ((value << shift) & mask);
    }
    PfVfMailbox& box = *owner_.mailbox;
    if (at == kCtrl) {
      if ((value & kCtrlReset) != 0) {
        // The modulo keeps the index inside the eight counters.
        ++owner_.resets[vf_ % kVfs];
        box.ResetVf(vf_);
      }
      // Stored without the reset bit, so it reads 0 again straight away.
      stored_[at] = value & ~kCtrlReset;
    } else if (at == kMailbox) {
      box.VfWrite(vf_, value);
    } else if (at >= kBuffer && at < kBuffer + 4 * PfVfMailbox::kWords) {
      box.SetWord(vf_, (at - kBuffer) / 4, value);
    } else {
      stored_[at] = value;
    }
  }

 private:
  uint32_t Dword(uint32_t at) {
    PfVfMailbox& box = *owner_.mailbox;
    if (at == kStatus) return pf_.CommonRead(kStatus);
    if (at == kMailbox) {
      return box.VfRead(vf_) | (owner_.driver.holdsReset ? kMailboxInReset : 0);
    }
    if (at >= kBuffer && at < kBuffer + 4 * PfVfMailbox::kWords) {
      return box.Word(vf_, (at - kBuffer) / 4);
    }
    // Looked up with find so that reading an untouched register gives 0 without adding an entry.
    auto it = stored_.find(at);
    return it != stored_.end() ? it->second : 0;
  }

  GeldaDevice& pf_;
  GeldaVfFunctions& owner_;
  unsigned vf_;
  std::map<uint32_t, uint32_t> stored_;
};

// The PF driver's answer to VF vf's message.
void Answer(GeldaVfFunctions& vfs, unsigned vf) {
  PfVfMailbox& box = *vfs.mailbox;
  std::vector<uint32_t> request = box.Buffer(vf);
  // Logged before the answers check, so a silent driver's requests are recorded too.
  vfs.requests.push_back({vf, request});
  const GeldaPfDriver& d = vfs.driver;
  if (!d.answers) return;
  box.PfWrite(vf, PfVfMailbox::kPfAck);
  uint32_t id = request[0] & 0xFFFF;
  if (id == kMsgReset) {
    uint8_t mac[8] = {};
    for (int i = 0; i < 6; ++i) mac[i] = d.address[i];
    // Only the last byte changes, wrapping without a carry. For VF 3 the default address ends in
    // 0x63, giving word1 0x40211B02 and word2 0x6350.
    mac[5] = static_cast<uint8_t>(mac[5] + vf);
    uint32_t word1 = mac[0] | mac[1] << 8 | mac[2] << 16 | static_cast<uint32_t>(mac[3]) << 24;
    uint32_t word2 = mac[4] | static_cast<uint32_t>(mac[5]) << 8;
    (void)box.PfSend(vf, {d.resetReply != 0 ? d.resetReply : kMsgAck | kMsgReset, word1, word2});
    return;
  }
  // Id 2 is answered with 0xA0000002 while pfReady is set, or 0x60000002 if refused. The reset
  // reply above consults neither knob.
  uint32_t reply = id | (d.refused.count(id) != 0 ? kMsgNack : kMsgAck);
  if (d.pfReady) reply |= kMsgPfReady;
  (void)box.PfSend(vf, {reply});
}

}  // namespace

std::shared_ptr<RegisterFile> GeldaVfFunctions::Window(unsigned vf) const {
  // Null before the capability exists, and also if the window is not a RegisterFile.
  return sriov ? std::dynamic_pointer_cast<RegisterFile>(sriov->Window(vf, 0)) : nullptr;
}

std::shared_ptr<GeldaVfFunctions> AttachGeldaVfs(EmulatedPlatform& platform, GeldaDevice& pf) {
  auto vfs = std::make_shared<GeldaVfFunctions>();
  vfs->mailbox = AttachGeldaMailbox(pf);
  // A plain pointer, as a shared one in the mailbox's callback would make the object own itself.
  // The callback and the window factory use it, so the returned object must outlive them.
  GeldaVfFunctions* self = vfs.get();
  vfs->mailbox->onVfMessage = [self](unsigned vf) { Answer(*self, vf); };
  SriovCapability conf;
  conf.offset = pf.board.sriovOffset;
  conf.totalVfs = kVfs;
  // VF i answers at the PF's routing id + 128 + 2 x i, so VF 3 is at + 134.
  conf.firstVfOffset = 0x80;
  conf.vfStride = 2;
  conf.vfDeviceId = kVfDeviceId;
  conf.aperture[0] = GeldaVfFunctions::kWindowBytes;
  conf.aperture[3] = GeldaVfFunctions::kMsixBytes;
  // Both VF BARs are 32-bit prefetchable memory.
  conf.barFlags[0] = 0x8;
  conf.barFlags[3] = 0x8;
  VirtualClock& clock = platform.clock;
  GeldaDevice* device = &pf;
  vfs->sriov = AddSriovCapability(
      platform, pf.function, conf,
      [self, device, &clock](unsigned vf, unsigned bar) -> std::shared_ptr<MmioModel> {
        if (bar == 0) {
          auto window = std::make_shared<RegisterFile>(clock, GeldaVfFunctions::kWindowBytes);
          window->Add(0, GeldaVfFunctions::kWindowBytes,
                      std::make_shared<VfRegisters>(*device, *self, vf), "gelda vf");
          return window;
        }
        // BAR 3 is the only other one given an aperture; its window is plain memory.
        auto msix = std::make_shared<RegisterFile>(clock, GeldaVfFunctions::kMsixBytes);
        msix->Add(0, GeldaVfFunctions::kMsixBytes,
                  std::make_shared<MemoryBlock>(GeldaVfFunctions::kMsixBytes), "gelda vf msix");
        return msix;
      });
  return vfs;
}

}  // namespace emu
