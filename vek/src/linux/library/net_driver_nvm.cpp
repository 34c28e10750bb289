// NVM access through the OS network driver's ethtool EEPROM interface: the
// access word of each request and the process-wide transaction states that
// choose it.

#include <errno.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <string.h>

#include "os/os_calls.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/net_driver.h"
#include "vek/src/linux/library/os_services.h"

uint8_t Global_NvmWriteState = 0;
uint8_t Global_NvmReadState = 0;

// A write transaction opens with a start code (state 1), goes on with
// continue codes and ends with an end code (state 0); single requests and
// erases belong outside it.
uint32_t _VekOsIoctlAccessTypeTranslation(uint32_t accessType, uint8_t* state) {
  if (state == nullptr) return VEK_NVM_ACCESS_REFUSED;
  switch (accessType) {
    case VEK_NVM_TYPE_WRITE_START:
    case VEK_NVM_TYPE_WRITE_CONTINUE:
      if (*state == 0) {
        *state = 1;
        return VEK_NVM_ACCESS_WRITE_START;
      }
      return VEK_NVM_ACCESS_WRITE_CONTINUE;
    case VEK_NVM_TYPE_WRITE_END:
      if (*state == 0) return VEK_NVM_ACCESS_SINGLE;
      *state = 0;
      return VEK_NVM_ACCESS_WRITE_END;
    case VEK_NVM_TYPE_READ:
      return *state == 0 ? VEK_NVM_ACCESS_SINGLE : VEK_NVM_ACCESS_REFUSED;
    case VEK_NVM_TYPE_CHECKSUM:
      *state = 0;
      return VEK_NVM_ACCESS_CHECKSUM;
    case VEK_NVM_TYPE_ERASE:
      return *state == 0 ? VEK_NVM_ACCESS_ERASE : VEK_NVM_ACCESS_REFUSED;
    case VEK_NVM_TYPE_COMMAND:
      return VEK_NVM_ACCESS_COMMAND;
    default:
      return VEK_NVM_ACCESS_REFUSED;
  }
}

namespace {

// The process-wide transaction state of the direction. A plain read also
// belongs outside an open write transaction: the driver is in the middle of
// it.
uint32_t AccessCode(bool write, uint32_t accessType) {
  if (write) return _VekOsIoctlAccessTypeTranslation(accessType, &Global_NvmWriteState);
  if (accessType == VEK_NVM_TYPE_READ && Global_NvmWriteState != 0) {
    return VEK_NVM_ACCESS_REFUSED;
  }
  return _VekOsIoctlAccessTypeTranslation(accessType, &Global_NvmReadState);
}

// One EEPROM request through the driver: a write of data (or of no data for
// an erase or a missing buffer), or a read into out.
VekStatus NvmRequest(VekAdapterHandle handle, bool write, uint32_t accessType, uint32_t module,
                     uint32_t offset, const uint8_t* data, uint8_t* out, uint32_t length) {
  if (!_VekIsAdapterStructureValid(handle, __FILE__, __LINE__)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->OsDriverSocket < 0 || handle->OsContext == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Invalid driver file descriptor.\n");
    return VEK_INVALID_DRIVER_HANDLE;
  }
  // The header, the data and three spare bytes, in 32 bits.
  uint64_t blockSize = sizeof(VekEepromCommand) + static_cast<uint64_t>(length) + 3;
  if (blockSize > UINT32_MAX) return VEK_INVALID_PARAMETER;
  auto* block = static_cast<uint8_t*>(VEK_ALLOCATE(static_cast<uint32_t>(blockSize)));
  if (block == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Can not allocate memory for IOCTL call structure.\n");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  uint32_t code = AccessCode(write, accessType);
  if (code == VEK_NVM_ACCESS_REFUSED) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error: Wrong IOCTL transaction type for current state.\n");
    VEK_FREE(block);
    return VEK_INVALID_PARAMETER;
  }
  VekEepromCommand header;
  header.Command = write ? VEK_ETHTOOL_SET_EEPROM : VEK_ETHTOOL_GET_EEPROM;
  // Only the module's byte: a wider value would reach the access code and
  // the device id.
  header.Magic = static_cast<uint32_t>(handle->DeviceId) << 16 | code | (module & 0xFFu);
  header.Offset = offset;
  header.Length = length;
  memcpy(block, &header, sizeof(header));
  if (write && data != nullptr && accessType != VEK_NVM_TYPE_ERASE && length > 0) {
    memcpy(block + sizeof(header), data, length);
  }

  struct ifreq request;
  memset(&request, 0, sizeof(request));
  memcpy(request.ifr_name, handle->OsContext->InterfaceName,
         strnlen(handle->OsContext->InterfaceName, IFNAMSIZ - 1));
  request.ifr_data = reinterpret_cast<char*>(block);
  VekStatus status = VEK_SUCCESS;
  if (Os().ioctl(handle->OsDriverSocket, SIOCETHTOOL, &request) < 0) {
    int error = errno;
    status = _VekOsSpecIoctlResultToVekErrorCode(
        error, write ? VEK_FLASH_WRITE_FAILED : VEK_FLASH_READ_FAILED);
    if (write) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error %d: Can not write to NVM via Base Driver.\n",
                          error);
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "Error %d: Can not read from NVM via Base Driver, module %d, offset "
                          "0x%X, data length %d.\n",
                          error, static_cast<int>(module & 0xFFu), offset,
                          static_cast<int>(length));
    }
    // A start that failed opened nothing.
    if (code == VEK_NVM_ACCESS_WRITE_START) {
      (write ? Global_NvmWriteState : Global_NvmReadState) = 0;
    }
  } else if (!write && length > 0) {
    memcpy(out, block + sizeof(header), length);
  }
  VEK_FREE(block);
  return status;
}

}  // namespace

VekStatus _VekBaseDriverWriteFlash(VekAdapterHandle handle, uint32_t accessType, uint32_t module,
                                   uint32_t offset, uint8_t* data, uint32_t length) {
  return NvmRequest(handle, true, accessType, module, offset, data, nullptr, length);
}

VekStatus _VekBaseDriverReadFlashEx(VekAdapterHandle handle, uint32_t accessType, uint32_t module,
                                    uint32_t offset, uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr && length > 0) return VEK_INVALID_PARAMETER;
  return NvmRequest(handle, false, accessType, module, offset, nullptr, buffer, length);
}

VekStatus _VekBaseDriverReadFlash(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                  uint8_t* buffer, uint32_t length) {
  return _VekBaseDriverReadFlashEx(handle, VEK_NVM_TYPE_READ, module, offset, buffer, length);
}

VekStatus _VekBaseDriverReadEeprom16(VekAdapterHandle handle, uint32_t wordOffset,
                                     uint16_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint8_t bytes[2] = {};
  VekStatus status =
      _VekBaseDriverReadFlashEx(handle, VEK_NVM_TYPE_READ, 0, 2 * wordOffset, bytes, 2);
  if (status == VEK_SUCCESS) *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return status;
}

VekStatus _VekBaseDriverWriteEeprom16(VekAdapterHandle handle, uint32_t accessType,
                                      uint32_t wordOffset, uint16_t* value) {
  if (value == nullptr) {
    return _VekBaseDriverWriteFlash(handle, accessType, 0, 2 * wordOffset, nullptr, 1);
  }
  uint8_t bytes[2] = {static_cast<uint8_t>(*value), static_cast<uint8_t>(*value >> 8)};
  return _VekBaseDriverWriteFlash(handle, accessType, 0, 2 * wordOffset, bytes, 2);
}

VekStatus _VekBaseDriverEraseFlashModule(VekAdapterHandle handle, uint32_t module,
                                         uint16_t length) {
  return _VekBaseDriverWriteFlash(handle, VEK_NVM_TYPE_ERASE, module, 0, nullptr, length);
}

VekStatus _VekBaseDriverSendCommand(VekAdapterHandle handle, uint8_t* buffer, uint32_t size) {
  return _VekBaseDriverWriteFlash(handle, VEK_NVM_TYPE_COMMAND, 0, 0, buffer, size);
}

VekStatus _VekBaseDriverReceiveWriteback(VekAdapterHandle handle, uint8_t* buffer,
                                         uint32_t length) {
  return _VekBaseDriverReadFlashEx(handle, VEK_NVM_TYPE_COMMAND, 0, 0, buffer, length);
}
