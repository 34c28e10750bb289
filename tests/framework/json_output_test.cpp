// The machine-readable form of a run: standard output holds the JSON alone,
// the screen text moves to standard error unchanged, and every error,
// warning and answered question is in the JSON with its number and text.
#include "framework/json_output.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "emulator/core/tool_run.h"
#include "framework/message_catalogue.h"
#include "tests/framework/framework_fixture.h"

namespace {

using JsonOutputTest = FrameworkTest;

// Every line of the text, each parsed as one JSON value.
std::vector<JsonValue> ParsedLines(const std::string& text) {
  std::vector<JsonValue> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "a line without its end: " << text.substr(at);
    if (end == std::string::npos) break;
    lines.push_back(JsonValue::parse(text.substr(at, end - at)));
    at = end + 1;
  }
  return lines;
}

TEST_F(JsonOutputTest, TheDocumentHoldsTheMessagesAndIsWrittenOnceAtTheEnd) {
  SetJsonForm(kJsonDocument);
  JsonSetTool("Tool", "1.0.0.0001");
  NormalMessage(106);
  ErrorMessage(38, "FOO");
  WarningMessage(41);
  // A library status beyond the catalogue: the number as the screen shows it.
  ErrorMessage(0xC86A8009u);
  JsonDocument()["setting"] = "kept";

  // The screen text goes to standard error, as it would have gone to
  // standard output; standard output waits for the document.
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Err(),
            "Not Available\nError 38: The following Parameter is not a valid option: FOO.\n"
            "\nWarning: The Update Image version is lower than the current FW version.\n"
            "\nError -932544503: Internal Error. Unexpected error occurred.\n");
  EXPECT_EQ(GetInnerErrorCode(), 38u);
  EXPECT_EQ(HasWarnings(), 1);

  JsonEndRun();
  JsonEndRun();
  const JsonValue document = JsonValue::parse(Out());
  EXPECT_EQ(document.dump(), JsonValue::parse(R"({
    "tool": "Tool", "version": "1.0.0.0001", "setting": "kept",
    "errors": [
      {"code": 38, "text": "The following Parameter is not a valid option: FOO."},
      {"code": -932544503, "text": "Internal Error. Unexpected error occurred."}],
    "warnings": [
      {"code": 41, "text": "The Update Image version is lower than the current FW version."}]
  })")
                                 .dump());
}

TEST_F(JsonOutputTest, LinesAreWrittenAsTheRunGoes) {
  SetJsonForm(kJsonLines);
  ErrorMessage(37);
  EXPECT_EQ(Out(),
            "{\"event\":\"error\",\"code\":37,\"text\":\"Invalid command line option(s).\"}\n");
  i32 answer = 0;
  ASSERT_EQ(PromptUser("Go on?", &answer, 1), 0u);
  FeedInput("maybe\nn\n");
  ASSERT_EQ(PromptUser("Really?", &answer, 0), 0u);
  EXPECT_EQ(answer, 2);
  WarningNotifyMessage(3);
  JsonValue own = JsonValue::object();
  own["event"] = "own";
  JsonWriteLine(own);
  // The document form's end writes nothing in this form.
  JsonEndRun();

  const std::vector<JsonValue> lines = ParsedLines(Out());
  ASSERT_EQ(lines.size(), 6u) << Out();
  EXPECT_EQ(lines[1].dump(), R"({"event":"prompt","question":"Go on?","answer":"yes",)"
                             R"("answered_by":"command line"})");
  // The answer not understood is a warning; the one judged is noted once.
  EXPECT_EQ(lines[2]["event"], "warning");
  EXPECT_EQ(lines[2]["code"], 13);
  EXPECT_EQ(lines[3].dump(), R"({"event":"prompt","question":"Really?","answer":"no",)"
                             R"("answered_by":"keyboard"})");
  EXPECT_EQ(lines[4]["text"],
            "Do not exit the process or power off the machine before the firmware update "
            "process ends.");
  EXPECT_EQ(lines[5]["event"], "own");
  // The questions are asked on standard error.
  EXPECT_NE(Err().find("Really? <Y/N>: "), std::string::npos) << Err();
}

TEST_F(JsonOutputTest, TheScreenOnStandardErrorIsColouredButNeverPaged) {
  platform.streams.stdinIsTerminal = true;
  platform.streams.stdoutIsTerminal = true;
  platform.streams.window = {4, 20, 0, 0};
  SetPauseScreen(1);
  SetJsonForm(kJsonLines);
  for (int i = 0; i < 20; ++i) TextOutput(kMessageNormal, "line %d\n", i);
  ErrorMessage(37);
  EXPECT_EQ(Err().find("Press Enter"), std::string::npos);
  EXPECT_EQ(platform.streams.inputPos, 0u);
  EXPECT_NE(Err().find("\33[31m\nError 37: \33[0m"), std::string::npos) << Err();
  // Standard output has the JSON line and no colour.
  EXPECT_EQ(ParsedLines(Out()).size(), 1u);
  EXPECT_EQ(Out().find('\33'), std::string::npos);
}

TEST_F(JsonOutputTest, TextsThatAreNotUtf8AreWrittenWithTheReplacementCharacter) {
  SetJsonForm(kJsonLines);
  JsonValue line = JsonValue::object();
  line["text"] = std::string("EMU\xff\xfe.1");
  JsonWriteLine(line);
  EXPECT_EQ(Out(), "{\"text\":\"EMU\xef\xbf\xbd\xef\xbf\xbd.1\"}\n");
}

TEST_F(JsonOutputTest, OffTheScreenIsAsAlwaysAndNoJsonIsWritten) {
  SetJsonForm(kJsonLines);
  ResetFrameworkState();
  EXPECT_EQ(GetJsonForm(), static_cast<u32>(kJsonOff));
  ErrorMessage(37);
  JsonWriteLine(JsonValue::object());
  JsonEndRun();
  EXPECT_EQ(Out(), "\nError 37: Invalid command line option(s).\n");
  EXPECT_EQ(Err(), "");
  // An unknown form is off.
  SetJsonForm(7);
  EXPECT_FALSE(JsonOn());
}

TEST(JsonText, TheLineBreaksAndBlanksAroundGo) {
  EXPECT_EQ(JsonText("\nSTATUS: done.\n"), "STATUS: done.");
  EXPECT_EQ(JsonText("  a  b \t"), "a  b");
  EXPECT_EQ(JsonText(" \n "), "");
  EXPECT_EQ(JsonText(nullptr), "");
}

}  // namespace
