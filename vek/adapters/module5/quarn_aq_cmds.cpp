// Admin commands for capabilities, the PF context, messages to VFs, VLAN and
// MAC/VLAN filters, mirror rules, VEBs, versions, the switch configuration,
// VSIs and their promiscuous modes, PHY and MAC configuration, MAC
// addresses, RSS, queue shutdown, PXE mode, the receive-control registers
// and the PHY address of a port.

#include "vek/adapters/module5/quarn_hw_access.h"

namespace {

QuarnStatus Send(QuarnHw* hw, AdminQDescriptor* desc, void* buff, uint16_t size,
                 QuarnAsqCmdDetails* details) {
  return quarn_asq_send_command(hw, desc, buff, size, details);
}

uint16_t BitCount(uint32_t value) {
  uint16_t count = 0;
  for (; value != 0; value &= value - 1) ++count;
  return count;
}

bool ApiAtLeast(QuarnHw* hw, uint16_t major, uint16_t minor) {
  return hw->aq.api_maj_ver > major || (hw->aq.api_maj_ver == major && hw->aq.api_min_ver >= minor);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Capabilities                                                             */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_discover_capabilities(QuarnHw* hw, void* buff, uint16_t buff_size,
                                           uint16_t* data_size, uint32_t list_type_opc,
                                           QuarnAsqCmdDetails* cmd_details) {
  if (list_type_opc != 0x000A && list_type_opc != 0x000B) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, static_cast<uint16_t>(list_type_opc));
  quarn_read_buffer(&desc, buff_size);
  QuarnStatus status = Send(hw, &desc, buff, buff_size, cmd_details);
  if (data_size != NULL) *data_size = desc.DataLength;
  if (status != QUARN_SUCCESS) return status;
  // The firmware's element count is held to what the buffer can carry.
  uint32_t count = quarn_get32(&desc, 4);
  uint32_t room = buff_size / static_cast<uint32_t>(sizeof(QuarnCapabilityElement));
  if (count > room) {
    quarn_debug(hw, QUARN_DEBUG_HW, "Capability count %u exceeds the buffer of %u elements\n",
                count, room);
    return QUARN_ERR_SIZE;
  }
  quarn_parse_discover_capabilities(hw, buff, count, list_type_opc);
  return QUARN_SUCCESS;
}

void quarn_parse_discover_capabilities(QuarnHw* hw, void* buff, uint32_t cap_count,
                                       uint32_t list_type_opc) {
  QuarnHwCapabilities* p;
  if (list_type_opc == 0x000B) {
    p = &hw->dev_caps;
  } else if (list_type_opc == 0x000A) {
    p = &hw->func_caps;
  } else {
    return;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(buff);
  for (uint32_t i = 0; i < cap_count; ++i) {
    QuarnCapabilityElement cap;
    memcpy(&cap, bytes + i * sizeof(cap), sizeof(cap));
    if (cap.id > 242) continue;
    uint32_t number = cap.number;
    uint32_t logical_id = cap.logical_id;
    uint32_t phys_id = cap.phys_id;
    switch (cap.id) {
      case 1:
        p->switch_mode = number;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Switch mode = %d\n", p->switch_mode);
        break;
      case 2:
        p->management_mode = number;
        if (cap.major_rev > 1) {
          p->mng_protocols_over_mctp = logical_id;
          quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Protocols over MCTP = %d\n",
                      p->mng_protocols_over_mctp);
        } else {
          p->mng_protocols_over_mctp = 0;
        }
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Management Mode = %d\n",
                    p->management_mode);
        break;
      case 3:
        p->npar_enable = number;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: NPAR enable = %d\n", p->npar_enable);
        break;
      case 4:
        p->os2bmc = number;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: OS2BMC = %d\n", p->os2bmc);
        break;
      case 5:
        p->valid_functions = number;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Valid Functions = %d\n",
                    p->valid_functions);
        break;
      case 8:
        hw->num_wol_proxy_filters = static_cast<uint16_t>(number);
        hw->wol_proxy_vsi_seid = static_cast<uint16_t>(logical_id);
        p->apm_wol_support = (phys_id & 0x1) != 0;
        p->acpi_prog_method = (phys_id >> 1) & 0x1;
        p->proxy_support = (phys_id >> 2) & 0x1;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: WOL proxy filters = %d\n",
                    hw->num_wol_proxy_filters);
        break;
      case 18:
        if (number == 1) p->sr_iov_1_1 = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: SR-IOV = %d\n", p->sr_iov_1_1);
        break;
      case 19:
        p->num_vfs = number;
        p->vf_base_id = logical_id;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: VF count = %d\n", p->num_vfs);
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: VF base_id = %d\n", p->vf_base_id);
        break;
      case 20:
        if (number == 1) p->tornu = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: TORNU = %d\n", p->tornu);
        break;
      case 21:
        if (number == 1) p->evb_802_1_qbg = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: 802.1Qbg = %d\n", number);
        break;
      case 22:
        if (number == 1) p->evb_802_1_qbh = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: 802.1Qbh = %d\n", number);
        break;
      case 23:
        p->num_vsis = number;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: VSI count = %d\n", p->num_vsis);
        break;
      case 24:
        if (number == 1) {
          p->dcb = true;
          p->enabled_tcmap = logical_id;
          p->maxtc = phys_id;
        }
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: DCB = %d\n", p->dcb);
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: TC Mapping = %d\n", logical_id);
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: TC Max = %d\n", p->maxtc);
        break;
      case 33:
        if (number == 1) p->fcoe = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: FCOE = %d\n", p->fcoe);
        break;
      case 34:
        if (number == 1) p->iscsi = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: iSCSI = %d\n", p->iscsi);
        break;
      case 64:
        p->rss = true;
        p->rss_table_size = number;
        p->rss_table_entry_width = logical_id;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: RSS = %d\n", p->rss);
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: RSS table size = %d\n", p->rss_table_size);
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: RSS table width = %d\n",
                    p->rss_table_entry_width);
        break;
      case 65:
        p->num_rx_qp = number;
        p->base_queue = phys_id;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Rx QP = %d\n", number);
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: base_queue = %d\n", p->base_queue);
        break;
      case 66:
        p->num_tx_qp = number;
        p->base_queue = phys_id;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Tx QP = %d\n", number);
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: base_queue = %d\n", p->base_queue);
        break;
      case 67:
        p->num_msix_vectors = number;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: MSIX vector count = %d\n",
                    p->num_msix_vectors);
        break;
      case 68:
        p->num_msix_vectors_vf = number;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: MSIX VF vector count = %d\n",
                    p->num_msix_vectors_vf);
        break;
      case 69:
        p->fd = true;
        p->fd_filters_guaranteed = number;
        p->fd_filters_best_effort = logical_id;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Flow Director = 1\n");
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Guaranteed FD filters = %d\n",
                    p->fd_filters_guaranteed);
        break;
      case 70:
        if (number == 1) p->ieee_1588 = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: IEEE 1588 = %d\n", p->ieee_1588);
        break;
      case 81:
        if (number == 1) p->iwarp = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: iWARP = %d\n", p->iwarp);
        break;
      case 97:
        if (phys_id < QUARN_HW_CAP_MAX_GPIO) p->led[phys_id] = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: LED - PIN %d\n", phys_id);
        break;
      case 98:
        if (phys_id < QUARN_HW_CAP_MAX_GPIO) p->sdp[phys_id] = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: SDP - PIN %d\n", phys_id);
        break;
      case 99:
        if (number == 1) {
          p->mdio_port_num = phys_id;
          p->mdio_port_mode = logical_id;
        }
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: MDIO port number = %d\n", p->mdio_port_num);
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: MDIO port mode = %d\n", p->mdio_port_mode);
        break;
      case 100:
        p->wr_csr_prot = static_cast<uint64_t>(logical_id) << 32 | number;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: wr_csr_prot = 0x%llX\n\n",
                    static_cast<unsigned long long>(number & 0xFFFF));
        break;
      case 128:
        if ((number & 0x1) != 0) p->sec_rev_disabled = true;
        if ((number & 0x2) != 0) p->update_disabled = true;
        break;
      case 241:
        if (cap.major_rev == 1) {
          if (number == 1) {
            p->partitioning_enable = true;
            p->partitioning_capable = true;
          }
        } else {
          if ((number & 0x1) != 0) p->partitioning_enable = true;
          if ((number & 0x2) != 0) p->partitioning_capable = true;
        }
        p->partitioning_mode = logical_id;
        p->partitioning_status = phys_id;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Partitioning mode = %d\n",
                    p->partitioning_mode);
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: Partitioning status = %d\n",
                    p->partitioning_status);
        break;
      case 242:
        if (number == 1) p->cem = true;
        quarn_debug(hw, QUARN_DEBUG_HW, "HW Capability: CEM = %d\n", p->cem);
        break;
      default:
        break;
    }
  }

  if (p->fcoe) quarn_debug(hw, QUARN_DEBUG_HW, "device is FCoE capable\n");
  p->fcoe = false;

  // Enabled ports: each of the four registers whose bit 0 is clear (a
  // failed read leaves 0, so that port counts).
  static const uint32_t kPortDisable[4] = {0xB8120, 0xB8124, 0xB8128, 0xB812C};
  hw->num_ports = 0;
  for (uint32_t reg : kPortDisable) {
    uint64_t value = 0;
    quarn_aq_debug_read_register(hw, reg, &value, NULL);
    if ((value & 0x1) == 0) ++hw->num_ports;
  }
  uint16_t functions = BitCount(p->valid_functions);
  if (hw->num_ports != 0) {
    hw->partition_id = static_cast<uint8_t>(hw->pf_id / hw->num_ports + 1);
    hw->num_partitions = static_cast<uint8_t>(functions / hw->num_ports);
  }
  p->rx_buf_chain_len = 5;
}

/* ------------------------------------------------------------------------ */
/* PF context, messages, filters, mirror rules, VEBs                        */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_set_pf_context(QuarnHw* hw, uint8_t pf_id, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0004);
  quarn_put8(&desc, 0, pf_id);
  return Send(hw, &desc, NULL, 0, cmd_details);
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

/* ------------------------------------------------------------------------ */
/* Versions and the switch                                                  */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_send_driver_version(QuarnHw* hw, QuarnDriverVersion* dv,
                                         QuarnAsqCmdDetails* cmd_details) {
  if (dv == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0002);
  quarn_put8(&desc, 0, dv->major_version);
  quarn_put8(&desc, 1, dv->minor_version);
  quarn_put8(&desc, 2, dv->build_version);
  quarn_put8(&desc, 3, dv->subbuild_version);
  // The text up to its end, or to the first byte outside plain ASCII.
  uint16_t length = 0;
  while (length < sizeof(dv->driver_string) && dv->driver_string[length] != 0 &&
         (dv->driver_string[length] & 0x80) == 0) {
    ++length;
  }
  quarn_write_buffer(&desc, length);
  return Send(hw, &desc, dv->driver_string, length, cmd_details);
}

QuarnStatus quarn_aq_get_firmware_version(QuarnHw* hw, uint16_t* fw_major_version,
                                          uint16_t* fw_minor_version, uint32_t* fw_build,
                                          uint16_t* api_major_version, uint16_t* api_minor_version,
                                          QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0001);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status != QUARN_SUCCESS) return status;
  uint16_t fw_major = quarn_get16(&desc, 8);
  uint16_t fw_minor = quarn_get16(&desc, 10);
  uint16_t api_major = quarn_get16(&desc, 12);
  uint16_t api_minor = quarn_get16(&desc, 14);
  if (fw_build != NULL) *fw_build = quarn_get32(&desc, 4);
  if (fw_major_version != NULL) *fw_major_version = fw_major;
  if (fw_minor_version != NULL) *fw_minor_version = fw_minor;
  if (api_major_version != NULL) *api_major_version = api_major;
  if (api_minor_version != NULL) {
    // Firmware 4.2 and later report API 1.1 for what is 1.2.
    bool newer = fw_major > 4 || (fw_major == 4 && fw_minor >= 2);
    *api_minor_version = (api_major == 1 && api_minor == 1 && newer) ? 2 : api_minor;
  }
  return status;
}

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
/* PHY and MAC                                                              */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_set_phy_debug(QuarnHw* hw, uint8_t cmd_flags,
                                   QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0622);
  quarn_put8(&desc, 0, cmd_flags);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_set_lb_modes(QuarnHw* hw, uint8_t lb_mode, uint8_t lb_level, uint8_t lb_type,
                                  QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0618);
  quarn_put8(&desc, 0, lb_mode);
  quarn_put8(&desc, 1, lb_level);
  quarn_put8(&desc, 2, lb_type);
  if (lb_type != 0) quarn_put8(&desc, 3, 1);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

namespace {

QuarnStatus GetAdvertisement(QuarnHw* hw, uint16_t opcode, uint64_t* advt_reg,
                             QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && advt_reg != NULL) {
    *advt_reg = static_cast<uint64_t>(quarn_get16(&desc, 4)) << 32 | quarn_get32(&desc, 0);
  }
  return status;
}

}  // namespace

QuarnStatus quarn_aq_get_partner_advt(QuarnHw* hw, uint64_t* advt_reg,
                                      QuarnAsqCmdDetails* cmd_details) {
  return GetAdvertisement(hw, 0x0616, advt_reg, cmd_details);
}

QuarnStatus quarn_aq_get_local_advt_reg(QuarnHw* hw, uint64_t* advt_reg,
                                        QuarnAsqCmdDetails* cmd_details) {
  return GetAdvertisement(hw, 0x0614, advt_reg, cmd_details);
}

QuarnStatus quarn_aq_set_local_advt_reg(QuarnHw* hw, uint64_t advt_reg,
                                        QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0615);
  quarn_put32(&desc, 0, static_cast<uint32_t>(advt_reg));
  quarn_put16(&desc, 4, static_cast<uint16_t>(advt_reg >> 32));
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_set_phy_int_mask(QuarnHw* hw, uint16_t mask, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0613);
  quarn_put16(&desc, 8, mask);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_set_link_restart_an(QuarnHw* hw, bool enable_link,
                                         QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0605);
  quarn_put8(&desc, 0, enable_link ? 6 : 2);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_set_mac_config(QuarnHw* hw, uint16_t max_frame_size, bool crc_en,
                                    uint16_t pacing, QuarnAsqCmdDetails* cmd_details) {
  if (max_frame_size == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0603);
  quarn_put16(&desc, 0, max_frame_size);
  uint8_t params = static_cast<uint8_t>((pacing & 0xF) << 3);
  if (crc_en) params |= 0x4;
  quarn_put8(&desc, 2, params);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_set_phy_config(QuarnHw* hw, QuarnPhyConfig* config,
                                    QuarnAsqCmdDetails* cmd_details) {
  if (config == NULL) return QUARN_ERR_PARAM;
  // The slow parts have no PHY to configure.
  if (hw->fpga) return QUARN_SUCCESS;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0601);
  memcpy(quarn_params(&desc), config, sizeof(*config));
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_mac_address_write(QuarnHw* hw, uint16_t flags, uint8_t* mac_addr,
                                       QuarnAsqCmdDetails* cmd_details) {
  if (mac_addr == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0108);
  quarn_put16(&desc, 0, flags);
  quarn_put16(&desc, 2, static_cast<uint16_t>(mac_addr[0] << 8 | mac_addr[1]));
  quarn_put32(&desc, 4,
              static_cast<uint32_t>(mac_addr[2]) << 24 | static_cast<uint32_t>(mac_addr[3]) << 16 |
                  static_cast<uint32_t>(mac_addr[4]) << 8 | mac_addr[5]);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_mac_address_read(QuarnHw* hw, uint16_t* flags, void* addrs,
                                      QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0107);
  quarn_read_buffer(&desc, 24);
  QuarnStatus status = Send(hw, &desc, addrs, 24, cmd_details);
  if (flags != NULL) *flags = quarn_get16(&desc, 0);
  return status;
}

QuarnStatus quarn_aq_get_set_rss_key(QuarnHw* hw, uint16_t vsi_id, uint8_t* key, bool set) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, set ? 0x0B02 : 0x0B04);
  quarn_write_buffer(&desc, 52);
  quarn_put16(&desc, 0, static_cast<uint16_t>((vsi_id & 0x3FF) | 0x8000));
  return Send(hw, &desc, key, 52, NULL);
}

QuarnStatus quarn_aq_set_rss_key(QuarnHw* hw, uint16_t vsi_id, uint8_t* key) {
  return quarn_aq_get_set_rss_key(hw, vsi_id, key, true);
}

QuarnStatus quarn_aq_get_rss_key(QuarnHw* hw, uint16_t vsi_id, uint8_t* key) {
  return quarn_aq_get_set_rss_key(hw, vsi_id, key, false);
}

QuarnStatus quarn_aq_get_set_rss_lut(QuarnHw* hw, uint16_t vsi_id, bool pf_lut, uint8_t* lut,
                                     uint16_t lut_size, bool set) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, set ? 0x0B03 : 0x0B05);
  quarn_write_buffer(&desc, lut_size);
  quarn_put16(&desc, 0, static_cast<uint16_t>((vsi_id & 0x3FF) | 0x8000));
  quarn_put16(&desc, 2, pf_lut ? 1 : 0);
  return Send(hw, &desc, lut, lut_size, NULL);
}

QuarnStatus quarn_aq_set_rss_lut(QuarnHw* hw, uint16_t vsi_id, bool pf_lut, uint8_t* lut,
                                 uint16_t lut_size) {
  return quarn_aq_get_set_rss_lut(hw, vsi_id, pf_lut, lut, lut_size, true);
}

QuarnStatus quarn_aq_get_rss_lut(QuarnHw* hw, uint16_t vsi_id, bool pf_lut, uint8_t* lut,
                                 uint16_t lut_size) {
  return quarn_aq_get_set_rss_lut(hw, vsi_id, pf_lut, lut, lut_size, false);
}

QuarnStatus quarn_aq_queue_shutdown(QuarnHw* hw, bool unloading) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0003);
  if (unloading) quarn_put32(&desc, 0, 1);
  return Send(hw, &desc, NULL, 0, NULL);
}

QuarnStatus quarn_aq_clear_pxe_mode(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0110);
  quarn_put8(&desc, 0, 2);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  quarn_wr32(hw, 0x12A500, 1);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Receive-control registers, MAC addresses, PHY address                    */
/* ------------------------------------------------------------------------ */

namespace {

bool RxCtlOverAq(QuarnHw* hw) {
  bool oldApi = hw->aq.api_maj_ver == 1 && hw->aq.api_min_ver < 5;
  return !oldApi && hw->mac_type != QUARN_MAC_QA04;
}

const int kRxCtlRepeats = 5;

}  // namespace

uint32_t quarn_read_rx_ctl(QuarnHw* hw, uint32_t reg_addr) {
  if (RxCtlOverAq(hw)) {
    uint32_t value = 0;
    QuarnStatus status = quarn_aq_rx_ctl_read_register(hw, reg_addr, &value, NULL);
    for (int repeat = 0; repeat < kRxCtlRepeats && hw->aq.asq_last_status == QUARN_AQ_RC_EAGAIN;
         ++repeat) {
      VekDelayMilliseconds(1);
      status = quarn_aq_rx_ctl_read_register(hw, reg_addr, &value, NULL);
    }
    if (status == QUARN_SUCCESS) return value;
  }
  return quarn_rd32(hw, reg_addr);
}

void quarn_write_rx_ctl(QuarnHw* hw, uint32_t reg_addr, uint32_t reg_val) {
  if (RxCtlOverAq(hw)) {
    QuarnStatus status = quarn_aq_rx_ctl_write_register(hw, reg_addr, reg_val, NULL);
    for (int repeat = 0; repeat < kRxCtlRepeats && hw->aq.asq_last_status == QUARN_AQ_RC_EAGAIN;
         ++repeat) {
      VekDelayMilliseconds(1);
      status = quarn_aq_rx_ctl_write_register(hw, reg_addr, reg_val, NULL);
    }
    if (status == QUARN_SUCCESS) return;
  }
  quarn_wr32(hw, reg_addr, reg_val);
}

QuarnStatus quarn_get_port_mac_addr(QuarnHw* hw, uint8_t* mac_addr) {
  uint8_t addrs[24] = {};
  uint16_t flags = 0;
  QuarnStatus status = quarn_aq_mac_address_read(hw, &flags, addrs, NULL);
  if (status != QUARN_SUCCESS) return status;
  if ((flags & 0x40) == 0) return QUARN_ERR_INVALID_MAC_ADDR;
  memcpy(mac_addr, addrs + 12, 6);
  return QUARN_SUCCESS;
}

QuarnStatus quarn_get_mac_addr(QuarnHw* hw, uint8_t* mac_addr) {
  uint8_t addrs[24] = {};
  uint16_t flags = 0;
  QuarnStatus status = quarn_aq_mac_address_read(hw, &flags, addrs, NULL);
  if (status == QUARN_SUCCESS && (flags & 0x10) != 0) memcpy(mac_addr, addrs, 6);
  return status;
}

uint8_t quarn_get_phy_address(QuarnHw* hw, uint8_t dev_num) {
  uint32_t value = quarn_rd32(hw, 0x881C0 + 4 * hw->func_caps.mdio_port_num);
  return static_cast<uint8_t>((value >> (5 * (dev_num + 1))) & 0x1F);
}
