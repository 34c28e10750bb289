#include "emulator/core/setting_bounds.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string_view>
#include <unordered_map>

#include "emulator/engine/engine_device.h"
#include "emulator/nic/brisa/brisa_presets.h"
#include "emulator/nic/common/nic_function.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/nic/sulto/sulto_presets.h"
#include "emulator/nic/tervo/tervo_adapter.h"

namespace emu {

namespace {

constexpr uint64_t kMiB = 1ull << 20;

struct Bound {
  const char* key;
  uint64_t maximum;
};

// Flash parts and the pool up to the largest a descriptor can name; message
// lengths and padded replies up to 1 MiB, far beyond any engine client's.
const Bound kBounds[] = {
    {"spi.part0_size", 64 * kMiB},
    {"spi.part1_size", 64 * kMiB},
    {"helper.dma_size", 64 * kMiB},
    {"bridge.dma_size", 64 * kMiB},
    {"pci.hostif_config_size", 4096},
    {"fwu.rp_size", 64 * kMiB},
    {"engine.mgmt.max_length", kMiB},
    {"engine.mgmtapp.max_length", kMiB},
    {"engine.update.max_length", kMiB},
    {"mca.max_length", kMiB},
    {"touch.max_length", kMiB},
    {"keyprov.max_length", kMiB},
    {"keybox.max_length", kMiB},
    {"hdcp.max_length", kMiB},
    {"engine.mgmtapp.ipv6_reply_length", kMiB},
    {"keyprov.reply_length", kMiB},
};

// Client fault settings: their "oversized=N" grows every reply by N bytes.
const char* const kClientFaultKeys[] = {
    "engine.fault",        "engine.mgmt.fault", "engine.mgmtapp.fault",
    "engine.update.fault", "mca.client_fault",  "touch.fault",
    "keyprov.fault",       "keybox.fault",      "hdcp.fault",
};
constexpr uint64_t kMaxOversize = kMiB;

std::string Hex(uint64_t value) {
  char text[32];
  snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// The settings read as a yes or no.
const char* const kBoolKeys[] = {
    "bridge.trace",
    "engine.autotest",
    "engine.driver",
    "engine.mgmtapp.link",
    "engine.mgmtapp.wired",
    "engine.mgmtapp.wireless",
    "engine.node",
    "engine.post_boot",
    "engine.silent",
    "engine.soc_config_lock",
    "firmware.efi_systab",
    "firmware.ibft",
    "firmware.legacy_rsdp",
    "firmware.smbios_entry",
    "hdcp.provisioned",
    "helper.installed",
    "helper.loaded",
    "helper.mmap",
    "helper.node",
    "kernel.insmod_fails",
    "kernel.lsmod_fails",
    "kernel.modprobe_fails",
    "keybox.provisioned",
    "keyprov.group_rekey",
    "keyprov.rekey",
    "mca.refuse_retry_bit",
    "nic.pondo_link",
    "nic.selka_fibre",
    "nic.selka_link",
    "nic.vardo_blank",
    "nic.vardo_link",
    "pcie.segment1",
    "smbios.present",
    "spi.erase_64k",
    "spi.flockdn",
    "spi.override_strap",
    "spi.saf",
    "touch.present",
};

// The settings read as a number (decimal, 0x hexadecimal or 0 octal).
const char* const kNumberKeys[] = {
    "bridge.dma_base",
    "bridge.dma_size",
    "bridge.io_base",
    "bridge.memory_base",
    "bridge.timeout_ms",
    "chipset.mchbar",
    "chipset.pciexbar",
    "chipset.pciexbar_high",
    "chipset.sideband_base",
    "engine.autotest_state",
    "engine.busy_opens",
    "engine.clink",
    "engine.int_version",
    "engine.mgmt.max_length",
    "engine.mgmt.protocol",
    "engine.mgmtapp.ipv6_reply_length",
    "engine.mgmtapp.max_length",
    "engine.mgmtapp.protocol",
    "engine.mgmtapp.provisioning_mode",
    "engine.mgmtapp.provisioning_state",
    "engine.reset_reason",
    "engine.rule.feature_cap",
    "engine.rule.feature_enable",
    "engine.rule.fw_update",
    "engine.rule.platform_type",
    "engine.update.max_length",
    "engine.update.protocol",
    "engine.vrk.replacement",
    "engine.vrk.revision",
    "engine.vrk.sku",
    "firmware.ibft_address",
    "firmware.rsdp_address",
    "firmware.rsdt_length",
    "fwsts.reg1",
    "fwsts.reg2",
    "fwsts.reg3",
    "fwsts.reg4",
    "fwsts.reg5",
    "fwsts.reg6",
    "fwu.data_error_at",
    "fwu.data_status",
    "fwu.fail_at",
    "fwu.final_status",
    "fwu.last_reset_type",
    "fwu.last_status",
    "fwu.reset_type",
    "fwu.rp_bad_offset_at",
    "fwu.rp_chunk",
    "fwu.rp_size",
    "fwu.stall_at",
    "fwu.start_status",
    "fwu.update_ms",
    "hdcp.max_length",
    "hdcp.protocol",
    "hdcp.provision_status",
    "hdcp.query_status",
    "helper.dma_base",
    "helper.dma_fail_at",
    "helper.dma_size",
    "helper.domain",
    "helper.interrupt_result",
    "helper.iommu",
    "helper.major",
    "helper.nonpaged_fail_at",
    "helper.resource_status",
    "helper.users",
    "keybox.max_length",
    "keybox.protocol",
    "keybox.provision_status",
    "keybox.query_status",
    "keyprov.group_id",
    "keyprov.max_length",
    "keyprov.protocol",
    "keyprov.record_status",
    "keyprov.reply_length",
    "keyprov.status",
    "mca.arb_svn_status",
    "mca.commit_status",
    "mca.fault_status",
    "mca.fuse_dump_status",
    "mca.max_length",
    "mca.protocol",
    "mca.storage",
    "mem.low_map_refusals",
    "net.ifconfig_status",
    "nic.gelda_autoneg_ms",
    "nic.pondo_device",
    "nic.pondo_flash",
    "nic.selka_device",
    "nic.selka_eeprom_words",
    "nic.selka_flash",
    "nic.selka_revision",
    "nic.test_adapter_device",
    "nic.vardo_device",
    "pci.dev02_device",
    "pci.hostif_config_size",
    "pci.hostif_device_id",
    "pci.lpc_device_id",
    "pci.spi_bar0",
    "pcie.segment1_ecam",
    "process.uid",
    "spi.gbe_version",
    "spi.lvscc",
    "spi.part0_id",
    "spi.part0_size",
    "spi.part1_id",
    "spi.part1_size",
    "spi.parts",
    "spi.uvscc",
    "touch.device_id",
    "touch.feedback_size",
    "touch.frame_size",
    "touch.fw_revision",
    "touch.hw_revision",
    "touch.max_length",
    "touch.max_points",
    "touch.protocol",
    "touch.sensor_mode",
    "touch.spi_frequency",
    "touch.spi_io_mode",
    "touch.status",
    "touch.vendor_id",
};

// Numbers that are read as text first, for the words or the emptiness they
// also take (kAlso).
const char* const kNumberOrWordKeys[] = {
    "net.bind_delay",
    "net.unbind_delay",
    "chipset.platform_type",
    "chipset.engine_lpc_device_id",
    "bridge.vendor",
    "bridge.device",
    "bridge.subsystem_vendor",
    "bridge.subsystem",
    "firmware.ibft_foreign_address",
    "pci.dev02_vendor",
    "engine.wlan_card",
};

// Numbers a model keeps in 16 or 8 bits (ids, versions, protocol and
// status bytes); the others take 32.
struct Width {
  const char* key;
  unsigned bits;
};
const Width kNarrowKeys[] = {
    {"nic.pondo_device", 16},
    {"nic.pondo_flash", 16},
    {"nic.selka_device", 16},
    {"nic.selka_flash", 16},
    {"nic.test_adapter_device", 16},
    {"nic.vardo_device", 16},
    {"pci.dev02_device", 16},
    {"pci.dev02_vendor", 16},
    {"pci.hostif_device_id", 16},
    {"pci.lpc_device_id", 16},
    {"chipset.engine_lpc_device_id", 16},
    {"spi.gbe_version", 16},
    {"touch.device_id", 16},
    {"touch.vendor_id", 16},
    {"bridge.vendor", 16},
    {"bridge.device", 16},
    {"bridge.subsystem_vendor", 16},
    {"bridge.subsystem", 16},
    {"engine.clink", 8},
    {"engine.mgmt.protocol", 8},
    {"engine.mgmtapp.protocol", 8},
    {"engine.reset_reason", 8},
    {"engine.update.protocol", 8},
    {"engine.vrk.revision", 8},
    {"keyprov.protocol", 8},
    {"keybox.protocol", 8},
    {"hdcp.protocol", 8},
    {"mca.arb_svn_status", 8},
    {"mca.commit_status", 8},
    {"mca.fault_status", 8},
    {"mca.fuse_dump_status", 8},
    {"mca.protocol", 8},
    {"nic.selka_revision", 8},
    {"touch.max_points", 8},
    {"touch.protocol", 8},
    {"touch.spi_frequency", 8},
    {"touch.spi_io_mode", 8},
};

// Numbers of 64 bits (physical addresses); the others take 32.
const char* const kWideNumberKeys[] = {"bridge.dma_base", "bridge.memory_base", "helper.dma_base",
                                       "pcie.segment1_ecam"};

// What a setting's value may be beside its kind: words it also takes, and
// whether it may be empty.
struct Also {
  const char* key;
  const char* words;  // '|'-separated, "" for none
  bool empty;
};
const Also kAlso[] = {
    {"net.bind_delay", "never", false},
    {"net.unbind_delay", "never", false},
    {"fwu.stall_at", "", true},
    {"firmware.rsdt_length", "", true},
    {"engine.soc_config_lock", "keep", true},
    {"chipset.platform_type", "", true},
    {"chipset.engine_lpc_device_id", "", true},
    {"bridge.vendor", "", true},
    {"bridge.device", "", true},
    {"bridge.subsystem_vendor", "", true},
    {"bridge.subsystem", "", true},
    {"firmware.ibft_foreign_address", "", true},
    {"pci.dev02_vendor", "none", false},
    {"engine.wlan_card", "none|missing|keep", true},
};

// The settings that take one word of a list (or, with empty, nothing).
struct Choice {
  const char* key;
  const char* words;  // '|'-separated
  bool empty;
};
const Choice kChoices[] = {
    {"helper.dma_mapping", "ok|refused", false},
    {"helper.kernel_copy", "ok|fails", false},
    {"pci.topology", "reference|chipset|none", false},
    {"pci.config_fault", "none|open|read|short-read|write", false},
    {"pci.enable_fault", "none|refused", false},
    {"net.ifconfig", "installed|missing", false},
    {"net.socket", "ok|refused", false},
    {"net.bind_write", "ok|refused", false},
    {"net.unbind_write", "ok|refused", false},
    {"mem.devmem", "ok|refused|mmap-refused|absent", false},
    {"pcie.hierarchy", "none|hotplug", false},
    {"pcie.fault", "none|power-stuck|write-refused", false},
    {"firmware.pir", "valid|size32|size32-first|none", false},
    {"spi.descriptor", "valid|invalid|locked", false},
    {"spi.gbe", "bank0|bank1|none|absent", false},
    {"spi.fault", "none|fcerr|ael|scip-stuck|cycle-hang|read-id", false},
    {"smbios.fault", "none|absent|short-entry|no-anchor|length-mismatch|zero-length|no-end", false},
    {"engine.node_dir", "one|absent|empty|two", false},
    {"fwu.power_source", "ac|battery|unknown", true},
    {"bridge.clock", "step|none", false},
    {"nic.pondo_fault", "none|eeprom-write|mdio|transmit|receive-length", false},
    {"nic.selka_fault", "none|command|command-unit|dump|mdi|eeprom-write|receive-count", false},
    {"nic.vardo_fault",
     "none|eeprom-stuck|mdio-silent|flash-stuck|ready-never|event-tag|completion-missing|"
     "phy-firmware-dead",
     false},
    {"nic.gelda_pf_driver", "answers|silent", false},
    {"nic.gelda_partner", "negotiates|forced|never|none", false},
};

bool InList(const char* const* list, size_t count, const std::string& key) {
  for (size_t i = 0; i < count; ++i) {
    if (key == list[i]) return true;
  }
  return false;
}

// Whether word is one of the '|'-separated words.
bool OneOf(const char* words, const std::string& word) {
  std::string_view rest = words;
  while (!rest.empty()) {
    size_t bar = rest.find('|');
    if (rest.substr(0, bar) == word) return true;
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return false;
}

// The words as a reader writes them: "a, b or c".
std::string Listed(const char* words) {
  std::string text = words;
  size_t last = text.rfind('|');
  for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', bar)) {
    text.replace(bar, 1, bar == last ? " or " : ", ");
    last = text.rfind('|');
  }
  return text;
}

bool Refuse(const std::string& key, const std::string& value, const std::string& accepts,
            std::string* error) {
  if (error != nullptr) *error = key + "=" + value + ": " + key + " takes " + accepts;
  return false;
}

}  // namespace

bool SettingWholeNumber(const std::string& text, uint64_t maximum, uint64_t* value) {
  // No sign, no blanks, nothing after the digits.
  if (text.empty() || !(isdigit(static_cast<unsigned char>(text[0])) != 0)) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long n = strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0' || n > maximum) return false;
  if (value != nullptr) *value = n;
  return true;
}

namespace {

// The kind of value a setting takes: false with the message when the value
// is not of it.
bool CheckForm(const std::string& key, const std::string& value, std::string* error) {
  const Also* also = nullptr;
  for (const Also& a : kAlso) {
    if (key == a.key) also = &a;
  }
  if (also != nullptr && ((also->empty && value.empty()) || OneOf(also->words, value))) {
    return true;
  }
  std::string extra;
  if (also != nullptr && also->words[0] != '\0') extra += ", or " + Listed(also->words);
  if (also != nullptr && also->empty) extra += ", or nothing";
  if (InList(kBoolKeys, sizeof(kBoolKeys) / sizeof(kBoolKeys[0]), key)) {
    for (const char* word : {"1", "0", "yes", "no", "true", "false", "on", "off"}) {
      if (strcasecmp(value.c_str(), word) == 0) return true;
    }
    return Refuse(key, value, "1, 0, yes, no, true, false, on or off" + extra, error);
  }
  if (InList(kNumberKeys, sizeof(kNumberKeys) / sizeof(kNumberKeys[0]), key) ||
      InList(kNumberOrWordKeys, sizeof(kNumberOrWordKeys) / sizeof(kNumberOrWordKeys[0]), key)) {
    const bool wide =
        InList(kWideNumberKeys, sizeof(kWideNumberKeys) / sizeof(kWideNumberKeys[0]), key);
    // A number above a model's bound is refused next, naming the bound.
    uint64_t maximum = wide ? UINT64_MAX : UINT32_MAX;
    for (const Width& w : kNarrowKeys) {
      if (key == w.key) maximum = (1ull << w.bits) - 1;
    }
    if (SettingWholeNumber(value, maximum, nullptr)) return true;
    const uint64_t bound = SettingBound(key);
    const uint64_t largest = bound != 0 ? bound : maximum;
    return Refuse(key, value,
                  "a number from 0 to " + Hex(largest) + " (" + std::to_string(largest) +
                      "), decimal, 0x hexadecimal or 0 octal" + extra,
                  error);
  }
  for (const Choice& c : kChoices) {
    if (key != c.key) continue;
    if ((c.empty && value.empty()) || OneOf(c.words, value)) return true;
    return Refuse(key, value, Listed(c.words) + (c.empty ? ", or nothing" : ""), error);
  }
  if (key == "nic.off_bus") {
    std::string why;
    if (CheckOffBusList(value, &why)) return true;
    return Refuse(key, value,
                  "BB:DD.F=WHEN items separated by ';', WHEN now, time:US (1 or more), "
                  "accesses:N (1 or more) or progress:P (0 to 1000000); " +
                      why,
                  error);
  }
  return true;
}

}  // namespace

uint64_t SettingBound(const std::string& key) {
  for (const Bound& b : kBounds) {
    if (key == b.key) return b.maximum;
  }
  return 0;
}

bool CheckSettingBound(const std::string& key, const std::string& value, std::string* error) {
  if (!CheckForm(key, value, error)) return false;
  for (const Bound& b : kBounds) {
    if (key != b.key) continue;
    // A negative number would turn into a huge size.
    long long number = strtoll(value.c_str(), nullptr, 0);
    if (number >= 0 && static_cast<unsigned long long>(number) <= b.maximum) return true;
    if (error != nullptr) {
      *error = key + "=" + value + " is above the largest the model takes, " + Hex(b.maximum) +
               " (" + std::to_string(b.maximum) + ")";
    }
    return false;
  }
  for (const char* k : kClientFaultKeys) {
    if (key != k) continue;
    EngineClientFaults faults;
    if (!ParseClientFault(value, &faults)) {
      return Refuse(key, value,
                    "none, or comma-separated faults: connect, short-write[=N], write-error, "
                    "silent, empty-read, read-error, oversized[=N], undersized[=N], slow[=MS], "
                    "skip=N",
                    error);
    }
    if (faults.extraBytes <= kMaxOversize) return true;
    if (error != nullptr) {
      *error = key + "=" + value + ": an oversized reply grows by at most " + Hex(kMaxOversize) +
               " (" + std::to_string(kMaxOversize) + ") bytes";
    }
    return false;
  }
  if (key == "nic.gelda") {
    std::vector<GeldaBoard> specs;
    return ParseGeldaList(value, &specs, error);
  }
  if (key == "nic.brisa") {
    std::vector<BrisaConfig> specs;
    return ParseBrisaList(value, &specs, error);
  }
  if (key == "nic.sulto") {
    std::vector<SultoDeviceConfig> specs;
    return ParseSultoList(value, &specs, error);
  }
  if (key == "nic.tervo") {
    std::vector<TervoBoard> specs;
    return ParseTervoList(value, &specs, error);
  }
  return true;
}

}  // namespace emu
