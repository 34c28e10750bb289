// The Vardo cluster adapter: a two-port card under module 4's own vendor id
// (device 0x0100 or 0x0110), one PCI function per port, each with a 4 KiB
// register window. Both windows reach the one card:
//
//   0x20 / 0x24  EEPROM command (bits 0-15 word, bit 16 read, bit 17 write;
//                the bit stays set while the command runs) and data;
//   0x28 / 0x2C  flash command engine: opcode in bits 24-31, byte address in
//                bits 0-23; bit 0 reads 1 while the engine is busy, bits 1-2
//                read 01b while its FIFO is ready; the data register holds
//                the word to program, the word read (of the address rounded
//                down to a multiple of 4) or the status byte after 0x05;
//                opcodes 0x01 0x02 0x05 0x06 0x0B 0xC7 0xD8 only;
//   0x30         reset and control register (every write logged);
//   0x40 / 0x44  work doorbell and completion-queue doorbell (VardoQueues);
//   0x50 / 0x54  indexed-register address and data port of bank 0,
//   0x58 / 0x5C  those of bank 1;
//   other offsets read back what was written.
//
// Indexed registers (one space for the card): the MDIO frame register
// 0x2084, which only bank 0 reaches (through bank 1 it is plain storage),
// with its frame-done bit 0 in 0x21F0 (write 1 to clear); the control
// queues' context address and ready bits (VardoQueues); per port (P =
// port x 0x200) the units P+0x2000 and P+0x200C, the counters P+0x2100 to
// P+0x2188 (read to clear; the card counts frames and bytes in P+0x2118 /
// P+0x2108 transmitted and P+0x2154 / P+0x2144 received); the SerDes status
// 0x280C / 0x2A0C and latched status 0x2800 / 0x2A00 (low nibble and
// 0x0F0F0000 set while the port's SerDes has link); 0xA0 the set-up state
// (0x80); every other register plain storage.
//
// MDIO: per port a PHY on the card's management bus at the port's address
// (port 0 at 0, port 1 at 1 by default): a ten-gigabit PHY (VardoTenGigPhy)
// for PHY types 3, 4, 8 and 9, a clause-22 one-gigabit PHY with a reset
// bit that clears by itself for types 2 and 5, none for the SerDes type 1.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emulator/nic/common/mdio.h"
#include "emulator/nic/common/nic_faults.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/common/nic_placement.h"
#include "emulator/nic/common/phy_clause22.h"
#include "emulator/nic/common/spi_nor_flash.h"
#include "emulator/nic/vardo/vardo_eeprom_image.h"
#include "emulator/nic/vardo/vardo_phy.h"
#include "emulator/nic/vardo/vardo_queues.h"

namespace emu {

class ScenarioSettings;

constexpr uint32_t kVardoWindowSize = 0x1000;
constexpr uint32_t kVardoFlashSize = 0x100000;

struct VardoFaults {
  // The EEPROM command bits stay set.
  bool eepromStuck = false;
  // Writes of these words never finish (the word keeps its value).
  std::set<uint32_t> eepromReadOnlyWords;
  // Reads of these words never finish (the command bits stay set).
  std::set<uint32_t> eepromUnreadableWords;
  // The MDIO frame-done bit is never set.
  bool mdioSilent = false;
  // Frames to these MMDs (clause 45) never finish.
  std::set<unsigned> mdioSilentMmds;
  // The MDIO status register reads all ones (the card left the bus).
  bool mdioStatusAllOnes = false;
  // The flash engine's busy bit stays set.
  bool flashStuck = false;
  // The flash engine's FIFO bits never read ready.
  bool flashFifoNeverReady = false;
};

struct VardoPortConfig {
  uint8_t phyType = 4;     // as the EEPROM says: 1 SerDes, 2/5 one gigabit, 3/4/8/9 ten gigabit
  uint8_t phyAddress = 0;  // on the card's management bus (the card's default: the port number)
  bool link = true;        // a partner on the wire
  bool echo = true;        // the partner sends every frame back (a loopback plug)
  VardoTenGigPhyConfig tenGig;
  uint64_t oneGigResetNs = 4000000;  // the one-gigabit PHY's reset bit reads 1 this long
};

struct VardoCardConfig {
  VardoCardConfig() { ports[1].phyAddress = 1; }
  PciAddress address = {0, 0, 0x0A, 0};  // function 0; port 1 is function 1
  uint16_t deviceId = 0x0100;
  uint16_t subsystemVendor = 0;  // 0: module 4's vendor id
  uint16_t subsystem = 0x0001;
  uint8_t revision = 0x01;
  VardoPortConfig ports[2];
  VardoEepromLayout eeprom;  // MAC and PHY words are filled from the ports
  bool blankEeprom = false;  // every word 0xFFFF
  bool blankFlash = false;   // the flash erased
  // EEPROM commands read busy for this many polls of the command register.
  uint32_t eepromBusyPolls = 1;
  // Virtual time each register access takes (the bus round trip).
  uint64_t accessCostNs = 0;
  VardoFaults faults;
  VardoQueueFaults queueFaults;
};

// One write of the reset and control register.
struct VardoControlWrite {
  unsigned port;
  uint32_t value;
};

class VardoCard {
 public:
  explicit VardoCard(EmulatedPlatform& platform, const VardoCardConfig& config);

  VardoCardConfig config;
  std::shared_ptr<NicFunction> functions[2];

  // The card's state, as tests look at it and change it.
  std::vector<uint16_t> eeprom;  // 1024 words
  SpiNorFlash flash;
  MdioBus mdio;
  std::shared_ptr<VardoTenGigPhy> tenGig[2];  // null on a port without one
  std::shared_ptr<Clause22Phy> oneGig[2];
  VardoQueues queues;

  uint32_t Indexed(uint32_t reg) const;
  void SetIndexed(uint32_t reg, uint32_t value);
  // Adds to a counter of a port (P + 0x2100 ... 0x2188).
  void Count(unsigned port, uint32_t reg, uint64_t amount);
  void SetSerdesLink(unsigned port, bool up);
  bool PortLoopback(unsigned port) const;
  // The port's PHY is in loopback or its partner echoes frames.
  bool FramesComeBack(unsigned port) const;

  std::vector<VardoControlWrite> controlWrites;
  std::vector<uint32_t> mdioFrames;  // every frame written to 0x2084 through bank 0
  uint64_t flashCommands = 0;        // commands the engine ran
  uint64_t flashProgramCommands = 0;
  uint64_t flashBlockErases = 0;
  uint64_t flashChipErases = 0;
  uint64_t flashRefusedCommands = 0;  // opcodes the engine does not take
  uint64_t eepromReads = 0;
  uint64_t eepromWrites = 0;

  // Window side (both ports).
  uint32_t ReadWindow(unsigned port, uint32_t offset);
  void WriteWindow(unsigned port, uint32_t offset, uint32_t value);
  uint32_t ReadIndexed(unsigned bank, uint32_t reg);
  void WriteIndexed(unsigned bank, uint32_t reg, uint32_t value);
  RegisterFile& Registers(unsigned port) const { return *functions[port]->registers; }
  EmulatedPlatform& platform() const { return platform_; }

 private:
  void EepromCommand(uint32_t value);
  uint32_t EepromCommandRead();
  void FlashCommand(uint32_t value);
  void MdioFrame(uint32_t frame);
  bool IsCounter(uint32_t reg) const;

  EmulatedPlatform& platform_;
  std::map<uint32_t, uint32_t> indexed_;
  uint32_t bankAddress_[2] = {};
  uint32_t bankOneFrame_ = 0;  // the plain register 0x2084 is through bank 1
  uint32_t windowPlain_[kVardoWindowSize / 4] = {};
  // EEPROM engine.
  uint32_t eepromCommand_ = 0;
  uint32_t eepromData_ = 0;
  uint32_t eepromPollsLeft_ = 0;
  // Flash engine.
  uint32_t flashData_ = 0;
  uint32_t resetControl_ = 0;
  // MDIO.
  uint32_t mdioFrame_ = 0;
  bool mdioDone_ = false;
};

// Builds the card into the platform: functions 0 and 1 at the config's bus
// and device, their windows in the address map.
std::shared_ptr<VardoCard> AddVardoCard(EmulatedPlatform& platform,
                                        const VardoCardConfig& config = {});

// "nic.vardo": the cards' slots BB:DD, no presets (nic.vardo_device and its
// siblings choose the card).
inline constexpr NicPlacementForm kVardoPlacement = {"nic.vardo", false, false, true};
// The family's platform for --list: a card in slot 00:0A.
struct Scenario;
void AppendVardoScenarios(std::vector<Scenario>* scenarios);
// "nic.vardo_fault": the faults every placed card gets (nic_faults.h).
bool ParseVardoFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why);
void ApplyVardoFaults(const std::vector<NicFault>& faults, VardoCardConfig* config);
std::string VardoFaultHelp();
// "nic.vardo_phy": one or two PHY types (1, 2, 3, 4, 8 or 9), port 0's
// first, separated by ','; a port not named keeps type 4.
bool ParseVardoPhyTypes(const std::string& text, uint8_t types[2]);
// The "nic.vardo" settings: the cards' slots BB:DD separated by ';'.
void BuildVardoCards(EmulatedPlatform& platform, const ScenarioSettings& settings);

// The card (at its function 0) placed at a location (by the settings or a test), or null.
std::shared_ptr<VardoCard> FindVardoCard(EmulatedPlatform& platform, const PciAddress& at);

}  // namespace emu
