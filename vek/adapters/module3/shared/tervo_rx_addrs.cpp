// Receive addresses with their pool bits, the unicast and multicast lists,
// the multicast, VLAN and unicast tables, anti-spoofing and the SAN MAC
// address kept in the EEPROM.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

uint32_t RarLow(uint32_t i) { return i <= 15 ? 0x05400 + 8 * i : 0x0A200 + 8 * i; }
uint32_t RarHigh(uint32_t i) { return i <= 15 ? 0x05404 + 8 * i : 0x0A204 + 8 * i; }
uint32_t MpsarLow(uint32_t i) { return 0x0A600 + 8 * i; }
uint32_t MpsarHigh(uint32_t i) { return 0x0A604 + 8 * i; }

uint32_t AddressLow(const uint8_t* a) {
  return static_cast<uint32_t>(a[0]) | a[1] << 8 | a[2] << 16 | static_cast<uint32_t>(a[3]) << 24;
}
uint32_t AddressHigh(const uint8_t* a) { return static_cast<uint32_t>(a[4]) | a[5] << 8; }

}  // namespace

TervoStatus tervo_get_mac_addr_generic(TervoHw* hw, uint8_t* address) {
  TERVO_ENTER("tervo_get_mac_addr_generic");
  uint32_t low = tervo_read_reg(hw, RarLow(0));
  uint32_t high = tervo_read_reg(hw, RarHigh(0));
  for (int i = 0; i < 4; ++i) address[i] = static_cast<uint8_t>(low >> (8 * i));
  for (int i = 0; i < 2; ++i) address[4 + i] = static_cast<uint8_t>(high >> (8 * i));
  // A high word of all ones is no address but a controller that went away
  // (it has reserved bits that read 0), whenever it went.
  if (high == TERVO_REG_GONE) return TERVO_ERR_REMOVED;
  return TERVO_SUCCESS;
}

TervoStatus tervo_validate_mac_addr(uint8_t* address) {
  static const char* const kName = "tervo_validate_mac_addr";
  TERVO_ENTER(kName);
  if (address[0] & 0x1) {
    TERVO_DEBUG(kName, "MAC address is multicast\n");
    return TERVO_ERR_INVALID_MAC_ADDR;
  }
  bool zero = true;
  for (int i = 0; i < 6; ++i) zero = zero && address[i] == 0;
  if (zero) {
    TERVO_DEBUG(kName, "MAC address is all zeros\n");
    return TERVO_ERR_INVALID_MAC_ADDR;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_set_rar_generic(TervoHw* hw, uint32_t index, uint8_t* address, uint32_t pool,
                                  uint32_t enable) {
  static const char* const kName = "tervo_set_rar_generic";
  TERVO_ENTER(kName);
  if (index >= hw->mac.num_rar_entries) {
    TERVO_DEBUG(kName, "RAR index %d is out of range.\n\n", index);
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  (void)tervo_set_tornu(hw, index, pool);
  uint32_t high = tervo_read_reg(hw, RarHigh(index)) & 0x7FFF0000;
  high |= AddressHigh(address);
  if (enable != 0) high |= TERVO_RAH_AV;
  tervo_write_reg(hw, RarLow(index), AddressLow(address));
  tervo_write_reg(hw, RarHigh(index), high);
  return TERVO_SUCCESS;
}

TervoStatus tervo_clear_rar_generic(TervoHw* hw, uint32_t index) {
  static const char* const kName = "tervo_clear_rar_generic";
  TERVO_ENTER(kName);
  if (index >= hw->mac.num_rar_entries) {
    TERVO_DEBUG(kName, "RAR index %d is out of range.\n\n", index);
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  uint32_t high = tervo_read_reg(hw, RarHigh(index)) & 0x7FFF0000;
  tervo_write_reg(hw, RarLow(index), 0);
  tervo_write_reg(hw, RarHigh(index), high);
  (void)tervo_clear_tornu(hw, index, 0xFFFFFFFF);
  return TERVO_SUCCESS;
}

TervoStatus tervo_init_rx_addrs_generic(TervoHw* hw) {
  static const char* const kName = "tervo_init_rx_addrs_generic";
  TERVO_ENTER(kName);
  uint8_t* a = hw->mac.addr;
  if (tervo_validate_mac_addr(a) != TERVO_SUCCESS) {
    if (hw->mac.ops.get_mac_addr != nullptr) (void)hw->mac.ops.get_mac_addr(hw, a);
    TERVO_DEBUG(kName, " Keeping Current RAR0 Addr =%.2X %.2X %.2X ", a[0], a[1], a[2]);
    TERVO_DEBUG(kName, "%.2X %.2X %.2X\n", a[3], a[4], a[5]);
  } else {
    TERVO_DEBUG(kName, "Overriding MAC Address in RAR[0]\n");
    TERVO_DEBUG(kName, " New MAC Addr =%.2X %.2X %.2X ", a[0], a[1], a[2]);
    TERVO_DEBUG(kName, "%.2X %.2X %.2X\n", a[3], a[4], a[5]);
    if (hw->mac.ops.set_rar != nullptr) (void)hw->mac.ops.set_rar(hw, 0, a, 0, TERVO_RAH_AV);
  }
  (void)tervo_clear_tornu(hw, 0, 0xFFFFFFFF);
  hw->mac.overflow_promisc = 0;
  hw->mac.rar_used_count = 1;
  uint32_t entries = hw->mac.num_rar_entries;
  TERVO_DEBUG(kName, "Clearing RAR[1-%d]\n", entries - 1);
  for (uint32_t i = 1; i < entries; ++i) {
    tervo_write_reg(hw, RarLow(i), 0);
    tervo_write_reg(hw, RarHigh(i), 0);
  }
  hw->mac.mta_in_use = 0;
  tervo_write_reg(hw, TERVO_MCSTCTRL, hw->mac.mc_filter_type);
  TERVO_DEBUG(kName, " Clearing MTA\n");
  for (uint32_t i = 0; i < hw->mac.mcft_size; ++i) tervo_write_reg(hw, TERVO_MTA + 4 * i, 0);
  (void)tervo_init_uta_tables(hw);
  return TERVO_SUCCESS;
}

void tervo_add_uc_addr(TervoHw* hw, uint8_t* address, uint32_t pool) {
  static const char* const kName = "tervo_add_uc_addr";
  TERVO_ENTER(kName);
  TERVO_DEBUG(kName, " UC Addr = %.2X %.2X %.2X %.2X %.2X %.2X\n", address[0], address[1],
              address[2], address[3], address[4], address[5]);
  if (hw->mac.rar_used_count < hw->mac.num_rar_entries) {
    uint32_t index = hw->mac.rar_used_count;
    (void)tervo_set_rar(hw, index, address, pool, TERVO_RAH_AV);
    TERVO_DEBUG(kName, "Added a secondary address to RAR[%d]\n", index);
    hw->mac.rar_used_count++;
  } else {
    hw->mac.overflow_promisc++;
  }
  TERVO_DEBUG(kName, "tervo_add_uc_addr Complete\n");
}

TervoStatus tervo_update_uc_addr_list_generic(TervoHw* hw, uint8_t* list, uint32_t count,
                                              TervoAddressIterator next) {
  static const char* const kName = "tervo_update_uc_addr_list_generic";
  TERVO_ENTER(kName);
  uint32_t oldPromisc = hw->mac.overflow_promisc;
  uint32_t inUse = hw->mac.rar_used_count;
  TERVO_DEBUG(kName, "Clearing RAR[1-%d]\n", inUse);
  hw->mac.rar_used_count = 1;
  hw->mac.overflow_promisc = 0;
  for (uint32_t i = 1; i < inUse; ++i) {
    tervo_write_reg(hw, RarLow(i), 0);
    tervo_write_reg(hw, RarHigh(i), 0);
  }
  uint8_t* cursor = list;
  for (uint32_t i = 0; i < count; ++i) {
    TERVO_DEBUG(kName, " Adding the secondary addresses:\n");
    uint32_t pool = 0;
    uint8_t* address = next(hw, &cursor, &pool);
    tervo_add_uc_addr(hw, address, pool);
  }
  if (hw->mac.overflow_promisc != 0 && oldPromisc == 0 && !hw->mac.user_set_promisc) {
    TERVO_DEBUG(kName, " Entering address overflow promisc mode\n");
    tervo_write_reg(hw, TERVO_FCTRL, tervo_read_reg(hw, TERVO_FCTRL) | 0x200);
  } else if (hw->mac.overflow_promisc == 0 && oldPromisc != 0 && !hw->mac.user_set_promisc) {
    TERVO_DEBUG(kName, " Leaving address overflow promisc mode\n");
    tervo_write_reg(hw, TERVO_FCTRL, tervo_read_reg(hw, TERVO_FCTRL) & ~0x200u);
  }
  TERVO_DEBUG(kName, "tervo_update_uc_addr_list_generic Complete\n");
  return TERVO_SUCCESS;
}

int32_t tervo_insert_mac_addr_generic(TervoHw* hw, uint8_t* address, uint32_t pool) {
  TERVO_ENTER("tervo_insert_mac_addr_generic");
  uint32_t wantLow = AddressLow(address);
  uint32_t wantHigh = AddressHigh(address);
  int64_t empty = -1;
  int64_t found = -1;
  for (uint32_t i = 0; i < hw->mac.rar_highwater; ++i) {
    uint32_t high = tervo_read_reg(hw, RarHigh(i));
    if ((high & TERVO_RAH_AV) == 0 && empty < 0) {
      empty = i;
      continue;
    }
    if ((high & 0xFFFF) != wantHigh) continue;
    if (tervo_read_reg(hw, RarLow(i)) == wantLow) {
      found = i;
      break;
    }
  }
  uint32_t index;
  if (found >= 0) {
    index = static_cast<uint32_t>(found);
    (void)tervo_set_tornu(hw, index, pool);
  } else if (empty >= 0) {
    index = static_cast<uint32_t>(empty);
    (void)tervo_set_rar(hw, index, address, pool, TERVO_RAH_AV);
  } else if (hw->mac.rar_highwater >= hw->mac.num_rar_entries) {
    return TERVO_ERR_INVALID_MAC_ADDR;
  } else {
    index = hw->mac.rar_highwater;
    (void)tervo_set_rar(hw, index, address, pool, TERVO_RAH_AV);
    hw->mac.rar_highwater++;
  }
  if (index == 0) (void)tervo_clear_tornu(hw, 0, 0);
  return static_cast<int32_t>(index);
}

TervoStatus tervo_set_tornu_generic(TervoHw* hw, uint32_t index, uint32_t pool) {
  static const char* const kName = "tervo_set_tornu_generic";
  TERVO_ENTER(kName);
  if (index >= hw->mac.num_rar_entries) {
    TERVO_DEBUG(kName, "RAR index %d is out of range.\n\n", index);
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  if (pool < 32) {
    tervo_write_reg(hw, MpsarLow(index), tervo_read_reg(hw, MpsarLow(index)) | (1u << pool));
  } else {
    uint32_t bit = 1u << ((pool - 32) & 31);
    tervo_write_reg(hw, MpsarHigh(index), tervo_read_reg(hw, MpsarHigh(index)) | bit);
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_clear_tornu_generic(TervoHw* hw, uint32_t index, uint32_t pool) {
  static const char* const kName = "tervo_clear_tornu_generic";
  TERVO_ENTER(kName);
  if (index >= hw->mac.num_rar_entries) {
    TERVO_DEBUG(kName, "RAR index %d is out of range.\n\n", index);
    return TERVO_ERR_INVALID_ARGUMENT;
  }
  uint32_t low = tervo_read_reg(hw, MpsarLow(index));
  uint32_t high = tervo_read_reg(hw, MpsarHigh(index));
  if (low == 0 && high == 0) return TERVO_SUCCESS;
  if (pool == 0xFFFFFFFF) {
    if (low != 0) {
      tervo_write_reg(hw, MpsarLow(index), 0);
      low = 0;
    }
    if (high != 0) {
      tervo_write_reg(hw, MpsarHigh(index), 0);
      high = 0;
    }
  } else if (pool < 32) {
    low &= ~(1u << pool);
    tervo_write_reg(hw, MpsarLow(index), low);
  } else {
    high &= ~(1u << ((pool - 32) & 31));
    tervo_write_reg(hw, MpsarHigh(index), high);
  }
  if (low == 0 && high == 0 && index != 0 && index != hw->mac.san_mac_rar_index)
    (void)tervo_clear_rar(hw, index);
  return TERVO_SUCCESS;
}

TervoStatus tervo_set_tornu_san_mac_generic(TervoHw* hw, uint32_t pool) {
  TERVO_ENTER("tervo_set_tornu_san_mac_generic");
  uint32_t index = hw->mac.san_mac_rar_index;
  if (pool < 32) {
    tervo_write_reg(hw, MpsarLow(index), 1u << pool);
    tervo_write_reg(hw, MpsarHigh(index), 0);
  } else {
    tervo_write_reg(hw, MpsarLow(index), 0);
    tervo_write_reg(hw, MpsarHigh(index), 1u << ((pool - 32) & 31));
  }
  return TERVO_SUCCESS;
}

uint32_t tervo_mta_vector(TervoHw* hw, uint8_t* address) {
  static const char* const kName = "tervo_mta_vector";
  uint32_t vector;
  switch (hw->mac.mc_filter_type) {
    case 0:
      vector = (address[4] >> 4) | (static_cast<uint32_t>(address[5]) << 4);
      break;
    case 1:
      vector = (address[4] >> 3) | (static_cast<uint32_t>(address[5]) << 5);
      break;
    case 2:
      vector = (address[4] >> 2) | (static_cast<uint32_t>(address[5]) << 6);
      break;
    case 3:
      vector = address[4] | (static_cast<uint32_t>(address[5]) << 8);
      break;
    default:
      TERVO_DEBUG(kName, "MC filter type param set incorrectly\n");
      return 0;
  }
  return vector & 0xFFF;
}

void tervo_set_mta(TervoHw* hw, uint8_t* address) {
  static const char* const kName = "tervo_set_mta";
  TERVO_ENTER(kName);
  hw->mac.mta_in_use++;
  uint32_t vector = tervo_mta_vector(hw, address);
  TERVO_DEBUG(kName, " bit-vector = 0x%03X\n", vector);
  hw->mac.mta_shadow[(vector >> 5) & 0x7F] |= 1u << (vector & 0x1F);
}

TervoStatus tervo_update_mc_addr_list_generic(TervoHw* hw, uint8_t* list, uint32_t count,
                                              TervoAddressIterator next, bool clear) {
  static const char* const kName = "tervo_update_mc_addr_list_generic";
  TERVO_ENTER(kName);
  hw->mac.mc_addr_count = count;
  hw->mac.mta_in_use = 0;
  if (clear) {
    TERVO_DEBUG(kName, " Clearing MTA\n");
    for (uint32_t& word : hw->mac.mta_shadow) word = 0;
  }
  uint8_t* cursor = list;
  for (uint32_t i = 0; i < count; ++i) {
    TERVO_DEBUG(kName, " Adding the multicast addresses:\n");
    uint32_t pool = 0;
    tervo_set_mta(hw, next(hw, &cursor, &pool));
  }
  for (uint32_t i = 0; i < hw->mac.mcft_size && i < 128; ++i)
    tervo_write_reg(hw, TERVO_MTA + 4 * i, hw->mac.mta_shadow[i]);
  if (hw->mac.mta_in_use > 0) tervo_write_reg(hw, TERVO_MCSTCTRL, hw->mac.mc_filter_type | 0x4);
  TERVO_DEBUG(kName, "tervo_update_mc_addr_list_generic Complete\n");
  return TERVO_SUCCESS;
}

TervoStatus tervo_enable_mc_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_enable_mc_generic");
  if (hw->mac.mta_in_use > 0) tervo_write_reg(hw, TERVO_MCSTCTRL, hw->mac.mc_filter_type | 0x4);
  return TERVO_SUCCESS;
}

TervoStatus tervo_disable_mc_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_disable_mc_generic");
  if (hw->mac.mta_in_use > 0) tervo_write_reg(hw, TERVO_MCSTCTRL, hw->mac.mc_filter_type);
  return TERVO_SUCCESS;
}

TervoStatus tervo_clear_vfta_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_clear_vfta_generic");
  for (uint32_t i = 0; i < hw->mac.vft_size; ++i) tervo_write_reg(hw, TERVO_VFTA + 4 * i, 0);
  for (uint32_t i = 0; i < 64; ++i) {
    tervo_write_reg(hw, TERVO_VLVF + 4 * i, 0);
    tervo_write_reg(hw, TERVO_VLVFB + 8 * i, 0);
    tervo_write_reg(hw, TERVO_VLVFB + 8 * i + 4, 0);
  }
  return TERVO_SUCCESS;
}

int32_t tervo_find_vlvf_slot(TervoHw* hw, uint32_t vlan, bool bypass) {
  static const char* const kName = "tervo_find_vlvf_slot";
  if (vlan == 0) return 0;
  int32_t candidate = bypass ? TERVO_ERR_NO_SPACE : 0;
  bool haveCandidate = bypass;
  for (int32_t i = 63; i >= 1; --i) {
    uint32_t value = tervo_read_reg(hw, TERVO_VLVF + 4 * static_cast<uint32_t>(i));
    if (value == (vlan | 0x80000000)) return i;
    if (!haveCandidate && value == 0) {
      candidate = i;
      haveCandidate = true;
    }
  }
  if (!haveCandidate || candidate == TERVO_ERR_NO_SPACE) {
    if (!haveCandidate) TERVO_DEBUG(kName, "No space in VLVF.\n\n");
    return TERVO_ERR_NO_SPACE;
  }
  return candidate;
}

TervoStatus tervo_set_vlvf_generic(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on,
                                   uint32_t* vftaDelta, uint32_t vfta, bool bypass) {
  TERVO_ENTER("tervo_set_vlvf_generic");
  if (vlan > 4095 || pool > 63) return TERVO_ERR_PARAM;
  if ((tervo_read_reg(hw, TERVO_VT_CTL) & 0x1) == 0) return TERVO_SUCCESS;
  int32_t slot = tervo_find_vlvf_slot(hw, vlan, bypass);
  if (slot < 0) return slot;
  uint32_t s = static_cast<uint32_t>(slot);
  uint32_t wordReg = TERVO_VLVFB + 8 * s + (pool < 32 ? 0 : 4);
  uint32_t otherReg = TERVO_VLVFB + 8 * s + (pool < 32 ? 4 : 0);
  uint32_t bit = 1u << (pool % 32);
  uint32_t word = tervo_read_reg(hw, wordReg);
  if (on) {
    tervo_write_reg(hw, wordReg, word | bit);
    tervo_write_reg(hw, TERVO_VLVF + 4 * s, vlan | 0x80000000);
    return TERVO_SUCCESS;
  }
  word &= ~bit;
  if (word != 0 || tervo_read_reg(hw, otherReg) != 0) {
    if (vftaDelta != nullptr) *vftaDelta = 0;
    tervo_write_reg(hw, wordReg, word);
    tervo_write_reg(hw, TERVO_VLVF + 4 * s, vlan | 0x80000000);
    return TERVO_SUCCESS;
  }
  if (vftaDelta != nullptr && *vftaDelta != 0)
    tervo_write_reg(hw, TERVO_VFTA + 4 * (vlan / 32), vfta);
  tervo_write_reg(hw, TERVO_VLVF + 4 * s, 0);
  tervo_write_reg(hw, wordReg, 0);
  return TERVO_SUCCESS;
}

TervoStatus tervo_set_vfta_generic(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on,
                                   bool bypass) {
  TERVO_ENTER("tervo_set_vfta_generic");
  if (vlan > 4095 || pool > 63) return TERVO_ERR_PARAM;
  uint32_t reg = TERVO_VFTA + 4 * (vlan / 32);
  uint32_t bit = 1u << (vlan % 32);
  uint32_t value = tervo_read_reg(hw, reg);
  uint32_t delta = bit & (on ? ~value : value);
  uint32_t updated = value ^ delta;
  int32_t status = tervo_set_vlvf_generic(hw, vlan, pool, on, &delta, updated, bypass);
  if (status != TERVO_SUCCESS && !bypass) return status;
  if (delta != 0) tervo_write_reg(hw, reg, updated);
  return TERVO_SUCCESS;
}

TervoStatus tervo_init_uta_tables_generic(TervoHw* hw) {
  static const char* const kName = "tervo_init_uta_tables_generic";
  TERVO_ENTER(kName);
  TERVO_DEBUG(kName, " Clearing UTA\n");
  for (uint32_t i = 0; i < 128; ++i) tervo_write_reg(hw, TERVO_UTA + 4 * i, 0);
  return TERVO_SUCCESS;
}

void tervo_set_mac_anti_spoofing(TervoHw* hw, bool enable, int function) {
  if (hw->mac.type == TERVO_MAC_TA01) return;
  uint32_t reg = 0x08200 + 4 * static_cast<uint32_t>(function / 8);
  uint32_t bit = 1u << (function % 8);
  uint32_t value = tervo_read_reg(hw, reg);
  tervo_write_reg(hw, reg, enable ? value | bit : value & ~bit);
}

void tervo_set_vlan_anti_spoofing(TervoHw* hw, bool enable, int function) {
  if (hw->mac.type == TERVO_MAC_TA01) return;
  uint32_t reg = 0x08200 + 4 * static_cast<uint32_t>(function / 8);
  uint32_t bit = 1u << ((function % 8) + 8);
  uint32_t value = tervo_read_reg(hw, reg);
  tervo_write_reg(hw, reg, enable ? value | bit : value & ~bit);
}

TervoStatus tervo_get_san_mac_addr_offset(TervoHw* hw, uint16_t* offset) {
  static const char* const kName = "tervo_get_san_mac_addr_offset";
  int32_t status = hw->eeprom.ops.read != nullptr ? hw->eeprom.ops.read(hw, 0x28, offset)
                                                  : TERVO_NOT_IMPLEMENTED;
  if (status != TERVO_SUCCESS) TERVO_DEBUG(kName, "eeprom at offset %d failed\n", 0x28);
  return status;
}

TervoStatus tervo_get_san_mac_addr_generic(TervoHw* hw, uint8_t* address) {
  static const char* const kName = "tervo_get_san_mac_addr_generic";
  TERVO_ENTER(kName);
  uint16_t offset = 0;
  // No SAN address is six 0xFF bytes; an EEPROM that cannot be read is a
  // failure, not the absence of the address.
  TervoStatus status = tervo_get_san_mac_addr_offset(hw, &offset);
  if (status != TERVO_SUCCESS || offset == 0 || offset == 0xFFFF) {
    for (int i = 0; i < 6; ++i) address[i] = 0xFF;
    return status;
  }
  if (hw->mac.ops.set_lan_id != nullptr) hw->mac.ops.set_lan_id(hw);
  if (hw->bus.func != 0) offset += 3;
  for (int i = 0; i < 3; ++i) {
    uint16_t word = 0;
    status = hw->eeprom.ops.read(hw, static_cast<uint16_t>(offset + i), &word);
    if (status != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", offset + i);
      for (int j = 0; j < 6; ++j) address[j] = 0xFF;
      return status;
    }
    address[2 * i] = static_cast<uint8_t>(word);
    address[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_set_san_mac_addr_generic(TervoHw* hw, uint8_t* address) {
  TERVO_ENTER("tervo_set_san_mac_addr_generic");
  uint16_t offset = 0;
  int32_t status = tervo_get_san_mac_addr_offset(hw, &offset);
  if (status != TERVO_SUCCESS || offset == 0 || offset == 0xFFFF) return TERVO_ERR_NO_SAN_ADDR_PTR;
  if (hw->mac.ops.set_lan_id != nullptr) hw->mac.ops.set_lan_id(hw);
  if (hw->bus.func != 0) offset += 3;
  // All three words are written; the first that fails is the result.
  int32_t result = TERVO_SUCCESS;
  for (int i = 0; i < 3; ++i) {
    uint16_t word = static_cast<uint16_t>(address[2 * i] | address[2 * i + 1] << 8);
    if (hw->eeprom.ops.write == nullptr) continue;
    status = hw->eeprom.ops.write(hw, static_cast<uint16_t>(offset + i), word);
    if (result == TERVO_SUCCESS) result = status;
  }
  return result;
}
