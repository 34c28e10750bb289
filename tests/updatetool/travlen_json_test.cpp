// Travlen with -JSON, run in process: the text screen moves to standard
// error unchanged and the exit value stays; standard output is one JSON
// object a line: the progress steps, the questions answered, the messages,
// the versions asked for and, last, the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "emulator/core/tool_run.h"
#include "emulator/engine/update_images.h"
#include "framework/json_output.h"
#include "update_fixture.h"
#include "updatetool/travlen.h"
#include "updatetool/travlen_params.h"

namespace {

using Bytes = std::vector<uint8_t>;

emu::PartitionContents Part(const char* id, uint32_t instance, uint32_t length) {
  emu::PartitionContents p;
  p.id = id;
  p.major = 16;
  p.minor = 2;
  p.instanceId = instance;
  p.length = length;
  return p;
}

class TravlenJsonTest : public UpdateTest {
 protected:
  void TearDown() override {
    travlen::ResetOptions();
    UpdateTest::TearDown();
  }
  int Travlen(std::vector<std::string> words, emu::ToolRun* run = nullptr) {
    std::vector<char*> argv;
    std::string name = "Travlen";
    argv.push_back(name.data());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return emu::RunToolMain(TravlenMain, static_cast<int>(argv.size() - 1), argv.data(), run);
  }
  std::string Err() const { return platform().streams.err; }
  void Images() {
    WriteFile("upd.bin", emu::BuildRestoreImage(Part("FTPR", 0, 0x20000)));
    WriteFile("part.bin", emu::BuildChain({Part("LOCL", 1, 0x1000)}));
  }

  // Every line of standard output as one JSON object with its event.
  std::vector<JsonValue> Lines() const {
    std::vector<JsonValue> lines;
    const std::string out = Out();
    size_t at = 0;
    while (at < out.size()) {
      size_t end = out.find('\n', at);
      if (end == std::string::npos) {
        ADD_FAILURE() << "a line without its end: " << out.substr(at);
        break;
      }
      try {
        lines.push_back(JsonValue::parse(out.substr(at, end - at)));
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what() << ": " << out.substr(at, end - at);
      }
      EXPECT_TRUE(lines.back().is_object() && lines.back().contains("event"))
          << out.substr(at, end - at);
      at = end + 1;
    }
    return lines;
  }
};

// The percentages a progress text shows, each as often as it changes.
std::vector<u32> ShownSteps(const std::string& screen, const std::string& before,
                            const std::string& complete) {
  std::vector<u32> steps;
  for (size_t at = screen.find(before); at != std::string::npos; at = screen.find(before, at + 1)) {
    const size_t from = at + before.size();
    const u32 percent = screen.compare(from, complete.size(), complete) == 0
                            ? 100
                            : static_cast<u32>(std::stoul(screen.substr(from)));
    if (steps.empty() || steps.back() != percent) steps.push_back(percent);
  }
  return steps;
}

std::vector<u32> JsonSteps(const std::vector<JsonValue>& lines, const std::string& phase) {
  std::vector<u32> steps;
  for (const JsonValue& line : lines) {
    if (line["event"] == "progress" && line["phase"] == phase) steps.push_back(line["percent"]);
  }
  return steps;
}

struct Line {
  std::vector<std::string> settings;
  std::vector<std::string> words;
  // The events besides progress steps, in order.
  std::vector<std::string> events;
  // -SILENT: the screen is silent, the JSON is not.
  bool silent = false;
};

TEST_F(TravlenJsonTest, TheScreenMovesToStandardErrorAndEveryRunEndsWithItsResult) {
  const std::vector<std::string> kQuick = {"fwu.update_ms=500"};
  const Line lines[] = {
      {kQuick, {"-f", "upd.bin", "-y"}, {"warning", "result"}},
      {{"fwu.update_ms=500", "fwu.power_source=battery"},
       {"-f", "upd.bin", "-silent"},
       {"warning", "prompt", "warning", "result"},
       true},
      {{"fwu.update_ms=500", "fwu.power_source=battery"},
       {"-f", "upd.bin"},
       {"warning", "prompt", "error", "result"}},
      {{"fwu.stall_at=40"}, {"-f", "upd.bin", "-y"}, {"warning", "error", "result"}},
      {{"engine.rule.fw_update=0"}, {"-f", "upd.bin"}, {"error", "result"}},
      {kQuick, {"-f", "part.bin", "-partid", "locl"}, {"warning", "result"}},
      {{}, {"-save", "rp.bin"}, {"result"}},
      {{}, {"-fwver"}, {"version", "result"}},
      {{}, {"-fwver", "upd.bin"}, {"version", "result"}},
      {{}, {"-partver", "ftpr"}, {"version", "result"}},
      {{}, {"-partver", "abcde"}, {"error", "result"}},
      {{}, {"-partvendor", "FTPR"}, {"vendor_id", "result"}},
      {{}, {"-ver"}, {"version", "result"}},
      {{}, {"-nope"}, {"error", "result"}},
  };
  for (const Line& line : lines) {
    std::string name;
    for (const std::string& w : line.words) name += " " + w;
    SCOPED_TRACE(name);
    Boot(line.settings);
    Images();
    const int textExit = Travlen(line.words);
    const std::string text = Out();
    ASSERT_EQ(Err(), "");

    // The same run again, on a platform and files as they were.
    Boot(line.settings);
    std::filesystem::remove(Path("rp.bin"));
    Images();
    std::vector<std::string> words = line.words;
    words.push_back("-json");
    EXPECT_EQ(Travlen(words), textExit);
    EXPECT_EQ(Err(), text);
    const std::vector<JsonValue> json = Lines();
    ASSERT_FALSE(json.empty());
    std::vector<std::string> events;
    for (const JsonValue& l : json) {
      if (l["event"] != "progress") events.push_back(l["event"]);
    }
    EXPECT_EQ(events, line.events);

    // The result: the error the screen ended with, or 0 and the last text.
    const JsonValue& result = json.back();
    ASSERT_EQ(result["event"], "result");
    const int status = result["status"];
    EXPECT_EQ(status != 0, textExit != 0);
    if (line.silent) {
      EXPECT_EQ(text.find("Warning"), std::string::npos);
      EXPECT_EQ(JsonSteps(json, "sending").back(), 100u);
      EXPECT_EQ(JsonSteps(json, "updating").back(), 100u);
      continue;
    }
    const std::string shown = result["text"];
    if (status != 0) {
      EXPECT_NE(text.rfind("\nError " + std::to_string(status) + ": " + shown + "\n"),
                std::string::npos)
          << shown;
    } else if (!shown.empty()) {
      EXPECT_NE(text.find(shown), std::string::npos) << shown;
    }
    // Every message is the screen's.
    for (const JsonValue& l : json) {
      if (l["event"] == "warning") {
        EXPECT_NE(text.find("Warning: " + l["text"].get<std::string>() + "\n"), std::string::npos);
      } else if (l["event"] == "error") {
        EXPECT_NE(text.find("Error " + std::to_string(l["code"].get<int>()) + ": " +
                            l["text"].get<std::string>() + "\n"),
                  std::string::npos);
      }
    }
    // The steps are the screen's, one line each time one moves.
    EXPECT_EQ(JsonSteps(json, "sending"), ShownSteps(text, "verification:  [ ", "COMPLETE ]"));
    EXPECT_EQ(JsonSteps(json, "updating"), ShownSteps(text, "FW Update:  [ ", "\x01"));
  }
}

TEST_F(TravlenJsonTest, VersionsAnswersAndTheRestartAreTheirOwnLines) {
  Boot();
  Images();
  ASSERT_EQ(Travlen({"-partver", "locl", "-json"}), 0);
  std::vector<JsonValue> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].dump(),
            R"({"event":"version","partition":"LOCL","source":"flash","version":"16.0.15.1620",)"
            R"("major":16,"minor":0,"hotfix":15,"build":1620})");
  EXPECT_EQ(lines[1].dump(),
            R"({"event":"result","status":0,"text":"LOCL Version: 16.0.15.1620"})");

  Boot();
  Images();
  ASSERT_EQ(Travlen({"-fwver", "upd.bin", "-json"}), 0);
  lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["source"], "image");
  EXPECT_EQ(lines[0]["file"], "upd.bin");
  EXPECT_EQ(lines[0]["major"], 16);
  EXPECT_EQ(lines[0]["minor"], 2);

  Boot({"fwu.update_ms=500", "fwu.power_source=battery"});
  Images();
  platform().streams.input = "y\n";
  ASSERT_EQ(Travlen({"-f", "upd.bin", "-json"}), 0);
  bool asked = false;
  for (const JsonValue& l : Lines()) {
    if (l["event"] != "prompt") continue;
    asked = true;
    EXPECT_EQ(l.dump(), R"({"event":"prompt","question":"Do you wish to continue with Firmware )"
                        R"(Update?","answer":"yes","answered_by":"keyboard"})");
  }
  EXPECT_TRUE(asked);

  // A restart ends the run: its line is the last one.
  Boot({"fwu.update_ms=500"});
  Images();
  emu::ToolRun run;
  Travlen({"-f", "upd.bin", "-y", "-forcereset", "-json"}, &run);
  EXPECT_EQ(run.end, emu::RunEnd::kRestarted);
  lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().dump(),
            R"({"event":"restart","text":"Firmware Update finished successfully but requires a )"
            R"(reboot"})");
}

}  // namespace
