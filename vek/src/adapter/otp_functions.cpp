// The public OTP functions: arguments checked against the OTP geometry
// before the module's OTP operations are reached, and no write that would
// clear a programmed bit or release a lock. Each traces its entry and every
// failure it returns.

#include "vek/src/adapter/adapter_interface.h"

namespace {

VekStatus Traced(VekStatus status) {
  if (status != VEK_SUCCESS) {
    const char* text = VekGetStatusCodeDescription(status);
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%08x - %s\n", status, text != nullptr ? text : "");
  }
  return status;
}

void TraceEntry(const char* text) { VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "%s", text); }

// The lock-bit count of the geometry; false when the geometry has no lock
// blocks to count (0 units per lock bit).
bool LockBitCount(const AdapterStructure* adapter, uint32_t* count) {
  if (adapter->Otp.AccessUnitsPerLockBit == 0) return false;
  *count = adapter->Otp.SizeInAccessUnits / adapter->Otp.AccessUnitsPerLockBit;
  return true;
}

// Availability through the public query: its failure, or 0xC86A0005 when
// the adapter has no usable OTP.
VekStatus RequireAvailable(VekAdapterHandle handle) {
  uint8_t available = 0;
  VekStatus status = VekIsOtpAvailable(handle, &available);
  if (status != VEK_SUCCESS) return status;
  return available == 1 ? VEK_SUCCESS : VEK_FEATURE_NOT_ENABLED_IN_HW;
}

// The argument tests VekReadOtp and VekWriteOtp share, and the OTP size.
VekStatus CheckBuffers(VekAdapterHandle handle, uint8_t* data, uint32_t* dataLength,
                       uint8_t* lockBits, uint32_t* lockBitLength, uint32_t* size) {
  if (!VEK_HANDLE_VALID(handle) || data == nullptr || dataLength == nullptr ||
      (lockBits == nullptr) != (lockBitLength == nullptr)) {
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = VekGetOtpSize(handle, size);
  if (status != VEK_SUCCESS) return status;
  if (lockBitLength != nullptr) {
    uint32_t needed = 0;
    if (!LockBitCount(handle, &needed)) return VEK_INVALID_PARAMETER;
    if (*lockBitLength < needed) return VEK_NOT_ENOUGH_SPACE;
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekModuleInitializeOtp(VekAdapterHandle handle) {
  TraceEntry("Enter VekDetectOtp function\n");
  if (!VEK_HANDLE_VALID(handle)) return Traced(VEK_INVALID_PARAMETER);
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.InitializeOtp != nullptr) status = handle->Functions.InitializeOtp(handle);
  return Traced(status);
}

VekStatus _VekModuleIsOtpAvailable(VekAdapterHandle handle, uint8_t* available) {
  TraceEntry("Enter VekIsOtpAvailable function\n");
  if (!VEK_HANDLE_VALID(handle) || available == nullptr) return Traced(VEK_INVALID_PARAMETER);
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.IsOtpAvailable != nullptr) {
    status = handle->Functions.IsOtpAvailable(handle, available);
  }
  return Traced(status);
}

VekStatus _VekModuleGetOtpSize(VekAdapterHandle handle, uint32_t* size) {
  TraceEntry("Enter VekGetOtpSize function\n");
  if (!VEK_HANDLE_VALID(handle) || size == nullptr) return Traced(VEK_INVALID_PARAMETER);
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.GetOtpSize != nullptr) status = handle->Functions.GetOtpSize(handle, size);
  return Traced(status);
}

VekStatus _VekModuleGetAvailableOtpSize(VekAdapterHandle handle, uint32_t* size) {
  TraceEntry("Enter VekGetAvailableOtpSize function\n");
  if (!VEK_HANDLE_VALID(handle) || size == nullptr) return Traced(VEK_INVALID_PARAMETER);
  if (RequireAvailable(handle) != VEK_SUCCESS) return Traced(VEK_FEATURE_NOT_ENABLED_IN_HW);
  if (handle->Functions.GetAvailableOtpSize == nullptr) return Traced(VEK_NOT_IMPLEMENTED);
  return Traced(handle->Functions.GetAvailableOtpSize(handle, size));
}

VekStatus _VekModuleGetOtpProtectionStatus(VekAdapterHandle handle, uint32_t* status) {
  TraceEntry("Enter VekGetOtpProtectionStatus function\n");
  if (!VEK_HANDLE_VALID(handle) || status == nullptr) return Traced(VEK_INVALID_PARAMETER);
  if (RequireAvailable(handle) != VEK_SUCCESS) return Traced(VEK_FEATURE_NOT_ENABLED_IN_HW);
  if (handle->Functions.GetOtpProtectionStatus == nullptr) return Traced(VEK_NOT_IMPLEMENTED);
  return Traced(handle->Functions.GetOtpProtectionStatus(handle, status));
}

VekStatus _VekModuleReadOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  TraceEntry("Enter VekReadOtp32 function\n");
  if (!VEK_HANDLE_VALID(handle) || value == nullptr || offset % 4 != 0) {
    return Traced(VEK_INVALID_PARAMETER);
  }
  VekStatus status = RequireAvailable(handle);
  if (status != VEK_SUCCESS) return Traced(status);
  uint32_t size = 0;
  status = VekGetOtpSize(handle, &size);
  if (status != VEK_SUCCESS) return Traced(status);
  if (offset >= size) return Traced(VEK_INVALID_PARAMETER);
  if (handle->Functions.ReadOtp32 == nullptr) return Traced(VEK_NOT_IMPLEMENTED);
  return Traced(handle->Functions.ReadOtp32(handle, offset, value));
}

VekStatus _VekModuleWriteOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  TraceEntry("Enter VekWriteOtp32 function\n");
  if (!VEK_HANDLE_VALID(handle) || offset % 4 != 0) return Traced(VEK_INVALID_PARAMETER);
  VekStatus status = RequireAvailable(handle);
  if (status != VEK_SUCCESS) return Traced(status);
  uint32_t current = 0;
  status = VekReadOtp32(handle, offset, &current);
  if (status != VEK_SUCCESS) return Traced(status);
  if (value == current) return VEK_SUCCESS;
  // A programmed bit stays programmed.
  if ((current & ~value) != 0) return Traced(VEK_OTP_CANNOT_UPDATE);
  if (handle->Functions.WriteOtp32 == nullptr) return Traced(VEK_NOT_IMPLEMENTED);
  return Traced(handle->Functions.WriteOtp32(handle, offset, value));
}

VekStatus _VekModuleGetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t* lockBit) {
  TraceEntry("Enter VekGetOtpLockBit function\n");
  if (!VEK_HANDLE_VALID(handle) || lockBit == nullptr) return Traced(VEK_INVALID_PARAMETER);
  uint32_t size = 0;
  VekStatus status = VekGetOtpSize(handle, &size);
  if (status != VEK_SUCCESS) return Traced(status);
  if (index >= size) return Traced(VEK_INVALID_PARAMETER);
  if (handle->Functions.GetOtpLockBit == nullptr) return Traced(VEK_NOT_IMPLEMENTED);
  return Traced(handle->Functions.GetOtpLockBit(handle, index, lockBit));
}

VekStatus _VekModuleSetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t value) {
  TraceEntry("Enter VekSetOtpLockBit function\n");
  if (!VEK_HANDLE_VALID(handle)) return Traced(VEK_INVALID_PARAMETER);
  uint8_t current = 1;
  VekStatus status = VekGetOtpLockBit(handle, index, &current);
  if (status != VEK_SUCCESS) return Traced(status);
  if (current == value) return VEK_SUCCESS;
  // A lock is for good.
  if (current == 1 && value == 0) return Traced(VEK_OTP_CANNOT_UPDATE);
  if (current == 0 && value == 1) {
    if (handle->Functions.SetOtpLockBit == nullptr) return Traced(VEK_NOT_IMPLEMENTED);
    return Traced(handle->Functions.SetOtpLockBit(handle, index, 1));
  }
  return VEK_SUCCESS;
}

VekStatus _VekModuleReadOtp(VekAdapterHandle handle, uint8_t* data, uint32_t* dataLength,
                            uint8_t* lockBits, uint32_t* lockBitLength) {
  TraceEntry("Enter VekReadOtp function\n");
  uint32_t size = 0;
  VekStatus status = CheckBuffers(handle, data, dataLength, lockBits, lockBitLength, &size);
  if (status != VEK_SUCCESS) return Traced(status);
  // A read needs room for the whole OTP.
  if (*dataLength < size) return Traced(VEK_NOT_ENOUGH_SPACE);
  if (handle->Functions.ReadOtp == nullptr) return Traced(VEK_NOT_IMPLEMENTED);
  return Traced(handle->Functions.ReadOtp(handle, data, dataLength, lockBits, lockBitLength));
}

VekStatus _VekModuleWriteOtp(VekAdapterHandle handle, uint8_t* data, uint32_t* dataLength,
                             uint8_t* lockBits, uint32_t* lockBitLength) {
  TraceEntry("Enter VekWriteOtp function\n");
  uint32_t size = 0;
  VekStatus status = CheckBuffers(handle, data, dataLength, lockBits, lockBitLength, &size);
  if (status != VEK_SUCCESS) return Traced(status);
  // A write may use all but the last 8 bytes (none of an OTP that small).
  uint32_t writable = size > 8 ? size - 8 : 0;
  if (*dataLength > writable) return Traced(VEK_NOT_ENOUGH_SPACE);
  if (handle->Functions.WriteOtp == nullptr) return Traced(VEK_NOT_IMPLEMENTED);
  status = handle->Functions.WriteOtp(handle, data, dataLength, lockBits, lockBitLength);
  if (status != VEK_SUCCESS) return Traced(status);
  if (handle->Functions.WriteOtpToShadowRam != nullptr) {
    return Traced(handle->Functions.WriteOtpToShadowRam(handle, data, *dataLength));
  }
  return VEK_SUCCESS;
}

VekStatus VekGetOtpInfoStructure(VekAdapterHandle handle, OtpInfo* info) {
  TraceEntry("Enter VekGetOtpInfoStructure function\n");
  if (!VEK_HANDLE_VALID(handle) || info == nullptr) return Traced(VEK_INVALID_PARAMETER);
  uint8_t available = 0;
  VekStatus status = VekIsOtpAvailable(handle, &available);
  if (status != VEK_SUCCESS) return Traced(status);
  if (available == 1) *info = handle->Otp;
  return VEK_SUCCESS;
}
