// The routine that fills an operation table from a module's rows: rows apply
// in order and only where their condition holds, an empty row clears its
// slot, and a row for a slot that does not exist is skipped.

#include <gtest/gtest.h>

#include <memory>

#include "vek/src/adapter/operation_rows.h"

namespace {

VekStatus First(VekAdapterHandle) { return VEK_SUCCESS; }
VekStatus Second(VekAdapterHandle) { return VEK_SUCCESS; }
VekStatus Private(VekAdapterHandle) { return VEK_SUCCESS; }

bool Never(const VekFillContext*) { return false; }

VekAnyFunction Any(VekStatus (*f)(VekAdapterHandle)) { return reinterpret_cast<VekAnyFunction>(f); }

TEST(OperationRows, RowsApplyInOrderWhereTheirConditionHolds) {
  auto adapter = std::make_unique<AdapterStructure>();
  adapter->InitFlags = VEK_ADAPTER_INIT_IO_BAR;
  adapter->Functions.ResetAdapter = Second;  // a slot filled before stays unless a row clears it
  adapter->Functions.StopAdapter = Second;
  const VekOperationRow rows[] = {
      VEK_OPERATION_ROW(StartAdapter, nullptr, First),
      VEK_OPERATION_ROW(StartAdapter, _VekWhenIoBar, Second),     // overrides
      VEK_OPERATION_ROW(StartAdapter, _VekWhenMemoryBar, First),  // does not apply
      VEK_OPERATION_EMPTY(StopAdapter, nullptr),
      VEK_OPERATION_EMPTY(ReleaseAdapter, Never),
      {VEK_FIRST_SLOT - 1, nullptr, Any(First)},
      {VEK_LAST_SLOT + 1, nullptr, Any(First)},
      {VEK_PRIVATE_ROW_SLOT + 3, nullptr, Any(Private)},  // no private table: skipped
  };
  VekFillContext context = _VekFillContextOf(adapter.get(), adapter->InitFlags);
  _VekApplyOperationRows(adapter.get(), &context, rows);
  EXPECT_EQ(adapter->Functions.StartAdapter, Second);
  EXPECT_EQ(adapter->Functions.StopAdapter, nullptr);
  EXPECT_EQ(adapter->Functions.ResetAdapter, Second);
  EXPECT_EQ(adapter->Functions.ReleaseAdapter, nullptr);
  EXPECT_EQ(_VekOperationSlotFunction(adapter.get(), VEK_SLOT_NUMBER(StartAdapter)), Any(Second));
  EXPECT_EQ(_VekOperationSlotFunction(adapter.get(), VEK_LAST_SLOT + 1), nullptr);

  // With the private table the private row lands in its slot.
  auto privateTable = std::make_unique<AdapterPrivateFunctions>();
  adapter->PrivateFunctions = privateTable.get();
  context.InitFlags = 0;
  _VekApplyOperationRows(adapter.get(), &context, rows);
  EXPECT_EQ(adapter->Functions.StartAdapter, First);
  EXPECT_EQ(_VekOperationSlotFunction(adapter.get(), VEK_PRIVATE_ROW_SLOT + 3), Any(Private));
  EXPECT_EQ(_VekOperationSlotFunction(adapter.get(), VEK_PRIVATE_ROW_SLOT + VEK_PRIVATE_SLOT_COUNT),
            nullptr);
  adapter->PrivateFunctions = nullptr;
}

}  // namespace
