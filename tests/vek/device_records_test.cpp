// Device records and locations on the emulated topology: records filled from
// configuration space, virtual functions through their module, the scans
// behind the finders, and device-id substitution.

#include <string.h>

#include "tests/vek/emulated_layer.h"
#include "vek/src/adapter/module_registry.h"
#include "vek/src/device_records.h"

namespace vektest {
namespace {

const DeviceLocation kNic0 = Location(1, 0, 0);
const DeviceLocation kNic1 = Location(1, 0, 1);
const DeviceLocation kLpc = Location(0, 0x1F, 0);

class DeviceRecordsTest : public EmulatedLayer {
 protected:
  // A function on bus 2 with the given BARs.
  DeviceLocation AddWithBars(uint8_t device, const std::vector<uint32_t>& bars) {
    emu::PciFunctionIdentity desc;
    desc.address = Address(2, device, 0);
    desc.vendor = 0x1234;
    desc.device = 0x5678;
    std::shared_ptr<emu::PciFunction> fn = Pci().AddFunction(desc);
    for (size_t i = 0; i < bars.size(); ++i) fn->SetBar(static_cast<unsigned>(i), bars[i]);
    return Location(2, device, 0);
  }
};

TEST_F(DeviceRecordsTest, ARecordCarriesTheHeaderOfTheFunction) {
  emu::PciFunction& nic = Function(1, 0, 0);
  nic.Set8(0x3C, 11);  // interrupt line
  VEK_DEVICE device;
  memset(&device, 0xCC, sizeof(device));
  ASSERT_EQ(VekGetDeviceInformation(kNic0, &device), VEK_SUCCESS);
  EXPECT_TRUE(VekIsDeviceAVekDevice(&device));
  EXPECT_EQ(Val(device.VendorId), VEK_MAKER_PCI_VENDOR_ID);
  EXPECT_EQ(Val(device.DeviceId), 0x1F40);
  EXPECT_EQ(Val(device.SubsystemVendorId), VEK_MAKER_PCI_VENDOR_ID);
  EXPECT_EQ(Val(device.SubsystemId), 0x0001);
  EXPECT_EQ(Val(device.RevisionId), 0x03);
  EXPECT_EQ(Val(device.BaseClass), 0x02u);
  EXPECT_EQ(Val(device.SubClass), 0x00);
  EXPECT_EQ(Val(device.InterruptLine), 11u);
  EXPECT_EQ(Val(device.FilledFromPci), 1);
  EXPECT_EQ(device.Location.Bus, 1);
  EXPECT_EQ(device.Location.DeviceFunction, 0);
  for (uint8_t byte : device.Reserved) EXPECT_EQ(byte, 0);
  // BAR 0 memory, BAR 2 I/O.
  ASSERT_EQ(Val(device.ResourceCount), 2u);
  EXPECT_EQ(Val(device.Resources[0].Kind), VEK_RESOURCE_MEMORY);
  EXPECT_EQ(Val(device.Resources[0].Base), 0xDF000000u);
  EXPECT_EQ(Val(device.Resources[1].Kind), VEK_RESOURCE_IO);
  EXPECT_EQ(Val(device.Resources[1].Base), 0xE000u);
  EXPECT_EQ(VekGetMemoryResource(&device, 0, VEK_RESOURCE_MEMORY), 0xDF000000u);
  EXPECT_EQ(VekGetMemoryResource(&device, 0, VEK_RESOURCE_IO), 0xE000u);
  EXPECT_EQ(VekGetMemoryResource(&device, 1, VEK_RESOURCE_MEMORY), 0u);

  DeviceLocation back = {};
  EXPECT_EQ(VekGetDeviceLocationFromVekDevice(&device, &back), VEK_SUCCESS);
  EXPECT_TRUE(VekDoDeviceLocationsMatch(&back, &kNic0));
  PCI_DEVICE header;
  EXPECT_EQ(VekGetPciDeviceFromVekDevice(&device, &header), VEK_SUCCESS);
  EXPECT_EQ(header.ConfigDword[0], nic.Get32(0));
  EXPECT_EQ(header.ConfigDword[15], nic.Get32(0x3C));

  device.Tag = 0;
  EXPECT_EQ(VekGetDeviceLocationFromVekDevice(&device, &back), VEK_NOT_A_VALID_PCI_SLOT);
  EXPECT_EQ(VekGetPciDeviceFromVekDevice(&device, &header), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetMemoryResource(&device, 0, VEK_RESOURCE_MEMORY), 0u);
  EXPECT_EQ(VekGetDeviceInformation(kNic0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetDeviceInformation(Location(9, 9, 0), &device), VEK_INVALID_PCI_SLOT);
}

TEST_F(DeviceRecordsTest, BarsBecomeResources) {
  struct Resource {
    uint32_t kind;
    uint64_t base;
  };
  struct Case {
    const char* name;
    std::vector<uint32_t> bars;
    std::vector<Resource> expected;
  };
  const uint32_t M = VEK_RESOURCE_MEMORY, IO = VEK_RESOURCE_IO;
  const Case cases[] = {
      {"no BARs: BAR 0 still counts", {}, {{M, 0}}},
      {"64-bit BAR 0 and 1, then BAR 2",
       {0xF0000004, 0x00000003, 0xE0000000},
       {{M, 0x3F0000000ull}, {M, 0xE0000000}}},
      {"zero BARs after the first are skipped",
       {0xF0000008, 0, 0, 0xC001, 0, 0xD0000000},
       {{M, 0xF0000000}, {IO, 0xC000}, {M, 0xD0000000}}},
      {"an I/O range on a 4-byte boundary keeps its base", {0xE005}, {{IO, 0xE004}}},
      {"a 64-bit BAR in the last slot has no upper half",
       {0xA0000000, 0, 0, 0, 0, 0xB0000004},
       {{M, 0xA0000000}}},
      {"six 32-bit BARs",
       {0x1000, 0x2001, 0x3000, 0x4001, 0x5000, 0x6001},
       {{M, 0x1000}, {IO, 0x2000}, {M, 0x3000}, {IO, 0x4000}, {M, 0x5000}, {IO, 0x6000}}},
  };
  uint8_t device = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceLocation location = AddWithBars(device++, c.bars);
    VEK_DEVICE record;
    ASSERT_EQ(VekGetDeviceInformation(location, &record), VEK_SUCCESS);
    ASSERT_EQ(Val(record.ResourceCount), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(Val(record.Resources[i].Kind), c.expected[i].kind) << i;
      EXPECT_EQ(Val(record.Resources[i].Base), c.expected[i].base) << i;
    }
  }
}

// A bridge's later header dwords are bus numbers and windows, not BARs: the
// values below are what a PCI Express downstream port of a machine emulator
// holds, which were once read as five resources.
TEST_F(DeviceRecordsTest, BridgesHaveTheirOwnBarsAndSubsystemIds) {
  struct Case {
    const char* name;
    uint8_t layout;
    bool subsystemCapability;
    uint32_t bar0;
    uint32_t bar1;
    size_t resources;
    uint16_t subsystemVendor;
    uint16_t subsystem;
  };
  const Case cases[] = {
      {"a bridge with only its windows", 1, true, 0, 0, 1, 0x1B36, 0x0000},
      {"a bridge with both BARs", 1, false, 0xFE800000, 0x3001, 2, 0, 0},
      {"a CardBus bridge: BAR 0 only, ids at 0x40", 2, false, 0xFE900000, 0x3001, 1, 0x8086,
       0x4321},
  };
  uint8_t device = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::PciFunctionIdentity desc;
    desc.address = Address(2, device, 0);
    desc.vendor = 0x1B36;
    desc.device = 0x000E;
    desc.classCode = c.layout == 2 ? 0x060700 : 0x060400;
    std::shared_ptr<emu::PciFunction> fn = Pci().AddFunction(desc);
    fn->Set8(0x0E, c.layout);
    fn->SetBar(0, c.bar0);
    fn->SetBar(1, c.bar1);
    fn->Set32(0x18, 0x00040403);  // bus numbers, bit 0 set
    fn->Set32(0x1C, 0x00001010);  // I/O base and limit
    fn->Set32(0x20, 0xFE70FE60);  // memory window
    fn->Set32(0x24, 0xFE11FE01);  // prefetchable window, 64-bit
    fn->Set32(0x28, 0x0000ABCD);  // prefetchable upper base
    fn->Set32(0x2C, 0x00001234);  // prefetchable upper limit, not subsystem ids
    fn->Set32(0x40, 0x43218086);
    if (c.subsystemCapability) fn->AddCapability(0x50, 0x0D, {0, 0, 0x36, 0x1B, 0x00, 0x00});
    VEK_DEVICE record;
    ASSERT_EQ(VekGetDeviceInformation(Location(2, device++, 0), &record), VEK_SUCCESS);
    ASSERT_EQ(Val(record.ResourceCount), c.resources);
    EXPECT_EQ(Val(record.Resources[0].Kind), VEK_RESOURCE_MEMORY);
    EXPECT_EQ(Val(record.Resources[0].Base), c.bar0);
    if (c.resources == 2) {
      EXPECT_EQ(Val(record.Resources[1].Kind), VEK_RESOURCE_IO);
      EXPECT_EQ(Val(record.Resources[1].Base), 0x3000u);
    }
    EXPECT_EQ(Val(record.SubsystemVendorId), c.subsystemVendor);
    EXPECT_EQ(Val(record.SubsystemId), c.subsystem);
  }
}

// Stands in for the module that owns a virtual function.
VekStatus FakeModuleInformation(DeviceLocation location, VEK_DEVICE* device) {
  memset(device, 0, sizeof(*device));
  device->Tag = VEK_DEVICE_TAG;
  device->DeviceId = 0x10ED;
  device->VendorId = VEK_MAKER_PCI_VENDOR_ID;
  device->Location = location;
  return VEK_SUCCESS;
}

TEST_F(DeviceRecordsTest, VirtualFunctionsAreDescribedByTheirModule) {
  DeviceLocation vf = Location(1, 0x10, 1);
  vf.Tag = VEK_DEVICE_TAG;
  vf.PhysicalFunctionSlot = 0x00000001;
  vf.Virtual = 1;

  VEK_DEVICE device;
  for (uint16_t module : {5, 9}) {
    SCOPED_TRACE(module);
    vf.ModuleNumber = module;
    // A module without virtual functions of its own, and an empty place of
    // the registry: the location is refused like any other.
    EXPECT_EQ(VekGetDeviceInformation(vf, &device), VEK_INVALID_PARAMETER);
  }
  // Modules 0 and 3 answer for their own virtual functions.
  for (uint16_t module : {0, 3}) {
    SCOPED_TRACE(module);
    vf.ModuleNumber = module;
    VEK_DEVICE expected;
    EXPECT_EQ(VekGetDeviceInformation(vf, &device),
              Global_ModuleEntries[module].GetDeviceInformation(vf, &expected));
  }

  // A module that is built in describes its virtual functions; only modules
  // 0 and 3 have any.
  ModuleInterface fake = Global_ModuleEntries[8];
  fake.IsActive = [] { return true; };
  fake.GetDeviceInformation = FakeModuleInformation;
  ASSERT_EQ(_VekReplaceModuleEntries(3, &fake), VEK_SUCCESS);
  ASSERT_EQ(_VekReplaceModuleEntries(5, &fake), VEK_SUCCESS);
  vf.ModuleNumber = 5;
  EXPECT_EQ(VekGetDeviceInformation(vf, &device), VEK_INVALID_PARAMETER);
  vf.ModuleNumber = 3;
  EXPECT_EQ(VekGetDeviceInformation(vf, &device), VEK_SUCCESS);
  EXPECT_EQ(Val(device.DeviceId), 0x10ED);
  EXPECT_EQ(Val(device.FilledFromPci), 0);
  EXPECT_TRUE(VekIsDeviceLocationAVekDeviceLocation(&device.Location));
  _VekReplaceModuleEntries(3, nullptr);
  _VekReplaceModuleEntries(5, nullptr);
}

TEST_F(DeviceRecordsTest, LocationsByTheTypeTests) {
  DeviceLocation a = kNic0, b = kNic0;
  b.ModuleNumber = 7;  // later bytes do not count
  b.Virtual = 1;
  EXPECT_TRUE(VekDoDeviceLocationsMatch(&a, &b));
  b.Tag = VEK_DEVICE_TAG;
  EXPECT_FALSE(VekDoDeviceLocationsMatch(&a, &b));
  EXPECT_FALSE(VekDoDeviceLocationsMatch(&a, nullptr));
  EXPECT_TRUE(VekIsDeviceLocationAVekDeviceLocation(&b));
  EXPECT_FALSE(VekIsDeviceLocationAVekDeviceLocation(&a));
  EXPECT_FALSE(VekIsDeviceLocationAVekDeviceLocation(nullptr));
  EXPECT_FALSE(VekIsDeviceAVekDevice(nullptr));
}

TEST_F(DeviceRecordsTest, FindingALocationBySlotWord) {
  DeviceLocation found = {};
  // Bus in byte 0, device and function in byte 1.
  EXPECT_EQ(VekGetDeviceLocationFromPciExpressSlot(0x2001, &found), VEK_SUCCESS);
  EXPECT_EQ(found.Bus, 1);
  EXPECT_EQ(found.DeviceFunction, kNic1.DeviceFunction);

  DeviceLocation untouched = Location(7, 7, 7);
  EXPECT_EQ(VekGetDeviceLocationFromPciExpressSlot(0x0005, &untouched), VEK_NOT_A_VALID_PCI_SLOT);
  EXPECT_EQ(untouched.Bus, 7);
  EXPECT_EQ(VekGetDeviceLocationFromPciExpressSlot(0x2001, nullptr), VEK_SUCCESS);
}

TEST_F(DeviceRecordsTest, FindingALocationByIds) {
  PCI_DEVICE header = {};
  header.ConfigDword[0] = 0x1F40u << 16 | VEK_MAKER_PCI_VENDOR_ID;
  header.ConfigDword[2] = 0x02000003;
  header.ConfigDword[11] = 0x0001u << 16 | VEK_MAKER_PCI_VENDOR_ID;
  DeviceLocation found = {};
  // Both adapter functions match; the first listed wins.
  EXPECT_EQ(VekGetDeviceLocationFromPciDevice(&header, &found), VEK_SUCCESS);
  EXPECT_TRUE(VekDoDeviceLocationsMatch(&found, &kNic0));

  header.ConfigDword[2] = 0x02000004;  // another revision
  EXPECT_EQ(VekGetDeviceLocationFromPciDevice(&header, &found), VEK_NOT_A_VALID_PCI_SLOT);
  EXPECT_EQ(VekGetDeviceLocationFromPciDevice(nullptr, &found), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetDeviceLocationFromPciDevice(&header, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(DeviceRecordsTest, FindingALocationByRawSlotRecord) {
  uint8_t raw[16] = {1, static_cast<uint8_t>(kNic1.DeviceFunction), 0x99, 0};
  DeviceLocation found = {};
  EXPECT_EQ(VekGetDeviceLocationFromPciSlot(raw, &found), VEK_SUCCESS);  // byte 2 ignored
  EXPECT_EQ(found.DeviceFunction, kNic1.DeviceFunction);
  EXPECT_EQ(found.Reserved0, 0);

  raw[3] = 1;  // another segment
  EXPECT_EQ(VekGetDeviceLocationFromPciSlot(raw, &found), VEK_NOT_A_VALID_PCI_SLOT);

  // A record carrying the tag up front is taken whole.
  uint8_t tagged[16];
  for (int i = 0; i < 16; ++i) tagged[i] = static_cast<uint8_t>(0x10 + i);
  uint32_t tag = VEK_DEVICE_TAG;
  memcpy(tagged, &tag, 4);
  EXPECT_EQ(VekGetDeviceLocationFromPciSlot(tagged, &found), VEK_SUCCESS);
  EXPECT_EQ(memcmp(&found, tagged, 16), 0);
  EXPECT_EQ(VekGetDeviceLocationFromPciSlot(nullptr, &found), VEK_INVALID_PARAMETER);
}

TEST_F(DeviceRecordsTest, DeviceListsAndCounts) {
  EXPECT_EQ(VekGetDeviceCount(), 10u);
  uint32_t count = 0;
  EXPECT_EQ(VekScanForPhysicalDevices(nullptr, &count), VEK_SUCCESS);
  EXPECT_EQ(count, 10u);
  std::vector<DeviceLocation> list(count);
  EXPECT_EQ(VekScanForDevices(list.data(), &count), VEK_SUCCESS);
  EXPECT_EQ(list[9].DeviceFunction, kNic1.DeviceFunction);
  EXPECT_EQ(VekScanForPhysicalDevices(nullptr, nullptr), VEK_INVALID_PARAMETER);

  // A listing that fails says so, whatever the capacity was.
  emu::FaultRule rule;
  rule.call = "opendir";
  rule.path = "/sys/bus/pci/devices";
  platform.faults.Add(rule);
  EXPECT_EQ(VekScanForPhysicalDevices(list.data(), &count), VEK_INITIALIZATION_FAILED);
  EXPECT_EQ(VekScanForDevices(nullptr, &count), VEK_INITIALIZATION_FAILED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(VekGetDeviceLocationFromPciExpressSlot(0x0001, nullptr), VEK_NOT_A_VALID_PCI_SLOT);
}

TEST_F(DeviceRecordsTest, ASubstitutedDeviceIdShowsInImagesAndRecords) {
  uint16_t id = 0;
  EXPECT_EQ(VekGetSubstitutedDeviceId(&kNic1, &id), VEK_NOT_A_VALID_PCI_SLOT);
  EXPECT_EQ(VekSubstituteDeviceId(&kNic1, 0x15B7, nullptr), VEK_SUCCESS);
  EXPECT_EQ(VekGetSubstitutedDeviceId(&kNic1, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0x15B7);

  uint32_t image[16];
  EXPECT_EQ(VekGetPciDeviceInformation(kNic1, image, 16), VEK_SUCCESS);
  EXPECT_EQ(image[0], 0x15B7u << 16 | VEK_MAKER_PCI_VENDOR_ID);
  VEK_DEVICE device;
  EXPECT_EQ(VekGetDeviceInformation(kNic1, &device), VEK_SUCCESS);
  EXPECT_EQ(Val(device.DeviceId), 0x15B7);
  // The other function is not affected.
  EXPECT_EQ(VekGetDeviceInformation(kNic0, &device), VEK_SUCCESS);
  EXPECT_EQ(Val(device.DeviceId), 0x1F40);

  // The lookup goes by the first 8 bytes: a tagged location is another.
  DeviceLocation tagged = kNic1;
  tagged.Tag = VEK_DEVICE_TAG;
  EXPECT_EQ(VekGetSubstitutedDeviceId(&tagged, &id), VEK_NOT_A_VALID_PCI_SLOT);
  // Registering again for the same function replaces the row.
  EXPECT_EQ(VekSubstituteDeviceId(&tagged, 0x15B8, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Global_SubstDeviceTable[1].SubstituteId, 0);
  EXPECT_EQ(VekGetSubstitutedDeviceId(&tagged, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0x15B8);
  EXPECT_EQ(VekGetSubstitutedDeviceId(&kNic1, &id), VEK_NOT_A_VALID_PCI_SLOT);

  EXPECT_EQ(VekSubstituteDeviceId(nullptr, 1, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekSubstituteDeviceId(&kNic1, 0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetSubstitutedDeviceId(&kNic1, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(DeviceRecordsTest, SubstitutionChangesTheGivenRecordOrImage) {
  VEK_DEVICE device;
  ASSERT_EQ(VekGetDeviceInformation(kLpc, &device), VEK_SUCCESS);
  device.VendorId = 0x1111;
  EXPECT_EQ(VekSubstituteDeviceId(&kLpc, 0x0ABC, &device), VEK_SUCCESS);
  EXPECT_EQ(Val(device.DeviceId), 0x0ABC);
  EXPECT_EQ(Val(device.VendorId), VEK_MAKER_PCI_VENDOR_ID);

  // Module 4's adapters keep their own vendor id.
  device.VendorId = VEK_MODULE4_PCI_VENDOR_ID;
  EXPECT_EQ(VekSubstituteDeviceId(&kLpc, 0x0ABD, &device), VEK_SUCCESS);
  EXPECT_EQ(Val(device.VendorId), VEK_MODULE4_PCI_VENDOR_ID);
  Function(0, 0x1F, 0).Set16(0, VEK_MODULE4_PCI_VENDOR_ID);
  VEK_DEVICE fresh;
  ASSERT_EQ(VekGetDeviceInformation(kLpc, &fresh), VEK_SUCCESS);
  EXPECT_EQ(Val(fresh.VendorId), VEK_MAKER_PCI_VENDOR_ID);  // the image already carries the maker's
  EXPECT_EQ(Val(fresh.DeviceId), 0x0ABD);

  PCI_DEVICE header = {};
  header.ConfigDword[0] = 0x22223333;
  EXPECT_EQ(VekSubstituteDeviceId(&kNic0, 0x0DEF, &header), VEK_SUCCESS);
  EXPECT_EQ(header.ConfigDword[0], 0x0DEFu << 16 | VEK_MAKER_PCI_VENDOR_ID);
}

TEST_F(DeviceRecordsTest, TheTableHoldsOneHundredAndTwentyEightFunctions) {
  for (unsigned i = 0; i < VEK_SUBST_DEVICE_ROWS; ++i) {
    DeviceLocation location = Location(static_cast<uint8_t>(i), 0, 0, 2);
    ASSERT_EQ(VekSubstituteDeviceId(&location, 0x100, nullptr), VEK_SUCCESS) << i;
  }
  DeviceLocation another = Location(200, 0, 0, 2);
  EXPECT_EQ(VekSubstituteDeviceId(&another, 0x100, nullptr), VEK_NOT_ENOUGH_SPACE);
  DeviceLocation known = Location(5, 0, 0, 2);
  EXPECT_EQ(VekSubstituteDeviceId(&known, 0x101, nullptr), VEK_SUCCESS);

  // A new start-up empties the table.
  EXPECT_EQ(VekExitOs(), VEK_SUCCESS);
  ASSERT_EQ(VekInitializeOsEx(0x101), VEK_SUCCESS);
  EXPECT_EQ(VekSubstituteDeviceId(&another, 0x100, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Global_SubstDeviceTable[0].Location.Bus, 200);
}

}  // namespace
}  // namespace vektest
