// The physical function's hardware code: its queues, interrupt moderators,
// VLAN tables and glort (logical-port) decoders, the division of queues and
// vectors among virtual functions, the TLV messages to the switch manager,
// and the handlers of what the switch manager and the VFs send.

#include <string.h>

#include "vek/adapters/module6/sulto_hw.h"

namespace {

// Registers.
uint32_t GlortDecoder(uint32_t i) { return 0x38u + i; }
// The stride of 16 registers for each VSI is wider than the ten key words that
// sulto_iov_reset_resources_pf clears.
uint32_t RssKey(uint32_t vsi, uint32_t w) { return 0x800u + 16u * vsi + w; }
uint32_t RedirectionTable(uint32_t vsi, uint32_t w) { return 0x1000u + 32u * vsi + w; }
uint32_t RssControl(uint32_t vsi) { return 0x2100u + vsi; }
uint32_t RateCredit(uint32_t v) { return 0x2000u + v; }
uint32_t RateMaxCredit(uint32_t v) { return 0x2040u + v; }
uint32_t Rate(uint32_t v) { return 0x2080u + v; }
// A map slot holds the number of a hardware queue. A VF's slots start at its index times
// MapStride, so these two tables decide which queues a VF reaches.
uint32_t TxQueueMap(uint32_t i) { return 0x2800u + i; }
uint32_t RxQueueMap(uint32_t i) { return 0x3000u + i; }
uint32_t RxHints(uint32_t q) { return 0x4003u + 64u * q; }
uint32_t RxDescControl(uint32_t q) { return 0x4007u + 64u * q; }
uint32_t RxSourceGlort(uint32_t q) { return 0x400Eu + 64u * q; }
uint32_t TxHints(uint32_t q) { return 0x8003u + 64u * q; }
uint32_t TxSourceGlort(uint32_t q) { return 0x800Du + 64u * q; }
// The moderator code takes zero here as an unmasked vector and any other value as a masked one.
uint32_t VectorMask(uint32_t v) { return 0x11003u + 4u * v; }
// Each entry names the next vector, and together they form one chain. It runs from entry 0 to the
// last VF's vectors, down through the VFs to entry 256, and on to the PF's vectors, which step
// down to 0. A change to one VF's stretch must leave both of its neighbours joined, or the vectors
// beyond the gap drop out of the chain.
uint32_t ModeratorLink(uint32_t v) { return 0x12800u + 2u * v; }
uint32_t VlanTable(uint32_t vsi, uint32_t w) { return 0x14000u + 128u * vsi + w; }
uint32_t VfMailboxMemory(uint32_t vf, uint32_t j) { return 0x18000u + 16u * vf + j; }

const uint32_t kQueueMapSlots = 2048;

// The low seven bits are 0x3F. VfBinding adds 0x40 for a VF, so in those bits VF 63 reads 0x7F and
// differs from the PF.
const uint32_t kPfBinding = 0x1000003Fu;
const uint32_t kRateCreditFull = 0x1FFFFF;

// A null enqueue pointer is taken as a closed mailbox and gets its own status, so that callers can
// tell it from a message that was refused.
SultoStatus SendToSwitchManager(SultoHw* hw, const uint32_t* msg) {
  SultoMailbox* mbx = &hw->mailbox;
  if (mbx->ops.enqueue_tx == nullptr) return SULTO_MBX_ERR_NOT_OPEN;
  return mbx->ops.enqueue_tx(hw, mbx, msg);
}

// SULTO_MBX_ERR_NOT_OPEN matters here: sulto_iov_assign_default_mac_vlan_pf takes it as the sign
// to pass the MAC address through registers instead.
SultoStatus SendToVf(SultoHw* hw, SultoVfInfo* vf, const uint32_t* msg) {
  SultoMailbox* mbx = &vf->mailbox;
  if (mbx->ops.enqueue_tx == nullptr) return SULTO_MBX_ERR_NOT_OPEN;
  return mbx->ops.enqueue_tx(hw, mbx, msg);
}

bool IsMulticast(const uint8_t* mac) { return (mac[0] & 1u) != 0; }

bool IsZero(const uint8_t* mac) {
  for (int i = 0; i < 6; ++i) {
    if (mac[i] != 0) return false;
  }
  return true;
}

// The zero address is no multicast address, so it needs the second test. Elsewhere a failed test
// on a VF's own address is taken as "no address assigned".
bool IsValidUnicast(const uint8_t* mac) { return !IsMulticast(mac) && !IsZero(mac); }

// A MAC address as the PF hands it to a VF in a queue's base registers.
uint32_t MacFormLow(const uint8_t* mac) {
  // An address that is not valid gives zero in both halves, so the high half then lacks the 0xFF
  // top byte that marks a real one.
  if (!IsValidUnicast(mac)) return 0;
  // The last three bytes sit above an empty low byte: 0x33, 0x44, 0x55 give 0x33445500.
  return static_cast<uint32_t>(mac[3]) << 24 | static_cast<uint32_t>(mac[4]) << 16 |
         static_cast<uint32_t>(mac[5]) << 8;
}

uint32_t MacFormHigh(const uint8_t* mac) {
  if (!IsValidUnicast(mac)) return 0;
  return 0xFF000000u | static_cast<uint32_t>(mac[0]) << 16 | static_cast<uint32_t>(mac[1]) << 8 |
         mac[2];
}

// The VF number goes in twice, at bit 0 and at bit 10, with 0x40 as the VF mark and the VLAN from
// bit 16. VF 3 on VLAN 100 gives 0x640C43. The number must stay below 64, or it would run into the
// mark; bits 7 to 9 are left zero for the priority class.
uint32_t VfBinding(uint32_t vf, uint32_t vlan) { return vf | 0x40u | vf << 10 | vlan << 16; }

// Up to eight VFs get 256 map slots each and more get 32 each, so that 8 * 256 and 64 * 32 both
// just fill the 2048 slots. The choice follows vf_count, not pool_count, and all code that works
// out a VF's slot must use this same stride.
uint32_t MapStride(const SultoHw* hw) { return hw->vf_count < 9 ? 256u : 32u; }

bool VfEnabled(const SultoVfInfo* vf) { return (vf->mode_flags & SULTO_VF_FLAG_ENABLED_MASK) != 0; }

// The cast holds only while the mailbox is the first member of SultoVfInfo and the pointer is a
// VF's own mailbox. Handlers that use it must not be given hw->mailbox.
SultoVfInfo* VfOf(SultoMailbox* mbx) { return reinterpret_cast<SultoVfInfo*>(mbx); }

uint16_t VfVlan(const SultoVfInfo* vf) {
  // A VLAN set on the port overrides the one from the switch; zero means that none is set.
  return vf->port_vlan != 0 ? vf->port_vlan : vf->switch_vlan;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_init_ops_pf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  // This runs before the assignments below, so that nothing it puts in the tables can replace a PF
  // entry.
  SultoStatus generic = sulto_init_ops_generic(hw);
  if (generic != SULTO_SUCCESS) return generic;
  SultoMacOps& mac = hw->mac_ops;
  mac.reset_hw = sulto_reset_hw_pf;
  mac.init_hw = sulto_init_hw_pf;
  mac.start_hw = sulto_start_hw_generic;
  mac.stop_hw = sulto_stop_hw_generic;
  mac.get_host_state = sulto_get_host_state_pf;
  mac.request_lport_map = sulto_request_lport_map_pf;
  mac.is_slot_appropriate = sulto_is_slot_appropriate_pf;
  mac.update_vlan = sulto_update_vlan_pf;
  mac.read_mac_addr = sulto_read_mac_addr_pf;
  mac.update_uc_addr = sulto_update_uc_addr_pf;
  mac.update_mc_addr = sulto_update_mc_addr_pf;
  mac.update_xcast_mode = sulto_update_xcast_mode_pf;
  mac.update_int_moderator = sulto_update_int_moderator_pf;
  mac.update_lport_state = sulto_update_lport_state_pf;
  mac.update_hw_stats = sulto_update_hw_stats_pf;
  mac.rebind_hw_stats = sulto_rebind_hw_stats_pf;
  mac.configure_dglort_map = sulto_configure_dglort_map_pf;
  mac.set_dma_mask = sulto_set_dma_mask_pf;
  mac.get_fault = sulto_get_fault_pf;

  hw->msix_vector_count = sulto_get_pcie_msix_count_generic(hw);

  SultoIovOps& iov = hw->iov_ops;
  iov.assign_resources = sulto_iov_assign_resources_pf;
  iov.configure_tc = sulto_iov_configure_tc_pf;
  iov.assign_int_moderator = sulto_iov_assign_int_moderator_pf;
  iov.assign_default_mac_vlan = sulto_iov_assign_default_mac_vlan_pf;
  iov.reset_resources = sulto_iov_reset_resources_pf;
  iov.set_lport = sulto_iov_set_lport_pf;
  iov.reset_lport = sulto_iov_reset_lport_pf;
  iov.update_stats = sulto_iov_update_stats_pf;

  return sulto_sm_mbx_init(hw, &hw->mailbox, sulto_sm_msg_data_pf);
}

// Cuts the queues off first, then stops them, and only then resets the function. A success means
// that the reset status register showed the function back.
SultoStatus sulto_reset_hw_pf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  sulto_write_reg(hw, SULTO_INTERRUPT_MASK, 0x55555555u);
  sulto_write_reg(hw, ModeratorLink(0), 0);
  sulto_write_reg(hw, SULTO_INTERRUPT_CONTROL, 0);
  // With the slots at zero, no VF's slot leads to that VF's queues any longer while the function
  // goes down.
  for (uint32_t i = 0; i < kQueueMapSlots; ++i) {
    sulto_write_reg(hw, TxQueueMap(i), 0);
    sulto_write_reg(hw, RxQueueMap(i), 0);
  }

  SultoStatus err = sulto_disable_queues_generic(hw, SULTO_PF_QUEUES);
  // Queues that will not stop do not prevent the reset: it is counted as forced and goes on,
  // without the DMA check below. Any other error ends the attempt before the reset is written.
  if (err == SULTO_ERR_QUEUES_BUSY) {
    ++hw->forced_resets;
  } else if (err != SULTO_SUCCESS) {
    return err;
  } else if ((sulto_read_reg(hw, SULTO_DMA_CONTROL) & 0x88u) != 0) {
    return SULTO_ERR_DMA_BUSY;
  }

  sulto_write_reg(hw, SULTO_DMA_CONTROL, 0x20000000u);
  // The read pushes the posted write out to the device, so that the delay counts from the write's
  // arrival.
  sulto_read_reg(hw, 0);
  VekDelayMicroseconds(1000);
  // All ones is no answer (the function gone), not a function out of reset.
  uint32_t status = sulto_read_reg(hw, SULTO_RESET_STATUS);
  return status != SULTO_REG_GONE && (status & 0x100u) != 0 ? SULTO_SUCCESS
                                                            : SULTO_ERR_RESET_FAILED;
}

// The answer sets the VF limit in sulto_init_hw_pf. Without ARI a PCI Express device has eight
// function numbers, which leaves seven for VFs beside the PF.
bool sulto_is_ari_hierarchy_pf(SultoHw* hw) {
  // The capability where the extended list has it; none is no ARI hierarchy.
  uint32_t sriov = 0;
  if (VekHasPciExExtendedCapability(&hw->adapter->Location, VEK_PCIEX_EXT_CAPABILITY_SRIOV,
                                    &sriov) != VEK_SUCCESS)
    return false;
  // The capability lookup gives an offset in configuration space, and the control word is read
  // relative to it. Bit 4 of that word is the ARI Capable Hierarchy bit of the SR-IOV capability.
  return (_VekReadPciExWord(hw->adapter, sriov + SULTO_SRIOV_CONTROL) & 0x10u) != 0;
}

SultoStatus sulto_init_hw_pf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  sulto_write_reg(hw, GlortDecoder(0), 0);
  // Read as a mask over a value, as sulto_glort_valid_pf reads its own map, zero matches any
  // glort, so decoder 0 is the catch-all. In the others 0xFFFF is a zero mask with a non-zero
  // value, which nothing can match.
  sulto_write_reg(hw, sulto_glort_map(0), 0);
  for (uint32_t i = 1; i < 8; ++i) sulto_write_reg(hw, sulto_glort_map(i), 0xFFFF);

  // Entry 0 points to itself and entry 256 to 0, so the chain starts with no VF vectors in it. The
  // PF's other vectors each point to the one below.
  sulto_write_reg(hw, ModeratorLink(0), 0);
  sulto_write_reg(hw, ModeratorLink(256), 0);
  for (uint32_t v = 1; v < 256; ++v) sulto_write_reg(hw, ModeratorLink(v), v - 1);
  sulto_write_reg(hw, SULTO_INTERRUPT_CONTROL, 0x400);

  // This covers the queues that VFs may get later too; sulto_iov_assign_resources_pf rebinds those
  // it hands out.
  for (uint32_t q = 0; q < SULTO_PF_QUEUES; ++q) {
    sulto_write_reg(hw, sulto_tx_desc_cache(q), 8u * q | 0x50000u);
    sulto_write_reg(hw, sulto_tx_queue_binding(q),
                    static_cast<uint32_t>(hw->default_vlan) << 16 | kPfBinding);
    sulto_write_reg(hw, TxHints(q), 0x2A20);
    sulto_write_reg(hw, RxHints(q), 0xA220);
  }

  uint32_t dma = 0;
  // The scale kept here is also passed on to VFs, in bits 9 and up of their queues' Tx length
  // register. An unlisted speed gets the same scale as 8000 but its own DMA setting.
  switch (hw->bus_speed) {
    case 5000:
      hw->interrupt_scale = 1;
      dma = 0x4008111;
      break;
    case 8000:
      hw->interrupt_scale = 0;
      dma = 0x4808111;
      break;
    case 2500:
      hw->interrupt_scale = 2;
      dma = 0x3808111;
      break;
    default:
      hw->interrupt_scale = 0;
      dma = 0x8111;
      break;
  }
  sulto_write_reg(hw, SULTO_DMA_TIMING1, 0x300FF6);
  sulto_write_reg(hw, SULTO_DMA_TIMING2, 0x39);
  sulto_write_reg(hw, SULTO_DMA_CONTROL, dma);

  // The PF counts only the first SULTO_MAX_QUEUES as its own; VF queues are taken from the top end
  // of the range.
  hw->queue_count = SULTO_MAX_QUEUES;
  hw->vf_capacity = sulto_is_ari_hierarchy_pf(hw) ? 64 : 7;
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Simple operations                                                        */
/* ------------------------------------------------------------------------ */

bool sulto_glort_valid_pf(SultoHw* hw, uint16_t glort) {
  uint16_t mask = static_cast<uint16_t>(hw->dglort_map >> 16);
  return (glort & mask) == static_cast<uint16_t>(hw->dglort_map);
}

bool sulto_is_slot_appropriate_pf(SultoHw* hw) {
  return hw->bus_speed == hw->bus_speed_cap && hw->bus_width == hw->bus_width_cap;
}

// While the switch is not ready this returns success and leaves *host_ready as it was, so the
// caller must give it a value beforehand.
SultoStatus sulto_get_host_state_pf(SultoHw* hw, bool* host_ready) {
  // The switch is not ready: nothing to say yet.
  if ((sulto_read_reg(hw, SULTO_DMA_CONTROL2) & (1u << 13)) == 0) return SULTO_SUCCESS;
  return sulto_get_host_state_generic(hw, host_ready);
}

void sulto_set_dma_mask_pf(SultoHw* hw, uint64_t mask) {
  // Only the upper 32 bits of the mask reach the device; the lower half is ignored.
  sulto_write_reg(hw, SULTO_DMA_MASK_HIGH, static_cast<uint32_t>(mask >> 32));
}

SultoStatus sulto_read_mac_addr_pf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  // Both constants carry the 0xFF marker bytes that the test below demands, so the address built
  // from them is accepted.
  if (hw->alt_mode != 0) {
    sulto_write_reg(hw, SULTO_MAC_HIGH, 0x00DEADFFu);
    sulto_write_reg(hw, SULTO_MAC_LOW, 0xFFBEEFFFu);
  }
  uint32_t high = sulto_read_reg(hw, SULTO_MAC_HIGH);
  uint32_t low = sulto_read_reg(hw, SULTO_MAC_LOW);
  // The address fills three bytes of each register, and the spare byte, lowest in the high word
  // and topmost in the low one, must read 0xFF. On failure neither stored address is touched.
  if ((high & 0xFFu) != 0xFFu || (low >> 24) != 0xFFu) return SULTO_ERR_BAD_MAC_ADDRESS;
  uint8_t mac[6] = {
      static_cast<uint8_t>(high >> 24), static_cast<uint8_t>(high >> 16),
      static_cast<uint8_t>(high >> 8),  static_cast<uint8_t>(low >> 16),
      static_cast<uint8_t>(low >> 8),   static_cast<uint8_t>(low),
  };
  memcpy(hw->permanent_mac, mac, 6);
  memcpy(hw->current_mac, mac, 6);
  return SULTO_SUCCESS;
}

SultoStatus sulto_get_fault_pf(SultoHw* hw, uint32_t type, SultoFault* fault) {
  if (fault == nullptr) return SULTO_ERR_BAD_PARAMETER;
  // These are the base registers of the three fault records. Each spans four registers: address
  // low, address high, extra information and status.
  if (type != 0x8 && type != 0x10 && type != 0x1C) return SULTO_ERR_BAD_PARAMETER;
  uint32_t status = sulto_read_reg(hw, type + 3);
  // Without the valid bit there is no fault to report, and the caller gets the same status as for
  // a bad type, with *fault unchanged.
  if ((status & 0x8000u) == 0) return SULTO_ERR_BAD_PARAMETER;
  uint64_t high = sulto_read_reg(hw, type + 1);
  fault->address = high << 32 | sulto_read_reg(hw, type);
  fault->spec_info = sulto_read_reg(hw, type + 2);
  // Writing the valid bit back releases the record, so it must follow the reads of the address and
  // the extra information, which a new fault could otherwise replace.
  sulto_write_reg(hw, type + 3, 0x8000u);
  // Function 0 is the PF and VF n is reported as n + 1, so a status with VF field 5 gives 6.
  fault->func = (status & 0x4000u) != 0 ? 0 : static_cast<uint8_t>(((status >> 8) & 0x3F) + 1);
  fault->type = static_cast<uint8_t>(status);
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Glort decoders and VLAN tables                                           */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_configure_dglort_map_pf(SultoHw* hw, SultoDglortCfg* cfg) {
  SULTO_TRACE_ENTRY();
  // These limits keep every field inside its place in the decoder word and hold the sums of
  // lengths used as shifts below to 21 at most.
  if (cfg == nullptr || cfg->index > 7 || cfg->rss_len > 7 || cfg->pc_len > 3 || cfg->vsi_len > 6 ||
      cfg->vsi_base > 64 || cfg->queue_len > 8 || cfg->queue_base > 255) {
    return SULTO_ERR_BAD_PARAMETER;
  }

  // Each VSI's queues take its glort as their source glort.
  uint32_t q = cfg->queue_base;
  uint32_t vsis = 1u << (cfg->vsi_len + cfg->queue_len);
  uint32_t per_vsi = 1u << (cfg->rss_len + cfg->pc_len);
  // Both loops also stop at the end of the queues, so a configuration larger than the queues left
  // is cut short without an error.
  for (uint32_t i = 0; i < vsis && q < SULTO_PF_QUEUES; ++i) {
    uint32_t glort = static_cast<uint16_t>(cfg->glort + i);
    // q runs on across glorts and is not reset, which is what gives each glort its own block of
    // queues.
    for (uint32_t j = 0; j < per_vsi && q < SULTO_PF_QUEUES; ++j, ++q) {
      sulto_write_reg(hw, TxSourceGlort(q), glort);
      sulto_write_reg(hw, RxSourceGlort(q), glort);
    }
  }

  // Priority classes: every 2^pc_len-th queue from its class.
  uint32_t classes = 1u << cfg->pc_len;
  uint64_t runs = 1ull << (cfg->queue_len + cfg->rss_len + cfg->vsi_len);
  for (uint32_t pc = 0; pc < classes; ++pc) {
    // With a pc_len of 1 and a queue base of 16, queues 16, 18, 20 and so on get class 0, and 17,
    // 19, 21 get class 1.
    q = cfg->queue_base + pc;
    for (uint64_t n = 0; n < runs && q < SULTO_PF_QUEUES; ++n, q += classes) {
      uint32_t binding = sulto_read_reg(hw, sulto_tx_queue_binding(q));
      // Only bits 7 to 9 change; the owner and VLAN in the same register must survive.
      sulto_write_reg(hw, sulto_tx_queue_binding(q), (binding & ~0x380u) | pc << 7);
    }
  }

  uint32_t decoder =
      static_cast<uint32_t>(cfg->rss_len) << 24 | static_cast<uint32_t>(cfg->queue_base) << 16 |
      static_cast<uint32_t>(cfg->pc_len) << 14 | static_cast<uint32_t>(cfg->vsi_base) << 7 |
      static_cast<uint32_t>(cfg->vsi_len) << 4 | cfg->queue_len;
  if (cfg->inner_rss != 0) decoder |= 0x8000000u;
  sulto_write_reg(hw, GlortDecoder(cfg->index), decoder);

  // The mask takes the bits of the VSI, queue and shared fields out; a shift
  // of 32 or more leaves no mask bits.
  uint32_t shift = static_cast<uint32_t>(cfg->queue_len) + cfg->vsi_len + cfg->shared_len;
  // Index 0 keeps a zero mask, so it goes on matching everything. For the others a total shift of
  // 4 turns 0xFFFF0000 into 0xFFF00000, and the lowest four glort bits are no longer compared.
  uint64_t mask = cfg->index == 0 ? 0 : 0xFFFF0000ull;
  mask = shift < 32 ? (mask << shift) & 0xFFFFFFFFull : 0;
  sulto_write_reg(hw, sulto_glort_map(cfg->index), static_cast<uint32_t>(mask) | cfg->glort);
  return SULTO_SUCCESS;
}

// The low half of vid is the first VLAN and the high half the number of further VLANs, so
// 0x00030064 covers 100 to 103. Bit 15 is ignored here; the set argument gives the direction.
SultoStatus sulto_update_vlan_pf(SultoHw* hw, uint32_t vid, uint8_t vsi, bool set) {
  SULTO_TRACE_ENTRY();
  if (vsi > 64) return SULTO_ERR_BAD_PARAMETER;
  int32_t count = static_cast<int32_t>(vid >> 16);
  uint32_t vlan = vid & 0x7FFF;
  if (count > 0xFFF || vlan > 0xFFF) return SULTO_ERR_BAD_PARAMETER;

  // The run covers VLANs vlan to vlan + count, and ends with the table.
  uint32_t bit = vlan & 31;
  for (uint32_t word = vlan >> 5; word < SULTO_VLAN_TABLE_WORDS; ++word, bit = 0) {
    uint32_t value = sulto_read_reg(hw, VlanTable(vsi, word));
    // The count is one less than the VLANs still to do, so 0 gives a one-bit mask. From VLAN 30
    // with a count of 3, the first word gets bits 30 and 31, the count becomes 3 + 30 - 32 = 1,
    // and the next word gets bits 0 and 1.
    uint32_t mask = (count > 30 ? 0xFFFFFFFFu : 0xFFFFFFFFu >> (31 - count)) << bit;
    // This leaves just the bits that really have to change, so the XOR below flips them the right
    // way, and a word already in the wanted state is not written.
    mask &= set ? ~value : value;
    if (mask != 0) sulto_write_reg(hw, VlanTable(vsi, word), value ^ mask);
    count = count + static_cast<int32_t>(bit) - 32;
    // A negative count means that the run ended in this word. Zero does not: one VLAN is still
    // left for the next word.
    if (count < 0) break;
  }
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Messages to the switch manager                                           */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_update_xcast_mode_pf(SultoHw* hw, uint16_t glort, uint8_t mode) {
  SULTO_TRACE_ENTRY();
  if (mode > 3 || !sulto_glort_valid_pf(hw, glort)) return SULTO_ERR_BAD_PARAMETER;
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_SM_MSG_XCAST_MODE);
  if (err == SULTO_SUCCESS) {
    err = sulto_tlv_attr_put_value(msg, SULTO_XCAST_MODE_MSG_MODE,
                                   static_cast<uint32_t>(mode) << 16 | glort, 4);
  }
  if (err != SULTO_SUCCESS) return err;
  return SendToSwitchManager(hw, msg);
}

SultoStatus sulto_update_lport_state_pf(SultoHw* hw, uint16_t glort, uint16_t count, bool enable) {
  SULTO_TRACE_ENTRY();
  // A request for no ports succeeds before the glort is even checked, and nothing is sent.
  if (count == 0) return SULTO_SUCCESS;
  if (!sulto_glort_valid_pf(hw, glort)) return SULTO_ERR_BAD_PARAMETER;
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = SULTO_SUCCESS;
  if (enable) {
    err = sulto_tlv_msg_init(msg, SULTO_SM_MSG_LPORT_UP);
  } else {
    // carry-on: the port goes down whatever the mode change answered
    (void)sulto_update_xcast_mode_pf(hw, glort, 3);
    err = sulto_tlv_msg_init(msg, SULTO_SM_MSG_LPORT_DOWN);
  }
  if (err == SULTO_SUCCESS) {
    // The port count goes in the upper half and the first glort in the lower, for the up and the
    // down message alike.
    err = sulto_tlv_attr_put_value(msg, SULTO_LPORT_UPDOWN_MSG_PORTS,
                                   static_cast<uint32_t>(count) << 16 | glort, 4);
  }
  if (err != SULTO_SUCCESS) return err;
  return SendToSwitchManager(hw, msg);
}

// The shared tail of the unicast and multicast updates. It does not look at the kind of address,
// which those two have checked before they call it.
SultoStatus sulto_update_xc_addr_pf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add, uint8_t flags) {
  SULTO_TRACE_ENTRY();
  if (mac == nullptr || !sulto_glort_valid_pf(hw, glort) || (vid & 0x7FFF) > 0xFFF) {
    return SULTO_ERR_BAD_PARAMETER;
  }
  // The whole structure is sent by size, so it is zeroed first and no stray stack bytes go out in
  // fields that are not set below.
  SultoMacUpdate update = {};
  // The last four address bytes go in the lower word and the first two in the upper one, each with
  // the earlier byte in the higher position.
  update.mac_lower = static_cast<uint32_t>(mac[2]) << 24 | static_cast<uint32_t>(mac[3]) << 16 |
                     static_cast<uint32_t>(mac[4]) << 8 | mac[5];
  update.mac_upper = static_cast<uint16_t>(mac[0] << 8 | mac[1]);
  update.vlan = static_cast<uint16_t>(vid & 0x7FFF);
  update.glort = glort;
  update.flags = flags;
  // Zero adds the address and one removes it, the reverse of the bool.
  update.action = add ? 0 : 1;
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_SM_MSG_MAC_UPDATE);
  if (err == SULTO_SUCCESS) {
    err = sulto_tlv_attr_put_le_struct(msg, SULTO_MAC_UPDATE_MSG_RECORD, &update, sizeof(update));
  }
  if (err != SULTO_SUCCESS) return err;
  return SendToSwitchManager(hw, msg);
}

SultoStatus sulto_update_uc_addr_pf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add, uint8_t flags) {
  if (mac == nullptr || !IsValidUnicast(mac)) return SULTO_ERR_BAD_PARAMETER;
  return sulto_update_xc_addr_pf(hw, glort, mac, vid, add, flags);
}

SultoStatus sulto_update_mc_addr_pf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add) {
  if (mac == nullptr || !IsMulticast(mac)) return SULTO_ERR_BAD_PARAMETER;
  return sulto_update_xc_addr_pf(hw, glort, mac, vid, add, 0);
}

SultoStatus sulto_request_lport_map_pf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  SultoMailbox* mbx = &hw->mailbox;
  // In alternate mode the answer is put in the switch manager's half
  // first, so that the next process receives it.
  if (hw->alt_mode != 0) {
    // The mailbox memory has two halves 0x200 registers apart, and flipping that bit gives the
    // half that is not ours.
    uint32_t slot = mbx->mem_reg ^ 0x200u;
    uint32_t header = sulto_read_reg(hw, slot);
    if (SULTO_SM_HDR_TAIL(header) == 1) {
      uint32_t answer[SULTO_MESSAGE_WORDS];
      SultoStatus err = sulto_tlv_msg_init(answer, SULTO_SM_MSG_LPORT_MAP);
      if (err == SULTO_SUCCESS) {
        // This map passes the checks in sulto_msg_lport_map_pf: the mask 0xFF00 reaches bit 15,
        // and the ports 0x7000 lie inside it.
        err = sulto_tlv_attr_put_value(answer, SULTO_LPORT_MAP_MSG_MAP, 0xFF007000u, 4);
      }
      if (err != SULTO_SUCCESS) return err;
      for (uint32_t i = 0; i < 3; ++i) sulto_write_reg(hw, slot + 1 + i, answer[i]);
      // The header moves on by the three words just stored and is written after them, so that it
      // never announces words that are not there yet.
      sulto_write_reg(hw, slot, header + 3);
    }
  }
  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_SM_MSG_LPORT_MAP);
  if (err != SULTO_SUCCESS) return err;
  return SendToSwitchManager(hw, msg);
}

/* ------------------------------------------------------------------------ */
/* Switch-manager message handlers                                          */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_msg_lport_map_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  (void)mbx;
  uint32_t map = 0;
  SultoStatus err = sulto_tlv_attr_get_value(results->attr[SULTO_LPORT_MAP_MSG_MAP], &map, 4);
  if (err != SULTO_SUCCESS) return err;
  uint16_t mask = static_cast<uint16_t>(map >> 16);
  uint16_t ports = static_cast<uint16_t>(map);
  // The mask is a run of ones reaching bit 15, and the ports lie inside it.
  uint16_t lowest = static_cast<uint16_t>(mask & (~mask + 1u));
  if (mask == 0 || (ports & ~mask) != 0 || static_cast<uint16_t>(mask + lowest) != 0) {
    return SULTO_ERR_BAD_PARAMETER;
  }
  // The map is stored only after all the checks, so a refused message leaves the old one in force
  // for every later glort test.
  hw->dglort_map = map;
  return SULTO_SUCCESS;
}

SultoStatus sulto_msg_update_pvid_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  (void)mbx;
  uint32_t pvid = 0;
  SultoStatus err = sulto_tlv_attr_get_value(results->attr[SULTO_UPDATE_PVID_MSG_PVID], &pvid, 4);
  if (err != SULTO_SUCCESS) return err;
  // The glort is tested against the current map, so a map message has to be taken in before the
  // VLAN message that relies on it.
  if (!sulto_glort_valid_pf(hw, static_cast<uint16_t>(pvid)) || (pvid >> 16) > 0xFFF) {
    return SULTO_ERR_BAD_PARAMETER;
  }
  // This only stores the value. Queue bindings take it up when sulto_init_hw_pf or
  // sulto_iov_assign_resources_pf next writes them.
  hw->default_vlan = static_cast<uint16_t>(pvid >> 16);
  return SULTO_SUCCESS;
}

SultoStatus sulto_msg_err_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  (void)mbx;
  return sulto_tlv_attr_get_le_struct(results->attr[SULTO_ERR_MSG_ERR], &hw->sm_error,
                                      sizeof(hw->sm_error));
}

/* ------------------------------------------------------------------------ */
/* Queues and vectors of virtual functions                                  */
/* ------------------------------------------------------------------------ */

uint16_t sulto_queues_per_pool(SultoHw* hw) {
  uint16_t pools = hw->pool_count;
  if (pools > 32) return 2;
  if (pools > 16) return 4;
  if (pools < 9) return 16;
  return 8;
}

// As with the queues, the product stays within a fixed total: 16 * 32, 32 * 16 and 64 * 8 are all
// 512, which fills vectors 256 to 767.
uint16_t sulto_vectors_per_pool(SultoHw* hw) {
  uint16_t pools = hw->pool_count;
  if (pools > 32) return 8;
  if (pools < 17) return 32;
  return 16;
}

uint16_t sulto_vf_queue_index(SultoHw* hw, uint16_t vf) {
  // VF blocks are packed against the end of the queues, with the last VF topmost. For 4 VFs in 8
  // pools, VF 0 starts 64 queues before the end and VF 3 starts 16 before it. A change of vf_count
  // therefore moves every VF's queues.
  return static_cast<uint16_t>(SULTO_PF_QUEUES - (hw->vf_count - vf) * sulto_queues_per_pool(hw));
}

uint16_t sulto_vf_vector_index(SultoHw* hw, uint16_t vf) {
  // Vectors count up from 256 instead: with 10 pools each VF has 32, so VF 2 starts at 320.
  return static_cast<uint16_t>(256 + vf * sulto_vectors_per_pool(hw));
}

// Divides queues, vectors and map slots afresh among all VFs. vfs may be 0, which returns the
// queues to the PF and clears the whole map.
SultoStatus sulto_iov_assign_resources_pf(SultoHw* hw, uint16_t vfs, uint16_t pools) {
  SULTO_TRACE_ENTRY();
  if (pools > 64 || pools < vfs || vfs > hw->vf_capacity) return SULTO_ERR_BAD_PARAMETER;
  // Both counts must be stored before the helpers below are called, since they work out every
  // share and index from them.
  hw->pool_count = pools;
  hw->vf_count = vfs;
  const uint32_t qpp = sulto_queues_per_pool(hw);
  const uint32_t vpp = sulto_vectors_per_pool(hw);
  const uint32_t stride = MapStride(hw);

  for (uint32_t v = 0; v < vfs; ++v) {
    // The limiters are left with no rate; a VF's real rate is written by
    // sulto_iov_configure_tc_pf, such as when the VF enables its port.
    sulto_write_reg(hw, RateMaxCredit(v), 0);
    sulto_write_reg(hw, Rate(v), 0);
    sulto_write_reg(hw, RateCredit(v), kRateCreditFull);
  }

  // These are the words that VfMailboxMemory addresses, 16 for each VF, cleared as one block.
  for (uint32_t i = 16u * vfs; i-- > 0;) sulto_write_reg(hw, 0x18000u + i, 0);
  sulto_write_reg(hw, SULTO_VF_RESET_EVENTS, 0xFFFFFFFFu);
  sulto_write_reg(hw, SULTO_VF_RESET_EVENTS + 1, 0xFFFFFFFFu);

  const uint32_t first_vf_queue = sulto_vf_queue_index(hw, 0);
  // Queues between the PF's own and the first VF's may have belonged to a VF in an earlier
  // division, so they are stopped and bound to the PF again.
  for (uint32_t q = SULTO_MAX_QUEUES; q < first_vf_queue; ++q) {
    sulto_write_reg(hw, sulto_tx_queue_control(q), 0);
    sulto_write_reg(hw, sulto_tx_queue_binding(q),
                    static_cast<uint32_t>(hw->default_vlan) << 16 | kPfBinding);
    sulto_write_reg(hw, sulto_rx_queue_control(q), 0xFC);
  }

  for (uint32_t v = 257; v < 768; ++v) {
    // The first vector of each block skips back over the whole block below it: with 32 to a block,
    // vector 320 links to 288, while 321 links to 320. Entry 256 is left out because its link
    // leads into the PF's vectors, which sulto_update_int_moderator_pf looks after.
    sulto_write_reg(hw, ModeratorLink(v), v % vpp == 0 ? v - vpp : v - 1);
  }
  // The chain enters at the last VF's first vector. Without the test, vfs - 1 would turn into a
  // huge index when there are no VFs.
  if (vfs != 0) sulto_write_reg(hw, ModeratorLink(0), sulto_vf_vector_index(hw, vfs - 1));

  uint32_t slot = 0;
  for (uint32_t j = 0; j < vfs; ++j) {
    uint32_t first = sulto_vf_queue_index(hw, static_cast<uint16_t>(j));
    for (uint32_t k = 0; k < qpp; ++k) {
      uint32_t q = first + k;
      sulto_write_reg(hw, sulto_tx_queue_control(q), 0);
      sulto_write_reg(hw, sulto_tx_queue_binding(q), VfBinding(j, hw->default_vlan));
      sulto_write_reg(hw, RxDescControl(q), 0x201);
      sulto_write_reg(hw, sulto_rx_queue_control(q), 0x100u | j << 2);
      sulto_write_reg(hw, TxQueueMap(slot), q);
      sulto_write_reg(hw, RxQueueMap(slot), q);
      ++slot;
    }
    // The slots past the VF's real queues repeat its first queue, so that any queue number within
    // its stride still ends at a queue of its own.
    for (uint32_t k = qpp; k < stride; ++k, ++slot) {
      sulto_write_reg(hw, TxQueueMap(slot), first);
      sulto_write_reg(hw, RxQueueMap(slot), first);
    }
  }
  for (; slot < kQueueMapSlots; ++slot) {
    sulto_write_reg(hw, TxQueueMap(slot), 0);
    sulto_write_reg(hw, RxQueueMap(slot), 0);
  }
  return SULTO_SUCCESS;
}

// The rate may be 0 for no set limit, or 1 to 100000. The three registers are written only once
// the arguments have passed.
SultoStatus sulto_iov_configure_tc_pf(SultoHw* hw, uint16_t vf, uint32_t rate) {
  SULTO_TRACE_ENTRY();
  if (vf >= hw->vf_count) return SULTO_ERR_BAD_PARAMETER;
  uint32_t interval = 0x80000;
  if (hw->bus_speed == 2500) interval = 0x20000;
  if (hw->bus_speed == 5000) interval = 0x40000;
  uint32_t value = 0xFFFF;
  if (rate != 0) {
    if (rate > 100000) return SULTO_ERR_BAD_PARAMETER;
    // The value scales the rate by 128 / 125. At 4000 and above it is halved: 4000 gives 4096 and
    // then 2048. Below that it stays whole and the interval field doubles, which keeps the ratio
    // and loses less to rounding. At most it reaches 51200, so it stays clear of the interval bits
    // from 17 up.
    value = rate * 128 / 125;
    if (rate < 4000) {
      interval <<= 1;
      if (hw->alt_mode != 0) value *= 5;
    } else {
      value >>= 1;
    }
  }
  sulto_write_reg(hw, Rate(vf), value | interval);
  sulto_write_reg(hw, RateMaxCredit(vf), 0x10000);
  sulto_write_reg(hw, RateCredit(vf), 0x10000);
  return SULTO_SUCCESS;
}

// Relinks the chain so that it enters this VF's block at its highest unmasked vector. The link to
// change belongs to whatever comes before the block: entry 0 for the last VF, otherwise the first
// vector of the next VF up.
SultoStatus sulto_iov_assign_int_moderator_pf(SultoHw* hw, uint16_t vf) {
  SULTO_TRACE_ENTRY();
  if (vf >= hw->vf_count) return SULTO_ERR_BAD_PARAMETER;
  uint32_t first = sulto_vf_vector_index(hw, vf);
  uint32_t end = first + sulto_vectors_per_pool(hw);
  // The search runs down from the top of the block and stops at the first vector whatever its
  // mask, so that the block always has a way through to the one below.
  uint32_t v = end - 1;
  while (v > first && sulto_read_reg(hw, VectorMask(v)) != 0) --v;
  if (vf == hw->vf_count - 1) {
    sulto_write_reg(hw, ModeratorLink(0), v);
  } else {
    sulto_write_reg(hw, ModeratorLink(end), v);
  }
  return SULTO_SUCCESS;
}

// The PF's counterpart of the VF relinking. The moderator is switched off while its links change
// and is switched on again at the end.
SultoStatus sulto_update_int_moderator_pf(SultoHw* hw) {
  SULTO_TRACE_ENTRY();
  sulto_write_reg(hw, SULTO_INTERRUPT_CONTROL, 0);
  uint32_t v = 255;
  while (v > 0 && sulto_read_reg(hw, VectorMask(v)) != 0) --v;
  // Entry 256 is where the VF part of the chain runs into the PF's vectors. With no VFs, entry 0
  // has to lead there directly; with VFs it belongs to the last of them and must be left alone.
  sulto_write_reg(hw, ModeratorLink(256), v);
  if (hw->vf_count == 0) sulto_write_reg(hw, ModeratorLink(0), v);
  sulto_write_reg(hw, SULTO_INTERRUPT_CONTROL, 0x400);
  return SULTO_SUCCESS;
}

// Returns one VF to a clean start in a fixed order: cut its queues off, stop and rebind them,
// relink its vectors, clear its tables, and map the queues back last. Mapping them sooner would
// let the VF reach queues that are still being set up.
SultoStatus sulto_iov_reset_resources_pf(SultoHw* hw, SultoVfInfo* vf) {
  SULTO_TRACE_ENTRY();
  if (vf == nullptr || vf->vf_index >= hw->vf_count) return SULTO_ERR_BAD_PARAMETER;
  const uint32_t idx = vf->vf_index;
  const uint32_t qpp = sulto_queues_per_pool(hw);
  const uint32_t stride = MapStride(hw);
  const uint32_t first_queue = sulto_vf_queue_index(hw, static_cast<uint16_t>(idx));
  const uint32_t first_vector = sulto_vf_vector_index(hw, static_cast<uint16_t>(idx));
  const uint32_t end_vector = first_vector + sulto_vectors_per_pool(hw);

  // There is one event bit for each VF, over two registers: VF 40 is bit 8 of the second.
  sulto_write_reg(hw, SULTO_VF_RESET_EVENTS + idx / 32, 1u << (idx & 31));
  // The retry count is zeroed before the disconnect, which is given the same mailbox.
  vf->mailbox.retry_count = 0;
  if (vf->mailbox.ops.disconnect != nullptr) vf->mailbox.ops.disconnect(hw, &vf->mailbox);

  for (uint32_t k = 0; k < stride; ++k) {
    sulto_write_reg(hw, TxQueueMap(idx * stride + k), 0);
    sulto_write_reg(hw, RxQueueMap(idx * stride + k), 0);
  }

  for (uint32_t k = 0; k < qpp; ++k) {
    uint32_t q = first_queue + k;
    sulto_write_reg(hw, sulto_tx_queue_control(q), 0);
    sulto_write_reg(hw, sulto_tx_queue_binding(q), VfBinding(idx, VfVlan(vf)));
    sulto_write_reg(hw, RxDescControl(q), 0x201);
    sulto_write_reg(hw, sulto_rx_queue_control(q), 0x100u | idx << 2);
  }

  sulto_write_reg(hw, RateMaxCredit(idx), 0);
  sulto_write_reg(hw, Rate(idx), 0);
  sulto_write_reg(hw, RateCredit(idx), kRateCreditFull);

  // This repairs the link that leads out of this VF's first vector, which belongs to the block
  // below: the PF for VF 0, otherwise the previous VF.
  SultoStatus linked = idx == 0
                           ? sulto_update_int_moderator_pf(hw)
                           : sulto_iov_assign_int_moderator_pf(hw, static_cast<uint16_t>(idx - 1));
  if (linked != SULTO_SUCCESS) return linked;

  // The link into the block points at its first vector alone, so the others stay out of the chain
  // until sulto_iov_assign_int_moderator_pf looks at the masks again.
  if (idx == static_cast<uint32_t>(hw->vf_count - 1)) {
    sulto_write_reg(hw, ModeratorLink(0), first_vector);
  } else {
    sulto_write_reg(hw, ModeratorLink(end_vector), first_vector);
  }
  for (uint32_t v = first_vector + 1; v < end_vector; ++v) {
    sulto_write_reg(hw, ModeratorLink(v), v - 1);
  }

  for (uint32_t j = 16; j-- > 0;) sulto_write_reg(hw, VfMailboxMemory(idx, j), 0);
  for (uint32_t w = SULTO_VLAN_TABLE_WORDS; w-- > 0;) sulto_write_reg(hw, VlanTable(vf->vsi, w), 0);
  for (uint32_t w = 32; w-- > 0;) sulto_write_reg(hw, RedirectionTable(vf->vsi, w), 0);
  for (uint32_t w = 10; w-- > 0;) sulto_write_reg(hw, RssKey(vf->vsi, w), 0);
  sulto_write_reg(hw, RssControl(vf->vsi), 0);

  // With the queues stopped, their base registers carry the VF's MAC address and the Tx length
  // register carries the interrupt scale, for the VF to pick up when it starts.
  for (uint32_t k = qpp; k-- > 0;) {
    uint32_t q = first_queue + k;
    sulto_write_reg(hw, sulto_tx_base_low(q), MacFormLow(vf->mac_addr));
    sulto_write_reg(hw, sulto_tx_base_high(q), MacFormHigh(vf->mac_addr));
    sulto_write_reg(hw, sulto_rx_base_low(q), MacFormLow(vf->mac_addr));
    sulto_write_reg(hw, sulto_rx_base_high(q), MacFormHigh(vf->mac_addr));
    sulto_write_reg(hw, sulto_tx_length(q), static_cast<uint32_t>(hw->interrupt_scale) << 9);
    sulto_write_reg(hw, TxQueueMap(idx * stride + k), q);
    sulto_write_reg(hw, RxQueueMap(idx * stride + k), q);
  }
  for (uint32_t k = qpp; k < stride; ++k) {
    sulto_write_reg(hw, TxQueueMap(idx * stride + k), first_queue);
    sulto_write_reg(hw, RxQueueMap(idx * stride + k), first_queue);
  }
  return SULTO_SUCCESS;
}

SultoStatus sulto_iov_assign_default_mac_vlan_pf(SultoHw* hw, SultoVfInfo* vf) {
  SULTO_TRACE_ENTRY();
  if (vf == nullptr || vf->vf_index >= hw->vf_count) return SULTO_ERR_BAD_PARAMETER;
  const uint32_t idx = vf->vf_index;
  const uint32_t qpp = sulto_queues_per_pool(hw);
  const uint32_t stride = MapStride(hw);
  const uint32_t first_queue = sulto_vf_queue_index(hw, static_cast<uint16_t>(idx));
  // Bit 15 tells the VF that this VLAN was set on its port. It is part of the message only, as the
  // mask on the binding below drops it.
  uint16_t vlan =
      vf->port_vlan != 0 ? static_cast<uint16_t>(vf->port_vlan | 0x8000u) : vf->switch_vlan;

  uint32_t msg[SULTO_MESSAGE_WORDS];
  SultoStatus err = sulto_tlv_msg_init(msg, SULTO_VF_MSG_MAC_VLAN);
  if (err == SULTO_SUCCESS) {
    err = sulto_tlv_attr_put_mac_vlan(msg, SULTO_MAC_VLAN_MSG_DEFAULT_MAC, vf->mac_addr, vlan);
  }
  if (err != SULTO_SUCCESS) return err;
  // The bindings change whether or not the message can be delivered, since the new VLAN must hold
  // for the queues in either case.
  for (uint32_t k = 0; k < qpp; ++k) {
    sulto_write_reg(hw, sulto_tx_queue_binding(first_queue + k),
                    idx | 0x40u | idx << 10 | ((static_cast<uint32_t>(vlan) << 16) & 0xFFF0000u));
  }
  err = SendToVf(hw, vf, msg);
  // Success and every other mailbox error end here; only a closed mailbox goes on to the
  // registers.
  if (err != SULTO_MBX_ERR_NOT_OPEN) return err;

  // The mailbox is closed: the MAC goes into the first queue's base
  // registers, where the VF reads it, while the queue is stopped and out of
  // the map.
  sulto_write_reg(hw, TxQueueMap(idx * stride), 0);
  sulto_write_reg(hw, sulto_tx_queue_control(first_queue), 0);
  int tries = 0;
  // There are at most ten waits of 100 microseconds. If the queue still runs after that, its base
  // registers are left alone, but the slot is mapped back so that the VF does not lose its first
  // queue.
  while ((sulto_read_reg(hw, sulto_tx_queue_control(first_queue)) & SULTO_Q_TX_ENABLE) != 0) {
    if (++tries > 10) {
      sulto_write_reg(hw, TxQueueMap(idx * stride), first_queue);
      return SULTO_ERR_DMA_BUSY;
    }
    VekDelayMicroseconds(100);
  }
  sulto_write_reg(hw, sulto_tx_base_low(first_queue), MacFormLow(vf->mac_addr));
  sulto_write_reg(hw, sulto_tx_base_high(first_queue), MacFormHigh(vf->mac_addr));
  sulto_write_reg(hw, sulto_tx_length(first_queue),
                  static_cast<uint32_t>(hw->interrupt_scale) << 9);
  sulto_write_reg(hw, TxQueueMap(idx * stride), first_queue);
  return SULTO_SUCCESS;
}

// vf has to be below vf_count; at vf_count the index already lies at the end of the queues.
SultoStatus sulto_iov_update_stats_pf(SultoHw* hw, SultoQueueStats* q, uint16_t vf) {
  if (q == nullptr) return SULTO_ERR_BAD_PARAMETER;
  sulto_update_hw_stats_q(hw, q, sulto_vf_queue_index(hw, vf), sulto_queues_per_pool(hw));
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Logical ports of virtual functions                                       */
/* ------------------------------------------------------------------------ */

int32_t sulto_iov_select_vid(SultoVfInfo* vf, uint16_t vid) {
  if (vid != 0) {
    if (vf->port_vlan != 0 && vf->port_vlan != vid) return SULTO_ERR_BAD_PARAMETER;
    return vid;
  }
  return vf->port_vlan != 0 ? vf->port_vlan : vf->switch_vlan;
}

// Gives the requested mode if the VF may have it, and otherwise falls back to a lesser one in the
// order 2, 0, 1, 3. A VF with only capability bit 0x2 that asks for mode 2 gets 1. The result 4
// means that nothing fits.
uint8_t sulto_iov_supported_xcast_mode_pf(SultoVfInfo* vf, uint8_t mode) {
  uint8_t capable = vf->mode_flags & SULTO_VF_FLAG_CAPABLE_MASK;
  if (mode == 2 && (capable & 0x4) != 0) return 2;
  if ((mode == 0 || mode == 2) && (capable & 0x1) != 0) return 0;
  if (mode <= 2 && (capable & 0x2) != 0) return 1;
  if (mode <= 3 && (capable & 0x8) != 0) return 3;
  return 4;
}

SultoStatus sulto_iov_set_lport_pf(SultoHw* hw, SultoVfInfo* vf, uint16_t index, uint8_t flags) {
  SULTO_TRACE_ENTRY();
  if (vf == nullptr) return SULTO_ERR_BAD_PARAMETER;
  uint16_t glort = static_cast<uint16_t>((hw->dglort_map & 0xFFFF) + index);
  if (!sulto_glort_valid_pf(hw, glort)) return SULTO_ERR_BAD_PARAMETER;
  vf->glort = glort;
  // This replaces the flags, and the flag added here is the one that sulto_iov_msg_lport_state_pf
  // demands before it takes any request.
  vf->mode_flags = static_cast<uint8_t>(flags | SULTO_VF_FLAG_MULTI_CAPABLE);
  return SULTO_SUCCESS;
}

SultoStatus sulto_iov_reset_lport_pf(SultoHw* hw, SultoVfInfo* vf) {
  SULTO_TRACE_ENTRY();
  if (vf == nullptr) return SULTO_ERR_BAD_PARAMETER;
  if (VfEnabled(vf)) {
    // The reset goes on whatever the port and the VF answer.
    (void)sulto_update_lport_state_pf(hw, vf->glort, 1, false);  // teardown
    uint32_t msg[SULTO_MESSAGE_WORDS];
    if (sulto_tlv_msg_init(msg, SULTO_VF_MSG_LPORT_STATE) == SULTO_SUCCESS) {
      (void)SendToVf(hw, vf, msg);  // teardown
    }
  }
  // Without flags the VF's later port and address messages are refused until
  // sulto_iov_set_lport_pf has run again. The glort is cleared last because the port-down message
  // above still needs it.
  vf->mode_flags = 0;
  vf->glort = 0;
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Messages from virtual functions                                          */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_iov_msg_msix_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  (void)results;
  // The message is only a nudge: its contents are ignored and the vector masks are read from the
  // hardware.
  return sulto_iov_assign_int_moderator_pf(hw, VfOf(mbx)->vf_index);
}

// Handles up to three parts of one message in turn: VLAN, unicast address, multicast address. The
// first that fails ends the work, but what earlier parts changed stays in place.
SultoStatus sulto_iov_msg_mac_vlan_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  SultoVfInfo* vf = VfOf(mbx);
  if (!VfEnabled(vf)) return SULTO_ERR_BAD_PARAMETER;

  if (results->attr[SULTO_MAC_VLAN_MSG_VLAN] != nullptr) {
    uint32_t request = 0;
    SultoStatus err = sulto_tlv_attr_get_value(results->attr[SULTO_MAC_VLAN_MSG_VLAN], &request, 4);
    if (err != SULTO_SUCCESS) return err;
    // Bit 15 asks for removal. What is left is a single VLAN if it fits in 16 bits; otherwise the
    // upper half holds the length of a run.
    uint32_t vid = request & ~0x8000u;
    if (vid < 0x10000) {
      int32_t selected = sulto_iov_select_vid(vf, static_cast<uint16_t>(vid));
      if (selected < 0) return selected;
      vid = static_cast<uint32_t>(selected);
    } else if (vf->port_vlan != 0) {
      return SULTO_ERR_BAD_PARAMETER;
    }
    err = sulto_update_vlan(hw, vid, vf->vsi, (request & 0x8000u) == 0);
    if (err != SULTO_SUCCESS) return err;
  }

  if (results->attr[SULTO_MAC_VLAN_MSG_MAC] != nullptr) {
    uint8_t mac[6];
    uint16_t vlan = 0;
    SultoStatus err =
        sulto_tlv_attr_get_mac_vlan(results->attr[SULTO_MAC_VLAN_MSG_MAC], mac, &vlan);
    if (err != SULTO_SUCCESS) return err;
    // Once the VF has been given a valid address, it may add or remove only that one; without one
    // it may choose its own.
    if (IsValidUnicast(vf->mac_addr) && memcmp(mac, vf->mac_addr, 6) != 0) {
      return SULTO_ERR_BAD_PARAMETER;
    }
    int32_t selected = sulto_iov_select_vid(vf, vlan & 0x7FFF);
    if (selected < 0) return selected;
    err = sulto_update_uc_addr(hw, vf->glort, mac, static_cast<uint16_t>(selected),
                               (vlan & 0x8000u) == 0, 0);
    if (err != SULTO_SUCCESS) return err;
  }

  if (results->attr[SULTO_MAC_VLAN_MSG_MULTICAST] != nullptr) {
    // These are the enabled flags for modes 0, 1 and 2. In mode 3 alone, the mode that an enable
    // request sets, multicast addresses are refused.
    if ((vf->mode_flags & 0x70u) == 0) return SULTO_ERR_BAD_PARAMETER;
    uint8_t mac[6];
    uint16_t vlan = 0;
    SultoStatus err =
        sulto_tlv_attr_get_mac_vlan(results->attr[SULTO_MAC_VLAN_MSG_MULTICAST], mac, &vlan);
    if (err != SULTO_SUCCESS) return err;
    int32_t selected = sulto_iov_select_vid(vf, vlan & 0x7FFF);
    if (selected < 0) return selected;
    return sulto_update_mc_addr(hw, vf->glort, mac, static_cast<uint16_t>(selected),
                                (vlan & 0x8000u) == 0);
  }
  return SULTO_SUCCESS;
}

SultoStatus sulto_iov_msg_lport_state_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  SultoVfInfo* vf = VfOf(mbx);
  if ((vf->mode_flags & SULTO_VF_FLAG_MULTI_CAPABLE) == 0) return SULTO_ERR_BAD_PARAMETER;
  // The variable first holds a mode number and then that mode's enabled flag, 0x10 to 0x80 for
  // modes 0 to 3. If it stays zero, the request was to disable the port.
  uint32_t mode = 0;

  if (results->attr[SULTO_LPORT_STATE_MSG_XCAST_MODE] != nullptr) {
    uint8_t requested = 0;
    if (sulto_tlv_attr_get_value(results->attr[SULTO_LPORT_STATE_MSG_XCAST_MODE], &requested, 1) !=
        SULTO_SUCCESS) {
      return SULTO_ERR_BAD_PARAMETER;
    }
    mode = sulto_iov_supported_xcast_mode_pf(vf, requested);
    // The switch manager is told only of a mode that the VF does not have already.
    if ((vf->mode_flags & (0x10u << mode)) == 0) {
      // carry-on: the VF's mode flags follow its request whatever the
      // switch manager answered
      (void)sulto_update_xcast_mode_pf(hw, vf->glort, static_cast<uint8_t>(mode));
    }
    mode = 0x10u << mode;
  } else if (results->attr[SULTO_LPORT_STATE_MSG_DISABLE] == nullptr) {
    // An enable request: the port restarts and the VF hears it is ready.
    uint32_t ready[SULTO_MESSAGE_WORDS];
    // The message is built before anything changes, so that a failure here leaves the port and the
    // flags as they were.
    SultoStatus built = sulto_tlv_msg_init(ready, SULTO_VF_MSG_LPORT_STATE);
    if (built == SULTO_SUCCESS) built = sulto_tlv_attr_put_bool(ready, SULTO_LPORT_STATE_MSG_READY);
    if (built != SULTO_SUCCESS) return built;
    // The rate limit and the ready message below carry on whatever they
    // answer: the port state is the handler's result.
    if (VfEnabled(vf)) {
      // An enabled port is taken down first, so that the enable works as a restart. If that fails,
      // the flags keep saying enabled, which is still the last known state.
      SultoStatus err = sulto_update_lport_state_pf(hw, vf->glort, 1, false);
      if (err != SULTO_SUCCESS) {
        if (hw->iov_ops.configure_tc != nullptr) {
          (void)hw->iov_ops.configure_tc(hw, vf->vf_index, vf->rate_limit);  // carry-on
        }
        (void)SendToVf(hw, vf, ready);  // carry-on
        return err;
      }
    }
    // With the enabled flags gone, the comparison below sees a change and sends the port-up
    // message.
    vf->mode_flags &= SULTO_VF_FLAG_CAPABLE_MASK;
    if (hw->iov_ops.configure_tc != nullptr) {
      (void)hw->iov_ops.configure_tc(hw, vf->vf_index, vf->rate_limit);  // carry-on
    }
    (void)SendToVf(hw, vf, ready);  // carry-on
    mode = 0x80;
  }

  bool none_enabled = !VfEnabled(vf);
  // The port message goes out only when the port moves between enabled and disabled; a switch from
  // one mode to another sends none.
  if (none_enabled != (mode == 0)) {
    SultoStatus err = sulto_update_lport_state_pf(hw, vf->glort, 1, mode != 0);
    if (err != SULTO_SUCCESS) return err;
  }
  // The flags are stored only after the switch manager's message went out, so a failed change can
  // be asked for again.
  vf->mode_flags = static_cast<uint8_t>((vf->mode_flags & SULTO_VF_FLAG_CAPABLE_MASK) | mode);
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

void sulto_update_hw_stats_pf(SultoHw* hw, SultoHwStats* stats) {
  if (stats == nullptr) return;
  uint32_t increase[SULTO_GLOBAL_STATS];
  uint32_t id = sulto_read_reg(hw, sulto_tx_queue_binding(0));
  uint32_t again = id;
  // The owner bits of queue 0's binding are read before and after the counters. If they changed in
  // between, the readings may belong to two owners, and the whole set is read again.
  do {
    id = again;
    for (uint32_t i = 0; i < SULTO_GLOBAL_STATS; ++i) {
      increase[i] = sulto_read_hw_stats_32b(hw, SULTO_GLOBAL_STATS_BASE + i, &stats->global[i]);
    }
    again = sulto_read_reg(hw, sulto_tx_queue_binding(0));
  } while ((again & 0x7F) != (id & 0x7F));

  // The top bit marks the stored owner as valid, so that it can never equal the zero that
  // sulto_rebind_hw_stats_pf leaves.
  uint32_t binding = (id & 0x7F) | 0x80000000u;
  if (binding == stats->global[0].high) {
    for (uint32_t i = 0; i < SULTO_GLOBAL_STATS; ++i) stats->global[i].count += increase[i];
  }
  // The bases move even when the owner did not match. That first pass adds nothing to the counts,
  // and later ones count from here.
  for (uint32_t i = 0; i < SULTO_GLOBAL_STATS; ++i) stats->global[i].base += increase[i];
  stats->global[0].high = binding;
  uint32_t queues = hw->queue_count < SULTO_MAX_QUEUES ? hw->queue_count : SULTO_MAX_QUEUES;
  sulto_update_hw_stats_q(hw, stats->q, 0, queues);
}

void sulto_rebind_hw_stats_pf(SultoHw* hw, SultoHwStats* stats) {
  if (stats == nullptr) return;
  // A zero owner makes the update below a mismatch, so it takes the present readings as new bases
  // and leaves the global counts alone.
  for (SultoHwStat& stat : stats->global) stat.high = 0;
  uint32_t queues = hw->queue_count < SULTO_MAX_QUEUES ? hw->queue_count : SULTO_MAX_QUEUES;
  sulto_unbind_hw_stats_q(stats->q, 0, queues);
  sulto_update_hw_stats_pf(hw, stats);
}
