// The command-line parser: matching, values, rule sequences, chains, and
// every way a command line is refused.
#include "framework/command_line.h"

#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "infotool/sorvent_params.h"
#include "tests/framework/framework_fixture.h"
#include "updatetool/travlen_params.h"

namespace {

// An argument vector that owns its strings; argv[0] is the program.
class Args {
 public:
  Args(std::initializer_list<std::string> words) {
    words_.push_back("tool");
    for (const std::string& w : words) words_.push_back(w);
    for (std::string& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
  }
  // The pointers point into this object's own strings.
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;
  i32 argc() const { return static_cast<i32>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

const std::string kSorventUsage = "Sorvent [-EXP]";

class CommandLineTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    sorvent::ResetOptions();
    travlen::ResetOptions();
    RegisterToolCommandLine(&sorvent::gCommandLine);
  }
  // The arguments stay alive until the next parse: handlers keep pointers
  // into them.
  ParseResult Parse(std::initializer_list<std::string> words,
                    RuleSequence* sequences = sorvent::RuleSequences) {
    ClearScreen();
    args_ = std::make_unique<Args>(words);
    return ParseCommandLine(args_->argc(), args_->argv(), sequences, 0);
  }
  std::unique_ptr<Args> args_;
};

struct SorventCase {
  const char* name;
  std::vector<std::string> args;
  bool valid;
  u32 id;
  i32 verbose;
  i32 page;
  const char* log;
  const char* feature;
  const char* value;
  i32 json = 0;
};

void PrintTo(const SorventCase& c, std::ostream* os) { *os << c.name; }

class SorventLineTest : public CommandLineTest,
                        public ::testing::WithParamInterface<SorventCase> {};

TEST_P(SorventLineTest, Parses) {
  const SorventCase& c = GetParam();
  std::vector<std::string> words = c.args;
  std::vector<char*> argv;
  std::string program = "Sorvent";
  argv.push_back(program.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  ParseResult r =
      ParseCommandLine(static_cast<i32>(words.size() + 1), argv.data(), sorvent::RuleSequences, 0);
  EXPECT_EQ((r.flags & PARSE_VALID) != 0, c.valid);
  EXPECT_EQ(r.sequenceId, c.id);
  // The parser prints no error; a refusal shows the help screen.
  EXPECT_EQ(GetInnerErrorCode(), 0u);
  EXPECT_EQ(Out().find(kSorventUsage) != std::string::npos, !c.valid);
  if (!c.valid) return;
  EXPECT_EQ(sorvent::gVerbose, c.verbose);
  EXPECT_EQ(sorvent::gPauseScreen, c.page);
  EXPECT_STREQ(sorvent::gLogFileName, c.log);
  EXPECT_STREQ(sorvent::gFeatureName, c.feature);
  EXPECT_STREQ(sorvent::gFeatureVal, c.value);
  EXPECT_EQ(sorvent::gJson, c.json);
}

const std::string k198(198, 'n');
const std::string k199(199, 'n');

INSTANTIATE_TEST_SUITE_P(
    Sorvent, SorventLineTest,
    ::testing::Values(
        SorventCase{"none", {}, true, 0, 0, 0, "", "", ""},
        SorventCase{"verbose", {"-VERBOSE"}, true, 0, 1, 0, "", "", ""},
        SorventCase{"verboseLog", {"-verbose", "v.log"}, true, 0, 1, 0, "v.log", "", ""},
        // An optional free value followed by an option is absent.
        SorventCase{"verbosePage", {"-VERBOSE", "-PAGE"}, true, 0, 1, 1, "", "", ""},
        SorventCase{
            "slashAndCase", {"/feat", "BIOS Boot State"}, true, 3, 0, 0, "", "BIOS Boot State", ""},
        // A required free value takes the next argument, option or not.
        SorventCase{"featTakesOption", {"-FEAT", "-PAGE"}, true, 3, 0, 0, "", "-PAGE", ""},
        SorventCase{"compare", {"-FEAT", "x", "/Value", "y", "-page"}, true, 4, 0, 1, "", "x", "y"},
        SorventCase{
            "all", {"-feat", "f", "-page", "-verbose", "v.log"}, true, 3, 1, 1, "v.log", "f", ""},
        SorventCase{"emptyValue", {"-FEAT", ""}, true, 3, 0, 0, "", "", ""},
        SorventCase{"longestValue", {"-FEAT", k198}, true, 3, 0, 0, "", k198.c_str(), ""},
        SorventCase{"hiddenIntver", {"-INTVER"}, true, 8, 0, 0, "", "", ""},
        SorventCase{"ver", {"-VER"}, true, 6, 0, 0, "", "", ""},
        SorventCase{"fwstsVerbose", {"-FWSTS", "-VERBOSE"}, true, 5, 1, 0, "", "", ""},
        // -JSON goes with the settings and the version.
        SorventCase{"json", {"/json"}, true, 0, 0, 0, "", "", "", 1},
        SorventCase{"verboseJson", {"-VERBOSE", "-JSON"}, true, 0, 1, 0, "", "", "", 1},
        SorventCase{
            "compareJson", {"-JSON", "-FEAT", "x", "-VALUE", "y"}, true, 4, 0, 0, "", "x", "y", 1},
        SorventCase{"featNamedJson", {"-FEAT", "-JSON"}, true, 3, 0, 0, "", "-JSON", ""},
        SorventCase{"verJson", {"-VER", "-JSON"}, true, 6, 0, 0, "", "", "", 1},
        SorventCase{"fwstsJson", {"-FWSTS", "-JSON"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"jsonTwice", {"-JSON", "-json"}, false, 0, 0, 0, "", "", ""},
        // Refusals.
        SorventCase{"featWithoutValue", {"-FEAT"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"valueAlone", {"-VALUE", "x"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"twice", {"-VERBOSE", "-VERBOSE"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"noPrefix", {"FEAT", "x"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"extraWord", {"-FEAT", "x", "y"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"unknown", {"-NOPE"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"fwstsPage", {"-FWSTS", "-PAGE"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"dash", {"-"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"slash", {"/"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"empty", {""}, false, 0, 0, 0, "", "", ""},
        SorventCase{"overlongOption", {"-" + std::string(100, 'V')}, false, 0, 0, 0, "", "", ""},
        SorventCase{"overlongValue", {"-FEAT", k199}, false, 0, 0, 0, "", "", ""},
        SorventCase{"expThenOption", {"-EXP", "-FEAT"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"helpWithMore", {"-h", "-PAGE"}, false, 0, 0, 0, "", "", ""},
        SorventCase{"expAfterFirst", {"-PAGE", "-EXP"}, false, 0, 0, 0, "", "", ""}),
    [](const ::testing::TestParamInfo<SorventCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLineTest, HelpAndExampleShortcuts) {
  for (const char* word : {"-h", "/H", "-?", "/?"}) {
    ParseResult r = Parse({word});
    EXPECT_EQ(r.flags, PARSE_VALID | PARSE_HELP_SHOWN) << word;
    EXPECT_EQ(r.sequenceId, 0u);
    EXPECT_NE(Out().find(kSorventUsage), std::string::npos);
  }
  for (const char* word : {"-EXP", "/exp"}) {
    ParseResult r = Parse({word});
    EXPECT_EQ(r.flags, PARSE_VALID | PARSE_EXAMPLE_SHOWN) << word;
    EXPECT_NE(Out().find("Below are examples"), std::string::npos);
  }
  ParseResult r = Parse({"-EXP", "feat"});
  EXPECT_EQ(r.flags, PARSE_VALID | PARSE_EXAMPLE_SHOWN);
  // A name that no parameter has: the example flag alone, and error 38.
  r = Parse({"-EXP", "NOPE"});
  EXPECT_EQ(r.flags, PARSE_EXAMPLE_SHOWN);
  EXPECT_EQ(GetInnerErrorCode(), 38u);
}

TEST_F(CommandLineTest, HostileArgumentVectors) {
  // None of these may crash or be taken; the refusals show the help screen
  // of the right tool.
  const std::string huge(100000, 'A');
  const std::vector<std::vector<std::string>> vectors = {
      {huge},
      {"-" + huge},
      {"-FEAT", huge},
      {"-FEAT", "x", "-VALUE", huge},
      {"-VERBOSE", huge},
      {"%s%s%n%n"},
      {"-%s%n"},
      {"-FEAT", "x", "-VALUE"},
      {"-EXP", "-" + huge},
      {"", "", ""},
      {"-", "-", "-"},
      {"--FEAT", "x"},
      {"-FEAT\n", "x"},
      {"-F", "-F", "-F"},
      {"-PARTID", "FTPR"},
      {"-INSTID", huge},
      {"-OEMID", ""},
  };
  for (bool travlen : {false, true}) {
    if (travlen) {
      RegisterToolCommandLine(&travlen::gCommandLine);
    } else {
      RegisterToolCommandLine(&sorvent::gCommandLine);
    }
    for (const std::vector<std::string>& words : vectors) {
      std::vector<std::string> copy = words;
      std::vector<char*> argv;
      std::string program = "tool";
      argv.push_back(program.data());
      for (std::string& w : copy) argv.push_back(w.data());
      argv.push_back(nullptr);
      ClearScreen();
      ParseResult r =
          ParseCommandLine(static_cast<i32>(argv.size() - 1), argv.data(),
                           travlen ? travlen::RuleSequences : sorvent::RuleSequences, 0);
      EXPECT_EQ(r.flags, 0) << words[0].substr(0, 20);
      EXPECT_NE(Out().find(travlen ? "Travlen [-H|?]" : kSorventUsage), std::string::npos);
    }
  }
  EXPECT_EQ(GetInnerErrorCode(), 0u);
  // More arguments than an argument index can hold are refused too.
  std::vector<std::string> many(70000, "-PAGE");
  std::vector<char*> argv;
  std::string program = "tool";
  argv.push_back(program.data());
  for (std::string& w : many) argv.push_back(w.data());
  argv.push_back(nullptr);
  RegisterToolCommandLine(&sorvent::gCommandLine);
  EXPECT_EQ(
      ParseCommandLine(static_cast<i32>(argv.size() - 1), argv.data(), sorvent::RuleSequences, 0)
          .flags,
      0);
}

TEST_F(CommandLineTest, NamesAfterExpArePrintedAsText) {
  ParseResult r = Parse({"-EXP", "%s%n%x"});
  EXPECT_EQ(r.flags, PARSE_EXAMPLE_SHOWN);
  EXPECT_EQ(Out(), "\n\nError 38: The following Parameter is not a valid option: %s%n%x.\n");
}

TEST_F(CommandLineTest, ZeroParametersAndMissingTables) {
  Args none({});
  ParseResult r = ParseCommandLine(none.argc(), none.argv(), nullptr, 1);
  EXPECT_EQ(r.flags, PARSE_VALID);
  EXPECT_EQ(r.sequenceId, 0u);
  // Without a sequence table nothing is shown.
  Args some({"-VER"});
  r = ParseCommandLine(some.argc(), some.argv(), nullptr, 0);
  EXPECT_EQ(r.flags, 0);
  r = ParseCommandLine(none.argc(), none.argv(), nullptr, 0);
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(Out(), "");
  // Nor without registered tables.
  ResetCommandLineState();
  r = ParseCommandLine(some.argc(), some.argv(), sorvent::RuleSequences, 0);
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(Out(), "");
}

// Whether an option is on the line is known before the parse, as the parser
// would match it, and the parse after it is not changed by the look.
TEST_F(CommandLineTest, AnOptionIsFoundBeforeTheParseAsTheParserMatchesIt) {
  struct Case {
    std::vector<std::string> args;
    i32 given;
  };
  const Case cases[] = {
      {{"-JSON"}, 1},
      {{"-feat", "x", "/json"}, 1},
      // An optional value followed by an option is absent.
      {{"-VERBOSE", "-JSON"}, 1},
      {{"-VERBOSE", "log", "-JSON"}, 1},
      // A required value takes it: it is the feature's name.
      {{"-FEAT", "-JSON"}, 0},
      // Words the parser refuses are passed over.
      {{"-NOPE", "stray", "-JSON"}, 1},
      {{"-JSON", "-JSON"}, 1},
      {{"JSON"}, 0},
      {{"-JSONX"}, 0},
      // Help and examples are asked before any option is matched.
      {{"-EXP", "json"}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.args;
    std::vector<char*> argv;
    std::string program = "Sorvent";
    argv.push_back(program.data());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const i32 argc = static_cast<i32>(words.size() + 1);
    EXPECT_EQ(ParamOnCommandLine(argc, argv.data(), sorvent::kParamJson), c.given)
        << testing::PrintToString(c.args);
    // Nothing left marked: the parse sees the line afresh.
    for (u32 r = 0; r <= ParamListEndRow(sorvent::ParamList); ++r) {
      EXPECT_EQ(sorvent::ParamList[r].flags & PARAM_PRESENT, 0) << r;
    }
    ParseResult r = ParseCommandLine(argc, argv.data(), sorvent::RuleSequences, 0);
    if ((r.flags & PARSE_VALID) != 0 && (r.flags & PARSE_EXAMPLE_SHOWN) == 0) {
      EXPECT_EQ(sorvent::gJson, c.given) << testing::PrintToString(c.args);
    }
    sorvent::ResetOptions();
  }
  // No tables, or a row beyond them: never.
  Args some({"-JSON"});
  EXPECT_EQ(ParamOnCommandLine(some.argc(), some.argv(), 99), 0);
  ResetCommandLineState();
  EXPECT_EQ(ParamOnCommandLine(some.argc(), some.argv(), sorvent::kParamJson), 0);
}

TEST_F(CommandLineTest, ASecondRunDoesNotSeeTheFirstRunsMarks) {
  ParseResult r = Parse({"-FEAT", "x"});
  ASSERT_EQ(r.sequenceId, 3u);
  EXPECT_NE(sorvent::ParamList[6].flags & PARAM_PRESENT, 0);
  r = Parse({"-VER"});
  EXPECT_EQ(r.flags, PARSE_VALID);
  EXPECT_EQ(r.sequenceId, 6u);
  EXPECT_EQ(sorvent::ParamList[6].flags & PARAM_PRESENT, 0);
  EXPECT_EQ(sorvent::SubParamList[1].flags & SUBPARAM_PRESENT, 0);
}

TEST_F(CommandLineTest, RefusedValuesLeaveNothingBehind) {
  // The log name does not fit: the parse fails and the target is empty, so
  // no later step can read a cut or unterminated name.
  std::string name(130, 'L');
  ParseResult r = Parse({"-VERBOSE", name});
  EXPECT_EQ(r.flags, 0);
  EXPECT_STREQ(sorvent::gLogFileName, "");
}

TEST_F(CommandLineTest, IterateSubmittedParameters) {
  ASSERT_EQ(Parse({"-FEAT", "x", "-PAGE", "-VERBOSE"}).sequenceId, 3u);
  std::vector<std::string> seen;
  auto collect = [](ParamEntry* row, void* context) -> i32 {
    static_cast<std::vector<std::string>*>(context)->push_back(row->names);
    return 1;
  };
  IterateSubmittedParameters(collect, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"FEAT", "VERBOSE", "PAGE"}));
  EXPECT_EQ(sorvent::ParamList[6].argIndex, 1);
  EXPECT_EQ(sorvent::ParamList[10].argIndex, 3);

  // Stops at the first 0; nothing without a callback or context.
  seen.clear();
  auto first = [](ParamEntry* row, void* context) -> i32 {
    static_cast<std::vector<std::string>*>(context)->push_back(row->names);
    return 0;
  };
  IterateSubmittedParameters(first, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"FEAT"}));
  IterateSubmittedParameters(nullptr, &seen);
  IterateSubmittedParameters(first, nullptr);
  EXPECT_EQ(seen.size(), 1u);

  // Row 1 is visited too.
  ParamEntry rows[] = {
      {.flags = PARAM_END}, {.names = "A", .flags = PARAM_PRESENT}, {.flags = PARAM_END}};
  InitCommandLine(rows, nullptr, "t", nullptr, nullptr, nullptr);
  seen.clear();
  IterateSubmittedParameters(collect, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"A"}));
}

TEST_F(CommandLineTest, TheUpdateToolsHandlersAndValues) {
  RegisterToolCommandLine(&travlen::gCommandLine);
  ParseResult r =
      Parse({"-f", "upd.bin", "-partid", "ftpr", "-y", "-silent"}, travlen::RuleSequences);
  ASSERT_EQ(r.flags, PARSE_VALID);
  EXPECT_EQ(r.sequenceId, 4u);
  EXPECT_STREQ(travlen::gUpdateFileName, "upd.bin");
  EXPECT_STREQ(travlen::gPartitionIdText, "ftpr");
  EXPECT_EQ(travlen::gNoPrompt, 1);
  EXPECT_EQ(travlen::gSilentMode, 1);

  EXPECT_EQ(Parse({"-FWVER"}, travlen::RuleSequences).sequenceId, 7u);
  EXPECT_EQ(Parse({"-FWVER", "img.bin", "-VERBOSE"}, travlen::RuleSequences).sequenceId, 7u);
  EXPECT_STREQ(travlen::gUpdateFileName, "img.bin");
  // A failing handler fails the parse.
  r = Parse({"-F", "u.bin", "-OEMID", "short"}, travlen::RuleSequences);
  EXPECT_EQ(r.flags, 0);
  r = Parse({"-F", "u.bin", "-OEMID", "00112233-4455-6677-8899-aabbccddeeff"},
            travlen::RuleSequences);
  EXPECT_EQ(r.sequenceId, 3u);
  // The instance id holds at most 31 characters.
  r = Parse({"-F", "u", "-PARTID", "FTPR", "-INSTID", std::string(32, '1')},
            travlen::RuleSequences);
  EXPECT_EQ(r.flags, 0);
  r = Parse({"-F", "u", "-PARTID", "FTPR", "-INSTID", std::string(31, '1')},
            travlen::RuleSequences);
  EXPECT_EQ(r.sequenceId, 5u);
  // -JSON goes with every command but help and examples.
  for (u32 id : {2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u}) {
    bool found = false;
    for (const RuleSequence* q = travlen::RuleSequences; (q->entries[0].flags & RULE_END) == 0;
         ++q) {
      if (q->id != id) continue;
      for (const RuleSequenceEntry* e = q->entries; (e->flags & RULE_END) == 0; ++e) {
        found = found || e->paramIndex == travlen::kParamJson;
      }
    }
    EXPECT_TRUE(found) << id;
  }
  r = Parse({"-save", "rp.bin", "-json"}, travlen::RuleSequences);
  EXPECT_EQ(r.sequenceId, 6u);
  EXPECT_EQ(travlen::gJson, 1);
  EXPECT_EQ(Parse({"-h", "-json"}, travlen::RuleSequences).flags, 0);
}

// A table with the features neither tool uses: fixed and range values,
// value groups, multi and case-sensitive names, chains of several records.
u32 gMode = 0;
u16 gLevel = 0;
u64 gRangeValue = 0;
u32 gExtra = 0;
u32 gCaseSeen = 0;
char gColour[16] = {};

GlobalEntry G_Mode[] = {{&gMode, GLOBAL_ENUMERATE, 0, 4, 0, ""}, {}};
GlobalEntry G_Level[] = {{&gLevel, GLOBAL_NUMBER, 0, 2, 0, ""}, {}};
GlobalEntry G_Range[] = {{&gRangeValue, GLOBAL_NUMBER, 0, 8, 0, ""},
                         {&gExtra, GLOBAL_CHAIN | GLOBAL_FORCE_VALUE, 0, 4, 7, ""},
                         {}};
GlobalEntry G_Colour[] = {{gColour, GLOBAL_COPY_STRING, 0, sizeof(gColour), 0, ""}, {}};
GlobalEntry G_Case[] = {{&gCaseSeen, GLOBAL_SET_BIT, 2, 4, 0, ""}, {}};

const char kColours[][kFixedValueSize] = {"red|RED", "green blue", ""};
const ValueRange kLevels[] = {{0, 0, 16}, {RANGE_CONTINUES, 100, 200}, {}};

ParamEntry gRichParams[] = {
    {.flags = PARAM_END},
    {.names = "MODE|M", .chain = G_Mode, .helpText = "mode"},
    {.names = "LEVEL", .subParamIndex = 1, .helpText = "level"},
    {.names = "PAIR", .subParamIndex = 2, .helpText = "pair"},
    {.names = "Case", .chain = G_Case, .flags = PARAM_CASE_SENSITIVE, .helpText = "case"},
    {.names = "LIST", .flags = PARAM_MULTI, .helpText = "list"},
    {.names = "X", .helpText = "x"},
    {.names = "Y|X", .helpText = "y"},
    {.flags = PARAM_END},
};

SubParamEntry gRichValues[] = {
    {.flags = SUBPARAM_END},
    {.chain = G_Level,
     .valueTable = kLevels,
     .flags = SUBPARAM_REQUIRED | SUBPARAM_RANGE,
     .syntax = "<n>"},
    // PAIR takes a range value and then, optionally, a colour.
    {.chain = G_Range,
     .valueTable = kLevels,
     .flags = SUBPARAM_REQUIRED | SUBPARAM_RANGE | SUBPARAM_MULTI,
     .syntax = "<n>"},
    {.chain = G_Colour, .valueTable = kColours, .flags = SUBPARAM_FIXED, .syntax = "[colour]"},
    {.flags = SUBPARAM_END},
};

constexpr u8 R = RULE_REQUIRED;
constexpr RuleSequenceEntry kEnd = {0, RULE_END};

RuleSequence gRichSequences[] = {
    {10, {{1, R}, kEnd}},
    {11, {{2, R}, {1, 0}, kEnd}},
    {12, {{3, R}, kEnd}},
    {13, {{4, R}, kEnd}},
    {14, {{5, R}, {1, 0}, kEnd}},
    {15, {{7, R}, kEnd}},
    // Two sequences that both fit "-Y".
    {16, {{7, R}, {1, 0}, kEnd}},
    {0, {kEnd}},
};

struct RichCase {
  const char* name;
  std::vector<std::string> args;
  u32 id;  // 0: refused
  u32 mode;
  u16 level;
  u64 range;
  u32 extra;
  const char* colour;
  u32 caseSeen;
};

void PrintTo(const RichCase& c, std::ostream* os) { *os << c.name; }

class RichLineTest : public FrameworkTest, public ::testing::WithParamInterface<RichCase> {};

TEST_P(RichLineTest, Parses) {
  const RichCase& c = GetParam();
  gMode = 0;
  gLevel = 0;
  gRangeValue = 0;
  gExtra = 0;
  gCaseSeen = 0xFFFFFFFF;  // a set bit clears the others
  memset(gColour, 0, sizeof(gColour));
  InitCommandLine(gRichParams, gRichValues, "rich", nullptr, nullptr, nullptr);
  std::vector<std::string> words = c.args;
  std::vector<char*> argv;
  std::string program = "rich";
  argv.push_back(program.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ParseResult r =
      ParseCommandLine(static_cast<i32>(argv.size() - 1), argv.data(), gRichSequences, 0);
  if (c.id == 0) {
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.sequenceId, 0u);
    return;
  }
  ASSERT_EQ(r.flags, PARSE_VALID);
  EXPECT_EQ(r.sequenceId, c.id);
  EXPECT_EQ(gMode, c.mode);
  EXPECT_EQ(gLevel, c.level);
  EXPECT_EQ(gRangeValue, c.range);
  EXPECT_EQ(gExtra, c.extra);
  EXPECT_STREQ(gColour, c.colour);
  EXPECT_EQ(gCaseSeen, c.caseSeen);
}

constexpr u32 kUntouched = 0xFFFFFFFF;

INSTANTIATE_TEST_SUITE_P(
    Rich, RichLineTest,
    ::testing::Values(
        // The enumeration stores the parameter's row.
        RichCase{"shortName", {"-m"}, 10, 1, 0, 0, 0, "", kUntouched},
        RichCase{"longName", {"/MODE"}, 10, 1, 0, 0, 0, "", kUntouched},
        RichCase{"hexInRange", {"-LEVEL", "0x10"}, 11, 0, 16, 0, 0, "", kUntouched},
        RichCase{"secondRange", {"-LEVEL", "150", "-M"}, 11, 1, 150, 0, 0, "", kUntouched},
        RichCase{"betweenRanges", {"-LEVEL", "50"}, 0, 0, 0, 0, 0, "", 0},
        RichCase{"notANumber", {"-LEVEL", "12a"}, 0, 0, 0, 0, 0, "", 0},
        RichCase{"negative", {"-LEVEL", "-1"}, 0, 0, 0, 0, 0, "", 0},
        RichCase{"levelMissing", {"-LEVEL"}, 0, 0, 0, 0, 0, "", 0},
        // A value group: the second value is optional; a chain of two
        // records runs both.
        RichCase{"pairBoth", {"-PAIR", "5", "red"}, 12, 0, 0, 5, 7, "red", kUntouched},
        RichCase{"pairFixedAnyCase", {"-PAIR", "0x0", "BLUE"}, 12, 0, 0, 0, 7, "BLUE", kUntouched},
        RichCase{"pairOne", {"-PAIR", "200"}, 12, 0, 0, 200, 7, "", kUntouched},
        RichCase{"pairBadColour", {"-PAIR", "5", "pink"}, 0, 0, 0, 0, 0, "", 0},
        RichCase{"caseExact", {"-Case"}, 13, 0, 0, 0, 0, "", 4},
        RichCase{"caseWrong", {"-case"}, 0, 0, 0, 0, 0, "", 0},
        // A multi row counts only before another option or at the end.
        RichCase{"multiLast", {"-LIST"}, 14, 0, 0, 0, 0, "", kUntouched},
        RichCase{"multiBeforeOption", {"-LIST", "-M"}, 14, 1, 0, 0, 0, "", kUntouched},
        RichCase{"multiBeforeWord", {"-LIST", "word"}, 0, 0, 0, 0, 0, "", 0},
        // One argument naming two rows, and two sequences fitting.
        RichCase{"twoRows", {"-X"}, 0, 0, 0, 0, 0, "", 0},
        RichCase{"twoSequences", {"-Y"}, 0, 0, 0, 0, 0, "", 0}),
    [](const ::testing::TestParamInfo<RichCase>& info) { return std::string(info.param.name); });

TEST_F(FrameworkTest, TableErrorsRefuseTheCommandLine) {
  ParamEntry params[] = {
      {.flags = PARAM_END}, {.names = "A", .helpText = "a"}, {.flags = PARAM_END}};
  RuleSequence beyond[] = {{1, {{5, R}, kEnd}}, {0, {kEnd}}};
  InitCommandLine(params, nullptr, "t", nullptr, nullptr, nullptr);
  char program[] = "t";
  char a[] = "-A";
  char* argv[] = {program, a, nullptr};
  EXPECT_EQ(ParseCommandLine(2, argv, beyond, 0).flags, 0);
  EXPECT_NE(Out().find("t [-A]"), std::string::npos);
  // A parameter that takes values from a table that has none.
  ParamEntry valued[] = {
      {.flags = PARAM_END}, {.names = "A", .subParamIndex = 3}, {.flags = PARAM_END}};
  RuleSequence fine[] = {{1, {{1, R}, kEnd}}, {0, {kEnd}}};
  InitCommandLine(valued, nullptr, "t", nullptr, nullptr, nullptr);
  EXPECT_EQ(ParseCommandLine(2, argv, fine, 0).flags, 0);
}

struct LinkedCase {
  const char* alternatives;
  const char* word;
  i32 caseSensitive;
  bool equal;
};

TEST(CompareLinkedStrings, Alternatives) {
  const std::string list79 = std::string(75, 'z') + " ABC";
  const std::string list80 = std::string(76, 'z') + " ABC";
  const LinkedCase cases[] = {
      {"H|?", "h", 0, true},
      {"H|?", "?", 0, true},
      {"H|?", "h", 1, false},
      {"H|?", "H", 1, true},
      {"A B|C", "b", 0, true},
      {"||A  |", "a", 0, true},
      {"ABC", "AB", 0, false},
      {"AB", "ABC", 0, false},
      {"", "", 0, false},
      {"A", "", 0, false},
      {list79.c_str(), "abc", 0, true},
      {list80.c_str(), "abc", 0, false},
  };
  for (const LinkedCase& c : cases) {
    EXPECT_EQ(CompareLinkedStrings(c.alternatives, c.word, c.caseSensitive) == 0, c.equal)
        << c.alternatives << " / " << c.word;
  }
  EXPECT_NE(CompareLinkedStrings(nullptr, "a", 0), 0);
  EXPECT_NE(CompareLinkedStrings("a", nullptr, 0), 0);
}

struct SubParamCase {
  const char* argument;
  i32 expected;
};

TEST(CompareSubParam, Ranges) {
  const ValueRange small[] = {{0, 0, 16}, {}};
  const ValueRange wide[] = {{0, 0, 0xFFFFFFFFFull}, {}};
  const ValueRange chained[] = {{0, 0, 1}, {RANGE_CONTINUES, 10, 20}, {0, 30, 40}, {}};
  const ValueRange inverted[] = {{0, 9, 1}, {RANGE_CONTINUES, 0, 100}, {}};
  SubParamEntry row = {.valueTable = small, .flags = SUBPARAM_RANGE};
  for (SubParamCase c : {SubParamCase{"0x10", 0},
                         {"0X0f", 0},
                         {"16", 0},
                         {"0", 0},
                         {"17", 1},
                         {"0x11", 1},
                         {"12a", 1},
                         {"", 1},
                         {"0x", 1},
                         {"0xg", 1},
                         {" 1", 1},
                         {"+1", 1},
                         {"-0", 1}}) {
    EXPECT_EQ(CompareSubParam(c.argument, row), c.expected) << c.argument;
  }
  row.valueTable = wide;
  const std::string digits79(79, '0');
  const std::string digits80(80, '0');
  for (SubParamCase c : {SubParamCase{"0xFFFFFFFF", 0},
                         {"0xffffffff", 0},
                         {"4294967295", 0},
                         {"0x0FFFFFFFF", 1},
                         {"04294967295", 1},
                         {"4294967296", 0},
                         {"0x100000000", 0},
                         {"99999999999999999999999", 1},
                         {"0x1FFFFFFFFFFFFFFFF", 1},
                         {digits79.c_str(), 0},
                         {digits80.c_str(), 1}}) {
    EXPECT_EQ(CompareSubParam(c.argument, row), c.expected) << c.argument;
  }
  row.valueTable = chained;
  for (SubParamCase c : {SubParamCase{"1", 0}, {"15", 0}, {"5", 1}, {"35", 1}}) {
    EXPECT_EQ(CompareSubParam(c.argument, row), c.expected) << c.argument;
  }
  // A row with its minimum above its maximum refuses at once.
  row.valueTable = inverted;
  EXPECT_EQ(CompareSubParam("50", row), 1);
  row.valueTable = nullptr;
  EXPECT_EQ(CompareSubParam("1", row), 1);
}

TEST(CompareSubParam, FixedOpenAndOthers) {
  const char names[][kFixedValueSize] = {"ON|ENABLE", "OFF", ""};
  SubParamEntry fixed = {.valueTable = names, .flags = SUBPARAM_FIXED};
  EXPECT_EQ(CompareSubParam("on", fixed), 0);
  EXPECT_EQ(CompareSubParam("Enable", fixed), 0);
  EXPECT_EQ(CompareSubParam("off", fixed), 0);
  EXPECT_EQ(CompareSubParam("maybe", fixed), 1);
  EXPECT_EQ(CompareSubParam(std::string(80, 'O').c_str(), fixed), 1);
  fixed.flags |= SUBPARAM_CASE_SENSITIVE;
  EXPECT_EQ(CompareSubParam("on", fixed), 1);
  EXPECT_EQ(CompareSubParam("ON", fixed), 0);
  fixed.valueTable = nullptr;
  EXPECT_EQ(CompareSubParam("ON", fixed), 1);

  SubParamEntry open = {.flags = SUBPARAM_OPEN};
  EXPECT_EQ(CompareSubParam("anything at all", open), 0);
  EXPECT_EQ(CompareSubParam("", open), 0);
  open.flags |= SUBPARAM_PRESENT;  // each value row takes one argument
  EXPECT_EQ(CompareSubParam("x", open), 1);
  SubParamEntry none = {};
  EXPECT_EQ(CompareSubParam("x", none), 1);
}

u32 gHandlerIndex = 0;
i32 RecordingHandler(u32 index, char**) {
  gHandlerIndex = index;
  return 0;
}
i32 FailingHandler(u32, char**) { return 1; }

TEST(UpdateGlobalEntry, Kinds) {
  u32 word = 0xFFFFFFFF;
  GlobalEntry setBit[] = {{&word, GLOBAL_SET_BIT, 3, 4, 0, ""}, {}};
  EXPECT_EQ(UpdateGlobalEntry(setBit, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(word, 8u);
  setBit[0].bitOffset = 32;  // beyond the width: nothing stored
  word = 5;
  EXPECT_EQ(UpdateGlobalEntry(setBit, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(word, 5u);
  setBit[0].size = 3;
  EXPECT_EQ(UpdateGlobalEntry(setBit, nullptr, 0, 0, nullptr), 1u);

  u16 half = 0;
  GlobalEntry number[] = {{&half, GLOBAL_NUMBER, 0, 2, 0, ""}, {}};
  EXPECT_EQ(UpdateGlobalEntry(number, "0x1F", 0, 0, nullptr), 0u);
  EXPECT_EQ(half, 0x1F);
  EXPECT_EQ(UpdateGlobalEntry(number, "70000", 0, 0, nullptr), 0u);
  EXPECT_EQ(half, static_cast<u16>(70000));
  EXPECT_EQ(UpdateGlobalEntry(number, "12a", 0, 0, nullptr), 4u);
  EXPECT_EQ(UpdateGlobalEntry(number, "", 0, 0, nullptr), 4u);
  EXPECT_EQ(UpdateGlobalEntry(number, nullptr, 0, 0, nullptr), 1u);
  number[0].size = 5;
  EXPECT_EQ(UpdateGlobalEntry(number, "1", 0, 0, nullptr), 1u);

  u64 wide = 0xFFFFFFFFFFFFFFFFull;
  GlobalEntry force[] = {{&wide, GLOBAL_FORCE_VALUE, 0, 8, 0x80000000u, ""}, {}};
  EXPECT_EQ(UpdateGlobalEntry(force, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(wide, 0x80000000ull);  // zero-extended
  GlobalEntry enumerate[] = {{&wide, GLOBAL_ENUMERATE, 0, 8, 0, ""}, {}};
  EXPECT_EQ(UpdateGlobalEntry(enumerate, nullptr, 12, 0, nullptr), 0u);
  EXPECT_EQ(wide, 12u);

  char text[8] = "xxxxxxx";
  GlobalEntry forceString[] = {{text, GLOBAL_FORCE_STRING, 0, sizeof(text), 0, "on"}, {}};
  EXPECT_EQ(UpdateGlobalEntry(forceString, nullptr, 0, 0, nullptr), 0u);
  EXPECT_STREQ(text, "on");
  GlobalEntry tooLong[] = {{text, GLOBAL_FORCE_STRING, 0, sizeof(text), 0, "far too long"}, {}};
  EXPECT_EQ(UpdateGlobalEntry(tooLong, nullptr, 0, 0, nullptr), 1u);

  // Copy string: size - 2 characters fit; more is refused and leaves the
  // target empty.
  GlobalEntry copy[] = {{text, GLOBAL_COPY_STRING, 0, sizeof(text), 0, ""}, {}};
  EXPECT_EQ(UpdateGlobalEntry(copy, "123456", 0, 0, nullptr), 0u);
  EXPECT_STREQ(text, "123456");
  EXPECT_EQ(UpdateGlobalEntry(copy, "1234567", 0, 0, nullptr), 3u);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(UpdateGlobalEntry(copy, "123456789", 0, 0, nullptr), 3u);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(UpdateGlobalEntry(copy, nullptr, 0, 0, nullptr), 1u);

  GlobalEntry handler[] = {{RecordingHandler, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};
  EXPECT_EQ(UpdateGlobalEntry(handler, nullptr, 0, 9, nullptr), 0u);
  EXPECT_EQ(gHandlerIndex, 9u);
  GlobalEntry failing[] = {{FailingHandler, GLOBAL_CALL_HANDLER, 0, 0, 0, ""}, {}};
  EXPECT_EQ(UpdateGlobalEntry(failing, nullptr, 0, 0, nullptr), 1u);
  EXPECT_EQ(UpdateGlobalEntry(nullptr, "x", 0, 0, nullptr), 0u);
}

TEST(UpdateGlobalEntry, ChainsFollowOnlyContinuationRecords) {
  u32 first = 0, second = 0, third = 0;
  GlobalEntry chain[] = {{&first, GLOBAL_FORCE_VALUE, 0, 4, 1, ""},
                         {&second, GLOBAL_CHAIN | GLOBAL_FORCE_VALUE, 0, 4, 2, ""},
                         {&third, GLOBAL_FORCE_VALUE, 0, 4, 3, ""},
                         {}};
  EXPECT_EQ(UpdateGlobalEntry(chain, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(third, 0u);
  // A bad record keeps its result while the chain goes on.
  u32 after = 0;
  GlobalEntry badThenGood[] = {{&first, GLOBAL_SET_BIT, 0, 3, 0, ""},
                               {&after, GLOBAL_CHAIN | GLOBAL_FORCE_VALUE, 0, 4, 5, ""},
                               {}};
  EXPECT_EQ(UpdateGlobalEntry(badThenGood, nullptr, 0, 0, nullptr), 1u);
  EXPECT_EQ(after, 5u);
}

}  // namespace
