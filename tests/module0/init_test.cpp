// Adapter set-up of a physical function: what each InitFlags bit does, the
// register road (memory, I/O BAR, configuration window) and its fall-backs,
// everything given back on release and on every failure path, and the later
// change of the I/O mode.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kStatus = 0x0008;
constexpr uint32_t kScratch = 0x7000;  // plain storage nothing else uses

// The driverless platform with the ga04 copper board at 02:00.0, the
// 256-word board at 02:04.1, one without an I/O BAR at 02:05.0 and the
// configuration-window generation at 02:06.0.
class InitTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga04-copper@02:00.0;ga06-copper@02:04.1;ga17-csr@02:06.0"};
  }
  std::vector<emu::GeldaBoard> Extra() const override {
    emu::GeldaBoard conf = Preset("ga04-copper", 2, 5);
    conf.ioSize = 0;
    emu::GeldaBoard csr = Preset("ga17-csr", 2, 7);
    csr.ioSize = 0;
    emu::GeldaBoard vf = Preset("ga04-copper", 2, 10);
    vf.deviceId = GELDA_DEV_GA16_VF_10CA;
    return {conf, csr, vf};
  }

  // Memory decoding of the function off: its window reads all ones.
  void MemoryDecodingOff(uint8_t device) {
    auto nic = Device(2, device)->function;
    nic->ConfigWrite(0x04, nic->ConfigRead(0x04, 2) & ~0x2u, 2);
  }

  // A distinctive value put into the scratch register, read back through
  // the library; true when it arrived.
  bool ReadsThrough(uint8_t device, uint8_t function = 0) {
    Device(2, device, function)->Poke(kScratch, 0x5A5A1234);
    uint32_t value = 0;
    return VekReadMacRegister32(handle, kScratch, &value) == VEK_SUCCESS && value == 0x5A5A1234;
  }
};

TEST_F(InitTest, EachFlagDoesItsShare) {
  struct Case {
    uint32_t flags;
    uint8_t device, function;
    VekStatus status;
    bool phyResetDisabled;
    uint16_t nvmWords;  // 0: the NVM was not set up
  } cases[] = {
      {0x30000000, 0, 0, VEK_SUCCESS, false, 64},
      {0x20000000, 0, 0, VEK_SUCCESS, true, 64},
      {0x10000000, 0, 0, VEK_SUCCESS, false, 0},
      {0x00000000, 0, 0, VEK_SUCCESS, true, 0},
      {0x30000000, 4, 1, VEK_SUCCESS, false, 256},
      {0x38000000, 4, 1, VEK_SUCCESS, false, 256},
      {0x00000006, 0, 0, VEK_INVALID_PARAMETER, false, 0},
      // The configuration window is refused on this generation.
      {0x30000002, 0, 0, VEK_ADAPTER_INIT_FAILED, false, 0},
      // No I/O BAR: the fall-back to the configuration window, refused too.
      {0x30000004, 5, 0, VEK_ADAPTER_INIT_FAILED, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " at 02:0" << int(c.device));
    ASSERT_EQ(Open(c.flags, Location(2, c.device, c.function)), c.status);
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(Adapter()->InitFlags, c.flags);
      EXPECT_EQ(Adapter()->Stopped, 1);
      EXPECT_EQ(Hw()->phy_reset_disabled, c.phyResetDisabled);
      EXPECT_EQ(Hw()->nvm_word_size, c.nvmWords);
      EXPECT_EQ(Hw()->hw_addr, Adapter()->RegisterWindow);
      EXPECT_NE(Hw()->hw_addr, 0u);
      EXPECT_EQ(Hw()->adapter, Adapter());
      EXPECT_TRUE(ReadsThrough(c.device, c.function));
      EXPECT_EQ(Close(), VEK_SUCCESS);
    } else {
      // The module gave back all it took; the framework keeps the record
      // until it is released.
      EXPECT_EQ(Holding(), start);
      EXPECT_EQ(Close(), VEK_SUCCESS);
    }
    EXPECT_EQ(Holding(), start);
  }
}

TEST_F(InitTest, RegistersThroughTheConfigurationWindowOnTheGenerationThatHasIt) {
  // Asked for, and reached as the fall-back of an I/O BAR that is not there.
  struct Case {
    uint32_t flags;
    uint8_t device;
    uint32_t stored;
    bool mapped;  // the memory window was looked up all the same
  } cases[] = {{0x30000002, 6, 0x30000002, false}, {0x30000004, 7, 0x30000002, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    ASSERT_EQ(Open(c.flags, Location(2, c.device, 0)), VEK_SUCCESS);
    EXPECT_EQ(Adapter()->InitFlags, c.stored);
    EXPECT_EQ(Adapter()->RegisterWindow != 0, c.mapped);
    EXPECT_EQ(VekGetMacType(handle), 64u);
    MemoryDecodingOff(c.device);
    EXPECT_TRUE(ReadsThrough(c.device));
    auto nic = Device(2, c.device)->function;
    nic->writes.clear();
    EXPECT_EQ(VekWriteMacRegister32(handle, kScratch + 4, 0x00C0FFEE), VEK_SUCCESS);
    EXPECT_EQ(Device(2, c.device)->Peek(kScratch + 4), 0x00C0FFEEu);
    // Address with the enable bit, data, and the address again without it.
    ASSERT_EQ(nic->writes.size(), 3u);
    const uint32_t offsets[3] = {38 * 4, 39 * 4, 38 * 4};
    const uint32_t values[3] = {0x80000000u | (kScratch + 4), 0x00C0FFEE, kScratch + 4};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(nic->writes[i].offset, offsets[i]) << i;
      EXPECT_EQ(nic->writes[i].value, values[i]) << i;
      EXPECT_EQ(nic->writes[i].width, 4u) << i;
    }
    // The hardware layer was installed although its registers are not
    // mapped, and reaches them.
    EXPECT_NE(Hw()->mac_ops.reset_hw, nullptr);
    Device(2, c.device)->Poke(kScratch + 8, 0x600DF00D);
    EXPECT_EQ(gelda_rd32(Hw(), kScratch + 8), 0x600DF00Du);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    EXPECT_EQ(Holding(), start);
  }
}

TEST_F(InitTest, EveryFailedAllocationFailsTheSetUpAndLeavesNothing) {
  // Count the blocks of one good set-up, then refuse each in turn.
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  unsigned blocks = Blocks::Count();
  ASSERT_EQ(Close(), VEK_SUCCESS);
  ASSERT_GE(blocks, 3u);  // the module block and the two queue arrays at least
  for (unsigned failAt = 1; failAt <= blocks; ++failAt) {
    SCOPED_TRACE(failAt);
    Blocks::Count() = 0;
    Blocks::FailAt() = failAt;
    EXPECT_NE(Open(0x30000000), VEK_SUCCESS);
    EXPECT_EQ(Holding(), start);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  Blocks::FailAt() = 0;
  EXPECT_EQ(Open(0x30000000), VEK_SUCCESS);
}

TEST_F(InitTest, TheCommandRegisterIsProgrammedWithoutIoDecodingOnThisPlatform) {
  auto nic = Device()->function;
  nic->ConfigWrite(0x04, 0x0000, 2);
  nic->writes.clear();
  ASSERT_EQ(Open(0x38000000), VEK_SUCCESS);
  ASSERT_FALSE(nic->writes.empty());
  EXPECT_EQ(nic->writes[0].offset, 0x04u);
  // Memory and bus master; I/O only where the platform does port access.
  EXPECT_EQ(nic->ConfigRead(0x04, 2) & 0x7, 0x6u);
  EXPECT_TRUE(ReadsThrough(0));
  ASSERT_EQ(Close(), VEK_SUCCESS);
  // Without the flag nothing is written there.
  nic->ConfigWrite(0x04, 0x0002, 2);
  nic->writes.clear();
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  for (const auto& write : nic->writes) EXPECT_NE(write.offset, 0x04u);
}

TEST_F(InitTest, AVirtualFunctionIdKeepsOnlyTheLowByteOfTheFlags) {
  ASSERT_EQ(Open(0x70000001, Location(2, 10, 0)), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->InitFlags, 0x00000001u);
  EXPECT_EQ(VekGetMacType(handle), 63u);
}

TEST_F(InitTest, ANullHandlePointerOrDeviceRecordIsRefused) {
  DeviceLocation at = Location(2, 0, 0);
  VEK_DEVICE record = {};
  VekAdapterHandle some = nullptr;
  EXPECT_EQ(_VekGeldaInitializeAdapter(&at, &record, nullptr, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekGeldaInitializeAdapter(&at, nullptr, &some, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekGeldaInitializeAdapter(&at, &record, &some, 0), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(Holding(), start);
}

TEST_F(InitTest, TheQueueArraysFollowTheQueueCounts) {
  ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  EXPECT_EQ(block->TxControl != nullptr, block->TxQueueCount != 0);
  EXPECT_EQ(block->RxControl != nullptr, block->RxQueueCount != 0);
  EXPECT_EQ(block->CurrentTxQueue, 0u);
  EXPECT_EQ(block->CurrentRxQueue, 0u);
  EXPECT_EQ(Adapter()->MaxPacketSize, 0x4000u);
}

TEST_F(InitTest, TheIoModeChangesTheRoadOnlyWhereTheRoadExists) {
  struct Case {
    uint8_t device;
    uint32_t registerMode;
    VekStatus status;
    bool memoryNeeded;  // the reads stop when memory decoding goes off
  } cases[] = {
      {0, 0, VEK_SUCCESS, true},
      // Configuration-space access on a generation without it: refused,
      // and the memory road stays.
      {0, 2, VEK_ADAPTER_FEATURE_NOT_SUPPORTED, true},
      {6, 2, VEK_SUCCESS, false},
      {6, 0, VEK_SUCCESS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.device) << " mode " << c.registerMode);
    ASSERT_EQ(Open(0x30000000, Location(2, c.device, 0)), VEK_SUCCESS);
    EXPECT_EQ(VekSetIoMode(handle, c.registerMode, 0), c.status);
    EXPECT_TRUE(ReadsThrough(c.device));
    MemoryDecodingOff(c.device);
    EXPECT_EQ(ReadsThrough(c.device), !c.memoryNeeded);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    EXPECT_EQ(Holding(), start);
    auto nic = Device(2, c.device)->function;
    nic->ConfigWrite(0x04, nic->ConfigRead(0x04, 2) | 0x2u, 2);
  }
}

// Port I/O is never enabled by the platform layer (driverless or with the
// helper driver), so the I/O-BAR accessors answer an I/O failure instead of
// reading 0 and dropping writes.
void TheIoRoadRefuses(InitTest& test, VekAdapterHandle handle) {
  ASSERT_NE(handle->IoBase, 0);
  uint32_t value = 0x1234;
  EXPECT_EQ(VekReadMacRegister32(handle, kScratch, &value), VEK_IO_FAILURE);
  EXPECT_EQ(VekWriteMacRegister32(handle, kScratch, 1), VEK_IO_FAILURE);
  EXPECT_EQ(test.Device()->Peek(kScratch), 0u);
  EXPECT_EQ(VekSetIoMode(handle, 0, 0), VEK_SUCCESS);
  EXPECT_EQ(VekWriteMacRegister32(handle, kScratch, 1), VEK_SUCCESS);
  EXPECT_EQ(test.Device()->Peek(kScratch), 1u);
  EXPECT_EQ(VekSetIoMode(handle, 1, 0), VEK_SUCCESS);
  EXPECT_EQ(VekReadMacRegister32(handle, kScratch, &value), VEK_IO_FAILURE);
}

TEST_F(InitTest, WithoutPortAccessTheIoRoadRefusesInsteadOfReadingZero) {
  ASSERT_EQ(Open(0x30000004), VEK_SUCCESS);
  TheIoRoadRefuses(*this, handle);
}

class HelperInitTest : public InitTest {
  bool Helper() const override { return true; }
};

TEST_F(HelperInitTest, WithoutPortAccessTheIoRoadRefusesInsteadOfReadingZero) {
  ASSERT_EQ(Open(0x30000004), VEK_SUCCESS);
  TheIoRoadRefuses(*this, handle);
}

TEST_F(HelperInitTest, WithoutTheStopDriverFlagThePhyIsNeverReset) {
  // Full set-up, hardware initialisation, a PHY reset and the release: the
  // PHY reset line is never pulsed and the PHY keeps its configuration.
  auto device = Device();
  unsigned pulses = device->phyResets;
  unsigned soft = device->phySoftResets;
  ASSERT_EQ(Open(0xA0000000), VEK_SUCCESS);
  EXPECT_TRUE(Hw()->phy_reset_disabled);
  _VekGeldaInitHardware(Adapter());
  EXPECT_EQ(VekResetPhy(handle), VEK_SUCCESS);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(device->phyResets, pulses);
  EXPECT_EQ(device->phySoftResets, soft);
  // With the flag, the release resets it.
  ASSERT_EQ(Open(0xB0000000), VEK_SUCCESS);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(device->phyResets, pulses + 1);
}

TEST_F(HelperInitTest, TransmitAndReceiveSetUpImpliesFlashSetUp) {
  ASSERT_EQ(Open(0x90000000), VEK_SUCCESS);
  EXPECT_EQ(Adapter()->InitFlags, 0xD0000000u);
  // The PHY parameters of the family were set up.
  EXPECT_EQ(Hw()->phy_addr, 1u);
  EXPECT_EQ(Hw()->phy_id, 0x01410C20u);
  EXPECT_EQ(Hw()->phy_type, 2u);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

}  // namespace
}  // namespace geldatest
