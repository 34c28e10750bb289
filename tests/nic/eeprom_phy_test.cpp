// The PHY with a configuration EEPROM, over MDIO and over the two-wire bus.
#include "emulator/nic/common/eeprom_phy.h"

#include <gtest/gtest.h>

#include <memory>

#include "emulator/nic/common/i2c_combined.h"
#include "emulator/nic/common/mdio.h"

namespace emu {
namespace {

// Polls register 0x5006 for done, 1 ms apart; the number of reads, -1 after 501.
int WaitDone(EepromPhy& phy, VirtualClock& clock) {
  for (int i = 1; i <= 501; ++i) {
    uint16_t v = 0;
    phy.Read16(0x5006, &v);
    if (v & 1) return i;
    clock.Advance(1000000);
  }
  return -1;
}

TEST(EepromPhyTest, EepromBytesThroughItsRegistersOnBothRoads) {
  VirtualClock clock;
  auto phy = std::make_shared<EepromPhy>(clock);
  phy->doneNs = 1500000;
  MdioBus mdio;
  mdio.Attach(0x14, phy);
  I2cBus i2c(clock);
  i2c.Attach(std::make_shared<CombinedRegisterSlave>(0xBE, *phy));

  uint16_t v = 0;
  EXPECT_TRUE(mdio.Read22(0x14, 0, &v));
  EXPECT_EQ(v, 0x03E5);
  EXPECT_TRUE(mdio.ReadRegister45(0x14, 1, 0x0024, &v));
  EXPECT_EQ(v, 0x1234);
  EXPECT_TRUE(I2cCombinedRead(i2c, 0xBE, 0x0000, &v));
  EXPECT_EQ(v, 0x03E5);

  // Write byte 7 over the bus, read it back over MDIO.
  EXPECT_TRUE(I2cCombinedWrite(i2c, 0xBE, 0x5007, 7));
  EXPECT_TRUE(I2cCombinedWrite(i2c, 0xBE, 0x5009, 0x00C5));
  EXPECT_TRUE(I2cCombinedWrite(i2c, 0xBE, 0x5005, 2));
  EXPECT_EQ(WaitDone(*phy, clock), 3);  // done 1.5 ms after the command
  EXPECT_EQ(phy->eeprom[7], 0xC5);
  EXPECT_TRUE(mdio.WriteRegister45(0x14, 1, 0x5007, 7));
  EXPECT_TRUE(mdio.WriteRegister45(0x14, 1, 0x5005, 1));
  EXPECT_TRUE(mdio.ReadRegister45(0x14, 1, 0x5006, &v));
  EXPECT_EQ(v & 1, 0);  // the new command cleared done
  EXPECT_GT(WaitDone(*phy, clock), 0);
  EXPECT_TRUE(mdio.ReadRegister45(0x14, 1, 0x5008, &v));
  EXPECT_EQ(v, 0xC5);
  ASSERT_EQ(phy->log.size(), 2u);
  EXPECT_TRUE(phy->log[0].write);

  EXPECT_TRUE(I2cCombinedWrite(i2c, 0xBE, 0x000D, 0xDEAD));
  EXPECT_EQ(phy->reloads, 1u);
}

TEST(EepromPhyTest, Faults) {
  VirtualClock clock;
  EepromPhy phy(clock);
  phy.doneNever = true;
  phy.Write16(0x5005, 1);
  EXPECT_EQ(WaitDone(phy, clock), -1);
  phy.failAfterAccesses = static_cast<int64_t>(phy.accesses);
  uint16_t v = 0;
  EXPECT_FALSE(phy.Read16(0, &v));
  EXPECT_FALSE(phy.Write16(0x0011, 1));
}

}  // namespace
}  // namespace emu
