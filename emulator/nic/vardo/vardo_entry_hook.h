// Changes to the entries the card writes into the host's completion queues
// (control completions, transmit and receive completions) and to the event
// entries that announce them, before the host sees them: for tests and fuzz
// targets that play a card gone wrong. Kept on the platform, so that the
// queue engine needs nothing of its own; with no hook set the entries go as
// the engine made them.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>

#include "emulator/core/platform.h"

namespace emu {

struct VardoEntryHooks {
  // The completion queue's id, the entry and its size (16 or 32 bytes).
  std::function<void(uint32_t queue, uint8_t* entry, uint32_t size)> completion;
  // The 8-byte event entry.
  std::function<void(uint32_t eventQueue, uint64_t* event)> event;
};

// The platform's hooks, made on first use.
std::shared_ptr<VardoEntryHooks> VardoHooks(EmulatedPlatform& platform);

// Run by the queue engine.
void VardoChangeCompletion(EmulatedPlatform& platform, uint32_t queue, uint8_t* entry,
                           uint32_t size);
void VardoChangeEvent(EmulatedPlatform& platform, uint32_t eventQueue, uint64_t* event);

}  // namespace emu
