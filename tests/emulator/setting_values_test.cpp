// Every setting's value is checked when it is set: a value of the wrong
// kind, out of range, or not one of a mode's words is refused with a
// message that names the setting and what it takes, and the harness stops
// before it builds anything.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nic_function.h"

namespace emu {
namespace {

TEST(SettingValuesTest, BadValuesAreRefusedWithTheSettingAndWhatItTakes) {
  struct Case {
    const char* pair;
    const char* accepts;  // part of the refusal
  } cases[] = {
      // Yes or no.
      {"helper.loaded=2", "helper.loaded takes 1, 0, yes, no, true, false, on or off"},
      {"spi.saf=maybe", "spi.saf takes 1, 0"},
      {"helper.installed=", "helper.installed takes"},
      // Numbers: malformed, signed, with trailing text, past their width.
      {"helper.major=abc", "helper.major takes a number from 0 to 0xFFFFFFFF"},
      {"helper.major=12x", "helper.major takes a number"},
      {"helper.major= 12", "helper.major takes a number"},
      {"process.uid=-1", "process.uid takes a number"},
      {"fwsts.reg1=0x100000000", "fwsts.reg1 takes a number from 0 to 0xFFFFFFFF"},
      {"spi.part0_id=0xGG", "spi.part0_id takes a number"},
      {"bridge.dma_base=0x10000000000000000", "0xFFFFFFFFFFFFFFFF"},
      {"touch.vendor_id=0x10000", "touch.vendor_id takes a number from 0 to 0xFFFF (65535)"},
      {"mca.protocol=256", "mca.protocol takes a number from 0 to 0xFF (255)"},
      {"fwu.rp_size=-1", "from 0 to 0x4000000 (67108864)"},
      {"net.bind_delay=soon",
       "net.bind_delay takes a number from 0 to 0xFFFFFFFF (4294967295), "
       "decimal, 0x hexadecimal or 0 octal, or never"},
      {"fwu.stall_at=half", "or nothing"},
      {"engine.soc_config_lock=locked", "or keep, or nothing"},
      // Modes.
      {"mem.devmem=refuse", "mem.devmem takes ok, refused, mmap-refused or absent"},
      {"spi.fault=FCERR", "spi.fault takes none, fcerr"},
      {"pci.topology=", "pci.topology takes reference, chipset or none"},
      {"nic.gelda_pf_driver=quiet", "nic.gelda_pf_driver takes answers or silent"},
      {"fwu.power_source=mains", "ac, battery or unknown, or nothing"},
      // Client faults.
      {"engine.fault=silence", "engine.fault takes none, or comma-separated faults"},
      {"keybox.fault=silent,oops", "keybox.fault takes"},
      // Devices falling off the bus: items that would never take one off.
      {"nic.off_bus=00:05.0", "nic.off_bus takes BB:DD.F=WHEN"},
      {"nic.off_bus=00:05.0=time:0", "\"time:0\" is no WHEN"},
      {"nic.off_bus=00:05.0=accesses:-1", "\"accesses:-1\" is no WHEN"},
      {"nic.off_bus=00:05.0=accesses:0", "\"accesses:0\" is no WHEN"},
      {"nic.off_bus=00:05.0=time:18446744073709552", "is no WHEN"},
      {"nic.off_bus=00:05.0=progress:1000001", "is no WHEN"},
      {"nic.off_bus=00:05.0=soon", "\"soon\" is no WHEN"},
      {"nic.off_bus=00:05.0=time:", "is no WHEN"},
      {"nic.off_bus=00:05=now", "\"00:05\" is no BB:DD.F"},
      {"nic.off_bus=00:05.0x=now", "is no BB:DD.F"},
      {"nic.off_bus=00:20.0=now", "is no BB:DD.F"},
      {"nic.off_bus=00:05.0=now;01:00.0=time:-5", "\"time:-5\" is no WHEN"},
      // Keys.
      {"no.such.key=1", "unknown key \"no.such.key\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    ScenarioSettings settings;
    std::string error;
    EXPECT_FALSE(settings.SetPair(c.pair, &error));
    EXPECT_NE(error.find(c.accepts), std::string::npos) << error;
    EXPECT_TRUE(settings.Values().empty());
  }
}

TEST(SettingValuesTest, GoodValuesOfEachKindAreTaken) {
  const char* const pairs[] = {
      "helper.loaded=yes",
      "helper.loaded=OFF",
      "helper.major=0x10",
      "helper.major=010",
      "fwsts.reg1=0xFFFFFFFF",
      "touch.vendor_id=0xFFFF",
      "mca.protocol=255",
      "bridge.dma_base=0x100000000",
      "net.bind_delay=never",
      "net.bind_delay=250",
      "fwu.stall_at=",
      "fwu.stall_at=40",
      "engine.soc_config_lock=1",
      "engine.soc_config_lock=keep",
      "mem.devmem=mmap-refused",
      "fwu.power_source=",
      "engine.fault=slow=20,skip=1",
      "nic.off_bus=00:05.0=now;01:00.1=time:1",
      "nic.off_bus=00:05.0=accesses:1",
      "nic.off_bus=00:05.0=progress:0",
      "nic.off_bus=",
      "process.hostname=any name at all",
  };
  for (const char* pair : pairs) {
    ScenarioSettings settings;
    std::string error;
    EXPECT_TRUE(settings.SetPair(pair, &error)) << pair << ": " << error;
  }
}

TEST(SettingValuesTest, EveryDefaultAndEveryScenarioIsTaken) {
  for (const ScenarioKey& key : ScenarioKeys()) {
    ScenarioSettings settings;
    std::string error;
    EXPECT_TRUE(settings.Set(key.name, key.defaultValue, &error)) << key.name << ": " << error;
  }
  for (const Scenario& scenario : Scenarios()) {
    ScenarioSettings settings;
    std::string error;
    EXPECT_TRUE(ScenarioSettingsFor(scenario.name, &settings, &error)) << scenario.name << error;
  }
}

TEST(SettingValuesTest, AnOffBusTimeIsTakenWithoutWrapping) {
  // The largest time that fits in nanoseconds, and one past it.
  OffBusPoint point;
  ASSERT_TRUE(ParseOffBusPoint("time:18446744073709551", &point));
  EXPECT_EQ(point.atNs, 18446744073709551000ull);
  EXPECT_FALSE(ParseOffBusPoint("time:18446744073709552", &point));
  EXPECT_FALSE(ParseOffBusPoint("accesses:+3", &point));
}

TEST(SettingValuesTest, TheHarnessRefusesAMistypedSettingBeforeItRuns) {
  std::string cmd = std::string(VEK_BUILD_DIR) +
                    "/emulate --set nic.off_bus=00:05.0=time:0 --set helper.loaded=1 sorvent 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof(buf), f)) out += buf;
  EXPECT_EQ(WEXITSTATUS(pclose(f)), 125);
  EXPECT_NE(out.find("nic.off_bus=00:05.0=time:0: nic.off_bus takes BB:DD.F=WHEN"),
            std::string::npos)
      << out;
  // Nothing of the tool ran.
  EXPECT_EQ(out.find("Sorvent"), std::string::npos) << out;
}

}  // namespace
}  // namespace emu
