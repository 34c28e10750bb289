// The generic MAC layer and the register glue of the hardware code:
// receive addresses, the multicast hash, LEDs, bus information, bus-master
// disable, the register translation of the oldest generation, PCI
// configuration words, the software semaphore and the chipset software flag.

#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Runs the hardware routines on an emulated controller and checks what they leave in its
// registers, in the GeldaHw fields and on the emulated clock. The fixture opens one board before a
// test starts; a test then prepares state with Poke or the emulator's switches, calls a routine
// through Hw() and compares the outcome. Tests that need another board close the open one first
// and reopen by location. Fields such as mac_type are overwritten on purpose to choose a branch.
constexpr uint32_t kSwsm = 0x5B50;
constexpr uint32_t kExtConfig = 0x0F00;

class MacTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga04-copper@02:00.0;ga06-copper@02:04.1"};
  }
  // A PCI-X board (status bits 13-15 set) at 02:05.0.
  std::vector<emu::GeldaBoard> Extra() const override {
    emu::GeldaBoard pcix = Preset("ga04-copper", 2, 5);
    // 0xF800 sets bits 11 to 15. The bus test expects PCI-X, speed code 8 and a 64-bit width to be
    // read out of them.
    pcix.statusBusBits = 0xF800;
    return {pcix};
  }
  void SetUp() override {
    GeldaTest::SetUp();
    ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
    device = Device();
  }
  std::shared_ptr<emu::GeldaDevice> device;
};

// Bytes 0 to 3 go into the low register, byte 0 lowest, and bytes 4 and 5 into the high one, where
// bit 31 marks the entry valid. The row with only its last byte set has a zero low register, so
// validity has to depend on both halves. Up to index 15 the pair lies at 0x5400 + 8 * index; index
// 16 would follow at 0x5480 but lies at 0x54E0.
TEST_F(MacTest, AReceiveAddressIsValidUnlessAllZero) {
  struct Case {
    uint32_t index;
    uint8_t address[6];
    uint32_t low, high, lowAt;
  } cases[] = {
      {1, {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, 0x00000002, 0x80000100, 0x5408},
      {2, {0, 0, 0, 0, 0, 0}, 0, 0, 0x5410},
      {3, {0, 0, 0, 0, 0, 0x80}, 0, 0x80008000, 0x5418},
      {15, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, 0xDDCCBBAA, 0x8000FFEE, 0x5478},
      // From index 16 on the second bank.
      {16, {1, 2, 3, 4, 5, 6}, 0x04030201, 0x80000605, 0x54E0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Filled with ones, so the all-zero row passes only if both registers are really written.
    device->Poke(c.lowAt, 0xFFFFFFFF);
    device->Poke(c.lowAt + 4, 0xFFFFFFFF);
    EXPECT_EQ(gelda_rar_set(Hw(), const_cast<uint8_t*>(c.address), c.index), GELDA_SUCCESS);
    EXPECT_EQ(device->Peek(c.lowAt), c.low);
    EXPECT_EQ(device->Peek(c.lowAt + 4), c.high);
  }
}

// 128 registers of 32 bits hold 4096 bits, hence the 12-bit hash. The types differ in how far they
// shift bytes 4 and 5: for A5 and 3C they give 0x3CA, 0x794, 0xF29 and 0xCA5.
TEST_F(MacTest, TheMulticastHashTakesItsBitsByHashType) {
  ASSERT_EQ(Hw()->mc_table_size, 128);
  uint8_t address[6] = {0x01, 0x00, 0x5E, 0x00, 0xA5, 0x3C};
  // mask 0xFFF, base shift 4: the hash comes from bytes 4 and 5.
  struct Case {
    uint32_t type, hash;
  } cases[] = {
      {0, ((0xA5u >> 4) | (0x3Cu << 4)) & 0xFFF},
      {1, ((0xA5u >> 3) | (0x3Cu << 5)) & 0xFFF},
      {2, ((0xA5u >> 2) | (0x3Cu << 6)) & 0xFFF},
      {3, ((0xA5u >> 0) | (0x3Cu << 8)) & 0xFFF},
  };
  for (const Case& c : cases) {
    Hw()->mc_hash_type = c.type;
    EXPECT_EQ(gelda_hash_mc_addr(Hw(), address), c.hash) << c.type;
  }
  // The table takes one bit per address.
  Hw()->mc_hash_type = 0;
  uint8_t list[2][6] = {{0x01, 0x00, 0x5E, 0x00, 0xA5, 0x3C}, {0x01, 0x00, 0x5E, 0x00, 0x00, 0x00}};
  gelda_update_mc_addr_list(Hw(), &list[0][0], 2);
  uint32_t hash = cases[0].hash;
  // 0x3CA is 970, so register 30, at 0x5278, has bit 10 set. The second address hashes to 0 and
  // takes bit 0 of the first register. Comparing whole registers also catches stray bits.
  EXPECT_EQ(device->Peek(0x5200 + 4 * (hash >> 5)), 1u << (hash & 31));
  EXPECT_EQ(device->Peek(0x5200), 1u);
}

TEST_F(MacTest, TheLedWordFallsBackToItsDefault) {
  struct Case {
    uint16_t word;
    uint16_t used;
  } cases[] = {{0xFFFF, 0x8911}, {0x0000, 0x8911}, {0x1234, 0x1234}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    device->nvm.words[4] = c.word;
    uint16_t used = 0;
    EXPECT_EQ(gelda_valid_led_default_generic(Hw(), &used), GELDA_SUCCESS);
    EXPECT_EQ(used, c.used);
  }
  // The word still holds 0x1234 from the last row, so getting 0x8911 shows that a refused NVM
  // access ends in the default, with success reported.
  device->eecdGrant.neverGrant = true;
  uint16_t used = 0;
  EXPECT_EQ(gelda_valid_led_default_generic(Hw(), &used), GELDA_SUCCESS);
  EXPECT_EQ(used, 0x8911);
  device->eecdGrant.neverGrant = false;
  // Modes 2, 5, 8 on and 4-9 off: LED 0 mode 9, LED 1 mode 1, LED 2 mode 8, LED 3 mode 8.
  device->nvm.words[4] = 0x8819;
  device->Poke(0x0E00, 0x07068302);
  EXPECT_EQ(gelda_id_led_init(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->led_ctl_default, 0x07068302u);
  EXPECT_EQ(Hw()->led_ctl_off, 0x0F0F830Fu);
  EXPECT_EQ(Hw()->led_ctl_on, 0x0E0E830Fu);
}

TEST_F(MacTest, BusInformationFromTheStatusRegister) {
  EXPECT_EQ(gelda_get_bus_info(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->bus_type, static_cast<uint32_t>(GELDA_BUS_TYPE_PCI));
  ASSERT_EQ(Close(), VEK_SUCCESS);
  ASSERT_EQ(Open(0x30000000, Location(2, 5, 0)), VEK_SUCCESS);
  EXPECT_EQ(gelda_get_bus_info(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->bus_type, static_cast<uint32_t>(GELDA_BUS_TYPE_PCIX));
  EXPECT_EQ(Hw()->bus_speed, 8u);
  EXPECT_EQ(Hw()->bus_width, static_cast<uint32_t>(GELDA_BUS_WIDTH_64));
  // Off PCI Express the bus-master disable touches nothing.
  size_t writes = Device(2, 5)->registers().Count(0x0000, true);
  EXPECT_EQ(gelda_disable_pcie_master(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Device(2, 5)->registers().Count(0x0000, true), writes);
}

TEST_F(MacTest, TheSecondPortLearnsItsFunctionFromTheHeader) {
  ASSERT_EQ(Close(), VEK_SUCCESS);
  ASSERT_EQ(Open(0x30000000, Location(2, 4, 1)), VEK_SUCCESS);
  // A value no function has, so the 1 below cannot be left over from Open.
  Hw()->lan_function = 9;
  EXPECT_EQ(gelda_get_bus_info(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->lan_function, 1);
}

TEST_F(MacTest, TheOldestGenerationTranslatesExactlyItsOffsets) {
  struct Case {
    uint32_t offset, translated;
  } cases[] = {
      {0x2160, 0x0168},
      {0x2168, 0x0160},
      {0x2410, 0x8000},
      {0x2418, 0x8008},
      {0x2800, 0x0110},
      {0x2804, 0x0114},
      {0x2808, 0x0118},
      {0x2810, 0x0120},
      {0x2818, 0x0128},
      {0x2820, 0x0108},
      {0x2900, 0x0138},
      {0x2904, 0x013C},
      {0x2908, 0x0140},
      {0x2910, 0x0148},
      {0x2918, 0x0150},
      {0x3410, 0x8010},
      {0x3418, 0x8018},
      {0x3800, 0x0420},
      {0x3804, 0x0424},
      {0x3808, 0x0428},
      {0x3810, 0x0430},
      {0x3818, 0x0438},
      {0x3820, 0x0440},
      {0x5200, 0x0200},
      {0x5400, 0x0040},
      {0x5600, 0x0600},
      // Everything else passes, the neighbours of translated offsets too.
      {0x0000, 0x0000},
      {0x0008, 0x0008},
      {0x0F00, 0x0F00},
      {0x2164, 0x2164},
      {0x5204, 0x5204},
      {0x1FFFC, 0x1FFFC},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gelda_translate_register_ga01(c.offset), c.translated) << std::hex << c.offset;
    EXPECT_EQ(_VekIGa01TranslateMacRegister(c.offset), c.translated) << std::hex << c.offset;
  }
  // An array register: the base is translated, the index added after.
  device->Poke(0x0214, 0);
  device->Poke(0x5214, 0);
  Hw()->mac_type = 1;
  gelda_wr32_array(Hw(), 0x5200, 5, 0x11);
  Hw()->mac_type = 2;
  gelda_wr32_array(Hw(), 0x5200, 5, 0x22);
  Hw()->mac_type = 4;
  EXPECT_EQ(device->Peek(0x0214), 0x11u);
  EXPECT_EQ(device->Peek(0x5214), 0x22u);
}

TEST_F(MacTest, ConfigurationWordsUpToTheEndOfTheHeaderArea) {
  uint16_t value = 0xABCD;
  gelda_read_pci_cfg(Hw(), 0x0E, &value);
  EXPECT_EQ(value & 0x7F, 0u);  // header type 0, single function
  gelda_read_pci_cfg(Hw(), 0x08, &value);
  EXPECT_EQ(value & 0xFF, 2u);  // the revision
  value = 0xABCD;
  gelda_read_pci_cfg(Hw(), 0x102, &value);
  EXPECT_EQ(value, 0xABCD);
  // Without the command-register flag the write-and-invalidate switch is
  // left alone.
  uint16_t command = static_cast<uint16_t>(device->function->ConfigRead(0x04, 2));
  // Differs from the live register in the one bit the two calls switch. If the set wrote this
  // saved word, the final comparison would see the flipped bit.
  Hw()->pci_cmd_word = static_cast<uint16_t>(command ^ 0x0010);
  gelda_pci_clear_mwi(Hw());
  gelda_pci_set_mwi(Hw());
  EXPECT_EQ(device->function->ConfigRead(0x04, 2), command);
}

TEST_F(MacTest, TheSoftwareSemaphoreIsTakenInTwoStepsAndGivenBack) {
  struct Case {
    const char* name;
    bool smbiHeld, swesmbiHeld;
    int result;
  } cases[] = {
      {"free", false, false, GELDA_SUCCESS},
      {"another driver holds it", true, false, GELDA_ERR_NVM},
      {"firmware holds it", false, true, GELDA_ERR_NVM},
  };
  // Sets the number of tries. With 64 there are 65, so a failed claim takes about 3250 us, inside
  // the 3200 to 4300 us accepted below.
  Hw()->nvm_word_size = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->firmwareHoldsSmbi = c.smbiHeld;
    device->firmwareHoldsSwesmbi = c.swesmbiHeld;
    uint64_t before = platform.clock.NowNs();
    EXPECT_EQ(gelda_get_hw_semaphore_generic(Hw()), c.result);
    uint64_t tookUs = (platform.clock.NowNs() - before) / 1000;
    if (c.result == GELDA_SUCCESS) {
      EXPECT_EQ(device->Peek(kSwsm) & 3, 3u);
      gelda_put_hw_semaphore_generic(Hw());
      EXPECT_LT(tookUs, 100u);
    } else {
      EXPECT_GE(tookUs, 64u * 50);  // nvm_word_size + 1 tries, 50 us apart
      EXPECT_LT(tookUs, 66u * 50 + 1000);
    }
    // Holds for a failed claim too: when one of the two bits is refused, the other must not stay
    // set.
    EXPECT_EQ(device->Peek(kSwsm) & 3, 0u);
  }
}

TEST_F(MacTest, TheSoftwareFlagIsReleasedOnlyWhenItWasTaken) {
  // Taken: set, and cleared by the release.
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_acquire_swflag_tesk8lan_tull(Hw()), GELDA_SUCCESS);
  EXPECT_LT(NowMs() - before, 2u);
  EXPECT_NE(gelda_rd32(Hw(), kExtConfig) & 0x20, 0u);
  gelda_release_swflag_tesk8lan_tull(Hw());
  EXPECT_EQ(gelda_rd32(Hw(), kExtConfig) & 0x20, 0u);
  // Held by firmware: about 100 ms, nothing written, and the release
  // leaves the firmware's flag alone.
  device->firmwareHoldsSoftwareFlag = true;
  // Bit 0x20 reads as set in both halves of this test, so the release cannot tell from that bit
  // alone whether the flag is its own. The write count shows that it leaves a foreign flag
  // untouched.
  size_t writes = device->registers().Count(kExtConfig, true);
  before = NowMs();
  EXPECT_EQ(gelda_acquire_swflag_tesk8lan_tull(Hw()), GELDA_SUCCESS);
  EXPECT_GE(NowMs() - before, 100u);
  EXPECT_LT(NowMs() - before, 110u);
  EXPECT_EQ(device->registers().Count(kExtConfig, true), writes);
  gelda_release_swflag_tesk8lan_tull(Hw());
  EXPECT_EQ(device->registers().Count(kExtConfig, true), writes);
  EXPECT_NE(gelda_rd32(Hw(), kExtConfig) & 0x20, 0u);
}

}  // namespace
}  // namespace geldatest
