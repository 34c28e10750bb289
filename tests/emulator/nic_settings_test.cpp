// The settings that place network devices and give them faults: one
// placement form for every family (PRESET@BB:DD.F, or the bare location of
// a family without presets), the other form refused with the one to write,
// one device at a PCI location, and each family's fault key read by one
// parser and handed to every device the family's key placed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/brisa/brisa_presets.h"
#include "emulator/nic/common/nic_faults.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/nic/pondo/pondo_adapter.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/nic/selka/selka_adapter.h"
#include "emulator/nic/sulto/sulto_presets.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "emulator/nic/vardo/vardo_card.h"

namespace emu {
namespace {

// Every location in these tests is in PCI domain 0.
PciAddress At(uint8_t bus, uint8_t device, uint8_t function) { return {0, bus, device, function}; }

TEST(NicSettingsTest, EveryFamilyIsPlacedInOneForm) {
  EmulatedPlatform p;
  std::string error;
  // A semicolon separates several devices under one key. Numbers are hexadecimal, so 00:0A is
  // device 10, and nic.vardo names a whole slot without a function.
  ASSERT_TRUE(BuildScenario(p, "reference",
                            {"nic.quarn=qa01@00:07.0;second@00:08.2", "nic.brisa=fpga@00:09.0",
                             "nic.gelda=ga04-copper@02:00.0", "nic.tervo=tervo-ta01@00:04.0",
                             "nic.selka=00:05.0;03:00.0", "nic.pondo=00:06.0", "nic.vardo=00:0A"},
                            &error))
      << error;
  std::shared_ptr<QuarnController> second = FindQuarnController(p, At(0, 8, 2));
  ASSERT_NE(second, nullptr);
  // The ID comes from the preset named before the @, while the location after it supplies the port
  // and PF checked below.
  EXPECT_EQ(second->config.deviceId, 0x37D2);
  // The port and the PF follow the function.
  EXPECT_EQ(second->config.port, 2);
  EXPECT_EQ(second->config.pfId, 2);
  EXPECT_NE(FindQuarnController(p, At(0, 7, 0)), nullptr);
  EXPECT_NE(FindBrisaDevice(p, At(0, 9, 0)), nullptr);
  EXPECT_NE(FindGeldaDevice(p, At(2, 0, 0)), nullptr);
  EXPECT_NE(FindTervoAdapter(p, At(0, 4, 0)), nullptr);
  // This is the second entry of the nic.selka list, so the whole list was read and not just its
  // start.
  EXPECT_NE(FindSelkaAdapter(p, At(3, 0, 0)), nullptr);
  EXPECT_NE(FindPondoAdapter(p, At(0, 6, 0)), nullptr);
  // The card was placed by slot and is found through function 0 of that slot.
  EXPECT_NE(FindVardoCard(p, At(0, 0x0A, 0)), nullptr);
}

TEST(NicSettingsTest, APlacementOfAnotherFormIsRefusedWithTheFormToWrite) {
  // Each message is a fragment that the error must contain, so some rows quote only its telling
  // part. Reversed forms are answered with the halves swapped, and PRESET stands in where no
  // preset was given. The range cases use the first number past the PCI limits: device 20 hex,
  // where 1F is the last, and function 8, where 7 is the last.
  struct Case {
    const char* pair;
    const char* message;
  } cases[] = {
      {"nic.quarn=00:07.0=qa01",
       "nic.quarn: \"00:07.0=qa01\" is written qa01@00:07.0 (PRESET@BB:DD.F)"},
      {"nic.quarn=00:07.0=", "nic.quarn: \"00:07.0=\" is written PRESET@00:07.0 (PRESET@BB:DD.F)"},
      {"nic.gelda=02:00.0=ga04-copper", "is written ga04-copper@02:00.0"},
      {"nic.quarn=qa01", "nic.quarn: \"qa01\" names no location: write PRESET@BB:DD.F"},
      {"nic.brisa=@00:05.0", "nic.brisa: \"@00:05.0\" names no preset"},
      {"nic.tervo=tervo-ta01@0:4.0", "nic.tervo: \"tervo-ta01@0:4.0\" is not PRESET@BB:DD.F"},
      {"nic.sulto=sulto-pf@00:20.0", "is not PRESET@BB:DD.F"},
      {"nic.selka=selka@00:05.0",
       "nic.selka: \"selka@00:05.0\" is not BB:DD.F: nic.selka takes no presets, only locations "
       "BB:DD.F"},
      {"nic.test_adapter=00:03.0=x", "nic.test_adapter takes no presets"},
      {"nic.pondo=00:06.8", "nic.pondo: \"00:06.8\" is not BB:DD.F"},
      {"nic.vardo=06:00.0", "nic.vardo: \"06:00.0\" is not BB:DD (a slot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    ScenarioSettings settings;
    std::string error;
    // SetPair checks the form by itself, so these refusals need no platform to be built.
    EXPECT_FALSE(settings.SetPair(c.pair, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(NicSettingsTest, TwoDevicesAtOneLocationAreRefused) {
  // A preset named without a location goes to its own default place. Both tervo presets default to
  // 00:04.0, so naming the two together is already a clash. A vardo card at slot 02:00 also takes
  // function 1, which is why it collides with a pondo adapter at 02:00.1.
  struct Case {
    std::vector<std::string> pairs;
    const char* message;
  } cases[] = {
      // Within one key: a location named twice, or a preset's own twice.
      {{"nic.gelda=ga04-copper@02:00.0;ga06-copper@02:00.0"}, "nic.gelda: two devices at 02:00.0"},
      {{"nic.tervo=tervo-ta02-sfp;tervo-ta01"}, "nic.tervo: two devices at 00:04.0"},
      {{"nic.selka=00:05.0;00:05.0"}, "nic.selka: two devices at 00:05.0"},
      {{"nic.vardo=02:00;02:00"}, "nic.vardo: two devices at 02:00"},
      // Two keys, a card's second function, the platform's own adapter.
      {{"nic.selka=00:05.0", "nic.tervo=tervo-ta02-sfp@00:05.0"},
       "nic.tervo places a device at 00:05.0, where nic.selka is already"},
      {{"nic.pondo=02:00.1", "nic.vardo=02:00"},
       "nic.vardo places a device at 02:00.1, where nic.pondo is already"},
      {{"nic.quarn=qa01@01:00.0"},
       "nic.quarn places a device at 01:00.0, where a function of the platform is already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs.back());
    EmulatedPlatform p;
    std::string error;
    // The pairs go in together because a clash between two keys, or with a function the platform
    // already has, shows only when the whole scenario is put together.
    EXPECT_FALSE(BuildScenario(p, "reference", c.pairs, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(NicSettingsTest, TheFaultItemsAreReadOnceForEveryFamily) {
  // The last field says whether the fault accepts :after=N, which is why stuck:after=0 is taken
  // and silent:after=1 is refused. A parsed fault refers back to this table by its row, so stuck
  // is 0 and silent is 1.
  const std::vector<NicFaultKind> kinds = {{"stuck", "busy for ever", true},
                                           {"silent", "never answers", false}};
  // Accepted faults come back in the order of the text, not of the table:
  // "silent,stuck:after=4294967295" gives row 1 and then row 0. That count is the largest a
  // uint32_t holds, and one more is refused. An empty text means no faults, but an empty item
  // after a trailing comma is an error. Names are case-sensitive, and repeating one is refused
  // even when the counts differ.
  struct Case {
    const char* text;
    bool taken;
    std::vector<std::pair<size_t, uint32_t>> faults;  // row, after
    const char* why;
  } cases[] = {
      {"", true, {}, ""},
      {"none", true, {}, ""},
      {"silent", true, {{1, 0}}, ""},
      {"stuck:after=0,silent", true, {{0, 0}, {1, 0}}, ""},
      {"silent,stuck:after=4294967295", true, {{1, 0}, {0, 4294967295u}}, ""},
      {"loud", false, {}, "\"loud\" is no fault of the family"},
      {"Stuck", false, {}, "\"Stuck\" is no fault"},
      {"silent:after=1", false, {}, "\"silent\" takes no :after=N"},
      {"stuck:after=", false, {}, "is not stuck:after=N"},
      {"stuck:after=-1", false, {}, "is not stuck:after=N"},
      {"stuck:after=4294967296", false, {}, "is not stuck:after=N"},
      {"stuck:before=2", false, {}, "is not stuck:after=N"},
      {"stuck,stuck:after=1", false, {}, "\"stuck\" is named twice"},
      {"none,silent", false, {}, "\"none\" stands alone"},
      {"silent,", false, {}, "\"\" is no fault"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<NicFault> faults;
    std::string why;
    ASSERT_EQ(ParseNicFaults(c.text, kinds, &faults, &why), c.taken) << why;
    // For accepted texts the expected fragment is empty, and find locates an empty string at 0, so
    // this check only bites on refusals.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    if (!c.taken) continue;
    // The sizes must match before the loop indexes both lists; a mismatch ends the test here.
    ASSERT_EQ(faults.size(), c.faults.size());
    for (size_t i = 0; i < faults.size(); ++i) {
      EXPECT_EQ(faults[i].row, c.faults[i].first);
      EXPECT_EQ(faults[i].after, c.faults[i].second);
    }
  }
}

// Each family's key, set as a user sets it, reaches every device the
// family's key placed.
TEST(NicSettingsTest, EveryFamilysFaultKeyReachesTheDevicesItPlaced) {
  // The first pair must be the placement and the second the fault key, because the comparison
  // build below uses pairs[0] alone. The predicate runs on both platforms and has to be true on
  // one and false on the other.
  struct Case {
    const char* family;
    std::vector<std::string> pairs;
    std::function<bool(EmulatedPlatform&)> faulted;
  } cases[] = {
      {"Brisa",
       {"nic.brisa=production@02:00.0;fpga@02:01.0",
        "nic.brisa_fault=link-query,spi-stuck:after=3"},
       [](EmulatedPlatform& p) {
         // One fault key serves the whole family, so both devices must carry both faults,
         // including the count of 3.
         bool all = true;
         for (uint8_t device : {0, 1}) {
           auto d = FindBrisaDevice(p, At(2, device, 0));
           all = all && d && d->config.linkQueryFails && d->config.spiStuckAfter == 3;
         }
         return all;
       }},
      {"Gelda",
       {"nic.gelda=ga04-copper@02:00.0", "nic.gelda_fault=i2c-error"},
       [](EmulatedPlatform& p) { return FindGeldaDevice(p, At(2, 0, 0))->i2cError; }},
      {"Quarn",
       {"nic.quarn=qa01@02:00.0", "nic.quarn_fault=transmit,admin-silent:after=4"},
       [](EmulatedPlatform& p) {
         // The two faults land in different places: transmit sets a flag in the configuration,
         // while admin-silent adds one entry to the controller's fault list. Its after=4 arrives
         // there as skip, and the size of 1 shows that transmit adds no entry.
         auto c = FindQuarnController(p, At(2, 0, 0));
         return c->config.txPaused && c->faults.size() == 1 && c->faults[0].noCompletion &&
                c->faults[0].skip == 4;
       }},
      {"Selka",
       {"nic.selka=00:05.0", "nic.selka_fault=mdi"},
       [](EmulatedPlatform& p) { return FindSelkaAdapter(p, At(0, 5, 0))->config.mdiStuck; }},
      {"Pondo",
       {"nic.pondo=00:06.0", "nic.pondo_fault=mdio,transmit"},
       [](EmulatedPlatform& p) {
         // Two names in one key set two separate flags, and both are needed here.
         auto a = FindPondoAdapter(p, At(0, 6, 0));
         return a->config.mdioStuck && a->config.transmitStuck;
       }},
      {"Sulto",
       {"nic.sulto=sulto-pf", "nic.sulto_fault=spi-busy"},
       [](EmulatedPlatform& p) {
         // The preset was given no location, so the device is looked up at the preset's own place,
         // 00:04.0.
         return FindSultoDevice(p, At(0, 4, 0))->config.spiBusyReads == -1;
       }},
      {"Tervo",
       {"nic.tervo=tervo-ta02-sfp", "nic.tervo_fault=mdio"},
       [](EmulatedPlatform& p) {
         // This preset also sits at its default location. The fault is kept with the adapter's
         // board rather than in a config member as for Pondo.
         return FindTervoAdapter(p, At(0, 4, 0))->board.faults.mdioStuck;
       }},
      {"Vardo",
       {"nic.vardo=00:0A", "nic.vardo_fault=flash-stuck"},
       [](EmulatedPlatform& p) {
         return FindVardoCard(p, At(0, 0x0A, 0))->config.faults.flashStuck;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    EmulatedPlatform faulted;
    std::string error;
    ASSERT_TRUE(BuildScenario(faulted, "reference", c.pairs, &error)) << error;
    EXPECT_TRUE(c.faulted(faulted));
    // Without the fault key the same devices are sound.
    EmulatedPlatform sound;
    // The same placement is built again on a fresh platform, which shows that the predicate
    // answers to the fault key and not to a preset's defaults.
    ASSERT_TRUE(BuildScenario(sound, "reference", {c.pairs[0]}, &error)) << error;
    EXPECT_FALSE(c.faulted(sound));
  }
}

// Brisa's SPI flash engine with "spi-stuck:after=N": the first N commands
// run, the engine stays busy for ever from the next one on.
TEST(NicSettingsTest, TheBrisaSpiEngineStaysBusyAfterItsFirstCommands) {
  constexpr uint32_t kSpiCommand = 0xB7020;
  // Bit 31 serves both ways: writing it starts a command, and reading it back tells whether the
  // engine is still busy.
  constexpr uint32_t kBusy = 0x80000000u;
  EmulatedPlatform p;
  std::string error;
  ASSERT_TRUE(BuildScenario(p, "reference",
                            {"nic.brisa=spi@02:00.0", "nic.brisa_fault=spi-stuck:after=2"}, &error))
      << error;
  std::shared_ptr<BrisaDevice> device = FindBrisaDevice(p, At(2, 0, 0));
  ASSERT_NE(device, nullptr);
  // The engine must be idle before any command, or the count below would start from a wrong state.
  EXPECT_EQ(device->ReadRegister(kSpiCommand) & kBusy, 0u);
  // With after=2, commands 1 and 2 finish and 3 is the first to hang. Command 4 is written while
  // the engine is still busy and must not free it.
  for (int command = 1; command <= 4; ++command) {
    SCOPED_TRACE(command);
    device->WriteRegister(kSpiCommand, kBusy);
    const bool stuck = command > 2;
    // Repeated polls show that the state holds: a finished command reads idle from the first poll,
    // and a stuck one does not clear after a few reads.
    for (int poll = 0; poll < 3; ++poll) {
      EXPECT_EQ((device->ReadRegister(kSpiCommand) & kBusy) != 0, stuck);
    }
  }
}

}  // namespace
}  // namespace emu
