// Sorvent's frame: the runs that end before any command, the register dump
// that needs no other preparation, and the preparation's failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/output.h"
#include "infotool/sorvent.h"
#include "infotool/sorvent_params.h"
#include "tests/engine/startup_fixture.h"

namespace {

const char kBanner[] =
    "Kelvo (R) Sorvent Version: 1.0.0.0001\nCopyright (C) 2024. All rights reserved.\n\n";

class SorventFrameTest : public StartupTest {
 protected:
  int Sorvent(std::vector<std::string> words) { return Run(SorventMain, "Sorvent", words); }
  // Physical mappings made during the run (the platform layer's and the
  // flash controller's).
  size_t Mappings() const {
    size_t count = 0;
    for (const emu::TraceEvent& e : platform().trace.Events())
      if (e.kind == "mmap") ++count;
    return count;
  }
};

TEST_F(SorventFrameTest, VersionHelpAndExamplesReadNoRegister) {
  Use("reference");
  EXPECT_EQ(Sorvent({"-VER"}), 0);
  EXPECT_EQ(Out(), kBanner);
  EXPECT_EQ(Sorvent({"-EXP", "feat"}), 0);
  EXPECT_EQ(Sorvent({"-?"}), 0);
  EXPECT_EQ(platform().trace.Count("open"), 0u);
  EXPECT_EQ(platform().trace.Count("engine.request"), 0u);
}

TEST_F(SorventFrameTest, TheRegisterDumpNeedsTheRegistersOnly) {
  // An engine in recovery: the preparation would stop there, -FWSTS does
  // not.
  Use("reference", {"fwsts.reg1=0x10000242"});
  EXPECT_EQ(Sorvent({"-FWSTS"}), 0) << Out();
  EXPECT_NE(Out().find("FW Status Register1: 0x10000242"), std::string::npos) << Out();
  EXPECT_EQ(Out().find("\nError "), std::string::npos) << Out();

  // Registers that cannot be read anywhere: error 61.
  Use("reference", {"fwsts.reg1=0xFFFFFFFF", "smbios.fwsts=none"});
  EXPECT_EQ(Sorvent({"-FWSTS"}), 1);
  EXPECT_NE(Out().find("\nError 61: Fail to read FW Status Register value.\n"), std::string::npos)
      << Out();
}

TEST_F(SorventFrameTest, ThePreparationStopsAtTheFirstFailure) {
  ParseResult result;
  // Unreadable registers: 61, printed once, by the register read.
  Use("reference", {"fwsts.reg1=0xFFFFFFFF", "smbios.fwsts=none"});
  sorvent::ResetOptions();
  ASSERT_EQ(CommonInit(&sorvent::gCommandLine, 1, nullptr, nullptr, &result), 0u);
  EXPECT_EQ(InitPlatformAccess(1, 1), 61u);
  EXPECT_NE(Out().find("\nError 61: "), std::string::npos) << Out();
  EXPECT_EQ(Out().find("\nError 61: "), Out().rfind("\nError 61: ")) << Out();
  CommonCleanUp(nullptr);

  // An engine in recovery or disabled is refused with its own error,
  // printed, and the flash controller is left alone.
  struct Case {
    const char* register1;
    u32 error;
  };
  const Case cases[] = {{"fwsts.reg1=0x10000242", 280}, {"fwsts.reg1=0x10010245", 198}};
  for (const Case& c : cases) {
    Use("reference", {c.register1});
    sorvent::ResetOptions();
    ASSERT_EQ(CommonInit(&sorvent::gCommandLine, 1, nullptr, nullptr, &result), 0u);
    size_t mappings = Mappings();
    EXPECT_EQ(InitPlatformAccess(1, 1), c.error) << c.register1;
    std::string line = "\nError ";
    line.append(std::to_string(c.error)).append(": ");
    EXPECT_NE(Out().find(line), std::string::npos) << Out();
    EXPECT_EQ(Mappings(), mappings);
    CommonCleanUp(nullptr);
    EXPECT_EQ(SetOrakToolErrorEnvironmentVar(c.error), 1u);
  }
}

TEST_F(SorventFrameTest, VersionCommandsDoNotScanTheFlash) {
  // -BRIKVER and -INTVER prepare without the flash scan: nothing beyond the
  // platform layer's own mapping is made.
  for (const char* option : {"-BRIKVER", "-INTVER"}) {
    Use("reference");
    Sorvent({option});
    EXPECT_EQ(Mappings(), 0u) << option << "\n" << platform().trace.Dump();
    EXPECT_EQ(Out().find("\nError 37"), std::string::npos) << Out();
  }
}

}  // namespace
