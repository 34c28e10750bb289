// Flash contents against an image: the whole flash (through the adapter's
// flash reads within the window, by bit-banging beyond it), one NVM module,
// and every module of an image.

#include <string.h>

#include "vek/src/adapter/nvm/flash_engine.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const char kModuleVerify[] = "_VekGenericVerifyNvmModule";
const char kNvmVerify[] = "VekGenericVerifyNvm";
const uint32_t kVerifyProgressStep = 1000;

// The module's bytes inside the image, or false for an answer that points
// outside it.
bool ModuleInImage(const uint8_t* image, uint32_t imageSize, const uint8_t* module,
                   uint32_t moduleSize) {
  if (module == nullptr) return moduleSize == 0;
  uintptr_t from = reinterpret_cast<uintptr_t>(image);
  uintptr_t at = reinterpret_cast<uintptr_t>(module);
  return at >= from && at - from <= imageSize && moduleSize <= imageSize - (at - from);
}

}  // namespace

VekStatus _VekGenericVerifyNvmModule(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                                     uint32_t moduleId, uint32_t* mismatchOffset,
                                     VekProgressCallback progress) {
  if (!VEK_HANDLE_VALID(handle) || image == nullptr || imageSize == 0 ||
      mismatchOffset == nullptr) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "%s: Error: Invalid parameter\n", kModuleVerify);
    return VEK_INVALID_PARAMETER;
  }
  if (!VekIsFlashModuleSupported(handle, moduleId)) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "%s: Error: Module %d is not supported\n", kModuleVerify,
                        static_cast<int>(moduleId));
    return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  }
  uint32_t flashModuleSize = 0;
  VekStatus status = VekGetFlashModuleSize(handle, moduleId, &flashModuleSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Error: Unable to get module size\n");
    return status;
  }
  uint8_t* module = nullptr;
  uint32_t moduleSize = 0;
  status = VekGetModuleFromComboImage(handle, moduleId, image, imageSize, &module, &moduleSize);
  if (status == VEK_FLASH_REGION_EMPTY) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "%s: Error 0x%X - Empty module %d pointer\n",
                        kModuleVerify, status, static_cast<int>(moduleId));
    return status;
  }
  if (status == VEK_SUCCESS && !ModuleInImage(image, imageSize, module, moduleSize)) {
    status = VEK_FLASH_BAD_IMAGE;
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE,
                        "%s: Error 0x%X - Problem getting module %d from combo image\n",
                        kModuleVerify, status, static_cast<int>(moduleId));
    return status;
  }
  if (flashModuleSize != moduleSize) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE,
                        "%s: Error: Mismatch between sizes of module %d in flash (%d bytes) and "
                        "file (%d bytes)\n",
                        kModuleVerify, static_cast<int>(moduleId),
                        static_cast<int>(flashModuleSize), static_cast<int>(moduleSize));
    return VEK_EEPROM_SIZE_INCORRECT;
  }
  if (moduleSize == 0) return VEK_SUCCESS;  // nothing to compare

  uint8_t* fromFlash = static_cast<uint8_t*>(VEK_ALLOCATE(moduleSize));
  if (fromFlash == nullptr) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE,
                        "%s: Error: Unable to allocate ModuleBufferFromFlash memory\n",
                        kModuleVerify);
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  status = VekReadFlashModule(handle, moduleId, 0, fromFlash, moduleSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "%s: Error 0x%X - read module %d failed\n", kModuleVerify,
                        status, static_cast<int>(moduleId));
  } else {
    uint32_t step = moduleSize / 10 != 0 ? moduleSize / 10 : 1;
    for (uint32_t i = 0; i < moduleSize; ++i) {
      if (fromFlash[i] != module[i]) {
        *mismatchOffset = i;
        status = VEK_FLASH_BAD_IMAGE;
        VekMaskedDebugPrint(VEK_FLASH_TRACE,
                            "%s: Error 0x%X - module %d verification failed on offset 0x%X\n",
                            kModuleVerify, status, static_cast<int>(moduleId), i);
        break;
      }
      if (progress != nullptr && i % step == 0) {
        progress(_VekPercent(static_cast<uint64_t>(i) + 1, moduleSize));
      }
    }
  }
  VEK_FREE(fromFlash);
  return status;
}

VekStatus _VekVerifyFlash(VekAdapterHandle handle, uint32_t skip, uint8_t* image,
                          uint32_t imageSize, uint32_t* mismatchOffset,
                          VekProgressCallback progress) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t flashSize = 0;
  uint32_t chipSize = 0;
  VekStatus status = _VekFlashWindowSize(handle, &flashSize);
  if (status == VEK_SUCCESS) status = VekGetFlashChipSize(handle, &chipSize);
  if (status != VEK_SUCCESS) return status;
  if (chipSize < imageSize) return VEK_FLASH_TOO_SMALL;

  uint32_t startOffset = 0;
  if (handle->Functions.GetFlashVerifyStartOffset != nullptr) {
    status = handle->Functions.GetFlashVerifyStartOffset(handle, &startOffset);
    if (status == VEK_NOT_IMPLEMENTED) {
      startOffset = 0;
    } else if (status != VEK_SUCCESS) {
      return status;
    }
  }
  const uint64_t start = static_cast<uint64_t>(startOffset) + skip;
  const uint64_t span = imageSize > start ? imageSize - start : 0;
  auto mismatch = [&](uint64_t at) {
    if (mismatchOffset != nullptr) *mismatchOffset = static_cast<uint32_t>(at);
  };

  status = VekAcquireFlashOwnership(handle, 0);
  const bool owned = status == VEK_SUCCESS;
  if (!owned && status != VEK_NOT_IMPLEMENTED) return status;
  status = VEK_SUCCESS;
  uint64_t offset = start;
  for (; offset < imageSize && offset < flashSize; ++offset) {
    if (progress != nullptr && offset % kVerifyProgressStep == 0) {
      progress(_VekPercent(offset - start, span));
    }
    uint8_t value = 0;
    if (VekReadFlash8(handle, static_cast<uint32_t>(offset), &value) != VEK_SUCCESS) {
      mismatch(offset);
      status = VEK_FLASH_READ_FAILED;
      break;
    }
    if (value != image[offset]) {
      mismatch(offset);
      status = VEK_FLASH_BAD_IMAGE;
      break;
    }
  }
  if (owned) status = _VekFirstFailure(status, VekReleaseFlashOwnership(handle));
  if (status != VEK_SUCCESS) return status;

  // The part of the image beyond the window, read in one pass.
  const uint64_t restStart = start > flashSize ? start : flashSize;
  if (restStart < imageSize) {
    uint32_t restLength = static_cast<uint32_t>(imageSize - restStart);
    uint8_t* rest = static_cast<uint8_t*>(VEK_ALLOCATE(restLength));
    if (rest == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    status = VekSerialReadFlashImageFromOffset(handle, restLength, rest,
                                               static_cast<uint32_t>(restStart), progress,
                                               _VekPercent(restStart - start, span));
    if (status != VEK_SUCCESS) {
      mismatch(restStart);
      status = VEK_FLASH_READ_FAILED;
    } else {
      for (uint32_t i = 0; i < restLength; ++i) {
        if (rest[i] != image[restStart + i]) {
          mismatch(restStart + i);
          status = VEK_FLASH_BAD_IMAGE;
          break;
        }
      }
    }
    VEK_FREE(rest);
  }
  if (status == VEK_SUCCESS && progress != nullptr) progress(100);
  return status;
}

VekStatus VekGenericVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t imageSize,
                              uint32_t* failingModule, uint32_t* mismatchOffset,
                              VekProgressCallback progress) {
  // Module 20 is never compared.
  uint32_t modules[25];
  uint32_t count = 0;
  for (uint32_t id = 1; id <= 25; ++id) {
    if (id != 20 && VekIsFlashModuleSupported(handle, id)) modules[count++] = id;
  }
  if (count == 0) return VEK_SUCCESS;
  VekStatus status = VEK_SUCCESS;
  uint32_t empty = 0;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t size = 0;
    status = VekGetFlashModuleSize(handle, modules[k], &size);
    if (status != VEK_SUCCESS) return status;
    status =
        _VekGenericVerifyNvmModule(handle, image, imageSize, modules[k], mismatchOffset, nullptr);
    if (progress != nullptr) progress(static_cast<uint8_t>((100u * k + 100u) / count));
    if (status == VEK_FLASH_REGION_EMPTY) {
      // A module the image leaves empty is not a failed one.
      VekMaskedDebugPrint(VEK_FLASH_TRACE, "%s: Warning 0x%X - Empty module %d pointer\n",
                          kNvmVerify, status, static_cast<int>(modules[k]));
      ++empty;
      continue;
    }
    if (status != VEK_SUCCESS) {
      if (failingModule != nullptr) *failingModule = modules[k];
      VekMaskedDebugPrint(VEK_FLASH_TRACE, "%s: Error 0x%X - module %d verification failed\n",
                          kNvmVerify, status, static_cast<int>(modules[k]));
      return status;
    }
  }
  // Only when every module was empty was nothing compared.
  return empty == count ? VEK_FLASH_REGION_EMPTY : VEK_SUCCESS;
}
