// The hardware code of a virtual function: reset, start and stop, the link
// check, and the requests to the physical function's driver over the
// mailbox (addresses, multicast hashes, VLANs, the largest packet, the API
// version). Registers are named by their offsets in the VF's own space; a
// module-3 VF adapter translates each to the PF register that backs it
// (tervo_virt_get_mac_register_offset).

#include <string.h>

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

constexpr uint32_t kAck = 0x80000000, kNack = 0x40000000, kClearToSend = 0x20000000;
constexpr uint32_t kReset = 1, kSetMacAddress = 2, kSetMulticast = 3, kSetVlan = 4;
constexpr uint32_t kSetMaxPacket = 5, kSetUnicast = 6, kApiVersion = 8;

void PutAddress(uint32_t* message, const uint8_t* address) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&message[1]);
  if (address != nullptr) memcpy(bytes, address, 6);
}

}  // namespace

TervoStatus tervovf_write_msg_read_ack(TervoHw* hw, uint32_t* message, uint32_t* reply,
                                       uint16_t size) {
  int32_t status = tervo_write_posted_mbx(hw, message, size, 0);
  if (status != TERVO_SUCCESS) return status;
  return tervo_read_posted_mbx(hw, reply, size, 0);
}

TervoStatus tervo_stop_adapter_vf(TervoHw* hw) {
  TERVO_ENTER("tervo_stop_adapter_vf");
  hw->adapter_stopped = 1;
  tervo_write_reg(hw, 0x10C, 7);
  (void)tervo_read_reg(hw, 0x100);
  for (uint32_t i = 0; i < hw->mac.max_tx_queues; ++i)
    tervo_write_reg(hw, 0x2028 + 0x40 * i, 0x04000000);
  for (uint32_t i = 0; i < hw->mac.max_rx_queues; ++i) {
    uint32_t reg = 0x1028 + 0x40 * i;
    tervo_write_reg(hw, reg, tervo_read_reg(hw, reg) & ~0x02000000u);
  }
  tervo_write_reg(hw, 0x300, 0);
  (void)tervo_read_reg(hw, TERVO_VF_STATUS);
  VekDelayMilliseconds(2);
  return TERVO_SUCCESS;
}

TervoStatus tervo_reset_hw_vf(TervoHw* hw) {
  static const char* const kName = "tervo_reset_hw_vf";
  TERVO_ENTER(kName);
  if (hw->mac.ops.stop_adapter != nullptr) (void)hw->mac.ops.stop_adapter(hw);
  TERVO_DEBUG(kName, "Issuing a function level reset to MAC\n");
  if (!hw->mac.fixed_link) {
    tervo_write_reg(hw, TERVO_VF_CTRL, 0x04000000);
    (void)tervo_read_reg(hw, TERVO_VF_STATUS);
  }
  VekDelayMilliseconds(50);
  bool reset = tervo_check_for_rst(hw, 0) == TERVO_SUCCESS;
  for (int i = 0; i < 200 && !reset; ++i) {
    VekDelayMicroseconds(5);
    reset = tervo_check_for_rst(hw, 0) == TERVO_SUCCESS;
  }
  if (!reset) return TERVO_ERR_RESET_FAILED;

  tervo_write_reg(hw, 0x300, 0);
  for (uint32_t q = 0; q < 7; ++q) {
    uint32_t o = 0x40 * q;
    tervo_write_reg(hw, 0x1010 + o, 0);
    tervo_write_reg(hw, 0x1018 + o, 0);
    tervo_write_reg(hw, 0x1028 + o, 0);
    tervo_write_reg(hw, 0x1014 + o, 0x402);
    tervo_write_reg(hw, 0x2010 + o, 0);
    tervo_write_reg(hw, 0x2018 + o, 0);
    tervo_write_reg(hw, 0x2028 + o, 0);
    tervo_write_reg(hw, 0x203C + o, 0);
    tervo_write_reg(hw, 0x2038 + o, 0);
    tervo_write_reg(hw, 0x100C + o, 0xA200);
    tervo_write_reg(hw, 0x200C + o, 0x2A00);
  }
  (void)tervo_read_reg(hw, TERVO_VF_STATUS);

  hw->mbx.timeout = 2000;
  uint32_t message[4] = {kReset, 0, 0, 0};
  (void)tervo_write_posted_mbx(hw, message, 1, 0);
  VekDelayMilliseconds(10);
  int32_t status = tervo_read_posted_mbx(hw, message, 4, 0);
  if (status != TERVO_SUCCESS) return status;
  if (message[0] == (kReset | kAck)) {
    memcpy(hw->mac.perm_addr, reinterpret_cast<uint8_t*>(&message[1]), 6);
  } else if (message[0] != (kReset | kNack)) {
    return TERVO_ERR_INVALID_MAC_ADDR;
  }
  hw->mac.mc_filter_type = message[3];
  return TERVO_SUCCESS;
}

TervoStatus tervo_start_hw_vf(TervoHw* hw) {
  TERVO_ENTER("tervo_start_hw_vf");
  hw->adapter_stopped = 0;
  return TERVO_SUCCESS;
}

TervoStatus tervo_init_hw_vf(TervoHw* hw) {
  TERVO_ENTER("tervo_init_hw_vf");
  int32_t status = hw->mac.ops.start_hw != nullptr ? hw->mac.ops.start_hw(hw) : TERVO_SUCCESS;
  if (hw->mac.ops.get_mac_addr != nullptr) (void)hw->mac.ops.get_mac_addr(hw, hw->mac.addr);
  return status;
}

TervoStatus tervo_get_mac_addr_vf(TervoHw* hw, uint8_t* address) {
  TERVO_ENTER("tervo_get_mac_addr_vf");
  memcpy(address, hw->mac.perm_addr, 6);
  return TERVO_SUCCESS;
}

TervoStatus tervo_setup_mac_link_vf(TervoHw* hw, uint32_t speed, bool waitForAutoneg) {
  (void)hw;
  (void)speed;
  (void)waitForAutoneg;
  TERVO_ENTER("tervo_setup_mac_link_vf");
  return TERVO_SUCCESS;
}

TervoStatus tervo_check_mac_link_vf(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait) {
  (void)wait;
  TERVO_ENTER("tervo_check_mac_link_vf");
  if (tervo_check_for_rst(hw, 0) == TERVO_SUCCESS || hw->mbx.timeout == 0)
    hw->mac.get_link_status = 1;
  if (!hw->mac.get_link_status) {
    *linkUp = true;
    return TERVO_SUCCESS;
  }
  *linkUp = false;
  uint32_t links = tervo_read_reg(hw, TERVO_VF_LINKS);
  if ((links & 0x40000000) == 0) return TERVO_SUCCESS;
  if (hw->mac.type == TERVO_MAC_TA02_VF) {
    for (int i = 0; i < 5; ++i) {
      VekDelayMicroseconds(100);
      links = tervo_read_reg(hw, TERVO_VF_LINKS);
      if ((links & 0x40000000) == 0) return TERVO_SUCCESS;
    }
  }
  bool late = hw->mac.type > TERVO_MAC_TA04_VF;
  bool nonStandard = (links & 0x08000000) != 0;
  switch ((links >> 28) & 0x3) {
    case 1:
      *speed = late && nonStandard ? 0x800 : 0x08;
      break;
    case 2:
      *speed = 0x20;
      break;
    case 3:
      *speed = late && nonStandard ? 0x400 : 0x80;
      break;
    default:
      *speed = late ? 0x02 : 0;
      break;
  }
  uint32_t word = 0;
  if (hw->mbx.ops.read == nullptr || hw->mbx.ops.read(hw, &word, 1, 0) != TERVO_SUCCESS)
    return TERVO_SUCCESS;
  if (word & kClearToSend) {
    if (hw->mbx.timeout == 0) return -1;
    hw->mac.get_link_status = 0;
    *linkUp = true;
    return TERVO_SUCCESS;
  }
  return (word & kNack) ? -1 : TERVO_SUCCESS;
}

TervoStatus tervo_set_rar_vf(TervoHw* hw, uint32_t index, uint8_t* address, uint32_t pool,
                             uint32_t enable) {
  (void)index;
  (void)pool;
  (void)enable;
  TERVO_ENTER("tervo_set_rar_vf");
  uint32_t message[3] = {kSetMacAddress, 0, 0};
  PutAddress(message, address);
  int32_t status = tervovf_write_msg_read_ack(hw, message, message, 3);
  if (status != TERVO_SUCCESS) return status;
  if ((message[0] & ~kClearToSend) == (kSetMacAddress | kNack)) {
    memcpy(hw->mac.addr, hw->mac.perm_addr, 6);
    return TERVO_ERR_MBX;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervovf_set_uc_addr_vf(TervoHw* hw, uint32_t index, uint8_t* address) {
  TERVO_ENTER("tervovf_set_uc_addr_vf");
  uint32_t request = kSetUnicast | (index & 0xFF) << 16;
  uint32_t message[3] = {request, 0, 0};
  PutAddress(message, address);
  int32_t status = tervovf_write_msg_read_ack(hw, message, message, 3);
  if (status == TERVO_SUCCESS && (message[0] & ~kClearToSend) == (request | kNack))
    return TERVO_ERR_OUT_OF_MEM;
  return status;
}

TervoStatus tervo_update_mc_addr_list_vf(TervoHw* hw, uint8_t* list, uint32_t count,
                                         TervoAddressIterator next, bool clear) {
  (void)clear;
  static const char* const kName = "tervo_update_mc_addr_list_vf";
  TERVO_ENTER(kName);
  TERVO_DEBUG(kName, "MC Addr Count = %d\n", count);
  uint32_t n = count < 30 ? count : 30;
  uint32_t message[16] = {};
  message[0] = kSetMulticast | n << 16;
  uint16_t* hashes = reinterpret_cast<uint16_t*>(&message[1]);
  uint8_t* cursor = list;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t pool = 0;
    uint8_t* address = next(hw, &cursor, &pool);
    uint32_t hash = tervo_mta_vector(hw, address);
    TERVO_DEBUG(kName, "Hash value = 0x%03X\n", hash);
    hashes[i] = static_cast<uint16_t>(hash);
  }
  return tervo_write_posted_mbx(hw, message, 16, 0);
}

TervoStatus tervo_set_vfta_vf(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on, bool bypass) {
  (void)pool;
  (void)bypass;
  TERVO_ENTER("tervo_set_vfta_vf");
  uint32_t message[2] = {kSetVlan | (on ? 1u : 0u) << 16, vlan};
  int32_t status = tervovf_write_msg_read_ack(hw, message, message, 2);
  if (status != TERVO_SUCCESS) return status;
  if (message[0] & kAck) return TERVO_SUCCESS;
  return static_cast<int32_t>(message[0] & kNack);
}

TervoStatus tervovf_rlpml_set_vf(TervoHw* hw, uint16_t maximum) {
  TERVO_ENTER("tervovf_rlpml_set_vf");
  uint32_t message[2] = {kSetMaxPacket, maximum};
  int32_t status = tervovf_write_msg_read_ack(hw, message, message, 2);
  if (status != TERVO_SUCCESS) return status;
  if ((message[0] & 0x5) && (message[0] & kNack)) return TERVO_ERR_MBX;
  return TERVO_SUCCESS;
}

TervoStatus tervovf_negotiate_api_version(TervoHw* hw, uint32_t version) {
  TERVO_ENTER("tervovf_negotiate_api_version");
  uint32_t message[3] = {kApiVersion, version, 0};
  int32_t status = tervovf_write_msg_read_ack(hw, message, message, 3);
  if (status != TERVO_SUCCESS) return status;
  if ((message[0] & ~kClearToSend) != (kApiVersion | kAck)) return TERVO_ERR_INVALID_ARGUMENT;
  hw->api_version = version;
  return TERVO_SUCCESS;
}

TervoStatus tervovf_update_xcast_mode(TervoHw* hw, int32_t mode) {
  (void)hw;
  (void)mode;
  return TERVO_SUCCESS;
}

TervoStatus tervovf_get_queues(TervoHw* hw, uint32_t* tcs, uint32_t* defaultTc) {
  (void)hw;
  (void)tcs;
  (void)defaultTc;
  return TERVO_SUCCESS;
}

uint32_t tervo_get_num_of_tx_queues_vf(TervoHw* hw) {
  (void)hw;
  return 8;
}

uint32_t tervo_get_num_of_rx_queues_vf(TervoHw* hw) {
  (void)hw;
  return 8;
}

/* ------------------------------------------------------------------------ */
/* The VF register map                                                      */
/* ------------------------------------------------------------------------ */

namespace {

struct FixedRegister {
  uint32_t vf;
  uint32_t pf;
  uint32_t stride;  // per VF index
};

const FixedRegister kFixed[] = {
    {0x0000, 0x0300, 4},    {0x0008, 0x0008, 0},    {0x0010, 0x42A4, 0},    {0x0048, 0x0048, 0},
    {0x0100, 0x0B00, 4},    {0x0104, 0x0C00, 4},    {0x0108, 0x0D00, 4},    {0x010C, 0x0E00, 4},
    {0x0110, 0x0F00, 4},    {0x0114, 0x4D00, 4},    {0x0140, 0x4E00, 4},    {0x02FC, 0x4C00, 4},
    {0x0300, 0xEA00, 4},    {0x101C, 0x101C, 0x40}, {0x1020, 0x1020, 0x40}, {0x1024, 0xD020, 0x40},
    {0x1034, 0xD01C, 0x40}, {0x201C, 0x8300, 4},    {0x2020, 0x8400, 8},    {0x2024, 0x8404, 8},
    {0x3190, 0x3190, 0},
};

const uint32_t kReceiveQueueRegisters[] = {0x1000, 0x1004, 0x1008, 0x100C,
                                           0x1010, 0x1014, 0x1018, 0x1028};
const uint32_t kTransmitQueueRegisters[] = {0x2000, 0x2004, 0x2008, 0x200C, 0x2010,
                                            0x2018, 0x2028, 0x2038, 0x203C};

}  // namespace

// All 16 words of the message memory are translated: a multicast request
// is 16 words long and must reach the VF's memory, not the PF registers at
// the same offsets.
uint32_t tervo_virt_get_mac_register_offset(uint32_t offset, uint32_t vfIndex) {
  if (offset >= 0x200 && offset <= 0x23C && offset % 4 == 0)
    return 0x13000 + 0x40 * vfIndex + (offset - 0x200);
  for (const FixedRegister& r : kFixed)
    if (offset == r.vf) return r.pf + r.stride * vfIndex;
  for (uint32_t q = 0; q < 4; ++q) {
    uint32_t queue = 4 * vfIndex + q;
    for (uint32_t base : kReceiveQueueRegisters) {
      if (offset != base + 0x40 * q) continue;
      return queue <= 63 ? base + 0x40 * queue : base - 0x1000 + 0xC000 + 0x40 * queue;
    }
    for (uint32_t base : kTransmitQueueRegisters)
      if (offset == base + 0x40 * q) return base + 0x4000 + 0x40 * queue;
  }
  return offset;
}

/* ------------------------------------------------------------------------ */
/* The set-up's rows                                                        */
/* ------------------------------------------------------------------------ */

namespace {

const TervoOpsRow kVfRows[] = {
    TERVO_MAC_ROW(init_hw, nullptr, tervo_init_hw_vf),
    TERVO_MAC_ROW(reset_hw, nullptr, tervo_reset_hw_vf),
    TERVO_MAC_ROW(start_hw, nullptr, tervo_start_hw_vf),
    TERVO_MAC_ROW(get_mac_addr, nullptr, tervo_get_mac_addr_vf),
    TERVO_MAC_ROW(stop_adapter, nullptr, tervo_stop_adapter_vf),
    TERVO_MAC_ROW(setup_link, nullptr, tervo_setup_mac_link_vf),
    TERVO_MAC_ROW(check_link, nullptr, tervo_check_mac_link_vf),
    TERVO_MAC_ROW(set_rar, nullptr, tervo_set_rar_vf),
    TERVO_MAC_ROW(set_uc_addr, nullptr, tervovf_set_uc_addr_vf),
    TERVO_MAC_ROW(update_mc_addr_list, nullptr, tervo_update_mc_addr_list_vf),
    TERVO_MAC_ROW(set_vfta, nullptr, tervo_set_vfta_vf),
    TERVO_MBX_ROW(init_params, nullptr, tervo_init_mbx_params_vf),
};

}  // namespace

const TervoOpsRowList Global_TervoVfRows = {kVfRows, sizeof(kVfRows) / sizeof(kVfRows[0])};
