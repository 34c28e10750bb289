// The adapter's NIC flash: finding, mapping and identifying it, the usable
// size against the size the NVM configures, the bit-bang hooks around the
// framework's serial engine, write enable through EEC, the FLOP opcodes,
// the ta04 register-set erase through FLA, the SW/FW flash ownership, the
// ta05 programming mode, and the firmware-mediated access of ta05 and later
// (read, write and erase in host-interface messages of at most 1,024 bytes).

#include <string.h>

#include "vek/adapters/module3/module3.h"

namespace {

constexpr uint32_t k64K = 0x10000;
constexpr uint32_t kSector = 4096;
constexpr uint32_t kChunk = 1024;
constexpr uint32_t kProbeWindow = 0x5555;

constexpr uint8_t kHiFlashRead = 0x30, kHiFlashWrite = 0x32, kHiFlashErase = 0x35;
constexpr uint8_t kHiFlashInfo = 0x37;

AdapterStructure* Record(VekAdapterHandle handle) { return _VekHandleToStructurePtr(handle); }
uint32_t Eec(AdapterStructure* a) { return TERVO_MVALS(_VekTervoHw(a), TERVO_EEC); }
uint32_t Fla(AdapterStructure* a) { return TERVO_MVALS(_VekTervoHw(a), TERVO_FLA); }
bool Ta05OrLater(const AdapterStructure* a) {
  return a->MacType >= TERVO_MACTYPE_TA05 && a->MacType <= TERVO_MACTYPE_TA07;
}

// A 12-byte flash message: command, the big-endian length of what follows
// the header, 0xFF, then the parameters.
void Message(uint32_t buffer[3], uint8_t command, uint16_t length, uint32_t address,
             uint32_t parameter, bool parameterIsCount) {
  uint8_t bytes[12] = {command,
                       static_cast<uint8_t>(length >> 8),
                       static_cast<uint8_t>(length),
                       0xFF,
                       static_cast<uint8_t>(address >> 24),
                       static_cast<uint8_t>(address >> 16),
                       static_cast<uint8_t>(address >> 8),
                       static_cast<uint8_t>(address),
                       0,
                       0,
                       0,
                       0};
  if (parameterIsCount) {
    bytes[8] = static_cast<uint8_t>(parameter);
  } else {
    bytes[8] = static_cast<uint8_t>(parameter >> 8);
    bytes[9] = static_cast<uint8_t>(parameter);
  }
  for (int i = 0; i < 3; ++i)
    buffer[i] = static_cast<uint32_t>(bytes[4 * i]) | bytes[4 * i + 1] << 8 |
                bytes[4 * i + 2] << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
}

// Sends a message and judges the firmware's answer; reads tolerate a status
// byte whose low four bits are 1.
bool Send(AdapterStructure* a, uint32_t buffer[3], uint32_t timeoutMs, bool read) {
  TervoHw* hw = _VekTervoHw(a);
  if (tervo_host_interface_command(hw, buffer, 12, timeoutMs, false) != TERVO_SUCCESS) return false;
  uint8_t status = 0;
  if (tervo_get_hi_status(hw, &status) == TERVO_SUCCESS) return true;
  return read && (status & 0xF) == 1;
}

// The size in bytes the NVM configures from a size word: 64 KB << bits 10:8.
uint32_t SizeFromWord(uint32_t word, uint32_t shift) { return k64K << ((word >> shift) & 7); }

// The size word of ta01 and ta02 (word P + 7 of the pointer in word 6), or
// false when it cannot be read.
bool PointedSizeWord(AdapterStructure* a, uint16_t* word) {
  TervoHw* hw = _VekTervoHw(a);
  uint16_t pointer = 0;
  if (tervo_read_eeprom(hw, 6, &pointer) != TERVO_SUCCESS) return false;
  return tervo_read_eeprom(hw, static_cast<uint16_t>(pointer + 7), word) == TERVO_SUCCESS;
}

uint32_t ConfiguredSize(AdapterStructure* a) {
  if (a->MacType == TERVO_MACTYPE_TA01) {
    uint32_t size = k64K;
    uint16_t word = 0;
    if (_VekTervoVerifyEepromChecksum(a) && PointedSizeWord(a, &word)) size = SizeFromWord(word, 8);
    return size;
  }
  if (a->MacType == TERVO_MACTYPE_TA02 || a->MacType == TERVO_MACTYPE_TA04) {
    uint32_t v = _VekReadMacReg(a, 0x110F4);
    uint32_t size = SizeFromWord(v, 8);
    if ((v & 0x2000) == 0 && size > 2 * k64K) size -= 2 * k64K;
    return size;
  }
  uint32_t v = _VekReadMacReg(a, 0x11048);
  uint32_t size = SizeFromWord(v, 6);
  // A result that wraps is larger than any part and so changes nothing.
  if ((v & 0x4) == 0) size -= 4 * k64K;
  return size;
}

bool MapWindow(AdapterStructure* a, uint32_t size) {
  uint64_t mapped = 0;
  uint32_t length = size;
  if (size == 0 || VekMmapAddress(&mapped, a->Flash.FlashAddress, &length) != VEK_SUCCESS) {
    a->Flash.FlashWindow = 0;
    return false;
  }
  a->Flash.FlashWindow = mapped;
  a->Flash.FlashSize = size;
  return true;
}

void UnmapWindow(AdapterStructure* a) {
  if (a->Flash.FlashWindow != 0)
    (void)VekUnmapAddress(a->Flash.FlashWindow, a->Flash.FlashAddress, a->Flash.FlashSize);
  a->Flash.FlashWindow = 0;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Finding, mapping and identifying                                         */
/* ------------------------------------------------------------------------ */

void _VekTervoSetFlashDetectRegisters(AdapterStructure* adapter) {
  FlashInfo& f = adapter->Flash;
  uint8_t* first = reinterpret_cast<uint8_t*>(&f.ClockSelectRegister);
  uint8_t* last = reinterpret_cast<uint8_t*>(&f.EndHook) + sizeof(f.EndHook);
  memset(first, 0, static_cast<size_t>(last - first));
  f.ClockSelectRegister = Fla(adapter);
  f.DataRegister = Fla(adapter);
  f.ClockMask = TERVO_FLA_SCK;
  f.SelectMask = TERVO_FLA_CS;
  f.DataInMask = TERVO_FLA_SI;
  f.DataOutMask = TERVO_FLA_SO;
  f.DataOutShift = 3;
  f.BeginHook = _VekTervoSerialFlashEnableBitInterface;
  f.EndHook = _VekTervoSerialFlashDisableBitInterface;
}

VekStatus _VekTervoMapAndIdFlash(AdapterStructure* adapter) {
  FlashInfo& f = adapter->Flash;
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_FLASH) == 0) {
    f.ChipSize = 0;
    f.FlashSize = 0;
    f.FlashId = 0xFFFF;
    f.ChipTableId = 0xFFFF;
    f.ModuleWord = 0;
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  if (f.FlashWindow != 0) return VEK_SUCCESS;
  bool late = Ta05OrLater(adapter);
  uint32_t mode = late ? _VekTa05GetFlashProgrammingMode(adapter) : 0;
  if (late && mode != 2 && f.FlashSize != 0) return VEK_SUCCESS;
  VekMaskedDebugPrint(0x80200, "Flash Address: %08X'%08X\n",
                      static_cast<uint32_t>(f.FlashAddress >> 32),
                      static_cast<uint32_t>(f.FlashAddress));
  if (f.FlashAddress == 0) return VEK_FLASH_DOES_NOT_EXIST;
  (void)MapWindow(adapter, kProbeWindow);

  if (adapter->MacType == TERVO_MACTYPE_TA07 || (late && mode == 0)) {
    VekStatus identified = _VekTa05GetSecuredFlashId(adapter);
    if (identified != VEK_SUCCESS) {
      UnmapWindow(adapter);
      f.FlashSize = 0;
      f.ModuleWord = 0;
      return identified;
    }
  } else {
    (void)_VekSerialGetFlashInformation(adapter);
  }
  VekMaskedDebugPrint(0x80200, "Flash ID: %04X Size: %08X\n", f.FlashId, f.ChipSize);
  (void)_VekTervoSetFlashOpcodesInRegisterSet(adapter);
  UnmapWindow(adapter);

  uint32_t configured = ConfiguredSize(adapter);
  uint32_t size = f.ChipSize;
  if (configured < f.ChipSize) {
    VekMaskedDebugPrint(
        0x80200, "Physical flash size is larger than EEPROM setting - setting flash size to %d\n",
        configured);
    size = configured;
  }
  uint16_t id = f.FlashId;
  (void)MapWindow(adapter, size);
  f.FlashId = id;
  f.ModuleWord = 0;
  f.FlashSize = size;

  if (!late) return VEK_SUCCESS;
  if (mode == 4) return VEK_SUCCESS;
  _VekTa05InitFlashFunctions(adapter);
  UnmapWindow(adapter);
  f.FlashSize = f.ChipSize;
  return VEK_SUCCESS;
}

VekStatus _VekTervoGetEepromFlashSize(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return 0;
  TervoHw* hw = _VekTervoHw(a);
  if (a->MacType == TERVO_MACTYPE_TA01 || a->MacType == TERVO_MACTYPE_TA02) {
    uint16_t word = 0;
    if (!_VekTervoVerifyEepromChecksum(a) || !PointedSizeWord(a, &word)) return k64K;
    uint32_t size = SizeFromWord(word, 8);
    if (a->MacType == TERVO_MACTYPE_TA02 && (word & 0x2000) == 0 && size > 2 * k64K)
      size -= 2 * k64K;
    return size;
  }
  uint16_t word0 = 0;
  (void)tervo_read_eeprom(hw, 0, &word0);
  uint32_t size = SizeFromWord(word0, 8);
  if (a->MacType == TERVO_MACTYPE_TA04) {
    uint16_t word = 0;
    if (PointedSizeWord(a, &word) && (word & 0x2000) == 0 && size > 2 * k64K) size -= 2 * k64K;
  } else if ((_VekReadMacReg(a, 0x11048) & 0x4) == 0) {
    size -= 4 * k64K;
  }
  return size;
}

VekStatus _VekTervoSetFlashOpcodesInRegisterSet(AdapterStructure* adapter) {
  const FlashInfo& f = adapter->Flash;
  uint8_t second =
      adapter->MacType <= TERVO_MACTYPE_TA02 ? f.BlockEraseOpcode : f.SectorEraseOpcode;
  uint32_t value = static_cast<uint32_t>(f.ChipEraseOpcode) << 8 | second;
  if (_VekReadMacReg(adapter, TERVO_FLOP) != value) {
    (void)_VekModuleWriteMacRegister32(adapter, TERVO_FLOP, value);
    VekMaskedDebugPrint(0x80000, "Wrote %X to FLOP register\n", value);
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Bit-bang hooks and write enable                                          */
/* ------------------------------------------------------------------------ */

// Takes the flash lines for one serial transaction. The framework's engine
// stops when this fails, so a hook that did not get the lines gives back
// what it took and reports it.
VekStatus _VekTervoSerialFlashEnableBitInterface(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus owned = _VekModuleAcquireFlashOwnership(a, 0);
  if (owned != VEK_SUCCESS && owned != VEK_NOT_IMPLEMENTED) return owned;
  uint32_t fla = Fla(a);
  (void)_VekModuleWriteMacRegister32(a, fla, _VekReadMacReg(a, fla) | TERVO_FLA_REQ);
  bool granted = false;
  bool gone = false;
  for (uint32_t i = 0; i < 10000 && !granted && !gone; ++i) {
    // A register that reads all ones grants nothing: the controller is gone.
    uint32_t value = _VekReadMacReg(a, fla);
    gone = value == TERVO_REG_GONE;
    granted = !gone && (value & TERVO_FLA_GNT) != 0;
    if (!granted && !gone) VekDelayMicroseconds(100);
  }
  _VekSerialFlashSetCS(a, 1);
  _VekSerialFlashSetSI(a, 0);
  _VekSerialFlashLowerClock(a);
  if (!granted) {
    VekMaskedDebugPrint(0x80000, "Flash bit-bang access was not granted\n");
    (void)_VekTervoSerialFlashDisableBitInterface(a);
    return gone ? VEK_CANNOT_ACCESS_REGISTERS : VEK_TIMEOUT_ERROR;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoSerialFlashDisableBitInterface(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t fla = Fla(a);
  (void)_VekModuleWriteMacRegister32(a, fla, _VekReadMacReg(a, fla) & ~TERVO_FLA_REQ);
  (void)_VekModuleReleaseFlashOwnership(a);
  return VEK_SUCCESS;
}

namespace {

VekStatus SetWriteControl(VekAdapterHandle handle, uint32_t bits) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t eec = Eec(a);
  (void)_VekModuleWriteMacRegister32(a, eec, (_VekReadMacReg(a, eec) & ~TERVO_EEC_FWE_MASK) | bits);
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTervoEnableFlashWrites(VekAdapterHandle handle) {
  return SetWriteControl(handle, TERVO_EEC_FWE_EN);
}

VekStatus _VekTervoDisableFlashWrites(VekAdapterHandle handle) {
  return SetWriteControl(handle, TERVO_EEC_FWE_DIS);
}

/* ------------------------------------------------------------------------ */
/* Register-set erase (ta04)                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoRegisterSetEraseFlash(VekAdapterHandle handle, uint32_t sector) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t fla = Fla(a);
  uint32_t eec = Eec(a);
  uint32_t command = _VekReadMacReg(a, fla);
  if (sector == 0xFFFFFFFF) {
    command |= TERVO_FLA_DEVICE_ERASE;
  } else if (sector >= 512) {
    return VEK_INVALID_PARAMETER;
  } else {
    command = (command & ~0x1FF00000u) | sector << 20 | TERVO_FLA_SECTOR_ERASE;
  }
  uint32_t saved = _VekReadMacReg(a, eec);
  (void)_VekModuleWriteMacRegister32(a, eec, saved & ~TERVO_EEC_FWE_MASK);
  (void)_VekModuleWriteMacRegister32(a, fla, command);
  for (uint32_t i = 0; i < 100000; ++i) {
    uint32_t value = _VekReadMacReg(a, fla);
    // All ones is no busy part but a controller that went away: the erase
    // will never be seen done.
    if (value == TERVO_REG_GONE) break;
    if ((value & TERVO_FLA_BUSY) == 0) {
      (void)_VekModuleWriteMacRegister32(a, eec, saved);
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(1);
  }
  VekMaskedDebugPrint(0x80000,
                      "FLA bit indicates flash is busy and is not clearing. Erase did not "
                      "succeed.\n");
  (void)_VekModuleWriteMacRegister32(a, eec, saved);
  return VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekTervoRegisterSetEraseFlashImage(VekAdapterHandle handle) {
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  status = _VekTervoRegisterSetEraseFlash(handle, 0xFFFFFFFF);
  (void)_VekModuleReleaseFlashOwnership(handle);
  return status;
}

VekStatus _VekTervoRegisterSetEraseFlashRegion(VekAdapterHandle handle, uint32_t offset,
                                               uint32_t size) {
  if (offset % kSector != 0) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x880000, "Unable to acquire access!\n");
    return status;
  }
  uint32_t first = offset / kSector;
  uint32_t end = first + (size + kSector - 1) / kSector;
  for (uint32_t sector = first; sector < end; ++sector) {
    status = _VekTervoRegisterSetEraseFlash(handle, sector);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(0x880000, "Unable to erase sector %x!\n", sector);
      break;
    }
    // The firmware gets the flash for a moment after every fourth sector.
    if (sector != 0 && sector % 4 == 0) {
      (void)_VekModuleReleaseFlashOwnership(handle);
      VekDelayMilliseconds(5);
      status = _VekModuleAcquireFlashOwnership(handle, 1);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(0x880000, "Lost flash access!\n");
        return status;
      }
    }
  }
  (void)_VekModuleReleaseFlashOwnership(handle);
  return status;
}

/* ------------------------------------------------------------------------ */
/* Ownership and programming mode                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekTa04AcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting) {
  (void)forWriting;
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  TervoHw* hw = _VekTervoHw(a);
  for (int attempt = 0; attempt < 10; ++attempt) {
    uint32_t fla = _VekReadMacReg(a, Fla(a));
    // A controller that went away is never free, and no wait changes that.
    if (fla == TERVO_REG_GONE) {
      VekMaskedDebugPrint(0x80000, "Error: Unable to acquire SW semaphore\n");
      return VEK_CANNOT_ACCESS_REGISTERS;
    }
    if ((fla & TERVO_FLA_BUSY) == 0 && hw->mac.ops.acquire_swfw_sync != nullptr &&
        hw->mac.ops.acquire_swfw_sync(hw, TERVO_GSSR_EEP_SM) == TERVO_SUCCESS)
      return VEK_SUCCESS;
    VekDelayMilliseconds(800);
  }
  VekMaskedDebugPrint(0x80000, "Error: Unable to acquire SW semaphore\n");
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekTa04ReleaseFlashOwnership(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  TervoHw* hw = _VekTervoHw(a);
  if (hw->mac.ops.release_swfw_sync != nullptr)
    hw->mac.ops.release_swfw_sync(hw, TERVO_GSSR_EEP_SM);
  return VEK_SUCCESS;
}

uint32_t _VekTa05GetFlashProgrammingMode(VekAdapterHandle handle) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return 2;
  if ((_VekReadMacReg(a, Eec(a)) & TERVO_EEC_PRES) == 0) return 2;
  if (_VekReadMacReg(a, Fla(a)) & TERVO_FLA_SECURED) return 0;
  uint32_t firmware = 1;
  (void)_VekTa05GetFirmwareStatus(a, &firmware);
  return firmware == 0 ? 1 : 4;
}

VekStatus _VekTa05GetSecuredFlashId(AdapterStructure* adapter) {
  const FlashChipEntry* row = nullptr;
  uint16_t id = adapter->Flash.FlashId;
  (void)_VekGetFlashChipInformationById(&id, &row);
  uint32_t buffer[3];
  Message(buffer, kHiFlashInfo, 0, 0, 0, false);
  TervoHw* hw = _VekTervoHw(adapter);
  // Without the firmware's answer there is no size or id to take: the record
  // says "no flash" rather than a part of 0 bytes.
  if (tervo_host_interface_command(hw, buffer, 12, 500, true) != TERVO_SUCCESS ||
      tervo_get_hi_status(hw, nullptr) != TERVO_SUCCESS) {
    adapter->Flash.FlashId = 0xFFFF;
    adapter->Flash.ChipTableId = 0xFFFF;
    adapter->Flash.ChipSize = 0;
    return VEK_FLASH_DOES_NOT_EXIST;
  }
  auto byteAt = [&buffer](int i) { return static_cast<uint8_t>(buffer[i / 4] >> (8 * (i % 4))); };
  id = (byteAt(8) & 0x80) ? static_cast<uint16_t>(byteAt(9) << 8 | byteAt(10)) : 0xFAFA;
  uint32_t size =
      static_cast<uint32_t>(byteAt(4)) << 24 | byteAt(5) << 16 | byteAt(6) << 8 | byteAt(7);
  (void)_VekGetFlashChipInformationById(&id, &row);
  (void)_VekSerialPopulateFlashInformation(adapter, row, size);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Host-interface access (ta05 and later)                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoHostIfReadFlashData(VekAdapterHandle handle, uint32_t offset, uint32_t size,
                                       uint32_t* buffer, VekProgressCallback progress) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t flashSize = 0;
  VekStatus status = _VekModuleGetFlashSize(a, &flashSize);
  if (status != VEK_SUCCESS) return status;
  if (size % 4 != 0 || static_cast<uint64_t>(offset) + size > flashSize)
    return VEK_INVALID_PARAMETER;
  uint32_t done = 0;
  while (done < size) {
    uint32_t chunk = size - done > kChunk ? kChunk : size - done;
    bool took = false;
    if (!a->Flash.ReadOwnershipHeld) {
      status = _VekModuleAcquireFlashOwnership(a, 0);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(0x880000, "Failed to obtain flash ownership!\n");
        return status;
      }
      took = true;
    }
    uint32_t message[3];
    Message(message, kHiFlashRead, 6, offset + done, chunk, false);
    if (!Send(a, message, 500, true)) {
      if (took) (void)_VekModuleReleaseFlashOwnership(a);
      VekMaskedDebugPrint(0x880000, "Failed to read offset 0x%X, breaking!\n", offset);
      return VEK_FLASH_READ_FAILED;
    }
    for (uint32_t i = 0; i < chunk / 4; ++i)
      buffer[done / 4 + i] = _VekReadMacReg(a, TERVO_HI_DATA + 4 * i);
    if (took) (void)_VekModuleReleaseFlashOwnership(a);
    if (progress != nullptr)
      progress(static_cast<uint8_t>(static_cast<uint64_t>(done) * 100 / size));
    done += chunk;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoHostIfWriteFlashData(VekAdapterHandle handle, uint32_t offset, uint32_t size,
                                        uint32_t* buffer, VekProgressCallback progress) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t flashSize = 0;
  VekStatus status = _VekModuleGetFlashSize(a, &flashSize);
  if (status != VEK_SUCCESS) return status;
  if (static_cast<uint64_t>(offset) + size > flashSize) return VEK_INVALID_PARAMETER;
  uint32_t done = 0;
  while (done < size) {
    uint32_t chunk = size - done > kChunk ? kChunk : size - done;
    for (uint32_t i = 0; i < (chunk + 3) / 4; ++i)
      (void)_VekModuleWriteMacRegister32(a, TERVO_HI_DATA + 4 * i, buffer[done / 4 + i]);
    uint32_t message[3];
    Message(message, kHiFlashWrite, static_cast<uint16_t>(chunk + 8), offset + done, chunk, false);
    bool sent = false;
    if (a->Flash.WriteOwnershipHeld) {
      sent = Send(a, message, 500, false);
    } else {
      status = _VekModuleAcquireFlashOwnership(a, 1);
      if (status != VEK_SUCCESS) return status;
      sent = Send(a, message, 500, false);
      (void)_VekModuleReleaseFlashOwnership(a);
    }
    if (!sent) {
      VekMaskedDebugPrint(0x880000, "Failed to write byte 0x%X, breaking!\n", offset + done);
      return VEK_FLASH_WRITE_FAILED;
    }
    // Writes report the share still to be written.
    if (progress != nullptr)
      progress(static_cast<uint8_t>(static_cast<uint64_t>(size - done) * 100 / size));
    done += chunk;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoHostIfEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t flashSize = 0;
  VekStatus status = _VekModuleGetFlashSize(a, &flashSize);
  if (status != VEK_SUCCESS) return status;
  uint64_t start = offset & ~(kSector - 1);
  uint64_t end = (start + size + kSector - 1) & ~static_cast<uint64_t>(kSector - 1);
  if (end > flashSize) {
    VekMaskedDebugPrint(0x880000,
                        "Region offset: %08x + Region Size: %08x exceeded FlashSize: %08x\n",
                        offset, size, flashSize);
    return VEK_INVALID_PARAMETER;
  }
  while (start < end) {
    uint32_t sectors = start + 3 * kSector < end ? 3 : 1;
    uint32_t message[3];
    Message(message, kHiFlashErase, 5, static_cast<uint32_t>(start), sectors, true);
    // The firmware serialises the erase itself; it goes on without ownership.
    if (_VekModuleAcquireFlashOwnership(a, 1) != VEK_SUCCESS)
      VekMaskedDebugPrint(0x880000, "Erasing without flash ownership\n");
    bool sent = Send(a, message, 1000, false);
    (void)_VekModuleReleaseFlashOwnership(a);
    if (!sent) {
      VekMaskedDebugPrint(0x880000, "Failed to erase region 0x%X, breaking!\n",
                          static_cast<uint32_t>(start));
      return VEK_FLASH_WRITE_FAILED;
    }
    start += sectors * kSector;
    if (start < end) VekDelayMilliseconds(10);
  }
  return VEK_SUCCESS;
}

VekStatus _VekTervoHostIfReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  return _VekTervoHostIfReadFlashData(handle, offset, 4, value, nullptr);
}

VekStatus _VekTervoHostIfReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  uint32_t word = 0;
  VekStatus status = _VekTervoHostIfReadFlashData(handle, offset, 4, &word, nullptr);
  if (status == VEK_SUCCESS) *value = static_cast<uint16_t>(word);
  return status;
}

VekStatus _VekTervoHostIfReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  uint32_t word = 0;
  VekStatus status = _VekTervoHostIfReadFlashData(handle, offset, 4, &word, nullptr);
  if (status == VEK_SUCCESS) *value = static_cast<uint8_t>(word);
  return status;
}

VekStatus _VekTervoHostIfWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  return _VekTervoHostIfWriteFlashData(handle, offset, 4, &value, nullptr);
}

// A partial word travels in the low-order bytes, as the reads take it.
VekStatus _VekTervoHostIfWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  uint32_t word = value;
  return _VekTervoHostIfWriteFlashData(handle, offset, 2, &word, nullptr);
}

VekStatus _VekTervoHostIfWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  uint32_t word = value;
  return _VekTervoHostIfWriteFlashData(handle, offset, 1, &word, nullptr);
}

VekStatus _VekTervoHostIfReadFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t* size,
                                        VekProgressCallback progress) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t flashSize = 0;
  VekStatus status = _VekModuleGetFlashSize(handle, &flashSize);
  if (status != VEK_SUCCESS) return status;
  if (image == nullptr || *size < flashSize) {
    *size = flashSize;
    return VEK_NOT_ENOUGH_SPACE;
  }
  return _VekTervoHostIfReadFlashData(handle, 0, *size, reinterpret_cast<uint32_t*>(image),
                                      progress);
}

namespace {

// The region read back through the firmware, a chunk per command as it was
// written (the dispatch would read it a dword per command), the bytes after
// the last whole word one by one.
VekStatus ReadBackRegion(VekAdapterHandle handle, const uint8_t* buffer, uint32_t size,
                         uint32_t offset) {
  uint32_t whole = size & ~3u;
  uint32_t* stored = static_cast<uint32_t*>(TERVO_ALLOCATE(whole + 4));
  if (stored == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  VekStatus status = whole != 0
                         ? _VekTervoHostIfReadFlashData(handle, offset, whole, stored, nullptr)
                         : VEK_SUCCESS;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(stored);
  for (uint32_t i = whole; status == VEK_SUCCESS && i < size; ++i) {
    status = _VekTervoHostIfReadFlash8(handle, offset + i, &bytes[i]);
  }
  for (uint32_t i = 0; status == VEK_SUCCESS && i < size; ++i) {
    if (bytes[i] != buffer[i]) {
      VekMaskedDebugPrint(0x880000, "Flash byte 0x%X reads back 0x%02X after 0x%02X was written\n",
                          offset + i, bytes[i], buffer[i]);
      status = VEK_FLASH_WRITE_FAILED;
    }
  }
  TERVO_FREE(stored);
  return status;
}

}  // namespace

VekStatus _VekTervoHostIfWriteFlashRegion(VekAdapterHandle handle, uint8_t* buffer, uint32_t size,
                                          uint32_t offset, VekProgressCallback progress) {
  uint32_t flashSize = 0;
  VekStatus status = _VekModuleGetFlashSize(handle, &flashSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x880000, "Flash size cannot be defined\n");
    return status;
  }
  if (buffer == nullptr || size == 0 || static_cast<uint64_t>(offset) + size > flashSize) {
    VekMaskedDebugPrint(0x880000, "Flash image doesn't fit flash device\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  status = _VekModuleEraseFlashRegion(handle, offset, size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x880000, "Flash region cannot be erased\n");
    return status;
  }
  // The writer reads whole words: a tail that is not one travels in a copy.
  uint32_t whole = size & ~3u;
  status = whole != 0 ? _VekTervoHostIfWriteFlashData(handle, offset, whole,
                                                      reinterpret_cast<uint32_t*>(buffer), progress)
                      : VEK_SUCCESS;
  if (status == VEK_SUCCESS && whole != size) {
    uint32_t tail = 0;
    memcpy(&tail, buffer + whole, size - whole);
    status = _VekTervoHostIfWriteFlashData(handle, offset + whole, size - whole, &tail, nullptr);
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x880000, "Flash region cannot be written\n");
    return status;
  }
  return ReadBackRegion(handle, buffer, size, offset);
}

// The flash access slots of ta05 and later: through the firmware, and in the
// programming modes other than 0 on ta05 and ta06 single bytes and the
// whole-flash erase over the bit-bang lines.
void _VekTa05InitFlashFunctions(AdapterStructure* adapter) {
  if (!Ta05OrLater(adapter)) return;
  AdapterFunctions& f = adapter->Functions;
  f.ReadFlash32 = _VekTervoHostIfReadFlash32;
  f.ReadFlash16 = _VekTervoHostIfReadFlash16;
  f.ReadFlash8 = _VekTervoHostIfReadFlash8;
  f.WriteFlash32 = _VekTervoHostIfWriteFlash32;
  f.WriteFlash16 = _VekTervoHostIfWriteFlash16;
  f.WriteFlash8 = _VekTervoHostIfWriteFlash8;
  f.ReadFlashImage = _VekTervoHostIfReadFlashImage;
  f.EraseFlashRegion = _VekTervoHostIfEraseFlashRegion;
  f.WriteFlashRegion = _VekTervoHostIfWriteFlashRegion;
  adapter->FlashRegionWritesReadBack = 1;  // the region writer reads back in chunks
  f.FlashWriteEnable = _VekFlswFlashWriteEnable;
  f.FlashWriteDisable = _VekFlswFlashWriteDisable;
  // The NVM modules; images through the firmware in mode 0 (and always on
  // ta07), else whole-flash writes with the device's MAC addresses kept.
  bool ta07 = adapter->MacType == TERVO_MACTYPE_TA07;
  bool ta06 = adapter->MacType == TERVO_MACTYPE_TA06;
  bool secured = _VekTa05GetFlashProgrammingMode(adapter) == 0;
  f.IsFlashModuleSupported =
      ta06 || ta07 ? _VekTa08IsFlashModuleSupported : _VekTa05IsFlashModuleSupported;
  f.IsFlashModuleSigned = _VekTervoIsFlashModuleSigned;
  f.GetFlashModuleSize = _VekTa05GetFlashModuleSize;
  f.GetFlashModuleSizeFromBuffer = _VekTa05GetFlashModuleSizeFromBuffer;
  f.GetModuleFromComboImage = _VekTa05GetModuleFromComboImage;
  f.GetFlashModulePointerOffset = _VekTa05GetFlashModulePointer;
  f.GetFlashModuleOffset = _VekTa05GetFlashModuleOffset;
  f.ReadFlashModule = _VekTa05ReadFlashModule;
  f.UpdateFlashModule = _VekTa05UpdateFlashModule;
  f.WriteFlashImage =
      secured || ta07 ? _VekTa05WriteProtectedFlashImage : _VekTa05DebugWriteFlashImage;
  f.WriteSharedFlashImageEx = _VekTa05WriteSharedFlashImageEx;
  f.VerifyFlash = secured || ta07 ? _VekVerifyFlash : _VekTa05DebugVerifyFlash;
  f.GetFlashVerifyStartOffset = nullptr;
  f.ValidateImageForUpdate = _VekTa05ValidateImageForUpdate;
  if (adapter->MacType != TERVO_MACTYPE_TA07 && _VekTa05GetFlashProgrammingMode(adapter) != 0) {
    f.ReadFlash8 = VekSerialReadFlash8;
    f.WriteFlash8 = VekSerialWriteFlash8;
    f.EraseFlashImage = _VekSerialEraseFlashImage;
  }
}

/* ------------------------------------------------------------------------ */
/* Getters                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoGetFlashChipId(VekAdapterHandle handle, uint16_t* chipId) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  (void)_VekTervoMapAndIdFlash(a);
  if (chipId != nullptr) *chipId = a->Flash.FlashId;
  return _VekLookupFlashChipIdAndStatus(a->Flash.FlashId, nullptr);
}

VekStatus _VekTervoGetFlashSize(VekAdapterHandle handle, uint32_t* size) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  (void)_VekTervoMapAndIdFlash(a);
  if (size != nullptr) *size = a->Flash.FlashSize;
  return _VekLookupFlashChipIdAndStatus(a->Flash.FlashId, nullptr);
}

VekStatus _VekTervoGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  (void)_VekTervoMapAndIdFlash(a);
  if (info != nullptr) memcpy(info, &a->Flash, sizeof(FlashInfo));
  return _VekLookupFlashChipIdAndStatus(a->Flash.FlashId, nullptr);
}

VekStatus _VekTervoGetFlashAddress(VekAdapterHandle handle, uint64_t* mappedAddress,
                                   uint64_t* physicalAddress) {
  AdapterStructure* a = Record(handle);
  if (a == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (mappedAddress == nullptr) return VEK_INVALID_PARAMETER;
  (void)_VekTervoMapAndIdFlash(a);
  const FlashInfo& f = a->Flash;
  if (f.FlashId != 0 && f.FlashAddress != 0 && f.FlashWindow != 0) {
    *mappedAddress = f.FlashWindow;
    if (physicalAddress != nullptr) *physicalAddress = f.FlashAddress;
    return VEK_SUCCESS;
  }
  return VEK_FLASH_DOES_NOT_EXIST;
}
