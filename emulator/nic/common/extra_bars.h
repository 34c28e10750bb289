// Further BARs of a network function, beside the ones the function builder
// places, for the older parts' layouts (a flash window, an I/O BAR after
// it): the BAR register holds the base and takes writes to its address bits
// (sizing with all ones reads the size back), and the range at the base
// answers the model while the function's command register lets that space
// decode. The range stays where it was placed.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "emulator/core/mmio.h"
#include "emulator/nic/common/nic_function.h"

namespace emu {

struct ExtraMemoryBar {
  unsigned index = 0;  // BAR 0-5
  uint32_t base = 0;
  uint32_t size = 0;
  bool io = false;
};

// size is brought to a power of two of at least 16 and base to a multiple
// of it.
ExtraMemoryBar AddExtraMemoryBar(EmulatedPlatform& platform,
                                 const std::shared_ptr<NicFunction>& function, unsigned index,
                                 uint32_t base, uint32_t size, std::shared_ptr<MmioModel> model,
                                 const std::string& name);
// An I/O BAR (size a power of two of at least 4); the function's command
// register gets its I/O space bit, as firmware leaves it.
ExtraMemoryBar AddExtraIoBar(EmulatedPlatform& platform,
                             const std::shared_ptr<NicFunction>& function, unsigned index,
                             uint16_t base, uint16_t size, std::shared_ptr<MmioModel> model,
                             const std::string& name);
// Takes either kind out of the address map or the port space.
void RemoveExtraMemoryBar(EmulatedPlatform& platform, const ExtraMemoryBar& bar);

// A base for such a BAR below 4 GiB, from the function's location: one MiB
// apart from 0xA0000000 on, clear of the platform's other windows.
uint32_t ExtraMemoryBarBase(const PciAddress& address);

}  // namespace emu
