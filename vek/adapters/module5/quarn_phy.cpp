// External PHYs: their identity in the adapter record, the PHY interface
// (the firmware's PHY debug mode turns its link management off), the PHY
// flash ownership, the flash behind a 10GBASE-T PHY, the EEPROM behind an
// I2C PHY, and the qa07 PHY's firmware version.

#include <stdio.h>

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

const uint32_t kFoundMask = 0x200;

#define ENTERING() VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s\n", __func__)
#define PHY_MSG(...) VekMaskedDebugPrint(QUARN_DEBUG_PHY, __VA_ARGS__)

// Devices whose PHY debug mode is switched for all ports.
bool AllPortsDevice(uint16_t device) {
  const QuarnPhyKind phy = QuarnPhyOf(device);
  return phy == kQuarnFlashPhy || phy == kQuarnClause22Phy || phy == kQuarnRetimerPhy;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Identity                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnGetExternalPhyType(VekAdapterHandle handle, uint32_t* type) {
  ENTERING();
  uint32_t code;
  switch (QuarnPhyOf(handle->DeviceId)) {
    case kQuarnFlashPhy:
      code = 0x13;
      break;
    case kQuarnClause22Phy:
      code = 0x12;
      break;
    case kQuarnRetimerPhy:
      code = 0x03;
      break;
    case kQuarnQa08PhyKind:
      code = 0x1F;
      break;
    default:
      return VEK_INVALID_PARAMETER;
  }
  if (type != NULL) *type = code;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnFillExternalPhyInfo(VekAdapterHandle handle) {
  ENTERING();
  QuarnHw* hw = QuarnHwOf(handle);
  handle->Phy.InformationValid = 0;
  if (hw->func_caps.mdio_port_mode == 2) {
    for (uint32_t n = 0; n < 4; ++n) {
      uint32_t reg = QUARN_I2C_PARAMETERS + 4 * n;
      VekStatus status =
          _VekModuleWriteMacRegister32(handle, reg, _VekReadMacReg(handle, reg) | 0xE0);
      if (status != VEK_SUCCESS) return status;
    }
  }
  VekStatus status = _VekQuarnGetExternalPhyType(handle, &handle->Phy.ExternalPhyType);
  if (status != VEK_SUCCESS) return status;
  _VekModuleGetPhyAddress(handle);
  handle->Phy.ExternalPhyId = 0xDEADBEAF;
  handle->Phy.LanPort = static_cast<uint8_t>(_VekModuleGetLanPort(handle));
  handle->Phy.InformationValid = 1;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetExternalPhyAddress(VekAdapterHandle handle, uint8_t port, uint8_t phy_number,
                                         uint32_t* address) {
  ENTERING();
  if (port > 3 || phy_number > 3 || address == NULL) return VEK_INVALID_PARAMETER;
  *address = quarn_get_phy_address(QuarnHwOf(handle), phy_number);
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* PHY interface                                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnSetPhyDebugMode(VekAdapterHandle handle, bool enable, bool all_ports) {
  // Enable and the all-ports scope are separate bits: switching the mode
  // off for all ports never switches it on.
  uint8_t flags = static_cast<uint8_t>((enable ? QUARN_PHY_DEBUG_ENABLE : 0) |
                                       (all_ports ? QUARN_PHY_DEBUG_ALL_PORTS : 0));
  PHY_MSG("%s PHY Debug mode.\n", enable ? "Enabling" : "Disabling");
  VekStatus status = _VekQuarnAquireToolsAq(handle);
  if (status != VEK_SUCCESS) return status;
  if (quarn_aq_set_phy_debug(QuarnHwOf(handle), flags, NULL) != QUARN_SUCCESS) {
    status = VEK_AQ_COMMAND_FAILED;
  }
  return _VekFirstFailure(status, _VekQuarnEndToolsAqUse(handle));
}

VekStatus _VekQuarnAcquirePhyInterface(VekAdapterHandle handle) {
  return _VekQuarnSetPhyDebugMode(handle, true, AllPortsDevice(handle->DeviceId));
}

VekStatus _VekQuarnReleasePhyInterface(VekAdapterHandle handle) {
  return _VekQuarnSetPhyDebugMode(handle, false, false);
}

/* ------------------------------------------------------------------------ */
/* PHY flash ownership                                                      */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnAcquirePhyFlashOwnership(VekAdapterHandle handle) {
  ENTERING();
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) {
    PHY_MSG("ERROR: Failed to get NVM ownership (to arbitrate PHY flash access).\n");
    return status;
  }
  status = _VekModuleAcquirePhyInterfaceOwnership(handle);
  if (status != VEK_SUCCESS) {
    (void)_VekModuleReleaseFlashOwnership(handle);  // teardown: the refusal is the result
    PHY_MSG("ERROR: Failed to turn off FW link management.\n");
    return status;
  }
  handle->Phy.Flash.Owned = 1;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnReleasePhyFlashOwnership(VekAdapterHandle handle) {
  ENTERING();
  VekStatus status = _VekModuleReleasePhyInterfaceOwnership(handle);
  if (status != VEK_SUCCESS) {
    PHY_MSG("ERROR: Failed to turn on FW link management.\n");
    return status;
  }
  status = _VekModuleReleaseFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    PHY_MSG("ERROR: Failed to release NVM ownership (to arbitrate PHY flash access).\n");
    return status;
  }
  handle->Phy.Flash.Owned = 0;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnAqantiaAcquirePhyFlashOwnership(VekAdapterHandle handle) {
  ENTERING();
  VekStatus status = _VekQuarnAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) return status;
  status = _VekAquantiaPreparePhyFlash(handle);
  if (status != VEK_SUCCESS) {
    PHY_MSG("Can't prepare PHY flash.\n");
    (void)_VekQuarnReleasePhyFlashOwnership(handle);  // teardown: the failure is the result
  }
  return status;
}

VekStatus _VekQuarnAqantiaReleasePhyFlashOwnership(VekAdapterHandle handle) {
  ENTERING();
  if (_VekAquantiaReleasePhyFlash(handle) != VEK_SUCCESS) PHY_MSG("Releasing PHY flash failed.\n");
  return _VekQuarnReleasePhyFlashOwnership(handle);
}

/* ------------------------------------------------------------------------ */
/* The 10GBASE-T PHY's flash                                                */
/* ------------------------------------------------------------------------ */

VekStatus _VekAquantiaQuarnResetPhy(VekAdapterHandle handle) {
  VekStatus status = _VekModuleAcquirePhyInterfaceOwnership(handle);
  if (status != VEK_SUCCESS) return status;
  status = _VekFirstFailure(_VekAquantiaResetPhy(handle),
                            _VekModuleReleasePhyInterfaceOwnership(handle));
  VekDelayMilliseconds(500);
  return status;
}

VekStatus _VekQuarnDetectPhyFlash(VekAdapterHandle handle) {
  uint32_t current = _VekModuleGetPhyAddress(handle);
  VekStatus status = _VekAquantiaDetectPhyFlash(handle);
  if (status == VEK_FLASH_DOES_NOT_EXIST) {
    PHY_MSG("Can't detect PHY flash on current PHY port.\n");
  } else if (status != VEK_SUCCESS) {
    return status;
  } else {
    handle->Phy.NvmDeviceAddress = current;
  }
  if (handle->Phy.Flash.Present == 1) return status;
  PHY_MSG("Searching for flash on other PHY port.\n");
  for (uint32_t port = 0; port < 4; ++port) {
    uint32_t address = handle->Phy.Addresses[port];
    status = _VekModuleSetPhyAddress(handle, address);
    if (status != VEK_SUCCESS) break;
    status = _VekAquantiaDetectPhyFlash(handle);
    if (status == VEK_FLASH_DOES_NOT_EXIST) {
      PHY_MSG("Can't detect PHY flash on PHY port %d.\n", port);
      continue;
    }
    if (status != VEK_SUCCESS) {
      PHY_MSG("Error occurer during searching for PHY flash on port %d.\n", port);
      break;
    }
    if (handle->Phy.Flash.Present == 1) {
      PHY_MSG("PHY flash fount on port %d.\n", port);
      handle->Phy.NvmDeviceAddress = address;
      break;
    }
  }
  // The adapter's own PHY address comes back in any case.
  return _VekFirstFailure(status, _VekModuleSetPhyAddress(handle, current));
}

namespace {

// The flash work runs at the PHY that carries the flash; the adapter's PHY
// address is put back afterwards.
struct AtFlashPhy {
  explicit AtFlashPhy(VekAdapterHandle h) : handle(h), saved(_VekModuleGetPhyAddress(h)) {
    // Carries on: an address the PHY table does not hold (no flash found on
    // another PHY) leaves the adapter's own PHY, where the work then runs.
    (void)_VekModuleSetPhyAddress(handle, handle->Phy.NvmDeviceAddress);
  }
  // Teardown: the address goes back whatever the flash work answered.
  ~AtFlashPhy() { (void)_VekModuleSetPhyAddress(handle, saved); }
  VekAdapterHandle handle;
  uint32_t saved;
};

}  // namespace

VekStatus _VekQuarnWritePhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  AtFlashPhy at(handle);
  VekStatus status = _VekAquantiaWritePhyFlash8(handle, offset, value);
  if (status != VEK_SUCCESS) PHY_MSG("Can't write PHY flash image.\n");
  return status;
}

VekStatus _VekQuarnReadPhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  AtFlashPhy at(handle);
  VekStatus status = _VekAquantiaReadPhyFlash8(handle, offset, value);
  if (status != VEK_SUCCESS) PHY_MSG("Can't read PHY flash.\n");
  return status;
}

VekStatus _VekQuarnErasePhyFlash(VekAdapterHandle handle) {
  VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s.\n", __func__);
  AtFlashPhy at(handle);
  VekStatus status = _VekAquantiaErasePhyFlash(handle);
  if (status != VEK_SUCCESS) PHY_MSG("Can't erase PHY flash.\n");
  return status;
}

VekStatus _VekQuarnReadPhyFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                     VekProgressCallback progress) {
  VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s.\n", __func__);
  AtFlashPhy at(handle);
  VekStatus status = _VekAquantiaReadPhyFlashImage(handle, buffer, length, progress);
  if (status != VEK_SUCCESS) PHY_MSG("Can't read PHY flash image.\n");
  return status;
}

VekStatus _VekQuarnWritePhyFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                      uint8_t erase_first, VekProgressCallback progress) {
  VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s.\n", __func__);
  AtFlashPhy at(handle);
  VekStatus status = _VekAquantiaWritePhyFlashImage(handle, image, length, erase_first, progress);
  if (status != VEK_SUCCESS) PHY_MSG("Can't write PHY flash image.\n");
  return status;
}

/* ------------------------------------------------------------------------ */
/* The I2C PHY's EEPROM                                                     */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnCortinaDetectI2CPhyEeprom(VekAdapterHandle handle) {
  ENTERING();
  QuarnHw* hw = QuarnHwOf(handle);
  if (handle->Phy.CortinaDetected == 1) {
    VekMaskedDebugPrint(
        kFoundMask,
        "Cortina PHY already detected at port 0x%X. Skipping detection - using previous values.\n",
        hw->shared.i2c_bus);
    return VEK_SUCCESS;
  }
  VekStatus status = _VekModuleAcquirePhyInterfaceOwnership(handle);
  if (status != VEK_SUCCESS) {
    PHY_MSG("Can't acquire PHY interface during Cortina PHY discovery\n");
  } else {
    VekDelayMilliseconds(100);
    bool tried = false;
    uint8_t last = 0;
    status = VEK_INVALID_PARAMETER;
    for (uint8_t i = 0; i < 4; ++i) {
      uint8_t bus = hw->port < 2 ? i : static_cast<uint8_t>(3 - i);
      if ((_VekReadMacReg(handle, QUARN_MDIO_I2C_SELECT + 4u * bus) & 0x1) == 0) continue;
      tried = true;
      last = bus;
      hw->shared.i2c_bus = bus;
      status = _VekCortinaDetectI2CPhyEeprom(handle);
      if (status == VEK_SUCCESS) {
        PHY_MSG("Detected Cortina PHY at port 0x%X\n", bus);
        break;
      }
    }
    // No bus in I2C mode finds no PHY either: that is a failure, not 0.
    if (status != VEK_SUCCESS && tried) PHY_MSG("Can't detected Cortina PHY at port 0x%X\n", last);
  }
  // Given back in any case; after a refused acquisition that refusal is the
  // result.
  status = _VekFirstFailure(status, _VekModuleReleasePhyInterfaceOwnership(handle));
  VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Leaving: %s with status 0x%X\n", __func__, status);
  return status;
}

namespace {

const uint32_t kCortinaImageLimit = 0x10000;  // the byte address is 16 bits wide
const uint32_t kReadyTries = 100;
const uint32_t kReadyStepMs = 100;

void CortinaProgress(VekProgressCallback progress, uint32_t i, uint32_t length) {
  if (progress != NULL && (i & 0xFF) == 0) {
    progress(static_cast<uint8_t>((100ull * i / length) & 0xFF));
  }
}

// Bytes [from, to) of the EEPROM against the image: 0,
// VEK_EEPROM_WRITE_FAILURE for a byte that differs, or the read's failure.
VekStatus CortinaReadBack(VekAdapterHandle handle, const uint8_t* image, uint32_t from,
                          uint32_t to) {
  for (uint32_t i = from; i < to; ++i) {
    uint8_t stored = 0;
    VekStatus status = _VekCortinaReadPhyEeprom8Unlocked(handle, static_cast<uint16_t>(i), &stored);
    if (status != VEK_SUCCESS) return status;
    if (stored != image[i]) {
      PHY_MSG("PHY EEPROM byte 0x%04X reads back 0x%02X after 0x%02X\n", i, stored, image[i]);
      return VEK_EEPROM_WRITE_FAILURE;
    }
  }
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekQuarnCortinaReadPhyEepromImage(VekAdapterHandle handle, uint8_t* buffer,
                                             uint32_t length, VekProgressCallback progress) {
  ENTERING();
  if (buffer == NULL || length > kCortinaImageLimit) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleAcquirePhyFlashOwnership(handle);
  if (status == VEK_SUCCESS) {
    uint8_t probe = 0;
    status = VEK_TIMEOUT_ERROR;
    for (uint32_t t = 0; t < kReadyTries; ++t) {
      if (_VekCortinaReadPhyEeprom8Unlocked(handle, 0, &probe) == VEK_SUCCESS) {
        status = VEK_SUCCESS;
        break;
      }
      VekDelayMilliseconds(kReadyStepMs);
    }
    for (uint32_t i = 0; status == VEK_SUCCESS && i < length; ++i) {
      status = _VekCortinaReadPhyEeprom8Unlocked(handle, static_cast<uint16_t>(i), &buffer[i]);
      if (status == VEK_SUCCESS) CortinaProgress(progress, i, length);
    }
  }
  // Given back in any case; after a refused acquisition that refusal is the
  // result.
  return _VekFirstFailure(status, _VekModuleReleasePhyFlashOwnership(handle));
}

VekStatus _VekQuarnCortinaWritePhyEepromImage(VekAdapterHandle handle, uint8_t* image,
                                              uint32_t length, uint8_t unused,
                                              VekProgressCallback progress) {
  (void)unused;
  ENTERING();
  // Byte 0 is written last from the image: an empty image has none.
  if (image == NULL || length == 0 || length > kCortinaImageLimit) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    (void)_VekModuleReleasePhyFlashOwnership(handle);  // teardown: the refusal is the result
    return status;
  }
  status = VEK_TIMEOUT_ERROR;
  for (uint32_t t = 0; t < kReadyTries; ++t) {
    if (_VekModuleWritePhyRegister16(handle, 17, 1) == VEK_SUCCESS) {
      status = VEK_SUCCESS;
      break;
    }
    VekDelayMilliseconds(kReadyStepMs);
  }
  // Byte 0 first marks the image invalid until the rest is in.
  if (status == VEK_SUCCESS) status = _VekCortinaWritePhyEeprom8Unlocked(handle, 0, 0x00);
  if (status != VEK_SUCCESS) {
    (void)_VekModuleReleasePhyFlashOwnership(handle);  // teardown: the failure is the result
    return status;
  }
  VekStatus byteStatus = VEK_SUCCESS;
  for (uint32_t i = 1; i < length; ++i) {
    byteStatus = _VekCortinaWritePhyEeprom8Unlocked(handle, static_cast<uint16_t>(i), image[i]);
    if (byteStatus != VEK_SUCCESS) break;
    CortinaProgress(progress, i, length);
  }
  // The done bit says a command ended, not what the part stored: the body
  // is read back before byte 0 makes the image valid, and byte 0 after.
  if (byteStatus == VEK_SUCCESS) byteStatus = CortinaReadBack(handle, image, 1, length);
  if (byteStatus == VEK_SUCCESS) {
    status = _VekCortinaWritePhyEeprom8Unlocked(handle, 0, image[0]);
    if (status != VEK_SUCCESS) {
      (void)_VekModuleReleasePhyFlashOwnership(handle);  // teardown: the failure is the result
      return status;
    }
    byteStatus = CortinaReadBack(handle, image, 0, 1);
  }
  if (progress != NULL) progress(100);
  status = _VekModuleWritePhyRegister16(handle, 17, 0);
  if (status == VEK_SUCCESS) status = _VekModuleWritePhyRegister16(handle, 20, 0xD232);
  if (status == VEK_SUCCESS) status = _VekCortinaReloadPhyEeprom(handle);
  if (byteStatus != VEK_SUCCESS) status = byteStatus;
  return _VekFirstFailure(status, _VekModuleReleasePhyFlashOwnership(handle));
}

/* ------------------------------------------------------------------------ */
/* The qa07 PHY's firmware version                                          */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnQa07GetPhyFirmwareVersionEx(VekAdapterHandle handle, uint32_t selector,
                                               PhyFirmwareVersionRecord* version) {
  ENTERING();
  if (selector != 0 || version == NULL) return VEK_INVALID_PARAMETER;
  uint16_t main = 0;
  uint16_t build = 0;
  uint16_t extra = 0;
  VekStatus status = _VekQuarnReadPhyRegisterSafe16Ex(handle, 0x1E, 0x0020, &main);
  if (status != VEK_SUCCESS) return status;
  status = _VekQuarnReadPhyRegisterSafe16Ex(handle, 0x1E, 0xC885, &build);
  if (status != VEK_SUCCESS) return status;
  status = _VekQuarnReadPhyRegisterSafe16Ex(handle, 0x1E, 0xC88F, &extra);
  if (status != VEK_SUCCESS) return status;
  version->Field[0] = static_cast<uint32_t>(main >> 8) | QUARN_PHY_VERSION_VALID;
  version->Field[1] = static_cast<uint32_t>(main & 0xFF) | QUARN_PHY_VERSION_VALID;
  version->Field[2] = static_cast<uint32_t>((build >> 4) & 0xF) | QUARN_PHY_VERSION_VALID;
  version->Field[3] = static_cast<uint32_t>(build & 0xF) | QUARN_PHY_VERSION_VALID;
  version->Field[4] = static_cast<uint32_t>(extra & 0xFF) | QUARN_PHY_VERSION_VALID;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnQa07GetPhyFirmwareVersionExString(VekAdapterHandle handle, uint32_t selector,
                                                     char* text, uint32_t size) {
  PhyFirmwareVersionRecord version = {};
  if (text == NULL || size == 0) return VEK_INVALID_PARAMETER;
  // A version that could not be read leaves the text and says so.
  VekStatus status = _VekQuarnQa07GetPhyFirmwareVersionEx(handle, selector, &version);
  if (status != VEK_SUCCESS) return status;
  uint32_t f[5];
  for (int i = 0; i < 5; ++i) f[i] = version.Field[i] & ~QUARN_PHY_VERSION_VALID;
  VekPrintStringFormattedSafe(text, size, "%X.%X.%X.%X.%X", f[0], f[1], f[2], f[3], f[4]);
  return VEK_SUCCESS;
}
