// Which OS network driver holds a function and which interface the function
// has: found through the driver's sysfs directory, through the bus
// information of "/sys/class/net", and by guessing "ethN".

#include <string.h>

#include "emulator/nic/os_driver/os_net_driver.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/linux/library/net_driver.h"

namespace vektest {
namespace {

DeviceLocation kPort0 = Location(1, 0, 0);
DeviceLocation kPort1 = Location(1, 0, 1);
DeviceLocation kLpc = Location(0, 0x1F, 0);

class NetDriverNames : public EmulatedLayer {
 protected:
  // Port 0's interface is listed in its driver's "net" directory, port 1's
  // only under "/sys/class/net".
  std::vector<std::string> Settings() const override {
    return {"net.interfaces=eth0=0000:01:00.0/holm;eth1=0000:01:00.1/holm/no-net-dir"};
  }
  emu::OsNetDriver& Driver() { return *emu::OsNetDriver::Of(platform); }
  // Counts the calls on paths below a path without making them fail; the
  // rule's index for Seen.
  size_t Watch(const std::string& call, const std::string& path) {
    emu::FaultRule spy;
    spy.call = call;
    spy.path = path;
    spy.count = 0;
    platform.faults.Add(spy);
    return platform.faults.Rules().size() - 1;
  }
  int Seen(size_t rule) const { return platform.faults.Rules()[rule].seen; }
  void Refuse(const std::string& call, const std::string& path, int error = EACCES) {
    emu::FaultRule rule;
    rule.call = call;
    rule.path = path;
    rule.error = error;
    platform.faults.Add(rule);
  }
  size_t OpenSockets() const { return platform.OpenVirtualCount("socket:"); }
};

TEST_F(NetDriverNames, TheBoundDriverIsFoundInItsSysfsDirectory) {
  struct Case {
    const char* name;
    DeviceLocation location;
    uint32_t capacity;
    VekStatus status;
    const char* driver;
  };
  const Case cases[] = {
      {"bound", kPort0, 256, VEK_SUCCESS, "holm"},
      {"exactly room for the terminator", kPort0, 5, VEK_SUCCESS, "holm"},
      {"no room for the terminator", kPort0, 4, VEK_NOT_ENOUGH_SPACE, "hol"},
      {"one byte", kPort0, 1, VEK_NOT_ENOUGH_SPACE, ""},
      {"no driver holds the function", kLpc, 256, VEK_UNKNOWN_BASE_DRIVER_NAME, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char driver[256] = "untouched";
    DeviceLocation location = c.location;
    EXPECT_EQ(_VekOsSpecFindBaseDriverName(&location, driver, c.capacity), c.status);
    EXPECT_STREQ(driver, c.driver);
  }
  char driver[16];
  EXPECT_EQ(_VekOsSpecFindBaseDriverName(&kPort0, nullptr, 16), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecFindBaseDriverName(&kPort0, driver, 0), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(_VekIsBaseDriverAvailable(&kPort1));
  EXPECT_FALSE(_VekIsBaseDriverAvailable(&kLpc));
  EXPECT_FALSE(_VekIsBaseDriverAvailable(nullptr));

  Refuse("opendir", "/sys/bus/pci/drivers");
  EXPECT_EQ(_VekOsSpecFindBaseDriverName(&kPort0, driver, sizeof(driver)),
            VEK_PCI_CONFIG_NOT_AVAILABLE);
  EXPECT_FALSE(_VekIsBaseDriverAvailable(&kPort0));
}

TEST_F(NetDriverNames, InterfacesAreFoundByEachRoad) {
  // The driver's "net" directory; "/sys/class/net" by bus information (port
  // 1 has no "net" directory of its own); the guess when the class
  // directory cannot be read.
  char name[VEK_INTERFACE_NAME_SIZE];
  EXPECT_EQ(_VekOsSpecFindInterfaceNameFromSysFs(&kPort0, "holm", name), VEK_SUCCESS);
  EXPECT_STREQ(name, "eth0");
  size_t askedBefore = Driver().RequestsOf(emu::kEthtoolDriverInfo).size();
  EXPECT_EQ(_VekOsSpecFindInterfaceNameFromSysFs(&kPort0, "holm", name), VEK_SUCCESS);
  EXPECT_EQ(Driver().RequestsOf(emu::kEthtoolDriverInfo).size(), askedBefore)
      << "the net directory needs no driver request";

  EXPECT_EQ(_VekOsSpecFindInterfaceNameFromSysFs(&kPort1, "holm", name), VEK_SUCCESS);
  EXPECT_STREQ(name, "eth1");
  // No driver name at all: straight to the class directory.
  EXPECT_EQ(_VekOsSpecFindInterfaceNameFromSysFs(&kPort0, "", name), VEK_SUCCESS);
  EXPECT_STREQ(name, "eth0");
  EXPECT_EQ(_VekOsSpecFindInterfaceName(&kPort1, "holm", name), VEK_SUCCESS);
  EXPECT_STREQ(name, "eth1");

  strcpy(name, "stale");
  EXPECT_EQ(_VekOsSpecFindInterfaceNameFromSysFs(&kLpc, "holm", name),
            VEK_INTERFACE_NAME_NOT_FOUND);
  EXPECT_STREQ(name, "");

  Refuse("opendir", "/sys/class/net");
  EXPECT_EQ(_VekOsSpecFindInterfaceNameFromSysFs(&kPort1, "holm", name),
            VEK_INTERFACE_NAME_NOT_FOUND);
  EXPECT_STREQ(name, "");
  // The sysfs search cleared the name; the guess still runs and finds it.
  EXPECT_EQ(_VekOsSpecFindInterfaceName(&kPort1, "holm", name), VEK_SUCCESS);
  EXPECT_STREQ(name, "eth1");
  EXPECT_EQ(_VekOsSpecGuessInterfaceName(&kPort0, nullptr, name), VEK_SUCCESS);
  EXPECT_STREQ(name, "eth0");
  EXPECT_EQ(_VekOsSpecFindInterfaceName(&kLpc, "holm", name), VEK_UNKNOWN_BASE_DRIVER_NAME);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(_VekOsSpecFindInterfaceName(&kPort0, "holm", nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecGuessInterfaceName(&kPort0, nullptr, nullptr), VEK_STATUS_NOT_SET);
  EXPECT_EQ(OpenSockets(), 0u);
}

TEST_F(NetDriverNames, TheGuessTriesEth0ToEth127) {
  emu::NetInterface far;
  far.name = "eth127";
  far.function = Address(0, 0x1F, 0);
  far.driver = "tervo";
  Driver().AddInterface(far);
  size_t before = Driver().requests.size();
  char name[VEK_INTERFACE_NAME_SIZE] = "";
  EXPECT_EQ(_VekOsSpecGuessInterfaceName(&kLpc, nullptr, name), VEK_SUCCESS);
  EXPECT_STREQ(name, "eth127");
  // eth0 and eth1 answered for other functions; eth2 to eth126 do not exist.
  EXPECT_EQ(Driver().requests.size() - before, 128u);
  EXPECT_EQ(Driver().requests.back().interface, "eth127");
  EXPECT_EQ(OpenSockets(), 0u);
}

TEST_F(NetDriverNames, AnInterfacesFunctionComesFromItsBusInformation) {
  emu::NetInterface& eth1 = *Driver().Find("eth1");
  struct Case {
    const char* name;
    const char* busInfo;
    VekStatus status;
    uint8_t bus, deviceFunction, segment;
  };
  const Case cases[] = {
      {"its function", "", VEK_SUCCESS, 1, VEK_DEVICE_FUNCTION(0, 1), 0},
      {"another segment", "0002:81:1f.7", VEK_SUCCESS, 0x81, VEK_DEVICE_FUNCTION(0x1F, 7), 2},
      {"not a PCI bus", "usb-0000:00:14.0-1", VEK_INVALID_PCI_SLOT, 0xEE, 0xEE, 0xEE},
      {"cut short", "0000:01", VEK_INVALID_PCI_SLOT, 0xEE, 0xEE, 0xEE},
      {"a segment no location holds", "0100:01:00.0", VEK_INVALID_PCI_SLOT, 0xEE, 0xEE, 0xEE},
      {"a device number too large", "0000:01:20.0", VEK_INVALID_PCI_SLOT, 0xEE, 0xEE, 0xEE},
      {"no address", "-", VEK_INVALID_PCI_SLOT, 0xEE, 0xEE, 0xEE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eth1.busInfo = c.busInfo;
    DeviceLocation found;
    memset(&found, 0xEE, sizeof(found));
    EXPECT_EQ(_VekOsSpecGetDeviceLocationFromInterfaceName("eth1", &found), c.status);
    EXPECT_EQ(Val(found.Bus), c.bus);
    EXPECT_EQ(Val(found.DeviceFunction), c.deviceFunction);
    EXPECT_EQ(Val(found.Segment), c.segment);
    EXPECT_EQ(Val(found.Tag), 0xEEEEEEEEu) << "only bus, device, function and segment are set";
  }
  eth1.busInfo.clear();

  DeviceLocation found = {};
  EXPECT_EQ(_VekOsSpecGetDeviceLocationFromInterfaceName(nullptr, &found), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecGetDeviceLocationFromInterfaceName("", &found), VEK_INVALID_PARAMETER);
  // Longer than an interface name can be: cut, it would name another.
  EXPECT_EQ(_VekOsSpecGetDeviceLocationFromInterfaceName("eth1xxxxxxxxxxxx", &found),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecGetDeviceLocationFromInterfaceName("lo", &found), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(_VekOsSpecGetDeviceLocationFromInterfaceName("eth9", &found), VEK_INVALID_PCI_SLOT);
  Driver().FailCommand(emu::kEthtoolDriverInfo, EOPNOTSUPP, 1);
  EXPECT_EQ(_VekOsSpecGetDeviceLocationFromInterfaceName("eth1", &found), VEK_INVALID_PCI_SLOT);
  Refuse("socket", "");
  EXPECT_EQ(_VekOsSpecGetDeviceLocationFromInterfaceName("eth1", &found),
            VEK_DRIVER_CONNECTION_FAILED);
  EXPECT_EQ(OpenSockets(), 0u);
}

TEST_F(NetDriverNames, NamesThatAreNoPathComponentBuildNoPath) {
  // "holm/../holm" would reach the driver's real directory.
  size_t netDir = Watch("opendir", "/sys/bus/pci/drivers/holm/0000:01:00.0");
  size_t module = Watch("opendir", "/sys/module/holm");
  char name[VEK_INTERFACE_NAME_SIZE];
  for (const char* driver : {"holm/../holm", "..", "-holm"}) {
    SCOPED_TRACE(driver);
    EXPECT_FALSE(_VekIsBaseDriverBinded(&kPort0, driver));
    EXPECT_EQ(_VekOsSpecFindInterfaceNameFromSysFs(&kPort0, driver, name), VEK_SUCCESS);
    EXPECT_STREQ(name, "eth0");  // by bus information
  }
  EXPECT_EQ(Seen(netDir), 0);
  EXPECT_EQ(Seen(module), 0);
  EXPECT_TRUE(_VekIsBaseDriverBinded(&kPort0, "holm"));
  EXPECT_EQ(Seen(module), 1);
  EXPECT_FALSE(_VekIsBaseDriverBinded(&kPort0, nullptr));
}

TEST_F(NetDriverNames, TheConnectionNameIsDeliveredBoundedByTheCapacity) {
  struct Case {
    const char* name;
    uint32_t capacity;
    bool buffer;
    VekStatus status;
    const char* text;
    uint32_t length;
  };
  const Case cases[] = {
      {"room", 16, true, VEK_SUCCESS, "eth1", 16},
      {"exactly room", 5, true, VEK_SUCCESS, "eth1", 5},
      {"no room for the terminator", 4, true, VEK_NOT_ENOUGH_SPACE, "eth", 5},
      {"one byte", 1, true, VEK_NOT_ENOUGH_SPACE, "", 5},
      {"size query", 0, false, VEK_NOT_ENOUGH_SPACE, "untouched", 5},
      {"no buffer but room", 16, false, VEK_INVALID_PARAMETER, "untouched", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char text[16] = "untouched";
    uint32_t length = c.capacity;
    EXPECT_EQ(VekGetDeviceConnectionName(&kPort1, c.buffer ? text : nullptr, &length), c.status);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(length, c.length);
  }
  uint32_t length = 16;
  char text[16];
  EXPECT_EQ(VekGetDeviceConnectionName(nullptr, text, &length), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetDeviceConnectionName(&kPort1, text, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetDeviceConnectionName(&kLpc, text, &length), VEK_UNKNOWN_BASE_DRIVER_NAME);
  // A driver without an interface for the function: the guess's status.
  Pci().BindDriver(Address(0, 0x1F, 0), "tervo");
  EXPECT_EQ(VekGetDeviceConnectionName(&kLpc, text, &length), VEK_UNKNOWN_BASE_DRIVER_NAME);
  EXPECT_EQ(OpenSockets(), 0u);
}

TEST_F(NetDriverNames, TheBoundDriversVersionByLocation) {
  Driver().Find("eth1")->version = "5.19.4-k";
  struct Case {
    uint32_t capacity;
    VekStatus status;
    const char* version;
  };
  const Case cases[] = {
      {32, VEK_SUCCESS, "5.19.4-k"},
      {9, VEK_SUCCESS, "5.19.4-k"},
      {8, VEK_NOT_ENOUGH_SPACE, "5.19.4-"},
      {1, VEK_NOT_ENOUGH_SPACE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    char version[32];
    memset(version, 'X', sizeof(version));
    EXPECT_EQ(VekGetBaseDriverVersionByLocation(&kPort1, version, c.capacity), c.status);
    EXPECT_STREQ(version, c.version);
  }
  char version[32] = "";
  EXPECT_EQ(VekGetBaseDriverVersionByLocation(&kLpc, version, 32), VEK_UNKNOWN_BASE_DRIVER_NAME);
  EXPECT_EQ(VekGetBaseDriverVersionByLocation(nullptr, version, 32), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetBaseDriverVersionByLocation(&kPort1, nullptr, 32), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetBaseDriverVersionByLocation(&kPort1, version, 0), VEK_INVALID_PARAMETER);
  Driver().Find("eth1")->version = "";
  EXPECT_EQ(VekGetBaseDriverVersionByLocation(&kPort1, version, 32), VEK_DRIVER_CONNECTION_FAILED);
  Driver().Find("eth1")->version = "1.0";
  // The request for the version fails after the name was found (eth0, then
  // eth1, answered the search).
  Driver().FailCommand(emu::kEthtoolDriverInfo, EIO, 1, 2);
  EXPECT_EQ(VekGetBaseDriverVersionByLocation(&kPort1, version, 32), VEK_DRIVER_CONNECTION_FAILED);
  EXPECT_EQ(OpenSockets(), 0u);
}

}  // namespace
}  // namespace vektest
