// The test adapter's MSI and MSI-X capabilities with the table in the BAR
// its BIR names, and its OTP block, as the library reaches them: through
// configuration space and the memory mapped with /dev/mem.
#include <gtest/gtest.h>

#include <memory>

#include "emulator/core/scenarios.h"
#include "emulator/nic/test_adapter/test_adapter.h"
#include "emulator/nic/test_adapter/test_adapter_interrupts.h"
#include "emulator/nic/test_adapter/test_adapter_otp.h"
#include "vek.h"

namespace emu {
namespace {

DeviceLocation LocationOf(const PciAddress& a) {
  DeviceLocation location = {};
  location.Bus = a.bus;
  location.DeviceFunction = VEK_DEVICE_FUNCTION(a.device, a.function);
  location.Segment = a.segment;
  return location;
}

class TestAdapterExtrasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(BuildScenario(p, "reference", {}, &error)) << error;
    session = std::make_unique<EmulatorSession>(p);
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
    adapter = AddTestAdapter(p);
  }
  void TearDown() override {
    for (auto& [mapped, physical, length] : mappings) VekUnmapAddress(mapped, physical, length);
    VekExitOs();
    session.reset();
  }
  uint64_t Map(uint64_t physical, uint32_t length) {
    uint64_t mapped = 0;
    EXPECT_EQ(VekMmapAddress(&mapped, physical, &length), VEK_SUCCESS);
    mappings.push_back({mapped, physical, length});
    return mapped;
  }
  static uint32_t Config32(const TestAdapter& of, uint32_t offset) {
    uint32_t image[64] = {};
    EXPECT_EQ(VekGetPciDeviceInformation(LocationOf(of.spec.address), image, 64), VEK_SUCCESS);
    return image[offset / 4];
  }

  struct Mapping {
    uint64_t mapped, physical;
    uint32_t length;
  };
  EmulatedPlatform p;
  std::unique_ptr<EmulatorSession> session;
  std::shared_ptr<TestAdapter> adapter;
  std::vector<Mapping> mappings;
};

TEST_F(TestAdapterExtrasTest, TheMsixTableSitsInTheBarItsBirNames) {
  struct Case {
    uint8_t bir;
    uint32_t tableOffset;
    uint32_t barDword;  // where the table's BAR is read
    bool wide;
  };
  const Case cases[] = {{0, 0x10000, 4, true}, {3, 0x1000, 7, true}, {5, 0x800, 9, false}};
  uint8_t device = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bir);
    TestAdapterConfig at;
    at.address = {0, 0, device++, 0};
    std::shared_ptr<TestAdapter> target = AddTestAdapter(p, at);
    TestAdapterInterruptConfig spec;
    spec.tableBir = c.bir;
    spec.tableOffset = c.tableOffset;
    spec.vectors = 4;
    auto added = AddTestAdapterInterrupts(p, *target, spec);
    DeviceLocation location = LocationOf(target->spec.address);
    uint32_t msi = 0, msix = 0;
    ASSERT_TRUE(VekHasPciCapability(&location, 0x05, &msi));
    ASSERT_TRUE(VekHasPciCapability(&location, 0x11, &msix));
    EXPECT_EQ(msi, kTestAdapterMsiOffset);
    EXPECT_EQ(msix, kTestAdapterMsiXOffset);
    EXPECT_EQ(Config32(*target, msix) >> 16 & 0x7FF, 3u);  // table size - 1
    uint32_t table = Config32(*target, msix + 4);
    EXPECT_EQ(table & 7, c.bir);
    EXPECT_EQ(table & ~7u, c.tableOffset);
    uint32_t low = Config32(*target, 4 * c.barDword);
    uint64_t bar = low & ~0xFull;
    if (c.wide) bar |= static_cast<uint64_t>(Config32(*target, 4 * c.barDword + 4)) << 32;
    EXPECT_EQ((low & 0x6) != 0, c.wide);
    EXPECT_EQ(bar + c.tableOffset, added->TablePhysical());

    uint64_t entries = Map(added->TablePhysical(), MsixTableBlock::SizeFor(4));
    EXPECT_EQ(VekReadRegister32(entries + 12), 1u);  // masked at power-on
    VekWriteRegister32(entries + 16, 0xFEE00000);
    EXPECT_EQ(VekReadRegister32(entries + 16), 0xFEE00000u);
    VekWriteRegister32(entries + 64, 0xF);  // the pending bits are the device's
    EXPECT_EQ(VekReadRegister32(entries + 64), 0u);
  }
}

TEST_F(TestAdapterExtrasTest, OtpBitsOnlySetAndALockIsForGood) {
  TestAdapterOtpConfig spec;
  spec.sizeInUnits = 8;
  spec.unitsPerLockBit = 2;
  auto otp = AddTestAdapterOtp(*adapter, spec);
  uint64_t bar = Map(adapter->function->MemoryBase(), kTestAdapterBarSize);
  uint64_t regs = bar + kTestAdapterOtp;
  EXPECT_EQ(VekReadRegister32(regs + kOtpStatus), kOtpAvailable);

  VekWriteRegister32(regs + kOtpAddress, 4);
  VekWriteRegister32(regs + kOtpData, 0x0F);
  VekWriteRegister32(regs + kOtpData, 0xF0);
  VekWriteRegister32(regs + kOtpData, 0x00);  // clears nothing
  EXPECT_EQ(VekReadRegister32(regs + kOtpData), 0xFFu);
  EXPECT_EQ(VekReadRegister32(regs + kOtpLock), 0u);

  // Locking the block of byte 7 (units 0-1) refuses both of its units.
  VekWriteRegister32(regs + kOtpAddress, 7);
  VekWriteRegister32(regs + kOtpLock, 1);
  VekWriteRegister32(regs + kOtpLock, 0);
  EXPECT_EQ(VekReadRegister32(regs + kOtpLock), 1u);
  VekWriteRegister32(regs + kOtpAddress, 0);
  VekWriteRegister32(regs + kOtpData, 0x1);
  EXPECT_EQ(VekReadRegister32(regs + kOtpData), 0u);
  EXPECT_EQ(VekReadRegister32(regs + kOtpStatus), kOtpAvailable | kOtpRefused);
  VekWriteRegister32(regs + kOtpStatus, kOtpRefused);
  EXPECT_EQ(VekReadRegister32(regs + kOtpStatus), kOtpAvailable);
  // The next block still takes writes; beyond the OTP nothing does.
  VekWriteRegister32(regs + kOtpAddress, 8);
  VekWriteRegister32(regs + kOtpData, 0x80000000);
  EXPECT_EQ(otp->units[2], 0x80000000u);
  VekWriteRegister32(regs + kOtpAddress, 32);
  VekWriteRegister32(regs + kOtpData, 1);
  EXPECT_EQ(otp->writesRefused, 2u);
  // A reset of the device leaves OTP as it is.
  VekWriteRegister32(bar + kTestAdapterReset, 1);
  EXPECT_EQ(otp->units[1], 0xFFu);
  EXPECT_TRUE(otp->locked[0]);
}

}  // namespace
}  // namespace emu
