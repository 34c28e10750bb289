// The adapter's start and unit switches with the event callbacks run after
// them, the offload state kept in the record, and the resource methods.

#include "vek/src/adapter/adapter_interface.h"

namespace {

// The offload mode bit the DCE arbiter switches.
const uint32_t kOffloadDceArbiter = 0x00100000u;

// Indexes the record's table with no range check, so callers must pass a kind below
// VEK_EVENT_KINDS; the three here pass fixed constants. An empty entry is skipped, and the
// callback cannot change the caller's status.
void RunCallback(AdapterStructure* adapter, uint32_t kind) {
  const AdapterEventCallback& event = adapter->EventCallbacks[kind];
  if (event.Callback != nullptr) event.Callback(event.Context);
}

}  // namespace

VekStatus _VekModuleStartAdapter(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.StartAdapter == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = handle->Functions.StartAdapter(handle);
  if (status != VEK_SUCCESS) return status;
  // RunCallback tests for an empty entry itself; this test only keeps the trace line from being
  // printed when no callback is registered.
  if (handle->EventCallbacks[VEK_EVENT_START].Callback != nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DESC_SETUP,
                        "Calling user-registered start event callback.\n");
    RunCallback(handle, VEK_EVENT_START);
  }
  return VEK_SUCCESS;
}

VekStatus _VekModuleSetTransmitUnit(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.SetTransmitUnit == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = handle->Functions.SetTransmitUnit(handle, enable);
  if (status != VEK_SUCCESS) return status;
  // Reached only after the module's switch succeeded, and for both directions: the callback gets
  // its context but not the enable value.
  RunCallback(handle, VEK_EVENT_TRANSMIT_UNIT);
  return VEK_SUCCESS;
}

VekStatus _VekModuleSetReceiveUnit(VekAdapterHandle handle, uint8_t enable) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.SetReceiveUnit == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = handle->Functions.SetReceiveUnit(handle, enable);
  if (status != VEK_SUCCESS) return status;
  RunCallback(handle, VEK_EVENT_RECEIVE_UNIT);
  return VEK_SUCCESS;
}

VekStatus VekRegisterEventCallback(VekAdapterHandle handle, VekEventCallback callback,
                                   uint32_t kind, uint64_t context) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (callback == nullptr || kind >= VEK_EVENT_KINDS) return VEK_INVALID_PARAMETER;
  // One callback is kept per kind, so a second registration replaces the first. The context is
  // stored as a plain number and handed back unchanged, so whatever it refers to must outlive the
  // registration.
  handle->EventCallbacks[kind].Callback = callback;
  handle->EventCallbacks[kind].Context = context;
  return VEK_SUCCESS;
}

VekStatus VekUnregisterEventCallback(VekAdapterHandle handle, uint32_t kind) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (kind >= VEK_EVENT_KINDS) return VEK_INVALID_PARAMETER;
  // Clearing a kind that has no callback also succeeds, so callers may unregister without checking
  // first.
  handle->EventCallbacks[kind].Callback = nullptr;
  handle->EventCallbacks[kind].Context = 0;
  return VEK_SUCCESS;
}

uint32_t VekGetOffloadCapabilities(VekAdapterHandle handle) {
  // An answer of 0 means either an invalid handle or no capabilities; the two cannot be told apart
  // here.
  return VEK_HANDLE_VALID(handle) ? handle->OffloadCapabilities : 0;
}

uint32_t VekGetOffloadMode(VekAdapterHandle handle) {
  return VEK_HANDLE_VALID(handle) ? handle->OffloadMode : 0;
}

uint8_t VekIsOffloadCapable(VekAdapterHandle handle, uint32_t mask) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  // Every bit of the mask must be present: with capabilities 0x5, mask 0x4 gives 1, but mask 0x6
  // leaves 0x4 and gives 0. A mask of 0 gives 1 on a valid handle.
  return (handle->OffloadCapabilities & mask) == mask ? 1 : 0;
}

uint8_t VekIsOffloadEnabled(VekAdapterHandle handle, uint32_t mask) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  return (handle->OffloadMode & mask) == mask ? 1 : 0;
}

VekStatus _VekModuleSetOffloadMode(VekAdapterHandle handle, uint32_t mode) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (mode == 0 && handle->OffloadCapabilities == 0) return VEK_SUCCESS;
  if (mode == handle->OffloadMode) return VEK_SUCCESS;
  // One bit outside the capabilities refuses the whole request before the module is called, and
  // the recorded mode stays as it was. With capabilities 0x5, mode 0x6 leaves 0x2 and is refused.
  if ((mode & ~handle->OffloadCapabilities) != 0) return VEK_INVALID_PARAMETER;
  // Whenever the change cannot be made, no offload counts as enabled.
  if (handle->Functions.SetOffloadMode == nullptr) {
    handle->OffloadMode = 0;
    return VEK_NOT_IMPLEMENTED;
  }
  VekStatus status = handle->Functions.SetOffloadMode(handle, mode);
  handle->OffloadMode = status == VEK_SUCCESS ? mode : 0;
  return status;
}

VekStatus _VekModuleSetHwDceArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                                 void* configuration) {
  if (!VEK_HANDLE_VALID(handle) || configuration == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.SetHwDceArbiterConfiguration == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = handle->Functions.SetHwDceArbiterConfiguration(handle, enable, configuration);
  // The mode is replaced as a whole, not merged: enable 1 requests the arbiter bit alone, any
  // other value requests mode 0. A failure here is returned although the module has already taken
  // the configuration.
  if (status == VEK_SUCCESS)
    status = VekSetOffloadMode(handle, enable == 1 ? kOffloadDceArbiter : 0);
  return status;
}

uint32_t VekGetCurrentResourceMethod(VekAdapterHandle handle, uint8_t transmitSide) {
  if (!VEK_HANDLE_VALID(handle)) return 0;
  // Only the value 1 selects the transmit side; any other value, 2 included, reads the receive
  // method.
  return transmitSide == 1 ? handle->TxResourceMethod : handle->RxResourceMethod;
}
