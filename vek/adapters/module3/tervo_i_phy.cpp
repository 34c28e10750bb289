// The adapter's PHY, I2C and analog register operations, its MAC address and
// part number, the identification LED and the PHY reset.

#include "vek/adapters/module3/module3.h"

namespace {

VekStatus HardwareStatus(int32_t status) { return static_cast<VekStatus>(status); }

}  // namespace

namespace {

VekStatus _VekTervoReadAdapterMacAddressSteps(VekAdapterHandle handle, uint8_t* address) {
  int32_t status = tervo_get_mac_addr(_VekTervoHw(handle), address);
  // The registers of a controller that went away hold no address.
  if (status == TERVO_ERR_REMOVED) return VEK_CANNOT_ACCESS_REGISTERS;
  return HardwareStatus(status);
}

}  // namespace

VekStatus _VekTervoReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  return _VekTervoAnswered(handle, _VekTervoReadAdapterMacAddressSteps(handle, address));
}

VekStatus _VekTervoReadPartNumber(VekAdapterHandle handle, uint32_t* partNumber) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (partNumber == nullptr) return VEK_INVALID_PARAMETER;
  if (tervo_read_pba_num(_VekTervoHw(handle), partNumber) != TERVO_SUCCESS)
    return VEK_EEPROM_READ_FAILED;
  return VEK_SUCCESS;
}

namespace {

VekStatus _VekTervoReadPartNumberStringSteps(VekAdapterHandle handle, char* text,
                                             uint32_t* length) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (length == nullptr) return VEK_INVALID_PARAMETER;
  int32_t status =
      tervo_read_pba_string(_VekTervoHw(handle), reinterpret_cast<uint8_t*>(text), *length);
  switch (status) {
    case TERVO_SUCCESS:
      return VEK_SUCCESS;
    case TERVO_NOT_IMPLEMENTED:
      return VEK_NOT_IMPLEMENTED;
    case TERVO_ERR_NO_SPACE:
      *length = 11;
      return VEK_NOT_ENOUGH_SPACE;
    default:
      return VEK_EEPROM_READ_FAILED;
  }
}

}  // namespace

VekStatus _VekTervoReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* length) {
  return _VekTervoAnswered(handle, _VekTervoReadPartNumberStringSteps(handle, text, length));
}

/* ------------------------------------------------------------------------ */
/* PHY registers                                                            */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus _VekTervoReadPhyRegister16ExSteps(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                            uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (tervo_read_phy_reg(_VekTervoHw(handle), reg, device, value) != TERVO_SUCCESS)
    return VEK_HARDWARE_FAILURE;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekTervoReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                       uint16_t* value) {
  return _VekTervoAnswered(handle, _VekTervoReadPhyRegister16ExSteps(handle, device, reg, value));
}

VekStatus _VekTervoWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                                        uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (tervo_write_phy_reg(_VekTervoHw(handle), reg, device, value) != TERVO_SUCCESS)
    return VEK_HARDWARE_FAILURE;
  return VEK_SUCCESS;
}

namespace {

VekStatus _VekTervoReadPhyRegister16Steps(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  return _VekTervoReadPhyRegister16Ex(handle, TERVO_MDIO_PMA_PMD_DEV, reg, value);
}

}  // namespace

VekStatus _VekTervoReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  return _VekTervoAnswered(handle, _VekTervoReadPhyRegister16Steps(handle, reg, value));
}

namespace {

VekStatus _VekTervoWritePhyRegister16Steps(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  return _VekTervoWritePhyRegister16Ex(handle, TERVO_MDIO_PMA_PMD_DEV, reg, value);
}

}  // namespace

VekStatus _VekTervoWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  return _VekTervoAnswered(handle, _VekTervoWritePhyRegister16Steps(handle, reg, value));
}

VekStatus _VekTervoGetPhyFwVersion(VekAdapterHandle handle, uint16_t* version) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  TervoHw* hw = _VekTervoHw(handle);
  if (hw->phy.type != TERVO_PHY_TNX && hw->phy.type != TERVO_PHY_GENERIC_10G)
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  return HardwareStatus(tervo_get_phy_firmware_version(hw, version));
}

/* ------------------------------------------------------------------------ */
/* I2C                                                                      */
/* ------------------------------------------------------------------------ */

namespace {

VekStatus _VekTervoReadI2CEeprom8Steps(VekAdapterHandle handle, uint8_t offset, uint8_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  return HardwareStatus(tervo_read_i2c_eeprom(_VekTervoHw(handle), offset, value));
}

}  // namespace

VekStatus _VekTervoReadI2CEeprom8(VekAdapterHandle handle, uint8_t offset, uint8_t* value) {
  return _VekTervoAnswered(handle, _VekTervoReadI2CEeprom8Steps(handle, offset, value));
}

namespace {

VekStatus _VekTervoWriteI2CEeprom8Steps(VekAdapterHandle handle, uint8_t offset, uint8_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  return HardwareStatus(tervo_write_i2c_eeprom(_VekTervoHw(handle), offset, value));
}

}  // namespace

VekStatus _VekTervoWriteI2CEeprom8(VekAdapterHandle handle, uint8_t offset, uint8_t value) {
  return _VekTervoAnswered(handle, _VekTervoWriteI2CEeprom8Steps(handle, offset, value));
}

VekStatus _VekTervoReadI2CByte(VekAdapterHandle handle, uint8_t deviceAddress, uint8_t offset,
                               uint8_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return HardwareStatus(tervo_read_i2c_byte(_VekTervoHw(handle), offset, deviceAddress, value));
}

VekStatus _VekTervoWriteI2CByte(VekAdapterHandle handle, uint8_t deviceAddress, uint8_t offset,
                                uint8_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return HardwareStatus(tervo_write_i2c_byte(_VekTervoHw(handle), offset, deviceAddress, value));
}

VekStatus _VekTervoReadI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t* value,
                                   uint8_t deviceAddress) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return HardwareStatus(tervo_read_link(_VekTervoHw(handle), deviceAddress, reg, value));
}

VekStatus _VekTervoWriteI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t value,
                                    uint8_t deviceAddress) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return HardwareStatus(tervo_write_link(_VekTervoHw(handle), deviceAddress, reg, value));
}

/* ------------------------------------------------------------------------ */
/* Analog registers                                                         */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoReadAnalogReg8(VekAdapterHandle handle, uint32_t reg, uint8_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  return HardwareStatus(tervo_read_analog_reg8(_VekTervoHw(handle), reg, value));
}

VekStatus _VekTervoWriteAnalogReg8(VekAdapterHandle handle, uint32_t reg, uint8_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  return HardwareStatus(tervo_write_analog_reg8(_VekTervoHw(handle), reg, value));
}

namespace {

// Selects the analog page under the MAC link-control semaphore and runs the
// access; the status of the first failing step.
VekStatus PagedAnalog(VekAdapterHandle handle, uint32_t page, uint32_t reg, uint8_t* readValue,
                      uint8_t writeValue) {
  if (page >= 15) return VEK_INVALID_PARAMETER;
  TervoHw* hw = _VekTervoHw(handle);
  int32_t status = tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM);
  if (status != TERVO_SUCCESS) return HardwareStatus(status);
  status = tervo_write_analog_reg8(hw, 1, static_cast<uint8_t>(page));
  if (status == TERVO_SUCCESS)
    status = readValue != nullptr ? tervo_read_analog_reg8(hw, reg, readValue)
                                  : tervo_write_analog_reg8(hw, reg, writeValue);
  tervo_release_swfw_semaphore(hw, TERVO_GSSR_MAC_CSR_SM);
  return HardwareStatus(status);
}

}  // namespace

VekStatus _VekTervoReadAnalogReg8Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                    uint8_t* value) {
  if (!VEK_HANDLE_VALID(handle) || value == nullptr) return VEK_INVALID_PARAMETER;
  if (_VekHandleToStructurePtr(handle)->MacType == TERVO_MACTYPE_TA01)
    return _VekTervoReadAnalogReg8(handle, reg, value);
  return PagedAnalog(handle, page, reg, value, 0);
}

VekStatus _VekTervoWriteAnalogReg8Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                     uint8_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_PARAMETER;
  if (_VekHandleToStructurePtr(handle)->MacType == TERVO_MACTYPE_TA01)
    return _VekTervoWriteAnalogReg8(handle, reg, value);
  return PagedAnalog(handle, page, reg, nullptr, value);
}

/* ------------------------------------------------------------------------ */
/* LED and PHY reset                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekTervoToggleAdapterLed(VekAdapterHandle handle, uint8_t on) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint32_t phyId = 0;
  if (_VekTervoGetPhyId(handle, &phyId) != VEK_SUCCESS) return VEK_SUCCESS;
  uint32_t index = 2;
  if (adapter->MacType == TERVO_MACTYPE_TA06 || adapter->MacType == TERVO_MACTYPE_TA07)
    index = (adapter->MacType == TERVO_MACTYPE_TA07 && phyId == 0x1540240) ? 2 : 0;
  TervoHw* hw = _VekTervoHw(handle);
  if (on)
    (void)tervo_led_on(hw, index);
  else
    (void)tervo_led_off(hw, index);
  return VEK_SUCCESS;
}

VekStatus _VekTervoBlinkAdapterLed(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint32_t phyId = 0;
  (void)_VekTervoGetPhyId(handle, &phyId);
  uint32_t offset = (adapter->MacType == TERVO_MACTYPE_TA07 && phyId == 0x1540240) ? 2 : 0;
  uint32_t saved = _VekReadMacReg(handle, TERVO_LEDCTL);
  VekStatus status = VEK_SUCCESS;
  if (adapter->MacType == TERVO_MACTYPE_TA04)
    status = _VekModuleWriteMacRegister32(handle, TERVO_LEDCTL, (saved & ~0xFFu) | 0x4E);
  else if (adapter->MacType == TERVO_MACTYPE_TA02 &&
           tervo_device_has(adapter->DeviceId, TERVO_QUIRK_LED1_IDENTIFY))
    status = _VekModuleWriteMacRegister32(handle, TERVO_LEDCTL, (saved & ~0xFF00u) | 0x4E00);
  if (status != VEK_SUCCESS) return status;
  bool phyLed = tervo_device_has(adapter->DeviceId, TERVO_QUIRK_PHY_FLASH);
  uint16_t savedPhy = 0;
  if (phyLed) {
    (void)_VekModuleReadPhyRegister16Ex(handle, 0x1E, 0xC430 + offset, &savedPhy);
    (void)_VekModuleWritePhyRegister16Ex(handle, 0x1E, 0xC430 + offset, 0);
  }
  if (seconds != 0 && intervalMs != 0) {
    bool on = false;
    for (uint64_t toggles = 0; intervalMs * toggles < static_cast<uint64_t>(seconds) * 1000;
         ++toggles) {
      on = !on;
      (void)_VekModuleToggleAdapterLed(handle, on ? 1 : 0);
      VekDelayMilliseconds(intervalMs);
    }
  }
  status = _VekModuleToggleAdapterLed(handle, 0);
  VekStatus restored = _VekModuleWriteMacRegister32(handle, TERVO_LEDCTL, saved);
  if (status == VEK_SUCCESS) status = restored;
  if (phyLed) (void)_VekModuleWritePhyRegister16Ex(handle, 0x1E, 0xC430 + offset, savedPhy);
  return status;
}

namespace {

VekStatus _VekTervoResetPhySteps(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  TervoHw* hw = _VekTervoHw(handle);
  VekMaskedDebugPrint(0x800, "Calling into shared code to reset the PHY\n");
  // An index no push made: the pop below then leaves the stack alone.
  uint32_t index = 0xFFFFFFFF;
  (void)VekDebugPrintCheckAndPushMask(0, 0x40, &index, 1);
  hw->phy.reset_requested = 1;
  int32_t status = tervo_reset_phy(hw);
  hw->phy.reset_requested = 0;
  (void)VekDebugPrintCheckAndPopMask(0, index);
  if (status == TERVO_SUCCESS) return VEK_SUCCESS;
  if (status == TERVO_NOT_IMPLEMENTED) return VEK_NOT_IMPLEMENTED;
  return VEK_ADAPTER_RESET_FAILED;
}

}  // namespace

VekStatus _VekTervoResetPhy(VekAdapterHandle handle) {
  return _VekTervoAnswered(handle, _VekTervoResetPhySteps(handle));
}
