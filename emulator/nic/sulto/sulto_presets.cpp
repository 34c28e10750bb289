#include "emulator/nic/sulto/sulto_presets.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/common/preset_list.h"
#include "emulator/nic/sulto/sulto_nvm_image.h"

namespace emu {

namespace {

std::vector<uint8_t> PepVpd(char digit) {
  return {0x82, 5,    0,   'S', 'u', 'l', 't',
          'o',  0x90, 9,   0,   'P', 'N', 3,
          'x',  '1',  '0', 'V', 'P', 2,   static_cast<uint8_t>(digit),
          0,    0x78};
}

}  // namespace

const std::vector<std::string>& SultoPresetNames() {
  static const std::vector<std::string> kNames = {
      "sulto-pf",         "sulto-pf-15d0",   "sulto-pf-15d5", "sulto-pf-page",
      "sulto-pf-page528", "sulto-pf-nobar4", "sulto-pf-alt",  "sulto-vf"};
  return kNames;
}

bool SultoPreset(const std::string& name, SultoDeviceConfig* config) {
  SultoDeviceConfig s;
  s.name = name;
  s.address = {0, 0, 4, 0};
  SultoNvmLayout layout;
  layout.macs = {{0x00, 0x1B, 0x21, 0x10, 0x20, 0x30},
                 {0x00, 0x1B, 0x21, 0x10, 0x20, 0x31},
                 {0x00, 0x1B, 0x21, 0x10, 0x20, 0x32}};
  s.nvm = BuildSultoNvm(layout);
  s.vpd = PepVpd('0');
  if (name == "sulto-pf") {
  } else if (name == "sulto-pf-15d0") {
    s.deviceId = 0x15D0;
    s.vpd = PepVpd('1');
  } else if (name == "sulto-pf-15d5") {
    s.deviceId = 0x15D5;
    s.vpd = PepVpd('2');
  } else if (name == "sulto-pf-page" || name == "sulto-pf-page528") {
    s.flash = SultoFlashKind::kPage;
    s.page.binaryPages = name == "sulto-pf-page";
  } else if (name == "sulto-pf-nobar4") {
    s.bar4Allowed = false;
  } else if (name == "sulto-pf-alt") {
    s.altMode = 1;
  } else if (name == "sulto-vf") {
    s.deviceId = kSultoVfDeviceId;
    s.address = {0, 0, 5, 0};
    s.flash = SultoFlashKind::kNone;
    s.nvm.clear();
    s.vpd.clear();
    s.vfDescCache = {0x50000, 0x50008};
  } else {
    return false;
  }
  *config = s;
  return true;
}

bool ParseSultoList(const std::string& text, std::vector<SultoDeviceConfig>* configs,
                    std::string* error) {
  return ParsePresetList(text, "nic.sulto", SultoPreset, configs, error);
}

void BuildSultoAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::vector<SultoDeviceConfig> configs;
  // The settings were checked when they were set.
  if (!ParseSultoList(settings.Get("nic.sulto"), &configs, nullptr)) return;
  for (const SultoDeviceConfig& config : configs) {
    std::shared_ptr<SultoDevice> device = AddSultoDevice(platform, config);
    if (!device->IsVf()) continue;
    std::shared_ptr<SultoDevice> pf = FindSultoDevice(platform, {0, 0, 4, 0});
    if (pf && !pf->IsVf()) LinkSultoVf(*pf, *device, 0);
  }
}

}  // namespace emu
