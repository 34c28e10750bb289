// Devices that are gone: the one confirmation through configuration space,
// the sticky mark on the record, and the guard of the public calls.

#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_services.h"

uint32_t Global_VekGoneRecords = 0;
uint32_t Global_VekGoneEvents = 0;

uint32_t Global_VekPublicCallDepth = 0;

namespace {

// Public calls under way (a public function that calls another one nests).
uint32_t& gPublicDepth = Global_VekPublicCallDepth;

// The record, or the physical function a virtual function's record reaches
// its registers through, is gone.
bool RecordGone(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return false;
  if (handle->Gone != 0) return true;
  VekAdapterHandle parent = handle->Location.Virtual == 1 ? handle->Vf.ParentHandle : nullptr;
  return parent != nullptr && VEK_HANDLE_VALID(parent) && parent->Gone != 0;
}

bool IsVirtualFunction(const AdapterStructure* adapter) { return adapter->Location.Virtual == 1; }

}  // namespace

void _VekMarkAdapterGone(AdapterStructure* adapter) {
  if (adapter == nullptr || adapter->Gone != 0) return;
  adapter->Gone = 1;
  ++Global_VekGoneRecords;
  ++Global_VekGoneEvents;
  const DeviceLocation& at = adapter->Location;
  VekMaskedDebugPrint(VEK_DEBUG_ERROR,
                      "Adapter %04x:%02x:%02x.%x does not answer: the device is gone\n",
                      static_cast<uint32_t>(at.Segment), static_cast<uint32_t>(at.Bus),
                      static_cast<uint32_t>(VEK_LOCATION_DEVICE(at)),
                      static_cast<uint32_t>(VEK_LOCATION_FUNCTION(at)));
  // The rest of the call has no device to wait for.
  if (gPublicDepth != 0) Global_VekDeviceWaitsCut = 1;
}

void _VekForgetGoneAdapter(AdapterStructure* adapter) {
  if (adapter == nullptr || adapter->Gone == 0) return;
  adapter->Gone = 0;
  --Global_VekGoneRecords;
}

bool _VekConfirmAdapterGone(AdapterStructure* adapter) {
  if (adapter->Gone != 0) return true;
  // A virtual function's vendor and device ids read all ones by definition;
  // its class dword answers while it is there.
  const bool virtualFunction = IsVirtualFunction(adapter);
  uint32_t value = 0xFFFFFFFFu;
  VekStatus status = VekReadPciConfig32(adapter->Location, virtualFunction ? 2 : 0, &value);
  bool answers = status == VEK_SUCCESS;
  if (answers && virtualFunction) answers = value != 0xFFFFFFFFu;
  if (answers && !virtualFunction) {
    uint32_t vendor = value & 0xFFFFu;
    answers = vendor != 0xFFFFu && vendor != 0;
  }
  if (answers) return false;
  _VekMarkAdapterGone(adapter);
  return true;
}

bool _VekIsImplausibleMacAddress(const uint8_t* address) {
  bool zeros = true;
  bool ones = true;
  for (int i = 0; i < 6; ++i) {
    zeros = zeros && address[i] == 0x00;
    ones = ones && address[i] == 0xFF;
  }
  // Bit 0 of the first byte: a group address, never a station's own.
  return zeros || ones || (address[0] & 0x01) != 0;
}

bool _VekPublicCallRefused(VekAdapterHandle handle, uint8_t teardown) {
  // A call made from within another one runs: what the outer call gives
  // back on the way out (a semaphore, an ownership) is still given back,
  // and the outer call answers for the gone device.
  if (Global_VekGoneRecords == 0 || teardown != 0 || gPublicDepth != 0) return false;
  return RecordGone(handle);
}

VekPublicCall _VekPublicCallBegin(VekAdapterHandle handle) {
  VekPublicCall call;
  call.Events = Global_VekGoneEvents;
  call.Outer = gPublicDepth == 0 ? 1 : 0;
  ++gPublicDepth;
  // A window left open by an access outside any call closes here.
  if (call.Outer != 0) Global_VekDeviceWaitsCut = 0;
  call.WasGone = Global_VekGoneRecords != 0 && RecordGone(handle);
  if (call.WasGone != 0) Global_VekDeviceWaitsCut = 1;
  return call;
}

void _VekPublicCallFailed(const VekPublicCall& call, VekAdapterHandle handle, VekStatus result) {
  if (call.Outer == 0 || !VEK_HANDLE_VALID(handle) || handle->Gone != 0) return;
  // A call refused for its arguments never reached the device, and one that
  // failed on a configuration access says so itself (the module road asks
  // the device where its own configuration read fails).
  if (result == VEK_INVALID_PARAMETER || result == VEK_INVALID_ADAPTER_HANDLE ||
      result == VEK_INVALID_PCI_SLOT) {
    return;
  }
  (void)_VekConfirmAdapterGone(handle);  // marks it; the call's end answers for it
}

bool _VekPublicCallEnd(const VekPublicCall& call, VekAdapterHandle handle) {
  --gPublicDepth;
  // Only the outermost call answers for the gone device: a call made from
  // within another hands its operation's result on unchanged, as the
  // modules' own road does.
  if (call.Outer == 0) return false;
  Global_VekDeviceWaitsCut = 0;
  if (call.WasGone == 0 && Global_VekGoneEvents == call.Events) return false;
  return RecordGone(handle);
}
