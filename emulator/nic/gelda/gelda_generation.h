// What sets the generations of family Gelda apart in the emulator: the
// family's register map in front of the common one (gelda_device.h), the
// manageability firmware, and the board's media and NVM as a preset gives
// them. AttachGeldaGeneration builds the family's behaviours into a device
// (see the models' headers for their registers and knobs):
//   kGa04     the common map alone
//   kGa01     the common map; the reset loads RAR0 at the ga01 offset 0x40
//   kGa02     MDIO bit-banged on device control bits 20, 21, 24, 25 and the
//             PHY reset line on CTRL_EXT bits 4 and 8 (gelda_ga02_model.h)
//   kGa07     the ga35 PHY's DSP, AGC and script registers, the transmit
//             FIFO and the packet-buffer allocation (gelda_ga07_model.h)
//   kGa09     SMBI and 0x5B58, the ga11 interface ownership, EEWR, the
//             flash-based NVM's commit, the SerDes receive configuration
//             word in sequences (gelda_ga09_model.h)
//   kGa14lan  the software/firmware sync, the ga33 PHY's two page selects,
//             the configuration-done bits (gelda_ga14lan_model.h)
//   kGa15     the ga15 to ga19 controllers (gelda_ga15_model.h)
//   kGa20     ga20 to ga22: the shadow RAM, its commit and word writes, the
//             iNVM and the PLL (gelda_ga20_model.h)
// Every generation with manageability firmware also has the host interface
// (gelda_host_interface.h), and every one the packet-buffer, descriptor-cache
// and wake-up status registers (gelda_packet_buffer_model.h).
#pragma once

#include <stdint.h>

#include <vector>

namespace emu {

class GeldaDevice;

enum class GeldaFamily { kGa04, kGa01, kGa02, kGa07, kGa09, kGa14lan, kGa15, kGa20 };

struct GeldaGeneration {
  GeldaFamily family = GeldaFamily::kGa04;

  // Manageability firmware: the host interface and the firmware mode
  // register 0x5B54 (bits 1-3 mode, bit 15 valid).
  bool firmware = false;
  uint32_t firmwareMode = 0;

  // Power-on values of the registers the family reads its straps from.
  uint32_t ctrlExt = 0;  // 0x18: the ga15 family's link mode in bits 22-23
  uint32_t mdic = 0;     // 0x20: ga15/ga16 SGMII on MDIO (bit 31, address 25-21)
  uint32_t mdicnfg = 0;  // 0xE04: the same for ga17 and later

  // ga15 family: an SFP module on the two-wire bus (identifier byte 0,
  // compliance byte 6) and SGMII PHYs answering on I2CCMD.
  bool sfp = false;
  uint8_t sfpIdentifier = 3;
  uint8_t sfpCompliance = 0;
  std::vector<unsigned> i2cPhyAddresses;
  uint32_t i2cPhyId = 0;

  // ga15 family: the external thermal sensor at 0xF8 on the bit-banged bus.
  bool thermalSensor = false;

  // ga20 to ga22: an external flash behind the shadow RAM (EECD bit 19);
  // without it, the iNVM dwords at 0x12120.
  bool flash = true;
  std::vector<uint32_t> invm;
};

// Adds the behaviours of device.board.generation to the device.
void AttachGeldaGeneration(GeldaDevice& device);

}  // namespace emu
