#include "emulator/scenarios.h"

#include <stdlib.h>
#include <strings.h>

#include "emulator/helper_driver_model.h"
#include "emulator/pci_model.h"
#include "emulator/physical_memory.h"
#include "emulator/process_model.h"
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
