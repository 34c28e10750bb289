// Admin commands of the PHY, the link and the MAC: the PHY debug mode,
// loopbacks, advertisement registers, link events and restart, the MAC and
// PHY configuration, PHY registers through the firmware, the MAC addresses
// and the MDIO address of a port's PHY.

#include <string.h>

#include "vek/adapters/module5/shared/quarn_aq_send.h"
#include "vek/adapters/module5/shared/quarn_hw_access.h"

using quarn_aq::Send;

/* ------------------------------------------------------------------------ */
/* PHY and link                                                             */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_set_phy_debug(QuarnHw* hw, uint8_t cmd_flags,
                                   QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0622);
  quarn_put8(&desc, 0, cmd_flags);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_set_lb_modes(QuarnHw* hw, uint8_t lb_mode, uint8_t lb_level, uint8_t lb_type,
                                  QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0618);
  quarn_put8(&desc, 0, lb_mode);
  quarn_put8(&desc, 1, lb_level);
  quarn_put8(&desc, 2, lb_type);
  if (lb_type != 0) quarn_put8(&desc, 3, 1);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

namespace {

QuarnStatus GetAdvertisement(QuarnHw* hw, uint16_t opcode, uint64_t* advt_reg,
                             QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && advt_reg != NULL) {
    *advt_reg = static_cast<uint64_t>(quarn_get16(&desc, 4)) << 32 | quarn_get32(&desc, 0);
  }
  return status;
}

}  // namespace

QuarnStatus quarn_aq_get_partner_advt(QuarnHw* hw, uint64_t* advt_reg,
                                      QuarnAsqCmdDetails* cmd_details) {
  return GetAdvertisement(hw, 0x0616, advt_reg, cmd_details);
}

QuarnStatus quarn_aq_get_local_advt_reg(QuarnHw* hw, uint64_t* advt_reg,
                                        QuarnAsqCmdDetails* cmd_details) {
  return GetAdvertisement(hw, 0x0614, advt_reg, cmd_details);
}

QuarnStatus quarn_aq_set_local_advt_reg(QuarnHw* hw, uint64_t advt_reg,
                                        QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0615);
  quarn_put32(&desc, 0, static_cast<uint32_t>(advt_reg));
  quarn_put16(&desc, 4, static_cast<uint16_t>(advt_reg >> 32));
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_set_phy_int_mask(QuarnHw* hw, uint16_t mask, QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0613);
  quarn_put16(&desc, 8, mask);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_set_link_restart_an(QuarnHw* hw, bool enable_link,
                                         QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0605);
  quarn_put8(&desc, 0, enable_link ? 6 : 2);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_set_phy_config(QuarnHw* hw, QuarnPhyConfig* config,
                                    QuarnAsqCmdDetails* cmd_details) {
  if (config == NULL) return QUARN_ERR_PARAM;
  // The slow parts have no PHY to configure.
  if (hw->fpga) return QUARN_SUCCESS;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0601);
  memcpy(quarn_params(&desc), config, sizeof(*config));
  return Send(hw, &desc, NULL, 0, cmd_details);
}

/* ------------------------------------------------------------------------ */
/* PHY registers through the firmware                                       */
/* ------------------------------------------------------------------------ */

namespace {

void PhyRegisterParams(AdminQDescriptor* desc, uint8_t phy_select, uint8_t dev_addr,
                       bool page_change, uint32_t reg_addr) {
  quarn_put8(desc, 0, phy_select);
  quarn_put8(desc, 1, dev_addr);
  if (!page_change) quarn_put8(desc, 2, 1);
  quarn_put32(desc, 4, reg_addr);
}

}  // namespace

QuarnStatus quarn_aq_get_phy_register(QuarnHw* hw, uint8_t phy_select, uint8_t dev_addr,
                                      bool page_change, uint32_t reg_addr, uint32_t* reg_val,
                                      QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0629);
  PhyRegisterParams(&desc, phy_select, dev_addr, page_change, reg_addr);
  QuarnStatus status = Send(hw, &desc, NULL, 0, cmd_details);
  if (status == QUARN_SUCCESS && reg_val != NULL) *reg_val = quarn_get32(&desc, 8);
  return status;
}

QuarnStatus quarn_aq_set_phy_register(QuarnHw* hw, uint8_t phy_select, uint8_t dev_addr,
                                      bool page_change, uint32_t reg_addr, uint32_t reg_val,
                                      QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0628);
  PhyRegisterParams(&desc, phy_select, dev_addr, page_change, reg_addr);
  quarn_put32(&desc, 8, reg_val);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

uint8_t quarn_get_phy_address(QuarnHw* hw, uint8_t dev_num) {
  uint32_t value = quarn_rd32(hw, 0x881C0 + 4 * hw->func_caps.mdio_port_num);
  return static_cast<uint8_t>((value >> (5 * (dev_num + 1))) & 0x1F);
}

/* ------------------------------------------------------------------------ */
/* MAC                                                                      */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_set_mac_config(QuarnHw* hw, uint16_t max_frame_size, bool crc_en,
                                    uint16_t pacing, QuarnAsqCmdDetails* cmd_details) {
  if (max_frame_size == 0) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0603);
  quarn_put16(&desc, 0, max_frame_size);
  uint8_t params = static_cast<uint8_t>((pacing & 0xF) << 3);
  if (crc_en) params |= 0x4;
  quarn_put8(&desc, 2, params);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_mac_address_write(QuarnHw* hw, uint16_t flags, uint8_t* mac_addr,
                                       QuarnAsqCmdDetails* cmd_details) {
  if (mac_addr == NULL) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0108);
  quarn_put16(&desc, 0, flags);
  quarn_put16(&desc, 2, static_cast<uint16_t>(mac_addr[0] << 8 | mac_addr[1]));
  quarn_put32(&desc, 4,
              static_cast<uint32_t>(mac_addr[2]) << 24 | static_cast<uint32_t>(mac_addr[3]) << 16 |
                  static_cast<uint32_t>(mac_addr[4]) << 8 | mac_addr[5]);
  return Send(hw, &desc, NULL, 0, cmd_details);
}

QuarnStatus quarn_aq_mac_address_read(QuarnHw* hw, uint16_t* flags, void* addrs,
                                      QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0107);
  quarn_read_buffer(&desc, 24);
  QuarnStatus status = Send(hw, &desc, addrs, 24, cmd_details);
  if (flags != NULL) *flags = quarn_get16(&desc, 0);
  return status;
}

QuarnStatus quarn_get_port_mac_addr(QuarnHw* hw, uint8_t* mac_addr) {
  uint8_t addrs[24] = {};
  uint16_t flags = 0;
  QuarnStatus status = quarn_aq_mac_address_read(hw, &flags, addrs, NULL);
  if (status != QUARN_SUCCESS) return status;
  if ((flags & 0x40) == 0) return QUARN_ERR_INVALID_MAC_ADDR;
  memcpy(mac_addr, addrs + 12, 6);
  return QUARN_SUCCESS;
}

QuarnStatus quarn_get_mac_addr(QuarnHw* hw, uint8_t* mac_addr) {
  uint8_t addrs[24] = {};
  uint16_t flags = 0;
  QuarnStatus status = quarn_aq_mac_address_read(hw, &flags, addrs, NULL);
  if (status == QUARN_SUCCESS && (flags & 0x10) != 0) memcpy(mac_addr, addrs, 6);
  return status;
}
