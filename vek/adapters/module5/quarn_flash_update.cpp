// Updating a family Quarn NVM from a whole image while the firmware runs:
// the kind of update the image needs, flat and structured updates module
// by module, the two-stage transitions between the structures (transition
// firmware, rearrangement of the flash, then the new image), the image
// validation against the running NVM, and the OEM post-update step.
//
// The reset grace register is held at 31 for the length of an update and
// written back on every path, refusals included.

#include <string.h>

#include <initializer_list>

#include "vek/adapters/module5/module5.h"

namespace {

constexpr uint32_t kMinimumImage = 0x400000;
constexpr uint32_t kHeaderFromEnd = 660;
// A structured update that fails on a module returns this OR the module id.
constexpr VekStatus kModuleUpdateFailed = 0xC86A2F00u;

QuarnHw* Hw(VekAdapterHandle handle) { return QuarnHwOf(_VekHandleToStructurePtr(handle)); }

void Report(VekProgressCallback progress, uint32_t percent) {
  if (progress != nullptr) progress(static_cast<uint8_t>(percent));
}

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The tools queue around firmware commands.
using ToolsQueue = QuarnToolsQueue;

// Write ownership of the NVM: Finish gives it back and returns the first
// failure of the call's result and the release; on an early return (a
// failure that is the call's result) the destructor gives it back.
class WriteOwnership {
 public:
  explicit WriteOwnership(VekAdapterHandle handle)
      : handle_(handle), status_(_VekModuleAcquireFlashOwnership(handle, 1)) {}
  ~WriteOwnership() {
    // Teardown of an early return: the call's own status is its result.
    if (status_ == VEK_SUCCESS && !finished_) (void)_VekModuleReleaseFlashOwnership(handle_);
  }
  VekStatus status() const { return status_; }
  VekStatus Finish(VekStatus result) {
    if (status_ != VEK_SUCCESS || finished_) return result;
    finished_ = true;
    return _VekFirstFailure(result, _VekModuleReleaseFlashOwnership(handle_));
  }

 private:
  VekAdapterHandle handle_;
  VekStatus status_;
  bool finished_ = false;
};

// Holds the reset grace register at 31 and writes the saved value back.
class GraceHold {
 public:
  explicit GraceHold(VekAdapterHandle handle)
      : handle_(handle),
        saved_(_VekReadMacReg(handle, QUARN_RESET_CONTROL)),
        status_(_VekModuleWriteMacRegister32(handle, QUARN_RESET_CONTROL, 31)) {}
  ~GraceHold() {
    // Teardown: the saved value goes back whatever the update answered.
    (void)_VekModuleWriteMacRegister32(handle_, QUARN_RESET_CONTROL, saved_);
  }
  VekStatus status() const { return status_; }

 private:
  VekAdapterHandle handle_;
  uint32_t saved_;
  VekStatus status_;
};

void SetTransition(VekAdapterHandle handle, uint8_t on) {
  QuarnInterfaceOf(handle)->StructureTransition = on;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Helpers                                                                  */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnSwitchNvmBank(VekAdapterHandle handle) {
  uint16_t control = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0x00, &control);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read NVM control word from device.");
    return status;
  }
  if ((control & 0x20) == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Correct NVM bank, we can procede with transition.");
    return VEK_SUCCESS;
  }
  uint32_t size = 0;
  status = _VekModuleGetFlashModuleSize(handle, 13, &size);
  if (status != VEK_SUCCESS || size == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read NVM bank size.");
    return status != VEK_SUCCESS ? status : VEK_FLASH_DOES_NOT_EXIST;
  }
  uint8_t* bank = static_cast<uint8_t*>(QUARN_ALLOCATE(size));
  if (bank == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't allocate memory for NVM bank.");
    return VEK_RESOURCE_ALLOCATION_FAILED;
  }
  status = _VekModuleReadFlashModule(handle, 13, 0, bank, size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read NVM bank.");
  } else {
    status = _VekModuleUpdateFlashModule(handle, 13, bank, size);
    if (status != VEK_SUCCESS) VekMaskedDebugPrint(VEK_DEBUG_FLASH, "NVM bank update failed.");
  }
  QUARN_FREE(bank);
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Exiting %s - status 0x%08X", __func__, status);
  return status;
}

VekStatus _VekQuarnRearrangeFlash(VekAdapterHandle handle, uint8_t mode) {
  QuarnHw* hw = Hw(handle);
  VekStatus status = VEK_TIMEOUT_ERROR;
  for (uint32_t attempt = 1; attempt <= 3; ++attempt) {
    VekStatus owned = _VekModuleAcquireFlashOwnership(handle, 1);
    if (owned != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't acquire flash ownership for write.");
      return owned;
    }
    status = VEK_TIMEOUT_ERROR;
    if (quarn_aq_rearrange_nvm(hw, mode, nullptr) != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error during execution of rearrangement command.");
      status = VEK_FLASH_WRITE_FAILED;
    } else {
      for (uint32_t poll = 0; poll < 1800; ++poll) {
        bool done = false, failed = false;
        if (!VekIsDriverlessMode()) {
          VekDelayMilliseconds(2);
          QuarnArqEventInfo event = {};
          QuarnStatus taken = quarn_clean_arq_element(hw, &event, nullptr);
          if (taken == QUARN_SUCCESS && event.desc.Opcode == 0x0703) {
            done = true;
          } else if (taken != QUARN_ERR_AQ_NO_WORK) {
            failed = true;
            status = VEK_FLASH_WRITE_FAILED;
          } else {
            VekDelayMilliseconds(100);
          }
        } else {
          VekStatus driver = _VekQuarnBaseDriverGetDriverStatus(handle);
          if (driver == VEK_SUCCESS) {
            done = true;
          } else if (driver == VEK_FLASH_BUSY) {
            VekDelayMicroseconds(100);
          } else {
            failed = true;
            status = driver;
          }
        }
        uint8_t percent = 0;
        if (quarn_aq_nvm_progress(hw, &percent, nullptr) == QUARN_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash rearrangemet progress: %d%%.", percent);
        } else {
          VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read rearrangemet progress.");
        }
        if (done) {
          VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash rearrangement finished successfully.");
          return _VekModuleReleaseFlashOwnership(handle);
        }
        if (failed) break;
      }
    }
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash rearrangement failed, %d attempts left.",
                        3 - attempt);
    // An ownership the firmware did not take back ends the attempts.
    VekStatus released = _VekModuleReleaseFlashOwnership(handle);
    if (released != VEK_SUCCESS) return _VekFirstFailure(status, released);
    VekDelayMilliseconds(2000);
  }
  return status;
}

VekStatus _VekQuarnPreUpdateEmpImage(VekAdapterHandle handle, uint8_t* image, uint32_t size) {
  uint32_t fpa = 0;
  uint8_t* module = nullptr;
  uint32_t moduleSize = 0;
  VekStatus status = _VekQuarnGetFlashModuleFpa(handle, 19, &fpa);
  if (status == VEK_SUCCESS) {
    status = _VekModuleGetModuleFromComboImage(handle, fpa, image, size, &module, &moduleSize);
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get ShadowRAM module from image",
                        status);
    return status;
  }
  if (moduleSize < 968 + 4 || moduleSize < 2 * 322 + 2) return VEK_FLASH_BAD_IMAGE;
  const uint16_t imageDevice = static_cast<uint16_t>(module[2 * 322] | module[2 * 322 + 1] << 8);
  if (!QuarnHasQuirk(imageDevice, kQuarnDoubleUpdate)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Double Update not applicable - DID not equal to 0x154B");
    return VEK_SUCCESS;
  }
  if (Get32(module + 60) != 1) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Double Update not applicable - LAN Module ID not equal to 0x1");
    return VEK_SUCCESS;
  }
  const uint32_t raw = Get32(module + 968);
  const uint32_t imageVersion = raw >> 16 | raw << 16;
  uint32_t running = 0;
  status = _VekQuarnGetFirmwareVersionFromDevice(handle, &running);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR 0x%X: Could not read FW Version for module EMP Image", status);
    return status;
  }
  if (imageVersion != running) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "WARNING: transition FW version do not match running FW version.");
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                      "Upgrading from NVM Image without Adaptive NVM support to one with this "
                      "support enabled.");
  status = _VekModuleGetModuleFromComboImage(handle, fpa, image, size, &module, &moduleSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get module %d from image", status,
                        fpa);
    return status;
  }
  status = _VekModuleUpdateFlashModule(handle, 19, module, moduleSize);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot pre-update (DCR185) EMP Image.",
                        status);
  }
  return status;
}

/* ------------------------------------------------------------------------ */
/* The flows                                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnWriteFlatFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       uint32_t flags, VekProgressCallback progress) {
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  uint8_t moduleFlags = 2;
  const bool keepMacs = (flags & 0x2) != 0, keepFeatures = (flags & 0x8) != 0;
  if (flags & 0x80000000u) {
    if (keepMacs && keepFeatures) {
      moduleFlags = 0;
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "No preservation selected.");
    } else {
      moduleFlags = 6;
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Partial preservation selected.");
    }
  } else if (keepMacs || keepFeatures) {
    moduleFlags = 6;
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Partial preservation selected.");
  } else {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Full preservation selected");
  }
  for (uint32_t id : {7u, 13u}) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Updating module 0x%X.", id);
    uint8_t* module = nullptr;
    uint32_t moduleSize = 0;
    VekStatus status =
        _VekModuleGetModuleFromComboImage(handle, id, image, size, &module, &moduleSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get module %d from image", status,
                          id);
      return status;
    }
    if (id == 7 && (flags & 0x4)) {
      Report(progress, 50);
      continue;
    }
    status = _VekQuarnUpdateFlashModuleEx(handle, id, moduleFlags, 0, module, moduleSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Failed updating module %d", status, id);
      return status;
    }
    Report(progress, id == 7 ? 50 : 100);
  }
  switch (QuarnInterfaceOf(handle)->BankIndication) {
    case 1:
      return tools.Finish(VEK_POWER_CYCLE_NEEDED);
    case 2:
      return tools.Finish(VEK_REBOOT_NEEDED);
    default:
      return tools.Finish(VEK_SUCCESS);
  }
}

VekStatus _VekQuarnWriteStructuredFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                             uint32_t flags, VekProgressCallback progress) {
  QuarnAdapterInterface* iface = QuarnInterfaceOf(handle);
  if (iface->StructureTransition) {
    iface->StructureTransition = 0;
  } else if ((flags & 0x20) == 0) {
    VekStatus status = _VekQuarnValidateImageForUpdate(handle, 0xFFFFFFFFu, image, size);
    if (status != VEK_SUCCESS) return status;
  }
  VekStatus status = _VekQuarnPreUpdateEmpImage(handle, image, size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "ERROR 0x%X: Cannot pre-update EMP Image to enable support for Adaptive "
                        "NVM.",
                        status);
    return status;
  }
  uint32_t ids[26];
  uint32_t count = 0;
  for (uint32_t id = 0; id <= 25; ++id) {
    if (_VekQuarnIsFlashModuleSupported(handle, id)) ids[count++] = id;
  }
  iface->StructureTransition = 0;

  uint16_t* fresh = nullptr;
  uint16_t* current = nullptr;
  status = VEK_SUCCESS;
  for (uint32_t n = 0; n < count && status == VEK_SUCCESS; ++n) {
    const uint32_t id = ids[n];
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Updating module 0x%X.", id);
    uint8_t* module = nullptr;
    uint32_t moduleSize = 0;
    VekStatus found =
        _VekModuleGetModuleFromComboImage(handle, id, image, size, &module, &moduleSize);
    if (found != VEK_SUCCESS || module == nullptr) {
      if (id == 12) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                            "WARNING: None-ANVM image skipping Metadata module update.");
        continue;
      }
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get module %d from image", found,
                          id);
      status = found != VEK_SUCCESS ? found : VEK_FLASH_BAD_IMAGE;
      break;
    }
    VekStatus written = VEK_SUCCESS;
    if (id == 0) {
      Report(progress, 5);
      const uint32_t words = moduleSize / 2;
      fresh = static_cast<uint16_t*>(QUARN_ALLOCATE(2ull * words + 2));
      current = static_cast<uint16_t*>(QUARN_ALLOCATE(2ull * words + 2));
      if (fresh == nullptr || current == nullptr) {
        status = VEK_RESOURCE_ALLOCATION_FAILED;
        break;
      }
      for (uint32_t w = 0; w < words; ++w) {
        fresh[w] = static_cast<uint16_t>(module[2 * w] | module[2 * w + 1] << 8);
      }
      if ((flags & 0x80000000u) == 0) {
        written = _VekQuarnPreserveMfpConfig(handle, fresh, words);
        if (written != VEK_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Can not update image to write");
        }
      }
      if (written == VEK_SUCCESS && (flags & 0x8) == 0) {
        written = _VekQuarnPreserveFeatureConfig(handle, fresh, words);
        if (written == VEK_FEATURE_NOT_ENABLED_IN_HW) {
          written = VEK_SUCCESS;
        } else if (written != VEK_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                              "ERROR: Can not update image to write"
                              " (preserve Feature "
                              "Configuration)");
        }
      }
      if (written == VEK_SUCCESS) written = _VekModuleReadEepromBuffer16(handle, 0, words, current);
      if (written == VEK_SUCCESS) {
        written = _VekModuleWriteEepromImage(handle, fresh, words, (flags & 0x2) ? 1 : 0, current);
      }
    } else if (id == 7 && (flags & 0x4)) {
      written = VEK_SUCCESS;
    } else {
      written = _VekModuleUpdateFlashModule(handle, id, module, moduleSize);
    }
    if (written != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Failed updating module %d", written, id);
      status = kModuleUpdateFailed | id;
      break;
    }
    Report(progress, (n + 1) * 100 / count);
  }
  if (status == VEK_SUCCESS && handle->MacType != QUARN_MACTYPE_QA04) {
    VekStatus oem = _VekModuleRunOemPostUpdate(handle);
    if (oem == VEK_NOT_IMPLEMENTED) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "OEM post update is not implemented.");
    } else if (oem != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR: Can't run OEM post update flow");
      status = oem;
    }
  }
  QUARN_FREE(fresh);
  QUARN_FREE(current);
  return status;
}

VekStatus _VekQuarnTransitionToFlatNvm(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                       uint32_t flags, VekProgressCallback progress) {
  if (_VekQuarnIsTransitionFwRunning(handle)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Transition to flat FW is already loaded.");
  } else {
    uint8_t* bank = nullptr;
    uint32_t bankSize = 0, empSize = 0;
    if (_VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize) !=
            VEK_SUCCESS ||
        bankSize < 2 * 0x43) {
      return VEK_FLASH_BAD_IMAGE;
    }
    const uint16_t pointer = static_cast<uint16_t>(bank[2 * 0x42] | bank[2 * 0x42 + 1] << 8);
    const uint32_t start =
        (pointer & 0x8000) ? static_cast<uint32_t>(pointer & 0x7FFF) * 4096u : pointer;
    uint32_t module13 = 0;
    if (_VekModuleGetFlashModuleSizeFromBuffer(handle, 13, image, size, &module13) != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read NVM bank module size from image.");
      return VEK_FLASH_BAD_IMAGE;
    }
    const uint64_t e = static_cast<uint64_t>(start) + module13;
    VekStatus status = _VekModuleGetFlashModuleSize(handle, 19, &empSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read EMP image module size.");
      return status;
    }
    if (e >= size || e + empSize > size) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "NVM bank 2 is beyond NVM size.");
      return VEK_FLASH_BAD_IMAGE;
    }
    status = _VekModuleUpdateFlashModule(handle, 19, image + e, empSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                          "Can't write transition FW during transition to flat NVM.");
      return status;
    }
    Report(progress, 5);
  }
  VekStatus status = _VekQuarnRearrangeFlash(handle, 0x20);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Flash rearrangement failed.");
    return status;
  }
  Report(progress, 10);
  WriteOwnership ownership(handle);
  if (ownership.status() != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't acquire flash ownership for write.");
    return ownership.status();
  }
  uint8_t* bank = nullptr;
  uint32_t bankSize = 0;
  status = _VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize);
  uint16_t* words = nullptr;
  if (status == VEK_SUCCESS) {
    words = static_cast<uint16_t*>(QUARN_ALLOCATE(bankSize + 2));
    if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    for (uint32_t w = 0; w < bankSize / 2; ++w) {
      words[w] = static_cast<uint16_t>(bank[2 * w] | bank[2 * w + 1] << 8);
    }
    status = _VekQuarnPreserveFieldsInTransitionToFlat(handle, flags, words, bankSize / 2);
    QUARN_FREE(words);
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't create PFA during transition to flat.");
    return status;
  }
  Report(progress, 15);
  SetTransition(handle, 0);
  status = _VekQuarnWriteFlatFlashImage(handle, image, size, flags, progress);
  if (status != VEK_SUCCESS && status != VEK_POWER_CYCLE_NEEDED && status != VEK_REBOOT_NEEDED) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't write flat NVM during transition to flat.");
    return status;
  }
  const VekStatus flatStatus = status;
  uint32_t deviceTrack = 0;
  status = _VekModuleReadETrackId(handle, &deviceTrack);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read ETrack ID from device.");
    return status;
  }
  status = _VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize);
  if (status != VEK_SUCCESS || bankSize < 2 * 0x2F) return VEK_FLASH_BAD_IMAGE;
  const uint32_t imageTrack = static_cast<uint32_t>(bank[2 * 0x2E] | bank[2 * 0x2E + 1] << 8)
                                  << 16 |
                              static_cast<uint32_t>(bank[2 * 0x2D] | bank[2 * 0x2D + 1] << 8);
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Device Etrack ID %#X, Image Etrack ID %#X.", deviceTrack,
                      imageTrack);
  if (deviceTrack != imageTrack) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Device Etrack Id doesn't mach with image ETrack Id - update failed.");
    return VEK_FLASH_WRITE_FAILED;
  }
  return ownership.Finish(flatStatus);
}

VekStatus _VekQuarnTransitionToStructuredNvm(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                             uint32_t flags, VekProgressCallback progress) {
  if (!_VekQuarnIsTransitionFwRunning(handle)) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Error. TFW is not loaded, transition can't be completed.");
    return VEK_FLASH_BAD_IMAGE;
  }
  VekStatus status = _VekQuarnRearrangeFlash(handle, 0x40);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Flash rearrangement failed in transition to structured NVM.");
    return status;
  }
  uint8_t* bank = nullptr;
  uint32_t bankSize = 0;
  status = _VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize);
  if (status == VEK_SUCCESS) {
    // The carried addresses go into the image's own bank, in place.
    uint16_t* words = static_cast<uint16_t*>(QUARN_ALLOCATE(bankSize + 2));
    if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
    for (uint32_t w = 0; w < bankSize / 2; ++w) {
      words[w] = static_cast<uint16_t>(bank[2 * w] | bank[2 * w + 1] << 8);
    }
    status = _VekQuarnPreserveFieldsInTransitionToStructured(handle, flags, words, bankSize / 2);
    if (status == VEK_SUCCESS) {
      for (uint32_t w = 0; w < bankSize / 2; ++w) {
        bank[2 * w] = words[w] & 0xFF;
        bank[2 * w + 1] = words[w] >> 8;
      }
    }
    QUARN_FREE(words);
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Preservation faild in transition to structured NVM.");
    return status;
  }
  status = _VekQuarnWriteStructuredFlashImage(handle, image, size, flags | 0x8000000Au, progress);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                        "Structured to structured update failed during transition to structured "
                        "NVM.");
  }
  return status;
}

VekStatus _VekQuarnWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                           uint32_t flags, VekProgressCallback progress) {
  GraceHold grace(handle);
  if (image == nullptr || size < kMinimumImage) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Incorrect image size (image to small).");
    return VEK_FLASH_BAD_IMAGE;
  }
  if (grace.status() != VEK_SUCCESS) return grace.status();
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't acquire tool AQ.");
    return tools.status();
  }
  uint32_t type = 0;
  VekStatus status = _VekQuarnGetRequiredUpdateType(handle, &type, image, size);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't retrieve required update type.");
    return status;
  }
  switch (type) {
    case 1: {
      SetTransition(handle, 0);
      uint8_t* bank = nullptr;
      uint32_t bankSize = 0;
      status = _VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize);
      if (status != VEK_SUCCESS || bankSize < 2 * 0x11) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Error: Both SR basic banks are invalid.");
        status = status != VEK_SUCCESS ? status : VEK_FLASH_BAD_IMAGE;
        break;
      }
      if (bank[2 * 0x10 + 1] & 0x80) {
        status = _VekQuarnSwitchNvmBank(handle);
        if (status != VEK_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                              "Error: can't switch NVM banks for transition to structured.");
          break;
        }
        Report(progress, 5);
      }
      status = _VekQuarnWriteFlatFlashImage(handle, image, size, flags, progress);
      break;
    }
    case 2:
      SetTransition(handle, 0);
      status = _VekQuarnWriteStructuredFlashImage(handle, image, size, flags, progress);
      break;
    case 3:
      SetTransition(handle, 1);
      status = _VekQuarnTransitionToFlatNvm(handle, image, size, flags, progress);
      break;
    case 4:
      SetTransition(handle, 1);
      status = _VekQuarnTransitionToStructuredNvm(handle, image, size, flags, progress);
      break;
    default:
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Not supported update type.");
      status = VEK_FLASH_BAD_IMAGE;
      break;
  }
  SetTransition(handle, 0);
  return tools.Finish(status);
}

/* ------------------------------------------------------------------------ */
/* Slots 201 and 206                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnValidateImageForUpdate(VekAdapterHandle handle, uint32_t flags, uint8_t* image,
                                          uint32_t size) {
  QuarnHw* hw = Hw(handle);
  if (flags & 0x02) {
    uint8_t* bank = nullptr;
    uint32_t bankSize = 0;
    VekStatus status = _VekModuleGetModuleFromComboImage(handle, 0, image, size, &bank, &bankSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get module %d from image", status,
                          0);
      return status;
    }
    for (uint32_t id : {28u, 29u}) {
      uint32_t pointer = 0;
      status = _VekQuarnGetFlashModulePointerOffset(handle, id, &pointer);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get FPA module %d pointer offset",
                            status, id);
        return status;
      }
      uint16_t device = 0;
      status = _VekModuleReadEeprom16(handle, pointer + 1, &device);
      if (status != VEK_SUCCESS || 2ull * (pointer + 2) > bankSize) {
        status = status != VEK_SUCCESS ? status : VEK_FLASH_BAD_IMAGE;
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get FPA module %d size", status,
                            id);
        return status;
      }
      const uint16_t inImage =
          static_cast<uint16_t>(bank[2 * (pointer + 1)] | bank[2 * (pointer + 1) + 1] << 8);
      if (inImage != device) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: FPA Module %d size mismatch",
                            VEK_FLASH_BAD_IMAGE, id);
        return VEK_FLASH_BAD_IMAGE;
      }
    }
  }
  if ((flags & 0x3D) == 0) return VEK_SUCCESS;
  for (uint32_t id = 0; id <= 25; ++id) {
    if (!_VekQuarnIsFlashModuleSupported(handle, id) || !_VekQuarnIsFlashModuleSigned(handle, id)) {
      continue;
    }
    uint8_t* module = nullptr;
    uint32_t moduleSize = 0;
    VekStatus status =
        _VekModuleGetModuleFromComboImage(handle, id, image, size, &module, &moduleSize);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_FLASH, "ERROR 0x%X: Cannot get module %d from image", status,
                          id);
      return status;
    }
    uint32_t header = 0;
    if (id != 19) {
      if (moduleSize < kHeaderFromEnd) return VEK_FLASH_BAD_IMAGE;
      header = moduleSize - kHeaderFromEnd;
    }
    if (static_cast<uint64_t>(header) + kHeaderFromEnd > moduleSize) return VEK_FLASH_BAD_IMAGE;
    struct Field {
      uint32_t flag;
      uint32_t at;
      uint32_t length;
      const char* readFailure;
      const char* mismatch;
    };
    static const Field kFields[] = {
        {0x04, 60, 4, "ERROR 0x%X: Could not read LAD ModuleID for module %d",
         "ERROR 0x%X: LAD ModuleID for module %d do not match"},
        {0x08, 24, 4, "ERROR 0x%X: Could not read Module Size for module %d",
         "ERROR 0x%X: Module Size for module %d do not match"},
        {0x01, 40, 4, "ERROR 0x%X: Could not read module %d Security Revision", nullptr},
        {0x10, 644, 2, "ERROR 0x%X: Could not read DeviceID for module %d",
         "ERROR 0x%X: Device ID for module %d do not match"},
        {0x20, 128, 260, "ERROR 0x%X: Could not read module %d RSA Private Key",
         "ERROR 0x%X: RSA Private Key for module %d do not match"},
    };
    for (const Field& f : kFields) {
      if ((flags & f.flag) == 0) continue;
      uint8_t flash[260] = {};
      const uint8_t* mine = module + header + f.at;
      status = _VekModuleReadFlashModule(handle, id, header + f.at, flash, f.length);
      if (status != VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, f.readFailure, status, id);
        return status;
      }
      if (f.flag == 0x01) {
        status = _VekQuarnDiscoverCapabilities(handle, 0);
        if (status == VEK_AQ_CRITICAL_ERROR) {
          // The critical error is the result; the reset only brings the
          // queue back for the calls that follow.
          (void)_VekQuarnResetAdminQ(handle);
          return status;
        }
        const uint32_t imageRevision = Get32(mine), flashRevision = Get32(flash);
        const bool disabled = hw->func_caps.sec_rev_disabled;
        VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                            disabled ? "FW disables sec_rev check" : "FW enables sec_rev check");
        if (imageRevision < flashRevision) {
          if (!disabled) {
            VekMaskedDebugPrint(VEK_DEBUG_FLASH,
                                "ERROR 0x%X: Module %d has Security Revision lower than one in "
                                "running NVM",
                                VEK_FLASH_BAD_IMAGE, id);
            return VEK_FLASH_BAD_IMAGE;
          }
          VekMaskedDebugPrint(VEK_DEBUG_FLASH, "NvmImageFieleValue<NvmValue\n, %d, %d",
                              imageRevision, flashRevision);
        }
        continue;
      }
      if (memcmp(mine, flash, f.length) != 0) {
        VekMaskedDebugPrint(VEK_DEBUG_FLASH, f.mismatch, VEK_FLASH_BAD_IMAGE, id);
        return VEK_FLASH_BAD_IMAGE;
      }
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnRunOemPostUpdate(VekAdapterHandle handle) {
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  QuarnStatus status = quarn_aq_oem_post_update(Hw(handle), nullptr, 0, nullptr);
  if (status == QUARN_SUCCESS || status == QUARN_ERR_NOT_IMPLEMENTED) {
    return tools.Finish(VEK_SUCCESS);
  }
  return VEK_AQ_COMMAND_FAILED;
}
