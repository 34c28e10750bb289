// The generic OTP operations, built on a module's 32-bit OTP access and
// lock bits (the public OtpRead32, WriteOtp32 and lock-bit functions). OTP
// is reached in 4-byte units; a lock bit covers a block of units and is
// addressed by a byte offset inside its block.

#include <string.h>

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kUnitBytes = 4;
// The last bytes of OTP are never offered as free space.
const uint32_t kReservedTail = 16;

void TraceFailure(VekStatus status) {
  if (status == VEK_SUCCESS) return;
  const char* text = VekGetStatusCodeDescription(status);
  VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%08x - %s\n", status, text != nullptr ? text : "");
}

VekStatus Traced(VekStatus status) {
  TraceFailure(status);
  return status;
}

// Bytes per lock bit, computed wide: 4-byte units with 64 per lock bit make
// a block of 256 bytes.
uint32_t LockBlockBytes(const OtpInfo& otp) {
  return static_cast<uint32_t>(otp.AccessUnitSizeInBytes) * otp.AccessUnitsPerLockBit;
}

uint32_t LockBitCount(const OtpInfo& otp) {
  return otp.AccessUnitsPerLockBit == 0 ? 0 : otp.SizeInAccessUnits / otp.AccessUnitsPerLockBit;
}

}  // namespace

VekStatus _VekGetOtpSize(VekAdapterHandle handle, uint32_t* size) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Enter _VekGetOtpSize funtion\n");
  if (size == nullptr) return Traced(VEK_INVALID_PARAMETER);
  uint8_t available = 0;
  VekStatus status = VekIsOtpAvailable(handle, &available);
  if (status != VEK_SUCCESS) return Traced(status);
  if (available != 1) return Traced(VEK_FEATURE_NOT_ENABLED_IN_HW);
  *size = static_cast<uint32_t>(handle->Otp.AccessUnitSizeInBytes) * handle->Otp.SizeInAccessUnits;
  return VEK_SUCCESS;
}

VekStatus _VekReadOtp(VekAdapterHandle handle, uint8_t* buffer, uint32_t* bytesRead,
                      uint8_t* lockBits, uint32_t* lockBitCount) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Enter _VekReadOtp function\n");
  if (buffer == nullptr || bytesRead == nullptr) return Traced(VEK_INVALID_PARAMETER);
  // The caller's length is the buffer's room.
  const uint32_t capacity = *bytesRead;
  uint32_t size = 0;
  VekStatus status = VekGetOtpSize(handle, &size);
  *bytesRead = 0;
  if (lockBitCount != nullptr) *lockBitCount = 0;
  if (status != VEK_SUCCESS || size == 0) return Traced(status);
  const OtpInfo otp = handle->Otp;
  if (otp.AccessUnitSizeInBytes != kUnitBytes) return Traced(VEK_FEATURE_NOT_ENABLED_IN_HW);
  const uint32_t block = LockBlockBytes(otp);
  if (lockBits != nullptr && block == 0) return Traced(VEK_INVALID_PARAMETER);
  const uint32_t lockBitsTotal = LockBitCount(otp);

  const uint32_t end = capacity < size ? capacity : size;
  uint32_t unit = 0;
  uint32_t locks = 0;
  for (uint32_t offset = 0; offset < end; ++offset) {
    if (offset % kUnitBytes == 0) {
      status = VekReadOtp32(handle, offset, &unit);
      if (status != VEK_SUCCESS) break;
    }
    buffer[offset] = static_cast<uint8_t>(unit >> (8 * (offset % kUnitBytes)));
    if (lockBits != nullptr && offset % block == 0 && locks < lockBitsTotal) {
      status = VekGetOtpLockBit(handle, offset, &lockBits[locks]);
      if (status != VEK_SUCCESS) break;
      ++locks;
    }
    *bytesRead = offset + 1;
  }
  if (lockBitCount != nullptr) *lockBitCount = locks;
  return Traced(status);
}

VekStatus _VekWriteOtp(VekAdapterHandle handle, uint8_t* data, uint32_t* bytesWritten,
                       uint8_t* lockBits, uint32_t* lockBitCount) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Enter _VekWriteOtp function\n");
  if (data == nullptr || bytesWritten == nullptr) return Traced(VEK_INVALID_PARAMETER);
  // The caller's length bounds the walk: the data holds no more bytes.
  const uint32_t length = *bytesWritten;
  uint32_t size = 0;
  VekStatus status = VekGetOtpSize(handle, &size);
  *bytesWritten = 0;
  if (lockBitCount != nullptr) *lockBitCount = 0;
  if (status != VEK_SUCCESS || size == 0) return Traced(status);
  const OtpInfo otp = handle->Otp;
  if (otp.AccessUnitSizeInBytes != kUnitBytes) return Traced(VEK_FEATURE_NOT_ENABLED_IN_HW);
  const uint32_t block = LockBlockBytes(otp);
  if (lockBits != nullptr && block == 0) return Traced(VEK_INVALID_PARAMETER);
  const uint32_t lockBitsTotal = LockBitCount(otp);
  const uint32_t end = length < size ? length : size;

  uint32_t locks = 0;
  for (uint32_t start = 0; start < end; start += kUnitBytes) {
    uint32_t unit = 0;
    uint32_t taken = end - start < kUnitBytes ? end - start : kUnitBytes;
    if (taken < kUnitBytes) {
      // The last unit is only partly given: its other bytes keep what they
      // hold, as a write may only set bits.
      status = VekReadOtp32(handle, start, &unit);
      if (status != VEK_SUCCESS) break;
    }
    for (uint32_t k = 0; k < taken; ++k) {
      unit &= ~(0xFFu << (8 * k));
      unit |= static_cast<uint32_t>(data[start + k]) << (8 * k);
    }
    status = VekWriteOtp32(handle, start, unit);
    if (status != VEK_SUCCESS) break;
    *bytesWritten = start + taken;
    uint32_t last = start + kUnitBytes - 1;
    if (lockBits != nullptr && taken == kUnitBytes && (last + 1) % block == 0 &&
        locks < lockBitsTotal) {
      status = VekSetOtpLockBit(handle, last, lockBits[locks]);
      if (status != VEK_SUCCESS) break;
      ++locks;
    }
  }
  if (lockBitCount != nullptr) *lockBitCount = locks;
  return Traced(status);
}

VekStatus _VekGetAvailableOtpSize(VekAdapterHandle handle, uint32_t* size) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Enter _VekGetAvailableOtpSize function\n");
  if (size == nullptr) return Traced(VEK_INVALID_PARAMETER);
  *size = 0;
  uint32_t total = 0;
  VekStatus status = VekGetOtpSize(handle, &total);
  if (status != VEK_SUCCESS || total == 0) return Traced(VEK_FEATURE_NOT_ENABLED_IN_HW);
  const OtpInfo otp = handle->Otp;
  const uint32_t block = LockBlockBytes(otp);
  if (block == 0) return Traced(VEK_INVALID_PARAMETER);
  if (total <= kReservedTail) return VEK_SUCCESS;
  const uint32_t limit = total - kReservedTail;

  uint32_t lockBitsTotal = LockBitCount(otp);
  uint8_t* bytes = static_cast<uint8_t*>(VEK_ALLOCATE(total));
  uint8_t* locks = static_cast<uint8_t*>(VEK_ALLOCATE(lockBitsTotal != 0 ? lockBitsTotal : 1));
  if (bytes == nullptr || locks == nullptr) {
    if (bytes != nullptr) VEK_FREE(bytes);
    if (locks != nullptr) VEK_FREE(locks);
    return Traced(VEK_RESOURCE_ALLOCATION_FAILED);
  }
  uint32_t length = total;
  uint32_t lockLength = lockBitsTotal;
  status = VekReadOtp(handle, bytes, &length, locks, &lockLength);
  if (status == VEK_SUCCESS) {
    // The first run of blank units outside locked blocks, below the limit.
    uint32_t runStart = 0;
    bool inRun = false;
    uint32_t offset = 0;
    while (offset < limit) {
      uint32_t lockIndex = offset / block;
      if (lockIndex < lockBitsTotal && locks[lockIndex] != 0) {
        if (inRun) break;
        offset = (lockIndex + 1) * block;
        continue;
      }
      uint32_t unit = 0;
      memcpy(&unit, bytes + offset, kUnitBytes);
      if (unit != 0) {
        if (inRun) break;
      } else if (!inRun) {
        inRun = true;
        runStart = offset;
      }
      offset += kUnitBytes;
    }
    if (inRun) *size = (offset < limit ? offset : limit) - runStart;
  }
  VEK_FREE(bytes);
  VEK_FREE(locks);
  return Traced(status);
}
