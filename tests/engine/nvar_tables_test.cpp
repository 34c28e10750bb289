// The variable and fuse tables: linking, lookups by name, short name,
// alternate name and id, the security-version fuses, the byte dump and the
// supported-entries list.
#include <ostream>
#include <set>
#include <utility>

#include "tests/engine/nvar_fixture.h"

namespace nvar_test {
namespace {

class NvarTables : public NvarTest {};

TEST_F(NvarTables, EveryEntryLinksToItsFileAndTheTablesEndWhereTheyShould) {
  for (const OrakFileEntry& e : gNvars) {
    ASSERT_NE(e.header, nullptr) << e.name;
    EXPECT_EQ(e.header->fileId, e.fileId) << e.name;
    EXPECT_GE(e.header, &gNvarsHeaders[0]);
    EXPECT_LT(e.header, &gNvarsHeaders[nvarsFilesListSize]);
    EXPECT_EQ(e.flags & kOrakFlagFuse, 0) << e.name;
  }
  for (const OrakFileEntry& e : gFpfs) {
    ASSERT_NE(e.header, nullptr) << e.itemId;
    EXPECT_EQ(e.header->fileId, e.fileId);
    EXPECT_GE(e.header, &gFpfsHeaders[0]);
    EXPECT_LT(e.header, &gFpfsHeaders[fpfsFilesListSize]);
    EXPECT_NE(e.flags & kOrakFlagFuse, 0) << e.name;
  }
  // First and last rows of each table: nothing dropped or shifted.
  EXPECT_STREQ(gNvars[0].name, "BRANTEL Global State");
  EXPECT_STREQ(gNvars[nvarsListSize - 1].name, "eDP Port Configuration");
  EXPECT_STREQ(gFpfs[0].name, "");
  EXPECT_EQ(gFpfs[0].fileId, 3u);
  EXPECT_STREQ(gFpfs[10].name, "ACM SVN");
  EXPECT_STREQ(gFpfs[fpfsListSize - 1].name, "Vasko Supported");
  EXPECT_STREQ(gNvarsHeaders[0].path, "/home/policy/cfgmgr/cfg_rules");
  EXPECT_EQ(gNvarsHeaders[0].sizeInBits, 5280u);
  EXPECT_STREQ(gNvarsHeaders[nvarsFilesListSize - 1].path, "/home/gravo/hdcp_ports");
  EXPECT_STREQ(gFpfsHeaders[0].path, "/fpf/kelvo/Dnx");
  EXPECT_STREQ(gFpfsHeaders[fpfsFilesListSize - 1].path, "/fpf/kelvo/VaskoEnabled");
  EXPECT_EQ(gFpfsHeaders[10].sizeInBits, 15u);  // SbAcmSvn
}

TEST_F(NvarTables, EveryRowIsFoundByItsIdNameAndShortName) {
  struct Table {
    OrakFileEntry* rows;
    u32 count;
    u32 table;
  } tables[] = {{gNvars, nvarsListSize, kOrakTableVariables},
                {gFpfs, fpfsListSize, kOrakTableFuses}};
  for (const Table& t : tables) {
    std::set<std::pair<u32, u32>> ids;
    for (u32 i = 0; i < t.count; ++i) {
      const OrakFileEntry& row = t.rows[i];
      EXPECT_TRUE(ids.insert({row.fileId, row.itemId}).second) << "duplicate id " << row.fileId;
      OrakFileEntry found = {};
      ASSERT_EQ(GetOrakFileEntryByID(row.fileId, row.itemId, &found, t.table), 0u);
      EXPECT_STREQ(found.name, row.name);
      if (row.name[0] != '\0') {
        ASSERT_EQ(GetOrakFileEntryByName(row.name, &found, t.table), 0u) << row.name;
        EXPECT_EQ(found.itemId, row.itemId) << row.name;
        EXPECT_EQ(found.fileId, row.fileId) << row.name;
      }
      if (row.shortName[0] != '\0') {
        ASSERT_EQ(GetOrakFileEntryByName(row.shortName, &found, t.table), 0u) << row.shortName;
        EXPECT_STREQ(found.name, row.name);
      }
    }
  }
}

// Decisive rows, field by field.
TEST_F(NvarTables, DecisiveRows) {
  OrakFileEntry e = Entry("BRANTEL Global State", kOrakTableVariables);
  EXPECT_EQ(e.fileId, 100u);
  EXPECT_EQ(e.itemId, 101u);
  EXPECT_EQ(e.byteOffset, 108u);
  EXPECT_EQ(e.bitOffset, 2u);
  EXPECT_EQ(e.bitLength, 1u);
  EXPECT_EQ(e.flags, 0x10);
  EXPECT_EQ(e.required1, 0x200u);
  EXPECT_EQ(e.contextMask, 0x1u);
  EXPECT_STREQ(e.valueNames[0], "Disabled");
  EXPECT_STREQ(e.valueNames[1], "Enabled");
  EXPECT_STREQ(e.valueNames[2], "");

  e = Entry("KASTREnable", kOrakTableVariables);
  EXPECT_EQ(e.excluded1, 0x800u);
  EXPECT_EQ(e.excluded2, 0x10u);
  EXPECT_EQ(e.required1, 0u);

  e = Entry("eDP Port Configuration", kOrakTableVariables);
  EXPECT_EQ(e.valueCodes[16], 48);
  EXPECT_STREQ(e.valueNames[16], "F/E");
  EXPECT_STREQ(e.valueNames[17], "");
  EXPECT_EQ(e.flags, 0xE2);

  e = Entry("OEM Customizable Certificate 2 Active", kOrakTableVariables);
  const u8 codes[] = {0, 0, 1, 1};
  const char* names[] = {"False", "Not Active", "True", "Active"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(e.valueCodes[k], codes[k]);
    EXPECT_STREQ(e.valueNames[k], names[k]);
  }

  e = Entry("WLAN Power Well", kOrakTableVariables);
  EXPECT_EQ(e.valueCodes[4], 134);
  EXPECT_STREQ(e.valueNames[4], "WLAN Sleep via SLP_WLAN#");

  e = Entry("Processor Emulation", kOrakTableVariables);
  EXPECT_STREQ(e.valueNames[0], "No Emulation");
  EXPECT_NE(e.valueNames[6][0], '\0');
  EXPECT_STREQ(e.valueNames[7], "");

  e = Entry("OEM Key Manifest Present", kOrakTableFuses);
  EXPECT_STREQ(e.secondValueNames[0], "No");
  EXPECT_STREQ(e.secondValueNames[1], "Yes");
  e = Entry("Persistent PRTC Backup Power", kOrakTableFuses);
  EXPECT_STREQ(e.valueNames[0], "Enabled");
  EXPECT_STREQ(e.secondValueNames[0], "Exists");

  e = Entry("S3 Optimization Disabled", kOrakTableFuses);
  EXPECT_EQ(e.fileId, 27u);
  EXPECT_EQ(e.itemId, 8u);
  EXPECT_EQ(e.bitOffset, 10u);
  EXPECT_EQ(e.flags, 0x53);
}

struct NameCase {
  const char* text;
  u32 table;
  u32 alternateNames;
  u32 fileId;  // 0: not found
  u32 itemId;
};
// The case in the test's listed name: the name looked up and where.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" in table " << c.table
      << (c.alternateNames ? " with alternate names" : "") << ": id " << c.fileId;
}

class NvarNameLookup : public NvarTest, public ::testing::WithParamInterface<NameCase> {
 protected:
  u32 AlternateNames() const override { return GetParam().alternateNames; }
};

TEST_P(NvarNameLookup, FindsTheIntendedRow) {
  const NameCase& c = GetParam();
  OrakFileEntry found = {};
  const u32 status = GetOrakFileEntryByName(c.text, &found, c.table);
  if (c.fileId == 0) {
    EXPECT_EQ(status, kErrOrakFileNotFound);
    return;
  }
  ASSERT_EQ(status, 0u);
  EXPECT_EQ(found.fileId, c.fileId);
  EXPECT_EQ(found.itemId, c.itemId);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NvarNameLookup,
    ::testing::Values(
        // The short name KASTR finds the fuse; in Sorvent its name is KASTR too.
        NameCase{"kastr", kOrakTableFuses, 0, 5, 100},
        NameCase{"kastr", kOrakTableFuses, 1, 5, 100}, NameCase{"KASTR", kOrakTableBoth, 0, 5, 100},
        NameCase{"Enable Kelvo (R) Kastr", kOrakTableFuses, 0, 5, 100},
        NameCase{"Enable Kelvo (R) Kastr", kOrakTableFuses, 1, 0, 0},
        // The local-update variable: "Local FWUpdate" in Sorvent only.
        NameCase{"local fwupdate", kOrakTableVariables, 1, 100, 106},
        NameCase{"LOCAL FWUPDATE", kOrakTableVariables, 1, 100, 106},
        NameCase{"Local FWUpdate", kOrakTableVariables, 0, 0, 0},
        NameCase{"Travlen", kOrakTableVariables, 0, 100, 106},
        NameCase{"Travlen", kOrakTableVariables, 1, 0, 0},
        NameCase{"OEM ID", kOrakTableVariables, 1, 115, 100},
        NameCase{"OEM ID", kOrakTableVariables, 0, 0, 0},
        NameCase{"OEM ID", kOrakTableFuses, 1, 16, 100},
        NameCase{"OEM ID", kOrakTableBoth, 1, 16, 100},
        NameCase{"Privacy/Security Level", kOrakTableVariables, 1, 138, 100},
        NameCase{"privacy/securitylevel", kOrakTableVariables, 0, 138, 100},
        NameCase{"Protect BIOS Environment", kOrakTableFuses, 1, 27, 3},
        NameCase{"Protect BIOS Environment", kOrakTableFuses, 0, 0, 0},
        NameCase{"Measured Boot", kOrakTableFuses, 1, 27, 4},
        NameCase{"Verified Boot", kOrakTableFuses, 1, 27, 5},
        NameCase{"Verified Boot Enabled", kOrakTableFuses, 0, 27, 5},
        NameCase{"vasko supported", kOrakTableFuses, 1, 24, 100},
        NameCase{"VaskoSupp", kOrakTableBoth, 1, 24, 100},
        NameCase{"KASTREnable", kOrakTableBoth, 0, 100, 115},
        NameCase{"GpioNvar", kOrakTableVariables, 0, 116, 100},
        NameCase{"GPIO", kOrakTableFuses, 0, 0, 0},  // a variable, not a fuse
        NameCase{"KASTR", 3, 0, 0, 0}, NameCase{"", kOrakTableBoth, 0, 0, 0}));

class NvarTablesInformationTool : public NvarTest {
 protected:
  u32 AlternateNames() const override { return 1; }
};

TEST_F(NvarTablesInformationTool, AlternateValueNamesReplaceTheVariablesOnly) {
  OrakFileEntry e = Entry("KASTREnable", kOrakTableVariables);
  EXPECT_STREQ(e.valueNames[0], "No");
  EXPECT_STREQ(e.valueNames[1], "Yes");
  EXPECT_EQ(e.valueCodes[1], 1);
}

TEST_F(NvarTablesInformationTool, ResetBringsBackTheStoredNamesForTheNextRun) {
  ASSERT_STREQ(Row(gNvars, nvarsListSize, "Local FWUpdate")->alternateName, "Local FWUpdate");
  // The next run is the update tool's.
  ResetOrakFileTables();
  ASSERT_EQ(InitVarsTable(), 0u);
  ASSERT_EQ(InitFpfsTable(), 0u);
  EXPECT_NE(Row(gNvars, nvarsListSize, "Travlen"), nullptr);
  EXPECT_EQ(Row(gNvars, nvarsListSize, "Local FWUpdate"), nullptr);
  EXPECT_STREQ(Entry("KASTREnable", kOrakTableVariables).valueNames[1], "Enabled");
  // And the reset alone leaves the tables unlinked until initialised.
  ResetOrakFileTables();
  EXPECT_EQ(gNvars[0].header, nullptr);
}

TEST_F(NvarTables, AnEntryWithoutItsFileStopsTheLinking) {
  // "Automatic Built in Self Test" (row 1) reads file 101.
  OrakFileHeader saved = gNvarsHeaders[1];
  gNvarsHeaders[1].fileId = 999;
  EXPECT_EQ(InitVarsTable(), kToolInternalError);
  gNvarsHeaders[1] = saved;
  EXPECT_NE(gNvars[0].header, nullptr);
  EXPECT_EQ(gNvars[1].header, nullptr);
  EXPECT_EQ(gNvars[2].header, nullptr);  // the rows after it stay unlinked
  OrakFileEntry found = {};
  EXPECT_EQ(GetOrakFileEntryByID(102, 100, &found, kOrakTableVariables), kErrOrakFileNotFound);
  EXPECT_EQ(InitVarsTable(), 0u);
}

TEST_F(NvarTables, IdLookups) {
  OrakFileEntry a = {}, b = {};
  ASSERT_EQ(GetOrakFileEntryByID(109, 100, &a, kOrakTableBoth), 0u);
  ASSERT_EQ(GetOrakFileEntryByID(110, 100, &b, kOrakTableBoth), 0u);
  // One engine file, two settings.
  EXPECT_STREQ(a.header->path, b.header->path);
  EXPECT_STREQ(a.name, "Discrete Velmo NIC Enabled");
  EXPECT_STREQ(b.name, "Discrete Velmo NIC on board SMBus address");
  EXPECT_EQ(GetOrakFileEntryByID(27, 3, &a, kOrakTableFuses), 0u);
  EXPECT_STREQ(a.name, "Protect BIOS Environment Enabled");
  EXPECT_EQ(GetOrakFileEntryByID(27, 3, &a, kOrakTableVariables), kErrOrakFileNotFound);
  EXPECT_EQ(GetOrakFileEntryByID(999, 100, &a, kOrakTableBoth), kErrOrakFileNotFound);
  EXPECT_EQ(GetOrakFileEntryByID(100, 101, nullptr, kOrakTableBoth), kToolInternalError);
  EXPECT_EQ(GetOrakFileEntryByName(nullptr, &a, kOrakTableBoth), kToolInternalError);
  EXPECT_EQ(GetOrakFileEntryByName("KVM", nullptr, kOrakTableBoth), kToolInternalError);
}

TEST_F(NvarTables, SecurityVersionFusesAndHashedFiles) {
  struct {
    const char* name;
    u32 svn;
  } cases[] = {{"ACM SVN", 1},        {"Anti Rollback SVN", 1},   {"KM SVN", 1},
               {"Layout ID", 0},      {"OEM Public Key Hash", 0}, {"CPU Debugging", 0},
               {"Key Manifest ID", 0}};
  for (const auto& c : cases) {
    OrakFileEntry e = Entry(c.name, kOrakTableFuses);
    EXPECT_EQ(IsSvnFpf(&e), c.svn) << c.name;
  }
  EXPECT_EQ(IsSvnFpf(nullptr), 0u);
  EXPECT_EQ(IsHashedUpdatableVar(125), 0u);
  EXPECT_EQ(IsHashedUpdatableVar(126), 1u);
  EXPECT_EQ(IsHashedUpdatableVar(128), 1u);
  EXPECT_EQ(IsHashedUpdatableVar(129), 0u);

  OrakFileEntry e = Entry("KVM", kOrakTableVariables);
  EXPECT_STREQ(GetOrakFileShortName(&e, 0), "");
  EXPECT_STREQ(GetOrakFileShortName(&e, 1), "KVM");
  e = Entry("Rcfg", kOrakTableVariables);
  EXPECT_STREQ(GetOrakFileShortName(&e, 0), "Rcfg");
  EXPECT_STREQ(GetOrakFileShortName(&e, 1), "Rcfg");
}

TEST_F(NvarTables, SortByNameIgnoresCase) {
  OrakFileEntry a = {}, b = {}, c = {};
  strcpy(a.name, "beta");
  strcpy(b.name, "Alpha");
  strcpy(c.name, "GAMMA");
  OrakFileEntry* list[] = {&a, &c, &b};
  SortOrakFilesByName(list, 3);
  EXPECT_EQ(list[0], &b);
  EXPECT_EQ(list[1], &a);
  EXPECT_EQ(list[2], &c);
  EXPECT_LT(CompareOrakFileNames(&b, &a), 0);
  EXPECT_EQ(CompareOrakFileNames(&c, &c), 0);
}

TEST_F(NvarTables, ByteDumpRowsOfSixteen) {
  u8 bytes[40];
  for (u32 i = 0; i < sizeof(bytes); ++i) bytes[i] = static_cast<u8>(i);
  ClearOut();
  OrakFileDisplayBuffer(bytes, sizeof(bytes), 0);
  std::string expected = "\n";
  expected += "\n  0x0000 : 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";
  expected += "\n  0x0010 : 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ";
  expected += "\n  0x0020 : 20 21 22 23 24 25 26 27                         ";
  expected += "\n";
  EXPECT_EQ(Out(), expected);

  ClearOut();
  DumpOrakFileBytes(nullptr, 16, 0);
  DumpOrakFileBytes(bytes, 0, 0);
  DumpOrakFileBytes(bytes, 8, 8);  // a start at the end shows nothing
  EXPECT_EQ(Out(), "");
  DumpOrakFileBytes(bytes, 20, 18);
  EXPECT_EQ(Out(), "\n\n  0x0000 : 12 13 " + std::string(14 * 3, ' ') + "\n");
}

TEST_F(NvarTables, SupportedListRefusesBothTablesAtOnce) {
  ClearOut();
  EXPECT_EQ(DisplaySupportedOrakFiles(0, kOrakTableBoth, 0xFF), kToolInternalError);
  EXPECT_EQ(DisplaySupportedOrakFiles(0, 7, 0xFF), kToolInternalError);
  EXPECT_EQ(Out(), "");
}

TEST_F(NvarTables, SupportedFusesSortedWithTheirShortNames) {
  ClearOut();
  ASSERT_EQ(DisplaySupportedOrakFiles(0, kOrakTableFuses, 0x20), 0u);
  // Context bit 5: the fuses of context 0x20, 0x22, 0x25 and 0x27, sorted.
  EXPECT_EQ(Out(),
            " FPF Name \n ---------------------------------\n"
            "\"Data Clear Requires Token\"\n"
            "\"Enable Kelvo (R) Kastr\" (\"KASTR\")\n"
            "\"Error Enforcement Policy 0\" (\"ENF0\")\n"
            "\"Error Enforcement Policy 1\" (\"ENF1\")\n"
            "\"RPMB Migration Done\" (\"RMD\")\n"
            "\"SPI Boot Source\" (\"SPI\")\n");
}

TEST_F(NvarTables, SupportedVariablesOnTheCorporateSku) {
  // No dependency bits are known yet: only the variables without required
  // bits pass; the restricted list keeps those with flag 0x02 and never
  // those with 0x04. The reference platform's SKU is the corporate one, so
  // the note about the certificate entries follows.
  ClearOut();
  ASSERT_EQ(DisplaySupportedOrakFiles(1, kOrakTableVariables, 0x1), 0u);
  EXPECT_EQ(Out(),
            "\nSupported Variables:\n====================\n\n"
            "\"GRAVO Supported\"\n"
            "\"Kelvo(R) KASTR initial power-up state\"\n"
            "\"Kelvo(R) KASTR Supported\" (same as \"KASTREnable\")\n"
            "\"OEM Tag\" (same as \"OEM_TAG\")\n"
            "\"Travlen\"\n" +
                std::string(GetCommonString(540)));
}

}  // namespace
}  // namespace nvar_test
