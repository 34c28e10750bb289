// The public external-PHY NVM functions over a module whose PHY operations
// are small fakes: ownership flags, presence caching, size checks, the
// PHY-id NVM and the PHY vendor.

#include "tests/adapter/nvm_fixture.h"

namespace vektest {
namespace {

constexpr uint32_t kSizeMask = 0x80180;
constexpr uint32_t kOwnershipMask = 0x80000;

// The fake module's state; one adapter at a time.
struct FakePhy {
  VekStatus detection = VEK_SUCCESS;
  uint32_t flashSize = 0x1000;
  uint32_t eepromSize = 0x200;
  unsigned detections = 0;
  unsigned eepromDetections = 0;
  unsigned accesses = 0;  // byte and image operations that reached the module
  VekStatus ownership = VEK_SUCCESS;
  unsigned ownershipCalls = 0;
  uint8_t idNvm = 0;
  VekStatus phyId = VEK_SUCCESS;
};
FakePhy gFake;

VekStatus DetectFlash(VekAdapterHandle h) {
  ++gFake.detections;
  if (gFake.detection == VEK_SUCCESS) {
    h->Phy.Flash.Size = gFake.flashSize;
    h->Phy.Flash.Present = 1;
  }
  return gFake.detection;
}
VekStatus DetectEeprom(VekAdapterHandle h) {
  ++gFake.eepromDetections;
  if (gFake.detection == VEK_SUCCESS) {
    h->Phy.Eeprom.Size = gFake.eepromSize;
    h->Phy.Eeprom.Present = 1;
  }
  return gFake.detection;
}
VekStatus Byte8(VekAdapterHandle, uint32_t, uint8_t) { return ++gFake.accesses, VEK_SUCCESS; }
VekStatus ReadByte8(VekAdapterHandle, uint32_t offset, uint8_t* value) {
  *value = static_cast<uint8_t>(offset);
  return ++gFake.accesses, VEK_SUCCESS;
}
VekStatus ReadImage(VekAdapterHandle, uint8_t*, uint32_t, VekProgressCallback) {
  return ++gFake.accesses, VEK_SUCCESS;
}
VekStatus WriteImage(VekAdapterHandle, uint8_t*, uint32_t, uint8_t flag, VekProgressCallback) {
  ++gFake.accesses;
  return flag;  // the flag comes back as the result
}
VekStatus Ownership(VekAdapterHandle) { return ++gFake.ownershipCalls, gFake.ownership; }
uint8_t IdNvmSupported(VekAdapterHandle) { return gFake.idNvm; }
VekStatus IdNvmRead(VekAdapterHandle, uint32_t offset, uint8_t* value) {
  *value = static_cast<uint8_t>(offset + 1);
  return VEK_SUCCESS;
}
VekStatus GetPhyId(VekAdapterHandle, uint32_t* id) {
  *id = 0x0141ABCD;
  return gFake.phyId;
}

class PhyNvmFunctionsTest : public NvmAdapterTest {
 public:
  void SetUp() override {
    NvmAdapterTest::SetUp();
    if (HasFatalFailure()) return;
    gFake = FakePhy{};
    AdapterFunctions& t = handle->Functions;
    t.GetPhyFlashInfo = DetectFlash;
    t.GetPhyEepromInfo = DetectEeprom;
    t.ReadPhyFlash8 = ReadByte8;
    t.WritePhyFlash8 = Byte8;
    t.ReadPhyEeprom8 = ReadByte8;
    t.WritePhyEeprom8 = Byte8;
    t.ReadPhyFlashImage = ReadImage;
    t.ReadPhyEepromImage = ReadImage;
    t.WritePhyFlashImage = WriteImage;
    t.WritePhyEepromImage = WriteImage;
    t.AcquirePhyFlashOwnership = Ownership;
    t.ReleasePhyFlashOwnership = Ownership;
    t.AcquirePhyInterfaceOwnership = Ownership;
    t.ReleasePhyInterfaceOwnership = Ownership;
    t.IsPhyIdNvmSupported = IdNvmSupported;
    t.ReadPhyIdNvm8 = IdNvmRead;
    t.GetPhyId = GetPhyId;
  }
};

TEST_F(PhyNvmFunctionsTest, ByteOffsetsAndImageSizesAreCheckedAgainstThePart) {
  DebugCapture capture(kSizeMask);
  uint8_t byte = 0;
  uint8_t buffer[0x1001] = {};
  struct Case {
    const char* name;
    std::function<VekStatus()> call;
    VekStatus result;
    const char* line;  // nullptr: none
  };
  const Case cases[] = {
      {"flash read at the size", [&] { return VekReadPhyFlash8(handle, 0x1000, &byte); }, 1,
       "Specified offset is not in range of FLASH.\n"},
      {"flash read at the last byte", [&] { return VekReadPhyFlash8(handle, 0xFFF, &byte); }, 0,
       nullptr},
      {"flash write at the size", [&] { return VekWritePhyFlash8(handle, 0x1000, 1); }, 1,
       "Specified offset is not in range of FLASH.\n"},
      {"flash write past 32 bits", [&] { return VekWritePhyFlash8(handle, 0xFFFFFFFF, 1); }, 1,
       "Specified offset is not in range of FLASH.\n"},
      {"EEPROM read at the size", [&] { return VekReadPhyEeprom8(handle, 0x200, &byte); }, 1,
       "Specified offset is not in range of EEPROM.\n"},
      {"EEPROM write at the last byte", [&] { return VekWritePhyEeprom8(handle, 0x1FF, 1); }, 0,
       nullptr},
      {"flash image into a small buffer",
       [&] { return VekReadPhyFlashImage(handle, buffer, 0xFFF, nullptr); }, 1,
       "Buffer is too small to fit image.\n"},
      {"flash image into a buffer of its size",
       [&] { return VekReadPhyFlashImage(handle, buffer, 0x1000, nullptr); }, 0, nullptr},
      {"EEPROM image into a small buffer",
       [&] { return VekReadPhyEepromImage(handle, buffer, 0x1FF, nullptr); }, 1,
       "Buffer is too small to fit image.\n"},
      {"flash image larger than the part",
       [&] { return VekWritePhyFlashImage(handle, buffer, 0x1001, 0, nullptr); }, 1,
       "Flash size is too small to fit image.\n"},
      {"flash image of the part's size, erase flag narrowed",
       [&] { return VekWritePhyFlashImage(handle, buffer, 0x1000, 7, nullptr); }, 7, nullptr},
      {"EEPROM image larger than the part",
       [&] { return VekWritePhyEepromImage(handle, buffer, 0x201, 0, nullptr); }, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned before = gFake.accesses;
    EXPECT_EQ(c.call(), c.result);
    std::vector<DebugLine> lines = capture.Take();
    if (c.line != nullptr) {
      EXPECT_EQ(lines, (std::vector<DebugLine>{{kSizeMask, c.line}}));
      EXPECT_EQ(gFake.accesses, before) << "refused before the module";
    } else {
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(gFake.accesses, before + (c.result == 1 ? 0 : 1));
    }
  }
  EXPECT_EQ(gFake.detections, 1u) << "detected once, then kept";
  EXPECT_EQ(gFake.eepromDetections, 1u);
}

TEST_F(PhyNvmFunctionsTest, APartThatCannotBeSizedIsNotTouched) {
  gFake.detection = VEK_FLASH_DOES_NOT_EXIST;
  EXPECT_EQ(VekWritePhyEeprom8(handle, 0, 1), VEK_FLASH_DOES_NOT_EXIST);
  uint8_t byte = 0;
  EXPECT_EQ(VekReadPhyFlash8(handle, 0, &byte), VEK_FLASH_DOES_NOT_EXIST);
  EXPECT_EQ(gFake.accesses, 0u);
  // A failed detection is tried again on the next request.
  uint32_t size = 7;
  EXPECT_EQ(VekGetPhyEepromSize(handle, &size), VEK_FLASH_DOES_NOT_EXIST);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(gFake.eepromDetections, 2u);
  gFake.detection = VEK_SUCCESS;
  EXPECT_EQ(VekGetPhyEepromSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x200u);
  PhyEepromInfo info = {};
  EXPECT_EQ(VekGetPhyEepromInfo(handle, &info), VEK_SUCCESS);
  EXPECT_EQ(info.Present, 1);
  EXPECT_EQ(gFake.eepromDetections, 3u);
  // Without a detection operation: not implemented, the block still copied.
  handle->Functions.GetPhyFlashInfo = nullptr;
  handle->Phy.Flash.ManufacturerId = 0xEF;
  PhyFlashInfo flash = {};
  EXPECT_EQ(VekGetPhyFlashInfo(handle, &flash), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(flash.ManufacturerId, 0xEFu);
}

TEST_F(PhyNvmFunctionsTest, BadHandlesAndMissingPointers) {
  uint8_t byte = 0;
  uint32_t size = 0;
  uint16_t vendor = 0;
  PhyFlashInfo flash = {};
  for (VekAdapterHandle bad : {static_cast<VekAdapterHandle>(nullptr), ForgedHandle()}) {
    EXPECT_EQ(VekReadPhyFlash8(bad, 0, &byte), VEK_INVALID_PARAMETER);
    EXPECT_EQ(VekWritePhyEeprom8(bad, 0, 0), VEK_INVALID_PARAMETER);
    EXPECT_EQ(VekGetPhyFlashInfo(bad, &flash), VEK_INVALID_PARAMETER);
    EXPECT_EQ(VekGetPhyFlashSize(bad, &size), VEK_INVALID_PARAMETER);
    EXPECT_EQ(VekGetPhyVendor(bad, &vendor), VEK_INVALID_PARAMETER);
    EXPECT_EQ(VekGetPhyNvmType(bad), 0u);
    EXPECT_EQ(VekAcquirePhyFlashOwnership(bad), VEK_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(VekReleasePhyInterfaceOwnership(bad), VEK_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(VekReadPhyIdNvm8(bad, 0, &byte), VEK_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(VekIsPhyIdNvmSupported(bad), 0);
  }
  EXPECT_EQ(VekGetPhyFlashInfo(handle, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekReadPhyEeprom8(handle, 0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWritePhyFlashImage(handle, nullptr, 1, 0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPhyVendor(handle, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(gFake.detections + gFake.accesses, 0u);
}

TEST_F(PhyNvmFunctionsTest, OwnershipFlagsMakeAcquireAndReleaseIdempotent) {
  DebugCapture capture(kOwnershipMask);
  // The PHY interface.
  EXPECT_EQ(VekReleasePhyInterfaceOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(gFake.ownershipCalls, 0u);
  EXPECT_EQ(VekAcquirePhyInterfaceOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(VekAcquirePhyInterfaceOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(gFake.ownershipCalls, 1u) << "the second acquire does not ask the module";
  EXPECT_EQ(handle->PhyInterfaceOwned, 1);
  EXPECT_EQ(VekReleasePhyInterfaceOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(handle->PhyInterfaceOwned, 0);
  EXPECT_TRUE(capture.Take().empty()) << "the interface pair traces nothing";
  // The PHY flash, independent of the interface.
  EXPECT_EQ(VekReleasePhyFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(VekAcquirePhyFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(VekAcquirePhyFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(handle->Phy.Flash.Owned, 1);
  EXPECT_EQ(handle->PhyInterfaceOwned, 0);
  EXPECT_EQ(VekReleasePhyFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_EQ(handle->Phy.Flash.Owned, 0);
  EXPECT_EQ(gFake.ownershipCalls, 4u);
  EXPECT_EQ(
      capture.Take(),
      (std::vector<DebugLine>{
          {kOwnershipMask, "Warning! Trying to release FLASH ownership that was not acquired!\n"},
          {kOwnershipMask, "Warning! Trying to reacquire PHY FLASH ownership!\n"}}));
  // A refused acquisition leaves the flag clear; without a slot, not implemented.
  gFake.ownership = VEK_RESOURCE_BUSY;
  EXPECT_EQ(VekAcquirePhyFlashOwnership(handle), VEK_RESOURCE_BUSY);
  EXPECT_EQ(VekAcquirePhyInterfaceOwnership(handle), VEK_RESOURCE_BUSY);
  EXPECT_EQ(handle->Phy.Flash.Owned, 0);
  EXPECT_EQ(handle->PhyInterfaceOwned, 0);
  handle->Functions.AcquirePhyFlashOwnership = nullptr;
  EXPECT_EQ(VekAcquirePhyFlashOwnership(handle), VEK_NOT_IMPLEMENTED);
}

TEST_F(PhyNvmFunctionsTest, PhyIdNvmNeedsTheAdapterToHaveIt) {
  uint8_t byte = 0;
  uint8_t image[4] = {};
  EXPECT_EQ(VekReadPhyIdNvm8(handle, 3, &byte), VEK_FEATURE_NOT_SUPPORTED_IN_MODE);
  EXPECT_EQ(VekWritePhyIdNvmImage(handle, image, 4, nullptr), VEK_FEATURE_NOT_SUPPORTED_IN_MODE);
  gFake.idNvm = 1;
  EXPECT_EQ(VekIsPhyIdNvmSupported(handle), 1);
  EXPECT_EQ(VekReadPhyIdNvm8(handle, 3, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 4);
  EXPECT_EQ(VekReadPhyIdNvm8(handle, 3, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekWritePhyIdNvm8(handle, 3, 1), VEK_NOT_IMPLEMENTED);
  EXPECT_EQ(VekReadPhyIdNvmImage(handle, nullptr, 4, nullptr), VEK_INVALID_PARAMETER);
  handle->Functions.IsPhyIdNvmSupported = nullptr;
  EXPECT_EQ(VekIsPhyIdNvmSupported(handle), 0);
  EXPECT_EQ(VekReadPhyIdNvm8(handle, 3, &byte), VEK_FEATURE_NOT_SUPPORTED_IN_MODE);
}

TEST_F(PhyNvmFunctionsTest, TheVendorIsTheUpperHalfOfThePhyId) {
  uint16_t vendor = 0;
  EXPECT_EQ(VekGetPhyVendor(handle, &vendor), VEK_SUCCESS);
  EXPECT_EQ(vendor, 0x0141);
  // A PHY whose id cannot be read has no vendor, and says so.
  gFake.phyId = VEK_TIMEOUT_ERROR;
  EXPECT_EQ(VekGetPhyVendor(handle, &vendor), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(vendor, 0);
  handle->Phy.NvmType = 2;
  EXPECT_EQ(VekGetPhyNvmType(handle), 2u);
}

}  // namespace
}  // namespace vektest
