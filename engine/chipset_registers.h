// Chipset register blocks the tools read without a driver: the PCI Express
// configuration window (ECAM) located by the host bridge's PCIEXBAR, the SPI
// flash controller's BAR0 (device 0:31.5, read through ECAM), one sideband
// status register reached through MCHBAR, and the fixed PMC base. Also the
// per-chipset list of flash regions, the GbE NVM version and the one-time
// flash start-up of the information tool.
#pragma once

#include "framework/tool_types.h"

// "Could not access PCI device."
constexpr u32 kErrPciDeviceAccess = 51;

// Configuration offsets of PCIEXBAR in 0:0.0 and the ECAM offsets used here.
constexpr u8 kPciexBarLowOffset = 0x60;
constexpr u8 kPciexBarHighOffset = 0x64;
constexpr u64 kEcamSpiBar0Offset = 0xFD010;  // 0:31.5, offset 0x10
constexpr u64 kEcamMchBarOffset = 0x48;      // 0:0.0, offset 0x48 (low dword)
constexpr u64 kMchBarSidebandOffset = 0x7110;
constexpr u64 kPmcBaseAddress = 0xFE000000;

// One FREG register of the SPI controller: the region bit it describes, its
// offset in the controller window (-1 when the chipset lacks it) and the name
// shown for it.
struct SpiRegionEntry {
  i32 regionBit;
  i32 fregOffset;
  const char* name;
};

constexpr u32 kSpiRegionEntryCount = 16;
constexpr u32 kSpiRegionRowCount = 8;

struct SpiRegionRow {
  i32 platformType;
  u8 reserved[4];
  SpiRegionEntry entries[kSpiRegionEntryCount];
};

extern const SpiRegionRow SpiRegionTable[kSpiRegionRowCount];

// The cached lookup result: entries with an FREG offset, and the row.
struct SpiRegionInfoList {
  u32 count;
  const SpiRegionEntry* entries;
};

// Mask of the PCIEXBAR low dword for a size code; 51 for code 7 and above.
ToolErrorCode PlatInfo_PcixBarAddressMaskGet(u32 sizeCode, u32* mask);
// bar[0] = PCIEXBAR low dword, bar[1] = high dword.
ToolErrorCode PlatInfo_PcixBarGet(u32* bar);
// The ECAM base composed from PCIEXBAR (read afresh on every call).
ToolErrorCode PlatInfo_EcamBaseGet(u64* base);
void PmcRetrieveAddress(u64* address);
// BAR0 of the SPI controller as read; 51 for a BAR of 0 or all ones.
ToolErrorCode PlatInfo_SpiRetrieveBaseAddress(u64* base);
// One dword of a chipset sideband port.
ToolErrorCode GetHwStatusReg(u32* value, u32 port, u32 offset);
// GbE NVM image version from the GbE region; 0 when there is none.
ToolErrorCode RetrieveGbeVersion(u16* version);
// Region count of this chipset (not an error code); 0 when unknown.
u32 PlatInfo_SpiRetrieveNumRegions();
// The cached region list, or null; the caller must not free it.
const SpiRegionInfoList* PlatInfo_SpiRetrieveRegionsInfoList();
// One-time scan of the SPI flash and its descriptor.
ToolErrorCode PlatInfo_SpiInitializeFlashUsage();

// Forgets the region list and the flash start-up mark (start of a run).
void ResetChipsetRegisterState();
