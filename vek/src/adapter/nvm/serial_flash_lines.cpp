// The lines of a serial flash part wired to MAC register bits: chip select
// and clock in one register, data-in and data-out in another (FlashInfo
// names them). Every step is a read of the register and, for a change, one
// write back of it with only the masked bits changed. Chip select high
// deselects the part; the clock idles low and each edge is followed by 1 us.

#include "vek/src/adapter/nvm/flash_engine.h"

namespace {

// The line functions carry no status: a controller that is gone reads all
// ones, which the busy polls and read-backs above them see, and a register
// that cannot be read is not written back.
uint32_t ReadLines(AdapterStructure* adapter, uint32_t reg) {
  uint32_t value = 0;
  if (VekReadMacRegister32(adapter, reg, &value) != VEK_SUCCESS) value = 0xFFFFFFFFu;
  return value;
}

// 1 sets the bits, 0 clears them, anything else writes the register back.
void SetBits(AdapterStructure* adapter, uint32_t reg, uint32_t mask, uint8_t level) {
  uint32_t value = 0;
  if (VekReadMacRegister32(adapter, reg, &value) != VEK_SUCCESS) return;
  if (level == 1) {
    value |= mask;
  } else if (level == 0) {
    value &= ~mask;
  }
  (void)VekWriteMacRegister32(adapter, reg, value);  // no status on the lines: see ReadLines
}

}  // namespace

void _VekSerialFlashSetCS(AdapterStructure* adapter, uint8_t value) {
  SetBits(adapter, adapter->Flash.ClockSelectRegister, adapter->Flash.SelectMask, value);
}

void _VekSerialFlashSetSI(AdapterStructure* adapter, uint8_t value) {
  SetBits(adapter, adapter->Flash.DataRegister, adapter->Flash.DataInMask, value);
}

void _VekSerialFlashRaiseClock(AdapterStructure* adapter) {
  SetBits(adapter, adapter->Flash.ClockSelectRegister, adapter->Flash.ClockMask, 1);
  VekDelayMicroseconds(1);
}

void _VekSerialFlashLowerClock(AdapterStructure* adapter) {
  SetBits(adapter, adapter->Flash.ClockSelectRegister, adapter->Flash.ClockMask, 0);
  VekDelayMicroseconds(1);
}

uint8_t _VekSerialFlashGetSO(AdapterStructure* adapter) {
  uint32_t value = ReadLines(adapter, adapter->Flash.DataRegister);
  return static_cast<uint8_t>((value & adapter->Flash.DataOutMask) >> adapter->Flash.DataOutShift);
}

void _VekSerialFlashClockOutBit(AdapterStructure* adapter, uint8_t bit) {
  _VekSerialFlashSetSI(adapter, bit);
  _VekSerialFlashRaiseClock(adapter);
  _VekSerialFlashLowerClock(adapter);
}

void _VekSerialFlashClockOutCommand(AdapterStructure* adapter, uint8_t command) {
  for (int bit = 7; bit >= 0; --bit) {
    _VekSerialFlashClockOutBit(adapter, static_cast<uint8_t>(command >> bit & 1));
  }
}

uint8_t _VekSerialFlashClockInBit(AdapterStructure* adapter) {
  _VekSerialFlashRaiseClock(adapter);
  _VekSerialFlashLowerClock(adapter);
  return _VekSerialFlashGetSO(adapter);
}

uint8_t _VekSerialFlashReadByte(AdapterStructure* adapter, bool first) {
  // The part drives the first answer bit after the command's last falling
  // edge already.
  uint8_t value = first ? static_cast<uint8_t>(_VekSerialFlashGetSO(adapter) & 1) : 0;
  for (int bit = first ? 6 : 7; bit >= 0; --bit) {
    value = static_cast<uint8_t>(value << 1 | (_VekSerialFlashClockInBit(adapter) & 1));
  }
  return value;
}

void _VekSerialFlashSendAddress(AdapterStructure* adapter, uint32_t address) {
  _VekSerialFlashClockOutCommand(adapter, static_cast<uint8_t>(address >> 16));
  _VekSerialFlashClockOutCommand(adapter, static_cast<uint8_t>(address >> 8));
  _VekSerialFlashClockOutCommand(adapter, static_cast<uint8_t>(address));
}

VekStatus _VekFlashBegin(AdapterStructure* adapter) {
  if (adapter->Flash.BeginHook == nullptr) return VEK_SUCCESS;
  VekStatus status = adapter->Flash.BeginHook(adapter);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_FLASH_ERROR_TRACE, "Flash lines not granted (0x%08x)\n", status);
  }
  return status;
}

void _VekFlashEnd(AdapterStructure* adapter) {
  // The lines go back as far as they go: the transaction's own result is
  // what its caller answers.
  if (adapter->Flash.EndHook != nullptr) (void)adapter->Flash.EndHook(adapter);
}

void _VekSerialFlashWriteEnable(AdapterStructure* adapter) {
  for (int i = 0; i < 2; ++i) {
    _VekSerialFlashSetCS(adapter, 0);
    _VekSerialFlashClockOutCommand(adapter, VEK_SPI_WRITE_ENABLE);
    _VekSerialFlashSetCS(adapter, 1);
  }
}

void _VekSerialFlashWriteDisable(AdapterStructure* adapter) {
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, VEK_SPI_WRITE_DISABLE);
  _VekSerialFlashSetCS(adapter, 1);
}

uint8_t _VekSerialFlashReadStatusRegister(AdapterStructure* adapter) {
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, VEK_SPI_READ_STATUS);
  uint8_t status = _VekSerialFlashReadByte(adapter, true);
  _VekSerialFlashSetCS(adapter, 1);
  return status;
}

bool _VekSerialFlashWaitIdle(AdapterStructure* adapter, uint32_t count, uint32_t waitUs,
                             uint8_t* last) {
  for (uint32_t i = 0; i < count; ++i) {
    VekDelayMicroseconds(waitUs);
    uint8_t status = _VekSerialFlashReadStatusRegister(adapter);
    if (last != nullptr) *last = status;
    if ((status & VEK_SPI_STATUS_BUSY) == 0) return true;
  }
  return false;
}

VekStatus _VekSerialFlashWriteStatusRegister(VekAdapterHandle handle, uint8_t unprotect) {
  VekMaskedDebugPrint(VEK_FLASH_ID_TRACE,
                      "Entering _VekSerialFlashWriteStatusRegister - writing status register\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = handle;
  VekStatus status = _VekFlashBegin(adapter);
  if (status != VEK_SUCCESS) return status;
  // The auto-address-increment parts take their status write after 0x50.
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, adapter->Flash.Kind == VEK_FLASH_KIND_SST
                                              ? VEK_SPI_ENABLE_WRITE_STATUS
                                              : VEK_SPI_WRITE_ENABLE);
  _VekSerialFlashSetCS(adapter, 1);
  _VekSerialFlashSetCS(adapter, 0);
  _VekSerialFlashClockOutCommand(adapter, VEK_SPI_WRITE_STATUS);
  _VekSerialFlashClockOutCommand(adapter, unprotect == 1 ? 0x02 : 0xBE);
  _VekSerialFlashSetCS(adapter, 1);
  _VekFlashEnd(adapter);
  return VEK_SUCCESS;
}
