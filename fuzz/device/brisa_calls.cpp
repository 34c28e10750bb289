/*
 * Runs module 7's capability, switch, topology and package queries on the hardware record behind a
 * handle.
 */
#include <stdlib.h>

#include "fuzz/device/module_calls.h"
#include "vek/adapters/module7/brisa_i.h"
#include "vek/adapters/module7/shared/brisa_hw.h"

namespace fuzz {

void BrisaQueueQueries(VekAdapterHandle handle) {
  BrisaHw* hw = BrisaHwOf(handle);
  brisa_get_capabilities(hw);
  brisa_dump_switch_config(hw);
  if (hw->port_info != nullptr) brisa_dump_port_topology(hw, hw->port_info);
  // Sized exactly as the length passed along with it, and freed unread.
  BrisaPkgInfoList* list = static_cast<BrisaPkgInfoList*>(malloc(sizeof(BrisaPkgInfoList)));
  brisa_aq_get_package_info_list(hw, list, sizeof(*list), nullptr);
  free(list);
}

}  // namespace fuzz
