// A change to what the controller writes back into a receive frame
// descriptor (its status word and its actual-count word) before the host
// sees it, for tests and fuzz targets that play a controller gone wrong.
// Kept on the platform, so that the controller model needs nothing of its
// own; with no hook set the words go as the model made them.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>

#include "emulator/core/platform.h"

namespace emu {

struct SelkaReceiveHooks {
  // The status word (bits 15 complete, 13 OK) and the count word (bits
  // 15-14 end of frame and count valid, 13-0 the count).
  std::function<void(uint16_t* status, uint16_t* count)> written;
};

// The platform's hooks, made on first use.
std::shared_ptr<SelkaReceiveHooks> SelkaHooks(EmulatedPlatform& platform);

// Run by the controller model.
void SelkaChangeReceive(EmulatedPlatform& platform, uint16_t* status, uint16_t* count);

}  // namespace emu
