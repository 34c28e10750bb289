// Old parallel flash parts that sit in the flash window: the bit-6 toggle
// poll, per-byte programming of the two-command and the polling parts, page
// programming, the two chip-erase sequences, and the erase of the image.
// Everything goes through the adapter's flash operations (VekReadFlash8,
// VekWriteFlash8 and the write enable), so the module decides how the
// window is reached.

#include "vek/src/adapter/nvm/flash_engine.h"

namespace {

const uint32_t kUnlock1 = 0x5555;
const uint32_t kUnlock2 = 0x2AAA;
const uint32_t kToggleTries = 1000;
const uint32_t kToggleWaitUs = 10;
const uint32_t kProgressStep = 1024;
// The six-write erase polls up to 100,000 times; each poll of a part that
// keeps toggling takes 1,000 reads, so the wait is also bounded in time.
const uint32_t kSixWriteErasePolls = 100000;
const uint64_t kSixWriteEraseBudgetUs = 20000000;

// The two-command parts, and those programmed by polling or by page.
const uint16_t kTwoCommandIds[] = {0x012A, 0x2002, 0x31B4, 0x31B8, 0x31B9, 0x31BD, 0x89B4, 0x89BD};
const uint16_t kPollingIds[] = {0x1F03, 0x1F05, 0x1F07, 0x1F13, 0x1F17, 0x1F3D,
                                0x2027, 0xBFB4, 0xBFD4, 0xBFD5, 0xBFD6, 0xBFD7};
const uint16_t kPageIds[] = {0x1F35, 0x1FBA, 0x1FDC, 0xBF3D};

template <size_t N>
bool Listed(const uint16_t (&ids)[N], uint16_t id) {
  for (uint16_t listed : ids) {
    if (listed == id) return true;
  }
  return false;
}

// The unlock cycles and a command; the first write that fails ends it.
VekStatus Unlock(AdapterStructure* adapter, uint8_t command) {
  VekStatus status = VekWriteFlash8(adapter, kUnlock1, 0xAA);
  if (status == VEK_SUCCESS) status = VekWriteFlash8(adapter, kUnlock2, 0x55);
  if (status == VEK_SUCCESS) status = VekWriteFlash8(adapter, kUnlock1, command);
  return status;
}

// Back to read mode after programming: any read does it.
VekStatus ReadMode(AdapterStructure* adapter) {
  uint8_t ignored = 0;
  return VekReadFlash8(adapter, 0, &ignored);
}

bool ReadsBack(AdapterStructure* adapter, uint32_t offset, uint8_t expected) {
  uint8_t value = 0;
  return VekReadFlash8(adapter, offset, &value) == VEK_SUCCESS && value == expected;
}

// Every byte below the flash size reads 0xFF; *first gets the first that
// does not (and its value).
bool AllErased(AdapterStructure* adapter, uint32_t* first, uint8_t* value) {
  uint32_t size = 0;
  // A flash whose size is unknown is not known to be erased.
  if (_VekFlashWindowSize(adapter, &size) != VEK_SUCCESS) {
    *first = 0;
    *value = 0;
    return false;
  }
  for (uint32_t i = 0; i < size; ++i) {
    uint8_t b = 0;
    if (VekReadFlash8(adapter, i, &b) != VEK_SUCCESS || b != 0xFF) {
      *first = i;
      *value = b;
      return false;
    }
  }
  return true;
}

}  // namespace

bool _VekIsTwoCommandFlash(uint16_t id) { return Listed(kTwoCommandIds, id); }
bool _VekIsPollingFlash(uint16_t id) { return Listed(kPollingIds, id); }
bool _VekIsPageFlash(uint16_t id) { return Listed(kPageIds, id); }

VekStatus _VekFlashWaitBit6Toggle(AdapterStructure* adapter) {
  for (uint32_t i = 0; i < kToggleTries; ++i) {
    uint8_t first = 0;
    uint8_t second = 0;
    VekStatus status = VekReadFlash8(adapter, 0, &first);
    if (status == VEK_SUCCESS) status = VekReadFlash8(adapter, 0, &second);
    // A read that fails says nothing about the part.
    if (status != VEK_SUCCESS) return status;
    if (((first ^ second) & 0x40) == 0) return VEK_SUCCESS;
    VekDelayMicroseconds(kToggleWaitUs);
  }
  return VEK_FLASH_WRITE_FAILED;
}

VekStatus _VekNonPollingFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                        VekProgressCallback progress) {
  if (buffer == nullptr && length != 0) return VEK_INVALID_PARAMETER;
  for (uint32_t i = 0; i < length; ++i) {
    if (progress != nullptr && i % kProgressStep == 0) progress(_VekPercent(i, length));
    bool written = false;
    for (int attempt = 0; attempt < 25 && !written; ++attempt) {
      VekStatus status = VekWriteFlash8(adapter, 0, 0x40);
      if (status == VEK_SUCCESS) status = VekWriteFlash8(adapter, i, buffer[i]);
      VekDelayMicroseconds(20);
      if (status == VEK_SUCCESS) status = VekWriteFlash8(adapter, 0, 0xC0);  // program verify
      if (status != VEK_SUCCESS) return status;
      VekDelayMicroseconds(10);
      written = ReadsBack(adapter, i, buffer[i]);
    }
    if (!written) return VEK_FLASH_WRITE_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekPollingFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                     VekProgressCallback progress) {
  if (buffer == nullptr && length != 0) return VEK_INVALID_PARAMETER;
  for (uint32_t i = 0; i < length; ++i) {
    if (progress != nullptr && i % kProgressStep == 0) progress(_VekPercent(i, length));
    // An erased byte needs no programming, but it is read: an erase that
    // did not take leaves it as it was.
    if (buffer[i] == 0xFF) {
      if (ReadsBack(adapter, i, 0xFF)) continue;
      (void)ReadMode(adapter);  // back to read mode as far as it goes; the write failed
      return VEK_FLASH_WRITE_FAILED;
    }
    VekStatus status = Unlock(adapter, 0xA0);
    if (status == VEK_SUCCESS) status = VekWriteFlash8(adapter, i, buffer[i]);
    if (status != VEK_SUCCESS) {
      (void)ReadMode(adapter);  // back to read mode as far as it goes; the write's failure stands
      return status;
    }
    VekDelayMicroseconds(50);
    // A part whose bit 6 keeps toggling is judged by the read-back alone.
    for (int poll = 0; poll < 200 && _VekFlashWaitBit6Toggle(adapter) != VEK_SUCCESS; ++poll) {
      VekDelayMicroseconds(50);
    }
    bool written = false;
    for (int read = 0; read < 25 && !written; ++read) {
      written = ReadsBack(adapter, i, buffer[i]);
      if (!written) VekDelayMicroseconds(50);
    }
    if (!written) {
      (void)ReadMode(adapter);  // back to read mode as far as it goes; the write failed
      return VEK_FLASH_WRITE_FAILED;
    }
  }
  if (progress != nullptr) progress(100);
  return ReadMode(adapter);
}

VekStatus _VekPageFlashWriteImage(AdapterStructure* adapter, uint8_t* buffer, uint32_t length,
                                  VekProgressCallback progress) {
  if (buffer == nullptr && length != 0) return VEK_INVALID_PARAMETER;
  uint16_t id = adapter->Flash.FlashId;
  uint32_t page = id == 0x1FBA ? 256 : id == 0x1FDC ? 64 : 128;
  for (uint32_t p = 0; p < length; p += page) {
    if (progress != nullptr && p % kProgressStep == 0) progress(_VekPercent(p, length));
    uint32_t count = length - p < page ? length - p : page;
    VekStatus status = Unlock(adapter, 0xA0);
    if (status != VEK_SUCCESS) return status;
    VekDelayMicroseconds(10);
    for (uint32_t i = 0; i < count && status == VEK_SUCCESS; ++i) {
      status = VekWriteFlash8(adapter, p + i, buffer[p + i]);
    }
    if (status != VEK_SUCCESS) return status;
    VekDelayMicroseconds(50);
    for (int poll = 0; poll < 100 && _VekFlashWaitBit6Toggle(adapter) != VEK_SUCCESS; ++poll) {
    }
    bool verified = false;
    for (int pass = 0; pass < 10 && !verified; ++pass) {
      verified = true;
      for (uint32_t i = 0; i < count && verified; ++i) {
        verified = ReadsBack(adapter, p + i, buffer[p + i]);
      }
    }
    if (!verified) return VEK_FLASH_WRITE_FAILED;
  }
  return VEK_SUCCESS;
}

uint8_t _VekCheckFlashFilled(AdapterStructure* adapter) {
  if (!VEK_HANDLE_VALID(adapter)) return 1;
  uint32_t first = 0;
  uint8_t value = 0;
  return AllErased(adapter, &first, &value) ? 0 : 1;
}

VekStatus _VekSixByteCommandErase(AdapterStructure* adapter) {
  VekStatus status = _VekFlashLatchWriteEnable(adapter);
  if (status != VEK_SUCCESS) return status;
  status = Unlock(adapter, 0x80);
  if (status == VEK_SUCCESS) status = Unlock(adapter, 0x10);
  if (status != VEK_SUCCESS) {
    (void)_VekFlashLatchWriteDisable(adapter);  // protect again as far as it goes; the erase failed
    return status;
  }
  VekFlashDeadline deadline(kSixWriteEraseBudgetUs);
  for (uint32_t i = 0; i < kSixWriteErasePolls && !deadline.Passed(); ++i) {
    VekDelayMicroseconds(50);
    if (_VekFlashWaitBit6Toggle(adapter) == VEK_SUCCESS) return _VekFlashLatchWriteDisable(adapter);
  }
  status = _VekFlashLatchWriteDisable(adapter);
  if (status != VEK_SUCCESS) return status;
  VekMaskedDebugPrint(VEK_FLASH_TRACE, "Flash polling didnt work. Checking flash manually\n");
  uint32_t first = 0;
  uint8_t value = 0;
  if (!AllErased(adapter, &first, &value)) {
    VekMaskedDebugPrint(VEK_FLASH_TRACE, "Byte %d did not erase. Contains: %02x\n",
                        static_cast<int>(first), value);
    return VEK_FLASH_WRITE_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekTwoByteCommandErase(AdapterStructure* adapter) {
  uint32_t size = 0;
  VekStatus status = _VekFlashWindowSize(adapter, &size);
  if (status == VEK_SUCCESS) status = _VekFlashLatchWriteEnable(adapter);
  if (status != VEK_SUCCESS) return status;
  for (int attempt = 0; attempt < 10 && status == VEK_SUCCESS; ++attempt) {
    status = VekWriteFlash8(adapter, 0, 0x20);                             // erase set-up
    if (status == VEK_SUCCESS) status = VekWriteFlash8(adapter, 0, 0x20);  // and confirm
    if (status != VEK_SUCCESS) break;
    VekDelayMilliseconds(20);
    bool erased = true;
    for (uint32_t j = 0; j < size && erased; ++j) {
      status = VekWriteFlash8(adapter, j, 0xA0);  // erase verify
      if (status != VEK_SUCCESS) break;
      VekDelayMicroseconds(10);
      erased = ReadsBack(adapter, j, 0xFF);
    }
    if (status == VEK_SUCCESS && erased) return _VekFlashLatchWriteDisable(adapter);
  }
  // Protected again as far as it goes; the erase's own failure is the answer.
  (void)_VekFlashLatchWriteDisable(adapter);
  return status != VEK_SUCCESS ? status : VEK_IO_FAILURE;
}

VekStatus VekGenericEraseFlashImage(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  uint32_t size = 0;
  VekStatus status = _VekFlashWindowSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (_VekCheckFlashFilled(handle) == 0) return VEK_SUCCESS;
  if (_VekIsTwoCommandFlash(handle->Flash.FlashId)) return _VekTwoByteCommandErase(handle);
  return _VekSixByteCommandErase(handle);
}
