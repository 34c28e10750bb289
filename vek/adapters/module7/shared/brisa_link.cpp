// The link, PHY and port commands of the Brisa hardware code with the
// cached link status, the PHY-type maps, RSS keys, tables and packet-type
// profiles, and the LLDP, priority flow control and internal-data
// commands.

#include <string.h>

#include "vek/adapters/module7/shared/brisa_hw.h"

namespace {

const char kFile[] = "../adapters/module7/brisa_link";

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint64_t Le64(const uint8_t* p) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

bool SingleBit(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }
unsigned BitIndex(uint64_t value) { return static_cast<unsigned>(__builtin_ctzll(value)); }

template <size_t N>
bool InList(unsigned bit, const unsigned (&list)[N]) {
  for (unsigned entry : list) {
    if (entry == bit) return true;
  }
  return false;
}

uint32_t MediaFromPhyTypes(uint64_t low, uint64_t high) {
  if (low == 0 && SingleBit(high)) {
    unsigned bit = BitIndex(high);
    if (bit == 0 || bit == 10) return BRISA_MEDIA_BACKPLANE;
    if (bit == 5) return BRISA_MEDIA_DA;
    if ((bit >= 6 && bit <= 9) || (bit >= 15 && bit <= 17)) return BRISA_MEDIA_FIBER;
    return BRISA_MEDIA_NONE;
  }
  if (high == 0 && SingleBit(low)) {
    static const unsigned kCopper[] = {0, 2, 7, 10, 12, 19};
    static const unsigned kFiber[] = {3,  4,  14, 15, 18, 23, 24, 29, 31, 32,
                                      37, 38, 45, 46, 47, 52, 53, 62, 63};
    static const unsigned kBackplane[] = {5, 8, 9, 11, 16, 25, 26, 27, 33, 39, 48, 54, 60};
    static const unsigned kDirectAttach[] = {13, 20, 21, 22, 30, 36, 44, 51, 59, 61};
    unsigned bit = BitIndex(low);
    if (InList(bit, kCopper)) return BRISA_MEDIA_COPPER;
    if (InList(bit, kFiber)) return BRISA_MEDIA_FIBER;
    if (InList(bit, kBackplane)) return BRISA_MEDIA_BACKPLANE;
    if (InList(bit, kDirectAttach)) return BRISA_MEDIA_DA;
  }
  return BRISA_MEDIA_NONE;
}

// The speed of one low or high PHY-type bit, or 0x8000.
uint16_t LowBitSpeed(unsigned bit) {
  if (bit <= 1) return 0x2;
  if (bit <= 6) return 0x4;
  if (bit <= 9) return 0x8;
  if (bit <= 11) return 0x10;
  if (bit <= 18) return 0x20;
  if (bit <= 29) return 0x80;
  if (bit <= 35) return 0x100;
  if (bit <= 50) return 0x200;
  if (bit <= 63) return 0x400;
  return BRISA_LINK_SPEED_UNKNOWN;
}
uint16_t HighBitSpeed(unsigned bit) {
  if (bit <= 4) return 0x400;
  if (bit <= 14) return 0x800;
  return BRISA_LINK_SPEED_UNKNOWN;
}

BrisaStatus SendDirect(BrisaHw* hw, AdminQDescriptor* desc, BrisaSqCmdDetails* details) {
  return brisa_aq_send_command(hw, desc, nullptr, 0, details);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

uint32_t brisa_get_media_type(BrisaHw* hw, uint8_t lport) {
  BrisaPortInfo* pi = brisa_find_port_info_by_logical_id(hw, lport);
  if (pi == nullptr) return BRISA_MEDIA_NONE;
  return MediaFromPhyTypes(pi->link_info.phy_type_low, pi->link_info.phy_type_high);
}

BrisaStatus brisa_aq_get_link_info(BrisaHw* hw, uint8_t lport, bool ena_lse, BrisaLinkStatus* link,
                                   BrisaSqCmdDetails* details) {
  BrisaPortInfo* pi = brisa_find_port_info_by_logical_id(hw, lport);
  if (pi == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0607);
  brisa_desc_set8(&desc, 16, lport);
  brisa_desc_set16(&desc, 18, ena_lse ? 3 : 2);

  if (hw->fpga != 0) {
    // The FPGA platform has no PHY behind its firmware: a fixed copper link.
    pi->link_info.phy_type_low = 4;
    pi->link_info.phy_type_high = 0;
    pi->media_type = brisa_get_media_type(hw, lport);
    pi->link_info.an_info = 0x80;
    if (link != nullptr) *link = pi->link_info;
    return BRISA_SUCCESS;
  }

  uint8_t reply[32] = {};
  BrisaStatus status = brisa_aq_send_command(hw, &desc, reply, sizeof(reply), details);
  if (status != BRISA_SUCCESS) return status;

  pi->link_info_old = pi->link_info;
  BrisaLinkStatus& li = pi->link_info;
  li.phy_type_low = Le64(reply + 16);
  li.phy_type_high = Le64(reply + 24);
  li.link_speed = Le16(reply + 10);
  li.link_info = reply[2];
  li.an_info = reply[3];
  li.ext_info = reply[4];
  li.max_frame_size = Le16(reply + 6);
  li.pacing = reply[8] & 0x78;
  pi->media_type = brisa_get_media_type(hw, lport);
  bool tx_pause = (li.an_info & BRISA_AQ_LINK_PAUSE_TX) != 0;
  bool rx_pause = (li.an_info & BRISA_AQ_LINK_PAUSE_RX) != 0;
  pi->fc_current_mode = tx_pause && rx_pause ? BRISA_FC_FULL
                        : tx_pause           ? BRISA_FC_TX_PAUSE
                        : rx_pause           ? BRISA_FC_RX_PAUSE
                                             : BRISA_FC_NONE;
  li.lse_ena = brisa_desc_get16(&desc, 18) & 1;
  if (link != nullptr) *link = li;
  pi->get_link_info = 0;
  return BRISA_SUCCESS;
}

BrisaStatus brisa_update_link_info(BrisaHw* hw, uint8_t lport) {
  BrisaStatus status = brisa_aq_get_link_info(hw, lport, true, nullptr, nullptr);
  if (status != BRISA_SUCCESS) return status;
  BrisaPortInfo* pi = brisa_find_port_info_by_logical_id(hw, lport);
  if (pi == nullptr) return BRISA_ERR_PARAM;
  if ((pi->link_info.link_info & BRISA_AQ_MEDIA_AVAILABLE) != 0) {
    uint8_t* caps = static_cast<uint8_t*>(brisa_malloc(BRISA_PHY_CAPS_SIZE, kFile));
    if (caps == nullptr) return BRISA_ERR_NO_MEMORY;
    status =
        brisa_aq_get_phy_capabilities(hw, lport, false, BRISA_AQC_REPORT_ACTIVE_CFG, caps, nullptr);
    if (status == BRISA_SUCCESS) memcpy(pi->link_info.module_type, caps + 12, 3);
    brisa_free(caps, kFile);
  }
  return status;
}

BrisaStatus brisa_get_link_status(BrisaHw* hw, uint8_t lport, uint8_t* link_up) {
  BrisaPortInfo* pi = brisa_find_port_info_by_logical_id(hw, lport);
  if (pi == nullptr || link_up == nullptr) return BRISA_ERR_PARAM;
  BrisaStatus status = BRISA_SUCCESS;
  if (pi->get_link_info != 0) status = brisa_update_link_info(hw, lport);
  *link_up = pi->link_info.link_info & BRISA_AQ_LINK_UP;
  return status;
}

/* ------------------------------------------------------------------------ */
/* PHY and MAC                                                              */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_get_phy_capabilities(BrisaHw* hw, uint8_t lport, bool qual_mods,
                                          uint8_t report_mode, uint8_t* caps,
                                          BrisaSqCmdDetails* details) {
  if (caps == nullptr) return BRISA_ERR_PARAM;
  BrisaPortInfo* pi = brisa_find_port_info_by_logical_id(hw, lport);
  if (pi == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0600);
  brisa_desc_set8(&desc, 16, lport);
  brisa_desc_set16(&desc, 18, static_cast<uint16_t>(report_mode | (qual_mods ? 1 : 0)));
  BrisaStatus status = brisa_aq_send_command(hw, &desc, caps, BRISA_PHY_CAPS_SIZE, details);
  if (status == BRISA_SUCCESS && report_mode == BRISA_AQC_REPORT_SW_CFG) {
    pi->phy_type_low = Le64(caps);
    pi->phy_type_high = Le64(caps + 8);
  }
  return status;
}

BrisaStatus brisa_aq_set_phy_config(BrisaHw* hw, uint8_t lport, const BrisaPhyConfig* cfg,
                                    BrisaSqCmdDetails* details) {
  if (cfg == nullptr) return BRISA_ERR_PARAM;
  if (hw->fpga != 0) return BRISA_SUCCESS;
  if (brisa_find_port_info_by_logical_id(hw, lport) == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0601);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set8(&desc, 16, lport);
  BrisaPhyConfig copy = *cfg;
  return brisa_aq_send_command(hw, &desc, &copy, sizeof(copy), details);
}

BrisaStatus brisa_set_fc(BrisaHw* hw, uint8_t lport, uint8_t* aq_failures, bool ena_auto_link) {
  if (aq_failures == nullptr) return BRISA_ERR_PARAM;
  *aq_failures = 0;
  BrisaPortInfo* pi = brisa_find_port_info_by_logical_id(hw, lport);
  if (pi == nullptr) return BRISA_ERR_PARAM;
  uint8_t pause = 0;
  switch (pi->fc_req_mode) {
    case BRISA_FC_RX_PAUSE:
      pause = BRISA_AQC_PHY_EN_RX_LINK_PAUSE;
      break;
    case BRISA_FC_TX_PAUSE:
      pause = BRISA_AQC_PHY_EN_TX_LINK_PAUSE;
      break;
    case BRISA_FC_FULL:
      pause = BRISA_AQC_PHY_EN_RX_LINK_PAUSE | BRISA_AQC_PHY_EN_TX_LINK_PAUSE;
      break;
    default:
      break;
  }
  uint8_t* caps = static_cast<uint8_t*>(brisa_malloc(BRISA_PHY_CAPS_SIZE, kFile));
  if (caps == nullptr) return BRISA_ERR_NO_MEMORY;
  BrisaStatus status =
      brisa_aq_get_phy_capabilities(hw, lport, false, BRISA_AQC_REPORT_ACTIVE_CFG, caps, nullptr);
  if (status != BRISA_SUCCESS) {
    *aq_failures = 1;
    brisa_free(caps, kFile);
    return status;
  }
  uint8_t abilities = caps[16];
  uint8_t wanted = static_cast<uint8_t>((abilities & 0xFC) | pause);
  if (wanted == abilities) {
    brisa_free(caps, kFile);
    return BRISA_SUCCESS;
  }
  BrisaPhyConfig cfg = {};
  cfg.phy_type_low = Le64(caps);
  cfg.phy_type_high = Le64(caps + 8);
  cfg.caps =
      ena_auto_link ? static_cast<uint8_t>(wanted | BRISA_AQC_PHY_EN_AUTO_LINK_UPDT) : wanted;
  cfg.low_power_ctrl = caps[17];
  cfg.eee_cap = Le16(caps + 18);
  cfg.eeer_value = Le16(caps + 20);
  cfg.link_fec_opt = Le16(caps + 26);
  brisa_free(caps, kFile);
  status = brisa_aq_set_phy_config(hw, lport, &cfg, nullptr);
  if (status != BRISA_SUCCESS) {
    *aq_failures = 2;
    return status;
  }
  for (int retry = 0; retry < 10; ++retry) {
    status = brisa_update_link_info(hw, lport);
    if (status == BRISA_SUCCESS) return BRISA_SUCCESS;
    brisa_delay_ms(100);
  }
  *aq_failures = 3;
  return status;
}

BrisaStatus brisa_aq_set_mac_config(BrisaHw* hw, uint16_t max_frame_size,
                                    BrisaSqCmdDetails* details) {
  if (max_frame_size == 0) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0603);
  brisa_desc_set16(&desc, 16, max_frame_size);
  return SendDirect(hw, &desc, details);
}

BrisaStatus brisa_aq_set_mac_loopback(BrisaHw* hw, bool ena, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0620);
  brisa_desc_set8(&desc, 16, ena ? 1 : 0);
  return SendDirect(hw, &desc, details);
}

BrisaStatus brisa_aq_set_event_mask(BrisaHw* hw, uint8_t lport, uint16_t mask,
                                    BrisaSqCmdDetails* details) {
  if (brisa_find_port_info_by_logical_id(hw, lport) == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0613);
  brisa_desc_set8(&desc, 16, lport);
  brisa_desc_set16(&desc, 24, mask);
  return SendDirect(hw, &desc, details);
}

BrisaStatus brisa_aq_set_phy_debug(BrisaHw* hw, uint8_t lport, uint8_t flag_a, uint8_t flag_b,
                                   BrisaSqCmdDetails* details) {
  if (brisa_find_port_info_by_logical_id(hw, lport) == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0622);
  brisa_desc_set8(&desc, 16, lport);
  brisa_desc_set8(&desc, 19, flag_a);
  brisa_desc_set8(&desc, 18, flag_b);
  return SendDirect(hw, &desc, details);
}

BrisaStatus brisa_aq_set_port_parameters(BrisaHw* hw, uint16_t value, bool flag0, bool flag1,
                                         bool flag2, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0203);
  brisa_desc_set16(&desc, 18, value);
  brisa_desc_set8(&desc, 16,
                  static_cast<uint8_t>((flag0 ? 1 : 0) | (flag1 ? 2 : 0) | (flag2 ? 4 : 0)));
  return SendDirect(hw, &desc, details);
}

/* ------------------------------------------------------------------------ */
/* PHY types and link speeds                                                */
/* ------------------------------------------------------------------------ */

uint16_t brisa_get_link_speed_based_on_phy_type(uint64_t phy_type_low, uint64_t phy_type_high) {
  uint16_t low_speed =
      SingleBit(phy_type_low) ? LowBitSpeed(BitIndex(phy_type_low)) : BRISA_LINK_SPEED_UNKNOWN;
  uint16_t high_speed =
      SingleBit(phy_type_high) ? HighBitSpeed(BitIndex(phy_type_high)) : BRISA_LINK_SPEED_UNKNOWN;
  bool low_known = low_speed != BRISA_LINK_SPEED_UNKNOWN;
  bool high_known = high_speed != BRISA_LINK_SPEED_UNKNOWN;
  if (low_known && high_known) return BRISA_LINK_SPEED_UNKNOWN;
  if (low_known) return low_speed;
  if (high_known) return high_speed;
  return BRISA_LINK_SPEED_UNKNOWN;
}

void brisa_update_phy_type_from_link_speeds_bitmap(uint64_t* phy_type_low, uint64_t* phy_type_high,
                                                   uint16_t speeds) {
  for (unsigned bit = 0; bit < 64; ++bit) {
    if ((LowBitSpeed(bit) & speeds) != 0 && LowBitSpeed(bit) != BRISA_LINK_SPEED_UNKNOWN) {
      *phy_type_low |= uint64_t{1} << bit;
    }
  }
  for (unsigned bit = 0; bit < 20; ++bit) {
    if ((HighBitSpeed(bit) & speeds) != 0 && HighBitSpeed(bit) != BRISA_LINK_SPEED_UNKNOWN) {
      *phy_type_high |= uint64_t{1} << bit;
    }
  }
}

/* ------------------------------------------------------------------------ */
/* RSS                                                                      */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_get_set_rss_key(BrisaHw* hw, uint16_t vsi_id, uint8_t* key, bool set) {
  if (key == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, set ? 0x0B02 : 0x0B04);
  if (set) desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set16(&desc, 16, static_cast<uint16_t>((vsi_id & 0x1FF) | 0x8000));
  return brisa_aq_send_command(hw, &desc, key, BRISA_RSS_KEY_SIZE, nullptr);
}

BrisaStatus brisa_aq_set_rss_key(BrisaHw* hw, uint16_t vsi_id, uint8_t* key) {
  return brisa_aq_get_set_rss_key(hw, vsi_id, key, true);
}

BrisaStatus brisa_aq_get_rss_key(BrisaHw* hw, uint16_t vsi_id, uint8_t* key) {
  return brisa_aq_get_set_rss_key(hw, vsi_id, key, false);
}

BrisaStatus brisa_aq_get_set_rss_lut(BrisaHw* hw, uint16_t vsi_id, uint8_t lut_type, uint8_t* lut,
                                     uint16_t lut_size, uint8_t glob_lut_idx, bool set) {
  if (lut == nullptr || lut_type > BRISA_AQC_LUT_GLOBAL) return BRISA_ERR_PARAM;
  uint16_t flags = lut_type & 3;
  if (lut_type == BRISA_AQC_LUT_GLOBAL) flags = static_cast<uint16_t>(flags | (glob_lut_idx << 4));
  if (set && lut_type != BRISA_AQC_LUT_VSI) {
    if (lut_size == 512) {
      flags |= 0x4;
    } else if (lut_size == 2048 && lut_type == BRISA_AQC_LUT_PF) {
      flags |= 0x8;
    } else if (lut_size != 128) {
      return BRISA_ERR_PARAM;
    }
  }
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, set ? 0x0B03 : 0x0B05);
  if (set) desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set16(&desc, 16, static_cast<uint16_t>((vsi_id & 0x1FF) | 0x8000));
  brisa_desc_set16(&desc, 18, flags);
  return brisa_aq_send_command(hw, &desc, lut, lut_size, nullptr);
}

BrisaStatus brisa_aq_set_rss_lut(BrisaHw* hw, uint16_t vsi_id, uint8_t lut_type, uint8_t* lut,
                                 uint16_t lut_size) {
  return brisa_aq_get_set_rss_lut(hw, vsi_id, lut_type, lut, lut_size, 0, true);
}

BrisaStatus brisa_aq_get_rss_lut(BrisaHw* hw, uint16_t vsi_id, uint8_t lut_type, uint8_t* lut,
                                 uint16_t lut_size) {
  return brisa_aq_get_set_rss_lut(hw, vsi_id, lut_type, lut, lut_size, 0, false);
}

BrisaStatus brisa_configure_rss_entry(BrisaBufBuild* bld, uint16_t first, uint16_t second) {
  uint8_t* section = brisa_pkg_buffer_allocate_section(bld, BRISA_SID_RSS_PROFILE, 6);
  if (section == nullptr) return BRISA_ERR_NO_MEMORY;
  const uint16_t words[3] = {1, first, second};
  memcpy(section, words, sizeof(words));
  return BRISA_SUCCESS;
}

BrisaStatus brisa_configure_rss(BrisaHw* hw, uint32_t packet_class) {
  if (hw->fpga != 0) return BRISA_SUCCESS;
  struct Pair {
    uint16_t first;
    uint16_t second;
  };
  static const Pair kClass1[] = {{23, 21}, {22, 21}, {28, 20}};
  static const Pair kClass3[] = {{26, 16}, {27, 18}};
  static const Pair kClass4[] = {{89, 37}, {88, 37}, {94, 37}};
  static const Pair kClass7[] = {{92, 32}, {93, 34}};
  static const Pair kClass9[] = {{24, 17}};
  static const Pair kClass10[] = {{90, 33}};
  const Pair* pairs = nullptr;
  size_t count = 0;
  switch (packet_class) {
    case 1:
      pairs = kClass1;
      count = 3;
      break;
    case 3:
      pairs = kClass3;
      count = 2;
      break;
    case 4:
    case 5:
      pairs = kClass4;
      count = 3;
      break;
    case 7:
    case 8:
      pairs = kClass7;
      count = 2;
      break;
    case 9:
      pairs = kClass9;
      count = 1;
      break;
    case 10:
    case 11:
      pairs = kClass10;
      count = 1;
      break;
    default:
      return BRISA_ERR_PARAM;
  }
  BrisaBufBuild* bld = brisa_pkg_buffer_allocate(hw);
  if (bld == nullptr) return BRISA_ERR_NO_MEMORY;
  BrisaStatus status = brisa_pkg_buffer_reserve_section(bld, 8) == BRISA_SUCCESS
                           ? BRISA_SUCCESS
                           : BRISA_ERR_NO_MEMORY;
  for (size_t i = 0; status == BRISA_SUCCESS && i < count; ++i) {
    status = brisa_configure_rss_entry(bld, pairs[i].first, pairs[i].second);
  }
  if (status == BRISA_SUCCESS) status = brisa_update_package(hw, brisa_pkg_buffer(bld), 1);
  brisa_pkg_buffer_free(hw, bld);
  return status;
}

/* ------------------------------------------------------------------------ */
/* LLDP, priority flow control and internal data                            */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_get_lldp_mib(BrisaHw* hw, uint8_t bridge_type, uint8_t mib_type, void* buf,
                                  uint16_t buf_size, uint16_t* local_len, uint16_t* remote_len,
                                  BrisaSqCmdDetails* details) {
  if (buf_size == 0 || buf == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0A00);
  brisa_desc_set8(&desc, 16, static_cast<uint8_t>(((bridge_type & 3) << 2) | (mib_type & 3)));
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status == BRISA_SUCCESS) {
    if (local_len != nullptr) *local_len = brisa_desc_get16(&desc, 18);
    if (remote_len != nullptr) *remote_len = brisa_desc_get16(&desc, 20);
  }
  return status;
}

BrisaStatus brisa_aq_cfg_lldp_mib_change_event(BrisaHw* hw, bool ena, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0A01);
  if (!ena) brisa_desc_set8(&desc, 16, 1);
  return SendDirect(hw, &desc, details);
}

BrisaStatus brisa_aq_add_delete_lldp_tlv(BrisaHw* hw, uint8_t bridge_type, bool add, void* buf,
                                         uint16_t buf_size, uint16_t tlv_len, uint16_t* mib_len,
                                         BrisaSqCmdDetails* details) {
  if (tlv_len == 0) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, add ? 0x0A02 : 0x0A04);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set8(&desc, 16, static_cast<uint8_t>((bridge_type & 3) << 2));
  brisa_desc_set16(&desc, 18, tlv_len);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status == BRISA_SUCCESS && mib_len != nullptr) *mib_len = desc.DataLength;
  return status;
}

BrisaStatus brisa_aq_update_lldp_tlv(BrisaHw* hw, uint8_t bridge_type, void* buf, uint16_t buf_size,
                                     uint16_t old_len, uint16_t new_len, uint16_t offset,
                                     uint16_t* mib_len, BrisaSqCmdDetails* details) {
  if (buf_size == 0 || old_len == 0 || new_len == 0) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0A03);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set8(&desc, 16, static_cast<uint8_t>((bridge_type & 3) << 2));
  brisa_desc_set16(&desc, 18, old_len);
  brisa_desc_set16(&desc, 20, offset);
  brisa_desc_set16(&desc, 22, new_len);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status == BRISA_SUCCESS && mib_len != nullptr) *mib_len = desc.DataLength;
  return status;
}

BrisaStatus brisa_aq_set_lldp_mib(BrisaHw* hw, uint8_t mib_type, void* buf, uint16_t buf_size,
                                  BrisaSqCmdDetails* details) {
  if (buf_size == 0 || buf == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0A08);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  brisa_desc_set8(&desc, 16, mib_type);
  brisa_desc_set16(&desc, 18, buf_size);
  desc.DataLength = buf_size;
  return brisa_aq_send_command(hw, &desc, buf, buf_size, details);
}

BrisaStatus brisa_aq_set_pfc_mode(BrisaHw* hw, uint8_t pfc_mode, uint8_t* status_out,
                                  BrisaSqCmdDetails* details) {
  if (pfc_mode > 2) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0303);
  brisa_desc_set8(&desc, 16, pfc_mode);
  BrisaStatus status = SendDirect(hw, &desc, details);
  if (status == BRISA_SUCCESS && status_out != nullptr) *status_out = brisa_desc_get8(&desc, 16);
  return status;
}

BrisaStatus brisa_aq_query_pfc_mode(BrisaHw* hw, uint8_t* pfcmode_ret, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0302);
  BrisaStatus status = SendDirect(hw, &desc, details);
  if (status == BRISA_SUCCESS && pfcmode_ret != nullptr) *pfcmode_ret = brisa_desc_get8(&desc, 16);
  return status;
}

BrisaStatus brisa_aq_dcb_ignore_pfc(BrisaHw* hw, uint8_t tcmap, bool request, uint8_t* tcmap_ret,
                                    BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0301);
  brisa_desc_set8(&desc, 16, tcmap);
  if (request) brisa_desc_set8(&desc, 17, 0x80);
  BrisaStatus status = SendDirect(hw, &desc, details);
  if (status == BRISA_SUCCESS && tcmap_ret != nullptr) *tcmap_ret = brisa_desc_get8(&desc, 16);
  return status;
}

BrisaStatus brisa_aq_get_internal_data(BrisaHw* hw, uint8_t cluster_id, uint16_t table_id,
                                       uint32_t start, void* buf, uint16_t buf_size,
                                       uint16_t* ret_buf_size, uint16_t* ret_next_table,
                                       uint32_t* ret_next_index, BrisaSqCmdDetails* details) {
  if (buf_size == 0 || buf == nullptr) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0xFF08);
  brisa_desc_set8(&desc, 16, cluster_id);
  brisa_desc_set16(&desc, 18, table_id);
  brisa_desc_set32(&desc, 20, start);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, buf, buf_size, details);
  if (status == BRISA_SUCCESS) {
    if (ret_buf_size != nullptr) *ret_buf_size = desc.DataLength;
    if (ret_next_table != nullptr) *ret_next_table = brisa_desc_get16(&desc, 18);
    if (ret_next_index != nullptr) *ret_next_index = brisa_desc_get32(&desc, 20);
  }
  return status;
}
