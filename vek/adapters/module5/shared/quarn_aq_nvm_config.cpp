// Admin commands of the device's configuration stores: the alternate RAM,
// the NVM configuration elements (feature configuration and immediate
// fields) and the OEM post-update step.

#include "vek/adapters/module5/shared/quarn_aq_send.h"
#include "vek/adapters/module5/shared/quarn_hw_access.h"

using quarn_aq::Direct;
using quarn_aq::Send;

/* ------------------------------------------------------------------------ */
/* Alternate RAM                                                            */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_alternate_write(QuarnHw* hw, uint32_t reg_addr0, uint32_t reg_val0,
                                     uint32_t reg_addr1, uint32_t reg_val1) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0900);
  quarn_put32(&desc, 0, reg_addr0);
  quarn_put32(&desc, 4, reg_val0);
  quarn_put32(&desc, 8, reg_addr1);
  quarn_put32(&desc, 12, reg_val1);
  return Send(hw, &desc, NULL, 0, NULL);
}

QuarnStatus quarn_aq_alternate_write_indirect(QuarnHw* hw, uint32_t addr, uint32_t dw_count,
                                              void* buffer) {
  if (buffer == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0901);
  uint16_t size = static_cast<uint16_t>(dw_count * 4);
  desc.Flags |= QUARN_AQ_FLAG_BUF | QUARN_AQ_FLAG_RD;
  if (dw_count > 128) desc.Flags |= QUARN_AQ_FLAG_LB;
  desc.DataLength = size;
  quarn_put32(&desc, 0, addr);
  quarn_put32(&desc, 4, dw_count);
  return Send(hw, &desc, buffer, size, NULL);
}

QuarnStatus quarn_aq_alternate_read(QuarnHw* hw, uint32_t reg_addr0, uint32_t* reg_val0,
                                    uint32_t reg_addr1, uint32_t* reg_val1) {
  if (reg_val0 == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0902);
  quarn_put32(&desc, 0, reg_addr0);
  quarn_put32(&desc, 8, reg_addr1);
  QuarnStatus status = Send(hw, &desc, NULL, 0, NULL);
  if (status != QUARN_SUCCESS) return status;
  *reg_val0 = quarn_get32(&desc, 4);
  if (reg_val1 != NULL) *reg_val1 = quarn_get32(&desc, 12);
  return status;
}

QuarnStatus quarn_aq_alternate_read_indirect(QuarnHw* hw, uint32_t addr, uint32_t dw_count,
                                             void* buffer) {
  if (buffer == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0903);
  uint16_t size = static_cast<uint16_t>(dw_count * 4);
  desc.Flags |= QUARN_AQ_FLAG_BUF | QUARN_AQ_FLAG_RD;
  if (dw_count > 128) desc.Flags |= QUARN_AQ_FLAG_LB;
  desc.DataLength = size;
  quarn_put32(&desc, 0, addr);
  quarn_put32(&desc, 4, dw_count);
  return Send(hw, &desc, buffer, size, NULL);
}

QuarnStatus quarn_aq_alternate_write_done(QuarnHw* hw, uint8_t bios_mode, bool* reset_needed) {
  if (reset_needed == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0904);
  quarn_put8(&desc, 0, bios_mode);
  QuarnStatus status = Send(hw, &desc, NULL, 0, NULL);
  if (status == QUARN_SUCCESS) *reset_needed = (quarn_get8(&desc, 0) & 0x2) != 0;
  return status;
}

QuarnStatus quarn_aq_alternate_clear(QuarnHw* hw) { return Direct(hw, 0x0906, NULL); }

/* ------------------------------------------------------------------------ */
/* NVM configuration and the OEM post-update step                           */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_write_nvm_config(QuarnHw* hw, uint8_t cmd_flags, void* data, uint16_t buf_size,
                                      uint16_t element_count, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0705);
  quarn_write_buffer(&desc, buf_size);
  quarn_put8(&desc, 0, cmd_flags);
  quarn_put16(&desc, 2, element_count);
  return Send(hw, &desc, data, buf_size, cmd_details);
}

QuarnStatus quarn_aq_read_nvm_config(QuarnHw* hw, uint8_t cmd_flags, uint32_t field_id, void* data,
                                     uint16_t buf_size, uint16_t* element_count,
                                     QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0704);
  quarn_read_buffer(&desc, buf_size);
  quarn_put8(&desc, 0, cmd_flags);
  quarn_put16(&desc, 4, static_cast<uint16_t>(field_id));
  if ((cmd_flags & 0x2) != 0) quarn_put16(&desc, 6, static_cast<uint16_t>(field_id >> 16));
  QuarnStatus status = Send(hw, &desc, data, buf_size, cmd_details);
  if (status == QUARN_SUCCESS && element_count != NULL) *element_count = quarn_get16(&desc, 2);
  return status;
}

QuarnStatus quarn_aq_oem_post_update(QuarnHw* hw, void* buff, uint16_t buff_size,
                                     QuarnAsqCmdDetails* cmd_details) {
  (void)buff;
  (void)buff_size;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0720);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  // Return value 3: the firmware has no such step.
  if (status != QUARN_SUCCESS && desc.ReturnValue == 3) status = QUARN_ERR_NOT_IMPLEMENTED;
  return status;
}
