// What an administrator may hand the tools by mistake, end to end through
// the harness: a directory or a FIFO where an image file belongs, a blank
// setting name, a verbose log named like the error log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/emulate_run.h"

namespace {

using e2e::ReadWhole;
using e2e::RunResult;

class UserInputRun : public e2e::RunDirTest {
 protected:
  UserInputRun() : RunDirTest("e2e-qa") {}

  // Runs the harness in the test's directory with its trace.
  RunResult Emulate(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"--trace", "trace.txt"};
    words.insert(words.end(), args.begin(), args.end());
    return Run("emulate", words);
  }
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
