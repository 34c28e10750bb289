#include "emulator/nic/gelda/gelda_generation_presets.h"

#include "emulator/nic/gelda/gelda_nvm_image.h"

namespace emu {

namespace {

std::vector<uint16_t> Image(uint32_t words) {
  GeldaNvmImageSpec image;
  image.words = words;
  return BuildGeldaNvmImage(image);
}

void Ga01(GeldaSpec& s, uint8_t revision) {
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

void Ga02(GeldaSpec& s, uint16_t device, uint32_t phyId) {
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
void Ga07(GeldaSpec& s, uint16_t device, bool spi, bool large) {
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
void Ga09(GeldaSpec& s, uint16_t device, GeldaMedia media, uint32_t phyId) {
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

}  // namespace

const std::vector<std::string>& GeldaGenerationPresetNames() {
  static const std::vector<std::string> kNames = {
      "ga01-fiber-r2", "ga01-fiber-r3", "ga02-copper",  "ga02-fiber",  "ga03-copper", "ga07-copper",
      "ga07b-copper",  "ga08-copper",   "ga08b-copper", "ga09-copper", "ga09-fiber",  "ga09-serdes",
      "ga09b-copper",  "ga11-copper",   "ga12-copper",  "ga13-copper", "ga12-fpga",
  };
  return kNames;
}

bool GeldaGenerationPreset(const std::string& name, GeldaSpec* spec) {
  GeldaSpec s;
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
  } else {
    return false;
  }
  *spec = s;
  return true;
}

}  // namespace emu
