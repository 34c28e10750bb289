// Module 6's frame: identification and branding, the two register windows
// and their bounds, initialisation by its flags, release, start and stop.

#include <string.h>

#include <iterator>

#include "tests/module6/sulto_fixture.h"
#include "tests/support/module_branding_sweep.h"
#include "vek/adapters/module6/sulto_devices.h"
#include "vek/src/adapter/module_registry.h"

namespace sultotest {
namespace {

using FrameTest = SultoTest;

// Asks the same question three ways, by location, by MAC type and by vendor information, and wants
// one answer. An unrecognised device is no error for the type lookup: 0x15A6 returns VEK_SUCCESS
// with type 0, and the two support checks then say no.
TEST_F(FrameTest, DeviceIdsGiveTheirMacTypesAndOthersAreRefused) {
  struct Case {
    uint16_t vendor;
    uint16_t device;
    uint64_t macType;
  } cases[] = {
      {0x7A1E, SULTO_DEV_SA02_15A4, 0x60001},
      {0x7A1E, SULTO_DEV_SA02_15D0, 0x60001},
      {0x7A1E, SULTO_DEV_SA02_15D5, 0x60001},
      {0x7A1E, SULTO_DEV_SA02_VF_15A5, 0x60002},
      {0x7A1E, 0x15A6, 0},
      {0x8086, SULTO_DEV_SA02_15A4, 0},
  };
  // Each case takes a slot of its own, so a lookup by location meets that case's device and not
  // one added on an earlier pass.
  uint8_t slot = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    emu::SultoDeviceConfig config = Pf(c.device);
    config.vendorId = c.vendor;
    config.address = {0, 0, slot++, 0};
    Add(config);
    DeviceLocation location = Location(0, config.address.device, 0);
    // 7 is a type no row expects, so a lookup that returned success without writing its result
    // would fail even on the rows that want 0.
    uint64_t macType = 7;
    EXPECT_EQ(_VekGetMacTypeFromPciModule6(&location, &macType), VEK_SUCCESS);
    EXPECT_EQ(macType, c.macType);
    EXPECT_EQ(_VekIsSupportedDeviceModule6(&location), c.macType != 0);
    VendorInformation info = {};
    info.VendorId = c.vendor;
    info.DeviceId = c.device;
    EXPECT_EQ(_VekIsSupportedDeviceModule6FromVendorInfo(&info), c.macType != 0);
  }
  // The hardware layer's own check: another vendor leaves the type alone.
  SultoHw hw = {};
  // The device number is one that is accepted under 0x7A1E, so the vendor alone causes the
  // refusal.
  hw.vendor_id = 0x8086;
  hw.device_id = SULTO_DEV_SA02_15A4;
  EXPECT_EQ(sulto_set_mac_type(&hw), SULTO_ERR_UNSUPPORTED_DEVICE);
  EXPECT_EQ(hw.mac_type, 0u);
}

TEST_F(FrameTest, BrandingOf15D0IsTheSameWithAndWithoutTheMakersSubsystem) {
  auto text = [](uint16_t device, uint16_t subVendor, uint16_t sub) {
    VendorInformation info = {};
    info.VendorId = 0x7A1E;
    info.DeviceId = device;
    info.SubsystemVendorId = subVendor;
    info.SubsystemId = sub;
    char buffer[128] = {};
    uint32_t size = sizeof(buffer);
    EXPECT_EQ(_VekGetDeviceBrandingStringModule6FromVendorInfo(&info, buffer, &size), VEK_SUCCESS);
    // The size goes in as the buffer's capacity and comes back as the text's length, without the
    // terminating zero.
    EXPECT_EQ(size, strlen(buffer));
    return std::string(buffer);
  };
  std::string maker = text(SULTO_DEV_SA02_15D0, 0x7A1E, 0x0001);
  EXPECT_FALSE(maker.empty());
  // Subsystem 0x1234/0x5678 belongs to no row of its own, so this text comes from the device's
  // wildcard row, while the maker's pair has a row to itself. The two rows must carry equal text.
  EXPECT_EQ(maker, text(SULTO_DEV_SA02_15D0, 0x1234, 0x5678));
  EXPECT_EQ(text(SULTO_DEV_SA02_15D5, 0x7A1E, 0x0001), text(SULTO_DEV_SA02_15D5, 0, 0));
  EXPECT_NE(text(SULTO_DEV_SA02_15A4, 0, 0), text(SULTO_DEV_SA02_VF_15A5, 0, 0));
  EXPECT_EQ(text(0x1234, 0, 0), "Unknown Device");

  // A buffer too small for the text is told the length it needs.
  VendorInformation info = {};
  info.VendorId = 0x7A1E;
  info.DeviceId = SULTO_DEV_SA02_15D0;
  char small[4] = {};
  uint32_t size = sizeof(small);
  EXPECT_EQ(_VekGetDeviceBrandingStringModule6FromVendorInfo(&info, small, &size),
            VEK_NOT_ENOUGH_SPACE);
  // As on success, the length reported leaves out the terminator.
  EXPECT_EQ(size, maker.size());
}

TEST(SultoBranding, EveryRecognisedDeviceHasItsOwnText) {
  std::vector<test_support::BrandedDevice> devices =
      test_support::RecognisedDevices(Global_ModuleEntries[6], VEK_MAKER_PCI_VENDOR_ID);
  // The four are 15A4, 15A5, 15D0 and 15D5. The two that also have a subsystem row count once, so
  // this number follows devices and not table rows.
  ASSERT_EQ(devices.size(), 4u);
  for (const test_support::BrandedDevice& device : devices) {
    EXPECT_NE(device.text, "Unknown Device") << std::hex << device.deviceId;
    EXPECT_NE(device.text, "") << std::hex << device.deviceId;
  }
  EXPECT_EQ(
      test_support::BrandingOf(Global_ModuleEntries[6], {VEK_MAKER_PCI_VENDOR_ID, 0x15A6, 0, 0, 0}),
      "Unknown Device");
}

TEST(SultoBranding, TheTableHasItsRowsInOrder) {
  // The identity columns row by row, written out here rather than taken from
  // the device list: a row the list makes wrongly, or in another place, shows.
  const uint16_t kMaker = VEK_MAKER_PCI_VENDOR_ID;
  struct Row {
    uint16_t vendor, device, subVendor, sub;
  } expected[] = {
      {kMaker, SULTO_DEV_SA02_15A4, 0xFFFF, 0xFFFF},
      {kMaker, SULTO_DEV_SA02_VF_15A5, 0xFFFF, 0xFFFF},
      {kMaker, SULTO_DEV_SA02_15D0, kMaker, 0x0001},
      {kMaker, SULTO_DEV_SA02_15D0, 0xFFFF, 0xFFFF},
      {kMaker, SULTO_DEV_SA02_15D5, kMaker, 0x0001},
      {kMaker, SULTO_DEV_SA02_15D5, 0xFFFF, 0xFFFF},
      {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
  };
  // The table ends at its fallback row.
  size_t rows = 1;
  while (Global_Module6AdapterLookupTable[rows - 1].VendorId != 0xFFFF) ++rows;
  // An assertion that ends the test, because the loop below indexes the table by the length of the
  // expected list and would run past a shorter table. The count includes the fallback: six device
  // rows and the 0xFFFF row make 7.
  ASSERT_EQ(rows, std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const AdapterLookupEntry& row = Global_Module6AdapterLookupTable[i];
    EXPECT_EQ(row.VendorId, expected[i].vendor);
    EXPECT_EQ(row.DeviceId, expected[i].device);
    EXPECT_EQ(row.SubsystemVendorId, expected[i].subVendor);
    EXPECT_EQ(row.SubsystemId, expected[i].sub);
    EXPECT_EQ(row.RevisionId, 0xFF);
    EXPECT_EQ(row.Filler, 0xFF);
    EXPECT_STREQ(row.FamilyString, "");
  }
  // Index 6 is the fallback, the last of the seven rows, and has to move when a row is added above
  // it.
  EXPECT_STREQ(Global_Module6AdapterLookupTable[6].BrandingString, "Unknown Device");
}

// Ties the device list to both of its users: the hardware layer must give the row's own MAC type,
// and branding must give the row's text. The subsystem pair matches no maker row, so the wildcard
// text is compared.
TEST(SultoBranding, EveryListedDeviceIsRecognisedAndBrandedFromItsRow) {
  for (const SultoDeviceRow& row : Global_SultoDevices) {
    SCOPED_TRACE(testing::Message() << std::hex << row.device_id);
    SultoHw hw = {};
    hw.vendor_id = VEK_MAKER_PCI_VENDOR_ID;
    hw.device_id = row.device_id;
    ASSERT_EQ(sulto_set_mac_type(&hw), SULTO_SUCCESS);
    EXPECT_EQ(hw.mac_type, row.mac_type);
    EXPECT_EQ(test_support::BrandingOf(Global_ModuleEntries[6],
                                       {VEK_MAKER_PCI_VENDOR_ID, row.device_id, 0x1234, 0x5678, 0}),
              row.text);
  }
}

// The top bit of a register number picks the window and the rest is a word index into it. The
// first window holds 0x100000 words, so 0x000FFFFF is its last; the second holds 0x1000000, so
// 0x80FFFFFF is its last. Reads and writes must refuse the same numbers.
TEST_F(FrameTest, RegisterNumbersAreCheckedAgainstTheirWindow) {
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0);
  struct Case {
    uint32_t reg;
    VekStatus status;
  } cases[] = {
      {0x000FFFFF, VEK_SUCCESS},
      {0x00100000, VEK_INVALID_MAC_REGISTER},
      {0x7FFFFFFF, VEK_INVALID_MAC_REGISTER},
      {0x80FFFFFF, VEK_SUCCESS},
      {0x81000000, VEK_INVALID_MAC_REGISTER},
      {0xFFFFFFFF, VEK_INVALID_MAC_REGISTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    uint32_t value = 0;
    EXPECT_EQ(VekReadMacRegister32(handle, c.reg, &value), c.status);
    EXPECT_EQ(VekWriteMacRegister32(handle, c.reg, 0x5A5A5A5A), c.status);
  }
  // The loop has just written 0x5A5A5A5A to this register, so the read below must show the newer
  // value.
  device->Poke(0x000FFFFF, 0x12345678);
  uint32_t value = 0;
  EXPECT_EQ(VekReadMacRegister32(handle, 0x000FFFFF, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(VekWriteMacRegister32(handle, 0x80000123, 0xCAFE), VEK_SUCCESS);
  EXPECT_EQ(device->PeekBar4(0x123), 0xCAFEu);
}

// In this mode a number in the second window is a byte offset. The window is still 0x1000000
// words, now counted as 0x4000000 bytes, so the last word that fits starts at 0x3FFFFFC.
TEST_F(FrameTest, AlternateModeTakesByteOffsetsThatStayInsideTheWindow) {
  emu::SultoDeviceConfig config = Pf();
  config.altMode = 1;
  std::shared_ptr<emu::SultoDevice> device = OpenPf(0, config);
  EXPECT_EQ(Hw()->alt_mode, 1);
  uint32_t value = 0;
  EXPECT_EQ(VekReadMacRegister32(handle, 0x83FFFFFC, &value), VEK_SUCCESS);
  // A word that would run past the window, or an unaligned one.
  EXPECT_EQ(VekReadMacRegister32(handle, 0x83FFFFFD, &value), VEK_INVALID_MAC_REGISTER);
  EXPECT_EQ(VekReadMacRegister32(handle, 0x83FFFFFF, &value), VEK_INVALID_MAC_REGISTER);
  EXPECT_EQ(VekReadMacRegister32(handle, 0x84000000, &value), VEK_INVALID_MAC_REGISTER);
  // Offset 0x102 is far from the window's end, so alignment alone (0x102 leaves 2 when divided by
  // 4) refuses it.
  EXPECT_EQ(VekReadMacRegister32(handle, 0x80000102, &value), VEK_INVALID_MAC_REGISTER);
  EXPECT_EQ(VekWriteMacRegister32(handle, 0x80000400, 0xBEEF), VEK_SUCCESS);
  EXPECT_EQ(device->PeekBar4(0x100), 0xBEEFu) << "byte offset 0x400 is word 0x100";
}

TEST_F(FrameTest, WithoutTheSecondWindowGlobalRegistersAndFlashAreOff) {
  emu::SultoDeviceConfig config = Pf();
  config.bar4Allowed = false;
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash, config);
  EXPECT_EQ(Block()->bar4_enabled, 0);
  EXPECT_EQ(Adapter()->SecondRegisterWindow, 0u);
  // These numbers lie within the second window's bounds. The status therefore has to tell an
  // absent window from a bad register number, which would give VEK_INVALID_MAC_REGISTER.
  for (uint32_t reg : {0x80000000u, 0x80000C29u, 0x80000800u}) {
    uint32_t value = 0;
    EXPECT_EQ(VekReadMacRegister32(handle, reg, &value), VEK_FEATURE_NOT_ENABLED_IN_HW);
    EXPECT_EQ(VekWriteMacRegister32(handle, reg, 1), VEK_FEATURE_NOT_ENABLED_IN_HW);
  }
  EXPECT_TRUE(device->spi->headers.empty()) << "flash identification skipped";
  EXPECT_EQ(Adapter()->Flash.FlashId, 0u);
  uint16_t id = 0;
  EXPECT_EQ(VekGetFlashChipId(handle, &id), VEK_RESOURCE_UNAVAILABLE);
}

// Bits 1 and 2 are refused singly, together, and together with bit 30. The block count is compared
// inside the loop, so a leak is pinned to the flags that caused it.
TEST_F(FrameTest, RegisterAccessModesAreRefusedBeforeAnythingIsAllocated) {
  emu::SultoDeviceConfig config = Pf();
  Add(config);
  for (uint32_t flags : {0x2u, 0x4u, 0x6u, 0x40000006u}) {
    SCOPED_TRACE(flags);
    VekAdapterHandle h = nullptr;
    EXPECT_EQ(Open(flags, config, &h), VEK_INVALID_PARAMETER);
    EXPECT_EQ(Global_SultoBlocksHeld, startBlocks);
  }
  ExpectNothingHeld();
}

// The hardware layer already knows its 128 queues, yet the block has no queue arrays and a
// transmit count of 0. Start and stop must cope with that half-filled state.
TEST_F(FrameTest, WithoutTransmitSetUpInitialisationEndsAfterThePepNumber) {
  emu::SultoDeviceConfig config = Pf();
  config.vpd = Vpd({'7', 0});
  std::shared_ptr<emu::SultoDevice> device = OpenPf(kInitFlash, config);
  SultoAdapterInterface* block = Block();
  EXPECT_EQ(block->pep_number, 7);
  EXPECT_EQ(block->tx_queues, nullptr);
  EXPECT_EQ(block->rx_queues, nullptr);
  EXPECT_EQ(block->tx_queue_count, 0u);
  EXPECT_EQ(Hw()->queue_count, 128);
  EXPECT_EQ(Hw()->mac_type, 1u);
  EXPECT_NE(Adapter()->Flash.FlashId, 0u) << "bit 30 identified the flash";
  // The log holds reads as well as writes, so an unchanged length after the stop means BAR 0 was
  // not touched at all.
  size_t writes = device->bar0->log.size();
  EXPECT_EQ(VekStopAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(device->bar0->log.size(), writes) << "stop does nothing";
  EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
  // Begins at the old length, so that only accesses made by the start are judged.
  for (size_t i = writes; i < device->bar0->log.size(); ++i) {
    EXPECT_FALSE(device->bar0->log[i].write) << "start only reads queue 0's transmit mode";
  }
}

TEST_F(FrameTest, AFailedInitialisationLeavesNoWindowMapped) {
  emu::SultoDeviceConfig config = Pf();
  std::shared_ptr<emu::SultoDevice> device = Add(config);
  // BAR 0 without an address: the MSI-X window maps, the register window
  // cannot.
  device->function->Set32(0x10, 0x4);
  // The 0x4 written above keeps the type bits of a 64-bit memory BAR, whose upper address half
  // sits at 0x14. Both halves have to be zero for the BAR to have no address.
  device->function->Set32(0x14, 0);
  VekAdapterHandle h = nullptr;
  EXPECT_EQ(Open(0, config, &h), VEK_ADAPTER_INIT_FAILED);
  ExpectNothingHeld();
}

TEST_F(FrameTest, ReleaseUnmapsEveryWindowAndFreesTheBlock) {
  emu::SultoDeviceConfig config = Pf();
  Add(config);
  VekAdapterHandle h = nullptr;
  ASSERT_EQ(Open(kInitFlash | kInitNvm, config, &h), VEK_SUCCESS);
  // Checked while the adapter is open, because the final check that nothing is held would also
  // pass if no window had ever been mapped.
  EXPECT_EQ(platform.mmio.Count(), startMappings + 3);
  EXPECT_EQ(Close(h), VEK_SUCCESS);
  ExpectNothingHeld();
}

TEST_F(FrameTest, IdentityAnswersOfTheFrame) {
  OpenPf(0);
  EXPECT_EQ(_VekSultoGetAdapterFamily(handle), 6u);
  uint32_t offset = 0;
  EXPECT_EQ(_VekSultoGetOriginalETrackIdOffset(&offset), VEK_SUCCESS);
  EXPECT_EQ(offset, 84u);
  // Starts at 1 so that an output left unwritten does not pass for a physical address. The mapped
  // address is the return value; the physical one comes back through the pointer.
  uint64_t physical = 1;
  EXPECT_EQ(_VekSultoGetRegisterSetAddress(handle, &physical), Adapter()->RegisterWindow);
  EXPECT_EQ(physical, Adapter()->RegisterWindowPhysical);
  // Slots the module leaves empty answer as such.
  EXPECT_EQ(VekResetPhy(handle), VEK_NOT_IMPLEMENTED);
}

}  // namespace
}  // namespace sultotest
