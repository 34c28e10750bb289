// Binding and unbinding the OS network driver through sysfs with its wait in
// virtual time, and taking its interface up and down with ifconfig.

#include <string.h>

#include "emulator/nic/os_driver/os_net_driver.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/linux/library/net_driver.h"

namespace vektest {
namespace {

DeviceLocation kPort0 = Location(1, 0, 0);
const uint64_t kMs = 1000000ull;

class NetDriverControl : public EmulatedLayer {
 protected:
  std::vector<std::string> Settings() const override {
    return {"net.interfaces=eth0=0000:01:00.0/holm;eth1=0000:01:00.1/holm/down"};
  }
  emu::OsNetDriver& Driver() { return *emu::OsNetDriver::Of(platform); }
  std::string BoundDriver() { return Function(1, 0, 0).driver; }
  std::vector<std::vector<std::string>> IfconfigRuns() {
    std::vector<std::vector<std::string>> runs;
    for (const emu::ProgramCall& call : platform.programs.History()) {
      if (!call.argv.empty() && call.argv[0] == "ifconfig") {
        EXPECT_FALSE(call.viaShell);
        runs.push_back(call.argv);
      }
    }
    return runs;
  }
};

TEST_F(NetDriverControl, BindingWaitsInVirtualTimeUpToTenSeconds) {
  struct Case {
    const char* name;
    emu::BindDelay delay;
    int writeError;
    VekStatus status;
    uint64_t waitedMs;  // whole waits of 500 ms
  };
  const Case cases[] = {
      {"at once", {false, 0}, 0, VEK_SUCCESS, 0},
      {"after 9.5 s", {false, 9500 * kMs}, 0, VEK_SUCCESS, 9500},
      {"just after the last check", {false, 10001 * kMs}, 0, VEK_BASE_DRIVER_CANNOT_LOAD, 10000},
      {"never", {true, 0}, 0, VEK_BASE_DRIVER_CANNOT_LOAD, 10000},
      {"write refused", {false, 0}, EACCES, VEK_BASE_DRIVER_CANNOT_LOAD, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver().Unbind(Address(1, 0, 0));
    Driver().bindWrites.clear();
    Driver().bindDelay = c.delay;
    Driver().bindWriteError = c.writeError;
    uint64_t start = platform.clock.NowNs();
    EXPECT_EQ(_VekOsSpecBindBaseDriver(&kPort0, "holm"), c.status);
    uint64_t waited = platform.clock.NowNs() - start;
    EXPECT_GE(waited, c.waitedMs * kMs);
    EXPECT_LT(waited, c.waitedMs * kMs + 100 * kMs);
    EXPECT_EQ(BoundDriver(), c.status == VEK_SUCCESS ? "holm" : "");
    // The device string goes to the bind file, without a newline.
    EXPECT_EQ(Driver().bindWrites, c.writeError == 0
                                       ? std::vector<std::string>{"bind holm 0000:01:00.0"}
                                       : std::vector<std::string>{});
    platform.clock.Advance(20000 * kMs);  // a late binding lands before the next case
  }
  // Bound already: nothing is written and nothing waited for.
  Driver().Bind(Address(1, 0, 0), "holm");
  Driver().bindWrites.clear();
  uint64_t start = platform.clock.NowNs();
  EXPECT_EQ(_VekOsSpecBindBaseDriver(&kPort0, "holm"), VEK_SUCCESS);
  EXPECT_LT(platform.clock.NowNs() - start, kMs);
  EXPECT_TRUE(Driver().bindWrites.empty());
  // The interface came back with its driver.
  EXPECT_TRUE(platform.files.Exists("/sys/class/net/eth0"));
}

TEST_F(NetDriverControl, UnbindingMirrorsBinding) {
  struct Case {
    const char* name;
    emu::BindDelay delay;
    VekStatus status;
    uint64_t waitedMs;
  };
  const Case cases[] = {
      {"at once", {false, 0}, VEK_SUCCESS, 0},
      {"after 9.5 s", {false, 9500 * kMs}, VEK_SUCCESS, 9500},
      {"never", {true, 0}, VEK_BASE_DRIVER_CANNOT_UNLOAD, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver().Bind(Address(1, 0, 0), "holm");
    Driver().unbindDelay = c.delay;
    uint64_t start = platform.clock.NowNs();
    EXPECT_EQ(_VekOsSpecUnbindBaseDriver(&kPort0, "holm"), c.status);
    uint64_t waited = platform.clock.NowNs() - start;
    EXPECT_GE(waited, c.waitedMs * kMs);
    EXPECT_LT(waited, c.waitedMs * kMs + 100 * kMs);
    EXPECT_EQ(BoundDriver(), c.status == VEK_SUCCESS ? "" : "holm");
    if (c.status == VEK_SUCCESS) {
      EXPECT_FALSE(platform.files.Exists("/sys/class/net/eth0"));
    }
  }
  // Not bound: nothing to do.
  Driver().Unbind(Address(1, 0, 0));
  Driver().bindWrites.clear();
  EXPECT_EQ(_VekOsSpecUnbindBaseDriver(&kPort0, "holm"), VEK_SUCCESS);
  EXPECT_TRUE(Driver().bindWrites.empty());
}

TEST_F(NetDriverControl, DriverNamesAreCheckedBeforeAnyPathIsBuilt) {
  for (const char* name : {"", "../../../dev", ".", "..", "-holm"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(_VekOsSpecBindBaseDriver(&kPort0, name), VEK_INVALID_PARAMETER);
    EXPECT_EQ(_VekOsSpecUnbindBaseDriver(&kPort0, name), VEK_INVALID_PARAMETER);
  }
  EXPECT_EQ(_VekOsSpecBindBaseDriver(&kPort0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecUnbindBaseDriver(&kPort0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(Driver().bindWrites.empty());
  EXPECT_EQ(BoundDriver(), "holm");
}

TEST_F(NetDriverControl, InterfacesGoUpAndDownThroughIfconfig) {
  EXPECT_EQ(_VekOsSpecGetInterfaceState("eth0"), VEK_INTERFACE_STATE_UP);
  EXPECT_EQ(_VekOsSpecGetInterfaceState("eth1"), VEK_INTERFACE_STATE_DOWN);
  EXPECT_EQ(_VekOsSpecDownBaseDriver("eth0"), VEK_SUCCESS);
  EXPECT_EQ(_VekOsSpecGetInterfaceState("eth0"), VEK_INTERFACE_STATE_DOWN);
  EXPECT_EQ(_VekOsSpecUpBaseDriver("eth1"), VEK_SUCCESS);
  EXPECT_EQ(_VekOsSpecGetInterfaceState("eth1"), VEK_INTERFACE_STATE_UP);
  platform.programs.ClearHistory();
  EXPECT_EQ(_VekOsSpecReloadBaseDriver("eth0"), VEK_SUCCESS);
  EXPECT_EQ(IfconfigRuns(), (std::vector<std::vector<std::string>>{
                                {"ifconfig", "eth0", "up"},
                                {"ifconfig", "eth0", "down"},
                                {"ifconfig", "eth0", "up"},
                            }));
  EXPECT_TRUE(Driver().Find("eth0")->up);

  // A refusal is a failure; an interface the system does not have is down
  // already, but cannot be brought up.
  Driver().Find("eth0")->downStatus = 1;
  Driver().Find("eth0")->upStatus = 1;
  EXPECT_EQ(_VekOsSpecDownBaseDriver("eth0"), VEK_BASE_DRIVER_CANNOT_UNLOAD);
  EXPECT_EQ(_VekOsSpecUpBaseDriver("eth0"), VEK_BASE_DRIVER_CANNOT_LOAD);
  EXPECT_EQ(_VekOsSpecReloadBaseDriver("eth0"), VEK_BASE_DRIVER_CANNOT_LOAD);
  EXPECT_EQ(_VekOsSpecDownBaseDriver("eth7"), VEK_SUCCESS);
  EXPECT_EQ(_VekOsSpecUpBaseDriver("eth7"), VEK_BASE_DRIVER_CANNOT_LOAD);
  EXPECT_EQ(_VekOsSpecGetInterfaceState("eth7"), VEK_INTERFACE_STATE_UNKNOWN);

  // Names the program would take as options, or that are no names, never
  // reach it.
  platform.programs.ClearHistory();
  for (const char* name : {"-a", "", "../eth0"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(_VekOsSpecUpBaseDriver(name), VEK_INVALID_PARAMETER);
    EXPECT_EQ(_VekOsSpecDownBaseDriver(name), VEK_INVALID_PARAMETER);
    EXPECT_EQ(_VekOsSpecGetInterfaceState(name), VEK_INTERFACE_STATE_UNKNOWN);
  }
  EXPECT_EQ(_VekOsSpecUpBaseDriver(nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekOsSpecDownBaseDriver(nullptr), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(IfconfigRuns().empty());
}

TEST_F(NetDriverControl, AMissingIfconfigIsAFailureNotAnAbsentInterface) {
  Driver().SetIfconfigInstalled(false);
  EXPECT_EQ(_VekOsSpecDownBaseDriver("eth0"), VEK_BASE_DRIVER_CANNOT_UNLOAD);
  EXPECT_EQ(_VekOsSpecDownBaseDriver("eth7"), VEK_BASE_DRIVER_CANNOT_UNLOAD);
  EXPECT_EQ(_VekOsSpecUpBaseDriver("eth0"), VEK_BASE_DRIVER_CANNOT_LOAD);
  EXPECT_EQ(_VekOsSpecGetInterfaceState("eth0"), VEK_INTERFACE_STATE_UNKNOWN);
  EXPECT_TRUE(Driver().Find("eth0")->up);
}

TEST(InterfaceFlags, TheUpFlagIsAWordOfTheFlags) {
  struct Case {
    const char* output;
    bool up;
  };
  const Case cases[] = {
      {"eth0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n", true},
      {"eth0: flags=4098<BROADCAST,MULTICAST>  mtu 1500\n", false},
      {"eth0: flags=4099<BROADCAST,MULTICAST,UP>  mtu 1500\n", true},
      {"eth0      Link encap:Ethernet\n          UP BROADCAST RUNNING  MTU:1500  Metric:1\n", true},
      {"eth0      Link encap:Ethernet\n          BROADCAST MULTICAST  MTU:1500  Metric:1\n", false},
      {"UP: flags=4098<BROADCAST,MULTICAST>  mtu 1500\n", false},
      {"eth0: flags=4098<BROADCAST,LOWER_UP,BACKUP>  mtu 1500\n", false},
      {"eth0: flags=4098<BROADCAST,UPPER>  mtu 1500\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(_VekIsUpFlagShown(c.output), c.up);
  }
  EXPECT_FALSE(_VekIsUpFlagShown(nullptr));
}

}  // namespace
}  // namespace vektest
