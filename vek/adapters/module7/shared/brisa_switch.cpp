// The embedded switch of the Brisa hardware code: the switch configuration
// read at set-up, the VSI and rule commands, the software filter lists that
// remember which rules exist and which VSIs each forwards to, VSI-list
// rules, promiscuous and default-VSI rules, large actions, mirror rules,
// storm control and switch resources.

#include <string.h>

#include "vek/adapters/module7/shared/brisa_hw.h"

namespace {

const char kFile[] = "../adapters/module7/brisa_switch";

const uint16_t kOpcAddRules = 0x02A0;
const uint16_t kOpcUpdateRules = 0x02A1;
const uint16_t kOpcRemoveRules = 0x02A2;
const uint16_t kOpcAllocRes = 0x0208;
const uint16_t kOpcFreeRes = 0x0209;
// Pages of the switch configuration read at most; a firmware that keeps
// handing out continuation ids must not hold the set-up.
const uint32_t kMaxConfigPages = 1024;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool IsMulticast(const uint8_t* mac) { return (mac[0] & 1) != 0; }
bool IsZeroMac(const uint8_t* mac) {
  for (int i = 0; i < 6; ++i) {
    if (mac[i] != 0) return false;
  }
  return true;
}
bool IsBroadcast(const uint8_t* mac) {
  for (int i = 0; i < 6; ++i) {
    if (mac[i] != 0xFF) return false;
  }
  return true;
}

BrisaListEntry* ListOf(BrisaHw* hw, uint32_t lkup) {
  switch (lkup) {
    case BRISA_SW_LKUP_MAC:
      return &hw->mac_list_head;
    case BRISA_SW_LKUP_MAC_VLAN:
      return &hw->mac_vlan_list_head;
    case BRISA_SW_LKUP_PROMISC:
    case BRISA_SW_LKUP_PROMISC_VLAN:
      return &hw->promisc_list_head;
    case BRISA_SW_LKUP_VLAN:
      return &hw->vlan_list_head;
    case BRISA_SW_LKUP_ETHERTYPE:
    case BRISA_SW_LKUP_ETHERTYPE_MAC:
      return &hw->eth_m_list_head;
    default:
      return nullptr;
  }
}

// The MAC of a filter, for the lookups that carry one.
const uint8_t* FilterMac(const BrisaFilterInfo& f) {
  return f.lkup_type == BRISA_SW_LKUP_ETHERTYPE_MAC ? f.l_data.eth.mac : f.l_data.mac;
}

bool SameLookup(const BrisaFilterInfo& a, const BrisaFilterInfo& b) {
  if (a.lkup_type != b.lkup_type || a.flag != b.flag) return false;
  switch (a.lkup_type) {
    case BRISA_SW_LKUP_MAC:
    case BRISA_SW_LKUP_PROMISC:
      return memcmp(a.l_data.mac, b.l_data.mac, 6) == 0;
    case BRISA_SW_LKUP_MAC_VLAN:
    case BRISA_SW_LKUP_PROMISC_VLAN:
      return memcmp(a.l_data.mac, b.l_data.mac, 6) == 0 && a.vlan_id == b.vlan_id;
    case BRISA_SW_LKUP_VLAN:
      return a.l_data.vlan_id == b.l_data.vlan_id;
    case BRISA_SW_LKUP_ETHERTYPE:
      return a.l_data.eth.ethertype == b.l_data.eth.ethertype;
    case BRISA_SW_LKUP_ETHERTYPE_MAC:
      return a.l_data.eth.ethertype == b.l_data.eth.ethertype &&
             memcmp(a.l_data.eth.mac, b.l_data.eth.mac, 6) == 0;
    default:
      return false;
  }
}

bool MapHas(const BrisaVsiListMapInfo* map, uint16_t vsi) {
  return vsi < BRISA_MAX_VSI && (map->vsi_map[vsi / 8] & (1u << (vsi % 8))) != 0;
}
void MapSet(BrisaVsiListMapInfo* map, uint16_t vsi) {
  if (vsi < BRISA_MAX_VSI) map->vsi_map[vsi / 8] |= static_cast<uint8_t>(1u << (vsi % 8));
}
void MapClear(BrisaVsiListMapInfo* map, uint16_t vsi) {
  if (vsi < BRISA_MAX_VSI) map->vsi_map[vsi / 8] &= static_cast<uint8_t>(~(1u << (vsi % 8)));
}

bool ForwardsTo(const BrisaFltrMgmtListEntry* entry, uint16_t vsi) {
  if (entry->fltr_info.fltr_act == BRISA_FWD_TO_VSI) return entry->fltr_info.fwd_id == vsi;
  if (entry->fltr_info.fltr_act == BRISA_FWD_TO_VSI_LIST && entry->vsi_list_info != nullptr) {
    return MapHas(entry->vsi_list_info, vsi);
  }
  return false;
}

uint8_t PortLport(BrisaHw* hw) { return hw->port_info != nullptr ? hw->port_info[0].lport : 0; }

// One lookup rule in its add, update or remove form.
void FillLookupRule(const BrisaFilterInfo& f, BrisaSwRuleElem* elem, uint16_t opc) {
  static const uint8_t kTemplate[BRISA_SW_RULE_HDR_LEN] = {0x02, 0, 0, 0, 0,    0,    0x02, 0,
                                                           0,    0, 0, 0, 0x81, 0x00, 0x00, 0x00};
  memset(elem, 0, sizeof(*elem));
  BrisaSwRuleLkup& r = elem->lkup;
  r.type =
      (f.flag & BRISA_FLTR_RX) != 0 ? BRISA_AQC_SW_RULES_T_LKUP_RX : BRISA_AQC_SW_RULES_T_LKUP_TX;
  r.recipe_id = static_cast<uint16_t>(f.lkup_type);
  r.src = f.src;
  r.index = f.fltr_rule_id;
  if (opc == kOpcRemoveRules) return;

  bool mac_lookup = f.lkup_type == BRISA_SW_LKUP_MAC;
  bool multicast = mac_lookup && IsMulticast(f.l_data.mac);
  uint32_t act = 0;
  switch (f.fltr_act) {
    case BRISA_FWD_TO_VSI:
      act = ((f.fwd_id & 0x3FFu) << 4) | BRISA_SINGLE_ACT_VSI_FORWARDING;
      break;
    case BRISA_FWD_TO_VSI_LIST:
      act =
          ((f.fwd_id & 0x3FFu) << 4) | BRISA_SINGLE_ACT_VSI_LIST | BRISA_SINGLE_ACT_VSI_FORWARDING;
      break;
    case BRISA_FWD_TO_Q:
      act = ((f.fwd_id & 0x7FFu) << 4) | BRISA_SINGLE_ACT_TO_Q | BRISA_SINGLE_ACT_VSI_FORWARDING;
      break;
    case BRISA_FWD_TO_QGRP:
      act = ((uint32_t{f.qgrp_size} << 15) & 0x38000u) | BRISA_SINGLE_ACT_TO_Q |
            BRISA_SINGLE_ACT_VSI_FORWARDING;
      break;
    case BRISA_DROP_PACKET:
      act = BRISA_SINGLE_ACT_DROP;
      break;
    default:
      break;
  }
  if (multicast && f.fltr_act != BRISA_DROP_PACKET) act |= BRISA_SINGLE_ACT_LB_ENABLE;
  if (f.fltr_act == BRISA_FWD_TO_VSI || f.fltr_act == BRISA_FWD_TO_VSI_LIST ||
      f.fltr_act == BRISA_DROP_PACKET) {
    if (mac_lookup) act |= BRISA_SINGLE_ACT_LAN_ENABLE_MAC;
    if (f.lkup_type == BRISA_SW_LKUP_VLAN) act |= BRISA_SINGLE_ACT_LAN_ENABLE_VLAN;
  }
  r.act = act;
  r.hdr_len = BRISA_SW_RULE_HDR_LEN;
  memcpy(r.hdr, kTemplate, sizeof(kTemplate));
  switch (f.lkup_type) {
    case BRISA_SW_LKUP_MAC:
    case BRISA_SW_LKUP_MAC_VLAN:
    case BRISA_SW_LKUP_PROMISC:
    case BRISA_SW_LKUP_ETHERTYPE_MAC:
    case BRISA_SW_LKUP_PROMISC_VLAN:
      memcpy(r.hdr, FilterMac(f), 6);
      break;
    default:
      break;
  }
  if (f.lkup_type == BRISA_SW_LKUP_ETHERTYPE || f.lkup_type == BRISA_SW_LKUP_ETHERTYPE_MAC) {
    r.hdr[12] = static_cast<uint8_t>(f.l_data.eth.ethertype >> 8);
    r.hdr[13] = static_cast<uint8_t>(f.l_data.eth.ethertype);
  }
  uint16_t vlan = f.lkup_type == BRISA_SW_LKUP_VLAN ? f.l_data.vlan_id : f.vlan_id;
  if ((f.lkup_type == BRISA_SW_LKUP_MAC_VLAN || f.lkup_type == BRISA_SW_LKUP_VLAN ||
       f.lkup_type == BRISA_SW_LKUP_PROMISC_VLAN) &&
      vlan <= BRISA_MAX_VLAN_ID) {
    r.hdr[14] = static_cast<uint8_t>(vlan >> 8);
    r.hdr[15] = static_cast<uint8_t>(vlan);
  }
}

BrisaStatus SendOne(BrisaHw* hw, BrisaSwRuleElem* elem, uint16_t opc) {
  return brisa_aq_switch_rules(hw, elem, 1, opc, nullptr);
}

BrisaStatus AllocResource(BrisaHw* hw, uint16_t type, uint16_t* id) {
  BrisaAqcResElem elem = {type, 1, 0};
  BrisaStatus status =
      brisa_aq_alloc_free_resource(hw, 1, &elem, sizeof(elem), kOpcAllocRes, nullptr);
  if (status == BRISA_SUCCESS) *id = elem.sw_resp;
  return status;
}

BrisaStatus FreeResource(BrisaHw* hw, uint16_t type, uint16_t id) {
  BrisaAqcResElem elem = {type, 1, id};
  return brisa_aq_alloc_free_resource(hw, 1, &elem, sizeof(elem), kOpcFreeRes, nullptr);
}

void FillListElem(BrisaSwRuleElem* elem, uint16_t type, uint16_t list_id, const uint16_t* vsis,
                  uint16_t count) {
  memset(elem, 0, sizeof(*elem));
  elem->vsi_list.type = type;
  elem->vsi_list.index = list_id;
  elem->vsi_list.number_vsi = count;
  for (uint16_t i = 0; i < count && i < BRISA_MAX_LIST_VSIS; ++i) elem->vsi_list.vsi[i] = vsis[i];
}

BrisaFltrMgmtListEntry* NewEntry(const BrisaFilterInfo& f) {
  BrisaFltrMgmtListEntry* entry =
      static_cast<BrisaFltrMgmtListEntry*>(brisa_malloc(sizeof(BrisaFltrMgmtListEntry), kFile));
  if (entry == nullptr) return nullptr;
  entry->fltr_info = f;
  entry->vsi_count = 1;
  entry->vsi_list_info = nullptr;
  entry->lg_act_idx = BRISA_INVAL_LG_ACT_INDEX;
  entry->sw_marker_id = BRISA_INVAL_SW_MARKER_ID;
  entry->counter_index = BRISA_INVAL_COUNTER_ID;
  return entry;
}

void FreeEntry(BrisaHw* hw, BrisaFltrMgmtListEntry* entry) {
  if (entry->vsi_list_info != nullptr) {
    brisa_list_del(&entry->vsi_list_info->list_entry);
    brisa_free(entry->vsi_list_info, kFile);
  }
  (void)hw;
  brisa_free(entry, kFile);
}

template <typename Fn>
void ForEachItem(BrisaListEntry* list, Fn fn) {
  for (BrisaListEntry* e = list->next; e != list; e = e->next) {
    fn(BRISA_LIST_ENTRY(e, BrisaFltrListItem, list_entry));
  }
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Rules for one filter                                                     */
/* ------------------------------------------------------------------------ */

// A rule of its own for one filter.
BrisaStatus brisa_new_forward_rule(BrisaHw* hw, BrisaFltrListItem* item) {
  BrisaListEntry* head = ListOf(hw, item->fltr_info.lkup_type);
  if (head == nullptr) return BRISA_ERR_NOT_IMPL;
  BrisaFltrMgmtListEntry* entry = NewEntry(item->fltr_info);
  if (entry == nullptr) return BRISA_ERR_NO_MEMORY;
  BrisaSwRuleElem elem;
  FillLookupRule(item->fltr_info, &elem, kOpcAddRules);
  BrisaStatus status = SendOne(hw, &elem, kOpcAddRules);
  if (status != BRISA_SUCCESS) {
    brisa_free(entry, kFile);
    return status;
  }
  item->fltr_info.fltr_rule_id = elem.lkup.index;
  entry->fltr_info.fltr_rule_id = elem.lkup.index;
  brisa_list_add(&entry->list_entry, head);
  return BRISA_SUCCESS;
}

BrisaStatus brisa_attach_marker(BrisaHw* hw, BrisaFltrMgmtListEntry* entry, uint16_t marker,
                                uint16_t lg_act_idx) {
  if (entry->fltr_info.lkup_type != BRISA_SW_LKUP_MAC) return BRISA_ERR_PARAM;
  BrisaSwRuleElem elems[2];
  memset(elems, 0, sizeof(elems));
  BrisaSwRuleLgAct& lg = elems[0].lg_act;
  lg.type = BRISA_AQC_SW_RULES_T_LG_ACT;
  lg.index = lg_act_idx;
  lg.size = 3;
  lg.act[0] = 0x10000u | (uint32_t{entry->fltr_info.fwd_id} << 3);
  if (entry->fltr_info.fltr_act == BRISA_FWD_TO_VSI_LIST) lg.act[0] |= 0x2000u;
  lg.act[1] = 0xD;
  lg.act[2] = (uint32_t{marker} << 3) | 5;
  FillLookupRule(entry->fltr_info, &elems[1], kOpcUpdateRules);
  elems[1].lkup.act = ((uint32_t{lg_act_idx} & 0x1FFF) << 4) | BRISA_SINGLE_ACT_PTR;
  BrisaStatus status = brisa_aq_switch_rules(hw, elems, 2, kOpcUpdateRules, nullptr);
  if (status == BRISA_SUCCESS) {
    entry->lg_act_idx = lg_act_idx;
    entry->sw_marker_id = marker;
  }
  return status;
}

// Adds a second or further VSI to an existing rule.
BrisaStatus brisa_join_vsi_to_rule(BrisaHw* hw, BrisaFltrMgmtListEntry* entry,
                                   const BrisaFilterInfo* new_fltr) {
  BrisaFilterInfo* cur = &entry->fltr_info;
  bool vlan = cur->lkup_type == BRISA_SW_LKUP_VLAN;
  if (cur->fltr_act == BRISA_FWD_TO_Q || cur->fltr_act == BRISA_FWD_TO_QGRP) {
    return BRISA_ERR_NOT_IMPL;
  }
  if ((new_fltr->fltr_act == BRISA_FWD_TO_Q || new_fltr->fltr_act == BRISA_FWD_TO_QGRP) &&
      (cur->fltr_act == BRISA_FWD_TO_VSI || cur->fltr_act == BRISA_FWD_TO_VSI_LIST)) {
    return BRISA_ERR_NOT_IMPL;
  }
  // The list map holds 768 VSIs; a larger number cannot be joined.
  if (new_fltr->fwd_id > BRISA_MAX_VSI_NUM) return BRISA_ERR_PARAM;

  BrisaSwRuleElem elem;
  if (entry->vsi_count < 2 && entry->vsi_list_info == nullptr) {
    if (cur->fwd_id == new_fltr->fwd_id) return BRISA_ERR_ALREADY_EXISTS;
    if (cur->fwd_id > BRISA_MAX_VSI_NUM) return BRISA_ERR_PARAM;
    uint16_t list_id = 0;
    uint16_t res_type = vlan ? BRISA_AQC_RES_TYPE_VSI_LIST_PRUNE : BRISA_AQC_RES_TYPE_VSI_LIST_REP;
    BrisaStatus status = AllocResource(hw, res_type, &list_id);
    if (status != BRISA_SUCCESS) return status;
    const uint16_t vsis[2] = {cur->fwd_id, new_fltr->fwd_id};
    FillListElem(&elem,
                 vlan ? BRISA_AQC_SW_RULES_T_PRUNE_LIST_SET : BRISA_AQC_SW_RULES_T_VSI_LIST_SET,
                 list_id, vsis, 2);
    status = SendOne(hw, &elem, kOpcAddRules);
    if (status != BRISA_SUCCESS) return status;
    BrisaFilterInfo updated = *cur;
    updated.fltr_act = BRISA_FWD_TO_VSI_LIST;
    updated.fwd_id = list_id;
    FillLookupRule(updated, &elem, kOpcUpdateRules);
    status = SendOne(hw, &elem, kOpcUpdateRules);
    if (status != BRISA_SUCCESS) return status;
    BrisaVsiListMapInfo* map =
        static_cast<BrisaVsiListMapInfo*>(brisa_malloc(sizeof(BrisaVsiListMapInfo), kFile));
    if (map == nullptr) return BRISA_ERR_NO_MEMORY;
    cur->fltr_act = BRISA_FWD_TO_VSI_LIST;
    cur->fwd_id = list_id;
    MapSet(map, vsis[0]);
    MapSet(map, vsis[1]);
    map->vsi_list_id = list_id;
    brisa_list_add(&map->list_entry, &hw->vsi_list_map_head);
    entry->vsi_list_info = map;
    if (entry->sw_marker_id != BRISA_INVAL_SW_MARKER_ID) {
      status = brisa_attach_marker(hw, entry, entry->sw_marker_id, entry->lg_act_idx);
      if (status != BRISA_SUCCESS) return status;
    }
  } else {
    if (entry->vsi_list_info == nullptr) return BRISA_ERR_CFG;
    if (MapHas(entry->vsi_list_info, new_fltr->fwd_id)) return BRISA_SUCCESS;
    FillListElem(&elem,
                 vlan ? BRISA_AQC_SW_RULES_T_PRUNE_LIST_SET : BRISA_AQC_SW_RULES_T_VSI_LIST_SET,
                 entry->vsi_list_info->vsi_list_id, &new_fltr->fwd_id, 1);
    BrisaStatus status = SendOne(hw, &elem, kOpcUpdateRules);
    if (status != BRISA_SUCCESS) return status;
    MapSet(entry->vsi_list_info, new_fltr->fwd_id);
  }
  ++entry->vsi_count;
  return BRISA_SUCCESS;
}

// Takes one VSI off a rule; the rule goes when it was the only one.
BrisaStatus brisa_drop_vsi_from_rule(BrisaHw* hw, uint16_t vsi, BrisaFltrMgmtListEntry* entry) {
  BrisaFilterInfo* cur = &entry->fltr_info;
  bool vlan = cur->lkup_type == BRISA_SW_LKUP_VLAN;
  BrisaSwRuleElem elem;
  if (entry->vsi_count >= 2 || entry->vsi_list_info != nullptr) {
    BrisaVsiListMapInfo* map = entry->vsi_list_info;
    if (map == nullptr || !MapHas(map, vsi)) return BRISA_ERR_DOES_NOT_EXIST;
    FillListElem(&elem,
                 vlan ? BRISA_AQC_SW_RULES_T_PRUNE_LIST_CLEAR : BRISA_AQC_SW_RULES_T_VSI_LIST_CLEAR,
                 map->vsi_list_id, &vsi, 1);
    BrisaStatus status = SendOne(hw, &elem, kOpcUpdateRules);
    if (status != BRISA_SUCCESS) return status;
    --entry->vsi_count;
    MapClear(map, vsi);
    if (entry->vsi_count == 1 && cur->fltr_act == BRISA_FWD_TO_VSI_LIST) {
      FillListElem(&elem, BRISA_AQC_SW_RULES_T_VSI_LIST_CLEAR, map->vsi_list_id, nullptr, 0);
      status = SendOne(hw, &elem, kOpcRemoveRules);
      if (status != BRISA_SUCCESS) return status;
      status = FreeResource(
          hw, vlan ? BRISA_AQC_RES_TYPE_VSI_LIST_PRUNE : BRISA_AQC_RES_TYPE_VSI_LIST_REP,
          map->vsi_list_id);
      if (status != BRISA_SUCCESS) return status;
      int remaining = -1;
      for (int i = 0; i < BRISA_MAX_VSI; ++i) {
        if (MapHas(map, static_cast<uint16_t>(i))) {
          remaining = i;
          break;
        }
      }
      if (remaining < 0) return BRISA_ERR_OUT_OF_RANGE;
      cur->fltr_act = BRISA_FWD_TO_VSI;
      cur->fwd_id = static_cast<uint16_t>(remaining);
      FillLookupRule(*cur, &elem, kOpcUpdateRules);
      status = SendOne(hw, &elem, kOpcUpdateRules);
      brisa_list_del(&map->list_entry);
      brisa_free(map, kFile);
      entry->vsi_list_info = nullptr;
      return status;
    }
    return BRISA_SUCCESS;
  }
  // A rule of one VSI belongs to that VSI only.
  if (cur->fltr_act == BRISA_FWD_TO_VSI && cur->fwd_id != vsi) return BRISA_ERR_DOES_NOT_EXIST;
  FillLookupRule(*cur, &elem, kOpcRemoveRules);
  BrisaStatus status = SendOne(hw, &elem, kOpcRemoveRules);
  if (status != BRISA_SUCCESS) return status;
  brisa_list_del(&entry->list_entry);
  FreeEntry(hw, entry);
  return BRISA_SUCCESS;
}

namespace {

// An existing rule takes the VSI, else a new rule is added.
BrisaStatus AddOrJoin(BrisaHw* hw, BrisaFltrListItem* item) {
  BrisaFltrMgmtListEntry* entry =
      brisa_find_rule_entry(hw, item->fltr_info.lkup_type, &item->fltr_info);
  BrisaStatus status = entry != nullptr ? brisa_join_vsi_to_rule(hw, entry, &item->fltr_info)
                                        : brisa_new_forward_rule(hw, item);
  item->status = status == BRISA_SUCCESS ? BRISA_FLTR_STATUS_OK : BRISA_FLTR_STATUS_FAILED;
  return status;
}

BrisaStatus AddOneFilter(BrisaHw* hw, const BrisaFilterInfo& f) {
  BrisaFltrListItem item = {};
  item.fltr_info = f;
  return AddOrJoin(hw, &item);
}

}  // namespace

BrisaStatus brisa_add_one_vlan(BrisaHw* hw, BrisaFltrListItem* item) {
  if (item->fltr_info.l_data.vlan_id > BRISA_MAX_VLAN_ID) {
    item->status = BRISA_FLTR_STATUS_FAILED;
    return BRISA_ERR_PARAM;
  }
  return AddOrJoin(hw, item);
}

/* ------------------------------------------------------------------------ */
/* Commands                                                                 */
/* ------------------------------------------------------------------------ */

uint16_t brisa_sw_rule_wire_size(const BrisaSwRuleElem* rule) {
  switch (rule->type) {
    case BRISA_AQC_SW_RULES_T_LKUP_RX:
    case BRISA_AQC_SW_RULES_T_LKUP_TX:
      return sizeof(BrisaSwRuleLkup);
    case BRISA_AQC_SW_RULES_T_LG_ACT: {
      uint16_t acts = rule->lg_act.size < BRISA_MAX_LG_ACTS ? rule->lg_act.size : BRISA_MAX_LG_ACTS;
      return static_cast<uint16_t>(8 + 4 * acts);
    }
    case BRISA_AQC_SW_RULES_T_VSI_LIST_SET:
    case BRISA_AQC_SW_RULES_T_VSI_LIST_CLEAR:
    case BRISA_AQC_SW_RULES_T_PRUNE_LIST_SET:
    case BRISA_AQC_SW_RULES_T_PRUNE_LIST_CLEAR: {
      uint16_t vsis = rule->vsi_list.number_vsi < BRISA_MAX_LIST_VSIS ? rule->vsi_list.number_vsi
                                                                      : BRISA_MAX_LIST_VSIS;
      return static_cast<uint16_t>(8 + 2 * vsis);
    }
    default:
      return 4;
  }
}

BrisaStatus brisa_aq_switch_rules(BrisaHw* hw, BrisaSwRuleElem* rules, uint16_t num_rules,
                                  uint16_t opc, BrisaSqCmdDetails* details) {
  if (opc != kOpcAddRules && opc != kOpcUpdateRules && opc != kOpcRemoveRules) {
    return BRISA_ERR_PARAM;
  }
  if (rules == nullptr || num_rules == 0) return BRISA_ERR_PARAM;
  uint32_t total = 0;
  for (uint16_t i = 0; i < num_rules; ++i) total += brisa_sw_rule_wire_size(&rules[i]);
  if (total > 0xFFFF) return BRISA_ERR_INVAL_SIZE;
  uint8_t* buf = static_cast<uint8_t*>(brisa_malloc(total, kFile));
  if (buf == nullptr) return BRISA_ERR_NO_MEMORY;
  uint32_t at = 0;
  for (uint16_t i = 0; i < num_rules; ++i) {
    uint16_t size = brisa_sw_rule_wire_size(&rules[i]);
    memcpy(buf + at, rules[i].raw, size);
    at += size;
  }
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, opc);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set16(&desc, 16, num_rules);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, static_cast<uint16_t>(total), details);
  if (status == BRISA_SUCCESS) {
    at = 0;
    for (uint16_t i = 0; i < num_rules; ++i) {
      uint16_t size = brisa_sw_rule_wire_size(&rules[i]);
      if (rules[i].type == BRISA_AQC_SW_RULES_T_LKUP_RX ||
          rules[i].type == BRISA_AQC_SW_RULES_T_LKUP_TX) {
        rules[i].lkup.index = Le16(buf + at + offsetof(BrisaSwRuleLkup, index));
      }
      at += size;
    }
  }
  brisa_free(buf, kFile);
  return status;
}

BrisaStatus brisa_aq_get_switch_config(BrisaHw* hw, void* buf, uint16_t buf_size,
                                       uint16_t* req_desc, uint16_t* num_elems,
                                       BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0200);
  brisa_desc_set16(&desc, 18, *req_desc);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status == BRISA_SUCCESS) {
    *req_desc = brisa_desc_get16(&desc, 18);
    *num_elems = brisa_desc_get16(&desc, 20);
  }
  return status;
}

BrisaStatus brisa_aq_get_resource_allocation(BrisaHw* hw, void* buf, uint16_t buf_size,
                                             uint16_t* num_entries, BrisaSqCmdDetails* details) {
  if (buf == nullptr) return BRISA_ERR_BAD_PTR;
  if (buf_size < 1280) return BRISA_ERR_INVAL_SIZE;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0204);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status == BRISA_SUCCESS && num_entries != nullptr) *num_entries = brisa_desc_get16(&desc, 16);
  return status;
}

BrisaStatus brisa_aq_alloc_free_resource(BrisaHw* hw, uint16_t num_entries, BrisaAqcResElem* buf,
                                         uint16_t buf_size, uint16_t opc,
                                         BrisaSqCmdDetails* details) {
  if (buf == nullptr || buf_size < uint32_t{num_entries} * 2) return BRISA_ERR_PARAM;
  if (opc != kOpcAllocRes && opc != kOpcFreeRes) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, opc);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set16(&desc, 16, num_entries);
  return brisa_aq_send_command(hw, &desc, buf, buf_size, details);
}

namespace {
BrisaStatus VsiCommand(BrisaHw* hw, uint16_t opc, uint16_t vsi_field, void* ctx, bool to_fw,
                       AdminQDescriptor* desc, BrisaSqCmdDetails* details) {
  brisa_fill_default_direct_cmd_desc(desc, opc);
  if (to_fw) desc->Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set16(desc, 16, vsi_field);
  return brisa_aq_send_command(hw, desc, ctx, ctx != nullptr ? BRISA_VSI_CTX_SIZE : 0, details);
}
void UsedAndFree(const AdminQDescriptor& desc, uint16_t* used, uint16_t* free_count) {
  if (used != nullptr) *used = brisa_desc_get16(&desc, 20);
  if (free_count != nullptr) *free_count = brisa_desc_get16(&desc, 22);
}
}  // namespace

BrisaStatus brisa_aq_add_vsi(BrisaHw* hw, uint16_t vsi_num, bool alloc_from_pool, uint8_t vsi_type,
                             uint16_t owner, void* ctx, uint16_t* vsi_out, uint16_t* used,
                             uint16_t* free_count, BrisaSqCmdDetails* details) {
  if (ctx == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0210);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set16(&desc, 16, alloc_from_pool ? vsi_num : static_cast<uint16_t>(vsi_num | 0x8000));
  brisa_desc_set8(&desc, 20, vsi_type);
  brisa_desc_set16(&desc, 22, owner);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, ctx, BRISA_VSI_CTX_SIZE, details);
  if (status == BRISA_SUCCESS) {
    if (vsi_out != nullptr) *vsi_out = brisa_desc_get16(&desc, 16) & 0x3FF;
    UsedAndFree(desc, used, free_count);
  }
  return status;
}

BrisaStatus brisa_aq_update_vsi(BrisaHw* hw, uint16_t vsi_num, void* ctx, uint16_t* used,
                                uint16_t* free_count, BrisaSqCmdDetails* details) {
  if (ctx == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  BrisaStatus status =
      VsiCommand(hw, 0x0211, static_cast<uint16_t>(vsi_num | 0x8000), ctx, true, &desc, details);
  if (status == BRISA_SUCCESS) UsedAndFree(desc, used, free_count);
  return status;
}

BrisaStatus brisa_aq_get_vsi_params(BrisaHw* hw, uint16_t vsi_num, void* ctx, uint16_t* used,
                                    uint16_t* free_count, BrisaSqCmdDetails* details) {
  if (ctx == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  BrisaStatus status =
      VsiCommand(hw, 0x0212, static_cast<uint16_t>(vsi_num | 0x8000), ctx, false, &desc, details);
  if (status == BRISA_SUCCESS) UsedAndFree(desc, used, free_count);
  return status;
}

BrisaStatus brisa_aq_free_vsi(BrisaHw* hw, uint16_t vsi_num, bool keep_vsi_alloc, uint16_t* used,
                              uint16_t* free_count, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0213);
  brisa_desc_set16(&desc, 16, static_cast<uint16_t>(vsi_num | 0x8000));
  if (keep_vsi_alloc) brisa_desc_set16(&desc, 18, 1);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, nullptr, 0, details);
  if (status == BRISA_SUCCESS) UsedAndFree(desc, used, free_count);
  return status;
}

BrisaStatus brisa_aq_add_update_mirror_rule(BrisaHw* hw, uint16_t rule_type, uint16_t dest_vsi,
                                            uint16_t count, const uint16_t* mr_buf,
                                            const uint8_t* add_flags, uint16_t* rule_id,
                                            BrisaSqCmdDetails* details) {
  if (rule_id == nullptr) return BRISA_ERR_PARAM;
  switch (rule_type) {
    case 1:
    case 2:
      if (count == 0 || mr_buf == nullptr) return BRISA_ERR_PARAM;
      break;
    case 6:
    case 7:
      if (count != 0 || mr_buf != nullptr) return BRISA_ERR_PARAM;
      break;
    default:
      brisa_debug(hw, 2, "Error due to unsupported rule_type %u\n", rule_type);
      return BRISA_ERR_OUT_OF_RANGE;
  }
  uint16_t* buf = nullptr;
  if (count != 0) {
    buf = static_cast<uint16_t*>(brisa_malloc(uint32_t{count} * 2, kFile));
    if (buf == nullptr) return BRISA_ERR_NO_MEMORY;
    for (uint16_t i = 0; i < count; ++i) {
      if (mr_buf[i] >= BRISA_MAX_VSI) {
        brisa_debug(hw, 2, "Error due to VSI index (%u) out-of-range", mr_buf[i]);
        brisa_free(buf, kFile);
        return BRISA_ERR_OUT_OF_RANGE;
      }
      buf[i] = mr_buf[i];
      if (add_flags != nullptr && add_flags[i] != 0) buf[i] |= 0x8000;
    }
  }
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0260);
  if (buf != nullptr) desc.Flags |= BRISA_AQ_FLAG_RD;
  if (*rule_id != 0xFFFF) {
    brisa_desc_set16(&desc, 16, static_cast<uint16_t>((*rule_id & 0x3F) | 0x80));
  }
  brisa_desc_set16(&desc, 18, rule_type & 7);
  brisa_desc_set16(&desc, 20, count);
  brisa_desc_set16(&desc, 22, dest_vsi);
  BrisaStatus status =
      brisa_aq_send_command(hw, &desc, buf, static_cast<uint16_t>(uint32_t{count} * 2), details);
  if (status == BRISA_SUCCESS) *rule_id = brisa_desc_get16(&desc, 16) & 0x3F;
  brisa_free(buf, kFile);
  return status;
}

BrisaStatus brisa_aq_delete_mirror_rule(BrisaHw* hw, uint16_t rule_id, bool keep_allocd,
                                        BrisaSqCmdDetails* details) {
  if (rule_id >= 64) return BRISA_ERR_OUT_OF_RANGE;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0261);
  brisa_desc_set16(&desc, 16, static_cast<uint16_t>(rule_id | 0x80));
  if (keep_allocd) brisa_desc_set16(&desc, 20, 1);
  return brisa_aq_send_command(hw, &desc, nullptr, 0, details);
}

BrisaStatus brisa_aq_set_storm_control(BrisaHw* hw, uint32_t bcast_thresh, uint32_t mcast_thresh,
                                       uint32_t ctl_bitmask) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0280);
  brisa_desc_set32(&desc, 16, bcast_thresh & 0x7FFFF);
  brisa_desc_set32(&desc, 20, mcast_thresh & 0x7FFFF);
  brisa_desc_set32(&desc, 24, ctl_bitmask);
  return brisa_aq_send_command(hw, &desc, nullptr, 0, nullptr);
}

BrisaStatus brisa_aq_get_storm_control(BrisaHw* hw, uint32_t* bcast_thresh, uint32_t* mcast_thresh,
                                       uint32_t* ctl_bitmask) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0281);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, nullptr, 0, nullptr);
  if (status == BRISA_SUCCESS) {
    if (bcast_thresh != nullptr) *bcast_thresh = brisa_desc_get32(&desc, 16) & 0x7FFFF;
    if (mcast_thresh != nullptr) *mcast_thresh = brisa_desc_get32(&desc, 20) & 0x7FFFF;
    if (ctl_bitmask != nullptr) *ctl_bitmask = brisa_desc_get32(&desc, 24);
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_init_filter_mgmt_struct(BrisaHw* hw) {
  brisa_init_lock_tull(&hw->mac_list_lock);
  brisa_init_lock_tull(&hw->vlan_list_lock);
  brisa_init_lock_tull(&hw->eth_m_list_lock);
  brisa_init_lock_tull(&hw->promisc_list_lock);
  brisa_init_lock_tull(&hw->mac_vlan_list_lock);
  brisa_list_init_head(&hw->mac_list_head);
  brisa_list_init_head(&hw->vlan_list_head);
  brisa_list_init_head(&hw->eth_m_list_head);
  brisa_list_init_head(&hw->promisc_list_head);
  brisa_list_init_head(&hw->mac_vlan_list_head);
  brisa_list_init_head(&hw->vsi_list_map_head);
  return BRISA_SUCCESS;
}

void brisa_cleanup_filter_mgmt_struct(BrisaHw* hw) {
  // The entries and list maps go with the lists; the firmware's rules go
  // with the device's reset.
  BrisaListEntry* heads[] = {&hw->mac_list_head, &hw->vlan_list_head, &hw->eth_m_list_head,
                             &hw->promisc_list_head, &hw->mac_vlan_list_head};
  for (BrisaListEntry* head : heads) {
    if (head->next == nullptr) continue;
    while (!brisa_list_empty(head)) {
      BrisaListEntry* e = head->next;
      brisa_list_del(e);
      FreeEntry(hw, BRISA_LIST_ENTRY(e, BrisaFltrMgmtListEntry, list_entry));
    }
  }
  if (hw->vsi_list_map_head.next != nullptr) {
    while (!brisa_list_empty(&hw->vsi_list_map_head)) {
      BrisaListEntry* e = hw->vsi_list_map_head.next;
      brisa_list_del(e);
      brisa_free(BRISA_LIST_ENTRY(e, BrisaVsiListMapInfo, list_entry), kFile);
    }
  }
  brisa_destroy_lock_tull(&hw->mac_list_lock);
  brisa_destroy_lock_tull(&hw->vlan_list_lock);
  brisa_destroy_lock_tull(&hw->eth_m_list_lock);
  brisa_destroy_lock_tull(&hw->promisc_list_lock);
  brisa_destroy_lock_tull(&hw->mac_vlan_list_lock);
}

BrisaStatus brisa_get_initial_switch_config(BrisaHw* hw) {
  uint8_t* buf = static_cast<uint8_t*>(brisa_malloc(BRISA_SW_CFG_MAX_BUF_LEN, kFile));
  if (buf == nullptr) return BRISA_ERR_NO_MEMORY;
  uint16_t next = 0;
  uint32_t port = 0;
  bool phys_found = false;
  bool vsi_found = false;
  uint16_t vsi = 0;
  BrisaStatus status = BRISA_SUCCESS;
  for (uint32_t page = 0; page < kMaxConfigPages; ++page) {
    uint16_t count = 0;
    status = brisa_aq_get_switch_config(hw, buf, BRISA_SW_CFG_MAX_BUF_LEN, &next, &count, nullptr);
    if (status != BRISA_SUCCESS) break;
    // The firmware's count is held to what the buffer carries.
    if (count > BRISA_SW_CFG_MAX_BUF_LEN / BRISA_SW_CFG_ELEM_SIZE) {
      count = BRISA_SW_CFG_MAX_BUF_LEN / BRISA_SW_CFG_ELEM_SIZE;
    }
    for (uint16_t i = 0; i < count && status == BRISA_SUCCESS; ++i) {
      const uint8_t* elem = buf + i * BRISA_SW_CFG_ELEM_SIZE;
      uint16_t number = Le16(elem) & 0x3FF;
      uint16_t type = Le16(elem) >> 14;
      uint16_t swid = Le16(elem + 2);
      uint16_t func = Le16(elem + 4);
      bool is_vf = (func & 0x8000) != 0;
      switch (type) {
        case BRISA_AQC_GET_SW_CONF_RESP_PHYS_PORT:
        case BRISA_AQC_GET_SW_CONF_RESP_VIRT_PORT: {
          if (port >= hw->num_ports) {
            if (!is_vf) {
              brisa_debug(hw, 2, "more ports than expected\n");
              status = BRISA_ERR_CFG;
            }
            // A virtual function's port beyond the array has no record.
            break;
          }
          BrisaPortInfo* pi = &hw->port_info[port++];
          pi->lport = static_cast<uint8_t>(number);
          pi->pport = type == BRISA_AQC_GET_SW_CONF_RESP_VIRT_PORT ? 0xFF : number;
          pi->sw_id = swid;
          pi->pf_vf_num = func & 0x7FFF;
          pi->is_vf = is_vf ? 1 : 0;
          pi->dflt_vsi = BRISA_DFLT_VSI_INVAL;
          if (type == BRISA_AQC_GET_SW_CONF_RESP_PHYS_PORT) phys_found = true;
          break;
        }
        case BRISA_AQC_GET_SW_CONF_RESP_VSI:
          vsi = number;
          vsi_found = true;
          break;
        default:
          brisa_debug(hw, 2, "incorrect VSI/port type received\n");
          status = BRISA_ERR_CFG;
          break;
      }
    }
    if (status != BRISA_SUCCESS || next == 0) break;
  }
  brisa_free(buf, kFile);
  if (status != BRISA_SUCCESS) return status;
  if (!phys_found || !vsi_found) {
    brisa_debug(hw, 2, "physical port and/or default VSI not found\n");
    return BRISA_ERR_CFG;
  }
  hw->dflt_vsi_num = vsi;
  return BRISA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Filter lists                                                             */
/* ------------------------------------------------------------------------ */

BrisaFltrMgmtListEntry* brisa_find_rule_entry(BrisaHw* hw, uint32_t lkup,
                                              const BrisaFilterInfo* f_info) {
  BrisaListEntry* head = ListOf(hw, lkup);
  if (head == nullptr || head->next == nullptr) return nullptr;
  for (BrisaListEntry* e = head->next; e != head; e = e->next) {
    BrisaFltrMgmtListEntry* entry = BRISA_LIST_ENTRY(e, BrisaFltrMgmtListEntry, list_entry);
    if (SameLookup(entry->fltr_info, *f_info)) return entry;
  }
  return nullptr;
}

BrisaStatus brisa_add_mac(BrisaHw* hw, BrisaListEntry* m_list) {
  if (m_list == nullptr) return BRISA_ERR_PARAM;
  if (brisa_list_empty(m_list)) return BRISA_SUCCESS;
  bool valid = true;
  ForEachItem(m_list, [&](BrisaFltrListItem* item) {
    if (item->fltr_info.lkup_type != BRISA_SW_LKUP_MAC || IsZeroMac(item->fltr_info.l_data.mac)) {
      valid = false;
    }
  });
  if (!valid) return BRISA_ERR_PARAM;

  uint32_t unicast = 0;
  BrisaStatus status = BRISA_SUCCESS;
  for (BrisaListEntry* e = m_list->next; e != m_list; e = e->next) {
    BrisaFltrListItem* item = BRISA_LIST_ENTRY(e, BrisaFltrListItem, list_entry);
    if (IsMulticast(item->fltr_info.l_data.mac)) {
      status = AddOrJoin(hw, item);
      if (status != BRISA_SUCCESS) return status;
    } else {
      if (brisa_find_rule_entry(hw, BRISA_SW_LKUP_MAC, &item->fltr_info) != nullptr) {
        item->status = BRISA_FLTR_STATUS_FAILED;
        return BRISA_ERR_ALREADY_EXISTS;
      }
      ++unicast;
    }
  }
  if (unicast == 0) return BRISA_SUCCESS;

  BrisaSwRuleElem* elems =
      static_cast<BrisaSwRuleElem*>(brisa_malloc(unicast * sizeof(BrisaSwRuleElem), kFile));
  if (elems == nullptr) return BRISA_ERR_NO_MEMORY;
  uint32_t n = 0;
  ForEachItem(m_list, [&](BrisaFltrListItem* item) {
    if (!IsMulticast(item->fltr_info.l_data.mac)) {
      FillLookupRule(item->fltr_info, &elems[n++], kOpcAddRules);
    }
  });
  // The batches go until one is refused; the rules of the batches before it
  // are the firmware's now and join the list like any other.
  uint32_t accepted = 0;
  for (uint32_t at = 0; at < unicast && status == BRISA_SUCCESS; at += BRISA_UNICAST_BATCH) {
    uint32_t batch = unicast - at < BRISA_UNICAST_BATCH ? unicast - at : BRISA_UNICAST_BATCH;
    status =
        brisa_aq_switch_rules(hw, elems + at, static_cast<uint16_t>(batch), kOpcAddRules, nullptr);
    if (status == BRISA_SUCCESS) accepted = at + batch;
  }
  n = 0;
  ForEachItem(m_list, [&](BrisaFltrListItem* item) {
    if (IsMulticast(item->fltr_info.l_data.mac)) return;
    if (n >= accepted) {
      ++n;
      item->status = BRISA_FLTR_STATUS_FAILED;
      return;
    }
    const BrisaSwRuleElem& elem = elems[n++];
    item->fltr_info.fltr_rule_id = elem.lkup.index;
    item->fltr_info.fltr_act = BRISA_FWD_TO_VSI;
    BrisaFltrMgmtListEntry* entry = NewEntry(item->fltr_info);
    if (entry == nullptr) {
      item->status = BRISA_FLTR_STATUS_FAILED;
      if (status == BRISA_SUCCESS) status = BRISA_ERR_NO_MEMORY;
      return;
    }
    brisa_list_add(&entry->list_entry, &hw->mac_list_head);
    item->status = BRISA_FLTR_STATUS_OK;
  });
  brisa_free(elems, kFile);
  return status;
}

BrisaStatus brisa_remove_mac(BrisaHw* hw, BrisaListEntry* m_list) {
  if (m_list == nullptr) return BRISA_ERR_PARAM;
  if (brisa_list_empty(m_list)) return BRISA_SUCCESS;
  uint32_t unicast = 0;
  for (BrisaListEntry* e = m_list->next; e != m_list; e = e->next) {
    BrisaFltrListItem* item = BRISA_LIST_ENTRY(e, BrisaFltrListItem, list_entry);
    BrisaFltrMgmtListEntry* entry = brisa_find_rule_entry(hw, BRISA_SW_LKUP_MAC, &item->fltr_info);
    if (IsMulticast(item->fltr_info.l_data.mac)) {
      BrisaStatus status = entry != nullptr
                               ? brisa_drop_vsi_from_rule(hw, item->fltr_info.fwd_id, entry)
                               : BRISA_ERR_DOES_NOT_EXIST;
      item->status = status == BRISA_SUCCESS ? BRISA_FLTR_STATUS_OK : BRISA_FLTR_STATUS_FAILED;
      if (status != BRISA_SUCCESS) return status;
    } else {
      if (entry == nullptr) {
        item->status = BRISA_FLTR_STATUS_FAILED;
        return BRISA_ERR_DOES_NOT_EXIST;
      }
      ++unicast;
    }
  }
  if (unicast == 0) return BRISA_SUCCESS;

  BrisaSwRuleElem* elems =
      static_cast<BrisaSwRuleElem*>(brisa_malloc(unicast * sizeof(BrisaSwRuleElem), kFile));
  if (elems == nullptr) return BRISA_ERR_NO_MEMORY;
  uint32_t n = 0;
  ForEachItem(m_list, [&](BrisaFltrListItem* item) {
    if (IsMulticast(item->fltr_info.l_data.mac)) return;
    BrisaFltrMgmtListEntry* entry = brisa_find_rule_entry(hw, BRISA_SW_LKUP_MAC, &item->fltr_info);
    FillLookupRule(entry->fltr_info, &elems[n++], kOpcRemoveRules);
  });
  // Every batch is sent; the first refusal is the result and the items of
  // a refused batch are marked failed (the others are removed).
  uint32_t batches = (unicast + BRISA_UNICAST_BATCH - 1) / BRISA_UNICAST_BATCH;
  BrisaStatus* batch_status =
      static_cast<BrisaStatus*>(brisa_malloc(batches * sizeof(BrisaStatus), kFile));
  if (batch_status == nullptr) {
    brisa_free(elems, kFile);
    return BRISA_ERR_NO_MEMORY;
  }
  BrisaStatus result = BRISA_SUCCESS;
  for (uint32_t at = 0; at < unicast; at += BRISA_UNICAST_BATCH) {
    uint32_t batch = unicast - at < BRISA_UNICAST_BATCH ? unicast - at : BRISA_UNICAST_BATCH;
    BrisaStatus status = brisa_aq_switch_rules(hw, elems + at, static_cast<uint16_t>(batch),
                                               kOpcRemoveRules, nullptr);
    batch_status[at / BRISA_UNICAST_BATCH] = status;
    if (result == BRISA_SUCCESS) result = status;
  }
  brisa_free(elems, kFile);
  n = 0;
  ForEachItem(m_list, [&](BrisaFltrListItem* item) {
    if (IsMulticast(item->fltr_info.l_data.mac)) return;
    BrisaStatus status = batch_status[n++ / BRISA_UNICAST_BATCH];
    BrisaFltrMgmtListEntry* entry = brisa_find_rule_entry(hw, BRISA_SW_LKUP_MAC, &item->fltr_info);
    if (entry == nullptr) {
      if (result == BRISA_SUCCESS) result = BRISA_ERR_OUT_OF_RANGE;
      return;
    }
    brisa_list_del(&entry->list_entry);
    FreeEntry(hw, entry);
    item->status = status == BRISA_SUCCESS ? BRISA_FLTR_STATUS_OK : BRISA_FLTR_STATUS_FAILED;
  });
  brisa_free(batch_status, kFile);
  return result;
}

BrisaStatus brisa_add_vlan(BrisaHw* hw, BrisaListEntry* v_list) {
  if (v_list == nullptr) return BRISA_ERR_PARAM;
  bool valid = true;
  ForEachItem(v_list, [&](BrisaFltrListItem* item) {
    if (item->fltr_info.lkup_type != BRISA_SW_LKUP_VLAN) valid = false;
  });
  if (!valid) return BRISA_ERR_PARAM;
  for (BrisaListEntry* e = v_list->next; e != v_list; e = e->next) {
    BrisaStatus status = brisa_add_one_vlan(hw, BRISA_LIST_ENTRY(e, BrisaFltrListItem, list_entry));
    if (status != BRISA_SUCCESS) return status;
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_remove_vlan(BrisaHw* hw, BrisaListEntry* v_list) {
  if (v_list == nullptr) return BRISA_ERR_PARAM;
  for (BrisaListEntry* e = v_list->next; e != v_list; e = e->next) {
    BrisaFltrListItem* item = BRISA_LIST_ENTRY(e, BrisaFltrListItem, list_entry);
    BrisaFltrMgmtListEntry* entry = brisa_find_rule_entry(hw, BRISA_SW_LKUP_VLAN, &item->fltr_info);
    BrisaStatus status = entry != nullptr
                             ? brisa_drop_vsi_from_rule(hw, item->fltr_info.fwd_id, entry)
                             : BRISA_ERR_PARAM;
    item->status = status == BRISA_SUCCESS ? BRISA_FLTR_STATUS_OK : BRISA_FLTR_STATUS_FAILED;
    if (status != BRISA_SUCCESS) return status;
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_add_mac_vlan(BrisaHw* hw, BrisaListEntry* mv_list) {
  if (mv_list == nullptr) return BRISA_ERR_PARAM;
  bool valid = true;
  ForEachItem(mv_list, [&](BrisaFltrListItem* item) {
    if (item->fltr_info.lkup_type != BRISA_SW_LKUP_MAC_VLAN) valid = false;
  });
  if (!valid) return BRISA_ERR_PARAM;
  for (BrisaListEntry* e = mv_list->next; e != mv_list; e = e->next) {
    BrisaFltrListItem* item = BRISA_LIST_ENTRY(e, BrisaFltrListItem, list_entry);
    if (item->fltr_info.vlan_id > BRISA_MAX_VLAN_ID) {
      item->status = BRISA_FLTR_STATUS_FAILED;
      return BRISA_ERR_PARAM;
    }
    BrisaStatus status = AddOrJoin(hw, item);
    if (status != BRISA_SUCCESS) return status;
    BrisaFltrListItem vlan = {};
    vlan.fltr_info.lkup_type = BRISA_SW_LKUP_VLAN;
    vlan.fltr_info.l_data.vlan_id = item->fltr_info.vlan_id;
    vlan.fltr_info.flag = BRISA_FLTR_RX | BRISA_FLTR_TX;
    vlan.fltr_info.fltr_act = BRISA_FWD_TO_VSI;
    vlan.fltr_info.fwd_id = item->fltr_info.fwd_id;
    vlan.fltr_info.src = item->fltr_info.src;
    status = brisa_add_one_vlan(hw, &vlan);
    if (status != BRISA_SUCCESS && status != BRISA_ERR_ALREADY_EXISTS) return status;
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_add_eth_mac_filter(BrisaHw* hw, BrisaListEntry* em_list) {
  if (em_list == nullptr) return BRISA_ERR_PARAM;
  bool valid = true;
  ForEachItem(em_list, [&](BrisaFltrListItem* item) {
    if (item->fltr_info.lkup_type != BRISA_SW_LKUP_ETHERTYPE &&
        item->fltr_info.lkup_type != BRISA_SW_LKUP_ETHERTYPE_MAC) {
      valid = false;
    }
  });
  if (!valid) return BRISA_ERR_PARAM;
  for (BrisaListEntry* e = em_list->next; e != em_list; e = e->next) {
    BrisaFltrListItem* item = BRISA_LIST_ENTRY(e, BrisaFltrListItem, list_entry);
    item->fltr_info.src =
        (item->fltr_info.flag & BRISA_FLTR_RX) != 0 ? PortLport(hw) : item->fltr_info.fwd_id;
    BrisaStatus status = AddOrJoin(hw, item);
    if (status != BRISA_SUCCESS) return status;
  }
  return BRISA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* One VSI: promiscuous, default and its filters                            */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_set_vsi_promiscuous(BrisaHw* hw, uint16_t vsi, uint8_t promisc_mask,
                                      uint16_t vid) {
  if (promisc_mask == 0) return BRISA_SUCCESS;
  if (vsi > BRISA_MAX_VSI_NUM) return BRISA_ERR_PARAM;
  uint32_t lkup = (promisc_mask & 0xC0) != 0 ? BRISA_SW_LKUP_PROMISC_VLAN : BRISA_SW_LKUP_PROMISC;
  uint8_t addr[6] = {0x02, 0, 0, 0, 0, 0};
  for (unsigned bit = 0; bit < 8; ++bit) {
    if ((promisc_mask & (1u << bit)) == 0) continue;
    if (bit == 0 || bit == 1) {
      const uint8_t unicast[6] = {0x02, 0, 0, 0, 0, 0};
      memcpy(addr, unicast, 6);
    } else if (bit == 2 || bit == 3) {
      const uint8_t multicast[6] = {0x03, 0, 0, 0, 0, 0};
      memcpy(addr, multicast, 6);
    } else if (bit == 4 || bit == 5) {
      memset(addr, 0xFF, 6);
    }
    bool rx = (bit % 2) == 0;
    BrisaFilterInfo f = {};
    f.lkup_type = lkup;
    memcpy(f.l_data.mac, addr, 6);
    f.vlan_id = vid;
    f.flag = rx ? BRISA_FLTR_RX : BRISA_FLTR_TX;
    f.fltr_act = BRISA_FWD_TO_VSI;
    f.fwd_id = vsi;
    f.src = rx ? PortLport(hw) : vsi;
    BrisaStatus status = AddOneFilter(hw, f);
    if (status != BRISA_SUCCESS) return status;
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_get_vsi_promiscuous(BrisaHw* hw, uint16_t vsi, uint8_t* promisc_mask,
                                      uint16_t* vid) {
  if (vsi > BRISA_MAX_VSI_NUM || promisc_mask == nullptr) return BRISA_ERR_PARAM;
  *promisc_mask = 0;
  BrisaListEntry* head = &hw->promisc_list_head;
  if (head->next == nullptr) return BRISA_SUCCESS;
  for (BrisaListEntry* e = head->next; e != head; e = e->next) {
    BrisaFltrMgmtListEntry* entry = BRISA_LIST_ENTRY(e, BrisaFltrMgmtListEntry, list_entry);
    if (!ForwardsTo(entry, vsi)) continue;
    bool rx = (entry->fltr_info.flag & BRISA_FLTR_RX) != 0;
    const uint8_t* mac = entry->fltr_info.l_data.mac;
    if (entry->fltr_info.lkup_type == BRISA_SW_LKUP_PROMISC_VLAN) {
      *promisc_mask |= rx ? 0x40 : 0x80;
      if (vid != nullptr) *vid = entry->fltr_info.vlan_id;
    } else if (IsBroadcast(mac)) {
      *promisc_mask |= rx ? 0x10 : 0x20;
    } else if (IsMulticast(mac)) {
      *promisc_mask |= rx ? 0x04 : 0x08;
    } else {
      *promisc_mask |= rx ? 0x01 : 0x02;
    }
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_set_default_vsi(BrisaHw* hw, uint16_t vsi, bool set, uint8_t direction) {
  if (vsi > BRISA_MAX_VSI_NUM || hw->port_info == nullptr) return BRISA_ERR_PARAM;
  BrisaPortInfo* pi = &hw->port_info[0];
  bool rx = (direction & BRISA_FLTR_RX) != 0;
  BrisaFilterInfo f = {};
  f.lkup_type = BRISA_SW_LKUP_DFLT;
  f.flag = direction;
  f.fltr_act = BRISA_FWD_TO_VSI;
  f.fwd_id = vsi;
  f.src = rx ? pi->lport : vsi;
  if (!set) f.fltr_rule_id = rx ? pi->dflt_rx_vsi_rule_id : pi->dflt_tx_vsi_rule_id;
  uint16_t opc = set ? kOpcAddRules : kOpcRemoveRules;
  BrisaSwRuleElem elem;
  FillLookupRule(f, &elem, opc);
  BrisaStatus status = SendOne(hw, &elem, opc);
  if (status != BRISA_SUCCESS) return status;
  uint16_t keep_vsi = set ? vsi : BRISA_DFLT_VSI_INVAL;
  uint16_t keep_rule = set ? elem.lkup.index : 0xFFFF;
  if (rx) {
    pi->dflt_rx_vsi_num = keep_vsi;
    pi->dflt_rx_vsi_rule_id = keep_rule;
  } else {
    pi->dflt_tx_vsi_num = keep_vsi;
    pi->dflt_tx_vsi_rule_id = keep_rule;
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_remove_vsi_filters(BrisaHw* hw, uint16_t vsi) {
  if (vsi > BRISA_MAX_VSI_NUM) return BRISA_ERR_PARAM;
  static const uint32_t kOrder[] = {0, 1, 2, 3, 4, 7, 8, 9};
  BrisaStatus result = BRISA_SUCCESS;
  for (uint32_t lkup : kOrder) {
    BrisaListEntry copies;
    brisa_list_init_head(&copies);
    BrisaListEntry* head = ListOf(hw, lkup);
    if (head != nullptr && head->next != nullptr) {
      for (BrisaListEntry* e = head->next; e != head; e = e->next) {
        BrisaFltrMgmtListEntry* entry = BRISA_LIST_ENTRY(e, BrisaFltrMgmtListEntry, list_entry);
        if (entry->fltr_info.lkup_type != lkup || !ForwardsTo(entry, vsi)) continue;
        BrisaFltrListItem* item =
            static_cast<BrisaFltrListItem*>(brisa_malloc(sizeof(BrisaFltrListItem), kFile));
        if (item == nullptr) {
          result = BRISA_ERR_NO_MEMORY;
          break;
        }
        item->fltr_info = entry->fltr_info;
        item->fltr_info.fwd_id = vsi;
        brisa_list_add(&item->list_entry, &copies);
      }
    }
    if (!brisa_list_empty(&copies)) {
      BrisaStatus status = BRISA_SUCCESS;
      if (lkup == BRISA_SW_LKUP_MAC) {
        status = brisa_remove_mac(hw, &copies);
      } else if (lkup == BRISA_SW_LKUP_VLAN) {
        status = brisa_remove_vlan(hw, &copies);
      } else {
        brisa_debug(hw, 2, "Remove filters for this lookup type hasn't been implemented yet\n");
      }
      if (status != BRISA_SUCCESS) result = status;
    }
    while (!brisa_list_empty(&copies)) {
      BrisaListEntry* e = copies.next;
      brisa_list_del(e);
      brisa_free(BRISA_LIST_ENTRY(e, BrisaFltrListItem, list_entry), kFile);
    }
  }
  return result;
}

/* ------------------------------------------------------------------------ */
/* Large actions and switch resources                                       */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_get_action_index(BrisaHw* hw, uint16_t count, uint16_t* index) {
  uint16_t type;
  switch (count) {
    case 1:
      type = BRISA_AQC_RES_TYPE_WIDE_TABLE_1;
      break;
    case 2:
      type = BRISA_AQC_RES_TYPE_WIDE_TABLE_2;
      break;
    case 3:
    case 4:
      type = BRISA_AQC_RES_TYPE_WIDE_TABLE_4;
      break;
    default:
      return BRISA_ERR_PARAM;
  }
  return AllocResource(hw, type, index);
}

namespace {

// Adds the MAC unless it exists; tells whether this call added it.
BrisaStatus EnsureMac(BrisaHw* hw, const BrisaFilterInfo* f_info, BrisaFltrMgmtListEntry** entry,
                      bool* added) {
  *added = false;
  *entry = brisa_find_rule_entry(hw, BRISA_SW_LKUP_MAC, f_info);
  if (*entry != nullptr) return BRISA_SUCCESS;
  BrisaListEntry list;
  brisa_list_init_head(&list);
  BrisaFltrListItem item = {};
  item.fltr_info = *f_info;
  brisa_list_add(&item.list_entry, &list);
  BrisaStatus status = brisa_add_mac(hw, &list);
  if (status != BRISA_SUCCESS) return status;
  *added = true;
  *entry = brisa_find_rule_entry(hw, BRISA_SW_LKUP_MAC, f_info);
  return *entry != nullptr ? BRISA_SUCCESS : BRISA_ERR_DOES_NOT_EXIST;
}

BrisaStatus UndoMac(BrisaHw* hw, const BrisaFilterInfo* f_info) {
  BrisaListEntry list;
  brisa_list_init_head(&list);
  BrisaFltrListItem item = {};
  item.fltr_info = *f_info;
  brisa_list_add(&item.list_entry, &list);
  return brisa_remove_mac(hw, &list);
}

}  // namespace

BrisaStatus brisa_add_mac_with_sw_marker(BrisaHw* hw, BrisaFilterInfo* f_info, uint16_t sw_marker) {
  if (f_info == nullptr || f_info->fltr_act != BRISA_FWD_TO_VSI ||
      f_info->lkup_type != BRISA_SW_LKUP_MAC || sw_marker == BRISA_INVAL_SW_MARKER_ID) {
    return BRISA_ERR_PARAM;
  }
  BrisaFltrMgmtListEntry* entry = nullptr;
  bool added = false;
  BrisaStatus status = EnsureMac(hw, f_info, &entry, &added);
  if (status != BRISA_SUCCESS) return status;
  if (entry->counter_index != BRISA_INVAL_COUNTER_ID) {
    status = BRISA_ERR_PARAM;
  } else if (entry->sw_marker_id == sw_marker) {
    status = BRISA_ERR_ALREADY_EXISTS;
  } else {
    uint16_t index = 0;
    status = brisa_get_action_index(hw, 3, &index);
    if (status == BRISA_SUCCESS) status = brisa_attach_marker(hw, entry, sw_marker, index);
  }
  // The MAC this call added goes again; the failure stays the result (a
  // removal that went well is no success of the call).
  if (status != BRISA_SUCCESS && added) {
    (void)UndoMac(hw, f_info);  // teardown of a failed add goes on
  }
  return status;
}

BrisaStatus brisa_add_mac_with_counter(BrisaHw* hw, BrisaFilterInfo* f_info) {
  if (f_info == nullptr || f_info->fltr_act != BRISA_FWD_TO_VSI ||
      f_info->lkup_type != BRISA_SW_LKUP_MAC) {
    return BRISA_ERR_PARAM;
  }
  BrisaFltrMgmtListEntry* entry = nullptr;
  bool added = false;
  BrisaStatus status = EnsureMac(hw, f_info, &entry, &added);
  if (status != BRISA_SUCCESS) return status;
  if (entry->sw_marker_id != BRISA_INVAL_SW_MARKER_ID) {
    status = BRISA_ERR_PARAM;
  } else if (entry->counter_index != BRISA_INVAL_COUNTER_ID) {
    status = BRISA_ERR_ALREADY_EXISTS;
  } else {
    uint16_t counter = 0;
    uint16_t index = 0;
    status = AllocResource(hw, BRISA_AQC_RES_TYPE_COUNTER, &counter);
    if (status == BRISA_SUCCESS) status = brisa_get_action_index(hw, 2, &index);
    if (status == BRISA_SUCCESS) {
      BrisaSwRuleElem elems[2];
      memset(elems, 0, sizeof(elems));
      BrisaSwRuleLgAct& lg = elems[0].lg_act;
      lg.type = BRISA_AQC_SW_RULES_T_LG_ACT;
      lg.index = index;
      lg.size = 2;
      lg.act[0] = 0x10000u | (uint32_t{entry->fltr_info.fwd_id} << 3);
      if (entry->fltr_info.fltr_act == BRISA_FWD_TO_VSI_LIST) lg.act[0] |= 0x2000u;
      lg.act[1] = ((uint32_t{counter} << 3) & 0x3F8u) | 7;
      FillLookupRule(entry->fltr_info, &elems[1], kOpcUpdateRules);
      elems[1].lkup.act = ((uint32_t{index} & 0x1FFF) << 4) | BRISA_SINGLE_ACT_PTR;
      status = brisa_aq_switch_rules(hw, elems, 2, kOpcUpdateRules, nullptr);
      if (status == BRISA_SUCCESS) {
        entry->lg_act_idx = index;
        entry->counter_index = static_cast<uint8_t>(counter);
      }
    }
  }
  if (status != BRISA_SUCCESS && added) {
    (void)UndoMac(hw, f_info);  // teardown of a failed add goes on
  }
  return status;
}

BrisaStatus brisa_alloc_switch(BrisaHw* hw, bool with_counter, uint16_t* sw_id,
                               uint16_t* counter_id) {
  if (sw_id == nullptr) return BRISA_ERR_PARAM;
  BrisaStatus status = AllocResource(hw, BRISA_AQC_RES_TYPE_SWID, sw_id);
  if (status != BRISA_SUCCESS || !with_counter) return status;
  if (counter_id == nullptr) return BRISA_ERR_PARAM;
  return AllocResource(hw, BRISA_AQC_RES_TYPE_VEB_COUNTER, counter_id);
}

BrisaStatus brisa_free_switch(BrisaHw* hw, uint16_t sw_id, uint16_t counter_id) {
  // Both are freed; the first refusal is the result.
  BrisaStatus result = FreeResource(hw, BRISA_AQC_RES_TYPE_SWID, sw_id);
  if (result != BRISA_SUCCESS) brisa_debug(hw, 2, "CQ CMD Buffer:\n");
  BrisaStatus status = FreeResource(hw, BRISA_AQC_RES_TYPE_VEB_COUNTER, counter_id);
  if (status != BRISA_SUCCESS) brisa_debug(hw, 2, "VEB counter resource could not be freed\n");
  return result != BRISA_SUCCESS ? result : status;
}

BrisaStatus brisa_dump_switch_rules(BrisaHw* hw, uint32_t lkup) {
  const char* heading = nullptr;
  switch (lkup) {
    case BRISA_SW_LKUP_MAC:
      heading = "Dump MAC hash list of lookup type %d\n";
      break;
    case BRISA_SW_LKUP_MAC_VLAN:
      heading = "Dump MAC VLAN hash list of lookup type %d\n";
      break;
    case BRISA_SW_LKUP_PROMISC:
    case BRISA_SW_LKUP_PROMISC_VLAN:
      heading = "Dump Promisc hash list of lookup type %d\n";
      break;
    case BRISA_SW_LKUP_VLAN:
      heading = "Dump VLAN hash list of lookup type %d\n";
      break;
    case BRISA_SW_LKUP_ETHERTYPE:
    case BRISA_SW_LKUP_ETHERTYPE_MAC:
      heading = "Dump Ethertype hash list of lookup type %d\n";
      break;
    case BRISA_SW_LKUP_DFLT:
      if (hw->port_info != nullptr) {
        brisa_debug(hw, 0x2000, "Default VSI rx %d tx %d\n", hw->port_info[0].dflt_rx_vsi_num,
                    hw->port_info[0].dflt_tx_vsi_num);
      }
      return BRISA_SUCCESS;
    default:
      brisa_debug(hw, 0x2000, "Dump for this lookup type hasn't been implemented yet\n");
      return BRISA_SUCCESS;
  }
  brisa_debug(hw, 0x2000, heading, lkup);
  BrisaListEntry* head = ListOf(hw, lkup);
  if (head->next == nullptr) return BRISA_SUCCESS;
  for (BrisaListEntry* e = head->next; e != head; e = e->next) {
    const BrisaFltrMgmtListEntry* entry = BRISA_LIST_ENTRY(e, BrisaFltrMgmtListEntry, list_entry);
    if (entry->fltr_info.lkup_type != lkup) continue;
    const uint8_t* mac = FilterMac(entry->fltr_info);
    brisa_debug(hw, 0x2000,
                "\tmac %02x:%02x:%02x:%02x:%02x:%02x vlan %d rule %d act %d fwd %d vsis %d\n",
                mac[0], mac[1], mac[2], mac[3], mac[4], mac[5], entry->fltr_info.vlan_id,
                entry->fltr_info.fltr_rule_id, entry->fltr_info.fltr_act, entry->fltr_info.fwd_id,
                entry->vsi_count);
  }
  return BRISA_SUCCESS;
}
