// Adapter set-up and release of the Brisa module: what the init flags do,
// the bring-up's order, the device ids, the queue counts, the operation
// table per flash mode, and that every failure and every release leaves
// nothing behind.

#include <stdio.h>

#include <memory>

#include "tests/module7/brisa_fixture.h"
#include "vek/adapters/module7/shared/brisa_device_ids.h"

namespace brisatest {
namespace {

constexpr uint32_t kAdminSendTail = 0x80400;

// The register blocks of the control queues (admin queue and queue types 6
// and 7; mailbox and type 9; type 5; type 8).
bool ControlQueueRegister(uint64_t offset) {
  return (offset >= 0x80000 && offset < 0x80500) || (offset >= 0x22E100 && offset < 0x22E660) ||
         (offset >= 0x22FC00 && offset < 0x230100);
}

class InitTest : public BrisaTest {
 public:
  // The bring-up as the controller saw it: every admin command (at its
  // doorbell, a send-tail write that moves the tail) and every write of a
  // register outside the control queues.
  std::vector<std::string> Trace() const {
    std::vector<std::string> trace;
    size_t next = 0;
    uint64_t tail = 0;
    for (const emu::RegisterAccess& access : device->registers().log) {
      if (!access.write) continue;
      char line[48];
      if (access.offset == kAdminSendTail) {
        bool moved = access.value != tail;
        tail = access.value;
        if (!moved) continue;
        while (next < device->commands.size() && device->commands[next].queue != 0) ++next;
        if (next >= device->commands.size()) continue;
        snprintf(line, sizeof line, "aq %04x", device->commands[next++].opcode);
      } else if (ControlQueueRegister(access.offset)) {
        if (access.offset == 0x80300) tail = 0;  // a set-up starts the ring over
        continue;
      } else {
        snprintf(line, sizeof line, "w %06llx %08llx",
                 static_cast<unsigned long long>(access.offset),
                 static_cast<unsigned long long>(access.value));
      }
      trace.push_back(line);
    }
    return trace;
  }

  bool SlotFilled(int number) const {
    void* const* slots = reinterpret_cast<void* const*>(&Adapter()->Functions);
    return slots[number - VEK_FIRST_SLOT] != nullptr;
  }
  uint32_t AdminSlotsFilled() const {
    uint32_t filled = 0;
    for (int slot = 51; slot <= 61; ++slot) filled += SlotFilled(slot) ? 1 : 0;
    return filled;
  }
};

TEST_F(InitTest, TheInitFlagsDecideHowFarTheSetUpGoes) {
  config.pfNumber = 3;
  Start();
  // The configuration window and the I/O BAR are refused before anything is
  // allocated or sent.
  for (uint32_t flags : {0x2u, 0x4u, 0x6u, kFullFlags | 0x4u}) {
    SCOPED_TRACE(testing::Message() << std::hex << flags);
    EXPECT_EQ(Open(flags), VEK_INVALID_PARAMETER);
    EXPECT_EQ(Adapter()->ModuleBlock, nullptr);
    EXPECT_EQ(DmaRowsHeld(), 0u);
    EXPECT_EQ(MappingsHeld(), 0u);
    EXPECT_EQ(device->commands.size(), 0u);
    Close();
  }

  // No flags: the type and the PF number, no control queue and none of its
  // slots.
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->MacType, 0x70001u);
  EXPECT_EQ(Hw()->pf_id, 3u);
  EXPECT_EQ(AdminSlotsFilled(), 0u);
  EXPECT_EQ(device->commands.size(), 0u);
  EXPECT_EQ(DmaRowsHeld(), 0u);
  EXPECT_EQ(Block()->hardware_up, 0u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  ExpectNothingHeld();

  // Any of the top four bits brings the hardware up and fills all eleven.
  for (uint32_t flags : {0x10000000u, kNoTxRx, kFullFlags}) {
    SCOPED_TRACE(testing::Message() << std::hex << flags);
    ASSERT_EQ(Open(flags), VEK_SUCCESS);
    EXPECT_EQ(Adapter()->MacType, 0x70001u);
    EXPECT_EQ(AdminSlotsFilled(), 11u);
    EXPECT_EQ(Block()->hardware_up, 1u);
    EXPECT_EQ(Block()->queue_running[0], 1u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    ExpectNothingHeld();
  }
}

TEST_F(InitTest, TheBringUpRunsInItsOrder) {
  // Out of memory once: the capability query is asked again with the
  // firmware's length.
  config.capsEnomemTimes = 1;
  StartOpen();
  const std::vector<std::string> golden = {
      "aq 0001",                                            // firmware version and API check
      "aq 0008",           "aq 0701",           "aq 0009",  // each shadow-RAM word read under the
      "aq 0008",           "aq 0701",           "aq 0009",  // NVM resource
      "aq 0008",           "aq 0701",           "aq 0009",           "aq 000a",
      "aq 000a",  // capabilities, again after status 9
      "aq 0200",  // switch configuration
      "aq 0400",  // default scheduler topology
      "w 09de74 000019c9", "w 09de8c 001f00e9", "w 075750 00000001", "w 0994e0 00000101",
      "w 0994e4 00000101", "w 099498 00020000", "w 122344 80000200", "w 049318 00000008",
      "w 2dc568 10200400", "w 2dc56c 20400800", "w 2dc570 3e7c1000", "w 2dc574 04080100",
      "w 2dc578 08100200", "w 2dc57c 0c1802ee", "w 2dc580 183005dc", "w 2dc584 3a740f3c",
      "w 2dc5a8 00000008", "w 2dc5ac 00000008", "w 2dc5b0 00000008", "w 2dc5b4 00000008",
      "w 2dc5b8 00000008", "w 2dc5bc 00000008", "w 2dc5c0 00000008", "w 2dc5c4 00000008",
      "w 2941f8 00000001", "w 200000 00000000", "w 052054 00000000",
  };
  std::vector<std::string> trace = Trace();
  // What follows the bring-up (the test-traffic preparation) is not part of
  // it.
  auto last = std::find(trace.begin(), trace.end(), golden.back());
  ASSERT_NE(last, trace.end());
  trace.erase(last + 1, trace.end());
  EXPECT_EQ(trace, golden);
  EXPECT_EQ(device->capsQueries, 2u);
}

TEST_F(InitTest, DeviceIdsFpgaMarkerAndQueueCounts) {
  struct Case {
    const char* preset;
    uint32_t capsQueues;
    uint8_t marker;
    uint32_t txQueues, rxQueues;
  } cases[] = {
      {"production", 8, 1, 1, 1},
      {"fpga", 8, 1, 1, 1},
      {"fpga-b", 8, 0, 8, 8},
      // No queue capability: the allocation registers count (queues 0 to 3).
      {"fpga-b", 0, 0, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " caps " << c.capsQueues);
    config = PresetConfig(c.preset);
    config.capsTxQueues = config.capsRxQueues = c.capsQueues;
    StartOpen();
    EXPECT_EQ(Block()->fpga_marker, c.marker);
    EXPECT_EQ(Block()->tx_queue_count, c.txQueues);
    EXPECT_EQ(Block()->rx_queue_count, c.rxQueues);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    ExpectNothingHeld();
  }
}

TEST_F(InitTest, OnlyTheThreeDeviceIdsOfTheMakerAreModuleSeven) {
  struct Case {
    uint16_t vendor, device;
    uint64_t macType;
  } cases[] = {
      {0, BRISA_DEV_PRODUCTION_1590, 0x70001}, {0, BRISA_DEV_FPGA_F0A5, 0x70001},
      {0, BRISA_DEV_FPGA_F0A6, 0x70001},       {0, 0x1591, 0},
      {0, BRISA_DEV_BRANDED_18E4, 0},          {0x1234, BRISA_DEV_PRODUCTION_1590, 0},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.device);
    auto nic = device->function;
    uint16_t vendor = c.vendor != 0 ? c.vendor : static_cast<uint16_t>(nic->ConfigRead(0, 2));
    VendorInformation identity = {};
    identity.VendorId = vendor;
    identity.DeviceId = c.device;
    EXPECT_EQ(_VekIsSupportedDeviceModule7FromVendorInfo(&identity), c.macType != 0);
  }
  // The branding text of an id no row names is the fall-back row's.
  VendorInformation unknown = {};
  unknown.VendorId = static_cast<uint16_t>(device->function->ConfigRead(0, 2));
  unknown.DeviceId = 0x1591;
  char text[64] = {};
  uint32_t capacity = sizeof text;
  ASSERT_EQ(_VekGetDeviceBrandingStringModule7FromVendorInfo(&unknown, text, &capacity),
            VEK_SUCCESS);
  EXPECT_STREQ(text, "Unknown Device");
}

TEST(BrisaMacType, EachDeviceIdGivesItsGenerationAndFpgaFlag) {
  struct Case {
    uint16_t vendor, device;
    BrisaStatus status;
    uint32_t macType;
    uint8_t fpga;
  } cases[] = {
      {VEK_MAKER_PCI_VENDOR_ID, BRISA_DEV_PRODUCTION_1590, BRISA_SUCCESS, BRISA_MAC_PRODUCTION, 0},
      {VEK_MAKER_PCI_VENDOR_ID, BRISA_DEV_FPGA_F0A5, BRISA_SUCCESS, BRISA_MAC_FPGA, 1},
      {VEK_MAKER_PCI_VENDOR_ID, BRISA_DEV_FPGA_F0A6, BRISA_SUCCESS, BRISA_MAC_FPGA, 1},
      // Branded but not the module's, and not listed at all: type 0, success.
      {VEK_MAKER_PCI_VENDOR_ID, BRISA_DEV_BRANDED_18E4, BRISA_SUCCESS, BRISA_MAC_UNKNOWN, 0},
      {VEK_MAKER_PCI_VENDOR_ID, 0x1591, BRISA_SUCCESS, BRISA_MAC_UNKNOWN, 0},
      // Another vendor leaves the type as it was.
      {0x1234, BRISA_DEV_PRODUCTION_1590, BRISA_ERR_DEVICE_NOT_SUPPORTED, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.device);
    std::unique_ptr<BrisaHw> hw(new BrisaHw());
    hw->vendor_id = c.vendor;
    hw->device_id = c.device;
    hw->mac_type = 7;
    EXPECT_EQ(brisa_set_mac_type(hw.get()), c.status);
    EXPECT_EQ(hw->mac_type, c.macType);
    EXPECT_EQ(hw->fpga, c.fpga);
  }
}

TEST_F(InitTest, WithoutAllocatedQueuesTheSetUpFailsAndDropsTransmitAndReceive) {
  for (bool transmit : {true, false}) {
    SCOPED_TRACE(transmit ? "transmit" : "receive");
    config = PresetConfig("production");
    (transmit ? config.txQueueAlloc : config.rxQueueAlloc) &= ~0x80000000u;
    Start();
    EXPECT_EQ(Open(kFullFlags), VEK_CONFIGURATION_FAILED);
    ASSERT_NE(Adapter(), nullptr);
    EXPECT_EQ(Adapter()->InitFlags & 0x80000000u, 0u);
    EXPECT_EQ(Adapter()->InitFlags & 0x70000000u, 0x70000000u);
    ExpectNothingHeld();
  }
  // The preset without queues is refused the same way.
  config = PresetConfig("no-queues");
  Start();
  EXPECT_EQ(Open(kFullFlags), VEK_CONFIGURATION_FAILED);
  ExpectNothingHeld();
  // The failed open's record goes back before the next open.
  EXPECT_EQ(Close(), VEK_SUCCESS);
  // Without bit 31 the registers are not asked.
  EXPECT_EQ(Open(kNoTxRx), VEK_SUCCESS);
}

TEST_F(InitTest, TheOperationTablePerFlashMode) {
  struct Case {
    const char* preset;
    uint32_t mode;
    bool spiWriters, moduleOperations;
  } cases[] = {
      {"production", 0, false, true},
      {"spi", 1, true, true},
      {"blank", 4, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    config = PresetConfig(c.preset);
    StartOpen();
    EXPECT_EQ(VekGetFlashProgrammingMode(handle), c.mode);
    const AdapterFunctions& f = Adapter()->Functions;
    EXPECT_EQ(f.WriteFlashImage == _VekBrisaSpiWriteFlashImage, c.spiWriters);
    EXPECT_EQ(f.WriteFlashImageEx == _VekBrisaSpiWriteFlashImageEx, c.spiWriters);
    EXPECT_EQ(f.EraseFlashImage == _VekBrisaSpiEraseFlashImage, c.spiWriters);
    EXPECT_EQ(f.GetFlashSize == _VekBrisaSpiGetFlashSize, c.spiWriters);
    EXPECT_EQ(f.ReadFlashModule != nullptr, c.moduleOperations);
    EXPECT_EQ(f.UpdateFlashModule != nullptr, c.moduleOperations);
    EXPECT_EQ(f.GetFlashModuleOffset != nullptr, c.moduleOperations);
    EXPECT_EQ(f.VerifyNvm != nullptr, c.moduleOperations);
    // The blank flash takes the SPI engine's MAC writer and checksum.
    EXPECT_EQ(f.WriteMacAddressToEepromByIndex == _VekBrisaSpiWriteMacAddressByIndex, c.mode == 4);
    EXPECT_EQ(f.UpdateEepromChecksum == _VekBrisaSpiUpdateChecksum, c.mode == 4);
    EXPECT_NE(f.AcquireFlashOwnership, nullptr);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    ExpectNothingHeld();
  }
}

TEST_F(InitTest, EveryFailedDmaAllocationFailsTheSetUpAndLeavesNothing) {
  StartOpen();
  auto helper = emu::HelperDriverModel::Of(*platform);
  const unsigned needed = helper->dmaAllocations;
  ASSERT_GT(needed, 10u);
  ASSERT_EQ(Close(), VEK_SUCCESS);
  for (unsigned n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    helper->dmaFailAt = helper->dmaAllocations + n;
    EXPECT_NE(Open(kFullFlags), VEK_SUCCESS);
    ExpectNothingHeld();
    Close();
  }
  helper->dmaFailAt = 0;
  EXPECT_EQ(Open(kFullFlags), VEK_SUCCESS);
}

TEST_F(InitTest, EveryFirmwareFailureOfTheBringUpLeavesNothing) {
  struct Case {
    const char* what;
    std::function<void(emu::BrisaConfig&)> fault;
    VekStatus status;
  } cases[] = {
      {"silent admin queue", [](emu::BrisaConfig& s) { s.adminSilent = true; },
       VEK_ADAPTER_INIT_FAILED},
      {"API too old",
       [](emu::BrisaConfig& s) {
         s.apiVersion[1] = 0;
         s.apiVersion[2] = 1;
         s.apiVersion[3] = 2;
       },
       VEK_ADAPTER_INIT_FAILED},
      {"NVM refused",
       [](emu::BrisaConfig& s) { s.resource[1] = emu::BrisaResourceAnswer::kRefuse; },
       VEK_ADAPTER_INIT_FAILED},
      {"blank flash", [](emu::BrisaConfig& s) { s.blank = true; }, VEK_SUCCESS},
      // The element count is held to the buffer: the list is read as far as
      // it goes.
      {"capability list overflows", [](emu::BrisaConfig& s) { s.capsCountOverflow = true; },
       VEK_SUCCESS},
      {"switch list overflows", [](emu::BrisaConfig& s) { s.switchCountOverflow = true; },
       VEK_ADAPTER_INIT_FAILED},
      {"nine topology branches", [](emu::BrisaConfig& s) { s.topologyBranches = 9; },
       VEK_ADAPTER_INIT_FAILED},
      {"ten topology elements", [](emu::BrisaConfig& s) { s.topologyElements = 10; },
       VEK_ADAPTER_INIT_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config = PresetConfig("production");
    c.fault(config);
    Start();
    EXPECT_EQ(Open(kFullFlags), c.status);
    if (c.status != VEK_SUCCESS) {
      EXPECT_EQ(Adapter()->ModuleBlock, nullptr);
      ExpectNothingHeld();
    }
    Close();
    ExpectNothingHeld();
    EXPECT_FALSE(device->nvmHeld);
  }
}

TEST_F(InitTest, ReleaseGivesBackQueuesTheCallerLeftRunningAndResetsTheController) {
  StartOpen();
  // Beside the admin queue and the mailbox, queue types 5 and 9 started by
  // the caller.
  ASSERT_EQ(Adapter()->Functions.InitializeControlQ(handle, 4, 16), VEK_SUCCESS);
  ASSERT_EQ(Adapter()->Functions.InitializeControlQ(handle, 8, 16), VEK_SUCCESS);
  EXPECT_EQ(QueuesRunning(), 4u);
  uint32_t resets = device->resets;
  EXPECT_EQ(Close(), VEK_SUCCESS);
  ExpectNothingHeld();
  EXPECT_EQ(device->resets, resets + 1);
}

TEST_F(InitTest, AGlobalResetThatNeverCompletesIsBounded) {
  StartOpen();
  device->config.resetNeverDone = true;
  uint64_t before = NowMs();
  EXPECT_EQ(_VekBrisaGlobalReset(Adapter()), VEK_ADAPTER_RESET_FAILED);
  uint64_t waited = NowMs() - before;
  EXPECT_GE(waited, 19000u);
  EXPECT_LE(waited, 21000u);
  // The release still gives everything back.
  EXPECT_EQ(Close(), VEK_SUCCESS);
  ExpectNothingHeld();
}

}  // namespace
}  // namespace brisatest
