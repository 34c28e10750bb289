// The handle table's test of a handle, which looks the record's address up
// in the table's set of live records instead of walking the entries: it
// must agree with the entries whatever the order of adds and removals
// (removal moves the keys of a probe run), for a record held by two entries,
// and for handles that were never or are no longer in the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "vek/src/adapter/adapter_interface.h"

namespace {

class HandleTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& entry : Global_VekAdapters) ASSERT_EQ(entry, nullptr) << "a test left a record";
  }
  void TearDown() override {
    for (auto& entry : Global_VekAdapters) entry = nullptr;
  }
  // The answer the entries give, by walking them.
  static bool Walked(const void* handle) {
    if (handle == nullptr) return false;
    for (const auto& entry : Global_VekAdapters) {
      if (entry == handle) return true;
    }
    return false;
  }
  // Records side by side in one block, as the allocator tends to give them,
  // so that their addresses differ by the record's size only.
  std::vector<AdapterStructure> records_ = std::vector<AdapterStructure>(3 * VEK_MAX_ADAPTERS);
};

TEST_F(HandleTableTest, AgreesWithTheEntriesThroughAddsAndRemovalsInAnyOrder) {
  std::mt19937 random(37);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Fill every entry, then empty them in a random order, now and then
    // putting another record into a freed entry.
    std::vector<size_t> order(VEK_MAX_ADAPTERS);
    for (size_t i = 0; i < order.size(); ++i) {
      Global_VekAdapters[i] = &records_[(i * 7 + static_cast<size_t>(round)) % records_.size()];
      order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), random);
    for (size_t step = 0; step < order.size(); ++step) {
      size_t entry = order[step];
      AdapterStructure* before = Global_VekAdapters[entry];
      Global_VekAdapters[entry] =
          step % 5 == 4 ? &records_[(entry + 2 * VEK_MAX_ADAPTERS) % records_.size()] : nullptr;
      ASSERT_EQ(VEK_HANDLE_VALID(before), Walked(before));
      if (step % 8 == 0) {
        for (const AdapterStructure& record : records_) {
          ASSERT_EQ(VEK_HANDLE_VALID(&record), Walked(&record)) << &record - records_.data();
        }
      }
    }
    for (auto& entry : Global_VekAdapters) entry = nullptr;
    for (const AdapterStructure& record : records_) ASSERT_FALSE(VEK_HANDLE_VALID(&record));
  }
}

TEST_F(HandleTableTest, ARecordInTwoEntriesStaysLiveUntilBothLetItGo) {
  AdapterStructure* record = &records_[5];
  Global_VekAdapters[3] = record;
  Global_VekAdapters[VEK_MAX_ADAPTERS - 1] = record;
  Global_VekAdapters[3] = nullptr;
  EXPECT_TRUE(VEK_HANDLE_VALID(record));
  // Assigning an entry the record it holds changes nothing.
  Global_VekAdapters[VEK_MAX_ADAPTERS - 1] = record;
  EXPECT_TRUE(VEK_HANDLE_VALID(record));
  Global_VekAdapters[VEK_MAX_ADAPTERS - 1] = nullptr;
  EXPECT_FALSE(VEK_HANDLE_VALID(record));
}

TEST_F(HandleTableTest, OnlyHandlesInTheTableAreValid) {
  Global_VekAdapters[0] = &records_[0];
  Global_VekAdapters[VEK_MAX_ADAPTERS - 1] = &records_[1];
  EXPECT_TRUE(_VekIsHandleValidFunc(&records_[0], __FILE__, __LINE__));
  EXPECT_TRUE(_VekIsHandleValidFunc(&records_[1], __FILE__, __LINE__));
  // Never issued: NULL, a neighbour of a live record, an address inside
  // one, an odd number; none of them is read through.
  const void* strays[] = {nullptr, &records_[2], reinterpret_cast<const char*>(&records_[0]) + 8,
                          reinterpret_cast<const void*>(uintptr_t{0x1234})};
  for (const void* stray : strays) {
    EXPECT_FALSE(VEK_HANDLE_VALID(stray)) << stray;
  }
  // Released: its entry cleared, the record itself untouched.
  Global_VekAdapters[0] = nullptr;
  EXPECT_FALSE(VEK_HANDLE_VALID(&records_[0]));
  EXPECT_TRUE(VEK_HANDLE_VALID(&records_[1]));
}

}  // namespace
