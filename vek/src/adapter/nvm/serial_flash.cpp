// Serial flash reached by bit-banging: byte and range reads, byte writes,
// erases by unit and of the whole part, and the two image writers (page
// programming, and the auto-address-increment sequence). Each public
// transaction runs between the module's begin and end hooks; a begin hook
// that did not get the lines ends it before the lines are touched.

#include "vek/src/adapter/nvm/flash_engine.h"

namespace {

// Erase polls: 100 status reads 100 ms apart per unit; the whole part 600.
const uint32_t kUnitErasePolls = 100;
const uint32_t kUnitErasePollUs = 100000;
const uint32_t kChipErasePolls = 600;
const uint32_t kChipErasePollUs = 100000;
// Program polls: 1,000 status reads 5 us apart per group.
const uint32_t kProgramPolls = 1000;
const uint32_t kProgramPollUs = 5;
const uint32_t kAutoIncrementStepUs = 21;

VekStatus ReadOne(AdapterStructure* adapter, uint32_t offset, uint8_t* value) {
  *value = 0;
  VekStatus status = _VekFlashBegin(adapter);
  if (status != VEK_SUCCESS) return status;
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, VEK_SPI_READ);
  _VekSerialFlashSendAddress(adapter, offset);
  *value = _VekSerialFlashReadByte(adapter, true);
  _VekSerialFlashSetCS(adapter, 1);
  _VekFlashEnd(adapter);
  return VEK_SUCCESS;
}

void WriteOne(AdapterStructure* adapter, uint32_t offset, uint8_t value) {
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, VEK_SPI_PAGE_PROGRAM);
  _VekSerialFlashSendAddress(adapter, offset);
  _VekSerialFlashClockOutCommand(adapter, value);
  _VekSerialFlashSetCS(adapter, 1);
}

// The unit and opcode of a range erase: the sector when the part has one,
// else the block; false when it has neither.
bool RangeUnit(const FlashInfo& flash, uint32_t* unit, uint8_t* opcode) {
  if (flash.SectorSize != 0 && flash.SectorEraseOpcode != 0) {
    *unit = flash.SectorSize;
    *opcode = flash.SectorEraseOpcode;
  } else {
    *unit = flash.BlockSize;
    *opcode = flash.BlockEraseOpcode;
  }
  return *unit != 0 && *opcode != 0;
}

// One erase command per unit, so that every byte of [start, end) lies in a
// block an erase cleared. The walk steps by the table's unit; when that
// step would leave a block between two commands untouched (a unit that is
// not a power of two drifts), the next command goes to that block instead,
// and the walk goes on until the block of the last byte was erased. The
// caller holds the lines.
VekStatus EraseUnits(AdapterStructure* adapter, uint64_t start, uint64_t end, uint8_t opcode,
                     uint32_t unit) {
  const uint64_t align = _VekFlashEraseAlignment(unit);
  uint64_t address = start / align * align;
  uint64_t erasedTo = address;
  while (erasedTo < end) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Erasing Sector cmd(%x) range %d-%d\n", opcode,
                        static_cast<int>(address), static_cast<int>(address + unit));
    _VekSerialFlashWriteEnable(adapter);
    _VekSerialFlashSetCS(adapter, 0);
    _VekSerialFlashClockOutCommand(adapter, opcode);
    _VekSerialFlashSendAddress(adapter, static_cast<uint32_t>(address));
    _VekSerialFlashSetCS(adapter, 1);
    uint8_t status = 0;
    bool idle = _VekSerialFlashWaitIdle(adapter, kUnitErasePolls, kUnitErasePollUs, &status);
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Status Register = %08X\n", status);
    if (!idle) {
      VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Timeout error on erase\n");
      return VEK_TIMEOUT_ERROR;
    }
    erasedTo = address / align * align + align;
    uint64_t next = address + unit;
    if (next / align * align > erasedTo) next = erasedTo;
    address = next;
  }
  return VEK_SUCCESS;
}

// The byte the image holds at a flash address of [start, end), the erased
// value outside it.
uint8_t ImageByte(const uint8_t* buffer, uint64_t start, uint64_t end, uint64_t address) {
  return address >= start && address < end ? buffer[address - start] : 0xFF;
}

// The image writers' checks: the chip size, and a write that stays on it.
VekStatus WriterChecks(AdapterStructure* adapter, const uint8_t* buffer, uint32_t length,
                       uint32_t flashOffset, uint32_t* chipSize) {
  *chipSize = 0;
  VekStatus status = VekGetFlashChipSize(adapter, chipSize);
  if (status != VEK_SUCCESS || *chipSize == 0) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Failed to read flash chip size\n");
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  // Addresses past the part wrap to its start on the lines.
  if (buffer == nullptr || !_VekRangeFits(flashOffset, length, *chipSize)) {
    return VEK_INVALID_PARAMETER;
  }
  return VEK_SUCCESS;
}

// Progress of the image writers: reported at the start and whenever the
// written part passes a multiple of 1 KB.
void WriterProgress(VekProgressCallback progress, uint64_t done, uint64_t* lastKb,
                    uint32_t flashOffset, uint32_t chipSize, uint32_t length) {
  if (progress == nullptr) return;
  if (done != 0 && done / 1024 == *lastKb) return;
  *lastKb = done / 1024;
  uint64_t percent = static_cast<uint64_t>(flashOffset) * 100u / chipSize +
                     done * 100u / (static_cast<uint64_t>(flashOffset) + length);
  progress(static_cast<uint8_t>(percent));
}

}  // namespace

uint32_t _VekFlashEraseAlignment(uint32_t unit) {
  uint32_t align = 1;
  while (unit != 0 && align <= unit / 2) align <<= 1;
  return align;
}

uint64_t _VekFlashEraseEnd(uint64_t offset, uint64_t size, uint32_t unit) {
  uint64_t align = _VekFlashEraseAlignment(unit);
  if (size == 0) return offset;
  return (offset + size - 1) / align * align + align;
}

VekStatus VekSerialReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  return ReadOne(handle, offset, value);
}

VekStatus VekSerialReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  *value = 0;
  uint8_t low = 0;
  uint8_t high = 0;
  VekStatus status = ReadOne(handle, offset, &low);
  if (status != VEK_SUCCESS) return status;
  status = ReadOne(handle, offset + 1, &high);
  if (status != VEK_SUCCESS) return status;
  *value = static_cast<uint16_t>(high << 8 | low);
  return VEK_SUCCESS;
}

VekStatus VekSerialReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  *value = 0;
  uint16_t low = 0;
  uint16_t high = 0;
  VekStatus status = VekSerialReadFlash16(handle, offset, &low);
  if (status != VEK_SUCCESS) return status;
  status = VekSerialReadFlash16(handle, offset + 2, &high);
  if (status != VEK_SUCCESS) return status;
  *value = static_cast<uint32_t>(high) << 16 | low;
  return VEK_SUCCESS;
}

VekStatus VekSerialWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // The caller enables writing and gives the part its time.
  WriteOne(handle, offset, value);
  return VEK_SUCCESS;
}

VekStatus VekSerialWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  VekStatus status = VekSerialWriteFlash8(handle, offset, static_cast<uint8_t>(value));
  if (status != VEK_SUCCESS) return status;
  return VekSerialWriteFlash8(handle, offset + 1, static_cast<uint8_t>(value >> 8));
}

VekStatus VekSerialWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) {
    VekStatus status =
        VekSerialWriteFlash8(handle, offset + i, static_cast<uint8_t>(value >> 8 * i));
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekModuleSerialReadFlashImageFromOffset(VekAdapterHandle handle, uint32_t length,
                                                   uint8_t* buffer, uint32_t offset,
                                                   VekProgressCallback progress,
                                                   uint8_t startPercent) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  if (length == 0) return VEK_SUCCESS;
  AdapterStructure* adapter = handle;
  VekStatus status = _VekFlashBegin(adapter);
  if (status != VEK_SUCCESS) return status;
  // One command and address for the whole range; the part advances.
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, VEK_SPI_READ);
  _VekSerialFlashSendAddress(adapter, offset);
  uint64_t span = startPercent < 100 ? 100u - startPercent : 0;
  for (uint32_t i = 0; i < length; ++i) {
    buffer[i] = _VekSerialFlashReadByte(adapter, i == 0);
    if (progress != nullptr && i != 0 && i % 50 == 0) {
      progress(static_cast<uint8_t>(startPercent + i * span / length));
    }
  }
  _VekSerialFlashSetCS(adapter, 1);
  _VekFlashEnd(adapter);
  return VEK_SUCCESS;
}

VekStatus VekSerialReadFlashImage(VekAdapterHandle handle, uint32_t length, uint8_t* buffer) {
  return VekSerialReadFlashImageFromOffset(handle, length, buffer, 0, nullptr, 0);
}

VekStatus _VekEraseFlashSectors(AdapterStructure* adapter, uint32_t size, uint8_t opcode,
                                uint32_t unit) {
  if (size == 0) return VEK_TIMEOUT_ERROR;  // nothing erased
  if (unit == 0 || opcode == 0) return VEK_FLASH_CHIP_NOT_SUPPORTED;
  return EraseUnits(adapter, 0, size, opcode, unit);
}

VekStatus VekEraseFlashSectorRange(VekAdapterHandle handle, uint32_t offset, uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_TIMEOUT_ERROR;
  AdapterStructure* adapter = handle;
  if (size == 0) return VEK_TIMEOUT_ERROR;
  uint32_t unit = 0;
  uint8_t opcode = 0;
  if (!RangeUnit(adapter->Flash, &unit, &opcode)) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Flash part has no sector or block erase\n");
    return VEK_FLASH_CHIP_NOT_SUPPORTED;
  }
  // Past the part the address wraps to its start: refuse instead.
  if (adapter->Flash.ChipSize != 0 && !_VekRangeFits(offset, size, adapter->Flash.ChipSize)) {
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = _VekFlashBegin(adapter);
  if (status != VEK_SUCCESS) return status;
  status = EraseUnits(adapter, offset, static_cast<uint64_t>(offset) + size, opcode, unit);
  _VekFlashEnd(adapter);
  return status;
}

VekStatus _VekSerialEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size) {
  return VekEraseFlashSectorRange(handle, offset, size);
}

VekStatus VekEraseSectorsForImage(VekAdapterHandle handle, uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = handle;
  const FlashInfo& flash = adapter->Flash;
  if (flash.Populated == 0) return VekEraseFlashImage(handle);
  uint8_t opcode = flash.SectorEraseOpcode;
  uint32_t unit = flash.SectorSize;
  if (flash.SectorEraseOpcode == 0 || (flash.BlockEraseOpcode != 0 && size > flash.SectorSize)) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Running large sector erase\n");
    opcode = flash.BlockEraseOpcode;
    unit = flash.BlockSize;
  } else {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Running small sector erase\n");
  }
  if (opcode == 0 || unit == 0) {
    // A part that erases only whole: its whole-part erase, unless that is
    // what asked (it has no chip erase either then).
    if (flash.ChipEraseOpcode != 0) return VekEraseFlashImage(handle);
    return VEK_FLASH_CHIP_NOT_SUPPORTED;
  }
  VekStatus status = _VekFlashBegin(adapter);
  if (status != VEK_SUCCESS) return status;
  status = _VekEraseFlashSectors(adapter, size, opcode, unit);
  _VekFlashEnd(adapter);
  return status;
}

VekStatus _VekSerialEraseFlashImage(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  uint32_t flashSize = 0;
  VekStatus status = _VekFlashWindowSize(handle, &flashSize);
  if (status != VEK_SUCCESS) return status;
  if (adapter->Flash.ChipEraseOpcode == 0) {
    // Without a chip erase the part is erased unit by unit, in transactions
    // of its own. An unidentified part has no opcodes to erase with.
    if (adapter->Flash.Populated == 0) return VEK_FLASH_CHIP_NOT_SUPPORTED;
    return VekEraseSectorsForImage(handle, adapter->Flash.ChipSize);
  }
  status = _VekFlashBegin(adapter);
  if (status != VEK_SUCCESS) return status;
  _VekSerialFlashWriteEnable(adapter);
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, adapter->Flash.ChipEraseOpcode);
  _VekSerialFlashSetCS(adapter, 1);
  bool idle = _VekSerialFlashWaitIdle(adapter, kChipErasePolls, kChipErasePollUs);
  _VekFlashEnd(adapter);
  if (!idle) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Timeout error on erase\n");
    return VEK_TIMEOUT_ERROR;
  }
  return VEK_SUCCESS;
}

VekStatus _VekAtmelSerialWriteFlashFirst8(AdapterStructure* adapter, uint32_t address,
                                          uint8_t value) {
  _VekSerialFlashWriteEnable(adapter);
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, VEK_SPI_PAGE_PROGRAM);
  _VekSerialFlashSendAddress(adapter, address);
  _VekSerialFlashClockOutCommand(adapter, value);
  return VEK_SUCCESS;
}

VekStatus _VekAtmelSerialWriteFlashNext8(AdapterStructure* adapter, uint8_t value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  _VekSerialFlashClockOutCommand(adapter, value);
  return VEK_SUCCESS;
}

namespace {

// One auto-address-increment step: the command, the address on the first
// step only, and a unit of the image.
void AutoIncrementStep(AdapterStructure* adapter, const uint32_t* address, const uint8_t* bytes,
                       uint32_t count) {
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, adapter->Flash.ProgramOpcode);
  if (address != nullptr) _VekSerialFlashSendAddress(adapter, *address);
  for (uint32_t b = 0; b < count; ++b) _VekSerialFlashClockOutCommand(adapter, bytes[b]);
  _VekSerialFlashSetCS(adapter, 1);
  VekDelayMicroseconds(kAutoIncrementStepUs);
}

}  // namespace

VekStatus _VekSstSerialWriteFlashFirst8(AdapterStructure* adapter, uint32_t address,
                                        const uint8_t* bytes, uint32_t count) {
  AutoIncrementStep(adapter, &address, bytes, count);
  return VEK_SUCCESS;
}

VekStatus _VekSstSerialWriteFlashNext8(AdapterStructure* adapter, const uint8_t* bytes,
                                       uint32_t count) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  AutoIncrementStep(adapter, nullptr, bytes, count);
  return VEK_SUCCESS;
}

VekStatus _VekAtmelSerialFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer,
                                         uint32_t length, uint32_t flashOffset,
                                         VekProgressCallback progress) {
  uint32_t chipSize = 0;
  VekStatus status = WriterChecks(adapter, buffer, length, flashOffset, &chipSize);
  if (status != VEK_SUCCESS) return status;
  status = _VekFlashBegin(adapter);
  if (status != VEK_SUCCESS) return status;
  uint64_t lastKb = 0;
  uint32_t p = 0;
  while (p < length) {
    WriterProgress(progress, p, &lastKb, flashOffset, chipSize, length);
    // A group ends at the part's page boundary: a page program wraps inside
    // its page.
    uint32_t address = flashOffset + p;
    uint32_t count = VEK_SPI_PAGE_SIZE - address % VEK_SPI_PAGE_SIZE;
    if (count > length - p) count = length - p;
    // The line steps carry no status (always 0); the busy poll below judges.
    (void)_VekAtmelSerialWriteFlashFirst8(adapter, address, buffer[p]);
    for (uint32_t i = 1; i < count; ++i) {
      (void)_VekAtmelSerialWriteFlashNext8(adapter, buffer[p + i]);
    }
    _VekSerialFlashSetCS(adapter, 1);
    if (!_VekSerialFlashWaitIdle(adapter, kProgramPolls, kProgramPollUs)) {
      VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE,
                          "_VekAtmelSerialFlashWriteImage: Flash write failed for offset 0x%x\n",
                          p);
      _VekFlashEnd(adapter);
      return VEK_FLASH_WRITE_FAILED;
    }
    p += count;
  }
  _VekFlashEnd(adapter);
  return VEK_SUCCESS;
}

VekStatus _VekSstSerialFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                       uint32_t flashOffset, VekProgressCallback progress) {
  uint32_t chipSize = 0;
  VekStatus status = WriterChecks(adapter, buffer, length, flashOffset, &chipSize);
  if (status != VEK_SUCCESS) return status;
  if (length == 0) return VEK_SUCCESS;
  status = _VekFlashBegin(adapter);
  if (status != VEK_SUCCESS) return status;
  // The byte-program parts take one byte per step, the word-program parts
  // two; a word that reaches past either end of the image carries the
  // erased value there, which programs nothing.
  const uint32_t unit = adapter->Flash.ProgramOpcode == VEK_SPI_BYTE_PROGRAM_AAI ? 1 : 2;
  const uint64_t start = flashOffset;
  const uint64_t end = start + length;
  const uint64_t first = start / unit * unit;
  uint64_t lastKb = 0;
  for (uint64_t group = first; group < end; group += VEK_SPI_PAGE_SIZE) {
    WriterProgress(progress, group - first, &lastKb, flashOffset, chipSize, length);
    _VekSerialFlashWriteEnable(adapter);
    for (uint64_t q = group; q < end && q - group < VEK_SPI_PAGE_SIZE; q += unit) {
      uint8_t bytes[2] = {ImageByte(buffer, start, end, q), ImageByte(buffer, start, end, q + 1)};
      // The first step carries the address; the part advances it itself.
      // The line steps carry no status (always 0); the busy poll below judges.
      if (q == group) {
        (void)_VekSstSerialWriteFlashFirst8(adapter, static_cast<uint32_t>(q), bytes, unit);
      } else {
        (void)_VekSstSerialWriteFlashNext8(adapter, bytes, unit);
      }
    }
    _VekSerialFlashWriteDisable(adapter);
    if (!_VekSerialFlashWaitIdle(adapter, kProgramPolls, kProgramPollUs)) {
      VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE,
                          "_VekSstSerialFlashWriteImage: Flash write failed for offset 0x%x\n",
                          static_cast<uint32_t>(group));
      _VekFlashEnd(adapter);
      return VEK_FLASH_WRITE_FAILED;
    }
  }
  _VekFlashEnd(adapter);
  return VEK_SUCCESS;
}
