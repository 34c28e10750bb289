// The Vek library's PCI Express services and firmware tables: extended
// configuration space (dwords 0 to 1023, bytes 0 to 4095), the capability
// walk and the bridges above a device, the hot-plug slot controls, the
// memory-mapped configuration window (ECAM) and the tables the platform
// firmware leaves in physical memory (ACPI, SMBIOS, PCI routing, iSCSI boot).
//
// Included by vek.h, after the types it uses; do not include it alone.
#ifndef VEK_PCI_EXPRESS_H
#define VEK_PCI_EXPRESS_H

#ifndef VEK_H
#error "include vek.h"
#endif

/* ------------------------------------------------------------------------ */
/* PCI Express extended configuration                                       */
/* ------------------------------------------------------------------------ */

#define VEK_PCIEX_CONFIG_DWORDS 1024
#define VEK_PCIEX_CONFIG_BYTES 4096

// The first bytes of the PCI Express capability that the hot-plug functions
// read and write, counted from the capability's offset.
#define VEK_PCIEX_CAPABILITY_BYTES 28
#define VEK_PCIEX_DEVICE_CONTROL 8  // bits 5-7: maximum payload size
#define VEK_PCIEX_SLOT_CAPABILITIES 20
#define VEK_PCIEX_SLOT_CONTROL 24
#define VEK_PCIEX_SLOT_STATUS 26

#define VEK_SLOT_CAP_POWER_CONTROLLER 0x02u
#define VEK_SLOT_CAP_POWER_INDICATOR 0x10u
#define VEK_SLOT_CAP_HOT_PLUG_CAPABLE 0x40u
#define VEK_SLOT_CONTROL_HOT_PLUG_INTERRUPT 0x0020u
#define VEK_SLOT_CONTROL_INDICATOR_MASK 0x0300u
#define VEK_SLOT_CONTROL_INDICATOR_BLINK 0x0200u
#define VEK_SLOT_CONTROL_INDICATOR_OFF 0x0300u
#define VEK_SLOT_CONTROL_POWER_OFF 0x0400u
#define VEK_SLOT_STATUS_PRESENCE 0x0040u

// One dword of the function's configuration space (0 to 1023); in driverless
// mode it reaches as far as the kernel's "config" file does.
VekStatus VekReadPciExConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t* value);
// Writes one dword (0 to 1023), as far as VekReadPciExConfig32 reaches.
VekStatus VekWritePciExConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t value);
// The bytes not selected read as 0.
VekStatus VekReadPciExConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                     uint8_t byteEnables, uint32_t* value);
// Writes only the selected bytes of the dword (value in dword position); 1
// when none is selected.
VekStatus VekWritePciExConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                      uint8_t byteEnables, uint32_t value);

// Byte ranges: count bytes from byteOffset (offset + count at most 4096).
// Whole aligned dwords go through the dword path; the bytes around them
// through the helper driver's byte requests or, without it, as exactly those
// bytes of their dwords. Every part is transferred; the first failing status
// is returned.
// Reads count bytes into the buffer.
VekStatus VekReadPciExConfigspace(DeviceLocation location, uint32_t byteOffset, uint32_t count,
                                  void* buffer);
// Writes count bytes from the buffer.
VekStatus VekWritePciExConfigSpace(DeviceLocation location, uint32_t byteOffset, uint32_t count,
                                   const void* buffer);
// Writes one byte (offset 0 to 4095) as a byte range.
VekStatus VekWritePciExConfig8(DeviceLocation location, uint32_t byteOffset, uint8_t value);
// Writes two bytes (offset 0 to 4094) as a byte range.
VekStatus VekWritePciExConfig16(DeviceLocation location, uint32_t byteOffset, uint16_t value);

// Reads dwordCount (1 to 1024) dwords from dword 0 until the first failure,
// device-id substitution applied to dword 0.
VekStatus VekGetPciExDeviceInformation(DeviceLocation location, uint32_t* image,
                                       uint32_t dwordCount);

// The capability walk of VekFindPciCapability over a configuration image.
uint8_t* VekFindPciExCapability(uint8_t* image, uint8_t capabilityId, uint32_t* offset);
// 0 when the function has the capability (its offset stored), 0xC86A4008
// when the list ends without it, or the status of a failed read.
VekStatus VekHasPciExCapability(const DeviceLocation* location, uint32_t capabilityId,
                                uint32_t* offset);
// The extended capability list of a PCI Express function, from offset 0x100
// (SR-IOV, AER, ARI...): 0 when the function has the capability (its offset
// stored), 0xC86A4008 when the list ends (a next offset of 0, or one below
// 0x100 or seen before) without it or the space has no list, or the status
// of a failed read.
VekStatus VekHasPciExExtendedCapability(const DeviceLocation* location, uint16_t capabilityId,
                                        uint32_t* offset);
#define VEK_PCIEX_EXT_CAPABILITY_AER 0x0001u
#define VEK_PCIEX_EXT_CAPABILITY_ARI 0x000Eu
#define VEK_PCIEX_EXT_CAPABILITY_SRIOV 0x0010u
// 0 when the function has the PCI Express capability.
VekStatus VekIsPciExAdapter(const DeviceLocation* location);

// The PCI Express bridge whose secondary bus is the location's bus.
VekStatus VekGetPciExpParentBridge(const DeviceLocation* location, DeviceLocation* parent);
// The PCI-to-PCI bridge above the location's slot: its bus and its device
// and function byte in bridge[0] and bridge[1].
VekStatus VekFindVirtualBridgeAssociatedWithTheSlot(const DeviceLocation* location,
                                                    uint8_t* bridge);

// Lists the functions of segment 0 by probing every bus and device through
// extended configuration access (so through sysfs files that exist, or the
// helper driver); counts and fills as VekScanPciBus.
VekStatus VekScanPciExBus(DeviceLocation* locations, uint32_t* count);

/* ------------------------------------------------------------------------ */
/* Hot-plug slots                                                           */
/* ------------------------------------------------------------------------ */

// Switches off the power of the hot-plug slot above the device; with save
// set, the configuration of every function between the device and the slot
// is kept for VekPowerOnSlot first.
VekStatus VekPowerOffSlot(DeviceLocation location, uint8_t save);
// Switches the slot's power on again; with restore 1, the kept
// configurations are written back, the last kept first.
VekStatus VekPowerOnSlot(DeviceLocation location, uint8_t restore);
// Clears the hot-plug interrupt enable of the function's own slot controls.
VekStatus VekInitHotPlug(DeviceLocation location);
// The 28 capability bytes of the bridge above the device's slot; the bridge's
// first four location bytes and its capability offset when asked for.
VekStatus VekGetPciExpCapRegSetOfVBridge(const DeviceLocation* location, uint8_t skipCheck,
                                         uint8_t* capability, uint32_t* bridge,
                                         uint32_t* capabilityOffset);
// Blinks the slot's power indicator for ten seconds, then turns it off.
VekStatus VekFlashSlotLeds(const DeviceLocation* location);
// True when a bridge above the device is hot-plug capable (that bridge in
// *bridge when given).
bool VekIsHotplugCapable(const DeviceLocation* location, DeviceLocation* bridge);
// The presence detect state of the device's slot.
bool VekIsCardPresent(const DeviceLocation* location);

/* ------------------------------------------------------------------------ */
/* ECAM and firmware tables                                                 */
/* ------------------------------------------------------------------------ */

// The ECAM base of segment 0 (the address of bus 0, device 0, function 0)
// from the ACPI MCFG table; VEK_NOT_ENOUGH_SPACE when it lies above 4 GiB.
VekStatus VekGetPciExpressBaseAddress(uint32_t* base);

// 0 when the ACPI root pointer and an "ASF!" table are found, 0xC86A1001
// without a root pointer in 0xE0000-0xFFFFF, else 0xC86A1002.
VekStatus VekTestBiosAcpi(void);
// The same for the "MCFG" table.
VekStatus VekTestBiosPciE(void);

// The PCI interrupt routing table ("$PIR"): with *size below the table's,
// *size is set and VEK_NOT_ENOUGH_SPACE returned.
VekStatus VekGetPciIrqRoutingTable(void* buffer, uint32_t* size);
// The 31-byte SMBIOS entry point and, with a buffer of *length bytes, the
// structure table; a length pointer alone asks for the table's length.
// Without a 32-bit entry point ("_SM_") in the BIOS area, the 64-bit one
// ("_SM3_", 24 bytes copied) from the BIOS area or sysfs: the length asked
// for is then the table's maximum size, the length returned its own.
VekStatus VekGetSmbiosTables(void* entryPoint, void* table, uint32_t* length);

// The iSCSI boot firmware table is accepted when its OEM ID begins with the
// maker's name.
#define VEK_MAKER_OEM_NAME "KELVO"
// True when the iSCSI boot firmware table names the function as one of its
// two NICs.
bool VekIsAdapterIscsiBoot(const DeviceLocation* location);

#endif  // VEK_PCI_EXPRESS_H
