// Key provisioning on the emulated platform: the information query and its
// reply checks, the keybox and HDCP receiver requests with key files of the
// right and wrong sizes, and key material kept off the screen, the logs and
// the trace.
#include "infotool/key_provisioning.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "emulator/engine/engine_clients.h"
#include "emulator/engine/key_clients.h"
#include "tests/infotool/security_fixture.h"

namespace {

class KeyProvisioningTest : public SecurityTest {
 protected:
  // A key file of `size` bytes of recognisable secret text.
  std::string KeyFile(const std::string& name, size_t size, char tag) {
    std::string content;
    while (content.size() < size) {
      content.append("SECRET-");
      content.push_back(tag);
      content.append("-0123456789-");
    }
    content.resize(size);
    FILE* f = fopen(Path(name).c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      fwrite(content.data(), 1, content.size(), f);
      fclose(f);
    }
    if (size >= 12) keys_.push_back(content);
    return Path(name);
  }

  // No key written so far shows on the screen, in the logs or in the
  // trace, neither as text nor as the bytes the trace would show.
  void ExpectNoKeyMaterial() {
    const std::string places[] = {Out(), File("error.log"), File("verbose.log"),
                                  platform().trace.Dump()};
    for (const std::string& key : keys_) {
      const std::string text = key.substr(0, 12);
      emu::Bytes head(key.begin(), key.begin() + 8);
      const std::string hex = emu::HexBytes(head);
      for (const std::string& place : places) {
        EXPECT_EQ(place.find(text), std::string::npos) << place;
        EXPECT_EQ(place.find(hex), std::string::npos) << place;
      }
    }
  }

  // A scripted client in place of the model with this GUID.
  std::shared_ptr<emu::ScriptedClient> Script(const char* guid) {
    auto client =
        std::make_shared<emu::ScriptedClient>("scripted", emu::EngineGuid::Of(guid), 4096, 1);
    Device()->Register(client);
    return client;
  }

  // Descriptors opened since the preparation (which keeps the platform
  // layer's own open).
  size_t OpenFiles() { return platform().OpenDescriptorCount() - prepared_; }
  void Prepare(const std::vector<std::string>& settings = {},
               const std::vector<std::string>& words = {}) {
    SecurityTest::Prepare(settings, words);
    prepared_ = platform().OpenDescriptorCount();
  }

  std::vector<std::string> keys_;
  size_t prepared_ = 0;
};

TEST_F(KeyProvisioningTest, InformationQuerySendsItsRequestAndCopiesTheRecord) {
  Prepare({"keyprov.group_id=0x11223344", "keyprov.group_rekey=1"});
  u8 record[kKeyInfoRecordSize] = {};
  ASSERT_EQ(QueryKeyProvisioningInfo(record, kKeyInfoGroupId), 0u);
  std::shared_ptr<emu::KeyProvisionInfoClient> info = emu::KeyProvisionInfo(platform());
  ASSERT_EQ(info->requests.size(), 1u);
  emu::Bytes expected(32, 0);
  expected[1] = 3;
  expected[7] = 0x14;
  expected[8] = 16;
  emu::PutU32(expected, 16, 0x30000);
  EXPECT_EQ(info->requests[0], expected);
  // The record is reply bytes 16 to 39: flags at 16, the group id at 20.
  EXPECT_EQ(record[16], 0x40);
  EXPECT_EQ(record[20] | record[21] << 8 | record[22] << 16 | static_cast<u32>(record[23]) << 24,
            0x11223344u);
  EXPECT_EQ(Device()->OpenConnections(), 0u);
  EXPECT_EQ(QueryKeyProvisioningInfo(nullptr, kKeyInfoGroupId), 3u);
}

TEST_F(KeyProvisioningTest, InformationRepliesAreJudgedStatusFirstThenLength) {
  struct Case {
    const char* length;
    const char* status;
    const char* recordStatus;
    u32 result;
  };
  const Case cases[] = {
      {"15", "1", "0", 35},  // too short to hold the first status
      {"16", "1", "0", 26}, {"16", "0", "0", 35}, {"31", "0", "0", 35},
      {"32", "0", "1", 26}, {"32", "0", "0", 35}, {"39", "0", "0", 35},
      {"40", "0", "0", 0},  {"64", "0", "0", 0},  {"40", "0", "7", 26},
  };
  for (const Case& c : cases) {
    Prepare({std::string("keyprov.reply_length=") + c.length,
             std::string("keyprov.status=") + c.status,
             std::string("keyprov.record_status=") + c.recordStatus});
    u8 record[kKeyInfoRecordSize] = {};
    EXPECT_EQ(QueryKeyProvisioningInfo(record, kKeyInfoReKey), c.result)
        << c.length << " " << c.status << " " << c.recordStatus;
    EXPECT_EQ(Device()->OpenConnections(), 0u);
  }

  // A sub-command the tool does not know is refused once the reply's
  // statuses are clear.
  Prepare();
  Script(emu::engine_guids::kKeyProvisionInfo)->Then(emu::Bytes(40, 0));
  u8 record[kKeyInfoRecordSize] = {};
  EXPECT_EQ(QueryKeyProvisioningInfo(record, 0x50000), 3u);
  // The transport's errors come back as they are.
  Prepare({"keyprov.fault=silent"});
  EXPECT_EQ(QueryKeyProvisioningInfo(record, kKeyInfoGroupId), 25u);
  EXPECT_EQ(Device()->OpenConnections(), 0u);
}

TEST_F(KeyProvisioningTest, KeyboxFilesOfTheWrongSizeAreRefusedBeforeAnythingIsSent) {
  for (size_t size : {0u, 127u, 129u, 256u}) {
    Prepare({"keybox.provisioned=0"});
    EXPECT_EQ(ProvisionKeybox(KeyFile("keybox.bin", size, 'k').c_str()), 226u) << size;
    EXPECT_TRUE(emu::Keybox(platform())->requests.empty()) << size;
    EXPECT_EQ(OpenFiles(), 0u) << size;
  }
  Prepare();
  EXPECT_EQ(ProvisionKeybox(Path("absent.bin").c_str()), 189u);
  EXPECT_EQ(ProvisionKeybox(nullptr), 3u);
  EXPECT_TRUE(emu::Keybox(platform())->requests.empty());
  ExpectNoKeyMaterial();
}

TEST_F(KeyProvisioningTest, AKeyboxIsSentInItsRequestAndNowhereElse) {
  Prepare({"keybox.provisioned=0"}, {"-VERBOSE", "verbose.log"});
  EXPECT_EQ(IsKeyboxProvisioned(), 237u);
  const std::string path = KeyFile("keybox.bin", 128, 'k');
  ASSERT_EQ(ProvisionKeybox(path.c_str()), 0u);
  EXPECT_EQ(IsKeyboxProvisioned(), 0u);

  std::shared_ptr<emu::KeyClient> keybox = emu::Keybox(platform());
  const emu::Bytes& request = keybox->received;
  ASSERT_EQ(request.size(), 160u);
  EXPECT_EQ(emu::GetU32(request, 0), 0x10000u);
  EXPECT_EQ(emu::GetU32(request, 4), 0x000A000Eu);
  EXPECT_EQ(emu::GetU32(request, 8), 0u);
  EXPECT_EQ(emu::GetU32(request, 12), 144u);
  EXPECT_EQ(std::string(request.begin() + 16, request.begin() + 144), keys_.back());
  EXPECT_EQ(emu::Bytes(request.begin() + 144, request.end()), emu::Bytes(16, 0));
  EXPECT_TRUE(platform().trace.Contains("engine.request", "keybox (160 bytes, not shown)"));
  EXPECT_EQ(OpenFiles(), 0u);

  // The engine's refusal, mapped.
  Prepare({"keybox.provisioned=0", "keybox.provision_status=0xF0004"}, {"-VERBOSE", "verbose.log"});
  EXPECT_EQ(ProvisionKeybox(KeyFile("keybox.bin", 128, 'm').c_str()), 234u);
  EXPECT_EQ(IsKeyboxProvisioned(), 237u);
  Finish();
  EXPECT_TRUE(Exists("verbose.log"));
  ExpectNoKeyMaterial();
}

TEST_F(KeyProvisioningTest, KeyboxQueryAnswers) {
  struct Case {
    std::vector<std::string> settings;
    u32 result;
  };
  const Case cases[] = {
      {{}, 0},
      {{"keybox.provisioned=0"}, 237},
      // Any status the map turns into an error means "not provisioned".
      {{"keybox.provisioned=0", "keybox.query_status=0x1234"}, 237},
      {{"keybox.fault=undersized=4"}, 240},
      {{"keybox.fault=silent"}, 25},
  };
  for (const Case& c : cases) {
    Prepare(c.settings);
    EXPECT_EQ(IsKeyboxProvisioned(), c.result) << (c.settings.empty() ? "" : c.settings.back());
  }
  Prepare();
  EXPECT_EQ(IsKeyboxProvisioned(), 0u);
  emu::Bytes query(16, 0);
  emu::PutU32(query, 0, 0x10000);
  emu::PutU32(query, 4, 0x000A000F);
  EXPECT_EQ(emu::Keybox(platform())->requests.back(), query);
}

TEST_F(KeyProvisioningTest, HdcpKeyFilesMustBeOneOfEachSize) {
  struct Case {
    size_t first;
    size_t second;
  };
  const Case refused[] = {{256, 256}, {522, 522}, {256, 100}, {0, 778}, {778, 0}, {257, 521}};
  for (const Case& c : refused) {
    Prepare({"hdcp.provisioned=0"});
    const std::string a = KeyFile("a.key", c.first, 'a');
    const std::string b = KeyFile("b.key", c.second, 'b');
    EXPECT_EQ(ProvisionHdcpRx(a.c_str(), b.c_str()), 275u) << c.first << "+" << c.second;
    EXPECT_TRUE(emu::HdcpRx(platform())->requests.empty());
    EXPECT_EQ(OpenFiles(), 0u);
  }
  Prepare();
  const std::string a = KeyFile("a.key", 256, 'a');
  EXPECT_EQ(ProvisionHdcpRx(a.c_str(), nullptr), 3u);
  EXPECT_EQ(ProvisionHdcpRx(nullptr, a.c_str()), 3u);
  // The second file missing: its open error, the first file closed again.
  EXPECT_EQ(ProvisionHdcpRx(a.c_str(), Path("absent.key").c_str()), 189u);
  EXPECT_EQ(OpenFiles(), 0u);
  ExpectNoKeyMaterial();
}

TEST_F(KeyProvisioningTest, HdcpKeysGoToTheirPlacesInEitherOrder) {
  for (bool shortFirst : {true, false}) {
    Prepare({"hdcp.provisioned=0"});
    EXPECT_EQ(IsHdcpRxProvisioned(), 278u);
    const std::string s = KeyFile("short.key", 256, 's');
    const std::string l = KeyFile("long.key", 522, 'l');
    const std::string& shortKey = keys_[keys_.size() - 2];
    const std::string& longKey = keys_.back();
    ASSERT_EQ(
        shortFirst ? ProvisionHdcpRx(s.c_str(), l.c_str()) : ProvisionHdcpRx(l.c_str(), s.c_str()),
        0u);
    EXPECT_EQ(IsHdcpRxProvisioned(), 0u);

    const emu::Bytes& request = emu::HdcpRx(platform())->received;
    ASSERT_EQ(request.size(), 796u);
    EXPECT_EQ(emu::GetU32(request, 0), 0x10000u);
    EXPECT_EQ(emu::GetU32(request, 4), 0x00030015u);
    EXPECT_EQ(emu::GetU32(request, 12), 0u);  // no payload length
    EXPECT_EQ(std::string(request.begin() + 16, request.begin() + 272), shortKey);
    EXPECT_EQ(std::string(request.begin() + 272, request.begin() + 794), longKey);
    EXPECT_EQ(request[794], 0);
    EXPECT_EQ(request[795], 0);
    EXPECT_EQ(OpenFiles(), 0u);
  }
  // The engine's refusal, mapped.
  Prepare({"hdcp.provisioned=0", "hdcp.provision_status=0x6006"});
  const std::string s = KeyFile("short.key", 256, 't');
  const std::string l = KeyFile("long.key", 522, 'u');
  EXPECT_EQ(ProvisionHdcpRx(s.c_str(), l.c_str()), 277u);
  EXPECT_EQ(IsHdcpRxProvisioned(), 278u);
  EXPECT_TRUE(platform().trace.Contains("engine.request", "hdcp-rx (796 bytes, not shown)"));
  ExpectNoKeyMaterial();
}

}  // namespace
