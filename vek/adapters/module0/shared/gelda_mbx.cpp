// The PF/VF mailbox: a 16-word message buffer per VF shared by the two
// functions, with request, acknowledge and lock bits in a mailbox register
// on each side. The hardware code takes the buffer lock for every raw read
// and write and never holds it between calls.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr int kLockTries = 11;
constexpr uint32_t kLockWaitUs = 1000;
constexpr uint16_t kMbxWords = 16;
constexpr uint32_t kVfPollDelayUs = 500;

uint32_t PfMailbox(uint16_t vf) { return kGeldaPfMailbox + 4u * vf; }
uint32_t PfBuffer(uint16_t vf) { return kGeldaPfBuffer + kGeldaPfBufferStride * vf; }

void ClearCounters(GeldaHw* hw) {
  hw->mbx_tx_count = 0;
  hw->mbx_rx_count = 0;
  hw->mbx_ack_count = 0;
  hw->mbx_msg_count = 0;
  hw->mbx_rst_count = 0;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* VF side                                                                  */
/* ------------------------------------------------------------------------ */

uint32_t gelda_read_v2p_mailbox(GeldaHw* hw) {
  uint32_t value = gelda_rd32(hw, kGeldaVfMailbox);
  if (gelda_all_ones(value)) return value;  // nothing to keep from a device that is gone
  uint32_t seen = value | hw->dev_spec.vf.v2p_mailbox;
  hw->dev_spec.vf.v2p_mailbox |= value & kGeldaVfSticky;
  return seen;
}

// A mailbox register that reads all ones belongs to a device that is gone:
// none of its bits is an indication.
GeldaStatus gelda_check_for_bit_vf(GeldaHw* hw, uint32_t mask) {
  uint32_t value = gelda_read_v2p_mailbox(hw);
  if (gelda_all_ones(value)) return GELDA_ERR_MBX;
  hw->dev_spec.vf.v2p_mailbox &= ~mask;
  return (value & mask) != 0 ? GELDA_SUCCESS : GELDA_ERR_MBX;
}

GeldaStatus gelda_check_for_msg_vf(GeldaHw* hw, uint16_t mbx_id) {
  (void)mbx_id;
  GELDA_ENTRY();
  if (gelda_check_for_bit_vf(hw, kGeldaVfPfMessage) != GELDA_SUCCESS) return GELDA_ERR_MBX;
  hw->mbx_msg_count++;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_check_for_ack_vf(GeldaHw* hw, uint16_t mbx_id) {
  (void)mbx_id;
  GELDA_ENTRY();
  if (gelda_check_for_bit_vf(hw, kGeldaVfPfAck) != GELDA_SUCCESS) return GELDA_ERR_MBX;
  hw->mbx_ack_count++;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_check_for_rst_vf(GeldaHw* hw, uint16_t mbx_id) {
  (void)mbx_id;
  GELDA_ENTRY();
  if (gelda_check_for_bit_vf(hw, kGeldaVfResets) != GELDA_SUCCESS) return GELDA_ERR_MBX;
  hw->mbx_rst_count++;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_obtain_mbx_lock_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    gelda_wr32(hw, kGeldaVfMailbox, kGeldaVfLock);
    // A mailbox that reads all ones is not a lock the VF holds.
    if (gelda_bits_set(gelda_read_v2p_mailbox(hw), kGeldaVfLock)) return GELDA_SUCCESS;
    VekDelayMicroseconds(kLockWaitUs);
  }
  return GELDA_ERR_MBX;
}

GeldaStatus gelda_read_mbx_vf(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id) {
  (void)mbx_id;
  GELDA_ENTRY();
  int result = gelda_obtain_mbx_lock_vf(hw);
  if (result != GELDA_SUCCESS) return result;
  for (uint16_t i = 0; i < size; ++i) message[i] = gelda_rd32_array(hw, kGeldaVfBuffer, i);
  // The acknowledge also gives the buffer back.
  gelda_wr32(hw, kGeldaVfMailbox, kGeldaVfAck);
  hw->mbx_rx_count++;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_write_mbx_vf(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id) {
  (void)mbx_id;
  GELDA_ENTRY();
  int result = gelda_obtain_mbx_lock_vf(hw);
  if (result != GELDA_SUCCESS) return result;
  // Consume stale indications so that the reply's are the next ones seen.
  (void)gelda_check_for_msg_vf(hw, 0);
  (void)gelda_check_for_ack_vf(hw, 0);
  for (uint16_t i = 0; i < size; ++i) gelda_wr32_array(hw, kGeldaVfBuffer, i, message[i]);
  hw->mbx_tx_count++;
  gelda_wr32(hw, kGeldaVfMailbox, kGeldaVfReq);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_mbx_params_vf(GeldaHw* hw) {
  GELDA_ENTRY();
  ClearCounters(hw);
  hw->mbx_timeout = 0;  // the VF reset arms posted operations
  hw->mbx_poll_delay_us = kVfPollDelayUs;
  hw->mbx_size = kMbxWords;
  GeldaMbxOps& mbx = hw->mbx_ops;
  mbx.read = gelda_read_mbx_vf;
  mbx.write = gelda_write_mbx_vf;
  mbx.read_posted = gelda_read_posted_mbx;
  mbx.write_posted = gelda_write_posted_mbx;
  mbx.check_for_msg = gelda_check_for_msg_vf;
  mbx.check_for_ack = gelda_check_for_ack_vf;
  mbx.check_for_rst = gelda_check_for_rst_vf;
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* PF side                                                                  */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_check_for_bit_pf(GeldaHw* hw, uint32_t mask) {
  if (!gelda_bits_set(gelda_rd32(hw, kGeldaMbxIcr), mask)) return GELDA_ERR_MBX;
  gelda_wr32(hw, kGeldaMbxIcr, mask);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_check_for_msg_pf(GeldaHw* hw, uint16_t vf) {
  GELDA_ENTRY();
  if (gelda_check_for_bit_pf(hw, 1u << vf) != GELDA_SUCCESS) return GELDA_ERR_MBX;
  hw->mbx_msg_count++;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_check_for_ack_pf(GeldaHw* hw, uint16_t vf) {
  GELDA_ENTRY();
  if (gelda_check_for_bit_pf(hw, 0x10000u << vf) != GELDA_SUCCESS) return GELDA_ERR_MBX;
  hw->mbx_ack_count++;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_check_for_rst_pf(GeldaHw* hw, uint16_t vf) {
  GELDA_ENTRY();
  if (!gelda_bits_set(gelda_rd32(hw, kGeldaVfResetEvents), 1u << vf)) return GELDA_ERR_MBX;
  gelda_wr32(hw, kGeldaVfResetEvents, 1u << vf);
  hw->mbx_rst_count++;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_obtain_mbx_lock_pf(GeldaHw* hw, uint16_t vf) {
  GELDA_ENTRY();
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    gelda_wr32(hw, PfMailbox(vf), kGeldaPfLock);
    // A mailbox that reads all ones is not a lock the PF holds.
    if (gelda_bits_set(gelda_rd32(hw, PfMailbox(vf)), kGeldaPfLock)) return GELDA_SUCCESS;
    VekDelayMicroseconds(kLockWaitUs);
  }
  return GELDA_ERR_MBX;
}

GeldaStatus gelda_read_mbx_pf(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t vf) {
  GELDA_ENTRY();
  int result = gelda_obtain_mbx_lock_pf(hw, vf);
  if (result != GELDA_SUCCESS) return result;
  for (uint16_t i = 0; i < size; ++i) message[i] = gelda_rd32_array(hw, PfBuffer(vf), i);
  gelda_wr32(hw, PfMailbox(vf), kGeldaPfAck);
  hw->mbx_rx_count++;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_write_mbx_pf(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t vf) {
  GELDA_ENTRY();
  int result = gelda_obtain_mbx_lock_pf(hw, vf);
  if (result != GELDA_SUCCESS) return result;
  (void)gelda_check_for_msg_pf(hw, vf);
  (void)gelda_check_for_ack_pf(hw, vf);
  for (uint16_t i = 0; i < size; ++i) gelda_wr32_array(hw, PfBuffer(vf), i, message[i]);
  hw->mbx_tx_count++;
  gelda_wr32(hw, PfMailbox(vf), kGeldaPfStatus);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_init_mbx_params_pf(GeldaHw* hw) {
  GELDA_ENTRY();
  // Only the generations that have virtual functions.
  if (hw->mac_type != 28 && hw->mac_type != 30 && hw->mac_type != 31) return GELDA_SUCCESS;
  ClearCounters(hw);
  hw->mbx_timeout = 0;  // a PF uses only the raw operations and the checks
  hw->mbx_poll_delay_us = 0;
  hw->mbx_size = kMbxWords;
  GeldaMbxOps& mbx = hw->mbx_ops;
  mbx.read = gelda_read_mbx_pf;
  mbx.write = gelda_write_mbx_pf;
  mbx.read_posted = gelda_read_posted_mbx;
  mbx.write_posted = gelda_write_posted_mbx;
  mbx.check_for_msg = gelda_check_for_msg_pf;
  mbx.check_for_ack = gelda_check_for_ack_pf;
  mbx.check_for_rst = gelda_check_for_rst_pf;
  return GELDA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Posted operations, shared by both sides                                  */
/* ------------------------------------------------------------------------ */

namespace {

// At most mbx_timeout checks; a time-out marks the mailbox dead
// (mbx_timeout 0) for every later posted operation.
GeldaStatus PollFor(GeldaHw* hw, GeldaStatus (*check)(GeldaHw*, uint16_t), uint16_t mbx_id) {
  if (hw->mbx_timeout == 0) return GELDA_ERR_MBX;
  if (check == nullptr) return GELDA_SUCCESS;
  uint32_t countdown = hw->mbx_timeout;
  while (check(hw, mbx_id) != GELDA_SUCCESS) {
    if (--countdown == 0) {
      hw->mbx_timeout = 0;
      return GELDA_ERR_MBX;
    }
    VekDelayMicroseconds(hw->mbx_poll_delay_us);
  }
  return GELDA_SUCCESS;
}

}  // namespace

GeldaStatus gelda_poll_for_msg(GeldaHw* hw, uint16_t mbx_id) {
  GELDA_ENTRY();
  return PollFor(hw, hw->mbx_ops.check_for_msg, mbx_id);
}

GeldaStatus gelda_poll_for_ack(GeldaHw* hw, uint16_t mbx_id) {
  GELDA_ENTRY();
  return PollFor(hw, hw->mbx_ops.check_for_ack, mbx_id);
}

GeldaStatus gelda_read_posted_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id) {
  GELDA_ENTRY();
  if (hw->mbx_ops.read == nullptr) return GELDA_ERR_MBX;
  int result = gelda_poll_for_msg(hw, mbx_id);
  if (result != GELDA_SUCCESS) return result;
  return hw->mbx_ops.read(hw, message, size, mbx_id);
}

GeldaStatus gelda_write_posted_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id) {
  GELDA_ENTRY();
  if (hw->mbx_ops.write == nullptr || hw->mbx_timeout == 0) return GELDA_ERR_MBX;
  int result = hw->mbx_ops.write(hw, message, size, mbx_id);
  if (result != GELDA_SUCCESS) return result;
  return gelda_poll_for_ack(hw, mbx_id);
}
