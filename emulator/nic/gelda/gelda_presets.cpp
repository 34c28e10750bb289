/*
 * Turns the "nic.gelda" settings into emulated controllers. A preset name selects a small function
 * that fills in a default board; names not in the local table go on to the generation and chipset
 * lists. BuildGeldaAdapters parses the board list and the fault list first, then adds each device
 * and adjusts the result: faults, link partner, negotiation time and the PF driver's silence are
 * all set on the finished device, not on its board. One fault table serves parsing, help and
 * application.
 */
#include "emulator/nic/gelda/gelda_presets.h"

#include <stdio.h>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/preset_list.h"
#include "emulator/nic/gelda/gelda_chipset_presets.h"
#include "emulator/nic/gelda/gelda_generation_presets.h"
#include "emulator/nic/gelda/gelda_nvm_image.h"
#include "emulator/nic/gelda/gelda_vf_model.h"
// The boards take their device ids by the library list's names (data only).
#include "vek/adapters/module0/shared/gelda_device_ids.h"

namespace emu {

namespace {

// The default amplitude 0xFFFF goes to the image builder as it is; ga05-serdes is the one preset
// here that passes another value.
std::vector<uint16_t> Image(uint32_t words, uint16_t serdesAmplitude = 0xFFFF) {
  GeldaNvmImageFields image;
  image.words = words;
  image.serdesAmplitude = serdesAmplitude;
  return BuildGeldaNvmImage(image);
}

// The ga04 family's presets and the configuration-space board, in the order
// they are listed.
struct Preset {
  const char* name;
  // Receives a default board whose name is already set, so a preset states only what differs from
  // the defaults. The lambdas capture nothing, which lets them convert to this plain function
  // pointer.
  void (*build)(GeldaBoard& s);
};

const Preset kPresets[] = {
    {"ga04-copper",
     [](GeldaBoard& s) {
       s.deviceId = GELDA_DEV_GA04_100E;
       s.nvm = Image(64);
     }},
    {"ga05-copper",
     [](GeldaBoard& s) {
       s.deviceId = GELDA_DEV_GA05_1010;
       s.nvm = Image(64);
     }},
    {"ga04-fiber",
     [](GeldaBoard& s) {
       s.deviceId = GELDA_DEV_GA04_1011;
       s.media = GeldaMedia::kFiber;
       s.phyId = 0;
       s.phyAnswers = false;
       s.nvm = Image(64);
     }},
    {"ga05-serdes",
     [](GeldaBoard& s) {
       s.deviceId = GELDA_DEV_GA05_1028;
       s.media = GeldaMedia::kSerdes;
       s.phyId = 0;  // the SerDes control registers answer at the PHY's address
       s.nvm = Image(64, 0x0007);
     }},
    {"ga06-copper",
     [](GeldaBoard& s) {
       s.deviceId = GELDA_DEV_GA06_1079;
       s.address.function = 1;
       s.multiFunction = true;
       // Eight address bits reach exactly the 256 words of the image below (2^8 = 256); change the
       // two together.
       s.nvmAddressBits = 8;
       s.eecdSizeStrap = true;
       s.nvm = Image(256);
     }},
    {"ga17-csr",
     [](GeldaBoard& s) {
       s.deviceId = GELDA_DEV_GA17_1509;
       s.revision = 1;
       s.phyId = 0;
       s.phyAnswers = false;
       s.nvmKind = GeldaNvmKind::kSpi;
       s.nvmAddressBits = 16;
       s.nvm = Image(256);
       s.csrWindow = true;
       s.autoReadDone = true;
     }},
};

}  // namespace

// The list is built once, on the first call, and the reference stays valid afterwards. It joins
// the three sources in the order GeldaPreset searches them.
const std::vector<std::string>& GeldaPresetNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const Preset& preset : kPresets) names.push_back(preset.name);
    for (const std::string& name : GeldaGenerationPresetNames()) names.push_back(name);
    for (const std::string& name : GeldaChipsetPresetNames()) names.push_back(name);
    return names;
  }();
  return kNames;
}

bool GeldaPreset(const std::string& name, GeldaBoard* conf) {
  for (const Preset& preset : kPresets) {
    if (name != preset.name) continue;
    // Filled from a fresh board, so nothing the caller left in *conf survives a match. Names
    // compare exactly, including case.
    GeldaBoard s;
    s.name = name;
    preset.build(s);
    *conf = s;
    return true;
  }
  // The chipset presets are asked only when the generation presets do not know the name.
  return GeldaGenerationPreset(name, conf) || GeldaChipsetPreset(name, conf);
}

bool ParseGeldaList(const std::string& text, std::vector<GeldaBoard>* boards, std::string* error) {
  // A board placed at a function other than 0 is one of several.
  return ParsePresetList<GeldaBoard>(text, "nic.gelda", GeldaPreset, boards, error,
                                     [](GeldaBoard* board) {
                                       // The flag is only ever set here, not cleared, so
                                       // ga06-copper, whose preset already sets it, does not lose
                                       // it in this step when placed at function 0.
                                       if (board->address.function != 0)
                                         board->multiFunction = true;
                                     });
}

namespace {

// The faults "nic.gelda_fault" names, on a built controller.
const NicFaultRow<GeldaDevice> kGeldaFaults[] = {
    {{"eeprom-done", "EEPROM word reads through the read register never complete", false},
     [](GeldaDevice& d, uint32_t) { d.eerdNeverDone = true; }},
    {{"i2c-never-ready", "two-wire commands never come ready", false},
     [](GeldaDevice& d, uint32_t) { d.i2cNeverReady = true; }},
    {{"i2c-error", "two-wire commands end with the error bit", false},
     [](GeldaDevice& d, uint32_t) { d.i2cError = true; }},
    {{"serial-codewords", "the serial link sees invalid code words", false},
     [](GeldaDevice& d, uint32_t) { d.serialInvalidCodewords = true; }},
    {{"firmware-patch", "the firmware's rewrite of a locked NVM word never ends", false},
     [](GeldaDevice& d, uint32_t) { d.patchNever = true; }},
    {{"firmware-flag", "the firmware holds the software flag", false},
     [](GeldaDevice& d, uint32_t) { d.firmwareHoldsSoftwareFlag = true; }},
    {{"firmware-semaphore", "the firmware holds the software semaphore", false},
     [](GeldaDevice& d, uint32_t) { d.firmwareHoldsSwesmbi = true; }},
};

}  // namespace

// The accepted kinds are derived from kGeldaFaults, so a row added to that table reaches parsing,
// help and application together.
bool ParseGeldaFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why) {
  return ParseNicFaults(text, NicFaultKinds(kGeldaFaults), faults, why);
}

// The rows set flags on a GeldaDevice, so this needs a device that has already been built.
void ApplyGeldaFaults(const std::vector<NicFault>& faults, GeldaDevice& device) {
  ApplyNicFaults(kGeldaFaults, faults, &device);
}

std::string GeldaFaultHelp() { return NicFaultHelp("Gelda", NicFaultKinds(kGeldaFaults)); }

// The match is exact and an empty text is refused. BuildGeldaAdapters has no branch for
// "negotiates": it leaves the device's partner as built.
bool IsGeldaPartner(const std::string& text) {
  return text == "negotiates" || text == "forced" || text == "never" || text == "none";
}

void BuildGeldaAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::vector<GeldaBoard> specs;
  // The settings were checked when they were set.
  if (!ParseGeldaList(settings.Get("nic.gelda"), &specs, nullptr)) return;
  // Both lists are parsed before the first device is added, so a bad fault list places no
  // controller at all.
  std::vector<NicFault> faults;
  if (!ParseGeldaFaults(settings.Get("nic.gelda_fault"), &faults, nullptr)) return;
  std::string partner = settings.Get("nic.gelda_partner");
  uint64_t autonegMs = static_cast<uint64_t>(settings.Int("nic.gelda_autoneg_ms"));
  for (const GeldaBoard& conf : specs) {
    auto device = AddGeldaDevice(platform, conf);
    ApplyGeldaFaults(faults, *device);
    if (device->phy != nullptr) {
      // Milliseconds to nanoseconds: a setting of 3 gives 3000000.
      device->phy->autonegNs = autonegMs * 1000000ull;
      if (partner == "none") device->phy->partner.present = false;
      if (partner == "never") device->phy->autonegNever = true;
      if (partner == "forced") device->phy->partner.negotiates = false;
    }
    // Outside the PHY check, so that boards without a PHY get their partner too. "never" has no
    // counterpart here and acts on the PHY alone.
    if (partner == "none") device->serialPartner = SerialPartner::kNothing;
    if (partner == "forced") device->serialPartner = SerialPartner::kForced;
    // Boards without virtual functions have no vfs and skip this; a value other than "silent"
    // leaves the driver answering.
    if (device->vfs != nullptr && settings.Get("nic.gelda_pf_driver") == "silent") {
      device->vfs->driver.answers = false;
    }
  }
}

std::shared_ptr<GeldaDevice> FindGeldaDevice(EmulatedPlatform& platform, const PciAddress& at) {
  char name[32];
  // The name is the lookup key, in lower-case hex with two digits for bus and device: bus 1,
  // device 0, function 1 gives "gelda:01:00.1". AddReferenceAdapterPort erases its port's key in
  // this form, which keeps the platform's own adapter out of this lookup.
  snprintf(name, sizeof(name), "gelda:%02x:%02x.%x", at.bus, at.device, at.function);
  return platform.Component<GeldaDevice>(name);
}

}  // namespace emu
