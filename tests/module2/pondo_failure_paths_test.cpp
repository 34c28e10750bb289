// Failures that must reach the caller: each row a fault of the adapter and
// the call that finds it. None of these calls may report success.

#include <ostream>

#include "tests/module2/pondo_fixture.h"

namespace vektest {
namespace {

struct FailureCase {
  const char* name;
  void (*fault)(emu::PondoAdapterConfig& config);
  uint32_t flags;
  VekStatus (*call)(VekAdapterHandle handle);
  VekStatus expected;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const FailureCase kFailures[] = {
    // Traffic asked for, but the hardware did not come up: no valid image.
    {"StartWithoutValidEeprom", [](emu::PondoAdapterConfig& c) { c.signature = 0x8000; },
     kPondoAllFlags, [](VekAdapterHandle h) { return VekStartAdapter(h); },
     VEK_ADAPTER_INIT_FAILED},
    {"StartWithBadChecksum", [](emu::PondoAdapterConfig& c) { c.validChecksum = false; },
     kPondoAllFlags, [](VekAdapterHandle h) { return VekStartAdapter(h); },
     VEK_ADAPTER_INIT_FAILED},
};

class PondoFailurePathTest : public PondoTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PondoFailurePathTest, TheFailureReachesTheCaller) {
  const FailureCase& c = GetParam();
  emu::PondoAdapterConfig config;
  c.fault(config);
  Start(config);
  ASSERT_EQ(Open(c.flags), VEK_SUCCESS);
  EXPECT_EQ(c.call(handle), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, PondoFailurePathTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vektest
