#include "emulator/nic/gelda/gelda_chipset_presets.h"

#include "emulator/nic/gelda/gelda_nvm_image.h"

namespace emu {

namespace {

struct ChipsetPreset {
  const char* name;
  uint16_t deviceId;
  unsigned hardwareType;
  uint32_t phyId;
};

const ChipsetPreset kPresets[] = {
    {"tesk8lan", 0x1049, 19, 0x02A80390},   {"tesk8lan-b", 0x10BD, 20, 0x02A80320},
    {"tesk8lan-c", 0x10DE, 21, 0x01410CB0}, {"vrklan", 0x10EA, 22, 0x01540052},
    {"vrk2lan", 0x1502, 23, 0x01540090},    {"vrk-ha07", 0x153A, 24, 0x015400A0},
    {"ha08", 0x156F, 25, 0x015400A0},       {"ha08-b", 0x15BB, 26, 0x015400A0},
};

}  // namespace

std::vector<uint16_t> GeldaChipsetNvmImage(unsigned hardwareType) {
  GeldaNvmImageFields conf;
  conf.words = 2048;
  std::vector<uint16_t> image = BuildGeldaNvmImage(conf);
  image[0x13] = static_cast<uint16_t>((image[0x13] & 0x3FFF) | 0x8000);
  if (hardwareType <= 23) {
    image[0x19] = static_cast<uint16_t>(image[0x19] | 0x0040);
  } else {
    image[0x03] = static_cast<uint16_t>(image[0x03] | 0x0001);
  }
  FixGeldaNvmChecksum(image);
  return image;
}

const std::vector<std::string>& GeldaChipsetPresetNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const ChipsetPreset& preset : kPresets) names.push_back(preset.name);
    return names;
  }();
  return kNames;
}

bool GeldaChipsetPreset(const std::string& name, GeldaBoard* conf) {
  for (const ChipsetPreset& preset : kPresets) {
    if (name != preset.name) continue;
    GeldaBoard s;
    s.name = name;
    s.address = {0, 0, 0x19, 0};
    s.deviceId = preset.deviceId;
    s.chipset = true;
    s.flashInRegisters = preset.hardwareType >= 25;
    s.nvm = GeldaChipsetNvmImage(preset.hardwareType);
    s.nvmKind = GeldaNvmKind::kSpi;
    s.nvmAddressBits = 16;
    s.phyId = preset.phyId;
    *conf = s;
    return true;
  }
  return false;
}

}  // namespace emu
