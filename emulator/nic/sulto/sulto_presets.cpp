/*
 * Turns preset names into endpoints placed on the platform. ParseSultoList resolves the names of a
 * "nic.sulto" text through SultoPreset into configs; BuildSultoAdapters then applies the faults to
 * each config, adds the device and links a VF to the PF at 00:04.0. The names, configs and
 * scenarios all come from kPresets, so a new row appears in each of them. In the same way
 * kSultoFaults serves the parsing, the help text and the applying of faults.
 */
#include "emulator/nic/sulto/sulto_presets.h"

#include <stdio.h>

#include "emulator/core/scenarios.h"
#include "emulator/nic/common/preset_list.h"
#include "emulator/nic/sulto/sulto_nvm_image.h"
// The presets take their device ids by the library list's names (data only).
#include "vek/adapters/module6/sulto_device_ids.h"

namespace emu {

namespace {

std::vector<uint8_t> PepVpd(char digit) {
  return {0x82, 5,    0,   'S', 'u', 'l', 't',
          'o',  0x90, 9,   0,   'P', 'N', 3,
          'x',  '1',  '0', 'V', 'P', 2,   static_cast<uint8_t>(digit),
          0,    0x78};
}

// One row per preset: its name, device id and PEP number, what it changes
// beyond a NOR-flash PF at 00:04.0, and the scenario that places it (the
// scenarios are listed in this order).
struct SultoPresetRow {
  const char* name;
  uint16_t deviceId;
  char pep;  // the VPD's PEP number digit
  // Edits the config after the common defaults are in; nullptr keeps them as they are.
  void (*change)(SultoDeviceConfig& config);
  // Usually the preset's own name, but the VF's scenario is called sulto-pf-vf because it places a
  // PF as well.
  const char* scenario;
  const char* description;
  // A list in the "nic.sulto" syntax, so one scenario can place several endpoints, separated by
  // semicolons.
  const char* placement;  // the scenario's "nic.sulto"
};

// The row order is also the order of SultoPresetNames and of the appended scenarios.
const SultoPresetRow kPresets[] = {
    {"sulto-pf", SULTO_DEV_SA02_15A4, '0', nullptr, "sulto-pf",
     "Sulto switch PF 0x15A4 at 00:04.0: NOR flash with an NVM image, PEP 0, a switch manager",
     "sulto-pf"},
    {"sulto-pf-15d0", SULTO_DEV_SA02_15D0, '1', nullptr, "sulto-pf-15d0",
     "Sulto switch PF 0x15D0 at 00:04.0, PEP 1", "sulto-pf-15d0"},
    {"sulto-pf-15d5", SULTO_DEV_SA02_15D5, '2', nullptr, "sulto-pf-15d5",
     "Sulto switch PF 0x15D5 at 00:04.0, PEP 2", "sulto-pf-15d5"},
    {"sulto-pf-page", SULTO_DEV_SA02_15A4, '0',
     [](SultoDeviceConfig& s) {
       s.flash = SultoFlashKind::kPage;
       s.page.binaryPages = true;
     },
     "sulto-pf-page",
     "Sulto switch PF at 00:04.0 whose flash is a page-oriented part with 512-byte pages",
     "sulto-pf-page"},
    {"sulto-pf-page528", SULTO_DEV_SA02_15A4, '0',
     [](SultoDeviceConfig& s) {
       s.flash = SultoFlashKind::kPage;
       s.page.binaryPages = false;
     },
     "sulto-pf-page528",
     "Sulto switch PF at 00:04.0 whose page-oriented flash still has 528-byte pages",
     "sulto-pf-page528"},
    {"sulto-pf-nobar4", SULTO_DEV_SA02_15A4, '0',
     [](SultoDeviceConfig& s) { s.bar4Allowed = false; }, "sulto-pf-nobar4",
     "Sulto switch PF at 00:04.0 that may not use the switch's global registers",
     "sulto-pf-nobar4"},
    {"sulto-pf-alt", SULTO_DEV_SA02_15A4, '0', [](SultoDeviceConfig& s) { s.altMode = 1; },
     "sulto-pf-alt", "Sulto switch PF at 00:04.0 in alternate mode", "sulto-pf-alt"},
    {"sulto-vf", kSultoVfDeviceId, '0',
     [](SultoDeviceConfig& s) {
       // Moves the VF off the default 00:04.0, where its PF sits in the same scenario; two
       // endpoints at one location are refused.
       s.address = {0, 0, 5, 0};
       s.flash = SultoFlashKind::kNone;
       // SultoPreset has already filled in an NVM image and VPD bytes for a PF, so both are
       // emptied here; without VPD bytes the function has no VPD capability.
       s.nvm.clear();
       s.vpd.clear();
       // Two entries give the VF two working queues; reads of further queues return all ones.
       s.vfDescCache = {0x50000, 0x50008};
     },
     "sulto-pf-vf", "Sulto switch PF at 00:04.0 and its VF 0 (0x15A5) at 00:05.0, mailboxes linked",
     "sulto-pf;sulto-vf"},
};

// The faults "nic.sulto_fault" names.
const NicFaultRow<SultoDeviceConfig> kSultoFaults[] = {
    {{"spi-busy", "the SPI controller stays busy for ever", false},
     [](SultoDeviceConfig& s, uint32_t) { s.spiBusyReads = -1; }},
    {{"jedec", "the flash answers no JEDEC id", false},
     [](SultoDeviceConfig& s, uint32_t) {
       // The answer takes effect only with the override on. The SPI controller then replaces just
       // the bytes that follow opcode 0x9F, so other flash commands still reach the part.
       s.jedecOverride = true;
       s.jedecAnswer = 0;
     }},
    {{"vpd", "the VPD flag never rises", false},
     [](SultoDeviceConfig& s, uint32_t) { s.vpdFlagReads = -1; }},
    {{"reset", "a reset never ends", false},
     [](SultoDeviceConfig& s, uint32_t) { s.resetReads = -1; }},
    {{"queue-disable", "a disabled queue stays enabled", false},
     [](SultoDeviceConfig& s, uint32_t) { s.queueDisableReads = -1; }},
    {{"switch-not-ready", "the switch never reports ready", false},
     [](SultoDeviceConfig& s, uint32_t) { s.switchReady = false; }},
    {{"manager-silent", "the switch manager never answers", false},
     [](SultoDeviceConfig& s, uint32_t) { s.peer = SultoPeerMode::kSilent; }},
    {{"manager-error", "the switch manager answers with error headers", false},
     [](SultoDeviceConfig& s, uint32_t) { s.peer = SultoPeerMode::kErrorHeaders; }},
    {{"vf-reset", "a VF reset never ends", false},
     [](SultoDeviceConfig& s, uint32_t) { s.vfResetStuck = true; }},
};

}  // namespace

bool ParseSultoFaults(const std::string& text, std::vector<NicFault>* faults, std::string* why) {
  return ParseNicFaults(text, NicFaultKinds(kSultoFaults), faults, why);
}

void ApplySultoFaults(const std::vector<NicFault>& faults, SultoDeviceConfig* config) {
  ApplyNicFaults(kSultoFaults, faults, config);
}

std::string SultoFaultHelp() { return NicFaultHelp("Sulto", NicFaultKinds(kSultoFaults)); }

const std::vector<std::string>& SultoPresetNames() {
  // Built on the first call and kept for the program's life, so callers may hold on to the
  // reference.
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const SultoPresetRow& row : kPresets) names.push_back(row.name);
    return names;
  }();
  return kNames;
}

void AppendSultoScenarios(std::vector<Scenario>* scenarios) {
  for (const SultoPresetRow& row : kPresets) {
    // Only "nic.sulto" is set here; the scenario itself brings no faults.
    scenarios->push_back({row.scenario, row.description, {{"nic.sulto", row.placement}}});
  }
}

// For an unknown name the caller's config stays untouched, since the work happens on a local copy
// that is assigned at the end.
bool SultoPreset(const std::string& name, SultoDeviceConfig* config) {
  for (const SultoPresetRow& row : kPresets) {
    if (name != row.name) continue;
    SultoDeviceConfig s;
    s.name = name;
    s.address = {0, 0, 4, 0};
    SultoNvmLayout layout;
    // Addresses for PEPs 0 to 2, the numbers the table's rows use: PEP 1 gets the one ending in
    // 31. The entries of PEPs 3 to 8 keep the module's fill pattern.
    layout.macs = {{0x00, 0x1B, 0x21, 0x10, 0x20, 0x30},
                   {0x00, 0x1B, 0x21, 0x10, 0x20, 0x31},
                   {0x00, 0x1B, 0x21, 0x10, 0x20, 0x32}};
    s.nvm = BuildSultoNvm(layout);
    s.deviceId = row.deviceId;
    s.vpd = PepVpd(row.pep);
    // Runs after all defaults are set; any earlier and the assignments above would undo what the
    // row changes.
    if (row.change != nullptr) row.change(s);
    *config = s;
    return true;
  }
  return false;
}

bool ParseSultoList(const std::string& text, std::vector<SultoDeviceConfig>* configs,
                    std::string* error) {
  return ParsePresetList(text, "nic.sulto", SultoPreset, configs, error);
}

void BuildSultoAdapters(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::vector<SultoDeviceConfig> configs;
  // The settings were checked when they were set.
  if (!ParseSultoList(settings.Get("nic.sulto"), &configs, nullptr)) return;
  std::vector<NicFault> faults;
  if (!ParseSultoFaults(settings.Get("nic.sulto_fault"), &faults, nullptr)) return;
  for (SultoDeviceConfig& config : configs) {
    // Faults have to be in the config before the device is built from it. Each endpoint of the
    // list gets the same ones.
    ApplySultoFaults(faults, &config);
    std::shared_ptr<SultoDevice> device = AddSultoDevice(platform, config);
    if (!device->IsVf()) continue;
    // The PF must already be placed, so it has to come before the VF in the list, as in
    // "sulto-pf;sulto-vf". When no PF is found at 00:04.0, the VF stays in place with its mailbox
    // unlinked.
    std::shared_ptr<SultoDevice> pf = FindSultoDevice(platform, {0, 0, 4, 0});
    if (pf && !pf->IsVf()) LinkSultoVf(*pf, *device, 0);
  }
}

}  // namespace emu
