// Stand-ins for the OS side of adapter attach until it is built in: an
// adapter attaches in driverless mode without the OS network driver's
// socket, interrupts are not available and DMA memory comes from the
// non-paged allocator. Removed when the attach lands.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/memory_map.h"
#include "vek/src/linux/library/os_services.h"

VekStatus _VekInitializeAdapterOs(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                  struct AdapterStructure* adapter, uint32_t initFlags) {
  (void)location;
  (void)initFlags;
  if (!_VekIsAdapterStructureValid(adapter, __FILE__, __LINE__) || deviceInformation == nullptr) {
    return VEK_INVALID_PARAMETER;
  }
  adapter->OsContext = static_cast<DeviceContext*>(VEK_ALLOCATE(sizeof(DeviceContext)));
  if (adapter->OsContext == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  adapter->AttachMode = VEK_ATTACH_DRIVERLESS;
  return VEK_SUCCESS;
}

VekStatus _VekPostInitializeAdapterOs(struct AdapterStructure* adapter) {
  (void)adapter;
  return VEK_SUCCESS;
}

VekStatus _VekReleaseAdapterOs(struct AdapterStructure* adapter) {
  if (adapter == nullptr || adapter->OsContext == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_FREE(adapter->OsContext);
  adapter->OsContext = nullptr;
  return VEK_SUCCESS;
}

VekStatus _VekInitializeInterruptsOs(struct AdapterStructure* adapter) {
  (void)adapter;
  return VEK_INVALID_PARAMETER;
}

VekStatus _VekUninitializeInterruptsOs(struct AdapterStructure* adapter) {
  (void)adapter;
  return VEK_INVALID_PARAMETER;
}

bool _VekHasInterruptOccurredOs(struct AdapterStructure* adapter) {
  (void)adapter;
  return false;
}

void* _VekAllocateMemoryNonPagedOs(struct AdapterStructure* adapter, uint32_t size,
                                   uint32_t alignment, uint64_t* physicalAddress) {
  (void)adapter;
  return _VekAllocateMemoryNonPaged(size, alignment, physicalAddress, __FILE__, __LINE__);
}

void _VekFreeMemoryNonPagedOs(struct AdapterStructure* adapter, void* address) {
  (void)adapter;
  _VekFreeMemoryNonPaged(address, __FILE__, __LINE__);
}
