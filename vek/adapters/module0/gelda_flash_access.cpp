// Module 0's pieces of the flash roads: the write-enable field, the begin
// and end hooks of the bit-banged interface, the I/O-BAR flash window, the
// chipset family's accessors and erases through its flash controller, the
// whole-flash erase of the flash access register and the flash of member
// 31, whose first 8 KiB belong to the NVM.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kGrantPolls = 10000;
constexpr uint32_t kErasePolls = 100000;
constexpr uint32_t kIoFlashOffset = 0x80000;
constexpr uint32_t kNvmFlashBytes = 0x2000;  // member 31: the NVM's part of the flash
constexpr uint32_t k4KiB = 0x1000;

uint32_t Register(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus WriteRegister(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

uint32_t FlaOffset(AdapterStructure* adapter) {
  return adapter->MacType == 68 ? kGeldaFlaGa20 : kGeldaFla;
}

void LinesAtRest(AdapterStructure* adapter) {
  _VekSerialFlashSetCS(adapter, 1);
  _VekSerialFlashSetSI(adapter, 0);
  _VekSerialFlashLowerClock(adapter);
}

VekStatus SetWriteField(AdapterStructure* adapter, uint32_t field) {
  return WriteRegister(adapter, kGeldaEecd,
                       (Register(adapter, kGeldaEecd) & ~kGeldaEecdWriteField) | field);
}

}  // namespace

VekStatus _VekGeldaEnableFlashWrites(VekAdapterHandle handle) {
  return SetWriteField(handle, kGeldaEecdWritesEnabled);
}

VekStatus _VekGeldaDisableFlashWrites(VekAdapterHandle handle) {
  return SetWriteField(handle, kGeldaEecdWritesDisabled);
}

/* ------------------------------------------------------------------------ */
/* Bit-bang hooks                                                           */
/* ------------------------------------------------------------------------ */

// A grant that never comes ends the transaction before it starts: the
// request is withdrawn and the engine is told, so that it does not clock a
// command into lines it does not own.
VekStatus _VekGeldaSerialFlashEnableBitInterface(VekAdapterHandle handle) {
  if (handle->MacType == 7) {
    LinesAtRest(handle);
    uint32_t ctrl = Register(handle, kGeldaCtrl);
    uint32_t ext = Register(handle, kGeldaCtrlExt);
    GELDA_RETURN_ON_FAILURE(WriteRegister(handle, kGeldaCtrl, (ctrl & ~(1u << 22)) | (1u << 23)));
    GELDA_RETURN_ON_FAILURE(WriteRegister(handle, kGeldaCtrlExt, ext | (1u << 10) | (1u << 11)));
    return WriteRegister(handle, kGeldaCtrlExt, Register(handle, kGeldaCtrlExt) | (1u << 4));
  }
  GeldaHw* hw = _VekGeldaHw(handle);
  // The identification already waited in vain for these lines.
  if (hw->flash_identify_depth != 0 && hw->flash_grant_refused) return VEK_TIMEOUT_ERROR;
  uint32_t fla = FlaOffset(handle);
  GELDA_RETURN_ON_FAILURE(WriteRegister(handle, fla, Register(handle, fla) | kGeldaFlaRequest));
  bool granted = false;
  bool gone = false;
  for (uint32_t i = 0; i < kGrantPolls; ++i) {
    uint32_t value = Register(handle, fla);
    if (value != 0xFFFFFFFFu && (value & kGeldaFlaGrant) != 0) {  // all ones grants nothing
      granted = true;
      break;
    }
    if (value == 0xFFFFFFFFu) {
      gone = true;  // nor will a device that is gone
      break;
    }
    VekDelayMicroseconds(100);
  }
  if (!granted && !gone) hw->flash_grant_refused = true;
  if (!granted) {
    // Teardown of the request: the time-out is the answer.
    (void)WriteRegister(handle, fla, Register(handle, fla) & ~kGeldaFlaRequest);
    return VEK_TIMEOUT_ERROR;
  }
  LinesAtRest(handle);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSerialFlashDisableBitInterface(VekAdapterHandle handle) {
  if (handle->MacType == 7) {
    LinesAtRest(handle);
    // The lines are all given back; the first failure is the result.
    VekStatus status =
        WriteRegister(handle, kGeldaCtrlExt, Register(handle, kGeldaCtrlExt) & ~(1u << 4));
    _VekKeepFirstFailure(
        &status, WriteRegister(handle, kGeldaCtrl, Register(handle, kGeldaCtrl) & ~(1u << 23)));
    _VekKeepFirstFailure(
        &status, WriteRegister(handle, kGeldaCtrlExt,
                               Register(handle, kGeldaCtrlExt) & ~((1u << 10) | (1u << 11))));
    return status;
  }
  uint32_t fla = FlaOffset(handle);
  return WriteRegister(handle, fla, Register(handle, fla) & ~kGeldaFlaRequest);
}

/* ------------------------------------------------------------------------ */
/* The I/O-BAR flash window                                                 */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus IoAddress(AdapterStructure* adapter, uint32_t offset) {
  GELDA_RETURN_ON_FAILURE(_VekGeldaMapAndIdFlash(adapter));
  VekWritePort32(adapter->IoBase, offset + kIoFlashOffset);
  return VEK_SUCCESS;
}

uint16_t DataPort(AdapterStructure* adapter, uint32_t extra) {
  return static_cast<uint16_t>(adapter->IoBase + 4 + extra);
}

}  // namespace

VekStatus _VekGeldaReadFlashIo8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  GELDA_RETURN_ON_FAILURE(IoAddress(handle, offset));
  *value = VekReadPort8(DataPort(handle, offset & 3));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaReadFlashIo16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  GELDA_RETURN_ON_FAILURE(IoAddress(handle, offset));
  *value = VekReadPort16(DataPort(handle, offset & 1));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaReadFlashIo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  GELDA_RETURN_ON_FAILURE(IoAddress(handle, offset));
  *value = VekReadPort32(DataPort(handle, 0));
  return VEK_SUCCESS;
}

VekStatus _VekGeldaWriteFlashIo8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GELDA_RETURN_ON_FAILURE(IoAddress(handle, offset));
  VekWritePort8(DataPort(handle, offset & 3), value);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaWriteFlashIo16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GELDA_RETURN_ON_FAILURE(IoAddress(handle, offset));
  VekWritePort16(DataPort(handle, offset & 1), value);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaWriteFlashIo32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GELDA_RETURN_ON_FAILURE(IoAddress(handle, offset));
  VekWritePort32(DataPort(handle, 0), value);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* The chipset flash controller                                             */
/* ------------------------------------------------------------------------ */

VekStatus _VekTesk8ReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  int result = gelda_read_flash_byte_tesk8lan(_VekGeldaHw(handle), offset, value);
  return result == GELDA_SUCCESS ? VEK_SUCCESS : VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekTesk8ReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  int result = gelda_read_flash_word_tesk8lan(_VekGeldaHw(handle), offset / 2, value);
  return result == GELDA_SUCCESS ? VEK_SUCCESS : VEK_FLASH_READ_FAILED;
}

VekStatus _VekTesk8ReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  GeldaHw* hw = _VekGeldaHw(handle);
  // Two word cycles; a dword is only as good as both of them.
  uint16_t low = 0;
  uint16_t high = 0;
  if (gelda_read_flash_word_tesk8lan(hw, offset / 2, &low) != GELDA_SUCCESS ||
      gelda_read_flash_word_tesk8lan(hw, (offset + 2) / 2, &high) != GELDA_SUCCESS) {
    return VEK_FLASH_WRITE_FAILED;
  }
  *value = static_cast<uint32_t>(high) << 16 | low;
  return VEK_SUCCESS;
}

VekStatus _VekTesk8WriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  int result = gelda_write_flash_byte_tesk8lan(_VekGeldaHw(handle), offset, value);
  return result == GELDA_SUCCESS ? VEK_SUCCESS : VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekTesk8WriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  int result = gelda_write_flash_word_tesk8lan(_VekGeldaHw(handle), offset / 2, value);
  return result == GELDA_SUCCESS ? VEK_SUCCESS : VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekTesk8WriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  GeldaHw* hw = _VekGeldaHw(handle);
  // The high half follows only a low half that was written.
  if (gelda_write_flash_word_tesk8lan(hw, offset / 2, static_cast<uint16_t>(value)) !=
          GELDA_SUCCESS ||
      gelda_write_flash_word_tesk8lan(hw, (offset + 2) / 2, static_cast<uint16_t>(value >> 16)) !=
          GELDA_SUCCESS) {
    return VEK_FLASH_WRITE_FAILED;
  }
  return VEK_SUCCESS;
}

namespace {

// Both NVM banks are erased whatever happens to the first; an erase the
// controller refused is reported, as the register-set erase reports its own.
VekStatus EraseBothBanks(AdapterStructure* adapter) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  int bank0 = gelda_erase_flash_bank_tesk8lan(hw, 0);
  int bank1 = gelda_erase_flash_bank_tesk8lan(hw, 1);
  return bank0 == GELDA_SUCCESS && bank1 == GELDA_SUCCESS ? VEK_SUCCESS : VEK_FLASH_WRITE_FAILED;
}

}  // namespace

VekStatus _VekTesk8EraseFlashImage(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  GELDA_RETURN_ON_FAILURE(_VekGeldaMapAndIdFlash(handle));
  return EraseBothBanks(handle);
}

// The controller erases NVM banks only: any region inside the flash takes
// both banks with it.
VekStatus _VekTesk8EraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  GELDA_RETURN_ON_FAILURE(_VekGeldaMapAndIdFlash(handle));
  uint64_t start = offset & ~(k4KiB - 1);
  uint64_t length = (static_cast<uint64_t>(size) + k4KiB - 1) & ~static_cast<uint64_t>(k4KiB - 1);
  if (start + length > handle->Flash.FlashSize) return VEK_INVALID_PARAMETER;
  return EraseBothBanks(handle);
}

/* ------------------------------------------------------------------------ */
/* Whole-flash erases and member 31's NVM-keeping image                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekGeldaRegisterSetEraseFlashImage(VekAdapterHandle handle) {
  uint32_t eecd = Register(handle, kGeldaEecd);
  GELDA_RETURN_ON_FAILURE(WriteRegister(handle, kGeldaEecd, eecd & ~kGeldaEecdWriteField));
  uint32_t fla = FlaOffset(handle);
  VekStatus status = WriteRegister(handle, fla, kGeldaFlaEraseAll);
  bool done = false;
  for (uint32_t i = 0; i < kErasePolls && status == VEK_SUCCESS; ++i) {
    if ((Register(handle, fla) & kGeldaFlaBusy) == 0) {
      done = true;
      break;
    }
    VekDelayMilliseconds(1);
  }
  // The write field goes back whatever the erase did; the first failure is the result.
  _VekKeepFirstFailure(&status, WriteRegister(handle, kGeldaEecd, eecd));
  if (status != VEK_SUCCESS) return status;
  if (!done) {
    VekMaskedDebugPrint(GELDA_TRACE_FLASH,
                        "FLA bit indicates flash is busy and is not clearing. Erase did not "
                        "succeed.\n");
    return VEK_FLASH_WRITE_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaGa44EraseFlashImage(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  GELDA_RETURN_ON_FAILURE(_VekGeldaMapAndIdFlash(handle));
  uint32_t eecd = Register(handle, kGeldaEecd);
  uint16_t id = handle->Flash.FlashId;
  if (id == VEK_MAKER_PCI_VENDOR_ID || (eecd & kGeldaEecdFlashNotShared) == 0) {
    return VEK_FLASH_WRITE_FAILED;
  }
  if (id == 0x9D86 || id == 0xBF86 || id == 0x1F86) {
    GELDA_RETURN_ON_FAILURE(
        WriteRegister(handle, kGeldaEecd, Register(handle, kGeldaEecd) & ~kGeldaEecdWriteField));
    GELDA_RETURN_ON_FAILURE(
        WriteRegister(handle, kGeldaFla, Register(handle, kGeldaFla) | kGeldaFlaEraseAll));
    VekDelayMilliseconds(3000);
    GELDA_RETURN_ON_FAILURE(_VekGeldaDisableFlashWrites(handle));
    // The erase is not watched; a device that went away during it did not erase.
    return _VekGeldaCheckRegistersAnswer(handle) == VEK_SUCCESS ? VEK_SUCCESS
                                                                : VEK_FLASH_WRITE_FAILED;
  }
  return _VekSerialEraseFlashImage(handle);
}

VekStatus _VekGeldaGa45WriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       VekProgressCallback progress) {
  if (image == nullptr || static_cast<uint64_t>(handle->Flash.ChipSize) <
                              static_cast<uint64_t>(size) + kNvmFlashBytes) {
    return VEK_FLASH_BAD_IMAGE;
  }
  uint8_t* buffer = static_cast<uint8_t*>(_VekGeldaAllocateMemory(size + kNvmFlashBytes));
  if (buffer == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  // The NVM's 8 KiB go back as they were read: a byte that could not be read
  // would be written back as whatever the buffer held, so nothing is written.
  for (uint32_t i = 0; i < kNvmFlashBytes; ++i) {
    if (_VekModuleReadFlash8(handle, i, &buffer[i]) != VEK_SUCCESS) {
      _VekGeldaFreeMemory(buffer);
      return VEK_FLASH_READ_FAILED;
    }
  }
  memcpy(buffer + kNvmFlashBytes, image, size);
  // Not read back here: the library's image writer reads every byte of the
  // range back on each of its roads (the window writer and the parallel
  // writers byte by byte, the bit-banged writer in one pass after), the
  // NVM's 8 KiB included, and fails with VEK_FLASH_WRITE_FAILED.
  VekStatus status = VekGenericWriteFlashImage(handle, buffer, size + kNvmFlashBytes, progress);
  _VekGeldaFreeMemory(buffer);
  return status;
}

VekStatus _VekGeldaGa45EraseFlashImage(VekAdapterHandle handle) {
  FlashInfo info = {};
  GELDA_RETURN_ON_FAILURE(_VekModuleGetFlashInfoStructure(handle, &info));
  if (info.FlashSize <= kNvmFlashBytes) return VEK_FLASH_DOES_NOT_EXIST;
  return VekEraseFlashSectorRange(handle, kNvmFlashBytes, info.FlashSize - kNvmFlashBytes);
}

VekStatus _VekGeldaGetFlashVerifyStartOffset(VekAdapterHandle handle, uint32_t* offset) {
  if (handle->MacType == 31 && offset != nullptr) *offset += kNvmFlashBytes;
  return VEK_SUCCESS;
}
