// Branding and the other name strings: the row matcher, the one delivery
// rule, the generic table, device, header and adapter branding with the
// partner adapter's name, the PHY-layer names and the flash-chip names.

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/adapter/adapter_fixture.h"
#include "tests/adapter/bare_adapter.h"
#include "tests/adapter/debug_capture.h"
#include "tests/vek/emulated_layer.h"
#include "vek/src/adapter/product_names.h"

namespace vektest {
namespace {

const uint16_t kAny = VEK_ANY_SUBSYSTEM_ID;
const uint8_t kAnyRevision = VEK_ANY_REVISION;

// A buffer that shows which bytes were written: 0xCC where nothing was.
struct Buffer {
  // Larger than the 64 bytes most tests offer, so a tail remains in which a write beyond the
  // capacity shows up.
  char bytes[96];
  Buffer() { memset(bytes, 0xCC, sizeof(bytes)); }
  // Up to the terminator, or to the first byte never written.
  std::string Text() const {
    // A buffer nobody wrote to reads as an empty text, so an empty result alone does not prove
    // that a terminator was stored; Untouched tells the two apart. The cast matters where char is
    // signed, as the fill byte would then be negative and never equal 0xCC.
    size_t n = 0;
    while (n < sizeof(bytes) && bytes[n] != 0 && (uint8_t)bytes[n] != 0xCC) ++n;
    return std::string(bytes, n);
  }
  // Called with 0 it means that nothing was written at all, and with the capacity that nothing was
  // written beyond it. A start at or past the end of the buffer is trivially true.
  bool Untouched(size_t from) const {
    for (size_t i = from; i < sizeof(bytes); ++i) {
      if ((uint8_t)bytes[i] != 0xCC) return false;
    }
    return true;
  }
};

// What a text function delivered.
struct Delivered {
  VekStatus status;
  std::string text;
  // What the in-out length holds after the call: the full length of the text without its
  // terminator, even when the text was cut, or the caller's own value when nothing was delivered.
  uint32_t length;
};

class BrandingTest : public EmulatedLayer {
 protected:
  // A function of the maker's on bus 2.
  DeviceLocation AddDevice(uint8_t device, uint16_t deviceId, uint16_t subsystemVendor = 0x1111,
                           uint16_t subsystem = 0x2222, uint8_t revision = 3) {
    // Puts a function into the emulated PCI configuration space and returns the location that
    // leads to it. The default subsystem ids and revision 3 are relied on by the "exact" row in
    // the configuration space test, so they must change together. Class code 0x020000 is an
    // Ethernet controller.
    emu::PciFunctionIdentity desc;
    desc.address = Address(2, device, 0);
    desc.vendor = VEK_MAKER_PCI_VENDOR_ID;
    desc.device = deviceId;
    desc.revision = revision;
    desc.subsystemVendor = subsystemVendor;
    desc.subsystem = subsystem;
    desc.classCode = 0x020000;
    Pci().AddFunction(desc);
    return Location(2, device, 0);
  }
};

VendorInformation Identity(uint16_t vendor, uint16_t device, uint16_t subsystemVendor = 0,
                           uint16_t subsystem = 0, uint8_t revision = 0) {
  // The order of the fields is vendor, device, subsystem vendor, subsystem, revision; the
  // structure is filled by position.
  return {vendor, device, subsystemVendor, subsystem, revision};
}

TEST_F(BrandingTest, TheDeliveryRuleCutsAndTerminatesAndReportsTheLength) {
  // A text of 14 characters needs a capacity of 15. With 5 there is room for four characters and
  // the terminator, "Unkn"; with 14 the last character gives way to the terminator. Capacity 0
  // fails like the others but leaves no trace line.
  const struct {
    uint32_t capacity;
    VekStatus status;
    std::string text;
    bool copyTraced;
  } cases[] = {
      {0, VEK_NOT_ENOUGH_SPACE, "", false},
      {1, VEK_NOT_ENOUGH_SPACE, "", true},
      {5, VEK_NOT_ENOUGH_SPACE, "Unkn", true},
      // Exactly as long as the text: no room for the terminator.
      {14, VEK_NOT_ENOUGH_SPACE, "Unknown Devic", true},
      {15, VEK_SUCCESS, "Unknown Device", false},
      {64, VEK_SUCCESS, "Unknown Device", false},
  };
  // No table has a row for this vendor, so the lookup ends at the fallback text.
  VendorInformation nobody = Identity(0x1234, 0x5678);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    Buffer buffer;
    // Capacity on the way in, length of the text on the way out, so it has to be set anew for each
    // call.
    uint32_t capacityLength = c.capacity;
    DebugCapture log(VEK_DEBUG_ERROR);
    EXPECT_EQ(VekGetDeviceBrandingStringFromVendorInfo(&nobody, buffer.bytes, &capacityLength),
              c.status);
    // The full length is reported whatever the capacity was, so a caller can come back with a
    // buffer of this length plus one.
    EXPECT_EQ(capacityLength, 14u);
    if (c.capacity == 0) {
      // With no capacity there is not even room for a terminator, and the first byte has to stay
      // as it was.
      EXPECT_TRUE(buffer.Untouched(0));
    } else {
      EXPECT_EQ(buffer.Text(), c.text);
      // The buffer is emptied over its whole capacity, and nothing beyond.
      for (uint32_t i = (uint32_t)c.text.size(); i < c.capacity; ++i) EXPECT_EQ(buffer.bytes[i], 0);
      EXPECT_TRUE(buffer.Untouched(c.capacity));
    }
    std::vector<DebugLine> lines = log.Take();
    EXPECT_EQ(lines.size(), c.copyTraced ? 1u : 0u);
    if (c.copyTraced && !lines.empty()) {
      // The trace gives the text length against the capacity. The comparison is "greater or equal"
      // because a text exactly as long as the buffer does not fit either.
      EXPECT_NE(lines[0].text.find("'Unknown Device' (14>="), std::string::npos) << lines[0];
    }
  }
  Buffer buffer;
  uint32_t capacityLength = 10;
  EXPECT_EQ(VekGetDeviceBrandingStringFromVendorInfo(nullptr, buffer.bytes, &capacityLength), 1u);
  EXPECT_EQ(VekGetDeviceBrandingStringFromVendorInfo(&nobody, nullptr, &capacityLength), 1u);
  EXPECT_EQ(VekGetDeviceBrandingStringFromVendorInfo(&nobody, buffer.bytes, nullptr), 1u);
  // A call refused for a null argument changes neither the length nor the buffer, unlike one that
  // fails for lack of space.
  EXPECT_EQ(capacityLength, 10u);
  EXPECT_TRUE(buffer.Untouched(0));
}

TEST_F(BrandingTest, TheFirstMatchingRowWinsAndWildcardsMatchAnything) {
  // The order of the rows matters: the first row is a special case of the second and must stand
  // before it, or it would never be reached. The last row is the fallback.
  const AdapterLookupEntry table[] = {
      {0x7A1E, 0x2000, 0x1111, 0x2222, 0x05, 0xFF, "specific", "family"},
      {0x7A1E, 0x2000, kAny, kAny, kAnyRevision, 0xFF, "any subsystem or revision", nullptr},
      {0x7A1E, 0x3000, kAny, kAny, kAnyRevision, 0xFF, nullptr, nullptr},
      {0x7A1E, 0x2001, 0x1111, kAny, 0x07, 0xFF, "one subsystem vendor and revision", ""},
      {0xFFFF, 0xFFFF, kAny, kAny, kAnyRevision, 0xFF, "Unknown Device", ""},
  };
  // The second key differs from the first in its revision only, 0x06 for 0x05, and so falls
  // through to the wildcard row. The keys for device 0x2001 change one field at a time to show
  // that a wildcard in one column does not loosen the others.
  const struct {
    VendorInformation key;
    const char* text;
  } cases[] = {
      {Identity(0x7A1E, 0x2000, 0x1111, 0x2222, 0x05), "specific"},
      {Identity(0x7A1E, 0x2000, 0x1111, 0x2222, 0x06), "any subsystem or revision"},
      {Identity(0x7A1E, 0x2000, 0x9999, 0x8888, 0x00), "any subsystem or revision"},
      // A match without a text ends the search at the fallback.
      {Identity(0x7A1E, 0x3000, 0x1111, 0x2222, 0x05), "Unknown Device"},
      {Identity(0x7A1E, 0x2001, 0x1111, 0x4444, 0x07), "one subsystem vendor and revision"},
      {Identity(0x7A1E, 0x2001, 0x1112, 0x4444, 0x07), "Unknown Device"},
      {Identity(0x7A1E, 0x2001, 0x1111, 0x4444, 0x08), "Unknown Device"},
      {Identity(0x7A1F, 0x2000, 0x1111, 0x2222, 0x05), "Unknown Device"},
      // The fallback's own ids are no key of their own.
      {Identity(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFF), "Unknown Device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VendorInformation key = c.key;
    // A value no text here has as its length, so a length that was never stored is noticed.
    uint32_t length = 0xDEAD;
    EXPECT_STREQ(_VekLookupBrandingString(&key, &length, table, 5), c.text);
    EXPECT_EQ(length, strlen(c.text));
  }
  VendorInformation key = cases[0].key;
  EXPECT_STREQ(_VekLookupBrandingString(&key, nullptr, table, 5), "specific");
  // Without a key nothing can match, which leads to the last row as well.
  EXPECT_STREQ(_VekLookupBrandingString(nullptr, nullptr, table, 5), "Unknown Device");
  // Only the rows counted are searched.
  EXPECT_STREQ(_VekLookupBrandingString(&key, nullptr, table, 1), "specific");
  key = cases[1].key;
  // This key has revision 0x06 and does not match row 0, but with a count of 1 that row is also
  // the last one and is returned as the fallback. The matcher returns the last counted row
  // whatever it holds, so a table must end with its fallback row and the count must include it.
  EXPECT_STREQ(_VekLookupBrandingString(&key, nullptr, table, 1), "specific");
  // With no rows or no table there is no last row to fall back on, and the result is a null
  // pointer that a caller has to expect.
  EXPECT_EQ(_VekLookupBrandingString(&key, nullptr, table, 0), nullptr);
  EXPECT_EQ(_VekLookupBrandingString(&key, nullptr, nullptr, 5), nullptr);
}

TEST_F(BrandingTest, TheGenericTableNamesFiveDevicesOfTheMaker) {
  const struct {
    uint16_t device;
    const char* name;
  } rows[] = {{0x1085, VEK_GENERIC_NAME_1085},
              {0x108D, VEK_GENERIC_NAME_108D},
              {0x108E, VEK_GENERIC_NAME_108E},
              {0x1A38, VEK_GENERIC_NAME_1A38},
              {0x108F, VEK_GENERIC_NAME_108F}};
  std::vector<std::string> names;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    names.push_back(row.name);
    // The subsystem id moves with the revision: 0, 0x17D (3 * 0x7F) and 0x2FD (3 * 0xFF). The name
    // must stay the same, as the rows go by vendor and device id only.
    for (uint8_t revision : {0, 0x7F, 0xFF}) {
      VendorInformation identity =
          Identity(VEK_MAKER_PCI_VENDOR_ID, row.device, 0x4321, revision * 3u, revision);
      Buffer buffer;
      uint32_t capacityLength = sizeof(buffer.bytes);
      EXPECT_EQ(VekGetDeviceBrandingStringFromVendorInfo(&identity, buffer.bytes, &capacityLength),
                VEK_SUCCESS);
      EXPECT_EQ(buffer.Text(), row.name);
      EXPECT_EQ(capacityLength, strlen(row.name));
    }
    // The same device id under another vendor must not be taken for one of the maker's devices.
    VendorInformation elsewhere = Identity(0x1234, row.device);
    Buffer buffer;
    uint32_t capacityLength = sizeof(buffer.bytes);
    EXPECT_EQ(VekGetDeviceBrandingStringFromVendorInfo(&elsewhere, buffer.bytes, &capacityLength),
              VEK_SUCCESS);
    EXPECT_EQ(buffer.Text(), "Unknown Device");
  }
  // The lookup returns the last counted row when nothing matches, so a row added after this one
  // would become the name of every unlisted device.
  EXPECT_STREQ(Global_GenericAdapterLookupTable[VEK_GENERIC_LOOKUP_ROWS - 1].BrandingString,
               "Unknown Device");
  // Each name may occur only once among the rows, which catches a row copied without changing its
  // text.
  for (const std::string& name : names) EXPECT_EQ(std::count(names.begin(), names.end(), name), 1);
}

TEST_F(BrandingTest, ADeviceIsBrandedFromItsConfigurationSpace) {
  // Device id 0x108E has a row in the generic table, 0x4000 has none. The second device is used
  // again below with a table that does name it.
  DeviceLocation generic = AddDevice(9, 0x108E);
  DeviceLocation unknown = AddDevice(10, 0x4000);
  Buffer buffer;
  uint32_t capacityLength = sizeof(buffer.bytes);
  EXPECT_EQ(VekGetDeviceBrandingString(&generic, buffer.bytes, &capacityLength), VEK_SUCCESS);
  EXPECT_EQ(buffer.Text(), VEK_GENERIC_NAME_108E);
  // The call before left the length of its text here. Without the reset it would serve as the
  // capacity, one byte too small for that same text.
  capacityLength = sizeof(buffer.bytes);
  EXPECT_EQ(VekGetDeviceBrandingString(&unknown, buffer.bytes, &capacityLength), VEK_SUCCESS);
  EXPECT_EQ(buffer.Text(), "Unknown Device");
  // A location with no function behind it has no identity.
  DeviceLocation empty = Location(2, 30, 0);
  capacityLength = sizeof(buffer.bytes);
  EXPECT_EQ(VekGetDeviceBrandingString(&empty, buffer.bytes, &capacityLength), VEK_SUCCESS);
  EXPECT_EQ(buffer.Text(), "Unknown Device");

  // A table of the caller's: the identity's subsystem ids and revision come
  // from offsets 0x2C, 0x2E and 0x08.
  const AdapterLookupEntry table[] = {
      {VEK_MAKER_PCI_VENDOR_ID, 0x4000, 0x1111, 0x2222, 0x03, 0xFF, "exact", nullptr},
      {0xFFFF, 0xFFFF, kAny, kAny, kAnyRevision, 0xFF, "Unknown Device", ""},
  };
  // Room for three characters and the terminator: "exa", with the full length 5 reported.
  capacityLength = 4;
  EXPECT_EQ(
      _VekGetDeviceBrandingStringFromModuleTable(&unknown, buffer.bytes, &capacityLength, table, 2),
      VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(buffer.Text(), "exa");
  EXPECT_EQ(capacityLength, 5u);
  // A location the library made is read as a device record; its subsystem
  // ids come in the other order there.
  DeviceLocation tagged = unknown;
  // The tag makes the function read the same location as a device record. The name must come out
  // the same, which it would not if the two subsystem ids were exchanged.
  tagged.Tag = VEK_DEVICE_TAG;
  capacityLength = sizeof(buffer.bytes);
  EXPECT_EQ(
      _VekGetDeviceBrandingStringFromModuleTable(&tagged, buffer.bytes, &capacityLength, table, 2),
      VEK_SUCCESS);
  EXPECT_EQ(buffer.Text(), "exact");
  const std::function<VekStatus(DeviceLocation*, char*, uint32_t*, const AdapterLookupEntry*,
                                uint32_t)>
      fromTable = _VekGetDeviceBrandingStringFromModuleTable;
  capacityLength = 10;
  EXPECT_EQ(fromTable(nullptr, buffer.bytes, &capacityLength, table, 2), 1u);
  EXPECT_EQ(fromTable(&unknown, nullptr, &capacityLength, table, 2), 1u);
  EXPECT_EQ(fromTable(&unknown, buffer.bytes, nullptr, table, 2), 1u);
  EXPECT_EQ(fromTable(&unknown, buffer.bytes, &capacityLength, nullptr, 2), 1u);
  // A table of no rows is refused here, before the lookup, which would have no fallback row to
  // return.
  EXPECT_EQ(fromTable(&unknown, buffer.bytes, &capacityLength, table, 0), 1u);
  EXPECT_EQ(VekGetDeviceBrandingString(nullptr, buffer.bytes, &capacityLength), 1u);
  EXPECT_EQ(VekGetDeviceBrandingString(&generic, nullptr, &capacityLength), 1u);
  EXPECT_EQ(VekGetDeviceBrandingString(&generic, buffer.bytes, nullptr), 1u);
}

TEST_F(BrandingTest, AHeaderIsBrandedThroughTheFunctionThatAnswersToIt) {
  // The ids differ from the defaults of AddDevice, so the header describes this one function and
  // no other.
  DeviceLocation location = AddDevice(11, 0x1A38, 0x1357, 0x2468, 9);
  PCI_DEVICE header = {};
  ASSERT_EQ(VekGetPciDeviceInformation(location, header.ConfigDword, VEK_PCI_HEADER_DWORDS),
            VEK_SUCCESS);
  Buffer buffer;
  uint32_t capacityLength = sizeof(buffer.bytes);
  // The header holds the ids but not the location. The function behind it has to be found first
  // and is then branded like any other device.
  EXPECT_EQ(VekGetPciDeviceBrandingString(&header, buffer.bytes, &capacityLength), VEK_SUCCESS);
  EXPECT_EQ(buffer.Text(), VEK_GENERIC_NAME_1A38);

  // A header no function answers to brands nothing (it names no location).
  header.ConfigDword[11] ^= 0x10000;
  Buffer untouched;
  capacityLength = sizeof(untouched.bytes);
  // Unlike an empty location, which is branded "Unknown Device", this fails and writes nothing.
  EXPECT_EQ(VekGetPciDeviceBrandingString(&header, untouched.bytes, &capacityLength),
            VEK_NOT_A_VALID_PCI_SLOT);
  EXPECT_TRUE(untouched.Untouched(0));
  EXPECT_EQ(VekGetPciDeviceBrandingString(nullptr, buffer.bytes, &capacityLength), 1u);
  EXPECT_EQ(VekGetPciDeviceBrandingString(&header, nullptr, &capacityLength), 1u);
  EXPECT_EQ(VekGetPciDeviceBrandingString(&header, buffer.bytes, nullptr), 1u);
}

// The partner adapter's EEPROM word 3, as its module reads it.
uint16_t gWord3 = 0;
// An operation slot is a plain function pointer, so the test scripts the fake through these
// variables. Every test case has to set them, as they keep their values from one case to the next.
VekStatus gEepromStatus = VEK_SUCCESS;
std::vector<uint32_t> gWordsRead;
VekStatus FakeReadEeprom16(VekAdapterHandle, uint32_t word, uint16_t* value) {
  // The word number is noted even when the read is set to fail, so that the test can check which
  // words were asked for.
  gWordsRead.push_back(word);
  // On a failure the output stays as it was, and the caller must go by the status.
  if (gEepromStatus == VEK_SUCCESS) *value = gWord3;
  return gEepromStatus;
}

TEST_F(BrandingTest, ThePartnerAdapterIsNamedByItsNvm) {
  // The device behind the record is one of the generic table's.
  DeviceLocation location = AddDevice(12, 0x108D);
  // The device's name is 36 characters long and the partner's 45; the capacities in the table are
  // chosen around these two lengths.
  const std::string device = VEK_GENERIC_NAME_108D;
  const std::string partner = VEK_PARTNER_ADAPTER_NAME;
  // The partner's name needs matching ids, an adapter opened for NVM, and an EEPROM word 3 that
  // can be read and has bit 11 clear. 0xF7FF has every bit but bit 11 set, 0x0800 only that one.
  // The device's name is looked up first: with 40 bytes it fits and is then replaced by the cut
  // partner name, while with 20 bytes the lookup itself fails and the partner is not considered.
  const struct {
    const char* name;
    uint16_t subsystem;
    uint32_t initFlags;
    uint16_t word3;
    VekStatus eeprom;
    uint32_t capacity;
    Delivered result;
    bool tooSmallTraced;
  } cases[] = {
      {"partner",
       VEK_PARTNER_ADAPTER_SUBSYSTEM_ID,
       VEK_ADAPTER_INIT_NVM,
       0xF7FF,
       VEK_SUCCESS,
       64,
       {VEK_SUCCESS, partner, 45},
       false},
      {"bit 11 set",
       VEK_PARTNER_ADAPTER_SUBSYSTEM_ID,
       VEK_ADAPTER_INIT_NVM,
       0x0800,
       VEK_SUCCESS,
       64,
       {VEK_SUCCESS, device, 36},
       false},
      {"not opened for NVM",
       VEK_PARTNER_ADAPTER_SUBSYSTEM_ID,
       VEK_ADAPTER_INIT_FLASH,
       0,
       VEK_SUCCESS,
       64,
       {VEK_SUCCESS, device, 36},
       false},
      {"word unreadable",
       VEK_PARTNER_ADAPTER_SUBSYSTEM_ID,
       VEK_ADAPTER_INIT_NVM,
       0,
       VEK_EEPROM_READ_FAILED,
       64,
       {VEK_SUCCESS, device, 36},
       false},
      {"another subsystem",
       0x0D46,
       VEK_ADAPTER_INIT_NVM,
       0,
       VEK_SUCCESS,
       64,
       {VEK_SUCCESS, device, 36},
       false},
      {"exactly large enough",
       VEK_PARTNER_ADAPTER_SUBSYSTEM_ID,
       VEK_ADAPTER_INIT_NVM,
       0,
       VEK_SUCCESS,
       46,
       {VEK_SUCCESS, partner, 45},
       false},
      // The partner's name goes out by the delivery rule: cut, and told so.
      {"one short",
       VEK_PARTNER_ADAPTER_SUBSYSTEM_ID,
       VEK_ADAPTER_INIT_NVM,
       0,
       VEK_SUCCESS,
       45,
       {VEK_NOT_ENOUGH_SPACE, partner.substr(0, 44), 45},
       true},
      {"room for the device's name only",
       VEK_PARTNER_ADAPTER_SUBSYSTEM_ID,
       VEK_ADAPTER_INIT_NVM,
       0,
       VEK_SUCCESS,
       40,
       {VEK_NOT_ENOUGH_SPACE, partner.substr(0, 39), 45},
       true},
      // A lookup that did not succeed is returned as it is.
      {"room for neither",
       VEK_PARTNER_ADAPTER_SUBSYSTEM_ID,
       VEK_ADAPTER_INIT_NVM,
       0,
       VEK_SUCCESS,
       20,
       {VEK_NOT_ENOUGH_SPACE, device.substr(0, 19), 36},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BareAdapter adapter;
    // The location decides the device's name, while the ids stored in the record decide whether it
    // is the partner adapter. The two are set independently here.
    adapter->Location = location;
    adapter->VendorId = VEK_PARTNER_ADAPTER_VENDOR_ID;
    adapter->DeviceId = VEK_PARTNER_ADAPTER_DEVICE_ID;
    adapter->SubsystemVendorId = VEK_PARTNER_ADAPTER_SUBSYSTEM_VENDOR_ID;
    adapter->SubsystemId = c.subsystem;
    adapter->InitFlags = c.initFlags;
    // Only this slot is filled, as reading the EEPROM is the one operation the partner check needs
    // from the module.
    adapter.slots().ReadEeprom16 = FakeReadEeprom16;
    gWord3 = c.word3;
    gEepromStatus = c.eeprom;
    gWordsRead.clear();
    Buffer buffer;
    uint32_t capacityLength = c.capacity;
    DebugCapture log(VEK_DEBUG_ERROR);
    EXPECT_EQ(VekGetAdapterBrandingString(adapter.handle(), buffer.bytes, &capacityLength),
              c.result.status);
    EXPECT_EQ(buffer.Text(), c.result.text);
    // In the cut cases this is the length of the name that was being delivered, 45 or 36, which
    // tells which of the two steps ran out of room.
    EXPECT_EQ(capacityLength, c.result.length);
    EXPECT_TRUE(buffer.Untouched(c.capacity));
    // Passes as well when nothing was read, as may be in the cases that rule the partner out
    // beforehand.
    for (uint32_t word : gWordsRead) EXPECT_EQ(word, 3u);
    bool traced = false;
    for (const DebugLine& line : log.Take()) {
      // Only a line that starts with this text counts. The lookup of the device's name may trace
      // its own shortage, with a length of 36, and that must not be taken for the partner's.
      if (line.text.rfind("VekGetAdapterBrandingString: Buffer is too small (45>=", 0) == 0) {
        traced = true;
        EXPECT_EQ(line.text, "VekGetAdapterBrandingString: Buffer is too small (45>=" +
                                 std::to_string(c.capacity) + ")\n");
      }
    }
    EXPECT_EQ(traced, c.tooSmallTraced);
  }

  // This object owns the memory of the released and the stray record, so it has to outlive the
  // loop that uses their handles.
  BadHandles bad;
  for (auto& [kind, handle] : bad.All()) {
    SCOPED_TRACE(kind);
    Buffer buffer;
    uint32_t capacityLength = sizeof(buffer.bytes);
    // NULL is reported as a bad parameter, the other two as bad handles. VekGetFlashChipIdString
    // makes no such difference.
    EXPECT_EQ(VekGetAdapterBrandingString(handle, buffer.bytes, &capacityLength),
              handle == nullptr ? VEK_INVALID_PARAMETER : VEK_INVALID_ADAPTER_HANDLE);
    EXPECT_TRUE(buffer.Untouched(0));
  }
}

uint32_t gPhyLayerType = 0;
VekStatus FakePhyLayerType(VekAdapterHandle, uint32_t* type) {
  *type = gPhyLayerType;
  return VEK_SUCCESS;
}

TEST_F(BrandingTest, PhyLayerTypesHaveTheirNames) {
  // The types look like bit masks, but names are given to whole values and are not put together
  // from bits. 0x880 is 0x800 with 0x80 and has a name of its own, while 0x5, which is 0x4 with
  // 0x1, has none and gives "None". Zero is "Unknown", which is a different answer from "None".
  const struct {
    uint32_t type;
    const char* text;
  } names[] = {
      {0x0, "Unknown"},
      {0x1, "10GBase-T"},
      {0x2, "1000Base-T"},
      {0x3, "10GBase-T / 1000Base-T"},
      {0x4, "100Base-TX"},
      {0x7, "10GBase-T / 1000Base-T / 100Base-TX"},
      {0x8, "SFP Plus CU"},
      {0x10, "10GBase-LR"},
      {0x20, "10GBase-LRM"},
      {0x40, "10GBase-SR"},
      {0x80, "10GBase-KX4"},
      {0x100, "10GBase-CX4"},
      {0x200, "1000Base-KX"},
      {0x280, "10GBase-KX4 / 1000Base-KX"},
      {0x400, "1000Base-BX"},
      {0x800, "10GBase-KR"},
      {0x880, "10GBase-KR / 10GBase-KX4"},
      {0xA80, "10GBase-KR / 10GBase-KX4 / 1000Base-KX"},
      {0x2000, "SFP Plus Active DA"},
      {0x4000, "40GBase-KR4"},
      {0x8000, "40GBase-CR4"},
      {0x10000, "10GBase-CR1"},
      {0x20000, "40GBase-SR4"},
      {0x40000, "40GBase-LR4"},
      {0x80000, "20GBase-KR2"},
      {0x100000, "1GBase-SGMII"},
      {0x200000, "10GBase-XFI"},
      {0x400000, "10GBase-SFI"},
      {0x800000, "40GBase-XLAUI"},
      {0x1000000, "40GBase-XLPPI"},
      {0x20000000, "10Base-T"},
      {0x40000000, "2.5GBASE-KX"},
      {0x10000000, "None"},
      {0x5, "None"},
      {0xFFFFFFFF, "None"},
  };
  BareAdapter adapter;
  adapter.slots().GetSupportedPhysicalLayerType = FakePhyLayerType;
  for (const auto& n : names) {
    SCOPED_TRACE(n.text);
    // The fake slot reads this variable at each call, so one adapter record serves for all rows.
    gPhyLayerType = n.type;
    Buffer buffer;
    uint32_t capacityLength = sizeof(buffer.bytes);
    EXPECT_EQ(VekGetPhyLayerTypeString(adapter.handle(), buffer.bytes, &capacityLength),
              VEK_SUCCESS);
    EXPECT_EQ(buffer.Text(), n.text);
    EXPECT_EQ(capacityLength, strlen(n.text));
  }

  // A length query without a buffer, and a buffer that is too small.
  gPhyLayerType = 0x880;
  uint32_t capacityLength = 3;
  // The call returns 1 for the missing buffer but still stores the length, 24 here. The device
  // branding functions leave the length alone in that case.
  EXPECT_EQ(VekGetPhyLayerTypeString(adapter.handle(), nullptr, &capacityLength), 1u);
  EXPECT_EQ(capacityLength, strlen("10GBase-KR / 10GBase-KX4"));
  Buffer buffer;
  // Five characters and the terminator fit.
  capacityLength = 6;
  EXPECT_EQ(VekGetPhyLayerTypeString(adapter.handle(), buffer.bytes, &capacityLength),
            VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(buffer.Text(), "10GBa");
  EXPECT_EQ(VekGetPhyLayerTypeString(adapter.handle(), buffer.bytes, nullptr), 1u);

  // A type that cannot be asked is the unknown one.
  BareAdapter silent;
  BadHandles bad;
  std::vector<std::pair<std::string, VekAdapterHandle>> unanswered = bad.All();
  unanswered.push_back({"no operation", silent.handle()});
  for (auto& [kind, handle] : unanswered) {
    SCOPED_TRACE(kind);
    Buffer text;
    capacityLength = sizeof(text.bytes);
    // Here even a NULL or released handle gives a success and the text "Unknown", unlike in the
    // other name functions, so the status says nothing about the handle.
    EXPECT_EQ(VekGetPhyLayerTypeString(handle, text.bytes, &capacityLength), VEK_SUCCESS);
    EXPECT_EQ(text.Text(), "Unknown");
  }
}

// The module's flash operations as a test scripts them.
VekStatus gChipIdStatus = VEK_SUCCESS;
// The fake stores the id whatever its status is, because the library prints the id of a chip the
// module does not know.
uint16_t gChipId = 0;
VekStatus FakeGetFlashChipId(VekAdapterHandle, uint16_t* id) {
  *id = gChipId;
  return gChipIdStatus;
}
// Starts as "not implemented", which sends the library on to its own lookup; the test sets it for
// each case.
VekStatus gChipStringStatus = VEK_NOT_IMPLEMENTED;
VekStatus FakeGetFlashChipIdString(VekAdapterHandle, char* buffer, uint32_t* capacityLength) {
  // Only a success touches the outputs. After a failure the caller's length must therefore still
  // be the 64 it passed in.
  if (gChipStringStatus == VEK_SUCCESS) *capacityLength = 1;
  if (gChipStringStatus == VEK_SUCCESS && buffer != nullptr) strcpy(buffer, "m");
  return gChipStringStatus;
}

TEST_F(BrandingTest, FlashChipsAreNamedFromTheTableOrTheirBlock) {
  // Without a module operation the record decides: a populated block gives its own chip name, even
  // over an id the table lists, and a populated block without a name counts as no flash. Otherwise
  // the id is looked up. With a module operation its id and status replace the record's, so a
  // listed id in the record does not help when the module reports no flash. In the "no flash, cut"
  // row the flash status is kept and not replaced by VEK_NOT_ENOUGH_SPACE.
  const struct {
    const char* name;
    uint16_t flashId;
    uint8_t populated;
    const char* chipName;
    bool moduleChipId;  // GetFlashChipId answers gChipIdStatus with gChipId
    VekStatus chipIdStatus;
    uint32_t capacity;
    Delivered result;
  } cases[] = {
      {"no flash 0x0000",
       0x0000,
       0,
       nullptr,
       false,
       0,
       64,
       {VEK_FLASH_DOES_NOT_EXIST, "No FLASH", 8}},
      {"no flash 0x9090",
       0x9090,
       0,
       nullptr,
       false,
       0,
       64,
       {VEK_FLASH_DOES_NOT_EXIST, "No FLASH", 8}},
      {"no flash 0x9292",
       0x9292,
       0,
       nullptr,
       false,
       0,
       64,
       {VEK_FLASH_DOES_NOT_EXIST, "No FLASH", 8}},
      {"no flash 0xE700",
       0xE700,
       0,
       nullptr,
       false,
       0,
       64,
       {VEK_FLASH_DOES_NOT_EXIST, "No FLASH", 8}},
      {"no flash 0xFFFF",
       0xFFFF,
       0,
       nullptr,
       false,
       0,
       64,
       {VEK_FLASH_DOES_NOT_EXIST, "No FLASH", 8}},
      {"no flash, cut", 0xFFFF, 0, nullptr, false, 0, 3, {VEK_FLASH_DOES_NOT_EXIST, "No", 8}},
      {"table row", 0x1F27, 0, nullptr, false, 0, 64, {VEK_SUCCESS, "Atmel 45DB321", 13}},
      {"unlisted id", 0x4242, 0, nullptr, false, 0, 64, {VEK_SUCCESS, "Generic JEDEC Flash", 19}},
      {"populated",
       0x1F27,
       1,
       "Numonyx M25PE16",
       false,
       0,
       64,
       {VEK_SUCCESS, "Numonyx M25PE16", 15}},
      {"populated, no name",
       0x1F27,
       1,
       nullptr,
       false,
       0,
       64,
       {VEK_FLASH_DOES_NOT_EXIST, "No FLASH", 8}},
      {"name cut", 0x1F27, 0, nullptr, false, 0, 6, {VEK_NOT_ENOUGH_SPACE, "Atmel", 13}},
      {"module: unknown id",
       0,
       0,
       nullptr,
       true,
       VEK_FLASH_ID_UNKNOWN,
       64,
       {VEK_FLASH_ID_UNKNOWN, "Unknown [12AB]", 14}},
      {"module: listed id",
       0xFFFF,
       0,
       nullptr,
       true,
       VEK_SUCCESS,
       64,
       {VEK_SUCCESS, "SST 25VF016B", 12}},
      {"module: no flash",
       0x1F27,
       0,
       nullptr,
       true,
       VEK_FLASH_DOES_NOT_EXIST,
       64,
       {VEK_FLASH_DOES_NOT_EXIST, "No FLASH", 8}},
      {"module fails",
       0x1F27,
       0,
       nullptr,
       true,
       VEK_HARDWARE_FAILURE,
       64,
       {VEK_HARDWARE_FAILURE, "", 64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BareAdapter adapter;
    adapter->Flash.FlashId = c.flashId;
    adapter->Flash.Populated = c.populated;
    adapter->Flash.ChipName = c.chipName;
    // In the other rows the slot stays null and the status column has no effect.
    if (c.moduleChipId) adapter.slots().GetFlashChipId = FakeGetFlashChipId;
    gChipIdStatus = c.chipIdStatus;
    // 0x12AB is printed in the name as four hex digits, "Unknown [12AB]", 14 characters. 0xBF41 is
    // an id the table lists.
    gChipId = c.chipIdStatus == VEK_FLASH_ID_UNKNOWN ? 0x12AB : 0xBF41;
    Buffer buffer;
    uint32_t capacityLength = c.capacity;
    EXPECT_EQ(VekGetFlashChipIdString(adapter.handle(), buffer.bytes, &capacityLength),
              c.result.status);
    EXPECT_EQ(buffer.Text(), c.result.text);
    // When the module fails outright no text is delivered, and the value is the capacity that was
    // passed in.
    EXPECT_EQ(capacityLength, c.result.length);
    EXPECT_TRUE(buffer.Untouched(c.capacity));
  }
}

TEST_F(BrandingTest, AModulesOwnFlashChipNameStandsUnlessNotImplemented) {
  BareAdapter adapter;
  // The id is one the table lists, so it is visible whether a name came from the module ("m") or
  // from the record.
  adapter->Flash.FlashId = 0x1F27;
  adapter.slots().GetFlashChipIdString = FakeGetFlashChipIdString;
  // Only "not implemented" leads on to the record. Any other failure is returned as it is,
  // although the record could have given a name.
  const struct {
    VekStatus module;
    Delivered result;
  } cases[] = {
      {VEK_SUCCESS, {VEK_SUCCESS, "m", 1}},
      {VEK_HARDWARE_FAILURE, {VEK_HARDWARE_FAILURE, "", 64}},
      {VEK_NOT_IMPLEMENTED, {VEK_SUCCESS, "Atmel 45DB321", 13}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    gChipStringStatus = c.module;
    Buffer buffer;
    uint32_t capacityLength = 64;
    EXPECT_EQ(VekGetFlashChipIdString(adapter.handle(), buffer.bytes, &capacityLength),
              c.result.status);
    EXPECT_EQ(buffer.Text(), c.result.text);
    EXPECT_EQ(capacityLength, c.result.length);
  }
  BadHandles bad;
  for (auto& [kind, handle] : bad.All()) {
    SCOPED_TRACE(kind);
    Buffer buffer;
    uint32_t capacityLength = 64;
    // NULL is among these handles and gets the same status as the other two.
    EXPECT_EQ(VekGetFlashChipIdString(handle, buffer.bytes, &capacityLength),
              VEK_INVALID_ADAPTER_HANDLE);
    EXPECT_TRUE(buffer.Untouched(0));
  }
  Buffer buffer;
  // The handle is live here, so the missing length is the only reason for the refusal.
  EXPECT_EQ(VekGetFlashChipIdString(adapter.handle(), buffer.bytes, nullptr), 1u);
}

using ModuleBrandingTest = AdapterTest;

TEST_F(ModuleBrandingTest, ADeviceOfAModuleIsBrandedByThatModule) {
  VendorInformation identity = Identity(VEK_MAKER_PCI_VENDOR_ID, test_support::kStandInDeviceA);
  DeviceLocation location = nicLocation;
  // The two helpers brand the same device by different routes, this one through its configuration
  // space and the next from the bare ids. Both use a new buffer and capacity for each call, and
  // their results must agree throughout.
  auto device = [&](uint32_t capacity) {
    Buffer buffer;
    uint32_t capacityLength = capacity;
    VekStatus status = VekGetDeviceBrandingString(&location, buffer.bytes, &capacityLength);
    return Delivered{status, buffer.Text(), capacityLength};
  };
  auto vendorInfo = [&](uint32_t capacity) {
    Buffer buffer;
    uint32_t capacityLength = capacity;
    VekStatus status =
        VekGetDeviceBrandingStringFromVendorInfo(&identity, buffer.bytes, &capacityLength);
    return Delivered{status, buffer.Text(), capacityLength};
  };
  // No module drives the test adapter yet, and the generic table has no row.
  for (const Delivered& d : {device(64), vendorInfo(64)}) {
    // Checked before the module is added, so that the name found afterwards can only come from the
    // module.
    EXPECT_EQ(d.status, VEK_SUCCESS);
    EXPECT_EQ(d.text, "Unknown Device");
  }

  AddStandIn();
  for (const Delivered& d : {device(64), vendorInfo(64)}) {
    EXPECT_EQ(d.status, VEK_SUCCESS);
    EXPECT_EQ(d.text, "Stand-in Network Adapter");
    EXPECT_EQ(d.length, 24u);
  }
  for (const Delivered& d : {device(9), vendorInfo(9)}) {
    // A module's text follows the same delivery rule: a capacity of 9 leaves room for eight
    // characters, and the full length 24 is still reported.
    EXPECT_EQ(d.status, VEK_NOT_ENOUGH_SPACE);
    EXPECT_EQ(d.text, "Stand-in");
    EXPECT_EQ(d.length, 24u);
  }

  VekAdapterHandle handle = nullptr;
  // The rest of the test needs a live handle, so a failed open ends it here.
  ASSERT_EQ(Open(&handle), VEK_SUCCESS);
  Buffer buffer;
  uint32_t capacityLength = sizeof(buffer.bytes);
  EXPECT_EQ(VekGetAdapterBrandingString(handle, buffer.bytes, &capacityLength), VEK_SUCCESS);
  EXPECT_EQ(buffer.Text(), "Stand-in Network Adapter");
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  capacityLength = sizeof(buffer.bytes);
  // The handle is still the old pointer; once released it is no longer accepted, although it
  // worked two calls before.
  EXPECT_EQ(VekGetAdapterBrandingString(handle, buffer.bytes, &capacityLength),
            VEK_INVALID_ADAPTER_HANDLE);
}

TEST(FlashChipNamesTest, NoFlashIdsHaveNoName) {
  for (uint16_t id : {0x0000, 0x9090, 0x9292, 0xE700, 0xFFFF}) {
    SCOPED_TRACE(id);
    // Not null at the start, so the check below shows that the lookup clears the pointer and does
    // not just leave it alone.
    const char* name = "stale";
    EXPECT_EQ(_VekLookupFlashChipIdAndStatus(id, &name), VEK_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(name, nullptr);
  }
  const char* name = nullptr;
  EXPECT_EQ(_VekLookupFlashChipIdAndStatus(0xBF8D, &name), VEK_SUCCESS);
  EXPECT_STREQ(name, "SST 25VF040B");
  // One above the no-flash id 0x9090: those ids are compared exactly, and an id that is merely
  // unlisted still succeeds with the generic name.
  EXPECT_EQ(_VekLookupFlashChipIdAndStatus(0x9091, &name), VEK_SUCCESS);
  EXPECT_STREQ(name, "Generic JEDEC Flash");
  // A caller that only wants the status may leave the name out.
  EXPECT_EQ(_VekLookupFlashChipIdAndStatus(0x9091, nullptr), VEK_SUCCESS);
}

}  // namespace
}  // namespace vektest
