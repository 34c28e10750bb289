// The adapter interface as the modules see it: every named pointer of the
// operation table sits at its slot number, in one unbroken run of 367 slots
// from 42 to 408, and the private table has its 29 slots.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "vek/src/adapter/adapter_interface.h"

namespace vektest {
namespace {

struct SlotRow {
  int number;
  const char* operation;
  size_t offset;
  const char* kind;
};

const std::vector<SlotRow>& SlotRows() {
  static const std::vector<SlotRow> rows = {
#define VEK_SLOT(number, operation, ret, params, args, kind, name, badHandle, test, testResult, \
                 empty)                                                                         \
  {number, #operation, offsetof(AdapterFunctions, operation), #kind},
#include "vek_adapter_slots.def"
#undef VEK_SLOT
  };
  return rows;
}

TEST(AdapterInterfaceTest, EveryOperationSitsAtItsSlotNumber) {
  const std::vector<SlotRow>& rows = SlotRows();
  ASSERT_EQ(rows.size(), static_cast<size_t>(VEK_OPERATION_SLOTS));
  std::set<std::string> names;
  int expected = VEK_FIRST_SLOT;
  for (const SlotRow& row : rows) {
    SCOPED_TRACE(row.operation);
    EXPECT_EQ(row.number, expected++);
    EXPECT_EQ(static_cast<int>(row.offset / sizeof(void*)) + VEK_FIRST_SLOT, row.number);
    EXPECT_TRUE(names.insert(row.operation).second) << "operation named twice";
  }
  EXPECT_EQ(expected - 1, VEK_LAST_SLOT);
  EXPECT_EQ(sizeof(AdapterFunctions), rows.size() * sizeof(void*));
}

TEST(AdapterInterfaceTest, SlotsWithoutAPublicFunctionAreTheListedOnes) {
  std::set<int> none;
  for (const SlotRow& row : SlotRows()) {
    if (std::string(row.kind) == "VEK_NONE") none.insert(row.number);
  }
  const std::set<int> expected = {42,  198, 208, 209, 210, 248, 249, 250, 251,
                                  276, 278, 355, 363, 364, 365, 366, 367, 368};
  EXPECT_EQ(none, expected);
}

TEST(AdapterInterfaceTest, ThePrivateTableHasTwentyNineSlots) {
  EXPECT_EQ(sizeof(AdapterPrivateFunctions), 29 * sizeof(void*));
  EXPECT_EQ(offsetof(AdapterPrivateFunctions, EnableQueue), 0u);
  EXPECT_EQ(offsetof(AdapterPrivateFunctions, VfReceiveAdminQCmd), 14 * sizeof(void*));
  EXPECT_EQ(offsetof(AdapterPrivateFunctions, AquantiaWritePhyFlashPage), 28 * sizeof(void*));
}

TEST(AdapterInterfaceTest, ValidityCodesAreDistinctAndNonZero) {
  const uint32_t codes[] = {VEK_MODULE0_VALIDITY_CODE, VEK_MODULE1_VALIDITY_CODE,
                            VEK_MODULE2_VALIDITY_CODE, VEK_MODULE3_VALIDITY_CODE,
                            VEK_MODULE4_VALIDITY_CODE, VEK_MODULE5_VALIDITY_CODE,
                            VEK_MODULE6_VALIDITY_CODE, VEK_MODULE7_VALIDITY_CODE,
                            VEK_MODULE8_VALIDITY_CODE, VEK_MODULE9_VALIDITY_CODE};
  std::set<uint32_t> seen;
  for (uint32_t code : codes) {
    EXPECT_NE(code, 0u);
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), 10u);
}

}  // namespace
}  // namespace vektest
