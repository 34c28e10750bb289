// The Brisa hardware code's records and entry points: the status codes and
// their texts, the control-queue records, the capability, port and link
// records, the switch filter records, the transmit scheduler's tree and
// rate-limit profiles, the configuration package formats, the queue-context
// field tables and the test-traffic queue record.
//
// Module 7 keeps BrisaHw zero-filled at the start of its adapter block.
// Every register access of the hardware code goes through the adapter
// handle kept in it (_VekReadMacReg and VekWriteMacRegister32), and every
// command to the firmware travels on the admin queue. Functions take the
// record first and return a BrisaStatus unless said otherwise.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek/src/adapter/adapter_interface.h"

/* ------------------------------------------------------------------------ */
/* Status codes                                                             */
/* ------------------------------------------------------------------------ */

typedef int32_t BrisaStatus VEK_MUST_CHECK_TYPE;

// Success is 0 and the errors are negative, so a caller can test a status against 0 and need not
// know the single codes. The numbers run in groups with gaps between them (from -17 straight to
// -50, from -53 to -60), so a negated status must not be used as an array index. A new code should
// take a free number inside its group.
#define BRISA_SUCCESS 0
#define BRISA_ERR_PARAM -1
#define BRISA_ERR_NOT_IMPL -2
#define BRISA_ERR_NOT_READY -3
#define BRISA_ERR_NOT_SUPPORTED -4
#define BRISA_ERR_BAD_PTR -5
#define BRISA_ERR_INVAL_SIZE -6
#define BRISA_ERR_TIMEOUT -7
#define BRISA_ERR_DEVICE_NOT_SUPPORTED -8
#define BRISA_ERR_RESET_FAILED -9
#define BRISA_ERR_FW_API_VER -10
#define BRISA_ERR_NO_MEMORY -11
#define BRISA_ERR_CFG -12
#define BRISA_ERR_OUT_OF_RANGE -13
#define BRISA_ERR_ALREADY_EXISTS -14
#define BRISA_ERR_DOES_NOT_EXIST -15
#define BRISA_ERR_IN_USE -16
#define BRISA_ERR_MAX_LIMIT -17
#define BRISA_ERR_NVM -50
#define BRISA_ERR_NVM_CHECKSUM -51
#define BRISA_ERR_BUF_TOO_SHORT -52
#define BRISA_ERR_NVM_BLANK_MODE -53
#define BRISA_ERR_UNKNOWN_PHY -60
#define BRISA_ERR_PHY -61
#define BRISA_ERR_INVAL_MAC_ADDR -70
#define BRISA_ERR_INVAL_MAC_TYPE -71
#define BRISA_ERR_INVAL_MSG_SIZE -90
#define BRISA_ERR_MAX_WARNINGS -99
#define BRISA_ERR_AQ_ERROR -100
#define BRISA_ERR_AQ_TIMEOUT -101
#define BRISA_ERR_AQ_FULL -102
#define BRISA_ERR_AQ_NO_WORK -103
#define BRISA_ERR_AQ_EMPTY -104
#define BRISA_ERR_DIAG_TEST_FAILED -110

// The texts of the hardware code's statuses and of the firmware's return
// values; the lookups are in the module frame.
struct BrisaStatusText {
  // The status is stored beside its text because the numbering has gaps: row 18 of a table could
  // not stand for status -18, which does not exist. A lookup therefore has to compare codes and
  // needs an answer for a code that no row holds, which is what BRISA_UNKNOWN_STATUS_TEXT is for.
  int32_t code;
  const char* text;
};
#define BRISA_STATUS_TEXTS 33
// The firmware texts, unlike the status texts, are bare strings without a number, so a row's place
// in the array has to stand for the return value. The 24 rows cover 0 to 23, and a larger value
// has to be caught before indexing, since the firmware's answer fits a byte and can reach 255.
#define BRISA_AQ_ERROR_TEXTS 24
extern const BrisaStatusText Global_BrisaStatusTexts[BRISA_STATUS_TEXTS];
extern const char* const Global_BrisaAdminQueueErrorTexts[BRISA_AQ_ERROR_TEXTS];
#define BRISA_UNKNOWN_STATUS_TEXT "Unknown BRISA error"
#define BRISA_UNKNOWN_AQ_ERROR_TEXT "Unknown BRISA AQ error"

// Firmware return values the code tests (the low byte of a command's).
#define BRISA_AQ_RC_OK 0
// These are positive and form a different number space from BrisaStatus: 12 is a firmware return
// value meaning busy, while -12 is BRISA_ERR_CFG. Compare them with the status recorded in the
// queue record, not with what a function returns.
#define BRISA_AQ_RC_EPERM 1
#define BRISA_AQ_RC_EAGAIN 8
#define BRISA_AQ_RC_ENOMEM 9
#define BRISA_AQ_RC_EBUSY 12
#define BRISA_AQ_RC_EEXIST 13
#define BRISA_AQ_RC_ENOSPC 16

/* ------------------------------------------------------------------------ */
/* Identity                                                                 */
/* ------------------------------------------------------------------------ */

// Hardware-code MAC types (the device ids are listed in brisa_devices.def).
#define BRISA_MAC_UNKNOWN 0
#define BRISA_MAC_FPGA 1
#define BRISA_MAC_PRODUCTION 3

// The one MacType of module 7.
#define BRISA_MACTYPE 0x70001ull

/* ------------------------------------------------------------------------ */
/* Operating-system glue                                                    */
/* ------------------------------------------------------------------------ */

// A circular doubly linked list through its head.
struct BrisaListEntry {
  // In a circular list an empty head points to itself in both directions. A zero-filled head is
  // thus not an empty list: its links are NULL. As BrisaHw starts zero-filled, each list head in
  // it has to go through brisa_list_init_head before entries are added or the list is walked.
  BrisaListEntry* next;
  BrisaListEntry* prev;
};

// A hash list: the head holds the first entry; an entry keeps the address
// of the pointer that points to it.
struct BrisaHlistEntry {
  // Keeping the address of the pointer to this entry lets an entry be unlinked without the head
  // and without a special case for the first one. With head, A, B in that order, A.pprev is
  // &head.first and B.pprev is &A.next. Removing A stores B through A.pprev, which changes
  // head.first, and then sets B.pprev to &head.first.
  BrisaHlistEntry* next;
  BrisaHlistEntry** pprev;
};
struct BrisaHlistHead {
  BrisaHlistEntry* first;
};

// The hardware code's locks; the glue leaves them empty (one adapter is
// driven from one thread).
struct BrisaLock {
  // The byte gives the record a field and carries no state. Taking such a lock does not hold off a
  // second thread, so code that starts to drive one adapter from two threads needs real locks here
  // first, although the acquire and release calls are already in place.
  uint8_t unused;
};

// One DMA allocation.
struct BrisaDmaMem {
  // Both addresses name the same block: the processor uses va, the device is given pa. Handing va
  // to a register or a descriptor would make the device access unrelated memory. The size stays
  // with the block so that it can be released or checked later without the caller remembering it.
  void* va;
  uint64_t pa;
  uint64_t size;
};

// The kinds of the copy and fill glue.
#define BRISA_NONDMA_MEM 0
#define BRISA_NONDMA_TO_DMA 1
#define BRISA_DMA_TO_DMA 2
#define BRISA_DMA_TO_NONDMA 3

/* ------------------------------------------------------------------------ */
/* Control queues                                                           */
/* ------------------------------------------------------------------------ */

// Queue types; types 1 and 4 share the admin-queue record.
#define BRISA_CTL_Q_ADMIN 1
#define BRISA_CTL_Q_MAILBOX 2
// Eight queue types map to seven records in BrisaHw, because 1 and 4 both lead to adminq. Setting
// up or shutting down one of these two therefore acts on the other as well. No queue has type 0,
// so a zero-filled record cannot be mistaken for one that was set up.
#define BRISA_CTL_Q_ADMIN_ALT 4
#define BRISA_CTL_Q_5 5
#define BRISA_CTL_Q_6 6
#define BRISA_CTL_Q_7 7
#define BRISA_CTL_Q_8 8
#define BRISA_CTL_Q_9 9

// Descriptor flags.
#define BRISA_AQ_FLAG_DD 0x0001
#define BRISA_AQ_FLAG_CMP 0x0002
#define BRISA_AQ_FLAG_ERR 0x0004
// The flags are combined by OR. A 4096-byte buffer that the firmware reads needs BUF, RD and LB,
// 0x1000 + 0x0400 + 0x0200 = 0x1600, and with the default 0x2000 the word is 0x3600. A buffer of
// exactly 512 bytes is not longer than the limit, so LB stays clear and the word is 0x3400.
#define BRISA_AQ_FLAG_LB 0x0200   // buffer longer than 512 bytes
#define BRISA_AQ_FLAG_RD 0x0400   // the firmware reads the buffer
#define BRISA_AQ_FLAG_BUF 0x1000  // a buffer is attached
#define BRISA_AQ_FLAG_SI 0x2000   // the default flags of a direct command
#define BRISA_AQ_LARGE_BUF 512

#define BRISA_CTL_Q_DESC_SIZE 32
// At 1 ms for each poll, one command that is not answered can hold its caller for about 20
// seconds. Callers on a path with a tighter deadline have to allow for that, since sending waits
// for the answer by polling.
#define BRISA_CTL_Q_SQ_CMD_TIMEOUT 20000  // 1 ms polls of one send
#define BRISA_CTL_Q_RETRIES 10            // version queries at set-up
#define BRISA_CTL_Q_DEFAULT_ENTRIES 32
// This equals BRISA_PKG_BUF_SIZE, so a whole package buffer fits one send slot. Lowering it below
// 4096 would stop package buffers from being sent. With 32 entries and a buffer of this size for
// each, one ring needs 131072 bytes of buffer memory besides its 1024 bytes of descriptors.
#define BRISA_CTL_Q_DEFAULT_BUF_SIZE 4096
// Ten bits hold the length, so a ring can have at most 1023 entries; 1024 would be masked to 0.
// The enable bit shares the length register: 32 entries with the ring enabled is 0x80000020.
#define BRISA_CTL_Q_LEN_MASK 0x3FF
#define BRISA_CTL_Q_HEAD_MASK 0x3FF
#define BRISA_CTL_Q_ENABLE_MASK 0x80000000u

// One ring of a control queue.
struct BrisaCtlQRing {
  // This is the start of the allocated block that holds the buffer records, while r_bufs is a
  // typed pointer to the first of them. The two describe the same memory, so the block must be
  // released once, through this pointer.
  void* dma_head;        // the buffer-record block (one BrisaDmaMem per entry)
  BrisaDmaMem desc_buf;  // the descriptor ring, entries x 32 bytes
  void* cmd_buf;         // command-details block (send ring only)
  BrisaDmaMem* r_bufs;   // the first buffer record
  // Because 0 also means "not running", this has to be tested before a slot is computed: wrapping
  // an index by a count of 0 has no valid result. The size asked for is kept apart, in
  // num_sq_entries or num_rq_entries, and survives a shutdown that clears this field.
  uint16_t count;        // entries while the ring runs, 0 while it does not
  // In the send ring the slots from next_to_clean up to next_to_use, wrapping at count, are those
  // handed over and not yet reclaimed. With 32 entries, next_to_clean 30 and next_to_use 2, these
  // are slots 30, 31, 0 and 1. Both values are indexes into the ring and have to stay below count.
  uint16_t next_to_use;
  uint16_t next_to_clean;
  // Each ring carries its own register offsets and masks, so the same send and receive code can
  // serve the different queue types. The init_regs functions fill them in. Until then they are 0,
  // and an access through them would reach the register at offset 0 instead of the queue's.
  uint32_t head;  // register offsets
  uint32_t tail;
  uint32_t len;
  uint32_t bah;
  uint32_t bal;
  uint32_t len_mask;
  uint32_t len_ena_mask;
  uint32_t head_mask;
};

// One control queue: its type, both rings, sizes, locks and the statuses
// of the last command and the last event with the error flag.
struct BrisaCtlQInfo {
  uint32_t qtype;
  BrisaCtlQRing rq;
  BrisaCtlQRing sq;
  uint32_t sq_cmd_timeout;
  // The entry counts and buffer sizes are the wish of whoever sets up the queue and have to be in
  // place before the rings are allocated. Changing them while a ring runs does not resize it; the
  // queue has to be shut down and set up again.
  uint16_t num_rq_entries;
  uint16_t num_sq_entries;
  uint16_t rq_buf_size;
  uint16_t sq_buf_size;
  BrisaLock sq_lock;
  BrisaLock rq_lock;
  // The next command overwrites this value. After a failed send, read it before sending anything
  // else, including a clean-up command, or the reason for the first failure is lost. It holds the
  // firmware's numbering, for example BRISA_AQ_RC_EEXIST, rather than a BrisaStatus.
  uint32_t sq_last_status;
  uint32_t rq_last_status;
};

// One send slot's details: what a caller hands in (or none). The send path
// reads only the write-back descriptor pointer.
struct BrisaSqCmdDetails {
  uint64_t cookie;
  uint16_t flags_ena;
  uint16_t flags_dis;
  uint8_t async;
  uint8_t postpone;
  // The fields before this add up to 14 bytes. The ten bytes here bring the pointer that follows
  // to offset 24 and the record to 32 bytes, the step from one entry to the next in the send
  // ring's details block.
  uint8_t reserved[10];
  AdminQDescriptor* wb_desc;  // receives the written-back descriptor
};
static_assert(sizeof(BrisaSqCmdDetails) == 32, "one details entry is 32 bytes");

// One event taken from a receive ring.
struct BrisaRqEventInfo {
  // The descriptor is held by value, so it stays usable after its ring slot has gone back to the
  // firmware. The message, in contrast, goes to memory the caller supplies. Set buf_len to the
  // true size of msg_buf before the call, since it is the only bound on the copy that this record
  // carries.
  AdminQDescriptor desc;
  uint16_t msg_len;  // set on return
  uint16_t buf_len;  // capacity of msg_buf
  uint8_t* msg_buf;  // may be NULL
};

/* ------------------------------------------------------------------------ */
/* Register offsets and bits                                                */
/* ------------------------------------------------------------------------ */

// Resets, NVM load and function identity
#define BRISA_PF_FUNC_RID 0x9E880u  // PF number in bits 0-2
#define BRISA_GLOBAL_RESET_TRIGGER 0xB8190u
#define BRISA_GLOBAL_STATUS 0xB612Cu  // read to post the trigger write
// Both bits have to be set before the device is used, so the test is (value & 0x18) == 0x18.
// Testing for a non-zero result would accept 0x08, where one of the two parts is still in reset.
#define BRISA_RESET_DONE 0xB6008u     // bits 3 and 4: core and global modules ready
#define BRISA_RESET_DELAY 0xB8180u
#define BRISA_RESET_STATUS 0xB8188u
#define BRISA_PF_RESET 0x91000u
#define BRISA_PCI_CNF 0x9DF00u
#define BRISA_LAN_PORT 0x1CC400u  // bits 0-2
#define BRISA_TX_QUEUE_ALLOC 0x1CC580u
#define BRISA_RX_QUEUE_ALLOC 0x1CC500u

// Length registers of the PF's admin send and receive queues
#define BRISA_PF_ATQ_LEN 0x80200u
#define BRISA_PF_ARQ_LEN 0x80280u

// Flash and the direct SPI engine
#define BRISA_FLASH_STATUS 0xB6100u  // bits 5-7: shadow-RAM size code
#define BRISA_FLASH_ACCESS 0xB6108u  // bit 6 clear: blank NVM
#define BRISA_FLASH_STATUS_POST 0xB8214u
#define BRISA_SPI_READABLE 0x75750u
#define BRISA_FLASH_EXPOSURE 0x9DE74u  // bit 3: flash in the register BAR
#define BRISA_SPI_COMMAND 0xB7020u     // bit 31 busy
#define BRISA_SPI_RESULT 0xB7024u      // bit 31 error, bit 30 size mismatch
#define BRISA_SPI_OPERATION 0xB70F4u
#define BRISA_SPI_ADDRESS 0xB70F8u
#define BRISA_SPI_COUNT 0xB70FCu
// The write window starts 0x200 bytes below the read window, so a single transfer can place at
// most 512 bytes here before it would run into the read data registers. Longer data has to be
// split into several operations.
#define BRISA_SPI_WRITE_DATA 0xB7100u
#define BRISA_SPI_READ_DATA 0xB7300u
#define BRISA_SPI_OP_ERASE 0x41000u
#define BRISA_SPI_OP_WRITE 0x21000u
#define BRISA_SPI_OP_READ 0x11000u
// Both start values already have bit 31 set, the bit that reads as busy. The order is therefore
// operation, address and count first, this value last, then polling until bit 31 clears, and then
// the result register. Reading the result while the bit is set would give the state of an
// unfinished operation.
#define BRISA_SPI_COMMAND_START_WRITE 0xC0000003u
#define BRISA_SPI_COMMAND_START_READ 0x80000003u
// This is the same sector as BRISA_SR_SECTOR_WORDS in other units: 2048 words of 2 bytes are 4096
// bytes. The SPI engine's constants count bytes and the shadow-RAM ones count words, so an offset
// has to be doubled or halved when it moves between the two paths.
#define BRISA_NVM_SECTOR_BYTES 4096u

// Test-traffic queue registers
#define BRISA_RX_QUEUE_CONTROL 0x120000u
#define BRISA_RX_TAIL 0x290000u
#define BRISA_TX_TAIL 0x2C0000u
#define BRISA_TX_HEAD 0xE0000u
// Where the controller writes a queue's head back: the write-back word's
// physical address, low and high halves.
#define BRISA_TX_HEAD_WB_LOW 0xE2000u
// The physical address is 64 bits wide and the registers take 32, so it is written in two halves:
// 0x123456780 goes out as 0x23456780 in the low register and 0x1 in the high one. Both belong in
// place before the queue is enabled, or the controller could write a head to a wrong address.
#define BRISA_TX_HEAD_WB_HIGH 0xE4000u
#define BRISA_TX_ENABLE 0xBC82Cu
#define BRISA_PXE_MODE 0x2941F8u
// A receive context is 32 bytes, eight 32-bit words. Eight words for 2048 queues take 8 x 2048 x 4
// = 0x10000 bytes, which fills the space from here exactly up to BRISA_RX_TAIL at 0x290000. A
// queue index above BRISA_MAX_RXQ could thus turn a context write into a tail write.
#define BRISA_RXQ_CONTEXT 0x280000u

// Completion queues: the context words, the first also the ring address low
#define BRISA_CMPLTNQ_CONTEXT 0xF0800u
// The offsets from 0xF0800 to 0xF2800 lie 0x800 bytes apart, room for one 32-bit register for each
// of 512 queues (0 to BRISA_MAX_CMPLTNQ). An unchecked index of 512 would land in the next
// register group and change another property of queue 0.
#define BRISA_CQ_ADDRESS_HIGH 0xF1000u
#define BRISA_CQ_LENGTH 0xF1800u
#define BRISA_CQ_GENERATION 0xF2000u
#define BRISA_CQ_BINDING 0xF2800u
#define BRISA_CQ_CACHE 0xF3800u

/* ------------------------------------------------------------------------ */
/* Capabilities                                                             */
/* ------------------------------------------------------------------------ */

// What the device and the function lists have in common.
struct BrisaHwCaps {
  // The same fields appear twice in BrisaHw, once in dev_caps.common and once in func_caps.common,
  // filled from two different lists. They can hold different numbers for the same name, so code
  // has to choose deliberately: the function's record for what this function may use, the device's
  // for the adapter as a whole.
  uint32_t switch_mode;
  uint32_t mgmt_mode;
  uint32_t mgmt_protocols;
  uint32_t os2bmc;
  uint32_t valid_functions;
  uint8_t sr_iov;
  uint8_t tornu;
  uint8_t evb_802_1_qbg;
  uint8_t evb_802_1_qbh;
  uint8_t dcb;
  uint8_t iscsi;
  uint8_t ieee_1588;
  uint8_t cem;
  uint8_t iwarp;
  uint32_t active_tc_bitmap;
  uint32_t maxtc;
  uint32_t rss_table_size;
  uint32_t rss_table_entry_width;
  // A count and a first id describe one contiguous run. With num_rxq 16 and rxq_first_id 64 the
  // function's queues are 64 to 79, and its own queue 3 is number 67. The transmit queues and the
  // interrupt vectors are described the same way.
  uint32_t num_rxq;
  uint32_t rxq_first_id;
  uint32_t num_txq;
  uint32_t txq_first_id;
  uint32_t num_msix_vectors;
  uint32_t msix_vector_first_id;
  uint32_t max_mtu;
  uint8_t led[12];
  uint8_t sdp[8];
  uint64_t wr_csr_prot;
  uint8_t wol_proxy[3];
  uint32_t num_wol_proxy_fltr;
  uint32_t wol_proxy_vsi_seid;
};

struct BrisaHwDevCaps {
  BrisaHwCaps common;
  uint32_t num_vfs_exposed;
  uint32_t num_vsi;
  uint32_t num_fd;
};

struct BrisaHwFuncCaps {
  BrisaHwCaps common;
  uint32_t num_allocd_vfs;
  uint32_t guar_num_vsi;
  uint32_t fd_guar;
  uint32_t fd_best_effort;
  uint32_t vf_base_id;
};

#define BRISA_AQC_OPC_LIST_FUNC_CAPS 0x000A
// The two opcodes return the same kind of element list, and the opcode decides which record is
// filled: 0x000A belongs to BrisaHwFuncCaps and 0x000B to BrisaHwDevCaps. Mixing them up would
// still parse, but the function would take the whole device's figures for its own.
#define BRISA_AQC_OPC_LIST_DEV_CAPS 0x000B
// At 32 bytes an element, the first buffer has room for 40 elements. The length of the list is the
// firmware's to decide, so a query has to be ready to try again with a larger buffer, and
// BRISA_CAPS_MAX_TRIES bounds how often.
#define BRISA_CAPS_BUF_START 1280
#define BRISA_CAPS_MAX_TRIES 20
#define BRISA_CAPS_ELEMENT_SIZE 32

/* ------------------------------------------------------------------------ */
/* Resources                                                                */
/* ------------------------------------------------------------------------ */

#define BRISA_NVM_RES_ID 1
#define BRISA_GLOBAL_CFG_LOCK_RES_ID 3
// Each of the three resources has its own acquire and release functions below. The two package
// locks are distinct: the global one and the change lock have separate ids, so holding one does
// not give the other. Whatever is acquired has to be released on the failure paths too, because
// other functions of the adapter may be waiting.
#define BRISA_CHANGE_LOCK_RES_ID 4
#define BRISA_RES_READ 1
#define BRISA_RES_WRITE 2

/* ------------------------------------------------------------------------ */
/* NVM                                                                      */
/* ------------------------------------------------------------------------ */

struct BrisaNvmInfo {
  // The size is 512 words shifted left by the 3-bit code from the flash status register. Code 4
  // gives 8192 words and code 7 gives 65536, which a 16-bit field would store as 0, and then every
  // offset would look out of range.
  uint32_t sr_words;  // shadow-RAM size in words (512 << 7 does not fit 16 bits)
  uint8_t blank_nvm_mode;
  // Counting lets a function that needs the NVM call another that acquires it as well. After two
  // acquisitions and one release the count is 1 and the resource is still held; the release that
  // brings it to 0 gives it back. A missing release on an error path would therefore keep it held.
  uint16_t owner_count;  // nested acquisitions
  uint16_t ver;          // word 0x18
  // The two halves are stored low word first. With 0x1234 in word 0x2D and 0x8000 in word 0x2E the
  // value is 0x80001234. The high word must be widened to 32 unsigned bits before the shift, or
  // its top bit would be shifted into the sign.
  uint32_t eetrack;      // word 0x2E << 16 | word 0x2D
};

// Sector borders matter to an access that may span them. Offset 2040 has 8 words left in sector 0,
// and a ninth would already be the first word of sector 1. brisa_check_sr_access_params takes the
// offset and the count together because neither tells this alone.
#define BRISA_SR_SECTOR_WORDS 2048
#define BRISA_SR_VERSION_WORD 0x18
#define BRISA_SR_EETRACK_LO 0x2D
#define BRISA_SR_EETRACK_HI 0x2E
#define BRISA_SR_VPD_PTR 0x2F
#define BRISA_SR_ALT_AUTOLOAD_PTR 0x3E
// A checksum cannot cover the word that stores it, so word 0x3F has to stay out of the
// calculation. After changing a word that is covered, run brisa_update_sr_checksum, or
// brisa_validate_sr_checksum will no longer find the stored and the computed value equal.
#define BRISA_SR_CHECKSUM_WORD 0x3F
#define BRISA_SR_EXCLUDED_MODULE_WORDS 512
#define BRISA_SR_SW_CHECKSUM_BASE 0xBABA
#define BRISA_SR_PBA_FLAGS 0x15
#define BRISA_SR_PBA_BLOCK_PTR 0x16
#define BRISA_PBA_FLAG_VALID 0xFAFA

#define BRISA_AQC_OPC_NVM_READ 0x0701
#define BRISA_AQC_OPC_NVM_ERASE 0x0702
#define BRISA_AQC_OPC_NVM_UPDATE 0x0703
#define BRISA_AQC_OPC_NVM_CFG_READ 0x0704
#define BRISA_AQC_OPC_NVM_CFG_WRITE 0x0705
// One transfer may be cut into several commands, and this flag marks the last of them. It has to
// be set on the final piece and left clear on the earlier ones, so a loop over pieces must work
// out whether more data follows before it sends.
#define BRISA_AQC_NVM_LAST_CMD 0x01
// Offsets have 24 bits. A larger one has to be refused and not cut down: 0x1000000 would lose its
// top bit and address offset 0, which for an update means overwriting the start of the area.
#define BRISA_AQC_NVM_MAX_OFFSET 0xFFFFFF

/* ------------------------------------------------------------------------ */
/* Link and PHY                                                             */
/* ------------------------------------------------------------------------ */

// The cached link of a port (the reply of the link query).
struct BrisaLinkStatus {
  uint64_t phy_type_low;
  uint64_t phy_type_high;
  uint16_t link_speed;
  // The fields here are not at the reply's offsets: the maximum frame size comes from reply bytes
  // 6-7 and sits at byte 22 of this record. The reply therefore has to be taken apart field by
  // field and cannot be copied over the record. The fields end at byte 28; the last 4 of the 32
  // bytes are padding.
  uint8_t link_info;  // bit 0 link up, bit 6 media available
  uint8_t an_info;    // bit 5 transmit pause, bit 6 receive pause
  uint8_t ext_info;
  uint8_t lse_ena;
  uint16_t max_frame_size;  // reply bytes 6-7
  uint8_t pacing;           // reply byte 8 & 0x78
  uint8_t module_type[3];
};
static_assert(sizeof(BrisaLinkStatus) == 32, "the link status is 32 bytes");

#define BRISA_AQ_LINK_UP 0x01
#define BRISA_AQ_MEDIA_AVAILABLE 0x40
#define BRISA_AQ_LINK_PAUSE_TX 0x20
// This has the same value as BRISA_AQ_MEDIA_AVAILABLE but belongs to an_info, while the media bit
// belongs to link_info. Testing the wrong byte compiles and would report receive pause whenever a
// module is plugged in.
#define BRISA_AQ_LINK_PAUSE_RX 0x40

#define BRISA_LINK_SPEED_UNKNOWN 0x8000

#define BRISA_MEDIA_NONE 0
#define BRISA_MEDIA_FIBER 1
#define BRISA_MEDIA_COPPER 2
#define BRISA_MEDIA_BACKPLANE 3
#define BRISA_MEDIA_DA 4

#define BRISA_FC_NONE 0
// Receive and transmit pause are separate bits of the mode, and BRISA_FC_FULL is both, 1 + 2 = 3.
// From an_info, 0x40 alone gives mode 1, 0x20 alone gives mode 2 and 0x60 gives 3. The bits cannot
// simply be shifted down, because their order there is reversed.
#define BRISA_FC_RX_PAUSE 1
#define BRISA_FC_TX_PAUSE 2
#define BRISA_FC_FULL 3

// PHY-capabilities report modes.
#define BRISA_AQC_REPORT_TOPO_CAP 0
#define BRISA_AQC_REPORT_NVM_CAP 1
#define BRISA_AQC_REPORT_SW_CFG 2
#define BRISA_AQC_REPORT_ACTIVE_CFG 4

// brisa_aq_get_phy_capabilities takes a plain byte pointer without a size, so the caller has to
// supply at least this many bytes. A buffer sized for BrisaPhyConfig, 24 bytes, would be overrun
// by the reply.
#define BRISA_PHY_CAPS_SIZE 544
#define BRISA_PHY_CFG_SIZE 24
// The order is the opposite of the flow-control modes: bit 0 is transmit here, while mode value 1
// is receive. Copying a BRISA_FC value into these bits would swap the two directions for modes 1
// and 2 and go unnoticed for 0 and 3, so each direction has to be translated by itself.
#define BRISA_AQC_PHY_EN_TX_LINK_PAUSE 0x01
#define BRISA_AQC_PHY_EN_RX_LINK_PAUSE 0x02
#define BRISA_AQC_PHY_EN_LINK 0x08
// The enable bits share one byte, BrisaPhyConfig.caps. Both pause directions, the link and the
// automatic link update together give 0x01 + 0x02 + 0x08 + 0x20 = 0x2B. Changing the pause setting
// means clearing the two pause bits first and keeping the rest, or the link enable would be lost
// with them.
#define BRISA_AQC_PHY_EN_AUTO_LINK_UPDT 0x20

// The 24-byte configuration of the set-PHY-configuration command.
#pragma pack(push, 1)
struct BrisaPhyConfig {
  // The command carries the whole configuration, so a caller who wants to change one setting has
  // to start from the current capabilities and copy the other fields. The first 24 capability
  // bytes cannot be copied as they are: link_fec_opt comes from bytes 26-27, and bytes 22-25 have
  // no place in this record.
  uint64_t phy_type_low;
  uint64_t phy_type_high;
  uint8_t caps;
  uint8_t low_power_ctrl;
  uint16_t eee_cap;       // PHY capabilities bytes 18-19
  uint16_t eeer_value;    // bytes 20-21
  uint16_t link_fec_opt;  // bytes 26-27
};
#pragma pack(pop)
static_assert(sizeof(BrisaPhyConfig) == BRISA_PHY_CFG_SIZE, "the PHY configuration is 24 bytes");

/* ------------------------------------------------------------------------ */
/* Switch                                                                   */
/* ------------------------------------------------------------------------ */

// Lookup types.
#define BRISA_SW_LKUP_MAC 0
// The lookup type decides which member of BrisaLookupData holds the key: mac for types 0 and 1,
// vlan_id for type 3, eth for type 8. It has to be set along with the data, as the union itself
// does not say which member was written. The values 5 and 6 are not defined here.
#define BRISA_SW_LKUP_MAC_VLAN 1
#define BRISA_SW_LKUP_PROMISC 2
#define BRISA_SW_LKUP_VLAN 3
#define BRISA_SW_LKUP_DFLT 4
#define BRISA_SW_LKUP_ETHERTYPE 7
#define BRISA_SW_LKUP_ETHERTYPE_MAC 8
#define BRISA_SW_LKUP_PROMISC_VLAN 9

// Filter actions.
#define BRISA_FWD_TO_VSI 0
// The action decides how BrisaFilterInfo.fwd_id is read. The number 5 is a VSI under action 0, a
// VSI list under action 1 and a queue under action 2. Action and id must therefore change together
// when a rule moves from a single VSI to a list.
#define BRISA_FWD_TO_VSI_LIST 1
#define BRISA_FWD_TO_Q 2
#define BRISA_FWD_TO_QGRP 3
#define BRISA_DROP_PACKET 4

#define BRISA_FLTR_RX 0x01
#define BRISA_FLTR_TX 0x02

#define BRISA_MAX_VSI 768
// VSI numbers run from 0 to 767 in the bitmap of a VSI list, but a filter may name at most 766. A
// check against BRISA_MAX_VSI alone would let 767 through.
#define BRISA_MAX_VSI_NUM 766  // the highest VSI number a filter may name
#define BRISA_MAX_VLAN_ID 4095

// One filter.
#pragma pack(push, 1)
union BrisaLookupData {
  // The members overlap without lining up: mac starts at byte 0, while the address inside eth
  // starts at byte 2, after the ethertype. Reading mac from an ethertype filter would give the
  // ethertype followed by the first four address bytes. Clear the union before filling it if its 8
  // bytes are to be compared as a whole, because mac leaves bytes 6 and 7 untouched.
  uint8_t mac[6];
  uint16_t vlan_id;
  struct {
    uint16_t ethertype;
    uint8_t mac[6];
  } eth;
};
#pragma pack(pop)

struct BrisaFilterInfo {
  uint32_t lkup_type;
  BrisaLookupData l_data;
  uint16_t vlan_id;  // lookup types 1 and 9
  uint8_t flag;      // BRISA_FLTR_RX / BRISA_FLTR_TX
  uint32_t fltr_act;
  uint16_t src;
  uint16_t fwd_id;  // VSI (10 bits), VSI list (10 bits) or queue (11 bits)
  uint8_t qgrp_size;
  uint16_t fltr_rule_id;
};

// A filter handed in by a caller; status 1 on success, 2 on failure.
#define BRISA_FLTR_STATUS_OK 1
// The status belongs to the single item, so after a failed list call the caller can walk its list
// and see which filters went in. A zero-filled item reads 0, neither success nor failure, which
// tells an item that was not reached from one that failed.
#define BRISA_FLTR_STATUS_FAILED 2
struct BrisaFltrListItem {
  BrisaListEntry list_entry;
  BrisaFilterInfo fltr_info;
  uint32_t status;
};

// The VSIs a VSI-list rule forwards to.
struct BrisaVsiListMapInfo {
  BrisaListEntry list_entry;
  // The map has 768 / 8 = 96 bytes, one bit for each VSI, so joining the same VSI twice leaves the
  // map as it is. The count in the rule entry is kept apart from the map, and a change to one has
  // to be matched in the other.
  uint8_t vsi_map[BRISA_MAX_VSI / 8];
  uint16_t vsi_list_id;
};

// One rule of the software filter lists.
#define BRISA_INVAL_LG_ACT_INDEX 0xFFFF
// Index 0 is a possible value for an action, a marker or a counter, so "none" needs a value of its
// own. A rule entry that was just zero-filled would claim action, marker and counter 0 and has to
// have these three set explicitly. The counter's value is 0xFF because its field has 8 bits.
#define BRISA_INVAL_SW_MARKER_ID 0xFFFF
#define BRISA_INVAL_COUNTER_ID 0xFF
struct BrisaFltrMgmtListEntry {
  BrisaListEntry list_entry;
  BrisaFilterInfo fltr_info;
  // An example: VSI 5 adds an address, and the rule forwards to VSI 5 with count 1. VSI 9 adds the
  // same address, and the rule now forwards to a list holding 5 and 9, fwd_id is the list's id and
  // the count is 2. When 5 leaves, the rule forwards to VSI 9 directly again. When 9 leaves too,
  // the rule goes.
  uint16_t vsi_count;
  BrisaVsiListMapInfo* vsi_list_info;
  uint16_t lg_act_idx;
  uint16_t sw_marker_id;
  uint8_t counter_index;
};

// Switch-rule elements. Callers hand in records of BRISA_SW_RULE_ELEM_SIZE
// bytes; each goes on the wire packed to its own size.
#define BRISA_AQC_SW_RULES_T_LKUP_RX 0
#define BRISA_AQC_SW_RULES_T_LKUP_TX 1
#define BRISA_AQC_SW_RULES_T_LG_ACT 2
#define BRISA_AQC_SW_RULES_T_VSI_LIST_SET 3
#define BRISA_AQC_SW_RULES_T_VSI_LIST_CLEAR 4
#define BRISA_AQC_SW_RULES_T_PRUNE_LIST_SET 5
#define BRISA_AQC_SW_RULES_T_PRUNE_LIST_CLEAR 6
#define BRISA_SW_RULE_ELEM_SIZE 32
#define BRISA_SW_RULE_HDR_LEN 16
#define BRISA_MAX_LG_ACTS 4
#define BRISA_MAX_LIST_VSIS 12

#pragma pack(push, 1)
struct BrisaSwRuleLkup {
  uint16_t type;
  uint16_t reserved;
  uint16_t recipe_id;
  uint16_t src;
  uint32_t act;
  uint16_t index;
  uint16_t hdr_len;
  // Sixteen bytes are enough for two MAC addresses (12), a VLAN tag's type (2) and its VLAN word
  // (2), the part of a frame that the lookup types above look at, apart from the ethertype behind
  // a tag.
  uint8_t hdr[BRISA_SW_RULE_HDR_LEN];
};
struct BrisaSwRuleLgAct {
  uint16_t type;
  uint16_t reserved;
  uint16_t index;
  uint16_t size;
  uint32_t act[BRISA_MAX_LG_ACTS];
};
struct BrisaSwRuleVsiList {
  uint16_t type;
  uint16_t reserved;
  uint16_t index;
  uint16_t number_vsi;
  // Twelve VSI numbers fill the record: 8 bytes of header and 24 of numbers are 32. A longer list
  // has to be set with several elements that name the same list index. number_vsi tells how many
  // places count, and it must not exceed the array.
  uint16_t vsi[BRISA_MAX_LIST_VSIS];
};
union BrisaSwRuleElem {
  // Every member of the union starts with the type in its first two bytes, so the type can be read
  // before it is known which member applies. brisa_sw_rule_wire_size relies on having it to work
  // out a size: a list of 5 VSIs needs 8 + 5 x 2 = 18 bytes and a large action of 2 words 8 + 2 x
  // 4 = 16, not the full 32.
  uint16_t type;
  BrisaSwRuleLkup lkup;
  BrisaSwRuleLgAct lg_act;
  BrisaSwRuleVsiList vsi_list;
  uint8_t raw[BRISA_SW_RULE_ELEM_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(BrisaSwRuleElem) == BRISA_SW_RULE_ELEM_SIZE, "a rule element record");

// Action words of a lookup rule.
#define BRISA_SINGLE_ACT_VSI_FORWARDING 0x4
#define BRISA_SINGLE_ACT_LB_ENABLE 0x8
#define BRISA_SINGLE_ACT_VSI_LIST 0x4000
#define BRISA_SINGLE_ACT_TO_Q 0x1
#define BRISA_SINGLE_ACT_DROP 0x40000
// A lookup rule has a single action word. When a filter needs more than that, such as a software
// marker beside the forwarding, the word refers to a large action that holds several, and the rule
// entry remembers its index in lg_act_idx.
#define BRISA_SINGLE_ACT_PTR 0x2
#define BRISA_SINGLE_ACT_LAN_ENABLE_MAC 0x20000
#define BRISA_SINGLE_ACT_LAN_ENABLE_VLAN 0x18002

// Resource element of allocate and free.
#pragma pack(push, 1)
struct BrisaAqcResElem {
  // The buffer goes both ways: the caller fills in type and count, and the response field is part
  // of the same memory. A request must therefore use writable memory that is the caller's own, and
  // whatever has to be remembered must be read before the buffer is used again.
  uint16_t res_type;
  uint16_t num_elems;
  uint16_t sw_resp;
};
#pragma pack(pop)
#define BRISA_AQC_RES_TYPE_VEB_COUNTER 0
#define BRISA_AQC_RES_TYPE_COUNTER 1
#define BRISA_AQC_RES_TYPE_VSI_LIST_REP 3
#define BRISA_AQC_RES_TYPE_VSI_LIST_PRUNE 4
#define BRISA_AQC_RES_TYPE_SWID 7
#define BRISA_AQC_RES_TYPE_WIDE_TABLE_1 10
#define BRISA_AQC_RES_TYPE_WIDE_TABLE_2 11
// The tables are 1, 2 and 4 actions wide, with none of width 3. A request for 3 actions, as the
// software marker makes, has to take this type and leaves one place unused.
#define BRISA_AQC_RES_TYPE_WIDE_TABLE_4 12

#define BRISA_SW_CFG_MAX_BUF_LEN 2048
// A 2048-byte reply holds 341 elements and leaves 2 bytes over. A larger switch configuration
// takes several queries, so the caller has to keep the continuation value that
// brisa_aq_get_switch_config returns through req_desc and hand it to the next one.
#define BRISA_SW_CFG_ELEM_SIZE 6
#define BRISA_AQC_GET_SW_CONF_RESP_PHYS_PORT 0
#define BRISA_AQC_GET_SW_CONF_RESP_VIRT_PORT 1
#define BRISA_AQC_GET_SW_CONF_RESP_VSI 2
#define BRISA_DFLT_VSI_INVAL 255
// Forty elements of at most 32 bytes make 1280 bytes, well inside the 4096-byte buffer of a send
// slot. Raising this beyond 128 could exceed that buffer. Because a list is sent in batches, a
// failure may leave earlier batches in place, and the items' statuses show which.
#define BRISA_UNICAST_BATCH 40

// The VSI commands take their context as an untyped pointer without a size. The caller has to
// supply the full 128 bytes, for queries as well as for updates, or the transfer runs past the end
// of its buffer.
#define BRISA_VSI_CTX_SIZE 128

/* ------------------------------------------------------------------------ */
/* Transmit scheduler                                                       */
/* ------------------------------------------------------------------------ */

#define BRISA_MAX_TRAFFIC_CLASS 8
// Arrays indexed by scheduler layer have this many entries, so valid layers are 0 to 8. The number
// in use, num_tx_sched_layers, is determined at run time and must not exceed it.
#define BRISA_AQC_TOPO_MAX_LEVEL_NUM 9
#define BRISA_TXSCHED_MAX_BRANCHES 8
#define BRISA_TXSCHED_MAX_BRANCH_ELEMS 9
#define BRISA_TXSCHED_DFLT_CHILDREN 8
#define BRISA_SCHED_ELEM_TYPE_TC 3  // the elements this code adds
#define BRISA_SCHED_ELEM_TYPE_LEAF 5
// These bits go into valid_sections and tell the firmware which groups of an element to take. To
// change a committed rate, fill in cir_rl_id and cir_weight and set 0x02. A value written without
// its bit has no section flag to announce it, and a bit set by mistake would submit whatever the
// other fields hold.
#define BRISA_SCHED_VALID_CIR 0x02
#define BRISA_SCHED_VALID_EIR 0x04
#define BRISA_SCHED_VALID_SRL 0x08
// Zero may be a real profile id, so 0xFFFF marks that there is none.
// brisa_sched_get_node_rl_prof_id returns a bare number and no status, so its callers have to
// compare with this value before using the result.
#define BRISA_SCHED_INVAL_PROF_ID 0xFFFF
#define BRISA_SCHED_NODE_OWNER_LAN 1
#define BRISA_SCHED_NODE_OWNER_RDMA 4
#define BRISA_INVAL_VSI_HANDLE 0xFFFF

// One scheduling element, as the firmware exchanges it.
#pragma pack(push, 1)
struct BrisaSchedElement {
  uint32_t parent_teid;
  uint32_t node_teid;
  uint8_t elem_type;
  uint8_t valid_sections;
  uint8_t generic;
  uint8_t flags;
  uint16_t cir_rl_id;
  uint16_t cir_weight;
  uint16_t eir_rl_id;
  uint16_t eir_weight;
  uint16_t srl_id;
  uint16_t reserved;
};
// An element group's header; the elements follow it.
struct BrisaSchedElemGroupHdr {
  // A request is this header followed at once by its elements, so 3 elements under one parent take
  // 8 + 3 x 24 = 80 bytes. All elements of a group share the parent named here; nodes for two
  // parents need two groups.
  uint32_t parent_teid;
  uint16_t num_elems;
  uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(BrisaSchedElement) == 24, "a scheduling element is 24 bytes");
// A branch is sized for the maximum of 9 elements: 8 + 9 x 24 = 224 bytes. Eight branches take
// 1792, which fits BRISA_TOPO_BUF_SIZE. The element count comes from the firmware and has to be
// checked against the maximum before the elements are read.
#define BRISA_TOPO_BRANCH_SIZE (8 + BRISA_TXSCHED_MAX_BRANCH_ELEMS * 24)
#define BRISA_TOPO_BUF_SIZE 4096

struct BrisaSchedNode {
  uint8_t in_use;
  uint8_t tx_sched_layer;
  // The entries of children below this count are in use. The array's room is fixed by the layer's
  // entry in BrisaHw.max_children, so the count has to be compared with that before a child is
  // appended, as the node itself does not record how much room it has.
  uint8_t num_children;
  uint16_t vsi_handle;
  uint16_t agg_id;
  uint8_t owner;
  // The element is a copy of what was exchanged with the firmware, including the node's TEID, by
  // which brisa_sched_lookup_teid finds it. It should be changed after the firmware has accepted a
  // new setting; changing it first would leave the tree wrong when the command fails.
  BrisaSchedElement info;
  BrisaSchedNode* parent;
  BrisaSchedNode** children;  // room for the layer's maximum children
  BrisaSchedNode* sibling;
};

// One rate-limit profile; its first 12 bytes are the firmware's element.
#define BRISA_RL_PROF_CIR 0
#define BRISA_RL_PROF_EIR 1
#define BRISA_RL_PROF_SRL 2
#pragma pack(push, 1)
struct BrisaRlProfileElem {
  uint8_t level;
  uint8_t flags;  // profile type
  uint16_t profile_id;
  uint16_t max_burst_size;
  uint16_t rl_multiply;
  uint16_t wake_up_calc;
  uint16_t rl_encode;
};
#pragma pack(pop)
static_assert(sizeof(BrisaRlProfileElem) == 12, "a rate-limit profile element is 12 bytes");
struct BrisaRlProfileInfo {
  // The firmware's element comes first, so a pointer to the record is also a pointer to the 12
  // bytes of the command. The buffer size given with it has to be 12 and not the size of the
  // record, or the list links would travel to the firmware.
  BrisaRlProfileElem profile;
  // The links start at byte 16: the element takes 12 bytes and the pointers need 8-byte alignment.
  // A pointer taken from the list is thus 16 bytes past the record, and a plain cast would read
  // the wrong fields; BRISA_LIST_ENTRY subtracts the offset.
  BrisaListEntry list_entry;
  uint32_t bw;
  // Nodes that ask for the same kind and bandwidth on the same layer can share one profile, and
  // this counts them. The profile may leave the firmware and the list when the count reaches 0.
  // Removing it earlier would take the rate limit from under the nodes that still name its id.
  uint16_t prof_id_ref;
};
static_assert(sizeof(BrisaRlProfileInfo) == 40, "a rate-limit profile record is 40 bytes");

// One row of the rate-limit table.
struct BrisaRlTableRow {
  uint32_t bw;
  uint16_t rl_multiply;
  uint16_t wake_up_calc;
  uint16_t rl_encode;
  uint16_t zero;
};
static_assert(sizeof(BrisaRlTableRow) == 12, "a rate-limit row is 12 bytes");
// A row of the table with its number.
struct BrisaRlNumberedRow {
  uint32_t number;
  BrisaRlTableRow row;
};
#define BRISA_RL_TABLE_ROWS 45501
// The highest bandwidth is 200000 times the lowest, and the range is covered by 45501 rows, so not
// every number in it can have its own row. A bandwidth outside the range has to be refused before
// the search.
#define BRISA_RL_MIN_BW 500
#define BRISA_RL_MAX_BW 100000000
// The table the conversion reads: every row, or only some rows with their
// numbers. A table that lacks rows is searched for exact bandwidths only.
struct BrisaRlTable {
  // With rows set, a row's number is its index. With rows NULL, the known array is searched
  // instead, and there the number stands beside the row, since the index means nothing. The
  // nearest row cannot be picked from an incomplete table because a closer one may be among those
  // not held, hence the demand for an exact match.
  uint32_t row_count;               // rows 0 to row_count - 1
  const BrisaRlTableRow* rows;      // all rows, or NULL
  const BrisaRlNumberedRow* known;  // the rows held when not all are
  uint32_t known_count;
};
extern const BrisaRlTable Global_BrisaRlTable;

// The information kept per VSI in a port's scheduler.
struct BrisaSchedVsiInfo {
  BrisaListEntry list_entry;
  // A record that is no longer needed is marked free and can be taken again without leaving the
  // list. The marker is 0xFFFF because VSI 0 is a real handle, so a new record that is merely
  // zero-filled would pass for the one of VSI 0.
  uint16_t vsi_id;  // BRISA_INVAL_VSI_HANDLE: free
  BrisaSchedNode* vsi_node[BRISA_MAX_TRAFFIC_CLASS];
  BrisaSchedNode* agg_node[BRISA_MAX_TRAFFIC_CLASS];
};

/* ------------------------------------------------------------------------ */
/* Ports                                                                    */
/* ------------------------------------------------------------------------ */

struct BrisaPortInfo {
  uint32_t fc_current_mode;
  uint32_t fc_req_mode;
  uint8_t mac_lan_addr[6];
  uint8_t mac_perm_addr[6];
  BrisaLinkStatus link_info;
  BrisaLinkStatus link_info_old;
  // While this is clear, a status query may answer from link_info. Whatever learns of a link
  // change, such as a link event or a new PHY configuration, has to set it, or callers keep seeing
  // the old state.
  uint8_t get_link_info;  // refresh on the next link query
  uint32_t media_type;
  uint64_t phy_type_low;  // of the last report-mode-2 query
  uint64_t phy_type_high;
  // This number is what commands and functions call lport, and it need not equal the port's place
  // in BrisaHw.port_info. Use brisa_find_port_info_by_logical_id to get the record instead of
  // indexing the array with it.
  uint8_t lport;   // the port number that commands carry
  uint16_t pport;  // 0xFF: virtual
  uint16_t sw_id;
  uint16_t pf_vf_num;
  uint8_t is_vf;
  uint16_t dflt_vsi;
  uint32_t last_node_teid;
  // Switch.
  uint16_t dflt_rx_vsi_num;
  // Receive and transmit have their own default VSI and their own rule, which is why
  // brisa_set_default_vsi takes a direction. The rule id is kept beside the number so that the
  // rule can be named again when the default is withdrawn.
  uint16_t dflt_tx_vsi_num;
  uint16_t dflt_rx_vsi_rule_id;
  uint16_t dflt_tx_vsi_rule_id;
  // Scheduler.
  BrisaSchedNode* root;
  BrisaLock sched_lock;
  uint8_t sched_flag;
  uint16_t vsi_entry_count;
  uint8_t q_count[BRISA_MAX_TRAFFIC_CLASS];
  BrisaListEntry vsi_info_list;
  // There is one list for each layer, because a profile carries the level it was made for and
  // cannot be shared across layers. All nine heads need initialising, even when the device uses
  // fewer layers.
  BrisaListEntry rl_prof_list[BRISA_AQC_TOPO_MAX_LEVEL_NUM];
};

// The first byte, 0xDE, has bit 0 clear and bit 1 set, which in the Ethernet address format means
// a single station and a locally administered address. It is thus well formed and would pass a
// format check, so code that must know whether a real address was found has to compare with it.
#define BRISA_PLACEHOLDER_MAC \
  { 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01 }

/* ------------------------------------------------------------------------ */
/* Configuration package                                                    */
/* ------------------------------------------------------------------------ */

#define BRISA_PKG_BUF_SIZE 4096
// The table follows the 4-byte header with 8 bytes for each section: 4 + 511 x 8 = 4092, the most
// that fits into 4096 bytes. The same sum for one section gives 12, the smallest valid data end. A
// buffer without sections is not valid.
#define BRISA_MAX_SECTIONS 511  // a valid buffer holds 1 to 511
#define BRISA_MIN_DATA_END 12
#define BRISA_SEG_ID_METADATA 0x1
#define BRISA_SEG_ID_CONFIG 0x10
#define BRISA_SID_LABEL 0x80000018u
#define BRISA_SID_BOOST 0x38
#define BRISA_SID_RSS_PROFILE 42
#define BRISA_PKG_NAME_SIZE 32
#define BRISA_LABEL_ENTRY_SIZE 34
// Sections begin at byte 12 at the earliest, which leaves 4084 bytes. That is 120 whole labels of
// 34 bytes (32 of name, 2 of value) and 46 whole boost entries of 88. A higher index cannot lie
// inside a buffer, whatever count the section claims.
#define BRISA_LABEL_MAX_INDEX 120
#define BRISA_BOOST_ENTRY_SIZE 88
#define BRISA_BOOST_MAX_INDEX 46
#define BRISA_TUNNEL_MAX_ENTRIES 16
#define BRISA_PKG_INFO_LIST_SIZE 164
#define BRISA_PKG_INFO_MAX_ENTRIES 4

#pragma pack(push, 1)
struct BrisaPkgVersion {
  uint8_t major;
  uint8_t minor;
  uint8_t update;
  uint8_t draft;
};
// Start of a package image; the segment offsets follow.
struct BrisaPkgHdr {
  BrisaPkgVersion format_ver;
  // The count is read from the image, so it has to be checked against the package size before the
  // offsets behind it are used. Check by dividing the remaining size and not by multiplying the
  // count, because a huge count times the size of an offset can wrap in 32 bits and look small.
  uint32_t seg_count;
};
struct BrisaGenericSegHdr {
  uint32_t seg_type;
  BrisaPkgVersion seg_format_ver;
  uint32_t seg_size;
  // A name that uses all 32 characters leaves no room for a terminator. Treat it as a fixed field:
  // bound each copy or print by BRISA_PKG_NAME_SIZE.
  char seg_name[BRISA_PKG_NAME_SIZE];
};
struct BrisaGlobalMetadataSeg {
  BrisaGenericSegHdr hdr;
  BrisaPkgVersion pkg_ver;
  char pkg_name[BRISA_PKG_NAME_SIZE];
};
struct BrisaSectionEntry {
  uint32_t type;
  // The position is counted from the start of the buffer. Offset and size each fit 16 bits, but
  // their sum may not: 0xFFF0 + 0x20 cut to 16 bits is 0x10 and would pass a bounds check. Add
  // them in 32 bits before comparing with the buffer size.
  uint16_t offset;
  uint16_t size;
};
// A package buffer: section count, data end and the section table.
struct BrisaBufHdr {
  uint16_t section_count;
  uint16_t data_end;
};
struct BrisaPkgBuf {
  uint8_t buf[BRISA_PKG_BUF_SIZE];
};
// An update buffer in memory.
struct BrisaBufBuild {
  BrisaPkgBuf buf;
  // The counter stands behind the 4096 bytes that go to the firmware and is not part of them, so
  // send what brisa_pkg_buffer returns with BRISA_PKG_BUF_SIZE and not the size of this record. It
  // is needed during building: the table lies in front of the data and has to get its room before
  // the first section is placed.
  uint16_t reserved_section_table_entries;
};
struct BrisaPkgInfoEntry {
  char name[BRISA_PKG_NAME_SIZE];
  BrisaPkgVersion ver;
  uint8_t is_in_nvm;
  uint8_t is_active;
  uint8_t is_active_at_boot;
  uint8_t is_modified;
};
struct BrisaPkgInfoList {
  // The count comes from the firmware's reply, while there is room for 4 entries: 4 + 4 x 40 = 164
  // bytes. Limit it to BRISA_PKG_INFO_MAX_ENTRIES before looping, or the loop reads past the
  // record.
  uint32_t count;
  BrisaPkgInfoEntry pkg_info[BRISA_PKG_INFO_MAX_ENTRIES];
};
#pragma pack(pop)
static_assert(sizeof(BrisaGenericSegHdr) == 44, "a segment header is 44 bytes");
static_assert(sizeof(BrisaBufBuild) == 4098, "an update buffer is 4098 bytes");
static_assert(sizeof(BrisaPkgInfoList) == BRISA_PKG_INFO_LIST_SIZE, "the package list");

// The walk's state; the caller owns it. Buffers and sections are bounded
// by the segment they were found in.
typedef const uint8_t* (*BrisaPkgEntryHandler)(uint32_t sect_type, const uint8_t* section,
                                               uint32_t section_size, uint32_t index);
struct BrisaPkgEnum {
  const uint8_t* seg_end;    // end of the segment (bound of every read)
  const uint8_t* buf_table;  // at the buffer count
  uint32_t buf_count;
  // The indexes nest: a section index has meaning within its buffer and an entry index within its
  // section. Moving an outer one therefore means restarting the inner one. One state serves one
  // walk; two walks at the same time need two states, or each would move the other's position.
  uint32_t buf_idx;
  const uint8_t* buf;
  uint32_t sect_idx;
  uint32_t sect_type;
  uint32_t entry_idx;
  BrisaPkgEntryHandler handler;
  uint32_t cur_sect_type;
  const uint8_t* sect;
  uint32_t sect_size;
};

struct BrisaTunnelEntry {
  uint32_t type;
  uint8_t valid;
  uint8_t in_use;
  uint8_t marked;
  uint16_t boost_addr;
  uint16_t port;
  // Nothing is copied: the pointer is good as long as the caller keeps the package image in
  // memory. Since a tunnel may be created long after the image was read, releasing the image
  // earlier leaves this dangling in BrisaHw.tnl.
  const uint8_t* boost_entry;  // inside the caller's package
};
struct BrisaTunnelTable {
  // The rows below this count are in use. Labels come from the package and there may be more of
  // them than rows, so the count has to be compared with BRISA_TUNNEL_MAX_ENTRIES before a row is
  // added.
  uint16_t count;
  BrisaTunnelEntry tbl[BRISA_TUNNEL_MAX_ENTRIES];
};

// The tunnel label prefixes, in matching order; the row numbered 255 ends.
struct BrisaTunnelPrefix {
  // Prefixes are compared in table order and the first match decides. If one prefix begins with
  // another, the longer has to come first or it would not be reached. The end row takes one of the
  // 12 places, leaving at most 11 for prefixes.
  const char* prefix;
  uint32_t type;
};
#define BRISA_TUNNEL_PREFIXES 12
extern const BrisaTunnelPrefix Global_BrisaTunnelPrefixes[BRISA_TUNNEL_PREFIXES];
#define BRISA_TNL_LAST 255

/* ------------------------------------------------------------------------ */
/* Queue contexts                                                           */
/* ------------------------------------------------------------------------ */

// One field of a packed context: its place in the unpacked record and in
// the packed bit string. A table ends with a row of width 0.
struct BrisaCtxField {
  // An example: the value 5 (binary 101) with width 3 and lsb 14 goes to bits 14 to 16. Bit 14 and
  // bit 16 are set, so byte 1 receives 0x40 and byte 2 receives 0x01. A field can thus cross a
  // byte border. size_of tells how many bytes to read at offset in the unpacked record, which may
  // be more than width needs.
  uint16_t offset;
  uint16_t size_of;
  uint16_t width;
  uint16_t lsb;
};

#define BRISA_RXQ_CTX_SIZE 32
#define BRISA_TX_CMPLTNQ_CTX_SIZE 88
#define BRISA_TXQ_CTX_SIZE 22
// This is the highest index and not the number of queues, so 2047 itself is valid and the check
// has to be "greater than". The same holds for the completion queues' 511.
#define BRISA_MAX_RXQ 2047
#define BRISA_MAX_CMPLTNQ 511

// The unpacked receive-queue context.
struct BrisaRlanCtx {
  uint16_t head;
  uint16_t cpuid;
  uint8_t pad4[4];
  // Dividing by 128 drops the low 7 bits, so the ring has to start on a 128-byte boundary. Address
  // 0x12345680 becomes 0x2468AD. An address that is not a multiple of 128 would be rounded down
  // without an error, and the device would write below the ring.
  uint64_t base;  // ring physical address / 128
  uint16_t qlen;
  // A 2048-byte buffer is written as 16 and a 4096-byte one as 32. A size that is no multiple of
  // 128 has to be rounded down: rounding up would let the device write past the end of the buffer.
  uint16_t dbuf;  // 128-byte units
  uint16_t hbuf;
  uint8_t dtype;
  uint8_t dsize;  // 1: 32-byte descriptors
  uint8_t crcstrip;
  uint8_t l2tsel;
  uint8_t hsplit_0;
  uint8_t hsplit_1;
  uint8_t showiv;
  uint8_t pad29[3];
  uint32_t rxmax;
  uint8_t tphrdesc_ena;
  uint8_t tphwdesc_ena;
  uint8_t tphdata_ena;
  uint8_t tphhead_ena;
  uint16_t lrxqthresh;
};
// The field table locates each value by its byte offset. Inserting or resizing a field here
// without the matching change in the table would still compile and pack wrong bytes into the
// context; these checks catch such a shift at build time.
static_assert(offsetof(BrisaRlanCtx, base) == 8 && offsetof(BrisaRlanCtx, qlen) == 16 &&
                  offsetof(BrisaRlanCtx, rxmax) == 32 && offsetof(BrisaRlanCtx, lrxqthresh) == 40,
              "receive context offsets");

// The unpacked transmit-queue context.
struct BrisaTlanCtx {
  uint64_t base;
  uint8_t port_num;
  uint8_t pad9;
  uint16_t cgd_num;
  uint8_t pf_num;
  uint8_t pad13;
  uint16_t vmvf_num;
  uint8_t vmvf_type;
  uint8_t pad17;
  uint16_t src_vsi;
  uint8_t tsyn_ena;
  uint8_t alt_vlan;
  uint16_t cpuid;
  uint8_t wb_mode;  // completion-queue write-back
  uint8_t tphrd_desc;
  uint8_t tphrd;
  uint8_t tphwr_desc;
  uint16_t cmpq_id;
  uint16_t qnum_in_func;
  uint8_t itr_notification_mode;
  uint8_t adjust_prof_id;
  uint8_t pad34[2];
  uint32_t qlen;
  uint8_t quanta_prof_idx;
  uint8_t tso_ena;
  uint16_t tso_qnum;
  uint8_t legacy_int;
  uint8_t drop_ena;
  uint8_t cache_prof_idx;
  uint8_t pkt_shaper_prof_idx;
  uint8_t int_q_state;
};
static_assert(offsetof(BrisaTlanCtx, cmpq_id) == 28 && offsetof(BrisaTlanCtx, qlen) == 36 &&
                  offsetof(BrisaTlanCtx, int_q_state) == 48,
              "transmit context offsets");

// The unpacked completion-queue context (its fields sit unaligned).
#pragma pack(push, 1)
struct BrisaTxCmpltnqCtx {
  uint64_t base;
  uint32_t q_len;
  uint8_t generation;
  // With one-byte packing this 32-bit field starts at byte 13. Access it through the record; a
  // plain uint32_t pointer to it would be misaligned. The fields end at byte 87, while the packed
  // form has 88 bytes, so the two forms must not be swapped because their sizes look alike.
  uint32_t wrt_ptr;
  uint8_t pf_num;
  uint16_t vmvf_num;
  uint8_t vmvf_type;
  uint8_t tph_desc_wr;
  uint8_t cpuid;
  uint8_t cmpl_cache[64];
};
#pragma pack(pop)
static_assert(offsetof(BrisaTxCmpltnqCtx, wrt_ptr) == 13 &&
                  offsetof(BrisaTxCmpltnqCtx, cmpl_cache) == 23,
              "completion context offsets");

// The three tables are declared without a length, so sizeof does not work on them here, and a loop
// has to stop at the row of width 0. A table without that row would be read past its end.
extern const BrisaCtxField brisa_rlan_ctx_info[];
extern const BrisaCtxField brisa_tlan_ctx_info[];
extern const BrisaCtxField brisa_tx_cmpltnq_ctx_info[];

// The add-LAN-transmit-queue buffer of one group of one queue.
#pragma pack(push, 1)
struct BrisaAqcAddTxqs {
  uint32_t parent_teid;
  uint8_t num_txqs;
  uint8_t rsvd[3];
  uint16_t txq_id;
  uint8_t rsvd2[2];
  uint32_t q_teid;
  // The packed transmit context has 22 bytes and the command reserves 40, so the other 18 have to
  // be cleared beforehand or they carry leftover memory to the firmware.
  uint8_t txq_ctx[40];
};
#pragma pack(pop)
static_assert(sizeof(BrisaAqcAddTxqs) == 56, "one add-queue group of one queue is 56 bytes");
// A group is an 8-byte header and 48 bytes for each queue, so two queues take 8 + 2 x 48 = 104
// bytes. BrisaAqcAddTxqs describes just the case of one queue, 56 bytes, and an array of it means
// several groups, not several queues in one group.
#define BRISA_TXQ_GROUP_HDR 8
#define BRISA_TXQ_ENTRY_SIZE 48

/* ------------------------------------------------------------------------ */
/* Test-traffic queues                                                      */
/* ------------------------------------------------------------------------ */

// One queue's control record (the same layout both ways; its bytes are
// what the control-structure slots copy out).
struct BrisaQueueControl {
  uint64_t ring_pa;
  void* ring;    // DMA memory, count x 16 bytes
  void* shadow;  // plain memory, count x 16 bytes
  uint32_t count;
  uint32_t next_to_clean;  // receive: next to take; transmit: 0
  uint32_t next_to_use;    // transmit: next to fill; receive: ready found
  // The number is as old as the last send. The controller may have finished more descriptors
  // since, so a low value is a reason to look at the written-back head again and not proof that
  // the ring is full.
  uint32_t free_count;     // transmit: free found by the last send
  uint64_t* buf_pa;        // receive: buffer physical addresses
  union {
    // The record does not say whether it belongs to a receive or a transmit queue, so the caller
    // has to know which members of the unions apply. Reading the transmit indexes as buffer
    // pointers would follow numbers as addresses.
    void** buf_va;      // receive: buffer memories
    uint32_t* buf_idx;  // transmit: pool index per descriptor, 0xFFFFFFFF none
  };
  union {
    struct {
      uint32_t buf_count;  // receive
      // The tail starts one short of the ring, for example 255 with 256 descriptors. Equal head
      // and tail mean an empty ring to the controller, so one descriptor has to stay out of its
      // hands to tell a full ring from an empty one.
      uint32_t tail;       // receive: count - 1 at set-up
      uint32_t desc_type;  // receive: 0 16-byte, 1 32-byte descriptors
      uint32_t reserved;
    } rx;
    struct {
      uint64_t head_wb_pa;  // transmit
      // The controller writes this word on its own, so each check has to read the memory again and
      // not reuse a value. It must not be released before the queue has stopped, since the
      // controller would go on writing to the address.
      void* head_wb;        // 4 bytes of DMA memory
    } tx;
  };
};
static_assert(sizeof(BrisaQueueControl) == 72, "a queue control record is 72 bytes");

/* ------------------------------------------------------------------------ */
/* The hardware structure                                                   */
/* ------------------------------------------------------------------------ */

struct BrisaHw {
  // Register accesses need this handle, so it has to be set before the first call into the
  // hardware code; the zero-filled record holds NULL here.
  AdapterStructure* back;  // the adapter handle
  uint32_t mac_type;
  // An example: the byte 0x41 gives device 1 (bits 0-4) and function 2 (bits 5-7). The usual PCI
  // devfn byte is laid out the other way round, with the function in bits 0-2, so the common
  // macros for that byte do not fit this one.
  uint16_t bus_device;  // bits 0-4 of the location's device/function byte
  uint8_t bus_func;     // bits 5-7
  uint8_t num_ports;
  BrisaPortInfo* port_info;
  BrisaNvmInfo nvm;
  BrisaHwDevCaps dev_caps;
  BrisaHwFuncCaps func_caps;
  // The seven control queues.
  BrisaCtlQInfo adminq;
  BrisaCtlQInfo ctlq5;
  BrisaCtlQInfo mailboxq;
  BrisaCtlQInfo ctlq6;
  BrisaCtlQInfo ctlq7;
  BrisaCtlQInfo ctlq8;
  BrisaCtlQInfo ctlq9;
  // Firmware and API versions.
  uint8_t api_ver[4];  // reply bytes 28-31
  uint8_t fw_maj_ver;
  uint8_t fw_min_ver;
  uint32_t fw_build;
  // PCI identity.
  uint16_t device_id;
  uint16_t vendor_id;
  uint16_t subsystem_device_id;
  uint16_t subsystem_vendor_id;
  uint8_t revision_id;
  uint8_t pf_id;
  uint64_t debug_mask;
  uint8_t fpga;
  uint8_t api_override;
  uint8_t skip_reset;
  // Set up past a blank NVM (flash set-up asked for), so that the blank
  // flash can be programmed through the SPI engine.
  uint8_t allow_blank_nvm;
  // Switch.
  uint16_t dflt_vsi_num;
  BrisaLock mac_list_lock;
  // Each of the five filter lists has its own lock just before it, and an entry belongs to the
  // list of its lookup type. vsi_list_map_head has no lock of its own although rules of different
  // lists may use it.
  BrisaListEntry mac_list_head;
  BrisaLock vlan_list_lock;
  BrisaListEntry vlan_list_head;
  BrisaLock eth_m_list_lock;
  BrisaListEntry eth_m_list_head;
  BrisaLock promisc_list_lock;
  BrisaListEntry promisc_list_head;
  BrisaLock mac_vlan_list_lock;
  BrisaListEntry mac_vlan_list_head;
  BrisaListEntry vsi_list_map_head;
  // Scheduler parameters.
  uint8_t num_tx_sched_layers;
  uint8_t sw_entry_point_layer;
  // Both arrays are indexed by layer. max_children also sets how much room a node's children array
  // gets, so it has to be known before the first node is created and must not grow while a tree
  // exists.
  uint8_t max_children[BRISA_AQC_TOPO_MAX_LEVEL_NUM];
  uint16_t max_num_nodes[BRISA_AQC_TOPO_MAX_LEVEL_NUM];
  // Package identity.
  BrisaPkgVersion pkg_ver;
  char pkg_name[BRISA_PKG_NAME_SIZE];
  BrisaPkgVersion seg_ver;
  char seg_name[BRISA_PKG_NAME_SIZE];
  // Two views are kept: pkg_ver and seg_ver describe the image handed in, and the active fields
  // describe what the device is running. They differ when another package was already loaded, so
  // features should be judged by the active ones.
  BrisaPkgVersion active_pkg_ver;
  char active_pkg_name[BRISA_PKG_NAME_SIZE];
  BrisaTunnelTable tnl;
};

/* ------------------------------------------------------------------------ */
/* Descriptor parameters                                                    */
/* ------------------------------------------------------------------------ */

// Commands carry their parameters in descriptor bytes 16 to 31.
inline uint8_t* brisa_desc_bytes(AdminQDescriptor* desc) {
  return reinterpret_cast<uint8_t*>(desc);
}
inline const uint8_t* brisa_desc_bytes(const AdminQDescriptor* desc) {
  return reinterpret_cast<const uint8_t*>(desc);
}
// The offset counts from the start of the descriptor, so the parameters begin at 16 and not at 0.
// A 32-bit value has to start at 28 or lower to stay inside the 32 bytes.
uint8_t brisa_desc_get8(const AdminQDescriptor* desc, unsigned offset);
uint16_t brisa_desc_get16(const AdminQDescriptor* desc, unsigned offset);
uint32_t brisa_desc_get32(const AdminQDescriptor* desc, unsigned offset);
void brisa_desc_set8(AdminQDescriptor* desc, unsigned offset, uint8_t value);
void brisa_desc_set16(AdminQDescriptor* desc, unsigned offset, uint16_t value);
void brisa_desc_set32(AdminQDescriptor* desc, unsigned offset, uint32_t value);

/* ------------------------------------------------------------------------ */
/* Operating-system glue                                                    */
/* ------------------------------------------------------------------------ */

void brisa_list_init_head(BrisaListEntry* head);
bool brisa_list_empty(const BrisaListEntry* head);
void brisa_list_add(BrisaListEntry* entry, BrisaListEntry* head);  // at the end
void brisa_list_del(BrisaListEntry* entry);
void brisa_hlist_init_head(BrisaHlistHead* head);
bool brisa_hlist_empty(const BrisaHlistHead* head);
void brisa_hlist_add_head(BrisaHlistEntry* entry, BrisaHlistHead* head);
void brisa_hlist_del(BrisaHlistEntry* entry);
// The record that holds a list entry.
#define BRISA_LIST_ENTRY(ptr, type, member) \
  reinterpret_cast<type*>(reinterpret_cast<char*>(ptr) - offsetof(type, member))

void brisa_init_lock_tull(BrisaLock* lock);
void brisa_acquire_lock_tull(BrisaLock* lock);
void brisa_release_lock_tull(BrisaLock* lock);
void brisa_destroy_lock_tull(BrisaLock* lock);

void brisa_debug(BrisaHw* hw, uint64_t mask, const char* format, ...) VEK_PRINTF_FORMAT(3, 4);
void brisa_info(BrisaHw* hw, const char* format, ...) VEK_PRINTF_FORMAT(2, 3);
void brisa_debug_array(BrisaHw* hw, uint64_t mask, uint32_t rowsize, uint32_t groupsize,
                       const void* buf, uint32_t len);

void* brisa_alloc_dma_mem_tull(BrisaHw* hw, BrisaDmaMem* mem, uint64_t size);
void brisa_free_dma_mem_tull(BrisaHw* hw, BrisaDmaMem* mem);
void brisa_memset_tull(void* buffer, uint8_t value, uint32_t length, uint32_t kind);
void brisa_memcpy_tull(void* destination, const void* source, uint32_t length, uint32_t kind);
// Plain memory of the hardware code, zero-filled.
void* brisa_malloc(uint32_t size, const char* file);
// Memory from brisa_malloc comes back here, and memory from brisa_alloc_dma_mem_tull goes to its
// own free function with its record. The two kinds must not be mixed, as a DMA block also has a
// physical address that needs to be given up.
void brisa_free(void* block, const char* file);
void brisa_delay_ms(uint32_t ms);
void brisa_delay_us(uint32_t us);

uint32_t brisa_rd32(BrisaHw* hw, uint32_t reg);
void brisa_wr32(BrisaHw* hw, uint32_t reg, uint32_t value);

/* ------------------------------------------------------------------------ */
/* Control queues                                                           */
/* ------------------------------------------------------------------------ */

BrisaCtlQInfo* brisa_ctlq_record(BrisaHw* hw, uint32_t qtype);
BrisaStatus brisa_init_all_controlq(BrisaHw* hw);
BrisaStatus brisa_init_controlq(BrisaHw* hw, uint32_t qtype);
void brisa_shutdown_all_controlq(BrisaHw* hw);
BrisaStatus brisa_shutdown_controlq(BrisaHw* hw, uint32_t qtype);
BrisaStatus brisa_init_check_adminq(BrisaHw* hw);
bool brisa_aq_version_check(uint8_t major, uint8_t minor, uint8_t patch);
BrisaStatus brisa_sq_send_command(BrisaHw* hw, BrisaCtlQInfo* cq, AdminQDescriptor* desc, void* buf,
                                  uint16_t buf_size, BrisaSqCmdDetails* details);
// This form names no queue because it is for the admin queue; the form above works on whichever
// queue record it is given. In both, the descriptor is also where the reply is found, so
// parameters needed later have to be saved before sending.
BrisaStatus brisa_aq_send_command(BrisaHw* hw, AdminQDescriptor* desc, void* buf, uint16_t buf_size,
                                  BrisaSqCmdDetails* details);
// One call takes one event. A caller that wants to empty the queue repeats it as long as pending
// reports more, and treats BRISA_ERR_AQ_NO_WORK as the normal end and not as a failure.
BrisaStatus brisa_clean_rq_element(BrisaHw* hw, BrisaCtlQInfo* cq, BrisaRqEventInfo* e,
                                   uint16_t* pending);
uint16_t brisa_clean_sq(BrisaHw* hw, BrisaCtlQInfo* cq);
bool brisa_sq_done(BrisaHw* hw, BrisaCtlQInfo* cq);
bool brisa_check_sq_alive(BrisaHw* hw, BrisaCtlQInfo* cq);
// This sets up a fresh descriptor and belongs before the parameters and further flags are written,
// since what was written earlier would be lost.
void brisa_fill_default_direct_cmd_desc(AdminQDescriptor* desc, uint16_t opcode);
BrisaStatus brisa_resume_aq(BrisaHw* hw, BrisaCtlQInfo* cq);
void brisa_idle_aq(BrisaHw* hw, BrisaCtlQInfo* cq);
BrisaStatus brisa_init_sq(BrisaHw* hw, BrisaCtlQInfo* cq);
BrisaStatus brisa_init_rq(BrisaHw* hw, BrisaCtlQInfo* cq);
BrisaStatus brisa_shutdown_sq(BrisaHw* hw, BrisaCtlQInfo* cq);
BrisaStatus brisa_shutdown_rq(BrisaHw* hw, BrisaCtlQInfo* cq);
BrisaStatus brisa_alloc_controlq_sq_ring(BrisaHw* hw, BrisaCtlQInfo* cq);
BrisaStatus brisa_alloc_controlq_rq_ring(BrisaHw* hw, BrisaCtlQInfo* cq);
BrisaStatus brisa_alloc_sq_bufs(BrisaHw* hw, BrisaCtlQInfo* cq);
BrisaStatus brisa_alloc_rq_bufs(BrisaHw* hw, BrisaCtlQInfo* cq);
void brisa_free_sq_bufs(BrisaHw* hw, BrisaCtlQInfo* cq);
void brisa_free_rq_bufs(BrisaHw* hw, BrisaCtlQInfo* cq);
void brisa_free_controlq_sq(BrisaHw* hw, BrisaCtlQInfo* cq);
void brisa_free_controlq_rq(BrisaHw* hw, BrisaCtlQInfo* cq);
// Writing the registers with the enable bit hands the ring to the device, so it comes after the
// ring and its buffers have been allocated. Shutting down goes the other way: disable first, then
// free, or the device could still access released memory.
BrisaStatus brisa_config_sq_regs(BrisaHw* hw, BrisaCtlQInfo* cq);
BrisaStatus brisa_config_rq_regs(BrisaHw* hw, BrisaCtlQInfo* cq);
void brisa_adminq_init_regs(BrisaHw* hw);
void brisa_mailbox_init_regs(BrisaHw* hw);
void brisa_ctl_q_init_regs(BrisaHw* hw, uint32_t qtype);
void brisa_debug_cq(BrisaHw* hw, uint64_t mask, const AdminQDescriptor* desc, const void* buf,
                    uint16_t buf_len);

/* ------------------------------------------------------------------------ */
/* Common layer                                                             */
/* ------------------------------------------------------------------------ */

#define BRISA_RESET_PFR 0
#define BRISA_RESET_CORER 1
#define BRISA_RESET_GLOBR 2
#define BRISA_RESET_EMPR 3

BrisaStatus brisa_set_mac_type(BrisaHw* hw);
BrisaStatus brisa_init_hw(BrisaHw* hw);
void brisa_deinit_hw(BrisaHw* hw);
BrisaStatus brisa_reset(BrisaHw* hw, uint32_t req);
BrisaStatus brisa_pf_reset(BrisaHw* hw);
BrisaStatus brisa_wait_fw_reset_done(BrisaHw* hw);
BrisaStatus brisa_get_capabilities(BrisaHw* hw);
BrisaStatus brisa_acquire_resource(BrisaHw* hw, uint16_t res, uint16_t access);
// The release's last answer: a lock the firmware would not give back is a
// failure the caller learns of.
BrisaStatus brisa_release_resource(BrisaHw* hw, uint16_t res);
BrisaPortInfo* brisa_find_port_info_by_logical_id(BrisaHw* hw, uint8_t lport);
BrisaStatus brisa_read_pba_string(BrisaHw* hw, uint8_t* buf, uint32_t size);
BrisaStatus brisa_dump_port_info(BrisaHw* hw);
BrisaStatus brisa_dump_switch_config(BrisaHw* hw);
BrisaStatus brisa_dump_port_topology(BrisaHw* hw, BrisaPortInfo* pi);
BrisaStatus brisa_dump_capabilities(BrisaHw* hw);

BrisaStatus brisa_aq_get_fw_version(BrisaHw* hw, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_send_driver_version(BrisaHw* hw, const uint8_t* version,
                                         BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_queue_shutdown(BrisaHw* hw, bool unloading);
// The time is passed by pointer, so it can carry an answer back as well as the request. A resource
// is lent for a limited time, and work that takes longer has to be split and the resource acquired
// again.
BrisaStatus brisa_aq_request_resource(BrisaHw* hw, uint16_t res, uint16_t access,
                                      uint8_t sdp_number, uint32_t* timeout,
                                      BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_release_resource(BrisaHw* hw, uint16_t res, uint8_t sdp_number,
                                      BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_discover_capabilities(BrisaHw* hw, void* buf, uint16_t buf_size,
                                           uint16_t* data_size, uint16_t opc,
                                           BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_manage_mac_read(BrisaHw* hw, void* buf, uint16_t buf_size,
                                     BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_manage_mac_write(BrisaHw* hw, const uint8_t* mac_addr, uint8_t flags,
                                      uint8_t flags2, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_add_lan_txq(BrisaHw* hw, uint8_t num_qgrps, void* qg_list, uint16_t buf_size,
                                 BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_disable_lan_txq(BrisaHw* hw, uint8_t num_qgrps, void* qg_list,
                                     uint16_t buf_size, uint16_t flags, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_add_rdma_qsets(BrisaHw* hw, uint8_t num_qset_grps, void* qset_list,
                                    uint16_t buf_size, BrisaSqCmdDetails* details);

/* ------------------------------------------------------------------------ */
/* Link, PHY, RSS and other commands                                        */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_get_link_info(BrisaHw* hw, uint8_t lport, bool ena_lse, BrisaLinkStatus* link,
                                   BrisaSqCmdDetails* details);
BrisaStatus brisa_update_link_info(BrisaHw* hw, uint8_t lport);
BrisaStatus brisa_get_link_status(BrisaHw* hw, uint8_t lport, uint8_t* link_up);
uint32_t brisa_get_media_type(BrisaHw* hw, uint8_t lport);
BrisaStatus brisa_aq_get_phy_capabilities(BrisaHw* hw, uint8_t lport, bool qual_mods,
                                          uint8_t report_mode, uint8_t* caps,
                                          BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_set_phy_config(BrisaHw* hw, uint8_t lport, const BrisaPhyConfig* cfg,
                                    BrisaSqCmdDetails* details);
// No mode is passed: the wanted one has to be stored in the port's fc_req_mode first. Setting it
// takes more than one command, so aq_failures tells which step went wrong, in addition to the
// status.
BrisaStatus brisa_set_fc(BrisaHw* hw, uint8_t lport, uint8_t* aq_failures, bool ena_auto_link);
BrisaStatus brisa_aq_set_mac_config(BrisaHw* hw, uint16_t max_frame_size,
                                    BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_set_mac_loopback(BrisaHw* hw, bool ena, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_set_event_mask(BrisaHw* hw, uint8_t lport, uint16_t mask,
                                    BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_set_phy_debug(BrisaHw* hw, uint8_t lport, uint8_t flag_a, uint8_t flag_b,
                                   BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_set_port_parameters(BrisaHw* hw, uint16_t value, bool flag0, bool flag1,
                                         bool flag2, BrisaSqCmdDetails* details);
uint16_t brisa_get_link_speed_based_on_phy_type(uint64_t phy_type_low, uint64_t phy_type_high);
void brisa_update_phy_type_from_link_speeds_bitmap(uint64_t* phy_type_low, uint64_t* phy_type_high,
                                                   uint16_t speeds);

#define BRISA_RSS_KEY_SIZE 52
#define BRISA_AQC_LUT_VSI 0
#define BRISA_AQC_LUT_PF 1
#define BRISA_AQC_LUT_GLOBAL 2
// There is no length parameter, so key has to point to 52 bytes in both directions. One function
// serves reading and writing, which is why the pointer is not const even when the key is just
// sent.
BrisaStatus brisa_aq_get_set_rss_key(BrisaHw* hw, uint16_t vsi_id, uint8_t* key, bool set);
BrisaStatus brisa_aq_set_rss_key(BrisaHw* hw, uint16_t vsi_id, uint8_t* key);
BrisaStatus brisa_aq_get_rss_key(BrisaHw* hw, uint16_t vsi_id, uint8_t* key);
BrisaStatus brisa_aq_get_set_rss_lut(BrisaHw* hw, uint16_t vsi_id, uint8_t lut_type, uint8_t* lut,
                                     uint16_t lut_size, uint8_t glob_lut_idx, bool set);
BrisaStatus brisa_aq_set_rss_lut(BrisaHw* hw, uint16_t vsi_id, uint8_t lut_type, uint8_t* lut,
                                 uint16_t lut_size);
BrisaStatus brisa_aq_get_rss_lut(BrisaHw* hw, uint16_t vsi_id, uint8_t lut_type, uint8_t* lut,
                                 uint16_t lut_size);
BrisaStatus brisa_configure_rss(BrisaHw* hw, uint32_t packet_class);
// One RSS profile entry: a section of its own in the update buffer.
BrisaStatus brisa_configure_rss_entry(BrisaBufBuild* bld, uint16_t first, uint16_t second);

BrisaStatus brisa_aq_get_lldp_mib(BrisaHw* hw, uint8_t bridge_type, uint8_t mib_type, void* buf,
                                  uint16_t buf_size, uint16_t* local_len, uint16_t* remote_len,
                                  BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_cfg_lldp_mib_change_event(BrisaHw* hw, bool ena, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_add_delete_lldp_tlv(BrisaHw* hw, uint8_t bridge_type, bool add, void* buf,
                                         uint16_t buf_size, uint16_t tlv_len, uint16_t* mib_len,
                                         BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_update_lldp_tlv(BrisaHw* hw, uint8_t bridge_type, void* buf, uint16_t buf_size,
                                     uint16_t old_len, uint16_t new_len, uint16_t offset,
                                     uint16_t* mib_len, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_set_lldp_mib(BrisaHw* hw, uint8_t mib_type, void* buf, uint16_t buf_size,
                                  BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_set_pfc_mode(BrisaHw* hw, uint8_t pfc_mode, uint8_t* status,
                                  BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_query_pfc_mode(BrisaHw* hw, uint8_t* pfcmode_ret, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_dcb_ignore_pfc(BrisaHw* hw, uint8_t tcmap, bool request, uint8_t* tcmap_ret,
                                    BrisaSqCmdDetails* details);
// A table may not fit one buffer. ret_next_table and ret_next_index are where the next call has to
// continue, and ret_buf_size tells how much of the buffer this call filled, so the rest must not
// be interpreted.
BrisaStatus brisa_aq_get_internal_data(BrisaHw* hw, uint8_t cluster_id, uint16_t table_id,
                                       uint32_t start, void* buf, uint16_t buf_size,
                                       uint16_t* ret_buf_size, uint16_t* ret_next_table,
                                       uint32_t* ret_next_index, BrisaSqCmdDetails* details);

/* ------------------------------------------------------------------------ */
/* Shadow RAM                                                               */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_read_nvm(BrisaHw* hw, uint8_t module_typeid, uint32_t offset, uint16_t length,
                              void* data, bool last_command, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_update_nvm(BrisaHw* hw, uint8_t module_typeid, uint32_t offset,
                                uint16_t length, void* data, bool last_command,
                                BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_erase_nvm(BrisaHw* hw, uint8_t module_typeid, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_read_nvm_config(BrisaHw* hw, uint8_t cmd_flags, uint16_t field_id, void* data,
                                     uint16_t buf_size, uint16_t* elem_count,
                                     BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_write_nvm_config(BrisaHw* hw, uint8_t cmd_flags, void* data, uint16_t buf_size,
                                      uint16_t elem_count, BrisaSqCmdDetails* details);
BrisaStatus brisa_acquire_nvm(BrisaHw* hw, uint16_t access);
BrisaStatus brisa_release_nvm(BrisaHw* hw);
BrisaStatus brisa_check_sr_access_params(BrisaHw* hw, uint32_t offset, uint16_t words);
BrisaStatus brisa_read_sr_aq(BrisaHw* hw, uint32_t offset, uint16_t words, uint16_t* data,
                             bool last_command);
BrisaStatus brisa_write_sr_aq(BrisaHw* hw, uint32_t offset, uint16_t words, uint16_t* data,
                              bool last_command);
BrisaStatus brisa_read_sr_word_aq(BrisaHw* hw, uint16_t offset, uint16_t* data);
BrisaStatus __brisa_read_sr_word(BrisaHw* hw, uint16_t offset, uint16_t* data);
BrisaStatus brisa_read_sr_buffer_aq(BrisaHw* hw, uint16_t offset, uint16_t* words, uint16_t* data);
BrisaStatus __brisa_read_sr_buffer(BrisaHw* hw, uint16_t offset, uint16_t* words, uint16_t* data);
BrisaStatus brisa_read_sr_word(BrisaHw* hw, uint16_t offset, uint16_t* data);
// words goes both ways: the wanted count on entry and the count read on return. After a failure it
// may be smaller, so the caller must not assume the whole buffer was filled, and a loop has to set
// it again before each call.
BrisaStatus brisa_read_sr_buffer(BrisaHw* hw, uint16_t offset, uint16_t* words, uint16_t* data);
BrisaStatus __brisa_write_sr_word(BrisaHw* hw, uint32_t offset, const uint16_t* data);
BrisaStatus __brisa_write_sr_buffer(BrisaHw* hw, uint32_t offset, uint16_t words,
                                    const uint16_t* data);
BrisaStatus brisa_calc_sr_checksum(BrisaHw* hw, uint16_t* checksum);
BrisaStatus brisa_update_sr_checksum(BrisaHw* hw);
BrisaStatus brisa_validate_sr_checksum(BrisaHw* hw, uint16_t* checksum);
BrisaStatus brisa_init_nvm(BrisaHw* hw);

/* ------------------------------------------------------------------------ */
/* Queue contexts                                                           */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_set_ctx(const uint8_t* src_ctx, uint8_t* dest_ctx, const BrisaCtxField* info);
// This is the reverse of the function above: src_ctx is the packed form and dest_ctx the unpacked
// record, with the same table. Swapping the two pointers would compile, because both are byte
// pointers.
BrisaStatus brisa_get_ctx(const uint8_t* src_ctx, uint8_t* dest_ctx, const BrisaCtxField* info);
BrisaStatus brisa_clear_rxq_context(BrisaHw* hw, uint32_t rxq_index);
BrisaStatus brisa_copy_rxq_context_to_hw(BrisaHw* hw, const uint32_t* rxq_ctx, uint32_t rxq_index);
BrisaStatus brisa_write_rxq_context(BrisaHw* hw, const BrisaRlanCtx* rlan_ctx, uint32_t rxq_index);
BrisaStatus brisa_clear_tx_cmpltnq_context(BrisaHw* hw, uint32_t cmpltnq_index);
// The copy takes the packed context, 88 bytes or 22 words, and writes it to the queue's registers,
// while the write function below takes the unpacked record and has to pack it first. Passing an
// unpacked record here would not fill the words in the right order.
BrisaStatus brisa_copy_tx_cmpltnq_context_to_hw(BrisaHw* hw, const uint32_t* ctx,
                                                uint32_t cmpltnq_index);
BrisaStatus brisa_write_tx_cmpltnq_context(BrisaHw* hw, const BrisaTxCmpltnqCtx* ctx,
                                           uint32_t cmpltnq_index);

/* ------------------------------------------------------------------------ */
/* Switch                                                                   */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_init_filter_mgmt_struct(BrisaHw* hw);
void brisa_cleanup_filter_mgmt_struct(BrisaHw* hw);
BrisaStatus brisa_get_initial_switch_config(BrisaHw* hw);
BrisaStatus brisa_add_mac(BrisaHw* hw, BrisaListEntry* m_list);
BrisaStatus brisa_remove_mac(BrisaHw* hw, BrisaListEntry* m_list);
BrisaStatus brisa_add_vlan(BrisaHw* hw, BrisaListEntry* v_list);
BrisaStatus brisa_remove_vlan(BrisaHw* hw, BrisaListEntry* v_list);
BrisaStatus brisa_add_mac_vlan(BrisaHw* hw, BrisaListEntry* mv_list);
BrisaStatus brisa_add_eth_mac_filter(BrisaHw* hw, BrisaListEntry* em_list);
BrisaStatus brisa_remove_vsi_filters(BrisaHw* hw, uint16_t vsi);
BrisaStatus brisa_set_vsi_promiscuous(BrisaHw* hw, uint16_t vsi, uint8_t promisc_mask,
                                      uint16_t vid);
BrisaStatus brisa_get_vsi_promiscuous(BrisaHw* hw, uint16_t vsi, uint8_t* promisc_mask,
                                      uint16_t* vid);
BrisaStatus brisa_set_default_vsi(BrisaHw* hw, uint16_t vsi, bool set, uint8_t direction);
BrisaStatus brisa_add_mac_with_sw_marker(BrisaHw* hw, BrisaFilterInfo* f_info, uint16_t sw_marker);
BrisaStatus brisa_add_mac_with_counter(BrisaHw* hw, BrisaFilterInfo* f_info);
BrisaStatus brisa_alloc_switch(BrisaHw* hw, bool with_counter, uint16_t* sw_id,
                               uint16_t* counter_id);
BrisaStatus brisa_free_switch(BrisaHw* hw, uint16_t sw_id, uint16_t counter_id);
BrisaStatus brisa_dump_switch_rules(BrisaHw* hw, uint32_t lkup);
BrisaFltrMgmtListEntry* brisa_find_rule_entry(BrisaHw* hw, uint32_t lkup,
                                              const BrisaFilterInfo* f_info);
// One filter's own rule (added, its entry linked into the list of its
// lookup type); a VSI joined to an existing rule (turning it into a
// VSI-list rule at the second); a VSI dropped from a rule (back to a
// one-VSI rule at the last but one, the rule removed with the last).
BrisaStatus brisa_new_forward_rule(BrisaHw* hw, BrisaFltrListItem* item);
BrisaStatus brisa_join_vsi_to_rule(BrisaHw* hw, BrisaFltrMgmtListEntry* entry,
                                   const BrisaFilterInfo* new_fltr);
BrisaStatus brisa_drop_vsi_from_rule(BrisaHw* hw, uint16_t vsi, BrisaFltrMgmtListEntry* entry);
BrisaStatus brisa_add_one_vlan(BrisaHw* hw, BrisaFltrListItem* item);
// A large-action resource for 1 to 4 actions, and a software marker put on a
// MAC rule through one of 3 actions.
BrisaStatus brisa_get_action_index(BrisaHw* hw, uint16_t count, uint16_t* index);
BrisaStatus brisa_attach_marker(BrisaHw* hw, BrisaFltrMgmtListEntry* entry, uint16_t marker,
                                uint16_t lg_act_idx);

BrisaStatus brisa_aq_get_switch_config(BrisaHw* hw, void* buf, uint16_t buf_size,
                                       uint16_t* req_desc, uint16_t* num_elems,
                                       BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_get_resource_allocation(BrisaHw* hw, void* buf, uint16_t buf_size,
                                             uint16_t* num_entries, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_alloc_free_resource(BrisaHw* hw, uint16_t num_entries, BrisaAqcResElem* buf,
                                         uint16_t buf_size, uint16_t opc,
                                         BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_add_vsi(BrisaHw* hw, uint16_t vsi_num, bool alloc_from_pool, uint8_t vsi_type,
                             uint16_t owner, void* ctx, uint16_t* vsi_out, uint16_t* used,
                             uint16_t* free_count, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_update_vsi(BrisaHw* hw, uint16_t vsi_num, void* ctx, uint16_t* used,
                                uint16_t* free_count, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_get_vsi_params(BrisaHw* hw, uint16_t vsi_num, void* ctx, uint16_t* used,
                                    uint16_t* free_count, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_free_vsi(BrisaHw* hw, uint16_t vsi_num, bool keep_vsi_alloc, uint16_t* used,
                              uint16_t* free_count, BrisaSqCmdDetails* details);
// mr_buf and add_flags are parallel arrays of count entries: flag i says whether VSI i is added to
// or taken from the rule. Both need the full length, since a single count covers them.
BrisaStatus brisa_aq_add_update_mirror_rule(BrisaHw* hw, uint16_t rule_type, uint16_t dest_vsi,
                                            uint16_t count, const uint16_t* mr_buf,
                                            const uint8_t* add_flags, uint16_t* rule_id,
                                            BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_delete_mirror_rule(BrisaHw* hw, uint16_t rule_id, bool keep_allocd,
                                        BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_set_storm_control(BrisaHw* hw, uint32_t bcast_thresh, uint32_t mcast_thresh,
                                       uint32_t ctl_bitmask);
BrisaStatus brisa_aq_get_storm_control(BrisaHw* hw, uint32_t* bcast_thresh, uint32_t* mcast_thresh,
                                       uint32_t* ctl_bitmask);
// The records in rules are spaced 32 bytes apart, but the firmware expects each element right
// behind the previous one at its own size. They have to be repacked into one buffer first, and
// answers belong back in the caller's records.
BrisaStatus brisa_aq_switch_rules(BrisaHw* hw, BrisaSwRuleElem* rules, uint16_t num_rules,
                                  uint16_t opc, BrisaSqCmdDetails* details);
// The wire size of one element.
uint16_t brisa_sw_rule_wire_size(const BrisaSwRuleElem* rule);

/* ------------------------------------------------------------------------ */
/* Configuration package                                                    */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_download_package(BrisaHw* hw, BrisaPkgBuf* pkg_buf, uint16_t buf_size,
                                      bool last_buf, uint32_t* error_offset, uint32_t* error_info,
                                      BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_upload_section(BrisaHw* hw, void* pkg_buf, uint16_t buf_size, uint32_t param0,
                                    uint32_t param1, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_update_package(BrisaHw* hw, BrisaPkgBuf* pkg_buf, uint16_t buf_size,
                                    bool last_buf, uint32_t* error_offset, uint32_t* error_info,
                                    BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_get_package_info_list(BrisaHw* hw, BrisaPkgInfoList* pkg_info,
                                           uint16_t buf_size, BrisaSqCmdDetails* details);

BrisaBufBuild* brisa_pkg_buffer_allocate(BrisaHw* hw);
void brisa_pkg_buffer_free(BrisaHw* hw, BrisaBufBuild* bld);
// Reserving has to come before the first section is allocated. Two reservations take 16 bytes of
// table behind the 4-byte header, so data starts at byte 20. A reservation made after that would
// have to grow the table over data already placed.
BrisaStatus brisa_pkg_buffer_reserve_section(BrisaBufBuild* bld, uint16_t count);
BrisaStatus brisa_pkg_buffer_unreserve_section(BrisaBufBuild* bld, uint16_t count);
// The result points into the buffer under construction, so it is good until that buffer is freed,
// and NULL means there was no room or no reserved table entry left. The free space shrinks with
// each section, so a large one should be asked for early.
uint8_t* brisa_pkg_buffer_allocate_section(BrisaBufBuild* bld, uint32_t type, uint16_t size);
uint16_t brisa_pkg_buffer_get_free_space(const BrisaBufBuild* bld);
uint16_t brisa_pkg_buffer_get_active_sections(const BrisaBufBuild* bld);
BrisaPkgBuf* brisa_pkg_buffer(BrisaBufBuild* bld);
BrisaBufBuild* brisa_pkg_buffer_alloc_single_section(BrisaHw* hw, uint32_t type, uint16_t size,
                                                     uint8_t** section);

// The walk reads only inside the package of pkg_size bytes.
const uint8_t* brisa_find_segment_in_package(BrisaHw* hw, uint32_t seg_type, const uint8_t* pkg,
                                             uint32_t pkg_size, uint32_t* seg_size);
const uint8_t* brisa_find_buf_table(const uint8_t* seg, uint32_t seg_size, uint32_t* buf_count);
const uint8_t* brisa_pkg_val_buffer(const uint8_t* buf);
const uint8_t* brisa_pkg_enum_buffer(const uint8_t* seg, uint32_t seg_size, BrisaPkgEnum* state);
bool brisa_pkg_advance_sect(const uint8_t* seg, uint32_t seg_size, BrisaPkgEnum* state);
const uint8_t* brisa_pkg_enum_section(const uint8_t* seg, uint32_t seg_size, BrisaPkgEnum* state,
                                      uint32_t sect_type);
const uint8_t* brisa_pkg_enum_entry(const uint8_t* seg, uint32_t seg_size, BrisaPkgEnum* state,
                                    uint32_t sect_type, BrisaPkgEntryHandler handler);
const char* brisa_enum_labels(const uint8_t* seg, uint32_t seg_size, uint32_t type,
                              BrisaPkgEnum* state, uint16_t* value);
BrisaStatus brisa_find_label_value(const uint8_t* seg, uint32_t seg_size, const char* name,
                                   uint32_t type, uint16_t* value);
BrisaStatus brisa_find_boost_entry(const uint8_t* seg, uint32_t seg_size, uint16_t addr,
                                   const uint8_t** entry);
// This and the next function have the shape of BrisaPkgEntryHandler. They turn an index into an
// address within the section, and as they return a pointer, NULL is the way to say that the
// section has no such entry. They get section_size because the entry count inside the section
// cannot be relied on to stay within it.
const uint8_t* brisa_label_entry_at(uint32_t sect_type, const uint8_t* section,
                                    uint32_t section_size, uint32_t index);
const uint8_t* brisa_boost_entry_at(uint32_t sect_type, const uint8_t* section,
                                    uint32_t section_size, uint32_t index);

BrisaStatus brisa_init_package_info(BrisaHw* hw, const uint8_t* pkg, uint32_t pkg_size);
// The segment is sent buffer by buffer, with the last one marked, under the global configuration
// lock. Another function may have loaded a package already, so finding the work done is an
// expected outcome that callers have to tell from a real failure.
BrisaStatus brisa_download_package(BrisaHw* hw, const uint8_t* seg, uint32_t seg_size);
BrisaStatus brisa_update_package(BrisaHw* hw, BrisaPkgBuf* bufs, uint32_t count);
BrisaStatus brisa_acquire_global_config_lock(BrisaHw* hw, uint16_t access);
BrisaStatus brisa_release_global_config_lock(BrisaHw* hw);
BrisaStatus brisa_acquire_change_lock(BrisaHw* hw, uint16_t access);
BrisaStatus brisa_release_change_lock(BrisaHw* hw);
uint16_t brisa_init_package_hints(BrisaHw* hw, const uint8_t* seg, uint32_t seg_size);
BrisaStatus brisa_create_tunnel(BrisaHw* hw, uint32_t type, uint16_t port);
// With all set, the port does not select anything and every open tunnel goes. Otherwise only the
// entry with this port is meant, and a port that is not open needs its own answer.
BrisaStatus brisa_destroy_tunnel(BrisaHw* hw, uint16_t port, bool all);
bool brisa_tunnel_port_in_use(BrisaHw* hw, uint16_t port, uint16_t* index);
bool brisa_find_free_tunnel_entry(BrisaHw* hw, uint32_t type, uint16_t* index);
uint32_t brisa_calc_key_mask_pair(uint32_t value);

/* ------------------------------------------------------------------------ */
/* Transmit scheduler                                                       */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_aq_get_default_topology(BrisaHw* hw, uint8_t lport, void* buf, uint16_t buf_size,
                                          uint8_t* num_branches, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_add_sched_elements(BrisaHw* hw, uint16_t grps_req, void* buf,
                                        uint16_t buf_size, uint16_t* grps_added,
                                        BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_config_sched_elements(BrisaHw* hw, uint16_t elems_req, void* buf,
                                           uint16_t buf_size, uint16_t* elems_cfgd,
                                           BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_query_sched_elements(BrisaHw* hw, uint16_t elems_req, void* buf,
                                          uint16_t buf_size, uint16_t* elems_ret,
                                          BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_delete_sched_elements(BrisaHw* hw, uint16_t grps_req, void* buf,
                                           uint16_t buf_size, uint16_t* grps_del,
                                           BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_rl_profile_command(BrisaHw* hw, uint16_t opcode, uint16_t num_profiles,
                                        void* buf, uint16_t buf_size, uint16_t* num_processed,
                                        BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_add_rl_profile(BrisaHw* hw, uint16_t num_profiles, void* buf,
                                    uint16_t buf_size, uint16_t* num_added,
                                    BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_query_rl_profile(BrisaHw* hw, uint16_t num_profiles, void* buf,
                                      uint16_t buf_size, BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_remove_rl_profile(BrisaHw* hw, uint16_t num_profiles, void* buf,
                                       uint16_t buf_size, uint16_t* num_removed,
                                       BrisaSqCmdDetails* details);
BrisaStatus brisa_aq_query_sched_resource(BrisaHw* hw, void* buf, uint16_t buf_size,
                                          BrisaSqCmdDetails* details);

BrisaStatus brisa_sched_init(BrisaHw* hw, uint8_t lport);
BrisaStatus brisa_sched_init_tx_topology(BrisaHw* hw, uint8_t lport);
void brisa_sched_cleanup_all(BrisaHw* hw);
void brisa_sched_cleanup_port(BrisaHw* hw, uint8_t lport);
void brisa_sched_free_subtree(BrisaHw* hw, BrisaSchedNode* node, uint32_t depth);
BrisaStatus brisa_sched_add_node(BrisaHw* hw, uint8_t lport, uint8_t layer,
                                 const BrisaSchedElement* info);
// The search goes through the tree below start_node, so a TEID that exists elsewhere in the port's
// tree is not found. Start from the root to cover the whole port.
BrisaSchedNode* brisa_sched_lookup_teid(BrisaSchedNode* start_node, uint32_t teid);
BrisaSchedNode* brisa_sched_get_node(BrisaHw* hw, uint8_t lport, uint32_t teid);
BrisaSchedNode* brisa_sched_get_first_node(BrisaHw* hw, BrisaSchedNode* parent, uint8_t layer);
bool brisa_sched_find_node_in_subtree(BrisaHw* hw, BrisaSchedNode* base, BrisaSchedNode* node);
uint8_t brisa_sched_get_vsi_layer(BrisaHw* hw);
uint8_t brisa_sched_get_agg_layer(BrisaHw* hw);
uint8_t brisa_sched_get_q_group_layer(BrisaHw* hw);
uint16_t brisa_sched_calc_num_nodes_per_layer(BrisaHw* hw, uint8_t layer, uint16_t count);
uint16_t brisa_sched_get_num_nodes_per_layer(BrisaHw* hw, BrisaPortInfo* pi, uint8_t layer);
BrisaSchedNode* brisa_sched_get_vsi_node(BrisaHw* hw, BrisaSchedNode* tc_node, uint16_t vsi_handle);
BrisaSchedNode* brisa_sched_get_agg_node(BrisaHw* hw, BrisaSchedNode* tc_node, uint16_t agg_id);
BrisaSchedVsiInfo* brisa_sched_create_vsi_info_entry(BrisaHw* hw, BrisaPortInfo* pi);
BrisaSchedVsiInfo* brisa_sched_get_vsi_info_entry(BrisaHw* hw, BrisaPortInfo* pi,
                                                  uint16_t vsi_handle);
BrisaStatus brisa_sched_register_vsi_to_tx_topology(BrisaHw* hw, uint8_t lport, uint16_t vsi_handle,
                                                    uint8_t tc);
BrisaSchedNode* brisa_sched_get_lan_q_group_node(BrisaHw* hw, uint8_t lport, uint16_t vsi_handle,
                                                 uint8_t tc);
BrisaSchedNode* brisa_sched_get_rdma_q_group_node(BrisaHw* hw, uint8_t lport, uint16_t vsi_handle,
                                                  uint8_t tc);
// Adding elements puts nodes under one parent. The function after it works for a whole layer and
// can go on to other parents when this one has no room left. num_nodes_added can be lower than
// asked, so callers have to read it and not count on num_nodes.
BrisaStatus brisa_sched_add_elements(BrisaHw* hw, BrisaPortInfo* pi, BrisaSchedNode* tc_node,
                                     BrisaSchedNode* parent, uint8_t layer, uint16_t num_nodes,
                                     uint16_t* num_nodes_added, uint32_t* first_node_teid);
BrisaStatus brisa_sched_add_nodes_to_layer(BrisaHw* hw, BrisaPortInfo* pi, BrisaSchedNode* tc_node,
                                           BrisaSchedNode* parent, uint8_t layer,
                                           uint16_t num_nodes, uint32_t* first_node_teid,
                                           uint16_t* num_nodes_added);
BrisaStatus brisa_sched_add_nodes_to_tc_subtree(BrisaHw* hw, BrisaPortInfo* pi,
                                                BrisaSchedNode* tc_node, const uint16_t* counts);
void brisa_sched_calc_num_nodes_per_vsi(BrisaHw* hw, BrisaPortInfo* pi, BrisaSchedNode* tc_node,
                                        uint32_t vsi_index, uint16_t num_qs, uint16_t* counts);
// counts has one entry for each layer and is indexed by layer, so it needs
// BRISA_AQC_TOPO_MAX_LEVEL_NUM entries. The check belongs before the first node is added: nodes
// already given to the firmware would otherwise have to be removed again.
BrisaStatus brisa_sched_validate_for_max_nodes(BrisaHw* hw, BrisaPortInfo* pi,
                                               const uint16_t* counts);
BrisaStatus brisa_sched_add_vsi_to_tc_subtree(BrisaHw* hw, BrisaPortInfo* pi,
                                              BrisaSchedVsiInfo* vsi, uint8_t tc, uint16_t num_qs,
                                              uint32_t vsi_index);
BrisaStatus brisa_sched_config_tx_topology(BrisaHw* hw, uint8_t lport, uint8_t tc);
BrisaStatus brisa_sched_bw_to_rl_profile(uint32_t bw, BrisaRlProfileInfo* profile);
// The table the conversion reads (the shipped one unless a caller set one).
void brisa_sched_set_rl_table(const BrisaRlTable* table);
BrisaRlProfileInfo* brisa_sched_add_rl_profile(BrisaHw* hw, uint8_t lport, uint8_t rl_type,
                                               uint32_t bw, uint8_t layer);
// Call this after the nodes have been switched to another profile. While prof_id_ref is above 0
// the profile is still named by some node and has to stay.
BrisaStatus brisa_sched_rm_rl_profile(BrisaHw* hw, uint8_t lport, BrisaRlProfileInfo* rl_info);
uint16_t brisa_sched_get_node_rl_prof_id(const BrisaSchedElement* info, uint8_t rl_type);
BrisaStatus brisa_sched_config_node_bw_params(BrisaHw* hw, BrisaSchedNode* node, uint8_t generic,
                                              uint8_t rl_type, uint16_t rl_prof_id,
                                              uint16_t weight);
// This takes a bandwidth and has to find or create a profile for it, whereas the function above
// takes a profile id that already exists. When a node moves to a new rate, the old profile may be
// given up after the node's change has succeeded, not before.
BrisaStatus brisa_sched_set_node_bw_params(BrisaHw* hw, uint8_t lport, BrisaSchedNode* node,
                                           uint8_t generic, uint8_t rl_type, uint32_t bw,
                                           uint16_t weight);
