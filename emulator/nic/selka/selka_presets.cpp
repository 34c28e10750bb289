/*
 * Keeps the family's ready-made boards in one table, built on first use and alive until the
 * program ends, so returned references stay valid. A setting that a row leaves out is left to the
 * code that builds the adapter.
 */
#include "emulator/nic/selka/selka_presets.h"

namespace emu {

const std::vector<Scenario>& SelkaScenarios() {
  static const std::vector<Scenario> kBoards = {
      {"selka",
       "Selka 10/100 controller at 00:05.0: discrete part 0x1229 with a 256-word EEPROM and flash",
       {{"nic.selka", "00:05.0"}}},
      {"selka-fibre",
       "Selka 10/100 controller at 00:05.0: the fibre board",
       {{"nic.selka", "00:05.0"}, {"nic.selka_fibre", "1"}}},
      {"selka-chipset",
       "Selka 10/100 function at 00:05.0 of a chipset, 0x1050, with a 64-word EEPROM",
       {{"nic.selka", "00:05.0"},
        {"nic.selka_device", "0x1050"},
        {"nic.selka_eeprom_words", "64"}}},
  };
  return kBoards;
}

// Copies the rows to the end of the caller's list, keeping what it holds.
void AppendSelkaScenarios(std::vector<Scenario>* scenarios) {
  const std::vector<Scenario>& boards = SelkaScenarios();
  scenarios->insert(scenarios->end(), boards.begin(), boards.end());
}

}  // namespace emu
