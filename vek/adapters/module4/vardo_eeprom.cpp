// Module 4's serial EEPROM: 1024 words behind a command and a data register,
// divided into five sections found by walking their headers from word 0.
// Section 2 holds the MAC address, each port's PHY type and address and a
// software checksum over its first 63 words.

#include "vek/adapters/module4/module4.h"

namespace {

const uint32_t kEepromMask = VEK_DEBUG_EEPROM;
// Each command polls up to 100,000 times, 10 us apart.
const uint32_t kCommandPolls = 100000;
const uint32_t kCommandPollUs = 10;

// Section 2's words (from its start).
const uint32_t kSignatureWord = 2;
const uint32_t kMacWord = 5;
const uint32_t kMacWords = 3;
const uint32_t kChecksumWord = 63;

const uint16_t kSignatures[5] = {0x5746, VARDO_SECTION2_SIGNATURE, 0x414D, 0x4F52, 0x464E};

VardoEepromInfo* Info(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return nullptr;
  // Best effort: a layout that could not be read is read again at the next
  // call (the word reads and writes do not need it).
  if (vardo->Eeprom.Initialized == 0) (void)_VekVardoInitializeEepromInfo(handle);
  return &vardo->Eeprom;
}

// Waits until the command bit falls: 0 when it did, the time-out when it
// never does, and at once the status of a card gone when the register
// reads all ones (its command bits say nothing then).
VekStatus WaitForCommand(VekAdapterHandle handle, uint32_t bit, uint32_t* command) {
  VardoDeadline deadline(static_cast<uint64_t>(kCommandPolls) * kCommandPollUs);
  for (uint32_t i = 0; i < kCommandPolls; ++i) {
    VekDelayMicroseconds(kCommandPollUs);
    *command = _VekReadMacReg(handle, VARDO_EEPROM_COMMAND);
    if (VardoGone(*command)) return VEK_CANNOT_ACCESS_REGISTERS;
    if ((*command & bit) == 0) return VEK_SUCCESS;
    if (deadline.Passed()) break;
  }
  return VEK_TIMEOUT_ERROR;
}

// The read-back of a word write. The data register still holds the word
// just written, so a read command the card never ran would hand it back as
// if it had been read: the register is loaded with the word's complement
// first, and only a read that really ran brings the written word back.
// This is the module's own read-back (the framework does not read the
// words again, EepromWritesReadBack).
VekStatus ReadBack(VekAdapterHandle handle, uint32_t word, uint16_t written) {
  VekStatus status =
      _VekModuleWriteMacRegister32(handle, VARDO_EEPROM_DATA, static_cast<uint16_t>(~written));
  if (status != VEK_SUCCESS) return status;
  uint16_t stored = 0;
  status = _VekVardoReadEeprom16(handle, word, &stored);
  if (status != VEK_SUCCESS) return status;
  if (stored != written) {
    VekMaskedDebugPrint(kEepromMask | VEK_DEBUG_ERROR,
                        "Word 0x%04x reads back 0x%04x after 0x%04x was written\n", word, stored,
                        written);
    return VEK_EEPROM_WRITE_FAILURE;
  }
  return VEK_SUCCESS;
}

// The section-2 signature, written with the module's own word write.
VekStatus WriteSectionTwoSignature(VekAdapterHandle handle) {
  uint16_t start = _VekVardoGetEepromSectionStartOffset(handle, 2);
  return _VekVardoWriteEeprom16(handle, start + kSignatureWord, VARDO_SECTION2_SIGNATURE);
}

}  // namespace

VekStatus _VekVardoInitializeEepromInfo(VekAdapterHandle handle) {
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  VardoEepromInfo& info = vardo->Eeprom;
  // Flag and size first: the reads below come back through the word read,
  // which must find the information in place.
  info.Initialized = 1;
  info.Size = VARDO_EEPROM_WORDS;

  uint16_t word0 = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0, &word0);
  uint32_t n = word0 & 0x7Fu;
  if ((word0 & 0x80u) != 0) n *= 2;
  uint32_t size[4] = {};
  uint32_t records[4] = {};
  for (uint32_t section = 0; section < 4; ++section) {
    if (info.SectionStart[section] == 0) {
      uint32_t start =
          section == 0 ? n * 4 + 1
                       : info.SectionStart[section - 1] + size[section - 1] * records[section - 1];
      info.SectionStart[section] = static_cast<uint16_t>(start);
    }
    uint16_t header = 0;
    if (status == VEK_SUCCESS) {
      status = _VekModuleReadEeprom16(handle, info.SectionStart[section] + 1u, &header);
    }
    size[section] = 4u * (header & 0xFFu);
    records[section] = (header >> 8) + 1u;
  }
  // Section 5 follows the four record sizes taken once each.
  if (info.SectionStart[4] == 0) {
    info.SectionStart[4] =
        static_cast<uint16_t>(info.SectionStart[3] + size[0] + size[1] + size[2] + size[3]);
  }
  // A layout from words that could not be read is none: it is read again.
  if (status != VEK_SUCCESS) {
    info.Initialized = 0;
    for (uint16_t& start : info.SectionStart) start = 0;
  }
  return status;
}

VekStatus _VekVardoGetEepromSize(VekAdapterHandle handle, uint32_t* size) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoGetEepromSize\n");
  VardoEepromInfo* info = Info(handle);
  if (info == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  *size = info->Size;
  return VEK_SUCCESS;
}

VekStatus _VekVardoReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoReadEeprom16 ...\n");
  VardoEepromInfo* info = Info(handle);
  if (info == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (word >= info->Size) {
    VekMaskedDebugPrint(kEepromMask, "Invalid word offset: 0x%x\n", word);
    return VEK_EEPROM_BAD_INDEX;
  }
  VekStatus status =
      _VekModuleWriteMacRegister32(handle, VARDO_EEPROM_COMMAND, word | VARDO_EEPROM_COMMAND_READ);
  if (status != VEK_SUCCESS) return status;
  uint32_t command = 0;
  status = WaitForCommand(handle, VARDO_EEPROM_COMMAND_READ, &command);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "Eeprom command is in progress, Read Command: 0x%x\n",
                        command);
    return status;
  }
  uint32_t data = _VekReadMacReg(handle, VARDO_EEPROM_DATA);
  // All ones is a word only while the card still answers.
  if (VardoGone(data) && !VardoCardAnswers(handle)) return VEK_CANNOT_ACCESS_REGISTERS;
  *value = static_cast<uint16_t>(data);
  return VEK_SUCCESS;
}

VekStatus _VekVardoWriteEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t value) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoWriteEeprom16 ...\n");
  VardoEepromInfo* info = Info(handle);
  if (info == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (word >= info->Size) {
    VekMaskedDebugPrint(kEepromMask, "Invalid word offset: 0x%x\n", word);
    return VEK_EEPROM_BAD_INDEX;
  }
  VekStatus status = _VekModuleWriteMacRegister32(handle, VARDO_EEPROM_DATA, value);
  if (status == VEK_SUCCESS) {
    status = _VekModuleWriteMacRegister32(handle, VARDO_EEPROM_COMMAND,
                                          word | VARDO_EEPROM_COMMAND_WRITE);
  }
  if (status != VEK_SUCCESS) return status;
  uint32_t command = 0;
  status = WaitForCommand(handle, VARDO_EEPROM_COMMAND_WRITE, &command);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "Eeprom command is in progress, Write Command: 0x%x\n",
                        command);
    return status;
  }
  return ReadBack(handle, word, value);
}

uint16_t _VekVardoGetEepromSectionStartOffset(VekAdapterHandle handle, uint32_t section) {
  VardoEepromInfo* info = Info(handle);
  if (info == nullptr || section < 1 || section > 5) return 0;
  return info->SectionStart[section - 1];
}

VekStatus _VekVardoVerifyEepromSignature(VekAdapterHandle handle, uint32_t section) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoVerifyEepromSignature\n");
  uint16_t expected = section >= 1 && section <= 5 ? kSignatures[section - 1] : 0;
  uint16_t start = _VekVardoGetEepromSectionStartOffset(handle, section);
  uint16_t signature = 0;
  if (_VekModuleReadEeprom16(handle, start + kSignatureWord, &signature) != VEK_SUCCESS ||
      signature != expected) {
    return VEK_EEPROM_BAD_IMAGE;
  }
  return VEK_SUCCESS;
}

VekStatus _VekVardoUpdateEepromSwSignature(VekAdapterHandle handle) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoUpdateEepromSwSignature\n");
  return WriteSectionTwoSignature(handle);
}

VekStatus _VekVardoCalculateEepromSwChecksum(VekAdapterHandle handle, uint16_t* checksum) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoCalculateEepromSwChecksum\n");
  uint16_t start = _VekVardoGetEepromSectionStartOffset(handle, 2);
  uint16_t sum = 0;
  for (uint32_t i = 0; i < kChecksumWord; ++i) {
    uint16_t word = 0;
    VekStatus status = _VekModuleReadEeprom16(handle, start + i, &word);
    if (status != VEK_SUCCESS) return status;
    sum = static_cast<uint16_t>(sum + word);
  }
  if (checksum != nullptr) *checksum = sum;
  return VEK_SUCCESS;
}

VekStatus _VekVardoUpdateEepromSwChecksum(VekAdapterHandle handle) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoUpdateEepromSwChecksum\n");
  // A failed signature write does not stop the checksum, but it is what the
  // caller hears: the section is not valid without it.
  VekStatus signature = WriteSectionTwoSignature(handle);
  uint16_t word0 = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0, &word0);
  if (status != VEK_SUCCESS) return status;
  uint16_t checksum = 0;
  // A sum cut short by a failed read is not written as the checksum.
  status = _VekModuleCalculateEepromChecksum(handle, &checksum);
  if (status != VEK_SUCCESS) return status;
  uint16_t start = _VekVardoGetEepromSectionStartOffset(handle, 2);
  status = _VekModuleWriteEeprom16(handle, start + kChecksumWord, checksum);
  return signature != VEK_SUCCESS ? signature : status;
}

VekStatus _VekVardoVerifyEepromSwChecksum(VekAdapterHandle handle) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoVerifyEepromSwChecksum\n");
  uint16_t word0 = 0;
  if (_VekModuleReadEeprom16(handle, 0, &word0) != VEK_SUCCESS) return VEK_EEPROM_READ_FAILED;
  uint16_t computed = 0;
  if (_VekModuleCalculateEepromChecksum(handle, &computed) != VEK_SUCCESS)
    return VEK_EEPROM_READ_FAILED;
  uint16_t stored = 0;
  uint16_t start = _VekVardoGetEepromSectionStartOffset(handle, 2);
  if (_VekModuleReadEeprom16(handle, start + kChecksumWord, &stored) != VEK_SUCCESS) {
    return VEK_EEPROM_READ_FAILED;
  }
  return computed == stored ? VEK_SUCCESS : VEK_MNG_CRC_CALC_FAILED;
}

VekStatus _VekVardoWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t wordCount) {
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint16_t start = _VekVardoGetEepromSectionStartOffset(handle, 2);
  VekStatus first = VEK_SUCCESS;
  for (uint32_t i = 0; i < kMacWords; ++i) {
    uint32_t word = start + kMacWord + i;
    // The device's words go only where the image has them.
    if (word >= wordCount) break;
    VekStatus status = _VekModuleReadEeprom16(handle, word, &image[word]);
    if (status != VEK_SUCCESS && first == VEK_SUCCESS) first = status;
  }
  return first;
}

VekStatus _VekVardoWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint8_t useImageMac, uint16_t* currentImage) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoWriteEepromImage\n");
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  if (useImageMac == 0) {
    VekStatus kept = _VekVardoWriteMacAddressToImage(handle, image, wordCount);
    if (kept != VEK_SUCCESS) return kept;
  }
  uint32_t size = 0;
  VekStatus sized = _VekModuleGetEepromSize(handle, &size);
  if (sized != VEK_SUCCESS) return sized;
  uint32_t words = wordCount < size ? wordCount : size;
  // Every word is tried; the first failure is what the caller hears, after
  // the signature and checksum were written.
  VekStatus firstFailure = VEK_SUCCESS;
  for (uint32_t i = 0; i < words; ++i) {
    if (currentImage != nullptr && currentImage[i] == image[i]) continue;
    VekStatus status = _VekModuleWriteEeprom16(handle, i, image[i]);
    if (status != VEK_SUCCESS && firstFailure == VEK_SUCCESS) firstFailure = status;
  }
  VekStatus status = _VekModuleUpdateEepromChecksum(handle);
  return firstFailure != VEK_SUCCESS ? firstFailure : status;
}

VekStatus _VekVardoWriteEepromImageToBuffer(VekAdapterHandle handle, uint16_t* image,
                                            uint32_t wordCount, uint8_t useImageMac,
                                            uint16_t* destination, uint32_t destinationWords) {
  if (handle == nullptr) return VEK_INVALID_PARAMETER;
  if (image == nullptr || destination == nullptr) return VEK_EEPROM_BAD_IMAGE;
  if (useImageMac == 0) {
    VekStatus kept = _VekVardoWriteMacAddressToImage(handle, image, wordCount);
    if (kept != VEK_SUCCESS) return kept;
  }
  uint32_t words = wordCount < destinationWords ? wordCount : destinationWords;
  for (uint32_t i = 0; i < words; ++i) destination[i] = image[i];
  return VEK_SUCCESS;
}

VekStatus _VekVardoReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoReadAdapterMacAddress\n");
  VardoInterface* vardo = VardoBlock(handle);
  if (vardo == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekVardoVerifyEepromSignature(handle, 2);
  if (status != VEK_SUCCESS) return status;
  uint16_t start = _VekVardoGetEepromSectionStartOffset(handle, 2);
  for (uint32_t i = 0; i < kMacWords; ++i) {
    uint16_t word = 0;
    // A word that could not be read gives no address.
    status = _VekModuleReadEeprom16(handle, start + kMacWord + i, &word);
    if (status != VEK_SUCCESS) return status;
    address[2 * i] = static_cast<uint8_t>(word >> 8);
    address[2 * i + 1] = static_cast<uint8_t>(word);
  }
  // The card stores port 0's address; the other ports count up from it.
  if (vardo->Port != 0) address[5] = static_cast<uint8_t>(address[5] + vardo->Port);
  return status;
}

VekStatus _VekVardoWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t index,
                                           uint8_t* address) {
  VekMaskedDebugPrint(kEepromMask, "Entering function _VekVardoWriteMacAddressToEeprom\n");
  if (index != 0) return VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (address == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t start = _VekVardoGetEepromSectionStartOffset(handle, 2);
  // Every word is tried; the first failure is what the caller hears.
  VekStatus status = VEK_SUCCESS;
  for (uint32_t i = 0; i < kMacWords; ++i) {
    uint16_t word = static_cast<uint16_t>(address[2 * i] << 8 | address[2 * i + 1]);
    VekStatus written = _VekModuleWriteEeprom16(handle, start + kMacWord + i, word);
    if (written != VEK_SUCCESS && status == VEK_SUCCESS) status = written;
  }
  return status;
}
