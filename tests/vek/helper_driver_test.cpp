// The helper driver's request blocks: layout, presets and results, with and
// without a connected driver.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/vek/scratch_dir.h"
#include "vek.h"
#include "vek/src/debug_log.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/linux/library/pci_sysfs.h"

namespace {

DeviceLocation At(uint8_t bus, uint8_t device, uint8_t function) {
  DeviceLocation location = {};
  location.Bus = bus;
  location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
  return location;
}

template <typename T>
T Field(const std::vector<uint8_t>& block, size_t offset) {
  T value;
  memcpy(&value, block.data() + offset, sizeof(value));
  return value;
}

class HelperDriver : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& extra = {}, uint32_t flags = 0) {
    std::vector<std::string> settings = {"helper.installed=1", "helper.loaded=1"};
    settings.insert(settings.end(), extra.begin(), extra.end());
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", settings, &error)) << error;
    session = new emu::EmulatorSession(platform);
    helper = emu::HelperDriverModel::Of(platform);
    ASSERT_EQ(VekInitializeOsEx(flags), VEK_SUCCESS);
    helper->requests.clear();
  }
  void TearDown() override {
    VekExitOs();
    _VekResetDebugPrint();
    delete session;
  }
  const emu::HelperDriverModel::Request& Last() {
    EXPECT_FALSE(helper->requests.empty());
    return helper->requests.back();
  }

  vektest::ScratchDir scratch;
  emu::EmulatedPlatform platform;
  emu::EmulatorSession* session = nullptr;
  std::shared_ptr<emu::HelperDriverModel> helper;
};

TEST(DriverRequestBlock, LayoutIsTheWireFormat) {
  EXPECT_EQ(sizeof(DriverIoctlRequest), 4104u);
  EXPECT_EQ(offsetof(DriverIoctlRequest, PayloadSize), 8u);
  EXPECT_EQ(offsetof(DriverIoctlRequest, Payload), 16u);
  EXPECT_EQ(sizeof(DeviceLocation), 16u);
}

// Without a connected driver nothing is sent. Requests whose status is
// preset to success report that the driver is not connected instead, and a
// configuration read leaves the failed-read value.
TEST_F(HelperDriver, NothingIsSentWithoutAConnectedDriver) {
  Start({}, 0x101);  // driverless: the driver is loaded but not connected
  DeviceLocation nic = At(1, 0, 0);
  uint32_t value = 0x12345678;
  EXPECT_EQ(_VekOSWritePciConfigVariableIoctl(nic, 1, 0x3, 0x6), 0xC86A8022u);
  EXPECT_EQ(_VekOSWritePciConfig32Ioctl(nic, 1, 0x6), 0xC86A8022u);
  EXPECT_EQ(_VekOSReadPciConfig32Ioctl(nic, 0, &value), 0xC86A8022u);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  uint8_t byte = 0x5A;
  EXPECT_EQ(_VekOsSpecReadPciExByteIoctl(nic, 0x100, &byte), 0xC86A8022u);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(_VekOsWritePciExByteIoctl(nic, 0x100, 1), 0xC86A8022u);
  DeviceLocation list[4] = {};
  uint16_t count = 4;
  EXPECT_EQ(_VekReadPciDeviceIoctl(list, &count), 0xC86A8022u);
  uint8_t config[256];
  EXPECT_EQ(_VekFillPciConfigSpecIoctl(nic, config, 64), 0xC86A8022u);

  EXPECT_EQ(VekReadPort32Ioctl(0x80), 0u);
  EXPECT_EQ(VekWritePort8Ioctl(0x80, 1), 0);
  EXPECT_EQ(VekWriteRegister32Ioctl(0x1000, 1), 0);
  uint64_t mapped = 77;
  uint32_t length = 16;
  EXPECT_EQ(VekMmapAddressIoctl(&mapped, 0x1000, &length), 1u);
  EXPECT_EQ(mapped, 0u);
  EXPECT_EQ(VekKtoUMemcpyIoctl(0x1000, 0x2000, 4), 0u);
  EXPECT_EQ(VekKMemsetIoctl(0x1000, 0, 4), 0u);
  uint32_t domain = 9;
  EXPECT_EQ(VekGetOsRunDomain(&domain), 0xC86A2017u);
  EXPECT_EQ(domain, 9u);
  EXPECT_EQ(VekDebugPrintIoctl("x"), 0xC86A800Bu);
  EXPECT_EQ(_VekReleaseDeviceResourceIoctl(1, nic), 0xC86A2015u);
  EXPECT_EQ(_VekInterruptRequestIoctl(VEK_INTERRUPT_START, 0x1000), 1u);
  EXPECT_EQ(_VekIsAdapterInUse(nic), 0);
  EXPECT_TRUE(helper->requests.empty());
}

TEST_F(HelperDriver, ArgumentChecksComeBeforeAnyRequest) {
  Start();
  DeviceLocation nic = At(1, 0, 0);
  uint32_t length = 4;
  uint64_t mapped = 0;
  EXPECT_EQ(VekMmapAddressIoctl(nullptr, 0x1000, &length), 1u);
  EXPECT_EQ(VekMmapAddressIoctl(&mapped, 0x1000, nullptr), 1u);
  EXPECT_EQ(VekMmapAddressExIoctl(nullptr, 0x1000, &length, 5), 1u);
  EXPECT_EQ(VekUnmapAddressIoctl(0, 0x1000, 4), 1u);
  EXPECT_EQ(VekUnmapAddressExIoctl(0, 0x1000, 4, 5), 1u);
  EXPECT_EQ(_VekOSReadPciConfig32Ioctl(nic, 0, nullptr), 1u);
  EXPECT_EQ(_VekFillPciConfigSpecIoctl(nic, nullptr, 64), 1u);
  uint16_t count = 1;
  EXPECT_EQ(_VekReadPciDeviceIoctl(nullptr, &count), 1u);
  EXPECT_EQ(_VekOsSpecReadPciExByteIoctl(nic, 0, nullptr), 1u);
  EXPECT_EQ(VekGetOsRunDomain(nullptr), 1u);
  EXPECT_EQ(VekDebugPrintIoctl(nullptr), 1u);
  // Configuration space ends at byte 4095: no byte beyond it is asked for.
  uint8_t byte = 0x5A;
  for (uint32_t offset : {4096u, 4097u, 0xFFFFFFFFu}) {
    EXPECT_EQ(_VekOsWritePciExByteIoctl(nic, offset, 1), 1u) << offset;
    EXPECT_EQ(_VekOsSpecReadPciExByteIoctl(nic, offset, &byte), 1u) << offset;
  }
  EXPECT_EQ(byte, 0x5A);
  EXPECT_TRUE(helper->requests.empty());
  // The last byte is sent; the driver answers for it.
  _VekOsWritePciExByteIoctl(nic, 4095, 1);
  _VekOsSpecReadPciExByteIoctl(nic, 4095, &byte);
  ASSERT_EQ(helper->requests.size(), 2u);
  EXPECT_EQ(Field<uint32_t>(helper->requests[0].block, 40), 4095u);
  EXPECT_EQ(Field<uint32_t>(Last().block, 40), 4095u);
}

TEST_F(HelperDriver, RequestsCarryTheirFunctionSizeAndPresets) {
  Start();
  DeviceLocation nic = At(1, 0, 0);
  VEK_DEVICE device = {};
  uint64_t handle = 0;
  uint64_t mapped = 0, physical = 0;
  uint32_t length = 8, domain = 0;
  uint32_t word = 1;
  const struct {
    const char* name;
    std::function<void()> call;
    unsigned long code;
    uint64_t function;
    uint32_t size;
    uint32_t presetOffset;  // 0: no preset checked
    uint32_t preset;
  } kCases[] = {
      {"mmap", [&] { VekMmapAddressIoctl(&mapped, 0x2000, &length); }, 0x801, 25, 40, 16, 1},
      {"unmap", [&] { VekUnmapAddressIoctl(0x10, 0x2000, 8); }, 0x801, 26, 40, 16, 1},
      {"mmap ex", [&] { VekMmapAddressExIoctl(&mapped, 0x2000, &length, 3); }, 0x801, 57, 40, 16,
       1},
      {"read port", [&] { VekReadPort16Ioctl(0x60); }, 0x801, 2, 16, 0, 0},
      {"write register", [&] { VekWriteRegister16Ioctl(0x10, 7); }, 0x801, 20, 24, 0, 0},
      {"time stamp", [&] { VekGetTimeStampIoctl(); }, 0x801, 27, 8, 0, 0},
      {"delay", [&] { VekDelayMicrosecondsIoctl(3); }, 0x801, 36, 4, 0, 0},
      {"non-paged", [&] { _VekAllocateMemoryNonPagedIoctl(64, 8, &physical); }, 0x801, 38, 32, 0,
       0},
      {"test and set", [&] { VekAtomicTestSet32Ioctl(reinterpret_cast<uintptr_t>(&word), 1, 2); },
       0x801, 42, 24, 0, 0},
      {"debug print", [&] { VekDebugPrintIoctl("hello"); }, 0x801, 47, 204, 16, 0xC86A800Bu},
      {"driver log", [&] { _VekEnableDebugPrintIoctl(1); }, 0x801, 54, 1, 0, 0},
      {"device count", [&] { _VekReadPciDeviceCountIoctl(); }, 0x802, 1, 2, 0, 0},
      {"config space",
       [&] {
         uint8_t config[256];
         _VekFillPciConfigSpecIoctl(nic, config, 64);
       },
       0x802, 3, 288, 0, 0},
      {"config read",
       [&] {
         uint32_t v;
         _VekOSReadPciConfig32Ioctl(nic, 0, &v);
       },
       0x802, 4, 32, 0, 0},
      {"masked write", [&] { _VekOSWritePciConfigVariableIoctl(nic, 1, 0xC, 0x50000); }, 0x802, 6,
       40, 0, 0},
      {"interrupt stop", [&] { _VekInterruptRequestIoctl(VEK_INTERRUPT_STOP, 0x99); }, 0x803, 3, 16,
       16, 1},
      {"in use", [&] { _VekIsAdapterInUse(nic); }, 0x804, 1, 24, 0, 0},
      {"resources", [&] { _VekRequestDeviceResourceIoctl(&handle, nic, &device); }, 0x804, 3, 104,
       16, 1},
      {"release", [&] { _VekReleaseDeviceResourceIoctl(5, nic); }, 0x804, 4, 104, 16, 0xC86A2015u},
      {"dma", [&] { _VekAllocateMemoryNonPagedPciIoctl(5, 64, 64, &physical); }, 0x804, 10, 40, 0,
       0},
      {"ex byte read",
       [&] {
         uint8_t b;
         _VekOsSpecReadPciExByteIoctl(nic, 0x100, &b);
       },
       0x804, 12, 32, 0, 0},
      {"run domain", [&] { VekGetOsRunDomain(&domain); }, 0x804, 14, 8, 16, 0xC86A2017u},
      {"iommu", [&] { _VekIsIommuEnabled(); }, 0x804, 15, 4, 16, 2},
  };
  for (const auto& c : kCases) {
    helper->requests.clear();
    c.call();
    ASSERT_EQ(helper->requests.size(), 1u) << c.name;
    const auto& r = helper->requests[0];
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.function, c.function) << c.name;
    EXPECT_EQ(r.payloadSize, c.size) << c.name;
    EXPECT_EQ(Field<uint32_t>(r.block, 12), 0u) << c.name;  // reserved
    if (c.presetOffset != 0) {
      EXPECT_EQ(Field<uint32_t>(r.block, c.presetOffset), c.preset) << c.name;
    }
  }
}

TEST_F(HelperDriver, PayloadsAndResults) {
  Start();
  DeviceLocation nic = At(1, 0, 0);

  // Configuration access reads what sysfs shows of the same function.
  uint32_t viaDriver = 0, viaSysfs = 0;
  EXPECT_EQ(_VekOSReadPciConfig32Ioctl(nic, 0, &viaDriver), VEK_SUCCESS);
  EXPECT_EQ(_VekOSReadPciConfig32Sysfs(nic, 0, &viaSysfs), VEK_SUCCESS);
  EXPECT_EQ(viaDriver, viaSysfs);
  EXPECT_EQ(memcmp(Last().block.data() + 24, &nic, 16), 0);  // the location, unchanged
  // A failed read through the driver leaves 0xFFFFFFFF.
  uint32_t value = 0;
  EXPECT_NE(_VekOSReadPciConfig32Ioctl(At(9, 9, 0), 0, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  // The masked write changes only the enabled bytes.
  uint32_t before = 0, after = 0;
  _VekOSReadPciConfig32Sysfs(nic, 1, &before);
  EXPECT_EQ(_VekOSWritePciConfigVariableIoctl(nic, 1, 0x1, 0xFFFFFF06u), VEK_SUCCESS);
  _VekOSReadPciConfig32Sysfs(nic, 1, &after);
  EXPECT_EQ(after, (before & 0xFFFFFF00u) | 0x06u);
  EXPECT_EQ(Last().block[44], 0x1);
  EXPECT_EQ(Field<uint32_t>(Last().block, 48), 0xFFFFFF06u);

  // The debug text is cut to 199 characters and terminated.
  std::string text(300, 'q');
  EXPECT_EQ(VekDebugPrintIoctl(text.c_str()), VEK_SUCCESS);
  ASSERT_EQ(helper->printed.size(), 1u);
  EXPECT_EQ(helper->printed[0], std::string(199, 'q'));
  EXPECT_EQ(Last().block[20 + 199], 0);

  // The device list for ten locations travels in a block of 4264 bytes that
  // says 4248.
  DeviceLocation list[10];
  memset(list, 0xEE, sizeof(list));
  uint16_t count = 10;
  EXPECT_EQ(_VekReadPciDeviceIoctl(list, &count), VEK_SUCCESS);
  EXPECT_EQ(Last().payloadSize, 4248u);
  EXPECT_EQ(Last().block.size(), 4264u);
  EXPECT_EQ(Field<uint16_t>(Last().block, 20), 10u);
  EXPECT_EQ(count, 10u);
  uint16_t functions = _VekReadPciDeviceCountIoctl();
  EXPECT_GE(functions, 2u);
  EXPECT_EQ(list[0].Reserved0, 0u);  // the driver's locations, copied whole

  // Resources: the non-zero BARs, packed, with the count corrected and the
  // kernel's device handle kept.
  VEK_DEVICE device = {};
  device.ResourceCount = 6;
  uint64_t handle = 0;
  EXPECT_EQ(_VekRequestDeviceResourceIoctl(&handle, nic, &device), VEK_SUCCESS);
  // The record is packed: its fields are read into aligned values.
  uint32_t resourceCount = device.ResourceCount;
  uint32_t kind0 = device.Resources[0].Kind, kind1 = device.Resources[1].Kind;
  uint64_t base0 = device.Resources[0].Base, base1 = device.Resources[1].Base;
  EXPECT_EQ(resourceCount, 2u);
  EXPECT_EQ(kind0, VEK_RESOURCE_MEMORY);
  EXPECT_EQ(base0, 0xDF000000u);
  EXPECT_EQ(kind1, VEK_RESOURCE_IO);
  EXPECT_EQ(base1, 0xE000u);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(_VekFillDeviceResourceIoctl(nullptr, nic, &device), 1u);
  EXPECT_EQ(_VekFillDeviceResourceIoctl(&handle, nic, nullptr), 1u);

  // In-use marks: the mark is kept by the caller too.
  uint8_t mark = 0;
  EXPECT_EQ(_VekMarkAdapterInUse(&mark, nic, 1), 1);
  EXPECT_EQ(mark, 1);
  EXPECT_EQ(_VekIsAdapterInUse(nic), 1);
  helper->heldElsewhere.insert("0000:01:00.1");
  EXPECT_EQ(_VekMarkAdapterInUse(&mark, At(1, 0, 1), 1), 0);
  EXPECT_EQ(_VekMarkAdapterInUse(&mark, nic, 0), 1);
  EXPECT_EQ(mark, 0);
  EXPECT_EQ(_VekIsAdapterInUse(nic), 0);
}

TEST_F(HelperDriver, FailedIoctlIsNoSuccess) {
  Start();
  emu::FaultRule rule;
  rule.call = "ioctl";
  rule.path = "/dev/vek";
  rule.request = VEK_IOCTL_PCI;
  platform.faults.Add(rule);
  DeviceLocation nic = At(1, 0, 0);
  EXPECT_EQ(_VekOSWritePciConfig32Ioctl(nic, 1, 6), 0xC86A2017u);
  EXPECT_EQ(_VekOSWritePciConfigVariableIoctl(nic, 1, 1, 6), 0xC86A2017u);
  uint32_t value = 0;
  EXPECT_EQ(_VekOSReadPciConfig32Ioctl(nic, 0, &value), 0xC86A2017u);
  EXPECT_EQ(value, 0xFFFFFFFFu);
}

// Non-paged and DMA memory come from the driver with fake physical
// addresses; mapping such an address reaches the same bytes as the kernel
// copies.
TEST_F(HelperDriver, DmaMemoryIsMappableThroughItsPhysicalAddress) {
  Start();
  uint64_t physical = 0;
  uint64_t kernel = _VekAllocateMemoryNonPagedPciIoctl(0x1234, 4096, 4096, &physical);
  ASSERT_NE(kernel, 0u);
  EXPECT_EQ(physical % 4096, 0u);
  EXPECT_GE(physical, helper->poolBase);
  EXPECT_EQ(Field<uint64_t>(Last().block, 16), 0x1234u);

  uint64_t mapped = 0;
  uint32_t length = 4096;
  ASSERT_EQ(VekMmapAddress(&mapped, physical, &length), VEK_SUCCESS);
  EXPECT_TRUE(VekWriteRegister32(mapped + 8, 0xCAFEF00Du));
  uint32_t copy = 0;
  EXPECT_EQ(VekKtoUMemcpyIoctl(reinterpret_cast<uintptr_t>(&copy), kernel + 8, 4),
            reinterpret_cast<uintptr_t>(&copy));
  EXPECT_EQ(copy, 0xCAFEF00Du);
  EXPECT_EQ(VekReadRegister32Ioctl(kernel + 8), 0xCAFEF00Du);
  EXPECT_EQ(VekGetPhysicalMemoryAddressIoctl(kernel), physical);
  EXPECT_EQ(VekUnmapAddress(mapped, physical, 4096), VEK_SUCCESS);

  uint64_t second = 0;
  EXPECT_NE(_VekAllocateMemoryNonPagedIoctl(64, 64, &second), 0u);
  EXPECT_GT(second, physical);
  // An exhausted pool answers with address 0.
  EXPECT_EQ(
      _VekAllocateMemoryNonPagedIoctl(static_cast<uint32_t>(helper->pool->Size() + 1), 64, &second),
      0u);
}

TEST_F(HelperDriver, VirtualMachineAndIommuAnswers) {
  Start({"kernel.dmesg=[    0.1] Kelvo(R) Vireto: IOMMU enabled"});
  uint8_t isVirtual = 1;
  EXPECT_EQ(VekIsVirtualMachine(&isVirtual), VEK_SUCCESS);
  EXPECT_EQ(isVirtual, 0);
  helper->domain = 2;
  EXPECT_EQ(VekIsVirtualMachine(&isVirtual), VEK_SUCCESS);
  EXPECT_EQ(isVirtual, 1);

  const struct {
    uint32_t answer;
    bool enabled;
    bool askedTheKernelLog;
  } kIommu[] = {{1, true, false}, {0, false, false}, {5, false, false}, {2, true, true}};
  for (const auto& c : kIommu) {
    helper->iommuAnswer = c.answer;
    platform.programs.ClearHistory();
    EXPECT_EQ(_VekIsIommuEnabled(), c.enabled) << c.answer;
    EXPECT_EQ(platform.programs.Ran("dmesg"), c.askedTheKernelLog) << c.answer;
  }
  // A kernel log without the line: disabled.
  helper->iommuAnswer = 2;
  platform.programs.AddHandler("dmesg", [](const emu::ProgramCall&) {
    emu::ProgramReply reply;
    reply.output = "[    0.1] nothing here\n";
    return reply;
  });
  EXPECT_FALSE(_VekIsIommuEnabled());
}

}  // namespace
