// The feature table and its commands on the emulated reference platform:
// the line layouts, the fuse sources and their "Not set" rule, the
// variable values, partition versions, and the name lookups of -FEAT and
// -VALUE. The whole display and the command line are tested end to end.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "engine/platform_info.h"
#include "engine/startup.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "infotool/feature_commands.h"
#include "infotool/feature_table.h"
#include "infotool/sorvent.h"
#include "infotool/sorvent_params.h"
#include "tests/infotool/prepared_sorvent_fixture.h"

namespace {

std::string Padded(const std::string& text, size_t width) {
  std::string out = text;
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

class FeatureCommandsTest : public PreparedSorventTest {
 protected:
  // Starts Sorvent's run on the scenario up to its platform-access
  // preparation, as the feature commands find it; the screen is then empty.
  void Prepare(const std::vector<std::string>& settings = {}, bool verbose = false) {
    StartSorvent("reference", settings,
                 verbose ? std::vector<std::string>{"-VERBOSE"} : std::vector<std::string>{}, true);
    if (HasFatalFailure()) return;
    platform().streams.out.clear();
  }
  // The screen text since the last call.
  std::string Take() {
    std::string text = platform().streams.out;
    platform().streams.out.clear();
    return text;
  }
  size_t Requests() { return platform().trace.Count("engine.request"); }

  static u32 FuseRow(const char* name) {
    for (u32 i = 0; i < fpfsListSize; ++i) {
      if (strcmp(gFpfs[i].name, name) == 0) return i;
    }
    ADD_FAILURE() << "no fuse " << name;
    return 0;
  }
  static const OrakFileEntry* Variable(const char* name) {
    for (u32 i = 0; i < nvarsListSize; ++i) {
      if (strcmp(gNvars[i].name, name) == 0) return &gNvars[i];
    }
    ADD_FAILURE() << "no variable " << name;
    return &gNvars[0];
  }
};

TEST(FeatureTable, RowsFitTheirLayoutsAndGroups) {
  ASSERT_EQ(gFeatureListSize, 119u);
  std::set<u32> headers;
  for (u32 i = 0; i < gFeatureListSize; ++i) headers.insert(featureList[i].id);
  for (u32 i = 0; i < gFeatureListSize; ++i) {
    const FeatureEntry& row = featureList[i];
    SCOPED_TRACE(i);
    // Ids from 112 on belong to the fuse lines.
    EXPECT_LT(row.id, kFeatureIdFuseBase);
    EXPECT_LE(row.displayType, kDisplayPresenceQuiet);
    // No mask conflict: the display never meets error 3 on this table.
    EXPECT_EQ(row.required1 & row.excluded1, 0u);
    EXPECT_EQ(row.required2 & row.excluded2, 0u);
    if (row.parentId != 0) {
      EXPECT_EQ(headers.count(static_cast<u32>(row.parentId)), 1u);
    }
    // Rows that only run their getter have nothing to be named by.
    if (row.id == kFeatureIdGetterOnly) {
      EXPECT_NE(row.getter, nullptr);
    }
    if (row.id == kFeatureIdSeparator) {
      EXPECT_EQ(row.getter, nullptr);
    }
  }
  // A few rows as they must stand: masks, layouts, parents, shared getters.
  struct Spot {
    u32 row, id, name;
    u64 r1, r2, x1, x2;
    i32 retrievable, layout, parent;
  };
  const Spot spots[] = {
      {0, 57, 713, kDepCorp, 0, 0, 0, 0, 0, 0},
      {26, 47, 703, kDepVelmo, 0, 0, 0, 0, kDisplayPresence, 40},
      {34, 109, 760, 0, 0, 0, 0, 0, kDisplayPresenceQuiet, 40},
      {49, 4, 660, kDepLan | kDepSpi, 0, 0, kDepHa13Vrk, 1, 0, 0},
      {66, 33, 689, kDepIpv6WlanAddr | kDepBrantelMng | kDepCorp | kDepIpv6 | kDepIpv6WlanHw, 0,
       kDepMrv, 0, 1, 0, 0},
      {88, 90, 333, 0, 0, kDepSpi, kDepHa11Vrk, 1, 0, 0},
      {98, 66, 722, 0, 0, 0, 0, 1, kDisplayOnRequest, 0},
      {113, 1, 712, 0, 0, 0, 0, 0, 0, 0},
      {117, 108, 759, 0, kDepHa11Vrk, 0, 0, 1, kDisplayFuseFw, 0},
  };
  for (const Spot& s : spots) {
    const FeatureEntry& row = featureList[s.row];
    SCOPED_TRACE(s.row);
    EXPECT_EQ(row.id, s.id);
    EXPECT_EQ(row.nameIndex, s.name);
    EXPECT_EQ(row.required1, s.r1);
    EXPECT_EQ(row.required2, s.r2);
    EXPECT_EQ(row.excluded1, s.x1);
    EXPECT_EQ(row.excluded2, s.x2);
    EXPECT_EQ(row.retrievable, s.retrievable);
    EXPECT_EQ(row.displayType, s.layout);
    EXPECT_EQ(row.parentId, s.parent);
  }
  EXPECT_EQ(featureList[82].getter, featureList[88].getter);

  // The partition map ends with its end row, in display order.
  EXPECT_EQ(gPartitionMap[0].id, PartitionId("PMCP"));
  EXPECT_STREQ(gPartitionMap[9].name, "ha21 PHY");
  EXPECT_EQ(gPartitionMap[kPartitionMapSize - 1].id, kPartitionMapEnd);
  EXPECT_STREQ(gPartitionMap[kPartitionMapSize - 1].name, "UNKNOWN");
}

TEST_F(FeatureCommandsTest, EveryLayoutPrintsItsLine) {
  Prepare();
  const std::string v64(64, 'a');
  const std::string v65 = v64 + "b";
  const std::string v129 = v64 + v64 + "c";
  const std::string blanks(45, ' ');
  struct Case {
    const char* what;
    u32 id;
    i32 layout;
    i32 parent;
    std::string value;
    const char* title;
    bool verbose;
    std::string shown;
  };
  const Case cases[] = {
      {"line", 45, 0, 0, "v", "Name", false, Padded("Name", 45) + "v\n"},
      {"child line", 44, 0, 59, "21", "VRK Version", false,
       "    " + Padded("VRK Version", 41) + "21\n"},
      {"63 characters stay on the line", 45, 0, 0, std::string(63, 'x'), "N", false,
       Padded("N", 45) + std::string(63, 'x') + "\n"},
      {"64 characters: the long form on one line", 45, 0, 0, v64, "N", false,
       Padded("N", 45) + v64 + "\n"},
      {"65 characters: two lines", 45, 0, 0, v65, "N", false,
       Padded("N", 45) + v64 + "\n" + blanks + "b\n"},
      {"129 characters: three lines", 45, 0, 0, v129, "N", false,
       Padded("N", 45) + v64 + "\n" + blanks + v64 + "\n" + blanks + "c\n"},
      {"a child is never cut", 44, 0, 59, v65, "N", false, "    " + Padded("N", 41) + v65 + "\n"},
      {"column header", 54, 1, 0, "", "FPF", false, Padded(" ", 45) + "FPF\n"},
      {"verbose line, quiet", 45, 2, 0, "v", "N", false, ""},
      {"verbose line", 45, 2, 0, "v", "N", true, Padded("N", 45) + "v\n"},
      {"enforcement title loses its FPF", 106, 3, 0, "0x03", "Enforcement Policy FPF", false,
       Padded("Enforcement Policy", 45) + Padded("0x03", 12)},
      {"first fuse column", 120, 3, 0, "Done", "SOC Config Lock", false,
       Padded("SOC Config Lock", 45) + Padded("Done", 12)},
      {"UEP column", 120, 4, 0, "Done", "x", false, Padded("Done", 12)},
      {"ORAK FW column", 120, 5, 0, "Done", "x", false, Padded("Done", 12)},
      {"on request only", 66, 6, 0, "Clean", "FPF State", true, ""},
      {"presence", 47, 7, 40, "PRESENT/ENABLED", "Gravo - ", false,
       "    Gravo - PRESENT/ENABLED\n"},
      {"absent, quiet", 47, 7, 40, "NOT PRESENT", "Gravo - ", false, ""},
      {"absent, verbose, any case", 47, 7, 40, "not present", "Gravo - ", true,
       "    Gravo - not present\n"},
      {"absent never shown", 109, 8, 40, "NOT PRESENT", "T - ", true, ""},
      {"quiet presence", 109, 8, 40, "PRESENT/DISABLED", "T - ", false,
       "    T - PRESENT/DISABLED\n"},
      {"unknown layout", 45, 9, 0, "v", "N", true, ""},
  };
  for (const Case& c : cases) {
    SetVerbose(c.verbose ? 1 : 0);
    FeatureEntry row = {c.id, 712, nullptr, 0, 0, 0, 0, 1, c.layout, c.parent};
    DisplayFeatureLine(&row, c.value.c_str(), c.title);
    EXPECT_EQ(Take(), c.shown) << c.what;
  }
  SetVerbose(0);

  // Without a title: the row's name, or the trimmed name of the fuse row.
  DisplayFeatureLine(&featureList[7], "1.2", nullptr);
  EXPECT_EQ(Take(), Padded("FW Version", 45) + "1.2\n");
  FeatureEntry fuseLine = {kFeatureIdFuseBase + FuseRow("SOC Config Lock"),
                           712,
                           nullptr,
                           0,
                           0,
                           0,
                           0,
                           0,
                           kDisplayLine,
                           0};
  DisplayFeatureLine(&fuseLine, "Done", nullptr);
  EXPECT_EQ(Take(), Padded("SOC Config Lock", 45) + "Done\n");
}

TEST_F(FeatureCommandsTest, FuseSourceSuffixes) {
  struct Case {
    const char* name;
    u32 status;
    u32 source;
    const char* stripped;
  };
  const Case cases[] = {
      {"acm svn fpf", 0, kOrakSourceFuse, "ACM SVN"},
      {"KASTR Uep", 0, kOrakSourceUep, "KASTR"},
      {"SOC Config Lock orak fw", 0, kOrakSourceEngine, "SOC CONFIG LOCK"},
      {"SOC Config Lock", kErrFeatureNotFound, 0, nullptr},
      {"ORAK FW", kErrFeatureNotFound, 0, nullptr},  // the suffix needs its blank
  };
  for (const Case& c : cases) {
    u32 source = 99;
    char stripped[64];
    EXPECT_EQ(ParseFpfSourceName(&source, c.name, stripped, sizeof(stripped)), c.status) << c.name;
    if (c.status != 0) continue;
    EXPECT_EQ(source, c.source) << c.name;
    EXPECT_STREQ(stripped, c.stripped);
  }
}

TEST_F(FeatureCommandsTest, UncommittedOrUnwrittenFusesReadNotSetFromTheFuses) {
  struct Case {
    std::vector<std::string> settings;
    const char* fpf;  // RPMB Migration Done, whose fuse holds 0
    const char* uep;
  };
  const Case cases[] = {
      {{}, "Disabled", "Disabled"},
      // Not committed ("SOC Config Lock" clear): a zero fuse is not set.
      {{"engine.soc_config_lock=0"}, "Not set", "Disabled"},
      // Committed, but the engine says this fuse was never written.
      {{"mca.unwritten=/fpf/kelvo/RMD"}, "Not set", "Disabled"},
      // Unreadable in every source.
      {{"mca.files=/fpf/kelvo/RMD=missing", "mca.uep_files=/fpf/kelvo/RMD=missing",
        "mca.fpf_files=/fpf/kelvo/RMD=missing"},
       "Unknown",
       "Unknown"},
  };
  const u32 row = FuseRow("RPMB Migration Done");
  for (const Case& c : cases) {
    Prepare(c.settings);
    OrakFileValueRecord record;
    char title[128];
    ASSERT_EQ(GetFpfValueString(row, kOrakSourceFuse, &record, title, sizeof(title)), 0u);
    EXPECT_STREQ(record.text, c.fpf) << c.settings.size();
    EXPECT_STREQ(title, "RPMB Migration Done FPF");
    ASSERT_EQ(GetFpfValueString(row, kOrakSourceUep, &record, title, sizeof(title)), 0u);
    EXPECT_STREQ(record.text, c.uep);
    EXPECT_STREQ(title, "RPMB Migration Done UEP");
    EXPECT_EQ(GetFpfValueString(row, 3, &record, title, sizeof(title)), kToolInternalError);
    EXPECT_EQ(Take(), "");
  }
  // Fuses without value names show their number in hexadecimal; an SVN
  // fuse on the supported platform gets a line of its own.
  Prepare();
  ASSERT_EQ(DisplayFpfValue(FuseRow("ACM SVN"), kOrakSourceFuse, 1), 0u);
  EXPECT_EQ(Take(), Padded("ACM SVN FPF", 45) + "0x02\n");
  ASSERT_EQ(DisplayFpfValue(FuseRow("OEM ID"), kOrakSourceUep, 1), 0u);
  EXPECT_EQ(Take(), Padded("0x1234", 12));
  ASSERT_EQ(DisplayFpfValue(FuseRow("OEM ID"), kOrakSourceFuse, 0), 0u);
  EXPECT_EQ(Take(), "");
  EXPECT_STREQ(gPlatformFeatureValue, "0x1234");
}

TEST_F(FeatureCommandsTest, VariablesShowNamesTextsOrNumbers) {
  Prepare();
  struct Case {
    const char* variable;
    std::vector<std::string> settings;
    const char* shown;
  };
  const Case cases[] = {
      {"Local FWUpdate", {}, "Enabled"},
      {"Discrete Velmo NIC on board SMBus address", {}, "0x64"},
      // The OEM id variable shows its text (a UUID).
      {"OEM ID", {}, "33221100-5544-7766-8899-AABBCCDDEEFF"},
      // A value no name belongs to, and a variable the engine cannot read.
      {"LAN Power Well", {"mca.policy=15=3"}, "SLP_LAN#(MGPIO3)"},
      {"LAN Power Well", {"mca.policy=15=5"}, "Unknown"},
      {"End of Manufacturing Enable", {"mca.files=/home/mca/eom=missing"}, "Unknown"},
  };
  for (const Case& c : cases) {
    Prepare(c.settings);
    EXPECT_EQ(DisplayOrakFileValue(Variable(c.variable), kFeatureModeNamed), 0u) << c.variable;
    EXPECT_EQ(Take(), std::string(c.variable) + ": " + c.shown + "\n");
    EXPECT_EQ(DisplayOrakFileValue(Variable(c.variable), kFeatureModeValue), 0u);
    EXPECT_EQ(Take(), "");
    EXPECT_STREQ(gPlatformFeatureValue, c.shown);
  }
  Prepare();
  EXPECT_EQ(DisplayOrakFileValue(Variable("Local FWUpdate"), kFeatureModeLine), 0u);
  EXPECT_EQ(Take(), Padded("Local FWUpdate", 45) + "Enabled\n");
}

TEST_F(FeatureCommandsTest, PartitionVersionsByTheirDisplayNames) {
  Prepare();
  // Another name costs no engine request.
  size_t before = Requests();
  EXPECT_EQ(DisplayPartitionVersion("FW Version", kFeatureModeNamed), kErrFeatureNotFound);
  EXPECT_EQ(DisplayPartitionVersion("PMC", kFeatureModeNamed), kErrFeatureNotFound);
  EXPECT_EQ(Requests(), before);

  EXPECT_EQ(DisplayPartitionVersion("pmc fw version", kFeatureModeNamed), 0u);
  EXPECT_EQ(Take(), "PMC FW Version: 160.2.0.1026\n");
  EXPECT_EQ(DisplayPartitionVersion("ZUN FW Version", kFeatureModeLine), 0u);
  EXPECT_EQ(Take(), Padded("ZUN FW Version", 45) + "16.0.0.1031\n");
  EXPECT_EQ(DisplayPartitionVersion("nphy fw version", kFeatureModeValue), 0u);
  EXPECT_EQ(Take(), "");
  EXPECT_STREQ(gPlatformFeatureValue, "16.0.3.1020");

  // A partition the engine does not report: nothing, and no error.
  Prepare({"engine.modules=FTPR=16.0.15.1620/0/3;IOMP=16.0.2.9"});
  EXPECT_EQ(DisplayPartitionVersion("PMC FW Version", kFeatureModeNamed), 0u);
  EXPECT_EQ(Take(), "");
  EXPECT_STREQ(gPlatformFeatureValue, "");
  EXPECT_EQ(DisplayIpuVersions(gPlatformFeatureValue), 0u);
  EXPECT_EQ(Take(), Padded("IOM FW Version", 45) + "16.0.2.0009\n");
}

TEST_F(FeatureCommandsTest, MissingNamesAndValues) {
  Prepare();
  EXPECT_EQ(GetFeatureValue(nullptr), kToolInternalError);
  EXPECT_EQ(CompareFeatureValue("FW Version", nullptr), kToolInternalError);
  EXPECT_EQ(CompareFeatureValue(nullptr, "x"), kToolInternalError);
  EXPECT_NE(Take().find("\nError 3: "), std::string::npos);
  // A blank name typed on the command line names no setting (separator
  // rows have no name to be found by); it is not an internal error.
  for (const char* blank : {"", "   "}) {
    EXPECT_EQ(GetFeatureValue(blank), kErrFeatureNotFound) << "[" << blank << "]";
    EXPECT_EQ(CompareFeatureValue(blank, "x"), kErrFeatureNotFound) << "[" << blank << "]";
    EXPECT_EQ(Take(), "\nError 67: Feature not found.\n\nError 67: Feature not found.\n");
  }
}

}  // namespace
