// The generic helpers over the test adapter: the transmit-buffer pool on the
// helper driver's DMA memory, the CSR window in configuration space, the MSI
// and MSI-X capabilities and table, descriptor copies, MAC addresses and the
// EEPROM image copy.

#include <pthread.h>
#include <string.h>

#include "tests/adapter/generic_fixture.h"
#include "vek/src/adapter/transmit_buffer_pool.h"
#include "vek/src/linux/library/os_services.h"

namespace vektest {
namespace {

class TransmitPoolTest : public GenericAdapterTest {
 public:
  bool WithHelperDriver() const override { return true; }
  // The n-th DMA allocation from now fails (0: none).
  void FailAllocation(unsigned n) { helper->dmaFailAt = n == 0 ? 0 : helper->dmaAllocations + n; }
  TransmitBufferPool& Pool() { return handle->TxPool; }
};

TEST_F(TransmitPoolTest, AllocationKeepsEightOrMoreBuffersOfAPartialFailure) {
  struct Case {
    unsigned failingAllocation;
    VekStatus status;
    uint32_t count;
  };
  const Case cases[] = {
      {0, VEK_SUCCESS, 20},
      {9, VEK_RESOURCE_ALLOCATION_PARTIAL, 8},
      {5, VEK_RESOURCE_ALLOCATION_FAILED, 0},
      {1, VEK_RESOURCE_ALLOCATION_FAILED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingAllocation);
    FailAllocation(c.failingAllocation);
    EXPECT_EQ(_VekAllocateTransmitBuffers(handle, 20, 2048, 64), c.status);
    EXPECT_EQ(Pool().Count, c.count);
    EXPECT_EQ(Pool().NextIndex, 0u);
    EXPECT_EQ(Pool().BufferSize, 2048u);
    EXPECT_EQ(DmaRowsHeld(), c.count);
    EXPECT_EQ(Pool().Buffers == nullptr, c.count == 0);
    EXPECT_EQ(_VekGetTransmitBufferCount(handle), c.count);
    for (uint32_t i = 0; i < c.count; ++i) {
      const TransmitBuffer& buffer = Pool().Buffers[i];
      EXPECT_NE(buffer.VirtualAddress, nullptr);
      EXPECT_EQ(VekGetPhysicalMemoryAddress(reinterpret_cast<uint64_t>(buffer.VirtualAddress)),
                buffer.PhysicalAddress);
      EXPECT_EQ(buffer.PhysicalAddress % 64, 0u);
      EXPECT_EQ(VekReadRegister32(reinterpret_cast<uint64_t>(buffer.VirtualAddress) + 2044), 0u);
    }
    EXPECT_EQ(_VekFreeTransmitBuffers(handle), VEK_SUCCESS);
    EXPECT_EQ(DmaRowsHeld(), 0u);
  }
  FailAllocation(0);
}

TEST_F(TransmitPoolTest, ASecondLargerPoolReplacesTheFirst) {
  ASSERT_EQ(_VekAllocateTransmitBuffers(handle, 4, 256, 0), VEK_SUCCESS);
  Pool().Companion = calloc(1, 32);  // the module's, freed with the pool
  ASSERT_EQ(_VekAllocateTransmitBuffers(handle, 16, 512, 0), VEK_SUCCESS);
  EXPECT_EQ(Pool().Count, 16u);
  EXPECT_EQ(Pool().Companion, nullptr);
  EXPECT_EQ(DmaRowsHeld(), 16u);
  EXPECT_EQ(_VekGetTransmitBufferCount(handle), 16u);
  EXPECT_EQ(_VekFreeTransmitBuffers(handle), VEK_SUCCESS);
  EXPECT_EQ(DmaRowsHeld(), 0u);
}

// A pool of buffers without memory: taking and releasing look only at the
// records.
void BuildPool(AdapterStructure* adapter, uint32_t count) {
  adapter->TxPool.Buffers = static_cast<TransmitBuffer*>(
      VEK_ALLOCATE(count * static_cast<uint32_t>(sizeof(TransmitBuffer))));
  adapter->TxPool.Count = count;
  adapter->TxPool.NextIndex = 0;
}

TEST_F(GenericAdapterTest, BuffersAreTakenReferencedAndReleasedByTheirQueue) {
  BuildPool(handle, 3);
  TransmitBufferPool& pool = handle->TxPool;
  EXPECT_EQ(_VekGetNextAvailableTransmitBuffer(handle, 0), 0u);
  EXPECT_EQ(_VekGetNextAvailableTransmitBuffer(handle, 1), 1u);
  EXPECT_EQ(pool.Buffers[1].Owner, 2u);
  EXPECT_EQ(pool.NextIndex, 2u);
  // A second packet in queue 1's buffer; not for queue 0, nor past the pool.
  EXPECT_EQ(_VekIncrementTransmitBufferReferenceAt(handle, 1, 1), VEK_SUCCESS);
  EXPECT_EQ(_VekIncrementTransmitBufferReferenceAt(handle, 1, 0), 1u);
  EXPECT_EQ(_VekIncrementTransmitBufferReferenceAt(handle, 3, 1), 1u);
  EXPECT_EQ(pool.Buffers[1].ReferenceCount, 2u);

  EXPECT_EQ(_VekGetNextAvailableTransmitBuffer(handle, 0), 2u);
  EXPECT_EQ(pool.NextIndex, 0u);
  // All referenced: nothing, and the search start stays.
  EXPECT_EQ(_VekGetNextAvailableTransmitBuffer(handle, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pool.NextIndex, 0u);
  EXPECT_EQ(_VekGetTransmitBufferCount(handle), 0u);

  uint32_t index = 1;
  EXPECT_EQ(_VekReleaseTransmitBufferAt(handle, &index, 0), 1u);  // queue 1's
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(_VekReleaseTransmitBufferAt(handle, &index, 1), VEK_SUCCESS);
  EXPECT_EQ(index, 0xFFFFFFFFu);
  EXPECT_EQ(pool.Buffers[1].Owner, 2u);  // one packet still in it
  index = 1;
  EXPECT_EQ(_VekReleaseTransmitBufferAt(handle, &index, 1), VEK_SUCCESS);
  EXPECT_EQ(pool.Buffers[1].Owner, 0u);
  index = 1;
  EXPECT_EQ(_VekReleaseTransmitBufferAt(handle, &index, 1), 1u);  // already free
  EXPECT_EQ(_VekGetTransmitBufferCount(handle), 1u);

  // The next search starts at buffer 1 now and takes it.
  EXPECT_EQ(_VekGetNextAvailableTransmitBuffer(handle, 2), 1u);
  EXPECT_EQ(_VekResetAllTransmitBuffers(handle), VEK_SUCCESS);
  EXPECT_EQ(_VekGetTransmitBufferCount(handle), 3u);
  EXPECT_EQ(VekGetTxBuffer(handle, 2), &pool.Buffers[2]);
  EXPECT_EQ(VekGetTxBuffer(handle, 3), nullptr);
  EXPECT_EQ(VekGetGenericTxControlPointer(handle), &pool);

  // The transmit resources are the free descriptors, at most the free buffers.
  profile->transmitDescriptors = 64;
  uint32_t count = 0;
  EXPECT_EQ(VekGetTransmitResourceCountOnQueue(handle, 0, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 3u);
  profile->transmitDescriptors = 2;
  EXPECT_EQ(VekGetTransmitResourceCountOnQueue(handle, 0, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 2u);

  EXPECT_EQ(_VekFreeTransmitBuffers(handle), VEK_SUCCESS);
  EXPECT_EQ(_VekResetAllTransmitBuffers(handle), VEK_ADAPTER_START_REQUIRED);
  EXPECT_EQ(_VekGetNextAvailableTransmitBuffer(handle, 0), 0xFFFFFFFFu);
  EXPECT_EQ(VekGetTxBuffer(handle, 0), nullptr);
}

// The CSR window: the configuration accesses a register access makes, and
// what a failing one leaves.
class CsrWindowTest : public GenericAdapterTest {
 public:
  void SetUp() override {
    GenericAdapterTest::SetUp();
    if (HasFatalFailure()) return;
    profile->csrWindow = true;
    profile->Install();
    nic->writes.clear();
  }
  // The writes of one configuration offset, in order.
  std::vector<uint32_t> WritesAt(uint32_t offset) const {
    std::vector<uint32_t> values;
    for (const emu::PciConfigAccess& w : nic->writes) {
      if (w.offset == offset) values.push_back(w.value);
    }
    return values;
  }
  void FailConfigWrite(int skip) {
    emu::FaultRule rule;
    rule.call = "pwrite";
    int error = 0;
    // Descriptors carry the path the link leads to.
    rule.path = Platform().files.Resolve("/sys/bus/pci/devices/0000:00:03.0/config", true, &error);
    rule.skip = skip;
    rule.count = 1;
    Platform().faults.Add(rule);
  }
  bool LockFree() {
    if (pthread_mutex_trylock(&handle->Csr.Lock) != 0) return false;
    pthread_mutex_unlock(&handle->Csr.Lock);
    return true;
  }
  const uint32_t kEnable = emu::kTestAdapterCsrEnable;
};

TEST_F(CsrWindowTest, ARegisterIsReachedThroughTheWindowAndTheWindowClosed) {
  ASSERT_EQ(VekWriteMacRegister32(handle, 0x24, 0xCAFEF00D), VEK_SUCCESS);
  EXPECT_EQ(WritesAt(emu::kTestAdapterCsrAddress), (std::vector<uint32_t>{0x24 | kEnable, 0x24}));
  EXPECT_EQ(WritesAt(emu::kTestAdapterCsrData), (std::vector<uint32_t>{0xCAFEF00D}));
  EXPECT_EQ(adapter->registers().Count(0x24, true), 1u);

  nic->writes.clear();
  unsigned reads = nic->reads;
  uint32_t value = 0;
  ASSERT_EQ(VekReadMacRegister32(handle, 0x24, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xCAFEF00Du);
  EXPECT_EQ(WritesAt(emu::kTestAdapterCsrAddress), (std::vector<uint32_t>{0x24 | kEnable, 0x24}));
  EXPECT_EQ(nic->reads, reads + 1);
  EXPECT_EQ(nic->Get32(emu::kTestAdapterCsrAddress), 0x24u);  // closed
  EXPECT_TRUE(LockFree());
}

TEST_F(CsrWindowTest, AWindowValueOfZeroTouchesNoConfigurationSpace) {
  uint32_t CsrWindow::*fields[] = {&CsrWindow::AddressRegister, &CsrWindow::DataRegister,
                                   &CsrWindow::EnableMask};
  for (uint32_t CsrWindow::*field : fields) {
    profile->Install();
    handle->Csr.*field = 0;
    unsigned reads = nic->reads;
    uint32_t value = 7;
    EXPECT_EQ(_VekGenericReadMacRegister32Pci(handle, 0x24, &value), 1u);
    EXPECT_EQ(_VekGenericWriteMacRegister32Pci(handle, 0x24, 1), 1u);
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(nic->writes.empty());
    EXPECT_EQ(nic->reads, reads);
    EXPECT_TRUE(LockFree());
  }
}

TEST_F(CsrWindowTest, AFailingWriteAtEachStepIsReturnedWithTheLockFree) {
  // Writes of a register write: open, data, close.
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    nic->writes.clear();
    Platform().faults.Clear();
    FailConfigWrite(step);
    VekStatus status = _VekGenericWriteMacRegister32Pci(handle, 0x28, 0x11);
    EXPECT_EQ(status, VEK_INVALID_PCI_SLOT);  // the failed configuration write's
    EXPECT_TRUE(LockFree());
    // The window is closed unless closing it was what failed.
    uint32_t address = nic->Get32(emu::kTestAdapterCsrAddress);
    EXPECT_EQ((address & kEnable) != 0, step == 2);
    EXPECT_EQ(WritesAt(emu::kTestAdapterCsrData).size(), step == 0 || step == 1 ? 0u : 1u);
  }
  // A failing open leaves the read's output alone; a failing close still
  // delivers the value, with the failure.
  Platform().faults.Clear();
  ASSERT_EQ(_VekGenericWriteMacRegister32Pci(handle, 0x28, 0x22), VEK_SUCCESS);
  FailConfigWrite(0);
  uint32_t value = 5;
  EXPECT_EQ(_VekGenericReadMacRegister32Pci(handle, 0x28, &value), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(value, 5u);
  Platform().faults.Clear();
  FailConfigWrite(1);
  EXPECT_EQ(_VekGenericReadMacRegister32Pci(handle, 0x28, &value), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(value, 0x22u);
  EXPECT_TRUE(LockFree());
}

TEST_F(GenericAdapterTest, MsiAndMsixCapabilitiesAreFoundInConfigurationSpace) {
  uint32_t offset = 0;
  uint8_t present = 0;
  ASSERT_EQ(VekGetMsiCapabilities(handle, &offset, &present), VEK_SUCCESS);
  EXPECT_EQ(offset, emu::kTestAdapterMsiOffset);
  EXPECT_EQ(present, 1u);

  profile->msixInterruptMask = 0xFF;
  uint32_t mask = 0, table = 0, capability = 0;
  uint64_t bar = 0;
  ASSERT_EQ(VekGetMsiXCapabilities(handle, &mask, &bar, &table, &capability, &present),
            VEK_SUCCESS);
  EXPECT_EQ(present, 1u);
  EXPECT_EQ(capability, emu::kTestAdapterMsiXOffset);
  EXPECT_EQ(table, 0x10000u);
  EXPECT_EQ(mask, 0xFFu);
  // The raw 64-bit BAR, its flag bits included.
  EXPECT_EQ(bar, (static_cast<uint64_t>(nic->Get32(0x14)) << 32) | nic->Get32(0x10));
  EXPECT_EQ(bar & ~0xFull, nic->MemoryBase());

  // Without the capabilities in the list: not present, addresses 0.
  nic->Set8(emu::NicFunction::kPciExpressOffset + 1, 0);
  offset = 9;
  ASSERT_EQ(VekGetMsiCapabilities(handle, &offset, &present), VEK_SUCCESS);
  EXPECT_EQ(present, 0u);
  EXPECT_EQ(offset, 0u);
  capability = 9;
  ASSERT_EQ(VekGetMsiXCapabilities(handle, &mask, &bar, &table, &capability, &present),
            VEK_SUCCESS);
  EXPECT_EQ(present, 0u);
  EXPECT_EQ(bar, 0u);
  EXPECT_EQ(table, 0u);
  EXPECT_EQ(mask, 0u);
}

TEST_F(GenericAdapterTest, TheMsixBirNamesTheBarDword) {
  struct Case {
    uint32_t bir;
    std::vector<std::pair<uint32_t, uint32_t>> config;  // offset, value
    uint64_t bar;
  };
  const Case cases[] = {
      {5, {{0x24, 0xB0000000}}, 0xB0000000},                        // dword 9
      {3, {{0x1C, 0x20000004}, {0x20, 0x00000050}}, 0x5020000004},  // 64-bit, dwords 7-8
      {1, {{0x14, 0xC0000008}}, 0xC0000008},                        // 32-bit, prefetchable
      {5, {{0x24, 0xB0000004}, {0x28, 0x12345678}}, 0xB0000004},    // the last BAR has no upper
      {6, {}, 0},                                                   // no BAR
  };
  const uint32_t tableDword = emu::kTestAdapterMsiXOffset + 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bir);
    nic->Set32(tableDword, 0x2000 | c.bir);
    for (const auto& [at, value] : c.config) nic->Set32(at, value);
    uint32_t mask = 0, table = 0, capability = 0;
    uint64_t bar = 0;
    uint8_t present = 0;
    ASSERT_EQ(_VekGenericGetMsiXCapabilities(handle, &mask, &bar, &table, &capability, &present),
              VEK_SUCCESS);
    EXPECT_EQ(bar, c.bar);
    EXPECT_EQ(table, 0x2000u);
    EXPECT_EQ(present, 1u);
  }
}

TEST_F(GenericAdapterTest, TheMsixTableIsReadAndWrittenThroughItsMapping) {
  uint32_t value = 0;
  EXPECT_EQ(_VekGenericReadMsixMemory32(handle, 3, &value), VEK_FEATURE_NOT_ENABLED_IN_HW);
  profile->msixTablePhysical = interrupts->TablePhysical();
  profile->msixTableSize = 8 * 16;
  profile->Install();
  ASSERT_EQ(VekReadMsixMemory32(handle, 3, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 1u);  // entry 0's vector control: masked
  ASSERT_EQ(VekWriteMsixMemory32(handle, 4, 0xFEE00000), VEK_SUCCESS);
  EXPECT_EQ(interrupts->table->Read(16, 4), 0xFEE00000u);
  // The table's size bounds the index.
  EXPECT_EQ(VekReadMsixMemory32(handle, 32, &value), 1u);
  EXPECT_EQ(VekWriteMsixMemory32(handle, 32, 0), 1u);
  EXPECT_EQ(VekReadMsixMemory32(handle, 0, nullptr), 1u);
  profile->msixTableSize = 0;
  EXPECT_EQ(VekReadMsixMemory32(handle, 0, &value), VEK_NOT_IMPLEMENTED);
}

TEST_F(GenericAdapterTest, DescriptorsMoveThroughTheOsLayerInTheirTypesLength) {
  // The scratch registers stand in for a ring.
  void* ring = reinterpret_cast<void*>(handle->RegisterWindow + emu::kTestAdapterScratch);
  for (uint32_t type : {2u, 4u}) {
    SCOPED_TRACE(type);
    for (uint32_t i = 0; i < 8; ++i) VekWriteRegister32(handle->RegisterWindow + 4 * i, 0);
    VEK_DESCRIPTOR out = {};
    uint32_t* words = reinterpret_cast<uint32_t*>(&out);
    for (uint32_t i = 0; i < 8; ++i) words[i] = 0x100 + i;
    for (uint8_t direct : {0, 1}) {
      _VekReturnGenericDescriptor(ring, &out, type, direct);
      uint32_t moved = type <= 3 ? 4 : 8;
      for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(VekReadRegister32(handle->RegisterWindow + 4 * i), i < moved ? 0x100 + i : 0);
      }
      VEK_DESCRIPTOR local = {};
      VEK_DESCRIPTOR* fetched = _VekFetchGenericDescriptor(ring, &local, type, direct);
      EXPECT_EQ(fetched, &local);
      EXPECT_EQ(memcmp(&local, &out, 4 * moved), 0);
    }
  }
  VEK_DESCRIPTOR d = {};
  EXPECT_EQ(_VekSwapGenericDescriptor(&d, 4), &d);
}

TEST_F(GenericAdapterTest, MacRegisterValuesAndAddresses) {
  VekWriteMacRegister32(handle, 0x30, 0x89ABCDEF);
  VekWriteMacRegister32(handle, 0x34, 0x01234567);
  EXPECT_EQ(_VekRead64BitMacReg(handle, 0x30), 0x0123456789ABCDEFull);
  EXPECT_EQ(_VekReadMacReg(handle, 0x34), 0x01234567u);
  EXPECT_EQ(_VekReadMacReg(nullptr, 0x34), 0u);

  const uint8_t base[6] = {0x00, 0x1B, 0xFF, 0x10, 0x20, 0x30};
  struct Case {
    uint32_t index;
    VekStatus status;
    uint8_t third;
  };
  for (const Case& c : {Case{0, VEK_SUCCESS, 0xFF}, Case{2, VEK_SUCCESS, 0x01},
                        Case{254, VEK_SUCCESS, 0xFD}, Case{255, 1, 0xEE}}) {
    SCOPED_TRACE(c.index);
    uint8_t address[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(_VekComputeMacAddress(base, c.index, address), c.status);
    EXPECT_EQ(address[2], c.third);
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(address[5], 0x30);
    }
  }
  EXPECT_EQ(_VekComputeMacAddress(base, 1, nullptr), 1u);
}

TEST_F(GenericAdapterTest, AnEepromImageIsCopiedWithOrWithoutItsMacAddress) {
  uint16_t image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (uint8_t copyAll : {0, 1}) {
    SCOPED_TRACE(copyAll);
    uint16_t buffer[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    ASSERT_EQ(_VekGenericWriteEepromImageToBuffer(handle, image, 8, copyAll, buffer, 5),
              VEK_SUCCESS);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(buffer[i], copyAll ? image[i] : 0xA0 + i);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(buffer[4], 5);
    EXPECT_EQ(buffer[5], 0xA5);  // beyond the smaller count
  }
  uint16_t buffer[2] = {};
  EXPECT_EQ(_VekGenericWriteEepromImageToBuffer(handle, nullptr, 8, 1, buffer, 2),
            VEK_EEPROM_BAD_IMAGE);
  EXPECT_EQ(_VekGenericWriteEepromImageToBuffer(handle, image, 8, 1, nullptr, 2),
            VEK_EEPROM_BAD_IMAGE);
  EXPECT_EQ(_VekGenericWriteEepromImageToBuffer(nullptr, image, 8, 1, buffer, 2), 1u);
}

}  // namespace
}  // namespace vektest
