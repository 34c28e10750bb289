// The models behind the OS network drivers and the helper driver's memory:
// the ethtool EEPROM store with its checks, the settings that shape the
// drivers, timed actions of the virtual clock and the DMA pool's allocator.

#include <errno.h>
#include <gtest/gtest.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <string.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "emulator/nic/test_adapter/test_adapter.h"
#include "emulator/platform/dma_pool.h"
#include "emulator/platform/helper_driver_model.h"
#include "os/os_calls.h"

namespace emu {
namespace {

// The reference adapter's device id, which the magic word must carry.
const uint32_t kDeviceId = 0x1F40;

class OsDriverModel : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& settings = {}) {
    std::vector<std::string> all = {"net.interfaces=eth0=0000:01:00.0/holm"};
    all.insert(all.end(), settings.begin(), settings.end());
    std::string error;
    ASSERT_TRUE(BuildScenario(p, "reference", all, &error)) << error;
    session = std::make_unique<EmulatorSession>(p);
    driver = OsNetDriver::Of(p);
  }
  // One EEPROM request on a fresh socket: errno of the answer, 0 for success.
  int Eeprom(uint32_t command, uint32_t magic, uint32_t offset, std::vector<uint8_t>* data,
             const char* interfaceName = "eth0") {
    std::vector<uint8_t> block(16 + data->size());
    uint32_t header[4] = {command, magic, offset, static_cast<uint32_t>(data->size())};
    memcpy(block.data(), header, sizeof(header));
    if (!data->empty()) memcpy(block.data() + 16, data->data(), data->size());
    struct ifreq request = {};
    strncpy(request.ifr_name, interfaceName, IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char*>(block.data());
    int socket = Os().socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_GE(socket, 0);
    int rc = Os().ioctl(socket, SIOCETHTOOL, &request);
    int error = rc == 0 ? 0 : errno;
    Os().close(socket);
    if (!data->empty()) memcpy(data->data(), block.data() + 16, data->size());
    return error;
  }
  static uint32_t Magic(uint32_t code, uint8_t module, uint32_t device = kDeviceId) {
    return device << 16 | code | module;
  }

  EmulatedPlatform p;
  std::unique_ptr<EmulatorSession> session;
  std::shared_ptr<OsNetDriver> driver;
};

TEST_F(OsDriverModel, TheEepromStoreChecksEveryRequest) {
  Build();
  std::vector<uint8_t> two = {0x12, 0x34};
  std::vector<uint8_t> back(2);
  struct Case {
    const char* name;
    uint32_t command;
    uint32_t magic;
    uint32_t offset;
    size_t length;
    int error;
  };
  const Case cases[] = {
      {"single write", 0xC, Magic(0x300, 0), 0x10, 2, 0},
      {"another device's id", 0xC, Magic(0x300, 0, 0x1234), 0x10, 2, EINVAL},
      {"past the module", 0xC, Magic(0x300, 0), 0xFFFF, 2, EINVAL},
      {"no bytes", 0xB, Magic(0x300, 0), 0, 0, EINVAL},
      {"continue without a start", 0xC, Magic(0x000, 0), 0, 2, EINVAL},
      {"start", 0xC, Magic(0x100, 3), 0, 2, 0},
      {"continue", 0xC, Magic(0x000, 3), 2, 2, 0},
      {"end", 0xC, Magic(0x200, 3), 4, 2, 0},
      {"end again", 0xC, Magic(0x200, 3), 4, 2, EINVAL},
      {"unknown access code", 0xC, Magic(0x700, 0), 0, 2, EINVAL},
      {"erase on a read", 0xB, Magic(0x400, 0), 0, 1, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data(two.begin(), two.begin() + static_cast<ptrdiff_t>(c.length));
    EXPECT_EQ(Eeprom(c.command, c.magic, c.offset, &data), c.error);
  }
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0), 0x10, &back), 0);
  EXPECT_EQ(back, two);
  EXPECT_EQ(driver->Find("eth0")->Module(3)[4], 0x12);
  EXPECT_EQ(driver->Find("eth0")->Module(3)[6], 0xFF);
  // An erase names its length in 4 KB sectors and carries no data.
  std::vector<uint8_t> sectors(1);
  EXPECT_EQ(Eeprom(0xC, Magic(0x400, 3), 0, &sectors), 0);
  EXPECT_EQ(driver->Find("eth0")->Module(3)[4], 0xFF);
  EXPECT_TRUE(driver->requests.back().data.empty());
  // A command is answered by the write-back of module 0, idle elsewhere.
  std::vector<uint8_t> command = {7, 8, 9};
  EXPECT_EQ(Eeprom(0xC, Magic(0xF00, 0), 0, &command), 0);
  std::vector<uint8_t> answer(4, 0xAA);
  EXPECT_EQ(Eeprom(0xB, Magic(0xF00, 0), 0, &answer), 0);
  EXPECT_EQ(answer, (std::vector<uint8_t>{7, 8, 9, 0}));
  EXPECT_EQ(Eeprom(0xB, Magic(0xF00, 15), 0, &answer), 0);
  EXPECT_EQ(answer, (std::vector<uint8_t>(4, 0)));

  EthtoolRequest logged = driver->RequestsOf(kEthtoolGetEeprom).back();
  EXPECT_EQ(logged.deviceId, kDeviceId);
  EXPECT_EQ(logged.accessCode, 0xF00u);
  EXPECT_EQ(logged.module, 15);
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0), 0, &back, "eth9"), ENODEV);
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0), 0, &back, "lo"), EOPNOTSUPP);
  EXPECT_EQ(p.OpenVirtualCount("socket:"), 0u);
}

TEST_F(OsDriverModel, SettingsShapeTheDrivers) {
  Build({"net.interfaces=eth0=0000:01:00.0/holm;eth5=0000:01:00.1/tervo/down/no-net-dir",
         "net.ethtool_fault=eeprom-get=EBUSY,drvinfo=EOPNOTSUPP", "net.ifconfig=missing",
         "net.bind_delay=never", "net.unbind_write=refused"});
  ASSERT_NE(driver->Find("eth5"), nullptr);
  EXPECT_FALSE(driver->Find("eth5")->up);
  EXPECT_EQ(Pci(p)->Find({0, 1, 0, 1})->driver, "tervo");
  EXPECT_TRUE(p.files.Exists("/sys/class/net/eth5"));
  EXPECT_FALSE(p.files.Exists("/sys/bus/pci/devices/0000:01:00.1/net/eth5"));
  EXPECT_EQ(driver->Find("eth5")->version, "6.1.2-k");  // the module's own
  std::vector<uint8_t> data(2);
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0), 0, &data), EBUSY);
  EXPECT_EQ(Eeprom(0xC, Magic(0x300, 0), 0, &data), 0);

  ProgramReply reply;
  EXPECT_FALSE(p.programs.Run({"ifconfig eth0", {"ifconfig", "eth0"}, false}, &reply));
  EXPECT_TRUE(driver->bindDelay.never);
  EXPECT_EQ(driver->unbindWriteError, EACCES);
  EXPECT_NE(FindScenario("os-network-driver"), nullptr);
}

TEST_F(OsDriverModel, ATestAdapterWithAnInterfaceIsTheDriversToo) {
  Build();
  TestAdapterConfig spec;
  spec.osDriver = "quarn";
  spec.interfaceName = "eth7";
  AddTestAdapter(p, spec);
  ASSERT_NE(driver->Find("eth7"), nullptr);
  EXPECT_EQ(Pci(p)->Find(spec.address)->driver, "quarn");
  EXPECT_TRUE(p.files.Exists("/sys/class/net/eth7"));
  std::vector<uint8_t> data(2);
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0, spec.deviceId), 0, &data, "eth7"), 0);
}

TEST(VirtualClockActions, RunInTimeOrderWithTheAlarm) {
  VirtualClock clock;
  std::vector<std::string> ran;
  uint64_t start = clock.NowNs();
  clock.At(start + 300, [&] { ran.push_back("b"); });
  clock.At(start + 100, [&] { ran.push_back("a"); });
  clock.At(start + 300, [&] {
    ran.push_back("c");
    clock.At(clock.NowNs() + 50, [&] { ran.push_back("d"); });
  });
  clock.Advance(200);
  EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
  EXPECT_EQ(clock.NowNs(), start + 200);
  clock.Advance(1000);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(clock.PendingActions(), 0u);
  // An instant already past runs at the next move of time.
  clock.At(start, [&] { ran.push_back("late"); });
  clock.Tick();
  EXPECT_EQ(ran.back(), "late");
}

TEST(DmaPoolAllocator, BlocksAreFreedAndReused) {
  DmaPool pool(0x10000);
  std::optional<uint64_t> a = pool.Allocate(0x1000, 0x1000);
  std::optional<uint64_t> b = pool.Allocate(0x10, 0x100);
  std::optional<uint64_t> c = pool.Allocate(0x2000, 0x1000);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, 0u);
  EXPECT_EQ(*b, 0x1000u);
  EXPECT_EQ(*c, 0x2000u);
  EXPECT_EQ(pool.HeldBlocks(), 3u);
  EXPECT_EQ(pool.HeldBytes(), 0x3010u);
  pool.Write(*b, 0xFFFFFFFF, 4);
  EXPECT_TRUE(pool.Free(*b));
  EXPECT_FALSE(pool.Free(*b));
  EXPECT_FALSE(pool.Free(0x1234));
  // The freed place is found first again, zeroed.
  std::optional<uint64_t> again = pool.Allocate(0x8, 8);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0x1000u);
  EXPECT_EQ(pool.Read(*again, 4), 0u);
  // Too large for any gap, or for the pool.
  EXPECT_FALSE(pool.Allocate(0xD001, 1));
  EXPECT_TRUE(pool.Allocate(0xC000, 0x1000));
  EXPECT_FALSE(pool.Allocate(0, 1));
  EXPECT_EQ(pool.Read(0x10000, 4), ~0ull);
  EXPECT_EQ(pool.At(0xFFFF, 2), nullptr);
}

}  // namespace
}  // namespace emu
