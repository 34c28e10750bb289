#include "emulator/nic/gelda/gelda_generation_presets.h"

#include "emulator/nic/gelda/gelda_nvm_image.h"
// The boards take their device ids by the library list's names (data only).
#include "vek/adapters/module0/shared/gelda_device_ids.h"

namespace emu {

namespace {

std::vector<uint16_t> Image(uint32_t words) {
  GeldaNvmImageFields image;
  image.words = words;
  return BuildGeldaNvmImage(image);
}

void Ga01(GeldaBoard& s, uint8_t revision) {
  s.deviceId = GELDA_DEV_GA01_1000;
  s.revision = revision;
  s.media = GeldaMedia::kFiber;
  s.phyId = 0;
  s.phyAnswers = false;
  s.nvm = Image(64);
  s.receiveAddressBase = 0x40;
  s.eecdGrant = false;  // no request and grant on this generation
  s.generation.family = GeldaFamily::kGa01;
}

void Ga02(GeldaBoard& s, uint16_t device, uint32_t phyId) {
  s.deviceId = device;
  s.revision = 1;
  s.nvm = Image(64);
  s.phyId = phyId;
  if (phyId == 0) {
    s.media = GeldaMedia::kFiber;
    s.phyAnswers = false;
  }
  // ga03 reaches its PHY through MDIC: the common registers.
  if (device != GELDA_DEV_GA03_1008) s.generation.family = GeldaFamily::kGa02;
}

// The ga35 PHY; Microwire (64 or 256 words by strap) or SPI with the size
// in word 0x12.
void Ga07(GeldaBoard& s, uint16_t device, bool spi, bool large) {
  s.deviceId = device;
  s.revision = 1;
  s.phyId = 0x02A80380;
  s.generation.family = GeldaFamily::kGa07;
  s.pbaDefault = 0x00180028;  // 24 KiB transmit from 40 KiB on
  if (!spi) {
    s.nvmAddressBits = large ? 8 : 6;
    s.eecdSizeStrap = large;
    s.nvm = Image(large ? 256 : 64);
    return;
  }
  s.nvmKind = GeldaNvmKind::kSpi;
  s.nvmAddressBits = large ? 16 : 8;
  s.eecdStraps = 1u << 13 | (large ? 1u << 10 : 0);
  s.nvm = Image(large ? 512 : 256);
  s.nvm[0x12] = static_cast<uint16_t>((large ? 2 : 1) << 10);
  FixGeldaNvmChecksum(s.nvm);
}

// ga09 and its second member on an SPI EEPROM (size in EECD bits 11-14);
// ga11 to ga13 with the NVM in flash behind the word registers.
void Ga09(GeldaBoard& s, uint16_t device, GeldaMedia media, uint32_t phyId) {
  s.deviceId = device;
  s.revision = 0;
  s.media = media;
  s.phyId = phyId;
  s.phyAnswers = phyId != 0;
  s.autoReadDone = true;
  s.generation.family = GeldaFamily::kGa09;
  bool flash = device == GELDA_DEV_GA11_108B || device == GELDA_DEV_GA12_10D3 ||
               device == GELDA_DEV_GA13_150C || device == GELDA_DEV_GA12_F0F3;
  if (flash) {
    s.eecdStraps = 3u << 15;
    s.nvm = Image(2048);
  } else {
    s.nvmKind = GeldaNvmKind::kSpi;
    s.nvmAddressBits = 8;
    s.eecdStraps = 2u << 11;  // 256 words
    s.nvm = Image(256);
  }
}

// The ga33 PHY behind the interconnect, or the SerDes board; a 512-word
// SPI EEPROM with 16-bit addressing.
void Ga14lan(GeldaBoard& s, uint16_t device, uint32_t phyId) {
  s.deviceId = device;
  s.revision = 0;
  s.phyId = phyId;
  if (phyId == 0) {
    s.media = GeldaMedia::kSerdes;
    s.phyAnswers = false;
  }
  s.autoReadDone = true;
  s.nvmKind = GeldaNvmKind::kSpi;
  s.nvmAddressBits = 16;
  s.eecdStraps = 1u << 10 | 3u << 11;
  s.nvm = Image(512);
  s.generation.family = GeldaFamily::kGa14lan;
}

// Each port's 64-word section (0x000, 0x080, 0x0C0, 0x100) sums to 0xBABA.
void FixSectionChecksums(std::vector<uint16_t>& image) {
  for (uint32_t section : {0x000u, 0x080u, 0x0C0u, 0x100u}) {
    if (section + 0x40 > image.size()) break;
    uint16_t sum = 0;
    for (uint32_t i = 0; i < 0x3F; ++i) sum = static_cast<uint16_t>(sum + image[section + i]);
    image[section + 0x3F] = static_cast<uint16_t>(0xBABA - sum);
  }
}

// The ga15 to ga19 controllers: a 512-word SPI EEPROM read through EERD,
// the link mode strapped in CTRL_EXT bits 22-23.
void Ga15(GeldaBoard& s, uint16_t device, uint32_t phyId, uint32_t linkMode) {
  s.deviceId = device;
  s.revision = 1;
  s.phyId = phyId;
  s.phyAnswers = phyId != 0;
  if (linkMode == 1 || linkMode == 3) s.media = GeldaMedia::kSerdes;
  s.autoReadDone = true;
  s.nvmKind = GeldaNvmKind::kSpi;
  s.nvmAddressBits = 16;
  s.eecdStraps = 1u << 10 | 3u << 11;
  s.nvm = Image(512);
  s.generation.family = GeldaFamily::kGa15;
  s.generation.ctrlExt = linkMode << 22;
}

// ga20 to ga22: a 1024-word shadow RAM over a flash, or the iNVM alone
// (the MAC address, the LED word and a PLL word in word records between
// records of other kinds).
void Ga20(GeldaBoard& s, uint16_t device, bool flash) {
  Ga15(s, device, 0x01410C00, 0);
  s.eecdStraps = 1u << 10 | 4u << 11;
  s.nvm = Image(1024);
  s.generation.family = GeldaFamily::kGa20;
  s.generation.flash = flash;
  if (flash) return;
  auto word = [](uint32_t address, uint16_t value) {
    return static_cast<uint32_t>(value) << 16 | address << 9 | 1u;
  };
  s.generation.invm = {word(0, 0x1100), word(1, 0x3322), 0x00000002,        0x0,
                       word(2, 0x5544), word(4, 0x0819), word(0x0A, 0x202F)};
}

// ga19: SGMII on MDIO with an external PHY.
void Ga19(GeldaBoard& s, uint16_t device, uint32_t phyId) {
  Ga15(s, device, phyId, 2);
  s.media = GeldaMedia::kCopper;
  s.generation.mdicnfg = 1u << 31 | 1u << 21;  // SGMII on MDIO, address 1
  FixSectionChecksums(s.nvm);
}

// The presets in the order they are listed.
struct GenerationPreset {
  const char* name;
  void (*build)(GeldaBoard& s);
};

const GenerationPreset kPresets[] = {
    {"ga01-fiber-r2", [](GeldaBoard& s) { Ga01(s, 2); }},
    {"ga01-fiber-r3", [](GeldaBoard& s) { Ga01(s, 3); }},
    {"ga02-copper", [](GeldaBoard& s) { Ga02(s, GELDA_DEV_GA02_1004, 0x01410C50); }},
    {"ga02-fiber", [](GeldaBoard& s) { Ga02(s, GELDA_DEV_GA02_1001, 0); }},
    {"ga03-copper", [](GeldaBoard& s) { Ga02(s, GELDA_DEV_GA03_1008, 0x01410C30); }},
    {"ga07-copper", [](GeldaBoard& s) { Ga07(s, GELDA_DEV_GA07_1013, false, false); }},
    {"ga07b-copper", [](GeldaBoard& s) { Ga07(s, GELDA_DEV_GA07_1076, true, true); }},
    {"ga08-copper", [](GeldaBoard& s) { Ga07(s, GELDA_DEV_GA08_1019, false, true); }},
    {"ga08b-copper", [](GeldaBoard& s) { Ga07(s, GELDA_DEV_GA08_1075, true, false); }},
    {"ga09-copper",
     [](GeldaBoard& s) { Ga09(s, GELDA_DEV_GA09_105E, GeldaMedia::kCopper, 0x02A80380); }},
    {"ga09-fiber", [](GeldaBoard& s) { Ga09(s, GELDA_DEV_GA09_105F, GeldaMedia::kFiber, 0); }},
    {"ga09-serdes", [](GeldaBoard& s) { Ga09(s, GELDA_DEV_GA09_1060, GeldaMedia::kSerdes, 0); }},
    {"ga09b-copper",
     [](GeldaBoard& s) { Ga09(s, GELDA_DEV_GA09_107D, GeldaMedia::kCopper, 0x02A80380); }},
    {"ga11-copper",
     [](GeldaBoard& s) { Ga09(s, GELDA_DEV_GA11_108B, GeldaMedia::kCopper, 0x01410CC0); }},
    {"ga12-copper",
     [](GeldaBoard& s) { Ga09(s, GELDA_DEV_GA12_10D3, GeldaMedia::kCopper, 0x01410CB1); }},
    {"ga13-copper",
     [](GeldaBoard& s) { Ga09(s, GELDA_DEV_GA13_150C, GeldaMedia::kCopper, 0x01410CD0); }},
    {"ga12-fpga",
     [](GeldaBoard& s) { Ga09(s, GELDA_DEV_GA12_F0F3, GeldaMedia::kCopper, 0x01410CB1); }},
    {"ga14lan-copper", [](GeldaBoard& s) { Ga14lan(s, GELDA_DEV_GA14LAN_1096, 0x01410CA0); }},
    {"ga14lan-serdes", [](GeldaBoard& s) { Ga14lan(s, GELDA_DEV_GA14LAN_1098, 0); }},
    {"ga15-copper", [](GeldaBoard& s) { Ga15(s, GELDA_DEV_GA15_10A7, 0x02A80390, 0); }},
    {"ga15-serdes", [](GeldaBoard& s) { Ga15(s, GELDA_DEV_GA15_10A7, 0, 1); }},
    {"ga15-sfp",
     [](GeldaBoard& s) {
       Ga15(s, GELDA_DEV_GA15_10A7, 0, 3);
       s.generation.sfp = true;
       s.generation.sfpCompliance = 0x01;  // 1000BASE-SX
     }},
    {"ga16-copper",
     [](GeldaBoard& s) {
       Ga15(s, GELDA_DEV_GA16_10C9, 0x02A80390, 0);
       s.sriov = true;
     }},
    {"ga17-copper", [](GeldaBoard& s) { Ga15(s, GELDA_DEV_GA17_1509, 0x015403A0, 0); }},
    {"ga17-sgmii-i2c",
     [](GeldaBoard& s) {
       Ga15(s, GELDA_DEV_GA17_1509, 0, 2);
       s.generation.i2cPhyAddresses = {3};
       s.generation.i2cPhyId = 0x01410CC0;
       s.nvm[0x24] = 0x0000;  // the port's control word: the PHY is not on MDIO
       FixGeldaNvmChecksum(s.nvm);
     }},
    {"ga18-copper",
     [](GeldaBoard& s) {
       Ga15(s, GELDA_DEV_GA18_1521, 0x015403A0, 0);
       FixSectionChecksums(s.nvm);
       s.generation.thermalSensor = true;
     }},
    {"ga19-copper", [](GeldaBoard& s) { Ga19(s, GELDA_DEV_GA19_1F40, 0x01410EA0); }},
    {"ga19-1512", [](GeldaBoard& s) { Ga19(s, GELDA_DEV_GA19_1F45, 0x01410DD0); }},
    {"ga19-dual", [](GeldaBoard& s) { Ga19(s, GELDA_DEV_GA19_1F40, 0x01410C90); }},
    {"ga20-flash", [](GeldaBoard& s) { Ga20(s, GELDA_DEV_GA20_1533, true); }},
    {"ga20-flashless", [](GeldaBoard& s) { Ga20(s, GELDA_DEV_GA20_1533, false); }},
    {"ga21-flashless", [](GeldaBoard& s) { Ga20(s, GELDA_DEV_GA21_1539, false); }},
    {"ga22-copper", [](GeldaBoard& s) { Ga20(s, GELDA_DEV_GA22_15F2, true); }},
};

}  // namespace

const std::vector<std::string>& GeldaGenerationPresetNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const GenerationPreset& preset : kPresets) names.push_back(preset.name);
    return names;
  }();
  return kNames;
}

bool GeldaGenerationPreset(const std::string& name, GeldaBoard* conf) {
  for (const GenerationPreset& preset : kPresets) {
    if (name != preset.name) continue;
    GeldaBoard s;
    s.name = name;
    preset.build(s);
    *conf = s;
    return true;
  }
  return false;
}

}  // namespace emu
