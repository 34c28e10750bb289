// The structured NVM of ta04 and later: which flash modules exist, where
// the shadow RAM's pointer words put them and how large they are, finding a
// module in a combined flash image, checking an image against the flash
// before it replaces it, reading, writing and updating one module, writing
// protected and shared images, the firmware's module authentication and
// activation, the firmware version from the flash and the PHY-image reload.

#include <stdio.h>
#include <string.h>

#include "vek/adapters/module3/module3.h"

namespace {

constexpr uint32_t kKiB = 1024;
constexpr uint32_t kOromMaximum = 512 * kKiB;
constexpr uint32_t kTa04BankBytes = 4 * kKiB;
constexpr uint32_t kTa05BankBytes = 16 * kKiB;
constexpr uint32_t kTrailerBytes = 660;
constexpr VekStatus kModuleFailed = 0xC86A2F00u;
constexpr VekStatus kStatus1 = 1;

constexpr uint32_t kMaskNvm = 0x80000;

// Trailer fields (offsets inside the module's security trailer).
constexpr uint32_t kTrailerSize = 24;
constexpr uint32_t kTrailerRevision = 40;
constexpr uint32_t kTrailerLadId = 60;
constexpr uint32_t kTrailerKey = 128;
constexpr uint32_t kTrailerKeyBytes = 260;
constexpr uint32_t kTrailerDeviceId = 644;

AdapterStructure* Record(VekAdapterHandle handle) { return _VekHandleToStructurePtr(handle); }

bool IsTa05(const AdapterStructure* a) { return a->MacType == TERVO_MACTYPE_TA05; }
bool IsTa07(const AdapterStructure* a) { return a->MacType == TERVO_MACTYPE_TA07; }
bool IsTa05OrLater(const AdapterStructure* a) {
  return a->MacType >= TERVO_MACTYPE_TA05 && a->MacType <= TERVO_MACTYPE_TA07;
}

// The module's pointer word, or false when it has none.
bool PointerWord(bool ta04, uint32_t module, uint32_t* word) {
  switch (module) {
    case 7:
      *word = 5;
      return true;
    case 9:
      *word = 4;
      return true;
    case 19:
      *word = ta04 ? 15 : 58;
      return true;
    case 20:
      if (ta04) return false;
      *word = 64;
      return true;
    case 28:
      *word = ta04 ? 62 : 64;
      return true;
    default:
      return false;
  }
}

// Bit 15: a count of 4 KB units; else the byte offset itself.
uint32_t DecodePointer(uint16_t word) {
  return (word & 0x8000) ? static_cast<uint32_t>(word & 0x7FFF) * 4096 : word;
}

uint16_t ImageWord(const uint8_t* image, uint32_t byte) {
  return static_cast<uint16_t>(image[byte] | image[byte + 1] << 8);
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t OromSize(uint32_t offset, uint32_t limit) {
  uint32_t size = kOromMaximum;
  if (static_cast<uint64_t>(offset) + size > limit) {
    size = limit > offset ? limit - offset : 0;
    VekMaskedDebugPrint(kMaskNvm, "Warning! OROM size decreased to 0x%x", size);
  }
  return size;
}

// A copy of the image's bytes as 16-bit words, low byte first.
uint16_t* WordsOf(const uint8_t* bytes, uint32_t size) {
  uint32_t count = size / 2;
  uint16_t* words = static_cast<uint16_t*>(TERVO_ALLOCATE(count * 2 == 0 ? 2 : count * 2));
  if (words == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) words[i] = ImageWord(bytes, 2 * i);
  return words;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Support, pointers, offsets and sizes                                     */
/* ------------------------------------------------------------------------ */

uint8_t _VekTa04IsFlashModuleSupported(VekAdapterHandle handle, uint32_t module) {
  (void)handle;
  return module == 0 || module == 7 || module == 9 || module == 19 || module == 28;
}

uint8_t _VekTa05IsFlashModuleSupported(VekAdapterHandle handle, uint32_t module) {
  if (module == 0 || module == 9 || module == 19 || module == 28) return 1;
  uint32_t offset = 0;
  return module == 7 && _VekTa05GetFlashModuleOffset(handle, 7, &offset) == VEK_SUCCESS;
}

uint8_t _VekTa08IsFlashModuleSupported(VekAdapterHandle handle, uint32_t module) {
  if (module == 0 || module == 19 || module == 20 || module == 28) return 1;
  uint32_t offset = 0;
  return module == 7 && _VekTa05GetFlashModuleOffset(handle, 7, &offset) == VEK_SUCCESS;
}

uint8_t _VekTervoIsFlashModuleSigned(VekAdapterHandle handle, uint32_t module) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr || !_VekModuleIsFlashModuleSupported(handle, module)) return 0;
  if (module == 19) return 1;
  if (module == 9) return IsTa05(a);
  if (module == 7) return IsTa05OrLater(a);
  return 0;
}

VekStatus _VekTa04GetFlashModulePointer(VekAdapterHandle handle, uint32_t module, uint32_t* word) {
  (void)handle;
  if (word == nullptr || !PointerWord(true, module, word)) return kStatus1;
  return VEK_SUCCESS;
}

VekStatus _VekTa05GetFlashModulePointer(VekAdapterHandle handle, uint32_t module, uint32_t* word) {
  (void)handle;
  if (word == nullptr || !PointerWord(false, module, word)) return kStatus1;
  return VEK_SUCCESS;
}

namespace {

// The offset a pointer word of the shadow RAM gives; zero counts as corrupt
// on ta04 only.
VekStatus OffsetFromPointer(VekAdapterHandle handle, uint32_t word, bool zeroCorrupt,
                            uint32_t* offset) {
  uint16_t value = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, word, &value);
  if (status != VEK_SUCCESS) return status;
  if (value == 0xFFFF || (zeroCorrupt && value == 0)) {
    VekMaskedDebugPrint(kMaskNvm, "Shadow RAM pointer corrupted!\n");
    return VEK_SHADOW_RAM_POINTERS_CORRUPTED;
  }
  *offset = DecodePointer(value);
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTa04GetFlashModuleOffset(VekAdapterHandle handle, uint32_t module, uint32_t* offset) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr || offset == nullptr || module > 28) return kStatus1;
  if (module == 0) {
    uint32_t eec = _VekReadMacReg(a, TERVO_MVALS(_VekTervoHw(a), TERVO_EEC));
    *offset = (eec & TERVO_EEC_SEC1VAL) ? 0x1000 : 0;
    return VEK_SUCCESS;
  }
  uint32_t word = 0;
  if (!PointerWord(true, module, &word)) return kStatus1;
  return OffsetFromPointer(handle, word, true, offset);
}

VekStatus _VekTa05GetFlashModuleOffset(VekAdapterHandle handle, uint32_t module, uint32_t* offset) {
  if (offset == nullptr || module > 28) return kStatus1;
  if (module == 0) {
    *offset = 0;
    return VEK_SUCCESS;
  }
  uint32_t word = 0;
  if (!PointerWord(false, module, &word)) return kStatus1;
  return OffsetFromPointer(handle, word, false, offset);
}

VekStatus _VekTa04GetFlashModuleSize(VekAdapterHandle handle, uint32_t module, uint32_t* size) {
  if (size == nullptr) return kStatus1;
  switch (module) {
    case 0:
      *size = kTa04BankBytes;
      return VEK_SUCCESS;
    case 9:
    case 19:
    case 28:
      *size = 0x40000;
      return VEK_SUCCESS;
    case 7: {
      uint32_t offset = 0, flash = 0;
      VekStatus status = _VekTa04GetFlashModuleOffset(handle, 7, &offset);
      if (status != VEK_SUCCESS) return status;
      status = _VekModuleGetFlashSize(handle, &flash);
      if (status != VEK_SUCCESS) return status;
      *size = OromSize(offset, flash);
      return VEK_SUCCESS;
    }
    default:
      return kStatus1;
  }
}

VekStatus _VekTa05GetFlashModuleSize(VekAdapterHandle handle, uint32_t module, uint32_t* size) {
  if (size == nullptr) return kStatus1;
  switch (module) {
    case 0:
      *size = kTa05BankBytes;
      return VEK_SUCCESS;
    case 20:
      *size = 8 * kKiB;
      return VEK_SUCCESS;
    case 7:
    case 9:
    case 19:
    case 28: {
      uint16_t word = 0;
      VekStatus status = _VekModuleReadEeprom16(handle, 65, &word);
      if (status != VEK_SUCCESS) return status;
      if (word == 0 || word == 0xFFFF) {
        VekMaskedDebugPrint(kMaskNvm, "Shadow RAM FPA size corrupted!\n");
        return VEK_SHADOW_RAM_POINTERS_CORRUPTED;
      }
      *size = static_cast<uint32_t>(word) * 4096;
      return VEK_SUCCESS;
    }
    default:
      return kStatus1;
  }
}

VekStatus _VekTa04GetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t module,
                                               uint8_t* image, uint32_t imageSize, uint32_t* size) {
  (void)image;
  if (module != 7) return _VekTa04GetFlashModuleSize(handle, module, size);
  if (size == nullptr) return kStatus1;
  uint32_t offset = 0;
  VekStatus status = _VekTa04GetFlashModuleOffset(handle, 7, &offset);
  *size = OromSize(offset, imageSize);
  return status;
}

VekStatus _VekTa05GetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t module,
                                               uint8_t* image, uint32_t imageSize, uint32_t* size) {
  (void)handle;
  if (size == nullptr) return kStatus1;
  switch (module) {
    case 0:
      *size = kTa05BankBytes;
      return VEK_SUCCESS;
    case 20:
      *size = 8 * kKiB;
      return VEK_SUCCESS;
    case 7:
    case 9:
    case 19:
    case 28: {
      // The FPA size word of the first bank; an image too short for it
      // holds no module.
      if (image == nullptr || imageSize < 132) return VEK_FLASH_BAD_IMAGE;
      uint16_t word = ImageWord(image, 130);
      if (word == 0 || word == 0xFFFF) {
        VekMaskedDebugPrint(kMaskNvm, "Shadow RAM FPA size offset corrupted!\n");
        return VEK_SHADOW_RAM_POINTERS_CORRUPTED;
      }
      *size = static_cast<uint32_t>(word) * 4096;
      return VEK_SUCCESS;
    }
    default:
      return kStatus1;
  }
}

VekStatus _VekTa04GetFlashVerifyStartOffset(VekAdapterHandle handle, uint32_t* offset) {
  (void)handle;
  // Verification skips the two shadow-RAM banks.
  if (offset != nullptr) *offset += 2 * kTa04BankBytes;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* A module inside a combined image                                         */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus ModuleFromImage(VekAdapterHandle handle, bool ta04, uint32_t module, uint8_t* image,
                          uint32_t imageSize, uint8_t** address, uint32_t* moduleSize) {
  if (image == nullptr || address == nullptr || moduleSize == nullptr ||
      !_VekModuleIsFlashModuleSupported(handle, module))
    return kStatus1;
  *address = nullptr;
  VekStatus status =
      ta04 ? _VekModuleGetFlashModuleSize(handle, module, moduleSize)
           : _VekModuleGetFlashModuleSizeFromBuffer(handle, module, image, imageSize, moduleSize);
  if (status != VEK_SUCCESS) return status;
  uint32_t bankBytes = ta04 ? kTa04BankBytes : kTa05BankBytes;
  if (imageSize < 2 * bankBytes) {
    VekMaskedDebugPrint(kMaskNvm, "Given image is too small!\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  uint32_t bank = 0;
  if ((image[0] & 0xC0) == 0x40) {
    bank = 0;
  } else if ((image[bankBytes] & 0xC0) == 0x40) {
    bank = bankBytes;
  } else {
    VekMaskedDebugPrint(kMaskNvm, "No valid Shadow RAM bank found in image!\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  if (module == 0) {
    *address = image + bank;
    return VEK_SUCCESS;
  }
  if (!ta04 && module == 7 && (image[bank + 33] & 0x08) != 0) {
    *moduleSize = 0;
    VekMaskedDebugPrint(kMaskNvm, "Pointer for module %d is empty\n", module);
    return VEK_FLASH_REGION_EMPTY;
  }
  uint32_t word = 0;
  if (!PointerWord(ta04, module, &word)) return kStatus1;
  uint32_t at = (module == 20 ? 0 : bank) + 2 * word;
  if (at + 2 > imageSize) return VEK_FLASH_BAD_IMAGE;
  uint16_t pointer = ImageWord(image, at);
  if (pointer == 0xFFFF || (ta04 && pointer == 0)) {
    *moduleSize = 0;
    VekMaskedDebugPrint(kMaskNvm, "Pointer for module %d is empty\n", module);
    return VEK_FLASH_REGION_EMPTY;
  }
  uint32_t offset = DecodePointer(pointer);
  if (static_cast<uint64_t>(offset) + *moduleSize > imageSize) {
    *moduleSize = 0;
    VekMaskedDebugPrint(
        kMaskNvm, "Corrupted image detected!\nModuleOffset + ModuleSize exceeds buffer size\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  if (!ta04 && module == 20 && image[offset] == 0xFF) {
    *moduleSize = 0;
    VekMaskedDebugPrint(kMaskNvm, "Pointer for module %d is empty\n", module);
    return VEK_FLASH_REGION_EMPTY;
  }
  *address = image + offset;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTa04GetModuleFromComboImage(VekAdapterHandle handle, uint32_t module, uint8_t* image,
                                          uint32_t imageSize, uint8_t** address,
                                          uint32_t* moduleSize) {
  VekStatus status = ModuleFromImage(handle, true, module, image, imageSize, address, moduleSize);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa04GetModuleFromComboImage returned %x\n", status);
  return status;
}

VekStatus _VekTa05GetModuleFromComboImage(VekAdapterHandle handle, uint32_t module, uint8_t* image,
                                          uint32_t imageSize, uint8_t** address,
                                          uint32_t* moduleSize) {
  VekStatus status = ModuleFromImage(handle, false, module, image, imageSize, address, moduleSize);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa05GetModuleFromComboImage returned %x\n", status);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Firmware messages                                                        */
/* ------------------------------------------------------------------------ */

uint8_t _VekTa05GetModuleId(uint32_t module) {
  switch (module) {
    case 0:
      return 0xFF;
    case 7:
      return 0xFE;
    case 9:
      return 5;
    case 19:
      return 1;
    case 20:
      return 4;
    default:
      return 0;
  }
}

namespace {

// An 8- or 4-byte message: command, big-endian parameter length, 0xFF.
void Header(uint32_t* buffer, uint8_t command, uint16_t length) {
  buffer[0] = static_cast<uint32_t>(command) | static_cast<uint32_t>(length >> 8) << 8 |
              static_cast<uint32_t>(length & 0xFF) << 16 | 0xFF000000u;
}

}  // namespace

uint8_t _VekTa05GetNvmUpdateBehavior(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return 1;
  TervoHw* hw = _VekTervoHw(a);
  uint32_t buffer[2] = {0, 0};
  Header(buffer, 0x39, 0);
  uint8_t status = 0;
  if (tervo_host_interface_command(hw, buffer, 8, 5000, true) == TERVO_SUCCESS &&
      tervo_get_hi_status(hw, &status) == TERVO_SUCCESS)
    return static_cast<uint8_t>(buffer[1]);
  VekMaskedDebugPrint(kMaskNvm, "Unable to read Update Behavior 0x%02x\n", status);
  return 1;
}

VekStatus _VekTervoHostIfFlashModuleUpdate(VekAdapterHandle handle, uint32_t module) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  TervoHw* hw = _VekTervoHw(a);
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  uint32_t buffer[2] = {0, 0};
  Header(buffer, 0x34, 1);
  buffer[1] = _VekTa05GetModuleId(module);
  bool sent = tervo_host_interface_command(hw, buffer, 8, 5000, false) == TERVO_SUCCESS &&
              tervo_get_hi_status(hw, nullptr) == TERVO_SUCCESS;
  (void)_VekModuleReleaseFlashOwnership(handle);
  if (!sent) {
    VekMaskedDebugPrint(kMaskNvm, "Error authenticating module 0x%02x\n", module);
    return VEK_FLASH_IMAGE_AUTH_FAILED;
  }
  if (module != 19) return VEK_SUCCESS;
  // The firmware applies its own update and moves the counter on.
  uint32_t before = _VekReadMacReg(a, TERVO_FW_COUNTER);
  uint32_t activation[1] = {0};
  Header(activation, 0x38, 0);
  if (tervo_host_interface_command(hw, activation, 4, 0, false) != TERVO_SUCCESS)
    return VEK_FLASH_IMAGE_AUTH_FAILED;
  // A counter that reads all ones is a device that stopped answering, not
  // one that moved on.
  for (int i = 0; i < 200; ++i) {
    uint32_t now = _VekReadMacReg(a, TERVO_FW_COUNTER);
    if (now != TERVO_REG_GONE && now > before) {
      VekMaskedDebugPrint(kMaskNvm, "Succesfully applied FW update\n");
      VekDelayMilliseconds(1000);
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(1);
  }
  return VEK_FW_AUTH_TIMEOUT;
}

/* ------------------------------------------------------------------------ */
/* Validation of an image against the flash                                 */
/* ------------------------------------------------------------------------ */

namespace {

struct TrailerCheck {
  uint32_t flag;
  uint32_t offset;
  uint32_t bytes;
  const char* cannotRead;
  const char* mismatch;
};

// In the order the checks run (the security revision has its own rule).
const TrailerCheck kTrailerChecks[] = {
    {0x4, kTrailerLadId, 4, "ERROR 0x%X: Could not read LAD ModuleID for module %d\n",
     "ERROR 0x%X: LAD ModuleID for module %d do not match\n"},
    {0x8, kTrailerSize, 4, "ERROR 0x%X: Could not read Module Size for module %d\n",
     "ERROR 0x%X: Module Size for module %d do not match\n"},
    {0x1, kTrailerRevision, 4, "ERROR 0x%X: Could not read module %d Security Revision\n",
     "ERROR 0x%X: Module %d has Security Revision lower than one in NVM\n"},
    {0x10, kTrailerDeviceId, 2, "ERROR 0x%X: Could not read DeviceID for module %d\n",
     "ERROR 0x%X: Device ID for module %d do not match\n"},
    {0x20, kTrailerKey, kTrailerKeyBytes, "ERROR 0x%X: Could not read module %d RSA Private Key\n",
     "ERROR 0x%X: RSA Private Key for module %d do not match\n"},
};

VekStatus CheckFpaSize(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize) {
  uint8_t* bank = nullptr;
  uint32_t bankSize = 0;
  VekStatus located =
      _VekModuleGetModuleFromComboImage(handle, 0, image, imageSize, &bank, &bankSize);
  if (located != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "ERROR 0x%X: Cannot get module %d from image\n", located, 0);
  uint32_t pointer = 0;
  VekStatus status = _VekModuleGetFlashModulePointerOffset(handle, 28, &pointer);
  uint16_t flashSize = 0;
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kMaskNvm, "ERROR 0x%X: Cannot get FPA module %d pointer offset\n", status,
                        0);
  } else {
    status = _VekModuleReadEeprom16(handle, pointer + 1, &flashSize);
    if (status != VEK_SUCCESS)
      VekMaskedDebugPrint(kMaskNvm, "ERROR 0x%X: Cannot get FPA module %d size\n", status, 0);
  }
  // The image's word is only looked at when both reads gave it a place and
  // it lies inside the image.
  if (located == VEK_SUCCESS && status == VEK_SUCCESS) {
    uint32_t at = 2 * (pointer + 1);
    if (static_cast<uint64_t>(at) + 2 > imageSize) return VEK_FLASH_BAD_IMAGE;
    if (ImageWord(image, at) != flashSize) {
      VekMaskedDebugPrint(kMaskNvm, "ERROR 0x%X: FPA Module %d size mismatch\n",
                          VEK_FLASH_BAD_IMAGE, 0);
      return VEK_FLASH_BAD_IMAGE;
    }
  }
  return status;
}

VekStatus CheckModule(VekAdapterHandle handle, uint32_t checks, uint32_t module,
                      const uint8_t* inImage, uint32_t moduleSize) {
  uint32_t base = module == 19 ? 0 : moduleSize - kTrailerBytes;
  if (moduleSize < kTrailerBytes && module != 19) return VEK_FLASH_BAD_IMAGE;
  if (base + kTrailerBytes > moduleSize) return VEK_FLASH_BAD_IMAGE;
  uint8_t flash[kTrailerKeyBytes];
  for (const TrailerCheck& c : kTrailerChecks) {
    if ((checks & c.flag) == 0) continue;
    VekStatus status = _VekModuleReadFlashModule(handle, module, base + c.offset, flash, c.bytes);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kMaskNvm, c.cannotRead, status, module);
      return status;
    }
    const uint8_t* mine = inImage + base + c.offset;
    bool bad = false;
    if (c.flag == 0x1) {
      uint8_t behaviour = _VekTa05GetNvmUpdateBehavior(handle);
      bad = Le32(mine) < Le32(flash) && behaviour != 3;
    } else {
      bad = memcmp(mine, flash, c.bytes) != 0;
    }
    if (bad) {
      VekMaskedDebugPrint(kMaskNvm, c.mismatch, VEK_FLASH_BAD_IMAGE, module);
      return VEK_FLASH_BAD_IMAGE;
    }
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTa05ValidateImageForUpdate(VekAdapterHandle handle, uint32_t checks, uint8_t* image,
                                         uint32_t imageSize) {
  if (Record(handle) == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  if (checks & 0x2) {
    VekStatus status = CheckFpaSize(handle, image, imageSize);
    if (status != VEK_SUCCESS) return status;
  }
  for (uint32_t module = 1; module <= 25; ++module) {
    if (!_VekModuleIsFlashModuleSupported(handle, module)) continue;
    uint8_t* inImage = nullptr;
    uint32_t size = 0;
    VekStatus status =
        _VekModuleGetModuleFromComboImage(handle, module, image, imageSize, &inImage, &size);
    if (status == VEK_FLASH_REGION_EMPTY) continue;
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kMaskNvm, "ERROR 0x%X: Cannot get module %d from image\n", status,
                          module);
      return status;
    }
    if (module == 20) continue;
    status = CheckModule(handle, checks, module, inImage, size);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Reading a module                                                         */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus ReadModule(VekAdapterHandle handle, bool ta04, uint32_t module, uint32_t offset,
                     uint8_t* buffer, uint32_t size) {
  uint32_t moduleSize = 0;
  if (buffer == nullptr || !_VekModuleIsFlashModuleSupported(handle, module) ||
      _VekModuleGetFlashModuleSize(handle, module, &moduleSize) != VEK_SUCCESS ||
      offset >= moduleSize)
    return kStatus1;
  memset(buffer, 0xFF, size);
  uint32_t count = size;
  if (count > moduleSize - offset) {
    count = moduleSize - offset;
    VekMaskedDebugPrint(kMaskNvm,
                        "Warning: Requested Offset+BufferSize overlaps module size.\nRead size "
                        "reduced to %d\n",
                        count);
  }
  uint32_t moduleOffset = 0;
  VekStatus status = ta04 ? _VekTa04GetFlashModuleOffset(handle, module, &moduleOffset)
                          : _VekTa05GetFlashModuleOffset(handle, module, &moduleOffset);
  if (status != VEK_SUCCESS) return status;
  VekMaskedDebugPrint(kMaskNvm, "Requested to read Module=%d of size=0x%X from offset=0x%X\n",
                      module, moduleSize, moduleOffset);
  uint32_t flashSize = 0;
  if (_VekModuleGetFlashSize(handle, &flashSize) != VEK_SUCCESS ||
      static_cast<uint64_t>(offset) + moduleOffset + count > flashSize) {
    VekMaskedDebugPrint(kMaskNvm, "Error: Requested read region overlaps flash size!\n");
    return kStatus1;
  }
  uint32_t at = moduleOffset + offset;
  if (ta04) return VekMemReadFlashData(handle, at, count, buffer, nullptr);
  uint32_t whole = count & ~3u;
  if (whole != 0) {
    // The firmware's reads fill whole words: read into an aligned copy.
    uint32_t* words = static_cast<uint32_t*>(TERVO_ALLOCATE(whole));
    if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    status = _VekTervoHostIfReadFlashData(handle, at, whole, words, nullptr);
    if (status == VEK_SUCCESS) memcpy(buffer, words, whole);
    TERVO_FREE(words);
    if (status != VEK_SUCCESS) return status;
  }
  for (uint32_t i = whole; i < count; ++i) {
    status = _VekTervoHostIfReadFlash8(handle, at + i, buffer + i);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTa04ReadFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                  uint8_t* buffer, uint32_t size) {
  VekStatus status = ReadModule(handle, true, module, offset, buffer, size);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa04ReadFlashModule returned %x\n", status);
  return status;
}

VekStatus _VekTa05ReadFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                  uint8_t* buffer, uint32_t size) {
  VekStatus status = ReadModule(handle, false, module, offset, buffer, size);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa05ReadFlashModule returned %x\n", status);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Writing a module                                                         */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus Ta04Write(VekAdapterHandle handle, uint32_t module, uint8_t* buffer, uint32_t* size) {
  if (!_VekModuleIsFlashModuleSupported(handle, module) || buffer == nullptr || size == nullptr)
    return kStatus1;
  // The shadow RAM is written as EEPROM words, never into the FPA: placed
  // there, no pointer would lead to it and the update would be lost.
  if (module == 0) {
    if (*size % 2 != 0 || *size > kTa04BankBytes) return VEK_FLASH_TOO_SMALL;
    uint16_t* words = WordsOf(buffer, *size);
    if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    VekStatus status = _VekModuleWriteEepromBuffer16(handle, 0, *size / 2, words);
    TERVO_FREE(words);
    if (status != VEK_SUCCESS) return VEK_EEPROM_WRITE_FAILURE;
    return _VekModuleUpdateEepromChecksumAndCrc(handle) == VEK_SUCCESS ? VEK_SUCCESS
                                                                       : VEK_MNG_CRC_CALC_FAILED;
  }
  uint32_t area = (module == 7 || module == 9) ? module : 28;
  uint32_t areaOffset = 0, areaSize = 0;
  if (_VekTa04GetFlashModuleOffset(handle, area, &areaOffset) != VEK_SUCCESS)
    return VEK_RESOURCE_UNAVAILABLE;
  if (_VekModuleGetFlashModuleSize(handle, area, &areaSize) != VEK_SUCCESS)
    return VEK_FLASH_BAD_IMAGE;
  if (*size > areaSize) {
    VekMaskedDebugPrint(kMaskNvm, "Module too big for provisioning area.\n");
    return VEK_FLASH_TOO_SMALL;
  }
  VekMaskedDebugPrint(kMaskNvm, "Writing new image to free area\n");
  if (_VekModuleWriteFlashRegion(handle, buffer, *size, areaOffset, nullptr) != VEK_SUCCESS)
    return VEK_FLASH_WRITE_FAILED;
  if (module != 7) {
    uint32_t moduleWord = 0, areaWord = 0;
    (void)PointerWord(true, module, &moduleWord);
    (void)PointerWord(true, area, &areaWord);
    uint16_t moduleValue = 0, areaValue = 0;
    if (_VekModuleReadEeprom16(handle, moduleWord, &moduleValue) != VEK_SUCCESS ||
        _VekModuleReadEeprom16(handle, areaWord, &areaValue) != VEK_SUCCESS)
      return VEK_EEPROM_READ_FAILED;
    if (_VekModuleWriteEeprom16(handle, moduleWord, areaValue) != VEK_SUCCESS ||
        _VekModuleWriteEeprom16(handle, areaWord, moduleValue) != VEK_SUCCESS)
      return VEK_EEPROM_WRITE_FAILURE;
    if (_VekModuleUpdateEepromChecksumAndCrc(handle) != VEK_SUCCESS) return VEK_MNG_CRC_CALC_FAILED;
  }
  if (module == 9) (void)_VekModuleReloadPhyImage(handle);
  return VEK_SUCCESS;
}

VekStatus Ta05Write(VekAdapterHandle handle, uint32_t module, uint8_t* buffer, uint32_t* size) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  TervoHw* hw = _VekTervoHw(a);
  // Under the fixed-link flag (every virtual function has it) the PHY image
  // is left alone.
  if (module == 9 && hw->mac.fixed_link) return VEK_SUCCESS;
  if (!_VekModuleIsFlashModuleSupported(handle, module) || buffer == nullptr || size == nullptr)
    return kStatus1;
  uint32_t fpaOffset = 0, fpaSize = 0;
  if (_VekTa05GetFlashModuleOffset(handle, 28, &fpaOffset) != VEK_SUCCESS)
    return VEK_RESOURCE_UNAVAILABLE;
  if (_VekModuleGetFlashModuleSize(handle, 28, &fpaSize) != VEK_SUCCESS)
    return VEK_FLASH_DOES_NOT_EXIST;
  if (*size > fpaSize) {
    VekMaskedDebugPrint(kMaskNvm, "Module too big for provisioning area.\n");
    return VEK_FLASH_TOO_SMALL;
  }
  VekMaskedDebugPrint(kMaskNvm, "Upgrading NVM module - redirecting writes to 1st free area\n");
  VekMaskedDebugPrint(kMaskNvm, "Storing current MAC address.\n");
  uint8_t mac[6] = {0, 0, 0, 0, 0, 0};
  if (_VekModuleReadMacAddressFromEeprom(handle, 0, mac) != VEK_SUCCESS) {
    VekMaskedDebugPrint(kMaskNvm, "Error: Cannot read MAC address!\n");
    return VEK_FLASH_READ_FAILED;
  }
  VekMaskedDebugPrint(kMaskNvm, "Writing new image to free area\n");
  uint32_t sync = TERVO_MVALS(hw, TERVO_SW_FW_SYNC);
  // A read that finds the register semaphore (bit 31) clear takes it; every
  // path writes the register once after it, which gives it back.
  uint32_t value = _VekReadMacReg(a, sync) & ~TERVO_SW_FW_SYNC_REG_SM;
  if (value & TERVO_SW_FW_SYNC_UPDATE_IN_PROGRESS) {
    (void)_VekModuleWriteMacRegister32(a, sync, value);
    VekMaskedDebugPrint(kMaskNvm,
                        "Another image update in progress, wait until it's finished and retry\n");
    return VEK_UPDATE_IN_PROGRESS;
  }
  (void)_VekModuleWriteMacRegister32(a, sync, value | TERVO_SW_FW_SYNC_UPDATE_IN_PROGRESS);
  VekStatus written = _VekModuleWriteFlashRegion(handle, buffer, *size, fpaOffset, nullptr);
  (void)_VekModuleWriteMacRegister32(
      a, sync,
      _VekReadMacReg(a, sync) & ~(TERVO_SW_FW_SYNC_UPDATE_IN_PROGRESS | TERVO_SW_FW_SYNC_REG_SM));
  if (written != VEK_SUCCESS) return VEK_FLASH_WRITE_FAILED;
  VekStatus status = _VekTervoHostIfFlashModuleUpdate(handle, module);
  if (status != VEK_SUCCESS) return status;
  if (module == 19) {
    VekMaskedDebugPrint(kMaskNvm, "Reverting MAC Address\n");
    if (_VekModuleWriteMacAddressToEeprom(handle, 0, mac) != VEK_SUCCESS ||
        _VekModuleUpdateEepromChecksumAndCrc(handle) != VEK_SUCCESS)
      return VEK_EEPROM_WRITE_FAILURE;
  } else if (module == 9 && *size >= 0x600) {
    // The PHY image is reloaded whatever the version word's write gave; a
    // version word that did not reach the shadow RAM is the result.
    uint16_t version = static_cast<uint16_t>(buffer[0x5FE] << 8 | buffer[0x5FF]);
    VekStatus recorded = _VekModuleWriteEeprom16(handle, 0x19, version);
    (void)_VekModuleReloadPhyImage(handle);
    if (recorded != VEK_SUCCESS) return VEK_EEPROM_WRITE_FAILURE;
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTa04WriteFlashModule(VekAdapterHandle handle, uint32_t module, uint8_t* buffer,
                                   uint32_t* size) {
  VekStatus status = Ta04Write(handle, module, buffer, size);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa04WriteFlashModule returned %x\n", status);
  return status;
}

VekStatus _VekTa05WriteFlashModule(VekAdapterHandle handle, uint32_t module, uint8_t* buffer,
                                   uint32_t* size) {
  VekStatus status = Ta05Write(handle, module, buffer, size);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa05WriteFlashModule returned %x\n", status);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Updating a module                                                        */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus Update(VekAdapterHandle handle, bool ta04, uint32_t module, uint32_t offset,
                 uint8_t* data, uint32_t size) {
  if (!_VekModuleIsFlashModuleSupported(handle, module))
    return ta04 ? VEK_DEVICE_NOT_SUPPORTED_BY_MODULE : kStatus1;
  if (data == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t moduleSize = 0;
  if (_VekModuleGetFlashModuleSize(handle, module, &moduleSize) != VEK_SUCCESS) {
    VekMaskedDebugPrint(kMaskNvm, "Error reading module size.\n");
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  if (offset >= moduleSize || size > moduleSize - offset) {
    VekMaskedDebugPrint(kMaskNvm, "Error: Requested Offset+BufferSize overlaps module size.\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  uint8_t* merged = nullptr;
  uint8_t* write = data;
  uint32_t writeSize = size;
  if (offset > 0) {
    merged = static_cast<uint8_t*>(TERVO_ALLOCATE(moduleSize));
    if (merged == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    memset(merged, 0xFF, moduleSize);
    if (_VekModuleReadFlashModule(handle, module, 0, merged, moduleSize) != VEK_SUCCESS) {
      VekMaskedDebugPrint(kMaskNvm, "Error reading module %d.\n", module);
      TERVO_FREE(merged);
      return VEK_FLASH_READ_FAILED;
    }
    memcpy(merged + offset, data, size);
    write = merged;
    writeSize = moduleSize;
  }
  VekStatus status = ta04 ? _VekTa04WriteFlashModule(handle, module, write, &writeSize)
                          : _VekTa05WriteFlashModule(handle, module, write, &writeSize);
  if (merged != nullptr) TERVO_FREE(merged);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kMaskNvm, "Error writing module %d.\n", module);
    return VEK_FLASH_WRITE_FAILED;
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTa04UpdateFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                    uint8_t* data, uint32_t size) {
  VekStatus status = Update(handle, true, module, offset, data, size);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa04UpdateFlashModule returned %x\n", status);
  return status;
}

VekStatus _VekTa05UpdateFlashModule(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                    uint8_t* data, uint32_t size) {
  VekStatus status = Update(handle, false, module, offset, data, size);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa05UpdateFlashModule returned %x\n", status);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Protected and shared images                                              */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus WriteProtected(VekAdapterHandle handle, bool ta04, uint8_t* image, uint32_t size,
                         uint32_t flags, VekProgressCallback progress) {
  uint32_t modules[25];
  uint32_t n = 0;
  for (uint32_t m = 1; m <= 25; ++m)
    if (_VekModuleIsFlashModuleSupported(handle, m)) modules[n++] = m;
  if (progress != nullptr) progress(0);
  if (n == 0) return ta04 ? kStatus1 : (kModuleFailed | 26);
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t m = modules[k];
    if (m == 7 && (flags & 0x4)) continue;
    uint8_t* module = nullptr;
    uint32_t moduleSize = 0;
    VekStatus status =
        _VekModuleGetModuleFromComboImage(handle, m, image, size, &module, &moduleSize);
    if (status == VEK_FLASH_REGION_EMPTY) {
      VekMaskedDebugPrint(kMaskNvm, "Warning: Empty module pointer %x\n", m);
      continue;
    }
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kMaskNvm, "Error: Problem updating module %x\n", m);
      return ta04 ? VEK_FLASH_BAD_IMAGE : (kModuleFailed | m);
    }
    status = ta04 ? _VekTa04UpdateFlashModule(handle, m, 0, module, moduleSize)
                  : _VekTa05UpdateFlashModule(handle, m, 0, module, moduleSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kMaskNvm, "Error: Problem updating module %x\n", m);
      return kModuleFailed | m;
    }
    if (progress != nullptr) progress(static_cast<uint8_t>(100 * (k + 1) / n));
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTa04WriteProtectedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                             uint32_t flags, VekProgressCallback progress) {
  VekStatus status = WriteProtected(handle, true, image, size, flags, progress);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa04WriteProtectedFlashImageEx returned %x\n",
                        status);
  return status;
}

VekStatus _VekTa05WriteProtectedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                             uint32_t flags, VekProgressCallback progress) {
  VekStatus status = WriteProtected(handle, false, image, size, flags, progress);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa05WriteProtectedFlashImageEx returned %x\n",
                        status);
  return status;
}

VekStatus _VekTa05WriteProtectedFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                           VekProgressCallback progress) {
  return _VekTa05WriteProtectedFlashImageEx(handle, image, size, 0, progress);
}

namespace {

VekStatus WriteEepromPart(VekAdapterHandle handle, uint16_t* words, uint32_t count,
                          uint32_t flags) {
  VekMaskedDebugPrint(0xC0000, "Writing EEPROM portion of shared flash image.\n");
  return _VekModuleWriteSharedEepromImage(handle, words, count, (flags & 0x2) ? 1 : 0, 0, nullptr);
}

}  // namespace

VekStatus _VekTa04WriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                          uint32_t flags, VekProgressCallback progress) {
  uint32_t firmware = 0;
  if (_VekTa04GetFlashModuleOffset(handle, 19, &firmware) == VEK_SHADOW_RAM_POINTERS_CORRUPTED)
    return VekGenericWriteSharedFlashImage(handle, image, size, progress);
  VekStatus status = _VekTa04WriteProtectedFlashImageEx(handle, image, size, flags, progress);
  if (status != VEK_SUCCESS) return status;
  uint8_t* bank = nullptr;
  uint32_t bankSize = 0;
  if (_VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize) != VEK_SUCCESS) {
    VekMaskedDebugPrint(kMaskNvm, "Error: Problem updating module %x\n", 0);
    return VEK_FLASH_BAD_IMAGE;
  }
  uint16_t* words = WordsOf(bank, bankSize);
  if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  status = WriteEepromPart(handle, words, bankSize / 2, flags);
  TERVO_FREE(words);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kMaskNvm, "Error: Problem updating module %x\n", 0);
    return VEK_EEPROM_WRITE_FAILURE;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTa05WriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                          uint32_t flags, VekProgressCallback progress) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_SUCCESS;
  uint16_t* words = nullptr;
  do {
    if (_VekTa05GetFlashProgrammingMode(handle) == 0 && (flags & 0x20) == 0) {
      status = _VekModuleValidateImageForUpdate(handle, 0xFFFFFFFF, image, size);
      if (status != VEK_SUCCESS) break;
    }
    uint8_t* bank = nullptr;
    uint32_t bankSize = 0;
    status = _VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kMaskNvm, "Error: Problem updating module %x\n", 0);
      break;
    }
    words = WordsOf(bank, bankSize);
    if (words == nullptr) {
      status = VEK_RESOURCE_ALLOCATION_FAILED;
      break;
    }
    // The module pointer and the FPA size stay the adapter's.
    (void)_VekModuleReadEeprom16(handle, 64, &words[64]);
    (void)_VekModuleReadEeprom16(handle, 65, &words[65]);
    bool eepromFirst = IsTa07(a);
    if (eepromFirst) {
      status = WriteEepromPart(handle, words, bankSize / 2, flags);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(kMaskNvm, "Error: Problem updating module %x\n", 0);
        break;
      }
    }
    status = _VekTa05WriteProtectedFlashImageEx(handle, image, size, flags, progress);
    if (status != VEK_SUCCESS) break;
    if (!eepromFirst) {
      status = WriteEepromPart(handle, words, bankSize / 2, flags);
      if (status != VEK_SUCCESS)
        VekMaskedDebugPrint(kMaskNvm, "Error: Problem updating module %x\n", 0);
    }
  } while (false);
  if (words != nullptr) TERVO_FREE(words);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kMaskNvm, "Error: _VekTa05WriteSharedFlashImageEx returned %x\n", status);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Debug images, firmware version, PHY image                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekTa05PreserveMacAddressInFlashImage(VekAdapterHandle handle, uint8_t* image,
                                                 uint32_t size) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint8_t* bank = nullptr;
  uint32_t bankSize = 0;
  VekStatus status = _VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize);
  if (status != VEK_SUCCESS) return status;
  uint32_t count = bankSize / 2;
  uint16_t* words = WordsOf(bank, bankSize);
  if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  status = _VekTervoWriteMacAddressToImage(handle, words, count);
  if (status == VEK_SUCCESS) {
    int32_t sum = tervo_calc_checksum_Ta05(_VekTervoHw(a), words, count);
    if (sum >= 0 && count > 63) words[63] = static_cast<uint16_t>(sum);
    for (uint32_t i = 0; i < count; ++i) {
      bank[2 * i] = static_cast<uint8_t>(words[i]);
      bank[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
  }
  TERVO_FREE(words);
  return status;
}

VekStatus _VekTa05DebugWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       VekProgressCallback progress) {
  VekStatus status = _VekTa05PreserveMacAddressInFlashImage(handle, image, size);
  if (status != VEK_SUCCESS) return status;
  return VekGenericWriteFlashImage(handle, image, size, progress);
}

VekStatus _VekTa05DebugVerifyFlash(VekAdapterHandle handle, uint32_t skip, uint8_t* image,
                                   uint32_t size, uint32_t* mismatchOffset,
                                   VekProgressCallback progress) {
  VekStatus status = _VekTa05PreserveMacAddressInFlashImage(handle, image, size);
  if (status != VEK_SUCCESS) return status;
  return _VekVerifyFlash(handle, skip, image, size, mismatchOffset, progress);
}

VekStatus _VekTa05GetFirmwareVersion(VekAdapterHandle handle, char* version) {
  if (Record(handle) == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (version == nullptr) return VEK_INVALID_PARAMETER;
  if (_VekTa05GetFlashProgrammingMode(handle) == 2) {
    VekMaskedDebugPrint(0x840000, "Flash not present");
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  uint32_t offset = 0;
  VekStatus status = _VekTa05GetFlashModuleOffset(handle, 19, &offset);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x840000, "Error reading EEPROM");
    return status;
  }
  uint16_t word = 0;
  status = _VekModuleReadFlash16(handle, offset + 0x290, &word);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x880000, "Error reading FLASH");
    return status;
  }
  snprintf(version, 64, "REV:%d.%d", word >> 8, word & 0xFF);
  return VEK_SUCCESS;
}

VekStatus _VekTa04ReloadPhyImage(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t factps = TERVO_MVALS(_VekTervoHw(a), TERVO_FACTPS);
  uint32_t v = _VekReadMacReg(a, factps);
  (void)_VekModuleWriteMacRegister32(a, factps, v | TERVO_FACTPS_PHY_RELOAD);
  (void)_VekModuleWriteMacRegister32(a, factps, v & ~TERVO_FACTPS_PHY_RELOAD);
  uint16_t value = 0;
  if (_VekModuleReadPhyRegister16Ex(handle, 0x1E, 0xC474, &value) == VEK_SUCCESS)
    (void)_VekModuleWritePhyRegister16Ex(handle, 0x1E, 0xC474, static_cast<uint16_t>(value & ~1u));
  if (_VekModuleReadPhyRegister16Ex(handle, 0x1E, 0xC442, &value) == VEK_SUCCESS)
    (void)_VekModuleWritePhyRegister16Ex(handle, 0x1E, 0xC442, static_cast<uint16_t>(value | 1u));
  VekDelayMilliseconds(1000);
  return VEK_SUCCESS;
}
