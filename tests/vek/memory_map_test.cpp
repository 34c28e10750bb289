// Mapping physical memory through /dev/mem and reaching registers in it.

#include <string.h>

#include "emulator/platform/helper_driver_model.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/linux/library/memory_map.h"
#include "vek/src/linux/library/os_init.h"

namespace vektest {
namespace {

const uint64_t kWindow = 0xFED00000;

// Registers that record every access with its width.
class RecordingRegisters : public emu::MmioModel {
 public:
  struct Access {
    bool write;
    uint64_t offset;
    uint64_t value;
    unsigned width;
  };
  uint64_t Read(uint64_t offset, unsigned width) override {
    accesses.push_back({false, offset, 0, width});
    return 0x1122334455667788ull >> (8 * (8 - width));
  }
  void Write(uint64_t offset, uint64_t value, unsigned width) override {
    accesses.push_back({true, offset, value, width});
  }
  std::vector<Access> accesses;
};

class MemoryMapTest : public EmulatedLayer {
 protected:
  void SetUp() override {
    EmulatedLayer::SetUp();
    ram = emu::PhysMem(platform)->AddRam(kWindow, 0x2000, "test-window");
  }
  std::shared_ptr<emu::RamModel> ram;
};

TEST_F(MemoryMapTest, MapsFromThePageStartAndReturnsTheOffsetAddress) {
  ram->Write(0x804, 0xCAFEF00D, 4);
  uint64_t mapped = 0;
  uint32_t length = 8;
  ASSERT_EQ(VekMmapAddress(&mapped, kWindow + 0x804, &length), VEK_SUCCESS);
  EXPECT_EQ(length, 8u);  // the caller's length is not changed

  const MemoryMapEntry& row = Global_MemoryMapTable[0];
  EXPECT_EQ(row.Used, 1u);
  EXPECT_EQ(row.Address, mapped);
  EXPECT_EQ(row.Address, row.Base + 0x804);
  EXPECT_EQ(row.PhysicalPage, kWindow);
  EXPECT_EQ(row.PageSize, 4096u);
  EXPECT_EQ(row.MappedLength, 2060u);  // offset 2052 plus 8

  // The mapping the system made starts at the page and covers 2060 bytes.
  ASSERT_EQ(platform.mmio.Count(), 1u);
  const emu::MmioMapping& m = platform.mmio.Mappings()[0];
  EXPECT_EQ(m.physical, kWindow);
  EXPECT_EQ(m.length, 2060u);
  EXPECT_EQ(m.addr, row.Base);

  EXPECT_EQ(VekReadRegister32(mapped), 0xCAFEF00Du);
  // The physical address of the mapped address, offset within the page
  // included.
  EXPECT_EQ(VekGetPhysicalMemoryAddress(mapped), kWindow + 0x804);
  EXPECT_EQ(VekUnmapAddress(mapped, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(platform.mmio.Count(), 0u);
  EXPECT_EQ(VekGetPhysicalMemoryAddress(mapped), 0u);
}

TEST_F(MemoryMapTest, EveryMappingIsItsOwnAndIsReleasedOnce) {
  uint64_t first = 0, second = 0;
  uint32_t length = 16;
  ASSERT_EQ(VekMmapAddress(&first, kWindow + 0x10, &length), VEK_SUCCESS);
  ASSERT_EQ(VekMmapAddress(&second, kWindow + 0x10, &length), VEK_SUCCESS);
  EXPECT_NE(first, second);
  EXPECT_EQ(Global_MemoryMapTable[0].Used, 1u);
  EXPECT_EQ(Global_MemoryMapTable[1].Used, 1u);

  EXPECT_EQ(VekUnmapAddress(first, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(VekUnmapAddress(first, 0, 0), VEK_INVALID_PARAMETER);
  // The other mapping still reaches the memory.
  ram->Write(0x10, 0x5A, 1);
  EXPECT_EQ(VekReadRegister8(second), 0x5A);
  // A new mapping takes the first free row again.
  uint64_t third = 0;
  ASSERT_EQ(VekMmapAddress(&third, kWindow, &length), VEK_SUCCESS);
  EXPECT_EQ(Global_MemoryMapTable[0].Address, third);
  EXPECT_EQ(VekUnmapAddress(second, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(VekUnmapAddress(third, 0, 0), VEK_SUCCESS);
}

TEST_F(MemoryMapTest, RefusesBadArgumentsAndAFullTable) {
  uint64_t mapped = 0;
  uint32_t length = 4;
  EXPECT_EQ(VekMmapAddress(nullptr, kWindow, &length), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekMmapAddress(&mapped, 0, &length), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekMmapAddress(&mapped, kWindow, nullptr), VEK_INVALID_PARAMETER);

  for (MemoryMapEntry& row : Global_MemoryMapTable) row.Used = 1;
  EXPECT_EQ(VekMmapAddress(&mapped, kWindow, &length), VEK_MEMORY_MAP_ADDRESS_NOT_MAPPED);
  EXPECT_EQ(platform.mmio.Count(), 0u);
  memset(Global_MemoryMapTable, 0, sizeof(Global_MemoryMapTable));
}

TEST_F(MemoryMapTest, ARefusedMappingLeavesNothingBehind) {
  emu::FaultRule rule;
  rule.call = "mmap";
  rule.path = "/dev/mem";
  rule.error = EPERM;
  platform.faults.Add(rule);
  uint64_t mapped = 0x1234;
  uint32_t length = 4;
  EXPECT_EQ(VekMmapAddress(&mapped, kWindow, &length), VEK_MEMORY_MAPPING_FAILED);
  EXPECT_EQ(mapped, 0u);
  EXPECT_EQ(Global_MemoryMapTable[0].Used, 0u);
}

TEST_F(MemoryMapTest, RegisterAccessesHaveExactlyTheirWidth) {
  auto registers = std::make_shared<RecordingRegisters>();
  emu::PhysMem(platform)->AddDevice(0xFEB00000, 0x1000, registers, "registers");
  uint64_t base = 0;
  uint32_t length = 0x100;
  ASSERT_EQ(VekMmapAddress(&base, 0xFEB00000, &length), VEK_SUCCESS);

  EXPECT_EQ(VekReadRegister8(base + 1), 0x11u);
  EXPECT_EQ(VekReadRegister16(base + 2), 0x1122u);
  EXPECT_EQ(VekReadRegister32(base + 4), 0x11223344u);
  EXPECT_TRUE(VekWriteRegister8(base + 8, 0xA5));
  EXPECT_TRUE(VekWriteRegister16(base + 10, 0xBEEF));
  EXPECT_TRUE(VekWriteRegister32(base + 12, 0xDEADBEEF));

  std::vector<RecordingRegisters::Access> expected = {
      {false, 1, 0, 1},   {false, 2, 0, 2},      {false, 4, 0, 4},
      {true, 8, 0xA5, 1}, {true, 10, 0xBEEF, 2}, {true, 12, 0xDEADBEEF, 4}};
  ASSERT_EQ(registers->accesses.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(registers->accesses[i].write, expected[i].write) << i;
    EXPECT_EQ(registers->accesses[i].offset, expected[i].offset) << i;
    EXPECT_EQ(registers->accesses[i].value, expected[i].value) << i;
    EXPECT_EQ(registers->accesses[i].width, expected[i].width) << i;
  }

  // A null address reads 0 and takes no write.
  registers->accesses.clear();
  EXPECT_EQ(VekReadRegister32(0), 0u);
  EXPECT_FALSE(VekWriteRegister8(0, 1));
  EXPECT_FALSE(VekWriteRegister16(0, 1));
  EXPECT_FALSE(VekWriteRegister32(0, 1));
  EXPECT_TRUE(registers->accesses.empty());
  EXPECT_EQ(VekUnmapAddress(base, 0, 0), VEK_SUCCESS);
}

TEST_F(MemoryMapTest, CopiesMoveDataBothWaysThroughMappedMemory) {
  uint64_t mapped = 0;
  uint32_t length = 64;
  ASSERT_EQ(VekMmapAddress(&mapped, kWindow + 0x100, &length), VEK_SUCCESS);
  uint8_t* window = reinterpret_cast<uint8_t*>(mapped);

  const char text[] = "firmware table";
  // The user-to-kernel copy writes mapped memory in driverless mode too.
  EXPECT_EQ(VekUtoKMemcpy(window, text, sizeof(text)), window);
  EXPECT_EQ(memcmp(ram->bytes.data() + 0x100, text, sizeof(text)), 0);

  EXPECT_EQ(VekKtoKMemcpy(window + 32, window, sizeof(text)), window + 32);
  char back[sizeof(text)] = {};
  EXPECT_EQ(VekKtoUMemcpy(back, window + 32, sizeof(back)), back);
  EXPECT_STREQ(back, text);

  EXPECT_EQ(VekKMemset(window, 0xEE, 4), window);
  EXPECT_EQ(ram->bytes[0x100], 0xEE);
  EXPECT_EQ(ram->bytes[0x103], 0xEE);
  EXPECT_EQ(ram->bytes[0x104], static_cast<uint8_t>(text[4]));
  EXPECT_EQ(VekUnmapAddress(mapped, 0, 0), VEK_SUCCESS);
}

TEST_F(MemoryMapTest, WithMappingDisabledAndNoHelperDriverNothingIsTouched) {
  uint64_t mapped = 0;
  uint32_t length = 8;
  ASSERT_EQ(VekMmapAddress(&mapped, kWindow, &length), VEK_SUCCESS);
  EXPECT_TRUE(VekCanMapMemoryToUserSpace());
  VekDisableMapMemoryToUserSpace();
  EXPECT_FALSE(VekCanMapMemoryToUserSpace());

  uint64_t other = 0;
  EXPECT_EQ(VekMmapAddress(&other, kWindow, &length), VEK_TULL_DRIVER_NOT_CONNECTED);
  EXPECT_EQ(VekUnmapAddress(mapped, kWindow, 8), VEK_TULL_DRIVER_NOT_LOADED);
  ram->Write(0, 0x77, 1);
  EXPECT_EQ(VekReadRegister8(mapped), 0u);
  EXPECT_FALSE(VekWriteRegister8(mapped, 1));
  uint8_t byte = 0;
  EXPECT_EQ(VekKtoUMemcpy(&byte, reinterpret_cast<void*>(mapped), 1), nullptr);
  EXPECT_EQ(VekUtoKMemcpy(reinterpret_cast<void*>(mapped), &byte, 1), nullptr);
  EXPECT_EQ(ram->bytes[0], 0x77);
  EXPECT_EQ(VekGetPhysicalMemoryAddress(mapped), 0u);
  Global_OsVariables.MappingDisabled = 0;
}

TEST_F(MemoryMapTest, NonPagedMemoryNeedsTheHelperDriver) {
  size_t eventsBefore = platform.trace.Count("ioctl");
  uint64_t physical = 0x99;
  EXPECT_EQ(_VekAllocateMemoryNonPaged(0x20001, 0, &physical, __FILE__, __LINE__), nullptr);
  // Without a connected helper driver there is no kernel memory to map.
  EXPECT_EQ(_VekAllocateMemoryNonPaged(0x1000, 0, &physical, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(_VekAllocateMemoryNonPagedPci(0, 0x1000, 0, &physical, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(physical, 0x99u);
  EXPECT_EQ(platform.trace.Count("ioctl"), eventsBefore);
  EXPECT_EQ(Global_NonPagedMemoryTable[0].Used, 0u);
  EXPECT_EQ(Global_DmaMemoryTable[0].Used, 0u);
  _VekFreeMemoryNonPaged(nullptr, __FILE__, __LINE__);
  _VekFreeMemoryNonPagedPci(0, nullptr);
}

TEST_F(MemoryMapTest, ShutDownGivesBackWhatIsStillMapped) {
  uint64_t mapped = 0;
  uint32_t length = 8;
  ASSERT_EQ(VekMmapAddress(&mapped, kWindow, &length), VEK_SUCCESS);
  ASSERT_EQ(VekMmapAddress(&mapped, kWindow + 0x1000, &length), VEK_SUCCESS);
  EXPECT_EQ(platform.mmio.Count(), 2u);
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
  EXPECT_EQ(platform.mmio.Count(), 0u);
  EXPECT_EQ(Global_MemoryMapTable[0].Used, 0u);
  EXPECT_EQ(Global_MemoryMapTable[1].Used, 0u);
  // Started again, the layer maps afresh from row 0.
  ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  ASSERT_EQ(VekMmapAddress(&mapped, kWindow, &length), VEK_SUCCESS);
  EXPECT_EQ(Global_MemoryMapTable[0].Address, mapped);
}

TEST_F(MemoryMapTest, ShutDownClearsEveryRowHandedOutPastAFreedOne) {
  // Rows 0-2 handed out, row 0 given back and taken again, row 1 given
  // back: the stop still finds row 2 behind the free row.
  uint64_t mapped[3] = {};
  uint32_t length = 8;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(VekMmapAddress(&mapped[i], kWindow + 0x100u * i, &length), VEK_SUCCESS);
  }
  ASSERT_EQ(VekUnmapAddress(mapped[0], 0, 0), VEK_SUCCESS);
  ASSERT_EQ(VekMmapAddress(&mapped[0], kWindow, &length), VEK_SUCCESS);
  ASSERT_EQ(VekUnmapAddress(mapped[1], 0, 0), VEK_SUCCESS);
  EXPECT_EQ(platform.mmio.Count(), 2u);
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
  EXPECT_EQ(platform.mmio.Count(), 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Global_MemoryMapTable[i].Used, 0u) << i;
    EXPECT_EQ(Global_MemoryMapTable[i].Address, 0u) << i;
  }
  ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
}

class DevMemRefusedTest : public EmulatedLayer {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", {"mem.devmem=refused"}, &error)) << error;
    session = new emu::EmulatorSession(platform);
  }
};

TEST_F(DevMemRefusedTest, StartUpFailsAndNothingCanBeMapped) {
  EXPECT_EQ(VekInitializeOsEx(0x101), VEK_ACCESS_DENIED);
  EXPECT_FALSE(VekCanMapMemoryToUserSpace());
  uint64_t mapped = 0;
  uint32_t length = 4;
  EXPECT_EQ(VekMmapAddress(&mapped, kWindow, &length), VEK_MEMORY_MAPPING_FAILED);
}

}  // namespace
}  // namespace vektest

namespace vektest {
namespace {

// The helper driver's mode: its DMA pool stands in for kernel memory.
class HelperDriverMemoryTest : public EmulatedLayer {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "helper-driver", Extra(), &error)) << error;
    session = new emu::EmulatorSession(platform);
    ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
    ASSERT_EQ(Global_OsVariables.DriverMode, 1);
    driver = emu::HelperDriverModel::Of(platform);
  }
  virtual std::vector<std::string> Extra() const { return {}; }
  size_t Requests(unsigned long code, uint64_t function) { return driver->CountOf(code, function); }
  std::shared_ptr<emu::HelperDriverModel> driver;
};

TEST_F(HelperDriverMemoryTest, NonPagedMemoryIsKernelMemoryMappedIntoTheProcess) {
  uint64_t physical = 0;
  void* block = _VekAllocateMemoryNonPaged(0x1000, 0x1000, &physical, __FILE__, __LINE__);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(physical, driver->poolBase);
  EXPECT_EQ(Global_NonPagedMemoryTable[0].Used, 1u);
  EXPECT_EQ(Global_NonPagedMemoryTable[0].KernelAddress,
            emu::HelperDriverModel::kKernelBase + physical);
  EXPECT_EQ(VekGetPhysicalMemoryAddress(reinterpret_cast<uint64_t>(block)), physical);
  EXPECT_TRUE(VekWriteRegister32(reinterpret_cast<uint64_t>(block) + 8, 0x600DF00D));
  EXPECT_EQ(driver->pool->Read(8, 4), 0x600DF00Du);

  _VekFreeMemoryNonPaged(block, __FILE__, __LINE__);
  EXPECT_EQ(Global_NonPagedMemoryTable[0].Used, 0u);
  EXPECT_EQ(Requests(0x801, 39), 1u);
  EXPECT_EQ(platform.mmio.Count(), 0u);
  // An address that no row holds changes nothing.
  _VekFreeMemoryNonPaged(block, __FILE__, __LINE__);
  EXPECT_EQ(Requests(0x801, 39), 1u);

  // Too large: refused before the driver is asked.
  size_t allocations = Requests(0x801, 38);
  EXPECT_EQ(_VekAllocateMemoryNonPaged(0x20001, 0, &physical, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(Requests(0x801, 38), allocations);
}

TEST_F(HelperDriverMemoryTest, DmaMemoryForADevice) {
  const uint64_t handle = 0xABCD;
  uint64_t physical = 0;
  void* block = _VekAllocateMemoryNonPagedPci(handle, 0x800, 0x100, &physical, __FILE__, __LINE__);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Global_DmaMemoryTable[0].Address, reinterpret_cast<uint64_t>(block));
  EXPECT_EQ(Global_DmaMemoryTable[0].PhysicalAddress, physical);
  EXPECT_EQ(Global_DmaMemoryTable[0].Size, 0x800u);
  uint8_t pattern[4] = {1, 2, 3, 4};
  EXPECT_EQ(VekUtoKMemcpy(block, pattern, 4), block);
  EXPECT_EQ(driver->pool->Bytes()[physical - driver->poolBase + 2], 3);
  _VekFreeMemoryNonPagedPci(handle, block);
  EXPECT_EQ(Global_DmaMemoryTable[0].Used, 0u);
  EXPECT_EQ(Requests(0x804, 11), 1u);
  EXPECT_EQ(platform.mmio.Count(), 0u);
}

TEST_F(HelperDriverMemoryTest, AMappingFailureGivesTheDmaBlockBack) {
  emu::FaultRule rule;
  rule.call = "mmap";
  rule.path = "/dev/vek";
  platform.faults.Add(rule);
  uint64_t physical = 0x77;
  EXPECT_EQ(_VekAllocateMemoryNonPagedPci(1, 0x800, 0, &physical, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(physical, 0u);
  EXPECT_EQ(Global_DmaMemoryTable[0].Used, 0u);
  EXPECT_EQ(Requests(0x804, 11), 1u);
  EXPECT_EQ(_VekAllocateMemoryNonPaged(0x800, 0, &physical, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(Requests(0x801, 39), 1u);
}

class HelperDriverNoMappingTest : public HelperDriverMemoryTest {
 protected:
  // An IOMMU: mapped memory is reached only through the driver.
  std::vector<std::string> Extra() const override { return {"helper.iommu=1"}; }
};

TEST_F(HelperDriverNoMappingTest, RegistersAndCopiesGoThroughTheDriver) {
  ASSERT_EQ(Global_OsVariables.MappingDisabled, 1);
  uint64_t physical = 0;
  void* block = _VekAllocateMemoryNonPaged(0x100, 0, &physical, __FILE__, __LINE__);
  ASSERT_NE(block, nullptr);
  uint64_t kernel = reinterpret_cast<uint64_t>(block);
  EXPECT_EQ(kernel, emu::HelperDriverModel::kKernelBase + physical);
  EXPECT_EQ(Global_NonPagedMemoryTable[0].Used, 0u);  // nothing mapped, nothing recorded

  EXPECT_TRUE(VekWriteRegister32(kernel + 4, 0x12345678));
  EXPECT_EQ(VekReadRegister32(kernel + 4), 0x12345678u);
  EXPECT_EQ(VekReadRegister16(kernel + 6), 0x1234u);
  EXPECT_EQ(Requests(0x801, 21), 1u);
  EXPECT_EQ(Requests(0x801, 15), 1u);
  EXPECT_EQ(Requests(0x801, 14), 1u);
  EXPECT_EQ(platform.mmio.Count(), 0u);
  _VekFreeMemoryNonPaged(block, __FILE__, __LINE__);
  EXPECT_EQ(Requests(0x801, 39), 1u);
}

}  // namespace
}  // namespace vektest
