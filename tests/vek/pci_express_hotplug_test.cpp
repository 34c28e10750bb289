// The configuration store and the hot-plug slot controls, on an emulated
// hierarchy: a hot-plug root port 00:1d.0, a switch without hot-plug
// (02:00.0 up, 03:00.0 down) and a two-function adapter 04:00.x behind it.
// The waits (200 ms, 500 ms, 1 s, 10 s) run on the virtual clock.

#include <string.h>

#include <string>
#include <vector>

#include "emulator/platform/pcie/pcie_hierarchy.h"
#include "emulator/platform/pcie/pcie_ports.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/pci_express.h"

namespace vektest {
namespace {

const DeviceLocation kRootPort = Location(0, 0x1D, 0);
const DeviceLocation kUpstream = Location(2, 0, 0);
const DeviceLocation kDownstream = Location(3, 0, 0);
const DeviceLocation kEndpoint = Location(4, 0, 0);
const DeviceLocation kEndpoint1 = Location(4, 0, 1);
const DeviceLocation kPlainEndpoint = Location(5, 0, 0);
const uint32_t kSlotControl = emu::kPcieCapabilityOffset + emu::kPcieSlotControl;
const uint32_t kSlotCapabilities = emu::kPcieCapabilityOffset + emu::kPcieSlotCapabilities;

bool Same(const DeviceLocation& a, const DeviceLocation& b) {
  return a.Bus == b.Bus && a.DeviceFunction == b.DeviceFunction && a.Segment == b.Segment;
}

class HotPlugTest : public EmulatedLayer {
 protected:
  std::vector<std::string> Settings() const override {
    std::vector<std::string> settings = {"pcie.hierarchy=hotplug"};
    settings.insert(settings.end(), extra.begin(), extra.end());
    return settings;
  }
  emu::PcieHotPlugPort& Slot() { return *emu::FindHotPlugPort(platform, emu::kHotPlugRootPort); }
  bool Present(uint8_t bus, uint8_t device, uint8_t function) {
    return Pci().Find(Address(bus, device, function)) != nullptr &&
           platform.files.Exists("/sys/bus/pci/devices/" + Address(bus, device, function).Name());
  }
  // The first open of each config file in the trace from `from` on.
  size_t FirstOpen(const std::string& name, size_t from) {
    const std::vector<emu::TraceEvent>& events = platform.trace.Events();
    for (size_t i = from; i < events.size(); ++i) {
      if (events[i].kind == "open" && events[i].text.find(name + "/config") != std::string::npos) {
        return i;
      }
    }
    return SIZE_MAX;
  }

  std::vector<std::string> extra;
};

TEST_F(HotPlugTest, TheStoreKeepsEachFunctionOnItsOwn) {
  // Never stored, also 0000:00:00.0, which a free entry's zeroed location
  // must not pass for.
  emu::PciFunction& host = Function(0, 0, 0);
  EXPECT_EQ(_VekRestoreConfigSpace(kEndpoint), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekRestoreConfigSpace(Location(0, 0, 0)), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_TRUE(host.writes.empty());

  // A multi-function device stores and restores every function.
  emu::PciFunction& f0 = Function(4, 0, 0);
  emu::PciFunction& f1 = Function(4, 0, 1);
  f0.Set32(0x10, 0xA0000000);
  f1.Set32(0x10, 0xB0000000);
  ASSERT_EQ(_VekStoreConfigSpace(kEndpoint), VEK_SUCCESS);
  uint8_t isNew = 1;
  int first = _VekFindStorageForConfigSpace(kEndpoint, &isNew);
  EXPECT_EQ(isNew, 0);
  int second = _VekFindStorageForConfigSpace(kEndpoint1, &isNew);
  EXPECT_EQ(isNew, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(Global_PciExpConfigStoreDwords[first], 1024u);
  f0.Set32(0x10, 0);
  f1.Set32(0x10, 0);
  EXPECT_EQ(_VekRestoreConfigSpace(kEndpoint), VEK_SUCCESS);
  EXPECT_EQ(f0.Get32(0x10), 0xA0000000u);
  EXPECT_EQ(f1.Get32(0x10), 0xB0000000u);

  // A conventional function's file holds 256 bytes: that much is kept and
  // written back, and the store says the rest could not be read.
  emu::PciFunction& lpc = Function(0, 0x1F, 0);
  lpc.SetWritable(0x40, 4, 0xFFFFFFFF);
  lpc.Set32(0x40, 0x12345678);
  const DeviceLocation lpcLocation = Location(0, 0x1F, 0);
  EXPECT_EQ(_VekStoreConfigSpace(Location(0, 0x1F, 5)), VEK_INVALID_PCI_SLOT);
  lpc.Set32(0x40, 0);
  EXPECT_EQ(_VekStoreConfigSpace(lpcLocation), VEK_INVALID_PCI_SLOT);
  lpc.Set32(0x40, 0x12345678);
  EXPECT_EQ(_VekRestoreConfigSpace(lpcLocation), VEK_SUCCESS);
  EXPECT_EQ(lpc.Get32(0x40), 0u);
}

TEST_F(HotPlugTest, AThirtyThirdDeviceFindsNoRoom) {
  // 33 single-function devices on buses 0x20 and 0x21.
  std::vector<DeviceLocation> devices;
  for (int i = 0; i < 33; ++i) {
    emu::PciFunctionIdentity conf;
    conf.address = Address(static_cast<uint8_t>(0x20 + i / 32), static_cast<uint8_t>(i % 32), 0);
    conf.vendor = 0x7A1E;
    conf.device = static_cast<uint16_t>(0x2000 + i);
    conf.configSize = 4096;
    Pci().AddFunction(conf);
    devices.push_back(Location(conf.address.bus, conf.address.device, 0));
  }
  for (int i = 0; i < 32; ++i) ASSERT_EQ(_VekStoreConfigSpace(devices[i]), VEK_SUCCESS) << i;
  EXPECT_EQ(_VekFindStorageForConfigSpace(devices[32], nullptr), -1);
  EXPECT_EQ(_VekStoreConfigSpace(devices[32]), VEK_NOT_ENOUGH_SPACE);
  // A device stored already keeps its entry.
  EXPECT_EQ(_VekStoreConfigSpace(devices[5]), VEK_SUCCESS);
  EXPECT_EQ(_VekRestoreConfigSpace(devices[32]), VEK_INVALID_ADAPTER_HANDLE);

  // With the store full, a power-off that would have to keep the adapter
  // leaves the slot powered.
  EXPECT_EQ(VekPowerOffSlot(kEndpoint, 1), VEK_NOT_ENOUGH_SPACE);
  EXPECT_TRUE(Slot().PoweredOn());
  EXPECT_EQ(Global_SavedDeviceLocationMaxIndex, 0u);
}

TEST_F(HotPlugTest, PowerOffKeepsTheConfigurationAndPowerOnWritesItBack) {
  // Configuration the adapter and the switch were given since power-up.
  ASSERT_EQ(VekWritePciExConfig32(kEndpoint, 4, 0xCAFE0000), VEK_SUCCESS);
  ASSERT_EQ(VekWritePciExConfig32(kEndpoint1, 4, 0xCAFD0000), VEK_SUCCESS);
  ASSERT_EQ(VekWritePciExConfig32(kDownstream, 6, 0x00040403), VEK_SUCCESS);
  uint64_t start = platform.clock.NowNs();

  ASSERT_EQ(VekPowerOffSlot(kEndpoint, 1), VEK_SUCCESS);
  EXPECT_FALSE(Slot().PoweredOn());
  for (auto [bus, function] : {std::pair{2, 0}, {3, 0}, {4, 0}, {4, 1}}) {
    EXPECT_FALSE(Present(static_cast<uint8_t>(bus), 0, static_cast<uint8_t>(function)));
  }
  uint32_t value = 0;
  EXPECT_EQ(VekReadPciExConfig32(kEndpoint, 0, &value), VEK_INVALID_PCI_SLOT);
  // The hot-plug interrupt is off before the power switches, and stays off.
  EXPECT_EQ(Slot().SlotControl() & 0x20, 0);
  EXPECT_EQ(Slot().hotPlugInterrupts, 0u);
  // Every function between the adapter and the slot was kept, nearest the
  // adapter first.
  ASSERT_EQ(Global_SavedDeviceLocationMaxIndex, 3u);
  EXPECT_TRUE(Same(Global_SavedDeviceLocations[0], kEndpoint));
  EXPECT_TRUE(Same(Global_SavedDeviceLocations[1], kDownstream));
  EXPECT_TRUE(Same(Global_SavedDeviceLocations[2], kUpstream));
  EXPECT_GE(platform.clock.NowNs() - start, 700000000ull);  // 500 ms + 200 ms, virtual

  size_t mark = platform.trace.Events().size();
  ASSERT_EQ(VekPowerOnSlot(kEndpoint, 1), VEK_SUCCESS);
  EXPECT_TRUE(Slot().PoweredOn());
  EXPECT_EQ(Global_SavedDeviceLocationMaxIndex, 0u);
  EXPECT_TRUE(Present(4, 0, 1));
  // The functions read their old configuration again.
  EXPECT_EQ(VekReadPciExConfig32(kEndpoint, 4, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xCAFE0000u);
  EXPECT_EQ(VekReadPciExConfig32(kEndpoint1, 4, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xCAFD0000u);
  EXPECT_EQ(VekReadPciExConfig32(kDownstream, 6, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x00040403u);
  // The last kept was written back first.
  size_t up = FirstOpen("0000:02:00.0", mark), down = FirstOpen("0000:03:00.0", mark),
         adapter = FirstOpen("0000:04:00.0", mark);
  EXPECT_LT(up, down);
  EXPECT_LT(down, adapter);

  // Without the restore the functions come back as they power up.
  ASSERT_EQ(VekPowerOffSlot(kEndpoint, 1), VEK_SUCCESS);
  ASSERT_EQ(VekPowerOnSlot(kEndpoint, 0), VEK_SUCCESS);
  EXPECT_EQ(VekReadPciExConfig32(kEndpoint, 4, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xD0000000u);
  EXPECT_EQ(Global_SavedDeviceLocationMaxIndex, 3u);  // kept for a later restore
}

TEST_F(HotPlugTest, ASlotWithoutPowerControllerOnlyLosesItsInterruptEnable) {
  emu::PcieHotPlugPort& slot = Slot();
  slot.Set32(kSlotCapabilities, emu::kSlotHotPlugCapable | emu::kSlotPowerIndicator);
  slot.Set16(kSlotControl + 2, 0x0048);  // presence, and a pending presence change
  EXPECT_EQ(VekPowerOffSlot(kEndpoint, 0), VEK_NOT_IMPLEMENTED);
  EXPECT_TRUE(slot.PoweredOn());
  EXPECT_TRUE(Present(4, 0, 0));
  // One write of the 28 capability bytes: Slot Control without bit 5, the
  // status words as zeros, so the pending event stays.
  std::vector<emu::PciConfigAccess> slotWrites;
  for (const emu::PciConfigAccess& w : slot.writes) {
    if (w.offset == kSlotControl) slotWrites.push_back(w);
  }
  ASSERT_EQ(slotWrites.size(), 1u);
  EXPECT_EQ(slotWrites[0].width, 4u);
  EXPECT_EQ(slotWrites[0].value, 0x00000100u);  // indicator on, interrupt off, power on
  EXPECT_EQ(slot.Get16(kSlotControl + 2), 0x0048);
}

TEST_F(HotPlugTest, TheSlotsFaultsAreReported) {
  // Power that does not switch off, or back on.
  Slot().powerStuck = true;
  EXPECT_EQ(VekPowerOffSlot(kEndpoint, 1), VEK_NOT_IMPLEMENTED);
  EXPECT_TRUE(Present(4, 0, 0));
  Slot().powerStuck = false;
  ASSERT_EQ(VekPowerOffSlot(kEndpoint, 0), VEK_SUCCESS);
  Slot().powerStuck = true;
  EXPECT_EQ(VekPowerOnSlot(kEndpoint, 0), VEK_NOT_IMPLEMENTED);
  EXPECT_FALSE(Present(4, 0, 0));
  Slot().powerStuck = false;
  EXPECT_EQ(VekPowerOnSlot(kEndpoint, 0), VEK_SUCCESS);

  // A configuration write the port refuses.
  emu::FaultRule rule;
  rule.call = "pwrite";
  emu::FailConfigAccess(platform, Slot(), rule);
  EXPECT_EQ(VekPowerOffSlot(kEndpoint, 0), VEK_INVALID_PCI_SLOT);
  EXPECT_TRUE(Slot().PoweredOn());
  EXPECT_EQ(VekInitHotPlug(kRootPort), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(VekFlashSlotLeds(&kUpstream), VEK_INVALID_PCI_SLOT);
  platform.faults.Clear();

  // No hot-plug bridge above the device: the search's status, and nothing
  // kept.
  EXPECT_EQ(VekPowerOffSlot(kPlainEndpoint, 1), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(Global_SavedDeviceLocationMaxIndex, 0u);
  EXPECT_EQ(VekPowerOnSlot(kPlainEndpoint, 1), VEK_INVALID_PCI_SLOT);
}

TEST_F(HotPlugTest, TheIndicatorBlinksForTenSeconds) {
  emu::PcieHotPlugPort& slot = Slot();
  EXPECT_EQ(VekFlashSlotLeds(&kUpstream), VEK_SUCCESS);
  ASSERT_EQ(slot.indicatorLog.size(), 2u);
  EXPECT_EQ(slot.indicatorLog[0].value, 2u);
  EXPECT_EQ(slot.indicatorLog[1].value, 3u);
  EXPECT_EQ(slot.indicatorLog[1].ns - slot.indicatorLog[0].ns >= 10000000000ull, true);
  EXPECT_LT(slot.indicatorLog[1].ns - slot.indicatorLog[0].ns, 10100000000ull);
  EXPECT_TRUE(slot.PoweredOn());
  // The switch's downstream slot has no indicator.
  EXPECT_EQ(VekFlashSlotLeds(&kEndpoint), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekFlashSlotLeds(nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(HotPlugTest, PresenceAndHotPlugCapability) {
  EXPECT_TRUE(VekIsCardPresent(&kUpstream));
  Slot().SetCardPresent(false);
  EXPECT_FALSE(VekIsCardPresent(&kUpstream));
  Slot().SetCardPresent(true);
  // Presence is the slot's: also while its power is off.
  ASSERT_EQ(VekPowerOffSlot(kUpstream, 0), VEK_SUCCESS);
  EXPECT_TRUE(VekIsCardPresent(&kUpstream));
  ASSERT_EQ(VekPowerOnSlot(kUpstream, 0), VEK_SUCCESS);
  EXPECT_FALSE(VekIsCardPresent(nullptr));

  DeviceLocation bridge = {};
  EXPECT_FALSE(VekIsHotplugCapable(&kRootPort, &bridge));  // bus 0
  EXPECT_TRUE(VekIsHotplugCapable(&kEndpoint, &bridge));
  EXPECT_TRUE(Same(bridge, kRootPort));
  EXPECT_FALSE(VekIsHotplugCapable(&kPlainEndpoint, nullptr));
  const DeviceLocation nic = Location(1, 0, 0);
  EXPECT_FALSE(VekIsHotplugCapable(&nic, nullptr));
  EXPECT_FALSE(VekIsHotplugCapable(nullptr, nullptr));

  uint8_t capability[28];
  uint32_t bridgeWord = 0, offset = 0;
  EXPECT_EQ(VekGetPciExpCapRegSetOfVBridge(&kUpstream, 0, capability, &bridgeWord, &offset),
            VEK_SUCCESS);
  EXPECT_EQ(bridgeWord, static_cast<uint32_t>(VEK_DEVICE_FUNCTION(0x1D, 0)) << 8);
  EXPECT_EQ(offset, emu::kPcieCapabilityOffset);
  EXPECT_EQ(capability[0], 0x10);
  // The device itself must be a PCI Express function unless the check is
  // skipped.
  const DeviceLocation gone = Location(2, 5, 0);
  EXPECT_EQ(VekGetPciExpCapRegSetOfVBridge(&gone, 0, capability, nullptr, nullptr),
            VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(VekGetPciExpCapRegSetOfVBridge(&gone, 1, capability, nullptr, nullptr), VEK_SUCCESS);
}

TEST_F(HotPlugTest, TheSavedListHoldsThirtyTwoLocations) {
  Global_SavedDeviceLocationMaxIndex = 31;
  // Three more to keep: the first fits, the second does not.
  EXPECT_EQ(VekPowerOffSlot(kEndpoint, 1), VEK_NOT_ENOUGH_SPACE);
  EXPECT_TRUE(Slot().PoweredOn());
  EXPECT_EQ(Global_SavedDeviceLocationMaxIndex, 0u);
}

class SecondSegmentStoreTest : public EmulatedLayer {
 protected:
  std::vector<std::string> Settings() const override { return {"pcie.segment1=1"}; }
};

TEST_F(SecondSegmentStoreTest, TheSameNumbersOnTwoSegmentsKeepTheirOwnSpaces) {
  const DeviceLocation first = Location(1, 0, 1, 0);  // the reference adapter's second port
  const DeviceLocation second = Location(1, 0, 0, 1);
  const DeviceLocation sameNumbers = Location(1, 0, 0, 0);
  emu::PciFunction& segment0 = Function(1, 0, 0);
  std::shared_ptr<emu::PciFunction> segment1 = Pci().Find(emu::kSegment1Endpoint);
  ASSERT_NE(segment1, nullptr);
  segment0.SetWritable(0x10, 4, 0xFFFFFFF0);
  ASSERT_EQ(_VekStoreConfigSpace(second), VEK_SUCCESS);
  ASSERT_EQ(_VekStoreConfigSpace(sameNumbers), VEK_SUCCESS);
  EXPECT_EQ(_VekStoreConfigSpace(first), VEK_SUCCESS);
  int index0 = _VekFindStorageForConfigSpace(sameNumbers, nullptr);
  int index1 = _VekFindStorageForConfigSpace(second, nullptr);
  EXPECT_NE(index0, index1);

  segment0.Set32(0x10, 0);
  segment1->Set32(0x10, 0);
  EXPECT_EQ(_VekRestoreConfigSpace(second), VEK_SUCCESS);
  EXPECT_EQ(segment1->Get32(0x10), 0xC8000000u);
  EXPECT_EQ(segment0.Get32(0x10), 0u);
  EXPECT_EQ(_VekRestoreConfigSpace(sameNumbers), VEK_SUCCESS);
  EXPECT_EQ(segment0.Get32(0x10), 0xDF000000u);
  EXPECT_EQ(segment1->Get32(0x10), 0xC8000000u);
}

}  // namespace
}  // namespace vektest
