// Sorvent's security rows end to end: build/emulate run as a subprocess, the
// fuse-state dump written into the working directory, and the keybox row on
// the platforms that change it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted.append("'\\''");
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

class SorventSecurityRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/e2e-security-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Screen text and exit value of build/emulate in the working directory.
  int Sorvent(const std::vector<std::string>& args, const std::vector<std::string>& sets,
              const std::string& scenario, std::string* out) {
    std::string command = "cd ";
    command.append(Quote(dir_)).append(" && ");
    command.append(Quote(std::string(VEK_BUILD_DIR) + "/emulate"));
    command.append(" --scenario ").append(Quote(scenario));
    for (const std::string& s : sets) command.append(" --set ").append(Quote(s));
    command.append(" sorvent");
    for (const std::string& a : args) command.append(" ").append(Quote(a));
    command.append(" </dev/null 2>&1");
    out->clear();
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> DumpFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("FpfState_", 0) == 0) names.push_back(name);
    }
    return names;
  }

  std::string dir_;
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
  EXPECT_TRUE(
      std::regex_match(files[0], std::regex("FpfState_2026-12-21_10-0[0-9]-[0-5][0-9]\\.txt")))
      << files[0];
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
