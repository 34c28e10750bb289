// The common start-up, clean-up and exit value, run in-process over the
// emulated platform with Sorvent's real command-line tables.
#include "engine/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chipset.h"
#include "engine/pci_helpers.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "infotool/sorvent_params.h"
#include "tests/engine/startup_fixture.h"

namespace {

const char kBanner[] =
    "Kelvo (R) Sorvent Version: 1.0.0.0001\nCopyright (C) 2024. All rights reserved.\n\n";

// What the callbacks saw.
int gPostCalls = 0;
int gCleanUpCalls = 0;
i32 gPostResult = 0;
i32 PostInit() {
  ++gPostCalls;
  return gPostResult;
}
void CleanUp() { ++gCleanUpCalls; }

class CommonInitTest : public StartupTest {
 protected:
  void SetUp() override {
    gPostCalls = 0;
    gCleanUpCalls = 0;
    gPostResult = 0;
    sorvent::ResetOptions();
  }

  u32 Init(std::vector<std::string> words, CommonInitCallbacks* callbacks = nullptr) {
    words_ = std::move(words);
    argv_.clear();
    program_ = "Sorvent";
    argv_.push_back(program_.data());
    for (std::string& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
    result = ParseResult{0xEE, 0xEEEE};
    return CommonInit(&sorvent::gCommandLine, static_cast<i32>(argv_.size() - 1), argv_.data(),
                      callbacks, &result);
  }

  // Nothing of the platform was touched: no node opened, nothing mapped,
  // no program run, no engine request.
  void ExpectNoPlatformAccess() {
    for (const char* kind : {"open", "mmap", "run", "ioctl", "engine.connect", "engine.request"})
      EXPECT_EQ(platform().trace.Count(kind), 0u) << kind;
  }

  ParseResult result;
  CommonInitCallbacks callbacks = {PostInit, CleanUp};

 private:
  std::string program_;
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

TEST_F(CommonInitTest, ASupportedPlatformStartsAndCleansUp) {
  Use("reference");
  EXPECT_EQ(Init({"-VERBOSE", "run.log"}, &callbacks), 0u);
  EXPECT_EQ(result.flags, PARSE_VALID);
  EXPECT_EQ(result.sequenceId, sorvent::kSeqAllFeatures);
  EXPECT_EQ(sorvent::gVerbose, 1);
  EXPECT_EQ(PciUtilsIsStarted(), 1);
  EXPECT_EQ(RetrieveVrkType(), kSupportedPlatformType);
  EXPECT_EQ(gPostCalls, 1);
  EXPECT_EQ(gCleanUpCalls, 0);
  // The banner opens the screen and the verbose log alike.
  EXPECT_EQ(Out().rfind(kBanner, 0), 0u);
  ExitHandler();
  EXPECT_EQ(File("run.log").rfind(kBanner, 0), 0u);
  EXPECT_FALSE(Exists("error.log"));

  CommonCleanUp(&callbacks);
  EXPECT_EQ(PciUtilsIsStarted(), 0);
  EXPECT_EQ(gCleanUpCalls, 1);
  EXPECT_EQ(SetOrakToolErrorEnvironmentVar(0), 0u);
  // A record without callbacks, or none at all, is fine.
  CommonInitCallbacks none = {nullptr, nullptr};
  CommonCleanUp(&none);
  CommonCleanUp(nullptr);
}

TEST_F(CommonInitTest, HelpExamplesAndVersionLeaveThePlatformAlone) {
  struct Case {
    std::vector<std::string> words;
    u8 flags;
    u32 sequenceId;
  };
  const Case cases[] = {
      {{"-H"}, PARSE_VALID | PARSE_HELP_SHOWN, 0},
      {{"-?"}, PARSE_VALID | PARSE_HELP_SHOWN, 0},
      {{"-EXP"}, PARSE_VALID | PARSE_EXAMPLE_SHOWN, 0},
      {{"-EXP", "FEAT"}, PARSE_VALID | PARSE_EXAMPLE_SHOWN, 0},
      {{"-VER"}, PARSE_VALID, sorvent::kSeqVersion},
  };
  for (const Case& c : cases) {
    Use("reference");
    EXPECT_EQ(Init(c.words, &callbacks), 0u) << c.words[0];
    EXPECT_EQ(result.flags, c.flags) << c.words[0];
    EXPECT_EQ(result.sequenceId, c.sequenceId) << c.words[0];
    EXPECT_EQ(PciUtilsIsStarted(), 0);
    EXPECT_EQ(GetInnerErrorCode(), 0u);
    ExpectNoPlatformAccess();
  }
  EXPECT_EQ(gPostCalls, 0);
  EXPECT_EQ(gCleanUpCalls, 0);
}

TEST_F(CommonInitTest, AnInvalidLineIsError37AndStillIdentifiesThePlatform) {
  Use("reference");
  EXPECT_EQ(Init({"-FEAT"}, &callbacks), 1u);
  EXPECT_EQ(result.flags, 0);
  EXPECT_NE(Out().find("Sorvent [-EXP]"), std::string::npos);  // the help screen
  EXPECT_NE(Out().find("\nError 37: Invalid command line option(s).\n"), std::string::npos);
  EXPECT_EQ(GetInnerErrorCode(), 37u);
  EXPECT_EQ(gPlatformCache.filled, 1);
  EXPECT_EQ(PciUtilsIsStarted(), 0);
  EXPECT_EQ(gPostCalls, 0);
  EXPECT_EQ(gCleanUpCalls, 1);
  EXPECT_NE(File("error.log").find("Error 37: Invalid command line option(s)."), std::string::npos);

  // Off the supported platform the shell sees the category (12).
  Use("other-platform");
  u32 value = Init({"-VALUE", "x"}, &callbacks);
  EXPECT_EQ(value, (37u << 8) | 12u);
  EXPECT_EQ(value & 0xFF, 12u);
}

TEST_F(CommonInitTest, AVerboseLogThatCannotBeCreatedIsError62) {
  Use("reference");
  EXPECT_EQ(Init({"-VERBOSE", Path("no/such/dir/run.log")}, &callbacks), 1u);
  EXPECT_NE(Out().find("\nError 62: Fail to create verbose log file.\n"), std::string::npos);
  EXPECT_EQ(GetInnerErrorCode(), 62u);
  EXPECT_EQ(gCleanUpCalls, 1);
  EXPECT_EQ(PciUtilsIsStarted(), 0);
}

TEST_F(CommonInitTest, APlatformLayerThatCannotStartIsItsStatus) {
  Use("reference", {"mem.devmem=absent"});
  EXPECT_EQ(Init({}, &callbacks), 1u);
  u32 status = GetInnerErrorCode();
  EXPECT_GE(status, 0xC86A0000u);
  // The status has no text of its own: the internal error's text is shown.
  std::string line = "\nError ";
  line.append(std::to_string(static_cast<int>(status))).append(": ");
  line.append(GetErrorString(3)).append("\n");
  EXPECT_NE(Out().find("Cannot connect to /dev/mem device."), std::string::npos);
  EXPECT_NE(Out().find(line), std::string::npos) << Out();
  EXPECT_EQ(PciUtilsIsStarted(), 0);
  EXPECT_EQ(gCleanUpCalls, 1);
  EXPECT_EQ(gPostCalls, 0);
}

TEST_F(CommonInitTest, AnotherPlatformTypeIsError621) {
  Use("other-platform");
  u32 value = Init({}, &callbacks);
  EXPECT_EQ(value, (621u << 8) | 4u);
  EXPECT_NE(Out().find("\nError 621: Unsupported hardware platform. HW: ha12 Platform. "
                       "Supported HW: ha11 Platform.\n"),
            std::string::npos)
      << Out();
  EXPECT_EQ(PciUtilsIsStarted(), 0);
  EXPECT_EQ(gCleanUpCalls, 1);
  EXPECT_EQ(gPostCalls, 0);
}

// A chipset in no row of the table: its error, then 620; the first error
// printed decides the value, on a platform that stays unidentified.
TEST_F(CommonInitTest, AnUnidentifiedChipsetIsItsErrorThen620) {
  Use("reference", {"pci.lpc_device_id=0x1234"});
  u32 value = Init({}, &callbacks);
  EXPECT_NE(Out().find("\nError 39: VRK is not supported.\n\nError 620: Unknown hardware "
                       "platform.\n"),
            std::string::npos)
      << Out();
  EXPECT_EQ(GetInnerErrorCode(), 39u);
  EXPECT_EQ(value, (39u << 8) | GetErrorCategory(39));
  EXPECT_EQ(gPlatformCache.filled, 0);
  EXPECT_EQ(PciUtilsIsStarted(), 0);
  EXPECT_EQ(gCleanUpCalls, 1);
  EXPECT_EQ(gPostCalls, 0);
}

TEST_F(CommonInitTest, AFailingPostInitialisationStepEndsStartUp) {
  Use("reference");
  gPostResult = 3;
  EXPECT_EQ(Init({}, &callbacks), 1u);
  EXPECT_EQ(gPostCalls, 1);
  EXPECT_EQ(gCleanUpCalls, 1);
  EXPECT_EQ(PciUtilsIsStarted(), 0);
  // The step printed nothing: its code decides, unprinted.
  EXPECT_EQ(GetInnerErrorCode(), 0u);
}

TEST_F(CommonInitTest, ARunStartsFromAClearState) {
  Use("reference");
  EXPECT_EQ(Init({"-FEAT"}), 1u);
  EXPECT_EQ(GetInnerErrorCode(), 37u);
  // The next run forgets the first one's errors, logs and platform type.
  Use("other-platform");
  EXPECT_EQ(Init({"-H"}), 0u);
  EXPECT_EQ(GetInnerErrorCode(), 0u);
  EXPECT_EQ(gPlatformCache.filled, 0);
  EXPECT_EQ(SetOrakToolErrorEnvironmentVar(0), 0u);
  EXPECT_EQ(gPlatformCache.filled, 1);
  EXPECT_EQ(RetrieveVrkType(), 3);
}

// The exit value from the platform type, the errors and warnings printed
// and the command's result.
struct ExitCase {
  const char* name;
  i32 platformType;
  u32 printedError;  // 0: none
  bool warning;
  u32 code;
  u32 value;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitValueTest : public StartupTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitValueTest, FollowsTheRule) {
  const ExitCase& c = GetParam();
  Use("reference");
  ResetFrameworkState();
  gPlatformCache = PlatformCache{1, c.platformType, 0};
  if (c.warning) WarningMessage(3);
  if (c.printedError != 0) ErrorMessage(c.printedError);
  EXPECT_EQ(SetOrakToolErrorEnvironmentVar(c.code), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitValueTest,
    ::testing::Values(ExitCase{"SupportedSuccess", 2, 0, false, 0, 0},
                      ExitCase{"SupportedWarningOnly", 2, 0, true, 0, 2},
                      ExitCase{"SupportedUnprintedCode", 2, 0, false, 3, 1},
                      ExitCase{"SupportedPrintedError", 2, 61, true, 0, 1},
                      ExitCase{"OtherUnprintedCode", 3, 0, false, 5, (5u << 8) | 5u},
                      ExitCase{"OtherPrintedErrorDecides", 3, 37, false, 5, (37u << 8) | 12u},
                      ExitCase{"OtherWarningOnly", 3, 0, true, 0, 2},
                      ExitCase{"OtherSuccess", 3, 0, false, 0, 0},
                      ExitCase{"UnknownTypePrintedError", 9, 620, false, 0, (620u << 8) | 4u}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
