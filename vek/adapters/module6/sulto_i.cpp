// Module 6's adapter operations besides lifecycle, flash and test traffic:
// the endpoint's PEP number from the PCI Vital Product Data, the link as the
// host sees it (the PCI Express link; the host interface has no PHY),
// switch loopback, link modes, offloads and the descriptor offload bits,
// RSS and VLAN tables, and the hardware statistics.

#include <string.h>

#include "vek/adapters/module6/module6.h"

namespace {

// VPD.
const uint8_t kVpdCapabilityId = 3;
// Bit 7 set marks a large resource: the tag byte is followed by a two-byte length, low byte first,
// and then the data. The two tags below have the same form.
const uint8_t kTagIdentifier = 0x82;
const uint8_t kTagReadOnly = 0x90;
const uint8_t kTagReadWrite = 0x91;
// Bit 7 is clear, so this is a small resource, which holds its length in the tag byte itself.
const uint8_t kTagEnd = 0x78;
// VPD addresses are 15 bits wide, because bit 15 of the address register is the transfer flag.
const uint32_t kVpdLastAddress = 0x7FFF;
// With the 1 ms delay after each poll that finds no answer, one dword may take about 10 ms before
// the read is given up.
const uint32_t kVpdPolls = 10;

// A failed access looks like a register with every bit clear, so callers that test an enable bit
// take the feature as off instead of getting an error.
uint32_t Read(VekAdapterHandle handle, uint32_t reg) {
  uint32_t value = 0;
  // carry-on: a register the window does not reach reads 0
  (void)_VekModuleReadMacRegister32(handle, reg, &value);
  return value;
}

void Write(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  // best-effort: the reads after a write show an endpoint that did not
  // take it
  (void)_VekModuleWriteMacRegister32(handle, reg, value);
}

// Traces the call to an operation that has no work to do here; the caller picks the status to
// return.
void Empty(const char* name) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering =EMPTY= %s\n", name);
}

// The one link mode word there is. The three link mode operations below all build it here, so the
// mode reported is also the one accepted.
uint32_t CopperLinkMode() { return _VekMakeLinkMode(2, "Copper"); }

}  // namespace

/* ------------------------------------------------------------------------ */
/* Constants and empty operations                                           */
/* ------------------------------------------------------------------------ */

uint32_t _VekSultoGetAdapterFamily(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SULTO_ADAPTER_FAMILY;
}

uint32_t _VekSultoGetMsixMemorySize(VekAdapterHandle handle) {
  (void)handle;
  return SULTO_MSIX_SIZE;
}

uint32_t _VekSultoGetAdapterMsiXInterruptMask(VekAdapterHandle handle) {
  (void)handle;
  return 0xFFFFFFFFu;
}

uint8_t _VekSultoHasLinkChanged(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekSultoGetMediaType(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

// Either pointer may be null when the caller wants just one of the figures.
VekStatus _VekSultoGetRssHwSpecs(VekAdapterHandle handle, uint32_t* first, uint32_t* second) {
  (void)handle;
  if (first != nullptr) *first = 128;
  if (second != nullptr) *second = 128;
  return VEK_SUCCESS;
}

// Tests the capability word in the handle and no register, so the answer is 0 until
// _VekSultoInitOffloadCapabilities has filled that word.
uint8_t _VekSultoIsRscCapable(VekAdapterHandle handle) {
  return (handle->OffloadCapabilities & (1u << 17)) != 0 ? 1 : 0;
}

VekStatus _VekSultoResetPhy(VekAdapterHandle handle) {
  (void)handle;
  Empty(__func__);
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekSultoGetPhyId(VekAdapterHandle handle, uint32_t* id) {
  (void)handle;
  (void)id;
  Empty(__func__);
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekSultoSetInterrupts(VekAdapterHandle handle, uint8_t enable) {
  (void)handle;
  (void)enable;
  Empty(__func__);
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekSultoSetupChecksumOffloadInDesc(VekAdapterHandle handle) {
  (void)handle;
  Empty(__func__);
  return VEK_NOT_IMPLEMENTED;
}

// Unlike the empty operations above, this one reports success, so a caller that sets the mode goes
// on as usual; the device is not touched.
VekStatus _VekSultoSetPromiscuousMode(VekAdapterHandle handle, uint32_t mode) {
  (void)handle;
  (void)mode;
  Empty(__func__);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* PEP number from the VPD                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoReadVpdCapabilityData(DeviceLocation* location, uint32_t capability,
                                         uint16_t address, uint32_t count, uint8_t* bytes) {
  if (location == nullptr || bytes == nullptr) return VEK_INVALID_PARAMETER;
  // The range is kept in 32 bits so that start + count cannot wrap at 16 bits.
  const uint32_t start = address;
  const uint32_t end = start + count;
  // Config space is accessed by dword, so the byte offset of the capability is divided by 4:
  // offset 0xE0 gives index 56, and the data register is index 57. The offset must be a multiple
  // of 4.
  const uint32_t index = capability / 4;
  // The device returns whole aligned dwords, so the walk starts at or before the first byte
  // wanted. Address 5 with count 3 gives a = 4 and end = 8: one pass, which stores bytes 5 to 7 in
  // bytes[0] to bytes[2].
  uint32_t a = start & ~3u;
  // Reached with a count of 0 at an aligned address: there is nothing to read.
  if (a >= end) return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  for (; a < end; a += 4) {
    uint32_t dword = 0;
    VekStatus status = VekReadPciConfig32(*location, index, &dword);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to read PCI config space\n");
      return status;
    }
    // The low half holds the capability id and the next pointer and goes back as it was read. The
    // address goes into bits 16 to 30; bit 31, the flag, is left 0, which asks the device for a
    // read.
    dword = (dword & 0xFFFFu) | (a & 0x7FFFu) << 16;
    status = VekWritePciConfig32(*location, index, dword);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to write PCI config space\n");
      return status;
    }
    bool done = false;
    // The data register is valid only once the device has set the flag, so the flag is polled
    // before the data is fetched. The status is checked on every poll, so a failed config read
    // ends the wait at once.
    for (uint32_t poll = 0; poll < kVpdPolls && !done; ++poll) {
      status = VekReadPciConfig32(*location, index, &dword);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to read PCI config space\n");
        return status;
      }
      // All ones is no capability (its id would read 0xFF): the function
      // is gone, and its flag is no answer.
      if (dword == 0xFFFFFFFFu) {
        VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to read PCI config space\n");
        return VEK_PCI_CAPABILITY_NOT_FOUND;
      }
      done = (dword & SULTO_PCI_VPD_FLAG) != 0;
      if (!done) VekDelayMilliseconds(1);
    }
    if (!done) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to read PCI config space\n");
      return VEK_PCI_CAPABILITY_NOT_FOUND;
    }
    uint32_t data = 0;
    // The data register is the dword right after the address register.
    status = VekReadPciConfig32(*location, index + 1, &data);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to read PCI config space\n");
      return status;
    }
    // The lowest address is in the low byte. The test drops bytes outside the requested range,
    // which occur in the first and last dword of an unaligned request, and so keeps the writes
    // inside the caller's count bytes.
    for (uint32_t b = 0; b < 4; ++b) {
      if (a + b >= start && a + b < end)
        bytes[a + b - start] = static_cast<uint8_t>(data >> (8 * b));
    }
  }
  return VEK_SUCCESS;
}

namespace {

// Bounds-checked read for the walk below. The check is made on the 32-bit address before it is
// narrowed to 16 bits; without it, address 0x10002 would quietly read address 2. Callers pass a
// count of at least 1.
bool VpdRead(DeviceLocation* location, uint32_t capability, uint32_t address, uint32_t count,
             uint8_t* bytes) {
  if (address + count - 1 > kVpdLastAddress) return false;
  bool ok = _VekSultoReadVpdCapabilityData(location, capability, static_cast<uint16_t>(address),
                                           count, bytes) == VEK_SUCCESS;
  // The exact status is dropped here; callers see only that the read failed and choose their own
  // result.
  if (!ok) VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Failed to read PCI VPD capability data\n");
  return ok;
}

// Shared result for a tag the walk does not know and for a walk that runs off the end of the
// address space.
VekStatus Corrupted() {
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "PCI VPD capability corrupted\n");
  return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
}

}  // namespace

// Walks the VPD resource by resource, and inside the read-only and read-write resources keyword by
// keyword, until it meets the keyword VP. addr is relative to the start of the VPD, while
// capability is an offset in config space. *pep is written only on success.
VekStatus _VekSultoGetPepNumberFromVpdCapability(DeviceLocation* location, uint32_t capability,
                                                 uint8_t* pep) {
  if (pep == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t addr = 0;
  // The walk ends at the end tag, at a resource it cannot read, or past
  // the end of the VPD address space.
  while (addr <= kVpdLastAddress) {
    uint8_t tag = 0;
    if (!VpdRead(location, capability, addr, 1, &tag)) return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
    if (tag == kTagIdentifier) {
      uint8_t length = 0;
      if (!VpdRead(location, capability, addr + 1, 1, &length)) {
        return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
      }
      // Skips the data plus the tag byte and two length bytes: a name of 20 bytes at address 0
      // puts the next tag at 23.
      addr += length + 3u;
      continue;
    }
    if (tag == kTagReadOnly || tag == kTagReadWrite) {
      uint8_t field[2] = {};
      if (!VpdRead(location, capability, addr + 1, 2, field)) {
        return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
      }
      // The length is stored low byte first: 0x2C, 0x01 is 300 bytes of keywords.
      uint32_t remaining = static_cast<uint32_t>(field[0] | field[1] << 8);
      // Steps over the tag and length to the first keyword.
      addr += 3;
      // At the top of each pass addr is at a keyword and remaining is the number of resource bytes
      // from there on. When remaining reaches 0, addr is at the tag of the next resource.
      while (remaining != 0) {
        uint8_t keyword[2] = {};
        if (!VpdRead(location, capability, addr, 2, keyword)) break;
        if (keyword[0] == 'V' && keyword[1] == 'P') {
          // The length byte of the keyword, then the first two characters of its value.
          uint8_t value[3] = {};
          if (!VpdRead(location, capability, addr + 2, 3, value)) {
            addr += 2;
            break;
          }
          if (value[0] == 2) {
            // The value is one or two ASCII digits, and a zero byte in second place means one
            // digit: '7', 0 gives 7, while '1', '2' gives 10 * 1 + 2 = 12.
            uint8_t first = static_cast<uint8_t>(value[1] - '0');
            *pep = value[2] == 0 ? first : static_cast<uint8_t>(10 * first + (value[2] - '0'));
            return VEK_SUCCESS;
          }
          VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                              "PCI VPD capability structure element is corrupted\n");
          addr += 2;
          break;
        }
        uint8_t length = 0;
        if (!VpdRead(location, capability, addr + 2, 1, &length)) {
          addr += 2;
          break;
        }
        // A keyword may not run past the end of its resource.
        if (length + 3u > remaining) {
          VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                              "PCI VPD capability structure element is corrupted\n");
          return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
        }
        // A keyword takes two name bytes, one length byte and its data, so a length of 8 moves on
        // by 11. Both counters move by the same amount to stay in step, and the check above keeps
        // remaining from wrapping below 0.
        addr += length + 3u;
        remaining -= length + 3u;
      }
      continue;
    }
    if (tag == kTagEnd) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "Structure element containing PEP number not found\n");
      return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
    }
    return Corrupted();
  }
  return Corrupted();
}

// Reads the number from the device each time: it takes a copy of config space, finds the VPD
// capability in it and walks the VPD. _VekSultoGetPepNumber returns the stored number instead.
VekStatus _VekSultoReadPepNumber(VekAdapterHandle handle, uint32_t* pep) {
  if (pep == nullptr) return VEK_INVALID_PARAMETER;
  // 4096 bytes is the whole PCI Express extended config space, read below as 1024 dwords.
  uint32_t* image = static_cast<uint32_t*>(SULTO_ALLOCATE(4096));
  if (image == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  VekStatus status = VekGetPciExDeviceInformation(handle->Location, image, 1024);
  uint32_t offset = 0;
  bool present = false;
  if (status == VEK_SUCCESS) {
    present = VekFindPciExCapability(reinterpret_cast<uint8_t*>(image), kVpdCapabilityId,
                                     &offset) != nullptr;
  }
  // Only the offset is needed from here on, so the image is released before the results are tested
  // and no return below has to free it.
  SULTO_FREE(image);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Failed to read PEP number from PCI config space\n");
    return status;
  }
  if (!present) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Failed to read PEP number from PCI config space - VPD not present\n");
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  // The walk writes to a local, so the caller's *pep stays as it was on every failure.
  uint8_t number = SULTO_PEP_UNKNOWN;
  status = _VekSultoGetPepNumberFromVpdCapability(&handle->Location, offset, &number);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "Failed to read PEP number from VPD PCI capability\n");
    return status;
  }
  *pep = number;
  return VEK_SUCCESS;
}

// Answers from the adapter's block without touching the device. SULTO_PEP_UNKNOWN there means no
// number was found, and it is reported as an error, not handed out as a number.
VekStatus _VekSultoGetPepNumber(VekAdapterHandle handle, uint32_t* pep) {
  if (pep == nullptr) return VEK_INVALID_PARAMETER;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr || block->pep_number == SULTO_PEP_UNKNOWN) {
    return VEK_FEATURE_NOT_SUPPORTED_IN_MODE;
  }
  *pep = block->pep_number;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoGetLinkCapabilities(VekAdapterHandle handle, uint32_t* speeds) {
  if (speeds == nullptr) return VEK_INVALID_PARAMETER;
  *speeds = 0;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_PCI_CAPABILITY_NOT_FOUND;
  // The speed bit of each link generation and width.
  static const uint32_t kBits[3][4] = {
      {0x20, 0x400, 0x800, 0x80},
      {0x400, 0x800, 0x80, 0x1000},
      {0x800, 0x80, 0x1000, 0x2000},
  };
  // Combinations with about the same bandwidth share a bit: 2500 at width 4, 5000 at width 2 and
  // 8000 at width 1 all give 0x800. A speed or width not listed leaves its index at -1.
  int row = -1;
  switch (block->hw.bus_speed) {
    case 2500:
      row = 0;
      break;
    case 5000:
      row = 1;
      break;
    case 8000:
      row = 2;
      break;
    default:
      break;
  }
  int column = -1;
  switch (block->hw.bus_width) {
    case 1:
      column = 0;
      break;
    case 2:
      column = 1;
      break;
    case 4:
      column = 2;
      break;
    case 8:
      column = 3;
      break;
    default:
      break;
  }
  // Must come before the table is indexed. The caller then gets an error with *speeds already set
  // to 0; width 16, for example, ends here.
  if (row < 0 || column < 0) return VEK_PCI_CAPABILITY_NOT_FOUND;
  *speeds = kBits[row][column];
  return VEK_SUCCESS;
}

// The caller sets AutoNegEnabled beforehand, as it decides which of the two speed fields gets the
// mask; the other is set to VEK_LINK_KEEP. The return value is the same mask, 0 when the bus
// figures are not recognised.
uint32_t _VekSultoSetupDefaultLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (settings == nullptr) return 0;
  settings->Size = VEK_LINK_SETTINGS_SIZE;
  settings->AutoNegAdvertisedFlowControl = 0;
  settings->LoopbackMode = SULTO_LOOPBACK_NONE;
  uint32_t speeds = 0;
  if (_VekSultoGetLinkCapabilities(handle, &speeds) != VEK_SUCCESS) speeds = 0;
  if (settings->AutoNegEnabled != 0) {
    settings->AutoNegAdvertisedSpeedDuplex = speeds;
    settings->ForcedSpeedDuplex = VEK_LINK_KEEP;
  } else {
    settings->AutoNegAdvertisedSpeedDuplex = VEK_LINK_KEEP;
    settings->ForcedSpeedDuplex = speeds;
  }
  return speeds;
}

// Returns the settings saved in the handle, not a reading of the hardware.
VekStatus _VekSultoGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (settings == nullptr) return VEK_INVALID_PARAMETER;
  *settings = handle->Link;
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetLoopbackMode(VekAdapterHandle handle, uint32_t* mode) {
  if (mode == nullptr) return VEK_INVALID_PARAMETER;
  // The register is the only record of the mode used here. A failed read gives 0 and so reports no
  // loopback.
  if ((Read(handle, SULTO_LOOPBACK) & SULTO_LOOPBACK_SWITCH_ENABLE) != 0) {
    *mode = SULTO_LOOPBACK_SWITCH;
    VekMaskedDebugPrint(0x3020, "Current loopback mode: Switch\n");
  } else {
    *mode = SULTO_LOOPBACK_NONE;
    VekMaskedDebugPrint(0x3020, "Current loopback mode: NONE\n");
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoSetLoopbackMode(VekAdapterHandle handle, LinkSettings* settings) {
  if (settings == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t current = 0;
  VekStatus status = _VekSultoGetLoopbackMode(handle, &current);
  if (status != VEK_SUCCESS) return status;
  uint32_t requested = settings->LoopbackMode;
  // The request is compared with the register, not with the saved settings, so a mode already in
  // force costs no write.
  if (requested == current) return VEK_SUCCESS;
  if (requested == SULTO_LOOPBACK_SWITCH) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Setting loopback mode to: Switch\n");
    // Read, change and write back, so that the other bits of the register keep their values.
    Write(handle, SULTO_LOOPBACK, Read(handle, SULTO_LOOPBACK) | SULTO_LOOPBACK_SWITCH_ENABLE);
  } else if (requested == SULTO_LOOPBACK_NONE) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Setting loopback mode to: NONE\n");
    uint32_t value = Read(handle, SULTO_LOOPBACK);
    if ((value & SULTO_LOOPBACK_SWITCH_ENABLE) != 0)
      Write(handle, SULTO_LOOPBACK, value & ~SULTO_LOOPBACK_SWITCH_ENABLE);
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY | VEK_DEBUG_LINK_SETTINGS, "Entering %s\n", __func__);
  // record is what the rest of the function works on: the caller's settings, the handle's own
  // Link, or a temporary copy when settings is null. Only the temporary is freed here; the caller
  // keeps its own record.
  LinkSettings* record = settings;
  LinkSettings* temporary = nullptr;
  if (record != nullptr) {
    if (record != &handle->Link) {
      handle->Link = *record;
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "New specified settings:\n");
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " AutoNegEnabled               = %d\n",
                          record->AutoNegEnabled);
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " AutoNegAdvertisedFlowControl = 0x%X\n",
                          record->AutoNegAdvertisedFlowControl);
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " AutoNegAdvertisedSpeedDuplex = 0x%X\n",
                          record->AutoNegAdvertisedSpeedDuplex);
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " ForcedSpeedDuplex            = 0x%X\n",
                          record->ForcedSpeedDuplex);
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, " LoopbackMode                 = 0x%X\n",
                          record->LoopbackMode);
    }
  } else {
    temporary = static_cast<LinkSettings*>(SULTO_ALLOCATE(sizeof(LinkSettings)));
    if (temporary == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    VekStatus status = _VekModuleGetLinkSettings(handle, temporary);
    if (status != VEK_SUCCESS) {
      SULTO_FREE(temporary);
      return status;
    }
    record = temporary;
  }

  VekStatus result = VEK_SUCCESS;
  // Speeds are checked only when no loopback is asked for; with switch loopback the speed fields
  // are not looked at.
  if (record->LoopbackMode == SULTO_LOOPBACK_NONE) {
    VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "VEK_LOOPBACK_MODE_NONE is set\n");
    uint32_t speeds = 0;
    result = _VekModuleGetLinkCapabilities(handle, &speeds);
    if (result != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Cannot read the adapter capabilities\n");
    } else if (record->AutoNegEnabled == 1) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Autoneg link reset\n");
      // Each requested speed must be among the supported ones. Asking for 0x880 when only 0x80 is
      // supported leaves 0x800, and the request is refused.
      if ((record->AutoNegAdvertisedSpeedDuplex & ~speeds) != 0) {
        VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS,
                            "Unsupported autoneg speed settings 0x%X, adapter capabilities 0x%X\n",
                            record->AutoNegAdvertisedSpeedDuplex, speeds);
        result = VEK_INVALID_PARAMETER;
      }
    } else if ((record->ForcedSpeedDuplex & ~speeds) != 0) {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Forcing an unsupported speed (0x%X)\n",
                          record->ForcedSpeedDuplex);
      result = VEK_INVALID_PARAMETER;
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS, "Forced link reset\n");
    }
  }
  // The loopback register is written only after the checks have passed.
  if (result == VEK_SUCCESS) {
    if (record != &handle->Link) handle->Link = *record;
    result = _VekSultoSetLoopbackMode(handle, record);
  }
  // The state is filled in even after a refused request, and the first error is kept: the result
  // of the query counts only if all went well before it.
  if (state != nullptr) {
    VekStatus query = _VekModuleGetLinkState(handle, state);
    if (result == VEK_SUCCESS) result = query;
  }
  SULTO_FREE(temporary);
  return result;
}

VekStatus _VekSultoGetLinkState(VekAdapterHandle handle, LinkState* state) {
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  if (state == nullptr) return VEK_INVALID_PARAMETER;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  // Clears the fields that are not set below, so the caller never sees old contents.
  memset(state, 0, sizeof(*state));
  state->Size = VEK_LINK_SETTINGS_SIZE;
  // The link counts as up when both bus figures are known. A pair missing from the capability
  // table still counts as up, with a speed of 0.
  bool up = block != nullptr && block->hw.bus_speed != 0 && block->hw.bus_width != 0;
  state->LinkEstablished = up ? 1 : 0;
  state->MediaPresent = state->LinkEstablished;
  uint32_t speeds = 0;
  if (_VekSultoGetLinkCapabilities(handle, &speeds) != VEK_SUCCESS) speeds = 0;
  state->LinkSpeedDuplex = speeds;
  state->LinkFlowControl = 0;
  state->MediaType = 0;
  VekStatus status = _VekSultoGetLoopbackMode(handle, &state->LoopbackMode);
  if (status != VEK_SUCCESS) return status;
  // The bus figures are those of the open; an endpoint whose first register
  // now reads all ones has left the bus and has no link.
  if (!_VekSultoEndpointAnswers(handle)) {
    state->LinkEstablished = 0;
    state->MediaPresent = 0;
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  return VEK_SUCCESS;
}

VekStatus _VekSultoGetSupportedLinkMode(VekAdapterHandle handle, uint32_t* modes, uint32_t* count) {
  (void)handle;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  // count is output only: modes must have room for one entry, whatever *count holds on entry.
  if (modes == nullptr || count == nullptr) return VEK_INVALID_PARAMETER;
  modes[0] = CopperLinkMode();
  *count = 1;
  return VEK_SUCCESS;
}

VekStatus _VekSultoSetLinkMode(VekAdapterHandle handle, uint32_t mode) {
  (void)handle;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  if (mode == CopperLinkMode()) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_LINK_SETTINGS | VEK_DEBUG_LINK_STATE,
                      "%s: ERROR: unsupported link mode: %d\n", __func__, static_cast<int>(mode));
  return VEK_INVALID_PARAMETER;
}

uint32_t _VekSultoGetLinkMode(VekAdapterHandle handle) {
  (void)handle;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  return CopperLinkMode();
}

/* ------------------------------------------------------------------------ */
/* Offloads                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoInitOffloadCapabilities(VekAdapterHandle handle) {
  handle->OffloadCapabilities = SULTO_OFFLOAD_CAPABILITIES;
  return VEK_SUCCESS;
}

// Without TSO among the capabilities there are no defaults to set, and that counts as success.
VekStatus _VekSultoInitOffloadDefaults(VekAdapterHandle handle) {
  if (!VekIsOffloadCapable(handle, SULTO_OFFLOAD_TSO)) return VEK_SUCCESS;
  return _VekSetupTsoDefaults(handle);
}

VekStatus _VekSultoSetOffloadMode(VekAdapterHandle handle, uint32_t mode) {
  uint32_t current = VekGetOffloadMode(handle);
  // Only the bits that differ from the current mode are acted on. The new mode is not stored in
  // the handle here.
  uint32_t added = mode & ~current;
  uint32_t removed = current & ~mode;
  VekStatus status = VEK_ADAPTER_FEATURE_NOT_SUPPORTED;
  if (added != 0) {
    if ((added & SULTO_OFFLOAD_OTHERS) != 0) status = VEK_SUCCESS;
    if ((added & SULTO_OFFLOAD_RSS) != 0) status = _VekSultoSetupRss(handle, true);
  }
  if (removed != 0) {
    if ((removed & SULTO_OFFLOAD_OTHERS) != 0) status = VEK_SUCCESS;
    if ((removed & SULTO_OFFLOAD_RSS) != 0) return _VekSultoSetupRss(handle, false);
  }
  return status;
}

VekStatus _VekSultoSetupHwOffloadInDesc(VekAdapterHandle handle, void* unused,
                                        VEK_DESCRIPTOR* descriptor) {
  (void)unused;
  if (descriptor == nullptr) return VEK_INVALID_PARAMETER;
  // Byte 15 holds the offload flags, byte 14 the header length and bytes
  // 12-13 the segment size.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(descriptor);
  const uint32_t mode = handle->OffloadMode;
  const PacketContextInfo& context = handle->PacketContext;
  const uint16_t flags = context.KindFlags;
  // Segmentation is tried before the plain checksum case, because a packet can qualify for both
  // and the flags set here include the checksum bit 0x04.
  if ((mode & (0x2000u | 0x20000u)) != 0 && (flags & 0x10u) != 0) {
    uint32_t header = static_cast<uint32_t>(context.MacHeaderLength) + context.IpHeaderLength +
                      context.L4HeaderLength;
    // Checked before anything is written, so a refused packet leaves the descriptor unchanged. The
    // limit of 168 also makes the header length fit in one byte. Headers of 14 + 20 + 20 = 54
    // bytes with a segment size of 1460 pass.
    if (header > 168 || context.MaximumSegmentSize <= 64) return VEK_INVALID_PARAMETER;
    bytes[15] |= 0x0C;
    bytes[14] = static_cast<uint8_t>(header);
    // The segment size is stored low byte first: 1460 is 0x05B4, so byte 12 gets 0xB4 and byte 13
    // gets 0x05.
    bytes[12] = static_cast<uint8_t>(context.MaximumSegmentSize);
    bytes[13] = static_cast<uint8_t>(context.MaximumSegmentSize >> 8);
    return VEK_SUCCESS;
  }
  // Each offload needs both its bit in the adapter's mode and a matching packet kind. The flag is
  // ORed in, so bits already in byte 15 stay.
  if (((mode & 0x4u) != 0 && (flags & 0x10u) != 0) ||
      ((mode & 0x8u) != 0 && (flags & 0x20u) != 0) ||
      ((mode & 0x1u) != 0 && (flags & 0x03u) != 0)) {
    bytes[15] |= 0x04;
    return VEK_SUCCESS;
  }
  // RSS needs nothing in the descriptor, so with RSS on a packet that matches no offload is still
  // a success; otherwise the caller learns that no offload applied.
  return (mode & SULTO_OFFLOAD_RSS) != 0 ? VEK_SUCCESS : VEK_INVALID_PARAMETER;
}

VekStatus _VekSultoUpdatePacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context) {
  if (context == nullptr) return VEK_INVALID_PARAMETER;
  // The old context is copied first, as the comparison and the old changed flag are needed after
  // the handle's copy is overwritten.
  PacketContextInfo before = handle->PacketContext;
  const uint8_t* a = reinterpret_cast<const uint8_t*>(&before);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(context);
  bool changed = false;
  for (size_t i = 0; i < sizeof(PacketContextInfo); ++i) {
    // The kind flags, the payload length and the changed flag itself do not
    // count.
    if (i < 2 || i == 24 || i == 25 || i == 29) continue;
    if (a[i] != b[i]) changed = true;
  }
  handle->PacketContext = *context;
  // Must follow the assignment above, which brings in the caller's flag. A flag already set stays
  // set when an equal context comes in, so a change not yet dealt with is not lost.
  handle->PacketContext.Changed = changed ? 1 : before.Changed;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* RSS and VLAN tables                                                      */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoSetupRss(VekAdapterHandle handle, bool on) {
  // Turning RSS off clears only the control register; the key and the redirection table keep their
  // contents.
  if (!on) {
    Write(handle, SULTO_RSS_CONTROL, 0);
    return VEK_SUCCESS;
  }
  for (uint32_t i = 0; i < 8; ++i) Write(handle, SULTO_RSS_QUEUE_HASH + i, 0x07000000u);
  for (uint32_t i = 0; i < 10; ++i) {
    uint32_t word = 0;
    // The 40 key bytes go out as ten words. memcpy takes each word from the byte array without
    // asking for any alignment.
    memcpy(&word, &VekRssRandomKey[4 * i], 4);
    Write(handle, SULTO_RSS_KEY + i, word);
  }
  Write(handle, SULTO_RSS_CONTROL, 0x33);
  // Each word holds four one-byte entries, lowest entry in the low byte. The 128 entries map to
  // themselves: k = 1 gives q = 4 and the word 0x07060504, so entry 5 selects queue 5.
  for (uint32_t k = 0; k < 32; ++k) {
    uint32_t q = 4 * k;
    Write(handle, SULTO_RSS_REDIRECTION_TABLE + k,
          q | (q + 1) << 8 | (q + 2) << 16 | (q + 3) << 24);
  }
  return VEK_SUCCESS;
}

// The entry number is taken modulo 128, so 130 reads entry 2. The upper bits pick the word and the
// low two bits the byte: entry 5 is byte 1 of word 1.
uint32_t _VekSultoGetQueueFromRDTable(VekAdapterHandle handle, uint32_t entry) {
  uint32_t word = Read(handle, SULTO_RSS_REDIRECTION_TABLE + ((entry & 0x7F) >> 2));
  return (word >> (8 * (entry & 3))) & 0xFF;
}

VekStatus _VekSultoSetupVlanFiltering(VekAdapterHandle handle, uint8_t enable) {
  // Only 1 is accepted; any other value is refused before the table is touched.
  if (enable != 1) return VEK_INVALID_PARAMETER;
  for (uint32_t w = 0; w < SULTO_VLAN_TABLE_WORDS; ++w)
    Write(handle, SULTO_VLAN_TABLE + w, 0xFFFFFFFFu);
  Write(handle, SULTO_VLAN_TABLE + 1, 0);
  Write(handle, SULTO_VLAN_TABLE + SULTO_VLAN_TABLE_WORDS - 1, 0);
  return VEK_SUCCESS;
}

uint8_t _VekSultoIsVlanIdEnabled(VekAdapterHandle handle, uint32_t vlan) {
  // One bit for each VLAN id, 32 to a word: id 100 is bit 4 of word 3. The range test comes first,
  // so an id past the table is reported as off without reading a register beyond it.
  bool enabled = vlan < 32 * SULTO_VLAN_TABLE_WORDS &&
                 ((Read(handle, SULTO_VLAN_TABLE + vlan / 32) >> (vlan & 31)) & 1u) != 0;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Checking if Vlan: %d is enabled: %s\n",
                      static_cast<int>(vlan), enabled ? "TRUE" : "FALSE");
  return enabled ? 1 : 0;
}

/* ------------------------------------------------------------------------ */
/* Statistics                                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekSultoGetAdapterStatistics(VekAdapterHandle handle, void* buffer, uint32_t size) {
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  // A larger buffer is accepted, but only the first sizeof(SultoHwStats) bytes are written.
  if (size < sizeof(SultoHwStats)) return VEK_NOT_ENOUGH_SPACE;
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  // Brings the block's counters up to date before they are copied; if that fails, the caller's
  // buffer is left untouched.
  VekStatus status = _VekSultoUpdateTxRxStatistics(handle, 1, 1);
  if (status != VEK_SUCCESS) return status;
  memcpy(buffer, &block->stats, sizeof(SultoHwStats));
  return VEK_SUCCESS;
}

VekStatus _VekSultoClearAdapterStatistics(VekAdapterHandle handle) {
  VekMaskedDebugPrint(0x10018, "Entering %s\n", __func__);
  SultoAdapterInterface* block = _VekSultoInterface(handle);
  if (block == nullptr) return VEK_INVALID_ADAPTER_HANDLE;
  sulto_rebind_hw_stats(&block->hw, &block->stats);
  memset(&block->stats, 0, sizeof(block->stats));
  return VEK_SUCCESS;
}
