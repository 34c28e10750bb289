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

// The defaults pair the maker's vendor id with a zero device, so a test sets just the fields its
// case is about.
struct Identity {
  uint16_t vendor = VEK_MAKER_PCI_VENDOR_ID;
  uint16_t device = 0;
  uint8_t revision = 0;
  uint16_t subsystemVendor = 0;
  uint16_t subsystem = 0;
};

// The 256-byte identity image, with only the five fields recognition reads.
std::vector<uint8_t> Image(const Identity& id) {
  // The filler is 0xA5 rather than zero, so a lookup that drew on a byte outside the five fields
  // would work on a conspicuous value instead of a harmless zero. The offsets are those of the PCI
  // configuration header: vendor at 0, device at 2, revision at 8, the subsystem pair at 0x2C and
  // 0x2E.
  std::vector<uint8_t> image(256, 0xA5);
  // The copy keeps the host's byte order, and the header is little-endian, so on a little-endian
  // host a device id of 0x100E is stored as 0E 10, just as the lookup would find it in
  // configuration space.
  memcpy(&image[0], &id.vendor, 2);
  memcpy(&image[2], &id.device, 2);
  image[8] = id.revision;
  memcpy(&image[0x2C], &id.subsystemVendor, 2);
  memcpy(&image[0x2E], &id.subsystem, 2);
  return image;
}

// Runs the lookup by identity image without a hardware record, so the module has to use a
// temporary one of its own. A result of 0 stands for "no member", both for an unknown id and for a
// failed allocation of that record.
uint64_t MemberOf(uint16_t device, uint16_t vendor = VEK_MAKER_PCI_VENDOR_ID) {
  Identity id;
  id.vendor = vendor;
  id.device = device;
  // The image is a temporary that lives until the end of this full expression, so the pointer
  // stays valid for the length of the call but must not be kept after it.
  return _VekGeldaGetMacIdFromPci(Image(id).data(), nullptr);
}

// Rows are told apart by the type, not by the member, because several types share a member: types
// 5 to 8 all give 8, and the virtual-function type 36 gives 67 just as type 31 does. A test that
// compared members alone would miss an id filed under the wrong one of these types.
struct TypeRow {
  uint32_t macType;
  uint64_t member;
  std::vector<uint16_t> ids;
};

// The hardware code's device-id map: 180 ids in 36 types, and the member
// each type gives.
const std::vector<TypeRow> kTypes = {
    {1, 1, {GELDA_DEV_GA01_1000}},
    {2, 3, {GELDA_DEV_GA02_1001, GELDA_DEV_GA02_1004}},
    {3, 6, {GELDA_DEV_GA03_1008, GELDA_DEV_GA03_1009, GELDA_DEV_GA03_100C, GELDA_DEV_GA03_100D}},
    {4,
     7,
     {GELDA_DEV_GA04_100E, GELDA_DEV_GA04_1015, GELDA_DEV_GA04_1016, GELDA_DEV_GA04_1017,
      GELDA_DEV_GA04_101E}},
    {5, 8, {GELDA_DEV_GA04_100F, GELDA_DEV_GA04_1011}},
    {6, 8, {GELDA_DEV_GA05_1026, GELDA_DEV_GA05_1027, GELDA_DEV_GA05_1028}},
    {7, 8, {GELDA_DEV_GA05_1010, GELDA_DEV_GA05_1012, GELDA_DEV_GA05_101D}},
    {8,
     8,
     {GELDA_DEV_GA06_1079, GELDA_DEV_GA06_107A, GELDA_DEV_GA06_107B, GELDA_DEV_GA06_108A,
      GELDA_DEV_GA06_1099, GELDA_DEV_GA06_109B, GELDA_DEV_GA06_10B5}},
    {9, 11, {GELDA_DEV_GA07_1013, GELDA_DEV_GA07_1014, GELDA_DEV_GA07_1018}},
    {10, 11, {GELDA_DEV_GA07_1076, GELDA_DEV_GA07_1077, GELDA_DEV_GA07_1078, GELDA_DEV_GA07_107C}},
    {11, 13, {GELDA_DEV_GA08_1019, GELDA_DEV_GA08_101A}},
    {12, 13, {GELDA_DEV_GA08_1075}},
    {13,
     20,
     {GELDA_DEV_GA09_105E, GELDA_DEV_GA09_105F, GELDA_DEV_GA09_1060, GELDA_DEV_GA09_10A0,
      GELDA_DEV_GA09_10A1, GELDA_DEV_GA09_10A4, GELDA_DEV_GA09_10A5, GELDA_DEV_GA09_10BC,
      GELDA_DEV_GA09_10C1, GELDA_DEV_GA09_10D5, GELDA_DEV_GA09_10D9, GELDA_DEV_GA09_10DA}},
    {14, 20, {GELDA_DEV_GA09_107D, GELDA_DEV_GA09_107E, GELDA_DEV_GA09_107F, GELDA_DEV_GA09_10B9}},
    {15, 30, {GELDA_DEV_GA11_108B, GELDA_DEV_GA11_108C, GELDA_DEV_GA11_109A}},
    {16, 31, {GELDA_DEV_GA12_10D3, GELDA_DEV_GA12_10F6, GELDA_DEV_GA12_F0F3}},
    {17, 31, {GELDA_DEV_GA13_150C}},
    {18,
     40,
     {GELDA_DEV_GA14LAN_1096, GELDA_DEV_GA14LAN_1098, GELDA_DEV_GA14LAN_10BA,
      GELDA_DEV_GA14LAN_10BB}},
    {19,
     50,
     {GELDA_DEV_TESK8LAN_1049, GELDA_DEV_TESK8LAN_104A, GELDA_DEV_TESK8LAN_104B,
      GELDA_DEV_TESK8LAN_104C, GELDA_DEV_TESK8LAN_104D, GELDA_DEV_TESK8LAN_10C4,
      GELDA_DEV_TESK8LAN_10C5, GELDA_DEV_TESK8LAN_1501}},
    {20,
     51,
     {GELDA_DEV_TESK8LAN_10BD, GELDA_DEV_TESK8LAN_10BF, GELDA_DEV_TESK8LAN_10C0,
      GELDA_DEV_TESK8LAN_10C2, GELDA_DEV_TESK8LAN_10C3, GELDA_DEV_TESK8LAN_10CB,
      GELDA_DEV_TESK8LAN_10CC, GELDA_DEV_TESK8LAN_10CD, GELDA_DEV_TESK8LAN_10CE,
      GELDA_DEV_TESK8LAN_10E5, GELDA_DEV_TESK8LAN_10F5, GELDA_DEV_TESK8LAN_294C}},
    {21,
     52,
     {GELDA_DEV_TESK8LAN_10DE, GELDA_DEV_TESK8LAN_10DF, GELDA_DEV_TESK8LAN_1525,
      GELDA_DEV_TESK8LAN_F0FC, GELDA_DEV_TESK8LAN_F0FD, GELDA_DEV_TESK8LAN_F0FE}},
    {22,
     53,
     {GELDA_DEV_VRKLAN_10EA, GELDA_DEV_VRKLAN_10EB, GELDA_DEV_VRKLAN_10EF, GELDA_DEV_VRKLAN_10F0,
      GELDA_DEV_VRKLAN_1506, GELDA_DEV_VRKLAN_1519}},
    {23, 54, {GELDA_DEV_VRK2LAN_1502, GELDA_DEV_VRK2LAN_1503}},
    {24,
     55,
     {GELDA_DEV_VRK_HA07_153A, GELDA_DEV_VRK_HA07_153B, GELDA_DEV_VRK_HA07_1559,
      GELDA_DEV_VRK_HA07_155A, GELDA_DEV_VRK_HA07_15A0, GELDA_DEV_VRK_HA07_15A1,
      GELDA_DEV_VRK_HA07_15A2, GELDA_DEV_VRK_HA07_15A3}},
    {25,
     57,
     {GELDA_DEV_HA08_156F, GELDA_DEV_HA08_1570, GELDA_DEV_HA08_15B7, GELDA_DEV_HA08_15B8,
      GELDA_DEV_HA08_15B9, GELDA_DEV_HA08_15D6, GELDA_DEV_HA08_15D7, GELDA_DEV_HA08_15D8,
      GELDA_DEV_HA08_15E3}},
    {26, 58, {GELDA_DEV_HA08_15BB, GELDA_DEV_HA08_15BC, GELDA_DEV_HA08_15BD, GELDA_DEV_HA08_15BE}},
    {27,
     60,
     {GELDA_DEV_GA15_10A7, GELDA_DEV_GA15_10A9, GELDA_DEV_GA15_10AA, GELDA_DEV_GA15_10AC,
      GELDA_DEV_GA15_10D6, GELDA_DEV_GA15_10E2, GELDA_DEV_GA15_F0E0}},
    {28,
     62,
     {GELDA_DEV_GA16_10C9, GELDA_DEV_GA16_10E6, GELDA_DEV_GA16_10E7, GELDA_DEV_GA16_10E8,
      GELDA_DEV_GA16_150A, GELDA_DEV_GA16_150D, GELDA_DEV_GA16_1518, GELDA_DEV_GA16_1526,
      GELDA_DEV_GA16_F0E1}},
    {29,
     64,
     {GELDA_DEV_GA17_0436, GELDA_DEV_GA17_0438, GELDA_DEV_GA17_043A, GELDA_DEV_GA17_043C,
      GELDA_DEV_GA17_0440, GELDA_DEV_GA17_1509, GELDA_DEV_GA17_150E, GELDA_DEV_GA17_150F,
      GELDA_DEV_GA17_1510, GELDA_DEV_GA17_1511, GELDA_DEV_GA17_1516, GELDA_DEV_GA17_1527,
      GELDA_DEV_GA17_F0E2}},
    {30,
     65,
     {GELDA_DEV_GA18_151F, GELDA_DEV_GA18_1521, GELDA_DEV_GA18_1522, GELDA_DEV_GA18_1523,
      GELDA_DEV_GA18_1524, GELDA_DEV_GA18_1546, GELDA_DEV_GA18_F0F8, GELDA_DEV_GA18_F0F9}},
    {31, 67, {GELDA_DEV_GA19_1F40, GELDA_DEV_GA19_1F41, GELDA_DEV_GA19_1F43, GELDA_DEV_GA19_1F45}},
    {32,
     68,
     {GELDA_DEV_GA20_1531, GELDA_DEV_GA20_1533, GELDA_DEV_GA20_1534, GELDA_DEV_GA20_1535,
      GELDA_DEV_GA20_1536, GELDA_DEV_GA20_1537, GELDA_DEV_GA20_1538, GELDA_DEV_GA20_157B,
      GELDA_DEV_GA20_157C, GELDA_DEV_GA20_15F6, GELDA_DEV_GA20_F0F0}},
    {33, 69, {GELDA_DEV_GA21_1532, GELDA_DEV_GA21_1539, GELDA_DEV_GA21_F0F1}},
    {34, 70, {GELDA_DEV_GA22_15F2, GELDA_DEV_GA22_15F3}},
    // The virtual-function types still give members, 63 and 67.
    {35, 63, {GELDA_DEV_GA16_VF_10CA, GELDA_DEV_GA16_VF_152D}},
    {36, 67, {GELDA_DEV_GA18_VF_1520, GELDA_DEV_GA18_VF_152F}},
};

// Checks both halves of recognition for each row: the type set directly from the device id, and
// the member that comes out of the whole lookup. For type 4, an id such as GELDA_DEV_GA04_100E
// must give type 4 and then member 7.
TEST(Recognition, EveryDeviceIdGivesItsTypeAndMember) {
  size_t ids = 0;
  for (const TypeRow& row : kTypes) {
    for (uint16_t device : row.ids) {
      SCOPED_TRACE(testing::Message() << "device 0x" << std::hex << device);
      // A zeroed record for each id keeps a type left over from the previous id from passing as
      // this one's.
      GeldaHw hw = {};
      hw.device_id = device;
      EXPECT_EQ(gelda_set_mac_type(&hw), GELDA_SUCCESS);
      EXPECT_EQ(hw.mac_type, row.macType);
      EXPECT_EQ(MemberOf(device), row.member);
      ++ids;
    }
  }
  // The total guards the table itself, since a dropped id would otherwise just shorten the loop.
  // It counts entries, not distinct ids, but an id listed under two types would already fail
  // above, as it can give one type at most.
  EXPECT_EQ(ids, 180u);
}

// The two ids that are rewritten by the full lookup count as unknown here, because
// gelda_set_mac_type sees them as given. They are absent from the member check at the end for the
// same reason: there they would be rewritten first and give a member.
TEST(Recognition, AnIdOutsideTheMapLeavesTheTypeAndGivesNoMember) {
  for (uint16_t device : std::initializer_list<uint16_t>{0x0000, 0x1002, GELDA_DEV_TESK8LAN_10BE,
                                                         GELDA_DEV_GA15_FF20, 0x15F4, 0xFFFF}) {
    SCOPED_TRACE(device);
    GeldaHw hw = {};
    hw.device_id = device;
    // A nonzero starting type makes an unwanted write visible; with 0 one could not tell "left
    // alone" from "cleared".
    hw.mac_type = 7;
    EXPECT_EQ(gelda_set_mac_type(&hw), -5);
    EXPECT_EQ(hw.mac_type, 7u);
  }
  for (uint16_t device : {0x0000, 0x1002, 0x15F4, 0xFFFF}) EXPECT_EQ(MemberOf(device), 0u);
}

// The first case goes in as GELDA_DEV_TESK8LAN_10BE, becomes GELDA_DEV_TESK8LAN_10F5, which is
// type 20, and so gives member 51. The third case is the control: an ordinary id must come through
// unchanged.
TEST(Recognition, TwoIdsAreRewrittenBeforeTheLookupAndStayRewritten) {
  struct Case {
    uint16_t given, kept;
    uint64_t member;
  } cases[] = {{GELDA_DEV_TESK8LAN_10BE, GELDA_DEV_TESK8LAN_10F5, 51},
               {GELDA_DEV_GA15_FF20, GELDA_DEV_GA15_F0E0, 60},
               {GELDA_DEV_GA04_100E, GELDA_DEV_GA04_100E, 7}};
  for (const Case& c : cases) {
    Identity id;
    id.device = c.given;
    // The revision and the two subsystem words all differ, so fields swapped or read from a wrong
    // offset would show in the checks below.
    id.revision = 3;
    id.subsystemVendor = 0x1234;
    id.subsystem = 0x5678;
    GeldaHw hw = {};
    EXPECT_EQ(_VekGeldaGetMacIdFromPci(Image(id).data(), &hw), c.member);
    // The caller's record holds the rewritten id, so code that later compares device_id must
    // expect the replacement and not what configuration space reports.
    EXPECT_EQ(hw.device_id, c.kept);
    EXPECT_EQ(hw.vendor_id, VEK_MAKER_PCI_VENDOR_ID);
    EXPECT_EQ(hw.revision_id, 3);
    EXPECT_EQ(hw.subsystem_vendor_id, 0x1234);
    EXPECT_EQ(hw.subsystem_device_id, 0x5678);
  }
}

// Vendor and device must both match. The same device id under another vendor is refused, and so is
// vendor 0xFFFF, which is what a PCI read returns where no function answers.
TEST(Recognition, OnlyTheMakersVendorIdWithAKnownDeviceIsTheFamilys) {
  struct Case {
    uint16_t vendor, device;
    bool family;
  } cases[] = {
      {VEK_MAKER_PCI_VENDOR_ID, GELDA_DEV_GA04_100E, true},
      {VEK_MAKER_PCI_VENDOR_ID, GELDA_DEV_GA18_VF_152F, true},
      {VEK_MAKER_PCI_VENDOR_ID, 0x1002, false},
      {VEK_MODULE4_PCI_VENDOR_ID, GELDA_DEV_GA04_100E, false},
      {0x0000, GELDA_DEV_GA04_100E, false},
      {0xFFFF, GELDA_DEV_GA06_1079, false},
  };
  for (const Case& c : cases) {
    Identity id;
    id.vendor = c.vendor;
    id.device = c.device;
    // The image has a name here because its bytes are viewed as a PCI_DEVICE through a bare
    // pointer and have to outlive the call.
    std::vector<uint8_t> image = Image(id);
    EXPECT_EQ(VekIsGeldaDevice(reinterpret_cast<const PCI_DEVICE*>(image.data())), c.family)
        << std::hex << c.vendor << ":" << c.device;
  }
  EXPECT_FALSE(VekIsGeldaDevice(nullptr));
}

TEST(Recognition, FourDeviceIdsAreVirtualFunctions) {
  for (uint16_t device : {GELDA_DEV_GA16_VF_10CA, GELDA_DEV_GA16_VF_152D, GELDA_DEV_GA18_VF_1520,
                          GELDA_DEV_GA18_VF_152F}) {
    EXPECT_TRUE(_VekGeldaIsVirtualFunction(device)) << device;
  }
  // Most of these sit right beside a virtual-function id, such as 0x152C and 0x152E around 0x152D,
  // so a check written as a range instead of four exact values would fail.
  for (uint16_t device :
       std::initializer_list<uint16_t>{GELDA_DEV_GA16_10C9, GELDA_DEV_TESK8LAN_10CB, 0x152C, 0x152E,
                                       GELDA_DEV_GA18_1521, 0x1530, 0x0000}) {
    EXPECT_FALSE(_VekGeldaIsVirtualFunction(device)) << device;
  }
}

// The platform with the five ga04 presets, each at its own slot.
class RegistryTest : public GeldaTest {
 protected:
  // The last preset is placed at function 1 of slot 4, which leaves function 0 of that slot empty.
  // The location test relies on this to show that the function number takes part in the lookup.
  std::vector<std::string> Settings() const override {
    return {
        "nic.gelda=ga04-copper@02:00.0;ga05-copper@02:01.0;ga04-fiber@02:02.0;"
        "ga05-serdes@02:03.0;ga06-copper@02:04.1"};
  }
  // Tests call the module through the table the registry hands out, so a wrongly wired entry fails
  // here even when the function behind it works.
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
    // The 99 is no expected answer, so for an empty location the entry has to write the 0 itself
    // rather than leave the variable alone.
    uint64_t member = 99;
    Entries().GetMacTypeFromPci(&c.at, &member);
    EXPECT_EQ(member, c.member);
  }
  // Recognition runs before an adapter is opened and has no matching release call, so whatever it
  // takes it must give back before it returns.
  EXPECT_EQ(Holding(), start);
}

// For a location marked virtual the answer comes from ModuleNumber alone. Slot 0 holds a preset
// and slot 9 is empty, yet both give true for module 0 and false for modules 1 and 4.
TEST_F(RegistryTest, AVirtualLocationIsTheModulesExactlyWhenItsModuleWordIsZero) {
  // The identity behind the location does not matter: 02:09.0 holds nothing.
  for (uint8_t slot : {0, 9}) {
    for (uint16_t module : {0, 1, 4}) {
      DeviceLocation at = Location(2, slot, 0);
      at.Virtual = 1;
      at.ModuleNumber = module;
      EXPECT_EQ(Entries().IsSupportedDevice(&at), module == 0) << int(slot) << "/" << module;
      // Setting the tag must not change the answer, so the same check is repeated with it.
      at.Tag = VEK_DEVICE_TAG;
      EXPECT_EQ(Entries().IsSupportedDevice(&at), module == 0) << int(slot) << "/" << module;
    }
  }
}

// Slot 9 of bus 2 is empty, so opening it has to stop at recognition: the handle stays null and
// the held resources are what they were at the start. The branding entry that takes a location
// refuses it with the same status, unlike the vendor-information entry, which answers with a
// fallback text.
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

// A refused allocation has to look like an unrecognised device, not crash or leak. The location is
// a valid one, so a negative answer can come from the refused block and from nothing else.
TEST_F(RegistryTest, FailedAllocationsAnswerNotSupported) {
  DeviceLocation at = Location(2, 0, 0);
  VendorInformation info = {VEK_MAKER_PCI_VENDOR_ID, GELDA_DEV_GA04_100E, 0, 0, 0};
  // Each entry's first (or second) block refused in turn.
  for (unsigned failAt : {1u, 2u}) {
    // Blocks are numbered from this counter, so it goes back to 0 before a refusal is armed;
    // otherwise FailAt would be compared with a count that includes earlier blocks.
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
  // The starting 99 must be replaced by 0 even on failure, so a caller that ignores the status
  // still sees "no member".
  EXPECT_EQ(member, 0u);
  // The temporary hardware record of a lookup without one.
  Blocks::Count() = 0;
  Blocks::FailAt() = 1;
  EXPECT_EQ(MemberOf(GELDA_DEV_GA04_100E), 0u);
  // Zero switches the refusals off. The check that follows shows the same location recognised
  // again, so the earlier failures left no lasting state behind.
  Blocks::FailAt() = 0;
  EXPECT_TRUE(Entries().IsSupportedDevice(&at));
  EXPECT_EQ(Holding(), start);
}

// An unknown device is not an error for this entry: it returns VEK_SUCCESS with the text "Unknown
// Device". A known device id under vendor 0x1234 gets that text too, so the vendor takes part in
// the match.
TEST_F(RegistryTest, BrandingFindsThePresetRowsAndFallsBackToUnknownDevice) {
  struct Case {
    VendorInformation info;
    const char* text;
  } cases[] = {
      {{VEK_MAKER_PCI_VENDOR_ID, GELDA_DEV_GA04_100E, 0x7A1E, 0x0001, 2},
       "Gelda ga04 gigabit copper adapter"},
      {{VEK_MAKER_PCI_VENDOR_ID, GELDA_DEV_GA04_1011, 0x1111, 0x2222, 9},
       "Gelda ga04 gigabit fibre adapter"},
      {{VEK_MAKER_PCI_VENDOR_ID, 0x1002, 0, 0, 0}, "Unknown Device"},
      {{0x1234, GELDA_DEV_GA04_100E, 0, 0, 0}, "Unknown Device"},
  };
  for (Case& c : cases) {
    char text[80];
    // With no zero byte in the buffer beforehand, the string comparison holds just when the entry
    // writes the terminator itself.
    memset(text, 'x', sizeof(text));
    uint32_t size = sizeof(text);
    EXPECT_EQ(Entries().GetDeviceBrandingStringFromVendorInfo(&c.info, text, &size), VEK_SUCCESS);
    EXPECT_STREQ(text, c.text);
    // On return the size is the text length without the terminator, although on the way in it was
    // the capacity of the buffer.
    EXPECT_EQ(size, strlen(c.text));
  }
  // The second half names the device by location, so the identity is read from the emulated board
  // instead of being supplied by the test.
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
  // The counter is wider than a device id on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
  // the loop would not end.
  for (uint32_t device = 0; device <= 0xFFFF; ++device) {
    VendorInformation info = {VEK_MAKER_PCI_VENDOR_ID, static_cast<uint16_t>(device), 0x1234,
                              0x5678, 3};
    if (entries.IsSupportedDeviceFromVendorInfo(&info)) recognised.push_back(info.DeviceId);
  }
  // Without this an entry that recognised nothing would leave the next loop empty and the test
  // would pass without checking a single text.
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
                                 VendorInformation{0x1234, GELDA_DEV_GA04_100E, 0, 0, 0}}) {
    char text[80] = {};
    uint32_t size = sizeof(text);
    ASSERT_EQ(entries.GetDeviceBrandingStringFromVendorInfo(&info, text, &size), VEK_SUCCESS);
    EXPECT_STREQ(text, "Unknown Device");
  }
}

// The full text is 14 characters, so 15 bytes are the least that succeed. With 14 the buffer gets
// 13 characters and the terminator, with 5 it gets "Unkn", with 1 just the terminator, and with 0
// it is not touched.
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
    // Ending the string after one dash makes an untouched buffer read as "-", which tells size 0
    // from size 1, where the entry writes a terminator into the first byte and the text is empty.
    text[1] = '\0';
    uint32_t size = c.size;
    EXPECT_EQ(Entries().GetDeviceBrandingStringFromVendorInfo(&info, text, &size), c.status);
    EXPECT_EQ(std::string(text), c.text);
    // The size comes back as 14 in every case, so a caller whose buffer was too short can allocate
    // that plus one and call again.
    EXPECT_EQ(size, full.size());
  }
}

}  // namespace
}  // namespace geldatest
