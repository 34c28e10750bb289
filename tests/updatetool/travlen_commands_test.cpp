// Travlen's command helpers and its progress loop, in process on the
// emulated platform: partition ids, the send progress line, the stall
// time-out counted in polls of virtual time, the end of an update with its
// reset type, and the restart of -FORCERESET after the logs are closed.

#include "updatetool/travlen_commands.h"

#include <string.h>
#include <sys/reboot.h>

#include <string>
#include <vector>

#include "emulator/core/tool_run.h"
#include "update_fixture.h"
#include "updatetool/travlen_params.h"

namespace {

using Bytes = std::vector<uint8_t>;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TravlenPartitionId, AcceptsUpdatablePartitionsInAnyCase) {
  struct Case {
    const char* text;
    u32 status;
    const char* after;
  } cases[] = {
      {"wcod", 0, "WCOD"},
      {"Locl", 0, "LOCL"},
      {"pmcp", 0, "PMCP"},
      {"FTPR", 0, "FTPR"},
      {"isif", 0, "ISIF"},
      {"pcmp", travlen::kErrInvalidPartitionId, "PCMP"},
      {"WCODX", travlen::kErrInvalidPartitionId, "WCODX"},
      {"WCO", travlen::kErrInvalidPartitionId, "WCO"},
      {"ABCD", travlen::kErrInvalidPartitionId, "ABCD"},
      {"", travlen::kErrInvalidPartitionId, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[16];
    strcpy(text, c.text);
    u32 id = 0;
    EXPECT_EQ(travlen::ValidatePartitionId(text, &id), c.status);
    EXPECT_STREQ(text, c.after);
    if (c.status == 0) {
      EXPECT_EQ(memcmp(&id, c.after, 4), 0);
    }
  }
  u32 id = 0;
  EXPECT_EQ(travlen::ValidatePartitionId(nullptr, &id), kToolInternalError);
}

class TravlenLoopTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    travlen::ResetOptions();
  }
  void TearDown() override {
    travlen::ResetOptions();
    UpdateTest::TearDown();
  }
  // Sends a small image and runs the loop; the virtual seconds it took.
  u32 SendAndFollow(double* seconds = nullptr) {
    Bytes image(3000, 0x5A);
    u32 status = sendUpdateImage(image.data(), 3000, kFwuUpdateTypeFull, 0, nullptr, nullptr);
    if (status != 0) return status;
    double start = Seconds();
    status = travlen::RunProgressLoop();
    if (seconds != nullptr) *seconds = Seconds() - start;
    return status;
  }
};

TEST_F(TravlenLoopTest, SendProgressLineWithoutOverflow) {
  Boot();
  travlen::DisplaySendProgress(0, 100);
  travlen::DisplaySendProgress(50000000, 100000000);  // past 2^32 when multiplied by 100
  travlen::DisplaySendProgress(4294967294u, 4294967295u);
  travlen::DisplaySendProgress(4294967295u, 4294967295u);
  travlen::DisplaySendProgress(1, 0);
  EXPECT_EQ(Out(),
            "Sending the update image to FW for verification:  [ 0% ]\r"
            "Sending the update image to FW for verification:  [ 50% ]\r"
            "Sending the update image to FW for verification:  [ 99% ]\r"
            "Sending the update image to FW for verification:  [ COMPLETE ]\n");
}

TEST_F(TravlenLoopTest, FrozenPercentageTimesOutAtAPercentageCheck) {
  // The percentage is compared every 121 polls with the one of the check
  // before, which starts as 0.
  struct Case {
    const char* stallAt;
    size_t polls;
    double seconds;
    const char* shown;
  } cases[] = {
      {"0", 121, 30.25, "[   0% (/)]\r"},
      {"30", 242, 60.5, "[  30% (/)]\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stallAt);
    Boot({std::string("fwu.stall_at=") + c.stallAt, "fwu.update_ms=1000"});
    double seconds = 0;
    EXPECT_EQ(SendAndFollow(&seconds), travlen::kErrUpdateTimedOut);
    EXPECT_EQ(Count(Out(), "FW Update:  ["), c.polls);
    EXPECT_NEAR(seconds, c.seconds, 0.1);
    EXPECT_NE(Out().find(c.shown), std::string::npos);
    EXPECT_EQ(gFwuClient.connected, 0) << "the connection is given back";
  }
}

TEST_F(TravlenLoopTest, FrozenAtHundredWithoutFinishedBitTimesOutToo) {
  Boot({"fwu.stall_at=100", "fwu.update_ms=1000"});
  EXPECT_EQ(SendAndFollow(), travlen::kErrUpdateTimedOut);
  EXPECT_NE(Out().find("[   0% ("), std::string::npos);
}

TEST_F(TravlenLoopTest, SlowButMovingPercentageNeverTimesOut) {
  // One percent every 29 s: the percentage is checked every 30.25 s and has
  // always moved; the update fails at 3 percent after about 87 s.
  Boot({"fwu.update_ms=2900000", "fwu.final_status=0x209", "fwu.fail_at=3"});
  double seconds = 0;
  EXPECT_EQ(SendAndFollow(&seconds), 337u);
  EXPECT_GT(seconds, 86.0);
  EXPECT_GT(Count(Out(), "FW Update:  ["), 121u * 2);
}

TEST_F(TravlenLoopTest, EndOfTheUpdateByResetType) {
  struct Case {
    const char* resetType;
    const char* text;
  } cases[] = {
      {"0", "FW Update completed successfully.\n"},
      {"2", "FW Update completed successfully.\n"},
      {"1", "FW Update completed successfully and a reboot will run the new FW.\n"},
      {"3", "FW Update completed successfully and a reboot will run the new FW.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resetType);
    Boot({std::string("fwu.reset_type=") + c.resetType, "fwu.update_ms=1000"});
    SetVerbose(1);
    ASSERT_EQ(SendAndFollow(), 0u);
    std::string out = Out();
    EXPECT_EQ(out.find("\n\n\n                        Do not Interrupt\r"), 0u);
    EXPECT_NE(out.find("FW Update:  [ 100% ("), std::string::npos);
    EXPECT_NE(out.find(")]\r\nFW Error Code: 0x0\n"), std::string::npos);
    EXPECT_NE(
        out.find(std::string("Firmware last update reset type = ") + c.resetType + "\n" + c.text),
        std::string::npos);
    EXPECT_EQ(gFwuClient.connected, 0);
  }
}

TEST_F(TravlenLoopTest, FinalErrorStatusEndsTheLoop) {
  Boot({"fwu.final_status=0x209", "fwu.update_ms=1000"});
  SetVerbose(1);
  EXPECT_EQ(SendAndFollow(), 337u);
  EXPECT_NE(Out().find("\nFW Error Code: 0x209\n"), std::string::npos);
  EXPECT_EQ(Out().find("completed successfully"), std::string::npos);
}

// The port's reboot, wrapped to look at the logs at the moment of the
// restart.
int (*gRealReboot)(int) = nullptr;
std::string gVerboseLogAtReboot;
bool gVerboseLogOpenAtReboot = false;
int RebootWatch(int command) {
  std::ifstream in("verbose.log");
  std::stringstream text;
  text << in.rdbuf();
  gVerboseLogAtReboot = text.str();
  gVerboseLogOpenAtReboot = false;
  for (const std::string& path : emu::CurrentPlatform()->OpenDescriptorPaths()) {
    if (path.find("verbose.log") != std::string::npos) gVerboseLogOpenAtReboot = true;
  }
  return gRealReboot(command);
}

TEST_F(TravlenLoopTest, ForceResetRestartsAfterTheLogsAreClosed) {
  Boot({"fwu.update_ms=1000"});
  SetVerbose(1);
  ASSERT_EQ(SetLogFilePath("verbose.log", 0), 0u);
  travlen::_forceReset = 1;
  gRealReboot = Os().reboot;
  Os().reboot = RebootWatch;
  // The restart ends the run: nothing after it is printed.
  emu::ToolRun run = emu::RunUntilEnd([&] { return static_cast<int>(SendAndFollow()); });
  Os().reboot = gRealReboot;
  EXPECT_EQ(run.end, emu::RunEnd::kRestarted);
  EXPECT_EQ(platform().recorder.reboots, (std::vector<int>{RB_AUTOBOOT}));
  EXPECT_GE(platform().recorder.syncs, 1u);
  EXPECT_FALSE(gVerboseLogOpenAtReboot);
  EXPECT_NE(gVerboseLogAtReboot.find("Performing system reset.\n"), std::string::npos);
  EXPECT_EQ(Out().find("completed successfully"), std::string::npos);
}

TEST_F(TravlenLoopTest, RefusedRestartIsAToolError) {
  Boot({"fwu.update_ms=1000"});
  travlen::_forceReset = 1;
  platform().recorder.rebootResult = -1;
  EXPECT_EQ(SendAndFollow(), kToolInternalError);
  EXPECT_EQ(platform().recorder.reboots.size(), 1u);
}

}  // namespace
