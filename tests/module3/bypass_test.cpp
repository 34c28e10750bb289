// The bypass controller of the bypass boards, through the adapter's bypass
// operations and the family code's exchange, against the controller model on
// the pins register.

#include <stdint.h>

#include <vector>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

class BypassTest : public TervoTest {
 public:
  void OpenBypass(const char* preset, const BoardTweak& tweak = {}) {
    Start(preset, tweak);
    OpenOk();
    nic->bypass.commands.clear();
  }
  std::vector<uint32_t>& Commands() { return nic->bypass.commands; }
};

// Log entries in the model's EEPROM: base 0x10, five bytes at 0x10 + 5 * i.
constexpr uint32_t kBase = 0x10;
void PutEntry(emu::TervoBoard& board, uint32_t index, uint32_t word, uint8_t fifth = 0x5A) {
  uint32_t a = kBase + 5 * index;
  for (uint32_t i = 0; i < 4; ++i)
    board.bypass.eeprom[a + i] = static_cast<uint8_t>(word >> (8 * i));
  board.bypass.eeprom[a + 4] = fifth;
}
constexpr uint32_t kUsed = 0x04000000, kEnd = 0x08000000;

TEST_F(BypassTest, ModesRoundTripThroughTheControllerOnBothGenerations) {
  struct Case {
    uint32_t event, mode, field, readBack;
  };
  // A zero field reads as state 0 for event 0 and as mode 4 for the others.
  const Case cases[] = {{0, 3, 0x3, 3},  {0, 4, 0x0, 0},   {1, 0, 0x0, 4},   {1, 4, 0x0, 4},
                        {2, 1, 0x40, 1}, {3, 2, 0x200, 2}, {4, 3, 0xC00, 3}, {5, 1, 0x1000, 1}};
  for (const char* preset : {"tervo-ta02-bypass", "tervo-ta04-bypass"}) {
    SCOPED_TRACE(preset);
    OpenBypass(preset, [](emu::TervoBoard& s) { s.bypass.status = 0x3FF3 | 0x4000 | 0x50000; });
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "event " << c.event << " mode " << c.mode);
      const uint32_t masks[] = {0x3, 0x30, 0xC0, 0x300, 0xC00, 0x3000};
      uint32_t before = nic->bypass.setup.status;
      ASSERT_EQ(_VekTervoSetBypassMode(handle, c.event, c.mode), VEK_SUCCESS);
      EXPECT_EQ(nic->bypass.setup.status, (before & ~masks[c.event]) | c.field);
      uint32_t mode = 99;
      ASSERT_EQ(_VekTervoGetBypassMode(handle, c.event, &mode), VEK_SUCCESS);
      EXPECT_EQ(mode, c.readBack);
    }
    EXPECT_EQ(nic->bypass.brokenFrames, 0u);
    Release();
  }
}

TEST_F(BypassTest, ASetReadsWritesAndVerifiesAndTheExchangeTakesItsTime) {
  OpenBypass("tervo-ta02-bypass", [](emu::TervoBoard& s) { s.bypass.status = 0x3; });
  uint64_t t0 = NowUs();
  uint32_t status = 0;
  ASSERT_EQ(tervo_bypass_rw(Hw(), 0, &status), TERVO_SUCCESS);
  uint64_t took = NowUs() - t0;
  EXPECT_GE(took, 130000u);
  EXPECT_LE(took, 140000u);
  EXPECT_EQ(status, 0x3u | 0x4u);

  Commands().clear();
  ASSERT_EQ(_VekTervoEnableBypassWatchdogTimer(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{0, 0x20004003 | 0x4, 0}));
  ASSERT_EQ(_VekTervoSetBypassWatchdogTimer(handle, 7), VEK_SUCCESS);
  uint8_t enabled = 0;
  uint32_t index = 0;
  ASSERT_EQ(_VekTervoGetBypassWatchdogSettings(handle, &enabled, &index), VEK_SUCCESS);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(index, 7u);
  // Any enable other than 1 turns the watchdog off.
  ASSERT_EQ(_VekTervoEnableBypassWatchdogTimer(handle, 2), VEK_SUCCESS);
  ASSERT_EQ(_VekTervoGetBypassWatchdogSettings(handle, &enabled, &index), VEK_SUCCESS);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(index, 7u);
}

TEST_F(BypassTest, TheAnswerCarriesTheCommandFieldNotThePreviousOne) {
  OpenBypass("tervo-ta04-bypass");
  uint32_t status = 0;
  ASSERT_EQ(tervo_bypass_rw(Hw(), 0x80000100, &status), TERVO_SUCCESS);
  // The controller shifts out the EEPROM command's field 2 with this answer.
  ASSERT_EQ(tervo_bypass_rw(Hw(), 0, &status), TERVO_SUCCESS);
  EXPECT_EQ(status >> 30, 0u);
  // So a set right after an EEPROM read still verifies.
  EXPECT_EQ(_VekTervoSetBypassWatchdogTimer(handle, 3), VEK_SUCCESS);
  EXPECT_EQ(tervo_bypass_rw(Hw(), 0, nullptr), TERVO_ERR_PARAM);
}

TEST_F(BypassTest, TheReadBackIsTriedSixTimes) {
  struct Case {
    uint32_t applyAfter, validBits;
    int32_t set;
  };
  const Case cases[] = {
      {5, 0x4, TERVO_SUCCESS}, {6, 0x4, TERVO_ERR_BYPASS}, {0, 0, TERVO_ERR_BYPASS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "after " << c.applyAfter << " valid " << c.validBits);
    OpenBypass("tervo-ta02-bypass", [&](emu::TervoBoard& s) {
      s.bypass.applyAfterExchanges = c.applyAfter;
      s.bypass.validBits = c.validBits;
    });
    // Event 1's mode: the read-back compares the mode and time-out fields.
    EXPECT_EQ(tervo_bypass_set(Hw(), 0, 0x30, 0x20), c.set);
    EXPECT_LE(Commands().size(), 8u);
    if (c.set != TERVO_SUCCESS) {
      EXPECT_EQ(Commands().size(), 8u);
    }
    Commands().clear();
    // The adapter reports every failure as an invalid parameter.
    if (c.set != TERVO_SUCCESS) {
      EXPECT_EQ(_VekTervoSetBypassMode(handle, 1, 3), VEK_INVALID_PARAMETER);
      EXPECT_EQ(_VekTervoSetBypassWatchdogTimer(handle, 2), VEK_INVALID_PARAMETER);
    }
    Release();
  }
}

TEST_F(BypassTest, OutOfRangeArgumentsFailBeforeTheyReachTheController) {
  OpenBypass("tervo-ta02-bypass");
  EXPECT_EQ(_VekTervoSetBypassMode(handle, 6, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekTervoSetBypassMode(handle, 0, 5), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekTervoSetBypassWatchdogTimer(handle, 8), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(Commands().empty());
  uint32_t mode = 0;
  EXPECT_EQ(_VekTervoGetBypassMode(handle, 6, &mode), VEK_INVALID_PARAMETER);
}

TEST_F(BypassTest, GenerationsWithoutTheControllerFail) {
  // ta01: no bypass operations; ta05: ta04's operations, but no pins.
  for (const char* preset : {"tervo-ta01", "tervo-ta05-copper"}) {
    SCOPED_TRACE(preset);
    Start(preset);
    OpenOk();
    uint32_t status = 0;
    int32_t expected = std::string(preset) == "tervo-ta01" ? TERVO_NOT_IMPLEMENTED
                                                           : TERVO_ERR_DEVICE_NOT_SUPPORTED;
    EXPECT_EQ(tervo_bypass_rw(Hw(), 0, &status), expected);
    uint32_t mode = 0;
    uint8_t enabled = 0;
    EXPECT_EQ(_VekTervoGetBypassMode(handle, 0, &mode), VEK_CONFIGURATION_FAILED);
    EXPECT_EQ(_VekTervoGetBypassWatchdogSettings(handle, &enabled, &mode),
              VEK_CONFIGURATION_FAILED);
    EXPECT_EQ(_VekTervoSetBypassMode(handle, 0, 1), VEK_INVALID_PARAMETER);
    EXPECT_EQ(_VekTervoEnableBypassWatchdogTimer(handle, 1), VEK_INVALID_PARAMETER);
    EXPECT_EQ(_VekTervoClearBypassLog(handle), VEK_CONFIGURATION_FAILED);
    Release();
  }
}

TEST_F(BypassTest, ClearingTheLogRewritesTheUsedEntriesOldestFirst) {
  OpenBypass("tervo-ta02-bypass", [](emu::TervoBoard& s) {
    s.bypass.logIndex = 2;
    PutEntry(s, 2, kUsed | 0xF1000000 | 0x123456);
    PutEntry(s, 1, kUsed | 0x30000000 | 0x000001);
    PutEntry(s, 0, kUsed | 0x00000002);
    PutEntry(s, 43, kEnd | kUsed);
  });
  ASSERT_EQ(_VekTervoClearBypassLog(handle), VEK_SUCCESS);
  using W = std::pair<uint8_t, uint8_t>;
  EXPECT_EQ(nic->bypass.writes,
            (std::vector<W>{{kBase + 3, 0x04}, {kBase + 5 + 3, 0x34}, {kBase + 10 + 3, 0xF5}}));
}

TEST_F(BypassTest, ALogWhoseNewestEntryIsUnusedClearsNothing) {
  OpenBypass("tervo-ta04-bypass", [](emu::TervoBoard& s) {
    s.bypass.logIndex = 5;
    PutEntry(s, 4, kUsed);  // older entries are not looked at
  });
  EXPECT_EQ(_VekTervoClearBypassLog(handle), VEK_SUCCESS);
  EXPECT_TRUE(nic->bypass.writes.empty());
}

TEST_F(BypassTest, TheLogWalkWrapsFromZeroToTheLastSlotAndStopsAt43Entries) {
  OpenBypass("tervo-ta02-bypass", [](emu::TervoBoard& s) {
    s.bypass.logIndex = 1;
    for (uint32_t i = 0; i < 44; ++i) PutEntry(s, i, kUsed | i);
  });
  ASSERT_EQ(_VekTervoClearBypassLog(handle), VEK_SUCCESS);
  const auto& writes = nic->bypass.writes;
  ASSERT_EQ(writes.size(), 43u);
  // Walk: 1, 0, 43, 42, ..., 3; the oldest (slot 3) is rewritten first and
  // slot 2 is never reached.
  EXPECT_EQ(writes.front().first, kBase + 5 * 3 + 3);
  EXPECT_EQ(writes[40].first, kBase + 5 * 43 + 3);
  EXPECT_EQ(writes.back().first, kBase + 5 * 1 + 3);
  for (const auto& w : writes) EXPECT_NE(w.first, kBase + 5 * 2 + 3);
}

// A controller EEPROM that stops answering part-way through the walk.
int32_t g_readsLeft = 0;
int32_t FailingReadEep(TervoHw* hw, uint32_t address, uint8_t* value) {
  if (g_readsLeft-- <= 0) return TERVO_ERR_INVALID_ARGUMENT;
  return tervo_bypass_rd_eep_generic(hw, address, value);
}

TEST_F(BypassTest, AFailedLogReadWritesNothing) {
  OpenBypass("tervo-ta02-bypass", [](emu::TervoBoard& s) {
    s.bypass.logIndex = 1;
    PutEntry(s, 1, kUsed);
    PutEntry(s, 0, kUsed);
  });
  g_readsLeft = 7;  // the whole first entry, then a failure in the second
  Hw()->mac.ops.bypass_rd_eep = FailingReadEep;
  EXPECT_EQ(_VekTervoClearBypassLog(handle), VEK_EEPROM_READ_FAILED);
  EXPECT_TRUE(nic->bypass.writes.empty());
}

TEST_F(BypassTest, OnlyFunctionZeroOfTheBypassBoardsGetsTheBypassSlots) {
  struct Case {
    const char* preset;
    uint8_t function;
    bool slots;
  };
  const Case cases[] = {{"tervo-ta02-bypass", 0, true},
                        {"tervo-ta04-bypass", 0, true},
                        {"tervo-ta02-bypass", 1, false},
                        {"tervo-ta04-copper", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " function " << int(c.function));
    Start(c.preset, [&](emu::TervoBoard& s) { s.address.function = c.function; });
    location = Location(0, 4, c.function);
    OpenOk();
    const AdapterFunctions& f = Record()->Functions;
    EXPECT_EQ(f.SetBypassMode == _VekTervoSetBypassMode, c.slots);
    EXPECT_EQ(f.SetBypassWatchdogTimer == _VekTervoSetBypassWatchdogTimer, c.slots);
    EXPECT_EQ(f.EnableBypassWatchdogTimer == _VekTervoEnableBypassWatchdogTimer, c.slots);
    EXPECT_EQ(f.GetBypassMode == _VekTervoGetBypassMode, c.slots);
    EXPECT_EQ(f.GetBypassWatchdogSettings == _VekTervoGetBypassWatchdogSettings, c.slots);
    EXPECT_EQ(f.ClearBypassLog == _VekTervoClearBypassLog, c.slots);
    if (!c.slots) {
      EXPECT_EQ(f.ClearBypassLog, nullptr);
    }
    // The second port of a bypass board has the programming pins instead.
    EXPECT_EQ(Record()->BypassIcspPresent, c.function == 1 ? 1 : 0);
    Release();
  }
}

}  // namespace
}  // namespace vektest
