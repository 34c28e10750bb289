// Dispatchers that trace their entry or their outcome: mPHY modes, UDP
// tunnels, thermal data, firmware status and version, and the alternate RAM.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/status_codes.h"

/* Entry-traced: the line comes before the handle test. */

VekStatus _VekModuleSetMphyGbeMode(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Enter VekSetMphyGbeMode function\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.SetMphyGbeMode == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.SetMphyGbeMode(handle);
}

VekStatus _VekModuleSetMphyGa64Mode(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.SetMphyGa64Mode == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.SetMphyGa64Mode(handle);
}

VekStatus _VekModuleSetMphyLoopbackInGa64Mode(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.SetMphyLoopbackInGa64Mode == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.SetMphyLoopbackInGa64Mode(handle);
}

VekStatus _VekModuleAddUdpTunnel(VekAdapterHandle handle, uint16_t udpPort, uint8_t tunnelKind,
                                 void* context) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Enter VekAddUdpTunnel function\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.AddUdpTunnel == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.AddUdpTunnel(handle, udpPort, tunnelKind, context);
}

VekStatus _VekModuleDelUdpTunnel(VekAdapterHandle handle, uint8_t tunnelIndex) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Enter VekDelUdpTunnel function\n");
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.DelUdpTunnel == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.DelUdpTunnel(handle, tunnelIndex);
}

VekStatus _VekModuleReadThermalData(VekAdapterHandle handle, void* thermalData) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Enter VekReadThermalData function\n");
  if (!VEK_HANDLE_VALID(handle) || thermalData == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadThermalData == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadThermalData(handle, thermalData);
}

/* Outcome-traced: success and failure (the empty slot included) each have
   their line. */

VekStatus _VekModuleGetFirmwareStatus(VekAdapterHandle handle, uint32_t* status) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (status == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus result = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.GetFirmwareStatus != nullptr) {
    result = handle->Functions.GetFirmwareStatus(handle, status);
  }
  if (result == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Firmware status read successfully.\n");
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_ERROR,
                        "Firmware status read failed with status code %d: %s\n", (int32_t)result,
                        _VekStatusText(result));
  }
  return result;
}

VekStatus _VekModuleGetFirmwareVersion(VekAdapterHandle handle, char* version) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (version == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus result = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.GetFirmwareVersion != nullptr) {
    result = handle->Functions.GetFirmwareVersion(handle, version);
  }
  if (result == VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Firmware version read successfully\n");
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_ERROR,
                        "Firmware version read failed with status code %d: %s\n", (int32_t)result,
                        _VekStatusText(result));
  }
  return result;
}

/* Alternate RAM: addresses and sizes count dwords. An access must lie
   inside the RAM as a whole, not only start inside it. */

namespace {

// The alternate RAM's size; 0 when it cannot be asked (a bad handle).
uint32_t AltRamSize(VekAdapterHandle handle) {
  uint32_t size = 0;
  if (VekGetAltRamSize(handle, &size) != VEK_SUCCESS) size = 0;
  return size;
}

bool InsideAltRam(uint32_t address, uint32_t count, uint32_t size) {
  // Even an empty access needs an address inside the RAM.
  if (address >= size) return false;
  return static_cast<uint64_t>(address) + count <= size;
}

}  // namespace

VekStatus _VekModuleReadAltRam(VekAdapterHandle handle, uint32_t address, uint32_t bufferSize,
                               uint32_t* buffer) {
  VekMaskedDebugPrint(VEK_DEBUG_REG_READ,
                      "Enter VekReadAltRam function, Address: %x, BufferSize: %x\n", address,
                      bufferSize);
  uint32_t size = AltRamSize(handle);
  if (!VEK_HANDLE_VALID(handle) || buffer == nullptr || !InsideAltRam(address, bufferSize, size)) {
    return VEK_INVALID_PARAMETER;
  }
  if (handle->Functions.ReadAltRam == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadAltRam(handle, address, bufferSize, buffer);
}

VekStatus _VekModuleWriteAltRam(VekAdapterHandle handle, uint32_t address, uint32_t bufferSize,
                                uint32_t* buffer) {
  VekMaskedDebugPrint(VEK_DEBUG_REG_WRITE,
                      "Enter VekWriteAltRam function, Address: %x, BufferSize: %x\n", address,
                      bufferSize);
  uint32_t size = AltRamSize(handle);
  if (!VEK_HANDLE_VALID(handle) || buffer == nullptr || !InsideAltRam(address, bufferSize, size)) {
    return VEK_INVALID_PARAMETER;
  }
  if (handle->Functions.WriteAltRam == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WriteAltRam(handle, address, bufferSize, buffer);
}

VekStatus _VekModuleReadAltRam32(VekAdapterHandle handle, uint32_t address, uint32_t* value) {
  VekMaskedDebugPrint(VEK_DEBUG_REG_READ, "Enter VekReadAltRam32 function, Address: %x\n", address);
  uint32_t size = AltRamSize(handle);
  if (!VEK_HANDLE_VALID(handle) || value == nullptr || !InsideAltRam(address, 1, size)) {
    return VEK_INVALID_PARAMETER;
  }
  if (handle->Functions.ReadAltRam32 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ReadAltRam32(handle, address, value);
}

VekStatus _VekModuleWriteAltRam32(VekAdapterHandle handle, uint32_t address, uint32_t value) {
  VekMaskedDebugPrint(VEK_DEBUG_REG_WRITE,
                      "Enter VekWriteAltRam32 function, Address: %x, Value: %x\n", address, value);
  uint32_t size = AltRamSize(handle);
  if (!VEK_HANDLE_VALID(handle) || !InsideAltRam(address, 1, size)) return VEK_INVALID_PARAMETER;
  if (handle->Functions.WriteAltRam32 == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.WriteAltRam32(handle, address, value);
}
