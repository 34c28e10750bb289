#include "engine/fw_status.h"

#include <fcntl.h>
#include <string.h>

#include "engine/chipset.h"
#include "engine/engine_queries.h"
#include "engine/smbios.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "framework/string_helpers.h"
#include "os/os_calls.h"

const u32 gFwStatusRegisterOffsets[kFwStatusRegisterCount] = {0x40, 0x48, 0x60, 0x64, 0x68, 0x6C};

namespace {

// The engine's host interface, 0000:00:16.0.
constexpr u32 kHostIfDomain = 0;
constexpr u32 kHostIfBus = 0;
constexpr u32 kHostIfDevice = 0x16;
constexpr u32 kHostIfFunction = 0;
constexpr u32 kConfigPathSize = 256;

// Common texts.
constexpr u32 kTextLabelValue = 24;           // "    %-41s%s\n"
constexpr u32 kTextLabelValueNumber = 25;     // "    %-41s%s (%lu)\n"
constexpr u32 kTextRegister = 38;             // "FW Status Register%d: 0x%08lX\n"
constexpr u32 kTextOrakState = 39;            // "Current ORAK State ( 0x%X ) : %s\n"
constexpr u32 kTextUnknown = 40;              // "Unknown"
constexpr u32 kTextUnknownFailure = 555;      // "Unknown Failure"
constexpr u32 kTextPhaseStatusUnknown = 548;  // "UNKNOWN"

constexpr u32 kLineSize = 256;

// Register 1 fields.
u32 CurrentState(u32 r1) { return r1 & 0xF; }
u32 ModeOfOperation(u32 r1) { return (r1 >> 16) & 0xF; }
// Register 2 fields.
u32 Phase(u32 r2) { return (r2 >> 28) & 0xF; }
u32 PhaseStatus(u32 r2) { return (r2 >> 16) & 0xFF; }

constexpr u32 kStateRecovery = 2;
constexpr u32 kPhaseBringUp = 3;
constexpr u32 kBringUpTempDisable = 0x28;

// A field's value and the common text naming it; kNoName leaves the value
// unnamed ("Unknown" or similar), with or without its number.
constexpr u32 kNoName = 0;
struct FieldNames {
  const u32* names;  // common text per value, kNoName where unnamed
  u32 count;
  u32 unnamedText;     // text for unnamed values
  bool unnamedNumber;  // show the number of an unnamed value
};

const u32 kCurrentStateNames[16] = {571, 572, 573, 574, 120, 575, 576, 577,
                                    578, 579, 580, 581, 582, 583, 0,   0};
const u32 kOperationalStateNames[8] = {587, 588, 589, 0, 590, 591, 592, 593};
const u32 kErrorCodeNames[16] = {601, 555, 120, 603, 602, 604};
const u32 kModeNames[16] = {575, 606, 607, 608, 609, 610};
const u32 kPhaseNames[16] = {560, 563, 562, 561, 564, 565, 566, 567, 568};
const u32 kStorageStatusNames[8] = {550, 551, 552, 553, 554, 555, 555, 555};

const FieldNames kCurrentState = {kCurrentStateNames, 16, kTextUnknown, true};
const FieldNames kOperationalState = {kOperationalStateNames, 8, kTextUnknown, true};
const FieldNames kErrorCode = {kErrorCodeNames, 16, kTextUnknownFailure, true};
const FieldNames kMode = {kModeNames, 16, kTextUnknown, false};
const FieldNames kPhase = {kPhaseNames, 16, kTextUnknown, true};
const FieldNames kStorageStatus = {kStorageStatusNames, 8, kTextUnknownFailure, false};

// Names of the engine's state phases as GetOrakState prints them.
const u32 kOrakStateNames[9] = {43, 46, 45, 44, 47, 48, 49, 50, 51};

// Status codes of the bring-up phase (register 2 bits 16-23 while the phase
// is 3); the gaps have no name.
// clang-format off
const char* const kBringUpStatusNames[152] = {
    "BEGIN", "DISABLE_HOST_WAKE_EVENT", "ENABLE_CLOCK_GATING", "PM_ORAK_HANDSHAKING",
    "FLOW_DETERMINATION", "PMC_PATCHING", "GET_FLASH_VSCC", "SET_FLASH_VSCC", "VSCC_FAILURE",
    "EFFS_INITIALIZATION", "CHECK_ORAK_STRAP_DISABLED", "TIMEOUT_WAITING_T34",
    "CHECK_STRAP_DISABLED", "CHECK_BUP_OVERRIDE_STRAP", "CHECK_ORAK_POLICY_DISABLED",
    "PKTPM_INITIALIZATION", "BLOB_INITIALIZATION", "CM3", "CM0", "FLOW_ERROR",
    "CM3_CLOCK_SWITCH", "CM3_CLOCK_SWITCH_ERROR", "CM3_FLASH_PAGING", "CM3_ICV_RECOVERY",
    "CM3_LOAD_KERNEL", "CM0_HOST_PREP", "CM0_SKIP_HOST_PREP", "CM0_ICC_PROG", "CM0_T34_ERROR",
    "CM0_FLEX_SKU", "CM0_TPM_START", "CM0_DID_WAIT", "CM0_DID_ERROR", "CM0_DID_NOMEM",
    "CM0_UMA_ENABLE", "CM0_UMA_ENABLE_ERROR", "CM0_DID_ACK", "CM0_DID_ACK_ERROR",
    "CM0_CLOCK_SWITCH", "CM0_CLOCK_SWITCH_ERROR", "CM0_TEMP_DISABLE", "CM0_TEMP_DISABLE_ERROR",
    "CM0_TEMP_DISABLE_UMA_ENABLE", "CM0_IPK_CHECK", "CM0_IPK_RECREATION",
    "CM0_IPK_RECREATION_ERROR", "CM0_UMA_VALIDATION", "CM0_UMA_VALIDATION_ERROR",
    "CM0_UMA_VALIDATION_IPK", "CM0_PKVENOM_START", "CM0_LOAD_KERNEL", "CM0_FTPM_INIT",
    "CM0_FTPM_ABORT", "HALT_UPON_FIPS_BUP_ERR", "HALT_UPON_FIPS_CRYPTO_DRV_ERR",
    "HALT_UPON_FIPS_TLS_ERR", "HALT_UPON_FIPS_DT_ERR", "HALT_UPON_FIPS_UNKNOWN_ERR",
    "CM0_MEMORY_ACCESS_RANGE_ERR", "ORAK_RESET_LIMIT_ERR", "ORAK_RESET_ENTER_RECOVERY",
    "HALT_UPON_UNKNOWN_ERROR", "VALIDATE_NFT", "READ_FIXED_DATA", "READ_ICC_DATA", "ZERO_UMA",
    "HALT_UPON_SKU_ERROR", "DERIVE_CHIPSET_KEY_ERROR", "HOST_ERROR",
    /* 69 */ nullptr,
    "FTP_LOAD_ERROR", "MFG_CMRST", "MPR_VIOLATION_CMRST", "ICC_START_POLL_BEGIN",
    "ICC_START_POLL_END", "HOBIT_SET", "POLL_CPURST_DEASSERT_BEGIN",
    /* 77 */ nullptr, nullptr, nullptr,
    /* 80 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 90 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 100 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 110 */ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 120 */ nullptr, nullptr, nullptr,
    "VRK ID MISMATCH", "GRST_AT_REQUEST", "AT_TIMER_EXPIRE", "CLINK_FATAL_ERROR_CMRST",
    "SECURE_BOOT_FAILURE", "EXCEPTION_RST_PBO", "SECURE_BOOT_SM_FAILURE",
    "SECURE_BOOT_EN_VRK_PLUGGED_IN", "ORAKBX_INVOCATION_REQUESTED", "CM0_SOLK_HANDLER_START",
    "CM0_SOLK_HANDLER_STOP", "CM0_MBP_WRITE_SUCCESS", "CM0_MBP_WRITE_ERROR",
    "HOST_BOOT_PREP_FAIL", "TAVIK_LINK_RESET_START", "TAVIK_LINK_RESET_DONE",
    "UNSUPPORTED_PROD_VRK", "UNSUPPORTED_SERVER_VRK", "BRUMO_CPU_AND_NON_SERVER_WS_VRK",
    "LP_AND_H_VRK_MISMATCH", "NON_PV_FW_ON_REVENUE_HW_FAIL", "DT_H_CPU_AND_MB_VRK",
    "MBL_H_CPU_AND_DT_VRK", "PLATRST_DEASSERTION_FAILURE",
    /* 147 */ nullptr,
    "INVALID_VRK_CPU_COMBINATION", "POLL_CPU_BOOT_CONFIG_BEGIN", "START_CPU_BOOT_CONFIG_FAIL",
    "START_CPU_BOOT_CONFIG_DONE",
};
// clang-format on

// The storage kind whose replay-protected storage is called RPMC.
constexpr u32 kStorageSpi = 2;

ToolErrorCode CheckedRegisterNumber(u8 reg) {
  return reg >= 1 && reg <= kFwStatusRegisterCount ? 0 : 3;
}

// Reads the set and checks register 1, as every state question does.
ToolErrorCode ReadCheckedSet(u32 registers[kFwStatusRegisterCount]) {
  memset(registers, 0, sizeof(u32) * kFwStatusRegisterCount);
  return ReadFwStatusRegisterSet(registers);
}

// One line of the report into a buffer of `size` bytes: "label value", or
// "label name (number)" for an unnamed value that shows its number.
ToolErrorCode ComposeLineInto(char* out, u64 size, u32 label, u32 value, const FieldNames& field) {
  u32 name = value < field.count ? field.names[value] : kNoName;
  if (name != kNoName) {
    return ComposeStr(out, size, size - 1, GetCommonString(kTextLabelValue), GetCommonString(label),
                      GetCommonString(name));
  }
  if (field.unnamedNumber) {
    return ComposeStr(out, size, size - 1, GetCommonString(kTextLabelValueNumber),
                      GetCommonString(label), GetCommonString(field.unnamedText),
                      static_cast<unsigned long>(value));
  }
  return ComposeStr(out, size, size - 1, GetCommonString(kTextLabelValue), GetCommonString(label),
                    GetCommonString(field.unnamedText));
}

ToolErrorCode ComposeLine(char* line, u32 label, u32 value, const FieldNames& field) {
  return ComposeLineInto(line, kLineSize, label, value, field);
}

// A line for a one-bit field: text when set, text when clear.
ToolErrorCode ComposeBitLine(char* line, u32 label, bool set, u32 setText, u32 clearText) {
  return ComposeStr(line, kLineSize, kLineSize - 1, GetCommonString(kTextLabelValue),
                    GetCommonString(label), GetCommonString(set ? setText : clearText));
}

ToolErrorCode ComposeTextLine(char* line, u32 label, const char* text) {
  return ComposeStr(line, kLineSize, kLineSize - 1, GetCommonString(kTextLabelValue),
                    GetCommonString(label), text);
}

}  // namespace

namespace {

// The engine function's configuration space, opened for reading; -1 when
// it does not open.
int OpenHostIfConfig() {
  char path[kConfigPathSize];
  if (ComposeStr(path, sizeof(path), sizeof(path) - 1, "%s/%04x:%02x:%02x.%1u/config",
                 "/sys/bus/pci/devices", kHostIfDomain, kHostIfBus, kHostIfDevice,
                 kHostIfFunction) != 0) {
    return -1;
  }
  return Os().open(path, O_RDONLY | O_CLOEXEC, 0);
}

// One register through an open configuration space.
ToolErrorCode ReadRegisterFrom(int fd, u8 reg, u32* value) {
  u8 bytes[4] = {};
  size_t done = 0;
  off_t offset = static_cast<off_t>(gFwStatusRegisterOffsets[reg - 1]);
  while (done < sizeof(bytes)) {
    ssize_t got =
        Os().pread(fd, bytes + done, sizeof(bytes) - done, offset + static_cast<off_t>(done));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  if (done < sizeof(bytes)) return kToolInternalError;
  memcpy(value, bytes, sizeof(bytes));
  return 0;
}

}  // namespace

ToolErrorCode ReadFwStatusRegValue(u8 reg, u32* value) {
  if (value == nullptr || CheckedRegisterNumber(reg) != 0) return kToolInternalError;
  int fd = OpenHostIfConfig();
  if (fd < 0) return kToolInternalError;
  ToolErrorCode status = ReadRegisterFrom(fd, reg, value);
  Os().close(fd);
  return status;
}

ToolErrorCode GetFwStatusReg(u8 reg, u32* value) { return ReadFwStatusRegValue(reg, value); }

ToolErrorCode ReadFwStatusRegisterSet(u32 registers[kFwStatusRegisterCount]) {
  if (registers == nullptr) return kToolInternalError;
  // One open serves the whole set.
  int fd = OpenHostIfConfig();
  u32 status = fd < 0 ? kToolInternalError : ReadRegisterFrom(fd, 1, &registers[0]);
  if (status == 0 && !FwStatusRegisterInvalid(registers[0])) {
    for (u8 reg = 2; reg <= kFwStatusRegisterCount && status == 0; ++reg) {
      status = ReadRegisterFrom(fd, reg, &registers[reg - 1]);
    }
    Os().close(fd);
    if (status != 0) return status;
  } else {
    if (fd >= 0) Os().close(fd);
    // The engine's function is gone or not answering: take the copy the
    // BIOS made at boot.
    status = GetFwStsFromSmBios(registers, kFwStatusRegisterCount);
    if (status != 0) return status;
  }
  return FwStatusRegisterInvalid(registers[0]) ? kErrFwStatusRead : 0;
}

ToolErrorCode ReadFwStatus(u32* r1, u32* r2, u32* r3, u32* r4, u32* r5, u32* r6, u32 print) {
  u32* out[kFwStatusRegisterCount] = {r1, r2, r3, r4, r5, r6};
  for (u32* p : out) {
    if (p == nullptr) return kToolInternalError;
  }
  for (u32* p : out) *p = 0;
  u32 registers[kFwStatusRegisterCount] = {};
  u32 status = ReadFwStatusRegisterSet(registers);
  if (status != 0 && status != kErrFwStatusRead) return kToolInternalError;
  for (u32 i = 0; i < kFwStatusRegisterCount; ++i) *out[i] = registers[i];
  if (status == 0 && print != 0) {
    for (u32 i = 0; i < kFwStatusRegisterCount; ++i) {
      NormalMessage(kTextRegister, static_cast<int>(i + 1),
                    static_cast<unsigned long>(registers[i]));
    }
  }
  return status;
}

ToolErrorCode ReadSpecificFwStatusRegValue(u8 reg, u32* value) {
  if (value == nullptr || CheckedRegisterNumber(reg) != 0) return kToolInternalError;
  u32 registers[kFwStatusRegisterCount];
  u32 status = ReadCheckedSet(registers);
  if (status != 0) return status;
  *value = registers[reg - 1];
  return 0;
}

ToolErrorCode GetOrakState(u8* state, u8* status) {
  if (state == nullptr || status == nullptr) return kToolInternalError;
  u32 registers[kFwStatusRegisterCount];
  u32 result = ReadCheckedSet(registers);
  *state = 0;
  *status = 0;
  if (result == 0) {
    *state = static_cast<u8>(Phase(registers[1]));
    *status = static_cast<u8>(PhaseStatus(registers[1]));
  }
  u32 name = *state < sizeof(kOrakStateNames) / sizeof(kOrakStateNames[0]) ? kOrakStateNames[*state]
                                                                           : kTextUnknown;
  VerboseMessage(kTextOrakState, static_cast<unsigned>(*state), GetCommonString(name));
  return result;
}

ToolErrorCode IsOrakAlive() {
  u32 registers[kFwStatusRegisterCount];
  u32 status = ReadCheckedSet(registers);
  if (status != 0) return status;
  if (CurrentState(registers[0]) == kStateRecovery) return kErrOrakRecovery;
  u32 mode = ModeOfOperation(registers[0]);
  if (mode >= 2 && mode <= 5) return kErrOrakAlreadyDisabled;
  return 0;
}

ToolErrorCode IsOpCodeNormal() {
  u32 registers[kFwStatusRegisterCount];
  u32 status = ReadCheckedSet(registers);
  if (status != 0) return status;
  if (CurrentState(registers[0]) == kStateRecovery) return kErrOrakRecovery;
  if ((ModeOfOperation(registers[0]) & 0xB) != 0) return kErrOrakDisabled;
  return 0;
}

ToolErrorCode IsPhaseInBringUp(u32 register2) {
  if (Phase(register2) == kPhaseBringUp && PhaseStatus(register2) == kBringUpTempDisable) {
    ErrorMessage(kErrBringUpState);
    return kErrBringUpState;
  }
  return 0;
}

ToolErrorCode FusesCommittedState(u32* committed) {
  if (committed == nullptr) return kToolInternalError;
  u32 registers[kFwStatusRegisterCount];
  u32 status = ReadCheckedSet(registers);
  if (status != 0) return status;
  *committed = (registers[5] >> 30) & 1;
  return 0;
}

ToolErrorCode DecodeFWStatus(u32 r1, u32 r2, u32 r3, u32 r4, u32 r6, char* text, u64* size) {
  if (text == nullptr || size == nullptr) return kToolInternalError;
  char report[kFwStatusReportSize] = {};
  char line[kLineSize] = {};
  u32 failure = 0;
  auto remember = [&failure](u32 status) {
    if (status != 0) failure = status;
    return status;
  };
  auto append = [&]() { return remember(ConcatStr(report, sizeof(report), line)); };
  auto composeAndAppend = [&](u32 status) {
    if (remember(status) != 0) return status;
    return append();
  };

  // Line 1 goes straight into the report.
  remember(ComposeLineInto(report, sizeof(report), 570, CurrentState(r1), kCurrentState));
  composeAndAppend(ComposeBitLine(line, 584, (r1 >> 4) & 1, 119, 120));
  composeAndAppend(ComposeBitLine(line, 585, (r1 >> 5) & 1, 417, 416));
  composeAndAppend(ComposeLine(line, 586, (r1 >> 6) & 7, kOperationalState));
  composeAndAppend(ComposeBitLine(line, 594, (r1 >> 9) & 1, 595, 596));
  composeAndAppend(ComposeBitLine(line, 597, (r1 >> 10) & 1, 598, 599));
  composeAndAppend(ComposeLine(line, 600, (r1 >> 12) & 0xF, kErrorCode));
  composeAndAppend(ComposeLine(line, 605, ModeOfOperation(r1), kMode));
  composeAndAppend(ComposeBitLine(line, 556, (r4 >> 2) & 1, 557, 558));

  // A failed phase or corruption line leaves out the lines after it up to
  // the phase status.
  if (composeAndAppend(ComposeLine(line, 559, Phase(r2), kPhase)) == 0 &&
      composeAndAppend(ComposeBitLine(line, 569, (r2 >> 6) & 1, 121, 122)) == 0) {
    u32 code = PhaseStatus(r2);
    const char* name = Phase(r2) == kPhaseBringUp &&
                               code < sizeof(kBringUpStatusNames) / sizeof(kBringUpStatusNames[0])
                           ? kBringUpStatusNames[code]
                           : nullptr;
    if (name == nullptr) name = GetCommonString(kTextPhaseStatusUnknown);
    composeAndAppend(ComposeTextLine(line, 547, name));
  }
  composeAndAppend(ComposeBitLine(line, 611, (r6 >> 30) & 1, 612, 613));

  // Replay-protected storage exists only off the supported platform, on an
  // engine in its normal state that names its storage device.
  if (RetrieveVrkType() != kSupportedPlatformType && IsOpCodeNormal() != kErrOrakDisabled) {
    u32 kind = 0;
    if (GetStorageDevice(&kind) == 0) {
      u32 label = kind == kStorageSpi ? 549 : 338;
      composeAndAppend(ComposeLine(line, label, (r3 >> 11) & 7, kStorageStatus));
    }
  }

  u64 length = strlen(report);
  if (*size <= length || CopyStr(text, *size, report) != 0) {
    *size = 0;
    return kToolInternalError;
  }
  *size = length;
  return failure != 0 ? kToolInternalError : 0;
}

ToolErrorCode ExecuteFwstsCmd(u32 print) {
  u32 registers[kFwStatusRegisterCount] = {};
  if (ReadFwStatusRegisterSet(registers) != 0) {
    ErrorMessage(kErrFwStatusRead);
    return kErrFwStatusRead;
  }
  if (print == 0) return 0;
  for (u32 i = 0; i < kFwStatusRegisterCount; ++i) {
    NormalMessage(kTextRegister, static_cast<int>(i + 1), static_cast<unsigned long>(registers[i]));
  }
  char report[kFwstsCmdBufferSize] = {};
  u64 size = sizeof(report);
  u32 status = DecodeFWStatus(registers[0], registers[1], registers[2], registers[3], registers[5],
                              report, &size);
  if (size != 0) TextOutput(kMessageNormal, "%s", report);
  if (status != 0) ErrorMessage(status);
  return status;
}
