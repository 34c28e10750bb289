// Module 7's flash through the firmware: the programming mode, ownership
// through the NVM resource, NVM reads of bytes, words, dwords, modules and
// the whole flash, module updates confirmed by completion events, the
// lookup of a module in a combined image, verification and the debug dump
// of the flash registers.

#include <string.h>

#include "vek/adapters/module7/brisa_i.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kErrorTrace = VEK_DEBUG_ERROR;
const uint32_t kBankSize = 0x10000;
const uint16_t kOpcNvmErase = BRISA_AQC_OPC_NVM_ERASE;
const uint16_t kOpcNvmUpdate = BRISA_AQC_OPC_NVM_UPDATE;
// Events still pending when the time is up are drained, this many at most.
const uint32_t kDrainAfterLimit = 64;
const uint32_t kEraseEventWaitMs = 80000;
const uint32_t kModule13Polls = 800;

BrisaHw* Hw(VekAdapterHandle handle) { return BrisaHwOf(handle); }

bool ValidBank(uint16_t control) { return (control & 0xC0) == 0x40; }

bool SupportedId(uint32_t id) { return id <= 13 && ((0x2081u >> id) & 1) != 0; }

uint16_t PointerWordOf(uint32_t id) { return id == 7 ? 0x44 : id == 13 ? 0x42 : 0; }

uint16_t ImageWord(const uint8_t* image, uint32_t at) {
  return static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
}

// One event off the admin receive queue, its data not wanted.
BrisaStatus TakeEvent(BrisaHw* hw, AdminQDescriptor* desc, uint16_t* pending) {
  BrisaRqEventInfo event = {};
  BrisaStatus status = brisa_clean_rq_element(hw, &hw->adminq, &event, pending);
  *desc = event.desc;
  return status;
}

template <class T>
VekStatus ReadFlashAq(VekAdapterHandle handle, uint32_t offset, T* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Flash.ReadOwnershipHeld == 1) return VEK_FLASH_READ_FAILED;
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  T read = 0;
  if (brisa_aq_read_nvm(Hw(handle), 0, offset, sizeof(T), &read, true, nullptr) != BRISA_SUCCESS) {
    status = VEK_FLASH_READ_FAILED;
  } else {
    *value = read;
  }
  VekStatus released = _VekModuleReleaseFlashOwnership(handle);
  return status != VEK_SUCCESS ? status : released;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Mode and ownership                                                       */
/* ------------------------------------------------------------------------ */

uint32_t _VekBrisaGetFlashProgrammingMode(VekAdapterHandle handle) {
  if (handle == nullptr || handle->ModuleBlock == nullptr) return BRISA_FLASH_MODE_NORMAL;
  BrisaAdapterInterface* bi = BrisaInterface(handle);
  if (bi->hw.nvm.blank_nvm_mode != 0) return BRISA_FLASH_MODE_BLANK;
  if (bi->spi_flash_access == 1) return BRISA_FLASH_MODE_SPI;
  return BRISA_FLASH_MODE_NORMAL;
}

VekStatus _VekBrisaAcquireFlashOwnership(VekAdapterHandle handle, uint8_t kind) {
  if (handle == nullptr || !_VekIsAdapterStructureValid(handle, __FILE__, __LINE__) ||
      handle->ModuleBlock == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM | kErrorTrace, "Adapter handle is not correct: %p\n",
                        static_cast<void*>(handle));
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  BrisaAdapterInterface* bi = BrisaInterface(handle);
  if (bi->flash_ownership_taken == 1) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Flash ownership already taken - skipping\n");
    return VEK_SUCCESS;
  }
  if (_VekBrisaGetFlashProgrammingMode(handle) == BRISA_FLASH_MODE_BLANK) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                        "Blank flash mode detected - flash ownership is not required\n");
    return VEK_SUCCESS;
  }
  BrisaStatus status = brisa_acquire_nvm(&bi->hw, kind == 1 ? BRISA_RES_WRITE : BRISA_RES_READ);
  if (status != BRISA_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM | kErrorTrace,
                        "brisa_acquire_nvm failed - BRISA STATUS: '%s', last SQ status: '%s'\n",
                        _VekBrisaGetStatusString(status),
                        _VekBrisaGetAdminQueueErrorString(bi->hw.adminq.sq_last_status));
    return bi->hw.adminq.sq_last_status == BRISA_AQ_RC_EPERM ? VEK_RESOURCE_BUSY
                                                             : VEK_AQ_COMMAND_FAILED;
  }
  bi->flash_ownership_taken = 1;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaReleaseFlashOwnership(VekAdapterHandle handle) {
  if (handle == nullptr || !_VekIsAdapterStructureValid(handle, __FILE__, __LINE__) ||
      handle->ModuleBlock == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM | kErrorTrace, "Adapter handle is not correct: %p\n",
                        static_cast<void*>(handle));
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  BrisaAdapterInterface* bi = BrisaInterface(handle);
  if (bi->flash_ownership_taken == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Flash ownership not taken - skipping\n");
  } else if (_VekBrisaGetFlashProgrammingMode(handle) == BRISA_FLASH_MODE_BLANK) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                        "Blank flash mode detected - flash ownership is not required\n");
  } else {
    // The hold ends here whatever the firmware answered: the module's flag
    // and the library's are cleared, since flags left set would refuse
    // every later flash read. A release the firmware did not take (or a
    // controller that has gone) is still reported.
    BrisaStatus status = brisa_release_nvm(&bi->hw);
    bi->flash_ownership_taken = 0;
    if (status != BRISA_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM | kErrorTrace,
                          "brisa_release_nvm failed - BRISA STATUS: '%s'\n",
                          _VekBrisaGetStatusString(status));
      handle->Flash.ReadOwnershipHeld = 0;
      handle->Flash.WriteOwnershipHeld = 0;
      return VEK_AQ_COMMAND_FAILED;
    }
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Bytes, words, dwords and the whole flash                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  return ReadFlashAq(handle, offset, value);
}

VekStatus _VekBrisaReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  return ReadFlashAq(handle, offset, value);
}

VekStatus _VekBrisaReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  return ReadFlashAq(handle, offset, value);
}

VekStatus _VekBrisaReadFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t* size,
                                  VekProgressCallback progress) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t flash_size = 0;
  VekStatus status = _VekModuleGetFlashSize(handle, &flash_size);
  if (buffer == nullptr || status != VEK_SUCCESS || *size < flash_size) {
    *size = flash_size;
    return VEK_NOT_ENOUGH_SPACE;
  }
  for (uint32_t offset = 0; offset < flash_size; offset += 4) {
    if (progress != nullptr && offset % 10000 == 0) {
      progress(static_cast<uint8_t>(uint64_t{offset} * 100 / flash_size));
    }
    uint32_t dword = 0;
    status = _VekModuleReadFlash32(handle, offset, &dword);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Read flash failed (0x%X)\n", status);
      return status;
    }
    uint32_t left = flash_size - offset;
    memcpy(buffer + offset, &dword, left < 4 ? left : 4);
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Modules                                                                  */
/* ------------------------------------------------------------------------ */

uint8_t _VekBrisaIsFlashModuleSupported(VekAdapterHandle handle, uint32_t id) {
  (void)handle;
  return SupportedId(id) ? 1 : 0;
}

VekStatus _VekBrisaGetFlashModuleSize(VekAdapterHandle handle, uint32_t id, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  if (id == 0) {
    *size = kBankSize;
    return VEK_SUCCESS;
  }
  if (id != 7 && id != 13) return VEK_INVALID_PARAMETER;
  uint16_t word = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, id == 7 ? 0x45 : 0x43, &word);
  // A size word that did not read gives no size.
  if (status == VEK_SUCCESS) *size = uint32_t{word} * BRISA_NVM_SECTOR_BYTES;
  return status;
}

VekStatus _VekBrisaGetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t id,
                                                uint8_t* image, uint32_t image_size,
                                                uint32_t* size) {
  (void)handle;
  if (size == nullptr || image == nullptr) return VEK_INVALID_PARAMETER;
  if (id == 0) {
    *size = kBankSize;
    return VEK_SUCCESS;
  }
  if (id != 7 && id != 13) return VEK_INVALID_PARAMETER;
  uint32_t at = id == 7 ? 0x8A : 0x86;
  // The size word must lie in the image.
  if (uint64_t{at} + 2 > image_size) return VEK_FLASH_BAD_IMAGE;
  *size = uint32_t{ImageWord(image, at)} * BRISA_NVM_SECTOR_BYTES;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetFlashModulePointerOffset(VekAdapterHandle handle, uint32_t id,
                                               uint32_t* pointer) {
  (void)handle;
  if (pointer == nullptr || (id != 7 && id != 13)) return VEK_INVALID_PARAMETER;
  *pointer = PointerWordOf(id);
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetShadowRamValidBankOffset(VekAdapterHandle handle, uint32_t* offset) {
  if (offset == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Invalid parameter\n");
    return VEK_INVALID_PARAMETER;
  }
  uint16_t first = 0;
  uint16_t second = 0;
  VekStatus status = _VekModuleReadFlash16(handle, 0, &first);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Flash read failed\n");
    return status;
  }
  status = _VekModuleReadFlash16(handle, kBankSize, &second);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: flash read failed\n");
    return status;
  }
  bool bank0 = ValidBank(first);
  bool bank1 = ValidBank(second);
  if (bank0 == bank1) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: both banks marked %s\n",
                        bank0 ? "valid" : "not valid");
    return VEK_FLASH_BAD_INDEX;
  }
  *offset = bank0 ? 0 : kBankSize;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetFlashModuleOffset(VekAdapterHandle handle, uint32_t id, uint32_t* offset) {
  if (!SupportedId(id) || offset == nullptr) return VEK_INVALID_PARAMETER;
  if (id == 7 || id == 13) {
    uint16_t word = 0;
    VekStatus status = _VekModuleReadEeprom16(handle, PointerWordOf(id), &word);
    if (status == VEK_SUCCESS && (word & 0x8000) != 0 && word != 0xFFFF) {
      *offset = uint32_t{word & 0x7FFFu} * BRISA_NVM_SECTOR_BYTES;
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Module %d offset in image: 0x%X\n", id, *offset);
      return VEK_SUCCESS;
    }
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to read module (%d) pointer\n", id);
    // A pointer that names no flash offset is a failure, not an offset.
    return status != VEK_SUCCESS ? status : VEK_SHADOW_RAM_POINTERS_CORRUPTED;
  }
  uint16_t first = 0;
  uint16_t second = 0;
  VekStatus status = _VekModuleReadFlash16(handle, 0, &first);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to read first basic bank control word\n");
    return status;
  }
  status = _VekModuleReadFlash16(handle, kBankSize, &second);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to read second basic bank control word\n");
    return status;
  }
  if (ValidBank(first)) {
    *offset = 0;
  } else if (ValidBank(second)) {
    *offset = kBankSize;
  } else {
    // No valid bank is no offset at all.
    return VEK_FLASH_BAD_INDEX;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetModuleFromComboImage(VekAdapterHandle handle, uint32_t id, uint8_t* image,
                                           uint32_t image_size, uint8_t** module,
                                           uint32_t* module_size) {
  if (!SupportedId(id) || image == nullptr || module == nullptr || module_size == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  // Every read of the image stays inside it, and the module handed out
  // ends inside it too.
  uint32_t bank = 0;
  if (image_size >= 1 && (image[0] & 0xC0) == 0x40) {
    bank = 0;
  } else if (image_size > kBankSize && (image[kBankSize] & 0xC0) == 0x40) {
    bank = kBankSize;
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Both SR basic banks are invalid. Status: %x\n",
                        VEK_FLASH_BAD_IMAGE);
    return VEK_FLASH_BAD_IMAGE;
  }
  uint64_t offset = bank;
  if (id == 7 || id == 13) {
    uint64_t at = uint64_t{bank} + 2u * PointerWordOf(id);
    if (at + 2 > image_size) return VEK_FLASH_BAD_IMAGE;
    uint16_t word = ImageWord(image, static_cast<uint32_t>(at));
    if (word == 0xFFFF || word == 0x7FFF) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Invalid module pointer. Status: %x\n",
                          VEK_FLASH_BAD_INDEX);
      return VEK_FLASH_BAD_INDEX;
    }
    offset = (word & 0x8000) != 0 ? uint64_t{word & 0x7FFFu} * BRISA_NVM_SECTOR_BYTES
                                  : uint64_t{word} * 2;
  }
  if (offset >= image_size) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Module offset exceeds buffer size. Status: %x\n",
                        VEK_FLASH_BAD_IMAGE);
    return VEK_FLASH_BAD_IMAGE;
  }
  uint32_t size = 0;
  VekStatus status = _VekModuleGetFlashModuleSize(handle, id, &size);
  if (status != VEK_SUCCESS) return status;
  if (offset + size > image_size) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Module offset exceeds buffer size. Status: %x\n",
                        VEK_FLASH_BAD_IMAGE);
    return VEK_FLASH_BAD_IMAGE;
  }
  *module = image + offset;
  *module_size = size;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaReadFlashModule(VekAdapterHandle handle, uint32_t id, uint32_t offset,
                                   uint8_t* buffer, uint32_t length) {
  if (!SupportedId(id)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: NVM Module read failed (0x%X)\n",
                        VEK_INVALID_PARAMETER);
    return VEK_INVALID_PARAMETER;
  }
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t size = 0;
  VekStatus status = _VekModuleGetFlashModuleSize(handle, id, &size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: NVM Module read failed (0x%X)\n", status);
    return status;
  }
  if (offset >= size) return VEK_SUCCESS;
  if (length > size - offset) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR: Requested Offset+BufferSize overlaps module size.\n");
    return VEK_INVALID_PARAMETER;
  }
  uint32_t type_id = 0;
  uint32_t flash_offset = offset;
  if (id == 7 || id == 13) {
    status = _VekModuleGetFlashModulePointerOffset(handle, id, &type_id);
    if (status != VEK_SUCCESS) return status;
  } else {
    uint32_t bank = 0;
    status = _VekModuleGetFlashModuleOffset(handle, 0, &bank);
    if (status != VEK_SUCCESS) return status;
    flash_offset += bank;
  }
  memset(buffer, 0xFF, length);
  BrisaHw* hw = Hw(handle);
  for (uint32_t position = 0; position < length;) {
    if (_VekModuleAcquireFlashOwnership(handle, 0) != VEK_SUCCESS) return VEK_RESOURCE_UNAVAILABLE;
    uint32_t chunk = BRISA_NVM_SECTOR_BYTES - flash_offset % BRISA_NVM_SECTOR_BYTES;
    if (chunk > length - position) chunk = length - position;
    bool last = position + chunk == length;
    BrisaStatus hw_status =
        brisa_aq_read_nvm(hw, static_cast<uint8_t>(type_id), flash_offset,
                          static_cast<uint16_t>(chunk), buffer + position, last, nullptr);
    VekStatus released = _VekModuleReleaseFlashOwnership(handle);
    if (hw_status != BRISA_SUCCESS) return VEK_FLASH_READ_FAILED;
    if (released != VEK_SUCCESS) return released;
    position += chunk;
    flash_offset += chunk;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Updates                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaWaitForNvmUpdateCompletion(VekAdapterHandle handle, uint8_t module_typeid,
                                              uint32_t offset, uint16_t length) {
  BrisaHw* hw = Hw(handle);
  const uint32_t limit = hw->fpga != 0 ? 200000 : 80000;
  uint32_t waited = 0;
  uint32_t drained = 0;
  uint16_t pending = 0;
  do {
    brisa_delay_ms(2);
    // Every round counts, so that unrelated events cannot hold the wait.
    waited += 2;
    pending = 0;
    AdminQDescriptor desc = {};
    BrisaStatus status = TakeEvent(hw, &desc, &pending);
    if (status == BRISA_ERR_AQ_NO_WORK) {
      brisa_delay_ms(100);
      waited += 100;
    } else if (status != BRISA_SUCCESS && status != BRISA_ERR_AQ_ERROR) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH | VEK_DEBUG_EEPROM,
                          "ERROR: SC error %d on CQ (CQ retval: 0x%X) \n", status,
                          hw->adminq.rq_last_status);
      brisa_delay_ms(100);
      waited += 100;
    } else if (desc.Opcode == kOpcNvmUpdate && brisa_desc_get8(&desc, 17) == module_typeid &&
               brisa_desc_get32(&desc, 20) == offset && brisa_desc_get16(&desc, 18) == length) {
      // The firmware's own report of the update decides.
      if (status == BRISA_ERR_AQ_ERROR) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH | VEK_DEBUG_EEPROM,
                            "ERROR: SC error %d on CQ (CQ retval: 0x%X) \n", status,
                            hw->adminq.rq_last_status);
        return VEK_AQ_COMMAND_FAILED;
      }
      return VEK_SUCCESS;
    }
    if (waited >= limit) ++drained;
  } while (waited < limit || (pending != 0 && drained < kDrainAfterLimit));
  VekMaskedDebugPrint(VEK_DEBUG_FLASH | kErrorTrace,
                      "ERROR: Failed to confirm CQ NVM cmd 0x%X - %s\n", VEK_AQ_COMMAND_FAILED,
                      VekGetStatusCodeDescription(VEK_AQ_COMMAND_FAILED));
  return VEK_AQ_COMMAND_FAILED;
}

VekStatus _VekBrisaEraseFlashModuleFpa(VekAdapterHandle handle, uint32_t id) {
  if (id != 7 && id != 13) return VEK_INVALID_PARAMETER;
  uint32_t type_id = 0;
  VekStatus status = _VekModuleGetFlashModulePointerOffset(handle, id, &type_id);
  if (status != VEK_SUCCESS) return status;
  status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  BrisaHw* hw = Hw(handle);
  if (brisa_aq_erase_nvm(hw, static_cast<uint8_t>(type_id), nullptr) != BRISA_SUCCESS) {
    (void)_VekModuleReleaseFlashOwnership(handle);  // teardown of a failed erase goes on
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: NVM module %d erase failed 0x%X\n", id,
                        VEK_FLASH_WRITE_FAILED);
    return VEK_FLASH_WRITE_FAILED;
  }
  AdminQDescriptor desc = {};
  BrisaStatus event = TakeEvent(hw, &desc, nullptr);
  if ((event == BRISA_SUCCESS || event == BRISA_ERR_AQ_ERROR) && desc.Opcode == kOpcNvmErase) {
    VekStatus released = _VekModuleReleaseFlashOwnership(handle);
    if (desc.ReturnValue == 0) return released;
  } else {
    brisa_delay_ms(kEraseEventWaitMs);
    (void)_VekModuleReleaseFlashOwnership(handle);  // teardown of a failed erase goes on
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: NVM module %d erase failed 0x%X\n", id,
                      VEK_FLASH_WRITE_FAILED);
  return VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekBrisaWriteFlashModule(VekAdapterHandle handle, uint32_t id, uint8_t* buffer,
                                    uint32_t* length) {
  if (buffer == nullptr || length == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t type_id = 0;
  if (id != 0) {
    VekStatus status = _VekModuleGetFlashModulePointerOffset(handle, id, &type_id);
    if (status != VEK_SUCCESS) return status;
  }
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  BrisaHw* hw = Hw(handle);
  for (uint32_t position = 0; position < *length;) {
    _VekReadMacReg(handle, BRISA_FLASH_STATUS_POST);
    bool last = position + BRISA_NVM_SECTOR_BYTES >= *length;
    uint32_t chunk = last ? *length - position : BRISA_NVM_SECTOR_BYTES;
    if (brisa_aq_update_nvm(hw, static_cast<uint8_t>(type_id), position,
                            static_cast<uint16_t>(chunk), buffer + position, last,
                            nullptr) != BRISA_SUCCESS) {
      (void)_VekModuleReleaseFlashOwnership(handle);  // teardown of a failed write goes on
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: NVM module %d write failed 0x%X\n", id,
                          VEK_FLASH_WRITE_FAILED);
      return VEK_FLASH_WRITE_FAILED;
    }
    status = _VekBrisaWaitForNvmUpdateCompletion(handle, static_cast<uint8_t>(type_id), position,
                                                 static_cast<uint16_t>(chunk));
    if (status != VEK_SUCCESS) {
      (void)_VekModuleReleaseFlashOwnership(handle);  // teardown of a failed write goes on
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: NVM module %d write failed 0x%X\n", id, status);
      return status;
    }
    position += chunk;
  }
  status = _VekModuleReleaseFlashOwnership(handle);
  if (status != VEK_SUCCESS) return status;
  if (id == 13) {
    for (uint32_t poll = 0; poll < kModule13Polls; ++poll) {
      AdminQDescriptor desc = {};
      BrisaStatus event = TakeEvent(hw, &desc, nullptr);
      if ((event == BRISA_SUCCESS || event == BRISA_ERR_AQ_ERROR) && desc.Opcode == kOpcNvmUpdate) {
        break;
      }
      brisa_delay_ms(100);
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaUpdateFlashModule(VekAdapterHandle handle, uint32_t id, uint32_t offset,
                                     uint8_t* buffer, uint32_t length) {
  const VekStatus failed = BRISA_MODULE_UPDATE_FAILED | (id & 0xFF);
  VekStatus status = VEK_FLASH_BAD_IMAGE;
  uint32_t size = 0;
  if ((id == 7 || id == 13) && buffer != nullptr &&
      _VekModuleGetFlashModuleSize(handle, id, &size) == VEK_SUCCESS) {
    if (offset >= size || size - offset < length) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "ERROR: Requested Offset+BufferSize overlaps module size 0x%X\n", size);
    } else if (offset == 0) {
      status = _VekBrisaEraseFlashModuleFpa(handle, id);
      uint32_t written = length;
      if (status == VEK_SUCCESS) status = _VekBrisaWriteFlashModule(handle, id, buffer, &written);
    } else {
      uint8_t* merged = static_cast<uint8_t*>(VEK_ALLOCATE(size));
      status = merged != nullptr ? VEK_SUCCESS : VEK_RESOURCE_ALLOCATION_FAILED;
      if (status == VEK_SUCCESS) {
        memset(merged, 0xFF, size);
        status = _VekModuleReadFlashModule(handle, id, 0, merged, size);
      }
      if (status == VEK_SUCCESS) {
        memcpy(merged + offset, buffer, length);
        status = _VekBrisaEraseFlashModuleFpa(handle, id);
      }
      uint32_t written = size;
      if (status == VEK_SUCCESS) status = _VekBrisaWriteFlashModule(handle, id, merged, &written);
      VEK_FREE(merged);
    }
  }
  if (status == VEK_SUCCESS) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: NVM Module (%d) update failed ().\n", id);
  return failed;
}

/* ------------------------------------------------------------------------ */
/* Verification and the shared image                                        */
/* ------------------------------------------------------------------------ */

namespace {
uint32_t ListModules(VekAdapterHandle handle, uint32_t* ids) {
  uint32_t count = 0;
  for (uint32_t id = 1; id <= 25; ++id) {
    if (_VekModuleIsFlashModuleSupported(handle, id) != 0) ids[count++] = id;
  }
  return count;
}
}  // namespace

VekStatus _VekBrisaVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t image_size,
                             uint32_t* failing, uint32_t* mismatch, VekProgressCallback progress) {
  uint32_t ids[25];
  uint32_t count = ListModules(handle, ids);
  for (uint32_t k = 0; k < count; ++k) {
    VekStatus status =
        _VekGenericVerifyNvmModule(handle, image, image_size, ids[k], mismatch, nullptr);
    if (status != VEK_SUCCESS) {
      if (failing != nullptr) *failing = ids[k];
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: module %d verification failed 0x%X\n", ids[k],
                          status);
      return status;
    }
    if (progress != nullptr) progress(static_cast<uint8_t>((k + 1) * 100 / count));
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image,
                                           uint32_t image_size, uint32_t flags,
                                           VekProgressCallback progress) {
  (void)flags;
  uint32_t ids[25];
  uint32_t count = ListModules(handle, ids);
  if (count == 0) return VEK_INVALID_PARAMETER;
  for (uint32_t k = 0; k < count; ++k) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Updating module 0x%X.\n", ids[k]);
    uint8_t* module = nullptr;
    uint32_t module_size = 0;
    VekStatus status =
        _VekModuleGetModuleFromComboImage(handle, ids[k], image, image_size, &module, &module_size);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get module %d from image\n", status,
                          ids[k]);
      return status;
    }
    status = _VekModuleUpdateFlashModule(handle, ids[k], module, module_size);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Failed updating module %d\n", status,
                          ids[k]);
      return status;
    }
    if (progress != nullptr) progress(static_cast<uint8_t>((k + 1) * 100 / count));
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Set-up dump and the window's address                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaReadDebugFlashInfo(VekAdapterHandle handle) {
  if (handle == nullptr || !_VekIsAdapterStructureValid(handle, __FILE__, __LINE__)) {
    VekMaskedDebugPrint(kErrorTrace, "Adapter handle is not valid!\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  if (handle->ModuleBlock == nullptr) {
    VekMaskedDebugPrint(kErrorTrace, "BRISA INTERFACE is NULL!\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  BrisaAdapterInterface* bi = BrisaInterface(handle);
  uint32_t value = 0;
  VekStatus status = _VekBrisaReadMacRegister32(handle, BRISA_FLASH_STATUS, &value);
  if (status != VEK_SUCCESS) return status;
  bi->nvm_present = value & 1;
  bi->sr_size_bytes = 1024u << ((value >> 5) & 7);
  bi->bank1_valid = (value >> 8) & 1;
  bi->alt_structure = (value >> 23) & 1;
  bi->sr_ready = (value >> 25) & 1;
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "NVM Present           : %s\n",
                      bi->nvm_present ? "YES" : "NO");
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Shadow RAM Size       : %d Bytes\n", bi->sr_size_bytes);
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Bank 1 Valid          : %s\n",
                      bi->bank1_valid ? "YES" : "NO");
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ALT Structure Enabled : %s\n",
                      bi->alt_structure ? "YES" : "NO");
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Shadow RAM Ready      : %s\n", bi->sr_ready ? "YES" : "NO");
  status = _VekBrisaReadMacRegister32(handle, BRISA_FLASH_ACCESS, &value);
  if (status != VEK_SUCCESS) return status;
  bi->blank_flash = (value & 0x40) == 0 ? 1 : 0;
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Blank Flash Detected  : %s\n",
                      bi->blank_flash ? "YES" : "NO");
  return VEK_SUCCESS;
}

VekStatus _VekBrisaGetFlashAddress(VekAdapterHandle handle, uint64_t* window, uint64_t* physical) {
  if (window == nullptr) return VEK_INVALID_PARAMETER;
  *window = handle->Flash.FlashWindow;
  if (physical != nullptr) *physical = handle->Flash.FlashAddress;
  if (handle->Flash.FlashWindow == 0 || handle->Flash.FlashAddress == 0) {
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  return VEK_SUCCESS;
}
