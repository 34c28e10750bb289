/*
 * Keeps one set of hooks per platform under a fixed key. The model's side only looks it up, so
 * nothing changes until a function is set.
 */
#include "emulator/nic/selka/selka_receive_hook.h"

namespace emu {

namespace {

constexpr char kComponent[] = "selka.receive_hooks";

}  // namespace

std::shared_ptr<SelkaReceiveHooks> SelkaHooks(EmulatedPlatform& platform) {
  return platform.ComponentMadeOnUse<SelkaReceiveHooks>(kComponent);
}

void SelkaChangeReceive(EmulatedPlatform& platform, uint16_t* status, uint16_t* count) {
  auto hooks = platform.Component<SelkaReceiveHooks>(kComponent);
  if (hooks && hooks->written) hooks->written(status, count);
}

}  // namespace emu
