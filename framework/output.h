// Screen output, paging, prompts and logs. Every piece of output of the tools
// is composed once into one buffer and written, in this order, to the verbose
// log (when open), to "error.log" (when open and the working directory passes
// the write test) and to the screen (unless silenced). On a terminal the
// screen copy is coloured by message type and can be paged. With JSON on
// (json_output.h) the screen copy goes to standard error, unpaged. The module also
// remembers the first and last error printed and whether a warning was shown,
// from which the tools compute their exit value.
#pragma once

#include "framework/tool_types.h"

// Message types of TextOutput; types above 4 go to standard error.
enum MessageType : u32 {
  kMessageNormal = 0,
  kMessageVerbose = 1,
  kMessageError = 2,
  kMessageWarning = 3,
  kMessageSuccess = 4,
};

constexpr u32 kMessageTypeCount = 5;
// Colour number of each message type: -1 none, else ANSI foreground 30 + n.
extern const i32 messageTypeColors[kMessageTypeCount];

// Size of the compose buffer; a longer text is cut at one byte less.
constexpr u32 kComposeBufferSize = 4096;
// "Printf function failed."
constexpr u32 kErrPrintFailed = 47;

// Clears the whole framework state for a new run of a tool: closes logs left
// open, forgets the first and last error and the warning mark, the verbose,
// silent and paging flags, the pager's screen size and position, the
// registered command-line tables and the JSON form (json_output.h). The
// tools call it first thing in a run.
void ResetFrameworkState();

// Only 1 switches verbose output on.
void SetVerbose(i32 verbose);
// Only 1 silences the screen (the logs are still written).
void SetSilent(i32 silent);
// Non-zero pages the screen output on a terminal.
void SetPauseScreen(i32 pause);

// Opens the verbose log (which 0) or the error log (otherwise), truncating
// it. An empty or missing path opens nothing and gives 0. A path that is one
// of the files the command line names (below) is refused with 203.
ToolErrorCode SetLogFilePath(const char* path, i32 which);
// The files the tool's command line names (the image, a restore point): a
// null-terminated list of the tool's path variables, read at each log open,
// so that a log, by whatever name, link or hard link, never empties one of
// them. ResetFrameworkState forgets the list.
void SetLogGuardedFiles(char* const* const* variables);

// First error printed by ErrorMessage in this run, 0 if none.
u32 GetInnerErrorCode();
// Last error printed by ErrorMessage in this run.
u32 GetLatestPrintedErrorCode();
// Its text as printed (its arguments filled in, without the "Error N: "
// before it); empty when none.
const char* GetLatestPrintedErrorText();
// 1 once WarningMessage or ErrorMessageAsWarning has printed.
i32 HasWarnings();

// Closes the verbose log, then the error log; safe to run any number of
// times. Registered with atexit when a log is opened; the tools may also
// call it at the end of a run.
void ExitHandler();

// Formats and writes one text as the given message type. Type 1 is dropped
// unless verbose; type 2 opens the error log first.
ToolErrorCode TextOutput(u32 type, const char* format, ...) __attribute__((format(printf, 2, 3)));
// As TextOutput, to the logs only.
ToolErrorCode TextOutputToLogFile(u32 type, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Free format in the normal or the warning colour; the type has no effect.
ToolErrorCode NormalTextOutput(u32 type, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
ToolErrorCode WarningTextOutput(u32 type, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// In the tools' own code a text output is a statement, as the numbered
// messages below are: a screen or log that cannot take the text is said
// once by the framework itself (AppendToLog), and no run's outcome depends
// on it, so the status is dropped here, once.
#if defined(VEK_LIBRARY_INTERNAL)
#define TextOutput(...) ((void)(TextOutput)(__VA_ARGS__))
#define TextOutputToLogFile(...) ((void)(TextOutputToLogFile)(__VA_ARGS__))
#define NormalTextOutput(...) ((void)(NormalTextOutput)(__VA_ARGS__))
#define WarningTextOutput(...) ((void)(WarningTextOutput)(__VA_ARGS__))
#endif

// Numbered messages; the trailing arguments fill the catalogue text.
//
// Some error texts hold printf directives for values the printing caller
// supplies, but many callers print a code handed up from below and supply
// nothing. The two error printers therefore count their arguments (the
// macros below): with none, a text's directives print as nothing instead of
// reading arguments that were never passed.
void ErrorMessageCounted(u32 extraArgs, u32 code, ...);
void ErrorMessageAsWarningCounted(u32 extraArgs, u32 code, ...);
#define FRAMEWORK_EXTRA_ARGS(...) FRAMEWORK_EXTRA_ARGS_(__VA_ARGS__, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define FRAMEWORK_EXTRA_ARGS_(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, n, ...) n
#define ErrorMessage(...) ErrorMessageCounted(FRAMEWORK_EXTRA_ARGS(__VA_ARGS__), __VA_ARGS__)
#define ErrorMessageAsWarning(...) \
  ErrorMessageAsWarningCounted(FRAMEWORK_EXTRA_ARGS(__VA_ARGS__), __VA_ARGS__)
// The text with its directives removed ("%%" kept), for printing without
// arguments; cut to capacity, always terminated.
void StripFormatDirectives(const char* text, char* out, size_t capacity);
void WarningMessage(u32 index, ...);
void WarningNotifyMessage(u32 index, ...);
void NormalMessage(u32 index, ...);
void VerboseMessage(u32 index, ...);
void SuccessMessage(u32 index, ...);

// What a caller of PromptUser returns when the answer is no.
constexpr u32 kErrUserCancelled = 239;  // "User selected to cancel the operation."
// Yes/no question: answer 1 for yes, 2 for no. With autoYes the question is
// not asked and the answer is yes.
ToolErrorCode PromptUser(const char* question, i32* answer, i32 autoYes);

// Hex dump of count bytes (of length bytes when count is 0).
void DisplayBuffer(const u8* data, i32 length, u32 count);

// Debug texts are compiled in but never printed or logged.
void DebugMessage(const char* format, ...);
void DbgDisplayDumpBuffer(const void* data, u32 length);
