#include "engine/spi_hw_sequencing.h"

#include <stdlib.h>
#include <string.h>

#include "engine/chipset_registers.h"
#include "engine/pci_helpers.h"
#include "framework/byte_order.h"
#include "framework/os_helpers.h"
#include "framework/output.h"
#include "framework/string_helpers.h"

namespace {

// Region bits with their FREG register and the name printed for an absent
// region; the index is the region number.
struct RegionName {
  u32 regionBit;
  u32 fregOffset;
  const char* name;
};

const RegionName kRegionNames[] = {
    {0x001, 0x54, "DESCRIPTOR"},
    {0x002, 0x58, "BIOS"},
    {0x004, 0x5C, "ORAK"},
    {0x008, 0x60, "GbE"},
    {0x010, 0x64, "PDR"},
    {0x020, 0x68, "DEVICE EXPANSION"},
    {0x040, 0x6C, "BIOS_2"},
    {0x080, 0x70, "MICRO CODE"},
    {0x100, 0x74, "EMBEDDED CONTROLLER"},
    {0x200, 0x78, "PADDING"},
    {0x400, 0x7C, "TORVAN ENGINE"},
};
constexpr u32 kRegionNameCount = sizeof(kRegionNames) / sizeof(kRegionNames[0]);

// Message numbers.
constexpr u32 kWarnHardwareTimeout = 5;
constexpr u32 kTextRegionAbsent = 534;
constexpr u32 kTextOverrideStrapHint = 541;
constexpr u32 kTextProgramming = 542;
constexpr u32 kTextVerifying = 543;
constexpr u32 kTextReading = 544;
constexpr u32 kTextSpiOperation = 545;

constexpr u32 kFlashPage = 256;
constexpr u32 kFlashSector = 4096;
constexpr u32 kFaddrAddressMask = 0x07FFFFFF;
constexpr u32 kFlmap0Address = 0x14;

// The access mode is read once per run.
bool sAccessModeRead = false;
u32 sSafMode = 0;
// Keeps the absence message to one print per region in a row.
u32 sLastAbsentRegion = 0;

u8* WindowAt(u32 offset) {
  if (g_pSpiControllerWindow == nullptr) return nullptr;
  return static_cast<u8*>(g_pSpiControllerWindow) + offset;
}

ToolErrorCode SpiRegWrite8(u32 offset, u8 value) {
  u8* at = WindowAt(offset);
  if (at == nullptr) return kToolInternalError;
  return MemIoWrite8(at, 1, &value);
}

// Milliseconds since start; a clock failure counts as no time passed.
u64 ElapsedMs(const ToolTime& start) {
  ToolTime now = {};
  u64 elapsed = 0;
  if (GetTime(&now) != 0) return 0;
  if (GetTimeDiffInMilliseconds(&start, &now, &elapsed) != 0) return 0;
  return elapsed;
}

// Polls HSFSTS until none of the bits in `busy` is set (SCIP) or one of the
// bits in `done` is (FDONE); gives up after the controller's time-out.
ToolErrorCode PollHsfsts(u32 busy, u32 done, u32* hsfsts) {
  ToolTime start = {};
  u32 rc = GetTime(&start);
  if (rc != 0) return rc;
  rc = SpiRegRead32(kSpiHsfsts, hsfsts);
  if (rc != 0) return rc;
  for (;;) {
    bool finished = done != 0 ? (*hsfsts & done) != 0 : (*hsfsts & busy) == 0;
    if (finished) return 0;
    if (ElapsedMs(start) > kSpiTimeoutMs) {
      WarningMessage(kWarnHardwareTimeout);
      return kErrSpiTimeout;
    }
    rc = SpiRegRead32(kSpiHsfsts, hsfsts);
    if (rc != 0) return rc;
  }
}

ToolErrorCode WaitWhileCycleInProgress() {
  u32 hsfsts = 0;
  return PollHsfsts(kHsfstsScip, 0, &hsfsts);
}

// Writes the set status bits back (they clear on a written 1); the control
// half is written as 0.
ToolErrorCode ClearCycleStatus() {
  u32 hsfsts = 0;
  u32 rc = SpiRegRead32(kSpiHsfsts, &hsfsts);
  if (rc != 0) return rc;
  rc = SpiRegWrite32(kSpiHsfsts, hsfsts & (kHsfstsFdone | kHsfstsFcerr | kHsfstsAel));
  if (rc != 0) return rc;
  return SpiRegRead32(kSpiHsfsts, &hsfsts);
}

struct Progress {
  bool show;
  u32 cycleType;
  u32 verifyWording;
  u32 total;
  u32 kbTotal;
  bool printed;
  u8 lastPercent;
};

void ShowProgress(Progress* p, u32 address, u32 position) {
  if (!p->show || p->cycleType == kHwSeqErase || p->total == 0) return;
  float percent = static_cast<float>(position) / static_cast<float>(p->total) * 100.0f;
  u8 whole = static_cast<u8>(percent);
  if (p->printed && whole <= p->lastPercent) return;
  p->printed = true;
  p->lastPercent = whole;
  int kbDone = static_cast<int>(position >> 10);
  int kbTotal = static_cast<int>(p->kbTotal);
  double shown = static_cast<double>(percent);
  if (p->cycleType == kHwSeqWrite) {
    NormalMessage(kTextProgramming, address, kbDone, kbTotal, shown);
  } else {
    u32 text = p->cycleType == kHwSeqReadId ? kTextSpiOperation
               : p->verifyWording != 0      ? kTextVerifying
                                            : kTextReading;
    NormalMessage(text, static_cast<unsigned long>(address), kbDone, kbTotal, shown);
  }
}

// Data of a cycle, moved as whole dwords (the bytes beyond the count are
// ignored by the controller).
ToolErrorCode WriteFdata(const u8* data, u32 count) {
  u32 words[kSpiFdataSize / 4] = {};
  memcpy(words, data, count);
  return MemIoWrite32(WindowAt(kSpiFdata0), (count + 3) / 4, words);
}

ToolErrorCode ReadFdata(u8* data, u32 count) {
  u32 words[kSpiFdataSize / 4] = {};
  u32 rc = MemIoRead32(WindowAt(kSpiFdata0), (count + 3) / 4, words);
  if (rc != 0) return rc;
  memcpy(data, words, count);
  return 0;
}

const RegionName* FindRegion(u32 regionBit, u32* number) {
  for (u32 i = 0; i < kRegionNameCount; ++i) {
    if (kRegionNames[i].regionBit == regionBit) {
      *number = i;
      return &kRegionNames[i];
    }
  }
  return nullptr;
}

struct Window {
  u64 base;
  u64 end;  // exclusive
};

// Region base and end in bytes from an FREG or FLREG value (4 KB units); a
// limit below the base gives an empty window.
Window RegionWindow(u32 value) {
  u64 base = static_cast<u64>(value & 0x7FFF) << 12;
  u64 end = (static_cast<u64>((value >> 16) & 0x7FFF) + 1) << 12;
  if (end < base) end = base;
  return {base, end};
}

}  // namespace

bool BeyondEndOfFlash(u32 safMode, u32 address, u32 length) {
  if (safMode != 0 || g_DescriptorValid == 0) return false;
  return static_cast<u64>(address) + length > g_TotalFlashMemorySize;
}

ToolErrorCode SpiRegRead32(u32 offset, u32* value) {
  u8* at = WindowAt(offset);
  if (at == nullptr || value == nullptr) return kToolInternalError;
  return MemIoRead32(at, 1, value);
}

ToolErrorCode SpiRegWrite32(u32 offset, u32 value) {
  u8* at = WindowAt(offset);
  if (at == nullptr) return kToolInternalError;
  return MemIoWrite32(at, 1, &value);
}

ToolErrorCode SpiRegRead8(u32 offset, u8* value) {
  u8* at = WindowAt(offset);
  if (at == nullptr || value == nullptr) return kToolInternalError;
  return MemIoRead8(at, 1, value);
}

void ResetSpiHwSequencingState() {
  sAccessModeRead = false;
  sSafMode = 0;
  sLastAbsentRegion = 0;
}

ToolErrorCode GetSpiAccessMode(u32* safMode) {
  if (safMode == nullptr) return kToolInternalError;
  if (sAccessModeRead) {
    *safMode = sSafMode;
    return 0;
  }
  u32 rc = WaitWhileCycleInProgress();
  if (rc != 0) return rc;
  u32 hsfsts = 0;
  rc = SpiRegRead32(kSpiHsfsts, &hsfsts);
  if (rc != 0) return rc;
  sSafMode = (hsfsts & kHsfstsSafMode) != 0 ? 1 : 0;
  sAccessModeRead = true;
  *safMode = sSafMode;
  return 0;
}

ToolErrorCode HwSeqExecute(u32 address, u8* buffer, u32 length, u32 cycleType, u32 showProgress,
                           u32 verifyWording) {
  if (length == 0) return 0;
  if (buffer == nullptr && cycleType != kHwSeqErase) return kToolInternalError;
  if (cycleType == kHwSeqReadId && length < 4) return kToolInternalError;

  Progress progress = {showProgress != 0, cycleType, verifyWording, length, length >> 10, false, 0};
  u32 remaining = length;
  u32 position = 0;
  u32 rc = 0;

  while (remaining > 0) {
    // Bytes that are already in the erased state are never programmed.
    if (cycleType == kHwSeqWrite && buffer[position] == 0xFF) {
      ++position;
      ++address;
      --remaining;
      ShowProgress(&progress, address, position);
      continue;
    }

    rc = WaitWhileCycleInProgress();
    if (rc != 0) return rc;
    rc = ClearCycleStatus();
    if (rc != 0) return rc;

    u32 hsfsts = 0;
    rc = SpiRegRead32(kSpiHsfsts, &hsfsts);
    if (rc != 0) return rc;
    u32 chunk = 0;
    switch (cycleType) {
      case kHwSeqRead:
        // A read never crosses a 4 KB boundary.
        chunk = remaining < kSpiFdataSize ? remaining : kSpiFdataSize;
        if (address % kFlashSector + chunk > kFlashSector)
          chunk = kFlashSector - address % kFlashSector;
        hsfsts = (hsfsts & (0xC0000000u | 0xFFFFu)) | (kFcycleRead << kHsfstsFcycleShift) |
                 ((chunk - 1) << kHsfstsFdbcShift);
        break;
      case kHwSeqWrite:
        // A program never crosses a 256-byte page.
        chunk = remaining < kSpiFdataSize ? remaining : kSpiFdataSize;
        if (address % kFlashPage + chunk > kFlashPage) chunk = kFlashPage - address % kFlashPage;
        hsfsts = (hsfsts & (0xC0000000u | 0xFFFFu)) | (kFcycleWrite << kHsfstsFcycleShift) |
                 ((chunk - 1) << kHsfstsFdbcShift);
        break;
      case kHwSeqErase:
        hsfsts = (hsfsts & (0x40000000u | 0xFFFFu)) | (kFcycleErase4K << kHsfstsFcycleShift);
        break;
      case kHwSeqReadId:
        hsfsts = (hsfsts & (0x40000000u | 0xFFFFu)) | (kFcycleReadId << kHsfstsFcycleShift) |
                 (4u << kHsfstsFdbcShift);
        break;
      default:
        // No such cycle: nothing is programmed or started.
        return kToolInternalError;
    }
    rc = SpiRegWrite32(kSpiHsfsts, hsfsts);
    if (rc != 0) return rc;
    if (cycleType == kHwSeqWrite) {
      rc = WriteFdata(buffer + position, chunk);
      if (rc != 0) return rc;
      position += chunk;
    }

    u32 faddr = 0;
    rc = SpiRegRead32(kSpiFaddr, &faddr);
    if (rc != 0) return rc;
    rc = SpiRegWrite32(kSpiFaddr, (faddr & ~kFaddrAddressMask) | (address & kFaddrAddressMask));
    if (rc != 0) return rc;

    if (cycleType == kHwSeqErase) {
      // The controller tells the erase size it will use.
      rc = SpiRegRead32(kSpiHsfsts, &hsfsts);
      if (rc != 0) return rc;
      u32 fcycle = (hsfsts & kHsfstsFcycleMask) >> kHsfstsFcycleShift;
      if (fcycle == kFcycleErase4K) {
        chunk = 4096;
      } else if (fcycle == kFcycleErase64K) {
        chunk = 65536;
      } else {
        return kErrSpiEraseSize;
      }
    }

    u8 go = 0;
    rc = SpiRegRead8(kSpiHsfctlGo, &go);
    if (rc != 0) return rc;
    rc = SpiRegWrite8(kSpiHsfctlGo, static_cast<u8>(go | 0x01));
    if (rc != 0) return rc;
    rc = PollHsfsts(0, kHsfstsFdone, &hsfsts);
    if (rc != 0) return rc;
    if ((hsfsts & kHsfstsAel) != 0) return kErrSpiAel;
    if ((hsfsts & kHsfstsFcerr) != 0) return kErrSpiFcerr;

    if (cycleType == kHwSeqRead) {
      rc = ReadFdata(buffer + position, chunk);
      if (rc != 0) return rc;
      position += chunk;
    } else if (cycleType == kHwSeqReadId) {
      rc = ReadFdata(buffer, 4);
      if (rc != 0) return rc;
      chunk = remaining;
    }
    rc = ClearCycleStatus();
    if (rc != 0) return rc;
    address += chunk;
    // An erase block larger than what is left ends the range.
    remaining -= chunk < remaining ? chunk : remaining;
    ShowProgress(&progress, address, position);
  }
  return 0;
}

ToolErrorCode SpiRead(u32 address, u8* buffer, u32 length, u32 showProgress, u32 verifyWording,
                      u32 checkRegions) {
  u32 safMode = 0;
  u32 rc = GetSpiAccessMode(&safMode);
  if (rc != 0) return rc;
  if (BeyondEndOfFlash(safMode, address, length)) return kErrSpiReadBeyondEnd;
  u32 denied = 1;
  rc = SpiCheckAccess(address, length, 0, checkRegions, &denied);
  if (rc != 0) return rc;
  if (denied != 0) return kErrSpiNoReadAccess;
  if (g_UseHwSequencing != 1) return kErrSpiNoHwSequencing;
  if (HwSeqExecute(address, buffer, length, kHwSeqRead, showProgress, verifyWording) != 0) {
    return kErrSpiHwSeqFailed;
  }
  return 0;
}

ToolErrorCode SpiWrite(u32 address, u8* buffer, u32 length, u32 showProgress) {
  u32 safMode = 0;
  u32 rc = GetSpiAccessMode(&safMode);
  if (rc != 0) return rc;
  if (BeyondEndOfFlash(safMode, address, length)) return kErrSpiWriteBeyondEnd;
  if (g_UseHwSequencing != 1) return kErrSpiNoHwSequencing;
  // The controller itself refuses protected areas (FCERR or AEL).
  if (HwSeqExecute(address, buffer, length, kHwSeqWrite, showProgress, 0) != 0) {
    return kErrSpiHwSeqFailed;
  }
  return 0;
}

ToolErrorCode SpiEraseBlock(u32 address) {
  u32 blockSize = g_InstalledDevices[0].eraseBlockSize;
  if (g_NumInstalledDevices == 2 && address >= g_InstalledDevices[0].size) {
    blockSize = g_InstalledDevices[1].eraseBlockSize;
  }
  u32 safMode = 0;
  u32 rc = GetSpiAccessMode(&safMode);
  if (rc != 0) return rc;
  if (BeyondEndOfFlash(safMode, address, blockSize)) return kErrSpiEraseBeyondEnd;
  // A part known only from the descriptor has no erase block size; there is
  // nothing to align to and nothing sensible to erase.
  if (blockSize == 0) return kToolInternalError;
  if (address % blockSize != 0) {
    ErrorMessage(kErrSpiEraseAlignment, address);
    return kToolInternalError;
  }
  u32 denied = 1;
  rc = SpiCheckAccess(address, blockSize, 1, 1, &denied);
  if (rc != 0) return rc;
  if (denied != 0) return kErrSpiNoWriteAccess;
  if (g_UseHwSequencing != 1) return kErrSpiNoHwSequencing;
  if (HwSeqExecute(address, nullptr, blockSize, kHwSeqErase, 0, 0) != 0) return kErrSpiHwSeqFailed;
  return 0;
}

ToolErrorCode SpiCheckAccess(u32 start, u32 length, u32 writeDirection, u32 checkRegions,
                             u32* denied) {
  if (denied == nullptr) return kToolInternalError;
  const SpiRegionInfoList* list = PlatInfo_SpiRetrieveRegionsInfoList();
  if (list == nullptr || list->entries == nullptr) {
    *denied = 1;
    return kErrSpiNoDevices;
  }

  Window regions[kSpiRegionEntryCount] = {};
  bool present[kSpiRegionEntryCount] = {};
  for (u32 i = 0; i < kSpiRegionEntryCount; ++i) {
    if (list->entries[i].fregOffset == -1) continue;
    u32 value = 0;
    u32 rc = SpiRegRead32(static_cast<u32>(list->entries[i].fregOffset), &value);
    if (rc != 0) {
      *denied = 1;
      return rc;
    }
    regions[i] = RegionWindow(value);
    present[i] = true;
  }
  u32 ranges[kSpiProtectedRangeCount] = {};
  for (u32 i = 0; i < kSpiProtectedRangeCount; ++i) {
    u32 rc = SpiRegRead32(kSpiProtectedRange0 + 4 * i, &ranges[i]);
    if (rc != 0) {
      *denied = 1;
      return rc;
    }
  }

  // One address of every 4 KB step, and the last byte, whose page a step
  // from an unaligned start would pass over.
  u64 end = static_cast<u64>(start) + length;
  u32 regionMask = 0;
  auto allowed = [&](u64 address) {
    for (u32 i = 0; i < kSpiProtectedRangeCount; ++i) {
      Window window = RegionWindow(ranges[i]);
      bool guarded =
          writeDirection != 0 ? (ranges[i] & 0x80000000u) != 0 : (ranges[i] & 0x00008000u) != 0;
      if (guarded && address >= window.base && address < window.end) {
        VerboseMessage(kTextOverrideStrapHint);
        return false;
      }
    }
    if (checkRegions != 0) {
      for (u32 i = 0; i < kSpiRegionEntryCount; ++i) {
        if (present[i] && address >= regions[i].base && address < regions[i].end) {
          regionMask |= static_cast<u32>(list->entries[i].regionBit);
          return true;
        }
      }
      return false;
    }
    return true;
  };
  for (u64 address = start; address < end; address += 4096) {
    if (!allowed(address)) {
      *denied = 1;
      return 0;
    }
  }
  if (length != 0) {
    u64 lastSampled = start + static_cast<u64>((length - 1) / 4096) * 4096;
    if (lastSampled / 4096 != (end - 1) / 4096 && !allowed(end - 1)) {
      *denied = 1;
      return 0;
    }
  }

  if (g_DescriptorValid != 0) {
    u32 hsfsts = 0;
    u32 rc = SpiRegRead32(kSpiHsfsts, &hsfsts);
    if (rc != 0) {
      *denied = 1;
      return rc;
    }
    if ((hsfsts & kHsfstsNoOverrideStrap) != 0) {
      u32 fracc = 0;
      rc = SpiRegRead32(kSpiFracc, &fracc);
      if (rc != 0) {
        *denied = 1;
        return rc;
      }
      // The host's rights by region number: reads in bits 7:0, writes in
      // bits 15:8. BIOS and the regions above PDR are not tested here.
      const u32 tested[] = {kRegionDescriptor, kRegionOrak, kRegionGbe, kRegionPdr};
      for (u32 bit : tested) {
        if ((regionMask & bit) == 0) continue;
        u32 number = static_cast<u32>(__builtin_ctz(bit));
        u32 right = writeDirection != 0 ? 1u << (8 + number) : 1u << number;
        if ((fracc & right) == 0) {
          *denied = 1;
          return 0;
        }
      }
    }
  }
  *denied = 0;
  return 0;
}

ToolErrorCode GetRegionLocationFromSpiController(u32 regionBit, u32* base, u32* size,
                                                 u32 printAbsence) {
  if (base == nullptr || size == nullptr) return kToolInternalError;
  u32 number = 0;
  const RegionName* region = FindRegion(regionBit, &number);
  if (region == nullptr) {
    ErrorMessage(kErrSpiInvalidRegion);
    return kErrSpiInvalidRegion;
  }
  u32 value = 0;
  u32 rc = SpiRegRead32(region->fregOffset, &value);
  if (rc != 0) return rc;
  u32 regionBase = value & 0x7FFF;
  u32 limit = (value >> 16) & 0x7FFF;
  if (limit < regionBase) {
    if (regionBit != sLastAbsentRegion && printAbsence != 0) {
      NormalMessage(kTextRegionAbsent, region->name);
      sLastAbsentRegion = regionBit;
    }
    return kErrSpiRegionAbsent;
  }
  *base = regionBase << 12;
  *size = (limit - regionBase + 1) << 12;
  return 0;
}

ToolErrorCode GetRegionLocationFromSpiFlash(u32 regionBit, u32* base, u32* size) {
  if (base == nullptr || size == nullptr) return kToolInternalError;
  // FLMAP0 at 0x14: its byte 2 places the region section (a flash shorter
  // than 24 bytes has no descriptor to read).
  u8 flmap0[4] = {};
  u32 rc = SpiRead(kFlmap0Address, flmap0, 4, 0, 0, 1);
  if (rc != 0) return rc;
  u32 regionSection = static_cast<u32>(flmap0[2]) << 4;

  u32 number = 0;
  if (FindRegion(regionBit, &number) == nullptr) {
    ErrorMessage(kErrSpiInvalidRegion);
    return kErrSpiInvalidRegion;
  }
  u8 entry[4] = {};
  rc = SpiRead(regionSection + 4 * number, entry, 4, 0, 0, 1);
  if (rc != 0) return rc;

  u32 value = GetLe32(entry);
  u32 regionBase = value & 0x7FFF;
  u32 limit = (value >> 16) & 0x7FFF;
  if (limit < regionBase) return kErrSpiRegionAbsent;
  *base = regionBase << 12;
  *size = (limit - regionBase + 1) << 12;
  return 0;
}

ToolErrorCode SpiGetDeviceInfo(u32 index, SpiDeviceRecord* record) {
  if (record == nullptr) return kToolInternalError;
  if ((g_InstalledDevices[0].jedecId & kJedecIdIdentified) == 0) return kToolInternalError;
  if (index >= g_NumInstalledDevices || index >= kMaxInstalledSpiDevices) {
    return kErrSpiDeviceIndex;
  }
  return ByteCopy(record, sizeof(*record), &g_InstalledDevices[index], sizeof(*record));
}

ToolErrorCode SpiRelease(u64 physicalBar) {
  free(g_pSupportedDevices);
  g_pSupportedDevices = nullptr;
  g_NumSupportedDevices = 0;
  if (g_pSpiControllerWindow != nullptr) (void)MemIoUnMap(g_pSpiControllerWindow, physicalBar);
  g_pSpiControllerWindow = nullptr;
  g_SpiControllerWindowPhysical = 0;
  return 0;
}
