// What an administrator may hand the tools by mistake, end to end through
// the harness: a directory or a FIFO where an image file belongs, a blank
// setting name, a verbose log named like the error log.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RunResult {
  int exitValue = -1;
  std::string out;  // standard output and error together
  std::string trace;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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

class UserInputRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/e2e-qa-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Runs the harness in the test's directory; a run that hangs is stopped
  // after a minute and reads as exit value 124.
  RunResult Emulate(const std::vector<std::string>& args) {
    std::string command = "cd ";
    command.append(Quote(dir_)).append(" && timeout 60 ");
    command.append(Quote(std::string(VEK_BUILD_DIR) + "/emulate"));
    command.append(" --trace trace.txt");
    for (const std::string& a : args) command.append(" ").append(Quote(a));
    command += " </dev/null 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.out.append(buffer, n);
    int status = pclose(pipe);
    result.exitValue = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.trace = ReadWhole(dir_ + "/trace.txt");
    return result;
  }

  std::string dir_;
};

const char kError13[] = "\nError 13: An unknown error occurred while opening the file.\n";

TEST_F(UserInputRun, AnImageThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkdir((dir_ + "/images").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir_ + "/pipe.bin").c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> args;
    const char* followUp;  // the command's own error after the file's, if any
  };
  const Case cases[] = {
      {{"travlen", "-f", "images", "-y"}, nullptr},
      {{"travlen", "-f", "pipe.bin", "-y"}, nullptr},
      {{"travlen", "-fwver", "images"}, "\nError 342: Display FW Version failed.\n"},
      {{"travlen", "-fwver", "pipe.bin"}, "\nError 342: Display FW Version failed.\n"},
      {{"travlen", "-partver", "WCOD", "-f", "pipe.bin"},
       "\nError 358: Display Partition Version failed.\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Emulate(c.args);
    std::string line = c.args[1] + " " + c.args[2];
    EXPECT_EQ(r.exitValue, 1) << line << "\n" << r.out;
    EXPECT_NE(r.out.find(kError13), std::string::npos) << line << "\n" << r.out;
    if (c.followUp != nullptr) {
      EXPECT_NE(r.out.find(c.followUp), std::string::npos) << r.out;
    }
    // Nothing was sent to the engine's update client and nothing stays open.
    EXPECT_EQ(r.trace.find("fwu START"), std::string::npos) << line;
    EXPECT_EQ(r.trace.find("open-descriptors"), std::string::npos) << line << "\n" << r.trace;
  }
}

TEST_F(UserInputRun, ABlankSettingNameIsNotFound) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"sorvent", "-feat", ""},
        std::vector<std::string>{"sorvent", "-feat", "   ", "-value", "Enabled"}}) {
    RunResult r = Emulate(args);
    EXPECT_EQ(r.exitValue, 1);
    EXPECT_NE(r.out.find("\nError 67: Feature not found.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Internal Error"), std::string::npos) << r.out;
  }
}

TEST_F(UserInputRun, AVerboseLogNamedErrorLogHoldsTheScreenText) {
  RunResult r = Emulate({"sorvent", "-feat", "No Such Setting", "-verbose", "error.log"});
  EXPECT_EQ(r.exitValue, 1);
  ASSERT_NE(r.out.find("\nError 67: Feature not found.\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadWhole(dir_ + "/error.log"), r.out);
}

}  // namespace
