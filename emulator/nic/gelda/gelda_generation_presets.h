// The presets of the generations beyond the ga04 family, one per
// generation and board kind (the names list them; gelda_presets.h places
// them in a scenario):
//   ga01-fiber-r2, ga01-fiber-r3  0x1000 revisions 2 and 3: fibre, the ga01
//                                 register map, 64-word Microwire
//   ga02-copper   0x1004  PHY 0x01410C50 on the bit-banged MDIO
//   ga02-fiber    0x1001  fibre
//   ga03-copper   0x1008  PHY 0x01410C30 on MDIC, reset through the I/O BAR
//   ga07-copper   0x1013  type 9, the ga35 PHY 0x02A80380, Microwire
//   ga07b-copper  0x1076  type 10, SPI EEPROM (EECD bit 13)
//   ga08-copper   0x1019  type 11
//   ga08b-copper  0x1075  type 12
//   ga09-copper   0x105E  type 13, the ga35 PHY, 256-word SPI EEPROM
//   ga09-fiber    0x105F  fibre
//   ga09-serdes   0x1060  internal SerDes
//   ga09b-copper  0x107D  type 14
//   ga11-copper   0x108B  type 15, PHY 0x01410CC0, NVM in flash
//   ga12-copper   0x10D3  type 16, PHY 0x01410CB1
//   ga12-fpga     0xF0F3  the programmable-logic board of ga12
//   ga13-copper   0x150C  type 17, PHY 0x01410CD0
//   ga14lan-copper 0x1096 the ga33 PHY 0x01410CA0, 512-word SPI EEPROM (a
//                         second port where placed at function 1)
//   ga14lan-serdes 0x1098
//   ga15-copper   0x10A7  the ga35 PHY 0x02A80390 on MDIO
//   ga15-serdes   0x10A7  link mode 01, PCS
//   ga15-sfp      0x10A7  link mode 11, an SFP module (1000BASE-SX)
//   ga16-copper   0x10C9  the ga35 PHY 0x02A80390
//   ga17-copper   0x1509  PHY 0x015403A0
//   ga17-sgmii-i2c 0x1509 link mode 10, an SGMII PHY 0x01410CC0 at I2C
//                          address 3
//   ga18-copper   0x1521  PHY 0x015403A0, four per-port NVM sections,
//                         a thermal sensor on the two-wire bus
//   ga19-copper   0x1F40  SGMII on MDIO, external PHY 0x01410EA0
//   ga19-1512     0x1F45  SGMII on MDIO, external PHY 0x01410DD0
//   ga19-dual     0x1F40  SGMII on MDIO, the dual-media PHY 0x01410C90
//   ga20-flash    0x1533  PHY 0x01410C00, a 1024-word shadow RAM over a flash
//   ga20-flashless 0x1533 the iNVM only (MAC address, LED and PLL words)
//   ga21-flashless 0x1539
//   ga22-copper   0x15F2  shadow RAM over a flash
#pragma once

#include <string>
#include <vector>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

bool GeldaGenerationPreset(const std::string& name, GeldaBoard* conf);
const std::vector<std::string>& GeldaGenerationPresetNames();

}  // namespace emu
