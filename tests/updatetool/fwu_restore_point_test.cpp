// Restore points: the chunked download into memory with its checks, and the
// file that holds it, made only where nothing exists and never, whatever
// stops the run, left half written under its name.

#include "updatetool/fwu_restore_point.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/file_helpers.h"
#include "framework/string_helpers.h"
#include "update_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class RestorePointTest : public UpdateTest {
 protected:
  // Downloads into memory; the bytes, or empty on failure.
  u32 Download(Bytes* out) {
    u8* buffer = reinterpret_cast<u8*>(1);
    u32 length = 0;
    u32 status = FwuSaveRestorePointToBuffer(&buffer, &length);
    if (status == 0) {
      out->assign(buffer, buffer + length);
      ZelFreeMemory(buffer);
    } else {
      EXPECT_EQ(buffer, nullptr);
    }
    EXPECT_EQ(gFwuClient.connected, 0);
    return status;
  }
  bool SizeAsked() const { return platform().trace.Contains("fwu", "restore point of"); }
  // The names in the working directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RestorePointTest, DownloadTakesTheEnginesBytesInChunks) {
  struct Case {
    std::vector<std::string> settings;
    unsigned chunks;
  } cases[] = {
      {{"fwu.rp_size=20000"}, 5},  // 4080 bytes a chunk
      {{"fwu.rp_size=20000", "fwu.rp_chunk=1000"}, 20},
      {{"fwu.rp_size=8160", "fwu.rp_chunk=0"}, 2},  // ends with a full chunk
      {{"fwu.rp_size=8388608"}, 2057},              // the largest accepted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.back());
    Boot(c.settings);
    Bytes data;
    ASSERT_EQ(Download(&data), 0u);
    EXPECT_EQ(data, Model().restorePoint);
    EXPECT_EQ(Model().chunksServed, c.chunks);
  }
}

TEST_F(RestorePointTest, BadSizesAndChunksAreRefused) {
  struct Case {
    std::vector<std::string> settings;
    u32 status;
    unsigned chunks;
  } cases[] = {
      {{"fwu.rp_size=0"}, kErrRestorePoint, 0},
      {{"fwu.rp_size=8388609"}, kErrRestorePoint, 0},  // refused before any chunk
      {{"fwu.rp_size=20000", "fwu.rp_bad_offset_at=1"}, kErrRestorePoint, 1},
      {{"fwu.rp_size=20000", "fwu.rp_bad_offset_at=3"}, kErrRestorePoint, 3},  // repeats offset
      {{"fwu.rp_size=20000", "fwu.silent_at=restore-chunk"}, kErrTavikTimeout, 0},
      {{"fwu.rp_size=20000", "fwu.silent_at=restore-size"}, kErrTavikTimeout, 0},
      {{"fwu.rp_size=20000", "engine.update.fault=skip=2,undersized=4082"},
       kErrTavikReplyLength,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.back());
    Boot(c.settings);
    Bytes data;
    EXPECT_EQ(Download(&data), c.status);
    EXPECT_EQ(Model().chunksServed, c.chunks);
  }
}

TEST_F(RestorePointTest, FileHoldsExactlyTheEnginesBytes) {
  Boot({"fwu.rp_size=30000"});
  std::string path = Path("rp.bin");
  ASSERT_EQ(FwuSaveRestorePointToFile(path.c_str()), 0u);
  EXPECT_EQ(ReadFile("rp.bin"), Model().restorePoint);
}

TEST_F(RestorePointTest, NothingIsWrittenOverOrThroughAnExistingPath) {
  Boot({"fwu.rp_size=30000"});
  WriteFile("old.bin", {1, 2, 3});
  ASSERT_EQ(symlink(Path("elsewhere.bin").c_str(), Path("link.bin").c_str()), 0);
  EXPECT_EQ(FwuSaveRestorePointToFile(Path("old.bin").c_str()), kErrFileExists);
  EXPECT_EQ(ReadFile("old.bin"), (Bytes{1, 2, 3}));
  EXPECT_EQ(FwuSaveRestorePointToFile(Path("link.bin").c_str()), kErrFileExists);
  EXPECT_FALSE(Exists("elsewhere.bin")) << "a dangling link is not followed";
  EXPECT_FALSE(SizeAsked()) << "refused before the engine is asked";

  // A pipe is refused without being opened: opening it for reading would
  // wait for a writer that never comes. (Should the open happen, the rule
  // makes it fail rather than hang the test.)
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  emu::FaultRule watch;
  watch.call = "open";
  watch.path = Path("pipe");
  watch.error = EACCES;
  const emu::FaultRule& opens = platform().faults.Add(watch);
  EXPECT_EQ(FwuSaveRestorePointToFile(Path("pipe").c_str()), kErrFileExists);
  EXPECT_EQ(opens.seen, 0);
}

TEST_F(RestorePointTest, AFailureLeavesNoFile) {
  Boot({"fwu.rp_size=30000", "fwu.rp_bad_offset_at=4"});
  EXPECT_EQ(FwuSaveRestorePointToFile(Path("rp.bin").c_str()), kErrRestorePoint);
  EXPECT_FALSE(Exists("rp.bin"));

  Boot({"fwu.rp_size=30000"});
  // The disk takes 1000 bytes, then is full (for every file of the
  // directory: the restore point is written under another name first).
  emu::FaultRule some;
  some.call = "write";
  some.path = Path("");
  some.shortBytes = 1000;
  some.count = 1;
  platform().faults.Add(some);
  emu::FaultRule full = some;
  full.shortBytes = -1;
  full.count = -1;
  full.error = ENOSPC;
  platform().faults.Add(full);
  EXPECT_EQ(FwuSaveRestorePointToFile(Path("rp.bin").c_str()), kErrFileWrite);
  EXPECT_EQ(Names(), std::vector<std::string>{}) << "a half-written restore point is removed";
}

// The port's calls, wrapped to kill the process at one step of writing the
// restore point's file: before the call, or once it has taken effect.
struct KillPoint {
  const char* name;
  const char* call;  // "write" writes half of its bytes first
  bool after;
  bool whole;  // the final name holds the restore point after the kill
};
KillPoint gKill;
OsCalls gThrough;
std::string gKillDir;

bool InKillDir(const std::string& path) { return path.compare(0, gKillDir.size(), gKillDir) == 0; }
bool InKillDir(int fd) {
  char path[PATH_MAX] = {};
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  return readlink(link.c_str(), path, sizeof(path) - 1) > 0 && InKillDir(std::string(path));
}
void KillHere(const char* call, bool after) {
  if (strcmp(gKill.call, call) == 0 && gKill.after == after) raise(SIGKILL);
}
ssize_t KillingWrite(int fd, const void* data, size_t count) {
  if (InKillDir(fd) && strcmp(gKill.call, "write") == 0) {
    (void)gThrough.write(fd, data, count / 2);
    raise(SIGKILL);
  }
  return gThrough.write(fd, data, count);
}
int KillingFsync(int fd) {
  if (!InKillDir(fd)) return gThrough.fsync(fd);
  KillHere("fsync", false);
  int result = gThrough.fsync(fd);
  KillHere("fsync", true);
  return result;
}
int KillingLink(const char* from, const char* to) {
  KillHere("link", false);
  int result = gThrough.link(from, to);
  KillHere("link", true);
  return result;
}
int KillingUnlink(const char* path) {
  if (InKillDir(std::string(path))) KillHere("unlink", false);
  return gThrough.unlink(path);
}

TEST_F(RestorePointTest, AKillAtAnyStepLeavesTheNameWholeOrFree) {
  // Whatever step a kill interrupts, the final name holds the whole restore
  // point or nothing, and a save to it afterwards does what it does for a
  // name that is free or taken.
  const KillPoint points[] = {
      {"while the data is written", "write", false, false},
      {"before the data is on the disk", "fsync", false, false},
      {"once the data is on the disk", "fsync", true, false},
      {"before the link", "link", false, false},
      {"after the link", "link", true, true},
      {"before the temporary name is removed", "unlink", false, true},
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.name);
    Boot({"fwu.rp_size=30000"});
    const std::string path = Path("rp.bin");
    // The save runs in a child process that is killed where the point says.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gKill = point;
      gKillDir = dir_ + "/";
      gThrough = Os();
      OsCalls calls = gThrough;
      calls.write = KillingWrite;
      calls.fsync = KillingFsync;
      calls.link = KillingLink;
      calls.unlink = KillingUnlink;
      OsInstall(calls);
      (void)FwuSaveRestorePointToFile(path.c_str());  // the kill is expected first
      _exit(0);
    }
    int wait = 0;
    ASSERT_EQ(waitpid(child, &wait, 0), child);
    EXPECT_TRUE(WIFSIGNALED(wait) && WTERMSIG(wait) == SIGKILL) << "the kill point was reached";

    const Bytes expected = Model().restorePoint;
    if (point.whole) {
      EXPECT_EQ(ReadFile("rp.bin"), expected);
      EXPECT_EQ(FwuSaveRestorePointToFile(path.c_str()), kErrFileExists);
      EXPECT_EQ(ReadFile("rp.bin"), expected);
    } else {
      EXPECT_FALSE(Exists("rp.bin")) << "no partial restore point under the name";
      // Also past the temporary name the killed run left behind.
      EXPECT_EQ(FwuSaveRestorePointToFile(path.c_str()), 0u);
      EXPECT_EQ(ReadFile("rp.bin"), expected);
    }
    LeaveWorkDir();
    EnterWorkDir();
  }
}

// A file made at the name while the restore point was being written, just
// before it is given the name.
std::string gPlant;
int PlantingLink(const char* from, const char* to) {
  if (!gPlant.empty()) {
    FILE* f = fopen(gPlant.c_str(), "wb");
    fputs("theirs", f);
    fclose(f);
  }
  return gThrough.link(from, to);
}

TEST_F(RestorePointTest, TheNameIsGivenOnlyToTheWholeFileAndNeverTakenOver) {
  struct Case {
    const char* name;
    bool noHardLinks;  // a file system without them: the file is renamed
    bool planted;
    u32 status;
  } cases[] = {
      {"linked", false, false, 0},
      {"renamed", true, false, 0},
      {"a name taken meanwhile, linked", false, true, kErrFileExists},
      {"a name taken meanwhile, renamed", true, true, kErrFileExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot({"fwu.rp_size=30000"});
    if (c.noHardLinks) {
      emu::FaultRule rule;
      rule.call = "link";
      rule.error = EPERM;
      platform().faults.Add(rule);
    }
    gPlant = c.planted ? Path("rp.bin") : "";
    gThrough = Os();
    OsCalls calls = gThrough;
    calls.link = PlantingLink;
    OsInstall(calls);
    EXPECT_EQ(FwuSaveRestorePointToFile(Path("rp.bin").c_str()), c.status);
    OsInstall(gThrough);
    // Nothing but the name is left in the directory, holding the restore
    // point or what was planted there.
    EXPECT_EQ(Names(), std::vector<std::string>{"rp.bin"});
    Bytes planted = {'t', 'h', 'e', 'i', 'r', 's'};
    EXPECT_EQ(ReadFile("rp.bin"), c.planted ? planted : Model().restorePoint);
    LeaveWorkDir();
    EnterWorkDir();
  }
}

}  // namespace
