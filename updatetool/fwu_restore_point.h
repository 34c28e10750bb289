// Restore points: the engine's copy of the running firmware, downloaded in
// chunks into memory or into a new file. The file holds the bytes exactly as
// the engine sends them; it is an image of the restore kind and can be given
// back to a full update.
#pragma once

#include "framework/tool_types.h"

// Largest restore point the engine may announce (8 MB).
constexpr u32 kFwuMaxRestorePointSize = 8 * 1024 * 1024;

constexpr u32 kErrRestorePoint = 329;  // "Restore Point Image Failure. Reboot may be required."
constexpr u32 kErrFileExists = 488;    // "File already exists."

// The buffer is allocated here and belongs to the caller (ZelFreeMemory);
// on failure it is none.
ToolErrorCode FwuSaveRestorePointToBuffer(u8** buffer, u32* length);
// Downloads into a new file: an existing path (or a link) is refused with
// 488. The file is written under a temporary name beside it and linked into
// place once it is whole and on the disk, so the path never holds part of
// a restore point, whatever stops the run; a failure leaves nothing behind.
ToolErrorCode FwuSaveRestorePointToFile(const char* path);
