// Module 4's frame: recognition, branding, initialisation, register access
// with its banks, the blank device, reset and release.

#include <string.h>

#include "tests/module4/vardo_fixture.h"
#include "tests/support/module_branding_sweep.h"
#include "vek/src/adapter/module_registry.h"

namespace vardotest {
namespace {

class VardoFrameTest : public VardoTest {};

// Recognition needs both the vendor and the device number to match: the same device numbers under
// the maker's vendor number are refused. These tests work from plain identity records and need no
// emulated platform.
TEST(VardoIdentity, DevicesOfModuleFoursOwnVendorId) {
  struct Case {
    uint16_t vendor;
    uint16_t device;
    bool supported;
  };
  const Case cases[] = {
      {VEK_MODULE4_PCI_VENDOR_ID, VARDO_DEV_VA01_0100, true},
      {VEK_MODULE4_PCI_VENDOR_ID, VARDO_DEV_VA02_0110, true},
      {VEK_MODULE4_PCI_VENDOR_ID, 0x0101, false},
      {VEK_MODULE4_PCI_VENDOR_ID, 0x0000, false},
      {VEK_MAKER_PCI_VENDOR_ID, VARDO_DEV_VA01_0100, false},
      {VEK_MAKER_PCI_VENDOR_ID, VARDO_DEV_VA02_0110, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.device);
    VendorInformation identity = {c.vendor, c.device, c.vendor, 0x0001, 1};
    EXPECT_EQ(_VekIsSupportedDeviceModule4FromVendorInfo(&identity), c.supported);
    // Both devices share one MAC type, and an unsupported identity gives zero rather than an
    // error.
    EXPECT_EQ(_VekVardoGetMacTypeFromVendorInfo(&identity), c.supported ? 0x40001u : 0u);
  }
  uint64_t macType = 0;
  // The MAC type is given even for a null location, while the support check below answers false
  // for one. Success here therefore says nothing about whether a device is supported.
  EXPECT_EQ(_VekGetMacTypeFromPciModule4(nullptr, &macType), VEK_SUCCESS);
  EXPECT_EQ(macType, 0x40001u);
  EXPECT_FALSE(_VekIsSupportedDeviceModule4(nullptr));
  EXPECT_TRUE(_VekIsActiveModule4());
  EXPECT_EQ(_VekGetValidityCodeModule4(), ModuleValidityCodes[4]);
  EXPECT_FALSE(_VekIsAnvmSupportedByAdapterFamilyModule4(nullptr));
}

// The text depends on device and subsystem together, then on the device alone, then falls back to
// "Unknown Device". Subsystem 0x0002 shows this: it has its own text under device 0x0110 but gets
// the general one under 0x0100.
TEST(VardoIdentity, BrandingRowsAndTheFallback) {
  struct Case {
    uint16_t device;
    uint16_t subsystem;
    const char* text;
  };
  const Case cases[] = {
      {VARDO_DEV_VA01_0100, 0x0001, "Vardo va01 10 gigabit cluster adapter, dual-port fibre"},
      {VARDO_DEV_VA01_0100, 0x7777, "Vardo va01 10 gigabit cluster adapter"},
      {VARDO_DEV_VA01_0100, 0x0002, "Vardo va01 10 gigabit cluster adapter"},
      {VARDO_DEV_VA02_0110, 0x0001, "Vardo va02 10 gigabit cluster adapter, dual-port SerDes"},
      {VARDO_DEV_VA02_0110, 0x0002, "Vardo va02 10 gigabit cluster adapter, gigabit copper port"},
      {VARDO_DEV_VA02_0110, 0x0009, "Vardo va02 10 gigabit cluster adapter"},
      {0x0200, 0x0001, "Unknown Device"},
  };
  for (const Case& c : cases) {
    VendorInformation identity = {VEK_MODULE4_PCI_VENDOR_ID, c.device, VEK_MODULE4_PCI_VENDOR_ID,
                                  c.subsystem, 3};
    char text[80] = {};
    uint32_t size = sizeof(text);
    // An unknown device still returns success, so a caller has to look at the text to notice the
    // fallback.
    EXPECT_EQ(_VekGetDeviceBrandingStringModule4FromVendorInfo(&identity, text, &size),
              VEK_SUCCESS);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(size, strlen(c.text));
  }
  // Five rows made from the device list, each of the family, and the fallback.
  ASSERT_EQ(VARDO_LOOKUP_ROWS, 6u);
  // The bound i + 1 leaves out the last of the six rows, which is the fallback and is checked
  // separately below.
  for (uint32_t i = 0; i + 1 < VARDO_LOOKUP_ROWS; ++i) {
    EXPECT_STREQ(Global_Module4AdapterLookupTable[i].FamilyString, "Vardo") << i;
  }
  EXPECT_EQ(Global_Module4AdapterLookupTable[VARDO_LOOKUP_ROWS - 1].DeviceId, 0xFFFF);
  // A short buffer gets the text cut, terminated, and the length it needs.
  VendorInformation identity = {VEK_MODULE4_PCI_VENDOR_ID, VARDO_DEV_VA01_0100,
                                VEK_MODULE4_PCI_VENDOR_ID, 9, 3};
  char text[8] = {};
  uint32_t size = sizeof(text);
  EXPECT_EQ(_VekGetDeviceBrandingStringModule4FromVendorInfo(&identity, text, &size),
            VEK_NOT_ENOUGH_SPACE);
  // Eight bytes hold seven characters and the terminator. The size comes back as 37, the full
  // text's length without its terminator.
  EXPECT_STREQ(text, "Vardo v");
  EXPECT_EQ(size, strlen("Vardo va01 10 gigabit cluster adapter"));
}

// Ties recognition to branding: a device number added to the first without a text in the second
// would come out here as "Unknown Device". The exact count of two also makes a newly recognised
// device show up.
TEST(VardoIdentity, EveryRecognisedDeviceHasItsOwnText) {
  std::vector<test_support::BrandedDevice> devices =
      test_support::RecognisedDevices(Global_ModuleEntries[4], VEK_MODULE4_PCI_VENDOR_ID);
  ASSERT_EQ(devices.size(), 2u);
  for (const test_support::BrandedDevice& device : devices) {
    EXPECT_NE(device.text, "Unknown Device") << std::hex << device.deviceId;
    EXPECT_NE(device.text, "") << std::hex << device.deviceId;
  }
  EXPECT_TRUE(
      test_support::RecognisedDevices(Global_ModuleEntries[4], VEK_MAKER_PCI_VENDOR_ID).empty());
  // Branding can be asked about a device that is not recognised, and 0x0120 must then get the
  // fallback text.
  EXPECT_EQ(test_support::BrandingOf(Global_ModuleEntries[4],
                                     {VEK_MODULE4_PCI_VENDOR_ID, 0x0120, 0, 0, 0}),
            "Unknown Device");
}

// The first port's adapter stays open while the second is opened, so the two must not share their
// block or register window. Flags of 0 leave out the PHY, flash and traffic set-up, so what is
// checked here comes from basic initialisation alone.
TEST_F(VardoFrameTest, BothPortsInitialiseWithTheirFunctionNumber) {
  Start();
  for (unsigned port = 0; port < 2; ++port) {
    DeviceLocation location = PortLocation(port);
    EXPECT_TRUE(_VekIsSupportedDeviceModule4(&location));
    // Starting from 99 shows that the call really stored the module number.
    uint32_t module = 99;
    EXPECT_TRUE(VekDoesAnyModuleSupportDevice(&location, &module));
    EXPECT_EQ(module, 4u);
    char text[80] = {};
    uint32_t size = sizeof(text);
    EXPECT_EQ(_VekGetDeviceBrandingStringModule4(&location, text, &size), VEK_SUCCESS);
    EXPECT_STREQ(text, "Vardo va01 10 gigabit cluster adapter, dual-port fibre");

    VekAdapterHandle handle = OpenOrFail(port, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(VekGetMacType(handle), 0x40001u);
    EXPECT_EQ(VekGetAdapterFamily(handle), 4u);
    VardoInterface* vardo = VardoBlock(handle);
    ASSERT_NE(vardo, nullptr);
    // A port is opened through the PCI function of the same number, and the module's block must
    // keep that number, since the register bank is chosen by port.
    EXPECT_EQ(vardo->Port, port);
    EXPECT_EQ(vardo->Adapter, handle);
    EXPECT_EQ(vardo->Window, handle->RegisterWindow);
    EXPECT_EQ(VekGetTxQueueCount(handle), 1u);
    EXPECT_EQ(handle->MaxPacketSize, 2048u);
    EXPECT_EQ(handle->LargestReceiveCopy, 2048u);
    uint64_t physical = 0;
    // One call gives two addresses: it returns the mapped pointer and stores the physical base,
    // which must be that of the port's own PCI function.
    EXPECT_EQ(VekGetRegisterSetAddress(handle, &physical), handle->RegisterWindow);
    EXPECT_EQ(physical, card->functions[port]->MemoryBase());
  }
  // A location that is not the family's is refused by the module itself.
  DeviceLocation other = Location(0, 3, 0);
  VekAdapterHandle handle = nullptr;
  // Calling the module's entry directly bypasses the search for a supporting module, so the module
  // has to do its own check of the location.
  EXPECT_EQ(_VekInitializeAdapterModule4(&other, nullptr, &handle, 0),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
  char text[8] = {};
  uint32_t size = sizeof(text);
  EXPECT_EQ(_VekGetDeviceBrandingStringModule4(&other, text, &size),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
}

TEST_F(VardoFrameTest, WindowRegistersStayInsideTheFourKilobytes) {
  Start();
  VekAdapterHandle handle = OpenOrFail(0, 0);
  struct Case {
    uint32_t offset;
    VekStatus status;
  };
  // 0xFFD to 0xFFF would run into the unmapped page after the window.
  const Case cases[] = {{0xFFC, VEK_SUCCESS},
                        {0xFFD, VEK_INVALID_MAC_REGISTER},
                        {0xFFF, VEK_INVALID_MAC_REGISTER},
                        {0x1000, VEK_INVALID_MAC_REGISTER},
                        {0x31, VEK_INVALID_MAC_REGISTER},
                        {0xFFFFFFFC, VEK_INVALID_MAC_REGISTER}};
  // A register is four bytes wide, so 0xFFC is the last offset that fits: 0xFFC + 4 is 0x1000.
  // 0x31 lies inside the window but is not aligned. 0xFFFFFFFC + 4 wraps to 0 in 32 bits, so a
  // limit check made by adding the width first would let it through.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // The log's length is taken before both calls, so neither the refused write nor the refused
    // read may leave an access.
    size_t before = card->Registers(0).log.size();
    EXPECT_EQ(VekWriteMacRegister32(handle, c.offset, 0x12345678), c.status);
    uint32_t value = 0;
    EXPECT_EQ(VekReadMacRegister32(handle, c.offset, &value), c.status);
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(value, 0x12345678u);
    } else {
      EXPECT_EQ(card->Registers(0).log.size(), before) << "nothing reached the window";
    }
  }
  EXPECT_EQ(_VekVardoReadMacRegister32(handle, 0, nullptr), VEK_INVALID_PARAMETER);
}

// Port 0 reaches indexed registers through the pair at 0x50 and 0x54, port 1 through 0x58 and
// 0x5C. The MDIO frame register at 0x2084 is the exception and goes through 0x50 for both ports,
// which only the pass for port 1 can tell apart.
TEST_F(VardoFrameTest, IndexedRegistersUseThePortsBankButTheMdioFrameBankZero) {
  Start();
  for (unsigned port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    VekAdapterHandle handle = OpenOrFail(port, 0);
    emu::RegisterFile& file = card->Registers(port);
    file.log.clear();
    EXPECT_EQ(VekWriteIndexedMacRegister32(handle, 0x6010, 0xA5), VEK_SUCCESS);
    uint32_t value = 0;
    EXPECT_EQ(VekReadIndexedMacRegister32(handle, 0x6010, &value), VEK_SUCCESS);
    EXPECT_EQ(value, 0xA5u);
    // The write and the read each set the index again, hence two index writes for two transfers.
    // Relying on the index left by an earlier access would break this count.
    EXPECT_EQ(file.Count(0x50 + 8 * port, true), 2u);
    EXPECT_EQ(file.Count(0x54 + 8 * port, true, true), 2u);

    // The log is emptied so that the transfers above do not count towards the frame's single index
    // write.
    file.log.clear();
    EXPECT_EQ(VekWriteIndexedMacRegister32(handle, 0x2084, 0x60020000), VEK_SUCCESS);
    EXPECT_EQ(file.Count(0x50, true), 1u);
    EXPECT_EQ(file.Count(0x58, true), 0u);
    EXPECT_EQ(card->mdioFrames.back(), 0x60020000u) << "the frame reached the MDIO engine";
    VekReleaseAdapter(handle);
  }
}

// A blank EEPROM or a blank flash is enough to drop the traffic flag, although all flags were
// asked for. Initialisation still succeeds, so that such a card can be opened.
TEST_F(VardoFrameTest, ABlankDeviceInitialisesWithoutTransmitAndReceive) {
  struct Case {
    const char* name;
    bool blankEeprom;
    bool blankFlash;
  };
  const Case cases[] = {{"EEPROM", true, false}, {"flash", false, true}, {"both", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::VardoCardConfig config;
    config.blankEeprom = c.blankEeprom;
    config.blankFlash = c.blankFlash;
    // The helper driver is running here, so the lack of queues cannot be put down to missing DMA
    // memory.
    Start(config);
    VekAdapterHandle handle = OpenOrFail(0);
    EXPECT_EQ(handle->InitFlags & 0x80000000u, 0u);
    // Start reports success without starting anything. Code that needs traffic must look at
    // Started or the flags, not at the status.
    EXPECT_EQ(VekStartAdapter(handle), VEK_SUCCESS);
    EXPECT_EQ(handle->Started, 0);
    EXPECT_TRUE(card->queues.requests.empty()) << "no queue was built";
    EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
    EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
    ExpectNothingHeld();
  }
}

// A reset also starts an adapter that VekStartAdapter was not called for: Started goes from 0 to
// 1.
TEST_F(VardoFrameTest, AResetOfANeverStartedAdapterResetsHardwareAndPhyThenStarts) {
  Start();
  VekAdapterHandle handle = OpenOrFail(0);
  EXPECT_EQ(handle->Started, 0);
  // Opening with all flags may already have started the firmware, so the count is taken now and
  // only compared as larger later. The control writes are cleared for the same reason.
  uint64_t starts = card->tenGig[0]->firmwareStarts;
  card->controlWrites.clear();
  EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
  EXPECT_EQ(handle->Started, 1);
  // The reset needs at least two control writes, one that clears bits and one that sets them
  // again.
  ASSERT_GE(card->controlWrites.size(), 2u);
  // Bits 16 and 20 cleared, then the port's bits set again.
  EXPECT_EQ(card->controlWrites.back().value & 0x1Du, 0x1Du);
  EXPECT_GT(card->tenGig[0]->firmwareStarts, starts) << "the PHY firmware was started";
  EXPECT_EQ(card->Indexed(0x2000), 1u) << "the pre-queue script enabled the transmit unit";
  EXPECT_EQ(card->queues.queuePairs.count(16), 1u);
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

// The first adapter is stopped before its release, the second is released while still started.
// Release must therefore take down queues and units by itself, and the closing check looks at both
// ports.
TEST_F(VardoFrameTest, ReleaseGivesBackWindowBlockAndQueues) {
  Start();
  VekAdapterHandle first = OpenOrFail(0);
  VekAdapterHandle second = OpenOrFail(1);
  EXPECT_EQ(VekStartAdapter(first), VEK_SUCCESS);
  EXPECT_EQ(VekStartAdapter(second), VEK_SUCCESS);
  // Shows that DMA memory is really held while running. Without this the check after release could
  // pass with nothing ever allocated.
  EXPECT_GT(DmaRowsHeld(), 0u);
  // Four queues per port on two ports make eight.
  EXPECT_EQ(card->queues.LiveQueues(), 8u)
      << "per port two completion queues, the event queue, the queue pair";
  EXPECT_EQ(VekStopAdapter(first), VEK_SUCCESS);
  EXPECT_EQ(card->Indexed(0x2000), 0u);
  EXPECT_EQ(VekReleaseAdapter(first), VEK_SUCCESS);
  EXPECT_EQ(VekReleaseAdapter(second), VEK_SUCCESS);
  ExpectNothingHeld();
}

}  // namespace
}  // namespace vardotest

namespace vardotest {
namespace {

// Builds a platform from settings only and inspects the card objects, without opening an adapter.
// The two addresses make two cards, and the device, PHY and fault settings apply to both.
TEST(VardoSettings, TheSettingsBuildTheCards) {
  emu::EmulatedPlatform platform;
  std::string error;
  ASSERT_TRUE(emu::BuildScenario(platform, "reference",
                                 {"nic.vardo=00:0A;00:0B", "nic.vardo_device=0x0110",
                                  "nic.vardo_phy=1,2", "nic.vardo_fault=event-tag"},
                                 &error))
      << error;
  for (uint8_t device : {0x0A, 0x0B}) {
    // Cards are found by name, made from the address of function 0, so one component stands for
    // both functions of a card.
    auto card =
        platform.Component<emu::VardoCard>("vardo " + vektest::Address(0, device, 0).Name());
    ASSERT_NE(card, nullptr);
    // The default card is a va01, so finding va02 shows that the device setting was taken.
    EXPECT_EQ(card->config.deviceId, VARDO_DEV_VA02_0110);
    EXPECT_EQ(card->functions[1]->conf.address.function, 1);
    // The PHY list is read by port: the 1 for port 0 builds no ten-gigabit PHY, and the 2 for port
    // 1 builds a one-gigabit one.
    EXPECT_EQ(card->oneGig[1] != nullptr, true);
    EXPECT_EQ(card->tenGig[0], nullptr) << "port 0 is SerDes";
    EXPECT_TRUE(card->queues.faults.wrongEventTag);
  }
}

}  // namespace
}  // namespace vardotest
