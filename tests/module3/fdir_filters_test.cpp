// The offload mode's flow-director filters: the adapter's block of 8,191
// entries turned into perfect or signature filters in the controller's
// table, removals that hit the filter an add placed, and the mode's errors.

#include <string.h>

#include <vector>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

constexpr uint8_t kLeave = 2;  // an action that neither adds nor removes

void Put32(FlowDirectorFilter& f, uint32_t offset, uint32_t v) { memcpy(f.Bytes + offset, &v, 4); }
void Put16(FlowDirectorFilter& f, uint32_t offset, uint16_t v) { memcpy(f.Bytes + offset, &v, 2); }

class FdFiltersTest : public TervoTest {
 public:
  void SetUp() override {
    Start("tervo-ta02-sfp");
    OpenOk();
    filters.assign(8191, FlowDirectorFilter{});
    for (FlowDirectorFilter& f : filters) f.Bytes[58] = kLeave;
  }
  // An IPv4 flow of the test's type 1 to the queue.
  void Flow(uint32_t i, uint32_t source, uint16_t port, uint8_t queue, uint8_t action = 0) {
    FlowDirectorFilter& f = filters[i];
    Put32(f, 16, source);
    Put32(f, 32, 0x0A000002);
    Put16(f, 36, port);
    Put16(f, 38, 80);
    f.Bytes[43] = 1;
    f.Bytes[56] = queue;
    f.Bytes[58] = action;
  }
  VekStatus Apply(bool perfect, bool reinit = false) {
    FlowDirectorParams params = {};
    params.Filters = filters.data();
    params.Bytes8[0] = perfect ? 1 : 0;
    params.Bytes8[1] = reinit ? 1 : 0;
    EXPECT_EQ(VekSetFDParams(handle, &params, 1), VEK_SUCCESS);  // 1: the adapter takes a copy
    return _VekTervoSetupFDFilters(handle, 1);
  }
  std::vector<FlowDirectorFilter> filters;
};

TEST_F(FdFiltersTest, PerfectFiltersAreAddedByIndexAndRemovedFromTheSameBucket) {
  Flow(0, 0x0A000001, 1024, 3);
  Flow(7, 0x0A000009, 2048, 5);
  ASSERT_EQ(Apply(true), VEK_SUCCESS);
  ASSERT_EQ(nic->fdirFilters.size(), 2u);
  std::vector<uint32_t> keys;
  for (const auto& [key, command] : nic->fdirFilters) {
    keys.push_back(key);
    uint32_t index = key >> 16;
    EXPECT_TRUE(index == 0 || index == 7) << std::hex << key;
    EXPECT_EQ((command >> 16) & 0xFF, index == 0 ? 3u : 5u) << "queue of filter " << index;
    EXPECT_EQ(command & 0xFFFF, 0x8809u | (1u << 5)) << "add of flow type 1";
  }
  // Removing filter 7 again: the remove command goes to the bucket it was added in.
  filters[0].Bytes[58] = kLeave;
  filters[7].Bytes[58] = 1;
  ASSERT_EQ(Apply(true), VEK_SUCCESS);
  ASSERT_EQ(nic->fdirFilters.size(), 1u);
  EXPECT_EQ(nic->fdirFilters.begin()->first >> 16, 0u);
  EXPECT_EQ(nic->fdirCommands.back(), 2u);
}

TEST_F(FdFiltersTest, SignatureFiltersKeepOnlyTheHashAndRemoveByIt) {
  Flow(3, 0x0A000001, 1024, 2);
  ASSERT_EQ(Apply(false), VEK_SUCCESS);
  ASSERT_EQ(nic->fdirFilters.size(), 1u);
  uint32_t key = nic->fdirFilters.begin()->first;
  EXPECT_EQ(key & 0x80008000u, 0u) << "signature in bits 30-16, bucket in 14-0";
  filters[3].Bytes[58] = 1;
  ASSERT_EQ(Apply(false), VEK_SUCCESS);
  EXPECT_TRUE(nic->fdirFilters.empty());
}

TEST_F(FdFiltersTest, ModeZeroAndTheReinitialiseFlagClearTheTable) {
  Flow(0, 0x0A000001, 1024, 3);
  ASSERT_EQ(Apply(true), VEK_SUCCESS);
  ASSERT_EQ(nic->fdirFilters.size(), 1u);
  EXPECT_EQ(_VekTervoSetupFDFilters(handle, 0), VEK_SUCCESS);
  EXPECT_TRUE(nic->fdirFilters.empty());
  ASSERT_EQ(Apply(true), VEK_SUCCESS);
  filters[0].Bytes[58] = kLeave;
  ASSERT_EQ(Apply(true, /*reinit=*/true), VEK_SUCCESS);
  EXPECT_TRUE(nic->fdirFilters.empty());
}

TEST_F(FdFiltersTest, OtherModesAndAMissingArrayAreRefused) {
  EXPECT_EQ(_VekTervoSetupFDFilters(handle, 2), VEK_INITIALIZATION_FAILED);
  Record()->FlowDirector.Filters = nullptr;  // never stored: the adapter holds none
  EXPECT_EQ(_VekTervoSetupFDFilters(handle, 1), VEK_INITIALIZATION_FAILED);
  EXPECT_TRUE(nic->fdirCommands.empty());
}

}  // namespace
}  // namespace vektest
