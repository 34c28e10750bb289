// Module 5's EEPROM is the controller's shadow RAM: 16-bit words that the
// firmware serves out of the NIC flash. This file holds its size, words and
// word ranges, the software checksum, the ETrack id and version words, the
// NVM ownership around every access, the wait for the firmware's
// completion event after an NVM write, and the same operations through the
// operating system's network driver in driverless mode.

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "vek/adapters/module5/module5.h"
#include "vek/src/linux/library/adapter_attach.h"

namespace {

constexpr uint32_t kCompletionTimeoutMs = 80000;
constexpr uint32_t kSlowCompletionTimeoutMs = 200000;
// Unrelated events taken while waiting for one completion: a firmware that
// floods the queue must not keep the wait going for ever.
constexpr uint32_t kMaxEventsPerWait = 10000;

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

QuarnHw* Hw(VekAdapterHandle handle) { return QuarnHwOf(_VekHandleToStructurePtr(handle)); }

// Polls the shadow-RAM control register's done bit every 10 us, 5 ms in all.
bool SrDone(VekAdapterHandle handle, uint32_t* control) {
  for (uint32_t waited = 0; waited <= 5000; waited += 10) {
    *control = _VekReadMacReg(handle, QUARN_SR_CONTROL);
    if (*control != 0xFFFFFFFFu && (*control & QUARN_SR_DONE) != 0) return true;
    VekDelayMicroseconds(10);
  }
  return false;
}

// 0xBABA minus the sum of every word but the checksum word and the two
// 512-word areas the pointer words name.
uint16_t Checksum(const uint16_t* words, uint32_t count, uint16_t vpd, uint16_t alt) {
  uint16_t sum = 0;
  for (uint32_t w = 0; w < count; ++w) {
    if (w == QUARN_SR_SW_CHECKSUM_WORD || (w >= vpd && w < vpd + 512u) ||
        (w >= alt && w < alt + 512u)) {
      continue;
    }
    sum = static_cast<uint16_t>(sum + words[w]);
  }
  return static_cast<uint16_t>(0xBABA - sum);
}

}  // namespace

uint32_t _VekQuarnGetFlashProgrammingMode(VekAdapterHandle handle) {
  QuarnHw* hw = Hw(handle);
  return hw != nullptr && hw->nvm.blank_nvm_mode ? 1 : 0;
}

VekStatus _VekQuarnGetShadowRamSize(VekAdapterHandle handle, uint32_t* size) {
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if ((adapter->InitFlags & VEK_ADAPTER_INIT_NVM) == 0) {
    *size = 0;
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                        "_VekQuarnGetShadowRamSize: Access to the Shadow RAM (aka EEPROM) was not "
                        "initialized. Use the proper init level.");
    return VEK_SUCCESS;
  }
  *size = Hw(handle)->nvm.sr_size;
  adapter->Eeprom.SizeInWords = *size;
  adapter->Eeprom.Kind = VEK_EEPROM_KIND_FLASH;
  adapter->Eeprom.Present = 1;
  adapter->Eeprom.Filled = 1;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* NVM ownership                                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnAcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting) {
  if (_VekQuarnGetFlashProgrammingMode(handle) == 1) return VEK_SUCCESS;
  const bool debug = QuarnDebugFirmware(handle);
  VekStatus status = _VekQuarnAquireToolsAq(handle);
  if (status != VEK_SUCCESS) return debug ? VEK_SUCCESS : status;
  if (quarn_acquire_nvm(Hw(handle), forWriting == 1 ? 2 : 1) != QUARN_SUCCESS) {
    if (debug) {
      // A debug firmware may refuse; the access goes on and releases as usual.
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                          "NVM ownership refused; ignored with a debug firmware\n");
      return VEK_SUCCESS;
    }
    (void)_VekQuarnReleaseToolsAq(handle);  // teardown: the refusal is the result
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnReleaseFlashOwnership(VekAdapterHandle handle) {
  if (_VekQuarnGetFlashProgrammingMode(handle) == 1) return VEK_SUCCESS;
  if (QuarnDebugFirmware(handle)) {
    // A debug firmware may have refused the NVM and the tools queue at the
    // acquisition, which went on without them; the release goes on likewise.
    (void)quarn_release_nvm(Hw(handle));
    (void)_VekQuarnEndToolsAqUse(handle);
    return VEK_SUCCESS;
  }
  if (quarn_release_nvm(Hw(handle)) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "NVM ownership not released by the firmware\n");
    if (!_VekQuarnDeviceAnswers(handle)) {
      // A device gone from the bus holds nothing for anyone any more: the
      // hold ends (the tools queue's use too), and the release still fails.
      (void)_VekQuarnEndToolsAqUse(handle);  // teardown: the gone device is the result
      handle->Flash.ReadOwnershipHeld = 0;
      handle->Flash.WriteOwnershipHeld = 0;
      return VEK_HARDWARE_FAILURE;
    }
    // An NVM the firmware did not take back stays with this owner, and so
    // does the tools queue it is released through, so that the release can
    // be tried again.
    return VEK_AQ_COMMAND_FAILED;
  }
  // The firmware has the NVM back: the ownership ends here, also when the
  // tools queue it went through could not be put to rest (that failure is
  // the result).
  const VekStatus tools = _VekQuarnEndToolsAqUse(handle);
  if (tools != VEK_SUCCESS) {
    handle->Flash.ReadOwnershipHeld = 0;
    handle->Flash.WriteOwnershipHeld = 0;
  }
  return tools;
}

VekStatus _VekQuarnHoldNvmForReading(VekAdapterHandle handle) {
  QuarnAdapterInterface* iface = QuarnInterfaceOf(handle);
  if (iface == nullptr) return _VekModuleAcquireFlashOwnership(handle, 0);
  if (iface->NvmReadHoldDepth > 0 && handle->Flash.ReadOwnershipHeld != 0) {
    ++iface->NvmReadHoldDepth;
    return VEK_SUCCESS;
  }
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 0);
  if (status == VEK_SUCCESS) ++iface->NvmReadHoldDepth;
  return status;
}

VekStatus _VekQuarnEndNvmReadHold(VekAdapterHandle handle) {
  QuarnAdapterInterface* iface = QuarnInterfaceOf(handle);
  if (iface != nullptr && iface->NvmReadHoldDepth > 1) {
    --iface->NvmReadHoldDepth;
    return VEK_SUCCESS;
  }
  // The outermost hold gives the ownership back; a release the firmware
  // refuses leaves it held, as the release reports.
  if (iface != nullptr) iface->NvmReadHoldDepth = 0;
  return _VekModuleReleaseFlashOwnership(handle);
}

VekStatus _VekQuarnBaseDriverAcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting) {
  (void)handle;
  (void)forWriting;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnBaseDriverReleaseFlashOwnership(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Words                                                                    */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnReadShadowRam16(VekAdapterHandle handle, uint32_t offset, uint16_t* value) {
  QuarnHw* hw = Hw(handle);
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (offset >= hw->nvm.sr_size) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s: Offset is beyond Shadow RAM limit.", __func__);
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status = _VekQuarnHoldNvmForReading(handle);
  if (status != VEK_SUCCESS) return status;
  QuarnStatus read = __quarn_read_nvm_word(hw, static_cast<uint16_t>(offset), value);
  const VekStatus released = _VekQuarnEndNvmReadHold(handle);
  if (read != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                        "_VekQuarnReadShadowRam16: Failed to read the Shadow RAM word 0x%x",
                        offset);
    return VEK_AQ_COMMAND_FAILED;
  }
  return released;
}

VekStatus _VekQuarnReadShadowRamBuffer16(VekAdapterHandle handle, uint32_t offset, uint32_t count,
                                         uint16_t* buffer) {
  uint32_t size = 0;
  if (buffer == nullptr || count == 0) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (offset + count - 1 >= size || count > 0xFFFF) return VEK_INVALID_PARAMETER;
  status = _VekQuarnHoldNvmForReading(handle);
  if (status != VEK_SUCCESS) return status;
  uint16_t words = static_cast<uint16_t>(count);
  QuarnStatus read =
      __quarn_read_nvm_buffer(Hw(handle), static_cast<uint16_t>(offset), &words, buffer);
  return _VekFirstFailure(read == QUARN_SUCCESS ? VEK_SUCCESS : VEK_AQ_COMMAND_FAILED,
                          _VekQuarnEndNvmReadHold(handle));
}

VekStatus _VekQuarnWriteShadowRam16(VekAdapterHandle handle, uint32_t offset, uint16_t value) {
  QuarnHw* hw = Hw(handle);
  if (offset >= hw->nvm.sr_size) return VEK_INVALID_PARAMETER;
  if (_VekQuarnGetFlashProgrammingMode(handle) == 1) {
    // The register path. The address of the previous access is cleared
    // from the control value before the new one goes in.
    uint32_t control = 0;
    if (!SrDone(handle, &control)) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                          "%s: Failed to write the Shadow RAM word (timeout) 0x%x", __func__,
                          offset);
      return VEK_EEPROM_WRITE_FAILURE;
    }
    VekStatus written = _VekModuleWriteMacRegister32(handle, QUARN_SR_DATA, value);
    if (written == VEK_SUCCESS) {
      written = _VekModuleWriteMacRegister32(handle, QUARN_SR_CONTROL,
                                             (control & ~QUARN_SR_ADDRESS_FIELD) | 0x60000000u |
                                                 ((offset << 14) & QUARN_SR_ADDRESS_FIELD));
    }
    if (written != VEK_SUCCESS) return written;
    if (!SrDone(handle, &control)) {
      VekMaskedDebugPrint(VEK_DEBUG_EEPROM,
                          "%s: Failed to write the Shadow RAM word (timeout) 0x%x", __func__,
                          offset);
      return VEK_EEPROM_WRITE_FAILURE;
    }
    return VEK_SUCCESS;
  }
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  uint16_t word = value;
  if (__quarn_write_nvm_word(hw, offset, &word) == QUARN_SUCCESS) {
    status = _VekQuarnWaitForNvmUpdateCompletion(handle, 0, 2 * offset, 2);
  } else if (hw->aq.asq_last_status == 1) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s: Failed to write the Shadow RAM RO word 0x%x",
                        __func__, offset);
    status = VEK_RO_WORD_WRITE_FAILED;
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "%s: Failed to write the Shadow RAM word 0x%x", __func__,
                        offset);
    status = VEK_EEPROM_WRITE_FAILURE;
  }
  return _VekFirstFailure(status, _VekModuleReleaseFlashOwnership(handle));
}

VekStatus _VekQuarnWaitForNvmUpdateCompletion(VekAdapterHandle handle, uint8_t modulePointer,
                                              uint32_t byteOffset, uint16_t byteLength) {
  QuarnAdapterInterface* iface = QuarnInterfaceOf(handle);
  QuarnHw* hw = &iface->Hw;
  const uint32_t limit = iface->NvmSlowCompletion ? kSlowCompletionTimeoutMs : kCompletionTimeoutMs;
  uint32_t waited = 0;
  uint32_t events = 0;
  uint16_t pending = 0;
  for (;;) {
    VekDelayMilliseconds(2);
    QuarnArqEventInfo event = {};
    pending = 0;
    QuarnStatus status = quarn_clean_arq_element(hw, &event, &pending);
    if (status == QUARN_ERR_AQ_NO_WORK) {
      VekDelayMilliseconds(100);
      waited += 100;
    } else if (status != QUARN_SUCCESS) {
      ++events;
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "%s - SC error %d on AQ (0x%X) ", __func__, status,
                          event.desc.Opcode);
      if (event.desc.Opcode == 0x0703) break;
      // No queue to take events from (or a head beyond the ring: a device
      // gone from the bus): no completion can come.
      if (status == QUARN_ERR_AQ_NOT_INIT) break;
    } else {
      ++events;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&event.desc.Param0);
      uint16_t length = static_cast<uint16_t>(p[2] | p[3] << 8);
      uint32_t offset = static_cast<uint32_t>(p[4] | p[5] << 8 | p[6] << 16 | p[7] << 24);
      if (event.desc.Opcode == 0x0703 && p[1] == modulePointer && offset == byteOffset &&
          length == byteLength) {
        return VEK_SUCCESS;
      }
    }
    if (events >= kMaxEventsPerWait) break;
    if (pending == 0 && waited >= limit) break;
  }
  VekMaskedDebugPrint(VEK_DEBUG_ERROR, "Function %s returned error 0x%X - %s", __func__,
                      VEK_AQ_COMMAND_FAILED, VekGetStatusCodeDescription(VEK_AQ_COMMAND_FAILED));
  return VEK_AQ_COMMAND_FAILED;
}

/* ------------------------------------------------------------------------ */
/* Checksums                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnCalculateShadowRamSwChecksum(VekAdapterHandle handle, uint16_t* checksum) {
  if (checksum == nullptr) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  QuarnStatus computed = quarn_calc_nvm_checksum(Hw(handle), checksum);
  return _VekFirstFailure(computed == QUARN_SUCCESS ? VEK_SUCCESS : VEK_MNG_CRC_CALC_FAILED,
                          _VekModuleReleaseFlashOwnership(handle));
}

VekStatus _VekQuarnVerifyShadowRamSwChecksum(VekAdapterHandle handle) {
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  QuarnStatus valid = quarn_validate_nvm_checksum(Hw(handle), nullptr);
  return _VekFirstFailure(valid == QUARN_SUCCESS ? VEK_SUCCESS : VEK_MNG_CRC_CALC_FAILED,
                          _VekModuleReleaseFlashOwnership(handle));
}

VekStatus _VekQuarnUpdateShadowRamSwChecksum(VekAdapterHandle handle) {
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  if (quarn_update_nvm_checksum(Hw(handle)) == QUARN_SUCCESS) {
    status = _VekQuarnWaitForNvmUpdateCompletion(handle, 0, 2 * QUARN_SR_SW_CHECKSUM_WORD, 2);
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to update checksum");
    status = VEK_EEPROM_WRITE_FAILURE;
  }
  return _VekFirstFailure(status, _VekModuleReleaseFlashOwnership(handle));
}

/* ------------------------------------------------------------------------ */
/* Through the OS network driver                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnBaseDriverReadEeprom16(VekAdapterHandle handle, uint32_t offset,
                                          uint16_t* value) {
  uint32_t size = 0;
  if (value == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Invalid parameter.");
    return VEK_INVALID_PARAMETER;
  }
  if (_VekModuleGetEepromSize(handle, &size) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Can not retrieve Eeprom size.");
    return VEK_EEPROM_SIZE_INCORRECT;
  }
  if (offset >= size) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Offset is beyond Eeprom/Shadow RAM limit.");
    return VEK_INVALID_PARAMETER;
  }
  return DriverCall([&] { return _VekBaseDriverReadEeprom16(handle, offset, value); });
}

VekStatus _VekQuarnBaseDriverReadEepromBuffer16(VekAdapterHandle handle, uint32_t offset,
                                                uint32_t count, uint16_t* buffer) {
  uint32_t size = 0;
  if (buffer == nullptr || count == 0) return VEK_INVALID_PARAMETER;
  if (_VekModuleGetEepromSize(handle, &size) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Can not retrieve Eeprom size.");
    return VEK_EEPROM_SIZE_INCORRECT;
  }
  if (offset + count - 1 >= size) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Offset is beyond Eeprom limit.");
    return VEK_INVALID_PARAMETER;
  }
  return _VekQuarnBaseDriverReadFlashModule(handle, 0, 2 * offset,
                                            reinterpret_cast<uint8_t*>(buffer), 2 * count);
}

VekStatus _VekQuarnBaseDriverWriteEeprom16(VekAdapterHandle handle, uint32_t offset,
                                           uint16_t value) {
  uint32_t size = 0;
  if (_VekModuleGetEepromSize(handle, &size) != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Can not retrieve Eeprom size.");
    return VEK_EEPROM_SIZE_INCORRECT;
  }
  if (offset >= size) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Offset is beyond Eeprom limit.");
    return VEK_INVALID_PARAMETER;
  }
  VekStatus status =
      DriverCall([&] { return _VekBaseDriverWriteEeprom16(handle, 3, offset, &value); });
  // The driver takes the word and writes it afterwards: a driver that then
  // reports an error, or never finishes, did not write it.
  VekStatus ready = _VekQuarnBaseDriverWaitForDriverReadiness(handle, 180000, 100000);
  if (status == VEK_SUCCESS && ready != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Waiting for completion timeout.");
    status = ready;
  }
  return status;
}

VekStatus _VekQuarnBaseDriverUpdateEepromChecksum(VekAdapterHandle handle) {
  uint16_t value = 0xBABA;
  VekStatus status = DriverCall(
      [&] { return _VekBaseDriverWriteEeprom16(handle, 1, QUARN_SR_SW_CHECKSUM_WORD, &value); });
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Timeout while sending IOCLT.");
    return status;
  }
  status = _VekQuarnBaseDriverWaitForDriverReadiness(handle, 180000, 100000);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Waiting for completion timeout.");
    return status;
  }
  status = DriverCall([&] {
    return _VekBaseDriverWriteFlash(handle, 4, 0, 0, reinterpret_cast<uint8_t*>(&value), 1);
  });
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Can't update EEPROM checksum.");
    return status;
  }
  status = _VekQuarnBaseDriverWaitForDriverReadiness(handle, 180000, 100000);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Error: Waiting for checksum update completion timeout.");
  }
  return status;
}

VekStatus _VekQuarnBaseDriverVerifyShadowRamSwChecksum(VekAdapterHandle handle) {
  uint32_t size = 0;
  VekStatus status = _VekModuleGetEepromSize(handle, &size);
  if (status != VEK_SUCCESS) return status;
  if (size == 0 || size <= QUARN_SR_SW_CHECKSUM_WORD) return VEK_EEPROM_SIZE_INCORRECT;
  uint16_t* words = static_cast<uint16_t*>(QUARN_ALLOCATE(2 * size));
  if (words == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "Can't allocate memory for Shadoe RAM module");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  uint16_t stored = 0, vpd = 0, alt = 0;
  status = _VekModuleReadEeprom16(handle, QUARN_SR_SW_CHECKSUM_WORD, &stored);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, 0x2F, &vpd);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, 0x3E, &alt);
  if (status == VEK_SUCCESS) status = _VekModuleReadEepromBuffer16(handle, 0, size, words);
  if (status == VEK_SUCCESS && Checksum(words, size, vpd, alt) != stored) {
    status = VEK_MNG_CRC_CALC_FAILED;
  }
  QUARN_FREE(words);
  return status;
}

VekStatus _VekQuarnBaseDriverGetDriverStatus(VekAdapterHandle handle) {
  uint8_t state = 0;
  VekStatus status =
      DriverCall([&] { return _VekBaseDriverReadFlashEx(handle, 6, 15, 0, &state, 1); });
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Reading driver status failed with error 0x%X.", status);
    return VEK_IO_FAILURE;
  }
  switch (state) {
    case 0:
      return VEK_SUCCESS;
    case 1:
      return VEK_FLASH_READ_ACTIVE;
    case 2:
      return VEK_FLASH_WRITE_ACTIVE;
    case 3:
    case 4:
      return VEK_FLASH_BUSY;
    case 5:
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "Read/write flash via Base Driver error reported by driver.");
      return VEK_FLASH_IMAGE_AUTH_FAILED;
    default:
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Unexpected status returned from driver.");
      return VEK_IOCTL_FAILED;
  }
}

VekStatus _VekQuarnBaseDriverWaitForDriverReadiness(VekAdapterHandle handle, uint32_t timeoutMs,
                                                    uint32_t stepUs) {
  if (stepUs == 0 || timeoutMs == 0 || stepUs > static_cast<uint64_t>(timeoutMs) * 1000) {
    return VEK_SUCCESS;
  }
  uint64_t waitedUs = 0;
  for (;;) {
    VekStatus status = _VekQuarnBaseDriverGetDriverStatus(handle);
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Returned status from driver 0x%X.", status);
    if (status == VEK_FLASH_READ_ACTIVE || status == VEK_FLASH_WRITE_ACTIVE) return VEK_SUCCESS;
    if (status != VEK_FLASH_BUSY) return status;
    if (waitedUs >= static_cast<uint64_t>(timeoutMs) * 1000) return VEK_TIMEOUT_ERROR;
    VekDelayMicroseconds(stepUs);
    waitedUs += stepUs;
  }
}

VekStatus _VekQuarnBaseDriverStopTransaction(VekAdapterHandle handle, uint8_t moduleId) {
  uint32_t pointer = 0;
  if (moduleId != 0) {
    VekStatus status = _VekQuarnGetFlashModulePointerOffset(handle, moduleId, &pointer);
    if (status != VEK_SUCCESS) return status;
  }
  uint8_t zero = 0;
  return DriverCall([&] { return _VekBaseDriverWriteFlash(handle, 2, pointer, 0, &zero, 1); });
}

/* ------------------------------------------------------------------------ */
/* ETrack id, versions, pointer words                                       */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnReadETrackId(VekAdapterHandle handle, uint32_t* eTrackId) {
  if (eTrackId == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t low = 0, high = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0x2D, &low);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, 0x2E, &high);
  if (status == VEK_SUCCESS) *eTrackId = static_cast<uint32_t>(high) << 16 | low;
  return status;
}

VekStatus _VekQuarnWriteETrackId(VekAdapterHandle handle, uint32_t eTrackId) {
  VekStatus status = _VekModuleWriteEeprom16(handle, 0x2D, eTrackId & 0xFFFF);
  if (status == VEK_SUCCESS) status = _VekModuleWriteEeprom16(handle, 0x2E, eTrackId >> 16);
  if (status == VEK_SUCCESS) status = _VekModuleUpdateEepromChecksum(handle);
  return status;
}

VekStatus _VekQuarnGetEepromVersion(VekAdapterHandle handle, char* version) {
  if (version == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t v = 0, map = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0x18, &v);
  if (status == VEK_SUCCESS) status = _VekModuleReadEeprom16(handle, 0x29, &map);
  if (status != VEK_SUCCESS) return status;
  VekPrintStringFormattedSafe(version, 64, "%.1x.%02x MAP%.1x.%02x", v >> 12, v & 0xFF, map >> 12,
                              map & 0xFF);
  return VEK_SUCCESS;
}

uint8_t _VekQuarnIsShadowRamWordAPointer(VekAdapterHandle handle, uint32_t word) {
  if (word == 0x03) return handle->MacType == QUARN_MACTYPE_QA04 ? 0 : 1;
  if (word >= 0x03 && word <= 0x0F) return 1;
  for (uint32_t w : {0x16u, 0x17u, 0x27u, 0x28u, 0x2Fu, 0x30u, 0x31u, 0x37u, 0x38u, 0x3Au,
                     0x3Bu, 0x3Cu, 0x40u, 0x46u, 0x44u, 0x42u, 0x48u, 0x49u, 0x4Du, 0x4Eu}) {
    if (word == w) return 1;
  }
  return 0;
}

VekStatus _VekQuarnGetOriginalETrackIdOffset(uint32_t* offset) {
  if (offset == nullptr) return VEK_INVALID_PARAMETER;
  *offset = 0x34;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnReadWord(VekAdapterHandle handle, uint32_t offset, uint16_t* value,
                            const uint16_t* image, uint32_t imageWords) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (image != nullptr) {
    if (offset >= imageWords) return VEK_EEPROM_BAD_INDEX;
    *value = image[offset];
    return VEK_SUCCESS;
  }
  if (_VekQuarnGetFlashProgrammingMode(handle) == 1) {
    uint32_t bank = 0;
    VekStatus status = _VekQuarnBlankFlashGetShadowRamPointer(handle, &bank);
    if (status != VEK_SUCCESS) return status;
    return _VekModuleReadFlash16(handle, bank + 2 * offset, value);
  }
  return _VekModuleReadEeprom16(handle, offset, value);
}

VekStatus _VekQuarnGetNvmMapVersion(VekAdapterHandle handle, uint16_t* mapVersion,
                                    uint16_t* secondMapVersion, const uint16_t* image,
                                    uint32_t imageWords) {
  if (mapVersion == nullptr && secondMapVersion == nullptr) return VEK_INVALID_PARAMETER;
  if (mapVersion != nullptr) {
    VekStatus status = _VekQuarnReadWord(handle, 0x29, mapVersion, image, imageWords);
    if (status != VEK_SUCCESS) return status;
    if (*mapVersion == 0xFFFF) return VEK_FLASH_BAD_INDEX;
  }
  if (secondMapVersion != nullptr) {
    VekStatus status = _VekQuarnReadWord(handle, 0x2B, secondMapVersion, image, imageWords);
    if (status != VEK_SUCCESS) return status;
    if (*secondMapVersion == 0xFFFF) *secondMapVersion = 0;
  }
  return VEK_SUCCESS;
}
