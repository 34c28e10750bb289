// Screen output, colours, the pager, prompts and the two logs.
#include "framework/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/core/tool_run.h"
#include "framework/message_catalogue.h"
#include "tests/framework/framework_fixture.h"

namespace {

// The screen text without the colour sequences.
std::string StripColours(const std::string& text) {
  // Copies the text but jumps over each sequence from the escape and "[" to the next 'm'; the
  // loop's own step then passes the 'm'. "\33[31mA\33[0m" becomes "A".
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\33' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find('m', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    // An escape that has no 'm' after it also gets here and stays in the text.
    plain += text[i];
  }
  return plain;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search goes on one character after the last match, so overlapping matches count too: "aa"
  // is found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Must match the pager's text exactly, or the tests that expect no prompt would pass without
// checking anything. The line feed after it is not part of it.
const std::string kPagerPrompt = "- Press Enter key to continue -";

using OutputTest = FrameworkTest;

TEST_F(OutputTest, ErrorsAreRememberedFirstAndLast) {
  // Code 0 means no error: nothing is shown or remembered, and no log is created.
  ErrorMessage(0);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(GetInnerErrorCode(), 0u);
  EXPECT_FALSE(Exists("error.log"));

  ErrorMessage(62);
  ErrorMessage(37);
  // The first error stays as the inner code while the latest code follows each message. The third
  // error below, 38, leaves the 62 in place too.
  EXPECT_EQ(GetInnerErrorCode(), 62u);
  EXPECT_EQ(GetLatestPrintedErrorCode(), 37u);
  EXPECT_EQ(HasWarnings(), 0);
  EXPECT_EQ(Out(),
            "\nError 62: Fail to create verbose log file.\n"
            "\nError 37: Invalid command line option(s).\n");

  // The arguments fill the error text.
  ClearScreen();
  ErrorMessage(38, "FOO");
  EXPECT_EQ(Out(), "\nError 38: The following Parameter is not a valid option: FOO.\n");
  EXPECT_EQ(GetInnerErrorCode(), 62u);
}

TEST_F(OutputTest, AnErrorPrintedWithoutItsArgumentsLeavesItsDirectivesEmpty) {
  // 621 holds a "%s" for the hardware text; a code handed up from below is
  // printed with no arguments at all.
  ErrorMessage(621);
  ErrorMessage(621, "HW: a. Supported HW: b.");
  ErrorMessageAsWarning(621);
  std::string out = StripColours(Out());
  // Only the directive goes; the blank before it stays, hence the space before the line feed.
  EXPECT_NE(out.find("Error 621: Unsupported hardware platform. \n"), std::string::npos) << out;
  EXPECT_NE(out.find("Error 621: Unsupported hardware platform. HW: a. Supported HW: b.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(CountOf(out, "Unsupported hardware platform."), 3u);
}

// A "%%" stays as two characters, so the result can still serve as a format. The capacity includes
// the terminator: "abcdef" with 4 gives "abc". In "ab%%" with 4 the pair would need five bytes in
// all, so it is dropped whole and not cut to a single percent sign.
TEST(StripFormatDirectives, RemovesEveryDirectiveButKeepsPercentSigns) {
  struct Case {
    const char* text;
    size_t capacity;
    const char* expected;
  } cases[] = {
      {"plain", 64, "plain"},       {"a %s b %d c", 64, "a  b  c"},
      {"%-45s%s\n", 64, "\n"},      {"100%% sure %08x", 64, "100%% sure "},
      {"%lu/%.*s/%#llx", 64, "//"}, {"cut %", 64, "cut "},
      {"abcdef", 4, "abc"},         {"ab%%", 4, "ab"},
  };
  for (const Case& c : cases) {
    char out[64];
    StripFormatDirectives(c.text, out, c.capacity);
    EXPECT_STREQ(out, c.expected) << c.text;
  }
}

TEST_F(OutputTest, WarningsMarkTheRunExceptTheNotifyingKind) {
  // Shown on the screen like any other warning, but the run is not marked by it.
  WarningNotifyMessage(41);
  EXPECT_EQ(HasWarnings(), 0);
  ErrorMessageAsWarning(0);
  EXPECT_EQ(HasWarnings(), 0);
  EXPECT_EQ(Out(), "\nWarning: The Update Image version is lower than the current FW version.\n");

  ErrorMessageAsWarning(37);
  EXPECT_EQ(HasWarnings(), 1);
  // Printed as a warning, the code 37 does not become the run's inner error.
  EXPECT_EQ(GetInnerErrorCode(), 0u);
  EXPECT_FALSE(Exists("error.log"));  // a warning does not open the error log

  // The warning mark is already set by the lines above; without the reset the last check would
  // hold whatever WarningMessage did.
  ResetFrameworkState();
  EXPECT_EQ(HasWarnings(), 0);
  WarningMessage(5);
  EXPECT_EQ(HasWarnings(), 1);
}

TEST_F(OutputTest, BothLogsHoldExactlyTheScreenText) {
  ASSERT_EQ(SetLogFilePath("verbose.log", 0), 0u);
  TextOutput(kMessageNormal, "before the first error %d\n", 1);
  EXPECT_FALSE(Exists("error.log"));

  ErrorMessage(37);
  ASSERT_TRUE(Exists("error.log"));
  std::string fromError = Out();
  // Where the first error begins on the screen. The error log starts at this point, while the
  // verbose log also has the text before it.
  size_t errorStart = fromError.find("\nError 37");
  ASSERT_NE(errorStart, std::string::npos);

  NormalMessage(106);
  TextOutput(kMessageNormal, "\n");
  WarningMessage(41);
  SuccessMessage(106);
  ErrorMessageAsWarning(62);
  SetVerbose(1);
  VerboseMessage(328);
  // Closes the logs before they are read back and compared.
  ExitHandler();

  EXPECT_EQ(ReadFile("verbose.log"), Out());
  EXPECT_EQ(ReadFile("error.log"), Out().substr(errorStart));
  ExitHandler();  // safe to run again
}

TEST_F(OutputTest, AVerboseLogNamedLikeTheErrorLogIsOpenedOnce) {
  // The verbose log already holds every message; a second open would
  // truncate it at the first error and interleave two streams in it.
  for (const char* name : {"error.log", "./error.log"}) {
    // Closes the logs of the round before and forgets its error. Together with the cleared screen
    // this leaves Out() with the text of this round alone.
    ResetFrameworkState();
    ClearScreen();
    // Both names lead to the same file, so a plain comparison of the two strings would miss
    // "./error.log".
    ASSERT_EQ(SetLogFilePath(name, 0), 0u) << name;
    TextOutput(kMessageNormal, "before the first error\n");
    ErrorMessage(67);
    TextOutput(kMessageNormal, "after it\n");
    ExitHandler();
    EXPECT_EQ(ReadFile("error.log"), Out()) << name;
  }
  // Another verbose log leaves the error log to its own file.
  ResetFrameworkState();
  ASSERT_EQ(SetLogFilePath("verbose.log", 0), 0u);
  ErrorMessage(67);
  ExitHandler();
  // The text of the rounds above is gone, since the log is opened anew for this error.
  EXPECT_EQ(ReadFile("error.log"), "\nError 67: Feature not found.\n");
}

TEST_F(OutputTest, PromptAnswersGoToTheLogsButThePagerPromptDoesNot) {
  ASSERT_EQ(SetLogFilePath("verbose.log", 0), 0u);
  FeedInput("y\n");
  i32 answer = 0;
  ASSERT_EQ(PromptUser("Continue?", &answer, 0), 0u);
  EXPECT_EQ(answer, 1);
  ExitHandler();
  // On a pipe the answer is not echoed; the log holds it after the question.
  EXPECT_EQ(Out(), "Continue? <Y/N>: ");
  EXPECT_EQ(ReadFile("verbose.log"), "Continue? <Y/N>: y\n");
}

TEST_F(OutputTest, TheErrorLogIsWrittenOnlyWhileTheWorkingDirectoryIsOwnerWritable) {
  // Opens the log while the directory is still writable. The mode is changed afterwards, so what
  // is tested is the check made for later texts, not a failing open.
  ErrorMessage(37);
  ASSERT_TRUE(Exists("error.log"));
  // Group and others may write, the owner may not: no more appends.
  ASSERT_EQ(chmod(dir_.c_str(), 0577), 0);
  TextOutput(kMessageNormal, "hidden from the log\n");
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  TextOutput(kMessageNormal, "logged again\n");
  ExitHandler();
  // The skipped text does not close the log: the next one is appended once the owner may write
  // again. The text in between is missing here but was shown on the screen.
  EXPECT_EQ(ReadFile("error.log"), "\nError 37: Invalid command line option(s).\nlogged again\n");
  EXPECT_NE(Out().find("hidden from the log"), std::string::npos);
}

TEST_F(OutputTest, LogsAreOpenedWithTruncationAndNeverThroughALink) {
  EXPECT_EQ(SetLogFilePath("", 0), 0u);
  EXPECT_EQ(SetLogFilePath(nullptr, 0), 0u);
  EXPECT_EQ(SetLogFilePath("/x.log", 0), 139u);  // a file directly in the root

  WriteFile("old.log", "left from the last run\n");
  ASSERT_EQ(SetLogFilePath("old.log", 0), 0u);
  TextOutput(kMessageNormal, "new\n");
  ExitHandler();
  EXPECT_EQ(ReadFile("old.log"), "new\n");

  // A link planted as "error.log" is not followed: the error is shown, the
  // link's target keeps its content.
  WriteFile("precious", "keep me\n");
  ASSERT_EQ(symlink(Path("precious").c_str(), Path("error.log").c_str()), 0);
  // Only a refusal is required, not a certain code. The error below then needs the same name for
  // its own log, meets the link again and must still reach the screen.
  EXPECT_NE(SetLogFilePath("error.log", 1), 0u);
  ErrorMessage(37);
  EXPECT_NE(Out().find("Error 37"), std::string::npos);
  EXPECT_EQ(ReadFile("precious"), "keep me\n");

  // Nor is a FIFO truncated or waited on.
  ASSERT_EQ(mkfifo(Path("fifo.log").c_str(), 0644), 0);
  // Opening a FIFO for writing waits until someone reads from it, and nobody does here. A plain
  // open would hang the test instead of failing it.
  EXPECT_NE(SetLogFilePath("fifo.log", 0), 0u);

  // A name that is a second hard link of another file gets a file of its
  // own: the other file keeps its content.
  WriteFile("shadow", "keep me too\n");
  // Both names share one file, so truncating "hard.log" in place would empty "shadow" as well.
  // Unlike the symbolic link, this name is accepted.
  ASSERT_EQ(link(Path("shadow").c_str(), Path("hard.log").c_str()), 0);
  ASSERT_EQ(SetLogFilePath("hard.log", 0), 0u);
  TextOutput(kMessageNormal, "log\n");
  ExitHandler();
  EXPECT_EQ(ReadFile("shadow"), "keep me too\n");
  EXPECT_EQ(ReadFile("hard.log"), "log\n");
}

TEST_F(OutputTest, VerboseTextNeedsExactlyOne) {
  // The switch is compared with 1 and not just tested for being nonzero. A verbose text that is
  // held back still returns 0, as no error.
  for (i32 value : {0, 2, -1}) {
    SetVerbose(value);
    VerboseMessage(106);
    EXPECT_EQ(TextOutput(kMessageVerbose, "x"), 0u);
  }
  EXPECT_EQ(Out(), "");
  SetVerbose(1);
  VerboseMessage(106);
  TextOutput(kMessageVerbose, "!");
  EXPECT_EQ(Out(), "Not Available!");
}

TEST_F(OutputTest, SilentKeepsTheScreenEmptyButNotTheLogs) {
  ASSERT_EQ(SetLogFilePath("verbose.log", 0), 0u);
  SetSilent(1);
  NormalMessage(106);
  ErrorMessage(37);
  ExitHandler();
  EXPECT_EQ(Out(), "");
  // The first message has no line end of its own; the line feed between the two is the one that
  // starts the error text.
  EXPECT_EQ(ReadFile("verbose.log"), "Not Available\nError 37: Invalid command line option(s).\n");
}

TEST_F(OutputTest, WriterResults) {
  // An empty text is never written; a failed screen write is 47.
  EXPECT_EQ(TextOutput(kMessageNormal, "%s", ""), 41u);
  EXPECT_EQ(TextOutput(kMessageNormal, nullptr), 3u);
  EXPECT_EQ(Out(), "");
  emu::FaultRule rule;
  rule.call = "write";
  rule.path = "<stdout>";
  rule.error = EIO;
  // Makes writes to the emulated standard output fail, so both functions have to pass the failure
  // up to their caller.
  platform.faults.Add(rule);
  EXPECT_EQ(NormalTextOutput(kMessageNormal, "lost"), kErrPrintFailed);
  EXPECT_EQ(WarningTextOutput(kMessageNormal, "lost"), kErrPrintFailed);
  platform.faults.Clear();

  // Types above 4 go to standard error.
  EXPECT_EQ(TextOutput(5, "to stderr"), 0u);
  EXPECT_EQ(Err(), "to stderr");

  // A text is cut at 4095 characters.
  std::string longText(5000, 'a');
  ClearScreen();
  TextOutput(kMessageNormal, "%s", longText.c_str());
  // The limit cuts the text without an error text or a mark; 4095 characters and a terminator make
  // 4096 bytes.
  EXPECT_EQ(Out(), std::string(4095, 'a'));
}

TEST_F(OutputTest, NoColoursAndNoPagerOffATerminal) {
  // Asking for the pager is not enough: standard output is no terminal here, so 40 lines, more
  // than a screen of 24, pass without a stop and without waiting for input.
  SetPauseScreen(1);
  for (int i = 0; i < 40; ++i) TextOutput(kMessageNormal, "line %02d\n", i);
  ErrorMessage(37);
  WarningMessage(41);
  SuccessMessage(106);
  EXPECT_EQ(Out().find('\33'), std::string::npos);
  EXPECT_EQ(Out().find(kPagerPrompt), std::string::npos);
}

TEST_F(OutputTest, ColoursByMessageTypeOnATerminal) {
  platform.streams.stdoutIsTerminal = true;
  ErrorMessage(37);
  // The heading, the text and the line end are written one by one, each with its own red start and
  // reset. In the warning below the line end has only the reset.
  EXPECT_EQ(Out(),
            "\33[31m\nError 37: \33[0m\33[31mInvalid command line option(s).\33[0m"
            "\33[31m\n\33[0m");
  ClearScreen();
  WarningNotifyMessage(41);
  EXPECT_EQ(Out(),
            "\33[33m\nWarning: \33[0m"
            "\33[33mThe Update Image version is lower than the current FW version.\33[0m"
            "\n\33[0m");
  ClearScreen();
  SuccessMessage(106);
  NormalMessage(106);
  TextOutput(6, "e");
  // Normal text gets no colour but still the reset after it. The last reset belongs to the "e":
  // the text goes to standard error, its reset to standard output.
  EXPECT_EQ(Out(), "\33[32mNot Available\33[0mNot Available\33[0m\33[0m");
  EXPECT_EQ(Err(), "e");
}

// The line is printed count times on a terminal of rows by columns, and the pager has to stop
// prompts times.
struct PagerCase {
  const char* name;
  std::string line;
  int count;
  unsigned short rows;
  unsigned short columns;
  size_t prompts;
};

// Found by GoogleTest through the parameter's type, so a failing case is shown by its name instead
// of its bytes.
void PrintTo(const PagerCase& c, std::ostream* os) { *os << c.name; }

class PagerTest : public FrameworkTest, public ::testing::WithParamInterface<PagerCase> {};

TEST_P(PagerTest, StopsWhenTheScreenIsFull) {
  const PagerCase& c = GetParam();
  // The window size is read on standard input.
  platform.streams.stdinIsTerminal = true;
  platform.streams.stdoutIsTerminal = true;
  platform.streams.window = {c.rows, c.columns, 0, 0};
  // More key presses than any case below needs, so that an extra prompt would show up in the input
  // position instead of meeting the end of the input.
  FeedInput(std::string(10, '\n'));
  SetPauseScreen(1);
  // The line goes in as an argument because one of them holds a percent sign, which would be read
  // as a directive in the format.
  for (int i = 0; i < c.count; ++i) TextOutput(kMessageNormal, "%s", c.line.c_str());
  EXPECT_EQ(CountOf(Out(), kPagerPrompt), c.prompts);
  EXPECT_EQ(platform.streams.inputPos, c.prompts);  // one key per prompt
}

// On 80 columns the lines of 10 and 79 characters take one row each; the one of 80 fills the row
// and counts as two.
const std::string k10 = "0123456789\n";
const std::string k79 = std::string(79, 'x') + "\n";
const std::string k80 = std::string(80, 'x') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, PagerTest,
    ::testing::Values(
        PagerCase{"short24", k10, 24, 24, 80, 0}, PagerCase{"short25", k10, 25, 24, 80, 1},
        // After Enter the position restarts at one line.
        PagerCase{"short48", k10, 48, 24, 80, 1}, PagerCase{"short49", k10, 49, 24, 80, 2},
        PagerCase{"full79", k79, 24, 24, 80, 0}, PagerCase{"full79x25", k79, 25, 24, 80, 1},
        // A line of exactly the width counts as two.
        PagerCase{"wide12", k80, 12, 24, 80, 0}, PagerCase{"wide13", k80, 13, 24, 80, 1},
        // Carriage returns go back to the start of the line.
        PagerCase{"progress", "progress 10%\r", 500, 24, 80, 0},
        // A window that reports no size is taken as 24 by 80.
        PagerCase{"unknown24", k10, 24, 0, 0, 0}, PagerCase{"unknown25", k10, 25, 0, 0, 1},
        PagerCase{"small", k10, 5, 4, 20, 1}),
    [](const ::testing::TestParamInfo<PagerCase>& info) { return std::string(info.param.name); });

TEST_F(OutputTest, PagerPromptSitsRightAfterAFullScreen) {
  platform.streams.stdoutIsTerminal = true;
  platform.streams.window = {24, 80, 0, 0};
  FeedInput("\n");
  SetPauseScreen(1);
  std::string expected;
  for (int i = 1; i <= 30; ++i) {
    char line[32];
    snprintf(line, sizeof(line), "line %04d\n", i);
    TextOutput(kMessageNormal, "%s", line);
    // The prompt comes before the 25th line, not after the 24th: a text that just fills the screen
    // ends without a stop. The six lines left do not fill another one.
    if (i == 25) expected += kPagerPrompt + "\n";
    expected += line;
  }
  EXPECT_EQ(StripColours(Out()), expected);
}

TEST_F(OutputTest, PagerFillsAPartLineScreenBeforeItsPrompt) {
  platform.streams.stdinIsTerminal = true;
  platform.streams.stdoutIsTerminal = true;
  platform.streams.window = {3, 10, 0, 0};
  FeedInput("\n");
  SetPauseScreen(1);
  TextOutput(kMessageNormal, "abc\n");
  TextOutput(kMessageNormal, "abc");
  // The second line is partly used and counts whole.
  TextOutput(kMessageNormal, "\nabc\nabc\n");
  // Two of the three rows are used and the waiting text needs more than the one left. The pager
  // ends the part line, prompts and then prints the waiting text whole; its own leading line feed
  // makes the empty line after the prompt.
  EXPECT_EQ(StripColours(Out()), "abc\nabc\n" + kPagerPrompt + "\n\nabc\nabc\n");

  // Line feeds fill the rest of the screen; the prompt takes the line after
  // it, as after a full screen.
  ResetFrameworkState();
  ClearScreen();
  FeedInput("\n");
  SetPauseScreen(1);
  TextOutput(kMessageNormal, "a\n");
  TextOutput(kMessageNormal, "1\n2\n3\n");
  // "a" uses one of three rows and the next text needs three. Two line feeds fill the screen, then
  // the prompt follows and the text is printed from its start.
  EXPECT_EQ(StripColours(Out()), "a\n\n\n" + kPagerPrompt + "\n1\n2\n3\n");
}

TEST_F(OutputTest, PagerTakes24By80WhenTheWindowSizeCannotBeRead) {
  platform.streams.stdinIsTerminal = true;
  platform.streams.stdoutIsTerminal = true;
  // Much smaller than 24 by 80, so a pager that still used this size would stop well before the 24
  // lines checked below.
  platform.streams.window = {10, 10, 0, 0};
  emu::FaultRule rule;
  rule.call = "ioctl";
  rule.path = "<stdin>";
  rule.error = ENOTTY;
  platform.faults.Add(rule);
  FeedInput("\n");
  SetPauseScreen(1);
  for (int i = 0; i < 25; ++i) TextOutput(kMessageNormal, "%s", k10.c_str());
  EXPECT_EQ(StripColours(Out()).find(kPagerPrompt), 24 * k10.size());
}

TEST_F(OutputTest, CtrlCAtThePagerEndsTheRunWithStatusOne) {
  platform.streams.stdoutIsTerminal = true;
  platform.streams.window = {24, 80, 0, 0};
  // Ctrl+C arrives as the character 3 among the input, not as a signal.
  FeedInput("\3");
  SetPauseScreen(1);
  bool after = false;
  // The exit inside TextOutput ends this run but not the test, so the checks after it can look at
  // the screen and at the recorded status.
  emu::ToolRun run = emu::RunUntilEnd([&] {
    for (int i = 0; i < 25; ++i) TextOutput(kMessageNormal, "%s", k10.c_str());
    // Nothing past the exit runs.
    after = true;
    TextOutput(kMessageNormal, "after the end\n");
    return 0;
  });
  EXPECT_EQ(run.end, emu::RunEnd::kExited);
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(after);
  EXPECT_EQ(platform.recorder.exits, std::vector<int>{1});
  // The text that was waiting is not printed.
  EXPECT_EQ(CountOf(StripColours(Out()), k10), 24u);
  // Nothing follows the prompt, not even a line feed.
  EXPECT_TRUE(StripColours(Out()).ends_with(kPagerPrompt));
  EXPECT_EQ(Out().find("after the end"), std::string::npos);
}

// An answer of 1 is yes and 2 is no. Each rejection prints the warning and asks the question once
// more.
struct PromptCase {
  const char* name;
  const char* input;
  i32 answer;
  size_t rejections;
  size_t consumed;  // characters read from the input
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class PromptTest : public FrameworkTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, JudgesTheAnswer) {
  const PromptCase& c = GetParam();
  FeedInput(c.input);
  // Neither yes nor no, so the check below also shows that the answer was written.
  i32 answer = 0;
  ASSERT_EQ(PromptUser("Go on?", &answer, 0), 0u);
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(CountOf(Out(), "User response was invalid. Please select from the correct responses."),
            c.rejections);
  EXPECT_EQ(CountOf(Out(), "Go on? <Y/N>: "), c.rejections + 1);
  EXPECT_EQ(platform.streams.inputPos, c.consumed);
  EXPECT_EQ(HasWarnings(), 0);  // the rejection only notifies
}

// An empty line and the end of the input both mean no. "yes" is rejected as more than one letter:
// "yes\ny\n" uses 4 characters for the first try and 2 for the second. After "yes" and the end of
// the input the question is asked again and ends as no, so a closed input cannot make it repeat
// for ever.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromptTest,
    ::testing::Values(PromptCase{"y", "y\nrest", 1, 0, 2}, PromptCase{"Y", "Y\n", 1, 0, 2},
                      PromptCase{"n", "n\n", 2, 0, 2}, PromptCase{"N", "N\n", 2, 0, 2},
                      PromptCase{"empty", "\n", 2, 0, 1}, PromptCase{"cr", "\r\n", 2, 0, 2},
                      PromptCase{"endOfInput", "", 2, 0, 0}, PromptCase{"yThenEnd", "y", 1, 0, 1},
                      PromptCase{"yes", "yes\ny\n", 1, 1, 6},
                      PromptCase{"other", "x\nn\n", 2, 1, 4},
                      // Five characters are read, the rest of the line is discarded.
                      PromptCase{"eightLetters", "abcdefgh\nn\n", 2, 1, 11},
                      PromptCase{"yesThenEnd", "yes", 2, 1, 3}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

TEST_F(OutputTest, PromptWithAutoYesAsksNothing) {
  // An answer that must stay unread: had it been used, the result would be 2 instead of 1.
  FeedInput("n\n");
  i32 answer = 0;
  ASSERT_EQ(PromptUser("Go on?", &answer, 1), 0u);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(Out(), "Y \n");
  EXPECT_EQ(platform.streams.inputPos, 0u);
  // The pointers are checked even when nothing would be asked.
  EXPECT_EQ(PromptUser(nullptr, &answer, 1), 3u);
  EXPECT_EQ(PromptUser("q", nullptr, 0), 3u);
}

TEST_F(OutputTest, HexDump) {
  u8 data[40];
  // The values run up from 0x2C. The text column shows dots for 2C to 2F, although these are
  // printable, and the characters themselves from 30 on, so the first row has both kinds.
  for (int i = 0; i < 40; ++i) data[i] = static_cast<u8>(0x2C + i);
  // A count of 0 means the whole length. 20 bytes make a full row of 16 and a row of 4, whose 12
  // missing bytes are filled with three blanks each to keep the text column in place.
  DisplayBuffer(data, 20, 0);
  EXPECT_EQ(Out(),
            "  ------    -----------------------------------------------\n"
            "  0x0000 :  2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B: ....0123456789:;\n"
            "  0x0010 :  3C 3D 3E 3F" +
                std::string(12 * 3, ' ') + ": <=>?\n\n");
  // A count beyond the buffer's length is held to the length.
  ClearScreen();
  DisplayBuffer(data, 4, 100);
  EXPECT_EQ(Out(),
            "  ------    -----------------------------------------------\n"
            "  0x0000 :  2C 2D 2E 2F" +
                std::string(12 * 3, ' ') + ": ....\n\n");
  // A count below the length pads its own last row.
  ClearScreen();
  DisplayBuffer(data, 40, 17);
  // 17 bytes leave one for the second row, 0x2C + 16 = 0x3C, with 15 * 3 blanks after it.
  EXPECT_NE(Out().find("  0x0010 :  3C" + std::string(15 * 3, ' ') + ": <\n\n"), std::string::npos);
  ClearScreen();
  DisplayBuffer(nullptr, 10, 0);
  DisplayBuffer(data, 0, 0);
  DebugMessage("never %d", 1);
  DbgDisplayDumpBuffer(data, 4);
  // A null buffer, a length of 0 and the two debug calls all leave the screen empty.
  EXPECT_EQ(Out(), "");
}

TEST_F(OutputTest, ResetStartsTheNextRunClean) {
  ASSERT_EQ(SetLogFilePath("verbose.log", 0), 0u);
  SetVerbose(1);
  SetSilent(1);
  ErrorMessage(37);
  WarningMessage(41);
  ResetFrameworkState();
  EXPECT_EQ(GetInnerErrorCode(), 0u);
  EXPECT_EQ(GetLatestPrintedErrorCode(), 0u);
  EXPECT_EQ(HasWarnings(), 0);
  // Logs closed, screen back, verbose off.
  VerboseMessage(106);
  // Both calls use the same text. Seeing it once shows that silent is off again, and not seeing it
  // twice that verbose is off.
  NormalMessage(106);
  EXPECT_EQ(Out(), "Not Available");
  EXPECT_EQ(ReadFile("verbose.log"),
            "\nError 37: Invalid command line option(s).\n"
            "\nWarning: The Update Image version is lower than the current FW version.\n");
}

// Real terminal and pipe: a child process runs the output code with its
// standard input and output on the given descriptors (the real port).
pid_t RunChild(int input, int output, const std::function<int()>& body) {
  // Nothing of the test runner's buffered output may reach the child's
  // screen.
  fflush(nullptr);
  // The parent gets the child's id, or -1 if there is no child. The caller checks this and has to
  // wait for the child.
  pid_t pid = fork();
  if (pid == 0) {
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    // The child leaves the emulated platform for the real calls, then drops the framework state
    // copied from the test.
    OsRestoreReal();
    ResetFrameworkState();
    int status = body();
    ExitHandler();
    // Ends the child at once, without running the exit handlers and destructors it inherited from
    // the test runner.
    _exit(status);
  }
  return pid;
}

// Reads until there is nothing more to come, so the caller must first close its own copy of the
// writing end or this never returns. The function gets the whole text so far, because a prompt may
// be split over two reads.
std::string ReadUntilClosed(int fd, const std::function<void(const std::string&)>& onText) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof(buffer));
    // A closed pipe reads as 0, but the master side of a terminal may report an error once the
    // other side is closed; both end the loop.
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    onText(text);
  }
  return text;
}

TEST_F(OutputTest, RealTerminalShowsColoursAndPages) {
  int master = -1, slave = -1;
  struct winsize size = {24, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  struct termios raw;
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  // Raw mode keeps the terminal from turning line feeds into "\r\n" and from echoing the answer,
  // either of which would upset the position checked below.
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  std::string log = Path("verbose.log");

  pid_t pid = RunChild(slave, slave, [&] {
    SetLogFilePath(log.c_str(), 0);
    SetPauseScreen(1);
    for (int i = 0; i < 30; ++i) TextOutput(kMessageNormal, "%s", k10.c_str());
    ErrorMessage(37);
    return 0;
  });
  ASSERT_GT(pid, 0);
  // The child has its own copy. If this one stayed open, the reading below would not end with the
  // child.
  close(slave);
  bool answered = false;
  std::string screen = ReadUntilClosed(master, [&](const std::string& text) {
    // The text only grows, so the prompt is found again on later calls; the flag keeps Enter from
    // being sent twice.
    if (!answered && text.find(kPagerPrompt) != std::string::npos) {
      answered = true;
      ASSERT_EQ(write(master, "\n", 1), 1);
    }
  });
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(answered);
  EXPECT_NE(screen.find("\33[31m\nError 37: \33[0m"), std::string::npos);
  std::string plain = StripColours(screen);
  // 24 lines of 11 characters, so the prompt starts at 264.
  EXPECT_EQ(plain.find(kPagerPrompt), 24 * k10.size());
  // The log has the text without colours and without the pager's prompt.
  std::string logged = ReadFile("verbose.log");
  EXPECT_EQ(logged.find('\33'), std::string::npos);
  EXPECT_EQ(logged.find(kPagerPrompt), std::string::npos);
  EXPECT_EQ(CountOf(logged, k10), 30u);
}

TEST_F(OutputTest, RealTerminalCtrlCEndsTheProcessAndClosesTheLog) {
  int master = -1, slave = -1;
  struct winsize size = {24, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  struct termios raw;
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  // Besides keeping the line feeds as they are, raw mode lets Ctrl+C through as a character;
  // otherwise the terminal would treat it as an interrupt.
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  std::string log = Path("verbose.log");

  pid_t pid = RunChild(slave, slave, [&] {
    SetLogFilePath(log.c_str(), 0);
    SetPauseScreen(1);
    for (int i = 0; i < 30; ++i) TextOutput(kMessageNormal, "%s", k10.c_str());
    return 0;
  });
  ASSERT_GT(pid, 0);
  close(slave);
  bool answered = false;
  ReadUntilClosed(master, [&](const std::string& text) {
    if (!answered && text.find(kPagerPrompt) != std::string::npos) {
      answered = true;
      ASSERT_EQ(write(master, "\3", 1), 1);
    }
  });
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The body returns 0, so a status of 1 means that the process ended at the prompt, inside
  // TextOutput.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  // The exit handler closed the log, which got the waiting text too: the
  // logs are written before the screen.
  EXPECT_EQ(CountOf(ReadFile("verbose.log"), k10), 25u);
}

TEST_F(OutputTest, RealPipeGetsPlainText) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  pid_t pid = RunChild(toChild[0], fromChild[1], [&] {
    // The child holds copies of both pipes; the ends it does not use are closed. A writing end of
    // its own would keep its input from ever ending.
    close(toChild[1]);
    close(fromChild[0]);
    SetPauseScreen(1);
    for (int i = 0; i < 30; ++i) TextOutput(kMessageNormal, "%s", k10.c_str());
    ErrorMessage(37);
    i32 answer = 0;
    PromptUser("Go on?", &answer, 0);
    // The answer travels back as the exit status, so the 2 checked below stands for no.
    return answer;
  });
  ASSERT_GT(pid, 0);
  close(toChild[0]);
  // With this copy open the parent would wait for itself in ReadUntilClosed.
  close(fromChild[1]);
  // Can be sent before the question appears: the pipe keeps the two bytes until the child reads
  // them.
  ASSERT_EQ(write(toChild[1], "n\n", 2), 2);
  close(toChild[1]);
  std::string screen = ReadUntilClosed(fromChild[0], [](const std::string&) {});
  close(fromChild[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  std::string expected;
  for (int i = 0; i < 30; ++i) expected += k10;
  // No colours, no pager prompt and no echoed answer, so the screen ends with the blank after the
  // question.
  expected += "\nError 37: Invalid command line option(s).\nGo on? <Y/N>: ";
  EXPECT_EQ(screen, expected);
}

}  // namespace
