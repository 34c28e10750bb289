// The emulator's C interface as a program that links it meets it: a named
// platform with settings started in place of the machine, the library's
// calls answered by it, refusals with their reason, the trace written out,
// and the machine back after the stop.

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "emulator/capi/vek_emulator.h"
#include "emulator/core/platform.h"
#include "vek.h"

namespace {

class EmulatorCInterfaceTest : public ::testing::Test {
 protected:
  void TearDown() override { VekEmulatorStop(); }
};

TEST_F(EmulatorCInterfaceTest, RefusesWhatNoPlatformKnowsWithItsReason) {
  struct Case {
    const char* platform;
    const char* setting;
    const char* reason;
  } cases[] = {
      {"no-such-platform", nullptr, "unknown scenario \"no-such-platform\""},
      {"reference", "no.such_key=1", "no.such_key"},
      {"reference", "pci.topology", "pci.topology"},
      {"reference", "nic.quarn=00:07.0=qa01", "is written qa01@00:07.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform + std::string(" ") + (c.setting ? c.setting : ""));
    const char* settings[] = {c.setting};
    char message[256] = "untouched";
    EXPECT_EQ(VekEmulatorStart(c.platform, settings, c.setting ? 1 : 0, message, sizeof message),
              -1);
    EXPECT_NE(std::string(message).find(c.reason), std::string::npos) << message;
    EXPECT_EQ(emu::CurrentPlatform(), nullptr) << "nothing was put in place";
  }
  // A NULL setting, and settings counted but not given.
  const char* withNull[] = {"pci.topology=reference", nullptr};
  EXPECT_EQ(VekEmulatorStart("reference", withNull, 2, nullptr, 0), -1);
  EXPECT_EQ(VekEmulatorStart("reference", nullptr, 1, nullptr, 0), -1);
  // The reason is cut to the buffer and terminated.
  char small[8];
  EXPECT_EQ(VekEmulatorStart("no-such-platform", nullptr, 0, small, sizeof small), -1);
  EXPECT_EQ(std::string(small), "unknown");
}

TEST_F(EmulatorCInterfaceTest, TheLibraryReachesThePlatformUntilItStops) {
  const char* settings[] = {"nic.selka=00:05.0"};
  char message[256] = "";
  ASSERT_EQ(VekEmulatorStart(nullptr, settings, 1, message, sizeof message), 0) << message;
  EXPECT_STREQ(message, "");
  ASSERT_NE(emu::CurrentPlatform(), nullptr);
  // One platform at a time.
  EXPECT_EQ(VekEmulatorStart("reference", nullptr, 0, message, sizeof message), -1);
  EXPECT_NE(std::string(message).find("running already"), std::string::npos) << message;

  // Root on the emulated machine, whoever runs the test.
  ASSERT_EQ(VekInitializeOsEx(VEK_OS_INIT_DRIVERLESS | VEK_OS_INIT_FALLBACK_TO_DRIVERLESS),
            VEK_SUCCESS);
  // The reference platform's own adapter and the Selka controller set.
  for (uint8_t device : {0, 5}) {
    DeviceLocation at = {};
    at.Bus = device == 0 ? 1 : 0;
    at.DeviceFunction = VEK_DEVICE_FUNCTION(device, 0);
    SCOPED_TRACE(device);
    EXPECT_TRUE(VekIsSupportedDeviceLocation(&at));
    VekAdapterHandle adapter = nullptr;
    ASSERT_EQ(VekInitializeAdapter(at, nullptr, &adapter, 0), VEK_SUCCESS);
    uint8_t mac[6] = {};
    EXPECT_EQ(VekReadAdapterMacAddress(adapter, mac), VEK_SUCCESS);
    EXPECT_EQ(mac[0], device == 0 ? 0x00 : 0x02);
    EXPECT_EQ(VekReleaseAdapter(adapter), VEK_SUCCESS);
  }
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);

  char path[] = "/tmp/vek-emulator-trace-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(VekEmulatorWriteTrace(path), 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(" open /dev/mem"), std::string::npos) << text.str();

  VekEmulatorStop();
  EXPECT_EQ(emu::CurrentPlatform(), nullptr);
  EXPECT_EQ(VekEmulatorWriteTrace(path), -1) << "no platform runs";
  unlink(path);
  VekEmulatorStop();  // nothing runs: nothing happens
  // And a platform can be started again.
  EXPECT_EQ(VekEmulatorStart("reference", nullptr, 0, nullptr, 0), 0);
}

}  // namespace
