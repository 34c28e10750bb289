// Travlen's command line and frame: the OEM id handler, -SILENT implying
// -Y, and the runs that end before any command.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "framework/output.h"
#include "tests/engine/startup_fixture.h"
#include "updatetool/travlen.h"
#include "updatetool/travlen_params.h"

namespace {

const char kBanner[] =
    "Kelvo (R) Firmware Update Utility Version: 1.0.0.0001\nCopyright (C) 2024. All rights "
    "reserved.\n\n";

class TravlenFrameTest : public StartupTest {
 protected:
  void SetUp() override {
    Use("reference");
    ResetFrameworkState();
    travlen::ResetOptions();
  }
  i32 OemId(std::string text) {
    std::vector<char*> argv = {nullptr, text.data(), nullptr};
    return travlen::Update_oemId(1, argv.data());
  }
  int Travlen(std::vector<std::string> words) { return Run(TravlenMain, "Travlen", words); }
};

TEST_F(TravlenFrameTest, OemIdsKeepTheFirmwaresByteOrder) {
  EXPECT_EQ(OemId("00112233-4455-6677-8899-AaBbCcDdEeFf"), 0);
  const u8 expected[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(memcmp(travlen::gOemId, expected, sizeof(expected)), 0);
  EXPECT_EQ(GetInnerErrorCode(), 0u);
}

TEST_F(TravlenFrameTest, MalformedOemIdsAreError341) {
  const char* const refused[] = {
      "00112233-4455-6677-8899-aabbccddeef",    // 35 characters
      "00112233-4455-6677-8899-aabbccddeeff0",  // 37
      "00112233-4455-6677-8899-aabbccddeefg",   // not hexadecimal
      "0011223-34455-6677-8899-aabbccddeeff",   // a dash out of place
      "+0112233-4455-6677-8899-aabbccddeeff",   // a sign the scan would take
      " 0112233-4455-6677-8899-aabbccddeeff",   // a blank the scan would skip
      "0x112233-4455-6677-8899-aabbccddeeff",   // a prefix the scan would take
      "00112233-4455-6677-8899-aabbccddee+f",  "",
  };
  for (const char* text : refused) {
    ResetFrameworkState();
    EXPECT_EQ(OemId(text), 341) << text;
    EXPECT_EQ(GetInnerErrorCode(), 341u) << text;
    for (u8 byte : travlen::gOemId) EXPECT_EQ(byte, 0) << text;
  }
  // No argument at all is the internal error.
  EXPECT_EQ(travlen::Update_oemId(0, nullptr), 3);
  char* none[] = {nullptr, nullptr};
  EXPECT_EQ(travlen::Update_oemId(1, none), 3);
}

TEST_F(TravlenFrameTest, AMalformedOemIdOnTheLineIsPrintedBeforeError37) {
  EXPECT_EQ(Travlen({"-F", "upd.bin", "-OEMID", "00112233-4455-6677-8899-aabbccddeef"}), 1);
  size_t oem = Out().find("\nError 341: ");
  size_t invalid = Out().find("\nError 37: Invalid command line option(s).\n");
  ASSERT_NE(oem, std::string::npos) << Out();
  ASSERT_NE(invalid, std::string::npos) << Out();
  EXPECT_LT(oem, invalid);
  // The first error printed decides: on another platform the shell sees 341's
  // category.
  Use("other-platform");
  int value = Travlen({"-F", "upd.bin", "-OEMID", "x"});
  EXPECT_EQ(value, static_cast<int>((341u << 8) | 37u));
}

TEST_F(TravlenFrameTest, SilentImpliesYesOnceStartUpHasRun) {
  EXPECT_EQ(UpdateInitCallback(), 0);
  EXPECT_EQ(travlen::gNoPrompt, 0);
  travlen::gSilentMode = 1;
  EXPECT_EQ(UpdateInitCallback(), 0);
  EXPECT_EQ(travlen::gNoPrompt, 1);

  // Through a whole run: the screen falls silent after the banner; the
  // option variables keep what the run set.
  Travlen({"-F", "upd.bin", "-SILENT"});
  EXPECT_EQ(travlen::gSilentMode, 1);
  EXPECT_EQ(travlen::gNoPrompt, 1);
  EXPECT_STREQ(travlen::gUpdateFileName, "upd.bin");
  EXPECT_EQ(Out(), kBanner);

  // The next run starts from cleared options and a speaking screen.
  Use("reference");
  Travlen({"-F", "upd.bin", "-Y"});
  EXPECT_EQ(travlen::gSilentMode, 0);
  EXPECT_EQ(travlen::gNoPrompt, 1);
  EXPECT_NE(Out().size(), strlen(kBanner));
  Use("reference");
  Travlen({"-F", "upd.bin"});
  EXPECT_EQ(travlen::gNoPrompt, 0);
}

TEST_F(TravlenFrameTest, RunsThatEndBeforeAnyCommand) {
  EXPECT_EQ(Travlen({"-VER"}), 0);
  EXPECT_EQ(Out(), kBanner);
  EXPECT_EQ(travlen::gVersion, 1);
  EXPECT_EQ(Travlen({"-h"}), 0);
  EXPECT_NE(Out().find("Travlen [-H|?]"), std::string::npos);
  EXPECT_EQ(platform().trace.Count("open"), 0u);
  // A second -VER in the same process prints the same.
  platform().streams.out.clear();
  EXPECT_EQ(Travlen({"-VER"}), 0);
  EXPECT_EQ(Out(), kBanner);
}

}  // namespace
