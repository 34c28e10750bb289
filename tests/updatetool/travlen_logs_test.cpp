// The logs never destroy an input: a log named by any road after the image
// (its own name, another path, a link, a hard link) is refused before
// anything is opened for writing; an old "error.log" in a working directory
// that may not be written is kept; a log the disk cannot take is said once
// and changes nothing else.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/core/tool_run.h"
#include "emulator/engine/update_images.h"
#include "update_fixture.h"
#include "updatetool/travlen.h"
#include "updatetool/travlen_params.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kVerboseLogError[] = "\nError 62: Fail to create verbose log file.\n";

class TravlenLogsTest : public UpdateTest {
 protected:
  void TearDown() override {
    travlen::ResetOptions();
    UpdateTest::TearDown();
  }
  int Travlen(std::vector<std::string> words) {
    words.insert(words.begin(), "Travlen");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return emu::RunToolMain(TravlenMain, static_cast<int>(argv.size() - 1), argv.data());
  }
  std::string Text(const std::string& name) const {
    Bytes b = ReadFile(name);
    return std::string(b.begin(), b.end());
  }
  // Writes to the file fail as on a full disk, once it has taken the first
  // writes.
  void DiskFullAt(const std::string& name, int writesTaken = 0) {
    emu::FaultRule rule;
    rule.call = "write";
    rule.path = Path(name);
    rule.error = ENOSPC;
    rule.skip = writesTaken;
    platform().faults.Add(rule);
  }
};

TEST_F(TravlenLogsTest, ALogNeverDestroysAnInput) {
  Bytes image;
  ASSERT_TRUE(emu::BuildSampleImage("full", 0, &image, nullptr));
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> words;
    const char* input;  // the file that must stay as it was
    const char* shown;  // the error on the screen
    int exitValue;
    const char* errorLog;  // what "error.log" holds after the run (null: not checked)
  } cases[] = {
      {"the image by its own name",
       nullptr,
       {"-f", "upd.bin", "-verbose", "upd.bin"},
       "upd.bin",
       kVerboseLogError,
       1,
       nullptr},
      {"the image by another path",
       [this] { mkdir(Path("sub").c_str(), 0755); },
       {"-f", "upd.bin", "-verbose", "sub/../upd.bin"},
       "upd.bin",
       kVerboseLogError,
       1,
       nullptr},
      {"the image through a symbolic link",
       [this] { symlink("upd.bin", Path("link.log").c_str()); },
       {"-f", "upd.bin", "-verbose", "link.log"},
       "upd.bin",
       kVerboseLogError,
       1,
       nullptr},
      {"the image through a hard link",
       [this] { link(Path("upd.bin").c_str(), Path("hard.log").c_str()); },
       {"-f", "upd.bin", "-verbose", "hard.log"},
       "upd.bin",
       kVerboseLogError,
       1,
       nullptr},
      {"the image of -FWVER",
       nullptr,
       {"-fwver", "upd.bin", "-verbose", "upd.bin"},
       "upd.bin",
       kVerboseLogError,
       1,
       nullptr},
      {"the image of -PARTVER",
       nullptr,
       {"-partver", "FTPR", "-f", "upd.bin", "-verbose", "upd.bin"},
       "upd.bin",
       kVerboseLogError,
       1,
       nullptr},
      {"an existing restore point of -SAVE",
       [this] {
         WriteFile("rp.bin", {1, 2, 3});
       },
       {"-save", "rp.bin", "-verbose", "rp.bin"},
       "rp.bin",
       kVerboseLogError,
       1,
       nullptr},
      {"an image named error.log, at the first error",
       [this] { rename(Path("upd.bin").c_str(), Path("error.log").c_str()); },
       {"-f", "error.log", "-partid", "XXXX"},
       "error.log",
       "\nError 472: Invalid Partition ID. Use a Partition ID which is on the Flash Image.\n",
       1,
       nullptr},
      {"an old error.log in a working directory that may not be written",
       [this] {
         WriteFile("error.log", {'o', 'l', 'd', '\n'});
         chmod(dir_.c_str(), 0555);
       },
       {"-f", "missing.bin"},
       "error.log",
       "\nError 189: File does not exist.\n",
       1,
       "old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaveWorkDir();
    EnterWorkDir();
    Boot({"fwu.update_ms=500"});
    WriteFile("upd.bin", image);
    if (c.prepare) c.prepare();
    Bytes before = ReadFile(c.input);
    ASSERT_FALSE(before.empty());

    EXPECT_EQ(Travlen(c.words), c.exitValue) << Out();
    chmod(dir_.c_str(), 0755);
    EXPECT_EQ(ReadFile(c.input), before) << "the input was changed";
    EXPECT_NE(Out().find(c.shown), std::string::npos) << Out();
    EXPECT_TRUE(Model().starts.empty()) << "nothing is sent";
    if (c.errorLog != nullptr) {
      EXPECT_EQ(Text("error.log"), c.errorLog);
    }
    travlen::ResetOptions();
  }
}

TEST_F(TravlenLogsTest, AFullDiskIsSaidOnceAndChangesNothingElse) {
  Bytes image;
  ASSERT_TRUE(emu::BuildSampleImage("full", 0, &image, nullptr));
  struct Case {
    const char* name;
    const char* fullLog;
    int writesTaken;
    std::vector<std::string> words;
    int exitValue;  // as with room on the disk
  } cases[] = {
      {"the verbose log", "v.log", 0, {"-fwver", "upd.bin", "-verbose", "v.log"}, 0},
      {"the verbose log, full part-way through an update",
       "v.log",
       20,
       {"-f", "upd.bin", "-verbose", "v.log"},
       0},
      {"the error log", "error.log", 0, {"-f", "upd.bin", "-partid", "XXXX"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot({"fwu.update_ms=500"});
    WriteFile("upd.bin", image);
    DiskFullAt(c.fullLog, c.writesTaken);
    EXPECT_EQ(Travlen(c.words), c.exitValue) << Out();
    const std::string notice =
        std::string("\nWarning: Error occurred while writing to the file. \"") + c.fullLog + "\"\n";
    std::string err = platform().streams.err;
    EXPECT_EQ(err.find(notice), err.rfind(notice)) << err;
    EXPECT_NE(err.find(notice), std::string::npos) << err;
    // The screen shows the run as it would have been.
    EXPECT_EQ(Out().find("Warning: Error occurred while writing"), std::string::npos) << Out();
  }
}

TEST_F(TravlenLogsTest, TheFilesItMakesAreRootsAloneWhateverTheUmask) {
  Bytes image;
  ASSERT_TRUE(emu::BuildSampleImage("full", 0, &image, nullptr));
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* file;
  } cases[] = {
      {"the error log", {"-f", "missing.bin"}, "error.log"},
      {"the verbose log", {"-fwver", "upd.bin", "-verbose", "v.log"}, "v.log"},
      {"the restore point", {"-save", "rp.bin"}, "rp.bin"},
  };
  for (mode_t mask : {mode_t{0}, mode_t{022}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", umask " + std::to_string(mask));
      LeaveWorkDir();
      EnterWorkDir();
      Boot({"fwu.rp_size=30000"});
      WriteFile("upd.bin", image);
      const mode_t before = umask(mask);
      Travlen(c.words);
      umask(before);
      struct stat st;
      ASSERT_EQ(stat(Path(c.file).c_str(), &st), 0) << Out();
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      travlen::ResetOptions();
    }
  }
}

TEST_F(TravlenLogsTest, AnotherUsersLogInASharedDirectoryIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes files of another user";
  // The working directory is shared like /tmp, and another user made both
  // logs there beforehand: neither is written, and the run says so as the
  // log rules say (error 62 for the verbose log; nothing for error.log).
  Bytes image;
  ASSERT_TRUE(emu::BuildSampleImage("full", 0, &image, nullptr));
  Boot({"fwu.update_ms=500"});
  WriteFile("upd.bin", image);
  ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
  for (const char* name : {"v.log", "error.log"}) {
    WriteFile(name, {'t', 'h', 'e', 'i', 'r', 's'});
    ASSERT_EQ(chown(Path(name).c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(Travlen({"-fwver", "upd.bin", "-verbose", "v.log"}), 1);
  EXPECT_NE(Out().find(kVerboseLogError), std::string::npos) << Out();
  EXPECT_EQ(Text("v.log"), "theirs");
  EXPECT_EQ(Text("error.log"), "theirs");
  travlen::ResetOptions();

  platform().streams.out.clear();
  EXPECT_EQ(Travlen({"-f", "missing.bin"}), 1);
  EXPECT_NE(Out().find("\nError 189: File does not exist.\n"), std::string::npos) << Out();
  EXPECT_EQ(Text("error.log"), "theirs");
  chmod(dir_.c_str(), 0700);
}

}  // namespace
