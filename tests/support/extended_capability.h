// Moves an emulated function's extended capability elsewhere in its
// configuration space, so that only a walk of the extended capability list
// finds it there: a capability of another id takes its old place and leads
// on to it.
#pragma once

#include <stdint.h>

#include "emulator/platform/pci_model.h"

namespace test_support {

// The capability `id` (its `length` bytes, with their write masks) moves to
// `to`; its old bytes read 0 but for a vendor-specific header (id 0x000B)
// whose next offset is `to`. False when the list has no such capability.
inline bool MoveExtendedCapability(emu::PciFunction& function, uint16_t id, uint32_t to,
                                   uint32_t length) {
  uint32_t from = 0x100;
  while (from >= 0x100 && (function.Get32(from) & 0xFFFF) != id) {
    from = function.Get32(from) >> 20 & 0xFFC;
  }
  if (from < 0x100) return false;
  uint32_t next = function.Get32(from) >> 20 & 0xFFC;
  for (uint32_t k = 0; k < length; ++k) {
    function.config[to + k] = function.config[from + k];
    function.writable[to + k] = function.writable[from + k];
    function.clearOnWrite[to + k] = function.clearOnWrite[from + k];
    function.config[from + k] = 0;
    function.writable[from + k] = 0;
    function.clearOnWrite[from + k] = 0;
  }
  function.Set32(from, 0x000Bu | 1u << 16 | to << 20);
  function.Set32(to, uint32_t{id} | 1u << 16 | next << 20);
  return true;
}

}  // namespace test_support
