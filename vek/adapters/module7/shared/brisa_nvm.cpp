// The shadow RAM over the admin queue: the NVM commands, the ownership
// count on top of the firmware's NVM lock, word and buffer access within
// the shadow RAM's limits, the software checksum and the NVM set-up.

#include <string.h>

#include "vek/adapters/module7/shared/brisa_hw.h"

namespace {

const char kFile[] = "../adapters/module7/brisa_nvm";

void FillNvmParams(AdminQDescriptor* desc, uint8_t flags, uint8_t module_typeid, uint16_t length,
                   uint32_t offset) {
  brisa_desc_set8(desc, 16, flags);
  brisa_desc_set8(desc, 17, module_typeid);
  brisa_desc_set16(desc, 18, length);
  brisa_desc_set32(desc, 20, offset);
}

BrisaStatus NvmCommand(BrisaHw* hw, uint16_t opcode, uint8_t module_typeid, uint32_t offset,
                       uint16_t length, void* data, bool last_command, bool to_firmware,
                       BrisaSqCmdDetails* details) {
  if (offset > BRISA_AQC_NVM_MAX_OFFSET) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, opcode);
  if (to_firmware) desc.Flags |= BRISA_AQ_FLAG_RD;
  FillNvmParams(&desc, last_command ? BRISA_AQC_NVM_LAST_CMD : 0, module_typeid, length, offset);
  return brisa_aq_send_command(hw, &desc, data, length, details);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* NVM commands                                                             */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_read_nvm(BrisaHw* hw, uint8_t module_typeid, uint32_t offset, uint16_t length,
                              void* data, bool last_command, BrisaSqCmdDetails* details) {
  return NvmCommand(hw, BRISA_AQC_OPC_NVM_READ, module_typeid, offset, length, data, last_command,
                    false, details);
}

BrisaStatus brisa_aq_update_nvm(BrisaHw* hw, uint8_t module_typeid, uint32_t offset,
                                uint16_t length, void* data, bool last_command,
                                BrisaSqCmdDetails* details) {
  return NvmCommand(hw, BRISA_AQC_OPC_NVM_UPDATE, module_typeid, offset, length, data, last_command,
                    true, details);
}

BrisaStatus brisa_aq_erase_nvm(BrisaHw* hw, uint8_t module_typeid, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, BRISA_AQC_OPC_NVM_ERASE);
  FillNvmParams(&desc, 0, module_typeid, 0xFFFF, 0);
  return brisa_aq_send_command(hw, &desc, nullptr, 0, details);
}

BrisaStatus brisa_aq_read_nvm_config(BrisaHw* hw, uint8_t cmd_flags, uint16_t field_id, void* data,
                                     uint16_t buf_size, uint16_t* elem_count,
                                     BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, BRISA_AQC_OPC_NVM_CFG_READ);
  brisa_desc_set8(&desc, 16, cmd_flags);
  brisa_desc_set16(&desc, 20, field_id);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, data, buf_size, details);
  if (status == BRISA_SUCCESS && elem_count != nullptr) *elem_count = brisa_desc_get16(&desc, 18);
  return status;
}

BrisaStatus brisa_aq_write_nvm_config(BrisaHw* hw, uint8_t cmd_flags, void* data, uint16_t buf_size,
                                      uint16_t elem_count, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, BRISA_AQC_OPC_NVM_CFG_WRITE);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set8(&desc, 16, cmd_flags);
  brisa_desc_set16(&desc, 18, elem_count);
  return brisa_aq_send_command(hw, &desc, data, buf_size, details);
}

/* ------------------------------------------------------------------------ */
/* Ownership                                                                */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_acquire_nvm(BrisaHw* hw, uint16_t access) {
  if (hw->nvm.blank_nvm_mode != 0) return BRISA_SUCCESS;
  if (hw->nvm.owner_count > 0) {
    ++hw->nvm.owner_count;
    return BRISA_SUCCESS;
  }
  BrisaStatus status = brisa_acquire_resource(hw, BRISA_NVM_RES_ID, access);
  // Counted only when the firmware granted it: a failed acquire must not
  // make the next one succeed without the firmware's lock.
  if (status == BRISA_SUCCESS) hw->nvm.owner_count = 1;
  return status;
}

BrisaStatus brisa_release_nvm(BrisaHw* hw) {
  if (hw->nvm.blank_nvm_mode != 0 || hw->nvm.owner_count == 0) return BRISA_SUCCESS;
  --hw->nvm.owner_count;
  if (hw->nvm.owner_count != 0) return BRISA_SUCCESS;
  return brisa_release_resource(hw, BRISA_NVM_RES_ID);
}

namespace {
// The access's status, else the release's: a lock left with the firmware
// is a failure too.
BrisaStatus ReleaseAfter(BrisaHw* hw, BrisaStatus access) {
  BrisaStatus release = brisa_release_nvm(hw);
  return access != BRISA_SUCCESS ? access : release;
}
}  // namespace

/* ------------------------------------------------------------------------ */
/* Words and buffers                                                        */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_check_sr_access_params(BrisaHw* hw, uint32_t offset, uint16_t words) {
  if (uint64_t{offset} + words > hw->nvm.sr_words) {
    brisa_debug(hw, 0x80, "NVM error: offset beyond SR limit.\n");
    return BRISA_ERR_PARAM;
  }
  if (words > BRISA_SR_SECTOR_WORDS) {
    brisa_debug(hw, 0x80, "NVM error: tried to access %d words, limit is %d.\n", words,
                BRISA_SR_SECTOR_WORDS);
    return BRISA_ERR_PARAM;
  }
  if (words == 0 ||
      ((offset + words - 1) / BRISA_SR_SECTOR_WORDS) != (offset / BRISA_SR_SECTOR_WORDS)) {
    brisa_debug(hw, 0x80, "NVM error: cannot spread over two sectors.\n");
    return BRISA_ERR_PARAM;
  }
  return BRISA_SUCCESS;
}

BrisaStatus brisa_read_sr_aq(BrisaHw* hw, uint32_t offset, uint16_t words, uint16_t* data,
                             bool last_command) {
  BrisaStatus status = brisa_check_sr_access_params(hw, offset, words);
  if (status != BRISA_SUCCESS) return status;
  return brisa_aq_read_nvm(hw, 0, 2 * offset, static_cast<uint16_t>(2 * words), data, last_command,
                           nullptr);
}

BrisaStatus brisa_write_sr_aq(BrisaHw* hw, uint32_t offset, uint16_t words, uint16_t* data,
                              bool last_command) {
  BrisaStatus status = brisa_check_sr_access_params(hw, offset, words);
  if (status != BRISA_SUCCESS) return status;
  return brisa_aq_update_nvm(hw, 0, 2 * offset, static_cast<uint16_t>(2 * words), data,
                             last_command, nullptr);
}

BrisaStatus brisa_read_sr_word_aq(BrisaHw* hw, uint16_t offset, uint16_t* data) {
  return brisa_read_sr_aq(hw, offset, 1, data, true);
}

BrisaStatus __brisa_read_sr_word(BrisaHw* hw, uint16_t offset, uint16_t* data) {
  return brisa_read_sr_word_aq(hw, offset, data);
}

BrisaStatus brisa_read_sr_buffer_aq(BrisaHw* hw, uint16_t offset, uint16_t* words, uint16_t* data) {
  uint32_t total = *words;
  uint32_t done = 0;
  uint32_t at = offset;
  while (done < total) {
    uint32_t chunk;
    if (at % BRISA_SR_SECTOR_WORDS != 0) {
      chunk = BRISA_SR_SECTOR_WORDS - at % BRISA_SR_SECTOR_WORDS;
      if (chunk > total) chunk = total;
    } else {
      chunk = total - done;
      if (chunk > BRISA_SR_SECTOR_WORDS) chunk = BRISA_SR_SECTOR_WORDS;
    }
    bool last = done + chunk == total;
    BrisaStatus status = brisa_read_sr_aq(hw, at, static_cast<uint16_t>(chunk), data + done, last);
    if (status != BRISA_SUCCESS) {
      *words = static_cast<uint16_t>(done);
      return status;
    }
    done += chunk;
    at += chunk;
  }
  *words = static_cast<uint16_t>(done);
  return BRISA_SUCCESS;
}

BrisaStatus __brisa_read_sr_buffer(BrisaHw* hw, uint16_t offset, uint16_t* words, uint16_t* data) {
  return brisa_read_sr_buffer_aq(hw, offset, words, data);
}

BrisaStatus brisa_read_sr_word(BrisaHw* hw, uint16_t offset, uint16_t* data) {
  BrisaStatus status = brisa_acquire_nvm(hw, BRISA_RES_READ);
  if (status != BRISA_SUCCESS) return status;
  return ReleaseAfter(hw, brisa_read_sr_word_aq(hw, offset, data));
}

BrisaStatus brisa_read_sr_buffer(BrisaHw* hw, uint16_t offset, uint16_t* words, uint16_t* data) {
  BrisaStatus status = brisa_acquire_nvm(hw, BRISA_RES_READ);
  if (status != BRISA_SUCCESS) return status;
  return ReleaseAfter(hw, brisa_read_sr_buffer_aq(hw, offset, words, data));
}

BrisaStatus __brisa_write_sr_word(BrisaHw* hw, uint32_t offset, const uint16_t* data) {
  uint16_t word = *data;
  return brisa_write_sr_aq(hw, offset, 1, &word, false);
}

BrisaStatus __brisa_write_sr_buffer(BrisaHw* hw, uint32_t offset, uint16_t words,
                                    const uint16_t* data) {
  uint16_t* scratch = static_cast<uint16_t*>(brisa_malloc(uint32_t{words} * 2 + 2, kFile));
  if (scratch == nullptr) return BRISA_ERR_NO_MEMORY;
  memcpy(scratch, data, uint32_t{words} * 2);
  BrisaStatus status = brisa_write_sr_aq(hw, offset, words, scratch, false);
  brisa_free(scratch, kFile);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Checksum                                                                 */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_calc_sr_checksum(BrisaHw* hw, uint16_t* checksum) {
  uint16_t* block = static_cast<uint16_t*>(brisa_malloc(BRISA_SR_SECTOR_WORDS * 2, kFile));
  if (block == nullptr) return BRISA_ERR_NO_MEMORY;
  uint16_t vpd = 0;
  uint16_t alt = 0;
  BrisaStatus status = __brisa_read_sr_word(hw, BRISA_SR_VPD_PTR, &vpd);
  if (status == BRISA_SUCCESS) status = __brisa_read_sr_word(hw, BRISA_SR_ALT_AUTOLOAD_PTR, &alt);
  if (status != BRISA_SUCCESS) {
    brisa_free(block, kFile);
    return status;
  }
  uint16_t sum = 0;
  for (uint32_t i = 0; i < hw->nvm.sr_words; ++i) {
    if (i % BRISA_SR_SECTOR_WORDS == 0) {
      // The last block ends with the shadow RAM (512 and 1,024 words are
      // sizes too).
      uint32_t left = hw->nvm.sr_words - i;
      uint16_t words =
          static_cast<uint16_t>(left < BRISA_SR_SECTOR_WORDS ? left : BRISA_SR_SECTOR_WORDS);
      status = __brisa_read_sr_buffer(hw, static_cast<uint16_t>(i), &words, block);
      if (status != BRISA_SUCCESS) {
        brisa_free(block, kFile);
        return status;
      }
    }
    if (i == BRISA_SR_CHECKSUM_WORD) continue;
    if (i >= vpd && i < uint32_t{vpd} + BRISA_SR_EXCLUDED_MODULE_WORDS) continue;
    if (i >= alt && i < uint32_t{alt} + BRISA_SR_EXCLUDED_MODULE_WORDS) continue;
    sum = static_cast<uint16_t>(sum + block[i % BRISA_SR_SECTOR_WORDS]);
  }
  *checksum = static_cast<uint16_t>(BRISA_SR_SW_CHECKSUM_BASE - sum);
  brisa_free(block, kFile);
  return BRISA_SUCCESS;
}

BrisaStatus brisa_update_sr_checksum(BrisaHw* hw) {
  uint16_t checksum = 0;
  BrisaStatus status = brisa_calc_sr_checksum(hw, &checksum);
  if (status != BRISA_SUCCESS) return status;
  return brisa_write_sr_aq(hw, BRISA_SR_CHECKSUM_WORD, 1, &checksum, true);
}

BrisaStatus brisa_validate_sr_checksum(BrisaHw* hw, uint16_t* checksum) {
  BrisaStatus status = brisa_acquire_nvm(hw, BRISA_RES_READ);
  if (status != BRISA_SUCCESS) return status;
  uint16_t computed = 0;
  status = ReleaseAfter(hw, brisa_calc_sr_checksum(hw, &computed));
  if (status != BRISA_SUCCESS) return status;
  uint16_t stored = 0;
  status = brisa_read_sr_word(hw, BRISA_SR_CHECKSUM_WORD, &stored);
  if (status != BRISA_SUCCESS) return status;
  if (checksum != nullptr) *checksum = computed;
  return computed != stored ? BRISA_ERR_NVM_CHECKSUM : BRISA_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_init_nvm(BrisaHw* hw) {
  brisa_debug(hw, 1, "brisa_init_nvm");
  uint32_t status_reg = brisa_rd32(hw, BRISA_FLASH_STATUS);
  hw->nvm.sr_words = 512u << ((status_reg >> 5) & 7);
  if ((brisa_rd32(hw, BRISA_FLASH_ACCESS) & 0x40) == 0) {
    hw->nvm.blank_nvm_mode = 1;
    brisa_debug(hw, 0x80, "NVM init error: unsupported blank mode.\n");
    return BRISA_ERR_NVM_BLANK_MODE;
  }
  hw->nvm.blank_nvm_mode = 0;
  BrisaStatus status = brisa_read_sr_word(hw, BRISA_SR_VERSION_WORD, &hw->nvm.ver);
  if (status != BRISA_SUCCESS) {
    brisa_debug(hw, 2, "Failed to read DEV starter version.\n");
    return status;
  }
  uint16_t low = 0;
  uint16_t high = 0;
  status = brisa_read_sr_word(hw, BRISA_SR_EETRACK_LO, &low);
  if (status != BRISA_SUCCESS) {
    brisa_debug(hw, 2, "Failed to read EETRACK lo.\n");
    return status;
  }
  status = brisa_read_sr_word(hw, BRISA_SR_EETRACK_HI, &high);
  if (status != BRISA_SUCCESS) {
    brisa_debug(hw, 2, "Failed to read EETRACK hi.\n");
    return status;
  }
  hw->nvm.eetrack = (uint32_t{high} << 16) | low;
  return BRISA_SUCCESS;
}
