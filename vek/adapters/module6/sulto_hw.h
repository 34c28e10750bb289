// The Sulto hardware layer: the structure the switch host interface's code
// works on, its operation tables, status codes, the mailbox to the switch
// manager and between physical and virtual functions, TLV messages, and the
// queue records of test traffic.
//
// The layer reaches registers only through the adapter handle it keeps
// (_VekReadMacReg and VekWriteMacRegister32), with the module's register
// numbers: first-window word indexes, or 0x80000000 plus a second-window
// word index.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek/src/adapter/adapter_interface.h"

/* ------------------------------------------------------------------------ */
/* Status codes                                                             */
/* ------------------------------------------------------------------------ */

typedef int32_t SultoStatus VEK_MUST_CHECK_TYPE;

#define SULTO_SUCCESS 0
#define SULTO_ERR_UNSUPPORTED_DEVICE (-1)
#define SULTO_ERR_BAD_PARAMETER (-2)
#define SULTO_ERR_NO_QUEUES (-3)
#define SULTO_ERR_QUEUES_BUSY (-4)
#define SULTO_ERR_RESET_NEEDED (-5)
#define SULTO_ERR_DMA_BUSY (-6)
#define SULTO_ERR_RESET_FAILED (-7)
#define SULTO_ERR_BAD_MAC_ADDRESS (-8)
#define SULTO_ERR_BAD_VALUE (-9)
// An operation or attribute the tables do not provide.
#define SULTO_NOT_SUPPORTED 0x7FFFFFFF

// The mailbox's own codes.
#define SULTO_MBX_ERR_NOT_OPEN (-511)
#define SULTO_MBX_ERR_FULL (-509)
#define SULTO_MBX_ERR_BAD_TAIL (-507)
#define SULTO_MBX_ERR_BAD_HEAD (-506)
#define SULTO_MBX_ERR_BAD_VERSION (-504)
#define SULTO_MBX_ERR_BAD_TYPE (-503)
#define SULTO_MBX_ERR_BAD_SIZE (-501)
#define SULTO_MBX_ERR_BUSY (-500)
#define SULTO_MBX_ERR_RESERVED_BITS (-498)
#define SULTO_MBX_ERR_BAD_CRC (-497)

/* ------------------------------------------------------------------------ */
/* Identity                                                                 */
/* ------------------------------------------------------------------------ */

// The hardware code's MAC types (the device ids are listed in
// sulto_devices.def).
#define SULTO_MAC_NONE 0u
#define SULTO_MAC_PF 1u
#define SULTO_MAC_VF 2u

#define SULTO_MAX_QUEUES 128
#define SULTO_PF_QUEUES 256
#define SULTO_MAX_VFS 64

/* ------------------------------------------------------------------------ */
/* Records                                                                  */
/* ------------------------------------------------------------------------ */

struct SultoHw;
struct SultoMailbox;

// One accumulated counter: the count, the low 32 bits of the raw counter at
// the last reading, and the high word of that base (48-bit counters) or the
// queue's owner binding (a queue's packet counters).
struct SultoHwStat {
  uint64_t count;
  uint32_t base;
  uint32_t high;
};

// A queue's counters; its transmit binding is the high word of tx_packets,
// its receive binding that of rx_packets.
struct SultoQueueStats {
  SultoHwStat tx_bytes;
  SultoHwStat tx_packets;
  SultoHwStat rx_bytes;
  SultoHwStat rx_packets;
  SultoHwStat rx_drops;
};

#define SULTO_GLOBAL_STATS 8

struct SultoHwStats {
  SultoHwStat global[SULTO_GLOBAL_STATS];  // registers 0x3800-0x3807 in order
  SultoQueueStats q[SULTO_MAX_QUEUES];
};

// The switch manager's last error record (28 bytes).
struct SultoSmError {
  int32_t status;
  uint32_t pair[3][2];
};

// A glort (logical-port) decoder's configuration.
struct SultoDglortCfg {
  uint16_t glort;
  uint16_t queue_base;
  uint8_t vsi_base;
  uint8_t index;
  uint8_t rss_len;
  uint8_t pc_len;
  uint8_t vsi_len;
  uint8_t queue_len;
  uint8_t shared_len;
  uint8_t inner_rss;
};

// A fault read from one of the fault blocks.
struct SultoFault {
  uint64_t address;
  uint32_t spec_info;
  uint8_t type;
  uint8_t func;  // 0 the PF, else the VF number + 1
};

/* ------------------------------------------------------------------------ */
/* Operation tables                                                         */
/* ------------------------------------------------------------------------ */

struct SultoVfInfo;

struct SultoMacOps {
  SultoStatus (*reset_hw)(SultoHw* hw);
  SultoStatus (*init_hw)(SultoHw* hw);
  SultoStatus (*start_hw)(SultoHw* hw);
  SultoStatus (*stop_hw)(SultoHw* hw);
  SultoStatus (*get_bus_info)(SultoHw* hw);
  SultoStatus (*get_host_state)(SultoHw* hw, bool* host_ready);
  SultoStatus (*request_lport_map)(SultoHw* hw);
  bool (*is_slot_appropriate)(SultoHw* hw);
  SultoStatus (*update_vlan)(SultoHw* hw, uint32_t vid, uint8_t vsi, bool set);
  SultoStatus (*read_mac_addr)(SultoHw* hw);
  SultoStatus (*update_uc_addr)(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                bool add, uint8_t flags);
  SultoStatus (*update_mc_addr)(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                bool add);
  SultoStatus (*update_xcast_mode)(SultoHw* hw, uint16_t glort, uint8_t mode);
  SultoStatus (*update_int_moderator)(SultoHw* hw);
  SultoStatus (*update_lport_state)(SultoHw* hw, uint16_t glort, uint16_t count, bool enable);
  void (*update_hw_stats)(SultoHw* hw, SultoHwStats* stats);
  void (*rebind_hw_stats)(SultoHw* hw, SultoHwStats* stats);
  SultoStatus (*configure_dglort_map)(SultoHw* hw, SultoDglortCfg* cfg);
  void (*set_dma_mask)(SultoHw* hw, uint64_t mask);
  SultoStatus (*get_fault)(SultoHw* hw, uint32_t type, SultoFault* fault);
};

// Filled only for a physical function.
struct SultoIovOps {
  SultoStatus (*assign_resources)(SultoHw* hw, uint16_t vfs, uint16_t pools);
  SultoStatus (*configure_tc)(SultoHw* hw, uint16_t vf, uint32_t rate);
  SultoStatus (*assign_int_moderator)(SultoHw* hw, uint16_t vf);
  SultoStatus (*assign_default_mac_vlan)(SultoHw* hw, SultoVfInfo* vf);
  SultoStatus (*reset_resources)(SultoHw* hw, SultoVfInfo* vf);
  SultoStatus (*set_lport)(SultoHw* hw, SultoVfInfo* vf, uint16_t index, uint8_t flags);
  SultoStatus (*reset_lport)(SultoHw* hw, SultoVfInfo* vf);
  SultoStatus (*update_stats)(SultoHw* hw, SultoQueueStats* q, uint16_t vf);
};

/* ------------------------------------------------------------------------ */
/* TLV messages                                                             */
/* ------------------------------------------------------------------------ */

// One header word, of a message or of an attribute: id in bits 0-15, the
// message flag in bit 16, the length in bytes of what follows in bits 20-31.
#define SULTO_TLV_ID_MASK 0xFFFFu
#define SULTO_TLV_FLAGS_MSG 0x10000u
#define SULTO_TLV_LEN_SHIFT 20
#define SULTO_TLV_LEN(header) ((uint32_t)(header) >> SULTO_TLV_LEN_SHIFT)
#define SULTO_TLV_ID(header) ((uint32_t)(header)&SULTO_TLV_ID_MASK)
// Words of a message or an attribute, header included.
#define SULTO_TLV_DWORD_LEN(header) (1u + ((SULTO_TLV_LEN(header) + 3u) >> 2))
#define SULTO_TLV_MAX_LEN 0xFFFu

#define SULTO_TLV_RESULTS_MAX 32

// The attributes of a received message, by attribute id; empty where absent.
// With no attribute table, slot 0 points at the whole message.
struct SultoTlvResults {
  const uint32_t* attr[SULTO_TLV_RESULTS_MAX];
};

// Attribute types of the attribute tables.
#define SULTO_TLV_NULL_STRING 0u
#define SULTO_TLV_MAC_ADDR 1u
#define SULTO_TLV_BOOL 2u
#define SULTO_TLV_UNSIGNED 3u
#define SULTO_TLV_SIGNED 4u
#define SULTO_TLV_LE_STRUCT 5u
#define SULTO_TLV_NESTED 6u
#define SULTO_TLV_TYPE_MAX 6u

#define SULTO_TLV_TABLE_END 0xFFFFFFFFu

// A row of an attribute table (ascending ids, closed by SULTO_TLV_TABLE_END).
struct SultoTlvAttr {
  uint32_t id;
  uint32_t type;
  uint16_t max_len;
};

typedef SultoStatus (*SultoMsgHandler)(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);

// A row of a message-handler table (ascending ids, closed by a
// SULTO_TLV_TABLE_END row whose handler is the default one).
struct SultoMsgData {
  uint32_t id;
  const SultoTlvAttr* attr;
  SultoMsgHandler func;
};

// Message ids.
#define SULTO_VF_MSG_TEST 0u
#define SULTO_VF_MSG_MSIX 1u
#define SULTO_VF_MSG_MAC_VLAN 2u
#define SULTO_VF_MSG_LPORT_STATE 3u
#define SULTO_SM_MSG_XCAST_MODE 0x1u
#define SULTO_SM_MSG_MAC_UPDATE 0x2u
#define SULTO_SM_MSG_LPORT_MAP 0x100u
#define SULTO_SM_MSG_LPORT_UP 0x200u
#define SULTO_SM_MSG_LPORT_DOWN 0x201u
#define SULTO_SM_MSG_UPDATE_PVID 0x400u

// Attribute ids of the messages.
#define SULTO_MAC_VLAN_MSG_VLAN 0u
#define SULTO_MAC_VLAN_MSG_ACK 1u
#define SULTO_MAC_VLAN_MSG_MAC 2u
#define SULTO_MAC_VLAN_MSG_DEFAULT_MAC 3u
#define SULTO_MAC_VLAN_MSG_MULTICAST 4u
#define SULTO_LPORT_STATE_MSG_DISABLE 0u
#define SULTO_LPORT_STATE_MSG_XCAST_MODE 1u
#define SULTO_LPORT_STATE_MSG_READY 2u
#define SULTO_LPORT_MAP_MSG_ERR 0u
#define SULTO_LPORT_MAP_MSG_MAP 1u
#define SULTO_XCAST_MODE_MSG_MODE 2u
#define SULTO_MAC_UPDATE_MSG_RECORD 3u
#define SULTO_LPORT_UPDOWN_MSG_PORTS 12u
#define SULTO_UPDATE_PVID_MSG_PVID 13u
#define SULTO_ERR_MSG_ERR 0u

// Attribute ids of the self-test message.
#define SULTO_TEST_MSG_STRING 1u
#define SULTO_TEST_MSG_MAC_ADDR 2u
#define SULTO_TEST_MSG_U8 3u
#define SULTO_TEST_MSG_U16 4u
#define SULTO_TEST_MSG_U32 5u
#define SULTO_TEST_MSG_U64 6u
#define SULTO_TEST_MSG_S8 7u
#define SULTO_TEST_MSG_S16 8u
#define SULTO_TEST_MSG_S32 9u
#define SULTO_TEST_MSG_S64 10u
#define SULTO_TEST_MSG_LE_STRUCT 11u
#define SULTO_TEST_MSG_NESTED 12u
#define SULTO_TEST_MSG_RESULT 13u

/* ------------------------------------------------------------------------ */
/* Mailbox                                                                  */
/* ------------------------------------------------------------------------ */

// A ring of 32-bit words with free-running 16-bit head and tail.
struct SultoFifo {
  uint32_t* buffer;
  uint16_t head;
  uint16_t tail;
  uint16_t size;  // a power of two
};

struct SultoMbxOps {
  SultoStatus (*connect)(SultoHw* hw, SultoMailbox* mbx);
  void (*disconnect)(SultoHw* hw, SultoMailbox* mbx);
  bool (*rx_ready)(SultoMailbox* mbx);
  bool (*tx_ready)(SultoMailbox* mbx, uint16_t words);
  bool (*tx_complete)(SultoMailbox* mbx);
  SultoStatus (*enqueue_tx)(SultoHw* hw, SultoMailbox* mbx, const uint32_t* msg);
  SultoStatus (*process)(SultoHw* hw, SultoMailbox* mbx);
  SultoStatus (*register_handlers)(SultoMailbox* mbx, const SultoMsgData* handlers);
};

enum SultoMbxState : uint32_t {
  SULTO_STATE_CLOSED = 0,
  SULTO_STATE_CONNECT = 1,
  SULTO_STATE_OPEN = 2,
  SULTO_STATE_DISCONNECT = 3,
};

#define SULTO_MBX_RX_WORDS 128u
#define SULTO_MBX_TX_WORDS 512u
#define SULTO_MBX_STORAGE_WORDS (SULTO_MBX_TX_WORDS + SULTO_MBX_RX_WORDS)
#define SULTO_MBX_INIT_RETRIES 2000u
#define SULTO_MBX_RETRY_DELAY_US 500u
#define SULTO_MBX_DISCONNECT_TIMEOUT_US 500
#define SULTO_MBX_POLL_DELAY_US 19u

// Register placement of the mailboxes.
#define SULTO_SM_MBX_CTRL 0x18842u
#define SULTO_SM_MBX_MEM 0x18600u  // own half; the switch manager's at 0x18400
#define SULTO_SM_MBX_MEM_LEN 512u
#define SULTO_PFVF_MBX_CTRL(vf) (0x18800u + (vf))
#define SULTO_PFVF_MBX_MEM(vf) (0x18000u + 16u * (vf))
#define SULTO_VFPF_MBX_CTRL 0x10u
#define SULTO_VFPF_MBX_MEM 0x28u
#define SULTO_PFVF_MBX_MEM_LEN 8u

// Control-register bits.
#define SULTO_MBX_CTRL_REQ 0x2u
#define SULTO_MBX_CTRL_DISCONNECT 0x4u
#define SULTO_MBX_CTRL_PEER_DISCONNECT 0x8u
#define SULTO_MBX_CTRL_ACK_READ 0x18u
#define SULTO_MBX_CTRL_CONNECT 0x38u
#define SULTO_MBX_CTRL_CLOSE 0x42u
#define SULTO_MBX_CTRL_ALT_REQ 0x100u

// The PF-VF header: type in bits 0-3 (data 0x8, connect 0xC, disconnect
// 0xD, error 0xE), the sender's tail in bits 4-7 and head in bits 8-11,
// bits 12-15 reserved, bits 16-31 the CRC-16, the receive size - 1 (connect)
// or the error code (error).
#define SULTO_MBX_HDR_TYPE_DATA 0x8u
#define SULTO_MBX_HDR_TYPE_CONNECT 0xCu
#define SULTO_MBX_HDR_TYPE_DISCONNECT 0xDu
#define SULTO_MBX_HDR_TYPE_ERROR 0xEu
#define SULTO_MBX_HDR_TYPE(h) ((uint32_t)(h)&0xFu)
#define SULTO_MBX_HDR_TAIL(h) (((uint32_t)(h) >> 4) & 0xFu)
#define SULTO_MBX_HDR_HEAD(h) (((uint32_t)(h) >> 8) & 0xFu)
#define SULTO_MBX_HDR_RSVD(h) (((uint32_t)(h) >> 12) & 0xFu)
#define SULTO_MBX_HDR_UPPER(h) ((uint32_t)(h) >> 16)
#define SULTO_MBX_HDR(type, tail, head, upper)                                      \
  ((uint32_t)(type) | ((uint32_t)(tail)&0xFu) << 4 | ((uint32_t)(head)&0xFu) << 8 | \
   ((uint32_t)(upper)&0xFFFFu) << 16)

// The switch-manager header: the sender's tail in bits 0-11, the version in
// bits 12-15 (0 reset, 1 version 1), the sender's head in bits 16-27, and an
// error mark in bits 28-31.
#define SULTO_SM_HDR_TAIL(h) ((uint32_t)(h)&0xFFFu)
#define SULTO_SM_HDR_VERSION(h) (((uint32_t)(h) >> 12) & 0xFu)
#define SULTO_SM_HDR_HEAD(h) (((uint32_t)(h) >> 16) & 0xFFFu)
#define SULTO_SM_HDR_ERROR(h) ((uint32_t)(h) >> 28)
#define SULTO_SM_HDR(tail, version, head, error)                  \
  (((uint32_t)(tail)&0xFFFu) | ((uint32_t)(version)&0xFu) << 12 | \
   ((uint32_t)(head)&0xFFFu) << 16 | ((uint32_t)(error)&0xFu) << 28)
#define SULTO_SM_VERSION 1u
#define SULTO_SM_SLOTS 511u  // slot numbers the switch-manager headers carry: 1-511

struct SultoMailbox {
  SultoMbxOps ops;
  const SultoMsgData* handlers;
  SultoFifo rx;
  SultoFifo tx;
  uint32_t retry_count;
  uint32_t retry_delay_us;
  uint32_t ctrl_reg;
  uint32_t mem_reg;  // slot 0 of the own half; the peer's is mem_reg ^ mem_len
  uint32_t ctrl_bits;
  uint32_t header;
  uint16_t max_size;
  uint16_t mem_len;
  uint16_t tail;
  uint16_t tail_len;
  uint16_t pulled;
  uint16_t head;
  uint16_t head_len;
  uint16_t pushed;
  uint16_t local;   // PF-VF: CRC of what the peer acknowledged; switch manager: own version
  uint16_t remote;  // PF-VF: CRC of what was received; switch manager: version sent
  uint32_t state;   // SultoMbxState
  int32_t test_result;
  uint64_t tx_busy;
  uint64_t tx_dropped;
  uint64_t tx_messages;
  uint64_t tx_words;
  uint64_t tx_mem_pulled;
  uint64_t rx_messages;
  uint64_t rx_words;
  uint64_t rx_mem_pushed;
  uint64_t rx_parse_errors;
  uint32_t storage[SULTO_MBX_STORAGE_WORDS];
};

/* ------------------------------------------------------------------------ */
/* Virtual functions                                                        */
/* ------------------------------------------------------------------------ */

// A VF as its PF keeps it. mode_flags bits 0-3: the xcast modes 0-3 the VF
// may use; bits 4-7: the enabled mode as 0x10 << mode (the VF is enabled
// while any is set).
struct SultoVfInfo {
  SultoMailbox mailbox;  // the PF side of the VF's mailbox
  uint32_t rate_limit;   // Mb/s
  uint16_t glort;
  uint16_t switch_vlan;
  uint16_t port_vlan;  // 0: none
  uint8_t mac_addr[6];
  uint8_t vsi;
  uint8_t vf_index;
  uint8_t mode_flags;
};

#define SULTO_VF_FLAG_CAPABLE_MASK 0x0Fu
#define SULTO_VF_FLAG_ENABLED_MASK 0xF0u
#define SULTO_VF_FLAG_MULTI_CAPABLE 0x08u

// The 12-byte MAC update record sent to the switch manager.
struct SultoMacUpdate {
  uint32_t mac_lower;  // MAC bytes 2, 3, 4, 5 from bit 31 down
  uint16_t mac_upper;  // bytes 0, 1 (byte 0 high)
  uint16_t vlan;
  uint16_t glort;
  uint8_t flags;
  uint8_t action;  // 1 remove, 0 add
};

/* ------------------------------------------------------------------------ */
/* The hardware structure                                                   */
/* ------------------------------------------------------------------------ */

struct SultoHw {
  uint8_t* register_base;  // the first register window
  AdapterStructure* adapter;
  SultoMacOps mac_ops;
  uint32_t mac_type;  // SULTO_MAC_...
  uint8_t current_mac[6];
  uint8_t permanent_mac[6];
  uint16_t default_vlan;
  uint16_t msix_vector_count;
  uint16_t queue_count;
  uint8_t vlan_forced;
  uint8_t host_state_pending;  // the host state must still be checked
  uint8_t transmit_ready;      // set by start, cleared by queue disabling
  uint32_t dglort_map;         // bits 0-15 first port, 16-31 mask; 0xFFFF none
  uint8_t interrupt_scale;
  uint64_t forced_resets;
  // The current PCI Express link (MT/s, lanes, payload code 1-3) and its
  // capability.
  uint32_t bus_speed;
  uint32_t bus_width;
  uint32_t bus_payload;
  uint32_t bus_speed_cap;
  uint32_t bus_width_cap;
  uint32_t bus_payload_cap;
  SultoIovOps iov_ops;
  uint16_t vf_capacity;
  uint16_t vf_count;
  uint16_t pool_count;
  SultoMailbox mailbox;  // switch manager (PF) or the PF (VF)
  SultoSmError sm_error;
  uint16_t device_id;
  uint16_t vendor_id;
  uint16_t subsystem_device_id;
  uint16_t subsystem_vendor_id;
  uint8_t revision_id;
  uint8_t alt_mode;  // register 0x1886A read non-zero
};

#define SULTO_DGLORT_MAP_NONE 0xFFFFu

/* ------------------------------------------------------------------------ */
/* Test traffic queues                                                      */
/* ------------------------------------------------------------------------ */

#define SULTO_TX_DESC_SIZE 16u
#define SULTO_RX_DESC_SIZE 32u
#define SULTO_TX_SLOT_NONE 0xFFFFFFFFu

struct SultoTxQueue {
  uint64_t ring_phys;
  void* ring;  // desc_count 16-byte descriptors in DMA memory
  uint8_t* shadow;
  uint32_t desc_count;  // a multiple of 8
  uint32_t spare_index;
  uint32_t next_index;
  uint32_t free_count;
  uint32_t head_reg;
  uint32_t tail_reg;
  uint32_t* buffer_slots;  // pool buffer per descriptor, SULTO_TX_SLOT_NONE for none
  uint64_t head_wb_phys;
  void* head_wb;  // 4-byte head write-back word in DMA memory
};

struct SultoRxQueue {
  uint64_t ring_phys;
  void* ring;       // desc_count 32-byte descriptors in DMA memory
  uint8_t* shadow;  // each descriptor as it was handed back
  uint32_t desc_count;
  uint32_t next_index;
  uint32_t ready_count;
  uint64_t* buffer_phys;
  void** buffers;  // DMA memory, one per descriptor
  uint32_t buffer_count;
  uint32_t head_reg;
  uint32_t tail_reg;
  uint32_t desc_type;  // 1 once set up
};

/* ------------------------------------------------------------------------ */
/* Register access and traces                                               */
/* ------------------------------------------------------------------------ */

static inline uint32_t sulto_read_reg(SultoHw* hw, uint32_t reg) {
  return _VekReadMacReg(hw->adapter, reg);
}

static inline void sulto_write_reg(SultoHw* hw, uint32_t reg, uint32_t value) {
  // best-effort: the hardware layer's writes have no status; the reads
  // after them show an endpoint that did not take them
  (void)_VekModuleWriteMacRegister32(hw->adapter, reg, value);
}

#define SULTO_DEBUG_ENTRY VEK_DEBUG_ENTRY
#define SULTO_DEBUG_HW VEK_DEBUG_HW_CODE
#define SULTO_TRACE_ENTRY() VekMaskedDebugPrint(SULTO_DEBUG_ENTRY, "Entering %s\n", __func__)

/* ------------------------------------------------------------------------ */
/* Register offsets and bits                                                */
/* ------------------------------------------------------------------------ */

// PCI configuration registers the common layer reads
#define SULTO_PCI_DEVICE_CAPABILITIES 0x74u
#define SULTO_PCI_DEVICE_CONTROL 0x78u
#define SULTO_PCI_LINK_CAPABILITIES 0x7Cu
#define SULTO_PCI_LINK_STATUS 0x82u
#define SULTO_PCI_MSIX_CONTROL 0xB2u
#define SULTO_PCI_VPD_FLAG 0x80000000u
#define SULTO_SRIOV_CONTROL 0x08u  // in the SR-IOV capability (extended configuration)

// Switch and port registers
#define SULTO_ALT_MODE 0x1886Au
#define SULTO_BINDING_VALID 0x80000000u
#define SULTO_LOOPBACK 1u
#define SULTO_LOOPBACK_SWITCH_ENABLE (1u << 2)
#define SULTO_VLAN_TABLE 0x14000u
#define SULTO_RSS_REDIRECTION_TABLE 0x1000u
#define SULTO_RSS_KEY 0x800u
#define SULTO_RSS_CONTROL 0x2100u
#define SULTO_RSS_QUEUE_HASH 0x38u
#define SULTO_VLAN_TABLE_WORDS 128u

// PF registers
#define SULTO_INTERRUPT_MASK 0x7u
#define SULTO_MAC_LOW 0x28u   // 0xFF, then bytes 3, 4, 5
#define SULTO_MAC_HIGH 0x29u  // bytes 0, 1, 2, then 0xFF
#define SULTO_DMA_CONTROL 0x20C3u
#define SULTO_DMA_CONTROL_TX_ENABLE (1u << 0)
#define SULTO_DMA_CONTROL_RX_ENABLE (1u << 4)
#define SULTO_DMA_CONTROL2 0x20C4u
#define SULTO_DMA_TIMING1 0x20C5u
#define SULTO_DMA_TIMING2 0x20C6u
#define SULTO_GLOBAL_STATS_BASE 0x3800u
#define SULTO_DMA_MASK_HIGH 0x381Cu
#define SULTO_INTERRUPT_CONTROL 0x12000u
#define SULTO_RESET_STATUS 0x13000u
#define SULTO_VF_RESET_EVENTS 0x18846u

// Queue registers, by the offset within a queue's bank, and their bits
#define SULTO_Q_BASE_LOW 0u
#define SULTO_Q_BASE_HIGH 1u
#define SULTO_Q_LENGTH 2u
#define SULTO_Q_HINTS 3u
#define SULTO_Q_HEAD 4u
#define SULTO_Q_TAIL 5u
#define SULTO_Q_CONTROL 6u
#define SULTO_Q_TX_BINDING 7u
#define SULTO_Q_RX_DESC_CONTROL 7u
#define SULTO_Q_RX_BUFFER_SIZE 9u
#define SULTO_Q_TX_DESC_CACHE 0xCu
#define SULTO_Q_TX_DESC_FETCH 0xEu
#define SULTO_Q_TX_ENABLE (1u << 14)
#define SULTO_Q_TX_PUSH_MODE (1u << 28)
#define SULTO_Q_RX_ENABLE (1u << 0)
// Registers of queue q, 64 indexes apart, and entry i of the glort map.
static inline uint32_t sulto_rx_base_low(uint32_t q) { return 0x4000u + 64u * q; }
static inline uint32_t sulto_rx_base_high(uint32_t q) { return 0x4001u + 64u * q; }
static inline uint32_t sulto_rx_queue_control(uint32_t q) { return 0x4006u + 64u * q; }
static inline uint32_t sulto_tx_base_low(uint32_t q) { return 0x8000u + 64u * q; }
static inline uint32_t sulto_tx_base_high(uint32_t q) { return 0x8001u + 64u * q; }
static inline uint32_t sulto_tx_length(uint32_t q) { return 0x8002u + 64u * q; }
static inline uint32_t sulto_tx_queue_control(uint32_t q) { return 0x8006u + 64u * q; }
static inline uint32_t sulto_tx_queue_binding(uint32_t q) { return 0x8007u + 64u * q; }
static inline uint32_t sulto_tx_desc_cache(uint32_t q) { return 0x800Cu + 64u * q; }
static inline uint32_t sulto_glort_map(uint32_t i) { return 0x30u + i; }

// VF registers
#define SULTO_VF_CONTROL 0x0u
#define SULTO_VF_CONTROL_RESET (1u << 3)

// SPI flash engine (second window) and its control bits
#define SULTO_SPI_TRANSMIT (SULTO_BAR4_REGISTER | 0xC26)
#define SULTO_SPI_RECEIVE (SULTO_BAR4_REGISTER | 0xC27)
#define SULTO_SPI_HEADER (SULTO_BAR4_REGISTER | 0xC28)
#define SULTO_SPI_CONTROL (SULTO_BAR4_REGISTER | 0xC29)
#define SULTO_FLASH_LOCK (SULTO_BAR4_REGISTER | 0x800)
#define SULTO_FLASH_SAVE_LOW (SULTO_BAR4_REGISTER | 0x442)
#define SULTO_FLASH_SAVE_HIGH (SULTO_BAR4_REGISTER | 0x443)
#define SULTO_SPI_CONTROL_CLOCK_MASK 0x3FFu
#define SULTO_SPI_CONTROL_ENABLE (1u << 10)
#define SULTO_SPI_CONTROL_KEEP_ALL 0x7FFu  // clock and enable
#define SULTO_SPI_CONTROL_SEND_HEADER (1u << 11)
#define SULTO_SPI_CONTROL_DATA_PHASE (1u << 13)
#define SULTO_SPI_CONTROL_RELEASE_SELECT (1u << 14)
#define SULTO_SPI_CONTROL_COMMAND_BITS 0x7800u  // bits 11-14
#define SULTO_SPI_CONTROL_BUSY (1u << 21)
#define SULTO_SPI_CONTROL_HEADER_ONE_BYTE (1u << 15)
#define SULTO_SPI_CONTROL_HEADER_TWO_BYTES (2u << 15)
#define SULTO_SPI_CONTROL_DATA_ONE_BYTE (1u << 17)
#define SULTO_SPI_CONTROL_DATA_TWO_BYTES (2u << 17)
#define SULTO_SPI_CONTROL_BULK_LENGTH_SHIFT 19u

// What a register of an endpoint that left the bus reads
#define SULTO_REG_GONE 0xFFFFFFFFu

// Words a mailbox message of the PF and VF layers takes at most
#define SULTO_MESSAGE_WORDS 8u

/* ------------------------------------------------------------------------ */
/* Shared API and common layer                                              */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_reset_hw(SultoHw* hw);
SultoStatus sulto_init_hw(SultoHw* hw);
SultoStatus sulto_start_hw(SultoHw* hw);
SultoStatus sulto_stop_hw(SultoHw* hw);
SultoStatus sulto_get_bus_info(SultoHw* hw);
SultoStatus sulto_read_mac_addr(SultoHw* hw);
bool sulto_is_slot_appropriate(SultoHw* hw);
SultoStatus sulto_update_vlan(SultoHw* hw, uint32_t vid, uint8_t vsi, bool set);
SultoStatus sulto_update_uc_addr(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                 bool add, uint8_t flags);
SultoStatus sulto_update_mc_addr(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                 bool add);
void sulto_update_hw_stats(SultoHw* hw, SultoHwStats* stats);
void sulto_rebind_hw_stats(SultoHw* hw, SultoHwStats* stats);
SultoStatus sulto_configure_dglort_map(SultoHw* hw, SultoDglortCfg* cfg);
void sulto_set_dma_mask(SultoHw* hw, uint64_t mask);
SultoStatus sulto_get_fault(SultoHw* hw, uint32_t type, SultoFault* fault);

SultoStatus sulto_set_mac_type(SultoHw* hw);
SultoStatus sulto_init_shared_code(SultoHw* hw);

SultoStatus sulto_init_ops_generic(SultoHw* hw);
SultoStatus sulto_get_bus_info_generic(SultoHw* hw);
uint16_t sulto_get_pcie_msix_count_generic(SultoHw* hw);
SultoStatus sulto_start_hw_generic(SultoHw* hw);
SultoStatus sulto_stop_hw_generic(SultoHw* hw);
SultoStatus sulto_disable_queues_generic(SultoHw* hw, uint16_t count);
SultoStatus sulto_get_host_state_generic(SultoHw* hw, bool* host_ready);

uint32_t sulto_read_hw_stats_32b(SultoHw* hw, uint32_t reg, SultoHwStat* stat);
uint64_t sulto_read_hw_stats_48b(SultoHw* hw, uint32_t reg, SultoHwStat* stat);
void sulto_update_hw_base_48b(SultoHwStat* stat, uint64_t increase);
void sulto_update_hw_stats_tx_q(SultoHw* hw, SultoQueueStats* q, uint32_t queue);
void sulto_update_hw_stats_rx_q(SultoHw* hw, SultoQueueStats* q, uint32_t queue);
void sulto_update_hw_stats_q(SultoHw* hw, SultoQueueStats* q, uint32_t first, uint32_t count);
void sulto_unbind_hw_stats_q(SultoQueueStats* q, uint32_t first, uint32_t count);

/* ------------------------------------------------------------------------ */
/* Physical-function layer                                                  */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_init_ops_pf(SultoHw* hw);
SultoStatus sulto_reset_hw_pf(SultoHw* hw);
SultoStatus sulto_init_hw_pf(SultoHw* hw);
SultoStatus sulto_get_host_state_pf(SultoHw* hw, bool* host_ready);
SultoStatus sulto_request_lport_map_pf(SultoHw* hw);
bool sulto_is_slot_appropriate_pf(SultoHw* hw);
SultoStatus sulto_update_vlan_pf(SultoHw* hw, uint32_t vid, uint8_t vsi, bool set);
SultoStatus sulto_read_mac_addr_pf(SultoHw* hw);
SultoStatus sulto_update_xc_addr_pf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add, uint8_t flags);
SultoStatus sulto_update_uc_addr_pf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add, uint8_t flags);
SultoStatus sulto_update_mc_addr_pf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add);
SultoStatus sulto_update_xcast_mode_pf(SultoHw* hw, uint16_t glort, uint8_t mode);
SultoStatus sulto_update_int_moderator_pf(SultoHw* hw);
SultoStatus sulto_update_lport_state_pf(SultoHw* hw, uint16_t glort, uint16_t count, bool enable);
void sulto_update_hw_stats_pf(SultoHw* hw, SultoHwStats* stats);
void sulto_rebind_hw_stats_pf(SultoHw* hw, SultoHwStats* stats);
SultoStatus sulto_configure_dglort_map_pf(SultoHw* hw, SultoDglortCfg* cfg);
void sulto_set_dma_mask_pf(SultoHw* hw, uint64_t mask);
SultoStatus sulto_get_fault_pf(SultoHw* hw, uint32_t type, SultoFault* fault);
bool sulto_glort_valid_pf(SultoHw* hw, uint16_t glort);
bool sulto_is_ari_hierarchy_pf(SultoHw* hw);

uint16_t sulto_queues_per_pool(SultoHw* hw);
uint16_t sulto_vectors_per_pool(SultoHw* hw);
uint16_t sulto_vf_queue_index(SultoHw* hw, uint16_t vf);
uint16_t sulto_vf_vector_index(SultoHw* hw, uint16_t vf);

SultoStatus sulto_iov_assign_resources_pf(SultoHw* hw, uint16_t vfs, uint16_t pools);
SultoStatus sulto_iov_configure_tc_pf(SultoHw* hw, uint16_t vf, uint32_t rate);
SultoStatus sulto_iov_assign_int_moderator_pf(SultoHw* hw, uint16_t vf);
SultoStatus sulto_iov_assign_default_mac_vlan_pf(SultoHw* hw, SultoVfInfo* vf);
SultoStatus sulto_iov_reset_resources_pf(SultoHw* hw, SultoVfInfo* vf);
SultoStatus sulto_iov_set_lport_pf(SultoHw* hw, SultoVfInfo* vf, uint16_t index, uint8_t flags);
SultoStatus sulto_iov_reset_lport_pf(SultoHw* hw, SultoVfInfo* vf);
SultoStatus sulto_iov_update_stats_pf(SultoHw* hw, SultoQueueStats* q, uint16_t vf);
int32_t sulto_iov_select_vid(SultoVfInfo* vf, uint16_t vid);
uint8_t sulto_iov_supported_xcast_mode_pf(SultoVfInfo* vf, uint8_t mode);

// Handlers of switch-manager messages and of messages from a VF.
SultoStatus sulto_msg_lport_map_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);
SultoStatus sulto_msg_update_pvid_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);
SultoStatus sulto_msg_err_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);
SultoStatus sulto_iov_msg_msix_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);
SultoStatus sulto_iov_msg_mac_vlan_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);
SultoStatus sulto_iov_msg_lport_state_pf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);

/* ------------------------------------------------------------------------ */
/* Virtual-function layer                                                   */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_init_ops_vf(SultoHw* hw);
SultoStatus sulto_reset_hw_vf(SultoHw* hw);
SultoStatus sulto_init_hw_vf(SultoHw* hw);
SultoStatus sulto_stop_hw_vf(SultoHw* hw);
bool sulto_is_slot_appropriate_vf(SultoHw* hw);
SultoStatus sulto_update_vlan_vf(SultoHw* hw, uint32_t vid, uint8_t vsi, bool set);
SultoStatus sulto_read_mac_addr_vf(SultoHw* hw);
SultoStatus sulto_update_uc_addr_vf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add, uint8_t flags);
SultoStatus sulto_update_mc_addr_vf(SultoHw* hw, uint16_t glort, const uint8_t* mac, uint16_t vid,
                                    bool add);
SultoStatus sulto_update_xcast_mode_vf(SultoHw* hw, uint16_t glort, uint8_t mode);
SultoStatus sulto_update_int_moderator_vf(SultoHw* hw);
SultoStatus sulto_update_lport_state_vf(SultoHw* hw, uint16_t glort, uint16_t count, bool enable);
void sulto_update_hw_stats_vf(SultoHw* hw, SultoHwStats* stats);
void sulto_rebind_hw_stats_vf(SultoHw* hw, SultoHwStats* stats);
SultoStatus sulto_configure_dglort_map_vf(SultoHw* hw, SultoDglortCfg* cfg);

SultoStatus sulto_msg_mac_vlan_vf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);
SultoStatus sulto_msg_lport_state_vf(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);

/* ------------------------------------------------------------------------ */
/* Mailbox                                                                  */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_sm_mbx_init(SultoHw* hw, SultoMailbox* mbx, const SultoMsgData* handlers);
SultoStatus sulto_pfvf_mbx_init(SultoHw* hw, SultoMailbox* mbx, const SultoMsgData* handlers,
                                uint8_t id);

extern const uint16_t sulto_crc16_lookup[256];
uint16_t sulto_crc_16b(const uint32_t* data, uint16_t seed, uint16_t len);
uint16_t sulto_fifo_crc(const SultoFifo* fifo, uint16_t offset, uint16_t len, uint16_t seed);
SultoStatus sulto_fifo_enqueue(SultoFifo* fifo, const uint32_t* msg);

/* ------------------------------------------------------------------------ */
/* TLV messages                                                             */
/* ------------------------------------------------------------------------ */

SultoStatus sulto_tlv_msg_init(uint32_t* msg, uint16_t id);
SultoStatus sulto_tlv_attr_put_null_string(uint32_t* msg, uint16_t attr_id, const uint8_t* string);
SultoStatus sulto_tlv_attr_put_mac_vlan(uint32_t* msg, uint16_t attr_id, const uint8_t* mac,
                                        uint16_t vlan);
SultoStatus sulto_tlv_attr_put_bool(uint32_t* msg, uint16_t attr_id);
SultoStatus sulto_tlv_attr_put_value(uint32_t* msg, uint16_t attr_id, uint64_t value, uint32_t len);
SultoStatus sulto_tlv_attr_put_le_struct(uint32_t* msg, uint16_t attr_id, const void* le_struct,
                                         uint32_t len);
uint32_t* sulto_tlv_attr_nest_start(uint32_t* msg, uint16_t attr_id);
SultoStatus sulto_tlv_attr_nest_stop(uint32_t* msg);

SultoStatus sulto_tlv_attr_get_null_string(const uint32_t* attr, uint8_t* string);
SultoStatus sulto_tlv_attr_get_mac_vlan(const uint32_t* attr, uint8_t* mac, uint16_t* vlan);
SultoStatus sulto_tlv_attr_get_value(const uint32_t* attr, void* value, uint32_t len);
SultoStatus sulto_tlv_attr_get_le_struct(const uint32_t* attr, void* le_struct, uint32_t len);

SultoStatus sulto_tlv_attr_validate(const uint32_t* attr, const SultoTlvAttr* tlv_attr);
SultoStatus sulto_tlv_attr_parse(const uint32_t* attr, SultoTlvResults* results,
                                 const SultoTlvAttr* tlv_attr);
SultoStatus sulto_tlv_msg_parse(SultoHw* hw, const uint32_t* msg, SultoMailbox* mbx,
                                const SultoMsgData* data);
SultoStatus sulto_mbx_validate_handlers(const SultoMsgData* data);
SultoStatus sulto_tlv_msg_error(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);

void sulto_tlv_msg_test_create(uint32_t* msg, uint32_t attr_flags);
void sulto_tlv_msg_test_generate_data(uint32_t* msg, uint32_t attr_flags);
SultoStatus sulto_tlv_msg_test(SultoHw* hw, SultoTlvResults* results, SultoMailbox* mbx);

extern const SultoTlvAttr sulto_lport_map_msg_attr[];
extern const SultoTlvAttr sulto_update_pvid_msg_attr[];
extern const SultoTlvAttr sulto_err_msg_attr[];
extern const SultoTlvAttr sulto_mac_vlan_msg_attr[];
extern const SultoTlvAttr sulto_lport_state_msg_attr[];
extern const SultoTlvAttr sulto_tlv_msg_test_attr[];

extern const SultoMsgData sulto_iov_msg_data_pf[];
extern const SultoMsgData sulto_sm_msg_data_pf[];
extern const SultoMsgData sulto_pf_msg_data_vf[];

// The self-test message's data.
extern const char sulto_test_str[6];
extern const uint8_t sulto_test_mac[6];
extern const uint16_t sulto_test_vlan;
extern const uint8_t sulto_test_u8;
extern const uint16_t sulto_test_u16;
extern const uint32_t sulto_test_u32;
extern const uint64_t sulto_test_u64;
extern const int8_t sulto_test_s8;
extern const int16_t sulto_test_s16;
extern const int32_t sulto_test_s32;
extern const int64_t sulto_test_s64;
extern const uint32_t sulto_test_le[2];

/* ------------------------------------------------------------------------ */
/* Layouts peers and callers rely on                                        */
/* ------------------------------------------------------------------------ */

static_assert(sizeof(SultoSmError) == 28, "the switch manager's error record is 28 bytes");
static_assert(sizeof(SultoMacUpdate) == 12, "the MAC update record is 12 bytes");
static_assert(sizeof(SultoHwStat) == 16, "a counter is a count, a base and a high word");
static_assert(offsetof(SultoHw, register_base) == 0, "the window base comes first");
