// The common layer: MAC types, the PF reset, clearing before a reset, MDIO,
// LEDs, flow control, link information, the part number and the
// partitioned-mode alternate RAM.

#include <string.h>

#include "tests/module5/hw_fixture.h"

namespace vektest {
namespace {

TEST(QuarnMacType, EveryDeviceIdOfBothTablesAndAnotherVendor) {
  std::vector<uint16_t> first = {QUARN_DEV_QA01_154B, QUARN_DEV_QA01_1572, QUARN_DEV_QA01_1573,
                                 QUARN_DEV_QA01_1574, QUARN_DEV_QA01_FAFA};
  for (uint16_t id = 0x1580; id <= 0x158B; ++id) first.push_back(id);
  std::vector<uint16_t> second = {QUARN_DEV_QA04_374C, QUARN_DEV_QA04_37CC, QUARN_DEV_QA04_F0A2};
  for (uint16_t id = 0x37CE; id <= 0x37D3; ++id) second.push_back(id);
  struct Case {
    std::vector<uint16_t> ids;
    uint32_t type;
  };
  for (const Case& c :
       {Case{first, QUARN_MAC_QA01}, Case{second, QUARN_MAC_QA04},
        Case{{QUARN_DEV_QA01_1571, 0x1575, 0x158C, QUARN_DEV_QA04_37CD, QUARN_DEV_QA04_37D4},
             QUARN_MAC_GENERIC}}) {
    for (uint16_t id : c.ids) {
      QuarnHw hw = {};
      hw.vendor_id = VEK_MAKER_PCI_VENDOR_ID;
      hw.device_id = id;
      EXPECT_EQ(quarn_set_mac_type(&hw), QUARN_SUCCESS) << std::hex << id;
      EXPECT_EQ(hw.mac_type, c.type) << std::hex << id;
    }
  }
  QuarnHw other = {};
  other.vendor_id = 0x1234;
  other.device_id = QUARN_DEV_QA01_1589;
  other.mac_type = 77;
  EXPECT_EQ(quarn_set_mac_type(&other), QUARN_ERR_DEVICE_NOT_SUPPORTED);
  EXPECT_EQ(other.mac_type, 77u);
}

TEST(QuarnMacAddress, MulticastAndZeroAreRefused) {
  const uint8_t unicast[6] = {0x00, 0xA0, 0x7A, 1, 2, 3};
  const uint8_t multicast[6] = {0x01, 0, 0, 0, 0, 0};
  const uint8_t zero[6] = {};
  EXPECT_EQ(quarn_validate_mac_addr(unicast), QUARN_SUCCESS);
  EXPECT_EQ(quarn_validate_mac_addr(multicast), QUARN_ERR_INVALID_MAC_ADDR);
  EXPECT_EQ(quarn_validate_mac_addr(zero), QUARN_ERR_INVALID_MAC_ADDR);
}

TEST(QuarnMediaType, ThePhyTypeOrThePhyTypesBitmap) {
  struct Case {
    uint32_t phy;
    uint64_t types;
    uint32_t media;
  };
  const Case cases[] = {{0x01, 0, 3},        {0x1F, 0, 3},        {0x0A, 0, 5},
                        {0x24, 0, 5},        {0x12, 0, 2},        {0x19, 0, 1},
                        {0x0E, 0x100000, 1}, {0x0E, 0x120000, 0}, {0x0E, 0x20000, 2},
                        {0x0E, 0x400, 5},    {0x0E, 0x2, 3},      {0x0E, 0, 0}};
  for (const Case& c : cases) {
    QuarnHw hw = {};
    hw.link_info.phy_type = c.phy;
    hw.phy_types = c.types;
    EXPECT_EQ(quarn_get_media_type(&hw), c.media) << c.phy << " " << c.types;
  }
}

TEST(QuarnPtypes, TheTableHoldsItsIndexesAndTheDecodesGiven) {
  for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(quarn_ptype_lookup[i] & 0xFF, i);
  EXPECT_EQ(quarn_ptype_lookup[1], 0x00400101u);
  EXPECT_EQ(quarn_ptype_lookup[2], 0x00540102u);
  EXPECT_EQ(quarn_ptype_lookup[22], 0x00800B16u);
  EXPECT_EQ(quarn_ptype_lookup[24], 0x00C40318u);
}

TEST(QuarnPciData, WidthAndSpeedOfALinkStatus) {
  QuarnHw hw = {};
  quarn_set_pci_config_data(&hw, 0x0083);
  EXPECT_EQ(hw.bus.type, 3u);
  EXPECT_EQ(hw.bus.width, 8u);
  EXPECT_EQ(hw.bus.speed, 8000u);
  quarn_set_pci_config_data(&hw, 0x0034);
  EXPECT_EQ(hw.bus.width, 0u);
  EXPECT_EQ(hw.bus.speed, 0u);
}

class CommonTest : public QuarnHwTest {};

TEST_F(CommonTest, PfResetBranches) {
  struct Case {
    const char* name;
    uint32_t grace;      // 0xB8180 bits 5:0
    uint32_t busyReads;  // 0xB8188 busy reads at the start
    bool stuck;          // PF reset bit never clears
    bool notReady;       // 0xB6008 bits never set
    bool coreReset;      // a core reset shows while the PF reset runs
    QuarnStatus status;
    bool pfResetWritten;
  };
  const Case cases[] = {
      {"no grace time", 0, 0, false, false, false, QUARN_SUCCESS, true},
      {"global reset seen", 1, 3, false, false, false, QUARN_SUCCESS, false},
      {"global reset never ends", 1, 0xFFFFFFFF, false, false, false, QUARN_ERR_RESET_FAILED,
       false},
      {"firmware not ready", 0, 0, false, true, false, QUARN_ERR_RESET_FAILED, false},
      {"core reset upcoming", 1, 0, false, false, true, QUARN_ERR_NOT_READY, true},
      {"PF reset stuck", 1, 0, true, false, false, QUARN_ERR_RESET_FAILED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::QuarnControllerConfig config = QuarnDevice(QUARN_DEV_QA01_1572);
    config.graceCode = c.grace;
    config.resetBusyReads = 0;
    config.firmwareReadyReads = 0;
    config.pfResetIsEmpReset = c.coreReset;
    Open(config);
    if (c.busyReads != 0) {
      auto left = std::make_shared<uint32_t>(c.busyReads);
      quarn->OnRead(0xB8188, [left](uint32_t held) {
        if (*left == 0) return held & ~3u;
        if (*left != 0xFFFFFFFFu) --*left;
        return held | 1u;
      });
    }
    if (c.stuck) quarn->OnRead(0x92400, [](uint32_t held) { return held | 1u; });
    if (c.notReady) quarn->OnRead(0xB6008, [](uint32_t held) { return held & ~0x18u; });
    if (c.coreReset) quarn->config.resetBusyReads = 0xFFFFFFFFu;
    size_t before = RegisterWrites(0x92400);
    EXPECT_EQ(quarn_pf_reset(hw), c.status);
    EXPECT_EQ(RegisterWrites(0x92400) > before, c.pfResetWritten);
  }
}

TEST_F(CommonTest, ClearingBeforeAResetForZeroToThreeVectors) {
  for (uint32_t vectors = 0; vectors <= 3; ++vectors) {
    SCOPED_TRACE(vectors);
    Open(QuarnDevice(QUARN_DEV_QA01_1572));
    // PF vectors in bits 2-12, VF vectors in 13-23; two VFs; queues 4-7.
    quarn->SetReg(0xBE494, vectors << 2 | vectors << 13);
    quarn->SetReg(0x1C0500, 0x80000000u | 1u << 8 | 0);
    quarn->SetReg(0x1C0400, 0x80000000u | 7u << 16 | 4);
    quarn->registerWrites.clear();
    quarn_clear_hw(hw);
    auto writes = [&](uint32_t base, uint32_t span) {
      size_t n = 0;
      for (const auto& w : quarn->registerWrites) n += w.first >= base && w.first < base + span;
      return n;
    };
    size_t loops = vectors > 2 ? vectors - 2 : 0;
    EXPECT_EQ(RegisterWrites(0x38800), 1u);
    EXPECT_EQ(writes(0x34800, 0x800), loops);
    EXPECT_EQ(writes(0x35000, 0x800), loops);
    EXPECT_EQ(writes(0x25000, 0x800), loops);
    EXPECT_EQ(writes(0x2A800, 0x800), 2u);
    EXPECT_EQ(RegisterWrites(0xE6500), 4u);  // queues 4-7 announced going
    EXPECT_EQ(writes(0x3C000, 0x10), 4u);
    EXPECT_EQ(writes(0x120000, 0x10), 4u);
  }
}

TEST_F(CommonTest, TransmitPreConfigurationPicksTheBlockAndIndex) {
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  hw->func_caps.base_queue = 100;
  quarn_pre_tx_queue_cfg(hw, 30, true);  // absolute 130: block 1, index 2
  EXPECT_EQ(quarn->Reg(0xE6504), 0x80000002u);
  quarn_pre_tx_queue_cfg(hw, 3, false);  // absolute 103: block 0, index 103
  EXPECT_EQ(quarn->Reg(0xE6500) & 0x400007FFu, 0x40000000u | 103);
}

TEST_F(CommonTest, MdioCommandWordsAndTimeOut) {
  struct Case {
    uint16_t device;
    bool clause45;
  };
  for (const Case& c : {Case{QUARN_DEV_QA01_1589, true}, Case{QUARN_DEV_QA04_37D1, false}}) {
    SCOPED_TRACE(c.device);
    Open(QuarnDevice(c.device));
    hw->func_caps.mdio_port_num = quarn->config.port;
    uint8_t phy = layer->phyAddress;
    layer->mdioCommands.clear();
    uint16_t value = 0;
    ASSERT_EQ(quarn_write_phy_register(hw, 7, 4, phy, 0x0DE1), QUARN_SUCCESS);
    ASSERT_EQ(quarn_read_phy_register(hw, 7, 4, phy, &value), QUARN_SUCCESS);
    uint32_t select = 7u << 16 | static_cast<uint32_t>(phy) << 21;
    uint32_t reg22 = 4u << 16 | static_cast<uint32_t>(phy) << 21;
    std::vector<uint32_t> expected =
        c.clause45 ? std::vector<uint32_t>{4 | select | 0xC0000000u, select | 0xC4000000u,
                                           4 | select | 0xC0000000u, select | 0xCC000000u}
                   : std::vector<uint32_t>{reg22 | 0x54000000u, reg22 | 0x58000000u};
    EXPECT_EQ(layer->mdioCommands, expected);
    uint16_t direct = 0;
    emu::MdioDevice* device = layer->mdio[quarn->config.port].At(phy);
    ASSERT_NE(device, nullptr);
    if (c.clause45) {
      device->Read45(7, 4, &direct);
    } else {
      device->Read22(4, &direct);
    }
    EXPECT_EQ(value, direct);
    layer->mdioStuck = true;
    uint64_t start = NowUs();
    EXPECT_EQ(quarn_read_phy_register(hw, 7, 4, phy, &value), QUARN_ERR_TIMEOUT);
    EXPECT_GE(NowUs() - start, 10000u);  // 1000 polls 10 us apart
  }
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  layer->mdioCommands.clear();
  uint16_t value = 0;
  EXPECT_EQ(quarn_read_phy_register(hw, 1, 2, 1, &value), QUARN_ERR_UNKNOWN_PHY);
  EXPECT_EQ(quarn_write_phy_register(hw, 1, 2, 1, 0), QUARN_ERR_UNKNOWN_PHY);
  EXPECT_TRUE(layer->mdioCommands.empty());
}

TEST_F(CommonTest, GpioLeds) {
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  hw->port = 1;
  for (int pin = 0; pin < QUARN_HW_CAP_MAX_GPIO; ++pin) hw->func_caps.led[pin] = pin >= 22;
  auto pin = [&](uint32_t n, uint32_t port, uint32_t mode, uint32_t extra = 0) {
    quarn->SetReg(0x88100 + 4 * n, port | mode << 12 | extra);
  };
  for (uint32_t n = 22; n <= 29; ++n) pin(n, 0, 1);  // another port's
  pin(22, 1, 10);
  pin(23, 1, 13);
  pin(24, 1, 14);
  pin(25, 1, 5, 0x8);  // not port-specific
  pin(26, 1, 12);
  pin(27, 1, 7);
  EXPECT_EQ(quarn_led_get(hw), 12u);

  quarn->registerWrites.clear();
  quarn_led_set(hw, 3, true);
  ASSERT_EQ(quarn->registerWrites.size(), 1u);
  EXPECT_EQ(quarn->registerWrites[0].first, 0x88100u + 4 * 26);
  EXPECT_EQ(quarn->Reg(0x88100 + 4 * 26), 1u | 3u << 12 | 0x800);
  quarn_led_set(hw, 12, true);  // mode 12 never blinks
  EXPECT_EQ(quarn->Reg(0x88100 + 4 * 26), 1u | 12u << 12);
  quarn_led_set(hw, 0x25, false);  // a mode above 15: its low 5 bits
  EXPECT_EQ(quarn->Reg(0x88100 + 4 * 26), 1u | 5u << 12);
}

TEST_F(CommonTest, PhyLedsFindTheLinkModeRegister) {
  Open(QuarnDevice(QUARN_DEV_QA01_1589));
  hw->func_caps.mdio_port_num = quarn->config.port;
  emu::Clause45Phy& phy = layer->tenGig->regs;
  phy.Set(30, 0xC430, 0x0000);
  phy.Set(30, 0xC431, 0x0040);  // link mode
  phy.Set(30, 0xC432, 0x0000);
  uint16_t reg = 0, value = 0;
  EXPECT_EQ(quarn_led_get_phy(hw, &reg, &value), QUARN_SUCCESS);
  EXPECT_EQ(reg, 0xC431);
  EXPECT_EQ(value, 0x0040);

  EXPECT_EQ(quarn_led_set_phy(hw, true, 0xC431, 0x80000123u), QUARN_SUCCESS);
  EXPECT_EQ(phy.Get(30, 0xC431), 0x0123);

  phy.Set(30, 0xC431, 0x0040);
  EXPECT_EQ(quarn_blink_phy_link_led(hw, 1, 250), QUARN_SUCCESS);
  EXPECT_EQ(phy.Get(30, 0xC431), 0x0040);  // the value found is written back

  // No LED register in a link mode: nothing is toggled.
  phy.Set(30, 0xC431, 0x0000);
  phy.Set(30, 0xC433, 0x0077);
  EXPECT_EQ(quarn_blink_phy_link_led(hw, 1, 250), QUARN_ERR_CONFIG);
  EXPECT_EQ(phy.Get(30, 0xC433), 0x0077);
}

TEST_F(CommonTest, FlowControlFailureBits) {
  struct Case {
    const char* name;
    std::vector<emu::QuarnCommandFault> faults;
    uint8_t failures;
  };
  const Case cases[] = {
      {"applied", {}, 0},
      {"abilities", {{0x0600, 5, false, false, 1, 0}}, QUARN_SET_FC_AQ_FAIL_GET},
      {"configuration", {{0x0601, 5, false, false, 1, 0}}, QUARN_SET_FC_AQ_FAIL_SET},
      {"refresh once", {{0x0607, 5, false, false, 1, 0}}, 0},
      {"refresh twice", {{0x0607, 5, false, false, 2, 0}}, QUARN_SET_FC_AQ_FAIL_UPDATE},
  };
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  BringUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hw->fc.requested_mode = 3;
    quarn->config.abilitiesByte = 0x18;  // no pause bits yet
    quarn->faults = c.faults;
    uint8_t failures = 0xFF;
    quarn_set_fc(hw, &failures, true);
    EXPECT_EQ(failures, c.failures);
  }
  // The configuration carries the pause bits and the restart.
  quarn->faults.clear();
  uint8_t failures = 0;
  hw->fc.requested_mode = 2;
  EXPECT_EQ(quarn_set_fc(hw, &failures, true), QUARN_SUCCESS);
  // Restart requested; firmware 6 clears bit 4.
  EXPECT_EQ(quarn->phyConfig[5], ((0x18 & 0xFC) | 0x01 | 0x20) & ~0x10);
}

TEST_F(CommonTest, LinkInformationParsed) {
  emu::QuarnControllerConfig config = QuarnDevice(QUARN_DEV_QA01_1572);
  config.phyType = 0x0E;
  config.linkSpeed = 0x10;
  config.anInfo = 0x60;
  config.fwMajor = 4;
  config.fwMinor = 30;
  Open(config);
  BringUp();
  QuarnLinkStatus link = {};
  ASSERT_EQ(quarn_aq_get_link_info(hw, true, &link, nullptr), QUARN_SUCCESS);
  EXPECT_EQ(link.phy_type, 0x16u);  // 0x0E of firmware before 4.40
  EXPECT_EQ(link.link_speed, 0x10u);
  EXPECT_EQ(link.link_info & 0x41, 0x41);
  EXPECT_EQ(link.max_frame_size, 9728);
  EXPECT_EQ(link.crc_enable, 1);
  EXPECT_EQ(hw->fc.current_mode, 3u);
  EXPECT_EQ(hw->get_link_info, 0);
  uint8_t up = 0;
  EXPECT_EQ(quarn_get_link_status(hw, &up), QUARN_SUCCESS);
  EXPECT_EQ(up, 1);
  EXPECT_EQ(quarn_get_link_speed(hw), 0x10u);

  // The slow parts have a fixed link and send nothing.
  Open(QuarnDevice(QUARN_DEV_QA01_154B));
  BringUp();
  size_t before = quarn->CommandsOf(0x0607);
  ASSERT_EQ(quarn_aq_get_link_info(hw, true, &link, nullptr), QUARN_SUCCESS);
  EXPECT_EQ(quarn->CommandsOf(0x0607), before);
  EXPECT_EQ(hw->link_info.phy_type, 0x12u);
  EXPECT_EQ(hw->link_info.link_speed, 4u);
  EXPECT_EQ(hw->media_type, QUARN_MEDIA_TYPE_BASET);
}

TEST_F(CommonTest, PartNumberStrings) {
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  const uint16_t block = 0x200;
  auto words = [&](std::vector<uint16_t> data) {
    quarn->SetSrWord(0x15, 0xFAFA);
    quarn->SetSrWord(0x16, block);
    quarn->SetSrWord(block, static_cast<uint16_t>(data.size() + 1));
    for (size_t i = 0; i < data.size(); ++i) quarn->SetSrWord(block + 1 + i, data[i]);
  };
  char pba[16];
  words({});
  memset(pba, 'x', sizeof(pba));
  EXPECT_EQ(quarn_read_pba_string(hw, reinterpret_cast<uint8_t*>(pba), 1), QUARN_SUCCESS);
  EXPECT_STREQ(pba, "");

  words({0x4142, 0x4344, 0x4546});  // "ABCDEF"
  EXPECT_EQ(quarn_read_pba_string(hw, reinterpret_cast<uint8_t*>(pba), 7), QUARN_SUCCESS);
  EXPECT_STREQ(pba, "ABCDEF");
  EXPECT_EQ(quarn_read_pba_string(hw, reinterpret_cast<uint8_t*>(pba), 6), QUARN_ERR_PARAM);

  quarn->SetSrWord(block, 0);  // no block at all
  EXPECT_NE(quarn_read_pba_string(hw, reinterpret_cast<uint8_t*>(pba), 16), QUARN_SUCCESS);

  quarn->SetSrWord(0x15, 0x1234);
  memset(pba, 'x', sizeof(pba));
  EXPECT_NE(quarn_read_pba_string(hw, reinterpret_cast<uint8_t*>(pba), 16), QUARN_SUCCESS);
  EXPECT_EQ(pba[0], 'x');
}

TEST_F(CommonTest, PartitionedModeAlternateRam) {
  emu::QuarnControllerConfig config = QuarnDevice(QUARN_DEV_QA01_1572);
  config.resetBusyReads = 0;
  Open(config);
  BringUp();
  quarn->SetReg(0x1C0AB4, 2);   // two PFs
  quarn->SetReg(0xBE4C0, 0x2);  // partitioned mode on
  layer->recorded.clear();
  uint32_t resets = quarn->resets;
  EXPECT_EQ(quarn_init_mfp_altram(hw, 1), QUARN_SUCCESS);
  std::vector<emu::QuarnRecordedCommand> writes = Sent(0x0900);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(ParamsOf(writes[1].desc),
            (std::vector<uint8_t>{77, 0, 0, 0, 0x02, 0, 0, 0x80, 76, 0, 0, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(Sent(0x0904).size(), 1u);
  EXPECT_EQ(quarn->resets, resets + 1);
  // The queues came back.
  uint64_t value = 0;
  EXPECT_EQ(quarn_aq_debug_read_register(hw, 0x1C0480, &value, nullptr), QUARN_SUCCESS);

  EXPECT_EQ(quarn_init_mfp_altram(hw, 2), QUARN_ERR_CONFIG);
  hw->pf_id = 1;
  EXPECT_EQ(quarn_init_mfp_altram(hw, 2), QUARN_SUCCESS);  // not PF 0: nothing to do
}

TEST_F(CommonTest, FilterControlChecksAndBits) {
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  BringUp();
  QuarnFilterControlSettings settings = {};
  settings.pe_filt_num = 11;
  EXPECT_EQ(quarn_set_filter_control(hw, &settings), QUARN_ERR_PARAM);
  settings = {};
  settings.fcoe_filt_num = 5;  // 1024 << 5 above the 0x1000 the part holds
  EXPECT_EQ(quarn_validate_filter_settings(hw, &settings), QUARN_ERR_SIZE);
  settings = {};
  settings.pe_filt_num = 3;
  settings.pe_cntx_num = 2;
  settings.hash_lut_size = 1;
  settings.enable_macvlan = true;
  EXPECT_EQ(quarn_set_filter_control(hw, &settings), QUARN_SUCCESS);
  EXPECT_EQ(quarn->Reg(0x1C0AC0) & 0xFFFFF, 3u | 2u << 5 | 1u << 16 | 1u << 19);
}

}  // namespace
}  // namespace vektest
