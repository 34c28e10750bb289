// The two-wire bus at the line level with its slaves: the SFP module's
// EEPROM, the combined register protocol and a register-pointer device.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "emulator/nic/common/eeprom_phy.h"
#include "emulator/nic/common/i2c_bus.h"
#include "emulator/nic/common/i2c_combined.h"
#include "emulator/nic/common/i2c_register_slave.h"
#include "emulator/nic/common/phy_clause22.h"
#include "emulator/nic/common/sfp_eeprom.h"
#include "tests/nic/line_masters.h"

namespace emu {
namespace {

struct Fixture {
  Fixture() : bus(clock), m(bus, clock), sfp(std::make_shared<SfpEeprom>()) {
    bus.Attach(sfp);
    for (int i = 0; i < 512; ++i) sfp->bytes[i] = static_cast<uint8_t>(i ^ 0x5A);
  }
  // Start, address, offset, repeated start, address | 1, count bytes, stop.
  std::vector<uint8_t> RandomRead(uint8_t device, uint8_t offset, int count, bool* ok) {
    std::vector<uint8_t> in;
    m.Start();
    *ok = m.WriteByte(device) && m.WriteByte(offset);
    if (*ok) {
      m.Start();
      *ok = m.WriteByte(device | 1);
      for (int i = 0; *ok && i < count; ++i) in.push_back(m.ReadByte(i + 1 < count));
    }
    m.Stop();
    return in;
  }
  VirtualClock clock;
  I2cBus bus;
  I2cMaster m;
  std::shared_ptr<SfpEeprom> sfp;
};

TEST(I2cBusTest, ModuleEepromReadsAndWritesOnTheLines) {
  Fixture f;
  bool ok = false;
  EXPECT_EQ(f.RandomRead(0xA0, 0xFE, 3, &ok),
            (std::vector<uint8_t>{0xA4, 0xA5, 0x5A}));  // wraps at 256
  EXPECT_TRUE(ok);
  EXPECT_EQ(f.RandomRead(0xA2, 0x00, 1, &ok), std::vector<uint8_t>{(0x100 ^ 0x5A) & 0xFF});
  f.m.Start();
  EXPECT_TRUE(f.m.WriteByte(0xA0));
  EXPECT_TRUE(f.m.WriteByte(0x10));
  EXPECT_TRUE(f.m.WriteByte(0xC3));
  f.m.Stop();
  EXPECT_EQ(f.sfp->Byte(0x10), 0xC3);
  // The bus saw start, three acknowledged bytes, stop.
  ASSERT_GE(f.bus.log.size(), 5u);
  EXPECT_EQ(f.bus.log[f.bus.log.size() - 5].kind, I2cEvent::kStart);
  EXPECT_TRUE(f.bus.log[f.bus.log.size() - 2].acknowledged);
  EXPECT_EQ(f.bus.log.back().kind, I2cEvent::kStop);
  // The same bytes on the byte-level road.
  std::vector<uint8_t> in;
  EXPECT_TRUE(f.bus.Transfer(0xA0, {0x10}, 1, &in));
  EXPECT_EQ(in, std::vector<uint8_t>{0xC3});
}

TEST(I2cBusTest, FaultsOnTheLines) {
  Fixture absent;
  absent.sfp->present = false;
  absent.m.Start();
  EXPECT_FALSE(absent.m.WriteByte(0xA0));
  absent.m.Stop();
  EXPECT_FALSE(absent.bus.Transfer(0xA0, {0}, 1));

  Fixture noAck;
  noAck.bus.noAck.insert(0xA2);
  bool ok = true;
  noAck.RandomRead(0xA2, 0, 1, &ok);
  EXPECT_FALSE(ok);
  noAck.RandomRead(0xA0, 0, 1, &ok);
  EXPECT_TRUE(ok);  // a refused transfer leaves the bus usable

  // A stretching slave: the master waits for the clock and the transfer still works.
  Fixture stretch;
  stretch.bus.stretchAfterAckNs = 50000;
  uint64_t start = stretch.clock.NowNs();
  EXPECT_EQ(stretch.RandomRead(0xA0, 1, 1, &ok), std::vector<uint8_t>{0x5B});
  EXPECT_TRUE(ok);
  EXPECT_GE(stretch.clock.NowNs() - start, 3u * 50000);

  Fixture held;
  held.bus.clockHeldLow = true;
  EXPECT_FALSE(held.m.RaiseClock());
  Fixture stuck;
  stuck.bus.dataStuckLow = true;
  stuck.m.Start();
  EXPECT_FALSE(stuck.bus.Data());  // released, yet low
  stuck.m.WriteByte(0xA0);
  EXPECT_TRUE(stuck.bus.log.empty());  // no start could be made: nobody was addressed
}

TEST(I2cCombinedTest, RegisterFramesOnTheLinesAndAsBytes) {
  Fixture f;
  EepromPhy phy(f.clock);
  auto slave = std::make_shared<CombinedRegisterSlave>(0xBE, phy);
  f.bus.Attach(slave);
  EXPECT_EQ(I2cChecksumAdd(0xFF, 0x01), 0x01);

  // Write 0x1234 to register 0x0010: H 0x00, L 0x10, checksum 0xA9; answer 0xFF.
  f.m.Start();
  for (uint8_t b : {0xBE, 0x00, 0x10, 0x12, 0x34, 0xA9}) EXPECT_TRUE(f.m.WriteByte(b));
  f.m.Start();
  EXPECT_TRUE(f.m.WriteByte(0xBF));
  EXPECT_EQ(f.m.ReadByte(true), 0xFF);
  f.m.Stop();
  EXPECT_EQ(phy.regs[0x0010], 0x1234);
  // Read it back: H 0x01, L 0x10, checksum of the two.
  f.m.Start();
  for (uint8_t b : {0xBE, 0x01, 0x10, 0xEE}) EXPECT_TRUE(f.m.WriteByte(b));
  f.m.Start();
  EXPECT_TRUE(f.m.WriteByte(0xBF));
  uint8_t hi = f.m.ReadByte(true);
  uint8_t lo = f.m.ReadByte(true);
  uint8_t sum = f.m.ReadByte(true);
  f.m.Stop();
  EXPECT_EQ(hi << 8 | lo, 0x1234);
  EXPECT_EQ(sum, static_cast<uint8_t>(~I2cChecksumAdd(0x12, 0x34)));
  EXPECT_TRUE(f.bus.Data());  // the line is free after the stop

  // The register-style front end: bit 15 of the register does not travel.
  uint16_t v = 0;
  EXPECT_TRUE(I2cCombinedWrite(f.bus, 0xBE, 0x8123, 0x0BAD));
  EXPECT_EQ(phy.regs[0x0123], 0x0BAD);
  EXPECT_TRUE(I2cCombinedRead(f.bus, 0xBE, 0x0000, &v));
  EXPECT_EQ(v, 0x03E5);
  EXPECT_FALSE(I2cCombinedRead(f.bus, 0xB0, 0x0000, &v));  // no device there
  slave->badChecksum = true;
  EXPECT_FALSE(I2cCombinedWrite(f.bus, 0xBE, 0x0010, 1));
  EXPECT_FALSE(I2cCombinedRead(f.bus, 0xBE, 0x0000, &v));
  EXPECT_EQ(slave->rejected, 2u);
}

TEST(I2cRegisterSlaveTest, PointerThenValueMostSignificantByteFirst) {
  VirtualClock clock;
  I2cBus bus(clock);
  Clause22Phy phy(clock, 0x01410CC0);
  struct Adapter : RegisterDevice16 {
    explicit Adapter(Clause22Phy& p) : phy(p) {}
    bool Read16(uint16_t reg, uint16_t* v) override { return phy.Read22(reg, v); }
    bool Write16(uint16_t reg, uint16_t v) override { return phy.Write22(reg, v); }
    Clause22Phy& phy;
  } adapter(phy);
  bus.Attach(std::make_shared<I2cRegisterSlave>(0xAC, adapter));
  std::vector<uint8_t> in;
  EXPECT_TRUE(bus.Transfer(0xAC, {2}, 4, &in));
  EXPECT_EQ(in, (std::vector<uint8_t>{0x01, 0x41, 0x0C, 0xC0}));  // registers 2 and 3
  EXPECT_TRUE(bus.Transfer(0xAC, {4, 0x00, 0x61}, 0));
  uint16_t v = 0;
  phy.Read22(4, &v);
  EXPECT_EQ(v, 0x0061);
}

}  // namespace
}  // namespace emu
