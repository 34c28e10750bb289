// Module 1's PHY and link on the emulated clause-22 PHY: register access,
// media, copper and fibre set-up, forced speeds, the loopback modes, link
// state and reset, and the LED.

#include <vector>

#include "tests/module1/selka_fixture.h"

namespace vektest {
namespace {

class SelkaLinkTest : public SelkaTest {
 public:
  void Open(const emu::SelkaAdapterConfig& config = {}) {
    Start(config);
    OpenAndStart();
  }
  // Lets the negotiation the start began come to its end.
  void Settle() { VekDelayMilliseconds(1000); }
  LinkSettings Settings() const { return handle->Link; }
};

TEST_F(SelkaLinkTest, TheFibreBoardIsForcedTo100Full) {
  emu::SelkaAdapterConfig config;
  config.fibre = true;
  Open(config);
  EXPECT_EQ(VekGetPhyAddress(handle), 0u);
  EXPECT_EQ(VekGetMediaType(handle), 1u);
  uint32_t capabilities = 0;
  ASSERT_EQ(VekGetLinkCapabilities(handle, &capabilities), VEK_SUCCESS);
  EXPECT_EQ(capabilities, 8u);
  LinkSettings settings = Settings();
  settings.AutoNegEnabled = 1;
  settings.LoopbackMode = VEK_LINK_KEEP;
  LinkState state = {};
  ASSERT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
  EXPECT_EQ(settings.AutoNegEnabled, 0);
  EXPECT_EQ(settings.ForcedSpeedDuplex, 8u);
  EXPECT_EQ(selka->phy->Stored(19) & 0xC0, 0x80);
  EXPECT_EQ(state.LinkEstablished, 1);
  EXPECT_EQ(state.MediaType, 1u);
}

TEST_F(SelkaLinkTest, CopperAdvertisesAndReportsTheNegotiatedSpeed) {
  Open();
  EXPECT_EQ(VekGetPhyAddress(handle), 1u);
  EXPECT_EQ(VekGetMediaType(handle), 0u);
  uint32_t capabilities = 0;
  ASSERT_EQ(VekGetLinkCapabilities(handle, &capabilities), VEK_SUCCESS);
  EXPECT_EQ(capabilities, 15u);
  LinkSettings settings = Settings();
  settings.AutoNegEnabled = 1;
  settings.AutoNegAdvertisedSpeedDuplex = 0x5;  // 10 and 100 half
  settings.LoopbackMode = VEK_LINK_KEEP;
  settings.WaitForAutoNeg = 1;
  LinkState state = {};
  ASSERT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
  EXPECT_EQ(selka->phy->Stored(4) & 0x01E0, 0x00A0);
  EXPECT_EQ(state.LinkEstablished, 1);
  EXPECT_EQ(state.LinkSpeedDuplex, 0x4u);  // 100 half: the best both offer
  EXPECT_EQ(state.LinkFlowControl, 0xFFFFu);
  EXPECT_EQ(state.LoopbackMode, 0u);             // the hardware reset left none in force
  EXPECT_EQ(selka->configMap[19] & 0x1C, 0x04);  // no flow control
}

TEST_F(SelkaLinkTest, FlowControlSettingsReachByte19AndSkipTheRestart) {
  Open();
  const struct {
    uint32_t flowControl;
    uint8_t bits;  // byte 19 bits 4-2
  } rows[] = {{1, 0x0C}, {2, 0x00}, {3, 0x18}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flowControl);
    LinkSettings settings = Settings();
    settings.AutoNegEnabled = 1;
    settings.AutoNegAdvertisedFlowControl = row.flowControl;
    settings.LoopbackMode = VEK_LINK_KEEP;
    selka->configMap[19] = 0;
    Block()->ConfigMap[19] = 0x80;
    uint64_t negotiations = selka->phy->negotiations;
    VekResetLink(handle, &settings, nullptr);
    EXPECT_EQ(selka->configMap[19] & 0x1C, row.bits);
    EXPECT_NE(selka->phy->Stored(4) & 0x0400, 0);
    // Only the PHY reset of the advertisement restarts the negotiation.
    EXPECT_EQ(selka->phy->negotiations, negotiations + 1);
  }
}

TEST_F(SelkaLinkTest, ForcedSpeedsAndDuplex) {
  Open();
  const struct {
    uint32_t code;
    uint16_t control;  // bits 13 and 8 of register 0
    uint8_t full;      // byte 19 bit 6
    VekStatus status;
  } rows[] = {{0x1, 0x0000, 0x00, VEK_SUCCESS},
              {0x2, 0x0100, 0x40, VEK_SUCCESS},
              {0x4, 0x2000, 0x00, VEK_SUCCESS},
              {0x8, 0x2100, 0x40, VEK_SUCCESS},
              {0x10, 0x2100, 0x40, VEK_INVALID_PARAMETER}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    LinkSettings settings = Settings();
    settings.AutoNegEnabled = 0;
    settings.ForcedSpeedDuplex = row.code;
    EXPECT_EQ(_VekSelkaForceSpeedDuplex(handle, &settings), row.status);
    EXPECT_EQ(selka->phy->Stored(0) & 0x7100, row.control);
    EXPECT_EQ(Block()->ConfigMap[19] & 0x40, row.full);
  }
  // Without negotiation the link state reports the forced speed and keeps
  // it as the advertised one.
  LinkSettings settings = Settings();
  settings.AutoNegEnabled = 0;
  settings.ForcedSpeedDuplex = 0x8;
  settings.LoopbackMode = VEK_LINK_KEEP;
  LinkState state = {};
  VekResetLink(handle, &settings, &state);
  EXPECT_EQ(state.LinkSpeedDuplex, 0x8u);
  EXPECT_EQ(Val(handle->Link.AutoNegAdvertisedSpeedDuplex), 0x8u);
}

TEST_F(SelkaLinkTest, LoopbackModesGoOutWithTheConfigureCommand) {
  Open();
  Settle();
  unsigned configures = selka->configures;
  LinkSettings settings = Settings();
  settings.LoopbackMode = 1;
  LinkState state = {};
  // MAC loopback is in the byte map only; the link state then calls the
  // mode unknown, and the reset follows the link the PHY showed.
  EXPECT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
  EXPECT_EQ(selka->configures, configures + 1);
  EXPECT_EQ(selka->configMap[10] & 0xC0, 0x40);
  EXPECT_EQ(state.LinkEstablished, 1);
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_ADAPTER_NO_LINK);
  EXPECT_EQ(state.LoopbackMode, 1u);

  settings.LoopbackMode = 2;
  VekResetLink(handle, &settings, nullptr);
  EXPECT_EQ(selka->phy->Stored(0), 0x4000);
  EXPECT_EQ(selka->configMap[10] & 0xC0, 0xC0);
  EXPECT_EQ(selka->configMap[19] & 0x40, 0x40);

  // Mode 0 removes it, the caller's mode becomes "none requested" and the
  // link is set up again; the state reports mode 0 without an error.
  settings.LoopbackMode = 0;
  settings.AutoNegEnabled = 1;
  settings.WaitForAutoNeg = 1;
  ASSERT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
  EXPECT_EQ(settings.LoopbackMode, 0xFFFFu);
  EXPECT_EQ(selka->configMap[10] & 0xC0, 0);
  EXPECT_EQ(selka->phy->Stored(0) & 0x4000, 0);
  EXPECT_EQ(state.LoopbackMode, 0u);
  ASSERT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);

  // External loopback on an ordinary PHY restarts its negotiation.
  settings.LoopbackMode = 4;
  uint64_t negotiations = selka->phy->negotiations;
  VekResetLink(handle, &settings, nullptr);
  EXPECT_GT(selka->phy->negotiations, negotiations);
  EXPECT_EQ(selka->phy->Stored(0) & 0x4000, 0);
}

TEST_F(SelkaLinkTest, NoPartnerNoLink) {
  emu::SelkaAdapterConfig config;
  config.partner = false;
  Open(config);
  LinkSettings settings = Settings();
  settings.AutoNegEnabled = 1;
  settings.LoopbackMode = VEK_LINK_KEEP;
  LinkState state = {};
  EXPECT_EQ(VekResetLink(handle, &settings, &state), VEK_ADAPTER_NO_LINK);
  EXPECT_EQ(state.LinkEstablished, 0);
  EXPECT_EQ(state.MediaPresent, 0);
}

TEST_F(SelkaLinkTest, LedValuesByPhy) {
  const struct {
    uint32_t phyId;
    unsigned reg;
    uint16_t on;
    uint16_t off;
  } rows[] = {{emu::kSelkaPhyCopper, 27, 4, 5}, {emu::kSelkaPhyLa12B, 25, 0x55, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.phyId);
    emu::SelkaAdapterConfig config;
    config.phyId = row.phyId;
    Open(config);
    ASSERT_EQ(VekToggleAdapterLed(handle, 1), VEK_SUCCESS);
    EXPECT_EQ(selka->phy->Stored(row.reg), row.on);
    ASSERT_EQ(VekToggleAdapterLed(handle, 0), VEK_SUCCESS);
    EXPECT_EQ(selka->phy->Stored(row.reg), row.off);
  }
}

TEST_F(SelkaLinkTest, TheLa12PhysReportLinkInTheirVendorRegister) {
  emu::SelkaAdapterConfig config;
  config.phyId = emu::kSelkaPhyLa12A;
  Open(config);
  LinkSettings settings = Settings();
  settings.AutoNegEnabled = 1;
  settings.LoopbackMode = VEK_LINK_KEEP;
  settings.WaitForAutoNeg = 1;
  LinkState state = {};
  ASSERT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
  EXPECT_EQ(state.LinkEstablished, 1);
  EXPECT_EQ(state.LinkSpeedDuplex, 0x8u);
}

TEST_F(SelkaLinkTest, RegistersLinkChangeAndTimeOuts) {
  Open();
  uint32_t phyId = 0;
  ASSERT_EQ(VekGetPhyId(handle, &phyId), VEK_SUCCESS);
  EXPECT_EQ(phyId, emu::kSelkaPhyCopper);
  uint16_t value = 0;
  EXPECT_EQ(VekReadPhyRegister16(handle, 32, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWritePhyRegister16(handle, 32, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekHasLinkChanged(handle), 0);
  selka->SetLinkChanged();
  EXPECT_EQ(VekHasLinkChanged(handle), 1);
  EXPECT_EQ(VekHasLinkChanged(handle), 0);
  LinkSettings copy = {};
  ASSERT_EQ(VekGetLinkSettings(handle, &copy), VEK_SUCCESS);
  EXPECT_EQ(copy.Size, 36u);
  EXPECT_EQ(copy.AutoNegEnabled, 1);

  selka->mdiEngine->faults.neverReady = true;
  uint64_t start = NowUs();
  EXPECT_EQ(VekReadPhyRegister16(handle, 1, &value), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowUs() - start, 100u * 20u);
  EXPECT_EQ(VekWritePhyRegister16(handle, 0, 0), VEK_TIMEOUT_ERROR);
  selka->mdiEngine->faults.neverReady = false;
}

// An MDI control register of all ones fails every PHY access, and every
// answer built on one: the identifier and its vendor, the LED, the link
// state and the copper set-up with its register 4 and 0 writes.
TEST_F(SelkaLinkTest, WhenNoMdiTransactionFinishesNothingBuiltOnOneSucceeds) {
  Open();
  selka->function->registers->faults.Add(emu::RegisterFault::AllOnes(0x10));  // MDI control
  uint32_t phyId = 0x1234;
  EXPECT_EQ(VekGetPhyId(handle, &phyId), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(phyId, 0u);
  uint16_t vendor = 0x1234;
  EXPECT_EQ(VekGetPhyVendor(handle, &vendor), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(vendor, 0u);
  EXPECT_EQ(VekToggleAdapterLed(handle, 1), VEK_TIMEOUT_ERROR);
  LinkState state = {};
  state.Size = VEK_LINK_SETTINGS_SIZE;
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(state.LinkEstablished, 0);
  selka->function->registers->faults.Clear(0x10);

  // An MDI engine that never finishes a transaction: the copper set-up
  // hears of it (a cut at each of its writes is in the vanish matrix).
  LinkSettings settings = Settings();
  settings.AutoNegEnabled = 1;
  settings.WaitForAutoNeg = 0;
  selka->mdiEngine->faults.neverReady = true;
  EXPECT_EQ(_VekSelkaSetupLink(handle, &settings), VEK_TIMEOUT_ERROR);
  selka->mdiEngine->faults.neverReady = false;
  EXPECT_EQ(_VekSelkaSetupLink(handle, &settings), VEK_SUCCESS);
}

// A controller that has left the bus has no link state to give: the query
// fails rather than report an unplugged cable, with the speed read from the
// PHY (auto-negotiation) and without it (forced settings).
TEST_F(SelkaLinkTest, ALinkQueryOnAControllerThatLeftFails) {
  for (uint8_t autoNeg : {1, 0}) {
    SCOPED_TRACE(autoNeg != 0 ? "auto-negotiation" : "forced");
    Open();
    Settle();
    handle->Link.AutoNegEnabled = autoNeg;
    LinkState state = {};
    state.Size = VEK_LINK_SETTINGS_SIZE;
    ASSERT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
    ASSERT_EQ(state.LinkEstablished, 1);
    selka->function->FallOffBus();
    state = {};
    state.Size = VEK_LINK_SETTINGS_SIZE;
    EXPECT_NE(VekGetLinkState(handle, &state), VEK_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0);
  }
}

}  // namespace
}  // namespace vektest
