// The control queues: rings of 32-byte descriptors in DMA memory, a send
// ring the host fills and the firmware completes in place and a receive
// ring on which the firmware posts events. Descriptors and buffers are
// device memory and are only ever touched through copies.

#include <string.h>

#include "vek/adapters/module7/shared/brisa_hw.h"

namespace {

const char kFile[] = "../adapters/module7/brisa_controlq";

// The register block of one queue type.
struct CtlQRegs {
  uint32_t qtype;
  uint32_t sq_bal, sq_bah, sq_len, sq_head, sq_tail;
  uint32_t rq_bal, rq_bah, rq_len, rq_head, rq_tail;
  int masks;  // 1: enable bit on both rings, 0: left as they are, -1: none
};

const CtlQRegs kCtlQRegs[] = {
    {1, 0x80000, 0x80100, 0x80200, 0x80300, 0x80400, 0x80080, 0x80180, 0x80280, 0x80380, 0x80480,
     1},
    {2, 0x22E100, 0x22E180, 0x22E200, 0x22E280, 0x22E300, 0x22E380, 0x22E400, 0x22E480, 0x22E500,
     0x22E580, 1},
    {4, 0x80000, 0x80100, 0x80200, 0x80300, 0x80400, 0x80080, 0x80180, 0x80280, 0x80380, 0x80480,
     0},
    {5, 0x22FC00, 0x22FC80, 0x22FD00, 0x22FD80, 0x22FE00, 0x22FE80, 0x22FF00, 0x22FF80, 0x230000,
     0x230080, -1},
    {6, 0x80044, 0x80144, 0x80244, 0x80344, 0x80444, 0x800C4, 0x801C4, 0x802C4, 0x803C4, 0x804C4,
     1},
    {7, 0x80048, 0x80148, 0x80248, 0x80348, 0x80448, 0x800C8, 0x801C8, 0x802C8, 0x803C8, 0x804C8,
     -1},
    {8, 0x2300C0, 0x2300C4, 0x2300C8, 0x2300CC, 0x2300D0, 0x2300D4, 0x2300D8, 0x2300DC, 0x2300E0,
     0x2300E4, -1},
    {9, 0x22E638, 0x22E63C, 0x22E640, 0x22E644, 0x22E648, 0x22E64C, 0x22E650, 0x22E654, 0x22E658,
     0x22E65C, -1},
};

const CtlQRegs* RegsOf(uint32_t qtype) {
  for (const CtlQRegs& regs : kCtlQRegs) {
    if (regs.qtype == qtype) return &regs;
  }
  return nullptr;
}

void StoreRegs(BrisaHw* hw, const CtlQRegs& regs) {
  BrisaCtlQInfo* cq = brisa_ctlq_record(hw, regs.qtype);
  if (cq == nullptr) return;
  cq->sq.bal = regs.sq_bal;
  cq->sq.bah = regs.sq_bah;
  cq->sq.len = regs.sq_len;
  cq->sq.head = regs.sq_head;
  cq->sq.tail = regs.sq_tail;
  cq->rq.bal = regs.rq_bal;
  cq->rq.bah = regs.rq_bah;
  cq->rq.len = regs.rq_len;
  cq->rq.head = regs.rq_head;
  cq->rq.tail = regs.rq_tail;
  cq->sq.len_mask = cq->rq.len_mask = BRISA_CTL_Q_LEN_MASK;
  cq->sq.head_mask = cq->rq.head_mask = BRISA_CTL_Q_HEAD_MASK;
  if (regs.masks > 0) {
    cq->sq.len_ena_mask = cq->rq.len_ena_mask = BRISA_CTL_Q_ENABLE_MASK;
  } else if (regs.masks < 0) {
    cq->sq.len_ena_mask = cq->rq.len_ena_mask = 0;
  }
}

uint8_t* RingEntry(const BrisaCtlQRing& ring, uint32_t index) {
  return static_cast<uint8_t*>(ring.desc_buf.va) + index * BRISA_CTL_Q_DESC_SIZE;
}

BrisaSqCmdDetails* DetailsEntry(const BrisaCtlQRing& ring, uint32_t index) {
  return static_cast<BrisaSqCmdDetails*>(ring.cmd_buf) + index;
}

void ReadDesc(const BrisaCtlQRing& ring, uint32_t index, AdminQDescriptor* desc) {
  brisa_memcpy_tull(desc, RingEntry(ring, index), sizeof(*desc), BRISA_DMA_TO_NONDMA);
}

void WriteDesc(const BrisaCtlQRing& ring, uint32_t index, const AdminQDescriptor* desc) {
  brisa_memcpy_tull(RingEntry(ring, index), desc, sizeof(*desc), BRISA_NONDMA_TO_DMA);
}

// A receive descriptor handed to the firmware: the slot's buffer.
void ArmRqDesc(BrisaCtlQInfo* cq, uint32_t index) {
  const BrisaDmaMem& bi = cq->rq.r_bufs[index];
  AdminQDescriptor desc = {};
  desc.Flags = BRISA_AQ_FLAG_BUF;
  if (cq->rq_buf_size > BRISA_AQ_LARGE_BUF) desc.Flags |= BRISA_AQ_FLAG_LB;
  desc.DataLength = static_cast<uint16_t>(bi.size);
  desc.AddressHigh = static_cast<uint32_t>(bi.pa >> 32);
  desc.AddressLow = static_cast<uint32_t>(bi.pa);
  WriteDesc(cq->rq, index, &desc);
}

BrisaStatus ConfigRingRegs(BrisaHw* hw, BrisaCtlQRing* ring, uint16_t entries, bool receive) {
  brisa_wr32(hw, ring->head, 0);
  brisa_wr32(hw, ring->tail, 0);
  brisa_wr32(hw, ring->len, entries | ring->len_ena_mask);
  uint32_t low = static_cast<uint32_t>(ring->desc_buf.pa);
  brisa_wr32(hw, ring->bal, low);
  brisa_wr32(hw, ring->bah, static_cast<uint32_t>(ring->desc_buf.pa >> 32));
  if (receive) brisa_wr32(hw, ring->tail, static_cast<uint32_t>(entries - 1));
  if (brisa_rd32(hw, ring->bal) != low) return BRISA_ERR_AQ_ERROR;
  return BRISA_SUCCESS;
}

void StopRingRegs(BrisaHw* hw, BrisaCtlQRing* ring) {
  brisa_wr32(hw, ring->head, 0);
  brisa_wr32(hw, ring->tail, 0);
  brisa_wr32(hw, ring->len, 0);
  brisa_wr32(hw, ring->bal, 0);
  brisa_wr32(hw, ring->bah, 0);
}

}  // namespace

BrisaCtlQInfo* brisa_ctlq_record(BrisaHw* hw, uint32_t qtype) {
  switch (qtype) {
    case BRISA_CTL_Q_ADMIN:
    case BRISA_CTL_Q_ADMIN_ALT:
      return &hw->adminq;
    case BRISA_CTL_Q_MAILBOX:
      return &hw->mailboxq;
    case BRISA_CTL_Q_5:
      return &hw->ctlq5;
    case BRISA_CTL_Q_6:
      return &hw->ctlq6;
    case BRISA_CTL_Q_7:
      return &hw->ctlq7;
    case BRISA_CTL_Q_8:
      return &hw->ctlq8;
    case BRISA_CTL_Q_9:
      return &hw->ctlq9;
    default:
      return nullptr;
  }
}

/* ------------------------------------------------------------------------ */
/* Register blocks                                                          */
/* ------------------------------------------------------------------------ */

void brisa_adminq_init_regs(BrisaHw* hw) { StoreRegs(hw, *RegsOf(BRISA_CTL_Q_ADMIN)); }

void brisa_mailbox_init_regs(BrisaHw* hw) { StoreRegs(hw, *RegsOf(BRISA_CTL_Q_MAILBOX)); }

void brisa_ctl_q_init_regs(BrisaHw* hw, uint32_t qtype) {
  if (qtype < BRISA_CTL_Q_ADMIN_ALT || qtype > BRISA_CTL_Q_9) return;
  const CtlQRegs* regs = RegsOf(qtype);
  if (regs != nullptr) StoreRegs(hw, *regs);
}

BrisaStatus brisa_config_sq_regs(BrisaHw* hw, BrisaCtlQInfo* cq) {
  return ConfigRingRegs(hw, &cq->sq, cq->num_sq_entries, false);
}

BrisaStatus brisa_config_rq_regs(BrisaHw* hw, BrisaCtlQInfo* cq) {
  return ConfigRingRegs(hw, &cq->rq, cq->num_rq_entries, true);
}

/* ------------------------------------------------------------------------ */
/* Rings and buffers                                                        */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_alloc_controlq_sq_ring(BrisaHw* hw, BrisaCtlQInfo* cq) {
  uint64_t size = uint64_t{cq->num_sq_entries} * BRISA_CTL_Q_DESC_SIZE;
  if (brisa_alloc_dma_mem_tull(hw, &cq->sq.desc_buf, size) == nullptr) return BRISA_ERR_NO_MEMORY;
  cq->sq.cmd_buf =
      brisa_malloc(static_cast<uint32_t>(cq->num_sq_entries * sizeof(BrisaSqCmdDetails)), kFile);
  if (cq->sq.cmd_buf == nullptr) {
    brisa_free_dma_mem_tull(hw, &cq->sq.desc_buf);
    return BRISA_ERR_NO_MEMORY;
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_alloc_controlq_rq_ring(BrisaHw* hw, BrisaCtlQInfo* cq) {
  uint64_t size = uint64_t{cq->num_rq_entries} * BRISA_CTL_Q_DESC_SIZE;
  if (brisa_alloc_dma_mem_tull(hw, &cq->rq.desc_buf, size) == nullptr) return BRISA_ERR_NO_MEMORY;
  return BRISA_SUCCESS;
}

BrisaStatus brisa_alloc_sq_bufs(BrisaHw* hw, BrisaCtlQInfo* cq) {
  cq->sq.dma_head =
      brisa_malloc(static_cast<uint32_t>(cq->num_sq_entries * sizeof(BrisaDmaMem)), kFile);
  if (cq->sq.dma_head == nullptr) return BRISA_ERR_NO_MEMORY;
  cq->sq.r_bufs = static_cast<BrisaDmaMem*>(cq->sq.dma_head);
  for (int i = 0; i < cq->num_sq_entries; ++i) {
    if (brisa_alloc_dma_mem_tull(hw, &cq->sq.r_bufs[i], cq->sq_buf_size) == nullptr) {
      for (int j = i - 1; j >= 0; --j) brisa_free_dma_mem_tull(hw, &cq->sq.r_bufs[j]);
      brisa_free(cq->sq.dma_head, kFile);
      cq->sq.dma_head = nullptr;
      cq->sq.r_bufs = nullptr;
      return BRISA_ERR_NO_MEMORY;
    }
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_alloc_rq_bufs(BrisaHw* hw, BrisaCtlQInfo* cq) {
  cq->rq.dma_head =
      brisa_malloc(static_cast<uint32_t>(cq->num_rq_entries * sizeof(BrisaDmaMem)), kFile);
  if (cq->rq.dma_head == nullptr) return BRISA_ERR_NO_MEMORY;
  cq->rq.r_bufs = static_cast<BrisaDmaMem*>(cq->rq.dma_head);
  for (int i = 0; i < cq->num_rq_entries; ++i) {
    if (brisa_alloc_dma_mem_tull(hw, &cq->rq.r_bufs[i], cq->rq_buf_size) == nullptr) {
      for (int j = i - 1; j >= 0; --j) brisa_free_dma_mem_tull(hw, &cq->rq.r_bufs[j]);
      brisa_free(cq->rq.dma_head, kFile);
      cq->rq.dma_head = nullptr;
      cq->rq.r_bufs = nullptr;
      return BRISA_ERR_NO_MEMORY;
    }
    ArmRqDesc(cq, static_cast<uint32_t>(i));
  }
  return BRISA_SUCCESS;
}

void brisa_free_controlq_sq(BrisaHw* hw, BrisaCtlQInfo* cq) {
  brisa_free(cq->sq.cmd_buf, kFile);
  cq->sq.cmd_buf = nullptr;
  if (cq->sq.desc_buf.va != nullptr) brisa_free_dma_mem_tull(hw, &cq->sq.desc_buf);
}

void brisa_free_controlq_rq(BrisaHw* hw, BrisaCtlQInfo* cq) {
  if (cq->rq.desc_buf.va != nullptr) brisa_free_dma_mem_tull(hw, &cq->rq.desc_buf);
}

void brisa_free_sq_bufs(BrisaHw* hw, BrisaCtlQInfo* cq) {
  if (cq->sq.r_bufs != nullptr) {
    for (int i = 0; i < cq->num_sq_entries; ++i) {
      if (cq->sq.r_bufs[i].pa != 0) brisa_free_dma_mem_tull(hw, &cq->sq.r_bufs[i]);
    }
  }
  brisa_free_controlq_sq(hw, cq);
  brisa_free(cq->sq.dma_head, kFile);
  cq->sq.dma_head = nullptr;
  cq->sq.r_bufs = nullptr;
}

void brisa_free_rq_bufs(BrisaHw* hw, BrisaCtlQInfo* cq) {
  if (cq->rq.r_bufs != nullptr) {
    for (int i = 0; i < cq->num_rq_entries; ++i) brisa_free_dma_mem_tull(hw, &cq->rq.r_bufs[i]);
  }
  brisa_free_controlq_rq(hw, cq);
  brisa_free(cq->rq.dma_head, kFile);
  cq->rq.dma_head = nullptr;
  cq->rq.r_bufs = nullptr;
}

/* ------------------------------------------------------------------------ */
/* Ring and queue set-up                                                    */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_init_sq(BrisaHw* hw, BrisaCtlQInfo* cq) {
  if (cq->sq.count != 0) return BRISA_ERR_NOT_READY;
  if (cq->num_sq_entries == 0 || cq->sq_buf_size == 0) return BRISA_ERR_CFG;
  cq->sq.next_to_use = 0;
  cq->sq.next_to_clean = 0;
  BrisaStatus status = brisa_alloc_controlq_sq_ring(hw, cq);
  if (status != BRISA_SUCCESS) return status;
  status = brisa_alloc_sq_bufs(hw, cq);
  if (status != BRISA_SUCCESS) {
    brisa_free_controlq_sq(hw, cq);
    return status;
  }
  status = brisa_config_sq_regs(hw, cq);
  if (status != BRISA_SUCCESS) {
    brisa_free_sq_bufs(hw, cq);
    return status;
  }
  cq->sq.count = cq->num_sq_entries;
  return BRISA_SUCCESS;
}

BrisaStatus brisa_init_rq(BrisaHw* hw, BrisaCtlQInfo* cq) {
  if (cq->rq.count != 0) return BRISA_ERR_NOT_READY;
  if (cq->num_rq_entries == 0 || cq->rq_buf_size == 0) return BRISA_ERR_CFG;
  cq->rq.next_to_use = 0;
  cq->rq.next_to_clean = 0;
  BrisaStatus status = brisa_alloc_controlq_rq_ring(hw, cq);
  if (status != BRISA_SUCCESS) return status;
  status = brisa_alloc_rq_bufs(hw, cq);
  if (status != BRISA_SUCCESS) {
    brisa_free_controlq_rq(hw, cq);
    return status;
  }
  status = brisa_config_rq_regs(hw, cq);
  if (status != BRISA_SUCCESS) {
    brisa_free_rq_bufs(hw, cq);
    return status;
  }
  cq->rq.count = cq->num_rq_entries;
  return BRISA_SUCCESS;
}

BrisaStatus brisa_init_controlq(BrisaHw* hw, uint32_t qtype) {
  BrisaCtlQInfo* cq = nullptr;
  switch (qtype) {
    case BRISA_CTL_Q_ADMIN:
      brisa_adminq_init_regs(hw);
      break;
    case BRISA_CTL_Q_MAILBOX:
      brisa_mailbox_init_regs(hw);
      break;
    case BRISA_CTL_Q_ADMIN_ALT:
    case BRISA_CTL_Q_5:
    case BRISA_CTL_Q_6:
    case BRISA_CTL_Q_7:
    case BRISA_CTL_Q_8:
    case BRISA_CTL_Q_9:
      brisa_ctl_q_init_regs(hw, qtype);
      break;
    default:
      return BRISA_ERR_PARAM;
  }
  cq = brisa_ctlq_record(hw, qtype);
  cq->qtype = qtype;
  if (cq->num_rq_entries == 0 || cq->num_sq_entries == 0 || cq->rq_buf_size == 0 ||
      cq->sq_buf_size == 0) {
    return BRISA_ERR_CFG;
  }
  brisa_init_lock_tull(&cq->sq_lock);
  brisa_init_lock_tull(&cq->rq_lock);
  cq->sq_cmd_timeout = BRISA_CTL_Q_SQ_CMD_TIMEOUT;

  BrisaStatus status = brisa_init_sq(hw, cq);
  if (status == BRISA_SUCCESS) {
    status = brisa_init_rq(hw, cq);
    if (status != BRISA_SUCCESS) {
      (void)brisa_shutdown_sq(hw, cq);  // teardown of a failed bring-up goes on
    }
  }
  if (status != BRISA_SUCCESS) {
    brisa_destroy_lock_tull(&cq->sq_lock);
    brisa_destroy_lock_tull(&cq->rq_lock);
  }
  return status;
}

bool brisa_aq_version_check(uint8_t major, uint8_t minor, uint8_t patch) {
  return major == 0 && minor == 1 && patch == 1;
}

BrisaStatus brisa_init_check_adminq(BrisaHw* hw) {
  BrisaCtlQInfo* cq = &hw->adminq;
  BrisaStatus status = BRISA_SUCCESS;
  for (int retry = 0; retry < BRISA_CTL_Q_RETRIES; ++retry) {
    status = brisa_aq_get_fw_version(hw, nullptr);
    if (status != BRISA_ERR_AQ_TIMEOUT) break;
    brisa_delay_ms(100);
    // best-effort: the next version query tells whether the queue answers
    (void)brisa_resume_aq(hw, cq);
  }
  if (status == BRISA_SUCCESS && hw->api_override == 0 &&
      !brisa_aq_version_check(hw->api_ver[0], hw->api_ver[1], hw->api_ver[2])) {
    status = BRISA_ERR_FW_API_VER;
  }
  if (status != BRISA_SUCCESS) {
    (void)brisa_shutdown_rq(hw, cq);  // teardown of a failed bring-up goes on
    (void)brisa_shutdown_sq(hw, cq);  // teardown of a failed bring-up goes on
    brisa_destroy_lock_tull(&cq->sq_lock);
    brisa_destroy_lock_tull(&cq->rq_lock);
  }
  return status;
}

BrisaStatus brisa_init_all_controlq(BrisaHw* hw) {
  BrisaStatus status = brisa_init_controlq(hw, BRISA_CTL_Q_ADMIN);
  if (status != BRISA_SUCCESS) return status;
  status = brisa_init_check_adminq(hw);
  if (status != BRISA_SUCCESS) return status;
  status = brisa_init_controlq(hw, BRISA_CTL_Q_MAILBOX);
  // The caller only shuts down what came up: an admin queue left running
  // here would keep rings the firmware writes into.
  if (status != BRISA_SUCCESS) {
    (void)brisa_shutdown_controlq(hw, BRISA_CTL_Q_ADMIN);  // teardown of a failed bring-up goes on
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Shut-down                                                                */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_shutdown_sq(BrisaHw* hw, BrisaCtlQInfo* cq) {
  brisa_acquire_lock_tull(&cq->sq_lock);
  BrisaStatus status = BRISA_SUCCESS;
  if (cq->sq.count == 0) {
    status = BRISA_ERR_NOT_READY;
  } else {
    StopRingRegs(hw, &cq->sq);
    cq->sq.count = 0;
    brisa_free_sq_bufs(hw, cq);
  }
  brisa_release_lock_tull(&cq->sq_lock);
  return status;
}

BrisaStatus brisa_shutdown_rq(BrisaHw* hw, BrisaCtlQInfo* cq) {
  brisa_acquire_lock_tull(&cq->rq_lock);
  BrisaStatus status = BRISA_SUCCESS;
  if (cq->rq.count == 0) {
    status = BRISA_ERR_NOT_READY;
  } else {
    StopRingRegs(hw, &cq->rq);
    cq->rq.count = 0;
    brisa_free_rq_bufs(hw, cq);
  }
  brisa_release_lock_tull(&cq->rq_lock);
  return status;
}

bool brisa_check_sq_alive(BrisaHw* hw, BrisaCtlQInfo* cq) {
  if (cq->sq.len == 0 || cq->sq.len_ena_mask == 0) return false;
  return (brisa_rd32(hw, cq->sq.len) & cq->sq.len_ena_mask) != 0;
}

BrisaStatus brisa_shutdown_controlq(BrisaHw* hw, uint32_t qtype) {
  BrisaCtlQInfo* cq = brisa_ctlq_record(hw, qtype);
  if (cq == nullptr) return BRISA_SUCCESS;
  // The shut-down goes on past a step that failed and returns the first
  // failure.
  BrisaStatus status = BRISA_SUCCESS;
  if ((qtype == BRISA_CTL_Q_ADMIN || qtype == BRISA_CTL_Q_ADMIN_ALT) &&
      brisa_check_sq_alive(hw, cq)) {
    status = brisa_aq_queue_shutdown(hw, true);
  }
  BrisaStatus step = brisa_shutdown_sq(hw, cq);
  if (status == BRISA_SUCCESS) status = step;
  step = brisa_shutdown_rq(hw, cq);
  if (status == BRISA_SUCCESS) status = step;
  brisa_destroy_lock_tull(&cq->sq_lock);
  brisa_destroy_lock_tull(&cq->rq_lock);
  return status;
}

void brisa_shutdown_all_controlq(BrisaHw* hw) {
  (void)brisa_shutdown_controlq(hw, BRISA_CTL_Q_ADMIN);    // teardown goes on
  (void)brisa_shutdown_controlq(hw, BRISA_CTL_Q_MAILBOX);  // teardown goes on
}

BrisaStatus brisa_resume_aq(BrisaHw* hw, BrisaCtlQInfo* cq) {
  cq->sq.next_to_use = 0;
  cq->sq.next_to_clean = 0;
  BrisaStatus status = brisa_config_sq_regs(hw, cq);
  cq->rq.next_to_use = 0;
  cq->rq.next_to_clean = 0;
  // Both rings are programmed; a send ring that did not take is a failure
  // as much as a receive ring.
  BrisaStatus rq_status = brisa_config_rq_regs(hw, cq);
  return status != BRISA_SUCCESS ? status : rq_status;
}

void brisa_idle_aq(BrisaHw* hw, BrisaCtlQInfo* cq) {
  brisa_wr32(hw, cq->sq.len, 0);
  brisa_wr32(hw, cq->rq.len, 0);
  brisa_delay_ms(2);
}

/* ------------------------------------------------------------------------ */
/* Sending                                                                  */
/* ------------------------------------------------------------------------ */

void brisa_fill_default_direct_cmd_desc(AdminQDescriptor* desc, uint16_t opcode) {
  memset(desc, 0, sizeof(*desc));
  desc->Opcode = opcode;
  desc->Flags = BRISA_AQ_FLAG_SI;
}

bool brisa_sq_done(BrisaHw* hw, BrisaCtlQInfo* cq) {
  return brisa_rd32(hw, cq->sq.head) == cq->sq.next_to_use;
}

uint16_t brisa_clean_sq(BrisaHw* hw, BrisaCtlQInfo* cq) {
  BrisaCtlQRing& sq = cq->sq;
  uint16_t ntc = sq.next_to_clean;
  // At most one pass over the ring: a head that never matches (a device
  // gone, all ones) must not hold the host here.
  for (uint32_t passes = 0; passes < sq.count; ++passes) {
    uint32_t head = brisa_rd32(hw, sq.head);
    if (head == ntc) break;
    brisa_debug(hw, 0x1000000, "ntc %d head %d.\n", ntc, head);
    brisa_memset_tull(RingEntry(sq, ntc), 0, BRISA_CTL_Q_DESC_SIZE, BRISA_NONDMA_TO_DMA);
    memset(DetailsEntry(sq, ntc), 0, sizeof(BrisaSqCmdDetails));
    ++ntc;
    if (ntc == sq.count) ntc = 0;
  }
  sq.next_to_clean = ntc;
  return static_cast<uint16_t>((ntc > sq.next_to_use ? 0 : sq.count) + ntc - sq.next_to_use - 1);
}

void brisa_debug_cq(BrisaHw* hw, uint64_t mask, const AdminQDescriptor* desc, const void* buf,
                    uint16_t buf_len) {
  if ((mask & hw->debug_mask) == 0 || desc == nullptr) return;
  brisa_debug(hw, mask, "CQ CMD: opcode 0x%04X, flags 0x%04X, datalen 0x%04X, retval 0x%04X\n",
              desc->Opcode, desc->Flags, desc->DataLength, desc->ReturnValue);
  brisa_debug(hw, mask, "\tcookie (h,l) 0x%08X 0x%08X\n", desc->CookieHigh, desc->CookieLow);
  brisa_debug(hw, mask, "\tparam (0,1)  0x%08X 0x%08X\n", desc->Param0, desc->Param1);
  brisa_debug(hw, mask, "\taddr (h,l)   0x%08X 0x%08X\n", desc->AddressHigh, desc->AddressLow);
  if (buf != nullptr && desc->DataLength != 0) {
    brisa_debug(hw, mask, "CQ CMD Buffer:\n");
    uint16_t len = desc->DataLength < buf_len ? desc->DataLength : buf_len;
    brisa_debug_array(hw, mask, 16, 1, buf, len);
  }
}

BrisaStatus brisa_sq_send_command(BrisaHw* hw, BrisaCtlQInfo* cq, AdminQDescriptor* desc, void* buf,
                                  uint16_t buf_size, BrisaSqCmdDetails* details) {
  BrisaStatus status = BRISA_SUCCESS;
  brisa_acquire_lock_tull(&cq->sq_lock);
  cq->sq_last_status = 0;

  if (cq->sq.count == 0) {
    brisa_debug(hw, 0x1000000, "Control Send queue not initialized.\n");
    status = BRISA_ERR_AQ_EMPTY;
    brisa_release_lock_tull(&cq->sq_lock);
    return status;
  }
  if ((buf != nullptr && buf_size == 0) || (buf == nullptr && buf_size != 0)) {
    brisa_release_lock_tull(&cq->sq_lock);
    return BRISA_ERR_PARAM;
  }
  if (buf != nullptr) {
    if (buf_size > cq->sq_buf_size) {
      brisa_debug(hw, 0x1000000, "Invalid buffer size for Control Send queue: %d.\n", buf_size);
      brisa_release_lock_tull(&cq->sq_lock);
      return BRISA_ERR_INVAL_SIZE;
    }
    desc->Flags |= BRISA_AQ_FLAG_BUF;
    if (buf_size > BRISA_AQ_LARGE_BUF) desc->Flags |= BRISA_AQ_FLAG_LB;
  }

  uint32_t head = brisa_rd32(hw, cq->sq.head);
  if (head >= cq->num_sq_entries) {
    brisa_debug(hw, 0x1000000, "head overrun at %d in the Control Send Queue ring\n", head);
    brisa_release_lock_tull(&cq->sq_lock);
    return BRISA_ERR_AQ_EMPTY;
  }

  uint16_t slot = cq->sq.next_to_use;
  BrisaSqCmdDetails* slot_details = DetailsEntry(cq->sq, slot);
  if (details != nullptr) {
    *slot_details = *details;
  } else {
    memset(slot_details, 0, sizeof(*slot_details));
  }

  if (brisa_clean_sq(hw, cq) == 0) {
    brisa_debug(hw, 0x1000000, "Error: Control Send Queue is full.\n");
    brisa_release_lock_tull(&cq->sq_lock);
    return BRISA_ERR_AQ_FULL;
  }

  AdminQDescriptor on_ring = {};
  WriteDesc(cq->sq, slot, desc);
  ReadDesc(cq->sq, slot, &on_ring);
  if (buf != nullptr) {
    const BrisaDmaMem& dma_buf = cq->sq.r_bufs[slot];
    brisa_memcpy_tull(dma_buf.va, buf, buf_size, BRISA_NONDMA_TO_DMA);
    on_ring.DataLength = buf_size;
    on_ring.AddressHigh = static_cast<uint32_t>(dma_buf.pa >> 32);
    on_ring.AddressLow = static_cast<uint32_t>(dma_buf.pa);
    WriteDesc(cq->sq, slot, &on_ring);
  }
  brisa_debug(hw, 0x1000000, "ATQ: Control Send queue desc and buffer:\n");
  brisa_debug_cq(hw, 0x8000000, &on_ring, buf, buf_size);

  if (hw->fpga != 0) brisa_delay_ms(10);

  ++cq->sq.next_to_use;
  if (cq->sq.next_to_use == cq->sq.count) cq->sq.next_to_use = 0;
  brisa_wr32(hw, cq->sq.tail, cq->sq.next_to_use);

  // The head register tells when the slot is done; the ring entry is read
  // once the polling ends (what the last pass would have copied).
  uint32_t total_delay = 0;
  do {
    if (brisa_sq_done(hw, cq)) break;
    // A head that stays short of the tail is also what a removed device (a
    // machine emulator's, reading 0) shows: after 100 ms, and each second
    // after, configuration space tells whether it is still there.
    if (total_delay % 1000 == 100 && hw->back != nullptr && _VekConfirmAdapterGone(hw->back)) {
      break;
    }
    brisa_delay_ms(1);
    ++total_delay;
  } while (total_delay < cq->sq_cmd_timeout);
  ReadDesc(cq->sq, slot, &on_ring);

  bool completed = brisa_sq_done(hw, cq);
  if (completed) {
    ReadDesc(cq->sq, slot, desc);
    if (buf != nullptr) {
      brisa_memcpy_tull(buf, cq->sq.r_bufs[slot].va, buf_size, BRISA_DMA_TO_NONDMA);
    }
    uint16_t retval = desc->ReturnValue;
    if (retval != 0) {
      brisa_debug(hw, 0x1000000, "Control Send Queue command completed with error 0x%x\n", retval);
      if ((retval & 0xFF) != 0) {
        cq->sq_last_status = retval & 0xFF;
        status = BRISA_ERR_AQ_ERROR;
      }
    }
    brisa_debug(hw, 0x1000000, "ATQ: desc and buffer writeback:\n");
    brisa_debug_cq(hw, 0x8000000, desc, buf, buf_size);
  }

  if (slot_details->wb_desc != nullptr) {
    if (completed) {
      ReadDesc(cq->sq, slot, slot_details->wb_desc);
    } else {
      *slot_details->wb_desc = on_ring;
    }
  }

  if (!completed) {
    brisa_debug(hw, 0x1000000, "Control Send Queue Writeback timeout.\n");
    status = BRISA_ERR_AQ_TIMEOUT;
  }
  brisa_release_lock_tull(&cq->sq_lock);
  return status;
}

BrisaStatus brisa_aq_send_command(BrisaHw* hw, AdminQDescriptor* desc, void* buf, uint16_t buf_size,
                                  BrisaSqCmdDetails* details) {
  return brisa_sq_send_command(hw, &hw->adminq, desc, buf, buf_size, details);
}

/* ------------------------------------------------------------------------ */
/* Events                                                                   */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_clean_rq_element(BrisaHw* hw, BrisaCtlQInfo* cq, BrisaRqEventInfo* e,
                                   uint16_t* pending) {
  memset(&e->desc, 0, sizeof(e->desc));
  brisa_acquire_lock_tull(&cq->rq_lock);
  if (cq->rq.count == 0) {
    brisa_debug(hw, 0x1000000, "Control Receive queue not initialized.\n");
    brisa_release_lock_tull(&cq->rq_lock);
    return BRISA_ERR_AQ_EMPTY;
  }

  BrisaStatus status = BRISA_SUCCESS;
  uint16_t ntc = cq->rq.next_to_clean;
  uint32_t head = brisa_rd32(hw, cq->rq.head) & cq->rq.head_mask;
  if (head >= cq->rq.count) {
    // No ring slot has that number (a register that reads all ones, the
    // device gone): there is no event to take, and none pending.
    brisa_debug(hw, 0x1000000, "head overrun at %d in the Control Receive Queue ring\n", head);
    if (pending != nullptr) *pending = 0;
    brisa_release_lock_tull(&cq->rq_lock);
    return BRISA_ERR_AQ_EMPTY;
  }
  if (head == ntc) {
    status = BRISA_ERR_AQ_NO_WORK;
  } else {
    AdminQDescriptor desc = {};
    ReadDesc(cq->rq, ntc, &desc);
    if ((desc.Flags & BRISA_AQ_FLAG_ERR) != 0) {
      cq->rq_last_status = desc.ReturnValue;
      brisa_debug(hw, 0x1000000, "Control Receive Queue Event received with error 0x%x\n",
                  desc.ReturnValue);
      status = BRISA_ERR_AQ_ERROR;
    }
    e->desc = desc;
    // The length is the firmware's; never more than the slot's buffer holds.
    const BrisaDmaMem& bi = cq->rq.r_bufs[ntc];
    uint32_t len = desc.DataLength < e->buf_len ? desc.DataLength : e->buf_len;
    if (len > bi.size) len = static_cast<uint32_t>(bi.size);
    e->msg_len = static_cast<uint16_t>(len);
    if (e->msg_buf != nullptr && e->msg_len != 0) {
      brisa_memcpy_tull(e->msg_buf, bi.va, e->msg_len, BRISA_DMA_TO_NONDMA);
    }
    brisa_debug(hw, 0x1000000, "ARQ: desc and buffer:\n");
    brisa_debug_cq(hw, 0x8000000, &desc, e->msg_buf, cq->rq_buf_size);

    ArmRqDesc(cq, ntc);
    brisa_wr32(hw, cq->rq.tail, ntc);
    ++ntc;
    if (ntc == cq->num_rq_entries) ntc = 0;
    cq->rq.next_to_clean = ntc;
    cq->rq.next_to_use = static_cast<uint16_t>(head);
  }

  if (pending != nullptr) {
    *pending = static_cast<uint16_t>((ntc > head ? cq->rq.count : 0) + head - ntc);
  }
  brisa_release_lock_tull(&cq->rq_lock);
  return status;
}
