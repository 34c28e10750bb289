// The transmit scheduler of the Brisa hardware code: the host copy of each
// port's scheduling tree, the scheduler commands, the growth of a traffic
// class's subtree for a VSI within the per-layer limits, and rate-limit
// profiles.

#include <string.h>

#include "vek/adapters/module7/shared/brisa_hw.h"

namespace {

const char kFile[] = "../adapters/module7/brisa_sched";

const BrisaRlTable* Global_RlTable = &Global_BrisaRlTable;

BrisaPortInfo* Port(BrisaHw* hw, uint8_t lport) {
  return brisa_find_port_info_by_logical_id(hw, lport);
}

BrisaSchedNode* NewNode(BrisaHw* hw, uint8_t layer, const BrisaSchedElement* info) {
  BrisaSchedNode* node = static_cast<BrisaSchedNode*>(brisa_malloc(sizeof(BrisaSchedNode), kFile));
  if (node == nullptr) return nullptr;
  uint8_t room = layer < BRISA_AQC_TOPO_MAX_LEVEL_NUM ? hw->max_children[layer] : 0;
  if (room != 0) {
    node->children =
        static_cast<BrisaSchedNode**>(brisa_malloc(room * sizeof(BrisaSchedNode*), kFile));
    if (node->children == nullptr) {
      brisa_free(node, kFile);
      return nullptr;
    }
  }
  node->tx_sched_layer = layer;
  node->info = *info;
  return node;
}

void FreeRlProfiles(BrisaPortInfo* pi) {
  for (BrisaListEntry& head : pi->rl_prof_list) {
    if (head.next == nullptr) continue;
    while (!brisa_list_empty(&head)) {
      BrisaListEntry* e = head.next;
      brisa_list_del(e);
      brisa_free(BRISA_LIST_ENTRY(e, BrisaRlProfileInfo, list_entry), kFile);
    }
  }
}

void FreeVsiInfo(BrisaPortInfo* pi) {
  BrisaListEntry* head = &pi->vsi_info_list;
  if (head->next == nullptr) return;
  while (!brisa_list_empty(head)) {
    BrisaListEntry* e = head->next;
    brisa_list_del(e);
    brisa_free(BRISA_LIST_ENTRY(e, BrisaSchedVsiInfo, list_entry), kFile);
  }
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

BrisaSchedNode* TcNode(BrisaPortInfo* pi, uint8_t tc) {
  if (pi->root == nullptr || tc >= pi->root->num_children) return nullptr;
  return pi->root->children[tc];
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Commands                                                                 */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_get_default_topology(BrisaHw* hw, uint8_t lport, void* buf, uint16_t buf_size,
                                          uint8_t* num_branches, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0400);
  brisa_desc_set8(&desc, 16, lport);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status == BRISA_SUCCESS && num_branches != nullptr) {
    *num_branches = brisa_desc_get8(&desc, 17);
  }
  return status;
}

namespace {
BrisaStatus CountCommand(BrisaHw* hw, uint16_t opcode, bool to_fw, uint16_t count, void* buf,
                         uint16_t buf_size, uint16_t* returned, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, opcode);
  if (to_fw) desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set16(&desc, 16, count);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status == BRISA_SUCCESS && returned != nullptr) *returned = brisa_desc_get16(&desc, 18);
  return status;
}
}  // namespace

BrisaStatus brisa_aq_add_sched_elements(BrisaHw* hw, uint16_t grps_req, void* buf,
                                        uint16_t buf_size, uint16_t* grps_added,
                                        BrisaSqCmdDetails* details) {
  return CountCommand(hw, 0x0401, true, grps_req, buf, buf_size, grps_added, details);
}

BrisaStatus brisa_aq_config_sched_elements(BrisaHw* hw, uint16_t elems_req, void* buf,
                                           uint16_t buf_size, uint16_t* elems_cfgd,
                                           BrisaSqCmdDetails* details) {
  return CountCommand(hw, 0x0403, true, elems_req, buf, buf_size, elems_cfgd, details);
}

BrisaStatus brisa_aq_query_sched_elements(BrisaHw* hw, uint16_t elems_req, void* buf,
                                          uint16_t buf_size, uint16_t* elems_ret,
                                          BrisaSqCmdDetails* details) {
  return CountCommand(hw, 0x0404, false, elems_req, buf, buf_size, elems_ret, details);
}

BrisaStatus brisa_aq_delete_sched_elements(BrisaHw* hw, uint16_t grps_req, void* buf,
                                           uint16_t buf_size, uint16_t* grps_del,
                                           BrisaSqCmdDetails* details) {
  return CountCommand(hw, 0x040F, false, grps_req, buf, buf_size, grps_del, details);
}

BrisaStatus brisa_aq_rl_profile_command(BrisaHw* hw, uint16_t opcode, uint16_t num_profiles,
                                        void* buf, uint16_t buf_size, uint16_t* num_processed,
                                        BrisaSqCmdDetails* details) {
  return CountCommand(hw, opcode, false, num_profiles, buf, buf_size, num_processed, details);
}

BrisaStatus brisa_aq_add_rl_profile(BrisaHw* hw, uint16_t num_profiles, void* buf,
                                    uint16_t buf_size, uint16_t* num_added,
                                    BrisaSqCmdDetails* details) {
  return brisa_aq_rl_profile_command(hw, 0x0410, num_profiles, buf, buf_size, num_added, details);
}

BrisaStatus brisa_aq_query_rl_profile(BrisaHw* hw, uint16_t num_profiles, void* buf,
                                      uint16_t buf_size, BrisaSqCmdDetails* details) {
  return brisa_aq_rl_profile_command(hw, 0x0411, num_profiles, buf, buf_size, nullptr, details);
}

BrisaStatus brisa_aq_remove_rl_profile(BrisaHw* hw, uint16_t num_profiles, void* buf,
                                       uint16_t buf_size, uint16_t* num_removed,
                                       BrisaSqCmdDetails* details) {
  return brisa_aq_rl_profile_command(hw, 0x0415, num_profiles, buf, buf_size, num_removed, details);
}

BrisaStatus brisa_aq_query_sched_resource(BrisaHw* hw, void* buf, uint16_t buf_size,
                                          BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0412);
  return brisa_aq_send_command(hw, &desc, buf, buf_size, details);
}

/* ------------------------------------------------------------------------ */
/* The tree                                                                 */
/* ------------------------------------------------------------------------ */

uint8_t brisa_sched_get_vsi_layer(BrisaHw* hw) {
  return static_cast<uint8_t>(hw->num_tx_sched_layers - 4);
}
uint8_t brisa_sched_get_agg_layer(BrisaHw* hw) {
  return static_cast<uint8_t>(hw->num_tx_sched_layers - 6);
}
uint8_t brisa_sched_get_q_group_layer(BrisaHw* hw) {
  return static_cast<uint8_t>(hw->num_tx_sched_layers - 2);
}

BrisaSchedNode* brisa_sched_lookup_teid(BrisaSchedNode* start_node, uint32_t teid) {
  if (start_node == nullptr) return nullptr;
  if (start_node->info.node_teid == teid) return start_node;
  if (start_node->num_children == 0 || start_node->tx_sched_layer > 8 ||
      start_node->info.elem_type == BRISA_SCHED_ELEM_TYPE_LEAF) {
    return nullptr;
  }
  for (uint8_t i = 0; i < start_node->num_children; ++i) {
    if (start_node->children[i]->info.node_teid == teid) return start_node->children[i];
  }
  for (uint8_t i = 0; i < start_node->num_children; ++i) {
    BrisaSchedNode* found = brisa_sched_lookup_teid(start_node->children[i], teid);
    if (found != nullptr) return found;
  }
  return nullptr;
}

BrisaSchedNode* brisa_sched_get_node(BrisaHw* hw, uint8_t lport, uint32_t teid) {
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr) return nullptr;
  brisa_acquire_lock_tull(&pi->sched_lock);
  BrisaSchedNode* node = brisa_sched_lookup_teid(pi->root, teid);
  brisa_release_lock_tull(&pi->sched_lock);
  if (node == nullptr) brisa_debug(hw, 0x4000, "Node not found for teid=0x%x\n", teid);
  return node;
}

BrisaStatus brisa_sched_add_node(BrisaHw* hw, uint8_t lport, uint8_t layer,
                                 const BrisaSchedElement* info) {
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr || info == nullptr || layer >= BRISA_AQC_TOPO_MAX_LEVEL_NUM) {
    return BRISA_ERR_PARAM;
  }
  brisa_acquire_lock_tull(&pi->sched_lock);
  BrisaSchedNode* parent = brisa_sched_lookup_teid(pi->root, info->parent_teid);
  if (parent == nullptr) {
    brisa_release_lock_tull(&pi->sched_lock);
    brisa_debug(hw, 0x4000, "Parent Node not found for parent_teid=0x%x\n", info->parent_teid);
    return BRISA_ERR_PARAM;
  }
  // The parent's children array has room for its layer's maximum only.
  uint8_t room = parent->tx_sched_layer < BRISA_AQC_TOPO_MAX_LEVEL_NUM
                     ? hw->max_children[parent->tx_sched_layer]
                     : 0;
  if (parent->num_children >= room) {
    brisa_release_lock_tull(&pi->sched_lock);
    brisa_debug(hw, 0x4000, "Parent Node 0x%x has no room for another child\n", info->parent_teid);
    return BRISA_ERR_CFG;
  }
  BrisaSchedNode* node = NewNode(hw, layer, info);
  if (node == nullptr) {
    brisa_release_lock_tull(&pi->sched_lock);
    return BRISA_ERR_NO_MEMORY;
  }
  node->parent = parent;
  parent->children[parent->num_children++] = node;
  brisa_release_lock_tull(&pi->sched_lock);
  return BRISA_SUCCESS;
}

void brisa_sched_free_subtree(BrisaHw* hw, BrisaSchedNode* node, uint32_t depth) {
  if (node == nullptr || depth > 8) return;
  for (uint8_t i = 0; i < node->num_children; ++i) {
    brisa_sched_free_subtree(hw, node->children[i], depth + 1);
  }
  brisa_free(node->children, kFile);
  brisa_free(node, kFile);
}

void brisa_sched_cleanup_port(BrisaHw* hw, uint8_t lport) {
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr) return;
  brisa_acquire_lock_tull(&pi->sched_lock);
  brisa_sched_free_subtree(hw, pi->root, 0);
  pi->root = nullptr;
  brisa_release_lock_tull(&pi->sched_lock);
}

void brisa_sched_cleanup_all(BrisaHw* hw) {
  if (hw->port_info == nullptr) return;
  for (uint8_t i = 0; i < hw->num_ports; ++i) {
    BrisaPortInfo* pi = &hw->port_info[i];
    if (pi->root != nullptr) brisa_sched_cleanup_port(hw, pi->lport);
    // The VSI entries and profiles go with the tree they describe.
    FreeVsiInfo(pi);
    FreeRlProfiles(pi);
    brisa_destroy_lock_tull(&pi->sched_lock);
  }
}

BrisaSchedNode* brisa_sched_get_first_node(BrisaHw* hw, BrisaSchedNode* parent, uint8_t layer) {
  if (parent == nullptr || layer < hw->sw_entry_point_layer) return nullptr;
  BrisaSchedNode* node = parent;
  while (node != nullptr && node->tx_sched_layer < layer) {
    BrisaSchedNode* next = nullptr;
    for (uint8_t i = 0; i < node->num_children; ++i) {
      if (node->children[i] != nullptr) {
        next = node->children[i];
        break;
      }
    }
    node = next;
  }
  return node != nullptr && node->tx_sched_layer == layer ? node : nullptr;
}

bool brisa_sched_find_node_in_subtree(BrisaHw* hw, BrisaSchedNode* base, BrisaSchedNode* node) {
  if (base == nullptr || node == nullptr) return false;
  for (uint8_t i = 0; i < base->num_children; ++i) {
    BrisaSchedNode* child = base->children[i];
    if (child == node) return true;
    if (child->tx_sched_layer > node->tx_sched_layer) continue;
    if (brisa_sched_find_node_in_subtree(hw, child, node)) return true;
  }
  return false;
}

uint16_t brisa_sched_calc_num_nodes_per_layer(BrisaHw* hw, uint8_t layer, uint16_t count) {
  uint8_t max = layer < BRISA_AQC_TOPO_MAX_LEVEL_NUM ? hw->max_children[layer] : 0;
  return max != 0 ? static_cast<uint16_t>(count / max) : 0;
}

uint16_t brisa_sched_get_num_nodes_per_layer(BrisaHw* hw, BrisaPortInfo* pi, uint8_t layer) {
  if (pi->root == nullptr) return 0;
  uint32_t count = 0;
  for (uint8_t tc = 0; tc < pi->root->num_children; ++tc) {
    for (BrisaSchedNode* node = brisa_sched_get_first_node(hw, pi->root->children[tc], layer);
         node != nullptr; node = node->sibling) {
      ++count;
    }
  }
  return static_cast<uint16_t>(count);
}

namespace {
BrisaSchedNode* OwnedNodeOfLayer(BrisaHw* hw, BrisaSchedNode* tc_node, uint8_t layer,
                                 uint16_t owner_id, bool vsi) {
  BrisaSchedNode* free_node = nullptr;
  for (BrisaSchedNode* node = brisa_sched_get_first_node(hw, tc_node, layer); node != nullptr;
       node = node->sibling) {
    uint16_t id = vsi ? node->vsi_handle : node->agg_id;
    if (node->in_use != 0 && id == owner_id) return node;
    if (node->in_use == 0 && free_node == nullptr) free_node = node;
  }
  if (free_node != nullptr) {
    free_node->in_use = 1;
    if (vsi) {
      free_node->vsi_handle = owner_id;
    } else {
      free_node->agg_id = owner_id;
    }
  }
  return free_node;
}
}  // namespace

BrisaSchedNode* brisa_sched_get_vsi_node(BrisaHw* hw, BrisaSchedNode* tc_node,
                                         uint16_t vsi_handle) {
  return OwnedNodeOfLayer(hw, tc_node, brisa_sched_get_vsi_layer(hw), vsi_handle, true);
}

BrisaSchedNode* brisa_sched_get_agg_node(BrisaHw* hw, BrisaSchedNode* tc_node, uint16_t agg_id) {
  return OwnedNodeOfLayer(hw, tc_node, brisa_sched_get_agg_layer(hw), agg_id, false);
}

BrisaSchedVsiInfo* brisa_sched_create_vsi_info_entry(BrisaHw* hw, BrisaPortInfo* pi) {
  (void)hw;
  BrisaSchedVsiInfo* entry =
      static_cast<BrisaSchedVsiInfo*>(brisa_malloc(sizeof(BrisaSchedVsiInfo), kFile));
  if (entry == nullptr) return nullptr;
  entry->vsi_id = BRISA_INVAL_VSI_HANDLE;
  brisa_list_add(&entry->list_entry, &pi->vsi_info_list);
  return entry;
}

BrisaSchedVsiInfo* brisa_sched_get_vsi_info_entry(BrisaHw* hw, BrisaPortInfo* pi,
                                                  uint16_t vsi_handle) {
  (void)hw;
  if (pi->vsi_info_list.next == nullptr) return nullptr;
  for (BrisaListEntry* e = pi->vsi_info_list.next; e != &pi->vsi_info_list; e = e->next) {
    BrisaSchedVsiInfo* entry = BRISA_LIST_ENTRY(e, BrisaSchedVsiInfo, list_entry);
    if (entry->vsi_id == vsi_handle) return entry;
  }
  return nullptr;
}

BrisaStatus brisa_sched_register_vsi_to_tx_topology(BrisaHw* hw, uint8_t lport, uint16_t vsi_handle,
                                                    uint8_t tc) {
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr) return BRISA_ERR_PARAM;
  BrisaSchedNode* tc_node = TcNode(pi, tc);
  if (tc_node == nullptr) return BRISA_ERR_PARAM;
  BrisaSchedVsiInfo* entry = brisa_sched_get_vsi_info_entry(hw, pi, vsi_handle);
  if (entry == nullptr) {
    entry = brisa_sched_get_vsi_info_entry(hw, pi, BRISA_INVAL_VSI_HANDLE);
    if (entry == nullptr) return BRISA_ERR_MAX_LIMIT;
    entry->vsi_id = vsi_handle;
  }
  BrisaSchedNode* vsi_node = brisa_sched_get_vsi_node(hw, tc_node, vsi_handle);
  BrisaSchedNode* agg_node = brisa_sched_get_agg_node(hw, tc_node, 0);
  if (vsi_node == nullptr || agg_node == nullptr ||
      !brisa_sched_find_node_in_subtree(hw, agg_node, vsi_node)) {
    return BRISA_ERR_PARAM;
  }
  entry->vsi_node[tc] = vsi_node;
  entry->agg_node[tc] = agg_node;
  return BRISA_SUCCESS;
}

namespace {
BrisaSchedNode* QueueGroupNode(BrisaHw* hw, uint8_t lport, uint16_t vsi_handle, uint8_t tc,
                               bool rdma) {
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr || tc >= BRISA_MAX_TRAFFIC_CLASS) return nullptr;
  brisa_acquire_lock_tull(&pi->sched_lock);
  BrisaSchedNode* found = nullptr;
  BrisaSchedVsiInfo* entry = brisa_sched_get_vsi_info_entry(hw, pi, vsi_handle);
  BrisaSchedNode* vsi_node = entry != nullptr ? entry->vsi_node[tc] : nullptr;
  uint8_t layer = brisa_sched_get_q_group_layer(hw);
  for (BrisaSchedNode* node = brisa_sched_get_first_node(hw, vsi_node, layer); node != nullptr;
       node = node->sibling) {
    if (!brisa_sched_find_node_in_subtree(hw, vsi_node, node)) continue;
    if (rdma) {
      if (node->num_children == 0 && node->owner != BRISA_SCHED_NODE_OWNER_LAN) {
        node->owner = BRISA_SCHED_NODE_OWNER_RDMA;
        found = node;
        break;
      }
    } else if (node->num_children <= 7 && node->owner != BRISA_SCHED_NODE_OWNER_RDMA) {
      node->owner = BRISA_SCHED_NODE_OWNER_LAN;
      found = node;
      break;
    }
  }
  brisa_release_lock_tull(&pi->sched_lock);
  return found;
}
}  // namespace

BrisaSchedNode* brisa_sched_get_lan_q_group_node(BrisaHw* hw, uint8_t lport, uint16_t vsi_handle,
                                                 uint8_t tc) {
  return QueueGroupNode(hw, lport, vsi_handle, tc, false);
}

BrisaSchedNode* brisa_sched_get_rdma_q_group_node(BrisaHw* hw, uint8_t lport, uint16_t vsi_handle,
                                                  uint8_t tc) {
  return QueueGroupNode(hw, lport, vsi_handle, tc, true);
}

/* ------------------------------------------------------------------------ */
/* Set-up from the default topology                                         */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_sched_init_tx_topology(BrisaHw* hw, uint8_t lport) {
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr) return BRISA_ERR_PARAM;
  brisa_list_init_head(&pi->vsi_info_list);
  static const uint16_t kMaxNodes[BRISA_AQC_TOPO_MAX_LEVEL_NUM] = {0,    0,    128,  256,  512,
                                                                   1024, 2048, 4096, 16384};
  hw->num_tx_sched_layers = BRISA_AQC_TOPO_MAX_LEVEL_NUM;
  hw->sw_entry_point_layer = 0;
  for (int i = 0; i < BRISA_AQC_TOPO_MAX_LEVEL_NUM; ++i) {
    hw->max_children[i] = BRISA_TXSCHED_DFLT_CHILDREN;
    hw->max_num_nodes[i] = kMaxNodes[i];
  }
  pi->sched_flag = 0;
  pi->vsi_entry_count = 1;
  for (uint8_t& count : pi->q_count) count = 8;
  for (uint16_t i = 0; i < pi->vsi_entry_count; ++i) {
    if (brisa_sched_create_vsi_info_entry(hw, pi) == nullptr) {
      brisa_debug(hw, 0x4000, "create vsi entry failed\n");
      return BRISA_ERR_CFG;
    }
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_sched_init(BrisaHw* hw, uint8_t lport) {
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr) return BRISA_ERR_PARAM;
  brisa_init_lock_tull(&pi->sched_lock);
  for (BrisaListEntry& head : pi->rl_prof_list) brisa_list_init_head(&head);
  BrisaStatus status = brisa_sched_init_tx_topology(hw, lport);
  if (status != BRISA_SUCCESS) return status;

  uint8_t* buf = static_cast<uint8_t*>(brisa_malloc(BRISA_TOPO_BUF_SIZE, kFile));
  if (buf == nullptr) return BRISA_ERR_NO_MEMORY;
  uint8_t branches = 0;
  status = brisa_aq_get_default_topology(hw, lport, buf, BRISA_TOPO_BUF_SIZE, &branches, nullptr);
  if (status != BRISA_SUCCESS) {
    brisa_free(buf, kFile);
    return status;
  }
  if (branches == 0 || branches > BRISA_TXSCHED_MAX_BRANCHES) {
    brisa_debug(hw, 0x4000, "num_branches unexpected %d\n", branches);
    brisa_free(buf, kFile);
    return BRISA_ERR_PARAM;
  }
  // Every branch's element count is held to the branch's room of nine.
  for (uint8_t b = 0; b < branches; ++b) {
    uint16_t elems = Le16(buf + b * BRISA_TOPO_BRANCH_SIZE + 4);
    if ((b == 0 && elems == 0) || elems > BRISA_TXSCHED_MAX_BRANCH_ELEMS) {
      brisa_debug(hw, 0x4000, "num_elements unexpected %d\n", elems);
      brisa_free(buf, kFile);
      return BRISA_ERR_PARAM;
    }
  }
  uint16_t first_count = Le16(buf + 4);
  BrisaSchedElement elem;
  memcpy(&elem, buf + 8 + (first_count - 1) * sizeof(elem), sizeof(elem));
  pi->last_node_teid = elem.node_teid;

  memcpy(&elem, buf + 8, sizeof(elem));
  BrisaSchedNode* root = NewNode(hw, 0, &elem);
  if (root == nullptr) {
    brisa_free(buf, kFile);
    return BRISA_ERR_NO_MEMORY;
  }
  brisa_acquire_lock_tull(&pi->sched_lock);
  pi->root = root;
  brisa_release_lock_tull(&pi->sched_lock);

  for (uint8_t b = 0; b < branches && status == BRISA_SUCCESS; ++b) {
    const uint8_t* branch = buf + b * BRISA_TOPO_BRANCH_SIZE;
    uint16_t elems = Le16(branch + 4);
    for (uint16_t e = 1; e < elems; ++e) {
      memcpy(&elem, branch + 8 + e * sizeof(elem), sizeof(elem));
      status = brisa_sched_add_node(hw, lport, static_cast<uint8_t>(e), &elem);
      if (status != BRISA_SUCCESS) break;
    }
  }
  if (status != BRISA_SUCCESS) brisa_sched_cleanup_port(hw, lport);
  brisa_free(buf, kFile);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Growing a traffic class for a VSI                                        */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_sched_add_elements(BrisaHw* hw, BrisaPortInfo* pi, BrisaSchedNode* tc_node,
                                     BrisaSchedNode* parent, uint8_t layer, uint16_t num_nodes,
                                     uint16_t* num_nodes_added, uint32_t* first_node_teid) {
  uint32_t size = sizeof(BrisaSchedElemGroupHdr) + uint32_t{num_nodes} * sizeof(BrisaSchedElement);
  if (size > 0xFFFF) return BRISA_ERR_PARAM;
  uint8_t* buf = static_cast<uint8_t*>(brisa_malloc(size, kFile));
  if (buf == nullptr) return BRISA_ERR_NO_MEMORY;
  BrisaSchedElemGroupHdr hdr = {parent->info.node_teid, num_nodes, 0};
  memcpy(buf, &hdr, sizeof(hdr));
  for (uint16_t i = 0; i < num_nodes; ++i) {
    BrisaSchedElement elem = {};
    elem.parent_teid = parent->info.node_teid;
    elem.elem_type = BRISA_SCHED_ELEM_TYPE_TC;
    elem.valid_sections = 7;
    memcpy(buf + sizeof(hdr) + i * sizeof(elem), &elem, sizeof(elem));
  }
  uint16_t groups = 0;
  BrisaStatus status =
      brisa_aq_add_sched_elements(hw, 1, buf, static_cast<uint16_t>(size), &groups, nullptr);
  if (status != BRISA_SUCCESS || groups != 1) {
    brisa_debug(hw, 0x4000, "add elements failed\n");
    brisa_free(buf, kFile);
    return BRISA_ERR_CFG;
  }
  *num_nodes_added = num_nodes;
  for (uint16_t i = 0; i < num_nodes; ++i) {
    BrisaSchedElement elem;
    memcpy(&elem, buf + sizeof(hdr) + i * sizeof(elem), sizeof(elem));
    status = brisa_sched_add_node(hw, pi->lport, layer, &elem);
    if (status != BRISA_SUCCESS) {
      brisa_debug(hw, 0x4000, "add nodes in SW DB failed status =%d\n", status);
      break;
    }
    BrisaSchedNode* node = brisa_sched_lookup_teid(parent, elem.node_teid);
    if (node == nullptr) {
      brisa_debug(hw, 0x4000, "Node is missing for teid =%d\n", elem.node_teid);
      break;
    }
    node->sibling = nullptr;
    BrisaSchedNode* prev = brisa_sched_get_first_node(hw, tc_node, layer);
    if (prev != nullptr && prev != node) {
      while (prev->sibling != nullptr) prev = prev->sibling;
      prev->sibling = node;
    }
    if (i == 0 && first_node_teid != nullptr) *first_node_teid = elem.node_teid;
  }
  brisa_free(buf, kFile);
  return status;
}

BrisaStatus brisa_sched_add_nodes_to_layer(BrisaHw* hw, BrisaPortInfo* pi, BrisaSchedNode* tc_node,
                                           BrisaSchedNode* parent, uint8_t layer,
                                           uint16_t num_nodes, uint32_t* first_node_teid,
                                           uint16_t* num_nodes_added) {
  *num_nodes_added = 0;
  if (num_nodes == 0) return BRISA_SUCCESS;
  if (parent == nullptr || layer < hw->sw_entry_point_layer) return BRISA_ERR_PARAM;
  uint8_t max = parent->tx_sched_layer < BRISA_AQC_TOPO_MAX_LEVEL_NUM
                    ? hw->max_children[parent->tx_sched_layer]
                    : 0;
  if (uint32_t{parent->num_children} + num_nodes <= max) {
    return brisa_sched_add_elements(hw, pi, tc_node, parent, layer, num_nodes, num_nodes_added,
                                    first_node_teid);
  }
  if (parent == tc_node) return BRISA_ERR_CFG;
  uint16_t room =
      parent->num_children < max ? static_cast<uint16_t>(max - parent->num_children) : 0;
  uint16_t added = 0;
  if (room != 0) {
    BrisaStatus status = brisa_sched_add_nodes_to_layer(hw, pi, tc_node, parent, layer, room,
                                                        first_node_teid, &added);
    *num_nodes_added = added;
    if (status != BRISA_SUCCESS) return status;
  }
  uint32_t sibling_first = 0;
  uint16_t sibling_added = 0;
  BrisaStatus status = brisa_sched_add_nodes_to_layer(
      hw, pi, tc_node, parent->sibling, layer, static_cast<uint16_t>(num_nodes - added),
      added == 0 ? first_node_teid : &sibling_first, &sibling_added);
  *num_nodes_added = static_cast<uint16_t>(added + sibling_added);
  return status;
}

BrisaStatus brisa_sched_add_nodes_to_tc_subtree(BrisaHw* hw, BrisaPortInfo* pi,
                                                BrisaSchedNode* tc_node, const uint16_t* counts) {
  BrisaSchedNode* parent = tc_node;
  uint8_t q_group = brisa_sched_get_q_group_layer(hw);
  for (uint8_t layer = hw->sw_entry_point_layer; layer < q_group; ++layer) {
    if (parent == nullptr) {
      brisa_debug(hw, 0x4000, "add nodes failed for layer %d\n", layer);
      return BRISA_ERR_CFG;
    }
    uint32_t first = 0;
    uint16_t added = 0;
    BrisaStatus status = brisa_sched_add_nodes_to_layer(hw, pi, tc_node, parent, layer,
                                                        counts[layer], &first, &added);
    if (status != BRISA_SUCCESS || added != counts[layer]) {
      brisa_debug(hw, 0x4000, "add nodes failed for layer: %d", layer);
      brisa_debug(hw, 0x4000, "num requested %d num added: %d\n", counts[layer], added);
      return BRISA_ERR_CFG;
    }
    if (counts[layer] != 0) {
      parent = brisa_sched_get_node(hw, pi->lport, first);
    } else {
      parent = parent->num_children != 0 ? parent->children[0] : nullptr;
    }
  }
  return BRISA_SUCCESS;
}

void brisa_sched_calc_num_nodes_per_vsi(BrisaHw* hw, BrisaPortInfo* pi, BrisaSchedNode* tc_node,
                                        uint32_t vsi_index, uint16_t num_qs, uint16_t* counts) {
  (void)pi;
  int q_group = brisa_sched_get_q_group_layer(hw);
  int vsi_layer = brisa_sched_get_vsi_layer(hw);
  int agg_layer = brisa_sched_get_agg_layer(hw);
  int entry = hw->sw_entry_point_layer;
  uint32_t n = num_qs;
  for (int layer = q_group; layer >= entry; --layer) {
    uint8_t max = hw->max_children[layer];
    n = max != 0 ? n / max : 0;
    if (n == 0) break;
    counts[layer] = static_cast<uint16_t>(n);
  }
  if (tc_node->num_children == 0) {
    for (int layer = q_group; layer >= entry; --layer) {
      if (counts[layer] == 0) counts[layer] = 1;
    }
  }
  for (int layer = q_group; layer >= entry; --layer) {
    if (layer >= vsi_layer) {
      if (counts[layer] == 0) counts[layer] = 1;
    } else if (layer >= agg_layer) {
      if (vsi_index % 2 == 0) ++counts[layer];
    } else {
      BrisaSchedNode* node = brisa_sched_get_first_node(hw, tc_node, static_cast<uint8_t>(layer));
      bool all_full = true;
      for (BrisaSchedNode* at = node; at != nullptr; at = at->sibling) {
        if (at->num_children < hw->max_children[layer]) all_full = false;
      }
      if (node == nullptr || all_full) ++counts[layer];
    }
  }
}

BrisaStatus brisa_sched_validate_for_max_nodes(BrisaHw* hw, BrisaPortInfo* pi,
                                               const uint16_t* counts) {
  uint8_t q_group = brisa_sched_get_q_group_layer(hw);
  for (uint8_t layer = hw->sw_entry_point_layer; layer <= q_group; ++layer) {
    // The root and traffic-class layers have no maximum (it stays 0); their
    // nodes come with the default topology and are not limited here.
    if (hw->max_num_nodes[layer] == 0) continue;
    uint32_t existing = brisa_sched_get_num_nodes_per_layer(hw, pi, layer);
    if (existing + counts[layer] > hw->max_num_nodes[layer]) {
      brisa_debug(hw, 0x4000, "max nodes reached for layer = %d\n", layer);
      return BRISA_ERR_CFG;
    }
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_sched_add_vsi_to_tc_subtree(BrisaHw* hw, BrisaPortInfo* pi,
                                              BrisaSchedVsiInfo* vsi, uint8_t tc, uint16_t num_qs,
                                              uint32_t vsi_index) {
  (void)vsi;
  BrisaSchedNode* tc_node = TcNode(pi, tc);
  if (tc_node == nullptr) {
    brisa_debug(hw, 0x4000, "Invlid tc number=%d\n", tc);
    return BRISA_ERR_PARAM;
  }
  uint16_t counts[BRISA_AQC_TOPO_MAX_LEVEL_NUM] = {};
  brisa_sched_calc_num_nodes_per_vsi(hw, pi, tc_node, vsi_index, num_qs, counts);
  uint8_t q_group = brisa_sched_get_q_group_layer(hw);
  if (tc == 0 && vsi_index == 0) {
    for (uint8_t layer = hw->sw_entry_point_layer; layer < q_group; ++layer) {
      if (counts[layer] != 0) --counts[layer];
    }
  }
  BrisaStatus status = brisa_sched_validate_for_max_nodes(hw, pi, counts);
  if (status != BRISA_SUCCESS) return status;
  return brisa_sched_add_nodes_to_tc_subtree(hw, pi, tc_node, counts);
}

BrisaStatus brisa_sched_config_tx_topology(BrisaHw* hw, uint8_t lport, uint8_t tc) {
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr || tc >= BRISA_MAX_TRAFFIC_CLASS) return BRISA_ERR_PARAM;
  if (pi->vsi_info_list.next == nullptr) return BRISA_ERR_PARAM;
  uint32_t index = 0;
  for (BrisaListEntry* e = pi->vsi_info_list.next; e != &pi->vsi_info_list; e = e->next, ++index) {
    BrisaSchedVsiInfo* entry = BRISA_LIST_ENTRY(e, BrisaSchedVsiInfo, list_entry);
    if (brisa_sched_add_vsi_to_tc_subtree(hw, pi, entry, tc, pi->q_count[tc], index) !=
        BRISA_SUCCESS) {
      brisa_debug(hw, 0x4000, "TX-Config tree failed for port_num = %d\n", lport);
      return BRISA_ERR_CFG;
    }
  }
  return BRISA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Rate-limit profiles                                                      */
/* ------------------------------------------------------------------------ */

void brisa_sched_set_rl_table(const BrisaRlTable* table) {
  Global_RlTable = table != nullptr ? table : &Global_BrisaRlTable;
}

BrisaStatus brisa_sched_bw_to_rl_profile(uint32_t bw, BrisaRlProfileInfo* profile) {
  if (bw < BRISA_RL_MIN_BW || bw > BRISA_RL_MAX_BW || profile == nullptr) return BRISA_ERR_PARAM;
  const BrisaRlTable* table = Global_RlTable;
  const BrisaRlTableRow* row = nullptr;
  if (table->rows != nullptr && table->row_count != 0) {
    const BrisaRlTableRow* rows = table->rows;
    int64_t last = int64_t{table->row_count} - 1;
    int64_t low = 0;
    int64_t high = last;
    int64_t middle = 0;
    while (low <= high) {
      middle = (low + high) / 2;
      if (bw == rows[middle].bw) {
        row = &rows[middle];
        break;
      }
      if (bw < rows[middle].bw) {
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
    if (row == nullptr) {
      int64_t tolerance = 0;
      if (middle == last) {
        tolerance = 5000;
      } else if (middle != 0) {
        tolerance = (int64_t{rows[middle + 1].bw} - int64_t{rows[middle - 1].bw}) / 4;
      }
      int64_t pick = middle;
      if (int64_t{bw} < int64_t{rows[middle].bw} - tolerance) {
        pick = middle - 1;
      } else if (int64_t{bw} > int64_t{rows[middle].bw} + tolerance) {
        pick = middle + 1;
      }
      if (pick < 0) pick = 0;
      if (pick > last) pick = last;
      row = &rows[pick];
    }
  } else {
    // Without every row, only the bandwidths of the rows held can be given:
    // nothing is guessed across the rows that are missing.
    for (uint32_t i = 0; i < table->known_count; ++i) {
      if (table->known[i].row.bw == bw) {
        row = &table->known[i].row;
        break;
      }
    }
    if (row == nullptr) return BRISA_ERR_NOT_SUPPORTED;
  }
  profile->bw = bw;
  profile->profile.rl_multiply = row->rl_multiply;
  profile->profile.wake_up_calc = row->wake_up_calc;
  profile->profile.rl_encode = row->rl_encode;
  return BRISA_SUCCESS;
}

BrisaRlProfileInfo* brisa_sched_add_rl_profile(BrisaHw* hw, uint8_t lport, uint8_t rl_type,
                                               uint32_t bw, uint8_t layer) {
  uint8_t profile_type;
  switch (rl_type) {
    case 1:
      profile_type = BRISA_RL_PROF_CIR;
      break;
    case 2:
      profile_type = BRISA_RL_PROF_EIR;
      break;
    case 3:
      profile_type = BRISA_RL_PROF_SRL;
      break;
    default:
      return nullptr;
  }
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr || layer >= BRISA_AQC_TOPO_MAX_LEVEL_NUM) return nullptr;
  BrisaListEntry* head = &pi->rl_prof_list[layer];
  if (head->next == nullptr) return nullptr;
  brisa_acquire_lock_tull(&pi->sched_lock);
  for (BrisaListEntry* e = head->next; e != head; e = e->next) {
    BrisaRlProfileInfo* info = BRISA_LIST_ENTRY(e, BrisaRlProfileInfo, list_entry);
    if (info->profile.flags == profile_type && info->bw == bw) {
      brisa_release_lock_tull(&pi->sched_lock);
      return info;
    }
  }
  BrisaRlProfileInfo* info =
      static_cast<BrisaRlProfileInfo*>(brisa_malloc(sizeof(BrisaRlProfileInfo), kFile));
  if (info == nullptr || brisa_sched_bw_to_rl_profile(bw, info) != BRISA_SUCCESS) {
    brisa_free(info, kFile);
    brisa_release_lock_tull(&pi->sched_lock);
    return nullptr;
  }
  info->profile.level = layer;
  info->profile.flags = profile_type;
  uint16_t added = 0;
  BrisaStatus status =
      brisa_aq_add_rl_profile(hw, 1, &info->profile, sizeof(info->profile), &added, nullptr);
  if (status != BRISA_SUCCESS || added != 1) {
    brisa_free(info, kFile);
    brisa_release_lock_tull(&pi->sched_lock);
    return nullptr;
  }
  info->prof_id_ref = 0;
  brisa_list_add(&info->list_entry, head);
  brisa_release_lock_tull(&pi->sched_lock);
  return info;
}

BrisaStatus brisa_sched_rm_rl_profile(BrisaHw* hw, uint8_t lport, BrisaRlProfileInfo* rl_info) {
  BrisaPortInfo* pi = Port(hw, lport);
  if (pi == nullptr || rl_info == nullptr) return BRISA_ERR_PARAM;
  if (rl_info->prof_id_ref != 0) return BRISA_ERR_IN_USE;
  uint16_t removed = 0;
  BrisaStatus status = brisa_aq_remove_rl_profile(hw, 1, &rl_info->profile,
                                                  sizeof(rl_info->profile), &removed, nullptr);
  if (status != BRISA_SUCCESS || removed != 1) return BRISA_ERR_CFG;
  brisa_acquire_lock_tull(&pi->sched_lock);
  brisa_list_del(&rl_info->list_entry);
  brisa_release_lock_tull(&pi->sched_lock);
  brisa_free(rl_info, kFile);
  return BRISA_SUCCESS;
}

uint16_t brisa_sched_get_node_rl_prof_id(const BrisaSchedElement* info, uint8_t rl_type) {
  switch (rl_type) {
    case BRISA_RL_PROF_CIR:
      if ((info->valid_sections & BRISA_SCHED_VALID_CIR) != 0) return info->cir_rl_id;
      break;
    case BRISA_RL_PROF_EIR:
      if ((info->valid_sections & BRISA_SCHED_VALID_EIR) != 0) return info->eir_rl_id;
      break;
    case BRISA_RL_PROF_SRL:
      if ((info->valid_sections & BRISA_SCHED_VALID_SRL) != 0) return info->srl_id;
      break;
    default:
      break;
  }
  return BRISA_SCHED_INVAL_PROF_ID;
}

BrisaStatus brisa_sched_config_node_bw_params(BrisaHw* hw, BrisaSchedNode* node, uint8_t generic,
                                              uint8_t rl_type, uint16_t rl_prof_id,
                                              uint16_t weight) {
  BrisaSchedElement elem = node->info;
  elem.generic = generic;
  switch (rl_type) {
    case BRISA_RL_PROF_CIR:
      elem.valid_sections |= BRISA_SCHED_VALID_CIR;
      elem.cir_rl_id = rl_prof_id;
      elem.cir_weight = weight;
      break;
    case BRISA_RL_PROF_EIR:
      elem.valid_sections |= BRISA_SCHED_VALID_EIR;
      elem.eir_rl_id = rl_prof_id;
      elem.eir_weight = weight;
      break;
    case BRISA_RL_PROF_SRL:
      elem.valid_sections |= BRISA_SCHED_VALID_SRL;
      elem.srl_id = rl_prof_id;
      break;
    default:
      return BRISA_ERR_PARAM;
  }
  uint16_t configured = 0;
  BrisaStatus status =
      brisa_aq_config_sched_elements(hw, 1, &elem, sizeof(elem), &configured, nullptr);
  // A command that went through but configured no element changed nothing
  // either.
  if (status == BRISA_SUCCESS && configured != 1) status = BRISA_ERR_CFG;
  if (status != BRISA_SUCCESS) brisa_debug(hw, 0x4000, "Config sched elem error\n");
  // The host copy changes only with the firmware's.
  if (status == BRISA_SUCCESS) node->info = elem;
  return status;
}

BrisaStatus brisa_sched_set_node_bw_params(BrisaHw* hw, uint8_t lport, BrisaSchedNode* node,
                                           uint8_t generic, uint8_t rl_type, uint32_t bw,
                                           uint16_t weight) {
  if (node == nullptr) {
    brisa_debug(hw, 0x4000, "Invalid node 0x%p\n", static_cast<void*>(node));
    return BRISA_ERR_PARAM;
  }
  BrisaRlProfileInfo* profile =
      brisa_sched_add_rl_profile(hw, lport, rl_type, bw, node->tx_sched_layer);
  if (profile == nullptr) return BRISA_ERR_PARAM;
  uint8_t profile_type = profile->profile.flags;
  uint16_t old_id = brisa_sched_get_node_rl_prof_id(&node->info, profile_type);
  BrisaStatus status = brisa_sched_config_node_bw_params(hw, node, generic, profile_type,
                                                         profile->profile.profile_id, weight);
  if (status != BRISA_SUCCESS) return status;
  ++profile->prof_id_ref;
  if (old_id == 0 || old_id == BRISA_SCHED_INVAL_PROF_ID || old_id == profile->profile.profile_id) {
    return BRISA_SUCCESS;
  }
  BrisaPortInfo* pi = Port(hw, lport);
  BrisaListEntry* head = &pi->rl_prof_list[node->tx_sched_layer];
  for (BrisaListEntry* e = head->next; e != head; e = e->next) {
    BrisaRlProfileInfo* old = BRISA_LIST_ENTRY(e, BrisaRlProfileInfo, list_entry);
    if (old->profile.flags != profile_type || old->profile.profile_id != old_id) continue;
    if (old->prof_id_ref != 0) --old->prof_id_ref;
    if (old->prof_id_ref == 0) {
      status = brisa_sched_rm_rl_profile(hw, lport, old);
      if (status != BRISA_SUCCESS) brisa_debug(hw, 0x4000, "Remove rl profile failed\n");
    }
    return status;
  }
  return BRISA_SUCCESS;
}
