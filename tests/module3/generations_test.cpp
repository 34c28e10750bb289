// The generations' own sequences, seen in the model's write log: resets,
// the ta02 link set-up decisions, SFP initialisation words, the ta06/ta07
// internal PHY through the side band, flow control and EEE.

#include <algorithm>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kCtrl = 0x0, kAutoc = 0x42A0, kAutoc2 = 0x42A8, kEsdp = 0x20;

class GenerationsTest : public TervoTest {
 public:
  // Device-control writes that asked for a reset, in order.
  std::vector<uint32_t> ResetWrites() {
    std::vector<uint32_t> out;
    for (uint32_t v : nic->Writes(kCtrl))
      if (v & 0x04000008) out.push_back(v & 0x04000008);
    return out;
  }
  // Index of the first write of a register with a value matching a mask.
  ptrdiff_t FirstWrite(uint32_t offset, uint32_t mask, uint32_t value, ptrdiff_t from = 0) {
    std::vector<std::pair<uint32_t, uint32_t>> writes = nic->WriteSequence();
    for (ptrdiff_t i = from; i < static_cast<ptrdiff_t>(writes.size()); ++i)
      if (writes[i].first == offset && (writes[i].second & mask) == value) return i;
    return -1;
  }
};

// ta02: the first reset keeps AUTOC as found, later ones write it back; a
// bus master that does not stop asks for a second reset; the reset bit is 3
// while a PHY reset is requested or the link is down, else 26.
TEST_F(GenerationsTest, Ta02Resets) {
  Start("tervo-ta02-backplane", [](emu::TervoBoard& s) { s.link.up = false; });
  nic->Set(kAutoc, 0xC0008000 | 0x10000);  // KX4 + KX + KR, KX4/KX/KR negotiation
  OpenOk();
  EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(Hw()->mac.orig_autoc, 0xC0018000u);
  nic->Set(kAutoc, 0x2000);
  nic->registers().log.clear();
  EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
  std::vector<uint32_t> autoc = nic->Writes(kAutoc);
  EXPECT_NE(std::find(autoc.begin(), autoc.end(), 0xC0018000u), autoc.end());
  EXPECT_EQ(nic->Get(kAutoc), 0xC0018000u);

  nic->board.faults.masterDisableStuck = true;
  nic->registers().log.clear();
  EXPECT_EQ(tervo_reset_hw(Hw()), TERVO_SUCCESS);
  EXPECT_EQ(ResetWrites().size(), 2u) << "the double reset";
  nic->board.faults.masterDisableStuck = false;

  struct Bit {
    bool requested, linkUp;
    uint32_t bit;
  } bits[] = {{true, true, 0x8}, {false, false, 0x8}, {false, true, 0x04000000}};
  for (const Bit& b : bits) {
    SCOPED_TRACE(testing::Message() << b.requested << b.linkUp);
    nic->board.link.up = b.linkUp;
    Hw()->phy.reset_requested = b.requested;
    nic->registers().log.clear();
    EXPECT_EQ(tervo_reset_hw(Hw()), TERVO_SUCCESS);
    EXPECT_EQ(ResetWrites(), (std::vector<uint32_t>{b.bit}));
  }
  nic->board.faults.resetStuck = true;
  EXPECT_EQ(tervo_reset_hw(Hw()), TERVO_ERR_RESET_FAILED);
  nic->board.faults.resetStuck = false;
}

// ta04: the reset write sits inside the PHY's SW/FW resource; afterwards
// 0x3C00 gets 0x60000, and firmware-status bit 0 sets the thermal flag.
TEST_F(GenerationsTest, Ta04Reset) {
  Start("tervo-ta04-copper", [](emu::TervoBoard& s) { s.thermalAlarm = true; });
  OpenOk();
  nic->registers().log.clear();
  Hw()->mac.thermal_sensor_enabled = 0;
  EXPECT_EQ(tervo_reset_hw(Hw()), TERVO_SUCCESS);
  uint32_t sync = nic->map->swFwSync;
  uint32_t mask = Hw()->phy.phy_semaphore_mask;
  ptrdiff_t taken = FirstWrite(sync, mask, mask);
  ptrdiff_t reset = FirstWrite(kCtrl, 0x04000000, 0x04000000);
  ptrdiff_t released = FirstWrite(sync, mask, 0, reset);
  EXPECT_GE(taken, 0);
  EXPECT_LT(taken, reset);
  EXPECT_GT(released, reset);
  EXPECT_GE(FirstWrite(0x3C00, 0xFFFFFFFF, 0x60000), 0);
  EXPECT_EQ(Hw()->mac.thermal_sensor_enabled, 1);
  EXPECT_EQ(nic->Held(), "");
}

// ta06: the external 10GBASE-T PHY is started (its start-up bit cleared), a
// PHY reset that finds over-temperature ends the MAC reset at once with -26;
// the reset bit is 3 when the PHY may be reset, 26 with link when not.
TEST_F(GenerationsTest, Ta06Reset) {
  Start("tervo-ta06-10gt");
  OpenOk();
  nic->phy45->Set(30, 0xC479, 0x8001);
  Hw()->phy_reset_allowed = 1;
  nic->registers().log.clear();
  EXPECT_EQ(tervo_reset_hw(Hw()), TERVO_SUCCESS);
  EXPECT_EQ(nic->phy45->Get(30, 0xC479), 0x0001);
  EXPECT_EQ(ResetWrites(), (std::vector<uint32_t>{0x8}));
  Hw()->phy_reset_allowed = 0;
  nic->phy45->Set(7, 1, 0x4);  // the PHY reports link
  nic->registers().log.clear();
  EXPECT_EQ(tervo_reset_hw(Hw()), TERVO_SUCCESS);
  EXPECT_EQ(ResetWrites(), (std::vector<uint32_t>{0x04000000}));
  // A PHY reset that reports over-temperature (the PHY's set-up, which would
  // put its own reset back, left out).
  Hw()->phy.ops.init = nullptr;
  Hw()->phy.ops.reset = [](TervoHw*) -> int32_t { return TERVO_ERR_OVERTEMP; };
  nic->registers().log.clear();
  EXPECT_EQ(tervo_reset_hw(Hw()), TERVO_ERR_OVERTEMP);
  EXPECT_TRUE(ResetWrites().empty());
  EXPECT_EQ(nic->Held(), "");
}

// The ta02 link set-up: in a negotiating mode the KX4/KX/KR bits follow the
// speeds; on a multispeed module the 10G serial mode goes to 1G negotiation
// for a 1G request on an SFI port, and the 1G modes go to 10G serial for a
// 10G request.
TEST_F(GenerationsTest, Ta02LinkModeDecisions) {
  struct Case {
    const char* what;
    uint32_t autoc, autoc2, speed;
    uint32_t expected;  // AUTOC afterwards
  } cases[] = {
      {"negotiation, 1G only", 0xC0018000, 0, TERVO_LINK_SPEED_1GB_FULL, 0x40008000},
      {"negotiation, both", 0xC0018000, 0, TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL,
       0xC0018000},
      {"10G serial to 1G", 0x6000, 0x20000, TERVO_LINK_SPEED_1GB_FULL, 0x4000},
      {"1G to 10G serial", 0x4000, 0x20000, TERVO_LINK_SPEED_10GB_FULL, 0x6000},
      {"1G, not SFI: unchanged", 0x4000, 0x0, TERVO_LINK_SPEED_10GB_FULL, 0x4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("tervo-ta02-sfp");
    OpenOk();
    nic->Set(kAutoc, c.autoc);
    nic->Set(kAutoc2, c.autoc2);
    Hw()->mac.orig_link_settings_stored = 0;
    Hw()->phy.multispeed_fiber = 1;
    EXPECT_EQ(tervo_setup_mac_link_ta02(Hw(), c.speed, false), TERVO_SUCCESS);
    EXPECT_EQ(nic->Get(kAutoc) & ~0x1000u, c.expected);
    Release();
  }
}

// Backplane links of KR and KX4: without link after three rounds the 10G
// KR mode is dropped once (smart speed), then brought back.
TEST_F(GenerationsTest, VelmarDownshift) {
  Start("tervo-ta02-backplane", [](emu::TervoBoard& s) { s.link.up = false; });
  OpenOk();
  nic->Set(kAutoc, 0xC0018000);
  Hw()->mac.orig_autoc = 0xC0018000;
  Hw()->mac.orig_link_settings_stored = 1;
  nic->registers().log.clear();
  EXPECT_EQ(tervo_setup_mac_link_velmar(Hw(), TERVO_LINK_SPEED_10GB_FULL, false), TERVO_SUCCESS);
  std::vector<uint32_t> autoc = nic->Writes(kAutoc);
  bool withoutKr = std::any_of(autoc.begin(), autoc.end(), [](uint32_t v) {
    return (v & 0xE000) == 0x8000 && (v & 0x10000) == 0;
  });
  EXPECT_TRUE(withoutKr);
  EXPECT_EQ(nic->Get(kAutoc) & 0x10000, 0x10000u) << "KR is back";
  EXPECT_EQ(Hw()->phy.smart_speed_active, 0);
}

// A multispeed module without link: 10G, then 1G, then the 10G attempt again
// through the recursion, each announced to the module's rate select.
TEST_F(GenerationsTest, MultispeedFiberRepeatsTheTenGigAttempt) {
  Start("tervo-ta02-sfp", [](emu::TervoBoard& s) {
    s.link.up = false;
    s.module.bytes[6] = 0x1;  // 1G SX beside 10G SR
  });
  OpenOk();
  Hw()->phy.media_type = TERVO_MEDIA_FIBER;
  Hw()->phy.multispeed_fiber = 1;
  nic->registers().log.clear();
  (void)tervo_setup_mac_link_multispeed_fiber(
      Hw(), TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL, false);
  std::vector<bool> tenGig;
  for (uint32_t v : nic->Writes(kEsdp))
    if (v & 0x2000) tenGig.push_back((v & 0x20) != 0);
  EXPECT_EQ(tenGig, (std::vector<bool>{true, false, true}));
}

TEST_F(GenerationsTest, SfpInitialisationWordsGoToTheAnalogWindow) {
  Start("tervo-ta02-sfp");
  OpenOk(VEK_ADAPTER_INIT_NVM);
  Hw()->phy.sfp_type = TERVO_SFP_SRLR_CORE0;
  nic->analogWrites.clear();
  EXPECT_EQ(tervo_setup_sfp_modules_ta02(Hw()), TERVO_SUCCESS);
  EXPECT_EQ(nic->analogWrites, (std::vector<uint32_t>{0x0101, 0x0202, 0x0303}));
  EXPECT_EQ(nic->Get(kAutoc) & 0xE000, 0x6000u) << "10G serial afterwards";
  EXPECT_EQ(nic->Held(), "");
}

// The internal PHY's modes through the side band (ta06 by register, ta07
// through the host interface): the link-control and PMD words each mode
// writes; IXFI refuses 2.5G with -8 and writes nothing.
TEST_F(GenerationsTest, InternalPhyModes) {
  constexpr uint32_t kLinkCtrl = TERVO_KRM_LINK_CTRL_1, kFlx = TERVO_KRM_PMD_FLX_MASK;
  struct Case {
    const char* what;
    const char* preset;
    std::function<int32_t(TervoHw*)> run;
    int32_t status;
    uint32_t reg, mask, value;  // the last write of reg, masked
  } cases[] = {
      {"KR 10G+1G", "tervo-ta06-kr",
       [](TervoHw* hw) {
         return tervo_setup_kr_speed_ta06(hw,
                                          TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL);
       },
       TERVO_SUCCESS, kLinkCtrl, 0x20050000, 0x20050000},
      {"KR 1G", "tervo-ta06-kr",
       [](TervoHw* hw) { return tervo_setup_kr_speed_ta06(hw, TERVO_LINK_SPEED_1GB_FULL); },
       TERVO_SUCCESS, kLinkCtrl, 0x20050000, 0x20010000},
      {"IXFI 10G", "tervo-ta06-10gt",
       [](TervoHw* hw) {
         uint32_t speed = TERVO_LINK_SPEED_10GB_FULL;
         return tervo_setup_ixfi_ta06(hw, &speed);
       },
       TERVO_SUCCESS, kLinkCtrl, 0x20000700, 0x400},
      {"IXFI 2.5G refused", "tervo-ta06-10gt",
       [](TervoHw* hw) {
         uint32_t speed = TERVO_LINK_SPEED_2_5GB_FULL;
         return tervo_setup_ixfi_ta06(hw, &speed);
       },
       TERVO_ERR_LINK_SETUP, 0, 0, 0},
      {"SFI 10G", "tervo-ta07-sfp",
       [](TervoHw* hw) {
         uint32_t speed = TERVO_LINK_SPEED_10GB_FULL;
         return tervo_setup_sfi_ta07(hw, &speed);
       },
       TERVO_SUCCESS, kFlx, 0x7E000000, 0x30000000},
      {"SGMII", "tervo-ta07-sgmii",
       [](TervoHw* hw) { return tervo_setup_sgmii(hw, TERVO_LINK_SPEED_1GB_FULL, false); },
       TERVO_SUCCESS, kFlx, 0x78000000, 0x20000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.preset);
    OpenOk();
    nic->sideBandLog.clear();
    int32_t status = c.run(Hw());
    if (c.status == TERVO_ERR_LINK_SETUP) {
      EXPECT_EQ(status, c.status);
      EXPECT_TRUE(nic->sideBandLog.empty());
    } else {
      EXPECT_NE(status, TERVO_ERR_LINK_SETUP);
      uint32_t port = Hw()->bus.lan_id != 0 ? 0x4000 : 0;
      uint32_t last = 0xDEADBEEF;
      for (const auto& w : nic->sideBandLog)
        if (w.first == c.reg + port) last = w.second;
      ASSERT_NE(last, 0xDEADBEEFu) << "register written";
      EXPECT_EQ(last & c.mask, c.value);
    }
    EXPECT_EQ(nic->Held(), "");
    Release();
  }
}

// Every local/partner combination of the symmetric and asymmetric pause
// bits, for a requested full mode and for another.
TEST(FlowControl, NegotiationTruthTable) {
  for (uint32_t requested : {uint32_t{TERVO_FC_FULL}, uint32_t{TERVO_FC_RX_PAUSE}}) {
    for (uint32_t local = 0; local < 4; ++local) {
      for (uint32_t partner = 0; partner < 4; ++partner) {
        SCOPED_TRACE(testing::Message()
                     << "requested " << requested << " local " << local << " partner " << partner);
        TervoHw hw = {};
        hw.fc.requested_mode = requested;
        bool ls = local & 1, la = local & 2, ps = partner & 1, pa = partner & 2;
        // Bits 0x10 and 0x20 stand for symmetric and asymmetric; 0x40 keeps
        // a word from being 0.
        uint32_t l = 0x40 | (ls ? 0x10 : 0) | (la ? 0x20 : 0);
        uint32_t p = 0x40 | (ps ? 0x10 : 0) | (pa ? 0x20 : 0);
        EXPECT_EQ(tervo_negotiate_fc(&hw, l, p, 0x10, 0x20, 0x10, 0x20), TERVO_SUCCESS);
        uint32_t expected = TERVO_FC_NONE;
        if (ls && ps)
          expected = requested == TERVO_FC_FULL ? TERVO_FC_FULL : TERVO_FC_RX_PAUSE;
        else if (ls && la && pa)
          expected = TERVO_FC_RX_PAUSE;
        else if (!ls && la && ps && pa)
          expected = TERVO_FC_TX_PAUSE;
        EXPECT_EQ(hw.fc.current_mode, expected);
      }
    }
  }
  TervoHw hw = {};
  EXPECT_EQ(tervo_negotiate_fc(&hw, 0, 0x10, 0x10, 0x20, 0x10, 0x20), TERVO_ERR_FC_NOT_NEGOTIATED);
}

// Fiber negotiation reads the 1G PCS registers the model's partner fills.
TEST_F(GenerationsTest, FiberFlowControlNegotiation) {
  struct Case {
    bool pause, asmDir;
    int32_t status;
    uint32_t mode;
  } cases[] = {
      {true, false, TERVO_SUCCESS, TERVO_FC_FULL},
      {false, true, TERVO_SUCCESS, TERVO_FC_RX_PAUSE},
      {false, false, TERVO_ERR_FC_NOT_NEGOTIATED, TERVO_FC_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pause << c.asmDir);
    Start("tervo-ta02-sfp", [&](emu::TervoBoard& s) {
      s.link.partnerPause = c.pause;
      s.link.partnerAsmDir = c.asmDir;
    });
    OpenOk();
    nic->Set(0x4218, 0x180);  // local symmetric and asymmetric
    Hw()->fc.requested_mode = TERVO_FC_FULL;
    Hw()->fc.current_mode = TERVO_FC_NONE;
    EXPECT_EQ(tervo_fc_autoneg_fiber(Hw()), c.status);
    EXPECT_EQ(Hw()->fc.current_mode, c.mode);
    nic->Set(0x420C, 0x50000);  // timed out
    EXPECT_EQ(tervo_fc_autoneg_fiber(Hw()), TERVO_ERR_FC_NOT_NEGOTIATED);
    Release();
  }
}

TEST_F(GenerationsTest, Eee) {
  Start("tervo-ta05-copper");
  OpenOk();
  EXPECT_EQ(tervo_setup_eee_Ta05(Hw(), true), TERVO_SUCCESS);
  EXPECT_EQ(nic->phy45->Get(7, 0x3C) & 0xC, 0xC);
  EXPECT_EQ(nic->Get(0x43A0) & 0x30000, 0x30000u);
  EXPECT_EQ(tervo_setup_eee_Ta05(Hw(), false), TERVO_SUCCESS);
  EXPECT_EQ(nic->phy45->Get(7, 0x3C) & 0xC, 0);
  EXPECT_EQ(nic->Get(0x43A0) & 0x30000, 0u);
  EXPECT_EQ(nic->Held(), "");
}

}  // namespace
}  // namespace vektest
