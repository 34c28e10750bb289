// Registers of on-chip units over the sideband fabric, the controller's I2C
// command engine (one 16-bit word per command), bytes of the pluggable
// module's EEPROM and of other I2C devices, the module kind, and the small
// PHY-id NVM of second-generation adapters.

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

const uint32_t kSidebandReads = 1000;

const uint32_t kErrorMask = 0x80;
const uint32_t kEepromMask = 0x40000;

const uint8_t kModuleEeprom = 0xA0;
const uint8_t kPhyIdNvm = 0xA8;
const uint32_t kPhyIdNvmSize = 256;

#define ENTERING() VekMaskedDebugPrint(QUARN_DEBUG_ENTRY, "Entering: %s\n", __func__)

uint32_t CommandRegister(uint8_t bus) { return QUARN_I2C_COMMAND + 4u * bus; }

VekStatus LeaveBitBangMode(VekAdapterHandle handle, uint8_t bus) {
  uint32_t reg = QUARN_I2C_PARAMETERS + 4u * bus;
  return _VekModuleWriteMacRegister32(handle, reg,
                                      _VekReadMacReg(handle, reg) & ~QUARN_I2C_BIT_BANG);
}

// The command engine's device selector.
uint32_t DeviceSelect(uint8_t device_address) {
  return static_cast<uint32_t>((device_address >> 1) & 7) << 24;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Sideband                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnWaitForSBRyvelReady(VekAdapterHandle handle, uint32_t* last) {
  uint32_t value = _VekReadMacReg(handle, QUARN_SB_COMMAND);
  for (uint32_t reads = 1; (value & QUARN_SB_BUSY) != 0 && reads < kSidebandReads; ++reads) {
    VekDelayMicroseconds(10);
    value = _VekReadMacReg(handle, QUARN_SB_COMMAND);
  }
  if (last != NULL) *last = value;
  if ((value & QUARN_SB_BUSY) != 0) {
    VekMaskedDebugPrint(kErrorMask, "ERROR: timeout on SB RYVEL\n");
    return VEK_RYVEL_ACCESS_FAILED;
  }
  return VEK_SUCCESS;
}

namespace {

bool SidebandArgumentsValid(uint32_t offset, uint32_t destination) {
  return destination <= 7 && offset <= 0xFFFF;
}

uint32_t SidebandCommand(VekAdapterHandle handle, uint32_t offset, uint32_t destination) {
  return offset | (_VekModuleGetLanPort(handle) & 1) << 16 | destination << 28;
}

}  // namespace

VekStatus _VekQuarnWriteSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t destination, uint32_t value) {
  if (!SidebandArgumentsValid(offset, destination)) return VEK_INVALID_PARAMETER;
  uint32_t command = SidebandCommand(handle, offset, destination);
  VekStatus status = _VekQuarnWaitForSBRyvelReady(handle, NULL);
  if (status != VEK_SUCCESS) return status;
  status = _VekModuleWriteMacRegister32(handle, QUARN_SB_COMMAND, command);
  if (status == VEK_SUCCESS) status = _VekModuleWriteMacRegister32(handle, QUARN_SB_DATA, value);
  if (status != VEK_SUCCESS) return status;
  uint32_t last = 0;
  status = _VekQuarnWaitForSBRyvelReady(handle, &last);
  if ((last & QUARN_SB_ERRORS) != 0) {
    VekMaskedDebugPrint(kErrorMask, "ERROR: register write through SB RYVEL failed");
    return VEK_RYVEL_ACCESS_FAILED;
  }
  return status;
}

VekStatus _VekQuarnReadSBRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t destination, uint32_t* value) {
  if (value == NULL || !SidebandArgumentsValid(offset, destination)) return VEK_INVALID_PARAMETER;
  uint32_t command = SidebandCommand(handle, offset, destination);
  VekStatus status = _VekQuarnWaitForSBRyvelReady(handle, NULL);
  if (status != VEK_SUCCESS) return status;
  status = _VekModuleWriteMacRegister32(handle, QUARN_SB_COMMAND, command);
  if (status != VEK_SUCCESS) return status;
  uint32_t last = 0;
  status = _VekQuarnWaitForSBRyvelReady(handle, &last);
  if ((last & QUARN_SB_ERRORS) != 0) {
    VekMaskedDebugPrint(kErrorMask, "ERROR: register read through SB RYVEL failed");
    return VEK_RYVEL_ACCESS_FAILED;
  }
  if (status != VEK_SUCCESS) return status;
  // The data register of a device gone from the bus reads all ones.
  return _VekQuarnReadLiveRegister(handle, QUARN_SB_DATA, value);
}

/* ------------------------------------------------------------------------ */
/* The I2C command engine                                                   */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnWaitForI2cCompletionByMdioPort(VekAdapterHandle handle, uint8_t bus) {
  for (uint32_t i = 0; i < 100; ++i) {
    uint32_t value = 0;
    VekStatus status = _VekModuleReadMacRegister32(handle, CommandRegister(bus), &value);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(QUARN_DEBUG_PHY, "Can't read data from I2C register.\n");
      return status;
    }
    if ((value & QUARN_I2C_COMMAND_READY) != 0) return VEK_SUCCESS;
    VekDelayMicroseconds(100);
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekQuarnWriteI2CWordByMdioPort(VekAdapterHandle handle, uint8_t reg,
                                          uint8_t device_address, uint8_t bus, uint16_t value) {
  ENTERING();
  if (bus > 3) {
    VekMaskedDebugPrint(kErrorMask, "Invalid port number\n");
    return VEK_INVALID_PARAMETER;
  }
  bool taken = false;
  if (handle->PhyInterfaceOwned != 1) {
    VekStatus status = _VekModuleAcquirePhyInterfaceOwnership(handle);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kErrorMask, "ERROR: Failed to acquire PHY NVM ownership\n");
      return status;
    }
    taken = true;
  }
  VekStatus status = taken ? LeaveBitBangMode(handle, bus) : VEK_SUCCESS;
  uint32_t command = value | static_cast<uint32_t>(reg) << 16 | DeviceSelect(device_address);
  if (status == VEK_SUCCESS)
    status = _VekModuleWriteMacRegister32(handle, CommandRegister(bus), command);
  if (status == VEK_SUCCESS) status = _VekQuarnWaitForI2cCompletionByMdioPort(handle, bus);
  if (status == VEK_SUCCESS &&
      (_VekReadMacReg(handle, CommandRegister(bus)) & QUARN_I2C_COMMAND_ERROR) != 0) {
    VekMaskedDebugPrint(kErrorMask, "Can't write command to I2C (error on CMD CSR).\n");
    status = VEK_IO_FAILURE;
  }
  if (taken) status = _VekFirstFailure(status, _VekModuleReleasePhyInterfaceOwnership(handle));
  return status;
}

VekStatus _VekQuarnReadI2CWordByMdioPort(VekAdapterHandle handle, uint8_t reg,
                                         uint8_t device_address, uint8_t bus, uint16_t* value) {
  ENTERING();
  if (bus > 3) {
    VekMaskedDebugPrint(kErrorMask, "Invalid port number\n");
    return VEK_INVALID_PARAMETER;
  }
  if (value == NULL) return VEK_INVALID_PARAMETER;
  bool taken = false;
  if (handle->PhyInterfaceOwned != 1) {
    VekStatus status = _VekModuleAcquirePhyFlashOwnership(handle);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kErrorMask, "ERROR: Failed to acquire PHY NVM ownership\n");
      return status;
    }
    taken = true;
  }
  VekStatus status = taken ? LeaveBitBangMode(handle, bus) : VEK_SUCCESS;
  uint32_t command =
      static_cast<uint32_t>(reg) << 16 | QUARN_I2C_COMMAND_READ | DeviceSelect(device_address);
  if (status == VEK_SUCCESS)
    status = _VekModuleWriteMacRegister32(handle, CommandRegister(bus), command);
  if (status == VEK_SUCCESS) status = _VekQuarnWaitForI2cCompletionByMdioPort(handle, bus);
  if (status == VEK_SUCCESS) {
    uint32_t back = _VekReadMacReg(handle, CommandRegister(bus));
    if ((back & QUARN_I2C_COMMAND_ERROR) != 0) {
      VekMaskedDebugPrint(kErrorMask, "Can't read command to I2C (error on CMD CSR).\n");
      status = VEK_IO_FAILURE;
    } else {
      *value = static_cast<uint16_t>(back);
    }
  }
  if (taken) status = _VekFirstFailure(status, _VekModuleReleasePhyFlashOwnership(handle));
  return status;
}

VekStatus _VekQuarnReadI2CByteByMdioPort(VekAdapterHandle handle, uint8_t reg,
                                         uint8_t device_address, uint8_t bus, uint8_t* value) {
  ENTERING();
  uint16_t word = 0;
  VekStatus status = _VekQuarnReadI2CWordByMdioPort(handle, reg, device_address, bus, &word);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "ERROR: Unable to read data.\n");
    return status;
  }
  if (value != NULL) *value = static_cast<uint8_t>(word);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnWriteI2CByteByMdioPort(VekAdapterHandle handle, uint8_t reg,
                                          uint8_t device_address, uint8_t bus, uint8_t value) {
  ENTERING();
  uint8_t even = static_cast<uint8_t>(reg & 0xFE);
  uint16_t word = 0;
  VekStatus status = _VekQuarnReadI2CWordByMdioPort(handle, even, device_address, bus, &word);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "ERROR: Unable to read data.\n");
    return status;
  }
  if ((reg & 1) != 0) {
    word = static_cast<uint16_t>((word & 0x00FF) | value << 8);
  } else {
    word = static_cast<uint16_t>((word & 0xFF00) | value);
  }
  status = _VekQuarnWriteI2CWordByMdioPort(handle, even, device_address, bus, word);
  if (status != VEK_SUCCESS) VekMaskedDebugPrint(kEepromMask, "ERROR: Unable to write data.\n");
  return status;
}

VekStatus _VekQuarnWaitForI2CReady(VekAdapterHandle handle) {
  uint32_t reg = QUARN_I2C_COMMAND + 4u * (_VekModuleGetLanPort(handle) & 3);
  uint32_t value = 0;
  for (uint32_t i = 0; i < 1000; ++i) {
    value = _VekReadMacReg(handle, reg);
    if ((value & QUARN_I2C_COMMAND_READY) != 0) break;
    VekDelayMicroseconds(10);
  }
  if ((value & QUARN_I2C_COMMAND_READY) == 0 || (value & QUARN_I2C_COMMAND_ERROR) != 0) {
    VekMaskedDebugPrint(kErrorMask, "ERROR: timeout on SB RYVEL\n");
    return VEK_IO_FAILURE;
  }
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Module bytes                                                             */
/* ------------------------------------------------------------------------ */

namespace {

// Firmware 6.0 and later on first-generation adapters reach module bytes
// through the firmware's PHY-register command.
bool FirmwarePath(VekAdapterHandle handle) {
  QuarnHw* hw = QuarnHwOf(handle);
  uint32_t version = static_cast<uint32_t>(hw->aq.fw_maj_ver) << 16 | hw->aq.fw_min_ver;
  return version > 0x5FFFF && VekGetMacType(handle) == 0x50001;
}

uint8_t ModuleBus(VekAdapterHandle handle) {
  QuarnHw* hw = QuarnHwOf(handle);
  uint32_t bus = hw->func_caps.mdio_port_num;
  if (QuarnPhyOf(handle->DeviceId) == kQuarnQa08PhyKind) ++bus;
  return static_cast<uint8_t>(bus);
}

}  // namespace

// Slot 87 takes the device address first, as VekReadI2CByte passes it.
VekStatus _VekQuarnReadI2CByte(VekAdapterHandle handle, uint8_t device_address, uint8_t reg,
                               uint8_t* value) {
  if (value == NULL) return VEK_INVALID_PARAMETER;
  if (!FirmwarePath(handle)) {
    return _VekQuarnReadI2CByteByMdioPort(handle, reg, device_address, ModuleBus(handle), value);
  }
  VekStatus status = _VekQuarnAquireToolsAq(handle);
  if (status != VEK_SUCCESS) return status;
  uint32_t wide = 0;
  if (quarn_aq_get_phy_register(QuarnHwOf(handle), 2, device_address & 7, false, reg, &wide,
                                NULL) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(kErrorMask, "ERROR: can't read PHY register via AQ command.\n");
    status = VEK_INVALID_PHY_REGISTER;
  } else {
    *value = static_cast<uint8_t>(wide);
  }
  return _VekFirstFailure(status, _VekQuarnEndToolsAqUse(handle));
}

VekStatus _VekQuarnWriteI2CByte(VekAdapterHandle handle, uint8_t device_address, uint8_t reg,
                                uint8_t value) {
  if (FirmwarePath(handle)) {
    VekStatus status = _VekQuarnAquireToolsAq(handle);
    if (status != VEK_SUCCESS) return status;
    if (quarn_aq_set_phy_register(QuarnHwOf(handle), 2, device_address & 7, false, reg, value,
                                  NULL) != QUARN_SUCCESS) {
      VekMaskedDebugPrint(kErrorMask, "ERROR: can't write PHY register via AQ command.\n");
      status = VEK_INVALID_PHY_REGISTER;
    }
    return _VekFirstFailure(status, _VekQuarnEndToolsAqUse(handle));
  }

  ENTERING();
  uint8_t bus = ModuleBus(handle);
  if (bus > 3) return VEK_INVALID_PARAMETER;
  bool taken = false;
  if (handle->PhyInterfaceOwned != 1) {
    VekStatus status = _VekModuleAcquirePhyInterfaceOwnership(handle);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kErrorMask, "ERROR: Failed to acquire PHY NVM ownership\n");
      return status;
    }
    taken = true;
  }
  // The engine writes a word: the byte after the register keeps its value.
  uint8_t next = 0;
  uint32_t command = 0;
  VekStatus status = taken ? LeaveBitBangMode(handle, bus) : VEK_SUCCESS;
  if (status == VEK_SUCCESS) {
    status = _VekModuleReadI2CByte(handle, device_address, static_cast<uint8_t>(reg + 1), &next);
  }
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(QUARN_DEBUG_PHY, "Can't read next byte from eeprom.\n");
  } else if ((status = _VekModuleReadMacRegister32(handle, CommandRegister(bus), &command)) !=
             VEK_SUCCESS) {
    VekMaskedDebugPrint(QUARN_DEBUG_PHY, "Can't read from I2C register.\n");
  } else {
    // The device selector as the word operations form it, so that the
    // byte reaches the device it was read from.
    command = (command & 0xF0000000u) | value | static_cast<uint32_t>(next) << 8 |
              static_cast<uint32_t>(reg) << 16 | DeviceSelect(device_address);
    status = _VekModuleWriteMacRegister32(handle, CommandRegister(bus), command);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(QUARN_DEBUG_PHY, "Can't write data to I2C eeprom at address %d.\n", reg);
    } else {
      status = _VekQuarnWaitForI2cCompletionByMdioPort(handle, bus);
    }
  }
  if (taken) status = _VekFirstFailure(status, _VekModuleReleasePhyInterfaceOwnership(handle));
  return status;
}

VekStatus _VekQuarnReadI2CEeprom8(VekAdapterHandle handle, uint8_t offset, uint8_t* value) {
  ENTERING();
  return _VekQuarnReadI2CByte(handle, kModuleEeprom, offset, value);
}

VekStatus _VekQuarnWriteI2CEeprom8(VekAdapterHandle handle, uint8_t offset, uint8_t value) {
  ENTERING();
  return _VekQuarnWriteI2CByte(handle, kModuleEeprom, offset, value);
}

uint32_t _VekQuarnGetSfpType(VekAdapterHandle handle) {
  ENTERING();
  if (_VekQuarnAquireToolsAq(handle) != VEK_SUCCESS) return 2;
  QuarnLinkStatus link = {};
  // The type is a value answer and carries on: a link answer that failed
  // leaves PHY type 0 and the queue goes back as usual.
  (void)quarn_aq_get_link_info(QuarnHwOf(handle), true, &link, NULL);
  (void)_VekQuarnEndToolsAqUse(handle);
  switch (link.phy_type) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x0C:
    case 0x0D:
    case 0x14:
    case 0x15:
    case 0x19:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x21:
    case 0x22:
    case 0x23:
      return 1;
    case 0x0A:
    case 0x0B:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x20:
    case 0x24:
      return 0;
    default:
      break;
  }
  uint8_t identifier = 0;
  if (_VekModuleReadI2CEeprom8(handle, 0, &identifier) != VEK_SUCCESS) return 2;
  // Module identifiers of SFP and QSFP kinds.
  return identifier == 0x03 || identifier == 0x0C || identifier == 0x0D ? 3 : 2;
}

/* ------------------------------------------------------------------------ */
/* The PHY-id NVM                                                           */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnGetPhyIdNvmConfiguration(VekAdapterHandle handle) {
  ENTERING();
  handle->Phy.IdNvm.Supported = 0;
  if (VekGetMacType(handle) != 0x50003) {
    VekMaskedDebugPrint(kEepromMask,
                        "INFO: Skip getting PHY ID NVMR configuration for this device.\n");
    return VEK_INVALID_PARAMETER;
  }
  handle->Phy.IdNvm.DeviceAddress = kPhyIdNvm;
  handle->Phy.IdNvm.Bus = 1;
  handle->Phy.IdNvm.Size = kPhyIdNvmSize;
  handle->Phy.IdNvm.Supported = 1;
  uint8_t probe = 0;
  if (_VekQuarnReadI2CByteByMdioPort(handle, 0, kPhyIdNvm, 1, &probe) == VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "INFO: PHY ID NVM detected on port 1.\n");
    return VEK_SUCCESS;
  }
  handle->Phy.IdNvm.Bus = 3;
  if (_VekQuarnReadI2CByteByMdioPort(handle, 0, kPhyIdNvm, 3, &probe) == VEK_SUCCESS) {
    VekMaskedDebugPrint(kEepromMask, "INFO: PHY ID NVM detected on port 3.\n");
    return VEK_SUCCESS;
  }
  handle->Phy.IdNvm.Supported = 0;
  VekMaskedDebugPrint(kEepromMask, "INFO: PHY ID NVM not detected.\n");
  return VEK_SUCCESS;
}

uint8_t _VekQuarnIsPhyIdNvmSupported(VekAdapterHandle handle) {
  if (_VekQuarnGetPhyIdNvmConfiguration(handle) != VEK_SUCCESS) {
    VekMaskedDebugPrint(QUARN_DEBUG_SETUP, "ERROR: Unable to get OCP Phy Id Configuration\n");
  }
  return handle->Phy.IdNvm.Supported;
}

VekStatus _VekQuarnWritePhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  if (offset >= kPhyIdNvmSize) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekQuarnWriteI2CByteByMdioPort(handle, static_cast<uint8_t>(offset),
                                                     handle->Phy.IdNvm.DeviceAddress,
                                                     handle->Phy.IdNvm.Bus, value);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kEepromMask, "ERROR: Phy Id NVM byte write failed.\n");
  return status;
}

VekStatus _VekQuarnReadPhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t* value) {
  if (offset >= kPhyIdNvmSize || value == NULL) return VEK_INVALID_PARAMETER;
  VekStatus status =
      _VekQuarnReadI2CByteByMdioPort(handle, static_cast<uint8_t>(offset),
                                     handle->Phy.IdNvm.DeviceAddress, handle->Phy.IdNvm.Bus, value);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(kEepromMask, "ERROR: Phy Id NVM byte read failed.\n");
  return status;
}

namespace {

// Progress at every tenth of the image; images under ten bytes report at
// every word.
void IdNvmProgress(VekProgressCallback progress, uint32_t i, uint32_t length) {
  if (progress == NULL) return;
  uint32_t step = length / 10;
  if (step == 0 || i % step == 0) progress(static_cast<uint8_t>(100ull * i / length));
}

}  // namespace

VekStatus _VekQuarnWritePhyIdNvmImage(VekAdapterHandle handle, uint8_t* image, uint32_t length,
                                      VekProgressCallback progress) {
  if (image == NULL || length > kPhyIdNvmSize) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kErrorMask, "ERROR: Failed to acquire PHY NVM ownership\n");
    return status;
  }
  uint8_t device = handle->Phy.IdNvm.DeviceAddress;
  uint8_t bus = handle->Phy.IdNvm.Bus;
  if (bus <= 3) status = LeaveBitBangMode(handle, bus);
  for (uint32_t i = 0; i < length && status == VEK_SUCCESS; i += 2) {
    uint16_t word = image[i];
    if (i + 1 < length) {
      word = static_cast<uint16_t>(word | image[i + 1] << 8);
    } else {
      // An odd image's last byte shares its word with one beyond the
      // image: that byte keeps what the NVM holds.
      uint16_t held = 0;
      status = _VekQuarnReadI2CWordByMdioPort(handle, static_cast<uint8_t>(i), device, bus, &held);
      if (status != VEK_SUCCESS) break;
      word = static_cast<uint16_t>(word | (held & 0xFF00));
    }
    status = _VekQuarnWriteI2CWordByMdioPort(handle, static_cast<uint8_t>(i), device, bus, word);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kEepromMask, "ERROR: Phy Id NVM word write failed at %u.\n", i);
      break;
    }
    IdNvmProgress(progress, i, length);
  }
  return _VekFirstFailure(status, _VekModuleReleasePhyFlashOwnership(handle));
}

VekStatus _VekQuarnReadPhyIdNvmImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t length,
                                     VekProgressCallback progress) {
  if (buffer == NULL || length > kPhyIdNvmSize) return VEK_INVALID_PARAMETER;
  VekStatus status = _VekModuleAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kErrorMask, "ERROR: Failed to acquire PHY NVM ownership\n");
    return status;
  }
  uint8_t device = handle->Phy.IdNvm.DeviceAddress;
  uint8_t bus = handle->Phy.IdNvm.Bus;
  if (bus <= 3) status = LeaveBitBangMode(handle, bus);
  for (uint32_t i = 0; i < length && status == VEK_SUCCESS; i += 2) {
    uint16_t word = 0;
    status = _VekQuarnReadI2CWordByMdioPort(handle, static_cast<uint8_t>(i), device, bus, &word);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kEepromMask, "ERROR: Phy Id NVM byte read failed.\n");
      break;
    }
    buffer[i] = static_cast<uint8_t>(word);
    if (i + 1 < length) buffer[i + 1] = static_cast<uint8_t>(word >> 8);
    IdNvmProgress(progress, i, length);
  }
  return _VekFirstFailure(status, _VekModuleReleasePhyFlashOwnership(handle));
}
