// The emulated configuration-file client's other requests (storage and
// replay protection, anti-rollback SVNs, fuse-state dump) and its settings,
// through the engine queries that use them.
#include "tests/engine/nvar_fixture.h"

namespace nvar_test {
namespace {

class McaModel : public NvarTest {};

TEST_F(McaModel, StorageAndReplayProtectionState) {
  u32 kind = 0;
  ASSERT_EQ(GetStorageDevice(&kind), 0u);
  EXPECT_EQ(kind, 2u);  // SPI
  // UFS, supported and bound, bind counter 5, at most 3 rebinds.
  Rebuild({"mca.storage=0x0CAD"});
  ASSERT_EQ(GetStorageDevice(&kind), 0u);
  EXPECT_EQ(kind, 1u);
  u8 state[8] = {};
  ASSERT_EQ(RetrieveDeviceProvisioningState(state), 0u);
  EXPECT_EQ(state[4], 0xAD);
  EXPECT_EQ(state[5], 0x0C);
  EXPECT_EQ(((state[4] | state[5] << 8) >> 5) & 0x1F, 5);
  EXPECT_EQ((state[5] >> 2) & 0x0F, 3);
}

TEST_F(McaModel, AntiRollbackEntriesAndStatus) {
  u8 entry[4] = {};
  ASSERT_EQ(RetrieveArbSvnInfo(entry, 3), 0u);
  EXPECT_EQ(entry[0], 3);
  EXPECT_EQ(entry[2], 2);
  EXPECT_EQ(entry[3], 1);
  Rebuild({"mca.arb_svn=2=9,4;3=7,6"});
  // Only the first entry is looked at.
  EXPECT_EQ(RetrieveArbSvnInfo(entry, 3), 3u);
  ASSERT_EQ(RetrieveArbSvnInfo(entry, 2), 0u);
  EXPECT_EQ(entry[2], 9);
  EXPECT_EQ(entry[3], 4);
  EXPECT_EQ(mca().arbSvn.size(), 2u);
  Rebuild({"mca.arb_svn_status=32"});
  EXPECT_EQ(RetrieveArbSvnInfo(entry, 3), 616u);
  EXPECT_EQ(ArbSvnCommit(), 0u);
}

TEST_F(McaModel, FileSettings) {
  Rebuild({"mca.files=/home/mca/eom=01;/home/policy/Bist/auto_config=missing;/x/y=text:ab",
           "mca.fpf_files=/fpf/kelvo/LayoutId=7F", "mca.policy=9=0;0x2B=0x11223344",
           "mca.unwritten=/fpf/kelvo/Enf0;/fpf/kelvo/Enf1", "mca.fuse_dump=00FF"});
  EXPECT_EQ(mca().files[0]["/home/mca/eom"], emu::Bytes({1}));
  EXPECT_EQ(mca().files[0].count("/home/policy/Bist/auto_config"), 0u);
  EXPECT_EQ(mca().files[0]["/x/y"], emu::Bytes({'a', 'b'}));
  EXPECT_EQ(mca().files[2]["/fpf/kelvo/LayoutId"], emu::Bytes({0x7F}));
  EXPECT_EQ(mca().files[1]["/fpf/kelvo/LayoutId"], emu::Bytes({0x05}));  // the UEP copy stays
  EXPECT_EQ(mca().PolicyRecord(9), 0u);
  EXPECT_EQ(mca().PolicyRecord(43), 0x11223344u);
  EXPECT_EQ(mca().unwrittenFuses.size(), 2u);
  ASSERT_EQ(mca().fuseDump.size(), 256u);
  EXPECT_EQ(mca().fuseDump[1], 0xFF);
  EXPECT_EQ(mca().fuseDump[35], 0x00);
  // The reference dump has only the fuses that are expected to be set.
  Rebuild({});
  emu::Bytes clean = mca().fuseDump;
  for (size_t i = 112; i < 116; ++i) clean[i] = 0;
  clean[35] &= 0xF0;
  EXPECT_EQ(clean, emu::Bytes(256, 0));
}

TEST_F(McaModel, UnknownRequestsAndFaultModes) {
  std::string error;
  emu::ScenarioSettings settings;
  EXPECT_FALSE(settings.Set("mca.nosuchkey", "1", &error));
  // A fault mode the model does not have is refused when it is set.
  EXPECT_FALSE(settings.Set("mca.fault", "nonsense", &error));
  EXPECT_NE(error.find("mca.fault takes none, missing-file"), std::string::npos) << error;
  Rebuild({});
  TavikHandle handle;
  ASSERT_EQ(TavikGetMCAClient(&handle), 0u);
  const u8 request[4] = {0x0A, 0x55, 0, 0};
  u8 reply[16] = {};
  u64 length = sizeof(reply);
  ASSERT_EQ(TavikCmd(&handle, request, sizeof(request), reply, &length, 5000), 0u);
  TavikUninitialize(&handle);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(reply[1], 0xD5);
  EXPECT_EQ(FwStatusToErrorCode(reply[3], kMcaStatusFamily), 3u);
}

}  // namespace
}  // namespace nvar_test
