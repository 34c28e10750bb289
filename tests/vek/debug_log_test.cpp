// The masked debug log: line prefix and cut, the mask stack, the sinks and
// the environment variables that switch it on.
#include <gtest/gtest.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "tests/vek/scratch_dir.h"
#include "vek.h"
#include "vek/src/debug_log.h"

namespace {

using vektest::ReadFile;
using vektest::ScratchDir;

class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(emu::BuildScenario(platform, "reference"));
    session = new emu::EmulatorSession(platform);
  }
  void TearDown() override {
    _VekResetDebugPrint();
    delete session;
  }
  void SetEnv(const std::string& name, const std::string& value) {
    platform.facts.env[name] = value;
  }
  std::string LibraryLog() { return platform.files.Read("/var/log/trelvik.log"); }

  ScratchDir scratch;
  emu::EmulatedPlatform platform;
  emu::EmulatorSession* session = nullptr;
};

TEST_F(DebugLog, LinePrefixCutAndElapsedMilliseconds) {
  ASSERT_EQ(VekDebugPrintOpenFile(scratch.File("debug.txt").c_str()), VEK_SUCCESS);
  Global_PrintEnvironmentalInfo = 0;  // no report in this file
  VekEnableDebugPrint(0x40);

  VekMaskedDebugPrint(0x40, "first %d\n", 1);
  VekMaskedDebugPrint(0x80, "not printed\n");
  std::string longText(600, 'x');
  VekMaskedDebugPrint(0x40, "%s", longText.c_str());
  VekMaskedDebugPrint(0x40, "\n");
  // 70 s later the milliseconds have wrapped at 65536.
  platform.clock.Advance(70000ull * 1000000ull);
  VekMaskedDebugPrint(0xC0, "late\n");
  VekDebugPrintCloseFile();

  std::string log = ReadFile(scratch.File("debug.txt"));
  const std::string opening = "-------------Opening debuglog file-------------\n";
  const std::string closing = "-------------Closing debuglog file-------------\n";
  ASSERT_EQ(opening.size(), 48u);
  ASSERT_EQ(log.compare(0, opening.size(), opening), 0) << log;
  EXPECT_EQ(log.substr(log.size() - closing.size()), closing);
  size_t at = opening.size();
  EXPECT_EQ(log.substr(at, 24), "00000040:00000: first 1\n");
  at += 24;
  // Prefix of 16 characters, then the message cut to 499.
  EXPECT_EQ(log.substr(at, 16), "00000040:00000: ");
  EXPECT_EQ(log.substr(at + 16, 499), std::string(499, 'x'));
  EXPECT_EQ(log[at + 16 + 499], '0');  // the next line starts at once
  at += 16 + 499;
  EXPECT_EQ(log.substr(at, 17), "00000040:00000: \n");
  at += 17;
  ASSERT_EQ(log.substr(at, 9), "000000c0:");
  int elapsed = atoi(log.substr(at + 9, 5).c_str());
  // Milliseconds as the layer's own calibration counts them, modulo 65536.
  uint64_t ticks = VekGetTimeStampsPerMillisecond();
  ASSERT_GT(ticks, 0u);
  int expected = static_cast<int>((70000ull * 1000000ull / ticks) & 0xFFFF);
  EXPECT_NEAR(elapsed, expected, 2);
  EXPECT_NEAR(elapsed, 70000 - 65536, 50);
  EXPECT_EQ(log.substr(at + 14), ": late\n" + closing);
  EXPECT_EQ(log.find("not printed"), std::string::npos);
}

TEST_F(DebugLog, MaskStack) {
  VekEnableDebugPrint(0x1000);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(VekDebugPrintPushMask(0x100u + i), VEK_SUCCESS) << i;
  EXPECT_EQ(VekGetCurrentDebugPrintMask(), 0x100u + 254);
  EXPECT_EQ(VekDebugPrintPushMask(0x7), 0xC86A8010u);
  EXPECT_EQ(VekGetCurrentDebugPrintMask(), 0x100u + 254);
  EXPECT_EQ(Global_DebugMaskStackIndex, 255u);
  EXPECT_EQ(VekDebugPrintPopMask(), 0x100u + 254);
  EXPECT_EQ(VekGetCurrentDebugPrintMask(), 0x100u + 253);

  // Enabling resets the stack to the new mask; a pop at index 0 changes
  // nothing.
  VekEnableDebugPrint(0x30);
  EXPECT_EQ(Global_DebugMaskStackIndex, 0u);
  EXPECT_EQ(VekDebugPrintPopMask(), 0x30u);
  EXPECT_EQ(VekGetCurrentDebugPrintMask(), 0x30u);

  // Check-and-push tests the new current mask.
  uint32_t index = 99;
  EXPECT_EQ(VekDebugPrintCheckAndPushMask(0x40, 0x1, &index, 0), VEK_SUCCESS);
  EXPECT_EQ(index, 99u);  // 0x40 not in 0x30: nothing pushed, index untouched
  EXPECT_EQ(VekGetCurrentDebugPrintMask(), 0x30u);
  EXPECT_EQ(VekDebugPrintCheckAndPushMask(0x10, 0x1, &index, 1), VEK_SUCCESS);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(VekGetCurrentDebugPrintMask(), 0x31u);
  EXPECT_EQ(VekDebugPrintCheckAndPushMask(0x1, 0x4, nullptr, 0), VEK_INVALID_PARAMETER);

  // Check-and-pop undoes only the scope that pushed.
  EXPECT_EQ(VekDebugPrintCheckAndPopMask(0x1, 2), 0u);  // index above the stack
  EXPECT_EQ(VekDebugPrintCheckAndPopMask(0x4, 1), 0u);  // entry 1 lacks 0x4
  EXPECT_EQ(VekGetCurrentDebugPrintMask(), 0x31u);
  EXPECT_EQ(VekDebugPrintCheckAndPopMask(0x1, 1), 0x31u);
  EXPECT_EQ(VekGetCurrentDebugPrintMask(), 0x30u);
}

TEST_F(DebugLog, MaskVariableForms) {
  const struct {
    const char* value;
    bool valid;
    uint32_t mask;
  } kCases[] = {
      {"0x00000040", true, 0x40}, {"0X0000ABcd", true, 0xABCD}, {"0x0000004G", true, 0x40},
      {"0x40", false, 0},         {"0x000000400", false, 0},    {"0x00000000", false, 0},
      {"1x00000040", false, 0},   {"0y00000040", false, 0},     {"0x0000000G", false, 0},
  };
  const std::string message =
      "Env. variable debug mask incorrect, '0xXXXXXXXX' hexadecimal format should be used!\n";
  for (const auto& c : kCases) {
    SetEnv("TULL_DEBUG_LOG", c.value);
    platform.files.Remove("/var/log/trelvik.log");
    _VekResetDebugPrint();  // closes the library log so the next line reopens it
    uint32_t mask = 0x12345678;
    EXPECT_EQ(_VekCheckSystemVariableForDebugMask(&mask), c.valid) << c.value;
    EXPECT_EQ(mask, c.valid ? c.mask : 0x12345678u) << c.value;
    _VekResetDebugPrint();
    EXPECT_EQ(LibraryLog(), c.valid ? "" : message) << c.value;
  }
  platform.facts.env.erase("TULL_DEBUG_LOG");
  EXPECT_FALSE(_VekCheckSystemVariableForDebugMask(nullptr));
}

TEST_F(DebugLog, EnvironmentSwitchesOnTheSdkLogFile) {
  SetEnv("TULL_DEBUG_LOG", "0x00000040");
  _VekInitializeDebugPrintFromEnvironment();
  EXPECT_EQ(Global_SdkDebugPrintMask, 0x40u);
  EXPECT_EQ(Global_SdkDebugPrintEnabled, 1);
  EXPECT_EQ(Global_DebugPrintMask, 0u);
  // Held back until start-up ends.
  EXPECT_EQ(Global_PrintEnvironmentalInfo, 0);
  VekMaskedDebugPrint(0x40, "category 0x40\n");
  VekMaskedDebugPrint(0x4000, "category 0x4000\n");
  VekDebugPrint("plain\n");  // bit 0 of the debug mask only
  _VekResetDebugPrint();

  std::string sdk = ReadFile(scratch.File("TULLSDK.LOG"));
  EXPECT_EQ(sdk.find("-------------Opening debuglog file-------------\n"), 0u) << sdk;
  EXPECT_NE(sdk.find(": category 0x40\n"), std::string::npos);
  EXPECT_EQ(sdk.find("category 0x4000"), std::string::npos);
  EXPECT_EQ(sdk.find("Debug print enabled by system variable"), std::string::npos);
  EXPECT_EQ(sdk.find("plain"), std::string::npos);
  // The same lines go to the library log file too.
  EXPECT_NE(LibraryLog().find(": category 0x40\n"), std::string::npos);
}

TEST_F(DebugLog, SyslogVariableSendsLinesToSyslogWithoutTheirNewline) {
  SetEnv("TULL_DEBUG_LOG", "0x00004000");
  SetEnv("TULL_DEBUG_SYSLOG", "true");
  _VekInitializeDebugPrintFromEnvironment();
  EXPECT_EQ(Global_DebugPrintToSyslog, 1);
  EXPECT_EQ(Global_SdkDebugPrintEnabled, 0);
  VekMaskedDebugPrint(0x4000, "abc\n");
  _VekResetDebugPrint();

  ASSERT_GE(platform.syslog.size(), 2u);
  EXPECT_EQ(platform.syslog.front().first, LOG_ERR);
  EXPECT_EQ(platform.syslog.front().second.substr(16), "Debug print enabled by system variable");
  EXPECT_EQ(platform.syslog.back().second.substr(16), "abc");
  EXPECT_EQ(access(scratch.File("TULLSDK.LOG").c_str(), F_OK), -1);
  EXPECT_EQ(LibraryLog(), "");

  // The next start-up without the variables puts the sink the environment
  // chose back; a sink the program chose itself stays.
  platform.facts.env.clear();
  _VekInitializeDebugPrintFromEnvironment();
  EXPECT_EQ(Global_DebugPrintToSyslog, 0);
  EXPECT_EQ(Global_SdkDebugPrintMask, 0u);
  Global_PrintEnvironmentalInfo = 0;
  VekSendDebuggerMessagesToSyslog(1);
  _VekInitializeDebugPrintFromEnvironment();
  EXPECT_EQ(Global_DebugPrintToSyslog, 1);
  _VekResetDebugPrint();

  // Only "TRUE" and "true" select syslog.
  for (const char* value : {"TRUE", "true", "True", "1", ""}) {
    SetEnv("TULL_DEBUG_SYSLOG", value);
    EXPECT_EQ(_VekCheckSystemVariableForSysLog(),
              strcmp(value, "TRUE") == 0 || strcmp(value, "true") == 0)
        << value;
  }
}

TEST_F(DebugLog, LogFilesPlantedAsLinksAreNotFollowed) {
  // The SDK log file in the working directory, the library log file and a
  // debug file are opened as root: neither a symbolic link nor a second hard
  // link at the path may redirect the writes. The file is then not open
  // (0xC86A2014 where a status is given) and the lines are dropped.
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard links" : "symbolic links");
    std::string victim = scratch.File("victim");
    { std::ofstream(victim) << "untouched"; }
    for (const char* name : {"TULLSDK.LOG", "debug.txt"}) {
      std::string path = scratch.File(name);
      unlink(path.c_str());
      ASSERT_EQ(hard ? link(victim.c_str(), path.c_str()) : symlink(victim.c_str(), path.c_str()),
                0);
    }
    platform.files.Remove("/var/log/trelvik.log");
    platform.files.AddFile("/var/log/target", "kept");
    if (hard) {
      ASSERT_NE(platform.files.AddHardLink("/var/log/trelvik.log", "/var/log/target"), nullptr);
    } else {
      platform.files.AddSymlink("/var/log/trelvik.log", "/var/log/target");
    }

    SetEnv("TULL_DEBUG_LOG", "0x00000040");
    _VekInitializeDebugPrintFromEnvironment();
    EXPECT_EQ(Global_SdkDebugFilePointer, nullptr);
    EXPECT_EQ(_VekSdkDebugPrintOpenFile(), 0xC86A2014u);
    VekMaskedDebugPrint(0x40, "line\n");
    _VekDebugPrintToDebugger("library line\n");
    EXPECT_EQ(VekDebugPrintOpenFile(scratch.File("debug.txt").c_str()), 0xC86A2014u);
    EXPECT_FALSE(VekIsDebugFileOpen());
    _VekResetDebugPrint();

    EXPECT_EQ(ReadFile(victim), "untouched");
    EXPECT_EQ(platform.files.Read("/var/log/target"), "kept");
  }
  // A plain name is written as ever.
  unlink(scratch.File("debug.txt").c_str());
  ASSERT_EQ(VekDebugPrintOpenFile(scratch.File("debug.txt").c_str()), VEK_SUCCESS);
  VekDebugPrintCloseFile();
  EXPECT_NE(ReadFile(scratch.File("debug.txt")), "");
}

TEST_F(DebugLog, DebugFileReplacesTheDefaultSinkAndTheSdkFile) {
  SetEnv("TULL_DEBUG_LOG", "0x00000040");
  _VekInitializeDebugPrintFromEnvironment();
  ASSERT_NE(Global_SdkDebugFilePointer, nullptr);

  EXPECT_EQ(VekDebugPrintOpenFile(nullptr), 0xC86A2014u);
  ASSERT_EQ(VekDebugPrintOpenFile(scratch.File("mine.txt").c_str()), VEK_SUCCESS);
  EXPECT_TRUE(VekIsDebugFileOpen());
  EXPECT_EQ(VekDebugPrintOpenFile(scratch.File("other.txt").c_str()), 0xC86A2014u);
  // The SDK log file was closed and SDK printing switched off.
  EXPECT_EQ(Global_SdkDebugFilePointer, nullptr);
  EXPECT_EQ(Global_SdkDebugPrintMask, 0u);
  EXPECT_EQ(Global_SdkDebugPrintEnabled, 0);
  std::string sdk = ReadFile(scratch.File("TULLSDK.LOG"));
  EXPECT_NE(sdk.find("-------------Closing debuglog file-------------\n"), std::string::npos);

  Global_PrintEnvironmentalInfo = 0;
  VekEnableDebugPrint(0x1);
  VekDebugPrint("plain %s\n", "text");
  EXPECT_EQ(VekDebugPrintCloseFile(), VEK_SUCCESS);
  EXPECT_FALSE(VekIsDebugFileOpen());
  EXPECT_EQ(ReadFile(scratch.File("mine.txt")),
            "-------------Opening debuglog file-------------\n"
            "plain text\n"
            "-------------Closing debuglog file-------------\n");
  EXPECT_EQ(LibraryLog().find("plain"), std::string::npos);
  // Closing again is harmless.
  EXPECT_EQ(VekDebugPrintCloseFile(), VEK_SUCCESS);
}

TEST_F(DebugLog, TrackedLinesCarryTheSourcePlace) {
  ASSERT_EQ(VekDebugPrintOpenFile(scratch.File("debug.txt").c_str()), VEK_SUCCESS);
  Global_PrintEnvironmentalInfo = 0;
  VekEnableDebugPrint(0x4000);
  _VekMaskedDebugPrintWithTrackFunction(0x4000, "file.cpp", 42, "value %d\n", 7);
  VekDebugPrintCloseFile();
  EXPECT_NE(ReadFile(scratch.File("debug.txt")).find(": file.cpp:42: value 7\n"),
            std::string::npos);
}

TEST_F(DebugLog, LibraryLogIsStampedWhenOsServicesAreTraced) {
  Global_PrintEnvironmentalInfo = 0;
  VekEnableDebugPrint(0x20000);
  _VekResetDebugPrint();
  EXPECT_EQ(LibraryLog(), "--- Enabled Debug Print ---\n");
  EXPECT_FALSE(platform.programs.Ran("Enabled Debug Print"));  // no shell redirection
}

TEST(DebugHelpers, BitSwapOsNamesAndSupport) {
  const struct {
    uint32_t value, count, expected;
  } kSwaps[] = {{0x1, 1, 0x1},
                {0x1, 8, 0x80},
                {0x3, 4, 0xC},
                {0xF0, 4, 0x0},
                {0x6, 0, 0},
                {0x1, 32, 0x80000000},
                {0x12345678, 32, 0x1E6A2C48}};
  for (const auto& s : kSwaps) {
    EXPECT_EQ(_VekBitSwap(s.value, s.count), s.expected) << s.value << "/" << s.count;
  }
  EXPECT_STREQ(_VekGetOsTypeName(0), "Unknown");
  EXPECT_STREQ(_VekGetOsTypeName(16), "LINUX64E       ");
  EXPECT_STREQ(_VekGetOsTypeName(27), "SOLARIS_SPARC64");
  EXPECT_STREQ(_VekGetOsTypeName(28), "Unknown");
  for (uint32_t type = 1; type <= 27; ++type) EXPECT_EQ(strlen(_VekGetOsTypeName(type)), 15u);

  uint32_t support = 0;
  EXPECT_EQ(VekDebugPrintSupport(&support), VEK_SUCCESS);
  EXPECT_EQ(support, 27u);
  EXPECT_EQ(VekDebugPrintSupport(nullptr), VEK_SUCCESS);
  const char* year = VekGetCopyrightYear();
  ASSERT_EQ(strlen(year), 4u);
  EXPECT_GE(atoi(year), 2020);
}

}  // namespace
