// Admin commands of the embedded switch: its configuration, VSIs and their
// promiscuous modes, VEBs, mirror rules, port virtualizers and other switch
// elements, statistics blocks, tags and E-tags, port parameters, and the
// messages the PF sends its VFs.

#include "vek/adapters/module5/shared/quarn_aq_send.h"
#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

using quarn_aq::Send;

bool ApiAtLeast(QuarnHw* hw, uint16_t major, uint16_t minor) {
  return hw->aq.api_maj_ver > major || (hw->aq.api_maj_ver == major && hw->aq.api_min_ver >= minor);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Switch configuration and elements                                        */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_set_switch_config(QuarnHw* hw, uint16_t flags, uint16_t valid_flags,
                                       QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0205);
  quarn_put16(&desc, 0, flags);
  quarn_put16(&desc, 2, valid_flags);
  if ((hw->flags & QUARN_HW_FLAG_SWITCH_TAGS) != 0) {
    quarn_put16(&desc, 4, hw->switch_tag);
    quarn_put16(&desc, 6, hw->first_tag);
    quarn_put16(&desc, 8, hw->second_tag);
  }
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_get_switch_config(QuarnHw* hw, void* buf, uint16_t buf_size,
                                       uint16_t* start_seid, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0200);
  quarn_read_buffer(&desc, buf_size);
  quarn_put16(&desc, 0, start_seid != NULL ? *start_seid : 0);
  QuarnStatus status = Send(hw, &desc, buf, buf_size, cmd_details);
  if (start_seid != NULL) *start_seid = quarn_get16(&desc, 0);
  return status;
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

/* ------------------------------------------------------------------------ */
/* VEBs and mirror rules                                                    */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_get_veb_parameters(QuarnHw* hw, uint16_t veb_seid, uint16_t* switch_id,
                                        bool* floating, uint16_t* statistic_index,
                                        uint16_t* vebs_used, uint16_t* vebs_free,
                                        QuarnAsqCmdDetails* cmd_details) {
  if (veb_seid == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0232);
  quarn_put16(&desc, 0, veb_seid);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status != QUARN_SUCCESS) return status;
  if (switch_id != NULL) *switch_id = quarn_get16(&desc, 2);
  if (floating != NULL) *floating = (quarn_get16(&desc, 4) & 0x1) != 0;
  if (statistic_index != NULL) *statistic_index = quarn_get16(&desc, 6);
  if (vebs_used != NULL) *vebs_used = quarn_get16(&desc, 8);
  if (vebs_free != NULL) *vebs_free = quarn_get16(&desc, 10);
  return status;
}

QuarnStatus quarn_aq_add_veb(QuarnHw* hw, uint16_t uplink_seid, uint16_t downlink_seid,
                             uint8_t enabled_tc, bool default_port, uint16_t* veb_seid,
                             bool enable_stats, QuarnAsqCmdDetails* cmd_details) {
  // Both ends or neither (a floating VEB).
  if ((uplink_seid == 0) != (downlink_seid == 0)) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0230);
  uint16_t flags = 0;
  if (uplink_seid == 0) flags |= 0x1;
  flags |= default_port ? 0x2 : 0x4;
  if (!enable_stats) flags |= 0x10;
  quarn_put16(&desc, 0, uplink_seid);
  quarn_put16(&desc, 2, downlink_seid);
  quarn_put16(&desc, 4, flags);
  quarn_put8(&desc, 6, enabled_tc);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && veb_seid != NULL) *veb_seid = quarn_get16(&desc, 8);
  return status;
}

namespace {

QuarnStatus MirrorRule(QuarnHw* hw, uint16_t opcode, uint16_t sw_seid, uint16_t rule_type,
                       uint16_t p6, uint16_t count, uint16_t* mr_list, uint16_t* rule_id,
                       uint16_t* rules_used, uint16_t* rules_free,
                       QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  uint16_t size = 0;
  if (mr_list != NULL && count != 0) {
    size = static_cast<uint16_t>(count * 2u);
    quarn_write_buffer(&desc, size);
  }
  quarn_put16(&desc, 0, sw_seid);
  quarn_put16(&desc, 2, static_cast<uint16_t>(rule_type & 7));
  quarn_put16(&desc, 4, count);
  quarn_put16(&desc, 6, p6);
  QuarnStatus status = Send(hw, &desc, size != 0 ? mr_list : NULL, size, cmd_details);
  if (status == QUARN_SUCCESS || hw->aq.asq_last_status == QUARN_AQ_RC_ENOSPC) {
    if (rule_id != NULL) *rule_id = quarn_get16(&desc, 2);
    if (rules_used != NULL) *rules_used = quarn_get16(&desc, 4);
    if (rules_free != NULL) *rules_free = quarn_get16(&desc, 6);
  }
  return status;
}

}  // namespace

QuarnStatus quarn_aq_add_mirrorrule(QuarnHw* hw, uint16_t sw_seid, uint16_t rule_type,
                                    uint16_t dest_vsi, uint16_t count, uint16_t* mr_list,
                                    uint16_t* rule_id, uint16_t* rules_used, uint16_t* rules_free,
                                    QuarnAsqCmdDetails* cmd_details) {
  if (!(rule_type == 4 || rule_type == 5) && (count == 0 || mr_list == NULL)) {
    return QUARN_ERR_PARAM;
  }
  return MirrorRule(hw, 0x0260, sw_seid, rule_type, dest_vsi, count, mr_list, rule_id, rules_used,
                    rules_free, cmd_details);
}

QuarnStatus quarn_aq_delete_mirrorrule(QuarnHw* hw, uint16_t sw_seid, uint16_t rule_type,
                                       uint16_t rule_id, uint16_t count, uint16_t* mr_list,
                                       uint16_t* rules_used, uint16_t* rules_free,
                                       QuarnAsqCmdDetails* cmd_details) {
  if (rule_type == 3 && (count == 0 || mr_list == NULL)) return QUARN_ERR_PARAM;
  return MirrorRule(hw, 0x0261, sw_seid, rule_type, rule_id, count, mr_list, NULL, rules_used,
                    rules_free, cmd_details);
}

/* ------------------------------------------------------------------------ */
/* VSIs                                                                     */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_add_vsi(QuarnHw* hw, QuarnVsiContext* vsi_ctx,
                             QuarnAsqCmdDetails* cmd_details) {
  if (vsi_ctx == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0210);
  quarn_put16(&desc, 0, vsi_ctx->uplink_seid);
  quarn_put16(&desc, 2, vsi_ctx->connection_type);
  quarn_put16(&desc, 4, vsi_ctx->vf_num);
  quarn_put16(&desc, 6, vsi_ctx->flags);
  quarn_write_buffer(&desc, sizeof(vsi_ctx->info));
  QuarnStatus status = Send(hw, &desc, vsi_ctx->info, sizeof(vsi_ctx->info), cmd_details);
  if (status != QUARN_SUCCESS) return status;
  vsi_ctx->seid = quarn_get16(&desc, 0);
  vsi_ctx->vsi_number = quarn_get16(&desc, 2);
  vsi_ctx->vsis_allocated = quarn_get16(&desc, 4);
  vsi_ctx->vsis_unallocated = quarn_get16(&desc, 6);
  return status;
}

QuarnStatus quarn_aq_update_vsi_params(QuarnHw* hw, QuarnVsiContext* vsi_ctx,
                                       QuarnAsqCmdDetails* cmd_details) {
  if (vsi_ctx == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0211);
  quarn_put16(&desc, 0, vsi_ctx->seid);
  quarn_write_buffer(&desc, sizeof(vsi_ctx->info));
  QuarnStatus status = Send(hw, &desc, vsi_ctx->info, sizeof(vsi_ctx->info), cmd_details);
  vsi_ctx->vsis_allocated = quarn_get16(&desc, 4);
  vsi_ctx->vsis_unallocated = quarn_get16(&desc, 6);
  return status;
}

QuarnStatus quarn_aq_get_vsi_params(QuarnHw* hw, QuarnVsiContext* vsi_ctx) {
  if (vsi_ctx == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0212);
  quarn_put16(&desc, 0, vsi_ctx->seid);
  quarn_read_buffer(&desc, sizeof(vsi_ctx->info));
  QuarnStatus status = Send(hw, &desc, vsi_ctx->info, sizeof(vsi_ctx->info), NULL);
  if (status != QUARN_SUCCESS) return status;
  vsi_ctx->seid = quarn_get16(&desc, 0);
  vsi_ctx->vsi_number = quarn_get16(&desc, 2);
  vsi_ctx->vsis_allocated = quarn_get16(&desc, 4);
  vsi_ctx->vsis_unallocated = quarn_get16(&desc, 6);
  return status;
}

QuarnStatus quarn_aq_send_msg_to_vf(QuarnHw* hw, uint16_t vfid, uint32_t v_opcode,
                                    uint32_t v_retval, uint8_t* msg, uint16_t msglen,
                                    QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0802);
  quarn_put32(&desc, 0, vfid);
  desc.CookieHigh = v_opcode;
  desc.CookieLow = v_retval;
  if (msg == NULL || msglen == 0) return Send(hw, &desc, NULL, 0, cmd_details);
  quarn_write_buffer(&desc, msglen);
  desc.Flags |= QUARN_AQ_FLAG_SI;
  return Send(hw, &desc, msg, msglen, cmd_details);
}

/* ------------------------------------------------------------------------ */
/* Promiscuous modes                                                        */
/* ------------------------------------------------------------------------ */

namespace {

QuarnStatus Promiscuous(QuarnHw* hw, uint16_t flags, uint16_t valid, uint16_t seid, uint16_t vlan,
                        bool with_vlan, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0254);
  quarn_put16(&desc, 0, flags);
  quarn_put16(&desc, 2, valid);
  quarn_put16(&desc, 4, seid);
  if (with_vlan) quarn_put16(&desc, 6, static_cast<uint16_t>(vlan | 0x8000));
  return Send(hw, &desc, NULL, 0, cmd_details);
}

}  // namespace

QuarnStatus quarn_aq_set_default_vsi(QuarnHw* hw, uint16_t seid, QuarnAsqCmdDetails* cmd_details) {
  return Promiscuous(hw, 0x8, 0x8, seid, 0, false, cmd_details);
}

QuarnStatus quarn_aq_clear_default_vsi(QuarnHw* hw, uint16_t seid,
                                       QuarnAsqCmdDetails* cmd_details) {
  return Promiscuous(hw, 0, 0x8, seid, 0, false, cmd_details);
}

QuarnStatus quarn_aq_set_vsi_unicast_promiscuous(QuarnHw* hw, uint16_t seid, bool set,
                                                 QuarnAsqCmdDetails* cmd_details,
                                                 bool rx_only_promisc) {
  bool api15 = ApiAtLeast(hw, 1, 5);
  uint16_t flags = 0;
  if (set) flags = (rx_only_promisc && api15) ? 0x8001 : 0x0001;
  uint16_t valid = api15 ? 0x8001 : 0x0001;
  return Promiscuous(hw, flags, valid, seid, 0, false, cmd_details);
}

QuarnStatus quarn_aq_set_vsi_multicast_promiscuous(QuarnHw* hw, uint16_t seid, bool set,
                                                   QuarnAsqCmdDetails* cmd_details) {
  return Promiscuous(hw, set ? 0x2 : 0, 0x2, seid, 0, false, cmd_details);
}

QuarnStatus quarn_aq_set_vsi_full_promiscuous(QuarnHw* hw, uint16_t seid, bool set,
                                              QuarnAsqCmdDetails* cmd_details) {
  return Promiscuous(hw, set ? 0x7 : 0, 0x7, seid, 0, false, cmd_details);
}

QuarnStatus quarn_aq_set_vsi_vlan_promisc(QuarnHw* hw, uint16_t seid, bool set,
                                          QuarnAsqCmdDetails* cmd_details) {
  return Promiscuous(hw, set ? 0x10 : 0, 0x10, seid, 0, false, cmd_details);
}

QuarnStatus quarn_aq_set_vsi_broadcast(QuarnHw* hw, uint16_t seid, bool set_filter,
                                       QuarnAsqCmdDetails* cmd_details) {
  return Promiscuous(hw, set_filter ? 0x4 : 0, 0x4, seid, 0, false, cmd_details);
}

QuarnStatus quarn_aq_set_vsi_uc_promisc_on_vlan(QuarnHw* hw, uint16_t seid, bool enable,
                                                uint16_t vid, QuarnAsqCmdDetails* cmd_details) {
  return Promiscuous(hw, enable ? 0x1 : 0, 0x1, seid, vid, true, cmd_details);
}

QuarnStatus quarn_aq_set_vsi_mc_promisc_on_vlan(QuarnHw* hw, uint16_t seid, bool enable,
                                                uint16_t vid, QuarnAsqCmdDetails* cmd_details) {
  return Promiscuous(hw, enable ? 0x2 : 0, 0x2, seid, vid, true, cmd_details);
}

QuarnStatus quarn_aq_set_vsi_bc_promisc_on_vlan(QuarnHw* hw, uint16_t seid, bool enable,
                                                uint16_t vid, QuarnAsqCmdDetails* cmd_details) {
  return Promiscuous(hw, enable ? 0x4 : 0, 0x4, seid, vid, true, cmd_details);
}

/* ------------------------------------------------------------------------ */
/* Statistics blocks, tags and E-tags                                       */
/* ------------------------------------------------------------------------ */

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
