// The structured NVM of ta04 and later against combined images in the
// flash part and in user buffers: pointer decoding, modules in combined
// images, sizes and support, the validation checks, module reads, updates
// at an offset, the ta05 module write with its in-progress bit, the
// firmware's authentication and activation, protected and shared image
// orders, the option-ROM cut, the debug image's MAC addresses, the firmware
// version and the PHY-image reload.

#include <string.h>

#include <algorithm>
#include <vector>

#include "emulator/nic/tervo/tervo_combined_image.h"
#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

using emu::TervoCombinedImage;
using emu::TervoGeneration;

constexpr uint32_t k2M = 0x200000;
constexpr uint32_t k256K = 0x40000;
constexpr VekStatus kStatus1 = 1;

class NvmModulesTest : public TervoTest {
 public:
  // The preset with a standard combined image in its flash part and the
  // image's first bank as its shadow RAM; ta05 on in programming mode 0.
  void OpenWithImage(const std::string& preset, const BoardTweak& tweak = {}) {
    Start(preset, [this, &tweak](emu::TervoBoard& s) {
      s.flashDetect = s.generation >= TervoGeneration::kTa05 ? 0x1C4 : 0x2700;
      s.flashSecured = true;
      if (tweak) tweak(s);
      image = TervoCombinedImage::Standard(s.generation, k2M, s.image, s.deviceId);
      s.image = image.ShadowWords(0);
    });
    nic->flash->array.Load(0, image.bytes);
    OpenOk(VEK_ADAPTER_INIT_FLASH);
  }
  size_t Count(uint8_t command) const {
    size_t n = 0;
    for (const auto& c : nic->hostCommands) n += c[0] == command ? 1 : 0;
    return n;
  }
  // Index of the first request with the command, or the count when none.
  size_t First(uint8_t command) const {
    for (size_t i = 0; i < nic->hostCommands.size(); ++i)
      if (nic->hostCommands[i][0] == command) return i;
    return nic->hostCommands.size();
  }
  std::vector<uint8_t> FlashAt(uint32_t offset, uint32_t size) const {
    const auto& b = nic->flash->array.bytes;
    return std::vector<uint8_t>(b.begin() + offset, b.begin() + offset + size);
  }
  TervoCombinedImage image{TervoGeneration::kTa05, 0};
};

TEST_F(NvmModulesTest, ModulesInCombinedImages) {
  OpenWithImage("tervo-ta05-copper");
  struct Case {
    const char* what;
    uint32_t size;
    void (*build)(TervoCombinedImage& i);
    uint32_t module;
    VekStatus status;
    uint32_t offset;  // of the module found
  } cases[] = {
      {"module 0 in the first bank", 0x8000, [](TervoCombinedImage&) {}, 0, 0, 0},
      {"a valid second bank only", 0x8000, [](TervoCombinedImage& i) { i.SetBankValid(0, false); },
       0, 0, 0x4000},
      {"no valid bank", 0x8000,
       [](TervoCombinedImage& i) {
         i.SetBankValid(0, false);
         i.SetBankValid(1, false);
       },
       0, VEK_FLASH_BAD_IMAGE, 0},
      {"one byte too small", 0x7FFF, [](TervoCombinedImage&) {}, 0, VEK_FLASH_BAD_IMAGE, 0},
      {"4 KB units: 0x8003", 0x8000,
       [](TervoCombinedImage& i) {
         i.SetFpaSize(1);
         i.SetWords(4, 0x8003);
       },
       9, 0, 0x3000},
      {"byte offset: 0x0100", 0x8000,
       [](TervoCombinedImage& i) {
         i.SetFpaSize(1);
         i.SetWords(4, 0x0100);
       },
       9, 0, 0x100},
      {"module beyond the image", 0x8000,
       [](TervoCombinedImage& i) {
         i.SetFpaSize(1);
         i.SetWords(4, 0x8008);
       },
       9, VEK_FLASH_BAD_IMAGE, 0},
      {"empty pointer", 0x8000,
       [](TervoCombinedImage& i) {
         i.SetFpaSize(1);
         i.SetWords(58, 0xFFFF);
       },
       19, VEK_FLASH_REGION_EMPTY, 0},
      {"option ROM marked empty", 0x8000,
       [](TervoCombinedImage& i) {
         i.SetFpaSize(1);
         i.SetWords(5, 0x8001);
         i.SetOromEmpty(true);
       },
       7, VEK_FLASH_REGION_EMPTY, 0},
      {"FPA size corrupted", 0x8000, [](TervoCombinedImage& i) { i.SetFpaSize(0xFFFF); }, 9,
       VEK_SHADOW_RAM_POINTERS_CORRUPTED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TervoCombinedImage user(TervoGeneration::kTa05, c.size);
    c.build(user);
    uint8_t* found = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 7;
    EXPECT_EQ(
        VekGetModuleFromComboImage(handle, c.module, user.bytes.data(), c.size, &found, &size),
        c.status);
    if (c.status != 0) continue;
    EXPECT_EQ(found - user.bytes.data(), static_cast<ptrdiff_t>(c.offset));
    EXPECT_EQ(size, c.module == 0 ? 0x4000u : 0x1000u);
  }
}

TEST_F(NvmModulesTest, SupportSizesAndSigningByGeneration) {
  struct Case {
    const char* preset;
    std::vector<uint32_t> supported;
    std::vector<uint32_t> signedModules;
    uint32_t shadowSize;
  } cases[] = {
      {"tervo-ta04-copper", {0, 7, 9, 19, 28}, {19}, 0x1000},
      {"tervo-ta05-copper", {0, 7, 9, 19, 28}, {7, 9, 19}, 0x4000},
      {"tervo-ta07-sfp", {0, 7, 19, 20, 28}, {7, 19}, 0x4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    OpenWithImage(c.preset);
    for (uint32_t m = 0; m <= 34; ++m) {
      bool want = std::find(c.supported.begin(), c.supported.end(), m) != c.supported.end();
      EXPECT_EQ(VekIsFlashModuleSupported(handle, m) != 0, want) << "module " << m;
      bool sign =
          std::find(c.signedModules.begin(), c.signedModules.end(), m) != c.signedModules.end();
      EXPECT_EQ(VekIsFlashModuleSigned(handle, m) != 0, sign) << "module " << m;
    }
    uint32_t size = 0;
    EXPECT_EQ(VekGetFlashModuleSize(handle, 0, &size), VEK_SUCCESS);
    EXPECT_EQ(size, c.shadowSize);
    EXPECT_EQ(VekGetFlashModuleSize(handle, 19, &size), VEK_SUCCESS);
    EXPECT_EQ(size, k256K);
    EXPECT_EQ(VekGetFlashModuleSize(handle, 3, &size), kStatus1);
    uint32_t offset = 0;
    EXPECT_EQ(VekGetFlashModuleOffset(handle, 19, &offset),
              c.shadowSize == 0x1000 ? VEK_NOT_IMPLEMENTED : VEK_SUCCESS);
    Release();
  }
}

TEST_F(NvmModulesTest, Ta05CorruptWordsAndOptionRomSupport) {
  OpenWithImage("tervo-ta05-copper");
  uint32_t size = 0, offset = 0;
  ASSERT_EQ(VekWriteEeprom16(handle, 65, 0xFFFF), VEK_SUCCESS);
  EXPECT_EQ(VekGetFlashModuleSize(handle, 9, &size), VEK_SHADOW_RAM_POINTERS_CORRUPTED);
  ASSERT_EQ(VekWriteEeprom16(handle, 5, 0xFFFF), VEK_SUCCESS);
  EXPECT_EQ(VekGetFlashModuleOffset(handle, 7, &offset), VEK_SHADOW_RAM_POINTERS_CORRUPTED);
  EXPECT_EQ(VekIsFlashModuleSupported(handle, 7), 0) << "no option ROM without its offset";
  EXPECT_EQ(VekGetFlashModuleOffset(handle, 0, &offset), VEK_SUCCESS);
  EXPECT_EQ(offset, 0u);
}

TEST_F(NvmModulesTest, Ta04OffsetsAndTheOptionRomCut) {
  // A 1 MB part with the option ROM 64 KB before its end.
  OpenWithImage("tervo-ta04-copper", [](emu::TervoBoard& s) { s.flashPart = "202014"; });
  ASSERT_EQ(VekWriteEeprom16(handle, 5, 0x80F0), VEK_SUCCESS);
  uint32_t size = 0, offset = 0;
  EXPECT_EQ(_VekTa04GetFlashModuleOffset(handle, 7, &offset), VEK_SUCCESS);
  EXPECT_EQ(offset, 0xF0000u);
  EXPECT_EQ(VekGetFlashModuleSize(handle, 7, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x10000u);
  std::vector<uint8_t> user(0x100000, 0xFF);
  EXPECT_EQ(VekGetFlashModuleSizeFromBuffer(handle, 7, user.data(), 0x100000, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x10000u);
  EXPECT_EQ(VekGetFlashModuleSizeFromBuffer(handle, 7, user.data(), 0x200000, &size), VEK_SUCCESS);
  EXPECT_EQ(size, 0x80000u);
  // Module 0: the bank EEC bit 25 names; a pointer of 0 is corrupt here.
  nic->Set(nic->map->eec, nic->Get(nic->map->eec) | 0x02000000);
  EXPECT_EQ(_VekTa04GetFlashModuleOffset(handle, 0, &offset), VEK_SUCCESS);
  EXPECT_EQ(offset, 0x1000u);
  ASSERT_EQ(VekWriteEeprom16(handle, 4, 0), VEK_SUCCESS);
  EXPECT_EQ(_VekTa04GetFlashModuleOffset(handle, 9, &offset), VEK_SHADOW_RAM_POINTERS_CORRUPTED);
  uint32_t start = 0x100;
  EXPECT_EQ(_VekTa04GetFlashVerifyStartOffset(handle, &start), VEK_SUCCESS);
  EXPECT_EQ(start, 0x2100u);
  // A ta04 combined image: 8 KB, the second bank at 0x1000.
  TervoCombinedImage small(TervoGeneration::kTa04, 0x2000);
  small.SetBankValid(0, false);
  uint8_t* found = nullptr;
  EXPECT_EQ(VekGetModuleFromComboImage(handle, 0, small.bytes.data(), 0x2000, &found, &size),
            VEK_SUCCESS);
  EXPECT_EQ(found - small.bytes.data(), 0x1000);
  EXPECT_EQ(VekGetModuleFromComboImage(handle, 0, small.bytes.data(), 0x1FFF, &found, &size),
            VEK_FLASH_BAD_IMAGE);
}

TEST_F(NvmModulesTest, ValidationChecks) {
  OpenWithImage("tervo-ta05-copper");
  struct Case {
    const char* what;
    uint32_t checks;
    void (*change)(TervoCombinedImage& i);
    uint8_t behaviour;
    VekStatus status;
  } cases[] = {
      {"the flash's own image", 0xFFFFFFFF, [](TervoCombinedImage&) {}, 0, 0},
      {"FPA size", 0x2, [](TervoCombinedImage& i) { i.SetFpaSize(0x20); }, 0, VEK_FLASH_BAD_IMAGE},
      {"LAD id", 0x4,
       [](TervoCombinedImage& i) {
         emu::TervoModuleTrailer t;
         t.size = k256K;
         t.ladId = 0x9999;
         i.SetTrailer(i.firmwareOffset, k256K, true, t);
       },
       0, VEK_FLASH_BAD_IMAGE},
      {"LAD id not asked", 0x1B,
       [](TervoCombinedImage& i) {
         emu::TervoModuleTrailer t;
         t.size = k256K;
         t.ladId = 0x9999;
         i.SetTrailer(i.firmwareOffset, k256K, true, t);
       },
       0, 0},
      {"module size", 0x8,
       [](TervoCombinedImage& i) { i.bytes[i.phyOffset + k256K - 660 + 24] ^= 1; }, 0,
       VEK_FLASH_BAD_IMAGE},
      {"device id", 0x10,
       [](TervoCombinedImage& i) { i.bytes[i.oromOffset + k256K - 660 + 644] ^= 1; }, 0,
       VEK_FLASH_BAD_IMAGE},
      {"key field", 0x20, [](TervoCombinedImage& i) { i.bytes[i.firmwareOffset + 128 + 259] ^= 1; },
       0, VEK_FLASH_BAD_IMAGE},
      {"security revision one lower", 0x1,
       [](TervoCombinedImage& i) { i.bytes[i.firmwareOffset + 40] = 0; }, 0, VEK_FLASH_BAD_IMAGE},
      {"one lower, update behaviour 3", 0x1,
       [](TervoCombinedImage& i) { i.bytes[i.firmwareOffset + 40] = 0; }, 3, 0},
      {"security revision higher", 0x1,
       [](TervoCombinedImage& i) { i.bytes[i.firmwareOffset + 40] = 2; }, 0, 0},
      {"an empty module is skipped", 0xFFFFFFFF,
       [](TervoCombinedImage& i) {
         i.SetWords(5, 0xFFFF);
         i.bytes[i.oromOffset + k256K - 660 + 644] ^= 1;
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TervoCombinedImage user = image;
    c.change(user);
    nic->board.updateBehavior = c.behaviour;
    EXPECT_EQ(VekValidateImageForUpdate(handle, c.checks, user.bytes.data(),
                                        static_cast<uint32_t>(user.bytes.size())),
              c.status);
  }
  // A flash read that fails is returned as it is.
  nic->board.faults.flashReadRefused = true;
  EXPECT_EQ(VekValidateImageForUpdate(handle, 0x4, image.bytes.data(), k2M), VEK_FLASH_READ_FAILED);
}

TEST_F(NvmModulesTest, ReadsOfAModule) {
  OpenWithImage("tervo-ta05-copper");
  // Seven bytes: one 4-byte read, then three single bytes behind it.
  std::vector<uint8_t> buffer(7, 0);
  size_t before = nic->flashMessages.size();
  EXPECT_EQ(VekReadFlashModule(handle, 9, 0x20, buffer.data(), 7), VEK_SUCCESS);
  EXPECT_EQ(buffer, FlashAt(image.phyOffset + 0x20, 7));
  ASSERT_EQ(nic->flashMessages.size(), before + 4);
  EXPECT_EQ(nic->flashMessages[before].address, image.phyOffset + 0x20);
  EXPECT_EQ(nic->flashMessages[before + 3].address, image.phyOffset + 0x24 + 2);
  // Past the module's end: cut, the rest 0xFF.
  std::vector<uint8_t> tail(16, 0);
  EXPECT_EQ(VekReadFlashModule(handle, 19, k256K - 8, tail.data(), 16), VEK_SUCCESS);
  std::vector<uint8_t> want(16, 0xFF);
  const std::vector<uint8_t> last = FlashAt(image.firmwareOffset + k256K - 8, 8);
  std::copy(last.begin(), last.end(), want.begin());
  EXPECT_EQ(tail, want);
  EXPECT_EQ(VekReadFlashModule(handle, 19, k256K, tail.data(), 16), kStatus1);
  // Beyond the flash.
  ASSERT_EQ(VekWriteEeprom16(handle, 58, 0x8000 | (0x1F0000 / 4096)), VEK_SUCCESS);
  EXPECT_EQ(VekReadFlashModule(handle, 19, 0, tail.data(), 16), VEK_SUCCESS);
  EXPECT_EQ(VekReadFlashModule(handle, 19, 0x10000, tail.data(), 16), kStatus1);
}

TEST_F(NvmModulesTest, UpdateAtAnOffsetWritesTheWholeMergedModule) {
  OpenWithImage("tervo-ta05-copper");
  std::vector<uint8_t> patch(16);
  for (uint32_t i = 0; i < 16; ++i) patch[i] = static_cast<uint8_t>(0xA0 + i);
  std::vector<uint8_t> module = FlashAt(image.phyOffset, k256K);
  std::copy(patch.begin(), patch.end(), module.begin() + 0x100);
  nic->flashMessages.clear();
  nic->registers().log.clear();
  EXPECT_EQ(_VekTa05UpdateFlashModule(handle, 9, 0x100, patch.data(), 16), VEK_SUCCESS);
  // The in-progress bit went on for the write and off again.
  std::vector<uint32_t> sync = nic->Writes(nic->map->swFwSync);
  auto on = std::find_if(sync.begin(), sync.end(), [](uint32_t v) { return (v & 0x200) != 0; });
  ASSERT_NE(on, sync.end());
  EXPECT_EQ(sync.back() & 0x200, 0u);
  EXPECT_EQ(FlashAt(image.fpaOffset, k256K), module) << "the FPA holds the merged module";
  uint32_t written = 0;
  for (const auto& m : nic->flashMessages) written += m.command == 0x32 ? m.length : 0;
  EXPECT_EQ(written, k256K);
  EXPECT_EQ(nic->authenticatedModules, std::vector<uint8_t>({5}));
  EXPECT_EQ(nic->swFwSoftware & 0x200, 0u) << "the in-progress bit is cleared";
  // The PHY image's version word goes to shadow-RAM word 0x19.
  uint16_t version = 0;
  ASSERT_EQ(VekReadEeprom16(handle, 0x19, &version), VEK_SUCCESS);
  EXPECT_EQ(version, static_cast<uint16_t>(module[0x5FE] << 8 | module[0x5FF]));

  EXPECT_EQ(_VekTa05UpdateFlashModule(handle, 9, k256K - 8, patch.data(), 16), VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(_VekTa05UpdateFlashModule(handle, 3, 0, patch.data(), 16), kStatus1);
  EXPECT_EQ(_VekTa04UpdateFlashModule(handle, 3, 0, patch.data(), 16),
            VEK_DEVICE_NOT_SUPPORTED_BY_MODULE);
}

TEST_F(NvmModulesTest, Ta05ModuleWriteAuthenticationAndActivation) {
  OpenWithImage("tervo-ta05-copper");
  std::vector<uint8_t> module(0x1000, 0x3C);
  uint32_t size = 0x1000;
  // Firmware module: activation moves the counter, the MAC address is put back.
  uint64_t before = NowUs();
  nic->hostCommands.clear();
  EXPECT_EQ(_VekTa05WriteFlashModule(handle, 19, module.data(), &size), VEK_SUCCESS);
  EXPECT_EQ(nic->activations, 1u);
  EXPECT_GE(NowUs() - before, 1000000u) << "the 1 s after the update";
  EXPECT_LT(First(0x34), First(0x38));
  EXPECT_GT(Count(0x33), 0u) << "the saved MAC address written back";
  EXPECT_LT(First(0x38), First(0x33));
  uint8_t mac[6] = {};
  ASSERT_EQ(VekReadMacAddressFromEeprom(handle, 0, mac), VEK_SUCCESS);
  const uint8_t port0[6] = {0x02, 0x7E, 0x00, 0x00, 0x10, 0x00};
  EXPECT_EQ(memcmp(mac, port0, 6), 0);

  struct Case {
    const char* what;
    void (*fault)(emu::TervoBoard& s);
    uint32_t module;
    VekStatus status;
  } cases[] = {
      {"authentication refused", [](emu::TervoBoard& s) { s.faults.refusedModuleIds = {1}; }, 19,
       VEK_FLASH_IMAGE_AUTH_FAILED},
      {"activation never applied",
       [](emu::TervoBoard& s) { s.faults.activationAppliesAfterMs = -1; }, 19, VEK_FW_AUTH_TIMEOUT},
      {"PHY image refused", [](emu::TervoBoard& s) { s.faults.refusedModuleIds = {5}; }, 9,
       VEK_FLASH_IMAGE_AUTH_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nic->board.faults = emu::TervoFaults();
    c.fault(nic->board);
    EXPECT_EQ(_VekTa05WriteFlashModule(handle, c.module, module.data(), &size), c.status);
  }
  nic->board.faults = emu::TervoFaults();
  uint32_t tooBig = k256K + 1;
  std::vector<uint8_t> big(tooBig, 0);
  EXPECT_EQ(_VekTa05WriteFlashModule(handle, 19, big.data(), &tooBig), VEK_FLASH_TOO_SMALL);
  EXPECT_EQ(_VekTa05WriteFlashModule(handle, 19, nullptr, &size), kStatus1);
  // Another update under way: nothing written.
  nic->firmwareBits = 0x200;
  size_t messages = nic->flashMessages.size();
  EXPECT_EQ(_VekTa05WriteFlashModule(handle, 19, module.data(), &size), VEK_UPDATE_IN_PROGRESS);
  EXPECT_EQ(nic->flashMessages.size(), messages);
  nic->firmwareBits = 0;
}

TEST_F(NvmModulesTest, SharedImageOrderByGeneration) {
  struct Case {
    const char* preset;
    bool eepromFirst;
  } cases[] = {{"tervo-ta05-copper", false}, {"tervo-ta07-sfp", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    OpenWithImage(c.preset);
    nic->hostCommands.clear();
    EXPECT_EQ(VekWriteSharedFlashImageEx(handle, image.bytes.data(), k2M, 0, nullptr), VEK_SUCCESS);
    ASSERT_LT(First(0x33), nic->hostCommands.size()) << "the EEPROM part was written";
    ASSERT_LT(First(0x34), nic->hostCommands.size()) << "modules were written";
    EXPECT_EQ(First(0x33) < First(0x34), c.eepromFirst);
    Release();
  }
}

TEST_F(NvmModulesTest, ProtectedImageSkipsEmptyAndLeftOutModules) {
  OpenWithImage("tervo-ta05-copper");
  TervoCombinedImage user = image;
  user.SetWords(4, 0xFFFF);  // no PHY image
  std::vector<uint8_t> progress;
  static std::vector<uint8_t>* sink = nullptr;
  sink = &progress;
  auto record = [](uint8_t p) { sink->push_back(p); };
  EXPECT_EQ(_VekTa05WriteProtectedFlashImageEx(handle, user.bytes.data(), k2M, 0x4, record),
            VEK_SUCCESS);
  // Modules 7, 9 and 19 listed: 7 left out, 9 empty, 19 written.
  EXPECT_EQ(nic->authenticatedModules, std::vector<uint8_t>({1}));
  EXPECT_EQ(progress, std::vector<uint8_t>({0, 100}));
  // A module the image cannot hold fails with its number.
  user.SetWords(58, 0x81F0);
  EXPECT_EQ(_VekTa05WriteProtectedFlashImageEx(handle, user.bytes.data(), k2M, 0x4, nullptr),
            0xC86A2F00u | 19);
}

TEST_F(NvmModulesTest, Ta04ModuleWritesSwapThePointers) {
  OpenWithImage("tervo-ta04-copper");
  uint16_t firmware = 0, fpa = 0;
  ASSERT_EQ(VekReadEeprom16(handle, 15, &firmware), VEK_SUCCESS);
  ASSERT_EQ(VekReadEeprom16(handle, 62, &fpa), VEK_SUCCESS);
  std::vector<uint8_t> module(0x1000, 0x5A);
  EXPECT_EQ(_VekTa04UpdateFlashModule(handle, 19, 0, module.data(), 0x1000), VEK_SUCCESS);
  EXPECT_EQ(FlashAt(image.fpaOffset, 0x1000), module) << "written into the FPA";
  uint16_t now = 0;
  ASSERT_EQ(VekReadEeprom16(handle, 15, &now), VEK_SUCCESS);
  EXPECT_EQ(now, fpa);
  ASSERT_EQ(VekReadEeprom16(handle, 62, &now), VEK_SUCCESS);
  EXPECT_EQ(now, firmware);
  // The shadow RAM is written as EEPROM words, never into the FPA.
  std::vector<uint8_t> bank(0x1000);
  for (uint32_t i = 0; i < 0x800; ++i) {
    uint16_t w = 0;
    ASSERT_EQ(VekReadEeprom16(handle, i, &w), VEK_SUCCESS);
    bank[2 * i] = static_cast<uint8_t>(w);
    bank[2 * i + 1] = static_cast<uint8_t>(w >> 8);
  }
  bank[0x300] = 0x77;
  // The FPA is now where the firmware was.
  std::vector<uint8_t> fpaBefore = FlashAt(image.firmwareOffset, 0x1000);
  EXPECT_EQ(_VekTa04UpdateFlashModule(handle, 0, 0, bank.data(), 0x1000), VEK_SUCCESS);
  uint16_t word = 0;
  ASSERT_EQ(VekReadEeprom16(handle, 0x180, &word), VEK_SUCCESS);
  EXPECT_EQ(word & 0xFF, 0x77);
  EXPECT_EQ(FlashAt(image.firmwareOffset, 0x1000), fpaBefore) << "the FPA is untouched";
  uint32_t tooBig = k256K + 1;
  std::vector<uint8_t> big(tooBig, 0);
  EXPECT_EQ(_VekTa04WriteFlashModule(handle, 19, big.data(), &tooBig), VEK_FLASH_TOO_SMALL);
}

TEST_F(NvmModulesTest, Ta04ProtectedImageWithoutFirmwareWritesTheRest) {
  OpenWithImage("tervo-ta04-copper");
  TervoCombinedImage user = image;
  user.SetWords(15, 0x0000);  // no firmware module in the image
  user.PlaceModule(4, image.phyOffset, k256K, 0x44);
  EXPECT_EQ(_VekTa04WriteProtectedFlashImageEx(handle, user.bytes.data(), k2M, 0x4, nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(FlashAt(image.phyOffset, k256K),
            std::vector<uint8_t>(user.bytes.begin() + image.phyOffset,
                                 user.bytes.begin() + image.phyOffset + k256K));
}

TEST_F(NvmModulesTest, DebugImagesKeepTheDeviceMacAddress) {
  OpenWithImage("tervo-ta05-copper", [](emu::TervoBoard& s) { s.flashSecured = false; });
  ASSERT_EQ(VekGetFlashProgrammingMode(handle), 1u);
  EXPECT_EQ(reinterpret_cast<void*>(Record()->Functions.WriteFlashImage),
            reinterpret_cast<void*>(_VekTa05DebugWriteFlashImage));
  // A user image made for another port address.
  emu::TervoImage other(TervoGeneration::kTa05);
  const uint8_t elsewhere[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  other.MacAddress(0, elsewhere);
  other.Checksum();
  TervoCombinedImage user = TervoCombinedImage::Standard(TervoGeneration::kTa05, 0x8000,
                                                         other.words, TERVO_DEV_TA05_1563);
  EXPECT_EQ(_VekTa05PreserveMacAddressInFlashImage(handle, user.bytes.data(), 0x8000), VEK_SUCCESS);
  uint16_t block = user.Word(0, 9);
  std::vector<uint16_t> mac = {user.Word(0, block + 1u), user.Word(0, block + 2u),
                               user.Word(0, block + 3u)};
  const uint8_t port0[6] = {0x02, 0x7E, 0x00, 0x00, 0x10, 0x00};
  EXPECT_EQ(mac, emu::TervoAddressWords(port0));
  emu::TervoImage check(TervoGeneration::kTa05, 0x2000);
  check.words = user.ShadowWords(0);
  EXPECT_EQ(user.Word(0, 63), check.ComputeChecksum()) << "the checksum follows";
}

TEST_F(NvmModulesTest, FirmwareVersionAndPhyImageReload) {
  OpenWithImage("tervo-ta05-copper");
  char text[64] = {};
  EXPECT_EQ(VekGetFirmwareVersion(handle, text), VEK_SUCCESS);
  EXPECT_STREQ(text, "REV:1.2");
  nic->registers().log.clear();
  uint64_t before = NowUs();
  EXPECT_EQ(VekReloadPhyImage(handle), VEK_SUCCESS);
  EXPECT_GE(NowUs() - before, 1000000u);
  std::vector<uint32_t> factps = nic->Writes(Hw()->mvals[TERVO_FACTPS]);
  ASSERT_EQ(factps.size(), 2u);
  EXPECT_EQ(factps[0] & 0x40, 0x40u);
  EXPECT_EQ(factps[1] & 0x40, 0u);
  EXPECT_EQ(nic->phy45->Get(0x1E, 0xC442) & 1, 1);
  Release();
  OpenWithImage("tervo-ta05-copper", [](emu::TervoBoard& s) {
    s.flashSecured = false;
    s.eepromPresent = false;
  });
  EXPECT_EQ(VekGetFirmwareVersion(handle, text), VEK_FLASH_DOES_NOT_EXIST);
}

}  // namespace
}  // namespace vektest
