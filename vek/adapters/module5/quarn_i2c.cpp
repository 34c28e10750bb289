// The controller's I2C pins driven by software through one I2C parameter
// register, and the combined register protocol of external PHYs on them (a
// 15-bit register, a 16-bit value and a checksum byte per transfer).

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

const uint32_t kClockTries = 500;
const uint32_t kAckSamples = 10;
const int kAttempts = 3;

const uint32_t kReadMask = 0x80;
const uint32_t kWriteMask = 0x100;

uint32_t Register(VekAdapterHandle handle) {
  return QUARN_I2C_PARAMETERS + 4u * QuarnHwOf(handle)->shared.i2c_bus;
}
uint32_t Read(VekAdapterHandle handle) { return _VekReadMacReg(handle, Register(handle)); }
// Best effort: a pin write has no result of its own here; the levels read
// back (the data line check, the acknowledge) find a bus that did not follow.
void Write(VekAdapterHandle handle, uint32_t value) {
  (void)_VekModuleWriteMacRegister32(handle, Register(handle), value);
}
// The write reaches the pins before the delay that follows it.
void Post(VekAdapterHandle handle) { (void)_VekReadMacReg(handle, QUARN_GENERAL_STATUS); }

// Register bits 14-8 in bits 7-1, the direction in bit 0 (1 read).
uint8_t OffsetHigh(uint16_t reg, bool read) {
  return static_cast<uint8_t>(((reg >> 7) & 0xFE) | (read ? 1 : 0));
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Line steps                                                               */
/* ------------------------------------------------------------------------ */

uint8_t _VekQuarnI2cGetData(VekAdapterHandle handle, uint32_t* i2cctl) {
  *i2cctl |= QUARN_I2C_DATA_RELEASE;
  Write(handle, *i2cctl);
  Post(handle);
  VekDelayMicroseconds(1);
  return (*i2cctl & QUARN_I2C_DATA_IN) != 0 ? 1 : 0;
}

VekStatus _VekQuarnI2cSetData(VekAdapterHandle handle, uint32_t* i2cctl, uint8_t level) {
  if (level == 0) {
    *i2cctl &= ~(QUARN_I2C_DATA_OUT | QUARN_I2C_DATA_RELEASE);
    Write(handle, *i2cctl);
    Post(handle);
    VekDelayMicroseconds(3);
    return VEK_SUCCESS;
  }
  *i2cctl |= QUARN_I2C_DATA_OUT;
  *i2cctl &= ~QUARN_I2C_DATA_RELEASE;
  Write(handle, *i2cctl);
  Post(handle);
  VekDelayMicroseconds(3);
  *i2cctl |= QUARN_I2C_DATA_RELEASE;
  Write(handle, *i2cctl);
  Post(handle);
  *i2cctl = Read(handle);
  if (_VekQuarnI2cGetData(handle, i2cctl) == 0) {
    VekMaskedDebugPrint(kReadMask, "ERROR: I2C data was not set to %X\n", 1);
    return VEK_IO_FAILURE;
  }
  return VEK_SUCCESS;
}

void _VekQuarnI2cLowerClk(VekAdapterHandle handle, uint32_t* i2cctl) {
  *i2cctl &= ~(QUARN_I2C_CLOCK_OUT | QUARN_I2C_CLOCK_RELEASE);
  Write(handle, *i2cctl);
  Post(handle);
  VekDelayMicroseconds(1);
}

void _VekQuarnI2cRaiseClk(VekAdapterHandle handle, uint32_t* i2cctl) {
  *i2cctl |= QUARN_I2C_CLOCK_RELEASE;
  Write(handle, *i2cctl);
  // A device may stretch the clock; past the last try the step goes on.
  for (uint32_t i = 0; i < kClockTries; ++i) {
    *i2cctl |= QUARN_I2C_CLOCK_OUT;
    Write(handle, *i2cctl);
    Post(handle);
    VekDelayMicroseconds(1);
    if ((Read(handle) & QUARN_I2C_CLOCK_IN) != 0) break;
  }
}

/* ------------------------------------------------------------------------ */
/* Bits and bytes                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnI2cClockOutBit(VekAdapterHandle handle, uint8_t bit) {
  uint32_t i2cctl = Read(handle);
  if (_VekQuarnI2cSetData(handle, &i2cctl, bit) != VEK_SUCCESS) {
    VekMaskedDebugPrint(kReadMask, "ERROR: I2C data was not set to %X\n", bit);
    return VEK_IO_FAILURE;
  }
  _VekQuarnI2cRaiseClk(handle, &i2cctl);
  VekDelayMicroseconds(4);
  _VekQuarnI2cLowerClk(handle, &i2cctl);
  VekDelayMicroseconds(5);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnI2cClockOutByte(VekAdapterHandle handle, uint8_t byte) {
  VekStatus status = VEK_SUCCESS;
  for (int i = 7; i >= 0; --i) {
    status = _VekQuarnI2cClockOutBit(handle, static_cast<uint8_t>((byte >> i) & 1));
    if (status != VEK_SUCCESS) break;
  }
  uint32_t i2cctl = Read(handle);
  i2cctl |= QUARN_I2C_DATA_OUT | QUARN_I2C_DATA_RELEASE;
  Write(handle, i2cctl);
  Post(handle);
  return status;
}

VekStatus _VekQuarnI2cClockInBit(VekAdapterHandle handle, uint8_t* bit) {
  uint32_t i2cctl = Read(handle);
  i2cctl |= QUARN_I2C_DATA_OUT | QUARN_I2C_DATA_RELEASE;
  Write(handle, i2cctl);
  Post(handle);
  _VekQuarnI2cRaiseClk(handle, &i2cctl);
  VekDelayMicroseconds(4);
  i2cctl = Read(handle);
  *bit = _VekQuarnI2cGetData(handle, &i2cctl);
  _VekQuarnI2cLowerClk(handle, &i2cctl);
  VekDelayMicroseconds(5);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnI2cClockInByte(VekAdapterHandle handle, uint8_t* byte) {
  *byte = 0;
  for (int i = 7; i >= 0; --i) {
    uint8_t bit = 0;
    VekStatus status = _VekQuarnI2cClockInBit(handle, &bit);
    if (status != VEK_SUCCESS) return status;
    *byte = static_cast<uint8_t>(*byte | bit << i);
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnI2cClockInByteWithAck(VekAdapterHandle handle, uint8_t* byte) {
  VekStatus status = _VekQuarnI2cClockInByte(handle, byte);
  if (status != VEK_SUCCESS) return status;
  return _VekQuarnI2cClockOutBit(handle, 0);
}

VekStatus _VekQuarnI2cGetAck(VekAdapterHandle handle) {
  uint32_t i2cctl = Read(handle);
  i2cctl |= QUARN_I2C_DATA_OUT | QUARN_I2C_DATA_RELEASE;
  Write(handle, i2cctl);
  Post(handle);
  _VekQuarnI2cRaiseClk(handle, &i2cctl);
  VekDelayMicroseconds(4);
  VekStatus status = VEK_IO_FAILURE;
  for (uint32_t i = 0; i < kAckSamples; ++i) {
    i2cctl = Read(handle);
    uint8_t level = _VekQuarnI2cGetData(handle, &i2cctl);
    VekDelayMicroseconds(1);
    if (level == 0) {
      status = VEK_SUCCESS;
      break;
    }
  }
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(QUARN_DEBUG_PHY, "ERROR: I2C ACK was not received.\n");
  _VekQuarnI2cLowerClk(handle, &i2cctl);
  VekDelayMicroseconds(5);
  return status;
}

VekStatus _VekQuarnI2cClockOutByteWithAck(VekAdapterHandle handle, uint8_t byte) {
  VekStatus status = _VekQuarnI2cClockOutByte(handle, byte);
  if (status == VEK_SUCCESS) status = _VekQuarnI2cGetAck(handle);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Bus conditions                                                           */
/* ------------------------------------------------------------------------ */

void _VekQuarnI2cStart(VekAdapterHandle handle) {
  uint32_t i2cctl = Read(handle);
  i2cctl |= QUARN_I2C_BIT_BANG;
  // Best effort: a bus condition has no result; the acknowledge of the byte
  // that follows finds a line that did not follow.
  (void)_VekQuarnI2cSetData(handle, &i2cctl, 1);
  _VekQuarnI2cRaiseClk(handle, &i2cctl);
  VekDelayMicroseconds(5);
  // Data falls while the clock is high.
  (void)_VekQuarnI2cSetData(handle, &i2cctl, 0);
  VekDelayMicroseconds(4);
  _VekQuarnI2cLowerClk(handle, &i2cctl);
  VekDelayMicroseconds(5);
}

void _VekQuarnI2cStop(VekAdapterHandle handle) {
  uint32_t i2cctl = Read(handle);
  // Best effort: a bus condition has no result; the next transfer's
  // acknowledge finds a line that did not follow.
  (void)_VekQuarnI2cSetData(handle, &i2cctl, 0);
  _VekQuarnI2cRaiseClk(handle, &i2cctl);
  VekDelayMicroseconds(4);
  // Data rises while the clock is high.
  (void)_VekQuarnI2cSetData(handle, &i2cctl, 1);
  VekDelayMicroseconds(5);
  i2cctl &= ~QUARN_I2C_BIT_BANG;
  i2cctl |= QUARN_I2C_DATA_RELEASE | QUARN_I2C_CLOCK_RELEASE;
  Write(handle, i2cctl);
  Post(handle);
}

void _VekQuarnI2cBusClear(VekAdapterHandle handle) {
  _VekQuarnI2cStart(handle);
  uint32_t i2cctl = Read(handle);
  (void)_VekQuarnI2cSetData(handle, &i2cctl, 1);  // best effort, as the start above
  for (int i = 0; i < 9; ++i) {
    _VekQuarnI2cRaiseClk(handle, &i2cctl);
    VekDelayMicroseconds(4);
    _VekQuarnI2cLowerClk(handle, &i2cctl);
    VekDelayMicroseconds(5);
  }
  _VekQuarnI2cStart(handle);
  _VekQuarnI2cStop(handle);
}

uint8_t _VekQuarnI2cCsumAdd(uint8_t a, uint8_t b) {
  uint16_t sum = static_cast<uint16_t>(a + b);
  return static_cast<uint8_t>((sum + (sum >> 8)) & 0xFF);
}

/* ------------------------------------------------------------------------ */
/* The combined register protocol                                           */
/* ------------------------------------------------------------------------ */

namespace {

// One step of an attempt: its result, with the message when it failed.
bool Step(VekStatus status, VekStatus* result, uint32_t mask, const char* message) {
  *result = status;
  if (status == VEK_SUCCESS) return true;
  VekMaskedDebugPrint(mask, "%s", message);
  return false;
}

VekStatus WriteAttempt(VekAdapterHandle handle, uint8_t device, uint8_t high, uint8_t low,
                       uint16_t value, uint8_t checksum, int attempt) {
  VekStatus s;
  _VekQuarnI2cStart(handle);
  if (!Step(_VekQuarnI2cClockOutByteWithAck(handle, device), &s, kWriteMask,
            "ERROR I2C write: clock out device address failed\n") ||
      !Step(_VekQuarnI2cClockOutByteWithAck(handle, high), &s, kWriteMask,
            "ERROR I2C write: clock out offset high failed\n") ||
      !Step(_VekQuarnI2cClockOutByteWithAck(handle, low), &s, kWriteMask,
            "ERROR I2C write: clock out offset low failed\n") ||
      !Step(_VekQuarnI2cClockOutByteWithAck(handle, static_cast<uint8_t>(value >> 8)), &s,
            kWriteMask, "ERROR I2C write: clock out data high failed\n") ||
      !Step(_VekQuarnI2cClockOutByteWithAck(handle, static_cast<uint8_t>(value)), &s, kWriteMask,
            "ERROR I2C write: clock out data low failed\n") ||
      !Step(_VekQuarnI2cClockOutByteWithAck(handle, checksum), &s, kWriteMask,
            "ERROR I2C write: clock out XSUM failed\n")) {
    return s;
  }
  _VekQuarnI2cStart(handle);
  uint8_t answer = 0;
  if (!Step(_VekQuarnI2cClockOutByteWithAck(handle, static_cast<uint8_t>(device | 1)), &s,
            kWriteMask, "ERROR I2C write: clock out device address on re-start failed\n") ||
      !Step(_VekQuarnI2cClockInByte(handle, &answer), &s, kWriteMask,
            "ERROR I2C write: clock in XSUM failed\n") ||
      !Step(_VekQuarnI2cClockOutBit(handle, 0), &s, kWriteMask,
            "ERROR I2C write: clock out NACK failed\n")) {
    return s;
  }
  _VekQuarnI2cStop(handle);
  if (answer != 0xFF) {
    VekMaskedDebugPrint(kWriteMask, "ERROR I2C write: invalid XSUM\n");
    return VEK_IO_FAILURE;
  }
  VekMaskedDebugPrint(kWriteMask, "I2C write: success (atempt %d)\n", attempt);
  return VEK_SUCCESS;
}

VekStatus ReadAttempt(VekAdapterHandle handle, uint8_t device, uint8_t high, uint8_t low,
                      uint8_t checksum, uint16_t* value, int attempt) {
  VekStatus s;
  _VekQuarnI2cStart(handle);
  if (!Step(_VekQuarnI2cClockOutByteWithAck(handle, device), &s, kReadMask,
            "ERROR I2C read: clock out device address failed\n") ||
      !Step(_VekQuarnI2cClockOutByteWithAck(handle, high), &s, kReadMask,
            "ERROR I2C read: clock out offset high failed\n") ||
      !Step(_VekQuarnI2cClockOutByteWithAck(handle, low), &s, kReadMask,
            "ERROR I2C read: clock out offset low failed\n") ||
      !Step(_VekQuarnI2cClockOutByteWithAck(handle, checksum), &s, kReadMask,
            "ERROR I2C read: clock out XSUM failed\n")) {
    return s;
  }
  _VekQuarnI2cStart(handle);
  uint8_t dataHigh = 0;
  uint8_t dataLow = 0;
  uint8_t sum = 0;
  if (!Step(_VekQuarnI2cClockOutByteWithAck(handle, static_cast<uint8_t>(device | 1)), &s,
            kReadMask, "ERROR I2C read: clock out device address on re-start failed\n") ||
      !Step(_VekQuarnI2cClockInByteWithAck(handle, &dataHigh), &s, kReadMask,
            "ERROR I2C read: clock in data high failed\n") ||
      !Step(_VekQuarnI2cClockInByteWithAck(handle, &dataLow), &s, kReadMask,
            "ERROR I2C read: clock in data low failed\n") ||
      !Step(_VekQuarnI2cClockInByte(handle, &sum), &s, kReadMask,
            "ERROR I2C read: clock in XSUM failed\n") ||
      !Step(_VekQuarnI2cClockOutBit(handle, 0), &s, kReadMask,
            "ERROR I2C read: clock out NAC failed\n")) {
    return s;
  }
  _VekQuarnI2cStop(handle);
  *value = static_cast<uint16_t>(dataHigh << 8 | dataLow);
  // The device's answer to a frame it judged bad.
  if (*value == 0xBADA && sum == 0xBD) {
    VekMaskedDebugPrint(kReadMask, "ERROR I2C read: invalid XSUM\n");
    return VEK_IO_FAILURE;
  }
  VekMaskedDebugPrint(kReadMask, "I2C read: success - 0x%X (atempt %d)\n", *value, attempt);
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekQuarnWriteI2CCombinedUnlocked(VekAdapterHandle handle, uint16_t reg, uint16_t value,
                                            uint8_t device_address) {
  VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s.\n", __func__);
  VekMaskedDebugPrint(kWriteMask, "I2C write: device 0x%X, offset: 0x%X, value 0x%X.\n",
                      device_address, reg, value);
  uint8_t high = OffsetHigh(reg, false);
  uint8_t low = static_cast<uint8_t>(reg);
  uint8_t chain = _VekQuarnI2cCsumAdd(
      _VekQuarnI2cCsumAdd(_VekQuarnI2cCsumAdd(high, low), static_cast<uint8_t>(value >> 8)),
      static_cast<uint8_t>(value));
  uint8_t checksum = static_cast<uint8_t>(~chain);
  VekStatus status = VEK_IO_FAILURE;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) _VekQuarnI2cBusClear(handle);
    status = WriteAttempt(handle, device_address, high, low, value, checksum, attempt);
    if (status == VEK_SUCCESS) break;
  }
  return status;
}

VekStatus _VekQuarnReadI2CCombinedUnlocked(VekAdapterHandle handle, uint16_t reg, uint16_t* value,
                                           uint8_t device_address) {
  VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s.\n", __func__);
  VekMaskedDebugPrint(kReadMask, "I2C read: device 0x%X, offset: 0x%X.\n", device_address, reg);
  uint8_t high = OffsetHigh(reg, true);
  uint8_t low = static_cast<uint8_t>(reg);
  uint8_t checksum = static_cast<uint8_t>(~_VekQuarnI2cCsumAdd(high, low));
  VekStatus status = VEK_IO_FAILURE;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) _VekQuarnI2cBusClear(handle);
    status = ReadAttempt(handle, device_address, high, low, checksum, value, attempt);
    if (status == VEK_SUCCESS) break;
  }
  return status;
}

namespace {

// The PHY interface around a transfer, unless the caller holds it.
template <class Transfer>
VekStatus WithPhyInterface(VekAdapterHandle handle, Transfer transfer) {
  if (handle->PhyInterfaceOwned == 1) return transfer();
  VekStatus status = _VekModuleAcquirePhyInterfaceOwnership(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kReadMask, "ERROR: Failed to acquire PHY NVM ownership\n");
    return status;
  }
  status = transfer();
  return _VekFirstFailure(status, _VekModuleReleasePhyInterfaceOwnership(handle));
}

}  // namespace

VekStatus _VekQuarnWriteI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t value,
                                    uint8_t device_address) {
  VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s.\n", __func__);
  return WithPhyInterface(handle, [&] {
    return _VekQuarnWriteI2CCombinedUnlocked(handle, reg, value, device_address);
  });
}

VekStatus _VekQuarnReadI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t* value,
                                   uint8_t device_address) {
  VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s.\n", __func__);
  return WithPhyInterface(
      handle, [&] { return _VekQuarnReadI2CCombinedUnlocked(handle, reg, value, device_address); });
}
