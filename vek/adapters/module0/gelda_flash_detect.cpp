// Flash detection, mapping and identification: where the NIC flash lies,
// the bit-bang and flash-command register sets, the identification by each
// road (the chipset flash controller, parallel and serial chips, the
// register-set configuration of the protected onboard flash, the secured
// flash), the limit the NVM configures and the getters.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kParallelWindowBytes = 0x5555;
constexpr uint16_t kNoFlashId = 0xFFFF;
constexpr uint16_t kChipsetFlashId = 0xA086;
constexpr uint16_t kSecuredFlashId = 0xFAFA;
constexpr uint32_t k64KiB = 0x10000;
constexpr uint32_t k128KiB = 0x20000;
constexpr uint32_t k256KiB = 0x40000;
constexpr uint32_t kRegisterSetFlashBytes = 0x80000;

void Trace(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);
void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(GELDA_TRACE_FLASH | GELDA_TRACE_INIT, format, args);
  va_end(args);
}

uint32_t Register(AdapterStructure* adapter, uint32_t offset) {
  return _VekReadMacReg(adapter, offset);
}

void SetNoFlash(AdapterStructure* adapter) {
  FlashInfo& flash = adapter->Flash;
  flash.FlashId = kNoFlashId;
  flash.FlashSize = 0;
  flash.ChipSize = 0;
  flash.ChipTableId = kNoFlashId;
  flash.ModuleWord = 0;
}

// Any of bits 13, 10, 9, 8 of the presence register: a flash is fitted.
bool FlashPresent(AdapterStructure* adapter, uint32_t offset) {
  return (Register(adapter, offset) & 0x2700) != 0;
}

// The flash size the presence register configures: 64 KiB << bits 10:8,
// 128 KiB of it unusable when bit 13 is clear and it is 256 KiB or more.
uint32_t ConfiguredByRegister(AdapterStructure* adapter, uint32_t offset) {
  uint32_t value = Register(adapter, offset);
  uint32_t size = k64KiB << ((value >> 8) & 7);
  if ((value & (1u << 13)) == 0 && size >= k256KiB) size -= k128KiB;
  return size;
}

void TraceAddress(uint64_t address) {
  Trace("Flash Address: %08X'%08X\n", static_cast<uint32_t>(address >> 32),
        static_cast<uint32_t>(address));
}

// An NVM word; the first read that fails is kept in *status.
uint16_t EepromWord(AdapterStructure* adapter, uint32_t word, VekStatus* status) {
  uint16_t value = 0;
  _VekKeepFirstFailure(status, _VekModuleReadEeprom16(adapter, word, &value));
  return value;
}

VekStatus PopulateFromRow(AdapterStructure* adapter, uint16_t id, uint32_t size) {
  const FlashChipEntry* row = nullptr;
  _VekGetFlashChipInformationById(&id, &row);
  return _VekSerialPopulateFlashInformation(adapter, row, size);
}

// The chipset flash controller: its region register gives the size.
VekStatus MapChipsetController(AdapterStructure* adapter) {
  FlashInfo& flash = adapter->Flash;
  GeldaHw* hw = _VekGeldaHw(adapter);
  TraceAddress(flash.FlashAddress);
  if (flash.FlashAddress == 0) return VEK_FLASH_DOES_NOT_EXIST;
  Trace("Mapping TESK8 Flash Controller\n");
  uint32_t length = kGeldaChipsetFlashWindowBytes;
  uint64_t window = 0;
  VekStatus status = VekMmapAddress(&window, flash.FlashAddress, &length);
  if (status != VEK_SUCCESS) return status;
  flash.FlashWindow = window;
  hw->flash_address = window;
  Trace("TESK8 Flash Controller Registers Mapped to: %8.8x", static_cast<uint32_t>(window));
  Trace("Reading flash size from TESK8 flash controller register 0\n");
  uint32_t value = _VekGeldaReadTesk8Reg(hw, window, 0);
  uint32_t size = (((value >> 16) & 0x1FFF) - (value & 0x1FFF)) * 4096 + 4096;
  Trace("Flash Size = 0x%08x\n", size);
  flash.FlashId = kChipsetFlashId;
  flash.ChipTableId = kNoFlashId;
  flash.FlashSize = size;
  flash.ChipSize = size;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekGeldaDetectFlash(AdapterStructure* adapter, VEK_DEVICE* device) {
  uint64_t member = adapter->MacType;
  FlashInfo& flash = adapter->Flash;
  uint64_t second = VekGetMemoryResource(device, 1, VEK_RESOURCE_MEMORY);
  if (member > 67) {
    uint32_t value = Register(adapter, kGeldaFlashIdRegister);
    if ((value & 0xFF) == 0xFF || (value >> 8) == 0xFFFFFF) {
      flash.FlashId = kNoFlashId;
      flash.FlashAddress = 0;
      return VEK_FLASH_DOES_NOT_EXIST;
    }
    uint32_t manufacturer = (value >> 8) & 0xFF;
    flash.FlashId = manufacturer == 0xBF
                        ? static_cast<uint16_t>(0xBF00 | value >> 24)
                        : static_cast<uint16_t>(manufacturer << 8 | ((value >> 16) & 0xFF));
    if (!FlashPresent(adapter, kGeldaFlashPresence)) {
      flash.FlashAddress = 0;
      return VEK_FLASH_DOES_NOT_EXIST;
    }
    flash.FlashAddress = adapter->RegisterWindowPhysical + 0x20000;
    return VEK_SUCCESS;
  }
  if ((member >= 60 && member <= 63) || member == 31) {
    if (VekGetMemoryResource(device, 2, VEK_RESOURCE_MEMORY) == 0) {
      flash.FlashAddress = 0;
      return VEK_FLASH_DOES_NOT_EXIST;
    }
    flash.FlashAddress = second;
  } else if (member >= 64 && member <= 67) {
    uint32_t presence = member == 64 ? kGeldaFlashPresenceGa17 : kGeldaFlashPresence;
    flash.FlashAddress =
        FlashPresent(adapter, presence) ? adapter->RegisterWindowPhysical + 0x20000 : 0;
  } else if (member == 57 || member == 58) {
    flash.FlashAddress = VekGetMemoryResource(device, 0, VEK_RESOURCE_MEMORY);
  } else {
    flash.FlashAddress = second;
  }
  return flash.FlashAddress != 0 ? VEK_SUCCESS : VEK_FLASH_DOES_NOT_EXIST;
}

void _VekGeldaFlswFlashDetectRegisters(AdapterStructure* adapter) {
  FlashInfo& flash = adapter->Flash;
  flash.CommandRegister = 0;
  flash.CommandDataRegister = 0;
  flash.BurstRegister = 0;
  if (adapter->MacType == 68) {
    flash.CommandRegister = 0x12048;
    flash.CommandDataRegister = 0x1204C;
    flash.BurstRegister = 0x12050;
  }
}

void _VekGeldaSerialFlashDetectRegisters(AdapterStructure* adapter) {
  FlashInfo& flash = adapter->Flash;
  flash.ClockSelectRegister = 0;
  flash.ClockMask = 0;
  flash.SelectMask = 0;
  flash.DataRegister = 0;
  flash.DataInMask = 0;
  flash.DataOutMask = 0;
  flash.DataOutShift = 0;
  flash.BeginHook = _VekGeldaSerialFlashEnableBitInterface;
  flash.EndHook = _VekGeldaSerialFlashDisableBitInterface;
  if (adapter->MacType == 7) {
    flash.ClockSelectRegister = 0x18;
    flash.ClockMask = 0x40;
    flash.SelectMask = 0x80;
    flash.DataRegister = 0x00;
    flash.DataInMask = 0x80000;
    flash.DataOutMask = 0x40000;
    flash.DataOutShift = 18;
    return;
  }
  uint32_t offset = adapter->MacType == 68 ? kGeldaFlaGa20 : kGeldaFla;
  flash.ClockSelectRegister = offset;
  flash.ClockMask = 0x1;
  flash.SelectMask = 0x2;
  flash.DataRegister = offset;
  flash.DataInMask = 0x4;
  flash.DataOutMask = 0x8;
  flash.DataOutShift = 3;
}

bool _VekGeldaIsGa44OnboardNvmFlash(AdapterStructure* adapter) {
  uint64_t member = adapter->MacType;
  return (member == 30 || member == 31) && _VekGeldaHw(adapter)->nvm_type == GELDA_NVM_FLASH_HW;
}

bool _VekGeldaIsEepromValid(AdapterStructure* adapter) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_INIT, "Entering _VekGeldaIsEepromValid\n");
  if (_VekGeldaIsGa44OnboardNvmFlash(adapter))
    return (Register(adapter, kGeldaEecd) & (1u << 8)) != 0;
  VekMaskedDebugPrint(GELDA_TRACE_INIT, "Validating EEPROM checksum\n");
  return _VekGeldaVerifyEepromChecksum(adapter);
}

VekStatus _VekGeldaGetEepromFlashSize(VekAdapterHandle handle) {
  VekStatus status = VEK_SUCCESS;
  uint32_t size = _VekGeldaEepromFlashSize(handle, &status);
  return status == VEK_SUCCESS ? size : 0;
}

uint32_t _VekGeldaEepromFlashSize(VekAdapterHandle handle, VekStatus* status) {
  *status = VEK_SUCCESS;
  if (!_VekGeldaIsEepromValid(handle)) return k64KiB;
  uint64_t member = handle->MacType;
  uint32_t n = 0;
  if (member == 65) {
    n = (EepromWord(handle, 0x28, status) >> 1) & 7;
  } else if (member > 67) {
    n = EepromWord(handle, 0x11, status) & 7;
    if (n <= 2) n = 0;
  } else if (member <= 19) {
    n = (EepromWord(handle, 0x0F, status) >> 9) & 3;
  } else {
    n = (EepromWord(handle, 0x0F, status) >> 8) & 7;
  }
  uint32_t size = k64KiB << n;
  if (member <= 63) return size;
  uint16_t word =
      member == 64 ? EepromWord(handle, 0x0F, status) : EepromWord(handle, 0x28, status);
  uint16_t bit = member == 64 ? 0x20 : 0x01;
  if ((word & bit) == 0 && size >= k256KiB) size -= k128KiB;
  return size;
}

VekStatus _VekGeldaSetFlashOpcodesInRegisterSet(AdapterStructure* adapter) {
  VekMaskedDebugPrint(
      GELDA_TRACE_ENTRY | GELDA_TRACE_FLASH | GELDA_TRACE_INIT,
      "Entering _VekGeldaSetFlashOpcodesInRegisterSet - programming FLOP register\n");
  FlashInfo& flash = adapter->Flash;
  uint64_t member = adapter->MacType;
  uint32_t value = 0;
  if (member > 59 || member == 30 || member == 31) {
    value = static_cast<uint32_t>(flash.SectorEraseOpcode) << 8 | flash.ChipEraseOpcode;
    if (member == 30 || member == 31) {
      if (flash.SectorSize == 4096) value |= 0x10000;
      if ((flash.ChipTableId >> 8) != 0xBF) value |= 0x40000;
    }
    GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(adapter, kGeldaFlop, value));
  }
  Trace("Wrote 0x%08X to FLOP offset 0x%08X register\n", value, kGeldaFlop);
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetSerialCommandsFromRegisterSet(AdapterStructure* adapter) {
  uint16_t id = 0;
  switch ((Register(adapter, kGeldaFlop) >> 8) & 0xFF) {
    case 0x20:
      id = 0xBF00;
      break;
    case 0xD7:
      id = 0x9D00;
      break;
    case 0xDB:
      id = 0x2000;
      break;
    default:
      return VEK_FLASH_ID_UNKNOWN;
  }
  return PopulateFromRow(adapter, id, kRegisterSetFlashBytes);
}

VekStatus _VekGeldaGetConfiguredGa44FlashIdAndSize(AdapterStructure* adapter, uint32_t* size,
                                                   uint16_t* id) {
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_INIT,
                      "Entering _VekGeldaGetConfiguredGa44FlashIdAndSize - reading and setting "
                      "flash ID and size from the NVM\n");
  *size = 128u << ((Register(adapter, kGeldaEecd) >> 11) & 0xF);
  switch (Register(adapter, kGeldaFlop) & 0xFF) {
    case 0x60:
      *id = 0xBF86;
      break;
    case 0x62:
      *id = 0x1F86;
      break;
    case 0xC7:
      *id = 0x9D86;
      break;
    case 0x00:
      *id = 0x2086;
      break;
    default:
      *id = 0;
      break;
  }
  return PopulateFromRow(adapter, *id, *size);
}

VekStatus _VekGa20GetSecuredFlashId(AdapterStructure* adapter) {
  FlashInfo& flash = adapter->Flash;
  uint16_t current = flash.FlashId;
  const FlashChipEntry* row = nullptr;
  _VekGetFlashChipInformationById(&current, &row);
  uint16_t secured = kSecuredFlashId;
  const FlashChipEntry* securedRow = nullptr;
  uint32_t size = row != nullptr ? row->Size : 0;
  if (_VekGetFlashChipInformationById(&secured, &securedRow) && securedRow->Size == 0) {
    flash.FlashId = kSecuredFlashId;
    row = securedRow;
    size = k64KiB << ((Register(adapter, kGeldaFlaGa20) >> 17) & 7);
  }
  return _VekSerialPopulateFlashInformation(adapter, row, size);
}

namespace {

VekStatus MapAndIdFlash(AdapterStructure* adapter) {
  uint64_t member = adapter->MacType;
  VekMaskedDebugPrint(GELDA_TRACE_ENTRY | GELDA_TRACE_INIT,
                      "Entering VekGeldaMapAndIdFlash, MacType: %x\n",
                      static_cast<uint32_t>(member));
  FlashInfo& flash = adapter->Flash;
  GeldaHw* hw = _VekGeldaHw(adapter);
  if (member == 67 || (adapter->InitFlags & VEK_ADAPTER_INIT_FLASH) == 0) {
    SetNoFlash(adapter);
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  if (member == 68) {
    if (_VekModuleGetFlashProgrammingMode(adapter) == 2) {
      SetNoFlash(adapter);
      return VEK_SUCCESS;
    }
    if (flash.FlashSize != 0) return VEK_SUCCESS;
  }
  if (flash.FlashWindow != 0) return VEK_SUCCESS;
  bool ga44 = member == 30 || member == 31;
  if (ga44 && !_VekGeldaIsGa44OnboardNvmFlash(adapter)) {
    flash.FlashId = 0;
    flash.FlashSize = 0;
    flash.ChipSize = 0;
    return VEK_SUCCESS;
  }
  if (_VekGeldaIsChipsetMember(member) && !hw->fpga_board) return MapChipsetController(adapter);

  TraceAddress(flash.FlashAddress);
  flash.ModuleWord = 0;
  VekStatus r = VEK_SUCCESS;
  uint64_t window = 0;
  uint32_t windowLength = 0;
  uint32_t size = 0;
  uint16_t id = 0;
  bool identified = false;
  // The first failing step past the identification, returned once the
  // window is given back.
  VekStatus steps = VEK_SUCCESS;
  if (flash.FlashAddress != 0) {
    windowLength = kParallelWindowBytes;
    VekStatus status = VekMmapAddress(&window, flash.FlashAddress, &windowLength);
    if (status != VEK_SUCCESS) return status;
    flash.FlashWindow = window;
    flash.FlashSize = windowLength;
    if (member >= 1 && member <= 10 && member != 7) {
      r = _VekGetFlashIdAndSize(adapter, &size, &id);
      flash.TableChipSize = size;
      identified = true;
    } else if (member == 7 || (member >= 11 && member <= 67)) {
      r = _VekSerialGetFlashInformation(adapter);
    } else if (member != 68) {
      // Found flash address, no identification road: the window goes back
      // (a release; the missing flash is the answer).
      (void)VekUnmapAddress(window, flash.FlashAddress, windowLength);
      flash.FlashWindow = 0;
      return VEK_FLASH_DOES_NOT_EXIST;
    }
  }
  if (flash.FlashAddress == 0 || (member == 68 && !identified && window != 0)) {
    if (member != 68) return VEK_FLASH_DOES_NOT_EXIST;
    r = _VekModuleGetFlashProgrammingMode(adapter) == 0 ? _VekGa20GetSecuredFlashId(adapter)
                                                        : _VekSerialGetFlashInformation(adapter);
  }
  if (!identified) {
    size = flash.ChipSize;
    id = flash.FlashId;
    if (member == 40 && r != VEK_SUCCESS) r = _VekGetFlashIdAndSize(adapter, &size, &id);
    if (r == VEK_SUCCESS && member > 59) steps = _VekGeldaSetFlashOpcodesInRegisterSet(adapter);
    if (ga44) {
      if (r != VEK_SUCCESS) {
        if ((Register(adapter, kGeldaEecd) & (1u << 25)) != 0) {
          flash.Unprotect = 1;
          _VekModuleUnprotectFlash(adapter);
          if (_VekGeldaIsEepromValid(adapter)) {
            // The identification carries on: a flash the trial does not name
            // leaves size 0, which the size check below turns into no flash.
            (void)_VekGeldaGetConfiguredGa44FlashIdAndSize(adapter, &size, &id);
          } else {
            (void)_VekGeldaGetGa44FlashIdAndSize(adapter, &size, &id);
          }
        } else {
          Trace("Shared and protected flash. Reading configuration data from register set\n");
          flash.FlashSize = 0;
          flash.Populated = 0;
          id = VEK_MAKER_PCI_VENDOR_ID;
          size = kRegisterSetFlashBytes;
          // An unknown erase opcode leaves the register set's defaults: the
          // identification carries on.
          (void)_VekGeldaSetSerialCommandsFromRegisterSet(adapter);
          uint32_t words = 0;
          // Detection only (the value is not used): the identification carries on.
          (void)_VekModuleGetEepromSize(adapter, &words);
          Trace("Validating and correcting EEPROM checksum\n");
          // Identification goes on whatever the checksum; the checksum calls report it.
          (void)gelda_validate_nvm_checksum(hw);
        }
      } else if (!_VekGeldaIsEepromValid(adapter)) {
        steps = _VekGeldaSetFlashOpcodesInRegisterSet(adapter);
      }
    }
    flash.TableChipSize = size;
  }
  if (window != 0) {
    Trace("Flash ID: %04X Size: %08X\n", id, size);
    _VekKeepFirstFailure(&steps, VekUnmapAddress(window, flash.FlashAddress, windowLength));
    flash.FlashWindow = 0;
  }
  if (steps != VEK_SUCCESS) return steps;

  uint32_t limit = 0;
  if (ga44) {
    limit = size;
  } else if (member <= 63) {
    VekStatus read = VEK_SUCCESS;
    limit = _VekGeldaEepromFlashSize(adapter, &read);
    if (read != VEK_SUCCESS) return read;
  } else {
    limit =
        ConfiguredByRegister(adapter, member == 64 ? kGeldaFlashPresenceGa17 : kGeldaFlashPresence);
  }
  flash.ChipSize = size;
  if (limit < size) {
    Trace("Physical flash size is larger than EEPROM setting - setting flash size to %d\n", limit);
    size = limit;
  }
  if (size == 0) {
    VekMaskedDebugPrint(0x4000, "_VekGeldaMapAndIdFlash: Cannot detect flash size (it is 0!)\n");
    flash.ChipSize = 0;
    flash.FlashAddress = 0;
    flash.FlashId = 0;
    flash.FlashWindow = 0;
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  if (flash.FlashAddress != 0) {
    uint32_t length = size;
    uint64_t mapped = 0;
    if (VekMmapAddress(&mapped, flash.FlashAddress, &length) == VEK_SUCCESS) {
      flash.FlashWindow = mapped;
    }
  }
  flash.ModuleWord = 0;
  flash.FlashId = id;
  flash.FlashSize = size;
  if (member == 64 && flash.FlashWindow != 0) {
    uint8_t value = 0;
    VekStatus status = _VekModuleReadFlash8(adapter, 0, &value);
    Trace("Workaround for first FLASH read: value 0x%02X (0x%08x)\n", value, status);
  }
  if (member == 68) {
    _VekGa20InitFlashFunctions(adapter);
    if (flash.FlashWindow != 0) {
      GELDA_RETURN_ON_FAILURE(VekUnmapAddress(flash.FlashWindow, flash.FlashAddress, size));
      flash.FlashWindow = 0;
    }
    flash.FlashSize = flash.ChipSize;
  }
  return VEK_SUCCESS;
}

}  // namespace

// The flash lines' grant is waited for once per identification: a grant
// that did not come (a flash the controller keeps) fails the identification's
// later transactions at once.
VekStatus _VekGeldaMapAndIdFlash(AdapterStructure* adapter) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  if (hw->flash_identify_depth == 0) hw->flash_grant_refused = false;
  ++hw->flash_identify_depth;
  VekStatus status = MapAndIdFlash(adapter);
  --hw->flash_identify_depth;
  return status;
}

VekStatus _VekGeldaGetFlashAddress(VekAdapterHandle handle, uint64_t* mappedAddress,
                                   uint64_t* physicalAddress) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (mappedAddress == nullptr) return VEK_INVALID_PARAMETER;
  // The identification is judged by what it leaves in the flash record, below.
  (void)_VekGeldaMapAndIdFlash(handle);
  FlashInfo& flash = handle->Flash;
  if (flash.FlashId == 0 || flash.FlashAddress == 0 || flash.FlashWindow == 0) {
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  *mappedAddress = flash.FlashWindow;
  if (physicalAddress != nullptr) *physicalAddress = flash.FlashAddress;
  return VEK_SUCCESS;
}

VekStatus _VekGeldaGetFlashChipId(VekAdapterHandle handle, uint16_t* chipId) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (chipId == nullptr) return VEK_INVALID_PARAMETER;
  // The identification is judged by what it leaves in the flash record, below.
  (void)_VekGeldaMapAndIdFlash(handle);
  *chipId = handle->Flash.FlashId;
  return _VekLookupFlashChipIdAndStatus(handle->Flash.FlashId, nullptr);
}

VekStatus _VekGeldaGetFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  // The identification is judged by what it leaves in the flash record, below.
  (void)_VekGeldaMapAndIdFlash(handle);
  *size = handle->Flash.FlashSize;
  return _VekLookupFlashChipIdAndStatus(handle->Flash.FlashId, nullptr);
}

VekStatus _VekGeldaGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (info == nullptr) return VEK_INVALID_PARAMETER;
  // The identification is judged by what it leaves in the flash record, below.
  (void)_VekGeldaMapAndIdFlash(handle);
  *info = handle->Flash;
  return _VekLookupFlashChipIdAndStatus(handle->Flash.FlashId, nullptr);
}
