// Module 4's NIC flash: a fixed 1 MB serial part behind a command engine of
// two registers (command with opcode and byte address, and data). The
// engine moves 32-bit words: a read returns the word that holds the byte
// address (the address rounded down to a multiple of 4), and a program
// writes one word.

#include <string.h>

#include "vek/adapters/module4/module4.h"

namespace {

const uint32_t kFlashMask = VEK_DEBUG_FLASH;
// Every wait of the engine: up to 10,000,000 polls, 1 us apart.
const uint32_t kEnginePolls = 10000000;
const uint64_t kEngineBudgetUs = 10000000;
// Whole images move in 100 chunks, so that progress can be reported.
const uint32_t kImageChunks = 100;

bool OpcodeAccepted(uint32_t opcode) {
  switch (opcode) {
    case VARDO_FLASH_WRITE_STATUS:
    case VARDO_FLASH_PROGRAM:
    case VARDO_FLASH_READ_STATUS:
    case VARDO_FLASH_WRITE_ENABLE:
    case VARDO_FLASH_READ:
    case VARDO_FLASH_CHIP_ERASE:
    case VARDO_FLASH_BLOCK_ERASE:
      return true;
    default:
      return false;
  }
}

VekStatus WriteEnable(VekAdapterHandle handle) {
  VekStatus status = _VekVardoWriteFlashCommand(handle, VARDO_FLASH_WRITE_ENABLE, 0);
  if (status != VEK_SUCCESS) VekMaskedDebugPrint(kFlashMask, "Failed to enable flash for write\n");
  return status;
}

// Clears the part's status register. The data register also takes the
// status byte of every 0x05, so it is loaded with 0 right before the write:
// whatever it held last would go into the block-protect bits.
VekStatus WriteStatus(VekAdapterHandle handle) {
  VekStatus status = _VekModuleWriteMacRegister32(handle, VARDO_FLASH_DATA, 0);
  if (status == VEK_SUCCESS) {
    status = _VekVardoWriteFlashCommand(handle, VARDO_FLASH_WRITE_STATUS, 0);
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kFlashMask, "Failed to write flash status register\n");
  }
  return status;
}

// One look-up pass of the FIFO bits: 0 when they read "ready", the status
// of a card gone at once when the register reads all ones, else the
// time-out.
VekStatus WaitForFifo(VekAdapterHandle handle) {
  VardoDeadline deadline(kEngineBudgetUs);
  for (uint32_t i = 0; i < kEnginePolls; ++i) {
    uint32_t command = _VekReadMacReg(handle, VARDO_FLASH_COMMAND);
    if (VardoGone(command)) return VEK_CANNOT_ACCESS_REGISTERS;
    if ((command & VARDO_FLASH_FIFO_MASK) == VARDO_FLASH_FIFO_READY) return VEK_SUCCESS;
    if (deadline.Passed()) break;
    VekDelayMicroseconds(1);
  }
  return VEK_TIMEOUT_ERROR;
}

// The 100 chunks of an image: chunk k's first word and its word count. An
// image under 400 bytes goes word by word. A tail of 1 to 3 bytes beyond
// the last whole word is one more word.
struct ImageChunks {
  uint32_t words;       // words of the image, the tail included
  uint32_t count;       // chunks
  uint32_t chunkWords;  // words of each chunk but the last
  uint32_t First(uint32_t chunk) const { return chunk * chunkWords; }
  uint32_t Words(uint32_t chunk) const {
    return chunk + 1 == count ? words - chunk * chunkWords : chunkWords;
  }
};

ImageChunks SplitImage(uint32_t size) {
  ImageChunks chunks = {};
  chunks.words = size / 4 + (size % 4 != 0 ? 1 : 0);
  uint32_t perChunk = size / (4 * kImageChunks);
  if (perChunk != 0) {
    chunks.count = kImageChunks;
    chunks.chunkWords = perChunk;
  } else {
    chunks.count = chunks.words;
    chunks.chunkWords = 1;
  }
  return chunks;
}

// The image's words from word `first` on, little-endian, the bytes past its
// end read as erased flash.
void ImageWords(const uint8_t* image, uint32_t size, uint32_t first, uint32_t count,
                uint32_t* words) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    for (uint32_t b = 0; b < 4; ++b) {
      uint64_t at = (static_cast<uint64_t>(first) + i) * 4 + b;
      uint32_t byte = at < size ? image[at] : 0xFFu;
      word |= byte << (8 * b);
    }
    words[i] = word;
  }
}

void Report(VekProgressCallback progress, uint32_t chunksLeftBefore) {
  if (progress != nullptr) progress(static_cast<uint8_t>(kImageChunks - chunksLeftBefore));
}

}  // namespace

// The part on every module-4 adapter.
const FlashChipEntry Global_VardoFlashPart = {
    0x2020,                    // JEDEC id
    VARDO_FLASH_SIZE,          // size
    0,                         // sector size
    VARDO_FLASH_BLOCK,         // block size
    "Numonyx M25P080",         // name
    VEK_FLASH_KIND_STANDARD,   // kind
    VARDO_FLASH_CHIP_ERASE,    // chip erase
    0,                         // sector erase
    VARDO_FLASH_BLOCK_ERASE,   // block erase
    VARDO_FLASH_READ,          // read
    VARDO_FLASH_PROGRAM,       // program
    VARDO_FLASH_WRITE_ENABLE,  // write enable
    0,                         // no unprotect
};

/* ------------------------------------------------------------------------ */
/* Identity                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoMapAndIdFlash(AdapterStructure* adapter) {
  if (adapter == nullptr || adapter->MacType != VARDO_MAC_TYPE) return VEK_SUCCESS;
  // The part has no unprotect step, so populating it writes nothing.
  VekStatus status =
      _VekSerialPopulateFlashInformation(adapter, &Global_VardoFlashPart, VARDO_FLASH_SIZE);
  adapter->Flash.FlashSize = VARDO_FLASH_SIZE;
  return status;
}

VekStatus _VekVardoGetFlashChipId(VekAdapterHandle handle, uint16_t* id) {
  if (handle == nullptr || id == nullptr) return VEK_INVALID_PARAMETER;
  *id = handle->Flash.FlashId;
  return VEK_SUCCESS;
}

VekStatus _VekVardoGetFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (handle == nullptr || size == nullptr) return VEK_INVALID_PARAMETER;
  *size = handle->Flash.TableChipSize;
  return VEK_SUCCESS;
}

VekStatus _VekVardoGetFlashChipIdString(VekAdapterHandle handle, char* text,
                                        uint32_t* capacityLength) {
  if (handle == nullptr || capacityLength == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Flash.ChipName == nullptr) return VEK_INVALID_PARAMETER;
  return _VekDeliverText(handle->Flash.ChipName, text, capacityLength);
}

/* ------------------------------------------------------------------------ */
/* The command engine                                                       */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoPollFlashCmdNotBusy(VekAdapterHandle handle) {
  VardoDeadline deadline(kEngineBudgetUs);
  for (uint32_t i = 0; i < kEnginePolls; ++i) {
    uint32_t command = _VekReadMacReg(handle, VARDO_FLASH_COMMAND);
    // All ones is a card gone, not a busy engine: no wait brings it back.
    if (VardoGone(command)) {
      VekMaskedDebugPrint(kFlashMask, "Flash command register reads all ones\n");
      return VEK_CANNOT_ACCESS_REGISTERS;
    }
    if ((command & VARDO_FLASH_ENGINE_BUSY) == 0) return VEK_SUCCESS;
    if (deadline.Passed()) break;
    VekDelayMicroseconds(1);
  }
  VekMaskedDebugPrint(kFlashMask,
                      "Flash command register busy timeout. Fatal flash controller error\n");
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekVardoWriteFlashCommand(VekAdapterHandle handle, uint32_t opcode, uint32_t address) {
  // An opcode the engine does not take never reaches it.
  if (!OpcodeAccepted(opcode)) return VARDO_FLASH_BAD_OPCODE;
  VekStatus status = _VekVardoPollFlashCmdNotBusy(handle);
  if (status != VEK_SUCCESS) return status;
  status = _VekModuleWriteMacRegister32(handle, VARDO_FLASH_COMMAND,
                                        opcode << 24 | (address & 0xFFFFFFu));
  if (status != VEK_SUCCESS) return status;
  return _VekVardoPollFlashCmdNotBusy(handle);
}

VekStatus _VekVardoPollFlashCmdWorkDone(VekAdapterHandle handle) {
  VardoDeadline deadline(kEngineBudgetUs);
  for (uint32_t i = 0; i < kEnginePolls; ++i) {
    VekStatus status = _VekVardoWriteFlashCommand(handle, VARDO_FLASH_READ_STATUS, 0);
    if (status == VEK_CANNOT_ACCESS_REGISTERS) return status;
    if (status == VEK_SUCCESS) {
      uint32_t data = _VekReadMacReg(handle, VARDO_FLASH_DATA);
      if (VardoGone(data)) return VEK_CANNOT_ACCESS_REGISTERS;
      if ((data & VARDO_FLASH_PART_WIP) == 0) return VEK_SUCCESS;
    }
    if (deadline.Passed()) break;
    VekDelayMicroseconds(1);
  }
  VekMaskedDebugPrint(kFlashMask, "Flash command is in progress. Fatal flash controller error\n");
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekVardoPollFlashFifoStatus(VekAdapterHandle handle) {
  VekStatus status = WaitForFifo(handle);
  // A card gone has no FIFO to recover.
  if (status == VEK_SUCCESS || status == VEK_CANNOT_ACCESS_REGISTERS) return status;
  // Recovery: clear the status register and try once more.
  status = WriteEnable(handle);
  if (status != VEK_SUCCESS) return status;
  status = WriteStatus(handle);
  if (status != VEK_SUCCESS) return status;
  // Best effort: a FIFO still not ready is found by the work-done poll
  // below, a card gone as well.
  (void)WaitForFifo(handle);
  status = _VekModuleWriteMacRegister32(handle, VARDO_FLASH_DATA, 0);
  if (status == VEK_SUCCESS) status = _VekVardoPollFlashCmdWorkDone(handle);
  if (status != VEK_SUCCESS) return status;
  status = WriteEnable(handle);
  if (status != VEK_SUCCESS) return status;
  return WriteStatus(handle);
}

namespace {

// The read-back of a programmed word. The data register is the road both
// ways and still holds what the engine last handed over, so it is loaded
// with the word's complement first: only a read the engine really ran
// brings the programmed word back.
VekStatus ReadBack(VekAdapterHandle handle, uint32_t address, uint32_t written) {
  VekStatus status = _VekModuleWriteMacRegister32(handle, VARDO_FLASH_DATA, ~written);
  if (status != VEK_SUCCESS) return status;
  uint32_t stored = 0;
  status = _VekVardoReadFlash32(handle, address, &stored);
  if (status != VEK_SUCCESS) return status;
  if (stored != written) {
    VekMaskedDebugPrint(kFlashMask | VEK_DEBUG_ERROR,
                        "Flash dword 0x%06x reads back 0x%08x after 0x%08x was written\n", address,
                        stored, written);
    return VEK_FLASH_WRITE_FAILED;
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekVardoWriteFlashData(VekAdapterHandle handle, const uint32_t* words,
                                  uint32_t flashOffset, uint32_t wordCount) {
  if (words == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekVardoPollFlashFifoStatus(handle);
  if (status != VEK_SUCCESS) return status;
  uint32_t address = flashOffset & 0xFFFFFCu;
  for (uint32_t i = 0; i < wordCount; ++i, address += 4) {
    status = _VekModuleWriteMacRegister32(handle, VARDO_FLASH_DATA, words[i]);
    if (status != VEK_SUCCESS) return status;
    status = WriteEnable(handle);
    if (status != VEK_SUCCESS) return status;
    status = _VekVardoWriteFlashCommand(handle, VARDO_FLASH_PROGRAM, address);
    if (status != VEK_SUCCESS) return status;
    status = _VekVardoPollFlashCmdWorkDone(handle);
    if (status != VEK_SUCCESS) return status;
    status = ReadBack(handle, address, words[i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekVardoReadFlashData(VekAdapterHandle handle, uint32_t flashOffset, uint32_t wordCount,
                                 uint32_t* words) {
  if (words == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t address = flashOffset & 0xFFFFFCu;
  for (uint32_t i = 0; i < wordCount; ++i, address += 4) {
    VekStatus status = _VekVardoReadFlash32(handle, address, &words[i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekVardoEraseFlashSectors(VekAdapterHandle handle, uint32_t byteCount, uint32_t opcode,
                                     uint32_t unitSize) {
  VekMaskedDebugPrint(kFlashMask, "Entering _VekVardoEraseFlashSectors...\n");
  uint64_t units = unitSize == 0 ? 0 : (static_cast<uint64_t>(byteCount) + unitSize - 1) / unitSize;
  if (units == 0) return VEK_TIMEOUT_ERROR;
  for (uint64_t unit = 0; unit < units; ++unit) {
    uint32_t start = static_cast<uint32_t>(unit * unitSize);
    uint32_t end = start + unitSize - 1;
    VekMaskedDebugPrint(kFlashMask, "Erasing Sector cmd(%x) range %d-%d\n", opcode,
                        static_cast<int>(start), static_cast<int>(end));
    VekStatus status = WriteEnable(handle);
    if (status != VEK_SUCCESS) return status;
    status = _VekVardoWriteFlashCommand(handle, opcode, start);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kFlashMask, "Failed to erase Sector range %d-%d\n",
                          static_cast<int>(start), static_cast<int>(end));
      return status;
    }
    status = _VekVardoPollFlashCmdWorkDone(handle);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekVardoEraseEntireFlashImage(VekAdapterHandle handle) {
  VekMaskedDebugPrint(kFlashMask, "Entering _VekVardoEraseEntireFlashImage ...\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = WriteEnable(handle);
  if (status != VEK_SUCCESS) return status;
  status = _VekVardoWriteFlashCommand(handle, handle->Flash.ChipEraseOpcode, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kFlashMask, "Failed to erase entire flash\n");
    return status;
  }
  return _VekVardoPollFlashCmdWorkDone(handle);
}

/* ------------------------------------------------------------------------ */
/* Reads                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  // The engine's address wraps on the part; an offset past it is no byte of it.
  if (offset >= VARDO_FLASH_SIZE) return VEK_FLASH_BAD_INDEX;
  VekStatus status = _VekVardoWriteFlashCommand(handle, VARDO_FLASH_READ, offset);
  if (status != VEK_SUCCESS) return status;
  return _VekModuleReadMacRegister32(handle, VARDO_FLASH_DATA, value);
}

VekStatus _VekVardoReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t word = 0;
  VekStatus status = _VekVardoReadFlash32(handle, offset, &word);
  if (status != VEK_SUCCESS) return status;
  *value = static_cast<uint16_t>((offset & 1u) == 0 ? word : word >> 16);
  return VEK_SUCCESS;
}

VekStatus _VekVardoReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t word = 0;
  VekStatus status = _VekVardoReadFlash32(handle, offset, &word);
  if (status != VEK_SUCCESS) return status;
  uint16_t half = static_cast<uint16_t>((offset & 3u) <= 1 ? word : word >> 16);
  *value = static_cast<uint8_t>((offset & 1u) != 0 ? half >> 8 : half);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Whole images                                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekVardoWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                   VekProgressCallback progress) {
  VekMaskedDebugPrint(kFlashMask, "Entering _VekVardoWriteFlashImage...\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t flashSize = 0;
  VekStatus sized = _VekModuleGetFlashSize(handle, &flashSize);
  if (sized != VEK_SUCCESS) return sized;
  if (image == nullptr || size > flashSize) return VEK_FLASH_BAD_IMAGE;
  const FlashInfo& flash = handle->Flash;
  if (flash.Populated == 0 && !(flash.BlockEraseOpcode != 0 && flash.SectorSize < size)) {
    return VEK_FLASH_ID_UNKNOWN;
  }
  VekStatus status =
      _VekVardoEraseFlashSectors(handle, size, flash.BlockEraseOpcode, VARDO_FLASH_BLOCK);
  if (status != VEK_SUCCESS) return status;

  ImageChunks chunks = SplitImage(size);
  uint32_t* words =
      static_cast<uint32_t*>(VARDO_ALLOCATE((chunks.words + 1) * 4u, VARDO_FLASH_FILE));
  if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  ImageWords(image, size, 0, chunks.words, words);
  for (uint32_t chunk = 0; chunk < chunks.count; ++chunk) {
    uint32_t first = chunks.First(chunk);
    status = _VekVardoWriteFlashData(handle, &words[first], first * 4, chunks.Words(chunk));
    if (status != VEK_SUCCESS) break;
    Report(progress, chunks.count - chunk);
  }
  VARDO_FREE(words, VARDO_FLASH_FILE);
  return status;
}

VekStatus _VekVardoReadFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t* size,
                                  VekProgressCallback progress) {
  VekMaskedDebugPrint(kFlashMask, "Entering _VekVardoReadFlashImage ...\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t flashSize = 0;
  VekStatus sized = _VekModuleGetFlashSize(handle, &flashSize);
  if (sized != VEK_SUCCESS) return sized;
  if (buffer == nullptr || *size < flashSize) {
    *size = flashSize;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (*size < 4) return VEK_INVALID_ADAPTER_HANDLE;
  // The flash is read, not the rest of a larger buffer.
  uint32_t length = flashSize;
  ImageChunks chunks = SplitImage(length);
  VekStatus status = VEK_SUCCESS;
  for (uint32_t chunk = 0; chunk < chunks.count && status == VEK_SUCCESS; ++chunk) {
    uint32_t first = chunks.First(chunk);
    for (uint32_t i = 0; i < chunks.Words(chunk); ++i) {
      uint32_t word = 0;
      status = _VekVardoReadFlash32(handle, (first + i) * 4, &word);
      if (status != VEK_SUCCESS) break;
      for (uint32_t b = 0; b < 4; ++b) {
        uint64_t at = (static_cast<uint64_t>(first) + i) * 4 + b;
        if (at < length) buffer[at] = static_cast<uint8_t>(word >> (8 * b));
      }
    }
    if (status == VEK_SUCCESS) Report(progress, chunks.count - chunk);
  }
  if (status == VEK_SUCCESS) *size = length;
  return status;
}
