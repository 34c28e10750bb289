// The one way the library and the tools open a file they write (the logs,
// the restore points, the fuse dump): as root, in directories others may
// write, so a name planted there must never redirect the write. A symbolic
// link is never followed, a name that is a second hard link of a file that
// lives elsewhere too is never written through, and a file someone else
// made beforehand in a sticky directory anyone may write (/tmp) is not
// taken over. Built on the port's calls only, so that the emulated platform
// sees every step.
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

// Every mode that takes a file that is there already refuses (EACCES) a
// regular file in a sticky directory anyone may write (/tmp) when it
// belongs neither to the caller nor to the directory's owner: it is another
// user's, who could read and change what root writes into it. The kernel's
// rule for such directories (protected_regular) is the same where it is
// switched on, for the opens that may create.

// Opened for reading as well (the stdio "+" modes).
constexpr int kOsWriteAlsoRead = 0x100;

// The descriptor (close-on-exec), or -1 with errno set: ELOOP for a
// symbolic link, EMLINK, EEXIST, EINVAL or EACCES as above, or the open's own
// error.
// how is an OsWriteMode, optionally with kOsWriteAlsoRead.
int OsOpenForWrite(const char* path, int how, mode_t permissions);
