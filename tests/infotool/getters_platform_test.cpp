// The SPI flash id, engine slot, self-test, C-link, language, remote-
// management, wireless, touch and EC-access getters: their values on the
// reference platform, the platform facts that change them, their errors,
// and replies read only as far as they were received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/engine/engine_clients.h"
#include "emulator/engine/touch_client.h"
#include "engine/platform_info.h"
#include "engine/tavik_transport.h"
#include "infotool/getters_platform.h"
#include "tests/infotool/getters_fixture.h"

namespace {

class PlatformGetterCases : public GetterCaseTest {};

TEST_P(PlatformGetterCases, Value) { CheckValue(); }

INSTANTIATE_TEST_SUITE_P(
    Reference, PlatformGetterCases,
    ::testing::Values(
        GetterCase{"flash_id1", GetSpiFlashId1, {}, 0, "A54017"},
        GetterCase{"flash_id2", GetSpiFlashId2, {}, 0, "B26017"},
        GetterCase{"ec_read", GetHostReadAccessToEc, {}, 0, "Enabled"},
        GetterCase{"ec_write", GetHostWriteAccessToEc, {}, 0, "Disabled"},
        GetterCase{"slot1", GetSlot1SysIndIDFeature, {}, 0, "0x4B454C56"},
        GetterCase{"slot2", GetSlot2SysIndIDFeature, {}, 0, "0x53594E54"},
        GetterCase{"slot3", GetSlot3SysIndIDFeature, {}, 0, "0x00000000"},
        GetterCase{"autotest", GetAutobistFeature, {}, 0, "Enabled"},
        GetterCase{"clink", GetClinkAllowedStateFeature, {}, 0, "Enabled"},
        GetterCase{"language", GetLoclIdFeature, {}, 0, "English"},
        GetterCase{"link", GetBrantelLinkStatus, {}, 0, "Link Up"},
        GetterCase{"config_state", GetBrantelConfigState, {}, 0, "Completed"},
        GetterCase{"ipv4", GetBrantelIpv4Addr, {}, 0, "192.168.10.20"},
        GetterCase{"wireless_ipv4", GetBrantelWirelessIpv4Addr, {}, 0, "192.168.10.21"},
        GetterCase{"mac", GetBrantelMacAddress, {}, 0, "a4-5e-60-c1-22-01"},
        GetterCase{"wireless_mac", GetBrantelWirelessMacAddr, {}, 0, "a4-5e-60-c1-22-02"},
        GetterCase{"ipv6",
                   GetBrantelIpv6Addr,
                   {},
                   0,
                   "fe80::a65e:60ff:fec1:2201    2001:db8:10:20::1a2b    2001:db8:10:20::1a2c    "},
        GetterCase{
            "wireless_ipv6", GetBrantelWirelessIpv6Addr, {}, 0, "fe80::a65e:60ff:fec1:2202    "},
        GetterCase{"ipv6_enable", GetBrantelIpv6Enable, {}, 0, "Enabled"},
        GetterCase{"wireless_ipv6_enable", GetBrantelWirelessIpv6Enable, {}, 0, "Enabled"},
        GetterCase{"uuid", GetBrantelSystemUuid, {}, 0, "8d3f2a10-6b7c-4e21-9a55-0c1d2e3f4a5b"},
        GetterCase{"provisioning_mode", GetBrantelProvisioningMode, {}, 0, "PKI"},
        GetterCase{"ucode_mismatch", GetWlanUcodeMismatch, {}, 0, "No"},
        GetterCase{"ucode_id", GetWlanUcodeFw, {}, 0, "0x5A43"},
        GetterCase{"ucode_name", GetWlanUcodeFwName, {}, 0, "Kelvo(R) Airlink AX 1460"},
        GetterCase{"wlan_name", GetWlanHwName, {}, 0, "Kelvo(R) Airlink AX 1460"},
        GetterCase{"wlan_id", GetWlanHwId, {}, 0, "0x5A43"},
        GetterCase{"touch_vendor", GetTouchVendorId, {}, 0, "0x2B7C"},
        GetterCase{"touch_device", GetTouchDevId, {}, 0, "0xC41"},
        GetterCase{"touch_hw", GetTouchHwRev, {}, 0, "0x3"},
        GetterCase{"touch_fw", GetTouchFwRev, {}, 0, "0x1021"},
        GetterCase{"touch_frame", GetTouchFrameSize, {}, 0, "0x4000"},
        GetterCase{"touch_feedback", GetTouchFeedbackSize, {}, 0, "0x200"},
        GetterCase{"touch_sensor", GetTouchSensorMode, {}, 0, "HID"},
        GetterCase{"touch_points", GetTouchMaxNumPoint, {}, 0, "10"},
        GetterCase{"touch_frequency", GetTouchSpiFreq, {}, 0, "30  Mhz"},
        GetterCase{"touch_io", GetTouchSpiIoMode, {}, 0, "Quad"}));

INSTANTIATE_TEST_SUITE_P(
    Facts, PlatformGetterCases,
    ::testing::Values(
        GetterCase{"one_part", GetSpiFlashId2, {"spi.parts=1"}, 0, "Not Available"},
        GetterCase{"no_descriptor_id1", GetSpiFlashId1, {"spi.descriptor=invalid"}, 0, "Unknown"},
        GetterCase{
            "no_descriptor_id2", GetSpiFlashId2, {"spi.descriptor=invalid"}, 0, "Not Available"},
        // An EC check that cannot be made is shown as unknown.
        GetterCase{
            "ec_read_unknown", GetHostReadAccessToEc, {"spi.descriptor=locked"}, 0, "Unknown"},
        GetterCase{
            "ec_write_unknown", GetHostWriteAccessToEc, {"spi.descriptor=locked"}, 0, "Unknown"},
        GetterCase{"autotest_off", GetAutobistFeature, {"engine.autotest=0"}, 0, "Disabled"},
        GetterCase{
            "autotest_invalid", GetAutobistFeature, {"engine.autotest_state=2"}, 0, "Unknown"},
        GetterCase{"clink_off", GetClinkAllowedStateFeature, {"engine.clink=0"}, 0, "Disabled"},
        GetterCase{"clink_other", GetClinkAllowedStateFeature, {"engine.clink=5"}, 0, "Unknown"},
        GetterCase{
            "german", GetLoclIdFeature, {"engine.ipu=WCOD=0x5A43/0x5A43;LOCL=3/3"}, 0, "German"},
        GetterCase{
            "first_locl_counts", GetLoclIdFeature, {"engine.ipu=LOCL=7/7;LOCL=3/3"}, 0, "Italian"},
        GetterCase{"unknown_language",
                   GetLoclIdFeature,
                   {"engine.ipu=LOCL=0x99/0x99"},
                   0,
                   "Unknown (0x99)"},
        GetterCase{"no_locl", GetLoclIdFeature, {"engine.ipu=WCOD=0x5A43/0x5A43"}, 0, "Unknown"},
        GetterCase{"link_down", GetBrantelLinkStatus, {"engine.mgmtapp.link=0"}, 0, "Link Down"},
        GetterCase{"not_started",
                   GetBrantelConfigState,
                   {"engine.mgmtapp.provisioning_state=0"},
                   0,
                   "Not Started"},
        GetterCase{"in_process",
                   GetBrantelConfigState,
                   {"engine.mgmtapp.provisioning_state=1"},
                   0,
                   "In Process"},
        GetterCase{"state_other",
                   GetBrantelConfigState,
                   {"engine.mgmtapp.provisioning_state=9"},
                   0,
                   "Unknown"},
        GetterCase{"ipv4_192_168_0_1",
                   GetBrantelIpv4Addr,
                   {"engine.mgmtapp.wired_ipv4=192.168.0.1"},
                   0,
                   "192.168.0.1"},
        GetterCase{"ipv4_high_bytes",
                   GetBrantelWirelessIpv4Addr,
                   {"engine.mgmtapp.wireless_ipv4=255.254.0.10"},
                   0,
                   "255.254.0.10"},
        GetterCase{"mac_bytes",
                   GetBrantelMacAddress,
                   {"engine.mgmtapp.wired_mac=00:0a:ff:10:9b:c0"},
                   0,
                   "00-0a-ff-10-9b-c0"},
        GetterCase{"uuid_other",
                   GetBrantelSystemUuid,
                   {"engine.mgmtapp.uuid=00000001-0002-0003-0405-060708090a0b"},
                   0,
                   "00000001-0002-0003-0405-060708090a0b"},
        GetterCase{"mode_none",
                   GetBrantelProvisioningMode,
                   {"engine.mgmtapp.provisioning_mode=0"},
                   0,
                   "None"},
        GetterCase{"mode_other",
                   GetBrantelProvisioningMode,
                   {"engine.mgmtapp.provisioning_mode=1"},
                   0,
                   "Unknown"},
        GetterCase{"two_addresses",
                   GetBrantelIpv6Addr,
                   {"engine.mgmtapp.wired_ipv6=fe80::1,2001:db8::5"},
                   0,
                   "fe80::1    2001:db8::5    "},
        // No address: an empty value, and IPv6 still enabled.
        GetterCase{"no_wireless_address",
                   GetBrantelWirelessIpv6Addr,
                   {"engine.mgmtapp.wireless_ipv6="},
                   0,
                   ""},
        GetterCase{"no_wireless_address_enabled",
                   GetBrantelWirelessIpv6Enable,
                   {"engine.mgmtapp.wireless_ipv6="},
                   0,
                   "Enabled"},
        GetterCase{"ipv6_disabled",
                   GetBrantelIpv6Enable,
                   {"engine.mgmtapp.wired_ipv6=disabled"},
                   0,
                   "Disabled"},
        GetterCase{"ucode_mismatch_yes",
                   GetWlanUcodeMismatch,
                   {"engine.ipu=WCOD=0x5A43/0x5A44"},
                   0,
                   "Yes"},
        GetterCase{"ucode_low_bits",
                   GetWlanUcodeFwName,
                   {"engine.ipu=WCOD=0x15A11/0x15A11"},
                   0,
                   "Kelvo(R) Airlink AC 1120"},
        GetterCase{"ucode_listed_none", GetWlanUcodeFw, {"engine.ipu=LOCL=1/1"}, 0, "0x0000"},
        GetterCase{
            "ucode_listed_none_mismatch", GetWlanUcodeMismatch, {"engine.ipu=LOCL=1/1"}, 0, "No"},
        GetterCase{"no_card_name",
                   GetWlanHwName,
                   {"engine.wlan_card=none"},
                   0,
                   "No Kelvo WLAN card installed"},
        GetterCase{"no_card_id",
                   GetWlanHwId,
                   {"engine.wlan_card=none"},
                   0,
                   "No Kelvo WLAN card installed"},
        GetterCase{"unmanaged_card_name",
                   GetWlanHwName,
                   {"engine.wlan_card=0x5A10"},
                   0,
                   "Found an Kelvo non-Velmo Wireless device\n"},
        GetterCase{"unmanaged_card_id",
                   GetWlanHwId,
                   {"engine.wlan_card=0x5A10"},
                   0,
                   "No Kelvo WLAN card installed"},
        GetterCase{"touch_raw", GetTouchSensorMode, {"touch.sensor_mode=1"}, 0, "Raw Data"},
        GetterCase{"touch_mode_other", GetTouchSensorMode, {"touch.sensor_mode=7"}, 0, "0x7"},
        GetterCase{"touch_17", GetTouchSpiFreq, {"touch.spi_frequency=1"}, 0, "17  Mhz"},
        GetterCase{"touch_frequency_other", GetTouchSpiFreq, {"touch.spi_frequency=9"}, 0, "0x9"},
        GetterCase{"touch_single", GetTouchSpiIoMode, {"touch.spi_io_mode=0"}, 0, "Single"},
        GetterCase{"touch_dual", GetTouchSpiIoMode, {"touch.spi_io_mode=1"}, 0, "Dual"},
        GetterCase{"touch_io_other", GetTouchSpiIoMode, {"touch.spi_io_mode=5"}, 0, "0x5"},
        GetterCase{"touch_points_max", GetTouchMaxNumPoint, {"touch.max_points=255"}, 0, "255"},
        // Status 10 still carries the controller's facts; 6 has no sensor;
        // any other status is no answer.
        GetterCase{"touch_partial", GetTouchVendorId, {"touch.status=10"}, 0, "0x2B7C"},
        GetterCase{"touch_no_sensor", GetTouchFrameSize, {"touch.status=6"}, 0, "Sensor Not Found"},
        GetterCase{"touch_bad_status", GetTouchFwRev, {"touch.status=3"}, 0, "Not Available"},
        GetterCase{"touch_silent", GetTouchDevId, {"touch.fault=silent"}, 0, "Not Available"},
        GetterCase{
            "touch_short_reply", GetTouchHwRev, {"touch.fault=undersized=1"}, 0, "Not Available"}));

// What the getters return when the engine says no or a reply falls short.
INSTANTIATE_TEST_SUITE_P(Errors, PlatformGetterCases,
                         ::testing::Values(GetterCase{"ipv6_disabled_addresses",
                                                      GetBrantelIpv6Addr,
                                                      {"engine.mgmtapp.wired_ipv6=disabled"},
                                                      613,
                                                      ""},
                                           // One address announced, the reply cut inside its entry.
                                           GetterCase{"ipv6_entry_cut",
                                                      GetBrantelIpv6Addr,
                                                      {"engine.mgmtapp.ipv6_reply_length=200"},
                                                      240,
                                                      ""},
                                           GetterCase{"ipv6_count_cut",
                                                      GetBrantelIpv6Addr,
                                                      {"engine.mgmtapp.ipv6_reply_length=158"},
                                                      240,
                                                      ""},
                                           GetterCase{"ucode_unknown_card",
                                                      GetWlanUcodeFwName,
                                                      {"engine.ipu=WCOD=0x1111/0x1111"},
                                                      3,
                                                      ""}));

// Faults of the clients after the preparation: silence is the time-out,
// a short reply 240, an oversized one 35.
TEST_F(GettersTest, ClientFaultsAreTheGettersErrors) {
  struct Case {
    const char* guid;
    FeatureGetter getter;
    const char* fault;
    u32 status;
  };
  const Case cases[] = {
      {emu::engine_guids::kEngineMgmt, GetSlot2SysIndIDFeature, "silent", 25},
      {emu::engine_guids::kEngineMgmt, GetAutobistFeature, "undersized=1", 240},
      {emu::engine_guids::kEngineMgmt, GetClinkAllowedStateFeature, "empty-read", 33},
      {emu::engine_guids::kManagementApp, GetBrantelLinkStatus, "undersized=1", 240},
      {emu::engine_guids::kManagementApp, GetBrantelLinkStatus, "oversized=1", 35},
      {emu::engine_guids::kManagementApp, GetBrantelWirelessIpv6Addr, "silent", 25},
      {emu::engine_guids::kManagementApp, GetBrantelMacAddress, "silent", 25},
      {emu::engine_guids::kManagementApp, GetBrantelSystemUuid, "undersized=1", 240},
      {emu::engine_guids::kManagementApp, GetBrantelConfigState, "connect", 3},
  };
  for (const Case& c : cases) {
    Prepare();
    std::shared_ptr<emu::EngineClient> client = Device()->Find(emu::EngineGuid::Of(c.guid));
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(emu::ParseClientFault(c.fault, &client->faults)) << c.fault;
    EXPECT_EQ(Get(c.getter).status, c.status) << c.guid << " " << c.fault;
  }
}

// The management application's request to the wired or wireless interface:
// the engine's answer that there is none is the getters' error (614), and
// the enablement rows show "Unsupported" for it.
TEST_F(GettersTest, MissingInterfaceIsUnsupported) {
  Prepare();
  std::shared_ptr<emu::ManagementAppClient> app = emu::ManagementApp(platform());
  ASSERT_NE(app, nullptr);
  app->wireless.present = false;
  EXPECT_EQ(Get(GetBrantelWirelessIpv6Addr).status, 614u);
  EXPECT_EQ(Get(GetBrantelWirelessIpv4Addr).status, 614u);
  EXPECT_EQ(Get(GetBrantelWirelessMacAddr).status, 614u);
  const Value enable = Get(GetBrantelWirelessIpv6Enable);
  EXPECT_EQ(enable.status, 0u);
  EXPECT_EQ(enable.text, "Unsupported");
  // A silent client: the enablement row still has a value.
  app->faults.silent = true;
  EXPECT_EQ(Get(GetBrantelIpv6Enable).text, "Unsupported");
}

// The requests as the engine sees them.
TEST_F(GettersTest, ManagementRequestsOnTheWire) {
  Prepare();
  std::shared_ptr<emu::ManagementAppClient> app = emu::ManagementApp(platform());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(Get(GetBrantelLinkStatus).status, 0u);
  EXPECT_EQ(emu::HexBytes(app->requests.back()),
            "01 01 00 00 01 00 00 01 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
  EXPECT_EQ(Get(GetBrantelWirelessIpv6Addr).status, 0u);
  EXPECT_EQ(emu::HexBytes(app->requests.back()), "01 01 00 00 52 00 00 04 04 00 00 00 01 00 00 00");
  EXPECT_EQ(Get(GetBrantelIpv6Enable).status, 0u);
  EXPECT_EQ(emu::HexBytes(app->requests.back()), "01 01 00 00 52 00 00 04 04 00 00 00 00 00 00 00");
}

// An IPv6 reply is read only as far as it was received: the address text
// of an entry ends at 46 bytes even without its terminator, and a count
// that the received bytes do not carry is 240.
TEST_F(GettersTest, Ipv6RepliesAreBoundedByTheBytesReceived) {
  Prepare();
  auto app = Script(emu::engine_guids::kManagementApp);
  auto reply = [](uint32_t status, uint32_t count, size_t length) {
    emu::Bytes r(length, 0);
    r[0] = 1;
    r[1] = 1;
    emu::PutU32(r, 4, (4u << 24) | (1u << 23) | 0x52);
    emu::PutU32(r, 8, static_cast<uint32_t>(length - 12));
    emu::PutU32(r, 12, status);
    emu::PutU32(r, 156, count);
    r.resize(length);  // the fields past the length are cut off again
    return r;
  };

  // One entry of 56 bytes, all of them address characters.
  emu::Bytes full = reply(0, 1, 216);
  for (size_t i = 160; i < 216; ++i) full[i] = static_cast<uint8_t>('a' + (i - 160) % 26);
  app->Then(full);
  Value v = Get(GetBrantelIpv6Addr);
  EXPECT_EQ(v.status, 0u);
  EXPECT_EQ(v.text, std::string("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrst") + "    ");

  // Two entries, the first of them empty: its four blanks stay.
  emu::Bytes two = reply(0, 2, 272);
  memcpy(&two[216], "fe80::2", 7);
  app->Then(two);
  v = Get(GetBrantelIpv6Addr);
  EXPECT_EQ(v.status, 0u);
  EXPECT_EQ(v.text, "    fe80::2    ");

  struct Case {
    uint32_t count;
    size_t length;
    u32 status;
  };
  const Case cases[] = {
      {1, 215, 240},           // the entry lacks its last byte
      {2, 216, 240},           // a second entry announced, not sent
      {0xFFFFFFFF, 216, 240},  // a count that would overflow a 32-bit size
      {0, 159, 240},           // not even the count
      {0, 15, 240},            // not even the status
      {0, 160, 0},
  };
  for (const Case& c : cases) {
    app->Then(reply(0, c.count, c.length));
    v = Get(GetBrantelIpv6Addr);
    EXPECT_EQ(v.status, c.status) << c.count << " " << c.length;
    if (c.status == 0) {
      EXPECT_EQ(v.text, "");
    }
  }
  // The status comes before the addresses: disabled is 613, and the
  // enablement row says so.
  app->Then(reply(2500, 0, 16));
  EXPECT_EQ(Get(GetBrantelIpv6Addr).status, 613u);
  app->Then(reply(2500, 0, 16));
  EXPECT_EQ(Get(GetBrantelIpv6Enable).text, "Disabled");
  app->Then(reply(0, 0, 15));
  EXPECT_EQ(Get(GetBrantelIpv6Enable).text, "Unsupported");
}

// The link state needs a reply of more than 40 bytes; the status decides
// first.
TEST_F(GettersTest, LinkStatusReplies) {
  Prepare();
  auto app = Script(emu::engine_guids::kManagementApp);
  auto reply = [](uint32_t status, size_t length, uint8_t link) {
    emu::Bytes r(length, 0);
    emu::PutU32(r, 12, status);
    if (length > 36) r[36] = link;
    r.resize(length);
    return r;
  };
  struct Case {
    uint32_t status;
    size_t length;
    uint8_t link;
    u32 result;
    const char* value;
  };
  const Case cases[] = {
      {0, 41, 1, 0, "Link Up"}, {0, 41, 0x80, 0, "Link Up"}, {0, 41, 0, 0, "Link Down"},
      {0, 40, 1, 240, ""},      {0, 16, 0, 240, ""},         {0, 15, 0, 240, ""},
      {2501, 16, 0, 614, ""},   {7, 41, 1, 3, ""},
  };
  for (const Case& c : cases) {
    app->Then(reply(c.status, c.length, c.link));
    const Value v = Get(GetBrantelLinkStatus);
    EXPECT_EQ(v.status, c.result) << c.status << " " << c.length;
    if (c.result == 0) {
      EXPECT_EQ(v.text, c.value);
    }
  }
}

// Slot requests carry the slot number in byte 4; the u32 at reply byte 4
// needs a reply of 8 bytes.
TEST_F(GettersTest, SlotRequests) {
  Prepare();
  auto mgmt = Script(emu::engine_guids::kEngineMgmt);
  const FeatureGetter getters[] = {GetSlot1SysIndIDFeature, GetSlot2SysIndIDFeature,
                                   GetSlot3SysIndIDFeature};
  for (u32 slot = 1; slot <= 3; ++slot) {
    mgmt->Then(Hex("ff 95 00 00 78 56 34 12"));
    const Value v = Get(getters[slot - 1]);
    EXPECT_EQ(v.status, 0u);
    EXPECT_EQ(v.text, "0x12345678");
    EXPECT_EQ(emu::HexBytes(mgmt->requests.back()), "ff 15 00 00 0" + std::to_string(slot));
  }
  mgmt->Then(Hex("ff 95 00 00 78 56 34"));
  EXPECT_EQ(Get(GetSlot1SysIndIDFeature).status, 240u);
  // The self-test needs 16 bytes, C-link 8.
  mgmt->Then(Hex("07 81 00 00 00 00 00 00 01 00 00 00 01 00 00"));
  EXPECT_EQ(Get(GetAutobistFeature).status, 240u);
  mgmt->Then(Hex("00 91 00 00 01 00 00"));
  EXPECT_EQ(Get(GetClinkAllowedStateFeature).status, 240u);
  EXPECT_EQ(emu::HexBytes(mgmt->requests.back()), "00 11 00 00");
}

// The protected range registers go to the verbose channel after the first
// flash id, numbered from 0, once per run.
TEST_F(GettersTest, ProtectedRangesPrintedOnce) {
  GettersTest::Options options;
  options.verbose = true;
  Start({"spi.protected_ranges=0x00050001,0x7FFF0002,0,0x80000000,0xFFFFFFFF"}, options);
  const std::string before = Out();
  Value v = Get(GetSpiFlashId1, true);
  EXPECT_EQ(v.status, 0u);
  EXPECT_EQ(v.text, "A54017");
  EXPECT_EQ(Out().substr(before.size()),
            "Protected Range Register Base #0 0x1\n"
            "Protected Range Register Limit #0 0x5\n"
            "Protected Range Register Base #1 0x2\n"
            "Protected Range Register Limit #1 0x7FFF\n"
            "Protected Range Register Base #2 0x0\n"
            "Protected Range Register Limit #2 0x0\n"
            "Protected Range Register Base #3 0x0\n"
            "Protected Range Register Limit #3 0x0\n"
            "Protected Range Register Base #4 0x7FFF\n"
            "Protected Range Register Limit #4 0x7FFF\n");
  // A second call prints none.
  v = Get(GetSpiFlashId1);
  EXPECT_EQ(v.text, "A54017");

  // Without -VERBOSE nothing is printed.
  Prepare({"spi.protected_ranges=0x00050001"});
  EXPECT_EQ(Get(GetSpiFlashId1).text, "A54017");
}

// The touch record is asked for once: a successful query is never
// repeated, a failed one is repeated by the next touch getter. The query
// goes to the touch controller's function and the transport comes back to
// the engine's own.
TEST_F(GettersTest, TouchQueryIsCachedAfterItsFirstAnswer) {
  Prepare({"touch.fault=silent"});
  std::shared_ptr<emu::TouchClient> touch = emu::Touch(platform());
  ASSERT_NE(touch, nullptr);
  const std::string function0 = GetTavikDevicePath();

  EXPECT_EQ(Get(GetTouchVendorId).text, "Not Available");
  EXPECT_EQ(touch->requests.size(), 1u);
  EXPECT_EQ(GetTavikDevicePath(), function0);

  touch->faults = emu::EngineClientFaults{};
  const FeatureGetter getters[] = {GetTouchVendorId,   GetTouchDevId,       GetTouchHwRev,
                                   GetTouchFwRev,      GetTouchFrameSize,   GetTouchFeedbackSize,
                                   GetTouchSensorMode, GetTouchMaxNumPoint, GetTouchSpiFreq,
                                   GetTouchSpiIoMode};
  for (FeatureGetter getter : getters) {
    const Value v = Get(getter);
    EXPECT_EQ(v.status, 0u);
    EXPECT_NE(v.text, "Not Available");
  }
  EXPECT_EQ(touch->requests.size(), 2u);
  ASSERT_EQ(touch->requests.back().size(), 324u);
  EXPECT_EQ(emu::GetU32(touch->requests.back(), 0), 1u);
  for (size_t i = 4; i < 324; ++i) EXPECT_EQ(touch->requests.back()[i], 0) << i;
  EXPECT_EQ(GetTavikDevicePath(), function0);

  // The engine's own clients answer again after the switch back.
  EXPECT_EQ(Get(GetClinkAllowedStateFeature).text, "Enabled");

  // A record with no sensor is an answer too: kept, not asked again.
  Prepare({"touch.status=6"});
  touch = emu::Touch(platform());
  EXPECT_EQ(Get(GetTouchVendorId).text, "Sensor Not Found");
  EXPECT_EQ(Get(GetTouchSpiIoMode).text, "Sensor Not Found");
  EXPECT_EQ(touch->requests.size(), 1u);

  // A status that is no answer: asked again each time.
  Prepare({"touch.status=3"});
  touch = emu::Touch(platform());
  EXPECT_EQ(Get(GetTouchVendorId).text, "Not Available");
  EXPECT_EQ(Get(GetTouchVendorId).text, "Not Available");
  EXPECT_EQ(touch->requests.size(), 2u);
  TouchInfoRecord record = {};
  EXPECT_EQ(TouchRetrieveInfo(&record), 26u);
  EXPECT_EQ(TouchRetrieveInfo(nullptr), 3u);
}

// Without a node on the touch controller's function nothing is sent, not
// even to the engine's own function, and the transport is switched back.
TEST_F(GettersTest, TouchWithoutItsFunction) {
  Prepare({"engine.functions=0,1"});
  auto onFunction0 = Script(emu::engine_guids::kTouch, 0);
  EXPECT_EQ(TouchRetrieveInfoFromFw(), kErrTavikNoDriver);
  EXPECT_EQ(Get(GetTouchDevId).text, "Not Available");
  EXPECT_EQ(onFunction0->requests.size(), 0u);
  ASSERT_NE(GetTavikDevicePath(), nullptr);
  EXPECT_EQ(Get(GetClinkAllowedStateFeature).text, "Enabled");
}

// The scenarios without remote management or without a touch controller.
TEST_F(GettersTest, ScenariosWithoutAFeature) {
  GettersTest::Options options;
  options.scenario = "no-touch";
  Start({}, options);
  EXPECT_EQ(GetPlatformDependencies().word1 & kDepEnablementBit4, 0u);
  EXPECT_EQ(Get(GetTouchVendorId).text, "Not Available");
  EXPECT_EQ(emu::Touch(platform()), nullptr);

  options.scenario = "no-remote-management";
  Start({}, options);
  EXPECT_EQ(GetPlatformDependencies().word1 & (kDepBrantelMng | kDepVelmo), 0u);
  EXPECT_NE(GetPlatformDependencies().word1 & kDepEnablementBit4, 0u);
  EXPECT_EQ(emu::ManagementApp(platform())->requests.size(), 0u);

  options.scenario = "silent-touch";
  Start({}, options);
  EXPECT_EQ(Get(GetTouchSpiFreq).text, "Not Available");
}

// Every getter of these rows refuses a missing buffer, the touch getters
// too.
TEST_F(GettersTest, PlatformGettersRefuseAMissingBuffer) {
  Prepare();
  const FeatureGetter getters[] = {
      GetSpiFlashId1,
      GetSpiFlashId2,
      GetHostReadAccessToEc,
      GetHostWriteAccessToEc,
      GetSlot1SysIndIDFeature,
      GetSlot2SysIndIDFeature,
      GetSlot3SysIndIDFeature,
      GetAutobistFeature,
      GetClinkAllowedStateFeature,
      GetLoclIdFeature,
      GetBrantelLinkStatus,
      GetBrantelSystemUuid,
      GetBrantelMacAddress,
      GetBrantelIpv4Addr,
      GetBrantelWirelessMacAddr,
      GetBrantelWirelessIpv4Addr,
      GetBrantelIpv6Enable,
      GetBrantelIpv6Addr,
      GetBrantelWirelessIpv6Enable,
      GetBrantelWirelessIpv6Addr,
      GetBrantelConfigState,
      GetBrantelProvisioningMode,
      GetWlanUcodeMismatch,
      GetWlanUcodeFw,
      GetWlanUcodeFwName,
      GetWlanHwId,
      GetWlanHwName,
      GetTouchVendorId,
      GetTouchDevId,
      GetTouchHwRev,
      GetTouchFwRev,
      GetTouchFrameSize,
      GetTouchFeedbackSize,
      GetTouchSensorMode,
      GetTouchMaxNumPoint,
      GetTouchSpiFreq,
      GetTouchSpiIoMode,
  };
  for (size_t i = 0; i < sizeof(getters) / sizeof(getters[0]); ++i) {
    EXPECT_EQ(getters[i](nullptr), 3u) << "getter " << i;
  }
  EXPECT_EQ(Device()->OpenConnections(), 0u);
}

}  // namespace
