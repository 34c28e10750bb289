#include "emulator/nic/gelda/gelda_generation_presets.h"

#include "emulator/nic/gelda/gelda_nvm_image.h"

namespace emu {

namespace {

std::vector<uint16_t> Image(uint32_t words) {
  GeldaNvmImageFields image;
  image.words = words;
  return BuildGeldaNvmImage(image);
}

void Ga01(GeldaBoard& s, uint8_t revision) {
  s.deviceId = 0x1000;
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
  if (device != 0x1008) s.generation.family = GeldaFamily::kGa02;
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
  bool flash = device == 0x108B || device == 0x10D3 || device == 0x150C || device == 0xF0F3;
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

}  // namespace

const std::vector<std::string>& GeldaGenerationPresetNames() {
  static const std::vector<std::string> kNames = {
      "ga01-fiber-r2",  "ga01-fiber-r3",  "ga02-copper",    "ga02-fiber",     "ga03-copper",
      "ga07-copper",    "ga07b-copper",   "ga08-copper",    "ga08b-copper",   "ga09-copper",
      "ga09-fiber",     "ga09-serdes",    "ga09b-copper",   "ga11-copper",    "ga12-copper",
      "ga13-copper",    "ga12-fpga",      "ga14lan-copper", "ga14lan-serdes", "ga15-copper",
      "ga15-serdes",    "ga15-sfp",       "ga16-copper",    "ga17-copper",    "ga17-sgmii-i2c",
      "ga18-copper",    "ga19-copper",    "ga19-1512",      "ga19-dual",      "ga20-flash",
      "ga20-flashless", "ga21-flashless", "ga22-copper",
  };
  return kNames;
}

bool GeldaGenerationPreset(const std::string& name, GeldaBoard* conf) {
  GeldaBoard s;
  s.name = name;
  if (name == "ga01-fiber-r2") {
    Ga01(s, 2);
  } else if (name == "ga01-fiber-r3") {
    Ga01(s, 3);
  } else if (name == "ga02-copper") {
    Ga02(s, 0x1004, 0x01410C50);
  } else if (name == "ga02-fiber") {
    Ga02(s, 0x1001, 0);
  } else if (name == "ga03-copper") {
    Ga02(s, 0x1008, 0x01410C30);
  } else if (name == "ga07-copper") {
    Ga07(s, 0x1013, false, false);
  } else if (name == "ga07b-copper") {
    Ga07(s, 0x1076, true, true);
  } else if (name == "ga08-copper") {
    Ga07(s, 0x1019, false, true);
  } else if (name == "ga08b-copper") {
    Ga07(s, 0x1075, true, false);
  } else if (name == "ga09-copper") {
    Ga09(s, 0x105E, GeldaMedia::kCopper, 0x02A80380);
  } else if (name == "ga09-fiber") {
    Ga09(s, 0x105F, GeldaMedia::kFiber, 0);
  } else if (name == "ga09-serdes") {
    Ga09(s, 0x1060, GeldaMedia::kSerdes, 0);
  } else if (name == "ga09b-copper") {
    Ga09(s, 0x107D, GeldaMedia::kCopper, 0x02A80380);
  } else if (name == "ga11-copper") {
    Ga09(s, 0x108B, GeldaMedia::kCopper, 0x01410CC0);
  } else if (name == "ga12-copper") {
    Ga09(s, 0x10D3, GeldaMedia::kCopper, 0x01410CB1);
  } else if (name == "ga13-copper") {
    Ga09(s, 0x150C, GeldaMedia::kCopper, 0x01410CD0);
  } else if (name == "ga12-fpga") {
    Ga09(s, 0xF0F3, GeldaMedia::kCopper, 0x01410CB1);
  } else if (name == "ga14lan-copper") {
    Ga14lan(s, 0x1096, 0x01410CA0);
  } else if (name == "ga14lan-serdes") {
    Ga14lan(s, 0x1098, 0);
  } else if (name == "ga15-copper") {
    Ga15(s, 0x10A7, 0x02A80390, 0);
  } else if (name == "ga15-serdes") {
    Ga15(s, 0x10A7, 0, 1);
  } else if (name == "ga15-sfp") {
    Ga15(s, 0x10A7, 0, 3);
    s.generation.sfp = true;
    s.generation.sfpCompliance = 0x01;  // 1000BASE-SX
  } else if (name == "ga16-copper") {
    Ga15(s, 0x10C9, 0x02A80390, 0);
    s.sriov = true;
  } else if (name == "ga17-copper") {
    Ga15(s, 0x1509, 0x015403A0, 0);
  } else if (name == "ga17-sgmii-i2c") {
    Ga15(s, 0x1509, 0, 2);
    s.generation.i2cPhyAddresses = {3};
    s.generation.i2cPhyId = 0x01410CC0;
    s.nvm[0x24] = 0x0000;  // the port's control word: the PHY is not on MDIO
    FixGeldaNvmChecksum(s.nvm);
  } else if (name == "ga18-copper") {
    Ga15(s, 0x1521, 0x015403A0, 0);
    FixSectionChecksums(s.nvm);
    s.generation.thermalSensor = true;
  } else if (name == "ga19-copper" || name == "ga19-1512" || name == "ga19-dual") {
    uint32_t id = name == "ga19-copper" ? 0x01410EA0
                  : name == "ga19-1512" ? 0x01410DD0
                                        : 0x01410C90;
    Ga15(s, name == "ga19-1512" ? 0x1F45 : 0x1F40, id, 2);
    s.media = GeldaMedia::kCopper;
    s.generation.mdicnfg = 1u << 31 | 1u << 21;  // SGMII on MDIO, address 1
    FixSectionChecksums(s.nvm);
  } else if (name == "ga20-flash") {
    Ga20(s, 0x1533, true);
  } else if (name == "ga20-flashless") {
    Ga20(s, 0x1533, false);
  } else if (name == "ga21-flashless") {
    Ga20(s, 0x1539, false);
  } else if (name == "ga22-copper") {
    Ga20(s, 0x15F2, true);
  } else {
    return false;
  }
  *conf = s;
  return true;
}

}  // namespace emu
