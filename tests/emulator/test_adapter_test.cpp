// The test adapter as the library finds and drives it: its record from
// configuration space, its BAR mapped through /dev/mem, the scratch, LED and
// reset registers, in virtual time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/scenarios.h"
#include "emulator/nic/test_adapter/test_adapter.h"
#include "os/os_calls.h"
#include "vek.h"

namespace emu {
namespace {

template <class T>
T Val(T value) {
  return value;
}

DeviceLocation LocationOf(const PciAddress& a) {
  DeviceLocation location = {};
  location.Bus = a.bus;
  location.DeviceFunction = VEK_DEVICE_FUNCTION(a.device, a.function);
  location.Segment = a.segment;
  return location;
}

class TestAdapterTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& settings = {}) {
    std::string error;
    ASSERT_TRUE(BuildScenario(p, "reference", settings, &error)) << error;
    session = std::make_unique<EmulatorSession>(p);
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  }
  void TearDown() override {
    if (window != 0) VekUnmapAddress(window, base, length);
    if (session) VekExitOs();
    session.reset();
  }
  // Maps the adapter's memory BAR as a module does, from its record.
  void MapBar(const TestAdapter& adapter) {
    VEK_DEVICE device = {};
    ASSERT_EQ(VekGetDeviceInformation(LocationOf(adapter.spec.address), &device), VEK_SUCCESS);
    base = VekGetMemoryResource(&device, 0, VEK_RESOURCE_MEMORY);
    ASSERT_EQ(base, adapter.function->MemoryBase());
    length = kTestAdapterBarSize;
    ASSERT_EQ(VekMmapAddress(&window, base, &length), VEK_SUCCESS);
  }

  EmulatedPlatform p;
  std::unique_ptr<EmulatorSession> session;
  uint64_t window = 0, base = 0;
  uint32_t length = 0;
};

TEST_F(TestAdapterTest, TheLibraryReadsItsRecord) {
  Start();
  TestAdapterConfig spec;
  spec.deviceId = kTestAdapterDeviceIds[2];
  spec.subsystem = 0x0123;
  spec.revision = 0x05;
  spec.interruptLine = 9;
  std::shared_ptr<TestAdapter> adapter = AddTestAdapter(p, spec);
  VEK_DEVICE device = {};
  ASSERT_EQ(VekGetDeviceInformation(LocationOf(spec.address), &device), VEK_SUCCESS);
  EXPECT_EQ(Val(device.VendorId), VEK_MAKER_PCI_VENDOR_ID);
  EXPECT_EQ(Val(device.DeviceId), 0x0EA2);
  EXPECT_EQ(Val(device.SubsystemVendorId), VEK_MAKER_PCI_VENDOR_ID);
  EXPECT_EQ(Val(device.SubsystemId), 0x0123);
  EXPECT_EQ(Val(device.RevisionId), 0x05);
  EXPECT_EQ(Val(device.BaseClass), 0x02u);
  EXPECT_EQ(Val(device.InterruptLine), 9u);
  ASSERT_EQ(Val(device.ResourceCount), 2u);
  EXPECT_EQ(Val(device.Resources[0].Kind), VEK_RESOURCE_MEMORY);
  EXPECT_EQ(Val(device.Resources[0].Base), adapter->function->MemoryBase());
  EXPECT_GT(Val(device.Resources[0].Base), 0xFFFFFFFFull);  // a 64-bit BAR above 4 GiB
  EXPECT_EQ(Val(device.Resources[1].Kind), VEK_RESOURCE_IO);
  EXPECT_EQ(Val(device.Resources[1].Base), adapter->function->IoBase());
  uint32_t offset = 0;
  DeviceLocation location = LocationOf(spec.address);
  EXPECT_TRUE(VekHasPciCapability(&location, 0x10, &offset));
  EXPECT_EQ(offset, NicFunction::kPciExpressOffset);
}

TEST_F(TestAdapterTest, ScratchRegistersReadBackInEveryWidth) {
  Start();
  std::shared_ptr<TestAdapter> adapter = AddTestAdapter(p);
  MapBar(*adapter);
  EXPECT_TRUE(VekWriteRegister32(window + 0x10, 0x11223344));
  EXPECT_EQ(VekReadRegister32(window + 0x10), 0x11223344u);
  EXPECT_TRUE(VekWriteRegister16(window + 0x12, 0xBEEF));
  EXPECT_TRUE(VekWriteRegister8(window + 0x10, 0x99));
  EXPECT_EQ(VekReadRegister32(window + 0x10), 0xBEEF3399u);
  EXPECT_EQ(VekReadRegister16(window + 0x11), 0xEF33u);
  EXPECT_EQ(VekReadRegister8(window + 0xFF), 0u);
  EXPECT_EQ(VekReadRegister32(window + 0x1000), 0xFFFFFFFFu);  // nothing decodes there
  // Each access arrived once, in its width.
  RegisterFile& file = adapter->registers();
  EXPECT_EQ(file.Count(0x10, true), 2u);
  EXPECT_EQ(file.Count(0x12, true), 1u);
  EXPECT_EQ(file.log.back().offset, 0x1000u);
  EXPECT_EQ(file.log.back().width, 4u);
}

TEST_F(TestAdapterTest, LedWritesAreLoggedWithTheirVirtualTime) {
  Start();
  std::shared_ptr<TestAdapter> adapter = AddTestAdapter(p);
  MapBar(*adapter);
  uint64_t t0 = p.clock.NowNs();
  // Off, on, off, on at 500 ms, then off: a blink as the library does it.
  for (uint32_t on : {0u, 1u, 0u, 1u, 0u}) {
    VekWriteRegister32(window + kTestAdapterLed, on | 0xFFFFFFFE);  // other bits read-only
    VekDelayMilliseconds(500);
  }
  ASSERT_EQ(adapter->ledWrites.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    uint64_t at = adapter->ledWrites[i].timeNs - t0;
    EXPECT_GE(at, i * 500000000ull);
    EXPECT_LT(at, i * 500000000ull + 1000000);
    EXPECT_EQ(adapter->ledWrites[i].on, i % 2 == 1);
    EXPECT_EQ(adapter->ledWrites[i].changed, i != 0);
  }
  EXPECT_EQ(VekReadRegister32(window + kTestAdapterLed), 0u);
  EXPECT_FALSE(adapter->LedOn());
}

TEST_F(TestAdapterTest, ResetReturnsTheRegistersAndTakesItsTime) {
  Start();
  TestAdapterConfig spec;
  spec.resetUs = 2000;
  std::shared_ptr<TestAdapter> adapter = AddTestAdapter(p, spec);
  MapBar(*adapter);
  VekWriteRegister32(window + 0x20, 0x5A5A5A5A);
  VekWriteRegister32(window + kTestAdapterLed, 1);
  EXPECT_EQ(VekReadRegister32(window + kTestAdapterReset), 0u);

  VekWriteRegister32(window + kTestAdapterReset, 1);
  EXPECT_EQ(adapter->resetsStarted, 1u);
  EXPECT_EQ(VekReadRegister32(window + 0x20), 0u);
  EXPECT_FALSE(adapter->LedOn());
  ASSERT_EQ(adapter->ledWrites.size(), 2u);  // the reset switched it off
  EXPECT_FALSE(adapter->ledWrites[1].on);
  // Still in progress until 2 ms have passed.
  VekDelayMicroseconds(1900);
  EXPECT_EQ(VekReadRegister32(window + kTestAdapterReset), 1u);
  EXPECT_EQ(adapter->resetsDone, 0u);
  VekDelayMicroseconds(100);
  EXPECT_EQ(VekReadRegister32(window + kTestAdapterReset), 0u);
  EXPECT_EQ(adapter->resetsDone, 1u);
  // A write of 0 resets nothing.
  VekWriteRegister32(window + kTestAdapterReset, 0);
  EXPECT_EQ(adapter->resetsStarted, 1u);
}

TEST_F(TestAdapterTest, ScenarioSettingsPlaceAdaptersWithTheirDriver) {
  Start({"nic.test_adapter=00:03.0;00:04.1", "nic.test_adapter_device=0x0EA1",
         "nic.test_adapter_driver=holm"});
  auto first = p.Component<TestAdapter>("test-adapter 0000:00:03.0");
  auto second = p.Component<TestAdapter>("test-adapter 0000:00:04.1");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->function->Get16(2), 0x0EA1);
  EXPECT_NE(first->function->MemoryBase(), second->function->MemoryBase());
  char target[256] = {};
  ASSERT_GT(Os().readlink("/sys/bus/pci/devices/0000:00:04.1/driver", target, sizeof(target)), 0);
  EXPECT_STREQ(target, "/sys/bus/pci/drivers/holm");
}

}  // namespace
}  // namespace emu
