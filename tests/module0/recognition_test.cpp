// Which devices are module 0's: the device-id map of the hardware code, the
// member a MAC type gives, the two rewritten ids, the maker's vendor id, the
// virtual-function ids and locations, the eleven entries as the registry
// reaches them, and the branding table.

#include <string.h>

#include <string>

#include "tests/module0/gelda_fixture.h"
#include "vek/src/adapter/module_registry.h"

namespace geldatest {
namespace {

struct Identity {
  uint16_t vendor = VEK_MAKER_PCI_VENDOR_ID;
  uint16_t device = 0;
  uint8_t revision = 0;
  uint16_t subsystemVendor = 0;
  uint16_t subsystem = 0;
};

// The 256-byte identity image, with only the five fields recognition reads.
std::vector<uint8_t> Image(const Identity& id) {
  std::vector<uint8_t> image(256, 0xA5);
  memcpy(&image[0], &id.vendor, 2);
  memcpy(&image[2], &id.device, 2);
  image[8] = id.revision;
  memcpy(&image[0x2C], &id.subsystemVendor, 2);
  memcpy(&image[0x2E], &id.subsystem, 2);
  return image;
}

uint64_t MemberOf(uint16_t device, uint16_t vendor = VEK_MAKER_PCI_VENDOR_ID) {
  Identity id;
  id.vendor = vendor;
  id.device = device;
  return _VekGeldaGetMacIdFromPci(Image(id).data(), nullptr);
}

struct TypeRow {
  uint32_t macType;
  uint64_t member;
  std::vector<uint16_t> ids;
};

// The hardware code's device-id map: 180 ids in 36 types, and the member
// each type gives.
const std::vector<TypeRow> kTypes = {
    {1, 1, {0x1000}},
    {2, 3, {0x1001, 0x1004}},
    {3, 6, {0x1008, 0x1009, 0x100C, 0x100D}},
    {4, 7, {0x100E, 0x1015, 0x1016, 0x1017, 0x101E}},
    {5, 8, {0x100F, 0x1011}},
    {6, 8, {0x1026, 0x1027, 0x1028}},
    {7, 8, {0x1010, 0x1012, 0x101D}},
    {8, 8, {0x1079, 0x107A, 0x107B, 0x108A, 0x1099, 0x109B, 0x10B5}},
    {9, 11, {0x1013, 0x1014, 0x1018}},
    {10, 11, {0x1076, 0x1077, 0x1078, 0x107C}},
    {11, 13, {0x1019, 0x101A}},
    {12, 13, {0x1075}},
    {13,
     20,
     {0x105E, 0x105F, 0x1060, 0x10A0, 0x10A1, 0x10A4, 0x10A5, 0x10BC, 0x10C1, 0x10D5, 0x10D9,
      0x10DA}},
    {14, 20, {0x107D, 0x107E, 0x107F, 0x10B9}},
    {15, 30, {0x108B, 0x108C, 0x109A}},
    {16, 31, {0x10D3, 0x10F6, 0xF0F3}},
    {17, 31, {0x150C}},
    {18, 40, {0x1096, 0x1098, 0x10BA, 0x10BB}},
    {19, 50, {0x1049, 0x104A, 0x104B, 0x104C, 0x104D, 0x10C4, 0x10C5, 0x1501}},
    {20,
     51,
     {0x10BD, 0x10BF, 0x10C0, 0x10C2, 0x10C3, 0x10CB, 0x10CC, 0x10CD, 0x10CE, 0x10E5, 0x10F5,
      0x294C}},
    {21, 52, {0x10DE, 0x10DF, 0x1525, 0xF0FC, 0xF0FD, 0xF0FE}},
    {22, 53, {0x10EA, 0x10EB, 0x10EF, 0x10F0, 0x1506, 0x1519}},
    {23, 54, {0x1502, 0x1503}},
    {24, 55, {0x153A, 0x153B, 0x1559, 0x155A, 0x15A0, 0x15A1, 0x15A2, 0x15A3}},
    {25, 57, {0x156F, 0x1570, 0x15B7, 0x15B8, 0x15B9, 0x15D6, 0x15D7, 0x15D8, 0x15E3}},
    {26, 58, {0x15BB, 0x15BC, 0x15BD, 0x15BE}},
    {27, 60, {0x10A7, 0x10A9, 0x10AA, 0x10AC, 0x10D6, 0x10E2, 0xF0E0}},
    {28, 62, {0x10C9, 0x10E6, 0x10E7, 0x10E8, 0x150A, 0x150D, 0x1518, 0x1526, 0xF0E1}},
    {29,
     64,
     {0x0436, 0x0438, 0x043A, 0x043C, 0x0440, 0x1509, 0x150E, 0x150F, 0x1510, 0x1511, 0x1516,
      0x1527, 0xF0E2}},
    {30, 65, {0x151F, 0x1521, 0x1522, 0x1523, 0x1524, 0x1546, 0xF0F8, 0xF0F9}},
    {31, 67, {0x1F40, 0x1F41, 0x1F43, 0x1F45}},
    {32,
     68,
     {0x1531, 0x1533, 0x1534, 0x1535, 0x1536, 0x1537, 0x1538, 0x157B, 0x157C, 0x15F6, 0xF0F0}},
    {33, 69, {0x1532, 0x1539, 0xF0F1}},
    {34, 70, {0x15F2, 0x15F3}},
    // The virtual-function types still give members, 63 and 67.
    {35, 63, {0x10CA, 0x152D}},
    {36, 67, {0x1520, 0x152F}},
};

TEST(Recognition, EveryDeviceIdGivesItsTypeAndMember) {
  size_t ids = 0;
  for (const TypeRow& row : kTypes) {
    for (uint16_t device : row.ids) {
      SCOPED_TRACE(testing::Message() << "device 0x" << std::hex << device);
      GeldaHw hw = {};
      hw.device_id = device;
      EXPECT_EQ(gelda_set_mac_type(&hw), GELDA_SUCCESS);
      EXPECT_EQ(hw.mac_type, row.macType);
      EXPECT_EQ(MemberOf(device), row.member);
      ++ids;
    }
  }
  EXPECT_EQ(ids, 180u);
}

TEST(Recognition, AnIdOutsideTheMapLeavesTheTypeAndGivesNoMember) {
  for (uint16_t device : {0x0000, 0x1002, 0x10BE, 0xFF20, 0x15F4, 0xFFFF}) {
    SCOPED_TRACE(device);
    GeldaHw hw = {};
    hw.device_id = device;
    hw.mac_type = 7;
    EXPECT_EQ(gelda_set_mac_type(&hw), -5);
    EXPECT_EQ(hw.mac_type, 7u);
  }
  for (uint16_t device : {0x0000, 0x1002, 0x15F4, 0xFFFF}) EXPECT_EQ(MemberOf(device), 0u);
}

TEST(Recognition, TwoIdsAreRewrittenBeforeTheLookupAndStayRewritten) {
  struct Case {
    uint16_t given, kept;
    uint64_t member;
  } cases[] = {{0x10BE, 0x10F5, 51}, {0xFF20, 0xF0E0, 60}, {0x100E, 0x100E, 7}};
  for (const Case& c : cases) {
    Identity id;
    id.device = c.given;
    id.revision = 3;
    id.subsystemVendor = 0x1234;
    id.subsystem = 0x5678;
    GeldaHw hw = {};
    EXPECT_EQ(_VekGeldaGetMacIdFromPci(Image(id).data(), &hw), c.member);
    EXPECT_EQ(hw.device_id, c.kept);
    EXPECT_EQ(hw.vendor_id, VEK_MAKER_PCI_VENDOR_ID);
    EXPECT_EQ(hw.revision_id, 3);
    EXPECT_EQ(hw.subsystem_vendor_id, 0x1234);
    EXPECT_EQ(hw.subsystem_device_id, 0x5678);
  }
}

TEST(Recognition, OnlyTheMakersVendorIdWithAKnownDeviceIsTheFamilys) {
  struct Case {
    uint16_t vendor, device;
    bool family;
  } cases[] = {
      {VEK_MAKER_PCI_VENDOR_ID, 0x100E, true},
      {VEK_MAKER_PCI_VENDOR_ID, 0x152F, true},
      {VEK_MAKER_PCI_VENDOR_ID, 0x1002, false},
      {VEK_MODULE4_PCI_VENDOR_ID, 0x100E, false},
      {0x0000, 0x100E, false},
      {0xFFFF, 0x1079, false},
  };
  for (const Case& c : cases) {
    Identity id;
    id.vendor = c.vendor;
    id.device = c.device;
    std::vector<uint8_t> image = Image(id);
    EXPECT_EQ(VekIsGeldaDevice(reinterpret_cast<const PCI_DEVICE*>(image.data())), c.family)
        << std::hex << c.vendor << ":" << c.device;
  }
  EXPECT_FALSE(VekIsGeldaDevice(nullptr));
}

TEST(Recognition, FourDeviceIdsAreVirtualFunctions) {
  for (uint16_t device : {0x10CA, 0x152D, 0x1520, 0x152F}) {
    EXPECT_TRUE(_VekGeldaIsVirtualFunction(device)) << device;
  }
  for (uint16_t device : {0x10C9, 0x10CB, 0x152C, 0x152E, 0x1521, 0x1530, 0x0000}) {
    EXPECT_FALSE(_VekGeldaIsVirtualFunction(device)) << device;
  }
}

// The platform with the five ga04 presets, each at its own slot.
class RegistryTest : public GeldaTest {
 protected:
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga04-copper@02:00.0;ga05-copper@02:01.0;ga04-fiber@02:02.0;"
        "ga05-serdes@02:03.0;ga06-copper@02:04.1"};
  }
  const ModuleInterface& Entries() const { return *_VekGetModuleEntries(0); }
};

TEST_F(RegistryTest, TheRegistryReachesTheElevenEntries) {
  const ModuleInterface& m = Entries();
  EXPECT_TRUE(m.IsActive());
  EXPECT_EQ(m.GetValidityCode(), VEK_MODULE0_VALIDITY_CODE);
  EXPECT_EQ(m.ScanForVirtualDevices(0, 0), VEK_SUCCESS);
  DeviceLocation at = Location(2, 0, 0);
  EXPECT_FALSE(m.IsAnvmSupportedByAdapterFamily(&at));
}

TEST_F(RegistryTest, EachPresetIsRecognisedAtItsLocationWithItsMember) {
  struct Case {
    DeviceLocation at;
    bool family;
    uint64_t member;
  } cases[] = {
      {Location(2, 0, 0), true, 7},  {Location(2, 1, 0), true, 8},
      {Location(2, 2, 0), true, 8},  {Location(2, 3, 0), true, 8},
      {Location(2, 4, 1), true, 8},  {Location(2, 4, 0), false, 0},
      {Location(2, 9, 0), false, 0}, {Location(0x40, 0, 0), false, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.at.Bus) << ":" << int(c.at.DeviceFunction));
    EXPECT_EQ(VekModuleIsSupportedDevice(&c.at, 0), c.family);
    EXPECT_EQ(VekModuleGetMacTypeFromPci(&c.at), c.member);
    uint64_t member = 99;
    Entries().GetMacTypeFromPci(&c.at, &member);
    EXPECT_EQ(member, c.member);
  }
  EXPECT_EQ(Holding(), start);
}

TEST_F(RegistryTest, AVirtualLocationIsTheModulesExactlyWhenItsModuleWordIsZero) {
  // The identity behind the location does not matter: 02:09.0 holds nothing.
  for (uint8_t slot : {0, 9}) {
    for (uint16_t module : {0, 1, 4}) {
      DeviceLocation at = Location(2, slot, 0);
      at.Virtual = 1;
      at.ModuleNumber = module;
      EXPECT_EQ(Entries().IsSupportedDevice(&at), module == 0) << int(slot) << "/" << module;
      at.Tag = VEK_DEVICE_TAG;
      EXPECT_EQ(Entries().IsSupportedDevice(&at), module == 0) << int(slot) << "/" << module;
    }
  }
}

TEST_F(RegistryTest, InitialisationOfAForeignDeviceIsRefusedBeforeAnyWork) {
  DeviceLocation at = Location(2, 9, 0);
  VekAdapterHandle foreign = nullptr;
  EXPECT_EQ(Entries().InitializeAdapter(&at, nullptr, &foreign, 0x30000000),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(foreign, nullptr);
  char text[64];
  uint32_t size = sizeof(text);
  EXPECT_EQ(Entries().GetDeviceBrandingString(&at, text, &size),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  EXPECT_EQ(Holding(), start);
}

TEST_F(RegistryTest, FailedAllocationsAnswerNotSupported) {
  DeviceLocation at = Location(2, 0, 0);
  VendorInformation info = {VEK_MAKER_PCI_VENDOR_ID, 0x100E, 0, 0, 0};
  // Each entry's first (or second) block refused in turn.
  for (unsigned failAt : {1u, 2u}) {
    Blocks::Count() = 0;
    Blocks::FailAt() = failAt;
    EXPECT_FALSE(Entries().IsSupportedDevice(&at)) << failAt;
  }
  Blocks::Count() = 0;
  Blocks::FailAt() = 1;
  EXPECT_FALSE(Entries().IsSupportedDeviceFromVendorInfo(&info));
  Blocks::Count() = 0;
  Blocks::FailAt() = 1;
  uint64_t member = 99;
  EXPECT_EQ(Entries().GetMacTypeFromPci(&at, &member), VEK_INVALID_PCI_SLOT);
  EXPECT_EQ(member, 0u);
  // The temporary hardware record of a lookup without one.
  Blocks::Count() = 0;
  Blocks::FailAt() = 1;
  EXPECT_EQ(MemberOf(0x100E), 0u);
  Blocks::FailAt() = 0;
  EXPECT_TRUE(Entries().IsSupportedDevice(&at));
  EXPECT_EQ(Holding(), start);
}

TEST_F(RegistryTest, BrandingFindsThePresetRowsAndFallsBackToUnknownDevice) {
  struct Case {
    VendorInformation info;
    const char* text;
  } cases[] = {
      {{VEK_MAKER_PCI_VENDOR_ID, 0x100E, 0x7A1E, 0x0001, 2}, "Gelda ga04 gigabit copper adapter"},
      {{VEK_MAKER_PCI_VENDOR_ID, 0x1011, 0x1111, 0x2222, 9}, "Gelda ga04 gigabit fibre adapter"},
      {{VEK_MAKER_PCI_VENDOR_ID, 0x1002, 0, 0, 0}, "Unknown Device"},
      {{0x1234, 0x100E, 0, 0, 0}, "Unknown Device"},
  };
  for (Case& c : cases) {
    char text[80];
    memset(text, 'x', sizeof(text));
    uint32_t size = sizeof(text);
    EXPECT_EQ(Entries().GetDeviceBrandingStringFromVendorInfo(&c.info, text, &size), VEK_SUCCESS);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(size, strlen(c.text));
  }
  struct AtCase {
    DeviceLocation at;
    const char* text;
  } locations[] = {{Location(2, 0, 0), "Gelda ga04 gigabit copper adapter"},
                   {Location(2, 4, 1), "Gelda ga06 gigabit copper adapter"}};
  for (AtCase& c : locations) {
    char text[80];
    uint32_t size = sizeof(text);
    EXPECT_EQ(Entries().GetDeviceBrandingString(&c.at, text, &size), VEK_SUCCESS);
    EXPECT_STREQ(text, c.text);
  }
}

// Every device id that recognition accepts brands as the family's own: the
// ids come from the module's recognition entry itself, not from a copy of
// its table.
TEST(BrandingTest, EveryRecognisedDeviceIdHasARowOfItsOwn) {
  const ModuleInterface& entries = *_VekGetModuleEntries(0);
  std::vector<uint16_t> recognised;
  for (uint32_t device = 0; device <= 0xFFFF; ++device) {
    VendorInformation info = {VEK_MAKER_PCI_VENDOR_ID, static_cast<uint16_t>(device), 0x1234,
                              0x5678, 3};
    if (entries.IsSupportedDeviceFromVendorInfo(&info)) recognised.push_back(info.DeviceId);
  }
  ASSERT_FALSE(recognised.empty());
  for (uint16_t device : recognised) {
    VendorInformation info = {VEK_MAKER_PCI_VENDOR_ID, device, 0x1234, 0x5678, 3};
    char text[80] = {};
    uint32_t size = sizeof(text);
    ASSERT_EQ(entries.GetDeviceBrandingStringFromVendorInfo(&info, text, &size), VEK_SUCCESS);
    EXPECT_STRNE(text, "Unknown Device") << std::hex << device;
    EXPECT_EQ(strncmp(text, "Gelda ", 6), 0) << text;
  }
  // The fallback still answers for what the module does not know.
  for (VendorInformation info : {VendorInformation{VEK_MAKER_PCI_VENDOR_ID, 0x1002, 0, 0, 0},
                                 VendorInformation{0x1234, 0x100E, 0, 0, 0}}) {
    char text[80] = {};
    uint32_t size = sizeof(text);
    ASSERT_EQ(entries.GetDeviceBrandingStringFromVendorInfo(&info, text, &size), VEK_SUCCESS);
    EXPECT_STREQ(text, "Unknown Device");
  }
}

TEST_F(RegistryTest, AShortBrandingBufferGetsTheCutTextAndTheFullLength) {
  VendorInformation info = {VEK_MAKER_PCI_VENDOR_ID, 0x1002, 0, 0, 0};
  const std::string full = "Unknown Device";
  struct Case {
    uint32_t size;
    VekStatus status;
    std::string text;  // what the buffer holds; "-" when nothing was written
  } cases[] = {
      {64, VEK_SUCCESS, full},
      {15, VEK_SUCCESS, full},
      {14, VEK_NOT_ENOUGH_SPACE, full.substr(0, 13)},
      {5, VEK_NOT_ENOUGH_SPACE, "Unkn"},
      {1, VEK_NOT_ENOUGH_SPACE, ""},
      {0, VEK_NOT_ENOUGH_SPACE, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char text[80];
    memset(text, '-', sizeof(text));
    text[1] = '\0';
    uint32_t size = c.size;
    EXPECT_EQ(Entries().GetDeviceBrandingStringFromVendorInfo(&info, text, &size), c.status);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(size, full.size());
  }
}

}  // namespace
}  // namespace geldatest
