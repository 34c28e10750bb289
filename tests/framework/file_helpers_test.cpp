// File helpers and the write guard.
#include "framework/file_helpers.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/framework/framework_fixture.h"

namespace {

// Makes the port report another working directory (or none) for a scope;
// files are still created in the test's real working directory.
std::string gFakeCwd;
char* FakeGetcwd(char* buffer, size_t size) {
  if (gFakeCwd.empty() || gFakeCwd.size() >= size) {
    errno = ENOENT;
    return nullptr;
  }
  memcpy(buffer, gFakeCwd.c_str(), gFakeCwd.size() + 1);
  return buffer;
}

class FakeCwd {
 public:
  explicit FakeCwd(const std::string& cwd) {
    gFakeCwd = cwd;
    OsCalls calls = Os();
    calls.getcwd = FakeGetcwd;
    previous_ = OsInstall(calls);
  }
  ~FakeCwd() { OsInstall(previous_); }

 private:
  OsCalls previous_;
};

using FileHelpersTest = FrameworkTest;

struct GuardCase {
  const char* path;
  const char* cwd;
  i32 guarded;
};

TEST_F(FileHelpersTest, WriteGuard) {
  const GuardCase cases[] = {
      {"/x.log", "/tmp", 1},    {"/", "/tmp", 1},       {"/etc/x", "/tmp", 0},
      {"sub/x.log", "/usr", 0}, {"./x.log", "/etc", 0}, {"x.log", "/usr/local", 0},
      {"x.log", "/tmp", 0},     {"x.log", "/usr", 1},   {"x.log", "/bin", 1},
      {"x.log", "/etc", 1},     {"x.log", "/lib", 1},   {"x.log", "/srv", 1},
      {"x.log", "/sys", 1},     {"x.log", "/var", 1},   {"x.log", "/sbin", 1},
      {"x.log", "/boot", 1},    {"x.log", "/", 1},      {"x.log", "/usr/", 0},
      {"x.log", "/Usr", 0},
  };
  for (const GuardCase& c : cases) {
    FakeCwd cwd(c.cwd);
    i32 guarded = -1;
    ASSERT_EQ(IsSystemFolder(c.path, &guarded), 0u) << c.path << " in " << c.cwd;
    EXPECT_EQ(guarded, c.guarded) << c.path << " in " << c.cwd;
  }
  i32 guarded = 0;
  EXPECT_EQ(IsSystemFolder(nullptr, &guarded), 3u);
  EXPECT_EQ(IsSystemFolder("x", nullptr), 3u);
  // Without a working directory a bare name cannot be judged; a path can.
  FakeCwd none("");
  EXPECT_EQ(IsSystemFolder("x.log", &guarded), 3u);
  EXPECT_EQ(IsSystemFolder("/tmp/x.log", &guarded), 0u);
  FILE* file = nullptr;
  EXPECT_EQ(FileOpen("x.log", "w", &file), 3u);
  EXPECT_EQ(FileOpen("x.log", "r", &file), kErrFileNotFound);  // reading needs no guard
}

TEST_F(FileHelpersTest, OpenForWritingRunsTheGuardAndReadingNever) {
  FILE* file = nullptr;
  EXPECT_EQ(FileOpen("/x.log", "w", &file), kErrSystemFolder);
  EXPECT_EQ(FileOpen("/x.log", "a+", &file), kErrSystemFolder);
  EXPECT_EQ(file, nullptr);
  // Reading is attempted, and a read mode in any case is not guarded.
  EXPECT_EQ(FileOpen("/no-such-file-here", "r", &file), kErrFileNotFound);
  EXPECT_EQ(FileOpen("/no-such-file-here", "rb", &file), kErrFileNotFound);
  EXPECT_NE(FileOpen("/no-such-file-here", "RB", &file), kErrSystemFolder);
  {
    FakeCwd cwd("/usr");
    EXPECT_EQ(FileOpen("x.log", "w", &file), kErrSystemFolder);
    EXPECT_EQ(FileOpen("sub/x.log", "w", &file), kErrFileNotFound);
    EXPECT_EQ(FileOpenChecked("x.log", "wb", &file), kErrSystemFolder);
  }
  {
    FakeCwd cwd("/usr/local");
    ASSERT_EQ(FileOpen("x.log", "w", &file), 0u);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileClose(file), 0u);
  }
  EXPECT_TRUE(Exists("x.log"));
  EXPECT_EQ(FileOpen(nullptr, "r", &file), 3u);
  EXPECT_EQ(FileOpen("x.log", nullptr, &file), 3u);
  EXPECT_EQ(FileOpen("x.log", "r", nullptr), 3u);
  EXPECT_EQ(FileOpenChecked("x.log", nullptr, &file), 3u);
  EXPECT_EQ(FileClose(nullptr), 0u);
}

TEST_F(FileHelpersTest, WritingModesNeverWriteThroughAPlantedLink) {
  // Each writing mode with a symbolic link and with a second hard link at
  // the name: the linked file keeps what it holds. "w" gives a hard-linked
  // name a file of its own; the others refuse it.
  struct Case {
    const char* mode;
    bool hard;
    u32 code;
  };
  const Case cases[] = {
      {"w", false, kErrFileOpenUnknown},
      {"w", true, 0},
      {"wb+", true, 0},
      {"a", false, kErrFileOpenUnknown},
      {"a", true, kErrFileOpenUnknown},
      {"a+", true, kErrFileOpenUnknown},
      {"r+", false, kErrFileOpenUnknown},
      {"r+", true, kErrFileOpenUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.hard ? " hard" : " symbolic"));
    unlink(Path("name").c_str());
    WriteFile("victim", "kept\n");
    ASSERT_EQ(c.hard ? link(Path("victim").c_str(), Path("name").c_str())
                     : symlink(Path("victim").c_str(), Path("name").c_str()),
              0);
    FILE* file = nullptr;
    EXPECT_EQ(FileOpen("name", c.mode, &file), c.code);
    if (file != nullptr) {
      EXPECT_EQ(FileAppend(file, "new", 3), 0u);
      EXPECT_EQ(FileClose(file), 0u);
      EXPECT_EQ(ReadFile("name"), "new");
    }
    EXPECT_EQ(ReadFile("victim"), "kept\n");
    EXPECT_EQ(platform.OpenDescriptorCount(), 0u);
  }
  // A plain name is appended to and written in place as ever.
  unlink(Path("name").c_str());
  WriteFile("name", "old");
  FILE* file = nullptr;
  ASSERT_EQ(FileOpen("name", "a", &file), 0u);
  EXPECT_EQ(FileAppend(file, "+", 1), 0u);
  EXPECT_EQ(FileClose(file), 0u);
  ASSERT_EQ(FileOpen("name", "r+", &file), 0u);
  EXPECT_EQ(FileWrite(file, "N", 1), 0u);
  EXPECT_EQ(FileClose(file), 0u);
  EXPECT_EQ(ReadFile("name"), "Nld+");
}

TEST_F(FileHelpersTest, AnotherUsersFileInAStickyDirectoryAnyoneMayWriteIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes files of another user";
  // A file made beforehand in a shared directory such as /tmp: root writes
  // it only where its owner could not have planted it for another, as the
  // kernel's protected_regular rule has it.
  constexpr uid_t kRoot = 0;
  constexpr uid_t kOther = 65534;
  constexpr uid_t kDirOwner = 4242;
  struct Case {
    const char* name;
    mode_t dirMode;
    uid_t dirOwner;
    uid_t fileOwner;
    u32 code;
  } cases[] = {
      {"another user's, sticky and anyone may write", 01777, kRoot, kOther, kErrFileAccessDenied},
      {"another user's, in a directory of a third", 01777, kDirOwner, kOther, kErrFileAccessDenied},
      {"the directory owner's", 01777, kDirOwner, kDirOwner, 0},
      {"root's own", 01777, kDirOwner, kRoot, 0},
      {"another user's, sticky but only the group may write", 01770, kRoot, kOther, 0},
      {"another user's, anyone may write but not sticky", 0777, kRoot, kOther, 0},
  };
  ASSERT_EQ(mkdir(Path("shared").c_str(), 0755), 0);
  for (const Case& c : cases) {
    ASSERT_EQ(chown(Path("shared").c_str(), c.dirOwner, 0), 0);
    ASSERT_EQ(chmod(Path("shared").c_str(), c.dirMode), 0);
    for (const char* mode : {"w", "a", "r+", "log"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode);
      WriteFile("shared/x.log", "kept\n");
      ASSERT_EQ(chown(Path("shared/x.log").c_str(), c.fileOwner, 0), 0);
      FILE* file = nullptr;
      u32 code = strcmp(mode, "log") == 0 ? FileOpenLogNoFollow("shared/x.log", &file)
                                          : FileOpen("shared/x.log", mode, &file);
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(file != nullptr, c.code == 0);
      if (file != nullptr) {
        EXPECT_EQ(FileClose(file), 0u);
      }
      if (c.code != 0) {
        EXPECT_EQ(ReadFile("shared/x.log"), "kept\n");
      }
      EXPECT_EQ(platform.OpenDescriptorCount(), 0u);
    }
  }
  // A new file there is root's, and written.
  ASSERT_EQ(chown(Path("shared").c_str(), kRoot, 0), 0);
  ASSERT_EQ(chmod(Path("shared").c_str(), 01777), 0);
  FILE* file = nullptr;
  ASSERT_EQ(FileOpenLogNoFollow("shared/new.log", &file), 0u);
  EXPECT_EQ(FileClose(file), 0u);
}

TEST_F(FileHelpersTest, PathLengthLimit) {
  // 255 characters are attempted (the directories do not exist), 256 are
  // refused before any open.
  std::string path255;
  while (path255.size() < 250) path255 += "dir0/";
  path255 += std::string(255 - path255.size(), 'f');
  ASSERT_EQ(path255.size(), 255u);
  std::string path256 = path255 + "g";
  FILE* file = nullptr;
  EXPECT_EQ(FileOpen(path255.c_str(), "r", &file), kErrFileNotFound);
  EXPECT_EQ(FileOpen(path256.c_str(), "r", &file), 3u);
  u8 data[1] = {0};
  EXPECT_EQ(FileWritePath(path256.c_str(), data, 1), 3u);
  EXPECT_EQ(FileReadToBuffer(path256.c_str(), data, 1), 3u);
  u8* buffer = reinterpret_cast<u8*>(1);
  u64 size = 0;
  EXPECT_EQ(FileReadAllToBuffer(path256.c_str(), &buffer, &size), 3u);
  EXPECT_EQ(buffer, nullptr);
  i32 lines = 0;
  EXPECT_EQ(FileGetLinesAmount(path256.c_str(), &lines), 3u);
  i32 exists = 0;
  EXPECT_EQ(FileExists(path256.c_str(), &exists), 0u);
  EXPECT_EQ(exists, 1);  // too long to tell: counts as existing
}

TEST_F(FileHelpersTest, OpenErrorsMapToCodes) {
  WriteFile("f", "x");
  struct Fault {
    int error;
    u32 code;
  };
  for (Fault f : {Fault{EACCES, kErrFileAccessDenied},
                  {ENOENT, kErrFileNotFound},
                  {EIO, kErrFileOpenUnknown},
                  {ELOOP, kErrFileOpenUnknown}}) {
    platform.faults.Clear();
    emu::FaultRule rule;
    rule.call = "open";
    rule.path = Path("f");
    rule.error = f.error;
    platform.faults.Add(rule);
    FILE* file = nullptr;
    EXPECT_EQ(FileOpen("f", "r", &file), f.code) << f.error;
    EXPECT_EQ(file, nullptr);
  }
}

TEST_F(FileHelpersTest, FileExists) {
  WriteFile("here", "x");
  i32 exists = -1;
  EXPECT_EQ(FileExists("here", &exists), 0u);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(FileExists("missing", &exists), 0u);
  EXPECT_EQ(exists, 0);
  // A file that cannot be opened for another reason (an unreadable
  // directory) exists as far as the tools can tell.
  emu::FaultRule rule;
  rule.call = "open";
  rule.path = Path("locked/");
  rule.error = EACCES;
  platform.faults.Add(rule);
  EXPECT_EQ(FileExists("locked/file", &exists), 0u);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(FileExists(nullptr, &exists), 3u);
  EXPECT_EQ(FileExists("here", nullptr), 3u);
  EXPECT_EQ(platform.OpenDescriptorCount(), 0u);
}

TEST_F(FileHelpersTest, WholeFileReaders) {
  WriteFile("data", std::string("ab\0cd", 5));
  u8* buffer = nullptr;
  u64 size = 0;
  ASSERT_EQ(FileReadAllToBuffer("data", &buffer, &size), 0u);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), std::string("ab\0cd", 5));
  free(buffer);

  char* text = nullptr;
  ASSERT_EQ(FileReadAllToString("data", &text, &size), 0u);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(text[5], '\0');
  free(text);

  WriteFile("empty", "");
  buffer = reinterpret_cast<u8*>(1);
  EXPECT_EQ(FileReadAllToBuffer("empty", &buffer, &size), kErrFileSizeZero);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(FileReadAllToBuffer("missing", &buffer, &size), kErrFileNotFound);
  EXPECT_EQ(FileReadAllToBuffer(nullptr, &buffer, &size), 3u);
  EXPECT_EQ(FileReadAllToBuffer("data", nullptr, &size), 3u);
  EXPECT_EQ(FileReadAllToBuffer("data", &buffer, nullptr), 3u);

  // Only regular files are read: a directory has no size to read and a
  // FIFO with no writer must not hold the run.
  ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  for (const char* name : {"dir", "fifo"}) {
    buffer = reinterpret_cast<u8*>(1);
    EXPECT_EQ(FileReadAllToBuffer(name, &buffer, &size), kErrFileOpenUnknown) << name;
    EXPECT_EQ(buffer, nullptr) << name;
    EXPECT_EQ(FileReadAllToString(name, &text, &size), kErrFileOpenUnknown) << name;
  }
  EXPECT_EQ(platform.OpenDescriptorCount(), 0u);

  // A read that fails part-way frees the buffer and closes the file.
  emu::FaultRule rule;
  rule.call = "read";
  rule.path = Path("data");
  rule.error = EIO;
  platform.faults.Add(rule);
  buffer = reinterpret_cast<u8*>(1);
  EXPECT_EQ(FileReadAllToBuffer("data", &buffer, &size), kErrFileRead);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(platform.OpenDescriptorCount(), 0u);
}

// The port's read, wrapped to change the file at its first read: to a new
// length, or (length -1) by writing over its first bytes in place. That first
// read takes half of what it is asked for, so the rest comes after the
// change.
ssize_t (*gRealRead)(int, void*, size_t) = nullptr;
std::string gChangePath;
off_t gChangeTo = 0;
ssize_t ReadChangingTheFile(int fd, void* buffer, size_t count) {
  if (gChangePath.empty()) return gRealRead(fd, buffer, count);
  ssize_t got = gRealRead(fd, buffer, count > 1 ? count / 2 : count);
  if (gChangeTo >= 0) {
    EXPECT_EQ(truncate(gChangePath.c_str(), gChangeTo), 0);
  } else {
    FILE* f = fopen(gChangePath.c_str(), "r+");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      fputs("yy", f);
      fclose(f);
    }
  }
  gChangePath.clear();
  return got;
}

TEST_F(FileHelpersTest, WholeFilesAreSizedByTheOpenFileBeforeAnyMemory) {
  struct Case {
    const char* name;
    off_t length;    // of the file when opened
    bool change;     // at the first read
    off_t changeTo;  // the length it changes to; -1: rewritten in place
    u64 limit;
    u32 status;
    u64 size;   // read
    bool read;  // any byte of it was asked for
  } cases[] = {
      {"at the limit", 100, false, 0, 100, 0, 100, true},
      {"one byte above it, refused unread", 101, false, 0, 100, kErrFileTooBig, 0, false},
      // A file written while it is read would give a mixture of two contents.
      {"a file that grows is a read error", 100, true, 4096, 100, kErrFileRead, 0, true},
      {"a file that shrinks is a read error", 100, true, 50, 100, kErrFileRead, 0, true},
      {"a file rewritten in place is a read error", 100, true, -1, 100, kErrFileRead, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.io.clear();
    WriteFile("data", std::string(static_cast<size_t>(c.length), 'x'));
    // Made long ago, so that the change moves its times whatever the
    // clock's grain.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("data").c_str(), old, 0), 0);
    gRealRead = Os().read;
    if (c.change) {
      gChangePath = Path("data");
      gChangeTo = c.changeTo;
      Os().read = ReadChangingTheFile;
    }
    u8* buffer = reinterpret_cast<u8*>(1);
    u64 size = 0;
    EXPECT_EQ(FileReadAllToBufferUpTo("data", &buffer, &size, c.limit), c.status);
    Os().read = gRealRead;
    gChangePath.clear();
    if (c.status == 0) {
      EXPECT_EQ(size, c.size);
      free(buffer);
    } else {
      EXPECT_EQ(buffer, nullptr);
    }
    EXPECT_EQ(platform.io[Path("data")].reads != 0, c.read);
    EXPECT_EQ(platform.OpenDescriptorCount(), 0u);
  }
}

TEST_F(FileHelpersTest, ExactReadsAndWholeFileWrites) {
  u8 data[4] = {1, 2, 3, 4};
  ASSERT_EQ(FileWritePath("out.bin", data, 4), 0u);
  EXPECT_EQ(ReadFile("out.bin"), std::string("\1\2\3\4", 4));
  u8 back[4] = {};
  EXPECT_EQ(FileReadToBuffer("out.bin", back, 4), 0u);
  EXPECT_EQ(memcmp(back, data, 4), 0);
  EXPECT_EQ(FileReadToBuffer("out.bin", back, 5), kErrFileRead);
  EXPECT_EQ(FileReadToBuffer("out.bin", back, 0), 3u);
  EXPECT_EQ(FileReadToBuffer("missing", back, 1), kErrFileNotFound);

  EXPECT_EQ(FileWritePath("/root-file.bin", data, 4), kErrSystemFolder);
  EXPECT_EQ(FileWritePath("no/such/dir/out.bin", data, 4), kErrFileNotFound);
  EXPECT_EQ(FileWritePath("out.bin", nullptr, 4), 3u);
  // A full disk: the data does not reach the file and the write says so.
  emu::FaultRule rule;
  rule.call = "write";
  rule.path = Path("full.bin");
  rule.error = ENOSPC;
  platform.faults.Add(rule);
  EXPECT_EQ(FileWritePath("full.bin", data, 4), kErrFileWrite);
  EXPECT_EQ(platform.OpenDescriptorCount(), 0u);
}

TEST_F(FileHelpersTest, StreamHelpers) {
  FILE* file = nullptr;
  ASSERT_EQ(FileOpen("s.txt", "w+", &file), 0u);
  EXPECT_EQ(FileAppend(file, "hello", 5), 0u);
  EXPECT_EQ(FileWrite(file, "J", 1), 0u);  // overwrites from the start
  EXPECT_EQ(FileAppendFormatStr(file, " %d!", 42), 0u);
  EXPECT_EQ(FileAppendFormatStr(file, "%s", ""), kErrFileWrite);  // printed nothing
  u64 size = 0;
  EXPECT_EQ(FileGetSize(file, &size), 0u);
  EXPECT_EQ(size, 9u);
  char buffer[32] = {};
  u64 got = 0;
  EXPECT_EQ(FileRead(file, buffer, sizeof(buffer), &got), 0u);  // the stream is at its start
  EXPECT_EQ(got, 9u);
  EXPECT_STREQ(buffer, "Jello 42!");
  EXPECT_EQ(FileClose(file), 0u);

  EXPECT_EQ(FileAppend(nullptr, "x", 1), 3u);
  EXPECT_EQ(FileWrite(nullptr, "x", 1), 3u);
  EXPECT_EQ(FileRead(nullptr, buffer, 1, &got), 3u);
  EXPECT_EQ(FileGetSize(nullptr, &size), 3u);
  EXPECT_EQ(FileAppendFormatStr(nullptr, "x"), 3u);
}

TEST_F(FileHelpersTest, LineCount) {
  struct LinesCase {
    const char* content;
    u32 code;
    i32 lines;
  };
  for (LinesCase c : {LinesCase{"a", 0, 1},
                      {"a\n", 0, 2},
                      {"a\nb", 0, 2},
                      {"\n\n\n", 0, 4},
                      {"", kErrFileSizeZero, 0}}) {
    WriteFile("lines.txt", c.content);
    i32 lines = 0;
    EXPECT_EQ(FileGetLinesAmount("lines.txt", &lines), c.code) << c.content;
    EXPECT_EQ(lines, c.lines) << c.content;
  }
  std::string big(10000, 'x');
  for (int i = 0; i < 5000; i += 7) big[i] = '\n';
  WriteFile("big.txt", big);
  i32 lines = 0;
  EXPECT_EQ(FileGetLinesAmount("big.txt", &lines), 0u);
  EXPECT_EQ(lines, 716);
  EXPECT_EQ(FileGetLinesAmount("missing", &lines), kErrFileNotFound);
  EXPECT_EQ(FileGetLinesAmount(nullptr, &lines), 3u);
  EXPECT_EQ(platform.OpenDescriptorCount(), 0u);
}

TEST_F(FileHelpersTest, WorkingDirectoryWriteTest) {
  i32 writable = -1;
  ASSERT_EQ(CheckWritePermission(&writable), 0u);
  EXPECT_EQ(writable, 1);
  // Only the owner's write bit counts.
  ASSERT_EQ(chmod(dir_.c_str(), 0577), 0);
  ASSERT_EQ(CheckWritePermission(&writable), 0u);
  EXPECT_EQ(writable, 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  EXPECT_EQ(CheckWritePermission(nullptr), 3u);

  emu::FaultRule rule;
  rule.call = "stat";
  rule.path = dir_;
  rule.error = EACCES;
  platform.faults.Add(rule);
  EXPECT_EQ(CheckWritePermission(&writable), kErrWorkDirPermission);
  platform.faults.Clear();
  {
    // A working directory that is a file is not writable either.
    WriteFile("plain", "x");
    FakeCwd cwd(Path("plain"));
    ASSERT_EQ(CheckWritePermission(&writable), 0u);
    EXPECT_EQ(writable, 0);
  }
  FakeCwd none("");
  EXPECT_EQ(CheckWritePermission(&writable), kErrWorkDirPath);
  SurpressFileAccessError(1);
}

}  // namespace
