// Fields of the adapter record read or set directly, and the device helpers
// that work on PCI identity records without an adapter.

#include "vek/src/adapter/adapter_interface.h"

uint64_t VekGetMacType(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  return handle->MacType;
}

uint8_t VekIsSocDevice(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  return handle->SocDevice;
}

void* VekGetAdapterInterface(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return nullptr;
  return handle->ModuleBlock;
}

VekStatus VekGetVekInitFlags(VekAdapterHandle handle, uint32_t* initFlags) {
  if (initFlags == nullptr) return VEK_INVALID_PARAMETER;
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  *initFlags = handle->InitFlags;
  return VEK_SUCCESS;
}

VekStatus VekGetAdapterLocation(VekAdapterHandle handle, DeviceLocation* location) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (location == nullptr) return VEK_INVALID_PARAMETER;
  *location = handle->Location;
  return VEK_SUCCESS;
}

VekStatus VekGetVendorInformation(VekAdapterHandle handle, VendorInformation* identity) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (identity == nullptr) return VEK_INVALID_PARAMETER;
  identity->VendorId = handle->VendorId;
  identity->DeviceId = handle->DeviceId;
  identity->SubsystemVendorId = handle->SubsystemVendorId;
  identity->SubsystemId = handle->SubsystemId;
  identity->RevisionId = handle->RevisionId;
  return VEK_SUCCESS;
}

uint64_t VekGetAdapterAppContext(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  return handle->AppContext;
}

void VekSetAdapterAppContext(VekAdapterHandle handle, uint64_t context) {
  if (!VEK_HANDLE_VALID(handle)) return;
  handle->AppContext = context;
}

VekStatus VekSetResetDelay(VekAdapterHandle handle, uint32_t milliseconds) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  handle->ResetDelayMs = milliseconds;
  return VEK_SUCCESS;
}

void VekSetSkipFifoPartitionOnReset(VekAdapterHandle handle, uint8_t skip) {
  // A stale handle must not be written through.
  if (!VEK_HANDLE_VALID(handle)) return;
  handle->SkipFifoPartition = skip;
}

VekStatus VekSetTimesyncMode(VekAdapterHandle handle, uint32_t mode) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  handle->Timesync.Mode = mode;
  return VEK_SUCCESS;
}

VekStatus VekGetTimesyncMode(VekAdapterHandle handle, uint32_t* mode) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (mode == nullptr) return VEK_INVALID_PARAMETER;
  *mode = handle->Timesync.Mode;
  return VEK_SUCCESS;
}

namespace {

// The attach mode belongs to the OS side of the record, which checks the
// record's own self-check word. The handle table is asked first so that a
// released or foreign pointer is never read.
bool AttachedRecord(VekAdapterHandle handle) {
  return VEK_HANDLE_VALID(handle) && _VekIsAdapterStructureValid(handle, __FILE__, __LINE__);
}

}  // namespace

VekStatus _VekSetAdapterDriverMode(VekAdapterHandle handle, uint32_t mode) {
  if (!AttachedRecord(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (mode != VEK_ATTACH_HELPER_DRIVER && mode != VEK_ATTACH_DRIVERLESS_WITH_OS_DRIVER &&
      mode != VEK_ATTACH_DRIVERLESS) {
    return VEK_INVALID_PARAMETER;
  }
  handle->AttachMode = mode;
  return VEK_SUCCESS;
}

VekStatus VekReadAdapterDriverMode(VekAdapterHandle handle, uint32_t* mode) {
  if (!AttachedRecord(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (mode == nullptr) return VEK_INVALID_PARAMETER;
  *mode = handle->AttachMode;
  return VEK_SUCCESS;
}

/* Device helpers */

bool VekIsEmbeddedDevice(PCI_DEVICE* header) {
  if (header == nullptr) return false;
  switch (static_cast<uint16_t>(header->ConfigDword[0] >> 16)) {
    case 0x1014:
    case 0x1078:
    case 0x1209:
    case 0x2459:
    case 0x245D:
      return true;
    default:
      return false;
  }
}

bool VekIsAsfDevice(void) { return false; }

namespace {

// Replaces the 16-bit field at the byte offset of the header image.
void SetHeaderWord(PCI_DEVICE* header, uint32_t byteOffset, uint16_t value) {
  uint32_t& dword = header->ConfigDword[byteOffset / 4];
  uint32_t shift = (byteOffset % 4) * 8;
  dword = (dword & ~(0xFFFFu << shift)) | (static_cast<uint32_t>(value) << shift);
}

}  // namespace

VekStatus VekModifyPciDeviceStructure(PCI_DEVICE* header, VendorInformation* changes) {
  if (header == nullptr || changes == nullptr) return VEK_INVALID_PARAMETER;
  if (changes->VendorId != 0xFFFF) SetHeaderWord(header, 0x00, changes->VendorId);
  if (changes->DeviceId != 0xFFFF) SetHeaderWord(header, 0x02, changes->DeviceId);
  if (changes->RevisionId != 0xFF) {
    header->ConfigDword[0x08 / 4] = (header->ConfigDword[0x08 / 4] & ~0xFFu) | changes->RevisionId;
  }
  if (changes->SubsystemVendorId != 0xFFFF) {
    SetHeaderWord(header, 0x2C, changes->SubsystemVendorId);
  }
  if (changes->SubsystemId != 0xFFFF) SetHeaderWord(header, 0x2E, changes->SubsystemId);
  return VEK_SUCCESS;
}

VekStatus VekGetMultipleReceiveQueueConfig(VekAdapterHandle handle, void* configuration) {
  (void)handle;
  (void)configuration;
  return VEK_SUCCESS;
}

VekStatus VekConfigureMultipleReceiveQueues(VekAdapterHandle handle, void* configuration) {
  (void)handle;
  (void)configuration;
  return VEK_SUCCESS;
}
