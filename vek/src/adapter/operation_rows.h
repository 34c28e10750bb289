// The operation table as rows: each row names a slot, the function it gets
// (NULL empties the slot) and when the row applies (NULL: always). One
// routine applies a module's rows in order, so a later row overrides an
// earlier one for the adapters its condition picks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek/src/adapter/adapter_interface.h"

typedef void (*VekAnyFunction)();

// What a row's condition may look at: the adapter and the facts that pick
// its slots.
struct VekFillContext {
  AdapterStructure* Adapter;
  uint32_t InitFlags;
  uint64_t MacType;
  uint16_t DeviceId;
  uint8_t Revision;
  uint8_t PciFunction;
  uint32_t FlashMode;  // the flash programming mode, for a module whose slots follow it
};
typedef bool (*VekRowCondition)(const VekFillContext* context);

// Private slots are numbered from VEK_PRIVATE_ROW_SLOT.
#define VEK_PRIVATE_ROW_SLOT 0x8000u

struct VekOperationRow {
  uint16_t Slot;
  VekRowCondition When;
  VekAnyFunction Function;
};

// A row for a public slot; the function must have the slot's type.
#define VEK_OPERATION_ROW(operation, when, fn)                                                   \
  {                                                                                              \
    (uint16_t) VEK_SLOT_NUMBER(operation), (when),                                               \
        reinterpret_cast<VekAnyFunction>(static_cast<decltype(AdapterFunctions::operation)>(fn)) \
  }
#define VEK_OPERATION_EMPTY(operation, when) \
  { (uint16_t) VEK_SLOT_NUMBER(operation), (when), nullptr }

// A row for a private slot, numbered by its place in the private table.
#define VEK_PRIVATE_OPERATION_ROW(operation, when, fn)                        \
  {                                                                           \
    (uint16_t)(VEK_PRIVATE_ROW_SLOT +                                         \
               offsetof(AdapterPrivateFunctions, operation) / sizeof(void*)), \
        (when),                                                               \
        reinterpret_cast<VekAnyFunction>(                                     \
            static_cast<decltype(AdapterPrivateFunctions::operation)>(fn))    \
  }

// The context of an open adapter, read from its record.
VekFillContext _VekFillContextOf(AdapterStructure* adapter, uint32_t initFlags);

// Applies the rows in order; a row for a slot out of range (or a private
// slot of a record without the private table) is skipped.
void _VekApplyOperationRows(AdapterStructure* adapter, const VekFillContext* context,
                            const VekOperationRow* rows, size_t count);
template <size_t N>
void _VekApplyOperationRows(AdapterStructure* adapter, const VekFillContext* context,
                            const VekOperationRow (&rows)[N]) {
  _VekApplyOperationRows(adapter, context, rows, N);
}

// The pointer in a slot, as a row stores it (NULL for a slot out of range).
VekAnyFunction _VekOperationSlotFunction(const AdapterStructure* adapter, uint16_t slot);

// Conditions shared by the modules: the register mode of the set-up flags.
bool _VekWhenIoBar(const VekFillContext* context);
bool _VekWhenMemoryBar(const VekFillContext* context);

// The register-mode switch of the modules that reach their registers through
// the memory BAR or the I/O BAR: mode 1 is the I/O BAR, any other the memory
// BAR. The record's flags follow the mode and the module's fill refills the
// table from them.
typedef VekStatus (*VekFillFunctions)(AdapterStructure* adapter, uint32_t initFlags);
VekStatus _VekSetBarIoMode(VekAdapterHandle handle, uint32_t registerMode, VekFillFunctions fill);
