// Every setting's value is checked when it is set: a value of the wrong
// kind, out of range, or not one of a mode's words is refused with a
// message that names the setting and what it takes, and the harness stops
// before it builds anything.
#include <ctype.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "emulator/capi/vek_emulator.h"
#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nic_function.h"

namespace emu {
namespace {

// What a command prints (both streams) and its exit value.
std::string RunCommand(const std::string& command, int* status) {
  FILE* f = popen((command + " 2>&1").c_str(), "r");
  std::string out;
  if (f == nullptr) {
    *status = -1;
    return out;
  }
  char buf[256];
  while (fgets(buf, sizeof(buf), f)) out += buf;
  *status = WEXITSTATUS(pclose(f));
  return out;
}

// The keys "emulate --list" prints, in its order: a line of the key list
// starts with four blanks and KEY= (a key has a dot; a wrapped default
// value, indented as far, holds other characters before its first '=').
std::vector<std::string> ListedKeys() {
  int status = 0;
  const std::string out = RunCommand(std::string(VEK_BUILD_DIR) + "/emulate --list", &status);
  EXPECT_EQ(status, 0);
  std::vector<std::string> keys;
  size_t start = out.find("\nKeys ");
  while (start != std::string::npos && start < out.size()) {
    const size_t end = out.find('\n', start + 1);
    const std::string line =
        out.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    start = end;
    if (line.compare(0, 4, "    ") != 0 || line.size() < 5 ||
        islower(static_cast<unsigned char>(line[4])) == 0)
      continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(4, eq - 4);
    if (key.find('.') == std::string::npos ||
        key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_.") != std::string::npos) {
      continue;
    }
    keys.push_back(key);
  }
  return keys;
}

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

namespace emu {
namespace {

// A value of the wrong form for each key whose value is a list or a text
// of its own form; the other keys get one by their kind.
const std::map<std::string, std::string> kMalformed = {
    {"process.machine", std::string(65, 'm')},
    {"process.release", "6.1\x01"},
    {"process.hostname", std::string(65, 'h')},
    {"process.env", "NO_VALUE"},
    {"kernel.dmesg", "\x1b[31mred"},
    {"net.holm.version", "5.19 4"},
    {"net.tervo.version", ""},
    {"net.quarn.version", "2.24\t6"},
    {"helper.version", "1.2.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0"},
    {"helper.file_version", "1 2"},
    {"helper.held_elsewhere", "0000:01:00"},
    {"net.interfaces", "eth0=0000:01:00.0"},
    {"net.ethtool_fault", "drvinfo=ENOSUCH"},
    {"firmware.rsdt_tables", "FACP,DSDT"},
    {"firmware.ibft_oem_id", "TOOLONG"},
    {"firmware.ibft_nics", "01:00.0,01:00.1,02:00.0"},
    {"chipset.sideband", "0xC1:0x0D=1"},
    {"spi.protected_ranges", "1,2,3,4,5,6"},
    {"pci.hostif_functions", "0,8"},
    {"smbios.bios_vendor", "a\nb"},
    {"smbios.bios_version", "1.0\n2.0"},
    {"smbios.bios_date", "03/14\r2026"},
    {"smbios.orakbx_version", "12,0,1"},
    {"smbios.orakbx_marker", "\x01"},
    {"smbios.fwsts", "1,2,3"},
    {"engine.functions", "0,1,x"},
    {"engine.vermagic", "a\nb"},
    {"engine.fw.version", "16.0.15"},
    {"engine.fw.tool_version", "16.0.15.70000"},
    {"engine.rules", "7"},
    {"engine.modules", "FTPR=16.0.15"},
    {"engine.mgmtapp.wired_mac", "a4:5e:60:c1:22"},
    {"engine.mgmtapp.wireless_mac", "a4-5e-60-c1-22-0g"},
    {"engine.mgmtapp.wired_ipv4", "192.168.10.256"},
    {"engine.mgmtapp.wireless_ipv4", "192.168.10"},
    {"engine.mgmtapp.uuid", "8d3f2a10-6b7c-4e21-9a55"},
    {"engine.mgmtapp.wired_ipv6", "fe80::g"},
    {"engine.mgmtapp.wireless_ipv6", "192.168.1.1"},
    {"engine.ipu", "LOCL=1/1/1"},
    {"engine.slots", "1,2,3,4"},
    {"engine.fault", "silence"},
    {"engine.mgmt.fault", "silence"},
    {"engine.mgmtapp.fault", "silence"},
    {"engine.update.fault", "silence"},
    {"fwu.oem_id", "not-a-uuid"},
    {"mca.files", "/x/y=GG"},
    {"mca.uep_files", "x=00"},
    {"mca.fpf_files", "/fpf/a=0"},
    {"mca.policy", "55=1"},
    {"mca.unwritten", "relative/path"},
    {"mca.arb_svn", "3=256"},
    {"mca.fuse_dump", std::string(514, '0')},
    {"mca.client_fault", "silence"},
    {"touch.fault", "silence"},
    {"keyprov.fault", "silence"},
    {"keybox.fault", "silence"},
    {"hdcp.fault", "silence"},
    {"nic.off_bus", "00:05.0"},
    {"nic.register_fault", "00:05.0"},
    {"nic.test_adapter", "00:03"},
    {"nic.test_adapter_driver", "a/b"},
    {"nic.quarn", "00:07.0=qa01"},
    {"nic.quarn_fault", "no-such-fault"},
    {"nic.selka", "zz:05.0"},
    {"nic.selka_fault", "command:after=1"},
    {"nic.pondo", "pondo@00:06.0"},
    {"nic.pondo_optics", "SIXCHR"},
    {"nic.pondo_fault", "mdio,mdio"},
    {"nic.gelda", "ga99@02:00.0"},
    {"nic.gelda_fault", "none,i2c-error"},
    {"nic.brisa", "production@02:00"},
    {"nic.brisa_fault", "spi-stuck:after=-1"},
    {"nic.tervo", "tervo-ta02-sfp@00:04.0;tervo-ta01@00:04.0"},
    {"nic.tervo_fault", "mdio:after=3"},
    {"nic.vardo", "00:0A.0"},
    {"nic.vardo_phy", "5"},
    {"nic.vardo_fault", "flash"},
    {"nic.sulto", "sulto-pf@00:04"},
    {"nic.sulto_fault", "reset:sometimes"},
    {"bridge.socket", std::string(108, 's')},
    {"bridge.devices", "02:00.0"},
};

std::string MalformedValue(const ScenarioKey& key) {
  switch (key.rule.form) {
    case SettingForm::kYesNo:
      return "maybe";
    case SettingForm::kNumber:
      return "12x";
    case SettingForm::kWords:
      return "no-such-word";
    default:
      break;
  }
  auto it = kMalformed.find(key.name);
  return it == kMalformed.end() ? "" : it->second;
}

// Every key "emulate --list" prints checks its value: a malformed one
// stops the platform before it is built, with a message that names the key.
TEST(SettingValuesTest, EveryListedKeyRefusesAMalformedValueNamingIt) {
  const std::vector<std::string> listed = ListedKeys();
  std::set<std::string> known;
  for (const ScenarioKey& key : ScenarioKeys()) known.insert(key.name);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), known)
      << "--list prints every key once";
  for (const std::string& name : listed) {
    SCOPED_TRACE(name);
    const ScenarioKey* key = FindScenarioKey(name);
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->rule.form, SettingForm::kText) << "a key that takes any text";
    const std::string value = MalformedValue(*key);
    ASSERT_TRUE(!value.empty() || kMalformed.count(name) != 0) << "no malformed value for the key";
    const std::string pair = name + "=" + value;
    const char* settings[] = {pair.c_str()};
    char message[512] = "";
    if (VekEmulatorStart("reference", settings, 1, message, sizeof message) != -1) {
      ADD_FAILURE() << "\"" << value << "\" was taken";
      VekEmulatorStop();
      continue;
    }
    EXPECT_NE(std::string(message).find(name), std::string::npos) << message;
    EXPECT_EQ(CurrentPlatform(), nullptr);
  }
}

// What the harness and the C interface used to build as another platform
// than the one asked for: each is refused, naming the setting, and the
// harness exits 125 without running the tool.
TEST(SettingValuesTest, WhatNoModelBuildsIsRefusedByTheHarness) {
  struct Case {
    std::vector<const char*> sets;
    const char* message;
  } cases[] = {
      {{"nic.quarn=qa99@00:07.0"}, "nic.quarn: unknown preset \"qa99\""},
      {{"nic.quarn=00:07.0=qa01"},
       "nic.quarn: \"00:07.0=qa01\" is written qa01@00:07.0 (PRESET@BB:DD.F)"},
      {{"nic.selka=zz:05.0"}, "nic.selka: \"zz:05.0\" is not BB:DD.F"},
      {{"nic.selka_eeprom_words=100"},
       "nic.selka_eeprom_words=100: nic.selka_eeprom_words takes 64 or 256"},
      {{"nic.selka=00:05.0", "nic.tervo=tervo-ta02-sfp@00:05.0"},
       "nic.tervo places a device at 00:05.0, where nic.selka is already: two devices at one "
       "location"},
  };
  for (const Case& c : cases) {
    std::string command = std::string(VEK_BUILD_DIR) + "/emulate";
    for (const char* set : c.sets) command += std::string(" --set ") + set;
    SCOPED_TRACE(command);
    int status = 0;
    const std::string out = RunCommand(command + " sorvent", &status);
    EXPECT_EQ(status, 125);
    EXPECT_EQ(out, std::string("emulate: ") + c.message + "\n");
  }
}

TEST(SettingValuesTest, TheTextFormsTakeWhatTheirModelsRead) {
  const char* const pairs[] = {
      "process.release=6.1;touch${IFS}/tmp/pwned",
      "process.env=TULL_DEBUG_LOG=0x10;A=b c",
      "kernel.dmesg=[    0.1] one\n[    0.2] two",
      "net.tervo.version=none",
      "net.interfaces=eth5=0000:01:00.1/tervo/down/no-net-dir",
      "net.ethtool_fault=eeprom-get=EBUSY,drvinfo=5,all",
      "helper.held_elsewhere=0000:0A:00.0;0000:01:00.1",
      "firmware.rsdt_tables=",
      "firmware.ibft_nics=03:00.0",
      "chipset.sideband=0xC1:0x10=0x12345678;7:0x0C=0x40000000",
      "smbios.fwsts=0xFFFFFFFF,0,0,0,0,0",
      "smbios.orakbx_version=",
      "engine.modules=FTPR=16.1.25.2020/0x7A1EA1B2;WCOD=3.4.5.6/0x1234/2",
      "engine.ipu=LOCL=7/7;WCOD=0x15A11",
      "engine.mgmtapp.wired_mac=00-0A-FF-10-9B-C0",
      "engine.mgmtapp.wired_ipv6=fe80::1,2001:db8::5",
      "mca.files=/home/mca/eom=;/x/y=text:a b;/fpf/kelvo/Enf0=missing",
      "mca.fuse_dump=00FF",
      "mca.arb_svn=2=9,4;3=7",
      "nic.quarn=qa01@00:07.0;second@00:08.1",
      "nic.selka=00:05.0;00:06.0",
      "nic.vardo=00:0A;00:0B",
      "nic.vardo_phy=1,2",
      "nic.brisa_fault=spi-stuck:after=3,spi-error",
      "nic.selka_eeprom_words=0x40",
      "spi.parts=1",
      "firmware.ibft_address=0xFFE20",
      "bridge.devices=02:00.0=00:04.0",
  };
  for (const char* pair : pairs) {
    ScenarioSettings settings;
    std::string error;
    EXPECT_TRUE(settings.SetPair(pair, &error)) << pair << ": " << error;
  }
}

}  // namespace
}  // namespace emu
