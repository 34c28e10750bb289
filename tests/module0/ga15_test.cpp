// The ga15 family (ga15 to ga19): media detection from the link mode and
// the SFP module, the PHY tables and the SGMII search, the software I2C
// bus, the software/firmware sync, the per-port NVM checksums and
// protected blocks, the PCS set-up, the resets, thermal sensors and ga18's
// VLAN table.

#include "emulator/nic/gelda/gelda_ga15_model.h"
#include "emulator/nic/gelda/gelda_sync_models.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Exercises the driver functions of the ga15 family against emulated boards and compares return
// codes with what the emulation recorded: register writes, NVM words, bus pulses and sync claims.
// OpenBoard opens a board and sets up its function pointers; a test then presets or damages the
// device behind the driver's back, calls gelda_ functions on the shared GeldaHw and reads the
// device again. Because faults and the register log live in the device, they are cleared before
// the step being measured. Driver bits still set in the software/firmware sync mean a leaked
// claim, which is why many tests end by expecting zero.
enum Board : uint8_t {
  kGa15Copper,
  kGa15Serdes,
  kGa15Sfp,
  kGa16,
  kGa17,
  kGa17SgmiiI2c,
  kGa18,
  kGa19,
  kGa19M1512,
  kGa19Dual,
};

// Bits 22 and 23 hold the link mode and bit 25 the I2C enable; the tests poke and read them
// directly.
constexpr uint32_t kCtrlExt = 0x18;

class Ga15Test : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    // The device number of each entry must equal the board's enumerator, since boards are
    // addressed as Location(2, board, 0): ga17-sgmii-i2c sits at 02:05.0 because kGa17SgmiiI2c is
    // 5. A new board has to go into the same place in both lists.
    return {
        "nic.gelda=ga15-copper@02:00.0;ga15-serdes@02:01.0;ga15-sfp@02:02.0;ga16-copper@02:03.0;"
        "ga17-copper@02:04.0;ga17-sgmii-i2c@02:05.0;ga18-copper@02:06.0;ga19-copper@02:07.0;"
        "ga19-1512@02:08.0;ga19-dual@02:09.0"};
  }
  bool Helper() const override { return true; }

  // The mailbox initialiser is not part of this family's code: its answer
  // is not looked at.
  void OpenBoard(uint8_t board) {
    // The set-up result is dropped, so a failed set-up surfaces in the expectations of the calling
    // test and not here.
    ASSERT_EQ(Open(0x30000000, Location(2, board, 0)), VEK_SUCCESS);
    (void)gelda_setup_init_funcs(Hw(), true);
  }
  emu::GeldaGa15Model* Model(uint8_t board) {
    return Device(2, board)->Behaviour<emu::GeldaGa15Model>();
  }
  // DriverBits() on this view shows a claim that was taken and not given back. It is asked of the
  // device and not of the driver, so it still works after Close().
  emu::GeldaSwFwSync* Sync(uint8_t board) {
    return Device(2, board)->Behaviour<emu::GeldaSwFwSync>();
  }
};

TEST_F(Ga15Test, EachBoardGetsItsMediaAndPhy) {
  struct Case {
    uint8_t board;
    uint32_t macType, media;
    bool sgmii;
    uint32_t phyType, phyId, phyAddr;
    uint16_t rarCount, ucTableSize;
    // Comparing the pointers by address tells which variant the set-up chose: both ga17 boards
    // share a reset, but the SGMII one reads its PHY through another function.
    int (*readReg)(GeldaHw*, uint32_t, uint16_t*);
    int (*resetHw)(GeldaHw*);
  } cases[] = {
      {kGa15Copper, 27, GELDA_MEDIA_COPPER, false, GELDA_PHY_TYPE_GA35_6, 0x02A80390, 1, 16, 0,
       gelda_read_phy_reg_ga35, gelda_reset_hw_ga15},
      {kGa15Serdes, 27, GELDA_MEDIA_SERDES, false, GELDA_PHY_TYPE_NONE, 0, 0, 16, 0,
       gelda_null_read_reg, gelda_reset_hw_ga15},
      {kGa15Sfp, 27, GELDA_MEDIA_SERDES, false, GELDA_PHY_TYPE_NONE, 0, 0, 16, 0,
       gelda_null_read_reg, gelda_reset_hw_ga15},
      {kGa16, 28, GELDA_MEDIA_COPPER, false, GELDA_PHY_TYPE_GA35_6, 0x02A80390, 1, 24, 128,
       gelda_read_phy_reg_ga35, gelda_reset_hw_ga15},
      {kGa17, 29, GELDA_MEDIA_COPPER, false, GELDA_PHY_TYPE_GA30_13, 0x015403A0, 1, 24, 128,
       gelda_read_phy_reg_ga17, gelda_reset_hw_ga17},
      {kGa17SgmiiI2c, 29, GELDA_MEDIA_COPPER, true, GELDA_PHY_TYPE_M88, 0x01410CC0, 3, 24, 128,
       gelda_read_phy_reg_sgmii_ga15, gelda_reset_hw_ga17},
      {kGa18, 30, GELDA_MEDIA_COPPER, false, GELDA_PHY_TYPE_GA30_13, 0x015403A0, 1, 32, 128,
       gelda_read_phy_reg_ga17, gelda_reset_hw_ga17},
      {kGa19, 31, GELDA_MEDIA_COPPER, true, GELDA_PHY_TYPE_M88, 0x01410EA0, 1, 32, 128,
       gelda_read_phy_reg_ga17, gelda_reset_hw_ga17},
      {kGa19M1512, 31, GELDA_MEDIA_COPPER, true, GELDA_PHY_TYPE_M88, 0x01410DD0, 1, 32, 128,
       gelda_read_phy_reg_ga17, gelda_reset_hw_ga17},
      {kGa19Dual, 31, GELDA_MEDIA_COPPER, true, GELDA_PHY_TYPE_M88, 0x01410C90, 1, 32, 128,
       gelda_read_phy_reg_ga17, gelda_reset_hw_ga17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.board));
    OpenBoard(c.board);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->mac_type, c.macType);
    EXPECT_EQ(hw->media_type, c.media);
    EXPECT_EQ(hw->dev_spec.ga15.sgmii_active, c.sgmii);
    EXPECT_EQ(hw->phy_type, c.phyType);
    EXPECT_EQ(hw->phy_id, c.phyId);
    // Boards without a PHY carry 0 here, which switches the check off instead of demanding address
    // 0.
    if (c.phyAddr != 0) {
      EXPECT_EQ(hw->phy_addr, c.phyAddr);
    }
    EXPECT_EQ(hw->rar_count, c.rarCount);
    EXPECT_EQ(hw->uc_table_size, c.ucTableSize);
    EXPECT_EQ(hw->phy_ops.read_reg, c.readReg);
    EXPECT_EQ(hw->mac_ops.reset_hw, c.resetHw);
    EXPECT_EQ(hw->mac_ops.acquire_swfw_sync, gelda_acquire_swfw_sync_ga15);
    EXPECT_EQ(hw->nvm_word_size, 512u);
    EXPECT_EQ(gelda_validate_nvm_checksum(hw), GELDA_SUCCESS);
    EXPECT_EQ(hw->dev_spec.ga15.sfp_module_present, c.board == kGa15Sfp);
    auto device = Device(2, c.board);
    // Taken as a difference, so resets made while opening the board do not matter; gelda_reset_hw
    // must add exactly one.
    unsigned resets = device->deviceResets;
    EXPECT_EQ(gelda_reset_hw(hw), GELDA_SUCCESS);
    EXPECT_EQ(device->deviceResets, resets + 1);
    EXPECT_EQ(gelda_init_hw(hw), GELDA_SUCCESS);
    // Comes after the checksum, the reset and the init, so a claim leaked by any of the three
    // shows here.
    EXPECT_EQ(Sync(c.board)->DriverBits(), 0u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

// All cases run on one open board and rewrite the link mode, the MDIO bit and the module's bytes.
// Modes 0 and 1 settle the media without the module, even though one would answer. Mode 3, and
// mode 2 without the MDIO bit, ask the module, whose compliance byte may then move the mode:
// "1000base-t" starts at 3 and must leave 2, while "lx in sgmii mode" goes from 2 to 3.
TEST_F(Ga15Test, MediaDetectionFollowsTheLinkModeAndTheSfpModule) {
  struct Case {
    const char* name;
    uint32_t linkMode;
    bool mdio;  // SGMII PHY on MDIO (MDIC bit 31)
    bool sfp;   // a module answers
    uint8_t identifier, compliance;
    int result;
    uint32_t media;
    bool sgmii, present;
    uint32_t linkModeAfter;
  } cases[] = {
      {"copper", 0, false, true, 3, 0x01, GELDA_SUCCESS, GELDA_MEDIA_COPPER, false, false, 0},
      {"serdes", 1, false, true, 3, 0x01, GELDA_SUCCESS, GELDA_MEDIA_SERDES, false, false, 1},
      {"sgmii on mdio", 2, true, true, 3, 0x01, GELDA_SUCCESS, GELDA_MEDIA_COPPER, true, false, 2},
      {"sx", 3, false, true, 3, 0x01, GELDA_SUCCESS, GELDA_MEDIA_SERDES, false, true, 3},
      {"lx in sgmii mode", 2, false, true, 3, 0x02, GELDA_SUCCESS, GELDA_MEDIA_SERDES, false, true,
       3},
      {"1000base-t", 3, false, true, 3, 0x08, GELDA_SUCCESS, GELDA_MEDIA_COPPER, true, true, 2},
      {"100base-fx", 3, false, true, 3, 0x20, GELDA_SUCCESS, GELDA_MEDIA_SERDES, true, true, 3},
      {"100base-fx keeps mode", 2, false, true, 3, 0x20, GELDA_SUCCESS, GELDA_MEDIA_SERDES, true,
       true, 2},
      {"unknown module", 3, false, true, 3, 0x00, GELDA_SUCCESS, GELDA_MEDIA_SERDES, false, true,
       3},
      {"unknown module sgmii", 2, false, true, 2, 0x00, GELDA_SUCCESS, GELDA_MEDIA_COPPER, true,
       true, 2},
      {"not a module", 3, false, true, 1, 0x01, GELDA_SUCCESS, GELDA_MEDIA_SERDES, false, false, 3},
      {"absent", 3, false, false, 3, 0x01, GELDA_ERR_PHY, GELDA_MEDIA_SERDES, false, false, 3},
  };
  OpenBoard(kGa15Sfp);
  auto device = Device(2, kGa15Sfp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Mode 2 is poked as 0x00800000. The same poke leaves bit 25 at 0, which the later check of
    // the I2C enable relies on.
    device->Poke(kCtrlExt, c.linkMode << 22);
    device->Poke(0x20, c.mdio ? 1u << 31 : 0);
    device->sfp.present = c.sfp;
    // Byte 0 decides whether the answer counts as a module: 3 and 2 do, while 1 leaves
    // sfp_module_present false although the call succeeds.
    device->sfp.SetByte(0, c.identifier);
    device->sfp.SetByte(6, c.compliance);
    // Without this, bus traffic of the previous case would still be counted at 0x1028, and a case
    // that must leave the module alone would fail.
    device->registers().log.clear();
    uint64_t before = NowMs();
    EXPECT_EQ(gelda_get_media_type_ga15(Hw()), c.result);
    EXPECT_EQ(Hw()->media_type, c.media);
    EXPECT_EQ(Hw()->dev_spec.ga15.sgmii_active, c.sgmii);
    EXPECT_EQ(Hw()->dev_spec.ga15.sfp_module_present, c.present);
    uint32_t ctrlExt = device->Peek(kCtrlExt);
    EXPECT_EQ((ctrlExt >> 22) & 3, c.linkModeAfter);
    EXPECT_EQ(ctrlExt & (1u << 25), 0u);  // the I2C enable as it was
    bool askedModule = c.linkMode == 3 || (c.linkMode == 2 && !c.mdio);
    EXPECT_EQ(device->registers().Count(0x1028, true) != 0, askedModule);
    if (!c.sfp) {
      EXPECT_GE(NowMs() - before, 200u);  // three tries 100 ms apart
    }
  }
}

TEST_F(Ga15Test, TheSgmiiSearchTakesTheFirstAnsweringAddress) {
  OpenBoard(kGa17SgmiiI2c);
  auto device = Device(2, kGa17SgmiiI2c);
  EXPECT_EQ(Hw()->phy_addr, 3u);
  // The PHY is moved to another address and not rebuilt, so the same ID must be found at 7 once 3
  // has fallen silent.
  auto phy = device->i2cPhys[3];
  uint32_t ctrlExt = device->Peek(kCtrlExt);
  device->i2cPhys.clear();
  device->i2cPhys[7] = phy;
  EXPECT_EQ(gelda_get_phy_id_ga15(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->phy_addr, 7u);
  EXPECT_EQ(Hw()->phy_id, 0x01410CC0u);
  // With nobody answering, the search must leave address 0 and not the last one tried, put
  // CTRL_EXT back and release its claim.
  device->i2cPhys.clear();
  EXPECT_EQ(gelda_get_phy_id_ga15(Hw()), GELDA_ERR_PHY);
  EXPECT_EQ(Hw()->phy_addr, 0u);
  EXPECT_EQ(device->Peek(kCtrlExt), ctrlExt);
  EXPECT_EQ(Sync(kGa17SgmiiI2c)->DriverBits(), 0u);
  // Beyond register 255 the I2C path refuses.
  uint16_t value = 0;
  EXPECT_EQ(gelda_read_phy_reg_sgmii_ga15(Hw(), 256, &value), GELDA_ERR_PARAM);
}

TEST_F(Ga15Test, TheSoftwareI2cBusReadsWritesAndRecovers) {
  OpenBoard(kGa18);
  auto* model = Model(kGa18);
  auto device = Device(2, kGa18);
  device->sfp.present = true;
  device->sfp.SetByte(0x14, 0x5A);
  uint8_t byte = 0;
  // The first read is held to a minimum, because the clock level before it is not fixed; the reads
  // in the loop start from the stop of the one before and must match exactly. Four bytes of eight
  // bits and an acknowledge make 36 of the 38 pulses.
  unsigned pulses = model->clockPulses;
  EXPECT_EQ(gelda_read_i2c_byte_generic(Hw(), 0x14, 0xA0, &byte), GELDA_SUCCESS);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_GE(model->clockPulses - pulses, 38u);
  // From a bus at rest (clock high after a stop), a fixed count of clock
  // pulses per byte read: four bytes with their acknowledges and the
  // repeated start.
  for (uint8_t offset : {0x15, 0x16}) {
    pulses = model->clockPulses;
    EXPECT_EQ(gelda_read_i2c_byte_generic(Hw(), offset, 0xA0, &byte), GELDA_SUCCESS);
    EXPECT_EQ(model->clockPulses - pulses, 38u);
  }
  // Device address 0xF8 selects the thermal sensor on the same bus that carries the module at
  // 0xA0, so the byte must land in the sensor's register 0x20.
  EXPECT_EQ(gelda_write_i2c_byte_generic(Hw(), 0x20, 0xF8, 0x55), GELDA_SUCCESS);
  EXPECT_EQ(model->sensor->registers[0x20], 0x55);
  EXPECT_EQ(Sync(kGa18)->DriverBits(), 0u);

  struct Fault {
    const char* name;
    bool noAck, clockLow;
  } faults[] = {{"no acknowledge", true, false}, {"clock held low", false, true}};
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    // The silence applies to address 0xA0, which both the read and the write below use. Either
    // fault must end in the same I2C error, with the sync claim given back.
    if (f.noAck) model->bus.noAck = {0xA0};
    model->bus.clockHeldLow = f.clockLow;
    uint64_t before = NowMs();
    EXPECT_EQ(gelda_read_i2c_byte_generic(Hw(), 0x14, 0xA0, &byte), GELDA_ERR_I2C);
    EXPECT_GE(NowMs() - before, 900u);  // nine tries, 100 ms and a bus clear after each
    EXPECT_EQ(gelda_write_i2c_byte_generic(Hw(), 0x20, 0xA0, 1), GELDA_ERR_I2C);
    EXPECT_EQ(Sync(kGa18)->DriverBits(), 0u);
    model->bus.noAck.clear();
    model->bus.clockHeldLow = false;
  }
  // The bus recovers once the fault is gone.
  EXPECT_EQ(gelda_read_i2c_byte_generic(Hw(), 0x14, 0xA0, &byte), GELDA_SUCCESS);

  // The semaphore taken by firmware during the fifth try: 13 at once.
  model->bus.noAck = {0xA0};
  auto* sync = Sync(kGa18);
  // Fires 350 ms in, while the retries are running. The claim has no end time, so the next acquire
  // waits about a second and fails: 350 ms plus 1 s stays below the 1500 ms limit, whereas another
  // try after that failure would exceed it.
  device->registers().After(350000, [sync] { sync->Claim(0x2); });
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_read_i2c_byte_generic(Hw(), 0x14, 0xA0, &byte), GELDA_ERR_SEMAPHORE);
  EXPECT_LT(NowMs() - before, 1500u);
  EXPECT_EQ(sync->DriverBits(), 0u);
}

TEST_F(Ga15Test, TheSyncWaitsOutFirmwareClaimsAndGivesUpAfterASecond) {
  OpenBoard(kGa17);
  auto* sync = Sync(kGa17);
  // A timed claim ends by itself, here well inside the acquire's limit of about a second, so the
  // call must wait and then succeed. Claims made without a time stay in force.
  sync->Claim(0x1, 30000);  // 30 ms
  EXPECT_EQ(gelda_acquire_swfw_sync_ga15(Hw(), 0x1), GELDA_SUCCESS);
  EXPECT_EQ(sync->DriverBits(), 0x1u);
  gelda_release_swfw_sync_ga15(Hw(), 0x1);
  // The driver bit clear is not enough while the firmware holds its bit.
  sync->Claim(0x40);
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_acquire_swfw_sync_ga15(Hw(), 0x40), GELDA_ERR_SWFW_SYNC);
  EXPECT_GE(NowMs() - before, 995u);
  EXPECT_EQ(sync->DriverBits(), 0u);
  // A failed acquire must also hand back both low bits of the semaphore register, or the next
  // acquire would find it taken.
  EXPECT_EQ(Device(2, kGa17)->Peek(0x5B50) & 3, 0u);
  // A release whose semaphore never frees returns and leaves the claim.
  EXPECT_EQ(gelda_acquire_swfw_sync_ga15(Hw(), 0x4), GELDA_SUCCESS);
  Device(2, kGa17)->firmwareHoldsSmbi = true;
  // The release returns nothing, so its failure is visible only in the driver bit that stays set.
  // Calling it again with the semaphore free clears the bit.
  gelda_release_swfw_sync_ga15(Hw(), 0x4);
  EXPECT_EQ(sync->DriverBits(), 0x4u);
  Device(2, kGa17)->firmwareHoldsSmbi = false;
  gelda_release_swfw_sync_ga15(Hw(), 0x4);
  EXPECT_EQ(sync->DriverBits(), 0u);
}

TEST_F(Ga15Test, PerPortChecksumsStopAtTheFirstDamagedSection) {
  OpenBoard(kGa18);
  auto device = Device(2, kGa18);
  // Flipping bit 0 moves the section's sum by one, so the section at 0xC0 cannot match. The
  // sections are checked in the order 0x000, 0x080, 0x0C0, 0x100, and the walk must end before the
  // last one. The log proves it: a write to 0x14 carries the word address from bit 2 up, and none
  // may reach 0x100.
  device->nvm.Write(0xC0 + 5, static_cast<uint16_t>(device->nvm.Read(0xC0 + 5) ^ 1));
  device->registers().log.clear();
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_ERR_NVM);
  for (const auto& a : device->registers().log) {
    if (a.write && a.offset == 0x14) {
      EXPECT_LT((a.value >> 2) & 0x3FFF, 0x100u);
    }
  }
  EXPECT_EQ(Close(), VEK_SUCCESS);

  // ga17: without the compatibility bit only port 0's section counts; the
  // update sets the bit and rewrites all four.
  OpenBoard(kGa17);
  device = Device(2, kGa17);
  // Damages the second section, which must go unnoticed while bit 0x8000 of word 3 is clear; the
  // next line confirms that the image starts that way.
  device->nvm.Write(0x80 + 3, 0x1234);
  EXPECT_EQ(device->nvm.Read(3) & 0x8000, 0u);
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->nvm.Read(3) & 0x8000, 0x8000);
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_SUCCESS);
  for (uint16_t section : {0x000, 0x080, 0x0C0, 0x100}) {
    // The 64 words of a section, its checksum included, must add up to 0xBABA modulo 65536, hence
    // the 16-bit sum.
    uint16_t sum = 0;
    for (uint16_t i = 0; i < 64; ++i)
      sum = static_cast<uint16_t>(sum + device->nvm.Read(section + i));
    EXPECT_EQ(sum, 0xBABA) << section;
  }
  // Damage in the same place is found this time, because the update has set the compatibility bit.
  // The value has to differ from 0x1234, which the update has already taken into the checksum.
  device->nvm.Write(0x80 + 3, 0x4321);
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(Sync(kGa17)->DriverBits(), 0u);

  // The LED default stands in for an erased word 4.
  device->nvm.Write(4, 0xFFFF);
  uint16_t led = 0;
  EXPECT_EQ(gelda_valid_led_default_ga15(Hw(), &led), GELDA_SUCCESS);
  EXPECT_EQ(led, 0x8911);
}

TEST_F(Ga15Test, TheProtectedBlockTablesOfGa16AndGa17) {
  struct Case {
    uint8_t board;
    uint32_t mask;
    uint16_t count;
  } cases[] = {
      {kGa17, 0x0008, 4}, {kGa17, 0x0001, 4}, {kGa17, 0x0100, 1},
      {kGa16, 0x0008, 2}, {kGa16, 0x0100, 3}, {kGa16, 0x0040, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.board) << " mask " << c.mask);
    OpenBoard(c.board);
    // A null block array turns the call into a query for the number of entries under the mask. The
    // count pointer is required even then.
    uint16_t count = 0;
    EXPECT_EQ(gelda_get_protected_blocks(Hw(), nullptr, &count, c.mask, nullptr, 0), GELDA_SUCCESS);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(gelda_get_protected_blocks(Hw(), nullptr, nullptr, c.mask, nullptr, 0),
              GELDA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  OpenBoard(kGa17);
  GeldaProtectedBlock blocks[4] = {};
  // On this call the count goes in as the capacity of the array, which the four entries fill
  // exactly. Entry 1 lies at 0x0A4, which is word 0x24 of the section starting at 0x080.
  uint16_t count = 4;
  EXPECT_EQ(gelda_get_protected_blocks(Hw(), blocks, &count, 0x0008, nullptr, 0), GELDA_SUCCESS);
  EXPECT_EQ(blocks[1].word_offset, 0x0A4u);
  EXPECT_EQ(blocks[3].merge_mask, 0x0480);
}

// Negotiation needs three things at once: a board not in link mode 01, bit 0x4000 of word 3 clear,
// and autoneg_enabled. Each of the other three cases takes one of them away.
TEST_F(Ga15Test, ThePcsTakesTheForcedOrNegotiatedForm) {
  struct Case {
    const char* name;
    uint8_t board;
    bool autoneg;
    uint16_t word3;
    bool negotiated;
  } cases[] = {
      {"link mode 01 forces", kGa15Serdes, true, 0x0000, false},
      {"sfp negotiates", kGa15Sfp, true, 0x0000, true},
      {"nvm forces", kGa15Sfp, true, 0x4000, false},
      {"autoneg off", kGa15Sfp, false, 0x0000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenBoard(c.board);
    auto device = Device(2, c.board);
    device->nvm.Write(3, c.word3);
    // Seeds bits that the two forms must clear, so code that merely ORs in its own bits would
    // fail. From 0x00010031 the negotiated form drops 0x31 and ends with 0x30000 set; the forced
    // form drops 0x10021, keeps 0x10 and adds 0x80.
    device->Poke(0x4208, 0x00010031);
    Hw()->autoneg_enabled = c.autoneg;
    Hw()->fc_requested_mode = GELDA_FC_FULL;
    EXPECT_EQ(gelda_setup_serdes_link_ga15(Hw()), GELDA_SUCCESS);
    uint32_t lctl = device->Peek(0x4208);
    if (c.negotiated) {
      EXPECT_EQ(lctl & 0x30000, 0x30000u);
      EXPECT_EQ(lctl & 0xB1, 0u);
      EXPECT_EQ(device->Peek(0x4218) & 0x180, 0x180u);
    } else {
      EXPECT_EQ(lctl & 0x90, 0x90u);
      EXPECT_EQ(lctl & 0x10021, 0u);
    }
    EXPECT_EQ(device->Peek(0x0) & 0xC0040, 0xC0040u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga15Test, ResetsRunTheScriptWithoutNvmAndRestoreMdicnfg) {
  for (uint8_t board : {kGa15Copper, kGa16}) {
    SCOPED_TRACE(int(board));
    OpenBoard(board);
    auto* model = Model(board);
    // Without an NVM, the ga15 reset must make 13 indirect writes itself, and checking the first
    // and the last pins their order at both ends. The ga16 must make none. The list is emptied
    // first so that earlier writes do not count.
    model->nvmAbsent = true;
    model->indirectWrites.clear();
    EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(model->indirectWrites.size(), board == kGa15Copper ? 13u : 0u);
    if (board == kGa15Copper) {
      EXPECT_EQ(model->indirectWrites[0], std::make_pair(0x0024u, 0x000Cu));
      EXPECT_EQ(model->indirectWrites[12], std::make_pair(0x5B4Cu, 0x1000u));
    }
    model->nvmAbsent = false;
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  // The completion time-out: set only when the field is empty; bit 16
  // always cleared.
  OpenBoard(kGa15Copper);
  auto device = Device(2, kGa15Copper);
  // The time-out field is empty here, so 0x1000 goes in. The second value, 0x00013000, already
  // carries 0x3000, which must survive while bit 16 goes.
  device->Poke(0x5B00, 0x00010000);
  EXPECT_EQ(gelda_set_pcie_completion_timeout(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0x5B00), 0x00001000u);
  device->Poke(0x5B00, 0x00013000);
  EXPECT_EQ(gelda_set_pcie_completion_timeout(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0x5B00), 0x00003000u);
  EXPECT_EQ(Close(), VEK_SUCCESS);

  // ga17 over SGMII takes MDICNFG bits 31 and 30 from the port's word 0x24.
  OpenBoard(kGa17SgmiiI2c);
  device = Device(2, kGa17SgmiiI2c);
  // 0x000C sets both source bits, so both target bits must be set after the reset.
  device->nvm.Write(0x24, 0x000C);
  EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0xE04) & 0xC0000000, 0xC0000000u);
}

TEST_F(Ga15Test, ThermalThresholdsAndReadingsFromTheNvmBlock) {
  OpenBoard(kGa18);
  auto device = Device(2, kGa18);
  auto* sensor = Model(kGa18)->sensor.get();
  device->Poke(0x8100, 45);
  device->Poke(0x8104, 60);
  device->Poke(0x810C, 90);
  // Word 0x3E points to the sensor block, so the header goes to 0x1C0 and the sensor words to
  // 0x1C1 to 0x1C5.
  device->nvm.Write(0x3E, 0x1C0);
  // N = 5, delta 3; five sensor words at locations 1-5.
  device->nvm.Write(0x1C0, 5 | 3 << 6);
  for (uint16_t i = 1; i <= 5; ++i) {
    // The location starts at bit 10, a selector sits in bits 8 and 9, and the low byte is the high
    // threshold. For i = 1 the word is 0x0547: location 1, high 71, and low 71 - 3 = 68 by the
    // header's delta.
    device->nvm.Write(0x1C0 + i, static_cast<uint16_t>(i << 10 | (i & 3) << 8 | (70 + i)));
  }
  EXPECT_EQ(gelda_init_thermal_sensor_thresh(Hw()), GELDA_SUCCESS);
  // All five words cause a sensor write, but not all are kept in the table: word 5 has the same
  // selector as word 1 (5 & 3 = 1), yet data[1] must still show 71 and not 75.
  EXPECT_EQ(sensor->writes, 5u);
  const GeldaThermalSensor* data = Hw()->thermal_sensor_data;
  EXPECT_EQ(data[0].high_threshold, 90);
  EXPECT_EQ(data[0].low_threshold, 60);
  EXPECT_EQ(data[1].location, 1);
  EXPECT_EQ(data[1].high_threshold, 71);
  EXPECT_EQ(data[1].low_threshold, 68);
  EXPECT_EQ(data[2].location, 2);
  EXPECT_EQ(data[2].high_threshold, 72);

  // Readings stop below min(N, 3): N = 5 reads entries 1 and 2, N = 2 only 1.
  sensor->registers[gelda_emc_temp_data[1]] = 31;
  sensor->registers[gelda_emc_temp_data[2]] = 32;
  EXPECT_EQ(gelda_get_thermal_sensor_data(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(data[0].temperature, 45);
  EXPECT_EQ(data[1].temperature, 31);
  EXPECT_EQ(data[2].temperature, 32);
  // Zeroed so that a value left by the previous call cannot pass for a new reading. The data
  // pointer refers to the same table and sees the change.
  Hw()->thermal_sensor_data[1].temperature = 0;
  Hw()->thermal_sensor_data[2].temperature = 0;
  device->nvm.Write(0x1C0, 2 | 3 << 6);
  EXPECT_EQ(gelda_get_thermal_sensor_data(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(data[1].temperature, 31);
  EXPECT_EQ(data[2].temperature, 0);
  // A malformed block word, another port, another generation: 14.
  device->nvm.Write(0x1C0, 2 | 1 << 3);
  EXPECT_EQ(gelda_get_thermal_sensor_data(Hw()), GELDA_NOT_IMPLEMENTED);
  Hw()->lan_function = 1;
  EXPECT_EQ(gelda_init_thermal_sensor_thresh(Hw()), GELDA_NOT_IMPLEMENTED);
  EXPECT_EQ(Sync(kGa18)->DriverBits(), 0u);
}

TEST_F(Ga15Test, Ga18WritesEachVlanEntryTenTimes) {
  OpenBoard(kGa18);
  auto device = Device(2, kGa18);
  device->registers().log.clear();
  gelda_clear_vfta(Hw());
  // The range from 0x5600 up to 0x5800 holds 128 four-byte entries, and ten writes to each give
  // 1280.
  size_t writes = 0;
  for (const auto& a : device->registers().log) {
    if (a.write && a.offset >= 0x5600 && a.offset < 0x5800) ++writes;
  }
  EXPECT_EQ(writes, 1280u);
  gelda_write_vfta(Hw(), 3, 0x10);
  // Twenty and not ten, because the log still holds the ten writes of the clear. Entry 3 lies at
  // 0x5600 + 3 * 4.
  EXPECT_EQ(device->registers().Count(0x5600 + 12, true), 20u);
  EXPECT_EQ(device->Peek(0x5600 + 12), 0x10u);
  // The pool switches and the packet-buffer sizes.
  gelda_tornu_set_anti_spoofing_pf(Hw(), true, 3);
  // For pool 3, bits 3 and 10 must be clear and the other low bits set, which gives 0xFBF7.
  EXPECT_EQ(device->Peek(0x5ACC) & 0xFFFF, 0xFFFFu & ~(1u << 3 | 1u << 10));
  EXPECT_EQ(gelda_rxpbs_adjust_ga17(Hw(), 2), 144);
  EXPECT_EQ(gelda_rxpbs_adjust_ga17(Hw(), 11), 0);
}

TEST_F(Ga15Test, EveryBoardLivesAndIsReleasedThroughTheModule) {
  // Counting through the boards relies on the enumerators being consecutive, with kGa15Copper
  // first and kGa19Dual last.
  for (uint8_t board = kGa15Copper; board <= kGa19Dual; ++board) {
    SCOPED_TRACE(int(board));
    ASSERT_EQ(Open(0xB0000000, Location(2, board, 0)), VEK_SUCCESS);
    _VekGeldaInitHardware(Adapter());
    LinkState state = {};
    state.Size = sizeof(state);
    EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
    EXPECT_EQ(VekToggleAdapterLed(handle, 1), VEK_SUCCESS);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    // Compared inside the loop, so a resource that Close() fails to return is reported for the
    // board that lost it.
    EXPECT_EQ(Holding(), start);
    EXPECT_EQ(Sync(board)->DriverBits(), 0u);
  }
}

}  // namespace
}  // namespace geldatest
