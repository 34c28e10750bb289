// Ctrl-C at the pager through build/emulate on a pseudo-terminal: the run
// ends at the prompt with status 1, as the real process does, and the
// engine hears nothing after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/emulate_run.h"

namespace {

constexpr char kPagerPrompt[] = "- Press Enter key to continue -";

struct TerminalRun {
  int exitValue = -1;
  std::string screen;
  std::string afterPrompt;  // what the terminal showed once the first key was sent
  size_t prompts = 0;
};

// Runs build/emulate WORDS in dir with a 24x80 raw terminal as its standard
// streams, and answers every pager prompt with the key.
TerminalRun RunOnTerminal(const std::string& dir, const std::vector<std::string>& words, char key) {
  TerminalRun result;
  int master = -1, slave = -1;
  struct winsize size = {24, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return result;
  }
  // Raw: the key reaches the program as a character, not as a signal.
  struct termios raw;
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  std::string program = e2e::Cat(VEK_BUILD_DIR, "/emulate");
  std::vector<std::string> args = words;
  args.insert(args.begin(), program);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(slave);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the run did not end";
      kill(pid, SIGKILL);
      break;
    }
    if (poll(&p, 1, 1000) <= 0) continue;
    ssize_t n = read(master, buffer, sizeof(buffer));
    if (n <= 0) break;  // EIO: every holder of the terminal is gone
    result.screen.append(buffer, static_cast<size_t>(n));
    if (result.prompts > 0) result.afterPrompt.append(buffer, static_cast<size_t>(n));
    size_t shown = 0;
    for (size_t at = result.screen.find(kPagerPrompt); at != std::string::npos;
         at = result.screen.find(kPagerPrompt, at + 1)) {
      ++shown;
    }
    for (; result.prompts < shown; ++result.prompts) EXPECT_EQ(write(master, &key, 1), 1);
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitValue = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  EXPECT_GT(result.prompts, 0u) << result.screen;
  return result;
}

class PagerExitRun : public e2e::RunDirTest {
 protected:
  PagerExitRun() : RunDirTest("pager-exit-e2e") {}
};

TEST_F(PagerExitRun, CtrlCAtThePromptEndsTheRunThere) {
  TerminalRun r = RunOnTerminal(
      work_, e2e::ToolWords("reference", {}, "sorvent", {"-PAGE", "-VERBOSE", "v.log"}), '\3');
  EXPECT_EQ(r.exitValue, 1) << r.screen;
  // Nothing is printed after the prompt (the colour reset of the line
  // before it aside, nothing at all).
  EXPECT_EQ(r.afterPrompt, "");
  EXPECT_TRUE(r.screen.ends_with(kPagerPrompt)) << r.screen;

  std::string trace = e2e::ReadWhole(work_ + "/trace.txt");
  std::vector<std::string> lines = e2e::Lines(trace);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" exit 1"), std::string::npos) << lines.back();
  EXPECT_EQ(e2e::TraceOf(trace, "exit").size(), 1u) << trace;
  EXPECT_FALSE(e2e::EngineRequests(trace).empty()) << "the display asked the engine first";
  // The log was closed at the exit with what was printed up to the prompt.
  std::string log = e2e::ReadWhole(work_ + "/v.log");
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(log.find(kPagerPrompt), std::string::npos);
}

TEST_F(PagerExitRun, EnterAtThePromptGoesOnToTheEnd) {
  TerminalRun r = RunOnTerminal(work_, e2e::ToolWords("reference", {}, "sorvent", {"-PAGE"}), '\r');
  // A carriage return is a key like any other but Ctrl-C.
  EXPECT_EQ(r.exitValue, 0) << r.screen;
  EXPECT_GT(r.prompts, 1u);
  EXPECT_FALSE(r.afterPrompt.empty());
  std::string trace = e2e::ReadWhole(work_ + "/trace.txt");
  EXPECT_EQ(e2e::TraceOf(trace, "exit").size(), 1u) << trace;
  EXPECT_NE(e2e::Lines(trace).back().find(" exit 0"), std::string::npos) << trace;
}

}  // namespace
