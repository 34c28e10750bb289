// The PCI bus scan over the emulated sysfs tree: a chipset, a root port with
// a two-function adapter behind it, and the multi-function chipset device.

#include <string.h>

#include "tests/vek/emulated_layer.h"
#include "vek/src/pci_access.h"

namespace vektest {
namespace {

// The reference tree in the order sysfs lists it.
const DeviceLocation kReference[] = {
    Location(0, 0x00, 0), Location(0, 0x02, 0), Location(0, 0x16, 0), Location(0, 0x16, 1),
    Location(0, 0x16, 4), Location(0, 0x1C, 0), Location(0, 0x1F, 0), Location(0, 0x1F, 5),
    Location(1, 0x00, 0), Location(1, 0x00, 1),
};
const uint32_t kReferenceCount = sizeof(kReference) / sizeof(kReference[0]);

class BusScanTest : public EmulatedLayer {
 protected:
  // Counts the listings of the devices directory.
  const emu::FaultRule& CountListings() {
    emu::FaultRule rule;
    rule.call = "opendir";
    rule.path = "/sys/bus/pci/devices";
    rule.count = 0;
    platform.faults.Add(rule);
    return platform.faults.Rules().back();
  }
};

TEST_F(BusScanTest, CountsThenListsEveryFunction) {
  uint32_t count = 0;
  EXPECT_EQ(VekScanPciBus(nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  ASSERT_EQ(count, kReferenceCount);

  // Bytes 4 to 15 stay as the caller had them.
  std::vector<DeviceLocation> list(count);
  memset(list.data(), 0xEE, list.size() * sizeof(DeviceLocation));
  EXPECT_EQ(VekScanPciBus(list.data(), &count), VEK_SUCCESS);
  EXPECT_EQ(count, kReferenceCount);
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].Bus, kReference[i].Bus);
    EXPECT_EQ(list[i].DeviceFunction, kReference[i].DeviceFunction);
    EXPECT_EQ(list[i].Reserved0, 0);
    EXPECT_EQ(list[i].Segment, 0);
    EXPECT_EQ(list[i].Tag, 0xEEEEEEEEu);
    EXPECT_EQ(list[i].Reserved1, 0xEE);
  }
  EXPECT_EQ(_VekReadPciDeviceCount(), kReferenceCount);
}

TEST_F(BusScanTest, AListingStopsAtTheCapacity) {
  DeviceLocation list[4] = {};
  uint32_t count = 0x10003;  // only the low 16 bits are the capacity
  EXPECT_EQ(VekScanPciBus(list, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 0x10003u);
  EXPECT_EQ(list[2].DeviceFunction, kReference[2].DeviceFunction);
  EXPECT_EQ(list[3].Bus, 0);
  EXPECT_EQ(list[3].DeviceFunction, 0);
  EXPECT_EQ(VekScanPciBus(list, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(BusScanTest, NamesOfAnotherFormAreNotFunctions) {
  platform.files.AddDir("/sys/bus/pci/devices/stray");
  platform.files.AddDir("/sys/bus/pci/devices/.hidden");
  uint32_t count = 0;
  EXPECT_EQ(VekScanPciBus(nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(count, kReferenceCount);
  std::vector<DeviceLocation> list(count + 2);
  uint32_t capacity = count + 2;
  EXPECT_EQ(VekScanPciBus(list.data(), &capacity), VEK_SUCCESS);
  EXPECT_EQ(list[count].DeviceFunction, 0);
  EXPECT_EQ(list[count].Bus, 0);
}

TEST_F(BusScanTest, AnUnreadableDeviceListIsRetriedAndReported) {
  emu::FaultRule rule;
  rule.call = "opendir";
  rule.path = "/sys/bus/pci/devices";
  rule.error = EACCES;
  platform.faults.Add(rule);
  uint32_t count = 99;
  EXPECT_EQ(VekScanPciBus(nullptr, &count), VEK_INITIALIZATION_FAILED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(platform.faults.Rules().back().seen, 5);
  EXPECT_EQ(VekGetDeviceCount(), 0u);

  DeviceLocation list[2];
  count = 2;
  EXPECT_EQ(VekScanPciBus(list, &count), VEK_INITIALIZATION_FAILED);
}

TEST_F(BusScanTest, HighestFunctionOfADevice) {
  struct Case {
    DeviceLocation location;
    uint32_t highest;
  };
  const Case cases[] = {
      {Location(1, 0x00, 0), 1},                                // the two-function adapter
      {Location(1, 0x00, 1), 1}, {Location(0, 0x1F, 0), 5},     // LPC bridge and SPI controller
      {Location(0, 0x00, 0), 0}, {Location(0, 0x1F, 0, 1), 0},  // another segment
  };
  for (const Case& c : cases) {
    uint32_t highest = 77;
    EXPECT_EQ(VekGetPciMaxFunction(&c.location, &highest), VEK_SUCCESS);
    EXPECT_EQ(highest, c.highest);
  }
  uint32_t highest = 0;
  EXPECT_EQ(VekGetPciMaxFunction(nullptr, &highest), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPciMaxFunction(&cases[0].location, nullptr), VEK_INVALID_PARAMETER);
}

class EmptyBusTest : public BusScanTest {
 protected:
  std::vector<std::string> Settings() const override { return {"pci.topology=none"}; }
};

TEST_F(EmptyBusTest, FindingNothingIsTriedFiveTimes) {
  const emu::FaultRule& listings = CountListings();
  uint32_t count = 5;
  EXPECT_EQ(VekScanPciBus(nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(listings.seen, 5);
  uint32_t highest = 3;
  EXPECT_EQ(VekGetPciMaxFunction(&kReference[0], &highest), VEK_SUCCESS);
  EXPECT_EQ(highest, 0u);
}

TEST_F(BusScanTest, ATopologyChangeShowsAtTheNextScan) {
  emu::PciFunctionIdentity desc;
  desc.address = Address(1, 0, 2);
  desc.vendor = VEK_MAKER_PCI_VENDOR_ID;
  desc.device = 0x1F40;
  Pci().AddFunction(desc);
  const DeviceLocation adapter = Location(1, 0, 0);
  uint32_t highest = 0;
  EXPECT_EQ(VekGetPciMaxFunction(&adapter, &highest), VEK_SUCCESS);
  EXPECT_EQ(highest, 2u);
  // Removing the root port takes the adapter behind it along.
  Pci().Remove(Address(0, 0x1C, 0));
  EXPECT_EQ(VekGetDeviceCount(), kReferenceCount - 3);
}

}  // namespace
}  // namespace vektest
