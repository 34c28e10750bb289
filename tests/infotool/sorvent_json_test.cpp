// Sorvent with -JSON, run in process: the text screen moves to standard
// error unchanged and the exit value stays, standard output is one JSON
// document, and its settings carry their typed values as the getters formed
// them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/json_output.h"
#include "infotool/getter_support.h"
#include "infotool/sorvent.h"
#include "tests/engine/startup_fixture.h"

namespace {

class SorventJsonTest : public StartupTest {
 protected:
  int Sorvent(std::vector<std::string> words) { return Run(SorventMain, "Sorvent", words); }
  std::string Err() const { return platform().streams.err; }

  // The whole of standard output as one document (a failed test when it is
  // not exactly that).
  JsonValue Document() const {
    JsonValue document;
    try {
      document = JsonValue::parse(Out());
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << Out();
    }
    return document;
  }
};

// The settings of a list, their rows' settings after each one.
void Flatten(const JsonValue& settings, std::vector<const JsonValue*>* all) {
  for (const JsonValue& s : settings) {
    all->push_back(&s);
    if (s.contains("settings")) Flatten(s["settings"], all);
  }
}

const JsonValue* Named(const JsonValue& document, const std::string& name) {
  std::vector<const JsonValue*> all;
  for (const JsonValue& group : document["groups"]) Flatten(group["settings"], &all);
  for (const JsonValue* s : all) {
    if ((*s)["name"] == name) return s;
  }
  return nullptr;
}

struct Line {
  const char* scenario;
  std::vector<std::string> settings;
  std::vector<std::string> words;
  // Members of the document besides the tool, the version and the messages.
  std::vector<std::string> members;
};

TEST_F(SorventJsonTest, TheScreenMovesToStandardErrorAndTheExitValueStays) {
  const Line lines[] = {
      {"reference", {}, {}, {"groups"}},
      {"reference", {}, {"-VERBOSE"}, {"groups"}},
      {"no-touch", {}, {}, {"groups"}},
      {"reference", {}, {"-FEAT", "FW Version"}, {"setting"}},
      {"reference", {}, {"-FEAT", "vrk information"}, {"setting"}},
      {"reference", {}, {"-FEAT", "OEM Public Key Hash FPF"}, {"setting"}},
      {"reference", {}, {"-FEAT", "Local FWUpdate", "-VALUE", "Disabled"}, {"compare"}},
      {"reference", {}, {"-FEAT", "KASTR FPF", "-VALUE", "enabled"}, {"compare"}},
      {"reference", {}, {"-FEAT", "No Such Setting"}, {}},
      {"reference", {}, {"-VER"}, {}},
      {"reference", {}, {"-NOPE"}, {}},
      {"other-platform", {}, {}, {}},
      // The library's own line of refusal is screen text too.
      {"not-root", {}, {}, {}},
  };
  for (const Line& line : lines) {
    std::string name = line.scenario;
    for (const std::string& w : line.words) name += " " + w;
    SCOPED_TRACE(name);
    Use(line.scenario, line.settings);
    const int textExit = Sorvent(line.words);
    const std::string text = Out();
    ASSERT_EQ(Err(), "");

    Use(line.scenario, line.settings);
    std::vector<std::string> words = line.words;
    words.push_back("-json");
    EXPECT_EQ(Sorvent(words), textExit);
    EXPECT_EQ(Err(), text);
    const JsonValue document = Document();
    std::vector<std::string> members;
    for (const auto& [key, value] : document.items()) members.push_back(key);
    std::vector<std::string> expected = {"tool", "version"};
    expected.insert(expected.end(), line.members.begin(), line.members.end());
    expected.insert(expected.end(), {"errors", "warnings"});
    EXPECT_EQ(members, expected);
    EXPECT_EQ(document["tool"], "Sorvent");
    EXPECT_EQ(document["version"], "1.0.0.0001");
    // Each error printed is in the document, in order.
    std::string errors;
    for (const JsonValue& e : document["errors"]) {
      errors += "\nError " + std::to_string(e["code"].get<int>()) + ": " +
                e["text"].get<std::string>() + "\n";
    }
    std::string printed;
    for (size_t at = text.find("\nError "); at != std::string::npos;
         at = text.find("\nError ", at + 1)) {
      printed += text.substr(at, text.find('\n', at + 1) + 1 - at);
    }
    EXPECT_EQ(errors, printed);
  }
}

TEST_F(SorventJsonTest, SettingsCarryTheirNumbersFlagsAndRows) {
  Use("reference");
  ASSERT_EQ(Sorvent({"-json"}), 0) << Err();
  const JsonValue document = Document();
  ASSERT_TRUE(document.contains("groups"));
  const JsonValue& groups = document["groups"];

  // A number shown in hexadecimal without a prefix is read in that base; a
  // decimal one in its own; a version is only text.
  struct Typed {
    const char* name;
    const char* value;
    u64 number;
  };
  const Typed numbers[] = {{"VRK Version", "21", 0x21},
                           {"Vendor ID", "7A1E", 0x7A1E},
                           {"FW Capabilities", "0x20020145", 0x20020145},
                           {"Touch - Maximum Number of Touch Point", "10", 10},
                           {"Discrete Velmo NIC on board SMBus address", "0x64", 0x64},
                           {"Trusted Computing Base SVN", "3", 3},
                           {"ACM SVN FPF", "0x02", 2}};
  for (const Typed& t : numbers) {
    const JsonValue* s = Named(document, t.name);
    ASSERT_NE(s, nullptr) << t.name;
    EXPECT_EQ((*s)["value"], t.value) << t.name;
    EXPECT_EQ((*s)["number"], t.number) << t.name;
    EXPECT_FALSE(s->contains("flag")) << t.name;
  }
  for (const char* text :
       {"FW Version", "VRK Step Data", "Touch - SPI Frequency", "IPv4 Address", "System UUID"}) {
    const JsonValue* s = Named(document, text);
    ASSERT_NE(s, nullptr) << text;
    EXPECT_FALSE(s->contains("number")) << text;
    EXPECT_FALSE(s->contains("flag")) << text;
  }
  EXPECT_EQ((*Named(document, "Local FWUpdate"))["flag"], true);
  EXPECT_EQ((*Named(document, "End of Manufacturing Enable"))["flag"], false);
  EXPECT_EQ((*Named(document, "Re-key needed"))["flag"], false);
  // A value cut into pieces on the screen is whole here.
  EXPECT_EQ((*Named(document, "IPv6 Address"))["value"],
            "fe80::a65e:60ff:fec1:2201    2001:db8:10:20::1a2b    2001:db8:10:20::1a2c");

  // The header starts its group; the indented rows are their parent's.
  EXPECT_EQ(groups[0]["title"], "Kelvo(R) Ferrasec code versions");
  const JsonValue* vrk = Named(document, "VRK Information");
  ASSERT_NE(vrk, nullptr);
  EXPECT_FALSE(vrk->contains("value"));
  EXPECT_EQ((*vrk)["settings"].size(), 7u);
  const JsonValue* capabilities = Named(document, "FW Capabilities");
  ASSERT_NE(capabilities, nullptr);
  EXPECT_EQ((*capabilities)["settings"].dump(), JsonValue::parse(R"([
              {"name": "Kelvo(R) Brantel", "value": "PRESENT/ENABLED", "present": true,
               "enabled": true},
              {"name": "Kelvo(R) Kastr", "value": "PRESENT/DISABLED", "present": true,
               "enabled": false}])")
                                                    .dump());

  // The fuse table: its columns, the source in use, a value per column; the
  // fuses on lines of their own are the next group.
  const JsonValue& table = groups[groups.size() - 2];
  EXPECT_EQ(table["columns"].dump(), R"(["FPF","UEP","ORAK FW"])");
  EXPECT_EQ(table["in_use"], "FPF");
  EXPECT_EQ(table["settings"][0].dump(),
            JsonValue::parse(R"({"name": "Enforcement Policy", "columns": {
              "FPF": {"value": "0x01", "number": 1}, "UEP": {"value": "0x01", "number": 1},
              "ORAK FW": {"value": "0x01", "number": 1}}})")
                .dump());
  EXPECT_EQ(groups.back()["settings"][0]["name"], "ACM SVN FPF");
  // No group is empty.
  for (const JsonValue& group : groups) EXPECT_FALSE(group["settings"].empty());
}

TEST_F(SorventJsonTest, OneSettingAndACompareAsTheScreenGivesThem) {
  Use("reference");
  ASSERT_EQ(Sorvent({"-feat", "FW Capabilities", "-json"}), 0);
  JsonValue setting = Document()["setting"];
  EXPECT_EQ(setting["number"], 0x20020145u);
  EXPECT_EQ(setting["settings"].size(), 2u);

  Use("reference");
  ASSERT_EQ(Sorvent({"-feat", "EK Revoke State UEP", "-json"}), 0);
  EXPECT_EQ(Document()["setting"].dump(),
            R"({"name":"EK Revoke State UEP","value":"Not Revoked"})");

  // A variable compared in the engine, matched and not.
  Use("reference");
  ASSERT_EQ(Sorvent({"-feat", "Local FWUpdate", "-value", "ENABLED", "-json"}), 0);
  EXPECT_EQ(Document()["compare"].dump(),
            R"({"name":"Local FWUpdate","value":"Enabled","flag":true,"expected":"ENABLED",)"
            R"("outcome":"match"})");
  Use("reference");
  ASSERT_EQ(Sorvent({"-feat", "VRK Version", "-value", "33", "-json"}), 1);
  EXPECT_EQ(Document()["compare"].dump(),
            R"({"name":"VRK Version","value":"21","number":33,"expected":"33",)"
            R"("outcome":"mismatch"})");
  // A fuse that matches still shows its value.
  Use("reference");
  ASSERT_EQ(Sorvent({"-feat", "OEM ID UEP", "-value", "0x1234", "-json"}), 0);
  EXPECT_EQ(Document()["compare"]["value"], "0x1234");
  EXPECT_EQ(Document()["compare"]["outcome"], "match");
  // Nothing to compare: the error is the outcome.
  Use("reference");
  ASSERT_EQ(Sorvent({"-feat", "Kelvo(R) Brantel -", "-value", "x", "-json"}), 1);
  EXPECT_EQ(Document()["compare"].dump(),
            R"({"name":"Kelvo(R) Brantel -","expected":"x","outcome":"error"})");
  EXPECT_EQ(Document()["errors"][0]["code"], 68);
}

TEST_F(SorventJsonTest, AValueThatIsNotUtf8StaysReadable) {
  Use("reference", {"smbios.bios_version=EMU\xff.1"});
  ASSERT_EQ(Sorvent({"-feat", "BIOS Version", "-json"}), 0);
  EXPECT_EQ(Document()["setting"]["value"], "EMU\xef\xbf\xbd.1");
}

// The number behind a value text, as the getters' helpers note it.
TEST(ValueNumbers, OnlyASingleNumberFormatGivesOne) {
  struct Case {
    const char* format;
    const char* text;
    bool known;
    u64 number;
  };
  const Case cases[] = {
      {"%X", "21", true, 0x21},
      {"%d", "21", true, 21},
      {"0x%08X", "0x0000BEEF", true, 0xBEEF},
      {"0x%02x", "0x1f", true, 0x1F},
      {"%lu", "18446744073709551615", true, 18446744073709551615ull},
      {"%3u", "  7", true, 7},
      {"%-4d", "7   ", true, 7},
      // Not one number alone, a sign, a fraction, or a text too long.
      {"%d", "-3", false, 0},
      {"%d  Mhz", "30  Mhz", false, 0},
      {"Unknown (0x%02X)", "Unknown (0x05)", false, 0},
      {"%d.%d", "1.0", false, 0},
      {"%c%u", "C1", false, 0},
      {"%.1f", "2.5", false, 0},
      {"%s", "12", false, 0},
      {"%X", "1G", false, 0},
      {"%u", "18446744073709551616", false, 0},
      {"0x%X", "12", false, 0},
  };
  for (const Case& c : cases) {
    NoteValueNumber(c.format, c.text);
    u64 number = 0;
    EXPECT_EQ(ValueNumberOf(c.text, &number), c.known) << c.format << " " << c.text;
    if (c.known) {
      EXPECT_EQ(number, c.number) << c.format << " " << c.text;
    }
  }
  // The number belongs to its text only, and a value set as text forgets it.
  char value[kFeatureValueSize] = {};
  ASSERT_EQ(FormatValueCommon(value, kTextHex, 0x10u), 0u);
  u64 number = 0;
  EXPECT_TRUE(ValueNumberOf("10", &number));
  EXPECT_EQ(number, 0x10u);
  EXPECT_FALSE(ValueNumberOf("010", &number));
  ASSERT_EQ(SetValueText(value, "10"), 0u);
  EXPECT_FALSE(ValueNumberOf("10", &number));
}

}  // namespace
