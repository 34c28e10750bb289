// The MAC addresses of a family Quarn shadow RAM: per-PF LAN, manageability
// and SAN addresses, port addresses and the PCIe serial address, found
// through pointer words by map version and MacType; their immediate-field
// mirrors on adaptive-NVM images; the per-PF port number; and the
// operations that read and write them on the device, in an image and in a
// blank flash.
//
// The immediate-field ids of an address's three words are the type's id
// plus 16 x word on every road (image, device and blank flash).

#include <string.h>

#include "vek/adapters/module5/module5.h"

namespace {

bool IsQa01(VekAdapterHandle handle) { return handle->MacType == QUARN_MACTYPE_QA01; }

QuarnHw* Hw(VekAdapterHandle handle) { return QuarnHwOf(_VekHandleToStructurePtr(handle)); }

uint16_t AddressWord(const uint8_t* address, uint32_t i) {
  return static_cast<uint16_t>(address[2 * i] | address[2 * i + 1] << 8);
}

void SetAddressWord(uint8_t* address, uint32_t i, uint16_t word) {
  address[2 * i] = word & 0xFF;
  address[2 * i + 1] = word >> 8;
}

// Whether the device's NVM is flat with no transition running; a control
// word that cannot be read is the failure.
VekStatus FlatWithoutTransition(VekAdapterHandle handle, bool* flatNow) {
  uint8_t flat = 0;
  VekStatus status = _VekQuarnIsFlatNvmImage(handle, &flat, nullptr, 0);
  *flatNow = flat != 0 && QuarnInterfaceOf(handle)->StructureTransition == 0;
  return status;
}

// The tools queue around firmware commands.
using ToolsQueue = QuarnToolsQueue;

// Patches bytes of the flash by rewriting whole 4 KB sectors.
class SectorPatcher {
 public:
  explicit SectorPatcher(VekAdapterHandle handle) : handle_(handle) {}
  VekStatus Put(uint32_t at, uint8_t byte) {
    uint32_t sector = at / QUARN_NVM_PAGE_BYTES;
    if (sector != sector_) {
      VekStatus status = Flush();
      if (status != VEK_SUCCESS) return status;
      uint32_t length = QUARN_NVM_PAGE_BYTES;
      status = _VekQuarnBlankFlashReadSector(handle_, sector, buffer_, &length);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to read Flash sector");
        return status;
      }
      sector_ = sector;
    }
    buffer_[at % QUARN_NVM_PAGE_BYTES] = byte;
    dirty_ = true;
    return VEK_SUCCESS;
  }
  VekStatus Flush() {
    if (!dirty_) return VEK_SUCCESS;
    dirty_ = false;
    VekStatus status =
        _VekQuarnBlankFlashWriteSector(handle_, sector_, buffer_, QUARN_NVM_PAGE_BYTES);
    if (status != VEK_SUCCESS)
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to replace Flash sector");
    return status;
  }

 private:
  VekAdapterHandle handle_;
  uint32_t sector_ = 0xFFFFFFFFu;
  bool dirty_ = false;
  uint8_t buffer_[QUARN_NVM_PAGE_BYTES] = {};
};

}  // namespace

VekStatus _VekQuarnGetMacAddressImmediateFiledId(uint32_t type, uint16_t* id) {
  if (id == nullptr) return VEK_INVALID_PARAMETER;
  if (type == 3) {
    *id = 0x3C;
  } else if (type == 5) {
    *id = 0x46;
  } else {
    return VEK_INVALID_PARAMETER;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetMacAddressOffset(VekAdapterHandle handle, uint32_t type, uint32_t index,
                                       uint32_t* offset, uint32_t* secondOffset,
                                       const uint16_t* image, uint32_t imageWords) {
  if (offset == nullptr) return VEK_INVALID_PARAMETER;
  if (type > 5) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Invalid mac address type");
    return VEK_INVALID_PARAMETER;
  }
  const uint32_t limit = type == 3 ? 3 : type == 5 ? 0 : 15;
  if (index > limit) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, type == 1   ? "ERROR: Invalid SAN MAC address index"
                                          : type == 3 ? "ERROR: Invalid Port MAC address index"
                                          : type == 5 ? "ERROR: Invalid PCIe Serial address index"
                                                      : "ERROR: Invalid PF MAC address index");
    return VEK_INVALID_PARAMETER;
  }
  auto word = [&](uint32_t at, uint16_t* value) {
    return _VekQuarnReadWord(handle, at, value, image, imageWords);
  };
  uint16_t map = 0, map2 = 0, w = 0, v = 0;
  VekStatus status = _VekQuarnGetNvmMapVersion(handle, &map, &map2, image, imageWords);
  if (status != VEK_SUCCESS) return status;

  if (type == 1) {
    status = word(0x28, &w);
    if (status == VEK_SUCCESS) *offset = w + 3 * index + 1;
    return status;
  }
  if (type == 0 || type == 2 || type == 4) {
    if (IsQa01(handle) && map <= 0x2010 && map != 0x1016) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Not supported NVM map version");
      return VEK_EEPROM_BAD_IMAGE;
    }
    status = word(0x48, &w);
    if (status != VEK_SUCCESS) return status;
    uint32_t x = w + (type == 2 ? 0x17 : 0x18);
    if (IsQa01(handle) && map2 <= 0x2000) x -= 8;
    status = word(x, &v);
    if (status != VEK_SUCCESS) return status;
    *offset = x + v + 1 + (type == 2 ? 3 : 4) * index;
    return VEK_SUCCESS;
  }
  if (type == 3) {
    if (IsQa01(handle) &&
        ((map <= 0x1090 && map != 0x1016) || map == 0x1095 || map == 0x1099 || map == 0x2003)) {
      bool old = map <= 0x1090 && map != 0x1016;
      status = word(0x3B, &w);
      if (status != VEK_SUCCESS) return status;
      *offset = w + (old ? 0x43 : 0x58) + 2 * index;
      if (secondOffset != nullptr) *secondOffset = w + (old ? 0x4E : 0x63) + 2 * index;
      return VEK_SUCCESS;
    }
    uint16_t p = 0, a = 0, b = 0;
    status = word(0x07, &p);
    if (status == VEK_SUCCESS) status = word(p + 0x0Bu, &a);
    if (status == VEK_SUCCESS) status = word(p + 0x0Cu, &b);
    if (status != VEK_SUCCESS) return status;
    *offset = static_cast<uint32_t>(a + b) + 2 * index;
    if (secondOffset != nullptr) {
      status = word(p + 0x0Du, &a);
      if (status == VEK_SUCCESS) status = word(p + 0x0Eu, &b);
      if (status != VEK_SUCCESS) return status;
      *secondOffset = static_cast<uint32_t>(a + b) + 2 * index;
    }
    return VEK_SUCCESS;
  }
  uint16_t p = 0, a = 0, b = 0;
  status = word(0x07, &p);
  if (status == VEK_SUCCESS) status = word(p + 0x07u, &a);
  if (status == VEK_SUCCESS) status = word(p + 0x08u, &b);
  if (status == VEK_SUCCESS) *offset = static_cast<uint32_t>(a + b);
  return status;
}

VekStatus _VekQuarnReadPfPortNum(VekAdapterHandle handle, uint32_t pf, uint32_t* port,
                                 const uint16_t* image, uint32_t imageWords) {
  if (port == nullptr || pf > 15) return VEK_INVALID_PARAMETER;
  uint16_t map = 0;
  VekStatus status = _VekQuarnGetNvmMapVersion(handle, &map, nullptr, image, imageWords);
  if (status != VEK_SUCCESS) return status;
  if (IsQa01(handle) && map <= 0x2010) return VEK_EEPROM_BAD_IMAGE;
  uint16_t p = 0, a = 0, b = 0, low = 0, high = 0;
  status = _VekQuarnReadWord(handle, 0x07, &p, image, imageWords);
  if (status == VEK_SUCCESS) status = _VekQuarnReadWord(handle, p + 0x16u, &a, image, imageWords);
  if (status == VEK_SUCCESS) status = _VekQuarnReadWord(handle, p + 0x15u, &b, image, imageWords);
  if (status != VEK_SUCCESS) return status;
  uint32_t c = ((a + b) & 0xFFFF) + 2 * pf;
  status = _VekQuarnReadWord(handle, c, &low, image, imageWords);
  if (status == VEK_SUCCESS) status = _VekQuarnReadWord(handle, c + 1, &high, image, imageWords);
  if (status == VEK_SUCCESS) *port = static_cast<uint32_t>(high) << 16 | low;
  return status;
}

/* ------------------------------------------------------------------------ */
/* Immediate fields                                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnWriteImmediateField(VekAdapterHandle handle, uint16_t fieldId, uint16_t value,
                                       uint16_t* image, uint32_t imageWords) {
  uint16_t map2 = 0;
  VekStatus status = _VekQuarnGetNvmMapVersion(handle, nullptr, &map2, image, imageWords);
  if (status != VEK_SUCCESS) return status;
  if (map2 <= 0x3FFF || handle->MacType != QUARN_MACTYPE_QA04) return VEK_SUCCESS;
  uint16_t pointer = 0;
  status = _VekQuarnReadWord(handle, 0x4E, &pointer, image, imageWords);
  if (status != VEK_SUCCESS) return status;
  if (pointer == 0xFFFF || pointer == 0x7FFF) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Invalid Immediate Field module pointer");
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  uint32_t module = (pointer & 0x8000) ? static_cast<uint32_t>(pointer & 0x7FFF) << 12 : pointer;
  uint16_t n = 0;
  status = _VekQuarnReadWord(handle, module, &n, image, imageWords);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t i = 0; i < n; i += 2) {
    uint16_t id = 0;
    status = _VekQuarnReadWord(handle, module + 1 + i, &id, image, imageWords);
    if (status != VEK_SUCCESS) return status;
    if (id != fieldId) continue;
    uint32_t at = module + 2 + i;
    if (image != nullptr) {
      if (at >= imageWords) return VEK_SHADOW_RAM_POINTERS_CORRUPTED;
      image[at] = value;
      return VEK_SUCCESS;
    }
    return _VekModuleWriteEeprom16(handle, at, value);
  }
  VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Did not found requested Immediate Field ID (0x%X)",
                      fieldId);
  return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
}

VekStatus _VekQuarnWriteMacAddressToImmediateField(VekAdapterHandle handle, uint32_t type,
                                                   const uint8_t* address, uint32_t index,
                                                   uint16_t* image, uint32_t imageWords) {
  (void)index;
  uint16_t id = 0;
  VekStatus status = _VekQuarnGetMacAddressImmediateFiledId(type, &id);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t i = 0; i < 3; ++i) {
    status = _VekQuarnWriteImmediateField(handle, static_cast<uint16_t>(id + 16 * i),
                                          AddressWord(address, i), image, imageWords);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBlankFlashWriteImmediateField(VekAdapterHandle handle, uint16_t fieldId,
                                                 uint16_t value) {
  uint16_t map2 = 0;
  VekStatus status = _VekQuarnGetNvmMapVersion(handle, nullptr, &map2, nullptr, 0);
  if (status != VEK_SUCCESS) return status;
  if (map2 < 0x4000 || handle->MacType != QUARN_MACTYPE_QA04) {
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  uint16_t pointer = 0;
  if (_VekModuleReadFlash16(handle, 156, &pointer) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to get Immediate Fiels module offset");
    return VEK_FLASH_READ_FAILED;
  }
  if (pointer == 0xFFFF || pointer == 0x7FFF) return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  uint16_t n = 0;
  if (_VekModuleReadFlash16(handle, 2u * pointer, &n) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to get Immediate Fiels module size");
    return VEK_FLASH_READ_FAILED;
  }
  for (uint32_t i = 0; i < n; i += 2) {
    uint16_t id = 0;
    status = _VekModuleReadFlash16(handle, 2u * (pointer + 1 + i), &id);
    if (status != VEK_SUCCESS) return status;
    if (id != fieldId) continue;
    SectorPatcher patch(handle);
    uint32_t at = 2u * (pointer + 2 + i);
    status = patch.Put(at, value & 0xFF);
    if (status == VEK_SUCCESS) status = patch.Put(at + 1, value >> 8);
    if (status == VEK_SUCCESS) status = patch.Flush();
    return status;
  }
  return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
}

/* ------------------------------------------------------------------------ */
/* Reading and writing addresses                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnReadMacAddressByIndexAq(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                           uint32_t index) {
  uint16_t field = 0;
  VekStatus status = _VekQuarnGetMacAddressImmediateFiledId(type, &field);
  if (status != VEK_SUCCESS) return status;
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  status = _VekModuleAcquireFlashOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t i = 0; i < 3 && status == VEK_SUCCESS; ++i) {
    uint32_t element = ((index * 10 + 2 - i) << 8) | field;
    uint8_t buffer[6] = {};
    uint16_t count = 0;
    QuarnStatus read =
        quarn_aq_read_nvm_config(Hw(handle), 2, element, buffer, sizeof(buffer), &count, nullptr);
    if (read != QUARN_SUCCESS) {
      status = read == QUARN_ERR_AQ_CRITICAL ? VEK_AQ_CRITICAL_ERROR : VEK_AQ_COMMAND_FAILED;
      break;
    }
    SetAddressWord(address, i, static_cast<uint16_t>(buffer[4] | buffer[5] << 8));
  }
  return tools.Finish(_VekFirstFailure(status, _VekModuleReleaseFlashOwnership(handle)));
}

VekStatus _VekQuarnWriteMacAddressByIndexAq(VekAdapterHandle handle, uint32_t type,
                                            const uint8_t* address, uint32_t index) {
  uint16_t field = 0;
  VekStatus status = _VekQuarnGetMacAddressImmediateFiledId(type, &field);
  if (status != VEK_SUCCESS) return status;
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  for (uint32_t i = 0; i < 3; ++i) {
    uint16_t element[3] = {static_cast<uint16_t>(((index * 10 + 2 - i) << 8) | field), 0,
                           AddressWord(address, i)};
    if (quarn_aq_write_nvm_config(Hw(handle), 1, element, sizeof(element), 1, nullptr) !=
        QUARN_SUCCESS) {
      return VEK_AQ_COMMAND_FAILED;
    }
  }
  return tools.Finish(VEK_SUCCESS);
}

VekStatus _VekQuarnReadMacAddressByIndex(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                         uint32_t index) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  bool flat = false;
  if (type == 3 || type == 5) {
    VekStatus status = FlatWithoutTransition(handle, &flat);
    if (status != VEK_SUCCESS) return status;
  }
  if (flat) {
    VekStatus status = _VekQuarnReadMacAddressByIndexAq(handle, type, address, index);
    if (status != VEK_AQ_CRITICAL_ERROR) return status;
    status = _VekQuarnResetAdminQ(handle);
    if (status != VEK_SUCCESS) return status;
    return _VekQuarnReadMacAddressByIndexAq(handle, type, address, index);
  }
  VekStatus status = _VekQuarnHoldNvmForReading(handle);
  if (status != VEK_SUCCESS) return status;
  uint32_t offset = 0, second = 0;
  status = _VekQuarnGetMacAddressOffset(handle, type, index, &offset, type == 3 ? &second : nullptr,
                                        nullptr, 0);
  for (uint32_t i = 0; i < 3 && status == VEK_SUCCESS; ++i) {
    uint16_t word = 0;
    uint32_t at = type == 3 && i == 2 ? second : offset + i;
    status = _VekQuarnReadWord(handle, at, &word, nullptr, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Failed to read Shadow RAM");
      break;
    }
    SetAddressWord(address, i, word);
  }
  return _VekFirstFailure(status, _VekQuarnEndNvmReadHold(handle));
}

VekStatus _VekQuarnWriteMacAddressForPort(VekAdapterHandle handle, const uint8_t* address,
                                          uint32_t port, uint16_t* image, uint32_t imageWords) {
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  if (image != nullptr) {
    status = _VekQuarnWriteMacAddressToImmediateField(handle, 3, address, port, image, imageWords);
    if (status == VEK_FEATURE_NOT_SUPPORTED_IN_MODE) status = VEK_SUCCESS;
  }
  uint32_t offset = 0, second = 0;
  if (status == VEK_SUCCESS) {
    status = _VekQuarnGetMacAddressOffset(handle, 3, port, &offset, &second, image, imageWords);
  }
  for (uint32_t i = 0; i < 3 && status == VEK_SUCCESS; ++i) {
    uint32_t at = i == 2 ? second : offset + i;
    if (image != nullptr) {
      if (at >= imageWords) {
        status = VEK_SHADOW_RAM_POINTERS_CORRUPTED;
      } else {
        image[at] = AddressWord(address, i);
      }
    } else {
      status = _VekModuleWriteEeprom16(handle, at, AddressWord(address, i));
    }
  }
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Failed to write Port MAC Address");
  return _VekFirstFailure(status, _VekModuleReleaseFlashOwnership(handle));
}

VekStatus _VekQuarnWriteMacAddressByIndex(VekAdapterHandle handle, uint32_t type, uint8_t* address,
                                          uint32_t index) {
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  bool flat = false;
  if (type == 3 || type == 5) {
    VekStatus status = FlatWithoutTransition(handle, &flat);
    if (status != VEK_SUCCESS) return status;
  }
  if (flat) return _VekQuarnWriteMacAddressByIndexAq(handle, type, address, index);
  if (type == 3) return _VekQuarnWriteMacAddressForPort(handle, address, index, nullptr, 0);
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  uint32_t offset = 0;
  status = _VekQuarnGetMacAddressOffset(handle, type, index, &offset, nullptr, nullptr, 0);
  for (uint32_t i = 0; i < 3 && status == VEK_SUCCESS; ++i) {
    status = _VekModuleWriteEeprom16(handle, offset + i, AddressWord(address, i));
    if (status != VEK_SUCCESS)
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Failed to write Port MAC Address");
  }
  return _VekFirstFailure(status, _VekModuleReleaseFlashOwnership(handle));
}

VekStatus _VekQuarnBlankFlashWriteMacAddressByIndex(VekAdapterHandle handle, uint32_t type,
                                                    uint8_t* address, uint32_t index) {
  VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Entering %s (MAC Address type: %d)", __func__, type);
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  // The words follow a failed immediate field as well, but that failure is
  // the result: the firmware serves the address from the field.
  VekStatus fieldStatus = VEK_SUCCESS;
  if (type == 3 || type == 5) {
    uint16_t id = 0;
    VekStatus idStatus = _VekQuarnGetMacAddressImmediateFiledId(type, &id);
    if (idStatus != VEK_SUCCESS) return idStatus;
    for (uint32_t i = 0; i < 3; ++i) {
      VekStatus status = _VekQuarnBlankFlashWriteImmediateField(
          handle, static_cast<uint16_t>(id + 16 * i), AddressWord(address, i));
      if (status == VEK_FEATURE_NOT_SUPPORTED_IN_MODE) continue;
      if (status != VEK_SUCCESS) {
        fieldStatus = status;
        break;
      }
    }
  }
  uint32_t offset = 0, second = 0;
  VekStatus status = _VekQuarnGetMacAddressOffset(handle, type, index, &offset,
                                                  type == 3 ? &second : nullptr, nullptr, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to get MAC address offset");
    return status;
  }
  uint32_t bank = 0;
  status = _VekQuarnBlankFlashGetShadowRamPointer(handle, &bank);
  if (status != VEK_SUCCESS) return status;
  SectorPatcher patch(handle);
  for (uint32_t b = 0; b < 6 && status == VEK_SUCCESS; ++b) {
    uint32_t word = type == 3 && b >= 4 ? second : offset + b / 2;
    uint32_t at = bank + 2 * word + (b % 2);
    status = patch.Put(at, address[b]);
  }
  if (status == VEK_SUCCESS) status = patch.Flush();
  return fieldStatus != VEK_SUCCESS ? fieldStatus : status;
}

VekStatus _VekQuarnReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t type,
                                            uint8_t* address) {
  uint32_t index = 0;
  if (type == 0 || type == 1 || type == 4) {
    index = _VekQuarnGetPhysicalFunctionIndex(handle);
  } else if (type == 3) {
    index = Hw(handle)->port;
  }
  return _VekModuleReadMacAddressFromEepromByIndex(handle, type, address, index);
}

VekStatus _VekQuarnWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t type,
                                           uint8_t* address) {
  uint32_t index = 0;
  if (type == 0 || type == 1) {
    index = _VekQuarnGetPhysicalFunctionIndex(handle);
  } else if (type == 3) {
    index = Hw(handle)->port;
  }
  return _VekModuleWriteMacAddressToEepromByIndex(handle, type, address, index);
}

VekStatus _VekQuarnWriteMacAddressToImageByIndex(VekAdapterHandle handle, uint32_t type,
                                                 uint32_t index, uint16_t* image,
                                                 uint32_t imageWords) {
  if (type == 3 || image == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t offset = 0;
  VekStatus status =
      _VekQuarnGetMacAddressOffset(handle, type, index, &offset, nullptr, image, imageWords);
  if (status != VEK_SUCCESS) return status;
  if (static_cast<uint64_t>(offset) + 3 > imageWords) return VEK_SHADOW_RAM_POINTERS_CORRUPTED;
  uint8_t address[6] = {};
  status = _VekModuleReadMacAddressFromEepromByIndex(handle, type, address, index);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t i = 0; i < 3; ++i) image[offset + i] = AddressWord(address, i);
  if (type == 5) {
    status = _VekQuarnWriteMacAddressToImmediateField(handle, 5, address, index, image, imageWords);
    if (status == VEK_FEATURE_NOT_SUPPORTED_IN_MODE) status = VEK_SUCCESS;
  }
  return status;
}

VekStatus _VekQuarnGetPortMacAddressCount(VekAdapterHandle handle, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t offset = 0;
  VekStatus status = _VekQuarnGetMacAddressOffset(handle, 3, 0, &offset, nullptr, nullptr, 0);
  if (status != VEK_SUCCESS) return status;
  uint16_t word = 0;
  status = _VekQuarnReadWord(handle, offset - 1, &word, nullptr, 0);
  if (status == VEK_SUCCESS) *count = word >> 5;
  return status;
}
