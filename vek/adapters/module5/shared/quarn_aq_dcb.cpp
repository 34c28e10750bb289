// Admin commands of bandwidth and traffic classes: partition bandwidth,
// bandwidth limits and ETS of VSIs, switch components and the port, DCB,
// and the firmware's LLDP and DCBX agents with their MIBs and TLVs.

#include "vek/adapters/module5/shared/quarn_aq_send.h"
#include "vek/adapters/module5/shared/quarn_hw_access.h"

using quarn_aq::Direct;
using quarn_aq::Send;
using quarn_aq::WriteBufferCommand;

/* ------------------------------------------------------------------------ */
/* Bandwidth                                                                */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_configure_partition_bw(QuarnHw* hw, void* bw_data,
                                            QuarnAsqCmdDetails* cmd_details) {
  if (bw_data == NULL) return QUARN_ERR_PARAM;
  return WriteBufferCommand(hw, 0x041D, bw_data, 34, cmd_details);
}

QuarnStatus quarn_read_bw_from_alt_ram(QuarnHw* hw, uint32_t* max_bw, uint32_t* min_bw,
                                       bool* min_valid, bool* max_valid) {
  uint32_t base = 64u * hw->pf_id;
  QuarnStatus status = quarn_aq_alternate_read(hw, base + 15, max_bw, base + 14, min_bw);
  if (min_valid != NULL && min_bw != NULL) *min_valid = (*min_bw & 0x80000000u) != 0;
  if (max_valid != NULL && max_bw != NULL) *max_valid = (*max_bw & 0x80000000u) != 0;
  return status;
}

QuarnStatus quarn_aq_resume_port_tx(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details) {
  return Direct(hw, 0x041C, cmd_details);
}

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

/* ------------------------------------------------------------------------ */
/* ETS                                                                      */
/* ------------------------------------------------------------------------ */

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
