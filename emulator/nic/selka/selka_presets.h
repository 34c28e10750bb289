// The Selka boards the scenarios place, one row each: the scenario's name
// and description and the "nic.selka" settings that build the board. The
// scenario list takes the family's rows from here (AppendSelkaScenarios), so
// a new board is one row of this table.
#pragma once

#include <vector>

#include "emulator/core/scenarios.h"

namespace emu {

// The family's scenarios, in the order the scenario list shows them.
const std::vector<Scenario>& SelkaScenarios();
void AppendSelkaScenarios(std::vector<Scenario>* scenarios);

}  // namespace emu
