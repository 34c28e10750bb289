/*
 * Models the controller's register file and wires it to the PCI function, NVM, PHY and flash. An
 * access to the BAR goes to the flash window if it falls there, otherwise to the generation's
 * behaviours in order, and last to the common register switch, which falls back to plain storage.
 * Held values live in one array and their power-on values in a second, which a reset copies back
 * before it reloads the receive address and tells the behaviours. Delays run on the platform's
 * virtual clock, either as scheduled callbacks or as start times compared when a register is read.
 * The constructor creates the function before the register block, because the block is added to
 * the function's register file.
 */
#include "emulator/nic/gelda/gelda_device.h"

#include "emulator/core/platform.h"
#include "emulator/nic/common/extra_bars.h"
#include "emulator/nic/gelda/gelda_dma_model.h"
#include "emulator/nic/gelda/gelda_onboard_flash.h"
#include "emulator/nic/gelda/gelda_timesync_model.h"
#include "emulator/nic/gelda/gelda_vf_model.h"

namespace emu {

namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kCtrlAlias = 0x0004;
constexpr uint32_t kStatus = 0x0008;
constexpr uint32_t kEecd = 0x0010;
constexpr uint32_t kEerd = 0x0014;
constexpr uint32_t kCtrlExt = 0x0018;
constexpr uint32_t kMdic = 0x0020;
constexpr uint32_t kMphyControl = 0x0024;
constexpr uint32_t kInterconnect = 0x0034;
constexpr uint32_t kIcr = 0x00C0;
constexpr uint32_t kIms = 0x00D0;
constexpr uint32_t kImc = 0x00D8;
constexpr uint32_t kTxcw = 0x0178;
constexpr uint32_t kRxcw = 0x0180;
constexpr uint32_t kLedControl = 0x0E00;
constexpr uint32_t kMphyData = 0x0E10;
constexpr uint32_t kExtConfigControl = 0x0F00;
constexpr uint32_t kPba = 0x1000;
constexpr uint32_t kEewr = 0x102C;
constexpr uint32_t kI2ccmd = 0x1028;
constexpr uint32_t kCountersFirst = 0x4000;
constexpr uint32_t kCountersLast = 0x4138;
constexpr uint32_t kPcsLinkStatus = 0x420C;
constexpr uint32_t kPcsPartnerAbility = 0x421C;
constexpr uint32_t kSwsm = 0x5B50;
constexpr uint32_t kStrap = 0x000C;
constexpr uint32_t kFwsm = 0x5B54;
constexpr uint32_t kPatchTrigger = 0x8F00;
constexpr uint32_t kFlashWindow = 0xE000;

constexpr uint32_t kCtrlLinkReset = 1u << 3;
constexpr uint32_t kCtrlSetLinkUp = 1u << 6;
constexpr uint32_t kCtrlMasterDisable = 1u << 2;
constexpr uint32_t kCtrlSignalDetect = 1u << 19;
constexpr uint32_t kCtrlReset = 1u << 26;
constexpr uint32_t kCtrlPhyReset = 1u << 31;
constexpr uint32_t kTxcwAutoNeg = 1u << 31;
constexpr uint32_t kEecdPins = 0x7;  // clock, select, data in
constexpr uint32_t kEecdDataOut = 1u << 3;
constexpr uint32_t kEecdRequest = 1u << 6;
constexpr uint32_t kEecdGrant = 1u << 7;
constexpr uint32_t kEecdPresent = 1u << 8;
constexpr uint32_t kEecdBit9 = 1u << 9;
constexpr uint32_t kEecdFlashWrites = 0x3u << 4;  // the flash write-enable field

uint16_t Swap(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }

}  // namespace

// The register block of the whole BAR.
class GeldaRegisters : public RegisterBlock {
 public:
  // defaults_ copies held_, so held_ must stay declared before it: members are built in
  // declaration order, not in the order listed here.
  explicit GeldaRegisters(GeldaDevice& device)
      : device_(device), held_(kGeldaRegisterBytes / 4, 0), defaults_(held_) {}

  // A narrow read performs the whole 32-bit register read, side effects included, and then cuts
  // out its bytes. One byte at 0xC1 reads ICR at 0xC0, clears all of it and returns bits 8-15.
  uint32_t Read(uint64_t offset, unsigned width) override {
    if (InFlashWindow(offset)) {
      return static_cast<uint32_t>(device_.chipsetFlash->Read(offset - kFlashWindow, width));
    }
    uint32_t aligned = static_cast<uint32_t>(offset & ~3ull);
    uint32_t value = ReadRegister(aligned);
    unsigned shift = 8 * static_cast<unsigned>(offset & 3);
    // Full width leaves before the mask is built, because shifting a 32-bit one by 32 is
    // undefined.
    if (width >= 4) return value;
    return (value >> shift) & ((1u << (8 * width)) - 1);
  }

  void Write(uint64_t offset, uint32_t value, unsigned width) override {
    if (InFlashWindow(offset)) {
      device_.chipsetFlash->Write(offset - kFlashWindow, value, width);
      return;
    }
    uint32_t aligned = static_cast<uint32_t>(offset & ~3ull);
    if (width < 4) {
      unsigned shift = 8 * static_cast<unsigned>(offset & 3);
      uint32_t mask = ((1u << (8 * width)) - 1) << shift;
      // A narrow write is merged with the held value rather than with a register read, so it does
      // not trigger clear-on-read or the semaphore.
      value = (held_[aligned / 4] & ~mask) | ((value << shift) & mask);
    }
    WriteRegister(aligned, value);
  }

  void Reset() override { PowerOn(); }

  bool InFlashWindow(uint64_t offset) const {
    return device_.chipsetFlash != nullptr && device_.board.flashInRegisters &&
           offset >= kFlashWindow && offset < kFlashWindow + GeldaChipsetFlash::kWindowBytes;
  }

  // The values a reset restores; the device's own registers come back too.
  void PowerOn() {
    // The defaults go back first: the receive address and the behaviours' own values are written
    // on top and would be lost in the other order. State kept outside held_, such as the
    // interconnect words, survives a reset.
    held_ = defaults_;
    serialStartNs_ = device_.registers().clock().NowNs();
    device_.LoadReceiveAddress();
    // With the last seen state down, the first ICR read after a reset reports a link change if the
    // link is up.
    lastIcrLink_ = false;
    for (const auto& behaviour : device_.behaviours) behaviour->PowerOn();
  }

  // These two skip the behaviours, so a behaviour can call them from its own Read or Write without
  // being asked again.
  uint32_t CommonRead(uint32_t offset) { return ReadRegister(offset, false); }
  void CommonWrite(uint32_t offset, uint32_t value) { WriteRegister(offset, value, false); }

  uint32_t Get(uint32_t offset) const { return held_[offset / 4]; }
  void Set(uint32_t offset, uint32_t value) { held_[offset / 4] = value; }
  // Changes the current value as well, so a default set between resets takes effect at once.
  void SetDefault(uint32_t offset, uint32_t value) {
    defaults_[offset / 4] = value;
    held_[offset / 4] = value;
  }

  // Nothing is scheduled for negotiation; completion is worked out on each call from the start
  // time. With serialAutonegUs at 2000 it is done 2,000,000 ns after the last start, provided
  // negotiation is enabled and link reset is released.
  bool SerialAutonegDone() const {
    if (device_.serialPartner != SerialPartner::kNegotiates) return false;
    if ((Get(kTxcw) & kTxcwAutoNeg) == 0 || (Get(kCtrl) & kCtrlLinkReset) != 0) return false;
    return device_.registers().clock().NowNs() - serialStartNs_ >= device_.serialAutonegUs * 1000;
  }

  // A forced link comes up at once with either kind of sending partner, but needs negotiation
  // turned off in TXCW. A kForced partner never completes negotiation, so forcing is the only way
  // up with it.
  bool SerialLinkUp() const {
    if (device_.serialPartner == SerialPartner::kNothing) return false;
    bool forced = (Get(kCtrl) & kCtrlSetLinkUp) != 0 && (Get(kTxcw) & kTxcwAutoNeg) == 0;
    return forced || SerialAutonegDone();
  }

 private:
  VirtualClock& Clock() const { return device_.registers().clock(); }

  uint32_t Status() const {
    // The PCI function number lands in bits 2-3, so function 1 contributes 0x4.
    uint32_t status = (device_.board.address.function & 3u) << 2;
    status |= device_.board.statusBusBits & 0xF800;
    // Requests read as pending while the disable bit is clear, and for masterIdleUs after it is
    // set; a driver polling bit 19 therefore sees it fall late.
    if ((Get(kCtrl) & kCtrlMasterDisable) == 0 || Clock().NowNs() < masterIdleAtNs_) {
      status |= 1u << 19;
    }
    if (device_.board.media == GeldaMedia::kCopper) {
      if (device_.phy == nullptr) return status;
      PhyLinkState link = device_.phy->Link();
      if (!link.up) return status;
      status |= 1u << 1;
      if (link.fullDuplex) status |= 1u << 0;
      // 10 Mb/s sets neither speed bit, so a full-duplex 10 Mb/s link adds only 0x3.
      if (link.speed == 1000) {
        status |= 1u << 7;
      } else if (link.speed == 100) {
        status |= 1u << 6;
      }
      return status;
    }
    if (SerialLinkUp()) status |= 0x83;  // 1000 Mb/s, full duplex, link
    return status;
  }

  uint32_t Eecd() {
    uint32_t value = Get(kEecd) & (kEecdPins | kEecdRequest | kEecdFlashWrites);
    // The grant is polled only while a request stands, so reading EECD without one does not
    // advance the arbitration.
    if (device_.eecdGrant.Requested() && device_.eecdGrant.Poll()) value |= kEecdGrant;
    // The data line reads high unless a part drives it low.
    bool out = true;
    if (device_.microwire != nullptr) out = device_.microwire->DataOut();
    if (device_.spi != nullptr) out = device_.spi->DataOut();
    if (out) value |= kEecdDataOut;
    value |= kEecdPresent | device_.board.eecdStraps;
    // Comes after the straps are merged, so a cleared eecdPresent wins even if the straps contain
    // bit 8.
    if (!device_.eecdPresent) value &= ~kEecdPresent;
    if (device_.eecdSizeCheck) value |= 1u << 13;
    if (device_.chipsetFlash != nullptr && device_.board.eecBank) {
      value |= kEecdBit9;
      // Bit 22 is set for bank 1 only; bank 0 and no valid bank at all read the same here.
      if (device_.ValidChipsetBank() == 1) value |= 1u << 22;
    }
    // The automatic NVM read runs after a device reset: not done during it.
    if ((device_.board.autoReadDone && !resetting_) || device_.board.eecdSizeStrap) {
      value |= kEecdBit9;
    }
    return value;
  }

  // Pin levels reach the NVM part only under a grant, unless the board needs none. Without one,
  // clock and data are held low and the part stays deselected, so stray writes clock nothing in.
  void DrivePins(uint32_t eecd) {
    bool granted = !device_.board.eecdGrant || device_.eecdGrant.Granted();
    bool sk = granted && (eecd & 0x1) != 0;
    bool cs = granted && (eecd & 0x2) != 0;
    bool di = granted && (eecd & 0x4) != 0;
    if (device_.microwire != nullptr) device_.microwire->SetLines(cs, sk, di);
    // The SPI part's select is active low: an ungranted interface leaves it
    // deselected.
    if (device_.spi != nullptr) device_.spi->SetLines(granted ? cs : true, sk, di);
  }

  uint32_t Mdic() {
    MdioRegisterEngine& engine = device_.mdic;
    // Before the first transaction the register reads ready, so a driver that waits for bit 28
    // before starting is not held up.
    if (!mdicStarted_) return Get(kMdic) | (1u << 28);
    bool ready = engine.Ready();
    uint32_t value = (Get(kMdic) & 0x0C000000) | engine.Phy() << 21 | engine.Register() << 16;
    // Data and error appear only together with ready. A register listed as failing still returns
    // the engine's data, with bit 30 set beside it.
    if (ready) {
      value |= 1u << 28;
      const std::set<unsigned>& failing =
          mdicWrite_ ? device_.mdicFailingWrites : device_.mdicFailingReads;
      if (engine.Error() || failing.count(engine.Register()) != 0) value |= 1u << 30;
      value |= engine.Data();
    }
    return value;
  }

  // Bits 26-27 choose the operation: 1 writes, 2 reads, and anything else starts nothing. For
  // example 0x04201140 gives operation 1, PHY 1, register 0, and so writes 0x1140 there.
  void StartMdic(uint32_t value) {
    uint32_t op = (value >> 26) & 3;
    if (op != 1 && op != 2) return;
    mdicStarted_ = true;
    mdicWrite_ = op == 1;
    device_.mdic.Start(op == 1 ? MdioOp::kWrite22 : MdioOp::kRead22, (value >> 21) & 31,
                       (value >> 16) & 31, static_cast<uint16_t>(value));
  }

  uint32_t I2c() {
    uint32_t value = Get(kI2ccmd);
    if (device_.i2cNeverReady) return value & ~(1u << 29);
    // Each read uses up one not-ready poll. With i2cReadyPolls at 1, the first read after a
    // command lacks bit 29 and the second has it.
    if (i2cPollsLeft_ > 0) {
      --i2cPollsLeft_;
      return value & ~(1u << 29);
    }
    return value | (1u << 29);
  }

  // The transfer is carried out at once and its result stored; only the ready bit is delayed, by
  // the poll count set at the end. The result keeps the command's upper half, without ready and
  // error, above the data.
  void StartI2c(uint32_t value) {
    bool read = (value & (1u << 27)) != 0;
    uint32_t result = value & 0xFFFF0000 & ~((1u << 29) | (1u << 31));
    bool failed = device_.i2cError;
    uint16_t data = static_cast<uint16_t>(value);
    // With both on the bus, an SFP byte has no PHY address (bits 24-26)
    // unless no PHY answers there.
    unsigned phyField = (value >> 24) & 7;
    bool toSfp = device_.sfpOnI2c && (phyField == 0 || device_.i2cPhys.count(phyField) == 0);
    if (toSfp) {
      // The byte address takes bits 16-24 and so shares bit 24 with the PHY field: address 0x100
      // looks like PHY 1 and reaches the module only if no PHY is registered there.
      uint32_t address = (value >> 16) & 0x1FF;
      if (!device_.sfp.present) {
        failed = true;
      } else if (read) {
        // The addressed byte comes in the low half and its pair in the high half: address 4
        // returns bytes 4 and 5, address 5 returns bytes 5 and 4.
        data =
            static_cast<uint16_t>(device_.sfp.Byte(address) | device_.sfp.Byte(address ^ 1) << 8);
      } else {
        device_.sfp.SetByte(address, static_cast<uint8_t>(value));
        device_.sfp.SetByte(address ^ 1, static_cast<uint8_t>(value >> 8));
      }
    } else {
      unsigned phy = (value >> 24) & 7;
      unsigned reg = (value >> 16) & 0xFF;
      auto it = device_.i2cPhys.find(phy);
      if (it == device_.i2cPhys.end() || it->second == nullptr) {
        failed = true;
      } else if (read) {
        uint16_t v = 0xFFFF;
        failed = failed || !it->second->Read22(reg, &v);
        // PHY data crosses this bus with its bytes exchanged, so a stored 0x1140 appears as
        // 0x4011; the write path undoes the same exchange.
        data = Swap(v);
      } else {
        failed = failed || !it->second->Write22(reg, Swap(data));
      }
    }
    result |= data;
    if (failed) result |= 1u << 31;
    Set(kI2ccmd, result);
    i2cPollsLeft_ = device_.i2cReadyPolls;
  }

  // The first behaviour that accepts the offset ends the lookup, so none of the common side
  // effects below happen for it.
  uint32_t ReadRegister(uint32_t offset, bool withBehaviours = true) {
    if (withBehaviours) {
      for (const auto& behaviour : device_.behaviours) {
        uint32_t value = 0;
        if (behaviour->Read(offset, &value)) return value;
      }
    }
    switch (offset) {
      case kCtrl:
      case kCtrlAlias: {
        uint32_t ctrl = Get(kCtrl);
        if (device_.board.media == GeldaMedia::kFiber) {
          // On fibre the signal-detect bit follows the partner at the time of the read, whatever
          // software last wrote there.
          ctrl &= ~kCtrlSignalDetect;
          if (device_.serialPartner != SerialPartner::kNothing) ctrl |= kCtrlSignalDetect;
        }
        return ctrl;
      }
      case kStatus:
        return Status();
      case kEecd:
        return Eecd();
      case kEerd: {
        uint32_t value = device_.eerd.ReadRegister();
        // Masking bit 1 hides completion for good, which lets a driver's timeout path be
        // exercised.
        return device_.eerdNeverDone ? value & ~0x2u : value;
      }
      case kEewr:
        // Writes to this register are plain storage, so its done bit always reads set.
        return Get(kEewr) | 0x2;
      case kMdic:
        return Mdic();
      case kMphyControl: {
        uint32_t value = Get(kMphyControl);
        if (device_.mphyLocked) value |= 1u << 31;
        if (device_.mphyBusyReads > 0) {
          // Counts down by reads, not by time: a value of 3 makes the next three reads show busy.
          --device_.mphyBusyReads;
          value |= 1u << 16;
        }
        return value;
      }
      case kMphyData: {
        auto it = device_.mphy.find(Get(kMphyControl) & 0xFFFF);
        return it == device_.mphy.end() ? 0 : it->second;
      }
      // The link cause is found by comparing the link now with the link at the previous read. A
      // link that drops and returns between two reads therefore leaves no trace.
      case kIcr: {
        bool link = device_.LinkUp();
        uint32_t value = Get(kIcr);
        if (link != lastIcrLink_) value |= 1u << 2;
        lastIcrLink_ = link;
        Set(kIcr, 0);
        return value;
      }
      case kImc:
        return 0;
      case kRxcw: {
        if (device_.board.media == GeldaMedia::kCopper) return Get(kRxcw);
        uint32_t value = 0;
        if (device_.serialPartner != SerialPartner::kNothing) value |= 1u << 30;
        // Bit 29 marks a partner still negotiating; it goes away once negotiation is done.
        if (device_.serialPartner == SerialPartner::kNegotiates && !SerialAutonegDone()) {
          value |= 1u << 29;
        }
        if (device_.serialInvalidCodewords) value |= 1u << 27;
        return value;
      }
      case kExtConfigControl:
        return Get(kExtConfigControl) | (device_.firmwareHoldsSoftwareFlag ? 0x20u : 0u);
      case kI2ccmd:
        return I2c();
      case kPcsLinkStatus:
        return Get(kPcsLinkStatus) | (SerialAutonegDone() ? 1u << 16 : 0u) |
               (SerialLinkUp() ? 1u : 0u);
      case kPcsPartnerAbility:
        return device_.serialPartner == SerialPartner::kNegotiates ? device_.serialPartnerPause : 0;
      case kFwsm:
        return Get(kFwsm) | (patching_ ? 1u : 0u);
      case kSwsm: {
        uint32_t value = Get(kSwsm) | (device_.firmwareHoldsSmbi ? 1u : 0u);
        // A read that finds the bit clear takes it.
        if ((value & 1u) == 0) Set(kSwsm, Get(kSwsm) | 1u);
        // Returns the copy made before the bit was taken: the first reader gets 0 and owns the
        // semaphore, later readers get 1 until a write clears bit 0.
        return value;
      }
      default:
        break;
    }
    if (offset >= kCountersFirst && offset <= kCountersLast) {
      uint32_t value = Get(offset);
      Set(offset, 0);
      return value;
    }
    return Get(offset);
  }

  void WriteRegister(uint32_t offset, uint32_t value, bool withBehaviours = true) {
    if (withBehaviours) {
      for (const auto& behaviour : device_.behaviours) {
        if (behaviour->Write(offset, value)) return;
      }
    }
    switch (offset) {
      case kCtrl:
      case kCtrlAlias:
        WriteCtrl(value);
        return;
      case kStatus:
        return;
      case kEecd:
        // The request is passed on before the pins are driven, because DrivePins() looks at the
        // grant.
        device_.eecdGrant.SetRequest((value & kEecdRequest) != 0);
        Set(kEecd, value & (kEecdPins | kEecdRequest | kEecdFlashWrites));
        DrivePins(value);
        return;
      case kEerd:
        device_.eerd.WriteRegister(value);
        return;
      case kCtrlExt:
        // Bit 13 acts as a trigger and is not stored, so it reads back clear.
        Set(kCtrlExt, value & ~(1u << 13));
        if ((value & (1u << 13)) != 0) device_.LoadReceiveAddress();
        return;
      case kMdic:
        Set(kMdic, value);
        StartMdic(value);
        return;
      case kMphyControl:
        // Bit 30 opens a locked window; writing bit 31 locks it again.
        if ((value & (1u << 30)) != 0) device_.mphyLocked = false;
        // Tested last, so a write with both bits set leaves the window locked.
        if ((value & (1u << 31)) != 0) device_.mphyLocked = true;
        // Busy and locked are not stored, since reads add them from the device's own state.
        Set(kMphyControl, value & ~((1u << 16) | (1u << 31)));
        return;
      case kMphyData:
        device_.mphy[Get(kMphyControl) & 0xFFFF] = value;
        return;
      case kInterconnect: {
        // Bits 16-20 pick one of 32 registers and bit 21 asks for a read. Writing 0x00230000
        // selects register 3 and places its word in the low half for the next read.
        unsigned reg = (value >> 16) & 0x1F;
        if ((value & 0x200000) != 0) {
          Set(kInterconnect, (value & 0xFFFF0000) | interconnect_[reg]);
        } else {
          interconnect_[reg] = static_cast<uint16_t>(value);
          Set(kInterconnect, value);
        }
        return;
      }
      case kIcr:
        // Writing a one clears that cause; zeros leave theirs alone.
        Set(kIcr, Get(kIcr) & ~value);
        return;
      case kIms:
        Set(kIms, Get(kIms) | value);
        return;
      case kImc:
        // IMC holds nothing itself: ones written here clear bits in IMS, where ones written set
        // them.
        Set(kIms, Get(kIms) & ~value);
        return;
      case kTxcw:
        // Only turning negotiation on restarts its timer; rewriting TXCW with the bit already set
        // does not delay a link in progress.
        if ((value & kTxcwAutoNeg) != 0 && (Get(kTxcw) & kTxcwAutoNeg) == 0) {
          serialStartNs_ = Clock().NowNs();
        }
        Set(kTxcw, value);
        return;
      case kRxcw:
        return;
      case kExtConfigControl:
        // While firmware holds the flag a write cannot change the stored bit 5. If software writes
        // 0x20 then, the bit reads 0 once firmware lets go, and software has to ask again.
        Set(kExtConfigControl, device_.firmwareHoldsSoftwareFlag
                                   ? (value & ~0x20u) | (Get(kExtConfigControl) & 0x20u)
                                   : value);
        return;
      case kI2ccmd:
        StartI2c(value);
        return;
      case kPatchTrigger:
        Set(kPatchTrigger, value);
        // The trigger counts only with SWSM bit 2 already set, and is ignored while a patch is
        // running.
        if (value == 0xC0 && (Get(kSwsm) & 0x4) != 0 && !patching_) StartPatch();
        return;
      case kSwsm: {
        uint32_t kept = value & ~3u;
        kept |= value & 1u;
        // A refused SWESMBI is silently dropped, so software learns whether it got the bit by
        // reading it back. Bit 2, the patch request, is stored with the rest.
        if ((value & 2u) != 0 && !device_.firmwareHoldsSwesmbi) kept |= 2u;
        Set(kSwsm, kept);
        return;
      }
      default:
        break;
    }
    // The statistics range ignores writes; only reading changes a counter.
    if (offset >= kCountersFirst && offset <= kCountersLast) return;
    Set(offset, value);
  }

  void StartPatch() {
    patching_ = true;
    ++device_.patchRuns;
    // Leaving here keeps patching_ set, so FWSM bit 0 stays up and no later trigger starts another
    // run; a device reset does not clear it.
    if (device_.patchNever) return;
    device_.registers().After(device_.patchUs, [this] {
      EepromWords& nvm = device_.nvm;
      // A part too small to hold word 0xF8 skips the copy, yet still finishes: the request bit and
      // the busy bit drop either way.
      if (nvm.Size() > 0x3F && nvm.Size() > 0xF8 && nvm.words[0xF8] == 0x200) {
        nvm.words[0x12] = nvm.words[0x3F];
      }
      Set(kSwsm, Get(kSwsm) & ~0x4u);
      patching_ = false;
    });
  }

  void WriteCtrl(uint32_t value) {
    // The actions below react to bits that change, so the old value has to be taken before CTRL is
    // stored. Holding bit 31 set over several writes counts as one PHY reset.
    uint32_t before = Get(kCtrl);
    if ((before & kCtrlLinkReset) != 0 && (value & kCtrlLinkReset) == 0) {
      serialStartNs_ = Clock().NowNs();
    }
    if ((value & kCtrlMasterDisable) != 0 && (before & kCtrlMasterDisable) == 0) {
      masterIdleAtNs_ = Clock().NowNs() + device_.masterIdleUs * 1000;
    }
    if ((value & kCtrlPhyReset) != 0 && (before & kCtrlPhyReset) == 0) {
      ++device_.phyResets;
      if (device_.phy != nullptr) device_.phy->HardReset();
    }
    Set(kCtrl, value & ~kCtrlReset);
    // A second reset request during a running one is ignored, so deviceResets counts resets that
    // really started.
    if ((value & kCtrlReset) != 0 && !resetting_) {
      resetting_ = true;
      ++device_.deviceResets;
      Set(kCtrl, Get(kCtrl) | kCtrlReset);
      device_.registers().After(device_.resetUs, [this] {
        // The flag drops together with the return to power-on values, so EECD bit 9 reports the
        // automatic read done from this moment. Restoring the defaults also removes the reset bit
        // from CTRL.
        resetting_ = false;
        PowerOn();
      });
    }
  }

  GeldaDevice& device_;
  std::vector<uint32_t> held_;
  std::vector<uint32_t> defaults_;
  uint16_t interconnect_[32] = {};
  bool mdicStarted_ = false;
  bool mdicWrite_ = false;
  uint32_t i2cPollsLeft_ = 0;
  bool lastIcrLink_ = false;
  bool resetting_ = false;
  bool patching_ = false;
  // Virtual time at which negotiation last began: a reset, the release of link reset, or
  // negotiation being switched on.
  uint64_t serialStartNs_ = 0;
  uint64_t masterIdleAtNs_ = 0;
};

// An empty image gives a 64-word part. nvm and mdio are declared before eerd and mdic, so they
// exist when those are built from them. Everything that uses registers() must follow
// AddNicFunction(), as it goes through the function pointer.
GeldaDevice::GeldaDevice(EmulatedPlatform& platform, const GeldaBoard& s)
    : board(s),
      nvm(s.nvm.empty() ? 64 : static_cast<uint32_t>(s.nvm.size())),
      eerd(platform.clock, nvm, false),
      mdic(platform.clock, mdio) {
  if (!board.nvm.empty()) nvm.words = board.nvm;
  NicFunctionSettings function_spec;
  function_spec.address = board.address;
  function_spec.vendor = kGeldaVendorId;
  function_spec.device = board.deviceId;
  function_spec.subsystemVendor = board.subsystemVendor;
  function_spec.subsystem = board.subsystem;
  function_spec.revision = board.revision;
  function_spec.multiFunction = board.multiFunction;
  function_spec.memoryBase = board.memoryBase;
  function_spec.memorySize = board.registerWindowBytes;
  function_spec.memory32 = board.memory32;
  function_spec.ioSize = board.ioSize;
  function_spec.ioBase = board.ioBase;
  if (board.chipset) {
    chipsetFlash = std::make_shared<GeldaChipsetFlash>(platform, board.gbeBase, board.gbeSize,
                                                       board.flashInRegisters);
    if (!board.flashInRegisters) {
      function_spec.secondModel = chipsetFlash;
      function_spec.secondSize = 0x1000;
    }
    // The image in its bank, the other bank erased.
    for (uint32_t i = 0; i < board.gbeSize; ++i) chipsetFlash->SetByte(i, 0xFF);
    // The region holds two banks of 16-bit words, hence gbeSize / 4 words each: 0x2000 bytes give
    // 2048. Words past the end of the bank are not copied.
    for (uint32_t w = 0; w < board.nvm.size() && w < board.gbeSize / 4; ++w) {
      chipsetFlash->SetBankWord(board.nvmBank, w, board.nvm[w]);
    }
  }
  if (board.onboardFlashSectorErase != 0) {
    onboardFlash =
        std::make_shared<GeldaOnboardFlash>(board.onboardFlashBytes, board.onboardFlashSectorErase);
    function_spec.secondModel = onboardFlash;
    function_spec.secondSize = board.onboardFlashBytes;
  }
  if (board.csrWindow) {
    function_spec.csrAddressOffset = 38 * 4;
    function_spec.csrDataOffset = 39 * 4;
    function_spec.csrEnableMask = 0x80000000;
  }
  if (board.sriov) {
    function_spec.memory32 = true;
    // The base must be known here because BAR 1 is placed at a fixed distance from it.
    if (function_spec.memoryBase == 0) function_spec.memoryBase = ExtraMemoryBarBase(board.address);
  }
  function = AddNicFunction(platform, function_spec);
  if (board.sriov) {
    // BAR 1: the memory the VFs' windows are carved from.
    uint32_t vfMemory = static_cast<uint32_t>(function->MemoryBase()) + kGeldaVfMemoryOffset;
    function->SetBar(1, vfMemory, kGeldaVfMemoryBytes);
    // Only address bits above the size are writable in BAR 1, so writing all ones and reading back
    // reveals the size.
    function->SetWritable(0x14, 4, ~(kGeldaVfMemoryBytes - 1));
  }
  if (board.chipset) {
    // Replaces only the two power-state bits of the dword and keeps the rest as the function set
    // it up.
    function->Set32(51 * 4, (function->Get32(51 * 4) & ~3u) | (board.powerState & 3));
  }

  if (board.nvmKind == GeldaNvmKind::kMicrowire) {
    microwire = std::make_unique<MicrowireEeprom>(platform.clock, nvm, board.nvmAddressBits);
  } else {
    spi =
        std::make_unique<SpiEeprom>(platform.clock, nvm, board.nvmAddressBits, board.spiPageBytes);
  }
  eerd.doneNs = 10000;

  // A copper board gets a PHY if it has an identifier or phyAnswers is set. Other media get one
  // only with identifier 0 and phyAnswers, and it is not gigabit; with a non-zero identifier they
  // get none.
  if (board.phyId != 0 || board.phyAnswers) {
    if (board.media == GeldaMedia::kCopper || board.phyId == 0) {
      phy = std::make_shared<Clause22Phy>(platform.clock, board.phyId);
      phy->gigabit = board.media == GeldaMedia::kCopper;
      // The m88-style vendor registers: 17 the resolved status, 30 the
      // register that 29 selects.
      phy->readHook = [this](Clause22Phy& p, unsigned page, unsigned reg, uint16_t* value) {
        (void)page;
        // A 1000 Mb/s full-duplex link with cable index 1 and the other knobs off reads 0xAC80:
        // 0x8000 speed, 0x2000 duplex, 0x0C00 for bits 10-11 and 0x0080 for the index.
        if (reg == 17 && board.phyId != 0) {
          PhyLinkState link = p.Link();
          uint16_t v = 0;
          if (link.up) {
            v |= 1u << 10 | 1u << 11;
            if (link.speed == 1000) v |= 0x8000;
            if (link.speed == 100) v |= 0x4000;
            if (link.fullDuplex) v |= 1u << 13;
          }
          v |= static_cast<uint16_t>((phyCableIndex & 7) << 7);
          if (phyMdix) v |= 1u << 6;
          if (phyDownshift) v |= 1u << 5;
          if (phyPolarityReversed) v |= 1u << 1;
          *value = v;
          return true;
        }
        // An index that was never written reads 0, since the map creates the entry on lookup.
        if (reg == 30) {
          *value = phyIndexed[p.Stored(29)];
          return true;
        }
        return false;
      };
      phy->writeHook = [this](Clause22Phy& p, unsigned page, unsigned reg, uint16_t value) {
        (void)page;
        // The software reset of this PHY commits the control bits written
        // with it (speed, duplex, negotiation) rather than restoring the
        // power-on values.
        if (reg == 0 && (value & 0x8000) != 0 && board.phyId != 0) {
          ++phySoftResets;
          // Bit 15 is removed before the nested write, so the reset branch cannot match it again.
          // Bit 9 restarts negotiation: 0x9140 is stored through 0x1340.
          p.Write22(0, static_cast<uint16_t>((value & ~0x8000u) | 0x0200));
          return true;
        }
        if (reg == 30) {
          phyIndexed[p.Stored(29)] = value;
          return true;
        }
        // Claims writes to the status register so that they change nothing.
        return reg == 17 && board.phyId != 0;
      };
      mdio.Attach(board.phyAddress, phy);
    }
  }

  block_ = std::make_shared<GeldaRegisters>(*this);
  registers().Add(0, kGeldaRegisterBytes, block_, "gelda");
  // The defaults have to be in place before PowerOn() at the end, which copies them into the live
  // registers, loads the receive address and starts the behaviours added in between.
  block_->SetDefault(kLedControl, board.ledDefault);
  block_->SetDefault(kPba, board.pbaDefault);
  block_->SetDefault(kCtrl, board.media == GeldaMedia::kCopper ? 0x00000040 : 0);
  AttachGeldaGeneration(*this);
  if (onboardFlash != nullptr) AttachGeldaOnboardFlash(*this, onboardFlash);
  // Banks of gbeSize / 4 words: ((bits 1-5) + 1) KiB words.
  if (board.chipset && board.flashInRegisters) {
    // With gbeSize 0x2000 a bank is 2 KiB words, so the field is 1 and the register reads 0x2.
    block_->SetDefault(kStrap, ((board.gbeSize / 4 / 1024 - 1) & 0x1F) << 1);
  }
  block_->PowerOn();
}

GeldaDevice::~GeldaDevice() = default;

uint32_t GeldaDevice::Peek(uint32_t offset) const { return block_->Get(offset & ~3u); }

void GeldaDevice::Poke(uint32_t offset, uint32_t value) { block_->Set(offset & ~3u, value); }

// Bank 0 is tried first and wins when both signatures are valid.
int GeldaDevice::ValidChipsetBank() const {
  if (chipsetFlash == nullptr) return -1;
  for (unsigned bank = 0; bank < 2; ++bank) {
    if ((chipsetFlash->BankWord(bank, 0x13) & 0xC000) == 0x8000) return static_cast<int>(bank);
  }
  return -1;
}

uint32_t GeldaDevice::CommonRead(uint32_t offset) { return block_->CommonRead(offset & ~3u); }

void GeldaDevice::CommonWrite(uint32_t offset, uint32_t value) {
  block_->CommonWrite(offset & ~3u, value);
}

void GeldaDevice::SetDefault(uint32_t offset, uint32_t value) {
  block_->SetDefault(offset & ~3u, value);
}

bool GeldaDevice::LinkUp() const {
  if (board.media == GeldaMedia::kCopper) return phy != nullptr && phy->Link().up;
  return block_->SerialLinkUp();
}

void GeldaDevice::LoadReceiveAddress() {
  uint16_t word[3];
  // Words beyond a short NVM read as erased, 0xFFFF.
  for (uint32_t i = 0; i < 3; ++i) word[i] = i < nvm.Size() ? nvm.words[i] : 0xFFFF;
  // A second port answers with bit 0 of the address's last byte flipped.
  if ((board.address.function & 1) != 0) word[2] ^= 0x0100;
  // Words 0x1100, 0x3322, 0x5544 give 0x33221100 here and 0x80005544 in the next register, the
  // address 00:11:22:33:44:55. On function 1 the last byte becomes 54.
  block_->Set(board.receiveAddressBase, static_cast<uint32_t>(word[1]) << 16 | word[0]);
  block_->Set(board.receiveAddressBase + 4, word[2] | 0x80000000u);
}

std::shared_ptr<GeldaDevice> AddGeldaDevice(EmulatedPlatform& platform, const GeldaBoard& board) {
  // The models are attached to a fully built device, as they are handed a reference to it.
  auto device = std::make_shared<GeldaDevice>(platform, board);
  AttachGeldaDmaModel(*device, platform);
  AttachGeldaTimesyncModel(*device, platform);
  if (board.sriov) device->vfs = AttachGeldaVfs(platform, *device);
  char name[32];
  // Bus and device are in hexadecimal, so a controller at device 0x19 on bus 0 is registered as
  // gelda:00:19.0.
  snprintf(name, sizeof(name), "gelda:%02x:%02x.%x", board.address.bus, board.address.device,
           board.address.function);
  platform.SetComponent(name, device);
  return device;
}

}  // namespace emu
