// The ga20 and ga21 generations (hardware-code MAC types 32 and 33): the
// ga15 family's tables with an NVM of their own. An external flash is seen
// through the on-chip shadow RAM and committed to the flash on request;
// without one, the few words the one-time-programmable iNVM holds are
// looked up and the rest answered with defaults.

#include "vek/adapters/module0/shared/gelda_hw.h"

namespace {

constexpr uint32_t kEecd = 0x10;
constexpr uint32_t kEecdFlashPresent = 1u << 19;

}  // namespace

bool gelda_get_flash_presence_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return (gelda_rd32(hw, kEecd) & kEecdFlashPresent) != 0;
}
