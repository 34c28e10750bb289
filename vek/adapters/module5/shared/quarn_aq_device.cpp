// Admin commands about the device and its firmware: the capability lists
// and their parser, the PF context, the driver's and the firmware's
// versions, queue shutdown, PXE mode, the OEM mode, the firmware's debug
// dump and register access through the firmware.

#include <string.h>

#include "vek/adapters/module5/shared/quarn_aq_send.h"
#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

using quarn_aq::Send;

uint16_t BitCount(uint32_t value) {
  uint16_t count = 0;
  for (; value != 0; value &= value - 1) ++count;
  return count;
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
    (void)quarn_aq_debug_read_register(hw, reg, &value, NULL);  // carries on: see above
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
/* PF context and versions                                                  */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_set_pf_context(QuarnHw* hw, uint8_t pf_id, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0004);
  quarn_put8(&desc, 0, pf_id);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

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

/* ------------------------------------------------------------------------ */
/* Queue shutdown, PXE and OEM modes                                        */
/* ------------------------------------------------------------------------ */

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

QuarnStatus quarn_aq_set_oem_mode(QuarnHw* hw, uint8_t oem_mode) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0905);
  quarn_put8(&desc, 0, oem_mode);
  return Send(hw, &desc, NULL, 0, NULL);
}

/* ------------------------------------------------------------------------ */
/* Debug dump and registers through the firmware                            */
/* ------------------------------------------------------------------------ */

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
