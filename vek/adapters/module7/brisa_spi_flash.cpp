// Module 7's flash through the controller's SPI engine, without the
// firmware: engine reads, writes and 4 KB sector erases, the flash window
// and size, whole-image erase and write keeping the adapter's MAC addresses,
// and single words patched by rewriting whole sectors.

#include <string.h>

#include "vek/adapters/module7/brisa_i.h"

namespace {

const uint32_t kSetupTrace = VEK_DEBUG_FLASH | VEK_DEBUG_DEVICE_SETUP;

const uint32_t kMaxTransfer = 64;

uint32_t Reg(VekAdapterHandle handle, uint32_t offset) {
  uint32_t value = 0xFFFFFFFFu;
  // best-effort: a read that fails leaves all ones, which the callers take
  // for a gone controller
  (void)_VekModuleReadMacRegister32(handle, offset, &value);
  return value;
}

void SetReg(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  // best-effort: the engine's status read after it shows a write that did
  // not arrive
  (void)_VekModuleWriteMacRegister32(handle, offset, value);
}

// Counts the engine moves: at least one byte, at most 64, whole dwords.
bool TransferCountOk(uint32_t count) {
  return count != 0 && count <= kMaxTransfer && count % 4 == 0;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* The engine                                                               */
/* ------------------------------------------------------------------------ */

bool _VekBrisaSpiIsFlashBusy(VekAdapterHandle handle, uint32_t limit_ms, uint32_t interval_ms) {
  if (limit_ms == 0) limit_ms = 500;
  if (interval_ms == 0) interval_ms = 10;
  for (uint32_t waited = 0;; waited += interval_ms) {
    if ((Reg(handle, BRISA_SPI_COMMAND) & 0x80000000u) == 0) return false;
    if (waited >= limit_ms) return true;
    VekDelayMilliseconds(interval_ms);
  }
}

VekStatus _VekBrisaSpiReadFlash(VekAdapterHandle handle, uint32_t offset, uint8_t* buffer,
                                uint32_t count) {
  // A count the engine cannot move whole would read past the caller's
  // buffer or leave bytes unread.
  if (buffer == nullptr || !TransferCountOk(count)) return VEK_INVALID_PARAMETER;
  if (_VekBrisaSpiIsFlashBusy(handle, 500, 1)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Flash is busy. Read did not succeed.\n");
    return VEK_RESOURCE_UNAVAILABLE;
  }
  SetReg(handle, BRISA_SPI_OPERATION, BRISA_SPI_OP_READ);
  SetReg(handle, BRISA_SPI_ADDRESS, offset);
  SetReg(handle, BRISA_SPI_COUNT, count);
  SetReg(handle, BRISA_SPI_COMMAND, BRISA_SPI_COMMAND_START_READ | ((count / 4) << 8));
  if (_VekBrisaSpiIsFlashBusy(handle, 500, 1)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR: Flash is busy. Read flash dword failed (Offset: 0x%X).\n", offset);
    return VEK_FLASH_READ_FAILED;
  }
  uint32_t result = Reg(handle, BRISA_SPI_RESULT);
  if ((result & 0x40000000u) != 0) {
    VekMaskedDebugPrint(
        VEK_DEBUG_FLASH,
        "ERROR: Read flash dword failed, expected data size mismatch (Offset: 0x%X).\n", offset);
    return VEK_FLASH_READ_FAILED;
  }
  if ((result & 0x80000000u) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Read flash dword failed (Offset: 0x%X).\n",
                        offset);
    return VEK_FLASH_READ_FAILED;
  }
  for (uint32_t i = 0; i < count / 4; ++i) {
    uint32_t dword = Reg(handle, BRISA_SPI_READ_DATA);
    memcpy(buffer + 4 * i, &dword, 4);
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSpiWriteFlash(VekAdapterHandle handle, uint32_t offset, const uint8_t* data,
                                 uint32_t count) {
  if (data == nullptr || !TransferCountOk(count)) return VEK_INVALID_PARAMETER;
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Write flash: offset 0x%X, size %dB.\n", offset, count);
  if (_VekBrisaSpiIsFlashBusy(handle, 500, 1)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Write flash not started - flash is busy.\n");
    return VEK_RESOURCE_UNAVAILABLE;
  }
  SetReg(handle, BRISA_SPI_OPERATION, BRISA_SPI_OP_WRITE);
  SetReg(handle, BRISA_SPI_ADDRESS, offset);
  SetReg(handle, BRISA_SPI_COUNT, count);
  for (uint32_t i = 0; i < count / 4; ++i) {
    uint32_t dword = 0;
    memcpy(&dword, data + 4 * i, 4);
    SetReg(handle, BRISA_SPI_WRITE_DATA, dword);
  }
  SetReg(handle, BRISA_SPI_COMMAND, BRISA_SPI_COMMAND_START_WRITE);
  if (_VekBrisaSpiIsFlashBusy(handle, 500, 1)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Write flash failed - flash is busy.\n");
    return VEK_FLASH_READ_FAILED;
  }
  uint32_t result = Reg(handle, BRISA_SPI_RESULT);
  if ((result & 0x40000000u) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR: Write flash failed - expected data size mismatch.\n");
    return VEK_FLASH_READ_FAILED;
  }
  if ((result & 0x80000000u) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Write flash failed - error on SPI.\n");
    return VEK_FLASH_READ_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSpiWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t data) {
  uint8_t bytes[4];
  memcpy(bytes, &data, 4);
  return _VekBrisaSpiWriteFlash(handle, offset, bytes, 4);
}

namespace {
template <class T>
VekStatus SpiReadValue(VekAdapterHandle handle, uint32_t offset, T* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint8_t bytes[4] = {};
  VekStatus status = _VekBrisaSpiReadFlash(handle, offset, bytes, 4);
  uint32_t dword = 0;
  if (status == VEK_SUCCESS) memcpy(&dword, bytes, 4);
  *value = static_cast<T>(dword);
  return status;
}
}  // namespace

VekStatus _VekBrisaSpiReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  return SpiReadValue(handle, offset, value);
}

VekStatus _VekBrisaSpiReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  return SpiReadValue(handle, offset, value);
}

VekStatus _VekBrisaSpiReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  return SpiReadValue(handle, offset, value);
}

VekStatus _VekBrisaSpiEraseFlashSector(VekAdapterHandle handle, uint32_t sector) {
  uint32_t size = 0;
  VekStatus status = _VekModuleGetFlashSize(handle, &size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Get flash size failed.\n");
    return status;
  }
  if (uint64_t{sector} * BRISA_NVM_SECTOR_BYTES >= size) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Offset out of flash size.\n");
    return VEK_INVALID_PARAMETER;
  }
  if (_VekBrisaSpiIsFlashBusy(handle, 500, 10)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Flash is busy. Erase did not succeed.\n");
    return VEK_FLASH_ERASE_FAILED;
  }
  uint32_t address = sector * BRISA_NVM_SECTOR_BYTES;
  SetReg(handle, BRISA_SPI_OPERATION, BRISA_SPI_OP_ERASE);
  SetReg(handle, BRISA_SPI_ADDRESS, address);
  SetReg(handle, BRISA_SPI_COUNT, 16);
  SetReg(handle, BRISA_SPI_COMMAND, BRISA_SPI_COMMAND_START_WRITE);
  if (_VekBrisaSpiIsFlashBusy(handle, 500, 10)) {
    VekMaskedDebugPrint(
        VEK_DEBUG_FLASH,
        "ERROR: Flash is busy. Erase failed in the middle of operation (Offset: 0x%X).\n", address);
    return VEK_FLASH_ERASE_FAILED;
  }
  if ((Reg(handle, BRISA_SPI_RESULT) & 0x80000000u) != 0) {
    VekMaskedDebugPrint(
        VEK_DEBUG_FLASH,
        "ERROR: Erase flash sector failed, try one more time (Offset: 0x%X).\n",  // port-ok
        address);
    return VEK_FLASH_ERASE_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSpiEraseFlashImage(VekAdapterHandle handle) {
  uint32_t size = 0;
  VekStatus status = _VekModuleGetFlashSize(handle, &size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Get flash size failed.\n");
    return status;
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash erase started.\n");
  for (uint32_t sector = 0; sector < size / BRISA_NVM_SECTOR_BYTES; ++sector) {
    status = _VekBrisaSpiEraseFlashSector(handle, sector);
    if (status != VEK_SUCCESS) break;
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash erase done.\n");
  return status;
}

/* ------------------------------------------------------------------------ */
/* Sectors                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaSpiReadFlashSector(VekAdapterHandle handle, uint32_t sector, uint8_t* buffer,
                                      uint32_t* size) {
  if (buffer == nullptr || size == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Invalid argument\n");
    return VEK_INVALID_PARAMETER;
  }
  if (*size < BRISA_NVM_SECTOR_BYTES) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: buffer too small\n");
    return VEK_FLASH_READ_FAILED;
  }
  *size = BRISA_NVM_SECTOR_BYTES;
  VekStatus status = VEK_SUCCESS;
  for (uint32_t i = 0; i < BRISA_NVM_SECTOR_BYTES; ++i) {
    status = _VekModuleReadFlash8(handle, sector * BRISA_NVM_SECTOR_BYTES + i, &buffer[i]);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: flash read failed");
      break;
    }
  }
  return status;
}

VekStatus _VekBrisaSpiWriteFlashSector(VekAdapterHandle handle, uint32_t sector,
                                       const uint8_t* buffer, uint32_t size) {
  if (buffer == nullptr || size < BRISA_NVM_SECTOR_BYTES) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: InvalidParameter\n");
    return VEK_INVALID_PARAMETER;
  }
  uint32_t address = sector * BRISA_NVM_SECTOR_BYTES;
  VekStatus status = _VekBrisaSpiEraseFlashSector(handle, sector);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: failed to erase sector: 0x%X\n", address);
    return status;
  }
  for (uint32_t at = 0; at < BRISA_NVM_SECTOR_BYTES; at += kMaxTransfer) {
    status = _VekBrisaSpiWriteFlash(handle, address + at, buffer + at, kMaxTransfer);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: failed to write sector: 0x%X, byte: 0x%X\n",
                          address, at);
      return status;
    }
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Size and window                                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaSpiDiscoverFlashSize(VekAdapterHandle handle, uint32_t* size) {
  uint32_t estimate = 0;
  uint32_t step = 0x400000;
  bool last_ok = true;
  for (int probe = 0; probe < 11; ++probe) {
    estimate = last_ok ? estimate + step : estimate - step;
    uint32_t dword = 0;
    last_ok = _VekBrisaSpiReadFlash32(handle, estimate, &dword) == VEK_SUCCESS;
    step /= 2;
  }
  if (last_ok) {
    estimate += 0x1000;
  } else if (estimate == 0x1000) {
    estimate = 0;
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Estimated flash size: 0x%X\n", estimate);
  *size = estimate;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSpiGetFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  BrisaAdapterInterface* bi = BrisaInterface(handle);
  FlashInfo& flash = handle->Flash;
  VekStatus status = VEK_SUCCESS;
  if (bi->spi_flash_access == 1 && bi->flash_size_rediscovered == 0) {
    uint32_t discovered = 0;
    status = _VekBrisaSpiDiscoverFlashSize(handle, &discovered);
    bi->flash_size_rediscovered = 1;
    // Not one probe read: the engine did not answer (the device gone). The
    // window keeps its size.
    if (status == VEK_SUCCESS && discovered == 0) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: No flash answered the size discovery.\n");
      status = VEK_FLASH_DOES_NOT_EXIST;
    }
    if (status == VEK_SUCCESS) {
      flash.ChipSize = discovered;
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash size updated to: 0x%X (debug mode ON).\n",
                          flash.ChipSize);
      if (flash.FlashWindow != 0) {
        // teardown: the old window goes whatever the unmap answered
        (void)VekUnmapAddress(flash.FlashWindow, flash.FlashAddress, flash.FlashSize);
        flash.FlashWindow = 0;
        flash.FlashSize = flash.ChipSize;
        uint32_t length = flash.FlashSize;
        // A window that could not be mapped again is gone: reads through it
        // fail from now on, and so does this call.
        status = VekMmapAddress(&flash.FlashWindow, flash.FlashAddress, &length);
        if (status != VEK_SUCCESS) {
          flash.FlashWindow = 0;
        } else {
          VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: Flash was re-mapped.\n", __func__);
        }
      } else {
        flash.FlashSize = flash.ChipSize;
      }
    }
  }
  *size = flash.FlashSize;
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Usable flash size: 0x%X\n", *size);
  // A flash of no bytes is no flash: every erase and write of it would be
  // a success that did nothing.
  if (status == VEK_SUCCESS && *size == 0) status = VEK_FLASH_DOES_NOT_EXIST;
  return status;
}

void _VekBrisaStoreFlashAddress(VekAdapterHandle handle) {
  if ((Reg(handle, BRISA_FLASH_EXPOSURE) & 0x8) != 0 &&
      Reg(handle, BRISA_FLASH_EXPOSURE) != 0xFFFFFFFFu) {
    handle->Flash.FlashAddress = handle->RegisterWindowPhysical + BRISA_FLASH_BAR_OFFSET;
    VekMaskedDebugPrint(kSetupTrace, "Flash Physical Address: %08X'%08X\n",
                        static_cast<uint32_t>(handle->Flash.FlashAddress >> 32),
                        static_cast<uint32_t>(handle->Flash.FlashAddress));
  } else {
    handle->Flash.FlashAddress = 0;
    VekMaskedDebugPrint(kSetupTrace,
                        "Flash Physical Address: 00000000'00000000 - we are in Protected Flash "
                        "mode and Flash is not exposed via BAR0/1.\n");
  }
}

VekStatus _VekBrisaMapAndIdFlash(VekAdapterHandle handle) {
  FlashInfo& flash = handle->Flash;
  if (flash.FlashWindow != 0) return VEK_SUCCESS;
  if (_VekBrisaGetFlashProgrammingMode(handle) == BRISA_FLASH_MODE_BLANK) {
    // carry-on: a size that could not be read is taken for the BAR's below
    (void)_VekBrisaSpiDiscoverFlashSize(handle, &flash.ChipSize);
  }
  flash.FlashId = BRISA_FLASH_ID_SPI;
  flash.ChipTableId = BRISA_FLASH_ID_SPI;
  flash.FlashSize = flash.ChipSize;
  VekMaskedDebugPrint(kSetupTrace, "Flash ID: 0x%04X Size: 0x%08X; read using SPI controller.\n",
                      flash.FlashId, flash.ChipSize);
  if (flash.FlashAddress == 0) {
    VekMaskedDebugPrint(kSetupTrace,
                        "ERROR: Flash was not mapped, as it is not exposed on BAR0/1.\n");
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  if (flash.ChipSize == 0 || flash.ChipSize > BRISA_FLASH_BAR_SIZE) {
    if (flash.ChipSize == 0) flash.ChipSize = BRISA_FLASH_BAR_SIZE;
    flash.FlashSize = BRISA_FLASH_BAR_SIZE;
    VekMaskedDebugPrint(kSetupTrace,
                        "Physical Flash size is larger than NVM setting or we could not read the "
                        "real Flash size - setting flash size to 0x%08X (Flash BAR size).\n",
                        flash.FlashSize);
  }
  uint32_t length = flash.FlashSize;
  VekStatus status = VekMmapAddress(&flash.FlashWindow, flash.FlashAddress, &length);
  if (status != VEK_SUCCESS) {
    flash.FlashWindow = 0;
    VekMaskedDebugPrint(kSetupTrace, "ERROR: Flash mapping failed.\n");
    return status;
  }
  VekMaskedDebugPrint(kSetupTrace, "Flash was mapped.\n");
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The shadow-RAM checksum and patched words                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaSpiCalculateChecksum(VekAdapterHandle handle, uint16_t* checksum) {
  if (checksum == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t bank = 0;
  VekStatus status = _VekBrisaGetShadowRamValidBankOffset(handle, &bank);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to get Shadow RAM pointer\n");
    return status;
  }
  // Through the adapter's flash reader: the firmware's reader has nothing
  // to read on a blank flash.
  uint16_t vpd = 0;
  uint16_t alt = 0;
  status = _VekModuleReadFlash16(handle, bank + 0x5E, &vpd);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to get VPD pointer\n");
    return status;
  }
  status = _VekModuleReadFlash16(handle, bank + 0x7C, &alt);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to get PCIe ALT Auto-Load pointer\n");
    return status;
  }
  uint64_t end = uint64_t{bank} + BRISA_NVM_SECTOR_BYTES;
  uint64_t vpd_at = uint64_t{bank} + 2u * vpd;
  uint64_t alt_at = uint64_t{bank} + 2u * alt;
  uint16_t sum = 0;
  for (uint64_t offset = bank; offset < end;) {
    if (offset == bank + 0x7E) offset = bank + 0x80;
    if (offset == vpd_at) offset += 1024;
    if (offset == alt_at) offset += 1024;
    if (offset >= end) break;
    uint16_t word = 0;
    status = _VekModuleReadFlash16(handle, static_cast<uint32_t>(offset), &word);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to read flash at offset: %x\n",
                          static_cast<uint32_t>(offset));
      *checksum = static_cast<uint16_t>(BRISA_SR_SW_CHECKSUM_BASE - sum);
      return status;
    }
    sum = static_cast<uint16_t>(sum + word);
    offset += 2;
  }
  *checksum = static_cast<uint16_t>(BRISA_SR_SW_CHECKSUM_BASE - sum);
  return VEK_SUCCESS;
}

VekStatus _VekBrisaSpiUpdateChecksum(VekAdapterHandle handle) {
  uint32_t bank = 0;
  VekStatus status = _VekBrisaGetShadowRamValidBankOffset(handle, &bank);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to get ShadowRam pointer\n");
    return status;
  }
  uint16_t checksum = 0;
  status = _VekBrisaSpiCalculateChecksum(handle, &checksum);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed calculate checksum\n");
    return status;
  }
  uint32_t at = bank + 0x7E;
  uint8_t sector[BRISA_NVM_SECTOR_BYTES];
  uint32_t size = sizeof(sector);
  status = _VekBrisaSpiReadFlashSector(handle, at / BRISA_NVM_SECTOR_BYTES, sector, &size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to read flash sector\n");
    return status;
  }
  sector[at % BRISA_NVM_SECTOR_BYTES] = static_cast<uint8_t>(checksum);
  sector[at % BRISA_NVM_SECTOR_BYTES + 1] = static_cast<uint8_t>(checksum >> 8);
  status =
      _VekBrisaSpiWriteFlashSector(handle, at / BRISA_NVM_SECTOR_BYTES, sector, sizeof(sector));
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to write new checksum\n");
  return status;
}

VekStatus _VekBrisaSpiWriteImmediateField(VekAdapterHandle handle, uint16_t field_id,
                                          uint16_t value) {
  uint16_t pointer = 0;
  VekStatus status = _VekModuleReadFlash16(handle, 0x9C, &pointer);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to get Immediate Fiels module offset\n");
    return status;
  }
  if (pointer == 0xFFFF || pointer == 0x7FFF) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Invalid Immediate Field module pointer\n");
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  uint16_t length = 0;
  status = _VekModuleReadFlash16(handle, uint32_t{pointer} * 2, &length);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to get Immediate Fiels module size\n");
    return status;
  }
  // Entries of two words {field id; value} follow the length word, as in
  // the shadow RAM the firmware's writer patches.
  uint8_t sector[BRISA_NVM_SECTOR_BYTES];
  int64_t loaded = -1;
  for (uint32_t b = 0; b < length; b += 2) {
    uint32_t id_at = (uint32_t{pointer} + 1 + b) * 2;
    uint32_t wanted = id_at / BRISA_NVM_SECTOR_BYTES;
    if (loaded != wanted) {
      uint32_t size = sizeof(sector);
      status = _VekBrisaSpiReadFlashSector(handle, wanted, sector, &size);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to read Flash sector\n");
        return status;
      }
      loaded = wanted;
    }
    uint32_t in = id_at % BRISA_NVM_SECTOR_BYTES;
    uint16_t id = static_cast<uint16_t>(sector[in] | (sector[in + 1] << 8));
    if (id != field_id) continue;
    uint32_t value_at = id_at + 2;
    if (value_at / BRISA_NVM_SECTOR_BYTES != static_cast<uint32_t>(loaded)) {
      uint32_t size = sizeof(sector);
      status =
          _VekBrisaSpiReadFlashSector(handle, value_at / BRISA_NVM_SECTOR_BYTES, sector, &size);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to read Flash sector\n");
        return status;
      }
    }
    sector[value_at % BRISA_NVM_SECTOR_BYTES] = static_cast<uint8_t>(value);
    sector[value_at % BRISA_NVM_SECTOR_BYTES + 1] = static_cast<uint8_t>(value >> 8);
    status = _VekBrisaSpiWriteFlashSector(handle, value_at / BRISA_NVM_SECTOR_BYTES, sector,
                                          sizeof(sector));
    if (status != VEK_SUCCESS)
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to replace Flash sector\n");
    return status;
  }
  VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                      "ERROR: Did not found requested Immediate Field ID (0x%X)\n", field_id);
  return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
}

VekStatus _VekBrisaSpiWriteMacAddressByIndex(VekAdapterHandle handle, uint32_t type,
                                             uint8_t* address, uint32_t index) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s (MAC Address type: %d)\n", __func__, type);
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  // Types 3 and 5 live in the immediate fields as well. A failure there
  // does not stop the shadow-RAM copy, but it is the result; a module or
  // field the image does not have is none.
  VekStatus field_status = VEK_SUCCESS;
  if (type == 3 || type == 5) {
    uint32_t field = _VekBrisaGetMacAddressImmediateFiledId(type);
    for (uint32_t i = 0; i < 3; ++i) {
      uint16_t word = static_cast<uint16_t>(address[2 * i] | (address[2 * i + 1] << 8));
      VekStatus status = _VekBrisaSpiWriteImmediateField(
          handle, static_cast<uint16_t>(field + i * BRISA_MAC_FIELD_STEP), word);
      if (status != VEK_SUCCESS) {
        if (status != VEK_FEATURE_NOT_SUPPORTED_IN_MODE) field_status = status;
        break;
      }
    }
  }
  uint32_t first = 0;
  uint32_t second = 0;
  VekStatus status = _VekBrisaGetMacAddressOffset(handle, type, index, &first, &second, nullptr, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to get MAC address offset\n");
    return status;
  }
  // The offsets are shadow-RAM words: in the flash they lie in the valid
  // bank, where they were read from.
  uint32_t bank = 0;
  status = _VekBrisaGetShadowRamValidBankOffset(handle, &bank);
  if (status != VEK_SUCCESS) return status;
  uint8_t sector[BRISA_NVM_SECTOR_BYTES];
  int64_t loaded = -1;
  for (uint32_t k = 0; k < 6; ++k) {
    uint32_t at = bank + ((type == 3 && k >= 4) ? second * 2 + (k - 4) : first * 2 + k);
    uint32_t wanted = at / BRISA_NVM_SECTOR_BYTES;
    if (loaded != wanted) {
      if (loaded >= 0) {
        status = _VekBrisaSpiWriteFlashSector(handle, static_cast<uint32_t>(loaded), sector,
                                              sizeof(sector));
        if (status != VEK_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to replace Flash sector\n");
          return status;
        }
      }
      uint32_t size = sizeof(sector);
      status = _VekBrisaSpiReadFlashSector(handle, wanted, sector, &size);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to read Flash sector\n");
        return status;
      }
      loaded = wanted;
    }
    sector[at % BRISA_NVM_SECTOR_BYTES] = address[k];
  }
  status =
      _VekBrisaSpiWriteFlashSector(handle, static_cast<uint32_t>(loaded), sector, sizeof(sector));
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to replace Flash sector\n");
    return status;
  }
  return field_status;
}

/* ------------------------------------------------------------------------ */
/* Whole images                                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaSpiWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                      VekProgressCallback progress) {
  return _VekBrisaSpiWriteFlashImageEx(handle, image, size, 0, progress);
}

VekStatus _VekBrisaSpiWriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                        uint32_t flags, VekProgressCallback progress) {
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  // A flash that held an image keeps the adapter's addresses: a byte that
  // could not be read, or a controller gone behind bytes of all ones, is no
  // sign of a blank flash.
  uint8_t marks = 0xFF;
  for (uint32_t i = 0; i < 10; ++i) {
    uint8_t byte = 0xFF;
    VekStatus read = _VekModuleReadFlash8(handle, i, &byte);
    if (read != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Cannot read the flash to find an image in it\n");
      return read;
    }
    marks &= byte;
  }
  if (marks == 0xFF && !_VekBrisaControllerAnswers(handle)) return VEK_CANNOT_ACCESS_REGISTERS;
  bool had_image = marks != 0xFF;
  bool keep_addresses = (flags & BRISA_SPI_FLAG_KEEP_IMAGE) == 0;

  // An image larger than the flash cannot be written whole.
  uint32_t flash_size = 0;
  if (_VekModuleGetFlashSize(handle, &flash_size) == VEK_SUCCESS && size > flash_size) {
    return VEK_FLASH_TOO_SMALL;
  }
  VekStatus status = VEK_SUCCESS;
  if (had_image && keep_addresses) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Valid image found in flash - preserve MAC addresses\n");
    uint8_t* module = nullptr;
    uint32_t module_size = 0;
    status = _VekBrisaGetModuleFromComboImage(handle, 0, image, size, &module, &module_size);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Problem getting SR module pointer\n");
      return status;
    }
    status = _VekBrisaWriteMacAddressToImage(handle, reinterpret_cast<uint16_t*>(module),
                                             module_size / 2);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Can not update image to write");
      return status;
    }
  }
  bool took = false;
  if (handle->Flash.WriteOwnershipHeld == 0) {
    status = _VekModuleAcquireFlashOwnership(handle, 1);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to acquire flash ownership\n");
      return status;
    }
    took = true;
  }
  if ((flags & BRISA_SPI_FLAG_NO_ERASE) == 0) {
    status = _VekModuleEraseFlashImage(handle);
    if (status != VEK_SUCCESS) VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Flash erase failed\n");
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash write started.\n");
    for (uint32_t offset = 0; offset < size; offset += 4) {
      if (progress != nullptr && offset % 10000 == 0) {
        progress(static_cast<uint8_t>(uint64_t{offset} * 100 / size));
      }
      // The last dword takes what the image holds and the erased value
      // after it.
      uint8_t dword[4] = {0xFF, 0xFF, 0xFF, 0xFF};
      uint32_t left = size - offset;
      memcpy(dword, image + offset, left < 4 ? left : 4);
      if (dword[0] == 0xFF && dword[1] == 0xFF && dword[2] == 0xFF && dword[3] == 0xFF) continue;
      for (int attempt = 0; attempt < 4; ++attempt) {
        status = _VekBrisaSpiWriteFlash(handle, offset, dword, 4);
        if (status == VEK_SUCCESS) break;
      }
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                            "ERROR: Flash write failed on offset 0x%X (Status: 0x%X).\n", offset,
                            status);
        break;
      }
    }
  }
  // The engine reports a dword taken, not what the part stored: the image
  // is read back (the erased dwords it skipped included) before the
  // checksum word changes under it.
  if (status == VEK_SUCCESS) status = _VekVerifyFlashRange(handle, 0, image, size, nullptr);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash write done.\n");
    if (had_image && keep_addresses) {
      status = _VekBrisaSpiUpdateChecksum(handle);
      if (status != VEK_SUCCESS)
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to update checksum\n");
    }
    if (progress != nullptr) progress(100);
  }
  if (took) {
    VekStatus released = _VekModuleReleaseFlashOwnership(handle);
    if (status == VEK_SUCCESS) status = released;
  }
  return status;
}
