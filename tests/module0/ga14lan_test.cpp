// The ga14lan family: two copper ports on the ga33 PHY and the SerDes
// board; the software/firmware sync per resource, the ga33's two page
// selects, the interconnect after link, forced set-up, cable length, the
// NVM write fix-ups and the reset and initialisation.

#include "emulator/nic/gelda/gelda_ga14lan_model.h"
#include "emulator/nic/gelda/gelda_sync_models.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Opens one port of a dual-port copper device or the SerDes board and checks how the driver shares
// it with firmware and with the other port. OpenPort prepares Hw(); Pages gives the emulated PHY's
// page selects and paged registers, and Sync the resource claims of that port. A test claims a
// resource or plants a register, calls the driver, and then looks at the result and at
// DriverBits(), which must return to 0 on success and on failure alike unless the semaphore itself
// is blocked.
class Ga14lanTest : public GeldaTest {
 public:
  // 02:00.0 and 02:00.1 are two functions of one device, which is why the helpers below take a
  // function as well as a device number.
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga14lan-copper@02:00.0;ga14lan-copper@02:00.1;ga14lan-serdes@02:01.0"};
  }
  bool Helper() const override { return true; }

  void OpenPort(uint8_t device, uint8_t function = 0) {
    ASSERT_EQ(Open(0x30000000, Location(2, device, function)), VEK_SUCCESS);
    ASSERT_EQ(gelda_setup_init_funcs(Hw(), true), GELDA_SUCCESS);
  }
  // Pages and Sync are separate behaviours of the same emulated device, so a test can disturb the
  // PHY and the claims independently.
  emu::GeldaGa33Pages* Pages(uint8_t device, uint8_t function = 0) {
    return Device(2, device, function)->Behaviour<emu::GeldaGa33Pages>();
  }
  emu::GeldaSwFwSync* Sync(uint8_t device, uint8_t function = 0) {
    return Device(2, device, function)->Behaviour<emu::GeldaSwFwSync>();
  }
};

TEST_F(Ga14lanTest, EachPortGetsItsMediaPhyAndNvm) {
  // The PHY operations differ by media: the SerDes port has no PHY, so its register read is the
  // null function.
  struct Case {
    uint8_t device, function;
    uint32_t media, phyType, phyId;
    uint16_t lanFunction;
    int (*checkForLink)(GeldaHw*);
    int (*readReg)(GeldaHw*, uint32_t, uint16_t*);
  } cases[] = {
      {0, 0, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_M88_5, 0x01410CA0, 0,
       gelda_check_for_copper_link_generic, gelda_read_phy_reg_ga33_ga14lan},
      {0, 1, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_M88_5, 0x01410CA0, 1,
       gelda_check_for_copper_link_generic, gelda_read_phy_reg_ga33_ga14lan},
      {1, 0, GELDA_MEDIA_SERDES, GELDA_PHY_TYPE_NONE, 0, 0, gelda_check_for_serdes_link_generic,
       gelda_null_read_reg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.device) << "." << int(c.function));
    OpenPort(c.device, c.function);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->mac_type, 18u);
    EXPECT_EQ(hw->media_type, c.media);
    EXPECT_EQ(hw->phy_type, c.phyType);
    EXPECT_EQ(hw->phy_id, c.phyId);
    EXPECT_EQ(hw->lan_function, c.lanFunction);
    EXPECT_EQ(hw->mac_ops.check_for_link, c.checkForLink);
    EXPECT_EQ(hw->phy_ops.read_reg, c.readReg);
    EXPECT_EQ(hw->nvm_type, GELDA_NVM_EEPROM_SPI);
    EXPECT_EQ(hw->nvm_word_size, 512u);
    EXPECT_EQ(hw->nvm_address_bits, 16u);
    EXPECT_EQ(hw->nvm_page_size, 32u);
    EXPECT_EQ(gelda_validate_nvm_checksum(hw), GELDA_SUCCESS);
    auto device = Device(2, c.device, c.function);
    unsigned resets = device->deviceResets;
    EXPECT_EQ(gelda_reset_hw(hw), GELDA_SUCCESS);
    EXPECT_EQ(device->deviceResets, resets + 1);
    // The link settings are given before gelda_init_hw, so that they are in place when it sets up
    // the link.
    hw->autoneg_enabled = 1;
    hw->autoneg_advertised = GELDA_ALL_SPEED_DUPLEX;
    hw->fc_requested_mode = GELDA_FC_FULL;
    hw->wait_for_link = true;
    EXPECT_EQ(gelda_init_hw(hw), GELDA_SUCCESS);
    // The interconnect's register 31 reads 0: page selects are read back.
    EXPECT_TRUE(hw->dev_spec.ga14lan.verify_page_select);
    EXPECT_EQ((device->Peek(0x5008) >> 16) & 3, 3u);
    // 8 is the gap for gigabit; the forced set-up test below shows 9 for 10/100.
    EXPECT_EQ(device->Peek(0x410) & 0x3FF, 8u);
    // The SerDes port has no PHY pages to look at and is left out here.
    if (c.media == GELDA_MEDIA_COPPER) {
      uint16_t speed = 0, duplex = 0;
      EXPECT_EQ(gelda_get_speed_and_duplex(hw, &speed, &duplex), GELDA_SUCCESS);
      EXPECT_EQ(speed, GELDA_SPEED_1000);
      EXPECT_EQ(Pages(c.device, c.function)->paged[0x1852] & 0x10, 0x10);
    }
    // Checked while the port is still open, so it is the initialisation that gave the resources
    // back and not Close.
    EXPECT_EQ(Sync(c.device, c.function)->DriverBits(), 0u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga14lanTest, FirmwareHoldingAPortsPhyStopsThatPortOnly) {
  OpenPort(0, 0);
  // 0x2 is the PHY resource of port 0 and 0x4 that of port 1.
  Sync(0, 0)->Claim(0x2);
  Sync(0, 1)->Claim(0x2);  // the other port's resource: no matter there
  uint16_t value = 0;
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_read_phy_reg(Hw(), 2, &value), GELDA_ERR_SWFW_SYNC);
  // The driver keeps trying for at least 49 waits of 5 ms, 245 ms, before it gives up.
  EXPECT_GE(NowMs() - before, 49u * 5);
  // The failed attempt must leave neither a resource bit nor the semaphore that guards the bits.
  EXPECT_EQ(Sync(0, 0)->DriverBits(), 0u);
  EXPECT_EQ(Device(2, 0, 0)->Peek(0x5B50) & 3, 0u);
  EXPECT_EQ(Close(), VEK_SUCCESS);

  OpenPort(0, 1);
  EXPECT_EQ(gelda_read_phy_reg(Hw(), 2, &value), GELDA_SUCCESS);
  // Registers 2 and 3 are the halves of the PHY id: 0x0141 and 0x0CA0 form the 0x01410CA0 of the
  // first test.
  EXPECT_EQ(value, 0x0141);
  // A claim held for a while is waited out.
  Sync(0, 1)->Claim(0x4, 12000);
  // This claim is on 0x4, port 1's own resource, so the read really has to wait, unlike the one
  // above.
  EXPECT_EQ(gelda_read_phy_reg(Hw(), 3, &value), GELDA_SUCCESS);
  EXPECT_EQ(value, 0x0CA0);
  // Port 1 waits for configuration-done bit 19, port 0 for bit 18.
  auto* done = Device(2, 0, 1)->Behaviour<emu::GeldaConfigDone>();
  // Port 0's configuration is made never to finish, yet port 1 succeeds, so each port looks at its
  // own bit alone.
  done->doneUs[0] = emu::GeldaConfigDone::kNever;
  EXPECT_EQ(gelda_get_cfg_done_ga14lan(Hw()), GELDA_SUCCESS);
  done->doneUs[1] = emu::GeldaConfigDone::kNever;
  EXPECT_EQ(gelda_get_cfg_done_ga14lan(Hw()), GELDA_ERR_RESET);
  // The bit is chosen by lan_function, so changing the field is enough to wait as port 0 without
  // opening it.
  Hw()->lan_function = 0;
  done->doneUs[0] = 0;
  EXPECT_EQ(gelda_get_cfg_done_ga14lan(Hw()), GELDA_SUCCESS);
}

TEST_F(Ga14lanTest, TheReleaseGivesUpOnASemaphoreThatNeverFrees) {
  OpenPort(0, 0);
  auto device = Device(2, 0, 0);
  ASSERT_EQ(gelda_acquire_swfw_sync_ga14lan(Hw(), 0x8), GELDA_SUCCESS);
  device->firmwareHoldsSmbi = true;
  gelda_release_swfw_sync_ga14lan(Hw(), 0x8);  // returns
  // The resource bits can only be changed under the semaphore. The release could not get it, so
  // the bit is still set, and whoever holds the resource has to release it again.
  EXPECT_EQ(Sync(0, 0)->DriverBits(), 0x8u);
  device->firmwareHoldsSmbi = false;
  gelda_release_swfw_sync_ga14lan(Hw(), 0x8);
  EXPECT_EQ(Sync(0, 0)->DriverBits(), 0u);
  EXPECT_EQ(device->Peek(0x5B50) & 3, 0u);
}

TEST_F(Ga14lanTest, Registers30And31ArePagedThroughRegister29) {
  OpenPort(0, 0);
  auto* pages = Pages(0, 0);
  // 7 differs from the pages used below, so an unwanted write to register 22 would show.
  pages->page22 = 7;
  // The register number holds the page above its low five bits: 3 << 5 | 30 is page 3, register
  // 30.
  EXPECT_EQ(gelda_write_phy_reg(Hw(), 3 << 5 | 30, 0xABCD), GELDA_SUCCESS);
  EXPECT_EQ(pages->page29, 3);
  EXPECT_EQ(pages->page22, 7);
  EXPECT_EQ(pages->paged[3 << 5 | 30], 0xABCD);
  // 0x55 is 2 * 32 + 21, page 2 and register 21, so here the page goes through register 22.
  EXPECT_EQ(gelda_write_phy_reg(Hw(), 0x55, 0x1111), GELDA_SUCCESS);
  EXPECT_EQ(pages->page22, 2);
  EXPECT_EQ(pages->paged[0x55], 0x1111);
  // A page select that reads back otherwise fails the access once the
  // read-back is on.
  pages->readBackDisagrees = true;
  uint16_t value = 0;
  // With the read-back off, the disagreement goes unnoticed and the access succeeds.
  EXPECT_EQ(gelda_read_phy_reg(Hw(), 0x55, &value), GELDA_SUCCESS);
  Hw()->dev_spec.ga14lan.verify_page_select = true;
  EXPECT_EQ(gelda_read_phy_reg(Hw(), 0x55, &value), GELDA_ERR_PHY);
  // The failure comes after the PHY has been acquired, so the error path has to release it too.
  EXPECT_EQ(Sync(0, 0)->DriverBits(), 0u);
  pages->readBackDisagrees = false;
  EXPECT_EQ(gelda_read_phy_reg(Hw(), 0x55, &value), GELDA_SUCCESS);
  EXPECT_EQ(value, 0x1111);
}

TEST_F(Ga14lanTest, CableLengthForcedSetUpAndTheInterconnectAfterLink) {
  OpenPort(0, 0);
  auto* pages = Pages(0, 0);
  auto device = Device(2, 0, 0);
  // The code selects a range and the length is its middle, rounded down: code 5 gives (60 + 255) /
  // 2 = 157.
  struct Cable {
    uint16_t code;
    int result;
    uint16_t min, max, length;
  } cables[] = {
      {3, GELDA_SUCCESS, 150, 180, 165},
      {0, GELDA_SUCCESS, 0, 60, 30},
      {5, GELDA_SUCCESS, 60, 255, 157},
      {6, GELDA_ERR_PHY, 7, 7, 7},
  };
  for (const Cable& c : cables) {
    SCOPED_TRACE(c.code);
    pages->cableCode = c.code;
    // Code 6 is refused, and the three 7s show that nothing was stored.
    Hw()->cable_length = Hw()->cable_length_min = Hw()->cable_length_max = 7;
    EXPECT_EQ(gelda_get_cable_length(Hw()), c.result);
    EXPECT_EQ(Hw()->cable_length_min, c.min);
    EXPECT_EQ(Hw()->cable_length_max, c.max);
    EXPECT_EQ(Hw()->cable_length, c.length);
  }

  struct Forced {
    uint8_t code;
    uint16_t low;
  } forced[] = {{GELDA_ADVERTISE_100_FULL, 5}, {GELDA_ADVERTISE_10_HALF, 4}};
  for (const Forced& f : forced) {
    SCOPED_TRACE(int(f.code));
    // The low bits of 0x0003 must be replaced, not added to: 10 half has to give 0x14, where a
    // plain OR would give 0x17.
    pages->paged[0x55] = 0x0003;
    Hw()->forced_speed_duplex = f.code;
    Hw()->wait_for_link = false;
    EXPECT_EQ(gelda_phy_force_speed_duplex_ga14lan(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(pages->paged[0x55], 0x10 | f.low);
  }

  // 10/100 half duplex: interconnect code 4, gap 9, bit 11 of 0x1830 set;
  // 1000: code 0, gap 8, bit 11 clear.
  pages->paged[0x1830] = 0x0001;
  // Bit 0 was planted beside the bit under test, so 0x0801 and later 0x0001 show that the rest of
  // the register is kept.
  EXPECT_EQ(gelda_cfg_ga40_10_100_ga14lan(Hw(), GELDA_HALF_DUPLEX), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0x410) & 0x3FF, 9u);
  EXPECT_EQ(pages->paged[0x1830], 0x0801);
  EXPECT_EQ(gelda_cfg_ga40_1000_ga14lan(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0x410) & 0x3FF, 8u);
  EXPECT_EQ(pages->paged[0x1830], 0x0001);
  EXPECT_EQ(Sync(0, 0)->DriverBits(), 0u);
}

TEST_F(Ga14lanTest, TheNvmWriteFixesTheCallersWordsUp) {
  OpenPort(0, 0);
  auto device = Device(2, 0, 0);
  // The four words go to 0x18 to 0x1B. Only 0x19, which gains bit 12, and 0x1B, which loses bits
  // 9-6, are corrected; the words beside them must pass unchanged.
  uint16_t words[4] = {0x0000, 0x0000, 0xFFFF, 0xFFFF};
  EXPECT_EQ(gelda_write_nvm(Hw(), 0x18, 4, words), GELDA_SUCCESS);  // takes the NVM per page
  EXPECT_EQ(Sync(0, 0)->DriverBits(), 0u);
  uint16_t expected[4] = {0x0000, 0x1000, 0xFFFF, 0xFC3F};
  for (int i = 0; i < 4; ++i) {
    // The caller's buffer and the NVM are both checked, because the correction is made in the
    // buffer before it is written.
    EXPECT_EQ(words[i], expected[i]) << i;
    EXPECT_EQ(device->nvm.Read(0x18 + i), expected[i]) << i;
  }
  // Firmware holding the NVM: the acquire fails and holds nothing.
  Sync(0, 0)->Claim(0x1);
  // The resource 0x1 is asked for before the EEPROM request, bit 6 of 0x10, is raised, so a
  // refusal leaves that bit clear.
  EXPECT_EQ(Hw()->nvm_ops.acquire(Hw()), GELDA_ERR_SWFW_SYNC);
  EXPECT_EQ(device->Peek(0x10) & 0x40, 0u);
  EXPECT_EQ(Sync(0, 0)->DriverBits(), 0u);
}

TEST_F(Ga14lanTest, EveryPortLivesAndIsReleasedThroughTheModule) {
  struct Port {
    uint8_t device, function;
  } ports[] = {{0, 0}, {0, 1}, {1, 0}};
  for (const Port& p : ports) {
    SCOPED_TRACE(testing::Message() << int(p.device) << "." << int(p.function));
    ASSERT_EQ(Open(0xB0000000, Location(2, p.device, p.function)), VEK_SUCCESS);
    _VekGeldaInitHardware(Adapter());
    LinkState state = {};
    state.Size = sizeof(state);
    EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
    EXPECT_EQ(VekToggleAdapterLed(handle, 1), VEK_SUCCESS);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    EXPECT_EQ(Holding(), start);
    // The emulated device is reached by its location and not through the handle, so its claims can
    // still be read after Close.
    EXPECT_EQ(Sync(p.device, p.function)->DriverBits(), 0u);
  }
}

}  // namespace
}  // namespace geldatest
