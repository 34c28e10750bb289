// Help and example screens, against golden texts of the two tools' tables.
#include "framework/help_screens.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/output.h"
#include "infotool/sorvent_params.h"
#include "tests/framework/framework_fixture.h"
#include "updatetool/travlen_params.h"

namespace {

// Compares with tests/framework/data/<name>; on a difference the text is
// also written to <build>/<name>.actual for a look.
void ExpectGolden(const std::string& name, const std::string& actual) {
  std::ifstream in(std::string(VEK_TEST_DATA) + "/" + name, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden file " << name;
  std::stringstream golden;
  golden << in.rdbuf();
  if (golden.str() != actual) {
    std::ofstream out(std::string(VEK_BUILD_DIR) + "/" + name + ".actual", std::ios::binary);
    out << actual;
  }
  EXPECT_EQ(actual, golden.str()) << name;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class HelpTest : public FrameworkTest {
 protected:
  i32 Example(std::vector<std::string> words) {
    ClearScreen();
    std::vector<char*> argv;
    std::string program = "tool";
    argv.push_back(program.data());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return DisplayExample(static_cast<u32>(argv.size() - 1), argv.data(), sequences_);
  }
  RuleSequence* sequences_ = sorvent::RuleSequences;
};

TEST_F(HelpTest, InformationToolHelp) {
  RegisterToolCommandLine(&sorvent::gCommandLine);
  DisplayHelpMenu();
  ExpectGolden("sorvent_help.txt", Out());
  // Every help text starts in column 20; the hidden parameter is nowhere.
  for (const std::string& line : Lines(Out())) {
    if (line.empty() || line[0] != '-') continue;
    ASSERT_GT(line.size(), 20u);
    EXPECT_EQ(line[19], ' ') << line;
    EXPECT_NE(line[20], ' ') << line;
  }
  EXPECT_EQ(Out().find("INTVER"), std::string::npos);
}

TEST_F(HelpTest, UpdateToolHelpWrapsItsUsageLine) {
  RegisterToolCommandLine(&travlen::gCommandLine);
  DisplayHelpMenu();
  ExpectGolden("travlen_help.txt", Out());
  std::vector<std::string> lines = Lines(Out());
  ASSERT_GE(lines.size(), 3u);
  for (size_t i = 0; i < 3 && lines[i].size() > 0; ++i) EXPECT_LE(lines[i].size(), 80u);
  EXPECT_EQ(lines[1].substr(0, 9), "        [");
}

TEST_F(HelpTest, ExampleScreens) {
  RegisterToolCommandLine(&sorvent::gCommandLine);
  EXPECT_EQ(Example({"-EXP"}), 1);
  ExpectGolden("sorvent_exp.txt", Out());

  EXPECT_EQ(Example({"-EXP", "feat"}), 1);
  ExpectGolden("sorvent_exp_feat.txt", Out());

  // Two names: only the sequence holding both.
  EXPECT_EQ(Example({"-EXP", "FEAT", "value"}), 1);
  EXPECT_NE(Out().find("  1. -FEAT <name> -VALUE <value> [-VERBOSE [filename]] [-PAGE] [-JSON] \n"),
            std::string::npos);
  EXPECT_EQ(Out().find("  2."), std::string::npos);

  // A hidden parameter shows no sequence.
  EXPECT_EQ(Example({"-EXP", "INTVER"}), 0);
  EXPECT_EQ(Out(), "\n There are no valid command-line sequences with the parameters provided.\n");

  // An unknown name: error 38 and nothing more.
  EXPECT_EQ(Example({"-EXP", "NOPE", "FEAT"}), 0);
  EXPECT_EQ(Out(), "\n\nError 38: The following Parameter is not a valid option: NOPE.\n");
  EXPECT_EQ(GetInnerErrorCode(), 38u);

  EXPECT_EQ(DisplayExample(2, nullptr, sorvent::RuleSequences), 0);
  char* argv[] = {nullptr, nullptr};
  EXPECT_EQ(DisplayExample(2, argv, nullptr), 0);
}

TEST_F(HelpTest, UpdateToolExamplesWrapLongSequences) {
  RegisterToolCommandLine(&travlen::gCommandLine);
  sequences_ = travlen::RuleSequences;
  EXPECT_EQ(Example({"-EXP", "F"}), 1);
  ExpectGolden("travlen_exp_f.txt", Out());
  for (const std::string& line : Lines(Out())) EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(HelpTest, ScreensAreLoggedAndPagedWhileTheyPrint) {
  RegisterToolCommandLine(&sorvent::gCommandLine);
  ASSERT_EQ(SetLogFilePath("verbose.log", 0), 0u);
  platform.streams.stdinIsTerminal = true;
  platform.streams.stdoutIsTerminal = true;
  platform.streams.window = {6, 80, 0, 0};
  FeedInput("\n\n\n\n");
  DisplayHelpMenu();
  EXPECT_NE(Out().find("- Press Enter key to continue -"), std::string::npos);
  ExitHandler();
  std::string logged = ReadFile("verbose.log");
  EXPECT_NE(logged.find("Sorvent [-EXP] [-H|?]"), std::string::npos);
  EXPECT_EQ(logged.find("Press Enter"), std::string::npos);

  // Paging is off again afterwards.
  ClearScreen();
  for (int i = 0; i < 20; ++i) TextOutput(kMessageNormal, "line\n");
  EXPECT_EQ(Out().find("Press Enter"), std::string::npos);
}

TEST_F(HelpTest, AHelpLineTooLongForItsBufferEndsTheScreen) {
  std::string longHelp(300, 'h');
  ParamEntry params[] = {
      {.flags = PARAM_END},
      {.names = "A", .helpText = "first"},
      {.names = "B", .helpText = longHelp.c_str()},
      {.names = "C", .helpText = "never shown"},
      {.flags = PARAM_END},
  };
  const TextBlockRow end[] = {"the end\n", ""};
  InitCommandLine(params, nullptr, "t", nullptr, end, nullptr);
  DisplayHelpMenu();
  EXPECT_EQ(Out(), "t [-A] [-B] [-C] \n\n-A  first \n");
}

// The validation callback of a row decides whether the screens show it.
void Validates(u32, void* argument, ParamEntry* row) {
  row->validationFlags |= *static_cast<u8*>(argument) != 0 ? VALIDATION_VALIDATED : 0;
}

TEST_F(HelpTest, ValidationLeavesRowsOut) {
  ParamEntry params[] = {
      {.flags = PARAM_END},
      {.names = "A", .helpText = "always"},
      {.names = "B",
       .flags = PARAM_EXAMPLE_VALIDATES,
       .validationArgument = {0},
       .validationFlags = VALIDATION_HAS_CALLBACK,
       .validationCallback = Validates,
       .helpText = "left out"},
      {.names = "C",
       .validationArgument = {1},
       .validationFlags = VALIDATION_HAS_CALLBACK,
       .validationCallback = Validates,
       .helpText = "validated"},
      // Not called: the flags already hold the verdict.
      {.names = "D",
       .validationFlags = VALIDATION_HAS_CALLBACK | VALIDATION_NO_CALL | VALIDATION_FAILED,
       .validationCallback = Validates,
       .helpText = "failed"},
      {.flags = PARAM_END},
  };
  InitCommandLine(params, nullptr, "t", nullptr, nullptr, nullptr);
  DisplayHelpMenu();
  EXPECT_EQ(Out(), "t [-A] [-C] [-D] \n\n-A  always \n-C  validated \n-D  failed \n");

  RuleSequence sequences[] = {
      {1, {{1, RULE_REQUIRED}, {2, 0}, RuleSequenceEntry{0, RULE_END}}},
      {2, {{1, RULE_REQUIRED}, {3, 0}, RuleSequenceEntry{0, RULE_END}}},
      {0, {RuleSequenceEntry{0, RULE_END}}},
  };
  sequences_ = sequences;
  EXPECT_EQ(Example({"-EXP", "A"}), 1);
  // The first sequence keeps its number but is not printed.
  EXPECT_EQ(Out(),
            "\n The parameters provided are supported in the following command-line sequences:\n\n"
            "  2. -A [-C] \n"
            "\n Using -EXP without any additional input will display examples of \n"
            " common command-line input.\n");
}

}  // namespace
