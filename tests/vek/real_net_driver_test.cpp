// The OS network drivers of this machine's PCI network functions, read only
// through the real port: the driver and interface the library finds are the
// ones the sysfs links show, and the version it reports is the one the
// system's ethtool prints. Nothing is bound, unbound, brought up or down.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "os/os_calls.h"
#include "vek.h"
#include "vek/src/linux/library/net_driver.h"

namespace {

namespace fs = std::filesystem;

struct NetworkFunction {
  DeviceLocation location = {};
  std::string name;                  // SSSS:BB:DD.F
  std::string driver;                // the "driver" link's target
  std::set<std::string> interfaces;  // "/sys/class/net" entries below the function
};

// PCI network functions (class 0x02) with a bound driver and at least one
// interface, from the sysfs links.
std::vector<NetworkFunction> NetworkFunctions() {
  std::vector<NetworkFunction> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/bus/pci/devices", error)) {
    std::ifstream classFile(entry.path() / "class");
    std::string classText;
    if (!(classFile >> classText) || classText.rfind("0x02", 0) != 0) continue;
    NetworkFunction fn;
    fn.name = entry.path().filename().string();
    unsigned segment, bus, device, function;
    if (sscanf(fn.name.c_str(), "%x:%x:%x.%x", &segment, &bus, &device, &function) != 4) continue;
    fn.location.Segment = static_cast<uint8_t>(segment);
    fn.location.Bus = static_cast<uint8_t>(bus);
    fn.location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
    fs::path driver = fs::read_symlink(entry.path() / "driver", error);
    if (error) continue;
    fn.driver = driver.filename().string();
    std::string dir = fs::canonical(entry.path(), error).string() + "/";
    for (const auto& netif : fs::directory_iterator("/sys/class/net", error)) {
      std::string where = fs::canonical(netif.path(), error).string();
      if (!error && where.rfind(dir, 0) == 0) fn.interfaces.insert(netif.path().filename());
    }
    if (!fn.interfaces.empty()) found.push_back(fn);
  }
  return found;
}

// The "version:" line of "ethtool -i IF"; false when the program cannot run.
bool EthtoolVersion(const std::string& interfaceName, std::string* version) {
  const char* argv[] = {"ethtool", "-i", interfaceName.c_str(), nullptr};
  OsRunResult result = {};
  if (Os().run(argv, &result) != 0 || result.exitStatus != 0 || result.output == nullptr) {
    free(result.output);
    return false;
  }
  std::istringstream text(std::string(result.output, result.outputLen));
  free(result.output);
  std::string line;
  version->clear();
  while (std::getline(text, line)) {
    if (line.rfind("version:", 0) == 0) {
      size_t start = line.find_first_not_of(' ', 8);
      *version = start == std::string::npos ? "" : line.substr(start);
      return true;
    }
  }
  return true;
}

TEST(RealNetDriver, DriversInterfacesAndVersionsAreTheSystemsOwn) {
  std::vector<NetworkFunction> functions = NetworkFunctions();
  if (functions.empty()) GTEST_SKIP() << "no PCI network function with a driver and an interface";
  for (const NetworkFunction& fn : functions) {
    SCOPED_TRACE(fn.name);
    DeviceLocation location = fn.location;
    char driver[VEK_OS_DRIVER_NAME_SIZE] = "";
    EXPECT_EQ(_VekOsSpecFindBaseDriverName(&location, driver, sizeof(driver)), VEK_SUCCESS);
    EXPECT_EQ(driver, fn.driver);

    char name[VEK_INTERFACE_NAME_SIZE] = "";
    EXPECT_EQ(_VekOsSpecFindInterfaceName(&location, driver, name), VEK_SUCCESS);
    EXPECT_EQ(fn.interfaces.count(name), 1u) << name;
    char connection[VEK_INTERFACE_NAME_SIZE] = "";
    uint32_t length = sizeof(connection);
    EXPECT_EQ(VekGetDeviceConnectionName(&location, connection, &length), VEK_SUCCESS);
    EXPECT_STREQ(connection, name);

    std::string expected;
    if (!EthtoolVersion(name, &expected)) GTEST_SKIP() << "ethtool cannot run on this machine";
    char version[64] = "";
    VekStatus status = VekGetBaseDriverVersionByLocation(&location, version, sizeof(version));
    if (expected.empty()) {
      EXPECT_EQ(status, VEK_DRIVER_CONNECTION_FAILED);
    } else {
      EXPECT_EQ(status, VEK_SUCCESS);
      EXPECT_EQ(version, expected);
    }
  }
}

}  // namespace
