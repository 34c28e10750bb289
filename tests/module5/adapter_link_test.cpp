// Module 5 adapters on the emulated controller: opening and releasing, the
// link modes, link state and reset, and the loopback state machine.

#include <gtest/gtest.h>

#include "tests/module5/quarn_adapter_fixture.h"

namespace vektest {
namespace {

// Everything over the PF's own admin queue (bit 28: no tools queue for the NVM).
constexpr uint32_t kAll = VEK_ADAPTER_INIT_TX_RX | VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH |
                          VEK_ADAPTER_INIT_STOP_OS_DRIVER;

using QuarnLifeCycle = QuarnAdapterTest;

TEST_F(QuarnLifeCycle, ReleaseGivesBackEveryMappingAndDmaBlock) {
  const uint32_t nvm = VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH;
  for (uint32_t flags : {0u, kAll, kAll | nvm, kAll | 0x01000000u}) {
    ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), flags), VEK_SUCCESS) << std::hex << flags;
    EXPECT_GT(Mappings(), mappingsBefore);
    EXPECT_EQ(Iface()->AqUp, flags != 0) << std::hex << flags;
    Release();
    EXPECT_EQ(DmaBlocks(), dmaBefore) << std::hex << flags;
    EXPECT_EQ(Mappings(), mappingsBefore) << std::hex << flags;
  }
}

TEST_F(QuarnLifeCycle, FailedSetUpLeavesNothingBehind) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
  Release();
  // The capabilities never answer: set-up fails after the admin queue and
  // the mappings were made, and gives all of them back.
  quarn->faults.push_back({0x000B, 0, true});
  DeviceLocation location = Location(kBus, 0, 0);
  VekAdapterHandle failed = nullptr;
  EXPECT_NE(VekInitializeAdapter(location, nullptr, &failed, kAll), VEK_SUCCESS);
  if (failed != nullptr) VekReleaseAdapter(failed);
  EXPECT_EQ(DmaBlocks(), dmaBefore);
  EXPECT_EQ(Mappings(), mappingsBefore);
}

TEST_F(QuarnLifeCycle, PfWithoutQueuesLosesTheTrafficFlag) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.queuesAllocated = false;
  ASSERT_EQ(Open(config, kAll), VEK_SUCCESS);
  EXPECT_EQ(handle->InitFlags & VEK_ADAPTER_INIT_TX_RX, 0u);
  EXPECT_EQ(Iface()->TxControl, nullptr);
}

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

using QuarnLink = QuarnAdapterTest;

TEST_F(QuarnLink, LinkModeByPhyType) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
  struct Row {
    uint32_t phyType;
    uint32_t number;
    const char* name;
  };
  const Row rows[] = {
      {0, 3, "SGMII"},
      {3, 17, "KR 10gb Serial No Backplane AN"},
      {10, 32, "CR4 40gb"},
      {24, 32, "CR4 40gb"},
      {22, 31, "CR1 10gb"},
      {18, 2, "Copper"},
      {30, 27, "KR2 20gb Serial No Backplane AN"},
      {31, 37, "KR 25gb"},
      {34, 40, "LR 25gb"},
      {12, 0, "Unknown"},
      {35, 0, "Unknown"},
      {0x1E, 27, "KR2 20gb Serial No Backplane AN"},
  };
  for (const Row& row : rows) {
    quarn->config.phyType = row.phyType;
    EXPECT_EQ(VekGetLinkMode(handle), _VekMakeLinkMode(row.number, row.name))
        << "PHY type " << row.phyType;
  }
  // A failing link query is "Unknown" as well.
  quarn->faults.push_back({0x0607, 5});
  EXPECT_EQ(VekGetLinkMode(handle), _VekMakeLinkMode(0, "Unknown"));
}

TEST_F(QuarnLink, SupportedModesComeFromTheAbilities) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.abilitiesPhyTypes = (1u << 10) | (1u << 24) | (1u << 3);  // two bits of one row
  config.abilitiesExt = 0x9;
  ASSERT_EQ(Open(config, kAll), VEK_SUCCESS);
  uint32_t modes[32] = {};
  uint32_t count = 0;
  ASSERT_EQ(VekGetSupportedLinkModes(handle, nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  ASSERT_EQ(count, 4u) << "one entry per row";
  ASSERT_EQ(VekGetSupportedLinkModes(handle, modes, &count), VEK_SUCCESS);
  EXPECT_EQ(modes[0], _VekMakeLinkMode(17, "KR 10gb Serial No Backplane AN"));
  EXPECT_EQ(modes[1], _VekMakeLinkMode(32, "CR4 40gb"));
  EXPECT_EQ(modes[2], _VekMakeLinkMode(37, "KR 25gb"));
  EXPECT_EQ(modes[3], _VekMakeLinkMode(40, "LR 25gb"));
}

TEST_F(QuarnLink, SetLinkModeIsRefusedInPartitionMode) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.abilitiesPhyTypes |= 1u << 10;
  config.partitionRecord = true;
  ASSERT_EQ(Open(config, kAll), VEK_SUCCESS);
  const size_t before = quarn->CommandsOf(0x0601);
  EXPECT_EQ(VekSetLinkMode(handle, _VekMakeLinkMode(32, "CR4 40gb")),
            VEK_FEATURE_NOT_SUPPORTED_IN_MODE);
  EXPECT_EQ(quarn->CommandsOf(0x0601), before);
}

TEST_F(QuarnLink, SetLinkModeWritesTheRowsPhyTypes) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.abilitiesPhyTypes |= 1u << 22;
  ASSERT_EQ(Open(config, kAll), VEK_SUCCESS);
  ASSERT_EQ(VekSetLinkMode(handle, _VekMakeLinkMode(31, "CR1 10gb")), VEK_SUCCESS);
  uint32_t phyType = 0;
  memcpy(&phyType, &quarn->phyConfig[0], 4);
  EXPECT_EQ(phyType, 0xC00800u);
  EXPECT_EQ(quarn->phyConfig[5] & 0x20, 0x20);
}

TEST_F(QuarnLink, CapabilitiesRetryWhileThePhyIsNotReady) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
  // The abilities answer "again" (the firmware's return value 5 with the
  // hardware code's -7) for the first two tries.
  const uint64_t before = Platform().clock.NowNs();
  emu::QuarnCommandFault fault;
  fault.opcode = 0x0600;
  fault.retval = 5;
  fault.count = 2;
  quarn->faults.push_back(fault);
  uint32_t speeds = 0;
  EXPECT_EQ(VekGetLinkCapabilities(handle, &speeds), VEK_SUCCESS);
  EXPECT_NE(speeds, 0u);
  // 10 ms first, then 100 and 200 ms before the second and third tries.
  EXPECT_GE(Platform().clock.NowNs() - before, 310ull * 1000000);
}

TEST_F(QuarnLink, StateFromTheAdminQueueAndFromTheRegisters) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.linkSpeed = 0x10;
  ASSERT_EQ(Open(config, kAll | VEK_ADAPTER_INIT_STOP_OS_DRIVER), VEK_SUCCESS);
  LinkState state = {};
  ASSERT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
  EXPECT_EQ(state.Size, 36u);
  EXPECT_EQ(state.LinkEstablished, 1);
  EXPECT_EQ(state.LinkSpeedDuplex, 0x200u);
  EXPECT_EQ(state.LoopbackMode, 0u);
  Stop();

  // Without bit 28 the link status register, which gives the same 40 Gb/s
  // (speed code 3 on the first generation).
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll & ~VEK_ADAPTER_INIT_STOP_OS_DRIVER),
            VEK_SUCCESS);
  state = {};
  ASSERT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
  EXPECT_EQ(state.LinkEstablished, 1);
  EXPECT_EQ(state.LinkSpeedDuplex, 0x200u);
}

TEST_F(QuarnLink, LinkChangeFromLinkStatusEvents) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
  EXPECT_EQ(VekHasLinkChanged(handle), 0);
  AdminQDescriptor other = {};
  other.Opcode = 0x0701;
  quarn->PostEvent(other);
  EXPECT_EQ(VekHasLinkChanged(handle), 0);
  AdminQDescriptor link = {};
  link.Opcode = 0x0607;
  quarn->PostEvent(other);
  quarn->PostEvent(link);
  EXPECT_EQ(VekHasLinkChanged(handle), 1);
  EXPECT_EQ(VekHasLinkChanged(handle), 0) << "the events were taken";
}

TEST_F(QuarnLink, ResetOnPartitionedFunctionChangesNothing) {
  emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
  config.npar = true;
  ASSERT_EQ(Open(config, kAll), VEK_SUCCESS);
  const size_t before = quarn->CommandsOf(0x0601);
  LinkSettings settings = {};
  settings.Size = VEK_LINK_SETTINGS_SIZE;
  settings.AutoNegEnabled = 1;
  settings.AutoNegAdvertisedSpeedDuplex = 0x200;
  LinkState state = {};
  EXPECT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
  EXPECT_EQ(quarn->CommandsOf(0x0601), before);
  EXPECT_EQ(state.LinkEstablished, 1) << "the state is still reported";
}

TEST_F(QuarnLink, ForcedSpeedsOnFirmware6) {
  struct Case {
    uint32_t forced;
    uint8_t abilitiesByte;
    VekStatus expected;
  };
  const Case cases[] = {
      {0x200, 0x08, VEK_SUCCESS},
      {0x200 | 0x100, 0x08, VEK_ADAPTER_RESET_FAILED},  // two speeds, abilities say one
      {0x200 | 0x100, 0x18, VEK_SUCCESS},               // the abilities allow several
  };
  for (const Case& c : cases) {
    emu::QuarnControllerConfig config = QuarnOf(QUARN_DEV_QA01_1572);
    config.abilitiesByte = c.abilitiesByte;
    ASSERT_EQ(Open(config, kAll), VEK_SUCCESS);
    LinkSettings settings = {};
    settings.Size = VEK_LINK_SETTINGS_SIZE;
    settings.AutoNegEnabled = 0;
    settings.ForcedSpeedDuplex = c.forced;
    settings.FecMode = 12;
    EXPECT_EQ(VekResetLink(handle, &settings, nullptr), c.expected) << std::hex << c.forced;
    if (c.expected == VEK_SUCCESS) {
      EXPECT_EQ(quarn->phyConfig[5] & 0x18, 0x08) << "forced: no auto-negotiation";
      EXPECT_EQ(quarn->phyConfig[5] & 0x10, 0) << "bit 4 cleared on firmware 6";
      EXPECT_EQ(quarn->phyConfig[14] & 0x1C, 0x10) << "FEC 12 written as automatic";
    }
  }
}

/* ------------------------------------------------------------------------ */
/* Loopback                                                                 */
/* ------------------------------------------------------------------------ */

using QuarnLoopback = QuarnAdapterTest;

uint32_t LoopbackOf(VekAdapterHandle handle) {
  uint32_t mode = 0xFF;
  EXPECT_EQ(_VekQuarnGetLoopbackMode(handle, &mode), VEK_SUCCESS);
  return mode;
}

TEST_F(QuarnLoopback, MacLoopbackOverTheAdminQueueOnFirmware6) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
  EXPECT_EQ(LoopbackOf(handle), 0u);
  ASSERT_EQ(_VekQuarnSetLoopbackMode(handle, 1), 1);
  EXPECT_EQ(quarn->loopbackMode, 1);
  EXPECT_EQ(LoopbackOf(handle), 1u);
  // The same mode again touches nothing.
  const size_t sent = quarn->CommandsOf(0x0618);
  EXPECT_EQ(_VekQuarnSetLoopbackMode(handle, 1), 1);
  EXPECT_EQ(quarn->CommandsOf(0x0618), sent);
  ASSERT_EQ(_VekQuarnSetLoopbackMode(handle, 0), 1);
  EXPECT_EQ(quarn->loopbackMode, 0);
  EXPECT_EQ(_VekQuarnSetLoopbackMode(handle, 3), 0) << "no such mode";
  EXPECT_EQ(_VekQuarnSetLoopbackMode(handle, 7), 0) << "PCS only on the qa08 PHY";
}

TEST_F(QuarnLoopback, SwitchLoopbackMakesAndRemovesItsVeb) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
  ASSERT_EQ(_VekQuarnSetLoopbackMode(handle, 6), 1);
  EXPECT_NE(quarn->vebSeid, 0);
  EXPECT_EQ(Iface()->LoopbackSeid, quarn->vebSeid);
  EXPECT_EQ(Iface()->LoopbackActive, 1);
  EXPECT_EQ(LoopbackOf(handle), 6u);
  ASSERT_EQ(_VekQuarnSetLoopbackMode(handle, 0), 1);
  EXPECT_EQ(quarn->vebSeid, 0);
  EXPECT_EQ(Iface()->LoopbackSeid, 0);
  EXPECT_EQ(LoopbackOf(handle), 0u);
}

TEST_F(QuarnLoopback, SwitchLoopbackWithoutItsVebFails) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
  quarn->faults.push_back({0x0230, 12});  // VEB add refused
  EXPECT_EQ(_VekQuarnSetLoopbackOnSwitch(handle, 6, 1), VEK_CONFIGURATION_FAILED);
  EXPECT_EQ(_VekQuarnSetLoopbackMode(handle, 6), 0);
  EXPECT_EQ(Iface()->LoopbackActive, 0);
}

TEST_F(QuarnLoopback, OldMacLoopbackRestoresThisAdaptersPhyControl) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572, "qa01-fw5"), kAll), VEK_SUCCESS);
  constexpr uint32_t kPhyControl = 0x8C260;
  quarn->SetReg(kPhyControl, 0x20000300u | 0x5);
  ASSERT_EQ(_VekQuarnSetLoopbackMode(handle, 1), 1);
  const uint32_t looped = quarn->Reg(kPhyControl);
  EXPECT_EQ(looped & (1u << 30), 1u << 30);
  EXPECT_EQ(looped & (1u << 29), 0u);
  // A 40 Gb/s link loops in the high-speed MAC.
  ASSERT_EQ(Iface()->HighSpeedLink, 1);
  EXPECT_EQ(quarn->Reg(0x1E3050) & 1, 1u);
  EXPECT_EQ(looped & 0x700u, 0x500u);
  EXPECT_EQ(LoopbackOf(handle), 1u);
  ASSERT_EQ(_VekQuarnSetLoopbackMode(handle, 0), 1);
  EXPECT_EQ(quarn->Reg(kPhyControl) & ((3u << 29) | 0x700u), 0x20000300u);
  EXPECT_EQ(quarn->Reg(0x1E3050) & 1, 0u);
}

TEST_F(QuarnLoopback, LineLoopbackBits) {
  ASSERT_EQ(Open(QuarnOf(QUARN_DEV_QA01_1572), kAll), VEK_SUCCESS);
  ASSERT_EQ(VekSetLineLoopback(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x1E24E0) & 2, 2u);
  EXPECT_EQ(quarn->Reg(0x1E3550) & 1, 1u);
  ASSERT_EQ(VekSetLineLoopback(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x1E24E0) & 2, 0u);
  EXPECT_EQ(quarn->Reg(0x1E3550) & 1, 0u);
}

}  // namespace
}  // namespace vektest
