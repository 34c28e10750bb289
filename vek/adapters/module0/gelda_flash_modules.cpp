// The flash of the ga20 generation: its NVM is a shadow RAM in two 4 KiB
// banks at the start of the flash, then an option-ROM area, the firmware
// module and a free area. A new firmware module is always written into the
// free area; the controller's firmware then authenticates it and takes it
// over, so the free-area pointer moves with every update. The flash itself
// is reached through the flash-command engine.

#include <stdarg.h>
#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/adapter/operation_rows.h"

namespace {

constexpr uint32_t kModuleShadowRam = 0;
constexpr uint32_t kModuleOptionRom = 7;
constexpr uint32_t kModuleFirmware = 19;
constexpr uint32_t kModuleFreeArea = 28;

constexpr uint16_t kWordFwPointer = 0x10;
constexpr uint16_t kWordFreeArea = 0x40;
constexpr uint16_t kWordFreeAreaSize = 0x41;
constexpr uint16_t kWordBlock1 = 0x2F;
constexpr uint16_t kWordBlock2 = 0x37;
constexpr uint32_t kMdnsSizeByte = 0x52;  // word 0x29 of the firmware module

constexpr uint32_t k4KiB = 0x1000;
constexpr uint32_t kBankBytes = 0x1000;
constexpr uint32_t kOptionRomOffset = 0x2000;
constexpr uint32_t kProtectedBelow = 0x2000;
constexpr uint32_t k1MiB = 0x100000;
constexpr uint32_t kEraseDevice = 0x3000000;

constexpr VekStatus kBufferTooSmall = static_cast<VekStatus>(0xC86A2010);
constexpr VekStatus kNoMemory = static_cast<VekStatus>(0xC86A2013);
constexpr VekStatus kProtected = static_cast<VekStatus>(0xC86A2035);
constexpr VekStatus kNotPresent = static_cast<VekStatus>(0xC86A2036);
constexpr VekStatus kCorrupted = static_cast<VekStatus>(0xC86A2038);
constexpr VekStatus kBadImage = static_cast<VekStatus>(0xC86A2039);
constexpr VekStatus kPreviousUpdate = static_cast<VekStatus>(0xC86A203A);
constexpr VekStatus kAuthTimeout = static_cast<VekStatus>(0xC86A203B);
constexpr VekStatus kTooSmall = static_cast<VekStatus>(0xC86A203F);
constexpr VekStatus kVerifyRead = static_cast<VekStatus>(0xC86A2052);
constexpr VekStatus kNoSemaphore = static_cast<VekStatus>(0xC86A0004);
constexpr VekStatus kNoMacPreserve = static_cast<VekStatus>(0xC86A0003);
constexpr VekStatus kInvalidHandle = static_cast<VekStatus>(0xC86A2001);
constexpr VekStatus kFailed = static_cast<VekStatus>(1);

constexpr uint32_t kTraceFlash = GELDA_TRACE_FLASH;

void Trace(uint32_t mask, const char* format, ...) VEK_PRINTF_FORMAT(2, 3);
void Trace(uint32_t mask, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(mask, format, args);
  va_end(args);
}

uint32_t Register(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus WriteRegister(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

bool Unusable(uint16_t word) { return word == 0 || word == 0xFFFF; }

// A pointer word with bit 15 counts 4 KiB units, else it is a byte offset.
uint32_t Decode(uint16_t word) {
  return (word & 0x8000) != 0 ? static_cast<uint32_t>(word & 0x7FFF) * k4KiB : word;
}

bool ImageWord(const uint8_t* image, uint32_t bytes, uint32_t word, uint16_t* value) {
  if (2 * word + 1 >= bytes) return false;
  *value = static_cast<uint16_t>(image[2 * word] | image[2 * word + 1] << 8);
  return true;
}

bool FlashAboveOneMiB(AdapterStructure* adapter) {
  uint32_t size = 0;
  return _VekModuleGetFlashSize(adapter, &size) == VEK_SUCCESS && size > k1MiB;
}

VekStatus ReadPointer(AdapterStructure* adapter, uint16_t word, uint32_t* decoded,
                      const char* corrupted) {
  uint16_t value = 0;
  VekStatus r = _VekModuleReadEeprom16(adapter, word, &value);
  if (r != VEK_SUCCESS) return r;
  if (Unusable(value)) {
    Trace(kTraceFlash, "%s", corrupted);
    return kCorrupted;
  }
  *decoded = Decode(value);
  return VEK_SUCCESS;
}

// The image's valid shadow-RAM bank: its signature is bits 7:6 = 01 of the
// bank's byte 37.
bool ImageBank(const uint8_t* image, uint32_t bytes, uint32_t* offset) {
  if (bytes > 37 && (image[37] >> 6) == 1) {
    *offset = 0;
    return true;
  }
  if (bytes > kBankBytes + 37 && (image[kBankBytes + 37] >> 6) == 1) {
    *offset = kBankBytes;
    return true;
  }
  return false;
}

// Every failure of a module function ends with the function's own closing
// line, "Error: <function> returned %x\n", carrying the status.
VekStatus Closing(const char* closing, VekStatus r) {
  if (r != VEK_SUCCESS) VekMaskedDebugPrint(kTraceFlash, closing, r);
  return r;
}

void Progress(VekProgressCallback progress, uint8_t percent) {
  if (progress != nullptr) progress(percent);
}

}  // namespace

/* Programming mode and the operation table. */

uint32_t _VekGa20GetFlashProgrammingMode(VekAdapterHandle handle) {
  if ((Register(handle, kGeldaEecd) & kGeldaEecdFlashPresentGa20) == 0) return 2;
  if ((Register(handle, kGeldaFlaGa20) & kGeldaFlaSecured) != 0) return 0;
  uint32_t status = 1;
  VekStatus r = _VekGa20GetFirmwareStatus(handle, &status);
  return r == VEK_SUCCESS && status == 0 ? 1 : 4;
}

namespace {

// The ga20's flash operations by its programming mode (the context's
// FlashMode): 2 no flash, 0 a secured flash; a board with the image-only
// quirk writes whole images only.
bool Ga20NoFlash(const VekFillContext* c) { return c->FlashMode == 2; }
bool Ga20ImageOnly(const VekFillContext* c) {
  return gelda_device_has_quirk(c->DeviceId, GELDA_QUIRK_IMAGE_ONLY_FLASH);
}
bool Ga20Secured(const VekFillContext* c) { return !Ga20ImageOnly(c) && c->FlashMode == 0; }

const VekOperationRow kGa20FlashRows[] = {
    VEK_OPERATION_ROW(ReadFlash32, nullptr, VekFlswReadFlash32),
    VEK_OPERATION_ROW(ReadFlash16, nullptr, VekFlswReadFlash16),
    VEK_OPERATION_ROW(ReadFlash8, nullptr, VekFlswReadFlash8),
    VEK_OPERATION_ROW(WriteFlash8, nullptr, VekFlswWriteFlash8),
    VEK_OPERATION_ROW(WriteFlash16, nullptr, VekFlswWriteFlash16),
    VEK_OPERATION_ROW(WriteFlash32, nullptr, VekFlswWriteFlash32),
    VEK_OPERATION_ROW(FlashWriteEnable, nullptr, _VekFlswFlashWriteEnable),
    VEK_OPERATION_ROW(FlashWriteDisable, nullptr, _VekFlswFlashWriteDisable),
    VEK_OPERATION_ROW(EraseFlashRegion, nullptr, VekFlswEraseFlashRegion),
    VEK_OPERATION_ROW(ReadFlashImage, nullptr, _VekFlswReadFlashImage),
    VEK_OPERATION_ROW(WriteFlashRegion, nullptr, _VekFlswWriteFlashRegion),
    VEK_OPERATION_ROW(EraseFlashImage, nullptr, _VekGa20EraseFlashImage),
    VEK_OPERATION_ROW(WriteFlashImage, nullptr, _VekGa20WriteFlashImage),
    VEK_OPERATION_ROW(WriteSharedFlashImageEx, nullptr, _VekGa20WriteSharedFlashImageEx),
    VEK_OPERATION_ROW(VerifyFlash, nullptr, _VekVerifyFlash),
    VEK_OPERATION_ROW(IsFlashModuleSupported, nullptr, _VekGa20IsFlashModuleSupported),
    VEK_OPERATION_ROW(GetFlashModuleSize, nullptr, _VekGa20GetFlashModuleSize),
    VEK_OPERATION_ROW(GetFlashModuleSizeFromBuffer, nullptr, _VekGa20GetFlashModuleSizeFromBuffer),
    VEK_OPERATION_ROW(GetFlashModulePointerOffset, nullptr, _VekGa20GetFlashModulePointer),
    VEK_OPERATION_ROW(GetFlashModuleOffset, nullptr, _VekGa20GetFlashModuleOffset),
    VEK_OPERATION_ROW(ReadFlashModule, nullptr, _VekGa20ReadFlashModule),
    VEK_OPERATION_ROW(UpdateFlashModule, nullptr, _VekGa20UpdateFlashModule),
    VEK_OPERATION_ROW(AcquireFlashOwnership, nullptr, _VekGa20AcquireFlashOwnership),
    VEK_OPERATION_ROW(ReleaseFlashOwnership, nullptr, _VekGa20ReleaseFlashOwnership),
    VEK_OPERATION_ROW(VerifyNvm, nullptr, _VekVerifyNvmGa20),
    VEK_OPERATION_ROW(VerifyNvmModule, nullptr, _VekGenericVerifyNvmModule),
    // No flash: what is left reads images and answers module pointers.
    VEK_OPERATION_EMPTY(ReadFlash32, Ga20NoFlash),
    VEK_OPERATION_EMPTY(ReadFlash16, Ga20NoFlash),
    VEK_OPERATION_EMPTY(ReadFlash8, Ga20NoFlash),
    VEK_OPERATION_EMPTY(WriteFlash8, Ga20NoFlash),
    VEK_OPERATION_EMPTY(WriteFlash16, Ga20NoFlash),
    VEK_OPERATION_EMPTY(WriteFlash32, Ga20NoFlash),
    VEK_OPERATION_EMPTY(FlashWriteEnable, Ga20NoFlash),
    VEK_OPERATION_EMPTY(FlashWriteDisable, Ga20NoFlash),
    VEK_OPERATION_EMPTY(EraseFlashRegion, Ga20NoFlash),
    VEK_OPERATION_EMPTY(WriteFlashRegion, Ga20NoFlash),
    VEK_OPERATION_EMPTY(EraseFlashImage, Ga20NoFlash),
    VEK_OPERATION_EMPTY(WriteFlashImage, Ga20NoFlash),
    VEK_OPERATION_EMPTY(WriteSharedFlashImageEx, Ga20NoFlash),
    VEK_OPERATION_EMPTY(VerifyFlash, Ga20NoFlash),
    VEK_OPERATION_EMPTY(IsFlashModuleSupported, Ga20NoFlash),
    VEK_OPERATION_EMPTY(GetFlashModuleSize, Ga20NoFlash),
    VEK_OPERATION_EMPTY(ReadFlashModule, Ga20NoFlash),
    VEK_OPERATION_EMPTY(UpdateFlashModule, Ga20NoFlash),
    VEK_OPERATION_EMPTY(VerifyNvm, Ga20NoFlash),
    VEK_OPERATION_EMPTY(VerifyNvmModule, Ga20NoFlash),
    VEK_OPERATION_EMPTY(IsFlashModuleSupported, Ga20ImageOnly),
    VEK_OPERATION_EMPTY(GetFlashModuleSize, Ga20ImageOnly),
    VEK_OPERATION_EMPTY(ReadFlashModule, Ga20ImageOnly),
    VEK_OPERATION_EMPTY(UpdateFlashModule, Ga20ImageOnly),
    VEK_OPERATION_EMPTY(VerifyFlash, Ga20ImageOnly),
    VEK_OPERATION_EMPTY(VerifyNvm, Ga20ImageOnly),
    VEK_OPERATION_EMPTY(VerifyNvmModule, Ga20ImageOnly),
    VEK_OPERATION_ROW(WriteSharedFlashImageEx, Ga20ImageOnly, _VekGa20WriteFlashImageEx),
    VEK_OPERATION_EMPTY(EraseFlashImage, Ga20Secured),
    VEK_OPERATION_EMPTY(WriteFlashImage, Ga20Secured),
    VEK_OPERATION_ROW(WriteFlashRegion, Ga20Secured, _VekGa20WriteFlashRegionWithProtectionCheck),
    VEK_OPERATION_ROW(VerifyFlash, Ga20Secured, _VekVerifyFlashGa20),
};

}  // namespace

void _VekGa20InitFlashFunctions(AdapterStructure* adapter) {
  if (adapter->MacType != 68) return;
  VekFillContext context = _VekFillContextOf(adapter, adapter->InitFlags);
  context.FlashMode = _VekGa20GetFlashProgrammingMode(adapter);
  _VekApplyOperationRows(adapter, &context, kGa20FlashRows);
}

/* Module queries. */

uint8_t _VekGa20IsFlashModuleSupported(VekAdapterHandle handle, uint32_t moduleId) {
  if (moduleId == kModuleShadowRam || moduleId == kModuleFirmware || moduleId == kModuleFreeArea) {
    return 1;
  }
  if (moduleId == kModuleOptionRom && FlashAboveOneMiB(handle)) return 1;
  Trace(kTraceFlash, "Flash module not supported: %d\n", moduleId);
  return 0;
}

VekStatus _VekGa20GetFlashModuleSize(VekAdapterHandle handle, uint32_t moduleId, uint32_t* size) {
  if (size == nullptr) return kFailed;
  if (moduleId == kModuleShadowRam) {
    *size = kBankBytes;
    return VEK_SUCCESS;
  }
  if (moduleId == kModuleOptionRom) {
    uint32_t fw = 0, fa = 0;
    VekStatus r = ReadPointer(handle, kWordFwPointer, &fw, "Could not read correct FW pointer!\n");
    if (r != VEK_SUCCESS) return r;
    r = ReadPointer(handle, kWordFreeArea, &fa, "Could not read correct Free Area pointer!\n");
    if (r != VEK_SUCCESS) return r;
    uint32_t low = fw < fa ? fw : fa;
    *size = low > kOptionRomOffset ? low - kOptionRomOffset : 0;
    return VEK_SUCCESS;
  }
  if (moduleId == kModuleFirmware || moduleId == kModuleFreeArea) {
    uint16_t units = 0;
    VekStatus r = _VekModuleReadEeprom16(handle, kWordFreeAreaSize, &units);
    if (r != VEK_SUCCESS) return r;
    if (Unusable(units)) {
      Trace(kTraceFlash, "Shadow RAM FPA size corrupted!\n");
      return kCorrupted;
    }
    *size = static_cast<uint32_t>(units) * k4KiB;
    return VEK_SUCCESS;
  }
  return kFailed;
}

VekStatus _VekGa20GetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t moduleId,
                                               uint8_t* image, uint32_t imageSize, uint32_t* size) {
  (void)handle;
  if (image == nullptr || size == nullptr) return kFailed;
  if (moduleId == kModuleShadowRam) {
    *size = kBankBytes;
    return VEK_SUCCESS;
  }
  uint16_t fw = 0, fa = 0, units = 0;
  if (moduleId == kModuleOptionRom) {
    if (!ImageWord(image, imageSize, kWordFwPointer, &fw) ||
        !ImageWord(image, imageSize, kWordFreeArea, &fa)) {
      return kBufferTooSmall;
    }
    if (Unusable(fw)) {
      Trace(kTraceFlash, "Could not read correct FW pointer!\n");
      return kCorrupted;
    }
    if (Unusable(fa)) {
      Trace(kTraceFlash, "Could not read correct Free Area pointer!\n");
      return kCorrupted;
    }
    uint32_t low = Decode(fw) < Decode(fa) ? Decode(fw) : Decode(fa);
    *size = low > kOptionRomOffset ? low - kOptionRomOffset : 0;
    return VEK_SUCCESS;
  }
  if (moduleId == kModuleFirmware || moduleId == kModuleFreeArea) {
    if (!ImageWord(image, imageSize, kWordFreeAreaSize, &units)) return kBufferTooSmall;
    if (Unusable(units)) {
      Trace(kTraceFlash, "Shadow RAM FPA size offset corrupted!\n");
      return kCorrupted;
    }
    *size = static_cast<uint32_t>(units) * k4KiB;
    return VEK_SUCCESS;
  }
  return kFailed;
}

VekStatus _VekGa20GetFlashModulePointer(VekAdapterHandle handle, uint32_t moduleId,
                                        uint32_t* offset) {
  (void)handle;
  if (offset == nullptr) return kFailed;
  if (moduleId == kModuleFirmware) {
    *offset = kWordFwPointer;
  } else if (moduleId == kModuleFreeArea) {
    *offset = kWordFreeArea;
  } else {
    return kFailed;
  }
  return VEK_SUCCESS;
}

VekStatus _VekGa20GetFlashModuleOffset(VekAdapterHandle handle, uint32_t moduleId,
                                       uint32_t* offset) {
  if (offset == nullptr || !_VekGa20IsFlashModuleSupported(handle, moduleId)) return kFailed;
  if (moduleId == kModuleShadowRam) {
    *offset = (Register(handle, kGeldaEecd) & kGeldaEecdBank1) != 0 ? kBankBytes : 0;
    return VEK_SUCCESS;
  }
  if (moduleId == kModuleOptionRom) {
    if (!FlashAboveOneMiB(handle)) return kNotPresent;
    *offset = kOptionRomOffset;
    return VEK_SUCCESS;
  }
  uint16_t word = moduleId == kModuleFirmware ? kWordFwPointer : kWordFreeArea;
  uint16_t value = 0;
  VekStatus r = _VekModuleReadEeprom16(handle, word, &value);
  if (r != VEK_SUCCESS) return r;
  if (value == 0xFFFF) {
    Trace(kTraceFlash, "Shadow RAM FPA pointer corrupted!\n");
    return kCorrupted;
  }
  *offset = Decode(value);
  return VEK_SUCCESS;
}

VekStatus _VekGa20GetFlashModuleOffsetFromBuffer(VekAdapterHandle handle, uint32_t moduleId,
                                                 uint8_t* image, uint32_t imageBytes,
                                                 uint32_t* offset) {
  if (image == nullptr || offset == nullptr) return kFailed;
  if (moduleId == kModuleShadowRam) {
    if (!ImageBank(image, imageBytes, offset)) {
      Trace(kTraceFlash, "No valid Shadow RAM bank found in image!\n");
      return kBufferTooSmall;
    }
    return VEK_SUCCESS;
  }
  if (moduleId == kModuleOptionRom) {
    if (!FlashAboveOneMiB(handle)) return kNotPresent;
    *offset = kOptionRomOffset;
    return VEK_SUCCESS;
  }
  if (moduleId != kModuleFirmware && moduleId != kModuleFreeArea) return kFailed;
  uint16_t value = 0;
  uint16_t word = moduleId == kModuleFirmware ? kWordFwPointer : kWordFreeArea;
  if (!ImageWord(image, imageBytes, word, &value)) return kBufferTooSmall;
  if (Unusable(value)) {
    Trace(kTraceFlash, "Pointer for module %d is empty\n", moduleId);
    return kNotPresent;
  }
  *offset = Decode(value);
  return VEK_SUCCESS;
}

VekStatus _VekGa20GetModuleFromComboImage(VekAdapterHandle handle, uint32_t moduleId,
                                          uint8_t* image, uint32_t imageSize, uint8_t** module,
                                          uint32_t* moduleSize) {
  const char* closing = "Error: _VekGa20GetModuleFromComboImage returned %x\n";
  if (image == nullptr || module == nullptr || moduleSize == nullptr ||
      !_VekGa20IsFlashModuleSupported(handle, moduleId)) {
    return Closing(closing, kFailed);
  }
  VekStatus r =
      _VekGa20GetFlashModuleSizeFromBuffer(handle, moduleId, image, imageSize, moduleSize);
  if (r != VEK_SUCCESS) return Closing(closing, r);
  uint32_t offset = 0;
  if (moduleId == kModuleShadowRam && imageSize < 2 * kBankBytes) {
    Trace(kTraceFlash, "Given image is too small!\n");
    return Closing(closing, kBufferTooSmall);
  }
  if (moduleId == kModuleOptionRom) {
    uint16_t fw = 0;
    offset = kOptionRomOffset;
    if (ImageWord(image, imageSize, kWordFwPointer, &fw) && fw == 0x8002) {
      // The firmware starts right at 8 KiB: there is no option ROM.
      return Closing(closing, kNotPresent);
    }
  } else {
    r = _VekGa20GetFlashModuleOffsetFromBuffer(handle, moduleId, image, imageSize, &offset);
    if (r != VEK_SUCCESS) return Closing(closing, r);
  }
  if (static_cast<uint64_t>(offset) + *moduleSize > imageSize) {
    *moduleSize = 0;
    Trace(kTraceFlash,
          "Corrupted image detected!\nModuleOffset + ModuleSize exceeds buffer size\n");
    return Closing(closing, kBufferTooSmall);
  }
  *module = image + offset;
  return VEK_SUCCESS;
}

/* Ownership, reading and updating modules. */

VekStatus _VekGa20AcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting) {
  if (forWriting != 1) return VEK_SUCCESS;
  GeldaHw* hw = _VekGeldaHw(handle);
  for (int i = 0; i < 10; ++i) {
    if (i != 0) VekDelayMilliseconds(800);
    if (hw->nvm_ops.acquire != nullptr && hw->nvm_ops.acquire(hw) == 0) return VEK_SUCCESS;
  }
  Trace(kTraceFlash, "Error: Unable to acquire SW semaphore\n");
  return kNoSemaphore;
}

VekStatus _VekGa20ReleaseFlashOwnership(VekAdapterHandle handle) {
  GeldaHw* hw = _VekGeldaHw(handle);
  if (hw->nvm_ops.release != nullptr) hw->nvm_ops.release(hw);
  return VEK_SUCCESS;
}

VekStatus _VekGa20ReadFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint32_t offset,
                                  uint8_t* buffer, uint32_t size) {
  const char* closing = "Error: _VekGa20ReadFlashModule returned %x\n";
  uint32_t moduleSize = 0;
  if (buffer == nullptr || !_VekGa20IsFlashModuleSupported(handle, moduleId) ||
      _VekGa20GetFlashModuleSize(handle, moduleId, &moduleSize) != VEK_SUCCESS ||
      offset >= moduleSize) {
    return Closing(closing, kFailed);
  }
  memset(buffer, 0xFF, size);
  if (moduleSize - offset < size) {
    size = moduleSize - offset;
    Trace(kTraceFlash,
          "Warning: Requested Offset+BufferSize overlaps module size.\nRead size reduced to %d\n",
          size);
  }
  uint32_t moduleOffset = 0;
  VekStatus r = _VekGa20GetFlashModuleOffset(handle, moduleId, &moduleOffset);
  if (r != VEK_SUCCESS) return Closing(closing, r);
  Trace(kTraceFlash, "Requested to read Module=%d of size=0x%X from offset=0x%X\n", moduleId,
        moduleSize, moduleOffset);
  uint32_t flashSize = 0;
  uint64_t start = static_cast<uint64_t>(offset) + moduleOffset;
  if (_VekModuleGetFlashSize(handle, &flashSize) != VEK_SUCCESS || start + size >= flashSize) {
    Trace(kTraceFlash, "Error: Requested read region overlaps flash size!\n");
    return Closing(closing, kFailed);
  }
  // The reads carry on with or without the ownership; a read that fails is reported.
  (void)_VekGa20AcquireFlashOwnership(handle, 0);
  for (uint32_t i = 0; i < size;) {
    uint32_t at = static_cast<uint32_t>(start) + i;
    VekStatus read;
    if (size - i >= 4) {
      uint32_t value = 0;
      read = _VekModuleReadFlash32(handle, at, &value);
      memcpy(buffer + i, &value, 4);
      i += 4;
    } else {
      read = _VekModuleReadFlash8(handle, at, buffer + i);
      i += 1;
    }
    if (read != VEK_SUCCESS) {
      // Teardown: the read's failure is the answer.
      (void)_VekGa20ReleaseFlashOwnership(handle);
      return Closing(closing, kVerifyRead);
    }
  }
  // Release of an ownership that may not have been granted: the reads' result stands.
  (void)_VekGa20ReleaseFlashOwnership(handle);
  return VEK_SUCCESS;
}

VekStatus _VekGa20UpdateFlashModule(VekAdapterHandle handle, uint32_t moduleId,
                                    uint32_t moduleOffset, uint8_t* buffer, uint32_t size) {
  const char* closing = "Error: _VekGa20UpdateFlashModule returned %x\n";
  if (buffer == nullptr || !_VekGa20IsFlashModuleSupported(handle, moduleId)) {
    Trace(kTraceFlash, "Error: Flash module not supported.\n");
    return Closing(closing, kFailed);
  }
  uint8_t* work = nullptr;
  if (moduleOffset == 0) {
    work = static_cast<uint8_t*>(_VekGeldaAllocateMemory(size != 0 ? size : 1));
    if (work == nullptr) return Closing(closing, kNoMemory);
    memcpy(work, buffer, size);
  } else {
    uint32_t moduleSize = 0;
    VekStatus r = _VekGa20GetFlashModuleSize(handle, moduleId, &moduleSize);
    if (r != VEK_SUCCESS) {
      Trace(kTraceFlash, "Error reading module size.\n");
      return Closing(closing, r);
    }
    // An offset that lies past the data writes nothing, and says so.
    if (moduleOffset >= size) {
      Trace(kTraceFlash, "Error: Requested Offset is bigger than BufferSize.\n");
      return Closing(closing, kFailed);
    }
    uint32_t bytes = moduleSize > moduleOffset + size ? moduleSize : moduleOffset + size;
    work = static_cast<uint8_t*>(_VekGeldaAllocateMemory(bytes));
    if (work == nullptr) return Closing(closing, kNoMemory);
    memset(work, 0xFF, bytes);
    r = _VekModuleReadFlashModule(handle, moduleId, 0, work, moduleSize);
    if (r != VEK_SUCCESS) {
      Trace(kTraceFlash, "Error reading module %d.\n", moduleId);
      _VekGeldaFreeMemory(work);
      return Closing(closing, r);
    }
    memcpy(work + moduleOffset, buffer, size);
  }
  uint32_t flashOffset = 0;
  VekStatus r = _VekGa20GetFlashModuleOffset(
      handle, moduleId == kModuleFirmware ? kModuleFreeArea : moduleId, &flashOffset);
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Could not get flash module offset.\n");
  } else {
    // A partial update writes the module from its start through the new
    // data's end, so that no byte of the data is left out.
    uint32_t bytes = moduleOffset + size;
    r = _VekGa20WriteFlashModule(handle, moduleId, flashOffset, work, &bytes);
    if (r != VEK_SUCCESS) Trace(kTraceFlash, "Error writing module %d.\n", moduleId);
  }
  _VekGeldaFreeMemory(work);
  return Closing(closing, r);
}

VekStatus _VekGa20WriteFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint32_t flashOffset,
                                   uint8_t* data, uint32_t* bytes) {
  const char* closing = "Error: _VekGa20WriteFlashModule returned %x\n";
  if (data == nullptr || bytes == nullptr || *bytes == 0 ||
      !_VekGa20IsFlashModuleSupported(handle, moduleId)) {
    Trace(kTraceFlash, "Flash module not supported.\n");
    return Closing(closing, kFailed);
  }
  if (moduleId != kModuleFirmware) {
    VekStatus r = _VekModuleWriteFlashRegion(handle, data, *bytes, flashOffset, nullptr);
    if (r != VEK_SUCCESS) Trace(kTraceFlash, "Writing flash region failed.\n");
    return Closing(closing, r);
  }
  Trace(kTraceFlash, "Upgrading EMP Image - redirecting writes to 1st free area\n");
  if ((Register(handle, kGeldaFwUpdate) & kGeldaFwUpdateDone) == 0) {
    Trace(kTraceFlash, "Previous FW update not succeeded.\n");
    return Closing(closing, kPreviousUpdate);
  }
  Trace(kTraceFlash, "Previous FW update succeeded.\n");
  // Without the EEPROM dump of the last update nothing is written: that is
  // no update, and is reported as the failure it is.
  if ((Register(handle, kGeldaEecd) & kGeldaEecdDumpDone) == 0) {
    Trace(kTraceFlash, "Previous EEPROM dump not succeeded.\n");
    return Closing(closing, VEK_EEPROM_PRESERVATION_FAILED);
  }
  Trace(kTraceFlash, "Previous EEPROM dump succeeded.\n");
  Trace(kTraceFlash, "Storing current MAC address.\n");
  uint8_t mac[6] = {};
  VekStatus r = _VekModuleReadMacAddressFromEeprom(handle, 0, mac);
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Error: Cannot read MAC address!\n");
    return Closing(closing, r);
  }
  Trace(kTraceFlash, "Writing new image to free area\n");
  r = _VekModuleWriteFlashRegion(handle, data, *bytes, flashOffset, nullptr);
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Writing flash region failed.\n");
    return Closing(closing, r);
  }
  Trace(kTraceFlash, "Triggering the update\n");
  r = WriteRegister(handle, kGeldaFwUpdate,
                    (Register(handle, kGeldaFwUpdate) & ~kGeldaFwUpdateDone) | kGeldaFwUpdateStart);
  if (r != VEK_SUCCESS) return Closing(closing, r);
  VekDelayMilliseconds(200);
  Trace(kTraceFlash, "Waiting for authentication\n");
  for (uint32_t waited = 0; waited < 5000; waited += 200) {
    uint32_t state = Register(handle, kGeldaFwUpdate);
    if ((state & kGeldaFwUpdateDone) != 0) {
      Trace(kTraceFlash, "FW Image authentication finished.\n");
      if ((state & kGeldaFwUpdateFailed) != 0) {
        Trace(kTraceFlash, "Bad FW image!\n");
        return Closing(closing, kBadImage);
      }
      Trace(kTraceFlash, "FW image authenticated.\n");
      Trace(kTraceFlash, "Reverting MAC Address\n");
      r = _VekModuleWriteMacAddressToEeprom(handle, 0, mac);
      if (r == VEK_SUCCESS) r = _VekModuleUpdateEepromChecksumAndCrc(handle);
      return Closing(closing, r);
    }
    VekDelayMilliseconds(200);
  }
  Trace(kTraceFlash, "FW authentication timeout.\n");
  return Closing(closing, kAuthTimeout);
}

/* Whole images. */

VekStatus _VekGa20WriteProtectedFlashImageEx(VekAdapterHandle handle, uint8_t* image,
                                             uint32_t bytes, uint32_t flags,
                                             VekProgressCallback progress) {
  Progress(progress, 0);
  bool romDone = true;
  uint8_t* rom = nullptr;
  uint32_t romBytes = 0;
  if (_VekGa20IsFlashModuleSupported(handle, kModuleOptionRom) && (flags & 0x4) == 0) {
    VekStatus r =
        _VekGa20GetModuleFromComboImage(handle, kModuleOptionRom, image, bytes, &rom, &romBytes);
    if (r == kNotPresent) {
      Trace(kTraceFlash, "Warning: Empty module pointer %x\n", kModuleOptionRom);
    } else if (r != VEK_SUCCESS) {
      Trace(kTraceFlash, "Error: Problem getting module %x from combo image\n", kModuleOptionRom);
      return r;
    } else {
      uint32_t flashRom = 0;
      r = _VekGa20GetFlashModuleSize(handle, kModuleOptionRom, &flashRom);
      if (r != VEK_SUCCESS) {
        Trace(kTraceFlash, "Error: Could not get module size: %x\n", kModuleOptionRom);
        return r;
      }
      if (romBytes <= flashRom) {
        r = _VekGa20UpdateFlashModule(handle, kModuleOptionRom, 0, rom, romBytes);
        if (r != VEK_SUCCESS) {
          Trace(kTraceFlash, "Error: Problem updating module %x\n", kModuleOptionRom);
          return r;
        }
      } else {
        romDone = false;  // it fits only once the firmware has moved
      }
    }
  }
  if (romDone) Progress(progress, 30);

  uint8_t* fw = nullptr;
  uint32_t fwBytes = 0;
  VekStatus r =
      _VekGa20GetModuleFromComboImage(handle, kModuleFirmware, image, bytes, &fw, &fwBytes);
  if (r == kNotPresent) {
    Trace(kTraceFlash, "Warning: Empty module pointer %x\n", kModuleFirmware);
    return VEK_SUCCESS;
  }
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Error: Problem getting module %x from combo image\n", kModuleFirmware);
    return r;
  }
  uint32_t current = 0, imageFw = 0, imageFree = 0;
  r = _VekGa20GetFlashModuleOffset(handle, kModuleFirmware, &current);
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Could not get flash module offset.\n");
    return r;
  }
  r = _VekGa20GetFlashModuleOffsetFromBuffer(handle, kModuleFirmware, image, bytes, &imageFw);
  if (r == VEK_SUCCESS) {
    r = _VekGa20GetFlashModuleOffsetFromBuffer(handle, kModuleFreeArea, image, bytes, &imageFree);
  }
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Could not get flash module offset from buffer.\n");
    return r;
  }
  uint32_t low = imageFw < imageFree ? imageFw : imageFree;
  uint32_t target = low;
  if (current - low < fwBytes) {
    uint32_t currentBytes = 0;
    r = _VekGa20GetFlashModuleSize(handle, kModuleFirmware, &currentBytes);
    if (r != VEK_SUCCESS) {
      Trace(kTraceFlash, "Could not get flash module size.\n");
      return r;
    }
    uint32_t after = current + currentBytes;
    target = after > low + fwBytes ? after : low + fwBytes;
    uint32_t flashSize = 0;
    r = _VekModuleGetFlashSize(handle, &flashSize);
    if (r != VEK_SUCCESS) {
      Trace(kTraceFlash, "Could not get correct flash size\n");
      return r;
    }
    uint64_t end = static_cast<uint64_t>(target) + fwBytes;
    uint16_t mdns = 0;
    if (fwBytes > kMdnsSizeByte + 1) {
      mdns = static_cast<uint16_t>(fw[kMdnsSizeByte] | fw[kMdnsSizeByte + 1] << 8);
    }
    if (!Unusable(mdns)) {
      end += mdns;
    } else {
      Trace(kTraceFlash, "mDNS size is incorrect\n");
    }
    if (end > flashSize) {
      Trace(kTraceFlash, "Flash device too small\n");
      return kTooSmall;
    }
  }
  Trace(kTraceFlash, "New FW pointer: %x\n", target);
  r = _VekModuleWriteEeprom16(handle, kWordFreeArea,
                              static_cast<uint16_t>(target / k4KiB | 0x8000));
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "New FPA pointer write failed.\n");
    return r;
  }
  r = _VekGa20UpdateFlashModule(handle, kModuleFirmware, 0, fw, fwBytes);
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Error: Problem updating module %x\n", kModuleFirmware);
    return r;
  }
  uint32_t freeArea = target == low ? target + fwBytes : low;
  Trace(kTraceFlash, "New FPA pointer: %x\n", freeArea);
  r = _VekModuleWriteEeprom16(handle, kWordFreeArea,
                              static_cast<uint16_t>(freeArea / k4KiB | 0x8000));
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Writing FPA pointer failed.\n");
    return r;
  }
  r = _VekModuleWriteEeprom16(handle, kWordFreeAreaSize, static_cast<uint16_t>(fwBytes / k4KiB));
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Writing new FPA size failed.\n");
    return r;
  }
  Progress(progress, romDone ? 70 : 40);
  if (!romDone) {
    r = _VekGa20UpdateFlashModule(handle, kModuleOptionRom, 0, rom, romBytes);
    if (r != VEK_SUCCESS) {
      Trace(kTraceFlash, "Error: Problem updating module %x\n", kModuleOptionRom);
      return r;
    }
    Progress(progress, 70);
  }
  return VEK_SUCCESS;
}

VekStatus _VekGa20WriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                          uint32_t flags, VekProgressCallback progress) {
  const char* closing = "Error: _VekGa20WriteSharedFlashImageEx returned %x\n";
  VekStatus r = _VekGa20WriteProtectedFlashImageEx(handle, image, size, flags, progress);
  if (r != VEK_SUCCESS) return Closing(closing, r);
  uint8_t* bank = nullptr;
  uint32_t bankBytes = 0;
  r = _VekGa20GetModuleFromComboImage(handle, kModuleShadowRam, image, size, &bank, &bankBytes);
  if (r == kNotPresent) {
    Trace(kTraceFlash, "Warning: Empty module pointer %x\n", kModuleShadowRam);
    return VEK_SUCCESS;
  }
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Error: Problem updating module %x\n", kModuleShadowRam);
    return Closing(closing, r);
  }
  uint32_t words = bankBytes / 2;
  uint16_t* buffer = static_cast<uint16_t*>(_VekGeldaAllocateMemory(words * 2));
  if (buffer == nullptr) return Closing(closing, kNoMemory);
  for (uint32_t i = 0; i < words; ++i) {
    buffer[i] = static_cast<uint16_t>(bank[2 * i] | bank[2 * i + 1] << 8);
  }
  // The pointers just written stay: the image's own would undo the move.
  r = _VekModuleReadEeprom16(handle, kWordFreeArea, &buffer[kWordFreeArea]);
  if (r == VEK_SUCCESS)
    r = _VekModuleReadEeprom16(handle, kWordFreeAreaSize, &buffer[kWordFreeAreaSize]);
  if (r == VEK_SUCCESS) {
    Trace(0xC0000, "Writing EEPROM portion of shared flash image.\n");
    r = _VekModuleWriteEepromImage(handle, buffer, words, static_cast<uint8_t>((flags >> 1) & 1),
                                   nullptr);
  }
  _VekGeldaFreeMemory(buffer);
  if (r != VEK_SUCCESS) return Closing(closing, r);
  Progress(progress, 100);
  return VEK_SUCCESS;
}

VekStatus _VekGa20WriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                    uint32_t flags, VekProgressCallback progress) {
  constexpr uint32_t mask = 0x880000;
  Trace(GELDA_TRACE_ENTRY, "Entering _VekGa20WriteFlashImage\n");
  uint32_t flashSize = 0;
  VekStatus r = _VekModuleGetFlashSize(handle, &flashSize);
  if (r != VEK_SUCCESS) {
    Trace(mask, "Flash size cannot be defined\n");
    return r;
  }
  if (image == nullptr || size == 0 || size > flashSize) {
    Trace(mask, "Flash image doesn't fit flash device\n");
    return kBufferTooSmall;
  }
  if ((flags & 0x2) == 0) {
    Trace(kTraceFlash, "MAC address preservation not supported.\n");
    return kNoMacPreserve;
  }
  if ((flags & 0x1) == 0) {
    r = _VekModuleEraseFlashImage(handle);
    if (r != VEK_SUCCESS) {
      Trace(mask, "Flash region cannot be erased\n");
      return r;
    }
  }
  r = _VekFlswWriteFlashData(handle, 0, size, image, progress);
  if (r != VEK_SUCCESS) Trace(mask, "Flash region cannot be written\n");
  return r;
}

VekStatus _VekGa20WriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                  VekProgressCallback progress) {
  return _VekGa20WriteFlashImageEx(handle, image, size, 2, progress);
}

namespace {

// 1 done, 0 timed out, -1 refused or never idle.
int FlswErase(AdapterStructure* adapter) {
  uint8_t ready = 0;
  if (_VekGetFlswFlashOperationDone(adapter, &ready) != VEK_SUCCESS || ready == 0) {
    Trace(kTraceFlash, "Flash not ready!\n");
    return -1;
  }
  if (_VekWriteFlswFlashCommand(adapter, kEraseDevice, 0) != VEK_SUCCESS) {
    Trace(kTraceFlash, "Command not valid!\n");
    return -1;
  }
  ready = 0;
  return _VekGetFlswFlashOperationDone(adapter, &ready) == VEK_SUCCESS && ready != 0 ? 1 : 0;
}

}  // namespace

VekStatus _VekGa20EraseFlashImage(VekAdapterHandle handle) {
  Trace(0x90000, "Entering _VekGa20EraseFlashmage\n");
  bool retry = false;
  if ((Register(handle, kGeldaFwsm) & kGeldaFwsmFirmwareValid) != 0) {
    int done = FlswErase(handle);
    if (done == 1) {
      Trace(kTraceFlash, "Flash erased successfully.\n");
      return VEK_SUCCESS;
    }
    if (done == 0) {
      Trace(kTraceFlash, "Flash erase timed out Retrying.\n");
      retry = true;
    }
  } else {
    Trace(kTraceFlash, "Firmware is corrupted!.\n");
    retry = true;
  }
  if (retry) {
    // A control register that takes no write leaves the erase to the
    // bit-banged road below.
    bool cleared = WriteRegister(handle, kGeldaFlashControl,
                                 Register(handle, kGeldaFlashControl) & ~kGeldaFlashControlBit19) ==
                   VEK_SUCCESS;
    if (!cleared || _VekWriteFlswFlashCommand(handle, kEraseDevice, 0) != VEK_SUCCESS) {
      Trace(kTraceFlash, "Command not valid!\n");
    } else {
      uint8_t ready = 0;
      if (_VekGetFlswFlashOperationDone(handle, &ready) == VEK_SUCCESS && ready != 0) {
        return VEK_SUCCESS;
      }
      Trace(kTraceFlash, "Flash erase timed out.\n");
    }
  }
  Trace(kTraceFlash, "Erase operation failed using FLSW! Trying to erase using Bit-banging\n");
  return _VekSerialEraseFlashImage(handle);
}

/* The write guard. */

bool _VekGa20IsFlashRegionProtected(VekAdapterHandle handle, uint32_t offset, uint32_t bytes) {
  if (offset < kProtectedBelow) return true;
  uint32_t start = 0, size = 0;
  if (_VekGa20GetFlashModuleOffset(handle, kModuleFirmware, &start) != VEK_SUCCESS) {
    Trace(kTraceFlash, "Error reading FLASH module offset");
    return true;
  }
  if (_VekGa20GetFlashModuleSize(handle, kModuleFirmware, &size) != VEK_SUCCESS) {
    Trace(kTraceFlash, "Error reading FLASH module size");
    return true;
  }
  // Inclusive bounds, as traced; an empty module protects nothing.
  uint64_t end = static_cast<uint64_t>(start) + size;
  uint64_t last = static_cast<uint64_t>(offset) + bytes;
  Trace(kTraceFlash, "Protected module Start 0x%x, End 0x%x\n", start,
        static_cast<uint32_t>(end - (size != 0 ? 1 : 0)));
  Trace(kTraceFlash, "Tried to write from 0x%x to 0x%x\n", offset,
        static_cast<uint32_t>(last - (bytes != 0 ? 1 : 0)));
  if (size == 0 || bytes == 0 || last <= start || offset >= end) return false;
  Trace(kTraceFlash, "Tried to write to protected region!\n");
  return true;
}

VekStatus _VekGa20WriteFlashRegionWithProtectionCheck(VekAdapterHandle handle, uint8_t* buffer,
                                                      uint32_t size, uint32_t offset,
                                                      VekProgressCallback progress) {
  if (!VEK_HANDLE_VALID(handle)) return kInvalidHandle;
  if (_VekGa20IsFlashRegionProtected(handle, offset, size)) {
    Trace(kTraceFlash, "ERROR: Trying to write to protected region\n");
    return kProtected;
  }
  return _VekFlswWriteFlashRegion(handle, buffer, size, offset, progress);
}

/* Verification. */

namespace {

bool Skipped(uint32_t byte, uint16_t p1, uint16_t p2) {
  static const uint16_t kSkip[] = {0x00, 0x01, 0x02, 0x10, 0x11, 0x12,
                                   0x30, 0x31, 0x3F, 0x40, 0x41};
  for (uint16_t w : kSkip) {
    if (byte / 2 == w) return true;
  }
  if (!Unusable(p1) && byte >= 2u * p1 && byte < 2u * p1 + 1024) return true;
  if (!Unusable(p2) && byte >= 2u * p2 && byte < 2u * p2 + 6) return true;
  return false;
}

VekStatus Mismatch(uint32_t* failing, uint32_t offset, bool readError, VekStatus status) {
  if (failing != nullptr) *failing = offset;
  Trace(kTraceFlash,
        readError ? "Flash read error at offset 0x%x\n" : "Flash verify error at offset 0x%x\n",
        offset);
  return status;
}

}  // namespace

VekStatus _VekVerifyFlashGa20(VekAdapterHandle handle, uint32_t skip, uint8_t* image, uint32_t size,
                              uint32_t* mismatchOffset, VekProgressCallback progress) {
  (void)skip;
  if (image == nullptr || size == 0) return kFailed;
  uint16_t p1 = 0, p2 = 0;
  if (_VekModuleReadEeprom16(handle, kWordBlock1, &p1) != VEK_SUCCESS) {
    return Mismatch(mismatchOffset, kWordBlock1, true, kVerifyRead);
  }
  if (_VekModuleReadEeprom16(handle, kWordBlock2, &p2) != VEK_SUCCESS) {
    return Mismatch(mismatchOffset, kWordBlock2, true, kVerifyRead);
  }
  uint32_t bankBytes = 0;
  VekStatus r = _VekGa20GetFlashModuleSize(handle, kModuleShadowRam, &bankBytes);
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Error reading flash Shadow Ram module siz\n");
    return r;
  }
  uint16_t flashWord = 0;
  if (_VekModuleReadFlash16(handle, 36, &flashWord) != VEK_SUCCESS) {
    return Mismatch(mismatchOffset, 36, true, kVerifyRead);
  }
  uint32_t flashBank = (flashWord >> 14) == 1 ? 0 : bankBytes;
  uint32_t imageBank = size > 37 && (image[37] >> 6) == 1 ? 0 : bankBytes;
  for (uint32_t i = 0; i < bankBytes; ++i) {
    if (i % 1000 == 0) Progress(progress, static_cast<uint8_t>(uint64_t{i} * 100 / size));
    if (Skipped(i, p1, p2)) continue;
    uint8_t value = 0;
    if (_VekModuleReadFlash8(handle, flashBank + i, &value) != VEK_SUCCESS) {
      return Mismatch(mismatchOffset, flashBank + i, true, kVerifyRead);
    }
    if (imageBank + i >= size || value != image[imageBank + i]) {
      return Mismatch(mismatchOffset, imageBank + i, false, kVerifyRead);
    }
  }
  uint16_t fa = 0, fw = 0;
  if (_VekModuleReadEeprom16(handle, kWordFreeArea, &fa) != VEK_SUCCESS) {
    if (mismatchOffset != nullptr) *mismatchOffset = kWordFreeArea;
    Trace(kTraceFlash, "Eeprom read error at offset 0x%x\n", kWordFreeArea);
    return kVerifyRead;
  }
  if (Unusable(fa)) {
    if (mismatchOffset != nullptr) *mismatchOffset = kWordFreeArea;
    Trace(kTraceFlash, "Shadow RAM FW pointer corrupted!\n");
    return kVerifyRead;
  }
  if (_VekModuleReadEeprom16(handle, kWordFwPointer, &fw) != VEK_SUCCESS) {
    if (mismatchOffset != nullptr) *mismatchOffset = kWordFwPointer;
    Trace(kTraceFlash, "Eeprom read error at offset 0x%x\n", kWordFwPointer);
    return kVerifyRead;
  }
  if (Unusable(fw)) {
    if (mismatchOffset != nullptr) *mismatchOffset = kWordFwPointer;
    Trace(kTraceFlash, "Shadow RAM FW pointer corrupted!\n");
    return kVerifyRead;
  }
  if (Decode(fa) == kOptionRomOffset || Decode(fw) == kOptionRomOffset) {
    Trace(kTraceFlash, "Option ROM not present in Flash ");
  } else {
    uint32_t flashRom = 0, imageRom = 0;
    r = _VekGa20GetFlashModuleSize(handle, kModuleOptionRom, &flashRom);
    if (r != VEK_SUCCESS) return r;
    r = _VekGa20GetFlashModuleSizeFromBuffer(handle, kModuleOptionRom, image, size, &imageRom);
    if (r != VEK_SUCCESS) return r;
    if (flashRom != imageRom) {
      if (mismatchOffset != nullptr) *mismatchOffset = kOptionRomOffset;
      Trace(kTraceFlash, "Option ROM in file has different size than Option ROM in NVM!\n");
      return kFailed;
    }
    for (uint32_t i = 0; i < flashRom; ++i) {
      uint32_t at = kOptionRomOffset + i;
      uint8_t value = 0;
      if (_VekModuleReadFlash8(handle, at, &value) != VEK_SUCCESS) {
        return Mismatch(mismatchOffset, at, true, kVerifyRead);
      }
      if (at >= size || value != image[at]) return Mismatch(mismatchOffset, at, false, kFailed);
    }
  }
  uint16_t imageFwWord = 0;
  if (!ImageWord(image, size, kWordFwPointer, &imageFwWord)) return kBufferTooSmall;
  uint32_t imageFw = Decode(imageFwWord);
  uint32_t flashFw = Decode(fa);
  uint32_t fwBytes = 0;
  r = _VekGa20GetFlashModuleSize(handle, kModuleFirmware, &fwBytes);
  if (r != VEK_SUCCESS) {
    Trace(kTraceFlash, "Error reading FLASH FW module size");
    return r;
  }
  for (uint32_t i = 0; i < fwBytes; ++i) {
    uint8_t value = 0;
    if (_VekModuleReadFlash8(handle, flashFw + i, &value) != VEK_SUCCESS) {
      return Mismatch(mismatchOffset, flashFw + i, true, kVerifyRead);
    }
    if (imageFw + i >= size || value != image[imageFw + i]) {
      return Mismatch(mismatchOffset, imageFw + i, false, kFailed);
    }
  }
  Progress(progress, 100);
  return VEK_SUCCESS;
}

VekStatus _VekVerifyNvmGa20(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                            uint32_t* failingModule, uint32_t* mismatchOffset,
                            VekProgressCallback progress) {
  (void)failingModule;
  return _VekVerifyFlashGa20(handle, 0, image, size, mismatchOffset, progress);
}

/* The image checksum and the MAC address. */

VekStatus _VekGeldaUpdateChecksumInImage(uint8_t* image) {
  if (image == nullptr) return kFailed;
  uint16_t sum = 0;
  for (uint32_t w = 0; w < 0x3F; ++w) {
    sum = static_cast<uint16_t>(sum + (image[2 * w] | image[2 * w + 1] << 8));
  }
  uint16_t checksum = static_cast<uint16_t>(0xBABA - sum);
  image[126] = static_cast<uint8_t>(checksum);
  image[127] = static_cast<uint8_t>(checksum >> 8);
  return VEK_SUCCESS;
}

VekStatus _VekGa20ProtectMacAddress(VekAdapterHandle handle, uint8_t* address, uint8_t copy) {
  uint8_t mac[6] = {};
  VekStatus r = _VekModuleReadMacAddressFromEeprom(handle, 0, mac);
  if (r != VEK_SUCCESS) {
    Trace(0x880000, "MAC Address cannot be saved\n");
    return r;
  }
  static const uint8_t kZero[6] = {};
  static const uint8_t kOnes[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (copy != 0 && address != nullptr && memcmp(mac, kZero, 6) != 0 && memcmp(mac, kOnes, 6) != 0) {
    memcpy(address, mac, 6);
  }
  return r;
}
