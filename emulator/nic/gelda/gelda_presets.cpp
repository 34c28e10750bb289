#include "emulator/nic/gelda/gelda_presets.h"

#include <stdio.h>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/preset_list.h"
#include "emulator/nic/gelda/gelda_chipset_presets.h"
#include "emulator/nic/gelda/gelda_generation_presets.h"
#include "emulator/nic/gelda/gelda_nvm_image.h"
#include "emulator/nic/gelda/gelda_vf_model.h"

namespace emu {

namespace {

std::vector<uint16_t> Image(uint32_t words, uint16_t serdesAmplitude = 0xFFFF) {
  GeldaNvmImageFields image;
  image.words = words;
  image.serdesAmplitude = serdesAmplitude;
  return BuildGeldaNvmImage(image);
}

}  // namespace

const std::vector<std::string>& GeldaPresetNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names = {"ga04-copper", "ga05-copper", "ga04-fiber",
                                      "ga05-serdes", "ga06-copper", "ga17-csr"};
    for (const std::string& name : GeldaGenerationPresetNames()) names.push_back(name);
    for (const std::string& name : GeldaChipsetPresetNames()) names.push_back(name);
    return names;
  }();
  return kNames;
}

bool GeldaPreset(const std::string& name, GeldaBoard* spec) {
  GeldaBoard s;
  s.name = name;
  if (name == "ga04-copper") {
    s.deviceId = 0x100E;
    s.nvm = Image(64);
  } else if (name == "ga05-copper") {
    s.deviceId = 0x1010;
    s.nvm = Image(64);
  } else if (name == "ga04-fiber") {
    s.deviceId = 0x1011;
    s.media = GeldaMedia::kFiber;
    s.phyId = 0;
    s.phyAnswers = false;
    s.nvm = Image(64);
  } else if (name == "ga05-serdes") {
    s.deviceId = 0x1028;
    s.media = GeldaMedia::kSerdes;
    s.phyId = 0;  // the SerDes control registers answer at the PHY's address
    s.nvm = Image(64, 0x0007);
  } else if (name == "ga06-copper") {
    s.deviceId = 0x1079;
    s.address.function = 1;
    s.multiFunction = true;
    s.nvmAddressBits = 8;
    s.eecdSizeStrap = true;
    s.nvm = Image(256);
  } else if (name == "ga17-csr") {
    s.deviceId = 0x1509;
    s.revision = 1;
    s.phyId = 0;
    s.phyAnswers = false;
    s.nvmKind = GeldaNvmKind::kSpi;
    s.nvmAddressBits = 16;
    s.nvm = Image(256);
    s.csrWindow = true;
    s.autoReadDone = true;
  } else {
    return GeldaGenerationPreset(name, spec) || GeldaChipsetPreset(name, spec);
  }
  *spec = s;
  return true;
}

bool ParseGeldaList(const std::string& text, std::vector<GeldaBoard>* boards, std::string* error) {
  // A board placed at a function other than 0 is one of several.
  return ParsePresetList<GeldaBoard>(text, "nic.gelda", GeldaPreset, boards, error,
                                     [](GeldaBoard* board) {
                                       if (board->address.function != 0)
                                         board->multiFunction = true;
                                     });
}

bool IsGeldaPartner(const std::string& text) {
  return text == "negotiates" || text == "forced" || text == "never" || text == "none";
}

void BuildGeldaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::vector<GeldaBoard> specs;
  // The settings were checked when they were set.
  if (!ParseGeldaList(settings.Get("nic.gelda"), &specs, nullptr)) return;
  std::string partner = settings.Get("nic.gelda_partner");
  uint64_t autonegMs = static_cast<uint64_t>(settings.Int("nic.gelda_autoneg_ms"));
  for (const GeldaBoard& spec : specs) {
    auto device = AddGeldaDevice(platform, spec);
    if (device->phy != nullptr) {
      device->phy->autonegNs = autonegMs * 1000000ull;
      if (partner == "none") device->phy->partner.present = false;
      if (partner == "never") device->phy->autonegNever = true;
      if (partner == "forced") device->phy->partner.negotiates = false;
    }
    if (partner == "none") device->serialPartner = SerialPartner::kNothing;
    if (partner == "forced") device->serialPartner = SerialPartner::kForced;
    if (device->vfs != nullptr && settings.Get("nic.gelda_pf_driver") == "silent") {
      device->vfs->driver.answers = false;
    }
  }
}

std::shared_ptr<GeldaDevice> FindGeldaDevice(EmulatedPlatform& platform, const PciAddress& at) {
  char name[32];
  snprintf(name, sizeof(name), "gelda:%02x:%02x.%x", at.bus, at.device, at.function);
  return platform.Component<GeldaDevice>(name);
}

}  // namespace emu
