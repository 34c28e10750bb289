// Command-line parser over the tools' parameter, value and rule tables.
#include "framework/command_line.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "framework/help_screens.h"
#include "framework/string_helpers.h"

ParamEntry* gParamList = nullptr;
SubParamEntry* gSubParamList = nullptr;
const char* gpExecutableName = nullptr;
const TextBlockRow* gpHelpStart = nullptr;
const TextBlockRow* gpHelpEnd = nullptr;
const TextBlockRow* gpDefaultExample = nullptr;

namespace {

// Names lists and matched words are compared in a buffer of this size; a
// longer text never matches.
constexpr size_t kCompareBufferSize = 80;
constexpr u32 kMaxArgIndex = UINT16_MAX;

enum class Verdict { kOk, kFail, kTableError };

bool HasOptionPrefix(const char* text) { return text[0] == '-' || text[0] == '/'; }

bool IsHexPrefixed(const char* text) {
  return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// The row's names as a terminated string, whatever the table holds.
void CopyNames(const ParamEntry& row, char (&names)[kParamNamesSize + 1]) {
  size_t length = strnlen(row.names, kParamNamesSize);
  memcpy(names, row.names, length);
  names[length] = '\0';
}

// An option argument that names the row: a "-" or "/" prefix, at least one
// more character, shorter than the compare buffer.
bool OptionNamesRow(const char* argument, const ParamEntry& row) {
  if (argument == nullptr || !HasOptionPrefix(argument)) return false;
  size_t length = strnlen(argument, kCompareBufferSize);
  if (length < 2 || length >= kCompareBufferSize) return false;
  char names[kParamNamesSize + 1];
  CopyNames(row, names);
  i32 caseSensitive = (row.flags & PARAM_CASE_SENSITIVE) != 0 ? 1 : 0;
  return CompareLinkedStrings(names, argument + 1, caseSensitive) == 0;
}

bool OptionNamesSomeRow(const char* argument, const ParamEntry* params, u32 endRow) {
  for (u32 r = 0; r < endRow; ++r) {
    if (OptionNamesRow(argument, params[r])) return true;
  }
  return false;
}

// Stores value at the target's width; false for a width other than 1, 2, 4
// or 8. memcpy keeps an odd-aligned target safe.
bool StoreAtWidth(void* target, u32 size, u64 value) {
  switch (size) {
    case 1: {
      u8 v = static_cast<u8>(value);
      memcpy(target, &v, sizeof(v));
      return true;
    }
    case 2: {
      u16 v = static_cast<u16>(value);
      memcpy(target, &v, sizeof(v));
      return true;
    }
    case 4: {
      u32 v = static_cast<u32>(value);
      memcpy(target, &v, sizeof(v));
      return true;
    }
    case 8:
      memcpy(target, &value, sizeof(value));
      return true;
    default:
      return false;
  }
}

u8 DecidingKind(u8 kind) {
  static const u8 kOrder[] = {GLOBAL_SET_BIT,     GLOBAL_NUMBER,       GLOBAL_COPY_STRING,
                              GLOBAL_FORCE_VALUE, GLOBAL_FORCE_STRING, GLOBAL_ENUMERATE,
                              GLOBAL_CALL_HANDLER};
  for (u8 bit : kOrder) {
    if ((kind & bit) != 0) return bit;
  }
  return 0;
}

// Reads a RANGE argument as an unsigned 64-bit number: "0x" and hexadecimal
// digits, or decimal digits. At least one digit is needed and a value that
// does not fit is refused.
bool ReadRangeNumber(const char* argument, u64* value) {
  bool hex = IsHexPrefixed(argument);
  const char* digits = hex ? argument + 2 : argument;
  if (*digits == '\0') return false;
  u64 base = hex ? 16 : 10;
  u64 result = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    u64 digit;
    if (*c >= '0' && *c <= '9') {
      digit = static_cast<u64>(*c - '0');
    } else if (hex && *c >= 'a' && *c <= 'f') {
      digit = static_cast<u64>(*c - 'a' + 10);
    } else if (hex && *c >= 'A' && *c <= 'F') {
      digit = static_cast<u64>(*c - 'A' + 10);
    } else {
      return false;
    }
    if (result > (UINT64_MAX - digit) / base) return false;
    result = result * base + digit;
  }
  *value = result;
  return true;
}

void ClearMarks(ParamEntry* params, SubParamEntry* values) {
  // The tables are static: a second run in the same process starts from a
  // clean slate.
  if (params != nullptr) {
    u32 end = ParamListEndRow(params);
    for (u32 r = 0; r <= end; ++r) {
      params[r].flags &= static_cast<u8>(~PARAM_PRESENT);
      params[r].argIndex = 0;
    }
  }
  if (values != nullptr) {
    u32 end = SubParamListEndRow(values);
    for (u32 r = 0; r <= end; ++r) {
      values[r].flags &= static_cast<u8>(~SUBPARAM_PRESENT);
      values[r].argIndex = 0;
    }
  }
}

bool IsClosingSequence(const RuleSequence& sequence) {
  return (sequence.entries[0].flags & RULE_END) != 0;
}

void ClearSequenceMarks(RuleSequence* sequences) {
  for (u32 q = 0; q <= kMaxRuleSequences && !IsClosingSequence(sequences[q]); ++q) {
    for (u32 e = 0; e < kRuleSequenceEntries; ++e) {
      if ((sequences[q].entries[e].flags & RULE_END) != 0) break;
      sequences[q].entries[e].flags &= static_cast<u8>(~RULE_PRESENT);
    }
  }
}

// Matches the values of a parameter whose first value row is first, from
// argument j on. On success *after is the argument following the last value
// accepted.
Verdict VerifyValues(u32 first, i32 j, i32 argc, char** argv, const ParamEntry* params,
                     u32 paramEnd, SubParamEntry* values, u32 valueEnd, i32* after) {
  if (first == 0 || first >= valueEnd) return Verdict::kTableError;
  if (j >= argc) {
    if ((values[first].flags & SUBPARAM_REQUIRED) != 0) return Verdict::kFail;
    *after = j;
    return Verdict::kOk;
  }
  u32 s = first;
  for (;;) {
    SubParamEntry& row = values[s];
    const char* argument = argv[j];
    if (argument == nullptr) break;
    // An optional free value is absent when an option follows.
    if ((row.flags & SUBPARAM_OPEN) != 0 && (row.flags & SUBPARAM_REQUIRED) == 0 &&
        HasOptionPrefix(argument) && OptionNamesSomeRow(argument, params, paramEnd)) {
      break;
    }
    if (CompareSubParam(argument, row) != 0) break;
    row.flags |= SUBPARAM_PRESENT;
    row.argIndex = static_cast<u16>(j);
    ++j;
    if ((row.flags & SUBPARAM_MULTI) == 0 || j >= argc) break;
    ++s;
    if (s >= valueEnd) return Verdict::kTableError;
  }
  for (u32 t = first;; ++t) {
    if (t >= valueEnd) return Verdict::kTableError;
    if ((values[t].flags & SUBPARAM_REQUIRED) != 0 && (values[t].flags & SUBPARAM_PRESENT) == 0) {
      return Verdict::kFail;
    }
    if ((values[t].flags & SUBPARAM_MULTI) == 0) break;
  }
  *after = j;
  return Verdict::kOk;
}

// Matching: every argument must name exactly one parameter, whose values
// follow it; each parameter matched is marked present and *total counts
// them. With skipUnmatched an argument that names no parameter, or more than
// one, is passed over instead of failing the match.
Verdict MatchArguments(i32 argc, char** argv, ParamEntry* params, u32 paramEnd,
                       SubParamEntry* values, u32 valueEnd, bool skipUnmatched, u32* total) {
  i32 i = 1;
  while (i < argc) {
    const char* argument = argv[i];
    u32 matches = 0;
    i32 next = i + 1;
    if (static_cast<u32>(i) <= kMaxArgIndex) {
      for (u32 r = 0; r < paramEnd; ++r) {
        ParamEntry& row = params[r];
        if (!OptionNamesRow(argument, row)) continue;
        if (row.subParamIndex == 0) {
          if ((row.flags & PARAM_MULTI) != 0 && i + 1 < argc && !HasOptionPrefix(argv[i + 1])) {
            continue;
          }
        } else {
          if (row.subParamIndex < 0) return Verdict::kTableError;
          i32 after = next;
          Verdict verdict = VerifyValues(static_cast<u32>(row.subParamIndex), i + 1, argc, argv,
                                         params, paramEnd, values, valueEnd, &after);
          if (verdict == Verdict::kTableError) return verdict;
          if (verdict == Verdict::kFail) continue;
          next = after;
        }
        row.flags |= PARAM_PRESENT;
        row.argIndex = static_cast<u16>(i);
        ++matches;
        ++*total;
      }
    }
    if (matches != 1) {
      if (!skipUnmatched) return Verdict::kFail;
      next = i + 1;
    }
    i = next;
  }
  return Verdict::kOk;
}

// The help and example requests, recognised before any matching: a help
// option alone, or -EXP first and no option after it.
bool IsHelpRequest(i32 argc, char** argv) {
  if (argc != 2) return false;
  const char* only = argv[1];
  return strcasecmp(only, "/h") == 0 || strcasecmp(only, "-h") == 0 || strcmp(only, "/?") == 0 ||
         strcmp(only, "-?") == 0;
}

bool IsExampleRequest(i32 argc, char** argv) {
  return argc >= 2 && (strcasecmp(argv[1], "-EXP") == 0 || strcasecmp(argv[1], "/EXP") == 0) &&
         (argc == 2 || !HasOptionPrefix(argv[2]));
}

ParseResult Refuse() {
  DisplayHelpMenu();
  return ParseResult{};
}

// Runs the chains of the satisfied sequence's present parameters and values.
bool ApplySequence(const RuleSequence& sequence, char** argv, ParamEntry* params, u32 paramEnd,
                   SubParamEntry* values, u32 valueEnd) {
  for (u32 e = 0; e < kRuleSequenceEntries; ++e) {
    const RuleSequenceEntry& entry = sequence.entries[e];
    if ((entry.flags & RULE_END) != 0) break;
    if ((entry.flags & RULE_PRESENT) == 0) continue;
    if (entry.paramIndex >= paramEnd) return false;
    ParamEntry& param = params[entry.paramIndex];
    if (UpdateGlobalEntry(param.chain, argv[param.argIndex], entry.paramIndex, param.argIndex,
                          argv) != 0) {
      return false;
    }
    if (param.subParamIndex == 0) continue;
    u32 first = static_cast<u32>(param.subParamIndex);
    for (u32 t = first;; ++t) {
      if (values == nullptr || t >= valueEnd) return false;
      SubParamEntry& value = values[t];
      if ((value.flags & SUBPARAM_PRESENT) != 0 &&
          UpdateGlobalEntry(value.chain, argv[value.argIndex], first, value.argIndex, argv) != 0) {
        return false;
      }
      if ((value.flags & SUBPARAM_MULTI) == 0) break;
    }
  }
  return true;
}

}  // namespace

u32 ParamListEndRow(const ParamEntry* params) {
  if (params == nullptr) return 0;
  u32 r = 1;
  while ((params[r].flags & PARAM_END) == 0) ++r;
  return r;
}

u32 SubParamListEndRow(const SubParamEntry* values) {
  if (values == nullptr) return 0;
  u32 r = 1;
  while ((values[r].flags & SUBPARAM_END) == 0) ++r;
  return r;
}

void InitCommandLine(ParamEntry* params, SubParamEntry* values, const char* commandName,
                     const TextBlockRow* helpStart, const TextBlockRow* helpEnd,
                     const TextBlockRow* defaultExample) {
  gParamList = params;
  gSubParamList = values;
  gpExecutableName = commandName;
  gpHelpStart = helpStart;
  gpHelpEnd = helpEnd;
  gpDefaultExample = defaultExample;
}

void ResetCommandLineState() {
  InitCommandLine(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

i32 CompareLinkedStrings(const char* alternatives, const char* word, i32 caseSensitive) {
  if (alternatives == nullptr || word == nullptr) return 1;
  size_t length = strnlen(alternatives, kCompareBufferSize);
  if (length >= kCompareBufferSize) return 1;
  char buffer[kCompareBufferSize];
  memcpy(buffer, alternatives, length + 1);

  // Split at " " and "|"; empty pieces are skipped.
  char* p = buffer;
  while (*p != '\0') {
    while (*p == ' ' || *p == '|') ++p;
    if (*p == '\0') break;
    char* piece = p;
    while (*p != '\0' && *p != ' ' && *p != '|') ++p;
    char separator = *p;
    *p = '\0';
    int equal = caseSensitive == 1 ? strcmp(piece, word) : strcasecmp(piece, word);
    if (equal == 0) return 0;
    if (separator == '\0') break;
    ++p;
  }
  return 1;
}

i32 CompareSubParam(const char* argument, SubParamEntry value) {
  if ((value.flags & SUBPARAM_PRESENT) != 0 || argument == nullptr) return 1;

  if ((value.flags & SUBPARAM_FIXED) != 0) {
    if (value.valueTable == nullptr) return 1;
    if (strnlen(argument, kCompareBufferSize) >= kCompareBufferSize) return 1;
    const char(*strings)[kFixedValueSize] =
        static_cast<const char(*)[kFixedValueSize]>(value.valueTable);
    i32 caseSensitive = (value.flags & SUBPARAM_CASE_SENSITIVE) != 0 ? 1 : 0;
    for (u32 i = 0; strings[i][0] != '\0'; ++i) {
      char alternatives[kFixedValueSize + 1];
      size_t length = strnlen(strings[i], kFixedValueSize);
      memcpy(alternatives, strings[i], length);
      alternatives[length] = '\0';
      if (CompareLinkedStrings(alternatives, argument, caseSensitive) == 0) return 0;
    }
    return 1;
  }

  if ((value.flags & SUBPARAM_RANGE) != 0) {
    if (value.valueTable == nullptr) return 1;
    size_t length = strnlen(argument, kCompareBufferSize);
    if (length >= kCompareBufferSize) return 1;
    u64 number = 0;
    if (!ReadRangeNumber(argument, &number)) return 1;
    // All 32 low bits set is taken only as the exact text of that value.
    if (number == 0xFFFFFFFFull) {
      if (length > 10) return 1;
      bool exact = IsHexPrefixed(argument) ? strcasecmp(argument, "0xFFFFFFFF") == 0
                                           : strcmp(argument, "4294967295") == 0;
      if (!exact) return 1;
    }
    const ValueRange* range = static_cast<const ValueRange*>(value.valueTable);
    for (;;) {
      if (range->minimum > range->maximum) return 1;
      if (number >= range->minimum && number <= range->maximum) return 0;
      if ((range[1].flags & RANGE_CONTINUES) == 0) return 1;
      ++range;
    }
  }

  if ((value.flags & SUBPARAM_OPEN) != 0) return 0;
  return 1;
}

ToolErrorCode UpdateGlobalEntry(GlobalEntry* chain, const char* input, u32 enumValue, u32 argIndex,
                                char** argv) {
  u32 result = 0;
  if (chain == nullptr) return result;
  for (GlobalEntry* record = chain;; ++record) {
    u8 kind = DecidingKind(record->kind);
    bool nullTarget = kind == GLOBAL_CALL_HANDLER ? record->target.handler == nullptr
                                                  : record->target.variable == nullptr;
    if (nullTarget) return result;
    void* target = record->target.variable;

    switch (kind) {
      case GLOBAL_SET_BIT:
        if (record->size != 1 && record->size != 2 && record->size != 4 && record->size != 8) {
          result = 1;
        } else if (record->bitOffset < record->size * 8) {
          StoreAtWidth(target, record->size, 1ull << record->bitOffset);
        }
        break;
      case GLOBAL_NUMBER: {
        if (input == nullptr) return 1;
        bool hex = IsHexPrefixed(input);
        if (NumIsValid(input, hex ? 1 : 0) == 0) return 4;
        long number = strtol(input, nullptr, hex ? 16 : 10);
        if (!StoreAtWidth(target, record->size, static_cast<u64>(number))) result = 1;
        break;
      }
      case GLOBAL_COPY_STRING: {
        if (input == nullptr) return 1;
        size_t length = strlen(input);
        if (length + 1 < record->size) {
          if (CopyStr(static_cast<char*>(target), record->size - 1, input) != 0) return 1;
        } else {
          // The value does not fit with a spare byte: the parse fails, and
          // the target is left empty rather than holding a cut or
          // unterminated text that later code would read.
          if (record->size > 0) static_cast<char*>(target)[0] = '\0';
          result = 3;
        }
        break;
      }
      case GLOBAL_FORCE_VALUE:
        StoreAtWidth(target, record->size, record->forceValue);
        break;
      case GLOBAL_FORCE_STRING: {
        char text[kForceStringSize + 1];
        memcpy(text, record->forceString, kForceStringSize);
        text[kForceStringSize] = '\0';
        if (CopyStr(static_cast<char*>(target), record->size, text) != 0) return 1;
        break;
      }
      case GLOBAL_ENUMERATE:
        StoreAtWidth(target, record->size, enumValue);
        break;
      case GLOBAL_CALL_HANDLER:
        if (record->target.handler(argIndex, argv) != 0) return 1;
        break;
      default:
        break;
    }
    if ((record[1].kind & GLOBAL_CHAIN) == 0) return result;
  }
}

i32 ParamOnCommandLine(i32 argc, char** argv, u32 row) {
  ParamEntry* params = gParamList;
  SubParamEntry* values = gSubParamList;
  if (params == nullptr || argv == nullptr || argc < 2) return 0;
  for (i32 i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) return 0;
  }
  if (IsHelpRequest(argc, argv) || IsExampleRequest(argc, argv)) return 0;
  u32 paramEnd = ParamListEndRow(params);
  if (row == 0 || row >= paramEnd) return 0;
  ClearMarks(params, values);
  u32 total = 0;
  Verdict verdict = MatchArguments(argc, argv, params, paramEnd, values, SubParamListEndRow(values),
                                   true, &total);
  i32 given = verdict == Verdict::kOk && (params[row].flags & PARAM_PRESENT) != 0 ? 1 : 0;
  // The parser starts from clean marks; leave them so.
  ClearMarks(params, values);
  return given;
}

void IterateSubmittedParameters(i32 (*callback)(ParamEntry* row, void* context), void* context) {
  if (callback == nullptr || context == nullptr || gParamList == nullptr) return;
  u32 end = ParamListEndRow(gParamList);
  for (u32 r = 1; r < end; ++r) {
    if ((gParamList[r].flags & PARAM_PRESENT) == 0) continue;
    if (callback(&gParamList[r], context) == 0) return;
  }
}

ParseResult ParseCommandLine(i32 argc, char** argv, RuleSequence* sequences,
                             i32 zeroParametersAllowed) {
  ParamEntry* params = gParamList;
  SubParamEntry* values = gSubParamList;
  ClearMarks(params, values);

  if (argc == 1 && zeroParametersAllowed == 1) return ParseResult{PARSE_VALID, 0};
  if (sequences == nullptr) return ParseResult{};
  // Nothing to match against without registered tables or arguments.
  if (params == nullptr || (argc > 1 && argv == nullptr)) return ParseResult{};
  for (i32 i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) return Refuse();
  }
  ClearSequenceMarks(sequences);

  // Help and example shortcuts.
  if (IsHelpRequest(argc, argv)) {
    DisplayHelpMenu();
    return ParseResult{PARSE_VALID | PARSE_HELP_SHOWN, 0};
  }
  if (IsExampleRequest(argc, argv)) {
    i32 shown = DisplayExample(static_cast<u32>(argc), argv, sequences);
    return ParseResult{static_cast<u8>(PARSE_EXAMPLE_SHOWN | (shown != 0 ? PARSE_VALID : 0)), 0};
  }

  u32 paramEnd = ParamListEndRow(params);
  u32 valueEnd = SubParamListEndRow(values);

  u32 total = 0;
  if (MatchArguments(argc, argv, params, paramEnd, values, valueEnd, false, &total) !=
      Verdict::kOk) {
    return Refuse();
  }

  // Rule verification: exactly one sequence must hold every required entry
  // and exactly the parameters given.
  const RuleSequence* satisfied = nullptr;
  u32 satisfiedCount = 0;
  for (u32 q = 0;; ++q) {
    if (q > kMaxRuleSequences) return Refuse();
    RuleSequence& sequence = sequences[q];
    if (IsClosingSequence(sequence)) break;
    u32 required = 0;
    u32 requiredFound = 0;
    u32 present = 0;
    for (u32 e = 0; e < kRuleSequenceEntries; ++e) {
      RuleSequenceEntry& entry = sequence.entries[e];
      if ((entry.flags & RULE_END) != 0) break;
      if (entry.paramIndex >= paramEnd) return Refuse();
      bool isRequired = (entry.flags & RULE_REQUIRED) != 0;
      if ((params[entry.paramIndex].flags & PARAM_PRESENT) != 0) {
        entry.flags |= RULE_PRESENT;
        ++present;
        if (isRequired) ++requiredFound;
      }
      if (isRequired) ++required;
    }
    if (requiredFound == required && present == total) {
      satisfied = &sequence;
      ++satisfiedCount;
    }
  }
  if (satisfiedCount != 1) return Refuse();

  if (!ApplySequence(*satisfied, argv, params, paramEnd, values, valueEnd)) return Refuse();
  return ParseResult{PARSE_VALID, satisfied->id};
}
