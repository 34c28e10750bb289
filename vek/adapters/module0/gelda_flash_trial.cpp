// The trial identification of the protected onboard flash of the ga11 to
// ga13 parts: the chip cannot be asked for its id, so a test image is
// committed from the shadow RAM with each candidate pair of erase opcodes,
// and the pair whose commit erases the two marked bytes names the chip.
// The commit overwrites the NVM, so its 2048 words are saved first and
// written back and committed again afterwards, whatever the outcome.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kBufferBytes = 4096;
constexpr uint32_t kNvmWords = GELDA_SHADOW_RAM_WORDS;
constexpr uint32_t kTrialBytes[] = {0x46, 0x1046};
constexpr uint32_t kTrialSize = 0x100000;
constexpr uint32_t kCommitMs = 200;

// The test image; the rest of the NVM reads erased.
constexpr uint16_t V = VEK_MAKER_PCI_VENDOR_ID;
const uint16_t kTestImage[80] = {
    0x8888, 0x8888, 0x8887, 0x0B30, 0xFFFF, 0x00AB, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x226B, 0x0000,
    V,      0x108B, V,      0x9D5E, 0x0001, 0x2000, 0x7E14, 0x0000, 0x0000, 0x0008, 0x0000, 0x0700,
    0x6CC9, 0x3150, 0x070E, 0x040B, 0x0984, 0x0000, 0xC100, 0x0706, 0x1000, 0x0000, 0x0F04, 0xFFFF,
    0x4D01, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0x0100, 0x4000, 0x0001, 0x4007, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x8000, 0x8000, 0x108D, 0x108F, 0x108E, 0x0000, 0x0000, 0x0000,
    0x00F0, 0x0EC0, 0x6000, 0x0000, 0xE000, 0x0000, 0x0701, 0x000C,
};

struct Candidate {
  uint8_t chipErase;
  uint8_t sectorErase;
  uint32_t sectorSize;
  uint8_t flag;
  uint16_t id;
};

const Candidate kCandidates[] = {
    {0x60, 0x20, 4096, 0, 0xBF86},
    {0xC7, 0xD7, 4096, 1, 0x9D86},
    {0x00, 0xDB, 256, 1, 0x2086},
};

uint32_t Register(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

VekStatus WriteRegister(AdapterStructure* adapter, uint32_t offset, uint32_t value) {
  return _VekModuleWriteMacRegister32(adapter, offset, value);
}

VekStatus Commit(AdapterStructure* adapter) {
  VekStatus status =
      WriteRegister(adapter, kGeldaEecd, Register(adapter, kGeldaEecd) | kGeldaEecdFlashUpdate);
  VekDelayMilliseconds(kCommitMs);
  return status;
}

VekStatus WriteWords(AdapterStructure* adapter, const uint16_t* words) {
  for (uint32_t i = 0; i < kNvmWords; ++i) {
    VekStatus status = _VekModuleWriteEeprom16(adapter, i, words[i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

// The NVM as it was before the trial, with the opcode register, goes back
// into the flash, whatever the register write answers; the first failure
// is the result.
VekStatus Restore(AdapterStructure* adapter, const uint16_t* saved, uint32_t flop) {
  VekStatus status = WriteRegister(adapter, kGeldaFlop, flop);
  VekStatus words = WriteWords(adapter, saved);
  if (words != VEK_SUCCESS) {
    VekMaskedDebugPrint(GELDA_TRACE_FLASH, "Could not restore the NVM after the flash trial\n");
    return status != VEK_SUCCESS ? status : words;
  }
  _VekKeepFirstFailure(&status, Commit(adapter));
  return status;
}

VekStatus PopulateFromRow(AdapterStructure* adapter, uint16_t id, uint32_t size) {
  const FlashChipEntry* row = nullptr;
  _VekGetFlashChipInformationById(&id, &row);
  return _VekSerialPopulateFlashInformation(adapter, row, size);
}

}  // namespace

VekStatus _VekGeldaFillAndCommitShadowRam(AdapterStructure* adapter, uint8_t chipEraseOpcode,
                                          uint8_t sectorEraseOpcode, uint32_t sectorSize,
                                          uint8_t flag) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_INIT,
                      "Entering _VekGeldaFillAndCommitShadowRam - Filling and committing shadow "
                      "RAM with test image\n");
  uint32_t flop = static_cast<uint32_t>(sectorEraseOpcode) << 8 | chipEraseOpcode |
                  (sectorSize == 4096 ? 0x10000u : 0u) | static_cast<uint32_t>(flag) << 18;
  GELDA_RETURN_ON_FAILURE(WriteRegister(adapter, kGeldaFlop, flop));
  GELDA_RETURN_ON_FAILURE(
      _VekModuleWriteEeprom16(adapter, 0x11, static_cast<uint16_t>(sectorEraseOpcode << 8)));
  GELDA_RETURN_ON_FAILURE(
      _VekModuleWriteEeprom16(adapter, 0x12, sectorSize == 4096 ? 0x7E14 : 0x7E10));
  GELDA_RETURN_ON_FAILURE(_VekModuleWriteEeprom16(
      adapter, 0x4A, static_cast<uint16_t>(chipEraseOpcode << 8 | flag << 5)));
  GELDA_RETURN_ON_FAILURE(Commit(adapter));
  bool erased = false;
  for (uint32_t offset : kTrialBytes) {
    uint8_t value = 0;
    if (_VekModuleReadFlash8(adapter, offset, &value) == VEK_SUCCESS && value == 0xFF)
      erased = true;
  }
  return erased ? VEK_SUCCESS : VEK_FLASH_ID_UNKNOWN;
}

VekStatus _VekGeldaGetGa44FlashIdAndSize(AdapterStructure* adapter, uint32_t* size, uint16_t* id) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_INIT,
                      "Entering _VekGeldaGetGa44FlashIdAndSize - using protected flash trial and "
                      "error mechanism to detect the flash\n");
  *size = kTrialSize;
  uint16_t* buffer = static_cast<uint16_t*>(_VekGeldaAllocateMemory(kBufferBytes));
  uint16_t* saved = static_cast<uint16_t*>(_VekGeldaAllocateMemory(kNvmWords * 2));
  if (buffer == nullptr || saved == nullptr) {
    _VekGeldaFreeMemory(buffer);
    _VekGeldaFreeMemory(saved);
    *id = 0xFFFF;
    *size = 0;
    return VEK_RESOURCE_UNAVAILABLE;
  }
  for (uint32_t i = 0; i < kNvmWords; ++i) buffer[i] = 0xFFFF;
  for (uint32_t i = 0; i < sizeof(kTestImage) / sizeof(kTestImage[0]); ++i) {
    buffer[i] = kTestImage[i];
  }

  // Nothing is written before the whole NVM is saved.
  for (uint32_t i = 0; i < kNvmWords; ++i) {
    VekStatus status = _VekModuleReadEeprom16(adapter, i, &saved[i]);
    if (status != VEK_SUCCESS) {
      _VekGeldaFreeMemory(buffer);
      _VekGeldaFreeMemory(saved);
      *id = 0xFFFF;
      *size = 0;
      return status;
    }
  }
  uint32_t flop = Register(adapter, kGeldaFlop);

  // The trial bytes are cleared; a step that fails ends the trial, and the
  // NVM goes back below.
  VekStatus status =
      WriteRegister(adapter, kGeldaEecd, Register(adapter, kGeldaEecd) & ~kGeldaEecdShadowTest);
  if (status == VEK_SUCCESS) status = _VekGeldaEnableFlashWrites(adapter);
  if (status == VEK_SUCCESS) status = _VekModuleWriteFlash8(adapter, kTrialBytes[0], 0);
  if (status == VEK_SUCCESS) {
    VekDelayMilliseconds(100);
    status = _VekModuleWriteFlash8(adapter, kTrialBytes[1], 0);
  }
  // The writes are switched off again whatever the trial bytes did.
  _VekKeepFirstFailure(&status, _VekGeldaDisableFlashWrites(adapter));
  VekDelayMilliseconds(100);

  if (status == VEK_SUCCESS) status = WriteWords(adapter, buffer);
  const Candidate* found = nullptr;
  if (status == VEK_SUCCESS) {
    for (const Candidate& c : kCandidates) {
      status = _VekGeldaFillAndCommitShadowRam(adapter, c.chipErase, c.sectorErase, c.sectorSize,
                                               c.flag);
      if (status == VEK_SUCCESS) {
        found = &c;
        break;
      }
    }
  }
  // The opcodes found stay programmed; without a find the old ones return.
  VekStatus restored =
      Restore(adapter, saved, found != nullptr ? Register(adapter, kGeldaFlop) : flop);
  _VekGeldaFreeMemory(buffer);
  _VekGeldaFreeMemory(saved);
  if (found != nullptr && restored != VEK_SUCCESS) {
    found = nullptr;
    status = restored;
  }
  if (found == nullptr) {
    *id = 0xFFFF;
    *size = 0;
    return status;
  }
  *id = found->id;
  return PopulateFromRow(adapter, *id, *size);
}
