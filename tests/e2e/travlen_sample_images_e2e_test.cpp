// The harness's sample images through the built programs: emulate
// --write-image, then Travlen over the reference platform with that file, as
// a newcomer runs it first.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct EmulateRun {
  int exitValue = -1;
  std::string out;
  std::string trace;
};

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

class SampleImages : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/e2e-images-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // build/emulate with these words, in the test's directory, with a trace.
  EmulateRun Emulate(const std::vector<std::string>& words) {
    std::string command = "cd ";
    command.append(Quote(dir_)).append(" && ");
    command.append(Quote(std::string(VEK_BUILD_DIR) + "/emulate"));
    for (const std::string& w : words) command.append(" ").append(Quote(w));
    command.append(" </dev/null 2>&1");
    EmulateRun run;
    std::filesystem::remove(dir_ + "/trace.txt");
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, n);
    int status = pclose(pipe);
    run.exitValue = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir_ + "/trace.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    run.trace = text.str();
    return run;
  }

  std::string dir_;
};

TEST_F(SampleImages, FullImageUpdatesTheReferencePlatform) {
  EmulateRun written = Emulate({"--write-image", "full", "upd.bin"});
  ASSERT_EQ(written.exitValue, 0) << written.out;
  EXPECT_NE(written.out.find("full image of 602112 bytes written to upd.bin"), std::string::npos)
      << written.out;

  EmulateRun run = Emulate({"--trace", "trace.txt", "travlen", "-f", "upd.bin", "-y"});
  EXPECT_EQ(run.exitValue, 0) << run.out;
  EXPECT_NE(run.out.find("Sending the update image to FW for verification:  [ COMPLETE ]\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("FW Update:  [ 100% ("), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("FW Update completed successfully.\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.trace.find("open-descriptors"), std::string::npos) << run.trace;
}

TEST_F(SampleImages, PartialAndRestoreImages) {
  ASSERT_EQ(Emulate({"--write-image", "partial", "part.bin"}).exitValue, 0);
  ASSERT_EQ(Emulate({"--write-image", "restore", "rp.bin"}).exitValue, 0);

  EmulateRun partial = Emulate({"travlen", "-f", "part.bin", "-partid", "locl", "-y"});
  EXPECT_EQ(partial.exitValue, 0) << partial.out;
  EXPECT_NE(partial.out.find("FW Update completed successfully."), std::string::npos)
      << partial.out;

  EmulateRun instance = Emulate({"travlen", "-f", "part.bin", "-partid", "locl", "-instid", "2"});
  EXPECT_EQ(instance.exitValue, 0) << instance.out;

  EmulateRun version = Emulate({"travlen", "-fwver", "rp.bin"});
  EXPECT_EQ(version.exitValue, 0) << version.out;
  EXPECT_NE(version.out.find("FW Version 16.1.0.1700\n"), std::string::npos) << version.out;

  // A restore point is no partial update.
  EmulateRun refused = Emulate({"travlen", "-f", "rp.bin", "-partid", "ftpr", "-y"});
  EXPECT_EQ(refused.exitValue, 1) << refused.out;
  EXPECT_NE(refused.out.find("Error 508: "), std::string::npos) << refused.out;
}

TEST_F(SampleImages, UnknownKindOrMissingFileIsRefused) {
  EmulateRun bad = Emulate({"--write-image", "huge", "x.bin"});
  EXPECT_EQ(bad.exitValue, 125);
  EXPECT_NE(bad.out.find("unknown image kind \"huge\" (full, partial, restore)"), std::string::npos)
      << bad.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.bin"));
  EXPECT_EQ(Emulate({"--write-image", "full"}).exitValue, 125);
  EXPECT_EQ(Emulate({"--write-image", "full", dir_ + "/no/such/dir/x.bin"}).exitValue, 125);
}

}  // namespace
