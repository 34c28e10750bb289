// The NVM image of a family Quarn adapter as modules: which module ids a
// device has, where their pointer words are, how big they are, where a
// module lies in an image, whether device and image are flat or structured
// and which update an image needs; the blank-flash helpers that find the
// active bank and the sections in the flash itself; and the module reads,
// erases, writes and verification on the admin-queue and driverless roads.

#include <string.h>

#include <initializer_list>

#include "vek/adapters/module5/module5.h"
#include "vek/src/linux/library/adapter_attach.h"

namespace {

constexpr uint32_t kBank = 0x10000;
constexpr uint32_t kPage = 4096;
constexpr uint32_t kAbsent = 0xFFFFFFFFu;
constexpr uint32_t kTimer = 0x881BC;
// Below this many timer units left, the NVM ownership is taken again.
constexpr int64_t kOwnershipRenewUnits = 80000000;

QuarnHw* Hw(VekAdapterHandle handle) { return QuarnHwOf(_VekHandleToStructurePtr(handle)); }

bool FirstGeneration(VekAdapterHandle handle) { return handle->MacType == QUARN_MACTYPE_FIRST; }
bool SecondGeneration(VekAdapterHandle handle) { return handle->MacType == QUARN_MACTYPE_SECOND; }

template <class Call>
VekStatus DriverCall(Call call) {
  VekStatus status = VEK_FLASH_BUSY;
  for (uint32_t attempt = 0; attempt < 1800; ++attempt) {
    status = call();
    if (status != VEK_FLASH_BUSY) return status;
    VekDelayMilliseconds(100);
  }
  return status;
}

class ToolsQueue {
 public:
  explicit ToolsQueue(VekAdapterHandle handle)
      : handle_(handle), status_(_VekQuarnAquireToolsAq(handle)) {}
  ~ToolsQueue() {
    if (status_ == VEK_SUCCESS) _VekQuarnReleaseToolsAq(handle_);
  }
  VekStatus status() const { return status_; }

 private:
  VekAdapterHandle handle_;
  VekStatus status_;
};

bool DeviceFlat(VekAdapterHandle handle) {
  uint8_t flat = 0;
  _VekQuarnIsFlatNvmImage(handle, &flat, nullptr, 0);
  return flat != 0;
}

bool Transition(VekAdapterHandle handle) {
  return QuarnInterfaceOf(handle)->StructureTransition != 0;
}

uint32_t RunningFirmware(VekAdapterHandle handle) {
  uint32_t version = 0;
  _VekQuarnGetFirmwareVersionFromDevice(handle, &version);
  return version;
}

uint16_t DeviceWord(VekAdapterHandle handle, uint32_t word) {
  uint16_t value = 0xFFFF;
  VekReadEeprom16(handle, word, &value);
  return value;
}

// Module 10 and 11's revision and map-version rule of the second generation.
bool SecondGenerationSmallModules(VekAdapterHandle handle) {
  uint16_t map = DeviceWord(handle, 0x29);
  return (handle->RevisionId == 0 && map >= 0x1035) || (handle->RevisionId == 1 && map > 0x1024);
}

// Module 7 lives where a flat NVM keeps it: flat with no transition
// running, or structured in the middle of one.
bool Module7Flat(VekAdapterHandle handle) {
  bool flat = DeviceFlat(handle);
  bool transition = Transition(handle);
  return (flat && !transition) || (!flat && transition);
}

// The pointer word of a module id; kAbsent for ids without one.
uint32_t PointerWord(VekAdapterHandle handle, uint32_t id) {
  switch (id) {
    case 1:
      return 0x03;
    case 2:
    case 15:
      return 0x04;
    case 3:
      return 0x09;
    case 5:
      return 0x0E;
    case 6:
      return 0x0F;
    case 7:
      return Module7Flat(handle) ? 0x44 : 0x05;
    case 8:
      return 0x0C;
    case 9:
      return 0x4F;
    case 10:
      return FirstGeneration(handle) || SecondGenerationSmallModules(handle) ? 0x53 : 0x3D;
    case 11:
      return 0x3D;
    case 12:
      return 0x4D;
    case 13:
    case 31:
      return 0x42;
    case 16:
      return 0x54;
    case 17:
      return 0x56;
    case 18:
      return 0x57;
    case 19:
      return 0x0B;
    case 28:
      return 0x40;
    case 29:
      return 0x46;
    case 30:
      return 0x44;
    default:
      return kAbsent;
  }
}

bool KnownId(uint32_t id) {
  return id <= 3 || (id >= 5 && id <= 13) || (id >= 15 && id <= 19) || (id >= 28 && id <= 31) ||
         id == 34;
}

uint32_t DecodePointer(uint16_t pointer) {
  if (pointer == 0xFFFF || pointer == 0x7FFF) return kAbsent;
  return (pointer & 0x8000) ? static_cast<uint32_t>(pointer & 0x7FFF) * kPage : 2u * pointer;
}

// The active bank of an image: bank 1 or 2 whose control byte has bits 7:6
// = 01 and that the image holds whole.
uint32_t ImageBank(const uint8_t* image, uint32_t bytes) {
  if (image == nullptr) return kAbsent;
  for (uint32_t bank : {0u, kBank}) {
    if (static_cast<uint64_t>(bank) + kBank > bytes) continue;
    if ((image[bank] & 0xC0) == 0x40) return bank;
  }
  return kAbsent;
}

uint16_t ImageWord(const uint8_t* image, uint32_t at) {
  return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* The module map                                                           */
/* ------------------------------------------------------------------------ */

uint8_t _VekQuarnIsFlashModuleSupported(VekAdapterHandle handle, uint32_t id) {
  const bool flat = DeviceFlat(handle);
  const bool transition = Transition(handle);
  if (flat && !transition) return id == 0 || id == 7 || id == 13 ? 1 : 0;
  if (!flat && transition) return id == 0 || id == 7 || id == 13 || id == 19 || id == 28 ? 1 : 0;
  switch (id) {
    case 0:
    case 3:
    case 5:
    case 6:
    case 7:
    case 19:
    case 28:
    case 29:
    case 30:
    case 31:
      return 1;
    case 1:
    case 2:
      return FirstGeneration(handle) ? 1 : 0;
    case 8:
    case 10:
      return SecondGeneration(handle) ? 1 : 0;
    case 9:
      return handle->DeviceId == 0x158A || handle->DeviceId == 0x158B ? 1 : 0;
    case 11:
      return FirstGeneration(handle) ||
                     (SecondGeneration(handle) && SecondGenerationSmallModules(handle))
                 ? 1
                 : 0;
    case 12:
      if (SecondGeneration(handle) || RunningFirmware(handle) > 0x40015) return 1;
      VekMaskedDebugPrint(
          VEK_DEBUG_FLASH,
          "WARNING: FW do not support ANVM images skipping Metadata module update.");
      return 0;
    case 15:
    case 16:
    case 17:
    case 18:
      return SecondGeneration(handle) && DeviceWord(handle, 0x29) > 0x1087 ? 1 : 0;
    case 34:
      return FirstGeneration(handle) && RunningFirmware(handle) > QUARN_FW_6 ? 1 : 0;
    default:
      return 0;
  }
}

uint8_t _VekQuarnIsFlashModuleSigned(VekAdapterHandle handle, uint32_t id) {
  if (id >= 35 || !_VekQuarnIsFlashModuleSupported(handle, id)) return 0;
  if (id == 7 || id == 8 || id == 13 || id == 19 || id == 34) return 1;
  if ((id == 1 || id == 2) && FirstGeneration(handle)) return 1;
  if (id >= 15 && id <= 18 && SecondGeneration(handle)) return 1;
  return 0;
}

VekStatus _VekQuarnGetFlashModulePointerOffset(VekAdapterHandle handle, uint32_t id,
                                               uint32_t* offset) {
  if (offset == nullptr || !KnownId(id)) return VEK_INVALID_PARAMETER;
  // The module pointer byte: 0 for the shadow RAM, 1 for the read-only
  // update module, else the pointer word.
  if (id == 0) {
    *offset = 0;
  } else if (id == 34) {
    *offset = 1;
  } else {
    *offset = PointerWord(handle, id);
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetFlashModuleFpa(VekAdapterHandle handle, uint32_t id, uint32_t* fpa) {
  if (fpa == nullptr || !KnownId(id) || id == 0) return VEK_INVALID_PARAMETER;
  switch (id) {
    case 7:
      *fpa = Module7Flat(handle) ? 7 : 28;
      break;
    case 8:
    case 19:
      *fpa = 28;
      break;
    case 9:
    case 12:
      *fpa = 30;
      break;
    case 13:
      *fpa = 13;
      break;
    case 28:
    case 29:
    case 30:
    case 31:
      return VEK_INVALID_PARAMETER;  // an FPA has none of its own
    default:
      *fpa = 29;
      break;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetFlashModuleSize(VekAdapterHandle handle, uint32_t id, uint32_t* size) {
  if (size == nullptr || !KnownId(id)) return VEK_INVALID_PARAMETER;
  const uint32_t big = SecondGeneration(handle) ? 0x138000 : 0x122000;
  switch (id) {
    case 0:
      *size = kBank;
      break;
    case 7: {
      bool flat = DeviceFlat(handle), transition = Transition(handle);
      if (flat && !transition) {
        *size = DeviceWord(handle, 0x45) * kPage;
      } else if (!flat && transition) {
        *size = 614400;
      } else {
        *size = big;
      }
      break;
    }
    case 8:
    case 19:
      *size = big;
      break;
    case 9:
    case 12:
      *size = 0x20000;
      break;
    case 13:
      *size =
          !DeviceFlat(handle) && Transition(handle) ? 0x1F9000 : DeviceWord(handle, 0x43) * kPage;
      break;
    case 28:
      *size = DeviceWord(handle, 0x41) * kPage;
      break;
    case 29:
      *size = DeviceWord(handle, 0x47) * kPage;
      break;
    case 30:
      *size = DeviceWord(handle, 0x45) * kPage;
      break;
    case 31:
      *size = DeviceWord(handle, 0x43) * kPage;
      break;
    default:
      *size = 8192;
      break;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t id,
                                                uint8_t* image, uint32_t imageSize,
                                                uint32_t* size) {
  if (size == nullptr || image == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t word = id == 13 || id == 31 ? 0x43
                  : id == 28           ? 0x41
                  : id == 29           ? 0x47
                  : id == 30           ? 0x45
                                       : 0;
  if (word == 0) return _VekQuarnGetFlashModuleSize(handle, id, size);
  uint32_t bank = ImageBank(image, imageSize);
  if (bank == kAbsent) return VEK_INVALID_PARAMETER;
  *size = ImageWord(image, bank + 2 * word) * kPage;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetModuleFromComboImage(VekAdapterHandle handle, uint32_t id, uint8_t* image,
                                           uint32_t imageSize, uint8_t** module,
                                           uint32_t* moduleSize) {
  if (image == nullptr || module == nullptr || moduleSize == nullptr) return VEK_INVALID_PARAMETER;
  if (!_VekQuarnIsFlashModuleSupported(handle, id)) return VEK_INVALID_PARAMETER;
  if (id == 34) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Read of RO Update Module from combo image not supported");
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  // The image must hold the bank it names active.
  const uint32_t bank = ImageBank(image, imageSize);
  if (bank == kAbsent) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Both SR basic banks are invalid. Status: %x",
                        VEK_FLASH_BAD_IMAGE);
    return VEK_FLASH_BAD_IMAGE;
  }
  uint32_t size = 0;
  VekStatus status = VekGetFlashModuleSize(handle, id, &size);
  if (status != VEK_SUCCESS) return status;
  if (id == 0) {
    *module = image + bank;
    *moduleSize = kBank;
    return VEK_SUCCESS;
  }
  const uint32_t pointerWord = PointerWord(handle, id);
  if (pointerWord == kAbsent) return VEK_INVALID_PARAMETER;
  uint32_t start = DecodePointer(ImageWord(image, bank + 2 * pointerWord));
  if (start == kAbsent) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Invalid module pointer. Status: %x",
                        VEK_FLASH_BAD_INDEX);
    return VEK_FLASH_BAD_INDEX;
  }
  uint16_t control = ImageWord(image, bank);
  if ((control & 0x1000) != 0 && (control & 0x20) != 0) start += size;
  // The whole module, not only its start, must lie inside the image.
  if (start >= imageSize || static_cast<uint64_t>(start) + size > imageSize) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Module offset exceeds buffer size. Status: %x",
                        VEK_INVALID_PARAMETER);
    return VEK_INVALID_PARAMETER;
  }
  *module = image + start;
  *moduleSize = size;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetFlashModuleOffset(VekAdapterHandle handle, uint32_t id, uint32_t* offset) {
  if (offset == nullptr || !_VekQuarnIsFlashModuleSupported(handle, id))
    return VEK_INVALID_PARAMETER;
  if (id == 0) {
    uint16_t first = 0, second = 0;
    if (VekReadFlash16(handle, 0, &first) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "%s: ERROR - failed to read first basic bank control word", __func__);
      return VEK_FLASH_READ_FAILED;
    }
    if ((first & 0xC0) == 0x40) {
      *offset = 0;
      return VEK_SUCCESS;
    }
    if (VekReadFlash16(handle, kBank, &second) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "%s: ERROR - failed to read second basic bank control word", __func__);
      return VEK_FLASH_READ_FAILED;
    }
    if ((second & 0xC0) == 0x40) {
      *offset = kBank;
      return VEK_SUCCESS;
    }
    return VEK_FLASH_BAD_IMAGE;
  }
  uint32_t word = PointerWord(handle, id);
  if (word == kAbsent) return VEK_INVALID_PARAMETER;
  uint16_t pointer = 0;
  VekStatus status = VekReadEeprom16(handle, word, &pointer);
  if (status != VEK_SUCCESS) return status;
  uint32_t start = DecodePointer(pointer);
  if (start == kAbsent) return VEK_FLASH_BAD_INDEX;
  *offset = start;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnIsFlatNvmImage(VekAdapterHandle handle, uint8_t* flat, const uint8_t* image,
                                  uint32_t imageBytes) {
  if (flat == nullptr) return VEK_INVALID_PARAMETER;
  *flat = 0;
  if (FirstGeneration(handle)) return VEK_SUCCESS;
  if (image != nullptr) {
    uint32_t bank = ImageBank(image, imageBytes);
    if (bank == kAbsent) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Both SR basic banks are invalid.");
      return VEK_FLASH_BAD_IMAGE;
    }
    *flat = (ImageWord(image, bank) & 0x1000) ? 1 : 0;
    return VEK_SUCCESS;
  }
  uint16_t control = 0;
  VekStatus status = VekReadEeprom16(handle, 0, &control);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Can't read NVM control word from device.");
    return status;
  }
  *flat = (control & 0x1000) ? 1 : 0;
  return VEK_SUCCESS;
}

bool _VekQuarnIsTransitionFwRunning(VekAdapterHandle handle) {
  ToolsQueue tools(handle);
  uint8_t progress = 0;
  bool running = tools.status() == VEK_SUCCESS &&
                 quarn_aq_nvm_progress(Hw(handle), &progress, nullptr) == QUARN_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                      running ? "Transition FW is availavle." : "Transition FW is not availavle.");
  return running;
}

VekStatus _VekQuarnGetRequiredUpdateType(VekAdapterHandle handle, uint32_t* type, uint8_t* image,
                                         uint32_t imageBytes) {
  if (type == nullptr || image == nullptr) return VEK_INVALID_PARAMETER;
  if (FirstGeneration(handle)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Structured NVM detected. Transition is not required.");
    *type = 2;
    return VEK_SUCCESS;
  }
  uint8_t imageFlat = 0, deviceFlat = 0;
  VekStatus status = _VekQuarnIsFlatNvmImage(handle, &imageFlat, image, imageBytes);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read NVM structure version from image.");
    return status;
  }
  status = _VekQuarnIsFlatNvmImage(handle, &deviceFlat, nullptr, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read NVM structure version from device.");
    return status;
  }
  const bool tfw = _VekQuarnIsTransitionFwRunning(handle);
  if (imageFlat && !deviceFlat) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Transition from structured to flat is required.");
    *type = 3;
  } else if (imageFlat && deviceFlat) {
    if (!tfw) {
      *type = 1;
    } else {
      uint32_t bank = ImageBank(image, imageBytes);
      bool bankSwitch = bank != kAbsent && (ImageWord(image, bank) & 0x8000) != 0;
      if (bankSwitch) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                            "TFW to structured NVM is running, can't perform regular flat update.");
        return VEK_FLASH_BAD_IMAGE;
      }
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "Transition from structured to flat is required - continure breaked "
                          "update.");
      *type = 3;
    }
  } else if (deviceFlat) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Transition from flat to structured is required.");
    *type = 4;
  } else if (tfw) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Transition from flat to structured is required - continure breaked "
                        "update.");
    *type = 4;
  } else {
    *type = 2;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnIsAdaptiveNvmEnabled(VekAdapterHandle handle, uint8_t* image,
                                        uint32_t imageBytes, uint8_t* imageEnabled,
                                        uint8_t* deviceEnabled) {
  if (imageEnabled == nullptr || deviceEnabled == nullptr) return VEK_INVALID_PARAMETER;
  auto enabled = [](const uint16_t words[3]) {
    for (int i = 0; i < 3; ++i) {
      if ((words[i] & 0x7FFF) == 0x7FFF) return false;
    }
    return true;
  };
  uint16_t imageWords[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint16_t deviceWords[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  const uint32_t words[3] = {0x4D, 0x49, 0x4E};
  uint8_t* bank0 = nullptr;
  uint32_t bankSize = 0;
  VekStatus status = VekGetModuleFromComboImage(handle, 0, image, imageBytes, &bank0, &bankSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get ShadowRAM module from image",
                        status);
    return status;
  }
  if (ImageWord(bank0, 2 * 0x29) > 0x2023) {
    for (int i = 0; i < 3; ++i) imageWords[i] = ImageWord(bank0, 2 * words[i]);
  }
  uint16_t map = 0;
  status = _VekQuarnGetNvmMapVersion(handle, &map, nullptr, nullptr, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Failed to get NVM map version", status);
    return status;
  }
  if (map > 0x2023) {
    for (int i = 0; i < 3; ++i) deviceWords[i] = DeviceWord(handle, words[i]);
  }
  *imageEnabled = enabled(imageWords) ? 1 : 0;
  *deviceEnabled = enabled(deviceWords) ? 1 : 0;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetFlashSectionPointerOffset(VekAdapterHandle handle, uint32_t section,
                                                uint8_t* word) {
  (void)handle;
  static const uint8_t kWords[] = {0x06, 0x0A, 0x0D, 0x37, 0x28, 0x27, 0x16, 0x30, 0x31,
                                   0x2F, 0x17, 0x08, 0x38, 0x3C, 0x3B, 0x4A, 0x48, 0x07,
                                   0x3E, 0x03, 0x04, 0x09, 0x0E, 0x0F, 0x46, 0x05, 0x0B,
                                   0x40, 0x42, 0x44, 0x4B, 0x4D, 0x49, 0x4E};
  if (word == nullptr || section >= sizeof(kWords)) return VEK_INVALID_PARAMETER;
  *word = kWords[section];
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Blank-flash helpers                                                      */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnBlankFlashGetShadowRamPointer(VekAdapterHandle handle, uint32_t* offset) {
  if (offset == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t first = 0, second = 0;
  if (VekReadFlash16(handle, 0, &first) != VEK_SUCCESS ||
      VekReadFlash16(handle, kBank, &second) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Flash read failed");
    return VEK_FLASH_READ_FAILED;
  }
  bool firstValid = (first & 0xC0) == 0x40;
  bool secondValid = (second & 0xC0) == 0x40;
  if (firstValid == secondValid) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: both banks marked %s",
                        firstValid ? "valid" : "not valid");
    return VEK_FLASH_BAD_INDEX;
  }
  *offset = firstValid ? 0 : kBank;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBlankFlashIsSectionInShadowRam(VekAdapterHandle handle, uint16_t pointer,
                                                  uint32_t* offset) {
  if (offset == nullptr) return VEK_INVALID_PARAMETER;
  if (pointer & 0x8000) {
    *offset = static_cast<uint32_t>(pointer & 0x7FFF) * kPage;
    return VEK_SUCCESS;
  }
  uint32_t bank = 0;
  VekStatus status = _VekQuarnBlankFlashGetShadowRamPointer(handle, &bank);
  if (status != VEK_SUCCESS) return status;
  *offset = bank + 2u * pointer;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBlankFlashGetSectionPointer(VekAdapterHandle handle, uint32_t section,
                                               uint32_t* offset) {
  uint8_t word = 0;
  if (offset == nullptr ||
      _VekQuarnGetFlashSectionPointerOffset(handle, section, &word) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: invalid parameter", __func__);
    return VEK_INVALID_PARAMETER;
  }
  uint32_t bank = 0;
  if (_VekQuarnBlankFlashGetShadowRamPointer(handle, &bank) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: failed to get Shadow RAM pointer", __func__);
    return VEK_FLASH_BAD_INDEX;
  }
  uint16_t pointer = 0;
  if (VekReadFlash16(handle, bank + 2u * word, &pointer) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: flash read failed", __func__);
    return VEK_FLASH_READ_FAILED;
  }
  if (_VekQuarnBlankFlashIsSectionInShadowRam(handle, pointer, offset) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: error recognizing module pointer", __func__);
    return VEK_FLASH_BAD_INDEX;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBlankFlashReadSector(VekAdapterHandle handle, uint32_t sector, uint8_t* buffer,
                                        uint32_t* length) {
  if (buffer == nullptr || length == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "_VekQuarnReadFlashSector error: Invalid argument");
    return VEK_INVALID_PARAMETER;
  }
  if (*length < kPage) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "_VekQuarnReadFlashSector error: buffer too small");
    return VEK_FLASH_READ_FAILED;
  }
  for (uint32_t i = 0; i < kPage; ++i) {
    VekStatus status = VekReadFlash8(handle, sector * kPage + i, &buffer[i]);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "_VekQuarnReadFlashSector error: flash read failed");
      return status;
    }
  }
  *length = kPage;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Module read, erase, write on the admin-queue road                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnReadFlashModule(VekAdapterHandle handle, uint32_t id, uint32_t offset,
                                   uint8_t* buffer, uint32_t length) {
  VekStatus status = VEK_SUCCESS;
  if (!_VekQuarnIsFlashModuleSupported(handle, id)) return VEK_INVALID_PARAMETER;
  if (id == 34) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Read of RO Update Module from Flash not supported.");
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  if (buffer == nullptr || length == 0) return VEK_INVALID_PARAMETER;
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  uint32_t size = 0;
  status = VekGetFlashModuleSize(handle, id, &size);
  if (status != VEK_SUCCESS) return status;
  if (offset >= size) return VEK_SUCCESS;
  if (static_cast<uint64_t>(offset) + length > size) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Requested Offset+BufferSize overlaps module size.");
    return VEK_INVALID_PARAMETER;
  }
  uint32_t pointer = 0;
  uint32_t base = offset;
  if (id == 0) {
    uint32_t bank = 0;
    status = _VekQuarnGetFlashModuleOffset(handle, 0, &bank);
    if (status != VEK_SUCCESS) return status;
    base += bank;
  } else {
    pointer = PointerWord(handle, id);
  }
  memset(buffer, 0xFF, length);
  QuarnHw* hw = Hw(handle);
  uint32_t done = 0;
  while (done < length) {
    uint32_t at = base + done;
    uint32_t chunk = kPage - at % kPage;
    if (chunk > length - done) chunk = length - done;
    const bool last = done + chunk >= length;
    if (VekAcquireFlashOwnership(handle, 0) != VEK_SUCCESS) {
      status = VEK_RESOURCE_UNAVAILABLE;
      break;
    }
    QuarnStatus read =
        quarn_aq_read_nvm(hw, static_cast<uint8_t>(pointer), at, static_cast<uint16_t>(chunk),
                          buffer + done, last, nullptr);
    VekReleaseFlashOwnership(handle);
    if (read == QUARN_ERR_AQ_CRITICAL) {
      status = _VekQuarnResetAdminQ(handle);
      if (status != VEK_SUCCESS) break;
      if (VekAcquireFlashOwnership(handle, 0) != VEK_SUCCESS) {
        status = VEK_RESOURCE_UNAVAILABLE;
        break;
      }
      read = quarn_aq_read_nvm(hw, static_cast<uint8_t>(pointer), at, static_cast<uint16_t>(chunk),
                               buffer + done, last, nullptr);
      VekReleaseFlashOwnership(handle);
    }
    if (read != QUARN_SUCCESS) {
      status = VEK_FLASH_READ_FAILED;
      break;
    }
    done += chunk;
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: _VekQuarnReadFlashModule returned %x", status);
  }
  return status;
}

VekStatus _VekQuarnEraseFlashModuleFpa(VekAdapterHandle handle, uint32_t id) {
  QuarnHw* hw = Hw(handle);
  uint32_t fpa = 0, pointer = 0;
  VekStatus status = VEK_FLASH_ERASE_FAILED;
  bool owned = false;
  bool done = false;
  if (id != 0 && _VekQuarnIsFlashModuleSupported(handle, id) &&
      _VekQuarnGetFlashModuleFpa(handle, id, &fpa) == VEK_SUCCESS &&
      _VekQuarnGetFlashModulePointerOffset(handle, fpa, &pointer) == VEK_SUCCESS &&
      VekAcquireFlashOwnership(handle, 1) == VEK_SUCCESS) {
    owned = true;
    QuarnStatus erase =
        quarn_aq_erase_nvm(hw, static_cast<uint8_t>(pointer), 0, 0xFFFF, true, nullptr);
    if (erase == QUARN_ERR_AQ_CRITICAL && _VekQuarnResetAdminQ(handle) == VEK_SUCCESS) {
      erase = quarn_aq_erase_nvm(hw, static_cast<uint8_t>(pointer), 0, 0xFFFF, true, nullptr);
    }
    for (uint32_t poll = 0; erase == QUARN_SUCCESS && poll < 800 && !done; ++poll) {
      VekDelayMilliseconds(100);
      QuarnArqEventInfo event = {};
      QuarnStatus taken = quarn_clean_arq_element(hw, &event, nullptr);
      if (taken == QUARN_ERR_AQ_NO_WORK) continue;
      if (event.desc.Opcode == 0x0702) {
        done = true;
        if (taken == QUARN_SUCCESS && event.desc.ReturnValue == 0) status = VEK_SUCCESS;
      }
    }
  }
  if (owned) VekReleaseFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: _VekQuarnEraseFlashModule returned %x", status);
  }
  return status;
}

VekStatus _VekQuarnWriteFlashModule(VekAdapterHandle handle, uint32_t id, uint8_t flags,
                                    uint8_t* data, uint32_t length) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnAdapterInterface* iface = QuarnInterfaceOf(adapter);
  QuarnHw* hw = &iface->Hw;
  if (data == nullptr || length == 0) return VEK_INVALID_PARAMETER;
  if (!_VekQuarnIsFlashModuleSupported(handle, id)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  uint32_t size = 0;
  if (VekGetFlashModuleSize(handle, id, &size) != VEK_SUCCESS || size == 0) {
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  if (length > size) return VEK_FLASH_BAD_IMAGE;
  uint32_t pointer = 0, fpa = 0, fpaPointer = 0;
  if (_VekQuarnGetFlashModulePointerOffset(handle, id, &pointer) != VEK_SUCCESS ||
      (id != 0 &&
       (_VekQuarnGetFlashModuleFpa(handle, id, &fpa) != VEK_SUCCESS ||
        _VekQuarnGetFlashModulePointerOffset(handle, fpa, &fpaPointer) != VEK_SUCCESS))) {
    return VEK_RESOURCE_UNAVAILABLE;
  }
  if (VekAcquireFlashOwnership(handle, 1) != VEK_SUCCESS) return VEK_RESOURCE_ALLOCATION_FAILED;

  VekStatus status = VEK_SUCCESS;
  for (uint32_t offset = 0; offset < length; offset += kPage) {
    const uint32_t chunk = length - offset < kPage ? length - offset : kPage;
    const bool last = offset + chunk >= length;
    // Take the ownership again before it runs out.
    int64_t left = static_cast<int64_t>(hw->nvm.hw_semaphore_timeout) -
                   static_cast<int64_t>(_VekReadMacReg(handle, kTimer));
    if (_VekQuarnGetFlashProgrammingMode(handle) != 1 && left < kOwnershipRenewUnits) {
      VekReleaseFlashOwnership(handle);
      if (VekAcquireFlashOwnership(handle, 1) != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't reacquire NVM semaphore for NVM update.");
        return VEK_FLASH_WRITE_FAILED;
      }
    }
    QuarnStatus sent =
        quarn_aq_update_nvm(hw, static_cast<uint8_t>(pointer), offset, static_cast<uint16_t>(chunk),
                            data + offset, last, flags, nullptr);
    if (sent != QUARN_SUCCESS) {
      status = sent == QUARN_ERR_AQ_CRITICAL ? VEK_AQ_CRITICAL_ERROR : VEK_FLASH_WRITE_FAILED;
      break;
    }
    if (_VekQuarnWaitForNvmUpdateCompletion(handle, static_cast<uint8_t>(fpaPointer), offset,
                                            static_cast<uint16_t>(chunk)) != VEK_SUCCESS) {
      status = VEK_TIMEOUT_ERROR;
      break;
    }
  }
  if (id == 19) VekMaskedDebugPrint(VEK_DEBUG_FLASH, "EMP Image Update: EMPR reset start");
  VekReleaseFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: _VekQuarnWriteFlashModule returned %x", status);
    return status;
  }

  if (id == 13) {
    iface->BankIndication = 0;
    for (uint32_t poll = 0; poll < 800; ++poll) {
      QuarnArqEventInfo event = {};
      QuarnStatus taken = quarn_clean_arq_element(hw, &event, nullptr);
      if (taken == QUARN_ERR_AQ_NO_WORK) {
        VekDelayMilliseconds(100);
        continue;
      }
      if (event.desc.Opcode == 0x0703) {
        uint8_t bankFlags = reinterpret_cast<const uint8_t*>(&event.desc.Param0)[0];
        iface->BankIndication = bankFlags == 0 ? 1 : bankFlags == 1 ? 2 : 0;
        break;
      }
    }
    return VEK_SUCCESS;
  }
  if (id == 19) {
    // The EMP firmware restarts: its admin queue must be brought up again.
    adapter->Flash.ReadOwnershipHeld = 0;
    adapter->Flash.WriteOwnershipHeld = 0;
    status = _VekQuarnWaitForResetCompletion(handle);
    if (status == VEK_SUCCESS && !VekIsDriverlessMode()) {
      status = VekShutdownAdminQ(handle);
      if (status == VEK_SUCCESS && hw->shared.pf_aq_initialized) {
        status = VekInitializeAdminQ(handle, hw->aq.num_asq_entries);
      }
    }
    if (status == VEK_SUCCESS) {
      hw->adapter_stopped = 0;
      iface->CurrentTxQueue = 0;
      iface->CurrentRxQueue = 0;
      _VekResetAllTransmitBuffers(adapter);
      status = VekStartAdapter(handle);
    }
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Function %s returned error 0x%X - %s", __func__,
                          VEK_ADAPTER_RESET_FAILED,
                          VekGetStatusCodeDescription(VEK_ADAPTER_RESET_FAILED));
      return VEK_ADAPTER_RESET_FAILED;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnUpdateFlashModuleEx(VekAdapterHandle handle, uint32_t id, uint8_t flags,
                                       uint32_t offset, uint8_t* data, uint32_t length) {
  if (id == 0) return VEK_INVALID_PARAMETER;
  if (!_VekQuarnIsFlashModuleSupported(handle, id)) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  if (id == 34 && offset != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "%s: Error - Partial update of RO Update Module not supported", __func__);
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return VEK_RESOURCE_UNAVAILABLE;
  uint32_t size = 0;
  if (VekGetFlashModuleSize(handle, id, &size) != VEK_SUCCESS || size == 0) {
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  if (offset >= size || static_cast<uint64_t>(offset) + length > size) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "%s: Error - Requested Offset+BufferSize overlaps module size 0x%X",
                        __func__, size);
    return VEK_FLASH_BAD_IMAGE;
  }
  uint8_t* merged = nullptr;
  VekStatus status = VEK_SUCCESS;
  if (offset != 0) {
    // A part of the module: the whole module is read, merged and written.
    merged = static_cast<uint8_t*>(QUARN_ALLOCATE(size));
    if (merged == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    memset(merged, 0xFF, size);
    if (VekReadFlashModule(handle, id, 0, merged, size) != VEK_SUCCESS) {
      QUARN_FREE(merged);
      return VEK_FLASH_READ_FAILED;
    }
    memcpy(merged + offset, data, length);
    data = merged;
    length = size;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (_VekQuarnEraseFlashModuleFpa(handle, id) != VEK_SUCCESS) {
      status = VEK_FLASH_ERASE_FAILED;
      break;
    }
    status = _VekQuarnWriteFlashModule(handle, id, flags, data, length);
    if (status != VEK_AQ_CRITICAL_ERROR || attempt == 1) break;
    if (_VekQuarnResetAdminQ(handle) != VEK_SUCCESS) {
      status = VEK_RESOURCE_ALLOCATION_FAILED;
      break;
    }
  }
  if (status != VEK_SUCCESS && status != VEK_AQ_CRITICAL_ERROR &&
      status != VEK_FLASH_ERASE_FAILED && status != VEK_RESOURCE_ALLOCATION_FAILED &&
      status != VEK_ADAPTER_RESET_FAILED) {
    status = VEK_FLASH_WRITE_FAILED;
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: Error 0x%X - %s. NVM Module (%d) update failed.",
                        __func__, status, VekGetStatusCodeDescription(status), id);
  }
  QUARN_FREE(merged);
  return status;
}

VekStatus _VekQuarnUpdateFlashModule(VekAdapterHandle handle, uint32_t id, uint32_t offset,
                                     uint8_t* data, uint32_t length) {
  return _VekQuarnUpdateFlashModuleEx(handle, id, 2, offset, data, length);
}

VekStatus _VekQuarnVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                             uint32_t* failingModule, uint32_t* mismatchOffset,
                             VekProgressCallback progress) {
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: Error: Unable to acquire admin queue ", __func__);
    return tools.status();
  }
  uint16_t map = 0;
  VekStatus status = VekReadEeprom16(handle, 0x29, &map);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Failed to get NVM map version");
    return status;
  }
  uint32_t modules[25];
  uint32_t count = 0;
  for (uint32_t id = 1; id <= 25; ++id) {
    if ((id == 5 || id == 6) && map <= 0x2010 && map != 0x1016) continue;
    if (_VekQuarnIsFlashModuleSupported(handle, id)) modules[count++] = id;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = modules[i];
    if (id == 12) {
      uint8_t inImage = 0, inDevice = 0;
      status = _VekQuarnIsAdaptiveNvmEnabled(handle, image, size, &inImage, &inDevice);
      if (status != VEK_SUCCESS) return status;
      if (inImage != inDevice) {
        VekMaskedDebugPrint(
            VEK_DEBUG_FLASH,
            "%s: Error 0x%X - Adaptive NVM is not supported in both Image and Flash", __func__,
            VEK_FLASH_BAD_IMAGE);
        return VEK_FLASH_BAD_IMAGE;
      }
      if (!inImage) continue;
    }
    status = _VekGenericVerifyNvmModule(handle, image, size, id, mismatchOffset, nullptr);
    if (status != VEK_SUCCESS) {
      if (failingModule != nullptr) *failingModule = id;
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: Error 0x%X - module %d verification failed",
                          __func__, status, id);
      return status;
    }
    if (progress != nullptr) progress(static_cast<uint8_t>((i + 1) * 100 / count));
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The driverless road                                                      */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnBaseDriverReadFlashModule(VekAdapterHandle handle, uint32_t id, uint32_t offset,
                                             uint8_t* buffer, uint32_t length) {
  uint32_t pointer = 0, size = 0;
  if (_VekQuarnGetFlashModulePointerOffset(handle, id, &pointer) != VEK_SUCCESS) {
    return VEK_INVALID_PARAMETER;
  }
  if (VekGetFlashModuleSize(handle, id, &size) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Can not retrieve module size.");
    return VEK_INVALID_PARAMETER;
  }
  if (offset >= size || buffer == nullptr || length == 0) return VEK_INVALID_PARAMETER;
  if (static_cast<uint64_t>(offset) + length > size) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Requested Offset+BufferSize overlaps module size.");
    return VEK_INVALID_PARAMETER;
  }
  memset(buffer, 0xFF, length);
  uint32_t base = offset;
  if (id == 0) {
    uint16_t first = 0, second = 0;
    DriverCall([&] {
      return _VekBaseDriverReadFlash(handle, 0, 0, reinterpret_cast<uint8_t*>(&first), 2);
    });
    DriverCall([&] {
      return _VekBaseDriverReadFlash(handle, 0, kBank, reinterpret_cast<uint8_t*>(&second), 2);
    });
    if ((first & 0xC0) == 0x40) {
      base = offset;
    } else if ((second & 0xC0) == 0x40) {
      base = offset + kBank;
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Can't read number of active Shadow RAM bank.");
      return VEK_ADAPTER_NO_EEPROM;
    }
  }
  const uint32_t firstPage = base / kPage, lastPage = (base + length - 1) / kPage;
  uint32_t done = 0;
  for (uint32_t page = firstPage; page <= lastPage; ++page) {
    uint32_t at = page == firstPage ? base : page * kPage;
    uint32_t n = kPage - at % kPage;
    if (n > length - done) n = length - done;
    VekStatus status = DriverCall([&] {
      return _VekBaseDriverReadFlash(handle, static_cast<uint8_t>(pointer), at, buffer + done, n);
    });
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "Error: Can not read Flash Module %d, page %d (offset: %d).", id, page,
                          at);
      return status;
    }
    done += n;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBaseDriverEraseFlashModuleFpa(VekAdapterHandle handle, uint32_t id) {
  uint32_t size = 0, fpa = 0, pointer = 0;
  VekStatus status = VEK_FLASH_ERASE_FAILED;
  if (!_VekQuarnIsFlashModuleSupported(handle, id)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Flash Module %d is not supported by this device.",
                        id);
  } else if (VekGetFlashModuleSize(handle, id, &size) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Can not retrieve module size.");
  } else if (_VekQuarnGetFlashModuleFpa(handle, id, &fpa) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Can not retrieve FPA type for specified module.");
  } else if (_VekQuarnGetFlashModulePointerOffset(handle, fpa, &pointer) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Can not retrieve module pointer for specified FPA.");
  } else if (DriverCall([&] {
               return _VekBaseDriverEraseFlashModule(handle, static_cast<uint8_t>(pointer),
                                                     static_cast<uint16_t>(size / kPage));
             }) != VEK_SUCCESS) {
  } else if (_VekQuarnBaseDriverWaitForDriverReadiness(handle, 180000, 100000) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Timeout waiting for erase completion.");
  } else {
    status = VEK_SUCCESS;
  }
  if (status != VEK_SUCCESS) VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Can not erase FPA.");
  return status;
}

// A module below 4 KB is written as one page; the last page of a module
// whose size is not a multiple of 4 KB is shorter.
VekStatus _VekQuarnBaseDriverWriteFlashModule(VekAdapterHandle handle, uint32_t id, uint8_t partial,
                                              uint8_t* data, uint32_t length) {
  QuarnHw* hw = Hw(handle);
  if (id == 0 || data == nullptr) return VEK_INVALID_PARAMETER;
  if (!_VekQuarnIsFlashModuleSupported(handle, id)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Flash Module %d is not supported by this device.",
                        id);
    return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  }
  if (id == 34 && partial) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Partial write of RO Update Module to Flash not supported.");
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  uint32_t size = 0, pointer = 0;
  if (VekGetFlashModuleSize(handle, id, &size) != VEK_SUCCESS || size == 0) {
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  if (length != size) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Data buffer wrong size or buffer doesn't exist, buffer address %X "
                        "buffer size: %X, module size %X.",
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)), length, size);
    return VEK_FLASH_BAD_IMAGE;
  }
  if (_VekQuarnGetFlashModulePointerOffset(handle, id, &pointer) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Can not get module pointer.");
    return VEK_RESOURCE_UNAVAILABLE;
  }
  const uint32_t pages = (length + kPage - 1) / kPage;
  for (uint32_t page = 0; page < pages; ++page) {
    const uint32_t at = page * kPage;
    const uint32_t n = length - at < kPage ? length - at : kPage;
    const uint32_t access = page + 1 == pages ? 2 : page == 0 ? 0 : 1;
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Write offset: 0x%X, data size %d.", at, n);
    VekStatus status = DriverCall([&] {
      return _VekBaseDriverWriteFlash(handle, access, static_cast<uint8_t>(pointer), at, data + at,
                                      n);
    });
    if (status != VEK_SUCCESS) {
      _VekQuarnBaseDriverStopTransaction(handle, static_cast<uint8_t>(id));
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Can not write Flash %d, offset: %d.", id, at);
      return VEK_FLASH_WRITE_FAILED;
    }
    if (page + 1 < pages &&
        _VekQuarnBaseDriverWaitForDriverReadiness(handle, 4000, 20000) != VEK_SUCCESS) {
      return VEK_FLASH_WRITE_FAILED;
    }
  }
  if (id == 19) {
    if (_VekQuarnWaitForResetCompletion(handle) != VEK_SUCCESS) {
      VekDelayMilliseconds(5000);
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "EMP reset is finished.");
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Waiting for update module 0x%X completion.", id);
  VekStatus status = _VekQuarnBaseDriverWaitForDriverReadiness(handle, 180000, 100000);
  if (status == VEK_TIMEOUT_ERROR) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Waiting for completion timeout.");
  } else if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Can't finish waiting for completion - error 0x%X occus.", status);
    status = VEK_FLASH_WRITE_FAILED;
  }
  if (status != VEK_SUCCESS && id == 19) status = VEK_ADAPTER_RESET_FAILED;
  if (quarn_aq_get_firmware_version(hw, &hw->aq.fw_maj_ver, &hw->aq.fw_min_ver, &hw->aq.fw_build,
                                    &hw->aq.api_maj_ver, &hw->aq.api_min_ver,
                                    nullptr) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Failed to fetch firmware version in base driver mode");
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Function %s returned error 0x%X - %s", __func__, status,
                        VekGetStatusCodeDescription(status));
  }
  return status;
}

VekStatus _VekQuarnBaseDriverUpdateFlashModule(VekAdapterHandle handle, uint32_t id,
                                               uint32_t offset, uint8_t* data, uint32_t length) {
  VekStatus status = _VekQuarnBaseDriverWaitForDriverReadiness(handle, 4000, 20000);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Waiting for driver readiness failed, probably driver is not supporting "
                        "extended communication.");
    return status;
  }
  if (id != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Erasing FPA for module 0x%X.", id);
    if (_VekQuarnBaseDriverEraseFlashModuleFpa(handle, id) != VEK_SUCCESS) {
      status = VEK_FLASH_ERASE_FAILED;
    }
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Writing module 0x%X.", id);
    status = _VekQuarnBaseDriverWriteFlashModule(handle, id, offset != 0, data, length);
    if (status != VEK_SUCCESS && status != VEK_INVALID_PARAMETER) status = VEK_FLASH_WRITE_FAILED;
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: Error 0x%X - %s. NVM Module (%d) update failed.",
                        __func__, status, VekGetStatusCodeDescription(status), id);
  }
  return status;
}
