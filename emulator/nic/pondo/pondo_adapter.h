// A Pondo controller: the family's first ten-gigabit fibre parts, four
// device ids under the maker's vendor id.
//
// Memory BAR (128 KiB), and the same registers through the I/O BAR's
// address/data port pair:
//   0x0000 device control: bit 3 link restart (a strobe), bit 5 MAC
//          loopback, bit 18 LED off; a write with bit 26 (the global reset
//          value 0x07F40000) resets the controller's registers;
//   0x0008 bit 13 starts an EEPROM reload (counted);
//   0x0010 device status: bit 1 link up, bit 13 PCI-X, bits 15-11 bus;
//   0x0018 EEPROM pins: bit 0 clock, 1 chip select, 2 data in, 3 data out
//          from the 64-word Microwire part; a write of bit 5 opens the flash
//          for writes, bit 4 closes it;
//   0x0080 interrupt cause (cleared by reading; bit 2 link change), 0x0090
//          mask set, 0x0098 mask clear;
//   0x0100 receive control (bit 1 enable), 0x0118-0x0130 the receive ring:
//          base, length in bytes, head, tail;
//   0x0180-0x05FF receive addresses, multicast table and VLAN filter
//          (plain storage);
//   0x0600 transmit control (bit 1 enable), 0x0608-0x0620 the transmit
//          ring; a tail written while the unit is on sends every descriptor
//          from the head to the tail: a data descriptor (type in bits 23-20
//          of the word at 8) puts its buffer on the wire, each gets done
//          (bit 0 of byte 12) and the head moves on. With MAC loopback the
//          frame comes back into the receive ring: the buffer of the
//          descriptor at the receive head gets it, the length goes to bytes
//          8-9, done and end-of-packet to byte 12, the head moves on; with
//          the head at the tail the frame is missed (counter 0x2068);
//   0x0640 pause time; 0x0720 XPCSS (bit 12 lanes aligned);
//   0x0758 MDIO command (bit 30 busy while the cycle runs), 0x0760 MDIO
//          data (written data in bits 15-0, read data in bits 31-16), over
//          a clause-45 optics module at PHY address 0 whose vendor name sits
//          at MMD 1 registers 0x803A-0x803E;
//   0x2000-0x21DC statistics, cleared by reading: received octets
//          0x2000/0x2004, received frames 0x2008, transmitted octets
//          0x2100/0x2104, transmitted frames 0x2108, missed frames 0x2068;
//   0x4050 (bit 10 MAC loopback), 0x4058 and 0x4060 FIFO page selectors,
//          0x5000 and 0x6000 the 4 KiB windows onto the receive FIFO
//          (0x40000 bytes) and the transmit FIFO (0x8000 bytes).
// A flash part sits behind a 32-bit memory BAR (BAR 3) when the preset has
// one. Configuration dword 0x39 (offset 0xE4) takes writes.
// Faults: an EEPROM write cycle that never ends, an MDIO busy bit that never
// clears, transmit descriptors that never complete, receive lengths the
// device writes larger than the frame.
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
#include "emulator/nic/common/phy_clause45.h"

namespace emu {

class ScenarioSettings;

constexpr uint32_t kPondoBarSize = 0x20000;
constexpr uint32_t kPondoRxFifoBytes = 0x40000;
constexpr uint32_t kPondoTxFifoBytes = 0x8000;

struct PondoAdapterConfig {
  PciAddress address = {0, 0, 4, 0};
  uint16_t deviceId = 0x1048;
  uint16_t subsystemVendor = 0;  // 0: the maker's vendor id
  uint16_t subsystem = 0xA01F;
  uint8_t revision = 1;
  uint8_t macAddress[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
  // Device status bits 15-11 (bus) and bit 13 PCI-X.
  uint32_t busStatus = 0x1000;
  bool link = true;
  std::string opticsVendor = "KELVO";  // five characters at MMD 1 0x803A-0x803E
  uint16_t flashId = 0xBFD5;           // 0: no flash BAR
  uint16_t flashWindowCode = 1;        // EEPROM word 15 bits 10-9
  uint16_t signature = 0x4000;         // EEPROM word 10 bits 15-14
  bool validChecksum = true;
  // Faults.
  bool eepromWriteHangs = false;
  bool mdioStuck = false;
  bool transmitStuck = false;
  uint16_t receiveLengthExtra = 0;  // added to the length the device writes back
};

class PondoAdapter {
 public:
  explicit PondoAdapter(EmulatedPlatform& platform) : dma(platform) {}

  PondoAdapterConfig config;
  std::shared_ptr<NicFunction> function;
  RegisterFile& registers() const { return *function->registers; }
  uint32_t Reg(uint32_t offset) const;  // without side effects
  void SetReg(uint32_t offset, uint32_t value);

  // Changes the link (the interrupt cause shows the change).
  void SetLink(bool up);
  // A frame from the wire into the receive ring.
  void Receive(const std::vector<uint8_t>& frame);

  DmaMemory dma;
  EepromWords eeprom{64};
  std::unique_ptr<MicrowireEeprom> microwire;
  MdioBus mdio;
  std::shared_ptr<Clause45Phy> optics;
  std::unique_ptr<MdioRegisterEngine> mdioEngine;
  std::shared_ptr<ParallelFlash> flash;
  ExtraMemoryBar flashBar;
  std::vector<uint8_t> fifo;  // receive FIFO, then transmit FIFO

  std::vector<std::vector<uint8_t>> wire;  // frames sent, oldest first
  uint64_t framesLooped = 0;
  uint64_t framesMissed = 0;
  unsigned globalResets = 0;
  unsigned eepromReloads = 0;
  unsigned opticsResets = 0;
  uint32_t interruptMask = 0;

  void Transmit();  // runs the transmit ring from head to tail
};

// A valid 64-word EEPROM image for the preset (address, signature, ids,
// flash window, checksum).
std::vector<uint16_t> PondoEepromImage(const PondoAdapterConfig& config);

std::shared_ptr<PondoAdapter> AddPondoAdapter(EmulatedPlatform& platform,
                                              const PondoAdapterConfig& config = {});
void RemovePondoAdapter(EmulatedPlatform& platform, const std::shared_ptr<PondoAdapter>& adapter);

// "nic.pondo": the adapters' locations, no presets (nic.pondo_device and
// its siblings choose the adapter).
inline constexpr NicPlacementForm kPondoPlacement = {"nic.pondo", false, false, false};
// "nic.pondo_fault": the faults every placed adapter gets (nic_faults.h).
bool ParsePondoFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why);
void ApplyPondoFaults(const std::vector<NicFault>& faults, PondoAdapterConfig* config);
std::string PondoFaultHelp();
// The "nic.pondo" settings: the adapters' locations BB:DD.F separated by ';'.
void BuildPondoAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings);

// The adapter placed at a location (by the settings or a test), or null.
std::shared_ptr<PondoAdapter> FindPondoAdapter(EmulatedPlatform& platform, const PciAddress& at);

}  // namespace emu
