// The ga20 flash modules: the operation table by programming mode, module
// offsets and sizes from the NVM's pointer words and from an image, the
// write guard in front of the firmware module, and a firmware update that
// moves the firmware and the free area. The flash itself is a byte array
// behind the flash slots; the NVM words are the emulated shadow RAM's.

#include <string.h>

#include <vector>

#include "emulator/nic/gelda/gelda_fw_update_model.h"
#include "emulator/nic/gelda/gelda_ga20_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

enum Board : uint8_t { kGa20Flash, kGa20Flashless };

constexpr uint32_t kFla = 0x1201C;
constexpr VekStatus kCorrupted = static_cast<VekStatus>(0xC86A2038);
constexpr VekStatus kTooShort = static_cast<VekStatus>(0xC86A2010);
constexpr VekStatus kNotPresent = static_cast<VekStatus>(0xC86A2036);

std::vector<uint8_t>* g_flash = nullptr;
std::vector<std::pair<uint32_t, uint32_t>>* g_writes = nullptr;  // offset, bytes

VekStatus FakeSize(VekAdapterHandle, uint32_t* size) {
  *size = static_cast<uint32_t>(g_flash->size());
  return VEK_SUCCESS;
}
VekStatus FakeRead32(VekAdapterHandle, uint32_t offset, uint32_t* value) {
  if (offset + 4 > g_flash->size()) return VEK_INVALID_PARAMETER;
  memcpy(value, g_flash->data() + offset, 4);
  return VEK_SUCCESS;
}
VekStatus FakeRead16(VekAdapterHandle, uint32_t offset, uint16_t* value) {
  if (offset + 2 > g_flash->size()) return VEK_INVALID_PARAMETER;
  memcpy(value, g_flash->data() + offset, 2);
  return VEK_SUCCESS;
}
VekStatus FakeRead8(VekAdapterHandle, uint32_t offset, uint8_t* value) {
  if (offset >= g_flash->size()) return VEK_INVALID_PARAMETER;
  *value = (*g_flash)[offset];
  return VEK_SUCCESS;
}
VekStatus FakeWriteRegion(VekAdapterHandle, uint8_t* data, uint32_t bytes, uint32_t offset,
                          VekProgressCallback) {
  if (static_cast<uint64_t>(offset) + bytes > g_flash->size()) return VEK_INVALID_PARAMETER;
  memcpy(g_flash->data() + offset, data, bytes);
  g_writes->push_back({offset, bytes});
  return VEK_SUCCESS;
}

// The address written back after an update, and the checksum updates.
uint8_t g_restored[6];
unsigned g_checksums = 0;
VekStatus FakeWriteMac(VekAdapterHandle, uint32_t, uint8_t* address) {
  memcpy(g_restored, address, 6);
  return VEK_SUCCESS;
}
VekStatus FakeChecksum(VekAdapterHandle) {
  ++g_checksums;
  return VEK_SUCCESS;
}

void PutWord(std::vector<uint8_t>& image, uint32_t word, uint16_t value) {
  image[2 * word] = static_cast<uint8_t>(value);
  image[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

class FlashModulesTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override {
    return {"nic.gelda=ga20-flash@02:00.0;ga20-flashless@02:01.0"};
  }
  bool Helper() const override { return true; }

  void SetUp() override {
    GeldaTest::SetUp();
    g_flash = &flash;
    g_writes = &writes;
  }

  void OpenBoard(uint8_t board) {
    ASSERT_EQ(Open(0x30000000 | VEK_ADAPTER_INIT_FLASH, Location(2, board, 0)), VEK_SUCCESS);
  }

  // The flash behind the slots, 2 MiB unless said otherwise, and the NVM's
  // firmware pointer, free-area pointer and free-area size in 4 KiB units.
  void FakeFlash(uint16_t fw, uint16_t freeArea, uint16_t units, uint32_t bytes = 0x200000) {
    flash.assign(bytes, 0xFF);
    AdapterFunctions& f = Adapter()->Functions;
    f.GetFlashSize = FakeSize;
    f.ReadFlash32 = FakeRead32;
    f.ReadFlash16 = FakeRead16;
    f.ReadFlash8 = FakeRead8;
    f.WriteFlashRegion = FakeWriteRegion;
    Nvm(0x10, fw);
    Nvm(0x40, freeArea);
    Nvm(0x41, units);
  }
  void Nvm(uint16_t word, uint16_t value) { Device(2, kGa20Flash)->nvm.Write(word, value); }
  uint16_t Nvm(uint16_t word) {
    uint16_t value = 0;
    EXPECT_EQ(VekReadEeprom16(handle, word, &value), VEK_SUCCESS);
    return value;
  }

  std::vector<uint8_t> flash;
  std::vector<std::pair<uint32_t, uint32_t>> writes;
};

TEST_F(FlashModulesTest, TheProgrammingModeChoosesTheFlashOperations) {
  OpenBoard(kGa20Flashless);
  AdapterFunctions* f = &Adapter()->Functions;
  EXPECT_EQ(VekGetFlashProgrammingMode(handle), 2u);
  EXPECT_EQ(f->ReadFlashModule, nullptr);
  EXPECT_EQ(f->WriteFlashImage, nullptr);
  EXPECT_EQ(f->ReadFlashImage, _VekFlswReadFlashImage);
  EXPECT_EQ(f->GetFlashModuleSizeFromBuffer, _VekGa20GetFlashModuleSizeFromBuffer);
  EXPECT_EQ(f->AcquireFlashOwnership, _VekGa20AcquireFlashOwnership);
  ASSERT_EQ(Close(), VEK_SUCCESS);

  // With a flash whose firmware is not reported valid: the whole table.
  OpenBoard(kGa20Flash);
  f = &Adapter()->Functions;
  EXPECT_EQ(VekGetFlashProgrammingMode(handle), 4u);
  EXPECT_EQ(f->WriteFlashRegion, _VekFlswWriteFlashRegion);
  EXPECT_EQ(f->EraseFlashImage, _VekGa20EraseFlashImage);
  EXPECT_EQ(f->VerifyFlash, _VekVerifyFlash);

  // Secured flash: no whole-image writes, and region writes are guarded.
  Device(2, kGa20Flash)->Poke(kFla, Device(2, kGa20Flash)->Peek(kFla) | 0x40);
  EXPECT_EQ(VekGetFlashProgrammingMode(handle), 0u);
  _VekGa20InitFlashFunctions(Adapter());
  EXPECT_EQ(f->WriteFlashRegion, _VekGa20WriteFlashRegionWithProtectionCheck);
  EXPECT_EQ(f->EraseFlashImage, nullptr);
  EXPECT_EQ(f->WriteFlashImage, nullptr);
  EXPECT_EQ(f->VerifyFlash, _VekVerifyFlashGa20);

  // Device 0x1531 writes whole images in any mode and has no modules.
  Adapter()->DeviceId = GELDA_DEV_GA20_1531;
  _VekGa20InitFlashFunctions(Adapter());
  EXPECT_EQ(f->WriteSharedFlashImageEx, _VekGa20WriteFlashImageEx);
  EXPECT_EQ(f->ReadFlashModule, nullptr);
  EXPECT_EQ(f->VerifyNvm, nullptr);
  EXPECT_EQ(f->WriteFlashRegion, _VekFlswWriteFlashRegion);
}

TEST_F(FlashModulesTest, ModuleOffsetsAndSizesComeFromThePointerWords) {
  OpenBoard(kGa20Flash);
  // Firmware at 256 KiB (4 KiB units), free area at byte offset 0x6000.
  FakeFlash(0x8040, 0x6000, 0x20);
  struct Case {
    uint32_t module;
    uint32_t offset, size;
  } cases[] = {{0, 0, 0x1000},
               {7, 0x2000, 0x4000},  // up to the lower of the two pointers
               {19, 0x40000, 0x20000},
               {28, 0x6000, 0x20000}};
  for (const Case& c : cases) {
    uint32_t offset = 0, size = 0;
    EXPECT_EQ(VekGetFlashModuleOffset(handle, c.module, &offset), VEK_SUCCESS) << c.module;
    EXPECT_EQ(VekGetFlashModuleSize(handle, c.module, &size), VEK_SUCCESS) << c.module;
    EXPECT_EQ(offset, c.offset) << c.module;
    EXPECT_EQ(size, c.size) << c.module;
  }
  uint32_t value = 0;
  Device(2, kGa20Flash)->Behaviour<emu::GeldaGa20Model>()->activeBank1 = true;
  EXPECT_EQ(VekGetFlashModuleOffset(handle, 0, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x1000u);

  // Blank words are corrupt NVM, not a size or an offset of 0xFFFF.
  Nvm(0x41, 0xFFFF);
  EXPECT_EQ(VekGetFlashModuleSize(handle, 19, &value), kCorrupted);
  Nvm(0x10, 0);
  EXPECT_EQ(VekGetFlashModuleSize(handle, 7, &value), kCorrupted);
  Nvm(0x40, 0xFFFF);
  EXPECT_EQ(VekGetFlashModuleOffset(handle, 28, &value), kCorrupted);

  // The option-ROM area exists only on flashes above 1 MiB.
  flash.resize(0x100000);
  EXPECT_FALSE(VekIsFlashModuleSupported(handle, 7));
  EXPECT_TRUE(VekIsFlashModuleSupported(handle, 28));
  EXPECT_FALSE(VekIsFlashModuleSupported(handle, 1));
}

TEST_F(FlashModulesTest, TheWriteGuardKeepsTheNvmAndTheFirmwareModule) {
  OpenBoard(kGa20Flash);
  FakeFlash(0x8010, 0x8020, 0x08);  // firmware in [0x10000, 0x18000)
  struct Case {
    uint32_t offset, bytes;
    bool isProtected;
  } cases[] = {{0x1FFF, 1, true},      {0x2000, 1, false}, {0xFFFF, 1, false},
               {0xFFFF, 2, true},      {0x17FFF, 1, true}, {0x18000, 0x1000, false},
               {0x3000, 0x20000, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(_VekGa20IsFlashRegionProtected(handle, c.offset, c.bytes), c.isProtected)
        << std::hex << c.offset << " " << c.bytes;
  }
  uint8_t data[2] = {1, 2};
  EXPECT_EQ(_VekGa20WriteFlashRegionWithProtectionCheck(handle, data, 1, 0x1FFF, nullptr),
            static_cast<VekStatus>(0xC86A2035));
  // A corrupt firmware size protects everything.
  Nvm(0x41, 0xFFFF);
  EXPECT_TRUE(_VekGa20IsFlashRegionProtected(handle, 0x100000, 1));
}

TEST_F(FlashModulesTest, ModulesAreCutFromAComboImage) {
  OpenBoard(kGa20Flash);
  FakeFlash(0x8040, 0x8080, 0x10);
  std::vector<uint8_t> image(0x30000, 0xFF);
  PutWord(image, 0x10, 0x8010);
  PutWord(image, 0x40, 0x8020);
  PutWord(image, 0x41, 0x10);
  image[37] = 0x40;  // bank 0 carries the signature
  uint8_t* module = nullptr;
  uint32_t bytes = 0;
  struct Case {
    uint32_t module, offset, bytes;
  } cases[] = {{0, 0, 0x1000}, {7, 0x2000, 0xE000}, {19, 0x10000, 0x10000}, {28, 0x20000, 0x10000}};
  for (const Case& c : cases) {
    ASSERT_EQ(VekGetModuleFromComboImage(handle, c.module, image.data(),
                                         static_cast<uint32_t>(image.size()), &module, &bytes),
              VEK_SUCCESS)
        << c.module;
    EXPECT_EQ(module, image.data() + c.offset) << c.module;
    EXPECT_EQ(bytes, c.bytes) << c.module;
  }
  // A module reaching past the image's end.
  EXPECT_EQ(VekGetModuleFromComboImage(handle, 28, image.data(), 0x2FFFF, &module, &bytes),
            kTooShort);
  EXPECT_EQ(bytes, 0u);
  // Firmware right at 8 KiB leaves no option ROM.
  PutWord(image, 0x10, 0x8002);
  EXPECT_EQ(VekGetModuleFromComboImage(handle, 7, image.data(), static_cast<uint32_t>(image.size()),
                                       &module, &bytes),
            kNotPresent);
  // No valid bank signature.
  image[37] = 0xFF;
  image[0x1000 + 37] = 0xFF;
  EXPECT_EQ(VekGetModuleFromComboImage(handle, 0, image.data(), static_cast<uint32_t>(image.size()),
                                       &module, &bytes),
            kTooShort);
}

class FirmwareUpdateTest : public FlashModulesTest {
 public:
  void SetUp() override {
    FlashModulesTest::SetUp();
    if (HasFatalFailure()) return;
    OpenBoard(kGa20Flash);
    model = emu::AttachGa20FwUpdateModel(*Device(2, kGa20Flash));
    // On the flash: firmware at 256 KiB, free area at 512 KiB, 128 KiB each.
    FakeFlash(0x8040, 0x8080, 0x20);
    // The address and the checksum go to the NVM through their own slots.
    Adapter()->Functions.WriteMacAddressToEeprom = FakeWriteMac;
    Adapter()->Functions.UpdateEepromChecksum = FakeChecksum;
    memset(g_restored, 0, 6);
    g_checksums = 0;
    for (uint16_t w = 0; w < 3; ++w) Nvm(w, static_cast<uint16_t>(0x1100 * (w + 1)));
    // The image: firmware at 64 KiB and free area at 192 KiB, 64 KiB each.
    image.assign(0x40000, 0xFF);
    PutWord(image, 0x10, 0x8010);
    PutWord(image, 0x40, 0x8030);
    PutWord(image, 0x41, 0x10);
    for (uint32_t i = 0; i < 0x10000; ++i) image[0x10000 + i] = static_cast<uint8_t>(i * 7);
    image[0x10000 + 0x52] = 0x00;  // no mDNS area
    image[0x10000 + 0x53] = 0x00;
  }
  VekStatus Write(uint32_t flags = 4) {
    return _VekGa20WriteProtectedFlashImageEx(handle, image.data(),
                                              static_cast<uint32_t>(image.size()), flags, nullptr);
  }
  emu::GeldaFwUpdateModel* model = nullptr;
  std::vector<uint8_t> image;
};

TEST_F(FirmwareUpdateTest, AFirmwareThatFitsBelowTheCurrentOneMovesTheFreeArea) {
  ASSERT_EQ(Write(), VEK_SUCCESS);
  EXPECT_EQ(model->starts, 1u);
  // Written where the new free area began, then the free area follows it.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], std::make_pair(0x10000u, 0x10000u));
  EXPECT_EQ(memcmp(flash.data() + 0x10000, image.data() + 0x10000, 0x10000), 0);
  EXPECT_EQ(Nvm(0x40), 0x8020);
  EXPECT_EQ(Nvm(0x41), 0x10);
  // The address read before the update is written back once it is taken.
  const uint8_t mac[6] = {0x00, 0x11, 0x00, 0x22, 0x00, 0x33};
  EXPECT_EQ(memcmp(g_restored, mac, 6), 0);
  EXPECT_EQ(g_checksums, 1u);
}

TEST_F(FirmwareUpdateTest, AFirmwareThatDoesNotFitGoesAboveTheCurrentOne) {
  Nvm(0x10, 0x8010);  // the current firmware sits where the image wants it
  ASSERT_EQ(Write(), VEK_SUCCESS);
  // Above the current 128 KiB module; the free area goes back to 64 KiB.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, 0x30000u);
  EXPECT_EQ(Nvm(0x40), 0x8010);

  flash.resize(0x38000);  // too small for the module above the current one
  writes.clear();
  Nvm(0x10, 0x8010);
  Nvm(0x41, 0x20);
  EXPECT_EQ(Write(), static_cast<VekStatus>(0xC86A203F));
  EXPECT_TRUE(writes.empty());
}

TEST_F(FirmwareUpdateTest, TheUpdateEndsAsTheFirmwareAnswers) {
  struct Case {
    bool previousFailed, reject, never;
    VekStatus result;
    unsigned starts;
  } cases[] = {{true, false, false, static_cast<VekStatus>(0xC86A203A), 0},
               {false, true, false, static_cast<VekStatus>(0xC86A2039), 1},
               {false, false, true, static_cast<VekStatus>(0xC86A203B), 1}};
  for (const Case& c : cases) {
    model->previousFailed = c.previousFailed;
    model->rejectImage = c.reject;
    model->authNever = c.never;
    model->starts = 0;
    FakeFlash(0x8040, 0x8080, 0x20);
    EXPECT_EQ(Write(), c.result);
    EXPECT_EQ(model->starts, c.starts);
    EXPECT_EQ(g_checksums, 0u);  // no address is restored after a failure
    model->authNever = false;
    AdvanceMs(10000);
  }
}

TEST_F(FirmwareUpdateTest, AnImageWithoutFirmwareWritesNothing) {
  PutWord(image, 0x10, 0xFFFF);
  EXPECT_EQ(Write(), VEK_SUCCESS);
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(model->starts, 0u);
  EXPECT_EQ(Nvm(0x40), 0x8080);
}

TEST_F(FlashModulesTest, APartialModuleUpdateWritesThroughTheEndOfTheData) {
  OpenBoard(kGa20Flash);
  FakeFlash(0x8010, 0x8020, 0x01);  // free area: 4 KiB at 128 KiB
  for (uint32_t i = 0; i < 0x1000; ++i) flash[0x20000 + i] = static_cast<uint8_t>(i);
  uint8_t data[4] = {0xA1, 0xA2, 0xA3, 0xA4};
  ASSERT_EQ(_VekGa20UpdateFlashModule(handle, 28, 2, data, 4), VEK_SUCCESS);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], std::make_pair(0x20000u, 6u));
  const uint8_t expected[8] = {0x00, 0x01, 0xA1, 0xA2, 0xA3, 0xA4, 0x06, 0x07};
  EXPECT_EQ(memcmp(flash.data() + 0x20000, expected, 8), 0);
}

TEST_F(FlashModulesTest, TheImageChecksumMakesTheFirstWordsSumToBaba) {
  std::vector<uint8_t> image(256);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + 1);
  ASSERT_EQ(_VekGeldaUpdateChecksumInImage(image.data()), VEK_SUCCESS);
  uint16_t sum = 0;
  for (uint32_t w = 0; w < 0x40; ++w)
    sum = static_cast<uint16_t>(sum + (image[2 * w] | image[2 * w + 1] << 8));
  EXPECT_EQ(sum, 0xBABA);
  EXPECT_EQ(image[128], static_cast<uint8_t>(128 * 13 + 1));  // past word 0x3F: untouched
}

}  // namespace
}  // namespace geldatest
