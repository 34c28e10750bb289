// The hardware layer's thin API over its operation tables, its set-up, and
// the common operations both function types use: PCI Express bus
// information, MSI-X vectors, start, stop and queue disabling, the host-state
// check and the queue statistics.

#include <string.h>

#include "vek/adapters/module6/sulto_devices.h"
#include "vek/adapters/module6/sulto_hw.h"

namespace {

// Queue registers, queue n at stride 0x40.
uint32_t TxPackets(uint32_t n) { return 0x8009u + 0x40u * n; }
uint32_t TxBytes(uint32_t n) { return 0x800Au + 0x40u * n; }
uint32_t RxPackets(uint32_t n) { return 0x400Au + 0x40u * n; }
uint32_t RxDrops(uint32_t n) { return 0x400Bu + 0x40u * n; }
uint32_t RxBytes(uint32_t n) { return 0x400Cu + 0x40u * n; }

// PCI Express configuration words.

uint32_t LinkWidth(uint16_t word) {
  uint32_t width = (word >> 4) & 0x3F;
  return width == 1 || width == 2 || width == 4 || width == 8 ? width : 0;
}

uint32_t LinkSpeed(uint16_t word) {
  switch (word & 0xF) {
    case 1:
      return 2500;
    case 2:
      return 5000;
    case 3:
      return 8000;
    default:
      return 0;
  }
}

uint32_t PayloadCode(uint32_t field) { return field <= 2 ? field + 1 : 0; }

}  // namespace

/* ------------------------------------------------------------------------ */
/* API                                                                      */
/* ------------------------------------------------------------------------ */

#define SULTO_CALL(slot, ...) \
  (hw->mac_ops.slot != nullptr ? hw->mac_ops.slot(__VA_ARGS__) : SULTO_NOT_SUPPORTED)

SultoStatus sulto_reset_hw(SultoHw* hw) { return SULTO_CALL(reset_hw, hw); }
SultoStatus sulto_init_hw(SultoHw* hw) { return SULTO_CALL(init_hw, hw); }
SultoStatus sulto_start_hw(SultoHw* hw) { return SULTO_CALL(start_hw, hw); }
SultoStatus sulto_stop_hw(SultoHw* hw) { return SULTO_CALL(stop_hw, hw); }
SultoStatus sulto_get_bus_info(SultoHw* hw) { return SULTO_CALL(get_bus_info, hw); }
SultoStatus sulto_read_mac_addr(SultoHw* hw) { return SULTO_CALL(read_mac_addr, hw); }

bool sulto_is_slot_appropriate(SultoHw* hw) {
  return hw->mac_ops.is_slot_appropriate != nullptr ? hw->mac_ops.is_slot_appropriate(hw) : true;
}

SultoStatus sulto_update_vlan(SultoHw* hw, uint32_t vid, uint8_t vsi, bool set) {
  return SULTO_CALL(update_vlan, hw, vid, vsi, set);
}

SultoStatus sulto_update_uc_addr(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                 bool add, uint8_t flags) {
  return SULTO_CALL(update_uc_addr, hw, glort, mac, vid, add, flags);
}

SultoStatus sulto_update_mc_addr(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                 bool add) {
  return SULTO_CALL(update_mc_addr, hw, glort, mac, vid, add);
}

void sulto_update_hw_stats(SultoHw* hw, SultoHwStats* stats) {
  if (hw->mac_ops.update_hw_stats != nullptr) hw->mac_ops.update_hw_stats(hw, stats);
}

void sulto_rebind_hw_stats(SultoHw* hw, SultoHwStats* stats) {
  if (hw->mac_ops.rebind_hw_stats != nullptr) hw->mac_ops.rebind_hw_stats(hw, stats);
}

SultoStatus sulto_configure_dglort_map(SultoHw* hw, SultoDglortCfg* cfg) {
  return SULTO_CALL(configure_dglort_map, hw, cfg);
}

void sulto_set_dma_mask(SultoHw* hw, uint64_t mask) {
  if (hw->mac_ops.set_dma_mask != nullptr) hw->mac_ops.set_dma_mask(hw, mask);
}

SultoStatus sulto_get_fault(SultoHw* hw, uint32_t type, SultoFault* fault) {
  return SULTO_CALL(get_fault, hw, type, fault);
}

#undef SULTO_CALL

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_set_mac_type(SultoHw* hw) {
  SultoStatus err = SULTO_SUCCESS;
  if (hw->vendor_id != VEK_MAKER_PCI_VENDOR_ID) {
    VekMaskedDebugPrint(SULTO_DEBUG_HW, "%s: Unsupported vendor id: %x\n\n", __func__,
                        hw->vendor_id);
    return SULTO_ERR_UNSUPPORTED_DEVICE;
  }
  const SultoDeviceRow* row = sulto_find_device(hw->device_id);
  if (row != nullptr) {
    hw->mac_type = row->mac_type;
  } else {
    VekMaskedDebugPrint(SULTO_DEBUG_HW, "%s: Unsupported device id: %x\n\n", __func__,
                        hw->device_id);
    err = SULTO_ERR_UNSUPPORTED_DEVICE;
  }
  VekMaskedDebugPrint(SULTO_DEBUG_HW, "%s: sulto_set_mac_type found mac: %d, returns: %d\n",
                      __func__, static_cast<int>(hw->mac_type), static_cast<int>(err));
  return err;
}

SultoStatus sulto_init_shared_code(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  if (sulto_read_reg(hw, SULTO_ALT_MODE) != 0) hw->alt_mode = 1;
  SultoStatus err = sulto_set_mac_type(hw);
  if (err != SULTO_SUCCESS) return err;
  switch (hw->mac_type) {
    case SULTO_MAC_PF:
      return sulto_init_ops_pf(hw);
    case SULTO_MAC_VF:
      return sulto_init_ops_vf(hw);
    default:
      return SULTO_ERR_UNSUPPORTED_DEVICE;
  }
}

/* ------------------------------------------------------------------------ */
/* Common operations                                                        */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_init_ops_generic(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  hw->dglort_map = SULTO_DGLORT_MAP_NONE;
  hw->mac_ops.get_bus_info = sulto_get_bus_info_generic;
  return SULTO_SUCCESS;
}

SultoStatus sulto_get_bus_info_generic(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  uint16_t word = _VekReadPciExWord(hw->adapter, SULTO_PCI_LINK_CAPABILITIES);
  hw->bus_width_cap = LinkWidth(word);
  hw->bus_speed_cap = LinkSpeed(word);
  word = _VekReadPciExWord(hw->adapter, SULTO_PCI_DEVICE_CAPABILITIES);
  hw->bus_payload_cap = PayloadCode(word & 0x7u);
  word = _VekReadPciExWord(hw->adapter, SULTO_PCI_LINK_STATUS);
  hw->bus_width = LinkWidth(word);
  hw->bus_speed = LinkSpeed(word);
  word = _VekReadPciExWord(hw->adapter, SULTO_PCI_DEVICE_CONTROL);
  hw->bus_payload = PayloadCode((word >> 5) & 0x7u);
  return SULTO_SUCCESS;
}

uint16_t sulto_get_pcie_msix_count_generic(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  uint16_t count =
      static_cast<uint16_t>((_VekReadPciExWord(hw->adapter, SULTO_PCI_MSIX_CONTROL) & 0x7FF) + 1);
  return count > 256 ? 256 : count;
}

SultoStatus sulto_start_hw_generic(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  hw->transmit_ready = 1;
  return SULTO_SUCCESS;
}

SultoStatus sulto_stop_hw_generic(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  return sulto_disable_queues_generic(hw, hw->queue_count);
}

SultoStatus sulto_disable_queues_generic(SultoHw* hw, uint16_t count) {
  SULTO_TRACE_ENTRY();
  hw->transmit_ready = 0;
  if (hw->register_base == nullptr) return SULTO_SUCCESS;

  for (uint32_t i = 0; i < count; ++i) {
    sulto_write_reg(hw, sulto_tx_queue_control(i),
                    sulto_read_reg(hw, sulto_tx_queue_control(i)) & ~SULTO_Q_TX_ENABLE);
    sulto_write_reg(hw, sulto_rx_queue_control(i),
                    sulto_read_reg(hw, sulto_rx_queue_control(i)) & ~SULTO_Q_RX_ENABLE);
  }
  // A queue that reads all ones is one the function does not have; a first
  // word that reads all ones is a function that is gone, whose queues
  // cannot be seen stopping.
  if (sulto_read_reg(hw, 0) == SULTO_REG_GONE) return SULTO_ERR_QUEUES_BUSY;
  VekDelayMicroseconds(1);

  // One budget of polls for all queues.
  int budget = 1000;
  for (uint32_t i = 0; i < count; ++i) {
    while (true) {
      uint32_t tx = sulto_read_reg(hw, sulto_tx_queue_control(i));
      uint32_t rx = sulto_read_reg(hw, sulto_rx_queue_control(i));
      bool busy = (tx != SULTO_REG_GONE && (tx & SULTO_Q_TX_ENABLE) != 0) ||
                  (rx != SULTO_REG_GONE && (rx & SULTO_Q_RX_ENABLE) != 0);
      if (!busy) break;
      if (--budget <= 0) return SULTO_ERR_QUEUES_BUSY;
      VekDelayMicroseconds(1);
    }
  }
  return SULTO_SUCCESS;
}

SultoStatus sulto_get_host_state_generic(SultoHw* hw, bool* host_ready) {
  SULTO_TRACE_ENTRY();
  SultoMailbox* mbx = &hw->mailbox;
  SultoStatus err = SULTO_SUCCESS;
  uint32_t control = sulto_read_reg(hw, sulto_tx_queue_control(0));
  // carry-on: the host state is judged by the mailbox state the processing
  // left, whatever it returned
  if (mbx->ops.process != nullptr) (void)mbx->ops.process(hw, mbx);

  if (control == SULTO_REG_GONE) {
    hw->host_state_pending = 1;
  } else {
    if ((control & SULTO_Q_TX_ENABLE) == 0) hw->host_state_pending = 1;
    if ((control & SULTO_Q_TX_ENABLE) != 0 && hw->host_state_pending == 0) {
      // Nothing changed since the last check.
    } else if (hw->transmit_ready != 0 && (control & SULTO_Q_TX_ENABLE) == 0) {
      err = SULTO_ERR_RESET_NEEDED;
    } else if (mbx->retry_count == 0) {
      err = SULTO_ERR_RESET_NEEDED;
    } else if (mbx->state != SULTO_STATE_OPEN) {
      // Not yet talking to the peer.
    } else if (hw->dglort_map == SULTO_DGLORT_MAP_NONE) {
      err = hw->mac_ops.request_lport_map != nullptr ? hw->mac_ops.request_lport_map(hw)
                                                     : SULTO_SUCCESS;
    } else {
      hw->host_state_pending = 0;
    }
  }
  if (host_ready != nullptr) *host_ready = hw->host_state_pending == 0;
  return err;
}

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

uint32_t sulto_read_hw_stats_32b(SultoHw* hw, uint32_t reg, SultoHwStat* stat) {
  uint32_t value = sulto_read_reg(hw, reg);
  if (hw->register_base == nullptr) stat->high = 0;
  return value - stat->base;
}

uint64_t sulto_read_hw_stats_48b(SultoHw* hw, uint32_t reg, SultoHwStat* stat) {
  uint32_t high = sulto_read_reg(hw, reg + 1);
  uint32_t low = 0;
  uint32_t again = high;
  // A carry between the two halves shows as a changed high word.
  do {
    high = again;
    low = sulto_read_reg(hw, reg);
    again = sulto_read_reg(hw, reg + 1);
  } while (again != high);
  uint64_t increase = (static_cast<uint64_t>(high - stat->high) << 32) + low - stat->base;
  return increase & 0x0000FFFFFFFFFFFFull;
}

void sulto_update_hw_base_48b(SultoHwStat* stat, uint64_t increase) {
  if (increase == 0) return;
  uint64_t base = static_cast<uint64_t>(stat->base) + increase;
  stat->base = static_cast<uint32_t>(base);
  stat->high += static_cast<uint32_t>(base >> 32);
}

void sulto_update_hw_stats_tx_q(SultoHw* hw, SultoQueueStats* q, uint32_t queue) {
  uint32_t id = sulto_read_reg(hw, sulto_tx_queue_binding(queue));
  uint32_t packets = 0;
  uint64_t bytes = 0;
  uint32_t again = id;
  do {
    id = again;
    packets = sulto_read_hw_stats_32b(hw, TxPackets(queue), &q->tx_packets);
    bytes = packets != 0 ? sulto_read_hw_stats_48b(hw, TxBytes(queue), &q->tx_bytes) : 0;
    again = sulto_read_reg(hw, sulto_tx_queue_binding(queue));
  } while ((again & 0x7F) != (id & 0x7F));

  uint32_t binding = (id & 0x7F) | SULTO_BINDING_VALID;
  if (q->tx_packets.high == binding) {
    q->tx_packets.count += packets;
    q->tx_bytes.count += bytes;
  }
  q->tx_packets.base += packets;
  sulto_update_hw_base_48b(&q->tx_bytes, bytes);
  q->tx_packets.high = binding;
}

void sulto_update_hw_stats_rx_q(SultoHw* hw, SultoQueueStats* q, uint32_t queue) {
  uint32_t id = sulto_read_reg(hw, sulto_rx_queue_control(queue));
  uint32_t drops = 0;
  uint32_t packets = 0;
  uint64_t bytes = 0;
  uint32_t again = id;
  do {
    id = again;
    drops = sulto_read_hw_stats_32b(hw, RxDrops(queue), &q->rx_drops);
    packets = sulto_read_hw_stats_32b(hw, RxPackets(queue), &q->rx_packets);
    bytes = packets != 0 ? sulto_read_hw_stats_48b(hw, RxBytes(queue), &q->rx_bytes) : 0;
    again = sulto_read_reg(hw, sulto_rx_queue_control(queue));
  } while (((again >> 2) & 0x7F) != ((id >> 2) & 0x7F));

  uint32_t binding = ((id >> 2) & 0x7F) | SULTO_BINDING_VALID;
  if (q->rx_packets.high == binding) {
    q->rx_drops.count += drops;
    q->rx_packets.count += packets;
    q->rx_bytes.count += bytes;
  }
  q->rx_drops.base += drops;
  q->rx_packets.base += packets;
  sulto_update_hw_base_48b(&q->rx_bytes, bytes);
  q->rx_packets.high = binding;
}

void sulto_update_hw_stats_q(SultoHw* hw, SultoQueueStats* q, uint32_t first, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    sulto_update_hw_stats_tx_q(hw, &q[i], first + i);
    sulto_update_hw_stats_rx_q(hw, &q[i], first + i);
  }
}

void sulto_unbind_hw_stats_q(SultoQueueStats* q, uint32_t first, uint32_t count) {
  (void)first;
  for (uint32_t i = 0; i < count; ++i) {
    q[i].rx_packets.high = 0;
    q[i].tx_packets.high = 0;
  }
}
