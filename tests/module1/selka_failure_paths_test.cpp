// Failures that must reach the caller: each row a fault of the controller and
// the call that finds it. None of these calls may report success.

#include <ostream>

#include "tests/module1/selka_fixture.h"

namespace vektest {
namespace {

struct FailureCase {
  const char* name;
  void (*fault)(emu::SelkaAdapterConfig& config);
  bool started;  // opened with every flag and started (its result not looked at)
  // Runs after the start, before the call.
  void (*prepare)(VekAdapterHandle handle);
  VekStatus (*call)(VekAdapterHandle handle);
  VekStatus expected;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

void Nothing(VekAdapterHandle) {}

const FailureCase kFailures[] = {
    // The command unit never took its start: it is not running.
    {"CommandUnitStartRefused", [](emu::SelkaAdapterConfig& c) { c.commandBusy = true; }, true,
     Nothing, [](VekAdapterHandle h) { return VekSetTransmitUnit(h, 1); }, VEK_TIMEOUT_ERROR},
    // A reset whose start failed.
    {"ResetWithoutCommands", [](emu::SelkaAdapterConfig& c) { c.commandBusy = true; }, true,
     Nothing, [](VekAdapterHandle h) { return VekResetAdapter(h); }, VEK_TIMEOUT_ERROR},
    // A dump the controller did not take gives stale totals.
    {"DumpRefused", [](emu::SelkaAdapterConfig& c) { c.commandBusy = true; }, true, Nothing,
     [](VekAdapterHandle h) {
       uint8_t totals[SELKA_STATS_TOTALS_BYTES] = {};
       return VekGetAdapterStatistics(h, totals, sizeof(totals));
     },
     VEK_TIMEOUT_ERROR},
    {"UpdateRefused", [](emu::SelkaAdapterConfig& c) { c.commandBusy = true; }, true, Nothing,
     [](VekAdapterHandle h) { return VekUpdateTxRxStatistics(h, 0, 0); }, VEK_TIMEOUT_ERROR},
    // An MDI register of all ones is a controller gone, not a transaction done.
    {"MdiAllOnes", [](emu::SelkaAdapterConfig& c) { c.mdiReadsAllOnes = true; }, false, Nothing,
     [](VekAdapterHandle h) {
       uint16_t value = 0;
       return VekReadPhyRegister16(h, 1, &value);
     },
     VEK_TIMEOUT_ERROR},
    // A receive unit that keeps running after the stop.
    {"ReceiveUnitKeepsRunning",
     [](emu::SelkaAdapterConfig& c) { c.receiveUnitIgnoresAbort = true; }, true,
     [](VekAdapterHandle h) { ASSERT_EQ(VekSetReceiveUnit(h, 1), VEK_SUCCESS); },
     [](VekAdapterHandle h) { return VekStopAdapter(h); }, VEK_ADAPTER_START_REQUIRED},
};

class SelkaFailurePathTest : public SelkaTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SelkaFailurePathTest, TheFailureReachesTheCaller) {
  const FailureCase& c = GetParam();
  emu::SelkaAdapterConfig config;
  c.fault(config);
  Start(config);
  if (c.started) {
    ASSERT_EQ(Open(kSelkaAllFlags), VEK_SUCCESS);
    VekStartAdapter(handle);
  } else {
    ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  }
  c.prepare(handle);
  EXPECT_EQ(c.call(handle), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, SelkaFailurePathTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vektest
