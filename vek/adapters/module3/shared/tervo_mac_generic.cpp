// The MAC operations every generation shares unless it replaces them:
// hardware initialisation and start, the adapter stop, bus information and
// LAN id, the bus-master disable, statistics clearing, relaxed ordering, the
// packet-buffer split, the manageability tests, the driver version, device
// capabilities, the MSI-X vector count, receive enable and disable and the
// security receive path.

#include "vek/adapters/module3/shared/tervo_hw.h"

TervoStatus tervo_init_hw_generic(TervoHw* hw) {
  static const char* const kName = "tervo_init_hw_generic";
  TERVO_ENTER(kName);
  int32_t status =
      hw->mac.ops.reset_hw != nullptr ? hw->mac.ops.reset_hw(hw) : TERVO_NOT_IMPLEMENTED;
  if (status == TERVO_SUCCESS || status == TERVO_ERR_SFP_NOT_PRESENT)
    status = hw->mac.ops.start_hw != nullptr ? hw->mac.ops.start_hw(hw) : TERVO_NOT_IMPLEMENTED;
  if (hw->mac.ops.init_led_link_act != nullptr) (void)hw->mac.ops.init_led_link_act(hw);
  if (status != TERVO_SUCCESS) TERVO_DEBUG(kName, "Failed to initialize HW, STATUS = %d\n", status);
  return status;
}

TervoStatus tervo_start_hw_generic(TervoHw* hw) {
  static const char* const kName = "tervo_start_hw_generic";
  TERVO_ENTER(kName);
  hw->phy.media_type = hw->mac.ops.get_media_type != nullptr ? hw->mac.ops.get_media_type(hw) : 0;
  if (hw->mac.ops.clear_vfta != nullptr) (void)hw->mac.ops.clear_vfta(hw);
  if (hw->mac.ops.clear_hw_cntrs != nullptr) (void)hw->mac.ops.clear_hw_cntrs(hw);
  tervo_write_reg(hw, TERVO_CTRL_EXT, tervo_read_reg(hw, TERVO_CTRL_EXT) | 0x10000);
  tervo_write_flush(hw);
  int32_t status = tervo_setup_fc(hw);
  if (status != TERVO_SUCCESS && status != TERVO_NOT_IMPLEMENTED) {
    TERVO_DEBUG(kName, "Flow control setup failed, returning %d\n", status);
    return status;
  }
  switch (hw->mac.type) {
    case TERVO_MAC_TA02:
    case TERVO_MAC_TA06:
    case TERVO_MAC_TA07: {
      uint16_t caps = 0;
      if (hw->mac.ops.get_device_caps != nullptr) (void)hw->mac.ops.get_device_caps(hw, &caps);
      hw->link_check = (caps & 0x80) == 0 ? 1 : 0;
      break;
    }
    default:
      hw->link_check = 0;
      break;
  }
  hw->adapter_stopped = 0;
  return TERVO_SUCCESS;
}

namespace {

// The receive DCA control register of a queue.
uint32_t RxDcaControl(uint32_t queue) {
  if (queue <= 15) return 0x02200 + 4 * queue;
  if (queue <= 63) return 0x0100C + 0x40 * queue;
  return 0x0C00C + 0x40 * queue;
}

}  // namespace

TervoStatus tervo_start_hw_gen2(TervoHw* hw) {
  TERVO_ENTER("tervo_start_hw_gen2");
  for (uint32_t i = 0; i < hw->mac.max_tx_queues; ++i) {
    tervo_write_reg(hw, 0x04904, i);
    tervo_write_reg(hw, 0x04984, 0);
  }
  tervo_write_flush(hw);
  for (uint32_t i = 0; i < hw->mac.max_tx_queues; ++i) {
    uint32_t reg = 0x0600C + 0x40 * i;
    tervo_write_reg(hw, reg, tervo_read_reg(hw, reg) & ~0x800u);
  }
  for (uint32_t i = 0; i < hw->mac.max_rx_queues; ++i) {
    uint32_t reg = RxDcaControl(i);
    tervo_write_reg(hw, reg, tervo_read_reg(hw, reg) & ~(0x2000u | 0x8000u));
  }
  return TERVO_SUCCESS;
}

void tervo_enable_relaxed_ordering_gen2(TervoHw* hw) {
  TERVO_ENTER("tervo_enable_relaxed_ordering_gen2");
  for (uint32_t i = 0; i < hw->mac.max_tx_queues; ++i) {
    uint32_t reg = 0x0600C + 0x40 * i;
    tervo_write_reg(hw, reg, tervo_read_reg(hw, reg) | 0x800u);
  }
  for (uint32_t i = 0; i < hw->mac.max_rx_queues; ++i) {
    uint32_t reg = RxDcaControl(i);
    tervo_write_reg(hw, reg, tervo_read_reg(hw, reg) | 0x2000u | 0x8000u);
  }
}

TervoStatus tervo_stop_adapter_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_stop_adapter_generic");
  hw->adapter_stopped = 1;
  tervo_disable_rx(hw);
  tervo_write_reg(hw, 0x00888, 0xFFFFFFFF);
  (void)tervo_read_reg(hw, 0x00800);
  for (uint32_t i = 0; i < hw->mac.max_tx_queues; ++i)
    tervo_write_reg(hw, 0x06028 + 0x40 * i, 0x04000000);
  for (uint32_t i = 0; i < hw->mac.max_rx_queues; ++i) {
    uint32_t reg = i <= 63 ? 0x01028 + 0x40 * i : 0x0C028 + 0x40 * i;
    uint32_t value = tervo_read_reg(hw, reg);
    value &= ~0x02000000u;
    value |= 0x04000000u;
    tervo_write_reg(hw, reg, value);
  }
  tervo_write_flush(hw);
  VekDelayMilliseconds(2);
  return tervo_disable_pcie_master(hw);
}

TervoStatus tervo_get_bus_info_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_get_bus_info_generic");
  tervo_set_pci_config_data_generic(hw, tervo_read_pci_cfg_word(hw, 0xB2));
  return TERVO_SUCCESS;
}

void tervo_set_pci_config_data_generic(TervoHw* hw, uint16_t linkStatus) {
  TERVO_ENTER("tervo_set_pci_config_data_generic");
  if (hw->bus.type == 0) hw->bus.type = TERVO_BUS_TYPE_PCI_EXPRESS;
  switch ((linkStatus >> 4) & 0x3F) {
    case 1:
    case 2:
    case 4:
    case 8:
      hw->bus.width = (linkStatus >> 4) & 0x3F;
      break;
    default:
      hw->bus.width = 0;
      break;
  }
  switch (linkStatus & 0xF) {
    case 1:
      hw->bus.speed = 2500;
      break;
    case 2:
      hw->bus.speed = 5000;
      break;
    case 3:
      hw->bus.speed = 8000;
      break;
    default:
      hw->bus.speed = 0;
      break;
  }
  if (hw->mac.ops.set_lan_id != nullptr) hw->mac.ops.set_lan_id(hw);
}

void tervo_set_lan_id_multi_port_pcie(TervoHw* hw) {
  TERVO_ENTER("tervo_set_lan_id_multi_port_pcie");
  uint32_t status = tervo_read_reg(hw, TERVO_STATUS);
  hw->bus.func = static_cast<uint16_t>((status & TERVO_STATUS_LAN_ID) >> 2);
  hw->bus.lan_id = static_cast<uint8_t>(hw->bus.func);
  if (tervo_read_reg(hw, TERVO_MVALS(hw, TERVO_MNG_STAT)) & 0x40000000) hw->bus.func ^= 0x1;
  if (tervo_device_has(hw->device_id, TERVO_QUIRK_INSTANCE_IN_NVM)) {
    uint16_t word = 0;
    if (hw->eeprom.ops.read != nullptr) (void)hw->eeprom.ops.read(hw, 0x45, &word);
    hw->bus.instance_id = (word >> 4) & 0x1;
  }
}

TervoStatus tervo_disable_pcie_master(TervoHw* hw) {
  static const char* const kName = "tervo_disable_pcie_master";
  TERVO_ENTER(kName);
  tervo_write_reg(hw, TERVO_CTRL, TERVO_CTRL_GIO_DIS);
  // A status register that reads all ones is a controller that went away:
  // whether its requests ended is not known, on any generation, and no
  // wait will tell.
  uint32_t status = tervo_read_reg(hw, TERVO_STATUS);
  for (int i = 0; i <= 800; ++i) {
    if (status == TERVO_REG_GONE) {
      TERVO_DEBUG(kName, "The device does not answer - its requests may still be pending\n");
      return TERVO_ERR_MASTER_REQUESTS_PENDING;
    }
    if ((status & TERVO_STATUS_GIO) == 0) return TERVO_SUCCESS;
    if (i == 800) break;
    VekDelayMicroseconds(100);
    status = tervo_read_reg(hw, TERVO_STATUS);
  }
  TERVO_DEBUG(kName, "GIO Master Disable bit didn't clear - requesting resets\n");
  hw->mac.tx_pending |= 0x1;
  if (hw->mac.type > TERVO_MAC_TA04_VF) return TERVO_SUCCESS;
  uint32_t polls = tervo_pcie_timeout_poll(hw);
  for (uint32_t i = 0; i < polls; ++i) {
    VekDelayMicroseconds(100);
    if ((tervo_read_pci_cfg_word(hw, 0xAA) & 0x20) == 0) return TERVO_SUCCESS;
  }
  TERVO_DEBUG(kName, "PCIe transaction pending bit also did not clear.\n\n");
  return TERVO_ERR_MASTER_REQUESTS_PENDING;
}

uint32_t tervo_pcie_timeout_poll(TervoHw* hw) {
  switch (tervo_read_pci_cfg_word(hw, 0xC8) & 0xF) {
    case 6:
      return 1430;
    case 9:
      return 5720;
    case 10:
      return 22000;
    case 13:
      return 88000;
    case 14:
      return 37400;
    default:
      return 880;
  }
}

void tervo_clear_tx_pending(TervoHw* hw) {
  TERVO_ENTER("tervo_clear_tx_pending");
  if ((hw->mac.tx_pending & 0x1) == 0) return;
  uint32_t hlreg0 = tervo_read_reg(hw, 0x04240);
  tervo_write_reg(hw, 0x04240, hlreg0 | 0x8000);
  tervo_write_flush(hw);
  VekDelayMilliseconds(3);
  uint32_t polls = tervo_pcie_timeout_poll(hw);
  for (uint32_t i = 0; i < polls; ++i) {
    VekDelayMicroseconds(100);
    if ((tervo_read_pci_cfg_word(hw, 0xAA) & 0x20) == 0) break;
  }
  uint32_t gcr = tervo_read_reg(hw, 0x11050);
  tervo_write_reg(hw, 0x11050, gcr | 0x40000000);
  tervo_write_flush(hw);
  VekDelayMicroseconds(20);
  tervo_write_reg(hw, 0x11050, gcr);
  tervo_write_reg(hw, 0x04240, hlreg0);
}

TervoStatus tervo_clear_hw_cntrs_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_clear_hw_cntrs_generic");
  bool later = hw->mac.type > TERVO_MAC_TA01;
  static const uint32_t kFirst[] = {0x04000, 0x04004, 0x04008, 0x04010};
  for (uint32_t reg : kFirst) (void)tervo_read_reg(hw, reg);
  for (uint32_t i = 0; i < 8; ++i) (void)tervo_read_reg(hw, 0x03FA0 + 4 * i);
  static const uint32_t kSecond[] = {0x04034, 0x04038, 0x04040, 0x03F60, 0x03F68};
  for (uint32_t reg : kSecond) (void)tervo_read_reg(hw, reg);
  if (later) {
    (void)tervo_read_reg(hw, 0x041A4);
    (void)tervo_read_reg(hw, 0x041A8);
  } else {
    (void)tervo_read_reg(hw, 0x0CF60);
    (void)tervo_read_reg(hw, 0x0CF68);
  }
  for (uint32_t i = 0; i < 8; ++i) {
    (void)tervo_read_reg(hw, 0x03F00 + 4 * i);
    (void)tervo_read_reg(hw, 0x03F20 + 4 * i);
    if (later) {
      (void)tervo_read_reg(hw, 0x04140 + 4 * i);
      (void)tervo_read_reg(hw, 0x04160 + 4 * i);
    } else {
      (void)tervo_read_reg(hw, 0x0CF00 + 4 * i);
      (void)tervo_read_reg(hw, 0x0CF20 + 4 * i);
    }
  }
  if (later)
    for (uint32_t i = 0; i < 8; ++i) (void)tervo_read_reg(hw, 0x03240 + 4 * i);
  static const uint32_t kThird[] = {0x0405C, 0x04060, 0x04064, 0x04068, 0x0406C, 0x04070, 0x04074,
                                    0x04078, 0x0407C, 0x04080, 0x04088, 0x0408C, 0x04090, 0x04094};
  for (uint32_t reg : kThird) (void)tervo_read_reg(hw, reg);
  if (hw->mac.type == TERVO_MAC_TA01)
    for (uint32_t i = 0; i < 8; ++i) (void)tervo_read_reg(hw, 0x03FC0 + 4 * i);
  static const uint32_t kFourth[] = {0x040A4, 0x040A8, 0x040AC, 0x040B0, 0x040B4, 0x040B8, 0x0CF90,
                                     0x040C0, 0x040C4, 0x040D0, 0x040D4, 0x040D8, 0x040DC, 0x040E0,
                                     0x040E4, 0x040E8, 0x040EC, 0x040F0, 0x040F4};
  for (uint32_t reg : kFourth) (void)tervo_read_reg(hw, reg);
  for (uint32_t i = 0; i < 16; ++i) {
    (void)tervo_read_reg(hw, 0x01030 + 0x40 * i);
    (void)tervo_read_reg(hw, 0x06030 + 0x40 * i);
    if (later) {
      (void)tervo_read_reg(hw, 0x01034 + 0x40 * i);
      (void)tervo_read_reg(hw, 0x01038 + 0x40 * i);
      (void)tervo_read_reg(hw, 0x08700 + 8 * i);
      (void)tervo_read_reg(hw, 0x08704 + 8 * i);
      (void)tervo_read_reg(hw, 0x01430 + 0x40 * i);
    } else {
      (void)tervo_read_reg(hw, 0x01034 + 0x40 * i);
      (void)tervo_read_reg(hw, 0x06034 + 0x40 * i);
    }
  }
  if ((hw->mac.type == TERVO_MAC_TA04 || hw->mac.type == TERVO_MAC_TA05) && !hw->mac.fixed_link) {
    if (hw->phy.id == 0) (void)tervo_identify_phy(hw);
    if (hw->phy.ops.read_reg != nullptr) {
      uint16_t value = 0;
      static const uint32_t kPhyCounters[] = {0xE810, 0xE811, 0xE820, 0xE821};
      for (uint32_t reg : kPhyCounters) (void)hw->phy.ops.read_reg(hw, reg, 3, &value);
    }
  }
  return TERVO_SUCCESS;
}

void tervo_set_rxpba_generic(TervoHw* hw, int bufferCount, uint32_t headroom, int strategy) {
  // Eight packet buffers: a larger count would run past their registers.
  uint32_t n = bufferCount <= 0 ? 1u : static_cast<uint32_t>(bufferCount);
  if (n > 8) n = 8;
  uint32_t available = hw->mac.rx_pb_size - headroom;
  uint32_t first = 0;
  if (strategy == 1) {
    uint32_t k = (5 * available) / (4 * n);
    available -= k * (n / 2);
    for (; first < n / 2; ++first) tervo_write_reg(hw, 0x03C00 + 4 * first, k << 10);
  }
  if (strategy == 0 || strategy == 1) {
    uint32_t each = available / (n - first);
    for (uint32_t i = first; i < n; ++i) tervo_write_reg(hw, 0x03C00 + 4 * i, each << 10);
  }
  uint32_t txSize = 0x28000 / n;
  for (uint32_t i = 0; i < n; ++i) {
    tervo_write_reg(hw, 0x0CC00 + 4 * i, txSize);
    tervo_write_reg(hw, 0x04950 + 4 * i, (txSize >> 10) - 10);
  }
  for (uint32_t i = n; i < 8; ++i) {
    tervo_write_reg(hw, 0x03C00 + 4 * i, 0);
    tervo_write_reg(hw, 0x0CC00 + 4 * i, 0);
    tervo_write_reg(hw, 0x04950 + 4 * i, 0);
  }
}

bool tervo_mng_present(TervoHw* hw) {
  if (hw->mac.type < TERVO_MAC_TA02) return false;
  return (tervo_read_reg(hw, TERVO_MVALS(hw, TERVO_FWSM)) & 0x4) != 0;
}

bool tervo_mng_enabled(TervoHw* hw) {
  uint32_t fwsm = tervo_read_reg(hw, TERVO_MVALS(hw, TERVO_FWSM));
  if ((fwsm & 0xE) != 0x4) return false;
  if ((tervo_read_reg(hw, 0x05820) & 0x20000) == 0) return false;
  if (hw->mac.type > TERVO_MAC_TA04) return true;
  return (tervo_read_reg(hw, TERVO_MVALS(hw, TERVO_MNG_STAT)) & 0x20000000) == 0;
}

TervoStatus tervo_set_fw_drv_ver_generic(TervoHw* hw, uint8_t major, uint8_t minor, uint8_t build,
                                         uint8_t sub, uint16_t length, const char* text) {
  TERVO_ENTER("tervo_set_fw_drv_ver_generic");
  (void)length;
  (void)text;
  int32_t status = TERVO_ERR_HOST_INTERFACE_COMMAND;
  for (int attempt = 0; attempt < 4; ++attempt) {
    uint8_t command[12] = {0xDD,  5, 0, 0, static_cast<uint8_t>(hw->bus.func), sub, build, minor,
                           major, 0, 0, 0};
    command[3] = tervo_calculate_checksum(command, 9);
    uint32_t buffer[3];
    for (int i = 0; i < 3; ++i)
      buffer[i] = static_cast<uint32_t>(command[4 * i]) | command[4 * i + 1] << 8 |
                  command[4 * i + 2] << 16 | static_cast<uint32_t>(command[4 * i + 3]) << 24;
    status = tervo_host_interface_command(hw, buffer, 12, TERVO_HI_COMMAND_TIMEOUT, true);
    if (status != TERVO_SUCCESS) continue;
    uint8_t replyStatus = static_cast<uint8_t>(buffer[0] >> 16);
    return tervo_answered(hw, replyStatus == 1 ? TERVO_SUCCESS : TERVO_ERR_HOST_INTERFACE_COMMAND);
  }
  return status;
}

// A word that cannot be read leaves the caller's value and is the result:
// its callers take 0 (no capability) for a word they could not read.
TervoStatus tervo_get_device_caps_generic(TervoHw* hw, uint16_t* capabilities) {
  TERVO_ENTER("tervo_get_device_caps_generic");
  if (hw->eeprom.ops.read == nullptr) return TERVO_SUCCESS;
  return hw->eeprom.ops.read(hw, 0x2C, capabilities);
}

uint16_t tervo_get_pcie_msix_count_generic(TervoHw* hw) {
  uint32_t offset, cap;
  switch (hw->mac.type) {
    case TERVO_MAC_TA02:
    case TERVO_MAC_TA04:
    case TERVO_MAC_TA05:
    case TERVO_MAC_TA06:
    case TERVO_MAC_TA07:
      offset = 0x72;
      cap = 64;
      break;
    case TERVO_MAC_TA01:
      offset = 0x62;
      cap = 19;
      break;
    default:
      return 1;
  }
  uint32_t count = (tervo_read_pci_cfg_word(hw, offset) & 0x7FF) + 1u;
  return static_cast<uint16_t>(count > cap ? cap : count);
}

void tervo_enable_rx_generic(TervoHw* hw) {
  tervo_write_reg(hw, 0x03000, tervo_read_reg(hw, 0x03000) | 0x1);
  if (hw->mac.type != TERVO_MAC_TA01 && hw->mac.rx_was_enabled) {
    tervo_write_reg(hw, 0x08220, tervo_read_reg(hw, 0x08220) | 0x1);
    hw->mac.rx_was_enabled = 0;
  }
}

void tervo_disable_rx_generic(TervoHw* hw) {
  uint32_t rxctrl = tervo_read_reg(hw, 0x03000);
  if ((rxctrl & 0x1) == 0) return;
  if (hw->mac.type != TERVO_MAC_TA01) {
    uint32_t pfdtxgswc = tervo_read_reg(hw, 0x08220);
    if (pfdtxgswc & 0x1) {
      tervo_write_reg(hw, 0x08220, pfdtxgswc & ~0x1u);
      hw->mac.rx_was_enabled = 1;
    } else {
      hw->mac.rx_was_enabled = 0;
    }
  }
  tervo_write_reg(hw, 0x03000, rxctrl & ~0x1u);
}

TervoStatus tervo_enable_rx_dma_generic(TervoHw* hw, uint32_t rxctrl) {
  TERVO_ENTER("tervo_enable_rx_dma_generic");
  if (rxctrl & 0x1)
    tervo_enable_rx(hw);
  else
    tervo_disable_rx(hw);
  return TERVO_SUCCESS;
}

TervoStatus tervo_disable_sec_rx_path_generic(TervoHw* hw) {
  static const char* const kName = "tervo_disable_sec_rx_path_generic";
  TERVO_ENTER(kName);
  tervo_write_reg(hw, 0x08D00, tervo_read_reg(hw, 0x08D00) | 0x2);
  for (int i = 0; i < 4000; ++i) {
    if (tervo_read_reg(hw, 0x08D04) & 0x1) return TERVO_SUCCESS;
    VekDelayMicroseconds(10);
  }
  TERVO_DEBUG(
      kName, "Rx unit being enabled before security path fully disabled.  Continuing with init.\n");
  return TERVO_SUCCESS;
}

TervoStatus tervo_enable_sec_rx_path_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_enable_sec_rx_path_generic");
  tervo_write_reg(hw, 0x08D00, tervo_read_reg(hw, 0x08D00) & ~0x2u);
  tervo_write_flush(hw);
  return TERVO_SUCCESS;
}

void tervo_dcb_get_rtrup2tc_generic(TervoHw* hw, uint8_t* map) {
  uint32_t reg = tervo_read_reg(hw, 0x03020);
  for (int i = 0; i < 8; ++i) map[i] = static_cast<uint8_t>((reg >> (3 * i)) & 0x7);
}

TervoStatus prot_autoc_read_generic(TervoHw* hw, bool* locked, uint32_t* value) {
  *locked = false;
  *value = tervo_read_reg(hw, TERVO_AUTOC);
  return TERVO_SUCCESS;
}

TervoStatus prot_autoc_write_generic(TervoHw* hw, uint32_t value, bool locked) {
  (void)locked;
  tervo_write_reg(hw, TERVO_AUTOC, value);
  return TERVO_SUCCESS;
}
