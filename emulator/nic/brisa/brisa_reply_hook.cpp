/*
 * Keeps one set of reply hooks as a named platform component, and runs the command or event hook
 * when one is set.
 */
#include "emulator/nic/brisa/brisa_reply_hook.h"

namespace emu {

namespace {

constexpr char kComponent[] = "brisa.reply_hooks";

}  // namespace

std::shared_ptr<BrisaReplyHooks> BrisaHooks(EmulatedPlatform& platform) {
  return platform.ComponentMadeOnUse<BrisaReplyHooks>(kComponent);
}

bool BrisaChangeReply(EmulatedPlatform& platform, uint16_t opcode, uint8_t* desc,
                      std::vector<uint8_t>& reply) {
  // Both tests are needed: the component may be absent, and calling an empty std::function throws.
  auto hooks = platform.Component<BrisaReplyHooks>(kComponent);
  if (!hooks || !hooks->command) return false;
  hooks->command(opcode, desc, reply);
  return true;
}

void BrisaChangeEvent(EmulatedPlatform& platform, size_t queue, uint8_t* desc) {
  auto hooks = platform.Component<BrisaReplyHooks>(kComponent);
  if (hooks && hooks->event) hooks->event(queue, desc);
}

}  // namespace emu
