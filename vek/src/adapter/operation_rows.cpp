// Applying a module's operation rows to an adapter's table, and the register
// mode switch the memory/I/O BAR modules share.

#include "vek/src/adapter/operation_rows.h"

#include <string.h>

namespace {

void* SlotAddress(const AdapterStructure* adapter, uint16_t slot) {
  if (slot >= VEK_PRIVATE_ROW_SLOT) {
    uint32_t index = slot - VEK_PRIVATE_ROW_SLOT;
    if (adapter->PrivateFunctions == nullptr || index >= VEK_PRIVATE_SLOT_COUNT) return nullptr;
    return reinterpret_cast<uint8_t*>(adapter->PrivateFunctions) + index * sizeof(void*);
  }
  if (slot < VEK_FIRST_SLOT || slot > VEK_LAST_SLOT) return nullptr;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(&adapter->Functions);
  return const_cast<uint8_t*>(base) + (slot - VEK_FIRST_SLOT) * sizeof(void*);
}

}  // namespace

VekFillContext _VekFillContextOf(AdapterStructure* adapter, uint32_t initFlags) {
  VekFillContext context = {};
  context.Adapter = adapter;
  context.InitFlags = initFlags;
  context.MacType = adapter->MacType;
  context.DeviceId = adapter->DeviceId;
  context.Revision = adapter->RevisionId;
  context.PciFunction = VEK_LOCATION_FUNCTION(adapter->Location);
  return context;
}

void _VekApplyOperationRows(AdapterStructure* adapter, const VekFillContext* context,
                            const VekOperationRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].When != nullptr && !rows[i].When(context)) continue;
    void* place = SlotAddress(adapter, rows[i].Slot);
    if (place != nullptr) memcpy(place, &rows[i].Function, sizeof(rows[i].Function));
  }
}

VekAnyFunction _VekOperationSlotFunction(const AdapterStructure* adapter, uint16_t slot) {
  VekAnyFunction function = nullptr;
  void* place = SlotAddress(adapter, slot);
  if (place != nullptr) memcpy(&function, place, sizeof(function));
  return function;
}

bool _VekWhenIoBar(const VekFillContext* context) {
  return (context->InitFlags & VEK_ADAPTER_INIT_IO_BAR) != 0;
}

bool _VekWhenMemoryBar(const VekFillContext* context) { return !_VekWhenIoBar(context); }

VekStatus _VekSetBarIoMode(VekAdapterHandle handle, uint32_t registerMode, VekFillFunctions fill) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  // The record says how the registers are reached from now on.
  if (registerMode == 1) {
    handle->InitFlags |= VEK_ADAPTER_INIT_IO_BAR;
  } else {
    handle->InitFlags &= ~VEK_ADAPTER_INIT_IO_BAR;
  }
  return fill(handle, registerMode == 1 ? VEK_ADAPTER_INIT_IO_BAR : 0);
}
