// The masked debug log. Lines go to the debug file when one is open, else to
// the default sink (syslog or the library log file), and also to the SDK log
// file while the environment switched it on.
#include "vek/src/debug_log.h"

#include <stdarg.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include "os/os_calls.h"
#include "os/write_open.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/status_codes.h"

uint32_t Global_DebugPrintMask = 0;
uint32_t Global_DebugMaskStack[VEK_DEBUG_MASK_STACK_SIZE] = {};
uint32_t Global_DebugMaskStackIndex = 0;
uint32_t Global_SdkDebugPrintMask = 0;
uint8_t Global_SdkDebugPrintEnabled = 0;
uint8_t Global_FileDebugPrintEnabled = 0;
FILE* Global_DebugFilePointer = nullptr;
FILE* Global_SdkDebugFilePointer = nullptr;
uint8_t Global_DebugPrintToSyslog = 0;
pthread_mutex_t Global_DebugSyncSpinLock = PTHREAD_MUTEX_INITIALIZER;
uint8_t Global_PrintEnvironmentalInfo = 1;

namespace {

const char kOpeningBanner[] = "-------------Opening debuglog file-------------\n";
const char kClosingBanner[] = "-------------Closing debuglog file-------------\n";
const char kBadMaskMessage[] =
    "Env. variable debug mask incorrect, '0xXXXXXXXX' hexadecimal format should be used!\n";

// Time stamp of the first prefixed line, 0 until then.
uint64_t gFirstPrintTimeStamp = 0;

// 1 while syslog is the default sink because TULL_DEBUG_SYSLOG chose it.
uint8_t gSyslogFromEnvironment = 0;

// "/var/log/trelvik.log", opened at the first line that needs it.
FILE* gLibraryLogFile = nullptr;
char gLibraryLogBuffer[1024];

char Global_Year[5];

// Opens a log file for appending as root: a symbolic link planted at the
// path is refused, not followed, and so is a name that is a second hard link
// of a file elsewhere; the lines are then dropped.
FILE* OpenLogForAppend(const char* path, mode_t permissions) {
  int fd = OsOpenForWrite(path, kOsWriteAppend, permissions);
  if (fd < 0) return nullptr;
  FILE* file = Os().fdopen(fd, "a");
  if (file == nullptr) Os().close(fd);
  return file;
}

void WriteToFile(FILE* file, const char* text) {
  fputs(text, file);
  fflush(file);
}

void AppendToLibraryLog(const char* text) {
  if (gLibraryLogFile == nullptr) {
    gLibraryLogFile = OpenLogForAppend(VEK_LIBRARY_LOG_FILE, 0600);
    if (gLibraryLogFile == nullptr) return;  // dropped; retried at the next line
    setvbuf(gLibraryLogFile, gLibraryLogBuffer, _IOLBF, sizeof(gLibraryLogBuffer));
  }
  fputs(text, gLibraryLogFile);
}

// Writes a finished line: the debug file replaces the default sink; the SDK
// log file receives a copy.
void WriteLine(const char* line, bool toSdkFile) {
  if (Global_FileDebugPrintEnabled == 1 && Global_DebugFilePointer != nullptr) {
    WriteToFile(Global_DebugFilePointer, line);
  } else if (Global_FileDebugPrintEnabled != 1) {
    _VekDebugPrintToDebugger(line);
  }
  if (toSdkFile && Global_SdkDebugPrintEnabled == 1 && Global_SdkDebugFilePointer != nullptr) {
    WriteToFile(Global_SdkDebugFilePointer, line);
  }
}

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;  // anything else adds nothing at its position
}

}  // namespace

// The names in parentheses: the definitions, not the library's statement forms.
VekStatus(VekMaskedDebugPrintV)(uint32_t mask, const char* format, va_list args) {
  if ((mask & Global_DebugPrintMask) == 0 && (mask & Global_SdkDebugPrintMask) == 0) return 0;
  if (format == nullptr) return 0;

  uint64_t ticksPerMs = VekGetTimeStampsPerMillisecond();
  pthread_mutex_lock(&Global_DebugSyncSpinLock);

  char line[VEK_DEBUG_LINE_BUFFER];
  int prefix;
  if (ticksPerMs != 0) {
    uint64_t now = VekGetTimeStamp();
    if (gFirstPrintTimeStamp == 0) gFirstPrintTimeStamp = now;
    uint64_t elapsedMs = (now - gFirstPrintTimeStamp) / ticksPerMs;
    prefix = snprintf(line, sizeof(line), "%08x:%05d: ", mask, (int)(elapsedMs & 0xFFFFu));
  } else {
    prefix = snprintf(line, sizeof(line), "%08x: ", mask);
  }
  vsnprintf(line + prefix, VEK_DEBUG_MESSAGE_MAX, format, args);
  WriteLine(line, true);

  pthread_mutex_unlock(&Global_DebugSyncSpinLock);
  return 0;
}

VekStatus(VekMaskedDebugPrint)(uint32_t mask, const char* format, ...) {
  // Unlocked and unformatted when the mask is off: every library function
  // prints its entry line through here.
  if ((mask & Global_DebugPrintMask) == 0 && (mask & Global_SdkDebugPrintMask) == 0) return 0;
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(mask, format, args);
  va_end(args);
  return 0;
}

VekStatus _VekMaskedDebugPrintWithTrackFunction(uint32_t mask, const char* sourceFile, int line,
                                                const char* format, ...) {
  if ((mask & Global_DebugPrintMask) == 0 && (mask & Global_SdkDebugPrintMask) == 0) return 0;
  char message[VEK_DEBUG_LINE_BUFFER] = {};
  va_list args;
  va_start(args, format);
  if (format != nullptr) vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  return (VekMaskedDebugPrint)(mask, "%s:%d: %s", sourceFile != nullptr ? sourceFile : "", line,
                               message);
}

VekStatus(VekDebugPrint)(const char* format, ...) {
  if ((Global_DebugPrintMask & VEK_DEBUG_PRINT) == 0 || format == nullptr) return 0;
  pthread_mutex_lock(&Global_DebugSyncSpinLock);
  char line[VEK_DEBUG_MESSAGE_MAX];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  WriteLine(line, false);
  pthread_mutex_unlock(&Global_DebugSyncSpinLock);
  return 0;
}

VekStatus VekDebugPrintPushMask(uint32_t mask) {
  if (Global_DebugMaskStackIndex > VEK_DEBUG_MASK_STACK_SIZE - 2) return VEK_DEBUG_STACK_FULL;
  ++Global_DebugMaskStackIndex;
  Global_DebugMaskStack[Global_DebugMaskStackIndex] = mask;
  Global_DebugPrintMask = mask;
  return VEK_SUCCESS;
}

VekStatus VekDebugPrintCheckAndPushMask(uint32_t testMask, uint32_t newMask, uint32_t* index,
                                        uint8_t orWithCurrent) {
  if (index == nullptr) return VEK_INVALID_PARAMETER;
  if ((Global_DebugMaskStack[Global_DebugMaskStackIndex] & testMask) != testMask) {
    return VEK_SUCCESS;
  }
  uint32_t mask = orWithCurrent == 1 ? (newMask | Global_DebugPrintMask) : newMask;
  VekStatus status = VekDebugPrintPushMask(mask);
  *index = Global_DebugMaskStackIndex;
  return status;
}

uint32_t VekDebugPrintPopMask(void) {
  uint32_t current = Global_DebugPrintMask;
  if (Global_DebugMaskStackIndex > 0) {
    --Global_DebugMaskStackIndex;
    Global_DebugPrintMask = Global_DebugMaskStack[Global_DebugMaskStackIndex];
  }
  return current;
}

uint32_t VekDebugPrintCheckAndPopMask(uint32_t testMask, uint32_t index) {
  if (index > Global_DebugMaskStackIndex) return 0;
  if ((Global_DebugMaskStack[index] & testMask) != testMask) return 0;
  return VekDebugPrintPopMask();
}

uint32_t VekGetCurrentDebugPrintMask(void) { return Global_DebugPrintMask; }

VekStatus VekEnableDebugPrint(uint32_t mask) {
  Global_DebugPrintMask = mask;
  Global_DebugMaskStackIndex = 0;
  Global_DebugMaskStack[0] = mask;
  _VekDebugPrintEnvInfo();
  if ((mask & VEK_DEBUG_OS_SERVICES) != 0) _VekEnableDebugPrint(0);
  // The debug lock is a statically initialised mutex; initialising it again
  // while it exists would be undefined, so it is left as it is.
  return VEK_SUCCESS;
}

VekStatus VekDebugPrintOpenFile(const char* path) {
  if (path == nullptr || Global_DebugFilePointer != nullptr) return VEK_RESOURCE_UNAVAILABLE;
  if (Global_SdkDebugPrintEnabled != 0) {
    (void)_VekSdkDebugPrintCloseFile();  // always 0
    Global_SdkDebugPrintEnabled = 0;
    Global_SdkDebugPrintMask = 0;
  }
  FILE* file = OpenLogForAppend(path, 0666);
  if (file == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  Global_DebugFilePointer = file;
  Global_FileDebugPrintEnabled = 1;
  WriteToFile(file, kOpeningBanner);
  return VEK_SUCCESS;
}

VekStatus VekDebugPrintCloseFile(void) {
  if (Global_DebugFilePointer != nullptr) {
    WriteToFile(Global_DebugFilePointer, kClosingBanner);
    fclose(Global_DebugFilePointer);
    Global_DebugFilePointer = nullptr;
  }
  Global_FileDebugPrintEnabled = 0;
  return VEK_SUCCESS;
}

bool VekIsDebugFileOpen(void) { return Global_DebugFilePointer != nullptr; }

VekStatus _VekSdkDebugPrintOpenFile(void) {
  if (Global_SdkDebugFilePointer != nullptr) return VEK_RESOURCE_UNAVAILABLE;
  FILE* file = OpenLogForAppend(VEK_SDK_LOG_FILE, 0600);
  if (file == nullptr) return VEK_RESOURCE_UNAVAILABLE;
  Global_SdkDebugFilePointer = file;
  WriteToFile(file, kOpeningBanner);
  return VEK_SUCCESS;
}

VekStatus _VekSdkDebugPrintCloseFile(void) {
  if (Global_SdkDebugFilePointer != nullptr) {
    WriteToFile(Global_SdkDebugFilePointer, kClosingBanner);
    fclose(Global_SdkDebugFilePointer);
    Global_SdkDebugFilePointer = nullptr;
  }
  return VEK_SUCCESS;
}

void _VekEnableSdkDebugPrint(uint32_t mask) {
  Global_SdkDebugPrintMask = mask;
  if ((mask & VEK_DEBUG_OS_SERVICES) != 0) _VekEnableDebugPrint(0);
  Global_SdkDebugPrintEnabled = 1;
  _VekDebugPrintEnvInfo();
}

void VekSendDebuggerMessagesToSyslog(uint8_t on) {
  Global_DebugPrintToSyslog = on;
  if (on != 0) _VekDebugPrintEnvInfo();
}

bool _VekCheckSystemVariableForDebugMask(uint32_t* mask) {
  char value[101];
  if (VekGetEnvironmentVariable(VEK_DEBUG_MASK_VARIABLE, value, sizeof(value)) == nullptr) {
    return false;
  }
  uint32_t parsed = 0;
  bool wellFormed = strlen(value) == 10 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  if (wellFormed) {
    for (int i = 0; i < 8; ++i) {
      parsed |= (uint32_t)HexNibble(value[2 + i]) << (4 * (7 - i));
    }
  }
  if (!wellFormed || parsed == 0) {
    _VekDebugPrintToDebugger(kBadMaskMessage);
    return false;
  }
  if (mask != nullptr) *mask = parsed;
  return true;
}

bool _VekCheckSystemVariableForSysLog(void) {
  const char* value = VekGetEnvironmentVariable(VEK_DEBUG_SYSLOG_VARIABLE, nullptr, 0);
  return value != nullptr && (strcmp(value, "TRUE") == 0 || strcmp(value, "true") == 0);
}

void _VekDebugPrintToDebugger(const char* text) {
  if (text == nullptr) return;
  if (Global_DebugPrintToSyslog == 1) {
    char line[VEK_DEBUG_LINE_BUFFER];
    snprintf(line, sizeof(line), "%s", text);
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    Os().openlog("<TULL>", LOG_NDELAY, LOG_USER);
    Os().syslog(LOG_ERR, line);
    Os().closelog();
    return;
  }
  AppendToLibraryLog(text);
}

void _VekEnableDebugPrint(uint32_t ignored) {
  (void)ignored;
  // Stamps the library log file directly rather than through a shell
  // redirection, which would follow a link planted at the path.
  if (Global_FileDebugPrintEnabled == 0) AppendToLibraryLog("--- Enabled Debug Print ---\n");
}

void _VekInitializeDebugPrintFromEnvironment(void) {
  // What the environment switched on belongs to one start-up. A start-up
  // that failed is not followed by a shut-down, so its SDK log file, SDK
  // mask and syslog sink are put back here before the environment is read
  // again; a sink the program chose itself stays.
  (void)_VekSdkDebugPrintCloseFile();  // always 0
  Global_SdkDebugPrintMask = 0;
  Global_SdkDebugPrintEnabled = 0;
  if (gSyslogFromEnvironment != 0) Global_DebugPrintToSyslog = 0;
  gSyslogFromEnvironment = 0;

  uint32_t mask = 0;
  if (!_VekCheckSystemVariableForDebugMask(&mask)) return;
  // The reports the next steps trigger are held back until start-up ends.
  Global_PrintEnvironmentalInfo = 0;
  if (_VekCheckSystemVariableForSysLog()) {
    Global_SdkDebugPrintMask = mask;
    gSyslogFromEnvironment = Global_DebugPrintToSyslog == 0 ? 1 : 0;
    VekSendDebuggerMessagesToSyslog(1);
  } else {
    // A log file that cannot be opened leaves the lines to the other sinks.
    (void)_VekSdkDebugPrintOpenFile();
    _VekEnableSdkDebugPrint(mask);
  }
  VekMaskedDebugPrint(VEK_DEBUG_OS, "Debug print enabled by system variable\n");
}

void _VekResetDebugPrint(void) {
  (void)VekDebugPrintCloseFile();      // always 0
  (void)_VekSdkDebugPrintCloseFile();  // always 0
  if (gLibraryLogFile != nullptr) {
    fclose(gLibraryLogFile);
    gLibraryLogFile = nullptr;
  }
  Global_DebugPrintMask = 0;
  memset(Global_DebugMaskStack, 0, sizeof(Global_DebugMaskStack));
  Global_DebugMaskStackIndex = 0;
  Global_SdkDebugPrintMask = 0;
  Global_SdkDebugPrintEnabled = 0;
  Global_FileDebugPrintEnabled = 0;
  Global_DebugPrintToSyslog = 0;
  gSyslogFromEnvironment = 0;
  Global_PrintEnvironmentalInfo = 1;
  gFirstPrintTimeStamp = 0;
}

void _VekDebugPrintEnvInfo(void) {
  bool maskValid = _VekCheckSystemVariableForDebugMask(nullptr);
  if (Global_PrintEnvironmentalInfo == 0) return;

  // The facts are gathered whether or not a mask lets the report print.
  uint32_t osType = 0;
  bool osCorrect = VekIsTargetOperatingSystem(&osType);
  bool installed = VekIsTullDriverInstalled();
  bool loaded = VekIsTullDriverLoaded();
  bool connected = VekIsTullDriverConnected();
  bool versionCorrect = _VekIsTullDriverVersionCorrect();
  char driverVersion[VEK_TULL_VERSION_SIZE] = {};
  VekStatus driverVersionStatus = VEK_TULL_DRIVER_NOT_LOADED;
  if (loaded) driverVersionStatus = VekGetDriverVersion(driverVersion);

  static const uint32_t kDriverIds[3] = {VEK_BASE_DRIVER_QUARN, VEK_BASE_DRIVER_TERVO,
                                         VEK_BASE_DRIVER_HOLM};
  static const uint32_t kLegacyIds[3] = {6, 5, 4};
  char versions[3][32] = {};
  VekStatus versionStatus[3];
  char legacy[3][32] = {};
  VekStatus legacyStatus[3] = {VEK_BASE_DRIVER_NOT_FOUND, VEK_BASE_DRIVER_NOT_FOUND,
                               VEK_BASE_DRIVER_NOT_FOUND};
  bool anyLegacy = false;
  for (int i = 0; i < 3; ++i) {
    versionStatus[i] = VekGetBaseDriverVersionById(kDriverIds[i], versions[i], sizeof(versions[i]));
  }
  if (maskValid) {
    for (int i = 0; i < 3; ++i) {
      legacyStatus[i] = VekGetBaseDriverVersionById(kLegacyIds[i], legacy[i], sizeof(legacy[i]));
      if (legacyStatus[i] == VEK_SUCCESS) anyLegacy = true;
    }
  }

  const uint32_t all = VEK_DEBUG_ENVIRONMENT;
  VekMaskedDebugPrint(all, "=========== ENVIRONMENTAL INFO ===========\n");
  VekMaskedDebugPrint(all, "     SDK mask            : 0x%08X                  \n",
                      Global_SdkDebugPrintMask);
  VekMaskedDebugPrint(all, "     DBG mask            : 0x%08X                  \n",
                      Global_DebugPrintMask);
  VekMaskedDebugPrint(all, "     OS Type             : %s (%s)                 \n",
                      _VekGetOsTypeName(osType), osCorrect ? "CORRECT" : "INCORRECT");
  VekMaskedDebugPrint(all, "     TULL Driver           : %s, %s, %s              \n",
                      installed ? "INSTALLED" : "NOT INSTALLED", loaded ? "LOADED" : "NOT LOADED",
                      connected ? "CONNECTED" : "NOT CONNECTED");
  VekMaskedDebugPrint(all, "     Expected TULL driver version  : %d.%d.x.x       \n",
                      VEK_TULL_REQUIRED_MAJOR, VEK_TULL_REQUIRED_MINOR);
  if (loaded) {
    VekMaskedDebugPrint(
        all, "     TULL driver version : %s (%s)                   \n",
        driverVersionStatus == VEK_SUCCESS ? driverVersion : _VekStatusText(driverVersionStatus),
        versionCorrect ? "CORRECT" : "INCORRECT");
  }
  static const char* const kVersionLines[3] = {
      "     QUARN  Version       : %s                      \n",
      "     TERVO Version       : %s                      \n",
      "     HOLM   Version       : %s                      \n"};
  static const char* const kLegacyLines[3] = {
      "     QUARN  Legacy Version: %s                      \n",
      "     TERVO Legacy Version: %s                      \n",
      "     HOLM   Legacy Version: %s                      \n"};
  for (int i = 0; i < 3; ++i) {
    VekMaskedDebugPrint(
        all, kVersionLines[i],
        versionStatus[i] == VEK_SUCCESS ? versions[i] : _VekStatusText(versionStatus[i]));
  }
  if (anyLegacy) {
    for (int i = 0; i < 3; ++i) {
      VekMaskedDebugPrint(
          all, kLegacyLines[i],
          legacyStatus[i] == VEK_SUCCESS ? legacy[i] : _VekStatusText(legacyStatus[i]));
    }
  } else if (maskValid) {
    VekMaskedDebugPrint(all, "     Legacy drivers not available\n");
  }
}

const char* _VekGetOsTypeName(uint32_t type) {
  static const char* const kNames[28] = {
      "Unknown",         "DOS            ", "EFI32          ", "EFI64          ", "LINUX32        ",
      "WIN3XX         ", "WIN9X          ", "OS2            ", "WINNT4         ", "WIN2K          ",
      "WINXP32        ", "WINXP64        ", "WINXP64E       ", "LINUX64        ", "FREEBSD32      ",
      "FREEBSD64e     ", "LINUX64E       ", "ESXI32         ", "ESXI64E        ", "NWS            ",
      "EFI64E         ", "LINUXPPC       ", "LINUXPPC64     ", "COUNT          ", "SOLARIS_X86    ",
      "SOLARIS_64E    ", "SOLARIS_SPARC32", "SOLARIS_SPARC64"};
  return type < 28 ? kNames[type] : "Unknown";
}

uint32_t _VekBitSwap(uint32_t value, uint32_t count) {
  if (count > 32) count = 32;
  uint32_t result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if ((value >> i) & 1u) result |= 1u << (count - 1 - i);
  }
  return result;
}

const char* VekGetCopyrightYear(void) {
  // __DATE__ is "Mmm dd yyyy": the year is the build's.
  static const char kBuildDate[] = __DATE__;
  memcpy(Global_Year, kBuildDate + 7, 4);
  Global_Year[4] = '\0';
  return Global_Year;
}

VekStatus VekDebugPrintSupport(uint32_t* support) {
  if (support != nullptr) *support = 0x1B;
  return VEK_SUCCESS;
}
