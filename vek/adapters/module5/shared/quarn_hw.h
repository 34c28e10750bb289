// Family Quarn's hardware layer: the hardware structure at the start of
// module 5's private block, the admin-queue records, the records of the
// command wrappers, and every quarn_ function and hardware-layer adapter
// operation of the module. Both halves of module 5 (the adapter layer and
// the hardware layer) include this header; nothing outside module 5 does.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek.h"
#include "vek/adapters/module5/shared/quarn_devices.h"
#include "vek/src/adapter/adapter_interface.h"

/* ------------------------------------------------------------------------ */
/* Status                                                                   */
/* ------------------------------------------------------------------------ */

// 0 success, negative errors. Only the adapter layer turns it into a
// VekStatus.
typedef int32_t QuarnStatus VEK_MUST_CHECK_TYPE;

// The one value that means success. The profile and HMC code compares with it and hands any other
// value up unchanged, so a failure keeps its original code up to the adapter layer.
#define QUARN_SUCCESS 0
#define QUARN_ERR_NVM -1                // NVM access refused (limits, autoload)
#define QUARN_ERR_NVM_CHECKSUM -2       // checksum wrong or not computable
#define QUARN_ERR_CONFIG -4             // a queue size of 0, an unsupported mode
// The profile code returns this for a layout that does not fit: a table or section beyond the
// profile's size, or an admin-command section shorter than the length it announces.
#define QUARN_ERR_PARAM -5              // bad parameter
#define QUARN_ERR_UNKNOWN_PHY -7        // PHY not reachable on this device
#define QUARN_ERR_INVALID_MAC_ADDR -10  // multicast or all-zero address
#define QUARN_ERR_DEVICE_NOT_SUPPORTED -11
#define QUARN_ERR_RESET_FAILED -15  // a reset did not complete
#define QUARN_ERR_NO_MEMORY -18
// quarn_add_sd_table_entry returns this when the segment table is missing. The other HMC functions
// report the same situation with their index codes, so a caller cannot rely on this value for it
// everywhere.
#define QUARN_ERR_BAD_PTR -19      // a table that is not there
#define QUARN_ERR_SIZE -26         // size too large
#define QUARN_ERR_AQ_NOT_INIT -32  // queue down, or its head out of range
#define QUARN_ERR_TIMEOUT -37      // a register poll timed out
#define QUARN_ERR_INVALID_SD_INDEX -45
// Covers three cases in the PD functions: no HMC record, no segment table, and a PD number whose
// segment, pd_index / 512, is at or above sd_cnt.
#define QUARN_ERR_INVALID_PD_INDEX -46
// Returned by quarn_remove_pd_bp for a segment that is not paged or has no PD array.
// quarn_add_pd_table_entry treats the same segment as nothing to do and returns success.
#define QUARN_ERR_INVALID_SD_TYPE -47
#define QUARN_ERR_AQ_ERROR -53  // firmware error, read-back wrong, error event
#define QUARN_ERR_AQ_TIMEOUT -54
#define QUARN_ERR_AQ_FULL -56
#define QUARN_ERR_AQ_NO_WORK -57  // no event pending
#define QUARN_ERR_NVM_BLANK_MODE -59
#define QUARN_ERR_NOT_IMPLEMENTED -60     // the firmware has no such command
// In the two quarn_prep_remove functions this is an ordinary answer: the segment still has users
// and must not be taken down yet.
#define QUARN_ERR_NOT_READY -63           // queue state, core reset upcoming, in use
// Besides a function that is not the PF, the profile code uses this for the invalid track id and
// for a section type that does not suit the direction, write or rollback.
#define QUARN_ERR_DEVICE_NOT_ALLOWED -64  // a VF's request, an invalid profile
#define QUARN_ERR_FW_API_VERSION -65
#define QUARN_ERR_AQ_CRITICAL -66  // send queue reported a critical error

// The firmware's return values callers test after a failed send.
#define QUARN_AQ_RC_EAGAIN 8
// These are firmware values and not a QuarnStatus: they are positive, while the status errors
// above are negative. They are to be compared with the asq_last_status of the queue record.
#define QUARN_AQ_RC_EBUSY 12
#define QUARN_AQ_RC_ENOSPC 16

/* ------------------------------------------------------------------------ */
/* Descriptor flags and a few constants                                     */
/* ------------------------------------------------------------------------ */

#define QUARN_AQ_FLAG_ERR 0x0004u  // set by the firmware on an event
#define QUARN_AQ_FLAG_LB 0x0200u   // buffer longer than 512 bytes
// The direction is seen from the firmware. The flag belongs to commands that send data to the
// device, such as writing a profile section, and not to those that fetch data, such as the profile
// list.
#define QUARN_AQ_FLAG_RD 0x0400u   // the firmware reads the buffer
#define QUARN_AQ_FLAG_BUF 0x1000u  // a buffer travels
#define QUARN_AQ_FLAG_SI 0x2000u   // default flags of a direct command
// Only a buffer longer than this counts as large. The 64-byte record of quarn_add_pinfo_to_list
// stays below the limit, while the 536-byte answer with the PHY abilities is above it.
#define QUARN_AQ_LARGE_BUF 512u

// Hardware flags word (QuarnHw.flags).
#define QUARN_HW_FLAG_NVM_OVER_AQ (1ull << 0)  // shadow-RAM reads use the admin queue
// The flags are 64-bit constants, like the flags field they are kept in. With a 32-bit unsigned
// constant, an inverted mask would also clear the upper half of the field.
#define QUARN_HW_FLAG_SWITCH_TAGS (1ull << 1)  // the switch configuration takes tags
#define QUARN_HW_FLAG_PHY_OVER_AQ (1ull << 2)  // PHY registers and LEDs over the admin queue

// Hardware-code MAC types.
#define QUARN_MAC_QA01 1u  // qa01, qa02, qa03
// A virtual function's type is the type of its physical function plus one: 1 and 2 belong
// together, as do 3 and 4.
#define QUARN_MAC_QA01_VF 2u
#define QUARN_MAC_QA04 3u
#define QUARN_MAC_QA04_VF 4u
#define QUARN_MAC_GENERIC 5u  // another device of the maker: not driven

// quarn_validate_profile compares this with the upper 16 bits of each entry in a profile's device
// table.
#define QUARN_PCI_VENDOR_ID VEK_MAKER_PCI_VENDOR_ID

// The NVM resource of the firmware's resource commands.
#define QUARN_NVM_RESOURCE_ID 1u
#define QUARN_RESOURCE_READ 1u
#define QUARN_RESOURCE_WRITE 2u

// 2048 words of 16 bits are 4096 bytes, the same size as QUARN_NVM_PAGE_BYTES. A shadow RAM of
// 65,536 words has 32 such sectors.
#define QUARN_SR_SECTOR_SIZE_IN_WORDS 2048u
// A word offset and not a byte offset: word 63 starts at byte 126.
#define QUARN_SR_SW_CHECKSUM_WORD 0x3Fu

/* ------------------------------------------------------------------------ */
/* Register offsets and bits                                                */
/* ------------------------------------------------------------------------ */

// Shadow RAM and flash access
#define QUARN_SR_CONTROL 0xB6110u
#define QUARN_SR_DATA 0xB6114u
#define QUARN_SR_DONE 0x80000000u
#define QUARN_SR_START 0x40000000u
// The address takes bits 14 to 28, so a word address is shifted left by 14: word 0x3F becomes
// 0xFC000. The start and done bits, 30 and 31, lie outside the field.
#define QUARN_SR_ADDRESS_FIELD 0x1FFFC000u
#define QUARN_NVM_STATUS 0xB6100u
#define QUARN_FLASH_ID 0xB6104u
#define QUARN_FLASH_ACCESS 0xB6108u
#define QUARN_FLA_SCK 0x1u
#define QUARN_FLA_CS 0x2u
#define QUARN_FLA_SI 0x4u
// These four are single bits of one register, as are request and grant below. Code that changes
// one line has to write the register with the other bits kept as they are.
#define QUARN_FLA_SO 0x8u
#define QUARN_FLA_REQ 0x10u
#define QUARN_FLA_GNT 0x20u
#define QUARN_FLA_BUSY 0x40000000u
#define QUARN_FLA_DEVICE_ERASE 0x80000000u
#define QUARN_EMP_CONTROL 0xB6120u
#define QUARN_EMP_DATA 0xB6124u
#define QUARN_FLASH_WINDOW 0xBE484u
#define QUARN_SPI_CONTROL 0xB7020u
#define QUARN_SPI_STATUS 0xB7024u
#define QUARN_SPI_COMMAND 0xB70F4u
#define QUARN_SPI_ADDRESS 0xB70F8u
#define QUARN_SPI_COUNT 0xB70FCu
#define QUARN_SPI_WRITE_DATA 0xB7100u
#define QUARN_SPI_READ_DATA 0xB7300u
// Eight bits hold counts up to 255. A count of 256 would leave 0 in the field, so longer transfers
// have to be split before the register is written.
#define QUARN_SPI_COUNT_FIELD 0xFFu  // the count register keeps 8 bits
#define QUARN_TIMER 0x881BCu
#define QUARN_NVM_PAGE_BYTES 4096u
// A bank of 65,536 bytes holds 16 pages of QUARN_NVM_PAGE_BYTES.
#define QUARN_NVM_BANK_BYTES 0x10000u

// Resets, NVM load and function identity
#define QUARN_RESET_CONTROL 0xB8180u
#define QUARN_RESET_STATUS 0xB8188u
#define QUARN_RESET_TRIGGER 0xB8190u
#define QUARN_NVM_LOAD_STATUS 0xB6008u
#define QUARN_NVM_LOAD_CORE_DONE 0x08u
// The two done bits are separate. Code that needs both parts loaded has to compare with 0x18 and
// not merely test for a non-zero result.
#define QUARN_NVM_LOAD_GLOBAL_DONE 0x10u
#define QUARN_DEBUG_FIRMWARE 0x78E8Cu
#define QUARN_PF_QUEUE_ALLOCATION 0x1C0400u
#define QUARN_PF_VF_ALLOCATION 0x1C0500u
#define QUARN_PORT_NUMBER 0x1C0480u
#define QUARN_PCI_CAPABILITIES 0xBE4A8u
#define QUARN_PCI_CONFIG2 0xBE494u
#define QUARN_FUNCTION_RID 0x9C000u
#define QUARN_PF_CONTROL 0x92400u
#define QUARN_RX_CONTROL0 0x12A500u
#define QUARN_QUEUE_FILTER_CONTROL 0x1C0AC0u

// GPIO pins, LEDs and MDIO
#define QUARN_GPIO_CONTROL 0x88100u
#define QUARN_GPIO_NOT_PORT_SPECIFIC 0x8u
#define QUARN_GPIO_BLINK 0x800u
// The mode is a 5-bit number, 0 to 31, that has to be shifted by 12: a register value of 0xC000 in
// this field is mode 12. The blink bit, 11, lies directly below and is not part of it.
#define QUARN_GPIO_LED_MODE 0x1F000u  // bits 16:12
#define QUARN_PHY_LED_PROVISIONING 0xC430
#define QUARN_PHY_LED_LINK_MODE 0x00F0
// Bit 8 lies directly above the link-mode field, bits 4 to 7, so the two can be changed
// independently within the 16-bit PHY register.
#define QUARN_PHY_LED_MANUAL_ON 0x0100
#define QUARN_MDIO_COMMAND 0x8818Cu
#define QUARN_MDIO_DATA 0x8819Cu
#define QUARN_MDIO_BUSY 0x40000000u
#define QUARN_MDIO_I2C_SELECT 0x881C0u

// I2C: the bit-banged lines and the command engine
#define QUARN_I2C_PARAMETERS 0x881ACu
#define QUARN_I2C_BIT_BANG (1u << 8)
#define QUARN_I2C_CLOCK_OUT (1u << 9)
// Each of the two bus lines has three bits of its own: output, release and input. For the data
// line these are bits 10, 11 and 12, for the clock bits 9, 13 and 14. What was driven and what the
// line shows are thus read from different bits.
#define QUARN_I2C_DATA_OUT (1u << 10)
#define QUARN_I2C_DATA_RELEASE (1u << 11)
#define QUARN_I2C_DATA_IN (1u << 12)
#define QUARN_I2C_CLOCK_RELEASE (1u << 13)
#define QUARN_I2C_CLOCK_IN (1u << 14)
#define QUARN_GENERAL_STATUS 0xB612Cu
#define QUARN_I2C_COMMAND 0x881E0u
#define QUARN_I2C_COMMAND_READY (1u << 29)
// The unsigned constant matters here: shifting a signed 1 into bit 31 would reach the sign bit,
// and the result would turn negative when compared or widened.
#define QUARN_I2C_COMMAND_ERROR (1u << 31)
#define QUARN_I2C_COMMAND_READ (1u << 27)

// Sideband window
#define QUARN_SB_COMMAND 0xBE708u
#define QUARN_SB_DATA 0xBE70Cu
#define QUARN_SB_BUSY 0x80000000u
// Two bits, 18 and 19. Either of them is an error, so the test is for a non-zero result and not
// for equality with the mask.
#define QUARN_SB_ERRORS 0x000C0000u

// Time sync
#define QUARN_SYSTEM_TIME_LOW 0x1E4100u
// Upper half of a 64-bit value that is spread over two registers. The half must be widened to 64
// bits before it is shifted: high 1 and low 0 make 4,294,967,296.
#define QUARN_SYSTEM_TIME_HIGH 0x1E4120u
#define QUARN_TIME_INCREMENT_LOW 0x1E4040u
#define QUARN_TIME_INCREMENT_HIGH 0x1E4060u
#define QUARN_TIME_ADJUSTMENT 0x1E4280u
#define QUARN_TX_STAMP_STATUS 0x1E4220u
#define QUARN_TX_STAMP_LOW 0x1E41C0u
#define QUARN_TX_STAMP_HIGH 0x1E41E0u
#define QUARN_RX_STAMP_STATUS 0x85140u
#define QUARN_TX_TIME_CONTROL 0x1E4200u
#define QUARN_RX_TIME_CONTROL 0x85020u
#define QUARN_RX_TIME_CONTROL_A 0x245900u
#define QUARN_RX_TIME_CONTROL_B 0x245980u

// MAC, link and flow control
#define QUARN_MAC_CONFIG 0x1E2000u
#define QUARN_HIGH_SPEED_MAC_CONFIG 0x1E3050u
#define QUARN_LINK_STATUS 0x1E2420u
#define QUARN_PHY_CONTROL 0x8C260u
#define QUARN_LINE_LOOPBACK_A 0x1E24E0u
#define QUARN_LINE_LOOPBACK_B 0x1E3550u
#define QUARN_FLOW_CONTROL_TX 0x1E4640u
#define QUARN_FLOW_CONTROL_RX 0x1E2400u
#define QUARN_FLOW_CONTROL_REFRESH 0x1C0980u
#define QUARN_MAX_FRAME 0x1E2140u
#define QUARN_STORE_BAD 0x256BE0u

// Queues
#define QUARN_TX_QUEUE_ENABLE 0x100000u
#define QUARN_RX_QUEUE_ENABLE 0x120000u
// Request and status are different bits. A register that reads 0x1 holds the request but not yet
// the status, while 0x5 holds both, so writing the request does not prove that the queue has
// changed state.
#define QUARN_QUEUE_ENABLE_STATUS 0x4u
#define QUARN_QUEUE_ENABLE_REQUEST 0x1u
#define QUARN_TX_QUEUE_ASSIGN 0x104000u
#define QUARN_TX_TAIL 0x108000u
#define QUARN_RX_TAIL 0x128000u
#define QUARN_TX_QUEUE_CLEARED 0xE4000u
#define QUARN_TX_PRE_QUEUE 0xE6500u

// Admin queues: the register sets of the PF and the tools, the length
// registers' bits and the VF's registers.
#define QUARN_PF_ATQ_BAL 0x80000u
#define QUARN_PF_ATQ_BAH 0x80100u
#define QUARN_PF_ATQ_LEN 0x80200u
#define QUARN_PF_ATQ_H 0x80300u
#define QUARN_PF_ATQ_T 0x80400u
// Each receive-ring register is 0x80 above the send-ring register of the same purpose, for example
// 0x80200 and 0x80280 for the two lengths.
#define QUARN_PF_ARQ_BAL 0x80080u
#define QUARN_PF_ARQ_BAH 0x80180u
#define QUARN_PF_ARQ_LEN 0x80280u
#define QUARN_PF_ARQ_H 0x80380u
#define QUARN_PF_ARQ_T 0x80480u
// The offset places the tools registers between the PF's send and receive registers: the send
// length at 0x80200 becomes 0x80240, below the PF's receive length at 0x80280. The two register
// sets therefore do not overlap.
#define QUARN_TOOLS_AQ_OFFSET 0x40u  // the tools set is 0x40 higher
#define QUARN_TOOLS_ATQ_BAL (QUARN_PF_ATQ_BAL + QUARN_TOOLS_AQ_OFFSET)
#define QUARN_TOOLS_ATQ_BAH (QUARN_PF_ATQ_BAH + QUARN_TOOLS_AQ_OFFSET)
#define QUARN_TOOLS_ATQ_LEN (QUARN_PF_ATQ_LEN + QUARN_TOOLS_AQ_OFFSET)
#define QUARN_TOOLS_ATQ_H (QUARN_PF_ATQ_H + QUARN_TOOLS_AQ_OFFSET)
#define QUARN_TOOLS_ATQ_T (QUARN_PF_ATQ_T + QUARN_TOOLS_AQ_OFFSET)
#define QUARN_TOOLS_ARQ_LEN (QUARN_PF_ARQ_LEN + QUARN_TOOLS_AQ_OFFSET)
#define QUARN_TOOLS_ARQ_H (QUARN_PF_ARQ_H + QUARN_TOOLS_AQ_OFFSET)
#define QUARN_TOOLS_ARQ_T (QUARN_PF_ARQ_T + QUARN_TOOLS_AQ_OFFSET)
#define QUARN_AQ_LEN_ENABLE 0x80000000u
// The enable and critical bits share the register with the ring length. A value read back has to
// be masked before it is used as a length.
#define QUARN_AQ_LEN_CRITICAL 0x40000000u
// Ten bits, so a head taken through this mask is between 0 and 1023. It still has to be compared
// with the ring's own count, which may be smaller.
#define QUARN_AQ_HEAD_MASK 0x3FFu
// PF-side admin-queue registers of VF v (+ 4v).
#define QUARN_VF_ATQ_BAH 0x81000u
// VF 5 has its register at 0x80800 + 20 = 0x80814. The ten register groups are 0x400 apart, which
// is room for 256 VFs; a larger number would reach the registers of the next group.
#define QUARN_VF_ATQ_BAL 0x80800u
#define QUARN_VF_ATQ_LEN 0x81800u
#define QUARN_VF_ATQ_HEAD 0x82000u
#define QUARN_VF_ATQ_TAIL 0x82800u
#define QUARN_VF_ARQ_BAH 0x81400u
#define QUARN_VF_ARQ_BAL 0x80C00u
#define QUARN_VF_ARQ_LEN 0x81C00u
#define QUARN_VF_ARQ_HEAD 0x82400u
#define QUARN_VF_ARQ_TAIL 0x82C00u

// HMC: segment descriptors and object sizes
#define QUARN_SD_DATA_HIGH 0xC0200u
#define QUARN_SD_DATA_LOW 0xC0100u
// Written last when a segment entry is cleared: ClearSd first fills the two data registers and
// then names the entry here.
#define QUARN_SD_COMMAND 0xC0000u
// Combined with the segment index in one write: segment 2 is addressed as 0x80000002.
#define QUARN_SD_COMMAND_WRITE 0x80000000u
#define QUARN_SD_CLEAR_PAGED 0x800u
// Differs from the paged value in bit 1 alone. The value has to suit the type with which the
// segment was added, which is why each of the two removal functions passes its own.
#define QUARN_SD_CLEAR_DIRECT 0x802u
// Written after a PD slot in memory has been set to 0, so that the controller does not go on using
// the descriptor it read earlier.
#define QUARN_PD_INVALIDATE 0xC0300u
#define QUARN_HMC_TX_OBJECT_SIZE 0xC2004u
#define QUARN_HMC_MAX_LAN_QUEUES 0xC2008u
#define QUARN_HMC_RX_OBJECT_SIZE 0xC200Cu
#define QUARN_HMC_FCOE_CONTEXT_SIZE 0xC2010u
#define QUARN_HMC_MAX_FCOE_CONTEXTS 0xC2014u
#define QUARN_HMC_FCOE_FILTER_SIZE 0xC2018u
#define QUARN_HMC_MAX_FCOE_FILTERS 0xC20D0u

// External PHY (qa08): vendor registers, its EEPROM, microcode RAM and SBUS
#define QUARN_QA08_VENDOR_MMD 0x1Fu
#define QUARN_QA08_RESET_CONTROL 0xF404
#define QUARN_QA08_I2C_COMMAND 0xF848
#define QUARN_QA08_EEPROM_ADDRESS 0xF849
#define QUARN_QA08_EEPROM_STATUS 0xF84A
#define QUARN_QA08_EEPROM_WRITE_DATA 0xF84B
#define QUARN_QA08_FUSE_CONTROL 0xF418
#define QUARN_QA08_EEPROM_PRESENCE 0xF428
// qa09 RAM window.
#define QUARN_QA08_RAM_ADDRESS 0xF840
#define QUARN_QA08_RAM_WRITE_DATA 0xF841
#define QUARN_QA08_RAM_READ_DATA 0xF842
#define QUARN_QA08_RAM_COMMAND 0xF843
#define QUARN_QA08_RAM_INCREMENT 0xF844
#define QUARN_QA08_RAM_SETTLE 0xF847
// SBus window.
#define QUARN_QA08_SBUS_COMMAND 0xF441
#define QUARN_QA08_SBUS_ADDRESS 0xF442
#define QUARN_QA08_SBUS_EXECUTE 0xF443
// The PHY registers are 16 bits wide, so a 32-bit SBus value takes two of them: 0x12345678 is
// split into 0x5678 here and 0x1234 in the high register. Reading uses a pair of its own.
#define QUARN_QA08_SBUS_WRITE_LOW 0xF444
#define QUARN_QA08_SBUS_WRITE_HIGH 0xF445
#define QUARN_QA08_SBUS_READ_LOW 0xF448
#define QUARN_QA08_SBUS_READ_HIGH 0xF449
#define QUARN_PHY_DEBUG_ENABLE 0x10u
#define QUARN_PHY_DEBUG_ALL_PORTS 0x20u

// A PHY firmware version field that holds a version
#define QUARN_PHY_VERSION_VALID 0x80000000u

/* ------------------------------------------------------------------------ */
/* Memory records and the admin queue                                       */
/* ------------------------------------------------------------------------ */

// One DMA allocation (quarn_allocate_dma_mem).
struct QuarnDmaMem {
  // The two addresses name the same memory: va is for the processor, pa for the device. The HMC
  // code writes PD slots through va and puts pa into the descriptors, and it takes a pa of 0 to
  // mean that nothing is allocated.
  void* va;
  uint64_t pa;
  uint32_t size;
};

// One plain, zero-filled allocation (quarn_allocate_virt_mem).
struct QuarnVirtMem {
  // The zero fill is relied upon: quarn_add_sd_table_entry does not clear its new PD array, and
  // quarn_add_pd_table_entry expects unused entries to have valid and ref_cnt at 0.
  void* va;
  uint32_t size;
};

// The lock operations are empty; the record only gives them something to
// point at.
struct QuarnSpinlock {
  uint32_t unused;
};

// Declared ahead because the callback below takes a pointer to it. The full structure contains the
// queue records and so can only be defined after them.
struct QuarnHw;

// The options of one send; the send ring keeps a copy per slot.
struct QuarnAsqCmdDetails {
  void (*callback)(QuarnHw* hw, AdminQDescriptor* descriptor);
  uint64_t cookie;
  uint16_t flags_ena;
  uint16_t flags_dis;
  uint8_t async;
  // Two bytes of padding follow, which put wb_desc at offset 24 and make the record 32 bytes on a
  // 64-bit target. The assertion at the end of this header holds that size.
  uint8_t postpone;
  AdminQDescriptor* wb_desc;  // receives the last copy of the ring entry
};

// One event taken off the receive ring.
struct QuarnArqEventInfo {
  AdminQDescriptor desc;
  uint16_t msg_len;  // set on return
  // To be set by the caller before an event is taken, together with msg_buf. msg_len is the
  // answer, so the two must not be confused when the same record is used for the next event.
  uint16_t buf_len;  // capacity of msg_buf
  uint8_t* msg_buf;  // may be NULL
};

// One ring; the same layout for send and receive.
struct QuarnAdminQRing {
  QuarnVirtMem dma_head;  // the QuarnDmaMem records of the data buffers
  // The controller reads the descriptors from this memory. A ring of 128 entries takes 128 x 32 =
  // 4096 bytes, one page.
  QuarnDmaMem desc_buf;   // count x 32 bytes, 4096-aligned
  QuarnVirtMem cmd_buf;   // send ring: count x QuarnAsqCmdDetails
  // Has no memory of its own. It becomes invalid when dma_head is freed, so the data buffers it
  // lists must be released before that.
  QuarnDmaMem* r_array;   // points into dma_head
  // Also the mark for a ring that is up: a test for 0 tells whether the ring may be used at all,
  // before one of its indexes or buffers is touched.
  uint16_t count;         // 0 while the ring is down
  uint16_t rx_buf_len;
  uint16_t next_to_use;
  uint16_t next_to_clean;
  // The offsets are kept in the ring so that the same code can work on the PF's registers and on
  // the tools queue's, whose set is 0x40 higher.
  uint32_t head;  // register offsets
  uint32_t tail;
  uint32_t len;
  uint32_t bah;
  uint32_t bal;
};

struct QuarnAdminQInfo {
  QuarnAdminQRing arq;
  QuarnAdminQRing asq;
  // In microseconds, unlike the timeout of the NVM record, which is in milliseconds: 250 ms would
  // be 250,000 here.
  uint32_t asq_cmd_timeout;  // microseconds
  uint16_t num_arq_entries;
  uint16_t num_asq_entries;
  uint16_t arq_buf_size;
  // With 16 bits, a buffer is at most 65,535 bytes long. The profile code keeps a section's header
  // and data within the same limit before it sends them.
  uint16_t asq_buf_size;
  uint16_t fw_maj_ver;
  uint16_t fw_min_ver;
  uint32_t fw_build;
  uint16_t api_maj_ver;
  uint16_t api_min_ver;
  QuarnSpinlock asq_spinlock;
  QuarnSpinlock arq_spinlock;
  // The status of a send tells that a command failed; this field tells what the firmware answered.
  // It belongs to the last command, so it has to be read before the next one is sent.
  uint32_t asq_last_status;  // low byte of the last command's return value
  uint32_t arq_last_status;  // return value of the last event taken
};

/* ------------------------------------------------------------------------ */
/* Capabilities, link and PHY records                                       */
/* ------------------------------------------------------------------------ */

#define QUARN_HW_CAP_MAX_GPIO 30

// QuarnHw holds two of these records, one for the device and one for the function, so code has to
// choose between the limits of the whole device and those of its own function.
struct QuarnHwCapabilities {
  uint32_t switch_mode;
  uint32_t management_mode;
  uint32_t mng_protocols_over_mctp;
  uint32_t npar_enable;
  uint32_t os2bmc;
  uint32_t valid_functions;
  bool sr_iov_1_1;
  bool tornu;
  bool evb_802_1_qbg;
  bool evb_802_1_qbh;
  bool dcb;
  bool fcoe;
  bool iscsi;
  bool partitioning_enable;   // partitioning enabled
  // Capable and enabled are separate answers: a board can support partitioning without using it,
  // so code that depends on active partitions has to look at the field above.
  bool partitioning_capable;  // partitioning capable
  uint32_t partitioning_mode;
  uint32_t partitioning_status;
  bool sec_rev_disabled;
  bool update_disabled;
  bool cem;
  bool ieee_1588;
  bool iwarp;
  bool fd;
  uint32_t fd_filters_guaranteed;
  uint32_t fd_filters_best_effort;
  bool rss;
  uint32_t rss_table_size;
  uint32_t rss_table_entry_width;
  bool led[QUARN_HW_CAP_MAX_GPIO];
  // Indexed by pin number, as is led above. An index has to be below QUARN_HW_CAP_MAX_GPIO, 30,
  // and one from outside must be compared with it first.
  bool sdp[QUARN_HW_CAP_MAX_GPIO];
  uint32_t num_vfs;
  uint32_t vf_base_id;
  uint32_t num_vsis;
  uint32_t num_rx_qp;
  uint32_t num_tx_qp;
  uint32_t base_queue;
  uint32_t num_msix_vectors;
  uint32_t num_msix_vectors_vf;
  uint32_t mdio_port_num;
  uint32_t mdio_port_mode;
  uint8_t rx_buf_chain_len;
  uint32_t enabled_tcmap;
  uint32_t maxtc;
  uint64_t wr_csr_prot;
  bool apm_wol_support;
  uint32_t acpi_prog_method;
  uint32_t proxy_support;
};

// One 32-byte element of the list-capabilities buffer.
struct QuarnCapabilityElement {
  // The fields are at their natural offsets, 0, 2, 3, 4, 8 and 12, and the reserved bytes fill the
  // element to 32 without padding. A buffer with 40 capabilities is thus 1280 bytes long.
  uint16_t id;
  uint8_t major_rev;
  uint8_t minor_rev;
  uint32_t number;
  uint32_t logical_id;
  uint32_t phys_id;
  uint8_t reserved[16];
};

// The cached link status; the previous copy is taken before each refresh.
struct QuarnLinkStatus {
  // One code for the current link, which quarn_get_media_type compares with ranges. It is not a
  // mask and must not be mixed up with QuarnHw.phy_types, where each bit is a type.
  uint32_t phy_type;
  uint32_t link_speed;  // the firmware's speed code
  // A set of bits and not a yes or no: 0x41 means that the link is up and media is present, 0x40
  // that there is media but no link. A test for non-zero would take the second for a link.
  uint8_t link_info;    // bit 0 link up
  // Transmit pause is 0x20 and receive pause 0x40, so 0x60 has both. The remaining bits have to be
  // masked off before the value is compared.
  uint8_t an_info;      // bits 5 and 6: transmit and receive pause
  uint8_t req_fec_info;
  uint8_t fec_info;
  uint8_t ext_info;
  uint8_t loopback;
  uint8_t lse_enable;
  uint16_t max_frame_size;
  uint8_t crc_enable;
  uint8_t pacing;
  // Since a refresh leaves this field alone, it keeps what was stored earlier. Code that replaces
  // the whole record has to carry the value over.
  uint8_t requested_speeds;  // not written by the link refresh
  uint8_t module_type[3];
};

#define QUARN_AQ_LINK_UP 0x01u
#define QUARN_AQ_MEDIA_AVAILABLE 0x40u  // link_info bit 6

// The 536-byte answer of the get-PHY-abilities command.
struct QuarnPhyAbilities {
  // The fields in front of the module list take 24 bytes without padding, and the 16 entries of 32
  // bytes add 512, which gives the 536 bytes of the answer. A field added here would shift all
  // that follow.
  uint32_t phy_type;
  uint8_t link_speed;
  uint8_t abilities;
  uint16_t eee_capability;
  uint32_t eeer_val;
  uint8_t d3_lpan;
  uint8_t phy_type_ext;
  uint8_t fec_cfg_curr_mod_ext_info;
  uint8_t ext_comp_code;
  uint8_t phy_id[4];
  uint8_t module_type[3];
  // Tells how many of the 16 entries below are filled. Because it comes from the firmware, a loop
  // over them should also stop at 16.
  uint8_t qualified_module_count;
  uint8_t qualified_module[16][32];
};

// The 16 parameter bytes of the set-PHY-config command.
struct QuarnPhyConfig {
  // The first 14 bytes, up to phy_type_ext, are at the same offsets as in QuarnPhyAbilities. The
  // abilities read from the device can therefore serve field by field as the starting point of a
  // new configuration.
  uint32_t phy_type;
  uint8_t link_speed;
  uint8_t abilities;
  uint16_t eee_capability;
  uint32_t eeer;
  uint8_t low_power_ctrl;
  uint8_t phy_type_ext;
  uint8_t fec_config;
  uint8_t reserved;
};

struct QuarnFilterControlSettings {
  // This and the three sizes below are codes and not numbers of entries. A value beyond the range
  // given is no larger table but an invalid setting.
  uint32_t pe_filt_num;    // PE hash-filter size code, 0-10
  uint32_t pe_cntx_num;    // PE context size code, 0-9
  uint32_t fcoe_filt_num;  // FCoE hash-filter size code, 0-5
  uint32_t fcoe_cntx_num;  // FCoE context size code, 0-3
  uint32_t hash_lut_size;  // 1 = 512 entries
  bool enable_fdir;
  bool enable_ethtype;
  bool enable_macvlan;
};

// The VSI record of the add, update and get VSI commands.
struct QuarnVsiContext {
  // The record goes both ways: an add or update takes its input from here and a get fills it in.
  // Only info travels as the buffer, so the other fields have to pass through the descriptor.
  uint16_t seid;
  uint16_t uplink_seid;
  uint16_t vsi_number;
  uint16_t vsis_allocated;
  uint16_t vsis_unallocated;
  uint16_t flags;
  uint8_t pf_num;
  uint8_t vf_num;
  uint8_t connection_type;
  uint8_t info[128];  // the buffer that travels
};

// One 16-byte MAC/VLAN element (add and remove).
struct QuarnMacvlanElement {
  // The element is copied as it stands into the command's buffer. The fields take 6 + 2 + 2 + 2 +
  // 4 = 16 bytes without padding, so an array of elements can be sent in one piece.
  uint8_t mac_addr[6];
  uint16_t vlan_tag;
  uint16_t flags;
  uint16_t queue_number;
  uint8_t reserved[4];
};

#define QUARN_MACVLAN_ADD_IS_MULTICAST 0x0010u

// The driver-version record: four version bytes, then the text.
struct QuarnDriverVersion {
  // With the 32 bytes of text from offset 4 on, the record is 36 bytes long. A longer text has to
  // be cut before it is copied in.
  uint8_t major_version;
  uint8_t minor_version;
  uint8_t build_version;
  uint8_t subbuild_version;
  uint8_t driver_string[32];
};

// Counts of the control-packet filter commands.
struct QuarnControlFilterStats {
  // All four counts are answers of the firmware: used and free for the filters with an address,
  // and the same pair for those with the Ethernet type alone.
  uint16_t mac_etype_used;
  uint16_t etype_used;
  uint16_t mac_etype_free;
  uint16_t etype_free;
};

/* ------------------------------------------------------------------------ */
/* HMC backing pages                                                        */
/* ------------------------------------------------------------------------ */

#define QUARN_SD_TYPE_PAGED 1u
// The type decides which member of the union in QuarnHmcSdEntry may be used, and which of the two
// clear values and removal functions belong to the segment.
#define QUARN_SD_TYPE_DIRECT 2u
#define QUARN_HMC_MAX_BP_COUNT 512u
// 512 descriptors of 8 bytes fill one 4096-byte page, and 512 backing pages of 4096 bytes make a
// paged segment cover 2 MB. The number is also the divisor that splits a PD number into segment
// and slot.
#define QUARN_HMC_PD_CNT_IN_SD 512u
#define QUARN_HMC_PAGED_BP_SIZE 4096u

struct QuarnHmcPdEntry {
  uint32_t entry_type;  // 1
  // A copy of the allocation record. With rsrc_pg at 0 it is the only one the HMC code has for
  // freeing the page, so it must stay intact until quarn_remove_pd_bp has run.
  QuarnDmaMem bp;       // the backing page
  uint32_t pd_index;
  // Each quarn_add_pd_table_entry on a paged segment adds one and each quarn_remove_pd_bp takes
  // one away: after two adds, the first removal leaves the page in place and the second releases
  // it.
  uint32_t ref_cnt;
  uint32_t sd_index;
  uint8_t rsrc_pg;  // 1: the caller's page, not freed here
  // Set after the slot in the PD page has been written, and cleared when the last reference goes.
  // While it is set, a further add only counts and a page passed with it is not used.
  uint8_t valid;
};

struct QuarnHmcSdEntry {
  uint32_t entry_type;  // QUARN_SD_TYPE_PAGED or QUARN_SD_TYPE_DIRECT
  // Set by the caller of quarn_add_sd_table_entry and cleared by the quarn_prep_remove functions.
  // While it is set, an add does not look at the backing at all.
  uint8_t valid;
  // The members overlap, so entry_type must be known before one is used. Both start with the
  // allocation record, but behind it they differ: on a 64-bit target bp.ref_cnt lies on top of the
  // pd_entry pointer, and counting it down on a paged segment would damage that pointer.
  union {
    struct {
      QuarnDmaMem pd_page_addr;   // the 4096-byte PD page
      // The same address as pd_entry_virt_mem.va, with its type. The memory is freed through the
      // allocation record, after which this pointer is set to NULL.
      QuarnHmcPdEntry* pd_entry;  // 512 entries
      QuarnVirtMem pd_entry_virt_mem;
      // Counts PDs and not their users: a PD that was added three times counts once.
      // quarn_prep_remove_pd_page refuses the segment until the count is 0.
      uint32_t ref_cnt;  // valid PD entries
    } pd_table;
    struct {
      QuarnDmaMem addr;  // the segment's backing page
      uint32_t sd_pd_index;
      // Counts the adds of this segment. Each call of quarn_prep_remove_sd_bp takes one away, so
      // adds and removals have to be balanced.
      uint32_t ref_cnt;
    } bp;
  } u;
};

struct QuarnHmcSdTable {
  // The bound for each segment index, and through it for PD numbers: a table with 4 segments
  // accepts PD numbers 0 to 2047.
  uint32_t sd_cnt;
  // Rises when a segment gets its backing and falls when a prep function releases it. It is not
  // allowed to go below 0: the prep functions test it before they subtract.
  uint32_t ref_cnt;  // valid entries
  QuarnHmcSdEntry* sd_entry;
};

// The HMC information record of the LAN HMC code; the page functions use
// the segment table only. The LAN HMC code keeps its own fields after it.
struct QuarnHmcInfo {
  // Stays the first member, so that a pointer to the LAN HMC code's longer record can also be used
  // as a pointer to this one.
  QuarnHmcSdTable sd_table;
};

/* ------------------------------------------------------------------------ */
/* The hardware structure                                                   */
/* ------------------------------------------------------------------------ */

struct QuarnBusInfo {
  uint16_t func;    // PCI function number
  uint16_t device;  // PCI device number
  uint32_t type;    // 3 PCI Express
  // 1, 2, 4 or 8 lanes; quarn_set_pci_config_data stores 0 for other widths. Code that calculates
  // a bandwidth from it has to allow for 0, here and in speed.
  uint32_t width;
  uint32_t speed;  // MT/s
};

// NVM fields; size, timeout and blank flag are set by quarn_init_nvm, the
// version words by quarn_init_adminq.
struct QuarnNvmInfo {
  // A point in time and not a duration: it has to be compared with the device's timer. As 0 means
  // that the resource is not held, it must be reset when the resource is given back.
  uint64_t hw_semaphore_timeout;  // timer value until which the resource is held; 0 not held
  uint32_t timeout;               // ms
  // Counted in 16-bit words: 65,536 words are 131,072 bytes. An offset in bytes has to be halved
  // before it is compared with this.
  uint32_t sr_size;               // words; 65,536 for size code 7
  uint8_t blank_nvm_mode;
  uint16_t version;
  uint32_t eetrack;
  uint32_t oem_ver;
};

struct QuarnFcInfo {
  // The values combine like bits: 1 for receive and 2 for transmit give 3 for both. The direction
  // can therefore be tested with a mask.
  uint32_t current_mode;  // 0 none, 1 receive pause, 2 transmit pause, 3 both
  uint32_t requested_mode;
};

// Fields of module 5's private block that the hardware layer's adapter
// operations share with the adapter layer. They live here, in the hardware
// structure at the start of the private block, so that both halves reach
// them through the module-block pointer; the private block keeps no copies.
struct QuarnSharedState {
  // To be read after the discovery has run; until then it holds no result of a search. The other
  // fields here likewise describe what set-up has found or created so far.
  uint8_t i2c_bus;                 // bus of the bit-banged I2C; set by the Cortina discovery
  uint8_t direct_register_access;  // 1: register reads never go through the firmware
  uint8_t pf_aq_initialized;       // the PF's admin queue is up
  // Says whether veb_seid below means anything. The flag has to be tested first, and both have to
  // change together when the VEB is created or deleted.
  uint8_t veb_present;             // the PF's VEB for its VFs exists
  uint16_t uplink_seid;            // the switch's uplink element
  uint16_t main_vsi_seid;          // the PF's main VSI
  uint16_t veb_seid;
  uint32_t pf_num_tx_qp;  // the PF's queue pairs
  uint32_t pf_num_rx_qp;
  // Tells whether the next field holds a saved value. The value alone cannot show that, because a
  // saved fuse control may itself be 0.
  uint8_t qa08_fuses_saved;  // fuse control saved by the qa08 EEPROM preparation
  uint16_t qa08_fuses_control;
};

// The family's hardware structure: the first member of module 5's private
// block. A VF's structure starts with one too.
struct QuarnHw {
  // The structure must stay at the very start of the private block: QuarnHwOf casts the
  // module-block pointer to it without adding an offset.
  uint8_t* hw_addr;        // the register window (BAR 0)
  AdapterStructure* back;  // the adapter handle through which registers are reached
  uint32_t mac_type;       // QUARN_MAC_...
  uint8_t fpga;            // slow bring-up part (kQuarnSlowPart): no link management
  QuarnBusInfo bus;
  // Compared with the lower 16 bits of the entries in a profile's device table, so it must be
  // filled before a profile is checked.
  uint16_t device_id;
  uint16_t vendor_id;
  uint16_t subsystem_device_id;
  uint16_t subsystem_vendor_id;
  uint8_t revision_id;
  uint8_t port;  // 0-3
  uint8_t adapter_stopped;
  QuarnHwCapabilities dev_caps;   // opcode 0x000B
  // Same layout as dev_caps, but a list of its own with its own opcode. A parser has to be told
  // which of the two lists it is reading.
  QuarnHwCapabilities func_caps;  // opcode 0x000A
  uint8_t pf_id;
  uint16_t num_wol_proxy_filters;
  uint16_t wol_proxy_vsi_seid;
  uint16_t num_ports;
  uint8_t partition_id;
  uint8_t num_partitions;
  QuarnAdminQInfo aq;
  // Has to be decided before the rings are set up, since the rings keep the register offsets that
  // follow from it.
  uint8_t use_tools_aq;     // the admin-queue registers are the tools queue's
  uint8_t aq_api_override;  // accept an API major version above 1 (InitFlags bit 5)
  uint32_t hmc_state;       // non-zero once the LAN HMC is set up
  // Untyped, because the LAN HMC code's record is longer than QuarnHmcInfo. The functions for
  // segments and PDs do not take it from here: they are given the record as an argument.
  void* hmc;                // the LAN HMC code's information record
  uint32_t debug_mask;      // all ones after adapter set-up
  QuarnLinkStatus link_info;
  // The state before the last refresh. Comparing it with link_info shows what has changed, so it
  // must be copied before the new status is written.
  QuarnLinkStatus link_info_old;
  // While this is 1, link_info may be out of date and has to be refreshed before it is used for a
  // decision.
  uint8_t get_link_info;  // 1: the cached link status is stale
  uint32_t media_type;
  // A mask with one bit per PHY type. It needs 64 bits: the families in quarn_get_media_type use
  // bits up to 35, beyond the 32-bit phy_type of a link status.
  uint64_t phy_types;
  QuarnNvmInfo nvm;
  QuarnFcInfo fc;
  // Tested with the QUARN_HW_FLAG constants. The bits choose between direct register access and
  // the admin queue for several services, so they must be settled before the first of those
  // services is used.
  uint64_t flags;  // QUARN_HW_FLAG_...
  uint32_t nvm_update_state;
  uint8_t nvm_release_on_done;
  AdminQDescriptor nvm_wb_desc;  // write-back of the last NVM command
  uint16_t switch_tag;
  uint16_t first_tag;
  uint16_t second_tag;
  QuarnSharedState shared;
};

// The hardware structure of an adapter (the first member of its private
// block), or NULL.
static inline QuarnHw* QuarnHwOf(AdapterStructure* adapter) {
  // Returns NULL in two cases: for a NULL adapter, and for an adapter whose module block has not
  // been set. A caller has to test the result before using it.
  return adapter != NULL ? (QuarnHw*)adapter->ModuleBlock : NULL;
}

// A virtual function's hardware structure, made by the PF side.
struct QuarnVfHw {
  // The VF has a complete hardware structure of its own, with its own queues. Functions that take
  // a QuarnHw can thus be given the VF's, and a change there does not touch the PF's.
  QuarnHw hw;
  QuarnVsiContext vsi;
  uint32_t vf_index;
  uint32_t first_queue;
  uint32_t queue_count;
  uint32_t current_queue;
  uint8_t aq_initialized;
};

// The VF handle of module 5; its first two words are the framework's
// VfContext.
struct QuarnVfContext {
  // This and pf must remain the first two members, in this order, because the framework reaches
  // them through its own VfContext type. Fields of the module can be added behind them.
  QuarnVfHw* vf;
  VekAdapterHandle pf;
  // The two extra bytes round the address up to 8 and have to be 0, so code that writes a 6-byte
  // address must not leave old contents behind it.
  uint8_t mac_addr[8];  // 6 bytes + 2 zero
};

/* ------------------------------------------------------------------------ */
/* The adapter layer's services to the hardware layer (quarn_osdep)          */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_asq_send_command(QuarnHw* hw, AdminQDescriptor* desc, void* buff,
                                   uint16_t buff_size, QuarnAsqCmdDetails* cmd_details);
// The attribute below lets the compiler compare the format, argument 3, with the values from
// argument 4 on. A wrong conversion in a message is then found when building.
void quarn_debug(QuarnHw* hw, uint32_t mask, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The caller owns the result and has to free it when a later step fails, as
// quarn_add_sd_table_entry does when its second allocation fails.
QuarnStatus quarn_allocate_dma_mem(QuarnHw* hw, QuarnDmaMem* mem, uint32_t kind, uint64_t size,
                                   uint32_t alignment);
// Can itself fail, and the result must be looked at or cast away on purpose. The removal functions
// of the HMC code hand it to their caller.
QuarnStatus quarn_free_dma_mem(QuarnHw* hw, QuarnDmaMem* mem);
QuarnStatus quarn_allocate_virt_mem(QuarnHw* hw, QuarnVirtMem* mem, uint32_t size);
QuarnStatus quarn_free_virt_mem(QuarnHw* hw, QuarnVirtMem* mem);
// Directions: 0 plain to plain, 1 plain into DMA, 2 DMA to DMA, 3 DMA into plain.
#define QUARN_NONDMA_TO_NONDMA 0u
// Used for the PD slots: the value is a local variable and the target is a page the controller
// reads. Source and destination must really be of the kinds that the direction names.
#define QUARN_NONDMA_TO_DMA 1u
#define QUARN_DMA_TO_DMA 2u
#define QUARN_DMA_TO_NONDMA 3u
void quarn_memcpy_tull(void* dest, const void* src, uint32_t length, uint32_t direction);
// Kinds: 0 plain memory, 1 DMA memory.
#define QUARN_NONDMA_MEM 0u
#define QUARN_DMA_MEM 1u
void quarn_memset_tull(void* buffer, uint8_t fill, uint32_t length, uint32_t kind);
void quarn_init_spinlock_tull(QuarnSpinlock* lock);
void quarn_acquire_spinlock_tull(QuarnSpinlock* lock);
void quarn_release_spinlock_tull(QuarnSpinlock* lock);
void quarn_destroy_spinlock_tull(QuarnSpinlock* lock);

// The device still answers its configuration space (the one check of the
// module for a device gone from the bus).
bool _VekQuarnDeviceAnswers(VekAdapterHandle handle);
// A register read whose value decides an outcome: all ones from a device
// that no longer answers its configuration space is VEK_HARDWARE_FAILURE.
VekStatus _VekQuarnReadLiveRegister(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus _VekQuarnAquireToolsAq(VekAdapterHandle handle);
// Gives back what the acquisition above took. Each successful acquisition needs one release, also
// on the error paths between the two.
VekStatus _VekQuarnReleaseToolsAq(VekAdapterHandle handle);
// The release that ends a successful acquisition: without the tools queue
// nothing was taken and nothing is given back (0); otherwise the release.
VekStatus _VekQuarnEndToolsAqUse(VekAdapterHandle handle);
// MDIO at the PHY address of the adapter's LAN port (slot types).
VekStatus _VekQuarnReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                       uint16_t* value);
VekStatus _VekQuarnWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                        uint16_t value);
VekStatus _VekQuarnReadPhyRegisterSafe16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                           uint16_t* value);
VekStatus _VekQuarnReadMacRegister32Aq(VekAdapterHandle handle, uint32_t reg, uint32_t* value);
VekStatus _VekQuarnWriteMacRegister32Aq(VekAdapterHandle handle, uint32_t reg, uint32_t value);
VekStatus _VekQuarnGetLinkStateFromRegisters(VekAdapterHandle handle, LinkState* state);
VekStatus _VekQuarnInitAdapterFunctions(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Admin-queue transport (quarn_adminq)                                     */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_init_adminq(QuarnHw* hw);
QuarnStatus quarn_shutdown_adminq(QuarnHw* hw);
QuarnStatus quarn_asq_send_command_sc(QuarnHw* hw, AdminQDescriptor* desc, void* buff,
                                      uint16_t buff_size, QuarnAsqCmdDetails* cmd_details);
// An empty queue is reported as QUARN_ERR_AQ_NO_WORK, which is no fault: a loop that drains the
// queue ends there, while other errors have to be passed on.
QuarnStatus quarn_clean_arq_element(QuarnHw* hw, QuarnArqEventInfo* e, uint16_t* pending);
uint16_t quarn_clean_asq(QuarnHw* hw);
bool quarn_asq_done(QuarnHw* hw);
// Comes first for each command. The calls that follow add to the descriptor:
// quarn_ddp_exec_aq_section, for example, ORs in flags, copies the parameters and announces the
// buffer before it sends. Filling the defaults later would lose these.
void quarn_fill_default_direct_cmd_desc(AdminQDescriptor* desc, uint16_t opcode);
QuarnStatus quarn_resume_aq(QuarnHw* hw);
void quarn_idle_aq(QuarnHw* hw);
QuarnStatus quarn_init_asq(QuarnHw* hw);
QuarnStatus quarn_init_arq(QuarnHw* hw);
QuarnStatus quarn_shutdown_asq(QuarnHw* hw);
QuarnStatus quarn_shutdown_arq(QuarnHw* hw);
QuarnStatus quarn_alloc_adminq_asq_ring(QuarnHw* hw);
QuarnStatus quarn_alloc_adminq_arq_ring(QuarnHw* hw);
QuarnStatus quarn_alloc_asq_bufs(QuarnHw* hw);
QuarnStatus quarn_alloc_arq_bufs(QuarnHw* hw);
void quarn_free_asq_bufs(QuarnHw* hw);
void quarn_free_arq_bufs(QuarnHw* hw);
void quarn_free_adminq_asq(QuarnHw* hw);
void quarn_free_adminq_arq(QuarnHw* hw);
QuarnStatus quarn_config_asq_regs(QuarnHw* hw);
QuarnStatus quarn_config_arq_regs(QuarnHw* hw);
void quarn_adminq_init_regs(QuarnHw* hw);
void quarn_debug_aq(QuarnHw* hw, uint32_t mask, AdminQDescriptor* desc, void* buffer,
                    uint16_t buf_len);

/* ------------------------------------------------------------------------ */
/* Admin commands: capabilities, switch, VSI, PHY and MAC (quarn_aq_cmds)    */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_discover_capabilities(QuarnHw* hw, void* buff, uint16_t buff_size,
                                           uint16_t* data_size, uint32_t list_type_opc,
                                           QuarnAsqCmdDetails* cmd_details);
// The count is bounded by the buffer the firmware filled.
void quarn_parse_discover_capabilities(QuarnHw* hw, void* buff, uint32_t cap_count,
                                       uint32_t list_type_opc);
QuarnStatus quarn_aq_set_pf_context(QuarnHw* hw, uint8_t pf_id, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_send_msg_to_vf(QuarnHw* hw, uint16_t vfid, uint32_t v_opcode,
                                    uint32_t v_retval, uint8_t* msg, uint16_t msglen,
                                    QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_vlan(QuarnHw* hw, uint16_t seid, void* v_list, uint8_t count,
                              QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_remove_vlan(QuarnHw* hw, uint16_t seid, void* v_list, uint8_t count,
                                 QuarnAsqCmdDetails* cmd_details);
// The elements take 16 bytes each and a command's length has 16 bits, so at most 4095 elements fit
// into one command even though count could be larger.
QuarnStatus quarn_aq_add_macvlan(QuarnHw* hw, uint16_t seid, QuarnMacvlanElement* mv_list,
                                 uint16_t count, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_remove_macvlan(QuarnHw* hw, uint16_t seid, QuarnMacvlanElement* mv_list,
                                    uint16_t count, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_mirrorrule(QuarnHw* hw, uint16_t sw_seid, uint16_t rule_type,
                                    uint16_t dest_vsi, uint16_t count, uint16_t* mr_list,
                                    uint16_t* rule_id, uint16_t* rules_used, uint16_t* rules_free,
                                    QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_delete_mirrorrule(QuarnHw* hw, uint16_t sw_seid, uint16_t rule_type,
                                       uint16_t rule_id, uint16_t count, uint16_t* mr_list,
                                       uint16_t* rules_used, uint16_t* rules_free,
                                       QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_veb_parameters(QuarnHw* hw, uint16_t veb_seid, uint16_t* switch_id,
                                        bool* floating, uint16_t* statistic_index,
                                        uint16_t* vebs_used, uint16_t* vebs_free,
                                        QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_veb(QuarnHw* hw, uint16_t uplink_seid, uint16_t downlink_seid,
                             uint8_t enabled_tc, bool default_port, uint16_t* veb_seid,
                             bool enable_stats, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_send_driver_version(QuarnHw* hw, QuarnDriverVersion* dv,
                                         QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_firmware_version(QuarnHw* hw, uint16_t* fw_major_version,
                                          uint16_t* fw_minor_version, uint32_t* fw_build,
                                          uint16_t* api_major_version, uint16_t* api_minor_version,
                                          QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_switch_config(QuarnHw* hw, uint16_t flags, uint16_t valid_flags,
                                       QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_switch_config(QuarnHw* hw, void* buf, uint16_t buf_size,
                                       uint16_t* start_seid, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_vsi(QuarnHw* hw, QuarnVsiContext* vsi_ctx,
                             QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_update_vsi_params(QuarnHw* hw, QuarnVsiContext* vsi_ctx,
                                       QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_vsi_params(QuarnHw* hw, QuarnVsiContext* vsi_ctx);
QuarnStatus quarn_aq_set_default_vsi(QuarnHw* hw, uint16_t seid, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_clear_default_vsi(QuarnHw* hw, uint16_t seid, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_vsi_unicast_promiscuous(QuarnHw* hw, uint16_t seid, bool set,
                                                 QuarnAsqCmdDetails* cmd_details,
                                                 bool rx_only_promisc);
QuarnStatus quarn_aq_set_vsi_multicast_promiscuous(QuarnHw* hw, uint16_t seid, bool set,
                                                   QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_vsi_full_promiscuous(QuarnHw* hw, uint16_t seid, bool set,
                                              QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_vsi_vlan_promisc(QuarnHw* hw, uint16_t seid, bool set,
                                          QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_vsi_broadcast(QuarnHw* hw, uint16_t seid, bool set_filter,
                                       QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_vsi_uc_promisc_on_vlan(QuarnHw* hw, uint16_t seid, bool enable,
                                                uint16_t vid, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_vsi_mc_promisc_on_vlan(QuarnHw* hw, uint16_t seid, bool enable,
                                                uint16_t vid, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_vsi_bc_promisc_on_vlan(QuarnHw* hw, uint16_t seid, bool enable,
                                                uint16_t vid, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_phy_debug(QuarnHw* hw, uint8_t cmd_flags, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_lb_modes(QuarnHw* hw, uint8_t lb_mode, uint8_t lb_level, uint8_t lb_type,
                                  QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_partner_advt(QuarnHw* hw, uint64_t* advt_reg,
                                      QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_local_advt_reg(QuarnHw* hw, uint64_t* advt_reg,
                                        QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_local_advt_reg(QuarnHw* hw, uint64_t advt_reg,
                                        QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_phy_int_mask(QuarnHw* hw, uint16_t mask, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_link_restart_an(QuarnHw* hw, bool enable_link,
                                         QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_mac_config(QuarnHw* hw, uint16_t max_frame_size, bool crc_en,
                                    uint16_t pacing, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_phy_config(QuarnHw* hw, QuarnPhyConfig* config,
                                    QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_mac_address_write(QuarnHw* hw, uint16_t flags, uint8_t* mac_addr,
                                       QuarnAsqCmdDetails* cmd_details);
// addrs: 24 bytes; bytes 0-5 the LAN address, 12-17 the port address.
QuarnStatus quarn_aq_mac_address_read(QuarnHw* hw, uint16_t* flags, void* addrs,
                                      QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_set_rss_key(QuarnHw* hw, uint16_t vsi_id, uint8_t* key, bool set);
QuarnStatus quarn_aq_set_rss_key(QuarnHw* hw, uint16_t vsi_id, uint8_t* key);
QuarnStatus quarn_aq_get_rss_key(QuarnHw* hw, uint16_t vsi_id, uint8_t* key);
QuarnStatus quarn_aq_get_set_rss_lut(QuarnHw* hw, uint16_t vsi_id, bool pf_lut, uint8_t* lut,
                                     uint16_t lut_size, bool set);
QuarnStatus quarn_aq_set_rss_lut(QuarnHw* hw, uint16_t vsi_id, bool pf_lut, uint8_t* lut,
                                 uint16_t lut_size);
QuarnStatus quarn_aq_get_rss_lut(QuarnHw* hw, uint16_t vsi_id, bool pf_lut, uint8_t* lut,
                                 uint16_t lut_size);
QuarnStatus quarn_aq_queue_shutdown(QuarnHw* hw, bool unloading);
QuarnStatus quarn_aq_clear_pxe_mode(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details);
// Returns the value alone and so has no way to report a failed read. quarn_aq_rx_ctl_read_register
// gives a status and stores the value through a pointer, for callers that need to know.
uint32_t quarn_read_rx_ctl(QuarnHw* hw, uint32_t reg_addr);
// Like the read above, this reports no status. A caller that depends on the write has to read the
// register back or use the admin command, which returns one.
void quarn_write_rx_ctl(QuarnHw* hw, uint32_t reg_addr, uint32_t reg_val);
QuarnStatus quarn_get_port_mac_addr(QuarnHw* hw, uint8_t* mac_addr);
QuarnStatus quarn_get_mac_addr(QuarnHw* hw, uint8_t* mac_addr);
uint8_t quarn_get_phy_address(QuarnHw* hw, uint8_t dev_num);

/* ------------------------------------------------------------------------ */
/* Admin commands: wake-up, filters, bandwidth, tags, DCB, LLDP, NVM         */
/* configuration and debug (quarn_aq_cmds_ext)                              */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_aq_clear_all_wol_filters(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_wake_event_reason(QuarnHw* hw, uint16_t* wake_reason,
                                           QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_clear_wol_filter(QuarnHw* hw, uint8_t filter_index, void* filter,
                                          bool set_filter, bool no_wol_tco, bool filter_valid,
                                          bool no_wol_tco_valid, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_ns_proxy_table_entry(QuarnHw* hw, void* ns_proxy_table_entry,
                                              QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_arp_proxy_config(QuarnHw* hw, void* proxy_config,
                                          QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_phy_register(QuarnHw* hw, uint8_t phy_select, uint8_t dev_addr,
                                      bool page_change, uint32_t reg_addr, uint32_t* reg_val,
                                      QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_phy_register(QuarnHw* hw, uint8_t phy_select, uint8_t dev_addr,
                                      bool page_change, uint32_t reg_addr, uint32_t reg_val,
                                      QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_rx_ctl_write_register(QuarnHw* hw, uint32_t reg_addr, uint32_t reg_val,
                                           QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_rx_ctl_read_register(QuarnHw* hw, uint32_t reg_addr, uint32_t* reg_val,
                                          QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_configure_partition_bw(QuarnHw* hw, void* bw_data,
                                            QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_debug_dump(QuarnHw* hw, uint8_t cluster_id, uint8_t table_id,
                                uint32_t start_index, uint16_t buff_size, void* buff,
                                uint16_t* ret_buff_size, uint8_t* ret_next_table,
                                uint32_t* ret_next_index, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_resume_port_tx(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_oem_mode(QuarnHw* hw, uint8_t oem_mode);
QuarnStatus quarn_aq_alternate_write(QuarnHw* hw, uint32_t reg_addr0, uint32_t reg_val0,
                                     uint32_t reg_addr1, uint32_t reg_val1);
QuarnStatus quarn_aq_alternate_write_indirect(QuarnHw* hw, uint32_t addr, uint32_t dw_count,
                                              void* buffer);
QuarnStatus quarn_aq_alternate_read(QuarnHw* hw, uint32_t reg_addr0, uint32_t* reg_val0,
                                    uint32_t reg_addr1, uint32_t* reg_val1);
QuarnStatus quarn_aq_alternate_read_indirect(QuarnHw* hw, uint32_t addr, uint32_t dw_count,
                                             void* buffer);
QuarnStatus quarn_aq_alternate_write_done(QuarnHw* hw, uint8_t bios_mode, bool* reset_needed);
QuarnStatus quarn_aq_alternate_clear(QuarnHw* hw);
QuarnStatus quarn_read_bw_from_alt_ram(QuarnHw* hw, uint32_t* max_bw, uint32_t* min_bw,
                                       bool* min_valid, bool* max_valid);
QuarnStatus quarn_aq_add_cloud_filters(QuarnHw* hw, uint16_t seid, void* filters,
                                       uint8_t filter_count);
QuarnStatus quarn_aq_remove_cloud_filters(QuarnHw* hw, uint16_t seid, void* filters,
                                          uint8_t filter_count);
QuarnStatus quarn_aq_add_cloud_filters_big_buffer(QuarnHw* hw, uint16_t seid, void* filters,
                                                  uint8_t filter_count);
QuarnStatus quarn_aq_remove_cloud_filters_big_buffer(QuarnHw* hw, uint16_t seid, void* filters,
                                                     uint8_t filter_count);
QuarnStatus quarn_aq_replace_cloud_filters(QuarnHw* hw, void* filter_cmd, void* filter_buf);
QuarnStatus quarn_aq_add_rem_control_packet_filter(QuarnHw* hw, uint8_t* mac_addr, uint16_t ethtype,
                                                   uint16_t flags, uint16_t vsi_seid,
                                                   uint16_t queue, bool is_add,
                                                   QuarnControlFilterStats* stats,
                                                   QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_config_vsi_bw_limit(QuarnHw* hw, uint16_t seid, uint16_t credit,
                                         uint8_t max_credit, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_config_switch_comp_bw_limit(QuarnHw* hw, uint16_t seid, uint16_t credit,
                                                 uint8_t max_bw, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_bw_ets_buffer_cmd(QuarnHw* hw, uint16_t seid, void* buff, uint16_t buff_size,
                                       uint16_t opcode, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_config_vsi_ets_sla_bw_limit(QuarnHw* hw, uint16_t seid, void* bw_data,
                                                 QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_config_vsi_tc_bw(QuarnHw* hw, uint16_t seid, void* bw_data,
                                      QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_query_vsi_bw_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                         QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_query_vsi_ets_sla_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                              QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_config_switch_comp_ets_bw_limit(QuarnHw* hw, uint16_t seid, void* bw_data,
                                                     QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_query_switch_comp_ets_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                                  QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_query_port_ets_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                           QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_query_switch_comp_bw_config(QuarnHw* hw, uint16_t seid, void* bw_data,
                                                 QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_port_parameters(QuarnHw* hw, uint16_t bad_frame_vsi, bool save_bad_pac,
                                         bool pad_short_pac, bool double_vlan,
                                         QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_statistics(QuarnHw* hw, uint16_t seid, uint16_t vlan_id,
                                    uint16_t* stat_index, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_remove_statistics(QuarnHw* hw, uint16_t seid, uint16_t vlan_id,
                                       uint16_t stat_index, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_switch_resource_alloc(QuarnHw* hw, uint8_t* num_entries, void* buf,
                                               uint8_t count, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_pvirt(QuarnHw* hw, uint16_t flags, uint16_t mac_seid, uint16_t vsi_seid,
                               uint16_t* ret_seid);
QuarnStatus quarn_aq_delete_element(QuarnHw* hw, uint16_t seid, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_tag(QuarnHw* hw, bool direct_to_queue, uint16_t vsi_seid, uint16_t tag,
                             uint16_t queue_num, uint16_t* tags_used, uint16_t* tags_free,
                             QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_remove_tag(QuarnHw* hw, uint16_t vsi_seid, uint16_t tag, uint16_t* tags_used,
                                uint16_t* tags_free, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_mcast_etag(QuarnHw* hw, uint16_t pv_seid, uint16_t etag,
                                    uint8_t num_tags_in_buf, void* buf, uint16_t* tags_used,
                                    uint16_t* tags_free, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_remove_mcast_etag(QuarnHw* hw, uint16_t pv_seid, uint16_t etag,
                                       uint16_t* tags_used, uint16_t* tags_free,
                                       QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_update_tag(QuarnHw* hw, uint16_t vsi_seid, uint16_t old_tag, uint16_t new_tag,
                                uint16_t* tags_used, uint16_t* tags_free,
                                QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_udp_tunnel(QuarnHw* hw, uint16_t udp_port, uint8_t protocol_index,
                                    uint8_t* filter_index, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_del_udp_tunnel(QuarnHw* hw, uint8_t index, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_dcb_ignore_pfc(QuarnHw* hw, uint8_t tcmap, bool request, uint8_t* tcmap_ret,
                                    QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_dcb_updated(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_lldp_mib(QuarnHw* hw, uint8_t bridge_type, uint8_t mib_type, void* buff,
                                  uint16_t buff_size, uint16_t* local_len, uint16_t* remote_len,
                                  QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_cfg_lldp_mib_change_event(QuarnHw* hw, bool enable_update,
                                               QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_add_lldp_tlv(QuarnHw* hw, uint8_t bridge_type, void* buff, uint16_t buff_size,
                                  uint16_t tlv_len, uint16_t* mib_len,
                                  QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_update_lldp_tlv(QuarnHw* hw, uint8_t bridge_type, void* buff,
                                     uint16_t buff_size, uint16_t old_len, uint16_t new_len,
                                     uint16_t offset, uint16_t* mib_len,
                                     QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_delete_lldp_tlv(QuarnHw* hw, uint8_t bridge_type, void* buff,
                                     uint16_t buff_size, uint16_t tlv_len, uint16_t* mib_len,
                                     QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_stop_lldp(QuarnHw* hw, bool shutdown_agent, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_start_lldp(QuarnHw* hw, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_cee_dcb_config(QuarnHw* hw, void* buff, uint16_t buff_size,
                                        QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_set_lldp_mib(QuarnHw* hw, uint8_t mib_type, void* buff, uint16_t buff_size,
                                  QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_start_stop_dcbx(QuarnHw* hw, bool start_agent,
                                     QuarnAsqCmdDetails* cmd_details);
// The buffer and its size are not used.
QuarnStatus quarn_aq_oem_post_update(QuarnHw* hw, void* buff, uint16_t buff_size,
                                     QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_write_nvm_config(QuarnHw* hw, uint8_t cmd_flags, void* data, uint16_t buf_size,
                                      uint16_t element_count, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_read_nvm_config(QuarnHw* hw, uint8_t cmd_flags, uint32_t field_id, void* data,
                                     uint16_t buf_size, uint16_t* element_count,
                                     QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_debug_read_register(QuarnHw* hw, uint32_t reg_addr, uint64_t* reg_val,
                                         QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_debug_write_register(QuarnHw* hw, uint32_t reg_addr, uint64_t reg_val,
                                          QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_debug_modify_register(QuarnHw* hw, uint32_t reg_addr, uint32_t set_mask,
                                           uint32_t clear_mask, uint32_t* reg_val,
                                           QuarnAsqCmdDetails* cmd_details);

/* ------------------------------------------------------------------------ */
/* Common layer (quarn_common)                                              */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_init_shared_code(QuarnHw* hw);
QuarnStatus quarn_set_mac_type(QuarnHw* hw);
QuarnStatus quarn_pf_reset(QuarnHw* hw);
void quarn_clear_hw(QuarnHw* hw);
void quarn_clear_pxe_mode(QuarnHw* hw);
bool quarn_check_asq_alive(QuarnHw* hw);
void quarn_pre_tx_queue_cfg(QuarnHw* hw, uint32_t queue, bool enable);
QuarnStatus quarn_set_filter_control(QuarnHw* hw, QuarnFilterControlSettings* settings);
QuarnStatus quarn_validate_filter_settings(QuarnHw* hw, QuarnFilterControlSettings* settings);
QuarnStatus quarn_aq_get_link_info(QuarnHw* hw, bool enable_lse, QuarnLinkStatus* link,
                                   QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_update_link_info(QuarnHw* hw);
QuarnStatus quarn_get_link_status(QuarnHw* hw, uint8_t* link_up);
uint32_t quarn_get_link_speed(QuarnHw* hw);
QuarnStatus quarn_aq_get_phy_capabilities(QuarnHw* hw, bool qualified_modules, bool report_init,
                                          QuarnPhyAbilities* abilities,
                                          QuarnAsqCmdDetails* cmd_details);
// Failure bits: 1 reading the abilities, 2 setting the configuration, 4
// refreshing the link.
#define QUARN_SET_FC_AQ_FAIL_GET 0x01u
// The three values are separate bits and come back through aq_failures, beside the status. They
// name the step that failed, which the status alone does not show.
#define QUARN_SET_FC_AQ_FAIL_SET 0x02u
#define QUARN_SET_FC_AQ_FAIL_UPDATE 0x04u
QuarnStatus quarn_set_fc(QuarnHw* hw, uint8_t* aq_failures, bool atomic_restart);
uint32_t quarn_led_gpio_for_port(QuarnHw* hw, uint32_t pin);
uint32_t quarn_led_get(QuarnHw* hw);
void quarn_led_set(QuarnHw* hw, uint32_t mode, bool blink);
QuarnStatus quarn_led_get_phy(QuarnHw* hw, uint16_t* led_addr, uint16_t* val);
QuarnStatus quarn_led_set_phy(QuarnHw* hw, bool on, uint16_t led_addr, uint32_t mode);
QuarnStatus quarn_blink_phy_link_led(QuarnHw* hw, uint32_t time, uint32_t interval);
QuarnStatus quarn_read_phy_register(QuarnHw* hw, uint8_t page, uint16_t reg, uint8_t phy_addr,
                                    uint16_t* value);
QuarnStatus quarn_write_phy_register(QuarnHw* hw, uint8_t page, uint16_t reg, uint8_t phy_addr,
                                     uint16_t value);
QuarnStatus quarn_read_phy_register_clause45(QuarnHw* hw, uint8_t dev, uint16_t reg,
                                             uint8_t phy_addr, uint16_t* value);
QuarnStatus quarn_write_phy_register_clause45(QuarnHw* hw, uint8_t dev, uint16_t reg,
                                              uint8_t phy_addr, uint16_t value);
QuarnStatus quarn_read_phy_register_clause22(QuarnHw* hw, uint16_t reg, uint8_t phy_addr,
                                             uint16_t* value);
QuarnStatus quarn_write_phy_register_clause22(QuarnHw* hw, uint16_t reg, uint8_t phy_addr,
                                              uint16_t value);
QuarnStatus quarn_aq_request_resource(QuarnHw* hw, uint16_t resource, uint16_t access,
                                      uint8_t sdp_number, uint64_t* timeout,
                                      QuarnAsqCmdDetails* cmd_details);
// Takes the same resource and pin number as the request, so a caller has to keep both until the
// resource is given back.
QuarnStatus quarn_aq_release_resource(QuarnHw* hw, uint16_t resource, uint8_t sdp_number,
                                      QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_read_nvm(QuarnHw* hw, uint8_t module_pointer, uint32_t offset, uint16_t length,
                              void* data, bool last_command, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_erase_nvm(QuarnHw* hw, uint8_t module_pointer, uint32_t offset,
                               uint16_t length, bool last_command, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_update_nvm(QuarnHw* hw, uint8_t module_pointer, uint32_t offset,
                                uint16_t length, void* data, bool last_command,
                                uint8_t preservation_flags, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_rearrange_nvm(QuarnHw* hw, uint8_t rearrange_nvm,
                                   QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_nvm_progress(QuarnHw* hw, uint8_t* progress, QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_read_pba_string(QuarnHw* hw, uint8_t* pba_num, uint32_t pba_num_size);
QuarnStatus quarn_init_mfp_altram(QuarnHw* hw, uint32_t mode);
QuarnStatus quarn_configure_alternate_structure(QuarnHw* hw, uint32_t pf_count);
QuarnStatus quarn_configure_hw(QuarnHw* hw);
QuarnStatus quarn_validate_mac_addr(const uint8_t* mac_addr);
void quarn_add_filter_to_drop_tx_flow_control_frames(QuarnHw* hw, uint16_t seid);
void quarn_internally_validate_ptype_table(void);
// With 256 entries, an index of type uint8_t cannot go out of range. A wider packet type has to be
// masked or checked before it is used here.
extern const uint32_t quarn_ptype_lookup[256];

/* ------------------------------------------------------------------------ */
/* Shared NVM access (quarn_nvm)                                            */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_init_nvm(QuarnHw* hw);
// A success has to be followed by quarn_release_nvm on each way out. The resource is shared
// through the firmware, and others have to wait while it is held.
QuarnStatus quarn_acquire_nvm(QuarnHw* hw, uint32_t access);
QuarnStatus quarn_release_nvm(QuarnHw* hw);
QuarnStatus quarn_read_nvm_word(QuarnHw* hw, uint16_t offset, uint16_t* data);
QuarnStatus __quarn_read_nvm_word(QuarnHw* hw, uint16_t offset, uint16_t* data);
QuarnStatus __quarn_read_nvm_buffer(QuarnHw* hw, uint16_t offset, uint16_t* words, uint16_t* data);
QuarnStatus quarn_read_nvm_buffer(QuarnHw* hw, uint16_t offset, uint16_t* words, uint16_t* data);
QuarnStatus quarn_read_nvm_word_srctl(QuarnHw* hw, uint16_t offset, uint16_t* data);
QuarnStatus quarn_read_nvm_buffer_srctl(QuarnHw* hw, uint16_t offset, uint16_t* words,
                                        uint16_t* data);
QuarnStatus quarn_read_nvm_word_aq(QuarnHw* hw, uint16_t offset, uint16_t* data);
QuarnStatus quarn_read_nvm_buffer_aq(QuarnHw* hw, uint16_t offset, uint16_t* words, uint16_t* data);
QuarnStatus quarn_read_nvm_aq(QuarnHw* hw, uint8_t module_pointer, uint32_t offset, uint16_t words,
                              void* data, bool last_command);
QuarnStatus quarn_write_nvm_aq(QuarnHw* hw, uint8_t module_pointer, uint32_t offset, uint16_t words,
                               void* data, bool last_command);
QuarnStatus __quarn_write_nvm_buffer(QuarnHw* hw, uint8_t module_pointer, uint32_t offset,
                                     uint16_t words, void* data);
QuarnStatus __quarn_write_nvm_word(QuarnHw* hw, uint32_t offset, void* data);
QuarnStatus quarn_poll_sr_srctl_done_bit(QuarnHw* hw);
QuarnStatus quarn_calc_nvm_checksum(QuarnHw* hw, uint16_t* checksum);
QuarnStatus quarn_validate_nvm_checksum(QuarnHw* hw, uint16_t* checksum);
QuarnStatus quarn_update_nvm_checksum(QuarnHw* hw);

/* ------------------------------------------------------------------------ */
/* HMC backing pages, configuration profiles and helpers (quarn_hmc,        */
/* quarn_ddp)                                                               */
/* ------------------------------------------------------------------------ */

QuarnStatus quarn_add_sd_table_entry(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t sd_index,
                                     uint32_t type, uint64_t direct_mode_sz);
// The segment has to be added first, with the type QUARN_SD_TYPE_PAGED. For another segment the
// call returns success without adding anything, so the result does not prove that the PD exists.
QuarnStatus quarn_add_pd_table_entry(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t pd_index,
                                     QuarnDmaMem* rsrc_pg);
// First step in taking down a paged segment: it is called once for each earlier add of a PD. Then
// quarn_prep_remove_pd_page has to succeed, and quarn_remove_pd_page_new frees the page and the
// array.
QuarnStatus quarn_remove_pd_bp(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t idx);
QuarnStatus quarn_prep_remove_sd_bp(QuarnHmcInfo* hmc_info, uint32_t idx);
// Belongs after a successful quarn_prep_remove_sd_bp. It does not test the reference count itself,
// so a call while the segment is still in use would free memory the controller works with.
QuarnStatus quarn_remove_sd_bp_new(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t idx, bool is_pf);
QuarnStatus quarn_prep_remove_pd_page(QuarnHmcInfo* hmc_info, uint32_t idx);
QuarnStatus quarn_remove_pd_page_new(QuarnHw* hw, QuarnHmcInfo* hmc_info, uint32_t idx, bool is_pf);

// Profile packages carry their own size: every walk is bounded by it and
// refuses what does not fit.
#define QUARN_SEGMENT_TYPE_PROFILE 0x11u
// Neither writing nor rolling back sends a section of this type, and validation lets it pass in
// both directions. quarn_add_pinfo_to_list builds one to register a profile.
#define QUARN_SECTION_TYPE_NOTE 0x10u
#define QUARN_SECTION_TYPE_MMIO 0x800u
#define QUARN_SECTION_TYPE_AQ 0x801u
// The rollback types are the original types plus 0x1000: 0x800 becomes 0x1800 and 0x801 becomes
// 0x1801.
#define QUARN_SECTION_TYPE_RB_MMIO 0x1800u
#define QUARN_SECTION_TYPE_RB_AQ 0x1801u
// Refused by quarn_validate_profile before it looks at the profile, so no profile can be written
// or rolled back under this number.
#define QUARN_DDP_TRACKID_INVALID 0xFFFFFFFFu
// A 16-byte section header and 48 bytes of data. The buffer passed to quarn_add_pinfo_to_list must
// have at least this size, as the function clears and fills all of it without being told a length.
#define QUARN_PROFILE_INFO_SIZE 64u
// The segment of the type, or NULL; *segment_size (may be NULL) gets the
// bytes from the segment to the end of the package.
uint8_t* quarn_find_segment_in_package(uint32_t segment_type, uint8_t* pkg, uint32_t pkg_size,
                                       uint32_t* segment_size);
uint8_t* quarn_find_section_in_profile(uint32_t section_type, uint8_t* profile,
                                       uint32_t profile_size);
QuarnStatus quarn_validate_profile(QuarnHw* hw, uint8_t* profile, uint32_t profile_size,
                                   uint32_t track_id, bool rollback);
// The profile must be writable: executed admin-command sections get their answers and a new type
// written into them. A caller that wants to use the profile again has to keep an untouched copy.
QuarnStatus quarn_write_profile(QuarnHw* hw, uint8_t* profile, uint32_t profile_size,
                                uint32_t track_id);
// Expects a profile made of rollback sections and not the one that was written: MMIO and AQ
// sections are refused. It works through the sections from the last to the first.
QuarnStatus quarn_rollback_profile(QuarnHw* hw, uint8_t* profile, uint32_t profile_size,
                                   uint32_t track_id);
// data: the admin-command section data (opcode, flags, 16 parameter bytes,
// data length, data) of data_size bytes.
QuarnStatus quarn_ddp_exec_aq_section(QuarnHw* hw, uint8_t* data, uint32_t data_size);
// The two error pointers and cmd_details may be NULL. quarn_add_pinfo_to_list uses that, as it
// sends a record it has built itself and does not ask for error details.
QuarnStatus quarn_aq_write_ddp(QuarnHw* hw, void* buff, uint16_t buff_size, uint32_t track_id,
                               uint32_t* error_offset, uint32_t* error_info,
                               QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_aq_get_ddp_list(QuarnHw* hw, void* buff, uint16_t buff_size, uint8_t flags,
                                  QuarnAsqCmdDetails* cmd_details);
QuarnStatus quarn_add_pinfo_to_list(QuarnHw* hw, uint8_t* profile, uint32_t profile_size,
                                    uint8_t* profile_info_sec, uint32_t track_id);
#define QUARN_MEDIA_TYPE_UNKNOWN 0u
#define QUARN_MEDIA_TYPE_FIBER 1u
#define QUARN_MEDIA_TYPE_BASET 2u
#define QUARN_MEDIA_TYPE_BACKPLANE 3u
// The values are not consecutive, as 4 is missing. They are names to compare with and do not suit
// an array with one place per medium.
#define QUARN_MEDIA_TYPE_DA 5u
// Reads the cached link status and PHY types and sends no command, so the answer is as old as
// those fields. They have to be refreshed before a change of module shows up here.
uint32_t quarn_get_media_type(QuarnHw* hw);
void quarn_fix_up_geneve_vni(void* filters, uint8_t filter_count);
void quarn_set_pci_config_data(QuarnHw* hw, uint16_t link_status);

/* ------------------------------------------------------------------------ */
/* Virtual functions (quarn_vf)                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnVfInitializeAdapter(VekAdapterHandle pf, uint32_t vf_index,
                                       VfContext** vf_handle, uint8_t setup_admin_queue);
// The VF functions take the framework's VfContext, while the module's own handle is
// QuarnVfContext. The cast between them depends on the common first two members.
VekStatus _VekQuarnVfReleaseAdapter(VfContext* vf_handle);
VekStatus _VekQuarnVfInitializeAdminQ(VfContext* vf_handle, uint16_t entries);
VekStatus _VekQuarnVfInitializeAdminSendQ(VfContext* vf_handle);
VekStatus _VekQuarnVfInitializeAdminReceiveQ(VfContext* vf_handle);
VekStatus _VekQuarnVfShutdownAdminQ(VfContext* vf_handle);
VekStatus _VekQuarnVfSendAdminQCmd(VfContext* vf_handle, AdminQDescriptor* descriptor,
                                   uint32_t descriptor_size, void* buffer, uint32_t buffer_size,
                                   uint8_t flag);
VekStatus _VekQuarnVfReceiveAdminQCmd(VfContext* vf_handle, AdminQDescriptor* descriptor,
                                      uint32_t descriptor_size, void* buffer, uint32_t buffer_size);
VekStatus _VekQuarnVfClearSendAdminQ(VfContext* vf_handle);
VekStatus _VekQuarnVfReset(VfContext* vf_handle);
VekStatus _VekQuarnVfSendMessageToPf(VfContext* vf_handle, void* message, uint16_t size);
VekStatus _VekQuarnVfReceiveMessageFromVf(VekAdapterHandle pf, void* message, uint16_t* length);
VekStatus _VekQuarnVfSendMessageToVf(VekAdapterHandle pf, uint32_t vf_id, void* message,
                                     uint16_t size);
VekStatus _VekQuarnVfReceiveMessageFromPf(VfContext* vf_handle, void* message, uint16_t* length);
VekStatus _VekQuarnVfGetCurrentTxQueue(VfContext* vf_handle, uint32_t* queue);
VekStatus _VekQuarnVfGetCurrentRxQueue(VfContext* vf_handle, uint32_t* queue);
VekStatus _VekQuarnVfEnableQueue(VfContext* vf_handle, uint32_t queue, uint8_t transmit);
VekStatus _VekQuarnVfDisableQueue(VfContext* vf_handle, uint32_t queue, uint8_t transmit);
VekStatus _VekQuarnVfAllocateTransmitResources(VfContext* vf_handle, uint32_t queue_count,
                                               uint64_t value);
VekStatus _VekQuarnVfAllocateTransmitResourcesPerQueue(VfContext* vf_handle, uint32_t count,
                                                       uint64_t value, uint32_t queue);
VekStatus _VekQuarnVfAllocateReceiveResources(VfContext* vf_handle, uint32_t queue_count,
                                              uint64_t value);
VekStatus _VekQuarnVfAllocateReceiveResourcesPerQueue(VfContext* vf_handle, uint32_t count,
                                                      uint64_t value, uint32_t queue);
VekStatus _VekQuarnVfFreeTransmitResources(VfContext* vf_handle);
VekStatus _VekQuarnVfFreeTransmitResourcesPerQueue(VfContext* vf_handle, uint32_t queue);
VekStatus _VekQuarnVfFreeReceiveResources(VfContext* vf_handle);
VekStatus _VekQuarnVfFreeReceiveResourcesPerQueue(VfContext* vf_handle, uint32_t queue);

/* ------------------------------------------------------------------------ */
/* qa08 external PHY: microcode and SerDes (quarn_qa08_ucode)               */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08UploadFirmwareModule(VekAdapterHandle handle, uint32_t kind, uint8_t* buffer,
                                            uint32_t size, void* progress);
VekStatus _VekQuarnQa08GetUcodeModuleFromBuffer(VekAdapterHandle handle, uint32_t kind,
                                                uint16_t* module, uint32_t size, uint16_t** ucode,
                                                uint32_t* word_count);
VekStatus _VekQuarnQa08UploadQa09Firmware(VekAdapterHandle handle, uint16_t* words, uint32_t count,
                                          uint8_t hold_in_reset, VekProgressCallback progress);
VekStatus _VekQuarnQa08DownloadQa09Firmware(VekAdapterHandle handle, uint16_t* buffer,
                                            uint32_t* count);
VekStatus _VekQuarnQa08ExecuteQa09Command(VekAdapterHandle handle, uint16_t command);
VekStatus _VekQuarnQa08UploadFirmwareIndirect(VekAdapterHandle handle, uint32_t kind,
                                              uint16_t* words, uint32_t count,
                                              VekProgressCallback progress);
VekStatus _VekQuarnQa08ConfigureSbusFwUpload(VekAdapterHandle handle);
VekStatus _VekQuarnQa08ConfigureSerdesFwUpload(VekAdapterHandle handle);
VekStatus _VekQuarnQa08RestoreSbusConfigurationAfterFwUpload(VekAdapterHandle handle);
VekStatus _VekQuarnQa08RestoreSerdesConfigurationAfterFwUpload(VekAdapterHandle handle);
VekStatus _VekQuarnQa08WriteSbusIndirect32(VekAdapterHandle handle, uint8_t receiver, uint8_t reg,
                                           uint32_t value);
VekStatus _VekQuarnQa08ReadSbusIndirect32(VekAdapterHandle handle, uint8_t receiver, uint8_t reg,
                                          uint32_t* value);
VekStatus _VekQuarnQa08WriteSbusBurstIndirect32(VekAdapterHandle handle, uint32_t value);
VekStatus _VekQuarnQa08ReadSbusBurstIndirect32(VekAdapterHandle handle, uint32_t* value);
VekStatus _VekQuarnQa08ExecuteSbusRamAccess(VekAdapterHandle handle);
VekStatus _VekQuarnQa08GetDataFromSbusInterface(VekAdapterHandle handle, uint8_t receiver,
                                                uint32_t kind, uint32_t code, uint16_t mask,
                                                uint16_t expected, uint16_t data, uint16_t* answer);
VekStatus _VekQuarnQa08GetFirmwareVersionEx(VekAdapterHandle handle, uint32_t kind,
                                            PhyFirmwareVersionRecord* version);
VekStatus _VekQuarnQa08GetFirmwareVersionExString(VekAdapterHandle handle, uint32_t kind,
                                                  char* text, uint32_t size);
VekStatus _VekQuarnQa08GetFirmwareVersionSbus(VekAdapterHandle handle, uint16_t* revision,
                                              uint16_t* build);
VekStatus _VekQuarnQa08GetFirmwareVersionSerdes(VekAdapterHandle handle, uint16_t* revision,
                                                uint16_t* build);
VekStatus _VekQuarnQa08GetKrTrainingLogs(VekAdapterHandle handle, uint8_t lane, uint16_t* logs);
VekStatus _VekQuarnQa08ResetPhy(VekAdapterHandle handle);
VekStatus _VekQuarnQa08ResetPhyEx(VekAdapterHandle handle, uint16_t flags);
VekStatus _VekQuarnQa08ResetPhyViaGpio(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* qa08 external PHY: EEPROM, diagnostics and loopbacks (quarn_qa08)        */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa08PrepareEepromAccess(VekAdapterHandle handle);
VekStatus _VekQuarnQa08ReleaseEepromAccess(VekAdapterHandle handle);
VekStatus _VekQuarnQa08ReadPhyEeprom8(VekAdapterHandle handle, uint32_t address, uint8_t* value);
VekStatus _VekQuarnQa08WritePhyEeprom8(VekAdapterHandle handle, uint32_t address, uint8_t value);
VekStatus _VekQuarnQa08ReadPhyEepromImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                          VekProgressCallback progress);
// Has the same parameter list as _VekQuarnWritePhyFlashImage and
// _VekQuarnCortinaWritePhyEepromImage. The unused byte stands where the flash function has
// erase_first, so one function-pointer type fits all three.
VekStatus _VekQuarnQa08WritePhyEepromImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                           uint8_t unused, VekProgressCallback progress);
VekStatus _VekQuarnQa08ErasePhyEeprom(VekAdapterHandle handle);
VekStatus _VekQuarnQa08DetectPhyEeprom(VekAdapterHandle handle);
VekStatus _VekQuarnQa08ReadPhyEepromByte(VekAdapterHandle handle, uint16_t address, uint8_t* value);
VekStatus _VekQuarnQa08WritePhyEepromByte(VekAdapterHandle handle, uint16_t address, uint8_t value);
VekStatus _VekQuarnQa08WaitForEepromOperationCompletion(VekAdapterHandle handle, uint8_t* value);
VekStatus _VekQuarnQa08SetEepromAccessParameters(VekAdapterHandle handle, uint32_t a, uint32_t b,
                                                 uint32_t c);
VekStatus _VekQuarnQa08GetFecMode(VekAdapterHandle handle, uint8_t lane, uint8_t side,
                                  uint32_t* mode);
VekStatus _VekQuarnQa08SetFecMode(VekAdapterHandle handle, uint8_t lane, uint8_t side,
                                  uint32_t mode);
VekStatus _VekQuarnQa08SetLineLoopback(VekAdapterHandle handle, uint8_t enable);
// Returns a bool, while _VekQuarnQa08SetLineLoopback above returns a VekStatus. The results of the
// two must not be tested in the same way.
bool _VekQuarnQa08SetPmaLoopback(VekAdapterHandle handle, bool enable);
bool _VekQuarnQa08SetPcsLoopback(VekAdapterHandle handle, bool enable);
VekStatus _VekQuarnQa08ForceLinkOnPhy(VekAdapterHandle handle);
// A signed byte, so the range is -128 to 127 degrees. Through an unsigned type, a temperature
// below zero would appear as a large positive one.
VekStatus _VekQuarnQa08GetPhyTemperature(VekAdapterHandle handle, int8_t* degrees);
VekStatus _VekQuarnQa08GetPhyTemperatureThreshold(VekAdapterHandle handle, int8_t* degrees);
VekStatus _VekQuarnQa08SetPhyTemperatureThreshold(VekAdapterHandle handle, int8_t degrees);
VekStatus _VekQuarnQa08ReadThermalData(VekAdapterHandle handle, void* thermal_data);
VekStatus _VekQuarnQa08GetTxRxFaults(VekAdapterHandle handle, uint64_t* faults);
VekStatus _VekQuarnQa08CalculateStatistic(VekAdapterHandle handle, uint16_t reg, bool host_side,
                                          uint64_t* value);
VekStatus _VekQuarnQa08ResetStatiscs(VekAdapterHandle handle, uint16_t reg);
VekStatus _VekQuarnQa08ClearStatiscs(VekAdapterHandle handle);
VekStatus _VekQuarnQa08GetTxRxStatistics(VekAdapterHandle handle, bool host_side, bool line_side);

/* ------------------------------------------------------------------------ */
/* Bit-banged I2C (quarn_i2c)                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnWriteI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t value,
                                    uint8_t device_address);
VekStatus _VekQuarnReadI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t* value,
                                   uint8_t device_address);
VekStatus _VekQuarnWriteI2CCombinedUnlocked(VekAdapterHandle handle, uint16_t reg, uint16_t value,
                                            uint8_t device_address);
VekStatus _VekQuarnReadI2CCombinedUnlocked(VekAdapterHandle handle, uint16_t reg, uint16_t* value,
                                           uint8_t device_address);
void _VekQuarnI2cStart(VekAdapterHandle handle);
// Returns no status, like the start and the bus clear. The steps that move bits and bytes do
// return one, and a transfer that fails there still needs the stop to free the bus.
void _VekQuarnI2cStop(VekAdapterHandle handle);
void _VekQuarnI2cBusClear(VekAdapterHandle handle);
VekStatus _VekQuarnI2cClockOutByteWithAck(VekAdapterHandle handle, uint8_t byte);
VekStatus _VekQuarnI2cClockOutByte(VekAdapterHandle handle, uint8_t byte);
VekStatus _VekQuarnI2cClockOutBit(VekAdapterHandle handle, uint8_t bit);
VekStatus _VekQuarnI2cClockInByte(VekAdapterHandle handle, uint8_t* byte);
VekStatus _VekQuarnI2cClockInByteWithAck(VekAdapterHandle handle, uint8_t* byte);
VekStatus _VekQuarnI2cClockInBit(VekAdapterHandle handle, uint8_t* bit);
VekStatus _VekQuarnI2cGetAck(VekAdapterHandle handle);
VekStatus _VekQuarnI2cSetData(VekAdapterHandle handle, uint32_t* i2cctl, uint8_t level);
uint8_t _VekQuarnI2cGetData(VekAdapterHandle handle, uint32_t* i2cctl);
void _VekQuarnI2cRaiseClk(VekAdapterHandle handle, uint32_t* i2cctl);
void _VekQuarnI2cLowerClk(VekAdapterHandle handle, uint32_t* i2cctl);
uint8_t _VekQuarnI2cCsumAdd(uint8_t a, uint8_t b);

/* ------------------------------------------------------------------------ */
/* Sideband, I2C command engine and module EEPROM (quarn_sideband)          */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnWriteSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t destination, uint32_t value);
VekStatus _VekQuarnReadSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t destination, uint32_t* value);
VekStatus _VekQuarnWaitForSBRyvelReady(VekAdapterHandle handle, uint32_t* last);
VekStatus _VekQuarnWriteI2CWordByMdioPort(VekAdapterHandle handle, uint8_t reg,
                                          uint8_t device_address, uint8_t bus, uint16_t value);
// The register comes before the device address and the bus here. All three are uint8_t, so the
// compiler accepts them in a wrong order without a warning.
VekStatus _VekQuarnReadI2CWordByMdioPort(VekAdapterHandle handle, uint8_t reg,
                                         uint8_t device_address, uint8_t bus, uint16_t* value);
VekStatus _VekQuarnWaitForI2cCompletionByMdioPort(VekAdapterHandle handle, uint8_t bus);
VekStatus _VekQuarnWriteI2CByteByMdioPort(VekAdapterHandle handle, uint8_t reg,
                                          uint8_t device_address, uint8_t bus, uint8_t value);
// Slot 89: register, device address, bus.
VekStatus _VekQuarnReadI2CByteByMdioPort(VekAdapterHandle handle, uint8_t reg,
                                         uint8_t device_address, uint8_t bus, uint8_t* value);
VekStatus _VekQuarnWaitForI2CReady(VekAdapterHandle handle);
// Slots 87 and 90 take the device address first, as VekReadI2CByte does.
VekStatus _VekQuarnReadI2CByte(VekAdapterHandle handle, uint8_t device_address, uint8_t reg,
                               uint8_t* value);
VekStatus _VekQuarnWriteI2CByte(VekAdapterHandle handle, uint8_t device_address, uint8_t reg,
                                uint8_t value);
VekStatus _VekQuarnReadI2CEeprom8(VekAdapterHandle handle, uint8_t offset, uint8_t* value);
VekStatus _VekQuarnWriteI2CEeprom8(VekAdapterHandle handle, uint8_t offset, uint8_t value);
uint32_t _VekQuarnGetSfpType(VekAdapterHandle handle);
VekStatus _VekQuarnGetPhyIdNvmConfiguration(VekAdapterHandle handle);
uint8_t _VekQuarnIsPhyIdNvmSupported(VekAdapterHandle handle);
VekStatus _VekQuarnWritePhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekQuarnReadPhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekQuarnWritePhyIdNvmImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                      VekProgressCallback progress);
VekStatus _VekQuarnReadPhyIdNvmImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                     VekProgressCallback progress);

/* ------------------------------------------------------------------------ */
/* External PHY identity, PHY interface and vendor PHY hooks (quarn_phy)    */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnFillExternalPhyInfo(VekAdapterHandle handle);
VekStatus _VekQuarnGetExternalPhyType(VekAdapterHandle handle, uint32_t* type);
VekStatus _VekQuarnGetExternalPhyAddress(VekAdapterHandle handle, uint8_t port, uint8_t phy_number,
                                         uint32_t* address);
VekStatus _VekQuarnSetPhyDebugMode(VekAdapterHandle handle, bool enable, bool all_ports);
VekStatus _VekQuarnAcquirePhyInterface(VekAdapterHandle handle);
VekStatus _VekQuarnReleasePhyInterface(VekAdapterHandle handle);
VekStatus _VekQuarnAcquirePhyFlashOwnership(VekAdapterHandle handle);
VekStatus _VekQuarnReleasePhyFlashOwnership(VekAdapterHandle handle);
VekStatus _VekQuarnAqantiaAcquirePhyFlashOwnership(VekAdapterHandle handle);
VekStatus _VekQuarnAqantiaReleasePhyFlashOwnership(VekAdapterHandle handle);
VekStatus _VekAquantiaQuarnResetPhy(VekAdapterHandle handle);
VekStatus _VekQuarnDetectPhyFlash(VekAdapterHandle handle);
VekStatus _VekQuarnWritePhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus _VekQuarnReadPhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus _VekQuarnErasePhyFlash(VekAdapterHandle handle);
VekStatus _VekQuarnReadPhyFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                     VekProgressCallback progress);
VekStatus _VekQuarnWritePhyFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                      uint8_t erase_first, VekProgressCallback progress);
VekStatus _VekQuarnCortinaDetectI2CPhyEeprom(VekAdapterHandle handle);
VekStatus _VekQuarnCortinaReadPhyEepromImage(VekAdapterHandle handle, uint8_t* buffer,
                                             uint32_t length, VekProgressCallback progress);
VekStatus _VekQuarnCortinaWritePhyEepromImage(VekAdapterHandle handle, uint8_t* image,
                                              uint32_t length, uint8_t unused,
                                              VekProgressCallback progress);
VekStatus _VekQuarnQa07GetPhyFirmwareVersionEx(VekAdapterHandle handle, uint32_t selector,
                                               PhyFirmwareVersionRecord* version);
VekStatus _VekQuarnQa07GetPhyFirmwareVersionExString(VekAdapterHandle handle, uint32_t selector,
                                                     char* text, uint32_t size);

/* ------------------------------------------------------------------------ */
/* Layouts the firmware and the DMA memory fix                              */
/* ------------------------------------------------------------------------ */

static_assert(sizeof(QuarnCapabilityElement) == 32, "a capability element is 32 bytes");
// The firmware writes this answer straight into memory, so the structure has to match it byte for
// byte. The assertion stops the build if a changed field or added padding alters the size.
static_assert(sizeof(QuarnPhyAbilities) == 536, "the PHY abilities answer is 536 bytes");
// The size alone would not reveal two fields that have changed places. The three offsets fix the
// positions of the identifier, the module type and the start of the module list.
static_assert(offsetof(QuarnPhyAbilities, phy_id) == 16 &&
                  offsetof(QuarnPhyAbilities, module_type) == 20 &&
                  offsetof(QuarnPhyAbilities, qualified_module) == 24,
              "PHY abilities layout");
// A descriptor has room for exactly 16 parameter bytes. A larger structure would run past them
// when copied, a smaller one would leave bytes unset.
static_assert(sizeof(QuarnPhyConfig) == 16, "the PHY configuration is the 16 parameter bytes");
static_assert(sizeof(QuarnMacvlanElement) == 16, "a MAC/VLAN element is 16 bytes");
// The send ring allocates its copies as count x 32 bytes, one per slot, so the record must not
// grow without that allocation being looked at.
static_assert(sizeof(QuarnAsqCmdDetails) == 32, "a details slot is 32 bytes");
static_assert(sizeof(QuarnControlFilterStats) == 8, "four counts");
