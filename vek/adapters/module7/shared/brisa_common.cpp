// The common layer of the Brisa hardware code: identification, bring-up
// and tear-down of the hardware structure, resets, the firmware's
// capability lists and resource locks, the version commands, port records,
// the MAC-address and LAN transmit-queue commands and the part number.

#include <string.h>

#include "vek/adapters/module7/shared/brisa_devices.h"
#include "vek/adapters/module7/shared/brisa_hw.h"

namespace {

const char kFile[] = "../adapters/module7/brisa_common";

BrisaStatus SendDirect(BrisaHw* hw, AdminQDescriptor* desc) {
  return brisa_aq_send_command(hw, desc, nullptr, 0, nullptr);
}

// Bits OR-ed in (set) or taken out (clear) by read-modify-write.
void SetBits(BrisaHw* hw, uint32_t reg, uint32_t bits) {
  brisa_wr32(hw, reg, brisa_rd32(hw, reg) | bits);
}
void ClearBits(BrisaHw* hw, uint32_t reg, uint32_t bits) {
  brisa_wr32(hw, reg, brisa_rd32(hw, reg) & ~bits);
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One element of a capability list into the device or the function block.
void ParseCapability(BrisaHw* hw, BrisaHwCaps* caps, bool device, uint32_t index,
                     const uint8_t* elem) {
  uint16_t id = Le16(elem);
  uint32_t number = Le32(elem + 4);
  uint32_t logical_id = Le32(elem + 8);
  uint32_t phys_id = Le32(elem + 12);
  uint8_t flag = number == 1 ? 1 : 0;
  const char* prefix = device ? "dev caps" : "func caps";
  switch (id) {
    case 1:
      caps->switch_mode = number;
      break;
    case 2:
      caps->mgmt_mode = number;
      caps->mgmt_protocols = logical_id;
      break;
    case 4:
      caps->os2bmc = number;
      break;
    case 5:
      caps->valid_functions = number;
      break;
    case 8:
      caps->num_wol_proxy_fltr = number;
      caps->wol_proxy_vsi_seid = logical_id;
      caps->wol_proxy[0] = phys_id & 1;
      caps->wol_proxy[1] = (phys_id >> 1) & 1;
      caps->wol_proxy[2] = (phys_id >> 2) & 1;
      break;
    case 18:
      caps->sr_iov = flag;
      break;
    case 19:
      if (device) {
        hw->dev_caps.num_vfs_exposed = number;
      } else {
        hw->func_caps.num_allocd_vfs = number;
        hw->func_caps.vf_base_id = logical_id;
      }
      break;
    case 20:
      caps->tornu = flag;
      break;
    case 21:
      caps->evb_802_1_qbg = flag;
      break;
    case 22:
      caps->evb_802_1_qbh = flag;
      break;
    case 23:
      if (device) {
        hw->dev_caps.num_vsi = number;
      } else {
        hw->func_caps.guar_num_vsi = number;
      }
      break;
    case 24:
      caps->dcb = flag;
      caps->active_tc_bitmap = logical_id;
      caps->maxtc = phys_id;
      break;
    case 34:
      caps->iscsi = flag;
      break;
    case 64:
      caps->rss_table_size = number;
      caps->rss_table_entry_width = logical_id;
      break;
    case 65:
      caps->num_rxq = number;
      caps->rxq_first_id = phys_id;
      break;
    case 66:
      caps->num_txq = number;
      caps->txq_first_id = phys_id;
      break;
    case 67:
      caps->num_msix_vectors = number;
      caps->msix_vector_first_id = phys_id;
      break;
    case 69:
      if (device) {
        hw->dev_caps.num_fd = number;
      } else {
        hw->func_caps.fd_guar = number;
        hw->func_caps.fd_best_effort = logical_id;
      }
      break;
    case 70:
      caps->ieee_1588 = flag;
      break;
    case 71:
      caps->max_mtu = number;
      break;
    case 72:
      break;
    case 81:
      caps->iwarp = flag;
      break;
    case 97:
      if (phys_id <= 11) caps->led[phys_id] = 1;
      break;
    case 98:
      if (phys_id <= 7) caps->sdp[phys_id] = 1;
      break;
    case 100:
      caps->wr_csr_prot = (static_cast<uint64_t>(logical_id) << 32) + number;
      break;
    case 242:
      caps->cem = flag;
      break;
    default:
      brisa_debug(hw, 2, "Unknown capability[%d]: 0x%x\n", index, id);
      return;
  }
  brisa_debug(hw, 2, "%s: id %d number %d logical id %d physical id %d\n", prefix, id, number,
              logical_id, phys_id);
}

// Checks the size of a queue-group buffer against its groups; the walk
// stays inside the buffer.
bool TxqGroupsFit(const uint8_t* groups, uint8_t count, uint16_t size, uint32_t per_queue) {
  uint32_t at = 0;
  for (uint8_t i = 0; i < count; ++i) {
    if (at + BRISA_TXQ_GROUP_HDR > size) return false;
    at += BRISA_TXQ_GROUP_HDR + uint32_t{groups[at + 4]} * per_queue;
  }
  return at == size;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Admin commands                                                           */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_get_fw_version(BrisaHw* hw, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0001);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, nullptr, 0, details);
  if (status == BRISA_SUCCESS) {
    for (int i = 0; i < 4; ++i) hw->api_ver[i] = brisa_desc_get8(&desc, 28 + i);
    hw->fw_maj_ver = brisa_desc_get8(&desc, 25);
    hw->fw_min_ver = brisa_desc_get8(&desc, 26);
    hw->fw_build = brisa_desc_get32(&desc, 20);
  }
  return status;
}

BrisaStatus brisa_aq_send_driver_version(BrisaHw* hw, const uint8_t* version,
                                         BrisaSqCmdDetails* details) {
  if (version == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0002);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  for (int i = 0; i < 4; ++i) brisa_desc_set8(&desc, 16 + i, version[i]);
  const uint8_t* text = version + 4;
  uint16_t len = 0;
  while (len < 32 && text[len] != 0 && text[len] <= 0x7F) ++len;
  uint8_t buffer[32];
  memcpy(buffer, text, len);
  return brisa_aq_send_command(hw, &desc, len != 0 ? buffer : nullptr, len, details);
}

BrisaStatus brisa_aq_queue_shutdown(BrisaHw* hw, bool unloading) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0003);
  if (unloading) brisa_desc_set8(&desc, 16, 1);
  return SendDirect(hw, &desc);
}

BrisaStatus brisa_aq_request_resource(BrisaHw* hw, uint16_t res, uint16_t access,
                                      uint8_t sdp_number, uint32_t* timeout,
                                      BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0008);
  brisa_desc_set16(&desc, 16, res);
  brisa_desc_set16(&desc, 18, access);
  brisa_desc_set8(&desc, 24, sdp_number);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, nullptr, 0, details);
  if ((status == BRISA_SUCCESS || hw->adminq.sq_last_status == BRISA_AQ_RC_EBUSY) &&
      timeout != nullptr) {
    *timeout = brisa_desc_get32(&desc, 20);
  }
  return status;
}

BrisaStatus brisa_aq_release_resource(BrisaHw* hw, uint16_t res, uint8_t sdp_number,
                                      BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0009);
  brisa_desc_set16(&desc, 16, res);
  brisa_desc_set8(&desc, 24, sdp_number);
  return brisa_aq_send_command(hw, &desc, nullptr, 0, details);
}

BrisaStatus brisa_aq_discover_capabilities(BrisaHw* hw, void* buf, uint16_t buf_size,
                                           uint16_t* data_size, uint16_t opc,
                                           BrisaSqCmdDetails* details) {
  if (opc != BRISA_AQC_OPC_LIST_FUNC_CAPS && opc != BRISA_AQC_OPC_LIST_DEV_CAPS) {
    return BRISA_ERR_PARAM;
  }
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, opc);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status == BRISA_SUCCESS) {
    bool device = opc == BRISA_AQC_OPC_LIST_DEV_CAPS;
    BrisaHwCaps* caps = device ? &hw->dev_caps.common : &hw->func_caps.common;
    // The firmware's element count is held to what the buffer carries.
    uint32_t count = brisa_desc_get32(&desc, 20);
    uint32_t room = buf_size / BRISA_CAPS_ELEMENT_SIZE;
    if (count > room) count = room;
    const uint8_t* elems = static_cast<const uint8_t*>(buf);
    for (uint32_t i = 0; i < count; ++i) {
      ParseCapability(hw, caps, device, i, elems + i * BRISA_CAPS_ELEMENT_SIZE);
    }
  }
  if (data_size != nullptr) *data_size = desc.DataLength;
  return status;
}

BrisaStatus brisa_aq_manage_mac_read(BrisaHw* hw, void* buf, uint16_t buf_size,
                                     BrisaSqCmdDetails* details) {
  if (hw->num_ports == 0) return BRISA_ERR_NOT_READY;
  if (buf_size < 8) return BRISA_ERR_BUF_TOO_SHORT;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0107);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status != BRISA_SUCCESS) return status;

  uint8_t count = brisa_desc_get8(&desc, 20);
  if (count > hw->num_ports) {
    brisa_debug(hw, 0x100, "got more MAC addresses than logical ports\n");
    return BRISA_ERR_CFG;
  }
  if ((brisa_desc_get16(&desc, 16) & 0x10) == 0) {
    brisa_debug(hw, 0x100, "got invalid MAC address\n");
    return BRISA_ERR_CFG;
  }
  const uint8_t* elems = static_cast<const uint8_t*>(buf);
  for (uint32_t i = 0; i < count && (i + 1) * 8 <= buf_size; ++i) {
    const uint8_t* elem = elems + i * 8;
    BrisaPortInfo* pi = brisa_find_port_info_by_logical_id(hw, elem[0]);
    if (pi == nullptr) continue;
    memcpy(pi->mac_lan_addr, elem + 2, 6);
    memcpy(pi->mac_perm_addr, elem + 2, 6);
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_aq_manage_mac_write(BrisaHw* hw, const uint8_t* mac_addr, uint8_t flags,
                                      uint8_t flags2, BrisaSqCmdDetails* details) {
  if (mac_addr == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0108);
  brisa_desc_set8(&desc, 16, flags);
  brisa_desc_set8(&desc, 17, flags2);
  brisa_desc_set8(&desc, 18, mac_addr[1]);
  brisa_desc_set8(&desc, 19, mac_addr[0]);
  brisa_desc_set8(&desc, 20, mac_addr[5]);
  brisa_desc_set8(&desc, 21, mac_addr[4]);
  brisa_desc_set8(&desc, 22, mac_addr[3]);
  brisa_desc_set8(&desc, 23, mac_addr[2]);
  return brisa_aq_send_command(hw, &desc, nullptr, 0, details);
}

BrisaStatus brisa_aq_add_lan_txq(BrisaHw* hw, uint8_t num_qgrps, void* qg_list, uint16_t buf_size,
                                 BrisaSqCmdDetails* details) {
  if (qg_list == nullptr || num_qgrps > 127) return BRISA_ERR_PARAM;
  if (!TxqGroupsFit(static_cast<const uint8_t*>(qg_list), num_qgrps, buf_size,
                    BRISA_TXQ_ENTRY_SIZE)) {
    return BRISA_ERR_PARAM;
  }
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0C30);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set8(&desc, 16, num_qgrps);
  return brisa_aq_send_command(hw, &desc, qg_list, buf_size, details);
}

BrisaStatus brisa_aq_disable_lan_txq(BrisaHw* hw, uint8_t num_qgrps, void* qg_list,
                                     uint16_t buf_size, uint16_t flags,
                                     BrisaSqCmdDetails* details) {
  if (qg_list == nullptr || num_qgrps > 127) return BRISA_ERR_PARAM;
  const uint8_t* groups = static_cast<const uint8_t*>(qg_list);
  uint32_t at = 0;
  for (uint8_t i = 0; i < num_qgrps; ++i) {
    if (at + 6 > buf_size) return BRISA_ERR_PARAM;
    uint32_t queues = groups[at + 4];
    at += 6 + 2 * queues + ((queues % 2) == 0 ? 2 : 0);
  }
  if (at != buf_size) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0C31);
  brisa_desc_set16(&desc, 16, flags);
  brisa_desc_set8(&desc, 18, num_qgrps);
  return brisa_aq_send_command(hw, &desc, qg_list, buf_size, details);
}

BrisaStatus brisa_aq_add_rdma_qsets(BrisaHw* hw, uint8_t num_qset_grps, void* qset_list,
                                    uint16_t buf_size, BrisaSqCmdDetails* details) {
  if (qset_list == nullptr || num_qset_grps > 127) return BRISA_ERR_PARAM;
  if (!TxqGroupsFit(static_cast<const uint8_t*>(qset_list), num_qset_grps, buf_size, 24)) {
    return BRISA_ERR_PARAM;
  }
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0C33);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set8(&desc, 16, num_qset_grps);
  return brisa_aq_send_command(hw, &desc, qset_list, buf_size, details);
}

/* ------------------------------------------------------------------------ */
/* Identification, bring-up and tear-down                                   */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_set_mac_type(BrisaHw* hw) {
  brisa_debug(hw, 1, "brisa_set_mac_type\n");
  BrisaStatus status = BRISA_SUCCESS;
  if (hw->vendor_id != VEK_MAKER_PCI_VENDOR_ID) {
    status = BRISA_ERR_DEVICE_NOT_SUPPORTED;
  } else {
    const BrisaDeviceRow* row = brisa_find_device(hw->device_id);
    hw->mac_type = row != nullptr ? row->mac_type : BRISA_MAC_UNKNOWN;
    // The FPGA platform stands in for the part: its own waits and fixed
    // answers.
    if (hw->mac_type == BRISA_MAC_FPGA) hw->fpga = 1;
  }
  brisa_debug(hw, 2, "found mac_type: %d, status: %d\n", hw->mac_type, status);
  return status;
}

BrisaStatus brisa_init_hw(BrisaHw* hw) {
  brisa_debug(hw, 1, "brisa_init_hw");
  hw->num_ports = 1;
  BrisaStatus status = brisa_set_mac_type(hw);
  if (status != BRISA_SUCCESS) return status;
  hw->pf_id = static_cast<uint8_t>(brisa_rd32(hw, BRISA_PF_FUNC_RID) & 7);

  if (hw->skip_reset == 0) {
    status = brisa_reset(hw, BRISA_RESET_PFR);
    if (status != BRISA_SUCCESS) return status;
  }

  status = brisa_init_all_controlq(hw);
  if (status != BRISA_SUCCESS) return status;

  status = brisa_init_nvm(hw);
  // A blank NVM is programmed through the SPI engine; with flash set-up
  // asked for, the bring-up goes on so that the engine can be reached.
  if (status == BRISA_ERR_NVM_BLANK_MODE && hw->allow_blank_nvm != 0) status = BRISA_SUCCESS;
  if (status == BRISA_SUCCESS) status = brisa_get_capabilities(hw);
  if (status != BRISA_SUCCESS) {
    brisa_shutdown_all_controlq(hw);
    return status;
  }
  if (hw->num_ports == 0) {
    brisa_debug(hw, 2, "did not get number of ports from firmware\n");
    brisa_shutdown_all_controlq(hw);
    return BRISA_ERR_CFG;
  }
  hw->port_info =
      static_cast<BrisaPortInfo*>(brisa_malloc(hw->num_ports * sizeof(BrisaPortInfo), kFile));
  if (hw->port_info == nullptr) {
    brisa_shutdown_all_controlq(hw);
    return BRISA_ERR_NO_MEMORY;
  }

  status = brisa_get_initial_switch_config(hw);
  if (status == BRISA_SUCCESS) {
    for (uint8_t i = 0; i < hw->num_ports; ++i) {
      status = brisa_sched_init(hw, hw->port_info[i].lport);
      if (status != BRISA_SUCCESS) {
        brisa_sched_cleanup_all(hw);
        break;
      }
    }
  }
  if (status == BRISA_SUCCESS) status = brisa_init_filter_mgmt_struct(hw);
  if (status != BRISA_SUCCESS) {
    // The pointer goes with the array, so a later tear-down cannot free it
    // again.
    brisa_free(hw->port_info, kFile);
    hw->port_info = nullptr;
    brisa_shutdown_all_controlq(hw);
    return status;
  }

  const uint8_t placeholder[6] = BRISA_PLACEHOLDER_MAC;
  memcpy(hw->port_info[0].mac_lan_addr, placeholder, 6);
  memcpy(hw->port_info[0].mac_perm_addr, placeholder, 6);

  // Fixed settings of the bring-up, written as given.
  brisa_wr32(hw, 0x9DE74, 0x19C9);
  brisa_wr32(hw, 0x9DE8C, 0x1F00E9);
  brisa_wr32(hw, 0x75750, 1);
  brisa_wr32(hw, 0x994E0, 0x101);
  brisa_wr32(hw, 0x994E4, 0x101);
  SetBits(hw, 0x99498, 0x20000);
  SetBits(hw, 0x122344, 0x80000200);
  SetBits(hw, 0x49318, 0x8);
  static const uint32_t kRateWords[8] = {0x10200400, 0x20400800, 0x3E7C1000, 0x04080100,
                                         0x08100200, 0x0C1802EE, 0x183005DC, 0x3A740F3C};
  for (uint32_t i = 0; i < 8; ++i) brisa_wr32(hw, 0x2DC568 + 4 * i, kRateWords[i]);
  for (uint32_t i = 0; i < 8; ++i) brisa_wr32(hw, 0x2DC5A8 + 4 * i, 8);
  brisa_wr32(hw, 0x2941F8, 1);
  ClearBits(hw, 0x200000, 0x2);
  ClearBits(hw, 0x52054, 0x4);
  return BRISA_SUCCESS;
}

void brisa_deinit_hw(BrisaHw* hw) {
  brisa_sched_cleanup_all(hw);
  brisa_shutdown_all_controlq(hw);
  brisa_free(hw->port_info, kFile);
  hw->port_info = nullptr;
  brisa_cleanup_filter_mgmt_struct(hw);
}

/* ------------------------------------------------------------------------ */
/* Resets                                                                   */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_wait_fw_reset_done(BrisaHw* hw) {
  uint32_t value = 0;
  for (int pass = 0; pass < 200; ++pass) {
    value = brisa_rd32(hw, BRISA_RESET_DONE);
    // All ones is no answer at all (the device gone), not two ready bits.
    if (value != 0xFFFFFFFFu && (value & 0x18) == 0x18) {
      brisa_debug(hw, 2, "Core and Global modules ready. %d\n", pass);
      return BRISA_SUCCESS;
    }
    brisa_delay_ms(100);
  }
  brisa_debug(hw, 2, "Wait for FW Reset complete timed out.  GLNVM_ULD = 0x%x\n", value & 0x18);
  return BRISA_ERR_RESET_FAILED;
}

BrisaStatus brisa_pf_reset(BrisaHw* hw) {
  uint32_t delay = brisa_rd32(hw, BRISA_RESET_DELAY) & 0x3F;
  if (delay == 0) {
    brisa_debug(hw, 2, "Global reset polling failed to complete.\n");
    return BRISA_ERR_RESET_FAILED;
  }
  uint32_t pass = 0;
  bool clear = false;
  for (; pass < delay; ++pass) {
    if ((brisa_rd32(hw, BRISA_RESET_STATUS) & 0x3) == 0) {
      clear = true;
      break;
    }
    brisa_delay_ms(100);
  }
  if (!clear) {
    brisa_debug(hw, 2, "Global reset polling failed to complete.\n");
    return BRISA_ERR_RESET_FAILED;
  }
  if (brisa_wait_fw_reset_done(hw) != BRISA_SUCCESS) return BRISA_ERR_RESET_FAILED;
  // A global reset was in progress: no PF reset is needed.
  if (pass > 0) return BRISA_SUCCESS;

  brisa_wr32(hw, BRISA_PF_RESET, brisa_rd32(hw, BRISA_PF_RESET) | 1);
  for (int i = 0; i < 200; ++i) {
    if ((brisa_rd32(hw, BRISA_PF_RESET) & 1) == 0) return BRISA_SUCCESS;
    brisa_delay_ms(1);
  }
  brisa_debug(hw, 2, "PF reset polling failed to complete.\n");
  return BRISA_ERR_RESET_FAILED;
}

BrisaStatus brisa_reset(BrisaHw* hw, uint32_t req) {
  uint32_t trigger = 0;
  switch (req) {
    case BRISA_RESET_PFR:
      if (hw->fpga == 0) return brisa_pf_reset(hw);
      brisa_debug(hw, 2, "PFR requested but not supported on FPGA\n");
      brisa_debug(hw, 2, "CoreR requested\n");
      trigger = 1;
      break;
    case BRISA_RESET_CORER:
      brisa_debug(hw, 2, "CoreR requested\n");
      trigger = 1;
      break;
    case BRISA_RESET_GLOBR:
      brisa_debug(hw, 2, "GlobalR requested\n");
      trigger = 2;
      break;
    case BRISA_RESET_EMPR:
      brisa_debug(hw, 2, "EMP Reset requested\n");
      trigger = 4;
      break;
    default:
      brisa_debug(hw, 2, "Unknown RESET type requested\n");
      return BRISA_ERR_OUT_OF_RANGE;
  }
  brisa_wr32(hw, BRISA_GLOBAL_RESET_TRIGGER, brisa_rd32(hw, BRISA_GLOBAL_RESET_TRIGGER) | trigger);
  brisa_rd32(hw, BRISA_GLOBAL_STATUS);
  brisa_delay_ms(1000);
  return brisa_wait_fw_reset_done(hw);
}

/* ------------------------------------------------------------------------ */
/* Capabilities and resource locks                                          */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_get_capabilities(BrisaHw* hw) {
  uint16_t size = BRISA_CAPS_BUF_START;
  BrisaStatus status = BRISA_SUCCESS;
  for (int attempt = 0; attempt < BRISA_CAPS_MAX_TRIES; ++attempt) {
    void* buf = brisa_malloc(size, kFile);
    if (buf == nullptr) return BRISA_ERR_NO_MEMORY;
    uint16_t reported = 0;
    status = brisa_aq_discover_capabilities(hw, buf, size, &reported, BRISA_AQC_OPC_LIST_FUNC_CAPS,
                                            nullptr);
    brisa_free(buf, kFile);
    if (status == BRISA_SUCCESS || hw->adminq.sq_last_status != BRISA_AQ_RC_ENOMEM) break;
    size = reported;
  }
  return status;
}

BrisaStatus brisa_acquire_resource(BrisaHw* hw, uint16_t res, uint16_t access) {
  uint32_t timeout = 0;
  BrisaStatus status = brisa_aq_request_resource(hw, res, access, 0, &timeout, nullptr);
  if (hw->adminq.sq_last_status == BRISA_AQ_RC_EEXIST) goto no_work;
  if (status == BRISA_SUCCESS) return BRISA_SUCCESS;

  brisa_debug(hw, 0x20000, "resource %d acquire type %d failed.\n", res, access);
  {
    uint32_t time_left = timeout;
    while (status != BRISA_SUCCESS && timeout != 0 && time_left != 0) {
      brisa_delay_ms(10);
      time_left = time_left > 10 ? time_left - 10 : 0;
      status = brisa_aq_request_resource(hw, res, access, 0, &timeout, nullptr);
      if (hw->adminq.sq_last_status == BRISA_AQ_RC_EEXIST) goto no_work;
    }
  }
  if (status != BRISA_SUCCESS) brisa_debug(hw, 0x20000, "resource acquire timed out.\n");
  return status;

no_work:
  if (access == BRISA_RES_WRITE) {
    brisa_debug(hw, 0x20000, "resource indicates no work to do.\n");
  } else {
    brisa_debug(hw, 0x20000, "Warning: BRISA_ERR_AQ_NO_WORK not expected\n");
  }
  return BRISA_ERR_AQ_NO_WORK;
}

BrisaStatus brisa_release_resource(BrisaHw* hw, uint16_t res) {
  BrisaStatus status = brisa_aq_release_resource(hw, res, 0, nullptr);
  // Retries of a timed-out release end within one send time-out in all,
  // however long each send waits.
  uint64_t per_ms = VekGetTimeStampsPerMillisecond();
  uint64_t start = VekGetTimeStamp();
  uint64_t limit = uint64_t{hw->adminq.sq_cmd_timeout} * per_ms;
  for (uint32_t total = 0; status == BRISA_ERR_AQ_TIMEOUT && total < hw->adminq.sq_cmd_timeout;
       ++total) {
    if (VekGetTimeStamp() - start >= limit) break;
    brisa_delay_ms(1);
    status = brisa_aq_release_resource(hw, res, 0, nullptr);
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Ports and the part number                                                */
/* ------------------------------------------------------------------------ */

BrisaPortInfo* brisa_find_port_info_by_logical_id(BrisaHw* hw, uint8_t lport) {
  if (hw == nullptr || hw->port_info == nullptr) return nullptr;
  for (uint8_t i = 0; i < hw->num_ports; ++i) {
    if (hw->port_info[i].lport == lport) return &hw->port_info[i];
  }
  brisa_debug(hw, 0x4002, "Port Info not found for port_num=%d\n", lport);
  return nullptr;
}

BrisaStatus brisa_read_pba_string(BrisaHw* hw, uint8_t* buf, uint32_t size) {
  uint16_t flags = 0;
  BrisaStatus status = brisa_read_sr_word(hw, BRISA_SR_PBA_FLAGS, &flags);
  if (status != BRISA_SUCCESS || flags != BRISA_PBA_FLAG_VALID) {
    brisa_debug(hw, 2, "Failed to read PBA flags or flag is invalid.\n");
    // A flag that reads but is not valid is a failure too: there is no
    // string to hand out.
    return status != BRISA_SUCCESS ? status : BRISA_ERR_NVM;
  }
  uint16_t pointer = 0;
  status = brisa_read_sr_word(hw, BRISA_SR_PBA_BLOCK_PTR, &pointer);
  if (status != BRISA_SUCCESS) {
    brisa_debug(hw, 2, "Failed to read PBA Block pointer.\n");
    return status;
  }
  uint16_t block_size = 0;
  status = brisa_read_sr_word(hw, pointer, &block_size);
  if (status != BRISA_SUCCESS) {
    brisa_debug(hw, 2, "Failed to read PBA Block size.\n");
    return status;
  }
  if (block_size == 0 || buf == nullptr) return BRISA_ERR_PARAM;
  uint32_t length = block_size - 1u;
  if (size < length * 2 + 1) {
    brisa_debug(hw, 2, "Buffer to small for PBA data.\n");
    return BRISA_ERR_PARAM;
  }
  for (uint32_t k = 0; k < length; ++k) {
    uint16_t word = 0;
    status = brisa_read_sr_word(hw, static_cast<uint16_t>(pointer + 1 + k), &word);
    if (status != BRISA_SUCCESS) {
      brisa_debug(hw, 2, "Failed to read PBA Block word %d.\n", k);
      return status;
    }
    buf[2 * k] = static_cast<uint8_t>(word >> 8);
    buf[2 * k + 1] = static_cast<uint8_t>(word);
  }
  buf[2 * length] = 0;
  return BRISA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Debug listings                                                           */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_dump_port_info(BrisaHw* hw) {
  for (uint8_t i = 0; hw->port_info != nullptr && i < hw->num_ports; ++i) {
    const BrisaPortInfo& pi = hw->port_info[i];
    brisa_info(hw, "port_info[%d]:\n", i);
    if (pi.pport == 0xFF) {
      brisa_info(hw, "\tvirt_port = %d\n", pi.lport);
    } else {
      brisa_info(hw, "\tphys_port = %d\n", pi.lport);
    }
    brisa_info(hw, "\tswid = %d\n", pi.sw_id);
    brisa_info(hw, "\tdflt_vsi = %d\n", pi.dflt_vsi);
    brisa_info(hw, "\t%s_num = %d\n", pi.is_vf ? "vf" : "pf", pi.pf_vf_num);
    brisa_info(hw, "\tlast_node_teid = %d\n", pi.last_node_teid);
    brisa_info(hw, "\tmedia_type = %d\n", pi.media_type);
    brisa_info(hw, "\tmac_addr: %02x:%02x:%02x:%02x:%02x:%02x\n", pi.mac_lan_addr[0],
               pi.mac_lan_addr[1], pi.mac_lan_addr[2], pi.mac_lan_addr[3], pi.mac_lan_addr[4],
               pi.mac_lan_addr[5]);
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_dump_switch_config(BrisaHw* hw) {
  uint8_t* buf = static_cast<uint8_t*>(brisa_malloc(BRISA_SW_CFG_MAX_BUF_LEN, kFile));
  if (buf == nullptr) return BRISA_ERR_NO_MEMORY;
  uint16_t next = 0;
  BrisaStatus status = BRISA_SUCCESS;
  uint32_t index = 0;
  do {
    uint16_t count = 0;
    status = brisa_aq_get_switch_config(hw, buf, BRISA_SW_CFG_MAX_BUF_LEN, &next, &count, nullptr);
    if (status != BRISA_SUCCESS) break;
    if (count > BRISA_SW_CFG_MAX_BUF_LEN / BRISA_SW_CFG_ELEM_SIZE) {
      count = BRISA_SW_CFG_MAX_BUF_LEN / BRISA_SW_CFG_ELEM_SIZE;
    }
    for (uint16_t i = 0; i < count; ++i, ++index) {
      const uint8_t* elem = buf + i * BRISA_SW_CFG_ELEM_SIZE;
      uint16_t first = Le16(elem);
      uint16_t third = Le16(elem + 4);
      brisa_info(hw, "element[%d]\n", index);
      switch (first >> 14) {
        case BRISA_AQC_GET_SW_CONF_RESP_VIRT_PORT:
          brisa_info(hw, "\tvir_port = %d\n", first & 0x3FF);
          break;
        case BRISA_AQC_GET_SW_CONF_RESP_PHYS_PORT:
          brisa_info(hw, "\tphy_port = %d\n", first & 0x3FF);
          break;
        case BRISA_AQC_GET_SW_CONF_RESP_VSI:
          brisa_info(hw, "\tvsi_num = %d\n", first & 0x3FF);
          break;
        default:
          brisa_info(hw, "\tincorrect vsi/port type\n");
          status = BRISA_ERR_CFG;
          break;
      }
      brisa_info(hw, "\tswid = %d\n", Le16(elem + 2));
      brisa_info(hw, (third & 0x8000) != 0 ? "\tvf_id = %d\n" : "\tpf_id = %d\n", third & 0x7FFF);
    }
  } while (next != 0);
  brisa_free(buf, kFile);
  return status;
}

BrisaStatus brisa_dump_port_topology(BrisaHw* hw, BrisaPortInfo* pi) {
  if (pi == nullptr) return BRISA_ERR_PARAM;
  uint8_t* buf = static_cast<uint8_t*>(brisa_malloc(1792, kFile));
  if (buf == nullptr) return BRISA_ERR_NO_MEMORY;
  uint8_t branches = 0;
  BrisaStatus status = brisa_aq_get_default_topology(hw, pi->lport, buf, 1792, &branches, nullptr);
  if (status != BRISA_SUCCESS) {
    brisa_free(buf, kFile);
    return BRISA_ERR_CFG;
  }
  if (branches < 2 || branches > BRISA_TXSCHED_MAX_BRANCHES) {
    brisa_info(hw, "CHECK: num_branches unexpected %d\n", branches);
  }
  brisa_info(hw, "scheduler tree topology for port %d\n", pi->lport);
  uint8_t shown = branches < BRISA_TXSCHED_MAX_BRANCHES ? branches : BRISA_TXSCHED_MAX_BRANCHES;
  for (uint8_t b = 0; b < shown; ++b) {
    const uint8_t* branch = buf + b * BRISA_TOPO_BRANCH_SIZE;
    uint16_t elems = Le16(branch + 4);
    brisa_info(hw, "\tbranch %d\n", b);
    if (elems < 2 || elems > BRISA_TXSCHED_MAX_BRANCH_ELEMS) {
      brisa_info(hw, "CHECK: num_elements unexpected %d\n", elems);
    }
    if (elems > BRISA_TXSCHED_MAX_BRANCH_ELEMS) elems = BRISA_TXSCHED_MAX_BRANCH_ELEMS;
    for (uint16_t e = 0; e < elems; ++e) {
      BrisaSchedElement elem;
      memcpy(&elem, branch + 8 + e * sizeof(elem), sizeof(elem));
      brisa_info(hw, "\t\tparent 0x%x node 0x%x valid 0x%x priority %d adjustment %d\n",
                 elem.parent_teid, elem.node_teid, elem.valid_sections & 0xF,
                 (elem.generic >> 1) & 7, (elem.generic >> 5) & 3);
    }
  }
  brisa_free(buf, kFile);
  return BRISA_SUCCESS;
}

BrisaStatus brisa_dump_capabilities(BrisaHw* hw) {
  char text[1000] = "";
  brisa_info(hw, "%s", text);
  return BRISA_SUCCESS;
}
