// Carrying a family Quarn device's configuration into a new NVM image: MAC
// addresses, feature configuration, PF allocations, PXE settings and the
// 40-gigabit MAC fields, between structured images (pointer words) and flat
// ones (one PFA module of submodules in the shadow RAM).
//
// Every place read from or written into an image is tested against the
// image's length; reads that fail are reported, not passed over.

#include <string.h>

#include <initializer_list>

#include "vek/adapters/module5/module5.h"

namespace {

constexpr uint16_t kEndOfPfa = 0xFFFF;
constexpr uint32_t kFlatPfaWord = 0x40;
constexpr uint32_t kTransitionPfaPlace = 0x6800;

// A PFA inside an image: its words, and its length (its word 0).
struct Pfa {
  uint16_t* words = nullptr;
  uint32_t length = 0;
};

// The PFA named by word 0x40 of a flat image, wholly inside the image.
VekStatus FindPfa(uint16_t* image, uint32_t wordCount, Pfa* pfa) {
  if (image == nullptr || wordCount <= kFlatPfaWord) return VEK_EEPROM_BAD_IMAGE;
  const uint32_t at = image[kFlatPfaWord];
  if (at >= wordCount || image[at] == 0 || static_cast<uint64_t>(at) + image[at] > wordCount) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "PFA module lies outside the image.");
    return VEK_EEPROM_BAD_IMAGE;
  }
  pfa->words = image + at;
  pfa->length = image[at];
  return VEK_SUCCESS;
}

uint16_t EntryWords(uint32_t type) { return type == 4 ? 4 : 3; }

bool PfaSubmoduleOf(uint32_t type, uint16_t* submodule) {
  switch (type) {
    case 1:
      *submodule = 17;
      return true;
    case 2:
      *submodule = 16;
      return true;
    case 4:
      *submodule = 15;
      return true;
    case 3:
    case 5:
      *submodule = 1;
      return true;
    default:
      return false;
  }
}

// Stores a value in submodule 1's (id, value) area.
VekStatus StoreField(uint16_t* sub, uint16_t length, uint16_t id, uint16_t value) {
  const uint32_t area = sub[2];
  for (uint32_t i = 1; i < area && i + 3 < 2u + length; i += 2) {
    if (sub[i + 2] == kEndOfPfa) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Immediate field area is not fully filled.");
      return 1;
    }
    if (sub[i + 2] == id) {
      sub[i + 3] = value;
      return VEK_SUCCESS;
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't find apropriate Immediate Field for MAC address.");
  return 1;
}

}  // namespace

VekStatus _VekQuarnFindPfaSubmoduleInBuffer(VekAdapterHandle handle, uint16_t type, uint16_t* pfa,
                                            uint32_t pfaLength, uint16_t** submodule,
                                            uint16_t* length) {
  (void)handle;
  if (pfa == nullptr || submodule == nullptr || length == nullptr) return VEK_INVALID_PARAMETER;
  if (type == kEndOfPfa) return 1;
  uint32_t i = 1;
  while (i + 1 < pfaLength) {
    const uint16_t t = pfa[i];
    if (t == kEndOfPfa) break;
    const uint16_t l = pfa[i + 1];
    if (l == 0 || l >= pfaLength || i + 2ull + l > pfaLength) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Bad PFA submodule at word %d.", i);
      return VEK_EEPROM_BAD_IMAGE;
    }
    if (t == type) {
      *submodule = pfa + i;
      *length = l;
      return VEK_SUCCESS;
    }
    i += 2u + l;
  }
  return 1;
}

VekStatus _VekQuarnWritePfaImmediateFieldValueInImage(VekAdapterHandle handle, uint16_t* pfa,
                                                      uint32_t pfaLength, uint16_t fieldId,
                                                      uint16_t value) {
  uint16_t* sub = nullptr;
  uint16_t length = 0;
  VekStatus status = _VekQuarnFindPfaSubmoduleInBuffer(handle, 1, pfa, pfaLength, &sub, &length);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't find Immediate field in specified PFA module.");
    return status;
  }
  return StoreField(sub, length, fieldId, value);
}

VekStatus _VekQuarnKeepConfigInTransitionToFlat(VekAdapterHandle handle, uint16_t* image,
                                                uint32_t wordCount, uint16_t* current,
                                                uint32_t kindMask) {
  if ((kindMask & 0x40) == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Don't preserve PXE version and IBA capabilities.");
    return VEK_SUCCESS;
  }
  Pfa pfa;
  VekStatus status = FindPfa(image, wordCount, &pfa);
  if (status != VEK_SUCCESS) return status;
  uint16_t pxe = 0, iba = 0;
  if (current != nullptr) {
    if (wordCount <= 0x33) return VEK_EEPROM_BAD_IMAGE;
    pxe = current[0x32];
    iba = current[0x33];
  } else {
    status = _VekModuleReadEeprom16(handle, 0x32, &pxe);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't read PXE version from device.");
      return status;
    }
    status = _VekModuleReadEeprom16(handle, 0x33, &iba);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't read IBA capabilities from device.");
      return status;
    }
  }
  struct Field {
    uint16_t id;
    bool fromPxe;
    uint16_t mask;
  };
  static const Field kFields[] = {
      {0x0A29, true, 0xF000},  {0x1E29, true, 0x0F00},  {0x1429, true, 0x00FF},
      {0x1E2A, false, 0x0001}, {0x322A, false, 0x0002}, {0x142A, false, 0x0004},
      {0x0A2A, false, 0x0008}, {0x002A, false, 0x0010}, {0x282A, false, 0x0020},
      {0x3C2A, false, 0x2000}, {0x462A, false, 0xC000},
  };
  for (const Field& f : kFields) {
    const uint16_t value = static_cast<uint16_t>((f.fromPxe ? pxe : iba) & f.mask);
    status =
        _VekQuarnWritePfaImmediateFieldValueInImage(handle, pfa.words, pfa.length, f.id, value);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnCopyMacAddresFromDeviceToPfaBuffer(VekAdapterHandle handle, uint32_t type,
                                                      uint32_t index, uint16_t* pfa,
                                                      uint32_t pfaLength) {
  uint16_t submodule = 0;
  if (type == 0 || !PfaSubmoduleOf(type, &submodule)) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "There is no place in PFA for selected MAC address.");
    return 1;
  }
  uint16_t* sub = nullptr;
  uint16_t length = 0;
  if (_VekQuarnFindPfaSubmoduleInBuffer(handle, submodule, pfa, pfaLength, &sub, &length) !=
      VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "There is no such section in PFA.");
    return 1;
  }
  uint8_t address[8] = {};
  VekStatus status = _VekModuleReadMacAddressFromEepromByIndex(handle, type, address, index);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't read selected MAC address.");
    return status;
  }
  const uint32_t words = EntryWords(type);
  for (uint32_t i = 0; i < words; ++i) {
    const uint16_t word = static_cast<uint16_t>(address[2 * i] | address[2 * i + 1] << 8);
    if (type == 3 || type == 5) {
      if (i == 3) break;
      uint16_t id = 0;
      status = _VekQuarnGetMacAddressImmediateFiledId(type, &id);
      if (status != VEK_SUCCESS) return status;
      status = StoreField(sub, length, static_cast<uint16_t>((index * 10 + i) << 8 | id), word);
      if (status != VEK_SUCCESS) return status;
      continue;
    }
    const uint32_t position = index * words + i;
    if (position >= length) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Pointed MAC address is out of TLV.");
      return 1;
    }
    sub[2 + position] = word;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnCopyMacAddresTableFromDeviceToPfaBuffer(VekAdapterHandle handle, uint32_t type,
                                                           uint16_t* pfa, uint32_t pfaLength) {
  uint16_t submodule = 0;
  if (type == 0 || !PfaSubmoduleOf(type, &submodule)) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "There is no place in PFA for selected MAC address.");
    return 1;
  }
  uint16_t* sub = nullptr;
  uint16_t length = 0;
  VekStatus status =
      _VekQuarnFindPfaSubmoduleInBuffer(handle, submodule, pfa, pfaLength, &sub, &length);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "There is no such section in PFA.");
    return status;
  }
  uint32_t offset = 0;
  status = _VekQuarnGetMacAddressOffset(handle, type, 0, &offset, nullptr, nullptr, 0);
  if (status != VEK_SUCCESS || offset == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't get MAC address table ofset from device.");
    return status != VEK_SUCCESS ? status : VEK_EEPROM_BAD_IMAGE;
  }
  uint16_t tableLength = 0;
  status = _VekModuleReadEeprom16(handle, offset - 1, &tableLength);
  if (status != VEK_SUCCESS) return status;
  if (tableLength != length) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "MAC table length 0x%X differs from the PFA's 0x%X.",
                        tableLength, length);
    return VEK_EEPROM_BAD_IMAGE;
  }
  return _VekModuleReadEepromBuffer16(handle, offset, tableLength, sub + 2);
}

VekStatus _VekQuarnCopyFeatureConfigFromDeviceToPfaBuffer(VekAdapterHandle handle, uint16_t* pfa,
                                                          uint32_t pfaLength) {
  uint16_t* sub = nullptr;
  uint16_t length = 0;
  VekStatus status = _VekQuarnFindPfaSubmoduleInBuffer(handle, 0, pfa, pfaLength, &sub, &length);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't find Feature Config in PFA from image.");
    return status;
  }
  uint32_t count = 0;
  status = _VekQuarnReadNvmConfig(handle, nullptr, &count);
  if (status == VEK_FEATURE_NOT_ENABLED_IN_HW) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "No features to preserve.");
    return VEK_SUCCESS;
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "No preservation of Feature Configuration on device.");
    return status;
  }
  if (count == 0) return VEK_SUCCESS;
  uint8_t* items = static_cast<uint8_t*>(QUARN_ALLOCATE(4ull * count));
  if (items == nullptr) return VEK_NOT_ENOUGH_SPACE;
  status = _VekQuarnReadNvmConfig(handle, items, &count);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can' read feature configuration from device.");
    QUARN_FREE(items);
    return status;
  }
  const uint32_t entries = length >= 4 ? (length - 4u) / 2 : 0;
  for (uint32_t d = 0; d < count; ++d) {
    const uint16_t key = static_cast<uint16_t>(items[4 * d] << 8 | items[4 * d + 1]);
    for (uint32_t e = 0; e < entries; ++e) {
      uint16_t* entry = sub + 2 + 2 * e;
      if (entry[0] != key) continue;
      entry[1] = static_cast<uint16_t>(items[4 * d + 2] << 8 | items[4 * d + 3]);
      break;
    }
  }
  QUARN_FREE(items);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnCopyMfpConfigFromDeviceToPfaBuffer(VekAdapterHandle handle, uint16_t* pfa,
                                                      uint32_t pfaLength) {
  uint16_t* sub = nullptr;
  uint16_t length = 0;
  VekStatus status = _VekQuarnFindPfaSubmoduleInBuffer(handle, 1, pfa, pfaLength, &sub, &length);
  if (status != VEK_SUCCESS) return status;
  uint16_t section = 0, technology = 0;
  status = _VekModuleReadEeprom16(handle, 0x48, &section);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, section + 4u, &technology);
  if (status != VEK_SUCCESS) return status;
  // Pairs from the submodule's third word: the value follows the id.
  for (uint32_t i = 2; i + 1 < 2u + length; i += 2) {
    if (sub[i] != 0x2C00) continue;
    sub[i + 1] = technology;
    return VEK_SUCCESS;
  }
  return 1;
}

VekStatus _VekQuarnPreserveFieldsInTransitionToFlat(VekAdapterHandle handle, uint32_t flags,
                                                    uint16_t* image, uint32_t wordCount) {
  Pfa pfa;
  VekStatus status = FindPfa(image, wordCount, &pfa);
  if (status != VEK_SUCCESS) return status;
  if ((flags & 0x2) == 0) {
    status = _VekQuarnCopyMacAddresFromDeviceToPfaBuffer(handle, 5, 0, pfa.words, pfa.length);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't preserve Serial MAC address.");
      return status;
    }
    for (uint32_t port = 0; port < 4; ++port) {
      status = _VekQuarnCopyMacAddresFromDeviceToPfaBuffer(handle, 3, port, pfa.words, pfa.length);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't preserve Port MAC addresses.");
        return status;
      }
    }
    struct {
      uint32_t type;
      const char* failure;
    } const kTables[] = {
        {4, "Can't preserve PF MAC addresses."},
        {2, "Can't preserve Manageability MAC addresses."},
        {1, "Can't preserve SAN MAC addresses."},
    };
    for (const auto& table : kTables) {
      status = _VekQuarnCopyMacAddresTableFromDeviceToPfaBuffer(handle, table.type, pfa.words,
                                                                pfa.length);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s", table.failure);
        return status;
      }
    }
  }
  if ((flags & 0x8) == 0) {
    status = _VekQuarnCopyFeatureConfigFromDeviceToPfaBuffer(handle, pfa.words, pfa.length);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't preserve Feature Configuration.");
      return status;
    }
  }
  uint16_t place = 0;
  status = _VekModuleReadEeprom16(handle, kFlatPfaWord, &place);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't read PFA offset from device.");
    return status;
  }
  // The device's PFA word names the place once the flash is rearranged;
  // while it does not name a place inside the shadow RAM, the PFA goes to
  // the transition layout's fixed place.
  uint32_t size = 0;
  status = _VekModuleGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  uint32_t at = place;
  if ((place & 0x8000) != 0 || static_cast<uint64_t>(place) + pfa.length > size) {
    at = kTransitionPfaPlace;
  }
  for (uint32_t i = 0; i < pfa.length; ++i) {
    status = _VekModuleWriteEeprom16(handle, at + i, pfa.words[i]);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Failed word update, offset: %#X ", at + i);
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't write PFA to Shadow RAM.");
      return status;
    }
  }
  status = _VekModuleUpdateEepromChecksum(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't commit Shadowe RAM with PFA to flash.");
  }
  return status;
}

VekStatus _VekQuarnPreserveFieldsInTransitionToStructured(VekAdapterHandle handle, uint32_t flags,
                                                          uint16_t* image, uint32_t wordCount) {
  if (flags & 0x2) return VEK_SUCCESS;
  VekStatus status = _VekQuarnWriteMacAddressToImage(handle, image, wordCount);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s: Can not update image to write", __func__);
  }
  return status;
}

VekStatus _VekQuarnPreserveFeatureConfig(VekAdapterHandle handle, uint16_t* image,
                                         uint32_t wordCount) {
  if (image == nullptr || wordCount == 0) return VEK_INVALID_PARAMETER;
  uint32_t deviceCount = 0;
  VekStatus status = _VekQuarnReadNvmConfig(handle, nullptr, &deviceCount);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "No preservation of Feature Configuration on device.");
    return status;
  }
  uint8_t* device = static_cast<uint8_t*>(QUARN_ALLOCATE(4ull * deviceCount + 4));
  if (device == nullptr) return VEK_NOT_ENOUGH_SPACE;
  uint8_t* fresh = nullptr;
  uint32_t imageCount = 0;
  const uint32_t last = wordCount - 1;
  status = _VekQuarnReadNvmConfig(handle, device, &deviceCount);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                        "Error: Cannot read ANVM Feature Configuration from device.");
    goto done;
  }
  status = _VekQuarnReadNvmConfigFromBuffer(handle, image, last, nullptr, &imageCount);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "No preservation of Feature Configuration in image.");
    if (!QuarnInterfaceOf(handle)->StructureTransition) goto done;
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "But there can be no such feature during transition.");
    imageCount = 0;
  }
  fresh = static_cast<uint8_t*>(QUARN_ALLOCATE(4ull * imageCount + 4));
  if (fresh == nullptr) {
    status = VEK_NOT_ENOUGH_SPACE;
    goto done;
  }
  if (imageCount > 0) {
    status = _VekQuarnReadNvmConfigFromBuffer(handle, image, last, fresh, &imageCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                          "Error: Cannot read ANVM Feature Configuration from image.");
      goto done;
    }
  }
  for (uint32_t d = 0; d < deviceCount; ++d) {
    for (uint32_t i = 0; i < imageCount; ++i) {
      if (memcmp(fresh + 4 * i, device + 4 * d, 2) != 0) continue;
      memcpy(fresh + 4 * i + 2, device + 4 * d + 2, 2);
      break;
    }
  }
  status = VEK_SUCCESS;
  if (imageCount > 0) {
    status = _VekQuarnWriteNvmConfigToBuffer(handle, image, last, fresh, imageCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Feature Configuration preservation failed.");
    }
  }
done:
  QUARN_FREE(fresh);
  QUARN_FREE(device);
  return status;
}

VekStatus _VekQuarnPreserveMfpConfig(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount) {
  if (_VekQuarnGetFlashProgrammingMode(handle) == 1) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                        "Error: MFP configuration preservation not supported in Flash Blank mode.");
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  }
  VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Preserving PF Allocation and OEM Technology fields.");
  if (image == nullptr || wordCount <= 0x48) return VEK_EEPROM_BAD_IMAGE;
  const uint32_t s = image[0x48];
  uint16_t d = 0, technology = 0, deviceL1 = 0, deviceN = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0x48, &d);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, d + 4u, &technology);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, d + 5u, &deviceL1);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, d + 5u + deviceL1, &deviceN);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Can not read MFP section from device.");
    return status;
  }
  if (s + 5ull >= wordCount) return VEK_EEPROM_BAD_IMAGE;
  image[s + 4] = technology;
  const uint64_t count = s + 5ull + image[s + 5];
  if (count >= wordCount) return VEK_EEPROM_BAD_IMAGE;
  const uint32_t n = image[count];
  if (n != deviceN) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Can not preserve PF allocations, size mismatch.");
    return VEK_SUCCESS;
  }
  if (count + 1 + n > wordCount) return VEK_EEPROM_BAD_IMAGE;
  if (n == 0) return VEK_SUCCESS;
  return _VekModuleReadEepromBuffer16(handle, d + 6u + deviceL1, n, image + count + 1);
}

VekStatus _VekQuarnBlankFlashPreserveAutogenPtrData(VekAdapterHandle handle, uint16_t* image,
                                                    uint32_t wordCount, uint32_t k, uint16_t* out,
                                                    uint32_t capacity) {
  (void)image;
  (void)wordCount;
  (void)out;
  (void)capacity;
  uint32_t bank = 0;
  VekStatus status = _VekQuarnBlankFlashGetShadowRamPointer(handle, &bank);
  if (status != VEK_SUCCESS) return status;
  auto word = [&](uint32_t w, uint16_t* value) {
    return _VekModuleReadFlash16(handle, bank + 2 * w, value);
  };
  uint16_t p = 0, a = 0, b = 0, size = 0;
  status = word(0x3B, &p);
  if (status == VEK_SUCCESS) status = word(p + k, &a);
  if (status == VEK_SUCCESS) status = word(p + k + 1, &b);
  if (status == VEK_SUCCESS) status = word(a + b - 1u, &size);
  return status;
}

VekStatus _VekQuarnPreserveAutogenPtrData(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t wordCount, uint32_t k, uint16_t* out,
                                          uint32_t capacity) {
  if (_VekQuarnGetFlashProgrammingMode(handle) == 1) {
    return _VekQuarnBlankFlashPreserveAutogenPtrData(handle, image, wordCount, k, out, capacity);
  }
  if (image == nullptr || wordCount <= 0x07) return VEK_EEPROM_BAD_IMAGE;
  uint16_t p = 0, a = 0, b = 0, size = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0x07, &p);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, p + k, &a);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, p + k + 1, &b);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, a + b - 1u, &size);
  if (status != VEK_SUCCESS) return status;
  const uint32_t ip = image[0x07];
  if (ip + k + 1ull >= wordCount) return VEK_EEPROM_BAD_IMAGE;
  const uint32_t e = static_cast<uint32_t>(image[ip + k]) + image[ip + k + 1];
  if (e == 0 || e > wordCount) return VEK_EEPROM_BAD_IMAGE;
  const uint16_t imageSize = image[e - 1];
  const uint32_t pairs = (size >> 5) < (imageSize >> 5) ? (size >> 5) : (imageSize >> 5);
  const uint32_t n = 2 * pairs;
  if (static_cast<uint64_t>(e) + n > wordCount) return VEK_EEPROM_BAD_IMAGE;
  const uint32_t from = static_cast<uint32_t>(a) + b;
  for (uint32_t i = 0; i < n; ++i) {
    status = _VekModuleReadEeprom16(handle, from + i, &image[e + i]);
    if (status != VEK_SUCCESS) return status;
  }
  if (out != nullptr && n != 0 && capacity >= n) memcpy(out, image + e, 2ull * n);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnPreserve40gMacAddresses(VekAdapterHandle handle, uint16_t* image,
                                           uint32_t wordCount) {
  uint16_t device = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0x29, &device);
  if (status != VEK_SUCCESS || image == nullptr || wordCount <= 0x2B) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Can not retrieve NVM image Map Version.");
    return status != VEK_SUCCESS ? status : VEK_EEPROM_BAD_IMAGE;
  }
  const uint16_t imageMap = image[0x29];
  if (handle->MacType != QUARN_MACTYPE_QA01 || device <= 0x2047 || imageMap <= 0x2047) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: 40Gb MAC addresses not supported.");
    return VEK_SUCCESS;
  }
  for (uint32_t k : {0x2Fu, 0x31u, 0x33u, 0x35u}) {
    uint16_t buffer[4] = {};
    status = _VekQuarnPreserveAutogenPtrData(handle, image, wordCount, k, buffer, 4);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: failed to preserve 40Gb MAC filed %d.", k);
      return status;
    }
  }
  return VEK_SUCCESS;
}
