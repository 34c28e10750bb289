// Engine file requests and the generic value steps: what goes on the wire,
// the values taken from the replies, the display modes, the typed compares,
// the eligibility refusal, the protocol faults and the value changes.
#include <stdio.h>

#include <ostream>

#include "tests/engine/nvar_fixture.h"

namespace nvar_test {
namespace {

class NvarValues : public NvarTest {
 protected:
  // Reads an entry into a value record; the code of the read.
  u32 Record(const char* name, u32 source, OrakFileValueRecord* record,
             u32 table = kOrakTableBoth) {
    *record = {};
    OrakFileEntry entry = Entry(name, table);
    return RetrieveOrakFileData(&entry, record, source, 0, kOrakModeRecord, 0);
  }
  // The dependency words of the platform (for the entries that need the
  // corporate SKU or remote management).
  void BuildDependencies() {
    ASSERT_EQ(InitializePlatInfo(), 0u);
    ASSERT_EQ(GeneratePlatformDependencies(), 0u);
  }
  const emu::McaClient::FileRequest& LastRequest() {
    static const emu::McaClient::FileRequest none;
    return mca().fileRequests.empty() ? none : mca().fileRequests.back();
  }
};

// ---------------------------------------------------------------------------
// Requests

struct RequestCase {
  const char* name;
  u32 source;
  const char* path;
  u32 offset;
  u32 size;
  u8 flags;
};
// The case in the test's listed name: the entry's name and source.
void PrintTo(const RequestCase& c, std::ostream* os) {
  *os << '"' << c.name << "\" from source " << c.source << ": " << c.path << " at " << c.offset;
}

class NvarRequests : public NvarValues, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(NvarRequests, ReadRequestOnTheWire) {
  const RequestCase& c = GetParam();
  OrakFileValueRecord record;
  ASSERT_EQ(Record(c.name, c.source, &record), 0u);
  ASSERT_EQ(mca().requests.size(), 1u);
  EXPECT_EQ(mca().requests[0].size(), 77u);
  EXPECT_EQ(mca().requests[0][0], 0x0A);
  EXPECT_EQ(mca().requests[0][1], 0x02);
  const emu::McaClient::FileRequest& r = LastRequest();
  EXPECT_EQ(r.path, c.path);
  EXPECT_EQ(r.offset, c.offset);
  EXPECT_EQ(r.size, c.size);
  EXPECT_EQ(r.flags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NvarRequests,
    ::testing::Values(
        // A policy setting is read as its 12-byte record.
        RequestCase{"Travlen", 0, "/home/policy/cfgmgr/cfg_rules", 84, 12, 0x00},
        RequestCase{"Processor Emulation", 0, "/home/policy/cfgmgr/cfg_rules", 480, 12, 0x00},
        // A digest-kept variable asks for the digest.
        RequestCase{"LSPCON_PORT", 0, "/home/gravo/lspcon_port", 0, 1, 0x01},
        RequestCase{"GpioNvar", 0, "/home/gpio/orak_pins", 0, 1200, 0x00},
        RequestCase{"Firmware Update OEM ID", 0, "/home/fwupdate/fwuoemid", 0, 16, 0x00},
        // The three sources of a fuse.
        RequestCase{"Layout ID", 0, "/fpf/kelvo/LayoutId", 0, 1, 0x00},
        RequestCase{"Layout ID", 1, "/fpf/kelvo/LayoutId", 0, 1, 0x04},
        RequestCase{"Layout ID", 2, "/fpf/kelvo/LayoutId", 0, 1, 0x08},
        // A digest-kept fuse is read as it is.
        RequestCase{"OEM_CRD", 2, "/fpf/kelvo/OemCred", 0, 32, 0x08},
        RequestCase{"ACM SVN", 2, "/fpf/kelvo/SbAcmSvn", 0, 2, 0x08},
        RequestCase{"CPU Debugging", 1, "/fpf/kelvo/SbPolicies", 0, 2, 0x04}));

TEST_F(NvarValues, TheMcaClientIsTheEngineManagementClientOnlyAtProtocolVersionOne) {
  OrakFileValueRecord record;
  // The reference engine-management client speaks version 2.
  ASSERT_EQ(Record("Travlen", 0, &record), 0u);
  EXPECT_EQ(mca().connects, 1u);
  for (const emu::Bytes& r : emu::EngineMgmt(platform())->requests) EXPECT_NE(r[0], 0x0A);

  Rebuild({"engine.mgmt.protocol=1"});
  ASSERT_EQ(Record("Travlen", 0, &record), 0u);
  EXPECT_STREQ(record.text, "Enabled");
  EXPECT_EQ(mca().connects, 0u);
  ASSERT_FALSE(emu::EngineMgmt(platform())->requests.empty());
  EXPECT_EQ(emu::EngineMgmt(platform())->requests.back()[0], 0x0A);
}

TEST_F(NvarValues, TheRetryBitIsTriedFirstWhenAskedAndDroppedOnAnEngineError) {
  OrakFileEntry entry = Entry("Layout ID");
  for (bool refuse : {false, true}) {
    Rebuild({refuse ? "mca.refuse_retry_bit=1" : "mca.refuse_retry_bit=0"});
    TavikHandle handle;
    ASSERT_EQ(TavikGetMCAClient(&handle), 0u);
    u8 reply[256] = {};
    u64 length = sizeof(reply);
    EXPECT_EQ(ReadOrakFileChunk(&entry, &handle, reply, &length, 2, 1, 0), 0u);
    TavikUninitialize(&handle);
    EXPECT_EQ(length, 1u);
    ASSERT_EQ(mca().fileRequests.size(), refuse ? 2u : 1u);
    EXPECT_EQ(mca().fileRequests[0].flags, 0x18);
    if (refuse) {
      EXPECT_EQ(mca().fileRequests[1].flags, 0x08);
    }
  }
}

// ---------------------------------------------------------------------------
// Values taken from the replies

struct ValueCase {
  const char* label;
  const char* name;
  u32 source;
  std::vector<std::string> settings;
  u8 type;
  u8 length;
  std::vector<u8> value;
  std::string text;
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class NvarReplyValues : public NvarValues, public ::testing::WithParamInterface<ValueCase> {
 protected:
  std::vector<std::string> Settings() const override { return GetParam().settings; }
};

TEST_P(NvarReplyValues, ValueRecord) {
  const ValueCase& c = GetParam();
  OrakFileValueRecord record;
  ASSERT_EQ(Record(c.name, c.source, &record), 0u);
  EXPECT_EQ(record.valueType, c.type);
  EXPECT_EQ(record.length, c.length);
  std::vector<u8> value(record.value, record.value + 4);
  std::vector<u8> expected = c.value;
  expected.resize(4, 0);
  EXPECT_EQ(value, expected);
  EXPECT_EQ(std::string(record.text), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NvarReplyValues,
    ::testing::Values(
        ValueCase{"PolicyName", "Travlen", 0, {}, 0, 1, {1}, "Enabled"},
        ValueCase{"PolicyList", "LAN Power Well", 0, {}, 0, 1, {1}, "Sus Well"},
        ValueCase{"PolicyByte", "PROC_MISSING", 0, {}, 0, 1, {0xFF}, "No onboard glue logic"},
        ValueCase{"PolicyBitOfWord",
                  "Kelvo(R) KASTR Supported",
                  0,
                  {"mca.policy=28=0x20000000"},
                  0,
                  1,
                  {1},
                  "Enabled"},
        ValueCase{"PolicyWord", "OEM Tag", 0, {}, 0, 4, {0x31, 0x4D, 0x45, 0x4F}, ""},
        ValueCase{"NoMatchingName", "Layout ID", 2, {}, 0, 1, {5}, ""},
        ValueCase{"FuseName", "SOC Config Lock", 2, {}, 0, 1, {1}, "Done"},
        // Bits 6 to 9 of a 16-bit fuse file, across the byte boundary.
        ValueCase{"BitsAcrossBytes",
                  "Key Manifest ID",
                  2,
                  {"mca.fpf_files=/fpf/kelvo/SbPolicies=C003"},
                  0,
                  1,
                  {0x0F},
                  ""},
        ValueCase{
            "SourceUep", "Layout ID", 1, {"mca.uep_files=/fpf/kelvo/LayoutId=03"}, 0, 1, {3}, ""},
        ValueCase{"SecurityVersionFuse", "ACM SVN", 2, {}, 0, 1, {2}, ""},
        // Sixteen bytes are no number: the text only.
        ValueCase{"Uuid",
                  "Firmware Update OEM ID",
                  0,
                  {},
                  0,
                  16,
                  {},
                  "33221100-5544-7766-8899-AABBCCDDEEFF"},
        ValueCase{"WideFuseAsHex",
                  "OEM Public Key Hash",
                  2,
                  {},
                  0,
                  32,
                  {},
                  "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.label; });

TEST_F(NvarValues, ValuesThatNeedTheCorporateBits) {
  BuildDependencies();
  OrakFileValueRecord record;
  mca().fileRequests.clear();
  ASSERT_EQ(Record("BRANTEL Global State", 0, &record), 0u);
  EXPECT_STREQ(record.text, "Enabled");
  EXPECT_EQ(LastRequest().offset, 108u);
  EXPECT_EQ(LastRequest().size, 12u);

  ASSERT_EQ(Record("HostName", 0, &record), 0u);
  EXPECT_EQ(record.valueType, 1);
  EXPECT_STREQ(record.text, "emuhost");
  // The domain name starts at byte 64 of the same file.
  ASSERT_EQ(Record("DomainName", 0, &record), 0u);
  EXPECT_STREQ(record.text, "emu.test");
  ASSERT_EQ(Record("Redirection", 0, &record), 0u);
  EXPECT_EQ(record.value[0], 7);  // bits 0, 2 and 4 of 0x15
  ASSERT_EQ(Record("SetWLANPowerWell", 0, &record), 0u);
  EXPECT_STREQ(record.text, "CoreWell");
  // Raw bytes: the card's device id and present flag, three bytes of a
  // 32-bit variable.
  mca().SetFile(0, "/home/wlan_drv/nicSupport", {0x43, 0x5A, 0x01});
  ASSERT_EQ(Record("WLAN NIC Support", 0, &record), 0u);
  EXPECT_EQ(record.length, 3);
  EXPECT_EQ(memcmp(record.text, "CZ\x01", 4), 0);
  EXPECT_EQ(memcmp(record.value, "CZ\x01", 4), 0);

  // A digest-kept variable: the digest is shown, with the note.
  ClearOut();
  OrakFileEntry entry = Entry("OrakBxPassword");
  ASSERT_EQ(RetrieveOrakFileData(&entry, &record, 0, 0, kOrakModeScreen, 0), 0u);
  EXPECT_EQ(LastRequest().flags, 0x01);
  const emu::Bytes digest = emu::McaClient::Digest(mca().files[0]["/home/policy/pwdmgr/segreto"]);
  char first[32];
  snprintf(first, sizeof(first), "  0x0000 : %02X %02X ", digest[0], digest[1]);
  EXPECT_NE(Out().find(first), std::string::npos) << Out();
  EXPECT_NE(Out().find("\n  0x0010 : "), std::string::npos);
  EXPECT_EQ(Out().find("\n  0x0020 : "), std::string::npos);
  EXPECT_NE(Out().find("Displayed NVAR value is encrypted.\n\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Display modes on given data

class NvarDisplay : public NvarValues {
 protected:
  std::string Show(const OrakFileEntry& entry, const emu::Bytes& data) {
    ClearOut();
    EXPECT_EQ(FormatOrakFileValue(&entry, data.data(), data.size(), kOrakModeScreen, nullptr, 0, 0),
              0u);
    return Out();
  }
};

TEST_F(NvarDisplay, ScreenForms) {
  EXPECT_EQ(Show(Entry("Travlen"), {0x01, 0, 0, 0}), "Value: Enabled / 01\n");
  EXPECT_EQ(Show(Entry("OEM Customizable Certificate 1 Active"), {0}),
            "Value: False / Not Active / 00\n");
  OrakFileEntry port = Entry("CfgSrvPort");
  EXPECT_EQ(Show(port, {0x34, 0x12}), "Value: 34 12 (0x1234)\n\n");
  port.bitLength = 8;
  EXPECT_EQ(Show(port, {0x5A}), "Value: 0x5A\n\n");
  port.bitLength = 24;
  EXPECT_EQ(Show(port, {0x01, 0x02, 0x03}), "Value: 01 02 03 (0x00030201)\n\n");
  port.bitLength = 40;
  EXPECT_EQ(Show(port, {1, 2, 3, 4, 5}), "Value: 01 02 03 04 05 \n\n");
  // A value without a matching name falls back to the number.
  EXPECT_EQ(Show(Entry("Layout ID"), {0x05}), "Value: 0x05\n\n");
  OrakFileEntry fqdn = Entry("CfgSrvFqdn");
  EXPECT_EQ(Show(fqdn, {'a', 'b', 'c', 0, 'x'}), "Value: abc\n\n");
  EXPECT_EQ(Show(fqdn, {0, 'x'}), "Value: \"\"\n\n");
  // Text past the data is never read: a text without its zero ends there.
  EXPECT_EQ(Show(fqdn, {'a', 'b'}), "Value: ab\n\n");
  // More than 128 bits: a dump.
  OrakFileEntry wide = Entry("OEM Customizable Certificate 1 Stream");
  emu::Bytes bytes(20, 0xAB);
  const std::string dump = Show(wide, bytes);
  EXPECT_EQ(dump.rfind("Value: \n\n  0x0000 : AB AB", 0), 0u) << dump;
  EXPECT_NE(dump.find("\n  0x0010 : AB AB AB AB          "), std::string::npos) << dump;
  // Digest-kept: 32 bytes and the note; a fuse has no note.
  EXPECT_NE(Show(Entry("LSPCON_PORT"), emu::Bytes(32, 1)).find("encrypted"), std::string::npos);
  EXPECT_EQ(Show(Entry("OEM_CRD"), emu::Bytes(32, 1)).find("encrypted"), std::string::npos);
}

TEST_F(NvarDisplay, ThreeBitsAtBitOffsetFive) {
  OrakFileEntry entry = Entry("LAN Power Well");
  entry.bitOffset = 5;
  entry.valueNames[0][0] = '\0';
  OrakFileValueRecord record = {};
  const u8 data[] = {0xA0};  // bits 5 and 7
  ASSERT_EQ(OrakFileRetrieveData(&entry, data, 1, &record, nullptr, 0), 0u);
  EXPECT_EQ(record.value[0], 5);
  EXPECT_EQ(record.length, 1);
}

TEST_F(NvarDisplay, WrongModesAndMissingArguments) {
  OrakFileEntry entry = Entry("Travlen");
  const u8 data[] = {1, 0, 0, 0};
  OrakFileValueRecord record = {};
  EXPECT_EQ(FormatOrakFileValue(&entry, data, 4, 5, &record, sizeof(record), 0), 3u);
  EXPECT_EQ(OrakFileDisplayCompare(&entry, data, 4, 9, &record, sizeof(record), 0), 3u);
  EXPECT_EQ(FormatOrakFileValue(&entry, data, 0, kOrakModeScreen, nullptr, 0, 0), 3u);
  EXPECT_EQ(FormatOrakFileValue(nullptr, data, 4, kOrakModeScreen, nullptr, 0, 0), 3u);
  EXPECT_EQ(FormatOrakFileValue(&entry, data, 4, kOrakModeRecord, &record, 519, 0), 35u);
  EXPECT_EQ(OrakFileRetrieveData(&entry, nullptr, 4, &record, nullptr, 0), 3u);
  // The variable file is never open in these tools: the first append fails.
  EXPECT_EQ(FormatOrakFileValue(&entry, data, 4, kOrakModeVarFile, &record, 4, 0), 3u);
  EXPECT_EQ(FormatOrakFileValue(&entry, data, 4, kOrakModeVarFile, &record, 4, 1), 3u);
  EXPECT_EQ(OrakFileHashDataBuffer(&record, nullptr, data), 3u);
  EXPECT_EQ(OrakFileHasValidStringValue(&entry), 1u);
  EXPECT_EQ(OrakFileHasValidStringValueAt(&entry, 1), 1u);
  EXPECT_EQ(OrakFileHasValidStringValueAt(&entry, 2), 0u);
  EXPECT_EQ(OrakFileHasValidStringValueAt(&entry, 30), 0u);
  EXPECT_EQ(OrakFileHasValidStringValue(nullptr), 0u);
}

struct VarFileCase {
  const char* name;
  emu::Bytes data;
  u32 hashed;
  const char* line;
};

void PrintTo(const VarFileCase& c, std::ostream* os) { *os << c.name << " " << c.line; }

class NvarVarFile : public NvarDisplay, public ::testing::WithParamInterface<VarFileCase> {
 protected:
  void TearDown() override {
    if (gVarFileHandle != nullptr) fclose(gVarFileHandle);
    gVarFileHandle = nullptr;
    NvarDisplay::TearDown();
  }
};

// The tools never open the variable file; a caller that does gets one line
// per value.
TEST_P(NvarVarFile, OneLinePerValue) {
  const VarFileCase& c = GetParam();
  gVarFileHandle = fopen("vars.txt", "w+");
  ASSERT_NE(gVarFileHandle, nullptr);
  OrakFileEntry entry = Entry(c.name);
  ASSERT_EQ(FormatOrakFileValue(&entry, c.data.data(), c.data.size(), kOrakModeVarFile, nullptr, 0,
                                c.hashed),
            0u);
  char text[256] = {};
  rewind(gVarFileHandle);
  size_t got = fread(text, 1, sizeof(text) - 1, gVarFileHandle);
  EXPECT_EQ(std::string(text, got), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NvarVarFile,
    ::testing::Values(
        VarFileCase{"Travlen", {0x01, 0, 0, 0}, 0, "\"Travlen\" = Enabled\n"},
        // A named entry whose value has no name: its byte in lower case.
        VarFileCase{"Seal State", {0x0A, 0, 0, 0}, 0, "\"Seal State\" = 0a\n"},
        VarFileCase{"Discrete Velmo NIC on board SMBus address",
                    {0, 0, 0, 0, 0, 0x5A, 0, 0},
                    0,
                    "\"Discrete Velmo NIC on board SMBus address\" = 5A\n"},
        VarFileCase{
            "CfgSrvPort", {0x34, 0x12}, 1, "\"Config Server IPv6/IPv4 Port\" (HASHED) = 34 12 \n"},
        VarFileCase{"CfgSrvFqdn", {'a', 'b', 0}, 0, "\"Config Server FQDN\" = ab\n"}));

TEST_F(NvarDisplay, CompareBytes) {
  OrakFileEntry port = Entry("CfgSrvPort");
  const u8 data[] = {0x34, 0x12};
  const u8 same[] = {0x34, 0x12};
  const u8 other[] = {0x34, 0x13};
  ClearOut();
  EXPECT_EQ(FormatOrakFileValue(&port, data, 2, kOrakModeCompareBytes, (void*)same, 2, 0), 0u);
  EXPECT_EQ(Out(), "");  // the match is told in verbose mode only
  ClearOut();
  EXPECT_EQ(FormatOrakFileValue(&port, data, 2, kOrakModeCompareBytes, (void*)same, 1, 0), 3u);
  EXPECT_EQ(Out(),
            "Variable: \"Config Server IPv6/IPv4 Port\"\nData Size Mismatch!\n\nExpecting:34 \n"
            "\nFW Returned:34 12 \n");
  ClearOut();
  EXPECT_EQ(FormatOrakFileValue(&port, data, 2, kOrakModeCompareBytes, (void*)other, 2, 0), 3u);
  EXPECT_NE(Out().find("Data Mismatch!\n\nExpecting:34 13 \n"), std::string::npos);
  SetVerbose(1);
  ClearOut();
  EXPECT_EQ(FormatOrakFileValue(&port, data, 2, kOrakModeCompareBytes, (void*)same, 2, 0), 0u);
  EXPECT_EQ(Out(), "Variable: \"Config Server IPv6/IPv4 Port\"\nData match!\n");
}

TEST_F(NvarDisplay, CompareText) {
  OrakFileEntry entry = Entry("Travlen");
  const u8 enabled[] = {1, 0, 0, 0};
  for (const char* typed : {"Enabled", "enabled", "ENABLED"}) {
    EXPECT_EQ(FormatOrakFileValue(&entry, enabled, 4, kOrakModeCompareText, (void*)typed,
                                  strlen(typed), 0),
              0u)
        << typed;
  }
  ClearOut();
  EXPECT_EQ(FormatOrakFileValue(&entry, enabled, 4, kOrakModeCompareText, (void*)"Disabled", 8, 0),
            3u);
  EXPECT_EQ(Out(),
            "Variable: \"Travlen\"\nData Mismatch!\n\nExpecting: \"Disabled\"\n\nFW Returned:"
            "Enabled / 01\n");
  // A name that exists but with another code does not match.
  OrakFileEntry active = Entry("OEM Customizable Certificate 1 Active");
  const u8 one[] = {1};
  EXPECT_EQ(FormatOrakFileValue(&active, one, 1, kOrakModeCompareText, (void*)"Not Active", 10, 0),
            3u);
  EXPECT_EQ(FormatOrakFileValue(&active, one, 1, kOrakModeCompareText, (void*)"active", 6, 0), 0u);
  OrakFileEntry text = Entry("CfgSrvFqdn");
  const u8 host[] = {'H', 'o', 's', 't', 0};
  EXPECT_EQ(FormatOrakFileValue(&text, host, 5, kOrakModeCompareText, (void*)"HOST", 4, 0), 0u);
  // A digest never matches a typed value.
  const emu::Bytes digest(32, 0x11);
  OrakFileEntry lspcon = Entry("LSPCON_PORT");
  EXPECT_EQ(
      FormatOrakFileValue(&lspcon, digest.data(), 32, kOrakModeCompareText, (void*)"0x2", 3, 0),
      kErrVarCompareFailed);
  OrakFileEntry cred = Entry("OEM_CRD");
  EXPECT_EQ(FormatOrakFileValue(&cred, digest.data(), 32, kOrakModeCompareText, (void*)"11", 2, 0),
            kErrFpfCompareFailed);
}

// ---------------------------------------------------------------------------
// Compares with what the user typed, through the engine

struct TypedCase {
  const char* label;
  const char* name;
  const char* typed;
  u32 source;
  u32 expected;
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.label; }

class NvarTypedCompare : public NvarValues, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(NvarTypedCompare, Result) {
  const TypedCase& c = GetParam();
  OrakFileEntry entry = Entry(c.name);
  OrakFileValueRecord record = {};
  EXPECT_EQ(CompareFileValueRequiredValue(&entry, c.typed, &record, c.source), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NvarTypedCompare,
    ::testing::Values(
        TypedCase{"NameMatches", "End of Manufacturing Enable", "No", 0, 0},
        TypedCase{"NameAnyCase", "End of Manufacturing Enable", "nO", 0, 0},
        TypedCase{"OtherName", "End of Manufacturing Enable", "Yes", 0, kErrVarCompareFailed},
        TypedCase{"UnknownName", "End of Manufacturing Enable", "maybe", 0, kErrVarCompareFailed},
        TypedCase{"HexNumber", "End of Manufacturing Enable", "0x00", 0, 0},
        TypedCase{"PlainNumber", "End of Manufacturing Enable", "0", 0, 0},
        TypedCase{"OtherNumber", "End of Manufacturing Enable", "0x01", 0, kErrVarCompareFailed},
        TypedCase{"WordAsNumber", "OEM Tag", "0x4F454D31", 0, 0},
        TypedCase{"WordAsByteList", "OEM Tag", "314D454F", 0, 0},
        TypedCase{"WordMismatch", "OEM Tag", "0x4F454D32", 0, kErrVarCompareFailed},
        TypedCase{"NumberTooWide", "OEM Tag", "0x1122334455", 0, 282},
        TypedCase{"TextForAPlainNumber", "OEM Tag", "xyz", 0, kErrOrakValueFormat},
        TypedCase{"TextForADigest", "LSPCON_PORT", "A/B", 0, kErrOrakValueFormat},
        TypedCase{"NumberForADigest", "LSPCON_PORT", "0x2", 0, kErrVarCompareFailed},
        TypedCase{"FuseByNumber", "Layout ID", "0x05", 2, 0},
        TypedCase{"FuseByDigit", "Layout ID", "5", 2, 0},
        TypedCase{"FuseMismatch", "Layout ID", "0x06", 2, kErrFpfCompareFailed},
        TypedCase{"FuseName", "SOC Config Lock", "done", 2, 0},
        TypedCase{"UuidText", "Firmware Update OEM ID", "33221100-5544-7766-8899-AABBCCDDEEFF", 0,
                  0},
        TypedCase{"UuidLowerCase", "Firmware Update OEM ID", "33221100-5544-7766-8899-aabbccddeeff",
                  0, 0},
        TypedCase{"UuidOther", "Firmware Update OEM ID", "33221100-5544-7766-8899-AABBCCDDEE00", 0,
                  kErrVarCompareFailed},
        TypedCase{"UuidShort", "Firmware Update OEM ID", "33221100-5544-7766-8899-AABBCCDDEEF", 0,
                  kErrVarCompareFailed}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return info.param.label; });

TEST_F(NvarValues, TypedCompareOfTextAndMissingArguments) {
  BuildDependencies();
  OrakFileEntry host = Entry("HostName");
  OrakFileValueRecord record = {};
  EXPECT_EQ(CompareFileValueRequiredValue(&host, "EMUHOST", &record, 0), 0u);
  EXPECT_STREQ(record.text, "emuhost");
  EXPECT_EQ(CompareFileValueRequiredValue(&host, "otherhost", &record, 0), kErrVarCompareFailed);
  EXPECT_EQ(CompareFileValueRequiredValue(nullptr, "x", &record, 0), 3u);
  EXPECT_EQ(CompareFileValueRequiredValue(&host, nullptr, &record, 0), 3u);
  EXPECT_EQ(CompareFileValueRequiredValue(&host, "x", nullptr, 0), 3u);
  EXPECT_EQ(OrakFileCompareValueByID(111, 109, &record, nullptr, 0, 1, 0), 3u);
  EXPECT_EQ(OrakFileCompareValueByID(999, 100, &record, "x", 1, 1, 0), kErrOrakFileNotFound);
}

// ---------------------------------------------------------------------------
// Eligibility

TEST_F(NvarValues, AnEntryThatDoesNotApplyIsRefusedWithoutARequest) {
  // Without the dependency words nothing that needs a bit applies.
  OrakFileEntry seal = Entry("Seal State");
  OrakFileValueRecord record = {};
  EXPECT_EQ(RetrieveOrakFileData(&seal, &record, 0, 0, kOrakModeRecord, 0), kErrOrakNotSupported);
  ClearOut();
  EXPECT_EQ(RetrieveOrakFileData(&seal, &record, 0, 1, kOrakModeRecord, 0), kErrOrakNotSupported);
  EXPECT_NE(Out().find("Error 48: Failed getting variable \"Seal State\" value."),
            std::string::npos)
      << Out();
  EXPECT_TRUE(mca().fileRequests.empty());

  // On another SKU an entry that needs the corporate bit says so.
  Rebuild({"engine.rule.platform_type=0x301"});
  seal = Entry("Seal State");
  EXPECT_EQ(RetrieveOrakFileData(&seal, &record, 0, 0, kOrakModeRecord, 0), kErrOrakCorporateOnly);
  OrakFileEntry licora = Entry("Licora");
  EXPECT_EQ(RetrieveOrakFileData(&licora, &record, 0, 0, kOrakModeRecord, 0), kErrOrakNotSupported);
  ClearOut();
  EXPECT_EQ(OrakFileCompareValue(141, 100, &record, "1", 1, 1, 0), kErrOrakVarGetFailed);
  EXPECT_NE(Out().find("The variable \"Seal State\" is supported on Corporate SKU only."),
            std::string::npos)
      << Out();
  EXPECT_TRUE(mca().fileRequests.empty());
}

// ---------------------------------------------------------------------------
// Faults

struct FaultCase {
  const char* label;
  std::vector<std::string> settings;
  const char* name;
  u32 source;
  u32 expected;
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class NvarFaults : public NvarValues, public ::testing::WithParamInterface<FaultCase> {
 protected:
  std::vector<std::string> Settings() const override { return GetParam().settings; }
};

TEST_P(NvarFaults, ReadResult) {
  const FaultCase& c = GetParam();
  OrakFileValueRecord record;
  EXPECT_EQ(Record(c.name, c.source, &record), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NvarFaults,
    ::testing::Values(
        FaultCase{"MissingFile", {"mca.fault=missing-file"}, "Layout ID", 0, 267},
        FaultCase{"OneFileMissing",
                  {"mca.files=/home/mca/eom=missing"},
                  "End of Manufacturing Enable",
                  0,
                  267},
        FaultCase{"FuseNotWritten", {"mca.unwritten=/fpf/kelvo/LayoutId"}, "Layout ID", 2, 273},
        FaultCase{"NotWrittenOnlyInTheFuses", {"mca.fault=fuse-unwritten"}, "Layout ID", 1, 0},
        FaultCase{
            "StatusError", {"mca.fault=status-error", "mca.fault_status=11"}, "Layout ID", 0, 272},
        FaultCase{"UnknownStatus",
                  {"mca.fault=status-error", "mca.fault_status=0x77"},
                  "Layout ID",
                  0,
                  3},
        FaultCase{"NoResponseBit", {"mca.fault=bad-header"}, "Layout ID", 0, 26},
        // A data size beyond the bytes received is refused.
        FaultCase{"Overstated", {"mca.fault=overstated"}, "Layout ID", 0, 240},
        FaultCase{"ReplyCutShort", {"mca.client_fault=undersized=6"}, "Travlen", 0, 240},
        FaultCase{"Silent", {"mca.client_fault=silent"}, "Layout ID", 0, 25}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.label; });

class NvarShortReply : public NvarValues {
 protected:
  std::vector<std::string> Settings() const override { return {"mca.fault=short-reply"}; }
};

TEST_F(NvarShortReply, AShortReplyCutsThisReadOnlyNotTheTableRow) {
  OrakFileEntry* row = Row(gFpfs, fpfsListSize, "OEM Platform ID");
  ASSERT_NE(row, nullptr);
  OrakFileValueRecord record = {};
  ASSERT_EQ(RetrieveOrakFileData(row, &record, 2, 0, kOrakModeRecord, 0), 0u);
  EXPECT_EQ(record.length, 1);
  EXPECT_EQ(record.value[0], 1);
  EXPECT_EQ(row->bitLength, 16u);
  // The next read of the same row asks for the whole fuse again.
  ASSERT_EQ(RetrieveOrakFileData(row, &record, 2, 0, kOrakModeRecord, 0), 0u);
  EXPECT_EQ(mca().fileRequests.back().size, 2u);
}

TEST_F(NvarValues, PolicyRecordsAreChecked) {
  const std::string path = emu::McaClient::kPolicyPath;
  OrakFileValueRecord record;
  // Record 7 holds the local-update setting.
  mca().files[0][path][7 * 12] = 8;
  EXPECT_EQ(Record("Travlen", 0, &record), 3u);
  mca().SetPolicyRecord(7, 1);
  mca().files[0][path][7 * 12 + 7] = 3;  // value length below 4
  SetVerbose(1);
  ClearOut();
  EXPECT_EQ(Record("Travlen", 0, &record), 3u);
  EXPECT_NE(Out().find("Unexpected variable data size 3 expected size at least 4\n"),
            std::string::npos);
  // A record cut short by the end of the file.
  mca().files[0][path].resize(7 * 12 + 6);
  EXPECT_EQ(Record("Travlen", 0, &record), 35u);
}

TEST_F(NvarValues, LookupsByIdAndName) {
  OrakFileValueRecord record = {};
  EXPECT_EQ(RetrieveOrakFileDataByID(18, 100, &record, 2, 0, kOrakModeRecord, 0), 0u);
  EXPECT_EQ(record.value[0], 5);
  EXPECT_EQ(RetrieveOrakFileDataByName("layout id", &record, 2, 0, kOrakModeRecord, 0), 0u);
  EXPECT_EQ(RetrieveOrakFileDataByID(999, 100, &record, 0, 1, kOrakModeRecord, 0),
            kErrOrakFileNotFound);
  ClearOut();
  EXPECT_EQ(RetrieveOrakFileDataByName("No Such Thing", &record, 0, 1, kOrakModeRecord, 0),
            kErrOrakFileNotFound);
  EXPECT_NE(Out().find("Failed getting variable \"No Such Thing\" value."), std::string::npos);
  OrakFileEntry entry = Entry("Layout ID");
  EXPECT_EQ(RetrieveOrakFileData(&entry, &record, 0, 0, 2, 0), 5u);
  EXPECT_EQ(RetrieveOrakFileData(&entry, nullptr, 0, 0, kOrakModeRecord, 0), 5u);
  EXPECT_TRUE(mca().fileRequests.size() == 2u);
}

TEST_F(NvarValues, CompareValueReportsAnEmptyFile) {
  OrakFileValueRecord record = {};
  Rebuild({"mca.files=/home/mca/eom="});
  ClearOut();
  EXPECT_EQ(OrakFileCompareValue(113, 100, &record, "\x00", 1, 0, 0), kErrOrakVarGetFailed);
  EXPECT_NE(Out().find("Error 147: File size is zero."), std::string::npos) << Out();
  EXPECT_EQ(OrakFileCompareValue(113, 100, nullptr, "\x00", 1, 0, 0), 3u);
}

// ---------------------------------------------------------------------------
// Changing values

TEST_F(NvarValues, ModifyAPolicyBit) {
  OrakFileEntry entry = Entry("Travlen");
  const u8 zero = 0;
  mca().SetPolicyRecord(8, 0x12345678);
  ASSERT_EQ(OrakFileModifyValue(&entry, &zero), 0u);
  ASSERT_EQ(mca().fileRequests.size(), 3u);
  EXPECT_EQ(mca().fileRequests[0].command, 1);  // file information
  EXPECT_EQ(mca().fileRequests[0].path, "/home/policy/cfgmgr/cfg_rules");
  EXPECT_EQ(mca().fileRequests[1].command, 2);  // the whole file, bit 4 tried first
  EXPECT_EQ(mca().fileRequests[1].offset, 0u);
  EXPECT_EQ(mca().fileRequests[1].size, 660u);
  EXPECT_EQ(mca().fileRequests[1].flags, 0x10);
  const emu::McaClient::FileRequest& write = mca().fileRequests[2];
  EXPECT_EQ(write.command, 3);
  EXPECT_EQ(write.offset, 0u);
  EXPECT_EQ(write.size, 660u);
  EXPECT_EQ(write.flags, 2);
  EXPECT_EQ(mca().PolicyRecord(7), 0u);
  EXPECT_EQ(mca().PolicyRecord(8), 0x12345678u);
  EXPECT_EQ(mca().PolicyRecord(9), 4u);
}

TEST_F(NvarValues, ModifyAWholeVariableAndFuses) {
  const u8 one = 1;
  OrakFileEntry eom = Entry("End of Manufacturing Enable");
  ASSERT_EQ(OrakFileModifyValue(&eom, &one), 0u);
  EXPECT_EQ(mca().fileRequests.back().flags, 3);
  EXPECT_EQ(mca().fileRequests.back().data, emu::Bytes({1}));
  EXPECT_EQ(mca().files[0]["/home/mca/eom"], emu::Bytes({1}));

  // A whole fuse is written without reading it first.
  mca().fileRequests.clear();
  OrakFileEntry layout = Entry("Layout ID");
  const u8 seven = 7;
  ASSERT_EQ(OrakFileModifyValue(&layout, &seven), 0u);
  ASSERT_EQ(mca().fileRequests.size(), 2u);
  EXPECT_EQ(mca().fileRequests[1].command, 3);
  EXPECT_EQ(mca().fileRequests[1].flags, 0);
  EXPECT_EQ(mca().fileRequests[1].data, emu::Bytes({7}));

  // A fuse bit: the whole file, one bit changed.
  OrakFileEntry measured = Entry("Measured Boot Enabled");
  const u8 zero = 0;
  ASSERT_EQ(OrakFileModifyValue(&measured, &zero), 0u);
  EXPECT_EQ(mca().fileRequests.back().data, emu::Bytes({0x2E, 0x00}));

  EXPECT_EQ(OrakFileModifyValue(nullptr, &zero), 3u);
  // The engine's GPIO block is shorter than its file.
  OrakFileEntry gpio = Entry("GpioNvar");
  EXPECT_EQ(OrakFileModifyValue(&gpio, &zero), kErrOrakUnexpectedSize);
}

TEST_F(NvarValues, CommitFuses) {
  EXPECT_EQ(CommitFpfs(1), 0u);
  EXPECT_EQ(CommitFpfs(0), 0u);
  EXPECT_EQ(mca().commitFlags, std::vector<uint8_t>({0x1F, 0x0F}));
  // The engine's answer goes through the MCA status map.
  mca().fuseCommitStatus = emu::McaClient::kStatusBadParameter;
  EXPECT_EQ(CommitFpfs(1), FwStatusToErrorCode(emu::McaClient::kStatusBadParameter, 6));
  EXPECT_NE(CommitFpfs(1), 0u);
}

}  // namespace
}  // namespace nvar_test
