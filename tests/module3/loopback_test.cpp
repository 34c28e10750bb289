// Loopback modes of module-3 adapters: apply, read back and revert per
// adapter kind, the dispatch's refusals, the PHY loopback's settle time and
// the line loopback's refusal while another loopback is on.

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

class LoopbackTest : public TervoTest {
 public:
  uint32_t Mode() {
    uint32_t mode = 0xFF;
    EXPECT_EQ(_VekTervoGetLoopbackMode(handle, &mode), VEK_SUCCESS);
    return mode;
  }
  VekStatus Set(uint32_t mode) {
    LinkSettings settings = Record()->Link;
    settings.LoopbackMode = mode;
    return _VekTervoSetLoopbackMode(handle, &settings);
  }
  uint32_t SideBand(uint32_t reg) { return nic->SideBand(0, reg); }
  uint16_t Phy45(unsigned mmd, uint16_t reg) { return nic->phy45->Get(mmd, reg); }
  // Opened and started: the PHY identified and the media type known.
  void StartWithLink(const char* preset) {
    Start(preset);
    OpenOk();
    ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  }
};

// Each kind: the mode applied, what the hardware then shows, the mode read
// back, and after the revert what is gone again.
TEST_F(LoopbackTest, ApplyReadBackAndRevertPerAdapterKind) {
  struct Case {
    const char* what;
    const char* preset;
    uint32_t mode;
    VekStatus status;
    std::function<bool(LoopbackTest&)> applied;
    uint32_t readBack;
  } cases[] = {
      {"ta02 MAC", "tervo-ta02-sfp", 1, VEK_SUCCESS,
       [](LoopbackTest& t) { return (t.nic->Get(0x4240) & 0x8000) && (t.nic->Get(0x42A0) & 0x1); },
       1},
      {"ta04 MAC", "tervo-ta04-copper", 1, VEK_SUCCESS,
       [](LoopbackTest& t) { return (t.nic->Get(0x4240) & 0x8000) && (t.nic->Get(0x4330) & 1); },
       1},
      {"ta02 transceiver: analog page 4", "tervo-ta02-sfp", 3, VEK_SUCCESS,
       [](LoopbackTest& t) { return (t.nic->analog[134] & 0x2) && (t.nic->analog[0] & 0x1); }, 3},
      {"0x15C4 transceiver: bit 11 of 0x4010", "tervo-ta07-sfp", 3, VEK_SUCCESS,
       [](LoopbackTest& t) {
         return (t.SideBand(0x4010) & 0x800) && (t.SideBand(0x4224) & 0x400000) &&
                (t.SideBand(0x4228) & 0x8) && (t.SideBand(0x420C) & 0x20000700) == 0x400;
       },
       3},
      {"0x15C6 transceiver", "tervo-ta07-sgmii", 3, VEK_SUCCESS,
       [](LoopbackTest& t) { return (t.SideBand(0x4010) & 0x400) && (t.SideBand(0x5900) & 1); }, 3},
      {"ta06 KR transceiver", "tervo-ta06-kr", 3, VEK_SUCCESS,
       [](LoopbackTest& t) {
         return (t.SideBand(0x4E08) & 0x20000) && (t.SideBand(0x420C) & 0x80000000);
       },
       3},
      {"ta02 copper PHY: PCS loopback", "tervo-ta02-copper", 2, VEK_SUCCESS,
       [](LoopbackTest& t) { return (t.Phy45(3, 0) & 0x4000) != 0; }, 2},
      {"ta05 copper PHY: system interface", "tervo-ta05-copper", 2, VEK_SUCCESS,
       [](LoopbackTest& t) { return (t.Phy45(0x1E, 0xC47A) & 0x803) == 0x803; }, 2},
      {"ta05 copper external, applied without a type-7 PHY", "tervo-ta05-copper", 4, VEK_SUCCESS,
       [](LoopbackTest& t) { return (t.Phy45(1, 0xE400) & 0x8000) && t.Phy45(3, 0xC485) == 0x14; },
       4},
      {"ta04 copper external", "tervo-ta04-copper", 4, VEK_SUCCESS,
       [](LoopbackTest& t) { return (t.Phy45(1, 0xE400) & 0x8000) != 0; }, 4},
      {"ta06 10GBASE-T external: recorded, the PHY untouched", "tervo-ta06-10gt", 4, VEK_SUCCESS,
       [](LoopbackTest& t) { return t.Block()->LoopbackMode == 4; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithLink(c.preset);
    ASSERT_EQ(Mode(), 0u);
    EXPECT_EQ(Set(c.mode), c.status);
    EXPECT_TRUE(c.applied(*this));
    EXPECT_EQ(Mode(), c.readBack);
    if (c.readBack != 0) {
      EXPECT_EQ(Set(0), VEK_SUCCESS);
      EXPECT_FALSE(c.applied(*this)) << "reverted";
      EXPECT_EQ(Mode(), 0u);
      EXPECT_EQ(Block()->LoopbackMode, 0u);
    }
    Release();
  }
}

TEST_F(LoopbackTest, MacLoopbackAtForcedOneGigLeavesTheTenGigSelectClear) {
  StartWithLink("tervo-ta02-sfp");
  uint32_t original = Hw()->mac.orig_autoc;
  for (uint32_t forced : {0x20u, 0x80u}) {
    Record()->Link.ForcedSpeedDuplex = forced;
    size_t first = nic->Writes(0x42A0).size();
    EXPECT_EQ(_VekTervoApplyMacLoopbackMode(handle), VEK_SUCCESS);
    ASSERT_GT(nic->Writes(0x42A0).size(), first);
    EXPECT_EQ(nic->Writes(0x42A0)[first] & 0xF001, forced == 0x20 ? 0x1001u : 0x3001u);
  }
  _VekTervoRevertMacLoopbackMode(Record());
  EXPECT_EQ(nic->Get(0x42A0) & 0xE001, original & 0xE000) << "link-mode bits restored";
  EXPECT_EQ(nic->Get(0x4240) & 0x8000, 0u);
}

TEST_F(LoopbackTest, AskingForTheActiveModeWritesOnlyTheMirror) {
  StartWithLink("tervo-ta02-sfp");
  ASSERT_EQ(Set(1), VEK_SUCCESS);
  Block()->LoopbackMode = 0;
  size_t writes = nic->WriteSequence().size();
  EXPECT_EQ(Set(1), VEK_SUCCESS);
  EXPECT_EQ(nic->WriteSequence().size(), writes);
  EXPECT_EQ(Block()->LoopbackMode, 1u);
}

TEST_F(LoopbackTest, RefusalsAndTheirModes) {
  StartWithLink("tervo-ta06-kr");
  EXPECT_EQ(_VekTervoApplyLoopbackMode(handle, 5), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(_VekTervoApplyPhyLoopbackMode(Record()), VEK_NOT_IMPLEMENTED) << "no PHY loopback";
  Block()->LoopbackMode = 2;
  EXPECT_EQ(_VekTervoRevertPhyLoopbackMode(Record()), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(Block()->LoopbackMode, 2u) << "the recorded mode stays";
  Block()->LoopbackMode = 0;
  // A fixed-link board reads back only the MAC loopback.
  Release();
  StartWithLink("tervo-ta02-fixed");
  nic->analog[134] = 0x2;
  EXPECT_EQ(Mode(), 0u);
  nic->Set(0x4240, 0x8000);
  EXPECT_EQ(Mode(), 1u);
  nic->Set(0x4240, 0);
}

TEST_F(LoopbackTest, TnxPhyLoopbackSettlesFourSeconds) {
  StartWithLink("tervo-ta02-copper");
  uint64_t start = NowUs();
  EXPECT_EQ(_VekTervoApplyPhyLoopbackMode(Record()), VEK_SUCCESS);
  EXPECT_GE(NowUs() - start, 4000000u);
  EXPECT_EQ(Block()->LoopbackMode, 2u);
  // Line loopback on this PHY is its own bit and goes on regardless.
  EXPECT_EQ(VekSetLineLoopback(handle, 1), VEK_SUCCESS);
  EXPECT_NE(Phy45(4, 0) & 0x4000, 0);
  EXPECT_EQ(VekSetLineLoopback(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(Phy45(4, 0) & 0x4000, 0);
  EXPECT_EQ(_VekTervoRevertPhyLoopbackMode(Record()), VEK_SUCCESS);
  EXPECT_EQ(Phy45(3, 0) & 0x4000, 0);
}

TEST_F(LoopbackTest, LineLoopbackRefusedWhileAnotherLoopbackIsOn) {
  StartWithLink("tervo-ta02-sfp");
  EXPECT_EQ(VekSetLineLoopback(handle, 1), VEK_SUCCESS);
  EXPECT_NE(nic->Get(0x42B8) & 0x800, 0u);
  EXPECT_EQ(VekSetLineLoopback(handle, 0), VEK_SUCCESS);
  ASSERT_EQ(Set(1), VEK_SUCCESS);
  EXPECT_EQ(VekSetLineLoopback(handle, 1), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(nic->Get(0x42B8) & 0x800, 0u);
}

TEST_F(LoopbackTest, Ta02FiberExternalAnalogSettings) {
  StartWithLink("tervo-ta02-sfp");
  // The 10 Gb serial path with an SR module: the analog settings apply.
  nic->Set(0x42A8, (nic->Get(0x42A8) & ~0x30000u) | 0x20000);
  EXPECT_EQ(Set(4), VEK_SUCCESS);
  EXPECT_EQ(nic->analog[3], 0x40) << "page 7 register 3";
  EXPECT_EQ(nic->analog[41], 0x18) << "page 13 register 41";
  EXPECT_EQ(Mode(), 4u);
  EXPECT_EQ(Set(0), VEK_SUCCESS);
  EXPECT_EQ(nic->analog[3], 0xC0);
  EXPECT_EQ(nic->analog[121], 0x34);
  EXPECT_EQ(Mode(), 0u);
}

}  // namespace
}  // namespace vektest
