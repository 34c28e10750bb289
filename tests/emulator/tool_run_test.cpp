// The places where a tool's process ends before its main returns: Ctrl-C at
// the pager and a restart that is carried out. Under the emulator the run
// ends right there, with the status of the real process, and nothing of the
// tool runs after it.
#include "emulator/core/tool_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "emulator/engine/engine_device.h"
#include "emulator/engine/update_images.h"
#include "infotool/sorvent.h"
#include "tests/engine/startup_fixture.h"
#include "updatetool/travlen.h"

namespace {

constexpr char kPagerPrompt[] = "- Press Enter key to continue -";

class ToolRunTest : public StartupTest {};

TEST_F(ToolRunTest, TheRunEndsWhereTheProcessEnds) {
  struct Case {
    const char* name;
    int (*main)(int, char**);
    const char* program;
    std::vector<std::string> words;
    unsigned short rows;  // of the terminal; 0: output is not a terminal
    emu::RunEnd end;
    int status;
    const char* lastEvent;  // the trace's last event, kind and text
    const char* screenEnd;  // the screen text ends so
  } cases[] = {
      {"Ctrl-C at Sorvent's pager",
       SorventMain,
       "Sorvent",
       {"-PAGE", "-VERBOSE", "v.log"},
       24,
       emu::RunEnd::kExited,
       1,
       "exit 1",
       kPagerPrompt},
      {"Ctrl-C at the pager of Travlen's help",
       TravlenMain,
       "Travlen",
       {"-H"},
       10,
       emu::RunEnd::kExited,
       1,
       "exit 1",
       kPagerPrompt},
      {"the restart after an update",
       TravlenMain,
       "Travlen",
       {"-f", "upd.bin", "-forcereset", "-verbose", "v.log"},
       0,
       emu::RunEnd::kRestarted,
       0,
       "reboot 0x1234567",
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use("reference", {"fwu.update_ms=1000"});
    std::vector<uint8_t> image;
    ASSERT_TRUE(emu::BuildSampleImage("full", 0, &image, nullptr));
    std::ofstream(Path("upd.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
    platform().streams.stdoutIsTerminal = c.rows != 0;
    platform().streams.stdinIsTerminal = c.rows != 0;
    platform().streams.window = {c.rows, 80, 0, 0};
    platform().streams.input = "\3";

    emu::ToolRun run;
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), c.program);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int status = emu::RunToolMain(c.main, static_cast<int>(argv.size() - 1), argv.data(), &run);

    EXPECT_EQ(run.end, c.end);
    EXPECT_EQ(status, c.status);
    const std::vector<emu::TraceEvent>& events = platform().trace.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind + " " + events.back().text, c.lastEvent);
    EXPECT_TRUE(Out().ends_with(c.screenEnd)) << Out().substr(Out().size() - 200);
    EXPECT_EQ(Out().find("completed successfully"), std::string::npos);
    // What the process held went with it, and the log it wrote is complete.
    EXPECT_EQ(platform().OpenDescriptorCount(), 0u);
    EXPECT_EQ(emu::EngineDevice::Of(platform())->OpenConnections(), 0u);
    if (Exists("v.log")) {
      EXPECT_FALSE(File("v.log").empty());
    }
  }
}

TEST_F(ToolRunTest, TheNextRunStartsAfresh) {
  // A run ended at the pager leaves the platform layer and the logs as a
  // new process finds them: the next run in this process works.
  Use("reference");
  platform().streams.stdoutIsTerminal = true;
  platform().streams.window = {24, 80, 0, 0};
  platform().streams.input = "\3";
  EXPECT_EQ(Run(SorventMain, "Sorvent", {"-PAGE"}), 1);
  platform().streams.stdoutIsTerminal = false;
  platform().streams.out.clear();
  EXPECT_EQ(Run(SorventMain, "Sorvent", {"-FEAT", "FW Version"}), 0);
  EXPECT_NE(Out().find("16.0.15.1620"), std::string::npos) << Out();
}

}  // namespace
