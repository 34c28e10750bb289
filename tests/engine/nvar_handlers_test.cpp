// The value handlers by file id, reached the way a read reaches them
// (ProcessOrakFileValue on a read reply), and the commit of variables.
#include <ostream>

#include "tests/engine/nvar_fixture.h"

namespace nvar_test {
namespace {

class NvarHandlers : public NvarTest {
 protected:
  // Runs a read reply with this data through the handler of the entry's
  // file in the given mode.
  u32 Process(const char* name, const emu::Bytes& data, u32 mode, void* buffer = nullptr,
              u64 length = 0) {
    OrakFileEntry entry = Entry(name, kOrakTableVariables);
    const std::vector<u8> reply = ReadReply(data);
    OrakFileValueRecord scratch = {};
    if (buffer == nullptr) {
      buffer = &scratch;
      length = sizeof(scratch);
    }
    return ProcessOrakFileValue(&entry, mode, reply.data(), buffer, length, 0);
  }
  std::string Screen(const char* name, const emu::Bytes& data) {
    ClearOut();
    EXPECT_EQ(Process(name, data, kOrakModeScreen), 0u) << name;
    return Out();
  }
  // A certificate hash entry.
  static emu::Bytes Certificate(u8 flags, const std::string& name, u8 nameLength, u8 algorithm,
                                size_t size = 99) {
    emu::Bytes cert(size, 0);
    cert[0] = flags;
    for (size_t i = 0; i < name.size() && 1 + i < size; ++i) cert[1 + i] = name[i];
    if (size > 34) {
      cert[33] = nameLength;
      cert[34] = algorithm;
    }
    for (size_t i = 35; i < size; ++i) cert[i] = static_cast<u8>(i - 35);
    return cert;
  }
};

TEST_F(NvarHandlers, CertificateActiveFriendlyNameAndStream) {
  const emu::Bytes cert = Certificate(0x02, "Issuer A", 8, 2);
  EXPECT_EQ(Screen("OEM Customizable Certificate 1 Active", cert),
            "Active Value: True / Active / 01\n");
  EXPECT_EQ(Screen("OEM Customizable Certificate 1 Active", Certificate(0x01, "", 0, 2)),
            "Active Value: False / Not Active / 00\n");
  EXPECT_EQ(Screen("OEM Customizable Certificate 1 Friendly Name", cert),
            "Friendly Name Value: Issuer A\n\n");
  // Length 0: the field's 32 bytes, up to the first zero.
  EXPECT_EQ(Screen("OEM Default Certificate Friendly Name", Certificate(0, "Thirty", 0, 2)),
            "Friendly Name Value: Thirty\n\n");
  // A length beyond the 32-byte field reads no further than the field.
  emu::Bytes full = Certificate(0, std::string(32, 'N'), 200, 2);
  EXPECT_EQ(Screen("OEM Default Certificate Friendly Name", full),
            "Friendly Name Value: " + std::string(32, 'N') + "\n\n");
  // Algorithm 2: a 32-byte digest.
  const std::string stream = Screen("OEM Customizable Certificate 1 Stream", cert);
  EXPECT_EQ(stream.rfind("Stream Value: \n\n  0x0000 : 00 01 02", 0), 0u) << stream;
  EXPECT_NE(stream.find("\n  0x0010 : 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "),
            std::string::npos);
  EXPECT_EQ(stream.find("0x0020"), std::string::npos);
  OrakFileValueRecord record = {};
  EXPECT_EQ(Process("OEM Customizable Certificate 1 Stream", Certificate(0, "", 0, 4),
                    kOrakModeRecord, &record, sizeof(record)),
            0u);
  EXPECT_EQ(record.length, 64);
  EXPECT_EQ(std::string(record.text, 4), "0001");
}

TEST_F(NvarHandlers, CertificateErrors) {
  EXPECT_EQ(
      Process("OEM Customizable Certificate 2 Stream", Certificate(0, "", 0, 5), kOrakModeScreen),
      kErrCertHashAlgorithm);
  EXPECT_EQ(Process("OEM Customizable Certificate 2 Active", Certificate(2, "", 0, 2, 54),
                    kOrakModeScreen),
            kErrTavikBufferTooSmall);
  EXPECT_EQ(Process("OEM Customizable Certificate 2 Friendly Name", {}, kOrakModeScreen), 3u);
  // A digest that the reply cuts short shows the bytes it holds.
  OrakFileValueRecord record = {};
  EXPECT_EQ(Process("OEM Customizable Certificate 2 Stream", Certificate(0, "", 0, 4, 60),
                    kOrakModeRecord, &record, sizeof(record)),
            0u);
  EXPECT_EQ(record.length, 25);
  // The certificate sub-item of another item number.
  OrakFileEntry entry = Entry("OEM Customizable Certificate 2", kOrakTableVariables);
  entry.itemId = 127;
  const std::vector<u8> reply = ReadReply(Certificate(2, "x", 1, 2));
  EXPECT_EQ(ProcessOrakFileValue(&entry, kOrakModeScreen, reply.data(), &record, 4, 0), 3u);
}

TEST_F(NvarHandlers, WholeCertificateShowsItsThreePartsAndRefusesCompares) {
  const std::string out = Screen("OEMCustomCert3", Certificate(0x02, "Three", 5, 1));
  EXPECT_EQ(out.rfind("Active Value: True / Active / 01\n\n"
                      "Friendly Name Value: Three\n\n\n"
                      "Stream Value: \n\n  0x0000 : 00 01",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("  0x0010 : 10 11 12 13 "), std::string::npos);  // 20 bytes
  SetVerbose(1);
  ClearOut();
  const char* typed = "True";
  EXPECT_EQ(Process("OEMCustomCert3", Certificate(2, "", 0, 1), kOrakModeCompareText,
                    const_cast<char*>(typed), 4),
            3u);
  EXPECT_EQ(Out(),
            "       Use the complete NVAR name:\n"
            "             \"OEM Customizable Certificate 3 Active\",\n"
            "             \"OEM Customizable Certificate 3 Friendly Name\", and/or\n"
            "             \"OEM Customizable Certificate 3 Stream\"\n");
  // A bad algorithm in the whole entry is reported after the other parts.
  EXPECT_EQ(Process("OEMCustomCert3", Certificate(2, "", 0, 9), kOrakModeScreen),
            kErrCertHashAlgorithm);
}

const emu::Bytes kUuid = Hex("00112233445566778899AABBCCDDEEFF");
const char kUuidText[] = "33221100-5544-7766-8899-AABBCCDDEEFF";

TEST_F(NvarHandlers, UuidInMixedByteOrder) {
  EXPECT_EQ(Screen("Firmware Update OEM ID", kUuid), std::string("Value: ") + kUuidText + "\n\n");
  // The same text typed for a compare matches; one character short does not
  // parse.
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, kOrakModeCompareText, (void*)kUuidText, 36),
            0u);
  ClearOut();
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, kOrakModeCompareText, (void*)kUuidText, 35),
            3u);
  EXPECT_EQ(Out(),
            "Invalid string format \"33221100-5544-7766-8899-AABBCCDDEEF\"\n"
            "Expected format: xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx\n");
  const char* other = "33221100-5544-7766-8899-AABBCCDDEE00";
  ClearOut();
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, kOrakModeCompareText, (void*)other, 36), 3u);
  EXPECT_EQ(Out(),
            std::string("Variable: \"Firmware Update OEM ID\"\nData Mismatch!\n\nExpecting:") +
                other + "\n\n\nFW Returned:" + kUuidText + "\n\n");
  const char* bad = "33221100x5544-7766-8899-AABBCCDDEEFF";
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, kOrakModeCompareText, (void*)bad, 36), 3u);

  // Byte compares and the record.
  emu::Bytes same = kUuid;
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, kOrakModeCompareBytes, same.data(), 16), 0u);
  ClearOut();
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, kOrakModeCompareBytes, same.data(), 15), 3u);
  EXPECT_EQ(Out(), "\nVariable: \"Firmware Update OEM ID\"\nData Size Mismatch!\n");
  OrakFileValueRecord record = {};
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, kOrakModeRecord, &record, sizeof(record)), 0u);
  EXPECT_STREQ(record.text, kUuidText);
  EXPECT_EQ(record.length, 16);
  EXPECT_EQ(record.value[0] | record.value[1] | record.value[2] | record.value[3], 0);
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, kOrakModeRecord, &record, 100), 35u);
  // A UUID of another length is refused before it is shown.
  EXPECT_EQ(Process("Firmware Update OEM ID", Hex("0011"), kOrakModeScreen), 3u);
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, kOrakModeVarFile), 3u);
  EXPECT_EQ(Process("Firmware Update OEM ID", kUuid, 5), 3u);
}

TEST_F(NvarHandlers, UuidHashedShowsTheEmptyDigest) {
  OrakFileEntry entry = Entry("Firmware Update OEM ID");
  OrakFileValueRecord record = {};
  ClearOut();
  ASSERT_EQ(ProcessUuId(&entry, kUuid.data(), 16, kOrakModeScreen, &record, 4, 1), 0u);
  std::string zeros;
  for (int i = 0; i < 16; ++i) zeros += "00 ";
  EXPECT_EQ(Out(), "Value: \n\n  0x0000 : " + zeros + "\n  0x0010 : " + zeros + "\n");
}

struct IpCase {
  const char* label;
  std::string data;
  std::string shown;
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const IpCase& c, std::ostream* os) { *os << c.label; }

class NvarIpAddress : public NvarHandlers, public ::testing::WithParamInterface<IpCase> {};

TEST_P(NvarIpAddress, Shown) {
  emu::Bytes data = Hex(GetParam().data);
  data.resize(60, 0);  // the whole file
  OrakFileValueRecord record = {};
  ASSERT_EQ(Process("CfgSrvAdr", data, kOrakModeRecord, &record, sizeof(record)), 0u);
  EXPECT_EQ(record.valueType, 1);
  EXPECT_STREQ(record.text, GetParam().shown.c_str());
}

INSTANTIATE_TEST_SUITE_P(Families, NvarIpAddress,
                         ::testing::Values(IpCase{"Ipv4", "0200C0A8010A", "192.168.1.10"},
                                           IpCase{"Ipv6", "1C00FE800000000000000A00270000112233",
                                                  "FE80:0000:0000:0000:0A00:2700:0011:2233"},
                                           IpCase{"LeadingZero", "0002C0A8010A", ""},
                                           IpCase{"OtherFamily", "0500C0A8010A", ""}),
                         [](const ::testing::TestParamInfo<IpCase>& info) {
                           return info.param.label;
                         });

TEST_F(NvarHandlers, IpAddressNeedsEighteenBytes) {
  EXPECT_EQ(Process("CfgSrvAdr", Hex("0200C0A8010A0000000000000000000000"), kOrakModeScreen), 35u);
  EXPECT_EQ(Process("CfgSrvAdr", {}, kOrakModeScreen), 3u);
  emu::Bytes data = Hex("0200C0A8010A");
  data.resize(18, 0);
  EXPECT_EQ(Screen("CfgSrvAdr", data), "Value: 192.168.1.10\n\n");
}

TEST_F(NvarHandlers, RedirectionAndOptInBits) {
  OrakFileValueRecord record = {};
  struct {
    u8 byte;
    u8 value;
  } redirection[] = {{0x15, 7}, {0x02, 0}, {0x10, 4}, {0x04, 2}};
  for (const auto& c : redirection) {
    ASSERT_EQ(Process("Redirection", {c.byte, 0, 0, 0}, kOrakModeRecord, &record, sizeof(record)),
              0u);
    EXPECT_EQ(record.value[0], c.value) << int(c.byte);
    EXPECT_EQ(record.length, 4);  // as wide as the entry
  }
  EXPECT_EQ(Screen("Redirection", {0x15, 0xFF, 0xFF, 0xFF}), "Value: 07 00 00 00 (0x00000007)\n\n");
  // Opt-in: the low four bits of byte 0 and bit 0 of byte 4.
  ASSERT_EQ(Process("OptInPolicy", Hex("AF00000001"), kOrakModeRecord, &record, sizeof(record)),
            0u);
  EXPECT_EQ(record.value[0], 0x1F);
  ASSERT_EQ(Process("OptInPolicy", Hex("03"), kOrakModeRecord, &record, sizeof(record)), 0u);
  EXPECT_EQ(record.value[0], 0x03);
}

TEST_F(NvarHandlers, GpioBlock) {
  EXPECT_EQ(Screen("GpioNvar", Hex("0102")), "Value: 01 02 (0x0201)\n\n");
  // Nothing read: the note in place of the value.
  EXPECT_EQ(Screen("GpioNvar", {}), "Value: No data read, file may be empty.\n\n\n\n");
  OrakFileValueRecord record = {};
  EXPECT_EQ(Process("GpioNvar", {}, kOrakModeRecord, &record, sizeof(record)), 0u);
  EXPECT_EQ(record.length, 1);
  // More than the 240 bytes the block holds.
  EXPECT_EQ(Process("GpioNvar", emu::Bytes(241, 1), kOrakModeScreen), 40u);
}

TEST_F(NvarHandlers, GpioBlockThroughTheEngine) {
  OrakFileEntry entry = Entry("GpioNvar");
  OrakFileValueRecord record = {};
  ASSERT_EQ(RetrieveOrakFileData(&entry, &record, 0, 0, kOrakModeRecord, 0), 0u);
  EXPECT_EQ(record.length, 24);
  EXPECT_EQ(std::string(record.text, 4), "0102");
}

TEST_F(NvarHandlers, CommitVariables) {
  u32 reset = 0;
  EXPECT_EQ(CommitNvarValues(&reset), 0u);
  EXPECT_EQ(reset, 0u);
  EXPECT_EQ(mca().variableCommits, 1u);
  EXPECT_EQ(CommitNvarValues(nullptr), 3u);

  Rebuild({"mca.commit_status=1"});
  EXPECT_EQ(CommitNvarValues(&reset), 0u);
  EXPECT_EQ(reset, 1u);

  Rebuild({"mca.commit_status=8"});
  reset = 0;
  ClearOut();
  EXPECT_EQ(CommitNvarValues(&reset), 0u);
  EXPECT_NE(Out().find("Cannot access the CVAR file; No CVAR files to commit."), std::string::npos)
      << Out();
  EXPECT_EQ(HasWarnings(), 1);

  Rebuild({"mca.commit_status=3"});
  ClearOut();
  EXPECT_EQ(CommitNvarValues(&reset), kErrNvarCommitFailed);
  EXPECT_NE(Out().find("Error 267: Cannot find the NVAR file"), std::string::npos) << Out();

  Rebuild({"mca.fault=bad-header"});
  ClearOut();
  EXPECT_EQ(CommitNvarValues(&reset), kErrNvarCommitFailed);
  EXPECT_NE(Out().find("Error 33: No message."), std::string::npos) << Out();

  Rebuild({"mca.client_fault=silent"});
  ClearOut();
  EXPECT_EQ(CommitNvarValues(&reset), kErrNvarCommitFailed);
  EXPECT_NE(Out().find("Error 25: TAVIK Timeout."), std::string::npos) << Out();
}

}  // namespace
}  // namespace nvar_test
