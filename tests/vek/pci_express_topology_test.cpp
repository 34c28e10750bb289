// The capability list through extended access, the bridges above a device
// on a hierarchy with a switch, the maximum payload alignment and the bus
// scan through extended access.

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "emulator/platform/pcie/pcie_hierarchy.h"
#include "emulator/platform/pcie/pcie_ports.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/pci_express.h"

namespace vektest {
namespace {

// Checks capability lookup, parent bridge search, bus scan and payload alignment on emulated
// functions. Where a test needs special registers it sets them directly through Function(), then
// calls the library with a DeviceLocation and compares the status, the outputs and, for payload
// alignment, the logged configuration writes. The settings of the test class pick the hierarchy:
// one has a switch between root port and adapter, the other a second segment that repeats the bus
// numbers of the first. Register edits stay in place for the rest of a test, so later checks can
// depend on what earlier steps left behind.
const DeviceLocation kRootPort = Location(0, 0x1D, 0);
const DeviceLocation kUpstream = Location(2, 0, 0);
const DeviceLocation kDownstream = Location(3, 0, 0);
const DeviceLocation kEndpoint = Location(4, 0, 0);
// This pair has no switch in between: 00:1e.0 is the direct parent of 05:00.0, so the payload test
// can change both ends of one link.
const DeviceLocation kPlainPort = Location(0, 0x1E, 0);
const DeviceLocation kPlainEndpoint = Location(5, 0, 0);
const DeviceLocation kNic = Location(1, 0, 0);  // behind 00:1c.0, a bridge without the capability

// Segment counts, so equal bus numbers on two segments differ. Tag, ModuleNumber and Virtual are
// left out and may differ between equal locations.
bool Same(const DeviceLocation& a, const DeviceLocation& b) {
  return a.Bus == b.Bus && a.DeviceFunction == b.DeviceFunction && a.Segment == b.Segment;
}

class PciExpressTopologyTest : public EmulatedLayer {
 protected:
  std::vector<std::string> Settings() const override { return {"pcie.hierarchy=hotplug"}; }
};

TEST_F(PciExpressTopologyTest, TheCapabilityWalkEndsOnZeroAllOnesAndLoops) {
  emu::PciFunction& nic = Function(1, 0, 0);
  struct Case {
    const char* name;
    uint8_t first;
    std::vector<std::tuple<uint8_t, uint8_t, uint8_t>> caps;  // offset, id, next
    VekStatus status;
    uint32_t offset;
  };
  // Conventional offsets keep their low two bits: the pointer 0x63 is followed and reported as
  // 0x63, not rounded to 0x60. In the last case the id at 0x43 is the top byte of the dword at
  // 0x40 and its next pointer, at 0x44, is in the dword after it, so one dword read does not give
  // both.
  const Case cases[] = {
      {"found after two",
       0x40,
       {{0x40, 0x01, 0x50}, {0x50, 0x05, 0x63}, {0x63, 0x10, 0}},
       VEK_SUCCESS,
       0x63},
      {"next 0 ends", 0x40, {{0x40, 0x01, 0x00}}, VEK_PCI_CAPABILITY_NOT_FOUND, 0},
      {"next 0xFF ends", 0x40, {{0x40, 0x01, 0xFF}}, VEK_PCI_CAPABILITY_NOT_FOUND, 0},
      {"first 0xFF", 0xFF, {}, VEK_PCI_CAPABILITY_NOT_FOUND, 0},
      {"loop", 0x40, {{0x40, 0x01, 0x50}, {0x50, 0x05, 0x40}}, VEK_PCI_CAPABILITY_NOT_FOUND, 0},
      {"next pointer in the following dword",
       0x43,
       {{0x43, 0x01, 0x60}, {0x60, 0x10, 0}},
       VEK_SUCCESS,
       0x60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing from the list pointer at 0x34 to the end of conventional space removes the
    // function's own list and that of the case before, which could otherwise supply a match.
    for (uint32_t at = 0x34; at < 0x100; ++at) nic.Set8(at, 0);
    nic.Set8(0x34, c.first);
    for (const auto& [at, id, next] : c.caps) {
      nic.Set8(at, id);
      nic.Set8(at + 1u, next);
    }
    // The marker 0x999 shows that a failed search leaves the caller's offset alone; a zero start
    // could not be told from a written zero.
    uint32_t offset = 0x999;
    EXPECT_EQ(VekHasPciExCapability(&kNic, 0x10, &offset), c.status);
    EXPECT_EQ(offset, c.status == VEK_SUCCESS ? c.offset : 0x999u);
  }
  EXPECT_EQ(VekHasPciExCapability(nullptr, 0x10, nullptr), VEK_INVALID_PARAMETER);
  const DeviceLocation missing = Location(9, 9, 0);
  // An absent function has its own status, distinct from a present function that lacks the
  // capability.
  EXPECT_EQ(VekHasPciExCapability(&missing, 0x10, nullptr), VEK_INVALID_PCI_SLOT);

  // A library location names the function with its first four bytes.
  DeviceLocation tagged = kEndpoint;
  // These fields are nonzero so that a lookup which took them into account would miss the
  // function.
  tagged.Tag = VEK_DEVICE_TAG;
  tagged.ModuleNumber = 3;
  tagged.Virtual = 1;
  uint32_t offset = 0;
  EXPECT_EQ(VekHasPciExCapability(&tagged, 0x10, &offset), VEK_SUCCESS);
  EXPECT_EQ(offset, emu::kPcieCapabilityOffset);

  // The search also works on a plain copy of configuration space, without a device. Bit 4 of the
  // status register at offset 6 announces a list, 0x34 points to 0x48, and the result is a pointer
  // into the caller's buffer.
  uint8_t image[256] = {};
  image[6] = 0x10;
  image[0x34] = 0x48;
  image[0x48] = 0x10;
  EXPECT_EQ(VekFindPciExCapability(image, 0x10, &offset), image + 0x48);
}

// The extended list from 0x100: id in bits 0-15, version in 16-19, the next
// offset in 20-31 (its low two bits reserved).
TEST_F(PciExpressTopologyTest, TheExtendedCapabilityWalkFollowsTheListFrom0x100) {
  emu::PciFunction& endpoint = Function(4, 0, 0);
  // For example, header(0x01, 0x148) is 0x14810001: id 0x0001, version 1, next 0x148.
  auto header = [](uint32_t id, uint32_t next) { return id | 1u << 16 | next << 20; };
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> headers;  // offset, header
    VekStatus status;
    uint32_t offset;
  };
  // Unlike the conventional list, the reserved low bits are dropped here: next 0x163 leads to
  // 0x160. The loop case goes 0x100, 0x150, 0x100 and has to end as not found, and a next offset
  // below 0x100, such as 0x40, ends the walk too.
  const Case cases[] = {
      {"third on the list",
       {{0x100, header(0x01, 0x148)}, {0x148, header(0x0E, 0x1C0)}, {0x1C0, header(0x10, 0)}},
       VEK_SUCCESS,
       0x1C0},
      {"first", {{0x100, header(0x10, 0x150)}}, VEK_SUCCESS, 0x100},
      {"reserved next bits",
       {{0x100, header(0x01, 0x163)}, {0x160, header(0x10, 0)}},
       VEK_SUCCESS,
       0x160},
      {"an empty list", {{0x100, 0}}, VEK_PCI_CAPABILITY_NOT_FOUND, 0},
      {"all ones", {{0x100, 0xFFFFFFFFu}}, VEK_PCI_CAPABILITY_NOT_FOUND, 0},
      {"next 0 ends", {{0x100, header(0x01, 0)}}, VEK_PCI_CAPABILITY_NOT_FOUND, 0},
      {"a loop",
       {{0x100, header(0x01, 0x150)}, {0x150, header(0x0E, 0x100)}},
       VEK_PCI_CAPABILITY_NOT_FOUND,
       0},
      {"back into conventional space",
       {{0x100, header(0x01, 0x40)}},
       VEK_PCI_CAPABILITY_NOT_FOUND,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All extended space is zeroed first, so only the headers of the current case can be found.
    for (uint32_t at = 0x100; at < 0x1000; at += 4) endpoint.Set32(at, 0);
    for (const auto& [at, value] : c.headers) endpoint.Set32(at, value);
    uint32_t offset = 0x999;
    EXPECT_EQ(VekHasPciExExtendedCapability(&kEndpoint, VEK_PCIEX_EXT_CAPABILITY_SRIOV, &offset),
              c.status);
    EXPECT_EQ(offset, c.status == VEK_SUCCESS ? c.offset : 0x999u);
  }
  // A library location names the function with its first four bytes; a
  // function that is not there says so.
  DeviceLocation tagged = kEndpoint;
  tagged.Tag = VEK_DEVICE_TAG;
  tagged.Virtual = 1;
  uint32_t offset = 0;
  // This relies on the last case of the table, whose header with id 0x01 is still at 0x100. That
  // is why id 0x01 is found there while ARI is not; a case added at the end would change both
  // results.
  EXPECT_EQ(VekHasPciExExtendedCapability(&tagged, VEK_PCIEX_EXT_CAPABILITY_ARI, &offset),
            VEK_PCI_CAPABILITY_NOT_FOUND);
  EXPECT_EQ(VekHasPciExExtendedCapability(&tagged, 0x01, &offset), VEK_SUCCESS);
  EXPECT_EQ(offset, 0x100u);
  const DeviceLocation missing = Location(9, 9, 0);
  EXPECT_EQ(VekHasPciExExtendedCapability(&missing, 0x10, nullptr), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(VekHasPciExExtendedCapability(nullptr, 0x10, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(PciExpressTopologyTest, ParentBridgesAndSlotBridgesUpTheHierarchy) {
  struct Case {
    DeviceLocation device;
    VekStatus status;
    DeviceLocation parent;
  };
  const Case cases[] = {
      {kEndpoint, VEK_SUCCESS, kDownstream},
      {Location(4, 0, 1), VEK_SUCCESS, kDownstream},
      {kDownstream, VEK_SUCCESS, kUpstream},
      {kUpstream, VEK_SUCCESS, kRootPort},
      {kPlainEndpoint, VEK_SUCCESS, kPlainPort},
      {kRootPort, VEK_INVALID_PCI_SLOT, {}},
      // 00:1c.0 is a bridge, but not a PCI Express one.
      {kNic, VEK_INVALID_PCI_SLOT, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.device.Bus) << ":" << int(c.device.DeviceFunction));
    // No function in the table has bus 0xAA, so finding it afterwards proves that a failed search
    // did not write the output.
    DeviceLocation parent = Location(0xAA, 0x1F, 7);
    EXPECT_EQ(VekGetPciExpParentBridge(&c.device, &parent), c.status);
    if (c.status == VEK_SUCCESS) {
      EXPECT_TRUE(Same(parent, c.parent));
    } else {
      EXPECT_EQ(parent.Bus, 0xAA);  // untouched
    }
  }
  DeviceLocation parent;
  EXPECT_EQ(VekGetPciExpParentBridge(nullptr, &parent), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPciExpParentBridge(&kEndpoint, nullptr), VEK_INVALID_PARAMETER);

  // The slot's bridge is any PCI-to-PCI bridge, PCI Express or not.
  uint8_t bridge[2] = {};
  // The result is two bytes, the bridge's bus and then its combined device and function number; no
  // segment is returned.
  EXPECT_EQ(VekFindVirtualBridgeAssociatedWithTheSlot(&kEndpoint, bridge), VEK_SUCCESS);
  EXPECT_EQ(bridge[0], 3);
  EXPECT_EQ(bridge[1], VEK_DEVICE_FUNCTION(0, 0));
  EXPECT_EQ(VekFindVirtualBridgeAssociatedWithTheSlot(&kNic, bridge), VEK_SUCCESS);
  EXPECT_EQ(bridge[0], 0);
  EXPECT_EQ(bridge[1], VEK_DEVICE_FUNCTION(0x1C, 0));
  const DeviceLocation nowhere = Location(0x40, 0, 0);
  // No bridge leads to bus 0x40. The status differs from the VEK_INVALID_PCI_SLOT that the parent
  // search gives when it finds no PCI Express parent.
  EXPECT_EQ(VekFindVirtualBridgeAssociatedWithTheSlot(&nowhere, bridge), VEK_NOT_A_VALID_PCI_SLOT);
  // Every lookup above, failed ones included, must have closed what it opened under /sys.
  EXPECT_EQ(platform.OpenVirtualCount("/sys"), 0u);
}

class SecondSegmentTopologyTest : public EmulatedLayer {
 protected:
  std::vector<std::string> Settings() const override { return {"pcie.segment1=1"}; }
};

TEST_F(SecondSegmentTopologyTest, TheParentIsOnTheDevicesSegment) {
  // Make segment 0's root port 00:1c.0, listed first, a PCI Express bridge
  // to bus 1 too.
  emu::PcieCapabilityFields conf;
  conf.type = emu::kPcieRootPort;
  // Without the capability this port would be turned down as a parent, and a search that ignored
  // segments could still pass by reaching the right port next.
  emu::AddPcieCapability(Function(0, 0x1C, 0), 0x40, conf);
  const DeviceLocation segment1Nic = Location(1, 0, 0, 1);
  DeviceLocation parent = {};
  ASSERT_EQ(VekGetPciExpParentBridge(&segment1Nic, &parent), VEK_SUCCESS);
  EXPECT_TRUE(Same(parent, Location(0, 0x1C, 0, 1)));
  ASSERT_EQ(VekGetPciExpParentBridge(&kNic, &parent), VEK_SUCCESS);
  EXPECT_TRUE(Same(parent, Location(0, 0x1C, 0, 0)));
}

TEST_F(PciExpressTopologyTest, TheExtendedScanFindsWhatSysfsLists) {
  uint32_t listed = 0;
  // A null buffer asks for the count only: the status is VEK_NOT_ENOUGH_SPACE and the count is
  // filled in, which then sizes the buffer for the second call.
  ASSERT_EQ(VekScanPciBus(nullptr, &listed), VEK_NOT_ENOUGH_SPACE);
  std::vector<DeviceLocation> sysfs(listed);
  ASSERT_EQ(VekScanPciBus(sysfs.data(), &listed), VEK_SUCCESS);

  uint32_t count = 0;
  ASSERT_EQ(VekScanPciExBus(nullptr, &count), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(count, listed);
  EXPECT_EQ(_VekReadPciExDeviceCount(), count);
  std::vector<DeviceLocation> extended(count);
  ASSERT_EQ(VekScanPciExBus(extended.data(), &count), VEK_SUCCESS);

  // Packs a location into one number that sorts by bus, then device, then function: 04:00.1 gives
  // 0x401 and 00:1d.0 gives 0xE8. The segment is left out, so this suits a single segment only.
  auto key = [](const DeviceLocation& l) {
    return l.Bus << 8 | VEK_LOCATION_DEVICE(l) << 3 | VEK_LOCATION_FUNCTION(l);
  };
  std::set<int> want, got;
  for (const DeviceLocation& l : sysfs) want.insert(key(l));
  for (const DeviceLocation& l : extended) got.insert(key(l));
  // Sets drop duplicates, so this comparison needs the equal counts checked above to notice a
  // function listed twice in place of another.
  EXPECT_EQ(got, want);
  // In bus, device and function order.
  EXPECT_TRUE(std::is_sorted(
      extended.begin(), extended.end(),
      [&](const DeviceLocation& a, const DeviceLocation& b) { return key(a) < key(b); }));

  // A listing stops at its capacity.
  std::vector<DeviceLocation> three(4);
  // The buffer has four zeroed entries but the call is told of three, so the fourth shows whether
  // anything was written past the capacity. Running out of room is still a success here.
  uint16_t capacity = 3;
  EXPECT_EQ(_VekReadPciExDevice(three.data(), &capacity), VEK_SUCCESS);
  EXPECT_EQ(capacity, 3);
  EXPECT_TRUE(Same(three[2], extended[2]));
  EXPECT_TRUE(Same(three[3], DeviceLocation{}));
}

TEST_F(PciExpressTopologyTest, ThePayloadSizeIsAlignedToTheLowerSide) {
  const uint32_t control = emu::kPcieCapabilityOffset + emu::kPcieDeviceControl;
  emu::PciFunction& endpoint = Function(5, 0, 0);
  emu::PciFunction& port = Function(0, 0x1E, 0);
  // A pending error in the endpoint's Device Status must survive the write.
  endpoint.Set16(control + 2, 0x0001);

  EXPECT_EQ(_VekInitializePciExConfig(&kPlainEndpoint), VEK_SUCCESS);
  ASSERT_EQ(endpoint.writes.size(), 1u);
  EXPECT_EQ(endpoint.writes[0].offset, control);
  EXPECT_EQ(endpoint.writes[0].width, 4u);
  // Device Status shares this dword with Device Control, and its error bits are cleared by writing
  // ones. Writing back the 0x0001 that was read would erase the pending error, so the upper half
  // has to be zero.
  EXPECT_EQ(endpoint.writes[0].value >> 16, 0u);
  // Bits 5 to 7 hold the maximum payload size, where 0 is 128 bytes and 1 is 256. The endpoint
  // comes down to the port's 256, and the port is not written.
  EXPECT_EQ((endpoint.Get16(control) >> 5) & 7, 1);
  EXPECT_EQ(endpoint.Get16(control + 2), 0x0001);
  EXPECT_TRUE(port.writes.empty());

  // Aligned now: nothing more is written. The bridge larger: it is written.
  endpoint.writes.clear();
  EXPECT_EQ(_VekInitializePciExConfig(&kPlainEndpoint), VEK_SUCCESS);
  EXPECT_TRUE(endpoint.writes.empty());
  endpoint.Set16(control, 0);  // 128 bytes
  EXPECT_EQ(_VekInitializePciExConfig(&kPlainEndpoint), VEK_SUCCESS);
  // Now the endpoint has the smaller value, so the port is lowered from 1 to 0 and the endpoint is
  // left alone.
  EXPECT_EQ((port.Get16(control) >> 5) & 7, 0);
  EXPECT_TRUE(endpoint.writes.empty());

  // A device without a PCI Express parent cannot be aligned.
  EXPECT_EQ(_VekInitializePciExConfig(&kNic), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(_VekInitializePciExConfig(nullptr), VEK_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vektest
