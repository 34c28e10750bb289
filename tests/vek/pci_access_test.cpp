// PCI configuration access through sysfs: size checks, masked and 16-bit
// accesses, capabilities, enabling a device and slot numbers.

#include <fcntl.h>
#include <string.h>

#include <array>

#include "emulator/platform/helper_driver_model.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/linux/library/os_init.h"
#include "vek/src/linux/library/pci_sysfs.h"
#include "vek/src/pci_access.h"

namespace vektest {
namespace {

const DeviceLocation kLpc = Location(0, 0x1F, 0);  // 256-byte configuration space
const DeviceLocation kNic0 = Location(1, 0, 0);    // 4096 bytes
const DeviceLocation kNic1 = Location(1, 0, 1);
const DeviceLocation kMissing = Location(5, 3, 0);  // no such function

class PciAccessTest : public EmulatedLayer {
 protected:
  size_t ConfigOpens(const std::string& name) {
    size_t n = 0;
    for (const emu::TraceEvent& e : platform.trace.OfKind("open")) {
      if (e.text.find(name + "/config") != std::string::npos) ++n;
    }
    return n;
  }
};

TEST_F(PciAccessTest, DwordIndexIsCheckedBeforeTheDeviceIsTouched) {
  emu::PciFunction& lpc = Function(0, 0x1F, 0);
  lpc.Set32(0xFC, 0xA1B2C3D4);
  lpc.Set32(0x40, 0x12345678);
  uint32_t value = 7;
  size_t opens = ConfigOpens("0000:00:1f.0");
  EXPECT_EQ(VekReadPciConfig32(kLpc, 64, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWritePciConfig32(kLpc, 64, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekReadPciConfigVariable(kLpc, 64, 0xF, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWritePciConfigVariable(kLpc, 64, 0xF, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekReadPciConfig32(kLpc, 0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(ConfigOpens("0000:00:1f.0"), opens);

  EXPECT_EQ(VekReadPciConfig32(kLpc, 63, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xA1B2C3D4u);
  EXPECT_EQ(VekReadPciConfig32(kLpc, 16, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(ConfigOpens("0000:00:1f.0"), opens + 2);  // one open per access
  EXPECT_EQ(platform.OpenVirtualCount("/sys"), 0u);
}

TEST_F(PciAccessTest, TheSysfsPathChecksTheFileSize) {
  uint32_t value = 7;
  // Dword 64 lies beyond a 256-byte file, within a 4096-byte one.
  EXPECT_EQ(_VekOSReadPciConfig32Sysfs(kLpc, 64, &value), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(value, 0u);
  Function(1, 0, 0).Set32(0x100, 0x00010001);  // an extended capability header
  EXPECT_EQ(_VekOSReadPciConfig32Sysfs(kNic0, 64, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x00010001u);
  EXPECT_EQ(_VekOSWritePciConfig32Sysfs(kLpc, 64, 1), VEK_INVALID_PCI_SLOT);

  uint32_t image[64];
  image[0] = 0xFFFFFFFF;
  EXPECT_EQ(_VekOSReadPciConfigSpaceSysfs(kLpc, 65, image), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(image[0], 0u);
}

TEST_F(PciAccessTest, FailedAccessesReportAnErrorAndAZeroValue) {
  struct Case {
    const char* name;
    const char* call;
    ssize_t shortBytes;
    bool write;
  };
  const Case cases[] = {
      {"refused open", "open", -1, false}, {"failed read", "pread", -1, false},
      {"short read", "pread", 2, false},   {"failed write", "pwrite", -1, true},
      {"short write", "pwrite", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.faults.Clear();
    emu::FaultRule rule;
    rule.call = c.call;
    rule.shortBytes = c.shortBytes;
    emu::FailConfigAccess(platform, Function(0, 0x1F, 0), rule);
    uint32_t value = 0x55;
    if (c.write) {
      EXPECT_EQ(VekWritePciConfig32(kLpc, 1, 0), VEK_INVALID_PCI_SLOT);
    } else {
      EXPECT_EQ(VekReadPciConfig32(kLpc, 0, &value), VEK_INVALID_PCI_SLOT);
      EXPECT_EQ(value, 0u);
    }
  }
  platform.faults.Clear();
  uint32_t value = 0x55;
  EXPECT_EQ(VekReadPciConfig32(kMissing, 0, &value), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(VekWritePciConfig32(kMissing, 1, 0), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(platform.OpenVirtualCount("/sys"), 0u);
}

TEST_F(PciAccessTest, AnUnprivilegedReaderSeesOnlyTheHeader) {
  platform.facts.euid = 1000;
  uint32_t value = 0;
  EXPECT_EQ(VekReadPciConfig32(kLpc, 15, &value), VEK_SUCCESS);
  EXPECT_EQ(VekReadPciConfig32(kLpc, 16, &value), VEK_INVALID_PCI_SLOT);
  platform.facts.euid = 0;
}

TEST_F(PciAccessTest, SixteenBitFieldsComeFromTheirHalfOfTheDword) {
  emu::PciFunction& lpc = Function(0, 0x1F, 0);
  lpc.Set16(4, 0x0146);  // command
  lpc.Set16(6, 0x0290);  // status
  uint16_t value = 0;
  EXPECT_EQ(_VekReadPciConfig16(kLpc, 6, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x0290);
  EXPECT_EQ(_VekReadPciConfig16(kLpc, 4, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x0146);
  EXPECT_EQ(_VekReadPciConfig16(kLpc, 5, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekReadPciConfig16(kLpc, 256, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekReadPciConfig16(kLpc, 4, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekWritePciConfig16(kLpc, 3, 1), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekWritePciConfig16(kLpc, 256, 1), VEK_INVALID_PARAMETER);

  uint32_t dword = 0;
  EXPECT_EQ(VekReadPciConfigVariable(kLpc, 1, 0xC, &dword), VEK_SUCCESS);
  EXPECT_EQ(dword, 0x02900000u);
  EXPECT_EQ(VekReadPciConfigVariable(kLpc, 1, 0x2, &dword), VEK_SUCCESS);
  EXPECT_EQ(dword, 0x00000100u);
}

TEST_F(PciAccessTest, MaskedWritesTouchOnlyTheSelectedBytes) {
  struct Case {
    uint8_t byteEnables;
    std::vector<emu::PciConfigAccess> expected;
  };
  const uint32_t value = 0x44332211;
  const Case cases[] = {
      {0x3, {{4, 0x2211, 2}}},
      {0xC, {{6, 0x4433, 2}}},
      {0xF, {{4, 0x44332211, 4}}},
      {0x1, {{4, 0x11, 1}}},
      {0x8, {{7, 0x44, 1}}},
      {0x5, {{4, 0x11, 1}, {6, 0x33, 1}}},
      {0x6, {{5, 0x22, 1}, {6, 0x33, 1}}},
      {0xE, {{5, 0x22, 1}, {6, 0x4433, 2}}},
  };
  emu::PciFunction& lpc = Function(0, 0x1F, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byteEnables));
    lpc.writes.clear();
    EXPECT_EQ(VekWritePciConfigVariable(kLpc, 1, c.byteEnables, value), VEK_SUCCESS);
    ASSERT_EQ(lpc.writes.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(lpc.writes[i].offset, c.expected[i].offset);
      EXPECT_EQ(lpc.writes[i].value, c.expected[i].value);
      EXPECT_EQ(lpc.writes[i].width, c.expected[i].width);
    }
  }
  // Selecting nothing writes nothing and says so.
  lpc.writes.clear();
  EXPECT_EQ(VekWritePciConfigVariable(kLpc, 1, 0, value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWritePciConfigVariable(kLpc, 1, 0xF0, value), VEK_INVALID_PARAMETER);
  EXPECT_TRUE(lpc.writes.empty());
}

TEST_F(PciAccessTest, WritingTheCommandRegisterLeavesTheStatusBitsAlone) {
  emu::PciFunction& nic = Function(1, 0, 0);
  nic.Set16(6, 0xF910);  // error bits that a written 1 would clear
  EXPECT_EQ(_VekWritePciConfig16(kNic0, 4, 0x0006), VEK_SUCCESS);
  EXPECT_EQ(nic.Get16(4), 0x0006);
  EXPECT_EQ(nic.Get16(6), 0xF910);
  // Clearing the status bits is a write of the upper half.
  EXPECT_EQ(_VekWritePciConfig16(kNic0, 6, 0x8000), VEK_SUCCESS);
  EXPECT_EQ(nic.Get16(6), 0x7910);
  EXPECT_EQ(nic.Get16(4), 0x0006);
}

TEST_F(PciAccessTest, HeaderImagesAreCheckedAndZeroedFirst) {
  uint32_t image[65];
  EXPECT_EQ(VekGetPciDeviceInformation(kLpc, nullptr, 16), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPciDeviceInformation(kLpc, image, 0), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPciDeviceInformation(kLpc, image, 65), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPciDeviceInformation(kLpc, image, 64), VEK_SUCCESS);
  emu::PciFunction& lpc = Function(0, 0x1F, 0);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(image[i], lpc.Get32(4 * i)) << i;

  memset(image, 0xAB, sizeof(image));
  EXPECT_EQ(VekGetPciDeviceInformation(kMissing, image, 16), VEK_INVALID_PCI_SLOT);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(image[i], 0u) << i;
}

// A 256-byte image with the capabilities flag and a list built from
// (offset, id, next) triples.
std::vector<uint8_t> CapabilityImage(bool listFlag, uint8_t first,
                                     const std::vector<std::array<uint8_t, 3>>& caps) {
  std::vector<uint8_t> image(256, 0);
  if (listFlag) image[6] = 0x10;
  image[0x34] = first;
  for (const auto& cap : caps) {
    image[cap[0]] = cap[1];
    image[cap[0] + 1] = cap[2];
  }
  return image;
}

TEST(PciCapabilityWalk, FindsTheFirstMatchAndStopsOnBadLists) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    uint8_t id;
    int expectedOffset;  // -1: not found
  };
  const Case cases[] = {
      {"found second", CapabilityImage(true, 0x40, {{0x40, 0x01, 0x50}, {0x50, 0x10, 0x00}}), 0x10,
       0x50},
      {"first of two", CapabilityImage(true, 0x40, {{0x40, 0x05, 0x50}, {0x50, 0x05, 0x00}}), 0x05,
       0x40},
      {"no list flag", CapabilityImage(false, 0x40, {{0x40, 0x10, 0x00}}), 0x10, -1},
      {"id 0", CapabilityImage(true, 0x40, {{0x40, 0x00, 0x00}}), 0x00, -1},
      {"next 0xFF ends", CapabilityImage(true, 0x40, {{0x40, 0x01, 0xFF}}), 0x10, -1},
      {"loop ends", CapabilityImage(true, 0x40, {{0x40, 0x01, 0x50}, {0x50, 0x05, 0x40}}), 0x10,
       -1},
      {"last byte", CapabilityImage(true, 0xFE, {{0xFE, 0x10, 0x00}}), 0x10, 0xFE},
      {"empty list", CapabilityImage(true, 0x00, {}), 0x01, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = c.image;
    uint32_t offset = 0x999;
    uint8_t* found = VekFindPciCapability(image.data(), c.id, &offset);
    if (c.expectedOffset < 0) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(offset, 0x999u);
    } else {
      EXPECT_EQ(found, image.data() + c.expectedOffset);
      EXPECT_EQ(offset, static_cast<uint32_t>(c.expectedOffset));
    }
  }
  EXPECT_EQ(VekFindPciCapability(nullptr, 0x10, nullptr), nullptr);
}

TEST_F(PciAccessTest, CapabilitiesOfARealFunction) {
  uint32_t offset = 0;
  EXPECT_TRUE(VekHasPciCapability(&kNic0, 0x10, &offset));
  EXPECT_EQ(offset, 0xA0u);
  EXPECT_FALSE(VekIsPcixAdapter(&kNic0));
  EXPECT_FALSE(VekHasPciCapability(&kMissing, 0x01, nullptr));
  EXPECT_FALSE(VekHasPciCapability(nullptr, 0x01, nullptr));

  Function(0, 0x1F, 0).AddCapability(0xE0, 0x07);
  EXPECT_TRUE(VekIsPcixAdapter(&kLpc));

  // A library location counts with its first four bytes only.
  DeviceLocation tagged = kNic1;
  tagged.Tag = VEK_DEVICE_TAG;
  tagged.PhysicalFunctionSlot = 0x00000001;
  tagged.ModuleNumber = 3;
  tagged.Virtual = 1;
  EXPECT_TRUE(VekHasPciCapability(&tagged, 0x01, &offset));
  EXPECT_EQ(offset, 0x40u);
}

TEST_F(PciAccessTest, SysfsEnablingSkipsDevicesWithADriver) {
  emu::PciFunction& nic = Function(1, 0, 0);
  EXPECT_EQ(_VekOsPciDeviceEnableSysfs(kNic0), VEK_SUCCESS);
  EXPECT_TRUE(nic.enabled);
  EXPECT_EQ(_VekOsPciDeviceDisableSysfs(kNic0), VEK_SUCCESS);
  EXPECT_FALSE(nic.enabled);

  Pci().BindDriver(nic.address, "holm");
  EXPECT_EQ(_VekOsPciDeviceEnableSysfs(kNic0), VEK_SUCCESS);
  EXPECT_FALSE(nic.enabled);
  nic.enabled = true;
  EXPECT_EQ(_VekOsPciDeviceDisableSysfs(kNic0), VEK_SUCCESS);
  EXPECT_TRUE(nic.enabled);
  Pci().UnbindDriver(nic.address);

  // Older kernels call the attribute "enabled".
  platform.files.Remove(nic.sysfsDir + "/enable");
  std::string written;
  platform.files.AddLive(
      nic.sysfsDir + "/enabled",
      std::make_shared<emu::LiveFile>([] { return std::string("0\n"); },
                                      [&written](const std::string& data, off_t) -> ssize_t {
                                        written += data;
                                        return static_cast<ssize_t>(data.size());
                                      }));
  EXPECT_EQ(_VekOsPciDeviceEnableSysfs(kNic0), VEK_SUCCESS);
  EXPECT_EQ(written, "1");

  // A write the attribute refuses is a failure of enabling only.
  emu::FaultRule rule;
  rule.call = "write";
  rule.path = nic.sysfsDir + "/enabled";
  platform.faults.Add(rule);
  EXPECT_EQ(_VekOsPciDeviceEnableSysfs(kNic0), VEK_PCI_CONFIG_NOT_AVAILABLE);
  EXPECT_EQ(_VekOsPciDeviceDisableSysfs(kNic0), VEK_SUCCESS);

  platform.files.Remove(nic.sysfsDir + "/enabled");
  EXPECT_EQ(_VekOsPciDeviceEnableSysfs(kNic0), VEK_PCI_CONFIG_NOT_AVAILABLE);
  EXPECT_EQ(_VekOsPciDeviceDisableSysfs(kNic0), VEK_SUCCESS);
  EXPECT_EQ(platform.OpenVirtualCount("/sys"), 0u);
}

TEST_F(PciAccessTest, SlotNumbersComeFromTheSlotsDirectory) {
  EXPECT_EQ(VekGetPhysicalSlotNumber(&kNic1), 1u);
  EXPECT_EQ(VekGetPhysicalSlotNumber(&kLpc), 0xFFFFFFFFu);
  EXPECT_EQ(VekGetPhysicalSlotNumber(nullptr), 0xFFFFFFFFu);

  Pci().AddSlot("0x1a", Address(0, 0x1C, 0));
  const DeviceLocation rootPort = Location(0, 0x1C, 0);
  EXPECT_EQ(VekGetPhysicalSlotNumber(&rootPort), 26u);

  // A slot whose address cannot be read as segment:bus:device ends the walk.
  platform.files.AddFile("/sys/bus/pci/slots/0bad/address", "0000:05\n");
  EXPECT_EQ(VekGetPhysicalSlotNumber(&kNic1), 0xFFFFFFFFu);
  platform.files.Remove("/sys/bus/pci/slots/0bad");
  // A slot without an address file is passed over.
  platform.files.AddDir("/sys/bus/pci/slots/0empty");
  EXPECT_EQ(VekGetPhysicalSlotNumber(&kNic1), 1u);

  platform.files.Remove("/sys/bus/pci/slots");
  EXPECT_EQ(VekGetPhysicalSlotNumber(&kNic1), 0xFFFFFFFFu);
  EXPECT_EQ(platform.OpenVirtualCount("/sys"), 0u);
}

}  // namespace
}  // namespace vektest

namespace vektest {
namespace {

class HelperDriverPciTest : public EmulatedLayer {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(platform, "helper-driver", {}, &error)) << error;
    session = new emu::EmulatorSession(platform);
    ASSERT_EQ(VekInitializeOsEx(0), VEK_SUCCESS);
    ASSERT_EQ(Global_OsVariables.DriverMode, 1);
    driver = emu::HelperDriverModel::Of(platform);
  }
  std::shared_ptr<emu::HelperDriverModel> driver;
};

TEST_F(HelperDriverPciTest, AccessesGoThroughTheDriversPciRequests) {
  emu::PciFunction& lpc = Function(0, 0x1F, 0);
  lpc.Set32(0x40, 0xFEEDC0DE);
  uint32_t value = 0;
  EXPECT_EQ(VekReadPciConfig32(kLpc, 16, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xFEEDC0DEu);
  EXPECT_EQ(driver->CountOf(0x802, 4), 1u);

  lpc.writes.clear();
  EXPECT_EQ(VekWritePciConfig32(kLpc, 1, 0x00000006), VEK_SUCCESS);
  EXPECT_EQ(driver->CountOf(0x802, 5), 1u);
  EXPECT_EQ(_VekWritePciConfig16(kLpc, 4, 0x0002), VEK_SUCCESS);
  EXPECT_EQ(driver->CountOf(0x802, 6), 1u);
  EXPECT_EQ(lpc.Get16(4), 0x0002);

  // A whole header is read dword by dword.
  uint32_t image[16];
  size_t reads = driver->CountOf(0x802, 4);
  EXPECT_EQ(VekGetPciDeviceInformation(kLpc, image, 16), VEK_SUCCESS);
  EXPECT_EQ(driver->CountOf(0x802, 4), reads + 16);
  EXPECT_EQ(image[0], lpc.Get32(0));

  EXPECT_NE(VekReadPciConfig32(kMissing, 0, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  // Only the dwords up to the first failure are read.
  reads = driver->CountOf(0x802, 4);
  EXPECT_NE(VekGetPciDeviceInformation(kMissing, image, 16), VEK_SUCCESS);
  EXPECT_EQ(driver->CountOf(0x802, 4), reads + 1);
}

}  // namespace
}  // namespace vektest
