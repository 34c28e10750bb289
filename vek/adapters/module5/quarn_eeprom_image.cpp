// Whole shadow-RAM images written into a family Quarn device (over the
// admin queue in 4 KB chunks, or through the OS driver word by word and page
// by page) or into a caller's buffer, while the device's identity survives:
// its MAC addresses are carried into the image, its pointer words can be
// kept, and protected configuration blocks can be merged in.
//
// After a failed chunk on the admin-queue road the checksum is still
// updated, but the chunk's failure is what the write returns.

#include <string.h>

#include "vek/adapters/module5/module5.h"
#include "vek/adapters/module5/shared/quarn_protected_blocks.h"
#include "vek/src/linux/library/adapter_attach.h"

namespace {

constexpr uint32_t kChunkWords = 2048;
constexpr uint32_t kLastPage = 0xF000;
constexpr uint32_t kPorts = 4;
constexpr uint32_t kPfs = 16;

QuarnHw* Hw(VekAdapterHandle handle) { return QuarnHwOf(_VekHandleToStructurePtr(handle)); }

// The OS driver's busy answer is retried every 100 ms for 180 s.
template <class Call>
VekStatus DriverCall(Call call) {
  VekStatus status = VEK_FLASH_BUSY;
  for (uint32_t attempt = 0; attempt < 1800; ++attempt) {
    status = call();
    if (status != VEK_FLASH_BUSY) return status;
    VekDelayMilliseconds(100);
  }
  return status;
}

void ToBytes(const uint16_t* words, uint32_t count, uint8_t* bytes) {
  for (uint32_t i = 0; i < count; ++i) {
    bytes[2 * i] = words[i] & 0xFF;
    bytes[2 * i + 1] = words[i] >> 8;
  }
}

struct ImageAddress {
  uint8_t bytes[6];
};

ImageAddress AddressAt(const uint16_t* image, uint32_t offset) {
  ImageAddress a = {};
  ToBytes(image + offset, 3, a.bytes);
  return a;
}

}  // namespace

bool _VekQuarnIsFlashModulePointer(VekAdapterHandle handle, uint32_t firmwareVersion,
                                   uint32_t word) {
  static const uint8_t kWords[] = {0x03, 0x04, 0x05, 0x09, 0x0B, 0x0C, 0x0E,
                                   0x0F, 0x3D, 0x40, 0x42, 0x44, 0x46, 0x4D};
  const bool second = handle->MacType == QUARN_MACTYPE_QA04;
  if (second && word == 0x00) return true;
  for (uint8_t w : kWords) {
    if (w != word) continue;
    if (second) return w != 0x03;
    if (w == 0x44 || w == 0x4D) return firmwareVersion > 0x40016;
    return true;
  }
  return false;
}

// A pointer word the device cannot give is not left at the image's value:
// the image would be written with a module map the flash does not have.
VekStatus _VekQuarnWritePointersToImage(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t wordCount) {
  static const uint8_t kWords[] = {0x03, 0x04, 0x05, 0x09, 0x0B, 0x0C, 0x0E, 0x0F, 0x40, 0x46};
  for (uint8_t w : kWords) {
    if (w == 0x03 && handle->MacType == QUARN_MACTYPE_QA04) continue;
    if (w >= wordCount) continue;
    uint16_t value = 0;
    VekStatus status = _VekModuleReadEeprom16(handle, w, &value);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to keep pointer word 0x%X.", w);
      return status;
    }
    image[w] = value;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnWriteMacAddressToImage(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t wordCount) {
  VekStatus status = _VekQuarnWriteMacAddressToImageByIndex(handle, 5, 0, image, wordCount);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to preserve PCIe Serial MAC Address.");
    return status;
  }
  struct {
    uint32_t type;
    const char* failure;
  } const kPerPf[] = {
      {4, "Error: Failed to preserve LAN MAC Address."},
      {2, "Error: Failed to preserve BMC MAC Address."},
      {1, "Error: Failed to preserve SAN MAC Address."},
  };
  for (uint32_t pf = 0; pf < kPfs; ++pf) {
    for (const auto& row : kPerPf) {
      status = _VekQuarnWriteMacAddressToImageByIndex(handle, row.type, pf, image, wordCount);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s", row.failure);
        return status;
      }
    }
  }

  ImageAddress lan[kPfs];
  uint32_t imagePort[kPfs];
  uint32_t firstPf[kPorts];
  for (uint32_t& f : firstPf) f = kPfs;
  for (uint32_t pf = 0; pf < kPfs; ++pf) {
    uint32_t offset = 0;
    status = _VekQuarnGetMacAddressOffset(handle, 4, pf, &offset, nullptr, image, wordCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to read LAN MAC Address offset.");
      return status;
    }
    if (static_cast<uint64_t>(offset) + 3 >= wordCount) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Illegal value of LAN MAC Address offset.");
      return VEK_SHADOW_RAM_POINTERS_CORRUPTED;
    }
    lan[pf] = AddressAt(image, offset);
    uint32_t devicePort = 0;
    status = _VekQuarnReadPfPortNum(handle, pf, &devicePort, nullptr, 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to read PF Port Num (EEPROM).");
      return status;
    }
    if (devicePort < kPorts && firstPf[devicePort] == kPfs) firstPf[devicePort] = pf;
    status = _VekQuarnReadPfPortNum(handle, pf, &imagePort[pf], image, wordCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to read PF Port Num (NVM image).");
      return status;
    }
  }

  bool written[kPorts] = {};
  bool placed[kPorts] = {};
  ImageAddress port[kPorts];
  for (uint32_t p = 0; p < kPorts; ++p) {
    status = _VekModuleReadMacAddressFromEepromByIndex(handle, 3, port[p].bytes, p);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to read Port MAC address.");
      return status;
    }
    if (firstPf[p] == kPfs) continue;
    const uint32_t target = imagePort[firstPf[p]];
    if (target >= kPorts || written[target]) continue;
    for (uint32_t pf = 0; pf < kPfs; ++pf) {
      if (memcmp(port[p].bytes, lan[pf].bytes, 6) == 0) {
        port[p] = lan[firstPf[p]];
        break;
      }
    }
    status = _VekQuarnWriteMacAddressForPort(handle, port[p].bytes, target, image, wordCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to write Port MAC address to image.");
      return status;
    }
    written[target] = true;
    placed[p] = true;
  }
  for (uint32_t p = 0; p < kPorts; ++p) {
    if (placed[p]) continue;
    uint32_t target = 0;
    while (target < kPorts && written[target]) ++target;
    if (target == kPorts) break;  // every image port holds an address
    status = _VekQuarnWriteMacAddressForPort(handle, port[p].bytes, target, image, wordCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to write Port MAC address to image.");
      return status;
    }
    written[target] = true;
  }
  if (handle->MacType == QUARN_MACTYPE_QA01) {
    status = _VekQuarnPreserve40gMacAddresses(handle, image, wordCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Failed to preserve 40Gb MAC addresses.");
    }
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Slots 149 and 152                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnWriteShadowRamImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                       uint8_t flags, uint16_t* current) {
  return _VekModuleWriteSharedEepromImage(handle, image, wordCount, flags, 0, current);
}

VekStatus _VekQuarnWriteShadowRamImageToBuffer(VekAdapterHandle handle, uint16_t* image,
                                               uint32_t wordCount, uint8_t flags, uint16_t* buffer,
                                               uint32_t bufferWords) {
  if (image == nullptr || buffer == nullptr) return VEK_EEPROM_BAD_IMAGE;
  if (flags == 0 && _VekQuarnWriteMacAddressToImage(handle, image, wordCount) != VEK_SUCCESS) {
    return VEK_EEPROM_PRESERVATION_FAILED;
  }
  const uint32_t n = wordCount < bufferWords ? wordCount : bufferWords;
  memcpy(buffer, image, 2ull * n);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Slot 151 over the admin queue                                            */
/* ------------------------------------------------------------------------ */

namespace {

// One chunk: the NVM update command, or after its failure the chunk's words
// one by one (words refused as read-only are skipped).
VekStatus WriteChunk(VekAdapterHandle handle, uint16_t* image, const uint16_t* current,
                     uint32_t first, uint32_t words, uint8_t* transfer) {
  QuarnHw* hw = Hw(handle);
  ToBytes(image + first, words, transfer);
  bool resetDone = false;
  for (;;) {
    VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
    if (status != VEK_SUCCESS) return status;
    QuarnStatus sent = quarn_aq_update_nvm(hw, 0, 2 * first, static_cast<uint16_t>(2 * words),
                                           transfer, false, 0, nullptr);
    if (sent == QUARN_ERR_AQ_CRITICAL && !resetDone) {
      resetDone = true;
      const VekStatus reset = _VekQuarnResetAdminQ(handle);
      const VekStatus released = _VekModuleReleaseFlashOwnership(handle);
      // Without a queue that came back the chunk cannot be sent again.
      status = _VekFirstFailure(reset, released);
      if (status != VEK_SUCCESS) return status;
      continue;
    }
    if (sent != QUARN_SUCCESS) {
      status = _VekModuleReleaseFlashOwnership(handle);
      if (status != VEK_SUCCESS) return status;
      for (uint32_t w = first; w < first + words; ++w) {
        if (current != nullptr && current[w] == image[w]) continue;
        status = _VekModuleWriteEeprom16(handle, w, image[w]);
        if (status == VEK_RO_WORD_WRITE_FAILED) continue;
        if (status != VEK_SUCCESS) return status;
      }
      return VEK_SUCCESS;
    }
    status =
        _VekQuarnWaitForNvmUpdateCompletion(handle, 0, 2 * first, static_cast<uint16_t>(2 * words));
    status = _VekFirstFailure(status, _VekModuleReleaseFlashOwnership(handle));
    // The firmware's completion says the command ended, not what the shadow
    // RAM holds: the chunk is read back.
    if (status != VEK_SUCCESS) return status;
    return _VekVerifyEepromWords(handle, first, words, image + first);
  }
}

}  // namespace

VekStatus _VekQuarnWriteSharedShadowRamImage(VekAdapterHandle handle, uint16_t* image,
                                             uint32_t wordCount, uint8_t flags,
                                             uint8_t keepPointers, uint16_t* current) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint8_t* transfer = static_cast<uint8_t*>(QUARN_ALLOCATE(QUARN_NVM_PAGE_BYTES));
  if (transfer == nullptr) return VEK_NOT_ENOUGH_SPACE;
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_NVM) == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                        "%s: Access to the Shadow RAM (aka EEPROM) was not initialized. Use the "
                        "proper init level.",
                        __func__);
    QUARN_FREE(transfer);
    return VEK_RESOURCE_UNAVAILABLE;
  }
  VekStatus status = VEK_SUCCESS;
  if (flags == 0) {
    status = _VekQuarnWriteMacAddressToImage(handle, image, wordCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s: Can not update image to write", __func__);
      QUARN_FREE(transfer);
      return status;
    }
  }
  if (keepPointers == 0) {
    status = _VekQuarnWritePointersToImage(handle, image, wordCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s: Can not update image to write", __func__);
      QUARN_FREE(transfer);
      return status;
    }
  }
  uint32_t size = 0;
  status = _VekModuleGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) {
    QUARN_FREE(transfer);
    return status;
  }
  const uint32_t n = wordCount < size ? wordCount : size;
  VekStatus chunkStatus = VEK_SUCCESS;
  for (uint32_t first = 0; first < n; first += kChunkWords) {
    const uint32_t words = n - first < kChunkWords ? n - first : kChunkWords;
    chunkStatus = WriteChunk(handle, image, current, first, words, transfer);
    if (chunkStatus != VEK_SUCCESS) break;
  }
  status = _VekModuleUpdateEepromChecksum(handle);
  QUARN_FREE(transfer);
  return chunkStatus != VEK_SUCCESS ? chunkStatus : status;
}

/* ------------------------------------------------------------------------ */
/* Slot 151 through the OS driver                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnBaseDriverWriteSharedEepromImage(VekAdapterHandle handle, uint16_t* image,
                                                    uint32_t wordCount, uint8_t flags,
                                                    uint8_t keepPointers, uint16_t* current) {
  (void)keepPointers;  // the driver road never rewrites the module pointers
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_NVM) == 0) return VEK_RESOURCE_UNAVAILABLE;
  if (image == nullptr) return VEK_EEPROM_BAD_IMAGE;
  uint32_t firmware = 0;
  VekStatus status = _VekQuarnGetFirmwareVersionFromDevice(handle, &firmware);
  if (status != VEK_SUCCESS) return status;
  // The version the module-pointer rule goes by is the flash's own copy.
  uint8_t version[4] = {};
  status = _VekModuleReadFlashModule(handle, 19, 968, version, sizeof(version));
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read flash module.\n");
    return status;
  }
  const uint32_t raw =
      static_cast<uint32_t>(version[0] | version[1] << 8 | version[2] << 16 | version[3] << 24);
  firmware = raw >> 16 | raw << 16;
  VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "FW version from flash: %X.", firmware);
  if (flags == 0) {
    status = _VekQuarnWriteMacAddressToImage(handle, image, wordCount);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s: Can not update image to write", __func__);
      return status;
    }
  }
  // The walk stops at the shadow RAM's end and at the image's end.
  uint32_t size = 0;
  status = _VekModuleGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  const uint32_t words = wordCount < size ? wordCount : size;
  const uint32_t bytes = 2 * words;

  uint8_t page[QUARN_NVM_PAGE_BYTES];
  uint32_t access = 0;
  bool pageMode = false;
  bool fellBack = false;  // the page before went word by word, no write since
  uint32_t pollStepUs = 1000;
  uint32_t offset = 0;
  while (offset < bytes) {
    if (offset % QUARN_NVM_PAGE_BYTES == 0 && offset >= QUARN_NVM_PAGE_BYTES) {
      if (offset >= kLastPage) {
        pageMode = false;
        pollStepUs = 1000;
      } else if (!fellBack && !pageMode) {
        pageMode = true;
        pollStepUs = 20000;
      }
    }
    uint32_t length = 2;
    if (pageMode) {
      length = bytes - offset < QUARN_NVM_PAGE_BYTES ? bytes - offset : QUARN_NVM_PAGE_BYTES;
      ToBytes(image + offset / 2, length / 2, page);
    } else {
      const uint32_t w = offset / 2;
      const bool changed = current == nullptr || current[w] != image[w];
      if (!changed || _VekQuarnIsFlashModulePointer(handle, firmware, w)) {
        offset += 2;
        continue;
      }
      ToBytes(image + w, 1, page);
    }
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Write offset: 0x%X, data size %d.", offset, length);
    status = DriverCall(
        [&] { return _VekBaseDriverWriteFlash(handle, access, 0, offset, page, length); });
    if (status == VEK_FLASH_REGION_PROTECTED) {
      if (pageMode) {
        VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                            "Read Only word detected on page at address %d, switch to writing "
                            "word by word.",
                            offset);
        pageMode = false;
        fellBack = true;
        pollStepUs = 1000;
      } else {
        offset += 2;
      }
      continue;
    }
    if (status != VEK_SUCCESS) {
      // Teardown of a failed write: the write's failure is the result.
      (void)_VekQuarnBaseDriverStopTransaction(handle, 0);
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Can not write Shadow RAM, offset: %d.", offset);
      return status;
    }
    access = 1;
    fellBack = false;
    status = _VekQuarnBaseDriverWaitForDriverReadiness(handle, 4000, pollStepUs);
    if (status != VEK_SUCCESS) return status;
    offset += length;
  }
  status = _VekModuleUpdateEepromChecksum(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Can not update Shadow RAM checksum in flash.");
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Slot 150                                                                 */
/* ------------------------------------------------------------------------ */

namespace {

// Every list and data buffer of one keep-config call, freed on every path.
class MergeLists {
 public:
  ~MergeLists() {
    if (device_ != nullptr && ownsDeviceData_) {
      for (uint16_t i = 0; i < count_; ++i) QUARN_FREE(device_[i].data);
    }
    if (device_ != nullptr && ownsDevice_) QUARN_FREE(device_);
    QUARN_FREE(fresh_);
  }
  QuarnProtectedBlock* fresh_ = nullptr;
  QuarnProtectedBlock* device_ = nullptr;
  uint16_t count_ = 0;
  bool ownsDevice_ = true;
  bool ownsDeviceData_ = true;
};

class WriteOwnership {
 public:
  explicit WriteOwnership(VekAdapterHandle handle)
      : handle_(handle), status_(_VekModuleAcquireFlashOwnership(handle, 1)) {}
  ~WriteOwnership() {
    // Teardown of an early return: the call's own failure is its result.
    (void)Release();
  }
  VekStatus Release() {
    VekStatus status = VEK_SUCCESS;
    if (status_ == VEK_SUCCESS && !released_) status = _VekModuleReleaseFlashOwnership(handle_);
    released_ = true;
    return status;
  }
  VekStatus status() const { return status_; }

 private:
  VekAdapterHandle handle_;
  VekStatus status_;
  bool released_ = false;
};

}  // namespace

VekStatus _VekQuarnWriteShadowRamImageKeepConfig(VekAdapterHandle handle, uint16_t* image,
                                                 uint32_t wordCount, uint8_t writeNow,
                                                 void* currentImage, uint32_t kindMask,
                                                 void* blockList, uint16_t listCount) {
  QuarnHw* hw = Hw(handle);
  uint16_t* current = static_cast<uint16_t*>(currentImage);
  QuarnProtectedBlock* list = static_cast<QuarnProtectedBlock*>(blockList);
  const uint32_t currentWords = current != nullptr ? wordCount : 0;
  WriteOwnership ownership(handle);
  if (ownership.status() != VEK_SUCCESS) return ownership.status();

  MergeLists lists;
  uint16_t count = 0;
  if (list == nullptr) {
    if (quarn_get_protected_blocks(hw, nullptr, &count, kindMask, image, wordCount) !=
        QUARN_SUCCESS) {
      return VEK_NOT_IMPLEMENTED;
    }
  } else {
    count = listCount;
  }
  if (count > 0) {
    lists.fresh_ =
        static_cast<QuarnProtectedBlock*>(QUARN_ALLOCATE(sizeof(QuarnProtectedBlock) * count));
    if (lists.fresh_ == nullptr) return VEK_NOT_ENOUGH_SPACE;
  }
  uint16_t deviceCount = count;
  if (list != nullptr) {
    memcpy(lists.fresh_, list, sizeof(QuarnProtectedBlock) * count);
    lists.device_ = list;
    lists.ownsDevice_ = false;
  } else if (count > 0) {
    uint16_t filled = count;
    if (quarn_get_protected_blocks(hw, lists.fresh_, &filled, kindMask, image, wordCount) !=
        QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Cannot read new EEPROM blocks!");
      return VEK_EEPROM_READ_FAILED;
    }
    if (quarn_get_protected_blocks(hw, nullptr, &deviceCount, kindMask, current, currentWords) !=
            QUARN_SUCCESS ||
        deviceCount == 0) {
      return VEK_NOT_IMPLEMENTED;
    }
    lists.device_ = static_cast<QuarnProtectedBlock*>(
        QUARN_ALLOCATE(sizeof(QuarnProtectedBlock) * deviceCount));
    if (lists.device_ == nullptr) return VEK_NOT_ENOUGH_SPACE;
    filled = deviceCount;
    if (quarn_get_protected_blocks(hw, lists.device_, &filled, kindMask, current, currentWords) !=
        QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Cannot read current EEPROM blocks!");
      return VEK_EEPROM_READ_FAILED;
    }
  }
  if (deviceCount != count) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Cannot merge config data with new EEPROM image!");
    return VEK_EEPROM_MERGE_FAILED;
  }
  for (uint16_t i = 0; i < count; ++i) {
    if (lists.fresh_[i].length != lists.device_[i].length) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Block size mismatch at block %d!", i);
      return VEK_EEPROM_MERGE_FAILED;
    }
  }
  if (count > 0) {
    // The data buffers of a caller's rows stay with the caller's list.
    lists.ownsDeviceData_ = list == nullptr;
    lists.count_ = list == nullptr ? count : 0;
    for (uint16_t i = 0; i < count; ++i) {
      if (list == nullptr) lists.device_[i].data = nullptr;
    }
    for (uint16_t i = 0; i < count; ++i) {
      QuarnProtectedBlock& block = lists.device_[i];
      if (list != nullptr && block.data != nullptr) continue;
      block.data = static_cast<uint16_t*>(QUARN_ALLOCATE(2ull * block.length + 2));
      if (block.data == nullptr) return VEK_NOT_ENOUGH_SPACE;
    }
    if (quarn_read_protected_blocks(hw, lists.device_, count, current, currentWords) !=
        QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Cannot read current EEPROM blocks content!");
      return VEK_EEPROM_READ_FAILED;
    }
    for (uint16_t i = 0; i < count; ++i) lists.fresh_[i].data = lists.device_[i].data;
    if (quarn_write_protected_blocks(hw, lists.fresh_, count, image, wordCount) != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Cannot write current EEPROM blocks content!");
      return VEK_EEPROM_READ_FAILED;
    }
  }
  VekStatus status = ownership.Release();
  if (status != VEK_SUCCESS) return status;

  uint32_t type = 0;
  status = _VekQuarnGetRequiredUpdateType(handle, &type, reinterpret_cast<uint8_t*>(image),
                                          2 * wordCount);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't retrieve required update type.");
    return status;
  }
  if (type == 3) {
    status = _VekQuarnKeepConfigInTransitionToFlat(handle, image, wordCount, current, kindMask);
    if (status != VEK_SUCCESS) return status;
  }
  if (writeNow == 1 && type != 3 && type != 4) {
    status = _VekModuleWriteSharedEepromImage(handle, image, wordCount, 0, 1, current);
  }
  return status;
}
