// The per-adapter functions of the record itself: DMA memory, interrupts,
// the in-use mark, the flash identity kept in FlashInfo and the requests
// that guard it, resets with their delay and callback, the LED blink
// fallback, the control-queue test and the ULT record.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/helper_driver.h"

namespace {

// Chip id of the one part whose shared image and modules are written by
// other means.
const uint16_t kUnsupportedSharedFlashId = 0x0120;
// A region of that part may be erased only below this size.
const uint64_t kUnsupportedFlashEraseLimit = 0x20000;

bool ModuleIdAccepted(uint32_t moduleId) {
  return moduleId <= VEK_NVM_MODULE_LAST || moduleId == VEK_NVM_MODULE_EXTRA;
}

void SleepResetDelay(AdapterStructure* adapter) {
  if (adapter->ResetDelayMs != 0) VekDelayMilliseconds(adapter->ResetDelayMs);
}

}  // namespace

VekStatus _VekModuleGetUltData(VekAdapterHandle handle, void* record) {
  if (!VEK_HANDLE_VALID(handle) || record == nullptr) return VEK_INVALID_PARAMETER;
  memset(record, 0, 5 * sizeof(uint64_t));
  if (handle->Functions.GetUltData == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.GetUltData(handle, record);
}

/* ------------------------------------------------------------------------ */
/* DMA memory and interrupts                                                */
/* ------------------------------------------------------------------------ */

void* _VekAllocateDeviceDmaMemory(VekAdapterHandle handle, uint32_t size, uint32_t alignment,
                                  uint64_t* physicalAddress, const char* file, int line) {
  static int lastLine = -1;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr) return nullptr;
  if (line != lastLine) {
    lastLine = line;
    VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP,
                        "Device DMA memory allocation called from file %s line %d\n", file, line);
  }
  uint64_t local = 0;
  if (physicalAddress == nullptr) physicalAddress = &local;
  void* address = _VekAllocateMemoryNonPagedOs(adapter, size, alignment, physicalAddress);
  if (address == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP, "Allocation failed\n");
  } else {
    VekMaskedDebugPrint(
        VEK_DEBUG_DRIVER_MMAP, "Physical: 0x%08x'%08x, Virtual: 0x%p, bytes: %d, Alignment: %d\n",
        static_cast<uint32_t>(*physicalAddress >> 32), static_cast<uint32_t>(*physicalAddress),
        address, static_cast<int>(size), static_cast<int>(alignment));
  }
  return address;
}

void _VekFreeDeviceDmaMemory(VekAdapterHandle handle, void* virtualAddress, const char* file,
                             int line) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr || virtualAddress == nullptr) return;
  VekMaskedDebugPrint(VEK_DEBUG_DRIVER_MMAP, "File %s, Line %d, Freeing virtual address %p\n", file,
                      line, virtualAddress);
  _VekFreeMemoryNonPagedOs(adapter, virtualAddress);
}

VekStatus _VekModuleInitializeInterrupts(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  return _VekInitializeInterruptsOs(handle);
}

VekStatus _VekModuleUninitializeInterrupts(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  return _VekUninitializeInterruptsOs(handle);
}

bool _VekModuleHasInterruptOccurred(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return false;
  return _VekHasInterruptOccurredOs(handle);
}

VekStatus _VekModuleMarkAdapterNotInUse(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) {
    VekDebugPrint("Invalid Adapter Handle - Couldnt mark adapter\n");
    return VEK_INVALID_ADAPTER_HANDLE;
  }
  // Without the helper driver the answer is no, so the mark stays.
  uint8_t mark = 0;
  uint8_t* markField = handle->OsContext != nullptr ? &handle->OsContext->InUseMark : &mark;
  if (_VekMarkAdapterInUse(markField, handle->Location, 0) != 0) return VEK_SUCCESS;
  return VEK_ADAPTER_ALREADY_IN_USE;
}

/* ------------------------------------------------------------------------ */
/* Flash identity                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekModuleGetFlashChipId(VekAdapterHandle handle, uint16_t* chipId) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (chipId == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashChipId != nullptr) {
    VekStatus status = handle->Functions.GetFlashChipId(handle, chipId);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  *chipId = handle->Flash.FlashId;
  return _VekLookupFlashChipIdAndStatus(*chipId, nullptr);
}

VekStatus _VekModuleGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (info == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashInfoStructure != nullptr) {
    VekStatus status = handle->Functions.GetFlashInfoStructure(handle, info);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  if (_VekLookupFlashChipIdAndStatus(handle->Flash.FlashId, nullptr) == VEK_FLASH_DOES_NOT_EXIST) {
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  *info = handle->Flash;
  return VEK_SUCCESS;
}

VekStatus _VekModuleGetFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.GetFlashSize != nullptr) {
    VekStatus status = handle->Functions.GetFlashSize(handle, size);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  *size = handle->Flash.FlashSize;
  return _VekLookupFlashChipIdAndStatus(handle->Flash.FlashId, nullptr);
}

VekStatus _VekModuleGetFlashChipSize(VekAdapterHandle handle, uint32_t* size) {
  // A stale handle reads as success with nothing written, as callers of old
  // expect.
  if (!VEK_HANDLE_VALID(handle)) return VEK_SUCCESS;
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  *size = handle->Flash.ChipSize;
  return _VekLookupFlashChipIdAndStatus(handle->Flash.FlashId, nullptr);
}

VekStatus _VekModuleWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                            uint32_t flags, VekProgressCallback progress) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  FlashInfo info = {};
  VekStatus status = VekGetFlashInfoStructure(handle, &info);
  if (status != VEK_SUCCESS) return status;
  if (info.FlashId == kUnsupportedSharedFlashId) return VEK_FLASH_CHIP_NOT_SUPPORTED;
  // No image, nothing written: that is no success to report.
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.WriteSharedFlashImageEx == nullptr) return VEK_NOT_IMPLEMENTED;
  status = handle->Functions.WriteSharedFlashImageEx(handle, image, size, flags, progress);
  if (status == VEK_SUCCESS && progress != nullptr) progress(100);
  return status;
}

VekStatus _VekModuleWriteSharedFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                          VekProgressCallback progress) {
  return VekWriteSharedFlashImageEx(handle, image, size, 0, progress);
}

VekStatus _VekModuleUpdateFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint8_t* buffer,
                                      uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  FlashInfo info = {};
  VekStatus status = VekGetFlashInfoStructure(handle, &info);
  if (status != VEK_SUCCESS) return status;
  if (info.FlashId == kUnsupportedSharedFlashId) return VEK_FLASH_CHIP_NOT_SUPPORTED;
  if (buffer == nullptr || size == 0 || !ModuleIdAccepted(moduleId)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.UpdateFlashModule == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.UpdateFlashModule(handle, moduleId, 0, buffer, size);
}

VekStatus _VekModuleEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  FlashInfo info = {};
  VekStatus status = VekGetFlashInfoStructure(handle, &info);
  if (status != VEK_SUCCESS) return status;
  if (info.FlashId == kUnsupportedSharedFlashId &&
      static_cast<uint64_t>(offset) + size > kUnsupportedFlashEraseLimit) {
    return VEK_FLASH_BAD_INDEX;
  }
  if (handle->Functions.EraseFlashRegion == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.EraseFlashRegion(handle, offset, size);
}

/* ------------------------------------------------------------------------ */
/* Resets, link reset, LED blink, control queues                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekModuleResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_LINK_SETTINGS, "Entering VekResetLink\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.ResetLink != nullptr) {
    status = handle->Functions.ResetLink(handle, settings, state);
  }
  if (handle->ResetDelayMs != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                        "Delaying %d milliseconds requested by VekSetResetDelay\n",
                        static_cast<int>(handle->ResetDelayMs));
    VekDelayMilliseconds(handle->ResetDelayMs);
  }
  return status;
}

VekStatus _VekModuleResetPhy(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DESC_SETUP, "Entering VekResetPhy\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.ResetPhy == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = handle->Functions.ResetPhy(handle);
  if (status == VEK_SUCCESS) {
    SleepResetDelay(handle);
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DESC_SETUP, "VekResetPhy completed\n");
  }
  return status;
}

namespace {

// Both resets: the operation, the reset callback after a success, then the
// reset delay whatever happened.
template <class Operation>
VekStatus RunReset(VekAdapterHandle handle, const char* name, Operation operation) {
  const uint32_t mask = VEK_DEBUG_ENTRY | VEK_DEBUG_DESC_SETUP;
  VekMaskedDebugPrint(mask, "Entering %s\n", name);
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = operation();
  const AdapterEventCallback& reset = handle->EventCallbacks[VEK_EVENT_RESET];
  if (status == VEK_SUCCESS && reset.Callback != nullptr) {
    VekMaskedDebugPrint(mask, "Calling user-registered reset event callback.\n");
    reset.Callback(reset.Context);
  }
  SleepResetDelay(handle);
  VekMaskedDebugPrint(mask, "%s completed\n", name);
  return status;
}

}  // namespace

VekStatus _VekModuleResetAdapter(VekAdapterHandle handle) {
  return RunReset(handle, "VekResetAdapter", [handle] {
    if (handle->Functions.ResetAdapter == nullptr) return VEK_NOT_IMPLEMENTED;
    return handle->Functions.ResetAdapter(handle);
  });
}

VekStatus _VekModuleResetAdapterEx(VekAdapterHandle handle, uint32_t resetKind) {
  return RunReset(handle, "VekResetAdapterEx", [handle, resetKind] {
    if (handle->Functions.ResetAdapterEx == nullptr) return VEK_NOT_IMPLEMENTED;
    return handle->Functions.ResetAdapterEx(handle, resetKind);
  });
}

VekStatus _VekModuleBlinkAdapterLed(VekAdapterHandle handle, uint32_t seconds,
                                    uint32_t intervalMs) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.BlinkAdapterLed != nullptr) {
    VekStatus status = handle->Functions.BlinkAdapterLed(handle, seconds, intervalMs);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (seconds != 0 && intervalMs != 0) {
    // Off, on, off, ... one interval each until the time is used up.
    const uint64_t total = static_cast<uint64_t>(seconds) * 1000;
    uint8_t on = 0;
    status = VEK_SUCCESS;
    for (uint64_t elapsed = 0; elapsed < total && status == VEK_SUCCESS; elapsed += intervalMs) {
      status = VekToggleAdapterLed(handle, on);
      VekDelayMilliseconds(intervalMs);
      on ^= 1;
    }
  }
  // The LED ends off, also after a failed toggle; the first failure stands.
  VekStatus off = VekToggleAdapterLed(handle, 0);
  if (status == VEK_NOT_IMPLEMENTED) return status;
  return _VekFirstFailure(status, off);
}

uint8_t _VekModuleIsControlQSupported(VekAdapterHandle handle, uint32_t queueKind) {
  if (!VEK_HANDLE_VALID(handle)) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR, "%s:%d: Adapter handle is invalid: %p\n", __func__,
                        __LINE__, static_cast<void*>(handle));
    return 0;
  }
  if (handle->Functions.IsControlQSupported == nullptr) return 0;
  return handle->Functions.IsControlQSupported(handle, queueKind);
}
