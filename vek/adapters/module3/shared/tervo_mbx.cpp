// The mailbox between a physical function and each of its virtual
// functions: a 16-word message memory per VF and a control register on each
// side that hands the memory over and signals messages, acknowledgements
// and VF resets. Both ends sit behind the mailbox table of TervoHw; the
// posted operations wait for the other side within the mailbox's time-out.

#include "vek/adapters/module3/shared/tervo_hw.h"

/* ------------------------------------------------------------------------ */
/* API layer                                                                */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_read_mbx(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id) {
  // A size beyond the mailbox is cut to what it holds, so the caller may get fewer words than it
  // asked for and isn't told.
  TERVO_ENTER("tervo_read_mbx");
  if (hw->mbx.ops.read == nullptr) return TERVO_ERR_MBX;
  if (size > hw->mbx.size) size = hw->mbx.size;
  return hw->mbx.ops.read(hw, message, size, id);
}

TervoStatus tervo_write_mbx(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id) {
  static const char* const kName = "tervo_write_mbx";
  TERVO_ENTER(kName);
  // Unlike a read, an oversized write is refused and not cut, since the other side would take a
  // shortened message for a whole one. The check comes before the one for a missing handler.
  if (size > hw->mbx.size) {
    TERVO_DEBUG(kName, "Invalid mailbox message size %d\n", size);
    return TERVO_ERR_MBX;
  }
  // Without a write handler the message is dropped and reported as success, whereas a missing read
  // handler is an error.
  if (hw->mbx.ops.write == nullptr) return TERVO_SUCCESS;
  return hw->mbx.ops.write(hw, message, size, id);
}

// A missing handler gives the same TERVO_ERR_MBX as "no message waiting", so callers can't tell
// the two apart. The same holds for the two checks below.
TervoStatus tervo_check_for_msg(TervoHw* hw, uint16_t id) {
  TERVO_ENTER("tervo_check_for_msg");
  return hw->mbx.ops.check_for_msg != nullptr ? hw->mbx.ops.check_for_msg(hw, id) : TERVO_ERR_MBX;
}

TervoStatus tervo_check_for_ack(TervoHw* hw, uint16_t id) {
  TERVO_ENTER("tervo_check_for_ack");
  return hw->mbx.ops.check_for_ack != nullptr ? hw->mbx.ops.check_for_ack(hw, id) : TERVO_ERR_MBX;
}

TervoStatus tervo_check_for_rst(TervoHw* hw, uint16_t id) {
  TERVO_ENTER("tervo_check_for_rst");
  return hw->mbx.ops.check_for_rst != nullptr ? hw->mbx.ops.check_for_rst(hw, id) : TERVO_ERR_MBX;
}

/* ------------------------------------------------------------------------ */
/* Posted operations                                                        */
/* ------------------------------------------------------------------------ */

namespace {

// Repeats a check until it succeeds or the budget is used up. mbx.timeout counts checks and not
// time: with a limit of 3 and a udelay of 500, the checks run at about 0, 500 and 1000
// microseconds, then the poll fails.
TervoStatus Poll(TervoHw* hw, uint16_t id, TervoStatus (*check)(TervoHw*, uint16_t),
                 const char* name, bool forAck) {
  TERVO_ENTER(name);
  uint32_t limit = hw->mbx.timeout;
  // The order of these two tests matters: a time-out of zero fails even where no check handler
  // exists, while a missing handler with a time-out counts as success at once.
  if (limit == 0) return TERVO_ERR_MBX;
  if (check == nullptr) return TERVO_SUCCESS;
  for (uint32_t checks = 1;; ++checks) {
    if (check(hw, id) == TERVO_SUCCESS) return TERVO_SUCCESS;
    // Leaving here, before the delay, saves a wait that no further check would follow.
    if (checks >= limit) break;
    VekDelayMicroseconds(hw->mbx.udelay);
  }
  if (forAck)
    VekMaskedDebugPrint(0x40, "%s: Polling for VF%d mailbox ack timedout\n", name, id);
  else
    VekMaskedDebugPrint(0x40, "%s: Polling for VF%d mailbox message timedout\n", name, id);
  return TERVO_ERR_MBX;
}

}  // namespace

// The check handlers in this file consume the event they find, so a successful poll has already
// used up the message signal. Read the message next instead of polling again.
TervoStatus tervo_poll_for_msg(TervoHw* hw, uint16_t id) {
  return Poll(hw, id, hw->mbx.ops.check_for_msg, "tervo_poll_for_msg", false);
}

TervoStatus tervo_poll_for_ack(TervoHw* hw, uint16_t id) {
  return Poll(hw, id, hw->mbx.ops.check_for_ack, "tervo_poll_for_ack", true);
}

// Both posted operations keep to the mailbox's size, as the plain ones do:
// a longer message would reach the next VF's memory.
TervoStatus tervo_read_posted_mbx(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id) {
  TERVO_ENTER("tervo_read_posted_mbx");
  if (hw->mbx.ops.read == nullptr) return TERVO_ERR_MBX;
  // The wait comes first because the read handlers copy whatever the memory holds, without asking
  // whether a message has arrived.
  int32_t status = tervo_poll_for_msg(hw, id);
  if (status != TERVO_SUCCESS) return status;
  if (size > hw->mbx.size) size = hw->mbx.size;
  return hw->mbx.ops.read(hw, message, size, id);
}

TervoStatus tervo_write_posted_mbx(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id) {
  static const char* const kName = "tervo_write_posted_mbx";
  TERVO_ENTER(kName);
  // Without a time-out the acknowledgement could not be awaited, so this fails before anything is
  // sent. Otherwise the other side would get a message that the caller sees as failed.
  if (hw->mbx.ops.write == nullptr || hw->mbx.timeout == 0) return TERVO_ERR_MBX;
  if (size > hw->mbx.size) {
    TERVO_DEBUG(kName, "Invalid mailbox message size %d\n", size);
    return TERVO_ERR_MBX;
  }
  int32_t status = hw->mbx.ops.write(hw, message, size, id);
  // The write handlers drop an old acknowledgement before they send, so the one awaited here
  // belongs to this message. A time-out doesn't take the message back: the other side may still
  // read it later.
  return status == TERVO_SUCCESS ? tervo_poll_for_ack(hw, id) : status;
}

// Sets only the two posted slots. They work through the read, write and check slots, which have to
// be filled separately.
void tervo_init_mbx_ops_generic(TervoHw* hw) {
  hw->mbx.ops.read_posted = tervo_read_posted_mbx;
  hw->mbx.ops.write_posted = tervo_write_posted_mbx;
}

/* ------------------------------------------------------------------------ */
/* The physical function's end                                              */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_check_for_bit_pf(TervoHw* hw, uint32_t mask, int32_t index) {
  // The event registers lie four bytes apart, each shared by several VFs, and index picks one of
  // them.
  uint32_t reg = TERVO_MBX_PF_EVENTS + 4u * static_cast<uint32_t>(index);
  // All ones is a device that went away, not every event at once.
  uint32_t events = tervo_read_reg(hw, reg);
  if (events == TERVO_REG_GONE || (events & mask) == 0) return TERVO_ERR_MBX;
  // Only the tested bit is written back, not the value read. Writing back the whole value would
  // also acknowledge events of other VFs that nobody has handled yet.
  tervo_write_reg(hw, reg, mask);
  return TERVO_SUCCESS;
}

TervoStatus tervo_check_for_msg_pf(TervoHw* hw, uint16_t vf) {
  TERVO_ENTER("tervo_check_for_msg_pf");
  // One register serves 16 VFs, with messages in the low half and acknowledgements in the high
  // half. For VF 18 the index is 1 and the message bit 1 << 2 = 0x4; its acknowledgement is
  // 0x40000 in the same register.
  int32_t status = tervo_check_for_bit_pf(hw, 1u << (vf % 16), vf / 16);
  if (status == TERVO_SUCCESS) ++hw->mbx.stats.reqs;
  return status;
}

TervoStatus tervo_check_for_ack_pf(TervoHw* hw, uint16_t vf) {
  TERVO_ENTER("tervo_check_for_ack_pf");
  int32_t status = tervo_check_for_bit_pf(hw, 0x10000u << (vf % 16), vf / 16);
  if (status == TERVO_SUCCESS) ++hw->mbx.stats.acks;
  return status;
}

TervoStatus tervo_check_for_rst_pf(TervoHw* hw, uint16_t vf) {
  TERVO_ENTER("tervo_check_for_rst_pf");
  // Reset events use all 32 bits for VFs, unlike the 16 of the message events: VF 40 is bit 8
  // (0x100) of register 1.
  uint32_t index = vf / 32u;
  uint32_t bit = 1u << (vf % 32);
  uint32_t events = 0;
  switch (hw->mac.type) {
    case TERVO_MAC_TA04:
    case TERVO_MAC_TA05:
    case TERVO_MAC_TA06:
    case TERVO_MAC_TA07:
      events = tervo_read_reg(hw, TERVO_MBX_PF_RESETS + 4 * index);
      break;
    // This type shows its resets in two registers that aren't adjacent, so the address is chosen
    // and not computed. The event is still cleared through TERVO_MBX_PF_RESETS below, as for the
    // others.
    case TERVO_MAC_TA02:
      events = tervo_read_reg(hw, vf < 32 ? 0x600u : 0x1C0u);
      break;
    // For other MAC types no register is touched, and the answer is the same as "no reset".
    default:
      return TERVO_ERR_MBX;
  }
  if (events == TERVO_REG_GONE || (events & bit) == 0) return TERVO_ERR_MBX;
  tervo_write_reg(hw, TERVO_MBX_PF_RESETS + 4 * index, bit);
  ++hw->mbx.stats.rsts;
  return TERVO_SUCCESS;
}

// Asks for the message memory by writing the take bit and reading it back: the PF owns the memory
// only if the bit has stuck. There is one attempt and no retry, so a busy memory is an error to
// the caller.
TervoStatus tervo_obtain_mbx_lock_pf(TervoHw* hw, uint16_t vf) {
  static const char* const kName = "tervo_obtain_mbx_lock_pf";
  TERVO_ENTER(kName);
  uint32_t reg = TERVO_MBX_PF_CONTROL + 4u * vf;
  tervo_write_reg(hw, reg, TERVO_MBX_PF_TAKE);
  // A control register that reads all ones is a device that no longer
  // answers, not a memory taken.
  uint32_t control = tervo_read_reg(hw, reg);
  if (control != TERVO_REG_GONE && (control & TERVO_MBX_PF_TAKE)) return TERVO_SUCCESS;
  TERVO_DEBUG(kName, "Failed to obtain mailbox lock for VF%d\n", vf);
  return TERVO_ERR_MBX;
}

TervoStatus tervo_write_mbx_pf(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t vf) {
  TERVO_ENTER("tervo_write_mbx_pf");
  // The memory is taken before the old events are cleared and before the first word is written.
  // The pending message and acknowledgement are then consumed, so that a later poll doesn't
  // mistake an old acknowledgement for the answer to this message. Events dropped this way still
  // count in the statistics.
  int32_t status = tervo_obtain_mbx_lock_pf(hw, vf);
  if (status != TERVO_SUCCESS) return status;
  (void)tervo_check_for_msg_pf(hw, vf);
  (void)tervo_check_for_ack_pf(hw, vf);
  // Each VF has 0x40 bytes, which is 16 words of 4 bytes: word 2 of VF 3 lies at offset 0xC0 + 8 =
  // 0xC8. The size isn't checked here; the API functions above keep it within the mailbox, and
  // direct callers must do so themselves.
  for (uint16_t i = 0; i < size; ++i)
    tervo_write_reg(hw, TERVO_MBX_PF_MEMORY + 0x40u * vf + 4u * i, message[i]);
  // The signal goes out after the last word, so the VF is never told of a half-written message.
  tervo_write_reg(hw, TERVO_MBX_PF_CONTROL + 4u * vf, TERVO_MBX_PF_SEND);
  // A device that went away on the way sent nothing.
  if (tervo_removed(hw)) return TERVO_ERR_MBX;
  ++hw->mbx.stats.msgs_tx;
  return TERVO_SUCCESS;
}

// Doesn't ask whether a message is waiting; that is the caller's part, by a check or a posted
// read. On failure the buffer may already hold some words and must not be used.
TervoStatus tervo_read_mbx_pf(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t vf) {
  TERVO_ENTER("tervo_read_mbx_pf");
  int32_t status = tervo_obtain_mbx_lock_pf(hw, vf);
  if (status != TERVO_SUCCESS) return status;
  for (uint16_t i = 0; i < size; ++i)
    message[i] = tervo_read_reg(hw, TERVO_MBX_PF_MEMORY + 0x40u * vf + 4u * i);
  // The acknowledgement follows the copy, because it tells the VF that its message has been taken
  // and the memory may be used again. It covers the whole message, even when size was smaller.
  tervo_write_reg(hw, TERVO_MBX_PF_CONTROL + 4u * vf, TERVO_MBX_PF_ACK);
  // The words of a device that went away on the way are not the message.
  if (tervo_removed(hw)) return TERVO_ERR_MBX;
  ++hw->mbx.stats.msgs_rx;
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The virtual function's end                                               */
/* ------------------------------------------------------------------------ */

// Message, acknowledgement and reset-done bits stay in the saved value until
// a check consumes them.
uint32_t tervo_read_v2p_mailbox(TervoHw* hw) {
  // A control register that reads all ones is a device that went away: it
  // holds no memory and shows no event, and nothing of it is kept.
  uint32_t read = tervo_read_reg(hw, TERVO_MBX_VF_CONTROL);
  // Events saved by earlier reads are merged in, so a caller sees an event even when the register
  // no longer shows it.
  uint32_t value = (read == TERVO_REG_GONE ? 0 : read) | hw->mbx.v2p_mailbox;
  // Only the event bits are kept. The bit that says who holds the memory has to come fresh from
  // the register, or an old hold would pass for a new one.
  hw->mbx.v2p_mailbox |= value & TERVO_MBX_VF_SAVED;
  return value;
}

// Consumes the bits of the mask from the saved value and leaves the others. If one read shows a
// message and an acknowledgement, checking for the message keeps the acknowledgement for its own
// check. With several bits in the mask one is enough, and all of them are cleared.
TervoStatus tervo_check_for_bit_vf(TervoHw* hw, uint32_t mask) {
  uint32_t value = tervo_read_v2p_mailbox(hw);
  hw->mbx.v2p_mailbox &= ~mask;
  return (value & mask) != 0 ? TERVO_SUCCESS : TERVO_ERR_MBX;
}

TervoStatus tervo_check_for_msg_vf(TervoHw* hw, uint16_t id) {
  (void)id;
  TERVO_ENTER("tervo_check_for_msg_vf");
  int32_t status = tervo_check_for_bit_vf(hw, TERVO_MBX_VF_MESSAGE);
  if (status == TERVO_SUCCESS) ++hw->mbx.stats.reqs;
  return status;
}

TervoStatus tervo_check_for_ack_vf(TervoHw* hw, uint16_t id) {
  (void)id;
  TERVO_ENTER("tervo_check_for_ack_vf");
  int32_t status = tervo_check_for_bit_vf(hw, TERVO_MBX_VF_ACKED);
  if (status == TERVO_SUCCESS) ++hw->mbx.stats.acks;
  return status;
}

TervoStatus tervo_check_for_rst_vf(TervoHw* hw, uint16_t id) {
  (void)id;
  TERVO_ENTER("tervo_check_for_rst_vf");
  int32_t status = tervo_check_for_bit_vf(hw, TERVO_MBX_VF_RESETS);
  if (status == TERVO_SUCCESS) ++hw->mbx.stats.rsts;
  return status;
}

// Reads back through tervo_read_v2p_mailbox and not directly, so that events which show up in this
// very read are saved for the later checks.
TervoStatus tervo_obtain_mbx_lock_vf(TervoHw* hw) {
  TERVO_ENTER("tervo_obtain_mbx_lock_vf");
  tervo_write_reg(hw, TERVO_MBX_VF_CONTROL, TERVO_MBX_VF_TAKE);
  return (tervo_read_v2p_mailbox(hw) & TERVO_MBX_VF_HOLDS) != 0 ? TERVO_SUCCESS : TERVO_ERR_MBX;
}

TervoStatus tervo_write_mbx_vf(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id) {
  TERVO_ENTER("tervo_write_mbx_vf");
  // Same order as on the PF's side: take the memory, consume old events, write the words, then
  // signal. The saved value matters here, since an old acknowledgement could sit in it and satisfy
  // the next poll at once.
  int32_t status = tervo_obtain_mbx_lock_vf(hw);
  if (status != TERVO_SUCCESS) return status;
  (void)tervo_check_for_msg_vf(hw, id);
  (void)tervo_check_for_ack_vf(hw, id);
  for (uint16_t i = 0; i < size; ++i) tervo_write_reg(hw, TERVO_MBX_VF_MEMORY + 4u * i, message[i]);
  // Must stay behind the loop, as the PF may read the memory as soon as it is signalled.
  tervo_write_reg(hw, TERVO_MBX_VF_CONTROL, TERVO_MBX_VF_SEND);
  // A device that went away on the way sent nothing.
  if (tervo_removed(hw)) return TERVO_ERR_MBX;
  ++hw->mbx.stats.msgs_tx;
  return TERVO_SUCCESS;
}

TervoStatus tervo_read_mbx_vf(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id) {
  (void)id;
  TERVO_ENTER("tervo_read_mbx_vf");
  int32_t status = tervo_obtain_mbx_lock_vf(hw);
  if (status != TERVO_SUCCESS) return status;
  for (uint16_t i = 0; i < size; ++i) message[i] = tervo_read_reg(hw, TERVO_MBX_VF_MEMORY + 4u * i);
  // Comes after the last word is copied, since the PF may then put its next message into the
  // memory.
  tervo_write_reg(hw, TERVO_MBX_VF_CONTROL, TERVO_MBX_VF_ACK);
  // The words of a device that went away on the way are not the message.
  if (tervo_removed(hw)) return TERVO_ERR_MBX;
  ++hw->mbx.stats.msgs_rx;
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Parameters                                                               */
/* ------------------------------------------------------------------------ */

void tervo_init_mbx_params_vf(TervoHw* hw) {
  // Zero keeps the posted operations off: they fail at once until a time-out is set. The plain
  // read, write and check functions work without it.
  hw->mbx.timeout = 0;
  hw->mbx.udelay = 500;
  // In words, and equal to the 0x40 bytes that the PF's side reserves per VF.
  hw->mbx.size = 16;
  // Clears the counters only; events saved in v2p_mailbox are left as they are.
  hw->mbx.stats = TervoMbxStats{};
  hw->mbx.ops.read = tervo_read_mbx_vf;
  hw->mbx.ops.write = tervo_write_mbx_vf;
  hw->mbx.ops.read_posted = tervo_read_posted_mbx;
  hw->mbx.ops.write_posted = tervo_write_posted_mbx;
  hw->mbx.ops.check_for_msg = tervo_check_for_msg_vf;
  hw->mbx.ops.check_for_ack = tervo_check_for_ack_vf;
  hw->mbx.ops.check_for_rst = tervo_check_for_rst_vf;
}

namespace {

// Fills the same seven slots that the VF's initializer assigns directly. The posted functions are
// shared by both ends and reach the PF's handlers through the table.
const TervoOpsRow kPfRows[] = {
    TERVO_MBX_ROW(read, nullptr, tervo_read_mbx_pf),
    TERVO_MBX_ROW(write, nullptr, tervo_write_mbx_pf),
    TERVO_MBX_ROW(read_posted, nullptr, tervo_read_posted_mbx),
    TERVO_MBX_ROW(write_posted, nullptr, tervo_write_posted_mbx),
    TERVO_MBX_ROW(check_for_msg, nullptr, tervo_check_for_msg_pf),
    TERVO_MBX_ROW(check_for_ack, nullptr, tervo_check_for_ack_pf),
    TERVO_MBX_ROW(check_for_rst, nullptr, tervo_check_for_rst_pf),
};

}  // namespace

// Makes the rows reachable from outside the unnamed namespace. The length is computed, so a new
// row needs no change here.
const TervoOpsRowList Global_TervoMbxPfRows = {kPfRows, sizeof(kPfRows) / sizeof(kPfRows[0])};
