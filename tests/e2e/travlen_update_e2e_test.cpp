// Travlen's commands end to end: the built harness run as a subprocess over
// the emulated platform, with update images made by the image builder, and
// the screen text, exit value, error log and the emulator's trace checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "emulator/engine/update_images.h"
#include "tests/e2e/emulate_run.h"

namespace {

using Bytes = std::vector<uint8_t>;
using e2e::Cat;
using e2e::RunResult;

emu::PartitionContents Part(const char* id, uint16_t minor, uint32_t instance, uint32_t length) {
  emu::PartitionContents p;
  p.id = id;
  p.major = 16;
  p.minor = minor;
  p.hotfix = 15;
  p.build = 1620;
  p.instanceId = instance;
  p.length = length;
  return p;
}

// A full image for the reference engine (FTPR 16.0.15.1620, LOCL 1, WCOD
// 0x5A43 expected) whose FTPR carries the given minor version.
Bytes FullImage(uint16_t ftprMinor) {
  emu::FullImageContents desc;
  desc.table = {Part("FTPR", ftprMinor, 0, 0x3000), Part("NFTP", 0, 0, 0x2000),
                Part("RBEP", 0, 0, 0x1000),         Part("LOCL", 0, 1, 0x1800),
                Part("WCOD", 0, 0x5A41, 0x1000),    Part("IOMP", 0, 0, 0x1000)};
  desc.chain = {Part("WCOD", 0, 0x5A43, 0x1400)};
  return emu::BuildFullImage(desc);
}

class TravlenRun : public e2e::RunDirTest {
 protected:
  TravlenRun() : RunDirTest("e2e-travlen") {}

  void SetUp() override {
    RunDirTest::SetUp();
    if (HasFatalFailure()) return;
    NextWorkDir();
  }

  // build/emulate [--set ...] --trace trace.txt travlen ARGS..., with the
  // keyboard input given (end of input after it).
  RunResult Travlen(const std::vector<std::string>& args, const std::vector<std::string>& sets = {},
                    const std::string& input = "") {
    std::vector<std::string> words;
    for (const std::string& s : sets) words.insert(words.end(), {"--set", s});
    words.insert(words.end(), {"--trace", "trace.txt", "travlen"});
    words.insert(words.end(), args.begin(), args.end());
    RunResult r = Run("emulate", words, &input);
    // Nothing the tool opened is left open at its end.
    EXPECT_TRUE(r.Traced("open-descriptors").empty()) << r.trace;
    return r;
  }
};

constexpr char kDoNotPowerOff[] =
    "Warning: Do not exit the process or power off the machine before the firmware update "
    "process ends.";

TEST_F(TravlenRun, FullUpdateSendsTheAssembledImageAndFollowsItsProgress) {
  Bytes image = FullImage(1);
  Put("upd.bin", image);
  RunResult r = Travlen({"-f", "upd.bin"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_TRUE(r.Shows("Checking firmware parameters...\n"));
  EXPECT_TRUE(r.Shows(kDoNotPowerOff));
  EXPECT_TRUE(r.Shows("Sending the update image to FW for verification:  [ 10% ]\r"));
  EXPECT_TRUE(r.Shows("Sending the update image to FW for verification:  [ COMPLETE ]\n"));
  EXPECT_TRUE(r.Shows("\n\n\n                        Do not Interrupt\rFW Update:  [   "));
  // 5 s from END to 100 percent, one look every 250 ms from 100 ms after END.
  EXPECT_TRUE(r.Shows("FW Update:  [  52% (\\)]\r"));
  EXPECT_TRUE(r.Shows("FW Update:  [ 100% ("));
  EXPECT_TRUE(r.EndsWith(")]\r\nFW Update completed successfully.\n")) << r.out;
  EXPECT_FALSE(r.hasErrorLog);

  // FTPR, NFTP, RBEP, then the engine's LOCL, the chained WCOD it expects
  // and IOMP.
  const uint32_t total = 0x3000 + 0x2000 + 0x1000 + 0x1800 + 0x1400 + 0x1000;
  std::vector<std::string> fwu = r.Traced("fwu");
  ASSERT_FALSE(fwu.empty()) << r.trace;
  EXPECT_EQ(fwu[0], Cat("START length ", std::to_string(total),
                        " type 0 partition 0 oem 00000000-0000-0000-0000-000000000000"));
  size_t pieces = 0;
  uint32_t sent = 0;
  for (size_t i = 1; i < fwu.size() && fwu[i].rfind("DATA ", 0) == 0; ++i, ++pieces) {
    uint32_t length = static_cast<uint32_t>(atoi(fwu[i].c_str() + 5));
    EXPECT_EQ(fwu[i], Cat("DATA ", std::to_string(length), " bytes at ", std::to_string(sent)));
    sent += length;
    if (sent < total) {
      EXPECT_EQ(length, 4084u) << fwu[i];
    }
  }
  EXPECT_EQ(sent, total);
  EXPECT_EQ(pieces, (total + 4083) / 4084);
  ASSERT_GT(fwu.size(), pieces + 1);
  EXPECT_EQ(fwu[pieces + 1].rfind(Cat("END after ", std::to_string(total), " bytes in ",
                                      std::to_string(pieces), " pieces"),
                                  0),
            0u)
      << fwu[pieces + 1];
}

TEST_F(TravlenRun, ResetTypeDecidesTheClosingMessage) {
  struct Case {
    const char* resetType;
    const char* text;
  } cases[] = {
      {"0", "FW Update completed successfully.\n"},
      {"2", "FW Update completed successfully.\n"},
      {"1", "FW Update completed successfully and a reboot will run the new FW.\n"},
  };
  for (const Case& c : cases) {
    NextWorkDir();
    Put("upd.bin", FullImage(1));
    RunResult r =
        Travlen({"-f", "upd.bin", "-verbose"}, {std::string("fwu.reset_type=") + c.resetType});
    EXPECT_EQ(r.exitValue, 0) << r.out;
    EXPECT_TRUE(
        r.Shows(std::string("Firmware last update reset type = ") + c.resetType + "\n" + c.text))
        << r.out;
    EXPECT_TRUE(r.Shows("Local FWUpdate is Enabled\n"));
    EXPECT_TRUE(r.Shows("\n*****\tImage Info\t******\nVersion  \t\t: 16.1.15.1620 \n"));
  }
}

TEST_F(TravlenRun, ChecksBeforeAFullUpdate) {
  struct Case {
    const char* name;
    uint16_t ftprMinor;
    std::vector<std::string> args;
    std::vector<std::string> sets;
    const char* input;
    int exitValue;
    const char* shows;
    bool sent;
  } cases[] = {
      {"same version",
       0,
       {},
       {},
       "",
       1,
       "\nError 328: Full FW Update using same version is not allowed. Include -allowsv in "
       "command line to allow it.\n",
       false},
      {"same version allowed",
       0,
       {"-allowsv"},
       {},
       "",
       0,
       "FW Update completed successfully.\n",
       true},
      {"downgrade answered no",
       0,
       {},
       {"engine.modules=FTPR=16.1.0.0"},
       "n\n",
       1,
       "Warning: The Update Image version is lower than the current FW version.\n"
       "Are you sure you want to perform a Firmware Downgrade? <Y/N>: "
       "\nError 239: User selected to cancel the operation.\n",
       false},
      {"downgrade with -y",
       0,
       {"-y"},
       {"engine.modules=FTPR=16.1.0.0"},
       "",
       0,
       "Warning: The Update Image version is lower than the current FW version.\nY \n",
       true},
      {"downgrade with -silent", 0, {"-silent"}, {"engine.modules=FTPR=16.1.0.0"}, "", 0, "", true},
      {"battery with -y",
       1,
       {"-y"},
       {"fwu.power_source=battery"},
       "",
       0,
       "Warning: The system is in DC mode, if the system loses power you will have to run "
       "firmware update.\nY \n",
       true},
      {"battery answered no",
       1,
       {},
       {"fwu.power_source=battery"},
       "N\n",
       1,
       "\nError 239: User selected to cancel the operation.\n",
       false},
      {"power source unknown",
       1,
       {},
       {"fwu.power_source=unknown"},
       "y\n",
       0,
       "Warning: It is recommended to plug in AC power. Please verify power source before "
       "continuing.\n",
       true},
      {"updates disabled",
       1,
       {},
       {"engine.rule.fw_update=0"},
       "",
       1,
       "\nError 340: FW Update is disabled. ORAKBX has options to disable / enable FW Update.\n",
       false},
      {"no such file", 1, {}, {}, "", 1, "\nError 189: File does not exist.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextWorkDir();
    if (std::string(c.name) != "no such file") Put("upd.bin", FullImage(c.ftprMinor));
    std::vector<std::string> args = {"-f", "upd.bin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Travlen(args, c.sets, c.input);
    EXPECT_EQ(r.exitValue, c.exitValue) << r.out;
    EXPECT_TRUE(r.Shows(c.shows)) << r.out;
    EXPECT_EQ(!r.Traced("fwu").empty(), c.sent) << r.trace;
    if (std::string(c.name) == "downgrade with -silent") {
      EXPECT_FALSE(r.Shows("Checking firmware parameters")) << "a silent run shows nothing";
    }
  }
}

TEST_F(TravlenRun, OemIdMismatchIsRefusedAtStart) {
  Put("upd.bin", FullImage(1));
  RunResult r = Travlen({"-f", "upd.bin", "-oemid", "00112233-4455-6677-8899-aabbccddeeff"},
                        {"fwu.oem_id=00112233-4455-6677-8899-aabbccddeef0"});
  EXPECT_EQ(r.exitValue, 1) << r.out;
  EXPECT_TRUE(
      r.Shows("\nError 341: Firmware update cannot be initiated because the OEM ID "
              "given for FW Update did not match the OEM ID in the FW.\n"))
      << r.out;
  EXPECT_NE(r.errorLog.find("Error 341"), std::string::npos);
  std::vector<std::string> fwu = r.Traced("fwu");
  ASSERT_EQ(fwu.size(), 2u) << r.trace;
  EXPECT_EQ(fwu[0].rfind("START length ", 0), 0u);
  EXPECT_NE(fwu[0].find(" oem 00112233-4455-6677-8899-aabbccddeeff"), std::string::npos);
  EXPECT_EQ(fwu[1], "START refused with status 0x216");
  // The connection is closed right after the refusal.
  EXPECT_GT(r.TimeOf("engine.disconnect fw-update"), 0);

  NextWorkDir();
  Put("upd.bin", FullImage(1));
  r = Travlen({"-f", "upd.bin", "-oemid", "00112233-4455-6677-8899-aabbccddeef0"},
              {"fwu.oem_id=00112233-4455-6677-8899-aabbccddeef0"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
}

TEST_F(TravlenRun, UpdateFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> sets;
    const char* shows;
    double secondsAfterEnd;  // at least, in virtual time
  } cases[] = {
      {"frozen percentage",
       {"fwu.stall_at=40"},
       "\nError 339: Update operation timed-out; cannot determine if the operation succeeded.\n",
       60.0},
      {"final error status", {"fwu.final_status=0x209"}, "\nError 337: ", 0},
      {"no END reply", {"fwu.silent_at=end"}, "\nError 25: TAVIK Timeout.\n", 15.0},
      {"DATA refused", {"fwu.data_status=0x209", "fwu.data_error_at=3"}, "\nError 337: ", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextWorkDir();
    Put("upd.bin", FullImage(1));
    RunResult r = Travlen({"-f", "upd.bin", "-verbose"}, c.sets);
    EXPECT_EQ(r.exitValue, 1) << r.out;
    EXPECT_TRUE(r.Shows(c.shows)) << r.out;
    if (c.secondsAfterEnd < 0) {
      EXPECT_FALSE(r.Shows("Do not Interrupt")) << "no progress after a failed send";
      continue;
    }
    EXPECT_TRUE(r.Shows("FW Error Code: 0x")) << r.out;
    double end = r.TimeOf("fwu END after");
    double exit = r.TimeOf(" exit ");
    ASSERT_GT(end, 0) << r.trace;
    EXPECT_GE(exit - end, c.secondsAfterEnd) << r.trace;
  }
}

TEST_F(TravlenRun, ForceResetRebootsAfterTheLogIsWritten) {
  Put("upd.bin", FullImage(1));
  RunResult r = Travlen({"-f", "upd.bin", "-forcereset", "-verbose", "v.log"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  std::string log = WorkFile("v.log");
  EXPECT_EQ(log, r.out) << "the log holds the screen text up to the restart";
  EXPECT_TRUE(log.size() >= 25 && log.substr(log.size() - 25) == "Performing system reset.\n")
      << log;
  double sync = r.TimeOf(" sync ");
  double reboot = r.TimeOf(" reboot ");
  EXPECT_GT(sync, 0) << r.trace;
  EXPECT_GE(reboot, sync) << r.trace;
  EXPECT_EQ(r.Traced("reboot").size(), 1u);

  EXPECT_EQ(r.Traced("reboot")[0], "0x1234567");
}

TEST_F(TravlenRun, PartialAndInstanceUpdates) {
  Bytes chain = emu::BuildChain(
      {Part("LOCL", 0, 1, 0x1000), Part("LOCL", 0, 2, 0x1200), Part("WCOD", 0, 0x5A43, 0x1400)});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> sets;
    int exitValue;
    const char* shows;
    const char* start;  // the START line, or "" when nothing is sent
  } cases[] = {
      {"LOCL, the expected instance",
       {"-partid", "locl"},
       {},
       0,
       "FW Update completed successfully.\n",
       "START length 4096 type 1 partition LOCL"},
      {"LOCL instance 2",
       {"-partid", "LOCL", "-instid", "2"},
       {},
       0,
       "FW Update completed successfully.\n",
       "START length 4608 type 1 partition LOCL"},
      {"instance id in hexadecimal",
       {"-partid", "locl", "-instid", "0x1"},
       {},
       0,
       "",
       "START length 4096 type 1 partition LOCL"},
      {"WCOD already at the expected instance",
       {"-partid", "wcod"},
       {},
       0,
       "WLAN uCode is already updated to the expected instance. Include -allowsv in command "
       "line to force update.\n",
       ""},
      {"WCOD forced",
       {"-partid", "wcod", "-allowsv"},
       {},
       0,
       "",
       "START length 5120 type 1 partition WCOD"},
      {"WCOD behind",
       {"-partid", "wcod"},
       {"engine.ipu=WCOD=0x5A41/0x5A43"},
       0,
       "",
       "START length 5120 type 1 partition WCOD"},
      {"invalid instance id",
       {"-partid", "locl", "-instid", "zz"},
       {},
       1,
       "\nError 283: Detected invalid hex value.\n",
       ""},
      {"invalid partition id",
       {"-partid", "abcd"},
       {},
       1,
       "\nError 472: Invalid Partition ID. Use a Partition ID which is on the Flash Image.\n",
       ""},
      {"five characters", {"-partid", "wcodx"}, {}, 1, "\nError 472: ", ""},
      {"not the engine's",
       {"-partid", "isic"},
       {},
       1,
       "\nError 331: The partition provided is not supported by the platform.\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextWorkDir();
    Put("part.bin", chain);
    std::vector<std::string> args = {"-f", "part.bin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Travlen(args, c.sets);
    EXPECT_EQ(r.exitValue, c.exitValue) << r.out;
    EXPECT_TRUE(r.Shows(c.shows)) << r.out;
    std::vector<std::string> fwu = r.Traced("fwu");
    if (c.start[0] == '\0') {
      EXPECT_TRUE(fwu.empty()) << r.trace;
    } else {
      ASSERT_FALSE(fwu.empty()) << r.trace;
      EXPECT_EQ(fwu[0].rfind(c.start, 0), 0u) << fwu[0];
    }
  }

  // A restore image is no partial image.
  NextWorkDir();
  Put("rp.bin", emu::BuildRestoreImage(Part("FTPR", 0, 0, 0x2000)));
  RunResult r = Travlen({"-f", "rp.bin", "-partid", "locl"});
  EXPECT_EQ(r.exitValue, 1);
  EXPECT_TRUE(
      r.Shows("\nError 508: Update Image has wrong structure for Partial Update "
              "operation.\n"))
      << r.out;
}

TEST_F(TravlenRun, SavedRestorePointRestoresUnchanged) {
  RunResult r = Travlen({"-save", "rp.bin"}, {"fwu.rp_size=40000"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  EXPECT_TRUE(r.Shows("\nSTATUS: restore point operation success.\n"));
  std::string saved = WorkFile("rp.bin");
  EXPECT_EQ(saved.size(), 40000u);
  std::string dir = work_;

  // The same again: the file exists.
  r = Travlen({"-save", "rp.bin"});
  EXPECT_EQ(r.exitValue, 1);
  EXPECT_TRUE(
      r.Shows("\nError 488: File already exists.\n\nError 329: Restore Point Image "
              "Failure. Reboot may be required.\n"))
      << r.out;
  EXPECT_EQ(WorkFile("rp.bin"), saved);

  // A restore point runs the running version: it needs -allowsv, and it is
  // sent as it is.
  NextWorkDir();
  std::filesystem::copy_file(dir + "/rp.bin", work_ + "/rp.bin");
  r = Travlen({"-f", "rp.bin", "-allowsv"});
  EXPECT_EQ(r.exitValue, 0) << r.out;
  std::vector<std::string> fwu = r.Traced("fwu");
  ASSERT_FALSE(fwu.empty());
  EXPECT_EQ(fwu[0].rfind("START length 40000 type 0 partition 0 ", 0), 0u) << fwu[0];

  // A download that fails leaves no file.
  NextWorkDir();
  r = Travlen({"-save", "rp.bin"}, {"fwu.rp_bad_offset_at=2"});
  EXPECT_EQ(r.exitValue, 1);
  EXPECT_TRUE(r.Shows("\nError 329: ")) << r.out;
  EXPECT_FALSE(WorkExists("rp.bin"));
}

TEST_F(TravlenRun, VersionAndVendorDisplays) {
  Put("upd.bin", FullImage(1));
  Put("part.bin", emu::BuildChain({Part("LOCL", 3, 1, 0x1000)}));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> sets;
    int exitValue;
    const char* shows;
  } cases[] = {
      {{"-fwver"}, {}, 0, "FW Version 16.0.15.1620\n"},
      {{"-fwver", "upd.bin"}, {}, 0, "FW Version 16.1.15.1620\n"},
      {{"-fwver", "missing.bin"},
       {},
       1,
       "\nError 189: File does not exist.\n\nError 342: Display FW Version failed.\n"},
      {{"-partver", "wcod"}, {"engine.modules=WCOD=3.4.5.6"}, 0, "WCOD Version: 3.4.5.6\n"},
      {{"-partver", "locl", "-f", "part.bin"}, {}, 0, "LOCL Version: 16.3.15.1620\n"},
      {{"-partver", "isif"}, {}, 1, "\nError 358: Display Partition Version failed.\n"},
      {{"-partver", "xyzw"}, {}, 1, "\nError 472: "},
      {{"-partvendor", "ftpr"},
       {"engine.modules=FTPR=16.0.15.1620/0x7A1E"},
       0,
       "FTPR Vendor ID: 0x7a1e\n"},
      {{"-partvendor", "isif"}, {}, 1, "\nError 473: Display Partition Vendor ID failed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    RunResult r = Travlen(c.args, c.sets);
    EXPECT_EQ(r.exitValue, c.exitValue) << r.out;
    EXPECT_TRUE(r.Shows(c.shows)) << r.out;
  }
}

}  // namespace
