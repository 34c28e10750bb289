/*
 * Runs a table of module 5 queries, each into a fresh heap block that is freed unread.
 */
#include <stdlib.h>

#include "fuzz/device/module_calls.h"
#include "vek/adapters/module5/module5.h"
#include "vek/adapters/module5/shared/quarn_hw.h"

namespace fuzz {

void QuarnBandwidthQueries(VekAdapterHandle handle) {
  QuarnHw* hw = &QuarnInterfaceOf(handle)->Hw;
  struct Query {
    // The query is not told the block's size, so each row's size must cover all its function
    // writes.
    QuarnStatus (*query)(QuarnHw*, uint16_t, void*, QuarnAsqCmdDetails*);
    size_t size;
  } queries[] = {{quarn_aq_query_vsi_bw_config, 64},
                 {quarn_aq_query_vsi_ets_sla_config, 32},
                 {quarn_aq_query_switch_comp_ets_config, 64},
                 {quarn_aq_query_port_ets_config, 68},
                 {quarn_aq_query_switch_comp_bw_config, 32}};
  for (const Query& q : queries) {
    void* data = malloc(q.size);
    q.query(hw, 0x200, data, nullptr);
    free(data);
  }
}

}  // namespace fuzz
