// The PHY semaphore of the ga15 family and its SGMII flag. Module 0 also
// installs the semaphore for other families when it opens an adapter
// without transmit/receive set-up, so it must hold on a family whose MAC
// table has no software/firmware sync: there is nothing to take there.

#include "vek/adapters/module0/shared/gelda_hw.h"

namespace {

uint16_t PhySemaphoreMask(const GeldaHw* hw) {
  switch (hw->lan_function) {
    case 1:
      return 0x4;
    case 2:
      return 0x20;
    case 3:
      return 0x40;
    default:
      return 0x2;
  }
}

}  // namespace

bool gelda_sgmii_active_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  return hw->dev_spec.ga15.sgmii_active;
}

GeldaStatus gelda_acquire_phy_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_ops.acquire_swfw_sync == nullptr) return GELDA_SUCCESS;
  return hw->mac_ops.acquire_swfw_sync(hw, PhySemaphoreMask(hw));
}

void gelda_release_phy_ga15(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_ops.release_swfw_sync != nullptr) {
    hw->mac_ops.release_swfw_sync(hw, PhySemaphoreMask(hw));
  }
}
