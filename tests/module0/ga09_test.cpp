// The ga09 group: ga09 and its second member, ga11, ga12, ga13 and the
// programmable-logic board; their tables, semaphores, NVM fix-ups and
// flash commit, the SerDes state machine, the reset and initialisation.

#include "emulator/nic/gelda/gelda_ga09_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Runs the driver against eight emulated boards and checks its decisions through three views: the
// fields of Hw(), the registers read with Peek, and the counters and access log kept by the
// emulator. Tests usually plant a register, an NVM word or a firmware claim, make one call, and
// then look at both the result and what was left held. Where accesses are counted, the log or
// counter is cleared just before the call, so that earlier set-up does not enter the figure.
// Tables that cover several boards close one before opening the next.
constexpr uint32_t kSync = 1u << 30;
// These flags are combined into the rxcw words of the state machine test: bit 30 for sync, bit 29
// for received configuration, bit 27 for invalid.
constexpr uint32_t kConfig = 1u << 29;
constexpr uint32_t kInvalid = 1u << 27;

// The values are device numbers on bus 2 and must match the order of the entries in Settings().
// They must also stay contiguous, since the last test counts from the first to the last.
enum Board : uint8_t {
  kGa09Copper,
  kGa09Fiber,
  kGa09Serdes,
  kGa09b,
  kGa11,
  kGa12,
  kGa13,
  kGa12Fpga,
};

class Ga09Test : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga09-copper@02:00.0;ga09-fiber@02:01.0;ga09-serdes@02:02.0;"
        "ga09b-copper@02:03.0;ga11-copper@02:04.0;ga12-copper@02:05.0;ga13-copper@02:06.0;"
        "ga12-fpga@02:07.0"};
  }
  bool Helper() const override { return true; }

  // The enumerator is passed straight on as the device number in the location.
  void OpenBoard(uint8_t board) {
    ASSERT_EQ(Open(0x30000000, Location(2, board, 0)), VEK_SUCCESS);
    ASSERT_EQ(gelda_setup_init_funcs(Hw(), true), GELDA_SUCCESS);
  }
  // One model type serves the group; it is asked for on the ga11 and SerDes boards as well as on
  // ga09.
  emu::GeldaGa09Model* Model(uint8_t board) {
    return Device(2, board)->Behaviour<emu::GeldaGa09Model>();
  }
};

TEST_F(Ga09Test, EachBoardGetsItsMediaPhyAndNvm) {
  // The function pointers record which variant the set-up installed. From MAC type 16 on, the NVM
  // is acquired through the ga12 semaphore itself instead of gelda_acquire_nvm_ga09.
  struct Case {
    uint8_t board;
    uint32_t macType, media, phyType, phyId, nvmType, words;
    int (*checkForLink)(GeldaHw*);
    int (*nvmAcquire)(GeldaHw*);
    int (*ledOn)(GeldaHw*);
  } cases[] = {
      {kGa09Copper, 13, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_GA35, 0x02A80380, GELDA_NVM_EEPROM_SPI,
       256, gelda_check_for_copper_link_generic, gelda_acquire_nvm_ga09, gelda_led_on_generic},
      {kGa09Fiber, 13, GELDA_MEDIA_FIBER, GELDA_PHY_TYPE_NONE, 0, GELDA_NVM_EEPROM_SPI, 256,
       gelda_check_for_fiber_link_generic, gelda_acquire_nvm_ga09, gelda_led_on_generic},
      {kGa09Serdes, 13, GELDA_MEDIA_SERDES, GELDA_PHY_TYPE_NONE, 0, GELDA_NVM_EEPROM_SPI, 256,
       gelda_check_for_serdes_link_ga09, gelda_acquire_nvm_ga09, gelda_led_on_generic},
      {kGa09b, 14, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_GA35, 0x02A80380, GELDA_NVM_EEPROM_SPI, 256,
       gelda_check_for_copper_link_generic, gelda_acquire_nvm_ga09, gelda_led_on_generic},
      {kGa11, 15, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_M88, 0x01410CC0, GELDA_NVM_FLASH_HW, 2048,
       gelda_check_for_copper_link_generic, gelda_acquire_nvm_ga09, gelda_led_on_generic},
      {kGa12, 16, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_M88_8, 0x01410CB1, GELDA_NVM_FLASH_HW, 2048,
       gelda_check_for_copper_link_generic, gelda_get_hw_semaphore_ga12, gelda_led_on_ga12},
      {kGa13, 17, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_M88_8, 0x01410CD0, GELDA_NVM_FLASH_HW, 2048,
       gelda_check_for_copper_link_generic, gelda_get_hw_semaphore_ga12, gelda_led_on_ga12},
      {kGa12Fpga, 16, GELDA_MEDIA_COPPER, GELDA_PHY_TYPE_M88, 0x01410CB1, GELDA_NVM_FLASH_HW, 2048,
       gelda_check_for_copper_link_generic, gelda_get_hw_semaphore_ga12, gelda_led_on_ga12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.board));
    OpenBoard(c.board);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->mac_type, c.macType);
    EXPECT_EQ(hw->media_type, c.media);
    EXPECT_EQ(hw->phy_type, c.phyType);
    EXPECT_EQ(hw->phy_id, c.phyId);
    EXPECT_EQ(hw->nvm_type, c.nvmType);
    EXPECT_EQ(hw->nvm_word_size, c.words);
    EXPECT_EQ(hw->mac_ops.check_for_link, c.checkForLink);
    EXPECT_EQ(hw->nvm_ops.acquire, c.nvmAcquire);
    EXPECT_EQ(hw->mac_ops.led_on, c.ledOn);
    // ga12 and the programmable-logic board share MAC type 16 and the PHY id 0x01410CB1, yet get
    // different PHY types, so this flag has to tell them apart.
    EXPECT_EQ(hw->fpga_board, c.board == kGa12Fpga);
    EXPECT_EQ(hw->rar_count, 15u);
    EXPECT_EQ(gelda_validate_nvm_checksum(hw), GELDA_SUCCESS);
    // Reset and initialisation leave the group's marks and no semaphore.
    auto device = Device(2, c.board);
    // The count is taken here so that resets made while opening are left out and exactly one more
    // is expected.
    unsigned resets = device->deviceResets;
    EXPECT_EQ(gelda_reset_hw(hw), GELDA_SUCCESS);
    EXPECT_EQ(device->deviceResets, resets + 1);
    EXPECT_EQ(gelda_init_hw(hw), GELDA_SUCCESS);
    // Only the first member of the ga09 pair, type 13, gets this bit; type 14 does not.
    EXPECT_EQ(device->Peek(0x1100) & 1, c.macType == 13 ? 1u : 0u);
    // The marks overlap at ga11: type 15 still has both of these bits set, as ga09 does, but
    // already has bit 27 of 0x5B00, as ga12 does.
    EXPECT_EQ((device->Peek(0x5008) >> 16) & 3, c.macType <= 15 ? 3u : 0u);
    EXPECT_EQ(device->Peek(0x5B64) & 1, c.macType >= 16 ? 1u : 0u);
    EXPECT_EQ((device->Peek(0x5B00) >> 27) & 1, c.macType >= 15 ? 1u : 0u);
    EXPECT_EQ(device->Peek(0x3828) & 0x017F0000, 0x01410000u);
    // Bit 5 of 0x0F00 is the interface ownership and the low two bits of 0x5B50 are the semaphore.
    // Any of them left set would mean that the reset or the initialisation did not release what it
    // took.
    EXPECT_EQ(device->Peek(0x0F00) & 0x20, 0u);
    EXPECT_EQ(device->Peek(0x5B50) & 3, 0u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga09Test, TheSerdesStateMachineMakesOneTransitionPerCheck) {
  // Each row gives a starting state, what the receiver and the link bit show, and the state after
  // a single gelda_check_for_link. Reaching a final state over several steps therefore takes
  // several rows.
  struct Case {
    const char* name;
    uint32_t state;
    std::vector<uint32_t> rxcw;  // successive reads of the receive configuration word
    bool linkUp;
    uint32_t newState;
    bool serdesUp;
    // Forcing the link writes the stored word without bit 31, 0x000001A0; returning to negotiation
    // from the forced or the down state writes it whole, 0x800001A0.
    uint32_t txcw;  // 0x178 afterwards (0: not written)
    // Only bits 6 and 0 of register 0 are compared; they are expected when the link is forced up
    // and in no other row.
    uint32_t ctrlBits;
  } cases[] = {
      {"an_prog forced",
       GELDA_SERDES_LINK_AUTONEG_PROGRESS,
       {kSync},
       false,
       GELDA_SERDES_LINK_FORCED_UP,
       true,
       0x000001A0,
       0x41},
      {"forced stays",
       GELDA_SERDES_LINK_FORCED_UP,
       {kSync},
       true,
       GELDA_SERDES_LINK_FORCED_UP,
       true,
       0,
       0},
      {"forced sees /C/",
       GELDA_SERDES_LINK_FORCED_UP,
       {kSync | kConfig},
       true,
       GELDA_SERDES_LINK_AUTONEG_PROGRESS,
       false,
       0x800001A0,
       0},
      {"an_prog up",
       GELDA_SERDES_LINK_AUTONEG_PROGRESS,
       {kSync | kConfig},
       true,
       GELDA_SERDES_LINK_AUTONEG_COMPLETE,
       true,
       0,
       0},
      {"an_prog down",
       GELDA_SERDES_LINK_AUTONEG_PROGRESS,
       {kSync | kConfig},
       false,
       GELDA_SERDES_LINK_DOWN,
       false,
       0,
       0},
      {"an_up stays",
       GELDA_SERDES_LINK_AUTONEG_COMPLETE,
       {kSync},
       true,
       GELDA_SERDES_LINK_AUTONEG_COMPLETE,
       true,
       0,
       0},
      {"an_up loses link",
       GELDA_SERDES_LINK_AUTONEG_COMPLETE,
       {kSync},
       false,
       GELDA_SERDES_LINK_AUTONEG_PROGRESS,
       false,
       0,
       0},
      {"down restarts",
       GELDA_SERDES_LINK_DOWN,
       {kSync},
       false,
       GELDA_SERDES_LINK_AUTONEG_PROGRESS,
       false,
       0x800001A0,
       0},
      {"no sync",
       GELDA_SERDES_LINK_AUTONEG_COMPLETE,
       {0},
       true,
       GELDA_SERDES_LINK_DOWN,
       false,
       0,
       0},
      {"invalid then lost",
       GELDA_SERDES_LINK_AUTONEG_COMPLETE,
       {kSync | kInvalid, kSync | kInvalid, kInvalid},
       true,
       GELDA_SERDES_LINK_DOWN,
       false,
       0,
       0},
      {"invalid five times",
       GELDA_SERDES_LINK_FORCED_UP,
       {kSync | kInvalid, kSync | kInvalid, kSync | kConfig | kInvalid},
       true,
       GELDA_SERDES_LINK_AUTONEG_PROGRESS,
       false,
       0x80000000,
       0},
  };
  // One board serves the whole table, so the loop must plant again whatever a row depends on.
  OpenBoard(kGa09Serdes);
  auto device = Device(2, kGa09Serdes);
  auto* model = Model(kGa09Serdes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hw()->serdes_link_state = c.state;
    // The flag starts as the opposite of what is expected, so a transition that forgets to write
    // it fails.
    Hw()->serdes_link_up = !c.serdesUp;
    Hw()->tx_config_word = 0x800001A0;
    // Starting from 0 shows whether the register was written. It also explains the last row:
    // 0x80000000 is bit 31 added to this 0, whereas the stored word would bring 0x1A0 with it.
    device->Poke(0x178, 0);
    device->Poke(0x0, 0);
    // Bit 1 of register 8 is the link bit. The override stays in force until it is replaced by the
    // next row or cleared after the loop.
    device->registers().faults.Set(emu::RegisterFault::Value(0x8, c.linkUp ? 0x2u : 0u, 0x2));
    model->rxcw = c.rxcw;
    // The read count restarts with each row, so the total checked after the loop is that of the
    // last row. That row lists three words but makes seven reads.
    model->rxcwReads = 0;
    EXPECT_EQ(gelda_check_for_link(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(Hw()->serdes_link_state, c.newState);
    // Going from negotiation to down leaves the flag as it was, so the "an_prog down" row, the one
    // with this pair of states, cannot check it.
    if (c.state != GELDA_SERDES_LINK_AUTONEG_PROGRESS || c.newState != GELDA_SERDES_LINK_DOWN) {
      EXPECT_EQ(Hw()->serdes_link_up, c.serdesUp);
    }
    EXPECT_EQ(device->Peek(0x178), c.txcw);
    EXPECT_EQ(device->Peek(0x0) & 0x41, c.ctrlBits);
  }
  // Five more reads that never show the loss make seven reads in all.
  EXPECT_EQ(model->rxcwReads, 7u);
  // A reset starts the machine over.
  Hw()->serdes_link_state = GELDA_SERDES_LINK_AUTONEG_COMPLETE;
  // The last row left the link bit forced on; it is removed so that the reset sees the board's own
  // status.
  device->registers().faults.Clear(0x8);
  EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(Hw()->serdes_link_state, GELDA_SERDES_LINK_DOWN);
}

TEST_F(Ga09Test, SmbiHeldByFirmwareIsWaitedForThriceThenLookedAtOnce) {
  OpenBoard(kGa09Copper);
  auto device = Device(2, kGa09Copper);
  // With SMBI held the first stage times out, yet the acquisition succeeds, because the second
  // stage, the driver bit, is still free.
  device->firmwareHoldsSmbi = true;
  std::vector<size_t> reads;
  for (int i = 0; i < 4; ++i) {
    // Clearing the log in each round makes the count belong to one acquisition.
    device->registers().log.clear();
    EXPECT_EQ(gelda_get_hw_semaphore_ga09(Hw()), GELDA_SUCCESS);  // the driver bit decides
    // This counts reads, so the write that sets the driver bit is not in the figure. It is taken
    // before the release, whose accesses would otherwise be added.
    reads.push_back(device->registers().Count(0x5B50, false, true));
    gelda_put_hw_semaphore_ga09(Hw());
  }
  // Each timeout adds one. The first three rounds begin with 0, 1 and 2 and wait in full; the
  // fourth begins with 3 and looks once.
  EXPECT_EQ(Hw()->dev_spec.ga09.smbi_timeout_count, 4u);
  EXPECT_EQ(reads[0], 257u + 2);  // nvm_word_size + 1 looks, then read, write, read
  EXPECT_EQ(reads[2], 257u + 2);
  EXPECT_EQ(reads[3], 1u + 2);
  // The driver bit taken by firmware too: -1, both bits given back.
  device->firmwareHoldsSwesmbi = true;
  EXPECT_EQ(gelda_get_hw_semaphore_ga09(Hw()), GELDA_ERR_NVM);
  // A failed acquisition must leave neither bit set, or the next one would wait for the driver's
  // own leftover.
  EXPECT_EQ(device->Peek(0x5B50) & 3, 0u);
  device->firmwareHoldsSmbi = false;
  device->firmwareHoldsSwesmbi = false;

  // The MAC initialiser takes a stale SMBI by force, once: 0x5B58 bit 1
  // remembers it on the ga09 pair.
  device->Poke(0x5B50, 1);
  // The mark is cleared first, so the next call counts as the first initialisation.
  device->Poke(0x5B58, 0);
  EXPECT_EQ(gelda_init_mac_params(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0x5B50) & 1, 0u);
  EXPECT_EQ(device->Peek(0x5B58) & 2, 2u);
  // The initialiser also forgets the four timeouts counted above, so later acquisitions wait in
  // full again.
  EXPECT_EQ(Hw()->dev_spec.ga09.smbi_timeout_count, 0u);
  device->Poke(0x5B50, 1);
  EXPECT_EQ(gelda_init_mac_params(Hw()), GELDA_SUCCESS);
  // With the mark already set, the same stale bit is left alone: it may now belong to a real
  // holder.
  EXPECT_EQ(device->Peek(0x5B50) & 1, 1u);
  // The bit was planted by hand and nobody will release it, so the test takes it away itself.
  device->Poke(0x5B50, 0);
}

TEST_F(Ga09Test, TheInterfaceOwnershipGivesUpAfterTenTries) {
  OpenBoard(kGa11);
  auto device = Device(2, kGa11);
  EXPECT_EQ(gelda_get_hw_semaphore_ga11(Hw()), GELDA_SUCCESS);
  // Ownership is bit 5 of 0xF00: set while held and clear after the release.
  EXPECT_EQ(device->Peek(0xF00) & 0x20, 0x20u);
  gelda_put_hw_semaphore_ga11(Hw());
  EXPECT_EQ(device->Peek(0xF00) & 0x20, 0u);
  Model(kGa11)->ownershipRefused = true;
  // Writes from the successful acquisition above must not be counted with the refused one.
  device->registers().log.clear();
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_get_hw_semaphore_ga11(Hw()), GELDA_ERR_PHY);
  // Ten tries in 20 ms make 2 ms a try. The comparison is exact, so a changed delay or try count
  // shows here.
  EXPECT_EQ(NowMs() - before, 20u);
  EXPECT_EQ(device->registers().Count(0xF00, true), 11u);  // ten tries and the release
  // The reset goes on without it.
  unsigned resets = device->deviceResets;
  // Ownership is still refused here; the reset must succeed all the same and leave the bit clear.
  EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->deviceResets, resets + 1);
  EXPECT_EQ(device->Peek(0xF00) & 0x20, 0u);
}

TEST_F(Ga09Test, WritesFixWordsUpInTheCallersBuffer) {
  // The differences are single bits or a field: word 0x19 gains bit 12, word 0x1B loses bits 9-6
  // on ga09 but only bit 6 on ga12, and word 0x4A loses bit 5 on ga11. The last two rows show
  // words that pass unchanged.
  struct Case {
    uint8_t board;
    uint16_t word, before, after;
  } cases[] = {
      {kGa09Copper, 0x19, 0x0000, 0x1000}, {kGa09Copper, 0x1B, 0xFFFF, 0xFC3F},
      {kGa12, 0x1B, 0xFFFF, 0xFFBF},       {kGa11, 0x4A, 0xFFFF, 0xFFDF},
      {kGa09Copper, 0x4A, 0xFFFF, 0xFFFF}, {kGa11, 0x18, 0x1234, 0x1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.board) << " word " << c.word);
    OpenBoard(c.board);
    uint16_t data = c.before;
    // The test holds the NVM around the write itself and must release it afterwards on the same
    // board.
    ASSERT_EQ(Hw()->nvm_ops.acquire(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(gelda_write_nvm(Hw(), c.word, 1, &data), GELDA_SUCCESS);
    Hw()->nvm_ops.release(Hw());
    // The correction is made in the caller's variable, so a caller that keeps its buffer sees the
    // corrected word and not the one it passed in.
    EXPECT_EQ(data, c.after);
    EXPECT_EQ(Device(2, c.board)->nvm.Read(c.word), c.after);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  // The write register refuses a range beyond the NVM.
  OpenBoard(kGa11);
  uint16_t words[2] = {};
  auto* model = Model(kGa11);
  // The counter restarts so that the 0 expected below shows that the refusals came before the
  // first write.
  model->eewrWrites = 0;
  // 2047 + 2 = 2049 passes the 2048 words although the first word is in range. The next two calls
  // are refused for a start beyond the end and for a count of zero.
  EXPECT_EQ(gelda_write_nvm_eewr_ga09(Hw(), 2047, 2, words), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_write_nvm_eewr_ga09(Hw(), 2048, 1, words), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_write_nvm_eewr_ga09(Hw(), 0x30, 0, words), GELDA_ERR_NVM);
  EXPECT_EQ(model->eewrWrites, 0u);
  // 2046 + 2 = 2048 ends exactly at the last word, so it is accepted with one register write for
  // each word.
  EXPECT_EQ(gelda_write_nvm_eewr_ga09(Hw(), 2046, 2, words), GELDA_SUCCESS);
  EXPECT_EQ(model->eewrWrites, 2u);
}

TEST_F(Ga09Test, TheFlashChecksumFixSetsTheBitAndCommits) {
  OpenBoard(kGa11);
  auto device = Device(2, kGa11);
  auto* model = Model(kGa11);
  // Clearing word 0x10 removes the bit that would waive the fix.
  device->nvm.Write(0x10, 0);
  // Bit 15 is clear in 0x0012, so the fix has to act: 0x0012 with bit 15 set is 0x8012.
  device->nvm.Write(0x23, 0x0012);
  device->Poke(0x103C, 0xDB00);  // the extra commit step
  device->registers().log.clear();
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->nvm.Read(0x23), 0x8012);
  EXPECT_EQ(model->commits, 1u);
  // The log keeps the order of accesses, so this checks the sequence 0x40 then 0x80 as well as the
  // values.
  std::vector<uint32_t> hicr;
  for (const auto& a : device->registers().log) {
    if (a.write && a.offset == 0x8F00) hicr.push_back(a.value);
  }
  EXPECT_EQ(hicr, (std::vector<uint32_t>{0x40, 0x80}));
  // Once set, the bit needs no commit; word 0x10 bit 4 waives the fix.
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_SUCCESS);
  device->nvm.Write(0x23, 0x0012);
  device->nvm.Write(0x10, 0x0010);
  EXPECT_EQ(gelda_fix_nvm_checksum_ga09(Hw()), GELDA_SUCCESS);
  // Still the one commit from the first validation: neither the bit already set nor the waiver
  // started another.
  EXPECT_EQ(model->commits, 1u);
  EXPECT_EQ(device->nvm.Read(0x23), 0x0012);

  // A commit that never ends: -1 after 2 s, and nothing started behind a
  // commit still running.
  model->commitStuck = true;
  // The time is taken before the call so that the whole wait for the stuck commit is measured.
  uint64_t before = NowMs();
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_ERR_NVM);
  EXPECT_GE(NowMs() - before, 2000u);
  // The first update did start its commit, which raises the count from 1 to 2, and then timed out.
  // The second finds that commit still running and must fail without starting a third.
  EXPECT_EQ(model->commits, 2u);
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(model->commits, 2u);
}

TEST_F(Ga09Test, TheLocallyAdministeredAddressKeepsTheLastEntryOnGa09Only) {
  for (uint8_t board : {kGa09Copper, kGa09b}) {
    SCOPED_TRACE(int(board));
    OpenBoard(board);
    auto device = Device(2, board);
    EXPECT_EQ(gelda_reset_hw(Hw()), GELDA_SUCCESS);
    // The reset itself turns the state on for ga09; ga09b reports false.
    EXPECT_EQ(gelda_get_laa_state_ga09(Hw()), board == kGa09Copper);
    // Address entries are 8 bytes apart and rar_count is 15, so 14 is the last entry. Entry 13
    // gets the same value as a control: it must be cleared on both boards. Both are planted after
    // the reset, so that the initialisation finds them.
    device->Poke(0x5400 + 8 * 14, 0x44332211);
    device->Poke(0x5400 + 8 * 13, 0x44332211);
    EXPECT_EQ(gelda_init_hw(Hw()), GELDA_SUCCESS);
    EXPECT_EQ(device->Peek(0x5400 + 8 * 13), 0u);
    EXPECT_EQ(device->Peek(0x5400 + 8 * 14), board == kGa09Copper ? 0x44332211u : 0u);
    // Asking for the state on ga09b has no effect, as the next check shows.
    gelda_set_laa_state_ga09(Hw(), true);
    EXPECT_EQ(gelda_get_laa_state_ga09(Hw()), board == kGa09Copper);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga09Test, TheVlanTableKeepsTheManageabilityVlanFromGa11On) {
  for (uint8_t board : {kGa12, kGa09Copper}) {
    SCOPED_TRACE(int(board));
    OpenBoard(board);
    auto device = Device(2, board);
    // Bytes 6 and 7 hold the VLAN number, low byte first. VLAN 100 falls in table word 100 / 32 =
    // 3, at bit 100 % 32 = 4, which is 0x10.
    Hw()->mng_cookie[6] = 100;  // VLAN 100
    Hw()->mng_cookie[7] = 0;
    device->registers().log.clear();
    gelda_clear_vfta(Hw());
    // A single write to word 3 means that the kept bit goes in with the clearing; the word is not
    // zeroed first and restored later, which would drop the VLAN for a moment.
    EXPECT_EQ(device->registers().Count(0x5600 + 4 * 3, true), 1u);
    EXPECT_EQ(device->Peek(0x5600 + 4 * 3), board == kGa12 ? 0x10u : 0u);
    for (uint32_t i = 0; i < 128; ++i) {
      if (i != 3) {
        EXPECT_EQ(device->Peek(0x5600 + 4 * i), 0u) << i;
      }
    }
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga09Test, LedDefaultsAndTheGa12LedOn) {
  // ga09 replaces both 0xFFFF and 0x0000 by 0x8911 and passes other words through. ga12 keeps
  // 0xFFFF, but turns 0xF746 into 0x1811.
  struct Case {
    uint8_t board;
    uint16_t word4, led;
  } cases[] = {
      {kGa12, 0xFFFF, 0xFFFF},  {kGa12, 0xF746, 0x1811},       {kGa09Copper, 0xFFFF, 0x8911},
      {kGa09b, 0x0000, 0x8911}, {kGa09Copper, 0xF746, 0xF746},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.board) << " " << c.word4);
    OpenBoard(c.board);
    Device(2, c.board)->nvm.Write(4, c.word4);
    uint16_t led = 0;
    EXPECT_EQ(gelda_valid_led_default_ga09(Hw(), &led), GELDA_SUCCESS);
    EXPECT_EQ(led, c.led);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
  // Without link, ga12's "link" LEDs are inverted to light.
  OpenBoard(kGa12);
  auto device = Device(2, kGa12);
  device->registers().faults.Set(emu::RegisterFault::Value(0x8, 0, 0x2));
  // Each byte drives one LED. The two bytes of 0x0E get 0x40 added and become 0x4E; 0x0F and 0x01
  // are left alone.
  Hw()->led_ctl_on = 0x0E0F0E01;
  EXPECT_EQ(gelda_led_on(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0xE00), 0x4E0F4E01u);
  device->registers().faults.Set(emu::RegisterFault::Value(0x8, 0x2, 0x2));
  // With link the same stored value is written unchanged, so the inversion must not have been
  // saved in led_ctl_on.
  EXPECT_EQ(gelda_led_on(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(device->Peek(0xE00), 0x0E0F0E01u);
}

TEST_F(Ga09Test, EveryBoardLivesAndIsReleasedThroughTheModule) {
  // The loop relies on Board being contiguous; a board added after kGa12Fpga needs a new upper
  // bound.
  for (uint8_t board = kGa09Copper; board <= kGa12Fpga; ++board) {
    SCOPED_TRACE(int(board));
    ASSERT_EQ(Open(0xB0000000, Location(2, board, 0)), VEK_SUCCESS);
    _VekGeldaInitHardware(Adapter());
    LinkState state = {};
    // The structure carries its own size, which is filled in before the call.
    state.Size = sizeof(state);
    EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
    EXPECT_EQ(VekToggleAdapterLed(handle, 1), VEK_SUCCESS);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    // Checked after each board, so the trace names the one that left something behind.
    EXPECT_EQ(Holding(), start);
  }
}

}  // namespace
}  // namespace geldatest
