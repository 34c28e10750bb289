// Generic MAC operations: receive addresses, the multicast and VLAN tables,
// LEDs, bus information and the LAN function, bus mastering, the software
// semaphore, counter clearing and adaptive inter-frame spacing.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint16_t kLedWordDefault = 0x8911;

uint32_t ReceiveAddressLowOffset(uint32_t index) {
  return (index < 16 ? kGeldaReceiveAddressLow : kGeldaReceiveAddressLowUpper) + 8 * index;
}

// Counters read by the base clear, in this order.
const uint16_t kBaseCounters[] = {
    0x4000, 0x4008, 0x4010, 0x4014, 0x4018, 0x401C, 0x4020, 0x4028, 0x4030, 0x4038,
    0x4040, 0x4048, 0x404C, 0x4050, 0x4054, 0x4058, 0x4074, 0x4078, 0x407C, 0x4080,
    0x4088, 0x408C, 0x4090, 0x4094, 0x40A0, 0x40A4, 0x40A8, 0x40AC, 0x40B0, 0x40C0,
    0x40C4, 0x40C8, 0x40CC, 0x40D0, 0x40D4, 0x40F0, 0x40F4,
};

}  // namespace

/* ------------------------------------------------------------------------ */
/* Receive addresses                                                        */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_rar_set_generic(GeldaHw* hw, uint8_t* address, uint32_t index) {
  GELDA_ENTRY();
  uint32_t low = static_cast<uint32_t>(address[0]) | static_cast<uint32_t>(address[1]) << 8 |
                 static_cast<uint32_t>(address[2]) << 16 | static_cast<uint32_t>(address[3]) << 24;
  uint32_t high = static_cast<uint32_t>(address[4]) | static_cast<uint32_t>(address[5]) << 8;
  if (low != 0 || high != 0) high |= kGeldaReceiveAddressValid;
  // The whole computed offset goes through the ga01 map.
  uint32_t offset = ReceiveAddressLowOffset(index);
  gelda_wr32(hw, offset, low);
  gelda_flush(hw);
  gelda_wr32(hw, offset + 4, high);
  gelda_flush(hw);
  return GELDA_SUCCESS;
}

void gelda_init_rx_addrs_generic(GeldaHw* hw, uint16_t count) {
  GELDA_ENTRY();
  GELDA_DEBUG("Programming MAC Address into RAR[0]\n");
  // Nothing to report to: every entry is written, those the firmware holds refuse it.
  (void)gelda_rar_set(hw, hw->mac_addr, 0);
  GELDA_DEBUG("Clearing RAR[1-%u]\n", count - 1u);
  uint8_t zero[6] = {};
  for (uint32_t i = 1; i < count; ++i) (void)gelda_rar_set(hw, zero, i);  // as above
}

void gelda_get_mac_addr_generic(GeldaHw* hw, uint8_t* address) {
  GELDA_ENTRY();
  uint32_t low_offset = gelda_reg_offset(hw, kGeldaReceiveAddressLow);
  uint32_t low = _VekReadMacReg(hw->adapter, low_offset);
  uint32_t high = _VekReadMacReg(hw->adapter, low_offset + 4);
  for (int i = 0; i < 4; ++i) address[i] = static_cast<uint8_t>(low >> (8 * i));
  address[4] = static_cast<uint8_t>(high);
  address[5] = static_cast<uint8_t>(high >> 8);
}

GeldaStatus gelda_check_alt_mac_addr_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t word = 0;
  int result = gelda_read_nvm(hw, 3, 1, &word);
  if (result != GELDA_SUCCESS) return result;
  uint32_t type = hw->mac_type;
  if (type <= 12 || type == 15 || type >= 29) return GELDA_SUCCESS;
  uint16_t pointer = 0;
  result = gelda_read_nvm(hw, 0x37, 1, &pointer);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG("NVM Read Error\n");
    return result;
  }
  if (pointer == 0 || pointer == 0xFFFF) return GELDA_SUCCESS;
  pointer = static_cast<uint16_t>(pointer + 3 * hw->lan_function);
  uint8_t address[6];
  for (uint16_t i = 0; i < 3; ++i) {
    result = gelda_read_nvm(hw, static_cast<uint16_t>(pointer + i), 1, &word);
    if (result != GELDA_SUCCESS) {
      GELDA_DEBUG("NVM Read Error\n");
      return result;
    }
    address[2 * i] = static_cast<uint8_t>(word);
    address[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  if ((address[0] & 1) != 0) {
    GELDA_DEBUG("Ignoring Alternate Mac Address with MC bit set\n");
    return GELDA_SUCCESS;
  }
  return gelda_rar_set(hw, address, 0);
}

/* ------------------------------------------------------------------------ */
/* Multicast and VLAN tables                                                */
/* ------------------------------------------------------------------------ */

uint32_t gelda_hash_mc_addr_generic(GeldaHw* hw, uint8_t* address) {
  GELDA_ENTRY();
  uint32_t mask = static_cast<uint32_t>(hw->mc_table_size) * 32 - 1;
  // The table has at least 8 registers, so mask >> shift reaches 0xFF.
  uint32_t shift = 0;
  while (shift < 24 && (mask >> shift) != 0xFF) ++shift;
  static const uint32_t kTypeShift[] = {0, 1, 2, 4};
  shift += kTypeShift[hw->mc_hash_type & 3];
  uint32_t low = shift <= 8 ? address[4] >> (8 - shift) : address[4] << (shift - 8);
  return (low | (static_cast<uint32_t>(address[5]) << shift)) & mask;
}

void gelda_update_mc_addr_list_generic(GeldaHw* hw, uint8_t* addresses, uint32_t count) {
  GELDA_ENTRY();
  for (uint32_t& word : hw->mc_table_shadow) word = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t hash = gelda_hash_mc_addr(hw, addresses + 6 * i);
    uint32_t word = (hash >> 5) & (hw->mc_table_size - 1u);
    hw->mc_table_shadow[word % GELDA_MC_TABLE_SHADOW_WORDS] |= 1u << (hash & 31);
  }
  for (int i = static_cast<int>(hw->mc_table_size) - 1; i >= 0; --i) {
    gelda_wr32_array(hw, kGeldaMta, static_cast<uint32_t>(i),
                     hw->mc_table_shadow[i % GELDA_MC_TABLE_SHADOW_WORDS]);
  }
  gelda_flush(hw);
}

void gelda_write_vfta_generic(GeldaHw* hw, uint32_t index, uint32_t value) {
  GELDA_ENTRY();
  gelda_wr32_array(hw, kGeldaVlanTable, index, value);
  gelda_flush(hw);
}

void gelda_clear_vfta_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  for (uint32_t i = 0; i < kGeldaVlanTableWords; ++i) {
    gelda_wr32_array(hw, kGeldaVlanTable, i, 0);
    gelda_flush(hw);
  }
}

/* ------------------------------------------------------------------------ */
/* LEDs                                                                     */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_valid_led_default_generic(GeldaHw* hw, uint16_t* data) {
  GELDA_ENTRY();
  int result = hw->nvm_ops.read != nullptr ? hw->nvm_ops.read(hw, 4, 1, data) : GELDA_ERR_CONFIG;
  if (result != GELDA_SUCCESS || *data == 0 || *data == 0xFFFF) *data = kLedWordDefault;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_id_led_init_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t word = 0;
  int result = hw->nvm_ops.valid_led_default != nullptr ? hw->nvm_ops.valid_led_default(hw, &word)
                                                        : GELDA_ERR_CONFIG;
  if (result != GELDA_SUCCESS) return result;
  uint32_t led = gelda_rd32(hw, kGeldaLedControl);
  hw->led_ctl_default = led;
  hw->led_ctl_off = led;
  hw->led_ctl_on = led;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t mode = (word >> (4 * i)) & 0xF;
    uint32_t shift = 8 * i;
    uint32_t byte_mask = 0xFFu << shift;
    if (mode >= 4 && mode <= 6) {
      hw->led_ctl_off = (hw->led_ctl_off & ~byte_mask) | (0x0Eu << shift);
    } else if (mode >= 7 && mode <= 9) {
      hw->led_ctl_off = (hw->led_ctl_off & ~byte_mask) | (0x0Fu << shift);
    }
    if (mode == 2 || mode == 5 || mode == 8) {
      hw->led_ctl_on = (hw->led_ctl_on & ~byte_mask) | (0x0Eu << shift);
    } else if (mode == 3 || mode == 6 || mode == 9) {
      hw->led_ctl_on = (hw->led_ctl_on & ~byte_mask) | (0x0Fu << shift);
    }
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_setup_led_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->mac_ops.setup_led != gelda_setup_led_generic) return GELDA_ERR_CONFIG;
  if (hw->media_type == GELDA_MEDIA_FIBER) {
    uint32_t led = gelda_rd32(hw, kGeldaLedControl);
    hw->led_ctl_default = led;
    gelda_wr32(hw, kGeldaLedControl, (led & ~0xFFu) | (led & 0x30u) | 0x0Fu);
  } else if (hw->media_type == GELDA_MEDIA_COPPER) {
    gelda_wr32(hw, kGeldaLedControl, hw->led_ctl_off);
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_cleanup_led_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaLedControl, hw->led_ctl_default);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_led_on_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type == GELDA_MEDIA_FIBER) {
    uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
    gelda_wr32(hw, kGeldaCtrl, (ctrl & ~kGeldaCtrlSwdpin0) | kGeldaCtrlSwdpio0);
  } else if (hw->media_type == GELDA_MEDIA_COPPER) {
    gelda_wr32(hw, kGeldaLedControl, hw->led_ctl_on);
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_led_off_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type == GELDA_MEDIA_FIBER) {
    uint32_t ctrl = gelda_rd32(hw, kGeldaCtrl);
    gelda_wr32(hw, kGeldaCtrl, ctrl | kGeldaCtrlSwdpin0 | kGeldaCtrlSwdpio0);
  } else if (hw->media_type == GELDA_MEDIA_COPPER) {
    gelda_wr32(hw, kGeldaLedControl, hw->led_ctl_off);
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_blink_led_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type == GELDA_MEDIA_FIBER) {
    gelda_wr32(hw, kGeldaLedControl, 0x8E);
    return GELDA_SUCCESS;
  }
  uint32_t blink = hw->led_ctl_on;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t shift = 8 * i;
    uint32_t on_mode = (hw->led_ctl_default >> shift) & 0x40 ? 0xF : 0xE;
    if (((blink >> shift) & 0xF) == on_mode) {
      blink &= ~(0xFu << shift);
      blink |= 0x8Eu << shift;
    }
  }
  gelda_wr32(hw, kGeldaLedControl, blink);
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Bus information and the LAN function                                     */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_get_bus_info_pci_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t status = gelda_rd32(hw, kGeldaStatus);
  if ((status & (1u << 13)) != 0) {
    hw->bus_type = GELDA_BUS_TYPE_PCIX;
    static const uint32_t kPcixSpeed[] = {2, 3, 5, 8};
    hw->bus_speed = kPcixSpeed[(status >> 14) & 3];
  } else {
    hw->bus_type = GELDA_BUS_TYPE_PCI;
    hw->bus_speed = (status & (1u << 11)) != 0 ? 2 : 1;
  }
  hw->bus_width = (status & (1u << 12)) != 0 ? GELDA_BUS_WIDTH_64 : GELDA_BUS_WIDTH_32;
  if (hw->mac_ops.set_lan_id != nullptr) hw->mac_ops.set_lan_id(hw);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_bus_info_pcie_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->bus_type = GELDA_BUS_TYPE_PCI_EXPRESS;
  uint16_t link_status = 0;
  if (gelda_read_pcie_cap_reg(hw, 0x12, &link_status) != 0) {
    hw->bus_speed = 0;
    hw->bus_width = 0;
  } else {
    hw->bus_speed = link_status & 0xF;
    hw->bus_width = (link_status >> 4) & 0x3F;
  }
  if (hw->mac_ops.set_lan_id != nullptr) hw->mac_ops.set_lan_id(hw);
  return GELDA_SUCCESS;
}

void gelda_set_lan_id_single_port(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->lan_function = 0;
}

void gelda_set_lan_id_multi_port_pcie(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->lan_function = static_cast<uint16_t>((gelda_rd32(hw, kGeldaStatus) >> 2) & 3);
}

void gelda_set_lan_id_multi_port_pci(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t header = 0;
  gelda_read_pci_cfg(hw, 0x0E, &header);
  if ((header & 0x80) != 0) {
    hw->lan_function = static_cast<uint16_t>((gelda_rd32(hw, kGeldaStatus) >> 2) & 3);
  } else {
    hw->lan_function = 0;
  }
}

/* ------------------------------------------------------------------------ */
/* Bus mastering and PCI settings                                           */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_disable_pcie_master_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->bus_type != GELDA_BUS_TYPE_PCI_EXPRESS) return GELDA_SUCCESS;
  gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) | kGeldaCtrlMasterDisable);
  for (int i = 0; i < 800; ++i) {
    if ((gelda_rd32(hw, kGeldaStatus) & kGeldaStatusMasterEnable) == 0) return GELDA_SUCCESS;
    VekDelayMicroseconds(100);
  }
  GELDA_DEBUG("Master requests are pending.\n");
  return GELDA_ERR_MASTER_REQUESTS_PENDING;
}

GeldaStatus gelda_enable_pcie_master_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->bus_type == GELDA_BUS_TYPE_PCI_EXPRESS) {
    gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) & ~kGeldaCtrlMasterDisable);
  }
  return GELDA_SUCCESS;
}

void gelda_set_pcie_no_snoop_generic(GeldaHw* hw, uint32_t bits) {
  GELDA_ENTRY();
  if (hw->bus_type != GELDA_BUS_TYPE_PCI_EXPRESS || bits == 0) return;
  uint32_t gcr = gelda_rd32(hw, kGeldaGcr);
  gelda_wr32(hw, kGeldaGcr, (gcr & ~0x3Fu) | (bits & 0x3F));
}

void gelda_pcix_mmrbc_workaround_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->bus_type != GELDA_BUS_TYPE_PCIX) return;
  uint16_t command = 0;
  uint16_t status = 0;
  gelda_read_pci_cfg(hw, 0xE6, &command);
  gelda_read_pci_cfg(hw, 0xEA, &status);
  uint16_t maximum = (status >> 5) & 3;
  if (maximum == 3) maximum = 2;
  uint16_t current = (command >> 2) & 3;
  if (current > maximum) {
    command = static_cast<uint16_t>((command & ~0xCu) | (maximum << 2));
    gelda_write_pci_cfg(hw, 0xE6, &command);
  }
}

GeldaStatus gelda_get_auto_rd_done_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  for (int i = 0; i < 10; ++i) {
    if (gelda_bits_set(gelda_rd32(hw, kGeldaEecd), kGeldaEecdAutoReadDone)) return GELDA_SUCCESS;
    VekDelayMilliseconds(1);
  }
  GELDA_DEBUG("Auto read by HW from NVM has not completed.\n");
  return GELDA_ERR_RESET;
}

/* ------------------------------------------------------------------------ */
/* Software semaphore                                                       */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_get_hw_semaphore_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t tries = static_cast<uint32_t>(hw->nvm_word_size) + 1;
  bool free = false;
  for (uint32_t i = 0; i < tries; ++i) {
    uint32_t swsm = gelda_rd32(hw, kGeldaSwsm);
    if ((swsm & kGeldaSwsmSmbi) == 0) {
      free = true;
      break;
    }
    if (gelda_all_ones(swsm)) break;
    VekDelayMicroseconds(50);
  }
  if (!free) {
    GELDA_DEBUG("Driver can't access device - SMBI bit is set.\n");
    return GELDA_ERR_NVM;
  }
  for (uint32_t i = 0; i < tries; ++i) {
    gelda_wr32(hw, kGeldaSwsm, gelda_rd32(hw, kGeldaSwsm) | kGeldaSwsmSwesmbi);
    uint32_t swsm = gelda_rd32(hw, kGeldaSwsm);
    if (gelda_bits_set(swsm, kGeldaSwsmSwesmbi)) return GELDA_SUCCESS;
    if (gelda_all_ones(swsm)) break;
    // A bit written that reads back 0 at the first attempt may be a removed
    // device's: configuration space is asked once.
    if (i == 0 && swsm == 0 && _VekConfirmAdapterGone(hw->adapter)) break;
    VekDelayMicroseconds(50);
  }
  gelda_put_hw_semaphore_generic(hw);
  GELDA_DEBUG("Driver can't access the NVM\n");
  return GELDA_ERR_NVM;
}

void gelda_put_hw_semaphore_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_wr32(hw, kGeldaSwsm, gelda_rd32(hw, kGeldaSwsm) & ~(kGeldaSwsmSmbi | kGeldaSwsmSwesmbi));
}

/* ------------------------------------------------------------------------ */
/* Software/firmware synchronisation                                        */
/* ------------------------------------------------------------------------ */

// SW_FW_SYNC 0x5B5C: bits 15-0 the driver side's claims, bits 31-16 the
// firmware's claims of the same resources. The register changes only while
// the hardware semaphore is held; a resource is claimed only when neither
// side holds it, retried 5 ms apart.
GeldaStatus gelda_acquire_swfw_sync_common(GeldaHw* hw, uint16_t mask, int attempts,
                                           GeldaStatus (*take_semaphore)(GeldaHw*),
                                           const char* caller) {
  uint32_t firmware = static_cast<uint32_t>(mask) << 16;
  for (int i = 0; i < attempts; ++i) {
    if (take_semaphore(hw) != GELDA_SUCCESS) return GELDA_ERR_SWFW_SYNC;
    uint32_t sync = gelda_rd32(hw, kGeldaSwFwSync);
    if ((sync & (mask | firmware)) == 0) {
      gelda_wr32(hw, kGeldaSwFwSync, sync | mask);
      gelda_put_hw_semaphore_generic(hw);
      return GELDA_SUCCESS;
    }
    gelda_put_hw_semaphore_generic(hw);
    VekDelayMilliseconds(5);
  }
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Driver can't access resource, SW_FW_SYNC timeout.\n",
                      caller);
  return GELDA_ERR_SWFW_SYNC;
}

// The semaphore is retried as often as the acquire tries; one that never
// comes free leaves the claim in place (writing without it could drop a
// firmware claim) and says so.
void gelda_release_swfw_sync_common(GeldaHw* hw, uint16_t mask, int attempts,
                                    GeldaStatus (*take_semaphore)(GeldaHw*), const char* caller) {
  for (int i = 0; i < attempts; ++i) {
    if (take_semaphore(hw) == GELDA_SUCCESS) {
      gelda_wr32(hw, kGeldaSwFwSync, gelda_rd32(hw, kGeldaSwFwSync) & ~static_cast<uint32_t>(mask));
      gelda_put_hw_semaphore_generic(hw);
      return;
    }
  }
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Semaphore not granted, resource 0x%x not released\n",
                      caller, mask);
}

/* ------------------------------------------------------------------------ */
/* Counters and adaptive IFS                                                */
/* ------------------------------------------------------------------------ */

void gelda_clear_hw_cntrs_base_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  for (uint16_t counter : kBaseCounters) (void)gelda_rd32(hw, counter);
}

void gelda_reset_adaptive_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->adaptive_ifs_enabled) {
    GELDA_DEBUG("Not in Adaptive IFS mode!\n");
    return;
  }
  hw->ifs_value = 0;
  hw->ifs_min = 40;
  hw->ifs_max = 80;
  hw->ifs_step = 10;
  hw->ifs_ratio = 4;
  hw->ifs_active = 0;
  gelda_wr32(hw, kGeldaAdaptiveIfs, 0);
}

void gelda_update_adaptive_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  if (!hw->adaptive_ifs_enabled) {
    GELDA_DEBUG("Not in Adaptive IFS mode!\n");
    return;
  }
  if (hw->tx_packet_delta_count <
      static_cast<uint64_t>(hw->ifs_ratio) * hw->collision_delta_count) {
    if (hw->tx_packet_delta_count > 1000) {
      hw->ifs_active = 1;
      if (hw->ifs_value < hw->ifs_max) {
        if (hw->ifs_value == 0) {
          hw->ifs_value = hw->ifs_min;
        } else {
          hw->ifs_value = static_cast<uint16_t>(hw->ifs_value + hw->ifs_step);
        }
        gelda_wr32(hw, kGeldaAdaptiveIfs, hw->ifs_value);
      }
    }
  } else if (hw->ifs_active && hw->tx_packet_delta_count <= 1000) {
    hw->ifs_value = 0;
    hw->ifs_active = 0;
    gelda_wr32(hw, kGeldaAdaptiveIfs, 0);
  }
}

/* ------------------------------------------------------------------------ */
/* Utilities                                                                */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_write_8bit_ctrl_reg_generic(GeldaHw* hw, uint32_t reg, uint32_t offset,
                                              uint8_t data) {
  GELDA_ENTRY();
  gelda_wr32(hw, reg, static_cast<uint32_t>(data) | offset << 8);
  for (int i = 0; i < 640; ++i) {
    VekDelayMicroseconds(5);
    if (gelda_bits_set(gelda_rd32(hw, reg), 1u << 31)) return GELDA_SUCCESS;
  }
  GELDA_DEBUG("Reg %08x did not indicate ready\n", reg);
  return GELDA_ERR_PHY;
}

GeldaStatus gelda_stop_adapter(GeldaHw* hw, bool* stopped) {
  GELDA_ENTRY();
  if (*stopped) {
    GELDA_DEBUG("Exiting because the adapter is already stopped!!!\n");
    return GELDA_SUCCESS;
  }
  GELDA_DEBUG("Masking off all interrupts\n");
  gelda_wr32(hw, kGeldaInterruptMaskClear, 0xFFFFFFFF);
  *stopped = true;
  return gelda_reset_hw(hw);
}
