// The helper driver's ioctl protocol: one fixed-size request block per call
// on "/dev/vek". The layout is shared with the kernel module, so every offset
// and size below is part of the wire format.
#pragma once

#include <stdint.h>

#include "vek.h"

// Request codes, the plain ioctl numbers.
#define VEK_IOCTL_CORE 0x801u
#define VEK_IOCTL_PCI 0x802u
#define VEK_IOCTL_INTERRUPT 0x803u
#define VEK_IOCTL_OS 0x804u

#define VEK_IOCTL_BLOCK_SIZE 4104u
#define VEK_IOCTL_PAYLOAD_SIZE 4088u
// Offsets below are from the start of the block; the payload starts at 16.
#define VEK_IOCTL_PAYLOAD_OFFSET 16u

#pragma pack(push, 1)
struct DriverIoctlRequest {
  uint64_t Function;
  uint32_t PayloadSize;
  uint32_t Reserved;
  uint8_t Payload[VEK_IOCTL_PAYLOAD_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(DriverIoctlRequest) == VEK_IOCTL_BLOCK_SIZE, "request block is 4104 bytes");

// Core function numbers (request 0x801).
enum : uint64_t {
  VEK_CORE_READ_PORT8 = 1,
  VEK_CORE_READ_PORT16 = 2,
  VEK_CORE_READ_PORT32 = 3,
  VEK_CORE_WRITE_PORT8 = 7,
  VEK_CORE_WRITE_PORT16 = 8,
  VEK_CORE_WRITE_PORT32 = 9,
  VEK_CORE_READ_REGISTER8 = 13,
  VEK_CORE_READ_REGISTER16 = 14,
  VEK_CORE_READ_REGISTER32 = 15,
  VEK_CORE_WRITE_REGISTER8 = 19,
  VEK_CORE_WRITE_REGISTER16 = 20,
  VEK_CORE_WRITE_REGISTER32 = 21,
  VEK_CORE_MMAP = 25,
  VEK_CORE_UNMAP = 26,
  VEK_CORE_TIME_STAMP = 27,
  VEK_CORE_DELAY = 36,
  VEK_CORE_PHYSICAL_ADDRESS = 37,
  VEK_CORE_ALLOCATE_NON_PAGED = 38,
  VEK_CORE_FREE_NON_PAGED = 39,
  VEK_CORE_ATOMIC_INCREMENT = 40,
  VEK_CORE_ATOMIC_DECREMENT = 41,
  VEK_CORE_ATOMIC_TEST_SET = 42,
  VEK_CORE_DEBUG_PRINT = 47,
  VEK_CORE_KMEMSET = 48,
  VEK_CORE_KTOU_MEMCPY = 49,
  VEK_CORE_KTOK_MEMCPY = 50,
  VEK_CORE_UTOK_MEMCPY = 51,
  VEK_CORE_DRIVER_LOGS = 54,
  VEK_CORE_ALLOCATE_NON_PAGED_EX = 55,
  VEK_CORE_FREE_NON_PAGED_EX = 56,
  VEK_CORE_MMAP_EX = 57,
  VEK_CORE_UNMAP_EX = 58,
  VEK_CORE_PHYSICAL_ADDRESS_EX = 59,
};

// PCI function numbers (request 0x802).
enum : uint64_t {
  VEK_PCI_DEVICE_COUNT = 1,
  VEK_PCI_DEVICE_LIST = 2,
  VEK_PCI_CONFIG_SPACE = 3,
  VEK_PCI_READ_CONFIG32 = 4,
  VEK_PCI_WRITE_CONFIG32 = 5,
  VEK_PCI_WRITE_CONFIG_VARIABLE = 6,
};

// Interrupt function numbers (request 0x803).
enum : uint64_t {
  VEK_INTERRUPT_START = 1,
  VEK_INTERRUPT_STOP = 3,
};

// OS-specific function numbers (request 0x804).
enum : uint64_t {
  VEK_OS_IS_ADAPTER_IN_USE = 1,
  VEK_OS_MARK_ADAPTER_IN_USE = 2,
  VEK_OS_REQUEST_RESOURCES = 3,
  VEK_OS_RELEASE_RESOURCES = 4,
  VEK_OS_GET_REFERENCE_COUNT = 5,
  VEK_OS_INCREMENT_REFERENCE_COUNT = 6,
  VEK_OS_DECREMENT_REFERENCE_COUNT = 7,
  VEK_OS_FILL_RESOURCES = 8,
  VEK_OS_DRIVER_VERSION = 9,
  VEK_OS_ALLOCATE_NON_PAGED_PCI = 10,
  VEK_OS_FREE_NON_PAGED_PCI = 11,
  VEK_OS_READ_PCIEX_BYTE = 12,
  VEK_OS_WRITE_PCIEX_BYTE = 13,
  VEK_OS_RUN_DOMAIN = 14,
  VEK_OS_IOMMU = 15,
};

// The domain a Xen guest runs in, as the driver reports it.
#define VEK_DOMAIN_XEN_GUEST 2u

// Sends one block on a descriptor; returns the ioctl's own result.
int _VekSendDriverRequest(int descriptor, uint32_t code, void* block);

// Core services beyond the public wrappers.
uint64_t _VekAllocateMemoryNonPagedIoctl(uint32_t size, uint32_t alignment,
                                         uint64_t* physicalAddress);
void _VekFreeMemoryNonPagedIoctl(uint64_t kernelAddress);
uint64_t _VekAllocateMemoryNonPagedExIoctl(uint32_t size, uint32_t alignment,
                                           uint64_t* physicalAddress, uint64_t deviceHandle);
void _VekFreeMemoryNonPagedExIoctl(uint64_t kernelAddress, uint64_t deviceHandle);
// Switches the driver's own log on (1) or off (0); returns the ioctl's result.
int _VekEnableDebugPrintIoctl(uint8_t enable);

// PCI requests. Without a connected driver the status-bearing ones report
// VEK_TULL_DRIVER_NOT_CONNECTED; a failed ioctl reports VEK_IOCTL_FAILED.
uint16_t _VekReadPciDeviceCountIoctl(void);
VekStatus _VekReadPciDeviceIoctl(DeviceLocation* locations, uint16_t* count);
VekStatus _VekFillPciConfigSpecIoctl(DeviceLocation location, uint8_t* configSpace, uint32_t count);
VekStatus _VekOSReadPciConfig32Ioctl(DeviceLocation location, uint32_t dwordIndex, uint32_t* value);
VekStatus _VekOSWritePciConfig32Ioctl(DeviceLocation location, uint32_t dwordIndex, uint32_t value);
VekStatus _VekOSWritePciConfigVariableIoctl(DeviceLocation location, uint32_t dwordIndex,
                                            uint8_t byteEnables, uint32_t value);

// Interrupt requests for the adapter's kernel-mode context block; 1 without
// the driver.
uint32_t _VekInterruptRequestIoctl(uint64_t function, uint64_t kernelModeContext);

// OS-specific requests. The adapter's OS device context keeps the in-use mark
// and the kernel device handle; callers pass those fields.
uint8_t _VekIsAdapterInUse(DeviceLocation location);
uint8_t _VekMarkAdapterInUse(uint8_t* inUseMark, DeviceLocation location, uint8_t inUse);
// The body of the device-resource requests (OS functions 3 and 8): the
// resources the driver returns, packed into the record, and the kernel
// device handle.
VekStatus _VekDeviceResourceIoctl(uint64_t function, uint64_t* kernelDeviceHandle,
                                  DeviceLocation location, VEK_DEVICE* device);
VekStatus _VekRequestDeviceResourceIoctl(uint64_t* kernelDeviceHandle, DeviceLocation location,
                                         VEK_DEVICE* device);
VekStatus _VekFillDeviceResourceIoctl(uint64_t* kernelDeviceHandle, DeviceLocation location,
                                      VEK_DEVICE* device);
VekStatus _VekReleaseDeviceResourceIoctl(uint64_t kernelDeviceHandle, DeviceLocation location);
uint64_t _VekAllocateMemoryNonPagedPciIoctl(uint64_t deviceHandle, uint32_t size,
                                            uint32_t alignment, uint64_t* physicalAddress);
void _VekFreeMemoryNonPagedPciIoctl(uint64_t deviceHandle, uint64_t kernelAddress,
                                    uint64_t physicalAddress, uint32_t size);
VekStatus _VekOsSpecReadPciExByteIoctl(DeviceLocation location, uint32_t byteOffset,
                                       uint8_t* value);
VekStatus _VekOsWritePciExByteIoctl(DeviceLocation location, uint32_t byteOffset, uint8_t value);
bool _VekIsIommuEnabled(void);
