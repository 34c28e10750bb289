// The ta01 generation's hardware code on the emulated first-generation
// boards: media and physical-layer tables, the reset and its revision-0
// form, start and the completion time-out, link capabilities, set-up and
// checks, flow control, the analog window, pools, VLAN filters, packet
// buffers and the SFP cage read through the nl PHY.

#include <vector>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kAutoc = 0x042A0;

// Open builds a new platform and replaces nic and the handle, so pointers taken from either before
// it go stale. Tests that open twice call Release first because it checks the release status,
// which the fixture's Stop ignores.
class Ta01Test : public TervoTest {
 public:
  void Open(const std::string& preset, const BoardTweak& tweak = {}) {
    Start(preset, tweak);
    OpenOk();
  }
  // Writes of the master disable alone to the device control register.
  size_t MasterDisables() const {
    // A write that combines the disable bit with others is not counted. The count covers the whole
    // log, so clear the log first to measure one operation.
    size_t n = 0;
    for (uint32_t v : nic->Writes(0x0)) n += v == TERVO_CTRL_GIO_DIS ? 1 : 0;
    return n;
  }
};

TEST_F(Ta01Test, MediaTypeByPhyAndDevice) {
  Open("tervo-ta01");
  struct Case {
    uint16_t device;
    uint32_t phy;
    uint32_t media;
  } cases[] = {
      {TERVO_DEV_TA01_10C6, TERVO_PHY_TNX, TERVO_MEDIA_COPPER},
      {TERVO_DEV_TA01_10C6, TERVO_PHY_COPPER_OTHER, 5},
      {TERVO_DEV_TA01_10B6, TERVO_PHY_NONE, 6},
      {TERVO_DEV_TA01_1508, TERVO_PHY_NONE, 6},
      {TERVO_DEV_TA01_10C7, TERVO_PHY_NONE, 1},
      {TERVO_DEV_TA01_10DB, TERVO_PHY_NL, 1},
      {TERVO_DEV_TA01_10F4, TERVO_PHY_NONE, 1},
      {TERVO_DEV_TA01_10C8, TERVO_PHY_NONE, 5},
      {TERVO_DEV_TA01_150B, TERVO_PHY_NONE, 5},
      {TERVO_DEV_TA01_10DD, TERVO_PHY_NONE, 7},
      {TERVO_DEV_TA01_10EC, TERVO_PHY_NONE, 7},
      {TERVO_DEV_TA02_10FB, TERVO_PHY_NONE, 0},
  };
  // The rows overwrite fields of the live hardware structure, so it is copied back whole before
  // the fixture's tear-down releases the adapter.
  TervoHw saved = *Hw();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.device << " phy " << c.phy);
    Hw()->device_id = c.device;
    Hw()->phy.type = c.phy;
    EXPECT_EQ(tervo_get_media_type_ta01(Hw()), c.media);
  }
  *Hw() = saved;
}

TEST_F(Ta01Test, PhysicalLayerFromAutocAndDevice) {
  Open("tervo-ta01");
  struct Case {
    uint16_t device;
    // Bits 13 to 15 select the link mode and other bits refine it: 0x2100 and 0x2080 are mode 1
    // with bit 8 or bit 7 and give 0x100 and 0x80, while 0x2000 with neither gives 0. In the last
    // three rows the device id overrides the mode: 0x2100 gives 0x40 on 10C6.
    uint32_t autoc;
    uint64_t layer;
  } cases[] = {
      {TERVO_DEV_TA01_10B6, 0x0000, 0x400},     {TERVO_DEV_TA01_10B6, 0x0200, 0x200},
      {TERVO_DEV_TA01_10B6, 0x4200, 0x200},     {TERVO_DEV_TA01_10B6, 0x2100, 0x100},
      {TERVO_DEV_TA01_10B6, 0x2080, 0x80},      {TERVO_DEV_TA01_10B6, 0x2000, 0},
      {TERVO_DEV_TA01_10B6, 0x40008000, 0x200}, {TERVO_DEV_TA01_10B6, 0x8000C000, 0x80},
      {TERVO_DEV_TA01_10B6, 0xC000C000, 0x280}, {TERVO_DEV_TA01_10B6, 0x6000, 0},
      {TERVO_DEV_TA01_10C6, 0x2100, 0x40},      {TERVO_DEV_TA01_10F1, 0x0000, 0x8},
      {TERVO_DEV_TA01_10F4, 0x0000, 0x10},
  };
  uint16_t device = Hw()->device_id;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.device << " autoc " << c.autoc);
    Hw()->device_id = c.device;
    nic->Set(kAutoc, c.autoc);
    EXPECT_EQ(tervo_get_supported_physical_layer_ta01(Hw()), c.layer);
  }
  Hw()->device_id = device;
}

TEST_F(Ta01Test, PhysicalLayerOfCopperAndNlBoards) {
  Open("tervo-ta01-copper");
  nic->phy45->Set(1, 11, 0x24);  // 10GBASE-T and 1000BASE-T
  EXPECT_EQ(tervo_get_supported_physical_layer_ta01(Hw()), 0x3u);
  Release();
  // The nl PHY: the module's SFP type decides (an SR module).
  Open("tervo-ta01-nl");
  EXPECT_EQ(Hw()->phy.type, static_cast<uint32_t>(TERVO_PHY_NL));
  EXPECT_EQ(Hw()->phy.sfp_type, static_cast<uint32_t>(TERVO_SFP_SR));
  EXPECT_EQ(tervo_get_supported_physical_layer_ta01(Hw()), 0x40u);
}

TEST_F(Ta01Test, ResetPowersTheAnalogPartUpAndKeepsAutoc) {
  Open("tervo-ta01");
  // The first reset keeps AUTOC; a run-time change does not survive the next.
  Hw()->mac.orig_link_settings_stored = 0;
  // With the stored flag cleared above, the next reset takes the register's present value as the
  // original one. Later resets must therefore bring back 0x4000 and lose the 0x2000 written
  // further down.
  nic->Set(kAutoc, 0x4000);
  ASSERT_EQ(tervo_reset_hw(Hw()), 0);
  uint32_t saved = Hw()->mac.orig_autoc;
  EXPECT_EQ(saved, 0x4000u);
  nic->Set(kAutoc, 0x2000);
  nic->ta01Analog[0x24] = 0x13;
  nic->ta01Analog[0x0B] = 0xF5;
  nic->ta01Analog[0x0C] = 0x3A;
  nic->ta01Analog[0x0D] = 0x0F;
  nic->Set(0x110B0, 0xFFFFFFFF);
  uint64_t resets = nic->resets;
  EXPECT_EQ(tervo_reset_hw(Hw()), 0);
  EXPECT_EQ(nic->ta01Analog[0x24], 0x03);
  EXPECT_EQ(nic->ta01Analog[0x0B], 0x05);
  EXPECT_EQ(nic->ta01Analog[0x0C], 0x0A);
  EXPECT_EQ(nic->ta01Analog[0x0D], 0x0F);
  EXPECT_EQ(nic->Get(0x110B0) & 0x240240, 0u);
  EXPECT_EQ(nic->Get(kAutoc), saved) << "the first reset's AUTOC comes back";
  EXPECT_EQ(nic->resets, resets + 1);
  // Powered up already: the analog registers are left alone.
  nic->ta01Analog[0x0B] = 0xF5;
  // Register 0x24 is still 0x03 from the reset before, so the power-up step is skipped. If it ran
  // again, 0x0B would read 0x05.
  EXPECT_EQ(tervo_reset_hw(Hw()), 0);
  EXPECT_EQ(nic->ta01Analog[0x0B], 0xF5);
}

TEST_F(Ta01Test, ResetTwiceWithTxPendingAndFailureStillFinishes) {
  Open("tervo-ta01");
  uint64_t resets = nic->resets;
  // Bit 0 asks for a second reset within the same call. The sequence has to clear it, or later
  // resets would be doubled too.
  Hw()->mac.tx_pending = 0x1;
  EXPECT_EQ(tervo_reset_hw(Hw()), 0);
  EXPECT_EQ(nic->resets, resets + 2);
  EXPECT_EQ(Hw()->mac.tx_pending & 0x1, 0);
  Release();

  Open("tervo-ta01", [](emu::TervoBoard& s) { s.faults.resetStuck = true; });
  // Set by hand so that finding these bits clear proves that steps after the failed reset ran. The
  // failure is still the value returned at the end.
  nic->Set(0x110B0, 0x240240);
  EXPECT_EQ(tervo_reset_hw(Hw()), TERVO_ERR_RESET_FAILED);
  EXPECT_EQ(nic->Get(0x110B0) & 0x240240, 0u) << "the sequence went on";
}

TEST_F(Ta01Test, RevisionZeroResetDisablesTheMasterTenTimes) {
  Open("tervo-ta01", [](emu::TervoBoard& s) { s.revision = 0; });
  ASSERT_EQ(reinterpret_cast<void*>(Hw()->mac.ops.reset_hw),
            reinterpret_cast<void*>(tervo_reset_hw_rev_0_ta01));
  nic->registers().log.clear();
  uint64_t resets = nic->resets;
  EXPECT_EQ(tervo_reset_hw(Hw()), 0);
  EXPECT_EQ(MasterDisables(), 1u + 10u) << "the stop's and ten rounds";
  EXPECT_EQ(nic->resets, resets + 10);
  Release();
  Open("tervo-ta01");
  EXPECT_EQ(reinterpret_cast<void*>(Hw()->mac.ops.reset_hw),
            reinterpret_cast<void*>(tervo_reset_hw_ta01));
}

TEST_F(Ta01Test, CompletionTimeoutSetUp) {
  Open("tervo-ta01");
  struct Case {
    const char* what;
    // Bits 12 to 15 hold the time-out, and bit 16 ends up clear in each row. With no time-out set,
    // bit 18 picks the way: clear, 0x1000 goes into the register; set, the low four bits of
    // configuration word 0xC8 become 5. The third row already has a 3 in the field, which is kept.
    uint32_t before;
    uint32_t after;
    bool configWritten;
  } cases[] = {
      {"no time-out: the register's", 0x00010000, 0x00001000, false},
      {"no time-out, through configuration space", 0x00050000, 0x00040000, true},
      {"time-out set: only bit 16", 0x00013000, 0x00003000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nic->Set(0x11000, c.before);
    // Written anew for each row so that the 5 from the second row does not show up in the third.
    tervo_write_pci_cfg_word(Hw(), 0xC8, 0x0020);
    tervo_set_pcie_completion_timeout(Hw());
    EXPECT_EQ(nic->Get(0x11000), c.after);
    EXPECT_EQ(tervo_read_pci_cfg_word(Hw(), 0xC8) & 0xF, c.configWritten ? 0x5 : 0x0);
  }
}

TEST_F(Ta01Test, StartClearsTheDcaBitsOfSixteenQueues) {
  Open("tervo-ta01");
  // One queue more than the sixteen is filled, to show where the library's loop ends.
  for (uint32_t i = 0; i < 17; ++i) {
    nic->Set(0x07200 + 4 * i, 0xFFFFFFFF);
    nic->Set(0x02200 + 4 * i, 0xFFFFFFFF);
  }
  EXPECT_EQ(tervo_start_hw_ta01(Hw()), 0);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(nic->Get(0x07200 + 4 * i), ~0x800u);
    EXPECT_EQ(nic->Get(0x02200 + 4 * i), ~0xA000u);
  }
  EXPECT_EQ(nic->Get(0x07200 + 4 * 16), 0xFFFFFFFFu) << "queue 16 is not one of them";
  tervo_enable_relaxed_ordering_ta01(Hw());
  EXPECT_EQ(nic->Get(0x07200), 0xFFFFFFFFu);
}

TEST_F(Ta01Test, LinkCapabilitiesAndSetUp) {
  Open("tervo-ta01");
  struct Case {
    // The mode again sits in bits 13 to 15. In modes 4 and 6 bit 31 stands for 10 Gb/s and bit 30
    // for 1 Gb/s, so 0xC0008000 offers both and 0x4000C000 only the slower. Mode 3 (0x6000) is
    // refused.
    uint32_t autoc;
    int32_t result;
    uint32_t speed;
    bool autoneg;
  } cases[] = {
      {0x0000, 0, TERVO_LINK_SPEED_1GB_FULL, false},
      {0x2000, 0, TERVO_LINK_SPEED_10GB_FULL, false},
      {0x4000, 0, TERVO_LINK_SPEED_1GB_FULL, true},
      {0xC0008000, 0, TERVO_LINK_SPEED_10GB_FULL | TERVO_LINK_SPEED_1GB_FULL, true},
      {0x4000C000, 0, TERVO_LINK_SPEED_1GB_FULL, true},
      {0x6000, TERVO_ERR_LINK_SETUP, 0, false},
  };
  Hw()->mac.orig_link_settings_stored = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.autoc);
    Hw()->mac.orig_autoc = c.autoc;
    uint32_t speed = 0;
    bool autoneg = false;
    EXPECT_EQ(tervo_get_link_capabilities_ta01(Hw(), &speed, &autoneg), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(speed, c.speed);
    EXPECT_EQ(autoneg, c.autoneg);
  }
  // Set-up in an autonegotiation mode rewrites the advertised speeds.
  Hw()->mac.orig_autoc = 0xC0008000;
  nic->Set(kAutoc, 0xC0008000);
  EXPECT_EQ(tervo_setup_mac_link_ta01(Hw(), TERVO_LINK_SPEED_10GB_FULL, false), 0);
  // Asking for 10 Gb/s alone drops bit 30 and keeps bit 31. A speed outside the capabilities, as
  // in the next call, is an error.
  EXPECT_EQ(nic->Get(kAutoc), 0x80008000u);
  EXPECT_EQ(tervo_setup_mac_link_ta01(Hw(), TERVO_LINK_SPEED_100_FULL, false),
            TERVO_ERR_LINK_SETUP);
}

TEST_F(Ta01Test, LinkChecks) {
  struct Case {
    const char* preset;
    bool up;
    uint32_t speed;
    bool expectUp;
    uint32_t expectSpeed;  // 0xDEAD: untouched
  } cases[] = {
      {"tervo-ta01", true, 0x80, true, TERVO_LINK_SPEED_10GB_FULL},
      {"tervo-ta01", true, 0x20, true, TERVO_LINK_SPEED_1GB_FULL},
      {"tervo-ta01-nl", true, 0x80, true, TERVO_LINK_SPEED_10GB_FULL},
      {"tervo-ta01-nl", false, 0x80, false, 0xDEAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " up " << c.up << " speed " << c.speed);
    Open(c.preset, [&c](emu::TervoBoard& s) {
      s.link.up = c.up;
      s.link.speed = c.speed;
    });
    uint32_t speed = 0xDEAD;
    // Starts as the opposite of the expected answer, so a check that does not write it fails. A
    // link that is down is an answer, not an error: the call still returns 0.
    bool up = !c.expectUp;
    EXPECT_EQ(tervo_check_mac_link_ta01(Hw(), &speed, &up, false), 0);
    EXPECT_EQ(up, c.expectUp);
    EXPECT_EQ(speed, c.expectSpeed);
    Release();
  }
}

TEST_F(Ta01Test, Device150BNeedsThePhyToConfirmTheLink) {
  Open("tervo-ta01-copper");
  Hw()->device_id = TERVO_DEV_TA01_150B;
  uint64_t before = NowUs();
  uint32_t speed = 0;
  bool up = true;
  EXPECT_EQ(tervo_check_mac_link_ta01(Hw(), &speed, &up, false), 0);
  EXPECT_FALSE(up) << "the PHY never confirmed";
  // Fifty reads have 49 gaps between them, and 49 x 100 ms = 4,900,000 us of virtual time.
  EXPECT_GE(NowUs() - before, 4900000u) << "50 reads 100 ms apart";
  // Register 1 of the PHY's device 7 is the autonegotiation status; 0x24 sets link up (bit 2) and
  // negotiation complete (bit 5). The flag is still false from the first call, so the true below
  // comes from the second.
  nic->phy45->Set(7, 1, 0x24);
  EXPECT_EQ(tervo_check_mac_link_ta01(Hw(), &speed, &up, false), 0);
  EXPECT_TRUE(up);
  Hw()->device_id = TERVO_DEV_TA01_10C8;
}

TEST_F(Ta01Test, FlowControlEnable) {
  Open("tervo-ta01", [](emu::TervoBoard& s) { s.link.speed = 0x20; });
  TervoFcInfo& fc = Hw()->fc;
  fc.pause_time = 0;
  EXPECT_EQ(tervo_fc_enable_ta01(Hw()), TERVO_ERR_INVALID_LINK_SETTINGS);
  fc.pause_time = 0x680;
  fc.current_mode = TERVO_FC_TX_PAUSE;
  fc.high_water[0] = 10;
  fc.low_water[0] = 10;
  EXPECT_EQ(tervo_fc_enable_ta01(Hw()), TERVO_ERR_INVALID_LINK_SETTINGS);
  fc.low_water[0] = 8;
  // Full flow control on a 1 Gb/s link: transmit pause only.
  fc.requested_mode = TERVO_FC_FULL;
  fc.disable_fc_autoneg = 1;
  EXPECT_EQ(tervo_fc_enable_ta01(Hw()), 0);
  EXPECT_EQ(fc.requested_mode, static_cast<uint32_t>(TERVO_FC_TX_PAUSE));
  EXPECT_EQ(fc.current_mode, static_cast<uint32_t>(TERVO_FC_TX_PAUSE));
  EXPECT_EQ(nic->Get(0x05080) & 0xA000, 0x2000u) << "no receive pause, pause frames dropped";
  EXPECT_EQ(nic->Get(0x03D00) & 0x18, 0x8u);
  // The marks are given in KB and written in bytes, with bit 31 as the enable: 8 << 10 = 0x2000
  // and 10 << 10 = 0x2800.
  EXPECT_EQ(nic->Get(0x03220), (8u << 10) | 0x80000000);
  EXPECT_EQ(nic->Get(0x03260), (10u << 10) | 0x80000000);
  EXPECT_EQ(nic->Get(0x03228), 0u);
  // The pause time fills both halves of the register, and the refresh value is half of it, 0x680 /
  // 2 = 0x340, so a pause is renewed before it runs out.
  EXPECT_EQ(nic->Get(0x0320C), 0x06800680u);
  EXPECT_EQ(nic->Get(0x032A0), 0x340u);
}

TEST_F(Ta01Test, PoolsVlansAndPacketBuffers) {
  Open("tervo-ta01");
  // Four bits of the index are stored, at bits 18 to 21, so 0x15 is cut to 5.
  EXPECT_EQ(tervo_set_tornu_ta01(Hw(), 3, 0x15), 0);
  EXPECT_EQ(nic->Get(0x05404 + 8 * 3) & (0xFu << 18), 0x5u << 18);
  EXPECT_EQ(tervo_clear_tornu_ta01(Hw(), 3, 0), 0);
  EXPECT_EQ(nic->Get(0x05404 + 8 * 3) & (0xFu << 18), 0u);
  EXPECT_EQ(tervo_set_tornu_ta01(Hw(), 16, 1), TERVO_ERR_INVALID_ARGUMENT);

  // 4095 / 32 = 127 remainder 31 gives word 127, bit 31 of the filter table. The index table has
  // blocks of 128 words with four bits a VLAN: (4095 / 8) mod 4 = 3 picks the block and 4 x (4095
  // mod 8) = 28 the shift, so 0xF becomes 0xF0000000. Turning the VLAN off clears the filter bit
  // but still writes the index given.
  EXPECT_EQ(tervo_set_vfta_ta01(Hw(), 4095, 0xF, true, false), 0);
  EXPECT_EQ(nic->Get(0x0A200 + 4 * (3 * 128 + 127)), 0xF0000000u);
  EXPECT_EQ(nic->Get(0x0A000 + 4 * 127), 0x80000000u);
  EXPECT_EQ(tervo_set_vfta_ta01(Hw(), 4095, 0x2, false, false), 0);
  EXPECT_EQ(nic->Get(0x0A200 + 4 * (3 * 128 + 127)), 0x20000000u);
  EXPECT_EQ(nic->Get(0x0A000 + 4 * 127), 0u);
  EXPECT_EQ(tervo_set_vfta_ta01(Hw(), 4096, 0, true, false), TERVO_ERR_PARAM);
  EXPECT_EQ(tervo_clear_vfta_ta01(Hw()), 0);
  EXPECT_EQ(nic->Get(0x0A200 + 4 * (3 * 128 + 127)), 0u);

  nic->registers().log.clear();
  tervo_set_rxpba_ta01(Hw(), 0, 0, 1);
  EXPECT_TRUE(nic->WriteSequence().empty()) << "no buffers: nothing written";
  tervo_set_rxpba_ta01(Hw(), 8, 0x20, 1);
  // The weighted split gives the first buffer 0x14000 and the fifth 0xC000; their mean is 0x10000,
  // which the first buffer gets in the equal split below.
  EXPECT_EQ(nic->Get(0x03C00), 0x14000u);
  EXPECT_EQ(nic->Get(0x03C10), 0xC000u);
  EXPECT_EQ(nic->Get(0x0CC1C), 0xA000u);
  tervo_set_rxpba_ta01(Hw(), 8, 0, 0);
  EXPECT_EQ(nic->Get(0x03C00), 0x10000u);
}

TEST_F(Ta01Test, SinglePortConfigurationMakesTheFunctionZero) {
  Open("tervo-ta01", [](emu::TervoBoard& s) {
    s.lanId = 1;
    // Word 6 of the image points to a block, and the word 5 past its start, 0x600 + 5 = 0x605,
    // holds the flags that decide the function number.
    s.image[6] = 0x600;
    s.image[0x605] = 0x0002;
  });
  tervo_set_lan_id_multi_port_pcie_ta01(Hw());
  EXPECT_EQ(Hw()->bus.lan_id, 1);
  EXPECT_EQ(Hw()->bus.func, 0);
  struct Case {
    uint16_t pointer, word;
    uint16_t func;
  } cases[] = {{0x600, 0x000A, 1}, {0x600, 0x0001, 1}, {0xFFFF, 0x0002, 1}, {0x0000, 0x0002, 1}};
  // The function number is 0 from the call above, so the first row also shows that it is worked
  // out anew. 0x000A has bit 3 beside bit 1 and 0x0001 lacks bit 1; in the last two rows the
  // pointer itself is rejected.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pointer << " " << c.word);
    nic->eeprom->Write(6, c.pointer);
    nic->eeprom->Write(0x605, c.word);
    tervo_set_lan_id_multi_port_pcie_ta01(Hw());
    EXPECT_EQ(Hw()->bus.func, c.func);
  }
}

TEST_F(Ta01Test, AnalogWindowRoundTrip) {
  Open("tervo-ta01");
  EXPECT_EQ(tervo_write_analog_reg8_ta01(Hw(), 0x2A, 0x5C), 0);
  uint8_t value = 0;
  EXPECT_EQ(tervo_read_analog_reg8_ta01(Hw(), 0x2A, &value), 0);
  EXPECT_EQ(value, 0x5C);
  std::vector<uint32_t> writes = nic->Writes(0x04800);
  ASSERT_GE(writes.size(), 2u);
  // A write puts the register in bits 8 to 15 and the value below it. A read sends the register
  // with bit 16 set and no value, which gives 0x12A00.
  EXPECT_EQ(writes[writes.size() - 2], 0x2A5Cu);
  EXPECT_EQ(writes.back(), 0x12A00u);
}

TEST_F(Ta01Test, SfpReadsThroughTheNlPhy) {
  Open("tervo-ta01-nl");
  nic->nlSfpReads.clear();
  uint8_t byte = 0;
  EXPECT_EQ(tervo_read_i2c_eeprom_ta01(Hw(), 0, &byte), 0);
  EXPECT_EQ(byte, 0x03);
  EXPECT_EQ(tervo_read_i2c_sff8472_ta01(Hw(), 5, &byte), 0);
  // The high byte is the device address on the module's bus and the low byte the offset: 0xA0
  // holds the identification data, 0xA2 the diagnostics.
  EXPECT_EQ(nic->nlSfpReads, std::vector<uint32_t>({0xA000, 0xA205}));
  nic->board.module.present = false;
  EXPECT_EQ(tervo_read_i2c_eeprom_ta01(Hw(), 0, &byte), TERVO_ERR_SFP_NOT_PRESENT);
  Release();
  Open("tervo-ta01");
  EXPECT_EQ(tervo_read_i2c_eeprom_ta01(Hw(), 0, &byte), TERVO_ERR_PHY);
}

}  // namespace
}  // namespace vektest
