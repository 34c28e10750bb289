#include "engine/chipset_registers.h"

#include "engine/chipset.h"
#include "engine/flash_descriptor.h"
#include "engine/pci_helpers.h"
#include "engine/spi_hw_sequencing.h"

namespace {

// Entries 0 to 11 are common to every chipset; 10 and 11 are missing on
// platform type 8. Entries 12 to 15 sit past the protected range registers
// on the newer chipsets, right after FREG11 on the older ones, and are
// missing on type 8.
constexpr SpiRegionRow MakeRow(i32 platformType, i32 freg10, i32 freg11, i32 upperBase) {
  SpiRegionRow row = {platformType,
                      {0, 0, 0, 0},
                      {
                          {0x001, 0x54, "DESC"},
                          {0x002, 0x58, "BIOS"},
                          {0x004, 0x5C, "ORAK"},
                          {0x008, 0x60, "GbE"},
                          {0x010, 0x64, "PDR"},
                          {0, 0x68, ""},
                          {0, 0x6C, ""},
                          {0, 0x70, ""},
                          {0x100, 0x74, "EC"},
                          {0, 0x78, ""},
                          {0, freg10, ""},
                          {0, freg11, ""},
                          {0, upperBase == -1 ? -1 : upperBase, ""},
                          {0, upperBase == -1 ? -1 : upperBase + 4, ""},
                          {0, upperBase == -1 ? -1 : upperBase + 8, ""},
                          {0, upperBase == -1 ? -1 : upperBase + 12, ""},
                      }};
  return row;
}

// The region lookup, cached once filled (entries set).
SpiRegionInfoList sRegionList = {0, nullptr};
// The flash start-up found at least one device.
bool sFlashUsageDone = false;

// MCHBAR's low bits are flags (its enable bit among them), not address.
constexpr u32 kMchBarAddressMask = ~0xFFFu;

constexpr u32 kGbeSignatureOffset = 39;
constexpr u32 kGbeVersionOffset = 10;

bool GbeBankValid(u8 signature) { return signature != 0xFF && (signature >> 6) == 2; }

// One dword of the PCI Express configuration window.
ToolErrorCode EcamRead32(u32 offset, u32* value) {
  u64 ecam = 0;
  u32 rc = PlatInfo_EcamBaseGet(&ecam);
  if (rc != 0) return rc;
  return CommonMemIoRead32(ecam + offset, 1, value);
}

}  // namespace

// Searched from the first row: platform types 3, 2, 7, 4, 8, 1, 5, 6.
const SpiRegionRow SpiRegionTable[kSpiRegionRowCount] = {
    MakeRow(3, 0x7C, 0x80, 0xE0), MakeRow(2, 0x7C, 0x80, 0xE0), MakeRow(7, 0x7C, 0x80, 0xE0),
    MakeRow(4, 0x7C, 0x80, 0xE0), MakeRow(8, -1, -1, -1),       MakeRow(1, 0x7C, 0x80, 0x84),
    MakeRow(5, 0x7C, 0x80, 0x84), MakeRow(6, 0x7C, 0x80, 0x84),
};

void ResetChipsetRegisterState() {
  sRegionList = {0, nullptr};
  sFlashUsageDone = false;
}

ToolErrorCode PlatInfo_PcixBarAddressMaskGet(u32 sizeCode, u32* mask) {
  static const u32 kMasks[] = {0xF0000000, 0xF8000000, 0xFC000000, 0xE0000000,
                               0xC0000000, 0x80000000, 0x00000000};
  if (mask == nullptr) return kToolInternalError;
  if (sizeCode >= sizeof(kMasks) / sizeof(kMasks[0])) return kErrPciDeviceAccess;
  *mask = kMasks[sizeCode];
  return 0;
}

ToolErrorCode PlatInfo_PcixBarGet(u32* bar) {
  if (bar == nullptr) return kToolInternalError;
  u32 rc = ReadPciDword(0, 0, 0, kPciexBarLowOffset, &bar[0]);
  if (rc != 0) return rc;
  return ReadPciDword(0, 0, 0, kPciexBarHighOffset, &bar[1]);
}

ToolErrorCode PlatInfo_EcamBaseGet(u64* base) {
  if (base == nullptr) return kToolInternalError;
  u32 bar[2] = {};
  u32 rc = PlatInfo_PcixBarGet(bar);
  if (rc != 0) return rc;
  // Bits 3:1 are the window's size code; the enable bit is not looked at.
  u32 mask = 0;
  rc = PlatInfo_PcixBarAddressMaskGet((bar[0] >> 1) & 7, &mask);
  if (rc != 0) return rc;
  *base = (static_cast<u64>(bar[1] & 0x7F) << 32) + (bar[0] & mask);
  return 0;
}

void PmcRetrieveAddress(u64* address) {
  if (address != nullptr) *address = kPmcBaseAddress;
}

ToolErrorCode PlatInfo_SpiRetrieveBaseAddress(u64* base) {
  if (base == nullptr) return kToolInternalError;
  u32 bar = 0;
  u32 rc = EcamRead32(kEcamSpiBar0Offset, &bar);
  if (rc != 0) return rc;
  if (bar == 0 || bar == 0xFFFFFFFF) return kErrPciDeviceAccess;
  *base = bar;
  return 0;
}

ToolErrorCode GetHwStatusReg(u32* value, u32 port, u32 offset) {
  if (value == nullptr) return kToolInternalError;
  u32 mchBar = 0;
  u32 rc = EcamRead32(kEcamMchBarOffset, &mchBar);
  if (rc != 0) return rc;
  u32 sideband = 0;
  rc = CommonMemIoRead32(static_cast<u64>(mchBar & kMchBarAddressMask) + kMchBarSidebandOffset, 1,
                         &sideband);
  if (rc != 0) return rc;
  u64 address = (static_cast<u64>(sideband & ~0xFu) << 8) + (static_cast<u64>(port) << 16) + offset;
  void* window = MemIoMap(address);
  if (window == nullptr) return kToolInternalError;
  rc = MemIoRead32(window, 1, value);
  (void)MemIoUnMap(window, address);
  return rc;
}

ToolErrorCode RetrieveGbeVersion(u16* version) {
  if (version == nullptr) return kToolInternalError;
  *version = 0;
  u32 base = 0;
  u32 size = 0;
  u32 rc = GetRegionLocationFromSpiFlash(kRegionGbe, &base, &size);
  if (rc == kErrSpiRegionAbsent) return 0;
  if (rc != 0) return rc;

  // Two banks, the second at half the region; the first valid one counts.
  u8 signature = 0;
  rc = SpiRead(base + kGbeSignatureOffset, &signature, 1, 0, 0, 1);
  if (rc != 0) return rc;
  u32 bank = base;
  if (!GbeBankValid(signature)) {
    bank = base + size / 2;
    rc = SpiRead(bank + kGbeSignatureOffset, &signature, 1, 0, 0, 1);
    if (rc != 0) return rc;
    if (!GbeBankValid(signature)) return 0;
  }
  u8 bytes[2] = {};
  rc = SpiRead(bank + kGbeVersionOffset, bytes, 2, 0, 0, 1);
  if (rc != 0) return rc;
  *version = static_cast<u16>(bytes[0] << 8 | bytes[1]);
  return 0;
}

const SpiRegionInfoList* PlatInfo_SpiRetrieveRegionsInfoList() {
  if (sRegionList.entries != nullptr) return &sRegionList;
  i32 platformType = RetrieveVrkType();
  if (platformType == kUnidentifiedPlatformType) return nullptr;
  for (const SpiRegionRow& row : SpiRegionTable) {
    if (row.platformType != platformType) continue;
    u32 count = 0;
    for (const SpiRegionEntry& entry : row.entries) count += entry.fregOffset != -1 ? 1 : 0;
    sRegionList = {count, row.entries};
    return &sRegionList;
  }
  return nullptr;
}

u32 PlatInfo_SpiRetrieveNumRegions() {
  const SpiRegionInfoList* list = PlatInfo_SpiRetrieveRegionsInfoList();
  return list != nullptr ? list->count : 0;
}

ToolErrorCode PlatInfo_SpiInitializeFlashUsage() {
  if (sFlashUsageDone) return 0;
  u64 bar = 0;
  u32 rc = PlatInfo_SpiRetrieveBaseAddress(&bar);
  if (rc != 0) return rc;
  u32 boundary = 0;
  u32 device0Size = 0;
  // A scan that finds nothing is tried again on the next call.
  if (SpiScanForInstalledDevices(bar, &boundary, &device0Size) >= 1) sFlashUsageDone = true;
  return 0;
}
