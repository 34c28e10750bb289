// The chipset-integrated Gelda controllers by preset (hardware types 19 to
// 26), at 00:19.0 unless placed elsewhere; each keeps its 2048-word NVM in
// bank 0 of the platform flash's GbE region:
//   tesk8lan    0x1049  type 19   tesk8lan-b  0x10BD  type 20
//   tesk8lan-c  0x10DE  type 21   vrklan      0x10EA  type 22
//   vrk2lan     0x1502  type 23   vrk-ha07    0x153A  type 24
//   ha08        0x156F  type 25   ha08-b      0x15BB  type 26
// Types 19-24 reach the flash controller on the flash BAR, 25 and 26 inside
// the register space at 0xE000. Their PHYs: 0x02A80390, 0x02A80320 and
// 0x01410CB0 on types 19-21, 0x01540052 (revision 2) on 22, 0x01540090 on
// 23 and 0x015400A0 from 24 on.
#pragma once

#include <string>
#include <vector>

#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

bool GeldaChipsetPreset(const std::string& name, GeldaBoard* conf);
const std::vector<std::string>& GeldaChipsetPresetNames();
// The chipset NVM image: the family image of 2048 words with a valid bank
// signature (word 0x13 bits 15-14 = 10b), the validity bit of the type set
// (word 0x19 bit 6 up to type 23, word 0x03 bit 0 from type 24) and its
// checksum.
std::vector<uint16_t> GeldaChipsetNvmImage(unsigned hardwareType);

}  // namespace emu
