// Travlen's commands: the checks before an update, the updates themselves,
// restore points, the version and vendor displays, and the progress loop
// that follows an update to its end. TravlenRunCommand (travlen.h) picks one
// by the matched rule sequence.
#pragma once

#include "framework/tool_types.h"

namespace travlen {

constexpr u32 kErrUpdateTimedOut = 339;      // "Update operation timed-out; ..."
constexpr u32 kErrUpdateDisabled = 340;      // "FW Update is disabled. ..."
constexpr u32 kErrShowFwVersion = 342;       // "Display FW Version failed."
constexpr u32 kErrShowPartVersion = 358;     // "Display Partition Version failed."
constexpr u32 kErrInvalidPartitionId = 472;  // "Invalid Partition ID. Use a Partition ID ..."
constexpr u32 kErrShowPartVendor = 473;      // "Display Partition Vendor ID failed."

// The progress loop's rhythm: one look every 250 ms, and the percentage
// must have moved between two checks 30 s apart.
constexpr u32 kProgressPollMs = 250;
constexpr u64 kProgressStallMs = 30000;

// Checks a partition id typed on the command line: four characters naming a
// partition the tool can update; the text is upper-cased in place and id is
// its u32 (first character lowest). 3 without a text, else 472.
ToolErrorCode ValidatePartitionId(char* text, u32* id);

// The sender's progress callback: the share of the image sent.
void DisplaySendProgress(u32 bytesSent, u32 totalBytes);

// Follows the update just sent to its end and reports it; reboots with
// -FORCERESET.
ToolErrorCode RunProgressLoop();

ToolErrorCode RunFullUpdate();
ToolErrorCode RunPartialUpdate();
ToolErrorCode RunInstanceUpdate();
ToolErrorCode RunSaveRestorePoint();
ToolErrorCode RunShowFwVersion();
ToolErrorCode RunShowPartitionVersion();
ToolErrorCode RunShowPartitionVendor();

}  // namespace travlen
