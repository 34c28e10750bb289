// TLV messages: builders and readers of attributes, the check of received
// attributes against their tables, dispatch through a handler table, the
// library's tables, and the self-test message that uses every attribute
// type.

#include <string.h>

#include "vek/adapters/module6/sulto_hw.h"

/* ------------------------------------------------------------------------ */
/* Tables                                                                   */
/* ------------------------------------------------------------------------ */

#define SULTO_TLV_ATTR_END \
  { SULTO_TLV_TABLE_END, SULTO_TLV_NULL_STRING, 0 }

const SultoTlvAttr sulto_lport_map_msg_attr[] = {
    {SULTO_LPORT_MAP_MSG_ERR, SULTO_TLV_LE_STRUCT, 28},
    {SULTO_LPORT_MAP_MSG_MAP, SULTO_TLV_UNSIGNED, 4},
    SULTO_TLV_ATTR_END,
};

const SultoTlvAttr sulto_update_pvid_msg_attr[] = {
    {SULTO_UPDATE_PVID_MSG_PVID, SULTO_TLV_UNSIGNED, 4},
    SULTO_TLV_ATTR_END,
};

const SultoTlvAttr sulto_err_msg_attr[] = {
    {SULTO_ERR_MSG_ERR, SULTO_TLV_LE_STRUCT, 28},
    SULTO_TLV_ATTR_END,
};

const SultoTlvAttr sulto_mac_vlan_msg_attr[] = {
    {SULTO_MAC_VLAN_MSG_VLAN, SULTO_TLV_UNSIGNED, 4},
    {SULTO_MAC_VLAN_MSG_ACK, SULTO_TLV_BOOL, 0},
    {SULTO_MAC_VLAN_MSG_MAC, SULTO_TLV_MAC_ADDR, 6},
    {SULTO_MAC_VLAN_MSG_DEFAULT_MAC, SULTO_TLV_MAC_ADDR, 6},
    {SULTO_MAC_VLAN_MSG_MULTICAST, SULTO_TLV_MAC_ADDR, 6},
    SULTO_TLV_ATTR_END,
};

const SultoTlvAttr sulto_lport_state_msg_attr[] = {
    {SULTO_LPORT_STATE_MSG_DISABLE, SULTO_TLV_BOOL, 0},
    {SULTO_LPORT_STATE_MSG_XCAST_MODE, SULTO_TLV_UNSIGNED, 1},
    {SULTO_LPORT_STATE_MSG_READY, SULTO_TLV_BOOL, 0},
    SULTO_TLV_ATTR_END,
};

const SultoTlvAttr sulto_tlv_msg_test_attr[] = {
    {SULTO_TEST_MSG_STRING, SULTO_TLV_NULL_STRING, 80},
    {SULTO_TEST_MSG_MAC_ADDR, SULTO_TLV_MAC_ADDR, 6},
    {SULTO_TEST_MSG_U8, SULTO_TLV_UNSIGNED, 1},
    {SULTO_TEST_MSG_U16, SULTO_TLV_UNSIGNED, 2},
    {SULTO_TEST_MSG_U32, SULTO_TLV_UNSIGNED, 4},
    {SULTO_TEST_MSG_U64, SULTO_TLV_UNSIGNED, 8},
    {SULTO_TEST_MSG_S8, SULTO_TLV_SIGNED, 1},
    {SULTO_TEST_MSG_S16, SULTO_TLV_SIGNED, 2},
    {SULTO_TEST_MSG_S32, SULTO_TLV_SIGNED, 4},
    {SULTO_TEST_MSG_S64, SULTO_TLV_SIGNED, 8},
    {SULTO_TEST_MSG_LE_STRUCT, SULTO_TLV_LE_STRUCT, 8},
    {SULTO_TEST_MSG_NESTED, SULTO_TLV_NESTED, 0},
    {SULTO_TEST_MSG_RESULT, SULTO_TLV_SIGNED, 4},
    SULTO_TLV_ATTR_END,
};

const SultoMsgData sulto_iov_msg_data_pf[] = {
    {SULTO_VF_MSG_TEST, sulto_tlv_msg_test_attr, sulto_tlv_msg_test},
    {SULTO_VF_MSG_MSIX, nullptr, sulto_iov_msg_msix_pf},
    {SULTO_VF_MSG_MAC_VLAN, sulto_mac_vlan_msg_attr, sulto_iov_msg_mac_vlan_pf},
    {SULTO_VF_MSG_LPORT_STATE, sulto_lport_state_msg_attr, sulto_iov_msg_lport_state_pf},
    {SULTO_TLV_TABLE_END, nullptr, sulto_tlv_msg_error},
};

const SultoMsgData sulto_sm_msg_data_pf[] = {
    {SULTO_SM_MSG_XCAST_MODE, sulto_err_msg_attr, sulto_msg_err_pf},
    {SULTO_SM_MSG_MAC_UPDATE, sulto_err_msg_attr, sulto_msg_err_pf},
    {SULTO_SM_MSG_LPORT_MAP, sulto_lport_map_msg_attr, sulto_msg_lport_map_pf},
    {SULTO_SM_MSG_LPORT_UP, sulto_err_msg_attr, sulto_msg_err_pf},
    {SULTO_SM_MSG_LPORT_DOWN, sulto_err_msg_attr, sulto_msg_err_pf},
    {SULTO_SM_MSG_UPDATE_PVID, sulto_update_pvid_msg_attr, sulto_msg_update_pvid_pf},
    {SULTO_TLV_TABLE_END, nullptr, sulto_tlv_msg_error},
};

const SultoMsgData sulto_pf_msg_data_vf[] = {
    {SULTO_VF_MSG_TEST, sulto_tlv_msg_test_attr, sulto_tlv_msg_test},
    {SULTO_VF_MSG_MAC_VLAN, sulto_mac_vlan_msg_attr, sulto_msg_mac_vlan_vf},
    {SULTO_VF_MSG_LPORT_STATE, sulto_lport_state_msg_attr, sulto_msg_lport_state_vf},
    {SULTO_TLV_TABLE_END, nullptr, sulto_tlv_msg_error},
};

const char sulto_test_str[6] = "sulto";
const uint8_t sulto_test_mac[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
const uint16_t sulto_test_vlan = 0xFED;
const uint8_t sulto_test_u8 = 0x87;
const uint16_t sulto_test_u16 = 0x8765;
const uint32_t sulto_test_u32 = 0x87654321;
const uint64_t sulto_test_u64 = 0xFEDCBA9876543210ull;
const int8_t sulto_test_s8 = -18;
const int16_t sulto_test_s16 = -4660;
const int32_t sulto_test_s32 = -19093112;
const int64_t sulto_test_s64 = static_cast<int64_t>(0xEDCBA98765432110ull);
const uint32_t sulto_test_le[2] = {0x12345678, 0x9ABCDEF0};

/* ------------------------------------------------------------------------ */
/* Builders                                                                 */
/* ------------------------------------------------------------------------ */

namespace {

// The next attribute's place: right after what the container holds.
uint32_t* AttributeEnd(uint32_t* container) { return container + SULTO_TLV_DWORD_LEN(*container); }

// Adds bytes to a container's length; false when the 12-bit field would
// overflow, so that a message is never left with a wrapped length.
bool Fits(const uint32_t* container, uint32_t bytes) {
  return SULTO_TLV_LEN(*container) + bytes <= SULTO_TLV_MAX_LEN;
}

void Grow(uint32_t* container, uint32_t bytes) { *container += bytes << SULTO_TLV_LEN_SHIFT; }

// Bytes an attribute of that payload adds, header included.
uint32_t AttributeBytes(uint32_t len) { return (len + 7u) & ~3u; }

}  // namespace

SultoStatus sulto_tlv_msg_init(uint32_t* msg, uint16_t id) {
  if (msg == nullptr) return SULTO_ERR_BAD_PARAMETER;
  *msg = static_cast<uint32_t>(id) | SULTO_TLV_FLAGS_MSG;
  return SULTO_SUCCESS;
}

SultoStatus sulto_tlv_attr_put_null_string(uint32_t* msg, uint16_t attr_id, const uint8_t* string) {
  if (msg == nullptr || string == nullptr) return SULTO_ERR_BAD_PARAMETER;
  uint32_t len =
      static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(string), SULTO_TLV_MAX_LEN)) + 1;
  if (len > SULTO_TLV_MAX_LEN || !Fits(msg, AttributeBytes(len))) return SULTO_ERR_BAD_PARAMETER;
  uint32_t* attr = AttributeEnd(msg);
  // The bytes and the terminator, packed little-endian, the rest of the last
  // word zero.
  for (uint32_t i = 0; i < (len + 3) / 4; ++i) {
    uint32_t word = 0;
    for (uint32_t b = 0; b < 4 && 4 * i + b < len; ++b) {
      uint8_t c = 4 * i + b < len - 1 ? string[4 * i + b] : 0;
      word |= static_cast<uint32_t>(c) << (8 * b);
    }
    attr[1 + i] = word;
  }
  attr[0] = static_cast<uint32_t>(attr_id) | len << SULTO_TLV_LEN_SHIFT;
  Grow(msg, AttributeBytes(len));
  return SULTO_SUCCESS;
}

SultoStatus sulto_tlv_attr_put_mac_vlan(uint32_t* msg, uint16_t attr_id, const uint8_t* mac,
                                        uint16_t vlan) {
  if (msg == nullptr || mac == nullptr || !Fits(msg, AttributeBytes(6))) {
    return SULTO_ERR_BAD_PARAMETER;
  }
  uint32_t* attr = AttributeEnd(msg);
  attr[0] = static_cast<uint32_t>(attr_id) | 6u << SULTO_TLV_LEN_SHIFT;
  attr[1] = static_cast<uint32_t>(mac[0]) | static_cast<uint32_t>(mac[1]) << 8 |
            static_cast<uint32_t>(mac[2]) << 16 | static_cast<uint32_t>(mac[3]) << 24;
  attr[2] = static_cast<uint32_t>(mac[4]) | static_cast<uint32_t>(mac[5]) << 8 |
            static_cast<uint32_t>(vlan) << 16;
  Grow(msg, AttributeBytes(6));
  return SULTO_SUCCESS;
}

SultoStatus sulto_tlv_attr_put_bool(uint32_t* msg, uint16_t attr_id) {
  if (msg == nullptr || !Fits(msg, AttributeBytes(0))) return SULTO_ERR_BAD_PARAMETER;
  uint32_t* attr = AttributeEnd(msg);
  attr[0] = attr_id;
  Grow(msg, AttributeBytes(0));
  return SULTO_SUCCESS;
}

SultoStatus sulto_tlv_attr_put_value(uint32_t* msg, uint16_t attr_id, uint64_t value,
                                     uint32_t len) {
  if (msg == nullptr) return SULTO_ERR_BAD_PARAMETER;
  if (len != 1 && len != 2 && len != 4 && len != 8) return SULTO_ERR_BAD_PARAMETER;
  if (!Fits(msg, AttributeBytes(len))) return SULTO_ERR_BAD_PARAMETER;
  uint32_t* attr = AttributeEnd(msg);
  if (len == 8) {
    attr[1] = static_cast<uint32_t>(value);
    attr[2] = static_cast<uint32_t>(value >> 32);
  } else if (len == 4) {
    attr[1] = static_cast<uint32_t>(value);
  } else {
    attr[1] = static_cast<uint32_t>(value) & ((1u << (8 * len)) - 1u);
  }
  attr[0] = static_cast<uint32_t>(attr_id) | len << SULTO_TLV_LEN_SHIFT;
  Grow(msg, AttributeBytes(len));
  return SULTO_SUCCESS;
}

SultoStatus sulto_tlv_attr_put_le_struct(uint32_t* msg, uint16_t attr_id, const void* le_struct,
                                         uint32_t len) {
  if (msg == nullptr || le_struct == nullptr) return SULTO_ERR_BAD_PARAMETER;
  if (len == 0 || len % 4 != 0 || len > SULTO_TLV_MAX_LEN) return SULTO_ERR_BAD_PARAMETER;
  if (!Fits(msg, AttributeBytes(len))) return SULTO_ERR_BAD_PARAMETER;
  uint32_t* attr = AttributeEnd(msg);
  memcpy(&attr[1], le_struct, len);
  attr[0] = static_cast<uint32_t>(attr_id) | len << SULTO_TLV_LEN_SHIFT;
  Grow(msg, AttributeBytes(len));
  return SULTO_SUCCESS;
}

uint32_t* sulto_tlv_attr_nest_start(uint32_t* msg, uint16_t attr_id) {
  if (msg == nullptr) return nullptr;
  uint32_t* attr = AttributeEnd(msg);
  attr[0] = attr_id;
  return attr;
}

SultoStatus sulto_tlv_attr_nest_stop(uint32_t* msg) {
  if (msg == nullptr) return SULTO_ERR_BAD_PARAMETER;
  const uint32_t* attr = AttributeEnd(msg);
  uint32_t len = SULTO_TLV_LEN(*attr);
  // An empty nest is not counted: the message ends before it.
  if (len == 0) return SULTO_SUCCESS;
  if (!Fits(msg, len + 4)) return SULTO_ERR_BAD_PARAMETER;
  Grow(msg, len + 4);
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Readers                                                                  */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_tlv_attr_get_null_string(const uint32_t* attr, uint8_t* string) {
  if (attr == nullptr || string == nullptr) return SULTO_ERR_BAD_PARAMETER;
  memcpy(string, &attr[1], SULTO_TLV_LEN(*attr));
  return SULTO_SUCCESS;
}

SultoStatus sulto_tlv_attr_get_mac_vlan(const uint32_t* attr, uint8_t* mac, uint16_t* vlan) {
  if (attr == nullptr || mac == nullptr || vlan == nullptr) return SULTO_ERR_BAD_PARAMETER;
  for (int i = 0; i < 4; ++i) mac[i] = static_cast<uint8_t>(attr[1] >> (8 * i));
  mac[4] = static_cast<uint8_t>(attr[2]);
  mac[5] = static_cast<uint8_t>(attr[2] >> 8);
  *vlan = static_cast<uint16_t>(attr[2] >> 16);
  return SULTO_SUCCESS;
}

SultoStatus sulto_tlv_attr_get_value(const uint32_t* attr, void* value, uint32_t len) {
  if (attr == nullptr || value == nullptr) return SULTO_ERR_BAD_PARAMETER;
  if (SULTO_TLV_LEN(*attr) != len) return SULTO_ERR_BAD_PARAMETER;
  if (len == 8) {
    uint64_t v = static_cast<uint64_t>(attr[2]) << 32 | attr[1];
    memcpy(value, &v, 8);
  } else if (len == 4) {
    memcpy(value, &attr[1], 4);
  } else if (len == 2) {
    uint16_t v = static_cast<uint16_t>(attr[1]);
    memcpy(value, &v, 2);
  } else {
    *static_cast<uint8_t*>(value) = static_cast<uint8_t>(attr[1]);
  }
  return SULTO_SUCCESS;
}

SultoStatus sulto_tlv_attr_get_le_struct(const uint32_t* attr, void* le_struct, uint32_t len) {
  if (attr == nullptr || le_struct == nullptr) return SULTO_ERR_BAD_PARAMETER;
  if (SULTO_TLV_LEN(*attr) != len) return SULTO_ERR_BAD_PARAMETER;
  memcpy(le_struct, &attr[1], len / 4 * 4);
  return SULTO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Checks and dispatch                                                      */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_tlv_attr_validate(const uint32_t* attr, const SultoTlvAttr* tlv_attr) {
  if (attr == nullptr || tlv_attr == nullptr) return SULTO_ERR_BAD_PARAMETER;
  if ((*attr & SULTO_TLV_FLAGS_MSG) != 0) return SULTO_ERR_BAD_PARAMETER;
  uint32_t id = SULTO_TLV_ID(*attr);
  while (tlv_attr->id < id) ++tlv_attr;
  if (tlv_attr->id != id) return SULTO_NOT_SUPPORTED;

  uint32_t len = SULTO_TLV_LEN(*attr);
  const uint8_t* payload = reinterpret_cast<const uint8_t*>(&attr[1]);
  bool ok = false;
  switch (tlv_attr->type) {
    case SULTO_TLV_NULL_STRING:
      ok = len >= 1 && len <= tlv_attr->max_len && payload[len - 1] == 0;
      break;
    case SULTO_TLV_MAC_ADDR:
      ok = len == 6;
      break;
    case SULTO_TLV_BOOL:
      ok = len == 0;
      break;
    case SULTO_TLV_UNSIGNED:
    case SULTO_TLV_SIGNED:
      ok = len == tlv_attr->max_len;
      break;
    case SULTO_TLV_LE_STRUCT:
      ok = len % 4 == 0 && len == tlv_attr->max_len;
      break;
    case SULTO_TLV_NESTED:
      ok = len % 4 == 0;
      break;
    default:
      break;
  }
  return ok ? SULTO_SUCCESS : SULTO_ERR_BAD_PARAMETER;
}

SultoStatus sulto_tlv_attr_parse(const uint32_t* attr, SultoTlvResults* results,
                                 const SultoTlvAttr* tlv_attr) {
  if (attr == nullptr || results == nullptr) return SULTO_ERR_BAD_PARAMETER;
  memset(results, 0, sizeof(*results));
  uint32_t len = SULTO_TLV_LEN(*attr);
  if (len == 0) return SULTO_SUCCESS;
  if (tlv_attr == nullptr) {
    results->attr[0] = attr;
    return SULTO_SUCCESS;
  }

  uint32_t offset = 0;
  while (offset < len) {
    // The header word lies within the container: offset < len.
    const uint32_t* next = attr + 1 + offset / 4;
    uint32_t id = SULTO_TLV_ID(*next);
    if (id >= SULTO_TLV_RESULTS_MAX) return SULTO_NOT_SUPPORTED;
    // The whole attribute must lie within the container before any of its
    // payload is looked at.
    uint32_t size = 4 * SULTO_TLV_DWORD_LEN(*next);
    if (size > len - offset) return SULTO_ERR_BAD_PARAMETER;
    SultoStatus err = sulto_tlv_attr_validate(next, tlv_attr);
    if (err == SULTO_SUCCESS) {
      results->attr[id] = next;
    } else if (err != SULTO_NOT_SUPPORTED) {
      return err;
    }
    offset += size;
  }
  return offset == len ? SULTO_SUCCESS : SULTO_ERR_BAD_PARAMETER;
}

SultoStatus sulto_tlv_msg_parse(SultoHw* hw, const uint32_t* msg, SultoMailbox* mbx,
                                const SultoMsgData* data) {
  if (msg == nullptr || data == nullptr) return SULTO_ERR_BAD_PARAMETER;
  if ((*msg & SULTO_TLV_FLAGS_MSG) == 0) return SULTO_ERR_BAD_PARAMETER;
  uint32_t id = SULTO_TLV_ID(*msg);
  while (data->id < id) ++data;
  if (data->id != id) {
    while (data->id != SULTO_TLV_TABLE_END) ++data;
  }

  SultoTlvResults results;
  SultoStatus err = sulto_tlv_attr_parse(msg, &results, data->attr);
  if (err < 0) return err;
  // A handler without an attribute table gets the message itself, also
  // when it has no body.
  if (data->attr == nullptr) results.attr[0] = msg;
  return data->func(hw, &results, mbx);
}

namespace {

bool AttributeTableValid(const SultoTlvAttr* attr) {
  if (attr == nullptr) return true;
  uint32_t previous = 0;
  bool first = true;
  for (; attr->id != SULTO_TLV_TABLE_END; ++attr) {
    if (attr->id >= SULTO_TLV_RESULTS_MAX) return false;
    if (!first && attr->id <= previous) return false;
    previous = attr->id;
    first = false;
  }
  return true;
}

}  // namespace

SultoStatus sulto_mbx_validate_handlers(const SultoMsgData* data) {
  if (data == nullptr) return SULTO_SUCCESS;
  uint32_t previous = 0;
  bool first = true;
  for (; data->id != SULTO_TLV_TABLE_END; ++data) {
    if (data->func == nullptr || !AttributeTableValid(data->attr)) return SULTO_ERR_BAD_PARAMETER;
    if (!first && data->id <= previous) return SULTO_ERR_BAD_PARAMETER;
    previous = data->id;
    first = false;
  }
  return data->func != nullptr ? SULTO_SUCCESS : SULTO_ERR_BAD_PARAMETER;
}

SultoStatus sulto_tlv_msg_error(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  (void)hw;
  (void)mbx;
  const uint32_t* msg = results != nullptr ? results->attr[0] : nullptr;
  if (msg != nullptr) {
    VekMaskedDebugPrint(SULTO_DEBUG_HW, "%s: Unknown message ID %u\n", "sulto_tlv_msg_error",
                        static_cast<unsigned>(SULTO_TLV_ID(*msg)));
  } else {
    VekMaskedDebugPrint(SULTO_DEBUG_HW, "%s: Unknown message\n", "sulto_tlv_msg_error");
  }
  return SULTO_NOT_SUPPORTED;
}

/* ------------------------------------------------------------------------ */
/* Self-test message                                                        */
/* ------------------------------------------------------------------------ */

// best-effort: the self-test message takes what fits, and the receiver's
// check of every attribute finds one that did not; the puts below are not
// looked at.
void sulto_tlv_msg_test_generate_data(uint32_t* msg, uint32_t attr_flags) {
  if (attr_flags & 0x2) {
    (void)sulto_tlv_attr_put_null_string(msg, SULTO_TEST_MSG_STRING,
                                         reinterpret_cast<const uint8_t*>(sulto_test_str));
  }
  if (attr_flags & 0x4) {
    (void)sulto_tlv_attr_put_mac_vlan(msg, SULTO_TEST_MSG_MAC_ADDR, sulto_test_mac,
                                      sulto_test_vlan);
  }
  if (attr_flags & 0x8) (void)sulto_tlv_attr_put_value(msg, SULTO_TEST_MSG_U8, sulto_test_u8, 1);
  if (attr_flags & 0x10) (void)sulto_tlv_attr_put_value(msg, SULTO_TEST_MSG_U16, sulto_test_u16, 2);
  if (attr_flags & 0x20) (void)sulto_tlv_attr_put_value(msg, SULTO_TEST_MSG_U32, sulto_test_u32, 4);
  if (attr_flags & 0x40) (void)sulto_tlv_attr_put_value(msg, SULTO_TEST_MSG_U64, sulto_test_u64, 8);
  if (attr_flags & 0x80) {
    (void)sulto_tlv_attr_put_value(msg, SULTO_TEST_MSG_S8, static_cast<uint64_t>(sulto_test_s8), 1);
  }
  if (attr_flags & 0x100) {
    (void)sulto_tlv_attr_put_value(msg, SULTO_TEST_MSG_S16, static_cast<uint64_t>(sulto_test_s16),
                                   2);
  }
  if (attr_flags & 0x200) {
    (void)sulto_tlv_attr_put_value(msg, SULTO_TEST_MSG_S32, static_cast<uint64_t>(sulto_test_s32),
                                   4);
  }
  if (attr_flags & 0x400) {
    (void)sulto_tlv_attr_put_value(msg, SULTO_TEST_MSG_S64, static_cast<uint64_t>(sulto_test_s64),
                                   8);
  }
  if (attr_flags & 0x800) {
    (void)sulto_tlv_attr_put_le_struct(msg, SULTO_TEST_MSG_LE_STRUCT, sulto_test_le,
                                       sizeof(sulto_test_le));
  }
  if ((attr_flags >> 12) != 0) {
    uint32_t* nest = sulto_tlv_attr_nest_start(msg, SULTO_TEST_MSG_NESTED);
    sulto_tlv_msg_test_generate_data(nest, attr_flags >> 12);
    (void)sulto_tlv_attr_nest_stop(msg);
  }
}

void sulto_tlv_msg_test_create(uint32_t* msg, uint32_t attr_flags) {
  if (sulto_tlv_msg_init(msg, SULTO_VF_MSG_TEST) != SULTO_SUCCESS) return;
  sulto_tlv_msg_test_generate_data(msg, attr_flags);
}

namespace {

// Every present slot against the self-test data: 0, the first read error,
// or SULTO_ERR_BAD_VALUE at the first mismatch.
SultoStatus CheckTestSlots(const SultoTlvResults& results) {
  SultoStatus err = SULTO_SUCCESS;
  const uint32_t* const* attr = results.attr;
  if (attr[SULTO_TEST_MSG_STRING] != nullptr) {
    uint8_t text[SULTO_TLV_MAX_LEN + 1] = {};
    err = sulto_tlv_attr_get_null_string(attr[SULTO_TEST_MSG_STRING], text);
    if (err != SULTO_SUCCESS) return err;
    if (memcmp(text, sulto_test_str, sizeof(sulto_test_str)) != 0) return SULTO_ERR_BAD_VALUE;
  }
  if (attr[SULTO_TEST_MSG_MAC_ADDR] != nullptr) {
    uint8_t mac[6];
    uint16_t vlan = 0;
    err = sulto_tlv_attr_get_mac_vlan(attr[SULTO_TEST_MSG_MAC_ADDR], mac, &vlan);
    if (err != SULTO_SUCCESS) return err;
    if (memcmp(mac, sulto_test_mac, 6) != 0 || vlan != sulto_test_vlan) return SULTO_ERR_BAD_VALUE;
  }

  struct ValueCheck {
    uint32_t id;
    uint32_t len;
    uint64_t expected;
  };
  const ValueCheck values[] = {
      {SULTO_TEST_MSG_U8, 1, sulto_test_u8},
      {SULTO_TEST_MSG_U16, 2, sulto_test_u16},
      {SULTO_TEST_MSG_U32, 4, sulto_test_u32},
      {SULTO_TEST_MSG_U64, 8, sulto_test_u64},
      {SULTO_TEST_MSG_S8, 1, static_cast<uint8_t>(sulto_test_s8)},
      {SULTO_TEST_MSG_S16, 2, static_cast<uint16_t>(sulto_test_s16)},
      {SULTO_TEST_MSG_S32, 4, static_cast<uint32_t>(sulto_test_s32)},
      {SULTO_TEST_MSG_S64, 8, static_cast<uint64_t>(sulto_test_s64)},
  };
  for (const ValueCheck& check : values) {
    if (attr[check.id] == nullptr) continue;
    uint64_t value = 0;
    err = sulto_tlv_attr_get_value(attr[check.id], &value, check.len);
    if (err != SULTO_SUCCESS) return err;
    if (value != check.expected) return SULTO_ERR_BAD_VALUE;
  }
  if (attr[SULTO_TEST_MSG_LE_STRUCT] != nullptr) {
    uint32_t le[2] = {};
    err = sulto_tlv_attr_get_le_struct(attr[SULTO_TEST_MSG_LE_STRUCT], le, sizeof(le));
    if (err != SULTO_SUCCESS) return err;
    if (memcmp(le, sulto_test_le, sizeof(le)) != 0) return SULTO_ERR_BAD_VALUE;
  }
  return SULTO_SUCCESS;
}

}  // namespace

SultoStatus sulto_tlv_msg_test(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx) {
  if (results == nullptr) return SULTO_ERR_BAD_PARAMETER;
  // An answer carries the peer's result.
  if (results->attr[SULTO_TEST_MSG_RESULT] != nullptr) {
    int32_t result = 0;
    SultoStatus err = sulto_tlv_attr_get_value(results->attr[SULTO_TEST_MSG_RESULT], &result, 4);
    if (err == SULTO_SUCCESS && mbx != nullptr) mbx->test_result = result;
    return err;
  }

  SultoStatus err = SULTO_SUCCESS;
  SultoTlvResults nested;
  const SultoTlvResults* set = results;
  while (true) {
    err = CheckTestSlots(*set);
    if (err != SULTO_SUCCESS || set->attr[SULTO_TEST_MSG_NESTED] == nullptr) break;
    err = sulto_tlv_attr_parse(set->attr[SULTO_TEST_MSG_NESTED], &nested, sulto_tlv_msg_test_attr);
    if (err != SULTO_SUCCESS) break;
    set = &nested;
  }

  uint32_t reply[3];
  SultoStatus built = sulto_tlv_msg_init(reply, SULTO_VF_MSG_TEST);
  if (built == SULTO_SUCCESS) {
    built = sulto_tlv_attr_put_value(reply, SULTO_TEST_MSG_RESULT, static_cast<uint32_t>(err), 4);
  }
  if (built != SULTO_SUCCESS) return built;
  if (mbx == nullptr || mbx->ops.enqueue_tx == nullptr) return SULTO_ERR_BAD_PARAMETER;
  return mbx->ops.enqueue_tx(hw, mbx, reply);
}
