// Command-line tables and parser. A tool describes its command line in
// static tables: its parameters (ParamList), the values they take
// (SubParamList), the allowed combinations (RuleSequences), and for each
// parameter and value a chain of GlobalEntry records saying which program
// variable it sets and how. The parser matches the arguments, insists that
// exactly one combination fits, applies that combination's chains and
// returns the combination's id. Help and example requests are recognised
// first; a failed parse shows the help screen.
#pragma once

#include <cstddef>

#include "framework/tool_types.h"

// GlobalEntry kinds, tested in this order, the first set bit deciding.
constexpr u8 GLOBAL_SET_BIT = 0x01;
constexpr u8 GLOBAL_NUMBER = 0x02;
constexpr u8 GLOBAL_COPY_STRING = 0x04;
constexpr u8 GLOBAL_FORCE_VALUE = 0x08;
constexpr u8 GLOBAL_FORCE_STRING = 0x10;
constexpr u8 GLOBAL_ENUMERATE = 0x20;
constexpr u8 GLOBAL_CHAIN = 0x40;  // this record continues the one before
constexpr u8 GLOBAL_CALL_HANDLER = 0x80;

// ParamEntry flags.
constexpr u8 PARAM_PRESENT = 0x01;
constexpr u8 PARAM_CASE_SENSITIVE = 0x02;
constexpr u8 PARAM_EXAMPLE_VALIDATES = 0x04;
constexpr u8 PARAM_END = 0x40;
constexpr u8 PARAM_MULTI = 0x80;

// ParamEntry validation flags.
constexpr u8 VALIDATION_HAS_CALLBACK = 0x01;
constexpr u8 VALIDATION_NO_CALL = 0x02;
constexpr u8 VALIDATION_VALIDATED = 0x08;
constexpr u8 VALIDATION_FAILED = 0x20;

// SubParamEntry flags.
constexpr u8 SUBPARAM_PRESENT = 0x01;
constexpr u8 SUBPARAM_CASE_SENSITIVE = 0x02;
constexpr u8 SUBPARAM_REQUIRED = 0x04;
constexpr u8 SUBPARAM_FIXED = 0x08;
constexpr u8 SUBPARAM_RANGE = 0x10;
constexpr u8 SUBPARAM_OPEN = 0x20;
constexpr u8 SUBPARAM_END = 0x40;
constexpr u8 SUBPARAM_MULTI = 0x80;  // the next row is a further value

// ValueRange flags.
constexpr u8 RANGE_CONTINUES = 0x80;  // continues the list of the row before

// RuleSequenceEntry flags.
constexpr u8 RULE_PRESENT = 0x01;
constexpr u8 RULE_REQUIRED = 0x04;
constexpr u8 RULE_END = 0x40;

// ParseResult flags.
constexpr u8 PARSE_VALID = 0x01;
constexpr u8 PARSE_HELP_SHOWN = 0x02;
constexpr u8 PARSE_EXAMPLE_SHOWN = 0x04;

constexpr u32 kParamNamesSize = 56;
constexpr u32 kFixedValueSize = 32;
constexpr u32 kForceStringSize = 20;
constexpr u32 kRuleSequenceEntries = 128;
// Rows of a help or example text block.
constexpr u32 kTextBlockRowSize = 255;
// A RuleSequences table has at most this many rows before its closing row.
constexpr u32 kMaxRuleSequences = 81;

// Handler of a GLOBAL_CALL_HANDLER record: the argument's index and the
// argument vector; non-zero means failure.
typedef i32 (*GlobalEntryHandler)(u32 argIndex, char** argv);

// The target of a GlobalEntry: a program variable, or for kind
// GLOBAL_CALL_HANDLER a handler function.
union GlobalTarget {
  void* variable;
  GlobalEntryHandler handler;

  constexpr GlobalTarget() : variable(nullptr) {}
  constexpr GlobalTarget(std::nullptr_t) : variable(nullptr) {}
  constexpr GlobalTarget(void* v) : variable(v) {}
  constexpr GlobalTarget(GlobalEntryHandler h) : handler(h) {}
};

// One record of a chain. A chain goes on while the next record has
// GLOBAL_CHAIN, so every chain ends with a record without it (an all-zero
// record); a null target also ends it.
struct GlobalEntry {
  GlobalTarget target;
  u8 kind = 0;
  u32 bitOffset = 0;
  u32 size = 0;  // width in bytes (1, 2, 4, 8) or capacity for strings
  u32 forceValue = 0;
  char forceString[kForceStringSize] = {};
};

struct ParamEntry;
typedef void (*ParamValidationCallback)(u32 reserved, void* argument, ParamEntry* row);

// One parameter of a ParamList. The list begins and ends with an end-marker
// row (empty names, PARAM_END).
struct ParamEntry {
  char names[kParamNamesSize] = {};  // alternatives separated by "|" or " "
  GlobalEntry* chain = nullptr;
  i32 subParamIndex = 0;  // first value row; 0 means no value
  u8 flags = 0;
  u16 argIndex = 0;  // where the parser found it
  u32 reserved = 0;
  u8 validationArgument[4] = {};
  u8 validationFlags = 0;
  u32 validationStatus = 0;
  ParamValidationCallback validationCallback = nullptr;
  const char* helpText = "";  // empty hides the parameter from help and examples
};

// One row of a RANGE value table. A list goes on while the next row has
// RANGE_CONTINUES, so every table ends with a row without it (an all-zero
// row).
struct ValueRange {
  u8 flags = 0;
  u64 minimum = 0;
  u64 maximum = 0;
};

// One value of a parameter. The list begins and ends with an end-marker row.
struct SubParamEntry {
  GlobalEntry* chain = nullptr;
  // FIXED: char[kFixedValueSize] strings ended by an empty one; RANGE:
  // ValueRange rows.
  const void* valueTable = nullptr;
  u8 flags = 0;
  u8 reserved = 0;
  u16 argIndex = 0;
  u32 reserved2 = 0;
  const char* syntax = "";  // shown in the help, e.g. "<name>", "[filename]"
};

struct RuleSequenceEntry {
  u32 paramIndex = 0;
  u8 flags = 0;
};

// One allowed combination of parameters. The table ends with a row whose
// first entry has RULE_END.
struct RuleSequence {
  u32 id = 0;
  RuleSequenceEntry entries[kRuleSequenceEntries] = {};
};

struct ParseResult {
  u8 flags = 0;
  u32 sequenceId = 0;
};

// A help or example text block: rows of kTextBlockRowSize bytes, ended by an
// empty row.
typedef char TextBlockRow[kTextBlockRowSize];

// Registered tables (set by InitCommandLine, read by the help screens).
extern ParamEntry* gParamList;
extern SubParamEntry* gSubParamList;
extern const char* gpExecutableName;
extern const TextBlockRow* gpHelpStart;
extern const TextBlockRow* gpHelpEnd;
extern const TextBlockRow* gpDefaultExample;

void InitCommandLine(ParamEntry* params, SubParamEntry* values, const char* commandName,
                     const TextBlockRow* helpStart, const TextBlockRow* helpEnd,
                     const TextBlockRow* defaultExample);
// Forgets the registered tables (part of ResetFrameworkState).
void ResetCommandLineState();

ParseResult ParseCommandLine(i32 argc, char** argv, RuleSequence* sequences,
                             i32 zeroParametersAllowed);

// 1 when the parser, matching the arguments against the registered tables,
// would take one of them as the option of parameter row `row` (not as the
// value of another option, nor in a help or example request), else 0;
// arguments that match nothing are passed over. Leaves no marks. For what
// must be known of an option before the line is parsed.
i32 ParamOnCommandLine(i32 argc, char** argv, u32 row);

// Calls callback for every present parameter from row 1 on, stopping at the
// first call that returns 0.
void IterateSubmittedParameters(i32 (*callback)(ParamEntry* row, void* context), void* context);

// 0 when word is one of the alternatives.
i32 CompareLinkedStrings(const char* alternatives, const char* word, i32 caseSensitive);
// 0 when the argument is acceptable for the value row, else 1.
i32 CompareSubParam(const char* argument, SubParamEntry value);
// 0 success, 1 failure, 3 string cut, 4 invalid number.
ToolErrorCode UpdateGlobalEntry(GlobalEntry* chain, const char* input, u32 enumValue, u32 argIndex,
                                char** argv);

// Index of the closing end-marker row of a ParamList or SubParamList: the
// first row after row 0 with the end flag.
u32 ParamListEndRow(const ParamEntry* params);
u32 SubParamListEndRow(const SubParamEntry* values);
