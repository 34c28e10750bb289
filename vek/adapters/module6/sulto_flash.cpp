// The switch's SPI flash, driven through the SPI controller in the switch's
// global registers (the second window): the flash lock shared with the
// switch, identification by JEDEC id, single and bulk reads, page
// programming with a write enable before every page, page-by-page
// programming with 0xFF-padded pages for the page-oriented parts of
// manufacturer 0x1F, and erases.
//
// A command is the header register (the command bytes) and the control
// register: send the header, run a data phase, release chip select, and
// the lengths of both. Data bytes go most significant first.

#include <string.h>

#include "vek/adapters/module6/module6.h"

namespace {

// Commands.
const uint32_t kWriteEnable = 0x06;
const uint32_t kWriteDisable = 0x04;
const uint32_t kWriteStatusEnable = 0x50;
const uint32_t kJedecId = 0x9F;
const uint32_t kAtmelStatus = 0xD7;
const uint32_t kStatus = 0x05;
const uint32_t kAtmelBinaryPageSize = 0x3D2A80A6;
const uint32_t kUnprotectStatus = 0x01020000;
const uint32_t kProtectStatus = 0x01BE0000;

const uint8_t kAtmelManufacturer = 0x1F;
const uint32_t kSectorSize = 0x1000;
const uint32_t kBusyPolls = 100001;
const uint32_t kBusyPollDelayMs = 10;
const uint32_t kControlPolls = 100;
const uint32_t kLockTries = 10;
const uint32_t kStandardPageSize = 256;

uint32_t Read(VekAdapterHandle handle, uint32_t reg) {
  uint32_t value = 0;
  // carry-on: a register the window does not reach reads 0
  (void)_VekModuleReadMacRegister32(handle, reg, &value);
  return value;
}

void Write(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  // best-effort: the controller's busy poll after a write shows an endpoint
  // that did not take it
  (void)_VekModuleWriteMacRegister32(handle, reg, value);
}

// The control value for a command: bits kept from the register as it reads
// now, and the command's bits.
uint32_t ControlFor(VekAdapterHandle handle, uint32_t keep, uint32_t bits) {
  return (Read(handle, SULTO_SPI_CONTROL) & keep) | bits;
}

// Header, then the command.
VekStatus Command(VekAdapterHandle handle, uint32_t header, uint32_t keep, uint32_t bits) {
  Write(handle, SULTO_SPI_HEADER, header);
  return _VekSultoSetSpiControlRegister(handle, ControlFor(handle, keep, bits));
}

bool IsAtmel(VekAdapterHandle handle) { return (handle->Flash.FlashId >> 8) == kAtmelManufacturer; }

uint32_t PageSize(VekAdapterHandle handle) { return handle->Flash.SectorSize; }

uint64_t Elapsed(uint64_t start) {
  uint64_t perMs = VekGetTimeStampsPerMillisecond();
  return perMs != 0 ? (VekGetTimeStamp() - start) / perMs : 0;
}

uint8_t Percent(uint64_t done, uint64_t total) {
  if (total == 0) return 100;
  uint64_t percent = done * 100 / total;
  return static_cast<uint8_t>(percent > 100 ? 100 : percent);
}

// The data bytes of a word, most significant first.
uint32_t Pack(const uint8_t* bytes, uint32_t n) {
  uint32_t word = 0;
  for (uint32_t i = 0; i < n; ++i) word = word << 8 | bytes[i];
  return word;
}

uint32_t SwapBytes(uint32_t value, uint32_t width) {
  switch (width) {
    case 0:
      return value & 0xFF;
    case 1:
      return ((value & 0xFF) << 8) | ((value >> 8) & 0xFF);
    default:
      return __builtin_bswap32(value);
  }
}

uint32_t WidthBytes(uint32_t width) { return 1u << width; }

uint32_t SingleSize(uint32_t width) {
  switch (width) {
    case 0:
      return SULTO_SPI_CONTROL_DATA_ONE_BYTE;
    case 1:
      return SULTO_SPI_CONTROL_DATA_TWO_BYTES;
    default:
      return 0;
  }
}

// Ownership for one operation, unless the caller already holds that kind.
struct OwnershipFrame {
  VekAdapterHandle handle;
  bool taken = false;
  VekStatus Take(bool write) {
    uint8_t held = write ? handle->Flash.WriteOwnershipHeld : handle->Flash.ReadOwnershipHeld;
    if (held != 0) return VEK_SUCCESS;
    VekStatus status = _VekModuleAcquireFlashOwnership(handle, write ? 1 : 0);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Error: Failed to obtain flash ownership.\n",
                          "_VekSultoFlash");
      return status;
    }
    taken = true;
    return VEK_SUCCESS;
  }
  VekStatus Release() {
    VekStatus status = taken ? _VekModuleReleaseFlashOwnership(handle) : VEK_SUCCESS;
    taken = false;
    return status;
  }
};

// The end of a flash operation whose status so far is result: the part
// write-protected again (after a write), the controller switched off and
// the ownership given back (the frame's, or the one taken without it).
// Every step runs; the first failure is the result.
VekStatus Finish(VekAdapterHandle handle, VekStatus result, bool written, OwnershipFrame* frame) {
  VekStatus step = written ? _VekSultoFlashWriteDisable(handle) : VEK_SUCCESS;
  if (result == VEK_SUCCESS) result = step;
  step = _VekSultoDisableSpiController(handle);
  if (result == VEK_SUCCESS) result = step;
  step = frame != nullptr ? frame->Release() : _VekModuleReleaseFlashOwnership(handle);
  if (result == VEK_SUCCESS) result = step;
  return result;
}

// Nothing can be programmed or erased by page or block before a part was
// identified.
bool PagesKnown(VekAdapterHandle handle) { return PageSize(handle) != 0; }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Controller primitives                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoEnableSpiController(VekAdapterHandle handle) {
  Write(
      handle, SULTO_SPI_CONTROL,
      (Read(handle, SULTO_SPI_CONTROL) & SULTO_SPI_CONTROL_CLOCK_MASK) | SULTO_SPI_CONTROL_ENABLE);
  return VEK_SUCCESS;
}

VekStatus _VekSultoDisableSpiController(VekAdapterHandle handle) {
  Write(handle, SULTO_SPI_CONTROL, Read(handle, SULTO_SPI_CONTROL) & ~SULTO_SPI_CONTROL_ENABLE);
  return VEK_SUCCESS;
}

VekStatus _VekSultoSetSpiControlRegister(VekAdapterHandle handle, uint32_t control) {
  Write(handle, SULTO_SPI_CONTROL, control);
  VekDelayMicroseconds(2);
  uint32_t value = 0;
  bool busy = true;
  for (uint32_t i = 0; i < kControlPolls; ++i) {
    value = Read(handle, SULTO_SPI_CONTROL);
    if ((value & SULTO_SPI_CONTROL_BUSY) == 0) {
      busy = false;
      break;
    }
    VekDelayMicroseconds(10);
  }
  Write(handle, SULTO_SPI_CONTROL, value & ~SULTO_SPI_CONTROL_COMMAND_BITS);
  if (busy) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Busy bit still set!\n", __func__);
    return VEK_TIMEOUT_ERROR;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoFlashWriteEnable(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  return Command(handle, kWriteEnable, SULTO_SPI_CONTROL_KEEP_ALL,
                 SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_RELEASE_SELECT |
                     SULTO_SPI_CONTROL_HEADER_ONE_BYTE);
}

VekStatus _VekSultoFlashWriteDisable(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  return Command(handle, kWriteDisable, SULTO_SPI_CONTROL_KEEP_ALL,
                 SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_RELEASE_SELECT |
                     SULTO_SPI_CONTROL_HEADER_ONE_BYTE);
}

bool _VekSultoIsFlashBusy(VekAdapterHandle handle) {
  const bool atmel = IsAtmel(handle);
  Write(handle, SULTO_SPI_HEADER, atmel ? kAtmelStatus : kStatus);
  uint32_t c = Read(handle, SULTO_SPI_CONTROL) & SULTO_SPI_CONTROL_KEEP_ALL;
  uint8_t status = 0;
  for (uint32_t poll = 0; poll < kBusyPolls; ++poll) {
    uint32_t control = poll == 0
                           ? c | SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_DATA_PHASE |
                                 SULTO_SPI_CONTROL_HEADER_ONE_BYTE | SULTO_SPI_CONTROL_DATA_ONE_BYTE
                           : c | SULTO_SPI_CONTROL_DATA_PHASE | SULTO_SPI_CONTROL_DATA_ONE_BYTE;
    // A status the controller did not fetch says nothing of the part: it
    // counts as busy, and waiting on does not help.
    if (_VekSultoSetSpiControlRegister(handle, control) != VEK_SUCCESS) break;
    status = static_cast<uint8_t>(Read(handle, SULTO_SPI_RECEIVE));
    bool ready = atmel ? (status & 0x80) != 0 : (status & 0x01) == 0;
    if (ready) {
      // best-effort: the next command's busy poll shows a controller that
      // did not take the release
      (void)_VekSultoSetSpiControlRegister(handle, c | SULTO_SPI_CONTROL_RELEASE_SELECT);
      return false;
    }
    VekDelayMilliseconds(kBusyPollDelayMs);
  }
  // best-effort: the part counts as busy whatever the release answered
  (void)_VekSultoSetSpiControlRegister(handle, c | SULTO_SPI_CONTROL_RELEASE_SELECT);
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                      "%s: Flash 0x%04x is still busy! (StatusReg=0x%02x, Timeout=%d)\n", __func__,
                      handle->Flash.FlashId, status, static_cast<int>(kBusyPolls));
  return true;
}

/* ------------------------------------------------------------------------ */
/* Ownership                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoAcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting) {
  (void)forWriting;
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  // The lock is shared with the switch and the other endpoints.
  for (uint32_t attempt = 0; attempt < kLockTries; ++attempt) {
    if ((Read(handle, SULTO_FLASH_LOCK) & 1u) == 0) {
      Write(handle, SULTO_FLASH_LOCK, 1);
      // The lock is held only once it reads back taken; a lock word that
      // reads all ones is no answer (the endpoint gone), and waiting does
      // not bring one.
      uint32_t lock = Read(handle, SULTO_FLASH_LOCK);
      if (lock == 0xFFFFFFFFu) return VEK_TIMEOUT_ERROR;
      if ((lock & 1u) == 0) {
        VekDelayMilliseconds(800);
        continue;
      }
      uint64_t low = Read(handle, SULTO_FLASH_SAVE_LOW);
      uint64_t high = Read(handle, SULTO_FLASH_SAVE_HIGH);
      block->saved_flash_registers = high << 32 | low;
      Write(handle, SULTO_FLASH_SAVE_LOW, 0xFFFFFFFFu);
      Write(handle, SULTO_FLASH_SAVE_HIGH, 0xFFFFFFFFu);
      VekDelayMilliseconds(100);
      return VEK_SUCCESS;
    }
    VekDelayMilliseconds(800);
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekSultoReleaseFlashOwnership(VekAdapterHandle handle) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  Write(handle, SULTO_FLASH_SAVE_LOW, static_cast<uint32_t>(block->saved_flash_registers));
  Write(handle, SULTO_FLASH_SAVE_HIGH, static_cast<uint32_t>(block->saved_flash_registers >> 32));
  Write(handle, SULTO_FLASH_LOCK, Read(handle, SULTO_FLASH_LOCK) & ~1u);
  // An endpoint that has left the bus took none of it. The hold ends all
  // the same: the library's flags are cleared too, since flags left set
  // would refuse every later flash access.
  if (!_VekSultoEndpointAnswers(handle)) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: the endpoint does not answer\n", __func__);
    handle->Flash.ReadOwnershipHeld = 0;
    handle->Flash.WriteOwnershipHeld = 0;
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Identification                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoGetFlashInformation(AdapterStructure* adapter) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  FlashInfo& flash = adapter->Flash;
  // A part the chip table did not know keeps the generic id but stays
  // unpopulated: it is asked again, and fails again, on the next query.
  if (flash.FlashId != 0 && flash.FlashId != 0xFFFF && flash.Populated != 0) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Flash ID 0x%04X\n", flash.FlashId);
    return VEK_SUCCESS;
  }
  SultoAdapterInterface* block = _VekSultoInterface(adapter);
  if (block == nullptr || block->bar4_enabled == 0) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: PEP does not have access to BAR4!\n", __func__);
    return VEK_RESOURCE_UNAVAILABLE;
  }
  VekStatus status = _VekModuleAcquireFlashOwnership(adapter, 0);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Error: Failed to obtain flash ownership.\n",
                        __func__);
    (void)_VekModuleReleaseFlashOwnership(adapter);  // teardown of a failed acquire goes on
    return status;
  }

  VekStatus command = _VekSultoEnableSpiController(adapter);
  if (command == VEK_SUCCESS) {
    command = Command(adapter, kJedecId, SULTO_SPI_CONTROL_ENABLE,
                      SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_DATA_PHASE |
                          SULTO_SPI_CONTROL_RELEASE_SELECT | SULTO_SPI_CONTROL_HEADER_ONE_BYTE);
  }
  uint32_t reply = command == VEK_SUCCESS ? Read(adapter, SULTO_SPI_RECEIVE) : 0;
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Detected Jedec ID is 0x%08x\n", reply);

  do {
    // No answer, or one no part gives: there is no flash to work on.
    if (reply == 0 || reply == 0xFFFFFFFFu) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: FAILED to read Flash Jedec ID.\n", __func__);
      status = command != VEK_SUCCESS ? command : VEK_FLASH_DOES_NOT_EXIST;
      break;
    }
    flash.FlashId = static_cast<uint16_t>(reply >> 16);
    flash.ChipTableId = flash.FlashId;
    const bool atmel = (flash.FlashId >> 8) == kAtmelManufacturer;
    uint32_t chipSize = atmel ? 0x20000u << (((flash.FlashId & 0x1Fu) - 2) & 0x1Fu)
                              : 1u << (((reply >> 8) & 0xFFu) & 0x1Fu);
    flash.ChipSize = chipSize;
    flash.TableChipSize = chipSize;
    flash.FlashSize = SULTO_FLASH_SIZE;

    const FlashChipEntry* row = nullptr;
    if (!_VekGetFlashChipInformationById(&flash.FlashId, &row)) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: FAILED to get flash chip information.\n",
                          __func__);
      status = VEK_FLASH_DOES_NOT_EXIST;
      break;
    }
    status = _VekSerialPopulateFlashInformation(adapter, row, chipSize);
    if (status != VEK_SUCCESS) break;

    uint8_t manufacturer = static_cast<uint8_t>(flash.FlashId >> 8);
    if (manufacturer == kAtmelManufacturer) {
      status = Command(adapter, kAtmelStatus, SULTO_SPI_CONTROL_KEEP_ALL,
                       SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_DATA_PHASE |
                           SULTO_SPI_CONTROL_RELEASE_SELECT | SULTO_SPI_CONTROL_HEADER_ONE_BYTE |
                           SULTO_SPI_CONTROL_DATA_ONE_BYTE);
      if (status != VEK_SUCCESS) break;
      uint32_t atmelStatus = Read(adapter, SULTO_SPI_RECEIVE);
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Flash Status Register=0x%08x\n", atmelStatus);
      if ((atmelStatus & 0x1u) != 0) {
        flash.SectorSize = 512;
      } else {
        flash.SectorSize = 528;
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Detected unsupported page size\n", __func__);
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                            "%s: *** Changing page size. Sending command 0x%08x\n", __func__,
                            kAtmelBinaryPageSize);
        status = Command(adapter, kAtmelBinaryPageSize, SULTO_SPI_CONTROL_KEEP_ALL,
                         SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_RELEASE_SELECT);
        if (status != VEK_SUCCESS) break;
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "POWER CYCLE IS REQUIRED FOR FURTHER OPERATION.\n");
      }
      if ((atmelStatus & 0x2u) != 0) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Sector protection is enabled on this FLASH!\n");
      }
    } else if (manufacturer == 0x20 || manufacturer == 0xEF) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Setting SmallSectorSize to 256.\n", __func__);
      flash.SectorSize = kStandardPageSize;
    } else if (flash.SectorSize > kStandardPageSize) {
      // An SPI NOR part programs at most one 256-byte page per command; a
      // larger chunk would wrap inside the part's page.
      flash.SectorSize = kStandardPageSize;
    }
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH | VEK_DEBUG_DEVICE_SETUP,
                        "Flash ID: %04X, Size: 0x%08X (%d KB), Page size: %d.\n", flash.FlashId,
                        chipSize, static_cast<int>(chipSize / 1024),
                        static_cast<int>(flash.SectorSize));
  } while (false);

  return Finish(adapter, status, false, nullptr);
}

VekStatus _VekSultoWriteStatusRegister(VekAdapterHandle handle, uint8_t unprotect) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_DEVICE_SETUP,
                      "Entering %s - writing status register \n", __func__);
  if (!VEK_HANDLE_VALID(handle)) return VEK_SUCCESS;
  uint32_t c = Read(handle, SULTO_SPI_CONTROL) & SULTO_SPI_CONTROL_KEEP_ALL;
  Write(handle, SULTO_SPI_HEADER,
        handle->Flash.Kind == VEK_FLASH_KIND_SST ? kWriteStatusEnable : kWriteEnable);
  VekStatus status = _VekSultoSetSpiControlRegister(handle, c | SULTO_SPI_CONTROL_SEND_HEADER |
                                                                SULTO_SPI_CONTROL_RELEASE_SELECT |
                                                                SULTO_SPI_CONTROL_HEADER_ONE_BYTE);
  if (status == VEK_SUCCESS) {
    VekDelayMicroseconds(5);
    Write(handle, SULTO_SPI_HEADER, unprotect != 0 ? kUnprotectStatus : kProtectStatus);
    status = _VekSultoSetSpiControlRegister(handle, c | SULTO_SPI_CONTROL_SEND_HEADER |
                                                        SULTO_SPI_CONTROL_RELEASE_SELECT |
                                                        SULTO_SPI_CONTROL_HEADER_TWO_BYTES);
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "Error: Setting Flash Status Register failed! Error code: 0x%08x\n",
                        status);
  }
  return status;
}

VekStatus _VekSultoGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info) {
  if (info == nullptr) return VEK_INVALID_PARAMETER;
  *info = handle->Flash;
  return _VekLookupFlashChipIdAndStatus(handle->Flash.FlashId, nullptr);
}

VekStatus _VekSultoGetFlashSize(VekAdapterHandle handle, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  *size = handle->Flash.FlashSize;
  return _VekLookupFlashChipIdAndStatus(handle->Flash.FlashId, nullptr);
}

VekStatus _VekSultoGetFlashChipId(VekAdapterHandle handle, uint16_t* id) {
  if (id == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekSultoGetFlashInformation(handle);
  if (status != VEK_SUCCESS) return status;
  *id = handle->Flash.FlashId;
  return _VekLookupFlashChipIdAndStatus(*id, nullptr);
}

/* ------------------------------------------------------------------------ */
/* Single accesses                                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoReadFlash(VekAdapterHandle handle, uint32_t address, uint32_t* value,
                             uint32_t width) {
  if (width > 2 || value == nullptr) return VEK_INVALID_PARAMETER;
  // A part never identified has no read opcode yet: the command would carry
  // none, and what came back would be no flash content.
  if (handle->Flash.Populated == 0) return VEK_FLASH_DOES_NOT_EXIST;
  // The address travels in 24 bits beside the opcode: it must lie in the
  // flash the module uses.
  if (static_cast<uint64_t>(address) + WidthBytes(width) > SULTO_FLASH_SIZE) {
    return VEK_FLASH_BAD_INDEX;
  }
  OwnershipFrame ownership{handle};
  VekStatus status = ownership.Take(false);
  if (status != VEK_SUCCESS) return status;

  status = _VekSultoEnableSpiController(handle);
  uint32_t sent = address;
  if (PageSize(handle) == 528) sent = address / 528 * 1024 + address % 528;
  if (status == VEK_SUCCESS) {
    status =
        Command(handle, static_cast<uint32_t>(handle->Flash.ReadOpcode) << 24 | (sent & 0xFFFFFF),
                SULTO_SPI_CONTROL_ENABLE,
                SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_DATA_PHASE |
                    SULTO_SPI_CONTROL_RELEASE_SELECT | SingleSize(width));
  }
  uint32_t reply = Read(handle, SULTO_SPI_RECEIVE);
  VekStatus released = _VekSultoSetSpiControlRegister(
      handle, ControlFor(handle, SULTO_SPI_CONTROL_KEEP_ALL, SULTO_SPI_CONTROL_RELEASE_SELECT));
  released = Finish(handle, released, false, &ownership);
  // The receive register after a command that did not run holds nothing read.
  if (status == VEK_SUCCESS) status = released;
  if (status != VEK_SUCCESS) return status;
  *value = SwapBytes(reply, width);
  return VEK_SUCCESS;
}

VekStatus _VekSultoWriteFlash(VekAdapterHandle handle, uint32_t address, uint32_t value,
                              uint32_t width) {
  if (width > 2) return VEK_INVALID_PARAMETER;
  // Nor a program opcode: the write would program nothing and say it did.
  if (handle->Flash.Populated == 0) return VEK_FLASH_DOES_NOT_EXIST;
  if (static_cast<uint64_t>(address) + WidthBytes(width) > SULTO_FLASH_SIZE) {
    return VEK_FLASH_BAD_INDEX;
  }
  OwnershipFrame ownership{handle};
  VekStatus status = ownership.Take(true);
  if (status != VEK_SUCCESS) return status;

  status = _VekSultoEnableSpiController(handle);
  if (status == VEK_SUCCESS) status = _VekSultoFlashWriteEnable(handle);
  if (status == VEK_SUCCESS) {
    Write(handle, SULTO_SPI_TRANSMIT, SwapBytes(value, width));
    status = Command(handle, static_cast<uint32_t>(handle->Flash.ProgramOpcode) << 24 | address,
                     SULTO_SPI_CONTROL_KEEP_ALL,
                     SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_DATA_PHASE |
                         SULTO_SPI_CONTROL_RELEASE_SELECT | SingleSize(width));
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash programming FAILED!\n", __func__);
  } else if (_VekSultoIsFlashBusy(handle)) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash programming FAILED!\n", __func__);
    status = VEK_TIMEOUT_ERROR;
  } else {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash Write DONE.\n", __func__);
  }
  status = Finish(handle, status, true, &ownership);
  return status;
}

VekStatus _VekSultoReadFlash8(VekAdapterHandle handle, uint32_t address, uint8_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t word = 0;
  VekStatus status = _VekSultoReadFlash(handle, address, &word, 0);
  if (status == VEK_SUCCESS) *value = static_cast<uint8_t>(word);
  return status;
}

VekStatus _VekSultoReadFlash16(VekAdapterHandle handle, uint32_t address, uint16_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t word = 0;
  VekStatus status = _VekSultoReadFlash(handle, address, &word, 1);
  if (status == VEK_SUCCESS) *value = static_cast<uint16_t>(word);
  return status;
}

VekStatus _VekSultoReadFlash32(VekAdapterHandle handle, uint32_t address, uint32_t* value) {
  return _VekSultoReadFlash(handle, address, value, 2);
}

VekStatus _VekSultoWriteFlash8(VekAdapterHandle handle, uint32_t address, uint8_t value) {
  return _VekSultoWriteFlash(handle, address, value, 0);
}

VekStatus _VekSultoWriteFlash16(VekAdapterHandle handle, uint32_t address, uint16_t value) {
  return _VekSultoWriteFlash(handle, address, value, 1);
}

VekStatus _VekSultoWriteFlash32(VekAdapterHandle handle, uint32_t address, uint32_t value) {
  return _VekSultoWriteFlash(handle, address, value, 2);
}

/* ------------------------------------------------------------------------ */
/* Bulk read                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoReadFlashData(VekAdapterHandle handle, uint32_t offset, uint8_t* buffer,
                                 uint32_t* length, VekProgressCallback progress) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  if (length == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t flashSize = 0;
  VekStatus sized = _VekModuleGetFlashSize(handle, &flashSize);
  if (sized != VEK_SUCCESS) return sized;
  if (buffer == nullptr || static_cast<uint64_t>(offset) + *length > flashSize) {
    *length = flashSize;
    return VEK_NOT_ENOUGH_SPACE;
  }
  uint64_t start = VekGetTimeStamp();
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Using Sulto way, Spi Speed: 0x%03x\n", 0);
  OwnershipFrame ownership{handle};
  VekStatus status = ownership.Take(false);
  if (status != VEK_SUCCESS) return status;

  VekStatus result = _VekSultoEnableSpiController(handle);
  Write(handle, SULTO_SPI_HEADER,
        static_cast<uint32_t>(handle->Flash.ReadOpcode) << 24 | (offset & 0xFFFFFF));
  uint32_t control = ControlFor(handle, SULTO_SPI_CONTROL_ENABLE, SULTO_SPI_CONTROL_SEND_HEADER);
  uint32_t done = 0;
  while (result == VEK_SUCCESS && done < *length) {
    uint32_t n = *length - done < 4 ? *length - done : 4;
    uint32_t word = 0;
    // A data phase that did not run brought nothing in.
    result =
        _VekSultoSetSpiControlRegister(handle, control | SULTO_SPI_CONTROL_DATA_PHASE |
                                                   (n % 4) << SULTO_SPI_CONTROL_BULK_LENGTH_SHIFT);
    if (result == VEK_SUCCESS)
      result = _VekModuleReadMacRegister32(handle, SULTO_SPI_RECEIVE, &word);
    if (result != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "ERROR 0x%X: Read flash failed.\n", result);
      break;
    }
    for (uint32_t k = 0; k < n; ++k)
      buffer[done + k] = static_cast<uint8_t>(word >> (8 * (n - 1 - k)));
    control &= SULTO_SPI_CONTROL_KEEP_ALL;
    done += n;
    if (progress != nullptr && done % 100 == 0) progress(Percent(done, flashSize));
  }
  VekStatus released =
      _VekSultoSetSpiControlRegister(handle, control | SULTO_SPI_CONTROL_RELEASE_SELECT);
  if (result == VEK_SUCCESS) result = released;
  result = Finish(handle, result, false, &ownership);
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: ReadFlash TimeElapsed: %d ms.\n", __func__,
                      static_cast<int>(Elapsed(start)));
  return result;
}

VekStatus _VekSultoReadFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t* length,
                                  VekProgressCallback progress) {
  if (length == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t flashSize = 0;
  VekStatus sized = _VekModuleGetFlashSize(handle, &flashSize);
  if (sized != VEK_SUCCESS) return sized;
  if (buffer == nullptr || *length < flashSize) {
    *length = flashSize;
    return VEK_NOT_ENOUGH_SPACE;
  }
  *length = flashSize;
  return _VekSultoReadFlashData(handle, 0, buffer, length, progress);
}

/* ------------------------------------------------------------------------ */
/* Programming                                                              */
/* ------------------------------------------------------------------------ */

namespace {

// Sends n bytes of a data phase in words of up to 4 (a word never crosses
// the end of its run).
// A word the controller did not shift out is lost: its failure ends the
// program.
VekStatus SendWords(VekAdapterHandle handle, uint32_t* control, const uint8_t* bytes, uint32_t n) {
  *control |= (n % 4) << SULTO_SPI_CONTROL_BULK_LENGTH_SHIFT;
  Write(handle, SULTO_SPI_TRANSMIT, Pack(bytes, n));
  VekStatus status =
      _VekSultoSetSpiControlRegister(handle, *control | SULTO_SPI_CONTROL_DATA_PHASE);
  *control &= SULTO_SPI_CONTROL_KEEP_ALL;
  return status;
}

VekStatus CheckRange(VekAdapterHandle handle, const uint8_t* data, uint32_t size, uint32_t offset,
                     uint32_t* flashSize, bool pageByPage) {
  VekStatus status = _VekModuleGetFlashSize(handle, flashSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Flash size cannot be defined\n");
    return status;
  }
  const int kb = static_cast<int>(*flashSize / 1024);
  const int page = static_cast<int>(PageSize(handle));
  if (pageByPage) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Using FlashSize: %d KB, PageSize: %d\n", kb, page);
  } else {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "FlashSize: %d KB, PageSize: %d\n", kb, page);
  }
  if (data == nullptr || size == 0 || static_cast<uint64_t>(offset) + size > *flashSize) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Flash image doesn't fit flash device\n");
    return VEK_FLASH_BAD_IMAGE;
  }
  if (!PagesKnown(handle)) return VEK_FLASH_DOES_NOT_EXIST;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekSultoWriteWholeFlash(VekAdapterHandle handle, uint8_t* data, uint32_t size,
                                   uint32_t offset, VekProgressCallback progress) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  uint32_t flashSize = 0;
  VekStatus status = CheckRange(handle, data, size, offset, &flashSize, false);
  if (status != VEK_SUCCESS) return status;
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Programming FLASH using Sulto way\n", __func__);
  status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Error: Failed to obtain flash ownership.\n",
                        __func__);
    return status;
  }

  VekStatus result = _VekSultoEnableSpiController(handle);
  if (result == VEK_SUCCESS) result = _VekSultoFlashWriteEnable(handle);
  const uint32_t page = PageSize(handle);
  const uint32_t c = Read(handle, SULTO_SPI_CONTROL) & SULTO_SPI_CONTROL_KEEP_ALL;
  uint32_t done = 0;
  while (result == VEK_SUCCESS && done < size) {
    uint32_t address = offset + done;
    uint32_t chunk = page - address % page;
    if (chunk > size - done) chunk = size - done;
    if (done != 0) {
      // The previous page's program ends with chip select.
      result = _VekSultoSetSpiControlRegister(handle, c | SULTO_SPI_CONTROL_RELEASE_SELECT);
      if (result != VEK_SUCCESS) break;
      if (_VekSultoIsFlashBusy(handle)) {
        VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash programming FAILED!\n", __func__);
        result = VEK_FLASH_BUSY;
        break;
      }
      result = _VekSultoFlashWriteEnable(handle);
      if (result != VEK_SUCCESS) break;
    }
    Write(handle, SULTO_SPI_HEADER,
          static_cast<uint32_t>(handle->Flash.ProgramOpcode) << 24 | address);
    uint32_t control = c | SULTO_SPI_CONTROL_SEND_HEADER;
    for (uint32_t k = 0; result == VEK_SUCCESS && k < chunk; k += 4) {
      uint32_t n = chunk - k < 4 ? chunk - k : 4;
      result = SendWords(handle, &control, data + done + k, n);
      if (progress != nullptr && (done + k + n) % 100 == 0) progress(Percent(done + k + n, size));
    }
    done += chunk;
  }
  if (result == VEK_SUCCESS) {
    Write(handle, SULTO_SPI_TRANSMIT, 0);
    result = _VekSultoSetSpiControlRegister(handle, c | SULTO_SPI_CONTROL_RELEASE_SELECT);
    if (result == VEK_SUCCESS && _VekSultoIsFlashBusy(handle)) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash programming FAILED!\n", __func__);
      result = VEK_FLASH_BUSY;
    }
  }
  return Finish(handle, result, true, nullptr);
}

VekStatus _VekSultoWriteFlashAtmel(VekAdapterHandle handle, uint8_t* data, uint32_t size,
                                   uint32_t offset, VekProgressCallback progress) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  uint32_t flashSize = 0;
  VekStatus status = CheckRange(handle, data, size, offset, &flashSize, true);
  if (status != VEK_SUCCESS) {
    if (status != VEK_FLASH_BAD_IMAGE && status != VEK_FLASH_DOES_NOT_EXIST) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash size cannot be defined\n", __func__);
    }
    return status;
  }
  const uint32_t page = PageSize(handle);
  const uint32_t pages = (size + page - 1) / page;
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                      "Programming FLASH using page-by-page programming (Offset=%d, ImageSize=%d, "
                      "Pages: %d, ImageSize/PageSize: %d. Speed: 0x%02x)\n",
                      static_cast<int>(offset), static_cast<int>(size), static_cast<int>(pages),
                      static_cast<int>(size / page), 0);
  status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Error: Failed to obtain flash ownership.\n",
                        __func__);
    return status;
  }
  VekStatus result = _VekSultoEnableSpiController(handle);
  if (result == VEK_SUCCESS) result = _VekSultoFlashWriteEnable(handle);
  const uint32_t c = Read(handle, SULTO_SPI_CONTROL);
  uint32_t sent = 0;
  for (uint32_t p = 0; result == VEK_SUCCESS && p < pages; ++p) {
    uint32_t address = offset + p * page;
    Write(handle, SULTO_SPI_HEADER,
          static_cast<uint32_t>(handle->Flash.ProgramOpcode) << 24 | address);
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "==== Page %4d start (Address=0x%08x)\n",
                        static_cast<int>(p), address);
    uint32_t control = (c & SULTO_SPI_CONTROL_ENABLE) | SULTO_SPI_CONTROL_SEND_HEADER;
    for (uint32_t k = 0; result == VEK_SUCCESS && k < page; k += 4) {
      uint32_t n = page - k < 4 ? page - k : 4;
      uint8_t word[4];
      for (uint32_t b = 0; b < n; ++b) {
        uint32_t index = p * page + k + b;
        if (index < size) {
          word[b] = data[index];
        } else {
          word[b] = 0xFF;
          VekMaskedDebugPrint(
              SULTO_DEBUG_FLASH,
              "Filling rest of the page: %d of %d (compoundNum=%d, TxData=0x%08x)\n",
              static_cast<int>(index), static_cast<int>(pages * page), static_cast<int>(n - b),
              Pack(word, b + 1));
        }
      }
      result = SendWords(handle, &control, word, n);
      sent += n;
      if (progress != nullptr && sent % 100 == 0) progress(Percent(sent, size));
    }
    if (result != VEK_SUCCESS) break;
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "++++ Page %4d DONE  (Index  =0x%08x), releasing chip select\n",
                        static_cast<int>(p), sent);
    result = _VekSultoSetSpiControlRegister(
        handle, (c & SULTO_SPI_CONTROL_KEEP_ALL) | SULTO_SPI_CONTROL_RELEASE_SELECT);
    if (result != VEK_SUCCESS) break;
    if (_VekSultoIsFlashBusy(handle)) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash programming FAILED!\n", __func__);
      result = VEK_FLASH_BUSY;
      break;
    }
  }
  return Finish(handle, result, true, nullptr);
}

/* ------------------------------------------------------------------------ */
/* Erase                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoEraseFlash(VekAdapterHandle handle) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  status = _VekSultoEnableSpiController(handle);
  // An erase the controller never sent is no erase.
  if (status == VEK_SUCCESS) status = _VekSultoFlashWriteEnable(handle);
  if (status == VEK_SUCCESS) {
    status = Command(handle, handle->Flash.ChipEraseOpcode, SULTO_SPI_CONTROL_KEEP_ALL,
                     SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_RELEASE_SELECT |
                         SULTO_SPI_CONTROL_HEADER_ONE_BYTE);
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: ERASE FAILED!\n", __func__);
  } else if (_VekSultoIsFlashBusy(handle)) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: ERASE FAILED!\n", __func__);
    status = VEK_FLASH_WRITE_FAILED;
  }
  return Finish(handle, status, true, nullptr);
}

VekStatus _VekSultoEraseFlashAtmel(VekAdapterHandle handle) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  const uint32_t page = PageSize(handle);
  if (page == 0) return VEK_FLASH_DOES_NOT_EXIST;
  const uint32_t blocks = handle->Flash.ChipSize / (page * 8);
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "PageSize: %d, Number of blocks: %d\n",
                      static_cast<int>(page), static_cast<int>(blocks));
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  status = _VekSultoEnableSpiController(handle);
  if (status == VEK_SUCCESS) status = _VekSultoFlashWriteEnable(handle);
  for (uint32_t i = 0; status == VEK_SUCCESS && i < blocks; ++i) {
    status = Command(handle, static_cast<uint32_t>(handle->Flash.SectorEraseOpcode) << 24 | i << 12,
                     SULTO_SPI_CONTROL_ENABLE,
                     SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_RELEASE_SELECT);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: ERASE FAILED (block %d)!\n", __func__,
                          static_cast<int>(i));
      break;
    }
    if (_VekSultoIsFlashBusy(handle)) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: ERASE FAILED (block %d)!\n", __func__,
                          static_cast<int>(i));
      status = VEK_FLASH_WRITE_FAILED;
      break;
    }
  }
  return Finish(handle, status, true, nullptr);
}

VekStatus _VekSultoEraseFlashImage(VekAdapterHandle handle) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  uint64_t start = VekGetTimeStamp();
  VekStatus status =
      IsAtmel(handle) ? _VekSultoEraseFlashAtmel(handle) : _VekSultoEraseFlash(handle);
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                      "%s: Flash Erase finished with status 0x%08x. TimeElapsed: %d ms.\n",
                      __func__, status, static_cast<int>(Elapsed(start)));
  return status;
}

VekStatus _VekSultoEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  uint64_t start = offset & ~static_cast<uint64_t>(kSectorSize - 1);
  uint64_t end = (static_cast<uint64_t>(offset) + size + kSectorSize - 1) & ~(kSectorSize - 1ull);
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Calculated Start: 0x%08x, End 0x%08x\n", __func__,
                      static_cast<uint32_t>(start), static_cast<uint32_t>(end));
  if (end > handle->Flash.FlashSize) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH,
                        "Region offset: %08x + Region Size: %08x exceeded FlashSize: %08x\n",
                        offset, size, handle->Flash.FlashSize);
    return VEK_INVALID_PARAMETER;
  }
  uint64_t began = VekGetTimeStamp();
  OwnershipFrame ownership{handle};
  VekStatus status = ownership.Take(true);
  if (status != VEK_SUCCESS) return status;
  status = _VekSultoEnableSpiController(handle);
  if (status == VEK_SUCCESS) status = _VekSultoFlashWriteEnable(handle);
  const bool atmel = IsAtmel(handle);
  for (uint64_t sector = start; status == VEK_SUCCESS && sector < end; sector += kSectorSize) {
    if (!atmel) status = _VekSultoFlashWriteEnable(handle);
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Erasing Sector %d...\n", __func__,
                        static_cast<int>(sector));
    if (status == VEK_SUCCESS) {
      status = Command(handle,
                       static_cast<uint32_t>(handle->Flash.SectorEraseOpcode) << 24 |
                           static_cast<uint32_t>(sector),
                       SULTO_SPI_CONTROL_KEEP_ALL,
                       SULTO_SPI_CONTROL_SEND_HEADER | SULTO_SPI_CONTROL_RELEASE_SELECT);
    }
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Sector Erase FAILED! (sector %d)\n", __func__,
                          static_cast<int>(sector));
      break;
    }
    if (_VekSultoIsFlashBusy(handle)) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Sector Erase FAILED! (sector %d)\n", __func__,
                          static_cast<int>(sector));
      status = VEK_TIMEOUT_ERROR;
      break;
    }
  }
  status = Finish(handle, status, true, &ownership);
  if (status == VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash Sector Erase DONE. TimeElapsed: %d ms.\n",
                        __func__, static_cast<int>(Elapsed(began)));
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* Region writes                                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoWriteFlashRegionEx(VekAdapterHandle handle, uint8_t* data, uint32_t size,
                                      uint32_t offset, uint32_t flags,
                                      VekProgressCallback progress) {
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Entering %s\n", __func__);
  uint64_t start = VekGetTimeStamp();
  uint32_t flashSize = 0;
  VekStatus status = _VekModuleGetFlashSize(handle, &flashSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash size cannot be defined\n", __func__);
    return status;
  }
  if ((flags & 0x1u) == 0) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Erasing flash...\n");
    status = offset == 0 && size == flashSize ? _VekModuleEraseFlashImage(handle)
                                              : _VekModuleEraseFlashRegion(handle, offset, size);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "Flash could not be erased\n");
      return status;
    }
  }
  status = IsAtmel(handle) ? _VekSultoWriteFlashAtmel(handle, data, size, offset, progress)
                           : _VekSultoWriteWholeFlash(handle, data, size, offset, progress);
  VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash Programming DONE. TimeElapsed: %d ms.\n",
                      __func__, static_cast<int>(Elapsed(start)));
  return status;
}

VekStatus _VekSultoWriteFlashRegion(VekAdapterHandle handle, uint8_t* data, uint32_t size,
                                    uint32_t offset, VekProgressCallback progress) {
  VekStatus status = _VekSultoWriteFlashRegionEx(handle, data, size, offset, 0, progress);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(SULTO_DEBUG_FLASH, "%s: Flash size cannot be defined\n", __func__);
  }
  return status;
}
