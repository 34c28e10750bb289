// The small questions of the update engine and the exported entry points
// built on them, against the emulated engine's rules, module versions,
// partition attributes, status registers and update client.

#include "updatetool/fwu_queries.h"

#include <string.h>

#include <string>
#include <vector>

#include "emulator/engine/update_images.h"
#include "framework/file_helpers.h"
#include "update_fixture.h"
#include "updatetool/fwu_exports.h"
#include "updatetool/fwu_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

class FwuQueriesTest : public UpdateTest {};

TEST_F(FwuQueriesTest, RuleAndCapabilityAnswers) {
  struct Case {
    std::string setting;
    u32 enabled, fwType, sku, exportedType, exportedSku;
  } cases[] = {
      {"engine.rule.fw_update=0", 0, 4, 1, 1, 0},
      {"engine.rule.fw_update=0x10005", 5, 4, 1, 1, 0},
      {"engine.rule.platform_type=0x201", 1, 2, 1, 2, 0},
      {"engine.rule.platform_type=0x301", 1, 3, 1, 0, 0},
      {"engine.rule.platform_type=0x1201", 1, 2, 1, 2, 0},  // byte 1's low four bits
      {"engine.rule.platform_type=0x501", 1, 0, 1, 3, 0},
      {"engine.rule.feature_cap=0x200", 1, 4, 2, 1, 1},
      {"engine.rule.feature_cap=0x300", 1, 4, 1, 1, 0},  // bit 8 first
      {"engine.rule.feature_cap=0x0", 1, 4, 0, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<std::string> settings = {c.setting};
    if (c.setting.find("feature_cap") == std::string::npos) {
      settings.push_back("engine.rule.feature_cap=0x100");
    }
    Boot(settings);
    u16 enabled = 99;
    u32 type = 99, sku = 99;
    ASSERT_EQ(FwuEnabledState(&enabled), 0u);
    EXPECT_EQ(enabled, c.enabled);
    ASSERT_EQ(FwuFwType(&type), 0u);
    EXPECT_EQ(type, c.fwType);
    ASSERT_EQ(FwuVrkSku(&sku), 0u);
    EXPECT_EQ(sku, c.sku);
    ASSERT_EQ(GetFwType(&type), 0u);
    EXPECT_EQ(type, c.exportedType);
    ASSERT_EQ(GetVrkSKU(&sku), 0u);
    EXPECT_EQ(sku, c.exportedSku);
  }
}

TEST_F(FwuQueriesTest, PartitionVersionVendorAndInstancesFromTheEngine) {
  Boot({"engine.modules=FTPR=16.1.25.2020/0x7A1EA1B2;WCOD=3.4.5.6/0x1234",
        "engine.ipu=LOCL=1/2;WCOD=0x5A43/0x5A44"});
  u16 v[4] = {};
  ASSERT_EQ(FwuPartitionVersionFromFlash(kFwuIdFtpr, &v[0], &v[1], &v[2], &v[3]), 0u);
  EXPECT_EQ(std::vector<u16>(v, v + 4), (std::vector<u16>{16, 1, 25, 2020}));
  u32 vendor = 0;
  ASSERT_EQ(FwuPartitionVendorIdFromFlash(kFwuIdWcod, &vendor), 0u);
  EXPECT_EQ(vendor, 0x1234u);
  EXPECT_NE(FwuPartitionVendorIdFromFlash(FwuFourCc("ISIC"), &vendor), 0u);

  u32 inFlash = 0, expected = 0;
  ASSERT_EQ(FwuPartitionInstances(kFwuIdWcod, &inFlash, &expected), 0u);
  EXPECT_EQ(inFlash, 0x5A43u);
  EXPECT_EQ(expected, 0x5A44u);
  EXPECT_EQ(FwuPartitionInstances(FwuFourCc("ISIC"), &inFlash, &expected),
            kErrFwuPartitionNotSupported);
  EXPECT_EQ(FwuPartitionInstances(kFwuIdWcod, nullptr, &expected), kToolInternalError);
}

TEST_F(FwuQueriesTest, PowerSourceFromRegisterOne) {
  struct Case {
    std::string setting;
    u32 source;
    u32 exported;
  } cases[] = {
      {"fwu.power_source=ac", kPowerSourceAc, 1},
      {"fwu.power_source=battery", kPowerSourceBattery, 2},
      {"fwu.power_source=unknown", kPowerSourceUnknown, 3},
      {"fwsts.reg1=0x30000245", kPowerSourceUnknown, 3},  // bits 28-29 both set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Boot({c.setting});
    u32 source = 99;
    ASSERT_EQ(FwuPowerSource(&source), 0u);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(gFwuClient.connected, 0);
    ASSERT_EQ(FwUpdateCheckPowerSource(&source), 0u);
    EXPECT_EQ(source, c.exported);
  }
  Boot({"engine.update.fault=connect"});
  u32 source = 0;
  EXPECT_NE(FwuPowerSource(&source), 0u);
  EXPECT_EQ(gFwuClient.connected, 0);
}

TEST_F(FwuQueriesTest, VersionPolicyOfAnImage) {
  struct Case {
    uint16_t major, minor, hotfix, build;
    i32 allowSame;
    u32 status, policy;
  } cases[] = {
      {16, 0, 15, 1619, 0, 0, kFwuPolicyDowngrade},
      {15, 9, 99, 9999, 0, 0, kFwuPolicyDowngrade},  // major decides
      {16, 1, 0, 0, 0, 0, kFwuPolicyUpgrade},
      {16, 0, 15, 1620, 1, 0, kFwuPolicySameAllowed},
      {16, 0, 15, 1620, 0, kErrSameVersion, kFwuPolicySameRefused},
  };
  Boot();  // runs 16.0.15.1620
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." +
                 std::to_string(c.hotfix) + "." + std::to_string(c.build));
    emu::PartitionContents ftpr;
    ftpr.major = c.major;
    ftpr.minor = c.minor;
    ftpr.hotfix = c.hotfix;
    ftpr.build = c.build;
    Bytes image = emu::BuildRestoreImage(ftpr);
    u32 policy = 99;
    u16 version[4] = {};
    EXPECT_EQ(FwuCheckPolicyBuffer(image.data(), static_cast<u32>(image.size()), c.allowSame,
                                   &policy, version),
              c.status);
    EXPECT_EQ(policy, c.policy);
    EXPECT_EQ(std::vector<u16>(version, version + 4),
              (std::vector<u16>{c.major, c.minor, c.hotfix, c.build}));
  }

  // The file form reads the image and decides the same way.
  emu::PartitionContents newer;
  newer.major = 17;
  WriteFile("upd.bin", emu::BuildRestoreImage(newer));
  u32 policy = 99;
  u16 version[4] = {};
  EXPECT_EQ(CheckPolicy(Path("upd.bin").c_str(), 0, &policy, version), 0u);
  EXPECT_EQ(policy, kFwuPolicyUpgrade);
  EXPECT_EQ(version[0], 17);
  EXPECT_EQ(CheckPolicy(Path("missing.bin").c_str(), 0, &policy, version), kErrFileNotFound);
  EXPECT_EQ(CheckPolicy(nullptr, 0, &policy, version), kToolInternalError);
  EXPECT_EQ(CheckPolicy(Path("upd.bin").c_str(), 0, nullptr, version), kToolInternalError);
}

TEST_F(FwuQueriesTest, OemIdAsBytesTextAndCheck) {
  Boot({"fwu.oem_id=00112233-4455-6677-8899-aabbccddeeff"});
  u8 id[16] = {};
  ASSERT_EQ(FwuOemId(id), 0u);
  const u8 expected[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                           0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_EQ(memcmp(id, expected, 16), 0);

  char text[37] = {};
  ASSERT_EQ(GetOemID(text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(GetOemID(text, 36), kToolInternalError) << "no room for the terminator";

  u64 first = 0, second = 0;
  memcpy(&first, expected, 8);
  memcpy(&second, expected + 8, 8);
  EXPECT_TRUE(VerifyOemId(first, second));
  EXPECT_FALSE(VerifyOemId(first, second ^ 1));
}

TEST_F(FwuQueriesTest, LastUpdateFactsAndUpdateInfoBits) {
  Boot({"fwu.last_status=0x209", "fwu.last_reset_type=3"});
  u32 value = 0;
  ASSERT_EQ(GetLastStatus(&value), 0u);
  EXPECT_EQ(value, 0x209u);
  ASSERT_EQ(GetLastUpdateResetType(&value), 0u);
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(GetLastStatus(nullptr), kToolInternalError);

  struct Case {
    const char* reg1;
    const char* reg2;
    u8 byte0, byte2;
  } cases[] = {
      {"0x10000245", "0x60000000", 0x08, 0x00},  // init complete (bit 9)
      {"0x10000242", "0x60000800", 0x0D, 0x80},  // recovery wins; reg 2 bit 11 still shown
      {"0x10000445", "0x60000800", 0x06, 0x40},  // BUP failure (bit 10)
      {"0x10000845", "0x60000000", 0x10, 0x00},  // bit 11
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reg1) + " " + c.reg2);
    Boot({std::string("fwsts.reg1=") + c.reg1, std::string("fwsts.reg2=") + c.reg2});
    u8 status[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(GetFwUpdateInfoStatus(status), 0u);
    EXPECT_EQ(status[0], c.byte0);
    EXPECT_EQ(status[1], 0);
    EXPECT_EQ(status[2], c.byte2);
    EXPECT_EQ(status[3], 0);
    EXPECT_EQ(gFwuClient.connected, 0);
  }
}

}  // namespace
