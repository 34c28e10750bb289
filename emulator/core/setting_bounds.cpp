#include "emulator/core/setting_bounds.h"

#include <stdio.h>
#include <stdlib.h>

#include "emulator/engine/engine_device.h"
#include "emulator/nic/brisa/brisa_presets.h"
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

}  // namespace

uint64_t SettingBound(const std::string& key) {
  for (const Bound& b : kBounds) {
    if (key == b.key) return b.maximum;
  }
  return 0;
}

bool CheckSettingBound(const std::string& key, const std::string& value, std::string* error) {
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
    // An unknown mode is the client model's to report.
    if (!ParseClientFault(value, &faults) || faults.extraBytes <= kMaxOversize) return true;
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
  if (key == "nic.gelda_pf_driver" && value != "answers" && value != "silent") {
    if (error != nullptr) *error = "nic.gelda_pf_driver: " + value + " is not answers or silent";
    return false;
  }
  if (key == "nic.gelda_partner" && !IsGeldaPartner(value)) {
    if (error != nullptr)
      *error = "nic.gelda_partner: " + value + " is not negotiates, forced, never or none";
    return false;
  }
  return true;
}

}  // namespace emu
