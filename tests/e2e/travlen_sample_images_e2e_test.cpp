// The harness's sample images through the built programs: emulate
// --write-image, then Travlen over the reference platform with that file, as
// a newcomer runs it first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/emulate_run.h"

namespace {

using e2e::RunResult;

// Every run shares the test's directory: the images one run writes are
// there for the next.
class SampleImages : public e2e::RunDirTest {
 protected:
  SampleImages() : RunDirTest("e2e-images") {}

  // build/emulate with these words, in the test's directory, with a trace.
  RunResult Emulate(const std::vector<std::string>& words) { return Run("emulate", words); }
};

TEST_F(SampleImages, FullImageUpdatesTheReferencePlatform) {
  RunResult written = Emulate({"--write-image", "full", "upd.bin"});
  ASSERT_EQ(written.exitValue, 0) << written.out;
  EXPECT_NE(written.out.find("full image of 602112 bytes written to upd.bin"), std::string::npos)
      << written.out;

  RunResult run = Emulate({"--trace", "trace.txt", "travlen", "-f", "upd.bin", "-y"});
  EXPECT_EQ(run.exitValue, 0) << run.out;
  EXPECT_NE(run.out.find("Sending the update image to FW for verification:  [ COMPLETE ]\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("FW Update:  [ 100% ("), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("FW Update completed successfully.\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.trace.find("open-descriptors"), std::string::npos) << run.trace;
}

TEST_F(SampleImages, PartialAndRestoreImages) {
  ASSERT_EQ(Emulate({"--write-image", "partial", "part.bin"}).exitValue, 0);
  ASSERT_EQ(Emulate({"--write-image", "restore", "rp.bin"}).exitValue, 0);

  RunResult partial = Emulate({"travlen", "-f", "part.bin", "-partid", "locl", "-y"});
  EXPECT_EQ(partial.exitValue, 0) << partial.out;
  EXPECT_NE(partial.out.find("FW Update completed successfully."), std::string::npos)
      << partial.out;

  RunResult instance = Emulate({"travlen", "-f", "part.bin", "-partid", "locl", "-instid", "2"});
  EXPECT_EQ(instance.exitValue, 0) << instance.out;

  RunResult version = Emulate({"travlen", "-fwver", "rp.bin"});
  EXPECT_EQ(version.exitValue, 0) << version.out;
  EXPECT_NE(version.out.find("FW Version 16.1.0.1700\n"), std::string::npos) << version.out;

  // A restore point is no partial update.
  RunResult refused = Emulate({"travlen", "-f", "rp.bin", "-partid", "ftpr", "-y"});
  EXPECT_EQ(refused.exitValue, 1) << refused.out;
  EXPECT_NE(refused.out.find("Error 508: "), std::string::npos) << refused.out;
}

TEST_F(SampleImages, UnknownKindOrMissingFileIsRefused) {
  RunResult bad = Emulate({"--write-image", "huge", "x.bin"});
  EXPECT_EQ(bad.exitValue, 125);
  EXPECT_NE(bad.out.find("unknown image kind \"huge\" (full, partial, restore)"), std::string::npos)
      << bad.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.bin"));
  EXPECT_EQ(Emulate({"--write-image", "full"}).exitValue, 125);
  EXPECT_EQ(Emulate({"--write-image", "full", dir_ + "/no/such/dir/x.bin"}).exitValue, 125);
}

}  // namespace
