// Changes to the firmware's answers before the host sees them, for tests and
// fuzz targets that play a firmware gone wrong: a command's write-back (the
// 32-byte descriptor as it goes back, and the reply buffer, rewritten into
// the host's buffer after the change) and an event's descriptor. Kept on the
// platform, so that the firmware model needs nothing of its own; with no
// hook set the answers go as the model made them.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "emulator/core/platform.h"

namespace emu {

struct BrisaReplyHooks {
  std::function<void(uint16_t opcode, uint8_t* desc, std::vector<uint8_t>& reply)> command;
  std::function<void(size_t queue, uint8_t* desc)> event;
};

// The platform's hooks, made on first use.
std::shared_ptr<BrisaReplyHooks> BrisaHooks(EmulatedPlatform& platform);

// Run by the firmware model: true when a command hook ran (the reply is then
// to be written again).
bool BrisaChangeReply(EmulatedPlatform& platform, uint16_t opcode, uint8_t* desc,
                      std::vector<uint8_t>& reply);
void BrisaChangeEvent(EmulatedPlatform& platform, size_t queue, uint8_t* desc);

}  // namespace emu
