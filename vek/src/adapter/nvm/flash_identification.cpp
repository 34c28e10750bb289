// Which flash part an adapter carries: the JEDEC id command and the three
// legacy id commands of serial parts (bit-banged), the software-id sequence
// of parallel parts in the flash window, and filling FlashInfo from the
// chip table row found.

#include "vek/src/adapter/nvm/flash_engine.h"

namespace {

const uint32_t kUnprotectWaitMs = 10;

// The two families whose rows the capacity byte tells apart.
uint16_t RefinedId(uint16_t id, uint8_t capacity) {
  if (id == 0x2020) {
    if (capacity == 0x10) return 0x20FC;
    if (capacity == 0x11) return 0x20FD;
    if (capacity >= 0x12 && capacity <= 0x17) return 0x20FE;
  } else if (id == 0x2080 && capacity == 0x15) {
    return 0x20FB;
  }
  return id;
}

// A family row's size from the capacity byte: 128 KB units for one maker,
// a power of two for the others.
uint32_t CapacitySize(uint8_t manufacturer, uint8_t capacity) {
  if (manufacturer == 0x1F) return static_cast<uint32_t>(capacity) << 17;
  return 1u << (capacity % 32);
}

// The JEDEC step; *hook gets the begin hook's status.
bool Jedec(AdapterStructure* adapter, uint32_t* size, uint16_t* id, const FlashChipEntry** row,
           VekStatus* hook) {
  *hook = VEK_SUCCESS;
  if (adapter == nullptr || size == nullptr || id == nullptr || row == nullptr) return false;
  *hook = _VekFlashBegin(adapter);
  if (*hook != VEK_SUCCESS) return false;
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, VEK_SPI_READ_JEDEC_ID);
  uint8_t manufacturer = _VekSerialFlashReadByte(adapter, true);
  uint8_t type = _VekSerialFlashReadByte(adapter, false);
  uint8_t capacity = _VekSerialFlashReadByte(adapter, false);
  _VekSerialFlashSetCS(adapter, 1);
  _VekFlashEnd(adapter);

  *id = static_cast<uint16_t>(manufacturer << 8 | type);
  bool found = _VekGetFlashChipInformationById(id, row);
  if (found) {
    uint16_t refined = RefinedId(*id, capacity);
    *id = refined;
    found = _VekGetFlashChipInformationById(id, row);
  }
  *size = (*row)->Size != 0 ? (*row)->Size : CapacitySize(manufacturer, capacity);
  return found;
}

// One legacy command: its bytes, then a two-byte id, looked up.
bool LegacyCommand(AdapterStructure* adapter, uint8_t command, bool address, uint16_t* id,
                   const FlashChipEntry** row) {
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, command);
  if (address) _VekSerialFlashSendAddress(adapter, 0);
  VekStatus read = _VekSerialGetFlashIdGeneric(adapter, id);
  _VekSerialFlashSetCS(adapter, 1);
  // An id that could not be read names no part.
  return read == VEK_SUCCESS && _VekGetFlashChipInformationById(id, row);
}

bool Legacy(AdapterStructure* adapter, uint32_t* size, uint16_t* id, const FlashChipEntry** row,
            VekStatus* hook) {
  *hook = VEK_SUCCESS;
  if (adapter == nullptr || size == nullptr || id == nullptr || row == nullptr) return false;
  *hook = _VekFlashBegin(adapter);
  if (*hook != VEK_SUCCESS) return false;
  bool found = LegacyCommand(adapter, VEK_SPI_READ_ID_90, true, id, row) ||
               LegacyCommand(adapter, VEK_SPI_READ_ID_AB, true, id, row) ||
               LegacyCommand(adapter, VEK_SPI_READ_ID_15, false, id, row);
  _VekFlashEnd(adapter);
  // Only the JEDEC road sizes a family row from the part.
  *size = found ? (*row)->Size : 0;
  return found;
}

}  // namespace

bool _VekSerialGetFlashIdAndSizeJedec(AdapterStructure* adapter, uint32_t* size, uint16_t* id,
                                      const FlashChipEntry** row) {
  VekStatus hook = VEK_SUCCESS;
  return Jedec(adapter, size, id, row, &hook);
}

bool _VekSerialGetFlashIdAndSizeLegacy(AdapterStructure* adapter, uint32_t* size, uint16_t* id,
                                       const FlashChipEntry** row) {
  VekStatus hook = VEK_SUCCESS;
  return Legacy(adapter, size, id, row, &hook);
}

VekStatus _VekSerialGetFlashIdGeneric(AdapterStructure* adapter, uint16_t* id) {
  if (adapter == nullptr || id == nullptr) return VEK_INVALID_PARAMETER;
  uint8_t first = _VekSerialFlashReadByte(adapter, true);
  uint8_t second = _VekSerialFlashReadByte(adapter, false);
  *id = static_cast<uint16_t>(first << 8 | second);
  return VEK_SUCCESS;
}

VekStatus _VekSerialGetFlashInformation(AdapterStructure* adapter) {
  uint32_t size = 0;
  uint16_t id = 0;
  const FlashChipEntry* row = nullptr;
  VekStatus hook = VEK_SUCCESS;
  bool found = Jedec(adapter, &size, &id, &row, &hook);
  // Lines the module could not take tell nothing about the part.
  if (hook != VEK_SUCCESS) return hook;
  if (!found) {
    found = Legacy(adapter, &size, &id, &row, &hook);
    if (hook != VEK_SUCCESS) return hook;
  }
  if (found) return _VekSerialPopulateFlashInformation(adapter, row, size);
  if (adapter != nullptr) {
    adapter->Flash.FlashId = VEK_GENERIC_FLASH_ID;
    adapter->Flash.ChipTableId = VEK_GENERIC_FLASH_ID;
  }
  return VEK_FLASH_DOES_NOT_EXIST;
}

VekStatus _VekSerialPopulateFlashInformation(AdapterStructure* adapter, const FlashChipEntry* row,
                                             uint32_t size) {
  if (adapter == nullptr || row == nullptr) return VEK_INVALID_PARAMETER;
  FlashInfo& flash = adapter->Flash;
  flash.FlashId = row->Id;
  flash.ChipTableId = row->Id;
  flash.ChipSize = size;
  flash.TableChipSize = size;
  flash.Populated = 1;
  flash.SectorSize = row->SectorSize;
  flash.BlockSize = row->BlockSize;
  flash.ChipName = row->Name;
  flash.Kind = row->Kind;
  flash.ChipEraseOpcode = row->ChipEraseOpcode;
  flash.SectorEraseOpcode = row->SectorEraseOpcode;
  flash.BlockEraseOpcode = row->BlockEraseOpcode;
  flash.ReadOpcode = row->ReadOpcode;
  flash.ProgramOpcode = row->ProgramOpcode;
  flash.WriteEnableOpcodes = row->WriteEnableOpcodes;
  flash.Unprotect = row->Unprotect;
  if (row->Unprotect == 1) VekUnprotectFlash(adapter);
  return VEK_SUCCESS;
}

void _VekModuleUnprotectFlash(VekAdapterHandle handle) {
  // Public, so the handle is tested, although identification is its caller.
  if (!VEK_HANDLE_VALID(handle)) return;
  if (handle->Flash.Unprotect != 1) return;
  if (handle->Functions.UnprotectFlash != nullptr) {
    // Best effort: a part left protected fails the erase or write that follows.
    (void)handle->Functions.UnprotectFlash(handle, 1);
  }
  VekDelayMilliseconds(kUnprotectWaitMs);
}

VekStatus _VekGetFlashIdAndSize(AdapterStructure* adapter, uint32_t* size, uint16_t* id) {
  VekMaskedDebugPrint(VEK_FLASH_ID_TRACE,
                      "Entering _VekGetFlashIdAndSize - Issuing Parallel Flash ID Command\n");
  if (size == nullptr || id == nullptr) return VEK_INVALID_PARAMETER;
  // The id command, the two id bytes, and the reset back to read mode; the
  // first step that fails ends it, and the reset and protection are still
  // tried after a failure once the part may be in id mode.
  VekStatus status = _VekFlashLatchWriteEnable(adapter);
  if (status != VEK_SUCCESS) return status;
  status = VekWriteFlash8(adapter, 0x5555, 0xAA);
  if (status == VEK_SUCCESS) status = VekWriteFlash8(adapter, 0x2AAA, 0x55);
  if (status == VEK_SUCCESS) status = VekWriteFlash8(adapter, 0x5555, 0x90);
  VekDelayMicroseconds(10);
  uint8_t manufacturer = 0;
  uint8_t device = 0;
  if (status == VEK_SUCCESS) status = VekReadFlash8(adapter, 0, &manufacturer);
  if (status == VEK_SUCCESS) status = VekReadFlash8(adapter, 1, &device);
  VekStatus reset = VekWriteFlash8(adapter, 0x5555, 0xAA);
  if (reset == VEK_SUCCESS) reset = VekWriteFlash8(adapter, 0x2AAA, 0x55);
  if (reset == VEK_SUCCESS) reset = VekWriteFlash8(adapter, 0x5555, 0xF0);
  VekDelayMicroseconds(10);
  VekStatus disabled = _VekFlashLatchWriteDisable(adapter);
  if (status == VEK_SUCCESS) status = reset;
  if (status == VEK_SUCCESS) status = disabled;
  if (status != VEK_SUCCESS) return status;
  *id = static_cast<uint16_t>(manufacturer << 8 | device);
  *size = _VekGetFlashSizeById(*id);
  return VEK_SUCCESS;
}

uint32_t _VekGetFlashSizeById(uint16_t id) {
  static const struct {
    uint16_t id;
    uint32_t size;
  } kSizes[] = {
      {0x1FDC, 0x8000},   {0x31B9, 0x8000},  {0x1F03, 0x10000}, {0x1F3D, 0x10000},
      {0x2002, 0x10000},  {0x2027, 0x10000}, {0x31B8, 0x10000}, {0xBF3D, 0x10000},
      {0xBFB4, 0x10000},  {0xBFD4, 0x10000}, {0x1F05, 0x20000}, {0x1F17, 0x20000},
      {0x1F35, 0x20000},  {0x31B4, 0x20000}, {0x89B4, 0x20000}, {0xBFD5, 0x20000},
      {0x012A, 0x40000},  {0x1F07, 0x40000}, {0x1FBA, 0x40000}, {0x31BD, 0x40000},
      {0x89BD, 0x40000},  {0xBFD6, 0x40000}, {0x1F13, 0x80000}, {0xBFD7, 0x80000},
      {0xEF40, 0xFA0000},  // 16,384,000 bytes
  };
  for (const auto& entry : kSizes) {
    if (entry.id == id) return entry.size;
  }
  VekMaskedDebugPrint(VEK_FLASH_TRACE, "Flash ID 0x%04x not recognized\n", id);
  return 0;
}
