// Travlen's commands run in process, where the update client's model shows
// the bytes that arrived: the assembled full image, the partition of a
// partial or instance update, and a saved restore point given back.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulator/core/tool_run.h"
#include "emulator/engine/update_images.h"
#include "update_fixture.h"
#include "updatetool/travlen.h"
#include "updatetool/travlen_params.h"

namespace {

using Bytes = std::vector<uint8_t>;

emu::PartitionContents Part(const char* id, uint32_t instance, uint32_t length) {
  emu::PartitionContents p;
  p.id = id;
  p.major = 16;
  p.minor = 2;
  p.instanceId = instance;
  p.length = length;
  return p;
}

Bytes Slice(const Bytes& b, uint32_t offset, uint32_t length) {
  return Bytes(b.begin() + offset, b.begin() + offset + length);
}

class TravlenMainTest : public UpdateTest {
 protected:
  void TearDown() override {
    travlen::ResetOptions();
    UpdateTest::TearDown();
  }
  int Travlen(std::vector<std::string> words) {
    std::vector<char*> argv;
    std::string name = "Travlen";
    argv.push_back(name.data());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return emu::RunToolMain(TravlenMain, static_cast<int>(argv.size() - 1), argv.data());
  }
};

TEST_F(TravlenMainTest, FullUpdateSendsMandatoryThenTheEnginesPartitions) {
  // The engine lists LOCL 1, WCOD 0x5A43, PMCP and IOMP; the image's table
  // holds another WCOD, and the expected one follows the table's partitions.
  Boot({"fwu.update_ms=500"});
  emu::FullImageContents desc;
  desc.table = {Part("FTPR", 0, 0x2000),      Part("LOCL", 1, 0x1100), Part("NFTP", 0, 0x1200),
                Part("WCOD", 0x5A41, 0x1300), Part("RBEP", 0, 0x1400), Part("IOMP", 0, 0x1500)};
  desc.chain = {Part("WCOD", 0x5A43, 0x1600)};
  emu::FullImageLayout layout;
  Bytes image = emu::BuildFullImage(desc, &layout);
  WriteFile("upd.bin", image);

  EXPECT_EQ(Travlen({"-f", Path("upd.bin")}), 0) << Out();
  Bytes expected;
  for (auto [at, length] : {std::pair{layout.tableOffsets[0], 0x2000u},     // FTPR
                            std::pair{layout.tableOffsets[2], 0x1200u},     // NFTP
                            std::pair{layout.tableOffsets[4], 0x1400u},     // RBEP
                            std::pair{layout.tableOffsets[1], 0x1100u},     // LOCL
                            std::pair{layout.chainOffsets[0], 0x1600u},     // WCOD 0x5A43
                            std::pair{layout.tableOffsets[5], 0x1500u}}) {  // IOMP
    Bytes piece = Slice(image, at, length);
    expected.insert(expected.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(Model().image, expected);
  EXPECT_EQ(Model().starts.back().length, expected.size());
}

TEST_F(TravlenMainTest, AClosedOutputPipeCannotEndAnUpdateHalfSent) {
  Boot({"fwu.update_ms=500"});
  WriteFile("upd.bin", emu::BuildFullImage(emu::FullImageContents{}, nullptr));
  EXPECT_EQ(platform().clock.Handler(SIGPIPE).sa_handler, nullptr);
  Travlen({"-f", Path("upd.bin")});
  EXPECT_EQ(platform().clock.Handler(SIGPIPE).sa_handler, SIG_IGN);
}

TEST_F(TravlenMainTest, PartialAndInstanceUpdatesSendOnePartition) {
  Bytes chain = emu::BuildChain(
      {Part("LOCL", 1, 0x1000), Part("LOCL", 2, 0x1200), Part("WCOD", 0x5A43, 0x1400)});
  Boot({"fwu.update_ms=500"});
  WriteFile("part.bin", chain);
  EXPECT_EQ(Travlen({"-f", Path("part.bin"), "-partid", "locl", "-instid", "2"}), 0) << Out();
  EXPECT_EQ(Model().image, Slice(chain, 0x1000, 0x1200));
  EXPECT_EQ(Model().starts.back().type, 1u);
  EXPECT_EQ(Model().starts.back().partition, 0x4C434F4Cu);
  // No power-off warning precedes an instance update.
  EXPECT_EQ(Out().find("Do not exit the process"), std::string::npos);

  Boot({"fwu.update_ms=500", "engine.ipu=WCOD=1/0x5A43"});
  EXPECT_EQ(Travlen({"-f", Path("part.bin"), "-partid", "WCOD"}), 0) << Out();
  EXPECT_EQ(Model().image, Slice(chain, 0x2200, 0x1400));
  EXPECT_NE(Out().find("Do not exit the process"), std::string::npos);
}

TEST_F(TravlenMainTest, InstanceIdsMustBeOneHexadecimalNumber) {
  // The engine expects LOCL instance 1; the chain holds instances 1 and 2.
  Bytes chain = emu::BuildChain({Part("LOCL", 1, 0x1000), Part("LOCL", 2, 0x1200)});
  struct Case {
    const char* instance;
    int exitValue;
    uint32_t sentLength;  // 0: nothing sent
  } cases[] = {
      {"0x2", 0, 0x1200},  {" 2 ", 0, 0x1200},  // blanks around the number are no part of it
      {"1 2", 1, 0},                            // two numbers, not the first of them
      {" ", 1, 0},                              // no digits: not instance 0, which would take any
      {"100000000", 1, 0},                      // wider than 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.instance + "\"");
    Boot({"fwu.update_ms=500"});
    WriteFile("part.bin", chain);
    EXPECT_EQ(Travlen({"-f", Path("part.bin"), "-partid", "locl", "-instid", c.instance}),
              c.exitValue)
        << Out();
    if (c.sentLength == 0) {
      EXPECT_TRUE(Model().starts.empty());
      EXPECT_NE(Out().find("\nError 283: Detected invalid hex value.\n"), std::string::npos)
          << Out();
    } else {
      ASSERT_EQ(Model().starts.size(), 1u);
      EXPECT_EQ(Model().image, Slice(chain, 0x1000, c.sentLength));
    }
  }
}

TEST_F(TravlenMainTest, SavedRestorePointIsSentBackUnchanged) {
  Boot({"fwu.rp_size=50000", "fwu.update_ms=500"});
  EXPECT_EQ(Travlen({"-save", Path("rp.bin")}), 0) << Out();
  Bytes saved = ReadFile("rp.bin");
  EXPECT_EQ(saved, Model().restorePoint);

  EXPECT_EQ(Travlen({"-f", Path("rp.bin"), "-allowsv"}), 0) << Out();
  EXPECT_EQ(Model().image, saved);
  EXPECT_EQ(Model().starts.back().type, 0u);
}

// The port's read, wrapped to replace the image file while the power-source
// question waits for its answer.
ssize_t (*gRealRead)(int, void*, size_t) = nullptr;
std::string gSwapPath;
Bytes gSwapWith;
ssize_t ReadSwappingTheImage(int fd, void* buffer, size_t count) {
  if (fd == 0 && !gSwapPath.empty()) {
    FILE* f = fopen(gSwapPath.c_str(), "wb");
    fwrite(gSwapWith.data(), 1, gSwapWith.size(), f);
    fclose(f);
    gSwapPath.clear();
  }
  return gRealRead(fd, buffer, count);
}

TEST_F(TravlenMainTest, TheImageCheckedIsTheImageSent) {
  // An upgrade is checked; while the battery question waits, the file
  // becomes a downgrade. What is sent is the upgrade, without a downgrade
  // question, as the checks saw it.
  Bytes upgrade;
  ASSERT_TRUE(emu::BuildSampleImage("full", 0, &upgrade, nullptr));
  emu::FullImageContents older;
  older.table = {Part("FTPR", 0, 0x2000), Part("NFTP", 0, 0x1000), Part("RBEP", 0, 0x1000)};
  older.table[0].major = 11;
  Bytes downgrade = emu::BuildFullImage(older);

  Boot({"fwu.update_ms=500"});
  WriteFile("upd.bin", upgrade);
  ASSERT_EQ(Travlen({"-f", Path("upd.bin")}), 0) << Out();
  const Bytes expected = Model().image;

  Boot({"fwu.update_ms=500", "fwu.power_source=battery"});
  WriteFile("upd.bin", upgrade);
  platform().streams.input = "y\n";
  gRealRead = Os().read;
  Os().read = ReadSwappingTheImage;
  gSwapPath = Path("upd.bin");
  gSwapWith = downgrade;
  int exitValue = Travlen({"-f", Path("upd.bin")});
  Os().read = gRealRead;
  EXPECT_EQ(exitValue, 0) << Out();
  EXPECT_TRUE(gSwapPath.empty()) << "the question was asked";
  EXPECT_EQ(ReadFile("upd.bin"), downgrade);
  EXPECT_EQ(Model().image, expected);
  EXPECT_EQ(Out().find("Firmware Downgrade"), std::string::npos) << Out();
}

TEST_F(TravlenMainTest, ImagesOfFourGibibytesAreRefusedByTheirSizeAlone) {
  // Sparse files: their size costs no disk, and a reader that read them
  // would take seconds and gigabytes.
  const char kTooBig[] = "\nError 617: Input file is too big.\n";
  struct Case {
    std::vector<std::string> words;  // "big.bin" is the image
    const char* after;               // printed after 617, if anything
  } cases[] = {
      {{"-f", "big.bin"}, ""},
      {{"-f", "big.bin", "-partid", "LOCL"}, ""},
      {{"-f", "big.bin", "-partid", "LOCL", "-instid", "1"}, ""},
      {{"-fwver", "big.bin"}, "\nError 342: Display FW Version failed.\n"},
      {{"-partver", "FTPR", "-f", "big.bin"}, "\nError 358: Display Partition Version failed.\n"},
  };
  for (off_t size : {off_t{0x100000000}, off_t{4400000000}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(size) + " bytes, " + c.words[0] + " " + c.words[1]);
      Boot({"fwu.update_ms=500"});
      FILE* f = fopen(Path("big.bin").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fclose(f);
      ASSERT_EQ(truncate(Path("big.bin").c_str(), size), 0);
      std::vector<std::string> words = c.words;
      for (std::string& w : words) {
        if (w == "big.bin") w = Path("big.bin");
      }
      EXPECT_EQ(Travlen(words), 1) << Out();
      EXPECT_NE(Out().find(std::string(kTooBig) + c.after), std::string::npos) << Out();
      EXPECT_EQ(platform().io[Path("big.bin")].reads, 0u) << "nothing of it was read";
      EXPECT_TRUE(Model().starts.empty());
    }
  }
}

// The port's read, wrapped so that the image file is written over while it
// is read: its first read takes half of the file, then the file's last bytes
// change in place, and the rest is read as it now is.
std::string gRewritePath;
bool IsRewritePath(int fd) {
  char path[PATH_MAX] = {};
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  return readlink(link.c_str(), path, sizeof(path) - 1) > 0 && gRewritePath == path;
}
ssize_t ReadWhileTheImageIsRewritten(int fd, void* buffer, size_t count) {
  if (gRewritePath.empty() || !IsRewritePath(fd)) return gRealRead(fd, buffer, count);
  struct stat st;
  EXPECT_EQ(stat(gRewritePath.c_str(), &st), 0);
  ssize_t got = gRealRead(fd, buffer, std::min(count, static_cast<size_t>(st.st_size / 2)));
  FILE* f = fopen(gRewritePath.c_str(), "r+b");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) {
    const uint8_t tail[16] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                              0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    fseek(f, -static_cast<long>(sizeof(tail)), SEEK_END);
    fwrite(tail, 1, sizeof(tail), f);
    fclose(f);
  }
  gRewritePath.clear();
  return got;
}

TEST_F(TravlenMainTest, AnImageWrittenWhileItIsReadIsNeitherCheckedNorSent) {
  // Every command that reads an image: what it holds is one content of the
  // file, never the start of one and the end of another.
  const char kReadError[] = "\nError 10: Error occurred while reading the file.\n";
  struct Case {
    std::vector<std::string> words;  // "upd.bin" is the image
    const char* after;               // printed after error 10, if anything
  } cases[] = {
      {{"-f", "upd.bin"}, ""},
      {{"-f", "upd.bin", "-partid", "LOCL"}, ""},
      {{"-f", "upd.bin", "-partid", "LOCL", "-instid", "1"}, ""},
      {{"-fwver", "upd.bin"}, "\nError 342: Display FW Version failed.\n"},
      {{"-partver", "FTPR", "-f", "upd.bin"}, "\nError 358: Display Partition Version failed.\n"},
  };
  Bytes image;
  ASSERT_TRUE(emu::BuildSampleImage("full", 0, &image, nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    Boot({"fwu.update_ms=500"});
    WriteFile("upd.bin", image);
    // Made long ago: the write moves its times whatever the clock's grain.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("upd.bin").c_str(), old, 0), 0);
    std::vector<std::string> words = c.words;
    for (std::string& w : words) {
      if (w == "upd.bin") w = Path("upd.bin");
    }
    gRealRead = Os().read;
    Os().read = ReadWhileTheImageIsRewritten;
    gRewritePath = Path("upd.bin");
    int exitValue = Travlen(words);
    Os().read = gRealRead;
    EXPECT_TRUE(gRewritePath.empty()) << "the image was read";
    gRewritePath.clear();
    EXPECT_EQ(exitValue, 1) << Out();
    EXPECT_NE(Out().find(std::string(kReadError) + c.after), std::string::npos) << Out();
    EXPECT_TRUE(Model().starts.empty()) << "nothing is sent";
  }
}

TEST_F(TravlenMainTest, ARefusedRestartIsShownAfterTheLogsWereClosed) {
  Boot({"fwu.update_ms=500"});
  platform().recorder.rebootResult = -1;
  WriteFile("upd.bin", emu::BuildRestoreImage(Part("FTPR", 0, 0x2000)));
  EXPECT_EQ(Travlen({"-f", Path("upd.bin"), "-forcereset", "-verbose", Path("v.log")}), 1);
  EXPECT_EQ(platform().recorder.reboots.size(), 1u);
  const char kShown[] = "\nError 3: Internal Error. Unexpected error occurred.\n";
  EXPECT_NE(Out().find(kShown), std::string::npos) << Out();
  // The verbose log was complete and closed before the restart was asked.
  std::vector<uint8_t> log = ReadFile("v.log");
  std::string text(log.begin(), log.end());
  EXPECT_EQ(text.find("Error 3"), std::string::npos);
  EXPECT_NE(text.find("Performing system reset.\n"), std::string::npos);
}

}  // namespace
