// The security getters on the emulated platform: their values on the
// reference platform, the platform facts that change them, their errors, and
// the fuse-state dump with the file it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "emulator/engine/engine_pci.h"
#include "emulator/engine/key_clients.h"
#include "emulator/engine/mca_client.h"
#include "emulator/platform/spi_controller.h"
#include "infotool/getters_security.h"
#include "tests/infotool/security_fixture.h"

namespace {

struct NamedGetter {
  const char* name;
  FeatureGetter getter;
};
#define GETTER(g) \
  NamedGetter { #g, g }

const NamedGetter kAllGetters[] = {
    GETTER(GetPrevoGid),
    GETTER(GetReKeyNeeded),
    GETTER(GetKeyboxProv),
    GETTER(GetRpStorageDeviceType),
    GETTER(GetRpSupport),
    GETTER(GetRpBindingCounter),
    GETTER(GetRpBindStatus),
    GETTER(GetRpRebindingAllowed),
    GETTER(GetRpMaxRebinds),
    GETTER(GetRbeMinArbSvn),
    GETTER(GetRbeExeArbSvn),
    GETTER(GetTcbSvn),
    GETTER(GetHwBindingEnabled),
    GETTER(GetSmlink0bMctpAddres),
    GETTER(GetIomValidBit),
    GETTER(GetIomDoneBit),
    GETTER(GetMgValidBit),
    GETTER(GetMgDoneBit),
    GETTER(GetZunValidBit),
    GETTER(GetZunDoneBit),
    GETTER(DisplayFpfCurrentState),
    GETTER(GetFpfEnfHw),
    GETTER(GetFpfEnfUep),
    GETTER(GetFpfEnfFw),
    GETTER(GetFusesDump),
};

class SecurityGettersTest : public SecurityTest {};

TEST_F(SecurityGettersTest, ReferencePlatformValues) {
  struct Case {
    NamedGetter getter;
    const char* value;
  };
  const Case cases[] = {
      {GETTER(GetPrevoGid), "0xB3C"},
      {GETTER(GetReKeyNeeded), "False"},
      {GETTER(GetKeyboxProv), "Provisioned"},
      {GETTER(GetRpStorageDeviceType), "SPI"},
      {GETTER(GetRpSupport), "Supported"},
      {GETTER(GetRpBindingCounter), "0"},
      {GETTER(GetRpBindStatus), "Pre-bind"},
      {GETTER(GetRpRebindingAllowed), "Unsupported"},
      {GETTER(GetRpMaxRebinds), "0"},
      {GETTER(GetRbeMinArbSvn), "1"},
      {GETTER(GetRbeExeArbSvn), "2"},
      {GETTER(GetTcbSvn), "3"},
      {GETTER(GetHwBindingEnabled), "Disabled"},
      {GETTER(GetSmlink0bMctpAddres), "0x21"},
      {GETTER(GetIomValidBit), "Yes"},
      {GETTER(GetIomDoneBit), "Yes"},
      {GETTER(GetMgValidBit), "Yes"},
      {GETTER(GetMgDoneBit), "Yes"},
      {GETTER(GetZunValidBit), "Yes"},
      {GETTER(GetZunDoneBit), "Yes"},
      {GETTER(DisplayFpfCurrentState), "*In Use"},
      {GETTER(GetFpfEnfHw), "0x01"},
      {GETTER(GetFpfEnfUep), "0x01"},
      {GETTER(GetFpfEnfFw), "0x01"},
      {GETTER(GetFusesDump), "Clean - No blown fuses"},
  };
  Prepare();
  for (const Case& c : cases) {
    Value v = Get(c.getter.getter);
    EXPECT_EQ(v.status, 0u) << c.getter.name;
    EXPECT_EQ(v.text, c.value) << c.getter.name;
  }
  // Only the expected fuses are blown: no dump file.
  for (const auto& entry : std::filesystem::directory_iterator(Path("")))
    EXPECT_EQ(entry.path().filename().string().rfind("FpfState_", 0), std::string::npos);
}

TEST_F(SecurityGettersTest, PlatformFactsChangeTheValues) {
  struct Case {
    std::vector<std::string> settings;
    NamedGetter getter;
    const char* value;
  };
  // Storage words: kind in bits 0-1, supported 2, bound 3, rebind 4, bind
  // counter 5-9, maximum rebinds 10-13.
  const Case cases[] = {
      {{"keyprov.group_id=0xCAFE1234"}, GETTER(GetPrevoGid), "0xCAFE1234"},
      {{"keyprov.group_rekey=1"}, GETTER(GetReKeyNeeded), "True"},
      {{"keyprov.rekey=1"}, GETTER(GetReKeyNeeded), "True"},
      {{"keybox.provisioned=0"}, GETTER(GetKeyboxProv), "Not Provisioned"},
      {{"mca.storage=0x00"}, GETTER(GetRpStorageDeviceType), "EMMC"},
      {{"mca.storage=0x01"}, GETTER(GetRpStorageDeviceType), "UFS"},
      {{"mca.storage=0x03"}, GETTER(GetRpStorageDeviceType), "No Device"},
      {{"mca.storage=0x3FFE"}, GETTER(GetRpSupport), "Supported"},
      {{"mca.storage=0x3FFE"}, GETTER(GetRpBindingCounter), "31"},
      {{"mca.storage=0x3FFE"}, GETTER(GetRpBindStatus), "Post-bind"},
      {{"mca.storage=0x3FFE"}, GETTER(GetRpRebindingAllowed), "Supported"},
      {{"mca.storage=0x3FFE"}, GETTER(GetRpMaxRebinds), "15"},
      {{"mca.storage=0x0CA2"}, GETTER(GetRpSupport), "Unsupported"},
      {{"mca.storage=0x0CA2"}, GETTER(GetRpBindingCounter), "5"},
      {{"mca.storage=0x0CA2"}, GETTER(GetRpMaxRebinds), "3"},
      {{"mca.arb_svn=3=9,7"}, GETTER(GetRbeMinArbSvn), "7"},
      {{"mca.arb_svn=3=9,7"}, GETTER(GetRbeExeArbSvn), "9"},
      {{"mca.arb_svn_status=32"}, GETTER(GetRbeMinArbSvn), "Disabled"},
      {{"mca.arb_svn_status=32"}, GETTER(GetRbeExeArbSvn), "Disabled"},
      {{"engine.modules=RBEP=16.0.15.1620/0/1;FTPR=16.0.15.1620/0/12"}, GETTER(GetTcbSvn), "12"},
      {{"engine.rule.platform_type=0x411"}, GETTER(GetHwBindingEnabled), "Enabled"},
      // Valid without done on port 0xC1 (chipset revision not 0).
      {{"chipset.sideband=0xC1:0x0C=0x40000000;7:0x0C=0x80000000"}, GETTER(GetIomValidBit), "Yes"},
      {{"chipset.sideband=0xC1:0x0C=0x40000000;7:0x0C=0x80000000"}, GETTER(GetIomDoneBit), "No"},
      {{"chipset.sideband=0xC1:0x10=0x80000000"}, GETTER(GetMgValidBit), "No"},
      {{"chipset.sideband=0xC1:0x10=0x80000000"}, GETTER(GetMgDoneBit), "Yes"},
      {{"chipset.sideband=0xC1:0x14=0x3FFFFFFF"}, GETTER(GetZunValidBit), "No"},
      // A chipset revision of 0 selects port 7.
      {{"engine.vrk.revision=0x00", "chipset.sideband=0xC1:0x0C=0xC0000000;7:0x0C=0x80000000"},
       GETTER(GetIomValidBit),
       "No"},
      {{"engine.vrk.revision=0x00", "chipset.sideband=0xC1:0x14=0xC0000000;7:0x14=0x40000000"},
       GETTER(GetZunDoneBit),
       "No"},
      {{"fwsts.reg6=0x00000000"}, GETTER(DisplayFpfCurrentState), "          *In Use"},
      // Policy 1 counts twice: both set give 0x03.
      {{"mca.fpf_files=/fpf/kelvo/Enf1=01"}, GETTER(GetFpfEnfHw), "0x03"},
      {{"mca.fpf_files=/fpf/kelvo/Enf1=01"}, GETTER(GetFpfEnfUep), "0x01"},
      {{"mca.uep_files=/fpf/kelvo/Enf0=00;/fpf/kelvo/Enf1=01"}, GETTER(GetFpfEnfUep), "0x02"},
      {{"mca.files=/fpf/kelvo/Enf0=00"}, GETTER(GetFpfEnfFw), "0x00"},
      // Either fuse unreadable: "Not set".
      {{"mca.uep_files=/fpf/kelvo/Enf1=missing"}, GETTER(GetFpfEnfUep), "Not set"},
      {{"mca.files=/fpf/kelvo/Enf0=missing"}, GETTER(GetFpfEnfFw), "Not set"},
      {{"mca.unwritten=/fpf/kelvo/Enf0"}, GETTER(GetFpfEnfHw), "Not set"},
      {{"mca.fuse_dump_status=11"}, GETTER(GetFusesDump), "Cannot retrieve fuses. Try to reboot"},
  };
  for (const Case& c : cases) {
    Prepare(c.settings);
    Value v = Get(c.getter.getter);
    EXPECT_EQ(v.status, 0u) << c.getter.name << " " << c.settings[0];
    EXPECT_EQ(v.text, c.value) << c.getter.name << " " << c.settings[0];
  }
}

TEST_F(SecurityGettersTest, ErrorsAreReturned) {
  struct Case {
    std::vector<std::string> settings;
    NamedGetter getter;
    u32 status;
    // A fault of the MCA client from the getter's request on (the
    // preparation needs the client).
    const char* mcaFault = nullptr;
  };
  const Case cases[] = {
      {{"keyprov.status=1"}, GETTER(GetPrevoGid), 26},
      {{"keyprov.record_status=1"}, GETTER(GetPrevoGid), 26},
      // One byte short of the record, with both statuses clear.
      {{"keyprov.reply_length=39"}, GETTER(GetPrevoGid), 35},
      {{"keyprov.fault=silent"}, GETTER(GetPrevoGid), 25},
      // Either query failing is an internal error.
      {{"keyprov.fault=silent"}, GETTER(GetReKeyNeeded), 3},
      {{"keyprov.fault=skip=1,silent"}, GETTER(GetReKeyNeeded), 3},
      {{"keybox.fault=silent"}, GETTER(GetKeyboxProv), 25},
      {{"keybox.fault=undersized=8"}, GETTER(GetKeyboxProv), 240},
      {{}, GETTER(GetRpStorageDeviceType), 25, "silent"},
      {{}, GETTER(GetRpSupport), 25, "silent"},
      {{}, GETTER(GetRpMaxRebinds), 240, "undersized=1"},
      {{"mca.arb_svn=2=4,4"}, GETTER(GetRbeMinArbSvn), 3},
      {{"mca.arb_svn_status=11"}, GETTER(GetRbeExeArbSvn), 272},
      // The engine does not list FTPR.
      {{"engine.modules=RBEP=16.0.15.1620/0/1"}, GETTER(GetTcbSvn), 326},
      {{"engine.rule.feature_cap=0x20020045"}, GETTER(GetSmlink0bMctpAddres), 63},
      // A dump that announces more bytes than it carries.
      {{}, GETTER(GetFusesDump), 240, "undersized=1"},
      {{}, GETTER(GetFusesDump), 25, "silent"},
  };
  for (const Case& c : cases) {
    Prepare(c.settings);
    if (c.mcaFault != nullptr) {
      ASSERT_TRUE(emu::ParseClientFault(c.mcaFault, &emu::Mca(platform())->faults));
    }
    Value v = Get(c.getter.getter);
    EXPECT_EQ(v.status, c.status) << c.getter.name << " "
                                  << (c.settings.empty() ? c.mcaFault : c.settings[0].c_str());
  }
}

TEST_F(SecurityGettersTest, EveryGetterRefusesAMissingBuffer) {
  Prepare();
  for (const NamedGetter& g : kAllGetters) EXPECT_EQ(g.getter(nullptr), 3u) << g.name;
}

TEST_F(SecurityGettersTest, ReKeyNeededAsksBothRecordsEvenWhenTheFirstFails) {
  Prepare({"keyprov.fault=silent"});
  EXPECT_EQ(Get(GetReKeyNeeded).status, 3u);
  std::shared_ptr<emu::KeyProvisionInfoClient> info = emu::KeyProvisionInfo(platform());
  ASSERT_EQ(info->requests.size(), 2u);
  EXPECT_EQ(emu::GetU32(info->requests[0], 16), 0x30000u);
  EXPECT_EQ(emu::GetU32(info->requests[1], 16), 0x40000u);
}

TEST_F(SecurityGettersTest, SmlinkAddressWordFollowsTheCapability) {
  struct Case {
    const char* capability;
    u8 byte405;
    u8 byte421;
    const char* value;
  };
  // Byte 1 bit 1 reads offset 404, else bit 0 offset 420; bit 15 of the
  // word is not part of the address.
  const Case cases[] = {
      {"engine.rule.feature_cap=0x20020245", 0x55, 0x2A, "0x55"},
      {"engine.rule.feature_cap=0x20020345", 0x55, 0x2A, "0x55"},
      {"engine.rule.feature_cap=0x20020145", 0x55, 0x2A, "0x2A"},
      {"engine.rule.feature_cap=0x20020145", 0x00, 0xFF, "0x7F"},
  };
  for (const Case& c : cases) {
    Prepare({c.capability});
    std::shared_ptr<emu::SpiControllerModel> spi = emu::SpiController(platform());
    spi->SetFlashByte(405, c.byte405);
    spi->SetFlashByte(421, c.byte421);
    Value v = Get(GetSmlink0bMctpAddres);
    EXPECT_EQ(v.status, 0u) << c.capability;
    EXPECT_EQ(v.text, c.value) << c.capability;
  }
}

TEST_F(SecurityGettersTest, FuseMarkerReadsTheRegisterAtTheTimeOfTheCall) {
  Prepare();
  EXPECT_EQ(Get(DisplayFpfCurrentState).text, "*In Use");
  emu::FwStatus(platform())->Set(6, 0);
  EXPECT_EQ(Get(DisplayFpfCurrentState).text, "          *In Use");
}

// The 256 dump bytes as the mca.fuse_dump setting writes them.
std::string DumpSetting(const std::vector<u8>& data) {
  std::string text = "mca.fuse_dump=";
  char byte[3];
  for (u8 b : data) {
    snprintf(byte, sizeof(byte), "%02x", b);
    text.append(byte);
  }
  return text;
}

// Only the fuses every part has blown.
std::vector<u8> ExpectedFuses() {
  std::vector<u8> data(256, 0);
  data[35] = 0x0F;
  for (size_t i = 112; i < 116; ++i) data[i] = 0xFF;
  return data;
}

class FuseDumpTest : public SecurityTest {
 protected:
  // The wall clock reads 2027-03-04 05:06:07 UTC now; the getter takes less
  // than a second of virtual time.
  void FixTheClock() {
    struct tm when = {};
    when.tm_year = 2027 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    const time_t target = timegm(&when);
    emu::VirtualClock& clock = platform().clock;
    clock.SetWallBase(target - static_cast<time_t>(clock.NowNs() / emu::VirtualClock::kNsPerSec));
  }
  static constexpr char kName[] = "FpfState_2027-03-04_05-06-07.txt";

  std::vector<std::string> DumpFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path(""))) {
      std::string name = entry.path().filename().string();
      if (name.rfind("FpfState_", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

TEST_F(FuseDumpTest, UnexpectedFusesAreDumpedToAFileNamedByTheClock) {
  std::vector<u8> data = ExpectedFuses();
  data[0] = 0x12;
  data[1] = 0x34;
  data[2] = 0x56;
  data[3] = 0x78;
  data[200] = 0x01;
  Prepare({DumpSetting(data)});
  FixTheClock();
  Value v = Get(GetFusesDump);
  EXPECT_EQ(v.status, 0u);
  EXPECT_EQ(v.text, "Dirty - Unexpected blown fuses");

  // Each byte low nibble first; the expected fuses are in the text too.
  std::string expected;
  for (int line = 0; line < 64; ++line) {
    if (line == 0) {
      expected.append("21436587\n");
    } else if (line == 8) {
      expected.append("000000f0\n");
    } else if (line == 28) {
      expected.append("ffffffff\n");
    } else if (line == 50) {
      expected.append("10000000\n");
    } else {
      expected.append("00000000\n");
    }
  }
  ASSERT_EQ(DumpFiles(), std::vector<std::string>{kName});
  EXPECT_EQ(File(kName), expected);
}

TEST_F(FuseDumpTest, OnlyFusesOutsideTheExpectedOnesMakeTheDumpDirty) {
  struct Case {
    size_t byte;
    u8 value;
    bool dirty;
  };
  const Case cases[] = {
      {35, 0x0F, false},  // the expected low nibble
      {35, 0x1F, true},   // its high nibble is not expected
      {111, 0x01, true}, {116, 0x80, true}, {0, 0x01, true}, {255, 0x80, true},
  };
  for (const Case& c : cases) {
    std::vector<u8> data = ExpectedFuses();
    data[c.byte] = c.value;
    Prepare({DumpSetting(data)});
    Value v = Get(GetFusesDump);
    EXPECT_EQ(v.status, 0u) << c.byte;
    EXPECT_EQ(v.text, c.dirty ? "Dirty - Unexpected blown fuses" : "Clean - No blown fuses")
        << c.byte;
    EXPECT_EQ(DumpFiles().size(), c.dirty ? 1u : 0u) << c.byte;
  }
  // Nothing blown at all is clean too.
  Prepare({DumpSetting(std::vector<u8>(256, 0))});
  EXPECT_EQ(Get(GetFusesDump).text, "Clean - No blown fuses");
}

TEST_F(FuseDumpTest, AnExistingFileOrLinkIsNeverWrittenThrough) {
  std::vector<u8> data = ExpectedFuses();
  data[7] = 0x40;
  const std::string dirty = DumpSetting(data);

  // A file of that name is left as it is.
  Prepare({dirty});
  FixTheClock();
  {
    FILE* f = fopen(Path(kName).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("earlier dump\n", f);
    fclose(f);
  }
  EXPECT_EQ(Get(GetFusesDump).status, 13u);
  EXPECT_EQ(File(kName), "earlier dump\n");

  // A link planted under that name, to a file or to nowhere, is not
  // followed.
  Prepare({dirty});
  FixTheClock();
  {
    FILE* f = fopen(Path("victim").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("keep me\n", f);
    fclose(f);
  }
  ASSERT_EQ(symlink(Path("victim").c_str(), Path(kName).c_str()), 0);
  EXPECT_NE(Get(GetFusesDump).status, 0u);
  EXPECT_EQ(File("victim"), "keep me\n");

  // Nor is a second hard link of another file written through.
  Prepare({dirty});
  FixTheClock();
  {
    FILE* f = fopen(Path("victim").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("keep me\n", f);
    fclose(f);
  }
  ASSERT_EQ(link(Path("victim").c_str(), Path(kName).c_str()), 0);
  EXPECT_NE(Get(GetFusesDump).status, 0u);
  EXPECT_EQ(File("victim"), "keep me\n");

  Prepare({dirty});
  FixTheClock();
  ASSERT_EQ(symlink(Path("planted").c_str(), Path(kName).c_str()), 0);
  EXPECT_NE(Get(GetFusesDump).status, 0u);
  EXPECT_FALSE(Exists("planted"));
}

TEST_F(FuseDumpTest, AFailedWriteFailsTheGetterAndLeavesNoFile) {
  std::vector<u8> data = ExpectedFuses();
  data[7] = 0x40;
  Prepare({DumpSetting(data)});
  emu::FaultRule full;
  full.call = "write";
  full.path = Path("FpfState_");
  full.error = ENOSPC;
  platform().faults.Add(full);
  EXPECT_EQ(Get(GetFusesDump).status, 15u);
  EXPECT_TRUE(DumpFiles().empty());

  // In a system folder the write guard refuses the file.
  Prepare({DumpSetting(data)});
  ASSERT_EQ(chdir("/usr"), 0);
  Value v = Get(GetFusesDump);
  ASSERT_EQ(chdir(Path("").c_str()), 0);
  EXPECT_EQ(v.status, 139u);
}

TEST_F(FuseDumpTest, ADumpShorterThanTheFusesIsRefused) {
  Prepare();
  emu::Mca(platform())->fuseDump.resize(128);
  EXPECT_EQ(Get(GetFusesDump).status, 240u);
  EXPECT_TRUE(DumpFiles().empty());
}

}  // namespace
