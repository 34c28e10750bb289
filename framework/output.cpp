// Screen output, paging, prompts and logs.
#include "framework/output.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/command_line.h"
#include "framework/file_helpers.h"
#include "framework/json_output.h"
#include "framework/message_catalogue.h"
#include "framework/string_helpers.h"
#include "os/os_calls.h"

const i32 messageTypeColors[kMessageTypeCount] = {-1, -1, 1, 3, 2};

namespace {

constexpr i32 kNoColour = -1;
constexpr i32 kRed = 1;
constexpr i32 kGreen = 2;
constexpr i32 kYellow = 3;

constexpr u32 kCommonPagerPrompt = 6;  // "- Press Enter key to continue -"
constexpr u32 kCommonErrorPrefix = 7;  // "\nError %d: "
constexpr u32 kCommonWarningPrefix = 8;
constexpr u32 kWarningPrompt = 42;  // "%s <Y/N>: "
// "Error occurred while writing to the file.", said of a log.
constexpr u32 kErrLogWrite = 15;
constexpr u32 kWarningInvalidResponse = 13;

constexpr u32 kDefaultRows = 24;
constexpr u32 kDefaultColumns = 80;
constexpr char kCtrlC = 3;
constexpr int kPromptReadMax = 5;

constexpr const char* kErrorLogName = "error.log";

// Module state; ResetFrameworkState puts all of it back to zero.
char gCompose[kComposeBufferSize];
FILE* gVerboseLog = nullptr;
FILE* gErrorLog = nullptr;
// The file each open log is, so that one file is never opened as both logs.
struct LogIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};
LogIdentity gVerboseLogId;
LogIdentity gErrorLogId;
// Per log (0 verbose, 1 error): the name it was opened by, and whether a
// failed write to it has been said on the screen.
constexpr int kLogSlots = 2;
char gLogNames[kLogSlots][kMaxFilePathLength];
bool gLogFailureShown[kLogSlots];
// The tool's variables holding paths its command line names; no log is
// opened on one of those files.
char* const* const* gNamedFiles = nullptr;
i32 gVerbose = 0;
i32 gSilent = 0;
i32 gPause = 0;
u32 gFirstError = 0;
u32 gLastError = 0;
// The text of the last error printed, as composed.
char gLastErrorText[kComposeBufferSize];
i32 gWarningsPrinted = 0;
u32 gScreenRows = 0;
u32 gScreenColumns = 0;
u64 gScreenPosition = 0;

// atexit is asked once per process; the handler itself is idempotent, so one
// registration serves every run.
bool gExitHandlerRegistered = false;

// Where one composed text goes.
struct Route {
  i32 colour;
  bool toStderr;
  bool screen;
  bool openErrorLog;
};

bool WriteText(int fd, const char* text) { return FileWriteAll(fd, text, strlen(text)) == 0; }

// Screen position after text, starting at p: a line feed moves to the start
// of the next line, a carriage return back to the start of the current one,
// every other character one place on.
u64 AdvancePosition(u64 p, const char* text, size_t length, u64 columns) {
  size_t lineStart = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      p = ((p + (i - lineStart)) / columns + 1) * columns;
      lineStart = i + 1;
    } else if (text[i] == '\r') {
      u64 t = p + (i - lineStart);
      if (t % columns != 0) {
        p = t / columns * columns;
      } else if (t != 0) {
        p = t - columns;
      } else {
        p = 0;
      }
      lineStart = i + 1;
    }
  }
  return p + (length - lineStart);
}

// Runs before text is printed on a paged terminal. Returns false when the
// user ended the run at the prompt.
bool RunPager(const char* text) {
  if (gScreenRows == 0 && gScreenColumns == 0) {
    struct winsize size = {};
    if (Os().ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) {
      gScreenRows = size.ws_row != 0 ? size.ws_row : kDefaultRows;
      gScreenColumns = size.ws_col != 0 ? size.ws_col : kDefaultColumns;
    } else {
      gScreenRows = kDefaultRows;
      gScreenColumns = kDefaultColumns;
    }
  }
  const u64 capacity = static_cast<u64>(gScreenRows) * gScreenColumns;
  size_t length = strlen(text);
  if (length == 0) return true;

  u64 p = AdvancePosition(gScreenPosition, text, length, gScreenColumns);
  if (p <= capacity) {
    gScreenPosition = p;
    return true;
  }

  // Fill the rest of the screen so the prompt sits on its last line.
  u64 shown = (gScreenPosition + gScreenColumns - 1) / gScreenColumns * gScreenColumns;
  while (shown < capacity) {
    WriteText(STDOUT_FILENO, "\n");
    shown += gScreenColumns;
  }
  WriteText(STDOUT_FILENO, GetCommonString(kCommonPagerPrompt));
  char key = 0;
  if (Os().read(STDIN_FILENO, &key, 1) == 1 && key == kCtrlC) {
    // Ctrl-C at the prompt ends the run; the logs are closed by the exit
    // handler.
    Os().exit(1);
    return false;
  }
  WriteText(STDOUT_FILENO, "\n");
  gScreenPosition = p - gScreenPosition;
  return true;
}

// With JSON on, standard output is the JSON's alone: the screen text goes to
// standard error, coloured when that is a terminal, and never paged (the
// pager's prompt and keys belong to a screen the JSON is not).
ToolErrorCode WriteJsonRunScreen(const char* text, i32 colour) {
  bool terminal = Os().isatty(STDERR_FILENO) != 0;
  char sequence[16];
  if (terminal && colour != kNoColour) {
    snprintf(sequence, sizeof(sequence), "\33[%dm", 30 + colour);
    WriteText(STDERR_FILENO, sequence);
  }
  bool written = WriteText(STDERR_FILENO, text);
  if (terminal) WriteText(STDERR_FILENO, "\33[0m");
  return written ? 0 : kErrPrintFailed;
}

ToolErrorCode WriteScreen(const char* text, i32 colour, bool toStderr) {
  if (JsonOn()) return WriteJsonRunScreen(text, colour);
  bool terminal = Os().isatty(STDOUT_FILENO) != 0;
  if (terminal && gPause != 0 && !RunPager(text)) return 0;
  char sequence[16];
  if (terminal && colour != kNoColour) {
    snprintf(sequence, sizeof(sequence), "\33[%dm", 30 + colour);
    WriteText(STDOUT_FILENO, sequence);
  }
  bool written = WriteText(toStderr ? STDERR_FILENO : STDOUT_FILENO, text);
  if (terminal) {
    snprintf(sequence, sizeof(sequence), "%c[0m", 27);
    WriteText(STDOUT_FILENO, sequence);
  }
  return written ? 0 : kErrPrintFailed;
}

void RegisterExitHandler() {
  if (gExitHandlerRegistered) return;
  if (atexit(ExitHandler) == 0) gExitHandlerRegistered = true;
}

void OpenErrorLog() {
  // The write test comes before the open: in a working directory that may
  // not be written, an old "error.log" keeps what it holds instead of being
  // emptied and then never written. A failure is silent: messages then
  // reach only the screen and the verbose log.
  i32 writable = 0;
  if (CheckWritePermission(&writable) != 0 || writable != 1) return;
  (void)SetLogFilePath(kErrorLogName, 1);  // silent, as said above
}

// A log that cannot take its text (a full disk) is said once on the screen,
// by name; the run goes on and its outcome is not changed by it.
void AppendToLog(FILE* file, int slot, const char* text, size_t length) {
  bool written = FileAppend(file, text, length) == 0;
  written = fflush(file) == 0 && written;
  if (written) return;
  clearerr(file);
  if (gLogFailureShown[slot] || gSilent == 1) return;
  gLogFailureShown[slot] = true;
  char notice[kMaxFilePathLength + 128];
  snprintf(notice, sizeof(notice), "%s%s \"%s\"\n", GetCommonString(kCommonWarningPrefix),
           GetErrorString(kErrLogWrite), gLogNames[slot]);
  (void)WriteScreen(notice, kNoColour, true);  // the notice is the last word on it
}

void AppendToLogs(const char* text, size_t length) {
  if (gVerboseLog != nullptr) AppendToLog(gVerboseLog, 0, text, length);
  if (gErrorLog != nullptr) {
    i32 writable = 0;
    if (CheckWritePermission(&writable) == 0 && writable == 1) {
      SurpressFileAccessError(1);
      AppendToLog(gErrorLog, 1, text, length);
      SurpressFileAccessError(0);
    }
  }
}

// The file at path (links followed) is one the command line names.
bool IsNamedFile(const char* path) {
  if (gNamedFiles == nullptr) return false;
  struct stat log;
  if (Os().stat(path, &log) != 0) return false;
  for (char* const* const* variable = gNamedFiles; *variable != nullptr; ++variable) {
    const char* named = **variable;
    struct stat st;
    if (named != nullptr && named[0] != '\0' && Os().stat(named, &st) == 0 &&
        st.st_dev == log.st_dev && st.st_ino == log.st_ino) {
      return true;
    }
  }
  return false;
}

// Composes format into the cleared buffer and writes it along route.
ToolErrorCode WriteComposedV(const Route& route, const char* format, va_list args) {
  memset(gCompose, 0, sizeof(gCompose));
  u32 status = ComposeStrFromList(gCompose, sizeof(gCompose), sizeof(gCompose) - 1, format, args);
  if (status != 0) return status;
  size_t length = strlen(gCompose);
  // An empty text is never written.
  if (length == 0) return kErrSafeComposeList;
  if (route.openErrorLog && gErrorLog == nullptr) OpenErrorLog();
  AppendToLogs(gCompose, length);
  if (route.screen && gSilent != 1) return WriteScreen(gCompose, route.colour, route.toStderr);
  return 0;
}

ToolErrorCode WriteComposed(const Route& route, const char* format, ...) {
  va_list args;
  va_start(args, format);
  u32 status = WriteComposedV(route, format, args);
  va_end(args);
  return status;
}

Route TypeRoute(u32 type, bool screen) {
  Route route;
  route.colour = type < kMessageTypeCount ? messageTypeColors[type] : kNoColour;
  route.toStderr = type >= kMessageTypeCount;
  route.screen = screen;
  route.openErrorLog = type == kMessageError;
  return route;
}

constexpr Route kNormalRoute = {kNoColour, false, true, false};
constexpr Route kWarningRoute = {kYellow, false, true, false};
constexpr Route kSuccessRoute = {kGreen, false, true, false};
constexpr Route kErrorRoute = {kRed, false, true, true};

// The message functions print without a status, as TextOutput does in the
// tools' code (output.h).
void PrintWarningV(u32 code, const char* text, va_list args, bool markWarning, bool closeAsNormal) {
  if (JsonOn()) {
    char composed[kComposeBufferSize] = {};
    va_list copy;
    va_copy(copy, args);
    // A text that cannot be composed is not printed either: nothing to note.
    if (ComposeStrFromList(composed, sizeof(composed), sizeof(composed) - 1, text, copy) == 0) {
      JsonNoteMessage(false, code, composed);
    }
    va_end(copy);
  }
  (void)WriteComposed(kWarningRoute, "%s", GetCommonString(kCommonWarningPrefix));
  (void)WriteComposedV(kWarningRoute, text, args);
  if (markWarning) gWarningsPrinted = 1;
  (void)WriteComposed(closeAsNormal ? kNormalRoute : kWarningRoute, "\n");
}

// Writes what was typed at a prompt to the logs, ending in one line feed.
void LogAnswer(const char* input, int count) {
  int length = count;
  if (length > 0 && input[length - 1] == '\n') --length;
  TextOutputToLogFile(kMessageNormal, "%.*s\n", length, input);
}

}  // namespace

void ResetFrameworkState() {
  ExitHandler();
  memset(gCompose, 0, sizeof(gCompose));
  gVerbose = 0;
  gSilent = 0;
  gPause = 0;
  gFirstError = 0;
  gLastError = 0;
  memset(gLastErrorText, 0, sizeof(gLastErrorText));
  gWarningsPrinted = 0;
  SetJsonForm(kJsonOff);
  memset(gLogNames, 0, sizeof(gLogNames));
  memset(gLogFailureShown, 0, sizeof(gLogFailureShown));
  gNamedFiles = nullptr;
  gScreenRows = 0;
  gScreenColumns = 0;
  gScreenPosition = 0;
  ResetCommandLineState();
}

void SetLogGuardedFiles(char* const* const* variables) { gNamedFiles = variables; }

void SetVerbose(i32 verbose) { gVerbose = verbose; }
void SetSilent(i32 silent) { gSilent = silent; }
void SetPauseScreen(i32 pause) { gPause = pause; }

ToolErrorCode SetLogFilePath(const char* path, i32 which) {
  if (path == nullptr || path[0] == '\0') return 0;
  FILE*& slot = which == 0 ? gVerboseLog : gErrorLog;
  LogIdentity& id = which == 0 ? gVerboseLogId : gErrorLogId;
  const FILE* other = which == 0 ? gErrorLog : gVerboseLog;
  const LogIdentity& otherId = which == 0 ? gErrorLogId : gVerboseLogId;
  // A verbose log named "error.log" already holds every message: opening the
  // file again would truncate it and interleave two streams in it.
  struct stat st;
  if (other != nullptr && otherId.known && Os().lstat(path, &st) == 0 &&
      st.st_dev == otherId.device && st.st_ino == otherId.inode) {
    return 0;
  }
  // A log is never the image or any other file the command line names:
  // opening it would empty that file before the command reads it.
  if (IsNamedFile(path)) return kErrFileAccessDenied;
  FILE* file = nullptr;
  u32 status = FileOpenLogNoFollow(path, &file);
  if (status != 0) return status;
  if (file == nullptr) return kErrFileOpenUnknown;
  // A second open of the same log replaces the first (what it held was
  // flushed line by line).
  (void)FileClose(slot);
  slot = file;
  const int index = which == 0 ? 0 : 1;
  snprintf(gLogNames[index], sizeof(gLogNames[index]), "%s", path);
  gLogFailureShown[index] = false;
  id = LogIdentity{};
  if (Os().lstat(path, &st) == 0) id = LogIdentity{true, st.st_dev, st.st_ino};
  RegisterExitHandler();
  return 0;
}

u32 GetInnerErrorCode() { return gFirstError; }
u32 GetLatestPrintedErrorCode() { return gLastError; }
const char* GetLatestPrintedErrorText() { return gLastErrorText; }
i32 HasWarnings() { return gWarningsPrinted; }

// At the end there is no one left to tell of a log that did not close; its
// lines were flushed as they were written.
void ExitHandler() {
  (void)FileClose(gVerboseLog);
  gVerboseLog = nullptr;
  (void)FileClose(gErrorLog);
  gErrorLog = nullptr;
  gVerboseLogId = LogIdentity{};
  gErrorLogId = LogIdentity{};
}

// The names in parentheses: the definitions, not the statement forms.
ToolErrorCode(TextOutput)(u32 type, const char* format, ...) {
  if (type == kMessageVerbose && gVerbose != 1) return 0;
  va_list args;
  va_start(args, format);
  u32 status = WriteComposedV(TypeRoute(type, true), format, args);
  va_end(args);
  return status;
}

ToolErrorCode(TextOutputToLogFile)(u32 type, const char* format, ...) {
  if (type == kMessageVerbose && gVerbose != 1) return 0;
  va_list args;
  va_start(args, format);
  u32 status = WriteComposedV(TypeRoute(type, false), format, args);
  va_end(args);
  return status;
}

ToolErrorCode(NormalTextOutput)(u32, const char* format, ...) {
  va_list args;
  va_start(args, format);
  u32 status = WriteComposedV(kNormalRoute, format, args);
  va_end(args);
  return status;
}

ToolErrorCode(WarningTextOutput)(u32, const char* format, ...) {
  va_list args;
  va_start(args, format);
  u32 status = WriteComposedV(kWarningRoute, format, args);
  va_end(args);
  return status;
}

void StripFormatDirectives(const char* text, char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  size_t n = 0;
  for (const char* c = text != nullptr ? text : ""; *c != '\0' && n + 1 < capacity; ++c) {
    if (*c != '%') {
      out[n++] = *c;
      continue;
    }
    if (c[1] == '%') {
      if (n + 2 >= capacity) break;
      out[n++] = '%';
      out[n++] = '%';
      ++c;
      continue;
    }
    // Flags, width, precision and length, up to the conversion letter.
    ++c;
    while (*c != '\0' && strchr("-+ #0123456789.*hlLqjzt'", *c) != nullptr) ++c;
    if (*c == '\0') break;
  }
  out[n] = '\0';
}

namespace {

// The catalogue text to use as a format: as it stands when the caller gave
// arguments, else with its directives removed.
const char* ErrorFormat(u32 extraArgs, u32 code, char* scratch, size_t capacity) {
  const char* text = GetErrorString(code);
  if (extraArgs != 0 || strchr(text, '%') == nullptr) return text;
  StripFormatDirectives(text, scratch, capacity);
  return scratch;
}

}  // namespace

void ErrorMessageCounted(u32 extraArgs, u32 code, ...) {
  if (code == 0) return;
  char scratch[1024];
  const char* format = ErrorFormat(extraArgs, code, scratch, sizeof(scratch));
  TextOutput(kMessageError, GetCommonString(kCommonErrorPrefix), code);
  va_list args;
  va_start(args, code);
  va_list copy;
  va_copy(copy, args);
  memset(gLastErrorText, 0, sizeof(gLastErrorText));
  // A text that cannot be composed stays empty here, as it does on the
  // screen.
  (void)ComposeStrFromList(gLastErrorText, sizeof(gLastErrorText), sizeof(gLastErrorText) - 1,
                           format, copy);
  va_end(copy);
  (void)WriteComposedV(kErrorRoute, format, args);
  va_end(args);
  if (gFirstError == 0) gFirstError = code;
  gLastError = code;
  TextOutput(kMessageError, "\n");
  JsonNoteMessage(true, code, gLastErrorText);
}

void ErrorMessageAsWarningCounted(u32 extraArgs, u32 code, ...) {
  if (code == 0) return;
  char scratch[1024];
  const char* format = ErrorFormat(extraArgs, code, scratch, sizeof(scratch));
  va_list args;
  va_start(args, code);
  PrintWarningV(code, format, args, true, false);
  va_end(args);
}

void WarningMessage(u32 index, ...) {
  va_list args;
  va_start(args, index);
  PrintWarningV(index, GetWarningString(index), args, true, false);
  va_end(args);
}

void WarningNotifyMessage(u32 index, ...) {
  va_list args;
  va_start(args, index);
  PrintWarningV(index, GetWarningString(index), args, false, true);
  va_end(args);
}

void NormalMessage(u32 index, ...) {
  va_list args;
  va_start(args, index);
  (void)WriteComposedV(kNormalRoute, GetCommonString(index), args);
  va_end(args);
}

void VerboseMessage(u32 index, ...) {
  if (gVerbose != 1) return;
  va_list args;
  va_start(args, index);
  (void)WriteComposedV(kNormalRoute, GetCommonString(index), args);
  va_end(args);
}

void SuccessMessage(u32 index, ...) {
  va_list args;
  va_start(args, index);
  (void)WriteComposedV(kSuccessRoute, GetCommonString(index), args);
  va_end(args);
}

ToolErrorCode PromptUser(const char* question, i32* answer, i32 autoYes) {
  if (question == nullptr || answer == nullptr) return kToolInternalError;
  if (autoYes != 0) {
    NormalTextOutput(kMessageNormal, "Y \n");
    *answer = 1;
    JsonNotePrompt(question, true, true);
    return 0;
  }
  for (;;) {
    WarningTextOutput(kMessageWarning, GetWarningString(kWarningPrompt), question);

    // Up to five characters, stopping after a line feed or at the end of
    // the input.
    char input[kPromptReadMax + 1] = {};
    int count = 0;
    bool lineEnded = false;
    while (count < kPromptReadMax) {
      char c = 0;
      if (Os().read(STDIN_FILENO, &c, 1) != 1) {
        lineEnded = true;
        break;
      }
      input[count++] = c;
      if (c == '\n') {
        lineEnded = true;
        break;
      }
    }

    bool judged = false;
    if (count == 0) {
      // End of input counts as an empty answer: no.
      *answer = 2;
      judged = true;
    } else if (count == 1 || input[1] == '\n') {
      char first = input[0];
      if (first == 'Y' || first == 'y') {
        *answer = 1;
        judged = true;
      } else if (first == 'N' || first == 'n' || first == '\n' || first == '\r') {
        *answer = 2;
        judged = true;
      }
    }
    LogAnswer(input, count);
    if (judged) {
      JsonNotePrompt(question, *answer == 1, false);
      return 0;
    }

    WarningNotifyMessage(kWarningInvalidResponse);
    if (!lineEnded) {
      // Drop the rest of an overlong answer.
      char c = 0;
      while (Os().read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
      }
    }
  }
}

void DisplayBuffer(const u8* data, i32 length, u32 count) {
  if (data == nullptr || length <= 0) return;
  // Never past the end of the buffer, whatever count asks for.
  u32 total = (count == 0 || count > static_cast<u32>(length)) ? static_cast<u32>(length) : count;

  NormalTextOutput(kMessageNormal, "  ------    -----------------------------------------------\n");
  NormalTextOutput(kMessageNormal, "  0x%04X : ", 0u);
  char column[17] = {};
  for (u32 i = 0; i < total; ++i) {
    if (i != 0 && i % 16 == 0) {
      NormalTextOutput(kMessageNormal, ": %s\n", column);
      memset(column, 0, sizeof(column));
      NormalTextOutput(kMessageNormal, "  0x%04X : ", i);
    }
    NormalTextOutput(kMessageNormal, " %02X", data[i]);
    column[i % 16] = (data[i] >= '0' && data[i] <= '~') ? static_cast<char>(data[i]) : '.';
  }
  // Pad the last row so its character column lines up.
  if (total % 16 != 0) {
    for (u32 k = 0; k < 16 - total % 16; ++k) NormalTextOutput(kMessageNormal, "   ");
  }
  NormalTextOutput(kMessageNormal, ": %s\n\n", column);
}

void DebugMessage(const char*, ...) {}

void DbgDisplayDumpBuffer(const void*, u32) {}
