// The adapter's EEPROM (or the shadow RAM that stands in for it) as 16-bit
// words: every word and buffer access is traced under the EEPROM mask, and
// the MAC address, part number and erase have fallbacks built from single
// words for modules that do not implement them. Modules re-enter these
// functions for their own EEPROM work, so the log shows every word touched.

#include "vek/src/adapter/adapter_interface.h"

namespace {

constexpr uint32_t kEepromMask = 0x40000;

// The words that hold MAC address 0, two address bytes each (the lower byte
// in the low half), and the two halves of the part number.
constexpr uint32_t kMacAddressWords = 3;
constexpr uint32_t kPartNumberHighWord = 8;
constexpr uint32_t kPartNumberLowWord = 9;

const char* Text(VekStatus status) { return VekGetStatusCodeDescription(status); }

// A word of 0 is also what a removed device (a machine emulator's) answers
// every read with: it is confirmed once through configuration space, as an
// all-ones register read is, and a device that does not answer there is
// gone (the outermost public call answers for it). A word that is not 0
// costs nothing more.
void ConfirmZeroWords(AdapterStructure* adapter, const uint16_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (words[i] == 0) {
      (void)_VekConfirmAdapterGone(adapter);  // marks the record; the call answers for it
      return;
    }
  }
}

}  // namespace

VekStatus _VekModuleReadEeprom16(AdapterStructure* adapter, uint32_t wordOffset, uint16_t* value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (adapter->Functions.ReadEeprom16 != nullptr) {
    status = adapter->Functions.ReadEeprom16(adapter, wordOffset, value);
  }
  if (status == VEK_SUCCESS) {
    ConfirmZeroWords(adapter, value, 1);
    VekMaskedDebugPrint(kEepromMask, "Read 0x%04x from word 0x%04x\n", *value, wordOffset);
  } else {
    VekMaskedDebugPrint(kEepromMask, "Read from word %d failed code %08x %s\n", wordOffset, status,
                        Text(status));
  }
  return status;
}

VekStatus _VekModuleWriteEeprom16(AdapterStructure* adapter, uint32_t wordOffset, uint16_t value) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (adapter->Functions.WriteEeprom16 != nullptr) {
    status = adapter->Functions.WriteEeprom16(adapter, wordOffset, value);
  }
  if (status == VEK_SUCCESS && adapter->EepromWritesReadBack == 0) {
    status = _VekVerifyEepromWords(adapter, wordOffset, 1, &value);
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "Wrote 0x%04x to word %d\n", value, wordOffset);
  } else {
    VekMaskedDebugPrint(kEepromMask, "Write to word %d failed code %08x %s\n", wordOffset, status,
                        Text(status));
  }
  return status;
}

VekStatus _VekModuleReadEepromBuffer16(AdapterStructure* adapter, uint32_t wordOffset,
                                       uint32_t wordCount, uint16_t* words) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (adapter->Functions.ReadEepromBuffer16 != nullptr) {
    status = adapter->Functions.ReadEepromBuffer16(adapter, wordOffset, wordCount, words);
  }
  if (status == VEK_SUCCESS) {
    ConfirmZeroWords(adapter, words, wordCount);
    VekMaskedDebugPrint(kEepromMask, "Read %04d words from offset 0x%04x\n", wordCount, wordOffset);
  } else {
    VekMaskedDebugPrint(kEepromMask, "Read from offset 0x%04x failed code %08x %s", wordOffset,
                        status, Text(status));
  }
  return status;
}

VekStatus _VekModuleWriteEepromBuffer16(AdapterStructure* adapter, uint32_t wordOffset,
                                        uint32_t wordCount, uint16_t* words) {
  if (adapter == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (adapter->Functions.WriteEepromBuffer16 != nullptr) {
    status = adapter->Functions.WriteEepromBuffer16(adapter, wordOffset, wordCount, words);
  }
  if (status == VEK_SUCCESS && adapter->EepromWritesReadBack == 0) {
    status = _VekVerifyEepromWords(adapter, wordOffset, wordCount, words);
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "Writen buffer of %04d words from offset 0x%04x\n", wordCount,
                        wordOffset);
  } else {
    VekMaskedDebugPrint(kEepromMask, "Write buffer from offset 0x%04x failed code %08x %s",
                        wordOffset, status, Text(status));
  }
  return status;
}

VekStatus VekReadEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleReadEeprom16(handle, wordOffset, value));
}

VekStatus VekWriteEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleWriteEeprom16(handle, wordOffset, value));
}

VekStatus VekReadEepromBuffer16(VekAdapterHandle handle, uint32_t wordOffset, uint32_t wordCount,
                                uint16_t* words) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (words == nullptr || wordCount == 0) return VEK_INVALID_PARAMETER;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleReadEepromBuffer16(handle, wordOffset, wordCount, words));
}

VekStatus VekWriteEepromBuffer16(VekAdapterHandle handle, uint32_t wordOffset, uint32_t wordCount,
                                 uint16_t* words) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (words == nullptr || wordCount == 0) return VEK_INVALID_PARAMETER;
  VEK_GUARDED_RETURN(handle, 0, VEK_CANNOT_ACCESS_REGISTERS,
                     _VekModuleWriteEepromBuffer16(handle, wordOffset, wordCount, words));
}

VekStatus _VekModuleReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadAdapterMacAddress == nullptr) return VEK_NOT_IMPLEMENTED;
  VekStatus status = handle->Functions.ReadAdapterMacAddress(handle, address);
  // A removed device may read all zeros rather than all ones, and a read
  // cut midway leaves an address of which only a part is zeros: the device
  // itself is asked (one configuration read) before an address counts.
  if (status == VEK_SUCCESS && _VekConfirmAdapterGone(handle)) {
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return status;
}

VekStatus _VekModuleReadETrackId(VekAdapterHandle handle, uint32_t* eTrackId) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (eTrackId == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.ReadETrackId != nullptr) {
    status = handle->Functions.ReadETrackId(handle, eTrackId);
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "Read ETrackId: 0x%08x\n", *eTrackId);
  } else {
    VekMaskedDebugPrint(kEepromMask, "Read ETrackId failed code %08x %s\n", status, Text(status));
  }
  return status;
}

VekStatus _VekModuleWriteETrackId(VekAdapterHandle handle, uint32_t eTrackId) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.WriteETrackId != nullptr) {
    status = handle->Functions.WriteETrackId(handle, eTrackId);
  }
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "Wrote ETrackId 0x%08X\n", eTrackId);
  } else {
    VekMaskedDebugPrint(kEepromMask, "Write ETrackId failed code %08X %s\n", status, Text(status));
  }
  return status;
}

// The fallbacks below touch every word they need even after a failure, as
// the module's operation would, but report the first failure: a failed
// word means the whole result is wrong.

VekStatus _VekModuleReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t index,
                                             uint8_t* address) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.ReadMacAddressFromEeprom != nullptr) {
    status = handle->Functions.ReadMacAddressFromEeprom(handle, index, address);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  if (index == 1) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (index != 0) return status;
  // A word that does not read contributes the last word that did.
  uint16_t last = 0;
  VekStatus first = VEK_SUCCESS;
  for (uint32_t k = 0; k < kMacAddressWords; ++k) {
    uint16_t word = 0;
    VekStatus read = VekReadEeprom16(handle, k, &word);
    if (read == VEK_SUCCESS) {
      last = word;
    } else {
      _VekKeepFirstFailure(&first, read);
    }
    address[2 * k] = static_cast<uint8_t>(last);
    address[2 * k + 1] = static_cast<uint8_t>(last >> 8);
  }
  return first;
}

VekStatus _VekModuleWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t index,
                                            uint8_t* address) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = VEK_NOT_IMPLEMENTED;
  if (handle->Functions.WriteMacAddressToEeprom != nullptr) {
    status = handle->Functions.WriteMacAddressToEeprom(handle, index, address);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  if (index != 0) return status;
  VekStatus first = VEK_SUCCESS;
  for (uint32_t k = 0; k < kMacAddressWords; ++k) {
    uint16_t word = static_cast<uint16_t>(address[2 * k] | address[2 * k + 1] << 8);
    _VekKeepFirstFailure(&first, VekWriteEeprom16(handle, k, word));
  }
  return first;
}

VekStatus _VekModuleReadPartNumber(VekAdapterHandle handle, uint32_t* partNumber) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (partNumber == nullptr) return VEK_INVALID_PARAMETER;
  if (handle->Functions.ReadPartNumber != nullptr) {
    VekStatus status = handle->Functions.ReadPartNumber(handle, partNumber);
    // As the address: a number from a device that went is none.
    if (status == VEK_SUCCESS && _VekConfirmAdapterGone(handle)) {
      return VEK_CANNOT_ACCESS_REGISTERS;
    }
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  uint16_t high = 0;
  uint16_t low = 0;
  VekStatus first = VEK_SUCCESS;
  _VekKeepFirstFailure(&first, VekReadEeprom16(handle, kPartNumberHighWord, &high));
  _VekKeepFirstFailure(&first, VekReadEeprom16(handle, kPartNumberLowWord, &low));
  *partNumber = static_cast<uint32_t>(high) << 16 | low;
  return first;
}

VekStatus _VekModuleEraseEepromImage(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.EraseEepromImage != nullptr) {
    VekStatus status = handle->Functions.EraseEepromImage(handle);
    if (status != VEK_NOT_IMPLEMENTED) return status;
  }
  uint32_t size = 0;
  VekStatus sized = VekGetEepromSize(handle, &size);
  VekMaskedDebugPrint(kEepromMask, "Erasing EEPROM generically\n");
  if (sized != VEK_SUCCESS && sized != VEK_NOT_IMPLEMENTED) return sized;
  if (sized != VEK_SUCCESS || size == 0) return VEK_NOT_IMPLEMENTED;
  VekStatus first = VEK_SUCCESS;
  for (uint32_t word = 0; word < size; ++word) {
    _VekKeepFirstFailure(&first, VekWriteEeprom16(handle, word, 0xFFFF));
  }
  return first;
}

EepromInfo* VekGetEepromInfo(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return nullptr;
  if (handle->Eeprom.SizeInWords == 0) {
    // The module's operation fills the block on the way; a size it cannot
    // tell stays 0 there, which is what callers of the block look at.
    uint32_t size = 0;
    (void)VekGetEepromSize(handle, &size);
  }
  return &handle->Eeprom;
}

namespace {

VekStatus ManageabilityCrcs(VekAdapterHandle handle, uint16_t* image, uint32_t size,
                            uint8_t update) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->Functions.ValidateManageabilityCrcs == nullptr) return VEK_NOT_IMPLEMENTED;
  return handle->Functions.ValidateManageabilityCrcs(handle, image, size, update);
}

}  // namespace

VekStatus _VekModuleValidateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image,
                                              uint32_t size) {
  return ManageabilityCrcs(handle, image, size, 0);
}

VekStatus _VekModuleUpdateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image,
                                            uint32_t size) {
  return ManageabilityCrcs(handle, image, size, 1);
}

VekStatus _VekModuleUpdateEepromChecksumAndCrc(VekAdapterHandle handle) {
  // An adapter without manageability CRCs has only the checksum to update,
  // and a section whose CRC cannot be calculated (an EEPROM too small to hold
  // it) has nothing written; a CRC that could not be read or written fails
  // the whole update before the checksum covers it. (A device that went
  // fails the checksum update that follows.)
  VekStatus status = VekUpdateManageabilityCrcs(handle, nullptr, 0);
  if (status != VEK_SUCCESS && status != VEK_NOT_IMPLEMENTED && status != VEK_MNG_CRC_CALC_FAILED) {
    return status;
  }
  return VekUpdateEepromChecksum(handle);
}
