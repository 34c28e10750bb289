// Admin commands of the receive side: the RSS key and look-up table, and
// the receive-control registers, reached through the firmware where it
// takes them and directly otherwise.

#include "vek/adapters/module5/shared/quarn_aq_send.h"
#include "vek/adapters/module5/shared/quarn_hw_access.h"

using quarn_aq::Send;

/* ------------------------------------------------------------------------ */
/* RSS                                                                      */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_get_set_rss_key(QuarnHw* hw, uint16_t vsi_id, uint8_t* key, bool set) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, set ? 0x0B02 : 0x0B04);
  quarn_write_buffer(&desc, 52);
  quarn_put16(&desc, 0, static_cast<uint16_t>((vsi_id & 0x3FF) | 0x8000));
  return Send(hw, &desc, key, 52, NULL);
}

QuarnStatus quarn_aq_set_rss_key(QuarnHw* hw, uint16_t vsi_id, uint8_t* key) {
  return quarn_aq_get_set_rss_key(hw, vsi_id, key, true);
}

QuarnStatus quarn_aq_get_rss_key(QuarnHw* hw, uint16_t vsi_id, uint8_t* key) {
  return quarn_aq_get_set_rss_key(hw, vsi_id, key, false);
}

QuarnStatus quarn_aq_get_set_rss_lut(QuarnHw* hw, uint16_t vsi_id, bool pf_lut, uint8_t* lut,
                                     uint16_t lut_size, bool set) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, set ? 0x0B03 : 0x0B05);
  quarn_write_buffer(&desc, lut_size);
  quarn_put16(&desc, 0, static_cast<uint16_t>((vsi_id & 0x3FF) | 0x8000));
  quarn_put16(&desc, 2, pf_lut ? 1 : 0);
  return Send(hw, &desc, lut, lut_size, NULL);
}

QuarnStatus quarn_aq_set_rss_lut(QuarnHw* hw, uint16_t vsi_id, bool pf_lut, uint8_t* lut,
                                 uint16_t lut_size) {
  return quarn_aq_get_set_rss_lut(hw, vsi_id, pf_lut, lut, lut_size, true);
}

QuarnStatus quarn_aq_get_rss_lut(QuarnHw* hw, uint16_t vsi_id, bool pf_lut, uint8_t* lut,
                                 uint16_t lut_size) {
  return quarn_aq_get_set_rss_lut(hw, vsi_id, pf_lut, lut, lut_size, false);
}

/* ------------------------------------------------------------------------ */
/* Receive-control registers                                                */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_rx_ctl_write_register(QuarnHw* hw, uint32_t reg_addr, uint32_t reg_val,
                                           QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0207);
  quarn_put32(&desc, 4, reg_addr);
  quarn_put32(&desc, 12, reg_val);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_rx_ctl_read_register(QuarnHw* hw, uint32_t reg_addr, uint32_t* reg_val,
                                          QuarnAsqCmdDetails* cmd_details) {
  if (reg_val == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0206);
  quarn_put32(&desc, 4, reg_addr);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS) *reg_val = quarn_get32(&desc, 12);
  return status;
}

namespace {

bool RxCtlOverAq(QuarnHw* hw) {
  bool oldApi = hw->aq.api_maj_ver == 1 && hw->aq.api_min_ver < 5;
  return !oldApi && hw->mac_type != QUARN_MAC_QA04;
}

const int kRxCtlRepeats = 5;

}  // namespace

uint32_t quarn_read_rx_ctl(QuarnHw* hw, uint32_t reg_addr) {
  if (RxCtlOverAq(hw)) {
    uint32_t value = 0;
    QuarnStatus status = quarn_aq_rx_ctl_read_register(hw, reg_addr, &value, NULL);
    for (int repeat = 0; repeat < kRxCtlRepeats && hw->aq.asq_last_status == QUARN_AQ_RC_EAGAIN;
         ++repeat) {
      VekDelayMilliseconds(1);
      status = quarn_aq_rx_ctl_read_register(hw, reg_addr, &value, NULL);
    }
    if (status == QUARN_SUCCESS) return value;
  }
  return quarn_rd32(hw, reg_addr);
}

void quarn_write_rx_ctl(QuarnHw* hw, uint32_t reg_addr, uint32_t reg_val) {
  if (RxCtlOverAq(hw)) {
    QuarnStatus status = quarn_aq_rx_ctl_write_register(hw, reg_addr, reg_val, NULL);
    for (int repeat = 0; repeat < kRxCtlRepeats && hw->aq.asq_last_status == QUARN_AQ_RC_EAGAIN;
         ++repeat) {
      VekDelayMilliseconds(1);
      status = quarn_aq_rx_ctl_write_register(hw, reg_addr, reg_val, NULL);
    }
    if (status == QUARN_SUCCESS) return;
  }
  quarn_wr32(hw, reg_addr, reg_val);
}
