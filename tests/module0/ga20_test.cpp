// The ga20 to ga22 generations: the shadow RAM over a flash with its
// chunked reads, word writes and commit, the iNVM of the flash-less parts
// (record walk, defaults, version and image type), the semaphore's single
// forced clear and the PLL work-around.

#include "emulator/nic/gelda/gelda_ga20_model.h"
#include "emulator/nic/gelda/gelda_sync_models.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

// Checks the ga20 to ga22 driver code on four emulated boards, two with a flash behind a shadow
// RAM and two that take their NVM words from the iNVM. The tests prepare the device from outside,
// by poking iNVM dwords and semaphore bits or setting fault switches in the model, then call
// gelda_ functions and compare the results with the register log and the model's counters. Order
// matters inside a test: the log is cleared just before the call it measures, and the one forced
// semaphore clear is used up until the next set-up.
enum Board : uint8_t { kGa20Flash, kGa20Flashless, kGa21Flashless, kGa22 };

// Start of the iNVM's 64 dwords; dword n is at kInvm + 4 * n, so the last one is at 0x1221C.
constexpr uint32_t kInvm = 0x12120;
constexpr uint32_t kSrwr = 0x12018;

// Builds a one-dword word record: type 1 in the low bits, the word address from bit 9 and the
// value in the upper half. WordRecord(0x0A, 0x1234) gives 0x12341401. The address must stay below
// 0x80, or it would run into the value.
uint32_t WordRecord(uint32_t address, uint16_t value) {
  return static_cast<uint32_t>(value) << 16 | address << 9 | 1u;
}

class Ga20Test : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga20-flash@02:00.0;ga20-flashless@02:01.0;ga21-flashless@02:02.0;"
        "ga22-copper@02:03.0"};
  }
  bool Helper() const override { return true; }

  void OpenBoard(uint8_t board) {
    ASSERT_EQ(Open(0x30000000, Location(2, board, 0)), VEK_SUCCESS);
    (void)gelda_setup_init_funcs(Hw(), true);  // the mailbox initialiser is not ours
  }
  emu::GeldaGa20Model* Model(uint8_t board) {
    return Device(2, board)->Behaviour<emu::GeldaGa20Model>();
  }
  emu::GeldaSwFwSync* Sync(uint8_t board) {
    return Device(2, board)->Behaviour<emu::GeldaSwFwSync>();
  }
};

TEST_F(Ga20Test, EachBoardGetsTheShadowRamOrTheInvm) {
  struct Case {
    uint8_t board;
    uint32_t macType, nvmType;
    int (*read)(GeldaHw*, uint16_t, uint16_t, uint16_t*);
    int (*acquire)(GeldaHw*);
    int (*initHw)(GeldaHw*);
    int (*readReg)(GeldaHw*, uint32_t, uint16_t*);
  } cases[] = {
      {kGa20Flash, 32, GELDA_NVM_FLASH_HW, gelda_read_nvm_srrd_ga20, gelda_acquire_nvm_ga20,
       gelda_init_hw_ga20, gelda_read_phy_reg_ga39},
      {kGa20Flashless, 32, GELDA_NVM_INVM, gelda_read_invm_ga20, gelda_acquire_nvm_ga20,
       gelda_init_hw_ga20, gelda_read_phy_reg_ga39},
      {kGa21Flashless, 33, GELDA_NVM_INVM, gelda_read_invm_ga20, gelda_acquire_nvm_ga20,
       gelda_init_hw_ga20, gelda_read_phy_reg_ga39},
      {kGa22, 34, GELDA_NVM_FLASH_HW, gelda_read_nvm_srrd_ga22, gelda_acquire_nvm_ga22,
       gelda_init_hw_ga22, gelda_read_phy_reg_ga35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.board));
    OpenBoard(c.board);
    GeldaHw* hw = Hw();
    EXPECT_EQ(hw->mac_type, c.macType);
    EXPECT_EQ(hw->nvm_type, c.nvmType);
    EXPECT_EQ(hw->nvm_word_size, 1024u);
    EXPECT_EQ(hw->nvm_ops.read, c.read);
    EXPECT_EQ(hw->nvm_ops.acquire, c.acquire);
    EXPECT_EQ(hw->mac_ops.init_hw, c.initHw);
    EXPECT_EQ(hw->mac_ops.acquire_swfw_sync, gelda_acquire_swfw_sync_ga20);
    EXPECT_EQ(hw->phy_ops.read_reg, c.readReg);
    EXPECT_EQ(hw->phy_id, 0x01410C00u);
    EXPECT_EQ(hw->phy_type, GELDA_PHY_TYPE_M88_15);
    EXPECT_EQ(hw->rar_count, 16u);
    // Must still be armed at this point; a stuck semaphore met earlier would have used it up.
    EXPECT_TRUE(hw->dev_spec.ga15.clear_semaphore_once);
    EXPECT_EQ(gelda_validate_nvm_checksum(hw), GELDA_SUCCESS);
    EXPECT_EQ(gelda_reset_hw(hw), GELDA_SUCCESS);
    EXPECT_EQ(gelda_init_hw(hw), GELDA_SUCCESS);
    // Looked at after the reset and the init, unlike the other pointers, so this is the one in
    // force once the board is up.
    EXPECT_EQ(hw->phy_ops.get_cfg_done,
              c.board == kGa22 ? gelda_get_cfg_done_ga22 : gelda_get_cfg_done_ga20);
    EXPECT_EQ(Sync(c.board)->DriverBits(), 0u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga20Test, ALongShadowRamReadIsTakenInChunksOf512Words) {
  OpenBoard(kGa20Flash);
  auto device = Device(2, kGa20Flash);
  // Multiples of three give each word its own value, so a chunk stored at the wrong place or read
  // twice would show.
  for (uint16_t i = 0; i < 700; ++i) device->nvm.Write(100 + i, static_cast<uint16_t>(i * 3));
  std::vector<uint16_t> words(600);
  device->registers().log.clear();
  EXPECT_EQ(gelda_read_nvm(Hw(), 100, 600, words.data()), GELDA_SUCCESS);
  for (uint16_t i = 0; i < 600; ++i) ASSERT_EQ(words[i], static_cast<uint16_t>(i * 3)) << i;
  // EERD starts while the NVM is held, per holding.
  std::vector<unsigned> chunks;
  std::vector<uint32_t> firstAddress;
  bool held = false;
  for (const auto& a : device->registers().log) {
    if (!a.write) continue;
    if (a.offset == 0x5B5C) {
      bool now = (a.value & 1) != 0;
      // A change from free to held opens a new chunk, while a further write with bit 0 still set
      // does not. A holding without any read would remain in the list as 0 and fail the
      // comparison.
      if (now && !held) chunks.push_back(0);
      held = now;
    } else if (a.offset == 0x14) {
      ASSERT_TRUE(held);
      // Recorded before the counter goes up, so this catches just the first address of a holding.
      // The second chunk must start at 100 + 512 = 612 and take the remaining 88 words.
      if (chunks.back() == 0) firstAddress.push_back((a.value >> 2) & 0x3FFF);
      ++chunks.back();
    }
  }
  EXPECT_EQ(chunks, (std::vector<unsigned>{512, 88}));
  EXPECT_EQ(firstAddress, (std::vector<uint32_t>{100, 612}));
  EXPECT_EQ(Sync(kGa20Flash)->DriverBits(), 0u);
}

TEST_F(Ga20Test, TheChecksumUpdateCommitsAndReportsBothTimeOuts) {
  OpenBoard(kGa20Flash);
  auto device = Device(2, kGa20Flash);
  auto* model = Model(kGa20Flash);
  uint16_t word = 0x4321;
  EXPECT_EQ(gelda_write_nvm(Hw(), 0x10, 1, &word), GELDA_SUCCESS);
  EXPECT_EQ(device->nvm.Read(0x10), 0x4321);
  // The write changed a word without touching the checksum, so validation must fail until the
  // update has run.
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_SUCCESS);
  EXPECT_EQ(model->commits, 1u);
  EXPECT_EQ(gelda_validate_nvm_checksum(Hw()), GELDA_SUCCESS);

  // A commit that never ends: the second wait times out, then the first.
  model->commitNever = true;
  // The commit is started and then never finishes, so the counter rises to 2 although the call
  // fails.
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(model->commits, 2u);
  // The earlier commit is still pending, so this call gives up in the wait before its own commit,
  // and the counter stays at 2.
  EXPECT_EQ(gelda_update_nvm_checksum(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(model->commits, 2u);
  EXPECT_EQ(Sync(kGa20Flash)->DriverBits(), 0u);

  // A word whose done bit never comes is reported, not taken as written.
  model->srwrNeverDone = true;
  EXPECT_EQ(gelda_write_nvm_srwr(Hw(), 0x11, 1, &word), GELDA_ERR_NVM);
  model->srwrNeverDone = false;
  // Out of bounds: refused before any register.
  device->registers().log.clear();
  // The three calls ask for no words, for a run ending one past the 1024 words (1023 + 2 = 1025),
  // and for a start beyond the last word.
  EXPECT_EQ(gelda_write_nvm_srwr(Hw(), 0x11, 0, &word), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_write_nvm_srwr(Hw(), 1023, 2, &word), GELDA_ERR_NVM);
  EXPECT_EQ(gelda_write_nvm_srwr(Hw(), 1024, 1, &word), GELDA_ERR_NVM);
  EXPECT_EQ(device->registers().Count(kSrwr, true), 0u);
}

TEST_F(Ga20Test, TheFlashlessReadAnswersEveryWordOfTheRun) {
  OpenBoard(kGa20Flashless);
  struct Case {
    uint16_t word;
    uint16_t value;
  } cases[] = {
      {0x00, 0x1100}, {0x01, 0x3322}, {0x02, 0x5544}, {0x04, 0x0819}, {0x0B, 0x0001},
      {0x0C, 0x7A1E}, {0x0D, 0x1533}, {0x0E, 0x7A1E}, {0x0F, 0x7243}, {0x13, 0x00C1},
      {0x1C, 0x0184}, {0x1F, 0x200C}, {0x20, 0xFFFF}, {0x03, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    uint16_t words[2] = {0, 0xABCD};  // the second guards the end of a one-word read
    EXPECT_EQ(gelda_read_nvm(Hw(), c.word, 1, words), GELDA_SUCCESS);
    EXPECT_EQ(words[0], c.value);
    EXPECT_EQ(words[1], 0xABCD);
  }
  uint16_t run[6] = {};
  // A run must give the same answers as single reads, position by position. Words 3 and 5 come
  // back as 0xFFFF without failing the call or shifting word 4.
  EXPECT_EQ(gelda_read_nvm(Hw(), 0, 6, run), GELDA_SUCCESS);
  uint16_t expected[6] = {0x1100, 0x3322, 0x5544, 0xFFFF, 0x0819, 0xFFFF};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(run[i], expected[i]) << i;
  // Writes go nowhere; the checksum is not looked at.
  uint16_t word = 0x1234;
  EXPECT_EQ(gelda_write_nvm(Hw(), 0x10, 1, &word), GELDA_SUCCESS);
  EXPECT_EQ(Device(2, kGa20Flashless)->registers().Count(kSrwr, true), 0u);
  // The MAC address missing from the iNVM.
  auto device = Device(2, kGa20Flashless);
  // Clears the first record, so a MAC address word can no longer be found. That must fail the
  // whole read, whereas a word such as 0x20 is answered with 0xFFFF.
  device->Poke(kInvm, 0);
  EXPECT_EQ(gelda_read_nvm(Hw(), 0, 3, run), GELDA_ERR_INVM_VALUE_NOT_FOUND);
}

TEST_F(Ga20Test, TheInvmWalkSkipsTheDwordsOfLongRecords) {
  OpenBoard(kGa20Flashless);
  auto device = Device(2, kGa20Flashless);
  // Removes the board's own records, so the walk meets only the ones laid out below.
  for (uint32_t n = 0; n < 64; ++n) device->Poke(kInvm + 4 * n, 0);
  for (uint32_t n = 0; n < 5; ++n) device->Poke(kInvm + 4 * n, 0x3);  // one-dword records
  // The dword after this one belongs to the record, so the 0xDEAD entry looks like a word record
  // but must be skipped. In the same way the record at dword 8 covers 8 to 16, which hides 0xBEEF
  // and makes dword 17 the next one examined.
  device->Poke(kInvm + 4 * 5, 0x2);                                   // two dwords
  device->Poke(kInvm + 4 * 6, WordRecord(0x0A, 0xDEAD));              // inside it
  device->Poke(kInvm + 4 * 7, WordRecord(0x0A, 0x1234));
  device->Poke(kInvm + 4 * 8, 0x4);  // nine dwords
  device->Poke(kInvm + 4 * 9, WordRecord(0x0B, 0xBEEF));
  device->Poke(kInvm + 4 * 17, WordRecord(0x0C, 0x5678));
  device->registers().log.clear();
  uint16_t value = 0;
  EXPECT_EQ(gelda_read_invm_word_ga20(Hw(), 0x0A, &value), GELDA_SUCCESS);
  EXPECT_EQ(value, 0x1234);
  // These counts have to be taken before the next read, which walks the same dwords again. They
  // show that the inside of a long record is not even read.
  EXPECT_EQ(device->registers().Count(kInvm + 4 * 6, false, true), 0u);
  EXPECT_EQ(device->registers().Count(kInvm + 4 * 5, false, true), 1u);
  EXPECT_EQ(gelda_read_invm_word_ga20(Hw(), 0x0C, &value), GELDA_SUCCESS);
  EXPECT_EQ(value, 0x5678);
  EXPECT_EQ(gelda_read_invm_word_ga20(Hw(), 0x0B, &value), GELDA_ERR_INVM_VALUE_NOT_FOUND);
  EXPECT_EQ(gelda_read_invm_word_ga22(Hw(), 0x0A, &value), GELDA_SUCCESS);
}

TEST_F(Ga20Test, TheInvmVersionAndImageTypeOnSeveralLayouts) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> dwords;  // index, value
    int result;
    uint8_t major, minor, imageType;
  } cases[] = {
      {"empty", {}, GELDA_SUCCESS, 0, 0, 0},
      {"version in the last record", {{61, 0x123u << 3}}, GELDA_SUCCESS, 0x12, 0x3, 0},
      {"version in the successor",
       {{61, 0x55u << 13 | 0x66u << 3 | 0x2Au << 23}, {60, 0x1}},
       GELDA_SUCCESS,
       0x5,
       0x5,
       0x2A},
  };
  OpenBoard(kGa20Flashless);
  auto device = Device(2, kGa20Flashless);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t n = 0; n < 64; ++n) device->Poke(kInvm + 4 * n, 0);
    for (const auto& d : c.dwords) device->Poke(kInvm + 4 * d.first, d.second);
    GeldaFwVersion version = {};
    // Preset to a value that no case expects, so the empty layout passes only if the function
    // really writes 0.
    version.invm_image_type = 0xEE;
    EXPECT_EQ(gelda_read_invm_version(Hw(), &version), c.result);
    EXPECT_EQ(version.invm_major, c.major);
    EXPECT_EQ(version.invm_minor, c.minor);
    EXPECT_EQ(version.invm_image_type, c.imageType);
    GeldaFwVersion again = {};
    EXPECT_EQ(gelda_read_invm_version_ga22(Hw(), &again), c.result);
    EXPECT_EQ(again.invm_major, c.major);
  }
}

TEST_F(Ga20Test, AStuckSmbiIsClearedByForceOncePerSetUp) {
  OpenBoard(kGa20Flash);
  auto device = Device(2, kGa20Flash);
  device->Poke(0x5B50, 1);  // left set by someone
  // Succeeds by clearing the stuck bit, which costs the one permitted forced clear. With that
  // gone, the same stuck bit must make the next attempts fail and must be left set.
  EXPECT_EQ(gelda_acquire_swfw_sync_ga20(Hw(), 0x1), GELDA_SUCCESS);
  EXPECT_FALSE(Hw()->dev_spec.ga15.clear_semaphore_once);
  gelda_release_swfw_sync_ga20(Hw(), 0x1);
  device->Poke(0x5B50, 1);
  EXPECT_EQ(gelda_get_hw_semaphore_ga20(Hw()), GELDA_ERR_NVM);
  EXPECT_EQ(device->Peek(0x5B50) & 1, 1u);
  EXPECT_EQ(gelda_acquire_swfw_sync_ga20(Hw(), 0x1), GELDA_ERR_SWFW_SYNC);
  // Freed by hand, so that the flag checked below is re-armed by the set-up and not used up again
  // on a stuck bit.
  device->Poke(0x5B50, 0);
  // The next set-up may clear it once more.
  (void)gelda_setup_init_funcs(Hw(), true);
  EXPECT_TRUE(Hw()->dev_spec.ga15.clear_semaphore_once);
  EXPECT_EQ(Sync(kGa20Flash)->DriverBits(), 0u);
}

TEST_F(Ga20Test, ThePllWorkaroundResetsAnUnconfiguredPllUpToFiveTimes) {
  struct Case {
    unsigned unconfigured;
    int result;
    // Two writes belong to each unconfigured pass, so 2 passes give 4. Five passes reach the
    // limit: 10 writes, and gelda_init_hw returns the PHY error.
    unsigned pllWrites;
  } cases[] = {{0, GELDA_SUCCESS, 0}, {2, GELDA_SUCCESS, 4}, {5, GELDA_ERR_PHY, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unconfigured);
    OpenBoard(kGa20Flashless);
    auto device = Device(2, kGa20Flashless);
    auto* model = Model(kGa20Flashless);
    model->pllUnconfiguredPasses = c.unconfigured;
    // Reset after opening, so that PLL writes made until then are not counted.
    model->pllWrites = 0;
    // Marks two registers with values that must be back after the init, including when the
    // work-around gives up.
    device->Poke(0x5800, 0x77);
    device->Poke(0xE04, 0x80000000);
    EXPECT_EQ(gelda_init_hw(Hw()), c.result);
    EXPECT_EQ(model->pllWrites, c.pllWrites);
    EXPECT_EQ(device->Peek(0x5800), 0x77u);
    EXPECT_EQ(device->Peek(0xE04), 0x80000000u);
    if (c.pllWrites != 0) {
      EXPECT_EQ(device->Peek(0x12024), 0x202F00A0u);  // the iNVM's PLL word
      // One of the two bits is enough to pass, since the masked value is compared with zero.
      EXPECT_NE(device->Peek(0x18) & (1u << 18 | 1u << 20), 0u);
    }
    EXPECT_EQ(Sync(kGa20Flashless)->DriverBits(), 0u);
    EXPECT_EQ(Close(), VEK_SUCCESS);
  }
}

TEST_F(Ga20Test, EveryBoardLivesAndIsReleasedThroughTheModule) {
  for (uint8_t board = kGa20Flash; board <= kGa22; ++board) {
    SCOPED_TRACE(int(board));
    ASSERT_EQ(Open(0xB0000000, Location(2, board, 0)), VEK_SUCCESS);
    _VekGeldaInitHardware(Adapter());
    LinkState state = {};
    state.Size = sizeof(state);
    EXPECT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
    EXPECT_EQ(VekToggleAdapterLed(handle, 1), VEK_SUCCESS);
    EXPECT_EQ(Close(), VEK_SUCCESS);
    EXPECT_EQ(Holding(), start);
    // The emulated device outlives the closed handle, so a claim that Close() left behind can
    // still be seen.
    EXPECT_EQ(Sync(board)->DriverBits(), 0u);
  }
}

}  // namespace
}  // namespace geldatest
