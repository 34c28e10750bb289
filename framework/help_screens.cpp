// Help and example screens.
#include "framework/help_screens.h"

#include <stdio.h>
#include <string.h>

#include "framework/output.h"

namespace {

constexpr u32 kCommonExamplesIntro = 0;
constexpr u32 kCommonExpSequencesEnd = 1;
constexpr u32 kCommonExpSequencesStart = 2;
constexpr u32 kCommonSequencesHeader = 3;
constexpr u32 kCommonNoSequences = 4;
constexpr u32 kCommonExpWithoutInput = 5;
constexpr u32 kCommonLineFeed = 328;
constexpr u32 kCommonBlankLine = 652;
constexpr u32 kErrNotValidOption = 38;

constexpr size_t kHelpLineSize = 255;
constexpr u32 kScreenWidth = 79;
constexpr u32 kExampleIndent = 5;

size_t NamesLength(const ParamEntry& row) { return strnlen(row.names, kParamNamesSize); }

bool IsVisible(const ParamEntry& row) { return row.helpText != nullptr && row.helpText[0] != '\0'; }

// The syntax text of the row's first value, or null when it takes none.
const SubParamEntry* FirstValue(const ParamEntry& row) {
  if (row.subParamIndex <= 0 || gSubParamList == nullptr) return nullptr;
  if (static_cast<u32>(row.subParamIndex) >= SubParamListEndRow(gSubParamList)) return nullptr;
  return &gSubParamList[row.subParamIndex];
}

const char* SyntaxOf(const SubParamEntry* value) {
  return (value == nullptr || value->syntax == nullptr) ? "" : value->syntax;
}

void PrintBlock(const TextBlockRow* block) {
  if (block == nullptr) return;
  for (const TextBlockRow* row = block; (*row)[0] != '\0'; ++row) {
    TextOutput(kMessageNormal, "%.*s", static_cast<int>(kTextBlockRowSize), *row);
  }
}

// Index of the parameter row named by word (no prefix), 0 when none.
u32 FindParameterByName(const char* word, u32 endRow) {
  for (u32 r = 1; r < endRow; ++r) {
    char names[kParamNamesSize + 1];
    size_t length = NamesLength(gParamList[r]);
    memcpy(names, gParamList[r].names, length);
    names[length] = '\0';
    if (CompareLinkedStrings(names, word, 0) == 0) return r;
  }
  return 0;
}

bool SequenceHolds(const RuleSequence& sequence, u32 paramIndex) {
  for (u32 e = 0; e < kRuleSequenceEntries; ++e) {
    const RuleSequenceEntry& entry = sequence.entries[e];
    if ((entry.flags & RULE_END) != 0) return false;
    if (entry.paramIndex == paramIndex) return true;
  }
  return false;
}

// Prints one sequence's entries, wrapping before column 79.
void PrintSequence(const RuleSequence& sequence, u32 number, u32 endRow) {
  TextOutput(kMessageNormal, " %2d. ", number);
  u32 width = kExampleIndent;
  for (u32 e = 0; e < kRuleSequenceEntries; ++e) {
    const RuleSequenceEntry& entry = sequence.entries[e];
    if ((entry.flags & RULE_END) != 0) break;
    if (entry.paramIndex >= endRow) continue;
    const ParamEntry& param = gParamList[entry.paramIndex];
    if (!IsVisible(param)) continue;

    bool optional = (entry.flags & RULE_REQUIRED) == 0;
    const SubParamEntry* value = FirstValue(param);
    const char* syntax = SyntaxOf(value);
    bool valueOptional = value != nullptr && (value->flags & SUBPARAM_REQUIRED) == 0;
    bool bracketValue = valueOptional && syntax[0] != '[';

    u32 extra = static_cast<u32>(NamesLength(param)) + (optional ? 5 : 3);
    if (value != nullptr) extra += static_cast<u32>(strlen(syntax)) + (bracketValue ? 2 : 0);
    u32 next = width + extra;
    if (next > kScreenWidth) {
      TextOutput(kMessageNormal, "\n     ");
      next = kExampleIndent + extra;
    }

    char piece[kHelpLineSize + 1] = {};
    size_t used = 0;
    auto add = [&](const char* text) {
      size_t length = strlen(text);
      if (used + length > kHelpLineSize) length = kHelpLineSize - used;
      memcpy(piece + used, text, length);
      used += length;
    };
    if (optional) add("[");
    add("-");
    char names[kParamNamesSize + 1];
    size_t namesLength = NamesLength(param);
    memcpy(names, param.names, namesLength);
    names[namesLength] = '\0';
    add(names);
    if (value != nullptr) {
      add(bracketValue ? " [" : " ");
      add(syntax);
      if (bracketValue) add("]");
    }
    if (optional) add("]");
    add(" ");
    TextOutput(kMessageNormal, "%s", piece);
    width = next;
  }
  NormalMessage(kCommonLineFeed);
}

}  // namespace

bool IsLeftOutByValidation(ParamEntry* row) {
  if ((row->validationFlags & VALIDATION_HAS_CALLBACK) == 0 || row->validationCallback == nullptr) {
    return false;
  }
  if ((row->validationFlags & VALIDATION_NO_CALL) == 0) {
    row->validationCallback(0, row->validationArgument, row);
  }
  return (row->validationFlags & (VALIDATION_FAILED | VALIDATION_VALIDATED)) == 0;
}

void DisplayHelpMenu() {
  if (gParamList == nullptr) return;
  SetPauseScreen(1);
  PrintBlock(gpHelpStart);

  const char* command = gpExecutableName != nullptr ? gpExecutableName : "";
  TextOutput(kMessageNormal, "%s ", command);
  u32 commandLength = static_cast<u32>(strlen(command));
  u32 indent = commandLength + 1;
  u32 endRow = ParamListEndRow(gParamList);

  // Column of the help texts: the widest "-names syntax" plus room.
  u32 column = 0;
  for (u32 r = 1; r < endRow; ++r) {
    ParamEntry& row = gParamList[r];
    if (IsLeftOutByValidation(&row)) continue;
    u32 width = static_cast<u32>(NamesLength(row)) +
                static_cast<u32>(strlen(SyntaxOf(FirstValue(row)))) + 3;
    if (width > column) column = width;
  }
  u32 padLength = indent < column ? indent : column;
  char pad[kHelpLineSize + 1];
  if (padLength > kHelpLineSize) padLength = kHelpLineSize;
  memset(pad, ' ', padLength);
  pad[padLength] = '\0';

  // Usage line.
  u32 c = indent;
  for (u32 r = 1; r <= endRow; ++r) {
    ParamEntry& row = gParamList[r];
    if (IsLeftOutByValidation(&row) || !IsVisible(row)) continue;
    u32 n = static_cast<u32>(NamesLength(row));
    if (c + n + commandLength + 5 > kScreenWidth) {
      TextOutput(kMessageNormal, "\n%s", pad);
      c = indent;
    }
    TextOutput(kMessageNormal, "[-%.*s] ", static_cast<int>(n), row.names);
    c += n + 4;
  }
  NormalMessage(kCommonBlankLine);

  // One line per visible parameter; the help text starts in the column.
  bool complete = true;
  for (u32 r = 0; r < endRow; ++r) {
    ParamEntry& row = gParamList[r];
    if (!IsVisible(row) || IsLeftOutByValidation(&row)) continue;
    const char* syntax = SyntaxOf(FirstValue(row));
    char line[kHelpLineSize];
    int length;
    if (syntax[0] != '\0') {
      length = snprintf(line, sizeof(line), "-%.*s %s", static_cast<int>(NamesLength(row)),
                        row.names, syntax);
    } else {
      length = snprintf(line, sizeof(line), "-%.*s", static_cast<int>(NamesLength(row)), row.names);
    }
    int padTo = column > 0 ? static_cast<int>(column) - 1 : 0;
    if (length >= 0 && length < padTo) {
      length += snprintf(line + length, sizeof(line) - static_cast<size_t>(length), "%*s",
                         padTo - length, "");
    }
    if (length < 0 || static_cast<size_t>(length) >= sizeof(line)) {
      complete = false;
      break;
    }
    int added =
        snprintf(line + length, sizeof(line) - static_cast<size_t>(length), " %s \n", row.helpText);
    if (added < 0 || static_cast<size_t>(length + added) >= sizeof(line)) {
      // A line that does not fit ends the screen here.
      complete = false;
      break;
    }
    TextOutput(kMessageNormal, "%s", line);
  }
  if (complete) PrintBlock(gpHelpEnd);
  SetPauseScreen(0);
}

i32 DisplayExample(u32 argc, char** argv, RuleSequence* sequences) {
  if (argv == nullptr || sequences == nullptr || gParamList == nullptr) return 0;
  SetPauseScreen(1);

  if (argc == 2) {
    NormalMessage(kCommonExamplesIntro);
    PrintBlock(gpDefaultExample);
    NormalMessage(kCommonExpSequencesStart);
    NormalMessage(kCommonExpSequencesEnd);
    SetPauseScreen(0);
    return 1;
  }

  NormalMessage(kCommonLineFeed);
  u32 endRow = ParamListEndRow(gParamList);
  // The parameters named after -EXP.
  u32 named[kRuleSequenceEntries];
  u32 namedCount = 0;
  bool namesHidden = false;
  for (u32 a = 2; a < argc; ++a) {
    if (argv[a] == nullptr) continue;
    u32 row = FindParameterByName(argv[a], endRow);
    if (row == 0) {
      ErrorMessage(kErrNotValidOption, argv[a]);
      SetPauseScreen(0);
      return 0;
    }
    if (!IsVisible(gParamList[row])) namesHidden = true;
    // A parameter named more than once is one condition; beyond the table
    // size, every row has already been named.
    bool seen = false;
    for (u32 k = 0; k < namedCount; ++k) seen = seen || named[k] == row;
    if (!seen && namedCount < kRuleSequenceEntries) named[namedCount++] = row;
  }

  u32 number = 0;
  for (u32 q = 0; q <= kMaxRuleSequences; ++q) {
    const RuleSequence& sequence = sequences[q];
    if ((sequence.entries[0].flags & RULE_END) != 0) break;
    if (namesHidden) continue;
    bool holdsAll = true;
    for (u32 k = 0; k < namedCount && holdsAll; ++k) holdsAll = SequenceHolds(sequence, named[k]);
    if (!holdsAll) continue;
    bool requiresHidden = false;
    bool validationLeavesOut = false;
    for (u32 e = 0; e < kRuleSequenceEntries; ++e) {
      const RuleSequenceEntry& entry = sequence.entries[e];
      if ((entry.flags & RULE_END) != 0) break;
      if (entry.paramIndex >= endRow) continue;
      ParamEntry& param = gParamList[entry.paramIndex];
      if ((entry.flags & RULE_REQUIRED) != 0 && !IsVisible(param)) requiresHidden = true;
      if ((param.flags & PARAM_EXAMPLE_VALIDATES) != 0 && IsLeftOutByValidation(&param)) {
        validationLeavesOut = true;
      }
    }
    if (requiresHidden) continue;

    if (number == 0) NormalMessage(kCommonSequencesHeader);
    ++number;
    // Left out by validation: not printed, but it keeps its number.
    if (validationLeavesOut) continue;
    PrintSequence(sequence, number, endRow);
  }

  NormalMessage(number > 0 ? kCommonExpWithoutInput : kCommonNoSequences);
  SetPauseScreen(0);
  return number > 0 ? 1 : 0;
}
