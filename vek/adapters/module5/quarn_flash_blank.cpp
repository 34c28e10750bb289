// Programming a family Quarn flash directly, without the firmware's NVM
// commands (a blank flash, or a debug firmware): a whole image byte by byte
// through the EMP flash-write registers or dword by dword through the qa05
// SPI controller, sectors by erase and rewrite, and the shadow-RAM checksum
// computed from the flash itself.
//
// An image larger than the flash is refused: the EMP byte address has 24
// bits, so a longer image would wrap onto the start of the flash.

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

constexpr uint32_t kChecksumByte = 126;
constexpr uint32_t kSkippedArea = 1024;
constexpr uint32_t kProgressStep = 10000;
constexpr uint32_t kSpiTransfer = 64;  // the most one qa05 SPI transfer moves

void Report(VekProgressCallback progress, uint64_t percent) {
  if (progress != nullptr) progress(static_cast<uint8_t>(percent));
}

// The flash holds an image when its first 10 bytes are not all 0xFF. A
// flash that cannot be read is not taken for an erased one: its MAC
// addresses would be lost with it.
VekStatus FlashHoldsImage(VekAdapterHandle handle, bool* held) {
  uint8_t all = 0xFF;
  for (uint32_t i = 0; i < 10; ++i) {
    uint8_t byte = 0xFF;
    VekStatus status = _VekModuleReadFlash8(handle, i, &byte);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to read flash at offset: %x", i);
      return status;
    }
    all &= byte;
  }
  *held = all != 0xFF;
  return VEK_SUCCESS;
}

// Carries the device's MAC addresses into the image's active bank.
VekStatus CarryAddresses(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                         const char* noBank) {
  uint8_t* bank = nullptr;
  uint32_t bankSize = 0;
  if (_VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize) != VEK_SUCCESS ||
      bank == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s", noBank);
    return VEK_FLASH_BAD_IMAGE;
  }
  const uint32_t words = bankSize / 2;
  uint16_t* copy = static_cast<uint16_t*>(QUARN_ALLOCATE(2ull * words + 2));
  if (copy == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  for (uint32_t w = 0; w < words; ++w) {
    copy[w] = static_cast<uint16_t>(bank[2 * w] | bank[2 * w + 1] << 8);
  }
  VekStatus status = _VekQuarnWriteMacAddressToImage(handle, copy, words);
  if (status == VEK_SUCCESS) {
    for (uint32_t w = 0; w < words; ++w) {
      bank[2 * w] = copy[w] & 0xFF;
      bank[2 * w + 1] = copy[w] >> 8;
    }
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Can not update image to write");
  }
  QUARN_FREE(copy);
  return status;
}

VekStatus RefuseOversized(VekAdapterHandle handle, uint32_t size) {
  uint32_t flash = 0;
  if (_VekModuleGetFlashSize(handle, &flash) == VEK_SUCCESS && flash != 0 && size > flash) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Image of 0x%X bytes exceeds the 0x%X-byte flash",
                        size, flash);
    return VEK_FLASH_TOO_SMALL;
  }
  return VEK_SUCCESS;
}

// The qa05 image read back through the SPI controller it was written
// through, a transfer at a time: 0, VEK_FLASH_WRITE_FAILED for a byte that
// differs, or the read's failure.
VekStatus Qa05ReadBack(VekAdapterHandle handle, const uint8_t* image, uint32_t size) {
  uint8_t stored[kSpiTransfer];
  for (uint32_t at = 0; at < size; at += kSpiTransfer) {
    const uint32_t n = size - at < kSpiTransfer ? size - at : kSpiTransfer;
    VekStatus status = _VekQa05ReadFlash(handle, at, stored, n);
    if (status != VEK_SUCCESS) return status;
    for (uint32_t i = 0; i < n; ++i) {
      if (stored[i] != image[at + i]) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                            "ERROR: Flash byte 0x%X reads back 0x%X after 0x%X was written.",
                            at + i, stored[i], image[at + i]);
        return VEK_FLASH_WRITE_FAILED;
      }
    }
  }
  return VEK_SUCCESS;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Sectors and the checksum                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnBlankFlashEraseSector(VekAdapterHandle handle, uint32_t sector) {
  if (_VekQuarnIsFlashBusy(handle, 0, 0)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Flash is busy (or you are in the normal programming mode)and is not "
                        "clearing. Erase did not succeed.");
    return VEK_FLASH_WRITE_FAILED;
  }
  if (handle->MacType == QUARN_MACTYPE_QA01) {
    VekStatus status = _VekQuarnUnprotectFlash(handle);
    if (status != VEK_SUCCESS) return status;
  }
  VekStatus started =
      _VekModuleWriteMacRegister32(handle, QUARN_FLASH_ACCESS, 0x20000000u | sector << 18);
  if (started != VEK_SUCCESS) return started;
  for (uint32_t poll = 0; poll < 200; ++poll) {
    VekDelayMilliseconds(10);
    if ((_VekReadMacReg(handle, QUARN_FLASH_ACCESS) & 0x40000000u) == 0) return VEK_SUCCESS;
  }
  return VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekQuarnBlankFlashWriteSector(VekAdapterHandle handle, uint32_t sector,
                                         const uint8_t* data, uint32_t length) {
  if (data == nullptr || length < QUARN_NVM_PAGE_BYTES) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "_VekQuarnWriteFlashSector: InvalidParameter");
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = _VekQuarnBlankFlashEraseSector(handle, sector);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "_VekQuarnWriteFlashSector: error erasing sector: 0x%X",
                        sector);
    return status;
  }
  for (uint32_t i = 0; i < QUARN_NVM_PAGE_BYTES; ++i) {
    status = _VekQuarnWriteFlash(handle, sector * QUARN_NVM_PAGE_BYTES + i, data[i], 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "_VekQuarnWriteFlashSector: error writing sector: 0x%X, byte: 0x%X",
                          sector, i);
      return status;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBlankFlashCalculateChecksum(VekAdapterHandle handle, uint16_t* checksum) {
  if (checksum == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t bank = 0, vpd = 0, alt = 0;
  VekStatus status = _VekQuarnBlankFlashGetShadowRamPointer(handle, &bank);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to get Shadow RAM pointer");
    return status;
  }
  status = _VekQuarnBlankFlashGetSectionPointer(handle, 9, &vpd);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to get VPD pointer");
    return status;
  }
  status = _VekQuarnBlankFlashGetSectionPointer(handle, 18, &alt);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to get PCIe ALT Auto-Load pointer");
    return status;
  }
  uint16_t sum = 0;
  for (uint32_t at = bank; at < bank + QUARN_NVM_BANK_BYTES; at += 2) {
    if (at == bank + kChecksumByte || (at >= vpd && at < vpd + kSkippedArea) ||
        (at >= alt && at < alt + kSkippedArea)) {
      continue;
    }
    uint16_t word = 0;
    status = _VekModuleReadFlash16(handle, at, &word);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to read flash at offset: %x", at);
      return status;
    }
    sum = static_cast<uint16_t>(sum + word);
  }
  *checksum = static_cast<uint16_t>(0xBABA - sum);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBlankFlashUpdateChecksum(VekAdapterHandle handle) {
  uint32_t bank = 0;
  VekStatus status = _VekQuarnBlankFlashGetShadowRamPointer(handle, &bank);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to get ShadowRam pointer");
    return status;
  }
  uint16_t checksum = 0;
  status = _VekQuarnBlankFlashCalculateChecksum(handle, &checksum);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed calculate checksum");
    return status;
  }
  uint8_t sector[QUARN_NVM_PAGE_BYTES];
  uint32_t length = QUARN_NVM_PAGE_BYTES;
  const uint32_t at = bank + kChecksumByte;
  status = _VekQuarnBlankFlashReadSector(handle, at / QUARN_NVM_PAGE_BYTES, sector, &length);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to read flash sector");
    return status;
  }
  sector[at % QUARN_NVM_PAGE_BYTES] = checksum & 0xFF;
  sector[at % QUARN_NVM_PAGE_BYTES + 1] = checksum >> 8;
  status = handle->MacType > QUARN_MACTYPE_QA01
               ? _VekQa05WriteFlashSector(handle, at / QUARN_NVM_PAGE_BYTES, sector,
                                          QUARN_NVM_PAGE_BYTES)
               : _VekQuarnBlankFlashWriteSector(handle, at / QUARN_NVM_PAGE_BYTES, sector,
                                                QUARN_NVM_PAGE_BYTES);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to write new checksum");
  return status;
}

/* ------------------------------------------------------------------------ */
/* Whole images                                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnWriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                     uint32_t flags, VekProgressCallback progress) {
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = RefuseOversized(handle, size);
  if (status != VEK_SUCCESS) return status;
  bool held = false;
  status = FlashHoldsImage(handle, &held);
  if (status != VEK_SUCCESS) return status;
  const bool carry = held && (flags & 0x2) == 0;
  if (carry) {
    status = CarryAddresses(handle, image, size, "ERROR: Problem geting SR module pointer");
    if (status != VEK_SUCCESS) return status;
  }
  if (handle->MacType == QUARN_MACTYPE_QA01) {
    status = _VekQuarnUnprotectFlash(handle);
    if (status != VEK_SUCCESS) return status;
  }
  if ((flags & 0x1) == 0) {
    status = VEK_FLASH_ERASE_FAILED;
    for (uint32_t attempt = 0; attempt < 10 && status != VEK_SUCCESS; ++attempt) {
      status = _VekModuleEraseFlashImage(handle);
    }
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Flash erase failed");
      return status;
    }
    VekDelayMicroseconds(100);
  }
  uint8_t first = 0;
  (void)_VekModuleReadFlash8(handle, 0, &first);  // a dummy read before the writes
  VekStatus written = _VekModuleFlashWriteEnable(handle);
  if (written != VEK_SUCCESS) return written;
  for (uint32_t at = 0; at < size; ++at) {
    if (at % kProgressStep == 0) Report(progress, static_cast<uint64_t>(at) * 100 / size);
    if (image[at] == 0xFF) continue;
    if (_VekQuarnEmpWriteFlash8(handle, at, image[at]) != VEK_SUCCESS) {
      written = VEK_FLASH_WRITE_FAILED;
      break;
    }
  }
  // Writes are disabled again in any case; the first failure is the result.
  written = _VekFirstFailure(written, _VekModuleFlashWriteDisable(handle));
  if (written != VEK_SUCCESS) return written;
  // The EMP registers say a byte was taken, not what the flash holds (a
  // byte left at 0xFF over one that was not erased, above all): the image
  // is read back, a dword at a time through the flash window, before the
  // checksum is rewritten.
  written = _VekVerifyFlashRange(handle, 0, image, size, nullptr);
  if (written != VEK_SUCCESS) return written;
  if (carry) {
    status = _VekQuarnBlankFlashUpdateChecksum(handle);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to update checksum");
      return status;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                   VekProgressCallback progress) {
  return _VekQuarnWriteFlashImageEx(handle, image, size, 0, progress);
}

VekStatus _VekQa05WriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                    uint32_t flags, VekProgressCallback progress) {
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = RefuseOversized(handle, size);
  if (status != VEK_SUCCESS) return status;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  bool held = false;
  status = FlashHoldsImage(handle, &held);
  if (status != VEK_SUCCESS) return status;
  const bool carry = held && (flags & 0x2) == 0;
  if (carry) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Valid image found in flash - preserve MAC addresses");
    status = CarryAddresses(handle, image, size, "ERROR: Problem getting SR module pointer");
    if (status != VEK_SUCCESS) return status;
  }
  bool owned = false;
  if (!adapter->Flash.WriteOwnershipHeld) {
    status = _VekModuleAcquireFlashOwnership(handle, 1);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to acquire flash ownership");
      return status;
    }
    owned = true;
  }
  if ((flags & 0x1) == 0) {
    status = _VekModuleEraseFlashImage(handle);
    if (status != VEK_SUCCESS) VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Flash erase failed");
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash write started.");
    for (uint32_t at = 0; at < size && status == VEK_SUCCESS; at += 4) {
      if (at % kProgressStep == 0) Report(progress, static_cast<uint64_t>(at) * 100 / size);
      // The last dword of an image whose length is not a multiple of 4 is
      // written with the bytes the image has.
      const uint32_t n = size - at < 4 ? size - at : 4;
      uint32_t value = 0xFFFFFFFFu;
      memcpy(&value, image + at, n);
      if (value == 0xFFFFFFFFu) continue;
      for (uint32_t attempt = 0; attempt < 4; ++attempt) {
        status = _VekQa05WriteFlash(handle, at, image + at, n);
        if (status == VEK_SUCCESS) break;
        VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                            "ERROR: Flash write failed on offset 0x%X (Status: 0x%X).", at, status);
      }
    }
    // Each transfer ends when the controller is idle, not when the flash
    // holds it: the image is read back, the checksum rewritten after.
    if (status == VEK_SUCCESS) status = Qa05ReadBack(handle, image, size);
    if (status == VEK_SUCCESS) VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash write done.");
  }
  if (status == VEK_SUCCESS && carry) {
    status = _VekQuarnBlankFlashUpdateChecksum(handle);
    if (status != VEK_SUCCESS)
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to update checksum");
  }
  Report(progress, 100);
  if (owned) status = _VekFirstFailure(status, _VekModuleReleaseFlashOwnership(handle));
  return status;
}

VekStatus _VekQa05WriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                  VekProgressCallback progress) {
  return _VekQa05WriteFlashImageEx(handle, image, size, 0, progress);
}
