// The faults of a family's device model, as its "nic.<family>_fault" key
// names them: "none" (or empty), or NAME[:after=N] items separated by ','.
// A fault without ":after" holds from the start; one that counts its
// operations (a command, a transfer) lets the first N of them go well and
// holds from the next one on. Every device the family's key places gets
// the faults.
//
// A family lists its faults once, as rows of a table: the name, what the
// fault does, whether it counts, and what it changes in the model's
// configuration. The key's check, its help in "emulate --list" and the
// build all read that table:
//
//   const NicFaultRow<BrisaConfig> kBrisaFaults[] = {
//       {{"spi-stuck", "the SPI engine stays busy for ever", true},
//        [](BrisaConfig& c, uint32_t after) { c.spiStuckAfter = after; }},
//   };
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace emu {

struct NicFaultKind {
  const char* name;
  const char* help;  // what the device does, for the key's help
  bool counted;      // takes ":after=N"
};

// One fault a key named: its row and the operations that go well first
// (0: from the start).
struct NicFault {
  size_t row = 0;
  uint32_t after = 0;
};

// False, with what is wrong, for an unknown name, a malformed or
// unwanted ":after=N", a name given twice, or "none" beside a fault.
bool ParseNicFaults(const std::string& text, const std::vector<NicFaultKind>& kinds,
                    std::vector<NicFault>* faults, std::string* why);

// "FAMILY faults: none, or NAME[:after=N] items separated by ',': NAME
// (what it does), NAME[:after=N] (...), ...".
std::string NicFaultHelp(const std::string& family, const std::vector<NicFaultKind>& kinds);

template <typename Config>
struct NicFaultRow {
  NicFaultKind kind;
  void (*apply)(Config& config, uint32_t after);
};

template <typename Config, size_t N>
std::vector<NicFaultKind> NicFaultKinds(const NicFaultRow<Config> (&rows)[N]) {
  std::vector<NicFaultKind> kinds;
  for (const NicFaultRow<Config>& row : rows) kinds.push_back(row.kind);
  return kinds;
}

template <typename Config, size_t N>
void ApplyNicFaults(const NicFaultRow<Config> (&rows)[N], const std::vector<NicFault>& faults,
                    Config* config) {
  for (const NicFault& fault : faults) {
    if (fault.row < N) rows[fault.row].apply(*config, fault.after);
  }
}

}  // namespace emu
