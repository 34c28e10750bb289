// The LAN host-memory cache of family Quarn: the host memory, described by
// segment and page descriptors, in which the controller keeps its queue
// contexts; the sizing of its objects and the packing of the transmit and
// receive queue contexts.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek/adapters/module5/shared/quarn_hw.h"

// Object types (index into hmc_obj).
#define QUARN_HMC_LAN_FULL 0u
#define QUARN_HMC_LAN_TX 1u
#define QUARN_HMC_LAN_RX 2u
#define QUARN_HMC_FCOE_CTX 3u
#define QUARN_HMC_FCOE_FILT 4u
#define QUARN_HMC_LAN_MAX 5u

#define QUARN_HMC_INFO_SIGNATURE 0x484D5347u  // "GSMH" in memory
#define QUARN_HMC_DIRECT_BP_SIZE 0x200000u    // one segment
#define QUARN_HMC_L2OBJ_BASE_ALIGNMENT 512u

// HMC configuration models of quarn_configure_lan_hmc.
#define QUARN_HMC_MODEL_DIRECT_PREFERRED 0u
#define QUARN_HMC_MODEL_DIRECT_ONLY 1u
#define QUARN_HMC_MODEL_PAGED_ONLY 2u

#define QUARN_ERR_INVALID_HMC_OBJ_INDEX -49
#define QUARN_ERR_INVALID_HMC_OBJ_COUNT -50

struct QuarnHmcObj {
  uint64_t base;  // byte address in the HMC space
  uint32_t max_cnt;
  uint32_t cnt;
  uint64_t size;  // bytes per object
};

// The LAN HMC's information record. It starts with the record the page
// functions of the hardware layer take (the segment table).
struct QuarnLanHmcInfo {
  QuarnHmcInfo pages;
  uint32_t signature;
  uint8_t hmc_fn_id;  // PF number
  uint8_t reserved;
  QuarnHmcObj* hmc_obj;  // QUARN_HMC_LAN_MAX records
  QuarnVirtMem hmc_obj_virt_mem;
  QuarnVirtMem sd_table_virt_mem;  // backs pages.sd_table.sd_entry
};

// The argument of create and delete.
struct QuarnHmcObjRange {
  QuarnLanHmcInfo* hmc_info;
  uint32_t rsrc_type;  // object type
  uint32_t start_idx;
  uint32_t count;
  uint32_t entry_type;      // QUARN_SD_TYPE_PAGED or QUARN_SD_TYPE_DIRECT
  uint64_t direct_mode_sz;  // 0 means 2 MB
};

// The receive queue context as the module fills it (56 bytes).
struct QuarnRxqContext {
  uint16_t start_index;
  uint16_t rx_lsb13;
  uint8_t pad4[4];
  uint64_t base_address_128;
  uint16_t queue_length;
  uint16_t data_buffer_size_128;
  uint16_t rx_lsb109;
  uint8_t rx_lsb114;
  uint8_t descriptor_size_32;
  uint8_t rx_lsb117;
  uint8_t rx_lsb118;
  uint8_t rx_lsb119;
  uint8_t rx_lsb120;
  uint8_t rx_lsb124;
  uint8_t rx_lsb127;
  uint8_t pad30[2];
  uint32_t max_frame_size;
  uint8_t rx_lsb193;
  uint8_t rx_lsb194;
  uint8_t rx_lsb195;
  uint8_t rx_lsb196;
  uint16_t rx_lsb198;
  uint8_t rx_lsb201;
  uint8_t pad43;
  uint16_t rx_lsb132;
  uint16_t rx_lsb148;
  uint8_t rx_lsb128;
  uint8_t pad49[7];
};

// The transmit queue context as the module fills it (144 bytes).
struct QuarnTxqContext {
  uint16_t start_index;
  uint8_t tx_lsb30;
  uint8_t pad3[5];
  uint64_t base_address_128;
  uint8_t tx_lsb89;
  uint8_t time_stamp_enable;
  uint8_t tx_lsb91;
  uint8_t tx_lsb92;
  uint16_t tx_lsb128;
  uint8_t tx_lsb96;
  uint8_t head_write_back_enable;
  uint16_t queue_length;
  uint8_t tx_lsb174;
  uint8_t tx_lsb175;
  uint8_t tx_lsb176;
  uint8_t pad29[3];
  uint64_t head_write_back_address;
  uint32_t tx_lsb896;
  uint16_t tx_lsb980;
  uint8_t tx_lsb990;
  uint8_t pad47;
  uint16_t tx_lsb13;
  uint8_t tx_lsb26;
  uint8_t tx_lsb27;
  uint8_t tx_lsb28;
  uint8_t tx_lsb29;
  uint8_t tx_lsb384;
  uint8_t tx_lsb391;
  uint8_t tx_lsb393;
  uint8_t tx_lsb395;
  uint16_t tx_lsb399;
  uint16_t tx_lsb415;
  uint8_t tx_lsb453;
  uint8_t tx_lsb454;
  uint8_t tx_lsb456;
  uint8_t tx_lsb458;
  uint8_t pad66[2];
  uint32_t tx_lsb478;
  uint32_t tx_lsb498;
  uint8_t tx_lsb512;
  uint8_t tx_lsb513;
  uint8_t tx_lsb514;
  uint8_t tx_lsb515;
  uint8_t tx_lsb516;
  uint8_t tx_lsb517;
  uint16_t tx_lsb518;
  uint32_t tx_lsb528;
  uint8_t tx_lsb546;
  uint8_t tx_lsb549;
  uint16_t tx_lsb552;
  uint16_t tx_lsb568;
  uint8_t tx_lsb584;
  uint8_t pad95;
  uint32_t tx_lsb592;
  uint16_t tx_lsb614;
  uint8_t pad102[2];
  uint64_t tx_lsb640;
  uint64_t tx_lsb704;
  uint64_t tx_lsb768;
  uint16_t tx_lsb832;
  uint16_t tx_lsb842;
  uint16_t tx_lsb852;
  uint8_t pad134[2];
  uint64_t tx_lsb928;
};

static_assert(sizeof(QuarnRxqContext) == 56, "the receive context record is 56 bytes");
static_assert(sizeof(QuarnTxqContext) == 144, "the transmit context record is 144 bytes");
static_assert(offsetof(QuarnRxqContext, rx_lsb128) == 48 &&
                  offsetof(QuarnRxqContext, max_frame_size) == 32,
              "receive context layout");
static_assert(offsetof(QuarnTxqContext, tx_lsb928) == 136 &&
                  offsetof(QuarnTxqContext, tx_lsb614) == 100 &&
                  offsetof(QuarnTxqContext, head_write_back_address) == 32,
              "transmit context layout");

// One field of a context image: the member (offset and size in the
// in-memory record) and its place in the image.
struct QuarnContextFieldRow {
  uint16_t offset;
  uint16_t size_of;  // 1, 2, 4 or 8
  uint16_t width;    // bits
  uint16_t lsb;      // first bit in the image
};

// Each ends with an all-zero row.
extern const QuarnContextFieldRow quarn_rxq_context_fields[25];
extern const QuarnContextFieldRow quarn_txq_context_fields[58];

uint64_t quarn_align_l2obj_base(uint64_t address);
uint64_t quarn_calculate_l2fpm_size(uint32_t txq_num, uint32_t rxq_num, uint32_t fcoe_cntx_num,
                                    uint32_t fcoe_filt_num);
QuarnStatus quarn_init_lan_hmc(QuarnHw* hw, uint32_t txq_num, uint32_t rxq_num,
                               uint32_t fcoe_cntx_num, uint32_t fcoe_filt_num);
QuarnStatus quarn_configure_lan_hmc(QuarnHw* hw, uint32_t model);
QuarnStatus quarn_create_lan_hmc_object(QuarnHw* hw, QuarnHmcObjRange* info);
QuarnStatus quarn_delete_lan_hmc_object(QuarnHw* hw, QuarnHmcObjRange* info);
QuarnStatus quarn_shutdown_lan_hmc(QuarnHw* hw);
QuarnStatus quarn_hmc_get_object_va(QuarnHw* hw, uint8_t** object_base, uint32_t rsrc_type,
                                    uint32_t obj_idx);
QuarnStatus quarn_clear_lan_tx_queue_context(QuarnHw* hw, uint16_t queue);
QuarnStatus quarn_clear_lan_rx_queue_context(QuarnHw* hw, uint16_t queue);
QuarnStatus quarn_set_lan_tx_queue_context(QuarnHw* hw, uint16_t queue, QuarnTxqContext* s);
QuarnStatus quarn_set_lan_rx_queue_context(QuarnHw* hw, uint16_t queue, QuarnRxqContext* s);
QuarnStatus quarn_get_lan_tx_queue_context(QuarnHw* hw, uint16_t queue, QuarnTxqContext* s);
QuarnStatus quarn_get_lan_rx_queue_context(QuarnHw* hw, uint16_t queue, QuarnRxqContext* s);
// Zeroes one object of the type at its address in the backing memory.
void quarn_zero_hmc_object(QuarnHw* hw, uint8_t* object, uint32_t type);
// The packer works on a host copy of the context image.
void quarn_pack_lan_context(uint8_t* image, const QuarnContextFieldRow* table, const void* record);
void quarn_unpack_lan_context(const uint8_t* image, const QuarnContextFieldRow* table,
                              void* record);
// The LAN HMC information record of an adapter (hw->hmc).
QuarnLanHmcInfo* quarn_lan_hmc_info(QuarnHw* hw);
