// Start-up and shut-down of the OS layer over the emulated platform: the
// matrix of modes, facts and helper-driver states, with the texts written to
// standard output and the statuses returned.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/helper_driver_model.h"
#include "emulator/platform/system_programs.h"
#include "tests/vek/scratch_dir.h"
#include "vek.h"
#include "vek/src/debug_log.h"
#include "vek/src/linux/library/os_init.h"

namespace {

const char kReinstall[] = "Connection to TULL driver failed - please reinstall it!";
const char kModuleFile[] = "/lib/modules/6.1.0-emu/kernel/drivers/net/trelvik.ko";

struct StartupCase {
  const char* name;
  std::vector<std::string> settings;
  uint32_t flags;
  VekStatus initStatus;
  std::string out;  // standard output of the start-up
  // 1 helper-driver mode, 0 driverless, -1 not started, -2 not started with
  // the helper driver left connected.
  int driverMode;
  bool memOpen;  // "/dev/mem" held after start-up
  VekStatus exitStatus;
  bool loadedAfterExit;             // the helper module is still loaded after shut-down
  std::vector<std::string> ran;     // command lines that must have run
  std::vector<std::string> notRan;  // command lines that must not have run
  size_t removals;                  // delete_module calls
};

const std::vector<std::string> kHelper = {"helper.installed=1", "helper.loaded=1"};
const std::vector<std::string> kOld = {"helper.installed=1", "helper.loaded=1",
                                       "helper.version=1.3.0.0"};

std::vector<std::string> With(std::vector<std::string> base, const std::string& extra) {
  base.push_back(extra);
  return base;
}

// clang-format off
const StartupCase kCases[] = {
    // name, settings, flags, start-up status, standard output, mode, /dev/mem held,
    // shut-down status, module loaded after shut-down, programs run and not run,
    // module removals
    {"DriverlessAsTheToolsAskIt", {}, 0x101, 0, "", 0, true, 0, false,
     // The environment report probes whatever it prints.
     {"lsmod", std::string("ls ") + kModuleFile, "modinfo holm", "modinfo tervo", "modinfo quarn"},
     {"insmod", "modprobe"}, 0},
    {"FallBackWithoutHelperDriver", {}, 0x100, 0, kReinstall, 0, true, 0, false, {}, {"insmod"}, 0},
    {"NoFallBackWithoutHelperDriver", {}, 0, 0xC86A8020u, kReinstall, -1, false, 0, false, {},
     {"insmod"}, 0},
    {"NotRootDriverless", {"process.uid=1000"}, 0x101, 0xC86A8009u,
     "Insufficient security to access the VEK APIs", -1, false, 0, false, {}, {}, 0},
    {"NotRootHelperMode", With(kHelper, "process.uid=1000"), 0, 0xC86A8009u,
     "Insufficient security to access the VEK APIs", -1, false, 0, true, {}, {}, 0},
    {"NotX86", {"process.machine=aarch64"}, 0x101, 0xC86A800Fu, "Attempt to Load on Incorrect OS",
     -1, false, 0, false, {}, {}, 0},
    {"DevMemRefused", {"mem.devmem=refused"}, 0x101, 0xC86A8009u,
     "Cannot connect to /dev/mem device.", -1, false, 0, false, {}, {}, 0},
    {"HelperPresentWithFallBack", kHelper, 0x100, 0, "", 1, false, 0, false, {}, {"insmod"}, 1},
    {"HelperPresentNoFallBack", kHelper, 0, 0, "", 1, false, 0, false, {}, {"insmod"}, 1},
    {"HelperInstalledNotLoaded", {"helper.installed=1"}, 0, 0, "", 1, false, 0, false,
     {std::string("insmod ") + kModuleFile}, {"modprobe"}, 1},
    {"HelperInsmodFailsModprobeLoads", {"helper.installed=1", "kernel.insmod_fails=1"}, 0, 0, "",
     1, false, 0, false, {"modprobe trelvik"}, {}, 1},
    {"HelperCannotBeLoaded",
     {"helper.installed=1", "kernel.insmod_fails=1", "kernel.modprobe_fails=1"}, 0, 0xC86A8017u,
     kReinstall, -1, false, 0, false, {"modprobe trelvik"}, {}, 0},
    {"OldHelperStillOldAfterReload", kOld, 0, 0xC86A8021u, kReinstall, -1, false, 0, true,
     {std::string("insmod ") + kModuleFile}, {}, 1},
    {"OldHelperFallsBack", kOld, 0x100, 0, kReinstall, 0, true, 0, true, {}, {}, 1},
    {"OldHelperAccepted", kOld, 0x10000, 0, "", 1, false, 0, false, {}, {"insmod"}, 1},
    {"OldHelperReplacedByInstalledFile", With(kOld, "helper.file_version=1.2.7.0"), 0, 0, "", 1,
     false, 0, false, {std::string("insmod ") + kModuleFile}, {}, 2},
    {"HelperInUseAtShutDown", With(kHelper, "helper.users=1"), 0x100, 0, "", 1, false, 0xC86A8015u,
     true, {}, {}, 0},
    // Refused after connecting: without fall-back the driver stays connected
    // until shut-down unloads it; with fall-back it is let go, and the
    // driverless mode maps through /dev/mem.
    {"XenGuestRefused", With(kHelper, "helper.domain=2"), 0, 0xC86A800Fu,
     "Virtual machine detected - it is not supported.", -2, false, 0, false, {}, {}, 1},
    {"XenGuestFallsBack", With(kHelper, "helper.domain=2"), 0x100, 0,
     "Virtual machine detected - it is not supported.", 0, true, 0, true, {}, {}, 0},
    {"NodeMadeFromProcDevices", {"helper.installed=1", "helper.node=0"}, 0, 0, "", 1, false, 0,
     false, {std::string("insmod ") + kModuleFile}, {}, 1},
    {"IommuKeepsMappingOnDevMem", With(kHelper, "helper.iommu=1"), 0, 0, "", 1, true, 0, false,
     {}, {}, 1},
};
// clang-format on

void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class Startup : public ::testing::TestWithParam<StartupCase> {
 protected:
  void TearDown() override { _VekResetDebugPrint(); }
  vektest::ScratchDir scratch;
};

TEST_P(Startup, Matrix) {
  const StartupCase& c = GetParam();
  emu::EmulatedPlatform platform;
  std::string error;
  ASSERT_TRUE(emu::BuildScenario(platform, "reference", c.settings, &error)) << error;
  emu::EmulatorSession session(platform);
  auto helper = emu::HelperDriverModel::Of(platform);
  auto modules = emu::KernelModules::Of(platform);

  EXPECT_EQ(VekInitializeOsEx(c.flags), c.initStatus);
  EXPECT_EQ(platform.streams.out, c.out);
  if (c.driverMode >= 0) {
    EXPECT_EQ(Global_OsVariables.DriverMode, c.driverMode);
  }
  EXPECT_EQ(VekIsTullDriverConnected(), c.driverMode == 1 || c.driverMode == -2);
  EXPECT_EQ(platform.OpenVirtualCount("/dev/mem"), c.memOpen ? 1u : 0u);
  if (c.driverMode == 1) {
    // The tool's own reference, on top of the other users'.
    EXPECT_EQ(helper->references, helper->otherUsers + 1);
    if (!c.memOpen) {
      EXPECT_EQ(Global_OsVariables.PhysicalMemoryDescriptor,
                Global_OsVariables.TullDriverDescriptor);
    }
  }
  for (const std::string& command : c.ran) EXPECT_TRUE(platform.programs.Ran(command)) << command;
  for (const std::string& command : c.notRan) {
    EXPECT_FALSE(platform.programs.Ran(command)) << command;
  }
  // No program is ever started through a shell.
  for (const emu::ProgramCall& call : platform.programs.History()) {
    EXPECT_FALSE(call.viaShell) << call.commandLine;
  }

  EXPECT_EQ(VekExitOs(), c.exitStatus);
  EXPECT_EQ(modules->IsLoaded(platform, "trelvik"), c.loadedAfterExit);
  EXPECT_EQ(platform.recorder.removedModules.size(), c.removals);
  // Nothing of the layer stays open, and a second shut-down finds nothing to
  // do.
  EXPECT_EQ(platform.OpenVirtualCount("/dev/"), 0u);
  EXPECT_EQ(Global_OsVariables.PhysicalMemoryDescriptor, -1);
  EXPECT_EQ(Global_OsVariables.TullDriverDescriptor, -1);
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
  if (c.driverMode == 1 && c.exitStatus == 0) {
    EXPECT_EQ(helper->references, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Os, Startup, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StartupCase>& info) {
                           return std::string(info.param.name);
                         });

class OsLayer : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& settings) {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", settings, &error)) << error;
    session = new emu::EmulatorSession(platform);
  }
  void TearDown() override {
    VekExitOs();
    _VekResetDebugPrint();
    delete session;
  }
  vektest::ScratchDir scratch;
  emu::EmulatedPlatform platform;
  emu::EmulatorSession* session = nullptr;
};

TEST_F(OsLayer, TheRefusalLinesCanGoToStandardError) {
  Build({"process.uid=1000"});
  VekSendScreenMessagesToStandardError(1);
  EXPECT_EQ(VekInitializeOsEx(0x101), 0xC86A8009u);
  EXPECT_EQ(platform.streams.out, "");
  EXPECT_EQ(platform.streams.err, "Insufficient security to access the VEK APIs");
  // 0 puts them back where they were.
  VekSendScreenMessagesToStandardError(0);
  EXPECT_EQ(VekInitializeOsEx(0x101), 0xC86A8009u);
  EXPECT_EQ(platform.streams.out, "Insufficient security to access the VEK APIs");
}

TEST_F(OsLayer, NodeIsMadeRootOnlyWithTheMajorFromProcDevices) {
  Build({"helper.installed=1", "helper.node=0", "helper.major=231"});
  ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
  ASSERT_EQ(platform.recorder.createdNodes.size(), 1u);
  EXPECT_EQ(platform.recorder.createdNodes[0], "/dev/vek");
  std::shared_ptr<emu::Node> node = platform.files.Get("/dev/vek");
  ASSERT_TRUE(node);
  EXPECT_TRUE(S_ISCHR(node->mode));
  EXPECT_EQ(node->mode & 07777, 0600u);
  EXPECT_EQ(major(node->rdev), 231u);
  EXPECT_EQ(minor(node->rdev), 0u);
}

TEST_F(OsLayer, KernelReleaseAndHostNameNeverReachAShell) {
  // A release with shell syntax in it stays one argument of one program.
  Build({"process.release=6.1;touch${IFS}/tmp/pwned", "process.hostname=KORDOS"});
  EXPECT_FALSE(VekIsTullDriverInstalled());
  bool found = false;
  for (const emu::ProgramCall& call : platform.programs.History()) {
    if (call.argv.empty() || call.argv[0] != "ls") continue;
    found = true;
    ASSERT_EQ(call.argv.size(), 2u);
    EXPECT_EQ(call.argv[1],
              "/lib/modules/6.1;touch${IFS}/tmp/pwned/kernel/drivers/net/trelvik/trelvik.ko");
  }
  EXPECT_TRUE(found);
}

TEST_F(OsLayer, KernelTwoFourCountsAsInstalledAndLoadsByName) {
  Build({"process.release=2.4.37"});
  EXPECT_TRUE(VekIsTullDriverInstalled());
  EXPECT_EQ(_VekLoadTullDriver(), 0xC86A8017u);  // no such module on this platform
  EXPECT_TRUE(platform.programs.Ran("insmod -f -k -s trelvik"));
  EXPECT_TRUE(platform.programs.Ran("modprobe trelvik"));
}

TEST_F(OsLayer, UnloadFailuresAreReported) {
  Build(kHelper);
  ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
  platform.recorder.deleteModuleResult = EBUSY;
  EXPECT_EQ(VekExitOs(), 0xC86A8018u);
  EXPECT_FALSE(platform.files.Exists("/dev/vek"));
}

TEST_F(OsLayer, VersionQueriesUseTheirOwnDescriptor) {
  Build(kHelper);
  char version[32] = {};
  EXPECT_EQ(VekGetDriverVersion(version), VEK_SUCCESS);
  EXPECT_STREQ(version, "1.2.0.0");
  EXPECT_TRUE(_VekIsTullDriverVersionCorrect());
  EXPECT_EQ(platform.OpenVirtualCount("/dev/vek"), 0u);
  EXPECT_EQ(VekGetDriverVersion(nullptr), VEK_INVALID_PARAMETER);

  // An empty version text is a failed query.
  emu::HelperDriverModel::Of(platform)->version = "";
  EXPECT_EQ(VekGetDriverVersion(version), 0xC86A2015u);
  EXPECT_FALSE(_VekIsTullDriverVersionCorrect());
  // A failing ioctl too.
  emu::HelperDriverModel::Of(platform)->version = "1.2.9";
  emu::FaultRule rule;
  rule.call = "ioctl";
  rule.path = "/dev/vek";
  platform.faults.Add(rule);
  EXPECT_EQ(VekGetDriverVersion(version), 0xC86A2015u);
  EXPECT_EQ(_VekGetTullDriverReferenceCounter(), 0xFFFFFFFFu);
}

TEST_F(OsLayer, WithoutHelperDriverTheQueriesReportNotLoaded) {
  Build({});
  char version[32];
  EXPECT_EQ(VekGetDriverVersion(version), 0xC86A8019u);
  EXPECT_EQ(_VekGetTullDriverReferenceCounter(), 0xFFFFFFFFu);
  EXPECT_EQ(_VekConnectToTullDriver(), 0xC86A8019u);
  EXPECT_EQ(_VekDisconnectFromTullDriver(), VEK_SUCCESS);
  uint8_t isVirtual = 7;
  EXPECT_EQ(VekIsVirtualMachine(&isVirtual), 0xC86A8022u);
  EXPECT_EQ(isVirtual, 7);
  EXPECT_EQ(VekIsVirtualMachine(nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekEnableTullDriverLogs(), 0xC86A8022u);
  EXPECT_EQ(_VekDisableTullDriverLogs(), 0xC86A8022u);
  EXPECT_EQ(_VekMakeTullDriverNode(), 0xC86A8017u);  // no " vek" line
}

TEST(OsLayerNode, TheNodeTakesOnlyTheNumberOfTheDriversOwnLine) {
  // "/proc/devices" as the system gives it: the node is made only for a line
  // that is a number and the driver's name, and with that number.
  struct Case {
    const char* lines;
    unsigned major;  // 0: no node
  } cases[] = {
      {"240 vek\n", 240},
      {"  9 vek\n", 9},
      {"241 vekbus\n240 vek\n", 240},  // another driver's name begins so
      {"xx vek\n", 0},                 // no number: not major 0
      {"\xff\xff vek\n", 0},
      {"0 vek\n", 0},
      {"99999 vek\n", 0},  // past what a major number can be
      {"240 vek extra\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    emu::EmulatedPlatform platform;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference",
                                   {"helper.installed=1", "helper.loaded=1", "helper.node=0"}));
    emu::EmulatorSession session(platform);
    platform.files.Remove("/proc/devices");
    platform.files.AddFile("/proc/devices", std::string("Character devices:\n  1 mem\n") + c.lines,
                           0444);
    EXPECT_EQ(_VekMakeTullDriverNode(), c.major != 0 ? VEK_SUCCESS : 0xC86A8017u);
    auto node = platform.files.Get("/dev/vek");
    ASSERT_EQ(node != nullptr, c.major != 0);
    if (node) {
      EXPECT_EQ(major(node->rdev), c.major);
    }
  }
}

TEST_F(OsLayer, DriverLogsAreSwitchedThroughTheDriver) {
  Build(kHelper);
  ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
  auto helper = emu::HelperDriverModel::Of(platform);
  EXPECT_EQ(_VekEnableTullDriverLogs(), VEK_SUCCESS);
  EXPECT_TRUE(helper->driverLog);
  EXPECT_EQ(_VekDisableTullDriverLogs(), VEK_SUCCESS);
  EXPECT_FALSE(helper->driverLog);
}

TEST_F(OsLayer, EnvironmentReportGoesToTheSdkLogFile) {
  Build({"process.env=TULL_DEBUG_LOG=0x00004000", "net.tervo.version=none"});
  ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  VekExitOs();
  std::string log = vektest::ReadFile(scratch.File("TULLSDK.LOG"));
  const char* const kLines[] = {
      ": Debug print enabled by system variable\n",
      ": VekInitializeOsEx: Driverless mode initialized\n",
      ": =========== ENVIRONMENTAL INFO ===========\n",
      ": "
      "     SDK mask            : 0x00004000                  \n",
      ": "
      "     DBG mask            : 0x00000000                  \n",
      ": "
      "     OS Type             : LINUX64E        (CORRECT)                 \n",
      ": "
      "     TULL Driver           : NOT INSTALLED, NOT LOADED, NOT CONNECTED              \n",
      ": "
      "     Expected TULL driver version  : 1.2.x.x       \n",
      ": "
      "     QUARN  Version       : 2.24.6-k                      \n",
      ": "
      "     TERVO Version       : Base driver not found                      \n",
      ": "
      "     HOLM   Version       : 5.19.4-k                      \n",
      ": "
      "     Legacy drivers not available\n",
  };
  size_t at = 0;
  for (const char* line : kLines) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n--- in ---\n" << log;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(log.find("TULL driver version :"), std::string::npos);  // not loaded
  // Every report line carries the report's mask.
  EXPECT_NE(log.find("ffffffff:"), std::string::npos);
}

TEST_F(OsLayer, EnvironmentReportShowsTheLoadedDriversVersion) {
  Build(With(kOld, "process.env=TULL_DEBUG_LOG=0x00004000"));
  ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  VekExitOs();
  std::string log = vektest::ReadFile(scratch.File("TULLSDK.LOG"));
  EXPECT_NE(
      log.find("     TULL Driver           : INSTALLED, LOADED, NOT CONNECTED              \n"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("     TULL driver version : 1.3.0.0 (INCORRECT)                   \n"),
            std::string::npos);
}

TEST_F(OsLayer, StartingAgainAfterShutDownBeginsAfresh) {
  Build({"process.env=TULL_DEBUG_LOG=0x00004000"});
  for (int run = 0; run < 3; ++run) {
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS) << run;
    EXPECT_EQ(Global_SdkDebugPrintMask, 0x4000u);
    ASSERT_EQ(VekExitOs(), VEK_SUCCESS) << run;
    EXPECT_EQ(Global_SdkDebugPrintMask, 0u);
    EXPECT_EQ(Global_SdkDebugFilePointer, nullptr);
  }
  // A run without the variable prints nothing.
  platform.facts.env.clear();
  std::string before = vektest::ReadFile(scratch.File("TULLSDK.LOG"));
  ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
  EXPECT_EQ(vektest::ReadFile(scratch.File("TULLSDK.LOG")), before);
  EXPECT_EQ(platform.OpenDescriptorCount(), 0u);
}

TEST(OsLayerRuns, AFailedStartUpLeavesNoLogSwitchedOnForTheNextOne) {
  // A start-up that fails is not followed by a shut-down (the tools stop
  // only a layer that started), so what its environment switched on must
  // not outlive the next start-up's reading of the environment.
  const struct {
    const char* name;
    const char* env;
  } kCases[] = {
      {"SDK log file", "process.env=TULL_DEBUG_LOG=0x00004000"},
      {"syslog", "process.env=TULL_DEBUG_LOG=0x00004000;TULL_DEBUG_SYSLOG=TRUE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    vektest::ScratchDir scratch;
    {
      emu::EmulatedPlatform failing;
      ASSERT_TRUE(emu::BuildScenario(failing, "reference", {c.env, "process.uid=1000"}));
      emu::EmulatorSession session(failing);
      ASSERT_EQ(VekInitializeOsEx(0x101), 0xC86A8009u);
    }
    emu::EmulatedPlatform next;
    ASSERT_TRUE(emu::BuildScenario(next, "reference"));
    emu::EmulatorSession session(next);
    ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
    std::string sdkBefore = vektest::ReadFile(scratch.File("TULLSDK.LOG"));
    EXPECT_EQ(Global_SdkDebugPrintMask, 0u);
    EXPECT_EQ(Global_SdkDebugFilePointer, nullptr);
    EXPECT_EQ(Global_DebugPrintToSyslog, 0);
    VekMaskedDebugPrint(0x4000, "after the failed start-up\n");
    EXPECT_EQ(vektest::ReadFile(scratch.File("TULLSDK.LOG")), sdkBefore);
    EXPECT_TRUE(next.syslog.empty());
    EXPECT_EQ(next.files.Read("/var/log/trelvik.log"), "");
    EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
    _VekResetDebugPrint();
  }
}

TEST_F(OsLayer, ProgramsRunFromArgumentVectors) {
  Build({});
  const char* const modinfo[] = {"modinfo", "holm", nullptr};
  char file[256] = {};
  EXPECT_EQ(_VekScanResponseOfCommand(modinfo, 0xC86A2050u, "filename: %255s", file), VEK_SUCCESS);
  EXPECT_STREQ(file, "/lib/modules/6.1.0-emu/kernel/drivers/net/ethernet/holm/holm.ko");
  int number = 0;
  EXPECT_EQ(_VekScanResponseOfCommand(modinfo, 0xC86A2050u, "%d", &number), 0xC86A2050u);
  const char* const missing[] = {"no-such-program", nullptr};
  EXPECT_EQ(_VekScanResponseOfCommand(missing, 0xC86A2050u, "%d", &number), 0xC86A2050u);
  EXPECT_EQ(_VekScanResponseOfCommand(nullptr, 0xC86A2050u, "%d", &number), 1u);
  EXPECT_EQ(_VekScanResponseOfCommand(modinfo, 0xC86A2050u, nullptr), 1u);

  EXPECT_EQ(_VekSilentCommand(missing, 0xC86A8017u), 0xC86A8017u);
  EXPECT_EQ(_VekSilentCommand(nullptr, 0xC86A8017u), 1u);
  const char* const empty[] = {nullptr};
  EXPECT_EQ(_VekSilentCommand(empty, 0xC86A8017u), 1u);
  EXPECT_STREQ(_VekGetCurrentShell(), "/bin/sh");
}

}  // namespace
