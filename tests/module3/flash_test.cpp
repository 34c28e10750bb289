// The NIC flash of module-3 adapters: mapping and identification by
// generation and the size the NVM configures, the ta05 programming modes and
// the slots each installs, the firmware's flash messages (chunks, sectors,
// byte placement, progress), the ta04 register-set erase and the flash
// ownership with their faults.

#include <vector>

#include "tests/module3/tervo_fixture.h"

namespace vektest {
namespace {

using AnyFn = void (*)();
template <class F>
AnyFn Fn(F* f) {
  return reinterpret_cast<AnyFn>(f);
}

std::vector<uint8_t> Pattern(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return bytes;
}

std::vector<uint8_t> Progress;
void RecordProgress(uint8_t percent) { Progress.push_back(percent); }

class FlashTest : public TervoTest {
 public:
  // Opens with flash set-up; the part holds a known pattern.
  void OpenWithFlash(const std::string& preset, const BoardTweak& tweak = {}) {
    Start(preset, tweak);
    if (nic->flash) nic->flash->array.Load(0, Pattern(0x10000));
    OpenOk(VEK_ADAPTER_INIT_FLASH);
  }
  size_t RegisterAccesses() const { return nic->registers().log.size(); }
};

constexpr uint32_t k2M = 0x200000;

TEST_F(FlashTest, MapsAndIdentifiesByGeneration) {
  struct Case {
    const char* what;
    const char* preset;
    BoardTweak tweak;
    uint32_t windowOffset;  // from the register BAR; 0: no flash address
    bool mapped;
    uint32_t size;
    uint32_t flop;
  } cases[] = {
      {"ta02: the part's size under a larger setting",
       "tervo-ta02-sfp",
       {},
       0x20000,
       true,
       k2M,
       0xC7D8},
      {"ta02: the setting cuts the size (bit 13 clear)", "tervo-ta02-sfp",
       [](emu::TervoBoard& s) { s.flashDetect = 0x0200; }, 0x20000, true, 0x20000, 0xC7D8},
      {"ta04: sector erase opcode in FLOP", "tervo-ta04-copper", {}, 0x20000, true, k2M, 0xC720},
      {"ta05 through the firmware: unmapped, the part's size", "tervo-ta05-copper",
       [](emu::TervoBoard& s) { s.flashDetect = 0x1C4; }, 0x40000, false, k2M, 0xC720},
      {"ta05 mode 4: 256 KB less 256 KB is 0", "tervo-ta05-copper",
       [](emu::TervoBoard& s) {
         s.flashDetect = 0x80;
         s.firmwareValid = false;
       },
       0x40000, false, 0, 0xC720},
      {"ta05 mode 4: a size that wraps changes nothing", "tervo-ta05-copper",
       [](emu::TervoBoard& s) {
         s.flashDetect = 0x40;
         s.firmwareValid = false;
       },
       0x40000, true, k2M, 0xC720},
      {"no flash address", "tervo-ta02-sfp", [](emu::TervoBoard& s) { s.flashDetect = 0; }, 0,
       false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWithFlash(c.preset, c.tweak);
    const FlashInfo& f = Record()->Flash;
    uint32_t size = 0xDEAD;
    if (c.windowOffset == 0) {
      EXPECT_EQ(f.FlashAddress, 0u);
      EXPECT_EQ(VekGetFlashSize(handle, &size), VEK_FLASH_DOES_NOT_EXIST);
      Release();
      continue;
    }
    EXPECT_EQ(f.FlashAddress, Record()->RegisterWindowPhysical + c.windowOffset);
    EXPECT_EQ(f.FlashId, 0xEF40);
    EXPECT_EQ(f.ChipSize, k2M);
    EXPECT_EQ(f.FlashWindow != 0, c.mapped);
    EXPECT_EQ(nic->Get(0x1013C), c.flop);
    size_t before = RegisterAccesses();
    EXPECT_EQ(VekGetFlashSize(handle, &size), VEK_SUCCESS);
    EXPECT_EQ(size, c.size);
    uint16_t id = 0;
    EXPECT_EQ(VekGetFlashChipId(handle, &id), VEK_SUCCESS);
    EXPECT_EQ(id, 0xEF40);
    if (c.mapped) {
      EXPECT_EQ(RegisterAccesses(), before) << "an identified flash is not probed again";
      uint64_t mappedAddress = 0, physical = 0;
      EXPECT_EQ(VekGetFlashAddress(handle, &mappedAddress, &physical), VEK_SUCCESS);
      EXPECT_EQ(physical, f.FlashAddress);
      uint16_t word = 0;
      EXPECT_EQ(VekReadFlash16(handle, 0x100, &word), VEK_SUCCESS);
      std::vector<uint8_t> p = Pattern(0x200);
      EXPECT_EQ(word, p[0x100] | p[0x101] << 8);
    }
    Release();
  }
}

TEST_F(FlashTest, WithoutFlashSetUpEveryGetterSaysNoFlash) {
  Start("tervo-ta02-sfp");
  OpenOk(0);
  uint32_t size = 0;
  uint16_t id = 0;
  EXPECT_EQ(VekGetFlashSize(handle, &size), VEK_FLASH_DOES_NOT_EXIST);
  EXPECT_EQ(VekGetFlashChipId(handle, &id), VEK_FLASH_DOES_NOT_EXIST);
  EXPECT_EQ(id, 0xFFFF);
  EXPECT_EQ(size, 0u);
}

TEST_F(FlashTest, FlopIsWrittenOnlyWhenItDiffers) {
  Start("tervo-ta02-sfp");
  nic->Set(0x1013C, 0xC7D8);
  OpenOk(VEK_ADAPTER_INIT_FLASH);
  EXPECT_TRUE(nic->Writes(0x1013C).empty());
}

TEST_F(FlashTest, Ta05ProgrammingModesAndTheirSlots) {
  struct Case {
    const char* what;
    BoardTweak tweak;
    uint32_t mode;
    AnyFn read8;
    AnyFn read16;
  } cases[] = {
      {"secured", [](emu::TervoBoard& s) { s.flashSecured = true; }, 0,
       Fn(_VekTervoHostIfReadFlash8), Fn(_VekTervoHostIfReadFlash16)},
      {"firmware valid", {}, 1, Fn(VekSerialReadFlash8), Fn(_VekTervoHostIfReadFlash16)},
      {"no flash", [](emu::TervoBoard& s) { s.eepromPresent = false; }, 2, Fn(VekSerialReadFlash8),
       Fn(_VekTervoHostIfReadFlash16)},
      {"firmware corrupted: mapped", [](emu::TervoBoard& s) { s.firmwareValid = false; }, 4,
       Fn(VekMemReadFlash8WithSemaphore), Fn(VekMemReadFlash16WithSemaphore)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWithFlash("tervo-ta05-copper", [&c](emu::TervoBoard& s) {
      s.flashDetect = 0x1C4;
      if (c.tweak) c.tweak(s);
    });
    EXPECT_EQ(VekGetFlashProgrammingMode(handle), c.mode);
    const AdapterFunctions& f = Record()->Functions;
    EXPECT_EQ(Fn(f.ReadFlash8), c.read8);
    EXPECT_EQ(Fn(f.ReadFlash16), c.read16);
    bool viaFirmware = c.mode != 4;
    EXPECT_EQ(Fn(f.EraseFlashRegion),
              viaFirmware ? Fn(_VekTervoHostIfEraseFlashRegion) : Fn(_VekSerialEraseFlashRegion));
    EXPECT_EQ(Fn(f.FlashWriteEnable),
              viaFirmware ? Fn(_VekFlswFlashWriteEnable) : Fn(_VekTervoEnableFlashWrites));
    // Mode 0 asks the firmware who the part is.
    bool asked = false;
    for (const auto& m : nic->flashMessages) asked |= m.command == 0x37;
    EXPECT_EQ(asked, c.mode == 0);
    Release();
  }
}

TEST_F(FlashTest, SecuredIdWithoutTheJedecIdIsTheProtectedRow) {
  OpenWithFlash("tervo-ta05-copper", [](emu::TervoBoard& s) {
    s.flashDetect = 0x1C4;
    s.flashSecured = true;
    s.faults.flashInfoNoId = true;
  });
  EXPECT_EQ(Record()->Flash.FlashId, 0xFAFA);
  EXPECT_EQ(Record()->Flash.ChipSize, k2M) << "the size comes from the firmware's reply";
}

// The firmware's flash messages as the model took them.
struct Sent {
  uint8_t command;
  uint32_t address;
  uint32_t length;
};

TEST_F(FlashTest, HostInterfaceChunking) {
  struct Case {
    const char* what;
    std::function<VekStatus(VekAdapterHandle)> run;
    VekStatus status;
    std::vector<Sent> sent;
  } cases[] = {
      {"read of 6 bytes",
       [](VekAdapterHandle h) {
         uint32_t words[2];
         return _VekTervoHostIfReadFlashData(h, 0, 6, words, nullptr);
       },
       VEK_INVALID_PARAMETER,
       {}},
      {"read of 2 KB: two messages",
       [](VekAdapterHandle h) {
         std::vector<uint32_t> words(512);
         return _VekTervoHostIfReadFlashData(h, 0x800, 2048, words.data(), nullptr);
       },
       VEK_SUCCESS,
       {{0x30, 0x800, 1024}, {0x30, 0xC00, 1024}}},
      {"read beyond the flash",
       [](VekAdapterHandle h) {
         uint32_t word = 0;
         return _VekTervoHostIfReadFlashData(h, k2M - 2, 4, &word, nullptr);
       },
       VEK_INVALID_PARAMETER,
       {}},
      {"write of 6 bytes: one message",
       [](VekAdapterHandle h) {
         uint32_t words[2] = {0x44332211, 0x6655};
         return _VekTervoHostIfWriteFlashData(h, 0x20000, 6, words, nullptr);
       },
       VEK_SUCCESS,
       {{0x32, 0x20000, 6}}},
      {"erase of 16 KB: three sectors, then one",
       [](VekAdapterHandle h) { return VekEraseFlashRegion(h, 0, 0x4000); },
       VEK_SUCCESS,
       {{0x35, 0, 3}, {0x35, 0x3000, 1}}},
      {"erase of 12 KB: three single sectors",
       [](VekAdapterHandle h) { return VekEraseFlashRegion(h, 0, 0x3000); },
       VEK_SUCCESS,
       {{0x35, 0, 1}, {0x35, 0x1000, 1}, {0x35, 0x2000, 1}}},
      {"erase inside one sector",
       [](VekAdapterHandle h) { return VekEraseFlashRegion(h, 0x1800, 0x100); },
       VEK_SUCCESS,
       {{0x35, 0x1000, 1}}},
      {"erase beyond the flash",
       [](VekAdapterHandle h) { return VekEraseFlashRegion(h, k2M - 0x1000, 0x1001); },
       VEK_INVALID_PARAMETER,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWithFlash("tervo-ta05-copper", [](emu::TervoBoard& s) { s.flashDetect = 0x1C4; });
    nic->flashMessages.clear();
    EXPECT_EQ(c.run(handle), c.status);
    ASSERT_EQ(nic->flashMessages.size(), c.sent.size());
    for (size_t i = 0; i < c.sent.size(); ++i) {
      EXPECT_EQ(nic->flashMessages[i].command, c.sent[i].command) << i;
      EXPECT_EQ(nic->flashMessages[i].address, c.sent[i].address) << i;
      EXPECT_EQ(nic->flashMessages[i].length, c.sent[i].length) << i;
    }
    if (!c.sent.empty() && c.sent[0].command == 0x32) {
      EXPECT_EQ(nic->flashMessages[0].data,
                (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    }
    Release();
  }
}

TEST_F(FlashTest, HostInterfaceValuesRoundTripAndReportProgress) {
  OpenWithFlash("tervo-ta05-copper", [](emu::TervoBoard& s) {
    s.flashDetect = 0x1C4;
    s.flashSecured = true;  // every size through the firmware
  });
  std::vector<uint8_t> p = Pattern(0x1000);
  uint16_t word = 0;
  EXPECT_EQ(VekReadFlash16(handle, 0x101, &word), VEK_SUCCESS);
  EXPECT_EQ(word, p[0x101] | p[0x102] << 8) << "unaligned, low byte first";

  // A byte or word written lands where a read finds it.
  ASSERT_EQ(VekEraseFlashRegion(handle, 0x30000, 0x1000), VEK_SUCCESS);
  EXPECT_EQ(VekWriteFlash8(handle, 0x30001, 0x5A), VEK_SUCCESS);
  uint8_t byte = 0;
  EXPECT_EQ(VekReadFlash8(handle, 0x30001, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(nic->flash->array.Read(0x30001), 0x5A);
  EXPECT_EQ(VekWriteFlash16(handle, 0x30010, 0xBEEF), VEK_SUCCESS);
  EXPECT_EQ(VekReadFlash16(handle, 0x30010, &word), VEK_SUCCESS);
  EXPECT_EQ(word, 0xBEEF);

  // Reads report the share done, writes the share still to go.
  Progress.clear();
  std::vector<uint32_t> words(768);
  EXPECT_EQ(_VekTervoHostIfReadFlashData(handle, 0, 3072, words.data(), RecordProgress),
            VEK_SUCCESS);
  EXPECT_EQ(Progress, (std::vector<uint8_t>{0, 33, 66}));
  EXPECT_EQ(words[300], static_cast<uint32_t>(p[1200] | p[1201] << 8 | p[1202] << 16) |
                            static_cast<uint32_t>(p[1203]) << 24);
  Progress.clear();
  EXPECT_EQ(_VekTervoHostIfWriteFlashData(handle, 0x40000, 3072, words.data(), RecordProgress),
            VEK_SUCCESS);
  EXPECT_EQ(Progress, (std::vector<uint8_t>{100, 66, 33}));

  // Ownership the caller holds stays held across the chunks.
  ASSERT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(_VekTervoHostIfWriteFlashData(handle, 0x50000, 3072, words.data(), nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(Record()->Flash.WriteOwnershipHeld, 1);
  EXPECT_NE(nic->Held(), "");
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);

  // The image read wants a buffer of the flash's size.
  uint32_t size = 16;
  EXPECT_EQ(VekReadFlashImage(handle, nullptr, &size, nullptr), VEK_NOT_ENOUGH_SPACE);
  EXPECT_EQ(size, k2M);
}

TEST_F(FlashTest, HostInterfaceFailures) {
  struct Case {
    const char* what;
    BoardTweak tweak;
    VekStatus read, write, erase;
  } cases[] = {
      {"firmware refuses", [](emu::TervoBoard& s) { s.faults.hostInterfaceStatus = 2; },
       VEK_FLASH_READ_FAILED, VEK_FLASH_WRITE_FAILED, VEK_FLASH_WRITE_FAILED},
      {"status 0x11 passes a read only",
       [](emu::TervoBoard& s) { s.faults.hostInterfaceStatus = 0x11; }, VEK_SUCCESS,
       VEK_FLASH_WRITE_FAILED, VEK_FLASH_WRITE_FAILED},
      {"firmware silent", [](emu::TervoBoard& s) { s.faults.hostInterfaceSilent = true; },
       VEK_FLASH_READ_FAILED, VEK_FLASH_WRITE_FAILED, VEK_FLASH_WRITE_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Identified while the firmware answers; the fault comes afterwards.
    OpenWithFlash("tervo-ta05-copper", [](emu::TervoBoard& s) { s.flashDetect = 0x1C4; });
    emu::TervoBoard faulty = nic->board;
    c.tweak(faulty);
    nic->board.faults = faulty.faults;
    uint32_t value = 0;
    EXPECT_EQ(VekReadFlash32(handle, 0, &value), c.read);
    EXPECT_EQ(VekWriteFlash32(handle, 0, 0), c.write);
    EXPECT_EQ(VekEraseFlashRegion(handle, 0, 0x1000), c.erase);
    EXPECT_EQ(Record()->Flash.ReadOwnershipHeld | Record()->Flash.WriteOwnershipHeld, 0);
    EXPECT_EQ(nic->Held(), "");
    nic->board.faults = emu::TervoFaults{};
    Release();
  }
}

TEST_F(FlashTest, Ta04RegisterSetErase) {
  OpenWithFlash("tervo-ta04-copper");
  EXPECT_EQ(_VekTervoRegisterSetEraseFlash(handle, 512), VEK_INVALID_PARAMETER);
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x1800, 0x100), VEK_INVALID_PARAMETER);
  EXPECT_EQ(nic->registerSetErases, 0u);

  // Five sectors from 0x1000; EEC comes back after each, the firmware gets a
  // gap after sector 4.
  uint32_t eec = nic->map->eec;
  uint32_t eecBefore = nic->Get(eec);
  uint64_t start = NowUs();
  EXPECT_EQ(VekEraseFlashRegion(handle, 0x1000, 0x4800), VEK_SUCCESS);
  EXPECT_EQ(nic->registerSetErases, 5u);
  EXPECT_TRUE(nic->flash->array.WasErased(0x1000, 0x5000));
  EXPECT_EQ(nic->flash->array.Read(0x6000), Pattern(0x6001)[0x6000]) << "sector 6 kept";
  EXPECT_EQ(nic->Get(eec) & 0x30, eecBefore & 0x30);
  EXPECT_GE(NowUs() - start, 5000u + 5 * 2000u);
  EXPECT_EQ(nic->Held(), "");

  EXPECT_EQ(VekEraseFlashImage(handle), VEK_SUCCESS);
  EXPECT_TRUE(nic->flash->array.WasErased(0, k2M));
}

TEST_F(FlashTest, Ta04FaultsReleaseEverything) {
  // Busy for ever: 100,000 polls, then EEC as it was.
  OpenWithFlash("tervo-ta04-copper");
  nic->board.faults.flashEraseBusyForever = true;
  uint32_t eec = nic->map->eec;
  uint32_t eecBefore = nic->Get(eec);
  EXPECT_EQ(VekEraseFlashRegion(handle, 0, 0x1000), VEK_FLASH_WRITE_FAILED);
  EXPECT_EQ(nic->Get(eec), eecBefore);
  EXPECT_EQ(nic->Held(), "");
  Release();

  // The flash stays busy: ten tries 800 ms apart, the semaphore never taken.
  OpenWithFlash("tervo-ta04-copper");
  nic->flashErasing = true;
  uint64_t start = NowUs();
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_TIMEOUT_ERROR);
  EXPECT_GE(NowUs() - start, 8000000u);
  EXPECT_EQ(VekEraseFlashImage(handle), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(nic->Held(), "");
  nic->flashErasing = false;

  // The register semaphore in front of the SW/FW bits is never free.
  OpenWithFlash("tervo-ta04-copper");
  nic->board.faults.registerSemaphoreHeld = true;
  EXPECT_EQ(VekAcquireFlashOwnership(handle, 0), VEK_TIMEOUT_ERROR);
  EXPECT_EQ(Record()->Flash.ReadOwnershipHeld, 0);
  nic->board.faults.registerSemaphoreHeld = false;
}

TEST_F(FlashTest, LinesNeverGrantedLeaveNothingHeld) {
  OpenWithFlash("tervo-ta02-sfp", [](emu::TervoBoard& s) { s.faults.flashGrantNever = true; });
  uint16_t id = 0;
  EXPECT_EQ(VekGetFlashChipId(handle, &id), VEK_FLASH_DOES_NOT_EXIST);
  EXPECT_EQ(nic->Get(nic->map->fla) & 0x10, 0u) << "the request is dropped";
  EXPECT_FALSE(nic->flashGrant.Requested());
}

}  // namespace
}  // namespace vektest
