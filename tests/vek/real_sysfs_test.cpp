// The bus scan and device records on this machine's real sysfs PCI tree,
// read only, through the real port, compared with what the system's own
// PCI lister reports.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "os/os_calls.h"
#include "vek.h"
#include "vek/src/linux/library/os_init.h"

namespace {

// A field of a packed record as a value (the assertions take references).
template <class T>
T Val(T value) {
  return value;
}

struct Listed {
  unsigned vendor = 0, device = 0, classCode = 0, revision = 0;
  int subsystemVendor = -1, subsystem = -1;  // -1 when not reported
};

// "lspci -n -D -vmm": records of "Key:<tab>value" lines separated by blank
// lines, keyed by the slot "SSSS:BB:DD.F".
bool RunLister(std::map<std::string, Listed>* functions, std::string* why) {
  const char* argv[] = {"lspci", "-n", "-D", "-vmm", nullptr};
  OsRunResult result = {};
  if (Os().run(argv, &result) != 0 || result.exitStatus != 0) {
    *why = "lspci is not available on this machine";
    free(result.output);
    return false;
  }
  std::istringstream text(std::string(result.output, result.outputLen));
  free(result.output);
  std::string line, slot;
  Listed current;
  auto flush = [&]() {
    if (!slot.empty()) (*functions)[slot] = current;
    slot.clear();
    current = Listed();
  };
  while (std::getline(text, line)) {
    if (line.empty()) {
      flush();
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    std::string value = line.substr(line.find_first_not_of(" \t", colon + 1));
    unsigned number = static_cast<unsigned>(strtoul(value.c_str(), nullptr, 16));
    if (key == "Slot") slot = value;
    if (key == "Vendor") current.vendor = number;
    if (key == "Device") current.device = number;
    if (key == "Class") current.classCode = number;
    if (key == "Rev") current.revision = number;
    if (key == "SVendor") current.subsystemVendor = static_cast<int>(number);
    if (key == "SDevice") current.subsystem = static_cast<int>(number);
  }
  flush();
  return true;
}

TEST(RealSysfs, ScanFindsTheFunctionsIdsAndClassesTheSystemLists) {
  std::map<std::string, Listed> listed;
  std::string why;
  if (!RunLister(&listed, &why)) GTEST_SKIP() << why;

  // Driverless mode reads sysfs; the layer is not started, so that nothing
  // but the PCI tree is touched.
  uint8_t savedMode = Global_OsVariables.DriverMode;
  Global_OsVariables.DriverMode = 0;

  uint32_t count = 0;
  ASSERT_EQ(VekScanPciBus(nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  std::vector<DeviceLocation> locations(count);
  ASSERT_EQ(VekScanPciBus(locations.data(), &count), VEK_SUCCESS);

  std::map<std::string, VEK_DEVICE> scanned;
  for (const DeviceLocation& location : locations) {
    char slot[16];
    snprintf(slot, sizeof(slot), "%04x:%02x:%02x.%x", location.Segment, location.Bus,
             VEK_LOCATION_DEVICE(location), VEK_LOCATION_FUNCTION(location));
    VEK_DEVICE device;
    ASSERT_EQ(VekGetDeviceInformation(location, &device), VEK_SUCCESS) << slot;
    scanned[slot] = device;
  }
  Global_OsVariables.DriverMode = savedMode;

  ASSERT_EQ(scanned.size(), listed.size());
  for (const auto& [slot, want] : listed) {
    SCOPED_TRACE(slot);
    auto found = scanned.find(slot);
    ASSERT_NE(found, scanned.end());
    const VEK_DEVICE& got = found->second;
    EXPECT_EQ(Val(got.VendorId), want.vendor);
    EXPECT_EQ(Val(got.DeviceId), want.device);
    EXPECT_EQ(Val(got.BaseClass) << 8 | Val(got.SubClass), want.classCode);
    EXPECT_EQ(Val(got.RevisionId), want.revision);
    if (want.subsystemVendor >= 0) {
      EXPECT_EQ(Val(got.SubsystemVendorId), want.subsystemVendor);
    }
    if (want.subsystem >= 0) {
      EXPECT_EQ(Val(got.SubsystemId), want.subsystem);
    }
  }
}

// The bytes of a function's "config" file as far as it reads for this user.
std::vector<uint8_t> ConfigFile(const std::string& slot) {
  std::ifstream in("/sys/bus/pci/devices/" + slot + "/config", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RealSysfs, TheExtendedScanAndReadsMatchTheConfigFiles) {
  std::map<std::string, Listed> listed;
  std::string why;
  if (!RunLister(&listed, &why)) GTEST_SKIP() << why;
  uint8_t savedMode = Global_OsVariables.DriverMode;
  Global_OsVariables.DriverMode = 0;

  // The extended scan probes segment 0 only.
  uint32_t count = 0;
  ASSERT_EQ(VekScanPciExBus(nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  std::vector<DeviceLocation> locations(count);
  ASSERT_EQ(VekScanPciExBus(locations.data(), &count), VEK_SUCCESS);
  std::set<std::string> scanned, wanted;
  for (const DeviceLocation& location : locations) {
    char slot[16];
    snprintf(slot, sizeof(slot), "%04x:%02x:%02x.%x", location.Segment, location.Bus,
             VEK_LOCATION_DEVICE(location), VEK_LOCATION_FUNCTION(location));
    scanned.insert(slot);
  }
  for (const auto& [slot, function] : listed) {
    if (slot.compare(0, 5, "0000:") == 0) wanted.insert(slot);
  }
  EXPECT_EQ(scanned, wanted);

  // Each function's extended reads give its file's bytes. A byte that
  // differs between two reads of the file is a live register and is not
  // compared.
  for (const std::string& slot : wanted) {
    SCOPED_TRACE(slot);
    std::vector<uint8_t> before = ConfigFile(slot);
    ASSERT_GE(before.size(), 64u);
    size_t size = std::min<size_t>(before.size(), 4096) / 4 * 4;
    unsigned bus = 0, device = 0, function = 0;
    ASSERT_EQ(sscanf(slot.c_str(), "0000:%x:%x.%x", &bus, &device, &function), 3);
    DeviceLocation location = {};
    location.Bus = static_cast<uint8_t>(bus);
    location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
    std::vector<uint8_t> range(size);
    ASSERT_EQ(VekReadPciExConfigspace(location, 0, static_cast<uint32_t>(size), range.data()),
              VEK_SUCCESS);
    std::vector<uint32_t> image(size / 4);
    ASSERT_EQ(VekGetPciExDeviceInformation(location, image.data(), static_cast<uint32_t>(size / 4)),
              VEK_SUCCESS);
    std::vector<uint8_t> after = ConfigFile(slot);
    ASSERT_GE(after.size(), size);
    for (size_t i = 0; i < size; ++i) {
      if (before[i] != after[i]) continue;
      ASSERT_EQ(range[i], before[i]) << "byte " << i;
      ASSERT_EQ(static_cast<uint8_t>(image[i / 4] >> (8 * (i % 4))), before[i]) << "byte " << i;
    }
    // Past the file's end a read fails.
    if (size < 4096) {
      uint8_t beyond[4];
      EXPECT_NE(VekReadPciExConfigspace(location, static_cast<uint32_t>(size), 4, beyond),
                VEK_SUCCESS);
    }
  }
  Global_OsVariables.DriverMode = savedMode;
}

}  // namespace
