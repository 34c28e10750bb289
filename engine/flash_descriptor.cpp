#include "engine/flash_descriptor.h"

#include <string.h>

#include "engine/chipset_registers.h"
#include "engine/flash_parts_file.h"
#include "engine/pci_helpers.h"
#include "engine/spi_hw_sequencing.h"
#include "framework/byte_order.h"
#include "framework/message_catalogue.h"
#include "framework/os_helpers.h"
#include "framework/output.h"
#include "framework/string_helpers.h"

SpiDeviceRecord g_OrakFlashDescVsccTable[kMaxDescriptorVsccEntries] = {};
u32 g_TotalOrakVsccEntries = 0;
const SpiDeviceRecord gSpiDefaultSafDevice = {
    "Default SAF mode SPI device", kJedecIdSafDefault, 0, 4096, 0x20, 64, 0, 0};
u32 g_AvailableSpiMemory = 0;
u8 g_WriteIdx = 0xFF;
u8 g_ReadIdx = 0xFF;
u8 g_EraseIdx = 0xFF;
u8 g_WriteStatusIdx = 0xFF;
u8 g_ReadIdIdx = 0xFF;
u8 g_WriteEnableIdx = 0xFF;
u8 g_EnableWSRIdx = 0xFF;

namespace {

constexpr u32 kTextHsfstsRead = 415;
constexpr u32 kTextValid = 416;
constexpr u32 kTextInvalid = 417;
constexpr u32 kTextRegionLimitsTitle = 418;
constexpr u32 kTextRegionLimit = 419;
constexpr u32 kTextAddressLimit = 420;
constexpr u32 kTextHwSequencing = 421;
constexpr u32 kTextSafMode = 68;
constexpr u32 kTextDevicesFound = 69;
constexpr u32 kTextDevice = 546;
constexpr u32 kTextNewLine = 328;
constexpr u32 kWarnPastEndOfFlash = 31;

constexpr u32 kReadIdAttempts = 5;
constexpr u32 kReadIdRetryMs = 100;
constexpr u32 kMaxCollectedVscc = 50;
constexpr u32 kProtectedRangeRegisterBase = 0x80;

// Walk of the installed devices by GetInstalledDeviceVsccValById(0).
u32 sVsccCursor = 0;
// Walk of the protected range registers, once per run.
u32 sProtectedRangeCursor = 1;

ToolErrorCode ReadFlashDword(u32 address, u32* value) {
  u8 bytes[4] = {};
  u32 rc = HwSeqExecute(address, bytes, 4, kHwSeqRead, 0, 0);
  if (rc != 0) return rc;
  *value = GetLe32(bytes);
  return 0;
}

// Density codes 0 to 7 are 512 KB << code; any other value is taken as the
// size itself.
u32 ComponentSize(u32 code) { return code <= 7 ? (512u * 1024u) << code : code; }

// Keeps one controller window for the run; a scan of another BAR gives the
// earlier window back first.
void MapControllerWindow(u64 physicalBar) {
  if (g_pSpiControllerWindow != nullptr && g_SpiControllerWindowPhysical == physicalBar) return;
  if (g_pSpiControllerWindow != nullptr) {
    (void)MemIoUnMap(g_pSpiControllerWindow, g_SpiControllerWindowPhysical);
  }
  g_pSpiControllerWindow = MemIoMap(physicalBar);
  g_SpiControllerWindowPhysical = g_pSpiControllerWindow != nullptr ? physicalBar : 0;
}

// Steps shared by the scan and GetFlashSpecsFromDescriptor: the component
// section, the installed records from the descriptor and its VSCC table.
bool ReadDescriptorSpecs() {
  u32 flmap0 = 0;
  u32 flcomp = 0;
  u32 flumap1 = 0;
  if (ReadFlashDword(kFlashFlmap0, &flmap0) != 0) return false;
  if (ReadFlashDword((flmap0 & 0xFF) << 4, &flcomp) != 0) return false;
  if (ReadFlashDword(kFlashFlumap1, &flumap1) != 0) return false;

  u32 vtba = flumap1 & 0xFF;
  u32 vtl = (flumap1 >> 8) & 0xFF;
  u32 nc = (flmap0 >> 8) & 0x3;
  g_TotalOrakVsccEntries = vtl >> 1;
  g_NumInstalledDevices = nc + 1;
  g_TotalFlashMemorySize = 0;

  u32 records = nc + 1 < kMaxInstalledSpiDevices ? nc + 1 : kMaxInstalledSpiDevices;
  for (u32 d = 0; d < records; ++d) {
    SpiDeviceRecord& device = g_InstalledDevices[d];
    (void)CopyStr(device.name, sizeof(device.name), "<unknown>");  // a constant that fits
    device.jedecId = 0;
    u32 vscc = 0;
    u32 rc = SpiRegRead32(kSpiLowerVscc + 4 * d, &vscc);
    if (rc != 0) {
      ErrorMessage(rc);
      return false;
    }
    device.writeGranularity = (vscc & kSpiVsccWriteGranularity64) != 0 ? 64 : 1;
    device.size = ComponentSize((flcomp >> (4 * d)) & 0xF);
    g_TotalFlashMemorySize += device.size;
    device.eraseOpcode = 0xFF;
  }

  for (u32 i = 0; i < g_TotalOrakVsccEntries && i < kMaxDescriptorVsccEntries; ++i) {
    u8 entry[8] = {};
    if (HwSeqExecute((vtba << 4) + 8 * i, entry, 8, kHwSeqRead, 0, 0) != 0) return false;
    g_OrakFlashDescVsccTable[i].jedecId =
        static_cast<u32>(entry[0]) << 16 | static_cast<u32>(entry[1]) << 8 | entry[2];
    g_OrakFlashDescVsccTable[i].vscc = GetLe32(entry + 4);
  }
  return true;
}

void ListFor(u32 deviceBytes, const SpiDeviceRecord** list, u32* count) {
  if (deviceBytes != 0) {
    *list = g_pSupportedDevices;
    *count = g_NumSupportedDevices;
  } else {
    *list = g_pHistoricalDevices;
    *count = g_NumHistoricalDevices;
  }
}

void ReportInstalledDevice(u32 d, u32* jedecId, u32* controllerVscc, u32* descriptorVscc) {
  *jedecId = g_InstalledDevices[d].jedecId & 0x00FFFFFF;
  *controllerVscc = g_InstalledDevices[d].vscc;
  for (u32 i = 0; i < g_TotalOrakVsccEntries && i < kMaxDescriptorVsccEntries; ++i) {
    if ((g_OrakFlashDescVsccTable[i].jedecId & 0x00FFFFFF) == *jedecId) {
      *descriptorVscc = g_OrakFlashDescVsccTable[i].vscc;
      break;
    }
  }
}

// Reads one dword of the descriptor with the access checks of every reader.
ToolErrorCode ReadDescriptorDword(u32 address, u32* value) {
  u8 bytes[4] = {};
  u32 rc = SpiRead(address, bytes, 4, 0, 0, 1);
  if (rc != 0) return rc;
  *value = GetLe32(bytes);
  return 0;
}

// The FLMSTR dword of a master from the descriptor's master section (a
// flash shorter than 28 bytes has no FLMAP1 to read).
ToolErrorCode ReadMasterDword(u32 masterIndex, u32* value) {
  u32 flmap1 = 0;
  u32 rc = ReadDescriptorDword(kFlashFlmap1, &flmap1);
  if (rc != 0) return rc;
  return ReadDescriptorDword(((flmap1 & 0xFF) << 4) + 4 * masterIndex, value);
}

ToolErrorCode LockDownBit(u32* locked) {
  if (locked == nullptr) return kToolInternalError;
  *locked = 0;
  u64 bar = 0;
  u32 rc = PlatInfo_SpiRetrieveBaseAddress(&bar);
  if (rc != 0) return rc;
  u32 hsfsts = 0;
  rc = CommonMemIoRead32(bar + kSpiHsfsts, 1, &hsfsts);
  if (rc != 0) return rc;
  *locked = (hsfsts & kHsfstsFlockdn) != 0 ? 1 : 0;
  return 0;
}

// The host's read and write rights to one region: two bits of the host
// master's FLMSTR dword.
ToolErrorCode HostAccessBits(u32 readBit, u32 writeBit, u32* read, u32* write) {
  if (read == nullptr || write == nullptr) return kToolInternalError;
  u32 value = 0;
  u32 rc = ReadMasterDword(0, &value);
  if (rc != 0) return rc;
  *read = (value >> readBit) & 1;
  *write = (value >> writeBit) & 1;
  return 0;
}

}  // namespace

void ResetFlashDescriptorState() {
  memset(g_OrakFlashDescVsccTable, 0, sizeof(g_OrakFlashDescVsccTable));
  g_TotalOrakVsccEntries = 0;
  g_AvailableSpiMemory = 0;
  g_WriteIdx = g_ReadIdx = g_EraseIdx = g_WriteStatusIdx = 0xFF;
  g_ReadIdIdx = g_WriteEnableIdx = g_EnableWSRIdx = 0xFF;
  sVsccCursor = 0;
  sProtectedRangeCursor = 1;
}

u32 SpiScanForInstalledDevices(u64 physicalBar, u32* partitionBoundary, u32* device0Size) {
  memset(g_InstalledDevices, 0, sizeof(g_InstalledDevices));
  MapControllerWindow(physicalBar);
  u32 hsfsts = 0;
  u32 rc = SpiRegRead32(kSpiHsfsts, &hsfsts);
  g_NumInstalledDevices = 0;
  g_DescriptorValid = rc == 0 && (hsfsts & kHsfstsFdv) != 0 ? 1 : 0;
  g_UseHwSequencing = 1;
  if (g_pSpiControllerWindow == nullptr || g_DescriptorValid == 0) return 0;

  if (!ReadDescriptorSpecs()) return 0;

  u32 declared = g_NumInstalledDevices;
  u32 records = declared < kMaxInstalledSpiDevices ? declared : kMaxInstalledSpiDevices;
  u32 address = 0;
  for (u32 d = 0; d < records; ++d) {
    SpiDeviceRecord found = {};
    rc = GetInstalledDevice(address, 1, &found);
    if (rc != 0 && rc != kErrSpiNoDevices) {
      if (d == 0) {
        g_NumInstalledDevices = 0;
        g_TotalFlashMemorySize = 0;
        ErrorMessage(rc);
      }
      break;
    }
    SpiDeviceRecord& device = g_InstalledDevices[d];
    if (found.jedecId != 0 && declared <= kMaxInstalledSpiDevices) {
      device.jedecId = found.jedecId;
      u32 vsccRegister = kSpiUpperVscc;
      u32 boundary = 0;
      if (d == 1 && !(declared == 2 && found.jedecId == g_InstalledDevices[0].jedecId)) {
        vsccRegister = kSpiLowerVscc;
        boundary = g_InstalledDevices[0].size >> 12;
      }
      rc = SpiRegRead32(vsccRegister, &device.vscc);
      if (rc != 0) {
        ErrorMessage(rc);
        return 0;
      }
      if (partitionBoundary != nullptr) *partitionBoundary = boundary;
    }
    if (device.size != 0) {
      address += device.size;
      if (d == 0 && device0Size != nullptr) *device0Size = device.size;
    }
  }
  g_HwSequencingAvail = 1;
  return g_NumInstalledDevices;
}

ToolErrorCode GetInstalledDevice(u32 address, u32 skipListSearch, SpiDeviceRecord* record) {
  if (record == nullptr) return kToolInternalError;
  u32 safMode = 0;
  u32 rc = GetSpiAccessMode(&safMode);
  if (rc != 0) return rc;

  if (safMode != 0) {
    // The part sits behind another device and cannot be asked its id.
    if (address != 0) return kErrSpiNoDevices;
    *record = gSpiDefaultSafDevice;
    return 0;
  }

  u8 id[4] = {};
  for (u32 attempt = 1;; ++attempt) {
    rc = HwSeqExecute(address, id, 4, kHwSeqReadId, 0, 0);
    if (rc == 0) break;
    if (attempt == kReadIdAttempts) return rc;
    SleepInMilliseconds(kReadIdRetryMs);
  }
  record->jedecId =
      kJedecIdFromPart | static_cast<u32>(id[0]) << 16 | static_cast<u32>(id[1]) << 8 | id[2];
  if (skipListSearch == 0 && g_pSupportedDevices != nullptr) {
    for (u32 i = 0; i < g_NumSupportedDevices; ++i) {
      if (g_pSupportedDevices[i].jedecId == record->jedecId) {
        *record = g_pSupportedDevices[i];
        return 0;
      }
    }
  }
  return kErrSpiNoDevices;
}

ToolErrorCode ReadDeviceId(u32 address, u8* id) {
  if (id == nullptr) return kToolInternalError;
  u8 raw[4] = {};
  u32 rc = HwSeqExecute(address, raw, 4, kHwSeqReadId, 0, 0);
  if (rc != 0) return rc;
  // The part answers manufacturer, type, capacity; stored lowest first.
  id[0] = raw[2];
  id[1] = raw[1];
  id[2] = raw[0];
  id[3] = static_cast<u8>(raw[3] | 0xE0);
  return 0;
}

i32 GetCommandIndex(u8 opcode) {
  for (u32 i = 0; i < 8; ++i) {
    u8 entry = 0;
    if (SpiRegRead8(kSpiOpMenu + i, &entry) != 0) return -1;
    if (entry == opcode) return static_cast<i32>(i);
  }
  return -1;
}

u32 IsOpMenuUsable() {
  g_WriteIdx = g_ReadIdx = g_EraseIdx = g_WriteStatusIdx = 0xFF;
  g_ReadIdIdx = g_WriteEnableIdx = g_EnableWSRIdx = 0xFF;
  g_WriteIdx = static_cast<u8>(GetCommandIndex(0x02));
  g_ReadIdx = static_cast<u8>(GetCommandIndex(0x03));
  g_EraseIdx = static_cast<u8>(GetCommandIndex(g_InstalledDevices[0].eraseOpcode));
  g_WriteStatusIdx = static_cast<u8>(GetCommandIndex(0x01));
  u32 prefix = 0;
  // Read with the opcode menu; nothing here uses the prefix opcodes.
  (void)SpiRegRead32(kSpiPrefixOpcodes, &prefix);
  return 1;
}

u32 GetFlashSpecsFromDescriptor() {
  if (g_UseHwSequencing == 0 || g_DescriptorValid == 0) return 0;
  return ReadDescriptorSpecs() ? 1 : 0;
}

ToolErrorCode SpiControllerInit(u64 physicalBar) {
  const SpiRegionInfoList* list = PlatInfo_SpiRetrieveRegionsInfoList();
  if (list == nullptr) return kErrSpiNoDevices;
  MapControllerWindow(physicalBar);
  u32 hsfsts = 0;
  u32 rc = SpiRegRead32(kSpiHsfsts, &hsfsts);
  if (rc != 0) return rc;
  g_DescriptorValid = (hsfsts & kHsfstsFdv) != 0 ? 1 : 0;
  NormalMessage(kTextHsfstsRead,
                GetCommonString(g_DescriptorValid != 0 ? kTextValid : kTextInvalid));

  VerboseMessage(kTextRegionLimitsTitle);
  u32 highestLimit = 0;
  for (u32 i = 0; i < kSpiRegionEntryCount; ++i) {
    const SpiRegionEntry& entry = list->entries[i];
    if (entry.fregOffset == -1) continue;
    u32 value = 0;
    rc = SpiRegRead32(static_cast<u32>(entry.fregOffset), &value);
    if (rc != 0) return rc;
    u32 base = (value & 0x7FFF) << 12;
    u32 limit = (((value >> 16) & 0x7FFF) << 12) + 4095;
    VerboseMessage(kTextRegionLimit, static_cast<int>(i), entry.name, base, limit);
    if (limit > highestLimit) highestLimit = limit;
  }
  g_AvailableSpiMemory = highestLimit + 1;
  VerboseMessage(kTextAddressLimit, g_AvailableSpiMemory,
                 static_cast<int>(g_AvailableSpiMemory >> 10));

  u32 safMode = 0;
  rc = GetSpiAccessMode(&safMode);
  if (rc != 0) return rc;
  if (safMode != 0) {
    SpiDeviceRecord device = {};
    rc = GetInstalledDevice(0, 0, &device);
    if (rc != 0) return rc;
    g_InstalledDevices[0] = device;
    g_NumInstalledDevices = 1;
    g_TotalFlashMemorySize = device.size;
    NormalMessage(kTextSafMode);
  } else {
    NormalMessage(kTextDevicesFound);
    memset(g_InstalledDevices, 0, sizeof(g_InstalledDevices));
    g_NumInstalledDevices = 0;
    g_TotalFlashMemorySize = 0;
    u32 address = 0;
    for (u32 d = 0; d < kMaxInstalledSpiDevices; ++d) {
      SpiDeviceRecord device = {};
      rc = GetInstalledDevice(address, 0, &device);
      if (rc != 0) {
        // Device 0 must be identified (a part missing from the list
        // included); a second part that is not is simply left out.
        if (d == 0) return rc;
        break;
      }
      g_InstalledDevices[d] = device;
      ++g_NumInstalledDevices;
      g_TotalFlashMemorySize += device.size;
      NormalMessage(kTextDevice, device.name, device.jedecId & 0x00FFFFFF,
                    static_cast<int>(device.size >> 10),
                    static_cast<int>((static_cast<u64>(device.size) * 8) >> 10));
      NormalMessage(kTextNewLine);
      address += device.size;
    }
    if (g_AvailableSpiMemory > g_TotalFlashMemorySize)
      g_AvailableSpiMemory = g_TotalFlashMemorySize;
  }

  if (g_NumInstalledDevices == 2) {
    const SpiDeviceRecord& a = g_InstalledDevices[0];
    const SpiDeviceRecord& b = g_InstalledDevices[1];
    if (a.eraseBlockSize != b.eraseBlockSize || a.eraseOpcode != b.eraseOpcode ||
        a.writeGranularity != b.writeGranularity) {
      return kErrSpiIncompatibleDevices;
    }
  }

  // Without a valid descriptor hardware sequencing stays off.
  if (g_DescriptorValid == 0) return 0;
  NormalMessage(kTextHwSequencing);
  g_HwSequencingAvail = 1;
  g_UseHwSequencing = 1;
  if (g_NumInstalledDevices == 0 && GetFlashSpecsFromDescriptor() == 0) {
    return kErrSpiNoDeviceIdentified;
  }
  return 0;
}

u32 CheckDeviceVsccValById(u32 jedecId, u32 vscc, u32* foundVscc) {
  if (foundVscc == nullptr) return 0;
  *foundVscc = 0;
  if (((jedecId >> 16) & 0xFF) == 0) return 0;
  const SpiDeviceRecord* list = nullptr;
  u32 count = 0;
  ListFor(jedecId & 0xFFFF, &list, &count);
  if (list == nullptr || count == 0) return 0;

  u32 values[kMaxCollectedVscc] = {};
  u32 collected = 0;
  for (u32 i = 0; i < count && collected < kMaxCollectedVscc; ++i) {
    if ((list[i].jedecId & 0x00FFFFFF) == (jedecId & 0x00FFFFFF))
      values[collected++] = list[i].vscc;
  }
  if (collected == 0) return 0;
  for (u32 i = 0; i < collected; ++i) {
    if ((values[i] & 0xFFFF) == (vscc & 0xFFFF)) {
      *foundVscc = vscc & 0xFFFF;
      return 1;
    }
  }
  *foundVscc = values[0];
  return 0;
}

u32 LookupVsccValTableById(u8 manufacturer, u8 deviceLow, u8 deviceHigh, u32* values, u32 capacity,
                           u32* count) {
  if (values == nullptr || count == nullptr || capacity == 0 || manufacturer == 0) return 0;
  u32 key = static_cast<u32>(manufacturer) << 16 | static_cast<u32>(deviceHigh) << 8 | deviceLow;
  const SpiDeviceRecord* list = nullptr;
  u32 listCount = 0;
  ListFor(key & 0xFFFF, &list, &listCount);
  if (list == nullptr || listCount == 0) return 0;
  u32 found = 0;
  for (u32 i = 0; i < listCount && found < capacity; ++i) {
    if ((list[i].jedecId & 0x00FFFFFF) == key) values[found++] = list[i].vscc;
  }
  *count = found;
  return found != 0 ? 1 : 0;
}

u32 GetInstalledDeviceVsccValById(u32 index, u32* jedecId, u32* controllerVscc,
                                  u32* descriptorVscc) {
  if (jedecId == nullptr || controllerVscc == nullptr || descriptorVscc == nullptr) return 0;
  // Only two records exist whatever count the descriptor declares.
  u32 installed = g_NumInstalledDevices < kMaxInstalledSpiDevices ? g_NumInstalledDevices
                                                                  : kMaxInstalledSpiDevices;
  if (index == 0) {
    if (sVsccCursor < installed) {
      ReportInstalledDevice(sVsccCursor, jedecId, controllerVscc, descriptorVscc);
      return ++sVsccCursor;
    }
    sVsccCursor = 0;
    return 0;
  }
  if (installed == 0 || index > installed) return 0;
  ReportInstalledDevice(index - 1, jedecId, controllerVscc, descriptorVscc);
  return index;
}

ToolErrorCode ReadFromFlashBlock(u32 address, u8* buffer, u32 length, u32 showProgress,
                                 u32 askUser) {
  if (buffer == nullptr) return kToolInternalError;
  u32 safMode = 0;
  u32 rc = GetSpiAccessMode(&safMode);
  if (rc != 0) return rc;

  if (BeyondEndOfFlash(safMode, address, length)) {
    WarningMessage(kWarnPastEndOfFlash, "to read from", address, static_cast<int>(length),
                   static_cast<int>(g_TotalFlashMemorySize >> 10));
    i32 answer = 0;
    rc =
        PromptUser("Do you want to truncate the data and continue?", &answer, askUser == 0 ? 1 : 0);
    if (rc != 0) return rc;
    if (answer != 1) return kErrUserCancelled;
    length = address < g_TotalFlashMemorySize ? g_TotalFlashMemorySize - address : 0;
  }

  if (showProgress != 0) NormalMessage(kTextNewLine);
  rc = SpiRead(address, buffer, length, showProgress, 0, 1);
  if (rc != 0) return rc;
  if (showProgress != 0) NormalMessage(kTextNewLine);
  return 0;
}

ToolErrorCode IsBiosFlashLockedDown(u32* locked) { return LockDownBit(locked); }

ToolErrorCode IsGbeFlashLockedDown(u32* locked) { return LockDownBit(locked); }

ToolErrorCode CheckHost2OrakAccessPermission(u32* read, u32* write) {
  return HostAccessBits(10, 22, read, write);
}

ToolErrorCode CheckHost2EcAccessPermission(u32* read, u32* write) {
  return HostAccessBits(16, 28, read, write);
}

ToolErrorCode GetMasterAccessPermission(u32 masterIndex, u8* value) {
  if (value == nullptr || masterIndex > kMaxMasterIndex) return kToolInternalError;
  u32 dword = 0;
  u32 rc = ReadMasterDword(masterIndex, &dword);
  if (rc != 0) return rc;
  for (u32 i = 0; i < 4; ++i) value[i] = static_cast<u8>(dword >> (8 * i));
  return 0;
}

u32 GetProtectedRangeRegisterVals(u32 index, u32* base, u32* limit) {
  if (base == nullptr || limit == nullptr) return 0;
  u32 which = index;
  if (index == 0) {
    if (sProtectedRangeCursor > kSpiProtectedRangeCount) return 0;
    which = sProtectedRangeCursor;
  } else if (index > kSpiProtectedRangeCount) {
    return 0;
  }
  u32 value = 0;
  if (SpiRegRead32(kProtectedRangeRegisterBase + 4 * which, &value) != 0) return 0;
  *base = value & 0x7FFF;
  *limit = (value >> 16) & 0x7FFF;
  if (index == 0) return ++sProtectedRangeCursor;
  return index;
}
