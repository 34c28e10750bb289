// The ga01 generation on its own register map: the tables its filler
// installs, the translated receive-address and multicast offsets, the
// write-and-invalidate erratum of revision 2 around the reset and the
// initialisation, the flow control it cannot send, and its fibre link.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint16_t kCommandMwi = 0x0010;

class Ga01Test : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga01-fiber-r2@02:00.0;ga01-fiber-r3@02:01.0"};
  }

  // The adapter opened with the command-register flag and the hardware
  // code set up with its parameters.
  void OpenGa01(uint8_t device) {
    ASSERT_EQ(Open(0x38000000, Location(2, device, 0)), VEK_SUCCESS);
    ASSERT_EQ(gelda_setup_init_funcs(Hw(), true), GELDA_SUCCESS);
  }

  // Command-register writes since the function's log was cleared.
  std::vector<uint16_t> CommandWrites(emu::GeldaDevice& device) const {
    std::vector<uint16_t> writes;
    for (const auto& w : device.function->writes) {
      if (w.offset == 0x04) writes.push_back(static_cast<uint16_t>(w.value));
    }
    return writes;
  }
};

TEST_F(Ga01Test, TheFillerInstallsTheGenerationsOwnOperations) {
  for (uint8_t device : {0, 1}) {
    SCOPED_TRACE(int(device));
    OpenGa01(device);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->mac_type, static_cast<uint32_t>(GELDA_MAC_TYPE_GA01));
    EXPECT_EQ(hw->mac_ops.reset_hw, gelda_reset_hw_ga01);
    EXPECT_EQ(hw->mac_ops.rar_set, gelda_rar_set_ga01);
    EXPECT_EQ(hw->mac_ops.led_on, gelda_led_on_ga01);
    EXPECT_EQ(hw->mac_ops.check_for_link, gelda_check_for_fiber_link_generic);
    EXPECT_EQ(hw->nvm_ops.release, gelda_stop_nvm);
    EXPECT_EQ(hw->nvm_ops.acquire, gelda_null_ops_generic);
    EXPECT_EQ(hw->mbx_ops.init_params, gelda_null_ops_generic);
    EXPECT_EQ(hw->media_type, static_cast<uint32_t>(GELDA_MEDIA_FIBER));
    EXPECT_EQ(hw->mc_table_size, 128);
    EXPECT_EQ(hw->rar_count, 15);
    EXPECT_EQ(hw->phy_type, static_cast<uint32_t>(GELDA_PHY_TYPE_NONE));
    EXPECT_EQ(hw->nvm_type, static_cast<uint32_t>(GELDA_NVM_EEPROM_MICROWIRE));
    EXPECT_EQ(hw->nvm_word_size, 64);
    EXPECT_EQ(hw->nvm_address_bits, 6);
    EXPECT_EQ(hw->nvm_delay_us, 50);
    uint16_t words[64] = {};
    EXPECT_EQ(gelda_read_nvm(hw, 0, 64, words), GELDA_SUCCESS);
    EXPECT_EQ(words[8], 0x1234);
    EXPECT_EQ(gelda_validate_nvm_checksum(hw), GELDA_SUCCESS);
    EXPECT_EQ(gelda_get_bus_info(hw), GELDA_SUCCESS);
    EXPECT_EQ(hw->bus_type, static_cast<uint32_t>(GELDA_BUS_TYPE_PCI));
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga01Test, ArrayRegistersSitAtTheTranslatedOffsets) {
  OpenGa01(0);
  auto device = Device(2, 0);
  uint8_t address[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(gelda_rar_set(Hw(), address, 3), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0x58), 0x04030201u);
  EXPECT_EQ(device->Peek(0x5C), 0x80000605u);
  gelda_wr32_array(Hw(), 0x5200, 5, 0x55);
  EXPECT_EQ(device->Peek(0x214), 0x55u);
  EXPECT_EQ(device->Peek(0x5214), 0u);
  EXPECT_EQ(gelda_read_mac_addr(Hw()), GELDA_SUCCESS);
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(memcmp(Hw()->mac_addr, mac, 6), 0);
  EXPECT_EQ(memcmp(Hw()->perm_mac_addr, mac, 6), 0);
}

TEST_F(Ga01Test, ResetAndInitialisationClearTheMulticastTableAndProgramTheLink) {
  OpenGa01(1);
  auto device = Device(2, 1);
  unsigned resets = device->deviceResets;
  device->registers().log.clear();
  EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->deviceResets, resets + 1);
  AdvanceMs(5);
  for (uint32_t i = 0; i < 128; ++i) device->Poke(0x200 + 4 * i, 0xFFFFFFFF);
  device->Poke(0x5200, 0xFFFFFFFF);
  device->Poke(0x405C, 9);
  Hw()->fc_requested_mode = GELDA_FC_FULL;
  EXPECT_EQ(gelda_init_hw(Hw()), GELDA_SUCCESS);
  for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(device->Peek(0x200 + 4 * i), 0u) << i;
  EXPECT_EQ(device->Peek(0x5200), 0xFFFFFFFFu);  // not this generation's table
  EXPECT_EQ(device->Peek(0x405C), 0u);
  EXPECT_EQ(device->Peek(0x28), 0x00C28001u);
  EXPECT_EQ(device->Peek(0x2C), 0x100u);
  EXPECT_EQ(device->Peek(0x30), 0x8808u);
  // The watermarks land at the crossed pair of the ga01 map.
  EXPECT_EQ(device->registers().Count(0x168, true), 1u);
  EXPECT_EQ(device->registers().Count(0x160, true), 1u);
  EXPECT_EQ(device->registers().Count(0x2160, true), 0u);
  // Full flow control asked for: this generation only receives pause frames.
  EXPECT_EQ(Hw()->fc_current_mode, static_cast<uint32_t>(GELDA_FC_RX_PAUSE));
  EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
}

TEST_F(Ga01Test, FlowControlLosesItsTransmitHalf) {
  OpenGa01(0);
  struct Case {
    uint32_t requested;
    bool noRxPause;
    uint32_t current;
  } cases[] = {
      {GELDA_FC_FULL, false, GELDA_FC_RX_PAUSE},
      {GELDA_FC_TX_PAUSE, false, GELDA_FC_NONE},
      {GELDA_FC_RX_PAUSE, false, GELDA_FC_RX_PAUSE},
      {GELDA_FC_FULL, true, GELDA_FC_NONE},
      {GELDA_FC_NONE, false, GELDA_FC_NONE},
      // The NVM's default (word 0x0F: full).
      {GELDA_FC_DEFAULT, false, GELDA_FC_RX_PAUSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    Hw()->fc_requested_mode = c.requested;
    Hw()->no_rx_pause = c.noRxPause;
    EXPECT_EQ(gelda_setup_link(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Hw()->fc_current_mode, c.current);
  }
  // An unreadable NVM default ends the set-up before the media link.
  Hw()->fc_requested_mode = GELDA_FC_DEFAULT;
  Hw()->nvm_ops.read = [](GeldaHw*, uint16_t, uint16_t, uint16_t*) { return GELDA_ERR_NVM; };
  EXPECT_NE(gelda_setup_link(Hw()), GELDA_SUCCESS);
}

TEST_F(Ga01Test, RevisionTwoSwitchesWriteAndInvalidateOffAroundResetAndInitialisation) {
  struct Case {
    uint8_t device;
    uint16_t saved;
    std::vector<bool> mwi;  // bit 4 of each command-register write, in order
  } cases[] = {
      {0, kCommandMwi | 0x6, {false, true, false, true}},
      {0, 0x6, {false, false}},
      {1, kCommandMwi | 0x6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.device) << " saved 0x" << std::hex << c.saved);
    OpenGa01(c.device);
    auto device = Device(2, c.device);
    Hw()->pci_cmd_word = c.saved;
    device->function->writes.clear();
    EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
    AdvanceMs(5);
    EXPECT_EQ(gelda_init_hw(Hw()), GELDA_SUCCESS);
    std::vector<uint16_t> writes = CommandWrites(*device);
    ASSERT_EQ(writes.size(), c.mwi.size());
    for (size_t i = 0; i < writes.size(); ++i) {
      EXPECT_EQ((writes[i] & kCommandMwi) != 0, c.mwi[i]) << i;
      EXPECT_EQ(writes[i] & ~kCommandMwi, c.saved & ~kCommandMwi) << i;
    }
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga01Test, LedsAreTheReverseOfTheGenericFibreOnes) {
  OpenGa01(0);
  auto device = Device(2, 0);
  device->Poke(0, 0);
  EXPECT_EQ(gelda_led_on(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0) & 0x440000, 0x440000u);
  EXPECT_EQ(gelda_led_off(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0) & 0x440000, 0x400000u);
}

TEST_F(Ga01Test, ThePartReleasesEverythingItTook) {
  OpenGa01(0);
  gelda_reset_hw(Hw());
  AdvanceMs(5);
  gelda_init_hw(Hw());
  uint16_t word = 0;
  gelda_read_nvm(Hw(), 3, 1, &word);
  EXPECT_EQ(Close(), VEK_SUCCESS);
  EXPECT_EQ(Holding(), start);
}

}  // namespace
}  // namespace geldatest
