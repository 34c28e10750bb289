// The receive flow director of ta02 and the ta05 family: the bucket and
// signature hashes that place a flow in the filter table, the input masks,
// signature and perfect filters, the table's initialisation and clearing and
// the drop queue.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

constexpr uint32_t kDropQueue = 127;

uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

bool Ta05Family(TervoHw* hw) {
  return hw->mac.type >= TERVO_MAC_TA05 && hw->mac.type <= TERVO_MAC_TA07;
}

// The two words the hashes take every key bit's term from.
struct HashWords {
  uint32_t lo, hi;
};

HashWords Words(uint32_t input, uint32_t common) {
  uint32_t f = Swap32(input);
  uint32_t w = Swap32(common);
  HashWords h;
  h.hi = w ^ f ^ (f >> 16);
  h.lo = ((w << 16) | (w >> 16)) ^ f ^ (f << 16);
  return h;
}

uint32_t BucketHash(const HashWords& h, uint32_t key) {
  uint32_t bucket = 0;
  for (uint32_t n = 0; n < 16; ++n) {
    if (key & (1u << n)) bucket ^= h.lo >> n;
    if (key & (1u << (n + 16))) bucket ^= h.hi >> n;
  }
  return bucket;
}

void WriteAndFlush(TervoHw* hw, uint32_t reg, uint32_t value) {
  tervo_write_reg(hw, reg, value);
  tervo_write_flush(hw);
}

// Waits for bit 3 of the control register, 10 polls 1 ms apart.
// A control register that reads all ones is a device that no longer
// answers, not a finished initialisation.
bool WaitInitDone(TervoHw* hw) {
  for (int i = 0; i < 10; ++i) {
    uint32_t control = tervo_read_reg(hw, TERVO_FDIR_CTRL);
    if (control != TERVO_REG_GONE && (control & TERVO_FDIR_CTRL_INIT_DONE)) return true;
    VekDelayMilliseconds(1);
  }
  return false;
}

uint32_t AddCommand(uint8_t flowType, uint8_t queue) {
  uint32_t command = TERVO_FDIR_CMD_ADD_WORD;
  if (queue == kDropQueue) command |= TERVO_FDIR_CMD_DROP;
  command += static_cast<uint32_t>(flowType) << 5;
  command |= static_cast<uint32_t>(queue) << 16;
  if (flowType & TERVO_ATR_FLOW_TYPE_TUNNEL) command |= TERVO_FDIR_CMD_TUNNEL;
  return command;
}

}  // namespace

uint32_t tervo_atr_compute_sig_hash_ta02(uint32_t input, uint32_t common) {
  const uint32_t bucketKey = TERVO_ATR_BUCKET_HASH_KEY;
  const uint32_t sigKey = TERVO_ATR_SIGNATURE_HASH_KEY;
  const uint32_t commonKey = bucketKey & sigKey;
  HashWords h = Words(input, common);
  uint32_t commonHash = 0, bucketHash = 0, sigHash = 0;
  for (uint32_t n = 0; n < 16; ++n) {
    const uint32_t terms[2] = {h.lo, h.hi};
    for (uint32_t half = 0; half < 2; ++half) {
      uint32_t bit = 1u << (n + 16 * half);
      uint32_t term = terms[half];
      if (commonKey & bit) {
        commonHash ^= term >> n;
      } else if (bucketKey & bit) {
        bucketHash ^= term >> n;
      } else if (sigKey & bit) {
        sigHash ^= term << (16 - n);
      }
    }
  }
  bucketHash ^= commonHash;
  bucketHash &= 0x7FFF;
  sigHash ^= commonHash << 16;
  sigHash &= 0x7FFF0000;
  return sigHash ^ bucketHash;
}

void tervo_atr_compute_perfect_hash_ta02(TervoAtrInput* input, const TervoAtrInput* mask) {
  for (int i = 0; i < 14; ++i) input->dword_stream[i] &= mask->dword_stream[i];
  uint32_t common = 0;
  for (int i = 1; i < 14; ++i) common ^= input->dword_stream[i];
  uint32_t bucket = BucketHash(Words(input->dword_stream[0], common), TERVO_ATR_BUCKET_HASH_KEY);
  input->formatted.bkt_hash = static_cast<uint16_t>(bucket & 0x1FFF);
}

uint32_t tervo_get_fdirtcpm_ta02(const TervoAtrInput* mask) {
  uint32_t second = Swap16(mask->formatted.second_port);
  uint32_t first = Swap16(mask->formatted.first_port);
  uint32_t word = second << 16 | first;
  // Each half bit-reversed.
  uint32_t reversed = 0;
  for (int half = 0; half < 2; ++half) {
    uint32_t v = (word >> (16 * half)) & 0xFFFF;
    uint32_t r = 0;
    for (int b = 0; b < 16; ++b)
      if (v & (1u << b)) r |= 1u << (15 - b);
    reversed |= r << (16 * half);
  }
  return reversed;
}

TervoStatus tervo_fdir_set_input_mask_ta02(TervoHw* hw, const TervoAtrInput* mask, bool cloud) {
  TERVO_ENTER("tervo_fdir_set_input_mask_ta02");
  const char* name = "tervo_fdir_set_input_mask_ta02";
  const TervoAtrInputFields& m = mask->formatted;
  uint32_t fdirm = 0x24;  // bit 5 always, bit 2 until the pool counts
  if (m.bkt_hash != 0) TERVO_DEBUG(name, " bucket hash should always be 0 in mask\n");
  switch (m.vm_pool & 0x7F) {
    case 0x0:
      break;
    case 0x7F:
      fdirm &= ~0x4u;
      break;
    default:
      TERVO_DEBUG(name, " Error on vm pool mask\n");
      return TERVO_ERR_CONFIG;
  }
  switch (m.flow_type & 0x3) {
    case 0x0:
      fdirm |= 0x8;
      if (m.first_port != 0 || m.second_port != 0) {
        TERVO_DEBUG(name, " Error on src/dst port mask\n");
        return TERVO_ERR_CONFIG;
      }
      break;
    case 0x3:
      break;
    default:
      TERVO_DEBUG(name, " Error on flow type mask\n");
      return TERVO_ERR_CONFIG;
  }
  switch (Swap16(m.vlan_id) & 0xEFFF) {
    case 0x0000:
      fdirm |= 0x3;
      break;
    case 0x0FFF:
      fdirm |= 0x2;
      break;
    case 0xE000:
      fdirm |= 0x1;
      break;
    case 0xEFFF:
      break;
    default:
      TERVO_DEBUG(name, " Error on VLAN mask\n");
      return TERVO_ERR_CONFIG;
  }
  switch (m.flex_bytes) {
    case 0x0000:
      fdirm |= 0x10;
      break;
    case 0xFFFF:
      break;
    default:
      TERVO_DEBUG(name, " Error on flexible byte mask\n");
      return TERVO_ERR_CONFIG;
  }
  if (!cloud) {
    tervo_write_reg(hw, TERVO_FDIR_M, fdirm);
    uint32_t ports = ~tervo_get_fdirtcpm_ta02(mask);
    tervo_write_reg(hw, TERVO_FDIR_TCPM, ports);
    tervo_write_reg(hw, TERVO_FDIR_UDPM, ports);
    if (Ta05Family(hw)) tervo_write_reg(hw, TERVO_FDIR_SCTPM, ports);
    tervo_write_reg(hw, TERVO_FDIR_DIP4M, ~m.second_ip[0]);
    tervo_write_reg(hw, TERVO_FDIR_SIP4M, ~m.first_ip[0]);
    uint32_t ip6 = (m.first_ip[0] & 0xFFFF) << 16 | (m.second_ip[0] & 0xFFFF);
    tervo_write_reg(hw, TERVO_FDIR_IP6M, ~ip6);
    return TERVO_SUCCESS;
  }
  uint32_t ip6 = 0xFFFF07FF;
  switch (m.inner_mac[0]) {
    case 0xFF:
      ip6 &= 0xFFFF040F;
      break;
    case 0x00:
      break;
    default:
      TERVO_DEBUG(name, " Error on inner_mac byte mask\n");
      return TERVO_ERR_CONFIG;
  }
  switch (m.tni_vni) {
    case 0x00FFFFFF:
      ip6 |= 0x1000;
      break;
    case 0xFFFFFFFF:
      break;
    case 0x00000000:
      ip6 |= 0xF000;
      break;
    default:
      TERVO_DEBUG(name, " Error on TNI/VNI byte mask\n");
      return TERVO_ERR_CONFIG;
  }
  switch (m.tunnel_type) {
    case 0x0000:
      ip6 |= 0x800;
      break;
    case 0xFFFF:
      break;
    default:
      TERVO_DEBUG(name, " Error on tunnel type byte mask\n");
      return TERVO_ERR_CONFIG;
  }
  tervo_write_reg(hw, TERVO_FDIR_IP6M, ip6);
  tervo_write_reg(hw, TERVO_FDIR_TCPM, 0xFFFFFFFF);
  tervo_write_reg(hw, TERVO_FDIR_UDPM, 0xFFFFFFFF);
  if (Ta05Family(hw)) tervo_write_reg(hw, TERVO_FDIR_SCTPM, 0xFFFFFFFF);
  tervo_write_reg(hw, TERVO_FDIR_SIP4M, 0xFFFFFFFF);
  tervo_write_reg(hw, TERVO_FDIR_DIP4M, 0xFFFFFFFF);
  tervo_write_reg(hw, TERVO_FDIR_M, fdirm | 0x40);
  return TERVO_SUCCESS;
}

void tervo_fdir_add_signature_filter_ta02(TervoHw* hw, uint32_t input, uint32_t common,
                                          uint8_t queue) {
  TERVO_ENTER("tervo_fdir_add_signature_filter_ta02");
  const char* name = "tervo_fdir_add_signature_filter_ta02";
  uint32_t flowType = (input >> 8) & 0xF;
  switch (flowType) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
      break;
    default:
      TERVO_DEBUG(name, " Error on flow type input\n");
      return;
  }
  // Only the flow-type byte counts: pool and VLAN are cleared.
  uint32_t hash = tervo_atr_compute_sig_hash_ta02(input & 0x0000FF00, common);
  uint32_t command = TERVO_FDIR_CMD_ADD_WORD + (flowType << 5);
  command |= static_cast<uint32_t>(queue) << 16;
  if (input & 0x1000) command |= TERVO_FDIR_CMD_TUNNEL;
  tervo_write_reg(hw, TERVO_FDIR_HASH, hash);
  tervo_write_reg(hw, TERVO_FDIR_CMD, command);
  TERVO_DEBUG(name, "Tx Queue=%x hash=%x\n", queue, hash);
}

TervoStatus tervo_fdir_check_cmd_complete(TervoHw* hw, uint32_t* command) {
  for (int i = 0; i < 10; ++i) {
    *command = tervo_read_reg(hw, TERVO_FDIR_CMD);
    if ((*command & TERVO_FDIR_CMD_MASK) == 0) return TERVO_SUCCESS;
    VekDelayMicroseconds(10);
  }
  return TERVO_ERR_FDIR_CMD_INCOMPLETE;
}

TervoStatus tervo_fdir_write_perfect_filter_ta02(TervoHw* hw, TervoAtrInput* input,
                                                 uint16_t softIndex, uint8_t queue, bool cloud) {
  TERVO_ENTER("tervo_fdir_write_perfect_filter_ta02");
  const TervoAtrInputFields& f = input->formatted;
  if (!cloud) {
    tervo_write_reg(hw, TERVO_FDIR_IPSA, f.second_ip[0]);
    tervo_write_reg(hw, TERVO_FDIR_IPDA, f.first_ip[0]);
    uint32_t ports = static_cast<uint32_t>(Swap16(f.second_port)) << 16 | Swap16(f.first_port);
    tervo_write_reg(hw, TERVO_FDIR_PORT, ports);
  }
  tervo_write_reg(hw, TERVO_FDIR_VLAN,
                  static_cast<uint32_t>(f.flex_bytes) << 16 | Swap16(f.vlan_id));
  if (cloud) {
    uint32_t mac03 = static_cast<uint32_t>(f.inner_mac[0]) | f.inner_mac[1] << 8 |
                     f.inner_mac[2] << 16 | static_cast<uint32_t>(f.inner_mac[3]) << 24;
    uint32_t mac45 = static_cast<uint32_t>(f.inner_mac[4]) | f.inner_mac[5] << 8;
    if (f.tunnel_type != 0) mac45 |= 0x80000000;
    tervo_write_reg(hw, TERVO_FDIR_SIP4, mac03);
    tervo_write_reg(hw, TERVO_FDIR_MAC45, mac45);
    tervo_write_reg(hw, TERVO_FDIR_TNI, f.tni_vni);
  }
  WriteAndFlush(hw, TERVO_FDIR_HASH, static_cast<uint32_t>(softIndex) << 16 | f.bkt_hash);
  uint32_t command = AddCommand(f.flow_type, queue);
  command |= static_cast<uint32_t>(f.vm_pool) << 24;
  tervo_write_reg(hw, TERVO_FDIR_CMD, command);
  uint32_t last = 0;
  if (tervo_fdir_check_cmd_complete(hw, &last) != TERVO_SUCCESS) {
    TERVO_DEBUG("tervo_fdir_write_perfect_filter_ta02",
                "Flow Director command did not complete!\n");
    return TERVO_ERR_FDIR_CMD_INCOMPLETE;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_fdir_erase_perfect_filter_ta02(TervoHw* hw, TervoAtrInput* input,
                                                 uint16_t softIndex) {
  TERVO_ENTER("tervo_fdir_erase_perfect_filter_ta02");
  uint32_t hash = static_cast<uint32_t>(softIndex) << 16 | input->formatted.bkt_hash;
  WriteAndFlush(hw, TERVO_FDIR_HASH, hash);
  tervo_write_reg(hw, TERVO_FDIR_CMD, TERVO_FDIR_CMD_QUERY);
  uint32_t answer = 0;
  if (tervo_fdir_check_cmd_complete(hw, &answer) != TERVO_SUCCESS) {
    TERVO_DEBUG("tervo_fdir_erase_perfect_filter_ta02",
                "Flow Director command did not complete!\n");
    return TERVO_ERR_FDIR_CMD_INCOMPLETE;
  }
  if (answer & TERVO_FDIR_CMD_FILTER_VALID) {
    WriteAndFlush(hw, TERVO_FDIR_HASH, hash);
    tervo_write_reg(hw, TERVO_FDIR_CMD, TERVO_FDIR_CMD_REMOVE);
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_fdir_add_perfect_filter_ta02(TervoHw* hw, TervoAtrInput* input,
                                               TervoAtrInput* mask, uint16_t softIndex,
                                               uint8_t queue, bool cloud) {
  TERVO_ENTER("tervo_fdir_add_perfect_filter_ta02");
  const char* name = "tervo_fdir_add_perfect_filter_ta02";
  TervoAtrInputFields& f = input->formatted;
  bool portsMustBeZero = false;
  switch (f.flow_type) {
    case 0x00:
    case 0x04:
    case 0x10:
    case 0x14:
      mask->formatted.flow_type = 4;  // the hardware's IPv4 "other" type
      portsMustBeZero = true;
      break;
    case 0x03:
    case 0x07:
    case 0x13:
    case 0x17:
      portsMustBeZero = true;
      mask->formatted.flow_type = 7;
      break;
    case 0x01:
    case 0x02:
    case 0x05:
    case 0x06:
    case 0x11:
    case 0x12:
    case 0x15:
    case 0x16:
      mask->formatted.flow_type = 7;
      break;
    default:
      TERVO_DEBUG(name, " Error on flow type input\n");
      return TERVO_ERR_CONFIG;
  }
  if (portsMustBeZero && (f.first_port != 0 || f.second_port != 0)) {
    TERVO_DEBUG(name, " Error on src/dst port\n");
    return TERVO_ERR_CONFIG;
  }
  int32_t status = tervo_fdir_set_input_mask_ta02(hw, mask, cloud);
  if (status != TERVO_SUCCESS) return status;
  tervo_atr_compute_perfect_hash_ta02(input, mask);
  return tervo_fdir_write_perfect_filter_ta02(hw, input, softIndex, queue, cloud);
}

// The table is usable only once the control register shows the
// initialisation done; a time-out is the result.
TervoStatus tervo_fdir_enable_ta02(TervoHw* hw, uint32_t control) {
  TERVO_ENTER("tervo_fdir_enable_ta02");
  tervo_write_reg(hw, TERVO_FDIR_HKEY, TERVO_ATR_BUCKET_HASH_KEY);
  tervo_write_reg(hw, TERVO_FDIR_SKEY, TERVO_ATR_SIGNATURE_HASH_KEY);
  WriteAndFlush(hw, TERVO_FDIR_CTRL, control);
  if (WaitInitDone(hw)) return TERVO_SUCCESS;
  TERVO_DEBUG("tervo_fdir_enable_ta02", "Flow Director poll time exceeded!\n");
  return TERVO_ERR_FDIR_REINIT_FAILED;
}

namespace {

void SplitPacketBuffer(TervoHw* hw, uint32_t allocation) {
  if (hw->mac.ops.set_rxpba != nullptr) hw->mac.ops.set_rxpba(hw, 0, 0x20u << allocation, 0);
}

}  // namespace

TervoStatus tervo_init_fdir_signature_ta02(TervoHw* hw, uint32_t allocation) {
  TERVO_ENTER("tervo_init_fdir_signature_ta02");
  SplitPacketBuffer(hw, allocation);
  tervo_write_reg(hw, TERVO_FDIR_M, 0x7);
  return tervo_fdir_enable_ta02(hw, allocation | 0x4A060000);
}

TervoStatus tervo_init_fdir_perfect_ta02(TervoHw* hw, uint32_t allocation, bool cloud) {
  TERVO_ENTER("tervo_init_fdir_perfect_ta02");
  SplitPacketBuffer(hw, allocation);
  return tervo_fdir_enable_ta02(hw, allocation | (cloud ? 0x4A467F30 : 0x4A067F30));
}

TervoStatus tervo_set_fdir_drop_queue_ta02(TervoHw* hw, uint8_t queue) {
  TERVO_ENTER("tervo_set_fdir_drop_queue_ta02");
  uint32_t control = tervo_read_reg(hw, TERVO_FDIR_CTRL) &
                     ~(TERVO_FDIR_CTRL_INIT_DONE | TERVO_FDIR_CTRL_DROP_Q_MASK);
  control |=
      (static_cast<uint32_t>(queue) << TERVO_FDIR_CTRL_DROP_Q_SHIFT) & TERVO_FDIR_CTRL_DROP_Q_MASK;
  if (Ta05Family(hw)) control |= TERVO_FDIR_CTRL_DROP_Q_ENABLE;
  uint32_t command = tervo_read_reg(hw, TERVO_FDIR_CMD);
  WriteAndFlush(hw, TERVO_FDIR_CMD, command | TERVO_FDIR_CMD_CLEAR_TABLE);
  WriteAndFlush(hw, TERVO_FDIR_CMD, command & ~TERVO_FDIR_CMD_CLEAR_TABLE);
  return tervo_fdir_enable_ta02(hw, control);
}

TervoStatus tervo_reinit_fdir_tables_ta02(TervoHw* hw) {
  TERVO_ENTER("tervo_reinit_fdir_tables_ta02");
  const char* name = "tervo_reinit_fdir_tables_ta02";
  uint32_t control = tervo_read_reg(hw, TERVO_FDIR_CTRL) & ~TERVO_FDIR_CTRL_INIT_DONE;
  uint32_t last = 0;
  if (tervo_fdir_check_cmd_complete(hw, &last) != TERVO_SUCCESS) {
    TERVO_DEBUG(name,
                "Flow Director previous command did not complete, aborting table "
                "re-initialization.\n");
    return TERVO_ERR_FDIR_CMD_INCOMPLETE;
  }
  WriteAndFlush(hw, TERVO_FDIR_FREE, 0);
  uint32_t command = tervo_read_reg(hw, TERVO_FDIR_CMD);
  WriteAndFlush(hw, TERVO_FDIR_CMD, command | TERVO_FDIR_CMD_CLEAR_TABLE);
  WriteAndFlush(hw, TERVO_FDIR_CMD, command & ~TERVO_FDIR_CMD_CLEAR_TABLE);
  WriteAndFlush(hw, TERVO_FDIR_HASH, 0);
  WriteAndFlush(hw, TERVO_FDIR_CTRL, control);
  if (!WaitInitDone(hw)) {
    TERVO_DEBUG(name, "Flow Director Signature poll time exceeded!\n");
    return TERVO_ERR_FDIR_REINIT_FAILED;
  }
  // The statistics clear when read.
  const uint32_t stats[] = {0xEE50, 0xEE54, 0xEE58, 0xEE5C, 0xEE4C};
  for (uint32_t reg : stats) (void)tervo_read_reg(hw, reg);
  return TERVO_SUCCESS;
}
