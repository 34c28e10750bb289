// The Gelda hardware code's one record, GeldaHw, its four operation tables,
// the result codes and type numbers, and the API through which module 0
// reaches a generation's operations.
//
// Module 0 allocates the record zero-filled at the start of its adapter
// block, fills `adapter`, `hw_addr`, `io_base` and the PCI ids, and calls
// gelda_setup_init_funcs. Every register access of the hardware code then
// goes through the adapter handle (gelda_glue.h), so the register road
// module 0 chose (memory, I/O BAR or configuration window) applies to all of
// it. Every slot takes the record first.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "vek/adapters/module0/shared/gelda_devices.h"
#include "vek/src/adapter/adapter_interface.h"

/* ------------------------------------------------------------------------ */
/* Result codes                                                             */
/* ------------------------------------------------------------------------ */

// 0 or a small negative error; four paths answer small positive values,
// which callers treat as any other failure. The adapter layer turns it into
// a VekStatus.
typedef int GeldaStatus VEK_MUST_CHECK_TYPE;

#define GELDA_SUCCESS 0
#define GELDA_ERR_NVM -1       // semaphore, grant, ready, read/write, checksum
#define GELDA_ERR_PHY -2       // transaction not done or in error, id unreadable
#define GELDA_ERR_CONFIG -3    // empty slot, bad mode or MDI setting, unsupported
#define GELDA_ERR_PARAM -4     // offset, length or PHY address out of range
#define GELDA_ERR_MAC_INIT -5  // no MAC type for the device id
#define GELDA_ERR_PHY_TYPE -6  // no PHY at any address
#define GELDA_ERR_FIFO_WRAP -8
#define GELDA_ERR_RESET -9  // automatic NVM read or configuration not done
#define GELDA_ERR_MASTER_REQUESTS_PENDING -10
#define GELDA_ERR_HOST_INTERFACE_COMMAND -11
#define GELDA_ERR_SWFW_SYNC -13
#define GELDA_NOT_IMPLEMENTED_PBA -14  // the PBA is not stored as a number
#define GELDA_ERR_MBX -15
#define GELDA_ERR_INVALID_ARGUMENT -16
#define GELDA_ERR_NO_SPACE -17
#define GELDA_ERR_NVM_PBA_SECTION -18
#define GELDA_ERR_INVM_VALUE_NOT_FOUND -20

#define GELDA_BLK_PHY_RESET 12    // firmware blocks PHY resets
#define GELDA_ERR_SEMAPHORE 13    // NVM or I2C semaphore not taken
#define GELDA_NOT_IMPLEMENTED 14  // no thermal-sensor block here
#define GELDA_ERR_I2C 19          // bit-banged I2C line failure

/* ------------------------------------------------------------------------ */
/* Type numbers                                                             */
/* ------------------------------------------------------------------------ */

// Hardware-code MAC types (`mac_type`), by device-id group. The code
// compares them as ranges, so the numbers are fixed.
#define GELDA_MAC_TYPE_NONE 0
#define GELDA_MAC_TYPE_GA01 1        // the ga01 register map
#define GELDA_MAC_TYPE_GA02_FIRST 2  // ga02 and ga03: 2, 3
#define GELDA_MAC_TYPE_GA02_LAST 3
#define GELDA_MAC_TYPE_GA04 4  // ga04 family: 4 to 8
#define GELDA_MAC_TYPE_GA04_FIBER 5
#define GELDA_MAC_TYPE_GA05 6  // reset through the alias, NVM PHY mode
#define GELDA_MAC_TYPE_GA05_IO_RESET 7
#define GELDA_MAC_TYPE_GA06 8        // reset through the alias
#define GELDA_MAC_TYPE_GA07_FIRST 9  // ga07 and ga08: 9 to 12
#define GELDA_MAC_TYPE_GA07_LAST 12
#define GELDA_MAC_TYPE_GA09_FIRST 13  // the ga09 group: 13 to 17
#define GELDA_MAC_TYPE_GA09_LAST 17
#define GELDA_MAC_TYPE_GA14LAN 18
#define GELDA_MAC_TYPE_TESK8LAN_FIRST 19  // the chipset family: 19 to 26
#define GELDA_MAC_TYPE_TESK8LAN_LAST 26
#define GELDA_MAC_TYPE_GA15_FIRST 27  // ga15 to ga19: 27 to 31
#define GELDA_MAC_TYPE_GA15_LAST 31
#define GELDA_MAC_TYPE_GA20_FIRST 32  // ga20 and ga21: 32, 33
#define GELDA_MAC_TYPE_GA20_LAST 33
#define GELDA_MAC_TYPE_GA22 34
#define GELDA_MAC_TYPE_VF_FIRST 35  // virtual functions: 35, 36
#define GELDA_MAC_TYPE_VF_LAST 36
#define GELDA_MAC_TYPE_LAST 36

// PHY types (`phy_type`). 1, 3 and 14 are set by the families, never
// derived from a PHY identifier.
#define GELDA_PHY_TYPE_UNKNOWN 0
#define GELDA_PHY_TYPE_NONE 1       // no copper PHY (fibre, SerDes)
#define GELDA_PHY_TYPE_M88 2        // m88-style
#define GELDA_PHY_TYPE_GA35_GA07 3  // the ga35 PHY of the ga07 family
#define GELDA_PHY_TYPE_GA35 4
#define GELDA_PHY_TYPE_M88_5 5
#define GELDA_PHY_TYPE_GA35_6 6
#define GELDA_PHY_TYPE_GA37 7
#define GELDA_PHY_TYPE_M88_8 8     // with the wake-up register memory
#define GELDA_PHY_TYPE_GA41 9      // the chipset PHY with the debug window
#define GELDA_PHY_TYPE_GA30_10 10  // types 10 to 13: the ga30 PHYs
#define GELDA_PHY_TYPE_GA30_11 11
#define GELDA_PHY_TYPE_GA30_12 12
#define GELDA_PHY_TYPE_GA30_13 13
#define GELDA_PHY_TYPE_VF 14
#define GELDA_PHY_TYPE_M88_15 15  // the m88 PHY 0x01410C00

// Media of the hardware code (`media_type`).
#define GELDA_MEDIA_UNKNOWN 0
#define GELDA_MEDIA_COPPER 1
#define GELDA_MEDIA_FIBER 2
#define GELDA_MEDIA_SERDES 3  // internal SerDes

// Flow-control modes; 255 only as a request: take the NVM's default.
#define GELDA_FC_NONE 0
#define GELDA_FC_RX_PAUSE 1
#define GELDA_FC_TX_PAUSE 2
#define GELDA_FC_FULL 3
#define GELDA_FC_DEFAULT 255

// NVM kinds (`nvm_type`).
#define GELDA_NVM_NONE 1
#define GELDA_NVM_EEPROM_SPI 2
#define GELDA_NVM_EEPROM_MICROWIRE 3
#define GELDA_NVM_FLASH_HW 4  // NVM the controller keeps in flash
#define GELDA_NVM_INVM 5
#define GELDA_NVM_FLASH_SW 6

// Bus codes (`bus_type`, `bus_speed`, `bus_width`).
#define GELDA_BUS_TYPE_PCI 1
#define GELDA_BUS_TYPE_PCIX 2
#define GELDA_BUS_TYPE_PCI_EXPRESS 3
#define GELDA_BUS_WIDTH_32 9
#define GELDA_BUS_WIDTH_64 10

// Speeds and duplex of get_link_up_info.
#define GELDA_SPEED_10 10
#define GELDA_SPEED_100 100
#define GELDA_SPEED_1000 1000
#define GELDA_HALF_DUPLEX 1
#define GELDA_FULL_DUPLEX 2

// Advertisement bits (`autoneg_advertised`, `autoneg_mask`) and the forced
// speed/duplex codes (`forced_speed_duplex`).
#define GELDA_ADVERTISE_10_HALF 0x01
#define GELDA_ADVERTISE_10_FULL 0x02
#define GELDA_ADVERTISE_100_HALF 0x04
#define GELDA_ADVERTISE_100_FULL 0x08
#define GELDA_ADVERTISE_1000_HALF 0x10
#define GELDA_ADVERTISE_1000_FULL 0x20
#define GELDA_ALL_SPEED_DUPLEX 0x2F

// Debug masks of the hardware code.
#define GELDA_DEBUG_ENTRY 0x10000u
#define GELDA_DEBUG_HW 0x40u

/* ------------------------------------------------------------------------ */
/* NVM records of the protected-block and version functions                 */
/* ------------------------------------------------------------------------ */

// An area of the NVM that survives an image write (caller-owned).
struct GeldaProtectedBlock {
  uint32_t word_offset;  // where it starts, or the word holding the pointer
  uint32_t block_type;   // one kind bit
  uint32_t is_pointer;   // non-zero: starts at NVM[word_offset] + pointer_adjust
  uint32_t pointer_adjust;
  uint32_t size_words;  // 0: not determined yet
  uint16_t merge_mask;  // bits taken from the saved contents on write
  uint16_t reserved;
  uint16_t* block_buffer;
};

struct GeldaPbaInfo {
  uint16_t pba_word0;  // NVM word 8
  uint16_t pba_word1;  // NVM word 9
  uint32_t reserved;
  uint16_t* pba_section;  // the string section, length word first
};

struct GeldaFwVersion {
  uint32_t etrack_id;
  uint16_t fw_major;
  uint16_t fw_minor;
  uint16_t fw_build;
  uint8_t invm_major;
  uint8_t invm_minor;
  uint8_t invm_image_type;
  bool or_valid;
  uint16_t or_major;
  uint16_t or_build;
  uint16_t or_patch;
};

/* ------------------------------------------------------------------------ */
/* The operation tables                                                     */
/* ------------------------------------------------------------------------ */

struct GeldaHw;

// 32 slots, in this order.
struct GeldaMacOps {
  GeldaStatus (*init_params)(GeldaHw* hw);
  GeldaStatus (*id_led_init)(GeldaHw* hw);
  GeldaStatus (*blink_led)(GeldaHw* hw);
  bool (*check_mng_mode)(GeldaHw* hw);
  GeldaStatus (*check_for_link)(GeldaHw* hw);
  GeldaStatus (*cleanup_led)(GeldaHw* hw);
  void (*clear_hw_cntrs)(GeldaHw* hw);
  void (*clear_vfta)(GeldaHw* hw);
  GeldaStatus (*get_bus_info)(GeldaHw* hw);
  void (*set_lan_id)(GeldaHw* hw);
  GeldaStatus (*get_link_up_info)(GeldaHw* hw, uint16_t* speed, uint16_t* duplex);
  GeldaStatus (*led_on)(GeldaHw* hw);
  GeldaStatus (*led_off)(GeldaHw* hw);
  // addresses: count entries of 6 bytes.
  void (*update_mc_addr_list)(GeldaHw* hw, uint8_t* addresses, uint32_t count);
  GeldaStatus (*reset_hw)(GeldaHw* hw);
  GeldaStatus (*init_hw)(GeldaHw* hw);
  void (*shutdown_serdes)(GeldaHw* hw);
  void (*power_up_serdes)(GeldaHw* hw);
  GeldaStatus (*setup_link)(GeldaHw* hw);
  GeldaStatus (*setup_media_link)(GeldaHw* hw);  // copper or fibre/SerDes, called by setup_link
  GeldaStatus (*setup_led)(GeldaHw* hw);
  void (*write_vfta)(GeldaHw* hw, uint32_t index, uint32_t value);
  void (*config_collision_dist)(GeldaHw* hw);
  GeldaStatus (*rar_set)(GeldaHw* hw, uint8_t* address, uint32_t index);
  GeldaStatus (*read_mac_addr)(GeldaHw* hw);
  GeldaStatus (*validate_mdi_setting)(GeldaHw* hw);
  void (*get_mac_addr)(GeldaHw* hw, uint8_t* address);
  GeldaStatus (*set_obff_timer)(GeldaHw* hw, uint32_t timer);
  GeldaStatus (*get_thermal_sensor_data)(GeldaHw* hw);
  GeldaStatus (*init_thermal_sensor_thresh)(GeldaHw* hw);
  GeldaStatus (*acquire_swfw_sync)(GeldaHw* hw, uint16_t mask);
  void (*release_swfw_sync)(GeldaHw* hw, uint16_t mask);
};

// 25 slots, in this order. Offsets are the PHY generation's encoding.
struct GeldaPhyOps {
  GeldaStatus (*init_params)(GeldaHw* hw);
  GeldaStatus (*acquire)(GeldaHw* hw);
  GeldaStatus (*cfg_on_link_up)(GeldaHw* hw);
  GeldaStatus (*check_polarity)(GeldaHw* hw);
  GeldaStatus (*check_reset_block)(GeldaHw* hw);
  GeldaStatus (*commit)(GeldaHw* hw);
  GeldaStatus (*force_speed_duplex)(GeldaHw* hw);
  GeldaStatus (*get_cfg_done)(GeldaHw* hw);
  GeldaStatus (*get_cable_length)(GeldaHw* hw);
  GeldaStatus (*get_info)(GeldaHw* hw);
  GeldaStatus (*set_page)(GeldaHw* hw, uint16_t page);
  GeldaStatus (*read_reg)(GeldaHw* hw, uint32_t offset, uint16_t* data);
  GeldaStatus (*read_reg_locked)(GeldaHw* hw, uint32_t offset, uint16_t* data);
  GeldaStatus (*read_reg_page)(GeldaHw* hw, uint32_t offset, uint16_t* data);
  void (*release)(GeldaHw* hw);
  GeldaStatus (*reset)(GeldaHw* hw);
  GeldaStatus (*set_d0_lplu_state)(GeldaHw* hw, bool active);
  GeldaStatus (*set_d3_lplu_state)(GeldaHw* hw, bool active);
  GeldaStatus (*write_reg)(GeldaHw* hw, uint32_t offset, uint16_t data);
  GeldaStatus (*write_reg_locked)(GeldaHw* hw, uint32_t offset, uint16_t data);
  GeldaStatus (*write_reg_page)(GeldaHw* hw, uint32_t offset, uint16_t data);
  void (*power_up)(GeldaHw* hw);
  void (*power_down)(GeldaHw* hw);
  GeldaStatus (*read_i2c_byte)(GeldaHw* hw, uint8_t byte_offset, uint8_t dev_addr, uint8_t* data);
  GeldaStatus (*write_i2c_byte)(GeldaHw* hw, uint8_t byte_offset, uint8_t dev_addr, uint8_t data);
};

// 13 slots, in this order. Offsets and counts are in 16-bit words; an image
// of NULL means the adapter's NVM.
struct GeldaNvmOps {
  GeldaStatus (*init_params)(GeldaHw* hw);
  GeldaStatus (*acquire)(GeldaHw* hw);
  GeldaStatus (*read)(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);
  void (*release)(GeldaHw* hw);
  void (*reload)(GeldaHw* hw);
  GeldaStatus (*update)(GeldaHw* hw);
  GeldaStatus (*valid_led_default)(GeldaHw* hw, uint16_t* data);
  GeldaStatus (*validate)(GeldaHw* hw);
  GeldaStatus (*write)(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);
  GeldaStatus (*get_protected_block_size)(GeldaHw* hw, GeldaProtectedBlock* block, uint16_t* image,
                                          uint32_t image_size);
  GeldaStatus (*get_protected_blocks)(GeldaHw* hw, GeldaProtectedBlock* blocks, uint16_t* count,
                                      uint32_t type_mask, uint16_t* image, uint32_t image_size);
  GeldaStatus (*read_protected_blocks)(GeldaHw* hw, GeldaProtectedBlock* blocks, uint16_t count,
                                       uint16_t* image, uint32_t image_size);
  GeldaStatus (*write_protected_blocks)(GeldaHw* hw, GeldaProtectedBlock* blocks, uint16_t count,
                                        uint16_t* image, uint32_t image_size);
};

// 8 slots, in this order. Messages are 32-bit words; the id is the VF
// number on the PF side and ignored on the VF side.
struct GeldaMbxOps {
  GeldaStatus (*init_params)(GeldaHw* hw);
  GeldaStatus (*read)(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
  GeldaStatus (*write)(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
  GeldaStatus (*read_posted)(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
  GeldaStatus (*write_posted)(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
  GeldaStatus (*check_for_msg)(GeldaHw* hw, uint16_t mbx_id);
  GeldaStatus (*check_for_ack)(GeldaHw* hw, uint16_t mbx_id);
  GeldaStatus (*check_for_rst)(GeldaHw* hw, uint16_t mbx_id);
};

/* ------------------------------------------------------------------------ */
/* The family-specific area                                                 */
/* ------------------------------------------------------------------------ */

struct Ga01Spec {
  uint8_t ga01_ctrl_bit2_request;  // initialisation sets device control bit 2
};

#define GELDA_TBI_COMPATIBILITY_ENABLED 0x1u
#define GELDA_TBI_STORE_BAD_PACKET_ENABLED 0x2u

struct Ga02Spec {  // ga02 and ga03
  uint32_t tbi_flags;
  uint8_t phy_init_disabled;  // ga02 only
};

struct Ga07Spec {
  uint32_t dsp_config;  // 0 disabled, 1 enabled, 2 applied
  uint32_t ffe_config;  // 0 enabled, 1 applied
  uint32_t tx_fifo_head;
  uint32_t tx_fifo_start;
  uint32_t tx_fifo_size;
  uint16_t ttl_count;
  uint16_t spd_default;  // saved PHY register 20
  uint8_t phy_init_script_enabled;
  uint8_t ttl_workaround_enabled;
};

struct Ga09Spec {
  bool laa_is_present;  // a locally administered address in the last entry
  uint32_t smbi_timeout_count;
};

struct Ga14lanSpec {
  bool verify_page_select;  // read the page select back around every access
};

#define GELDA_SHADOW_RAM_WORDS 2048

// One word of the chipset family's pending NVM writes.
struct ShadowWord {
  uint16_t value;
  bool modified;
};

struct Tesk8lanSpec {
  bool ga40_lock_loss_workaround_enabled;
  ShadowWord shadow_ram[GELDA_SHADOW_RAM_WORDS];  // {0xFFFF, false} until written
  bool k1_enabled_by_nvm;
  uint16_t eee_lp_ability;
};

struct Ga15Spec {  // ga15 and its successors
  bool sgmii_active;
  bool eee_disable;
  bool clear_semaphore_once;
  bool sfp_module_present;
  uint8_t sfp_eth_flags;
  uint8_t media_port;  // 1 copper, 2 fibre, 0 before the first check
};

struct GeldaVfSpec {
  uint32_t reserved;
  uint32_t v2p_mailbox;  // sticky bits 4, 5 and 7 of the VF mailbox
};

union GeldaDevSpec {
  Ga01Spec ga01;
  Ga02Spec ga02;
  Ga07Spec ga07;
  Ga09Spec ga09;
  Ga14lanSpec ga14lan;
  Tesk8lanSpec tesk8lan;
  Ga15Spec ga15;
  GeldaVfSpec vf;
};

/* ------------------------------------------------------------------------ */
/* The hardware structure                                                   */
/* ------------------------------------------------------------------------ */

#define GELDA_MC_TABLE_SHADOW_WORDS 128
#define GELDA_THERMAL_SENSORS 3

struct GeldaThermalSensor {
  uint8_t location;
  uint8_t temperature;
  uint8_t high_threshold;
  uint8_t low_threshold;
};

struct GeldaHw {
  // Head.
  AdapterStructure* adapter;  // every register access goes through it
  uint64_t hw_addr;           // mapped register space; 0: not mapped
  uint64_t flash_address;     // mapped flash-controller window (chipset family)
  uint64_t io_base;           // I/O BAR port

  GeldaMacOps mac_ops;

  // MAC information.
  uint8_t mac_addr[6];
  uint8_t perm_mac_addr[6];
  uint32_t mac_type;
  uint32_t collision_delta_count;
  uint32_t led_ctl_default;
  uint32_t led_ctl_off;
  uint32_t led_ctl_on;
  uint32_t mc_hash_type;
  uint32_t tx_packet_delta_count;
  uint32_t tx_config_word;
  uint16_t ifs_value;
  uint16_t ifs_max;
  uint16_t ifs_min;
  uint16_t ifs_ratio;
  uint16_t ifs_step;
  uint16_t mc_table_size;
  uint16_t uc_table_size;
  uint32_t mc_table_shadow[GELDA_MC_TABLE_SHADOW_WORDS];
  uint16_t rar_count;
  uint8_t forced_speed_duplex;
  uint8_t adaptive_ifs_enabled;
  uint8_t has_fw_mode_reg;
  uint8_t mng_subsystem_valid;
  uint8_t mng_fw_present;
  uint8_t autoneg_enabled;
  uint8_t autoneg_failed;
  uint8_t skip_hw_bits_init;
  uint8_t link_check_needed;
  uint8_t ifs_active;
  uint8_t no_rx_pause;
  uint32_t serdes_link_state;
  bool serdes_link_up;
  bool tx_filtering_enabled;
  bool fpga_board;  // boards built on programmable logic (device ids 0xF0xx)
  uint32_t max_frame_size;
  GeldaThermalSensor thermal_sensor_data[GELDA_THERMAL_SENSORS];

  // Flow control.
  uint32_t fc_high_water;  // register 0x2168
  uint32_t fc_low_water;   // register 0x2160
  uint16_t fc_pause_time;  // register 0x170
  uint16_t fc_refresh_time;
  bool fc_send_xon;
  uint32_t fc_current_mode;
  uint32_t fc_requested_mode;

  GeldaPhyOps phy_ops;

  // PHY information.
  uint32_t phy_type;
  uint32_t local_rx_status;  // 0 not OK, 1 OK, 255 undefined
  uint32_t remote_rx_status;
  uint32_t ms_type;  // 0 default, 1 master, 2 slave, 3 automatic
  uint32_t ms_type_saved;
  uint32_t cable_polarity;  // 0 normal, 1 reversed
  uint32_t downshift_mode;  // Velmar: 0 leave, 1 on, 2 off
  uint32_t phy_addr;
  uint32_t phy_id;
  uint32_t phy_reset_delay_us;
  uint32_t phy_revision;
  uint32_t media_type;
  uint16_t autoneg_advertised;
  uint16_t autoneg_mask;
  uint16_t cable_length;  // metres; 255 undefined
  uint16_t cable_length_max;
  uint16_t cable_length_min;
  uint8_t mdix_mode;  // 0 and 3 automatic, 1 MDI, 2 MDI-X
  bool polarity_correction_disabled;
  bool is_mdix;
  bool polarity_correction;
  bool phy_reset_disabled;  // PHY resets are refused
  bool speed_downgraded;
  bool wait_for_link;  // link set-up waits for auto-negotiation or the link

  GeldaNvmOps nvm_ops;

  // NVM information.
  uint32_t nvm_type;
  uint32_t nvm_override;
  uint32_t flash_bank_size;
  uint32_t flash_base_addr;
  uint32_t nvm_write_delay_ms;
  uint16_t nvm_word_size;
  uint16_t nvm_delay_us;
  uint16_t nvm_address_bits;
  uint16_t nvm_opcode_bits;
  uint16_t nvm_page_size;

  // Bus information.
  uint32_t bus_type;
  uint32_t bus_speed;
  uint32_t bus_width;
  uint16_t lan_function;
  uint16_t pci_cmd_word;

  GeldaMbxOps mbx_ops;

  // Mailbox information.
  uint32_t mbx_tx_count;
  uint32_t mbx_rx_count;
  uint32_t mbx_ack_count;
  uint32_t mbx_msg_count;
  uint32_t mbx_rst_count;
  uint32_t mbx_timeout;  // polls of a posted operation
  uint32_t mbx_poll_delay_us;
  uint16_t mbx_size;  // 32-bit words

  uint8_t mng_cookie[16];  // the manageability firmware's DHCP cookie

  // The chipset software flag (0xF00 bit 5) was set by this code and is
  // still held: its release clears only a flag taken here.
  bool swflag_taken;

  // The flash identification under way (its depth), and whether the flash
  // lines' grant has failed to come in it: the lines are not the library's
  // (the controller keeps its protected flash), and no later transaction of
  // the same identification waits for them again.
  uint8_t flash_identify_depth;
  bool flash_grant_refused;

  GeldaDevSpec dev_spec;

  // PCI ids.
  uint16_t device_id;
  uint16_t subsystem_vendor_id;
  uint16_t subsystem_device_id;
  uint16_t vendor_id;
  uint8_t revision_id;
};

/* ------------------------------------------------------------------------ */
/* The API: one call per slot                                               */
/* ------------------------------------------------------------------------ */

// Each calls its slot, or answers the empty-slot result noted.
GeldaStatus gelda_get_bus_info(GeldaHw* hw);  // 0
void gelda_clear_vfta(GeldaHw* hw);
void gelda_write_vfta(GeldaHw* hw, uint32_t index, uint32_t value);
void gelda_update_mc_addr_list(GeldaHw* hw, uint8_t* addresses, uint32_t count);
GeldaStatus gelda_check_for_link(GeldaHw* hw);                                           // -3
bool gelda_check_mng_mode(GeldaHw* hw);                                                  // false
GeldaStatus gelda_reset_hw(GeldaHw* hw);                                                 // -3
GeldaStatus gelda_init_hw(GeldaHw* hw);                                                  // -3
GeldaStatus gelda_setup_link(GeldaHw* hw);                                               // -3
GeldaStatus gelda_get_speed_and_duplex(GeldaHw* hw, uint16_t* speed, uint16_t* duplex);  // -3
GeldaStatus gelda_setup_led(GeldaHw* hw);                                                // 0
GeldaStatus gelda_cleanup_led(GeldaHw* hw);                                              // 0
GeldaStatus gelda_blink_led(GeldaHw* hw);                                                // 0
GeldaStatus gelda_id_led_init(GeldaHw* hw);                                              // 0
GeldaStatus gelda_led_on(GeldaHw* hw);                                                   // 0
GeldaStatus gelda_led_off(GeldaHw* hw);                                                  // 0
void gelda_config_collision_dist(GeldaHw* hw);
GeldaStatus gelda_rar_set(GeldaHw* hw, uint8_t* address, uint32_t index);  // 0
GeldaStatus gelda_validate_mdi_setting(GeldaHw* hw);                       // 0
void gelda_get_mac_addr(GeldaHw* hw, uint8_t* address);
void gelda_clear_hw_cntrs(GeldaHw* hw);
GeldaStatus gelda_set_obff_timer(GeldaHw* hw, uint32_t timer);  // 0
GeldaStatus gelda_get_thermal_sensor_data(GeldaHw* hw);         // 0
GeldaStatus gelda_init_thermal_sensor_thresh(GeldaHw* hw);      // 0
void gelda_power_up_fiber_serdes_link(GeldaHw* hw);
void gelda_shutdown_fiber_serdes_link(GeldaHw* hw);
GeldaStatus gelda_check_polarity(GeldaHw* hw);                                 // 0
GeldaStatus gelda_check_reset_block(GeldaHw* hw);                              // 0
GeldaStatus gelda_read_phy_reg(GeldaHw* hw, uint32_t offset, uint16_t* data);  // 0
GeldaStatus gelda_write_phy_reg(GeldaHw* hw, uint32_t offset, uint16_t data);  // 0
GeldaStatus gelda_acquire_phy(GeldaHw* hw);                                    // 0
void gelda_release_phy(GeldaHw* hw);
GeldaStatus gelda_cfg_on_link_up(GeldaHw* hw);                  // 0
GeldaStatus gelda_get_cable_length(GeldaHw* hw);                // 0
GeldaStatus gelda_get_phy_info(GeldaHw* hw);                    // 0
GeldaStatus gelda_phy_hw_reset(GeldaHw* hw);                    // 0
GeldaStatus gelda_phy_commit(GeldaHw* hw);                      // 0
GeldaStatus gelda_set_d0_lplu_state(GeldaHw* hw, bool active);  // 0
GeldaStatus gelda_set_d3_lplu_state(GeldaHw* hw, bool active);  // 0
void gelda_power_down_phy(GeldaHw* hw);
// power_up (skipped when empty), then gelda_setup_link.
GeldaStatus gelda_power_up_phy(GeldaHw* hw);
GeldaStatus gelda_validate_nvm_checksum(GeldaHw* hw);  // -3
GeldaStatus gelda_update_nvm_checksum(GeldaHw* hw);    // -3
void gelda_reload_nvm(GeldaHw* hw);
GeldaStatus gelda_read_nvm(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);   // -3
GeldaStatus gelda_write_nvm(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);  // 0
GeldaStatus gelda_get_protected_block_size(GeldaHw* hw, GeldaProtectedBlock* block, uint16_t* image,
                                           uint32_t image_size);  // -3
GeldaStatus gelda_get_protected_blocks(GeldaHw* hw, GeldaProtectedBlock* blocks, uint16_t* count,
                                       uint32_t type_mask, uint16_t* image,
                                       uint32_t image_size);  // -3
GeldaStatus gelda_read_protected_blocks(GeldaHw* hw, GeldaProtectedBlock* blocks, uint16_t count,
                                        uint16_t* image, uint32_t image_size);  // -3
GeldaStatus gelda_write_protected_blocks(GeldaHw* hw, GeldaProtectedBlock* blocks, uint16_t count,
                                         uint16_t* image, uint32_t image_size);  // -3
// An empty slot reads the address through gelda_read_mac_addr_generic.
GeldaStatus gelda_read_mac_addr(GeldaHw* hw);

// Mailbox wrappers: -15 for an empty slot (a write with an empty slot sends
// nothing and answers 0); sizes above mbx_size are refused or cut.
GeldaStatus gelda_read_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
GeldaStatus gelda_write_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
GeldaStatus gelda_check_for_msg(GeldaHw* hw, uint16_t mbx_id);
GeldaStatus gelda_check_for_ack(GeldaHw* hw, uint16_t mbx_id);
GeldaStatus gelda_check_for_rst(GeldaHw* hw, uint16_t mbx_id);

// Plain forwarders to the generic layers.
GeldaStatus gelda_write_8bit_ctrl_reg(GeldaHw* hw, uint32_t reg, uint32_t offset, uint32_t data);
GeldaStatus gelda_read_pba_num(GeldaHw* hw, uint32_t* pba_num);
GeldaStatus gelda_read_pba_length(GeldaHw* hw, uint32_t* pba_num_size);
GeldaStatus gelda_read_pba_string(GeldaHw* hw, uint8_t* pba_num, uint32_t pba_num_size);
GeldaStatus gelda_write_ga40_reg(GeldaHw* hw, uint32_t offset, uint32_t data);
GeldaStatus gelda_read_ga40_reg(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_mng_enable_host_if(GeldaHw* hw);
GeldaStatus gelda_mng_write_cmd_header(GeldaHw* hw, uint8_t* header);
GeldaStatus gelda_mng_host_if_write(GeldaHw* hw, uint8_t* buffer, uint32_t length, uint32_t offset,
                                    uint8_t* sum);
GeldaStatus gelda_mng_write_dhcp_info(GeldaHw* hw, uint8_t* buffer, uint32_t length);
bool gelda_enable_tx_pkt_filtering(GeldaHw* hw);
GeldaStatus gelda_check_downshift(GeldaHw* hw);
uint32_t gelda_hash_mc_addr(GeldaHw* hw, uint8_t* address);
GeldaStatus gelda_disable_pcie_master(GeldaHw* hw);
void gelda_update_adaptive(GeldaHw* hw);
void gelda_reset_adaptive(GeldaHw* hw);
GeldaStatus gelda_force_mac_fc(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

// mac_type from device_id: 0, or -5 with mac_type unchanged.
GeldaStatus gelda_set_mac_type(GeldaHw* hw);
// Installs the defaults and the generation's operations; with init_params
// also runs the four parameter initialisers.
GeldaStatus gelda_setup_init_funcs(GeldaHw* hw, bool init_params);
GeldaStatus gelda_init_mac_params(GeldaHw* hw);
GeldaStatus gelda_init_nvm_params(GeldaHw* hw);
GeldaStatus gelda_init_phy_params(GeldaHw* hw);
GeldaStatus gelda_init_mbx_params(GeldaHw* hw);
void gelda_init_mac_ops_generic(GeldaHw* hw);
void gelda_init_phy_ops_generic(GeldaHw* hw);
void gelda_init_nvm_ops_generic(GeldaHw* hw);
void gelda_init_mbx_ops_generic(GeldaHw* hw);

// The family fillers, chosen by mac_type.
void gelda_init_function_pointers_ga01(GeldaHw* hw);
void gelda_init_function_pointers_ga02(GeldaHw* hw);
void gelda_init_function_pointers_ga04(GeldaHw* hw);
void gelda_init_function_pointers_ga07(GeldaHw* hw);
void gelda_init_function_pointers_ga09(GeldaHw* hw);
void gelda_init_function_pointers_ga14lan(GeldaHw* hw);
void gelda_init_function_pointers_tesk8lan(GeldaHw* hw);
void gelda_init_function_pointers_ga15(GeldaHw* hw);
void gelda_init_function_pointers_ga20(GeldaHw* hw);
void gelda_init_function_pointers_ga22(GeldaHw* hw);
void gelda_init_function_pointers_vf(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* Null operations: the defaults the four initialisers install              */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_null_ops_generic(GeldaHw* hw);
void gelda_null_mac_generic(GeldaHw* hw);
GeldaStatus gelda_null_set_obff_timer(GeldaHw* hw, uint32_t timer);
GeldaStatus gelda_null_rar_set(GeldaHw* hw, uint8_t* address, uint32_t index);
bool gelda_null_mng_mode(GeldaHw* hw);
GeldaStatus gelda_null_link_info(GeldaHw* hw, uint16_t* speed, uint16_t* duplex);
void gelda_null_mac_addr(GeldaHw* hw, uint8_t* address);
void gelda_null_write_vfta(GeldaHw* hw, uint32_t index, uint32_t value);
void gelda_null_update_mc(GeldaHw* hw, uint8_t* addresses, uint32_t count);
GeldaStatus gelda_null_set_page(GeldaHw* hw, uint16_t page);
GeldaStatus gelda_null_read_reg(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_null_write_reg(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_null_lplu_state(GeldaHw* hw, bool active);
void gelda_null_phy_generic(GeldaHw* hw);
GeldaStatus gelda_read_i2c_byte_null(GeldaHw* hw, uint8_t byte_offset, uint8_t dev_addr,
                                     uint8_t* data);
GeldaStatus gelda_write_i2c_byte_null(GeldaHw* hw, uint8_t byte_offset, uint8_t dev_addr,
                                      uint8_t data);
GeldaStatus gelda_null_read_nvm(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);
GeldaStatus gelda_null_write_nvm(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);
GeldaStatus gelda_null_led_default(GeldaHw* hw, uint16_t* data);
void gelda_null_nvm_generic(GeldaHw* hw);
GeldaStatus gelda_null_mbx_transact(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
GeldaStatus gelda_null_mbx_check_for_flag(GeldaHw* hw, uint16_t mbx_id);

/* ------------------------------------------------------------------------ */
/* Register access and platform glue                                        */
/* ------------------------------------------------------------------------ */

// The ga01 register map: the offset of a register on mac_type 1.
uint32_t gelda_translate_register_ga01(uint32_t offset);

// Registers through the adapter handle; offsets are translated while
// mac_type is below 2. A failed read delivers the framework's value.
static inline uint32_t gelda_reg_offset(const GeldaHw* hw, uint32_t offset) {
  return hw->mac_type < 2 ? gelda_translate_register_ga01(offset) : offset;
}
static inline uint32_t gelda_rd32(GeldaHw* hw, uint32_t offset) {
  return _VekReadMacReg(hw->adapter, gelda_reg_offset(hw, offset));
}
static inline void gelda_wr32(GeldaHw* hw, uint32_t offset, uint32_t value) {
  // A posted write: a device that went away shows in the reads that follow.
  (void)_VekModuleWriteMacRegister32(hw->adapter, gelda_reg_offset(hw, offset), value);
}
// True when a status register shows the given bits set, and not because it
// reads all ones: a device that fell off the bus answers every read with all
// ones, and its done, ready and grant bits are no answer then. (None of the
// registers polled this way can hold all ones otherwise: each has a start or
// request bit that reads back clear, or bits that never read set together.)
static inline bool gelda_bits_set(uint32_t value, uint32_t bits) {
  return value != 0xFFFFFFFFu && (value & bits) == bits;
}
// True when a register read all ones: the device is gone, and waiting for
// one of its bits to change is of no use.
static inline bool gelda_all_ones(uint32_t value) { return value == 0xFFFFFFFFu; }
// An indexed register array: the base is translated, then index x 4 added.
static inline uint32_t gelda_rd32_array(GeldaHw* hw, uint32_t base, uint32_t index) {
  return _VekReadMacReg(hw->adapter, gelda_reg_offset(hw, base) + 4 * index);
}
static inline void gelda_wr32_array(GeldaHw* hw, uint32_t base, uint32_t index, uint32_t value) {
  // A posted write: a device that went away shows in the reads that follow.
  (void)_VekModuleWriteMacRegister32(hw->adapter, gelda_reg_offset(hw, base) + 4 * index, value);
}
// Keeps the first failure of steps that go on past a failing one; true when
// this step succeeded.
static inline bool gelda_keep_first(GeldaStatus* first, GeldaStatus result) {
  if (*first == GELDA_SUCCESS) *first = result;
  return result == GELDA_SUCCESS;
}
// Settles a preceding write: a read of the device status register.
static inline void gelda_flush(GeldaHw* hw) { (void)gelda_rd32(hw, 0x8); }

// The flash-controller window of the chipset family (the record is unused).
uint32_t _VekGeldaReadTesk8Reg(GeldaHw* hw, uint64_t base, uint32_t offset);
void _VekGeldaWriteTesk8Reg(GeldaHw* hw, uint64_t base, uint32_t offset, uint32_t value);
uint16_t _VekGeldaReadTesk8Reg16(GeldaHw* hw, uint64_t base, uint32_t offset);
void _VekGeldaWriteTesk8Reg16(GeldaHw* hw, uint64_t base, uint32_t offset, uint16_t value);
uint8_t _VekGeldaReadTesk8Reg8(GeldaHw* hw, uint64_t base, uint32_t offset);
void _VekGeldaWriteTesk8Reg8(GeldaHw* hw, uint64_t base, uint32_t offset, uint8_t value);

// The chipset software flag (0xF00 bit 5); the acquire always answers 0.
GeldaStatus gelda_acquire_swflag_tesk8lan_tull(GeldaHw* hw);
void gelda_release_swflag_tesk8lan_tull(GeldaHw* hw);

void gelda_read_pci_cfg(GeldaHw* hw, uint32_t offset, uint16_t* value);
void gelda_write_pci_cfg(GeldaHw* hw, uint32_t offset, uint16_t* value);
void gelda_pci_set_mwi(GeldaHw* hw);
void gelda_pci_clear_mwi(GeldaHw* hw);
// Always 1: the capability reads as unavailable.
int32_t gelda_read_pcie_cap_reg(GeldaHw* hw, uint32_t reg, uint16_t* value);
uint32_t gelda_io_read(GeldaHw* hw, uint16_t port);
void gelda_io_write(GeldaHw* hw, uint16_t port, uint32_t value);
// The I/O-BAR window of module 0 (offset to the base port, data to base + 4).
// The write answers whether it took place.
VekStatus _VekGeldaWriteMacRegPortIo(VekAdapterHandle handle, uint32_t offset, uint32_t value);
uint32_t _VekGeldaReadMacRegPortIo(VekAdapterHandle handle, uint32_t offset);

/* ------------------------------------------------------------------------ */
/* Generic MAC: link set-up, link checks and flow control                   */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_setup_link_generic(GeldaHw* hw);
GeldaStatus gelda_set_default_fc_generic(GeldaHw* hw);
GeldaStatus gelda_set_fc_watermarks_generic(GeldaHw* hw);
GeldaStatus gelda_commit_fc_settings_generic(GeldaHw* hw);
GeldaStatus gelda_force_mac_fc_generic(GeldaHw* hw);
GeldaStatus gelda_config_fc_after_link_up_generic(GeldaHw* hw);
GeldaStatus gelda_setup_fiber_serdes_link_generic(GeldaHw* hw);
GeldaStatus gelda_poll_fiber_serdes_link_generic(GeldaHw* hw);
GeldaStatus gelda_check_for_copper_link_generic(GeldaHw* hw);
GeldaStatus gelda_check_for_fiber_link_generic(GeldaHw* hw);
GeldaStatus gelda_check_for_serdes_link_generic(GeldaHw* hw);
GeldaStatus gelda_get_speed_and_duplex_copper_generic(GeldaHw* hw, uint16_t* speed,
                                                      uint16_t* duplex);
GeldaStatus gelda_get_speed_and_duplex_fiber_serdes_generic(GeldaHw* hw, uint16_t* speed,
                                                            uint16_t* duplex);
void gelda_config_collision_dist_generic(GeldaHw* hw);
GeldaStatus gelda_validate_mdi_setting_generic(GeldaHw* hw);
GeldaStatus gelda_validate_mdi_setting_crossover_generic(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* Generic MAC: addresses, filters, LEDs, bus, semaphore, counters, IFS     */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_rar_set_generic(GeldaHw* hw, uint8_t* address, uint32_t index);
void gelda_init_rx_addrs_generic(GeldaHw* hw, uint16_t count);
void gelda_get_mac_addr_generic(GeldaHw* hw, uint8_t* address);
GeldaStatus gelda_check_alt_mac_addr_generic(GeldaHw* hw);
uint32_t gelda_hash_mc_addr_generic(GeldaHw* hw, uint8_t* address);
void gelda_update_mc_addr_list_generic(GeldaHw* hw, uint8_t* addresses, uint32_t count);
void gelda_write_vfta_generic(GeldaHw* hw, uint32_t index, uint32_t value);
void gelda_clear_vfta_generic(GeldaHw* hw);
GeldaStatus gelda_id_led_init_generic(GeldaHw* hw);
GeldaStatus gelda_valid_led_default_generic(GeldaHw* hw, uint16_t* data);
GeldaStatus gelda_setup_led_generic(GeldaHw* hw);
GeldaStatus gelda_cleanup_led_generic(GeldaHw* hw);
GeldaStatus gelda_led_on_generic(GeldaHw* hw);
GeldaStatus gelda_led_off_generic(GeldaHw* hw);
GeldaStatus gelda_blink_led_generic(GeldaHw* hw);
GeldaStatus gelda_get_bus_info_pci_generic(GeldaHw* hw);
GeldaStatus gelda_get_bus_info_pcie_generic(GeldaHw* hw);
void gelda_set_lan_id_single_port(GeldaHw* hw);
void gelda_set_lan_id_multi_port_pci(GeldaHw* hw);
void gelda_set_lan_id_multi_port_pcie(GeldaHw* hw);
GeldaStatus gelda_disable_pcie_master_generic(GeldaHw* hw);
GeldaStatus gelda_enable_pcie_master_generic(GeldaHw* hw);
void gelda_set_pcie_no_snoop_generic(GeldaHw* hw, uint32_t bits);
void gelda_pcix_mmrbc_workaround_generic(GeldaHw* hw);
GeldaStatus gelda_get_auto_rd_done_generic(GeldaHw* hw);
GeldaStatus gelda_get_hw_semaphore_generic(GeldaHw* hw);
void gelda_put_hw_semaphore_generic(GeldaHw* hw);
// The software/firmware sync of the ga14lan, ga15 and ga20 families: the
// same claim and release, with the family's attempt count and hardware
// semaphore; diagnostics carry the caller's name.
GeldaStatus gelda_acquire_swfw_sync_common(GeldaHw* hw, uint16_t mask, int attempts,
                                           GeldaStatus (*take_semaphore)(GeldaHw*),
                                           const char* caller);
void gelda_release_swfw_sync_common(GeldaHw* hw, uint16_t mask, int attempts,
                                    GeldaStatus (*take_semaphore)(GeldaHw*), const char* caller);
void gelda_clear_hw_cntrs_base_generic(GeldaHw* hw);
void gelda_update_adaptive_generic(GeldaHw* hw);
void gelda_reset_adaptive_generic(GeldaHw* hw);
GeldaStatus gelda_write_8bit_ctrl_reg_generic(GeldaHw* hw, uint32_t reg, uint32_t offset,
                                              uint8_t data);
GeldaStatus gelda_stop_adapter(GeldaHw* hw, bool* stopped);

/* ------------------------------------------------------------------------ */
/* Generic NVM                                                              */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_read_nvm_eerd(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);
GeldaStatus gelda_poll_eerd_eewr_done(GeldaHw* hw, bool write);
GeldaStatus gelda_acquire_nvm_generic(GeldaHw* hw);
void gelda_release_nvm_generic(GeldaHw* hw);
GeldaStatus gelda_read_nvm_microwire(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);
GeldaStatus gelda_write_nvm_microwire(GeldaHw* hw, uint16_t offset, uint16_t count,
                                      uint16_t* words);
GeldaStatus gelda_read_nvm_spi(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);
GeldaStatus gelda_write_nvm_spi(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* words);
GeldaStatus gelda_ready_nvm_eeprom(GeldaHw* hw);
void gelda_standby_nvm(GeldaHw* hw);
void gelda_stop_nvm(GeldaHw* hw);
void gelda_shift_out_eec_bits(GeldaHw* hw, uint16_t data, uint16_t count);
uint16_t gelda_shift_in_eec_bits(GeldaHw* hw, uint16_t count);
void gelda_raise_eec_clk(GeldaHw* hw, uint32_t* eecd);
void gelda_lower_eec_clk(GeldaHw* hw, uint32_t* eecd);
void gelda_reload_nvm_generic(GeldaHw* hw);
GeldaStatus gelda_read_mac_addr_generic(GeldaHw* hw);
GeldaStatus gelda_validate_nvm_checksum_generic(GeldaHw* hw);
GeldaStatus gelda_update_nvm_checksum_generic(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* Part number, protected NVM blocks and firmware version                   */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_read_pba_num_generic(GeldaHw* hw, uint32_t* pba_num);
GeldaStatus gelda_read_pba_length_generic(GeldaHw* hw, uint32_t* pba_num_size);
GeldaStatus gelda_read_pba_string_generic(GeldaHw* hw, uint8_t* pba_num, uint32_t pba_num_size);
GeldaStatus gelda_get_pba_block_size(GeldaHw* hw, uint16_t* image, uint32_t image_size,
                                     uint16_t* pba_block_size);
GeldaStatus gelda_read_pba_raw(GeldaHw* hw, uint16_t* image, uint32_t image_size,
                               uint16_t max_words, GeldaPbaInfo* pba);
GeldaStatus gelda_write_pba_raw(GeldaHw* hw, uint16_t* image, uint32_t image_size,
                                GeldaPbaInfo* pba);
GeldaStatus gelda_get_protected_block_size_generic(GeldaHw* hw, GeldaProtectedBlock* block,
                                                   uint16_t* image, uint32_t image_size);
GeldaStatus gelda_read_protected_block_generic(GeldaHw* hw, GeldaProtectedBlock* block,
                                               uint16_t* image, uint32_t image_size);
GeldaStatus gelda_read_protected_blocks_generic(GeldaHw* hw, GeldaProtectedBlock* blocks,
                                                uint16_t count, uint16_t* image,
                                                uint32_t image_size);
GeldaStatus gelda_write_protected_block_generic(GeldaHw* hw, GeldaProtectedBlock* block,
                                                uint16_t* image, uint32_t image_size);
GeldaStatus gelda_write_protected_blocks_generic(GeldaHw* hw, GeldaProtectedBlock* blocks,
                                                 uint16_t count, uint16_t* image,
                                                 uint32_t image_size);
GeldaStatus gelda_validate_protected_block(GeldaHw* hw, GeldaProtectedBlock* block, uint16_t* image,
                                           uint32_t image_size, bool* invalid);
GeldaStatus gelda_get_protected_blocks_from_table(GeldaHw* hw, GeldaProtectedBlock* table,
                                                  uint16_t table_count, GeldaProtectedBlock* blocks,
                                                  uint16_t* count, uint32_t type_mask,
                                                  uint16_t* image, uint32_t image_size);
void gelda_get_fw_version(GeldaHw* hw, GeldaFwVersion* version);
// The same, with the first failing NVM read as its result (the walk goes on).
GeldaStatus gelda_read_fw_version(GeldaHw* hw, GeldaFwVersion* version);
GeldaStatus gelda_read_invm_version(GeldaHw* hw, GeldaFwVersion* version);

/* ------------------------------------------------------------------------ */
/* Manageability, host interface, flex registers, firmware load             */
/* ------------------------------------------------------------------------ */

// The 8-byte host-interface command header.
struct GeldaHostMngCommandHeader {
  uint8_t command_id;
  uint8_t header_checksum;
  uint16_t reserved1;
  uint16_t reserved2;
  uint16_t command_length;
};

bool gelda_check_mng_mode_generic(GeldaHw* hw);
GeldaStatus gelda_mng_enable_host_if_generic(GeldaHw* hw);
uint8_t gelda_calculate_checksum(uint8_t* data, uint32_t length);
GeldaStatus gelda_mng_host_if_write_generic(GeldaHw* hw, uint8_t* data, uint16_t length,
                                            uint16_t offset, uint8_t* sum);
GeldaStatus gelda_mng_write_cmd_header_generic(GeldaHw* hw, GeldaHostMngCommandHeader* header);
GeldaStatus gelda_mng_write_dhcp_info_generic(GeldaHw* hw, uint8_t* data, uint16_t length);
bool gelda_enable_tx_pkt_filtering_generic(GeldaHw* hw);
bool gelda_enable_mng_pass_thru(GeldaHw* hw);
GeldaStatus gelda_host_interface_command(GeldaHw* hw, uint32_t* buffer, uint32_t length);
GeldaStatus gelda_load_firmware(GeldaHw* hw, uint32_t* image, uint32_t length);
GeldaStatus gelda_flex_write(GeldaHw* hw, uint32_t offset, uint8_t* data, uint32_t length);
GeldaStatus gelda_flex_read(GeldaHw* hw, uint32_t offset, uint8_t* data, uint32_t length);

/* ------------------------------------------------------------------------ */
/* PHY register access                                                      */
/* ------------------------------------------------------------------------ */

// One transaction each; the caller holds the PHY.
GeldaStatus gelda_read_phy_reg_mdic(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_mdic(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_i2c(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_i2c(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_sfp_data_byte(GeldaHw* hw, uint16_t address, uint8_t* data);
GeldaStatus gelda_write_sfp_data_byte(GeldaHw* hw, uint16_t address, uint8_t data);
GeldaStatus __gelda_read_ga40_reg(GeldaHw* hw, uint32_t offset, uint16_t* data, bool locked);
GeldaStatus __gelda_write_ga40_reg(GeldaHw* hw, uint32_t offset, uint16_t data, bool locked);
GeldaStatus gelda_read_ga40_reg_locked(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_ga40_reg_locked(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_ga40_reg_generic(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_ga40_reg_generic(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_mphy(GeldaHw* hw, uint32_t address, uint32_t* data,
                                    bool line_select);
GeldaStatus gelda_write_phy_reg_mphy(GeldaHw* hw, uint32_t address, uint32_t data,
                                     bool line_select);
bool gelda_is_mphy_ready(GeldaHw* hw);

// Paged accessors of the PHY generations.
GeldaStatus __gelda_read_phy_reg_ga35(GeldaHw* hw, uint32_t offset, uint16_t* data, bool locked);
GeldaStatus __gelda_write_phy_reg_ga35(GeldaHw* hw, uint32_t offset, uint16_t data, bool locked);
GeldaStatus gelda_read_phy_reg_ga35(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga35(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_ga35_locked(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga35_locked(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_set_page_ga35(GeldaHw* hw, uint16_t page);
GeldaStatus gelda_read_phy_reg_m88(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_m88(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_ga39(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga39(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_ga38(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga38(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_ga382(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga382(GeldaHw* hw, uint32_t offset, uint16_t data);
uint32_t gelda_get_phy_addr_for_ga38_page(uint32_t page, uint32_t reg);
GeldaStatus __gelda_read_phy_reg_ga41(GeldaHw* hw, uint32_t offset, uint16_t* data, bool locked,
                                      bool page_set);
GeldaStatus __gelda_write_phy_reg_ga41(GeldaHw* hw, uint32_t offset, uint16_t data, bool locked,
                                       bool page_set);
GeldaStatus gelda_read_phy_reg_ga41(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga41(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_ga41_locked(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga41_locked(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_page_ga41(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_page_ga41(GeldaHw* hw, uint32_t offset, uint16_t data);
uint32_t gelda_get_phy_addr_for_ga41_page(uint32_t page);
GeldaStatus gelda_access_phy_debug_regs_ga41(GeldaHw* hw, uint32_t offset, uint16_t* data,
                                             bool read);
GeldaStatus gelda_access_phy_wakeup_reg_ga38(GeldaHw* hw, uint32_t offset, uint16_t* data,
                                             bool read, bool page_set);
GeldaStatus gelda_enable_phy_wakeup_reg_access_ga38(GeldaHw* hw, uint16_t* saved);
GeldaStatus gelda_disable_phy_wakeup_reg_access_ga38(GeldaHw* hw, uint16_t* saved);

GeldaStatus gelda_get_phy_id(GeldaHw* hw);
uint32_t gelda_get_phy_type_from_id(uint32_t phy_id);
GeldaStatus gelda_determine_phy_address(GeldaHw* hw);
GeldaStatus gelda_phy_init_script_ga36(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* PHY link set-up                                                          */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_setup_copper_link_generic(GeldaHw* hw);
GeldaStatus gelda_copper_link_autoneg(GeldaHw* hw);
GeldaStatus gelda_phy_setup_autoneg(GeldaHw* hw);
GeldaStatus gelda_wait_autoneg(GeldaHw* hw);
GeldaStatus gelda_phy_has_link_generic(GeldaHw* hw, uint32_t iterations, uint32_t usec_interval,
                                       bool* success);
GeldaStatus gelda_set_master_slave_mode(GeldaHw* hw);
GeldaStatus gelda_copper_link_setup_m88(GeldaHw* hw);
GeldaStatus gelda_copper_link_setup_m88_gen2(GeldaHw* hw);
GeldaStatus gelda_copper_link_setup_ga30(GeldaHw* hw);
GeldaStatus gelda_copper_link_setup_ga35(GeldaHw* hw);
void gelda_phy_force_speed_duplex_setup(GeldaHw* hw, uint16_t* phy_control);
GeldaStatus gelda_phy_force_speed_duplex_m88(GeldaHw* hw);
GeldaStatus gelda_phy_force_speed_duplex_ga35(GeldaHw* hw);
GeldaStatus gelda_phy_force_speed_duplex_ga37(GeldaHw* hw);
GeldaStatus gelda_phy_force_speed_duplex_ga30(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* PHY status, cable length and polarity                                    */
/* ------------------------------------------------------------------------ */

extern const uint16_t gelda_m88_cable_length_table[7];
extern const uint16_t gelda_ga35_2_cable_length_table[113];

GeldaStatus gelda_get_phy_info_m88(GeldaHw* hw);
GeldaStatus gelda_get_phy_info_ga35(GeldaHw* hw);
GeldaStatus gelda_get_phy_info_ga37(GeldaHw* hw);
GeldaStatus gelda_get_phy_info_ga30(GeldaHw* hw);
GeldaStatus gelda_check_polarity_m88(GeldaHw* hw);
GeldaStatus gelda_check_polarity_ga35(GeldaHw* hw);
GeldaStatus gelda_check_polarity_ga37(GeldaHw* hw);
GeldaStatus gelda_check_polarity_ga30(GeldaHw* hw);
GeldaStatus gelda_get_cable_length_m88(GeldaHw* hw);
GeldaStatus gelda_get_cable_length_m88_gen2(GeldaHw* hw);
GeldaStatus gelda_get_cable_length_ga35_2(GeldaHw* hw);
GeldaStatus gelda_get_cable_length_ga30(GeldaHw* hw);
GeldaStatus gelda_check_downshift_generic(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* PHY reset, power and low-power link-up                                   */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_phy_hw_reset_generic(GeldaHw* hw);
GeldaStatus gelda_phy_sw_reset_generic(GeldaHw* hw);
GeldaStatus gelda_phy_reset_dsp_generic(GeldaHw* hw);
GeldaStatus gelda_check_reset_block_generic(GeldaHw* hw);  // 0 allowed, 12 blocked
GeldaStatus gelda_get_cfg_done_generic(GeldaHw* hw);
GeldaStatus gelda_set_d3_lplu_state_generic(GeldaHw* hw, bool active);
void gelda_power_up_phy_copper(GeldaHw* hw);
void gelda_power_down_phy_copper(GeldaHw* hw);
GeldaStatus gelda_link_stall_workaround_ga41(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* Mailbox                                                                  */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_init_mbx_params_pf(GeldaHw* hw);
GeldaStatus gelda_init_mbx_params_vf(GeldaHw* hw);
GeldaStatus gelda_read_posted_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
GeldaStatus gelda_write_posted_mbx(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
GeldaStatus gelda_poll_for_msg(GeldaHw* hw, uint16_t mbx_id);
GeldaStatus gelda_poll_for_ack(GeldaHw* hw, uint16_t mbx_id);
// VF side: the id is ignored.
uint32_t gelda_read_v2p_mailbox(GeldaHw* hw);
GeldaStatus gelda_check_for_bit_vf(GeldaHw* hw, uint32_t mask);
GeldaStatus gelda_check_for_msg_vf(GeldaHw* hw, uint16_t mbx_id);
GeldaStatus gelda_check_for_ack_vf(GeldaHw* hw, uint16_t mbx_id);
GeldaStatus gelda_check_for_rst_vf(GeldaHw* hw, uint16_t mbx_id);
GeldaStatus gelda_obtain_mbx_lock_vf(GeldaHw* hw);
GeldaStatus gelda_read_mbx_vf(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
GeldaStatus gelda_write_mbx_vf(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t mbx_id);
// PF side: the id is the VF number (0-15).
GeldaStatus gelda_check_for_bit_pf(GeldaHw* hw, uint32_t mask);
GeldaStatus gelda_check_for_msg_pf(GeldaHw* hw, uint16_t vf);
GeldaStatus gelda_check_for_ack_pf(GeldaHw* hw, uint16_t vf);
GeldaStatus gelda_check_for_rst_pf(GeldaHw* hw, uint16_t vf);
GeldaStatus gelda_obtain_mbx_lock_pf(GeldaHw* hw, uint16_t vf);
GeldaStatus gelda_read_mbx_pf(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t vf);
GeldaStatus gelda_write_mbx_pf(GeldaHw* hw, uint32_t* message, uint16_t size, uint16_t vf);

/* ------------------------------------------------------------------------ */
/* Virtual functions: the MAC operations over the mailbox                   */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_init_mac_params_vf(GeldaHw* hw);
GeldaStatus gelda_init_nvm_params_vf(GeldaHw* hw);
GeldaStatus gelda_init_phy_params_vf(GeldaHw* hw);
GeldaStatus gelda_acquire_vf(GeldaHw* hw);  // -2: a VF takes neither PHY nor NVM
void gelda_release_vf(GeldaHw* hw);
GeldaStatus gelda_reset_hw_vf(GeldaHw* hw);
GeldaStatus gelda_init_hw_vf(GeldaHw* hw);
GeldaStatus gelda_check_for_link_vf(GeldaHw* hw);
GeldaStatus gelda_setup_link_vf(GeldaHw* hw);
GeldaStatus gelda_get_bus_info_pcie_vf(GeldaHw* hw);
GeldaStatus gelda_read_mac_addr_vf(GeldaHw* hw);
GeldaStatus gelda_get_link_up_info_vf(GeldaHw* hw, uint16_t* speed, uint16_t* duplex);
GeldaStatus gelda_rar_set_vf(GeldaHw* hw, uint8_t* address, uint32_t index);  // always 0
// addresses 6 bytes apart; at most 30 are sent.
GeldaStatus gelda_update_mc_addr_list_vf(GeldaHw* hw, const uint8_t* addresses, uint32_t count);
GeldaStatus gelda_vfta_set_vf(GeldaHw* hw, uint16_t vlan_id, bool add);
GeldaStatus gelda_rlpml_set_vf(GeldaHw* hw, uint16_t max_length);
GeldaStatus gelda_promisc_set_vf(GeldaHw* hw, uint32_t mode);  // 0-3
GeldaStatus gelda_write_msg_read_ack(GeldaHw* hw, const uint32_t* message, uint16_t words);
uint32_t gelda_hash_mc_addr_vf(GeldaHw* hw, const uint8_t* address);

/* ------------------------------------------------------------------------ */
/* The ga04 family                                                          */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_init_mac_params_ga04(GeldaHw* hw);
GeldaStatus gelda_init_nvm_params_ga04(GeldaHw* hw);
GeldaStatus gelda_init_phy_params_ga04(GeldaHw* hw);
GeldaStatus gelda_reset_hw_ga04(GeldaHw* hw);
GeldaStatus gelda_init_hw_ga04(GeldaHw* hw);
GeldaStatus gelda_setup_copper_link_ga04(GeldaHw* hw);
GeldaStatus gelda_setup_fiber_serdes_link_ga04(GeldaHw* hw);
GeldaStatus gelda_set_phy_mode_ga04(GeldaHw* hw);
GeldaStatus gelda_set_vco_speed_ga04(GeldaHw* hw);
GeldaStatus gelda_adjust_serdes_amplitude_ga04(GeldaHw* hw);
GeldaStatus gelda_read_mac_addr_ga04(GeldaHw* hw);
void gelda_clear_hw_cntrs_ga04(GeldaHw* hw);
void gelda_power_down_phy_copper_ga04(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* Family operations that module 0 calls by name                            */
/* ------------------------------------------------------------------------ */

// The chipset family.
GeldaStatus gelda_configure_k1_tesk8lan(GeldaHw* hw, bool enable);
GeldaStatus gelda_ga42_jumbo_workaround_tesk8lan(GeldaHw* hw, bool enable);
void gelda_set_ga40_lock_loss_workaround_tesk8lan(GeldaHw* hw, bool state);
bool gelda_get_ga40_lock_loss_workaround_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_erase_flash_bank_tesk8lan(GeldaHw* hw, uint32_t bank);
GeldaStatus gelda_read_flash_byte_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t* data);
GeldaStatus gelda_read_flash_word_tesk8lan(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_flash_byte_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t data);
GeldaStatus gelda_write_flash_word_tesk8lan(GeldaHw* hw, uint32_t offset, uint16_t data);

// The chipset family's NVM in flash: the flash cycles (byte offsets are
// offsets in the NVM region, word offsets count 16-bit words), the banks
// and the NVM operations its filler installs.
GeldaStatus gelda_flash_cycle_init_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_flash_cycle_tesk8lan(GeldaHw* hw, uint32_t count);
GeldaStatus gelda_read_flash_data_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t size,
                                           uint16_t* data);
GeldaStatus gelda_read_flash_data32_tesk8lan(GeldaHw* hw, uint32_t offset, uint32_t* data);
GeldaStatus gelda_read_flash_dword_tesk8lan(GeldaHw* hw, uint32_t offset, uint32_t* data);
GeldaStatus gelda_write_flash_data_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t size,
                                            uint16_t data);
GeldaStatus gelda_write_flash_data32_tesk8lan(GeldaHw* hw, uint32_t offset, uint32_t data);
GeldaStatus gelda_retry_write_flash_byte_tesk8lan(GeldaHw* hw, uint32_t offset, uint8_t data);
GeldaStatus gelda_retry_write_flash_dword_tesk8lan(GeldaHw* hw, uint32_t offset, uint32_t data);
GeldaStatus gelda_valid_nvm_bank_detect_tesk8lan(GeldaHw* hw, uint32_t* bank);
GeldaStatus gelda_init_nvm_params_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_acquire_nvm_tesk8lan(GeldaHw* hw);
void gelda_release_nvm_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_read_nvm_tesk8lan(GeldaHw* hw, uint16_t offset, uint16_t words, uint16_t* data);
GeldaStatus gelda_read_nvm_ha08(GeldaHw* hw, uint16_t offset, uint16_t words, uint16_t* data);
GeldaStatus gelda_write_nvm_tesk8lan(GeldaHw* hw, uint16_t offset, uint16_t words, uint16_t* data);
GeldaStatus gelda_update_nvm_checksum_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_update_nvm_checksum_ha08(GeldaHw* hw);
GeldaStatus gelda_validate_nvm_checksum_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_valid_led_default_tesk8lan(GeldaHw* hw, uint16_t* data);

// The chipset family's MAC operations, the table its MAC initialiser
// installs.
GeldaStatus gelda_init_mac_params_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_reset_hw_tesk8lan(GeldaHw* hw);
void gelda_initialize_hw_bits_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_init_hw_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_setup_link_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_setup_copper_link_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_setup_copper_link_vrk_ha07(GeldaHw* hw);
GeldaStatus gelda_get_link_up_info_tesk8lan(GeldaHw* hw, uint16_t* speed, uint16_t* duplex);
GeldaStatus gelda_check_for_copper_link_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_led_on_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_led_off_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_cleanup_led_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_id_led_init_vrklan(GeldaHw* hw);
GeldaStatus gelda_setup_led_vrklan(GeldaHw* hw);
GeldaStatus gelda_cleanup_led_vrklan(GeldaHw* hw);
GeldaStatus gelda_led_on_vrklan(GeldaHw* hw);
GeldaStatus gelda_led_off_vrklan(GeldaHw* hw);
GeldaStatus gelda_rar_set_vrk2lan(GeldaHw* hw, uint8_t* address, uint32_t index);
GeldaStatus gelda_rar_set_vrk_ha07(GeldaHw* hw, uint8_t* address, uint32_t index);
void gelda_update_mc_addr_list_vrk2lan(GeldaHw* hw, uint8_t* addresses, uint32_t count);
bool gelda_check_mng_mode_tesk8lan(GeldaHw* hw);
bool gelda_check_mng_mode_vrklan(GeldaHw* hw);
void gelda_clear_hw_cntrs_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_get_bus_info_tesk8lan(GeldaHw* hw);

// The chipset family's PHY side that its MAC code calls: the software flag
// (0xF00 bit 5) taken without the PHY table, the PHY reset and the steps
// after it, the gate of the automatic PHY configuration, and the PHY
// initialisers its filler installs.
GeldaStatus gelda_acquire_swflag_tesk8lan(GeldaHw* hw);
void gelda_release_swflag_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_phy_hw_reset_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_post_phy_reset_tesk8lan(GeldaHw* hw);
void gelda_gate_hw_phy_config_tesk8lan(GeldaHw* hw, bool gate);
GeldaStatus gelda_init_phy_params_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_init_phy_params_vrklan(GeldaHw* hw);
// The rest of the family's PHY table and its steps (the caller of
// gelda_phy_is_accessible_vrklan and gelda_write_smbus_addr holds the PHY).
GeldaStatus gelda_check_reset_block_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_get_cfg_done_tesk8lan(GeldaHw* hw);
void gelda_lan_init_done_tesk8lan(GeldaHw* hw);
void gelda_power_down_phy_copper_tesk8lan(GeldaHw* hw);
bool gelda_phy_is_accessible_vrklan(GeldaHw* hw);
void gelda_toggle_lanphypc_vrk_ha07(GeldaHw* hw);
GeldaStatus gelda_init_phy_workarounds_vrklan(GeldaHw* hw);
GeldaStatus gelda_set_mdio_slow_mode_ga41(GeldaHw* hw);
GeldaStatus gelda_ga41_phy_workarounds_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_ga42_phy_workarounds_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_ga41_phy_tuning_workaround_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_ga41_phy_powerdown_workaround_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_ga36_phy_powerdown_workaround_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_sw_lcd_config_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_oem_bits_config_tesk8lan(GeldaHw* hw, bool d0_state);
GeldaStatus gelda_write_smbus_addr(GeldaHw* hw);
GeldaStatus gelda_suspend_workarounds_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_resume_workarounds_vrklan(GeldaHw* hw);

// The chipset family's power rules and the helpers they use (the caller of
// the _locked accessors holds the PHY).
GeldaStatus __gelda_access_emi_reg_locked(GeldaHw* hw, uint16_t address, uint16_t* data, bool read);
GeldaStatus gelda_read_emi_reg_locked(GeldaHw* hw, uint16_t address, uint16_t* data);
GeldaStatus gelda_write_emi_reg_locked(GeldaHw* hw, uint16_t address, uint16_t data);
GeldaStatus gelda_copy_rx_addrs_to_phy_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_k1_gig_workaround_ga41(GeldaHw* hw, bool link);
GeldaStatus gelda_k1_workaround_ga42(GeldaHw* hw);
GeldaStatus gelda_k1_workaround_ha07_lp(GeldaHw* hw, bool link);
GeldaStatus gelda_set_eee_vrklan(GeldaHw* hw);
GeldaStatus gelda_set_lplu_state_vrklan(GeldaHw* hw, bool active);
GeldaStatus gelda_set_d0_lplu_state_tesk8lan(GeldaHw* hw, bool active);
GeldaStatus gelda_set_d3_lplu_state_tesk8lan(GeldaHw* hw, bool active);
GeldaStatus gelda_gig_downshift_workaround_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_ga40_lock_loss_workaround_tesk8lan(GeldaHw* hw);
GeldaStatus gelda_platform_pm_vrk_ha07(GeldaHw* hw, bool link);
GeldaStatus gelda_set_obff_timer_vrk_ha07(GeldaHw* hw, uint32_t time);
// value << (5 x scale) nanoseconds of an LTR word (value bits 0-9, scale 10-12).
uint32_t gelda_ltr2ns(uint16_t ltr);
// The reflected IEEE 802.3 CRC-32 of a 6-byte receive address.
uint32_t gelda_calc_rx_da_crc(const uint8_t* address);
GeldaStatus gelda_phy_timing_recovery_workaround_ga42(GeldaHw* hw);

// The ga15 family and its successors.
bool gelda_sgmii_active_ga15(GeldaHw* hw);
bool gelda_sgmii_uses_mdio_ga15(GeldaHw* hw);
// The port's PHY semaphore through the MAC table's software/firmware sync;
// a family without that slot has nothing to take (0).
GeldaStatus gelda_acquire_phy_ga15(GeldaHw* hw);
void gelda_release_phy_ga15(GeldaHw* hw);
GeldaStatus gelda_read_phy_reg_sgmii_ga15(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_sgmii_ga15(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_ga17(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga17(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_phy_hw_reset_sgmii_ga15(GeldaHw* hw);
GeldaStatus gelda_read_i2c_byte_generic(GeldaHw* hw, uint8_t byte_offset, uint8_t dev_addr,
                                        uint8_t* data);
GeldaStatus gelda_write_i2c_byte_generic(GeldaHw* hw, uint8_t byte_offset, uint8_t dev_addr,
                                         uint8_t data);
GeldaStatus gelda_set_eee_ga18(GeldaHw* hw, bool adv1000, bool adv100);
GeldaStatus gelda_set_eee_ga19(GeldaHw* hw, bool adv1000, bool adv100);
GeldaStatus gelda_read_xmdio_reg(GeldaHw* hw, uint16_t address, uint8_t device, uint16_t* data);
GeldaStatus gelda_write_xmdio_reg(GeldaHw* hw, uint16_t address, uint8_t device, uint16_t data);

/* ------------------------------------------------------------------------ */
/* The ga01 generation                                                      */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_init_mac_params_ga01(GeldaHw* hw);
GeldaStatus gelda_init_nvm_params_ga01(GeldaHw* hw);
GeldaStatus gelda_init_phy_params_ga01(GeldaHw* hw);
GeldaStatus gelda_reset_hw_ga01(GeldaHw* hw);
GeldaStatus gelda_init_hw_ga01(GeldaHw* hw);
GeldaStatus gelda_setup_link_ga01(GeldaHw* hw);
GeldaStatus gelda_rar_set_ga01(GeldaHw* hw, uint8_t* address, uint32_t index);
GeldaStatus gelda_read_mac_addr_ga01(GeldaHw* hw);
GeldaStatus gelda_get_bus_info_ga01(GeldaHw* hw);
GeldaStatus gelda_led_on_ga01(GeldaHw* hw);
GeldaStatus gelda_led_off_ga01(GeldaHw* hw);
void gelda_clear_hw_cntrs_ga01(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* The ga02 family (ga02 and ga03)                                          */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_init_mac_params_ga02(GeldaHw* hw);
GeldaStatus gelda_init_nvm_params_ga02(GeldaHw* hw);
GeldaStatus gelda_init_phy_params_ga02(GeldaHw* hw);
void gelda_set_tbi_compatibility_ga02(GeldaHw* hw, bool state);
bool gelda_tbi_compatibility_enabled_ga02(GeldaHw* hw);
void gelda_set_tbi_sbp_ga02(GeldaHw* hw, bool state);
bool gelda_tbi_sbp_enabled_ga02(GeldaHw* hw);
void gelda_disable_init_phy_ga02(GeldaHw* hw, bool disable);
bool gelda_init_phy_disabled_ga02(GeldaHw* hw);
// stats: the adapter's counters (64 bits each), address: the frame's
// destination, length: the frame's length as received.
void gelda_tbi_adjust_stats_ga02(GeldaHw* hw, uint64_t* stats, uint32_t length, uint8_t* address,
                                 uint32_t max_frame_size);
void gelda_raise_mdi_clk_ga02(GeldaHw* hw, uint32_t* ctrl);
void gelda_lower_mdi_clk_ga02(GeldaHw* hw, uint32_t* ctrl);
void gelda_shift_out_mdi_bits_ga02(GeldaHw* hw, uint32_t data, uint16_t count);
uint16_t gelda_shift_in_mdi_bits_ga02(GeldaHw* hw);
GeldaStatus gelda_read_phy_reg_ga02(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga02(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_phy_hw_reset_ga02(GeldaHw* hw);
GeldaStatus gelda_reset_hw_ga02(GeldaHw* hw);
GeldaStatus gelda_init_hw_ga02(GeldaHw* hw);
GeldaStatus gelda_setup_link_ga02(GeldaHw* hw);
GeldaStatus gelda_setup_copper_link_ga02(GeldaHw* hw);
GeldaStatus gelda_setup_fiber_link_ga02(GeldaHw* hw);
GeldaStatus gelda_config_mac_to_phy_ga02(GeldaHw* hw);
GeldaStatus gelda_phy_force_speed_duplex_ga02(GeldaHw* hw);
GeldaStatus gelda_polarity_reversal_workaround_ga02(GeldaHw* hw);
GeldaStatus gelda_check_for_copper_link_ga02(GeldaHw* hw);
GeldaStatus gelda_check_for_fiber_link_ga02(GeldaHw* hw);
GeldaStatus gelda_led_on_ga02(GeldaHw* hw);
GeldaStatus gelda_led_off_ga02(GeldaHw* hw);
void gelda_write_vfta_ga02(GeldaHw* hw, uint32_t offset, uint32_t value);
void gelda_clear_hw_cntrs_ga02(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* The ga07 family (ga07 and ga08)                                          */
/* ------------------------------------------------------------------------ */

extern const uint16_t gelda_ga35_cable_length_table[128];

GeldaStatus gelda_init_mac_params_ga07(GeldaHw* hw);
GeldaStatus gelda_init_nvm_params_ga07(GeldaHw* hw);
GeldaStatus gelda_init_phy_params_ga07(GeldaHw* hw);
GeldaStatus gelda_reset_hw_ga07(GeldaHw* hw);
GeldaStatus gelda_init_hw_ga07(GeldaHw* hw);
void gelda_clear_hw_cntrs_ga07(GeldaHw* hw);
GeldaStatus gelda_setup_led_ga07(GeldaHw* hw);
GeldaStatus gelda_cleanup_led_ga07(GeldaHw* hw);
GeldaStatus gelda_phy_hw_reset_ga07(GeldaHw* hw);
GeldaStatus gelda_phy_init_script_ga07(GeldaHw* hw);
GeldaStatus gelda_setup_copper_link_ga07(GeldaHw* hw);
GeldaStatus gelda_check_for_link_ga07(GeldaHw* hw);
GeldaStatus gelda_config_dsp_after_link_change_ga07(GeldaHw* hw, bool link_up);
GeldaStatus gelda_get_cable_length_ga35_ga07(GeldaHw* hw);
GeldaStatus gelda_set_d3_lplu_state_ga07(GeldaHw* hw, bool active);
GeldaStatus gelda_get_link_up_info_ga07(GeldaHw* hw, uint16_t* speed, uint16_t* duplex);
void gelda_power_down_phy_copper_ga07(GeldaHw* hw);
void gelda_set_dsp_config_ga07(GeldaHw* hw, uint32_t state);
void gelda_get_dsp_config_ga07(GeldaHw* hw, uint32_t* state);
void gelda_set_ffe_config_ga07(GeldaHw* hw, uint32_t state);
void gelda_get_ffe_config_ga07(GeldaHw* hw, uint32_t* state);
void gelda_init_script_state_ga07(GeldaHw* hw, bool state);
void gelda_set_ttl_workaround_state_ga07(GeldaHw* hw, bool state);
bool gelda_ttl_workaround_enabled_ga07(GeldaHw* hw);
GeldaStatus gelda_ga35_ttl_workaround_ga08(GeldaHw* hw);
void gelda_update_tx_fifo_head_ga08(GeldaHw* hw, uint32_t length);
GeldaStatus gelda_fifo_workaround_ga08(GeldaHw* hw, uint32_t length);

/* ------------------------------------------------------------------------ */
/* The ga09 family (ga09, its second member, ga11, ga12, ga13)              */
/* ------------------------------------------------------------------------ */

// The SerDes link states of serdes_link_state.
#define GELDA_SERDES_LINK_DOWN 0
#define GELDA_SERDES_LINK_AUTONEG_PROGRESS 1
#define GELDA_SERDES_LINK_AUTONEG_COMPLETE 2
#define GELDA_SERDES_LINK_FORCED_UP 3

GeldaStatus gelda_init_mac_params_ga09(GeldaHw* hw);
GeldaStatus gelda_init_nvm_params_ga09(GeldaHw* hw);
GeldaStatus gelda_get_hw_semaphore_ga09(GeldaHw* hw);
void gelda_put_hw_semaphore_ga09(GeldaHw* hw);
GeldaStatus gelda_get_hw_semaphore_ga11(GeldaHw* hw);
void gelda_put_hw_semaphore_ga11(GeldaHw* hw);
GeldaStatus gelda_get_hw_semaphore_ga12(GeldaHw* hw);
void gelda_put_hw_semaphore_ga12(GeldaHw* hw);
GeldaStatus gelda_acquire_nvm_ga09(GeldaHw* hw);
void gelda_release_nvm_ga09(GeldaHw* hw);
// The write changes the caller's words in place (the fix-ups below).
GeldaStatus gelda_write_nvm_ga09(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
GeldaStatus gelda_write_nvm_eewr_ga09(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
void gelda_validate_nvm_bits_ga09(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
GeldaStatus gelda_fix_nvm_checksum_ga09(GeldaHw* hw);
GeldaStatus gelda_validate_nvm_checksum_ga09(GeldaHw* hw);
GeldaStatus gelda_update_nvm_checksum_ga09(GeldaHw* hw);
void gelda_set_laa_state_ga09(GeldaHw* hw, bool state);
bool gelda_get_laa_state_ga09(GeldaHw* hw);
GeldaStatus gelda_valid_led_default_ga09(GeldaHw* hw, uint16_t* data);
bool gelda_check_mng_mode_ga12(GeldaHw* hw);
GeldaStatus gelda_init_phy_params_ga09(GeldaHw* hw);
GeldaStatus gelda_get_phy_id_ga09(GeldaHw* hw);
GeldaStatus gelda_set_d0_lplu_state_ga09(GeldaHw* hw, bool active);
GeldaStatus gelda_set_d0_lplu_state_ga12(GeldaHw* hw, bool active);
GeldaStatus gelda_set_d3_lplu_state_ga12(GeldaHw* hw, bool active);
void gelda_power_down_phy_copper_ga09(GeldaHw* hw);
bool gelda_check_phy_ga12(GeldaHw* hw);
GeldaStatus gelda_setup_link_ga09(GeldaHw* hw);
GeldaStatus gelda_setup_copper_link_ga09(GeldaHw* hw);
GeldaStatus gelda_setup_fiber_serdes_link_ga09(GeldaHw* hw);
GeldaStatus gelda_check_for_serdes_link_ga09(GeldaHw* hw);
GeldaStatus gelda_reset_hw_ga09(GeldaHw* hw);
void gelda_initialize_hw_bits_ga09(GeldaHw* hw);
GeldaStatus gelda_init_hw_ga09(GeldaHw* hw);
GeldaStatus gelda_get_cfg_done_ga09(GeldaHw* hw);
void gelda_clear_hw_cntrs_ga09(GeldaHw* hw);
void gelda_clear_vfta_ga09(GeldaHw* hw);
GeldaStatus gelda_led_on_ga12(GeldaHw* hw);
GeldaStatus gelda_read_mac_addr_ga09(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* The ga14lan family                                                       */
/* ------------------------------------------------------------------------ */

extern const uint16_t gelda_ga33_cable_length_table[11];

GeldaStatus gelda_init_mac_params_ga14lan(GeldaHw* hw);
GeldaStatus gelda_init_nvm_params_ga14lan(GeldaHw* hw);
GeldaStatus gelda_init_phy_params_ga14lan(GeldaHw* hw);
GeldaStatus gelda_acquire_swfw_sync_ga14lan(GeldaHw* hw, uint16_t mask);
void gelda_release_swfw_sync_ga14lan(GeldaHw* hw, uint16_t mask);
GeldaStatus gelda_acquire_phy_ga14lan(GeldaHw* hw);
void gelda_release_phy_ga14lan(GeldaHw* hw);
GeldaStatus gelda_acquire_mac_csr_ga14lan(GeldaHw* hw);
void gelda_release_mac_csr_ga14lan(GeldaHw* hw);
GeldaStatus gelda_acquire_nvm_ga14lan(GeldaHw* hw);
void gelda_release_nvm_ga14lan(GeldaHw* hw);
GeldaStatus gelda_read_ga40_reg_ga14lan(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_ga40_reg_ga14lan(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_read_phy_reg_ga33_ga14lan(GeldaHw* hw, uint32_t offset, uint16_t* data);
GeldaStatus gelda_write_phy_reg_ga33_ga14lan(GeldaHw* hw, uint32_t offset, uint16_t data);
GeldaStatus gelda_cfg_on_link_up_ga14lan(GeldaHw* hw);
GeldaStatus gelda_cfg_ga40_1000_ga14lan(GeldaHw* hw);
GeldaStatus gelda_cfg_ga40_10_100_ga14lan(GeldaHw* hw, uint16_t duplex);
GeldaStatus gelda_setup_copper_link_ga14lan(GeldaHw* hw);
GeldaStatus gelda_copper_link_setup_ga33_ga14lan(GeldaHw* hw);
GeldaStatus gelda_phy_force_speed_duplex_ga14lan(GeldaHw* hw);
GeldaStatus gelda_get_cable_length_ga14lan(GeldaHw* hw);
GeldaStatus gelda_get_cfg_done_ga14lan(GeldaHw* hw);
GeldaStatus gelda_get_link_up_info_ga14lan(GeldaHw* hw, uint16_t* speed, uint16_t* duplex);
void gelda_power_down_phy_copper_ga14lan(GeldaHw* hw);
GeldaStatus gelda_read_mac_addr_ga14lan(GeldaHw* hw);
GeldaStatus gelda_reset_hw_ga14lan(GeldaHw* hw);
void gelda_initialize_hw_bits_ga14lan(GeldaHw* hw);
GeldaStatus gelda_init_hw_ga14lan(GeldaHw* hw);
void gelda_clear_hw_cntrs_ga14lan(GeldaHw* hw);
// The write changes the caller's words in place (the fix-ups below).
GeldaStatus gelda_write_nvm_ga14lan(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
void gelda_validate_nvm_bits_ga14lan(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);

/* ------------------------------------------------------------------------ */
/* The ga15 family (ga15 to ga19; ga20 to ga22 build on it)                 */
/* ------------------------------------------------------------------------ */

// Operation tables, NVM and semaphores.
GeldaStatus gelda_init_mac_params_ga15(GeldaHw* hw);
GeldaStatus gelda_init_nvm_params_ga15(GeldaHw* hw);
GeldaStatus gelda_acquire_swfw_sync_ga15(GeldaHw* hw, uint16_t mask);
void gelda_release_swfw_sync_ga15(GeldaHw* hw, uint16_t mask);
GeldaStatus gelda_acquire_nvm_ga15(GeldaHw* hw);
void gelda_release_nvm_ga15(GeldaHw* hw);
GeldaStatus gelda_update_nvm_checksum_with_offset(GeldaHw* hw, uint16_t offset);
GeldaStatus gelda_validate_nvm_checksum_with_offset(GeldaHw* hw, uint16_t offset);
GeldaStatus gelda_update_nvm_checksum_ga17(GeldaHw* hw);
GeldaStatus gelda_validate_nvm_checksum_ga17(GeldaHw* hw);
GeldaStatus gelda_update_nvm_checksum_ga18(GeldaHw* hw);
GeldaStatus gelda_validate_nvm_checksum_ga18(GeldaHw* hw);
GeldaStatus gelda_valid_led_default_ga15(GeldaHw* hw, uint16_t* data);
GeldaStatus gelda_get_protected_blocks_ga16(GeldaHw* hw, GeldaProtectedBlock* blocks,
                                            uint16_t* count, uint32_t type_mask, uint16_t* image,
                                            uint32_t image_size);
GeldaStatus gelda_get_protected_blocks_ga17(GeldaHw* hw, GeldaProtectedBlock* blocks,
                                            uint16_t* count, uint32_t type_mask, uint16_t* image,
                                            uint32_t image_size);

// Media, PHY and link.
GeldaStatus gelda_init_phy_params_ga15(GeldaHw* hw);
GeldaStatus gelda_get_media_type_ga15(GeldaHw* hw);
GeldaStatus gelda_set_sfp_media_type_ga15(GeldaHw* hw);
GeldaStatus gelda_get_phy_id_ga15(GeldaHw* hw);
// The set-up sequences of the external PHYs 0x01410DD0 and 0x01410EA0.
GeldaStatus gelda_initialize_phy_01410dd0(GeldaHw* hw);
GeldaStatus gelda_initialize_phy_01410ea0(GeldaHw* hw);
GeldaStatus gelda_set_d0_lplu_state_ga15(GeldaHw* hw, bool active);
GeldaStatus gelda_set_d0_lplu_state_ga17(GeldaHw* hw, bool active);
GeldaStatus gelda_set_d3_lplu_state_ga17(GeldaHw* hw, bool active);
GeldaStatus gelda_get_cfg_done_ga15(GeldaHw* hw);
void gelda_power_down_phy_copper_ga15(GeldaHw* hw);
GeldaStatus gelda_read_emi_reg(GeldaHw* hw, uint16_t address, uint16_t* data);
GeldaStatus __gelda_access_emi_reg(GeldaHw* hw, uint16_t address, uint16_t* data, bool read);
GeldaStatus gelda_setup_copper_link_ga15(GeldaHw* hw);
GeldaStatus gelda_setup_serdes_link_ga15(GeldaHw* hw);
GeldaStatus gelda_check_for_link_ga15(GeldaHw* hw);
GeldaStatus gelda_check_for_link_media_swap(GeldaHw* hw);
GeldaStatus gelda_get_link_up_info_ga15(GeldaHw* hw, uint16_t* speed, uint16_t* duplex);
GeldaStatus gelda_get_pcs_speed_and_duplex_ga15(GeldaHw* hw, uint16_t* speed, uint16_t* duplex);
void gelda_power_up_serdes_link_ga15(GeldaHw* hw);
void gelda_shutdown_serdes_link_ga15(GeldaHw* hw);

// The bit-banged I2C engine (register 0x102C); copy is the caller's working
// value of the register.
void gelda_i2c_start(GeldaHw* hw);
void gelda_i2c_stop(GeldaHw* hw);
void gelda_i2c_bus_clear(GeldaHw* hw);
GeldaStatus gelda_clock_out_i2c_byte(GeldaHw* hw, uint8_t data);
GeldaStatus gelda_clock_in_i2c_byte(GeldaHw* hw, uint8_t* data);
GeldaStatus gelda_clock_out_i2c_bit(GeldaHw* hw, bool bit);
GeldaStatus gelda_clock_in_i2c_bit(GeldaHw* hw, bool* bit);
GeldaStatus gelda_get_i2c_ack(GeldaHw* hw);
GeldaStatus gelda_set_i2c_data(GeldaHw* hw, uint32_t* copy, bool bit);
void gelda_raise_i2c_clk(GeldaHw* hw, uint32_t* copy);
void gelda_lower_i2c_clk(GeldaHw* hw, uint32_t* copy);
bool gelda_get_i2c_data(uint32_t* copy);
GeldaStatus gelda_set_i2c_bb(GeldaHw* hw);

// Reset, initialisation and MAC features.
extern const uint16_t gelda_ga17_rxpbs_table[11];
extern const uint8_t gelda_emc_temp_data[4];
extern const uint8_t gelda_emc_therm_limit[4];

GeldaStatus gelda_reset_hw_ga15(GeldaHw* hw);
GeldaStatus gelda_reset_hw_ga17(GeldaHw* hw);
GeldaStatus gelda_reset_init_script_ga15(GeldaHw* hw);
GeldaStatus gelda_set_pcie_completion_timeout(GeldaHw* hw);
GeldaStatus gelda_init_hw_ga15(GeldaHw* hw);
void gelda_clear_hw_cntrs_ga15(GeldaHw* hw);
void gelda_config_collision_dist_ga15(GeldaHw* hw);
GeldaStatus gelda_read_mac_addr_ga15(GeldaHw* hw);
GeldaStatus gelda_reset_mdicnfg_ga17(GeldaHw* hw);
GeldaStatus gelda_init_thermal_sensor_thresh_generic(GeldaHw* hw);
GeldaStatus gelda_get_thermal_sensor_data_generic(GeldaHw* hw);
GeldaStatus gelda_get_eee_status_ga19(GeldaHw* hw, bool* lpi);
void gelda_write_vfta_ga18(GeldaHw* hw, uint32_t index, uint32_t value);
void gelda_clear_vfta_ga18(GeldaHw* hw);
void gelda_tornu_set_replication_pf(GeldaHw* hw, bool enable);
void gelda_tornu_set_loopback_pf(GeldaHw* hw, bool enable);
void gelda_tornu_set_anti_spoofing_pf(GeldaHw* hw, bool enable, uint32_t pf);
void gelda_rx_fifo_flush_ga15(GeldaHw* hw);
uint16_t gelda_rxpbs_adjust_ga17(GeldaHw* hw, uint32_t code);

/* ------------------------------------------------------------------------ */
/* The ga20 and ga22 generations                                            */
/* ------------------------------------------------------------------------ */

GeldaStatus gelda_init_nvm_params_ga20(GeldaHw* hw);
GeldaStatus gelda_init_hw_ga20(GeldaHw* hw);
bool gelda_get_flash_presence_ga20(GeldaHw* hw);
GeldaStatus gelda_read_nvm_srrd_ga20(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
GeldaStatus gelda_write_nvm_srwr_ga20(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
// 0, or -1 when a word's done bit never came (the word may be lost).
GeldaStatus gelda_write_nvm_srwr(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
GeldaStatus gelda_validate_nvm_checksum_ga20(GeldaHw* hw);
GeldaStatus gelda_update_nvm_checksum_ga20(GeldaHw* hw);
GeldaStatus gelda_update_flash_ga20(GeldaHw* hw);
GeldaStatus gelda_pool_flash_update_done_ga20(GeldaHw* hw);
GeldaStatus gelda_read_invm_ga20(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
GeldaStatus gelda_read_invm_word_ga20(GeldaHw* hw, uint8_t address, uint16_t* data);
GeldaStatus gelda_acquire_nvm_ga20(GeldaHw* hw);
void gelda_release_nvm_ga20(GeldaHw* hw);
GeldaStatus gelda_acquire_swfw_sync_ga20(GeldaHw* hw, uint16_t mask);
void gelda_release_swfw_sync_ga20(GeldaHw* hw, uint16_t mask);
GeldaStatus gelda_get_hw_semaphore_ga20(GeldaHw* hw);
GeldaStatus gelda_valid_led_default_ga20(GeldaHw* hw, uint16_t* data);
GeldaStatus gelda_get_cfg_done_ga20(GeldaHw* hw);
GeldaStatus gelda_pll_workaround_ga20(GeldaHw* hw);
GeldaStatus __gelda_access_xmdio_reg(GeldaHw* hw, uint16_t address, uint8_t device, uint16_t* data,
                                     bool read);

GeldaStatus gelda_init_nvm_params_ga22(GeldaHw* hw);
GeldaStatus gelda_init_hw_ga22(GeldaHw* hw);
bool gelda_get_flash_presence_ga22(GeldaHw* hw);
GeldaStatus gelda_read_nvm_srrd_ga22(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
GeldaStatus gelda_write_nvm_srwr_ga22(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
GeldaStatus __gelda_write_nvm_srwr(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
GeldaStatus gelda_validate_nvm_checksum_ga22(GeldaHw* hw);
GeldaStatus gelda_update_nvm_checksum_ga22(GeldaHw* hw);
GeldaStatus gelda_update_flash_ga22(GeldaHw* hw);
GeldaStatus gelda_pool_flash_update_done_ga22(GeldaHw* hw);
GeldaStatus gelda_read_invm_ga22(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data);
GeldaStatus gelda_read_invm_word_ga22(GeldaHw* hw, uint8_t address, uint16_t* data);
GeldaStatus gelda_read_invm_version_ga22(GeldaHw* hw, GeldaFwVersion* version);
GeldaStatus gelda_acquire_nvm_ga22(GeldaHw* hw);
void gelda_release_nvm_ga22(GeldaHw* hw);
GeldaStatus gelda_acquire_swfw_sync_ga22(GeldaHw* hw, uint16_t mask);
void gelda_release_swfw_sync_ga22(GeldaHw* hw, uint16_t mask);
GeldaStatus gelda_get_hw_semaphore_ga22(GeldaHw* hw);
GeldaStatus gelda_valid_led_default_ga22(GeldaHw* hw, uint16_t* data);
GeldaStatus gelda_get_cfg_done_ga22(GeldaHw* hw);
GeldaStatus gelda_pll_workaround_ga22(GeldaHw* hw);

/* ------------------------------------------------------------------------ */
/* Debug output                                                             */
/* ------------------------------------------------------------------------ */

// Every function of the hardware code traces its entry; diagnostics name the
// printing function.
#define GELDA_ENTRY() VekMaskedDebugPrint(GELDA_DEBUG_ENTRY, "Entering %s\n", __func__)
#define GELDA_DEBUG(format, ...) \
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: " format, __func__ __VA_OPT__(, ) __VA_ARGS__)
