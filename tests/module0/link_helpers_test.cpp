// The link helpers of the hardware code as tables: the advertisement, the
// forced speed and duplex bits, master/slave, the transmit configuration
// word per flow-control mode, the flow-control default from the NVM, the
// cable-length estimates and the downshift check.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kCtrl = 0x0000;
constexpr uint32_t kTxcw = 0x0178;

class LinkHelpersTest : public GeldaTest {
 public:
  void SetUp() override {
    GeldaTest::SetUp();
    ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
    device = Device();
    // The family's PHY parameters: address 1, mask 0x2F, the m88 accessors.
    ASSERT_EQ(gelda_init_phy_params(Hw()), GELDA_SUCCESS);
    device->mdic.log.clear();
  }
  size_t PhyWrites(unsigned reg) const {
    size_t n = 0;
    for (const auto& t : device->mdic.log) n += t.op == emu::MdioOp::kWrite22 && t.reg == reg;
    return n;
  }
  std::shared_ptr<emu::GeldaDevice> device;
};

TEST_F(LinkHelpersTest, TheAdvertisementFollowsTheMaskAndTheFlowControlMode) {
  struct Case {
    uint16_t mask, advertised;
    uint32_t fc;
    int result;
    uint16_t reg4;  // abilities and pause bits written (bits 5-8, 10-11)
    int reg9;       // -1: register 9 not written
    uint16_t advertisedAfter;
  } cases[] = {
      {0x0F, 0x2F, 0, GELDA_SUCCESS, 0x01E0, -1, 0x0F},
      {0x2F, 0x2F, 3, GELDA_SUCCESS, 0x0DE0, 0x0200, 0x2F},
      {0x2F, 0x08, 1, GELDA_SUCCESS, 0x0D00, 0x0000, 0x08},
      {0x2F, 0x20, 2, GELDA_SUCCESS, 0x0800, 0x0200, 0x20},
      // 1000 half is never advertised.
      {0x3F, 0x10, 0, GELDA_SUCCESS, 0x0000, 0x0000, 0x10},
      // A mode out of range writes nothing.
      {0x2F, 0x2F, 255, GELDA_ERR_CONFIG, 0xFFFF, -1, 0x2F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << c.mask << " advertise 0x"
                                    << c.advertised << " fc " << std::dec << c.fc);
    device->phy->Store(4, 0xF21F);  // every other bit set
    device->phy->Store(9, 0x0300);
    device->mdic.log.clear();
    Hw()->autoneg_mask = c.mask;
    Hw()->autoneg_advertised = c.advertised;
    Hw()->fc_current_mode = c.fc;
    EXPECT_EQ(gelda_phy_setup_autoneg(Hw()), c.result);
    EXPECT_EQ(Hw()->autoneg_advertised, c.advertisedAfter);
    if (c.result == GELDA_SUCCESS) {
      EXPECT_EQ(device->phy->Stored(4), (0xF21F & 0xF21F & ~0x0C00) | c.reg4);
      EXPECT_EQ(PhyWrites(9), c.reg9 < 0 ? 0u : 1u);
      if (c.reg9 >= 0) {
        EXPECT_EQ(device->phy->Stored(9), c.reg9);
      }
    } else {
      EXPECT_EQ(PhyWrites(4) + PhyWrites(9), 0u);
    }
  }
  // An advertisement the mask leaves empty takes the whole mask.
  Hw()->autoneg_mask = 0x2F;
  Hw()->autoneg_advertised = 0x10;
  Hw()->fc_current_mode = 0;
  EXPECT_EQ(gelda_copper_link_autoneg(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->autoneg_advertised, 0x2F);
  EXPECT_EQ(device->phy->Stored(0) & 0x1000, 0x1000);
}

TEST_F(LinkHelpersTest, ForcedSpeedAndDuplexBits) {
  struct Case {
    uint8_t forced;
    uint32_t ctrlSet, ctrlClear;
    uint16_t phySet, phyClear;
  } cases[] = {
      {0x02, (1u << 0) | (1u << 11) | (1u << 12), (1u << 5) | (1u << 8) | (1u << 9), 1u << 8,
       (1u << 6) | (1u << 12) | (1u << 13)},
      {0x01, (1u << 11) | (1u << 12), (1u << 0) | (1u << 5) | (1u << 8) | (1u << 9), 0,
       (1u << 6) | (1u << 8) | (1u << 12) | (1u << 13)},
      {0x08, (1u << 0) | (1u << 8) | (1u << 11) | (1u << 12), (1u << 5) | (1u << 9),
       (1u << 8) | (1u << 13), (1u << 6) | (1u << 12)},
      {0x04, (1u << 8) | (1u << 11) | (1u << 12), (1u << 0) | (1u << 5) | (1u << 9), 1u << 13,
       (1u << 6) | (1u << 8) | (1u << 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.forced));
    device->Poke(kCtrl, (1u << 5) | (1u << 8) | (1u << 9) | (1u << 0));
    Hw()->forced_speed_duplex = c.forced;
    Hw()->fc_current_mode = 3;
    uint16_t control = 0x3140;  // negotiation on, 100 and 1000 bits, full duplex
    gelda_phy_force_speed_duplex_setup(Hw(), &control);
    uint32_t ctrl = device->Peek(kCtrl);
    EXPECT_EQ(ctrl & c.ctrlSet, c.ctrlSet);
    EXPECT_EQ(ctrl & c.ctrlClear, 0u);
    EXPECT_EQ(control & c.phySet, c.phySet);
    EXPECT_EQ(control & c.phyClear, 0);
    EXPECT_EQ(Hw()->fc_current_mode, 0u);
  }
}

TEST_F(LinkHelpersTest, MasterSlaveIsAppliedAndTheOldSettingKept) {
  struct Case {
    uint16_t before;
    uint32_t msType;
    uint32_t saved;
    uint16_t after;
  } cases[] = {
      {0x1800, 0, 1, 0x1800}, {0x1000, 0, 2, 0x1000}, {0x0800, 0, 3, 0x0800},
      {0x0000, 1, 3, 0x1800}, {0x0200, 2, 3, 0x1200}, {0x1A00, 3, 1, 0x0A00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.before << " type " << c.msType);
    device->phy->Store(9, c.before);
    device->mdic.log.clear();
    Hw()->ms_type = c.msType;
    EXPECT_EQ(gelda_set_master_slave_mode(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Hw()->ms_type_saved, c.saved);
    EXPECT_EQ(device->phy->Stored(9), c.after);
    EXPECT_EQ(PhyWrites(9), 1u);  // written in every case
  }
}

TEST_F(LinkHelpersTest, TheTransmitConfigurationWordPerFlowControlMode) {
  struct Case {
    uint32_t mode;
    int result;
    uint32_t word;
  } cases[] = {{0, GELDA_SUCCESS, 0x80000020},    {1, GELDA_SUCCESS, 0x800001A0},
               {2, GELDA_SUCCESS, 0x80000120},    {3, GELDA_SUCCESS, 0x800001A0},
               {4, GELDA_ERR_CONFIG, 0x5A5A5A5A}, {255, GELDA_ERR_CONFIG, 0x5A5A5A5A}};
  for (const Case& c : cases) {
    device->Poke(kTxcw, 0x5A5A5A5A);
    Hw()->fc_current_mode = c.mode;
    Hw()->tx_config_word = 0x5A5A5A5A;
    EXPECT_EQ(gelda_commit_fc_settings_generic(Hw()), c.result) << c.mode;
    EXPECT_EQ(device->Peek(kTxcw), c.word) << c.mode;
    EXPECT_EQ(Hw()->tx_config_word, c.word) << c.mode;
  }
}

TEST_F(LinkHelpersTest, TheFlowControlDefaultComesFromNvmWord15) {
  _VekGeldaInitNvmParams(Adapter());
  struct Case {
    uint16_t word;
    uint32_t mode;
  } cases[] = {{0x0000, 0}, {0x2000, 2}, {0x1000, 3}, {0x3000, 3}, {0xCFFF, 0}, {0xEFFF, 2}};
  for (const Case& c : cases) {
    device->nvm.words[0x0F] = c.word;
    Hw()->fc_requested_mode = GELDA_FC_DEFAULT;
    EXPECT_EQ(gelda_set_default_fc_generic(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Hw()->fc_requested_mode, c.mode) << c.word;
  }
  // An unreadable NVM: full flow control, requested and in use, and the
  // NVM's error from the link set-up.
  device->eecdGrant.neverGrant = true;
  Hw()->fc_requested_mode = GELDA_FC_DEFAULT;
  Hw()->fc_current_mode = 0;
  EXPECT_EQ(gelda_setup_link(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(Hw()->fc_requested_mode, 3u);
  EXPECT_EQ(Hw()->fc_current_mode, 3u);
}

TEST_F(LinkHelpersTest, TheCableLengthFromThePhyStatusIndex) {
  struct Case {
    unsigned index;
    int result;
    uint16_t min, max, length;
  } cases[] = {
      {0, GELDA_SUCCESS, 0, 50, 25},     {1, GELDA_SUCCESS, 50, 80, 65},
      {2, GELDA_SUCCESS, 80, 110, 95},   {3, GELDA_SUCCESS, 110, 140, 125},
      {4, GELDA_SUCCESS, 140, 140, 140}, {5, GELDA_SUCCESS, 140, 255, 197},
      {6, GELDA_ERR_PHY, 7, 7, 7},       {7, GELDA_ERR_PHY, 7, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    device->phyCableIndex = c.index;
    Hw()->cable_length_min = Hw()->cable_length_max = Hw()->cable_length = 7;
    EXPECT_EQ(gelda_get_cable_length_m88(Hw()), c.result);
    EXPECT_EQ(Hw()->cable_length_min, c.min);
    EXPECT_EQ(Hw()->cable_length_max, c.max);
    EXPECT_EQ(Hw()->cable_length, c.length);
  }
}

TEST_F(LinkHelpersTest, TheAgcEstimateIsTheMeanOfTheTwoMiddleReadings) {
  // A PHY whose four AGC registers (page through register 31, register 17)
  // give the codes set here.
  std::map<uint16_t, uint16_t> agc;
  device->phy->readHook = [&agc](emu::Clause22Phy& p, unsigned, unsigned reg, uint16_t* value) {
    if (reg != 17) return false;
    *value = static_cast<uint16_t>(agc[p.Stored(31)] << 9);
    return true;
  };
  Hw()->phy_ops.read_reg = gelda_read_phy_reg_ga35;
  const uint16_t registers[4] = {0x11B1, 0x12B1, 0x14B1, 0x18B1};
  // The length table of the AGC codes.
  const uint16_t kTable[113] = {
      0,   0,  0,   0,   0,   0,   0,   0,   3,   5,   8,   11,  13,  16,  18,  21,  0,   0,   0,
      3,   6,  10,  13,  16,  19,  23,  26,  29,  32,  35,  38,  41,  6,   10,  14,  18,  22,  26,
      30,  33, 37,  41,  44,  48,  51,  54,  58,  61,  21,  26,  31,  35,  40,  44,  49,  53,  57,
      61,  65, 68,  72,  75,  79,  82,  40,  45,  51,  56,  61,  66,  70,  75,  79,  83,  87,  91,
      94,  98, 101, 104, 60,  66,  72,  77,  82,  87,  92,  96,  100, 104, 108, 111, 114, 117, 119,
      121, 83, 89,  95,  100, 105, 109, 113, 116, 119, 122, 124, 104, 109, 114, 118, 121, 124};
  auto codeFor = [&kTable](uint16_t length) {
    for (uint16_t code = 1; code <= 112; ++code) {
      if (kTable[code] == length) return code;
    }
    return uint16_t(0);
  };
  struct Estimate {
    std::vector<uint16_t> lengths;  // 0: a code of 0; 999: a code above 112
    int result;
    uint16_t min, max, length;
  } estimates[] = {
      // No code gives 20: 21 stands in, and (21 + 30) / 2 is 25 all the same.
      {{10, 21, 30, 40}, GELDA_SUCCESS, 10, 40, 25},
      {{40, 10, 30, 21}, GELDA_SUCCESS, 10, 40, 25},
      {{26, 26, 26, 26}, GELDA_SUCCESS, 11, 41, 26},
      {{13, 13, 13, 13}, GELDA_SUCCESS, 0, 28, 14},  // no minimum below 0
      {{10, 0, 30, 40}, GELDA_ERR_PHY, 7, 7, 7},
      {{10, 999, 30, 40}, GELDA_ERR_PHY, 7, 7, 7},
  };
  for (const Estimate& e : estimates) {
    SCOPED_TRACE(testing::Message() << e.lengths[0] << "," << e.lengths[1] << "," << e.lengths[2]
                                    << "," << e.lengths[3]);
    for (int i = 0; i < 4; ++i) {
      uint16_t length = e.lengths[i];
      uint16_t code = length == 0 ? 0 : length == 999 ? 113 : codeFor(length);
      ASSERT_TRUE(length == 0 || length == 999 || code != 0) << length;
      agc[registers[i]] = code;
    }
    Hw()->cable_length_min = Hw()->cable_length_max = Hw()->cable_length = 7;
    EXPECT_EQ(gelda_get_cable_length_ga35_2(Hw()), e.result);
    EXPECT_EQ(Hw()->cable_length_min, e.min);
    EXPECT_EQ(Hw()->cable_length_max, e.max);
    EXPECT_EQ(Hw()->cable_length, e.length);
  }
}

TEST_F(LinkHelpersTest, DownshiftIsReadWhereThePhyTypeHasIt) {
  device->phyDownshift = true;
  device->phy->Store(19, 0x8000);
  struct Case {
    uint32_t type;
    bool reads;
  } cases[] = {{2, true}, {5, true}, {8, true},  {9, true},   {15, true}, {3, true},
               {4, true}, {6, true}, {7, false}, {10, false}, {16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Hw()->phy_type = c.type;
    Hw()->speed_downgraded = !c.reads;
    device->mdic.log.clear();
    EXPECT_EQ(gelda_check_downshift(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Hw()->speed_downgraded, c.reads);
    EXPECT_EQ(device->mdic.log.size(), c.reads ? 1u : 0u);
  }
}

}  // namespace
}  // namespace geldatest
