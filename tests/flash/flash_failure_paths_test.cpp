// Failures of the flash engine's steps that must reach the caller: each row
// a fault of the module's operations and the call that finds it.

#include <ostream>

#include "tests/flash/flash_fixture.h"

namespace vektest {
namespace {

struct FailureCase {
  const char* name;
  // Brings the adapter into the state of the fault.
  void (*fault)(VekAdapterHandle handle);
  VekStatus (*call)(VekAdapterHandle handle);
  VekStatus expected;
  // The ownership flags afterwards: read, write.
  uint8_t readHeld;
  uint8_t writeHeld;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const FailureCase kFailures[] = {
    // Read ownership that cannot be given back is still held: writing may
    // not be taken beside it.
    {"ReadOwnershipNotGivenBack",
     [](VekAdapterHandle h) {
       ASSERT_EQ(VekAcquireFlashOwnership(h, 0), VEK_SUCCESS);
       h->Functions.ReleaseFlashOwnership = [](VekAdapterHandle) { return VEK_HARDWARE_FAILURE; };
     },
     [](VekAdapterHandle h) { return VekAcquireFlashOwnership(h, 1); }, VEK_HARDWARE_FAILURE, 1, 0},
};

class FlashFailurePathTest : public FlashTest, public ::testing::WithParamInterface<FailureCase> {
 public:
  void SetUp() override {
    FlashTest::SetUp();
    emu::TestAdapterFlashConfig spec;
    spec.flswSize = 0x10000;
    spec.semaphore = true;
    OpenFlash(spec, FlashRoad::kFlsw);
  }
};

TEST_P(FlashFailurePathTest, TheFailureReachesTheCaller) {
  const FailureCase& c = GetParam();
  c.fault(handle);
  EXPECT_EQ(c.call(handle), c.expected);
  EXPECT_EQ(handle->Flash.ReadOwnershipHeld, c.readHeld);
  EXPECT_EQ(handle->Flash.WriteOwnershipHeld, c.writeHeld);
  // The operations as they were, and what is held given back.
  profile->Install();
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Faults, FlashFailurePathTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vektest
