// What a family Quarn controller shows the module's hardware layer beyond
// the admin queue's basics, added onto a QuarnController:
//
// - admin-queue transport faults: the head moves only after a number of
//   polls, the head reads beyond the ring, base low reads back wrong;
// - firmware answers: the version withheld for the first answers, a
//   capability list whose element count exceeds the buffer, receive-control
//   commands answered "try again", PHY registers routed by PHY select (1 the
//   external PHY's MMD registers, 2 an I2C device's byte), the PHY debug
//   mode kept per port (or refused), VSIs handed out and deleted with their
//   SEIDs, messages to VFs, profile writes and lists; every other command
//   the hardware layer sends is recorded with its buffer and answered with a
//   scenario return value;
// - the MDIO engine (0x8818C + 4p command, 0x8819C + 4p data) over one MDIO
//   bus per port, busy after each command for a number of polls or for
//   ever (also when the PHY does not answer);
// - GPIO pin status 0x8817C and pin set 0x88184 (bits 0-4 pin, 6 drive, 5
//   level), pin writes logged;
// - the bit-banged I2C pins of 0x881AC + 4n (bit 8 bit-bang mode; 9/13 and
//   10/11 the clock and data outputs, 14 and 12 the sensed levels) on one
//   open-drain bus per n; the posting read of 0xB612C;
// - the I2C command engine 0x881E0 + 4n (bits 0-15 data, 16-23 register,
//   24-26 device selector: device 0xA0 | selector << 1, 27 read; ready bit
//   29 after a number of polls or never; error bit 31 for a device that is
//   not there) over the pluggable module's EEPROM (0xA0, 0xA2) and the
//   PHY-id NVM (0xA8, 256 bytes) on the buses of the preset;
// - the sideband pair 0xBE708 / 0xBE70C: busy bit 31 for a number of reads
//   or always, error bits 18-19, a register space per destination and port;
// - the free-running timer with an offset (to put it near its wrap);
// - the external PHY of the device id's row in quarn_boards.h: the 10GBASE-T
//   PHY with its flash and the qa07 version registers, the qa08, a clause-22
//   PHY, or the I2C PHY with its EEPROM behind the combined register
//   protocol at 0xBE on the bit-banged bus of the preset.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "emulator/nic/common/eeprom_phy.h"
#include "emulator/nic/common/i2c_bus.h"
#include "emulator/nic/common/i2c_combined.h"
#include "emulator/nic/common/mdio.h"
#include "emulator/nic/common/nvr_phy.h"
#include "emulator/nic/common/phy_clause22.h"
#include "emulator/nic/common/phy_clause45.h"
#include "emulator/nic/common/sfp_eeprom.h"
#include "emulator/nic/quarn/qa08_phy.h"
#include "emulator/nic/quarn/quarn_model.h"

namespace emu {

struct QuarnRecordedCommand {
  AdminQDescriptor desc;  // as sent
  std::vector<uint8_t> buffer;
  bool tools = false;
};

class QuarnHwLayer {
 public:
  // Adds the models onto the controller once; a second call returns the
  // same one.
  static std::shared_ptr<QuarnHwLayer> Install(QuarnController& c);
  static std::shared_ptr<QuarnHwLayer> Of(QuarnController& c);

  explicit QuarnHwLayer(QuarnController& c);
  QuarnController& c;

  // Transport faults of the PF queue (the tools queue alike).
  uint32_t answerAfterPolls = 0;  // head reads that still show the old head
  bool headBeyondRing = false;
  bool baseLowWrong = false;

  // Firmware.
  uint32_t versionWithheld = 0;  // version commands answered with no write-back first
  bool capabilityCountBeyondBuffer = false;
  uint32_t rxCtlTryAgain = 0;  // receive-control commands answered 8 first
  bool refusePhyDebug = false;
  std::vector<uint8_t> phyDebugFlags;  // every PHY debug command's flags, in order
  std::map<uint8_t, bool> phyDebugOn;  // port -> link management off
  std::set<uint16_t> vsis;             // SEIDs of VSIs handed out and not deleted
  uint16_t nextVsiSeid = 0x0300;
  std::vector<QuarnRecordedCommand> vfMessages;     // 0x0802
  std::vector<std::vector<uint8_t>> profileWrites;  // 0x0270 buffers
  std::vector<QuarnRecordedCommand> recorded;       // the commands without an answer of their own
  std::map<uint16_t, uint16_t> retvalFor;           // scenario return values of those, by opcode

  // MDIO.
  MdioBus mdio[4];
  uint32_t mdioBusyPolls = 0;
  bool mdioStuck = false;
  std::vector<uint32_t> mdioCommands;  // command words written, in order

  // GPIO.
  std::vector<uint32_t> pinWrites;  // values written to 0x88184
  uint32_t pinLevels = 0;

  // Bit-banged I2C.
  std::vector<std::unique_ptr<I2cBus>> buses;  // one per parameter register

  // I2C command engine.
  uint32_t i2cReadyPolls = 0;
  bool i2cNeverReady = false;
  std::shared_ptr<SfpEeprom> module;
  int moduleBus = 0;  // -1: no module
  std::vector<uint8_t> phyIdNvm;
  int phyIdNvmBus = 1;                // 1, 3, or -1: absent
  std::vector<uint32_t> i2cCommands;  // command words written, in order

  // Sideband.
  uint32_t sidebandBusyReads = 0;
  bool sidebandBusyAlways = false;
  uint32_t sidebandErrorBits = 0;              // bits 18-19 shown after each command
  std::map<uint32_t, uint32_t> sidebandSpace;  // destination << 20 | port << 16 | offset
  std::vector<std::pair<uint32_t, uint32_t>> sidebandWrites;  // key, value

  uint32_t timerOffsetUs = 0;

  // External PHYs (those of the device; the others stay null).
  std::shared_ptr<Qa08Phy> qa08;
  std::shared_ptr<NvrPhy> tenGig;       // kFlashPhy (with the qa07 registers)
  std::shared_ptr<Clause22Phy> copper;  // kClause22Phy
  std::shared_ptr<EepromPhy> i2cPhy;    // kRetimer
  std::shared_ptr<CombinedRegisterSlave> i2cPhySlave;
  int i2cPhyBus = 0;
  uint8_t phyAddress = 0;  // MDIO address of this port's PHY

  // Puts the PHY of this port at an MDIO address (the select register of
  // the MDIO port follows).
  void SetPhyAddress(uint8_t address);
  // Attaches the I2C PHY to a bit-banged bus and marks that bus I2C mode.
  void PutI2cPhyOnBus(int bus);

 private:
  void InstallTransport();
  void InstallFirmware();
  void InstallBuses();
  void AttachPhys();
  uint32_t I2cEngineWrite(uint32_t bus, uint32_t command);
  bool ModuleByte(int bus, uint8_t device, uint32_t at, uint8_t* byte, bool write, uint8_t value);

  struct QueueHold {
    uint32_t heldHead = 0;
    uint32_t readsLeft = 0;
  };
  QueueHold hold_[2];
  bool phyDebugAllPorts_ = false;
  uint32_t mdioBusyLeft_[4] = {};
  bool mdioFailed_[4] = {};
  uint32_t i2cReadyLeft_[4] = {};
  uint32_t sidebandBusyLeft_ = 0;
  uint32_t sidebandKey_ = 0;
  bool sidebandLatched_ = false;
};

}  // namespace emu
