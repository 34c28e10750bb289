// The admin queue to the controller firmware: a send ring the host fills and
// the firmware completes in place, a receive ring on which the firmware
// posts events, their registers, the polled send, event taking, the
// descriptor dump, stop and bring-up.

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

const uint32_t kRingAlignment = 4096;
const uint32_t kPollStepUs = 50;
const uint32_t kSendTimeoutUs = 250000;
const uint32_t kSlowSendTimeoutUs = 40000000;
const int kVersionAttempts = 10;

struct QueueRegisterSet {
  uint32_t asq_bal, asq_bah, asq_len, asq_head, asq_tail;
  uint32_t arq_bal, arq_bah, arq_len, arq_head, arq_tail;
};

const QueueRegisterSet kPfRegisters = {0x80000, 0x80100, 0x80200, 0x80300, 0x80400,
                                       0x80080, 0x80180, 0x80280, 0x80380, 0x80480};
const QueueRegisterSet kToolsRegisters = {0x80040, 0x80140, 0x80240, 0x80340, 0x80440,
                                          0x800C0, 0x801C0, 0x802C0, 0x803C0, 0x804C0};
const QueueRegisterSet kVfRegisters = {0x7C00, 0x7800, 0x6800, 0x6400, 0x8400,
                                       0x6C00, 0x6000, 0x8000, 0x7400, 0x7000};

uint16_t ReceiveFlags(uint16_t bufferSize) {
  return static_cast<uint16_t>(QUARN_AQ_FLAG_BUF |
                               (bufferSize > QUARN_AQ_LARGE_BUF ? QUARN_AQ_FLAG_LB : 0));
}

// A receive slot handed to the firmware: its buffer and nothing else.
void ArmReceiveSlot(QuarnHw* hw, uint16_t index) {
  QuarnDmaMem* buffer = &hw->aq.arq.r_array[index];
  AdminQDescriptor desc = {};
  desc.Flags = ReceiveFlags(hw->aq.arq_buf_size);
  desc.DataLength = hw->aq.arq_buf_size;
  desc.AddressHigh = static_cast<uint32_t>(buffer->pa >> 32);
  desc.AddressLow = static_cast<uint32_t>(buffer->pa);
  quarn_ring_write(&hw->aq.arq, index, &desc);
}

QuarnAsqCmdDetails* DetailsSlot(QuarnHw* hw, uint16_t index) {
  return &static_cast<QuarnAsqCmdDetails*>(hw->aq.asq.cmd_buf.va)[index];
}

}  // namespace

void quarn_adminq_init_regs(QuarnHw* hw) {
  const QueueRegisterSet* set = &kPfRegisters;
  if (hw->mac_type == QUARN_MAC_QA01_VF || hw->mac_type == QUARN_MAC_QA04_VF) {
    set = &kVfRegisters;
  } else if (hw->use_tools_aq) {
    set = &kToolsRegisters;
  }
  QuarnAdminQRing* asq = &hw->aq.asq;
  QuarnAdminQRing* arq = &hw->aq.arq;
  asq->bal = set->asq_bal;
  asq->bah = set->asq_bah;
  asq->len = set->asq_len;
  asq->head = set->asq_head;
  asq->tail = set->asq_tail;
  arq->bal = set->arq_bal;
  arq->bah = set->arq_bah;
  arq->len = set->arq_len;
  arq->head = set->arq_head;
  arq->tail = set->arq_tail;
}

/* ------------------------------------------------------------------------ */
/* Rings and buffers                                                        */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_alloc_adminq_asq_ring(QuarnHw* hw) {
  uint32_t entries = hw->aq.num_asq_entries;
  QuarnStatus status = quarn_allocate_dma_mem(hw, &hw->aq.asq.desc_buf, 0,
                                              static_cast<uint64_t>(entries) * 32, kRingAlignment);
  if (status != QUARN_SUCCESS) return status;
  status = quarn_allocate_virt_mem(hw, &hw->aq.asq.cmd_buf,
                                   entries * static_cast<uint32_t>(sizeof(QuarnAsqCmdDetails)));
  if (status != QUARN_SUCCESS) {
    (void)quarn_free_dma_mem(hw, &hw->aq.asq.desc_buf);  // teardown of a failed set-up
  }
  return status;
}

QuarnStatus quarn_alloc_adminq_arq_ring(QuarnHw* hw) {
  return quarn_allocate_dma_mem(hw, &hw->aq.arq.desc_buf, 0,
                                static_cast<uint64_t>(hw->aq.num_arq_entries) * 32, kRingAlignment);
}

void quarn_free_adminq_asq(QuarnHw* hw) {
  (void)quarn_free_dma_mem(hw, &hw->aq.asq.desc_buf);  // teardown: the ring goes in any case
}

void quarn_free_adminq_arq(QuarnHw* hw) {
  (void)quarn_free_dma_mem(hw, &hw->aq.arq.desc_buf);  // teardown: the ring goes in any case
}

namespace {

// Data buffers of one ring; on a failure the buffers made so far and the
// record block go again.
QuarnStatus AllocateBuffers(QuarnHw* hw, QuarnAdminQRing* ring, uint16_t entries,
                            uint16_t bufferSize, bool arm) {
  QuarnStatus status = quarn_allocate_virt_mem(
      hw, &ring->dma_head, entries * static_cast<uint32_t>(sizeof(QuarnDmaMem)));
  if (status != QUARN_SUCCESS) return status;
  ring->r_array = static_cast<QuarnDmaMem*>(ring->dma_head.va);
  for (uint16_t i = 0; i < entries; ++i) {
    status = quarn_allocate_dma_mem(hw, &ring->r_array[i], 0, bufferSize, kRingAlignment);
    if (status != QUARN_SUCCESS) {
      // Teardown of a failed set-up: every buffer made so far goes.
      for (int j = i - 1; j >= 0; --j) (void)quarn_free_dma_mem(hw, &ring->r_array[j]);
      (void)quarn_free_virt_mem(hw, &ring->dma_head);  // teardown of a failed set-up
      ring->r_array = NULL;
      return status;
    }
    if (arm) ArmReceiveSlot(hw, i);
  }
  return QUARN_SUCCESS;
}

}  // namespace

QuarnStatus quarn_alloc_asq_bufs(QuarnHw* hw) {
  return AllocateBuffers(hw, &hw->aq.asq, hw->aq.num_asq_entries, hw->aq.asq_buf_size, false);
}

QuarnStatus quarn_alloc_arq_bufs(QuarnHw* hw) {
  return AllocateBuffers(hw, &hw->aq.arq, hw->aq.num_arq_entries, hw->aq.arq_buf_size, true);
}

void quarn_free_asq_bufs(QuarnHw* hw) {
  QuarnAdminQRing* asq = &hw->aq.asq;
  if (asq->r_array != NULL) {
    for (uint16_t i = 0; i < hw->aq.num_asq_entries; ++i) {
      // Teardown: every buffer goes, whatever one free answers.
      if (asq->r_array[i].pa != 0) (void)quarn_free_dma_mem(hw, &asq->r_array[i]);
    }
  }
  (void)quarn_free_virt_mem(hw, &asq->cmd_buf);  // teardown: the rest goes too
  quarn_free_adminq_asq(hw);
  (void)quarn_free_virt_mem(hw, &asq->dma_head);  // teardown: the rest goes too
  asq->r_array = NULL;
}

void quarn_free_arq_bufs(QuarnHw* hw) {
  QuarnAdminQRing* arq = &hw->aq.arq;
  if (arq->r_array != NULL) {
    // Teardown: every buffer goes, whatever one free answers.
    for (uint16_t i = 0; i < hw->aq.num_arq_entries; ++i) {
      (void)quarn_free_dma_mem(hw, &arq->r_array[i]);
    }
  }
  quarn_free_adminq_arq(hw);
  (void)quarn_free_virt_mem(hw, &arq->dma_head);  // teardown: the rest goes too
  arq->r_array = NULL;
}

/* ------------------------------------------------------------------------ */
/* Registers                                                                */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_config_asq_regs(QuarnHw* hw) {
  QuarnAdminQRing* asq = &hw->aq.asq;
  quarn_wr32(hw, asq->len, 0);
  quarn_wr32(hw, asq->bah, 0);
  quarn_wr32(hw, asq->bal, 0);
  quarn_wr32(hw, asq->head, 0);
  quarn_wr32(hw, asq->tail, 0);
  uint32_t low = static_cast<uint32_t>(asq->desc_buf.pa);
  quarn_wr32(hw, asq->bal, low);
  quarn_wr32(hw, asq->bah, static_cast<uint32_t>(asq->desc_buf.pa >> 32));
  quarn_wr32(hw, asq->len, hw->aq.num_asq_entries | QUARN_AQ_LEN_ENABLE);
  return quarn_rd32(hw, asq->bal) != low ? QUARN_ERR_AQ_ERROR : QUARN_SUCCESS;
}

QuarnStatus quarn_config_arq_regs(QuarnHw* hw) {
  QuarnAdminQRing* arq = &hw->aq.arq;
  quarn_wr32(hw, arq->len, 0);
  quarn_wr32(hw, arq->bal, 0);
  quarn_wr32(hw, arq->bah, 0);
  quarn_wr32(hw, arq->head, 0);
  quarn_wr32(hw, arq->tail, 0);
  uint32_t low = static_cast<uint32_t>(arq->desc_buf.pa);
  quarn_wr32(hw, arq->bal, low);
  quarn_wr32(hw, arq->bah, static_cast<uint32_t>(arq->desc_buf.pa >> 32));
  quarn_wr32(hw, arq->len, hw->aq.num_arq_entries | QUARN_AQ_LEN_ENABLE);
  // Every descriptor goes to the firmware.
  quarn_wr32(hw, arq->tail, hw->aq.num_arq_entries - 1u);
  return quarn_rd32(hw, arq->bal) != low ? QUARN_ERR_AQ_ERROR : QUARN_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Queue set-up and stop                                                    */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_init_asq(QuarnHw* hw) {
  QuarnAdminQRing* asq = &hw->aq.asq;
  if (asq->count != 0) return QUARN_ERR_NOT_READY;
  if (hw->aq.num_asq_entries == 0 || hw->aq.asq_buf_size == 0) return QUARN_ERR_CONFIG;
  asq->next_to_use = 0;
  asq->next_to_clean = 0;
  QuarnStatus status = quarn_alloc_adminq_asq_ring(hw);
  if (status != QUARN_SUCCESS) return status;
  status = quarn_alloc_asq_bufs(hw);
  if (status != QUARN_SUCCESS) {
    (void)quarn_free_virt_mem(hw, &asq->cmd_buf);  // teardown of a failed set-up
    quarn_free_adminq_asq(hw);
    return status;
  }
  status = quarn_config_asq_regs(hw);
  if (status != QUARN_SUCCESS) {
    quarn_free_asq_bufs(hw);
    return status;
  }
  asq->count = hw->aq.num_asq_entries;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_init_arq(QuarnHw* hw) {
  QuarnAdminQRing* arq = &hw->aq.arq;
  if (arq->count != 0) return QUARN_ERR_NOT_READY;
  if (hw->aq.num_arq_entries == 0 || hw->aq.arq_buf_size == 0) return QUARN_ERR_CONFIG;
  arq->next_to_use = 0;
  arq->next_to_clean = 0;
  QuarnStatus status = quarn_alloc_adminq_arq_ring(hw);
  if (status != QUARN_SUCCESS) return status;
  status = quarn_alloc_arq_bufs(hw);
  if (status != QUARN_SUCCESS) {
    quarn_free_adminq_arq(hw);
    return status;
  }
  status = quarn_config_arq_regs(hw);
  if (status != QUARN_SUCCESS) {
    quarn_free_arq_bufs(hw);
    return status;
  }
  arq->count = hw->aq.num_arq_entries;
  return QUARN_SUCCESS;
}

QuarnStatus quarn_shutdown_asq(QuarnHw* hw) {
  QuarnAdminQRing* asq = &hw->aq.asq;
  quarn_acquire_spinlock_tull(&hw->aq.asq_spinlock);
  if (asq->count == 0) {
    quarn_release_spinlock_tull(&hw->aq.asq_spinlock);
    return QUARN_ERR_NOT_READY;
  }
  // The tools queue stays programmed for its owner.
  if (!hw->use_tools_aq) {
    quarn_wr32(hw, asq->head, 0);
    quarn_wr32(hw, asq->tail, 0);
    quarn_wr32(hw, asq->len, 0);
    quarn_wr32(hw, asq->bal, 0);
    quarn_wr32(hw, asq->bah, 0);
  }
  asq->count = 0;
  quarn_free_asq_bufs(hw);
  quarn_release_spinlock_tull(&hw->aq.asq_spinlock);
  return QUARN_SUCCESS;
}

QuarnStatus quarn_shutdown_arq(QuarnHw* hw) {
  QuarnAdminQRing* arq = &hw->aq.arq;
  quarn_acquire_spinlock_tull(&hw->aq.arq_spinlock);
  if (arq->count == 0) {
    quarn_release_spinlock_tull(&hw->aq.arq_spinlock);
    return QUARN_ERR_NOT_READY;
  }
  if (!hw->use_tools_aq) {
    quarn_wr32(hw, arq->head, 0);
    quarn_wr32(hw, arq->tail, 0);
    quarn_wr32(hw, arq->len, 0);
    quarn_wr32(hw, arq->bal, 0);
    quarn_wr32(hw, arq->bah, 0);
  }
  arq->count = 0;
  quarn_free_arq_bufs(hw);
  quarn_release_spinlock_tull(&hw->aq.arq_spinlock);
  return QUARN_SUCCESS;
}

QuarnStatus quarn_resume_aq(QuarnHw* hw) {
  hw->aq.asq.next_to_use = 0;
  hw->aq.asq.next_to_clean = 0;
  hw->aq.arq.next_to_use = 0;
  hw->aq.arq.next_to_clean = 0;
  // Only rings that exist are programmed again: a stopped ring would
  // otherwise be enabled on an address it no longer owns.
  QuarnStatus status = hw->aq.asq.count != 0 ? quarn_config_asq_regs(hw) : QUARN_SUCCESS;
  if (hw->aq.arq.count == 0) return status;
  // The receive ring is programmed too; the first failure is the result.
  const QuarnStatus receive = quarn_config_arq_regs(hw);
  return status != QUARN_SUCCESS ? status : receive;
}

void quarn_idle_aq(QuarnHw* hw) {
  quarn_wr32(hw, hw->aq.asq.len, 0);
  quarn_wr32(hw, hw->aq.arq.len, 0);
  VekDelayMilliseconds(2);
}

/* ------------------------------------------------------------------------ */
/* Sending                                                                  */
/* ------------------------------------------------------------------------ */

void quarn_fill_default_direct_cmd_desc(AdminQDescriptor* desc, uint16_t opcode) {
  memset(desc, 0, sizeof(*desc));
  desc->Opcode = opcode;
  desc->Flags = QUARN_AQ_FLAG_SI;
}

bool quarn_asq_done(QuarnHw* hw) {
  return quarn_rd32(hw, hw->aq.asq.head) == hw->aq.asq.next_to_use;
}

uint16_t quarn_clean_asq(QuarnHw* hw) {
  QuarnAdminQRing* asq = &hw->aq.asq;
  uint16_t ntc = asq->next_to_clean;
  // A head register outside the ring would never meet next_to_clean: one
  // pass over the ring at most.
  for (uint32_t step = 0; step < asq->count; ++step) {
    uint32_t head = quarn_rd32(hw, asq->head);
    if (head == ntc || head >= asq->count) break;
    quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "ntc %d head %d.\n", ntc, static_cast<int>(head));
    QuarnAsqCmdDetails* details = DetailsSlot(hw, ntc);
    if (details->callback != NULL) {
      AdminQDescriptor copy;
      quarn_ring_read(&copy, asq, ntc);
      details->callback(hw, &copy);
    }
    AdminQDescriptor zero = {};
    quarn_ring_write(asq, ntc, &zero);
    memset(details, 0, sizeof(*details));
    ntc = static_cast<uint16_t>(ntc + 1 == asq->count ? 0 : ntc + 1);
  }
  asq->next_to_clean = ntc;
  return static_cast<uint16_t>((ntc > asq->next_to_use ? 0 : asq->count) + ntc - asq->next_to_use -
                               1);
}

QuarnStatus quarn_asq_send_command_sc(QuarnHw* hw, AdminQDescriptor* desc, void* buff,
                                      uint16_t buff_size, QuarnAsqCmdDetails* cmd_details) {
  QuarnAdminQRing* asq = &hw->aq.asq;
  QuarnStatus status = QUARN_SUCCESS;
  quarn_acquire_spinlock_tull(&hw->aq.asq_spinlock);
  hw->aq.asq_last_status = 0;

  if (asq->count == 0) {
    quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: Admin queue not initialized.\n");
    status = QUARN_ERR_AQ_NOT_INIT;
    goto out;
  }
  {
    uint32_t head = quarn_rd32(hw, asq->head);
    if (head >= hw->aq.num_asq_entries) {
      quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: head overrun at %d\n", static_cast<int>(head));
      status = QUARN_ERR_AQ_NOT_INIT;
      goto out;
    }
  }
  {
    uint16_t slot = asq->next_to_use;
    QuarnAsqCmdDetails* details = DetailsSlot(hw, slot);
    if (cmd_details != NULL) {
      *details = *cmd_details;
      if (details->cookie != 0) {
        desc->CookieHigh = static_cast<uint32_t>(details->cookie >> 32);
        desc->CookieLow = static_cast<uint32_t>(details->cookie);
      }
    } else {
      memset(details, 0, sizeof(*details));
    }
    desc->Flags = static_cast<uint16_t>((desc->Flags & ~details->flags_dis) | details->flags_ena);

    if (buff_size > hw->aq.asq_buf_size) {
      quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: Invalid buffer size: %d.\n", buff_size);
      status = QUARN_ERR_SIZE;
      goto out;
    }
    if (details->postpone && !details->async) {
      quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: Async flag not set along with postpone flag");
      status = QUARN_ERR_PARAM;
      goto out;
    }
    if (quarn_clean_asq(hw) == 0) {
      quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: Error queue is full.\n");
      status = QUARN_ERR_AQ_FULL;
      goto out;
    }
    // The caller's details may be gone once the slot is cleaned again.
    bool async = details->async != 0;
    bool postpone = details->postpone != 0;
    AdminQDescriptor* writeBack = details->wb_desc;

    AdminQDescriptor entry = *desc;
    QuarnDmaMem* dmaBuffer = &asq->r_array[slot];
    if (buff != NULL) {
      quarn_memcpy_tull(dmaBuffer->va, buff, buff_size, QUARN_NONDMA_TO_DMA);
      entry.DataLength = buff_size;
      entry.AddressHigh = static_cast<uint32_t>(dmaBuffer->pa >> 32);
      entry.AddressLow = static_cast<uint32_t>(dmaBuffer->pa);
    }
    quarn_ring_write(asq, slot, &entry);

    quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: desc and buffer:\n");
    quarn_debug_aq(hw, QUARN_DEBUG_AQ_DUMP, &entry, buff, buff_size);

    if (hw->fpga) VekDelayMilliseconds(10);

    asq->next_to_use = static_cast<uint16_t>(slot + 1 == asq->count ? 0 : slot + 1);
    if (!postpone) quarn_wr32(hw, asq->tail, asq->next_to_use);

    AdminQDescriptor copy;
    // Only the head register is polled; the entry is copied once the wait
    // is over (a copy per pass would cost a DMA read each 50 us). A head
    // beyond the ring (a device gone from the bus reads all ones) never
    // comes to the tail: the wait ends there.
    uint32_t head = quarn_rd32(hw, asq->head);
    if (!async && !postpone) {
      uint32_t waited = 0;
      while (head != asq->next_to_use && head < asq->count && waited < hw->aq.asq_cmd_timeout) {
        VekDelayMicroseconds(kPollStepUs);
        waited += kPollStepUs;
        head = quarn_rd32(hw, asq->head);
      }
    }

    bool completed = head == asq->next_to_use;
    quarn_ring_read(&copy, asq, slot);
    if (completed) {
      *desc = copy;
      if (buff != NULL) quarn_memcpy_tull(buff, dmaBuffer->va, buff_size, QUARN_DMA_TO_NONDMA);
      uint16_t retval = desc->ReturnValue;
      if (retval != 0) {
        quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: Command completed with error 0x%X.\n", retval);
        // A return value whose low byte is 0 counts as success; the caller
        // still sees the whole value in its descriptor.
        if ((retval & 0xFF) != 0) {
          hw->aq.asq_last_status = retval & 0xFFu;
          status = QUARN_ERR_AQ_ERROR;
        }
      }
    }

    quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: desc and buffer writeback:\n");
    quarn_debug_aq(hw, QUARN_DEBUG_AQ_DUMP, desc, buff, buff_size);

    if (writeBack != NULL) *writeBack = copy;

    if (!completed && head >= asq->count) {
      // Not even a command left to complete later (async or postponed): a
      // device whose head is beyond the ring takes none.
      quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: head overrun at %d\n", static_cast<int>(head));
      status = QUARN_ERR_AQ_NOT_INIT;
    } else if (!completed && !async && !postpone) {
      // A length register of all ones is no critical error the firmware
      // reports: it is a device that does not answer, which no recovery
      // brings back.
      const uint32_t length = quarn_rd32(hw, asq->len);
      if (length != 0xFFFFFFFFu && (length & QUARN_AQ_LEN_CRITICAL) != 0) {
        quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: AQ Critical error.\n");
        status = QUARN_ERR_AQ_CRITICAL;
      } else {
        quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQTX: Writeback timeout.\n");
        status = QUARN_ERR_AQ_TIMEOUT;
      }
    }
  }
out:
  quarn_release_spinlock_tull(&hw->aq.asq_spinlock);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Events                                                                   */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_clean_arq_element(QuarnHw* hw, QuarnArqEventInfo* e, uint16_t* pending) {
  QuarnAdminQRing* arq = &hw->aq.arq;
  QuarnStatus status = QUARN_SUCCESS;
  memset(&e->desc, 0, sizeof(e->desc));
  quarn_acquire_spinlock_tull(&hw->aq.arq_spinlock);

  if (arq->count == 0) {
    quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQRX: Admin queue not initialized.\n");
    quarn_release_spinlock_tull(&hw->aq.arq_spinlock);
    return QUARN_ERR_AQ_NOT_INIT;
  }
  uint16_t ntc = arq->next_to_clean;
  uint16_t head = static_cast<uint16_t>(quarn_rd32(hw, arq->head) & QUARN_AQ_HEAD_MASK);
  // A head beyond the ring (a register that reads all ones gives 0x3FF) is
  // no event: the slots behind it hold nothing the firmware posted.
  if (head >= arq->count) {
    quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQRX: head overrun at %d\n", head);
    quarn_release_spinlock_tull(&hw->aq.arq_spinlock);
    return QUARN_ERR_AQ_NOT_INIT;
  }
  if (head == ntc) {
    if (pending != NULL) *pending = 0;
    quarn_release_spinlock_tull(&hw->aq.arq_spinlock);
    return QUARN_ERR_AQ_NO_WORK;
  }

  AdminQDescriptor desc;
  quarn_ring_read(&desc, arq, ntc);
  hw->aq.arq_last_status = desc.ReturnValue;
  if ((desc.Flags & QUARN_AQ_FLAG_ERR) != 0) {
    quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQRX: Event received with error 0x%X.\n",
                desc.ReturnValue);
    status = QUARN_ERR_AQ_ERROR;
  }
  e->desc = desc;
  // The copy is bounded by both buffers: the firmware's length is not
  // trusted beyond the slot it filled.
  uint16_t length = desc.DataLength;
  if (length > e->buf_len) length = e->buf_len;
  if (length > hw->aq.arq_buf_size) length = hw->aq.arq_buf_size;
  e->msg_len = length;
  if (e->msg_buf != NULL && length != 0) {
    quarn_memcpy_tull(e->msg_buf, arq->r_array[ntc].va, length, QUARN_DMA_TO_NONDMA);
  }
  quarn_debug(hw, QUARN_DEBUG_AQ_DUMP, "AQRX: desc and buffer:\n");
  quarn_debug_aq(hw, QUARN_DEBUG_AQ_DUMP, &e->desc, e->msg_buf, length);

  ArmReceiveSlot(hw, ntc);
  quarn_wr32(hw, arq->tail, ntc);
  ntc = static_cast<uint16_t>(ntc + 1 == hw->aq.num_arq_entries ? 0 : ntc + 1);
  arq->next_to_clean = ntc;
  arq->next_to_use = head;
  if (pending != NULL) {
    *pending = static_cast<uint16_t>((ntc > head ? arq->count : 0) + head - ntc);
  }
  quarn_release_spinlock_tull(&hw->aq.arq_spinlock);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Debug dump                                                               */
/* ------------------------------------------------------------------------ */

void quarn_debug_aq(QuarnHw* hw, uint32_t mask, AdminQDescriptor* desc, void* buffer,
                    uint16_t buf_len) {
  if ((mask & hw->debug_mask) == 0 || desc == NULL) return;
  quarn_debug(hw, mask, "AQ CMD: opcode 0x%04X, flags 0x%04X, datalen 0x%04X, retval 0x%04X\n",
              desc->Opcode, desc->Flags, desc->DataLength, desc->ReturnValue);
  quarn_debug(hw, mask, "\tcookie (h,l) 0x%08X 0x%08X\n", desc->CookieHigh, desc->CookieLow);
  quarn_debug(hw, mask, "\tparam (0,1)  0x%08X 0x%08X\n", desc->Param0, desc->Param1);
  quarn_debug(hw, mask, "\taddr (h,l)   0x%08X 0x%08X\n", desc->AddressHigh, desc->AddressLow);
  if (buffer == NULL || desc->DataLength == 0) return;
  quarn_debug(hw, mask, "AQ CMD Buffer:\n");
  int len = desc->DataLength < buf_len ? desc->DataLength : buf_len;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  int i = 0;
  for (; i < len - 16; i += 16) {
    const uint8_t* b = bytes + i;
    quarn_debug(hw, mask,
                "\t0x%04X  %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X "
                "%02X %02X\n",
                i, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                b[13], b[14], b[15]);
  }
  if (i >= len) return;
  uint8_t row[16] = {};
  memcpy(row, bytes + i, static_cast<size_t>(len - i));
  quarn_debug(hw, mask,
              "\t0x%04X  %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X "
              "%02X %02X\n",
              i, row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8], row[9],
              row[10], row[11], row[12], row[13], row[14], row[15]);
}

/* ------------------------------------------------------------------------ */
/* Stop and bring-up                                                        */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_shutdown_adminq(QuarnHw* hw) {
  // Teardown: the queues are stopped whatever the firmware answers.
  if (!hw->use_tools_aq && quarn_check_asq_alive(hw)) (void)quarn_aq_queue_shutdown(hw, true);
  (void)quarn_shutdown_asq(hw);  // teardown: a queue not running is no failure here
  (void)quarn_shutdown_arq(hw);  // teardown: a queue not running is no failure here
  quarn_destroy_spinlock_tull(&hw->aq.asq_spinlock);
  quarn_destroy_spinlock_tull(&hw->aq.arq_spinlock);
  return QUARN_SUCCESS;
}

namespace {

void DestroyLocks(QuarnHw* hw) {
  quarn_destroy_spinlock_tull(&hw->aq.asq_spinlock);
  quarn_destroy_spinlock_tull(&hw->aq.arq_spinlock);
}

// The version words of the NVM, read under the resource when it is granted.
void ReadNvmVersionWords(QuarnHw* hw) {
  if (quarn_acquire_nvm(hw, QUARN_RESOURCE_READ) != QUARN_SUCCESS) return;
  uint16_t word = 0;
  uint16_t low = 0;
  uint16_t high = 0;
  if (quarn_read_nvm_word(hw, 0x18, &word) == QUARN_SUCCESS) hw->nvm.version = word;
  if (quarn_read_nvm_word(hw, 0x2D, &low) == QUARN_SUCCESS &&
      quarn_read_nvm_word(hw, 0x2E, &high) == QUARN_SUCCESS) {
    hw->nvm.eetrack = static_cast<uint32_t>(high) << 16 | low;
  }
  uint16_t pointer = 0;
  if (quarn_read_nvm_word(hw, 0x17, &pointer) == QUARN_SUCCESS &&
      quarn_read_nvm_word(hw, static_cast<uint16_t>(pointer + 0x83), &high) == QUARN_SUCCESS &&
      quarn_read_nvm_word(hw, static_cast<uint16_t>(pointer + 0x84), &low) == QUARN_SUCCESS) {
    hw->nvm.oem_ver = static_cast<uint32_t>(high) << 16 | low;
  }
  // Bring-up carries on whatever the release answers; it releases once more at its end.
  (void)quarn_release_nvm(hw);
}

}  // namespace

QuarnStatus quarn_init_adminq(QuarnHw* hw) {
  QuarnAdminQInfo* aq = &hw->aq;
  if (aq->num_arq_entries == 0 || aq->num_asq_entries == 0 || aq->arq_buf_size == 0 ||
      aq->asq_buf_size == 0) {
    return QUARN_ERR_CONFIG;
  }
  quarn_init_spinlock_tull(&aq->asq_spinlock);
  quarn_init_spinlock_tull(&aq->arq_spinlock);
  quarn_adminq_init_regs(hw);
  aq->asq_cmd_timeout =
      QuarnHasQuirk(hw->device_id, kQuarnSlowAdminQueue) ? kSlowSendTimeoutUs : kSendTimeoutUs;

  QuarnStatus status = quarn_init_asq(hw);
  if (status != QUARN_SUCCESS) {
    DestroyLocks(hw);
    return status;
  }
  status = quarn_init_arq(hw);
  if (status != QUARN_SUCCESS) {
    (void)quarn_shutdown_asq(hw);  // teardown of a failed bring-up
    DestroyLocks(hw);
    return status;
  }

  for (int attempt = 0; attempt < kVersionAttempts; ++attempt) {
    status = quarn_aq_get_firmware_version(hw, &aq->fw_maj_ver, &aq->fw_min_ver, &aq->fw_build,
                                           &aq->api_maj_ver, &aq->api_min_ver, NULL);
    if (status != QUARN_ERR_AQ_TIMEOUT && status != QUARN_ERR_AQ_CRITICAL) break;
    VekDelayMilliseconds(100);
    // Best effort: the next version query finds a queue that did not come back.
    (void)quarn_resume_aq(hw);
  }
  if (status != QUARN_SUCCESS) {
    (void)quarn_shutdown_arq(hw);  // teardown of a failed bring-up
    (void)quarn_shutdown_asq(hw);  // teardown of a failed bring-up
    DestroyLocks(hw);
    return status;
  }

  ReadNvmVersionWords(hw);

  if (aq->api_maj_ver > 1 || (aq->api_maj_ver == 1 && aq->api_min_ver > 6)) {
    hw->flags |= QUARN_HW_FLAG_SWITCH_TAGS;
  }
  if (hw->mac_type == QUARN_MAC_QA01 && aq->api_maj_ver == 1 && aq->api_min_ver > 6) {
    hw->flags |= QUARN_HW_FLAG_PHY_OVER_AQ;
  }

  if (aq->api_maj_ver > 1 && !hw->aq_api_override) {
    (void)quarn_shutdown_arq(hw);  // teardown of a failed bring-up
    (void)quarn_shutdown_asq(hw);  // teardown of a failed bring-up
    DestroyLocks(hw);
    return QUARN_ERR_FW_API_VERSION;
  }

  // Bring-up carries on: a resource nobody holds answers an error here.
  (void)quarn_aq_release_resource(hw, QUARN_NVM_RESOURCE_ID, 0, NULL);
  hw->nvm_release_on_done = 0;
  hw->nvm_update_state = 0;
  return QUARN_SUCCESS;
}
