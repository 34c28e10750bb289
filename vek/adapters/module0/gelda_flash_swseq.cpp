// The chipset flash controller driven by software sequencing: an opcode
// menu loaded into the controller and single SPI cycles (read and program a
// byte, erase a sector or block, read the id, write enable and disable) on
// the platform flash, independent of the hardware code's own road.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"
#include "vek/src/adapter/operation_rows.h"

namespace {

constexpr uint16_t kOpcodeTypes = 0xFA6F;
constexpr uint32_t kShortPolls = 5000;
constexpr uint32_t kErasePolls = 15000000;
constexpr uint32_t k4KiB = 0x1000;
constexpr uint32_t kDescriptorSignature = 0x0FF0A55A;
const uint8_t kReadIdOpcodes[] = {0x90, 0xAB, 0x15, 0x9F, 0xFF};

struct CycleShape {
  uint32_t clear;
  uint32_t set;
  uint32_t polls;
};

constexpr CycleShape kReadId = {0x374, 0x4250, kShortPolls};
constexpr CycleShape kReadByte = {0x374, 0x4020, kShortPolls};
constexpr CycleShape kWriteByte = {0x378, 0x4014, kShortPolls};
constexpr CycleShape kWriteDisable = {0x4370, 0x30, kShortPolls};
constexpr CycleShape kWriteEnable = {0x370, 0x400C, kShortPolls};
constexpr CycleShape kEraseSector = {0x4078, 0x64, kErasePolls};
constexpr CycleShape kEraseBlock = {0x4378, 0x74, kErasePolls};

uint64_t Window(AdapterStructure* adapter) { return _VekGeldaHw(adapter)->flash_address; }

VekStatus RunCycle(AdapterStructure* adapter, const CycleShape& shape, uint32_t address,
                   const uint8_t* data) {
  if (!VEK_HANDLE_VALID(adapter)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = _VekTeskFlashControlSSInitCycle(adapter);
  if (status != VEK_SUCCESS) return status;
  GeldaHw* hw = _VekGeldaHw(adapter);
  _VekGeldaWriteTesk8Reg(hw, Window(adapter), kGeldaFaddr, address & 0xFFFFFF);
  if (data != nullptr) _VekGeldaWriteTesk8Reg(hw, Window(adapter), kGeldaFdata0, *data);
  uint32_t control = 0;
  GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSReadCtrl(adapter, &control));
  GELDA_RETURN_ON_FAILURE(
      _VekTeskFlashControlSSWriteCtrl(adapter, (control & ~shape.clear) | shape.set));
  return _VekTeskFlashControlSSCycle(adapter, shape.polls);
}

void Menu(const FlashInfo* chip, uint8_t readId, uint8_t* menu) {
  for (uint8_t i = 0; i < 5; ++i) menu[i] = static_cast<uint8_t>(i + 1);
  menu[5] = readId;
  menu[6] = chip != nullptr ? chip->SectorEraseOpcode : 0;
  menu[7] = chip != nullptr ? chip->BlockEraseOpcode : 0;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Registers                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekTeskFlashControlSSWriteOpcodeTypes(VekAdapterHandle handle, uint16_t types) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  _VekGeldaWriteTesk8Reg16(_VekGeldaHw(handle), Window(handle), kGeldaSwseqTypes, types);
  return VEK_SUCCESS;
}

VekStatus _VekTeskFlashControlSSWriteOpcodeMenu(VekAdapterHandle handle, const uint8_t* menu) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GeldaHw* hw = _VekGeldaHw(handle);
  uint32_t low = 0;
  uint32_t high = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    low |= static_cast<uint32_t>(menu[k]) << (8 * k);
    high |= static_cast<uint32_t>(menu[k + 4]) << (8 * k);
  }
  _VekGeldaWriteTesk8Reg(hw, Window(handle), kGeldaSwseqMenuLow, low);
  _VekGeldaWriteTesk8Reg(hw, Window(handle), kGeldaSwseqMenuHigh, high);
  return VEK_SUCCESS;
}

VekStatus _VekTeskFlashControlSSWriteCtrl(VekAdapterHandle handle, uint32_t control) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  _VekGeldaWriteTesk8Reg(_VekGeldaHw(handle), Window(handle), kGeldaSwseqStatusControl,
                         control << 8);
  return VEK_SUCCESS;
}

VekStatus _VekTeskFlashControlSSReadCtrl(VekAdapterHandle handle, uint32_t* control) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  *control =
      _VekGeldaReadTesk8Reg(_VekGeldaHw(handle), Window(handle), kGeldaSwseqStatusControl) >> 8;
  return VEK_SUCCESS;
}

VekStatus _VekTeskFlashControlSSWriteStatus(VekAdapterHandle handle, uint8_t status) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  _VekGeldaWriteTesk8Reg8(_VekGeldaHw(handle), Window(handle), kGeldaSwseqStatusControl, status);
  return VEK_SUCCESS;
}

VekStatus _VekTeskFlashControlSSReadStatus(VekAdapterHandle handle, uint8_t* status) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  *status = _VekGeldaReadTesk8Reg8(_VekGeldaHw(handle), Window(handle), kGeldaSwseqStatusControl);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Cycles                                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekTeskFlashControlSSInitCycle(VekAdapterHandle handle) {
  uint8_t status = 0;
  GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSReadStatus(handle, &status));
  if ((status & kGeldaSwseqError) == 0) {
    bool idle = false;
    for (uint32_t i = 0; i < kShortPolls; ++i) {
      GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSReadStatus(handle, &status));
      if ((status & kGeldaSwseqInProgress) == 0) {
        idle = true;
        break;
      }
      VekDelayMicroseconds(1);
    }
    if (!idle) return VEK_TIMEOUT_ERROR;
  }
  return _VekTeskFlashControlSSWriteStatus(
      handle, static_cast<uint8_t>(status | kGeldaSwseqDone | kGeldaSwseqError));
}

VekStatus _VekTeskFlashControlSSCycle(VekAdapterHandle handle, uint32_t polls) {
  uint32_t control = 0;
  GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSReadCtrl(handle, &control));
  GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSWriteCtrl(handle, control | kGeldaSwseqStart));
  if (polls == 0) return VEK_TIMEOUT_ERROR;
  for (uint32_t i = 0; i < polls; ++i) {
    uint8_t status = 0;
    GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSReadStatus(handle, &status));
    if ((status & kGeldaSwseqError) != 0) return VEK_HARDWARE_FAILURE;
    if ((status & kGeldaSwseqDone) != 0) return VEK_SUCCESS;
    VekDelayMicroseconds(1);
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekTeskFlashControlGetFlashId(VekAdapterHandle handle, uint16_t* id) {
  VekStatus status = RunCycle(handle, kReadId, 0, nullptr);
  if (status != VEK_SUCCESS) return status;
  uint32_t data = _VekGeldaReadTesk8Reg(_VekGeldaHw(handle), Window(handle), kGeldaFdata0);
  uint8_t first = static_cast<uint8_t>(data);
  uint8_t second = static_cast<uint8_t>(data >> 8);
  *id = static_cast<uint16_t>(first << 8 | second);
  // A part that repeats its one id byte answers for the maker it names; a
  // bus that nobody drives (all ones) stays no answer.
  if (first == second && first != 0 && first != 0xFF) *id = static_cast<uint16_t>(0xEF00 | first);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Operations                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekTeskFlashControlSSReadData(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = RunCycle(handle, kReadByte, offset, nullptr);
  if (status == VEK_SUCCESS) {
    *value = static_cast<uint8_t>(
        _VekGeldaReadTesk8Reg(_VekGeldaHw(handle), Window(handle), kGeldaFdata0));
  }
  return status;
}

VekStatus _VekTeskFlashControlSSWriteData(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  return RunCycle(handle, kWriteByte, offset, &value);
}

VekStatus _VekTeskFlashControlWriteDisable(VekAdapterHandle handle) {
  return RunCycle(handle, kWriteDisable, 0, nullptr);
}

VekStatus _VekTeskFlashSSTWriteEnable(VekAdapterHandle handle) {
  uint8_t status = 0;
  GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSReadStatus(handle, &status));
  if ((status & (kGeldaSwseqDone | kGeldaSwseqError)) == 0) return VEK_SUCCESS;
  VekDelayMilliseconds(1);
  uint8_t data = static_cast<uint8_t>(status & 0x32);
  return RunCycle(handle, kWriteEnable, 0, &data);
}

VekStatus _VekTeskFlashControlWriteEnable(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if ((handle->Flash.ChipTableId >> 8) != 0xBF) return VEK_SUCCESS;
  return _VekTeskFlashSSTWriteEnable(handle);
}

VekStatus _VekTeskFlashControlSSEraseRegion(VekAdapterHandle handle, uint32_t offset,
                                            uint32_t length) {
  // A part left write-protected erases nothing: its failure is the answer.
  GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlWriteEnable(handle));
  if (length == 0) return VEK_INVALID_ADAPTER_HANDLE;
  uint64_t end = static_cast<uint64_t>(offset) + length;
  for (uint64_t at = offset; at < end; at += k4KiB) {
    VekStatus status = RunCycle(handle, kEraseSector, static_cast<uint32_t>(at), nullptr);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTeskFlashControlSSEraseFlash(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  const FlashInfo& flash = handle->Flash;
  uint32_t blocks = flash.BlockSize != 0 ? flash.FlashSize / flash.BlockSize : 0;
  for (uint32_t i = 0; i < blocks; ++i) {
    VekStatus status = RunCycle(handle, kEraseBlock, i * flash.BlockSize, nullptr);
    if (status != VEK_SUCCESS) return status;
    status = _VekTeskFlashControlSSInitCycle(handle);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

namespace {

const VekOperationRow kSoftwareSequencingRows[] = {
    VEK_OPERATION_ROW(WriteFlash8, nullptr, _VekTeskFlashControlSSWriteData),
    VEK_OPERATION_ROW(ReadFlash8, nullptr, _VekTeskFlashControlSSReadData),
    VEK_OPERATION_ROW(EraseFlashImage, nullptr, _VekTeskFlashControlSSEraseFlash),
    VEK_OPERATION_ROW(EraseFlashRegion, nullptr, _VekTeskFlashControlSSEraseRegion),
    VEK_OPERATION_ROW(FlashWriteEnable, nullptr, _VekTeskFlashControlWriteEnable),
    VEK_OPERATION_ROW(FlashWriteDisable, nullptr, _VekTeskFlashControlWriteDisable),
};

}  // namespace

VekStatus _VekTeskSetSoftwareSequencing(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekFillContext context = _VekFillContextOf(handle, handle->InitFlags);
  _VekApplyOperationRows(handle, &context, kSoftwareSequencingRows);
  return VEK_SUCCESS;
}

VekStatus _VekTeskFlashControlInitSwSeq(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (!_VekGeldaIsChipsetMember(handle->MacType) || Window(handle) == 0) {
    return VEK_FLASH_BAD_IMAGE;
  }
  uint8_t menu[8];
  for (const uint8_t* opcode = kReadIdOpcodes; *opcode != 0xFF; ++opcode) {
    Menu(nullptr, *opcode, menu);
    GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSWriteOpcodeMenu(handle, menu));
    GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSWriteOpcodeTypes(handle, kOpcodeTypes));
    uint16_t id = 0;
    if (_VekTeskFlashControlGetFlashId(handle, &id) != VEK_SUCCESS) continue;
    if (_VekLookupFlashChipIdAndStatus(id, nullptr) != VEK_SUCCESS) {
      VekMaskedDebugPrint(GELDA_TRACE_FLASH,
                          "FlashId 0x%04x is not recognized, trying another method to ID\n", id);
      continue;
    }
    if (id == 0 || id == 0xFFFF) continue;
    uint16_t key = id;
    const FlashChipEntry* row = nullptr;
    _VekGetFlashChipInformationById(&key, &row);
    GELDA_RETURN_ON_FAILURE(_VekSerialPopulateFlashInformation(handle, row, 0));
    FlashInfo& flash = handle->Flash;
    Menu(&flash, *opcode, menu);
    GELDA_RETURN_ON_FAILURE(_VekTeskFlashControlSSWriteOpcodeMenu(handle, menu));
    _VekGeldaWriteTesk8Reg16(_VekGeldaHw(handle), Window(handle), kGeldaSwseqPrefix,
                             flash.WriteEnableOpcodes);
    if (flash.TableChipSize == 0) {
      VekMaskedDebugPrint(GELDA_TRACE_FLASH,
                          "Flash 0x%04x not in table, setting size to 64k default\n", id);
      flash.TableChipSize = 0x10000;
    }
    return VEK_SUCCESS;
  }
  return VEK_FLASH_BAD_IMAGE;
}

VekStatus _VekTeskDetectFlashComponents(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GeldaHw* hw = _VekGeldaHw(handle);
  if ((_VekGeldaReadTesk8Reg16(hw, Window(handle), kGeldaHsfsts) & (1u << 14)) == 0) {
    GELDA_RETURN_ON_FAILURE(_VekTeskSetSoftwareSequencing(handle));
  }
  // A descriptor byte that cannot be read describes nothing: a size taken
  // from it would be a guess.
  uint8_t bytes[4] = {};
  for (uint32_t i = 0; i < 4; ++i) {
    if (_VekModuleReadFlash8(handle, i, &bytes[i]) != VEK_SUCCESS) return VEK_FLASH_READ_FAILED;
  }
  uint32_t signature = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                       static_cast<uint32_t>(bytes[2]) << 16 |
                       static_cast<uint32_t>(bytes[3]) << 24;
  if (signature != kDescriptorSignature) return VEK_FLASH_BAD_IMAGE;
  uint8_t section = 0;
  uint8_t density = 0;
  if (_VekModuleReadFlash8(handle, 4, &section) != VEK_SUCCESS ||
      _VekModuleReadFlash8(handle, static_cast<uint32_t>(section) * 16, &density) != VEK_SUCCESS) {
    return VEK_FLASH_READ_FAILED;
  }
  uint32_t size = 0x80000u << (density & 7);
  handle->Flash.TableChipSize = size;
  handle->Flash.ChipSize = size;
  handle->Flash.FlashSize = size;
  return VEK_SUCCESS;
}
