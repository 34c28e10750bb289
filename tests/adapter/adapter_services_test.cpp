// The record's own per-adapter functions: the flash identity with its
// fallbacks and guards, resets with their delay and callback, the ULT
// record, interrupts and the in-use mark without the helper driver, and the
// device helpers the modules call during set-up.

#include <string.h>

#include "tests/adapter/adapter_fixture.h"

namespace vektest {
namespace {

using test_support::StandInModule;
using test_support::StandInProfile;

// VekWriteSharedFlashImage takes a plain function with no context argument, so what the callback
// saw is kept in file-scope variables. Only the call counter is zeroed for each test; read the
// percentage only after the counter shows a call.
uint8_t g_lastPercent = 0;
int g_progressCalls = 0;
void Progress(uint8_t percent) {
  g_lastPercent = percent;
  ++g_progressCalls;
}
// Unlike Progress, this callback gets back a 64-bit value that was registered with it, which lets
// a test check that the pair in EventCallbacks stays together.
int g_resetCallbacks = 0;
uint64_t g_resetContext = 0;
void ResetCallback(uint64_t context) {
  ++g_resetCallbacks;
  g_resetContext = context;
}

class ServicesTest : public AdapterTest {
 public:
  void SetUp() override {
    AdapterTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code here would run on a half-built fixture.
    if (HasFatalFailure()) return;
    g_progressCalls = 0;
    g_resetCallbacks = 0;
  }
  void TearDown() override {
    // The adapter has to go before the base fixture takes down what lies under it. A test that
    // releases the handle itself must set it to nullptr, or it would be released a second time
    // here.
    if (handle != nullptr) VekReleaseAdapter(handle);
    AdapterTest::TearDown();
  }

  // Opens the stand-in's adapter with the profile; a recording module leaves
  // the flash identity to the record (its GetFlash... slots answer "not
  // implemented").
  StandInModule& OpenWith(StandInProfile profile) {
    test_support::StandInConfig config;
    config.profile = profile;
    StandInModule& module = AddStandIn(config);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void and this one returns the module.
    EXPECT_EQ(Open(&handle), VEK_SUCCESS);
    // The numbers are operation slots, the same ones CallsTo takes. Slot 161 is the chip id query:
    // the flash identity test changes its result and VekGetFlashChipId follows.
    for (int slot : {160, 161, 163}) module.results[slot] = VEK_NOT_IMPLEMENTED;
    // Calls recorded while the adapter was being opened are dropped, so the counts in the tests
    // start from zero. This must stay after Open.
    module.calls.clear();
    return module;
  }

  // Owned by the fixture while it is not null; OpenWith fills it and TearDown releases it.
  VekAdapterHandle handle = nullptr;
};

TEST_F(ServicesTest, TheFlashIdentityComesFromTheRecordWhenTheModuleHasNone) {
  StandInModule& module = OpenWith(StandInProfile::kRecording);
  // Three different values, so that a function returning the wrong field of the record is noticed.
  handle->Flash.FlashId = 0x1F27;
  handle->Flash.FlashSize = 0x8000;
  handle->Flash.ChipSize = 0x10000;
  uint16_t id = 0;
  uint32_t size = 0;
  FlashInfo info;
  EXPECT_EQ(VekGetFlashChipId(handle, &id), VEK_SUCCESS);
  EXPECT_EQ(id, 0x1F27);
  EXPECT_EQ(VekGetFlashSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x8000u);
  EXPECT_EQ(VekGetFlashChipSize(handle, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x10000u);
  // The fill makes sure that the equality below comes from a copy of the whole structure and not
  // from what the stack happened to hold.
  memset(&info, 0xCC, sizeof(info));
  EXPECT_EQ(VekGetFlashInfoStructure(handle, &info), VEK_SUCCESS);
  EXPECT_EQ(memcmp(&info, &handle->Flash, sizeof(info)), 0);

  // An id that means no flash.
  handle->Flash.FlashId = 0xFFFF;
  EXPECT_EQ(VekGetFlashChipId(handle, &id), VEK_FLASH_DOES_NOT_EXIST);
  // The id is delivered along with the failing status: the variable still held 0x1F27 from the
  // call above.
  EXPECT_EQ(id, 0xFFFF);
  EXPECT_EQ(VekGetFlashInfoStructure(handle, &info), VEK_FLASH_DOES_NOT_EXIST);
  EXPECT_EQ(VekGetFlashChipSize(handle, &size), VEK_FLASH_DOES_NOT_EXIST);

  // A module's answer other than "not implemented" stands.
  module.results[161] = VEK_HARDWARE_FAILURE;
  // The record still says 0xFFFF, which alone would give VEK_FLASH_DOES_NOT_EXIST, so this status
  // can only be the module's.
  EXPECT_EQ(VekGetFlashChipId(handle, &id), VEK_HARDWARE_FAILURE);
  // The missing output pointer is reported although slot 161 is still set to fail, so the
  // parameter check decides first.
  EXPECT_EQ(VekGetFlashChipId(handle, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetFlashChipId(ForgedHandle(), &id), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(VekGetFlashSize(handle, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekGetFlashInfoStructure(handle, nullptr), VEK_INVALID_PARAMETER);
}

TEST_F(ServicesTest, FlashModuleUpdatesPassAModuleOffsetOfZero) {
  StandInModule& module = OpenWith(StandInProfile::kRecording);
  handle->Flash.FlashId = 0x1F27;
  uint8_t image[16] = {};
  EXPECT_EQ(VekUpdateFlashModule(handle, 5, image, sizeof(image)), VEK_SUCCESS);
  ASSERT_EQ(module.CallsTo(185).size(), 1u);
  // The caller's four arguments become five: handle, module id, the offset 0, buffer and size.
  // Pointers are recorded as integers.
  EXPECT_EQ(module.CallsTo(185)[0].args,
            (std::vector<uint64_t>{reinterpret_cast<uintptr_t>(handle), 5, 0,
                                   reinterpret_cast<uintptr_t>(image), sizeof(image)}));

  // Ids 33 and 35 are refused while their neighbours 32 and 34 pass, so the check goes by single
  // ids and not by a range. The last two rows use the accepted id 5, which leaves the buffer or
  // the size as the only reason to refuse.
  const struct {
    uint32_t moduleId;
    uint8_t* buffer;
    uint32_t size;
    VekStatus result;
  } cases[] = {
      {33, image, 16, VEK_INVALID_PARAMETER},
      {35, image, 16, VEK_INVALID_PARAMETER},
      {34, image, 16, VEK_SUCCESS},
      {32, image, 16, VEK_SUCCESS},
      {5, nullptr, 16, VEK_INVALID_PARAMETER},
      {5, image, 0, VEK_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moduleId);
    EXPECT_EQ(VekUpdateFlashModule(handle, c.moduleId, c.buffer, c.size), c.result);
  }
  // One call from the start of the test plus the rows for 34 and 32; refused requests never reach
  // the module.
  EXPECT_EQ(module.CallsTo(185).size(), 3u);

  // The part whose modules are written otherwise, and a failing identity.
  handle->Flash.FlashId = 0x0120;
  EXPECT_EQ(VekUpdateFlashModule(handle, 5, image, sizeof(image)), VEK_FLASH_CHIP_NOT_SUPPORTED);
  handle->Flash.FlashId = 0;
  EXPECT_EQ(VekUpdateFlashModule(handle, 5, image, sizeof(image)), VEK_FLASH_DOES_NOT_EXIST);
  EXPECT_EQ(module.CallsTo(185).size(), 3u);
}

TEST_F(ServicesTest, RegionErasesAndSharedImagesOfTheGuardedPart) {
  StandInModule& module = OpenWith(StandInProfile::kRecording);
  handle->Flash.FlashId = 0x0120;
  // The end of the region is what counts on this part: 0x1F000 + 0x1001 = 0x20001 is one byte too
  // far, while 0x1F000 + 0x1000 = 0x20000 below is still accepted.
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x1F000, 0x1001), VEK_FLASH_BAD_INDEX);
  // In 32 bits 0xFFFFFFFF + 2 comes to 1, which would look like a region well inside the limit.
  EXPECT_EQ(VekEraseFlashRegion(handle, 0xFFFFFFFFu, 2), VEK_FLASH_BAD_INDEX) << "no wrap";
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x1F000, 0x1000), VEK_SUCCESS);
  EXPECT_EQ(module.CallsTo(184).size(), 1u);
  uint8_t image[8] = {};
  EXPECT_EQ(VekWriteSharedFlashImageEx(handle, image, sizeof(image), 0, Progress),
            VEK_FLASH_CHIP_NOT_SUPPORTED);

  handle->Flash.FlashId = 0x1F27;
  // The same image that was refused above goes through once the id is another one, so the refusal
  // depended on the part alone.
  EXPECT_EQ(VekWriteSharedFlashImage(handle, image, sizeof(image), Progress), VEK_SUCCESS);
  EXPECT_EQ(g_progressCalls, 1);
  EXPECT_EQ(g_lastPercent, 100);
  ASSERT_EQ(module.CallsTo(191).size(), 1u);
  // The form without Ex has no flags parameter; the module still receives one as its fourth
  // argument.
  EXPECT_EQ(module.CallsTo(191)[0].args[3], 0u) << "flags 0";
  module.results[191] = VEK_FLASH_WRITE_FAILED;
  EXPECT_EQ(VekWriteSharedFlashImageEx(handle, image, sizeof(image), 2, Progress),
            VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(g_progressCalls, 1) << "no 100 % after a failure";
  // Without an image nothing is written, and that is not a success.
  EXPECT_EQ(VekWriteSharedFlashImageEx(handle, nullptr, 0, 0, Progress), VEK_INVALID_PARAMETER);
  EXPECT_EQ(g_progressCalls, 1);
  EXPECT_EQ(VekWriteSharedFlashImageEx(ForgedHandle(), image, 8, 0, Progress),
            VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(ServicesTest, ResetsWaitTheResetDelayAndCallTheResetCallbackAfterSuccess) {
  StandInModule& module = OpenWith(StandInProfile::kRecording);
  handle->ResetDelayMs = 250;
  // An entry is the function and the context it is called with; 0x77 has to come back in
  // g_resetContext.
  handle->EventCallbacks[VEK_EVENT_RESET] = {ResetCallback, 0x77};

  uint64_t start = NowMs();
  EXPECT_EQ(VekResetAdapter(handle), VEK_SUCCESS);
  // Only a lower bound is checked, since a busy machine may take any longer time. The upper bounds
  // further down hold for calls that must not wait at all.
  EXPECT_GE(NowMs() - start, 250u);
  EXPECT_EQ(g_resetCallbacks, 1);
  EXPECT_EQ(g_resetContext, 0x77u);
  module.results[47] = VEK_ADAPTER_RESET_FAILED;
  start = NowMs();
  EXPECT_EQ(VekResetAdapterEx(handle, 3), VEK_ADAPTER_RESET_FAILED);
  EXPECT_GE(NowMs() - start, 250u) << "the delay whatever the result";
  EXPECT_EQ(g_resetCallbacks, 1) << "no callback after a failure";
  // The caller's 3 is handed on as the second argument, after the handle.
  EXPECT_EQ(module.CallsTo(47)[0].args[1], 3u);

  // The PHY reset waits only after a success.
  start = NowMs();
  EXPECT_EQ(VekResetPhy(handle), VEK_SUCCESS);
  EXPECT_GE(NowMs() - start, 250u);
  module.results[48] = VEK_ADAPTER_RESET_FAILED;
  start = NowMs();
  EXPECT_EQ(VekResetPhy(handle), VEK_ADAPTER_RESET_FAILED);
  EXPECT_LT(NowMs() - start, 250u);

  // The link reset hands settings and state on and waits whatever happened.
  LinkSettings settings = {};
  LinkState state = {};
  module.results[125] = VEK_ADAPTER_NO_LINK;
  start = NowMs();
  EXPECT_EQ(VekResetLink(handle, &settings, &state), VEK_ADAPTER_NO_LINK);
  EXPECT_GE(NowMs() - start, 250u);
  // The addresses are compared, so the module must get the caller's own structures to work on and
  // not copies of them.
  EXPECT_EQ(module.CallsTo(125)[0].args,
            (std::vector<uint64_t>{reinterpret_cast<uintptr_t>(handle),
                                   reinterpret_cast<uintptr_t>(&settings),
                                   reinterpret_cast<uintptr_t>(&state)}));
  EXPECT_EQ(VekResetLink(ForgedHandle(), &settings, nullptr), VEK_INVALID_ADAPTER_HANDLE);
}

TEST_F(ServicesTest, TheResetLinkDelayAppliesToAnEmptySlotToo) {
  OpenWith(StandInProfile::kEmpty);
  handle->ResetDelayMs = 100;
  uint64_t start = NowMs();
  // No module function stands behind the slot, yet the wait still takes place, and null settings
  // and state are accepted.
  EXPECT_EQ(VekResetLink(handle, nullptr, nullptr), VEK_NOT_IMPLEMENTED);
  EXPECT_GE(NowMs() - start, 100u);
  start = NowMs();
  EXPECT_EQ(VekResetPhy(handle), VEK_NOT_IMPLEMENTED);
  // For the PHY reset "not implemented" counts as no success, so it returns without the delay.
  EXPECT_LT(NowMs() - start, 100u);
}

TEST_F(ServicesTest, TheUltRecordIsZeroedBeforeTheModuleIsAsked) {
  OpenWith(StandInProfile::kEmpty);
  // Six words of 8 bytes: the first five are the 40-byte record, the sixth shows any write past
  // its end. With an empty module the zeros can only come from the library.
  uint64_t record[6];
  memset(record, 0xAB, sizeof(record));
  EXPECT_EQ(VekGetUltData(handle, record), VEK_NOT_IMPLEMENTED);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(record[i], 0u);
  EXPECT_EQ(record[5], 0xABABABABABABABABull) << "40 bytes only";
}

TEST_F(ServicesTest, WithoutTheHelperDriver) {
  OpenWith(StandInProfile::kEmpty);
  EXPECT_EQ(VekInitializeInterrupts(handle), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekUninitializeInterrupts(handle), VEK_INVALID_PARAMETER);
  EXPECT_FALSE(VekHasInterruptOccurred(handle));
  // The interrupt functions give a forged handle the same answer as a live one;
  // VekMarkAdapterNotInUse below tells the two apart.
  EXPECT_EQ(VekInitializeInterrupts(ForgedHandle()), VEK_INVALID_PARAMETER);
  EXPECT_FALSE(VekHasInterruptOccurred(ForgedHandle()));
  EXPECT_EQ(VekMarkAdapterNotInUse(handle), VEK_ADAPTER_ALREADY_IN_USE);
  EXPECT_EQ(VekMarkAdapterNotInUse(ForgedHandle()), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(_VekAllocateDeviceDmaMemory(nullptr, 64, 8, nullptr, __FILE__, __LINE__), nullptr);
  // There is nothing to compare here: the call only has to return when given no device and no
  // memory.
  _VekFreeDeviceDmaMemory(nullptr, nullptr, __FILE__, __LINE__);
  EXPECT_TRUE(VekIsDriverlessMode());
}

TEST_F(ServicesTest, DeviceHelpersOfTheModulesSetUp) {
  AddStandIn();
  // The command register: memory space and bus master, and I/O space when
  // asked, written only when something changes.
  nic->SetWritable(0x04, 2, 0x0007);
  nic->Set16(0x04, 0x0000);
  // The status word shares a dword with the command register, and in PCI its error bits are
  // cleared by writing ones. A 32-bit write back would therefore change more than the command.
  nic->Set16(0x06, 0x0010);
  DeviceLocation location = nicLocation;
  EXPECT_EQ(_VekSetUpCommandRegister(&location, 0), VEK_SUCCESS);
  EXPECT_EQ(nic->Get16(0x04), 0x0006);
  EXPECT_EQ(_VekSetUpCommandRegister(&location, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->Get16(0x04), 0x0007);
  size_t writes = nic->writes.size();
  EXPECT_EQ(_VekSetUpCommandRegister(&location, 1), VEK_SUCCESS);
  EXPECT_EQ(nic->writes.size(), writes) << "nothing to change, nothing written";
  EXPECT_EQ(nic->Get16(0x06), 0x0010) << "the status word is not written";
  EXPECT_EQ(_VekSetUpCommandRegister(nullptr, 1), VEK_INVALID_PARAMETER);

  // The I/O port base of the first I/O resource.
  VEK_DEVICE device = {};
  device.Tag = VEK_DEVICE_TAG;
  device.ResourceCount = 2;
  // The memory resource comes first on purpose: the helper has to pass over it and go by type, not
  // by position.
  device.Resources[0] = {VEK_RESOURCE_MEMORY, 0xDE000000u};
  device.Resources[1] = {VEK_RESOURCE_IO, 0xE020};
  uint16_t port = 0;
  EXPECT_EQ(_VekGenericGetIoAddress(nullptr, &device, &port), VEK_SUCCESS);
  EXPECT_EQ(port, 0xE020);

  // Support by header image.
  PCI_DEVICE header = {};
  // Sixteen dwords are the 64 bytes of the standard PCI header.
  ASSERT_EQ(VekGetPciDeviceInformation(location, header.ConfigDword, 16), VEK_SUCCESS);
  EXPECT_TRUE(VekIsSupportedDevice(&header));
  EXPECT_FALSE(VekIsSupportedDevice(nullptr));
  EXPECT_FALSE(VekIsSupportedDeviceLocation(nullptr));
  // "No family" is all ones, not zero.
  EXPECT_EQ(VekGetDeviceFamily(nullptr), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vektest

namespace vektest {
namespace {

TEST_F(ServicesTest, TheDeviceProfileReachesTheTestAdaptersRegisters) {
  OpenWith(StandInProfile::kDevice);
  ASSERT_NE(handle->RegisterWindow, 0u);
  EXPECT_EQ(MappingsHeld(), 1u);
  const AdapterFunctions& slots = handle->Functions;
  EXPECT_EQ(slots.WriteMacRegister32(handle, emu::kTestAdapterScratch + 4, 0x12345678),
            VEK_SUCCESS);
  uint32_t value = 0;
  EXPECT_EQ(VekReadMacRegister32(handle, emu::kTestAdapterScratch + 4, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x12345678u);
  uint16_t half = 0;
  uint8_t byte = 0;
  // The registers are little-endian: after 0x12345678 at offset 4, the half word at offset 6 is
  // the upper one, 0x1234.
  EXPECT_EQ(slots.ReadMacRegister16(handle, emu::kTestAdapterScratch + 6, &half), VEK_SUCCESS);
  EXPECT_EQ(half, 0x1234);
  EXPECT_EQ(slots.WriteMacRegister8(handle, emu::kTestAdapterScratch + 4, 0xAB), VEK_SUCCESS);
  EXPECT_EQ(slots.ReadMacRegister8(handle, emu::kTestAdapterScratch + 4, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0xAB);
  EXPECT_EQ(slots.WriteMacRegister16(handle, emu::kTestAdapterLed, 1), VEK_SUCCESS);
  // The emulated adapter's own state is asked, which shows that the write arrived at the device
  // and not just in some memory.
  EXPECT_TRUE(adapter->LedOn());
  EXPECT_EQ(VekReleaseAdapter(handle), VEK_SUCCESS);
  // Without this TearDown would release the handle again. The release is done here so that the
  // last check can see that no resource is left.
  handle = nullptr;
  ExpectNothingHeld();
}

}  // namespace
}  // namespace vektest
