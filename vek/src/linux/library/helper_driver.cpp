// Requests to the helper driver. Each wrapper builds one request block
// (header and payload cleared), presets its result fields, sends it on the connected driver's
// descriptor and reads the results back from the same block. Without a
// connected driver nothing is sent and the preset results come back.
#include "vek/src/linux/library/helper_driver.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "os/os_calls.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/linux/library/os_services.h"

namespace {

template <typename T>
void Put(void* block, uint32_t offset, T value) {
  memcpy(static_cast<uint8_t*>(block) + offset, &value, sizeof(value));
}

template <typename T>
T Get(const void* block, uint32_t offset) {
  T value;
  memcpy(&value, static_cast<const uint8_t*>(block) + offset, sizeof(value));
  return value;
}

// Clears the header and the payload the function sends (every field a
// wrapper sets or reads lies in it); the rest of the 4,104-byte block is
// never looked at by the driver, so it is left as it is.
void Begin(DriverIoctlRequest* request, uint64_t function, uint32_t payloadSize) {
  const uint32_t payload =
      payloadSize < VEK_IOCTL_PAYLOAD_SIZE ? payloadSize : VEK_IOCTL_PAYLOAD_SIZE;
  memset(request, 0, offsetof(DriverIoctlRequest, Payload) + payload);
  request->Function = function;
  request->PayloadSize = payloadSize;
}

// Sends on the connected descriptor; false when nothing was sent or the
// ioctl failed.
bool Send(uint32_t code, void* block) {
  if (!VekIsTullDriverConnected()) return false;
  return _VekSendDriverRequest(Global_OsVariables.TullDriverDescriptor, code, block) >= 0;
}

// For requests whose status field is preset to 0, which would otherwise read
// as success when nothing reached the driver.
VekStatus SendWithStatus(uint32_t code, void* block) {
  if (!VekIsTullDriverConnected()) return VEK_TULL_DRIVER_NOT_CONNECTED;
  if (_VekSendDriverRequest(Global_OsVariables.TullDriverDescriptor, code, block) < 0) {
    return VEK_IOCTL_FAILED;
  }
  return Get<uint32_t>(block, 16);
}

}  // namespace

int _VekSendDriverRequest(int descriptor, uint32_t code, void* block) {
  return Os().ioctl(descriptor, code, block);
}

// ---------------------------------------------------------------------------
// Core services, request 0x801

uint8_t VekReadPort8Ioctl(uint16_t port) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_READ_PORT8, 16);
  Put<uint16_t>(&request, 24, port);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint8_t>(&request, 16);
}

uint16_t VekReadPort16Ioctl(uint16_t port) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_READ_PORT16, 16);
  Put<uint16_t>(&request, 24, port);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint16_t>(&request, 16);
}

uint32_t VekReadPort32Ioctl(uint16_t port) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_READ_PORT32, 16);
  Put<uint16_t>(&request, 24, port);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint32_t>(&request, 16);
}

uint8_t VekWritePort8Ioctl(uint16_t port, uint8_t value) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_WRITE_PORT8, 16);
  Put<uint16_t>(&request, 18, port);
  Put<uint8_t>(&request, 24, value);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint8_t>(&request, 16);
}

uint8_t VekWritePort16Ioctl(uint16_t port, uint16_t value) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_WRITE_PORT16, 16);
  Put<uint16_t>(&request, 18, port);
  Put<uint16_t>(&request, 24, value);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint8_t>(&request, 16);
}

uint8_t VekWritePort32Ioctl(uint16_t port, uint32_t value) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_WRITE_PORT32, 16);
  Put<uint16_t>(&request, 18, port);
  Put<uint32_t>(&request, 24, value);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint8_t>(&request, 16);
}

uint8_t VekReadRegister8Ioctl(uint64_t address) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_READ_REGISTER8, 16);
  Put<uint64_t>(&request, 24, address);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint8_t>(&request, 16);
}

uint16_t VekReadRegister16Ioctl(uint64_t address) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_READ_REGISTER16, 16);
  Put<uint64_t>(&request, 24, address);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint16_t>(&request, 16);
}

uint32_t VekReadRegister32Ioctl(uint64_t address) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_READ_REGISTER32, 16);
  Put<uint64_t>(&request, 24, address);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint32_t>(&request, 16);
}

uint8_t VekWriteRegister8Ioctl(uint64_t address, uint8_t value) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_WRITE_REGISTER8, 24);
  Put<uint64_t>(&request, 24, address);
  Put<uint8_t>(&request, 32, value);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint8_t>(&request, 16);
}

uint8_t VekWriteRegister16Ioctl(uint64_t address, uint16_t value) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_WRITE_REGISTER16, 24);
  Put<uint64_t>(&request, 24, address);
  Put<uint16_t>(&request, 32, value);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint8_t>(&request, 16);
}

uint8_t VekWriteRegister32Ioctl(uint64_t address, uint32_t value) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_WRITE_REGISTER32, 24);
  Put<uint64_t>(&request, 24, address);
  Put<uint32_t>(&request, 32, value);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint8_t>(&request, 16);
}

static VekStatus MmapIoctl(uint64_t function, uint64_t* mappedAddress, uint64_t physicalAddress,
                           uint32_t* length, uint64_t deviceHandle) {
  if (mappedAddress == nullptr || length == nullptr) return VEK_INVALID_PARAMETER;
  DriverIoctlRequest request;
  Begin(&request, function, 40);
  Put<uint32_t>(&request, 16, 1);
  Put<uint64_t>(&request, 32, physicalAddress);
  Put<uint32_t>(&request, 40, *length);
  if (function == VEK_CORE_MMAP_EX) Put<uint64_t>(&request, 48, deviceHandle);
  Send(VEK_IOCTL_CORE, &request);
  *mappedAddress = Get<uint64_t>(&request, 24);
  VekMaskedDebugPrint(
      VEK_DEBUG_DRIVER_MMAP,
      "Mapped VirtualAddress = %08X, PhysAddr = %08X, Req Len: %d, Actual Len: %d\n",
      (unsigned)*mappedAddress, (unsigned)physicalAddress, (int)*length,
      (int)Get<uint32_t>(&request, 40));
  return Get<uint32_t>(&request, 16);
}

static VekStatus UnmapIoctl(uint64_t function, uint64_t mappedAddress, uint64_t physicalAddress,
                            uint32_t length, uint64_t deviceHandle) {
  if (mappedAddress == 0) return VEK_INVALID_PARAMETER;
  DriverIoctlRequest request;
  Begin(&request, function, 40);
  Put<uint32_t>(&request, 16, 1);
  Put<uint64_t>(&request, 24, mappedAddress);
  Put<uint64_t>(&request, 32, physicalAddress);
  Put<uint32_t>(&request, 40, length);
  if (function == VEK_CORE_UNMAP_EX) Put<uint64_t>(&request, 48, deviceHandle);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint32_t>(&request, 16);
}

VekStatus VekMmapAddressIoctl(uint64_t* mappedAddress, uint64_t physicalAddress, uint32_t* length) {
  return MmapIoctl(VEK_CORE_MMAP, mappedAddress, physicalAddress, length, 0);
}

VekStatus VekUnmapAddressIoctl(uint64_t mappedAddress, uint64_t physicalAddress, uint32_t length) {
  return UnmapIoctl(VEK_CORE_UNMAP, mappedAddress, physicalAddress, length, 0);
}

VekStatus VekMmapAddressExIoctl(uint64_t* mappedAddress, uint64_t physicalAddress, uint32_t* length,
                                uint64_t deviceHandle) {
  return MmapIoctl(VEK_CORE_MMAP_EX, mappedAddress, physicalAddress, length, deviceHandle);
}

VekStatus VekUnmapAddressExIoctl(uint64_t mappedAddress, uint64_t physicalAddress, uint32_t length,
                                 uint64_t deviceHandle) {
  return UnmapIoctl(VEK_CORE_UNMAP_EX, mappedAddress, physicalAddress, length, deviceHandle);
}

uint64_t VekGetTimeStampIoctl(void) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_TIME_STAMP, 8);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint64_t>(&request, 16);
}

void VekDelayMicrosecondsIoctl(uint32_t microseconds) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_DELAY, 4);
  Put<uint32_t>(&request, 16, microseconds);
  Send(VEK_IOCTL_CORE, &request);
}

uint64_t VekGetPhysicalMemoryAddressIoctl(uint64_t address) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_PHYSICAL_ADDRESS, 24);
  Put<uint64_t>(&request, 24, address);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint64_t>(&request, 16);
}

uint64_t VekGetPhysicalMemoryAddressExIoctl(uint64_t address) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_PHYSICAL_ADDRESS_EX, 24);
  Put<uint64_t>(&request, 24, address);
  Put<uint64_t>(&request, 32, 0);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint64_t>(&request, 16);
}

uint64_t _VekAllocateMemoryNonPagedIoctl(uint32_t size, uint32_t alignment,
                                         uint64_t* physicalAddress) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_ALLOCATE_NON_PAGED, 32);
  Put<uint32_t>(&request, 24, size);
  Put<uint32_t>(&request, 28, alignment);
  Send(VEK_IOCTL_CORE, &request);
  if (physicalAddress != nullptr) *physicalAddress = Get<uint64_t>(&request, 32);
  return Get<uint64_t>(&request, 16);
}

void _VekFreeMemoryNonPagedIoctl(uint64_t kernelAddress) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_FREE_NON_PAGED, 16);
  Put<uint64_t>(&request, 16, kernelAddress);
  Send(VEK_IOCTL_CORE, &request);
}

uint64_t _VekAllocateMemoryNonPagedExIoctl(uint32_t size, uint32_t alignment,
                                           uint64_t* physicalAddress, uint64_t deviceHandle) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_ALLOCATE_NON_PAGED_EX, 32);
  Put<uint32_t>(&request, 24, size);
  Put<uint32_t>(&request, 28, alignment);
  Put<uint64_t>(&request, 40, deviceHandle);
  Send(VEK_IOCTL_CORE, &request);
  if (physicalAddress != nullptr) *physicalAddress = Get<uint64_t>(&request, 32);
  return Get<uint64_t>(&request, 16);
}

void _VekFreeMemoryNonPagedExIoctl(uint64_t kernelAddress, uint64_t deviceHandle) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_FREE_NON_PAGED_EX, 16);
  Put<uint64_t>(&request, 16, kernelAddress);
  Put<uint64_t>(&request, 24, deviceHandle);
  Send(VEK_IOCTL_CORE, &request);
}

uint32_t VekAtomicIncrement32Ioctl(uint64_t address) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_ATOMIC_INCREMENT, 16);
  Put<uint64_t>(&request, 24, address);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint32_t>(&request, 16);
}

uint32_t VekAtomicDecrement32Ioctl(uint64_t address) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_ATOMIC_DECREMENT, 16);
  Put<uint64_t>(&request, 24, address);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint32_t>(&request, 16);
}

uint32_t VekAtomicTestSet32Ioctl(uint64_t address, uint32_t first, uint32_t second) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_ATOMIC_TEST_SET, 24);
  Put<uint64_t>(&request, 24, address);
  Put<uint32_t>(&request, 32, first);
  Put<uint32_t>(&request, 36, second);
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint32_t>(&request, 16);
}

VekStatus VekDebugPrintIoctl(const char* text) {
  if (text == nullptr) return VEK_INVALID_PARAMETER;
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_DEBUG_PRINT, 204);
  Put<uint32_t>(&request, 16, VEK_DEBUG_PRINT_FAILED);
  // At most 199 characters; the zeroed block supplies the terminator.
  memcpy(request.Payload + 4, text, strnlen(text, 199));
  Send(VEK_IOCTL_CORE, &request);
  return Get<uint32_t>(&request, 16);
}

// The copy and fill requests answer with the destination; without a driver
// nothing is copied and 0 comes back rather than a destination that was
// never written.
static uint64_t CopyIoctl(uint64_t function, uint64_t destination, uint64_t source,
                          uint64_t length) {
  DriverIoctlRequest request;
  Begin(&request, function, 24);
  Put<uint64_t>(&request, 16, source);
  Put<uint64_t>(&request, 24, destination);
  Put<uint64_t>(&request, 32, length);
  if (!Send(VEK_IOCTL_CORE, &request)) return 0;
  return Get<uint64_t>(&request, 24);
}

uint64_t VekKMemsetIoctl(uint64_t destination, uint32_t fill, uint64_t length) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_KMEMSET, 24);
  Put<uint32_t>(&request, 16, fill);
  Put<uint64_t>(&request, 24, destination);
  Put<uint64_t>(&request, 32, length);
  if (!Send(VEK_IOCTL_CORE, &request)) return 0;
  return Get<uint64_t>(&request, 24);
}

uint64_t VekKtoUMemcpyIoctl(uint64_t destination, uint64_t source, uint64_t length) {
  return CopyIoctl(VEK_CORE_KTOU_MEMCPY, destination, source, length);
}

uint64_t VekKtoKMemcpyIoctl(uint64_t destination, uint64_t source, uint64_t length) {
  return CopyIoctl(VEK_CORE_KTOK_MEMCPY, destination, source, length);
}

uint64_t VekUtoKMemcpyIoctl(uint64_t destination, uint64_t source, uint64_t length) {
  return CopyIoctl(VEK_CORE_UTOK_MEMCPY, destination, source, length);
}

int _VekEnableDebugPrintIoctl(uint8_t enable) {
  DriverIoctlRequest request;
  Begin(&request, VEK_CORE_DRIVER_LOGS, 1);
  Put<uint8_t>(&request, 16, enable);
  if (!VekIsTullDriverConnected()) return -1;
  return _VekSendDriverRequest(Global_OsVariables.TullDriverDescriptor, VEK_IOCTL_CORE, &request);
}

// ---------------------------------------------------------------------------
// PCI, request 0x802

uint16_t _VekReadPciDeviceCountIoctl(void) {
  DriverIoctlRequest request;
  Begin(&request, VEK_PCI_DEVICE_COUNT, 2);
  Send(VEK_IOCTL_PCI, &request);
  return Get<uint16_t>(&request, 16);
}

VekStatus _VekReadPciDeviceIoctl(DeviceLocation* locations, uint16_t* count) {
  if (locations == nullptr || count == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t capacity = *count;
  // The list does not fit the fixed block: it follows the header in a block
  // of its own, 16 bytes per location more than the fixed size.
  uint32_t blockSize = VEK_IOCTL_BLOCK_SIZE + 16u * capacity;
  uint8_t* block = static_cast<uint8_t*>(VEK_ALLOCATE(blockSize));
  if (block == nullptr) return VEK_INVALID_PARAMETER;
  Put<uint64_t>(block, 0, VEK_PCI_DEVICE_LIST);
  Put<uint32_t>(block, 8, VEK_IOCTL_PAYLOAD_SIZE + 16u * capacity);
  Put<uint16_t>(block, 20, capacity);
  VekStatus status = SendWithStatus(VEK_IOCTL_PCI, block);
  if (status == VEK_SUCCESS) memcpy(locations, block + 24, 16u * capacity);
  VEK_FREE(block);
  return status;
}

VekStatus _VekFillPciConfigSpecIoctl(DeviceLocation location, uint8_t* configSpace,
                                     uint32_t count) {
  if (configSpace == nullptr) return VEK_INVALID_PARAMETER;
  DriverIoctlRequest request;
  Begin(&request, VEK_PCI_CONFIG_SPACE, 288);
  Put<DeviceLocation>(&request, 24, location);
  Put<uint32_t>(&request, 40, count);
  VekStatus status = SendWithStatus(VEK_IOCTL_PCI, &request);
  if (status == VEK_SUCCESS) memcpy(configSpace, request.Payload + 28, 256);
  return status;
}

VekStatus _VekOSReadPciConfig32Ioctl(DeviceLocation location, uint32_t dwordIndex,
                                     uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  DriverIoctlRequest request;
  Begin(&request, VEK_PCI_READ_CONFIG32, 32);
  Put<DeviceLocation>(&request, 24, location);
  Put<uint32_t>(&request, 40, dwordIndex);
  VekStatus status = SendWithStatus(VEK_IOCTL_PCI, &request);
  *value = status == VEK_SUCCESS ? Get<uint32_t>(&request, 44) : 0xFFFFFFFFu;
  return status;
}

VekStatus _VekOSWritePciConfig32Ioctl(DeviceLocation location, uint32_t dwordIndex,
                                      uint32_t value) {
  DriverIoctlRequest request;
  Begin(&request, VEK_PCI_WRITE_CONFIG32, 32);
  Put<DeviceLocation>(&request, 24, location);
  Put<uint32_t>(&request, 40, dwordIndex);
  Put<uint32_t>(&request, 44, value);
  return SendWithStatus(VEK_IOCTL_PCI, &request);
}

VekStatus _VekOSWritePciConfigVariableIoctl(DeviceLocation location, uint32_t dwordIndex,
                                            uint8_t byteEnables, uint32_t value) {
  DriverIoctlRequest request;
  Begin(&request, VEK_PCI_WRITE_CONFIG_VARIABLE, 40);
  Put<DeviceLocation>(&request, 24, location);
  Put<uint32_t>(&request, 40, dwordIndex);
  Put<uint8_t>(&request, 44, byteEnables);
  Put<uint32_t>(&request, 48, value);
  return SendWithStatus(VEK_IOCTL_PCI, &request);
}

// ---------------------------------------------------------------------------
// Interrupts, request 0x803

uint32_t _VekInterruptRequestIoctl(uint64_t function, uint64_t kernelModeContext) {
  DriverIoctlRequest request;
  Begin(&request, function, 16);
  Put<uint32_t>(&request, 16, 1);
  Put<uint64_t>(&request, 24, kernelModeContext);
  Send(VEK_IOCTL_INTERRUPT, &request);
  return Get<uint32_t>(&request, 16);
}

// ---------------------------------------------------------------------------
// OS-specific services, request 0x804

uint8_t _VekIsAdapterInUse(DeviceLocation location) {
  DriverIoctlRequest request;
  Begin(&request, VEK_OS_IS_ADAPTER_IN_USE, 24);
  Put<DeviceLocation>(&request, 16, location);
  Send(VEK_IOCTL_OS, &request);
  return Get<uint8_t>(&request, 32);
}

uint8_t _VekMarkAdapterInUse(uint8_t* inUseMark, DeviceLocation location, uint8_t inUse) {
  if (inUseMark != nullptr) *inUseMark = inUse;
  DriverIoctlRequest request;
  Begin(&request, VEK_OS_MARK_ADAPTER_IN_USE, 24);
  Put<DeviceLocation>(&request, 16, location);
  Put<uint8_t>(&request, 33, inUse);
  Send(VEK_IOCTL_OS, &request);
  return Get<uint8_t>(&request, 32);
}

VekStatus _VekDeviceResourceIoctl(uint64_t function, uint64_t* kernelDeviceHandle,
                                  DeviceLocation location, VEK_DEVICE* device) {
  if (device == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR | VEK_DEBUG_DEVICE_SETUP, "ERROR: Device is NULL\n");
    return VEK_INVALID_PARAMETER;
  }
  if (kernelDeviceHandle == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR | VEK_DEBUG_DEVICE_SETUP, "ERROR: DeviceContext is NULL\n");
    return VEK_INVALID_PARAMETER;
  }
  DriverIoctlRequest request;
  Begin(&request, function, 104);
  Put<uint32_t>(&request, 16, 1);
  Put<DeviceLocation>(&request, 24, location);
  Send(VEK_IOCTL_OS, &request);

  DeviceResource returned[VEK_MAX_DEVICE_RESOURCES];
  for (uint32_t i = 0; i < VEK_MAX_DEVICE_RESOURCES; ++i) {
    returned[i].Kind = Get<uint32_t>(&request, 40 + 12 * i);
    returned[i].Base = Get<uint64_t>(&request, 44 + 12 * i);
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "The Ioresource returned %08x'%08x, of type %d\n",
                        (uint32_t)(returned[i].Base >> 32), (uint32_t)returned[i].Base,
                        (int)returned[i].Kind);
  }
  VekStatus status = Get<uint32_t>(&request, 16);
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "The Status from the ioctl returned  %d\n",
                      (int)status);
  if (status != VEK_SUCCESS) return status;

  uint32_t count = 0;
  DeviceResource packed[VEK_MAX_DEVICE_RESOURCES] = {};
  for (const DeviceResource& resource : returned) {
    if (resource.Base != 0) packed[count++] = resource;
  }
  memcpy(device->Resources, packed, sizeof(packed));
  if (count != device->ResourceCount) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR,
                        "The PCi BAR resource count and the system resource count do not match\n");
    device->ResourceCount = count;
  }

  uint64_t kernelDevice = Get<uint64_t>(&request, 112);
  if (kernelDevice == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR, "Did not received pDev pointer to device in kernel.\n");
    return VEK_PCI_CONFIG_NOT_AVAILABLE;
  }
  *kernelDeviceHandle = kernelDevice;
  return VEK_SUCCESS;
}

VekStatus _VekRequestDeviceResourceIoctl(uint64_t* kernelDeviceHandle, DeviceLocation location,
                                         VEK_DEVICE* device) {
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Request pci memory regions.\n");
  return _VekDeviceResourceIoctl(VEK_OS_REQUEST_RESOURCES, kernelDeviceHandle, location, device);
}

VekStatus _VekFillDeviceResourceIoctl(uint64_t* kernelDeviceHandle, DeviceLocation location,
                                      VEK_DEVICE* device) {
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Get pci memory regions.\n");
  return _VekDeviceResourceIoctl(VEK_OS_FILL_RESOURCES, kernelDeviceHandle, location, device);
}

VekStatus _VekReleaseDeviceResourceIoctl(uint64_t kernelDeviceHandle, DeviceLocation location) {
  DriverIoctlRequest request;
  Begin(&request, VEK_OS_RELEASE_RESOURCES, 104);
  Put<uint32_t>(&request, 16, VEK_DRIVER_CONNECTION_FAILED);
  Put<DeviceLocation>(&request, 24, location);
  Put<uint64_t>(&request, 112, kernelDeviceHandle);
  Send(VEK_IOCTL_OS, &request);
  return Get<uint32_t>(&request, 16);
}

uint64_t _VekAllocateMemoryNonPagedPciIoctl(uint64_t deviceHandle, uint32_t size,
                                            uint32_t alignment, uint64_t* physicalAddress) {
  DriverIoctlRequest request;
  Begin(&request, VEK_OS_ALLOCATE_NON_PAGED_PCI, 40);
  Put<uint64_t>(&request, 16, deviceHandle);
  Put<uint32_t>(&request, 32, size);
  Put<uint32_t>(&request, 36, alignment);
  Send(VEK_IOCTL_OS, &request);
  if (physicalAddress != nullptr) *physicalAddress = Get<uint64_t>(&request, 40);
  return Get<uint64_t>(&request, 24);
}

void _VekFreeMemoryNonPagedPciIoctl(uint64_t deviceHandle, uint64_t kernelAddress,
                                    uint64_t physicalAddress, uint32_t size) {
  DriverIoctlRequest request;
  Begin(&request, VEK_OS_FREE_NON_PAGED_PCI, 32);
  Put<uint64_t>(&request, 16, deviceHandle);
  Put<uint64_t>(&request, 24, kernelAddress);
  Put<uint64_t>(&request, 32, physicalAddress);
  Put<uint32_t>(&request, 40, size);
  Send(VEK_IOCTL_OS, &request);
}

// Extended configuration space holds bytes 0 to 4095; an offset beyond it is
// never handed to the driver.
static const uint32_t kLastPciExByte = 4095;

VekStatus _VekOsSpecReadPciExByteIoctl(DeviceLocation location, uint32_t byteOffset,
                                       uint8_t* value) {
  if (value == nullptr || byteOffset > kLastPciExByte) return VEK_INVALID_PARAMETER;
  DriverIoctlRequest request;
  Begin(&request, VEK_OS_READ_PCIEX_BYTE, 32);
  Put<DeviceLocation>(&request, 24, location);
  Put<uint32_t>(&request, 40, byteOffset);
  VekMaskedDebugPrint(VEK_DEBUG_PCIEX_BYTE, "calling the Ioctl for Config space\n");
  VekStatus status = SendWithStatus(VEK_IOCTL_OS, &request);
  VekMaskedDebugPrint(VEK_DEBUG_PCIEX_BYTE, "back from the Ioctl for Config space 1\n");
  if (status == VEK_SUCCESS) *value = Get<uint8_t>(&request, 44);
  VekMaskedDebugPrint(VEK_DEBUG_PCIEX_BYTE, "bact from the Ioctl for Config space\n");
  return status;
}

VekStatus _VekOsWritePciExByteIoctl(DeviceLocation location, uint32_t byteOffset, uint8_t value) {
  if (byteOffset > kLastPciExByte) return VEK_INVALID_PARAMETER;
  DriverIoctlRequest request;
  Begin(&request, VEK_OS_WRITE_PCIEX_BYTE, 32);
  Put<DeviceLocation>(&request, 24, location);
  Put<uint32_t>(&request, 40, byteOffset);
  Put<uint8_t>(&request, 44, value);
  return SendWithStatus(VEK_IOCTL_OS, &request);
}

VekStatus VekGetOsRunDomain(uint32_t* domain) {
  if (domain == nullptr) return VEK_INVALID_PARAMETER;
  DriverIoctlRequest request;
  Begin(&request, VEK_OS_RUN_DOMAIN, 8);
  Put<uint32_t>(&request, 16, VEK_IOCTL_FAILED);
  Send(VEK_IOCTL_OS, &request);
  VekStatus status = Get<uint32_t>(&request, 16);
  if (status == VEK_SUCCESS) *domain = Get<uint32_t>(&request, 20);
  return status;
}

bool _VekIsIommuEnabled(void) {
  if (VekIsTullDriverConnected()) {
    DriverIoctlRequest request;
    Begin(&request, VEK_OS_IOMMU, 4);
    Put<uint32_t>(&request, 16, 2);
    Send(VEK_IOCTL_OS, &request);
    uint32_t answer = Get<uint32_t>(&request, 16);
    if (answer == 1) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Driver returned that IOMMU is enabled.\n");
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Kelvo-IOMMU %s\n", "enabled");
      return true;
    }
    if (answer != 2) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Kelvo-IOMMU %s\n", "disabled");
      return false;
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                      "Driver can't detect if IOMMU is enabled, try to use old method.\n");
  // The kernel log names the IOMMU when it is active. When the log cannot be
  // read the IOMMU is taken as enabled, the safe side for mapping.
  static const char* const kDmesg[] = {"dmesg", nullptr};
  OsRunResult result = {};
  bool enabled = true;
  if (Os().run(kDmesg, &result) == 0 && result.exitStatus >= 0) {
    enabled = result.output != nullptr && strstr(result.output, "Kelvo(R) Vireto") != nullptr;
  }
  free(result.output);
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Kelvo-IOMMU %s\n", enabled ? "enabled" : "disabled");
  return enabled;
}
