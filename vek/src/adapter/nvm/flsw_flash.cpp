// The flash command-register engine (FLSW): a sequencer in front of the part
// takes an opcode and a 24-bit address in its command register and the byte
// count of the next transfer in its burst register, and moves the data one
// dword at a time through its data register. Every step waits for the
// sequencer's done state. Writes and erases hold flash ownership for one
// burst, one single write or one 16 KB erase window at a time.

#include <string.h>

#include "vek/src/adapter/nvm/flash_engine.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kOpRead = 0x00000000u;
const uint32_t kOpWrite = 0x01000000u;
const uint32_t kOpEraseSector = 0x02000000u;
const uint32_t kAccepted = 1u << 28;
const uint32_t kInProgress = 1u << 29;
const uint32_t kDone = 1u << 30;
const uint32_t kReady = 1u << 31;
const uint32_t kMaxBurstCount = 4095;
const uint32_t kReadBurstDwords = 1023;
const uint32_t kWriteBurstDwords = 64;
const uint32_t kSector = 0x1000;
const uint32_t kEraseWindow = 0x4000;
const uint32_t kEraseWindowPauseMs = 10;
// The done poll: 10,000,000 reads 1 us apart, and no longer than 10 s.
const uint32_t kDonePolls = 10000000;
const uint64_t kDoneBudgetUs = 10000000;

uint32_t ReadReg(AdapterStructure* adapter, uint32_t reg, VekStatus* status) {
  uint32_t value = 0;
  *status = VekReadMacRegister32(adapter, reg, &value);
  return value;
}

// Write ownership for one step; a module without ownership needs none.
VekStatus TakeOwnership(AdapterStructure* adapter) {
  VekStatus status = VekAcquireFlashOwnership(adapter, 1);
  return status == VEK_NOT_IMPLEMENTED ? VEK_SUCCESS : status;
}

// 100 x dwords-per-burst x bursts-before-the-last / all dwords.
void BurstProgress(VekProgressCallback progress, uint64_t burstDwords, uint64_t bursts,
                   uint64_t total) {
  if (progress == nullptr || total == 0) return;
  progress(static_cast<uint8_t>(100u * burstDwords * bursts / total));
}

void PutDword(uint8_t* to, uint32_t value) {
  for (int i = 0; i < 4; ++i) to[i] = static_cast<uint8_t>(value >> 8 * i);
}

uint32_t GetDword(const uint8_t* from) {
  return static_cast<uint32_t>(from[0]) | static_cast<uint32_t>(from[1]) << 8 |
         static_cast<uint32_t>(from[2]) << 16 | static_cast<uint32_t>(from[3]) << 24;
}

// Any range: the whole dwords in bursts, the rest byte by byte.
VekStatus ReadAny(AdapterStructure* adapter, uint32_t offset, uint32_t length, uint8_t* to) {
  uint32_t whole = length & ~3u;
  VekStatus status = VEK_SUCCESS;
  if (whole != 0) status = _VekFlswReadFlashData(adapter, offset, whole, to, nullptr);
  for (uint32_t i = whole; i < length && status == VEK_SUCCESS; ++i) {
    status = VekReadFlash8(adapter, offset + i, &to[i]);
  }
  return status;
}

VekStatus FlashNotReady(VekStatus status) {
  VekMaskedDebugPrint(VEK_FLASH_TRACE, "Flash not ready!\n");
  return status;
}

}  // namespace

VekStatus _VekSetFlswFlashBurstCounter(AdapterStructure* adapter, uint32_t byteCount) {
  if (byteCount > kMaxBurstCount) return VEK_INVALID_PARAMETER;
  return VekWriteMacRegister32(adapter, adapter->Flash.BurstRegister, byteCount);
}

VekStatus _VekWriteFlswFlashCommand(AdapterStructure* adapter, uint32_t opcode, uint32_t address) {
  if (address > 0xFFFFFFu || (opcode & ~0x0F000000u) != 0) return VEK_INVALID_PARAMETER;
  VekStatus status =
      VekWriteMacRegister32(adapter, adapter->Flash.CommandRegister, opcode | address);
  if (status != VEK_SUCCESS) return status;
  uint32_t value = ReadReg(adapter, adapter->Flash.CommandRegister, &status);
  if (status == VEK_SUCCESS && (value & kAccepted) != 0) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_FLASH_TRACE, "Hardware rejected opcode=%x, addr=%x\n", opcode, address);
  return VEK_INVALID_PARAMETER;
}

VekStatus _VekGetFlswFlashOperationDone(AdapterStructure* adapter, uint8_t* ready) {
  VekFlashDeadline deadline(kDoneBudgetUs);
  for (uint32_t i = 0; i < kDonePolls; ++i) {
    VekStatus status = VEK_SUCCESS;
    uint32_t value = ReadReg(adapter, adapter->Flash.CommandRegister, &status);
    if (status != VEK_SUCCESS) return status;
    if (ready != nullptr) *ready = (value & kReady) != 0 && (value & kInProgress) == 0;
    if ((value & kDone) != 0 && (value & kInProgress) == 0) return VEK_SUCCESS;
    if (deadline.Passed()) break;
    VekDelayMicroseconds(1);
  }
  return VEK_TIMEOUT_ERROR;
}

namespace {

// The range test of the single transfers.
VekStatus SingleChecks(AdapterStructure* adapter, uint32_t offset, uint8_t byteCount) {
  if (!VEK_HANDLE_VALID(adapter)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t size = 0;
  VekStatus status = VekGetFlashSize(adapter, &size);
  if (status != VEK_SUCCESS) return status;
  if (!_VekRangeFits(offset, byteCount, size)) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Error: Trying to write beyond Flash Size");
    return VEK_INVALID_PARAMETER;
  }
  if (byteCount > 4) return VEK_INVALID_PARAMETER;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekFlswReadData(AdapterStructure* adapter, uint32_t offset, uint8_t byteCount,
                           uint32_t* value) {
  VekStatus status = SingleChecks(adapter, offset, byteCount);
  if (status != VEK_SUCCESS) return status;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  status = _VekGetFlswFlashOperationDone(adapter, nullptr);
  if (status != VEK_SUCCESS) return status;
  status = _VekSetFlswFlashBurstCounter(adapter, byteCount);
  if (status != VEK_SUCCESS) return status;
  status = _VekWriteFlswFlashCommand(adapter, kOpRead, offset);
  if (status != VEK_SUCCESS) return status;
  // Until the command is done the data register holds stale data.
  status = _VekGetFlswFlashOperationDone(adapter, nullptr);
  if (status != VEK_SUCCESS) return status;
  return VekReadMacRegister32(adapter, adapter->Flash.CommandDataRegister, value);
}

VekStatus _VekFlswWriteData(AdapterStructure* adapter, uint32_t offset, uint8_t byteCount,
                            uint32_t value) {
  VekStatus status = SingleChecks(adapter, offset, byteCount);
  if (status != VEK_SUCCESS) return status;
  status = _VekGetFlswFlashOperationDone(adapter, nullptr);
  if (status != VEK_SUCCESS) return status;
  status = TakeOwnership(adapter);
  if (status != VEK_SUCCESS) return status;
  status = _VekSetFlswFlashBurstCounter(adapter, byteCount);
  if (status == VEK_SUCCESS) status = _VekWriteFlswFlashCommand(adapter, kOpWrite, offset);
  // Data written before the command is done would be lost.
  if (status == VEK_SUCCESS) status = _VekGetFlswFlashOperationDone(adapter, nullptr);
  if (status == VEK_SUCCESS) {
    status = VekWriteMacRegister32(adapter, adapter->Flash.CommandDataRegister, value);
  }
  if (status == VEK_SUCCESS) status = _VekGetFlswFlashOperationDone(adapter, nullptr);
  return _VekFirstFailure(status, VekReleaseFlashOwnership(adapter));
}

VekStatus VekFlswReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  return _VekFlswReadData(handle, offset, 4, value);
}

VekStatus VekFlswReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t data = 0;
  VekStatus status = _VekFlswReadData(handle, offset, 2, &data);
  *value = static_cast<uint16_t>(data);
  return status;
}

VekStatus VekFlswReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t data = 0;
  VekStatus status = _VekFlswReadData(handle, offset, 1, &data);
  *value = static_cast<uint8_t>(data);
  return status;
}

VekStatus VekFlswWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return _VekFlswWriteData(handle, offset, 4, value);
}

VekStatus VekFlswWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  return _VekFlswWriteData(handle, offset, 2, value);
}

VekStatus VekFlswWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  return _VekFlswWriteData(handle, offset, 1, value);
}

VekStatus _VekFlswFlashWriteEnable(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

VekStatus _VekFlswFlashWriteDisable(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

VekStatus _VekFlswReadFlashData(AdapterStructure* adapter, uint32_t offset, uint32_t length,
                                uint8_t* buffer, VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering _VekFlswReadFlashData\n");
  uint32_t size = 0;
  VekStatus status = VekGetFlashSize(adapter, &size);
  if (status != VEK_SUCCESS) return status;
  if (length % 4 != 0 || !_VekRangeFits(offset, length, size)) return VEK_INVALID_PARAMETER;
  if (buffer == nullptr && length != 0) return VEK_INVALID_PARAMETER;
  status = _VekGetFlswFlashOperationDone(adapter, nullptr);
  if (status != VEK_SUCCESS) return FlashNotReady(status);

  const uint32_t total = length / 4;
  uint32_t left = total;
  uint32_t bursts = 0;
  uint8_t* to = buffer;
  do {
    uint32_t dwords = left > kReadBurstDwords ? kReadBurstDwords : left;
    status = _VekSetFlswFlashBurstCounter(adapter, dwords * 4);
    if (status == VEK_SUCCESS) status = _VekWriteFlswFlashCommand(adapter, kOpRead, offset);
    for (uint32_t i = 0; i < dwords && status == VEK_SUCCESS; ++i) {
      status = _VekGetFlswFlashOperationDone(adapter, nullptr);
      uint32_t value = 0;
      if (status == VEK_SUCCESS) {
        status = VekReadMacRegister32(adapter, adapter->Flash.CommandDataRegister, &value);
      }
      if (status == VEK_SUCCESS) {
        PutDword(to, value);
        to += 4;
        offset += 4;
      }
    }
    if (status != VEK_SUCCESS) return status;
    left -= dwords;
    if (left != 0) ++bursts;  // the final burst repeats the value before it
    BurstProgress(progress, kReadBurstDwords, bursts, total);
  } while (left != 0);
  return VEK_SUCCESS;
}

VekStatus _VekFlswWriteFlashData(AdapterStructure* adapter, uint32_t offset, uint32_t length,
                                 uint8_t* buffer, VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering _VekFlswWriteFlashData\n");
  uint32_t size = 0;
  VekStatus status = VekGetFlashSize(adapter, &size);
  if (status != VEK_SUCCESS) return status;
  if (!_VekRangeFits(offset, length, size)) return VEK_INVALID_PARAMETER;
  if (buffer == nullptr && length != 0) return VEK_INVALID_PARAMETER;
  status = _VekGetFlswFlashOperationDone(adapter, nullptr);
  if (status != VEK_SUCCESS) return FlashNotReady(status);

  const uint32_t total = length / 4;
  uint32_t left = total;
  uint32_t bursts = 0;
  const uint8_t* from = buffer;
  while (left != 0) {
    uint32_t dwords = left > kWriteBurstDwords ? kWriteBurstDwords : left;
    status = _VekSetFlswFlashBurstCounter(adapter, dwords * 4);
    if (status != VEK_SUCCESS) return status;
    status = _VekWriteFlswFlashCommand(adapter, kOpWrite, offset);
    if (status != VEK_SUCCESS) return status;
    status = _VekGetFlswFlashOperationDone(adapter, nullptr);
    if (status != VEK_SUCCESS) return status;
    status = TakeOwnership(adapter);
    if (status != VEK_SUCCESS) return status;
    for (uint32_t i = 0; i < dwords && status == VEK_SUCCESS; ++i) {
      status = VekWriteMacRegister32(adapter, adapter->Flash.CommandDataRegister, GetDword(from));
      if (status == VEK_SUCCESS) status = _VekGetFlswFlashOperationDone(adapter, nullptr);
      from += 4;
      offset += 4;
    }
    status = _VekFirstFailure(status, VekReleaseFlashOwnership(adapter));
    if (status != VEK_SUCCESS) return status;
    left -= dwords;
    if (left != 0) ++bursts;
    BurstProgress(progress, kWriteBurstDwords, bursts, total);
  }
  // The bytes after the last whole dword, one by one.
  uint32_t rest = length % 4;
  for (uint32_t i = 0; i < rest; ++i) {
    status = VekWriteFlash8(adapter, offset + i, from[i]);
    if (status != VEK_SUCCESS) return status;
  }
  if (rest != 0 && progress != nullptr) progress(100);
  return VEK_SUCCESS;
}

VekStatus VekFlswEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering VekFlswEraseFlashRegion\n");
  uint32_t flashSize = 0;
  VekStatus status = VekGetFlashSize(handle, &flashSize);
  if (status != VEK_SUCCESS) return status;
  // Every sector the region touches.
  const uint64_t start = offset & ~static_cast<uint64_t>(kSector - 1);
  // An empty region erases nothing, also at an offset inside a sector.
  const uint64_t end =
      size == 0 ? start : (static_cast<uint64_t>(offset) + size + kSector - 1) / kSector * kSector;
  if (end > flashSize) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE,
                        "Region offset: %08x + Region Size: %08x exceeded FlashSize: %08x\n",
                        offset, size, flashSize);
    return VEK_INVALID_PARAMETER;
  }
  status = _VekGetFlswFlashOperationDone(handle, nullptr);
  if (status != VEK_SUCCESS) return FlashNotReady(status);
  for (uint64_t window = start; window < end; window += kEraseWindow) {
    status = TakeOwnership(handle);
    if (status != VEK_SUCCESS) return status;
    for (uint64_t sector = window; sector < window + kEraseWindow && sector < end;
         sector += kSector) {
      uint32_t at = static_cast<uint32_t>(sector);
      status = _VekWriteFlswFlashCommand(handle, kOpEraseSector, at);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_FLASH_TRACE, "Cannot erase sector %08x\n", at);
        break;
      }
      status = _VekGetFlswFlashOperationDone(handle, nullptr);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_FLASH_TRACE, "Sector erase timed out for sector %08x\n", at);
        break;
      }
    }
    status = _VekFirstFailure(status, VekReleaseFlashOwnership(handle));
    if (status != VEK_SUCCESS || window + kEraseWindow >= end) return status;
    // Room for the adapter's firmware between windows.
    VekDelayMilliseconds(kEraseWindowPauseMs);
  }
  return status;
}

VekStatus _VekFlswWriteFlashRegion(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                   uint32_t flashOffset, VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_ENTRY_TRACE, "Entering _VekFlswWriteFlashRegion\n");
  uint32_t flashSize = 0;
  VekStatus status = VekGetFlashSize(handle, &flashSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Flash size cannot be defined\n");
    return status;
  }
  if (buffer == nullptr || length == 0 || !_VekRangeFits(flashOffset, length, flashSize)) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Flash image doesn't fit flash device\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  // The erase clears whole sectors; the bytes of the first and the last one
  // outside the region are read first and written back with it.
  const uint64_t regionEnd = static_cast<uint64_t>(flashOffset) + length;
  const uint64_t start = flashOffset / kSector * kSector;
  uint64_t end = (regionEnd + kSector - 1) / kSector * kSector;
  if (end > flashSize) end = flashSize;
  uint8_t* merged = nullptr;
  uint8_t* data = buffer;
  uint32_t dataOffset = flashOffset;
  uint32_t dataLength = length;
  if (start != flashOffset || end != regionEnd) {
    dataLength = static_cast<uint32_t>(end - start);
    merged = static_cast<uint8_t*>(VEK_ALLOCATE(dataLength));
    if (merged == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    const uint32_t head = flashOffset - static_cast<uint32_t>(start);
    status = ReadAny(handle, static_cast<uint32_t>(start), head, merged);
    if (status == VEK_SUCCESS) {
      status = ReadAny(handle, static_cast<uint32_t>(regionEnd),
                       static_cast<uint32_t>(end - regionEnd), merged + head + length);
    }
    if (status != VEK_SUCCESS) {
      VEK_FREE(merged);
      VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Flash region cannot be read\n");
      return status;
    }
    memcpy(merged + head, buffer, length);
    data = merged;
    dataOffset = static_cast<uint32_t>(start);
  }
  status = VekEraseFlashRegion(handle, flashOffset, length);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Flash region cannot be erased\n");
  } else {
    status = _VekFlswWriteFlashData(handle, dataOffset, dataLength, data, progress);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Flash region cannot be written\n");
    }
  }
  if (merged != nullptr) VEK_FREE(merged);
  return status;
}

VekStatus _VekFlswReadFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t* size,
                                 VekProgressCallback progress) {
  VekMaskedDebugPrint(VEK_FLASH_TRACE, "Entering _VekFlswReadFlashImage\n");
  uint32_t flashSize = 0;
  VekStatus status = VekGetFlashSize(handle, &flashSize);
  if (status != VEK_SUCCESS) return status;
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  if (buffer == nullptr || *size < flashSize) {
    *size = flashSize;
    return VEK_NOT_ENOUGH_SPACE;
  }
  return _VekFlswReadFlashData(handle, 0, *size, buffer, progress);
}
