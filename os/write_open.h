// The one way the library and the tools open a file they write (the logs,
// the restore points, the fuse dump): as root, in directories others may
// write, so a name planted there must never redirect the write. A symbolic
// link is never followed, and a name that is a second hard link of a file
// that lives elsewhere too is never written through. Built on the port's
// calls only, so that the emulated platform sees every step.
#pragma once

#include <sys/types.h>

enum OsWriteMode {
  // Appends to the file, creating it when missing. A second hard link is
  // refused (EMLINK): the log it would lengthen is someone else's file.
  kOsWriteAppend,
  // Empties the file, creating it when missing; only a regular file is
  // emptied (anything else: EINVAL). A second hard link loses this name to a
  // new file of its own, so the other file keeps what it holds.
  kOsWriteTruncate,
  // Creates the file; any name that exists is refused (EEXIST).
  kOsWriteCreateNew,
  // Writes an existing regular file in place; a second hard link is refused
  // (EMLINK), anything but a regular file too (EINVAL).
  kOsWriteExisting,
};

// Opened for reading as well (the stdio "+" modes).
constexpr int kOsWriteAlsoRead = 0x100;

// The descriptor (close-on-exec), or -1 with errno set: ELOOP for a
// symbolic link, EMLINK, EEXIST or EINVAL as above, or the open's own error.
// how is an OsWriteMode, optionally with kOsWriteAlsoRead.
int OsOpenForWrite(const char* path, int how, mode_t permissions);
