#include "updatetool/travlen_commands.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/tavik_transport.h"
#include "framework/json_output.h"
#include "framework/message_catalogue.h"
#include "framework/os_helpers.h"
#include "framework/output.h"
#include "framework/string_helpers.h"
#include "updatetool/fwu_client.h"
#include "updatetool/fwu_image.h"
#include "updatetool/fwu_queries.h"
#include "updatetool/fwu_restore_point.h"
#include "updatetool/travlen_json.h"
#include "updatetool/travlen_params.h"

namespace travlen {

namespace {

// Common texts.
constexpr u32 kTextPerformingReset = 87;
constexpr u32 kTextContinueUpdate = 101;
constexpr u32 kTextConfirmDowngrade = 102;
constexpr u32 kTextRebootReason = 103;
constexpr u32 kTextCheckingParameters = 326;
constexpr u32 kTextVendorId = 327;
constexpr u32 kTextFwVersion = 329;
constexpr u32 kTextWlanUpToDate = 395;
constexpr u32 kTextVersionNumbers = 525;
constexpr u32 kTextPartitionVersion = 526;
constexpr u32 kTextSendProgress = 527;
constexpr u32 kTextSendComplete = 528;
constexpr u32 kTextResetType = 529;
constexpr u32 kTextFwErrorCode = 530;
constexpr u32 kTextUpdateEnabled = 531;
constexpr u32 kTextImageInfo = 532;
constexpr u32 kTextRestorePointDone = 535;
constexpr u32 kTextUpdateDone = 536;
constexpr u32 kTextUpdateDoneReboot = 537;
constexpr u32 kTextDoNotInterrupt = 654;
constexpr u32 kTextProgressFinished = 655;
constexpr u32 kTextProgress = 656;

// Warnings.
constexpr u32 kWarnBatteryPower = 0;
constexpr u32 kWarnUnknownPower = 1;
constexpr u32 kWarnDoNotPowerOff = 3;
constexpr u32 kWarnDowngrade = 41;

// The partitions an id on the command line may name.
const char kUpdatablePartitions[][5] = {
    "RBEP", "WCOD", "SAMF", "LOCL", "PMCP", "NFTP", "IOMP", "IUNP", "ZUNP",
    "DPHY", "NPHY", "PPHY", "YEXC", "ISIC", "VRKC", "OEMP", "ISIF", "FTPR",
};

struct Version {
  u16 major = 0;
  u16 minor = 0;
  u16 hotfix = 0;
  u16 build = 0;
};

int CompareVersions(const Version& a, const Version& b) {
  const u16 left[4] = {a.major, a.minor, a.hotfix, a.build};
  const u16 right[4] = {b.major, b.minor, b.hotfix, b.build};
  return FwuCompareVersions(left, right);
}

ToolErrorCode FlashVersion(u32 partitionId, Version* v) {
  return FwuPartitionVersionFromFlash(partitionId, &v->major, &v->minor, &v->hotfix, &v->build);
}

ToolErrorCode FileVersion(const char* path, u32 partitionId, Version* v) {
  return FwuPartitionVersionFromFile(path, partitionId, &v->major, &v->minor, &v->hotfix,
                                     &v->build);
}

ToolErrorCode ImageVersion(const u8* image, u32 size, u32 partitionId, Version* v) {
  return FwuPartitionVersionFromBuffer(image, size, partitionId, &v->major, &v->minor, &v->hotfix,
                                       &v->build);
}

// Asks to go on; anything but Yes is the user's cancel.
ToolErrorCode Confirm(u32 question) {
  i32 answer = 0;
  u32 status = PromptUser(GetCommonString(question), &answer, gNoPrompt);
  if (status != 0) return status;
  return answer == 1 ? 0 : kErrUserCancelled;
}

// A partition's version in the JSON lines; with a line format (of the
// four numbers) also the result's text.
void JsonVersion(const char* partition, const char* file, const Version& v,
                 const char* lineFormat) {
  if (!JsonOn()) return;
  const u16 numbers[4] = {v.major, v.minor, v.hotfix, v.build};
  JsonPartitionVersion(partition, file, numbers);
  if (lineFormat == nullptr) return;
  char line[64];
  snprintf(line, sizeof(line), lineFormat, static_cast<u32>(v.major), static_cast<u32>(v.minor),
           static_cast<u32>(v.hotfix), static_cast<u32>(v.build));
  JsonResultText(line);
}

char Spinner(u32 poll) {
  static const char kSpinner[4] = {'|', '/', '-', '\\'};
  return kSpinner[poll & 3];
}

}  // namespace

ToolErrorCode ValidatePartitionId(char* text, u32* id) {
  if (text == nullptr || id == nullptr) return kToolInternalError;
  if (strlen(text) != 4) return kErrInvalidPartitionId;
  (void)StrChangeCase(text, 1);  // four characters: nothing to refuse
  u32 candidate = 0;
  memcpy(&candidate, text, 4);
  for (const char* name : kUpdatablePartitions) {
    if (memcmp(name, text, 4) == 0) {
      *id = candidate;
      return 0;
    }
  }
  return kErrInvalidPartitionId;
}

void DisplaySendProgress(u32 bytesSent, u32 totalBytes) {
  if (totalBytes == 0) return;
  // In 64 bits: bytes times 100 overflows 32 bits from 43 MB on.
  u64 percent = static_cast<u64>(bytesSent) * 100 / totalBytes;
  if (percent == 100) {
    NormalMessage(kTextSendComplete);
  } else {
    NormalMessage(kTextSendProgress, static_cast<u32>(percent));
  }
  JsonProgress("sending", static_cast<u32>(percent));
}

ToolErrorCode RunProgressLoop() {
  NormalMessage(kTextDoNotInterrupt);
  u32 poll = 0;
  u32 lastPercentage = 0;
  u64 elapsedMs = 0;
  u32 lastStatus = 0;
  u32 resetType = 0;
  for (;;) {
    ++poll;
    u32 inProgress = 0;
    u32 percentage = 0;
    u32 status = FwuCheckUpdateProgress(&inProgress, &percentage, &lastStatus, &resetType);
    if (status != 0) {
      NormalTextOutput(kMessageNormal, "\n");
      VerboseMessage(kTextFwErrorCode, lastStatus);
      return status;
    }
    if (inProgress == 0) break;

    NormalMessage(kTextProgress, percentage, Spinner(poll));
    JsonProgress("updating", percentage);
    SleepInMilliseconds(kProgressPollMs);
    if (elapsedMs < kProgressStallMs) {
      elapsedMs += kProgressPollMs;
      continue;
    }
    if (percentage == lastPercentage) {
      // The END reply will not be read any more: give the connection back.
      (void)TavikUninitialize(&gFwuClient);
      NormalTextOutput(kMessageNormal, "\n");
      VerboseMessage(kTextFwErrorCode, lastStatus);
      return kErrUpdateTimedOut;
    }
    lastPercentage = percentage;
    elapsedMs = 0;
  }

  NormalMessage(kTextProgressFinished, Spinner(poll));
  JsonProgress("updating", 100);
  NormalTextOutput(kMessageNormal, "\n");
  VerboseMessage(kTextFwErrorCode, lastStatus);

  if (_forceReset != 0) {
    VerboseMessage(kTextPerformingReset);
    JsonRestart(GetCommonString(kTextRebootReason));
    // The logs are complete and closed before the file systems are flushed
    // for the restart.
    ExitHandler();
    u32 result = RestartSystem(GetCommonString(kTextRebootReason));
    // The restart call answers -1 when it is refused; report that as a
    // tool error rather than as error -1.
    return result == 0 ? 0 : kToolInternalError;
  }

  VerboseMessage(kTextResetType, resetType);
  const u32 done = resetType == 0 || resetType == 2 ? kTextUpdateDone : kTextUpdateDoneReboot;
  SuccessMessage(done);
  JsonResultText(GetCommonString(done));
  return 0;
}

namespace {

// The checks and questions of a full update on the image read, then the
// sending of it.
ToolErrorCode CheckAndSendFullImage(const u8* image, u32 size, const Version& running) {
  Version version;
  u32 status = ImageVersion(image, size, kFwuIdFtpr, &version);
  if (status != 0) return status;

  const int order = CompareVersions(version, running);
  VerboseMessage(kTextImageInfo, version.major, version.minor, version.hotfix, version.build);
  if (order == 0 && _allowsv == 0) return kErrSameVersion;

  // The warnings of an update are notices: they do not turn a successful
  // update's exit value into the warning value.
  u32 source = kPowerSourceUnknown;
  status = FwuPowerSource(&source);
  if (status != 0) return status;
  if (source != kPowerSourceAc) {
    WarningNotifyMessage(source == kPowerSourceBattery ? kWarnBatteryPower : kWarnUnknownPower);
    status = Confirm(kTextContinueUpdate);
    if (status != 0) return status;
  }

  WarningNotifyMessage(kWarnDoNotPowerOff);
  if (order < 0) {
    WarningNotifyMessage(kWarnDowngrade);
    status = Confirm(kTextConfirmDowngrade);
    if (status != 0) return status;
  }

  return FwuFullUpdateFromBuffer(image, size, gOemId, DisplaySendProgress);
}

}  // namespace

ToolErrorCode RunFullUpdate() {
  u16 enabled = 0;
  u32 status = FwuEnabledState(&enabled);
  if (status != 0) return status;
  if (enabled == 0) return kErrUpdateDisabled;
  if (enabled == 1) VerboseMessage(kTextUpdateEnabled);

  NormalMessage(kTextCheckingParameters);
  if (gUpdateFileName == nullptr) return kToolInternalError;

  Version running;
  status = FlashVersion(kFwuIdFtpr, &running);
  if (status != 0) return status;
  // The file is read once, where its version is needed: the bytes checked
  // here are the bytes sent after the questions, whatever becomes of the
  // file while they wait.
  u8* image = nullptr;
  u32 size = 0;
  status = FwuReadImageFile(gUpdateFileName, &image, &size);
  if (status != 0) return status;
  status = CheckAndSendFullImage(image, size, running);
  ZelFreeMemory(image);
  if (status != 0) return status;
  return RunProgressLoop();
}

ToolErrorCode RunPartialUpdate() {
  u32 id = 0;
  u32 status = ValidatePartitionId(gPartitionIdText, &id);
  if (status != 0) return status;

  if (id == kFwuIdWcod && _allowsv == 0) {
    u32 inFlash = 0;
    u32 expected = 0;
    status = FwuPartitionInstances(kFwuIdWcod, &inFlash, &expected);
    if (status != 0) return status;
    if (inFlash == expected) {
      NormalMessage(kTextWlanUpToDate);
      JsonResultText(GetCommonString(kTextWlanUpToDate));
      return 0;
    }
  }

  WarningNotifyMessage(kWarnDoNotPowerOff);
  status = FwuPartialUpdateFromFile(gUpdateFileName, id, DisplaySendProgress);
  if (status != 0) return status;
  return RunProgressLoop();
}

ToolErrorCode RunInstanceUpdate() {
  if (NumIsValid(_instId, 1) != 1) return kErrInvalidHexValue;
  u32 id = 0;
  u32 status = ValidatePartitionId(gPartitionIdText, &id);
  if (status != 0) return status;

  errno = 0;
  char* end = nullptr;
  unsigned long long instance = strtoull(_instId, &end, 16);
  // The validity test lets blanks through anywhere: the id is one number,
  // blanks around it aside. No digits at all would be instance 0 (any
  // instance), and "1 2" would quietly be 1.
  const char* rest = end;
  while (*rest == ' ') ++rest;
  if (end == _instId || *rest != '\0') return kErrInvalidHexValue;
  // An instance id is 32 bits wide; more digits are not an id.
  if (errno == ERANGE || instance > 0xFFFFFFFFull) return kErrInvalidHexValue;

  status = FwuPartialUpdateWithInstanceIdFromFile(gUpdateFileName, id, static_cast<u32>(instance),
                                                  DisplaySendProgress);
  if (status != 0) return status;
  return RunProgressLoop();
}

ToolErrorCode RunSaveRestorePoint() {
  u32 status = FwuSaveRestorePointToFile(gUpdateFileName);
  if (status != 0) {
    ErrorMessage(status);
    return kErrRestorePoint;
  }
  SuccessMessage(kTextRestorePointDone);
  JsonResultText(GetCommonString(kTextRestorePointDone));
  return 0;
}

ToolErrorCode RunShowFwVersion() {
  Version v;
  u32 status = gUpdateFileName != nullptr ? FileVersion(gUpdateFileName, kFwuIdFtpr, &v)
                                          : FlashVersion(kFwuIdFtpr, &v);
  if (status != 0) {
    ErrorMessage(status);
    return kErrShowFwVersion;
  }
  NormalMessage(kTextFwVersion, static_cast<u32>(v.major), static_cast<u32>(v.minor),
                static_cast<u32>(v.hotfix), static_cast<u32>(v.build));
  JsonVersion("FTPR", gUpdateFileName, v, GetCommonString(kTextFwVersion));
  return 0;
}

ToolErrorCode RunShowPartitionVersion() {
  u32 id = 0;
  u32 status = ValidatePartitionId(gPartitionIdText, &id);
  if (status != 0) return status;
  Version v;
  status = gUpdateFileName != nullptr ? FileVersion(gUpdateFileName, id, &v) : FlashVersion(id, &v);
  if (status != 0) {
    ErrorMessage(status);
    return kErrShowPartVersion;
  }
  NormalMessage(kTextPartitionVersion, gPartitionIdText);
  NormalMessage(kTextVersionNumbers, static_cast<i32>(v.major), static_cast<i32>(v.minor),
                static_cast<i32>(v.hotfix), static_cast<i32>(v.build));
  NormalTextOutput(kMessageNormal, "\n");
  if (JsonOn()) {
    char line[64];
    snprintf(line, sizeof(line), "%s Version: %u.%u.%u.%u", gPartitionIdText,
             static_cast<unsigned>(v.major), static_cast<unsigned>(v.minor),
             static_cast<unsigned>(v.hotfix), static_cast<unsigned>(v.build));
    JsonVersion(gPartitionIdText, gUpdateFileName, v, nullptr);
    JsonResultText(line);
  }
  return 0;
}

ToolErrorCode RunShowPartitionVendor() {
  u32 id = 0;
  u32 status = ValidatePartitionId(gPartitionIdText, &id);
  if (status != 0) return status;
  u32 vendor = 0;
  status = FwuPartitionVendorIdFromFlash(id, &vendor);
  if (status != 0) {
    ErrorMessage(status);
    return kErrShowPartVendor;
  }
  NormalMessage(kTextVendorId, gPartitionIdText, vendor);
  if (JsonOn()) {
    char value[16];
    char line[64];
    snprintf(value, sizeof(value), "0x%x", vendor);
    snprintf(line, sizeof(line), GetCommonString(kTextVendorId), gPartitionIdText, vendor);
    JsonVendorId(gPartitionIdText, value, vendor);
    JsonResultText(line);
  }
  return 0;
}

}  // namespace travlen
