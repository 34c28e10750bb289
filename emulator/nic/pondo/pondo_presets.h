// The Pondo boards the scenarios place, one row each: the scenario's name
// and description and the "nic.pondo" settings that build the board. The
// scenario list takes the family's rows from here (AppendPondoScenarios), so
// a new board is one row of this table.
#pragma once

#include <vector>

#include "emulator/core/scenarios.h"

namespace emu {

// The family's scenarios, in the order the scenario list shows them.
const std::vector<Scenario>& PondoScenarios();
void AppendPondoScenarios(std::vector<Scenario>* scenarios);

}  // namespace emu
