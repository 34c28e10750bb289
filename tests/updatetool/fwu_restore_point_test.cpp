// Restore points: the chunked download into memory with its checks, and the
// file that holds it, made only where nothing exists and never left half
// written.

#include "updatetool/fwu_restore_point.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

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
  // The disk takes 1000 bytes, then is full.
  emu::FaultRule some;
  some.call = "write";
  some.path = Path("rp.bin");
  some.shortBytes = 1000;
  some.count = 1;
  platform().faults.Add(some);
  emu::FaultRule full = some;
  full.shortBytes = -1;
  full.count = -1;
  full.error = ENOSPC;
  platform().faults.Add(full);
  EXPECT_EQ(FwuSaveRestorePointToFile(Path("rp.bin").c_str()), kErrFileWrite);
  EXPECT_FALSE(Exists("rp.bin")) << "a half-written restore point is removed";
}

}  // namespace
