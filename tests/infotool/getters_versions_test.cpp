// The version, chipset-information, capability and flash-rights getters:
// their values on the reference platform, the platform facts that change
// them, and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/platform/spi_controller.h"
#include "engine/tavik_transport.h"
#include "infotool/getters_versions.h"
#include "tests/infotool/getters_fixture.h"

namespace {

class VersionGetterCases : public GetterCaseTest {};

TEST_P(VersionGetterCases, Value) { CheckValue(); }

// The reference platform: a corporate mobile platform with remote
// management, Kastr and the touch controller enabled, a pre-production
// firmware and two flash parts with a locked-down controller.
INSTANTIATE_TEST_SUITE_P(
    Reference, VersionGetterCases,
    ::testing::Values(
        GetterCase{"bios", GetBiosVer, {}, 0, "EMU.1.12.0042"},
        GetterCase{"orakbx", GetOrakBxVer, {}, 0, "12.0.1.1234"},
        GetterCase{"gbe", GetGbeVersion, {}, 0, "0.3"},
        GetterCase{"descriptor", GetDescVersion, {}, 0, "1.0"},
        GetterCase{"vendor", GetVendorInfo, {}, 0, "7A1E"},
        GetterCase{"fw_version", GetFwVersion, {}, 0, "16.0.15.1620 H Corporate"},
        GetterCase{
            "oxu_driver", GetTavikDriverVer, {}, 0, "6.1.0-emu SMP preempt mod_unload modversions"},
        GetterCase{"wireless_hw", GetWirelessHwVer, {}, 0, "Not Available"},
        GetterCase{"wireless_driver", GetWirelessDriverVer, {}, 0, "Not Available"},
        GetterCase{"vrk_version", GetVrkVer, {}, 0, "21"},
        GetterCase{"vrk_device", GetVrkDeviceId, {}, 0, "9D84"},
        GetterCase{"vrk_step", GetVrkStepData, {}, 0, "C1"},
        GetterCase{"vrk_sku", GetVrkSkuType, {}, 0, "Production PRQ Revenue"},
        GetterCase{"vrk_unlocked", GetVrkUnlockState, {}, 0, "Disabled"},
        GetterCase{"vrk_counter", GetVrkReplacementCounter, {}, 0, "0"},
        GetterCase{"vrk_replacement", GetVrkReplacementState, {}, 0, "Disabled"},
        GetterCase{"fw_type", GetFwType, {}, 0, "Pre-Production"},
        GetterCase{"fw_cap", GetFwCap, {}, 0, "0x20020145"},
        GetterCase{"brantel", GetBrantelPresentEnablement, {}, 0, "PRESENT/ENABLED"},
        GetterCase{"mervane", GetMrvPresentEnablement, {}, 0, "NOT PRESENT"},
        GetterCase{"gravo", GetGravPresentEnablement, {}, 0, "NOT PRESENT"},
        GetterCase{"fenwo", GetFenwoPresentEnablement, {}, 0, "NOT PRESENT"},
        GetterCase{"mdns", GetMdnsPresentEnablement, {}, 0, "NOT PRESENT"},
        GetterCase{"kastr", GetKastrPresentEnablement, {}, 0, "PRESENT/DISABLED"},
        GetterCase{"rtc", GetRtcMPersentEnablement, {}, 0, "NOT PRESENT"},
        GetterCase{"touch", GetIntTouchPresentEnablement, {}, 0, "NOT PRESENT"},
        GetterCase{"trudel", GetTRUPersentEnablement, {}, 0, "NOT PRESENT"},
        GetterCase{"brantel_state", GetBrantelState, {}, 0, "Disabled"},
        GetterCase{"last_reset", GetOrakLastReset, {}, 0, "Global system reset"},
        GetterCase{"bios_lock", GetBiosConfigLock, {}, 0, "Enabled"},
        GetterCase{"gbe_lock", GetGbeConfigLock, {}, 0, "Enabled"},
        GetterCase{"orak_read", GetHostReadAccessToOrak, {}, 0, "Disabled"},
        GetterCase{"orak_write", GetHostWriteAccessToOrak, {}, 0, "Disabled"},
        GetterCase{"boot_state", GetBiosBootState, {}, 0, "Post Boot"},
        GetterCase{"brik", GetBrikVersion, {}, 0, "16.0.15.1602"}));

// What changes the values.
INSTANTIATE_TEST_SUITE_P(
    Facts, VersionGetterCases,
    ::testing::Values(
        GetterCase{"bios_version", GetBiosVer, {"smbios.bios_version=X1"}, 0, "X1"},
        GetterCase{"gbe_0x5000", GetGbeVersion, {"spi.gbe_version=0x5000"}, 0, "0.5"},
        GetterCase{"gbe_0x1234", GetGbeVersion, {"spi.gbe_version=0x1234"}, 0, "0.1"},
        GetterCase{"gbe_0xF000", GetGbeVersion, {"spi.gbe_version=0xF000"}, 0, "1.5"},
        GetterCase{"gbe_zero", GetGbeVersion, {"spi.gbe_version=0"}, 0, "Unknown"},
        GetterCase{"gbe_no_valid_bank", GetGbeVersion, {"spi.gbe=none"}, 0, "Unknown"},
        GetterCase{
            "gbe_bank1", GetGbeVersion, {"spi.gbe=bank1", "spi.gbe_version=0x2000"}, 0, "0.2"},
        GetterCase{"step_a0", GetVrkStepData, {"engine.vrk.revision=0x00"}, 0, "A0"},
        GetterCase{"step_d15", GetVrkStepData, {"engine.vrk.revision=0x3F"}, 0, "D15"},
        GetterCase{"vrk_version_hex", GetVrkVer, {"engine.vrk.revision=0x3F"}, 0, "3F"},
        GetterCase{"sku_none", GetVrkSkuType, {"engine.vrk.sku=0x10"}, 0, "Not Available"},
        GetterCase{"sku_es", GetVrkSkuType, {"engine.vrk.sku=0x1"}, 0, "Pre-Production ES"},
        GetterCase{"sku_qs", GetVrkSkuType, {"engine.vrk.sku=0x2"}, 0, "Production QS"},
        GetterCase{"unlocked", GetVrkUnlockState, {"engine.vrk.sku=0x13"}, 0, "Enabled"},
        GetterCase{
            "counter_7f", GetVrkReplacementCounter, {"engine.vrk.replacement=0xFF"}, 0, "7F"},
        GetterCase{"counter_5", GetVrkReplacementCounter, {"engine.vrk.replacement=0x85"}, 0, "5"},
        GetterCase{
            "replaced", GetVrkReplacementState, {"engine.vrk.replacement=0x80"}, 0, "Enabled"},
        GetterCase{"production", GetFwType, {"engine.rule.platform_type=0x481"}, 0, "Production"},
        GetterCase{"cap_word", GetFwCap, {"engine.rule.feature_cap=0x2002014D"}, 0, "0x2002014D"},
        GetterCase{"brantel_disabled",
                   GetBrantelPresentEnablement,
                   {"engine.rule.feature_enable=0x10"},
                   0,
                   "PRESENT/DISABLED"},
        // Bit 0 set, bit 2 clear: no remote-management SKU.
        GetterCase{"brantel_absent",
                   GetBrantelPresentEnablement,
                   {"engine.rule.feature_cap=0x20020141"},
                   0,
                   "NOT PRESENT"},
        GetterCase{"mervane_present",
                   GetMrvPresentEnablement,
                   {"engine.rule.feature_cap=0x6"},
                   0,
                   "PRESENT/ENABLED"},
        GetterCase{"mervane_7",
                   GetMrvPresentEnablement,
                   {"engine.rule.feature_cap=0x7"},
                   0,
                   "NOT PRESENT"},
        GetterCase{"gravo_enabled",
                   GetGravPresentEnablement,
                   {"engine.rule.feature_cap=0x1145", "engine.rule.feature_enable=0x1014"},
                   0,
                   "PRESENT/ENABLED"},
        GetterCase{"fenwo_disabled",
                   GetFenwoPresentEnablement,
                   {"engine.rule.feature_cap=0x100145"},
                   0,
                   "PRESENT/DISABLED"},
        GetterCase{"mdns_enabled",
                   GetMdnsPresentEnablement,
                   {"engine.rule.feature_cap=0x40000145", "engine.rule.feature_enable=0x40000014"},
                   0,
                   "PRESENT/ENABLED"},
        GetterCase{"kastr_enabled",
                   GetKastrPresentEnablement,
                   {"engine.rule.feature_enable=0x20000014"},
                   0,
                   "PRESENT/ENABLED"},
        GetterCase{"rtc_enabled",
                   GetRtcMPersentEnablement,
                   {"engine.rule.feature_cap=0x8145", "engine.rule.feature_enable=0x8014"},
                   0,
                   "PRESENT/ENABLED"},
        GetterCase{"touch_enabled",
                   GetIntTouchPresentEnablement,
                   {"engine.rule.feature_cap=0x155"},
                   0,
                   "PRESENT/ENABLED"},
        GetterCase{"trudel_disabled",
                   GetTRUPersentEnablement,
                   {"engine.rule.feature_cap=0x2000145"},
                   0,
                   "PRESENT/DISABLED"},
        GetterCase{
            "brantel_state_on", GetBrantelState, {"engine.rule.feature_enable=0x5"}, 0, "Enabled"},
        GetterCase{"brantel_state_bit0",
                   GetBrantelState,
                   {"engine.rule.feature_enable=0x1"},
                   0,
                   "Disabled"},
        GetterCase{
            "firmware_reset", GetOrakLastReset, {"engine.reset_reason=1"}, 0, "Firmware reset"},
        GetterCase{"other_reset", GetOrakLastReset, {"engine.reset_reason=3"}, 0, "Unknown"},
        GetterCase{"bios_unlocked", GetBiosConfigLock, {"spi.flockdn=0"}, 0, "Disabled"},
        GetterCase{"gbe_unlocked", GetGbeConfigLock, {"spi.flockdn=0"}, 0, "Disabled"},
        GetterCase{"pre_boot", GetBiosBootState, {"engine.post_boot=0"}, 0, "Pre Boot"},
        GetterCase{
            "brik_tool", GetBrikVersion, {"engine.fw.tool_version=1.2.3.45"}, 0, "1.2.3.0045"}));

// The errors the getters return: the engine's, the flash code's and the
// reply checks.
INSTANTIATE_TEST_SUITE_P(
    Errors, VersionGetterCases,
    ::testing::Values(
        // No structure of type 131 in the tables.
        GetterCase{"no_orakbx", GetOrakBxVer, {"smbios.orakbx_version="}, 7, ""},
        GetterCase{"marvek_not_here", GetMarvekVer, {}, 4, ""},
        // The descriptor could not be read at the scan: no flash is known,
        // so every read lies beyond its end.
        GetterCase{"orak_read_locked", GetHostReadAccessToOrak, {"spi.descriptor=locked"}, 170, ""},
        GetterCase{"descriptor_locked", GetDescVersion, {"spi.descriptor=locked"}, 170, ""},
        GetterCase{"gbe_locked", GetGbeVersion, {"spi.descriptor=locked"}, 170, ""}));

// The descriptor version: bits 21-30 and 14-20 of the word at 0x20.
TEST_F(GettersTest, DescriptorVersionFields) {
  Prepare();
  std::shared_ptr<emu::SpiControllerModel> spi = emu::SpiController(platform());
  ASSERT_NE(spi, nullptr);
  struct Case {
    u32 word;
    const char* value;
  };
  const Case cases[] = {
      {(3u << 21) | (5u << 14), "3.5"},
      {0xFFFFFFFFu, "1023.127"},
      {(1u << 31) | (1u << 13), "0.0"},  // neither field's bits
  };
  for (const Case& c : cases) {
    for (u32 i = 0; i < 4; ++i)
      spi->SetFlashByte(0x20 + i, static_cast<uint8_t>(c.word >> (8 * i)));
    const Value v = Get(GetDescVersion);
    EXPECT_EQ(v.status, 0u);
    EXPECT_EQ(v.text, c.value) << std::hex << c.word;
  }
}

// Every getter of these rows refuses a missing buffer.
TEST_F(GettersTest, VersionGettersRefuseAMissingBuffer) {
  Prepare();
  const FeatureGetter getters[] = {
      GetBrikVersion,
      GetBiosVer,
      GetOrakBxVer,
      GetGbeVersion,
      GetDescVersion,
      GetVendorInfo,
      GetFwVersion,
      GetMarvekVer,
      GetTavikDriverVer,
      GetWirelessHwVer,
      GetWirelessDriverVer,
      GetVrkVer,
      GetVrkDeviceId,
      GetVrkStepData,
      GetVrkSkuType,
      GetVrkReplacementCounter,
      GetVrkReplacementState,
      GetVrkUnlockState,
      GetFwType,
      GetFwCap,
      GetBrantelPresentEnablement,
      GetMrvPresentEnablement,
      GetGravPresentEnablement,
      GetFenwoPresentEnablement,
      GetMdnsPresentEnablement,
      GetKastrPresentEnablement,
      GetRtcMPersentEnablement,
      GetIntTouchPresentEnablement,
      GetTRUPersentEnablement,
      GetBrantelState,
      GetOrakLastReset,
      GetBiosConfigLock,
      GetGbeConfigLock,
      GetHostReadAccessToOrak,
      GetHostWriteAccessToOrak,
      GetBiosBootState,
  };
  for (size_t i = 0; i < sizeof(getters) / sizeof(getters[0]); ++i) {
    EXPECT_EQ(getters[i](nullptr), 3u) << "getter " << i;
  }
  EXPECT_EQ(GetIntVersion(nullptr), 3u);
  EXPECT_EQ(Device()->OpenConnections(), 0u);
}

// Before the platform information is read, the capability and enablement
// rows have no data: 3, and nothing is sent.
TEST_F(GettersTest, CapabilityRowsNeedThePlatformInformation) {
  GettersTest::Options options;
  options.prepare = false;
  Start({}, options);
  const size_t requests = platform().trace.Count("engine.request");
  for (FeatureGetter getter :
       {GetFwCap, GetBrantelPresentEnablement, GetMrvPresentEnablement, GetGravPresentEnablement,
        GetKastrPresentEnablement, GetIntTouchPresentEnablement, GetBrantelState, GetFwType}) {
    EXPECT_EQ(Get(getter).status, 3u);
  }
  EXPECT_EQ(platform().trace.Count("engine.request"), requests);
}

// The internal build version: the u32 at reply byte 4, the out value
// cleared first; the engine-management result and the reply length decide.
TEST_F(GettersTest, InternalBuildVersion) {
  Prepare();
  u32 version = 0;
  EXPECT_EQ(GetIntVersion(&version), 0u);
  EXPECT_EQ(version, 1620u);

  auto mgmt = Script(emu::engine_guids::kEngineMgmt);
  struct Case {
    const char* reply;  // empty: silence
    u32 status;
    u32 version;
  };
  const Case cases[] = {
      {"f0 93 00 00 01 02 03 04", 0, 0x04030201},
      {"f0 93 00 00 01 02 03 04 05 06 07 08", 0, 0x04030201},  // longer: fine
      {"f0 93 00 00 01 02 03", 240, 0},                        // one byte short
      {"f0 93 00", 240, 0},                                    // not even the header
      {"", 25, 0},                                             // no reply in 10 s
  };
  for (const Case& c : cases) {
    if (c.reply[0] == '\0') {
      mgmt->ThenSilence();
    } else {
      mgmt->Then(Hex(c.reply));
    }
    version = 0xFFFFFFFF;
    EXPECT_EQ(GetIntVersion(&version), c.status) << c.reply;
    EXPECT_EQ(version, c.version) << c.reply;
    EXPECT_EQ(emu::HexBytes(mgmt->requests.back()), "f0 13 00 00");
  }
  EXPECT_EQ(Device()->OpenConnections(), 0u);
}

// A result byte is mapped with the engine-management family before the
// length is looked at: 0x81 is 326, a result the map lacks is 3.
TEST_F(GettersTest, EngineResultsAreMapped) {
  Prepare();
  auto mgmt = Script(emu::engine_guids::kEngineMgmt);
  mgmt->Then(Hex("ff 9f 00 81"));
  EXPECT_EQ(Get(GetOrakLastReset).status, 326u);
  mgmt->Then(Hex("ff 9f 00 8d"));
  EXPECT_EQ(Get(GetOrakLastReset).status, 3u);
  mgmt->Then(Hex("ff 9f 00 00 02 00 00"));  // 7 bytes: too short
  EXPECT_EQ(Get(GetOrakLastReset).status, 240u);
  mgmt->Then(Hex("ff 9f 00 00 01 00 00 00"));
  EXPECT_EQ(Get(GetOrakLastReset).text, "Firmware reset");
  EXPECT_EQ(emu::HexBytes(mgmt->requests.back()), "ff 1f 00 00");
}

// The engine not answering: every engine getter fails with the time-out,
// and the cached chipset information, once read, still answers.
TEST_F(GettersTest, SilentEngineManagementClient) {
  Prepare();
  EXPECT_EQ(Get(GetVrkVer).text, "21");
  auto mgmt = Script(emu::engine_guids::kEngineMgmt);
  for (int i = 0; i < 3; ++i) mgmt->ThenSilence();
  EXPECT_EQ(Get(GetBrikVersion).status, 25u);
  EXPECT_EQ(Get(GetBiosBootState).status, 25u);
  EXPECT_EQ(Get(GetOrakLastReset).status, 25u);
  EXPECT_EQ(Get(GetVrkStepData).text, "C1");
  EXPECT_EQ(mgmt->requests.size(), 3u);
}

}  // namespace
