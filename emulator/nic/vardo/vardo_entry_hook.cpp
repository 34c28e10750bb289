/*
 * Keeps one shared set of callbacks on the platform and runs them on entries in place, so a
 * callback's change is what the host reads.
 */
#include "emulator/nic/vardo/vardo_entry_hook.h"

namespace emu {

namespace {

constexpr char kComponent[] = "vardo.entry_hooks";

}  // namespace

std::shared_ptr<VardoEntryHooks> VardoHooks(EmulatedPlatform& platform) {
  return platform.ComponentMadeOnUse<VardoEntryHooks>(kComponent);
}

void VardoChangeCompletion(EmulatedPlatform& platform, uint32_t queue, uint8_t* entry,
                           uint32_t size) {
  // Hooks may be absent or only partly set; the entry then stays unchanged.
  auto hooks = platform.Component<VardoEntryHooks>(kComponent);
  if (hooks && hooks->completion) hooks->completion(queue, entry, size);
}

void VardoChangeEvent(EmulatedPlatform& platform, uint32_t eventQueue, uint64_t* event) {
  auto hooks = platform.Component<VardoEntryHooks>(kComponent);
  if (hooks && hooks->event) hooks->event(eventQueue, event);
}

}  // namespace emu
