// Module 5's recognition of PCI identities and its operation table for each
// combination of the filler's inputs.

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/operation_table.h"
#include "vek/adapters/module5/module5.h"
#include "vek/src/adapter/adapter_interface.h"

namespace {

uint64_t MacTypeOf(uint16_t vendor, uint16_t device) {
  uint8_t header[256] = {};
  memcpy(&header[0], &vendor, 2);
  memcpy(&header[2], &device, 2);
  return _VekQuarnGetMacTypeFromPci(header);
}

TEST(QuarnRecognition, MacTypeFollowsTheDeviceIdRanges) {
  struct Case {
    uint16_t device;
    uint64_t macType;
  };
  const Case cases[] = {
      {QUARN_DEV_QA01_154B, 0x50001},
      {QUARN_DEV_QA01_1572, 0x50001},
      {QUARN_DEV_QA01_1574, 0x50001},
      {QUARN_DEV_QA01_1580, 0x50001},
      {QUARN_DEV_QA01_158B, 0x50001},
      {QUARN_DEV_QA01_FAFA, 0x50001},
      {QUARN_DEV_QA04_374C, 0x50003},
      {QUARN_DEV_QA04_37CC, 0x50003},
      {QUARN_DEV_QA04_37CE, 0x50003},
      {QUARN_DEV_QA04_37D2, 0x50003},
      {QUARN_DEV_QA04_37D3, 0x50003},
      {QUARN_DEV_QA04_F0A2, 0x50003},
      // Devices of the maker this module does not drive.
      {0x158C, 0},
      {QUARN_DEV_QA01_FBFB, 0},
      {QUARN_DEV_QA01_154C, 0},
      {QUARN_DEV_QA01_1571, 0},
      {0x1575, 0},
      {QUARN_DEV_QA04_37CD, 0},
      {QUARN_DEV_QA04_37D4, 0},
      {QUARN_DEV_QA04_F0A3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MacTypeOf(VEK_MAKER_PCI_VENDOR_ID, c.device), c.macType)
        << std::hex << "device 0x" << c.device;
  }
  EXPECT_EQ(MacTypeOf(0x1234, QUARN_DEV_QA01_1572), 0u) << "another vendor";
}

TEST(QuarnRecognition, EveryIdOfTheRangesIsSupported) {
  std::vector<uint16_t> ids = {QUARN_DEV_QA01_154B, QUARN_DEV_QA01_FAFA, QUARN_DEV_QA04_374C,
                               QUARN_DEV_QA04_37CC, QUARN_DEV_QA04_F0A2};
  for (uint16_t id = QUARN_DEV_QA01_1572; id <= QUARN_DEV_QA01_1574; ++id) ids.push_back(id);
  for (uint16_t id = QUARN_DEV_QA01_1580; id <= QUARN_DEV_QA01_158B; ++id) ids.push_back(id);
  for (uint16_t id = QUARN_DEV_QA04_37CE; id <= QUARN_DEV_QA04_37D3; ++id) ids.push_back(id);
  EXPECT_EQ(ids.size(), 26u);
  for (uint16_t id : ids) {
    VendorInformation info = {};
    info.VendorId = VEK_MAKER_PCI_VENDOR_ID;
    info.DeviceId = id;
    EXPECT_TRUE(_VekIsSupportedDeviceModule5FromVendorInfo(&info)) << std::hex << id;
  }
}

// Every id of the device list: a driven one gets its generation's MacType, a
// branded-only one none.
TEST(QuarnRecognition, EveryListedIdFollowsItsRow) {
  for (const QuarnDeviceRow& row : kQuarnDevices) {
    const bool driven = (row.quirks & kQuarnNotDriven) == 0;
    const uint64_t want = !driven ? 0 : row.generation == kQuarnQa04 ? 0x50003 : 0x50001;
    EXPECT_EQ(MacTypeOf(VEK_MAKER_PCI_VENDOR_ID, row.id), want) << std::hex << row.id;
  }
}

// What given ids must be, independent of the list: the PHY type the module
// reports, the copper fallback of the media choice, the adaptive NVM, the
// bring-up parts, the long admin-queue time-out and the partitioned boards.
TEST(QuarnRecognition, QuirksOfGivenIds) {
  struct Case {
    uint16_t id;
    uint32_t phyType;  // 0: none (VEK_INVALID_PARAMETER)
    bool copper;
    bool anvm;
    bool slowPart;
    bool slowQueue;
    bool partitioned;
  };
  const Case cases[] = {
      {QUARN_DEV_QA01_1572, 0, false, false, false, false, false},
      {QUARN_DEV_QA01_154B, 0, false, false, true, false, false},
      {QUARN_DEV_QA01_1583, 0, false, true, false, false, false},
      {QUARN_DEV_QA01_1585, 0, false, true, false, false, false},
      {QUARN_DEV_QA01_1586, 0x13, true, false, false, false, false},
      {QUARN_DEV_QA01_1587, 0, false, false, false, false, true},
      {QUARN_DEV_QA01_1588, 0, false, false, false, false, true},
      {QUARN_DEV_QA01_1589, 0x13, true, false, false, false, false},
      {QUARN_DEV_QA01_158A, 0x1F, false, false, false, false, false},
      {QUARN_DEV_QA01_158B, 0x1F, false, false, false, false, false},
      {QUARN_DEV_QA01_FAFA, 0, false, false, false, true, false},
      {QUARN_DEV_QA04_374C, 0, false, true, false, false, false},
      {QUARN_DEV_QA04_37CC, 0, false, true, false, false, false},
      {QUARN_DEV_QA04_37CD, 0, false, false, false, false, false},
      {QUARN_DEV_QA04_37D1, 0x12, false, true, false, false, false},
      {QUARN_DEV_QA04_37D2, 0x13, false, true, false, false, false},
      {QUARN_DEV_QA04_37D3, 0x03, false, false, false, false, false},
      {QUARN_DEV_QA04_F0A2, 0, false, false, true, true, false},
      {QUARN_DEV_QA04_F0A3, 0, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "device 0x" << c.id);
    AdapterStructure adapter = {};
    adapter.DeviceId = c.id;
    uint32_t type = 0;
    const VekStatus status = _VekQuarnGetExternalPhyType(&adapter, &type);
    if (c.phyType == 0) {
      EXPECT_EQ(status, VEK_INVALID_PARAMETER);
    } else {
      EXPECT_EQ(status, VEK_SUCCESS);
      EXPECT_EQ(type, c.phyType);
    }
    EXPECT_EQ(QuarnFallbackMediaOf(c.id), c.copper ? 0u : 0xFFFFu);
    EXPECT_EQ(QuarnHasQuirk(c.id, kQuarnAnvm), c.anvm);
    EXPECT_EQ(QuarnHasQuirk(c.id, kQuarnSlowPart), c.slowPart);
    EXPECT_EQ(QuarnHasQuirk(c.id, kQuarnSlowAdminQueue), c.slowQueue);
    EXPECT_EQ(QuarnHasQuirk(c.id, kQuarnPartitioned), c.partitioned);
  }
  EXPECT_EQ(QuarnVfDeviceId(), QUARN_DEV_QA01_154C);
}

std::string BrandingOf(uint16_t device, uint16_t subsystemVendor, uint16_t subsystem) {
  VendorInformation info = {};
  info.VendorId = VEK_MAKER_PCI_VENDOR_ID;
  info.DeviceId = device;
  info.SubsystemVendorId = subsystemVendor;
  info.SubsystemId = subsystem;
  char text[128] = {};
  uint32_t size = sizeof(text);
  EXPECT_EQ(_VekGetDeviceBrandingStringModule5FromVendorInfo(&info, text, &size), VEK_SUCCESS);
  return text;
}

// Every device id the module's own recognition accepts has a name of its
// own, on an OEM board as on any other; an id of no row falls back.
TEST(QuarnRecognition, EveryDrivenDeviceHasABrandingText) {
  uint32_t accepted = 0;
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    VendorInformation info = {};
    info.VendorId = VEK_MAKER_PCI_VENDOR_ID;
    info.DeviceId = static_cast<uint16_t>(id);
    if (!_VekIsSupportedDeviceModule5FromVendorInfo(&info)) continue;
    ++accepted;
    const uint16_t device = static_cast<uint16_t>(id);
    for (const auto& board : {std::pair<uint16_t, uint16_t>{0x1234, 0x5678},
                              {0x1E01, 0x0000},
                              {VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID}}) {
      const std::string text = BrandingOf(device, board.first, board.second);
      EXPECT_NE(text, "Unknown Device")
          << std::hex << "device 0x" << id << " board 0x" << board.first << "-0x" << board.second;
      EXPECT_EQ(text.rfind("Quarn ", 0), 0u) << text;
    }
  }
  EXPECT_GT(accepted, 0u);
  EXPECT_EQ(BrandingOf(0x1575, 0x1234, 0x5678), "Unknown Device");
  EXPECT_EQ(Global_Module5AdapterLookupTable[Global_Module5AdapterLookupRows - 1].DeviceId, 0xFFFF)
      << "the fallback row is the last";
}

TEST(QuarnRecognition, BrandingDeliversByTheLibraryRule) {
  VendorInformation info = {};
  info.VendorId = VEK_MAKER_PCI_VENDOR_ID;
  char text[64] = {};
  uint32_t size = sizeof(text);

  // A buffer shorter than the text: the needed length and 0xC86A0002.
  info.DeviceId = QUARN_DEV_QA01_1572;
  info.SubsystemVendorId = 0xFFFF;
  info.SubsystemId = 0xFFFF;
  size = sizeof(text);
  ASSERT_EQ(_VekGetDeviceBrandingStringModule5FromVendorInfo(&info, text, &size), VEK_SUCCESS);
  const std::string full = text;
  ASSERT_GT(full.size(), 2u);
  char shortBuffer[64] = {};
  size = 2;
  EXPECT_EQ(_VekGetDeviceBrandingStringModule5FromVendorInfo(&info, shortBuffer, &size),
            VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(size, full.size());
}

/* ------------------------------------------------------------------------ */
/* The operation table                                                      */
/* ------------------------------------------------------------------------ */

using test_support::Fn;

struct FilledTables {
  AdapterStructure adapter = {};
  AdapterPrivateFunctions privates = {};
  uint32_t phyNvmType = 0;

  test_support::AnyFn Slot(uint32_t slot) const {
    return reinterpret_cast<const test_support::AnyFn*>(&adapter.Functions)[slot - VEK_FIRST_SLOT];
  }
};

std::unique_ptr<FilledTables> Fill(const QuarnFillInputs& inputs) {
  auto t = std::make_unique<FilledTables>();
  t->adapter.PrivateFunctions = &t->privates;
  t->adapter.DeviceId = inputs.deviceId;
  t->adapter.MacType = inputs.macType;
  t->adapter.InitFlags = inputs.storedFlags;
  QuarnFillOperationTables(inputs, &t->adapter, &t->phyNvmType);
  return t;
}

QuarnFillInputs Inputs(uint32_t flags, uint16_t device = QUARN_DEV_QA01_1572,
                       uint64_t macType = 0x50001) {
  QuarnFillInputs in;
  in.flagsArgument = flags;
  in.storedFlags = flags;
  in.deviceId = device;
  in.macType = macType;
  return in;
}

constexpr uint32_t kNvm = VEK_ADAPTER_INIT_NVM;
constexpr uint32_t kFlash = VEK_ADAPTER_INIT_FLASH;

TEST(QuarnOperationTable, EveryRowFitsItsSlotAndNamesAFunction) {
  for (size_t i = 0; i < Global_QuarnOperationRowCount; ++i) {
    const VekOperationRow& row = Global_QuarnOperationRows[i];
    EXPECT_NE(row.Function, nullptr) << "row " << i;
    EXPECT_TRUE((row.Slot >= VEK_FIRST_SLOT && row.Slot <= VEK_LAST_SLOT) ||
                (row.Slot >= VEK_PRIVATE_ROW_SLOT &&
                 row.Slot < VEK_PRIVATE_ROW_SLOT + VEK_PRIVATE_SLOT_COUNT))
        << "row " << i << " in slot " << row.Slot;
  }
}

TEST(QuarnOperationTable, NvmAndFlashSlotsFollowTheFlags) {
  const auto none = Fill(Inputs(0));
  EXPECT_EQ(none->Slot(140), nullptr) << "no shadow-RAM reads without the NVM flag";
  EXPECT_EQ(none->Slot(51), nullptr) << "identify only: no admin queue";
  EXPECT_EQ(none->Slot(369), nullptr) << "alternate RAM needs stored flags";
  EXPECT_EQ(none->Slot(173), nullptr) << "no flash";
  EXPECT_EQ(none->Slot(126), Fn(_VekQuarnGetLinkState));
  EXPECT_NE(none->privates.EnableQueue, nullptr);

  const auto nvm = Fill(Inputs(kNvm | kFlash));
  EXPECT_EQ(nvm->Slot(140), Fn(_VekQuarnReadShadowRam16));
  EXPECT_EQ(nvm->Slot(369), Fn(_VekQuarnReadAltRam32));
  EXPECT_EQ(nvm->Slot(191), Fn(_VekQuarnWriteSharedFlashImageEx));
  EXPECT_EQ(nvm->Slot(185), Fn(_VekQuarnUpdateFlashModule));
  EXPECT_EQ(nvm->Slot(184), nullptr) << "region erases only on a blank NVM or a debug firmware";
}

TEST(QuarnOperationTable, DriverlessWithTheOsDriverUsesTheDriversForms) {
  QuarnFillInputs in = Inputs(kNvm | kFlash);
  in.driverless = true;
  in.driverConnected = true;
  const auto t = Fill(in);
  for (uint32_t slot = 51; slot <= 61; ++slot) {
    EXPECT_EQ(t->Slot(slot), nullptr) << "admin-queue slot " << slot;
  }
  for (uint32_t slot = 369; slot <= 373; ++slot) {
    EXPECT_EQ(t->Slot(slot), nullptr) << "alternate-RAM slot " << slot;
  }
  EXPECT_EQ(t->Slot(395), Fn(_VekQuarnBaseDriverReadNvmImmediateFields));
  EXPECT_EQ(t->Slot(396), Fn(_VekQuarnBaseDriverWriteNvmImmediateFields));
  EXPECT_EQ(t->Slot(397), Fn(_VekQuarnBaseDriverWriteNvmFeatureConfig));
  EXPECT_EQ(t->Slot(398), Fn(_VekQuarnBaseDriverReadNvmFeatureConfig));
  EXPECT_EQ(t->Slot(140), Fn(_VekQuarnBaseDriverReadEeprom16));

  // Without the driver neither the admin-queue nor the driver's forms.
  in.driverConnected = false;
  const auto alone = Fill(in);
  EXPECT_EQ(alone->Slot(51), nullptr);
  for (uint32_t slot = 395; slot <= 398; ++slot) EXPECT_EQ(alone->Slot(slot), nullptr) << slot;
  EXPECT_EQ(alone->Slot(140), Fn(_VekQuarnReadShadowRam16));
}

TEST(QuarnOperationTable, BlankNvmAndDebugFirmwareProgramTheFlashWhole) {
  QuarnFillInputs blank = Inputs(kNvm | kFlash);
  blank.flashMode = 1;
  const auto b = Fill(blank);
  EXPECT_EQ(b->Slot(191), Fn(_VekQuarnWriteFlashImageEx));
  EXPECT_EQ(b->Slot(185), nullptr) << "no module updates on a blank NVM";
  EXPECT_EQ(b->Slot(184), Fn(_VekQuarnEraseFlashRegion));
  EXPECT_EQ(b->Slot(144), Fn(_VekQuarnBlankFlashUpdateChecksum));

  QuarnFillInputs debug = Inputs(kNvm | kFlash);
  debug.debugFirmware = true;
  const auto d = Fill(debug);
  // A debug firmware over a working NVM: the raw writes and the module
  // operations, the latter winning slot 191.
  EXPECT_EQ(d->Slot(184), Fn(_VekQuarnEraseFlashRegion));
  EXPECT_EQ(d->Slot(185), Fn(_VekQuarnUpdateFlashModule));
  EXPECT_EQ(d->Slot(191), Fn(_VekQuarnWriteSharedFlashImageEx));

  QuarnFillInputs qa05 = Inputs(kNvm | kFlash, QUARN_DEV_QA04_374C, 0x50003);
  qa05.flashMode = 1;
  EXPECT_EQ(Fill(qa05)->Slot(191), Fn(_VekQa05WriteFlashImageEx));
}

TEST(QuarnOperationTable, DeviceGroups) {
  // Only the qa08 PHY devices have the FEC slots.
  for (uint16_t id :
       {QUARN_DEV_QA01_1572, QUARN_DEV_QA01_1583, QUARN_DEV_QA01_1589, QUARN_DEV_QA04_37D2}) {
    const auto t = Fill(Inputs(0, id));
    for (uint32_t slot = 404; slot <= 406; ++slot)
      EXPECT_EQ(t->Slot(slot), nullptr) << std::hex << id;
  }
  for (uint16_t id : {QUARN_DEV_QA01_158A, QUARN_DEV_QA01_158B}) {
    const auto t = Fill(Inputs(0, id));
    EXPECT_EQ(t->Slot(404), Fn(_VekQuarnGetFecCapabilities));
    EXPECT_EQ(t->Slot(405), Fn(_VekQuarnGetFecMode));
    EXPECT_EQ(t->Slot(406), Fn(_VekQuarnSetFecMode));
  }
  // 0x37D3: the PHY's EEPROM, ending with F1's flash ownership in 374/375.
  const auto cortina = Fill(Inputs(kNvm, QUARN_DEV_QA04_37D3, 0x50003));
  EXPECT_EQ(cortina->phyNvmType, 1u);
  EXPECT_EQ(cortina->Slot(374), Fn(_VekQuarnAcquirePhyFlashOwnership));
  EXPECT_EQ(cortina->Slot(375), Fn(_VekQuarnReleasePhyFlashOwnership));
  EXPECT_EQ(cortina->Slot(390), Fn(_VekCortinaReadPhyEeprom8));
  EXPECT_EQ(Fill(Inputs(0, QUARN_DEV_QA01_1572))->Slot(374),
            Fn(_VekQuarnFakeAcquirePhyFlashOwnership));
  EXPECT_EQ(Fill(Inputs(0, QUARN_DEV_QA04_37D2, 0x50003))->phyNvmType, 2u);
}

}  // namespace
