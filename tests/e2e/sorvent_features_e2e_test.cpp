// Sorvent's commands end to end: build/emulate run as a subprocess over the
// emulated platform. The all-features display of the reference platform is
// compared with its golden text (tests/e2e/data/sorvent_reference.txt; after
// a deliberate change of the display, regenerate it with
// `build/emulate sorvent > tests/e2e/data/sorvent_reference.txt`).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/emulate_run.h"

namespace {

using e2e::Lines;
using e2e::ReadWhole;
using e2e::RunResult;

class SorventRun : public e2e::RunDirTest {
 protected:
  SorventRun() : RunDirTest("e2e-sorvent") {}

  // build/emulate --scenario NAME [--set ...] --trace trace.txt sorvent ARGS
  // in a fresh working directory.
  RunResult Sorvent(const std::vector<std::string>& args, const std::vector<std::string>& sets = {},
                    const std::string& scenario = "reference") {
    NextWorkDir();
    return Run("emulate", e2e::ToolWords(scenario, sets, "sorvent", args));
  }
};

// The screen after the banner.
std::string Body(const RunResult& r) {
  const std::string banner = e2e::kSorventBanner;
  EXPECT_EQ(r.out.rfind(banner, 0), 0u) << r.out;
  return r.out.size() >= banner.size() ? r.out.substr(banner.size()) : r.out;
}

// The names column of the display's lines: the text before the value
// column, without the blanks around it.
std::set<std::string> RowNames(const std::string& body) {
  std::set<std::string> names;
  for (const auto& [name, value] : e2e::Rows(body)) names.insert(name);
  return names;
}

// Virtual seconds at the trace's last event ("  12.345 exit 0").
double VirtualSeconds(const std::string& trace) {
  std::vector<std::string> lines = Lines(trace);
  return lines.empty() ? -1 : atof(lines.back().c_str());
}

// Engine requests of the trace by their text (client and first bytes).
std::map<std::string, int> RequestCounts(const std::string& trace) {
  std::map<std::string, int> counts;
  for (const std::string& request : e2e::EngineRequests(trace)) ++counts[request];
  return counts;
}

TEST_F(SorventRun, TheReferencePlatformShowsItsGoldenDisplay) {
  RunResult r = Sorvent({});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_FALSE(r.hasErrorLog) << r.errorLog;
  EXPECT_EQ(Body(r), ReadWhole(std::string(VEK_TEST_DATA) + "/sorvent_reference.txt"));
  // What the tool caches is asked once: the chipset information, the three
  // engine rules, the WLAN card's variable and the touch controller.
  for (const auto& [request, count] : RequestCounts(r.trace)) {
    bool cached = request.rfind("engine-mgmt f0 12 ", 0) == 0 ||
                  request.rfind("engine-mgmt 03 02 ", 0) == 0 || request.rfind("touch", 0) == 0 ||
                  request.find("2f 6e 69 63 53 75 70 70 6f 72 74") != std::string::npos;
    if (cached) {
      EXPECT_EQ(count, 1) << request;
    }
  }
}

TEST_F(SorventRun, AnotherSkuShowsItsOwnRows) {
  // A consumer SKU: the corporate rows leave, the consumer header comes.
  RunResult reference = Sorvent({});
  RunResult consumer = Sorvent({}, {"engine.rule.platform_type=0x301"});
  EXPECT_EQ(consumer.exitValue, 0) << consumer.out;
  std::set<std::string> before = RowNames(Body(reference));
  std::set<std::string> after = RowNames(Body(consumer));
  std::set<std::string> gone, came;
  for (const std::string& n : before)
    if (after.count(n) == 0) gone.insert(n);
  for (const std::string& n : after)
    if (before.count(n) == 0) came.insert(n);
  const std::set<std::string> expectedGone = {
      "Kelvo(R) Ferrasec code versions:",
      "Wireless Hardware Version",
      "Wireless Driver Version",
      "BRANTEL Global State",
      "Discrete Velmo NIC Enabled",
      "Discrete Velmo NIC on board SMBus address",
      "Privacy/Security Level",
      "Kelvo(R) BRANTEL State",
      "Link Status",
      "System UUID",
      "Wireless MAC Address",
      "Wireless IPv4 Address",
      "IPv6 Enablement",
      "IPv6 Address",
      "Wireless IPv6 Enablement",
      "Wireless IPv6 Address",
      "Configuration State",
      "Provisioning Mode",
      "C-link Status",
      "Wireless Micro-code Mismatch",
      "Wireless Micro-code ID in Firmware",
      "Wireless LAN in Firmware",
      "Wireless Hardware ID",
      "Wireless LAN Hardware",
      "Localized Language",
      "Kelvo(R) SMLink0b MCTP Address",
  };
  EXPECT_EQ(gone, expectedGone);
  EXPECT_EQ(came, (std::set<std::string>{"Kelvo(R) ORAK code versions:"}));
}

TEST_F(SorventRun, VerboseShowsTheRegistersFirstAndLogsTheScreen) {
  RunResult r = Sorvent({"-VERBOSE", "sorvent.log"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  const std::string body = Body(r);
  // The register dump and its decoded report come before the features.
  size_t registers = body.find("FW Status Register1: 0x10000245\n");
  size_t report = body.find("    CurrentState:                            Normal\n");
  size_t features = body.find("Kelvo(R) Ferrasec code versions:\n");
  ASSERT_NE(registers, std::string::npos) << body;
  EXPECT_NE(report, std::string::npos);
  EXPECT_LT(registers, report);
  EXPECT_LT(report, features);
  // Verbose-only lines: the absent features and the protected ranges.
  EXPECT_NE(body.find("    Gravo - NOT PRESENT\n"), std::string::npos);
  EXPECT_NE(body.find("Protected Range Register Base #0 0x"), std::string::npos);
  EXPECT_EQ(WorkFile("sorvent.log"), r.out);
  EXPECT_FALSE(r.hasErrorLog);
}

TEST_F(SorventRun, ASilentClientLeavesOnlyItsRowsNotAvailable) {
  RunResult reference = Sorvent({});
  RunResult silent = Sorvent({}, {}, "silent-keybox");
  EXPECT_EQ(silent.exitValue, 0) << silent.out;
  EXPECT_FALSE(silent.hasErrorLog);
  std::vector<std::string> want = Lines(Body(reference));
  std::vector<std::string> got = Lines(Body(silent));
  ASSERT_EQ(got.size(), want.size()) << silent.out;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i].rfind("Keybox ", 0) == 0) {
      EXPECT_EQ(got[i], "Keybox                                       Not Available");
    } else {
      EXPECT_EQ(got[i], want[i]);
    }
  }
  // The client's 10 s time-out passes on the virtual clock only.
  EXPECT_GE(VirtualSeconds(silent.trace), VirtualSeconds(reference.trace) + 10) << silent.trace;
  EXPECT_LT(silent.seconds, reference.seconds + 5);
}

TEST_F(SorventRun, OneSettingByNameAndComparedWithAValue) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> sets;
    int exitValue;
    std::string shown;  // the whole screen after the banner
  };
  const std::string fw = "16.0.15.1620 H Corporate";
  const Case cases[] = {
      {{"-FEAT", "FW Version"}, {}, 0, "FW Version: " + fw + "\n\n"},
      {{"-feat", "  fw version "}, {}, 0, "FW Version: " + fw + "\n\n"},
      // A group header: its rows, indented.
      {{"-FEAT", "vrk INFORMATION"},
       {},
       0,
       "\n"
       "    VRK Version                              21\n"
       "    VRK Device ID                            9D84\n"
       "    VRK Step Data                            C1\n"
       "    VRK SKU Type                             Production PRQ Revenue\n"
       "    VRK Replacement Counter                  0\n"
       "    VRK Replacement State                    Disabled\n"
       "    VRK Unlocked State                       Disabled\n"},
      // A row with a value and children.
      {{"-FEAT", "FW Capabilities"},
       {},
       0,
       "FW Capabilities: 0x20020145\n\n"
       "    Kelvo(R) Brantel - PRESENT/ENABLED\n"
       "    Kelvo(R) Kastr - PRESENT/DISABLED\n"},
      // Partition versions, present and absent.
      {{"-FEAT", "PMC FW Version"}, {}, 0, "PMC FW Version: 160.2.0.1026\n"},
      {{"-FEAT", "PMC FW Version"},
       {"engine.modules=FTPR=16.0.15.1620/0/3;IOMP=16.0.2.1104"},
       0,
       ""},
      // A configuration variable by its alternate name.
      {{"-FEAT", "local fwupdate"}, {}, 0, "Local FWUpdate: Enabled\n"},
      // Fuses need a source suffix, in any case.
      {{"-FEAT", "kastr uep"}, {}, 0, "KASTR UEP: Enabled\n\n"},
      {{"-FEAT", "SOC Config Lock fpf"}, {}, 0, "SOC Config Lock FPF: Done\n\n"},
      {{"-FEAT", "KASTR"}, {}, 1, "\nError 67: Feature not found.\n"},
      {{"-FEAT", "No Such Setting"}, {}, 1, "\nError 67: Feature not found.\n"},
      // Enablement rows are named with their " - " and are not retrievable.
      {{"-FEAT", "Kelvo(R) Brantel - "}, {}, 1, "\nError 68: Feature not available.\n"},
      // A row that does not apply here: touch needs enablement bit 4.
      {{"-FEAT", "Touch - Vendor ID"},
       {"engine.rule.feature_enable=0x4"},
       1,
       "\nError 68: Feature not available.\n"},
      // Comparisons ignore case.
      {{"-FEAT", "FW Version", "-VALUE", "16.0.15.1620 h CORPORATE"},
       {},
       0,
       "FW Version: Success - Value matches FW value.\n"},
      {{"-FEAT", "FW Version", "-VALUE", "16.0.15.1621 H Corporate"},
       {},
       1,
       "\nError 69: FW Version actual value is - " + fw + ".\n"},
      {{"-FEAT", "pmc fw version", "-VALUE", "160.2.0.1026"},
       {},
       0,
       "PMC FW Version: Success - Value matches FW value.\n"},
      {{"-FEAT", "PMC FW Version", "-VALUE", "160.2.0.1026"},
       {"engine.modules=FTPR=16.0.15.1620/0/3"},
       1,
       "\nError 69: PMC FW Version actual value is - .\n"},
      {{"-FEAT", "Local FWUpdate", "-VALUE", "ENABLED"},
       {},
       0,
       "Local FWUpdate: Success - Value matches FW value.\n"},
      {{"-FEAT", "Local FWUpdate", "-VALUE", "Disabled"},
       {},
       1,
       "Variable: \"Local FWUpdate\"\nData Mismatch!\n\nExpecting: \"Disabled\"\n\nFW Returned:"
       "Enabled / 01\n\nError 69: Local FWUpdate actual value is - Enabled.\n"},
      {{"-FEAT", "acm svn FPF", "-VALUE", "2"},
       {},
       0,
       "ACM SVN FPF: Success - Value matches FW value.\n"},
      {{"-FEAT", "KASTR orak fw", "-VALUE", "Disabled"},
       {},
       1,
       "Variable: \"KASTR\"\nData Mismatch!\n\nExpecting: \"Disabled\"\n\nFW Returned:Enabled / "
       "01\n\nError 69: KASTR ORAK FW actual value is - Enabled.\n"},
      // Fuses not committed yet read "Not set" from the fuses themselves.
      {{"-FEAT", "RPMB Migration Done FPF", "-VALUE", "not set"},
       {"engine.soc_config_lock=0"},
       0,
       "RPMB Migration Done FPF: Success - Value matches FW value.\n"},
      {{"-FEAT", "RPMB Migration Done FPF", "-VALUE", "Disabled"},
       {"engine.soc_config_lock=0"},
       1,
       "\nError 69: RPMB Migration Done FPF actual value is - Not set.\n"},
      {{"-FEAT", "Kelvo(R) Brantel - ", "-VALUE", "PRESENT/ENABLED"},
       {},
       1,
       "\nError 68: Feature not available.\n"},
      {{"-FEAT", "No Such Setting", "-VALUE", "1"}, {}, 1, "\nError 67: Feature not found.\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Sorvent(c.args, c.sets);
    std::string what = c.args[1] + (c.args.size() > 3 ? " = " + c.args[3] : "");
    EXPECT_EQ(r.exitValue, c.exitValue) << what << "\n" << r.out;
    EXPECT_EQ(Body(r), c.shown) << what;
    EXPECT_EQ(r.hasErrorLog, c.exitValue != 0) << what;
  }
}

TEST_F(SorventRun, ASettingThatCannotBeReadIsAnError) {
  // The keybox client is silent: the display shows "Not Available" and
  // exits 0, but asking for that one setting fails.
  RunResult r = Sorvent({"-FEAT", "Keybox"}, {}, "silent-keybox");
  EXPECT_EQ(r.exitValue, 1);
  EXPECT_EQ(Body(r), "Keybox: Not Available\n\nError 76: Failed to retrieve feature.\n");
  r = Sorvent({"-FEAT", "Keybox", "-VALUE", "Provisioned"}, {}, "silent-keybox");
  EXPECT_EQ(r.exitValue, 1);
  EXPECT_EQ(Body(r), "\nError 76: Failed to retrieve feature.\n");
  r = Sorvent({"-FEAT", "Keybox", "-VALUE", "provisioned"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
}

TEST_F(SorventRun, TheRegisterDumpWorksWhereTheEngineIsDisabled) {
  const std::vector<std::string> disabled = {"fwsts.reg1=0x10010245"};
  RunResult r = Sorvent({"-FWSTS"}, disabled);
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_NE(Body(r).find("FW Status Register1: 0x10010245\n"), std::string::npos) << r.out;
  EXPECT_FALSE(r.hasErrorLog);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-FEAT", "FW Version"}, {"-BRIKVER"}, {"-INTVER"}}) {
    r = Sorvent(args, disabled);
    EXPECT_EQ(r.exitValue, 1);
    EXPECT_EQ(Body(r), "\nError 198: ORAK disabled.\n") << (args.empty() ? "" : args[0]);
  }
  // -FWSTS takes no -PAGE.
  r = Sorvent({"-FWSTS", "-PAGE"});
  EXPECT_EQ(r.exitValue, 1);
  EXPECT_NE(r.out.find("\nError 37: "), std::string::npos);
}

TEST_F(SorventRun, ImageToolAndInternalBuildVersions) {
  RunResult r = Sorvent({"-BRIKVER"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_EQ(Body(r), "Kelvo(R) BRIK Version: 16.0.15.1602\n");
  r = Sorvent({"-INTVER", "-VERBOSE"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_NE(Body(r).find("Kelvo(R) Internal Build Version: "), std::string::npos) << r.out;
  // Neither scans the flash.
  EXPECT_EQ(r.trace.find(" spi.cycle "), std::string::npos);

  // The engine-management client stops answering after the preparation:
  // each command reports its own error only.
  const std::vector<std::string> silentAfterPreparation = {"engine.mgmt.fault=silent,skip=4"};
  r = Sorvent({"-BRIKVER"}, silentAfterPreparation);
  EXPECT_EQ(r.exitValue, 1);
  EXPECT_EQ(Body(r), "\nError 78: Failed to retrieve Kelvo (R) BRIK version.\n");
  r = Sorvent({"-INTVER"}, silentAfterPreparation);
  EXPECT_EQ(r.exitValue, 1);
  EXPECT_EQ(Body(r), "\nError 79: Failed to retrieve Kelvo (R) Internal Build Version.\n");
}

}  // namespace
