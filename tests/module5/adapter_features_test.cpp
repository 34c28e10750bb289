// Module 5's statistics, VSI filters and addresses, and its feature
// operations (time sync, RSS, offload modes, LEDs, FEC) on the emulated
// controller.

#include <gtest/gtest.h>

#include <string.h>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kAll = VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH |
                          VEK_ADAPTER_INIT_STOP_OS_DRIVER;
constexpr uint32_t kStatisticsBytes = 816;

class QuarnFeatures : public QuarnAdapterTest {
 public:
  void SetUp() override { ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS); }
  std::vector<uint64_t> Statistics() {
    std::vector<uint64_t> s(kStatisticsBytes / 8);
    EXPECT_EQ(VekGetAdapterStatistics(handle, s.data(), kStatisticsBytes), VEK_SUCCESS);
    return s;
  }
};

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

TEST_F(QuarnFeatures, StatisticsCountFromTheClear) {
  // Port 0, VSI number as the switch configuration gave it.
  quarn->SetReg(0x300000, 0xFFFFFFF0u);  // pair counter 0, low
  quarn->SetReg(0x300004, 0x1);          //                 high
  quarn->SetReg(0x300600, 1000);         // single counter 4
  quarn->SetReg(0x300080, 7);            // single counter 13
  ASSERT_EQ(VekClearAdapterStatistics(handle), VEK_SUCCESS);
  for (uint64_t value : Statistics()) EXPECT_EQ(value, 0u);

  quarn->SetReg(0x300000, 0x00000010u);  // the pair carries into its high word
  quarn->SetReg(0x300004, 0x2);
  quarn->SetReg(0x300600, 1005);
  quarn->SetReg(0x300080, 9);
  std::vector<uint64_t> s = Statistics();
  EXPECT_EQ(s[0], 0x20u);
  EXPECT_EQ(s[4], 5u);
  EXPECT_EQ(s[13], 2u);
  EXPECT_EQ(VekGetHwStatFailures(handle), 2u);
  EXPECT_EQ(s[5], 0u) << "a counter that is not read";
}

TEST_F(QuarnFeatures, ACounterBelowItsBaselineWrappedOnce) {
  quarn->SetReg(0x300600, 0xFFFFFFFEu);  // single counter 4
  quarn->SetReg(0x300000, 0xFFFFFFFFu);  // pair counter 0
  quarn->SetReg(0x300004, 0xFFFFFFFFu);
  ASSERT_EQ(VekClearAdapterStatistics(handle), VEK_SUCCESS);
  quarn->SetReg(0x300600, 3);
  quarn->SetReg(0x300000, 4);
  quarn->SetReg(0x300004, 0);
  std::vector<uint64_t> s = Statistics();
  EXPECT_EQ(s[4], 5u) << "one wrap of a 32-bit counter";
  EXPECT_EQ(s[0], 5u) << "one wrap of a pair";
}

TEST_F(QuarnFeatures, AShortStatisticsRecordIsRefusedUnread) {
  std::vector<uint8_t> record(kStatisticsBytes, 0xAB);
  EXPECT_EQ(VekGetAdapterStatistics(handle, record.data(), kStatisticsBytes - 1),
            VEK_NOT_ENOUGH_SPACE);
  for (uint8_t byte : record) ASSERT_EQ(byte, 0xAB);
}

/* ------------------------------------------------------------------------ */
/* Filters and addresses                                                    */
/* ------------------------------------------------------------------------ */

TEST_F(QuarnFeatures, VlanFilteringTwiceReplacesItsEntries) {
  ASSERT_EQ(VekSetupVlanFiltering(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(quarn->macVlans.size(), 127u);
  EXPECT_EQ(VekGetRxDescriptorType(handle), 1u) << "VLAN tags need 32-byte descriptors";
  EXPECT_TRUE(VekIsVlanIdEnabled(handle, 127));
  EXPECT_FALSE(VekIsVlanIdEnabled(handle, 128));
  const size_t removes = quarn->CommandsOf(0x0251);
  ASSERT_EQ(VekSetupVlanFiltering(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(quarn->CommandsOf(0x0251), removes + 1) << "the first set is removed first";
  EXPECT_EQ(quarn->macVlans.size(), 127u);
  ASSERT_EQ(VekSetupVlanFiltering(handle, 0), VEK_SUCCESS);
  EXPECT_TRUE(quarn->macVlans.empty());
  EXPECT_FALSE(VekIsVlanIdEnabled(handle, 5));
}

TEST_F(QuarnFeatures, VlanFilteringFailsWhenItsEntriesAreRefused) {
  quarn->faults.push_back({0x0250, 16});
  EXPECT_EQ(VekSetupVlanFiltering(handle, 1), VEK_AQ_COMMAND_FAILED);
  EXPECT_FALSE(VekIsVlanIdEnabled(handle, 1));
}

TEST_F(QuarnFeatures, PromiscuousModesInOrderUpToTheFirstFailure) {
  const size_t before = quarn->CommandsOf(0x0254);
  EXPECT_EQ(VekSetPromiscuousMode(handle, 7), VEK_SUCCESS);
  EXPECT_EQ(quarn->CommandsOf(0x0254), before + 3);
  // The first command refused: nothing after it is sent.
  emu::QuarnCommandFault fault;
  fault.opcode = 0x0254;
  fault.retval = 5;
  fault.count = 1;
  quarn->faults.push_back(fault);
  const size_t now = quarn->CommandsOf(0x0254);
  EXPECT_EQ(VekSetPromiscuousMode(handle, 7), VEK_AQ_COMMAND_FAILED);
  EXPECT_EQ(quarn->CommandsOf(0x0254), now + 1);
}

TEST_F(QuarnFeatures, StationAddressIsAFilterOfTheVsi) {
  uint8_t address[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  ASSERT_EQ(VekSetMacAddress(handle, 0, address), VEK_SUCCESS);
  ASSERT_FALSE(quarn->macVlans.empty());
  EXPECT_EQ(memcmp(quarn->macVlans.back().data(), address, 6), 0);
  uint8_t read[6] = {};
  ASSERT_EQ(VekReadAdapterMacAddress(handle, read), VEK_SUCCESS);
  EXPECT_EQ(memcmp(read, quarn->macAddress, 6), 0);
}

/* ------------------------------------------------------------------------ */
/* Time sync                                                                */
/* ------------------------------------------------------------------------ */

TEST_F(QuarnFeatures, TimeAdjustments) {
  struct Case {
    int64_t delta;
    uint32_t adjustment;  // register 0x1E4280
  };
  const Case cases[] = {{-5, 0x80000005u}, {5, 5}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const Case& c : cases) {
    quarn->SetReg(0x1E4280, 0);
    ASSERT_EQ(VekTimesyncWriteTimeAdjustment(handle, c.delta), VEK_SUCCESS);
    EXPECT_EQ(quarn->Reg(0x1E4280), c.adjustment) << c.delta;
  }
  // A step beyond the adjustment register goes through the system time.
  quarn->SetReg(0x1E4280, 0);
  quarn->SetReg(0x1E4100, 0x10);
  quarn->SetReg(0x1E4120, 0x1);
  ASSERT_EQ(VekTimesyncWriteTimeAdjustment(handle, 1ll << 31), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x1E4100), 0x80000010u);
  EXPECT_EQ(quarn->Reg(0x1E4120), 0x1u);
  EXPECT_EQ(quarn->Reg(0x1E4280), 0u);
  // Nothing is written for no change.
  const size_t writes = quarn->WritesOf(0x1E4280);
  ASSERT_EQ(VekTimesyncWriteTimeAdjustment(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(quarn->WritesOf(0x1E4280), writes);
}

TEST_F(QuarnFeatures, TimestampsWhenLatched) {
  uint64_t stamp = 1;
  EXPECT_EQ(VekTimesyncGetTxPacketTimestamp(handle, &stamp), VEK_NO_TIMESTAMP_FOUND);
  EXPECT_EQ(stamp, 0u);
  quarn->SetReg(0x1E4220, 0x10);
  quarn->SetReg(0x1E41C0, 0x89ABCDEF);
  quarn->SetReg(0x1E41E0, 0x01234567);
  ASSERT_EQ(VekTimesyncGetTxPacketTimestamp(handle, &stamp), VEK_SUCCESS);
  EXPECT_EQ(stamp, 0x0123456789ABCDEFull);
  // The highest latched receive slot wins.
  quarn->SetReg(0x85140, 0x5);
  quarn->SetReg(0x850C0, 0x11);
  quarn->SetReg(0x850C0 + 64, 0x33);
  quarn->SetReg(0x85040 + 64, 0x3);
  ASSERT_EQ(VekTimesyncGetRxPacketTimestamp(handle, &stamp), VEK_SUCCESS);
  EXPECT_EQ(stamp, 0x300000033ull);
}

/* ------------------------------------------------------------------------ */
/* RSS, offloads, LEDs                                                      */
/* ------------------------------------------------------------------------ */

TEST_F(QuarnFeatures, RssTableAndKey) {
  ASSERT_EQ(_VekQuarnSetupRss(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x1C0AC0) & 0x10000, 0x10000u) << "a 512-entry table";
  // 512 entries: 128 look-up registers of (4j + k) mod 8.
  EXPECT_EQ(quarn->Reg(0x240000), 0x03020100u);
  EXPECT_EQ(quarn->Reg(0x240000 + 0x80), 0x07060504u);
  EXPECT_EQ(quarn->Reg(0x240000 + 0x80 * 127), 0x07060504u);
  uint32_t key0 = 0;
  memcpy(&key0, VekRssRandomKey, 4);
  EXPECT_EQ(quarn->Reg(0x244800), key0);
  EXPECT_EQ(quarn->Reg(0x245900), 0x80000000u);
  ASSERT_EQ(_VekQuarnSetupRss(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x245900), 0u);
}

TEST_F(QuarnFeatures, OffloadModeAddsAndRemovesInOneCall) {
  const uint32_t mode = VekGetOffloadMode(handle);
  // Time sync on, then in one call time sync off and RSS on.
  ASSERT_EQ(VekSetOffloadMode(handle, mode | 0x10000), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x1E4200) & 0x80000000u, 0x80000000u);
  ASSERT_EQ(VekSetOffloadMode(handle, (mode & ~0x10000u) | 0x01000000u), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x1E4200) & 0x80000000u, 0u);
  EXPECT_EQ(quarn->Reg(0x245900), 0x80000000u);
}

TEST_F(QuarnFeatures, LedsOnThisPortsPinsAndABlinkRestoresThem) {
  // Pins 22 and 23 are this port's LED pins; pin 21 belongs to port 1.
  quarn->SetReg(0x88100 + 4 * 21, 1 | (1u << 7));
  const uint32_t pin22 = quarn->Reg(0x88100 + 4 * 22) | 0xC00;
  quarn->SetReg(0x88100 + 4 * 22, pin22);
  ASSERT_EQ(VekToggleAdapterLed(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x88100 + 4 * 22) & 0x1F000, 0x1F000u);
  EXPECT_EQ(quarn->Reg(0x88100 + 4 * 23) & 0x1F000, 0x1F000u);
  EXPECT_EQ(quarn->Reg(0x88100 + 4 * 21) & 0x1F000, 0u);
  ASSERT_EQ(VekToggleAdapterLed(handle, 0), VEK_SUCCESS);
  quarn->SetReg(0x88100 + 4 * 22, pin22);
  ASSERT_EQ(VekBlinkAdapterLeds(handle, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x88100 + 4 * 22), pin22) << "a 0-second blink restores the pin";
}

TEST_F(QuarnFeatures, FecModesFromTheAbilities) {
  uint32_t mode = 0;
  ASSERT_EQ(_VekQuarnSetFecMode(handle, 12), VEK_SUCCESS);
  EXPECT_EQ(quarn->phyConfig[14] & 0x1C, 0x10) << "both kinds asked: automatic";
  ASSERT_EQ(_VekQuarnGetFecMode(handle, &mode), VEK_SUCCESS);
  EXPECT_EQ(mode, 2u);
  ASSERT_EQ(_VekQuarnSetFecMode(handle, 8), VEK_SUCCESS);
  ASSERT_EQ(_VekQuarnGetFecMode(handle, &mode), VEK_SUCCESS);
  EXPECT_EQ(mode, 8u);
  uint32_t capabilities = 0;
  ASSERT_EQ(_VekQuarnGetFecCapabilities(handle, &capabilities), VEK_SUCCESS);
  EXPECT_EQ(capabilities, 5u | 8u);
}

}  // namespace
}  // namespace vektest
