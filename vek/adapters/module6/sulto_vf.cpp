// The virtual function's hardware code. A VF programs no filters, VLAN
// tables or logical ports itself: it touches its own queue registers, and
// asks its PF for everything else in TLV messages over the PF-VF mailbox.
// The PF tells it its MAC address and VLAN, and when its port is ready.

#include <string.h>

#include "vek/adapters/module6/sulto_hw.h"

namespace {

const uint32_t kMaxVfQueues = 16;

bool IsMulticast(const uint8_t* mac) { return (mac[0] & 1u) != 0; }

bool IsZero(const uint8_t* mac) {
  for (int i = 0; i < 6; ++i) {
    if (mac[i] != 0) return false;
  }
  return true;
}

bool IsValidUnicast(const uint8_t* mac) { return !IsMulticast(mac) && !IsZero(mac); }

SultoStatus SendToPf(SultoHw* hw, const uint32_t* msg) {
  SultoMailbox* mbx = &hw->mailbox;
  if (mbx->ops.enqueue_tx == nullptr) return SULTO_MBX_ERR_NOT_OPEN;
  return mbx->ops.enqueue_tx(hw, mbx, msg);
}

}  // namespace

SultoStatus sulto_init_ops_vf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  SultoStatus generic = sulto_init_ops_generic(hw);
  if (generic != SULTO_SUCCESS) return generic;
  SultoMacOps& mac = hw->mac_ops;
  mac.reset_hw = sulto_reset_hw_vf;
  mac.init_hw = sulto_init_hw_vf;
  mac.start_hw = sulto_start_hw_generic;
  mac.stop_hw = sulto_stop_hw_vf;
  mac.get_host_state = sulto_get_host_state_generic;
  mac.is_slot_appropriate = sulto_is_slot_appropriate_vf;
  mac.update_vlan = sulto_update_vlan_vf;
  mac.read_mac_addr = sulto_read_mac_addr_vf;
  mac.update_uc_addr = sulto_update_uc_addr_vf;
  mac.update_mc_addr = sulto_update_mc_addr_vf;
  mac.update_xcast_mode = sulto_update_xcast_mode_vf;
  mac.update_int_moderator = sulto_update_int_moderator_vf;
  mac.update_lport_state = sulto_update_lport_state_vf;
  mac.update_hw_stats = sulto_update_hw_stats_vf;
  mac.rebind_hw_stats = sulto_rebind_hw_stats_vf;
  mac.configure_dglort_map = sulto_configure_dglort_map_vf;
  hw->msix_vector_count = sulto_get_pcie_msix_count_generic(hw);
  return sulto_pfvf_mbx_init(hw, &hw->mailbox, sulto_pf_msg_data_vf, 0);
}

SultoStatus sulto_init_hw_vf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  uint32_t base = sulto_read_reg(hw, sulto_tx_desc_cache(0));
  if (sulto_read_reg(hw, sulto_tx_queue_binding(0)) == SULTO_REG_GONE ||
      sulto_read_reg(hw, sulto_rx_queue_control(0)) == SULTO_REG_GONE) {
    hw->queue_count = 0;
    return SULTO_ERR_NO_QUEUES;
  }

  // The queues end where the descriptor-cache locations start over.
  uint16_t count = 1;
  if (base != SULTO_REG_GONE) {
    for (uint32_t i = 1; i < kMaxVfQueues; ++i) {
      uint32_t location = sulto_read_reg(hw, sulto_tx_desc_cache(i));
      if (location == SULTO_REG_GONE || location == base) break;
      if (sulto_read_reg(hw, sulto_tx_queue_control(i)) == SULTO_REG_GONE ||
          sulto_read_reg(hw, sulto_rx_queue_control(i)) == SULTO_REG_GONE) {
        break;
      }
      count = static_cast<uint16_t>(i + 1);
    }
  }

  SultoStatus err = sulto_disable_queues_generic(hw, count);
  if (err != SULTO_SUCCESS) {
    hw->queue_count = 0;
    return err;
  }
  hw->queue_count = count;
  hw->default_vlan =
      static_cast<uint16_t>((sulto_read_reg(hw, sulto_tx_queue_binding(0)) >> 16) & 0xFFF);
  hw->interrupt_scale = static_cast<uint8_t>((sulto_read_reg(hw, sulto_tx_length(0)) >> 9) & 0x7);
  return SULTO_SUCCESS;
}

SultoStatus sulto_stop_hw_vf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  SultoStatus err = sulto_stop_hw_generic(hw);
  if (err != SULTO_SUCCESS && err != SULTO_ERR_QUEUES_BUSY) return err;

  // The base registers go back to the MAC form the PF left there.
  uint32_t low = 0;
  uint32_t high = 0;
  if (IsValidUnicast(hw->permanent_mac)) {
    const uint8_t* mac = hw->permanent_mac;
    low = static_cast<uint32_t>(mac[3]) << 24 | static_cast<uint32_t>(mac[4]) << 16 |
          static_cast<uint32_t>(mac[5]) << 8;
    high = 0xFF000000u | static_cast<uint32_t>(mac[0]) << 16 | static_cast<uint32_t>(mac[1]) << 8 |
           mac[2];
  }
  for (uint32_t q = 0; q < hw->queue_count; ++q) {
    sulto_write_reg(hw, sulto_tx_base_low(q), low);
    sulto_write_reg(hw, sulto_tx_base_high(q), high);
    sulto_write_reg(hw, sulto_rx_base_low(q), low);
    sulto_write_reg(hw, sulto_rx_base_high(q), high);
    sulto_write_reg(hw, sulto_tx_length(q), static_cast<uint32_t>(hw->interrupt_scale) << 9);
  }
  return err;
}

SultoStatus sulto_reset_hw_vf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  SultoStatus err = sulto_stop_hw_vf(hw);
  if (err == SULTO_ERR_QUEUES_BUSY) {
    ++hw->forced_resets;
  } else if (err != SULTO_SUCCESS) {
    return err;
  }
  sulto_write_reg(hw, SULTO_VF_CONTROL, SULTO_VF_CONTROL_RESET);
  sulto_read_reg(hw, 0);
  VekDelayMicroseconds(1000);
  sulto_write_reg(hw, SULTO_VF_CONTROL, 0);
  return (sulto_read_reg(hw, SULTO_VF_CONTROL) & SULTO_VF_CONTROL_RESET) != 0
             ? SULTO_ERR_RESET_FAILED
             : SULTO_SUCCESS;
}

bool sulto_is_slot_appropriate_vf(SultoHw* hw) {
  (void)hw;
  return true;
}

SultoStatus sulto_read_mac_addr_vf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  uint32_t low = sulto_read_reg(hw, sulto_tx_base_low(0));
  uint32_t high = sulto_read_reg(hw, sulto_tx_base_high(0));
  if ((low & 0xFFu) != 0 || (high >> 24) != 0xFFu) return SULTO_ERR_BAD_MAC_ADDRESS;
  uint8_t mac[6] = {
      static_cast<uint8_t>(high >> 16), static_cast<uint8_t>(high >> 8),
      static_cast<uint8_t>(high),       static_cast<uint8_t>(low >> 24),
      static_cast<uint8_t>(low >> 16),  static_cast<uint8_t>(low >> 8),
  };
  memcpy(hw->permanent_mac, mac, 6);
  memcpy(hw->current_mac, mac, 6);
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Requests to the PF                                                       */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_update_vlan_vf(SultoHw* hw, uint32_t vid, uint8_t vsi, bool set) {
  SULTO_TRACE_ENTRY();
  if (vsi != 0 || (vid & 0xF000F000u) != 0) return SULTO_ERR_BAD_PARAMETER;
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_VF_MSG_MAC_VLAN);
  if (err == SULTO_SUCCESS) {
    err = sulto_tlv_attr_put_value(msg, SULTO_MAC_VLAN_MSG_VLAN, set ? vid : vid | 0x8000u, 4);
  }
  if (err != SULTO_SUCCESS) return err;
  return SendToPf(hw, msg);
}

SultoStatus sulto_update_uc_addr_vf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add, uint8_t flags) {
  SULTO_TRACE_ENTRY();
  (void)glort;
  (void)flags;
  if (mac == nullptr || vid > 0xFFF || !IsValidUnicast(mac)) return SULTO_ERR_BAD_PARAMETER;
  if (IsValidUnicast(hw->permanent_mac) && memcmp(mac, hw->permanent_mac, 6) != 0) {
    return SULTO_ERR_BAD_PARAMETER;
  }
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_VF_MSG_MAC_VLAN);
  if (err == SULTO_SUCCESS) {
    err = sulto_tlv_attr_put_mac_vlan(msg, SULTO_MAC_VLAN_MSG_MAC, mac,
                                      static_cast<uint16_t>(add ? vid : vid | 0x8000u));
  }
  if (err != SULTO_SUCCESS) return err;
  return SendToPf(hw, msg);
}

SultoStatus sulto_update_mc_addr_vf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add) {
  SULTO_TRACE_ENTRY();
  (void)glort;
  if (mac == nullptr || vid > 0xFFF || !IsMulticast(mac)) return SULTO_ERR_BAD_PARAMETER;
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_VF_MSG_MAC_VLAN);
  if (err == SULTO_SUCCESS) {
    err = sulto_tlv_attr_put_mac_vlan(msg, SULTO_MAC_VLAN_MSG_MULTICAST, mac,
                                      static_cast<uint16_t>(add ? vid : vid | 0x8000u));
  }
  if (err != SULTO_SUCCESS) return err;
  return SendToPf(hw, msg);
}

SultoStatus sulto_update_xcast_mode_vf(SultoHw* hw, uint16_t glort, uint8_t mode) {
  SULTO_TRACE_ENTRY();
  (void)glort;
  if (mode > 3) return SULTO_ERR_BAD_PARAMETER;
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_VF_MSG_LPORT_STATE);
  if (err == SULTO_SUCCESS) {
    err = sulto_tlv_attr_put_value(msg, SULTO_LPORT_STATE_MSG_XCAST_MODE, mode, 1);
  }
  if (err != SULTO_SUCCESS) return err;
  return SendToPf(hw, msg);
}

SultoStatus sulto_update_lport_state_vf(SultoHw* hw, uint16_t glort, uint16_t count, bool enable) {
  SULTO_TRACE_ENTRY();
  (void)glort;
  (void)count;
  hw->dglort_map = SULTO_DGLORT_MAP_NONE;
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_VF_MSG_LPORT_STATE);
  if (err == SULTO_SUCCESS && !enable) {
    err = sulto_tlv_attr_put_bool(msg, SULTO_LPORT_STATE_MSG_DISABLE);
  }
  if (err != SULTO_SUCCESS) return err;
  return SendToPf(hw, msg);
}

SultoStatus sulto_update_int_moderator_vf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_VF_MSG_MSIX);
  if (err != SULTO_SUCCESS) return err;
  return SendToPf(hw, msg);
}

/* ------------------------------------------------------------------------ */
/* Messages from the PF                                                     */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_msg_mac_vlan_vf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  (void)mbx;
  const uint32_t* attr = results->attr[SULTO_MAC_VLAN_MSG_DEFAULT_MAC];
  if (attr == nullptr) return SULTO_ERR_BAD_PARAMETER;
  uint8_t mac[6];
  uint16_t vlan = 0;
  SultoStatus err = sulto_tlv_attr_get_mac_vlan(attr, mac, &vlan);
  if (err != SULTO_SUCCESS) return err;
  memcpy(hw->permanent_mac, mac, 6);
  hw->default_vlan = vlan & 0xFFF;
  hw->vlan_forced = (vlan & 0x8000u) != 0 ? 1 : 0;
  return SULTO_SUCCESS;
}

SultoStatus sulto_msg_lport_state_vf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  (void)mbx;
  hw->dglort_map =
      results->attr[SULTO_LPORT_STATE_MSG_READY] != nullptr ? 0xFFFF0000u : 0x0000FFFFu;
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Other operations                                                         */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_configure_dglort_map_vf(SultoHw* hw, SultoDglortCfg* cfg) {
  (void)hw;
  return cfg == nullptr ? SULTO_ERR_BAD_PARAMETER : SULTO_SUCCESS;
}

void sulto_update_hw_stats_vf(SultoHw* hw, SultoHwStats* stats) {
  if (stats == nullptr) return;
  uint32_t queues = hw->queue_count < SULTO_MAX_QUEUES ? hw->queue_count : SULTO_MAX_QUEUES;
  sulto_update_hw_stats_q(hw, stats->q, 0, queues);
}

void sulto_rebind_hw_stats_vf(SultoHw* hw, SultoHwStats* stats) {
  if (stats == nullptr) return;
  uint32_t queues = hw->queue_count < SULTO_MAX_QUEUES ? hw->queue_count : SULTO_MAX_QUEUES;
  sulto_unbind_hw_stats_q(stats->q, 0, queues);
  sulto_update_hw_stats_vf(hw, stats);
}
