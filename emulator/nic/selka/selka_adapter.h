// A Selka controller: the family's 10/100 parts, discrete or integrated in a
// chipset, under the maker's vendor id and the device id its settings give.
//
// The 32-byte CSR block, at the start of the memory BAR (BARs 0-1) and at
// the I/O BAR (BAR 3):
//   0x00 status: bits 7-6 command unit (0 idle, 1 suspended, 2 active),
//        bits 5-2 receive unit (0 idle, 2 no resources, 4 ready);
//   0x01 interrupt status (a written 1 clears); 0x03 interrupt control;
//   0x02 command byte: reads 0 once a command was taken (or, as a fault,
//        stays busy and takes none); command-unit commands in bits 7-4:
//        0x10 start at the general pointer, 0x20 resume, 0x40 load the
//        statistics-dump address, 0x60 load the command-unit base, 0x70
//        dump the 16 counters and 0xA007 at offset 64 of the dump area,
//        then reset them; receive-unit commands in bits 2-0: 0x01 start at
//        the pointer, 0x04 abort, 0x06 load the receive-unit base;
//   0x04 general pointer; 0x08 port (0 software reset, 2 selective reset:
//        both units idle);
//   0x0C flash control: bits 1-0 01 open the flash for writes, 10 close it;
//   0x0E EEPROM pins: bit 0 clock, 1 chip select, 2 data in, 3 data out
//        of a Microwire part of 64 or 256 words;
//   0x10 MDI control: data bits 15-0, register 20-16, PHY 25-21, opcode
//        27-26 (01 write, 10 read), bit 28 done, over a clause-22 PHY;
//   0x18 bit 31 link status changed (a written 1 clears);
//   0x1C general control: bit 3 pulses the PHY reset; 0x1D general status:
//        bit 6 idle.
// The command unit walks command blocks in DMA memory by their link words
// from the start or resume: no-operation, individual address, configure
// (the byte map is kept) and transmit (the frame at offset 16 with the
// byte count at 12 goes on the wire), each marked complete (bit 15 of the
// status word); it suspends after a block with bit 14 and goes idle after
// one with bit 15. A frame comes back into the receive unit with MAC
// loopback (configuration byte 10 bits 7-6) or PHY loopback (PHY register 0
// bit 14): the receive unit fills the frame descriptor it is at (data at
// 16, the count with bits 15 and 14 at 12, complete), follows its link, and
// runs out of resources after a descriptor with the end-of-list bit.
// The PHY keeps its advertisement through a soft reset.
// A parallel flash part sits behind BAR 2 (configuration dword 6), which
// the expansion-ROM register (dword 12) may copy.
// Faults: a command byte that stays busy, a command unit that completes no
// block, a dump that never completes, an MDI done bit that never comes, an
// EEPROM write cycle that never ends, receive counts larger than the frame.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/common/dma_memory.h"
#include "emulator/nic/common/eeprom_words.h"
#include "emulator/nic/common/extra_bars.h"
#include "emulator/nic/common/mdio.h"
#include "emulator/nic/common/microwire_eeprom.h"
#include "emulator/nic/common/nic_faults.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/common/nic_placement.h"
#include "emulator/nic/common/parallel_flash.h"
#include "emulator/nic/common/phy_clause22.h"

namespace emu {

class ScenarioSettings;

constexpr uint16_t kSelkaFibreSubsystemVendor = 0x0E11;
constexpr uint16_t kSelkaFibreSubsystem = 0xB0E1;
constexpr uint32_t kSelkaPhyLa12A = 0x00154061;
constexpr uint32_t kSelkaPhyLa12B = 0x004DD061;
constexpr uint32_t kSelkaPhyCopper = 0x02A80300;  // a PHY of no special handling

struct SelkaAdapterConfig {
  PciAddress address = {0, 0, 5, 0};
  uint16_t deviceId = 0x1229;
  uint16_t subsystemVendor = 0;  // 0: the maker's vendor id
  uint16_t subsystem = 0x0001;
  uint8_t revision = 8;
  bool fibre = false;  // the one fibre board (its subsystem ids, PHY at address 0)
  uint8_t macAddress[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
  uint32_t eepromWords = 256;  // 64 or 256
  uint16_t eepromWord3 = 0;    // bit 11 LAN on motherboard, bit 7 MDI-X
  uint32_t phyId = kSelkaPhyCopper;
  bool phyVendorFlag = false;  // vendor register 27 bit 15
  uint64_t autonegUs = 300000;
  bool partner = true;        // a link partner on the wire
  uint16_t flashId = 0xBFD5;  // 0: no flash BAR
  // Faults.
  bool commandBusy = false;
  bool commandUnitStalls = false;
  bool dumpNeverCompletes = false;
  bool mdiStuck = false;
  // The MDI control register reads all ones (a controller gone): a register
  // fault placed when the adapter is built (registers->faults).
  bool mdiReadsAllOnes = false;
  bool receiveUnitIgnoresAbort = false;  // the receive unit keeps running
  bool eepromWriteHangs = false;
  uint16_t receiveCountExtra = 0;
};

// One command block the command unit ran.
struct SelkaExecutedBlock {
  uint64_t address;
  uint16_t command;  // the command word as the unit found it
};

class SelkaAdapter {
 public:
  enum class CommandUnit { kIdle, kSuspended, kActive };
  enum class ReceiveUnit { kIdle, kNoResources, kReady };

  explicit SelkaAdapter(EmulatedPlatform& platform) : dma(platform) {}

  SelkaAdapterConfig config;
  std::shared_ptr<NicFunction> function;
  RegisterFile& registers() const { return *function->registers; }
  uint32_t Csr(uint32_t offset) const;  // a dword of the CSR block, no side effects

  void Command(uint8_t command);
  // A frame from the wire into the receive unit.
  void Receive(const std::vector<uint8_t>& frame);
  bool Loopback() const;
  void SetLinkChanged();
  uint8_t StatusByte() const;

  DmaMemory dma;
  EepromWords eeprom{256};
  std::unique_ptr<MicrowireEeprom> microwire;
  MdioBus mdio;
  std::shared_ptr<Clause22Phy> phy;
  std::unique_ptr<MdioRegisterEngine> mdiEngine;
  std::shared_ptr<ParallelFlash> flash;
  ExtraMemoryBar flashBar;
  ExtraMemoryBar ioBar;

  CommandUnit commandUnit = CommandUnit::kIdle;
  uint64_t suspendedAt = 0;  // the block the unit suspended after
  ReceiveUnit receiveUnit = ReceiveUnit::kIdle;
  uint64_t receiveAt = 0;  // the frame descriptor it fills next
  uint32_t commandBase = 0;
  uint32_t receiveBase = 0;
  uint32_t dumpAddress = 0;
  uint32_t counters[16] = {};
  uint8_t configMap[32] = {};
  unsigned configures = 0;
  uint8_t individualAddress[6] = {};

  std::vector<uint8_t> commands;  // every command byte taken, in order
  std::vector<SelkaExecutedBlock> executed;
  std::vector<std::vector<uint8_t>> wire;  // frames sent, oldest first
  uint64_t framesMissed = 0;
  unsigned phyResetPulses = 0;
  unsigned portResets = 0;

 private:
  void RunCommandUnit(uint64_t address);
};

// Counters of the dump (their order in the dump area).
constexpr unsigned kSelkaTransmittedFrames = 0;
constexpr unsigned kSelkaCrcErrors = 10;
constexpr unsigned kSelkaAlignmentErrors = 11;
constexpr unsigned kSelkaResourceErrors = 12;
constexpr unsigned kSelkaReceivedFrames = 13;

std::vector<uint16_t> SelkaEepromImage(const SelkaAdapterConfig& config);

std::shared_ptr<SelkaAdapter> AddSelkaAdapter(EmulatedPlatform& platform,
                                              const SelkaAdapterConfig& config = {});
void RemoveSelkaAdapter(EmulatedPlatform& platform, const std::shared_ptr<SelkaAdapter>& adapter);

// "nic.selka": the adapters' locations, no presets (nic.selka_device and
// its siblings choose the adapter).
inline constexpr NicPlacementForm kSelkaPlacement = {"nic.selka", false, false, false};
// "nic.selka_fault": the faults every placed adapter gets (nic_faults.h).
bool ParseSelkaFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why);
void ApplySelkaFaults(const std::vector<NicFault>& faults, SelkaAdapterConfig* config);
std::string SelkaFaultHelp();
// The "nic.selka" settings: the adapters' locations BB:DD.F separated by ';'.
void BuildSelkaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

// The adapter placed at a location (by the settings or a test), or null.
std::shared_ptr<SelkaAdapter> FindSelkaAdapter(EmulatedPlatform& platform, const PciAddress& at);

}  // namespace emu
