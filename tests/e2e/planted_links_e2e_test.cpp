// Every file the tools and the library write in the working directory, with
// a symbolic link or a second hard link planted under its name before the
// run: the file the name points to keeps what it holds, and the run says
// what it says for a log or file that cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/emulate_run.h"

namespace {

using e2e::RunResult;

class PlantedLinks : public e2e::RunDirTest {
 protected:
  PlantedLinks() : RunDirTest("e2e-links") {}
};

const char kVictim[] = "victim: nothing may be added or taken\n";
const char kDebugLog[] = "process.env=TULL_DEBUG_LOG=0x0000FFFF";

struct Case {
  const char* name;  // the name planted
  bool hard;         // a hard link, else a symbolic one
  const char* tool;
  std::vector<std::string> sets;
  std::vector<std::string> args;
  int exitValue;
  const char* shown;  // text the screen shows ("" for none in particular)
  bool nameWritten;   // the name holds a file of the run's own afterwards
};

TEST_F(PlantedLinks, TheLinkedFileIsNeverWritten) {
  const Case cases[] = {
      // The library's debug log: the lines are dropped, the run is as ever.
      {"TULLSDK.LOG", true, "sorvent", {kDebugLog}, {"-fwsts"}, 0, "", false},
      {"TULLSDK.LOG", false, "sorvent", {kDebugLog}, {"-fwsts"}, 0, "", false},
      // The tools' logs: a hard link loses its name to a log of the run's
      // own; a symbolic link is refused (the verbose log: error 62, the error
      // log: the messages reach the screen only).
      {"v.log", true, "sorvent", {}, {"-fwsts", "-verbose", "v.log"}, 0, "", true},
      {"v.log", false, "sorvent", {}, {"-fwsts", "-verbose", "v.log"}, 1, "Error 62: ", false},
      {"error.log", true, "sorvent", {}, {"-bogus"}, 1, "Error 37: ", true},
      {"error.log", false, "sorvent", {}, {"-bogus"}, 1, "Error 37: ", false},
      // A restore point is only ever a new file.
      {"rp.bin", true, "travlen", {"fwu.rp_size=20000"}, {"-save", "rp.bin"}, 1, "Error ", false},
      {"rp.bin", false, "travlen", {"fwu.rp_size=20000"}, {"-save", "rp.bin"}, 1, "Error ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.hard ? " as a hard link" : " as a symbolic link"));
    NextWorkDir();
    const std::string victim = work_ + "/victim.txt";
    { std::ofstream(victim) << kVictim; }
    const std::string planted = work_ + "/" + c.name;
    ASSERT_EQ(
        c.hard ? link(victim.c_str(), planted.c_str()) : symlink(victim.c_str(), planted.c_str()),
        0);

    RunResult r = Run("emulate", e2e::ToolWords("reference", c.sets, c.tool, c.args));
    EXPECT_EQ(r.exitValue, c.exitValue) << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    EXPECT_EQ(WorkFile("victim.txt"), kVictim);
    struct stat st;
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    if (c.nameWritten) {
      // A file of its own, holding the run's text.
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_NE(WorkFile(c.name), "");
      EXPECT_NE(WorkFile(c.name), kVictim);
    }
  }
}

TEST_F(PlantedLinks, WithoutALinkTheDebugLogIsWritten) {
  // The same run as above, to show that the dropped lines are the link's
  // doing: a plain name gets the library's debug text.
  NextWorkDir();
  RunResult r = Run("emulate", e2e::ToolWords("reference", {kDebugLog}, "sorvent", {"-fwsts"}));
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_NE(WorkFile("TULLSDK.LOG").find("-------------Opening debuglog file-------------"),
            std::string::npos);
}

}  // namespace
