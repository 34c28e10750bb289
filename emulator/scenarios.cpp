#include "emulator/scenarios.h"

#include <stdlib.h>
#include <strings.h>

#include "emulator/engine_pci.h"
#include "emulator/helper_driver_model.h"
#include "emulator/pci_model.h"
#include "emulator/physical_memory.h"
#include "emulator/process_model.h"
#include "emulator/smbios_model.h"
#include "emulator/system_programs.h"

namespace emu {

namespace {

// Every setting a model reads, with its default (the reference platform).
const std::vector<ScenarioKey> kKeys = {
    {"process.uid", "0", "user id the tools run as"},
    {"process.machine", "x86_64", "machine name reported by uname"},
    {"process.release", "6.1.0-emu", "kernel release reported by uname"},
    {"process.hostname", "emuhost", "host name"},
    {"process.env", "", "environment of the tool: NAME=VALUE pairs separated by ';'"},
    {"kernel.dmesg", "", "text of the kernel log (dmesg)"},
    {"kernel.insmod_fails", "0", "insmod refuses to load any module"},
    {"kernel.modprobe_fails", "0", "modprobe refuses to load any module"},
    {"kernel.lsmod_fails", "0", "lsmod cannot list the modules"},
    {"net.holm.version", "5.19.4-k", "version of the gigabit OS network driver ('none': absent)"},
    {"net.tervo.version", "6.1.2-k",
     "version of the ten-gigabit OS network driver ('none': absent)"},
    {"net.quarn.version", "2.24.6-k",
     "version of the forty-gigabit OS network driver ('none': absent)"},
    {"helper.installed", "0", "the helper driver's module file is installed"},
    {"helper.loaded", "0", "the helper driver is loaded when the tool starts"},
    {"helper.version", "1.2.0.0", "version the loaded helper driver reports"},
    {"helper.file_version", "", "version of the installed module file (default: helper.version)"},
    {"helper.users", "0", "other processes holding the helper driver"},
    {"helper.domain", "0", "run domain the helper driver reports (2: a Xen guest)"},
    {"helper.iommu", "0", "IOMMU answer of the helper driver (0 off, 1 on, 2 cannot tell)"},
    {"helper.mmap", "1", "the helper driver's node can be mapped"},
    {"helper.node", "1", "the system makes /dev/vek when the helper driver loads"},
    {"helper.major", "240", "major number of the helper driver's node"},
    {"helper.dma_base", "0x7E000000", "physical address of the helper driver's DMA pool"},
    {"helper.dma_size", "0x100000", "size of the helper driver's DMA pool"},
    {"pci.topology", "reference",
     "PCI tree: reference (chipset and a two-port adapter behind a root port), chipset, none"},
    {"pci.hostif_device_id", "0x9DE0", "device id of the engine's host interface 00:16.0"},
    {"pci.hostif_config_size", "4096", "configuration space of 00:16.0: 256 or 4096 bytes"},
    {"pci.lpc_device_id", "0x9D84", "device id of the LPC bridge 00:1f.0"},
    {"pci.spi_bar0", "0xFE010000", "BAR0 of the SPI controller 00:1f.5"},
    {"pci.config_fault", "none",
     "configuration files: none, open (refused), read (fail), short-read, write (fail)"},
    {"mem.devmem", "ok", "/dev/mem: ok, refused (open fails), mmap-refused, absent"},
    {"pci.hostif_functions", "0,1,4",
     "host-interface functions 00:16.F present (without 0 the engine's function is absent)"},
    {"fwsts.reg1", "0x10000245", "firmware status register 1 (00:16.0 offset 0x40)"},
    {"fwsts.reg2", "0x60000000", "firmware status register 2 (offset 0x48)"},
    {"fwsts.reg3", "0x00000020", "firmware status register 3 (offset 0x60)"},
    {"fwsts.reg4", "0x00080000", "firmware status register 4 (offset 0x64)"},
    {"fwsts.reg5", "0x00000000", "firmware status register 5 (offset 0x68)"},
    {"fwsts.reg6", "0x40000000", "firmware status register 6 (offset 0x6C)"},
    {"chipset.platform_type", "",
     "platform type whose LPC bridge id the chipset shows (empty: pci.lpc_device_id)"},
    {"chipset.engine_lpc_device_id", "",
     "LPC bridge id in the engine's chipset information (empty: the one sysfs shows)"},
    {"smbios.present", "1", "the SMBIOS tables are exposed under /sys/firmware/dmi/tables"},
    {"smbios.bios_vendor", "Emulated Firmware Inc.", "BIOS vendor string (type 0)"},
    {"smbios.bios_version", "EMU.1.12.0042", "BIOS version string (type 0)"},
    {"smbios.bios_date", "03/14/2026", "BIOS release date string (type 0)"},
    {"smbios.orakbx_version", "12,0,1,1234",
     "engine BIOS extension version (type 131): four numbers, empty for no structure"},
    {"smbios.orakbx_marker", "Velmo", "product marker of the type 131 structure"},
    {"smbios.fwsts", "pci",
     "status register copy: pci (the fwsts.* values), none, or six comma-separated values"},
    {"smbios.fault", "none",
     "broken tables: none, absent, short-entry, no-anchor, length-mismatch, zero-length, no-end"},
};

const std::vector<Scenario> kScenarios = {
    {"reference", "a supported platform with every feature present", {}},
    {"not-root", "the tools run as an ordinary user", {{"process.uid", "1000"}}},
    {"helper-driver",
     "the helper driver is installed and loaded",
     {{"helper.installed", "1"}, {"helper.loaded", "1"}}},
    {"helper-driver-old",
     "a helper driver of version 1.3 is installed and loaded",
     {{"helper.installed", "1"}, {"helper.loaded", "1"}, {"helper.version", "1.3.0.0"}}},
    {"other-platform",
     "a chipset of platform type 3, which the tools do not support",
     {{"chipset.platform_type", "3"}}},
};

}  // namespace

std::string ScenarioSettings::Get(const std::string& key) const {
  auto it = values_.find(key);
  if (it != values_.end()) return it->second;
  for (const ScenarioKey& k : kKeys) {
    if (key == k.name) return k.defaultValue;
  }
  return "";
}

long long ScenarioSettings::Int(const std::string& key) const {
  return strtoll(Get(key).c_str(), nullptr, 0);
}

bool ScenarioSettings::Bool(const std::string& key) const {
  std::string v = Get(key);
  return v == "1" || strcasecmp(v.c_str(), "yes") == 0 || strcasecmp(v.c_str(), "true") == 0 ||
         strcasecmp(v.c_str(), "on") == 0;
}

bool ScenarioSettings::Set(const std::string& key, const std::string& value, std::string* error) {
  for (const ScenarioKey& k : kKeys) {
    if (key == k.name) {
      values_[key] = value;
      return true;
    }
  }
  if (error != nullptr) *error = "unknown key \"" + key + "\" (see --list)";
  return false;
}

bool ScenarioSettings::SetPair(const std::string& pair, std::string* error) {
  size_t eq = pair.find('=');
  if (eq == std::string::npos || eq == 0) {
    if (error != nullptr) *error = "expected KEY=VALUE, got \"" + pair + "\"";
    return false;
  }
  return Set(pair.substr(0, eq), pair.substr(eq + 1), error);
}

const std::vector<ScenarioKey>& ScenarioKeys() { return kKeys; }
const std::vector<Scenario>& Scenarios() { return kScenarios; }

const Scenario* FindScenario(const std::string& name) {
  for (const Scenario& s : kScenarios) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

bool ScenarioSettingsFor(const std::string& name, ScenarioSettings* settings, std::string* error) {
  const Scenario* scenario = FindScenario(name);
  if (scenario == nullptr) {
    if (error != nullptr) *error = "unknown scenario \"" + name + "\" (see --list)";
    return false;
  }
  for (const auto& kv : scenario->settings) {
    if (!settings->Set(kv.first, kv.second, error)) return false;
  }
  return true;
}

void BuildPlatform(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  // Each model adds its part, in dependency order.
  BuildProcess(platform, settings);
  BuildSystemPrograms(platform, settings);
  BuildPci(platform, settings);
  // Replaces 00:16.0 with its register model: before anything hangs off it.
  BuildEnginePci(platform, settings);
  BuildSmbios(platform, settings);
  BuildPhysicalMemory(platform, settings);
  BuildHelperDriver(platform, settings);
}

bool BuildScenario(EmulatedPlatform& platform, const std::string& name,
                   const std::vector<std::string>& extraPairs, std::string* error) {
  ScenarioSettings settings;
  if (!ScenarioSettingsFor(name, &settings, error)) return false;
  for (const std::string& pair : extraPairs) {
    if (!settings.SetPair(pair, error)) return false;
  }
  BuildPlatform(platform, settings);
  return true;
}

}  // namespace emu
