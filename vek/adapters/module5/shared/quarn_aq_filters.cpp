// Admin commands that filter traffic: VLAN and MAC/VLAN filters of a VSI,
// cloud filters, control-packet filters, UDP tunnel ports, and the
// wake-on-LAN filters and proxy tables.

#include <string.h>

#include "vek/adapters/module5/shared/quarn_aq_send.h"
#include "vek/adapters/module5/shared/quarn_hw_access.h"

using quarn_aq::Direct;
using quarn_aq::Send;
using quarn_aq::WriteBufferCommand;

/* ------------------------------------------------------------------------ */
/* VLAN and MAC/VLAN filters                                                */
/* ------------------------------------------------------------------------ */

namespace {

QuarnStatus VlanCommand(QuarnHw* hw, uint16_t opcode, uint16_t seid, void* v_list, uint8_t count,
                        QuarnAsqCmdDetails* cmd_details) {
  if (count == 0 || v_list == NULL || hw == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  uint16_t size = static_cast<uint16_t>(count * 8u);
  quarn_put16(&desc, 0, count);
  quarn_put16(&desc, 2, static_cast<uint16_t>(seid | 0x8000));
  quarn_write_buffer(&desc, size);
  if (count > 64) desc.Flags |= QUARN_AQ_FLAG_LB;
  return Send(hw, &desc, v_list, size, cmd_details);
}

QuarnStatus MacvlanCommand(QuarnHw* hw, uint16_t opcode, uint16_t seid, QuarnMacvlanElement* list,
                           uint16_t count, QuarnAsqCmdDetails* cmd_details) {
  if (count == 0 || list == NULL || hw == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  uint16_t size = static_cast<uint16_t>(count * sizeof(QuarnMacvlanElement));
  quarn_put16(&desc, 0, count);
  quarn_put16(&desc, 2, static_cast<uint16_t>(seid | 0x8000));
  quarn_write_buffer(&desc, size);
  return Send(hw, &desc, list, size, cmd_details);
}

}  // namespace

QuarnStatus quarn_aq_add_vlan(QuarnHw* hw, uint16_t seid, void* v_list, uint8_t count,
                              QuarnAsqCmdDetails* cmd_details) {
  return VlanCommand(hw, 0x0252, seid, v_list, count, cmd_details);
}

QuarnStatus quarn_aq_remove_vlan(QuarnHw* hw, uint16_t seid, void* v_list, uint8_t count,
                                 QuarnAsqCmdDetails* cmd_details) {
  return VlanCommand(hw, 0x0253, seid, v_list, count, cmd_details);
}

QuarnStatus quarn_aq_add_macvlan(QuarnHw* hw, uint16_t seid, QuarnMacvlanElement* mv_list,
                                 uint16_t count, QuarnAsqCmdDetails* cmd_details) {
  if (count != 0 && mv_list != NULL) {
    for (uint16_t i = 0; i < count; ++i) {
      if ((mv_list[i].mac_addr[0] & 0x1) != 0) mv_list[i].flags |= QUARN_MACVLAN_ADD_IS_MULTICAST;
    }
  }
  return MacvlanCommand(hw, 0x0250, seid, mv_list, count, cmd_details);
}

QuarnStatus quarn_aq_remove_macvlan(QuarnHw* hw, uint16_t seid, QuarnMacvlanElement* mv_list,
                                    uint16_t count, QuarnAsqCmdDetails* cmd_details) {
  return MacvlanCommand(hw, 0x0251, seid, mv_list, count, cmd_details);
}

/* ------------------------------------------------------------------------ */
/* Cloud and control-packet filters                                         */
/* ------------------------------------------------------------------------ */

namespace {

QuarnStatus CloudFilters(QuarnHw* hw, uint16_t opcode, uint16_t seid, void* filters, uint8_t count,
                         uint32_t entrySize, bool big) {
  if (filters == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  uint16_t size = static_cast<uint16_t>(count * entrySize);
  quarn_write_buffer(&desc, size);
  quarn_put8(&desc, 0, count);
  quarn_put16(&desc, 2, seid);
  if (big) quarn_put8(&desc, 4, 1);
  return Send(hw, &desc, filters, size, NULL);
}

// Tunnel type 2 (bits 9-12 of the flags at byte 30) keeps its 24-bit
// tenant value in the upper bytes of the word at byte 32.
void FixUpBigBufferTenants(void* filters, uint8_t count) {
  uint8_t* bytes = static_cast<uint8_t*>(filters);
  for (uint8_t i = 0; i < count; ++i) {
    uint8_t* entry = bytes + 128u * i;
    uint16_t flags;
    memcpy(&flags, entry + 30, 2);
    if (((flags >> 9) & 0xF) != 2) continue;
    uint32_t tenant;
    memcpy(&tenant, entry + 32, 4);
    tenant <<= 8;
    memcpy(entry + 32, &tenant, 4);
  }
}

}  // namespace

QuarnStatus quarn_aq_add_cloud_filters(QuarnHw* hw, uint16_t seid, void* filters,
                                       uint8_t filter_count) {
  if (filters != NULL) quarn_fix_up_geneve_vni(filters, filter_count);
  return CloudFilters(hw, 0x025C, seid, filters, filter_count, 64, false);
}

QuarnStatus quarn_aq_remove_cloud_filters(QuarnHw* hw, uint16_t seid, void* filters,
                                          uint8_t filter_count) {
  if (filters != NULL) quarn_fix_up_geneve_vni(filters, filter_count);
  return CloudFilters(hw, 0x025D, seid, filters, filter_count, 64, false);
}

QuarnStatus quarn_aq_add_cloud_filters_big_buffer(QuarnHw* hw, uint16_t seid, void* filters,
                                                  uint8_t filter_count) {
  if (filters != NULL) FixUpBigBufferTenants(filters, filter_count);
  return CloudFilters(hw, 0x025C, seid, filters, filter_count, 128, true);
}

QuarnStatus quarn_aq_remove_cloud_filters_big_buffer(QuarnHw* hw, uint16_t seid, void* filters,
                                                     uint8_t filter_count) {
  if (filters != NULL) FixUpBigBufferTenants(filters, filter_count);
  return CloudFilters(hw, 0x025D, seid, filters, filter_count, 128, true);
}

QuarnStatus quarn_aq_replace_cloud_filters(QuarnHw* hw, void* filter_cmd, void* filter_buf) {
  if (filter_cmd == NULL || filter_buf == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x025F);
  memcpy(quarn_params(&desc), filter_cmd, 4);
  quarn_write_buffer(&desc, 64);
  QuarnStatus status = Send(hw, &desc, filter_buf, 64, NULL);
  uint8_t* bytes = static_cast<uint8_t*>(filter_buf);
  memmove(bytes + 32, bytes, 32);
  return status;
}

QuarnStatus quarn_aq_add_rem_control_packet_filter(QuarnHw* hw, uint8_t* mac_addr, uint16_t ethtype,
                                                   uint16_t flags, uint16_t vsi_seid,
                                                   uint16_t queue, bool is_add,
                                                   QuarnControlFilterStats* stats,
                                                   QuarnAsqCmdDetails* cmd_details) {
  if (vsi_seid == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, is_add ? 0x025A : 0x025B);
  if (mac_addr != NULL) memcpy(quarn_params(&desc), mac_addr, 6);
  quarn_put16(&desc, 6, ethtype);
  quarn_put16(&desc, 8, flags);
  quarn_put16(&desc, 10, vsi_seid);
  if (is_add) quarn_put16(&desc, 12, queue);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && stats != NULL) {
    stats->mac_etype_used = quarn_get16(&desc, 0);
    stats->etype_used = quarn_get16(&desc, 2);
    stats->mac_etype_free = quarn_get16(&desc, 4);
    stats->etype_free = quarn_get16(&desc, 6);
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* UDP tunnels                                                              */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_add_udp_tunnel(QuarnHw* hw, uint16_t udp_port, uint8_t protocol_index,
                                    uint8_t* filter_index, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0B00);
  quarn_put16(&desc, 0, udp_port);
  quarn_put8(&desc, 5, protocol_index);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && filter_index != NULL) *filter_index = quarn_get8(&desc, 2);
  return status;
}

QuarnStatus quarn_aq_del_udp_tunnel(QuarnHw* hw, uint8_t index, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0B01);
  quarn_put8(&desc, 2, index);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

/* ------------------------------------------------------------------------ */
/* Wake-on-LAN filters and proxy tables                                     */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_clear_all_wol_filters(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details) {
  return Direct(hw, 0x025E, cmd_details);
}

QuarnStatus quarn_aq_get_wake_event_reason(QuarnHw* hw, uint16_t* wake_reason,
                                           QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0121);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && wake_reason != NULL) *wake_reason = quarn_get16(&desc, 2);
  return status;
}

QuarnStatus quarn_aq_set_clear_wol_filter(QuarnHw* hw, uint8_t filter_index, void* filter,
                                          bool set_filter, bool no_wol_tco, bool filter_valid,
                                          bool no_wol_tco_valid, QuarnAsqCmdDetails* cmd_details) {
  if (filter_index > 7) return QUARN_ERR_PARAM;
  if (set_filter && filter == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0120);
  quarn_put16(&desc, 0, filter_index);
  uint16_t flags = 0;
  if (set_filter) {
    flags = 0xA000;
    if (no_wol_tco) flags |= 0x4000;
  }
  quarn_put16(&desc, 2, flags);
  uint16_t valid = 0;
  if (filter_valid) valid |= 0x8000;
  if (no_wol_tco_valid) valid |= 0x4000;
  quarn_put16(&desc, 4, valid);
  if (filter == NULL) return Send(hw, &desc, NULL, 0, cmd_details);
  quarn_write_buffer(&desc, 144);
  return Send(hw, &desc, filter, 144, cmd_details);
}

QuarnStatus quarn_aq_set_ns_proxy_table_entry(QuarnHw* hw, void* ns_proxy_table_entry,
                                              QuarnAsqCmdDetails* cmd_details) {
  if (ns_proxy_table_entry == NULL) return QUARN_ERR_PARAM;
  return WriteBufferCommand(hw, 0x0105, ns_proxy_table_entry, 60, cmd_details);
}

QuarnStatus quarn_aq_set_arp_proxy_config(QuarnHw* hw, void* proxy_config,
                                          QuarnAsqCmdDetails* cmd_details) {
  if (proxy_config == NULL) return QUARN_ERR_PARAM;
  return WriteBufferCommand(hw, 0x0104, proxy_config, 20, cmd_details);
}
