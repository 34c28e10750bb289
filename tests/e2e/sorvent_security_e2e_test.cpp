// Sorvent's security rows end to end: build/emulate run as a subprocess, the
// fuse-state dump written into the working directory, and the keybox row on
// the platforms that change it.
#include <ctype.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/emulate_run.h"

namespace {

// Every run shares the test's directory: a dump one run writes is there for
// the next.
class SorventSecurityRun : public e2e::RunDirTest {
 protected:
  SorventSecurityRun() : RunDirTest("e2e-security") {}

  // Screen text and exit value of build/emulate in the working directory.
  int Sorvent(const std::vector<std::string>& args, const std::vector<std::string>& sets,
              const std::string& scenario, std::string* out) {
    std::vector<std::string> words = {"--scenario", scenario};
    for (const std::string& s : sets) words.insert(words.end(), {"--set", s});
    words.push_back("sorvent");
    words.insert(words.end(), args.begin(), args.end());
    e2e::RunResult run = Run("emulate", words);
    *out = run.out;
    return run.exitValue;
  }

  std::vector<std::string> DumpFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("FpfState_", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

TEST_F(SorventSecurityRun, ADirtyFuseDumpIsWrittenOnceAndNeverOverwritten) {
  // Byte 0 blown beside the fuses every part has. Every run starts the
  // emulated clock afresh, so both runs pick the same name.
  std::string dump = "mca.fuse_dump=01";
  for (int i = 1; i < 256; ++i) {
    if (i == 35) {
      dump.append("0f");
    } else if (i >= 112 && i < 116) {
      dump.append("ff");
    } else {
      dump.append("00");
    }
  }
  std::string out;
  EXPECT_EQ(Sorvent({"-FEAT", "FPF State"}, {dump}, "reference", &out), 0) << out;
  EXPECT_NE(out.find("FPF State: Dirty - Unexpected blown fuses\n"), std::string::npos) << out;
  std::vector<std::string> files = DumpFiles();
  ASSERT_EQ(files.size(), 1u);
  // The emulated wall clock starts at 2026-12-21 10:00:00 UTC.
  const std::string& name = files[0];
  EXPECT_TRUE(name.size() == 32 && name.compare(0, 23, "FpfState_2026-12-21_10-") == 0 &&
              name[23] == '0' && isdigit(name[24]) && name[25] == '-' && name[26] >= '0' &&
              name[26] <= '5' && isdigit(name[27]) && name.compare(28, 4, ".txt") == 0)
      << name;
  std::ifstream in(dir_ + "/" + files[0]);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_EQ(text.str().size(), 64u * 9);
  EXPECT_EQ(text.str().substr(0, 18), "10000000\n00000000\n");

  // The second run finds the name taken: the row is not available and the
  // first dump stays as it was.
  EXPECT_EQ(Sorvent({"-FEAT", "FPF State"}, {dump}, "reference", &out), 1) << out;
  EXPECT_NE(out.find("FPF State: Not Available\n"), std::string::npos) << out;
  std::ifstream again(dir_ + "/" + files[0]);
  std::stringstream second;
  second << again.rdbuf();
  EXPECT_EQ(second.str(), text.str());
}

TEST_F(SorventSecurityRun, KeyboxRowOnThePlatformsThatChangeIt) {
  struct Case {
    const char* scenario;
    const char* line;
    int exitValue;
  };
  const Case cases[] = {
      {"reference", "Keybox: Provisioned\n", 0},
      {"no-keybox", "Keybox: Not Provisioned\n", 0},
      // A keybox client that never answers: the value cannot be read.
      {"silent-keybox", "Keybox: Not Available\n", 1},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Sorvent({"-FEAT", "Keybox"}, {}, c.scenario, &out), c.exitValue) << c.scenario;
    EXPECT_NE(out.find(c.line), std::string::npos) << c.scenario << "\n" << out;
  }
  std::string out;
  EXPECT_EQ(Sorvent({"-FEAT", "Re-key needed", "-VALUE", "FALSE"}, {}, "reference", &out), 0)
      << out;
  EXPECT_EQ(Sorvent({"-FEAT", "Re-key needed", "-VALUE", "False"}, {"keyprov.rekey=1"}, "reference",
                    &out),
            1)
      << out;
  EXPECT_NE(out.find("Re-key needed actual value is - True."), std::string::npos) << out;
}

}  // namespace
