// The one-time-programmable memory of the ga20 generation (64 dwords, one
// lock bit per two of them) and the shadow RAM a flash-less board loads its
// configuration from.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kReadyStepUs = 5;
constexpr uint32_t kWriteRounds = 10;
constexpr uint32_t kShadowRamWords = 0x800;

void Trace(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);
void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(GELDA_TRACE_EEPROM, format, args);
  va_end(args);
}

uint32_t LockIndex(AdapterStructure* adapter, uint32_t offset) {
  uint32_t bytes = adapter->Otp.AccessUnitsPerLockBit * adapter->Otp.AccessUnitSizeInBytes;
  return bytes != 0 ? offset / bytes : 0;
}

const char* StatusText(VekStatus status) { return status == VEK_SUCCESS ? "Success" : "Failed"; }

// The programming loop shared by dwords and lock bits: up to ten pulses,
// each checked by reading the cell back first.
VekStatus Program(AdapterStructure* adapter, uint32_t reg, uint32_t value, bool lockBit,
                  uint32_t offset, uint32_t firstTimeoutUs, uint32_t timeoutUs,
                  uint32_t* lastRead) {
  GELDA_RETURN_ON_FAILURE(
      _VekModuleWriteMacRegister32(adapter, kGeldaOtpWriteControl, kGeldaOtpWriteEnableKey));
  // A cell that cannot be read back, or a pulse that cannot be written, ends
  // the programming with that failure.
  VekStatus status = VEK_OTP_ACCESS_FAILED;
  for (uint32_t round = 0; round < kWriteRounds; ++round) {
    uint32_t current = 0;
    VekStatus read = VEK_SUCCESS;
    if (lockBit) {
      uint8_t bit = 0;
      read = _VekModuleGetOtpLockBit(adapter, offset, &bit);
      current = bit;
    } else {
      read = _VekModuleReadOtp32(adapter, offset, &current);
    }
    if (read != VEK_SUCCESS) {
      status = read;
      break;
    }
    *lastRead = current;
    if (current == value) {
      // Programmed: the write enable goes off, and its write is the answer.
      return _VekModuleWriteMacRegister32(adapter, kGeldaOtpWriteControl, 0);
    }
    uint32_t wait = round == 0 ? firstTimeoutUs : timeoutUs;
    if (_VekGa20PoolOnOtpWriteState(adapter, kGeldaOtpWriteReadyMask, kGeldaOtpWriteReady, wait,
                                    kReadyStepUs) != VEK_SUCCESS) {
      break;
    }
    VekStatus written = _VekModuleWriteMacRegister32(adapter, reg, value);
    if (written != VEK_SUCCESS) {
      status = written;
      break;
    }
    // The wait for the pulse: the read back of the next round tells whether it took.
    (void)_VekGa20PoolOnOtpWriteState(adapter, kGeldaOtpWriteReadyMask, kGeldaOtpWriteReady,
                                      timeoutUs, kReadyStepUs);
  }
  // Teardown: the write enable goes off; the programming's failure is the answer.
  (void)_VekModuleWriteMacRegister32(adapter, kGeldaOtpWriteControl, 0);
  return status;
}

}  // namespace

VekStatus _VekGa20InitializeOtp(VekAdapterHandle handle) {
  OtpInfo& otp = handle->Otp;
  otp.AccessUnitSizeInBytes = 4;
  otp.SizeInAccessUnits = 64;
  otp.AccessUnitsPerLockBit = 2;
  otp.OneBitWriteTimeoutUs = 10;
  Trace(
      "_VekGa20InitializeOtp:\n\tAccessUnitSizeInBytes\t\t= %08X\n\tAccessUnitsPerLockBit\t\t=%08X"
      "\n\tSizeInAccessUnits\t\t= %08X\n\tOneBitWriteTimeoutUs\t\t=%08X\n\n",
      4, 2, 64, 10);
  return VEK_SUCCESS;
}

VekStatus _VekGa20IsOtpAvailable(VekAdapterHandle handle, uint8_t* available) {
  (void)handle;
  if (available != nullptr) *available = 1;
  return VEK_SUCCESS;
}

VekStatus _VekGa20GetOtpProtectionStatus(VekAdapterHandle handle, uint32_t* status) {
  uint32_t enabled = _VekReadMacReg(handle, kGeldaProtectionStatus) & 1;
  if (status != nullptr) *status = enabled;
  Trace("_VekGa20GetOtpProtectionStatus:\n\tProtectingEnabled\t\t= %08X\n", enabled);
  return VEK_SUCCESS;
}

VekStatus _VekGa20ReadOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleReadMacRegister32(handle, kGeldaInvmData + (offset & ~3u), value);
  Trace("_VekGa20ReadOtp32:\n\tByteOffset\t\t= %08X\n\t*Buffer\t\t=%08X\n\n", offset, *value);
  return status;
}

VekStatus _VekGa20GetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t* lockBit) {
  uint32_t lock = LockIndex(handle, index);
  uint8_t bit = static_cast<uint8_t>(_VekReadMacReg(handle, kGeldaOtpLock + 4 * lock) & 1);
  if (lockBit != nullptr) *lockBit = bit;
  Trace("_VekGa20GetOtpLockBit:\n\tLockBitIndex\t\t= %08X\n\t*LockBit\t\t=%08X\n", lock, bit);
  return VEK_SUCCESS;
}

VekStatus _VekGa20PoolOnOtpWriteState(VekAdapterHandle handle, uint32_t mask, uint32_t expected,
                                      uint32_t timeoutUs, uint32_t stepUs) {
  if (timeoutUs == 0) return VEK_OTP_ACCESS_FAILED;
  uint32_t waited = 0;
  for (;;) {
    if ((_VekReadMacReg(handle, kGeldaOtpWriteControl) & mask) == expected) return VEK_SUCCESS;
    if (waited >= timeoutUs) return VEK_OTP_ACCESS_FAILED;
    VekDelayMicroseconds(stepUs);
    waited += stepUs != 0 ? stepUs : 1;
  }
}

VekStatus _VekGa20WriteOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  uint32_t t = handle->Otp.OneBitWriteTimeoutUs;
  uint32_t last = 0;
  uint32_t wait = 384 * t / 10;
  VekStatus status =
      Program(handle, kGeldaInvmData + (offset & ~3u), value, false, offset, wait, wait, &last);
  if (status != VEK_SUCCESS) {
    Trace(
        "_VekGa20WriteOtp32:\t%s\n\tByteOffset\t\t= %08X\n\tBuffer\t\t=%08X\n\t\tReg32Value\t\t="
        "%08X\n\n",
        StatusText(status), offset, value, last);
  }
  return status;
}

VekStatus _VekGa20SetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t value) {
  uint32_t t = handle->Otp.OneBitWriteTimeoutUs;
  uint32_t lock = LockIndex(handle, index);
  uint32_t last = 0;
  VekStatus status = Program(handle, kGeldaOtpLock + 4 * lock, value, true, index,
                             32 * (12 * t / 10), 12 * t / 10, &last);
  if (status != VEK_SUCCESS) {
    Trace(
        "_VekGa20SetOtpLockBit:\t%s\n\tLockBitIndex\t\t= %08X\n\tLockBit\t\t=%08X\n\t\tReg32Value"
        "\t\t=%08X\n\n",
        StatusText(status), lock, value, 0u);
  }
  return status;
}

VekStatus _VekGa20WriteShadowRam16(VekAdapterHandle handle, uint32_t word, uint16_t value) {
  GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(
      handle, kGeldaSrwr, static_cast<uint32_t>(value) << 16 | word << 2 | 1));
  for (uint32_t i = 0; i < 100; ++i) {
    if (gelda_bits_set(_VekReadMacReg(handle, kGeldaSrwr), 0x2)) return VEK_SUCCESS;
    VekDelayMicroseconds(5);
  }
  return VEK_INVALID_ADAPTER_HANDLE;
}

VekStatus _VekGa20WriteOtpToShadowRam(VekAdapterHandle handle, uint8_t* data, uint32_t dataLength) {
  uint32_t words = dataLength / 2;
  if (words > kShadowRamWords || (data == nullptr && words != 0)) return VEK_INVALID_PARAMETER;
  for (uint32_t i = 0; i < kShadowRamWords; ++i) {
    VekStatus status = _VekGa20WriteShadowRam16(handle, i, 0);
    if (status != VEK_SUCCESS) return status;
  }
  for (uint32_t i = 0; i < words; ++i) {
    uint16_t value = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    VekStatus status = _VekGa20WriteShadowRam16(handle, i, value);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}
