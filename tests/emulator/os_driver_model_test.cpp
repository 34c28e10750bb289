// The models behind the OS network drivers and the helper driver's memory:
// the ethtool EEPROM store with its checks, the settings that shape the
// drivers, timed actions of the virtual clock and the DMA pool's allocator.

#include <errno.h>
#include <gtest/gtest.h>
#include <linux/ethtool.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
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

// Build must run first in a test: it fills p from the scenario, opens the session on it and then
// takes driver, and until then session and driver are null. Eeprom then sends requests the way a
// tool would, while driver gives the test a look at the model behind them.
class OsDriverModel : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& settings = {}) {
    // A test's own settings come after this one, so a second net.interfaces replaces the default:
    // with "enp1s0f0=0000:01:00.0/holm" added, function 0 carries enp1s0f0 and not eth0.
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
    // The block is laid out as struct ethtool_eeprom: four 32-bit words (command, magic, offset,
    // length) and the data right behind them at byte 16. Two data bytes make a block of 18.
    std::vector<uint8_t> block(16 + data->size());
    uint32_t header[4] = {command, magic, offset, static_cast<uint32_t>(data->size())};
    memcpy(block.data(), header, sizeof(header));
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (!data->empty()) memcpy(block.data() + 16, data->data(), data->size());
    struct ifreq request = {};
    // The request starts zeroed and at most IFNAMSIZ - 1 characters are copied, so the name stays
    // terminated.
    strncpy(request.ifr_name, interfaceName, IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char*>(block.data());
    int socket = Os().socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_GE(socket, 0);
    int rc = Os().ioctl(socket, SIOCETHTOOL, &request);
    // errno is taken before the close below, which may change it.
    int error = rc == 0 ? 0 : errno;
    Os().close(socket);
    // The data is copied back after a failure too, so the caller's vector then holds whatever the
    // call left in the block.
    if (!data->empty()) memcpy(data->data(), block.data() + 16, data->size());
    return error;
  }
  // The device id fills the upper 16 bits, the access code bits 8 to 11 and the module the low
  // byte: Magic(0x100, 3) is 0x1F400103. The shift binds tighter than the ors, so no brackets are
  // needed.
  static uint32_t Magic(uint32_t code, uint8_t module, uint32_t device = kDeviceId) {
    return device << 16 | code | module;
  }

  EmulatedPlatform p;
  // Declared after p, so that the session is destroyed before the platform it was opened on.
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
  // The order of the rows matters, because they share one store. "continue without a start" has to
  // come before "start", and "end again" is refused just because the row before it closed the
  // sequence. Command 0xB reads the EEPROM and 0xC writes it.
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
    // Each case gets its own copy, as Eeprom writes the answer back into the vector. The "no
    // bytes" case yields an empty one and so a length of 0.
    std::vector<uint8_t> data(two.begin(), two.begin() + static_cast<ptrdiff_t>(c.length));
    EXPECT_EQ(Eeprom(c.command, c.magic, c.offset, &data), c.error);
  }
  // This reads back what the "single write" case stored; the refused cases after it have not
  // disturbed those bytes.
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0), 0x10, &back), 0);
  EXPECT_EQ(back, two);
  // Start, continue and end wrote the same two bytes at offsets 0, 2 and 4, so byte 4 is the first
  // one of the end and byte 6 is the first one not written, still in the erased state 0xFF.
  EXPECT_EQ(driver->Find("eth0")->Module(3)[4], 0x12);
  EXPECT_EQ(driver->Find("eth0")->Module(3)[6], 0xFF);
  // An erase names its length in 4 KB sectors and carries no data.
  std::vector<uint8_t> sectors(1);
  EXPECT_EQ(Eeprom(0xC, Magic(0x400, 3), 0, &sectors), 0);
  // One sector covers bytes 0 to 0xFFF, so byte 4 goes from 0x12 back to 0xFF.
  EXPECT_EQ(driver->Find("eth0")->Module(3)[4], 0xFF);
  // The request did carry a byte in its block, but the log must show none: the length counted
  // sectors.
  EXPECT_TRUE(driver->requests.back().data.empty());
  // A command is answered by the write-back of module 0, idle elsewhere.
  std::vector<uint8_t> command = {7, 8, 9};
  EXPECT_EQ(Eeprom(0xC, Magic(0xF00, 0), 0, &command), 0);
  // The filling of 0xAA shows that the answer overwrites all four bytes: the command had three,
  // and the fourth comes back as 0.
  std::vector<uint8_t> answer(4, 0xAA);
  EXPECT_EQ(Eeprom(0xB, Magic(0xF00, 0), 0, &answer), 0);
  EXPECT_EQ(answer, (std::vector<uint8_t>{7, 8, 9, 0}));
  EXPECT_EQ(Eeprom(0xB, Magic(0xF00, 15), 0, &answer), 0);
  // The vector still held 7, 8, 9, 0 from the read before, so the zeros are module 15's own
  // answer.
  EXPECT_EQ(answer, (std::vector<uint8_t>(4, 0)));

  // The last magic, 0x1F400F0F, must have been taken apart into device 0x1F40, code 0xF00 and
  // module 15.
  EthtoolRequest logged = driver->RequestsOf(kEthtoolGetEeprom).back();
  EXPECT_EQ(logged.deviceId, kDeviceId);
  EXPECT_EQ(logged.accessCode, 0xF00u);
  EXPECT_EQ(logged.module, 15);
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0), 0, &back, "eth9"), ENODEV);
  // An interface that does not exist and one that exists without an EEPROM are told apart: "eth9"
  // gives ENODEV, "lo" gives EOPNOTSUPP.
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0), 0, &back, "lo"), EOPNOTSUPP);
  EXPECT_EQ(p.OpenVirtualCount("socket:"), 0u);
}

TEST_F(OsDriverModel, SettingsShapeTheDrivers) {
  // Interfaces are separated by semicolons, each as name=address/driver with options behind
  // further slashes: eth5 starts down and without its directory below the PCI device.
  Build({"net.interfaces=eth0=0000:01:00.0/holm;eth5=0000:01:00.1/tervo/down/no-net-dir",
         "net.ethtool_fault=eeprom-get=EBUSY,drvinfo=EOPNOTSUPP", "net.ifconfig=missing",
         "net.bind_delay=never", "net.unbind_write=refused"});
  ASSERT_NE(driver->Find("eth5"), nullptr);
  EXPECT_FALSE(driver->Find("eth5")->up);
  // The address is domain, bus, device, function, so this is 0000:01:00.1.
  EXPECT_EQ(Pci(p)->Find({0, 1, 0, 1})->driver, "tervo");
  EXPECT_TRUE(p.files.Exists("/sys/class/net/eth5"));
  // "no-net-dir" takes away just the directory below the PCI device; the entry in /sys/class/net
  // stays, so a lookup by either path can be tried alone.
  EXPECT_FALSE(p.files.Exists("/sys/bus/pci/devices/0000:01:00.1/net/eth5"));
  EXPECT_EQ(driver->Find("eth5")->version, "6.1.2-k");  // the module's own
  std::vector<uint8_t> data(2);
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0), 0, &data), EBUSY);
  // The fault names eeprom-get, so a write with the same magic word still passes.
  EXPECT_EQ(Eeprom(0xC, Magic(0x300, 0), 0, &data), 0);

  ProgramReply reply;
  // With net.ifconfig=missing there is nothing to answer the command, and Run reports that by
  // returning false.
  EXPECT_FALSE(p.programs.Run({"ifconfig eth0", {"ifconfig", "eth0"}, false}, &reply));
  EXPECT_TRUE(driver->bindDelay.never);
  EXPECT_EQ(driver->unbindWriteError, EACCES);
  EXPECT_NE(FindScenario("os-network-driver"), nullptr);
}

TEST_F(OsDriverModel, ATestAdapterWithAnInterfaceIsTheDriversToo) {
  Build();
  TestAdapterConfig conf;
  conf.osDriver = "quarn";
  conf.interfaceName = "eth7";
  // The adapter is added while the session is already open, and the driver model takes up its
  // interface at once.
  AddTestAdapter(p, conf);
  ASSERT_NE(driver->Find("eth7"), nullptr);
  EXPECT_EQ(Pci(p)->Find(conf.address)->driver, "quarn");
  EXPECT_TRUE(p.files.Exists("/sys/class/net/eth7"));
  std::vector<uint8_t> data(2);
  // The magic word has to carry the id of the adapter behind the interface, here conf.deviceId and
  // not the reference adapter's.
  EXPECT_EQ(Eeprom(0xB, Magic(0x300, 0, conf.deviceId), 0, &data, "eth7"), 0);
}

// A change of a link on the routing socket: the errno of its answer.
int ChangeLink(int index, uint32_t flags, uint32_t change, const char* name) {
  // The members follow each other as a netlink message needs them: 16 bytes of header, 16 of
  // ifinfomsg, then the attribute at byte 32, already on a 4-byte boundary.
  struct {
    nlmsghdr header;
    ifinfomsg info;
    char attribute[RTA_SPACE(IFNAMSIZ)];
  } request = {};
  request.header.nlmsg_type = RTM_NEWLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
  request.header.nlmsg_seq = 7;
  request.info.ifi_index = index;
  request.info.ifi_flags = flags;
  // Flags take effect just where the change mask has a bit: flags 0 with change IFF_UP takes the
  // link down, while change 0 leaves the flags alone for a plain rename.
  request.info.ifi_change = change;
  size_t length = NLMSG_LENGTH(sizeof(ifinfomsg));
  if (name != nullptr) {
    auto* attribute = reinterpret_cast<rtattr*>(request.attribute);
    attribute->rta_type = IFLA_IFNAME;
    // The attribute's own length leaves out the padding, the message's includes it. For "eth0"
    // with its terminator that is 4 + 5 = 9 here, and 32 + 12 = 44 for the message.
    attribute->rta_len = static_cast<uint16_t>(RTA_LENGTH(strlen(name) + 1));
    memcpy(RTA_DATA(attribute), name, strlen(name) + 1);
    length = NLMSG_ALIGN(length) + RTA_SPACE(strlen(name) + 1);
  }
  request.header.nlmsg_len = static_cast<uint32_t>(length);
  int socket = Os().socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  EXPECT_GE(socket, 0);
  EXPECT_EQ(Os().write(socket, &request, length), static_cast<ssize_t>(length));
  uint8_t answer[256] = {};
  ssize_t got = Os().read(socket, answer, sizeof(answer));
  Os().close(socket);
  auto* reply = reinterpret_cast<nlmsghdr*>(answer);
  // An acknowledgement is also an NLMSG_ERROR message, with error 0, so success and refusal have
  // the same shape and the same least length.
  EXPECT_GE(got, static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))));
  EXPECT_EQ(reply->nlmsg_type, NLMSG_ERROR);
  EXPECT_EQ(reply->nlmsg_seq, 7u);
  // Netlink carries the error as a negative errno; the sign is turned so that callers compare with
  // EBUSY and the like.
  return -static_cast<nlmsgerr*>(NLMSG_DATA(reply))->error;
}

// As the kernel does it: an interface goes with its driver, and a driver
// bound again registers a new one (a new index, down, its default MTU, no
// address, the first free "eth%d"); a name is changed only while the
// interface is down, and only to a free one.
TEST_F(OsDriverModel, ADriverBoundAgainRegistersANewInterface) {
  Build({"net.interfaces=enp1s0f0=0000:01:00.0/holm;eth0=0000:01:00.1/holm"});
  // The reference stays good across Unbind and Bind: the driver model keeps the object and gives
  // it a new name and index, which the checks below read through it.
  NetInterface& netif = *driver->Find("enp1s0f0");
  netif.mtu = 9000;
  netif.addresses.resize(1);
  netif.addresses[0].local = "192.0.2.10";
  const int index = netif.index;
  // "eth0" is also taken, but an interface that is up is refused first, with EBUSY. Once it is
  // down, the same request gets EEXIST.
  EXPECT_EQ(ChangeLink(index, 0, 0, "eth0"), EBUSY);
  EXPECT_EQ(ChangeLink(index, 0, IFF_UP, nullptr), 0);
  EXPECT_FALSE(netif.up);
  EXPECT_EQ(ChangeLink(index, 0, 0, "eth0"), EEXIST);
  EXPECT_EQ(ChangeLink(index + 100, 0, 0, "eth9"), ENODEV);

  driver->Unbind({0, 1, 0, 0});
  EXPECT_FALSE(p.files.Exists("/sys/class/net/enp1s0f0"));
  // The old index is dead as soon as the driver is unbound, although the NetInterface object is
  // still there.
  EXPECT_EQ(ChangeLink(index, IFF_UP, IFF_UP, nullptr), ENODEV);
  driver->Bind({0, 1, 0, 0}, "holm");
  // "eth0" belongs to the second function, so the first free name is "eth1".
  EXPECT_EQ(netif.name, "eth1");
  EXPECT_NE(netif.index, index);
  EXPECT_FALSE(netif.up);
  EXPECT_EQ(netif.mtu, 1500u);
  EXPECT_TRUE(netif.addresses.empty());
  EXPECT_TRUE(p.files.Exists("/sys/bus/pci/devices/0000:01:00.0/net/eth1"));
  // No step to take the link down is needed here, as a newly registered interface starts down. Its
  // old name became free with the unbind.
  EXPECT_EQ(ChangeLink(netif.index, 0, 0, "enp1s0f0"), 0);
  EXPECT_EQ(netif.name, "enp1s0f0");
  EXPECT_TRUE(p.files.Exists("/sys/class/net/enp1s0f0"));
  EXPECT_FALSE(p.files.Exists("/sys/class/net/eth1"));
  EXPECT_EQ(driver->routeRequests.back(), "RTM_NEWLINK eth1 name enp1s0f0: ok");
  EXPECT_EQ(p.OpenVirtualCount("socket:"), 0u);
}

TEST(VirtualClockActions, RunInTimeOrderWithTheAlarm) {
  VirtualClock clock;
  std::vector<std::string> ran;
  // Instants are counted from here, so the test does not depend on the value the clock starts
  // with.
  uint64_t start = clock.NowNs();
  clock.At(start + 300, [&] { ran.push_back("b"); });
  clock.At(start + 100, [&] { ran.push_back("a"); });
  // Same instant as "b" but added later, so it runs after it.
  clock.At(start + 300, [&] {
    ran.push_back("c");
    // Added by a running action for start + 350. The Advance that runs "c" goes on to start +
    // 1200, so it must pick up "d" on the same way.
    clock.At(clock.NowNs() + 50, [&] { ran.push_back("d"); });
  });
  clock.Advance(200);
  EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
  // Time ends at the requested instant, not at that of the last action run.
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
  // The block a ends at 0x1000, which already suits the alignment of 0x100. The next one needs
  // 0x1000, so it moves up from 0x1010 to 0x2000 and leaves a gap.
  std::optional<uint64_t> b = pool.Allocate(0x10, 0x100);
  std::optional<uint64_t> c = pool.Allocate(0x2000, 0x1000);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, 0u);
  EXPECT_EQ(*b, 0x1000u);
  EXPECT_EQ(*c, 0x2000u);
  EXPECT_EQ(pool.HeldBlocks(), 3u);
  // 0x1000 + 0x10 + 0x2000; the gap left by the alignment is not counted.
  EXPECT_EQ(pool.HeldBytes(), 0x3010u);
  // Leaves ones in the block, so that the zeros read after its reuse prove that it was cleared.
  pool.Write(*b, 0xFFFFFFFF, 4);
  EXPECT_TRUE(pool.Free(*b));
  EXPECT_FALSE(pool.Free(*b));
  // Just the start of a held block can be freed; 0x1234 lies in the gap.
  EXPECT_FALSE(pool.Free(0x1234));
  // The freed place is found first again, zeroed.
  std::optional<uint64_t> again = pool.Allocate(0x8, 8);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0x1000u);
  EXPECT_EQ(pool.Read(*again, 4), 0u);
  // Too large for any gap, or for the pool.
  EXPECT_FALSE(pool.Allocate(0xD001, 1));
  // The largest gap runs from 0x4000 to the pool's end at 0x10000, which is exactly 0xC000 bytes:
  // this fits to the last byte, while 0xD001 did not.
  EXPECT_TRUE(pool.Allocate(0xC000, 0x1000));
  EXPECT_FALSE(pool.Allocate(0, 1));
  // The first offset behind the pool reads as all ones, and two bytes at 0xFFFF would cross the
  // end, so At gives no pointer.
  EXPECT_EQ(pool.Read(0x10000, 4), ~0ull);
  EXPECT_EQ(pool.At(0xFFFF, 2), nullptr);
}

}  // namespace
}  // namespace emu
