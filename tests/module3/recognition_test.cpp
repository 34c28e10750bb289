// Which devices are family Tervo: the device-id table with its shared-code
// types, MacTypes and register tables, the vendor check, branding and the
// ANVM query.

#include <string.h>

#include <map>
#include <set>
#include <string>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

// One expected row: the answers that tervo_set_mac_type and _VekTervoGetMacTypeFromPci must give
// for every id in ids. type is compared with hw.mac.type and macType with the value read from a
// PCI header, two separate numberings: type 2 goes with macType 0x30002, but type 4 with 0x30003.
struct Generation {
  uint32_t type;
  uint64_t macType;
  // Compared by address, not by content, so a table with equal values at another address fails.
  const uint32_t* table;
  std::vector<uint16_t> ids;
};

// The device ids of each generation and the MacType each one is given,
// written apart from the module's device list.
std::vector<Generation> Generations() {
  // Every virtual-function row (types 3, 5, 9, 10 and 11) has the same macType, 0x30064, so only
  // type and table tell their generations apart. A virtual function uses its physical function's
  // table: types 6 and 9 both take table C. An id added to the module's list with a known MacType
  // must be added here too, or the count at the end of the first test no longer matches.
  return {
      {1,
       0x30001,
       Global_TervoRegistersA,
       {TERVO_DEV_TA01_10B6, TERVO_DEV_TA01_10C6, TERVO_DEV_TA01_10C7, TERVO_DEV_TA01_10C8,
        TERVO_DEV_TA01_10DB, TERVO_DEV_TA01_10DD, TERVO_DEV_TA01_10E1, TERVO_DEV_TA01_10EC,
        TERVO_DEV_TA01_10F1, TERVO_DEV_TA01_10F4, TERVO_DEV_TA01_1508, TERVO_DEV_TA01_150B}},
      {2,
       0x30002,
       Global_TervoRegistersA,
       {TERVO_DEV_TA02_10D8, TERVO_DEV_TA02_10F7, TERVO_DEV_TA02_10F8, TERVO_DEV_TA02_10F9,
        TERVO_DEV_TA02_10FA, TERVO_DEV_TA02_10FB, TERVO_DEV_TA02_10FC, TERVO_DEV_TA02_1507,
        TERVO_DEV_TA02_1514, TERVO_DEV_TA02_1517, TERVO_DEV_TA02_151C, TERVO_DEV_TA02_1529,
        TERVO_DEV_TA02_152A, TERVO_DEV_TA02_154A, TERVO_DEV_TA02_154D, TERVO_DEV_TA02_154F,
        TERVO_DEV_TA02_1557, TERVO_DEV_TA02_1558, TERVO_DEV_TA02_155D, TERVO_DEV_TA02_F0C4}},
      {3, 0x30064, Global_TervoRegistersA, {TERVO_DEV_TA02_VF_10ED, TERVO_DEV_TA02_VF_152E}},
      {4,
       0x30003,
       Global_TervoRegistersB,
       {TERVO_DEV_TA04_1512, TERVO_DEV_TA04_1528, TERVO_DEV_TA04_155C, TERVO_DEV_TA04_1560,
        TERVO_DEV_TA04_F0C2}},
      {5, 0x30064, Global_TervoRegistersB, {TERVO_DEV_TA04_VF_1515, TERVO_DEV_TA04_VF_1530}},
      {6,
       0x30004,
       Global_TervoRegistersC,
       {TERVO_DEV_TA05_1562, TERVO_DEV_TA05_1563, TERVO_DEV_TA05_15D1, TERVO_DEV_TA05_F0C6}},
      {7,
       0x30005,
       Global_TervoRegistersD,
       {TERVO_DEV_TA06_15A7, TERVO_DEV_TA06_15AA, TERVO_DEV_TA06_15AB, TERVO_DEV_TA06_15AC,
        TERVO_DEV_TA06_15AD, TERVO_DEV_TA06_15AE, TERVO_DEV_TA06_15B0, TERVO_DEV_TA06_F0C7}},
      {8,
       0x30006,
       Global_TervoRegistersE,
       {TERVO_DEV_TA07_1306, TERVO_DEV_TA07_1307, TERVO_DEV_TA07_15C2, TERVO_DEV_TA07_15C3,
        TERVO_DEV_TA07_15C4, TERVO_DEV_TA07_15C6, TERVO_DEV_TA07_15C7, TERVO_DEV_TA07_15C8,
        TERVO_DEV_TA07_15CA, TERVO_DEV_TA07_15CC, TERVO_DEV_TA07_15CE, TERVO_DEV_TA07_15E4,
        TERVO_DEV_TA07_15E5, TERVO_DEV_TA07_F0C9}},
      {9, 0x30064, Global_TervoRegistersC, {TERVO_DEV_TA05_VF_1564, TERVO_DEV_TA05_VF_1565}},
      {10, 0x30064, Global_TervoRegistersD, {TERVO_DEV_TA06_VF_15A8, TERVO_DEV_TA06_VF_15A9}},
      {11, 0x30064, Global_TervoRegistersE, {TERVO_DEV_TA07_VF_15B4, TERVO_DEV_TA07_VF_15C5}},
  };
}

// Builds a 256-byte PCI configuration header in memory, so the header checks run without a board.
// The vendor id lies at offset 0, the device id at offset 2 and the revision at offset 8; all
// other bytes stay zero. memcpy writes the ids in the host's byte order, which matches PCI's on a
// little-endian machine.
std::vector<uint8_t> Header(uint16_t vendor, uint16_t device) {
  std::vector<uint8_t> header(256, 0);
  memcpy(&header[0], &vendor, 2);
  memcpy(&header[2], &device, 2);
  header[8] = 1;
  return header;
}

// Only the by-location test needs a started board and so this fixture. The name differs from the
// plain Recognition suite because googletest does not let TEST and TEST_F share one suite name.
class RecognitionTest : public TervoTest {};

TEST(Recognition, EachListedIdGivesItsTypeMacTypeAndRegisterTable) {
  size_t ids = 0;
  for (const Generation& g : Generations()) {
    for (uint16_t id : g.ids) {
      SCOPED_TRACE(testing::Message() << std::hex << "device 0x" << id);
      ++ids;
      // Zeroed anew for each id, so a type or table left by the previous id cannot make this one
      // pass.
      TervoHw hw = {};
      hw.vendor_id = VEK_MAKER_PCI_VENDOR_ID;
      hw.device_id = id;
      EXPECT_EQ(tervo_set_mac_type(&hw), TERVO_SUCCESS);
      EXPECT_EQ(hw.mac.type, g.type);
      EXPECT_EQ(hw.mvals, g.table);
      std::vector<uint8_t> header = Header(VEK_MAKER_PCI_VENDOR_ID, id);
      EXPECT_EQ(_VekTervoGetMacTypeFromPci(header.data()), g.macType);
      EXPECT_TRUE(_VekIsProTervoDevice(header.data()));
    }
  }
  // Every id the module's list drives is one of the ids above.
  size_t driven = 0;
  for (size_t i = 0; i < Global_TervoDeviceCount; ++i)
    if (Global_TervoDevices[i].MacType != TERVO_MAC_UNKNOWN) ++driven;
  // Equal counts rule out a driven row that is missing above only while neither side repeats an
  // id. The module's list is checked for repeats in EachRowOfTheDeviceListAgreesWithItsBrand; the
  // ids in Generations() have to be kept distinct by hand.
  EXPECT_EQ(ids, driven);
}

// The id a parent's virtual functions take: ta02's and ta04's have one,
// no other generation's (0: refused).
TEST(Recognition, AParentsVirtualFunctionsTakeTheirGenerationsVfId) {
  // Where a generation has two virtual-function ids, one fixed id is expected: 10ED and not 152E
  // for ta02, 1515 and not 1530 for ta04. A virtual function's own MacType and 0 are refused like
  // a parent without one.
  const std::pair<uint64_t, uint16_t> kCases[] = {{TERVO_MACTYPE_TA01, 0},
                                                  {TERVO_MACTYPE_TA02, TERVO_DEV_TA02_VF_10ED},
                                                  {TERVO_MACTYPE_TA04, TERVO_DEV_TA04_VF_1515},
                                                  {TERVO_MACTYPE_TA05, 0},
                                                  {TERVO_MACTYPE_TA06, 0},
                                                  {TERVO_MACTYPE_TA07, 0},
                                                  {TERVO_MACTYPE_VF, 0},
                                                  {0, 0}};
  for (const auto& [macType, vf] : kCases) {
    EXPECT_EQ(tervo_vf_device_for(macType), vf) << std::hex << macType;
  }
}

// The module's device list against itself: each id once; a row's family
// text is its generation's (a VF's that of its physical function); its
// brand names that family, and a board's media, a fixed link, a bypass
// controller or a virtual function shows in its brand as in its row.
TEST(Recognition, EachRowOfTheDeviceListAgreesWithItsBrand) {
  // The text does not always follow the constant's name: TA06 rows read "ta08" and TA07 rows
  // "ta09". An unknown MacType has an empty family, which shortens the prefix expected below.
  std::map<uint32_t, std::string> family = {
      {TERVO_MAC_UNKNOWN, ""},     {TERVO_MAC_TA01, "ta01"},    {TERVO_MAC_TA02, "ta02"},
      {TERVO_MAC_TA02_VF, "ta02"}, {TERVO_MAC_TA04, "ta04"},    {TERVO_MAC_TA04_VF, "ta04"},
      {TERVO_MAC_TA05, "ta05"},    {TERVO_MAC_TA05_VF, "ta05"}, {TERVO_MAC_TA06, "ta08"},
      {TERVO_MAC_TA06_VF, "ta08"}, {TERVO_MAC_TA07, "ta09"},    {TERVO_MAC_TA07_VF, "ta09"}};
  std::set<uint32_t> vfs = {TERVO_MAC_TA02_VF, TERVO_MAC_TA04_VF, TERVO_MAC_TA05_VF,
                            TERVO_MAC_TA06_VF, TERVO_MAC_TA07_VF};
  // A brand says just "fiber" for all of these media, so the word is checked against the set and
  // not against one value.
  std::set<uint32_t> fiber = {TERVO_MEDIA_FIBER, TERVO_MEDIA_FIBER_FIXED, TERVO_MEDIA_FIBER_QSFP,
                              TERVO_MEDIA_FIBER_LCO, TERVO_MEDIA_FIBER_CX4};
  std::set<uint16_t> seen;
  for (size_t i = 0; i < Global_TervoDeviceCount; ++i) {
    const TervoDevice& row = Global_TervoDevices[i];
    const std::string brand = row.Brand;
    SCOPED_TRACE(testing::Message() << std::hex << "device 0x" << row.DeviceId << " " << brand);
    EXPECT_TRUE(seen.insert(row.DeviceId).second) << "listed twice";
    // Stops the test before family[row.MacType] is read: operator[] would insert an empty text for
    // a type missing from the map, and the row would then be judged as one without a family.
    ASSERT_EQ(family.count(row.MacType), 1u);
    EXPECT_EQ(row.Family, family[row.MacType]);
    // TERVO_MAC_TA02 gives "Tervo ta02 ", an unknown type just "Tervo ". The closing space keeps a
    // longer word that merely starts with the family text from matching.
    std::string prefix =
        family[row.MacType].empty() ? "Tervo " : "Tervo " + family[row.MacType] + " ";
    // rfind with position 0 can match only at the start, so it gives 0 for a brand that begins
    // with the prefix and npos for any other.
    EXPECT_EQ(brand.rfind(prefix, 0), 0u);
    auto says = [&](const char* word) { return brand.find(word) != std::string::npos; };
    // This and the next two checks work both ways: the word without the type or quirk fails, and
    // so does the type or quirk without the word.
    EXPECT_EQ(says("virtual function"), vfs.count(row.MacType) == 1);
    EXPECT_EQ(says("fixed-link"), (row.Quirks & TERVO_QUIRK_FIXED_LINK) != 0);
    EXPECT_EQ(says("bypass"), (row.Quirks & TERVO_QUIRK_BYPASS) != 0);
    // A brand that names no medium must have an unknown one in its row: "Tervo ta02 virtual
    // function" reaches the last branch, while "Tervo ta02 ten-gigabit fiber fixed-link adapter"
    // is checked as fiber.
    if (says("copper"))
      EXPECT_EQ(row.Media, TERVO_MEDIA_COPPER);
    else if (says("backplane"))
      EXPECT_EQ(row.Media, TERVO_MEDIA_BACKPLANE);
    else if (says("fiber"))
      EXPECT_EQ(fiber.count(row.Media), 1u) << "media " << row.Media;
    else
      EXPECT_EQ(row.Media, TERVO_MEDIA_UNKNOWN);
  }
}

// One TervoHw goes through both refusals, and the order matters: mvals must still be null after
// the first call and point to table A after the second, while the type set at the start survives
// both.
TEST(Recognition, AnotherVendorOrAnUnlistedIdIsRefused) {
  // Another vendor: refused before the id is looked at, the table untouched.
  TervoHw hw = {};
  hw.vendor_id = 0x1234;
  hw.device_id = TERVO_DEV_TA02_10FB;
  // 77 is none of the types 1 to 11, so any type written by a refused call would show.
  hw.mac.type = 77;
  EXPECT_EQ(tervo_set_mac_type(&hw), TERVO_ERR_DEVICE_NOT_SUPPORTED);
  EXPECT_EQ(hw.mac.type, 77u);
  EXPECT_EQ(hw.mvals, nullptr);
  std::vector<uint8_t> header = Header(0x1234, TERVO_DEV_TA02_10FB);
  EXPECT_EQ(_VekTervoGetMacTypeFromPci(header.data()), 0u);
  // An unlisted id of the maker: table A, the type unchanged.
  hw.vendor_id = VEK_MAKER_PCI_VENDOR_ID;
  hw.device_id = TERVO_DEV_BRANDED_10D7;
  EXPECT_EQ(tervo_set_mac_type(&hw), TERVO_ERR_DEVICE_NOT_SUPPORTED);
  EXPECT_EQ(hw.mac.type, 77u);
  EXPECT_EQ(hw.mvals, Global_TervoRegistersA);
  header = Header(VEK_MAKER_PCI_VENDOR_ID, TERVO_DEV_BRANDED_10D7);
  EXPECT_FALSE(_VekIsProTervoDevice(header.data()));
  // The same identity is asked twice with only DeviceId changed, so the different answers come
  // from the id alone.
  VendorInformation identity = {VEK_MAKER_PCI_VENDOR_ID, TERVO_DEV_BRANDED_10D7, 0, 0, 1};
  EXPECT_FALSE(_VekIsSupportedDeviceModule3FromVendorInfo(&identity));
  identity.DeviceId = TERVO_DEV_TA07_15C8;
  EXPECT_TRUE(_VekIsSupportedDeviceModule3FromVendorInfo(&identity));
}

// Returns the branding text the module writes when told the buffer holds capacity characters.
// needed carries the capacity in and the text's length out, so it is set afresh on each call.
std::string Brand(uint16_t device, uint32_t capacity, VekStatus* status, uint32_t* needed) {
  VendorInformation identity = {VEK_MAKER_PCI_VENDOR_ID, device, 0x1234, 0x5678, 1};
  // The 'x' fill exposes a missing terminator: strnlen would then run to capacity. With capacity
  // 10, a terminated cut comes back as 9 characters and an unterminated one as 10, which the
  // caller's comparison rejects.
  std::vector<char> buffer(capacity + 1, 'x');
  *needed = capacity;
  *status = _VekGetDeviceBrandingStringModule3FromVendorInfo(&identity, buffer.data(), needed);
  return std::string(buffer.data(), strnlen(buffer.data(), capacity));
}

TEST(Recognition, BrandingFromVendorInformation) {
  VekStatus status = 0;
  uint32_t needed = 0;
  struct Row {
    uint16_t device;
    const char* text;
  } rows[] = {
      {TERVO_DEV_TA02_10FB, "Tervo ta02 ten-gigabit fiber adapter"},
      {TERVO_DEV_BRANDED_10D7, "Tervo ten-gigabit adapter"},  // branded, not supported
      {TERVO_DEV_TA07_15C8, "Tervo ta09 ten-gigabit copper adapter"},
      {TERVO_DEV_TA02_VF_10ED, "Tervo ta02 virtual function"},
      {TERVO_DEV_TA02_F0C4, "Tervo ta02 ten-gigabit fiber fixed-link adapter"},
      {0x0001, "Unknown Device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Brand(row.device, 128, &status, &needed), row.text);
    EXPECT_EQ(status, VEK_SUCCESS);
    // The length leaves out the terminator, so a caller sizing a buffer from it must add one. The
    // fallback text reports its own length in the same way, 14 for "Unknown Device".
    EXPECT_EQ(needed, strlen(row.text));
  }
  // Too short, and exactly the text's length without room for its
  // terminator: the cut text, NUL-terminated, 0xC86A0002 and the text's
  // length.
  const std::string whole = "Tervo ta02 ten-gigabit fiber adapter";
  // The text has 36 characters. Capacity 10 leaves "Tervo ta0", and capacity 36 leaves the first
  // 35 characters; both report 36.
  for (uint32_t capacity : {10u, static_cast<uint32_t>(whole.size())}) {
    SCOPED_TRACE(capacity);
    std::string cut = Brand(TERVO_DEV_TA02_10FB, capacity, &status, &needed);
    EXPECT_EQ(cut, whole.substr(0, capacity - 1));
    EXPECT_EQ(status, VEK_NOT_ENOUGH_SPACE);
    EXPECT_EQ(needed, whole.size());
  }
}

// No device the module recognises brands as "Unknown Device", whatever its
// subsystem; the fallback still answers for another vendor and an id of
// none of the family's.
TEST(Recognition, EveryRecognisedDeviceHasABrand) {
  VekStatus status = 0;
  uint32_t needed = 0;
  for (size_t i = 0; i < Global_TervoDeviceCount; ++i) {
    const TervoDevice& row = Global_TervoDevices[i];
    // Rows of unknown MacType may have a brand without being supported, and the ASSERT below would
    // end the test on them.
    if (row.MacType == TERVO_MAC_UNKNOWN) continue;
    SCOPED_TRACE(testing::Message() << std::hex << row.DeviceId);
    VendorInformation identity = {VEK_MAKER_PCI_VENDOR_ID, row.DeviceId, 0x1234, 0x5678, 1};
    ASSERT_TRUE(_VekIsSupportedDeviceModule3FromVendorInfo(&identity));
    std::string text = Brand(row.DeviceId, 128, &status, &needed);
    EXPECT_EQ(status, VEK_SUCCESS);
    EXPECT_NE(text, "Unknown Device");
    EXPECT_EQ(text.rfind("Tervo ", 0), 0u) << text;
  }
  EXPECT_EQ(Brand(0x0001, 128, &status, &needed), "Unknown Device");
  // The device id is one the family lists, so the fallback here can only come from the vendor.
  VendorInformation other = {0x1234, TERVO_DEV_TA02_10FB, 0, 0, 1};
  char text[64] = {};
  uint32_t size = sizeof(text);
  EXPECT_EQ(_VekGetDeviceBrandingStringModule3FromVendorInfo(&other, text, &size), VEK_SUCCESS);
  EXPECT_STREQ(text, "Unknown Device");
}

// Asks the by-location entries about a running board. A row's status also settles two other
// answers: the device is supported, and its MacType is non-zero, exactly when branding succeeds.
// The first row shows the difference from branding by vendor information, which names 10D7 while
// the location entry refuses it.
TEST_F(RecognitionTest, BrandingAndAnvmByLocation) {
  struct Row {
    uint16_t device;
    VekStatus status;
    bool anvm;
  } rows[] = {
      {TERVO_DEV_BRANDED_10D7, VEK_DEVICE_NOT_SUPPORTED_BY_MODULE, false},
      {TERVO_DEV_TA02_10FB, VEK_SUCCESS, false},
      {TERVO_DEV_TA07_1306, VEK_SUCCESS, true},
      {TERVO_DEV_TA07_1307, VEK_SUCCESS, true},
      {TERVO_DEV_TA07_15C8, VEK_SUCCESS, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.device);
    // Each row restarts the same board description with only the device id replaced, so differing
    // answers come from that id.
    Start("tervo-ta02-fixed", [&](emu::TervoBoard& s) { s.deviceId = row.device; });
    char text[96] = {};
    uint32_t size = sizeof(text);
    DeviceLocation at = location;
    EXPECT_EQ(_VekGetDeviceBrandingStringModule3(&at, text, &size), row.status);
    // 1306 and 1307 have ANVM while 15C8 of the same generation has not, so the answer depends on
    // the device id and not on the generation.
    EXPECT_EQ(_VekIsAnvmSupportedByAdapterFamilyModule3(&at), row.anvm);
    EXPECT_EQ(_VekIsSupportedDeviceModule3(&at), row.status == VEK_SUCCESS);
    // Starts non-zero so that the refused device passes only if the call really writes 0. The call
    // succeeds for that device too, so a caller has to test macType and not just the status.
    uint64_t macType = 99;
    EXPECT_EQ(_VekGetMacTypeFromPciModule3(&at, &macType), VEK_SUCCESS);
    EXPECT_EQ(macType != 0, row.status == VEK_SUCCESS);
  }
}

// These entries answer without a board or an open adapter. The zeroed location counts as not
// virtual and gets an invalid-slot status, and a null location is reported as unsupported.
TEST(Recognition, TheModuleAnswersItsEntries) {
  EXPECT_TRUE(_VekIsActiveModule3());
  EXPECT_EQ(_VekGetValidityCodeModule3(), VEK_MODULE3_VALIDITY_CODE);
  EXPECT_EQ(_VekModuleScanForVirtualDevicesModule3(0, 0), VEK_SUCCESS);
  VEK_DEVICE device = {};
  DeviceLocation nowhere = {};
  EXPECT_EQ(_VekModuleGetDeviceInformationModule3(nowhere, &device), VEK_INVALID_PCI_SLOT)
      << "a location that is not virtual";
  EXPECT_FALSE(_VekIsSupportedDeviceModule3(nullptr));
}

}  // namespace
}  // namespace vektest
