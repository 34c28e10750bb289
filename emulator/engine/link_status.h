// The management application's link-status request (class 1, operation 1,
// a 16-byte payload): a 41-byte reply whose byte 36 is non-zero while the
// wired link is up.
#pragma once

#include <memory>

#include "emulator/core/platform.h"

namespace emu {

class ScenarioSettings;

struct LinkStatus {
  bool up = true;
};

// The link state of a platform (made on first use).
std::shared_ptr<LinkStatus> Link(EmulatedPlatform& platform);

// The handler on the management-application client, from the
// "engine.mgmtapp.link" setting. Runs after the engine clients are built.
void BuildLinkStatus(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
