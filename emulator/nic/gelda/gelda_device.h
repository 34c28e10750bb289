// An emulated controller of family Gelda: its PCI function and the register
// file behind its memory BAR, its I/O BAR and its configuration window.
//
// The function (built with AddNicFunction): BAR0 a 128 KiB register window,
// an I/O BAR of 8 ports (address register at +0, data at +4, onto the same
// register file), the command register's decoding, the header's
// multi-function bit, revision and subsystem ids, the power-management
// control dword 51, and on the boards that have it the CSR window in
// configuration dwords 38 (address, bit 31 enables) and 39 (data).
//
// The register file is storage by default; the registers below behave:
//   0x0000 CTRL (and its alias 0x0004): bit 26 resets the device (it reads 1
//     for resetUs, then every register takes its power-on value, the 0xF00
//     flag included, and RAR0 is loaded from NVM words 0-2 with bit 0 of the
//     last byte flipped on a second port); bit 31 resets the PHY; bit 19
//     reads the fibre's signal detect; bit 2 lets the bus-master-pending
//     status fall after masterIdleUs.
//   0x0008 STATUS: link, speed and duplex from the PHY or the serial link,
//     the LAN function from the PCI function number, PCI-X bits 11-15 from
//     the board, bit 19 bus master requests pending.
//   0x0010 EECD: the EEPROM pins (clock, select, data in; data out read
//     back) behind request (bit 6) and grant (bit 7); bit 8 present, bit 9
//     the size strap (or, on boards with autoReadDone, automatic read done, which
//     reads clear while a device reset runs).
//   0x0014 EERD: start, done after a virtual delay, data in bits 16-31.
//   0x0018 CTRL_EXT: bit 13 reloads RAR0 from the NVM.
//   0x0020 MDIC: the MDIO engine onto the PHYs at their addresses (the
//     copper PHY's software reset commits the control bits written with it).
//   0x0024 / 0x0E10 the MPHY window: busy (bit 16) and locked (bit 31, set
//     by writing it, cleared by writing bit 30).
//   0x0034 the interconnect registers (32 of 16 bits).
//   0x00C0 ICR: clear on read; bit 2 when the link changed.
//   0x00D0 IMS / 0x00D8 IMC: the interrupt mask.
//   0x0180 RXCW: from the serial link partner (bits 27, 29, 30).
//   0x0F00 EXTCNF_CTRL: bit 5 the software flag, which firmware may hold.
//   0x1028 I2CCMD: an I2C PHY (addresses 1-7, data byte-swapped) or an SFP
//     EEPROM (512 bytes; a byte read brings the word's other byte along).
//   0x4000-0x4138 statistics: clear on read.
//   0x420C / 0x421C the PCS status and partner ability.
//   0x5820 MANC: storage (bit 18 blocks PHY resets).
//   0x5B50 SWSM: SMBI taken by a read that finds it clear; SWESMBI sticks
//     unless firmware holds it.
// Stuck bits and registers that read all ones are the function's register
// faults (registers().faults, as for every family).
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emulator/nic/common/eeprom_words.h"
#include "emulator/nic/common/mdio.h"
#include "emulator/nic/common/microwire_eeprom.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/common/phy_clause22.h"
#include "emulator/nic/common/request_grant.h"
#include "emulator/nic/common/sfp_eeprom.h"
#include "emulator/nic/common/spi_eeprom.h"
#include "emulator/nic/gelda/gelda_chipset_flash.h"
#include "emulator/nic/gelda/gelda_generation.h"

namespace emu {

constexpr uint16_t kGeldaVendorId = 0x7A1E;  // the library maker's PCI vendor id
constexpr uint32_t kGeldaRegisterBytes = 0x20000;

enum class GeldaMedia { kCopper, kFiber, kSerdes };
enum class GeldaNvmKind { kMicrowire, kSpi };
// What the partner of a fibre or SerDes link sends.
enum class SerialPartner { kNegotiates, kForced, kNothing };

struct GeldaBoard {
  std::string name;  // the preset's name
  PciAddress address = {0, 2, 0, 0};
  uint16_t deviceId = 0x100E;
  uint16_t subsystemVendor = kGeldaVendorId;
  uint16_t subsystem = 0x0001;
  uint8_t revision = 2;
  bool multiFunction = false;
  GeldaMedia media = GeldaMedia::kCopper;

  // The PHY: identifier (0: no copper PHY) and MDIO address. A PHY with
  // identifier 0 that answers (the SerDes control registers) is kept with
  // phyAnswers.
  uint32_t phyId = 0x01410C20;
  unsigned phyAddress = 1;
  bool phyAnswers = true;

  GeldaNvmKind nvmKind = GeldaNvmKind::kMicrowire;
  unsigned nvmAddressBits = 6;  // Microwire 6 or 8, SPI 8 or 16
  uint32_t spiPageBytes = 32;
  std::vector<uint16_t> nvm;   // the image; its size is the part's
  bool eecdSizeStrap = false;  // EECD bit 9
  bool autoReadDone = false;   // EECD bit 9 means automatic read done instead

  uint16_t ioSize = 8;  // 0: no I/O BAR
  uint16_t ioBase = 0;  // 0: one picked from the location
  uint64_t memoryBase = 0;
  // The register BAR: its size (the registers fill its first 128 KiB) and
  // whether it is a 32-bit BAR (memoryBase below 4 GiB, given).
  uint64_t registerWindowBytes = kGeldaRegisterBytes;
  bool memory32 = false;
  uint32_t statusBusBits = 0;  // STATUS bits 11-15 (PCI-X mode, speed, width)
  uint32_t ledDefault = 0x07068302;
  uint32_t pbaDefault = 0x00100030;

  // Configuration-space CSR window (dwords 38 and 39).
  bool csrWindow = false;
  // Virtual functions (gelda_vf_model.h): the SR-IOV capability, a 32-bit
  // register BAR and BAR 1 holding the VFs' memory.
  bool sriov = false;
  uint16_t sriovOffset = 0x160;  // of the SR-IOV capability in extended space

  // The chipset family: no EEPROM; `nvm` is the image in bank 0 of the
  // platform flash's GbE region, seen through the flash-controller window
  // on the flash BAR, or inside the register space at 0xE000 when
  // flashInRegisters (then register 0xC bits 1-5 give the bank size in KiB
  // words minus one). eecBank: EEC bits 8 and 9 read set and bit 22 names
  // the bank whose signature is valid.
  bool chipset = false;
  bool flashInRegisters = false;
  uint32_t gbeBase = 0x1000;
  uint32_t gbeSize = 0x2000;
  unsigned nvmBank = 0;  // the bank the image is placed in
  bool eecBank = false;
  // The chipset parts keep their power state in configuration dword 51
  // (bits 0-1, 0 is D0), where the common function has its express
  // capability's link field.
  unsigned powerState = 0;
  uint32_t eecdStraps = 0;               // EECD bits that read set (NVM kind and size)
  bool eecdGrant = true;                 // false: the pins drive the EEPROM without a grant
  uint32_t receiveAddressBase = 0x5400;  // where the reset loads RAR0
  // The protected onboard flash of ga11 to ga13 on the flash BAR
  // (gelda_onboard_flash.h): its sector-erase opcode, 0 for none.
  uint8_t onboardFlashSectorErase = 0;
  uint32_t onboardFlashBytes = 0x100000;
  // The generation's own registers (gelda_generation.h); the default is the
  // ga04 family's register map above.
  GeldaGeneration generation;
};

class GeldaDevice;
class GeldaOnboardFlash;

// A generation's registers in front of the common ones above. Behaviours
// are asked in order; the first that takes an access answers it.
class GeldaBehaviour {
 public:
  virtual ~GeldaBehaviour() = default;
  virtual bool Read(uint32_t offset, uint32_t* value) {
    (void)offset;
    (void)value;
    return false;
  }
  virtual bool Write(uint32_t offset, uint32_t value) {
    (void)offset;
    (void)value;
    return false;
  }
  // Power-on and every device reset.
  virtual void PowerOn() {}
};

class GeldaRegisters;
class GeldaVfFunctions;

class GeldaDevice {
 public:
  GeldaDevice(EmulatedPlatform& platform, const GeldaBoard& conf);
  ~GeldaDevice();

  GeldaBoard board;
  std::shared_ptr<NicFunction> function;
  RegisterFile& registers() const { return *function->registers; }
  // The register's held value, without side effects or logging.
  uint32_t Peek(uint32_t offset) const;
  void Poke(uint32_t offset, uint32_t value);

  // The virtual functions (null without board.sriov).
  std::shared_ptr<GeldaVfFunctions> vfs;

  // The chipset family's flash-controller window (null on the others).
  std::shared_ptr<GeldaChipsetFlash> chipsetFlash;
  std::shared_ptr<GeldaOnboardFlash> onboardFlash;

  // NVM: the word array, its pin-level part and the read register.
  EepromWords nvm;
  std::unique_ptr<MicrowireEeprom> microwire;
  std::unique_ptr<SpiEeprom> spi;
  EepromWordAccess eerd;
  RequestGrant eecdGrant;
  bool eerdNeverDone = false;

  // Management: the MDIO bus, its engine and the PHY (null without one).
  MdioBus mdio;
  MdioRegisterEngine mdic;
  std::shared_ptr<Clause22Phy> phy;
  // PHY status knobs seen in vendor register 17.
  bool phyMdix = false;
  bool phyDownshift = false;
  bool phyPolarityReversed = false;
  unsigned phyCableIndex = 1;
  // Vendor register 30 of each index that register 29 selects.
  std::map<uint16_t, uint16_t> phyIndexed;

  // I2CCMD: PHYs at I2C addresses and an SFP module; the SFP answers when
  // present, otherwise the PHYs.
  std::map<unsigned, std::shared_ptr<Clause22Phy>> i2cPhys;
  SfpEeprom sfp;
  bool sfpOnI2c = false;
  uint32_t i2cReadyPolls = 1;  // polls that still read not ready
  bool i2cNeverReady = false;
  bool i2cError = false;

  // The MPHY window: reads of 0x24 that still show busy, and its contents.
  uint32_t mphyBusyReads = 0;
  bool mphyLocked = false;
  std::map<uint32_t, uint32_t> mphy;

  // Serial (fibre, SerDes) link.
  SerialPartner serialPartner = SerialPartner::kNegotiates;
  uint64_t serialAutonegUs = 2000;
  bool serialInvalidCodewords = false;
  uint32_t serialPartnerPause = 0x180;  // PCS partner ability bits 7-8

  // EECD bit 8 (present and valid; on the oldest SPI generation also "word
  // 0x12 locked") and bit 13 (the size word is to be checked).
  bool eecdPresent = true;
  bool eecdSizeCheck = false;
  // The firmware that rewrites a locked word 0x12: SWSM bit 2 and 0xC0
  // written to 0x8F00 make it hold FWSM bit 0 for patchUs (forever with
  // patchNever); then, when word 0xF8 points at the patch area (0x200), it
  // copies word 0x3F into word 0x12.
  uint64_t patchUs = 2000;
  bool patchNever = false;
  unsigned patchRuns = 0;

  // Arbitration with firmware.
  bool firmwareHoldsSoftwareFlag = false;
  bool firmwareHoldsSwesmbi = false;
  bool firmwareHoldsSmbi = false;

  uint64_t resetUs = 1000;
  uint64_t masterIdleUs = 100;
  unsigned deviceResets = 0;
  unsigned phyResets = 0;      // pulses of the PHY reset line
  unsigned phySoftResets = 0;  // control writes with the reset bit

  // MDI transactions on these PHY register numbers (0-31) end with the
  // error bit, reads and writes apart; the PHY itself is not reached any
  // differently.
  std::set<unsigned> mdicFailingReads;
  std::set<unsigned> mdicFailingWrites;

  // The chipset NVM bank whose signature reads 10b, or -1.
  int ValidChipsetBank() const;
  // The generation's behaviours, and the first of a kind.
  std::vector<std::shared_ptr<GeldaBehaviour>> behaviours;
  template <class T>
  T* Behaviour() const {
    for (const auto& b : behaviours) {
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    }
    return nullptr;
  }
  // The common registers' answer, past the behaviours (with side effects).
  uint32_t CommonRead(uint32_t offset);
  void CommonWrite(uint32_t offset, uint32_t value);
  // A register's power-on value (also its value now).
  void SetDefault(uint32_t offset, uint32_t value);

  // The PCS and link as the MAC sees them.
  bool LinkUp() const;
  // The NVM words that make RAR0.
  void LoadReceiveAddress();

 private:
  friend class GeldaRegisters;
  std::shared_ptr<GeldaRegisters> block_;
};

// Builds the controller into the platform.
std::shared_ptr<GeldaDevice> AddGeldaDevice(EmulatedPlatform& platform, const GeldaBoard& conf);

}  // namespace emu
