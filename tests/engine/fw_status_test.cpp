// The firmware status registers: reading them from 00:16.0 (and from the
// SMBIOS copy when the function is gone or reads invalid), the engine state
// answers and the decoded report of -FWSTS.
#include "engine/fw_status.h"

#include <gtest/gtest.h>
#include <string.h>
#include <ostream>

#include <string>
#include <vector>

#include "status_platform_fixture.h"

namespace {

using status_test::StatusPlatformTest;

// The six registers as scenario settings.
std::vector<std::string> RegisterSettings(const std::vector<uint32_t>& r) {
  std::vector<std::string> settings;
  for (size_t i = 0; i < r.size(); ++i) {
    char pair[48];
    snprintf(pair, sizeof(pair), "fwsts.reg%zu=0x%08X", i + 1, r[i]);
    settings.push_back(pair);
  }
  return settings;
}

class FwStatusTest : public StatusPlatformTest {
 protected:
  void SetRegisters(const std::vector<uint32_t>& r) {
    for (size_t i = 0; i < r.size(); ++i) Registers().Set(static_cast<unsigned>(i + 1), r[i]);
  }
  // The line of the report that starts with the label.
  static std::string Line(const std::string& report, const std::string& label) {
    size_t at = report.find("    " + label);
    if (at == std::string::npos) return "";
    return report.substr(at, report.find('\n', at) + 1 - at);
  }
  std::string Decode(uint32_t r1, uint32_t r2, uint32_t r3, uint32_t r4, uint32_t r6,
                     u32* status = nullptr) {
    char text[4096];
    u64 size = sizeof(text);
    u32 result = DecodeFWStatus(r1, r2, r3, r4, r6, text, &size);
    if (status != nullptr) *status = result;
    return size == 0 ? std::string() : std::string(text, size);
  }
};

// The -FWSTS screen for register sets that reach every kind of line: named
// values, unnamed ones with and without their number, the bring-up status.
struct GoldenCase {
  const char* name;
  std::vector<uint32_t> registers;
  const char* golden;
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class FwstsGoldenTest : public FwStatusTest, public ::testing::WithParamInterface<GoldenCase> {
 protected:
  std::vector<std::string> Settings() const override {
    return RegisterSettings(GetParam().registers);
  }
};

TEST_P(FwstsGoldenTest, PrintsRegistersAndReport) {
  EXPECT_EQ(ExecuteFwstsCmd(1), 0u);
  EXPECT_EQ(Out(), Golden(GetParam().golden));
  EXPECT_EQ(GetInnerErrorCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, FwstsGoldenTest,
    ::testing::Values(
        GoldenCase{"reference",
                   {0x10000245, 0x60000000, 0x20, 0x00080000, 0, 0x40000000},
                   "fwsts_reference.txt"},
        GoldenCase{"unknown_fields",
                   {0x000674FE, 0x90280040, 0, 4, 0x12345678, 0},
                   "fwsts_unknown_fields.txt"},
        GoldenCase{"bring_up", {0x00031103, 0x30280000, 0x1800, 0, 0, 0}, "fwsts_bring_up.txt"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST_F(FwStatusTest, FwstsWithoutPrintOnlyReads) {
  EXPECT_EQ(ExecuteFwstsCmd(0), 0u);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Registers().reads[0], 1u);
  EXPECT_EQ(Registers().reads[5], 1u);
}

TEST_F(FwStatusTest, ReportLinesOfSingleFields) {
  // Register 1 of a normally running engine.
  std::string report = Decode(0x245, 0, 0, 0, 0);
  EXPECT_EQ(Line(report, "CurrentState:"), "    CurrentState:                            Normal\n");
  EXPECT_NE(report.find("ManufacturingMode:                       Disabled\n"), std::string::npos);
  EXPECT_NE(report.find("OperationalState:                        CM0 with UMA\n"),
            std::string::npos);
  EXPECT_NE(report.find("InitComplete:                            Complete\n"), std::string::npos);
  EXPECT_NE(report.find("ErrorCode:                               No Error\n"), std::string::npos);

  // Phase status names: only in the bring-up phase, the one with spaces
  // as it stands, gaps in the codes unnamed.
  struct {
    uint32_t r2;
    const char* status;
  } phases[] = {
      {0x30280000, "CM0_TEMP_DISABLE"},
      {0x50280000, "UNKNOWN"},
      {0x307B0000, "VRK ID MISMATCH"},
      {0x30450000, "UNKNOWN"},
      {0x30970000, "START_CPU_BOOT_CONFIG_DONE"},
      {0x30980000, "UNKNOWN"},
      {0x30000000, "BEGIN"},
  };
  for (const auto& c : phases) {
    char expected[128];
    snprintf(expected, sizeof(expected), "    %-41s%s\n", "PhaseStatus:", c.status);
    EXPECT_EQ(Line(Decode(0x245, c.r2, 0, 0, 0), "PhaseStatus:"), expected) << std::hex << c.r2;
  }
}

TEST_F(FwStatusTest, ReportBufferSize) {
  std::string full = Decode(0x245, 0, 0, 0, 0);
  ASSERT_FALSE(full.empty());
  std::vector<char> text(full.size() + 1);
  // Exactly the report's length leaves no room for its NUL.
  u64 size = full.size();
  EXPECT_EQ(DecodeFWStatus(0x245, 0, 0, 0, 0, text.data(), &size), 3u);
  EXPECT_EQ(size, 0u);
  size = full.size() + 1;
  EXPECT_EQ(DecodeFWStatus(0x245, 0, 0, 0, 0, text.data(), &size), 0u);
  EXPECT_EQ(size, full.size());
  EXPECT_EQ(std::string(text.data()), full);

  EXPECT_EQ(DecodeFWStatus(0x245, 0, 0, 0, 0, nullptr, &size), 3u);
  EXPECT_EQ(DecodeFWStatus(0x245, 0, 0, 0, 0, text.data(), nullptr), 3u);
}

// The replay-protected storage line appears only off the supported platform,
// with an engine in its normal mode that names its storage.
struct StorageCase {
  const char* name;
  int platformType;
  uint32_t register1;
  uint8_t storageKind;
  const char* line;  // nullptr: no line
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }

class StorageLineTest : public FwStatusTest, public ::testing::WithParamInterface<StorageCase> {};

TEST_P(StorageLineTest, Line) {
  const StorageCase& c = GetParam();
  emu::SetLpcDeviceId(platform(), emu::LpcDeviceIdForType(c.platformType));
  EngineAnswers(emu::LpcDeviceIdForType(c.platformType), c.storageKind);
  Registers().Set(1, c.register1);
  // Replay-protected storage status 3 in register 3 bits 11-13.
  std::string report = Decode(c.register1, 0, 3u << 11, 0, 0);
  std::string rpmc = Line(report, "RPMC status:");
  std::string rpmb = Line(report, "RPMB status:");
  if (c.line == nullptr) {
    EXPECT_EQ(rpmc + rpmb, "");
  } else {
    EXPECT_EQ(rpmc + rpmb, c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, StorageLineTest,
    ::testing::Values(
        StorageCase{"spi_storage", 3, 0x245, 2,
                    "    RPMC status:                             Flash Hardware Failure\n"},
        StorageCase{"emmc_storage", 3, 0x245, 0,
                    "    RPMB status:                             Flash Hardware Failure\n"},
        StorageCase{"supported_platform", 2, 0x245, 2, nullptr},
        StorageCase{"engine_disabled", 3, 0x10245, 2, nullptr}),
    [](const ::testing::TestParamInfo<StorageCase>& info) { return std::string(info.param.name); });

TEST_F(FwStatusTest, StorageLineNeedsTheStorageAnswer) {
  // Identified from sysfs as type 3, but no engine to name the storage.
  emu::SetLpcDeviceId(platform(), emu::LpcDeviceIdForType(3));
  NoEngine();
  std::string report = Decode(0x245, 0, 0, 0, 0);
  EXPECT_EQ(RetrieveVrkType(), 3);
  EXPECT_EQ(Line(report, "RPMC status:") + Line(report, "RPMB status:"), "");
  EXPECT_NE(Line(report, "FPF and ORAK Config Status:"), "");
}

// Engine state answers by mode of operation and current state.
struct StateCase {
  uint32_t register1;
  u32 alive;
  u32 opCodeNormal;
};

TEST_F(FwStatusTest, EngineStateAnswers) {
  const StateCase cases[] = {
      {0x00000245, 0, 0},     {0x00010245, 0, 198},    // ignition
      {0x00020245, 218, 198}, {0x00030245, 218, 198},  // alternative, temporary disable
      {0x00040245, 218, 0},   {0x00050245, 218, 198},  // unsecured by jumper, by message
      {0x00080245, 0, 198},   {0x00060245, 0, 198},    // bits 19, 17
      {0x00000242, 280, 280}, {0x00040242, 280, 280},  // recovery first
  };
  for (const StateCase& c : cases) {
    Registers().Set(1, c.register1);
    EXPECT_EQ(IsOrakAlive(), c.alive) << std::hex << c.register1;
    EXPECT_EQ(IsOpCodeNormal(), c.opCodeNormal) << std::hex << c.register1;
  }
  EXPECT_EQ(GetInnerErrorCode(), 0u);  // the answers print nothing
}

TEST_F(FwStatusTest, PhaseInBringUp) {
  EXPECT_EQ(IsPhaseInBringUp(0x30280000), 289u);
  EXPECT_NE(Out().find("Error 289: Unable to execute command in this Firmware State. Please "
                       "reboot."),
            std::string::npos);
  ClearScreen();
  EXPECT_EQ(IsPhaseInBringUp(0x50280000), 0u);
  EXPECT_EQ(IsPhaseInBringUp(0x30290000), 0u);
  EXPECT_EQ(Out(), "");
}

TEST_F(FwStatusTest, OrakStateAndFuses) {
  Registers().Set(2, 0x70420000);
  SetVerbose(1);
  u8 state = 0xEE, status = 0xEE;
  EXPECT_EQ(GetOrakState(&state, &status), 0u);
  EXPECT_EQ(state, 7);
  EXPECT_EQ(status, 0x42);
  EXPECT_EQ(Out(), "Current ORAK State ( 0x7 ) : FwUpdate\n");
  ClearScreen();
  Registers().Set(2, 0xC0000000);
  EXPECT_EQ(GetOrakState(&state, &status), 0u);
  EXPECT_EQ(Out(), "Current ORAK State ( 0xC ) : Unknown\n");
  EXPECT_EQ(GetOrakState(nullptr, &status), 3u);

  u32 committed = 7;
  EXPECT_EQ(FusesCommittedState(&committed), 0u);
  EXPECT_EQ(committed, 1u);
  Registers().Set(6, 0xBFFFFFFF);
  EXPECT_EQ(FusesCommittedState(&committed), 0u);
  EXPECT_EQ(committed, 0u);
  EXPECT_EQ(FusesCommittedState(nullptr), 3u);
}

TEST_F(FwStatusTest, SingleRegisters) {
  SetRegisters({0x10000245, 0x22, 0x33, 0x44, 0x55, 0x66});
  u32 value = 0;
  for (u8 reg = 1; reg <= 6; ++reg) {
    EXPECT_EQ(ReadFwStatusRegValue(reg, &value), 0u);
    EXPECT_EQ(value, Registers().Value(reg));
    EXPECT_EQ(GetFwStatusReg(reg, &value), 0u);
    EXPECT_EQ(ReadSpecificFwStatusRegValue(reg, &value), 0u);
    EXPECT_EQ(value, Registers().Value(reg));
  }
  for (u8 reg : {0, 7, 255}) {
    EXPECT_EQ(ReadFwStatusRegValue(reg, &value), 3u);
    EXPECT_EQ(ReadSpecificFwStatusRegValue(reg, &value), 3u);
  }
  EXPECT_EQ(ReadFwStatusRegValue(1, nullptr), 3u);
  EXPECT_EQ(ReadSpecificFwStatusRegValue(6, nullptr), 3u);
  // Every read closes what it opened.
  EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
}

TEST_F(FwStatusTest, PartialReadsAreContinued) {
  emu::FaultRule rule;
  rule.call = "pread";
  rule.shortBytes = 1;
  emu::FailConfigAccess(platform(), *emu::Pci(platform())->Find({0, 0, 0x16, 0}), rule);
  u32 value = 0;
  EXPECT_EQ(ReadFwStatusRegValue(1, &value), 0u);
  EXPECT_EQ(value, 0x10000245u);
}

TEST_F(FwStatusTest, FailedReadAfterRegisterOneIsReturned) {
  // Register 1 reads, register 3 fails: no fall-back, the read error.
  emu::FaultRule rule;
  rule.call = "pread";
  rule.skip = 2;
  rule.count = 1;
  emu::FailConfigAccess(platform(), *emu::Pci(platform())->Find({0, 0, 0x16, 0}), rule);
  u32 r[6];
  EXPECT_EQ(ReadFwStatus(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], 0), 3u);
  EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
}

TEST_F(FwStatusTest, ReadFwStatusPrintsAndChecksPointers) {
  u32 r[6];
  EXPECT_EQ(ReadFwStatus(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], 1), 0u);
  EXPECT_EQ(r[0], 0x10000245u);
  EXPECT_EQ(r[5], 0x40000000u);
  EXPECT_EQ(Out(),
            "FW Status Register1: 0x10000245\nFW Status Register2: 0x60000000\n"
            "FW Status Register3: 0x00000020\nFW Status Register4: 0x00080000\n"
            "FW Status Register5: 0x00000000\nFW Status Register6: 0x40000000\n");
  EXPECT_EQ(ReadFwStatus(&r[0], &r[1], nullptr, &r[3], &r[4], &r[5], 0), 3u);
}

TEST_F(FwStatusTest, LiveRegisterMovesBetweenReads) {
  // Register 2 as an update would move it: phase 7, one percent more at
  // each read.
  unsigned percent = 0;
  Registers().SetLive(2, [&percent] { return 0x70000000u | (percent++ << 16); });
  u32 value = 0;
  EXPECT_EQ(ReadSpecificFwStatusRegValue(2, &value), 0u);
  EXPECT_EQ(value, 0x70000000u);
  EXPECT_EQ(ReadSpecificFwStatusRegValue(2, &value), 0u);
  EXPECT_EQ(value, 0x70010000u);
}

// Register 1 unusable: the copy the BIOS left in SMBIOS stands in for all
// six.
struct FallbackCase {
  const char* name;
  std::vector<std::string> settings;
};
// Tests list a case by its name, not by its bytes.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class SmbiosFallbackTest : public FwStatusTest, public ::testing::WithParamInterface<FallbackCase> {
 protected:
  std::vector<std::string> Settings() const override {
    std::vector<std::string> settings = GetParam().settings;
    settings.push_back("smbios.fwsts=0x90000255,0x11,0x22,0x33,0x44,0x55");
    return settings;
  }
};

TEST_P(SmbiosFallbackTest, AllSixFromTheCopy) {
  u32 r[6] = {};
  EXPECT_EQ(ReadFwStatus(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], 0), 0u);
  const u32 copy[6] = {0x90000255, 0x11, 0x22, 0x33, 0x44, 0x55};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r[i], copy[i]) << "register " << i + 1;
  u32 value = 0;
  EXPECT_EQ(ReadSpecificFwStatusRegValue(4, &value), 0u);
  EXPECT_EQ(value, 0x33u);
  EXPECT_EQ(Registers().reads[1], 0u);  // registers 2-6 were not read from PCI
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SmbiosFallbackTest,
    ::testing::Values(FallbackCase{"all_ones", {"fwsts.reg1=0xFFFFFFFF"}},
                      FallbackCase{"zero", {"fwsts.reg1=0"}},
                      FallbackCase{"no_function", {"pci.hostif_functions=1,4"}},
                      FallbackCase{"config_refused", {"pci.config_fault=open"}}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) {
      return std::string(info.param.name);
    });

class NoStatusTest : public FwStatusTest {
 protected:
  std::vector<std::string> Settings() const override {
    return {"fwsts.reg1=0xFFFFFFFF", "smbios.fwsts=none"};
  }
};

TEST_F(NoStatusTest, UnreadableRegistersGiveTheirErrors) {
  // The SMBIOS error comes back from the readers of the set; -FWSTS and
  // ReadFwStatus turn it into their own codes.
  u32 value = 0;
  EXPECT_EQ(ReadSpecificFwStatusRegValue(1, &value), 7u);
  EXPECT_EQ(IsOrakAlive(), 7u);
  EXPECT_EQ(IsOpCodeNormal(), 7u);
  u8 state = 9, status = 9;
  EXPECT_EQ(GetOrakState(&state, &status), 7u);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(status, 0);
  u32 r[6];
  EXPECT_EQ(ReadFwStatus(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], 1), 3u);
  EXPECT_EQ(Out(), "");

  EXPECT_EQ(ExecuteFwstsCmd(1), 61u);
  EXPECT_EQ(Out(), "\nError 61: Fail to read FW Status Register value.\n");
}

TEST_F(NoStatusTest, InvalidCopyGives61) {
  Tables().structures.clear();
  Tables().AddGroup("$oxu", 0xDB);  // the group name in any case
  emu::SmbiosFwStatusRecord record;
  record.name = "OXU1";
  record.registers[1] = 0x60000000;  // register 1 still 0
  Tables().AddFwStatus(0xDB, {record});
  u32 r[6];
  EXPECT_EQ(ReadFwStatus(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], 0), 61u);
  EXPECT_EQ(r[1], 0x60000000u);  // delivered all the same
  u32 value = 0;
  EXPECT_EQ(ReadSpecificFwStatusRegValue(2, &value), 61u);
  EXPECT_EQ(FusesCommittedState(&value), 61u);
  EXPECT_EQ(IsOpCodeNormal(), 61u);
  EXPECT_EQ(ExecuteFwstsCmd(0), 61u);
}

}  // namespace
