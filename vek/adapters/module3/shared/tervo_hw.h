// The Tervo hardware code's one record, TervoHw, its five operation tables
// and their slot order, the result codes and type numbers, the register
// tables of the generations, the rows from which the generations fill the
// tables, and the API through which module 3 reaches a generation's
// operations.
//
// Module 3 keeps the record zero-filled at the start of its adapter block,
// fills the register base, the adapter handle, the PCI identity and a few
// flags, and calls tervo_init_shared_code. Every register access of the
// hardware code goes through the adapter handle (tervo_read_reg and
// tervo_write_reg below), so the register road module 3 chose (memory, I/O
// BAR or the configuration window) applies to all of it. Every slot takes
// the record first, except bypass_valid_rd.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek/adapters/module3/shared/tervo_device_ids.h"
#include "vek/src/adapter/adapter_interface.h"

/* ------------------------------------------------------------------------ */
/* Result codes                                                             */
/* ------------------------------------------------------------------------ */

// What a function of the hardware code that reports how it went returns: 0
// success, negative errors. The adapter layer turns it into a VekStatus. A
// function returning a value (a checksum, a slot, an index) keeps int32_t.
typedef int32_t TervoStatus VEK_MUST_CHECK_TYPE;

// Success is zero and the errors are negative, but TERVO_NOT_IMPLEMENTED at the end of the list is
// 0x7FFFFFFF, a positive number. A test for "less than zero" therefore takes an empty slot for a
// success; compare with TERVO_SUCCESS instead, or handle the positive value first.
#define TERVO_SUCCESS 0
#define TERVO_ERR_EEPROM -1  // semaphore, grant, ready, done polling, flash update
#define TERVO_ERR_EEPROM_CHECKSUM -2
#define TERVO_ERR_PHY -3  // MDIO command, reset script, side-band, retimer
#define TERVO_ERR_CONFIG -4
#define TERVO_ERR_PARAM -5
#define TERVO_ERR_MAC_TYPE -6
#define TERVO_ERR_UNKNOWN_PHY -7
#define TERVO_ERR_LINK_SETUP -8  // no requested speed is possible
#define TERVO_ERR_ADAPTER_STOPPED -9
#define TERVO_ERR_INVALID_MAC_ADDR -10
#define TERVO_ERR_DEVICE_NOT_SUPPORTED -11  // "device not supported": no MAC type for the ids
#define TERVO_ERR_MASTER_REQUESTS_PENDING -12
#define TERVO_ERR_INVALID_LINK_SETTINGS -13
#define TERVO_ERR_AUTONEG_NOT_COMPLETE -14
#define TERVO_ERR_RESET_FAILED -15
#define TERVO_ERR_SWFW_SYNC -16
#define TERVO_ERR_PHY_ADDR_INVALID -17
#define TERVO_ERR_I2C -18
#define TERVO_ERR_SFP_NOT_SUPPORTED -19
#define TERVO_ERR_SFP_NOT_PRESENT -20
#define TERVO_ERR_SFP_NO_INIT_SEQ_PRESENT -21
#define TERVO_ERR_NO_SAN_ADDR_PTR -22
#define TERVO_ERR_FDIR_REINIT_FAILED -23
#define TERVO_ERR_EEPROM_VERSION -24
#define TERVO_ERR_NO_SPACE -25  // buffer too small, no free VLVF slot, output full
#define TERVO_ERR_OVERTEMP -26
#define TERVO_ERR_FC_NOT_NEGOTIATED -27
#define TERVO_ERR_FC_NOT_SUPPORTED -28
#define TERVO_ERR_SFP_SETUP_NOT_COMPLETE -30
#define TERVO_ERR_PBA_SECTION -31
#define TERVO_ERR_INVALID_ARGUMENT -32
#define TERVO_ERR_HOST_INTERFACE_COMMAND -33
#define TERVO_ERR_OUT_OF_MEM -34
#define TERVO_ERR_BYPASS -35
#define TERVO_ERR_NO_THERMAL -36
#define TERVO_ERR_EEPROM_PROTECTED_REGION -37  // a buffer write the caller counts as done
#define TERVO_ERR_FW_RESP_INVALID -39
#define TERVO_ERR_TOKEN_RETRY -40
#define TERVO_ERR_REMOVED -41  // the controller no longer answers: its registers read all ones
// Listed out of order: -38 sits below -41 here, and -29 has no name in the list. Look through the
// whole list before giving a new error a number, because two names with one value would not be
// noticed by the compiler.
#define TERVO_ERR_FDIR_CMD_INCOMPLETE -38
// Set well apart from the run that ends at -41. The mailbox functions use this one code for their
// failures, so a caller learns that an exchange failed but not whether a lock, a missing message
// or a missing acknowledgement was the cause.
#define TERVO_ERR_MBX -100
// What an API function gives when the generation left the slot empty.
#define TERVO_NOT_IMPLEMENTED 0x7FFFFFFF

/* ------------------------------------------------------------------------ */
/* Type numbers                                                             */
/* ------------------------------------------------------------------------ */

// Shared-code MAC types (mac.type); the code compares them as ranges.
#define TERVO_MAC_UNKNOWN 0
// The numbers are an order, and the VF types are mixed into it. A range from TERVO_MAC_TA02 to
// TERVO_MAC_TA04 (2 to 4) also takes in TERVO_MAC_TA02_VF, which is 3, while TERVO_MAC_TA05 to
// TERVO_MAC_TA07 (6 to 8) holds physical functions only. A test with a lower bound alone, such as
// type >= TERVO_MAC_TA05, is also true for the VF types 9, 10 and 11.
#define TERVO_MAC_TA01 1
#define TERVO_MAC_TA02 2
#define TERVO_MAC_TA02_VF 3
#define TERVO_MAC_TA04 4
#define TERVO_MAC_TA04_VF 5
#define TERVO_MAC_TA05 6
#define TERVO_MAC_TA06 7  // the x variant of ta06 (the ta08 adapters)
#define TERVO_MAC_TA07 8  // the a variant of ta06 (the ta09 adapters)
#define TERVO_MAC_TA05_VF 9
#define TERVO_MAC_TA06_VF 10
#define TERVO_MAC_TA07_VF 11
// Equal to the highest number in use. A new MAC type has to raise it, and since ranges are
// compared, giving the new type a number at the end puts it above the VF types 9 to 11 and not
// beside the physical types 6 to 8.
#define TERVO_MAC_TYPE_LAST 11

// Module 3's MacType values.
#define TERVO_MACTYPE_TA01 0x30001ull
// These values cannot be turned into the shared-code types by arithmetic, because the shared list
// counts the VF types in between. ta04 is 0x30003 here and 4 there, ta05 is 0x30004 here and 6
// there; a conversion needs a case for each generation.
#define TERVO_MACTYPE_TA02 0x30002ull
#define TERVO_MACTYPE_TA04 0x30003ull
#define TERVO_MACTYPE_TA05 0x30004ull
#define TERVO_MACTYPE_TA06 0x30005ull
#define TERVO_MACTYPE_TA07 0x30006ull
// One value stands for the virtual functions of several generations, so it does not tell which
// generation a VF belongs to. That is held only by the shared-code types TERVO_MAC_TA02_VF to
// TERVO_MAC_TA07_VF.
#define TERVO_MACTYPE_VF 0x30064ull

// Media types (phy.media_type).
#define TERVO_MEDIA_UNKNOWN 0
// The fiber kinds 1 to 4 are neighbours, but TERVO_MEDIA_FIBER_CX4 is 7, beyond copper and
// backplane. A range test for fiber from 1 to 4 leaves it out, and a test for "5 or more" mixes it
// with copper.
#define TERVO_MEDIA_FIBER 1
#define TERVO_MEDIA_FIBER_FIXED 2
#define TERVO_MEDIA_FIBER_QSFP 3
#define TERVO_MEDIA_FIBER_LCO 4
#define TERVO_MEDIA_COPPER 5
#define TERVO_MEDIA_BACKPLANE 6
#define TERVO_MEDIA_FIBER_CX4 7

// PHY types (phy.type).
#define TERVO_PHY_UNKNOWN 0
// Distinct from 0: a zero-filled record says TERVO_PHY_UNKNOWN, nothing found out yet, while 1 is
// a result in its own right. Code that asks whether a PHY was identified has to compare with
// TERVO_PHY_UNKNOWN and not test for a PHY that exists.
#define TERVO_PHY_NONE 1
#define TERVO_PHY_TNX 2
#define TERVO_PHY_GENERIC_10G 3
#define TERVO_PHY_KR 4
#define TERVO_PHY_KX4 5
#define TERVO_PHY_INTERNAL 6
#define TERVO_PHY_EXT_10GT 7
#define TERVO_PHY_EXT_1G_T 8
#define TERVO_PHY_COPPER_OTHER 9
#define TERVO_PHY_NL_10 10
// 11 has no name; the numbering goes from 10 to 12. Tables indexed by the PHY type need an entry
// for the gap.
#define TERVO_PHY_NL 12
#define TERVO_PHY_SFP_PASSIVE_TYPE_A 13
#define TERVO_PHY_SFP_PASSIVE 14
#define TERVO_PHY_SFP_ACTIVE 15
#define TERVO_PHY_SFP_OUI_176A 16
#define TERVO_PHY_SFP_9065 17
#define TERVO_PHY_SFP_9065_ACTIVE 18
#define TERVO_PHY_SFP_OTHER 19
#define TERVO_PHY_SFP_OWN 20
#define TERVO_PHY_QSFP_PASSIVE 21
#define TERVO_PHY_QSFP_ACTIVE 22
#define TERVO_PHY_QSFP_OWN 23
#define TERVO_PHY_QSFP_OTHER 24
// Follows the QSFP numbers, so the SFP kinds are not one range: 13 to 20 are SFP, 21 to 24 QSFP,
// then 25 and 26 are SFP again. A test for "SFP" written as 13 to 20 misses an unsupported module
// and the retimer type.
#define TERVO_PHY_SFP_UNSUPPORTED 25
#define TERVO_PHY_SFP_RETIMER 26
#define TERVO_PHY_SGMII 27
#define TERVO_PHY_FW 28
#define TERVO_PHY_GENERIC_UNKNOWN 29

// SFP types (phy.sfp_type); pairs are LAN id 0 / other.
#define TERVO_SFP_DA_CU 0  // ta01 only: 0-2
// Value 0 of this list is a real module type, TERVO_SFP_DA_CU, so a zero-filled phy.sfp_type does
// not mean "unknown". The field has to be set to TERVO_SFP_UNKNOWN or to a detected type before
// anything decides by it.
#define TERVO_SFP_SR 1
#define TERVO_SFP_LR 2
// From here on each pair is an odd number for LAN id 0 and the next even number for the other
// port, so the second of a pair is the first plus one: a short-range or long-range module is 5 on
// LAN id 0 and 6 on the other. A new pair has to keep the two values next to each other in this
// order.
#define TERVO_SFP_DA_CU_CORE0 3
#define TERVO_SFP_DA_CU_CORE1 4
#define TERVO_SFP_SRLR_CORE0 5
#define TERVO_SFP_SRLR_CORE1 6
#define TERVO_SFP_DA_ACT_CORE0 7
#define TERVO_SFP_DA_ACT_CORE1 8
#define TERVO_SFP_1G_CU_CORE0 9
#define TERVO_SFP_1G_CU_CORE1 10
#define TERVO_SFP_1G_SX_CORE0 11
#define TERVO_SFP_1G_SX_CORE1 12
#define TERVO_SFP_1G_LX_CORE0 13
#define TERVO_SFP_1G_LX_CORE1 14
#define TERVO_SFP_LRM_CORE0 15
#define TERVO_SFP_LRM_CORE1 16
// The two special values lie far above the real types, so an ordered comparison such as "type >=
// TERVO_SFP_1G_CU_CORE0" is true for them too; exclude them first. They are 16-bit patterns held
// in a 32-bit field, hence TERVO_SFP_UNKNOWN equals 0x0000FFFF and not -1 or 0xFFFFFFFF.
#define TERVO_SFP_NOT_PRESENT 0xFFFE
#define TERVO_SFP_UNKNOWN 0xFFFF

// Link speed bits (all full duplex).
#define TERVO_LINK_SPEED_UNKNOWN 0
// One bit for each speed, so a set of speeds is an OR: 1 Gb/s with 10 Gb/s is 0x20 | 0x80 = 0xA0.
// The bits do not rise with the speed, because 2.5 Gb/s (0x400) and 5 Gb/s (0x800) lie above 10
// Gb/s (0x80). In 0x880 the highest bit is 5 Gb/s while the fastest speed is 10 Gb/s, so picking
// the fastest takes explicit tests from 10 Gb/s down.
#define TERVO_LINK_SPEED_10_FULL 0x2
#define TERVO_LINK_SPEED_100_FULL 0x8
#define TERVO_LINK_SPEED_1GB_FULL 0x20
#define TERVO_LINK_SPEED_10GB_FULL 0x80
#define TERVO_LINK_SPEED_2_5GB_FULL 0x400
#define TERVO_LINK_SPEED_5GB_FULL 0x800

// Flow-control modes.
#define TERVO_FC_NONE 0
// Modes 1 and 2 work as bits: receive pause 1 and transmit pause 2 together give TERVO_FC_FULL, 3.
// TERVO_FC_DEFAULT is 4 and has neither bit, so a bit test on it would look like no flow control;
// it has to be replaced by a real mode before the bits are used.
#define TERVO_FC_RX_PAUSE 1
#define TERVO_FC_TX_PAUSE 2
#define TERVO_FC_FULL 3
#define TERVO_FC_DEFAULT 4

// EEPROM types (eeprom.type).
#define TERVO_EEPROM_UNINITIALIZED 0
// Zero means that the parameters were not worked out yet, which is what a zero-filled record says.
// TERVO_EEPROM_NONE is a separate, non-zero result, so "looked and found nothing" is not confused
// with "not looked".
#define TERVO_EEPROM_SPI 1
#define TERVO_EEPROM_FLASH 2
#define TERVO_EEPROM_NONE 3

// Software/firmware resources (masks of acquire_swfw_sync).
#define TERVO_GSSR_EEP_SM 0x0001
#define TERVO_GSSR_PHY0_SM 0x0002
#define TERVO_GSSR_PHY1_SM 0x0004
#define TERVO_GSSR_MAC_CSR_SM 0x0008
#define TERVO_GSSR_SW_MNG_SM 0x0400
// Made of other masks in this list: the two PHY semaphores 0x0002 and 0x0004 with
// TERVO_GSSR_I2C_MASK, 0x1800. Whoever asks for the shared I2C bus with it therefore also asks for
// both PHY semaphores, and has to release the same set.
#define TERVO_GSSR_SHARED_I2C_SM 0x1806
#define TERVO_GSSR_I2C_MASK 0x1800
// Bit 30, far from the other masks. A resource mask has to stay 32 bits wide on its way through
// the code, as in phy_semaphore_mask and the acquire_swfw_sync slot; in 16 bits this request would
// vanish without a sign.
#define TERVO_GSSR_TOKEN_SM 0x40000000

// Bus types.
#define TERVO_BUS_TYPE_PCI_EXPRESS 3
#define TERVO_BUS_TYPE_INTERNAL 4

/* ------------------------------------------------------------------------ */
/* Register tables of the generation groups                                 */
/* ------------------------------------------------------------------------ */

// Entries of TervoMacRegisterTable.
enum TervoMacRegister {
  // The values are array indexes, not register offsets. Indexes 8 to 15 have no name but still
  // take room in each table, so a table written as a plain list needs eight filler values between
  // TERVO_FWSM and TERVO_I2C_CLK_IN, or the I2C entries move to the wrong places.
  TERVO_EEC = 0,       // EEPROM/flash control
  TERVO_FLA = 1,       // flash access
  TERVO_GRC = 2,       // not read
  TERVO_FACTPS = 3,    // bit 6 pulsed by the ta04 PHY-image reload
  TERVO_MNG_STAT = 4,  // manageability status, LAN-id swap bit 30
  TERVO_SWSM = 5,      // software semaphore
  TERVO_SW_FW_SYNC = 6,
  TERVO_FWSM = 7,  // firmware status
  TERVO_I2C_CLK_IN = 16,
  TERVO_I2C_CLK_OUT = 17,
  TERVO_I2C_DATA_IN = 18,
  TERVO_I2C_DATA_OUT = 19,
  TERVO_I2C_DATA_OE_N = 20,
  TERVO_I2C_BB_EN = 21,
  TERVO_I2C_CLK_OE_N = 22,
  TERVO_I2CCTL = 23,
  // The length of the tables, one more than the last index, 23. A new entry can take one of the
  // free indexes 8 to 15; one placed after TERVO_I2CCTL has to raise this count, and each of the
  // five tables then needs a value for it, since a value left out becomes 0, which is the offset
  // of TERVO_CTRL.
  TERVO_MAC_REGISTER_COUNT = 24
};

// A fixed array type, so the tables all have the same length. The record keeps only a pointer to
// the first element (TervoHw::mvals), which drops the length; an index outside the enum is not
// caught by the compiler there.
typedef uint32_t TervoMacRegisterTable[TERVO_MAC_REGISTER_COUNT];
extern const TervoMacRegisterTable Global_TervoRegistersA;  // ta01, ta02
extern const TervoMacRegisterTable Global_TervoRegistersB;  // ta04
extern const TervoMacRegisterTable Global_TervoRegistersC;  // ta05
// A table of its own although its values match those of ta05, so a change made to one does not
// reach the other.
extern const TervoMacRegisterTable Global_TervoRegistersD;  // ta06 (equal to C)
extern const TervoMacRegisterTable Global_TervoRegistersE;  // ta07

// Quirks of single boards, flags of their rows in the device list.
#define TERVO_QUIRK_FIXED_LINK 0x1u                  // a fixed link, nothing negotiated
// Each quirk is a single bit, and a row joins the ones it needs with OR: a multispeed fiber port
// whose cage shares its I2C bus carries 0x4 | 0x8 = 0xC. The quirks describe a board, found by its
// device id, and not a generation; two boards with the same MAC type can carry different ones.
#define TERVO_QUIRK_BYPASS 0x2u                      // a bypass controller beside the ports
#define TERVO_QUIRK_MULTISPEED_FIBER 0x4u            // a multispeed fiber port
#define TERVO_QUIRK_SHARED_I2C 0x8u                  // the cage's I2C bus is arbitrated
#define TERVO_QUIRK_PHY_FLASH 0x10u                  // a 10GBASE-T PHY with a flash of its own
#define TERVO_QUIRK_ONE_GIG_T 0x20u                  // a gigabit copper PHY
#define TERVO_QUIRK_FIRMWARE_PHY 0x40u               // a PHY the firmware drives
#define TERVO_QUIRK_SGMII 0x80u                      // a gigabit SGMII backplane port
#define TERVO_QUIRK_I2C_RETIMER 0x100u               // a retimer with an EEPROM, reached over I2C
#define TERVO_QUIRK_MDIO_RETIMER 0x200u              // a retimer with an EEPROM, reached over MDIO
#define TERVO_QUIRK_HOST_PHY_ACCESS 0x400u           // PHY registers through the host interface
#define TERVO_QUIRK_TA07_SFP_LINK 0x800u             // a fiber port with the ta07 SFP link set-up
// The three flow-control quirks do not have the same sense. For fiber and backplane the flag takes
// negotiation away, for copper it grants it, so a row without any of them does not mean the same
// thing for the three media. Keep this in mind when adding a row or an id that is not in the list,
// for which tervo_device_has answers no.
#define TERVO_QUIRK_NO_FIBER_FC_AUTONEG 0x1000u      // fiber that never negotiates flow control
#define TERVO_QUIRK_COPPER_FC_AUTONEG 0x2000u        // copper that negotiates flow control
#define TERVO_QUIRK_NO_BACKPLANE_FC_AUTONEG 0x4000u  // backplane that does not
#define TERVO_QUIRK_ANVM 0x8000u                     // the adapter family's ANVM
#define TERVO_QUIRK_KR_PHY 0x10000u                  // a KR backplane port of the internal PHY
#define TERVO_QUIRK_KR_EEE 0x20000u                  // a KR port whose EEE the side band switches
#define TERVO_QUIRK_KR_FC_AUTONEG 0x40000u        // a KR port that negotiates flow control itself
#define TERVO_QUIRK_ONE_GIG_KR 0x80000u           // a KR port at one gigabit only
#define TERVO_QUIRK_KX4_PHY 0x100000u             // a KX4 backplane port
#define TERVO_QUIRK_INTERNAL_PHY 0x200000u        // the internal PHY, no link set-up of its own
#define TERVO_QUIRK_SFP_MODULE 0x400000u          // an SFP cage without a retimer
// Register 0x4240 is named TERVO_MAC_CONTROL further down, and bit 16 of it is the mask 0x10000.
#define TERVO_QUIRK_MDIO_SPEED_CLEARED 0x800000u  // bit 16 of 0x4240 cleared at set-up
#define TERVO_QUIRK_PHY_OVERTEMP 0x1000000u       // the copper PHY reports an over-temperature
#define TERVO_QUIRK_NO_DA_COPPER 0x2000000u       // direct-attach copper modules are refused
#define TERVO_QUIRK_LINK_READY_CHECK 0x4000000u   // a link counts once the PHY says it is ready
#define TERVO_QUIRK_LAN_PORT_IS_FUNCTION 0x8000000u  // the LAN port is the PCI function
#define TERVO_QUIRK_SFI_ANALOG_LOOPBACK 0x10000000u  // SFI loopback in the analog pages
#define TERVO_QUIRK_XAUI_LOOPBACK 0x20000000u        // external loopback through XAUI
#define TERVO_QUIRK_LED1_IDENTIFY 0x40000000u        // LED 1 is the one the identification blinks
// The last free bit: the quirks now fill bits 0 to 31. One more needs a wider TervoDevice::Quirks
// and a wider parameter of tervo_device_has, because a 33rd flag cut down to 32 bits would be 0
// and would never be found.
#define TERVO_QUIRK_INSTANCE_IN_NVM 0x80000000u      // the port's instance id is in NVM word 0x45

// One row of the family's device list (tervo_devices.def), from which the
// recognition, the branding table, the media choice, the quirks and the VF
// ids are made. A field a row leaves out keeps its default.
struct TervoDevice {
  // The default member values let a row name only what it needs. An id that is branded but not
  // driven can leave MacType alone, and it stays TERVO_MAC_UNKNOWN.
  uint16_t DeviceId = 0;
  // Takes the shared-code numbers (TERVO_MAC_TA05 is 6), unlike VfFor below, which takes module
  // 3's MacType values (TERVO_MACTYPE_TA05 is 0x30004). The byte could not hold one of the latter:
  // 0x30004 would be cut to 4, the number of ta04.
  uint8_t MacType = TERVO_MAC_UNKNOWN;  // shared-code MAC type; unknown: branded, not driven
  uint8_t Media = TERVO_MEDIA_UNKNOWN;  // what the generation's media switch gives for the id
  uint32_t Layer = 0;                   // the physical layer the id fixes (ta01), 0 for none
  uint32_t MngIfSel = 0;  // the expected manageability interface selection, 0 for none
  uint32_t Quirks = 0;    // TERVO_QUIRK_*
  // The default is an empty text and not NULL, so a row that leaves the brand or the family out
  // still has a string that can be printed or compared.
  const char* Brand = "";
  const char* Family = "";
  // Filled only for the id of a virtual function, where it works backwards: tervo_vf_device_for is
  // given the parent's MAC type and looks for the VF id that names it. 0 marks a row that is no VF
  // id, which cannot collide because the library MAC types start at 0x30001.
  uint64_t VfFor = 0;  // a VF id: the library MAC type of the parents whose VFs take it
};
// Declared without a length, so sizeof cannot be used on it outside the file that defines it; a
// loop over the rows takes Global_TervoDeviceCount as its end.
extern const TervoDevice Global_TervoDevices[];
extern const size_t Global_TervoDeviceCount;
// The device's row, NULL for an id the list does not hold.
const TervoDevice* tervo_find_device(uint16_t deviceId);
// Whether the device's row carries the quirk (no for an unlisted id).
bool tervo_device_has(uint16_t deviceId, uint32_t quirk);
// The device id the virtual functions of a parent of the library MAC type
// take; 0 for a MAC type whose VFs the module does not name.
uint16_t tervo_vf_device_for(uint64_t parentMacType);
// The media the row gives when the id is one of the MAC types first..last,
// else TERVO_MEDIA_UNKNOWN.
uint32_t tervo_device_media(uint16_t deviceId, uint32_t first, uint32_t last);

/* ------------------------------------------------------------------------ */
/* The record and its tables                                                */
/* ------------------------------------------------------------------------ */

struct TervoHw;
// Named ahead of its definition because the EEPROM slots take pointers to it. The full structure
// comes with the EEPROM engine below, after TervoHw; up to there only pointers to it can be used.
struct TervoProtectedBlock;

// The next address of a caller's list: takes the cursor, stores the pool and
// moves the cursor on.
typedef uint8_t* (*TervoAddressIterator)(TervoHw* hw, uint8_t** cursor, uint32_t* pool);

// TervoMacOps, 84 slots in slot order: X(slot, result, parameters).
#define TERVO_MAC_OPS(X)                                                                       \
  X(init_hw, TervoStatus, (TervoHw * hw))                                                      \
  X(reset_hw, TervoStatus, (TervoHw * hw))                                                     \
  X(start_hw, TervoStatus, (TervoHw * hw))                                                     \
  X(clear_hw_cntrs, TervoStatus, (TervoHw * hw))                                               \
  X(enable_relaxed_ordering, void, (TervoHw * hw))                                             \
  X(get_media_type, uint32_t, (TervoHw * hw))                                                  \
  X(get_supported_physical_layer, uint64_t, (TervoHw * hw))                                    \
  X(get_mac_addr, TervoStatus, (TervoHw * hw, uint8_t * address))                              \
  X(get_san_mac_addr, TervoStatus, (TervoHw * hw, uint8_t * address))                          \
  X(set_san_mac_addr, TervoStatus, (TervoHw * hw, uint8_t * address))                          \
  X(get_device_caps, TervoStatus, (TervoHw * hw, uint16_t * capabilities))                     \
  X(get_wwn_prefix, TervoStatus, (TervoHw * hw, uint16_t * nodePrefix, uint16_t * portPrefix)) \
  X(get_fcoe_boot_status, TervoStatus, (TervoHw * hw, uint16_t * status))                      \
  X(stop_adapter, TervoStatus, (TervoHw * hw))                                                 \
  X(get_bus_info, TervoStatus, (TervoHw * hw))                                                 \
  X(set_lan_id, void, (TervoHw * hw))                                                          \
  X(read_analog_reg8, TervoStatus, (TervoHw * hw, uint32_t reg, uint8_t * value))              \
  X(write_analog_reg8, TervoStatus, (TervoHw * hw, uint32_t reg, uint8_t value))               \
  X(setup_sfp, TervoStatus, (TervoHw * hw))                                                    \
  X(enable_rx_dma, TervoStatus, (TervoHw * hw, uint32_t rxctrl))                               \
  X(disable_sec_rx_path, TervoStatus, (TervoHw * hw))                                          \
  X(enable_sec_rx_path, TervoStatus, (TervoHw * hw))                                           \
  X(acquire_swfw_sync, TervoStatus, (TervoHw * hw, uint32_t mask))                             \
  X(release_swfw_sync, void, (TervoHw * hw, uint32_t mask))                                    \
  X(init_swfw_sync, void, (TervoHw * hw))                                                      \
  X(prot_autoc_read, TervoStatus, (TervoHw * hw, bool* locked, uint32_t* value))               \
  X(prot_autoc_write, TervoStatus, (TervoHw * hw, uint32_t value, bool locked))                \
  X(disable_tx_laser, void, (TervoHw * hw))                                                    \
  X(enable_tx_laser, void, (TervoHw * hw))                                                     \
  X(flap_tx_laser, void, (TervoHw * hw))                                                       \
  X(setup_link, TervoStatus, (TervoHw * hw, uint32_t speed, bool waitForAutoneg))              \
  X(setup_mac_link, TervoStatus, (TervoHw * hw, uint32_t speed, bool waitForAutoneg))          \
  X(check_link, TervoStatus, (TervoHw * hw, uint32_t * speed, bool* linkUp, bool wait))        \
  X(get_link_capabilities, TervoStatus, (TervoHw * hw, uint32_t * speed, bool* autoneg))       \
  X(set_rate_select_speed, void, (TervoHw * hw, uint32_t speed))                               \
  X(set_rxpba, void, (TervoHw * hw, int bufferCount, uint32_t headroom, int strategy))         \
  X(led_on, TervoStatus, (TervoHw * hw, uint32_t index))                                       \
  X(led_off, TervoStatus, (TervoHw * hw, uint32_t index))                                      \
  X(blink_led_start, TervoStatus, (TervoHw * hw, uint32_t index))                              \
  X(blink_led_stop, TervoStatus, (TervoHw * hw, uint32_t index))                               \
  X(init_led_link_act, TervoStatus, (TervoHw * hw))                                            \
  X(set_rar, TervoStatus,                                                                      \
    (TervoHw * hw, uint32_t index, uint8_t * address, uint32_t pool, uint32_t enable))         \
  X(set_uc_addr, TervoStatus, (TervoHw * hw, uint32_t index, uint8_t * address))               \
  X(clear_rar, TervoStatus, (TervoHw * hw, uint32_t index))                                    \
  X(insert_mac_addr, int32_t, (TervoHw * hw, uint8_t * address, uint32_t pool))                \
  X(set_tornu, TervoStatus, (TervoHw * hw, uint32_t index, uint32_t pool))                     \
  X(set_tornu_san_mac, TervoStatus, (TervoHw * hw, uint32_t pool))                             \
  X(clear_tornu, TervoStatus, (TervoHw * hw, uint32_t index, uint32_t pool))                   \
  X(init_rx_addrs, TervoStatus, (TervoHw * hw))                                                \
  X(update_uc_addr_list, TervoStatus,                                                          \
    (TervoHw * hw, uint8_t * list, uint32_t count, TervoAddressIterator next))                 \
  X(update_mc_addr_list, TervoStatus,                                                          \
    (TervoHw * hw, uint8_t * list, uint32_t count, TervoAddressIterator next, bool clear))     \
  X(enable_mc, TervoStatus, (TervoHw * hw))                                                    \
  X(disable_mc, TervoStatus, (TervoHw * hw))                                                   \
  X(clear_vfta, TervoStatus, (TervoHw * hw))                                                   \
  X(set_vfta, TervoStatus, (TervoHw * hw, uint32_t vlan, uint32_t pool, bool on, bool bypass)) \
  X(set_vlvf, TervoStatus,                                                                     \
    (TervoHw * hw, uint32_t vlan, uint32_t pool, bool on, uint32_t* vftaDelta, uint32_t vfta,  \
     bool bypass))                                                                             \
  X(init_uta_tables, TervoStatus, (TervoHw * hw))                                              \
  X(set_mac_anti_spoofing, void, (TervoHw * hw, bool enable, int function))                    \
  X(set_vlan_anti_spoofing, void, (TervoHw * hw, bool enable, int function))                   \
  X(fc_enable, TervoStatus, (TervoHw * hw))                                                    \
  X(setup_fc, TervoStatus, (TervoHw * hw))                                                     \
  X(fc_autoneg, void, (TervoHw * hw))                                                          \
  X(set_fw_drv_ver, TervoStatus,                                                               \
    (TervoHw * hw, uint8_t major, uint8_t minor, uint8_t build, uint8_t sub, uint16_t length,  \
     const char* text))                                                                        \
  X(get_thermal_sensor_data, TervoStatus, (TervoHw * hw))                                      \
  X(init_thermal_sensor_thresh, TervoStatus, (TervoHw * hw))                                   \
  X(bypass_rw, TervoStatus, (TervoHw * hw, uint32_t command, uint32_t * status))               \
  X(bypass_valid_rd, bool, (uint32_t sent, uint32_t received))                                 \
  X(bypass_set, TervoStatus, (TervoHw * hw, uint32_t command, uint32_t mask, uint32_t value))  \
  X(bypass_rd_eep, TervoStatus, (TervoHw * hw, uint32_t address, uint8_t * value))             \
  X(dcb_get_rtrup2tc, void, (TervoHw * hw, uint8_t * map))                                     \
  X(disable_rx, void, (TervoHw * hw))                                                          \
  X(enable_rx, void, (TervoHw * hw))                                                           \
  X(set_source_address_pruning, void, (TervoHw * hw, bool enable, uint32_t pool))              \
  X(set_ethertype_anti_spoofing, void, (TervoHw * hw, bool enable, uint32_t vf))               \
  X(dmac_update_tcs, TervoStatus, (TervoHw * hw))                                              \
  X(dmac_config_tcs, TervoStatus, (TervoHw * hw))                                              \
  X(dmac_config, TervoStatus, (TervoHw * hw))                                                  \
  X(setup_eee, TervoStatus, (TervoHw * hw, bool enable))                                       \
  X(read_ryvel_sb_reg, TervoStatus,                                                            \
    (TervoHw * hw, uint32_t reg, uint32_t destination, uint32_t * value))                      \
  X(write_ryvel_sb_reg, TervoStatus,                                                           \
    (TervoHw * hw, uint32_t reg, uint32_t destination, uint32_t value))                        \
  X(disable_mdd, void, (TervoHw * hw))                                                         \
  X(enable_mdd, void, (TervoHw * hw))                                                          \
  X(mdd_event, void, (TervoHw * hw, uint32_t * vfBitmap))                                      \
  X(restore_mdd_vf, void, (TervoHw * hw, uint32_t vf))

// TervoPhyOps, 25 slots.
#define TERVO_PHY_OPS(X)                                                                         \
  X(identify, TervoStatus, (TervoHw * hw))                                                       \
  X(identify_module, TervoStatus, (TervoHw * hw))                                                \
  X(init, TervoStatus, (TervoHw * hw))                                                           \
  X(reset, TervoStatus, (TervoHw * hw))                                                          \
  X(read_reg, TervoStatus, (TervoHw * hw, uint32_t reg, uint32_t device, uint16_t * value))      \
  X(write_reg, TervoStatus, (TervoHw * hw, uint32_t reg, uint32_t device, uint16_t value))       \
  X(read_reg_mdi, TervoStatus, (TervoHw * hw, uint32_t reg, uint32_t device, uint16_t * value))  \
  X(write_reg_mdi, TervoStatus, (TervoHw * hw, uint32_t reg, uint32_t device, uint16_t value))   \
  X(setup_link, TervoStatus, (TervoHw * hw))                                                     \
  X(setup_internal_link, TervoStatus, (TervoHw * hw))                                            \
  X(setup_link_speed, TervoStatus, (TervoHw * hw, uint32_t speed, bool waitForAutoneg))          \
  X(check_link, TervoStatus, (TervoHw * hw, uint32_t * speed, bool* linkUp))                     \
  X(get_firmware_version, TervoStatus, (TervoHw * hw, uint16_t * version))                       \
  X(read_i2c_byte, TervoStatus, (TervoHw * hw, uint8_t offset, uint8_t address, uint8_t * data)) \
  X(write_i2c_byte, TervoStatus, (TervoHw * hw, uint8_t offset, uint8_t address, uint8_t data))  \
  X(read_i2c_sff8472, TervoStatus, (TervoHw * hw, uint8_t offset, uint8_t * data))               \
  X(read_i2c_eeprom, TervoStatus, (TervoHw * hw, uint8_t offset, uint8_t * data))                \
  X(write_i2c_eeprom, TervoStatus, (TervoHw * hw, uint8_t offset, uint8_t data))                 \
  X(i2c_bus_clear, void, (TervoHw * hw))                                                         \
  X(check_overtemp, TervoStatus, (TervoHw * hw))                                                 \
  X(set_phy_power, TervoStatus, (TervoHw * hw, bool on))                                         \
  X(enter_lplu, TervoStatus, (TervoHw * hw))                                                     \
  X(handle_lasi, TervoStatus, (TervoHw * hw))                                                    \
  X(read_i2c_byte_unlocked, TervoStatus,                                                         \
    (TervoHw * hw, uint8_t offset, uint8_t address, uint8_t * data))                             \
  X(write_i2c_byte_unlocked, TervoStatus,                                                        \
    (TervoHw * hw, uint8_t offset, uint8_t address, uint8_t data))

// TervoLinkOps, 4 slots: a 16-bit register of the link device at an address.
#define TERVO_LINK_OPS(X)                                                                    \
  X(read_link, TervoStatus, (TervoHw * hw, uint8_t address, uint16_t reg, uint16_t * value)) \
  X(read_link_unlocked, TervoStatus,                                                         \
    (TervoHw * hw, uint8_t address, uint16_t reg, uint16_t * value))                         \
  X(write_link, TervoStatus, (TervoHw * hw, uint8_t address, uint16_t reg, uint16_t value))  \
  X(write_link_unlocked, TervoStatus, (TervoHw * hw, uint8_t address, uint16_t reg, uint16_t value))

// TervoEepromOps, 12 slots.
#define TERVO_EEPROM_OPS(X)                                                                      \
  X(init_params, TervoStatus, (TervoHw * hw))                                                    \
  X(read, TervoStatus, (TervoHw * hw, uint16_t offset, uint16_t * data))                         \
  X(read_buffer, TervoStatus, (TervoHw * hw, uint16_t offset, uint16_t words, uint16_t * data))  \
  X(write, TervoStatus, (TervoHw * hw, uint16_t offset, uint16_t data))                          \
  X(write_buffer, TervoStatus, (TervoHw * hw, uint16_t offset, uint16_t words, uint16_t * data)) \
  X(validate_checksum, TervoStatus, (TervoHw * hw, uint16_t * checksum))                         \
  X(update_checksum, TervoStatus, (TervoHw * hw))                                                \
  X(calc_checksum, int32_t, (TervoHw * hw))                                                      \
  X(get_protected_block_size, TervoStatus,                                                       \
    (TervoHw * hw, TervoProtectedBlock * row, uint16_t * image, uint32_t imageWords))            \
  X(get_protected_blocks, TervoStatus,                                                           \
    (TervoHw * hw, TervoProtectedBlock * rows, uint16_t * count, uint32_t kindMask,              \
     uint16_t * image, uint32_t imageWords))                                                     \
  X(read_protected_blocks, TervoStatus,                                                          \
    (TervoHw * hw, TervoProtectedBlock * rows, uint16_t count, uint16_t * image,                 \
     uint32_t imageWords))                                                                       \
  X(write_protected_blocks, TervoStatus,                                                         \
    (TervoHw * hw, TervoProtectedBlock * rows, uint16_t count, uint16_t * image,                 \
     uint32_t imageWords))

// TervoMbxOps, 8 slots; id is the VF number on the PF end.
#define TERVO_MBX_OPS(X)                                                                       \
  X(init_params, void, (TervoHw * hw))                                                         \
  X(read, TervoStatus, (TervoHw * hw, uint32_t * message, uint16_t size, uint16_t id))         \
  X(write, TervoStatus, (TervoHw * hw, uint32_t * message, uint16_t size, uint16_t id))        \
  X(read_posted, TervoStatus, (TervoHw * hw, uint32_t * message, uint16_t size, uint16_t id))  \
  X(write_posted, TervoStatus, (TervoHw * hw, uint32_t * message, uint16_t size, uint16_t id)) \
  X(check_for_msg, TervoStatus, (TervoHw * hw, uint16_t id))                                   \
  X(check_for_ack, TervoStatus, (TervoHw * hw, uint16_t id))                                   \
  X(check_for_rst, TervoStatus, (TervoHw * hw, uint16_t id))

// Turns one line of a slot list into a function pointer member: X(init_hw, TervoStatus, (TervoHw *
// hw)) becomes "TervoStatus (*init_hw)(TervoHw * hw);". The lists are therefore the only place
// where a slot's name, result and parameters are written, and their order is the order of the
// members in memory. The macro is removed again after the five structures so that another
// expansion of the lists can use its own.
#define TERVO_OPS_MEMBER(slot, ret, params) ret(*slot) params;
// A zero-filled record has NULL in each slot, which is how "this generation has no such operation"
// is expressed. Calling through a slot directly needs a check for NULL first, while the API
// functions of the same purpose answer TERVO_NOT_IMPLEMENTED for an empty one.
struct TervoMacOps {
  TERVO_MAC_OPS(TERVO_OPS_MEMBER)
};
// Some operations come twice. read_reg and read_reg_mdi have the same parameters but are separate
// slots, and the _unlocked I2C slots are for a caller that already holds the semaphore of the bus.
// Overriding one slot of such a pair in a generation's rows leaves the other as it was, so check
// both.
struct TervoPhyOps {
  TERVO_PHY_OPS(TERVO_OPS_MEMBER)
};
// The device address is a parameter of each access and is not taken from TervoLinkInfo::addr by
// the signature; a caller that means the record's link device has to pass that field itself.
struct TervoLinkOps {
  TERVO_LINK_OPS(TERVO_OPS_MEMBER)
};
// calc_checksum differs from its neighbours in returning int32_t: its result is a checksum, so a
// comparison with TERVO_SUCCESS is no test of whether it worked. The protected-block slots take an
// image with its length in 16-bit words, not in bytes.
struct TervoEepromOps {
  TERVO_EEPROM_OPS(TERVO_OPS_MEMBER)
};
struct TervoMbxOps {
  TERVO_MBX_OPS(TERVO_OPS_MEMBER)
};
#undef TERVO_OPS_MEMBER

// The five checks tie the lists to the numbers written elsewhere, above all to the name arrays
// below, whose lengths are fixed at 84, 25, 4, 12 and 8. Adding a slot stops the build here until
// the count is raised, which is the reminder to add the name at the same position too. They count
// slots only; two slots that changed places pass.
static_assert(sizeof(TervoMacOps) == 84 * sizeof(void*), "84 MAC slots");
static_assert(sizeof(TervoPhyOps) == 25 * sizeof(void*), "25 PHY slots");
static_assert(sizeof(TervoLinkOps) == 4 * sizeof(void*), "4 link slots");
static_assert(sizeof(TervoEepromOps) == 12 * sizeof(void*), "12 EEPROM slots");
static_assert(sizeof(TervoMbxOps) == 8 * sizeof(void*), "8 mailbox slots");

// One thermal sensor as the hardware code keeps it.
struct TervoThermalSensor {
  uint8_t location;
  uint8_t temp;
  uint8_t caution_thresh;
  uint8_t max_op_thresh;
};
// Sizes the sensor array of the record. The size check after the structure has to change with it:
// four sensors would make 16 bytes instead of 12.
#define TERVO_MAX_SENSORS 3
struct TervoThermalSensorData {
  TervoThermalSensor sensor[TERVO_MAX_SENSORS];
};
static_assert(sizeof(TervoThermalSensorData) == 12, "three sensors of four bytes");

// DMA coalescing settings.
struct TervoDmacConfig {
  uint16_t watchdog_timer;  // 0: off
  uint8_t fcoe_en;
  uint32_t link_speed;
  uint8_t fcoe_tc;
  uint8_t num_tcs;
};

// What the hardware code knows about the MAC: its operations, limits and addresses, and the state
// that operations leave for each other. The limits (queues, receive addresses, table sizes) are
// zero until a generation's set-up fills them, so a loop bounded by one of them does nothing on a
// record that was not set up.
struct TervoMacInfo {
  TervoMacOps ops;
  // One of TERVO_MAC_*. It has to be known before the operation rows are chosen, and it stays 0,
  // TERVO_MAC_UNKNOWN, for a device the code does not recognise.
  uint32_t type;  // shared-code MAC type
  uint8_t addr[6];
  uint8_t perm_addr[6];
  uint8_t san_addr[6];
  uint8_t san_mac_rar_index;
  uint16_t wwnn_prefix;
  uint16_t wwpn_prefix;
  // 128 words of 32 bits are 4096 bits, exactly as many as a 12-bit hash value can name. Value
  // 0x123 (291), for example, falls in word 9 at bit 3, as 9 * 32 + 3 = 291. Being a copy in
  // memory, it lets bits be added without reading the table back from the controller.
  uint32_t mta_shadow[128];
  uint32_t mc_filter_type;
  uint32_t mcft_size;
  uint32_t vft_size;
  uint32_t num_rar_entries;
  uint32_t rar_highwater;
  uint32_t rx_pb_size;  // KB
  uint32_t max_tx_queues;
  uint32_t max_rx_queues;
  // This word and the next mean something only once orig_link_settings_stored is set. The flag is
  // needed because 0 cannot serve as "not saved": a zero in the link-mode field of AUTOC is itself
  // a mode, TERVO_AUTOC_LMS_1G_NO_AN, and writing an unsaved word back would select it.
  uint32_t orig_autoc;   // saved 0x42A0
  uint32_t orig_autoc2;  // saved 0x42A8
  uint16_t max_msix_vectors;
  uint8_t arc_subsystem_valid;        // firmware-mode flag
  uint8_t orig_link_settings_stored;  // the two saved words hold values
  uint8_t flap_pending;               // laser flap due after a start
  uint8_t tx_pending;                 // bit 0: a reset must reset twice
  TervoThermalSensorData thermal_sensor_data;
  uint8_t thermal_sensor_enabled;
  uint8_t reg_5010_writable;  // the EEPROM semaphore is a no-op
  uint8_t fixed_link;         // fixed-link platform (and every VF)
  uint8_t get_link_status;    // the VF link check must ask
  TervoDmacConfig dmac_config;
  uint8_t rx_was_enabled;     // bit 0 of 0x8220 was set when receive went off
  // Counts polls and not time: 90 means 90 waits of 100 ms, 9 seconds. A value given in
  // milliseconds would make the wait a hundred times too long.
  uint32_t max_link_up_time;  // in 100 ms polls
  uint32_t mc_addr_count;
  // Because the primary address is counted, a port that uses only its own address has 1 here, and
  // the count is also the index of the first entry behind the ones in use when they lie without
  // gaps from index 0.
  uint32_t rar_used_count;  // unicast addresses in use, the primary one counted
  uint32_t mta_in_use;
  uint32_t overflow_promisc;
  uint8_t user_set_promisc;
  uint8_t led_link_act;   // the LED in link-activity mode
  uint8_t link_mode_set;  // the link-mode operation wrote the saved words
};

// What was asked for and what is in force are kept apart. requested_mode and current_mode both
// take TERVO_FC_* values; negotiation with the partner can make the second differ from the first,
// so a report of the present state has to use current_mode and a new negotiation has to start from
// requested_mode.
struct TervoFcInfo {
  // Eight thresholds, one for each index, with the low mark for the same index in the next array.
  // Both start at 0 in a zero-filled record and have to be filled before flow control is switched
  // on for that index.
  uint32_t high_water[8];  // KB
  uint32_t low_water[8];
  uint16_t pause_time;
  uint8_t send_xon;
  uint8_t strict_ieee;
  uint8_t disable_fc_autoneg;
  uint8_t fc_was_autonegged;
  uint32_t current_mode;
  // 0 is TERVO_FC_NONE, a valid request. A zero-filled record therefore asks for no flow control
  // until the adapter code writes a mode here; there is no value that says "nobody chose".
  uint32_t requested_mode;
};

// What is known about the PHY and its module, beside its operations. The zero of a fresh record
// means "unknown" for type and media_type, but for sfp_type it is a real module and for
// smart_speed a setting that allows the downshift, so those two need an explicit value.
struct TervoPhyInfo {
  TervoPhyOps ops;
  uint32_t type;
  uint32_t addr;
  uint32_t id;
  uint32_t sfp_type;
  // The stored media type. The start stores it, so set-up code that runs earlier sees
  // TERVO_MEDIA_UNKNOWN here and has to ask tervo_media_type_now instead.
  uint32_t media_type;
  // A mask of TERVO_GSSR_* bits for acquire_swfw_sync, which lets common PHY code lock the right
  // PHY without asking which port it runs on. It has to be set before the first PHY access that
  // takes the lock; 0 would ask for nothing.
  uint32_t phy_semaphore_mask;
  // A set of TERVO_LINK_SPEED_* bits. It is a choice among speeds_supported, so a bit set here and
  // clear there asks for a speed the PHY does not have.
  uint32_t autoneg_advertised;
  uint32_t speeds_supported;
  uint32_t eee_speeds_supported;
  uint32_t eee_speeds_advertised;
  uint32_t smart_speed;  // speed-downshift setting: 0 and 1 allow it
  uint8_t smart_speed_active;
  uint8_t multispeed_fiber;
  uint8_t reset_requested;      // set by the adapter's reset around tervo_reset_hw
  uint8_t reset_disable;        // the MAC reset neither initialises nor resets the PHY
  uint8_t qsfp_shared_i2c_bus;  // the I2C bus is arbitrated (device 0x1558)
  uint32_t nw_mng_if_sel;
  uint8_t sfp_setup_needed;
  // Implementer's fields.
  uint32_t revision;  // low 4 bits of the PHY id
  uint8_t reset_if_overtemp;
  uint8_t interrupt_flags;  // bit 0: the external PHY's interrupt is handled elsewhere
};

// The address belongs with the link operations, which take it as their first argument after the
// record: hw->link.ops.read_link(hw, hw->link.addr, reg, &value).
struct TervoLinkInfo {
  TervoLinkOps ops;
  uint8_t addr;  // I2C address of the link device
};

// type tells whether the sizes below it can be used: while it is TERVO_EEPROM_UNINITIALIZED,
// word_size, address_bits and word_page_size are still 0 and a bounds check against word_size
// would refuse each offset.
struct TervoEepromInfo {
  TervoEepromOps ops;
  uint32_t type;
  uint32_t semaphore_delay;  // ms after releasing the EEPROM semaphore
  uint16_t word_size;
  uint16_t address_bits;
  uint16_t word_page_size;
  uint16_t ctrl_word_3;  // EEPROM word 0x38 as last read
};

// func and lan_id are different things. func is the PCI function, lan_id the port, and the LAN-id
// swap bit of TERVO_MNG_STAT can make them differ, so that function 0 drives port 1.
// Port-dependent choices, such as TERVO_SB_PORT and the SFP type pairs, have to use lan_id; set it
// before they are used, since 0 looks like a valid port.
struct TervoBusInfo {
  uint32_t speed;
  uint32_t width;
  uint32_t type;
  uint16_t func;
  uint8_t lan_id;
  uint16_t instance_id;
  uint16_t port_index;  // read by the ta07 SFP link set-up
};

// Plain 32-bit counters, which wrap to 0 after 4294967295. A rate has to be formed as the unsigned
// difference of two readings, which stays right over one wrap.
struct TervoMbxStats {
  uint32_t msgs_tx;
  uint32_t msgs_rx;
  uint32_t acks;
  uint32_t reqs;
  uint32_t rsts;
};

// The same structure serves both ends of the mailbox; which one is decided by the operations put
// into ops and by the parameters an init_params operation stores. size counts 32-bit words, like
// the size argument of the read and write slots.
struct TervoMbxInfo {
  TervoMbxOps ops;
  TervoMbxStats stats;
  uint32_t timeout;
  uint32_t udelay;
  // Room for bits of the VF's mailbox control register between reads. It matters for bits that a
  // read clears: such a bit seen while looking for another one would be lost if it were not kept.
  uint32_t v2p_mailbox;
  uint16_t size;
};

// The single object that the hardware code works on. It has to be zero-filled before use, because
// empty slots, unknown types and unset flags are all expressed as zero. back must hold a valid
// handle before the first call that touches a register. Its size is limited too: TervoOpsRow
// stores a slot's place in it as a 16-bit byte offset, so the five operation tables have to stay
// within the first 64 KB.
struct TervoHw {
  uint64_t hw_addr;       // the mapped register window, kept for the adapter code
  VekAdapterHandle back;  // every register access goes through it
  TervoMacInfo mac;
  TervoFcInfo fc;
  TervoPhyInfo phy;
  TervoLinkInfo link;
  TervoEepromInfo eeprom;
  TervoBusInfo bus;
  TervoMbxInfo mbx;
  // NULL until a set-up points it at one of the five tables. It is a borrowed pointer to constant
  // data, so nothing has to be freed with the record, and the record can be copied without copying
  // the table.
  const uint32_t* mvals;  // the generation's TervoMacRegisterTable
  uint16_t device_id;
  uint16_t vendor_id;
  uint16_t subsystem_device_id;
  uint16_t subsystem_vendor_id;
  uint8_t revision_id;
  uint8_t adapter_stopped;
  uint32_t api_version;
  uint8_t phy_reset_allowed;
  uint8_t allow_unsupported_sfp;
  uint8_t wol_enabled;
  uint8_t link_check;  // the MAC link check looks at the module-present pin
};

// Gives the value a generation's table holds for an entry, so that common code can name a register
// without knowing the generation: tervo_read_reg(hw, TERVO_MVALS(hw, TERVO_SWSM)). It reads
// through hw->mvals without a check and cannot be used before that pointer is set.
#define TERVO_MVALS(hw, entry) ((hw)->mvals[(entry)])

/* ------------------------------------------------------------------------ */
/* Rows from which the generations fill the tables                          */
/* ------------------------------------------------------------------------ */

// Any function pointer, as a row stores it.
typedef void (*TervoAnyFunction)(void);
// A row applies when its condition is NULL or true.
typedef bool (*TervoHwCondition)(TervoHw* hw);

// One slot of one of the five tables of TervoHw: where the pointer sits in
// the record, when the row applies and what it puts there (NULL empties).
struct TervoOpsRow {
  uint16_t Offset;  // byte offset in TervoHw
  // Called when the row is applied and not when the slot is used. A condition that asks for the
  // media, the revision or the module therefore needs that part of the record to be filled before
  // its rows are applied; a later change does not select the slot again.
  TervoHwCondition When;
  // The true signature is lost here. The pointer may only be called after it is back in a slot of
  // its real type, because calling a function through another function type is undefined.
  TervoAnyFunction Function;
};

// Adds two offsets: that of the table in the record and that of the slot in the table. For
// TERVO_MAC_ROW(reset_hw, ...) the table is mac.ops and reset_hw its second slot, so on a platform
// with 8-byte pointers the result is the offset of mac.ops plus 8. The cast to 16 bits gives no
// warning: a slot at 0x10010 would be stored as 0x0010 and the row would overwrite something near
// the start of the record.
#define TERVO_OPS_ROW_OFFSET(table, slot) \
  (uint16_t)(offsetof(TervoHw, table) + offsetof(decltype(TervoHw::table), slot))
// The inner static_cast converts fn to the exact type of the named slot, so a function with the
// wrong parameters or result stops the build. Only then does reinterpret_cast drop the type. With
// the outer cast alone, a mismatched function would compile and fail when it is called.
#define TERVO_OPS_ROW(table, slot, when, fn)                           \
  {                                                                    \
    TERVO_OPS_ROW_OFFSET(table, slot), (when),                         \
        reinterpret_cast<TervoAnyFunction>(                            \
            static_cast<decltype(decltype(TervoHw::table)::slot)>(fn)) \
  }
// Not the same as leaving the row out. Rows are laid over those applied before, so a slot without
// a row keeps the function that, say, the generic set-up gave it; this row takes that function
// away, and the API then answers TERVO_NOT_IMPLEMENTED.
#define TERVO_OPS_EMPTY(table, slot, when) \
  { TERVO_OPS_ROW_OFFSET(table, slot), (when), nullptr }
// The short forms fix the table, so a row names only the slot; a slot name that does not exist in
// that table stops the build. This matters as several names occur in more than one table, for
// example setup_link and check_link in both the MAC and the PHY table, and read in both the EEPROM
// and the mailbox table.
#define TERVO_MAC_ROW(slot, when, fn) TERVO_OPS_ROW(mac.ops, slot, when, fn)
#define TERVO_PHY_ROW(slot, when, fn) TERVO_OPS_ROW(phy.ops, slot, when, fn)
#define TERVO_LINK_ROW(slot, when, fn) TERVO_OPS_ROW(link.ops, slot, when, fn)
#define TERVO_EEPROM_ROW(slot, when, fn) TERVO_OPS_ROW(eeprom.ops, slot, when, fn)
#define TERVO_MBX_ROW(slot, when, fn) TERVO_OPS_ROW(mbx.ops, slot, when, fn)
#define TERVO_MAC_EMPTY(slot, when) TERVO_OPS_EMPTY(mac.ops, slot, when)
#define TERVO_PHY_EMPTY(slot, when) TERVO_OPS_EMPTY(phy.ops, slot, when)
#define TERVO_EEPROM_EMPTY(slot, when) TERVO_OPS_EMPTY(eeprom.ops, slot, when)

// Applies the rows in order; later rows overwrite earlier ones.
void tervo_apply_ops_rows(TervoHw* hw, const TervoOpsRow* rows, size_t count);
// Works only on a true array. Given a pointer, sizeof(rows) is the size of the pointer: with
// 8-byte pointers a row takes 24 bytes, 8 / 24 is 0, and no row would be applied, without an
// error. For rows kept in another file use a TervoOpsRowList, which carries its count.
#define TERVO_APPLY(hw, rows) tervo_apply_ops_rows((hw), (rows), sizeof(rows) / sizeof((rows)[0]))

// Conditions the generations' rows use.
bool tervo_when_revision_0(TervoHw* hw);
// Rows often come in pairs with opposite conditions, so that exactly one of the two functions
// lands in the slot. With a single conditional row, the slot keeps what earlier rows put there
// whenever the condition is false.
bool tervo_when_not_revision_0(TervoHw* hw);
bool tervo_when_copper(TervoHw* hw);
bool tervo_when_fiber(TervoHw* hw);
// Wider than tervo_when_fiber: a backplane port is neither copper nor fiber, so it meets this
// condition and not that one. Choosing the wrong one of the two shows only on backplane boards.
bool tervo_when_not_copper(TervoHw* hw);
bool tervo_when_fixed_link(TervoHw* hw);
bool tervo_when_not_fixed_link(TervoHw* hw);
bool tervo_when_sfp_known(TervoHw* hw);

// The slot names of the five tables in slot order, for reports.
extern const char* const Global_TervoMacOpsNames[84];
// The arrays run parallel to the slot lists, so name n belongs to the n-th X line. The lengths in
// the brackets do not catch a missing name, because entries without an initialiser become NULL; a
// new slot in the middle of a list needs its name at the same place, or each later name is
// reported for the wrong slot.
extern const char* const Global_TervoPhyOpsNames[25];
extern const char* const Global_TervoLinkOpsNames[4];
extern const char* const Global_TervoEepromOpsNames[12];
extern const char* const Global_TervoMbxOpsNames[8];

/* ------------------------------------------------------------------------ */
/* Glue: registers, configuration words, messages                           */
/* ------------------------------------------------------------------------ */

uint32_t tervo_read_reg(TervoHw* hw, uint32_t reg);
// Returns nothing, so a write to a controller that is gone looks like one that worked;
// tervo_answered is the check for after a series of writes. On PCI Express a memory write can also
// still be on its way when the function returns. Where a delay has to be counted from the moment
// the controller gets the value, follow the write with tervo_write_flush, whose read cannot
// overtake it.
void tervo_write_reg(TervoHw* hw, uint32_t reg, uint32_t value);
// A read of the status register whose value is dropped.
void tervo_write_flush(TervoHw* hw);
// What every register of a controller that fell off the bus reads. No
// register of a controller that answers reads all ones (each has bits that
// read 0), so a poll that finds this value has found no answer, and a status
// or data word read so is no result.
#define TERVO_REG_GONE 0xFFFFFFFFu
// The status register reads all ones: the controller no longer answers.
bool tervo_removed(TervoHw* hw);
// The status of steps that all went through, unless the controller went
// away meanwhile (tervo_removed now): then it did not take all of them.
TervoStatus tervo_answered(TervoHw* hw, TervoStatus status);
// A configuration word has 16 bits, so a device that does not answer reads as 0xFFFF. Comparing
// that with TERVO_REG_GONE is never true, because the word widens to 0x0000FFFF; test for 0xFFFF.
uint16_t tervo_read_pci_cfg_word(TervoHw* hw, uint32_t offset);
void tervo_write_pci_cfg_word(TervoHw* hw, uint32_t offset, uint16_t value);

// Uses another mask bit than TERVO_DEBUG (0x10000 against 0x40), so the trace of entered functions
// can be switched apart from the diagnostic lines. The name is passed as an argument and not as
// the format, so a percent sign in it would do no harm.
#define TERVO_ENTER(name) VekMaskedDebugPrint(0x10000, "Entering %s\n", (name))
// A diagnostic line of the hardware code: the function's name first.
#define TERVO_DEBUG(name, format, ...) \
  VekMaskedDebugPrint(0x40, "%s: " format, (name), ##__VA_ARGS__)

/* ------------------------------------------------------------------------ */
/* Register offsets the hardware code names                                 */
/* ------------------------------------------------------------------------ */

#define TERVO_CTRL 0x00000
// Besides its own bits this register serves as the harmless read of the code: tervo_write_flush
// reads it to push writes out, and tervo_removed reads it to see whether the controller still
// answers.
#define TERVO_STATUS 0x00008
#define TERVO_CTRL_EXT 0x00018
#define TERVO_ESDP 0x00020
#define TERVO_LEDCTL 0x00200
#define TERVO_EERD 0x10014
#define TERVO_EEWR 0x10018
#define TERVO_AUTOC 0x042A0
#define TERVO_LINKS 0x042A4
#define TERVO_AUTOC2 0x042A8
#define TERVO_MSCA 0x0425C
#define TERVO_MSRWD 0x04260
#define TERVO_MMNGC 0x042D0
#define TERVO_HICR 0x15F00
#define TERVO_FWSTS 0x15F0C
#define TERVO_HI_RAM 0x15800
// Exactly the room from TERVO_HI_RAM to TERVO_HICR: 0x15F00 - 0x15800 = 0x700 = 1792 bytes, or 448
// words of 32 bits. One word more would land on the control register of the interface.
#define TERVO_HI_MAX_BLOCK_BYTES 1792
#define TERVO_CORECTL 0x14F00
#define TERVO_SB_CTRL 0x11144
#define TERVO_SB_DATA 0x11148
#define TERVO_NW_MNG_IF_SEL 0x11178

#define TERVO_CTRL_GIO_DIS 0x00000004
#define TERVO_CTRL_RST_BIT3 0x00000008   // reset request
#define TERVO_CTRL_RST_BIT26 0x04000000  // reset request
// Both reset request bits at once, 0x04000008. After a reset is asked for, a wait that uses this
// mask covers either kind. On a removed controller the bits read as ones for good, so such a wait
// needs a limit and a check for TERVO_REG_GONE.
#define TERVO_CTRL_RST_MASK (TERVO_CTRL_RST_BIT3 | TERVO_CTRL_RST_BIT26)
#define TERVO_STATUS_GIO 0x00080000
// A field of two bits, 3 and 2, that has to be shifted down before use: a status of 0x4 in the
// field is LAN id 1, since (0x4 & 0xC) >> 2 = 1.
#define TERVO_STATUS_LAN_ID 0x0000000C

// MDIO command words of MSCA
#define TERVO_MSCA_BUSY 0x40000000u
// An access by clause 45 of the MDIO standard takes two commands: first this one, which sends the
// register number, then a write or read command that moves the data, because a frame has no room
// for both. Both have to reach the PHY without another access in between, or the data goes to the
// other access's register; this is what the PHY semaphore is for.
#define TERVO_MSCA_ADDR_CMD 0x00000000u
#define TERVO_MSCA_WRITE 0x04000000u
#define TERVO_MSCA_READ 0x0C000000u
// The two clause 22 words already contain TERVO_MSCA_BUSY: 0x54000000 is 0x40000000 + 0x14000000.
// The clause 45 words above do not, so there the busy bit has to be added to start the command.
// Bit 28, set in both words here and in none of those, is what tells the frame kinds apart.
#define TERVO_MSCA_MDI22_WRITE 0x54000000u  // 010101 in bits 31-26
#define TERVO_MSCA_MDI22_READ 0x58000000u   // 010110 in bits 31-26

// Side-band control
#define TERVO_SB_CTRL_BUSY 0x80000000u
// Two bits, either of which means a failure, so test for "not zero" and not for equality with the
// mask. The error can be judged only after TERVO_SB_CTRL_BUSY has gone.
#define TERVO_SB_CTRL_ERROR 0x000C0000u  // bits 18 and 19

// AUTOC, AUTOC2 and LINKS bits. The link-mode selections and the advertisement bits differ between
// ta01 and ta02, so those carry the generation in their names.
#define TERVO_AUTOC_LMS_MASK 0xE000u
// The mode is a number in bits 15 to 13, not a set of flags, so the field has to be cleared with
// TERVO_AUTOC_LMS_MASK before a new mode is written. Adding 0x8000 to a field that holds 0x6000
// gives 0xE000, which on ta02 is TERVO_TA02_AUTOC_LMS_FULL and not the KX4/KX mode that was meant.
#define TERVO_AUTOC_LMS_1G_NO_AN 0x0000u
#define TERVO_AUTOC_LMS_10G_NO_AN 0x2000u
#define TERVO_AUTOC_LMS_1G_AN 0x4000u
// The same field values mean other things on the two generations: 0x8000 and 0xC000 both select
// KX4 with negotiation on ta01, while on ta02 they are two different modes. A test for KX4
// negotiation on ta01 has to accept both.
#define TERVO_TA01_AUTOC_LMS_KX4_AN 0x8000u
#define TERVO_TA01_AUTOC_LMS_KX4_AN_ALT 0xC000u
#define TERVO_TA02_AUTOC_LMS_10G_SERIAL 0x6000u
#define TERVO_TA02_AUTOC_LMS_KX4_KX 0x8000u
#define TERVO_TA02_AUTOC_LMS_KR_KX4_KX 0xC000u
#define TERVO_TA02_AUTOC_LMS_SGMII 0xA000u
#define TERVO_TA02_AUTOC_LMS_FULL 0xE000u
#define TERVO_AUTOC_AN_RESTART 0x1000u
#define TERVO_AUTOC_FLU 0x200u            // bit 9
// On ta01 the top two bits name speeds, on ta02 the same bits name the KX4 and KX link kinds, and
// KR has its own bit, 0x10000, far below. Code for both generations has to pick the names by the
// MAC type, even where the numbers agree.
#define TERVO_TA01_AUTOC_10G 0x80000000u  // advertise 10 Gb/s
#define TERVO_TA01_AUTOC_1G 0x40000000u   // advertise 1 Gb/s
#define TERVO_TA02_AUTOC_KX4 0x80000000u
#define TERVO_TA02_AUTOC_KX 0x40000000u
#define TERVO_TA02_AUTOC_KR 0x10000u
// A two-bit field, like the link mode: clear it with this mask before writing a selection.
// TERVO_AUTOC2_SFI is the value 2 in it, 2 << 16 = 0x20000, and a comparison has to use the masked
// word, as 0x30000 has the SFI bit set as well.
#define TERVO_AUTOC2_SERIAL_MASK 0x30000u
#define TERVO_AUTOC2_SFI 0x20000u  // bits 17-16 equal to 10
#define TERVO_AUTOC2_LINK_DOWN_MASK 0x70000000u
// On a controller that is gone the register reads all ones, which here looks like the best of
// links: up, negotiated and at 10 Gb/s. Rule out TERVO_REG_GONE before believing these bits, and
// take them from one read, so that speed and state belong to the same moment.
#define TERVO_LINKS_UP 0x40000000u
#define TERVO_LINKS_AN_DONE 0x80000000u
#define TERVO_LINKS_SPEED_10G 0x20000000u

// ta01: analog and PCI Express blocks, pool VLAN table, the NL PHY's SFP registers
#define TERVO_TA01_ANALOG 0x04800u
#define TERVO_TA01_ANALOG_READ 0x10000u
#define TERVO_TA01_PCIE_CONTROL 0x11000u
#define TERVO_TA01_PCIE_AFTER_RESET 0x110B0u
#define TERVO_TA01_VLAN_POOL_TABLE 0x0A200u
// The pool sits in bits 21 to 18, so pool 5 is 5 << 18 = 0x140000 and the mask is 0x3C0000. Four
// bits reach only pools 0 to 15; a larger number shifted in without the mask would change the bits
// above the field.
#define TERVO_TA01_VLAN_POOL_SHIFT 18u
#define TERVO_TA01_VLAN_POOL_MASK (0xFu << TERVO_TA01_VLAN_POOL_SHIFT)
#define TERVO_NL_SFP_COMMAND 0xC30Au
#define TERVO_NL_SFP_DATA 0xC30Bu
#define TERVO_NL_SFP_STATUS 0xC30Cu

// Receive addresses and filter tables
#define TERVO_MTA 0x05200u
#define TERVO_MCSTCTRL 0x05090u
#define TERVO_FCTRL 0x05080u
// One bit for each VLAN id. Ids have 12 bits, so there are 4096 of them in 128 words, which is the
// 0x200 bytes up to TERVO_TA01_VLAN_POOL_TABLE. Id 100 is bit 4 of word 3, as 3 * 32 + 4 = 100, at
// offset 0xA00C. Switching one id is a read, a change of one bit and a write, so two callers at
// the same word have to be kept apart.
#define TERVO_VFTA 0x0A000u
#define TERVO_FCCFG 0x03D00u
#define TERVO_VLVF 0x0F100u
// The two tables are 0x100 bytes apart, which leaves room for 64 words in TERVO_VLVF before this
// one starts. The slots are a scarce resource next to 4096 VLAN ids: when none is free,
// TERVO_ERR_NO_SPACE is the answer.
#define TERVO_VLVFB 0x0F200u
#define TERVO_VT_CTL 0x051B0u
#define TERVO_UTA 0x0F400u
#define TERVO_RAH_AV 0x80000000u
// The five registers of a filter lie in parallel arrays 0x200 bytes apart, room for 128 words
// each. An index selects the same filter in each of them: for index 5 the source is at 0xE014 and
// the control word at 0xE614.
#define TERVO_TUPLE_SOURCE 0xE000u
#define TERVO_TUPLE_DESTINATION 0xE200u
#define TERVO_TUPLE_PORTS 0xE400u
#define TERVO_TUPLE_CONTROL 0xE600u
#define TERVO_TUPLE_QUEUE 0xE800u
// Seven bits, so queues 0 to 127. Queue 5 goes in as 5 << 21 = 0xA00000.
#define TERVO_TUPLE_QUEUE_FIELD 0x0FE00000u  // bits 27:21

// PF/VF mailbox
#define TERVO_MBX_PF_CONTROL 0x4B00u
#define TERVO_MBX_PF_MEMORY 0x13000u
#define TERVO_MBX_PF_EVENTS 0x0710u
#define TERVO_MBX_PF_RESETS 0x0700u
#define TERVO_MBX_VF_CONTROL 0x2FCu
#define TERVO_MBX_VF_MEMORY 0x200u
// The two ends do not use the same bit to claim the buffer: the PF takes it with 0x8, the VF with
// 0x4, while sending and acknowledging are 0x1 and 0x2 on both. A constant of the other end
// compiles without complaint and claims nothing.
#define TERVO_MBX_PF_TAKE 0x8u
#define TERVO_MBX_PF_SEND 0x1u
#define TERVO_MBX_PF_ACK 0x2u
#define TERVO_MBX_VF_SEND 0x1u
#define TERVO_MBX_VF_ACK 0x2u
#define TERVO_MBX_VF_TAKE 0x4u
#define TERVO_MBX_VF_HOLDS 0x04u
#define TERVO_MBX_VF_MESSAGE 0x10u
#define TERVO_MBX_VF_ACKED 0x20u
// Two reset indications, 0x40 and 0x80; either is enough, so test for "not zero".
#define TERVO_MBX_VF_RESETS 0xC0u
// Made up of the message bit 0x10, the acknowledgement bit 0x20 and the upper reset bit 0x80. The
// other reset bit, 0x40, is not part of it.
#define TERVO_MBX_VF_SAVED 0xB0u

// Virtual-function register map and the PF's view of the VFs
#define TERVO_VF_CTRL 0x0000u
// The first two offsets equal those of the physical function (TERVO_CTRL and TERVO_STATUS), but
// the link register does not: 0x10 here against 0x42A4 there. Code that runs on both kinds of
// function has to choose the offset, and the PF reaches a VF's registers through
// tervo_virt_get_mac_register_offset.
#define TERVO_VF_STATUS 0x0008u
#define TERVO_VF_LINKS 0x0010u
// Dwords of the SR-IOV capability, from its place on the PF's extended
// capability list: control, NumVFs, first VF offset and stride.
#define TERVO_SRIOV_CONTROL 2u
// These are indexes of 32-bit words, so the byte offset is four times as large: 2 is byte 0x08, 4
// is byte 0x10 and 5 is byte 0x14 of the capability. In word 5 the PCI Express standard puts the
// first VF offset in the low half and the stride in the high half; in word 4 the number of VFs is
// the low half only, so mask it.
#define TERVO_SRIOV_NUM_VFS 4u
#define TERVO_SRIOV_OFFSET 5u
#define TERVO_VF_WINDOW 0x11088u
#define TERVO_VF_WINDOW_DATA 0x1108Cu
#define TERVO_VF_QUEUE_ENABLE 0x02000000u

// Bypass controller
#define TERVO_BYPASS_CMD_MASK 0xC0000000u
#define TERVO_BYPASS_WRITE 0x20000000u
#define TERVO_BYPASS_WDT_ENABLE 0x4000u
// A field of three bits, 18 to 16, holding 0 to 7; shift by 16 to get the number. Clear the field
// before setting another time, or the old and the new bits mix.
#define TERVO_BYPASS_WDT_TIMEOUT 0x70000u
#define TERVO_BYPASS_LOG_END 0x08000000u
#define TERVO_BYPASS_LOG_USED 0x04000000u

// Flow director
#define TERVO_FDIR_CTRL 0xEE00u
#define TERVO_FDIR_SIP4 0xEE0Cu  // cloud mode: inner MAC bytes 0-3
#define TERVO_FDIR_MAC45 0xEE10u
#define TERVO_FDIR_TNI 0xEE14u
#define TERVO_FDIR_IPSA 0xEE18u
#define TERVO_FDIR_IPDA 0xEE1Cu
#define TERVO_FDIR_PORT 0xEE20u
#define TERVO_FDIR_VLAN 0xEE24u
#define TERVO_FDIR_HASH 0xEE28u
#define TERVO_FDIR_CMD 0xEE2Cu
#define TERVO_FDIR_FREE 0xEE38u
#define TERVO_FDIR_SIP4M 0xEE3Cu
#define TERVO_FDIR_DIP4M 0xEE40u
#define TERVO_FDIR_TCPM 0xEE44u
#define TERVO_FDIR_UDPM 0xEE48u
#define TERVO_FDIR_SCTPM 0xEE78u
#define TERVO_FDIR_HKEY 0xEE68u
#define TERVO_FDIR_SKEY 0xEE6Cu
#define TERVO_FDIR_M 0xEE70u
#define TERVO_FDIR_IP6M 0xEE74u
#define TERVO_FDIR_CTRL_INIT_DONE 0x8u
// The queue is in bits 14 to 8 and the enable bit is directly above it. Queue 127 gives 127 << 8 =
// 0x7F00, with the enable bit 0xFF00. A queue of 128 would spill into the enable bit, hence the
// mask after the shift.
#define TERVO_FDIR_CTRL_DROP_Q_MASK 0x7F00u
#define TERVO_FDIR_CTRL_DROP_Q_SHIFT 8u
#define TERVO_FDIR_CTRL_DROP_Q_ENABLE 0x8000u
// The command is a number in the two low bits: add is 1, as in TERVO_FDIR_CMD_ADD_WORD, remove 2
// and query 3. Query has both bits set, so testing one bit cannot tell it from add or remove;
// compare the masked value.
#define TERVO_FDIR_CMD_MASK 0x3u
#define TERVO_FDIR_CMD_REMOVE 0x2u
#define TERVO_FDIR_CMD_QUERY 0x3u
#define TERVO_FDIR_CMD_FILTER_VALID 0x4u
#define TERVO_FDIR_CMD_CLEAR_TABLE 0x100u
#define TERVO_FDIR_CMD_ADD_WORD 0x8809u  // add, filter update, valid, last, queue enable
#define TERVO_FDIR_CMD_DROP 0x0200u
#define TERVO_FDIR_CMD_TUNNEL 0x800000u

// Flash access, the flash-operation register and the host-interface data window
#define TERVO_FLA_SCK 0x1u
#define TERVO_FLA_CS 0x2u
#define TERVO_FLA_SI 0x4u
#define TERVO_FLA_SO 0x8u
#define TERVO_FLA_REQ 0x10u
#define TERVO_FLA_GNT 0x20u
#define TERVO_FLA_SECURED 0x40u
// The erase bits share a register with the pin bits at its low end, so a value built for the pins
// must not carry over the high bits of an earlier read without thought: bit 31 asks for the whole
// device and bit 29 for a sector.
#define TERVO_FLA_SECTOR_ERASE 0x20000000u
#define TERVO_FLA_BUSY 0x40000000u
#define TERVO_FLA_DEVICE_ERASE 0x80000000u
// Two bits that are meant to hold one of two values. To change from disabled (0x10) to enabled
// (0x20), clear both first; only adding the new bit leaves 0x30, which is neither.
#define TERVO_EEC_FWE_MASK 0x30u
#define TERVO_EEC_FWE_EN 0x20u
#define TERVO_EEC_FWE_DIS 0x10u
#define TERVO_FLOP 0x1013Cu
// 12 bytes behind TERVO_HI_RAM, which leaves three 32-bit words for the head of a command before
// its data starts.
#define TERVO_HI_DATA 0x1580Cu

// Firmware update state and NVM banks
#define TERVO_FW_COUNTER 0x15F40u
// The address of this register depends on the generation, so the bits here are used on what
// TERVO_MVALS(hw, TERVO_SW_FW_SYNC) points to, as the trailing note says; the same goes for the
// bit of entry 3 below.
#define TERVO_SW_FW_SYNC_UPDATE_IN_PROGRESS 0x200u  // register-table entry 6
#define TERVO_SW_FW_SYNC_REG_SM 0x80000000u
#define TERVO_FACTPS_PHY_RELOAD 0x40u  // register-table entry 3

// External-PHY NVM registers (vendor device)
#define TERVO_PHY_NVR_COMMAND 0x100u
// A data word has to be put together from two 16-bit registers, the one at 0x104 holding the upper
// half and the one at 0x105 the lower.
#define TERVO_PHY_NVR_DATA_HIGH 0x104u
#define TERVO_PHY_NVR_DATA_LOW 0x105u
#define TERVO_PHY_NVR_READ_GROUP 0x800B

// Transmit, receive and loopback control
#define TERVO_MAC_CONTROL 0x4240u
#define TERVO_MAC_CONTROL_LOOPBACK 0x8000u
#define TERVO_LOOPBACK_ENABLE 0x4330u
#define TERVO_LINE_LOOPBACK_REG 0x42B8u
#define TERVO_LINE_LOOPBACK 0x800u
#define TERVO_MAX_FRAME 0x4268u
#define TERVO_RX_CONTROL 0x3000u
#define TERVO_TX_DMA_CONTROL 0x4A80u
#define TERVO_RX_PACKET_BUFFER 0x3C00u
#define TERVO_TX_PACKET_BUFFER 0xCC00u
// Bits 19 to 10, so the register counts bytes in steps of 1 KB and a size in KB is shifted by 10:
// 512 KB is 0x80000. The largest size that fits is 1023 KB.
#define TERVO_PACKET_BUFFER_SIZE 0xFFC00u

// IPsec tables
#define TERVO_IPSEC_TX_INDEX 0x8900u
#define TERVO_IPSEC_TX_SALT 0x8904u
#define TERVO_IPSEC_TX_KEY 0x8908u
#define TERVO_IPSEC_RX_INDEX 0x8E00u
#define TERVO_IPSEC_RX_ADDRESS 0x8E04u
#define TERVO_IPSEC_RX_SPI 0x8E14u
#define TERVO_IPSEC_RX_IP_INDEX 0x8E18u
#define TERVO_IPSEC_RX_KEY 0x8E1Cu
#define TERVO_IPSEC_RX_SALT 0x8E2Cu
#define TERVO_IPSEC_RX_KEY_MODE 0x8E30u
#define TERVO_IPSEC_READ 0x40000000u
#define TERVO_IPSEC_WRITE 0x80000000u
// The table selection is already shifted to its place in bits 2 and 1 (1, 2 and 3 times 2), and
// the entry index follows from bit 3 up. Writing key entry 5 is TERVO_IPSEC_WRITE | 5 << 3 |
// TERVO_IPSEC_TABLE_KEY = 0x8000002E.
#define TERVO_IPSEC_TABLE_IP 2u
#define TERVO_IPSEC_TABLE_SPI 4u
#define TERVO_IPSEC_TABLE_KEY 6u
// Keeps the other bits of the index register while the index (bits 12 to 3, entries 0 to 1023) and
// the read and write requests are cleared; the value is 0x3FFFE007. Clearing the requests matters,
// because a request left over from the last access would start another one with the new index.
#define TERVO_IPSEC_TX_INDEX_KEEP (~(0x1FF8u | 0xC0000000u))
// Clears bits 2 and 1 as well, since the receive side keeps its table selection there; the value
// is 0x3FFFE001. With the transmit mask an old selection would stay and be joined to the new one:
// IP 2 and SPI 4 make 6, the key table.
#define TERVO_IPSEC_RX_INDEX_KEEP (~(0x1FFEu | 0xC0000000u))

// Time sync
#define TERVO_TX_STAMP_CONTROL 0x8C00u
#define TERVO_TX_STAMP_LOW 0x8C04u
#define TERVO_TX_STAMP_HIGH 0x8C08u
#define TERVO_RX_STAMP_CONTROL 0x5188u
// The low word (0x51E8) does not lie directly below the high word (0x51A4), unlike on the transmit
// side, where they are 0x8C04 and 0x8C08. The high offset cannot be derived as low plus 4.
#define TERVO_RX_STAMP_LOW 0x51E8u
#define TERVO_RX_STAMP_HIGH 0x51A4u
#define TERVO_RX_SEQUENCE_ID 0x51A8u
#define TERVO_SYSTEM_TIME_LOW 0x8C0Cu
#define TERVO_SYSTEM_TIME_HIGH 0x8C10u
#define TERVO_TIME_INCREMENT 0x8C14u
#define TERVO_TIME_ADJUST_LOW 0x8C18u
#define TERVO_TIME_ADJUST_HIGH 0x8C1Cu
#define TERVO_TIME_AUX_CONTROL 0x8C20u
#define TERVO_ETQF_1588 0x5128u
#define TERVO_ETQS_1588 0x5120u
// Applies to the stamp control registers: the stamp words hold a captured time only while this bit
// is set. A controller that is gone also shows it set, with a stamp of all ones, so that reading
// has to be dropped.
#define TERVO_STAMP_LATCHED 0x1u
#define TERVO_STAMP_ENABLE 0x10u
#define TERVO_TIME_AUX_HOLD 0x80000000u
#define TERVO_TIME_INCREMENT_ONE 0x1000000u

/* ------------------------------------------------------------------------ */
/* API layer and set-up                                                     */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_set_mac_type(TervoHw* hw);
// The step that makes the rest of this API usable: the tables of a zero-filled record are empty
// before it, and calls then end in TERVO_NOT_IMPLEMENTED. It needs the register handle and the PCI
// identity in the record. A result other than TERVO_SUCCESS means the tables must not be relied
// on, in particular TERVO_ERR_DEVICE_NOT_SUPPORTED for ids without a MAC type.
TervoStatus tervo_init_shared_code(TervoHw* hw);

TervoStatus tervo_init_hw(TervoHw* hw);
TervoStatus tervo_reset_hw(TervoHw* hw);
TervoStatus tervo_start_hw(TervoHw* hw);
TervoStatus tervo_clear_hw_cntrs(TervoHw* hw);
// An API function without a result has no way to say that the slot was empty. Where it matters
// whether the generation has the operation, look at the slot itself before the call.
void tervo_enable_relaxed_ordering(TervoHw* hw);
uint32_t tervo_get_media_type(TervoHw* hw);
uint64_t tervo_get_supported_physical_layer(TervoHw* hw);
TervoStatus tervo_get_mac_addr(TervoHw* hw, uint8_t* address);
TervoStatus tervo_get_san_mac_addr(TervoHw* hw, uint8_t* address);
TervoStatus tervo_set_san_mac_addr(TervoHw* hw, uint8_t* address);
TervoStatus tervo_get_device_caps(TervoHw* hw, uint16_t* capabilities);
TervoStatus tervo_get_wwn_prefix(TervoHw* hw, uint16_t* nodePrefix, uint16_t* portPrefix);
TervoStatus tervo_get_fcoe_boot_status(TervoHw* hw, uint16_t* status);
TervoStatus tervo_get_bus_info(TervoHw* hw);
TervoStatus tervo_stop_adapter(TervoHw* hw);
// speed and linkUp are results, separate from the status: TERVO_SUCCESS says that the question was
// answered, not that there is a link. Look at linkUp before using speed.
TervoStatus tervo_check_link(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait);
// Distinct from tervo_setup_mac_link, which has the same parameters but goes with another slot. On
// a generation that fills both, setup_link can be the wider operation that tries several speeds
// and calls setup_mac_link for each, so the two must not be swapped in a row.
TervoStatus tervo_setup_link(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_setup_mac_link(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_get_link_capabilities(TervoHw* hw, uint32_t* speed, bool* autoneg);
TervoStatus tervo_led_on(TervoHw* hw, uint32_t index);
TervoStatus tervo_led_off(TervoHw* hw, uint32_t index);
TervoStatus tervo_blink_led_start(TervoHw* hw, uint32_t index);
TervoStatus tervo_blink_led_stop(TervoHw* hw, uint32_t index);
// Gives a receive-address index and not a status, so 0 is a good result and a negative one an
// error. Testing it like a TervoStatus would take index 3 for a failure.
int32_t tervo_insert_mac_addr(TervoHw* hw, uint8_t* address, uint32_t pool);
TervoStatus tervo_set_rar(TervoHw* hw, uint32_t index, uint8_t* address, uint32_t pool,
                          uint32_t enable);
TervoStatus tervo_clear_rar(TervoHw* hw, uint32_t index);
TervoStatus tervo_set_tornu(TervoHw* hw, uint32_t index, uint32_t pool);
TervoStatus tervo_set_tornu_san_mac(TervoHw* hw, uint32_t pool);
TervoStatus tervo_clear_tornu(TervoHw* hw, uint32_t index, uint32_t pool);
TervoStatus tervo_init_rx_addrs(TervoHw* hw);
// The list is opaque to the hardware code; next knows its form. For a plain array of 6-byte
// addresses it would return *cursor, store pool 0 and move *cursor on by 6. The iterator has no
// way to announce the end of the list, so count must not be larger than the number of addresses it
// can deliver.
TervoStatus tervo_update_uc_addr_list(TervoHw* hw, uint8_t* list, uint32_t count,
                                      TervoAddressIterator next);
TervoStatus tervo_update_mc_addr_list(TervoHw* hw, uint8_t* list, uint32_t count,
                                      TervoAddressIterator next, bool clear);
TervoStatus tervo_enable_mc(TervoHw* hw);
TervoStatus tervo_disable_mc(TervoHw* hw);
TervoStatus tervo_clear_vfta(TervoHw* hw);
TervoStatus tervo_set_vfta(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on, bool bypass);
// Works with the VLAN filter word of the caller: vftaDelta points to the change the caller is
// about to make to it and may be altered here, so the caller has to apply it only after this call
// returned without an error.
TervoStatus tervo_set_vlvf(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on, uint32_t* vftaDelta,
                           uint32_t vfta, bool bypass);
TervoStatus tervo_fc_enable(TervoHw* hw);
TervoStatus tervo_setup_fc(TervoHw* hw);
TervoStatus tervo_set_fw_drv_ver(TervoHw* hw, uint8_t major, uint8_t minor, uint8_t build,
                                 uint8_t sub, uint16_t length, const char* text);
TervoStatus tervo_get_thermal_sensor_data(TervoHw* hw);
TervoStatus tervo_init_thermal_sensor_thresh(TervoHw* hw);
TervoStatus tervo_dmac_config(TervoHw* hw);
TervoStatus tervo_dmac_update_tcs(TervoHw* hw);
TervoStatus tervo_dmac_config_tcs(TervoHw* hw);
TervoStatus tervo_setup_eee(TervoHw* hw, bool enable);
TervoStatus tervo_read_ryvel_sb_reg(TervoHw* hw, uint32_t reg, uint32_t destination,
                                    uint32_t* value);
TervoStatus tervo_write_ryvel_sb_reg(TervoHw* hw, uint32_t reg, uint32_t destination,
                                     uint32_t value);
// Goes through the slot and so works on generations without a bypass controller too, where it
// gives TERVO_NOT_IMPLEMENTED. tervo_bypass_rw_generic further down is the implementation that the
// rows put into the slot.
TervoStatus tervo_bypass_rw(TervoHw* hw, uint32_t command, uint32_t* status);
// The slot's answer as a byte; 0xFF (true) when the slot is empty.
uint8_t tervo_bypass_valid_rd(TervoHw* hw, uint32_t sent, uint32_t received);
TervoStatus tervo_bypass_set(TervoHw* hw, uint32_t command, uint32_t mask, uint32_t value);
TervoStatus tervo_bypass_rd_eep(TervoHw* hw, uint32_t address, uint8_t* value);
TervoStatus tervo_read_analog_reg8(TervoHw* hw, uint32_t reg, uint8_t* value);
TervoStatus tervo_write_analog_reg8(TervoHw* hw, uint32_t reg, uint8_t value);
TervoStatus tervo_init_uta_tables(TervoHw* hw);
TervoStatus tervo_enable_rx_dma(TervoHw* hw, uint32_t rxctrl);
TervoStatus tervo_disable_sec_rx_path(TervoHw* hw);
TervoStatus tervo_enable_sec_rx_path(TervoHw* hw);
// Each successful acquire needs one release with the same mask, on error paths as well, or the
// firmware and the other port wait in vain. After a failed acquire there is nothing to release.
// Use this pair in common code and not tervo_acquire_swfw_sync, which looks similar but is one
// particular implementation and passes by the version a later generation needs.
TervoStatus tervo_acquire_swfw_semaphore(TervoHw* hw, uint32_t mask);
void tervo_release_swfw_semaphore(TervoHw* hw, uint32_t mask);
void tervo_init_swfw_semaphore(TervoHw* hw);
void tervo_disable_tx_laser(TervoHw* hw);
void tervo_enable_tx_laser(TervoHw* hw);
void tervo_flap_tx_laser(TervoHw* hw);
void tervo_set_rate_select_speed(TervoHw* hw, uint32_t speed);
void tervo_dcb_get_rtrup2tc(TervoHw* hw, uint8_t* map);
void tervo_set_source_address_pruning(TervoHw* hw, bool enable, uint32_t pool);
void tervo_set_ethertype_anti_spoofing(TervoHw* hw, bool enable, uint32_t vf);
void tervo_disable_mdd(TervoHw* hw);
void tervo_enable_mdd(TervoHw* hw);
void tervo_mdd_event(TervoHw* hw, uint32_t* vfBitmap);
void tervo_restore_mdd_vf(TervoHw* hw, uint32_t vf);
// Belongs together with tervo_enable_rx: the disabling side notes in mac.rx_was_enabled whether
// receive was on, so receive that was already off is not switched on by the pair. Calling the
// disable twice in a row can overwrite that note with "off".
void tervo_disable_rx(TervoHw* hw);
void tervo_enable_rx(TervoHw* hw);

TervoStatus tervo_identify_phy(TervoHw* hw);
TervoStatus tervo_reset_phy(TervoHw* hw);
TervoStatus tervo_read_phy_reg(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value);
// The value has 32 bits here but only 16 in the write_reg slot, so the upper half cannot arrive:
// 0x12345 reaches the PHY as 0x2345. The device argument is the MDIO device number, for example
// TERVO_MDIO_AUTO_NEG_DEV.
TervoStatus tervo_write_phy_reg(TervoHw* hw, uint32_t reg, uint32_t device, uint32_t value);
TervoStatus tervo_setup_phy_link(TervoHw* hw);
TervoStatus tervo_setup_internal_phy(TervoHw* hw);
TervoStatus tervo_check_phy_link(TervoHw* hw, uint32_t* speed, bool* linkUp);
TervoStatus tervo_setup_phy_link_speed(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_get_phy_firmware_version(TervoHw* hw, uint16_t* version);
TervoStatus tervo_set_phy_power(TervoHw* hw, bool on);
TervoStatus tervo_enter_lplu(TervoHw* hw);
TervoStatus tervo_handle_lasi(TervoHw* hw);
TervoStatus tervo_read_i2c_byte(TervoHw* hw, uint8_t offset, uint8_t address, uint8_t* data);
TervoStatus tervo_write_i2c_byte(TervoHw* hw, uint8_t offset, uint8_t address, uint8_t data);
// For callers that already hold the semaphore of the bus, such as a sequence of several transfers
// that must not be broken up. Without the semaphore the transfer can collide with the firmware or
// the other port; with the locking form inside a held semaphore, the code would wait for itself.
TervoStatus tervo_read_i2c_byte_unlocked(TervoHw* hw, uint8_t offset, uint8_t address,
                                         uint8_t* data);
TervoStatus tervo_write_i2c_byte_unlocked(TervoHw* hw, uint8_t offset, uint8_t address,
                                          uint8_t data);
TervoStatus tervo_read_i2c_eeprom(TervoHw* hw, uint8_t offset, uint8_t* data);
TervoStatus tervo_write_i2c_eeprom(TervoHw* hw, uint8_t offset, uint8_t data);

// The argument order is address, then register, while the I2C byte functions above take the offset
// first and the address second. The compiler accepts swapped integers, so check the order when
// changing from one to the other.
TervoStatus tervo_read_link(TervoHw* hw, uint8_t address, uint16_t reg, uint16_t* value);
TervoStatus tervo_read_link_unlocked(TervoHw* hw, uint8_t address, uint16_t reg, uint16_t* value);
TervoStatus tervo_write_link(TervoHw* hw, uint8_t address, uint16_t reg, uint16_t value);
TervoStatus tervo_write_link_unlocked(TervoHw* hw, uint8_t address, uint16_t reg, uint16_t value);

TervoStatus tervo_init_eeprom_params(TervoHw* hw);
TervoStatus tervo_read_eeprom(TervoHw* hw, uint16_t offset, uint16_t* data);
// offset and words count 16-bit words, not bytes: word 0x38 is at byte 0x70. data needs room for
// words entries. A block read is also one unit for the lock, where single reads in a loop could be
// mixed with a change made in between.
TervoStatus tervo_read_eeprom_buffer(TervoHw* hw, uint16_t offset, uint16_t words, uint16_t* data);
TervoStatus tervo_write_eeprom(TervoHw* hw, uint16_t offset, uint16_t data);
TervoStatus tervo_write_eeprom_buffer(TervoHw* hw, uint16_t offset, uint16_t words, uint16_t* data);
TervoStatus tervo_validate_eeprom_checksum(TervoHw* hw, uint16_t* checksum);
TervoStatus tervo_update_eeprom_checksum(TervoHw* hw);
TervoStatus tervo_get_protected_block_size(TervoHw* hw, TervoProtectedBlock* row, uint16_t* image,
                                           uint32_t imageWords);
// First of three steps: it hands out rows and their number, the caller then gives each row a
// buffer, and tervo_read_protected_blocks and tervo_write_protected_blocks carry the contents out
// of and back into an image or the EEPROM. count is a pointer here because the call changes it;
// the other two take the resulting number.
TervoStatus tervo_get_protected_blocks(TervoHw* hw, TervoProtectedBlock* rows, uint16_t* count,
                                       uint32_t kindMask, uint16_t* image, uint32_t imageWords);
TervoStatus tervo_read_protected_blocks(TervoHw* hw, TervoProtectedBlock* rows, uint16_t count,
                                        uint16_t* image, uint32_t imageWords);
TervoStatus tervo_write_protected_blocks(TervoHw* hw, TervoProtectedBlock* rows, uint16_t count,
                                         uint16_t* image, uint32_t imageWords);

uint32_t tervo_get_num_of_tx_queues(TervoHw* hw);
uint32_t tervo_get_num_of_rx_queues(TervoHw* hw);
uint32_t tervo_get_num_rx_addrs(TervoHw* hw);
TervoStatus tervo_read_pba_num(TervoHw* hw, uint32_t* number);
// size is the room in text in bytes. A text that does not fit is answered with TERVO_ERR_NO_SPACE,
// in which case text must not be printed.
TervoStatus tervo_read_pba_string(TervoHw* hw, uint8_t* text, uint32_t size);

// Set-ups of the generations.
TervoStatus tervo_init_ops_generic(TervoHw* hw);
// The generic set-ups have to run before the rows of a generation, since later rows overwrite
// earlier ones. Applied afterwards, they would put the generic functions back into slots that the
// generation had replaced or emptied.
TervoStatus tervo_init_phy_ops_generic(TervoHw* hw);
TervoStatus tervo_init_ops_ta01(TervoHw* hw);
TervoStatus tervo_init_phy_ops_ta01(TervoHw* hw);
TervoStatus tervo_init_ops_ta02(TervoHw* hw);
TervoStatus tervo_init_phy_ops_ta02(TervoHw* hw);
void tervo_init_mac_link_ops_ta02(TervoHw* hw);
TervoStatus tervo_init_ops_Ta04(TervoHw* hw);
TervoStatus tervo_init_ops_Ta05(TervoHw* hw);
TervoStatus tervo_init_ops_Ta06(TervoHw* hw);
// The endings _x and _a are the variants that the list of MAC types gives as TERVO_MAC_TA06 and
// TERVO_MAC_TA07. The set-up without an ending holds what the two have in common, so a slot that
// differs belongs into one of these two and a change there affects only that variant.
TervoStatus tervo_init_ops_Ta06_x(TervoHw* hw);
TervoStatus tervo_init_ops_Ta06_a(TervoHw* hw);
TervoStatus tervo_init_phy_ops_Ta06(TervoHw* hw);
void tervo_init_mac_link_ops_Ta06(TervoHw* hw);
TervoStatus tervo_init_ops_vf(TervoHw* hw);
void tervo_init_mbx_params_pf(TervoHw* hw);

/* ------------------------------------------------------------------------ */
/* PF/VF mailbox (-100 for every failure)                                   */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_read_mbx(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id);
// size counts 32-bit words, so a message of 3 words is 12 bytes, and message has to hold at least
// that many. It may not exceed hw->mbx.size.
TervoStatus tervo_write_mbx(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id);
TervoStatus tervo_check_for_msg(TervoHw* hw, uint16_t id);
TervoStatus tervo_check_for_ack(TervoHw* hw, uint16_t id);
TervoStatus tervo_check_for_rst(TervoHw* hw, uint16_t id);
// A single look is tervo_check_for_msg; this repeats it within the limits in hw->mbx (timeout and
// udelay). It can block the caller for their product, so it does not belong in a path that must
// not wait.
TervoStatus tervo_poll_for_msg(TervoHw* hw, uint16_t id);
TervoStatus tervo_poll_for_ack(TervoHw* hw, uint16_t id);
// The posted forms join the transfer with the wait: reading waits for a message first and then
// takes it, writing sends first and then waits for the acknowledgement. An error from the write
// can therefore mean that the message was sent but not acknowledged, so the other end may still
// act on it.
TervoStatus tervo_read_posted_mbx(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id);
TervoStatus tervo_write_posted_mbx(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id);
void tervo_init_mbx_ops_generic(TervoHw* hw);
TervoStatus tervo_check_for_bit_pf(TervoHw* hw, uint32_t mask, int32_t index);
TervoStatus tervo_check_for_msg_pf(TervoHw* hw, uint16_t vf);
TervoStatus tervo_check_for_ack_pf(TervoHw* hw, uint16_t vf);
TervoStatus tervo_check_for_rst_pf(TervoHw* hw, uint16_t vf);
// The buffer is shared by both ends, so it has to be claimed before it is written or read. On an
// error the buffer belongs to the other end, and touching it would damage a message in transit.
TervoStatus tervo_obtain_mbx_lock_pf(TervoHw* hw, uint16_t vf);
TervoStatus tervo_write_mbx_pf(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t vf);
TervoStatus tervo_read_mbx_pf(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t vf);
uint32_t tervo_read_v2p_mailbox(TervoHw* hw);
TervoStatus tervo_check_for_bit_vf(TervoHw* hw, uint32_t mask);
// id is there to fit the slot's signature. On this end there is only one partner, the PF, so it
// selects nothing.
TervoStatus tervo_check_for_msg_vf(TervoHw* hw, uint16_t id);
TervoStatus tervo_check_for_ack_vf(TervoHw* hw, uint16_t id);
TervoStatus tervo_check_for_rst_vf(TervoHw* hw, uint16_t id);
TervoStatus tervo_obtain_mbx_lock_vf(TervoHw* hw);
TervoStatus tervo_write_mbx_vf(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id);
TervoStatus tervo_read_mbx_vf(TervoHw* hw, uint32_t* message, uint16_t size, uint16_t id);
void tervo_init_mbx_params_vf(TervoHw* hw);

/* ------------------------------------------------------------------------ */
/* Virtual-function hardware code                                           */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_reset_hw_vf(TervoHw* hw);
TervoStatus tervo_start_hw_vf(TervoHw* hw);
TervoStatus tervo_init_hw_vf(TervoHw* hw);
TervoStatus tervo_stop_adapter_vf(TervoHw* hw);
TervoStatus tervo_get_mac_addr_vf(TervoHw* hw, uint8_t* address);
TervoStatus tervo_setup_mac_link_vf(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_check_mac_link_vf(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait);
TervoStatus tervo_set_rar_vf(TervoHw* hw, uint32_t index, uint8_t* address, uint32_t pool,
                             uint32_t enable);
TervoStatus tervovf_set_uc_addr_vf(TervoHw* hw, uint32_t index, uint8_t* address);
TervoStatus tervo_update_mc_addr_list_vf(TervoHw* hw, uint8_t* list, uint32_t count,
                                         TervoAddressIterator next, bool clear);
TervoStatus tervo_set_vfta_vf(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on, bool bypass);
TervoStatus tervovf_rlpml_set_vf(TervoHw* hw, uint16_t maximum);
TervoStatus tervovf_negotiate_api_version(TervoHw* hw, uint32_t version);
// One size serves both buffers: message holds what is sent and reply takes the answer, so reply
// too needs room for size words of 32 bits even if a shorter answer is expected.
TervoStatus tervovf_write_msg_read_ack(TervoHw* hw, uint32_t* message, uint32_t* reply,
                                       uint16_t size);
TervoStatus tervovf_update_xcast_mode(TervoHw* hw, int32_t mode);
TervoStatus tervovf_get_queues(TervoHw* hw, uint32_t* tcs, uint32_t* defaultTc);
// The queue counts of a VF are its own, separate from mac.max_tx_queues of a physical function,
// hence a function beside tervo_get_num_of_tx_queues.
uint32_t tervo_get_num_of_tx_queues_vf(TervoHw* hw);
uint32_t tervo_get_num_of_rx_queues_vf(TervoHw* hw);
// The PF register behind a VF register offset of VF index n (offsets the
// map does not know pass unchanged).
uint32_t tervo_virt_get_mac_register_offset(uint32_t offset, uint32_t vfIndex);

// Rows that the files of the ta01 generation, the virtual functions, the
// bypass controller and the PF mailbox keep beside their functions (the ta01
// generation's own slots, the VF operations, the bypass and mailbox slots of
// the physical functions); the generations' set-ups apply them in turn.
struct TervoOpsRowList {
  // The pointer travels with its count because an array defined in another file has no visible
  // length here, so TERVO_APPLY cannot measure it. The list does not own the rows; they have to
  // stay in place as long as it is used.
  const TervoOpsRow* Rows;
  size_t Count;
};
extern const TervoOpsRowList Global_TervoTa01Rows;
// Separate from the MAC rows because the PHY set-up of ta01 runs as a step of its own, at which
// more is known about the PHY; conditions in these rows can ask for it.
extern const TervoOpsRowList Global_TervoTa01PhyRows;  // tervo_init_phy_ops_ta01
extern const TervoOpsRowList Global_TervoVfRows;
extern const TervoOpsRowList Global_TervoBypassRows;
// The bypass controller's exchange and commands (ta02, ta04).
TervoStatus tervo_bypass_rw_generic(TervoHw* hw, uint32_t command, uint32_t* status);
bool tervo_bypass_valid_rd_generic(uint32_t sent, uint32_t received);
TervoStatus tervo_bypass_set_generic(TervoHw* hw, uint32_t command, uint32_t mask, uint32_t value);
TervoStatus tervo_bypass_rd_eep_generic(TervoHw* hw, uint32_t address, uint8_t* value);
extern const TervoOpsRowList Global_TervoMbxPfRows;
// The order of lists counts just like the order of rows: what is applied last wins. The set-up of
// a VF, for example, needs its own rows after the generic ones.
void tervo_apply_ops_list(TervoHw* hw, const TervoOpsRowList& list);

// The media type as the generation's get_media_type operation reports it
// now (the set-ups decide before the start stores it).
uint32_t tervo_media_type_now(TervoHw* hw);

/* ------------------------------------------------------------------------ */
/* Generic MAC operations                                                   */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_init_hw_generic(TervoHw* hw);
// The functions ending in _generic are values for the slots and not the way in for callers.
// Calling one directly skips whatever a generation put in its place; use the API function without
// the ending, unless a generation's own version deliberately builds on the generic one.
TervoStatus tervo_start_hw_generic(TervoHw* hw);
TervoStatus tervo_start_hw_gen2(TervoHw* hw);
TervoStatus tervo_stop_adapter_generic(TervoHw* hw);
TervoStatus tervo_get_bus_info_generic(TervoHw* hw);
// linkStatus is the PCI Express link status word, in which bits 3 to 0 give the speed and bits 9
// to 4 the width. 0x0082 is speed code 2 (5 GT/s) on 8 lanes.
void tervo_set_pci_config_data_generic(TervoHw* hw, uint16_t linkStatus);
void tervo_set_lan_id_multi_port_pcie(TervoHw* hw);
// TERVO_ERR_MASTER_REQUESTS_PENDING is the answer that matters: the controller still has transfers
// under way, so memory it was given must not be freed or used again on the strength of this call.
TervoStatus tervo_disable_pcie_master(TervoHw* hw);
uint32_t tervo_pcie_timeout_poll(TervoHw* hw);
void tervo_clear_tx_pending(TervoHw* hw);
TervoStatus tervo_clear_hw_cntrs_generic(TervoHw* hw);
void tervo_enable_relaxed_ordering_gen2(TervoHw* hw);
void tervo_set_rxpba_generic(TervoHw* hw, int bufferCount, uint32_t headroom, int strategy);
bool tervo_mng_present(TervoHw* hw);
bool tervo_mng_enabled(TervoHw* hw);
TervoStatus tervo_set_fw_drv_ver_generic(TervoHw* hw, uint8_t major, uint8_t minor, uint8_t build,
                                         uint8_t sub, uint16_t length, const char* text);
TervoStatus tervo_get_device_caps_generic(TervoHw* hw, uint16_t* capabilities);
uint16_t tervo_get_pcie_msix_count_generic(TervoHw* hw);
void tervo_enable_rx_generic(TervoHw* hw);
void tervo_disable_rx_generic(TervoHw* hw);
TervoStatus tervo_enable_rx_dma_generic(TervoHw* hw, uint32_t rxctrl);
TervoStatus tervo_disable_sec_rx_path_generic(TervoHw* hw);
TervoStatus tervo_enable_sec_rx_path_generic(TervoHw* hw);
void tervo_dcb_get_rtrup2tc_generic(TervoHw* hw, uint8_t* map);
// read and write are two halves of one change. The read reports through locked whether it left a
// lock held, and the write has to be given that same flag, so that it can release the lock.
// Returning between the two without the write would keep a taken lock for good.
TervoStatus prot_autoc_read_generic(TervoHw* hw, bool* locked, uint32_t* value);
TervoStatus prot_autoc_write_generic(TervoHw* hw, uint32_t value, bool locked);

/* ------------------------------------------------------------------------ */
/* Receive addresses, filter tables and flow control                        */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_get_mac_addr_generic(TervoHw* hw, uint8_t* address);
TervoStatus tervo_validate_mac_addr(uint8_t* address);
TervoStatus tervo_set_rar_generic(TervoHw* hw, uint32_t index, uint8_t* address, uint32_t pool,
                                  uint32_t enable);
TervoStatus tervo_clear_rar_generic(TervoHw* hw, uint32_t index);
TervoStatus tervo_init_rx_addrs_generic(TervoHw* hw);
void tervo_add_uc_addr(TervoHw* hw, uint8_t* address, uint32_t pool);
TervoStatus tervo_update_uc_addr_list_generic(TervoHw* hw, uint8_t* list, uint32_t count,
                                              TervoAddressIterator next);
int32_t tervo_insert_mac_addr_generic(TervoHw* hw, uint8_t* address, uint32_t pool);
TervoStatus tervo_set_tornu_generic(TervoHw* hw, uint32_t index, uint32_t pool);
TervoStatus tervo_clear_tornu_generic(TervoHw* hw, uint32_t index, uint32_t pool);
TervoStatus tervo_set_tornu_san_mac_generic(TervoHw* hw, uint32_t pool);
uint32_t tervo_mta_vector(TervoHw* hw, uint8_t* address);
void tervo_set_mta(TervoHw* hw, uint8_t* address);
TervoStatus tervo_update_mc_addr_list_generic(TervoHw* hw, uint8_t* list, uint32_t count,
                                              TervoAddressIterator next, bool clear);
TervoStatus tervo_enable_mc_generic(TervoHw* hw);
TervoStatus tervo_disable_mc_generic(TervoHw* hw);
TervoStatus tervo_clear_vfta_generic(TervoHw* hw);
TervoStatus tervo_set_vfta_generic(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on, bool bypass);
TervoStatus tervo_set_vlvf_generic(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on,
                                   uint32_t* vftaDelta, uint32_t vfta, bool bypass);
// Gives a slot number and not a status; a negative result is the error, such as TERVO_ERR_NO_SPACE
// when the VLAN has no slot and none is free.
int32_t tervo_find_vlvf_slot(TervoHw* hw, uint32_t vlan, bool bypass);
TervoStatus tervo_init_uta_tables_generic(TervoHw* hw);
void tervo_set_mac_anti_spoofing(TervoHw* hw, bool enable, int function);
void tervo_set_vlan_anti_spoofing(TervoHw* hw, bool enable, int function);
TervoStatus tervo_get_san_mac_addr_offset(TervoHw* hw, uint16_t* offset);
TervoStatus tervo_get_san_mac_addr_generic(TervoHw* hw, uint8_t* address);
TervoStatus tervo_set_san_mac_addr_generic(TervoHw* hw, uint8_t* address);
TervoStatus tervo_fc_enable_generic(TervoHw* hw);
TervoStatus tervo_setup_fc_generic(TervoHw* hw);
// Called without a status: the outcome is left in hw->fc, where fc_was_autonegged tells whether
// current_mode comes from a negotiation. The three functions below are its cases for fiber,
// backplane and copper.
void tervo_fc_autoneg(TervoHw* hw);
TervoStatus tervo_fc_autoneg_fiber(TervoHw* hw);
TervoStatus tervo_fc_autoneg_backplane(TervoHw* hw);
TervoStatus tervo_fc_autoneg_copper(TervoHw* hw);
// The media keep their pause bits at different places, so the callers pass masks along with the
// two words. For a gigabit fiber page, IEEE 802.3 puts symmetric pause in bit 7 and asymmetric in
// bit 8; for copper they are bits 10 and 11. By that standard, both sides with the symmetric bit
// agree on pause in both directions, and an asymmetric bit alone can at most give one direction.
TervoStatus tervo_negotiate_fc(TervoHw* hw, uint32_t local, uint32_t partner, uint32_t localSym,
                               uint32_t localAsym, uint32_t partnerSym, uint32_t partnerAsym);
bool tervo_device_supports_autoneg_fc(TervoHw* hw);

/* ------------------------------------------------------------------------ */
/* EEPROM engine                                                            */
/* ------------------------------------------------------------------------ */

// One row of a generation's protected-block table.
struct TervoProtectedBlock {
  // What this word means depends on pointer. With pointer clear it is the start of the block; with
  // it set, the EEPROM word at this place holds the start and offset is added. If word is 0x10,
  // EEPROM word 0x10 holds 0x400 and offset is 2, the block begins at word 0x402.
  uint32_t word;  // block start, or the pointer word
  // One bit, so that a caller can ask for several categories with a mask: a row is wanted when
  // kind & kindMask is not zero. A row with kind 0 would never be handed out.
  uint32_t kind;  // one category bit
  uint8_t pointer;
  uint32_t offset;  // inside the pointed block
  // In 16-bit words, so the buffer needs twice as many bytes. For a row with 0 the length is
  // stored with the block or depends on it; ask tervo_get_protected_block_size before allocating.
  uint32_t size;    // words; 0: computed
  uint16_t keep_mask;
  uint16_t* buffer;  // the caller's storage for the saved contents
};
// Holds for 8-byte pointers: the fields up to keep_mask end at byte 22, two bytes of padding
// follow, and buffer takes bytes 24 to 31. With 4-byte pointers the size would be 28 and the build
// would stop here.
static_assert(sizeof(TervoProtectedBlock) == 32, "a protected-block row is 32 bytes");

// Words 0x15 and 0x16 and the PBA block of the raw PBA functions.
struct TervoPbaRecord {
  uint16_t word[2];
  // Since the length counts itself, a block with block[0] equal to 6 carries 5 words of content,
  // and a length of 0 cannot be a valid block. The storage belongs to the caller.
  uint16_t* block;  // block[0]: the block's length, itself included
};

// What tervo_get_nvm_version fills.
struct TervoNvmVersion {
  uint32_t etk_id;
  uint8_t nvm_major;
  uint16_t nvm_minor;
  uint8_t nvm_id;
  // Tells whether the three oem_ fields mean anything. Zeros are possible version numbers, so
  // without this flag a missing version could not be told from 0.0.0; or_valid does the same for
  // the or_ fields.
  bool oem_valid;
  uint8_t oem_major;
  uint8_t oem_minor;
  uint16_t oem_release;
  bool or_valid;
  uint8_t or_major;
  uint16_t or_build;
  uint8_t or_patch;
  uint8_t image_major;  // word 0x19
  uint16_t image_minor;
  uint8_t image_id;
  uint8_t word29_high;
  uint8_t word29_low;
  uint16_t word2a;
  uint8_t phy_fw_major;
  uint8_t phy_fw_minor;
};

// The first four bits are the wires of the serial EEPROM (clock, select, data in and data out),
// driven one at a time by the bit-bang functions. They may be used only between a request with
// TERVO_EEC_REQ that was answered by TERVO_EEC_GNT and the moment the request is taken back.
#define TERVO_EEC_SK 0x00000001
#define TERVO_EEC_CS 0x00000002
#define TERVO_EEC_DI 0x00000004
#define TERVO_EEC_DO 0x00000008
#define TERVO_EEC_REQ 0x00000040
#define TERVO_EEC_GNT 0x00000080
#define TERVO_EEC_PRES 0x00000100
#define TERVO_EEC_ADDR_SIZE 0x00000400
#define TERVO_EEC_SIZE_SHIFT 11
// Bits 14 to 11, read as (eec & mask) >> TERVO_EEC_SIZE_SHIFT: 0x3000 in the field is code 6. The
// result is a size code from 0 to 15 and not a number of words.
#define TERVO_EEC_SIZE_MASK 0x00007800
#define TERVO_EEC_FLUP 0x00800000
#define TERVO_EEC_SEC1VAL 0x02000000
#define TERVO_EEC_FLUDONE 0x04000000

TervoStatus tervo_init_eeprom_params_generic(TervoHw* hw);
TervoStatus tervo_read_eeprom_bit_bang_generic(TervoHw* hw, uint16_t offset, uint16_t* data);
TervoStatus tervo_read_eeprom_buffer_bit_bang_generic(TervoHw* hw, uint16_t offset, uint16_t words,
                                                      uint16_t* data);
TervoStatus tervo_write_eeprom_generic(TervoHw* hw, uint16_t offset, uint16_t data);
TervoStatus tervo_write_eeprom_buffer_bit_bang_generic(TervoHw* hw, uint16_t offset, uint16_t words,
                                                       uint16_t* data);
// The page size matters for writing: a serial EEPROM wraps around inside its page when a write
// runs past the end and overwrites the page's beginning. A long write has to be cut at the page
// borders, which needs this size.
TervoStatus tervo_detect_eeprom_page_size_generic(TervoHw* hw, uint16_t offset);
TervoStatus tervo_read_eerd_generic(TervoHw* hw, uint16_t offset, uint16_t* data);
TervoStatus tervo_read_eerd_buffer_generic(TervoHw* hw, uint16_t offset, uint16_t words,
                                           uint16_t* data);
TervoStatus tervo_write_eewr_generic(TervoHw* hw, uint16_t offset, uint16_t data);
TervoStatus tervo_write_eewr_buffer_generic(TervoHw* hw, uint16_t offset, uint16_t words,
                                            uint16_t* data);
// which selects the register to watch, since reads and writes finish in different ones (TERVO_EERD
// and TERVO_EEWR). Watching the wrong one can report an old operation as the end of the new one.
TervoStatus tervo_poll_eerd_eewr_done(TervoHw* hw, uint32_t which);
TervoStatus tervo_get_eeprom_semaphore(TervoHw* hw);
void tervo_release_eeprom_semaphore(TervoHw* hw);
// One implementation for the acquire_swfw_sync slot; the later generations have their own below,
// ending in _Ta04, _Ta06 and _Ta07. Code shared by the generations goes through
// tervo_acquire_swfw_semaphore.
TervoStatus tervo_acquire_swfw_sync(TervoHw* hw, uint32_t mask);
void tervo_release_swfw_sync(TervoHw* hw, uint32_t mask);
TervoStatus tervo_acquire_eeprom(TervoHw* hw);
void tervo_release_eeprom(TervoHw* hw);
TervoStatus tervo_ready_eeprom(TervoHw* hw);
void tervo_standby_eeprom(TervoHw* hw);
// count is the number of bits to send and can be at most 16, the width of data. The serial EEPROM
// protocol sends the highest of them first, so an 8-bit command is passed with its bits at the low
// end and a count of 8.
void tervo_shift_out_eeprom_bits(TervoHw* hw, uint16_t data, uint16_t count);
uint16_t tervo_shift_in_eeprom_bits(TervoHw* hw, uint16_t count);
// The register value travels by pointer through a whole transfer, so that raising the clock keeps
// the data and select lines as the caller last set them. After raising, the caller's copy has the
// clock bit set; pair it with the lowering call.
void tervo_raise_eeprom_clk(TervoHw* hw, uint32_t* eec);
void tervo_lower_eeprom_clk(TervoHw* hw, uint32_t* eec);
TervoStatus tervo_read_eeprom_buffer_bit_bang(TervoHw* hw, uint16_t offset, uint16_t words,
                                              uint16_t* data);
TervoStatus tervo_write_eeprom_buffer_bit_bang(TervoHw* hw, uint16_t offset, uint16_t words,
                                               uint16_t* data);
// Returns a value in int32_t so that a 16-bit checksum and a negative error fit in one result.
// Check for a negative number before cutting it down to 16 bits, or an error turns into a
// plausible checksum.
int32_t tervo_calc_eeprom_checksum_generic(TervoHw* hw);
TervoStatus tervo_validate_eeprom_checksum_generic(TervoHw* hw, uint16_t* checksum);
TervoStatus tervo_update_eeprom_checksum_generic(TervoHw* hw);
TervoStatus tervo_read_pba_num_generic(TervoHw* hw, uint32_t* number);
TervoStatus tervo_read_pba_string_generic(TervoHw* hw, uint8_t* text, uint32_t size);
TervoStatus tervo_get_pba_block_size(TervoHw* hw, uint16_t* image, uint32_t imageWords,
                                     uint16_t* size);
// maximumBlockSize bounds what is copied into pba->block, counted in words. It is needed because
// the length of the block comes from the EEPROM or image itself and can say anything.
TervoStatus tervo_read_pba_raw(TervoHw* hw, uint16_t* image, uint32_t imageWords,
                               uint16_t maximumBlockSize, TervoPbaRecord* pba);
TervoStatus tervo_write_pba_raw(TervoHw* hw, uint16_t* image, uint32_t imageWords,
                                TervoPbaRecord* pba);
void tervo_get_orom_version(TervoHw* hw, TervoNvmVersion* version);
void tervo_get_oem_prod_version(TervoHw* hw, TervoNvmVersion* version);
void tervo_get_etk_id(TervoHw* hw, TervoNvmVersion* version);
void tervo_get_nvm_version(TervoHw* hw, TervoNvmVersion* version);
TervoStatus tervo_get_fcoe_boot_status_generic(TervoHw* hw, uint16_t* status);
TervoStatus tervo_get_wwn_prefix_generic(TervoHw* hw, uint16_t* nodePrefix, uint16_t* portPrefix);
TervoStatus tervo_get_protected_block_size_generic(TervoHw* hw, TervoProtectedBlock* row,
                                                   uint16_t* image, uint32_t imageWords);
// The common part of the generations' versions: each passes its own table and row count, and the
// rows whose kind is in kindMask are handed out. out receives copies, so the buffers a caller
// attaches do not touch the generation's table.
TervoStatus tervo_get_protected_blocks_from_table(TervoHw* hw, TervoProtectedBlock* table,
                                                  uint16_t rows, TervoProtectedBlock* out,
                                                  uint16_t* count, uint32_t kindMask,
                                                  uint16_t* image, uint32_t imageWords);
// Two answers: the status says whether the row is in order, skip whether there is anything to do
// for it. A row can be valid and still have to be skipped, so look at skip before reading or
// writing the block.
TervoStatus tervo_validate_protected_block(TervoHw* hw, TervoProtectedBlock* row, uint16_t* image,
                                           uint32_t imageWords, bool* skip);
TervoStatus tervo_read_eeprom_protected_block_generic(TervoHw* hw, TervoProtectedBlock* row,
                                                      uint16_t* image, uint32_t imageWords);
TervoStatus tervo_write_eeprom_protected_block_generic(TervoHw* hw, TervoProtectedBlock* row,
                                                       uint16_t* image, uint32_t imageWords);
TervoStatus tervo_read_protected_blocks_generic(TervoHw* hw, TervoProtectedBlock* rows,
                                                uint16_t count, uint16_t* image,
                                                uint32_t imageWords);
TervoStatus tervo_write_protected_blocks_generic(TervoHw* hw, TervoProtectedBlock* rows,
                                                 uint16_t count, uint16_t* image,
                                                 uint32_t imageWords);

/* ------------------------------------------------------------------------ */
/* Host interface, thermal sensor, LEDs and link                            */
/* ------------------------------------------------------------------------ */

#define TERVO_HICR_EN 0x01
#define TERVO_HICR_C 0x02
#define TERVO_HICR_SV 0x04
#define TERVO_HI_COMMAND_TIMEOUT 500

uint8_t tervo_calculate_checksum(uint8_t* buffer, uint32_t length);
// Leaves the semaphore to the caller, who has to hold it for the whole exchange;
// tervo_host_interface_command is the form that takes it itself. length and the RAM behind the
// interface are bounded by TERVO_HI_MAX_BLOCK_BYTES.
TervoStatus tervo_hic_unlocked(TervoHw* hw, uint32_t* buffer, uint32_t length, uint32_t timeout);
// The buffer works both ways: with returnData set, the reply replaces the command in it, so it has
// to be large enough for the longer of the two and the command cannot be sent again from it
// without being built anew.
TervoStatus tervo_host_interface_command(TervoHw* hw, uint32_t* buffer, uint32_t length,
                                         uint32_t timeout, bool returnData);
TervoStatus tervo_get_hi_status(TervoHw* hw, uint8_t* status);
TervoStatus tervo_get_thermal_sensor_data_generic(TervoHw* hw);
TervoStatus tervo_init_thermal_sensor_thresh_generic(TervoHw* hw);
TervoStatus tervo_led_on_generic(TervoHw* hw, uint32_t index);
TervoStatus tervo_led_off_generic(TervoHw* hw, uint32_t index);
TervoStatus tervo_blink_led_start_generic(TervoHw* hw, uint32_t index);
TervoStatus tervo_blink_led_stop_generic(TervoHw* hw, uint32_t index);
TervoStatus tervo_init_led_link_act_generic(TervoHw* hw);
TervoStatus tervo_check_mac_link_generic(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait);
TervoStatus tervo_setup_mac_link_multispeed_fiber(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
void tervo_set_soft_rate_select_speed(TervoHw* hw, uint32_t speed);
// Four entries, one more than TERVO_MAX_SENSORS, so an index into this table or the next is not an
// index into the record's sensor array.
extern const uint8_t tervo_emc_temp_data[4];
extern const uint8_t tervo_emc_therm_limit[4];

/* ------------------------------------------------------------------------ */
/* PHY access and copper PHYs                                               */
/* ------------------------------------------------------------------------ */

#define TERVO_MDIO_PMA_PMD_DEV 1
// Device numbers of MDIO clause 45, passed as the device argument of the PHY register functions.
// The same register number means something else in each device: register 0 of device 1 and
// register 0 of device 7 are two registers.
#define TERVO_MDIO_PHY_XS_DEV 4
#define TERVO_MDIO_AUTO_NEG_DEV 7
#define TERVO_MDIO_VENDOR_DEV 30

TervoStatus tervo_identify_phy_generic(TervoHw* hw);
TervoStatus tervo_get_phy_id(TervoHw* hw);
uint32_t tervo_get_phy_type_from_id(uint32_t phyId);
// MDIO addresses have five bits, so a search runs from 0 to 31. Addresses without a PHY read as
// all ones because nothing drives the line, which is why an id has to be checked before an address
// is accepted.
bool tervo_validate_phy_addr(TervoHw* hw, uint32_t address);
bool tervo_probe_phy(TervoHw* hw, uint16_t address);
TervoStatus tervo_read_phy_reg_mdi(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value);
TervoStatus tervo_write_phy_reg_mdi(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value);
TervoStatus tervo_read_phy_reg_generic(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value);
TervoStatus tervo_write_phy_reg_generic(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value);
TervoStatus tervo_reset_phy_generic(TervoHw* hw);
TervoStatus tervo_reset_phy_nl(TervoHw* hw);
bool tervo_check_reset_blocked(TervoHw* hw);
// The speeds come back as a set of TERVO_LINK_SPEED_* bits and not as one speed; more than one bit
// is the normal case for copper.
TervoStatus tervo_get_copper_link_capabilities_generic(TervoHw* hw, uint32_t* speed, bool* autoneg);
TervoStatus tervo_setup_phy_link_generic(TervoHw* hw);
TervoStatus tervo_setup_phy_link_tnx(TervoHw* hw);
TervoStatus tervo_setup_phy_link_speed_generic(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_check_phy_link_tnx(TervoHw* hw, uint32_t* speed, bool* linkUp);
TervoStatus tervo_get_phy_firmware_version_generic(TervoHw* hw, uint16_t* version);
TervoStatus tervo_get_phy_firmware_version_tnx(TervoHw* hw, uint16_t* version);
TervoStatus tervo_tn_check_overtemp(TervoHw* hw);
TervoStatus tervo_set_copper_phy_power(TervoHw* hw, bool on);

/* ------------------------------------------------------------------------ */
/* Bit-banged I2C and pluggable modules                                     */
/* ------------------------------------------------------------------------ */

#define TERVO_I2C_EEPROM_DEV_ADDR 0xA0
// The addresses are in the 8-bit form, with the read/write bit as bit 0: 0xA0 is the 7-bit address
// 0x50 and 0xA2 is 0x51. A read sends 0xA1 for the first. By SFF-8472 the second address carries a
// module's diagnostic data. Do not shift them again.
#define TERVO_I2C_EEPROM_DEV_ADDR2 0xA2
#define TERVO_I2C_THERMAL_SENSOR_ADDR 0xF8
// The maker's own OUI, as its modules carry it.
#define TERVO_OWN_OUI 0x7A1E00u

// Offset first, address second, both bytes, so swapped arguments compile. The combined functions
// below and tervo_read_i2c_phy_ta01 take the address first.
TervoStatus tervo_read_i2c_byte_generic(TervoHw* hw, uint8_t offset, uint8_t address,
                                        uint8_t* data);
TervoStatus tervo_read_i2c_byte_generic_unlocked(TervoHw* hw, uint8_t offset, uint8_t address,
                                                 uint8_t* data);
TervoStatus tervo_write_i2c_byte_generic(TervoHw* hw, uint8_t offset, uint8_t address,
                                         uint8_t data);
TervoStatus tervo_write_i2c_byte_generic_unlocked(TervoHw* hw, uint8_t offset, uint8_t address,
                                                  uint8_t data);
// The common body of the two forms above, which differ only in lock: true takes the bus semaphore
// for the transfer, false relies on the caller holding it. A change in the transfer itself belongs
// here, so that both get it.
TervoStatus tervo_read_i2c_byte_generic_int(TervoHw* hw, uint8_t offset, uint8_t address,
                                            uint8_t* data, bool lock);
TervoStatus tervo_write_i2c_byte_generic_int(TervoHw* hw, uint8_t offset, uint8_t address,
                                             uint8_t data, bool lock);
TervoStatus tervo_read_i2c_combined_generic_int(TervoHw* hw, uint8_t address, uint16_t reg,
                                                uint16_t* value, bool lock);
TervoStatus tervo_write_i2c_combined_generic_int(TervoHw* hw, uint8_t address, uint16_t reg,
                                                 uint16_t value, bool lock);
TervoStatus tervo_read_i2c_eeprom_generic(TervoHw* hw, uint8_t offset, uint8_t* data);
TervoStatus tervo_write_i2c_eeprom_generic(TervoHw* hw, uint8_t offset, uint8_t data);
TervoStatus tervo_read_i2c_sff8472_generic(TervoHw* hw, uint8_t offset, uint8_t* data);
void tervo_i2c_start(TervoHw* hw);
void tervo_i2c_stop(TervoHw* hw);
// For a bus on which a device still holds the data line low, for instance because a transfer was
// cut off in the middle of a byte. Clock pulses let the device finish its byte and let go; without
// this, no start condition can be formed.
void tervo_i2c_bus_clear(TervoHw* hw);
// Sends eight bits, the highest first as I2C wants it, and does not look at the answer.
// tervo_out_i2c_byte_ack adds the ninth clock, in which the device acknowledges; sending without
// that clock puts the two ends out of step.
TervoStatus tervo_clock_out_i2c_byte(TervoHw* hw, uint8_t data);
TervoStatus tervo_clock_in_i2c_byte(TervoHw* hw, uint8_t* data);
TervoStatus tervo_out_i2c_byte_ack(TervoHw* hw, uint8_t data);
TervoStatus tervo_in_i2c_byte_ack(TervoHw* hw, uint8_t* data);
TervoStatus tervo_clock_out_i2c_bit(TervoHw* hw, bool data);
TervoStatus tervo_clock_in_i2c_bit(TervoHw* hw, bool* data);
TervoStatus tervo_get_i2c_ack(TervoHw* hw);
// i2cctl is the caller's copy of the control register, carried from step to step, so raising the
// clock does not disturb the data line. The data may change only while the clock is low; a change
// while it is high is a start or stop condition to the devices.
void tervo_raise_i2c_clk(TervoHw* hw, uint32_t* i2cctl);
void tervo_lower_i2c_clk(TervoHw* hw, uint32_t* i2cctl);
TervoStatus tervo_set_i2c_data(TervoHw* hw, uint32_t* i2cctl, bool data);
bool tervo_get_i2c_data(TervoHw* hw, uint32_t* i2cctl);
// Adds the carry out of the byte back in at the bottom: 0xFF + 0x02 = 0x101 becomes 0x01 + 1 =
// 0x02. A plain byte addition would give 0x01 and a checksum the device refuses.
uint8_t tervo_ones_comp_byte_add(uint8_t a, uint8_t b);
bool tervo_is_sfp_probe(TervoHw* hw, uint8_t offset, uint8_t address);
TervoStatus tervo_identify_module_generic(TervoHw* hw);
TervoStatus tervo_identify_sfp_module_generic(TervoHw* hw);
TervoStatus tervo_identify_qsfp_module_generic(TervoHw* hw);
uint64_t tervo_get_supported_phy_sfp_layer_generic(TervoHw* hw);
// Both offsets are results and hold nothing useful when an error comes back, for example
// TERVO_ERR_SFP_NO_INIT_SEQ_PRESENT for a module type the EEPROM has no sequence for.
TervoStatus tervo_get_sfp_init_sequence_offsets(TervoHw* hw, uint16_t* listOffset,
                                                uint16_t* dataOffset);

/* ------------------------------------------------------------------------ */
/* ta02                                                                     */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_identify_phy_ta02(TervoHw* hw);
uint32_t tervo_get_media_type_ta02(TervoHw* hw);
TervoStatus tervo_get_link_capabilities_ta02(TervoHw* hw, uint32_t* speed, bool* autoneg);
uint64_t tervo_get_supported_physical_layer_ta02(TervoHw* hw);
// Read together with prot_autoc_write_ta02, whose locked argument has to be the flag this one
// handed out. On a failed read neither the value nor the flag may be passed on.
TervoStatus prot_autoc_read_ta02(TervoHw* hw, bool* locked, uint32_t* value);
TervoStatus prot_autoc_write_ta02(TervoHw* hw, uint32_t value, bool locked);
TervoStatus tervo_reset_pipeline_ta02(TervoHw* hw);
TervoStatus tervo_start_mac_link_ta02(TervoHw* hw, bool waitForAutoneg);
TervoStatus tervo_setup_mac_link_ta02(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_setup_mac_link_velmar(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_setup_copper_link_ta02(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
// Fits the set_rate_select_speed slot, as does tervo_set_soft_rate_select_speed; which of them a
// port needs is decided by the row put into the slot.
void tervo_set_hard_rate_select_speed(TervoHw* hw, uint32_t speed);
void tervo_disable_tx_laser_multispeed_fiber(TervoHw* hw);
void tervo_enable_tx_laser_multispeed_fiber(TervoHw* hw);
void tervo_flap_tx_laser_multispeed_fiber(TervoHw* hw);
TervoStatus tervo_setup_sfp_modules_ta02(TervoHw* hw);
TervoStatus tervo_read_i2c_byte_ta02(TervoHw* hw, uint8_t offset, uint8_t address, uint8_t* data);
TervoStatus tervo_write_i2c_byte_ta02(TervoHw* hw, uint8_t offset, uint8_t address, uint8_t data);
TervoStatus tervo_read_analog_reg8_ta02(TervoHw* hw, uint32_t reg, uint8_t* value);
TervoStatus tervo_write_analog_reg8_ta02(TervoHw* hw, uint32_t reg, uint8_t value);
TervoStatus tervo_read_eeprom_ta02(TervoHw* hw, uint16_t offset, uint16_t* data);
TervoStatus tervo_read_eeprom_buffer_ta02(TervoHw* hw, uint16_t offset, uint16_t words,
                                          uint16_t* data);
TervoStatus tervo_get_protected_blocks_ta02(TervoHw* hw, TervoProtectedBlock* rows, uint16_t* count,
                                            uint32_t kindMask, uint16_t* image,
                                            uint32_t imageWords);
TervoStatus tervo_enable_rx_dma_ta02(TervoHw* hw, uint32_t rxctrl);
TervoStatus tervo_start_hw_ta02(TervoHw* hw);
TervoStatus tervo_start_hw_rev_0_ta02(TervoHw* hw);
TervoStatus tervo_reset_hw_ta02(TervoHw* hw);
void tervo_stop_mac_link_on_d3_ta02(TervoHw* hw);
bool tervo_verify_lesm_fw_enabled_ta02(TervoHw* hw);
TervoStatus tervo_verify_fw_version_ta02(TervoHw* hw);
// The length is given as a macro so that other files know it without sizeof. It has to agree with
// the rows in the definition: a row too many stops the build, while a missing one becomes an
// all-zero row, with kind 0.
#define TERVO_TA02_PROTECTED_ROWS 15
extern const TervoProtectedBlock Global_TervoTa02ProtectedBlocks[TERVO_TA02_PROTECTED_ROWS];

/* ------------------------------------------------------------------------ */
/* ta04                                                                     */
/* ------------------------------------------------------------------------ */

uint32_t tervo_get_media_type_Ta04(TervoHw* hw);
uint64_t tervo_get_supported_physical_layer_Ta04(TervoHw* hw);
TervoStatus tervo_setup_mac_link_Ta04(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_get_link_capabilities_Ta04(TervoHw* hw, uint32_t* speed, bool* autoneg);
TervoStatus tervo_init_thermal_sensor_thresh_Ta04(TervoHw* hw);
TervoStatus tervo_get_thermal_sensor_data_Ta04(TervoHw* hw);
TervoStatus tervo_init_eeprom_params_Ta04(TervoHw* hw);
TervoStatus tervo_get_protected_blocks_Ta04(TervoHw* hw, TervoProtectedBlock* rows, uint16_t* count,
                                            uint32_t kindMask, uint16_t* image,
                                            uint32_t imageWords);
TervoStatus tervo_blink_led_start_Ta04(TervoHw* hw, uint32_t index);
TervoStatus tervo_blink_led_stop_Ta04(TervoHw* hw, uint32_t index);
// Guards the synchronisation register itself, not a resource. It is held only while that register
// is read and changed, so that software and firmware do not overwrite each other's bits, and has
// to be released on each way out.
TervoStatus tervo_get_swfw_sync_semaphore(TervoHw* hw);
void tervo_release_swfw_sync_semaphore(TervoHw* hw);
TervoStatus tervo_acquire_swfw_sync_Ta04(TervoHw* hw, uint32_t mask);
void tervo_release_swfw_sync_Ta04(TervoHw* hw, uint32_t mask);
void tervo_init_swfw_sync_Ta04(TervoHw* hw);
TervoStatus tervo_poll_flash_update_done_Ta04(TervoHw* hw);
TervoStatus tervo_update_flash_Ta04(TervoHw* hw);
// Fits the read slot of the EEPROM table, as do tervo_read_eeprom_ta02 and
// tervo_read_ee_hostif_Ta05 for their generations; callers that are not tied to ta04 use
// tervo_read_eeprom.
TervoStatus tervo_read_eerd_Ta04(TervoHw* hw, uint16_t offset, uint16_t* data);
TervoStatus tervo_write_eewr_Ta04(TervoHw* hw, uint16_t offset, uint16_t data);
TervoStatus tervo_read_eerd_buffer_Ta04(TervoHw* hw, uint16_t offset, uint16_t words,
                                        uint16_t* data);
TervoStatus tervo_write_eewr_buffer_Ta04(TervoHw* hw, uint16_t offset, uint16_t words,
                                         uint16_t* data);
int32_t tervo_calc_eeprom_checksum_Ta04(TervoHw* hw);
TervoStatus tervo_validate_eeprom_checksum_Ta04(TervoHw* hw, uint16_t* checksum);
TervoStatus tervo_update_eeprom_checksum_Ta04(TervoHw* hw);
TervoStatus tervo_start_hw_Ta04(TervoHw* hw);
TervoStatus tervo_reset_hw_Ta04(TervoHw* hw);
// The software and firmware bits the ta04 synchronisation register uses for
// a mask.
uint32_t tervo_swfw_software_bits_Ta04(uint32_t mask);
uint32_t tervo_swfw_firmware_bits_Ta04(uint32_t mask);
#define TERVO_TA04_PROTECTED_ROWS 20
extern const TervoProtectedBlock Global_TervoTa04ProtectedBlocks[TERVO_TA04_PROTECTED_ROWS];

/* ------------------------------------------------------------------------ */
/* ta05 family: link, side-band, flow control, EEE                          */
/* ------------------------------------------------------------------------ */

// Side-band registers of the internal PHY (port 0; port 1 + 0x4000).
#define TERVO_KRM_LINK_CTRL_1 0x420C
#define TERVO_KRM_AN_CNTL_1 0x422C
#define TERVO_KRM_AN_STATUS 0x4200
#define TERVO_KRM_LP_BASE_PAGE 0x436C
#define TERVO_KRM_SGMII_CTRL 0x42A0
#define TERVO_KRM_PMD_FLX_MASK 0x5054
#define TERVO_KX4_CTRL 0x4C
// Chooses the register of the port the record stands for: TERVO_KRM_LINK_CTRL_1 is 0x420C on LAN
// id 0 and 0x820C on the other. It reads bus.lan_id on each use, so before that field is filled
// the accesses go to port 0, which may belong to another driver instance.
#define TERVO_SB_PORT(hw, reg) ((reg) + ((hw)->bus.lan_id != 0 ? 0x4000u : 0u))

TervoStatus tervo_read_ryvel_sb_reg_ta05(TervoHw* hw, uint32_t reg, uint32_t destination,
                                         uint32_t* value);
TervoStatus tervo_write_ryvel_sb_reg_ta05(TervoHw* hw, uint32_t reg, uint32_t destination,
                                          uint32_t value);
TervoStatus tervo_read_ryvel_sb_reg_ta07(TervoHw* hw, uint32_t reg, uint32_t destination,
                                         uint32_t* value);
TervoStatus tervo_write_ryvel_sb_reg_ta07(TervoHw* hw, uint32_t reg, uint32_t destination,
                                          uint32_t value);
// Waits for the side-band to fall idle and hands the last control word back through last, so that
// the caller can look at the error bits without another read.
TervoStatus tervo_ryvel_wait(TervoHw* hw, uint32_t* last);
uint32_t tervo_get_media_type_Ta06(TervoHw* hw);
TervoStatus tervo_get_link_capabilities_Ta06(TervoHw* hw, uint32_t* speed, bool* autoneg);
TervoStatus tervo_supported_sfp_modules_Ta06(TervoHw* hw, bool* linear);
TervoStatus tervo_setup_sfp_modules_Ta06(TervoHw* hw);
TervoStatus tervo_identify_sfp_module_Ta06(TervoHw* hw);
TervoStatus tervo_setup_mac_link_sfp_ta06(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_setup_mac_link_sfp_ta07(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_setup_mac_link_t_Ta06(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_setup_kr_ta06(TervoHw* hw);
TervoStatus tervo_setup_kr_speed_ta06(TervoHw* hw, uint32_t speed);
TervoStatus tervo_setup_kx4_ta06(TervoHw* hw);
// speed is passed by pointer, unlike in tervo_setup_kr_speed_ta06, so that a missing choice can be
// expressed as NULL; a caller with a fixed speed passes the address of a variable.
TervoStatus tervo_setup_ixfi_ta06(TervoHw* hw, uint32_t* speed);
void tervo_setup_ixfi_ta06_x(TervoHw* hw);
TervoStatus tervo_setup_sfi_ta07(TervoHw* hw, uint32_t* speed);
TervoStatus tervo_setup_sgmii(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_setup_sgmii_fw(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_restart_an_internal_phy_ta06(TervoHw* hw);
TervoStatus tervo_setup_phy_loopback_ta06(TervoHw* hw);
TervoStatus tervo_setup_fc_Ta06(TervoHw* hw);
TervoStatus tervo_setup_fc_backplane_ta06_a(TervoHw* hw);
void tervo_fc_autoneg_backplane_ta06_a(TervoHw* hw);
void tervo_fc_autoneg_fiber_ta06_a(TervoHw* hw);
void tervo_fc_autoneg_sgmii_ta06_a(TervoHw* hw);
TervoStatus tervo_enable_eee_ta05(TervoHw* hw);
TervoStatus tervo_disable_eee_ta05(TervoHw* hw);
TervoStatus tervo_setup_eee_Ta05(TervoHw* hw, bool enable);
TervoStatus tervo_get_bus_info_Ta06(TervoHw* hw);
TervoStatus tervo_read_mng_if_sel_ta06(TervoHw* hw);
void tervo_set_mux(TervoHw* hw, bool on);
void tervo_setup_mux_ctl(TervoHw* hw);
void tervo_set_mdio_speed(TervoHw* hw);

/* ------------------------------------------------------------------------ */
/* ta05 family: NVM, semaphores, reset, housekeeping                        */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_read_ee_hostif_Ta05(TervoHw* hw, uint16_t offset, uint16_t* data);
// The ta05 family reaches its NVM by commands to the firmware and not through the EEPROM
// registers, so a read can fail with the errors of the host interface and takes the time of such
// an exchange.
TervoStatus tervo_read_ee_hostif_buffer_Ta05(TervoHw* hw, uint16_t offset, uint16_t words,
                                             uint16_t* data);
TervoStatus tervo_write_ee_hostif_Ta05(TervoHw* hw, uint16_t offset, uint16_t data);
TervoStatus tervo_write_ee_hostif_buffer_Ta05(TervoHw* hw, uint16_t offset, uint16_t words,
                                              uint16_t* data);
TervoStatus tervo_write_ee_hostif_data_Ta05(TervoHw* hw, uint16_t offset, uint16_t data);
TervoStatus tervo_update_flash_Ta05(TervoHw* hw);
TervoStatus tervo_init_eeprom_params_Ta05(TervoHw* hw);
// Takes an image in memory, with its length in words, in place of the NVM.
// tervo_calc_eeprom_checksum_Ta05 is the form that fits the calc_checksum slot, whose signature
// has no room for an image.
int32_t tervo_calc_checksum_Ta05(TervoHw* hw, uint16_t* image, uint32_t imageWords);
// sum is passed by pointer because the status takes the return value; it is a running total, so a
// block is added to what earlier blocks gave. After an error the total is not to be used.
TervoStatus tervo_checksum_ptr_ta05(TervoHw* hw, uint16_t pointer, uint16_t size, uint16_t* sum,
                                    uint16_t* image, uint32_t imageWords);
int32_t tervo_calc_eeprom_checksum_Ta05(TervoHw* hw);
TervoStatus tervo_validate_eeprom_checksum_Ta05(TervoHw* hw, uint16_t* checksum);
TervoStatus tervo_update_eeprom_checksum_Ta05(TervoHw* hw);
TervoStatus tervo_get_protected_blocks_Ta05(TervoHw* hw, TervoProtectedBlock* rows, uint16_t* count,
                                            uint32_t kindMask, uint16_t* image,
                                            uint32_t imageWords);
TervoStatus tervo_acquire_swfw_sync_Ta06(TervoHw* hw, uint32_t mask);
void tervo_release_swfw_sync_Ta06(TervoHw* hw, uint32_t mask);
TervoStatus tervo_acquire_swfw_sync_Ta07(TervoHw* hw, uint32_t mask);
void tervo_release_swfw_sync_Ta07(TervoHw* hw, uint32_t mask);
// Goes together with tervo_put_phy_token: a token that was got has to be put back on each path.
// TERVO_ERR_TOKEN_RETRY is a result of its own, meaning that the token is taken for now and asking
// again makes sense, unlike after the other errors.
TervoStatus tervo_get_phy_token(TervoHw* hw);
TervoStatus tervo_put_phy_token(TervoHw* hw);
void tervo_enable_mdd_Ta05(TervoHw* hw);
void tervo_disable_mdd_Ta05(TervoHw* hw);
void tervo_mdd_event_Ta05(TervoHw* hw, uint32_t* vfBitmap);
void tervo_restore_mdd_vf_Ta05(TervoHw* hw, uint32_t vf);
TervoStatus tervo_dmac_config_Ta05(TervoHw* hw);
TervoStatus tervo_dmac_update_tcs_Ta05(TervoHw* hw);
TervoStatus tervo_dmac_config_tcs_Ta05(TervoHw* hw);
void tervo_set_ethertype_anti_spoofing_Ta05(TervoHw* hw, bool enable, uint32_t vf);
void tervo_set_source_address_pruning_Ta05(TervoHw* hw, bool enable, uint32_t pool);
TervoStatus tervo_set_fw_drv_ver_Ta05(TervoHw* hw, uint8_t major, uint8_t minor, uint8_t build,
                                      uint8_t sub, uint16_t length, const char* text);
void tervo_disable_rx_ta05(TervoHw* hw);
TervoStatus tervo_reset_hw_Ta06(TervoHw* hw);
uint64_t tervo_get_supported_physical_layer_Ta06(TervoHw* hw);
#define TERVO_TA05_PROTECTED_ROWS 24
extern const TervoProtectedBlock Global_TervoTa05ProtectedBlocks[TERVO_TA05_PROTECTED_ROWS];

/* ------------------------------------------------------------------------ */
/* ta05 family: external PHYs                                               */
/* ------------------------------------------------------------------------ */

#define TERVO_FW_PHY_ACT_DATA_COUNT 4
// The numbers go to the firmware in the activity argument of tervo_fw_phy_activity, so they are
// part of its interface and cannot be renumbered. 6 has no name here.
#define TERVO_FW_PHY_ACT_INIT_PHY 1
#define TERVO_FW_PHY_ACT_SETUP_LINK 2
#define TERVO_FW_PHY_ACT_GET_LINK_INFO 3
#define TERVO_FW_PHY_ACT_FORCE_LINK_DOWN 4
#define TERVO_FW_PHY_ACT_PHY_SW_RESET 5
#define TERVO_FW_PHY_ACT_GET_PHY_INFO 7
#define TERVO_CS4227_SCRATCH 2
// Two agreed marks for the retimer's scratch register, which keeps what is written to it. As the
// retimer is shared by the ports, a port can see from the mark that a reset is still under way or
// already done, and does not start a second one.
#define TERVO_CS4227_RESET_PENDING 0x1357
#define TERVO_CS4227_RESET_COMPLETE 0x5AA5
#define TERVO_CS4227_EFUSE_STATUS 0x181
#define TERVO_CS4227_EEPROM_STATUS 0x5001
#define TERVO_PE 0xE0

// Pairs the firmware's code for a speed with the TERVO_LINK_SPEED_* bit for it. The two encodings
// differ, so a word from the firmware has to be translated entry by entry through the table before
// it goes into fields such as speeds_supported, and back again before a request.
struct TervoFwPhySpeed {
  uint16_t fw_speed;
  uint32_t phy_speed;
};
extern const TervoFwPhySpeed Global_TervoFwPhySpeeds[6];

// data: the four words sent, replaced by the reply's four words.
TervoStatus tervo_fw_phy_activity(TervoHw* hw, uint16_t activity, uint32_t* data);
// From here to tervo_shutdown_fw_phy the PHY belongs to the firmware: the functions fill slots
// like the others, but ask for their work through tervo_fw_phy_activity and do not write PHY
// registers themselves.
TervoStatus tervo_identify_phy_fw(TervoHw* hw);
TervoStatus tervo_setup_fw_link(TervoHw* hw);
TervoStatus tervo_reset_phy_fw(TervoHw* hw);
TervoStatus tervo_setup_fc_fw(TervoHw* hw);
TervoStatus tervo_setup_eee_fw(TervoHw* hw, bool enable);
TervoStatus tervo_check_overtemp_fw(TervoHw* hw);
TervoStatus tervo_shutdown_fw_phy(TervoHw* hw);
TervoStatus tervo_init_ext_t_ta06(TervoHw* hw);
// Tells the state of the link at the external PHY. The internal PHY between it and the MAC is set
// up separately, by tervo_setup_internal_phy_t_ta06, so up being true does not yet mean that the
// MAC has a link.
TervoStatus tervo_ext_phy_t_ta06_get_link(TervoHw* hw, bool* up);
TervoStatus tervo_get_lcd_t_ta06(TervoHw* hw, uint32_t* speed);
TervoStatus tervo_setup_internal_phy_t_ta06(TervoHw* hw);
TervoStatus tervo_check_link_t_Ta06(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait);
TervoStatus tervo_get_lasi_ext_t_ta06(TervoHw* hw, bool* change);
TervoStatus tervo_handle_lasi_ext_t_ta06(TervoHw* hw);
TervoStatus tervo_enable_lasi_ext_t_ta06(TervoHw* hw);
TervoStatus tervo_reset_phy_t_Ta06(TervoHw* hw);
TervoStatus tervo_enter_lplu_t_ta06(TervoHw* hw);
TervoStatus tervo_read_phy_reg_ta07(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value);
TervoStatus tervo_write_phy_reg_ta07(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value);
TervoStatus tervo_read_phy_reg_ta06(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value);
TervoStatus tervo_write_phy_reg_ta06(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value);
// Keeps the signature of the other PHY register functions so that it fits the same slot, but a
// clause 22 frame has no device field and only five bits of register number, so registers 0 to 31
// can be reached.
TervoStatus tervo_read_phy_reg_mdi_22(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t* value);
TervoStatus tervo_write_phy_reg_mdi_22(TervoHw* hw, uint32_t reg, uint32_t device, uint16_t value);
// Address first, then a 16-bit register, as the read_link slot wants it; the _unlocked form below
// fits read_link_unlocked.
TervoStatus tervo_read_i2c_combined_generic(TervoHw* hw, uint8_t address, uint16_t reg,
                                            uint16_t* value);
TervoStatus tervo_read_i2c_combined_generic_unlocked(TervoHw* hw, uint8_t address, uint16_t reg,
                                                     uint16_t* value);
TervoStatus tervo_write_i2c_combined_generic(TervoHw* hw, uint8_t address, uint16_t reg,
                                             uint16_t value);
TervoStatus tervo_write_i2c_combined_generic_unlocked(TervoHw* hw, uint8_t address, uint16_t reg,
                                                      uint16_t value);
TervoStatus tervo_read_cs4227(TervoHw* hw, uint16_t reg, uint16_t* value);
TervoStatus tervo_write_cs4227(TervoHw* hw, uint16_t reg, uint16_t value);
TervoStatus tervo_read_pe(TervoHw* hw, uint8_t reg, uint8_t* value);
TervoStatus tervo_write_pe(TervoHw* hw, uint8_t reg, uint8_t value);
TervoStatus tervo_reset_cs4227(TervoHw* hw);
void tervo_check_cs4227(TervoHw* hw);
TervoStatus tervo_identify_phy_ta06(TervoHw* hw);
TervoStatus tervo_led_on_t_Ta06(TervoHw* hw, uint32_t index);
TervoStatus tervo_led_off_t_Ta06(TervoHw* hw, uint32_t index);
TervoStatus tervo_led_on_t_Ta06_x_1g_t(TervoHw* hw, uint32_t index);
TervoStatus tervo_led_off_t_Ta06_x_1g_t(TervoHw* hw, uint32_t index);

/* ------------------------------------------------------------------------ */
/* ta02 flow director (also ta05, ta06, ta07)                               */
/* ------------------------------------------------------------------------ */

#define TERVO_ATR_BUCKET_HASH_KEY 0x3DAD14E2u
#define TERVO_ATR_SIGNATURE_HASH_KEY 0x174D3614u
#define TERVO_ATR_FLOW_TYPE_TUNNEL 0x10  // flow-type bit of a tunnelled flow

// A flow as the hashes and filters take it, and in the same layout its
// mask: 56 bytes, hashed as 14 little-endian words. Addresses, ports and the
// VLAN id are in network order.
struct TervoAtrInputFields {
  // The fields fill 56 bytes without padding, and the hash sees them as 32-bit words: word 0 is
  // the pool, flow type and VLAN id, words 1 to 4 and 5 to 8 the two addresses, 9 and 10 the inner
  // MAC with the tunnel type, 11 tni_vni, 12 the ports, 13 the flex bytes and the bucket hash.
  // Moving or widening a field changes each hash.
  uint8_t vm_pool;
  uint8_t flow_type;
  uint16_t vlan_id;
  // For IPv4 the other three words have to be 0. They are hashed along with the first, so
  // leftovers in them would give the same flow different hashes.
  uint32_t first_ip[4];  // an IPv4 address in the first word
  uint32_t second_ip[4];
  uint8_t inner_mac[6];
  uint16_t tunnel_type;
  uint32_t tni_vni;
  uint16_t first_port;
  uint16_t second_port;
  uint16_t flex_bytes;
  // Lies in word 13, which is itself part of what is hashed. The mask has to be 0 here, so that
  // masking the record also clears a hash from an earlier run; otherwise hashing the same record
  // twice would give two results.
  uint16_t bkt_hash;  // set by the perfect hash
};
// Two views of the same bytes: a caller fills formatted, the hash and the masking walk over
// dword_stream. Clear the whole union before filling it, since each of the 14 words counts.
union TervoAtrInput {
  TervoAtrInputFields formatted;
  uint32_t dword_stream[14];
};
static_assert(sizeof(TervoAtrInput) == 56, "a flow record is 56 bytes");

// Signature in bits 30-16, bucket in bits 14-0.
uint32_t tervo_atr_compute_sig_hash_ta02(uint32_t input, uint32_t common);
// Masks the record and stores its bucket hash.
void tervo_atr_compute_perfect_hash_ta02(TervoAtrInput* input, const TervoAtrInput* mask);
// Works on the mask and not on a flow: the result is for TERVO_FDIR_TCPM, which holds both port
// masks in one register.
uint32_t tervo_get_fdirtcpm_ta02(const TervoAtrInput* mask);
// The mask registers (TERVO_FDIR_SIP4M to TERVO_FDIR_IP6M) exist once and not per filter, so the
// perfect filters share one mask. Set it before the first filter; changing it later would make the
// filters already there match other packets than they were computed for.
TervoStatus tervo_fdir_set_input_mask_ta02(TervoHw* hw, const TervoAtrInput* mask, bool cloud);
// Has no status, so a filter that could not be added goes unnoticed. input and common are the two
// words that tervo_atr_compute_sig_hash_ta02 takes as well.
void tervo_fdir_add_signature_filter_ta02(TervoHw* hw, uint32_t input, uint32_t common,
                                          uint8_t queue);
// input is not constant: the record is masked and its bkt_hash filled on the way. Keep the changed
// record if the filter is to be removed later. softIndex names the filter and has to be different
// for each.
TervoStatus tervo_fdir_add_perfect_filter_ta02(TervoHw* hw, TervoAtrInput* input,
                                               TervoAtrInput* mask, uint16_t softIndex,
                                               uint8_t queue, bool cloud);
TervoStatus tervo_fdir_write_perfect_filter_ta02(TervoHw* hw, TervoAtrInput* input,
                                                 uint16_t softIndex, uint8_t queue, bool cloud);
// Takes no mask, so it cannot work out the hash again; it needs the record as the add left it,
// with bkt_hash set, and the same softIndex. A fresh copy of the flow with bkt_hash 0 would point
// to another bucket.
TervoStatus tervo_fdir_erase_perfect_filter_ta02(TervoHw* hw, TervoAtrInput* input,
                                                 uint16_t softIndex);
// Reads the command register until idle, handing back the last value.
TervoStatus tervo_fdir_check_cmd_complete(TervoHw* hw, uint32_t* command);
TervoStatus tervo_init_fdir_signature_ta02(TervoHw* hw, uint32_t allocation);
TervoStatus tervo_init_fdir_perfect_ta02(TervoHw* hw, uint32_t allocation, bool cloud);
TervoStatus tervo_fdir_enable_ta02(TervoHw* hw, uint32_t control);
// The queue field has seven bits, so only 0 to 127 can be named although the parameter is a byte
// that reaches 255.
TervoStatus tervo_set_fdir_drop_queue_ta02(TervoHw* hw, uint8_t queue);
// Throws the filters out of the controller's table, so a caller that keeps its own list of filters
// has to add them again. TERVO_ERR_FDIR_REINIT_FAILED says that the table could not be made ready.
TervoStatus tervo_reinit_fdir_tables_ta02(TervoHw* hw);

/* ------------------------------------------------------------------------ */
/* ta01                                                                     */
/* ------------------------------------------------------------------------ */

uint32_t tervo_get_media_type_ta01(TervoHw* hw);
uint64_t tervo_get_supported_physical_layer_ta01(TervoHw* hw);
TervoStatus tervo_reset_hw_ta01(TervoHw* hw);
TervoStatus tervo_reset_hw_rev_0_ta01(TervoHw* hw);
TervoStatus tervo_start_hw_ta01(TervoHw* hw);
void tervo_enable_relaxed_ordering_ta01(TervoHw* hw);
void tervo_set_lan_id_multi_port_pcie_ta01(TervoHw* hw);
TervoStatus tervo_read_analog_reg8_ta01(TervoHw* hw, uint32_t reg, uint8_t* value);
TervoStatus tervo_write_analog_reg8_ta01(TervoHw* hw, uint32_t reg, uint8_t value);
TervoStatus tervo_enable_rx_dma_ta01(TervoHw* hw, uint32_t rxctrl);
// ta01 keeps the pool of a VLAN or address in a field of its own and not as a bit per pool, hence
// these versions for its slots. Only pools 0 to 15 fit the four bits of TERVO_TA01_VLAN_POOL_MASK.
TervoStatus tervo_set_tornu_ta01(TervoHw* hw, uint32_t index, uint32_t pool);
TervoStatus tervo_clear_tornu_ta01(TervoHw* hw, uint32_t index, uint32_t pool);
TervoStatus tervo_set_vfta_ta01(TervoHw* hw, uint32_t vlan, uint32_t pool, bool on, bool bypass);
TervoStatus tervo_clear_vfta_ta01(TervoHw* hw);
TervoStatus tervo_fc_enable_ta01(TervoHw* hw);
TervoStatus tervo_check_mac_link_ta01(TervoHw* hw, uint32_t* speed, bool* linkUp, bool wait);
TervoStatus tervo_setup_mac_link_ta01(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_setup_copper_link_ta01(TervoHw* hw, uint32_t speed, bool waitForAutoneg);
TervoStatus tervo_start_mac_link_ta01(TervoHw* hw, bool waitForAutoneg);
// The check behind TERVO_QUIRK_LINK_READY_CHECK: on those boards the MAC can show a link before
// the PHY can carry traffic, so a link is reported only when this gives TERVO_SUCCESS.
TervoStatus tervo_validate_link_ready(TervoHw* hw);
TervoStatus tervo_get_link_capabilities_ta01(TervoHw* hw, uint32_t* speed, bool* autoneg);
void tervo_set_rxpba_ta01(TervoHw* hw, int bufferCount, uint32_t headroom, int strategy);
// The general form, with the device address as first argument and a 16-bit offset. The next two
// functions have the signature of their slots, which lacks the address, and so stand for one fixed
// module address each.
TervoStatus tervo_read_i2c_phy_ta01(TervoHw* hw, uint8_t address, uint16_t offset, uint8_t* data);
TervoStatus tervo_read_i2c_eeprom_ta01(TervoHw* hw, uint8_t offset, uint8_t* data);
TervoStatus tervo_read_i2c_sff8472_ta01(TervoHw* hw, uint8_t offset, uint8_t* data);
void tervo_set_pcie_completion_timeout(TervoHw* hw);
