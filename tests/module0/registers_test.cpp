// Module 0's register access: the limits of the memory and I/O windows, the
// hole of the oldest generations, the access test of a fresh mapping, and
// the 16-bit PHY and 8-bit SFP accessors over the hardware code.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Two boards come from the settings string and two from Extra, which takes a preset and swaps the
// device id. The id is enough to change the member, because recognition goes by it.
class RegistersTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga04-copper@02:00.0;ga04-fiber@02:02.0"};
  }
  // A member-3 board (0x1001) at 02:08.0 and a member-6 board (0x1008) at
  // 02:09.0, both with the copper PHY.
  std::vector<emu::GeldaBoard> Extra() const override {
    emu::GeldaBoard three = Preset("ga04-copper", 2, 8);
    three.deviceId = GELDA_DEV_GA02_1001;
    emu::GeldaBoard six = Preset("ga04-copper", 2, 9);
    six.deviceId = GELDA_DEV_GA03_1008;
    return {three, six};
  }
};

// The window is 0x20000 bytes and an access is four bytes wide, so 0x1FFFC is the last offset that
// fits; at 0x1FFFD the dword would run past the end. The case 0xFFFFFFFC catches a limit check
// that adds 4 in 32 bits, since the sum wraps to 0.
TEST_F(RegistersTest, TheMemoryWindowTakesOffsetsUpToItsLastDword) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  auto device = Device();
  struct Case {
    uint32_t offset;
    VekStatus status;
  } cases[] = {{0x00000, VEK_SUCCESS},
               {0x1FFFC, VEK_SUCCESS},
               {0x1FFFD, VEK_INVALID_MAC_REGISTER},
               {0x1FFFF, VEK_INVALID_MAC_REGISTER},
               {0x20000, VEK_INVALID_MAC_REGISTER},
               {0xFFFFFFFC, VEK_INVALID_MAC_REGISTER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // A refused read must leave the caller's variable as it was, which this pattern shows.
    uint32_t value = 0x12345678;
    size_t accesses = device->registers().log.size();
    EXPECT_EQ(VekReadMacRegister32(handle, c.offset, &value), c.status);
    if (c.status != VEK_SUCCESS) {
      EXPECT_EQ(value, 0x12345678u);
      // Writes are tried at refused offsets only, so the test does not disturb the registers at
      // the valid ones.
      EXPECT_EQ(VekWriteMacRegister32(handle, c.offset, 0), c.status);
    }
    EXPECT_GE(device->registers().log.size(), accesses);
  }
  uint32_t value = 0;
  EXPECT_EQ(_VekGeldaReadMacRegister32(handle, 0x8, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekGeldaReadMacRegister32(nullptr, 0x8, &value), VEK_INVALID_ADAPTER_HANDLE);
}

// The limit is looser than for memory: 0x1FFFF passes the offset check here and fails later at the
// ports, while the memory road refuses it.
TEST_F(RegistersTest, TheIoWindowChecksItsBaseAndLimitBeforeThePorts) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  uint32_t value = 0;
  // The offset is checked first; without port access on this platform a
  // valid offset then ends in an I/O failure rather than a silent 0.
  EXPECT_EQ(_VekGeldaReadMacRegisterIo32(handle, 0x20000, &value), VEK_INVALID_MAC_REGISTER);
  EXPECT_EQ(_VekGeldaWriteMacRegisterIo32(handle, 0x20000, 0), VEK_INVALID_MAC_REGISTER);
  EXPECT_EQ(_VekGeldaReadMacRegisterIo32(handle, 0x1FFFF, &value), VEK_IO_FAILURE);
  EXPECT_EQ(_VekGeldaReadMacRegisterIo32(handle, 0x8, nullptr), VEK_INVALID_PARAMETER);
  uint16_t base = Adapter()->IoBase;
  // Without a port base even the bad offset 0x20000 gives the I/O failure, so the base is tested
  // before the offset. The real base is put back afterwards, because the adapter is still open.
  Adapter()->IoBase = 0;
  EXPECT_EQ(_VekGeldaReadMacRegisterIo32(handle, 0x8, &value), VEK_IO_FAILURE);
  EXPECT_EQ(_VekGeldaWriteMacRegisterIo32(handle, 0x20000, 0), VEK_IO_FAILURE);
  Adapter()->IoBase = base;
}

TEST_F(RegistersTest, TheOldestGenerationsHaveAHoleFrom0x5800To0xFFFF) {
  struct Case {
    uint8_t device;
    uint64_t member;
    bool hole;
  } cases[] = {{8, 3, true}, {9, 6, false}, {0, 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ASSERT_EQ(Open(0x30000000, Location(2, c.device, 0)), VEK_SUCCESS);
    ASSERT_EQ(VekGetMacType(handle), c.member);
    // The offsets sit on both edges: 0x57FC is the last dword before the hole, 0x5800 and 0xFFFC
    // are its first and last, and 0x10000 is the first one after it.
    for (uint32_t offset : {0x57FCu, 0x5800u, 0x8000u, 0xFFFCu, 0x10000u}) {
      bool inHole = offset >= 0x5800 && offset <= 0xFFFF;
      uint32_t value = 0;
      EXPECT_EQ(VekReadMacRegister32(handle, offset, &value),
                c.hole && inHole ? VEK_INVALID_MAC_REGISTER : VEK_SUCCESS)
          << offset;
    }
    // The handle is shared by the three rounds, so the board is closed before the next one is
    // opened.
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

// The fault is planted before the open, because the access test runs while the adapter is being
// set up. Clearing it and opening again shows that the failure came from the reading and left
// nothing behind.
TEST_F(RegistersTest, AWindowThatReadsAllOnesIsGivenBack) {
  Device()->registers().faults.Add(emu::RegisterFault::AllOnes(0x0008));
  EXPECT_EQ(Open(0x30000000), VEK_ADAPTER_INIT_FAILED);
  EXPECT_EQ(Holding(), start);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  Device()->registers().faults.Clear();
  EXPECT_EQ(Open(0x30000000), VEK_SUCCESS);
  EXPECT_NE(Adapter()->RegisterWindow, 0u);
}

TEST_F(RegistersTest, ThePhyAccessorsFindThePhyAndMapFailures) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  auto device = Device();
  // Register 0x0018 is zeroed first so that the check of 0x0F10 below can show this newer member
  // leaves those bits alone, in contrast to the member-3 board.
  device->Poke(0x0018, 0);
  uint16_t id = 0;
  EXPECT_EQ(VekReadPhyRegister16(handle, 2, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0x0141);
  EXPECT_EQ(Hw()->phy_addr, 1u);
  EXPECT_EQ(device->Peek(0x0018) & 0x0F10, 0u);
  EXPECT_EQ(VekWritePhyRegister16(handle, 4, 0x0DE1), VEK_SUCCESS);
  EXPECT_EQ(device->phy->Stored(4), 0x0DE1);
  device->mdic.faults.error = true;
  EXPECT_EQ(VekWritePhyRegister16(handle, 4, 0x01E1), VEK_HARDWARE_FAILURE);
  EXPECT_EQ(VekReadPhyRegister16(handle, 2, &id), VEK_HARDWARE_FAILURE);
  // The MDIO fault is still armed, so this status shows that the null pointer is caught before the
  // hardware is asked.
  EXPECT_EQ(VekReadPhyRegister16(handle, 2, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(RegistersTest, TheOldestGenerationsRouteTheirMdioPinsFirst) {
  ASSERT_EQ(Open(0x30000000, Location(2, 8, 0)), VEK_SUCCESS);
  auto device = Device(2, 8);
  // The bit set beforehand must survive: 0x0001 with 0x0F10 added gives the 0x0F11 expected below.
  // A plain write of the routing bits would lose it.
  device->Poke(0x0018, 0x1);
  // Opening the adapter has accesses of its own, so the log is emptied to make its first entry
  // belong to the PHY read.
  device->registers().log.clear();
  uint16_t value = 0;
  VekReadPhyRegister16(handle, 2, &value);
  ASSERT_FALSE(device->registers().log.empty());
  const emu::RegisterAccess& first = device->registers().log[0];
  EXPECT_EQ(first.offset, 0x0018u);
  EXPECT_FALSE(first.write);
  EXPECT_EQ(device->Peek(0x0018), 0x0F11u);
}

TEST_F(RegistersTest, TheSfpBytesGoThroughTheHardwareCode) {
  ASSERT_EQ(Open(0x30000000, Location(2, 2, 0)), VEK_SUCCESS);
  auto device = Device(2, 2);
  device->sfpOnI2c = true;
  device->sfp.SetByte(0x14, 0x47);
  device->sfp.SetByte(0x15, 0x65);
  uint8_t value = 0;
  EXPECT_EQ(VekReadI2CEeprom8(handle, 0x14, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x47);
  EXPECT_EQ(VekWriteI2CEeprom8(handle, 0x15, 0x6C), VEK_SUCCESS);
  EXPECT_EQ(device->sfp.Byte(0x15), 0x6C);
  // The neighbouring byte must keep its value, since the accessor promises a change of one byte.
  EXPECT_EQ(device->sfp.Byte(0x14), 0x47);
  device->i2cError = true;
  EXPECT_EQ(VekReadI2CEeprom8(handle, 0x14, &value), VEK_SFP_EEPROM_ACCESS_FAILED);
  EXPECT_EQ(VekWriteI2CEeprom8(handle, 0x14, 1), VEK_SFP_EEPROM_ACCESS_FAILED);
}

}  // namespace
}  // namespace geldatest
