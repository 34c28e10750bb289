// Module 1 through the registry and the public functions: the family's
// devices and MAC types, set-up and release, the CSR block in both forms,
// the flash window and the expansion ROM, and the configuration byte map.

#include <string.h>

#include <iterator>
#include <string>
#include <vector>

#include "emulator/platform/helper_driver_model.h"
#include "tests/module1/selka_fixture.h"

namespace vektest {
namespace {

// What each id of the family must be, apart from the module's own list: 0 a
// discrete controller, 2 to 7 the chipset generation that integrates it.
const struct {
  uint16_t id;
  uint8_t kind;
} kSelkaIds[] = {
    {SELKA_DEV_SK_1029, 0},  {SELKA_DEV_SK_1030, 0},  {SELKA_DEV_SK_1059, 0},
    {SELKA_DEV_SK_1209, 0},  {SELKA_DEV_SK_1229, 0},  {SELKA_DEV_SI2_2449, 2},
    {SELKA_DEV_SI2_2459, 2}, {SELKA_DEV_SI3_1031, 3}, {SELKA_DEV_SI3_1032, 3},
    {SELKA_DEV_SI3_1033, 3}, {SELKA_DEV_SI3_1034, 3}, {SELKA_DEV_SI3_1038, 3},
    {SELKA_DEV_SI4_1039, 4}, {SELKA_DEV_SI4_103A, 4}, {SELKA_DEV_SI4_103B, 4},
    {SELKA_DEV_SI4_103C, 4}, {SELKA_DEV_SI4_103D, 4}, {SELKA_DEV_SI4_103E, 4},
    {SELKA_DEV_SI5_1050, 5}, {SELKA_DEV_SI5_1051, 5}, {SELKA_DEV_SI5_1052, 5},
    {SELKA_DEV_SI5_1053, 5}, {SELKA_DEV_SI5_1054, 5}, {SELKA_DEV_SI5_1055, 5},
    {SELKA_DEV_SI5_1056, 5}, {SELKA_DEV_SI5_1057, 5}, {SELKA_DEV_SI6_1064, 6},
    {SELKA_DEV_SI6_1065, 6}, {SELKA_DEV_SI6_1066, 6}, {SELKA_DEV_SI6_1067, 6},
    {SELKA_DEV_SI6_1068, 6}, {SELKA_DEV_SI6_1069, 6}, {SELKA_DEV_SI6_106A, 6},
    {SELKA_DEV_SI6_106B, 6}, {SELKA_DEV_SI7_27DC, 7}, {SELKA_DEV_SI7_1091, 7},
    {SELKA_DEV_SI7_1092, 7}, {SELKA_DEV_SI7_1093, 7}, {SELKA_DEV_SI7_1094, 7},
    {SELKA_DEV_SI7_1095, 7}, {SELKA_DEV_SI7_10FE, 7},
};

TEST(SelkaDeviceList, HoldsTheFamilysIdsInTableOrderWithTheirGenerationAsBrandFamily) {
  ASSERT_EQ(std::size(Global_SelkaTeskLookupTable), std::size(kSelkaIds));
  const char* const labels[] = {"sk", "", "si2", "si3", "si4", "si5", "si6", "si7"};
  for (size_t i = 0; i < std::size(kSelkaIds); ++i) {
    SCOPED_TRACE(kSelkaIds[i].id);
    EXPECT_EQ(Global_SelkaTeskLookupTable[i].VendorId, VEK_MAKER_PCI_VENDOR_ID);
    EXPECT_EQ(Global_SelkaTeskLookupTable[i].DeviceId, kSelkaIds[i].id);
    EXPECT_EQ(Global_SelkaTeskLookupTable[i].Kind, kSelkaIds[i].kind);
    EXPECT_EQ(Global_Module1AdapterLookupTable[i].DeviceId, kSelkaIds[i].id);
    EXPECT_STREQ(Global_Module1AdapterLookupTable[i].FamilyString, labels[kSelkaIds[i].kind]);
  }
  EXPECT_EQ(Global_Module1AdapterLookupTable[SELKA_DEVICE_ROWS].DeviceId, 0xFFFF);
}

TEST(SelkaDeviceList, TheLa03La11TestTakesItsIdsFromTheListAndOneRevisedPart) {
  struct Row {
    uint16_t device;
    uint8_t revision;
    uint16_t subsystem;
    bool expected;
  };
  const Row rows[] = {{SELKA_DEV_SK_1059, 1, 0x70, true}, {SELKA_DEV_SK_1229, 15, 0x10, false},
                      {0x04CD, 15, 0x10, true},           {0x04CD, 16, 0x72, true},
                      {0x04CD, 14, 0x10, false},          {0x04CD, 16, 0x70, false},
                      {0x04CD, 15, 0x71, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    AdapterStructure adapter = {};
    adapter.DeviceId = row.device;
    adapter.RevisionId = row.revision;
    adapter.SubsystemId = row.subsystem;
    EXPECT_EQ(_VekSelkaIsLa03La11(&adapter), row.expected);
  }
}

TEST_F(SelkaTest, TheFortyOneIdsAndTheirMacTypes) {
  for (const auto& device : kSelkaIds) {
    SCOPED_TRACE(device.id);
    emu::SelkaAdapterConfig config;
    config.deviceId = device.id;
    config.revision = 5;
    Start(config, false);
    DeviceLocation at = location;
    uint32_t module = 0;
    ASSERT_TRUE(VekDoesAnyModuleSupportDevice(&at, &module));
    EXPECT_EQ(module, 1u);
    uint64_t expected = device.kind == 0 ? 0x10005u : 0x10011u;
    EXPECT_EQ(VekModuleGetMacTypeFromPci(&at), expected);
    ASSERT_EQ(Open(0), VEK_SUCCESS);
    EXPECT_EQ(VekGetMacType(handle), expected);
    EXPECT_EQ(VekGetAdapterFamily(handle), 1u);
    Release();
  }
  VendorInformation other = {VEK_MAKER_PCI_VENDOR_ID, 0x1228, 0, 0, 0};
  EXPECT_FALSE(_VekIsSupportedDeviceModule1FromVendorInfo(&other));
  VendorInformation foreign = {0x1234, SELKA_DEV_SK_1229, 0, 0, 0};
  EXPECT_FALSE(_VekIsSupportedDeviceModule1FromVendorInfo(&foreign));
  VendorInformation ours = {VEK_MAKER_PCI_VENDOR_ID, SELKA_DEV_SI7_10FE, 0, 0, 0};
  EXPECT_TRUE(_VekIsSupportedDeviceModule1FromVendorInfo(&ours));
  EXPECT_EQ(_VekGetValidityCodeModule1(), ModuleValidityCodes[1]);
  EXPECT_EQ(Global_SelkaBlocksHeld, 0);
}

TEST_F(SelkaTest, ThePhyIdTestRefinesTheMacType) {
  struct Row {
    uint32_t phyId;
    bool flag;
    uint64_t macType;
  };
  const Row rows[] = {{emu::kSelkaPhyLa12A, true, 0x1000E}, {emu::kSelkaPhyLa12B, true, 0x1000E},
                      {0x031002A8, true, 0x1000E},          {0x032002A8, true, 0x1000F},
                      {0x033002A8, true, 0x10010},          {0x033002A8, false, 0x10007},
                      {emu::kSelkaPhyCopper, true, 0x10007}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.phyId);
    emu::SelkaAdapterConfig config;
    config.revision = 7;
    config.phyId = row.phyId;
    config.phyVendorFlag = row.flag;
    Start(config, false);
    ASSERT_EQ(Open(0), VEK_SUCCESS);
    EXPECT_EQ(VekGetMacType(handle), row.macType);
  }
}

TEST_F(SelkaTest, TheConfigureLengthFollowsTheMacType) {
  struct Row {
    uint16_t device;
    uint8_t revision;
    uint8_t bytes;
  };
  const Row rows[] = {
      {SELKA_DEV_SK_1229, 7, 22}, {SELKA_DEV_SK_1229, 8, 24}, {SELKA_DEV_SI5_1051, 3, 24}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.revision);
    emu::SelkaAdapterConfig config;
    config.deviceId = row.device;
    config.revision = row.revision;
    Start(config);
    OpenAndStart();
    EXPECT_EQ(selka->configMap[0], row.bytes);
    EXPECT_EQ(selka->configures, 1u);
    uint8_t map[32] = {};
    uint32_t size = 31;
    EXPECT_EQ(VekGetConfigurationByteMap(handle, map, &size), VEK_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, 32u);
    ASSERT_EQ(VekGetConfigurationByteMap(handle, map, &size), VEK_SUCCESS);
    EXPECT_EQ(map[0], row.bytes);
    EXPECT_EQ(map[10], 0x2B);
    EXPECT_EQ(map[19], 0x80);
  }
}

TEST_F(SelkaTest, ANewByteMapIsSentWithAConfigureCommand) {
  Start();
  OpenAndStart();
  uint8_t map[32] = {};
  uint32_t size = 32;
  ASSERT_EQ(VekGetConfigurationByteMap(handle, map, &size), VEK_SUCCESS);
  map[16] = 0x33;
  ASSERT_EQ(VekSetConfigurationByteMap(handle, map, &size), VEK_SUCCESS);
  EXPECT_EQ(selka->configures, 2u);
  EXPECT_EQ(selka->configMap[16], 0x33);
  // The pause time reads back as the configure command sent it.
  ASSERT_EQ(VekSetFlowControlPauseTime(handle, 0x1234), VEK_SUCCESS);
  uint32_t pause = 0;
  ASSERT_EQ(VekGetFlowControlPauseTime(handle, &pause), VEK_SUCCESS);
  EXPECT_EQ(pause, 0x33u);
}

struct AccessRow {
  uint32_t offset;
  unsigned width;
  VekStatus status;
};

TEST_F(SelkaTest, TheCsrBlockIs32BytesInBothForms) {
  const AccessRow rows[] = {{31, 1, VEK_SUCCESS},
                            {32, 1, VEK_INVALID_MAC_REGISTER},
                            {30, 2, VEK_SUCCESS},
                            {31, 2, VEK_INVALID_MAC_REGISTER},
                            {28, 4, VEK_SUCCESS},
                            {29, 4, VEK_INVALID_MAC_REGISTER},
                            {0xFFFFFFFF, 1, VEK_INVALID_MAC_REGISTER}};
  Start();
  Global_OsVariables.IoMode = 1;  // an OS layer that reaches I/O ports
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  for (uint32_t mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(VekSetIoMode(handle, mode, 0), VEK_SUCCESS);
    for (const AccessRow& row : rows) {
      SCOPED_TRACE(row.offset);
      uint32_t v32 = 0;
      uint16_t v16 = 0;
      uint8_t v8 = 0;
      if (row.width == 1) {
        EXPECT_EQ(VekReadMacRegister8(handle, row.offset, &v8), row.status);
        EXPECT_EQ(VekWriteMacRegister8(handle, row.offset, 0), row.status);
      } else if (row.width == 2) {
        EXPECT_EQ(VekReadMacRegister16(handle, row.offset, &v16), row.status);
      } else {
        EXPECT_EQ(VekReadMacRegister32(handle, row.offset, &v32), row.status);
      }
    }
    ASSERT_EQ(VekWriteMacRegister32(handle, SELKA_CSR_POINTER, 0x12345600 + mode), VEK_SUCCESS);
    EXPECT_EQ(selka->Csr(SELKA_CSR_POINTER), 0x12345600 + mode);
    uint8_t status = 0;
    ASSERT_EQ(VekReadMacRegister8(handle, SELKA_CSR_GENERAL_STATUS, &status), VEK_SUCCESS);
    EXPECT_EQ(status & 0x40, 0x40);
  }
  handle->IoBase = 0;
  uint8_t value = 0;
  EXPECT_EQ(VekReadMacRegister8(handle, 0, &value), VEK_IO_FAILURE);
}

TEST_F(SelkaTest, AnUnmappableWindowFailsInitialisationAndHoldsNothing) {
  Start();
  emu::PhysMem(Platform())->RefuseMappingsAt(selka->function->MemoryBase(), 1);
  EXPECT_EQ(Open(kSelkaAllFlags), VEK_ADAPTER_INIT_FAILED);
  EXPECT_EQ(Global_SelkaBlocksHeld, 0);
  Release();
}

// Set-up takes 256 receive descriptors, then 64 command blocks, then the
// statistics area: a DMA allocation refused anywhere fails the open, and
// the release gives back what was taken before it.
TEST_F(SelkaTest, ARefusedDmaAllocationFailsTheOpenAndLeavesNothing) {
  for (unsigned failAt : {1u, 128u, 256u, 257u, 300u, 320u, 321u}) {
    SCOPED_TRACE(failAt);
    Start();
    emu::HelperDriverModel& helper = *emu::HelperDriverModel::Of(Platform());
    helper.dmaFailAt = helper.dmaAllocations + failAt;
    EXPECT_EQ(Open(kSelkaAllFlags), VEK_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(helper.dmaAllocations - (helper.dmaFailAt - failAt), failAt);
    Release();
    Stop();
  }
}

TEST_F(SelkaTest, BitThirtyAloneAlsoMeasuresTheEeprom) {
  emu::SelkaAdapterConfig config;
  config.eepromWords = 64;
  Start(config);
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_FLASH), VEK_SUCCESS);
  EXPECT_EQ(Block()->EepromSize, 64);
  Release();
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  EXPECT_EQ(Block()->EepromSize, 0);
}

TEST_F(SelkaTest, AFlashOverSixtyFourKilobytesIsMappedForSixtyFour) {
  Start();  // a 128 KiB part
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_FLASH), VEK_SUCCESS);
  EXPECT_EQ(Val(handle->Flash.FlashId), 0xBFD5);
  EXPECT_EQ(Val(handle->Flash.ChipSize), 0x20000u);
  EXPECT_EQ(Val(handle->Flash.FlashAddress), selka->flashBar.base);
  uint32_t size = 0;
  ASSERT_EQ(VekGetFlashSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x10000u);
  // Written through the window while the write enable is on.
  std::vector<uint8_t> image(256);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0xA0 ^ i);
  ASSERT_EQ(VekEraseFlashImage(handle), VEK_SUCCESS);
  ASSERT_EQ(VekWriteFlashImage(handle, image.data(), 256, nullptr), VEK_SUCCESS);
  for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(selka->flash->array.bytes[i], image[i]);
  EXPECT_FALSE(selka->flash->writeEnabled);
}

TEST_F(SelkaTest, ACombinationBoardsExpansionRomIsEnabledAndRestored) {
  emu::SelkaAdapterConfig config;
  config.subsystem = 0x2010;
  Start(config);
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_COMMAND_REGISTER), VEK_SUCCESS);
  EXPECT_EQ(selka->function->Get32(0x30), selka->flashBar.base | 1);
  EXPECT_EQ(handle->ExpansionRomEnabled, 1);
  Release();
  EXPECT_EQ(selka->function->Get32(0x30), 0u);
  // Without the command-register flag the module leaves the ROM alone.
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_FLASH), VEK_SUCCESS);
  EXPECT_EQ(selka->function->Get32(0x30), 0u);
}

TEST_F(SelkaTest, ABoardOnTheMotherboardWithoutARomHasNoFlash) {
  emu::SelkaAdapterConfig config;
  config.eepromWord3 = 0x0800;
  Start(config);
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_FLASH), VEK_SUCCESS);
  EXPECT_EQ(Val(handle->Flash.FlashAddress), 0u);
  uint32_t size = 0;
  EXPECT_EQ(VekGetFlashSize(handle, &size), VEK_FLASH_DOES_NOT_EXIST);
}

}  // namespace
}  // namespace vektest
