// Versions of the OS network drivers from their module information.

#include <string.h>

#include "emulator/platform/system_programs.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/linux/library/net_driver.h"

namespace vektest {
namespace {

class NetDriverTest : public EmulatedLayer {
 protected:
  // Answers modinfo for one driver with the given output.
  void Modinfo(const std::string& driver, int exitStatus, const std::string& output) {
    platform.programs.Add("modinfo " + driver, {exitStatus, output});
  }
  size_t Runs(const std::string& commandLine) {
    size_t n = 0;
    for (const emu::ProgramCall& call : platform.programs.History()) {
      if (call.commandLine == commandLine) ++n;
    }
    return n;
  }
};

TEST_F(NetDriverTest, DriversByFamilyId) {
  emu::KernelModules::Of(platform)->Add({"holm", "/lib/modules/holm.ko", "5.12.3-k", true});
  emu::KernelModules::Of(platform)->Add({"tervo", "/lib/modules/tervo.ko", "6.0.1", true});
  emu::KernelModules::Of(platform)->Add({"quarn", "/lib/modules/quarn.ko", "2.23.17", true});
  struct Case {
    uint32_t id;
    VekStatus status;
    const char* version;
  };
  const Case cases[] = {
      {0, VEK_SUCCESS, "5.12.3-k"},       {1, VEK_SUCCESS, "6.0.1"},
      {2, VEK_SUCCESS, "2.23.17"},        {3, VEK_INVALID_PARAMETER, ""},
      {4, VEK_BASE_DRIVER_NOT_FOUND, ""}, {5, VEK_BASE_DRIVER_NOT_FOUND, ""},
      {6, VEK_BASE_DRIVER_NOT_FOUND, ""}, {7, VEK_INVALID_PARAMETER, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    char version[32] = "";
    EXPECT_EQ(VekGetBaseDriverVersionById(c.id, version, sizeof(version)), c.status);
    EXPECT_STREQ(version, c.version);
  }
  // The name reaches the program as one argument.
  const emu::ProgramCall* last = nullptr;
  for (const emu::ProgramCall& call : platform.programs.History()) {
    if (!call.argv.empty() && call.argv[0] == "modinfo") last = &call;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(last->viaShell);
  EXPECT_EQ(last->argv, (std::vector<std::string>{"modinfo", "quarn"}));
}

TEST_F(NetDriverTest, TheVersionFieldIsParsed) {
  struct Case {
    const char* name;
    int exitStatus;
    const char* output;
    VekStatus status;
    const char* version;
  };
  const Case cases[] = {
      {"plain", 0, "filename:  /x/holm.ko\nversion:        5.12.3-k\nlicense: GPL\n", VEK_SUCCESS,
       "5.12.3-k"},
      {"other fields first", 0, "srcversion: 12AB\nvermagic: 6.1.0 SMP\nversion: 1.0\n",
       VEK_SUCCESS, "1.0"},
      {"first version line wins", 0, "version: 1.0\nversion: 2.0\n", VEK_SUCCESS, "1.0"},
      {"from the first digit", 0, "version:    v3.4-rc1 extra\n", VEK_SUCCESS, "3.4-rc1"},
      {"cut at 30", 0, "version: 1234567890123456789012345678901234567890\n", VEK_SUCCESS,
       "123456789012345678901234567890"},
      {"no version line", 0, "filename: /x/holm.ko\nlicense: GPL\n", VEK_BASE_DRIVER_NOT_FOUND, ""},
      {"no digits", 0, "version: unknown\n", VEK_IOCTL_FAILED, ""},
      {"module missing", 1, "modinfo: ERROR: Module holm not found.\n", VEK_BASE_DRIVER_NOT_FOUND,
       ""},
      {"no trailing newline", 0, "version: 7.7.7", VEK_SUCCESS, "7.7.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.programs.Remove("modinfo holm");
    Modinfo("holm", c.exitStatus, c.output);
    char version[40] = "";
    EXPECT_EQ(_VekOsSpecGetBaseDriverVersionViaCommand("holm", version, sizeof(version)), c.status);
    EXPECT_STREQ(version, c.version);
  }
}

TEST_F(NetDriverTest, ASmallBufferGetsTheTextCutAndTerminated) {
  Modinfo("tervo", 0, "version: 5.19.9\n");
  struct Case {
    uint32_t capacity;
    VekStatus status;
    const char* version;
  };
  const Case cases[] = {
      {16, VEK_SUCCESS, "5.19.9"},        {7, VEK_SUCCESS, "5.19.9"},
      {6, VEK_NOT_ENOUGH_SPACE, "5.19."},  // no room for the terminator
      {2, VEK_NOT_ENOUGH_SPACE, "5"},     {1, VEK_NOT_ENOUGH_SPACE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    char version[16];
    memset(version, 'X', sizeof(version));
    EXPECT_EQ(_VekOsSpecGetBaseDriverVersionViaCommand("tervo", version, c.capacity), c.status);
    EXPECT_STREQ(version, c.version);
    // Nothing is written beyond the capacity.
    if (c.capacity < sizeof(version)) {
      EXPECT_EQ(version[c.capacity], 'X');
    }
  }
}

TEST_F(NetDriverTest, ArgumentsAndNamesAreCheckedBeforeAnythingRuns) {
  platform.programs.ClearHistory();
  char version[32];
  EXPECT_EQ(_VekOsSpecGetBaseDriverVersionViaCommand(nullptr, version, 32), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecGetBaseDriverVersionViaCommand("holm", nullptr, 32), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecGetBaseDriverVersionViaCommand("holm", version, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecGetBaseDriverVersionViaCommand("", version, 32), VEK_INVALID_PARAMETER);
  // A name that the program would take as an option or a module file.
  EXPECT_EQ(_VekOsSpecGetBaseDriverVersionViaCommand("-F", version, 32), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecGetBaseDriverVersionViaCommand("../../etc/shadow", version, 32),
            VEK_INVALID_PARAMETER);
  // Shell syntax in a name is only ever a name.
  Modinfo("a;reboot", 1, "modinfo: ERROR: Module a;reboot not found.\n");
  EXPECT_EQ(_VekOsSpecGetBaseDriverVersionViaCommand("a;reboot", version, 32),
            VEK_BASE_DRIVER_NOT_FOUND);
  ASSERT_EQ(platform.programs.History().size(), 1u);
  EXPECT_FALSE(platform.programs.History()[0].viaShell);
  EXPECT_TRUE(platform.recorder.reboots.empty());
  EXPECT_EQ(Runs("modinfo a;reboot"), 1u);
}

TEST_F(NetDriverTest, AProgramThatCannotRunIsADriverNotFound) {
  emu::FaultRule rule;
  rule.call = "run";
  rule.path = "modinfo";
  rule.error = ENOENT;
  platform.faults.Add(rule);
  char version[32] = "";
  EXPECT_EQ(VekGetBaseDriverVersionById(0, version, sizeof(version)), VEK_BASE_DRIVER_NOT_FOUND);
  EXPECT_STREQ(version, "");
}

}  // namespace
}  // namespace vektest
