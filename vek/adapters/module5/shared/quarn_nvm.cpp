// The shadow RAM, the word-addressed image of the NVM's first part: the
// firmware's NVM resource, reads through SRCTL/SRDATA or admin-queue NVM
// reads, writes through the NVM update command, and the checksum.

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

const uint32_t kSrDonePolls = 100000;
const uint32_t kSrPollUs = 5;

const uint32_t kNvmTimeoutMs = 18000;
const uint32_t kAcquireWindowUs = 18000000;
const uint32_t kAcquireRetryMs = 10;
const uint32_t kSectorWords = QUARN_SR_SECTOR_SIZE_IN_WORDS;
const uint32_t kChecksumAreaWords = 512;

bool OverAdminQueue(QuarnHw* hw) { return (hw->flags & QUARN_HW_FLAG_NVM_OVER_AQ) != 0; }

uint64_t ElapsedMs(uint64_t since) {
  uint64_t perMs = VekGetTimeStampsPerMillisecond();
  return perMs != 0 ? (VekGetTimeStamp() - since) / perMs : 0;
}

// The one admin-queue NVM road: every completed descriptor is kept for the
// NVM update flows.
QuarnAsqCmdDetails WriteBackDetails(QuarnHw* hw) {
  QuarnAsqCmdDetails details = {};
  details.wb_desc = &hw->nvm_wb_desc;
  return details;
}

}  // namespace

QuarnStatus quarn_init_nvm(QuarnHw* hw) {
  quarn_enter();
  uint32_t code = (quarn_rd32(hw, QUARN_NVM_STATUS) >> 5) & 0x7;
  hw->nvm.sr_size = 512u << code;
  if ((quarn_rd32(hw, QUARN_FLASH_ACCESS) & 0x40) != 0) {
    hw->nvm.timeout = kNvmTimeoutMs;
    hw->nvm.blank_nvm_mode = 0;
    return QUARN_SUCCESS;
  }
  hw->nvm.blank_nvm_mode = 1;
  quarn_debug(hw, QUARN_DEBUG_HW, "NVM init error: unsupported blank mode.\n");
  return QUARN_ERR_NVM_BLANK_MODE;
}

QuarnStatus quarn_acquire_nvm(QuarnHw* hw, uint32_t access) {
  quarn_enter();
  if (hw->nvm.blank_nvm_mode) return QUARN_SUCCESS;
  uint64_t time_left = 0;
  QuarnStatus status = quarn_aq_request_resource(
      hw, QUARN_NVM_RESOURCE_ID, static_cast<uint16_t>(access), 0, &time_left, NULL);
  uint32_t t0 = quarn_rd32(hw, QUARN_TIMER);
  hw->nvm.hw_semaphore_timeout = time_left * 1000 + t0;
  if (status == QUARN_SUCCESS) return QUARN_SUCCESS;

  quarn_debug(hw, QUARN_DEBUG_HW, "NVM acquire type %d failed time_left=%llu ret=%d aq_err=%d\n",
              access, static_cast<unsigned long long>(time_left), status, hw->aq.asq_last_status);
  if (time_left == 0) return status;

  // The owner's time left decides the retries, for at most 18 s of timer
  // time; the elapsed time is taken modulo 2^32 so that a timer wrap
  // neither stretches nor ends the wait.
  uint32_t now = t0;
  while (static_cast<uint32_t>(now - t0) < kAcquireWindowUs && time_left != 0) {
    VekDelayMilliseconds(kAcquireRetryMs);
    now = quarn_rd32(hw, QUARN_TIMER);
    status = quarn_aq_request_resource(hw, QUARN_NVM_RESOURCE_ID, static_cast<uint16_t>(access), 0,
                                       &time_left, NULL);
    if (status == QUARN_SUCCESS) {
      hw->nvm.hw_semaphore_timeout = time_left * 1000 + now;
      return QUARN_SUCCESS;
    }
  }
  hw->nvm.hw_semaphore_timeout = 0;
  quarn_debug(hw, QUARN_DEBUG_HW,
              "NVM acquire timed out, wait %llu ms before trying again. status=%d aq_err=%d\n",
              static_cast<unsigned long long>(time_left), status, hw->aq.asq_last_status);
  return status;
}

QuarnStatus quarn_release_nvm(QuarnHw* hw) {
  quarn_enter();
  if (hw->nvm.blank_nvm_mode) return QUARN_SUCCESS;
  QuarnStatus status = quarn_aq_release_resource(hw, QUARN_NVM_RESOURCE_ID, 0, NULL);
  // A release that times out is tried again, but for no longer than the NVM
  // time-out in all: each try may cost a whole send time-out.
  uint64_t start = VekGetTimeStamp();
  uint32_t tries = 0;
  uint32_t budgetMs = hw->nvm.timeout != 0 ? hw->nvm.timeout : kNvmTimeoutMs;
  while (status == QUARN_ERR_AQ_TIMEOUT && tries < hw->aq.asq_cmd_timeout &&
         ElapsedMs(start) < budgetMs) {
    VekDelayMilliseconds(1);
    status = quarn_aq_release_resource(hw, QUARN_NVM_RESOURCE_ID, 0, NULL);
    ++tries;
  }
  // A release the firmware refused leaves the NVM with this owner.
  if (status != QUARN_SUCCESS) {
    quarn_debug(hw, QUARN_DEBUG_HW, "NVM release failed ret=%d aq_err=%d\n", status,
                hw->aq.asq_last_status);
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* SRCTL                                                                    */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_poll_sr_srctl_done_bit(QuarnHw* hw) {
  quarn_enter();
  for (uint32_t i = 0; i < kSrDonePolls; ++i) {
    // All ones (no word address is that large) is a device that does not
    // answer: its data register would be handed on as a word.
    const uint32_t control = quarn_rd32(hw, QUARN_SR_CONTROL);
    if (control != 0xFFFFFFFFu && (control & QUARN_SR_DONE) != 0) return QUARN_SUCCESS;
    VekDelayMicroseconds(kSrPollUs);
  }
  quarn_debug(hw, QUARN_DEBUG_HW, "Done bit in GLNVM_SRCTL not set");
  return QUARN_ERR_TIMEOUT;
}

QuarnStatus quarn_read_nvm_word_srctl(QuarnHw* hw, uint16_t offset, uint16_t* data) {
  quarn_enter();
  if (offset >= hw->nvm.sr_size) {
    quarn_debug(hw, QUARN_DEBUG_HW, "NVM read error: Offset %d beyond Shadow RAM limit %d\n",
                offset, hw->nvm.sr_size);
    return QUARN_ERR_PARAM;
  }
  QuarnStatus status = quarn_poll_sr_srctl_done_bit(hw);
  if (status == QUARN_SUCCESS) {
    quarn_wr32(hw, QUARN_SR_CONTROL, static_cast<uint32_t>(offset) << 14 | QUARN_SR_START);
    status = quarn_poll_sr_srctl_done_bit(hw);
    if (status == QUARN_SUCCESS) *data = static_cast<uint16_t>(quarn_rd32(hw, QUARN_SR_DATA) >> 16);
  }
  if (status != QUARN_SUCCESS) {
    quarn_debug(hw, QUARN_DEBUG_HW, "NVM read error: Couldn't access Shadow RAM address: 0x%x\n",
                offset);
  }
  return status;
}

QuarnStatus quarn_read_nvm_buffer_srctl(QuarnHw* hw, uint16_t offset, uint16_t* words,
                                        uint16_t* data) {
  quarn_enter();
  QuarnStatus status = QUARN_SUCCESS;
  uint16_t i = 0;
  for (; i < *words; ++i) {
    status = quarn_read_nvm_word_srctl(hw, static_cast<uint16_t>(offset + i), &data[i]);
    if (status != QUARN_SUCCESS) break;
  }
  *words = i;
  return status;
}

/* ------------------------------------------------------------------------ */
/* Admin queue                                                              */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_read_nvm_aq(QuarnHw* hw, uint8_t module_pointer, uint32_t offset, uint16_t words,
                              void* data, bool last_command) {
  quarn_enter();
  if (offset + words > hw->nvm.sr_size) {
    quarn_debug(hw, QUARN_DEBUG_HW, "NVM write error: offset %d beyond Shadow RAM limit %d\n",
                offset + words, hw->nvm.sr_size);
    return QUARN_ERR_NVM;
  }
  if (words > kSectorWords) {
    quarn_debug(hw, QUARN_DEBUG_HW, "NVM write fail error: tried to write %d words, limit is %d.\n",
                words, kSectorWords);
    return QUARN_ERR_NVM;
  }
  if ((offset + words - 1) / kSectorWords != offset / kSectorWords) {
    quarn_debug(hw, QUARN_DEBUG_HW,
                "NVM write error: cannot spread over two sectors in a single write offset=%d "
                "words=%d\n",
                offset, words);
    return QUARN_ERR_NVM;
  }
  QuarnAsqCmdDetails details = WriteBackDetails(hw);
  return quarn_aq_read_nvm(hw, module_pointer, 2 * offset, static_cast<uint16_t>(2 * words), data,
                           last_command, &details);
}

QuarnStatus quarn_write_nvm_aq(QuarnHw* hw, uint8_t module_pointer, uint32_t offset, uint16_t words,
                               void* data, bool last_command) {
  quarn_enter();
  if (offset + words > hw->nvm.sr_size) {
    quarn_hw_msg("NVM write error: offset beyond Shadow RAM limit.\n");
    return QUARN_ERR_NVM;
  }
  if (words > kSectorWords) {
    quarn_hw_msg("NVM write fail error: cannot write more than 4KB in a single write.\n");
    return QUARN_ERR_NVM;
  }
  if ((offset + words - 1) / kSectorWords != offset / kSectorWords) {
    quarn_hw_msg("NVM write error: cannot spread over two sectors in a single write.\n");
    return QUARN_ERR_NVM;
  }
  QuarnAsqCmdDetails details = WriteBackDetails(hw);
  return quarn_aq_update_nvm(hw, module_pointer, 2 * offset, static_cast<uint16_t>(2 * words), data,
                             last_command, 0, &details);
}

QuarnStatus quarn_read_nvm_word_aq(QuarnHw* hw, uint16_t offset, uint16_t* data) {
  quarn_enter();
  return quarn_read_nvm_aq(hw, 0, offset, 1, data, true);
}

QuarnStatus quarn_read_nvm_buffer_aq(QuarnHw* hw, uint16_t offset, uint16_t* words,
                                     uint16_t* data) {
  quarn_enter();
  uint32_t wanted = *words;
  uint32_t read = 0;
  uint32_t at = offset;
  QuarnStatus status = QUARN_SUCCESS;
  // Sector by sector: a piece never crosses a 2,048-word boundary.
  while (read < wanted) {
    uint32_t room = kSectorWords - at % kSectorWords;
    uint32_t piece = wanted - read < room ? wanted - read : room;
    bool last = read + piece >= wanted;
    status = quarn_read_nvm_aq(hw, 0, at, static_cast<uint16_t>(piece), data + read, last);
    if (status != QUARN_SUCCESS) break;
    read += piece;
    at += piece;
  }
  *words = static_cast<uint16_t>(read);
  return status;
}

QuarnStatus __quarn_write_nvm_buffer(QuarnHw* hw, uint8_t module_pointer, uint32_t offset,
                                     uint16_t words, void* data) {
  quarn_enter();
  return quarn_write_nvm_aq(hw, module_pointer, offset, words, data, false);
}

QuarnStatus __quarn_write_nvm_word(QuarnHw* hw, uint32_t offset, void* data) {
  quarn_enter();
  return quarn_write_nvm_aq(hw, 0, offset, 1, data, false);
}

/* ------------------------------------------------------------------------ */
/* The path-choosing readers                                                */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_read_nvm_word(QuarnHw* hw, uint16_t offset, uint16_t* data) {
  return OverAdminQueue(hw) ? quarn_read_nvm_word_aq(hw, offset, data)
                            : quarn_read_nvm_word_srctl(hw, offset, data);
}

QuarnStatus __quarn_read_nvm_word(QuarnHw* hw, uint16_t offset, uint16_t* data) {
  return quarn_read_nvm_word(hw, offset, data);
}

QuarnStatus __quarn_read_nvm_buffer(QuarnHw* hw, uint16_t offset, uint16_t* words, uint16_t* data) {
  return OverAdminQueue(hw) ? quarn_read_nvm_buffer_aq(hw, offset, words, data)
                            : quarn_read_nvm_buffer_srctl(hw, offset, words, data);
}

QuarnStatus quarn_read_nvm_buffer(QuarnHw* hw, uint16_t offset, uint16_t* words, uint16_t* data) {
  if (!OverAdminQueue(hw)) return quarn_read_nvm_buffer_srctl(hw, offset, words, data);
  QuarnStatus status = quarn_acquire_nvm(hw, QUARN_RESOURCE_READ);
  if (status != QUARN_SUCCESS) return status;
  status = quarn_read_nvm_buffer_aq(hw, offset, words, data);
  const QuarnStatus released = quarn_release_nvm(hw);
  return status != QUARN_SUCCESS ? status : released;
}

/* ------------------------------------------------------------------------ */
/* Checksum                                                                 */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_calc_nvm_checksum(QuarnHw* hw, uint16_t* checksum) {
  quarn_enter();
  QuarnVirtMem block = {};
  QuarnStatus status = quarn_allocate_virt_mem(hw, &block, kSectorWords * 2);
  if (status != QUARN_SUCCESS) return status;
  uint16_t* data = static_cast<uint16_t*>(block.va);
  uint16_t vpd = 0;
  uint16_t alt = 0;
  uint16_t sum = 0;
  if (__quarn_read_nvm_word(hw, 0x2F, &vpd) != QUARN_SUCCESS ||
      __quarn_read_nvm_word(hw, 0x3E, &alt) != QUARN_SUCCESS) {
    status = QUARN_ERR_NVM_CHECKSUM;
    goto out;
  }
  for (uint32_t i = 0; i < hw->nvm.sr_size; ++i) {
    if (i % kSectorWords == 0) {
      // Shadow RAMs smaller than a sector are read as far as they go.
      uint32_t left = hw->nvm.sr_size - i;
      uint16_t words = static_cast<uint16_t>(left < kSectorWords ? left : kSectorWords);
      uint16_t wanted = words;
      if (__quarn_read_nvm_buffer(hw, static_cast<uint16_t>(i), &words, data) != QUARN_SUCCESS ||
          words != wanted) {
        status = QUARN_ERR_NVM_CHECKSUM;
        goto out;
      }
    }
    if (i == QUARN_SR_SW_CHECKSUM_WORD) continue;
    if (i >= vpd && i < static_cast<uint32_t>(vpd) + kChecksumAreaWords) continue;
    if (i >= alt && i < static_cast<uint32_t>(alt) + kChecksumAreaWords) continue;
    sum = static_cast<uint16_t>(sum + data[i % kSectorWords]);
  }
  if (checksum != NULL) *checksum = static_cast<uint16_t>(0xBABA - sum);
out:
  (void)quarn_free_virt_mem(hw, &block);  // teardown: the block goes in any case
  return status;
}

QuarnStatus quarn_validate_nvm_checksum(QuarnHw* hw, uint16_t* checksum) {
  quarn_enter();
  uint16_t computed = 0;
  QuarnStatus status = quarn_calc_nvm_checksum(hw, &computed);
  if (status != QUARN_SUCCESS) return status;
  uint16_t stored = 0;
  status = quarn_read_nvm_word(hw, QUARN_SR_SW_CHECKSUM_WORD, &stored);
  if (status != QUARN_SUCCESS) return status;
  if (checksum != NULL) *checksum = computed;
  return computed == stored ? QUARN_SUCCESS : QUARN_ERR_NVM_CHECKSUM;
}

QuarnStatus quarn_update_nvm_checksum(QuarnHw* hw) {
  quarn_enter();
  uint16_t checksum = 0;
  QuarnStatus status = quarn_calc_nvm_checksum(hw, &checksum);
  if (status != QUARN_SUCCESS) return status;
  return quarn_write_nvm_aq(hw, 0, QUARN_SR_SW_CHECKSUM_WORD, 1, &checksum, true);
}
