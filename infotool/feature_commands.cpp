#include "infotool/feature_commands.h"

#include <string.h>

#include "engine/chipset.h"
#include "engine/engine_queries.h"
#include "engine/platform_info.h"
#include "framework/byte_order.h"
#include "framework/json_output.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "framework/string_helpers.h"
#include "infotool/getter_support.h"
#include "infotool/sorvent_json.h"
#include "infotool/sorvent_params.h"

namespace {

// Common texts of the displays.
constexpr u32 kTextVersion = 107;          // "%d.%d.%d.%04d"
constexpr u32 kTextSuffixFw = 109;         // " ORAK FW"
constexpr u32 kTextHexByte = 111;          // "0x%02X"
constexpr u32 kTextValueMatches = 112;     // "%s: Success - Value matches FW value.\n"
constexpr u32 kTextChildLine = 24;         // "    %-41s%s\n"
constexpr u32 kTextSuffixFpf = 320;        // " FPF"
constexpr u32 kTextSuffixUep = 321;        // " UEP"
constexpr u32 kTextNewLine = 328;          // "\n"
constexpr u32 kTextLine = 396;             // "%-45s%s\n"
constexpr u32 kTextNameColumn = 397;       // "%-45s"
constexpr u32 kTextFuseFirstColumn = 398;  // "%-45s%-12s"
constexpr u32 kTextFuseColumn = 399;       // "%-12s"
constexpr u32 kTextPresenceLine = 400;     // "    %s%s\n"
constexpr u32 kTextPiece = 401;            // "%.*s\n"
constexpr u32 kTextBlanks = 402;           // "% *c"
constexpr u32 kTextNamed = 403;            // "%s: %s\n"
constexpr u32 kTextNamedStart = 404;       // "%s: "
constexpr u32 kTextValueName = 405;        // "%s=%x"

// Width of the name column, and of the pieces a long value is cut into.
constexpr u32 kNameColumnWidth = 45;
constexpr u32 kValuePieceLength = 64;
// The enforcement-policy row whose title loses its " FPF" on the supported
// platform, and the row after which that platform prints a line end.
constexpr u32 kFeatureIdEnforcementFpf = 106;
constexpr u32 kFeatureIdEnforcementFw = 108;
// Dependency word 1 bit 27: the fuses are committed ("SOC Config Lock").
constexpr u64 kFusesCommitted = kDepSocConfigLock;

constexpr u32 kTitleSize = 256;
constexpr u32 kNameSize = 256;
constexpr u32 kFileId115 = 115;  // the OEM id variable: shown as its text

// A line without a parent, for the partition versions and variables.
constexpr FeatureEntry kPlainLine = {kFeatureIdGetterOnly, 712, nullptr, 0, 0, 0, 0, 0,
                                     kDisplayLine,         0};

bool OnSupportedPlatform() { return RetrieveVrkType() == kSupportedPlatformType; }

void ClearValue() {
  memset(gPlatformFeatureValue, 0, sizeof(gPlatformFeatureValue));
  ClearValueNumber();
}

bool Verbose() { return sorvent::gVerbose == 1; }

// Prints a value of 64 characters or more in pieces of 64, each later piece
// indented by `indent` blanks.
void PrintPieces(const char* value, u32 indent) {
  const size_t length = strlen(value);
  size_t offset = 0;
  do {
    const size_t piece = length - offset < kValuePieceLength ? length - offset : kValuePieceLength;
    if (offset > 0) NormalMessage(kTextBlanks, static_cast<int>(indent), ' ');
    NormalMessage(kTextPiece, static_cast<int>(piece), value + offset);
    offset += piece;
  } while (offset < length);
}

// The row of the feature table with this name (ignoring case and the
// blanks around it, so that the enablement rows ending in " - " can be
// named); rows without a name are never matched.
const FeatureEntry* FindFeatureRow(const char* name) {
  for (u32 i = 0; i < gFeatureListSize; ++i) {
    char rowName[kNameSize];
    if (CopyStr(rowName, sizeof(rowName), GetCommonString(featureList[i].nameIndex)) != 0) {
      continue;
    }
    const char* trimmed = Trim(rowName, ' ');
    if (trimmed[0] != '\0' && Compare(trimmed, name) == 0) return &featureList[i];
  }
  return nullptr;
}

// 0 with *applies set, or 3 when the row's masks conflict.
ToolErrorCode RowApplies(const FeatureEntry* row, bool* applies) {
  u32 result[2] = {0, 0};
  u32 status =
      CheckEligibility(row->required1, row->required2, row->excluded1, row->excluded2, result);
  *applies = status == 0 && IsEligibleDependency(result) == 1;
  return status;
}

// One row as the all-features display shows it: eligibility, layout, the
// getter and its line. 3 (printed) for a mask conflict, else 0.
ToolErrorCode ShowRow(const FeatureEntry* row) {
  bool applies = false;
  if (RowApplies(row, &applies) != 0) {
    ErrorMessage(kToolInternalError);
    return kToolInternalError;
  }
  if (!applies || row->displayType == kDisplayOnRequest) return 0;
  if (row->displayType == kDisplayVerboseLine && !Verbose()) return 0;
  ClearValue();
  u32 status = row->getter != nullptr ? row->getter(gPlatformFeatureValue) : 0;
  gPlatformFeatureValue[kFeatureValueSize - 1] = '\0';
  if (status != 0) {
    DisplayFeatureLine(row, GetCommonString(kTextNotAvailable), nullptr);
  } else if (row->id != kFeatureIdGetterOnly) {
    DisplayFeatureLine(row, gPlatformFeatureValue, nullptr);
  }
  return 0;
}

// The rows of a group, as the all-features display shows them. 3 for a
// mask conflict; *count is the number of rows naming the header.
ToolErrorCode ShowChildren(u32 parentId, u32* count) {
  *count = 0;
  for (u32 i = 0; i < gFeatureListSize; ++i) {
    if (static_cast<u32>(featureList[i].parentId) != parentId) continue;
    ++*count;
    if (ShowRow(&featureList[i]) != 0) return kToolInternalError;
  }
  return 0;
}

const char* SourceSuffix(u32 source) {
  switch (source) {
    case kOrakSourceEngine:
      return GetCommonString(kTextSuffixFw);
    case kOrakSourceUep:
      return GetCommonString(kTextSuffixUep);
    case kOrakSourceFuse:
      return GetCommonString(kTextSuffixFpf);
    default:
      return nullptr;
  }
}

bool FusesCommitted() { return (GetPlatformDependencies().word1 & kFusesCommitted) != 0; }

// A fuse shown on lines of its own rather than in the three columns.
bool FuseHasOwnLines(const OrakFileEntry* entry) {
  return (entry->flags & kOrakFlagDigest) != 0 || (OnSupportedPlatform() && IsSvnFpf(entry) == 1);
}

// The value text of a fuse from one source into the record's text: "Not
// set" for an uncommitted or unwritten fuse of the FPF source, "Unknown"
// when it cannot be read, else the extracted text or the number in hex.
ToolErrorCode FormFuseValue(u32 fuseRow, u32 source, OrakFileValueRecord* record) {
  memset(record, 0, sizeof(*record));
  ClearValueNumber();
  u32 status = RetrieveOrakFileData(&gFpfs[fuseRow], record, source, 0, kOrakModeRecord, 0);
  const u32 number = GetLe32(record->value);
  const char* replacement = nullptr;
  if (source == kOrakSourceFuse &&
      ((!FusesCommitted() && number == 0) || status == kErrFpfNotWritten)) {
    replacement = GetCommonString(kTextNotSet);
  } else if (status != 0) {
    replacement = GetCommonString(kTextUnknown);
  }
  if (replacement != nullptr && CopyStr(record->text, sizeof(record->text), replacement) != 0) {
    return kErrFeatureRetrieve;
  }
  record->text[sizeof(record->text) - 1] = '\0';
  if (record->text[0] == '\0') {
    if (ComposeStr(record->text, sizeof(record->text), sizeof(record->text) - 1,
                   GetCommonString(kTextHexByte), number) != 0) {
      return kErrFeatureRetrieve;
    }
    NoteValueNumber(GetCommonString(kTextHexByte), record->text);
  }
  return 0;
}

// The first fuse shown by the tool's lists (context bit 0) with this name.
bool FindFuseRow(const char* name, u32* row) {
  for (u32 i = 0; i < fpfsListSize; ++i) {
    if ((gFpfs[i].contextMask & 1) != 0 && gFpfs[i].name[0] != '\0' &&
        Compare(gFpfs[i].name, name) == 0) {
      *row = i;
      return true;
    }
  }
  return false;
}

// A copy of the name without surrounding blanks; false when it is empty.
bool TrimmedName(const char* name, char* copy, u32 size, const char** trimmed) {
  if (CopyStr(copy, size, name) != 0) return false;
  *trimmed = Trim(copy, ' ');
  return *trimmed != nullptr && (*trimmed)[0] != '\0';
}

// Compares the expected text with a value: 69 (printed with the name and
// the value) or the success text and 0.
ToolErrorCode ReportComparison(const char* name, const char* expected, const char* value) {
  const bool match = Compare(expected, value) == 0;
  JsonCompareEnd(name, value, match);
  if (!match) {
    ErrorMessage(kErrFeatureMismatch, name, value);
    return kErrFeatureMismatch;
  }
  SuccessMessage(kTextValueMatches, name);
  return 0;
}

// The outcome of a variable or fuse compare in the engine: 0 success, 48
// unreadable, 57/322 a different value (shown with the value text).
// The value shown is in gPlatformFeatureValue, or none was read (valueRead).
ToolErrorCode ReportFileComparison(u32 status, const char* name, const char* entryName,
                                   bool valueRead) {
  switch (status) {
    case 0:
      JsonCompareEnd(name, valueRead ? gPlatformFeatureValue : nullptr, true);
      SuccessMessage(kTextValueMatches, name);
      return 0;
    case kErrOrakVarGetFailed:
      ErrorMessage(kErrOrakVarGetFailed, entryName);
      return status;
    case kErrFpfCompareFailed:
    case kErrVarCompareFailed:
      JsonCompareEnd(name, gPlatformFeatureValue, false);
      ErrorMessage(kErrFeatureMismatch, name, gPlatformFeatureValue);
      return kErrFeatureMismatch;
    default:
      ErrorMessage(status);
      return status;
  }
}

// "%s FW Version" of a partition's display name.
ToolErrorCode PartitionTitle(const PartitionMapEntry* row, char* title, u32 size) {
  return ComposeStr(title, size, size - 1, "%s FW Version", row->name);
}

// The partition whose title ("%s FW Version") is the name, and that title.
const PartitionMapEntry* FindPartition(const char* name, char* title, u32 size) {
  for (u32 i = 0; gPartitionMap[i].id != kPartitionMapEnd; ++i) {
    if (PartitionTitle(&gPartitionMap[i], title, size) == 0 && Compare(title, name) == 0) {
      return &gPartitionMap[i];
    }
  }
  return nullptr;
}

const ModuleVersionRecord* FindModule(const ModuleVersionRecord* records, u32 count, u32 id) {
  for (u32 i = 0; i < count; ++i) {
    if (records[i].partitionId == id) return &records[i];
  }
  return nullptr;
}

ToolErrorCode FormatModuleVersion(const ModuleVersionRecord* record, char* text, u32 size) {
  return ComposeStr(text, size, size - 1, GetCommonString(kTextVersion), record->major,
                    record->minor, record->hotfix, record->build);
}

}  // namespace

void DisplayFeatureLine(const FeatureEntry* row, const char* value, const char* title) {
  if (row == nullptr) return;
  if (value == nullptr) value = "";
  char fuseTitle[kOrakFileNameSize] = "";
  if (title == nullptr) {
    if (row->id >= kFeatureIdFuseBase && row->id - kFeatureIdFuseBase < fpfsListSize) {
      if (CopyStr(fuseTitle, sizeof(fuseTitle), gFpfs[row->id - kFeatureIdFuseBase].name) != 0) {
        fuseTitle[0] = '\0';
      }
      title = Trim(fuseTitle, ' ');
    } else {
      title = GetCommonString(row->nameIndex);
    }
  }
  switch (row->displayType) {
    case kDisplayLine:
      if (row->parentId != 0) {
        NormalMessage(kTextChildLine, title, value);
      } else if (strlen(value) < kValuePieceLength) {
        NormalMessage(kTextLine, title, value);
      } else {
        NormalMessage(kTextNameColumn, title);
        PrintPieces(value, kNameColumnWidth);
      }
      JsonFeatureLine(row, title, value);
      break;
    case kDisplayColumnHeader:
      NormalMessage(kTextLine, " ", title);
      JsonFeatureLine(row, title, value);
      break;
    case kDisplayVerboseLine:
      VerboseMessage(kTextLine, title, value);
      if (Verbose()) JsonFeatureLine(row, title, value);
      break;
    case kDisplayFuseFirst: {
      char cut[kTitleSize];
      if (row->id == kFeatureIdEnforcementFpf && OnSupportedPlatform() &&
          CopyStr(cut, sizeof(cut), title) == 0) {
        char* suffix = strstr(cut, GetCommonString(kTextSuffixFpf));
        if (suffix != nullptr) *suffix = '\0';
        title = cut;
      }
      NormalMessage(kTextFuseFirstColumn, title, value);
      JsonFeatureLine(row, title, value);
      break;
    }
    case kDisplayFuseUep:
    case kDisplayFuseFw:
      NormalMessage(kTextFuseColumn, value);
      JsonFeatureLine(row, title, value);
      break;
    case kDisplayPresence:
      if (Compare(value, GetCommonString(kTextNotPresent)) == 0) {
        VerboseMessage(kTextPresenceLine, title, value);
        if (Verbose()) JsonFeatureLine(row, title, value);
      } else {
        NormalMessage(kTextPresenceLine, title, value);
        JsonFeatureLine(row, title, value);
      }
      break;
    case kDisplayPresenceQuiet:
      if (Compare(value, GetCommonString(kTextNotPresent)) != 0) {
        NormalMessage(kTextPresenceLine, title, value);
        JsonFeatureLine(row, title, value);
      }
      break;
    default:  // kDisplayOnRequest and unknown layouts print nothing
      break;
  }
}

ToolErrorCode DisplayAllFeature() {
  u32 result = 0;
  const bool supported = OnSupportedPlatform();
  for (u32 i = 0; i < gFeatureListSize; ++i) {
    if (ShowRow(&featureList[i]) != 0) result = kToolInternalError;
    // Ends the line of the enforcement-policy columns.
    if (supported && featureList[i].id == kFeatureIdEnforcementFw) NormalMessage(kTextNewLine);
  }
  return result;
}

ToolErrorCode GetFeatureValue(const char* name) {
  char copy[kNameSize];
  const char* trimmed = nullptr;
  if (name == nullptr) {
    ErrorMessage(kToolInternalError);
    return kToolInternalError;
  }
  if (!TrimmedName(name, copy, sizeof(copy), &trimmed)) {
    // A blank name is the user's input, and it names no setting.
    ErrorMessage(kErrFeatureNotFound);
    return kErrFeatureNotFound;
  }

  const FeatureEntry* row = FindFeatureRow(trimmed);
  if (row != nullptr && row->getter != nullptr) {
    bool applies = false;
    if (RowApplies(row, &applies) != 0) {
      ErrorMessage(kToolInternalError);
      return kToolInternalError;
    }
    if (!applies || row->retrievable != 1) {
      ErrorMessage(kErrFeatureNotAvailable);
      return kErrFeatureNotAvailable;
    }
    const char* rowName = GetCommonString(row->nameIndex);
    ClearValue();
    u32 status = row->getter(gPlatformFeatureValue);
    gPlatformFeatureValue[kFeatureValueSize - 1] = '\0';
    if (status != 0) {
      // The value asked for could not be read: say so on its line and in
      // the exit value.
      NormalMessage(kTextNamed, rowName, GetCommonString(kTextNotAvailable));
      JsonNamedSetting(row, rowName, GetCommonString(kTextNotAvailable));
      ErrorMessage(kErrFeatureRetrieve);
      return kErrFeatureRetrieve;
    }
    NormalMessage(kTextNamed, rowName, gPlatformFeatureValue);
    JsonNamedSetting(row, rowName, gPlatformFeatureValue);
    NormalMessage(kTextNewLine);
    u32 children = 0;
    return ShowChildren(row->id, &children);
  }
  if (row != nullptr) {
    // A group header: its rows.
    NormalMessage(kTextNewLine);
    JsonNamedSetting(row, GetCommonString(row->nameIndex), nullptr);
    u32 children = 0;
    u32 status = ShowChildren(row->id, &children);
    if (status != 0) return status;
    if (children == 0) {
      JsonDropSetting();
      ErrorMessage(kErrFeatureNotAvailable);
      return kErrFeatureNotAvailable;
    }
    return 0;
  }

  if (DisplayPartitionVersion(trimmed, kFeatureModeNamed) == 0) return 0;

  OrakFileEntry entry;
  if (GetOrakFileEntryByName(trimmed, &entry, kOrakTableVariables) == 0 &&
      (entry.contextMask & 1) != 0) {
    return DisplayOrakFileValue(&entry, kFeatureModeNamed);
  }

  u32 source = 0;
  char stripped[kNameSize];
  u32 fuseRow = 0;
  if (ParseFpfSourceName(&source, trimmed, stripped, sizeof(stripped)) != 0 ||
      !FindFuseRow(stripped, &fuseRow)) {
    ErrorMessage(kErrFeatureNotFound);
    return kErrFeatureNotFound;
  }
  OrakFileValueRecord record;
  char title[kTitleSize];
  if (GetFpfValueString(fuseRow, source, &record, title, sizeof(title)) != 0) {
    ErrorMessage(kErrFeatureRetrieve, trimmed);
    return kErrFeatureRetrieve;
  }
  if (strlen(record.text) < kValuePieceLength) {
    NormalMessage(kTextNamed, title, record.text);
    NormalMessage(kTextNewLine);
  } else {
    NormalMessage(kTextNamedStart, title);
    PrintPieces(record.text, static_cast<u32>(strlen(title)) + 2);
  }
  JsonNamedSetting(nullptr, title, record.text);
  return 0;
}

ToolErrorCode CompareFeatureValue(const char* name, const char* expected) {
  char copy[kNameSize];
  const char* trimmed = nullptr;
  if (name == nullptr || expected == nullptr) {
    ErrorMessage(kToolInternalError);
    return kToolInternalError;
  }
  JsonCompareBegin(name, expected);
  if (!TrimmedName(name, copy, sizeof(copy), &trimmed)) {
    ErrorMessage(kErrFeatureNotFound);
    return kErrFeatureNotFound;
  }
  JsonCompareBegin(trimmed, expected);

  const FeatureEntry* row = FindFeatureRow(trimmed);
  if (row != nullptr) {
    bool applies = false;
    if (RowApplies(row, &applies) != 0) {
      ErrorMessage(kToolInternalError);
      return kToolInternalError;
    }
    if (row->getter == nullptr || !applies || row->retrievable != 1) {
      ErrorMessage(kErrFeatureNotAvailable);
      return kErrFeatureNotAvailable;
    }
    ClearValue();
    u32 status = row->getter(gPlatformFeatureValue);
    gPlatformFeatureValue[kFeatureValueSize - 1] = '\0';
    if (status != 0) {
      ErrorMessage(kErrFeatureRetrieve, trimmed);
      return kErrFeatureRetrieve;
    }
    return ReportComparison(GetCommonString(row->nameIndex), expected, gPlatformFeatureValue);
  }

  char title[kTitleSize];
  if (FindPartition(trimmed, title, sizeof(title)) != nullptr &&
      DisplayPartitionVersion(trimmed, kFeatureModeValue) == 0) {
    return ReportComparison(title, expected, gPlatformFeatureValue);
  }

  OrakFileEntry entry;
  OrakFileValueRecord record;
  if (GetOrakFileEntryByName(trimmed, &entry, kOrakTableVariables) == 0 &&
      (entry.contextMask & 1) != 0) {
    u32 status = DisplayOrakFileValue(&entry, kFeatureModeValue);
    if (status != 0) return status;
    memset(&record, 0, sizeof(record));
    status = CompareFileValueRequiredValue(&entry, expected, &record, kOrakSourceEngine);
    return ReportFileComparison(status, entry.name, entry.name, true);
  }

  u32 source = 0;
  char stripped[kNameSize];
  u32 status = ParseFpfSourceName(&source, trimmed, stripped, sizeof(stripped));
  if (status != 0) {
    ErrorMessage(status);
    return status;
  }
  u32 fuseRow = 0;
  if (!FindFuseRow(stripped, &fuseRow)) {
    ErrorMessage(kErrFeatureNotFound);
    return kErrFeatureNotFound;
  }
  if (source == kOrakSourceFuse && !FusesCommitted()) {
    // Uncommitted fuses read as "Not set": compare the text shown.
    if (GetFpfValueString(fuseRow, source, &record, title, sizeof(title)) != 0) {
      ErrorMessage(kErrFeatureRetrieve, title);
      return kErrFeatureRetrieve;
    }
    return ReportComparison(title, expected, record.text);
  }
  if (GetOrakFileEntryByName(stripped, &entry, kOrakTableFuses) != 0) {
    ErrorMessage(kErrFeatureNotAvailable);
    return kErrFeatureNotAvailable;
  }
  memset(&record, 0, sizeof(record));
  status = CompareFileValueRequiredValue(&entry, expected, &record, source);
  // The value is shown for a compare that failed, whose failure is the
  // answer; the JSON gives it for a match as well. A value that cannot be
  // formed is left out, the compare's outcome stands.
  bool valueRead = false;
  if (status != 0 || JsonOn()) valueRead = DisplayFpfValue(fuseRow, source, 0) == 0;
  if (CopyStr(title, sizeof(title), gFpfs[fuseRow].name) != 0 ||
      ConcatStr(title, sizeof(title), SourceSuffix(source)) != 0) {
    title[0] = '\0';
  }
  return ReportFileComparison(status, title, entry.name, valueRead);
}

ToolErrorCode DisplayPartitionVersion(const char* name, u32 mode) {
  if (name == nullptr) return kToolInternalError;
  ClearValue();
  // The name decides first, so that other names cost no engine request.
  char title[kTitleSize];
  const PartitionMapEntry* partition = FindPartition(name, title, sizeof(title));
  if (partition == nullptr) return kErrFeatureNotFound;

  ModuleVersionRecord records[kModuleListCapacity];
  memset(records, 0, sizeof(records));
  u32 count = 0;
  u32 status = GetModuleVersions(records, kModuleListCapacity, &count, 0);
  if (status != 0) return status;
  const ModuleVersionRecord* module = FindModule(records, count, partition->id);
  if (module == nullptr) return 0;
  status = FormatModuleVersion(module, gPlatformFeatureValue, kFeatureValueSize);
  if (status != 0) return status;
  if (mode == kFeatureModeLine) {
    DisplayFeatureLine(&kPlainLine, gPlatformFeatureValue, title);
  } else if (mode == kFeatureModeNamed) {
    NormalMessage(kTextNamed, title, gPlatformFeatureValue);
    JsonNamedSetting(nullptr, title, gPlatformFeatureValue);
  }
  return 0;
}

ToolErrorCode DisplayIpuVersions(char* value) {
  (void)value;
  ModuleVersionRecord records[kModuleListCapacity];
  memset(records, 0, sizeof(records));
  u32 count = 0;
  u32 status = GetModuleVersions(records, kModuleListCapacity, &count, 0);
  if (status != 0) return status;
  u32 result = 0;
  for (u32 i = 0; gPartitionMap[i].id != kPartitionMapEnd; ++i) {
    const ModuleVersionRecord* module = FindModule(records, count, gPartitionMap[i].id);
    if (module == nullptr) continue;
    char title[kTitleSize];
    char version[kTitleSize];
    u32 formatted = PartitionTitle(&gPartitionMap[i], title, sizeof(title));
    formatted |= FormatModuleVersion(module, version, sizeof(version));
    result |= formatted;
    if (formatted == 0) DisplayFeatureLine(&kPlainLine, version, title);
  }
  return result;
}

ToolErrorCode DisplayOrakFileValue(const OrakFileEntry* entry, u32 mode) {
  if (entry == nullptr) return kToolInternalError;
  ClearValue();
  OrakFileValueRecord record;
  memset(&record, 0, sizeof(record));
  record.text[sizeof(record.text) - 1] = '\0';
  const u32 read = RetrieveOrakFileData(entry, &record, kOrakSourceEngine, 0, kOrakModeRecord, 0);
  record.text[sizeof(record.text) - 1] = '\0';
  const u32 number = GetLe32(record.value);

  // A value that cannot be read is shown as "Unknown", not as a failure.
  u32 status = 0;
  const char* shown = GetCommonString(kTextUnknown);
  if (read != 0) {
    // shown stays "Unknown"
  } else if (OrakFileHasValidStringValue(entry) == 1) {
    for (u32 k = 0; k < kOrakFileValueCount; ++k) {
      if (OrakFileHasValidStringValueAt(entry, k) == 1 && entry->valueCodes[k] == number) {
        shown = entry->valueNames[k];
        break;
      }
    }
  } else if (entry->valueKind != kOrakValueNumber ||
             (entry->header != nullptr ? entry->header->fileId : entry->fileId) == kFileId115) {
    shown = record.text;
  } else {
    shown = nullptr;
    status = ComposeStr(gPlatformFeatureValue, kFeatureValueSize, kFeatureValueSize - 1, "0x%02x",
                        number);
    if (status == 0) NoteValueNumber("0x%02x", gPlatformFeatureValue);
  }
  if (shown != nullptr) {
    // Value names are fixed-size fields: copy at most one of them.
    status = CopyStrN(gPlatformFeatureValue, kFeatureValueSize, shown,
                      shown == record.text ? sizeof(record.text) - 1 : kOrakFileValueNameSize);
  }
  if (status != 0) return status;

  if (mode == kFeatureModeLine) {
    DisplayFeatureLine(&kPlainLine, gPlatformFeatureValue, entry->name);
  } else if (mode == kFeatureModeNamed) {
    NormalMessage(kTextNamed, entry->name, gPlatformFeatureValue);
    JsonNamedSetting(nullptr, entry->name, gPlatformFeatureValue);
  }
  return 0;
}

ToolErrorCode DisplayNvars(char* value) {
  (void)value;
  u32 result = 0;
  for (u32 i = 0; i < nvarsListSize; ++i) {
    const OrakFileEntry* entry = &gNvars[i];
    if ((entry->contextMask & 1) == 0) continue;
    u32 flags[2] = {0, 0};
    u32 status = CheckEligibility(entry->required1, entry->required2, entry->excluded1,
                                  entry->excluded2, flags);
    if (status != 0) {
      result |= status;
      continue;
    }
    if (IsEligibleDependency(flags) != 1 || (entry->flags & kOrakFlagHidden) != 0) continue;
    result |= DisplayOrakFileValue(entry, kFeatureModeLine);
  }
  return result;
}

ToolErrorCode ParseFpfSourceName(u32* source, const char* name, char* stripped, u32 strippedSize) {
  if (source == nullptr || name == nullptr || stripped == nullptr) return kToolInternalError;
  if (CopyStr(stripped, strippedSize, name) != 0) return kToolInternalError;
  (void)StrChangeCase(stripped, 1);  // refuses only an empty name, which has no case
  struct Suffix {
    const char* text;
    u32 source;
  };
  const Suffix suffixes[] = {
      {" FPF", kOrakSourceFuse}, {" UEP", kOrakSourceUep}, {" ORAK FW", kOrakSourceEngine}};
  for (const Suffix& suffix : suffixes) {
    char* at = strstr(stripped, suffix.text);
    if (at != nullptr) {
      *at = '\0';
      *source = suffix.source;
      return 0;
    }
  }
  return kErrFeatureNotFound;
}

ToolErrorCode GetFpfValueString(u32 fuseRow, u32 source, OrakFileValueRecord* record, char* title,
                                u32 titleSize) {
  const char* suffix = SourceSuffix(source);
  if (record == nullptr || title == nullptr || suffix == nullptr || fuseRow >= fpfsListSize) {
    return kToolInternalError;
  }
  u32 status = FormFuseValue(fuseRow, source, record);
  if (status != 0) return status;
  if (CopyStr(title, titleSize, gFpfs[fuseRow].name) != 0 ||
      ConcatStr(title, titleSize, suffix) != 0) {
    return kErrFeatureRetrieve;
  }
  return 0;
}

ToolErrorCode DisplayFpfValue(u32 fuseRow, u32 source, u32 show) {
  const char* suffix = SourceSuffix(source);
  if (suffix == nullptr || fuseRow >= fpfsListSize) return kToolInternalError;
  const OrakFileEntry* fuse = &gFpfs[fuseRow];
  FeatureEntry line = kPlainLine;
  line.id = kFeatureIdFuseBase + fuseRow;
  line.displayType = source == kOrakSourceFuse  ? kDisplayFuseFirst
                     : source == kOrakSourceUep ? kDisplayFuseUep
                                                : kDisplayFuseFw;
  char copy[kTitleSize];
  if (CopyStr(copy, sizeof(copy), fuse->name) != 0) return kToolInternalError;
  char* title = Trim(copy, ' ');
  if (FuseHasOwnLines(fuse)) {
    line.displayType = kDisplayLine;
    if (ConcatStr(title, sizeof(copy) - static_cast<u32>(title - copy), suffix) != 0) {
      return kToolInternalError;
    }
  }
  OrakFileValueRecord record;
  u32 status = FormFuseValue(fuseRow, source, &record);
  if (status != 0) return status;
  status = CopyStr(gPlatformFeatureValue, kFeatureValueSize, record.text);
  if (status != 0) return status;
  if (show != 0) DisplayFeatureLine(&line, gPlatformFeatureValue, title);
  return 0;
}

ToolErrorCode DisplayFpfs(char* value) {
  (void)value;
  u32 result = 0;
  // Fuses in the three columns FPF, UEP and ORAK FW.
  for (u32 i = 0; i < fpfsListSize; ++i) {
    const OrakFileEntry* fuse = &gFpfs[i];
    if ((fuse->contextMask & 1) == 0 || FuseHasOwnLines(fuse)) continue;
    result |= DisplayFpfValue(i, kOrakSourceFuse, 1);
    result |= DisplayFpfValue(i, kOrakSourceUep, 1);
    result |= DisplayFpfValue(i, kOrakSourceEngine, 1);
    if (OrakFileHasValidStringValue(fuse) == 1) {
      TextOutput(kMessageNormal, "    # ");
      for (u32 k = 0; k < kOrakFileValueCount && OrakFileHasValidStringValueAt(fuse, k) == 1; ++k) {
        if (k > 0) TextOutput(kMessageVerbose, ", ");
        VerboseMessage(kTextValueName, fuse->valueNames[k], fuse->valueCodes[k]);
      }
    }
    NormalMessage(kTextNewLine);
  }
  NormalMessage(kTextNewLine);
  JsonBlankLine();
  // Digest-kept and security-version fuses, one line per source.
  const bool supported = OnSupportedPlatform();
  for (u32 i = 0; i < fpfsListSize; ++i) {
    const OrakFileEntry* fuse = &gFpfs[i];
    if ((fuse->contextMask & 1) == 0 || !FuseHasOwnLines(fuse)) continue;
    result |= DisplayFpfValue(i, kOrakSourceFuse, 1);
    if (supported && IsSvnFpf(fuse) == 1) continue;
    result |= DisplayFpfValue(i, kOrakSourceUep, 1);
    result |= DisplayFpfValue(i, kOrakSourceEngine, 1);
  }
  return result;
}
