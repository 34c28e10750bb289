// Module 0's statistics record and its simple host-interface commands.

#include <string.h>

#include "emulator/nic/gelda/gelda_host_interface.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Adds a board with firmware at 02:03.0, because the default one has none and the host-interface
// commands need it.
class StatisticsTest : public GeldaTest {
 public:
  std::vector<emu::GeldaBoard> Extra() const override {
    emu::GeldaBoard conf = Preset("ga09-copper", 2, 3);
    conf.generation.firmware = true;
    conf.generation.firmwareMode = 0x8004;  // valid, mode 2
    return {conf};
  }

  // Every counter register holds 3 (the 64-bit ones 2 x 2^32 + 3).
  void FillCounters() {
    auto device = Device();
    // The loop covers 79 registers, both ends included. The upper halves are set to 2 afterwards;
    // in the other order the loop would overwrite them with 3.
    for (uint32_t offset = 0x4000; offset <= 0x4138; offset += 4) device->Poke(offset, 3);
    for (uint32_t high : {0x408Cu, 0x4094u, 0x40C4u, 0x40CCu, 0x412Cu, 0x4134u}) {
      device->Poke(high, 2);
    }
  }
};

// After the second call a plain counter must read 6 and a 64-bit one 2 x (2 x 2^32 + 3) =
// 17179869190. Indexes from 54 on stay 0 for this member even though their registers were filled
// too.
TEST_F(StatisticsTest, TotalsAccumulateAcrossCallsAndClear) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);  // ga04: member below 20
  uint64_t record[GELDA_STATISTICS_COUNTERS];
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    // Filled before each call, so that both calls have the same amount to add to the totals.
    FillCounters();
    ASSERT_EQ(VekGetAdapterStatistics(handle, record, sizeof record), VEK_SUCCESS);
    for (unsigned i = 0; i < GELDA_STATISTICS_COUNTERS; ++i) {
      uint64_t expected = 3;
      if (i == 30 || i == 31 || i == 40 || i == 41) expected = (2ull << 32) + 3;
      if ((i >= 54 && i <= 62) || i >= 63) expected = 0;  // none, or newer members' only
      EXPECT_EQ(record[i], expected * call) << i;
    }
  }
  // A buffer one byte short is refused; the totals still move on.
  FillCounters();
  EXPECT_EQ(VekGetAdapterStatistics(handle, record, GELDA_STATISTICS_BYTES - 1),
            VEK_NOT_ENOUGH_SPACE);
  // Three fills of 3 give 9, so the call that was refused for its short buffer had already added
  // its share.
  EXPECT_EQ(_VekGeldaInterface(Adapter())->Statistics[2], 9u);
  EXPECT_EQ(_VekGeldaGetAdapterStatistics(handle, nullptr, 0), 1u);
  EXPECT_EQ(VekClearAdapterStatistics(handle), VEK_SUCCESS);
  ASSERT_EQ(VekGetAdapterStatistics(handle, record, sizeof record), VEK_SUCCESS);
  for (unsigned i = 0; i < GELDA_STATISTICS_COUNTERS; ++i) EXPECT_EQ(record[i], 0u) << i;
}

TEST_F(StatisticsTest, HostCommandsNeedTheFirmware) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  EXPECT_EQ(_VekGeldaHostInterfaceCommand(Adapter(), 0), VEK_HOST_INTERFACE_COMMAND_FAILURE);
  ASSERT_EQ(Close(), VEK_SUCCESS);

  ASSERT_EQ(Open(0x30000000, Location(2, 3, 0)), VEK_SUCCESS);
  auto firmware = Device(2, 3)->Behaviour<emu::GeldaHostInterface>();
  ASSERT_NE(firmware, nullptr);
  // The flag is set by hand, so that the commands get past the module's own check for a management
  // subsystem and reach the emulated firmware.
  Hw()->mng_subsystem_valid = 1;
  _VekGeldaHostInterfaceClockOff(Adapter());
  ASSERT_EQ(firmware->commands.size(), 2u);
  EXPECT_EQ(firmware->commands[0][0], 0x00000000u);  // command 0, length 0, checksum 0
  // The first byte in memory is the lowest of the word. The bytes 2F and D1 add up to 0x100, so
  // the sum of the command's bytes is zero modulo 256, which is what its checksum is for.
  EXPECT_EQ(firmware->commands[1][0], 0xD100002Fu);  // 2F 00 00 D1
  firmware->firmware = emu::HostFirmware::kFails;
  EXPECT_EQ(_VekGeldaHostInterfaceCommand(Adapter(), 0), VEK_HOST_INTERFACE_COMMAND_FAILURE);
}

}  // namespace
}  // namespace geldatest
