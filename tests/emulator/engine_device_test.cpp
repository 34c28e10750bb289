// The emulated host-to-engine device: GUIDs, fault settings, the sysfs and
// /dev layout, and the client interface other models build on.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"
#include "emulator/engine/engine_device.h"
#include "os/os_calls.h"

namespace {

using emu::Bytes;

TEST(EngineGuid, TextAndMemoryLayout) {
  emu::EngineGuid guid;
  ASSERT_TRUE(emu::EngineGuid::Parse("8e6a6715-9abc-4043-88ef-9e39c6f63e0f", &guid));
  const uint8_t expected[16] = {0x15, 0x67, 0x6A, 0x8E, 0xBC, 0x9A, 0x43, 0x40,
                                0x88, 0xEF, 0x9E, 0x39, 0xC6, 0xF6, 0x3E, 0x0F};
  EXPECT_EQ(memcmp(guid.bytes, expected, 16), 0);
  EXPECT_EQ(guid.Text(), "8e6a6715-9abc-4043-88ef-9e39c6f63e0f");
  for (const char* bad :
       {"", "8e6a6715-9abc-4043-88ef-9e39c6f63e0", "8e6a6715x9abc-4043-88ef-9e39c6f63e0f",
        "8e6a6715-9abc-4043-88ef-9e39c6f63e0g"}) {
    EXPECT_FALSE(emu::EngineGuid::Parse(bad, &guid)) << bad;
  }
}

TEST(EngineClientFaults, Settings) {
  emu::EngineClientFaults f;
  ASSERT_TRUE(emu::ParseClientFault("silent,skip=2", &f));
  EXPECT_TRUE(f.silent);
  EXPECT_EQ(f.skipRequests, 2u);
  ASSERT_TRUE(emu::ParseClientFault("oversized=3,undersized=2,slow=1500,short-write=5", &f));
  EXPECT_EQ(f.extraBytes, 3u);
  EXPECT_EQ(f.cutBytes, 2u);
  EXPECT_EQ(f.delayNs, 1500000000ull);
  EXPECT_EQ(f.shortWrite, 5);
  EXPECT_FALSE(f.silent);
  ASSERT_TRUE(emu::ParseClientFault("connect", &f));
  EXPECT_EQ(f.connectErrno, EIO);
  ASSERT_TRUE(emu::ParseClientFault("none", &f));
  EXPECT_EQ(f.connectErrno, 0);
  EXPECT_FALSE(emu::ParseClientFault("loud", &f));
}

class EngineDeviceTest : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& settings) {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "reference", settings, &error)) << error;
  }
  emu::EmulatedPlatform platform;
};

TEST_F(EngineDeviceTest, SysfsAndNodes) {
  Build({});
  emu::EmulatorSession session(platform);
  // The driver's entry is the device's own directory, with the node's name.
  char target[256] = {};
  ASSERT_GT(Os().readlink("/sys/bus/pci/drivers/oxu_orak/0000:00:16.0", target, sizeof(target)), 0);
  EXPECT_NE(std::string(target).find("0000:00:16.0"), std::string::npos) << target;
  struct stat st;
  EXPECT_EQ(Os().stat("/sys/bus/pci/drivers/oxu_orak/0000:00:16.0/oxu/oxu0", &st), 0);
  EXPECT_EQ(Os().stat("/sys/bus/pci/drivers/oxu_orak/0000:00:16.4/oxu/oxu2", &st), 0);
  ASSERT_EQ(Os().stat("/dev/oxu0", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Os().stat("/sys/bus/pci/devices/0000:00:16.0/driver", &st), 0);

  // A connection: unknown requests and clients are refused as the driver does.
  int fd = Os().open("/dev/oxu0", O_RDWR, 0);
  ASSERT_GE(fd, 0);
  uint8_t block[16] = {};
  EXPECT_EQ(Os().write(fd, "x", 1), -1);  // not connected
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(Os().ioctl(fd, 0xC0104802ul, block), -1);
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_EQ(Os().ioctl(fd, emu::kEngineConnectIoctl, block), -1);  // zero GUID
  EXPECT_EQ(errno, ENOTTY);
  emu::EngineGuid guid = emu::EngineGuid::Of(emu::engine_guids::kEngineMgmt);
  memcpy(block, guid.bytes, 16);
  ASSERT_EQ(Os().ioctl(fd, emu::kEngineConnectIoctl, block), 0);
  uint32_t max = 0;
  memcpy(&max, block, 4);
  EXPECT_EQ(max, 4096u);
  EXPECT_EQ(block[4], 2);
  EXPECT_EQ(Os().ioctl(fd, emu::kEngineConnectIoctl, block), -1);  // one client per open
  EXPECT_EQ(errno, EBUSY);
  std::vector<uint8_t> big(4097, 0);
  EXPECT_EQ(Os().write(fd, big.data(), big.size()), -1);
  EXPECT_EQ(errno, EFBIG);
  Os().close(fd);
  EXPECT_EQ(emu::EngineDevice::Of(platform)->OpenConnections(), 0u);
  EXPECT_TRUE(platform.trace.Contains("engine.connect", "engine-mgmt max 4096 version 2"));
}

TEST_F(EngineDeviceTest, NoDriverScenario) {
  std::string error;
  ASSERT_TRUE(emu::BuildScenario(platform, "no-engine-driver", {}, &error)) << error;
  EXPECT_FALSE(platform.files.Exists("/sys/bus/pci/drivers/oxu_orak"));
  EXPECT_FALSE(platform.files.Exists("/dev/oxu0"));
}

// Other models add requests to a client, or answer later on a connection
// they keep.
TEST_F(EngineDeviceTest, ClientsGrowThroughTheirInterface) {
  Build({});
  emu::EmulatorSession session(platform);
  auto mgmt = emu::EngineMgmt(platform);
  ASSERT_TRUE(mgmt);
  std::shared_ptr<emu::EngineConnection> kept;
  mgmt->On(emu::EngineMgmtClient::Code(0xFF, 0x30), [&kept](emu::EngineExchange& x) {
    kept = x.connection;  // answered later
  });
  int fd = Os().open("/dev/oxu0", O_RDWR, 0);
  ASSERT_GE(fd, 0);
  uint8_t block[16] = {};
  memcpy(block, mgmt->guid.bytes, 16);
  ASSERT_EQ(Os().ioctl(fd, emu::kEngineConnectIoctl, block), 0);
  const uint8_t request[4] = {0xFF, 0x30, 0, 0};
  ASSERT_EQ(Os().write(fd, request, 4), 4);
  ASSERT_TRUE(kept);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  struct timeval wait = {1, 0};
  EXPECT_EQ(Os().select(fd + 1, &set, nullptr, nullptr, &wait), 0);
  kept->Queue(Bytes{0xFF, 0xB0, 0, 0}, platform.clock.NowNs() + 500000000ull);
  FD_SET(fd, &set);
  wait = {1, 0};
  EXPECT_EQ(Os().select(fd + 1, &set, nullptr, nullptr, &wait), 1);
  uint8_t reply[8];
  EXPECT_EQ(Os().read(fd, reply, sizeof(reply)), 4);
  EXPECT_EQ(reply[1], 0xB0);
  Os().close(fd);
  EXPECT_EQ(mgmt->requests.size(), 1u);
  EXPECT_EQ(mgmt->disconnects, 1u);
}

}  // namespace
