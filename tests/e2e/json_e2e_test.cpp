// Both tools with -json end to end: build/emulate run as a subprocess on
// several emulated platforms, every document parsed by python3's json module
// (strictly: no member twice, no constant that is not JSON, nothing after
// the document), and its values compared with the text screen of the same
// run without -json, which moves unchanged to standard error.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/json_output.h"
#include "tests/e2e/emulate_run.h"

namespace {

using e2e::Lines;
using e2e::RunResult;

// Reads the text on standard input as one document or as one object a
// line, and writes each one back on a line of its own.
const char kPythonCheck[] = R"(
import json, sys
def members(pairs):
    keys = [k for k, _ in pairs]
    if len(set(keys)) != len(keys):
        raise ValueError("a member given twice: %r" % keys)
    return dict(pairs)
def constant(name):
    raise ValueError("not JSON: " + name)
text = sys.stdin.buffer.read().decode("utf-8")
if sys.argv[1] == "document":
    documents = [text]
else:
    if text and not text.endswith("\n"):
        raise ValueError("a last line without its end")
    documents = text.split("\n")[:-1]
for document in documents:
    value = json.loads(document, object_pairs_hook=members, parse_constant=constant)
    if sys.argv[1] == "lines" and not isinstance(value, dict):
        raise ValueError("a line that is not an object: " + document)
    print(json.dumps(value))
)";

class JsonRun : public e2e::RunDirTest {
 protected:
  JsonRun() : RunDirTest("e2e-json") {}

  // The run without -json and with it, each in a fresh directory holding
  // the sample images, with standard error kept apart.
  void Both(const std::string& scenario, const std::string& tool,
            const std::vector<std::string>& args) {
    for (int json = 0; json < 2; ++json) {
      NextWorkDir();
      if (tool == "travlen") {
        ASSERT_EQ(Run("emulate", {"--write-image", "full", "upd.bin"}).exitValue, 0);
      }
      std::vector<std::string> words = args;
      if (json == 1) words.push_back("-json");
      (json == 1 ? json_ : text_) =
          Run("emulate", e2e::ToolWords(scenario, {}, tool, words), nullptr, true);
    }
    EXPECT_EQ(json_.exitValue, text_.exitValue);
    EXPECT_EQ(text_.err, "");
    EXPECT_EQ(json_.err, text_.out);
  }

  // Standard output of the -json run through python3.
  std::vector<JsonValue> Parsed(const char* form) {
    const std::string input = work_ + "/stdout.txt";
    {
      FILE* f = fopen(input.c_str(), "wb");
      EXPECT_NE(f, nullptr);
      if (f == nullptr) return {};
      fwrite(json_.out.data(), 1, json_.out.size(), f);
      fclose(f);
    }
    std::string command = e2e::Cat("python3 -c ", e2e::Quote(kPythonCheck), " ", form, " <",
                                   e2e::Quote(input), " 2>&1");
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return {};
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out << "\n" << json_.out;
    std::vector<JsonValue> values;
    for (const std::string& line : Lines(out)) values.push_back(JsonValue::parse(line));
    return values;
  }

  RunResult text_;
  RunResult json_;
};

// ---- Sorvent ---------------------------------------------------------------

// One line of the display: the name column and the value, the pieces of a
// long value joined.
struct Row {
  std::string name;
  std::string value;
};

std::string Trimmed(const std::string& text) { return JsonText(text.c_str()); }

std::vector<Row> ScreenRows(const std::string& body) {
  std::vector<Row> rows;
  const std::string blanks(45, ' ');
  size_t lastPiece = 0;
  for (const std::string& line : Lines(body)) {
    const std::string name = Trimmed(line.substr(0, 45));
    const std::string value = line.size() > 45 ? line.substr(45) : "";
    if (name.empty()) {
      // A further piece of a long value, or a line of the fuse table's head.
      if (lastPiece == 64 && line.compare(0, 45, blanks) == 0 && !rows.empty()) {
        rows.back().value += value;
        lastPiece = value.size();
      }
      continue;
    }
    lastPiece = value.size();
    rows.push_back({name, value});
  }
  for (Row& row : rows) {
    row.value = Trimmed(row.value);
    // The mark of a fuse with named values.
    if (!row.value.empty() && row.value.back() == '#')
      row.value = Trimmed(row.value.substr(0, row.value.size() - 1));
  }
  return rows;
}

std::string Column(const JsonValue& cell) {
  std::string text = cell["value"];
  if (text.size() < 12) text.resize(12, ' ');
  return text;
}

// The rows the document says the screen shows, in its order.
void ExpectedRows(const JsonValue& settings, std::vector<Row>* rows) {
  for (const JsonValue& s : settings) {
    const std::string name = s["name"];
    if (s.contains("present")) {
      // "    NAME - VALUE", cut where the name column ends.
      const std::string line = "    " + name + " - " + s["value"].get<std::string>();
      rows->push_back(
          {Trimmed(line.substr(0, 45)), line.size() > 45 ? Trimmed(line.substr(45)) : ""});
    } else if (s.contains("columns")) {
      const JsonValue& c = s["columns"];
      rows->push_back({name, Trimmed(Column(c["FPF"]) + Column(c["UEP"]) + Column(c["ORAK FW"]))});
    } else {
      rows->push_back({name, s.contains("value") ? s["value"].get<std::string>() : ""});
    }
    if (s.contains("settings")) ExpectedRows(s["settings"], rows);
  }
}

std::string Listed(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& r : rows) text += r.name + " | " + r.value + "\n";
  return text;
}

TEST_F(JsonRun, SorventsDocumentHoldsEveryLineOfItsDisplay) {
  for (const char* scenario : {"reference", "no-remote-management", "no-touch", "silent-touch"}) {
    SCOPED_TRACE(scenario);
    Both(scenario, "sorvent", {});
    ASSERT_EQ(json_.exitValue, 0) << json_.err;
    std::vector<JsonValue> documents = Parsed("document");
    ASSERT_EQ(documents.size(), 1u);
    const JsonValue& document = documents[0];
    EXPECT_TRUE(document["errors"].empty());
    std::vector<Row> expected;
    for (const JsonValue& group : document["groups"]) {
      if (group.contains("title"))
        expected.push_back({group["title"].get<std::string>() + ":", ""});
      ExpectedRows(group["settings"], &expected);
    }
    const std::string banner = e2e::kSorventBanner;
    ASSERT_EQ(text_.out.rfind(banner, 0), 0u);
    EXPECT_EQ(Listed(expected), Listed(ScreenRows(text_.out.substr(banner.size()))));
  }
}

TEST_F(JsonRun, SorventsOneSettingCompareAndErrors) {
  struct Case {
    const char* scenario;
    std::vector<std::string> args;
    const char* member;  // null: errors only
    int exitValue;
  };
  const Case cases[] = {
      {"reference", {"-feat", "FW Version"}, "setting", 0},
      {"reference", {"-feat", "VRK Information"}, "setting", 0},
      {"reference", {"-feat", "Local FWUpdate", "-value", "enabled"}, "compare", 0},
      {"reference", {"-feat", "FW Version", "-value", "1.2.3.4"}, "compare", 1},
      {"reference", {"-feat", "No Such Setting"}, nullptr, 1},
      {"reference", {"-feat", "x", "-nope"}, nullptr, 1},
      {"other-platform", {}, nullptr, 4},
      {"not-root", {"-feat", "FW Version"}, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(e2e::Cat(c.scenario, " ", c.args.empty() ? "" : c.args[0]));
    Both(c.scenario, "sorvent", c.args);
    EXPECT_EQ(json_.exitValue, c.exitValue);
    std::vector<JsonValue> documents = Parsed("document");
    ASSERT_EQ(documents.size(), 1u);
    const JsonValue& document = documents[0];
    const std::string body = text_.out;
    // Each error as the screen printed it.
    size_t at = 0;
    for (const JsonValue& e : document["errors"]) {
      const std::string line = e2e::Cat("Error ", std::to_string(e["code"].get<int>()), ": ",
                                        e["text"].get<std::string>(), "\n");
      at = body.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << body;
    }
    EXPECT_EQ(document["errors"].empty(), c.exitValue == 0);
    if (c.member == nullptr) {
      EXPECT_FALSE(document.contains("setting") || document.contains("compare"));
      continue;
    }
    ASSERT_TRUE(document.contains(c.member)) << document.dump();
    const JsonValue& s = document[c.member];
    if (std::string(c.member) == "setting" && s.contains("value")) {
      EXPECT_NE(body.find(e2e::Cat(s["name"].get<std::string>(), ": ",
                                   s["value"].get<std::string>(), "\n")),
                std::string::npos);
    }
    if (s.contains("settings")) {
      for (const JsonValue& row : s["settings"]) {
        EXPECT_EQ(e2e::Rows(body)[row["name"]], row["value"]);
      }
    }
    if (std::string(c.member) == "compare") {
      EXPECT_EQ(s["outcome"], c.exitValue == 0 ? "match" : "mismatch");
      EXPECT_EQ(s["expected"], c.args[3]);
      const std::string shown = c.exitValue == 0
                                    ? e2e::Cat(s["name"].get<std::string>(), ": Success")
                                    : e2e::Cat(s["name"].get<std::string>(), " actual value is - ",
                                               s["value"].get<std::string>(), ".");
      EXPECT_NE(body.find(shown), std::string::npos) << shown;
    }
  }
}

// ---- Travlen ---------------------------------------------------------------

TEST_F(JsonRun, TravlensLinesFollowTheUpdateAndTheQueries) {
  struct Case {
    const char* scenario;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"reference", {"-f", "upd.bin", "-y"}},
      {"battery-power", {"-f", "upd.bin", "-y"}},
      {"stalled-update", {"-f", "upd.bin", "-y"}},
      {"update-disabled", {"-f", "upd.bin"}},
      {"reference", {"-fwver", "upd.bin"}},
      {"reference", {"-partver", "LOCL"}},
      {"reference", {"-partvendor", "FTPR"}},
      {"reference", {"-save", "rp.bin"}},
      {"not-root", {"-fwver"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(e2e::Cat(c.scenario, " ", c.args[0]));
    Both(c.scenario, "travlen", c.args);
    std::vector<JsonValue> lines = Parsed("lines");
    ASSERT_FALSE(lines.empty());
    const std::string screen = text_.out;
    const JsonValue& result = lines.back();
    ASSERT_EQ(result["event"], "result");
    EXPECT_EQ(result["status"] == 0, text_.exitValue == 0);
    EXPECT_NE(screen.find(result["text"].get<std::string>()), std::string::npos);
    int updates = 0;
    for (const JsonValue& line : lines) {
      const std::string event = line["event"];
      if (event == "progress") {
        // The step as the screen showed it.
        const std::string step =
            line["phase"] == "sending"
                ? (line["percent"] == 100
                       ? std::string("verification:  [ COMPLETE ]")
                       : e2e::Cat("verification:  [ ", std::to_string(line["percent"].get<int>()),
                                  "% ]"))
                : e2e::Cat("FW Update:  [ ",
                           std::string(line["percent"] < 10    ? 2
                                       : line["percent"] < 100 ? 1
                                                               : 0,
                                       ' '),
                           std::to_string(line["percent"].get<int>()), "% (");
        EXPECT_NE(screen.find(step), std::string::npos) << step;
        if (line["phase"] == "updating") ++updates;
      } else if (event == "version") {
        EXPECT_NE(screen.find(e2e::Cat("Version", c.args[0] == "-fwver" ? " " : ": ",
                                       line["version"].get<std::string>(), "\n")),
                  std::string::npos);
        EXPECT_EQ(line["version"], e2e::Cat(std::to_string(line["major"].get<int>()), ".",
                                            std::to_string(line["minor"].get<int>()), ".",
                                            std::to_string(line["hotfix"].get<int>()), ".",
                                            std::to_string(line["build"].get<int>())));
      } else if (event == "vendor_id") {
        EXPECT_NE(screen.find(e2e::Cat("Vendor ID: ", line["value"].get<std::string>(), "\n")),
                  std::string::npos);
      } else if (event == "warning" || event == "error") {
        const std::string shown = event == "warning"
                                      ? e2e::Cat("Warning: ", line["text"].get<std::string>(), "\n")
                                      : e2e::Cat("Error ", std::to_string(line["code"].get<int>()),
                                                 ": ", line["text"].get<std::string>(), "\n");
        EXPECT_NE(screen.find(shown), std::string::npos) << shown;
      } else if (event == "prompt") {
        EXPECT_EQ(line["answered_by"], "command line");
      }
    }
    // A finished update ends its steps at 100 percent.
    if (c.args[0] == "-f" && text_.exitValue == 0) {
      EXPECT_GT(updates, 0);
      EXPECT_EQ(lines[lines.size() - 2]["percent"], 100);
    }
  }
}

}  // namespace
