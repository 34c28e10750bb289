// The NVM image in the switch's flash: a 4 KB base configuration at offset
// 0 that points to the other modules and holds their sizes, a module with
// the device's MAC-address areas, one further module, and two banks of which
// one is active. Modules are located in the flash and in image files, their
// 16-bit checksums checked and updated, single modules updated (into the
// inactive bank, then the banks switch), and whole and shared images
// written keeping the device's MAC areas and module pointers.
//
// Everything reaches the flash through the library's public flash
// functions, which land in the SPI flash driver.

#include <string.h>

#include "vek/adapters/module6/module6.h"

namespace {

const uint32_t kSupportedModules = 0x0BE00000u;  // 21-25 and 27
const uint32_t kActiveBankByte = 11;
const uint32_t kActivePointerByte = 1;
const uint32_t kModuleSizeUnit = 4096;
const uint32_t kEmptyPointer = 0xFFFFFF;

// Device-specific areas of the MAC module kept from the flash.
struct ByteRange {
  uint32_t first;
  uint32_t last;
};
const ByteRange kMacAreas[] = {{8, 79}, {92, 123}};

uint32_t BigEndian24(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 16 | static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
}

uint16_t LittleEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// A module read whole from the flash into a block of the module's.
struct ModuleBuffer {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ~ModuleBuffer() { SULTO_FREE(bytes); }
};

VekStatus ReadWhole(VekAdapterHandle handle, uint32_t module, ModuleBuffer* buffer) {
  VekStatus status = _VekModuleGetFlashModuleSize(handle, module, &buffer->size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error reading module size.\n");
    return status;
  }
  buffer->bytes = static_cast<uint8_t*>(SULTO_ALLOCATE(buffer->size));
  if (buffer->bytes == nullptr) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to read NVM Module %d.\n",
                        static_cast<int>(module));
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  status = _VekModuleReadFlashModule(handle, module, 0, buffer->bytes, buffer->size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to read NVM Module %d.\n",
                        static_cast<int>(module));
  }
  return status;
}

// S(module) of a module read from the flash.
VekStatus SumOf(VekAdapterHandle handle, uint32_t module, ModuleBuffer* buffer, uint16_t* sum) {
  VekStatus status = ReadWhole(handle, module, buffer);
  if (status != VEK_SUCCESS) return status;
  status =
      _VekSultoCalculateModuleChecksumFromBuffer(handle, module, buffer->bytes, buffer->size, sum);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to calculate checksum.\n");
  return status;
}

uint32_t ActiveBank(bool bankA) { return bankA ? SULTO_MODULE_BANK_A : SULTO_MODULE_BANK_B; }

bool IsBank(uint32_t module) {
  return module == SULTO_MODULE_BANK_A || module == SULTO_MODULE_BANK_B;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Locating modules                                                         */
/* ------------------------------------------------------------------------ */

uint8_t _VekSultoIsFlashModuleSupported(VekAdapterHandle handle, uint32_t module) {
  (void)handle;
  return module < 32 && ((kSupportedModules >> module) & 1u) != 0 ? 1 : 0;
}

VekStatus _VekSultoGetModuleSizeOffsetInBaseConf(uint32_t module, uint32_t* position) {
  if (position == nullptr) return VEK_INVALID_PARAMETER;
  switch (module) {
    case SULTO_MODULE_MAC:
      *position = 12;
      return VEK_SUCCESS;
    case SULTO_MODULE_EXTRA:
      *position = 16;
      return VEK_SUCCESS;
    case SULTO_MODULE_BANK_B:
      *position = 24;
      return VEK_SUCCESS;
    case SULTO_MODULE_BANK_A:
      *position = 20;
      return VEK_SUCCESS;
    default:
      return VEK_INVALID_PARAMETER;
  }
}

VekStatus _VekSultoGetFlashModulePointer(VekAdapterHandle handle, uint32_t module,
                                         uint32_t* position) {
  (void)handle;
  if (position == nullptr) return VEK_INVALID_PARAMETER;
  if (module == SULTO_MODULE_BASE_CONFIG) {
    *position = 0;
    return VEK_SUCCESS;
  }
  uint32_t size = 0;
  if (_VekSultoGetModuleSizeOffsetInBaseConf(module, &size) != VEK_SUCCESS) {
    return VEK_INVALID_PARAMETER;
  }
  *position = size + 1;
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetFlashModuleOffset(VekAdapterHandle handle, uint32_t module,
                                        uint32_t* offset) {
  if (offset == nullptr) return VEK_INVALID_PARAMETER;
  if (module == SULTO_MODULE_BASE_CONFIG) {
    *offset = 0;
    return VEK_SUCCESS;
  }
  uint32_t position = 0;
  if (module < SULTO_MODULE_MAC || module > SULTO_MODULE_BANK_A ||
      _VekSultoGetFlashModulePointer(handle, module, &position) != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Unknown module %d\n", static_cast<int>(module));
    return VEK_INVALID_PARAMETER;
  }
  uint8_t bytes[3] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    VekStatus status = _VekModuleReadFlash8(handle, position + i, &bytes[i]);
    if (status != VEK_SUCCESS) return status;
  }
  uint32_t pointer = BigEndian24(bytes);
  if (pointer == 0 || pointer == kEmptyPointer) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Pointer for module %d is empty\n",
                        static_cast<int>(module));
    return VEK_FLASH_REGION_EMPTY;
  }
  *offset = pointer;
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetFlashModuleSize(VekAdapterHandle handle, uint32_t module, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  if (module == SULTO_MODULE_BASE_CONFIG) {
    *size = SULTO_BASE_CONFIG_SIZE;
    return VEK_SUCCESS;
  }
  uint32_t position = 0;
  if (_VekSultoGetModuleSizeOffsetInBaseConf(module, &position) != VEK_SUCCESS) {
    return VEK_INVALID_PARAMETER;
  }
  uint8_t units = 0;
  VekStatus status = _VekModuleReadFlash8(handle, position, &units);
  if (status != VEK_SUCCESS) return status;
  if (units == 0 || units == 0xFF) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Module %d size corrupted!\n", static_cast<int>(module));
    return VEK_SHADOW_RAM_POINTERS_CORRUPTED;
  }
  *size = units * kModuleSizeUnit;
  return VEK_SUCCESS;
}

VekStatus _VekSultoIsBankAActive(VekAdapterHandle handle, bool* active) {
  uint8_t byte = 0;
  VekStatus status = _VekModuleReadFlash8(handle, kActiveBankByte, &byte);
  if (status == VEK_SUCCESS) *active = (byte & 1u) == 0;
  return status;
}

VekStatus _VekSultoGetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t module,
                                                uint8_t* image, uint32_t imageSize,
                                                uint32_t* size) {
  (void)handle;
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  if (module == SULTO_MODULE_BASE_CONFIG) {
    *size = SULTO_BASE_CONFIG_SIZE;
    return VEK_SUCCESS;
  }
  uint32_t position = 0;
  if (_VekSultoGetModuleSizeOffsetInBaseConf(module, &position) != VEK_SUCCESS) {
    return VEK_INVALID_PARAMETER;
  }
  if (image == nullptr || imageSize <= position) return VEK_INVALID_PARAMETER;
  uint8_t units = image[position];
  if (units == 0 || units == 0xFF) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "Module size value in Base Configuration module is corrupted!\n");
    return VEK_SHADOW_RAM_POINTERS_CORRUPTED;
  }
  *size = units * kModuleSizeUnit;
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetModuleFromComboImage(VekAdapterHandle handle, uint32_t module, uint8_t* image,
                                           uint32_t imageSize, uint8_t** data, uint32_t* size) {
  VekStatus status = VEK_SUCCESS;
  do {
    if (image == nullptr || data == nullptr || size == nullptr ||
        !_VekModuleIsFlashModuleSupported(handle, module)) {
      status = VEK_INVALID_PARAMETER;
      break;
    }
    if (imageSize < SULTO_BASE_CONFIG_SIZE) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Given image is too small!\n");
      status = VEK_FLASH_BAD_IMAGE;
      break;
    }
    uint32_t moduleSize = 0;
    status = _VekModuleGetFlashModuleSizeFromBuffer(handle, module, image, imageSize, &moduleSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to get module %d from buffer!\n",
                          static_cast<int>(module));
      break;
    }
    if (module == SULTO_MODULE_BASE_CONFIG) {
      *data = image;
      *size = moduleSize;
      return VEK_SUCCESS;
    }
    uint32_t position = 0;
    if (_VekSultoGetFlashModulePointer(handle, module, &position) != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to get module %d pointer!\n",
                          static_cast<int>(module));
      status = VEK_INVALID_PARAMETER;
      break;
    }
    if (position + 3 > imageSize) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                          "Error detected in image - pointer point out of image size!\n");
      status = VEK_FLASH_BAD_IMAGE;
      break;
    }
    uint32_t offset = BigEndian24(&image[position]);
    if (offset == 0 || offset == kEmptyPointer) {
      *size = 0;
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Pointer for module %d is empty\n",
                          static_cast<int>(module));
      status = VEK_FLASH_REGION_EMPTY;
      break;
    }
    if (static_cast<uint64_t>(offset) + moduleSize <= imageSize) {
      *data = image + offset;
      *size = moduleSize;
      return VEK_SUCCESS;
    }
    // A bank may end with the image.
    if (module == SULTO_MODULE_BANK_B && offset < imageSize) {
      *data = image + offset;
      *size = imageSize - offset;
      return VEK_SUCCESS;
    }
    *size = 0;
    VekMaskedDebugPrint(
        SULTO_DEBUG_FLASH,
        "Corrupted image detected! ModuleOffset + ModuleSize exceeds buffer size\n");
    status = VEK_FLASH_BAD_IMAGE;
  } while (false);
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: _VekSultoGetModuleFromComboImage returned %x\n",
                      status);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Reading and writing modules                                              */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoReadFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                   uint8_t* buffer, uint32_t length) {
  VekStatus status = VEK_SUCCESS;
  do {
    uint32_t moduleSize = 0;
    if (buffer == nullptr || !_VekModuleIsFlashModuleSupported(handle, module) ||
        _VekModuleGetFlashModuleSize(handle, module, &moduleSize) != VEK_SUCCESS ||
        offset >= moduleSize) {
      status = VEK_INVALID_PARAMETER;
      break;
    }
    memset(buffer, 0xFF, length);
    if (static_cast<uint64_t>(offset) + length > moduleSize) {
      length = moduleSize - offset;
      VekMaskedDebugPrint(
          SULTO_DEBUG_FLASH,
          "Warning: Requested Offset+BufferSize overlaps module size.\nRead size reduced to %d\n",
          static_cast<int>(length));
    }
    uint32_t moduleOffset = 0;
    status = _VekModuleGetFlashModuleOffset(handle, module, &moduleOffset);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to obtain module offset for module %d\n",
                          static_cast<int>(module));
      break;
    }
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "Requested to read Module=%d of size=0x%X from offset=0x%X\n",
                        static_cast<int>(module), length, offset);
    uint32_t flashSize = 0;
    status = _VekModuleGetFlashSize(handle, &flashSize);
    if (status != VEK_SUCCESS) break;
    if (static_cast<uint64_t>(moduleOffset) + offset + length > flashSize) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Requested read region overlaps flash size!\n");
      status = VEK_INVALID_PARAMETER;
      break;
    }
    if (length == 0) return VEK_SUCCESS;
    status = _VekSultoReadFlashData(handle, moduleOffset + offset, buffer, &length, nullptr);
  } while (false);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: _VekSultoReadFlashModule returned %x\n", status);
  return status;
}

VekStatus _VekSultoWriteFlashModule(VekAdapterHandle handle, uint32_t module, uint8_t* data,
                                    uint32_t length) {
  VekStatus status = VEK_SUCCESS;
  do {
    if (data == nullptr || !_VekModuleIsFlashModuleSupported(handle, module)) {
      status = VEK_INVALID_PARAMETER;
      break;
    }
    uint32_t moduleOffset = 0;
    status = _VekModuleGetFlashModuleOffset(handle, module, &moduleOffset);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "ERROR: Could not get flash module offset.\n");
      break;
    }
    uint32_t moduleSize = 0;
    status = _VekModuleGetFlashModuleSize(handle, module, &moduleSize);
    if (status != VEK_SUCCESS) break;
    if (length > moduleSize) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Module too big for module area.\n");
      status = VEK_FLASH_TOO_SMALL;
      break;
    }
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Upgrading NVM module %d\n", static_cast<int>(module));
    status = _VekModuleWriteFlashRegion(handle, data, length, moduleOffset, nullptr);
  } while (false);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: _VekSultoWriteFlashModule returned %x\n",
                        status);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Checksums                                                                */
/* ------------------------------------------------------------------------ */

uint32_t _VekSultoGetModuleChecksumOffset(uint32_t module) {
  switch (module) {
    case SULTO_MODULE_MAC:
      return 4094;
    case SULTO_MODULE_EXTRA:
      return 4;
    case SULTO_MODULE_BASE_CONFIG:
    case SULTO_MODULE_BANK_B:
    case SULTO_MODULE_BANK_A:
      return 126;
    default:
      return 0;
  }
}

VekStatus _VekSultoGetModuleChecksumAreaSize(VekAdapterHandle handle, uint32_t module,
                                             uint32_t* size) {
  if (module == SULTO_MODULE_BASE_CONFIG) {
    *size = 126;
    return VEK_SUCCESS;
  }
  if (module >= SULTO_MODULE_MAC && module <= SULTO_MODULE_BANK_A) {
    return _VekModuleGetFlashModuleSize(handle, module, size);
  }
  return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
}

VekStatus _VekSultoCalculateModuleChecksumFromBuffer(VekAdapterHandle handle, uint32_t module,
                                                     const uint8_t* bytes, uint32_t length,
                                                     uint16_t* checksum) {
  if (checksum == nullptr) return VEK_INVALID_PARAMETER;
  *checksum = 0;
  uint32_t area = 0;
  VekStatus status = _VekSultoGetModuleChecksumAreaSize(handle, module, &area);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Could not get checksum area size.\n");
    return status;
  }
  if (bytes == nullptr || length < area) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Buffer too small.\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  // The banks have no checksum word: all their bytes count.
  const uint32_t skip = _VekSultoGetModuleChecksumOffset(module);
  const bool skipping = !IsBank(module);
  uint16_t sum = 0;
  for (uint32_t i = 0; i < area; ++i) {
    if (skipping && (i == skip || i == skip + 1)) continue;
    sum = static_cast<uint16_t>(sum + bytes[i]);
  }
  *checksum = static_cast<uint16_t>(sum - SULTO_CHECKSUM_BIAS);
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetModuleChecksum(VekAdapterHandle handle, uint32_t module, uint16_t* checksum) {
  if (checksum == nullptr) return VEK_INVALID_PARAMETER;
  ModuleBuffer buffer;
  uint16_t sum = 0;
  VekStatus status = SumOf(handle, module, &buffer, &sum);
  if (status != VEK_SUCCESS) return status;
  uint32_t other = 0;
  if (module == SULTO_MODULE_BASE_CONFIG) {
    bool bankA = true;
    status = _VekSultoIsBankAActive(handle, &bankA);
    if (status != VEK_SUCCESS) return status;
    other = ActiveBank(bankA);
  } else if (IsBank(module)) {
    other = SULTO_MODULE_BASE_CONFIG;
  } else {
    *checksum = sum;
    return VEK_SUCCESS;
  }
  ModuleBuffer second;
  uint16_t otherSum = 0;
  status = SumOf(handle, other, &second, &otherSum);
  if (status != VEK_SUCCESS) return status;
  *checksum = static_cast<uint16_t>(sum + otherSum + SULTO_CHECKSUM_BIAS);
  return VEK_SUCCESS;
}

VekStatus _VekSultoValidateNvmChecksums(VekAdapterHandle handle) {
  const uint32_t modules[] = {SULTO_MODULE_BASE_CONFIG, SULTO_MODULE_MAC, SULTO_MODULE_EXTRA};
  for (uint32_t module : modules) {
    uint16_t checksum = 0;
    VekStatus status = _VekSultoGetModuleChecksum(handle, module, &checksum);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error getting module %d checksum.\n",
                          static_cast<int>(module));
      return status;
    }
    uint32_t offset = 0;
    status = _VekModuleGetFlashModuleOffset(handle, module, &offset);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error getting module %d offset.\n",
                          static_cast<int>(module));
      return status;
    }
    uint16_t stored = 0;
    status =
        _VekModuleReadFlash16(handle, offset + _VekSultoGetModuleChecksumOffset(module), &stored);
    if (status != VEK_SUCCESS) return status;
    if (stored != checksum) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Checksum verification for module %d failed.\n",
                          static_cast<int>(module));
      return VEK_FLASH_BAD_IMAGE;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoUpdateModuleChecksum(VekAdapterHandle handle, uint32_t module) {
  ModuleBuffer buffer;
  uint16_t sum = 0;
  VekStatus status = SumOf(handle, module, &buffer, &sum);
  if (status != VEK_SUCCESS) return status;

  if (module == SULTO_MODULE_MAC || module == SULTO_MODULE_EXTRA) {
    uint32_t at = _VekSultoGetModuleChecksumOffset(module);
    buffer.bytes[at] = static_cast<uint8_t>(sum);
    buffer.bytes[at + 1] = static_cast<uint8_t>(sum >> 8);
    uint32_t offset = 0;
    status = _VekModuleGetFlashModuleOffset(handle, module, &offset);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to get flash module %d offset.\n",
                          static_cast<int>(module));
      return status;
    }
    status =
        _VekModuleWriteFlashRegion(handle, buffer.bytes, SULTO_BASE_CONFIG_SIZE, offset, nullptr);
  } else if (module == SULTO_MODULE_BASE_CONFIG) {
    bool bankA = true;
    status = _VekSultoIsBankAActive(handle, &bankA);
    if (status != VEK_SUCCESS) return status;
    ModuleBuffer bank;
    uint16_t bankSum = 0;
    status = SumOf(handle, ActiveBank(bankA), &bank, &bankSum);
    if (status != VEK_SUCCESS) return status;
    uint16_t checksum = static_cast<uint16_t>(sum + bankSum + SULTO_CHECKSUM_BIAS);
    buffer.bytes[126] = static_cast<uint8_t>(checksum);
    buffer.bytes[127] = static_cast<uint8_t>(checksum >> 8);
    status = _VekModuleWriteFlashRegion(handle, buffer.bytes, SULTO_BASE_CONFIG_SIZE, 0, nullptr);
  } else if (IsBank(module)) {
    ModuleBuffer base;
    uint16_t baseSum = 0;
    status = SumOf(handle, SULTO_MODULE_BASE_CONFIG, &base, &baseSum);
    if (status != VEK_SUCCESS) return status;
    uint16_t checksum = static_cast<uint16_t>(sum + baseSum + SULTO_CHECKSUM_BIAS);
    base.bytes[126] = static_cast<uint8_t>(checksum);
    base.bytes[127] = static_cast<uint8_t>(checksum >> 8);
    status = _VekSultoWriteFlashModule(handle, SULTO_MODULE_BASE_CONFIG, base.bytes, base.size);
  } else {
    return VEK_INVALID_PARAMETER;
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to write module %d checksum.\n",
                        static_cast<int>(module));
  }
  return status;
}

VekStatus _VekSultoUpdateNvmChecksums(VekAdapterHandle handle) {
  const uint32_t modules[] = {SULTO_MODULE_BASE_CONFIG, SULTO_MODULE_MAC, SULTO_MODULE_EXTRA};
  for (uint32_t module : modules) {
    VekStatus status = _VekSultoUpdateModuleChecksum(handle, module);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error updating module %d checksum.\n",
                          static_cast<int>(module));
      return status;
    }
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Banks and module updates                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoSwitchActiveModules(VekAdapterHandle handle, uint32_t target) {
  uint32_t size = 0;
  VekStatus status = _VekModuleGetFlashModuleSize(handle, SULTO_MODULE_BASE_CONFIG, &size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to get Base Configuration Module Size.\n");
    return status;
  }
  ModuleBuffer base;
  base.size = size;
  base.bytes = static_cast<uint8_t*>(SULTO_ALLOCATE(size));
  if (base.bytes == nullptr) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "Failed to allocate memory for Base Configuration Module.\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  status = _VekModuleReadFlashModule(handle, SULTO_MODULE_BASE_CONFIG, 0, base.bytes, size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to read Base Configuration Module.\n");
    return status;
  }
  if (target == SULTO_MODULE_BANK_A) {
    base.bytes[kActiveBankByte] &= ~1u;
  } else {
    base.bytes[kActiveBankByte] |= 1u;
  }
  uint32_t offset = 0;
  status = _VekModuleGetFlashModuleOffset(handle, target, &offset);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to change active bank address.\n");
    return status;
  }
  base.bytes[kActivePointerByte] = static_cast<uint8_t>(offset >> 16);
  base.bytes[kActivePointerByte + 1] = static_cast<uint8_t>(offset >> 8);
  base.bytes[kActivePointerByte + 2] = static_cast<uint8_t>(offset);
  uint32_t baseOffset = 0;
  status = _VekModuleGetFlashModuleOffset(handle, SULTO_MODULE_BASE_CONFIG, &baseOffset);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to get Base Configuration Module Offset.\n");
    return status;
  }
  status = _VekModuleWriteFlashRegion(handle, base.bytes, size, baseOffset, nullptr);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "Failed to write Base Configuration Module with new pointers.\n");
  }
  return status;
}

VekStatus _VekSultoPreserveModulePointers(VekAdapterHandle handle, uint8_t* image) {
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  uint8_t byte = 0;
  VekStatus status = _VekModuleReadFlash8(handle, kActiveBankByte, &byte);
  if (status != VEK_SUCCESS) return status;
  image[kActiveBankByte] = static_cast<uint8_t>((image[kActiveBankByte] & ~1u) | (byte & 1u));

  const uint32_t modules[] = {SULTO_MODULE_MAC, SULTO_MODULE_EXTRA, SULTO_MODULE_BANK_A,
                              SULTO_MODULE_BANK_B};
  for (uint32_t module : modules) {
    uint32_t offset = 0;
    status = _VekModuleGetFlashModuleOffset(handle, module, &offset);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to obtain module offset for module %d\n",
                          static_cast<int>(module));
      return status;
    }
    uint32_t position = 0;
    status = _VekSultoGetFlashModulePointer(handle, module, &position);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to obtain module pointer for module %d\n",
                          static_cast<int>(module));
      return status;
    }
    image[position] = static_cast<uint8_t>(offset >> 16);
    image[position + 1] = static_cast<uint8_t>(offset >> 8);
    image[position + 2] = static_cast<uint8_t>(offset);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    status = _VekModuleReadFlash8(handle, kActivePointerByte + i, &image[kActivePointerByte + i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoUpdateFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                     uint8_t* data, uint32_t length) {
  VekStatus status = VEK_SUCCESS;
  ModuleBuffer whole;
  do {
    if (!_VekModuleIsFlashModuleSupported(handle, module) || data == nullptr) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Not supported module: %d.\n",
                          static_cast<int>(module));
      status = VEK_INVALID_PARAMETER;
      break;
    }
    if (IsBank(module)) {
      bool bankA = true;
      status = _VekSultoIsBankAActive(handle, &bankA);
      if (status != VEK_SUCCESS) break;
      if (ActiveBank(bankA) == module) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Trying to overwrite active bank.\n");
        status = VEK_FLASH_WRITE_FAILED;
        break;
      }
    }
    uint32_t size = 0;
    status = _VekModuleGetFlashModuleSize(handle, module, &size);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error reading module size.\n");
      break;
    }
    if (offset >= size || length > size - offset) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                          "Error: Requested Offset+BufferSize overlaps module size.\n");
      status = VEK_FLASH_BAD_IMAGE;
      break;
    }
    uint8_t* bytes = data;
    uint32_t count = length;
    if (offset != 0) {
      status = ReadWhole(handle, module, &whole);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error reading module %d.\n",
                            static_cast<int>(module));
        break;
      }
      memcpy(whole.bytes + offset, data, length);
      bytes = whole.bytes;
      count = whole.size;
    }
    if (module == SULTO_MODULE_BASE_CONFIG) {
      status = _VekSultoPreserveModulePointers(handle, bytes);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Could not preserve modules pointers.\n");
        break;
      }
    }
    status = _VekSultoWriteFlashModule(handle, module, bytes, count);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error writing module %d.\n",
                          static_cast<int>(module));
      break;
    }
    if (IsBank(module)) {
      status = _VekSultoSwitchActiveModules(handle, module);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error switching active module to %d.\n",
                            static_cast<int>(module));
        break;
      }
    }
    status = _VekSultoUpdateModuleChecksum(handle, module);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error updating module %d checksum.\n",
                          static_cast<int>(module));
    }
  } while (false);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: _VekSultoUpdateFlashModule returned %x\n",
                        status);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Images                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoVerifyNvmFileImage(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize) {
  if (image == nullptr || imageSize <= kActiveBankByte) return VEK_INVALID_PARAMETER;
  if ((image[kActiveBankByte] & 1u) != 0) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Images with active bank B are not supported\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  const uint32_t modules[] = {SULTO_MODULE_BASE_CONFIG, SULTO_MODULE_EXTRA};
  for (uint32_t module : modules) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    VekStatus status =
        _VekModuleGetModuleFromComboImage(handle, module, image, imageSize, &data, &size);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Problem getting module %x from file\n",
                          module);
      return status;
    }
    uint16_t sum = 0;
    status = _VekSultoCalculateModuleChecksumFromBuffer(handle, module, data, size, &sum);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to calculate checksum.\n");
      return status;
    }
    if (module == SULTO_MODULE_BASE_CONFIG) {
      uint8_t* bank = nullptr;
      uint32_t bankSize = 0;
      status = _VekModuleGetModuleFromComboImage(handle, SULTO_MODULE_BANK_A, image, imageSize,
                                                 &bank, &bankSize);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Problem getting module %x from file\n",
                            SULTO_MODULE_BANK_A);
        return status;
      }
      uint16_t bankSum = 0;
      status = _VekSultoCalculateModuleChecksumFromBuffer(handle, SULTO_MODULE_BANK_A, bank,
                                                          bankSize, &bankSum);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to calculate checksum.\n");
        return status;
      }
      sum = static_cast<uint16_t>(sum + bankSum + SULTO_CHECKSUM_BIAS);
    }
    uint32_t at = _VekSultoGetModuleChecksumOffset(module);
    if (at + 2 > size || LittleEndian16(&data[at]) != sum) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                          "Module %x checksum verification in NVM file failed.\n", module);
      return VEK_FLASH_BAD_IMAGE;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoValidateImageForUpdate(VekAdapterHandle handle, uint32_t kind, uint8_t* image,
                                          uint32_t imageSize) {
  (void)kind;
  return _VekSultoVerifyNvmFileImage(handle, image, imageSize);
}

namespace {

bool Skipped(uint32_t module, uint32_t i) {
  uint32_t checksum = _VekSultoGetModuleChecksumOffset(module);
  if (module != SULTO_MODULE_BANK_A && (i == checksum || i == checksum + 1)) return true;
  if (module == SULTO_MODULE_BASE_CONFIG && ((i >= 1 && i <= 3) || i == kActiveBankByte)) {
    return true;
  }
  if (module == SULTO_MODULE_MAC) {
    for (const ByteRange& range : kMacAreas) {
      if (i >= range.first && i <= range.last) return true;
    }
  }
  return false;
}

}  // namespace

VekStatus _VekSultoVerifyNvmModule(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                                   uint32_t module, uint32_t* mismatch,
                                   VekProgressCallback progress) {
  (void)progress;
  const char* name = "_VekSultoVerifyNvmModule";
  if (module == SULTO_MODULE_ACTIVE_BANK) {
    // The bank that is active now.
    bool bankA = true;
    VekStatus status = _VekSultoIsBankAActive(handle, &bankA);
    if (status != VEK_SUCCESS) return status;
    module = ActiveBank(bankA);
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "%s: Warning - verification will be done on currently active module Bank "
                        "%s\n",
                        name, bankA ? "A" : "B");
  }
  uint32_t size = 0;
  VekStatus status = _VekModuleGetFlashModuleSize(handle, module, &size);
  if (status != VEK_SUCCESS) return status;
  ModuleBuffer flash;
  flash.size = size;
  flash.bytes = static_cast<uint8_t*>(SULTO_ALLOCATE(size));
  if (flash.bytes == nullptr) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "%s: Error 0x%X - memory allocation failed for module %d\n", name,
                        VEK_RESOURCE_ALLOCATION_FAILED, static_cast<int>(module));
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  status = _VekModuleGetModuleFromComboImage(handle, module, image, imageSize, &data, &dataSize);
  if (status == VEK_FLASH_REGION_EMPTY) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Warning 0x%X - Module %d is empty\n", name, status,
                        static_cast<int>(module));
    return status;
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Error 0x%X - get module %d form NVM Image failed\n",
                        name, status, static_cast<int>(module));
    return status;
  }
  status = _VekModuleReadFlashModule(handle, module, 0, flash.bytes, size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Error 0x%X - read module %d failed\n", name, status,
                        static_cast<int>(module));
    return status;
  }
  // The compare stays within the flash module; an image module that is
  // longer differs at the first byte past it.
  uint32_t compared = dataSize < size ? dataSize : size;
  uint32_t difference = compared;
  bool differs = dataSize > size;
  for (uint32_t i = 0; i < compared; ++i) {
    if (Skipped(module, i) || data[i] == flash.bytes[i]) continue;
    difference = i;
    differs = true;
    break;
  }
  if (differs) {
    if (mismatch != nullptr) *mismatch = difference;
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "%s: Error 0x%X - module %d verification failed on offset 0x%X\n", name,
                        VEK_FLASH_BAD_IMAGE, static_cast<int>(module), difference);
    return VEK_FLASH_BAD_IMAGE;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                             uint32_t* failingModule, uint32_t* mismatch,
                             VekProgressCallback progress) {
  const char* name = "_VekSultoVerifyNvm";
  const uint32_t modules[] = {SULTO_MODULE_BASE_CONFIG, SULTO_MODULE_MAC, SULTO_MODULE_EXTRA,
                              SULTO_MODULE_BANK_A};
  for (uint32_t module : modules) {
    if (!_VekModuleIsFlashModuleSupported(handle, module)) continue;
    VekStatus status = VEK_SUCCESS;
    if (module == SULTO_MODULE_BANK_A) {
      bool bankA = true;
      status = _VekSultoIsBankAActive(handle, &bankA);
      if (status == VEK_SUCCESS && !bankA) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                            "%s: Bank B cannot be active on properly configured device\n", name);
        status = VEK_FLASH_BAD_IMAGE;
      }
    }
    if (status == VEK_SUCCESS) {
      status = _VekSultoVerifyNvmModule(handle, image, imageSize, module, mismatch, nullptr);
    }
    if (status != VEK_SUCCESS) {
      if (failingModule != nullptr) *failingModule = module;
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Error 0x%X - module %d verification failed\n",
                          name, status, static_cast<int>(module));
      return status;
    }
    if (progress != nullptr) progress(static_cast<uint8_t>((module - 20) * 20));
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoPreserveMacAddresses(VekAdapterHandle handle, uint8_t* image,
                                        uint32_t imageSize) {
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t position = 0;
  VekStatus status = _VekSultoGetFlashModulePointer(handle, SULTO_MODULE_MAC, &position);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to get pointer for module %d.\n",
                        SULTO_MODULE_BASE_CONFIG);
    return status;
  }
  if (position + 3 > imageSize) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Module pointer points outside Buffer size boundry.\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  uint32_t offset = BigEndian24(&image[position]);
  if (offset == 0) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Pointer for module %d is empty\n", SULTO_MODULE_MAC);
    return VEK_FLASH_REGION_EMPTY;
  }
  uint32_t size = 0;
  status = _VekModuleGetFlashModuleSize(handle, SULTO_MODULE_MAC, &size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error reading module size.\n");
    return status;
  }
  // The image holds the whole module where it points.
  if (size < SULTO_BASE_CONFIG_SIZE || static_cast<uint64_t>(offset) + size > imageSize) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Module pointer points outside Buffer size boundry.\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  uint8_t* module = image + offset;
  for (const ByteRange& range : kMacAreas) {
    for (uint32_t at = range.first; at <= range.last; at += 8) {
      for (uint32_t half = 0; half < 2; ++half) {
        uint32_t word = 0;
        status = _VekModuleReadFlash32(handle, offset + at + 4 * half, &word);
        if (status != VEK_SUCCESS) return status;
        memcpy(module + at + 4 * half, &word, 4);
      }
    }
  }
  uint16_t sum = 0;
  status = _VekSultoCalculateModuleChecksumFromBuffer(handle, SULTO_MODULE_MAC, module, size, &sum);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Failed to calculate module checksum.\n");
    return status;
  }
  module[4094] = static_cast<uint8_t>(sum);
  module[4095] = static_cast<uint8_t>(sum >> 8);
  return VEK_SUCCESS;
}

VekStatus _VekSultoWriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                     uint32_t flags, VekProgressCallback progress) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  VekStatus status = VEK_SUCCESS;
  if ((flags & 0x2u) == 0) {
    status = _VekSultoPreserveMacAddresses(handle, image, size);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Preserve MAC addresses failed!");
      return status;
    }
  }
  // Programming over what an erase left behind writes nothing sound.
  status = _VekModuleEraseFlashImage(handle);
  if (status != VEK_SUCCESS) return status;
  status = _VekModuleWriteFlashRegionEx(handle, image, size, 0, flags & 0x1u, progress);
  if (status != VEK_SUCCESS) return status;
  return _VekSultoUpdateNvmChecksums(handle);
}

VekStatus _VekSultoWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                   VekProgressCallback progress) {
  return _VekSultoWriteFlashImageEx(handle, image, size, 0, progress);
}

VekStatus _VekSultoWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                           uint32_t flags, VekProgressCallback progress) {
  if (progress != nullptr) progress(0);
  VekStatus status = VEK_SUCCESS;
  if ((flags & 0x20u) == 0) {
    status = _VekModuleValidateImageForUpdate(handle, 0, image, size);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: NVM image file verification failed\n");
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                          "Error: _VekSultoWriteSharedFlashImageEx returned %x\n", status);
      return status;
    }
  }
  for (uint32_t module = 0; module <= SULTO_MODULE_BANK_A; ++module) {
    if (!_VekModuleIsFlashModuleSupported(handle, module)) continue;
    if ((flags & 0x10u) != 0 && module == SULTO_MODULE_EXTRA) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Skipping update of module %x\n", module);
      continue;
    }
    if (IsBank(module)) {
      bool bankA = true;
      status = _VekSultoIsBankAActive(handle, &bankA);
      if (status != VEK_SUCCESS) break;
      if (ActiveBank(bankA) == module) continue;
    }
    if (module == SULTO_MODULE_MAC && (flags & 0x2u) == 0) {
      status = _VekSultoPreserveMacAddresses(handle, image, size);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Problem preserving mac addresses\n");
        break;
      }
    }
    uint8_t* data = nullptr;
    uint32_t moduleSize = 0;
    status = _VekModuleGetModuleFromComboImage(handle, module, image, size, &data, &moduleSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Problem getting module %x from file\n",
                          module);
      break;
    }
    status = _VekModuleUpdateFlashModule(handle, module, data, moduleSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: Problem updating module %x\n", module);
      break;
    }
    if (progress != nullptr) progress(static_cast<uint8_t>((module - 20) * 20));
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Error: _VekSultoWriteSharedFlashImageEx returned %x\n",
                        status);
    return status;
  }
  if (progress != nullptr) progress(100);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* E-track id and version                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoReadETrackId(VekAdapterHandle handle, uint32_t* id) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  if (id == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleReadFlash32(handle, SULTO_ETRACK_ID_OFFSET, id);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Error reading ETrackId: 0x%08x\n", __func__,
                        status);
    *id = 0xDEADBEAF;
  }
  return status;
}

VekStatus _VekSultoWriteETrackId(VekAdapterHandle handle, uint32_t id) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  VekStatus status = _VekModuleWriteFlash32(handle, SULTO_ETRACK_ID_OFFSET, id);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Error writing ETrackId: 0x%08x\n", __func__,
                        status);
  }
  return status;
}

VekStatus _VekSultoGetEepromVersion(VekAdapterHandle handle, char* version) {
  if (version == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t word = 0;
  VekStatus status = _VekModuleReadFlash32(handle, 4, &word);
  if (status != VEK_SUCCESS) return status;
  uint8_t byte5 = static_cast<uint8_t>(word >> 8);
  uint8_t byte6 = static_cast<uint8_t>(word >> 16);
  uint8_t byte7 = static_cast<uint8_t>(word >> 24);
  VekPrintStringFormattedSafe(version, 64, "%.02x.%02x.%.01x", byte6, byte7, byte5 & 0xFu);
  return VEK_SUCCESS;
}
