// Platform information: the rule caches and SKU questions, the two
// platform-dependency words for a table of emulated platforms, where the
// builder stops and that it never runs twice, the names of the words,
// eligibility, the partition search, the full version text and the WLAN
// card, with the engine requests counted in the emulator's trace.
#include "engine/platform_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <ostream>

#include <initializer_list>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"
#include "emulator/engine/engine_device.h"
#include "emulator/engine/mca_client.h"
#include "emulator/platform/platform_facts.h"
#include "engine/startup.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "tests/support/emulated_platform_fixture.h"

namespace {

u64 Bits(std::initializer_list<unsigned> bits) {
  u64 word = 0;
  for (unsigned bit : bits) word |= 1ull << bit;
  return word;
}

// The words of the reference platform: the remote-management SKU on a
// corporate mobile platform of type 2 with both interfaces, IPv6 addresses,
// a manageable WLAN card, the maker's function at 00:02.0, provisioning
// done, SPI storage, the SOC configuration locked and all four partitions.
const u64 kReferenceWord1 =
    Bits({1, 2, 4, 5, 6, 7, 9, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 25, 26, 27, 29, 30, 31, 32});
const u64 kReferenceWord2 = kDepHa11Vrk;

// Request prefixes as the trace shows them.
const char kRule29Request[] = "engine-mgmt 03 02 00 00 1d 00 00 00";
const char kRule0Request[] = "engine-mgmt 03 02 00 00 00 00 00 00";
const char kRule32Request[] = "engine-mgmt 03 02 00 00 20 00 00 00";
const char kVersionRequest[] = "engine-mgmt ff 02 00 00";
const char kModulesRequest[] = "engine-mgmt ff 1c 00 00 00 00 00 00";
const char kWirelessRequest[] = "management-app 01 01 00 00 48 00 00 04 04 00 00 00 01 00 00 00";
const char kWiredRequest[] = "management-app 01 01 00 00 48 00 00 04 04 00 00 00 00 00 00 00";
const char kWirelessIpv6Request[] =
    "management-app 01 01 00 00 52 00 00 04 04 00 00 00 01 00 00 00";
const char kWiredIpv6Request[] = "management-app 01 01 00 00 52 00 00 04 04 00 00 00 00 00 00 00";
const char kModeRequest[] = "management-app 01 01 00 00 2b 00 00 04 00 00 00 00";
const char kStateRequest[] = "management-app 01 01 00 00 11 00 00 04 00 00 00 00";
const char kStorageRequest[] = "mca 0a 08 00 00";

class PlatformInfoTest : public test_support::EmulatedPlatformTest {
 protected:
  PlatformInfoTest() : EmulatedPlatformTest("platform-info") {}

  void SetUp() override { EnterWorkDir(); }

  void TearDown() override {
    if (HasPlatform()) {
      EXPECT_EQ(platform().OpenDescriptorCount(), 0u)
          << ::testing::PrintToString(platform().OpenDescriptorPaths());
      EXPECT_EQ(emu::EngineDevice::Of(platform())->OpenConnections(), 0u);
    }
    DropPlatform();
    ResetState();
    LeaveWorkDir();
  }

  static void ResetState() {
    ResetFrameworkState();
    ResetEngineState();
  }

  // The reference platform with these settings, installed as the port.
  void Use(const std::vector<std::string>& settings = {}) {
    InstallPlatform("reference", settings);
    if (HasFatalFailure()) return;
    ResetState();
  }

  // Engine requests whose trace text starts with the prefix.
  size_t Requests(const std::string& prefix) const {
    size_t count = 0;
    for (const emu::TraceEvent& e : platform().trace.OfKind("engine.request")) {
      if (e.text.rfind(prefix, 0) == 0) ++count;
    }
    return count;
  }
  size_t AllRequests() const { return platform().trace.Count("engine.request"); }

  // Read requests of the MCA client for one engine file.
  size_t FileReads(const std::string& path) const {
    size_t count = 0;
    for (const auto& r : emu::Mca(platform())->fileRequests) {
      if (r.command == 2 && r.path == path) ++count;
    }
    return count;
  }

  // Both words after the initialisation and one build.
  void Build(u32* result, PlatformDependencies* words) {
    ASSERT_EQ(InitializePlatInfo(), 0u);
    *result = GeneratePlatformDependencies();
    *words = GetPlatformDependencies();
  }
};

// ---------------------------------------------------------------------------
// Dependency words for a table of platforms

struct PlatformCase {
  const char* name;
  std::vector<std::string> settings;
  u64 word1;
  u64 word2;
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }

class DependencyWordsTest : public PlatformInfoTest,
                            public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(DependencyWordsTest, BuildsTheWordsOfThePlatform) {
  const PlatformCase& c = GetParam();
  Use(c.settings);
  u32 result = 0;
  PlatformDependencies words = {};
  Build(&result, &words);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(words.word1, c.word1) << std::hex << "extra 0x" << (words.word1 & ~c.word1)
                                  << " missing 0x" << (c.word1 & ~words.word1);
  EXPECT_EQ(words.word2, c.word2);
  // Without the remote-management SKU no management request is sent, and
  // the card is read only on its corporate platforms.
  const bool velmo = (words.word1 & kDepVelmo) != 0;
  if (!velmo) {
    EXPECT_EQ(Requests("management-app"), 0u);
  }
  EXPECT_EQ(FileReads(emu::kWlanNicSupportPath), velmo && (words.word1 & kDepCorp) != 0 ? 1u : 0u);
}

const u64 kNotVelmoBits = Bits({1, 2, 4, 7, 14, 15, 16, 17, 22});

INSTANTIATE_TEST_SUITE_P(
    Platforms, DependencyWordsTest,
    ::testing::Values(
        PlatformCase{"reference", {}, kReferenceWord1, kReferenceWord2},
        // Capability 6: the basic-manageability SKU; none of the management
        // requests is sent, so no interface bit.
        PlatformCase{"mrv_sku",
                     {"engine.rule.feature_cap=0x6"},
                     (kReferenceWord1 & ~kNotVelmoBits & ~Bits({6, 12, 13})) | kDepMrv,
                     kReferenceWord2},
        // 0x2F: AND 5 is 5 (remote management) but AND 7 is 7 (no MRV).
        PlatformCase{"capability_0x2f",
                     {"engine.rule.feature_cap=0x2F"},
                     kReferenceWord1 & ~Bits({6, 12, 13}),
                     kReferenceWord2},
        PlatformCase{"consumer_desktop",
                     {"engine.rule.platform_type=0x302"},
                     (kReferenceWord1 & ~Bits({7, 9, 25})) | kDepCons | kDepDesktop,
                     kReferenceWord2},
        PlatformCase{"slim",
                     {"engine.rule.platform_type=0x200"},
                     (kReferenceWord1 & ~Bits({7, 9, 25})) | kDepSlim,
                     kReferenceWord2},
        PlatformCase{"manufacturing_mode",
                     {"fwsts.reg1=0x10000255"},
                     kReferenceWord1 | kDepEom,
                     kReferenceWord2},
        PlatformCase{"enablement_bit_4",
                     {"engine.rule.feature_enable=0x10"},
                     (kReferenceWord1 & ~kDepBrantelMng) | kDepEnablementBit4,
                     kReferenceWord2},
        PlatformCase{"no_wireless_interface",
                     {"engine.mgmtapp.wireless=0"},
                     kReferenceWord1 & ~Bits({4, 14, 17}),
                     kReferenceWord2},
        PlatformCase{"no_wired_interface",
                     {"engine.mgmtapp.wired=0"},
                     kReferenceWord1 & ~Bits({1, 15, 16}),
                     kReferenceWord2},
        PlatformCase{
            "ipv6_disabled",
            {"engine.mgmtapp.wired_ipv6=disabled", "engine.mgmtapp.wireless_ipv6=disabled"},
            kReferenceWord1 & ~Bits({1, 4, 14, 15}),
            kReferenceWord2},
        PlatformCase{"ipv6_without_addresses",
                     {"engine.mgmtapp.wired_ipv6=", "engine.mgmtapp.wireless_ipv6="},
                     kReferenceWord1 & ~Bits({1, 4}),
                     kReferenceWord2},
        PlatformCase{"wireless_ipv6_only_address",
                     {"engine.mgmtapp.wired_ipv6="},
                     kReferenceWord1 & ~Bits({1}),
                     kReferenceWord2},
        // A reply of 147 bytes does not describe the interface at all.
        PlatformCase{"ipv6_reply_147",
                     {"engine.mgmtapp.ipv6_reply_length=147"},
                     kReferenceWord1 & ~Bits({1, 4, 14, 15}),
                     kReferenceWord2},
        PlatformCase{"ipv6_reply_148",
                     {"engine.mgmtapp.ipv6_reply_length=148"},
                     kReferenceWord1 & ~Bits({1, 4}),
                     kReferenceWord2},
        // The address count at byte 156 is cut after two of its bytes: it
        // does not count.
        PlatformCase{"ipv6_reply_cuts_address_count",
                     {"engine.mgmtapp.ipv6_reply_length=158"},
                     kReferenceWord1 & ~Bits({1, 4}),
                     kReferenceWord2},
        PlatformCase{"ipv6_reply_160",
                     {"engine.mgmtapp.ipv6_reply_length=160"},
                     kReferenceWord1,
                     kReferenceWord2},
        PlatformCase{"wlan_card_not_manageable",
                     {"engine.wlan_card=0x5A10"},
                     kReferenceWord1 & ~kDepWlan,
                     kReferenceWord2},
        PlatformCase{"no_wlan_card",
                     {"engine.wlan_card=none"},
                     kReferenceWord1 & ~kDepWlan,
                     kReferenceWord2},
        PlatformCase{"wlan_card_unknown",
                     {"engine.wlan_card=0x1111"},
                     kReferenceWord1 & ~kDepWlan,
                     kReferenceWord2},
        PlatformCase{"pci02_other_vendor",
                     {"pci.dev02_vendor=0x1234"},
                     kReferenceWord1 & ~kDepKelvoPci02,
                     kReferenceWord2},
        PlatformCase{"pci02_absent",
                     {"pci.dev02_vendor=none"},
                     kReferenceWord1 & ~kDepKelvoPci02,
                     kReferenceWord2},
        PlatformCase{"provisioning_mode_0",
                     {"engine.mgmtapp.provisioning_mode=0"},
                     kReferenceWord1 & ~kDepWlanMacAddrAvail,
                     kReferenceWord2},
        PlatformCase{"provisioning_in_process",
                     {"engine.mgmtapp.provisioning_state=1"},
                     kReferenceWord1 & ~kDepWlanMacAddrAvail,
                     kReferenceWord2},
        PlatformCase{"platform_type_3", {"chipset.platform_type=3"}, kReferenceWord1, kDepHa12Vrk},
        PlatformCase{"platform_type_4", {"chipset.platform_type=4"}, kReferenceWord1, kDepHa13Vrk},
        PlatformCase{"platform_type_8", {"chipset.platform_type=8"}, kReferenceWord1, kDepHa16Vrk},
        PlatformCase{"ha17_workstation",
                     {"pci.lpc_device_id=0xA309"},
                     kReferenceWord1,
                     kDepHa11Vrk | kDepHa17Ws},
        PlatformCase{"unidentified_chipset", {"pci.lpc_device_id=0x1234"}, kReferenceWord1, 0},
        PlatformCase{
            "emmc_storage", {"mca.storage=0x04"}, kReferenceWord1 & ~kDepSpi, kReferenceWord2},
        PlatformCase{"soc_config_unlocked",
                     {"engine.soc_config_lock=0"},
                     kReferenceWord1 & ~kDepSocConfigLock,
                     kReferenceWord2},
        // The four partitions are found wherever the engine lists them.
        PlatformCase{"partitions_in_another_order",
                     {"engine.modules=VRKC=16.0.0.1012;ZUNP=16.0.0.1031;FTPR=16.0.15.1620;"
                      "NPHY=16.0.3.1020;RBEP=16.0.15.1620;IOMP=16.0.2.1104"},
                     kReferenceWord1,
                     kReferenceWord2},
        PlatformCase{"two_partitions_missing",
                     {"engine.modules=FTPR=16.0.15.1620;NPHY=16.0.3.1020;VRKC=16.0.0.1012"},
                     kReferenceWord1 & ~kDepIomPartition & ~kDepZunPartition,
                     kReferenceWord2}),
    [](const ::testing::TestParamInfo<PlatformCase>& info) { return info.param.name; });

// The interface bit stays clear only for the engine's "no such interface";
// any other answer, an error status included, sets it.
TEST_F(PlatformInfoTest, InterfaceBitIsClearOnlyForTheMissingInterfaceStatus) {
  struct Case {
    u32 status;
    bool set;
  } cases[] = {{0, true}, {2501, false}, {2500, true}, {77, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Use();
    ASSERT_EQ(FwStatusToErrorCode(2501, 0), kErrInterfaceMissing);
    const u32 status = c.status;
    emu::ManagementApp(platform())->On(0x48, [status](emu::EngineExchange& x) {
      x.Reply(emu::ManagementAppClient::Reply(x.request, status, 16));
    });
    u32 result = 0;
    PlatformDependencies words = {};
    Build(&result, &words);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ((words.word1 & kDepIpv4WlanHw) != 0, c.set);
    EXPECT_EQ((words.word1 & kDepLan) != 0, c.set);
  }
}

// ---------------------------------------------------------------------------
// Where the builder stops, and that it runs once

TEST_F(PlatformInfoTest, BuilderStopsAndKeepsTheBitsSetSoFar) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    bool initialise;
    u32 result;
    u64 word1;
    u64 word2;
  };
  // Bits of steps up to the rules' own bits, before any request.
  const u64 kRuleBits = Bits({2, 5, 6, 7, 9, 12, 13, 25});
  const Case cases[] = {
      {"not_initialised", {}, false, kToolInternalError, kDepCorp, 0},
      {"register_1_invalid",
       {"fwsts.reg1=0", "smbios.fwsts=0xFFFFFFFF,0,0,0,0,0"},
       true,
       61,
       kDepCorp,
       0},
      {"management_app_silent", {"engine.mgmtapp.fault=silent"}, true, 25, kRuleBits, 0},
      {"module_list_empty",
       {"engine.modules="},
       true,
       kToolInternalError,
       kReferenceWord1 & ~Bits({29, 30, 31, 32}),
       kReferenceWord2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.settings);
    if (c.initialise) {
      ASSERT_EQ(InitializePlatInfo(), 0u);
    }
    EXPECT_EQ(GeneratePlatformDependencies(), c.result);
    EXPECT_EQ(GetPlatformDependencies().word1, c.word1)
        << std::hex << GetPlatformDependencies().word1;
    EXPECT_EQ(GetPlatformDependencies().word2, c.word2);
  }
}

TEST_F(PlatformInfoTest, StopAtTheStorageQueryIsNotResumedByASecondCall) {
  Use({"mca.fault=status-error"});
  ASSERT_EQ(InitializePlatInfo(), 0u);
  const u32 expected = FwStatusToErrorCode(emu::McaClient::kStatusBadParameter, 6);
  ASSERT_NE(expected, 0u);
  EXPECT_EQ(GeneratePlatformDependencies(), expected);
  EXPECT_EQ(Requests(kStorageRequest), 1u);
  EXPECT_EQ(Requests(kModulesRequest), 0u);
  // The card cannot be read either; everything from the storage bit on is
  // clear.
  const u64 word1 = kReferenceWord1 & ~Bits({7, 26, 27, 29, 30, 31, 32});
  EXPECT_EQ(GetPlatformDependencies().word1, word1);
  EXPECT_EQ(GetPlatformDependencies().word2, kReferenceWord2);

  // The engine recovers; the words are not completed.
  emu::Mca(platform())->fault = emu::McaClient::Fault::kNone;
  const size_t before = AllRequests();
  EXPECT_EQ(GeneratePlatformDependencies(), 0u);
  EXPECT_EQ(AllRequests(), before);
  EXPECT_EQ(GetPlatformDependencies().word1, word1);
}

TEST_F(PlatformInfoTest, ProvisioningErrorStopsBeforeTheChipsetBits) {
  Use();
  emu::ManagementApp(platform())->On(0x11, [](emu::EngineExchange& x) {
    x.Reply(emu::ManagementAppClient::Reply(x.request, 1, 20));
  });
  ASSERT_EQ(InitializePlatInfo(), 0u);
  EXPECT_EQ(GeneratePlatformDependencies(), FwStatusToErrorCode(1, 0));
  EXPECT_EQ(GetPlatformDependencies().word1, kReferenceWord1 & ~Bits({22, 26, 27, 29, 30, 31, 32}));
  EXPECT_EQ(GetPlatformDependencies().word2, 0u);
}

// Each fact is asked once: a full build on the reference platform sends one
// request of each kind, and a second build sends none.
TEST_F(PlatformInfoTest, BuildSendsEachRequestOnce) {
  Use();
  ASSERT_EQ(InitializePlatInfo(), 0u);
  platform().trace.Clear();
  emu::Mca(platform())->fileRequests.clear();
  ASSERT_EQ(GeneratePlatformDependencies(), 0u);
  for (const char* prefix :
       {kWirelessRequest, kWiredRequest, kWirelessIpv6Request, kWiredIpv6Request, kModeRequest,
        kStateRequest, kModulesRequest, kStorageRequest}) {
    EXPECT_EQ(Requests(prefix), 1u) << prefix;
  }
  // The rules are cached and the chipset identified once.
  EXPECT_EQ(Requests("engine-mgmt 03 02"), 0u);
  EXPECT_LE(Requests("engine-mgmt f0 12"), 1u);
  EXPECT_EQ(FileReads(emu::kWlanNicSupportPath), 1u);
  EXPECT_EQ(FileReads(emu::kSocConfigLockPath), 1u);

  const size_t total = AllRequests();
  ASSERT_EQ(GeneratePlatformDependencies(), 0u);
  EXPECT_EQ(AllRequests(), total);
}

// ---------------------------------------------------------------------------
// Rule caches and SKU questions

TEST_F(PlatformInfoTest, RulesAreReadOnceAndShownWithVerbose) {
  Use({"engine.rule.feature_cap=0x1234", "engine.rule.feature_enable=0x56",
       "engine.rule.platform_type=0x789"});
  SetVerbose(1);
  ASSERT_EQ(InitializePlatInfo(), 0u);
  ASSERT_EQ(InitializePlatInfo(), 0u);
  EXPECT_EQ(Requests(kRule32Request), 1u);
  EXPECT_EQ(Requests(kRule0Request), 1u);
  EXPECT_EQ(Requests(kRule29Request), 1u);
  // In this order.
  std::vector<std::string> rules;
  for (const emu::TraceEvent& e : platform().trace.OfKind("engine.request")) {
    if (e.text.rfind("engine-mgmt 03 02", 0) == 0) rules.push_back(e.text);
  }
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].rfind(kRule32Request, 0), 0u);
  EXPECT_EQ(rules[2].rfind(kRule29Request, 0), 0u);
  EXPECT_NE(platform().streams.out.find("FW Capabilities value is 0x1234\n"
                                        "Feature enablement is 0x56\n"
                                        "Platform type is 0x789\n"),
            std::string::npos)
      << platform().streams.out;

  u8 record[kPlatInfoRecordSize];
  u8 expected[kPlatInfoRecordSize] = {0x34, 0x12};
  ASSERT_EQ(RetrieveSkuMngMap(record), 0u);
  EXPECT_EQ(memcmp(record, expected, sizeof(record)), 0);
  const u8 enablement[kPlatInfoRecordSize] = {0x56};
  ASSERT_EQ(RetrieveFeatEnablement(record), 0u);
  EXPECT_EQ(memcmp(record, enablement, sizeof(record)), 0);
  EXPECT_EQ(RetrieveSkuMngMap(nullptr), kToolInternalError);
  EXPECT_EQ(RetrieveFeatEnablement(nullptr), kToolInternalError);

  // Answered from the caches.
  const size_t before = AllRequests();
  u32 value = 0;
  EXPECT_EQ(GetSkuType(&value), 0u);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(IsLiveHwSupportedPlatform(&value), 0u);
  EXPECT_EQ(AllRequests(), before);
}

TEST_F(PlatformInfoTest, SkuTypeReadsOnlyThePlatformTypeRule) {
  Use({"engine.rule.platform_type=0x301"});
  u32 sku = 0;
  ASSERT_EQ(GetSkuType(&sku), 0u);
  ASSERT_EQ(GetSkuType(&sku), 0u);
  EXPECT_EQ(sku, kSkuTypeConsumer);
  EXPECT_EQ(AllRequests(), 1u);
  EXPECT_EQ(Requests(kRule29Request), 1u);
  EXPECT_EQ(GetSkuType(nullptr), kToolInternalError);
  // Not initialised: the live-hardware question reads nothing more and fails.
  u32 live = 9;
  EXPECT_EQ(IsLiveHwSupportedPlatform(&live), kToolInternalError);
  EXPECT_EQ(AllRequests(), 1u);
}

TEST_F(PlatformInfoTest, SkuTypeReturnsTheEngineError) {
  Use({"engine.mgmt.fault=silent"});
  u32 sku = 0;
  EXPECT_EQ(GetSkuType(&sku), 25u);
  // The unread mark stays: the next question asks again.
  EXPECT_EQ(GetSkuType(&sku), 25u);
  EXPECT_EQ(Requests(kRule29Request), 2u);
}

struct SkuCase {
  const char* name;
  u32 capability;
  u32 enablement;
  u32 platformType;
  u32 mrv, brantelSku, brantel, enabled, hwBound, signType, live;
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const SkuCase& c, std::ostream* os) { *os << c.name; }

class SkuPredicateTest : public PlatformInfoTest, public ::testing::WithParamInterface<SkuCase> {};

TEST_P(SkuPredicateTest, AnswersFromTheCachedRules) {
  const SkuCase& c = GetParam();
  char cap[64], en[64], pt[64];
  snprintf(cap, sizeof(cap), "engine.rule.feature_cap=0x%X", c.capability);
  snprintf(en, sizeof(en), "engine.rule.feature_enable=0x%X", c.enablement);
  snprintf(pt, sizeof(pt), "engine.rule.platform_type=0x%X", c.platformType);
  Use({cap, en, pt});

  using Predicate = u32 (*)(u32*);
  const struct {
    const char* name;
    Predicate fn;
    u32 expected;
  } predicates[] = {
      {"IsMrvMngSku", IsMrvMngSku, c.mrv},
      {"IsBrantelSku", IsBrantelSku, c.brantelSku},
      {"IsBrantel", IsBrantel, c.brantel},
      {"IsBrantelFeatureStateEnable", IsBrantelFeatureStateEnable, c.enabled},
      {"IsHWBinded", IsHWBinded, c.hwBound},
      {"GetSignType", GetSignType, c.signType},
      {"IsLiveHwSupportedPlatform", IsLiveHwSupportedPlatform, c.live},
  };
  // Before the caches are filled every predicate refuses.
  for (const auto& p : predicates) {
    u32 value = 7;
    EXPECT_EQ(p.fn(&value), kToolInternalError) << p.name;
  }
  ASSERT_EQ(InitializePlatInfo(), 0u);
  for (const auto& p : predicates) {
    u32 value = 7;
    EXPECT_EQ(p.fn(&value), 0u) << p.name;
    EXPECT_EQ(value, p.expected) << p.name;
    EXPECT_EQ(p.fn(nullptr), kToolInternalError) << p.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SkuPredicateTest,
    ::testing::Values(
        // name, capability, enablement, platform type:
        //   mrv, brantel sku, brantel, enabled, hw bound, sign type, live
        SkuCase{"corporate_remote_management", 0x5, 0x4, 0x491, 0, 1, 1, 1, 1, 1, 1},
        SkuCase{"basic_manageability", 0x6, 0x0, 0x400, 1, 0, 1, 0, 0, 0, 1},
        SkuCase{"capability_0x2f", 0x2F, 0x0, 0x300, 0, 1, 1, 0, 0, 0, 0},
        SkuCase{"nothing", 0x0, 0x0, 0x0, 0, 0, 0, 0, 0, 0, 0},
        SkuCase{"consumer_brantel", 0x4, 0x4, 0x310, 0, 0, 1, 1, 1, 0, 0}),
    [](const ::testing::TestParamInfo<SkuCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Names of the words

TEST(PlatformDependencyStrTest, JoinsTheNamesOfTheSetBits) {
  struct Case {
    u64 word1;
    u32 word2;
    const char* text;
  } cases[] = {
      {0x5, 0, "EOM|VELMO"},
      {0x10000, 0, "LAN|IPV4_LAN_HW"},
      {0, 0, ""},
      // Bits without a name add nothing.
      {Bits({8, 19, 20, 21, 23, 27}), 0, ""},
      {kDepCorp, kDepHa11Vrk | kDepHa17Ws, "CORP|HA17_WS|HA11_VRK"},
      {~0ull, 0x1F,
       "EOM|VELMO|MRV|BRANTEL_MNG|KASTR|WLAN|CORP|CONS|SLIM|LICORA|IPV6|IPV4_WLAN_HW|LAN|"
       "IPV4_LAN_HW|IPV6_WLAN_HW|IPV6_WLAN_ADDR|IPV6_LAN_HW|IPV6_LAN_ADDR|KELVO_PCI_02|"
       "WLAN_MAC_ADDR_AVAIL|DESKTOP|MOBILE|HA17_WS|HA11_VRK|HA12_VRK|HA16_VRK|SPI_DEP|HA13_VRK|"
       "CRYPTO_DIS|IOM_PARTITION|MGP_PARTITION|ZUN_PARTITION|VRKC_PARTITION"},
  };
  for (const Case& c : cases) {
    char text[1024];
    memset(text, 'x', sizeof(text));
    ASSERT_EQ(GetPlatformDependencyStr(c.word1, c.word2, text, 1024), 0u) << c.text;
    EXPECT_STREQ(text, c.text);
  }
}

TEST(PlatformDependencyStrTest, RefusesMissingOrSmallBuffers) {
  char text[16];
  EXPECT_EQ(GetPlatformDependencyStr(0x5, 0, nullptr, 16), kToolInternalError);
  EXPECT_EQ(GetPlatformDependencyStr(0x5, 0, text, 0), kToolInternalError);
  // "EOM|VELMO|" needs 11 characters with its end during the build.
  EXPECT_EQ(GetPlatformDependencyStr(0x5, 0, text, 10), kToolInternalError);
  ASSERT_EQ(GetPlatformDependencyStr(0x5, 0, text, 11), 0u);
  EXPECT_STREQ(text, "EOM|VELMO");
  EXPECT_EQ(GetPlatformDependencyStr(0, 0, text, 1), 0u);
  EXPECT_STREQ(text, "");
}

// ---------------------------------------------------------------------------
// Eligibility and the partition search

TEST_F(PlatformInfoTest, EligibilityAgainstTheBuiltWords) {
  Use();
  u32 result = 0;
  PlatformDependencies words = {};
  Build(&result, &words);
  ASSERT_EQ(result, 0u);
  ASSERT_EQ(words.word1 & (kDepVelmo | kDepCorp | kDepCons), kDepVelmo | kDepCorp);
  ASSERT_EQ(words.word2, 1u);

  struct Case {
    const char* name;
    u64 required1, required2, excluded1, excluded2;
    u32 flag1, flag2;
  } cases[] = {
      {"masks_of_zero", 0, 0, 0, 0, 1, 1},
      {"velmo_not_consumer_but_word2_bit1", 0x4, 0x2, 0x400, 0, 1, 0},
      {"corp_and_velmo", 0x204, 0x1, 0, 0, 1, 1},
      {"one_required_bit_missing", 0x204 | kDepMrv, 0, 0, 0, 0, 1},
      {"excluded_bit_present", 0, 0, kDepCorp, 0, 0, 1},
      {"word2_excluded", 0, 0, 0, 0x1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u32 flags[2] = {7, 7};
    ASSERT_EQ(CheckEligibility(c.required1, c.required2, c.excluded1, c.excluded2, flags), 0u);
    EXPECT_EQ(flags[0], c.flag1);
    EXPECT_EQ(flags[1], c.flag2);
    EXPECT_EQ(IsEligibleDependency(flags), c.flag1 && c.flag2 ? 1u : 0u);
  }

  // A bit both required and excluded in one word: refused, result untouched.
  u32 flags[2] = {7, 7};
  EXPECT_EQ(CheckEligibility(0x4, 0, 0x4, 0, flags), kToolInternalError);
  EXPECT_EQ(CheckEligibility(0, 0x2, 0, 0x2, flags), kToolInternalError);
  EXPECT_EQ(flags[0], 7u);
  EXPECT_EQ(flags[1], 7u);
  // Required in one word and excluded in the other is fine.
  EXPECT_EQ(CheckEligibility(0x4, 0, 0, 0x4, flags), 0u);
  EXPECT_EQ(CheckEligibility(0, 0, 0, 0, nullptr), kToolInternalError);
  EXPECT_EQ(IsEligibleDependency(nullptr), 0u);
}

TEST_F(PlatformInfoTest, ModulesAreFoundWhereverTheyStand) {
  Use({"engine.modules=ZUNP=1.0.0.1;FTPR=16.0.15.1620;IOMP=1.0.0.2"});
  u32 ids[4];
  memcpy(ids, IOMPNPHYZUNPVRKC, sizeof(ids));
  EXPECT_EQ(ids[0], PartitionId("IOMP"));
  EXPECT_EQ(ids[3], PartitionId("VRKC"));
  u32 present[4] = {9, 9, 9, 9};
  ASSERT_EQ(CheckModulesPresent(ids, present), 0u);
  EXPECT_EQ(present[0], 1u);
  EXPECT_EQ(present[1], 0u);
  EXPECT_EQ(present[2], 1u);
  EXPECT_EQ(present[3], 0u);
  EXPECT_EQ(Requests(kModulesRequest), 1u);

  EXPECT_EQ(CheckModulesPresent(nullptr, present), kToolInternalError);
  EXPECT_EQ(CheckModulesPresent(ids, nullptr), kToolInternalError);
}

TEST_F(PlatformInfoTest, ModuleListErrorIsReturned) {
  Use({"engine.mgmt.fault=silent"});
  u32 ids[4];
  memcpy(ids, IOMPNPHYZUNPVRKC, sizeof(ids));
  u32 present[4] = {9, 9, 9, 9};
  EXPECT_EQ(CheckModulesPresent(ids, present), 25u);
  EXPECT_EQ(present[0] + present[1] + present[2] + present[3], 0u);
}

// ---------------------------------------------------------------------------
// Full firmware version text

TEST_F(PlatformInfoTest, FullFirmwareVersionText) {
  struct Case {
    const char* name;
    u32 capability;
    u32 platformType;
    const char* text;
  } cases[] = {
      {"h_corporate", 0x100, 0x400, "14.4.2.1165 H Corporate"},
      {"no_suffixes", 0x0, 0x000, "14.4.2.1165  "},
      {"lp_consumer", 0x200, 0x300, "14.4.2.1165 LP Consumer"},
      {"h_before_lp", 0x300, 0x200, "14.4.2.1165 H Slim"},
      {"unknown_sku", 0x0, 0x500, "14.4.2.1165  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char cap[64], pt[64];
    snprintf(cap, sizeof(cap), "engine.rule.feature_cap=0x%X", c.capability);
    snprintf(pt, sizeof(pt), "engine.rule.platform_type=0x%X", c.platformType);
    Use({"engine.fw.version=14.4.2.1165", cap, pt});
    ASSERT_EQ(InitializePlatInfo(), 0u);
    char text[4096];
    ASSERT_EQ(RetrieveFullFwVersion(text, sizeof(text)), 0u);
    EXPECT_STREQ(text, c.text);
    // The version is asked each time, the rules never again.
    ASSERT_EQ(RetrieveFullFwVersion(text, sizeof(text)), 0u);
    EXPECT_EQ(Requests(kVersionRequest), 2u);
    EXPECT_EQ(Requests(kRule29Request), 1u);
  }
}

TEST_F(PlatformInfoTest, FullFirmwareVersionBeforeTheRulesAreCached) {
  Use({"engine.fw.version=16.1.0.2000", "engine.rule.platform_type=0x300"});
  char text[64];
  ASSERT_EQ(RetrieveFullFwVersion(text, sizeof(text)), 0u);
  // No capability cached yet: no platform suffix; the SKU from rule 29.
  EXPECT_STREQ(text, "16.1.0.2000 Consumer");
  EXPECT_EQ(Requests(kRule29Request), 1u);
  EXPECT_EQ(Requests(kRule0Request), 0u);
  EXPECT_EQ(RetrieveFullFwVersion(nullptr, 64), kToolInternalError);
}

TEST_F(PlatformInfoTest, FullFirmwareVersionReturnsEngineErrors) {
  Use();
  emu::EngineMgmt(platform())
      ->On(emu::EngineMgmtClient::Code(0xFF, 0x02), [](emu::EngineExchange& x) {
        emu::Bytes reply(27, 0);
        reply[0] = 0xFF;
        reply[1] = 0x82;
        x.Reply(reply);
      });
  char text[64];
  EXPECT_EQ(RetrieveFullFwVersion(text, sizeof(text)), 240u);
  // The platform-type rule is not read when the version already failed.
  EXPECT_EQ(Requests(kRule29Request), 0u);
}

// ---------------------------------------------------------------------------
// WLAN card

class WlanCardTest : public PlatformInfoTest {
 protected:
  // The corporate word the variable requires, built on a platform whose
  // SKU does not read the card (basic manageability).
  void UseCorporate(const std::vector<std::string>& extra) {
    std::vector<std::string> settings = {"engine.rule.feature_cap=0x6"};
    settings.insert(settings.end(), extra.begin(), extra.end());
    Use(settings);
    ASSERT_EQ(InitializePlatInfo(), 0u);
    ASSERT_EQ(GeneratePlatformDependencies(), 0u);
    ASSERT_NE(GetPlatformDependencies().word1 & kDepCorp, 0u);
    ASSERT_EQ(FileReads(emu::kWlanNicSupportPath), 0u);
    SetVerbose(1);
  }
};

TEST_F(WlanCardTest, CardIsReadOnceAndCached) {
  struct Case {
    const char* card;
    u32 present;
    u16 deviceId;
    u32 manageable;
    const char* line;
  } cases[] = {
      {"0x5A43", 1, 0x5A43, 1, "Found an Kelvo Velmo Wireless device\n"},
      {"0x5A10", 1, 0x5A10, 0, "No Kelvo Wireless device was found\n"},
      {"none", 0, 0, 0, "No Kelvo Wireless device was found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    UseCorporate({std::string("engine.wlan_card=") + c.card});
    WlanCardInfo info;
    memset(&info, 0xA5, sizeof(info));
    ASSERT_EQ(GetVelmoWlanCardInfo(&info), 0u);
    EXPECT_EQ(info.present, c.present);
    EXPECT_EQ(info.card.deviceId, c.deviceId);
    EXPECT_EQ(info.card.manageable, c.manageable);
    if (c.present == 0) {
      const WcodInstanceEntry zero = {};
      EXPECT_EQ(memcmp(&info.card, &zero, sizeof(zero)), 0);
    } else {
      WcodInstanceEntry row = {};
      ASSERT_EQ(GetKelvoWlanInfo(c.deviceId, &row), 0u);
      EXPECT_STREQ(info.card.productName, row.productName);
    }
    EXPECT_NE(platform().streams.out.find(c.line), std::string::npos);

    WlanCardInfo again = {};
    ASSERT_EQ(GetVelmoWlanCardInfo(&again), 0u);
    EXPECT_EQ(memcmp(&again, &info, sizeof(info)), 0);
    EXPECT_EQ(FileReads(emu::kWlanNicSupportPath), 1u);
  }
}

TEST_F(WlanCardTest, FailuresAreNotCached) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    u32 result;
  } cases[] = {
      {"card_not_in_table", {"engine.wlan_card=0x1111"}, kToolInternalError},
      {"variable_of_four_bytes",
       {"engine.wlan_card=keep", "mca.files=/home/wlan_drv/nicSupport=435A0100"},
       kErrVarInvalidDataSize},
      {"variable_missing", {"engine.wlan_card=missing"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseCorporate(c.settings);
    WlanCardInfo info = {};
    const u32 first = GetVelmoWlanCardInfo(&info);
    if (c.result != 0) {
      EXPECT_EQ(first, c.result);
    } else {
      EXPECT_NE(first, 0u);
    }
    EXPECT_EQ(GetVelmoWlanCardInfo(&info), first);
    EXPECT_EQ(FileReads(emu::kWlanNicSupportPath), 2u);
  }
  EXPECT_EQ(GetVelmoWlanCardInfo(nullptr), kToolInternalError);
}

}  // namespace
