// The Vek library's per-adapter interface, part of vek.h (include vek.h, not
// this file).
//
// The life of an adapter:
//   1. VekInitializeOsEx starts the library once per process (vek.h).
//   2. VekScanForDevices lists the PCI functions; VekIsSupportedDeviceLocation
//      (or VekGetDeviceFamily) tells which ones a family module drives.
//   3. VekInitializeAdapter(location, NULL, &handle, flags) opens one. Flags 0
//      open it for queries: identity and branding, and the MAC address and
//      link state of modules 0 to 4 and 6. Modules 5 and 7 ask their
//      firmware through an admin queue, which they set up only in
//      helper-driver mode and with one of the flags 0xF0000000 (module 7
//      reads the MAC address only with VEK_ADAPTER_INIT_TX_RX).
//      VEK_ADAPTER_INIT_NVM adds the EEPROM set-up and VEK_ADAPTER_INIT_FLASH
//      the NIC flash set-up that EEPROM and flash access need (without them
//      the families that gate them answer VEK_EEPROM_BAD_INDEX or
//      VEK_FLASH_DOES_NOT_EXIST); VEK_ADAPTER_INIT_TX_RX (queues and test
//      traffic) needs helper-driver mode. A failure after the record was made
//      still stores a handle. A virtual function's location as the bus scan
//      lists it opens as that VF of its physical function (as the location
//      VekScanForEnabledVirtualDevices gives for it does).
//   4. VekStartAdapter starts the hardware for test traffic; queries do not
//      need it. VekStopAdapter and VekResetAdapter undo and redo it.
//   5. VekReleaseAdapter gives the handle back, also after a failed open; it
//      returns 0 once the record is freed, and the handle is dead from then.
//   6. VekExitOs when the program is done with the library.
//
// The handle is the address of the library's record of the adapter; every
// per-adapter function takes it first, tests it and then calls the operation
// that the adapter's family module installed. An operation the module did not
// install answers VEK_NOT_IMPLEMENTED (or the function's default value).
// Nothing is locked: one thread uses an adapter at a time.
#ifndef VEK_ADAPTER_H
#define VEK_ADAPTER_H

#ifndef VEK_H
#error "include vek.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Handles, callbacks and flags                                             */
/* ------------------------------------------------------------------------ */

// The library's record of an adapter; its layout is the library's own.
struct AdapterStructure;
typedef struct AdapterStructure* VekAdapterHandle;

// Flash and NVM programming reports its progress as one byte, a percentage.
typedef void (*VekProgressCallback)(uint8_t percent);

// An adapter event callback, called with the context it was registered with.
typedef void (*VekEventCallback)(uint64_t context);

// Event kinds of VekRegisterEventCallback.
#define VEK_EVENT_RESET 0u
#define VEK_EVENT_START 1u
#define VEK_EVENT_TRANSMIT_UNIT 2u
#define VEK_EVENT_RECEIVE_UNIT 3u
#define VEK_EVENT_KINDS 4u

// Flags of VekInitializeAdapter. 0 identifies the adapter only.
#define VEK_ADAPTER_INIT_CSR_WINDOW 0x00000002u  // MAC registers through PCI configuration space
#define VEK_ADAPTER_INIT_IO_BAR 0x00000004u      // MAC registers through the I/O BAR
// Driverless mode: fail when the OS network driver cannot be reached.
#define VEK_ADAPTER_INIT_NEED_OS_DRIVER 0x00000008u
#define VEK_ADAPTER_INIT_FLASH_IO_BAR 0x00000200u  // flash through the I/O BAR
#define VEK_ADAPTER_INIT_NEED_OS_DRIVER_ALT 0x00000800u
#define VEK_ADAPTER_INIT_COMMAND_REGISTER 0x08000000u  // program the PCI command register
// The OS network driver is stopped (unbound) while the adapter is held and
// bound again at release, which puts its interface back as the open found
// it: name, up or down, MTU and IPv4 and IPv6 addresses (a name another
// interface took meanwhile stays the kernel's new one, told in the trace).
// One such open holds an adapter at a time, across processes: another gets
// VEK_ADAPTER_ALREADY_IN_USE until the holder releases it or ends; without
// a lock directory of its own under /run the open is VEK_RESOURCE_UNAVAILABLE.
#define VEK_ADAPTER_INIT_STOP_OS_DRIVER 0x10000000u
// With VEK_ADAPTER_INIT_STOP_OS_DRIVER on a physical function whose OS driver
// has enabled virtual functions: stop the driver all the same. Without it
// such an open is refused with VEK_RESOURCE_BUSY (the VFs are in use):
// stopping the driver turns SR-IOV off, and the VFs, with whatever uses
// them, are gone; they are not enabled again at release.
#define VEK_ADAPTER_INIT_STOP_WITH_VFS 0x00010000u
#define VEK_ADAPTER_INIT_NVM 0x20000000u
#define VEK_ADAPTER_INIT_FLASH 0x40000000u
// Transmit and receive set-up; needs the helper driver and exclusive use.
#define VEK_ADAPTER_INIT_TX_RX 0x80000000u

// How the adapter is attached (VekReadAdapterDriverMode).
#define VEK_ATTACH_HELPER_DRIVER 0u
#define VEK_ATTACH_DRIVERLESS_WITH_OS_DRIVER 1u
#define VEK_ATTACH_DRIVERLESS 3u

// The PCI identity of an adapter, the key of branding and support tests.
typedef struct VendorInformation {
  uint16_t VendorId;
  uint16_t DeviceId;
  uint16_t SubsystemVendorId;
  uint16_t SubsystemId;
  uint8_t RevisionId;
} VendorInformation;

// A row of a branding table: 0xFFFF in a subsystem id and 0xFF in the
// revision match anything. The last row of every table matches everything.
typedef struct AdapterLookupEntry {
  uint16_t VendorId;
  uint16_t DeviceId;
  uint16_t SubsystemVendorId;
  uint16_t SubsystemId;
  uint8_t RevisionId;
  uint8_t Filler;  // 0xFF
  const char* BrandingString;
  const char* FamilyString;  // may be NULL or empty
} AdapterLookupEntry;

#define VEK_ANY_SUBSYSTEM_ID 0xFFFFu
#define VEK_ANY_REVISION 0xFFu

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

#define VEK_LINK_SETTINGS_SIZE 36u  // LinkSettings.Size
#define VEK_LINK_STATE_SIZE 36u     // LinkState.Size
#define VEK_LINK_KEEP 0xFFFFu       // speed, duplex or loopback left as it is (or unknown)

// Speed and duplex codes of LinkState.LinkSpeedDuplex and the advertised and
// forced speeds of LinkSettings, one bit each; every module uses these bits
// for the speeds it has (speeds above 1 Gb/s are full duplex).
#define VEK_LINK_SPEED_10_HALF 0x0001u
#define VEK_LINK_SPEED_10_FULL 0x0002u
#define VEK_LINK_SPEED_100_HALF 0x0004u
#define VEK_LINK_SPEED_100_FULL 0x0008u
#define VEK_LINK_SPEED_1000_HALF 0x0010u
#define VEK_LINK_SPEED_1000_FULL 0x0020u
#define VEK_LINK_SPEED_10G 0x0080u
#define VEK_LINK_SPEED_20G 0x0100u
#define VEK_LINK_SPEED_40G 0x0200u
#define VEK_LINK_SPEED_2500 0x0400u
#define VEK_LINK_SPEED_5G 0x0800u
#define VEK_LINK_SPEED_25G 0x1000u
#define VEK_LINK_SPEED_50G 0x2000u
#define VEK_LINK_SPEED_100G 0x4000u

// Link settings, given to VekResetLink and kept in the adapter's record.
typedef struct LinkSettings {
  uint32_t Size;  // VEK_LINK_SETTINGS_SIZE
  uint8_t AutoNegEnabled;
  uint32_t AutoNegAdvertisedSpeedDuplex;
  uint32_t AutoNegAdvertisedFlowControl;
  uint32_t ForcedSpeedDuplex;  // one speed/duplex bit, or VEK_LINK_KEEP
  uint32_t LoopbackMode;       // 0 none, 1 MAC, 2 PHY, 3 transceiver, 4 external, 5 MPHY
  uint8_t WaitForAutoNeg;      // wait for auto-negotiation (or the link) to finish
  uint32_t FecMode;            // the forward-error-correction mode last set
  uint32_t Reserved;
} LinkSettings;

// The link as the module reports it (VekGetLinkState). Set Size to
// VEK_LINK_STATE_SIZE; most modules write it back.
typedef struct LinkState {
  uint32_t Size;
  uint8_t LinkEstablished;   // 1 link up
  uint32_t LinkSpeedDuplex;  // a VEK_LINK_SPEED_ bit; 0 or VEK_LINK_KEEP without link
  uint32_t LinkFlowControl;
  uint8_t MediaPresent;  // most modules: as LinkEstablished
  uint32_t MediaType;    // VekGetMediaType: 0 copper, 1 fibre, 3 SerDes, 0xFFFF unknown
  uint32_t LoopbackMode;
  uint32_t Reserved[2];
} LinkState;

/* ------------------------------------------------------------------------ */
/* Descriptors, transmit buffers and packet context                         */
/* ------------------------------------------------------------------------ */

typedef struct VekDescriptorPart {
  uint32_t LowDword;
  uint32_t HighDword;
} VekDescriptorPart;

// The generic transmit or receive descriptor. Types 0 to 3 use the first 16
// bytes (LowPart, HighPart), higher types all 32.
typedef struct VEK_DESCRIPTOR {
  union {
    VekDescriptorPart PartOne;
    VekDescriptorPart LowPart;
  };
  union {
    VekDescriptorPart PartTwo;
    VekDescriptorPart HighPart;
  };
  VekDescriptorPart PartThree;
  VekDescriptorPart PartFour;
} VEK_DESCRIPTOR;

// Admin-queue and control-queue descriptor (the controller firmware's).
typedef struct AdminQDescriptor {
  uint16_t Flags;
  uint16_t Opcode;
  uint16_t DataLength;
  uint16_t ReturnValue;
  uint32_t CookieHigh;
  uint32_t CookieLow;
  uint32_t Param0;
  uint32_t Param1;
  uint32_t AddressHigh;
  uint32_t AddressLow;
} AdminQDescriptor;

#define VEK_ADMINQ_DESCRIPTOR_SIZE 32u

// One buffer of an adapter's transmit-buffer pool.
typedef struct TransmitBuffer {
  uint64_t PhysicalAddress;
  void* VirtualAddress;
  uint32_t ReferenceCount;
  uint32_t Owner;  // queue + 1; 0 free
} TransmitBuffer;

// The per-packet offload context (36 bytes).
typedef struct PacketContextInfo {
  uint16_t KindFlags;
  uint16_t MacHeaderLength;
  uint16_t IpHeaderLength;
  uint16_t IpType;
  uint16_t L4HeaderLength;
  uint16_t L4Type;
  uint8_t Reserved12[8];
  uint32_t MaximumSegmentSize;
  uint16_t PayloadLength;
  uint8_t Reserved26[2];
  uint8_t TrailerLength;
  uint8_t Changed;  // byte 29
  uint16_t FcoeLength;
  uint8_t OuterHeaderLength;
  uint8_t TunnelHeaderLength;
  uint8_t Reserved34[2];
} PacketContextInfo;

/* ------------------------------------------------------------------------ */
/* Test parameter sets and time sync                                        */
/* ------------------------------------------------------------------------ */

// A time value: the count in units of 1000 to the power of the exponent.
typedef struct TimesyncValue {
  int64_t Count;
  int32_t Exponent;  // one step is a factor of 1000
  uint32_t Reserved;
} TimesyncValue;

typedef struct TsoParams {
  uint32_t MaximumSegmentSize;  // 560 by default
} TsoParams;

// MACsec test parameters; their layout is the modules'.
typedef struct MacSecParams {
  uint8_t Bytes[220];
} MacSecParams;

// One IPsec security association (its layout is the modules').
typedef struct IpSecAssociation {
  uint8_t Bytes[56];
} IpSecAssociation;

typedef struct IpSecParams {
  IpSecAssociation* Associations;  // as many as VekGetIpSecMaxSecurityAssociations
  uint8_t Enabled;                 // byte 8
  uint8_t Reserved9;
  uint8_t CurrentAssociation;  // byte 10
  uint8_t TransmitEnable;      // byte 11
  uint8_t ReceiveEnable;       // byte 12
  uint8_t Flag;                // byte 13
  uint8_t Skip;                // byte 14
  uint8_t Reserved15;
} IpSecParams;

// One 5-tuple filter (20 bytes) as the modules read it; VekSetTupleParams'
// generator writes the first five fields.
typedef struct TupleFilter {
  uint32_t Word0;   // source IPv4 address, network order (module 3)
  uint32_t Word4;   // destination IPv4 address (module 3)
  uint16_t Port8;   // source port (module 3)
  uint16_t Port10;  // destination port; module 0 programs a filter only when it is not 0
  // Protocol select: 0 TCP, 1 UDP, 2 SCTP (module 3 takes bits 1:0). The
  // generator cycles 0, 1, 2 through it, or writes 0 on adapters whose
  // MacType is above 63 (all but module 0's older members).
  uint8_t Protocol;
  // Bytes 13-19, the modules' own: module 3 queue, mask, priority, pool flag;
  // module 0 priority, flags, port bits, byte 16; byte 17 the action of both
  // (0 program, 1 disable, other values leave the filter).
  uint8_t Reserved[7];
} TupleFilter;

#define VEK_GENERATED_FILTERS 10

typedef struct TupleParams {
  TupleFilter* Filters;  // VekGetFilterCount(handle, 1) of them
  uint8_t Bytes8[24];    // byte 10: disable the first filter
  TupleFilter Generated[VEK_GENERATED_FILTERS];
} TupleParams;

typedef struct RssParams {
  uint8_t UseCallerQueueCount;
  uint32_t QueueCount;
  uint32_t LastHash;  // overwritten with the hash of the last received packet
} RssParams;

// One flow-director filter (64 bytes; its layout is the modules').
typedef struct FlowDirectorFilter {
  uint8_t Bytes[64];
} FlowDirectorFilter;

typedef struct FlowDirectorParams {
  FlowDirectorFilter* Filters;  // VekGetFilterCount(handle, 2) of them
  uint8_t Bytes8[16];
  FlowDirectorFilter Generated[VEK_GENERATED_FILTERS];
} FlowDirectorParams;

typedef struct TimesyncParams {
  uint32_t Mode;  // VekGetTimesyncMode / VekSetTimesyncMode
  uint32_t Reserved4;
  TimesyncValue SystemTimerResolution;
  TimesyncValue TargetTimeClockPeriod;
  uint64_t SdpDelay;  // half the target-time period
  uint8_t SdpOutput;  // also the target-clock flag
  uint8_t Reserved49[7];
} TimesyncParams;

/* ------------------------------------------------------------------------ */
/* NVM and flash records                                                    */
/* ------------------------------------------------------------------------ */

// The OTP geometry.
typedef struct OtpInfo {
  uint8_t AccessUnitSizeInBytes;
  uint16_t SizeInAccessUnits;
  uint8_t AccessUnitsPerLockBit;
  uint32_t OneBitWriteTimeoutUs;
} OtpInfo;

// What the module knows of the adapter's EEPROM (VekGetEepromInfo).
typedef struct EepromInfo {
  uint32_t SizeInWords;  // 0 until the module filled the block
  uint32_t Kind;         // VEK_EEPROM_KIND_...
  uint16_t AddressBits;
  uint8_t Present;
  uint8_t Detected;
  uint16_t PageSize;  // SPI page size in bytes
  uint8_t Filled;
  uint8_t Trial;
  uint8_t Ready;
  uint8_t Reserved[3];
} EepromInfo;

#define VEK_EEPROM_KIND_MICROWIRE 0u
#define VEK_EEPROM_KIND_SPI 1u
#define VEK_EEPROM_KIND_FLASH 2u  // emulated in flash, or shadow RAM
#define VEK_EEPROM_KIND_NONE 3u

// Run before and after every bit-banged flash transaction. The begin hook
// takes the flash lines (and the ownership they need) from the adapter's
// firmware; when it did not get them it returns a failure and the flash
// engine stops there. The engine does not look at the end hook's status.
typedef VekStatus (*FlashBitInterfaceHook)(VekAdapterHandle adapter);

// One row of the NIC flash chip table.
typedef struct FlashChipEntry {
  uint16_t Id;          // manufacturer in bits 15-8, first device byte in bits 7-0
  uint32_t Size;        // 0: a family row, sized from the part or the module
  uint32_t SectorSize;  // 0: no small erase unit
  uint32_t BlockSize;   // 0: no block erase
  const char* Name;
  uint32_t Kind;            // VEK_FLASH_KIND_...
  uint8_t ChipEraseOpcode;  // 0: none
  uint8_t SectorEraseOpcode;
  uint8_t BlockEraseOpcode;
  uint8_t ReadOpcode;
  uint8_t ProgramOpcode;
  uint16_t WriteEnableOpcodes;  // low byte write enable, high byte enable-write-status
  uint8_t Unprotect;            // 1: clear the block protection when identified
} FlashChipEntry;

#define VEK_FLASH_KIND_STANDARD 0u
#define VEK_FLASH_KIND_SST 1u        // auto-address-increment programming
#define VEK_FLASH_KIND_PROTECTED 2u  // the flash controller passes configured opcodes only

#define VEK_GENERIC_FLASH_ID 0xFDFDu

// The adapter's NIC flash (160 bytes, copied out whole by
// VekGetFlashInfoStructure). The byte gaps are reserved and stay zero.
typedef struct FlashInfo {
  uint16_t FlashId;       // 0 or 0xFFFF: no flash
  uint32_t FlashSize;     // the size the adapter exposes
  uint32_t ChipSize;      // the size identification found
  uint64_t FlashAddress;  // physical address of the flash window
  uint64_t FlashWindow;   // the mapped window, 0 while not mapped
  uint32_t ModuleWord;    // cleared by the modules when no part is found
  uint8_t Reserved36[12];
  // The bit-banged serial interface: MAC register offsets and their bits.
  uint32_t ClockSelectRegister;
  uint32_t ClockMask;
  uint32_t SelectMask;
  uint32_t DataRegister;
  uint32_t DataInMask;
  uint32_t DataOutMask;
  uint8_t DataOutShift;
  FlashBitInterfaceHook BeginHook;  // NULL: none
  FlashBitInterfaceHook EndHook;
  // The flash command-register engine's registers.
  uint32_t CommandRegister;
  uint32_t CommandDataRegister;
  uint32_t BurstRegister;
  uint8_t Reserved108[4];
  // The copy of the chip-table row in use.
  uint16_t ChipTableId;
  uint32_t TableChipSize;
  uint32_t SectorSize;  // also the page size of the modules that program by page
  uint32_t BlockSize;
  const char* ChipName;
  uint32_t Kind;
  uint8_t ChipEraseOpcode;
  uint8_t SectorEraseOpcode;
  uint8_t BlockEraseOpcode;
  uint8_t ReadOpcode;
  uint8_t ProgramOpcode;
  uint16_t WriteEnableOpcodes;
  uint8_t Unprotect;
  uint8_t Populated;  // 1 once a row was copied in
  uint8_t Reserved150[3];
  uint8_t ReadOwnershipHeld;
  uint8_t WriteOwnershipHeld;
} FlashInfo;

// The flash behind an external PHY (16 bytes).
typedef struct PhyFlashInfo {
  uint32_t ManufacturerId;
  uint32_t DeviceId;
  uint32_t Size;
  uint8_t Present;
  uint8_t Owned;
  uint8_t Reserved[2];
} PhyFlashInfo;

// The EEPROM behind an external PHY (12 bytes).
typedef struct PhyEepromInfo {
  uint32_t FirstWord;
  uint32_t Size;
  uint8_t Present;
  uint8_t Reserved[3];
} PhyEepromInfo;

// GetPhyFirmwareVersionEx: bit 31 of each field marks it valid.
typedef struct PhyFirmwareVersionRecord {
  uint32_t Field[5];
} PhyFirmwareVersionRecord;

// The NVM module ids the module functions accept: 0 to 32 and 34.
#define VEK_NVM_MODULE_LAST 32u
#define VEK_NVM_MODULE_EXTRA 34u
// VekVerifyNvm's failing module after a whole-flash compare.
#define VEK_NVM_MODULE_WHOLE_FLASH 35u

/* ------------------------------------------------------------------------ */
/* The per-adapter functions                                                */
/* ------------------------------------------------------------------------ */

// The plain dispatchers, one per operation of the adapter's table.
#include "vek_adapter_operations.h"
// The functions with logic of their own, the device queries and the rest.
#include "vek_adapter_functions.h"

#ifdef __cplusplus
}
#endif

#endif  // VEK_ADAPTER_H
