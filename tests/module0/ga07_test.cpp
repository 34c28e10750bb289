// The ga07 family: ga07 and ga08 with their ga35 PHY; EEPROM detection,
// the AGC cable-length estimate, the DSP and FFE adjustments after link
// changes, and ga08's TTL and transmit-FIFO work-arounds.

#include "emulator/nic/gelda/gelda_ga07_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Plants register values, idle-error counts or FIFO heads in an emulated board, calls gelda_
// functions on Hw(), and compares the driver's fields and the board's registers with worked
// values. A test begins with OpenBoard, because the later calls work on the adapter it opens and
// the function tables it fills. Model then reaches the emulated PHY registers, and SetPartner
// takes the link away or brings it back. State carries over between the steps of a test, so the
// order of its blocks matters.
void SetCodes(emu::GeldaGa07Model* model, std::initializer_list<uint16_t> codes) {
  int i = 0;
  // Codes past the end of the list would keep their former values, so the callers pass four.
  for (uint16_t code : codes) model->agcCodes[i++] = code;
}

class Ga07Test : public GeldaTest {
 public:
  // The device number in an entry is the one that OpenBoard, Model and SetPartner take: 02:01.0 is
  // board 1. Renumbering an entry here changes which board a test opens.
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga07-copper@02:00.0;ga07b-copper@02:01.0;ga08-copper@02:02.0;"
        "ga08b-copper@02:03.0"};
  }
  bool Helper() const override { return true; }

  // A failed ASSERT returns from this helper only: the set-up after it is skipped, but the calling
  // test goes on.
  void OpenBoard(uint8_t device) {
    ASSERT_EQ(Open(0x30000000, Location(2, device, 0)), VEK_SUCCESS);
    ASSERT_EQ(gelda_setup_init_funcs(Hw(), true), GELDA_SUCCESS);
  }
  // The model's paged map is keyed by the full register number, such as 0x1171, and serves both to
  // plant values and to read back what the driver wrote.
  emu::GeldaGa07Model* Model(uint8_t device) {
    return Device(2, device)->Behaviour<emu::GeldaGa07Model>();
  }
  // Works on a copy of the partner and hands it back whole, so the other partner settings survive
  // a change of presence.
  void SetPartner(uint8_t device, bool present) {
    emu::LinkPartner partner = Device(2, device)->phy->partner;
    partner.present = present;
    Device(2, device)->phy->SetPartner(partner);
  }
};

TEST_F(Ga07Test, EachBoardGetsItsTablesPhyAndEeprom) {
  // The size and the address width of a Microwire part go together here: 6 bits reach 64 words and
  // 8 bits reach 256.
  struct Case {
    uint8_t device;
    uint32_t macType, nvmType, words, addressBits;
  } cases[] = {
      {0, 9, GELDA_NVM_EEPROM_MICROWIRE, 64, 6},
      {1, 10, GELDA_NVM_EEPROM_SPI, 512, 16},  // size word 0x12 gives 2 << 10
      {2, 11, GELDA_NVM_EEPROM_MICROWIRE, 256, 8},
      {3, 12, GELDA_NVM_EEPROM_SPI, 256, 8},
  };
  for (const Case& c : cases) {
    // The cast makes the trace print a number; a uint8_t would be printed as a character.
    SCOPED_TRACE(int(c.device));
    OpenBoard(c.device);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->mac_type, c.macType);
    EXPECT_EQ(hw->media_type, GELDA_MEDIA_COPPER);
    EXPECT_EQ(hw->phy_type, GELDA_PHY_TYPE_GA35_GA07);
    EXPECT_EQ(hw->phy_id, 0x02A80380u);
    EXPECT_EQ(hw->mc_table_size, 128u);
    EXPECT_EQ(hw->rar_count, 15u);
    EXPECT_EQ(hw->nvm_type, c.nvmType);
    EXPECT_EQ(hw->nvm_word_size, c.words);
    EXPECT_EQ(hw->nvm_address_bits, c.addressBits);
    EXPECT_EQ(hw->mac_ops.reset_hw, gelda_reset_hw_ga07);
    EXPECT_EQ(hw->mac_ops.check_for_link, gelda_check_for_link_ga07);
    EXPECT_EQ(hw->phy_ops.get_cable_length, gelda_get_cable_length_ga35_ga07);
    EXPECT_EQ(hw->phy_ops.read_reg, gelda_read_phy_reg_ga35);
    uint16_t word = 0;
    // 0x3F is word 63, the last one of the smallest EEPROM in the table, so the same read is in
    // range on all four boards.
    EXPECT_EQ(gelda_read_nvm(hw, 0x3F, 1, &word), GELDA_SUCCESS);
    EXPECT_EQ(gelda_validate_nvm_checksum(hw), GELDA_SUCCESS);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga07Test, TheOverrideChoosesTheEepromKindOverTheStraps) {
  // The SPI board with the small strap: overrides 3 and 4 make it
  // Microwire whatever the register says.
  struct Case {
    uint32_t override_;
    uint32_t nvmType, words, addressBits, pageSize;
  } cases[] = {
      {0, GELDA_NVM_EEPROM_SPI, 256, 8, 8},
      {1, GELDA_NVM_EEPROM_SPI, 256, 8, 8},
      {3, GELDA_NVM_EEPROM_MICROWIRE, 64, 6, 0},
      {4, GELDA_NVM_EEPROM_MICROWIRE, 256, 8, 0},
  };
  // The board stays open for the whole table; each row runs the NVM initialiser again over what
  // the row before left.
  OpenBoard(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.override_);
    GeldaHw* hw = Hw();
    hw->nvm_override = c.override_;
    // Without this the 8 set by an SPI row would still stand in the Microwire rows, which expect
    // 0.
    hw->nvm_page_size = 0;
    EXPECT_EQ(gelda_init_nvm_params(hw), GELDA_SUCCESS);
    EXPECT_EQ(hw->nvm_type, c.nvmType);
    EXPECT_EQ(hw->nvm_word_size, c.words);
    EXPECT_EQ(hw->nvm_address_bits, c.addressBits);
    EXPECT_EQ(hw->nvm_page_size, c.pageSize);
    // The read operation has to follow the kind found on this run, not the one installed when the
    // board was opened.
    EXPECT_EQ(hw->nvm_ops.read,
              c.nvmType == GELDA_NVM_EEPROM_SPI ? gelda_read_nvm_spi : gelda_read_nvm_microwire);
  }
}

TEST_F(Ga07Test, TheAgcCodesGiveTheCableLength) {
  // The limits lie 10 either side of the length found, and the stored length is their middle: 25
  // gives 15 to 35. With 5 the lower limit stops at 0 and the upper is 15, so the length becomes
  // (0 + 15) / 2 = 7.
  struct Case {
    uint16_t codes[4];
    int result;
    uint16_t length, min, max;
  } cases[] = {
      {{60, 62, 64, 66}, GELDA_SUCCESS, 60, 50, 70},  // sum above 199: the mean
      {{10, 20, 30, 40}, GELDA_SUCCESS, 25, 15, 35},  // (sum - min) / 3
      {{1, 1, 1, 1}, GELDA_SUCCESS, 7, 0, 15},        // L = 5: the minimum floors at 0
      {{0, 20, 30, 40}, GELDA_ERR_PHY, 7, 7, 7},     {{10, 20, 30, 127}, GELDA_ERR_PHY, 7, 7, 7},
  };
  OpenBoard(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes[0]);
    for (int i = 0; i < 4; ++i) Model(0)->agcCodes[i] = c.codes[i];
    // The preset shows that a failing estimate leaves the three fields alone: a code of 0 or 127
    // among the four returns an error and the 7s remain.
    Hw()->cable_length = Hw()->cable_length_min = Hw()->cable_length_max = 7;
    EXPECT_EQ(gelda_get_cable_length(Hw()), c.result);
    EXPECT_EQ(Hw()->cable_length, c.length);
    EXPECT_EQ(Hw()->cable_length_min, c.min);
    EXPECT_EQ(Hw()->cable_length_max, c.max);
  }
}

TEST_F(Ga07Test, LinkChangesApplyAndUndoTheDspAndFfeAdjustments) {
  OpenBoard(1);  // the second PHY revision: DSP adjustment enabled
  auto* model = Model(1);
  // 0xC123 has bits 15-14 set above a recognisable pattern. Clearing the two bits gives 0x0123,
  // and writing 10 back gives 0x8123, so a change to the lower bits would show.
  for (uint32_t reg : {0x1171u, 0x1271u, 0x1471u, 0x1871u}) model->paged[reg] = 0xC123;
  Hw()->autoneg_enabled = 1;
  Hw()->autoneg_advertised = GELDA_ALL_SPEED_DUPLEX;
  Hw()->wait_for_link = true;

  // A long cable: the DSP registers lose bits 15-14 on link up...
  SetCodes(model, {60, 62, 64, 66});
  EXPECT_EQ(gelda_setup_link(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->dev_spec.ga07.dsp_config, 1u);
  // The flag is raised by hand before each link check in this test, standing in for a reported
  // link change.
  Hw()->link_check_needed = 1;
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->dev_spec.ga07.dsp_config, 2u);
  // The long cable takes the DSP path alone; the FFE stays off.
  EXPECT_EQ(Hw()->dev_spec.ga07.ffe_config, 0u);
  for (uint32_t reg : {0x1171u, 0x1271u, 0x1471u, 0x1871u}) EXPECT_EQ(model->paged[reg], 0x0123);
  // ... and get 10 back on link down, with the script gate restored.
  model->paged[0x2F5B] = 0x0055;
  SetPartner(1, false);
  Hw()->link_check_needed = 1;
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->dev_spec.ga07.dsp_config, 1u);
  for (uint32_t reg : {0x1171u, 0x1271u, 0x1471u, 0x1871u}) EXPECT_EQ(model->paged[reg], 0x8123);
  // The value was planted just before the link went down, so finding it again shows that the gate
  // is put back to what was read and not to a constant.
  EXPECT_EQ(model->paged[0x2F5B], 0x0055);

  // A short cable with idle errors above 5: the FFE is applied, then undone.
  SetCodes(model, {10, 20, 30, 40});
  model->idleErrors = {9, 3, 3};  // the first read only clears the count
  model->idleReads = 0;
  SetPartner(1, true);
  Hw()->wait_for_link = true;
  EXPECT_EQ(gelda_setup_link(Hw()), GELDA_SUCCESS);
  // The count starts over after the set-up, so the 3 expected below belongs to the link check
  // alone: one read to clear, then 3 + 3 = 6 errors, which is above 5.
  model->idleReads = 0;
  Hw()->link_check_needed = 1;
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->dev_spec.ga07.ffe_config, 1u);
  // 0x1F35 holds 0x0069 while the FFE is applied and 0x002A once the lost link has undone it.
  EXPECT_EQ(model->paged[0x1F35], 0x0069);
  EXPECT_EQ(model->idleReads, 3u);
  SetPartner(1, false);
  Hw()->link_check_needed = 1;
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->dev_spec.ga07.ffe_config, 0u);
  EXPECT_EQ(model->paged[0x1F35], 0x002A);
}

TEST_F(Ga07Test, TheTtlWorkaroundTogglesWithoutLinkAndRestsAfterTen) {
  OpenBoard(2);
  auto device = Device(2, 2);
  auto* model = Model(2);
  SetPartner(2, false);
  // Without the switch nothing is written.
  EXPECT_EQ(gelda_ga35_ttl_workaround_ga08(Hw()), GELDA_SUCCESS);
  // count() is used because paged[] would create the entry, and a register never written could
  // then not be told from one holding 0.
  EXPECT_EQ(model->paged.count(0x1F33), 0u);
  gelda_set_ttl_workaround_state_ga07(Hw(), true);
  // Expansion register bit 4 (parallel-detection fault) starts it.
  auto common = device->phy->readHook;
  // The former hook is captured by value, so it outlives its replacement and still answers the
  // other registers.
  device->phy->readHook = [common](emu::Clause22Phy& p, unsigned page, unsigned reg,
                                   uint16_t* value) {
    // The page is not looked at, so register 6 reads 0x0010 whatever page is selected.
    if (reg == 6) {
      *value = 0x0010;
      return true;
    }
    return common(p, page, reg, value);
  };
  std::vector<uint16_t> written;
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(gelda_ga35_ttl_workaround_ga08(Hw()), GELDA_SUCCESS);
    written.push_back(model->paged[0x1F33]);
  }
  // Ten calls alternate between 2 and 0, the eleventh leaves 0, and the twelfth begins again with
  // 2.
  std::vector<uint16_t> expected = {2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 0, 2};
  EXPECT_EQ(written, expected);
  // After twelve calls the count is 2, not 12, because it started over after ten.
  EXPECT_EQ(Hw()->dev_spec.ga07.ttl_count, 2u);
  // Link back: the count and the register return to 0.
  SetPartner(2, true);
  Hw()->autoneg_enabled = 1;
  Hw()->autoneg_advertised = GELDA_ALL_SPEED_DUPLEX;
  Hw()->wait_for_link = true;
  EXPECT_EQ(gelda_setup_link(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(gelda_ga35_ttl_workaround_ga08(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->dev_spec.ga07.ttl_count, 0u);
  EXPECT_EQ(model->paged[0x1F33], 0u);
  // The other PHY revision has no such switch.
  Hw()->mac_type = 12;
  // 12 is the MAC type of board 3; setting the field is enough, since the query is made on the
  // driver's structure.
  EXPECT_FALSE(gelda_ttl_workaround_enabled_ga07(Hw()));
}

TEST_F(Ga07Test, TheFifoWorkaroundRewindsAnIdleFifoBeforeALongFrameWraps) {
  OpenBoard(2);
  auto device = Device(2, 2);
  Hw()->autoneg_enabled = 1;
  Hw()->autoneg_advertised = GELDA_ALL_SPEED_DUPLEX;
  // The initialisation fills in the transmit-FIFO fields that are read next.
  EXPECT_EQ(gelda_init_hw(Hw()), GELDA_SUCCESS);
  Ga07Spec& conf = Hw()->dev_spec.ga07;
  // The upper half of the allocation, 0x18, is 24, hence 24 * 1024 bytes; the lower half, 0x28,
  // shifted left by 7 gives the start, 5120.
  EXPECT_EQ(conf.tx_fifo_size, 24u * 1024);  // allocation 0x00180028
  EXPECT_EQ(conf.tx_fifo_start, 0x28u << 7);
  // This local hides the fixture's start, which the last test compares with Holding().
  const uint32_t start = conf.tx_fifo_start;

  // The frame length grows by 16 and is rounded up to a multiple of 16: 992 becomes 1008, and 993
  // becomes 1009 and then 1024.
  struct Case {
    uint32_t length, head;
    bool busy, rewinds;
    int result;
  } cases[] = {
      {992, 24 * 1024, false, false, GELDA_SUCCESS},       // 1008 bytes: never
      {993, 24 * 1024 - 33, false, false, GELDA_SUCCESS},  // one short of the edge
      {993, 24 * 1024 - 32, false, true, GELDA_SUCCESS},   // 1024 + head = size + 992
      {993, 24 * 1024 - 32, true, false, GELDA_ERR_FIFO_WRAP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Equal values in the registers mean an idle FIFO, and a differing 0x3418 makes it busy. 0x40
    // is not the start value, so a rewind is visible.
    for (uint32_t reg : {0x3410u, 0x3418u, 0x3420u, 0x3428u}) device->Poke(reg, 0x40);
    if (c.busy) device->Poke(0x3418, 0x80);
    conf.tx_fifo_head = c.head;
    EXPECT_EQ(gelda_fifo_workaround_ga08(Hw(), c.length), c.result);
    EXPECT_EQ(conf.tx_fifo_head, c.rewinds ? 0 : c.head);
    EXPECT_EQ(device->Peek(0x3410), c.rewinds ? start : 0x40);
    EXPECT_EQ(device->Peek(0x3428), c.rewinds ? start : 0x40);
  }
  // The head wraps by the FIFO size.
  conf.tx_fifo_head = 24 * 1024 - 16;
  // 64 + 16 = 80 bytes are added to a head 16 short of the end, which leaves 80 - 16 = 64.
  gelda_update_tx_fifo_head_ga08(Hw(), 64);
  EXPECT_EQ(conf.tx_fifo_head, 64u);
}

TEST_F(Ga07Test, ResetRunsTheScriptAndTheBoardLivesThroughTheModule) {
  OpenBoard(0);
  auto device = Device(2, 0);
  auto* model = Model(0);
  gelda_init_script_state_ga07(Hw(), true);
  model->paged[0x2F5B] = 0x0011;
  // Resets are compared with this count, as opening the board may already have caused some.
  unsigned resets = device->deviceResets;
  EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->deviceResets, resets + 1);
  // The first PHY revision's script, and the gate back as it was.
  EXPECT_EQ(model->paged[0x1F71], 0xBD21);
  EXPECT_EQ(model->paged[0x2010], 0x0008);
  EXPECT_EQ(model->paged.count(0x1F73), 0u);
  EXPECT_EQ(model->paged[0x2F5B], 0x0011);
  EXPECT_EQ(device->Peek(0xE00) & 0x07000F00, 0x07000300u);
  EXPECT_EQ(Close(), VEK_SUCCESS);

  // This time the board is brought up by the module's own initialiser instead of OpenBoard.
  ASSERT_EQ(Open(0xB0000000, Location(2, 0, 0)), VEK_SUCCESS);
  _VekGeldaInitHardware(Adapter());
  LinkState state = {};
  state.Size = sizeof(state);
  EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
  EXPECT_EQ(VekToggleAdapterLed(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  // What is held after Close must equal what was held at the start, so the open and the calls
  // after it leave nothing behind.
  EXPECT_EQ(Holding(), start);
}

}  // namespace
}  // namespace geldatest
