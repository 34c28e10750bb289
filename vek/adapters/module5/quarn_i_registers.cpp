// The basic operations of a family Quarn adapter: registers (mapped,
// through configuration space or through the firmware), PHY registers, the
// PHY id and address, the firmware version and status, capability and
// switch discovery, the alternate RAM, the NVM configuration on the device
// and in an image, and a group of fixed answers.

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "vek/adapters/module5/module5.h"

namespace {

constexpr uint32_t kLastRegister = 0x3FFFFF;
constexpr uint32_t kNvmConfigPointer = 0x49;
constexpr uint32_t kSwitchConfigSize = 512;
constexpr uint32_t kMaxSwitchElements = (kSwitchConfigSize - 16) / 16;
constexpr uint32_t kCapabilityBufferSize = 1536;
constexpr uint32_t kNvmConfigElementSize = 6;

// The tools queue around firmware commands.
using ToolsQueue = QuarnToolsQueue;

QuarnHw* Hw(VekAdapterHandle handle) { return QuarnHwOf(_VekHandleToStructurePtr(handle)); }

// The word offset of the NVM configuration block a pointer word names;
// false when there is none.
bool NvmConfigBlock(uint16_t pointer, uint32_t* offset) {
  if ((pointer & 0x7FFF) == 0x7FFF) return false;
  *offset = (pointer & 0x8000) ? static_cast<uint32_t>(pointer & 0x7FFF) * 2048 : pointer;
  return true;
}

void PutEntry(uint8_t* items, uint32_t i, uint16_t id, uint16_t value) {
  items[4 * i] = id >> 8;
  items[4 * i + 1] = id & 0xFF;
  items[4 * i + 2] = value >> 8;
  items[4 * i + 3] = value & 0xFF;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Registers                                                                */
/* ------------------------------------------------------------------------ */

bool _VekQuarnDeviceAnswers(VekAdapterHandle handle) {
  uint32_t identity = 0xFFFFFFFFu;
  if (VekReadPciConfig32(handle->Location, 0, &identity) != VEK_SUCCESS) return false;
  return identity != 0xFFFFFFFFu;
}

VekStatus _VekQuarnReadLiveRegister(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  VekStatus status = _VekModuleReadMacRegister32(handle, offset, value);
  if (status != VEK_SUCCESS) return status;
  if (*value == 0xFFFFFFFFu && !_VekQuarnDeviceAnswers(handle)) return VEK_HARDWARE_FAILURE;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (offset > kLastRegister) return VEK_INVALID_MAC_REGISTER;
  *value = VekReadRegister32(handle->RegisterWindow + offset);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  if (offset > kLastRegister) return VEK_INVALID_MAC_REGISTER;
  VekWriteRegister32(handle->RegisterWindow + offset, value);
  return VEK_SUCCESS;
}

// Through the firmware's debug register access unless the NVM is blank or
// the firmware is a debug firmware.
VekStatus _VekQuarnReadMacRegister32Aq(VekAdapterHandle handle, uint32_t reg, uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  if (reg > kLastRegister) return VEK_INVALID_MAC_REGISTER;
  if (_VekModuleGetFlashProgrammingMode(handle) == 0 && !QuarnDebugFirmware(handle)) {
    // The tools queue answers only while it is taken (a nested hold is
    // counted; without the tools queue this takes nothing).
    ToolsQueue tools(handle);
    if (tools.status() != VEK_SUCCESS) return tools.status();
    uint64_t wide = 0;
    if (quarn_aq_debug_read_register(Hw(handle), reg, &wide, nullptr) != QUARN_SUCCESS) {
      return VEK_AQ_COMMAND_FAILED;
    }
    *value = static_cast<uint32_t>(wide);
    return tools.Finish(VEK_SUCCESS);
  }
  return _VekModuleReadMacRegister32(handle, reg, value);
}

VekStatus _VekQuarnWriteMacRegister32Aq(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  if (reg > kLastRegister) return VEK_INVALID_MAC_REGISTER;
  if (_VekModuleGetFlashProgrammingMode(handle) == 0 && !QuarnDebugFirmware(handle)) {
    ToolsQueue tools(handle);
    if (tools.status() != VEK_SUCCESS) return tools.status();
    if (quarn_aq_debug_write_register(Hw(handle), reg, value, nullptr) != QUARN_SUCCESS) {
      return VEK_AQ_COMMAND_FAILED;
    }
    return tools.Finish(VEK_SUCCESS);
  }
  return _VekModuleWriteMacRegister32(handle, reg, value);
}

uint64_t _VekQuarnGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress) {
  if (physicalAddress != nullptr) *physicalAddress = handle->RegisterWindowPhysical;
  return handle->RegisterWindow;
}

uint8_t _VekQuarnIsPciCsrSupported(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                      "Checking if the access to CSR via PCI I/O Configuration Space is allowed\n");
  adapter->Csr.AddressRegister = 38 * 4;
  adapter->Csr.DataRegister = 39 * 4;
  adapter->Csr.EnableMask = 0x80000000u;
  if (!adapter->Csr.Created) {
    VekInitializeSpinLock(&adapter->Csr.Lock);  // returns 0; failures are logged
    adapter->Csr.Created = 1;
  }
  uint32_t value = 0;
  VekStatus status = _VekModuleReadMacRegister32(adapter, 0x1C0AB4, &value);
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "CSR via PCI I/O: STATUS #%08X\n", value);
  if (status == VEK_SUCCESS && value != 0 && value != 0xFFFFFFFFu) return 1;
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "CSR via PCI I/O: STATUS RD error (#%08x)\n", status);
  return 0;
}

/* ------------------------------------------------------------------------ */
/* PHY registers                                                            */
/* ------------------------------------------------------------------------ */

// MDIO through the controller's own MDIO registers, at the current PHY
// address.
VekStatus _VekQuarnReadPhyRegisterViaMacRegisters16Ex(VekAdapterHandle handle, uint32_t page,
                                                      uint32_t reg, uint16_t* value) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint8_t address =
      static_cast<uint8_t>(adapter->Phy.Addresses[adapter->Phy.CurrentAddressIndex & 3]);
  QuarnStatus status = quarn_read_phy_register(Hw(handle), static_cast<uint8_t>(page),
                                               static_cast<uint16_t>(reg), address, value);
  if (status == QUARN_SUCCESS) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ,
                      status == QUARN_ERR_UNKNOWN_PHY
                          ? "ERROR: unidentified phy access mode for read register.\n"
                          : "ERROR: read PHY register failure.\n");
  return VEK_INVALID_PHY_REGISTER;
}

VekStatus _VekQuarnWritePhyRegisterViaMacRegisters16Ex(VekAdapterHandle handle, uint32_t page,
                                                       uint32_t reg, uint16_t value) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  uint8_t address =
      static_cast<uint8_t>(adapter->Phy.Addresses[adapter->Phy.CurrentAddressIndex & 3]);
  QuarnStatus status = quarn_write_phy_register(Hw(handle), static_cast<uint8_t>(page),
                                                static_cast<uint16_t>(reg), address, value);
  if (status == QUARN_SUCCESS) return VEK_SUCCESS;
  VekMaskedDebugPrint(VEK_DEBUG_PHY_WRITE,
                      status == QUARN_ERR_UNKNOWN_PHY
                          ? "ERROR: unidentified phy access mode for write register.\n"
                          : "ERROR: write PHY register failure.\n");
  return VEK_INVALID_PHY_REGISTER;
}

VekStatus _VekQuarnReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                       uint16_t* value) {
  VekStatus status = _VekQuarnReadPhyRegisterViaMacRegisters16Ex(handle, page, reg, value);
  // All ones from the MDIO data of a controller gone from the bus is no
  // register value.
  if (status == VEK_SUCCESS && *value == 0xFFFF && !_VekQuarnDeviceAnswers(handle)) {
    return VEK_HARDWARE_FAILURE;
  }
  return status;
}

VekStatus _VekQuarnWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                        uint16_t value) {
  return _VekQuarnWritePhyRegisterViaMacRegisters16Ex(handle, page, reg, value);
}

VekStatus _VekQuarnReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  return _VekQuarnReadPhyRegister16Ex(handle, 1, reg, value);
}

VekStatus _VekQuarnWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  return _VekQuarnWritePhyRegister16Ex(handle, 1, reg, value);
}

VekStatus _VekQuarnCortinaReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                              uint16_t* value) {
  (void)page;
  return _VekCortinaReadI2CPhyRegister16(handle, reg, value);
}

VekStatus _VekQuarnCortinaWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                               uint16_t value) {
  (void)page;
  return _VekCortinaWriteI2CPhyRegister16(handle, reg, value);
}

// A PHY register whose reads may be disturbed: through the firmware where
// it can, else read until a value repeats.
VekStatus _VekQuarnReadPhyRegisterSafe16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                           uint16_t* value) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  QuarnHw* hw = QuarnHwOf(adapter);
  const uint32_t firmware = static_cast<uint32_t>(hw->aq.fw_maj_ver) << 16 | hw->aq.fw_min_ver;
  if (adapter->MacType == QUARN_MACTYPE_QA01 && firmware > QUARN_FW_6) {
    ToolsQueue tools(handle);
    if (tools.status() != VEK_SUCCESS) return tools.status();
    uint32_t wide = 0;
    if (quarn_aq_get_phy_register(hw, 1, static_cast<uint8_t>(page), false, reg, &wide, nullptr) !=
        QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "ERROR: can't read PHY register via AQ command.\n");
      return VEK_INVALID_PHY_REGISTER;
    }
    *value = static_cast<uint16_t>(wide);
    return tools.Finish(VEK_SUCCESS);
  }
  uint16_t seen[3] = {};
  for (uint32_t read = 0; read < 3; ++read) {
    if (read > 0) VekDelayMilliseconds(500);
    VekStatus status = _VekModuleReadPhyRegister16Ex(handle, page, reg, &seen[read]);
    if (status != VEK_SUCCESS) return status;
    for (uint32_t earlier = 0; earlier < read; ++earlier) {
      if (seen[earlier] == seen[read]) {
        *value = seen[read];
        return VEK_SUCCESS;
      }
    }
  }
  return VEK_INVALID_PHY_REGISTER;
}

VekStatus _VekQuarnGetPhyId(VekAdapterHandle handle, uint32_t* phyId) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "Entering: %s\n", __func__);
  if (phyId == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t cached = adapter->Phy.CachedPhyId;
  if (cached != 0 && cached != 0xDEADBEAFu) {
    *phyId = cached;
    return VEK_SUCCESS;
  }
  uint16_t high = 0, low = 0;
  VekStatus status = _VekQuarnReadPhyRegisterSafe16Ex(handle, 1, 2, &high);
  if (status == VEK_SUCCESS) status = _VekQuarnReadPhyRegisterSafe16Ex(handle, 1, 3, &low);
  if (status != VEK_SUCCESS) return status;
  adapter->Phy.CachedPhyId = static_cast<uint32_t>(high) << 16 | low;
  *phyId = adapter->Phy.CachedPhyId;
  VekMaskedDebugPrint(VEK_DEBUG_PHY_READ, "%s returns PHY ID = 0x%X\n", __func__, *phyId);
  return VEK_SUCCESS;
}

uint32_t _VekQuarnGetPhyAddress(VekAdapterHandle handle) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter->Phy.Addresses[0] == 0) {
    uint8_t port = QuarnHwOf(adapter)->port;
    for (uint8_t i = 0; i < 4; ++i) {
      if (_VekQuarnGetExternalPhyAddress(handle, port, i, &adapter->Phy.Addresses[i]) !=
          VEK_SUCCESS) {
        adapter->Phy.Addresses[i] = 0;
      }
    }
  }
  return adapter->Phy.Addresses[adapter->Phy.CurrentAddressIndex & 3];
}

VekStatus _VekQuarnSetPhyAddress(VekAdapterHandle handle, uint32_t address) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  for (uint32_t i = 0; i < 4; ++i) {
    if (adapter->Phy.Addresses[i] == address) {
      adapter->Phy.CurrentAddressIndex = i;
      return VEK_SUCCESS;
    }
  }
  return VEK_INVALID_PARAMETER;
}

VekStatus _VekQuarnFakeAcquirePhyFlashOwnership(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnFakeReleasePhyFlashOwnership(VekAdapterHandle handle) {
  (void)handle;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Firmware                                                                 */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnGetFirmwareVersion(VekAdapterHandle handle, char* version) {
  if (version == nullptr) return VEK_INVALID_PARAMETER;
  QuarnHw* hw = Hw(handle);
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  bool debug = (_VekReadMacReg(handle, 0x78E8C) & 1) != 0;
  if (quarn_aq_get_firmware_version(hw, &hw->aq.fw_maj_ver, &hw->aq.fw_min_ver, &hw->aq.fw_build,
                                    &hw->aq.api_maj_ver, &hw->aq.api_min_ver,
                                    nullptr) != QUARN_SUCCESS) {
    version[0] = '\0';
    VekMaskedDebugPrint(VEK_DEBUG_ERROR, "Failed to fetch firmware version\n");
    return VEK_AQ_COMMAND_FAILED;
  }
  VekPrintStringFormattedSafe(version, 64, "FW:%d.%d API:%d.%d %s", hw->aq.fw_maj_ver,
                              hw->aq.fw_min_ver, hw->aq.api_maj_ver, hw->aq.api_min_ver,
                              debug ? "DBG" : "");
  return tools.Finish(VEK_SUCCESS);
}

VekStatus _VekQuarnGetFirmwareStatus(VekAdapterHandle handle, uint32_t* status) {
  if (status == nullptr) return VEK_INVALID_PARAMETER;
  QuarnAdapterInterface* iface = QuarnInterfaceOf(handle);
  uint16_t word = 0;
  bool alive = (iface->Hw.shared.pf_aq_initialized && iface->AqUp) ||
               (VekIsDriverlessMode() && _VekModuleReadEeprom16(handle, 0, &word) == VEK_SUCCESS);
  *status = alive ? 0 : 1;
  return VEK_SUCCESS;
}

// The running firmware's version from the EMP module: major in the upper half.
VekStatus _VekQuarnGetFirmwareVersionFromDevice(VekAdapterHandle handle, uint32_t* version) {
  uint8_t bytes[4] = {};
  VekStatus status = _VekModuleReadFlashModule(handle, 19, 0x3C8, bytes, 4);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_FLASH, "Can't read flash module.\n");
    return status;
  }
  uint32_t raw = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
  *version = raw >> 16 | raw << 16;
  VekMaskedDebugPrint(VEK_DEBUG_FLASH, "FW version from flash: 0x%X.\n", *version);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetFirmwareVersionFromImage(VekAdapterHandle handle, uint8_t* image,
                                               uint32_t size, uint32_t* version) {
  uint8_t* module = nullptr;
  uint32_t moduleSize = 0;
  VekStatus status =
      _VekModuleGetModuleFromComboImage(handle, 19, image, size, &module, &moduleSize);
  if (status != VEK_SUCCESS) return status;
  // The module must hold the version and lie inside the image.
  if (module == nullptr || module < image ||
      static_cast<uint64_t>(module - image) + 0x3C8 + 4 > size) {
    return VEK_FLASH_BAD_IMAGE;
  }
  const uint8_t* at = module + 0x3C8;
  uint32_t raw = static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16 | at[3] << 24);
  *version = raw >> 16 | raw << 16;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnDiscoverCapabilities(VekAdapterHandle handle, uint8_t device) {
  QuarnHw* hw = Hw(handle);
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  const uint32_t opcode = device ? 0x000B : 0x000A;
  uint16_t needed = 0;
  uint8_t* buffer = static_cast<uint8_t*>(QUARN_ALLOCATE(kCapabilityBufferSize));
  if (buffer == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  QuarnStatus status =
      quarn_aq_discover_capabilities(hw, buffer, kCapabilityBufferSize, &needed, opcode, nullptr);
  QUARN_FREE(buffer);
  if (status == QUARN_SUCCESS) return tools.Finish(VEK_SUCCESS);
  // Once more with the size the firmware asked for.
  uint32_t size = needed != 0 ? needed : kCapabilityBufferSize;
  buffer = static_cast<uint8_t*>(QUARN_ALLOCATE(size));
  if (buffer == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  status = quarn_aq_discover_capabilities(hw, buffer, static_cast<uint16_t>(size), &needed, opcode,
                                          nullptr);
  QUARN_FREE(buffer);
  if (status == QUARN_SUCCESS) return tools.Finish(VEK_SUCCESS);
  return status == QUARN_ERR_AQ_CRITICAL ? VEK_AQ_CRITICAL_ERROR : VEK_AQ_COMMAND_FAILED;
}

VekStatus _VekQuarnGetSwitchConfiguration(VekAdapterHandle handle) {
  QuarnAdapterInterface* iface = QuarnInterfaceOf(handle);
  QuarnHw* hw = &iface->Hw;
  uint8_t buffer[kSwitchConfigSize] = {};
  uint16_t start = 0;
  QuarnStatus status = quarn_aq_get_switch_config(hw, buffer, kSwitchConfigSize, &start, nullptr);
  iface->SwitchConfigKnown = 0;
  if (status != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "%s: get switch config failed %d aq_err=%x\n",
                        __func__, status, hw->aq.asq_last_status);
    return VEK_AQ_COMMAND_FAILED;
  }
  uint16_t reported = static_cast<uint16_t>(buffer[0] | buffer[1] << 8);
  uint16_t total = static_cast<uint16_t>(buffer[2] | buffer[3] << 8);
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "%s: header: %d reported %d total\n", __func__,
                      reported, total);
  QUARN_FREE(iface->SwitchConfig);
  iface->SwitchConfig = nullptr;
  iface->SwitchConfigSize = 0;
  if (reported == 0) return VEK_SUCCESS;
  // No more elements than the reply's buffer holds.
  if (reported > kMaxSwitchElements) reported = kMaxSwitchElements;
  uint32_t size = 16 + 16u * reported;
  iface->SwitchConfig = static_cast<uint8_t*>(QUARN_ALLOCATE(size));
  if (iface->SwitchConfig == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  memcpy(iface->SwitchConfig, buffer, size);
  iface->SwitchConfigSize = size;

  VekStatus result = VEK_SUCCESS;
  for (uint32_t i = 0; i < reported; ++i) {
    const uint8_t* element = buffer + 16 + 16 * i;
    const uint16_t id = static_cast<uint16_t>(element[2] | element[3] << 8);
    const uint16_t related = static_cast<uint16_t>(element[4] | element[5] << 8);
    switch (element[0]) {
      case 1:
        iface->MacSeid = id;
        break;
      case 2:
        iface->PfSeid = id;
        hw->shared.main_vsi_seid = related;
        VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "%%t pf_seid=%d main_vsi_seid=%d\n", id,
                            related);
        break;
      case 0x11:
        iface->LoopbackSeid = id;
        iface->LoopbackUplinkSeid = iface->PfSeid;
        iface->SwitchConfigKnown = 1;
        hw->shared.veb_seid = id;
        hw->shared.veb_present = 1;
        break;
      case 0x13:
        hw->shared.main_vsi_seid = id;
        iface->VsiSeid = id;
        iface->Vsi.seid = id;
        if (quarn_aq_get_vsi_params(hw, &iface->Vsi) != QUARN_SUCCESS) {
          VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "%s: get switch config failed %d aq_err=%x\n",
                              __func__, status, hw->aq.asq_last_status);
          result = VEK_AQ_COMMAND_FAILED;
        }
        iface->Vsi.uplink_seid = related;
        hw->shared.uplink_seid = related;
        break;
      default:
        break;
    }
  }
  return result;
}

/* ------------------------------------------------------------------------ */
/* Alternate RAM                                                            */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnCloseAltRamConfiguration(VekAdapterHandle handle) {
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Entering %s.\n", __func__);
  bool resetNeeded = false;
  {
    ToolsQueue tools(handle);
    if (tools.status() != VEK_SUCCESS) return tools.status();
    if (quarn_aq_alternate_write_done(Hw(handle), 0, &resetNeeded) != QUARN_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Can't finish AltRAM configuration.\n");
      return VEK_ADAPTER_INIT_FAILED;
    }
    VekStatus released = tools.Finish(VEK_SUCCESS);
    if (released != VEK_SUCCESS) return released;
  }
  if (resetNeeded) return _VekModuleResetAdapterEx(handle, 5);
  return VEK_SUCCESS;
}

VekStatus _VekQuarnReadAltRam32(VekAdapterHandle handle, uint32_t address, uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  uint32_t unused = 0;
  if (quarn_aq_alternate_read(Hw(handle), address, value, 0xFFFFFFFFu, &unused) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR, "_VekQuarnReadAltRam32: read failed at address: %x",
                        address);
    return VEK_ALTRAM_READ_FAILED;
  }
  return tools.Finish(VEK_SUCCESS);
}

VekStatus _VekQuarnWriteAltRam32(VekAdapterHandle handle, uint32_t address, uint32_t value) {
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  if (quarn_aq_alternate_write(Hw(handle), address, value, 0xFFFFFFFFu, 0) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR, "_VekQuarnWriteAltRam32: write failed at address: %x",
                        address);
    return VEK_ALTRAM_WRITE_FAILED;
  }
  return tools.Finish(VEK_SUCCESS);
}

// bufferSize counts the dwords of the buffer.
VekStatus _VekQuarnReadAltRam(VekAdapterHandle handle, uint32_t address, uint32_t bufferSize,
                              uint32_t* buffer) {
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  if (quarn_aq_alternate_read_indirect(Hw(handle), address, bufferSize, buffer) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR, "_VekQuarnReadAltRam: read failed at address: %x",
                        address);
    return VEK_ALTRAM_READ_FAILED;
  }
  return tools.Finish(VEK_SUCCESS);
}

VekStatus _VekQuarnWriteAltRam(VekAdapterHandle handle, uint32_t address, uint32_t bufferSize,
                               uint32_t* buffer) {
  if (buffer == nullptr) return VEK_INVALID_PARAMETER;
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  if (quarn_aq_alternate_write_indirect(Hw(handle), address, bufferSize, buffer) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_ERROR, "_VekQuarnWriteAltRam: write failed at address: %x",
                        address);
    return VEK_ALTRAM_WRITE_FAILED;
  }
  return tools.Finish(VEK_SUCCESS);
}

VekStatus _VekQuarnGetAltRamSize(VekAdapterHandle handle, uint32_t* size) {
  (void)handle;
  if (size == nullptr) return VEK_INVALID_PARAMETER;
  *size = 2048;
  return VEK_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* NVM configuration                                                        */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnReadNvmConfiguration(VekAdapterHandle handle, uint32_t elementId, void* buffer,
                                        uint16_t elementCount, uint16_t* returned,
                                        uint8_t immediate) {
  uint8_t flags = static_cast<uint8_t>((immediate ? 2 : 0) | (elementId == 0 ? 1 : 0));
  uint32_t size = static_cast<uint32_t>(elementCount) * kNvmConfigElementSize;
  if (size > 0xFFFF) return VEK_INVALID_PARAMETER;
  if (quarn_aq_read_nvm_config(Hw(handle), flags, elementId, buffer, static_cast<uint16_t>(size),
                               returned, nullptr) != QUARN_SUCCESS) {
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnWriteNvmConfiguration(VekAdapterHandle handle, void* buffer,
                                         uint16_t elementCount, uint16_t length,
                                         uint8_t immediate) {
  if (quarn_aq_write_nvm_config(Hw(handle), immediate ? 1 : 0, buffer, length, elementCount,
                                nullptr) != QUARN_SUCCESS) {
    return VEK_AQ_COMMAND_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnReadNvmImmediateFields(VekAdapterHandle handle, uint32_t elementId, void* buffer,
                                          uint16_t elementCount, uint16_t* returned) {
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  return tools.Finish(
      _VekQuarnReadNvmConfiguration(handle, elementId, buffer, elementCount, returned, 1));
}

VekStatus _VekQuarnReadNvmFeatureConfig(VekAdapterHandle handle, uint32_t elementId, void* buffer,
                                        uint16_t elementCount, uint16_t* returned) {
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  return tools.Finish(
      _VekQuarnReadNvmConfiguration(handle, elementId, buffer, elementCount, returned, 0));
}

VekStatus _VekQuarnWriteNvmImmediateFields(VekAdapterHandle handle, void* fields,
                                           uint16_t elementCount, uint16_t length) {
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  return tools.Finish(_VekQuarnWriteNvmConfiguration(handle, fields, elementCount, length, 1));
}

VekStatus _VekQuarnWriteNvmFeatureConfig(VekAdapterHandle handle, void* configuration,
                                         uint16_t elementCount, uint16_t length) {
  ToolsQueue tools(handle);
  if (tools.status() != VEK_SUCCESS) return tools.status();
  return tools.Finish(
      _VekQuarnWriteNvmConfiguration(handle, configuration, elementCount, length, 0));
}

// Driverless: the NVM ownership in place of the tools queue.
VekStatus _VekQuarnBaseDriverReadNvmConfig(VekAdapterHandle handle, uint32_t elementId,
                                           void* buffer, uint16_t elementCount, uint16_t* returned,
                                           uint8_t immediate) {
  VekStatus status = _VekQuarnAcquireFlashOwnership(handle, 0);
  if (status != VEK_SUCCESS) return status;
  status =
      _VekQuarnReadNvmConfiguration(handle, elementId, buffer, elementCount, returned, immediate);
  return _VekFirstFailure(status, _VekQuarnReleaseFlashOwnership(handle));
}

VekStatus _VekQuarnBaseDriverWriteNvmConfig(VekAdapterHandle handle, void* buffer,
                                            uint16_t elementCount, uint16_t length,
                                            uint8_t immediate) {
  VekStatus status = _VekQuarnAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS) return status;
  status = _VekQuarnWriteNvmConfiguration(handle, buffer, elementCount, length, immediate);
  return _VekFirstFailure(status, _VekQuarnReleaseFlashOwnership(handle));
}

VekStatus _VekQuarnBaseDriverReadNvmImmediateFields(VekAdapterHandle handle, uint32_t elementId,
                                                    void* buffer, uint16_t elementCount,
                                                    uint16_t* returned) {
  return _VekQuarnBaseDriverReadNvmConfig(handle, elementId, buffer, elementCount, returned, 1);
}

VekStatus _VekQuarnBaseDriverReadNvmFeatureConfig(VekAdapterHandle handle, uint32_t elementId,
                                                  void* buffer, uint16_t elementCount,
                                                  uint16_t* returned) {
  return _VekQuarnBaseDriverReadNvmConfig(handle, elementId, buffer, elementCount, returned, 0);
}

VekStatus _VekQuarnBaseDriverWriteNvmImmediateFields(VekAdapterHandle handle, void* fields,
                                                     uint16_t elementCount, uint16_t length) {
  return _VekQuarnBaseDriverWriteNvmConfig(handle, fields, elementCount, length, 1);
}

VekStatus _VekQuarnBaseDriverWriteNvmFeatureConfig(VekAdapterHandle handle, void* configuration,
                                                   uint16_t elementCount, uint16_t length) {
  return _VekQuarnBaseDriverWriteNvmConfig(handle, configuration, elementCount, length, 0);
}

// The feature configuration block of the shadow RAM as 4-byte items (id
// high, id low, value high, value low).
VekStatus _VekQuarnReadNvmConfig(VekAdapterHandle handle, uint8_t* items, uint32_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t pointer = 0;
  uint32_t block = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, kNvmConfigPointer, &pointer);
  if (status != VEK_SUCCESS) {
    *count = 0;
    return status;
  }
  if (!NvmConfigBlock(pointer, &block)) {
    *count = 0;
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  }
  uint16_t first = 0;
  status = _VekModuleReadEeprom16(handle, block, &first);
  if (status != VEK_SUCCESS) {
    *count = 0;
    return status;
  }
  const uint32_t n = first / 2;
  if (items == nullptr) {
    *count = n;
    return VEK_SUCCESS;
  }
  if (*count < n) {
    *count = n;
    return VEK_NOT_ENOUGH_SPACE;
  }
  *count = n;
  if (n == 0) return VEK_SUCCESS;
  uint16_t* words = static_cast<uint16_t*>(QUARN_ALLOCATE(4 * n));
  if (words == nullptr) return VEK_RESOURCE_ALLOCATION_FAILED;
  status = _VekModuleReadEepromBuffer16(handle, block + 1, 2 * n, words);
  if (status == VEK_SUCCESS) {
    for (uint32_t i = 0; i < n; ++i) PutEntry(items, i, words[2 * i], words[2 * i + 1]);
  }
  QUARN_FREE(words);
  return status;
}

VekStatus _VekQuarnReadNvmConfigFromBuffer(VekAdapterHandle handle, const uint16_t* image,
                                           uint32_t lastIndex, uint8_t* items, uint32_t* count) {
  (void)handle;
  if (image == nullptr || count == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t block = 0;
  if (lastIndex < kNvmConfigPointer || !NvmConfigBlock(image[kNvmConfigPointer], &block)) {
    *count = 0;
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  }
  if (block > lastIndex) {
    *count = 0;
    return VEK_FLASH_BAD_IMAGE;
  }
  const uint32_t n = image[block] / 2;
  if (items == nullptr) {
    *count = n;
    return VEK_SUCCESS;
  }
  if (*count < n) {
    *count = n;
    return VEK_NOT_ENOUGH_SPACE;
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t at = block + 1 + 2 * i;
    if (at + 1 > lastIndex) {
      *count = i;
      return VEK_FLASH_BAD_IMAGE;
    }
    PutEntry(items, i, image[at], image[at + 1]);
  }
  *count = n;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnWriteNvmConfigToBuffer(VekAdapterHandle handle, uint16_t* image,
                                          uint32_t lastIndex, const uint8_t* items,
                                          uint32_t count) {
  (void)handle;
  if (image == nullptr || (items == nullptr && count != 0)) return VEK_INVALID_PARAMETER;
  uint32_t block = 0;
  if (lastIndex < kNvmConfigPointer || !NvmConfigBlock(image[kNvmConfigPointer], &block)) {
    return VEK_FEATURE_NOT_ENABLED_IN_HW;
  }
  if (block > lastIndex) return VEK_FLASH_BAD_IMAGE;
  if (image[block] / 2u < count) return VEK_INVALID_PARAMETER;
  image[block] = static_cast<uint16_t>(2 * count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = block + 1 + 2 * i;
    if (at + 1 > lastIndex) return VEK_FLASH_BAD_IMAGE;
    image[at] = static_cast<uint16_t>(items[4 * i] << 8 | items[4 * i + 1]);
    image[at + 1] = static_cast<uint16_t>(items[4 * i + 2] << 8 | items[4 * i + 3]);
  }
  return VEK_SUCCESS;
}

uint8_t _VekQuarnIsAnvmSupported(VekAdapterHandle handle) {
  if (handle->MacType == QUARN_MACTYPE_QA04) return 1;
  if (handle->MacType != QUARN_MACTYPE_QA01) return 0;
  if (!QuarnHasQuirk(handle->DeviceId, kQuarnAnvm)) return 0;
  for (uint32_t word : {0x49u, 0x4Du, 0x4Eu}) {
    uint16_t value = 0;
    if (_VekModuleReadEeprom16(handle, word, &value) != VEK_SUCCESS) return 0;
    if (value == 0xFFFF || value == 0x7FFF) return 0;
  }
  return 1;
}

/* ------------------------------------------------------------------------ */
/* Identity and fixed answers                                               */
/* ------------------------------------------------------------------------ */

VekStatus _VekQuarnReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* size) {
  if (text == nullptr || size == nullptr) return VEK_INVALID_PARAMETER;
  if (quarn_read_pba_string(Hw(handle), reinterpret_cast<uint8_t*>(text), *size) != QUARN_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_EEPROM, "ERROR: Failed to read Part Number string.\n");
    return VEK_EEPROM_READ_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekQuarnGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings) {
  if (settings == nullptr) return VEK_INVALID_PARAMETER;
  *settings = handle->Link;
  return VEK_SUCCESS;
}

uint32_t _VekQuarnGetAdapterFamily(VekAdapterHandle handle) {
  (void)handle;
  return 5;
}

uint32_t _VekQuarnGetPhysicalFunctionIndex(VekAdapterHandle handle) { return Hw(handle)->pf_id; }

uint32_t _VekQuarnGetLanPort(VekAdapterHandle handle) {
  if (_VekQuarnGetPhysicalFunctionIndex(handle) == 0xFFFFFFFFu) return 3;
  return _VekReadMacReg(handle, 0x1C0480) & 3;
}

uint32_t _VekQuarnGetQueueGlobalIndex(VekAdapterHandle handle, uint32_t queue) {
  return queue + QuarnInterfaceOf(handle)->BaseQueue;
}

uint32_t _VekQuarnGetQueueFromRDTable(VekAdapterHandle handle, uint32_t entry) {
  uint32_t reg = _VekReadMacReg(handle, 0x240000 + 0x80 * (entry / 4));
  return (reg >> (8 * (entry % 4))) & 0xFF;
}

uint32_t _VekQuarnGetMsixMemorySize(VekAdapterHandle handle) {
  (void)handle;
  return 0x8000;
}

uint32_t _VekQuarnGetFilterCount(VekAdapterHandle handle, uint32_t kind) {
  (void)handle;
  (void)kind;
  return 0;
}

uint8_t _VekQuarnIsRscCapable(VekAdapterHandle handle) {
  (void)handle;
  return 0;
}

uint32_t _VekQuarnGetAdapterMsiXInterruptMask(VekAdapterHandle handle) {
  (void)handle;
  return 0xFFFFFFFFu;
}

VekStatus _VekQuarnEnableEth2FilterRx(VekAdapterHandle handle, uint8_t queue, uint8_t filter,
                                      uint16_t etherType, uint8_t enable) {
  (void)handle;
  (void)queue;
  (void)filter;
  (void)etherType;
  (void)enable;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekQuarnSetHwDcbArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                                void* configuration) {
  (void)handle;
  (void)enable;
  (void)configuration;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekQuarnSetInterrupts(VekAdapterHandle handle, uint32_t mask) {
  (void)handle;
  (void)mask;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekQuarnWriteNvmConfig(VekAdapterHandle handle) {
  (void)handle;
  return VEK_NOT_IMPLEMENTED;
}

VekStatus _VekQuarnCheckOverheating(VekAdapterHandle handle, uint8_t* overheated) {
  (void)handle;
  (void)overheated;
  VekMaskedDebugPrint(VEK_DEBUG_ENTRY, "Entering %s\n", __func__);
  return VEK_RESOURCE_UNAVAILABLE;
}

VekStatus _VekQuarnGetWakeUpStatus(VekAdapterHandle handle, uint32_t* status) {
  if (status == nullptr) return VEK_INVALID_PARAMETER;
  uint32_t value = 0;
  VekStatus read = _VekModuleReadMacRegister32(handle, 0x6B600, &value);
  if (read == VEK_SUCCESS && (value & 4)) {
    if (value & 1) *status |= 1;
    if (value & 2) *status |= 2;
  }
  return read;
}

VekStatus _VekQuarnClearWakeUpStatus(VekAdapterHandle handle) {
  return _VekQuarnWriteMacRegister32Aq(handle, 0x6B600, 0xFFFFFFFFu);
}

VekStatus _VekQuarnSetWakeUpFilters(VekAdapterHandle handle, uint32_t mode) {
  const struct {
    uint32_t reg;
    uint32_t bit;
  } enables[] = {{0xB8080, 0x1}, {0x6B200, 0x20}, {0x6C800, 0x1}};
  // A register that could not be read is not written back with a value
  // never read; the first failing access ends the set-up.
  for (const auto& e : enables) {
    uint32_t value = 0;
    VekStatus status = _VekQuarnReadMacRegister32Aq(handle, e.reg, &value);
    if (status == VEK_SUCCESS) status = _VekQuarnWriteMacRegister32Aq(handle, e.reg, value | e.bit);
    if (status != VEK_SUCCESS) return status;
  }
  return _VekQuarnWriteMacRegister32Aq(handle, 0x6B400, mode == 2 ? 2 : mode == 0xF00FF ? 11 : 1);
}

VekStatus _VekQuarnAddUdpTunnel(VekAdapterHandle handle, uint16_t udpPort, uint8_t tunnelKind,
                                void* context) {
  uint8_t index = 0;
  if (quarn_aq_add_udp_tunnel(Hw(handle), udpPort, tunnelKind, &index, nullptr) != QUARN_SUCCESS) {
    return VEK_CONFIGURATION_FAILED;
  }
  if (context != nullptr) *static_cast<uint8_t*>(context) = index;
  return VEK_SUCCESS;
}

VekStatus _VekQuarnDelUdpTunnel(VekAdapterHandle handle, uint8_t index) {
  if (quarn_aq_del_udp_tunnel(Hw(handle), index, nullptr) != QUARN_SUCCESS) {
    return VEK_CONFIGURATION_FAILED;
  }
  return VEK_SUCCESS;
}

// A probe of the register window (no operation calls it).
VekStatus _VekQuarnTestRegisterAccess(VekAdapterHandle handle) {
  uint32_t value = 0xFFFFFFFFu;
  for (uint32_t i = 0; i <= 10; ++i) {
    VekDelayMilliseconds(i * i * 10);
    VekStatus status = _VekModuleReadMacRegister32(handle, 0xB8188, &value);
    if (status != VEK_SUCCESS || value != 0xFFFFFFFFu) return status;
  }
  VekMaskedDebugPrint(VEK_DEBUG_ERROR,
                      "Cannot access to registers - the read register value is 0x%X\n", value);
  return VEK_CANNOT_ACCESS_REGISTERS;
}
