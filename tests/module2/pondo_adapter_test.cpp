// Module 2 through the registry and the public functions: which devices it
// drives, set-up and release, register access in both forms, the flash
// window, the EEPROM words and the link.

#include <string.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/module2/pondo_fixture.h"
#include "tests/support/module_branding_sweep.h"
#include "vek/src/adapter/module_registry.h"

namespace vektest {
namespace {

TEST_F(PondoTest, TheFourDeviceIdsAreTheModulesWithOneMacType) {
  ASSERT_EQ(PONDO_DEVICE_ROWS, 4u);
  for (const PondoDevice& device : Global_PondoDevices) {
    SCOPED_TRACE(device.DeviceId);
    emu::PondoAdapterConfig config;
    config.deviceId = device.DeviceId;
    Start(config, false);
    DeviceLocation at = location;
    uint32_t module = 0;
    EXPECT_TRUE(VekDoesAnyModuleSupportDevice(&at, &module));
    EXPECT_EQ(module, 2u);
    EXPECT_EQ(VekModuleGetMacTypeFromPci(&at), PONDO_MAC_TYPE);
    ASSERT_EQ(Open(0), VEK_SUCCESS);
    EXPECT_EQ(VekGetMacType(handle), PONDO_MAC_TYPE);
    EXPECT_EQ(Hw()->MacType, 1u);
    EXPECT_EQ(VekGetAdapterFamily(handle), 2u);
    Release();
  }
  // A neighbour id and another vendor are not the family's.
  VendorInformation other = {VEK_MAKER_PCI_VENDOR_ID, 0x1049, 0, 0, 0};
  EXPECT_FALSE(_VekIsSupportedDeviceModule2FromVendorInfo(&other));
  VendorInformation foreign = {0x1234, PONDO_DEV_PD17_1048, 0, 0, 0};
  EXPECT_FALSE(_VekIsSupportedDeviceModule2FromVendorInfo(&foreign));
  VendorInformation ours = {VEK_MAKER_PCI_VENDOR_ID, PONDO_DEV_PD12_1B48, 0, 0, 0};
  EXPECT_TRUE(_VekIsSupportedDeviceModule2FromVendorInfo(&ours));
  EXPECT_FALSE(_VekIsSupportedDeviceModule2(nullptr));
  EXPECT_EQ(_VekGetValidityCodeModule2(), ModuleValidityCodes[2]);
  EXPECT_EQ(Global_PondoBlocksHeld, 0);
}

TEST_F(PondoTest, BrandingFollowsTheSubsystemAndFallsBack) {
  Start({}, false);
  char text[80];
  uint32_t size = sizeof(text);
  DeviceLocation at = location;
  ASSERT_EQ(VekGetDeviceBrandingString(&at, text, &size), VEK_SUCCESS);
  EXPECT_STREQ(text, "Pondo pd17 10 gigabit long-reach fibre adapter (board A01F)");
  VendorInformation other = {VEK_MAKER_PCI_VENDOR_ID, PONDO_DEV_PD16_1A48, 0x1111, 0x2222, 3};
  size = sizeof(text);
  ASSERT_EQ(_VekGetDeviceBrandingStringModule2FromVendorInfo(&other, text, &size), VEK_SUCCESS);
  EXPECT_STREQ(text, "Pondo pd16 10 gigabit short-reach fibre adapter");
  VendorInformation unknown = {0x1234, 0x5678, 0, 0, 0};
  size = sizeof(text);
  ASSERT_EQ(_VekGetDeviceBrandingStringModule2FromVendorInfo(&unknown, text, &size), VEK_SUCCESS);
  EXPECT_STREQ(text, "Unknown Device");
  EXPECT_EQ(Global_Module2AdapterLookupTable[PONDO_LOOKUP_ROWS - 1].DeviceId, 0xFFFF);
}

TEST(PondoBranding, TheTableMadeFromTheDeviceListHasEveryBoardRowAheadOfItsDevicesRow) {
  const uint16_t kAny = VEK_ANY_SUBSYSTEM_ID;
  const struct {
    uint16_t device;
    uint16_t subsystem;
    const char* text;
    const char* family;
  } expected[] = {
      {PONDO_DEV_PD17_1048, 0xA01F, "Pondo pd17 10 gigabit long-reach fibre adapter (board A01F)",
       "pd17"},
      {PONDO_DEV_PD17_1048, 0xA11F, "Pondo pd17 10 gigabit long-reach fibre adapter (board A11F)",
       "pd17"},
      {PONDO_DEV_PD17_1048, kAny, "Pondo pd17 10 gigabit long-reach fibre adapter", "pd17"},
      {PONDO_DEV_PD1E_109E, 0xA01F, "Pondo pd1e 10 gigabit copper adapter (board A01F)", "pd1e"},
      {PONDO_DEV_PD1E_109E, kAny, "Pondo pd1e 10 gigabit copper adapter", "pd1e"},
      {PONDO_DEV_PD16_1A48, 0xA01F, "Pondo pd16 10 gigabit short-reach fibre adapter (board A01F)",
       "pd16"},
      {PONDO_DEV_PD16_1A48, 0xA11F, "Pondo pd16 10 gigabit short-reach fibre adapter (board A11F)",
       "pd16"},
      {PONDO_DEV_PD16_1A48, kAny, "Pondo pd16 10 gigabit short-reach fibre adapter", "pd16"},
      {PONDO_DEV_PD12_1B48, 0xA01F,
       "Pondo pd12 10 gigabit extended-reach fibre adapter (board A01F)", "pd12"},
      {PONDO_DEV_PD12_1B48, 0xA11F,
       "Pondo pd12 10 gigabit extended-reach fibre adapter (board A11F)", "pd12"},
      {PONDO_DEV_PD12_1B48, kAny, "Pondo pd12 10 gigabit extended-reach fibre adapter", "pd12"},
  };
  ASSERT_EQ(PONDO_LOOKUP_ROWS, std::size(expected) + 1);
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const AdapterLookupEntry& row = Global_Module2AdapterLookupTable[i];
    EXPECT_EQ(row.VendorId, VEK_MAKER_PCI_VENDOR_ID);
    EXPECT_EQ(row.DeviceId, expected[i].device);
    EXPECT_EQ(row.SubsystemVendorId,
              expected[i].subsystem == kAny ? kAny : VEK_MAKER_PCI_VENDOR_ID);
    EXPECT_EQ(row.SubsystemId, expected[i].subsystem);
    EXPECT_EQ(row.RevisionId, VEK_ANY_REVISION);
    EXPECT_STREQ(row.BrandingString, expected[i].text);
    EXPECT_STREQ(row.FamilyString, expected[i].family);
  }
}

TEST(PondoBranding, EveryRecognisedDeviceHasItsOwnText) {
  std::vector<test_support::BrandedDevice> devices =
      test_support::RecognisedDevices(Global_ModuleEntries[2], VEK_MAKER_PCI_VENDOR_ID);
  ASSERT_EQ(devices.size(), 4u);
  for (const test_support::BrandedDevice& device : devices) {
    EXPECT_NE(device.text, "Unknown Device") << std::hex << device.deviceId;
    EXPECT_NE(device.text, "") << std::hex << device.deviceId;
  }
  EXPECT_EQ(
      test_support::BrandingOf(Global_ModuleEntries[2], {VEK_MAKER_PCI_VENDOR_ID, 0x1049, 0, 0, 0}),
      "Unknown Device");
}

TEST_F(PondoTest, OpenWithEveryFlagAndReleaseLeaveNothing) {
  Start();
  uint32_t before39 = pondo->function->Get32(0xE4);
  ASSERT_EQ(Open(kPondoAllFlags), VEK_SUCCESS);
  EXPECT_EQ(pondo->function->Get32(0xE4), (before39 & 0xFF00FFFFu) | 0x2E0000u);
  EXPECT_EQ(Val(handle->Eeprom.SizeInWords), 64u);
  EXPECT_EQ(Val(handle->MaxPacketSize), 0x4000u);
  EXPECT_EQ(Val(handle->Link.AutoNegAdvertisedSpeedDuplex), 0x80u);
  EXPECT_EQ(Hw()->AdapterStopped, 1);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(handle->HardwareInitialized, 1);
  EXPECT_EQ(Reg(PONDO_TCTL), 5u);
  EXPECT_EQ(Reg(PONDO_RCTL) & 0x04038018u, 0x04038018u);
  EXPECT_EQ(Reg(PONDO_START_DEFAULTS), 0xFFFF0000u);
  EXPECT_EQ(pondo->globalResets, 1u);
  EXPECT_EQ(pondo->eepromReloads, 1u);
  ASSERT_EQ(VekSetTransmitUnit(handle, 1), VEK_SUCCESS);
  Release();
  ExpectNothingHeld();
}

TEST_F(PondoTest, AFailedInitialisationGivesBackTheModuleBlock) {
  // The register window cannot be mapped.
  Start();
  emu::PhysMem(Platform())->RefuseMappingsAt(pondo->function->MemoryBase(), 1);
  EXPECT_EQ(Open(0), VEK_ADAPTER_INIT_FAILED);
  EXPECT_EQ(Global_PondoBlocksHeld, 0);
  Release();
  ExpectNothingHeld();
}

struct BoundRow {
  uint32_t offset;
  VekStatus status;
};

TEST_F(PondoTest, RegisterAccessStaysInsideTheWindowInBothForms) {
  const BoundRow rows[] = {{0x1FFFC, VEK_SUCCESS},
                           {0x1FFFD, VEK_INVALID_MAC_REGISTER},
                           {0x1FFFE, VEK_INVALID_MAC_REGISTER},
                           {0x20000, VEK_INVALID_MAC_REGISTER},
                           {0x0022, VEK_INVALID_MAC_REGISTER},
                           {0xFFFFFFFC, VEK_INVALID_MAC_REGISTER}};
  Start();
  // An OS layer that reaches I/O ports (this one never reports it by itself).
  Global_OsVariables.IoMode = 1;
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  for (uint32_t mode : {0u, 1u}) {
    ASSERT_EQ(VekSetIoMode(handle, mode, 0), VEK_SUCCESS);
    for (const BoundRow& row : rows) {
      SCOPED_TRACE(row.offset);
      uint32_t value = 0;
      EXPECT_EQ(VekReadMacRegister32(handle, row.offset, &value), row.status);
      EXPECT_EQ(VekWriteMacRegister32(handle, row.offset, 0), row.status);
    }
    // Both forms reach the same register.
    ASSERT_EQ(VekWriteMacRegister32(handle, PONDO_PAUSE_TIME, 0x100 + mode), VEK_SUCCESS);
    EXPECT_EQ(Reg(PONDO_PAUSE_TIME), 0x100 + mode);
    uint32_t value = 0;
    ASSERT_EQ(VekReadMacRegister32(handle, PONDO_PAUSE_TIME, &value), VEK_SUCCESS);
    EXPECT_EQ(value, 0x100 + mode);
  }
  // No narrow access on this family; no I/O base, no I/O form.
  uint16_t narrow = 0;
  EXPECT_EQ(VekReadMacRegister16(handle, 0, &narrow), VEK_NOT_IMPLEMENTED);
  handle->IoBase = 0;
  uint32_t value = 0;
  EXPECT_EQ(VekReadMacRegister32(handle, PONDO_STATUS, &value), VEK_IO_FAILURE);
  EXPECT_EQ(VekWriteMacRegister32(handle, PONDO_STATUS, 0), VEK_IO_FAILURE);
}

TEST_F(PondoTest, EepromWordsChecksumAndStationAddress) {
  Start();
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  uint16_t word = 0;
  EXPECT_EQ(VekReadEeprom16(handle, 64, &word), VEK_EEPROM_BAD_INDEX);
  EXPECT_EQ(VekWriteEeprom16(handle, 64, 0), VEK_EEPROM_BAD_INDEX);
  ASSERT_EQ(VekReadEeprom16(handle, 63, &word), VEK_SUCCESS);
  EXPECT_EQ(word, pondo->eeprom.words[63]);
  uint16_t checksum = 0;
  ASSERT_EQ(VekCalculateEepromChecksum(handle, &checksum), VEK_SUCCESS);
  EXPECT_EQ(checksum, pondo->eeprom.words[63]);

  uint8_t address[6] = {};
  ASSERT_EQ(VekReadAdapterMacAddress(handle, address), VEK_SUCCESS);
  const uint8_t expected[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
  EXPECT_EQ(memcmp(address, expected, 6), 0);
  EXPECT_EQ(pondo->eeprom.words[0], 0x1002);

  // A word write reaches the part; the checksum update makes the sum hold.
  ASSERT_EQ(VekWriteEeprom16(handle, 20, 0xBEEF), VEK_SUCCESS);
  EXPECT_EQ(pondo->eeprom.words[20], 0xBEEF);
  ASSERT_EQ(VekUpdateEepromChecksum(handle), VEK_SUCCESS);
  uint16_t sum = 0;
  for (uint16_t w : pondo->eeprom.words) sum = static_cast<uint16_t>(sum + w);
  EXPECT_EQ(sum, 0xBABA);
}

TEST_F(PondoTest, TheShadowIsReloadedWholeAfterAWordWrite) {
  Start();
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  uint8_t address[6] = {};
  ASSERT_EQ(VekReadAdapterMacAddress(handle, address), VEK_SUCCESS);
  size_t reads = pondo->microwire->log.size();
  ASSERT_EQ(VekReadAdapterMacAddress(handle, address), VEK_SUCCESS);
  EXPECT_EQ(pondo->microwire->log.size(), reads);  // answered from the shadow
  ASSERT_EQ(VekWriteEeprom16(handle, 21, 0x0001), VEK_SUCCESS);
  ASSERT_EQ(VekUpdateEepromChecksum(handle), VEK_SUCCESS);
  size_t afterWrite = pondo->microwire->log.size();
  ASSERT_EQ(VekReadAdapterMacAddress(handle, address), VEK_SUCCESS);
  size_t wordReads = 0;
  for (size_t i = afterWrite; i < pondo->microwire->log.size(); ++i) {
    wordReads += pondo->microwire->log[i].kind == emu::MicrowireCommand::kRead ? 1 : 0;
  }
  EXPECT_EQ(wordReads, 64u);
}

TEST_F(PondoTest, AnImageWithoutTheAddressFlagKeepsWordsZeroToTwo) {
  Start();
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  std::vector<uint16_t> image(64, 0x1111);
  std::vector<uint16_t> before = pondo->eeprom.words;
  ASSERT_EQ(VekWriteEepromImage(handle, image.data(), 64, 0, nullptr), VEK_SUCCESS);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pondo->eeprom.words[i], before[i]);
  EXPECT_EQ(pondo->eeprom.words[3], 0x1111);
  EXPECT_EQ(pondo->eeprom.words[62], 0x1111);
  uint16_t sum = 0;
  for (uint16_t w : pondo->eeprom.words) sum = static_cast<uint16_t>(sum + w);
  EXPECT_EQ(sum, 0xBABA);
  // Against an equal reference nothing but the checksum is written.
  size_t writes = pondo->eeprom.writes;
  ASSERT_EQ(VekWriteEepromImage(handle, image.data(), 64, 0, image.data()), VEK_SUCCESS);
  EXPECT_EQ(pondo->eeprom.writes, writes + 1);
}

TEST_F(PondoTest, AWriteCycleThatNeverEndsIsReported) {
  emu::PondoAdapterConfig config;
  config.eepromWriteHangs = true;
  Start(config);
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  uint64_t start = NowUs();
  EXPECT_EQ(VekWriteEeprom16(handle, 5, 0x1234), VEK_TIMEOUT_ERROR);
  // 200 polls 50 us apart.
  EXPECT_GE(NowUs() - start, 200u * 50u);
  std::vector<uint16_t> image(64, 0);
  EXPECT_EQ(VekWriteEepromImage(handle, image.data(), 64, 1, nullptr), VEK_TIMEOUT_ERROR);
}

TEST_F(PondoTest, TheFlashWindowFollowsEepromWord15) {
  struct Row {
    uint16_t code;
    bool validChecksum;
    uint32_t window;
  };
  // The part is 128 KiB.
  const Row rows[] = {
      {0, true, 0x10000}, {1, true, 0x20000}, {3, true, 0x20000}, {1, false, 0x10000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    emu::PondoAdapterConfig config;
    config.flashWindowCode = row.code;
    config.validChecksum = row.validChecksum;
    Start(config);
    ASSERT_EQ(Open(VEK_ADAPTER_INIT_FLASH), VEK_SUCCESS);
    EXPECT_EQ(Val(handle->Flash.FlashId), 0xBFD5);
    EXPECT_EQ(Val(handle->Flash.ChipSize), 0x20000u);
    uint32_t size = 0;
    ASSERT_EQ(VekGetFlashSize(handle, &size), VEK_SUCCESS);
    EXPECT_EQ(size, row.window);
    uint64_t mapped = 0, physical = 0;
    ASSERT_EQ(VekGetFlashAddress(handle, &mapped, &physical), VEK_SUCCESS);
    EXPECT_EQ(physical, pondo->flashBar.base);
    // The identification left the part in read mode.
    uint8_t byte = 0;
    ASSERT_EQ(VekReadFlash8(handle, 0, &byte), VEK_SUCCESS);
    EXPECT_EQ(byte, 0xFF);
    Release();
    ExpectNothingHeld();
  }
}

TEST_F(PondoTest, AFlashImageIsWrittenThroughTheWindow) {
  Start();
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_FLASH | VEK_ADAPTER_INIT_NVM), VEK_SUCCESS);
  std::vector<uint8_t> image(0x1000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_EQ(VekEraseFlashImage(handle), VEK_SUCCESS);
  ASSERT_EQ(VekWriteFlashImage(handle, image.data(), static_cast<uint32_t>(image.size()), nullptr),
            VEK_SUCCESS);
  for (size_t i = 0; i < image.size(); ++i) {
    ASSERT_EQ(pondo->flash->array.bytes[i], image[i]) << i;
  }
  EXPECT_FALSE(pondo->flash->writeEnabled);
}

TEST_F(PondoTest, WithoutAFlashPartNothingIsMapped) {
  emu::PondoAdapterConfig config;
  config.flashId = 0;
  Start(config);
  ASSERT_EQ(Open(VEK_ADAPTER_INIT_FLASH), VEK_SUCCESS);
  uint64_t mapped = 0;
  EXPECT_EQ(VekGetFlashAddress(handle, &mapped, nullptr), VEK_FLASH_DOES_NOT_EXIST);
  uint32_t size = 0;
  EXPECT_EQ(VekGetFlashSize(handle, &size), VEK_FLASH_DOES_NOT_EXIST);
  Release();
  ExpectNothingHeld();
}

// A link query whose controller goes at any access, its last (the control
// register's read, after the status read found it there) included, fails
// and reports neither a link nor a loopback mode; so does one whose
// controller went before it.
TEST_F(PondoTest, ALinkQueryOnAControllerThatGoesFails) {
  Start();
  ASSERT_EQ(Open(kPondoAllFlags), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  emu::NicFunction& function = *pondo->function;
  LinkState state = {};
  uint64_t mark = function.busAccesses;
  ASSERT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
  const uint64_t accesses = function.busAccesses - mark;
  ASSERT_GE(accesses, 2u);

  function.SetOffBusPoint({.afterAccesses = function.busAccesses + accesses - 1});
  state = {};
  EXPECT_NE(VekGetLinkState(handle, &state), VEK_SUCCESS);
  EXPECT_TRUE(function.IsOffBus());
  EXPECT_EQ(state.LinkEstablished, 0);
  EXPECT_EQ(state.LoopbackMode, 0u);

  state = {};
  EXPECT_NE(VekGetLinkState(handle, &state), VEK_SUCCESS);
  EXPECT_EQ(state.LinkEstablished, 0);
  EXPECT_EQ(state.LoopbackMode, 0u);
}

TEST_F(PondoTest, LinkStateSettingsAndReset) {
  Start();
  ASSERT_EQ(Open(kPondoAllFlags), VEK_SUCCESS);
  ASSERT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  LinkState state = {};
  ASSERT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
  EXPECT_EQ(state.LinkEstablished, 1);
  EXPECT_EQ(state.LinkSpeedDuplex, 0x80u);
  EXPECT_EQ(state.MediaType, 1u);
  EXPECT_EQ(state.LoopbackMode, 0u);

  LinkSettings settings = handle->Link;
  settings.LoopbackMode = 1;
  settings.AutoNegAdvertisedFlowControl = 3;
  ASSERT_EQ(VekResetLink(handle, &settings, &state), VEK_SUCCESS);
  EXPECT_EQ(state.LoopbackMode, 1u);
  EXPECT_NE(Reg(PONDO_MAC_LOOPBACK) & 0x400u, 0u);
  LinkSettings read = {};
  ASSERT_EQ(VekGetLinkSettings(handle, &read), VEK_SUCCESS);
  EXPECT_EQ(read.LoopbackMode, 1u);
  EXPECT_EQ(read.AutoNegAdvertisedFlowControl, 3u);

  // Mode 0 removes the loopback and sets flow control up; an unknown mode
  // is refused by the hardware code.
  settings.LoopbackMode = 0;
  settings.AutoNegAdvertisedFlowControl = 3;
  ASSERT_EQ(VekResetLink(handle, &settings, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Reg(PONDO_CTRL) & PONDO_CTRL_MAC_LOOPBACK, 0u);
  EXPECT_EQ(Reg(PONDO_CTRL) & (PONDO_CTRL_RFCE | PONDO_CTRL_TFCE),
            PONDO_CTRL_RFCE | PONDO_CTRL_TFCE);
  settings.LoopbackMode = 7;
  EXPECT_EQ(VekResetLink(handle, &settings, nullptr), VEK_INVALID_ADAPTER_HANDLE);

  pondo->SetLink(false);
  EXPECT_EQ(VekHasLinkChanged(handle), 1);
  EXPECT_EQ(VekHasLinkChanged(handle), 0);
  EXPECT_EQ(VekResetLink(handle, nullptr, nullptr), VEK_ADAPTER_NO_LINK);
  ASSERT_EQ(VekGetLinkState(handle, &state), VEK_SUCCESS);
  EXPECT_EQ(state.LinkEstablished, 0);
  EXPECT_EQ(state.LinkSpeedDuplex, 0xFFFFu);
}

TEST_F(PondoTest, SmallOperations) {
  Start();
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  EXPECT_EQ(VekSetPhyDevice(handle, 3), VEK_SUCCESS);
  EXPECT_EQ(VekSetPhyDevice(handle, 2), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetPhyAddress(handle), 3u);
  uint32_t phyId = 7;
  ASSERT_EQ(VekGetPhyId(handle, &phyId), VEK_SUCCESS);
  EXPECT_EQ(phyId, 0u);
  uint32_t capabilities = 0;
  ASSERT_EQ(VekGetLinkCapabilities(handle, &capabilities), VEK_SUCCESS);
  EXPECT_EQ(capabilities, 0x80u);
  EXPECT_EQ(VekGetMediaType(handle), 1u);
  EXPECT_EQ(VekGetFifoSize(handle), 0x48000u);

  ASSERT_EQ(VekSetInterrupts(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(pondo->interruptMask, 0xFFFFFFFFu);
  ASSERT_EQ(VekSetInterrupts(handle, 0), VEK_SUCCESS);
  EXPECT_EQ(pondo->interruptMask, 0u);

  ASSERT_EQ(VekToggleAdapterLed(handle, 0), VEK_SUCCESS);
  EXPECT_NE(Reg(PONDO_CTRL) & PONDO_CTRL_LED_OFF, 0u);
  ASSERT_EQ(VekToggleAdapterLed(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(Reg(PONDO_CTRL) & PONDO_CTRL_LED_OFF, 0u);

  // The pause time reaches the register at the next flow-control set-up.
  ASSERT_EQ(VekSetFlowControlPauseTime(handle, 0x680), VEK_SUCCESS);
  uint32_t pause = 1;
  ASSERT_EQ(VekGetFlowControlPauseTime(handle, &pause), VEK_SUCCESS);
  EXPECT_EQ(pause, 0u);
  LinkSettings settings = handle->Link;
  settings.LoopbackMode = 255;
  settings.AutoNegAdvertisedFlowControl = 2;
  VekResetLink(handle, &settings, nullptr);
  ASSERT_EQ(VekGetFlowControlPauseTime(handle, &pause), VEK_SUCCESS);
  EXPECT_EQ(pause, 0x680u);
}

TEST_F(PondoTest, FifoDwordsThroughThePagedWindows) {
  Start();
  ASSERT_EQ(Open(0), VEK_SUCCESS);
  uint32_t start = 0, end = 0;
  ASSERT_EQ(VekGetFifoRange(handle, 0, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0x10000u);
  ASSERT_EQ(VekGetFifoRange(handle, 1, &start, &end), VEK_SUCCESS);
  EXPECT_EQ(start, 0x10000u);
  EXPECT_EQ(end, 0x12000u);
  for (uint32_t index : {0u, 0x3FFu, 0x1234u, 0xFFFFu, 0x10000u, 0x11FFFu}) {
    SCOPED_TRACE(index);
    uint32_t value = 0;
    ASSERT_EQ(VekReadFifo32(handle, index, &value), VEK_SUCCESS);
    EXPECT_EQ(value, (index * 4) ^ 0xF1F00000u);
  }
  uint32_t value = 0;
  EXPECT_EQ(VekReadFifo32(handle, 0x12000, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekReadFifo32(handle, 0x40000000, &value), VEK_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vektest
