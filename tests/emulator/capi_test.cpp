// The emulator's C interface as a program that links it meets it: a named
// platform with settings started in place of the machine, the library's
// calls answered by it, refusals with their reason, the trace written out,
// the machine back after the stop (and the library ended first when the
// program left it started), and the values a program of one's own reads
// from the emulated adapters.

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "emulator/capi/vek_emulator.h"
#include "emulator/core/platform.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_init.h"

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
    EXPECT_EQ(mac[0], 0x02);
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

// A program that stops the platform with the library still started and an
// adapter still open: the stop releases the adapter and ends the library
// on the platform, so nothing of it is left to reach the real machine.
TEST_F(EmulatorCInterfaceTest, AStopEndsALibraryLeftStarted) {
  for (uint32_t flags : {VEK_OS_INIT_DRIVERLESS | VEK_OS_INIT_FALLBACK_TO_DRIVERLESS,
                         VEK_OS_INIT_DRIVERLESS | VEK_OS_INIT_SYSFS_ONLY}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(VekEmulatorStart("reference", nullptr, 0, nullptr, 0), 0);
    ASSERT_EQ(VekInitializeOsEx(flags), VEK_SUCCESS);
    DeviceLocation at = {};
    at.Bus = 1;
    VekAdapterHandle adapter = nullptr;
    if ((flags & VEK_OS_INIT_SYSFS_ONLY) == 0) {
      ASSERT_EQ(VekInitializeAdapter(at, nullptr, &adapter, 0), VEK_SUCCESS);
    }
    VekEmulatorStop();
    EXPECT_EQ(emu::CurrentPlatform(), nullptr);
    EXPECT_EQ(Global_OsVariables.PhysicalMemoryDescriptor, -1) << "/dev/mem still open";
    EXPECT_EQ(Global_OsVariables.SysfsOnly, 0) << "the library still started";
    for (AdapterStructure* record : Global_VekAdapters) EXPECT_EQ(record, nullptr);
    if (adapter != nullptr) {
      EXPECT_EQ(VekReleaseAdapter(adapter), VEK_INVALID_ADAPTER_HANDLE);
    }
  }
  // The next platform starts the library afresh.
  ASSERT_EQ(VekEmulatorStart("reference", nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(VekInitializeOsEx(VEK_OS_INIT_DRIVERLESS), VEK_SUCCESS);
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
}

// What a program of one's own reads from the emulated adapters (the
// README's questions: MAC address, link, NVM version) is what the boards
// would give: every Gelda board has an address of its own, a Sulto
// switch's version needs its flash set up (and is the image's then), and a
// qa01 runs at one speed whichever road the library asks it by.
class EmulatedValuesTest : public EmulatorCInterfaceTest {
 protected:
  VekAdapterHandle OpenAt(uint8_t bus, uint8_t device, uint8_t function, uint32_t flags) {
    DeviceLocation at = {};
    at.Bus = bus;
    at.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
    VekAdapterHandle adapter = nullptr;
    EXPECT_EQ(VekInitializeAdapter(at, nullptr, &adapter, flags), VEK_SUCCESS);
    return adapter;
  }
  static std::string Mac(VekAdapterHandle adapter) {
    uint8_t mac[6] = {};
    if (VekReadAdapterMacAddress(adapter, mac) != VEK_SUCCESS) return "unknown";
    char text[32];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
             mac[4], mac[5]);
    return text;
  }
};

TEST_F(EmulatedValuesTest, ASecondGeldaBoardHasAnAddressOfItsOwn) {
  const char* settings[] = {"nic.gelda=ga04-copper@02:00.0"};
  ASSERT_EQ(VekEmulatorStart("reference", settings, 1, nullptr, 0), 0);
  ASSERT_EQ(VekInitializeOsEx(VEK_OS_INIT_DRIVERLESS), VEK_SUCCESS);
  VekAdapterHandle port0 = OpenAt(1, 0, 0, 0);
  VekAdapterHandle port1 = OpenAt(1, 0, 1, 0);
  VekAdapterHandle board = OpenAt(2, 0, 0, 0);
  EXPECT_EQ(Mac(port0), "02:00:00:00:01:00");
  EXPECT_EQ(Mac(port1), "02:00:00:00:01:01");
  EXPECT_EQ(Mac(board), "00:11:22:33:44:55");
  for (VekAdapterHandle adapter : {port0, port1, board}) VekReleaseAdapter(adapter);
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
}

TEST_F(EmulatedValuesTest, ASultoVersionIsTheImagesOnceTheFlashIsSetUp) {
  ASSERT_EQ(VekEmulatorStart("sulto-pf", nullptr, 0, nullptr, 0), 0);
  ASSERT_EQ(VekInitializeOsEx(VEK_OS_INIT_DRIVERLESS), VEK_SUCCESS);
  struct Case {
    uint32_t flags;
    VekStatus status;
    const char* version;
  } cases[] = {
      // Without the flash set-up the part is not identified: there is no
      // version to read, rather than the erased pattern "ff.ff.f".
      {0, VEK_FLASH_DOES_NOT_EXIST, ""},
      // The image's version 0x00011203: bytes 6, 7 and the low half of 5.
      {VEK_ADAPTER_INIT_FLASH, VEK_SUCCESS, "12.03.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    VekAdapterHandle adapter = OpenAt(0, 4, 0, c.flags);
    char version[VEK_EEPROM_VERSION_SIZE] = "";
    EXPECT_EQ(VekGetEepromVersion(adapter, version), c.status);
    EXPECT_STREQ(version, c.version);
    VekReleaseAdapter(adapter);
  }
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
}

TEST_F(EmulatedValuesTest, AQa01RunsAtOneSpeedWhicheverWayTheLibraryAsks) {
  const char* settings[] = {"nic.quarn=qa01@00:07.0", "helper.installed=1", "helper.loaded=1"};
  ASSERT_EQ(VekEmulatorStart("reference", settings, 3, nullptr, 0), 0);
  ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
  // Without bit 28 the library reads the link status register, with it it
  // asks the firmware.
  for (uint32_t flags :
       {VEK_ADAPTER_INIT_NVM, VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_STOP_OS_DRIVER}) {
    SCOPED_TRACE(flags);
    VekAdapterHandle adapter = OpenAt(0, 7, 0, flags);
    LinkState link = {};
    link.Size = VEK_LINK_STATE_SIZE;
    EXPECT_EQ(VekGetLinkState(adapter, &link), VEK_SUCCESS);
    EXPECT_EQ(link.LinkEstablished, 1);
    EXPECT_EQ(link.LinkSpeedDuplex, VEK_LINK_SPEED_40G);
    VekReleaseAdapter(adapter);
  }
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
}

}  // namespace
