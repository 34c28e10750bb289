// The MAC operations of a virtual function (MAC types 35 and 36). A VF owns
// no PHY, NVM or filter tables: it asks its PF's driver for everything
// through the mailbox, with mailbox id 0. Word 0 of every message carries
// the message id in bits 0-15 and a count or flags in bits 16-23; the PF
// sets bit 29 (ready), 30 (refused) or 31 (acknowledge) in its replies.

#include <string.h>

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kMsgReset = 1;
constexpr uint32_t kMsgSetMacAddr = 2;
constexpr uint32_t kMsgSetMulticast = 3;
constexpr uint32_t kMsgSetVlan = 4;
constexpr uint32_t kMsgSetLpe = 5;
constexpr uint32_t kMsgSetPromisc = 6;
constexpr uint32_t kMsgInfoShift = 16;
constexpr uint32_t kMsgVlanAdd = 1u << 16;
constexpr uint32_t kMsgPromiscUnicast = 1u << 16;
constexpr uint32_t kMsgPromiscMulticast = 1u << 17;
constexpr uint32_t kMsgPfReady = 1u << 29;
constexpr uint32_t kMsgNack = 1u << 30;
constexpr uint32_t kMsgAck = 1u << 31;

constexpr uint32_t kResetPolls = 200;
constexpr uint32_t kPostedTimeout = 2000;  // polls of 500 us
constexpr uint32_t kMaxMulticast = 30;
constexpr uint16_t kWords = 16;

constexpr uint32_t kBusTypeVirtual = 4;
constexpr uint32_t kBusSpeedVirtual = 6;

// The slot has no result; the exchange's status is dropped there.
void UpdateMcAddrListSlot(GeldaHw* hw, uint8_t* addresses, uint32_t count) {
  (void)gelda_update_mc_addr_list_vf(hw, addresses, count);
}

}  // namespace

GeldaStatus gelda_acquire_vf(GeldaHw* hw) {
  (void)hw;
  return GELDA_ERR_PHY;
}

void gelda_release_vf(GeldaHw* hw) { (void)hw; }

GeldaStatus gelda_init_mac_params_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->media_type = GELDA_MEDIA_UNKNOWN;
  hw->mng_fw_present = false;
  hw->mng_subsystem_valid = false;
  hw->adaptive_ifs_enabled = false;
  hw->mc_table_size = 128;
  hw->rar_count = 1;
  GeldaMacOps& mac = hw->mac_ops;
  mac.check_for_link = gelda_check_for_link_vf;
  mac.get_bus_info = gelda_get_bus_info_pcie_vf;
  mac.get_link_up_info = gelda_get_link_up_info_vf;
  mac.update_mc_addr_list = UpdateMcAddrListSlot;
  mac.reset_hw = gelda_reset_hw_vf;
  mac.init_hw = gelda_init_hw_vf;
  mac.setup_link = gelda_setup_link_vf;
  mac.rar_set = gelda_rar_set_vf;
  mac.read_mac_addr = gelda_read_mac_addr_vf;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_nvm_params_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->nvm_type = GELDA_NVM_NONE;
  hw->nvm_ops.acquire = gelda_acquire_vf;
  hw->nvm_ops.release = gelda_release_vf;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_phy_params_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->phy_type = GELDA_PHY_TYPE_VF;
  hw->phy_ops.acquire = gelda_acquire_vf;
  hw->phy_ops.release = gelda_release_vf;
  return GELDA_SUCCESS;
}

void gelda_init_function_pointers_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->mac_ops.init_params = gelda_init_mac_params_vf;
  hw->nvm_ops.init_params = gelda_init_nvm_params_vf;
  hw->phy_ops.init_params = gelda_init_phy_params_vf;
  hw->mbx_ops.init_params = gelda_init_mbx_params_vf;
}

GeldaStatus gelda_write_msg_read_ack(GeldaHw* hw, const uint32_t* message, uint16_t words) {
  GELDA_ENTRY();
  uint32_t out[kWords] = {};
  memcpy(out, message, sizeof(uint32_t) * (words < kWords ? words : kWords));
  int result = gelda_write_posted_mbx(hw, out, words, 0);
  if (result != GELDA_SUCCESS) return result;
  uint32_t reply[kWords] = {};
  return gelda_read_posted_mbx(hw, reply, kWords, 0);
}

GeldaStatus gelda_reset_hw_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  GELDA_DEBUG("Issuing a function level reset to MAC\n");
  gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) | kGeldaCtrlReset);

  // Wait for the reset indication to go.
  uint32_t waits = 0;
  while (gelda_check_for_rst(hw, 0) == GELDA_SUCCESS) {
    if (waits == kResetPolls) {
      // A PF driver holds its VFs in reset until it is ready for them (its
      // interface up).
      GELDA_DEBUG("The PF keeps the VF in reset: its driver is not ready\n");
      return GELDA_ERR_MAC_INIT;
    }
    VekDelayMicroseconds(5);
    ++waits;
  }

  hw->mbx_timeout = kPostedTimeout;
  uint32_t message[3] = {kMsgReset, 0, 0};
  (void)gelda_write_posted_mbx(hw, message, 1, 0);  // the read below fails instead

  VekDelayMilliseconds(10);
  int result = gelda_read_posted_mbx(hw, message, 3, 0);
  if (result != GELDA_SUCCESS) return result;
  if (message[0] != (kMsgAck | kMsgReset)) {
    // A PF driver refuses the reset (negative acknowledge) when it has no
    // address for the VF: none was assigned to it.
    GELDA_DEBUG("The PF answered the reset with 0x%08X, not with an address\n", message[0]);
    return GELDA_ERR_MAC_INIT;
  }
  memcpy(hw->perm_mac_addr, reinterpret_cast<const uint8_t*>(message) + 4, 6);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_hw_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  return gelda_rar_set_vf(hw, hw->mac_addr, 0);
}

// An address the PF never heard of, or refused, is not set: a mailbox that
// fails answers -15, a refusal -5 (the address goes back to the PF's own).
GeldaStatus gelda_rar_set_vf(GeldaHw* hw, uint8_t* address, uint32_t index) {
  (void)index;
  GELDA_ENTRY();
  uint32_t message[3] = {kMsgSetMacAddr, 0, 0};
  memcpy(reinterpret_cast<uint8_t*>(message) + 4, address, 6);
  int result = gelda_write_posted_mbx(hw, message, 3, 0);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_read_posted_mbx(hw, message, 3, 0);
  if (result != GELDA_SUCCESS) return result;
  if ((message[0] & ~kMsgPfReady) == (kMsgNack | kMsgSetMacAddr)) {
    memcpy(hw->mac_addr, hw->perm_mac_addr, 6);
    return GELDA_ERR_MAC_INIT;
  }
  return GELDA_SUCCESS;
}

uint32_t gelda_hash_mc_addr_vf(GeldaHw* hw, const uint8_t* address) {
  uint32_t mask = static_cast<uint32_t>(hw->mc_table_size) * 32 - 1;
  uint32_t shift = 0;
  if (mask != 0xFF) {
    // A table size with no such shift hashes as the 256-entry one.
    for (uint32_t s = 1; s < 32 && shift == 0; ++s) {
      if ((mask >> s) == 0xFF) shift = s;
    }
  }
  if (shift >= 8) return (static_cast<uint32_t>(address[5]) << shift) & mask;
  return ((static_cast<uint32_t>(address[5]) << shift) | (address[4] >> (8 - shift))) & mask;
}

GeldaStatus gelda_update_mc_addr_list_vf(GeldaHw* hw, const uint8_t* addresses, uint32_t count) {
  GELDA_ENTRY();
  GELDA_DEBUG("MC Addr Count = %d\n", count);
  if (count > kMaxMulticast) count = kMaxMulticast;
  uint32_t message[kWords] = {};
  message[0] = kMsgSetMulticast | count << kMsgInfoShift;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t hash = gelda_hash_mc_addr_vf(hw, addresses + 6 * i) & 0xFFF;
    GELDA_DEBUG("Hash value = 0x%03X\n", hash);
    uint16_t entry = static_cast<uint16_t>(hash);
    memcpy(reinterpret_cast<uint8_t*>(message) + 4 + 2 * i, &entry, 2);
  }
  return gelda_write_msg_read_ack(hw, message, kWords);
}

GeldaStatus gelda_vfta_set_vf(GeldaHw* hw, uint16_t vlan_id, bool add) {
  GELDA_ENTRY();
  uint32_t message[2] = {kMsgSetVlan | (add ? kMsgVlanAdd : 0), vlan_id};
  return gelda_write_msg_read_ack(hw, message, 2);
}

GeldaStatus gelda_rlpml_set_vf(GeldaHw* hw, uint16_t max_length) {
  GELDA_ENTRY();
  uint32_t message[2] = {kMsgSetLpe, max_length};
  return gelda_write_msg_read_ack(hw, message, 2);
}

GeldaStatus gelda_promisc_set_vf(GeldaHw* hw, uint32_t mode) {
  GELDA_ENTRY();
  static const uint32_t kModeFlags[4] = {0, kMsgPromiscUnicast, kMsgPromiscMulticast,
                                         kMsgPromiscUnicast | kMsgPromiscMulticast};
  if (mode > 3) return GELDA_ERR_MAC_INIT;
  uint32_t message = kMsgSetPromisc | kModeFlags[mode];
  int result = gelda_write_posted_mbx(hw, &message, 1, 0);
  if (result != GELDA_SUCCESS) return result;
  result = gelda_read_posted_mbx(hw, &message, 1, 0);
  if (result != GELDA_SUCCESS) return result;
  return (message & kMsgAck) != 0 ? GELDA_SUCCESS : GELDA_ERR_MAC_INIT;
}

GeldaStatus gelda_check_for_link_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  if (gelda_check_for_rst(hw, 0) == GELDA_SUCCESS || hw->mbx_timeout == 0) {
    hw->link_check_needed = true;
  } else if (!hw->link_check_needed) {
    return GELDA_SUCCESS;
  }
  if ((gelda_rd32(hw, kGeldaStatus) & kGeldaStatusLinkUp) == 0) return GELDA_SUCCESS;

  // A raw read: the PF's word may or may not be there.
  uint32_t message = 0;
  if (hw->mbx_ops.read == nullptr || hw->mbx_ops.read(hw, &message, 1, 0) != GELDA_SUCCESS) {
    return GELDA_SUCCESS;
  }
  if ((message & kMsgPfReady) != 0) {
    if (hw->mbx_timeout == 0) return GELDA_ERR_MAC_INIT;
    hw->link_check_needed = false;
    return GELDA_SUCCESS;
  }
  if ((message & kMsgNack) != 0) return GELDA_ERR_MAC_INIT;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_setup_link_vf(GeldaHw* hw) {
  (void)hw;
  GELDA_ENTRY();
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_bus_info_pcie_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  hw->bus_type = kBusTypeVirtual;
  hw->bus_speed = kBusSpeedVirtual;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_link_up_info_vf(GeldaHw* hw, uint16_t* speed, uint16_t* duplex) {
  GELDA_ENTRY();
  uint32_t status = gelda_rd32(hw, kGeldaStatus);
  if ((status & kGeldaStatusSpeed1000) != 0) {
    *speed = 1000;
    GELDA_DEBUG("1000 Mbs, ");
  } else if ((status & kGeldaStatusSpeed100) != 0) {
    *speed = 100;
    GELDA_DEBUG("100 Mbs, ");
  } else {
    *speed = 10;
    GELDA_DEBUG("10 Mbs, ");
  }
  if ((status & kGeldaStatusFullDuplex) != 0) {
    *duplex = 2;
    GELDA_DEBUG("Full Duplex\n");
  } else {
    *duplex = 1;
    GELDA_DEBUG("Half Duplex\n");
  }
  return GELDA_SUCCESS;
}

GeldaStatus gelda_read_mac_addr_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  memcpy(hw->mac_addr, hw->perm_mac_addr, 6);
  return GELDA_SUCCESS;
}
