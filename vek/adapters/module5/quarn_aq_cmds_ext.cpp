// Admin commands for wake-up and proxy tables, PHY and receive-control
// registers through the firmware, partition bandwidth, the debug dump, the
// alternate RAM, cloud and control-packet filters, bandwidth and ETS, port
// parameters, statistics, tags, port virtualizers, switch elements, UDP
// tunnels, DCB and LLDP, the OEM post-update step, NVM configuration and
// register access through the firmware.

#include "vek/adapters/module5/quarn_hw_access.h"

namespace {

QuarnStatus Send(QuarnHw* hw, AdminQDescriptor* desc, void* buff, uint16_t size,
                 QuarnAsqCmdDetails* details) {
  return quarn_asq_send_command(hw, desc, buff, size, details);
}

QuarnStatus Direct(QuarnHw* hw, uint16_t opcode, QuarnAsqCmdDetails* details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  return Send(hw, &desc, NULL, 0, details);
}

QuarnStatus WriteBufferCommand(QuarnHw* hw, uint16_t opcode, void* buff, uint16_t size,
                               QuarnAsqCmdDetails* details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  quarn_write_buffer(&desc, size);
  return Send(hw, &desc, buff, size, details);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Wake-up, proxy, PHY and receive-control registers                        */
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

namespace {

void PhyRegisterParams(AdminQDescriptor* desc, uint8_t phy_select, uint8_t dev_addr,
                       bool page_change, uint32_t reg_addr) {
  quarn_put8(desc, 0, phy_select);
  quarn_put8(desc, 1, dev_addr);
  if (!page_change) quarn_put8(desc, 2, 1);
  quarn_put32(desc, 4, reg_addr);
}

}  // namespace

QuarnStatus quarn_aq_get_phy_register(QuarnHw* hw, uint8_t phy_select, uint8_t dev_addr,
                                      bool page_change, uint32_t reg_addr, uint32_t* reg_val,
                                      QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0629);
  PhyRegisterParams(&desc, phy_select, dev_addr, page_change, reg_addr);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && reg_val != NULL) *reg_val = quarn_get32(&desc, 8);
  return status;
}

QuarnStatus quarn_aq_set_phy_register(QuarnHw* hw, uint8_t phy_select, uint8_t dev_addr,
                                      bool page_change, uint32_t reg_addr, uint32_t reg_val,
                                      QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0628);
  PhyRegisterParams(&desc, phy_select, dev_addr, page_change, reg_addr);
  quarn_put32(&desc, 8, reg_val);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_rx_ctl_write_register(QuarnHw* hw, uint32_t reg_addr, uint32_t reg_val,
                                           QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0207);
  quarn_put32(&desc, 4, reg_addr);
  quarn_put32(&desc, 12, reg_val);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_rx_ctl_read_register(QuarnHw* hw, uint32_t reg_addr, uint32_t* reg_val,
                                          QuarnAsqCmdDetails* cmd_details) {
  if (reg_val == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0206);
  quarn_put32(&desc, 4, reg_addr);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS) *reg_val = quarn_get32(&desc, 12);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Partition bandwidth, debug dump, alternate RAM                           */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_configure_partition_bw(QuarnHw* hw, void* bw_data,
                                            QuarnAsqCmdDetails* cmd_details) {
  if (bw_data == NULL) return QUARN_ERR_PARAM;
  return WriteBufferCommand(hw, 0x041D, bw_data, 34, cmd_details);
}

QuarnStatus quarn_aq_debug_dump(QuarnHw* hw, uint8_t cluster_id, uint8_t table_id,
                                uint32_t start_index, uint16_t buff_size, void* buff,
                                uint16_t* ret_buff_size, uint8_t* ret_next_table,
                                uint32_t* ret_next_index, QuarnAsqCmdDetails* cmd_details) {
  if (buff_size == 0 || buff == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0xFF08);
  quarn_read_buffer(&desc, buff_size);
  quarn_put8(&desc, 0, cluster_id);
  quarn_put8(&desc, 1, table_id);
  quarn_put32(&desc, 4, start_index);
  QuarnStatus status = Send(hw, &desc, buff, buff_size, cmd_details);
  if (status != QUARN_SUCCESS) return status;
  if (ret_buff_size != NULL) *ret_buff_size = desc.DataLength;
  if (ret_next_table != NULL) *ret_next_table = quarn_get8(&desc, 1);
  if (ret_next_index != NULL) *ret_next_index = quarn_get32(&desc, 4);
  return status;
}

QuarnStatus quarn_aq_resume_port_tx(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details) {
  return Direct(hw, 0x041C, cmd_details);
}

QuarnStatus quarn_aq_set_oem_mode(QuarnHw* hw, uint8_t oem_mode) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0905);
  quarn_put8(&desc, 0, oem_mode);
  return Send(hw, &desc, NULL, 0, NULL);
}

QuarnStatus quarn_aq_alternate_write(QuarnHw* hw, uint32_t reg_addr0, uint32_t reg_val0,
                                     uint32_t reg_addr1, uint32_t reg_val1) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0900);
  quarn_put32(&desc, 0, reg_addr0);
  quarn_put32(&desc, 4, reg_val0);
  quarn_put32(&desc, 8, reg_addr1);
  quarn_put32(&desc, 12, reg_val1);
  return Send(hw, &desc, NULL, 0, NULL);
}

QuarnStatus quarn_aq_alternate_write_indirect(QuarnHw* hw, uint32_t addr, uint32_t dw_count,
                                              void* buffer) {
  if (buffer == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0901);
  uint16_t size = static_cast<uint16_t>(dw_count * 4);
  desc.Flags |= QUARN_AQ_FLAG_BUF | QUARN_AQ_FLAG_RD;
  if (dw_count > 128) desc.Flags |= QUARN_AQ_FLAG_LB;
  desc.DataLength = size;
  quarn_put32(&desc, 0, addr);
  quarn_put32(&desc, 4, dw_count);
  return Send(hw, &desc, buffer, size, NULL);
}

QuarnStatus quarn_aq_alternate_read(QuarnHw* hw, uint32_t reg_addr0, uint32_t* reg_val0,
                                    uint32_t reg_addr1, uint32_t* reg_val1) {
  if (reg_val0 == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0902);
  quarn_put32(&desc, 0, reg_addr0);
  quarn_put32(&desc, 8, reg_addr1);
  QuarnStatus status = Send(hw, &desc, NULL, 0, NULL);
  if (status != QUARN_SUCCESS) return status;
  *reg_val0 = quarn_get32(&desc, 4);
  if (reg_val1 != NULL) *reg_val1 = quarn_get32(&desc, 12);
  return status;
}

QuarnStatus quarn_aq_alternate_read_indirect(QuarnHw* hw, uint32_t addr, uint32_t dw_count,
                                             void* buffer) {
  if (buffer == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0903);
  uint16_t size = static_cast<uint16_t>(dw_count * 4);
  desc.Flags |= QUARN_AQ_FLAG_BUF | QUARN_AQ_FLAG_RD;
  if (dw_count > 128) desc.Flags |= QUARN_AQ_FLAG_LB;
  desc.DataLength = size;
  quarn_put32(&desc, 0, addr);
  quarn_put32(&desc, 4, dw_count);
  return Send(hw, &desc, buffer, size, NULL);
}

QuarnStatus quarn_aq_alternate_write_done(QuarnHw* hw, uint8_t bios_mode, bool* reset_needed) {
  if (reset_needed == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0904);
  quarn_put8(&desc, 0, bios_mode);
  QuarnStatus status = Send(hw, &desc, NULL, 0, NULL);
  if (status == QUARN_SUCCESS) *reset_needed = (quarn_get8(&desc, 0) & 0x2) != 0;
  return status;
}

QuarnStatus quarn_aq_alternate_clear(QuarnHw* hw) { return Direct(hw, 0x0906, NULL); }

QuarnStatus quarn_read_bw_from_alt_ram(QuarnHw* hw, uint32_t* max_bw, uint32_t* min_bw,
                                       bool* min_valid, bool* max_valid) {
  uint32_t base = 64u * hw->pf_id;
  QuarnStatus status = quarn_aq_alternate_read(hw, base + 15, max_bw, base + 14, min_bw);
  if (min_valid != NULL && min_bw != NULL) *min_valid = (*min_bw & 0x80000000u) != 0;
  if (max_valid != NULL && max_bw != NULL) *max_valid = (*max_bw & 0x80000000u) != 0;
  return status;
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
/* Bandwidth and ETS                                                        */
/* ------------------------------------------------------------------------ */

namespace {

QuarnStatus BandwidthLimit(QuarnHw* hw, uint16_t opcode, uint16_t seid, uint16_t credit,
                           uint8_t maximum, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  quarn_put16(&desc, 0, seid);
  quarn_put16(&desc, 4, credit);
  quarn_put8(&desc, 8, maximum);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

}  // namespace

QuarnStatus quarn_aq_config_vsi_bw_limit(QuarnHw* hw, uint16_t seid, uint16_t credit,
                                         uint8_t max_credit, QuarnAsqCmdDetails* cmd_details) {
  return BandwidthLimit(hw, 0x0400, seid, credit, max_credit, cmd_details);
}

QuarnStatus quarn_aq_config_switch_comp_bw_limit(QuarnHw* hw, uint16_t seid, uint16_t credit,
                                                 uint8_t max_bw, QuarnAsqCmdDetails* cmd_details) {
  return BandwidthLimit(hw, 0x0410, seid, credit, max_bw, cmd_details);
}

QuarnStatus quarn_aq_bw_ets_buffer_cmd(QuarnHw* hw, uint16_t seid, void* buff, uint16_t buff_size,
                                       uint16_t opcode, QuarnAsqCmdDetails* cmd_details) {
  bool read;
  switch (opcode) {
    case 0x0408:
    case 0x040A:
    case 0x0418:
    case 0x0419:
    case 0x041A:
      read = true;
      break;
    case 0x0406:
    case 0x0407:
    case 0x0413:
    case 0x0414:
    case 0x0415:
    case 0x0416:
    case 0x0417:
      read = false;
      break;
    default:
      return QUARN_ERR_PARAM;
  }
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  if (read) {
    quarn_read_buffer(&desc, buff_size);
  } else {
    quarn_write_buffer(&desc, buff_size);
  }
  quarn_put16(&desc, 0, seid);
  return Send(hw, &desc, buff, buff_size, cmd_details);
}

QuarnStatus quarn_aq_config_vsi_ets_sla_bw_limit(QuarnHw* hw, uint16_t seid, void* bw_data,
                                                 QuarnAsqCmdDetails* cmd_details) {
  return quarn_aq_bw_ets_buffer_cmd(hw, seid, bw_data, 64, 0x0406, cmd_details);
}

QuarnStatus quarn_aq_config_vsi_tc_bw(QuarnHw* hw, uint16_t seid, void* bw_data,
                                      QuarnAsqCmdDetails* cmd_details) {
  return quarn_aq_bw_ets_buffer_cmd(hw, seid, bw_data, 32, 0x0407, cmd_details);
}

QuarnStatus quarn_aq_query_vsi_bw_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                         QuarnAsqCmdDetails* cmd_details) {
  return quarn_aq_bw_ets_buffer_cmd(hw, seid, bw_data, 64, 0x0408, cmd_details);
}

QuarnStatus quarn_aq_query_vsi_ets_sla_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                              QuarnAsqCmdDetails* cmd_details) {
  return quarn_aq_bw_ets_buffer_cmd(hw, seid, bw_data, 32, 0x040A, cmd_details);
}

QuarnStatus quarn_aq_config_switch_comp_ets_bw_limit(QuarnHw* hw, uint16_t seid, void* bw_data,
                                                     QuarnAsqCmdDetails* cmd_details) {
  return quarn_aq_bw_ets_buffer_cmd(hw, seid, bw_data, 64, 0x0416, cmd_details);
}

QuarnStatus quarn_aq_query_switch_comp_ets_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                                  QuarnAsqCmdDetails* cmd_details) {
  return quarn_aq_bw_ets_buffer_cmd(hw, seid, bw_data, 64, 0x0418, cmd_details);
}

QuarnStatus quarn_aq_query_port_ets_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                           QuarnAsqCmdDetails* cmd_details) {
  return quarn_aq_bw_ets_buffer_cmd(hw, seid, bw_data, 68, 0x0419, cmd_details);
}

QuarnStatus quarn_aq_query_switch_comp_bw_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                                 QuarnAsqCmdDetails* cmd_details) {
  return quarn_aq_bw_ets_buffer_cmd(hw, seid, bw_data, 32, 0x041A, cmd_details);
}

/* ------------------------------------------------------------------------ */
/* Switch elements, statistics, tags, tunnels                               */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_set_port_parameters(QuarnHw* hw, uint16_t bad_frame_vsi, bool save_bad_pac,
                                         bool pad_short_pac, bool double_vlan,
                                         QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0203);
  uint16_t flags = 0;
  if (save_bad_pac) flags |= 0x1;
  if (pad_short_pac) flags |= 0x2;
  if (double_vlan) flags |= 0x4;
  quarn_put16(&desc, 0, flags);
  quarn_put16(&desc, 2, bad_frame_vsi);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_add_statistics(QuarnHw* hw, uint16_t seid, uint16_t vlan_id,
                                    uint16_t* stat_index, QuarnAsqCmdDetails* cmd_details) {
  if (seid == 0 || stat_index == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0201);
  quarn_put16(&desc, 0, seid);
  quarn_put16(&desc, 2, vlan_id);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS) *stat_index = quarn_get16(&desc, 4);
  return status;
}

QuarnStatus quarn_aq_remove_statistics(QuarnHw* hw, uint16_t seid, uint16_t vlan_id,
                                       uint16_t stat_index, QuarnAsqCmdDetails* cmd_details) {
  if (seid == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0202);
  quarn_put16(&desc, 0, seid);
  quarn_put16(&desc, 2, vlan_id);
  quarn_put16(&desc, 4, stat_index);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_get_switch_resource_alloc(QuarnHw* hw, uint8_t* num_entries, void* buf,
                                               uint8_t count, QuarnAsqCmdDetails* cmd_details) {
  if (buf == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0204);
  uint16_t size = static_cast<uint16_t>(count * 16u);
  quarn_read_buffer(&desc, size);
  QuarnStatus status = Send(hw, &desc, buf, size, cmd_details);
  if (status == QUARN_SUCCESS && num_entries != NULL) *num_entries = quarn_get8(&desc, 0);
  return status;
}

QuarnStatus quarn_aq_add_pvirt(QuarnHw* hw, uint16_t flags, uint16_t mac_seid, uint16_t vsi_seid,
                               uint16_t* ret_seid) {
  if (vsi_seid == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0220);
  quarn_put16(&desc, 0, flags);
  quarn_put16(&desc, 2, mac_seid);
  quarn_put16(&desc, 4, vsi_seid);
  QuarnStatus status = Send(hw, &desc, NULL, 0, NULL);
  if (status == QUARN_SUCCESS && ret_seid != NULL) *ret_seid = quarn_get16(&desc, 0);
  return status;
}

QuarnStatus quarn_aq_delete_element(QuarnHw* hw, uint16_t seid, QuarnAsqCmdDetails* cmd_details) {
  if (seid == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0243);
  quarn_put16(&desc, 0, seid);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

namespace {

void TagCounts(AdminQDescriptor* desc, unsigned at, uint16_t* used, uint16_t* free_count) {
  if (used != NULL) *used = quarn_get16(desc, at);
  if (free_count != NULL) *free_count = quarn_get16(desc, at + 2);
}

}  // namespace

QuarnStatus quarn_aq_add_tag(QuarnHw* hw, bool direct_to_queue, uint16_t vsi_seid, uint16_t tag,
                             uint16_t queue_num, uint16_t* tags_used, uint16_t* tags_free,
                             QuarnAsqCmdDetails* cmd_details) {
  if (vsi_seid == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0255);
  if (direct_to_queue) {
    quarn_put16(&desc, 0, 1);
    quarn_put16(&desc, 6, queue_num);
  }
  quarn_put16(&desc, 2, vsi_seid);
  quarn_put16(&desc, 4, tag);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS) TagCounts(&desc, 12, tags_used, tags_free);
  return status;
}

QuarnStatus quarn_aq_remove_tag(QuarnHw* hw, uint16_t vsi_seid, uint16_t tag, uint16_t* tags_used,
                                uint16_t* tags_free, QuarnAsqCmdDetails* cmd_details) {
  if (vsi_seid == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0256);
  quarn_put16(&desc, 0, vsi_seid);
  quarn_put16(&desc, 2, tag);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS) TagCounts(&desc, 12, tags_used, tags_free);
  return status;
}

QuarnStatus quarn_aq_add_mcast_etag(QuarnHw* hw, uint16_t pv_seid, uint16_t etag,
                                    uint8_t num_tags_in_buf, void* buf, uint16_t* tags_used,
                                    uint16_t* tags_free, QuarnAsqCmdDetails* cmd_details) {
  if (pv_seid == 0 || buf == NULL || num_tags_in_buf == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0257);
  uint16_t size = static_cast<uint16_t>(num_tags_in_buf * 2u);
  quarn_write_buffer(&desc, size);
  quarn_put16(&desc, 0, pv_seid);
  quarn_put16(&desc, 2, etag);
  quarn_put8(&desc, 4, num_tags_in_buf);
  QuarnStatus status = Send(hw, &desc, buf, size, cmd_details);
  if (status == QUARN_SUCCESS) TagCounts(&desc, 4, tags_used, tags_free);
  return status;
}

QuarnStatus quarn_aq_remove_mcast_etag(QuarnHw* hw, uint16_t pv_seid, uint16_t etag,
                                       uint16_t* tags_used, uint16_t* tags_free,
                                       QuarnAsqCmdDetails* cmd_details) {
  if (pv_seid == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0258);
  quarn_put16(&desc, 0, pv_seid);
  quarn_put16(&desc, 2, etag);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS) TagCounts(&desc, 4, tags_used, tags_free);
  return status;
}

QuarnStatus quarn_aq_update_tag(QuarnHw* hw, uint16_t vsi_seid, uint16_t old_tag, uint16_t new_tag,
                                uint16_t* tags_used, uint16_t* tags_free,
                                QuarnAsqCmdDetails* cmd_details) {
  if (vsi_seid == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0259);
  quarn_put16(&desc, 0, vsi_seid);
  quarn_put16(&desc, 2, old_tag);
  quarn_put16(&desc, 4, new_tag);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS) TagCounts(&desc, 12, tags_used, tags_free);
  return status;
}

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
/* DCB and LLDP                                                             */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_dcb_ignore_pfc(QuarnHw* hw, uint8_t tcmap, bool request, uint8_t* tcmap_ret,
                                    QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0301);
  quarn_put8(&desc, 0, tcmap);
  if (request) quarn_put8(&desc, 1, 0x80);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && tcmap_ret != NULL) *tcmap_ret = quarn_get8(&desc, 0);
  return status;
}

QuarnStatus quarn_aq_dcb_updated(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details) {
  return Direct(hw, 0x0302, cmd_details);
}

QuarnStatus quarn_aq_get_lldp_mib(QuarnHw* hw, uint8_t bridge_type, uint8_t mib_type, void* buff,
                                  uint16_t buff_size, uint16_t* local_len, uint16_t* remote_len,
                                  QuarnAsqCmdDetails* cmd_details) {
  if (buff_size == 0 || buff == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A00);
  quarn_read_buffer(&desc, buff_size);
  quarn_put8(&desc, 0, static_cast<uint8_t>(((bridge_type << 2) & 0xC) | (mib_type & 3)));
  QuarnStatus status = Send(hw, &desc, buff, buff_size, cmd_details);
  if (status != QUARN_SUCCESS) return status;
  if (local_len != NULL) *local_len = quarn_get16(&desc, 2);
  if (remote_len != NULL) *remote_len = quarn_get16(&desc, 4);
  return status;
}

QuarnStatus quarn_aq_cfg_lldp_mib_change_event(QuarnHw* hw, bool enable_update,
                                               QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A01);
  if (!enable_update) quarn_put8(&desc, 0, 1);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_add_lldp_tlv(QuarnHw* hw, uint8_t bridge_type, void* buff, uint16_t buff_size,
                                  uint16_t tlv_len, uint16_t* mib_len,
                                  QuarnAsqCmdDetails* cmd_details) {
  if (buff_size == 0 || buff == NULL || tlv_len == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A02);
  quarn_write_buffer(&desc, buff_size);
  quarn_put8(&desc, 0, static_cast<uint8_t>((bridge_type & 3) << 2));
  quarn_put16(&desc, 2, tlv_len);
  QuarnStatus status = Send(hw, &desc, buff, buff_size, cmd_details);
  if (status == QUARN_SUCCESS && mib_len != NULL) *mib_len = desc.DataLength;
  return status;
}

QuarnStatus quarn_aq_update_lldp_tlv(QuarnHw* hw, uint8_t bridge_type, void* buff,
                                     uint16_t buff_size, uint16_t old_len, uint16_t new_len,
                                     uint16_t offset, uint16_t* mib_len,
                                     QuarnAsqCmdDetails* cmd_details) {
  if (buff_size == 0 || buff == NULL || old_len == 0 || new_len == 0 || offset == 0) {
    return QUARN_ERR_PARAM;
  }
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A03);
  quarn_write_buffer(&desc, buff_size);
  quarn_put8(&desc, 0, static_cast<uint8_t>((bridge_type & 3) << 2));
  quarn_put16(&desc, 2, old_len);
  quarn_put16(&desc, 4, offset);
  quarn_put16(&desc, 6, new_len);
  QuarnStatus status = Send(hw, &desc, buff, buff_size, cmd_details);
  if (status == QUARN_SUCCESS && mib_len != NULL) *mib_len = desc.DataLength;
  return status;
}

QuarnStatus quarn_aq_delete_lldp_tlv(QuarnHw* hw, uint8_t bridge_type, void* buff,
                                     uint16_t buff_size, uint16_t tlv_len, uint16_t* mib_len,
                                     QuarnAsqCmdDetails* cmd_details) {
  if (buff_size == 0 || buff == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A04);
  quarn_write_buffer(&desc, buff_size);
  quarn_put8(&desc, 0, static_cast<uint8_t>((bridge_type & 3) << 2));
  quarn_put16(&desc, 2, tlv_len);
  QuarnStatus status = Send(hw, &desc, buff, buff_size, cmd_details);
  if (status == QUARN_SUCCESS && mib_len != NULL) *mib_len = desc.DataLength;
  return status;
}

QuarnStatus quarn_aq_stop_lldp(QuarnHw* hw, bool shutdown_agent, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A05);
  if (shutdown_agent) quarn_put8(&desc, 0, 1);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_start_lldp(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A06);
  quarn_put8(&desc, 0, 1);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_get_cee_dcb_config(QuarnHw* hw, void* buff, uint16_t buff_size,
                                        QuarnAsqCmdDetails* cmd_details) {
  if (buff_size == 0 || buff == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A07);
  desc.Flags |= QUARN_AQ_FLAG_BUF;
  desc.DataLength = buff_size;
  return Send(hw, &desc, buff, buff_size, cmd_details);
}

QuarnStatus quarn_aq_set_lldp_mib(QuarnHw* hw, uint8_t mib_type, void* buff, uint16_t buff_size,
                                  QuarnAsqCmdDetails* cmd_details) {
  if (buff_size == 0 || buff == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A08);
  quarn_write_buffer(&desc, buff_size);
  quarn_put8(&desc, 0, mib_type);
  quarn_put16(&desc, 2, buff_size);
  return Send(hw, &desc, buff, buff_size, cmd_details);
}

QuarnStatus quarn_aq_start_stop_dcbx(QuarnHw* hw, bool start_agent,
                                     QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0A09);
  if (start_agent) quarn_put8(&desc, 0, 1);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

/* ------------------------------------------------------------------------ */
/* OEM, NVM configuration and registers                                     */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_oem_post_update(QuarnHw* hw, void* buff, uint16_t buff_size,
                                     QuarnAsqCmdDetails* cmd_details) {
  (void)buff;
  (void)buff_size;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0720);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  // Return value 3: the firmware has no such step.
  if (status != QUARN_SUCCESS && desc.ReturnValue == 3) status = QUARN_ERR_NOT_IMPLEMENTED;
  return status;
}

QuarnStatus quarn_aq_write_nvm_config(QuarnHw* hw, uint8_t cmd_flags, void* data, uint16_t buf_size,
                                      uint16_t element_count, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0705);
  quarn_write_buffer(&desc, buf_size);
  quarn_put8(&desc, 0, cmd_flags);
  quarn_put16(&desc, 2, element_count);
  return Send(hw, &desc, data, buf_size, cmd_details);
}

QuarnStatus quarn_aq_read_nvm_config(QuarnHw* hw, uint8_t cmd_flags, uint32_t field_id, void* data,
                                     uint16_t buf_size, uint16_t* element_count,
                                     QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0704);
  quarn_read_buffer(&desc, buf_size);
  quarn_put8(&desc, 0, cmd_flags);
  quarn_put16(&desc, 4, static_cast<uint16_t>(field_id));
  if ((cmd_flags & 0x2) != 0) quarn_put16(&desc, 6, static_cast<uint16_t>(field_id >> 16));
  QuarnStatus status = Send(hw, &desc, data, buf_size, cmd_details);
  if (status == QUARN_SUCCESS && element_count != NULL) *element_count = quarn_get16(&desc, 2);
  return status;
}

QuarnStatus quarn_aq_debug_read_register(QuarnHw* hw, uint32_t reg_addr, uint64_t* reg_val,
                                         QuarnAsqCmdDetails* cmd_details) {
  if (reg_val == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0xFF03);
  quarn_put32(&desc, 4, reg_addr);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS) {
    *reg_val = static_cast<uint64_t>(quarn_get32(&desc, 8)) << 32 | quarn_get32(&desc, 12);
  }
  return status;
}

QuarnStatus quarn_aq_debug_write_register(QuarnHw* hw, uint32_t reg_addr, uint64_t reg_val,
                                          QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0xFF04);
  quarn_put32(&desc, 4, reg_addr);
  quarn_put32(&desc, 8, static_cast<uint32_t>(reg_val >> 32));
  quarn_put32(&desc, 12, static_cast<uint32_t>(reg_val));
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_debug_modify_register(QuarnHw* hw, uint32_t reg_addr, uint32_t set_mask,
                                           uint32_t clear_mask, uint32_t* reg_val,
                                           QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0xFF07);
  quarn_put32(&desc, 0, reg_addr);
  quarn_put32(&desc, 8, set_mask);
  quarn_put32(&desc, 12, clear_mask);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && reg_val != NULL) *reg_val = quarn_get32(&desc, 4);
  return status;
}
