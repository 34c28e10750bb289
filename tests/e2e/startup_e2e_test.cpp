// Start-up and exit values of both tools end to end: the built harness run
// as a subprocess over the emulated platform's scenarios, and the shipped
// binaries on this machine's real interfaces.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/emulate_run.h"

namespace {

using e2e::kSorventBanner;
using e2e::kTravlenBanner;
using e2e::RunResult;
using e2e::TraceOf;

class ToolRun : public e2e::RunDirTest {
 protected:
  ToolRun() : RunDirTest("e2e-startup") {}

  // Runs a program of the build folder in a fresh working directory.
  RunResult RunProgram(const std::string& program, const std::vector<std::string>& words) {
    NextWorkDir();
    return Run(program, words);
  }

  // build/emulate [--scenario NAME] [--set ...] --trace trace.txt TOOL ARGS...
  RunResult Emulate(const std::string& scenario, const std::string& tool,
                    const std::vector<std::string>& args,
                    const std::vector<std::string>& sets = {}) {
    return RunProgram("emulate", e2e::ToolWords(scenario, sets, tool, args));
  }
};

const char kError37[] = "\nError 37: Invalid command line option(s).\n";
const char kError621[] =
    "\nError 621: Unsupported hardware platform. HW: ha12 Platform. Supported HW: ha11 "
    "Platform.\n";

// The platform was not touched: nothing opened, mapped, run or asked of the
// engine.
void ExpectNoPlatformAccess(const RunResult& r) {
  for (const char* kind : {"open", "mmap", "run", "ioctl", "engine.connect", "engine.request"})
    EXPECT_TRUE(TraceOf(r.trace, kind).empty()) << kind << " in\n" << r.trace;
  EXPECT_FALSE(TraceOf(r.trace, "exit").empty()) << r.trace;
}

TEST_F(ToolRun, AnInvalidLineExitsOneHereAndWithItsCategoryElsewhere) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    const char* banner;
  };
  const Case cases[] = {
      {"sorvent", {"-FEAT"}, kSorventBanner},
      {"sorvent", {"-bogus"}, kSorventBanner},
      {"travlen", {"-F"}, kTravlenBanner},
      {"travlen", {"-PARTID", "FTPR"}, kTravlenBanner},
  };
  for (const Case& c : cases) {
    RunResult r = Emulate("reference", c.tool, c.args);
    EXPECT_EQ(r.exitValue, 1) << c.tool << " " << c.args[0];
    EXPECT_EQ(r.out.rfind(c.banner, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(kError37), std::string::npos) << r.out;
    EXPECT_TRUE(r.hasErrorLog);
    EXPECT_NE(r.errorLog.find(kError37), std::string::npos) << r.errorLog;

    // Type 3: (37 << 8) | 12; the shell keeps the category.
    r = Emulate("other-platform", c.tool, c.args);
    EXPECT_EQ(r.exitValue, 12) << c.tool << " " << c.args[0];
    EXPECT_NE(r.out.find(kError37), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error 621"), std::string::npos) << r.out;
  }
}

TEST_F(ToolRun, HelpExamplesAndVersionNeedNoPlatform) {
  struct Case {
    const char* tool;
    const char* arg;
    const char* shows;
  };
  const Case cases[] = {
      {"sorvent", "-H", "Sorvent [-EXP] [-H|?]"},
      {"sorvent", "-?", "Sorvent [-EXP] [-H|?]"},
      {"sorvent", "-EXP", "This usage will display Kelvo(R) ORAK related feature details."},
      {"sorvent", "-VER", ""},
      {"travlen", "-H", "Travlen [-H|?]"},
      {"travlen", "-EXP", "This usage will update the FW via OXU with the bin file provided."},
      {"travlen", "-VER", ""},
  };
  for (const char* scenario : {"reference", "other-platform"}) {
    for (const Case& c : cases) {
      RunResult r = Emulate(scenario, c.tool, {c.arg});
      EXPECT_EQ(r.exitValue, 0) << c.tool << " " << c.arg << "\n" << r.out;
      EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
      ExpectNoPlatformAccess(r);
      EXPECT_FALSE(r.hasErrorLog);
    }
  }
  // -VER prints the banner and nothing else.
  EXPECT_EQ(Emulate("reference", "sorvent", {"-VER"}).out, kSorventBanner);
  EXPECT_EQ(Emulate("reference", "travlen", {"-VER"}).out, kTravlenBanner);
}

TEST_F(ToolRun, AnotherPlatformStopsAfterStartUpWithError621) {
  for (const char* tool : {"sorvent", "travlen"}) {
    std::vector<std::string> args;
    if (std::string(tool) == "travlen") args = {"-FWVER"};
    RunResult r = Emulate("other-platform", tool, args);
    // (621 << 8) | 4: the shell sees the category 4.
    EXPECT_EQ(r.exitValue, 4) << tool << "\n" << r.out;
    EXPECT_NE(r.out.find(kError621), std::string::npos) << r.out;
    EXPECT_NE(r.errorLog.find(kError621), std::string::npos);
    // The platform layer was started and stopped again: /dev/mem is closed
    // and nothing is left open.
    EXPECT_FALSE(TraceOf(r.trace, "open").empty());
    EXPECT_TRUE(TraceOf(r.trace, "open-descriptors").empty()) << r.trace;
  }
}

TEST_F(ToolRun, TheRegisterDumpRunsWithoutTheEngineDriverAndPastASilentEngine) {
  for (const char* scenario : {"reference", "no-engine-driver", "silent-engine"}) {
    RunResult r = Emulate(scenario, "sorvent", {"-FWSTS"});
    EXPECT_EQ(r.exitValue, 0) << scenario << "\n" << r.out;
    EXPECT_EQ(r.out.rfind(kSorventBanner, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("FW Status Register1: 0x"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\nError "), std::string::npos) << r.out;
    EXPECT_FALSE(r.hasErrorLog);
    EXPECT_TRUE(TraceOf(r.trace, "open-descriptors").empty()) << r.trace;
  }
  // The platform was identified from sysfs: without the driver nothing was
  // asked of the engine, and the silent engine was waited for once.
  RunResult none = Emulate("no-engine-driver", "sorvent", {"-FWSTS"});
  EXPECT_TRUE(TraceOf(none.trace, "engine.connect").empty()) << none.trace;
  RunResult silent = Emulate("silent-engine", "sorvent", {"-FWSTS"});
  EXPECT_FALSE(TraceOf(silent.trace, "engine.silent").empty()) << silent.trace;
  // The wait is the reply time-out of 10 s, in virtual time.
  std::vector<std::string> silentExit = TraceOf(silent.trace, "exit");
  std::vector<std::string> referenceExit =
      TraceOf(Emulate("reference", "sorvent", {"-FWSTS"}).trace, "exit");
  ASSERT_FALSE(silentExit.empty());
  ASSERT_FALSE(referenceExit.empty());
  EXPECT_GE(atof(silentExit.back().c_str()) - atof(referenceExit.back().c_str()), 10.0)
      << silentExit.back();
}

TEST_F(ToolRun, StartUpSucceedsWithoutTheEngineForTheUpdateToolToo) {
  // Start-up passes; the command then fails with an error of its own, never
  // one of start-up's.
  for (const char* scenario : {"no-engine-driver", "silent-engine"}) {
    RunResult r = Emulate(scenario, "travlen", {"-FWVER"});
    EXPECT_EQ(r.out.find("Error 37"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error 62"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error 621"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error 620"), std::string::npos) << r.out;
    EXPECT_TRUE(TraceOf(r.trace, "open-descriptors").empty()) << r.trace;
  }
}

TEST_F(ToolRun, TheVerboseLogHoldsTheScreenText) {
  RunResult r = Emulate("reference", "sorvent", {"-FWSTS", "-VERBOSE", "run.log"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_EQ(WorkFile("run.log"), r.out);
  // A log that cannot be created is error 62.
  r = Emulate("reference", "travlen", {"-FWVER", "-VERBOSE", "no/such/dir/run.log"});
  EXPECT_EQ(r.exitValue, 1) << r.out;
  EXPECT_NE(r.out.find("\nError 62: Fail to create verbose log file.\n"), std::string::npos)
      << r.out;
}

TEST_F(ToolRun, AMissingPhysicalMemoryDeviceFailsStartUp) {
  // The emulated form of this machine: a supported platform without /dev/mem.
  RunResult r = Emulate("reference", "sorvent", {}, {"mem.devmem=absent"});
  EXPECT_EQ(r.exitValue, 1) << r.out;
  EXPECT_NE(r.out.find("Cannot connect to /dev/mem device."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": Internal Error. Unexpected error occurred.\n"), std::string::npos)
      << r.out;
}

// This machine: no engine, no chipset of the supported family and no
// "/dev/mem". As root the platform layer refuses to start, the status is
// printed under its own number with the internal error's text, and as the
// platform is not the supported one the exit value is the status shifted
// left by eight with the category of the internal error (1) in the low
// byte: the shell sees 1.
TEST_F(ToolRun, TheShippedToolsOnThisMachine) {
  if (geteuid() != 0) GTEST_SKIP() << "the shipped tools need root; this test runs as a user";
  if (std::filesystem::exists("/dev/mem"))
    GTEST_SKIP() << "this machine has /dev/mem; the test is for one without it";
  for (const char* tool : {"sorvent", "travlen"}) {
    std::vector<std::string> args;
    if (std::string(tool) == "travlen") args = {"-FWVER"};
    RunResult r = RunProgram(tool, args);
    EXPECT_EQ(r.exitValue, 1) << tool << "\n" << r.out;
    EXPECT_NE(r.out.find("Cannot connect to /dev/mem device."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": Internal Error. Unexpected error occurred.\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(r.hasErrorLog);
    EXPECT_EQ(r.out.find("Error 621"), std::string::npos) << r.out;
    // Help and the version need no platform at all.
    r = RunProgram(tool, {"-VER"});
    EXPECT_EQ(r.exitValue, 0) << r.out;
    EXPECT_FALSE(r.hasErrorLog);
  }
}

}  // namespace
