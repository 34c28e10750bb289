// The NIC flash of a family Quarn adapter: where it is, what part it is,
// its mapping, and the byte, word and dword reads and writes on each road
// (the mapped window or the bit-banged part with a blank NVM or a debug
// firmware, the firmware's NVM read otherwise, the OS network driver in
// driverless mode), the erases, the write protection, the EMP byte writer
// and the SPI controller of the chipset-integrated variant qa05.

#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <utility>

#include "vek/adapters/module5/module5.h"
#include "vek/src/linux/library/adapter_attach.h"

namespace {

QuarnHw* Hw(VekAdapterHandle handle) { return QuarnHwOf(_VekHandleToStructurePtr(handle)); }

bool RawFlashAllowed(VekAdapterHandle handle) {
  return _VekQuarnGetFlashProgrammingMode(handle) == 1 || QuarnDebugFirmware(handle);
}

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

VekStatus WaitSpiIdle(VekAdapterHandle handle, uint32_t timeoutMs, uint32_t stepMs) {
  for (uint32_t waited = 0;; waited += stepMs) {
    if ((_VekReadMacReg(handle, QUARN_SPI_CONTROL) & 0x80000000u) == 0) return VEK_SUCCESS;
    if (waited >= timeoutMs) return VEK_RESOURCE_UNAVAILABLE;
    VekDelayMilliseconds(stepMs);
  }
}

// Register writes in order; the first that fails ends them and is the
// result.
VekStatus WriteInOrder(VekAdapterHandle handle,
                       std::initializer_list<std::pair<uint32_t, uint32_t>> writes) {
  for (const auto& [offset, value] : writes) {
    VekStatus status = _VekModuleWriteMacRegister32(handle, offset, value);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Set-up                                                                   */
/* ------------------------------------------------------------------------ */

void _VekQuarnStoreFlashAddress(AdapterStructure* adapter) {
  uint32_t window = _VekReadMacReg(adapter, QUARN_FLASH_WINDOW);
  if (window & 0x8) {
    uint32_t code = (window >> 6) & 7;
    bool high = code == 7 || ((window >> 4) & 3) == 2;
    adapter->Flash.FlashAddress = adapter->RegisterWindowPhysical + (high ? 0x800000 : 0x400000);
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash Physical Address: %08X'%08X",
                        static_cast<uint32_t>(adapter->Flash.FlashAddress >> 32),
                        static_cast<uint32_t>(adapter->Flash.FlashAddress));
  } else {
    adapter->Flash.FlashAddress = 0;
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Flash Physical Address: 00000000'00000000 - we are in Protected Flash "
                        "mode and Flash is not exposed via BAR0/1.");
  }
}

VekStatus _VekQuarnSerialFlashEnableBitInterface(VekAdapterHandle handle) {
  VekStatus status = _VekQuarnRequestSerialFlashAccess(handle);
  if (status != VEK_SUCCESS) return status;
  _VekSerialFlashSetCS(handle, 1);
  _VekSerialFlashSetSI(handle, 0);
  _VekSerialFlashLowerClock(handle);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnSerialFlashDisableBitInterface(VekAdapterHandle handle) {
  return _VekQuarnReleaseSerialFlashAccess(handle);
}

void _VekQuarnSetFlashDetectRegisters(AdapterStructure* adapter) {
  FlashInfo& f = adapter->Flash;
  f.ClockSelectRegister = QUARN_FLASH_ACCESS;
  f.DataRegister = QUARN_FLASH_ACCESS;
  f.ClockMask = QUARN_FLA_SCK;
  f.SelectMask = QUARN_FLA_CS;
  f.DataInMask = QUARN_FLA_SI;
  f.DataOutMask = QUARN_FLA_SO;
  f.DataOutShift = 3;
  f.BeginHook = _VekQuarnSerialFlashEnableBitInterface;
  f.EndHook = _VekQuarnSerialFlashDisableBitInterface;
}

VekStatus _VekQuarnRequestSerialFlashAccess(VekAdapterHandle handle) {
  if (!RawFlashAllowed(handle)) return VEK_RESOURCE_UNAVAILABLE;
  VekStatus status = _VekModuleWriteMacRegister32(
      handle, QUARN_FLASH_ACCESS, _VekReadMacReg(handle, QUARN_FLASH_ACCESS) | QUARN_FLA_REQ);
  if (status != VEK_SUCCESS) return status;
  for (uint32_t poll = 0; poll < 10; ++poll) {
    if (_VekReadMacReg(handle, QUARN_FLASH_ACCESS) & QUARN_FLA_GNT) return VEK_SUCCESS;
    VekDelayMicroseconds(10);
  }
  return VEK_RESOURCE_UNAVAILABLE;
}

VekStatus _VekQuarnReleaseSerialFlashAccess(VekAdapterHandle handle) {
  if (!RawFlashAllowed(handle)) return VEK_RESOURCE_UNAVAILABLE;
  return _VekModuleWriteMacRegister32(handle, QUARN_FLASH_ACCESS,
                                      _VekReadMacReg(handle, QUARN_FLASH_ACCESS) & ~QUARN_FLA_REQ);
}

uint8_t _VekQuarnIsFlashBusy(VekAdapterHandle handle, uint32_t timeoutMs, uint32_t stepMs) {
  if (stepMs == 0) stepMs = 10;
  if (timeoutMs == 0) timeoutMs = 500;
  for (uint32_t waited = 0;; waited += stepMs) {
    bool busy;
    if (handle->MacType > QUARN_MACTYPE_QA01) {
      busy = (_VekReadMacReg(handle, QUARN_SPI_CONTROL) & 0x80000000u) != 0;
    } else {
      const uint32_t bits = QUARN_FLA_BUSY | QUARN_FLA_GNT | QUARN_FLA_REQ;
      busy = (_VekReadMacReg(handle, QUARN_FLASH_ACCESS) & bits) == bits;
    }
    if (!busy) return 0;
    if (waited >= timeoutMs) return 1;
    VekDelayMilliseconds(stepMs);
  }
}

VekStatus _VekQuarnMapAndIdFlash(AdapterStructure* adapter) {
  FlashInfo& f = adapter->Flash;
  if (f.FlashWindow != 0) return VEK_SUCCESS;
  const bool driverless = VekIsDriverlessMode();
  const uint32_t mode = _VekQuarnGetFlashProgrammingMode(adapter);
  if (adapter->MacType == QUARN_MACTYPE_QA04) {
    uint32_t size = 0;
    // The size found is the answer: a search whose last probe missed is
    // still a size, and one that found nothing leaves 0 for the steps below.
    if (driverless) {
      (void)_VekQa05BaseDriverDiscoverFlashSize(adapter, &size);
    } else if (mode == 1) {
      (void)_VekQa05DiscoverFlashSize(adapter, &size);
    }
    f.FlashId = 0xFEFE;
    f.ChipTableId = 0xFEFE;
    f.ChipSize = size;
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "%s: Flash ID: 0x%04X Size: 0x%08X; read using SPI controller.", __func__,
                        f.FlashId, size);
  } else if (mode == 1) {
    // Set-up carries on with the chip size found (0 for a part not
    // identified, which the window size replaces below).
    (void)_VekSerialGetFlashInformation(adapter);
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "%s: Flash ID: 0x%04X Size: 0x%08X; read using the serial interface.",
                        __func__, f.FlashId, f.ChipSize);
  } else {
    uint32_t raw = _VekReadMacReg(adapter, QUARN_FLASH_ID) & 0xFFFF;
    uint16_t id = static_cast<uint16_t>((raw >> 8) | ((raw & 0xFF) << 8));
    const uint16_t part = id;
    const FlashChipEntry* row = nullptr;
    if (_VekGetFlashChipInformationById(&id, &row) && row != nullptr) {
      // Set-up carries on with what the table gave (a size of 0 is replaced
      // by the window size below).
      (void)_VekSerialPopulateFlashInformation(adapter, row, row->Size);
    }
    f.ChipTableId = part;
    f.FlashId = 0xFEFE;
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "%s: Flash ID: 0x%04X (0x%04X) Size: 0x%08X; read using FLASHID register.",
                        __func__, part, f.FlashId, f.ChipSize);
  }
  f.FlashSize = f.ChipSize;

  uint32_t window = _VekReadMacReg(adapter, QUARN_FLASH_WINDOW);
  uint32_t windowSize = 0x10000u << ((window >> 6) & 7);
  if (f.FlashAddress != 0 && !driverless) {
    if (f.ChipSize == 0 || f.FlashSize > windowSize) {
      if (f.ChipSize == 0) f.ChipSize = windowSize;
      f.FlashSize = windowSize;
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "%s: Physical Flash size is larger than NVM setting or we could not read "
                          "the real Flash size - setting flash size to 0x%08X (Flash BAR size).",
                          __func__, f.FlashSize);
    }
    if (adapter->MacType == QUARN_MACTYPE_QA01 && f.ChipSize < windowSize) {
      uint32_t code = f.ChipSize == 0x200000   ? 5
                      : f.ChipSize == 0x400000 ? 6
                      : f.ChipSize == 0x800000 ? 7
                                               : 0;
      if (code != 0) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                            "%s: Physical Flash size (0x%08X) is smaller than BAR Flash size "
                            "(0x%08X). Align BAR flash size to physical flash size to avoid MMIO "
                            "flash access issues.",
                            __func__, f.ChipSize, windowSize);
        VekStatus shrunk = _VekModuleWriteMacRegister32(adapter, QUARN_FLASH_WINDOW,
                                                        (window & ~0x1C0u) | (code << 6));
        if (shrunk != VEK_SUCCESS) return shrunk;
        _VekQuarnStoreFlashAddress(adapter);
        f.FlashSize = f.ChipSize;
      } else {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: Incorrect flash size.", __func__);
      }
    }
    uint32_t length = f.FlashSize;
    VekStatus status = VekMmapAddress(&f.FlashWindow, f.FlashAddress, &length);
    if (status == VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: Flash was mapped.", __func__);
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: Error: Flash mapping failed.", __func__);
      f.FlashWindow = 0;
    }
    return status;
  }
  if (!driverless) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "%s: Flash was not mapped, as it is not exposed on BAR0/1.", __func__);
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                      "%s: Flash was not mapped, due to Tull driverless mode. Flash will be "
                      "accessed via OS driver.",
                      __func__);
  f.FlashSize = windowSize;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Getters                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnGetFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  const FlashInfo& f = handle->Flash;
  if ((f.FlashAddress != 0 && f.FlashWindow != 0) || VekIsDriverlessMode()) {
    *size = f.FlashSize;
    return VEK_SUCCESS;
  }
  return VEK_FLASH_DOES_NOT_EXIST;
}

VekStatus _VekQuarnGetFlashChipId(VekAdapterHandle handle, uint16_t* chipId) {
  if (chipId == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Flash.FlashWindow == 0 && !VekIsDriverlessMode()) return VEK_FLASH_NOT_MAPPED;
  *chipId = handle->Flash.FlashId;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info) {
  if (info == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Flash.FlashWindow == 0 && !VekIsDriverlessMode()) return VEK_FLASH_NOT_MAPPED;
  *info = handle->Flash;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetFlashAddress(VekAdapterHandle handle, uint64_t* mapped, uint64_t* physical) {
  if (mapped == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Flash.FlashWindow == 0 || handle->Flash.FlashAddress == 0) {
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  *mapped = handle->Flash.FlashWindow;
  if (physical != nullptr) *physical = handle->Flash.FlashAddress;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Reads and writes                                                         */
/* ------------------------------------------------------------------------ */

// width 0: 8 bits, 1: 16, 2: 32.
VekStatus _VekQuarnReadFlash(VekAdapterHandle handle, uint32_t address, uint32_t* value,
                             uint32_t width) {
  if (value == nullptr || width > 2) return VEK_INVALID_PARAMETER;
  *value = 0;
  if (handle->Flash.FlashWindow != 0) {
    if (_VekQuarnIsFlashBusy(handle, 0, 0)) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "FLASH mem-mapped read failed - it seems the FLASH is busy.");
      return VEK_FLASH_READ_FAILED;
    }
    if (width == 0) {
      uint8_t v = 0;
      VekStatus status = VekMemReadFlash8(handle, address, &v);
      *value = v;
      return status;
    }
    if (width == 1) {
      uint16_t v = 0;
      VekStatus status = VekMemReadFlash16(handle, address, &v);
      *value = v;
      return status;
    }
    return VekMemReadFlash32(handle, address, value);
  }
  if (_VekQuarnGetFlashProgrammingMode(handle) != 1) {
    if (handle->Flash.ReadOwnershipHeld) return VEK_FLASH_READ_FAILED;
    VekStatus status = _VekModuleAcquireFlashOwnership(handle, 0);
    if (status != VEK_SUCCESS) return status;
    uint8_t bytes[4] = {};
    QuarnStatus read = quarn_aq_read_nvm(Hw(handle), 0, address, static_cast<uint16_t>(1u << width),
                                         bytes, true, nullptr);
    const VekStatus released = _VekModuleReleaseFlashOwnership(handle);
    if (read == QUARN_ERR_AQ_CRITICAL) return VEK_AQ_CRITICAL_ERROR;
    if (read != QUARN_SUCCESS) return VEK_FLASH_READ_FAILED;
    *value = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
    return released;
  }
  if (_VekQuarnRequestSerialFlashAccess(handle) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "FLASH bit banging read failed - FLASH access was not granted.");
    return VEK_FLASH_READ_FAILED;
  }
  VekStatus status;
  if (width == 0) {
    uint8_t v = 0;
    status = VekSerialReadFlash8(handle, address, &v);
    *value = v;
  } else if (width == 1) {
    uint16_t v = 0;
    status = VekSerialReadFlash16(handle, address, &v);
    *value = v;
  } else {
    status = VekSerialReadFlash32(handle, address, value);
  }
  return status;
}

VekStatus _VekQuarnReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  return _VekQuarnReadFlash(handle, offset, value, 2);
}

VekStatus _VekQuarnReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t wide = 0;
  VekStatus status = _VekQuarnReadFlash(handle, offset, &wide, 1);
  *value = static_cast<uint16_t>(wide);
  return status;
}

VekStatus _VekQuarnReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t wide = 0;
  VekStatus status = _VekQuarnReadFlash(handle, offset, &wide, 0);
  *value = static_cast<uint8_t>(wide);
  return status;
}

VekStatus _VekQuarnEmpWriteFlash8(VekAdapterHandle handle, uint32_t address, uint8_t value) {
  bool ready = false;
  uint32_t control = 0;
  for (uint32_t poll = 0; poll < 100 && !ready; ++poll) {
    control = _VekReadMacReg(handle, QUARN_EMP_CONTROL);
    ready = (control & 0x48000000u) == 0 && (control & 0x80000000u) != 0;
    if (!ready) VekDelayMicroseconds(5);
  }
  if (!ready) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: ERROR 0x%X - failed to write flash at offset: 0x%X",
                        __func__, VEK_RESOURCE_UNAVAILABLE, address);
    return VEK_RESOURCE_UNAVAILABLE;
  }
  VekStatus written = WriteInOrder(
      handle, {{QUARN_EMP_DATA, value}, {QUARN_EMP_CONTROL, (address & 0xFFFFFF) | 0x05000000u}});
  if (written != VEK_SUCCESS) return written;
  // Done is bit 31 with bits 30 (busy) and 27 (error) clear: a write that
  // ended in error, or a register that reads all ones, is no written byte.
  for (uint32_t poll = 0; poll < 200; ++poll) {
    control = _VekReadMacReg(handle, QUARN_EMP_CONTROL);
    if ((control & 0x80000000u) != 0 && (control & 0x40000000u) == 0) {
      if ((control & 0x08000000u) == 0) return VEK_SUCCESS;
      break;
    }
    VekDelayMicroseconds(20);
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: ERROR 0x%X - failed to write flash at offset: 0x%X",
                      __func__, VEK_FLASH_WRITE_FAILED, address);
  return VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekQuarnUnprotectFlash(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  VekStatus status = adapter->Flash.BeginHook != nullptr ? adapter->Flash.BeginHook(handle) : 0;
  if (status != VEK_SUCCESS) return status;
  uint8_t protection = _VekSerialFlashReadStatusRegister(adapter);
  status = adapter->Flash.EndHook != nullptr ? adapter->Flash.EndHook(handle) : VEK_SUCCESS;
  if (status != VEK_SUCCESS) return status;
  if (protection & 0xBC) {
    status = _VekSerialFlashWriteStatusRegister(handle, 1);
    VekDelayMilliseconds(15);
  }
  return status;
}

// width 0: 8 bits, 1: 16, 2: 32 (the low half first).
VekStatus _VekQuarnWriteFlash(VekAdapterHandle handle, uint32_t address, uint32_t value,
                              uint32_t width) {
  if (!RawFlashAllowed(handle)) return VEK_NOT_IMPLEMENTED;
  if (width > 2) return VEK_INVALID_PARAMETER;
  // A part still protected takes no byte: a protection that cannot be
  // cleared is the write's failure.
  if (width > 0 && handle->MacType == QUARN_MACTYPE_QA01) {
    VekStatus status = _VekQuarnUnprotectFlash(handle);
    if (status != VEK_SUCCESS) return status;
  }
  const bool mapped =
      handle->Flash.FlashWindow != 0 && _VekQuarnGetFlashProgrammingMode(handle) == 1;
  if (mapped && _VekQuarnIsFlashBusy(handle, 0, 0)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "FLASH mem-mapped write failed - it seems the FLASH is busy.");
    return VEK_FLASH_WRITE_FAILED;
  }
  const uint32_t bytes = 1u << width;
  for (uint32_t i = 0; i < bytes; ++i) {
    uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
    VekStatus status;
    if (mapped) {
      status = VekMemWriteFlash8(handle, address + i, byte);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "8 bit FLASH mem-mapped write error on address 0x%x.",
                            address + i);
      }
    } else {
      status = _VekQuarnEmpWriteFlash8(handle, address + i, byte);
    }
    if (status != VEK_SUCCESS) return status;
  }
  // The mapped bytes are plain writes: a device gone from the bus took none.
  if (mapped && !_VekQuarnDeviceAnswers(handle)) return VEK_HARDWARE_FAILURE;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return _VekQuarnWriteFlash(handle, offset, value, 2);
}

VekStatus _VekQuarnWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  return _VekQuarnWriteFlash(handle, offset, value, 1);
}

VekStatus _VekQuarnWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  return _VekQuarnWriteFlash(handle, offset, value, 0);
}

VekStatus _VekQuarnWriteFlashRegionEx(VekAdapterHandle handle, uint8_t* buffer, uint32_t size,
                                      uint32_t offset, uint32_t flags,
                                      VekProgressCallback progress) {
  if (handle->MacType == QUARN_MACTYPE_QA01) {
    VekStatus status = _VekQuarnUnprotectFlash(handle);
    if (status != VEK_SUCCESS) return status;
  }
  return VekGenericWriteFlashRegionEx(handle, buffer, size, offset, flags, progress);
}

VekStatus _VekQuarnWriteFlashRegion(VekAdapterHandle handle, uint8_t* buffer, uint32_t size,
                                    uint32_t offset, VekProgressCallback progress) {
  return _VekQuarnWriteFlashRegionEx(handle, buffer, size, offset, 0, progress);
}

VekStatus _VekQuarnEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size) {
  if (handle->MacType == QUARN_MACTYPE_QA01) {
    VekStatus status = _VekQuarnUnprotectFlash(handle);
    if (status != VEK_SUCCESS) return status;
  }
  return _VekSerialEraseFlashRegion(handle, offset, size);
}

VekStatus _VekQuarnEraseFlashImage(VekAdapterHandle handle) {
  if (_VekQuarnIsFlashBusy(handle, 0, 0)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Flash is busy (or you are in the normal programming mode)and is not "
                        "clearing. Erase did not succeed.");
    return VEK_FLASH_WRITE_FAILED;
  }
  if (handle->MacType == QUARN_MACTYPE_QA01) {
    VekStatus status = _VekQuarnUnprotectFlash(handle);
    if (status != VEK_SUCCESS) return status;
  }
  VekStatus started = _VekModuleWriteMacRegister32(
      handle, QUARN_FLASH_ACCESS,
      _VekReadMacReg(handle, QUARN_FLASH_ACCESS) | QUARN_FLA_DEVICE_ERASE);
  if (started != VEK_SUCCESS) return started;
  for (uint32_t poll = 0; poll < 40000; ++poll) {
    if ((_VekReadMacReg(handle, QUARN_FLASH_ACCESS) & QUARN_FLA_BUSY) == 0) return VEK_SUCCESS;
    VekDelayMilliseconds(10);
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                      "FL_BUSY bit indicates Flash is busy and is not clearing. Erase did not "
                      "succeed.");
  return VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekQuarnReadFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t* size,
                                  VekProgressCallback progress) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  const uint32_t flashSize = handle->Flash.FlashSize;
  if (image == nullptr || *size < flashSize) {
    *size = flashSize;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (handle->Flash.FlashWindow == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "FLASH mem-mapped read failed - it seems the FLASH in not MM.");
    return VEK_FLASH_READ_FAILED;
  }
  if (_VekQuarnIsFlashBusy(handle, 0, 0)) return VEK_FLASH_READ_FAILED;
  if (flashSize == 0) return VEK_INVALID_ADAPTER_HANDLE;
  for (uint32_t offset = 0; offset < flashSize; offset += 4) {
    uint32_t value = 0;
    VekStatus status = _VekModuleReadFlash32(handle, offset, &value);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Read flash failed.", status);
      return status;
    }
    uint32_t n = flashSize - offset < 4 ? flashSize - offset : 4;
    memcpy(image + offset, &value, n);
    if (progress != nullptr && offset % 10000 < 4) {
      progress(static_cast<uint8_t>(static_cast<uint64_t>(offset) * 100 / flashSize));
    }
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Through the OS network driver                                            */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus DriverRead(VekAdapterHandle handle, uint32_t address, uint8_t* bytes, uint32_t count) {
  uint32_t size = handle->Flash.FlashSize;
  if (static_cast<uint64_t>(address) + count > size) return VEK_FLASH_BAD_INDEX;
  // A read never crosses a 4 KB page: the driver's transfers stay in one.
  if (address / QUARN_NVM_PAGE_BYTES != (address + count - 1) / QUARN_NVM_PAGE_BYTES) {
    for (uint32_t i = 0; i < count; ++i) {
      VekStatus status =
          DriverCall([&] { return _VekBaseDriverReadFlash(handle, 0, address + i, bytes + i, 1); });
      if (status != VEK_SUCCESS) return status;
    }
    return VEK_SUCCESS;
  }
  return DriverCall([&] { return _VekBaseDriverReadFlash(handle, 0, address, bytes, count); });
}

}  // namespace

VekStatus _VekQuarnBaseDriverReadFlash32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint8_t b[4] = {};
  VekStatus status = DriverRead(handle, offset, b, 4);
  *value = static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
  return status;
}

VekStatus _VekQuarnBaseDriverReadFlash16(VekAdapterHandle handle, uint32_t offset,
                                         uint16_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint8_t b[2] = {};
  VekStatus status = DriverRead(handle, offset, b, 2);
  *value = static_cast<uint16_t>(b[0] | b[1] << 8);
  return status;
}

VekStatus _VekQuarnBaseDriverReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  return DriverRead(handle, offset, value, 1);
}

VekStatus _VekQuarnBaseDriverReadFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t* size,
                                            VekProgressCallback progress) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  const uint32_t flashSize = handle->Flash.FlashSize;
  if (image == nullptr || *size < flashSize) {
    *size = flashSize;
    return VEK_NOT_ENOUGH_SPACE;
  }
  if (flashSize == 0) return VEK_INVALID_ADAPTER_HANDLE;
  for (uint32_t offset = 0; offset < flashSize; offset += QUARN_NVM_PAGE_BYTES) {
    uint32_t n =
        flashSize - offset < QUARN_NVM_PAGE_BYTES ? flashSize - offset : QUARN_NVM_PAGE_BYTES;
    VekStatus status =
        DriverCall([&] { return _VekBaseDriverReadFlash(handle, 0, offset, image + offset, n); });
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Can not read Flash page %d (offset: %d).",
                          offset / QUARN_NVM_PAGE_BYTES, offset);
      return status;
    }
    if (progress != nullptr)
      progress(static_cast<uint8_t>(static_cast<uint64_t>(offset) * 100 / flashSize));
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBaseDriverGetFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Flash.FlashSize != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash size read from structure.");
    *size = handle->Flash.FlashSize;
    return VEK_SUCCESS;
  }
  for (uint32_t candidate : {0x800000u, 0x400000u, 0x200000u}) {
    uint8_t byte = 0;
    if (DriverCall([&] { return _VekBaseDriverReadFlash(handle, 0, candidate - 1, &byte, 1); }) ==
        VEK_SUCCESS) {
      handle->Flash.FlashSize = candidate;
      *size = candidate;
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Read flash size is %d.", candidate);
      return VEK_SUCCESS;
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error. Flash doesn't exist.");
  *size = 0;
  return VEK_FLASH_DOES_NOT_EXIST;
}

/* ------------------------------------------------------------------------ */
/* The qa05 SPI controller                                                  */
/* ------------------------------------------------------------------------ */

// A transfer moves whole dwords; the caller gets only the bytes it asked
// for. Counts beyond the count register's 8 bits are refused rather than
// cut.
VekStatus _VekQa05ReadFlash(VekAdapterHandle handle, uint32_t address, uint8_t* buffer,
                            uint32_t count) {
  if (buffer == nullptr || count == 0 || count > QUARN_SPI_COUNT_FIELD)
    return VEK_INVALID_PARAMETER;
  if (count > 64 && count % 4 != 0) return VEK_INVALID_PARAMETER;
  if (WaitSpiIdle(handle, 500, 1) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Flash is busy. Read did not succeed.");
    return VEK_RESOURCE_UNAVAILABLE;
  }
  const uint32_t dwords = (count + 3) / 4;
  VekStatus written = WriteInOrder(handle, {{QUARN_SPI_COMMAND, 0x11000},
                                            {QUARN_SPI_ADDRESS, address},
                                            {QUARN_SPI_COUNT, count},
                                            {QUARN_SPI_CONTROL, (dwords << 8) | 0x80000003u}});
  if (written != VEK_SUCCESS) return written;
  if (WaitSpiIdle(handle, 500, 1) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR: Flash is busy. Read flash dword failed (Offset: 0x%X).", address);
    return VEK_FLASH_READ_FAILED;
  }
  uint32_t status = _VekReadMacReg(handle, QUARN_SPI_STATUS);
  if (status & 0x40000000u) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR: Read flash dword failed, expected data size mismatch (Offset: "
                        "0x%X).",
                        address);
    return VEK_FLASH_READ_FAILED;
  }
  if (status & 0x80000000u) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Read flash dword failed (Offset: 0x%X).", address);
    return VEK_FLASH_READ_FAILED;
  }
  for (uint32_t i = 0; i < dwords; ++i) {
    uint32_t value = _VekReadMacReg(handle, QUARN_SPI_READ_DATA);
    uint32_t n = count - 4 * i < 4 ? count - 4 * i : 4;
    memcpy(buffer + 4 * i, &value, n);
  }
  return VEK_SUCCESS;
}

VekStatus _VekQa05WriteFlash(VekAdapterHandle handle, uint32_t address, const uint8_t* data,
                             uint32_t count) {
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Write flash: offset 0x%X, size %dB.", address, count);
  if (data == nullptr || count == 0 || count > QUARN_SPI_COUNT_FIELD) return VEK_INVALID_PARAMETER;
  if (count > 64 && count % 4 != 0) return VEK_INVALID_PARAMETER;
  if (WaitSpiIdle(handle, 500, 1) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Write flash not started - flash is busy.");
    return VEK_RESOURCE_UNAVAILABLE;
  }
  VekStatus written = WriteInOrder(
      handle,
      {{QUARN_SPI_COMMAND, 0x21000}, {QUARN_SPI_ADDRESS, address}, {QUARN_SPI_COUNT, count}});
  for (uint32_t i = 0; i < count && written == VEK_SUCCESS; i += 4) {
    uint32_t value = 0xFFFFFFFFu;
    memcpy(&value, data + i, count - i < 4 ? count - i : 4);
    written = _VekModuleWriteMacRegister32(handle, QUARN_SPI_WRITE_DATA, value);
  }
  if (written == VEK_SUCCESS)
    written = _VekModuleWriteMacRegister32(handle, QUARN_SPI_CONTROL, 0xC0000003u);
  if (written != VEK_SUCCESS) return written;
  if (WaitSpiIdle(handle, 500, 1) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Write flash failed - flash is busy.");
    return VEK_FLASH_READ_FAILED;
  }
  uint32_t status = _VekReadMacReg(handle, QUARN_SPI_STATUS);
  if (status & 0x40000000u) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR: Write flash failed - expected data size mismatch.");
    return VEK_FLASH_READ_FAILED;
  }
  if (status & 0x80000000u) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Write flash failed - error on SPI.");
    return VEK_FLASH_READ_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQa05ReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint8_t b[4] = {};
  VekStatus status = _VekQa05ReadFlash(handle, offset, b, 4);
  *value = static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
  return status;
}

VekStatus _VekQa05ReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  uint32_t wide = 0;
  VekStatus status = _VekQa05ReadFlash32(handle, offset, &wide);
  if (value != nullptr) *value = static_cast<uint16_t>(wide);
  return status;
}

VekStatus _VekQa05ReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  uint32_t wide = 0;
  VekStatus status = _VekQa05ReadFlash32(handle, offset, &wide);
  if (value != nullptr) *value = static_cast<uint8_t>(wide);
  return status;
}

VekStatus _VekQa05WriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  uint8_t b[4];
  memcpy(b, &value, 4);
  return _VekQa05WriteFlash(handle, offset, b, 4);
}

VekStatus _VekQa05EraseFlashSector(VekAdapterHandle handle, uint32_t sector) {
  uint32_t size = 0;
  VekStatus status = _VekModuleGetFlashSize(handle, &size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Get flash size failed.");
    return status;
  }
  const uint64_t address = static_cast<uint64_t>(sector) << 12;
  if (address >= size) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Offset out of flash size.");
    return VEK_INVALID_PARAMETER;
  }
  if (WaitSpiIdle(handle, 500, 10) != VEK_SUCCESS) return VEK_FLASH_ERASE_FAILED;
  VekStatus written = WriteInOrder(handle, {{QUARN_SPI_COMMAND, 0x41000},
                                            {QUARN_SPI_ADDRESS, static_cast<uint32_t>(address)},
                                            {QUARN_SPI_COUNT, 16},
                                            {QUARN_SPI_CONTROL, 0xC0000003u}});
  if (written != VEK_SUCCESS) return written;
  if (WaitSpiIdle(handle, 500, 10) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR: Flash is busy. Erase failed in the middle of operation (Offset: "
                        "0x%X).",
                        static_cast<uint32_t>(address));
    return VEK_FLASH_ERASE_FAILED;
  }
  if (_VekReadMacReg(handle, QUARN_SPI_STATUS) & 0x80000000u) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR: Erase flash sector failed, try one more time"
                        " (Offset: 0x%X).",
                        static_cast<uint32_t>(address));
    return VEK_FLASH_ERASE_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQa05WriteFlashSector(VekAdapterHandle handle, uint32_t sector, const uint8_t* data,
                                   uint32_t length) {
  if (data == nullptr || length < QUARN_NVM_PAGE_BYTES) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: InvalidParameter");
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = _VekQa05EraseFlashSector(handle, sector);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: failed to erase sector: 0x%X", sector);
    return status;
  }
  for (uint32_t i = 0; i < QUARN_NVM_PAGE_BYTES; i += 64) {
    status = _VekQa05WriteFlash(handle, (sector << 12) + i, data + i, 64);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: failed to write sector: 0x%X, byte: 0x%X",
                          sector, i);
      return status;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekQa05EraseFlashImage(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash erase started.");
  const uint32_t sectors = handle->Flash.FlashSize / QUARN_NVM_PAGE_BYTES;
  for (uint32_t s = 0; s < sectors; ++s) {
    VekStatus status = _VekQa05EraseFlashSector(handle, s);
    if (status != VEK_SUCCESS) return status;
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash erase done.");
  return VEK_SUCCESS;
}

namespace {

// A search by halving steps: up after a probe that could be read, down after
// one that could not.
template <class Probe>
uint32_t DiscoverSize(Probe probe, bool* lastOk) {
  uint32_t candidate = 0;
  uint32_t step = 0x400000;
  bool ok = true;
  for (uint32_t i = 0; i < 11; ++i) {
    candidate = ok ? candidate + step : candidate - step;
    ok = probe(candidate);
    step /= 2;
  }
  if (ok) {
    candidate += QUARN_NVM_PAGE_BYTES;
  } else if (candidate == QUARN_NVM_PAGE_BYTES) {
    candidate = 0;
  }
  *lastOk = ok;
  return candidate;
}

}  // namespace

VekStatus _VekQa05DiscoverFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  bool ok = false;
  *size = DiscoverSize(
      [&](uint32_t at) {
        uint32_t v = 0;
        return _VekQa05ReadFlash32(handle, at, &v) == VEK_SUCCESS;
      },
      &ok);
  return VEK_SUCCESS;
}

VekStatus _VekQa05BaseDriverDiscoverFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus last = VEK_SUCCESS;
  bool ok = false;
  *size = DiscoverSize(
      [&](uint32_t at) {
        uint8_t byte = 0;
        last = DriverCall([&] { return _VekBaseDriverReadFlash(handle, 0, at, &byte, 1); });
        return last == VEK_SUCCESS;
      },
      &ok);
  return last;
}

VekStatus _VekQa05GetFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  QuarnAdapterInterface* iface = QuarnInterfaceOf(handle);
  FlashInfo& f = handle->Flash;
  if (QuarnDebugFirmware(handle) && !iface->Qa05FlashSized) {
    uint32_t found = 0;
    if (_VekQa05DiscoverFlashSize(handle, &found) == VEK_SUCCESS && found != 0) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash size updated to: 0x%X (debug mode ON).", found);
      iface->Qa05FlashSized = 1;
      // The old mapping goes in any case; the new one below is checked.
      if (f.FlashWindow != 0) (void)VekUnmapAddress(f.FlashWindow, f.FlashAddress, f.FlashSize);
      f.FlashWindow = 0;
      f.FlashSize = found;
      f.ChipSize = found;
      uint32_t length = found;
      if (f.FlashAddress != 0 &&
          VekMmapAddress(&f.FlashWindow, f.FlashAddress, &length) == VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s: Flash was re-mapped.", __func__);
      }
    }
  }
  *size = f.FlashSize;
  return VEK_SUCCESS;
}
