/*
 * Keeps the table of Pondo boards that scenarios can place and appends copies of its rows to a
 * caller's list.
 */
#include "emulator/nic/pondo/pondo_presets.h"

namespace emu {

const std::vector<Scenario>& PondoScenarios() {
  // Built on the first call and kept until exit, so the returned reference stays valid.
  static const std::vector<Scenario> kBoards = {
      {"pondo",
       "Pondo ten-gigabit controller at 00:06.0: device 0x1048 with its optics and flash",
       {{"nic.pondo", "00:06.0"}}},
      {"pondo-optics-1a48",
       "Pondo ten-gigabit controller at 00:06.0: device 0x1A48, whose optics are told by vendor "
       "name",
       {{"nic.pondo", "00:06.0"}, {"nic.pondo_device", "0x1A48"}}},
  };
  return kBoards;
}

void AppendPondoScenarios(std::vector<Scenario>* scenarios) {
  const std::vector<Scenario>& boards = PondoScenarios();
  scenarios->insert(scenarios->end(), boards.begin(), boards.end());
}

}  // namespace emu
