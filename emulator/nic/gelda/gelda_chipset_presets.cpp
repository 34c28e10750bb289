/*
 * Turns a preset name into a complete GeldaBoard for a chipset-integrated controller. One table
 * row gives the ids, and its hardware type decides which NVM word marks the image valid and
 * whether the flash controller sits in the register space.
 */
#include "emulator/nic/gelda/gelda_chipset_presets.h"

#include "emulator/nic/gelda/gelda_nvm_image.h"
// The boards take their device ids by the library list's names (data only).
#include "vek/adapters/module0/shared/gelda_device_ids.h"

namespace emu {

namespace {

struct ChipsetPreset {
  const char* name;
  uint16_t deviceId;
  unsigned hardwareType;
  uint32_t phyId;
};

const ChipsetPreset kPresets[] = {
    {"tesk8lan", GELDA_DEV_TESK8LAN_1049, 19, 0x02A80390},
    {"tesk8lan-b", GELDA_DEV_TESK8LAN_10BD, 20, 0x02A80320},
    {"tesk8lan-c", GELDA_DEV_TESK8LAN_10DE, 21, 0x01410CB0},
    {"vrklan", GELDA_DEV_VRKLAN_10EA, 22, 0x01540052},
    {"vrk2lan", GELDA_DEV_VRK2LAN_1502, 23, 0x01540090},
    {"vrk-ha07", GELDA_DEV_VRK_HA07_153A, 24, 0x015400A0},
    {"ha08", GELDA_DEV_HA08_156F, 25, 0x015400A0},
    {"ha08-b", GELDA_DEV_HA08_15BB, 26, 0x015400A0},
};

}  // namespace

std::vector<uint16_t> GeldaChipsetNvmImage(unsigned hardwareType) {
  GeldaNvmImageFields conf;
  conf.words = 2048;
  std::vector<uint16_t> image = BuildGeldaNvmImage(conf);
  // Bits 15-14 become 10b whatever the family image held, which is the pattern
  // GeldaDevice::ValidChipsetBank() looks for; an erased word, 0xFFFF, reads 11b and does not
  // match.
  image[0x13] = static_cast<uint16_t>((image[0x13] & 0x3FFF) | 0x8000);
  if (hardwareType <= 23) {
    image[0x19] = static_cast<uint16_t>(image[0x19] | 0x0040);
  } else {
    image[0x03] = static_cast<uint16_t>(image[0x03] | 0x0001);
  }
  // Comes after the word edits, since they change the image being summed.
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
    // Filled apart and copied out only on a match, so an unknown name leaves *conf untouched,
    // while a known one overwrites every field, the unnamed ones with their defaults.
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
