// The shadow RAM as module 7's EEPROM: words, buffers and images, the
// software checksum, and the MAC addresses, EETRACK id, part number and
// version kept in it.

#include <stdio.h>
#include <string.h>

#include "vek/adapters/module7/brisa_i.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kEntryTrace = VEK_DEBUG_ENTRY;

const uint16_t kPortModulePointer = 0x07;
const uint16_t kSanPointer = 0x28;
const uint16_t kVersionWord2 = 0x29;
const uint16_t kPfAddressPointer = 0x48;
const uint16_t kImmediateFieldPointer = 0x4E;

BrisaHw* Hw(VekAdapterHandle handle) { return BrisaHwOf(handle); }

// The flash ownership that frames shadow-RAM access; the module's own
// operation when the adapter was opened without the flash group.
VekStatus TakeOwnership(VekAdapterHandle handle, uint8_t kind) {
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, kind);
  if (status == VEK_NOT_IMPLEMENTED) status = _VekBrisaAcquireFlashOwnership(handle, kind);
  return status;
}

// Gives the ownership back after an access whose status is result: the
// access's failure, else the release's.
VekStatus GiveOwnership(VekAdapterHandle handle, VekStatus result) {
  VekStatus released = handle->Functions.ReleaseFlashOwnership != nullptr
                           ? _VekModuleReleaseFlashOwnership(handle)
                           : _VekBrisaReleaseFlashOwnership(handle);
  return result != VEK_SUCCESS ? result : released;
}

VekStatus ShadowRamWords(VekAdapterHandle handle, uint32_t* words) {
  *words = 0;
  return _VekModuleGetEepromSize(handle, words);
}

VekStatus StoreImageWord(uint16_t* image, uint32_t image_words, uint32_t word, uint16_t value) {
  if (word >= image_words) return VEK_EEPROM_BAD_INDEX;
  image[word] = value;
  return VEK_SUCCESS;
}

uint16_t AddressWord(const uint8_t* address, int i) {
  return static_cast<uint16_t>(address[2 * i] | (address[2 * i + 1] << 8));
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Words, buffers and the checksum                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaGetShadowRamSize(VekAdapterHandle handle, uint32_t* words) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  if (words == nullptr) return VEK_INVALID_PARAMETER;
  if ((handle->InitFlags & VEK_ADAPTER_INIT_NVM) != 0) {
    *words = Hw(handle)->nvm.sr_words;
    handle->Eeprom.SizeInWords = *words;
    handle->Eeprom.Kind = VEK_EEPROM_KIND_FLASH;
    handle->Eeprom.Present = 1;
    handle->Eeprom.Ready = 1;
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                        "ERROR: Access to the Shadow RAM (aka EEPROM) was not initialized. Use "
                        "the proper init level.\n");
    *words = 0;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaReadShadowRam16(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (word >= Hw(handle)->nvm.sr_words) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Offset is beyond Shadow RAM limit.\n");
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = TakeOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  BrisaStatus hw_status = __brisa_read_sr_word(Hw(handle), static_cast<uint16_t>(word), value);
  if (hw_status != BRISA_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to read the Shadow RAM word 0x%x\n", word);
  }
  // A failed read is reported as one, whatever the release answered.
  return GiveOwnership(handle, hw_status != BRISA_SUCCESS ? VEK_EEPROM_READ_FAILED : VEK_SUCCESS);
}

VekStatus _VekBrisaReadShadowRamBuffer16(VekAdapterHandle handle, uint32_t first, uint32_t count,
                                         uint16_t* buffer) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  if (buffer == nullptr || count == 0) return VEK_INVALID_PARAMETER;
  uint32_t size = 0;
  VekStatus status = ShadowRamWords(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (uint64_t{first} + count - 1 >= size) return VEK_INVALID_PARAMETER;
  status = TakeOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  BrisaStatus hw_status = BRISA_SUCCESS;
  // The hardware code counts words in 16 bits: the read goes in pieces.
  for (uint32_t done = 0; done < count && hw_status == BRISA_SUCCESS;) {
    uint32_t piece = count - done < 0x8000 ? count - done : 0x8000;
    uint16_t words = static_cast<uint16_t>(piece);
    hw_status = __brisa_read_sr_buffer(Hw(handle), static_cast<uint16_t>(first + done), &words,
                                       buffer + done);
    done += piece;
  }
  return GiveOwnership(handle, hw_status != BRISA_SUCCESS ? VEK_EEPROM_READ_FAILED : VEK_SUCCESS);
}

VekStatus _VekBrisaWriteShadowRam16(VekAdapterHandle handle, uint32_t word, uint16_t value) {
  VekMaskedDebugPrint(kEntryTrace | VEK_DEBUG_EEPROM, "Entering %s.\n", __func__);
  BrisaHw* hw = Hw(handle);
  if (word >= hw->nvm.sr_words) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Incorect word offset \n");
    return VEK_INVALID_PARAMETER;
  }
  VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Working in the normal NVM programming mode\n");
  VekStatus status = TakeOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  BrisaStatus hw_status = __brisa_write_sr_word(hw, word, &value);
  if (hw_status == BRISA_SUCCESS) {
    status = _VekBrisaWaitForNvmUpdateCompletion(handle, 0, 2 * word, 2);
  } else if (hw->adminq.sq_last_status == BRISA_AQ_RC_EPERM) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to write the Shadow RAM RO word 0x%x\n",
                        word);
    status = VEK_RO_WORD_WRITE_FAILED;
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to write the Shadow RAM word 0x%x\n",
                        word);
    status = VEK_FLASH_WRITE_FAILED;
  }
  return GiveOwnership(handle, status);
}

VekStatus _VekBrisaUpdateShadowRamSwChecksum(VekAdapterHandle handle) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  VekStatus status = TakeOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  if (brisa_update_sr_checksum(Hw(handle)) != BRISA_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to update checksum\n");
    status = VEK_MNG_CRC_CALC_FAILED;
  } else {
    status = _VekBrisaWaitForNvmUpdateCompletion(handle, 0, 2 * BRISA_SR_CHECKSUM_WORD, 2);
  }
  return GiveOwnership(handle, status);
}

VekStatus _VekBrisaVerifyShadowRamSwChecksum(VekAdapterHandle handle) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  VekStatus status = TakeOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  if (brisa_validate_sr_checksum(Hw(handle), nullptr) != BRISA_SUCCESS) {
    status = VEK_MNG_CRC_CALC_FAILED;
  }
  return GiveOwnership(handle, status);
}

VekStatus _VekBrisaCalculateShadowRamSwChecksum(VekAdapterHandle handle, uint16_t* checksum) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  if (checksum == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = TakeOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  if (brisa_calc_sr_checksum(Hw(handle), checksum) != BRISA_SUCCESS) {
    status = VEK_MNG_CRC_CALC_FAILED;
  }
  return GiveOwnership(handle, status);
}

/* ------------------------------------------------------------------------ */
/* Images                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaWriteShadowRamImage(VekAdapterHandle handle, uint16_t* image, uint32_t words,
                                       uint8_t flag, uint16_t* previous) {
  return _VekModuleWriteSharedEepromImage(handle, image, words, flag, 0, previous);
}

VekStatus _VekBrisaWriteSharedShadowRamImage(VekAdapterHandle handle, uint16_t* image,
                                             uint32_t words, uint8_t keep, uint8_t reserved,
                                             uint16_t* previous) {
  (void)reserved;
  VekMaskedDebugPrint(kEntryTrace | VEK_DEBUG_EEPROM, "Entering %s.\n", __func__);
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t* scratch = static_cast<uint16_t*>(VEK_ALLOCATE(BRISA_SR_SECTOR_WORDS * 2));
  if (scratch == nullptr) return VEK_NOT_ENOUGH_SPACE;
  if ((handle->InitFlags & VEK_ADAPTER_INIT_NVM) == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                        "%%ERROR: Access to the Shadow RAM (aka EEPROM) was not initialized. Use "
                        "the proper init level.\n");
    VEK_FREE(scratch);
    return VEK_RESOURCE_UNAVAILABLE;
  }
  VekStatus status = VEK_SUCCESS;
  if (keep == 0) {
    status = _VekBrisaWriteMacAddressToImage(handle, image, words);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Can not update image to write");
      VEK_FREE(scratch);
      return status;
    }
  }
  BrisaHw* hw = Hw(handle);
  uint32_t size = 0;
  status = ShadowRamWords(handle, &size);
  if (status != VEK_SUCCESS) {
    VEK_FREE(scratch);
    return status;
  }
  uint32_t total = words < size ? words : size;
  // The first failure is the result; the checksum is still brought up to
  // date for what was written.
  VekStatus failure = VEK_SUCCESS;
  for (uint32_t start = 0; start < total && failure == VEK_SUCCESS;
       start += BRISA_SR_SECTOR_WORDS) {
    uint32_t n = total - start < BRISA_SR_SECTOR_WORDS ? total - start : BRISA_SR_SECTOR_WORDS;
    memcpy(scratch, image + start, n * 2);
    status = TakeOwnership(handle, 1);
    if (status != VEK_SUCCESS) {
      failure = status;
      break;
    }
    BrisaStatus hw_status = brisa_aq_update_nvm(hw, 0, start * 2, static_cast<uint16_t>(n * 2),
                                                scratch, false, nullptr);
    if (hw_status == BRISA_SUCCESS) {
      // The completion carries the block's own length.
      status =
          _VekBrisaWaitForNvmUpdateCompletion(handle, 0, start * 2, static_cast<uint16_t>(n * 2));
      status = GiveOwnership(handle, status);
      // The firmware's completion says the command ended, not what the
      // shadow RAM holds: the sector is read back.
      if (status == VEK_SUCCESS) status = _VekVerifyEepromWords(handle, start, n, image + start);
      if (status != VEK_SUCCESS) failure = status;
      continue;
    }
    status = GiveOwnership(handle, VEK_SUCCESS);
    if (status != VEK_SUCCESS) {
      failure = status;
      break;
    }
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t word = start + i;
      if (previous != nullptr && previous[word] == image[word]) continue;
      status = _VekBrisaWriteShadowRam16(handle, word, image[word]);
      if (status == VEK_SUCCESS) status = _VekVerifyEepromWords(handle, word, 1, &image[word]);
      if (status != VEK_SUCCESS && status != VEK_RO_WORD_WRITE_FAILED) {
        failure = status;
        break;
      }
    }
  }
  status = _VekModuleUpdateEepromChecksum(handle);
  VEK_FREE(scratch);
  return failure != VEK_SUCCESS ? failure : status;
}

/* ------------------------------------------------------------------------ */
/* Part number, EETRACK id, version, pointers                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* size) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  if (text == nullptr || size == nullptr) return VEK_INVALID_PARAMETER;
  if (brisa_read_pba_string(Hw(handle), reinterpret_cast<uint8_t*>(text), *size) != BRISA_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to read Part Number string.\n");
    return VEK_EEPROM_READ_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaReadETrackId(VekAdapterHandle handle, uint32_t* id) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  if (id == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t low = 0;
  uint16_t high = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, BRISA_SR_EETRACK_LO, &low);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, BRISA_SR_EETRACK_HI, &high);
  // An id made of words that did not read is no id.
  if (status != VEK_SUCCESS) return status;
  *id = (uint32_t{high} << 16) + low;
  return VEK_SUCCESS;
}

VekStatus _VekBrisaWriteETrackId(VekAdapterHandle handle, uint32_t id) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  VekStatus status =
      _VekModuleWriteEeprom16(handle, BRISA_SR_EETRACK_LO, static_cast<uint16_t>(id));
  if (status != VEK_SUCCESS) return status;
  status = _VekModuleWriteEeprom16(handle, BRISA_SR_EETRACK_HI, static_cast<uint16_t>(id >> 16));
  if (status != VEK_SUCCESS) return status;
  return _VekModuleUpdateEepromChecksum(handle);
}

VekStatus _VekBrisaGetEepromVersion(VekAdapterHandle handle, char* text) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  if (text == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t first = 0;
  uint16_t second = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, BRISA_SR_VERSION_WORD, &first);
  if (status != VEK_SUCCESS) return status;
  status = _VekModuleReadEeprom16(handle, kVersionWord2, &second);
  snprintf(text, 64, "%.1x.%02x MAP%.1x.%02x", (first >> 12) & 0xF, first & 0xFF,
           (second >> 12) & 0xF, second & 0xFF);
  return status;
}

uint8_t _VekBrisaIsShadowRamWordAPointer(VekAdapterHandle handle, uint32_t word) {
  (void)handle;
  static const uint16_t kPointers[32] = {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0C,
                                         0x0D, 0x0E, 0x0F, 0x16, 0x17, 0x27, 0x28, 0x2F,
                                         0x30, 0x31, 0x37, 0x38, 0x3A, 0x3B, 0x3C, 0x3D,
                                         0x3E, 0x40, 0x41, 0x42, 0x44, 0x48, 0x4D, 0x4E};
  for (uint16_t pointer : kPointers) {
    if (pointer == word) return 1;
  }
  return 0;
}

/* ------------------------------------------------------------------------ */
/* MAC addresses                                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaReadWord(VekAdapterHandle handle, uint32_t word, uint16_t* value,
                            const uint16_t* image, uint32_t image_words) {
  if (image != nullptr) {
    if (word >= image_words) return VEK_EEPROM_BAD_INDEX;
    *value = image[word];
    return VEK_SUCCESS;
  }
  if (_VekBrisaGetFlashProgrammingMode(handle) == BRISA_FLASH_MODE_BLANK) {
    uint32_t bank = 0;
    VekStatus status = _VekBrisaGetShadowRamValidBankOffset(handle, &bank);
    if (status != VEK_SUCCESS) return status;
    return _VekModuleReadFlash16(handle, 2 * word + bank, value);
  }
  return _VekModuleReadEeprom16(handle, word, value);
}

uint32_t _VekBrisaGetMacAddressImmediateFiledId(uint32_t type) {
  if (type == 3) return 60;
  if (type == 5) return 61;
  return 1;
}

VekStatus _VekBrisaGetMacAddressOffset(VekAdapterHandle handle, uint32_t type, uint32_t index,
                                       uint32_t* offset, uint32_t* second, const uint16_t* image,
                                       uint32_t image_words) {
  const uint32_t trace = VEK_DEBUG_FLASH;
  if (offset == nullptr) return VEK_INVALID_PARAMETER;
  auto word = [&](uint32_t at, uint16_t* out) {
    return _VekBrisaReadWord(handle, at, out, image, image_words);
  };
  uint16_t a = 0;
  uint16_t b = 0;
  uint16_t p = 0;
  VekStatus status = VEK_SUCCESS;
  switch (type) {
    case 1:
      if (index > 7) {
        VekMaskedDebugPrint(trace, "ERROR: Invalid SAN MAC address index\n");
        return VEK_INVALID_PARAMETER;
      }
      status = word(kSanPointer, &a);
      if (status != VEK_SUCCESS) return status;
      *offset = index * 3 + a + 1;
      return VEK_SUCCESS;
    case 3:
      if (index > 20) {
        VekMaskedDebugPrint(trace, "ERROR: Invalid Port MAC address index\n");
        return VEK_INVALID_PARAMETER;
      }
      if ((status = word(kPortModulePointer, &p)) != VEK_SUCCESS ||
          (status = word(p + 12u, &a)) != VEK_SUCCESS ||
          (status = word(p + 11u, &b)) != VEK_SUCCESS) {
        return status;
      }
      *offset = index * 2 + a + b;
      if (second != nullptr) {
        if ((status = word(p + 14u, &a)) != VEK_SUCCESS ||
            (status = word(p + 13u, &b)) != VEK_SUCCESS) {
          return status;
        }
        *second = index * 2 + a + b;
      }
      return VEK_SUCCESS;
    case 5:
      if (index != 0) {
        VekMaskedDebugPrint(trace, "ERROR: Invalid PCIe Serial address index\n");
        return VEK_INVALID_PARAMETER;
      }
      if ((status = word(kPortModulePointer, &p)) != VEK_SUCCESS ||
          (status = word(p + 8u, &a)) != VEK_SUCCESS ||
          (status = word(p + 7u, &b)) != VEK_SUCCESS) {
        return status;
      }
      *offset = uint32_t{a} + b;
      return VEK_SUCCESS;
    case 0:
    case 2:
    case 4: {
      if (index > 7) {
        VekMaskedDebugPrint(trace, "ERROR: Invalid PF MAC address index\n");
        return VEK_INVALID_PARAMETER;
      }
      status = word(kPfAddressPointer, &p);
      if (status != VEK_SUCCESS) return status;
      uint32_t area = uint32_t{p} + (type == 2 ? 23 : 24);
      status = word(area, &a);
      if (status != VEK_SUCCESS) return status;
      *offset = a + area + index * (type == 2 ? 3 : 4) + 1;
      return VEK_SUCCESS;
    }
    default:
      VekMaskedDebugPrint(VEK_DEBUG_FLASH | VEK_DEBUG_ENTRY, "ERROR: Invalid mac address type\n");
      return VEK_INVALID_PARAMETER;
  }
}

VekStatus _VekBrisaReadMacAddressByIndexAq(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                           uint32_t index) {
  (void)index;
  uint32_t field = _VekBrisaGetMacAddressImmediateFiledId(type);
  VekStatus status = _VekBrisaAquireToolsAq(handle);
  if (status != VEK_SUCCESS) return status;
  for (int i = 0; i < 3; ++i) {
    uint8_t element[10] = {};
    uint16_t count = 0;
    if (brisa_aq_read_nvm_config(Hw(handle), 2,
                                 static_cast<uint16_t>(field + i * BRISA_MAC_FIELD_STEP), element,
                                 sizeof(element), &count, nullptr) != BRISA_SUCCESS) {
      status = VEK_AQ_COMMAND_FAILED;
      break;
    }
    address[2 * i] = element[4];
    address[2 * i + 1] = element[5];
  }
  VekStatus released = _VekBrisaReleaseToolsAq(handle);
  return status != VEK_SUCCESS ? status : released;
}

VekStatus _VekBrisaWriteMacAddressByIndexAq(VekAdapterHandle handle, uint32_t type,
                                            const uint8_t* address, uint32_t index) {
  (void)index;
  uint32_t field = _VekBrisaGetMacAddressImmediateFiledId(type);
  VekStatus status = _VekBrisaAquireToolsAq(handle);
  if (status != VEK_SUCCESS) return status;
  for (int i = 0; i < 3; ++i) {
    uint8_t element[10] = {};
    uint16_t id = static_cast<uint16_t>(field + i * BRISA_MAC_FIELD_STEP);
    uint16_t value = AddressWord(address, i);
    memcpy(element, &id, 2);
    memcpy(element + 4, &value, 2);
    if (brisa_aq_write_nvm_config(Hw(handle), 2, element, sizeof(element), 1, nullptr) !=
        BRISA_SUCCESS) {
      status = VEK_AQ_COMMAND_FAILED;
      break;
    }
  }
  VekStatus released = _VekBrisaReleaseToolsAq(handle);
  return status != VEK_SUCCESS ? status : released;
}

VekStatus _VekBrisaReadMacAddressByIndex(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                         uint32_t index) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  if (type == 3 || type == 5) return _VekBrisaReadMacAddressByIndexAq(handle, type, address, index);
  VekStatus status = TakeOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  uint32_t offset = 0;
  status = _VekBrisaGetMacAddressOffset(handle, type, index, &offset, nullptr, nullptr, 0);
  for (int i = 0; i < 3 && status == VEK_SUCCESS; ++i) {
    uint16_t word = 0;
    status = _VekBrisaReadWord(handle, offset + i, &word, nullptr, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Failed to read Shadow RAM\n");
      break;
    }
    address[2 * i] = static_cast<uint8_t>(word);
    address[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  return GiveOwnership(handle, status);
}

VekStatus _VekBrisaWriteMacAddressByIndex(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                          uint32_t index) {
  VekMaskedDebugPrint(kEntryTrace, "Entering %s.\n", __func__);
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  if (type == 3 || type == 5)
    return _VekBrisaWriteMacAddressByIndexAq(handle, type, address, index);
  VekStatus status = TakeOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  uint32_t offset = 0;
  status = _VekBrisaGetMacAddressOffset(handle, type, index, &offset, nullptr, nullptr, 0);
  for (int i = 0; i < 3 && status == VEK_SUCCESS; ++i) {
    status = _VekModuleWriteEeprom16(handle, offset + i, AddressWord(address, i));
    if (status != VEK_SUCCESS)
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Failed to write Port MAC Address\n");
  }
  return GiveOwnership(handle, status);
}

VekStatus _VekBrisaReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t type,
                                            uint8_t* address) {
  BrisaHw* hw = Hw(handle);
  uint32_t index = 0;
  if (type == 0 || type == 1 || type == 4) {
    index = hw->pf_id;
  } else if (type == 3 && hw->port_info != nullptr) {
    index = hw->port_info[0].pport;
  }
  return _VekModuleReadMacAddressFromEepromByIndex(handle, type, address, index);
}

VekStatus _VekBrisaWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t type,
                                           uint8_t* address) {
  BrisaHw* hw = Hw(handle);
  uint32_t index = 0;
  if (type == 0 || type == 1) {
    index = hw->pf_id;
  } else if (type == 3 && hw->port_info != nullptr) {
    index = hw->port_info[0].pport;
  }
  return _VekModuleWriteMacAddressToEepromByIndex(handle, type, address, index);
}

/* ------------------------------------------------------------------------ */
/* Immediate fields and preserving addresses in an image                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekBrisaWriteImmediateField(VekAdapterHandle handle, uint16_t field_id, uint16_t value,
                                       uint16_t* image, uint32_t image_words) {
  uint16_t pointer = 0;
  VekStatus status =
      _VekBrisaReadWord(handle, kImmediateFieldPointer, &pointer, image, image_words);
  if (status != VEK_SUCCESS) return status;
  if (pointer == 0xFFFF || pointer == 0x7FFF) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Invalid Immediate Field module pointer\n");
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  uint32_t start = (pointer & 0x8000) != 0 ? uint32_t{pointer & 0x7FFFu} * 4096 : pointer;
  uint16_t length = 0;
  status = _VekBrisaReadWord(handle, start, &length, image, image_words);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t b = 0; b < length; b += 2) {
    uint16_t id = 0;
    status = _VekBrisaReadWord(handle, start + b + 1, &id, image, image_words);
    if (status != VEK_SUCCESS) return status;
    if (id != field_id) continue;
    if (image != nullptr) return StoreImageWord(image, image_words, start + b + 2, value);
    return _VekModuleWriteEeprom16(handle, start + b + 2, value);
  }
  VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                      "ERROR: Did not found requested Immediate Field ID (0x%X)\n", field_id);
  return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
}

VekStatus _VekBrisaWriteMacAddressToImmediateField(VekAdapterHandle handle, uint32_t type,
                                                   const uint8_t* address, uint16_t* image,
                                                   uint32_t image_words) {
  uint32_t field = _VekBrisaGetMacAddressImmediateFiledId(type);
  for (int i = 0; i < 3; ++i) {
    VekStatus status = _VekBrisaWriteImmediateField(
        handle, static_cast<uint16_t>(field + i * BRISA_MAC_FIELD_STEP), AddressWord(address, i),
        image, image_words);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekBrisaWriteMacAddressToImageByIndex(VekAdapterHandle handle, uint32_t type,
                                                 uint32_t index, uint16_t* image,
                                                 uint32_t image_words) {
  uint32_t offset = 0;
  uint32_t second = 0;
  VekStatus status =
      _VekBrisaGetMacAddressOffset(handle, type, index, &offset, &second, image, image_words);
  if (status != VEK_SUCCESS) return status;
  uint8_t address[6] = {};
  status = _VekModuleReadMacAddressFromEepromByIndex(handle, type, address, index);
  if (status != VEK_SUCCESS) return status;
  if (type == 3 || type == 5) {
    status = _VekBrisaWriteMacAddressToImmediateField(handle, type, address, image, image_words);
    if (status != VEK_SUCCESS && status != VEK_FEATURE_NOT_SUPPORTED_IN_MODE) return status;
    status = StoreImageWord(image, image_words, offset, AddressWord(address, 0));
    if (status == VEK_SUCCESS) {
      status = StoreImageWord(image, image_words, offset + 1, AddressWord(address, 1));
    }
    // The PCIe serial number has no second place: its last word follows
    // the first two.
    uint32_t third = type == 3 ? second : offset + 2;
    if (status == VEK_SUCCESS) {
      status = StoreImageWord(image, image_words, third, AddressWord(address, 2));
    }
    return status;
  }
  for (int i = 0; i < 3 && status == VEK_SUCCESS; ++i) {
    status = StoreImageWord(image, image_words, offset + i, AddressWord(address, i));
  }
  return status;
}

VekStatus _VekBrisaWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t image_words) {
  VekStatus status = _VekBrisaWriteMacAddressToImageByIndex(handle, 5, 0, image, image_words);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to preserve PCIe Serial MAC Address.\n");
    return status;
  }
  for (uint32_t index = 0; index <= 20; ++index) {
    if (_VekBrisaWriteMacAddressToImageByIndex(handle, 3, index, image, image_words) !=
        VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to preserve Port MAC Address.\n");
      break;
    }
  }
  struct Kind {
    uint32_t type;
    const char* message;
  };
  static const Kind kKinds[3] = {
      {4, "Error: Failed to preserve LAN MAC Address.\n"},
      {2, "Error: Failed to preserve BMC MAC Address.\n"},
      {1, "Error: Failed to preserve SAN MAC Address.\n"},
  };
  for (uint32_t index = 0; index <= 7; ++index) {
    for (const Kind& kind : kKinds) {
      status = _VekBrisaWriteMacAddressToImageByIndex(handle, kind.type, index, image, image_words);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s", kind.message);
        return status;
      }
    }
  }
  return VEK_SUCCESS;
}
